// The shop background: its player-character viewer shows while the screen is open, keeps its
// yaw and takes no input; closing hides it and leaves the menu background layer at 6.
#include <app/common/gui/GuiModelViewer.h>
#include <app/common/gui/product/ShopBgProduct.h>
#include <app/common/gui/util/GuiMenuUtil.h>

#include "GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

class ShopBgProductTest : public GuiScreenTest {};

TEST_F(ShopBgProductTest, ItsViewerShowsWhileOpenAndClosingLeavesTheModelLayer) {
    auto* background = new ShopBgProduct();
    ASSERT_GE(background->getId(), 0);
    GuiPcModelViewer* viewer = background->getModelViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->isShown()) << "made closed";
    // The camera takes no input and keeps its yaw, so the character doesn't turn while the player
    // works the shop's menus.
    EXPECT_EQ(viewer->getCameraControl()->mode, GuiModelCameraControl::kNoInput);
    EXPECT_TRUE(viewer->getCameraControl()->flags & GuiModelCameraControl::kKeepYaw);
    // The layer found at creation is remembered, although making the background doesn't change it.
    EXPECT_EQ(background->savedMenuLayer(), 12);
    EXPECT_EQ(manager->getMenuBackgroundLayer(), 12) << "no main menu: the layer stays";
    manager->update(0.0f);

    background->open(false, true);
    EXPECT_TRUE(viewer->isShown());
    EXPECT_EQ(manager->getMenuBackgroundLayer(), 3) << "outside a menu the viewer takes layer 3";
    background->close(false);
    EXPECT_FALSE(viewer->isShown());
    // Closing doesn't go back to the saved 12 or stay at the viewer's 3; it sets the background's
    // own layer.
    EXPECT_EQ(manager->getMenuBackgroundLayer(), ShopBgProduct::kModelLayer);
    EXPECT_EQ(util::getMainMenuModelViewer(), nullptr) << "no main menu, no main menu viewer";
    manager->destroyProduct(background->getId(), true);
}

TEST_F(ShopBgProductTest, TheModelsLoadingScreenLeavesThePadWithTheMenu) {
    TestScreen* menu = make("#menu");
    // The menu must be focusable, or it could not hold the focus that this test watches.
    menu->setFlags(GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagFocusable, true);
    manager->update(0.0f);
    menu->open(true, true);
    manager->update(0.0f);
    ASSERT_EQ(manager->getFocusProduct(), menu);
    // The services object is driven directly, without a viewer or a model to load, through the
    // whole life of the loading screen: open, close, update, destroy.
    GuiModelViewerServices services;
    services.openLoadingScreen(6);
    manager->update(16.0f);
    GuiProduct* loading = manager->findProductByName("#ModelLoadingMsg", true);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(manager->getFocusProduct(), menu) << "the loading screen takes no pad";
    services.closeLoadingScreen();
    // These updates give the closing screen time to end before it is destroyed.
    for (int i = 0; i < 30; ++i) manager->update(16.0f);
    services.updateLoadingScreen();
    services.destroyLoadingScreen();
    manager->update(16.0f);
    // Removing the screen must not move the focus either.
    EXPECT_EQ(manager->getFocusProduct(), menu);
}

}  // namespace
}  // namespace vireo::gui::test
