#include <app/common/gui/filter/GuiFadeProduct.h>

namespace vireo::gui::filter {
namespace {

GuiFadeProduct::Fill gFill = nullptr;

}  // namespace

void GuiFadeProduct::setFill(Fill fill) { gFill = fill; }

GuiFadeProduct::GuiFadeProduct(GuiFadeFilter* filter) : GuiProduct("#GuiFade"), filter_(filter) {
    setDrawLayer(kItemDrawLayers[0]);
    setFlags(kFlagPersistent, true);
}

GuiFadeProduct::~GuiFadeProduct() = default;

void GuiFadeProduct::draw(std::int32_t item) {
    if (!filter_ || !gFill || item < 0 || item >= kItemCount || !filter_->enabled()) return;
    for (const GuiFadeFilter::Fade& fade : filter_->fades())
        if (fade.layer == item && fade.current.a > 0.0f) gFill(fade.current);
}

}  // namespace vireo::gui::filter
