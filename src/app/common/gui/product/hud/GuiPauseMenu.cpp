/*
 * Counts the pause screen in and out of the GUI manager and ends its opening phase.
 */
#include <app/common/gui/product/hud/GuiPauseMenu.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>

namespace vireo::gui {

GuiPauseMenu::GuiPauseMenu() : GuiProduct("#GuiPauseMenu") {
    setFlags(kFlagFront | kFlagKeepsRunning | kFlagAutoDestroy, true);
    setDrawLayer(GuiManager::kPauseScreensLayer);
    getGuiManager()->addPauseMenu();
}

GuiPauseMenu::~GuiPauseMenu() {
    getGuiManager()->removePauseMenu();
}

// Waits while the root reports a playing action, then starts action 2; without a root it turns
// active at once.
void GuiPauseMenu::updateOpening(float) {
    GuiComponent* root = getRoot();
    if (root && root->isAnyActionPlaying(0)) return;
    if (root) root->playAction(2);
    setState(kActive);
}

}  // namespace vireo::gui
