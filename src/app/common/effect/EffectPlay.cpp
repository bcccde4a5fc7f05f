/*
 * Routes play, alive and finish requests for bound instances through a replaceable table of
 * functions. Handles the player does not claim as alive are looked up in the effect manager, where
 * finishing is queued as a command.
 */
#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/EffectApiLocal.h>
#include <app/common/effect/EffectManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::effect {

namespace {
std::mutex gLock;
EffectPlayer gPlayer;

// Returns a copy, so the player's functions run with gLock released and may call setEffectPlayer
// themselves without deadlocking.
EffectPlayer player() {
    std::lock_guard<std::mutex> guard(gLock);
    return gPlayer;
}
}  // namespace

void setEffectPlayer(const EffectPlayer& p) {
    std::lock_guard<std::mutex> guard(gLock);
    gPlayer = p;
}

std::int32_t playEffect(const EffectCreateRequest& request) {
    const EffectPlayer p = player();
    if (p.play) return p.play(request);
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[effect] no effect player is installed: effects play nothing\n");
    return -1;
}

bool isEffectAlive(std::int32_t handle) {
    if (handle == -1) return false;
    const EffectPlayer p = player();
    if (p.alive && p.alive(handle)) return true;
    EffectManager* m = EffectManager::getInstance();
    return m && m->findEffect(handle) != nullptr;
}

void finishEffect(std::int32_t handle) {
    if (handle == -1) return;
    const EffectPlayer p = player();
    if (p.alive && p.alive(handle)) {
        if (p.finish) p.finish(handle);
        return;
    }
    EffectManager* m = EffectManager::getInstance();
    if (!m) {
        api_detail::recordStandIn("finishEffect", handle);
        return;
    }
    // Held over lookup and queueing together, so no other holder of this mutex can remove the
    // effect between the two steps.
    ThreadUtil::MutexExLock hold(m->mutex());
    if (!m->findEffect(handle)) return;
    if (EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdFinish, handle)) m->queue(c);
}

}  // namespace vireo::effect
