// The screen "#GuiFade" that draws the named fades (flag 0x40): each of its four draw items
// draws one fade layer at its own depth of the GUI (item 0 at draw layer 9 the world only,
// item 1 at 7, item 2 at 5, item 3 at 12 over everything).
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/filter/GuiFadeFilter.h>

#include <cstdint>

namespace vireo::gui::filter {

class GuiFadeProduct : public GuiProduct {
public:
    // Fills the whole viewport with a colour, alpha blended.
    using Fill = void (*)(const GuiFadeFilter::Color& color);
    static constexpr std::int32_t kItemCount = 4;
    static constexpr std::uint32_t kItemDrawLayers[kItemCount] = {9, 7, 5, 12};

    explicit GuiFadeProduct(GuiFadeFilter* filter);
    ~GuiFadeProduct() override;
    // Item i draws fade layer i; other items draw nothing.
    void draw(std::int32_t item) override;

    // Null: the render interface's full-screen fill.
    static void setFill(Fill fill);

private:
    GuiFadeFilter* filter_;
};

}  // namespace vireo::gui::filter
