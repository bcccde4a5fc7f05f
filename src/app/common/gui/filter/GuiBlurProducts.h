// The screens of the pause and result backgrounds. The pause has two: the first (draw layer 3)
// blurs and composites while the menu background layer is 4 or more; the second (draw order 7)
// composites alone, at post colour scale 1, over the horizontal result that the GUI's
// menu-texture step left in the framework's second target while the layer is below 4. The
// result screen blurs and composites on the draw item chosen at its start.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::filter {

class GuiBlurRenderer;
class GuiPauseFilter;
class GuiResultFilter;

class GuiPauseProduct : public GuiProduct {
public:
    // second: the screen that composites the menu-texture step's horizontal result.
    GuiPauseProduct(GuiPauseFilter* filter, GuiBlurRenderer* renderer, std::int32_t (*menuLayer)(), bool second);
    ~GuiPauseProduct() override;
    void draw(std::int32_t item) override;

private:
    GuiPauseFilter* filter_;
    GuiBlurRenderer* renderer_;
    std::int32_t (*menuLayer_)();
    bool second_;
};

class GuiResultProduct : public GuiProduct {
public:
    GuiResultProduct(GuiResultFilter* filter, GuiBlurRenderer* renderer);
    ~GuiResultProduct() override;
    void draw(std::int32_t item) override;

private:
    GuiResultFilter* filter_;
    GuiBlurRenderer* renderer_;
};

}  // namespace vireo::gui::filter
