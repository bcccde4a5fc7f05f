#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>

#include <algorithm>

namespace vireo::gui::filter {

// The compiled programs (shaders/GuiNowLoading.hlsl, built by vireo-shaders).
namespace NowLoadingCode {
using Varn::Kiva::Engine::Memory::Alternative::IHandle;
IHandle& NowLoadingVS();
IHandle& NowLoadingPS();
}  // namespace NowLoadingCode

const void* GuiNowLoadingFilter::programCode(bool pixel, std::uint32_t* size) {
    auto& handle = pixel ? NowLoadingCode::NowLoadingPS() : NowLoadingCode::NowLoadingVS();
    if (size) *size = std::uint32_t(handle.GetSize());
    return handle.GetAddress();
}

void GuiNowLoadingFilter::start(float durationMs, float alphaTo) {
    elapsed_ = 0.0f;
    from_ = alpha_;
    duration_ = durationMs;
    state_ = 1;
    to_ = alphaTo;
}

void GuiNowLoadingFilter::update(float delta) {
    elapsed_ += delta * 1000.0f;
    if (state_ == 1) {
        // At or past the duration first, so a zero duration never divides.
        if (elapsed_ >= duration_) {
            alpha_ = to_;
            state_ = 0;
        } else {
            alpha_ = from_ + (to_ - from_) * elapsed_ / duration_;
        }
    }
    alpha_ = std::clamp(alpha_, 0.0f, 1.0f);
}

void GuiNowLoadingFilter::draw(std::int32_t item) {
    if (item != 0 || !programsReady_ || alpha_ <= 0.0f) return;
}

void GuiNowLoadingFilter::fullScreenQuad(float out[4][5], float width, float height) {
    const float dx = 1.0f / width, dy = 1.0f / height;
    const float quad[4][5] = {{-1.0f - dx, 1.0f + dy, 0.0f, 0.0f, 0.0f},
                              {1.0f - dx, 1.0f + dy, 0.0f, 1.0f, 0.0f},
                              {1.0f - dx, -1.0f + dy, 0.0f, 1.0f, 1.0f},
                              {-1.0f - dx, -1.0f + dy, 0.0f, 0.0f, 1.0f}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 5; ++c) out[v][c] = quad[v][c];
}

GuiNowLoadingProduct::GuiNowLoadingProduct(GuiNowLoadingFilter* filter)
    : GuiProduct("#GuiNowLoading"), filter_(filter) {
    setDrawLayer(4);
}

GuiNowLoadingProduct::~GuiNowLoadingProduct() = default;

void GuiNowLoadingProduct::draw(std::int32_t item) {
    if (filter_) filter_->draw(item);
}

}  // namespace vireo::gui::filter
