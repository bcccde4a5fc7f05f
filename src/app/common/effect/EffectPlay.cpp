#include "EffectPlay.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::effect {
namespace {
std::mutex gLock;
std::vector<EffectCreateInfo> gPlayed;
std::atomic<bool> gLogged{false};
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

}  // namespace vireo::effect
