#include <app/common/effect/EffectPlay.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::effect {

namespace {
std::mutex gLock;
std::vector<EffectCreateInfo> gPlayed;
std::atomic<bool> gLogged{false};
EffectPlayer gPlayer;

EffectPlayer player() {
    std::lock_guard<std::mutex> guard(gLock);
    return gPlayer;
}
}  // namespace

std::int32_t playEffect(const EffectCreateInfo& info) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        gPlayed.push_back(info);
    }
    if (!gLogged.exchange(true)) debugPrintf("[Effect] game effects are not played yet\n");
    return -1;
}

namespace testing {
std::vector<EffectCreateInfo> takePlayedEffects() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<EffectCreateInfo> taken;
    taken.swap(gPlayed);
    return taken;
}
}  // namespace testing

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
