/*
 * Draws the named fades as viewport-wide colour fills, one fade layer per draw item. The
 * constructor gives the four items their draw layers, and draw walks the filter's list and fills
 * once for each visible fade of its layer. The fill bypasses the GUI render context, so the
 * context is flushed before the first fill and drops its cached state after the last.
 */
#include <app/common/gui/filter/GuiFadeProduct.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

namespace vireo::gui::filter {
namespace {

void fillViewport(const GuiFadeFilter::Color& c) { util::fillScreen(Varn::Kiva::Engine::Math::Vector(c.r, c.g, c.b, c.a)); }

GuiFadeProduct::Fill gFill = fillViewport;

}  // namespace

void GuiFadeProduct::setFill(Fill fill) { gFill = fill ? fill : fillViewport; }

GuiFadeProduct::GuiFadeProduct(GuiFadeFilter* filter) : GuiProduct("#GuiFade"), filter_(filter) {
    setDrawLayer(kItemDrawLayers[0]);
    for (std::int32_t item = 1; item < kItemCount; ++item) addDrawItem(item, kItemDrawLayers[item]);
    setFlags(kFlagPersistent, true);
}

GuiFadeProduct::~GuiFadeProduct() = default;

void GuiFadeProduct::draw(std::int32_t item) {
    if (!filter_ || item < 0 || item >= kItemCount || !filter_->enabled()) return;
    GuiManager* manager = getGuiManager();
    bool drawn = false;
    for (const GuiFadeFilter::Fade& fade : filter_->fades()) {
        // The negated comparison also skips an alpha that is not a number. Fades of one layer
        // blend over each other in list order.
        if (fade.layer != item || !(fade.current.a > 0.0f)) continue;
        if (!drawn && manager) {
            // What the GUI batched goes first; the fill draws past the context.
            manager->getRenderContext().flush();
            manager->getRenderContext().setStencilMode(1);
        }
        drawn = true;
        gFill(fade.current);
    }
    if (drawn && manager) {
        // The fill set blend factors, programs and texture behind the context's back.
        manager->getRenderContext().setBlendMode(-1);
        manager->getRenderContext().forgetDrawStates();
    }
}

}  // namespace vireo::gui::filter
