#include <app/common/gui/util/GuiEffectUtil.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>

namespace vireo::gui::util {

void removeEffect(std::atomic<std::int32_t>& handle) {
    const std::int32_t h = handle.exchange(-1);
    if (h < 0) return;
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

}  // namespace vireo::gui::util
