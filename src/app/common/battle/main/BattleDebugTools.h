// The battle's debug tools as far as the battle spine reaches them: the battle test tool's
// chosen test map. The test tool and its sheets are not built yet: no map is ever chosen.
#pragma once
#include <cstdint>

namespace vireo::battle {

// The index of the test map the battle test tool chose, -1 when none (always, for now).
std::int32_t getTestMapChoice();

// The debug tools' words that the script natives read and set: the test mode (0..3), three
// setting bytes, the repeat count, and the three prototype debug windows (open or not).
struct BattleDebugSettings {
    std::int32_t testMode = -1;
    std::uint8_t bytes[3] = {};
    std::int32_t repeatCount = 0;
    std::int32_t word = 0;
    bool windows[3] = {};
};
BattleDebugSettings& battleDebugSettings();

}  // namespace vireo::battle
