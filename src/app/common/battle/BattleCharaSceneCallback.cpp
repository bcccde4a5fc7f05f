/*
 * Accepts every scene event for a battle character, prints the first one's code and returns 0
 * without acting on any.
 */
#include <app/common/battle/BattleCharaSceneCallback.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::battle {

std::int32_t BattleCharaSceneCallback::onEvent(std::int32_t, std::int32_t code, std::int32_t, const scene::SceneValue16&,
                         const scene::SceneValue16&) {
    // The atomic exchange lets one caller print, even with several threads.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) debugPrintf("[BattleCharaSceneCallback] battle character events are not built yet: event %d consumed\n", code);
    return 0;
}

}  // namespace vireo::battle
