// The total battle score: the scores of the player's last twenty distinct battles, newest
// last, and their sum. The battle flow reports each scored battle; the record is saved as
// "db_totalbtscore" (8 + 8 n bytes, big-endian; layout below). Main thread.
//
//   0       total (s32)
//   4       count n (s32)
//   8 + 8k  entry k battle id (s32)
//   12 + 8k entry k score (s32)
#pragma once
#include <util/lib_gf/SaveData.h>

#include <cstdint>

namespace vireo::db {

class DatabaseTotalBattleScore : public Gf::SaveDataSerializer {
public:
    static constexpr std::int32_t kEntries = 20;
    static constexpr std::int32_t kSectionSize = 8 + 8 * kEntries;

    struct Entry {
        std::int32_t battleId;
        std::int32_t score;
    };

    static void createInstance();
    static DatabaseTotalBattleScore* instance();  // null before createInstance
    static void destroyInstance();

    void clear();
    // One entry per battle id: an older entry of the id goes first, then the oldest when
    // full; the new one is appended. Returns the new total.
    std::int32_t addScore(std::int32_t battleId, std::int32_t score);
    void removeAt(std::int32_t index);

    std::int32_t total() const { return total_; }
    std::int32_t count() const { return count_; }
    const Entry& entry(std::int32_t index) const { return entries_[index]; }

    // The section's bytes; out holds at least kSectionSize. Returns the bytes written.
    std::int32_t writeSavedForm(std::uint8_t* out) const;
    // Reads the entries the bytes hold (at most twenty kept); the total as stored.
    void readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kSectionSize; }
    void getName(FixedName* out) override { *out = FixedName::fromText("db_totalbtscore"); }

private:
    DatabaseTotalBattleScore() { clear(); }

    std::int32_t total_ = 0;
    std::int32_t count_ = 0;
    Entry entries_[kEntries] = {};
};

// The global record's clear and add; nothing (0) while it does not exist.
void resetTotalBattleScore();
std::int32_t addTotalBattleScore(std::int32_t battleId, std::int32_t score);

}  // namespace vireo::db
