/*
 * The constructor spreads one product over ten draw layers, and draw gives the same answer for
 * whichever item it is called with, so a single body resets the stencil state ahead of each layer.
 */
#include <app/common/gui/filter/GuiSnapManagerProduct.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <plat/gpu/Gpu.h>

namespace vireo::gui::filter {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

constexpr std::uint32_t kStateTwoSidedStencil = 185;

GuiSnapManagerProduct::GuiSnapManagerProduct() : GuiProduct("#GuiSnapManager") {
    setDrawLayer(kOwnLayer);
    // One more item for each lower layer, its pass the item's sort value (4 to 12).
    for (std::uint32_t layer = kFirstLayer; layer < kOwnLayer; ++layer) addDrawItem(std::int32_t(layer + 1), layer);
    setFlags(kFlagKeepsRunning, true);
}

GuiSnapManagerProduct::~GuiSnapManagerProduct() = default;

void GuiSnapManagerProduct::draw(std::int32_t) {
    const std::uint32_t word = __atomic_load_n(&DebugOptionFlags[kDebugGuiKeepStencilWord], __ATOMIC_RELAXED);
    // Only the device's stencil states depend on this switch; the render context's word below is
    // handled either way.
    if (!(word & kDebugGuiKeepStencilSwitch)) {
        RI::setStencilEnable(false);
        // Two-sided stencil is set on the device directly, so it is skipped while there is no
        // device.
        if (::plat::gpu::Device* device = RI::GetDevice()) device->SetRenderState(kStateTwoSidedStencil, 0);
    }
    GuiManager* manager = getGuiManager();
    if (manager && manager->getRenderContext().foundRenderTargetAtReset())
        manager->getRenderContext().setSecondStencilMode(0);
}

}  // namespace vireo::gui::filter
