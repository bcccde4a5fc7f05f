// What the database reads of a running battle. The battle links the database, not the other
// way round, so the battle installs these readings when its main object is made and removes
// them when it goes. Without them: no battle runs, and a character's battle values read 0.
#pragma once
#include <cstdint>

namespace vireo::db {

struct BattleLink {
    // Whether no battle runs.
    bool (*isIdle)() = nullptr;
    // A battle character's value by its battle handle: 0 hit points, 1 and 3 the two
    // parameters the GUI shows, 2 the style value; 0 for a handle that names nobody.
    std::int32_t (*readValue)(std::int32_t battleHandle, std::int32_t which) = nullptr;
};

// The link stays owned by the caller; null removes it.
void setBattleLink(const BattleLink* link);
bool battleIsIdle();
std::int32_t readBattleValue(std::int32_t battleHandle, std::int32_t which);

}  // namespace vireo::db
