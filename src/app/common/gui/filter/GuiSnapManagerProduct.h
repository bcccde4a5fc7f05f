// The snapshot manager's screen: on each of the GUI draw layers 3 to 12 it turns the device's
// stencil test and two-sided stencil off before the layer draws (unless the debug switch keeps
// them), and clears the render context's second stencil-mode word while the context's last
// reset found a render target. Keeps running through pauses.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::filter {

class GuiSnapManagerProduct : public GuiProduct {
public:
    static constexpr std::uint32_t kFirstLayer = 3, kOwnLayer = 12;
    GuiSnapManagerProduct();
    ~GuiSnapManagerProduct() override;
    void draw(std::int32_t item) override;
};

}  // namespace vireo::gui::filter
