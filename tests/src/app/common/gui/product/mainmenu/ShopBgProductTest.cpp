// The shop background: its player-character viewer shows while the screen is open, keeps its
// yaw and takes no input; closing hides it and leaves the menu background layer at 6. Its
// rings are made once and fade between their scales in a quarter second; while its picture
// set loads the screen stands still; its tree draws with depth testing on.
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/mainmenu/ShopBgProduct.h>
#include <app/common/gui/util/GuiMenuUtil.h>

#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <cstring>
#include <vector>

#include "../../GuiScreenFixture.h"
#include "../../ShopPictureSets.h"

namespace vireo::gui::test {
namespace {

// The manager pointer and the make helper used in the tests below are inherited from
// GuiScreenTest; this class only gives the suite its own name.
class ShopBgProductTest : public GuiScreenTest {};

TEST_F(ShopBgProductTest, ItsViewerShowsWhileOpenAndClosingLeavesTheModelLayer) {
    auto* background = new ShopBgProduct();
    // No call registers the product, so a valid id here means construction did it. The test never
    // deletes the product itself: destroyProduct takes that id at the end.
    ASSERT_GE(background->getId(), 0);
    GuiPcModelViewer* viewer = background->getModelViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->isShown()) << "made closed";
    EXPECT_EQ(viewer->getCameraControl()->mode, GuiModelCameraControl::kNoInput);
    EXPECT_TRUE(viewer->getCameraControl()->flags & GuiModelCameraControl::kKeepYaw);
    // The background keeps the menu layer it found when it was made, 12 here. Closing does not go
    // back to that value, as the check after close shows.
    EXPECT_EQ(background->savedMenuLayer(), 12);
    EXPECT_EQ(manager->getMenuBackgroundLayer(), 12) << "no main menu: the layer stays";
    manager->update(0.0f);

