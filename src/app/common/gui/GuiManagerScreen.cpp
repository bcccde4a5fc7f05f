// The GUI manager's screen services: the show/hide count of the covering filters.
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/filter/GuiFadeProduct.h>

namespace vireo::gui {
namespace {

GuiManager::GuiScreenSwitch gScreenSwitch = nullptr;

}  // namespace

void GuiManager::setGuiScreenSwitch(GuiScreenSwitch screenSwitch) { gScreenSwitch = screenSwitch; }

void GuiManager::showHideGui(bool visible) {
    if (!visible) {
        ++hideCount_;
        if (hidden_) return;
        if (gScreenSwitch) gScreenSwitch(false);
        hidden_ = 1;
        renderContext_.pushScreenEnvMode(GuiRenderContext::kModeMenu);
        return;
    }
    if (hideCount_ > 0) --hideCount_;
    if (hideCount_ > 0 || !hidden_) return;
    if (gScreenSwitch) gScreenSwitch(true);
    hidden_ = 0;
    renderContext_.popScreenEnvMode();
}

// In the start-up's order (encounter, shine, cross-fade, result, now-loading, pause, fade);
// the shine, result and pause screens come with their filters.
void GuiManager::createFilterScreens() {
    addProduct(new filter::GuiEncountProduct(&encountFilter_));
    addProduct(new filter::GuiCrossFadeProduct(&crossFadeFilter_));
    addProduct(new filter::GuiNowLoadingProduct(&nowLoadingFilter_));
    addProduct(new filter::GuiFadeProduct(&GuiFadeFilter::instance()));
}

}  // namespace vireo::gui
