/*
 * Stands in for a mode that plays nothing: update never reports a finished clip, and executeClip
 * counts every call, logs only the first and returns 0.
 */
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

bool BattleCinematicBattleModeControl::update(std::int32_t) {
    return false;
}

std::int32_t BattleCinematicBattleModeControl::executeClip(const void*, const void*) {
    ++executedClips;
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the cinematic mode runs no clip kinds yet: clip ignored\n");
    return 0;
}

}  // namespace vireo::battle
