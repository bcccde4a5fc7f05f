/*
 * Reports no chosen test map and holds the one shared settings object, built on first use.
 */
#include <app/common/battle/main/BattleDebugTools.h>

namespace vireo::battle {

std::int32_t getTestMapChoice() { return -1; }

BattleDebugSettings& battleDebugSettings() {
    static BattleDebugSettings settings;
    return settings;
}

}  // namespace vireo::battle
