#include <app/common/gui/filter/GuiBlurProducts.h>

#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurRenderer.h>

namespace vireo::gui::filter {

constexpr std::int32_t kSecondScreenLayer = 4;

GuiPauseProduct::GuiPauseProduct(GuiPauseFilter* filter, GuiBlurRenderer* renderer, std::int32_t (*menuLayer)(),
                                 bool second)
    : GuiProduct("#GuiPause"), filter_(filter), renderer_(renderer), menuLayer_(menuLayer), second_(second) {
    if (second)
        setDrawOrder(7, std::uint32_t(-1), false);
    else
        setDrawLayer(3);
    setFlags(kFlagKeepsRunning, true);
}

GuiPauseProduct::~GuiPauseProduct() = default;

void GuiPauseProduct::draw(std::int32_t item) {
    if (item != 0 || !filter_ || !renderer_ || !menuLayer_ || !filter_->isActive()) return;
    const bool low = menuLayer_() < kSecondScreenLayer;
    if (low != second_) return;
    if (second_) {
        GuiBlurBlock block = filter_->block();
        block.postColourScale = 1.0f;
        renderer_->composite(block);
        return;
    }
    renderer_->horizontalPass(filter_->block());
    renderer_->composite(filter_->block());
}

GuiResultProduct::GuiResultProduct(GuiResultFilter* filter, GuiBlurRenderer* renderer)
    : GuiProduct("#GuiResult"), filter_(filter), renderer_(renderer) {
    setDrawLayer(9);
    addDrawItem(1, 12);  // the background over everything, when the filter draws from item 1
    setFlags(kFlagKeepsRunning, true);
}

GuiResultProduct::~GuiResultProduct() = default;

void GuiResultProduct::draw(std::int32_t item) {
    if (!filter_ || !renderer_ || !filter_->isActive() || item != filter_->drawItem()) return;
    renderer_->horizontalPass(filter_->block());
    renderer_->composite(filter_->block());
}

}  // namespace vireo::gui::filter
