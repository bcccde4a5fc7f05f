/*
 * The choice is fixed at -1, whatever the battle does.
 */
#include <app/common/battle/BattleDebugTools.h>

namespace vireo::battle {

std::int32_t getTestMapChoice() { return -1; }

}  // namespace vireo::battle
