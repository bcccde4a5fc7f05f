// The field battle set-up's chara-spec replacements: two tables of four (from, to) spec
// pairs. Table 0 holds lasting replacements (the leader's garb model), each with the "r_dlc"
// row whose source and destination pairs name it, and is the saved section "db_fldbtl"
// (version 1, revision 1, four 14-byte name pairs in a 368-byte reserve); table 1 holds
// temporary ones and is never saved. The object is the chara-spec sheet's replacement
// listener after a new game. One object, created once; main thread.
#pragma once
#include <app/common/ds/ReplaceResourceIdListener.h>
#include <util/lib_gf/SaveData.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kReplaceEntries = 4;
constexpr std::int32_t kReplacePairs = 5;
constexpr std::int32_t kFieldBattleSectionSize = kReplaceEntries * 2 * 14;
constexpr std::int32_t kFieldBattleSectionReserve = 368;

class FieldBattleApi : public Gf::SaveDataSerializer, public ds::IReplaceResourceIdListener {
public:
    struct ReplaceEntry {
        FixedName from{};  // empty = free
        FixedName to{};
        const std::uint8_t* dlcRow = nullptr;
        FixedName sources[kReplacePairs] = {};
        FixedName destinations[kReplacePairs] = {};
    };

    static void createInstance();  // once; later calls do nothing
    static FieldBattleApi* instance();
    static void destroyInstance();

    // Both tables cleared; this object becomes the chara-spec replacement listener.
    void newGameReset();
    // The entry for from is dropped, then the first free entry takes the pair (nothing when
    // all four are taken). table 0 or 1.
    void setReplacement(const FixedName& from, const FixedName& to, std::int32_t table);
    void addReplacement(const FixedName& from, const FixedName& to, std::int32_t table);
    FixedName getReplacement(const FixedName& from, std::int32_t table) const;
    FixedName getReplacementInEither(const FixedName& from) const;
    void clearTable(std::int32_t table);
    const ReplaceEntry& entry(std::int32_t table, std::int32_t i) const { return tables_[table & 1][i & 3]; }

    // Table 0 by its rows' source names, then table 1 by its plain entries.
    bool replaceResourceId(FixedName* id) override;

    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // false (nothing changed, reported) when size is short.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kFieldBattleSectionReserve; }
    void getName(FixedName* out) override { *out = FixedName::fromText("db_fldbtl"); }

private:
    FieldBattleApi() = default;
    ~FieldBattleApi() override;
    void lookUpDlcRow(ReplaceEntry& e) const;

    ReplaceEntry tables_[2][kReplaceEntries];
};

}  // namespace vireo::db