    background->open(false, true);
    EXPECT_TRUE(viewer->isShown());
    EXPECT_EQ(manager->getMenuBackgroundLayer(), 3) << "outside a menu the viewer takes layer 3";
    background->close(false);
    EXPECT_FALSE(viewer->isShown());
    EXPECT_EQ(manager->getMenuBackgroundLayer(), ShopBgProduct::kModelLayer);
    EXPECT_EQ(util::getMainMenuModelViewer(), nullptr) << "no main menu, no main menu viewer";
    manager->destroyProduct(background->getId(), true);
}

TEST_F(ShopBgProductTest, TheModelsLoadingScreenLeavesThePadWithTheMenu) {
    TestScreen* menu = make("#menu");
    // The menu must be focusable before it opens, or it could not hold the focus whose loss this
    // test looks for.
    menu->setFlags(GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagFocusable, true);
    manager->update(0.0f);
    menu->open(true, true);
    manager->update(0.0f);
    ASSERT_EQ(manager->getFocusProduct(), menu);
    GuiModelViewerServices services;
    services.openLoadingScreen(6);
    manager->update(16.0f);
    GuiProduct* loading = manager->findProductByName("#ModelLoadingMsg", true);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(manager->getFocusProduct(), menu) << "the loading screen takes no pad";
    services.closeLoadingScreen();
    // Thirty steps of 16 ms give the closing screen 480 ms to run out before it is updated once
    // more and destroyed. The focus is checked again afterwards, since removing a screen could
    // also move it.
    for (int i = 0; i < 30; ++i) manager->update(16.0f);
    services.updateLoadingScreen();
    services.destroyLoadingScreen();
    manager->update(16.0f);
    EXPECT_EQ(manager->getFocusProduct(), menu);
}

// Records the device's depth-test state when it is drawn.
class DepthProbe : public GuiComponent {
public:
    void draw(int layer) override {
        // The state is read before the base class draws, so it is what the parents had set on
        // reaching this child. One entry is added per draw, so the vector's size also counts the
        // draws.
        seen.push_back(Varn::Kiva::Engine::Dw::RenderInterface::RenderStateCache().zEnable != 0);
        GuiComponent::draw(layer);
    }
    std::vector<bool> seen;
};

// The ASSERT lines return from this helper only; a test that calls it carries on after a missing
// ring.
void expectScales(ShopBgProduct* background, float outer, float inner) {
    GuiPrimitive3D* a = background->getRing(ShopBgProduct::kRingOuter);
    GuiPrimitive3D* b = background->getRing(ShopBgProduct::kRingInner);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(a->scaleX, outer);
    EXPECT_FLOAT_EQ(a->scaleY, outer);
    EXPECT_FLOAT_EQ(b->scaleX, inner);
    EXPECT_FLOAT_EQ(b->scaleY, inner);
}

TEST_F(ShopBgProductTest, RingsAreMadeOnceAndFadeOverAQuarterSecond) {
    auto* background = new ShopBgProduct();
    background->setRingScales(3.0f, 3.0f);  // no rings yet: nothing
    background->createRings();
    // The order matters: entry i names ring i, so this list needs at least kRingCount entries or
    // the loop reads past its end.
    const char* names[] = {"m_rest_ring02", "m_rest_ring01", "m_remenu_back"};
    GuiActionObject* first = background->getRing(0);
    for (std::int32_t i = 0; i < ShopBgProduct::kRingCount; ++i) {
        GuiPrimitive3D* ring = background->getRing(i);
        ASSERT_NE(ring, nullptr);
        EXPECT_STREQ(ring->effectName.c_str(), names[i]);
        EXPECT_EQ(ring->effectOption, 8u);
        EXPECT_EQ(ring->getParent(), background->getRoot());
        EXPECT_EQ(ring->ownerProduct, background);
        ASSERT_NE(ring->tail, nullptr);
        std::int32_t source[4];
        // Sixteen bytes are copied, so tail must point to at least four 32-bit values, though only
        // the first two are checked.
        std::memcpy(source, ring->tail, sizeof source);
        EXPECT_EQ(source[0], -1);
        EXPECT_EQ(source[1], 1);
    }
    // Comparing ring 0 alone would miss extra rings appended beside the kept ones, so the root's
    // children are counted before and after the second call.
    std::int32_t children = 0;
    for (GuiActionObject* c = background->getRoot()->getFirstChild(); c; c = c->getNextSibling()) ++children;
    background->createRings();
    EXPECT_EQ(background->getRing(0), first) << "a second call makes nothing";
    std::int32_t again = 0;
    for (GuiActionObject* c = background->getRoot()->getFirstChild(); c; c = c->getNextSibling()) ++again;
    EXPECT_EQ(again, children);

    manager->update(0.0f);
    background->open(true, false);
    background->startRingOpening();
    background->update(0.0f);
    expectScales(background, 1.0f, 1.0f);
    // Half of the 250 ms fade: the outer ring is midway from 1 to 2, at 1.5, and the inner midway
    // from 1 to 0.72727275, at about 0.864.
    background->update(125.0f);
    expectScales(background, 1.5f, 0.72727275f + 0.27272725f * 0.5f);
    background->update(125.9f);  // whole milliseconds: 250 reached
    expectScales(background, 2.0f, 0.72727275f);
    // Time past the end must not push the scales beyond their targets.
    background->update(500.0f);
    expectScales(background, 2.0f, 0.72727275f);
    background->startRingClosing();
    background->update(100.0f);
    // Closing runs the same fade backwards. 100 of 250 ms is 0.4 of the way, so the outer ring
    // falls to 1.6 and the inner rises to about 0.836.
    expectScales(background, 2.0f - 0.4f, 0.72727275f + 0.27272725f * 0.4f);
    background->update(1000.0f);
    expectScales(background, 1.0f, 1.0f);
    manager->destroyProduct(background->getId(), true);
}

TEST_F(ShopBgProductTest, WhileThePictureSetLoadsTheScreenStandsStill) {
    HeldShopLoader loader;
    GuiLoadManager* loads = GuiLoadManager::createInstance(&loader);
    auto* background = new ShopBgProduct();
    background->createRings();
    manager->update(0.0f);
    background->open(true, false);
    background->update(0.0f);
    background->requestBackground(23);
    ASSERT_NE(background->getBackgroundInfo(), nullptr);
    GuiLoadRequest* request = background->getBackgroundInfo()->getRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->argument, 23);
    background->startRingOpening();
    // Five steps of 100 ms are twice the fade's length, so a fade that ran during the load would
    // already have finished.
    for (int i = 0; i < 5; ++i) {
        loads->update();
        background->update(100.0f);
    }
    expectScales(background, 1.0f, 1.0f);  // the fade waits
    // The load ends without a "shopmenu" package: the set is dropped and the screen runs on.
    loader.running = false;
    loads->update();
    // This step only drops the finished request and adds nothing to the fade. The next 100 ms
    // therefore give 0.4 of the way, an outer scale of 1.4; had both steps counted, it would be
    // 1.8.
    background->update(100.0f);
    EXPECT_EQ(background->getBackgroundInfo()->getRequest(), nullptr);
    background->update(100.0f);
    expectScales(background, 1.0f + 0.4f, 1.0f - 0.27272725f * 0.4f);
    manager->destroyProduct(background->getId(), true);
    for (int i = 0; i < 3; ++i) loads->update();
    EXPECT_EQ(loads->listCount(kListA), 0);
    // The load manager holds a pointer to the local loader, so it is destroyed before the loader
    // goes out of scope.
    GuiLoadManager::destroyInstance();
}

TEST_F(ShopBgProductTest, ItsTreeDrawsWithDepthTestingOnAndLeavesItOff) {
    namespace Ri = Varn::Kiva::Engine::Dw::RenderInterface;
    auto* background = new ShopBgProduct();
    auto* probe = new DepthProbe();
    background->getRoot()->appendChild(probe);
    manager->update(0.0f);
    background->open(true, false);
    // Both starting states are needed: from off, the draw must switch depth testing on; from on,
    // it must still end with it off, which shows that the earlier state is not restored.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        Ri::SetDepthEnable(before);
        // Emptying the record lets the size check prove that this pass drew the probe exactly
        // once.
        probe->seen.clear();
        background->draw(0);
        ASSERT_EQ(probe->seen.size(), 1u);
        EXPECT_TRUE(probe->seen[0]);
        EXPECT_EQ(Ri::RenderStateCache().zEnable, 0) << "off after the draw";
    }
    manager->destroyProduct(background->getId(), true);
}

}  // namespace
}  // namespace vireo::gui::test
