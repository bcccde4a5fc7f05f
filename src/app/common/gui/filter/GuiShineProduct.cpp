/*
 * Ties a layer 7 screen to the shine filter: each points at the other from the constructor on, and
 * drawing item 0 runs the filter only while it is enabled and holds its lease.
 */
#include <app/common/gui/filter/GuiShineProduct.h>

#include <app/common/gui/filter/GuiShineFilter.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>

namespace vireo::gui::filter {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

constexpr std::uint32_t kStateTwoSidedStencil = 185;

GuiShineProduct::GuiShineProduct(GuiShineFilter* filter) : GuiProduct("#GuiShine"), filter_(filter) {
    setDrawLayer(7);
    setFlags(kFlagKeepsRunning, true);
    if (filter_) filter_->setScreen(this);
}

GuiShineProduct::~GuiShineProduct() {
    // A newer screen may have taken the slot since, so it is cleared only while it still names
    // this one.
    if (filter_ && filter_->screen() == this) filter_->setScreen(nullptr);
}

void GuiShineProduct::draw(std::int32_t item) {
    if (item != 0 || !filter_ || !filter_->enabled() || !filter_->holdsLease()) return;
    RI::setStencilEnable(false);
    if (::plat::gpu::Device* device = RI::GetDevice()) device->SetRenderState(kStateTwoSidedStencil, 0);
    filter_->draw();
}

}  // namespace vireo::gui::filter
