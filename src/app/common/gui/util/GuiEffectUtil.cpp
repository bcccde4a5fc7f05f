/*
 * Takes a screen's handle out of its atomic with one exchange to -1, then acts on the old value,
 * so two threads racing on one handle can't both end the same effect. A negative old value means
 * nothing is held and the call does nothing.
 */
#include <app/common/gui/util/GuiEffectUtil.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::gui::util {

void removeEffect(std::atomic<std::int32_t>& handle) {
    const std::int32_t h = handle.exchange(-1);
    if (h < 0) return;
    // The listener goes first, so it is no longer bound when the effect is destroyed.
    effect::clearEffectListener(h);
    effect::destroyEffect(h);
}

void finishEffect(std::atomic<std::int32_t>& handle) {
    const std::int32_t h = handle.exchange(-1);
    if (h < 0) return;
    effect::clearEffectListener(h);
    effect::finishEffect(h);
}

void forgetEffect(std::atomic<std::int32_t>& handle) {
    const std::int32_t h = handle.exchange(-1);
    if (h >= 0) effect::clearEffectListener(h);
}

std::int32_t playGuiEffect(const char* name, const Varn::Kiva::Engine::Math::Matrix44& at, std::int32_t category,
                           effect::ISimpleEffectListener* listener, std::uint32_t flags) {
    constexpr std::uint32_t kGuiOffBit = 1u << 18;  // debug option word 1
    if (debugOptionWord(1) & kGuiOffBit) return -1;
    return effect::playEffectByName(name, at, category, listener, flags);
}

}  // namespace vireo::gui::util
