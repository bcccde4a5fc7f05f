#include <app/common/effect/EffectPlay.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::effect {

namespace {
std::mutex gLock;
EffectPlayer gPlayer;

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
    const EffectPlayer p = player();
    return handle != -1 && p.alive && p.alive(handle);
}

void finishEffect(std::int32_t handle) {
    const EffectPlayer p = player();
    if (handle != -1 && p.finish) p.finish(handle);
}

}  // namespace vireo::effect
