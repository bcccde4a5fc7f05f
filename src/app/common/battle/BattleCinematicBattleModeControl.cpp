/*
 * The update ignores its time step and always answers false.
 */
#include <app/common/battle/BattleCinematicBattleModeControl.h>

namespace vireo::battle {

bool BattleCinematicBattleModeControl::update(std::int32_t) {
    return false;
}

}  // namespace vireo::battle
