// The battle's debug event log: battle characters add entries (appeared, damage, defeated,
// ...), at most 64 wait in a queue, one a frame moves to the 6 shown lines (the oldest shown line
// makes room), and the debug view draws the shown lines in a dark box. An argument of type 4 may
// own a text: dropped entries and replaced lines free it. The battle's `lock` guards the log.
#pragma once
#include <app/common/battle/main/BattleCommand.h>

#include <cstddef>
#include <cstdint>

namespace vireo::battle {

// Argument types: 0 none, 1 a number, 2 a BattleCharaHandle, 3 a data-sheet row name, 4 a
// status effect (an index into the 55 status names, or an owned text), 5 a 16-byte name.
struct BattleEventArgument {
    std::int32_t type = 0;
    BattleCommandValue value;

    static BattleEventArgument number(std::int32_t n);
    static BattleEventArgument chara(std::int32_t handle);
    static BattleEventArgument rowName(const char* name);
    static BattleEventArgument status(std::int32_t index);
    static BattleEventArgument statusText(const char* text);
    static BattleEventArgument name(const char* name);
};

struct BattleEventEntry {
    std::int32_t kind = 0;  // 1..17; 0 empty
    BattleEventArgument args[2];
};

constexpr std::int32_t kBattleEventKinds = 18;
constexpr std::int32_t kBattleStatusNames = 55;

class BattleEventLog {
public:
    static constexpr std::int32_t kQueued = 64;
    static constexpr std::int32_t kShown = 6;

    // False when 64 entries wait already: the entry is dropped (its text freed by the caller's copy).
    bool add(const BattleEventEntry& entry);
    // Moves the oldest queued entry to the shown lines, replacing the oldest line when all 6 show.
    void advance();
    void clear();
    std::int32_t queuedCount() const { return queued_; }
    std::int32_t shownCount() const { return shownCount_; }
    // Shown line i, 0 the oldest.
    const BattleEventEntry& shown(std::int32_t i) const { return shown_[(oldest_ + i) % kShown]; }
    // The text of an entry; a character's name comes from the battle's table.
    static void format(const BattleEventEntry& entry, char* out, std::size_t size);
    // The box and the shown lines through the debug draw.
    void draw() const;

private:
    BattleEventEntry shown_[kShown];
    BattleEventEntry queue_[kQueued];
    std::int32_t shownCount_ = 0;
    std::int32_t oldest_ = 0;
    std::int32_t readPos_ = 0;
    std::int32_t writePos_ = 0;
    std::int32_t queued_ = 0;
};

// The display name of status effect 0..54 (empty for the unnamed ones); null outside.
const char* battleStatusName(std::int32_t index);

}  // namespace vireo::battle
