// The GUI's creation, destruction and frame entry points through the facade, and the frame
// object that drives them.
#include "../GuiScreenFixture.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>

namespace vireo::gui::test {
namespace {

// Takes the GUI through its whole life by facade calls: manager, services, initialize, frame
// calls, then destruction. destroyGui stops the manager and removes the services but leaves the
// manager allocated, so destroyGuiManager has to follow it. One test hands both ends of that
// sequence to a GuiInterface instead. The product ids are made before a test body runs and outlive
// the GUI in TearDown.
class GuiApiLifecycleFlowTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        ASSERT_TRUE(createProductIds());
    }
    void TearDown() override {
        // Both calls also run after tests that have already destroyed everything, so they must
        // accept that nothing is left. Keeping them here cleans up when an ASSERT ends a test
        // early.
        api::destroyGui();
        api::destroyGuiManager();
        destroyProductIds();
        GuiHeapTest::TearDown();
    }
};

TEST_F(GuiApiLifecycleFlowTest, TheManagerIsPublishedUntilItIsDestroyed) {
    EXPECT_EQ(api::getGuiManager(), nullptr);
    EXPECT_FALSE(api::isGuiResourceLoadBusy());
    // Without a manager the frame entry points do nothing.
    api::updateGui(0.016f);
    api::postUpdateGui(0.016f);
    EXPECT_EQ(api::processGuiInput(), 0);
    EXPECT_EQ(api::syncGui(), 0);
    api::syncGuiFrameBegin();
    api::recordGuiStats();
    api::updateGuiRenderTargets();
    api::drawGuiDebugInfo();
    GuiManager* manager = api::createGuiManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(api::getGuiManager(), manager);
    // The facade's getter and the free one agree while a manager exists. Without one the facade's
    // returns null, but the free one still returns an object, so a null test on it proves nothing.
    EXPECT_EQ(getGuiManager(), manager);
    api::destroyGuiManager();
    EXPECT_EQ(api::getGuiManager(), nullptr);
    EXPECT_NE(getGuiManager(), nullptr);  // the absent manager answers again
}

TEST_F(GuiApiLifecycleFlowTest, SnapshotsLiveWithTheStartedGuiAndBecomeReadyInItsFrame) {
    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    EXPECT_FALSE(api::isSnapshotReady());
    EXPECT_EQ(api::getSnapshotTexture(), nullptr);
    GuiManager* manager = api::createGuiManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(api::createGuiServices(), nullptr);
    manager->initialize();
    ASSERT_NE(filter::GuiSnapManager::getInstance(), nullptr);
    auto* texture = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Snap.Texture")) RI::Texture();
    RI::SetSpecialTexture(1, texture);
    api::requestSnap(7, 0, 0, -1);
    // A snapshot takes two render target updates: the first after the request leaves it not ready,
    // the second makes it ready. A new request drops the ready state at once, before another
    // update.
    api::updateGuiRenderTargets();
    EXPECT_FALSE(api::isSnapshotReady());
    api::updateGuiRenderTargets();
    EXPECT_TRUE(api::isSnapshotReady());
    EXPECT_EQ(api::getSnapshotTexture(), texture);
    api::requestSnap(12, 0, 0, -1);
    EXPECT_FALSE(api::isSnapshotReady());
    api::destroyGui();
    EXPECT_EQ(filter::GuiSnapManager::getInstance(), nullptr);
    EXPECT_EQ(filter::GuiFilterSnapshot::installed(), nullptr);
    // The test owns the texture and frees it only after destroyGui has taken down the snapshot
    // manager that handed it out.
    delete texture;
}

TEST_F(GuiApiLifecycleFlowTest, ServicesComeBeforeTheStartAndGoWithTheGui) {
    GuiManager* manager = api::createGuiManager();
    ASSERT_NE(manager, nullptr);
    GuiLoadManager* loads = api::createGuiServices();
    ASSERT_NE(loads, nullptr);
    EXPECT_EQ(GuiLoadManager::instance(), loads);
    EXPECT_NE(api::getTextureManager(), nullptr);
    EXPECT_EQ(api::createGuiServices(), loads);  // one of each
    manager->initialize();
    // The frame entry points drive the manager: a queued screen goes live and updates.
    auto* screen = new TestScreen("#frame");
    manager->addProduct(screen);
    api::updateGui(0.016f);
    EXPECT_NE(manager->firstProduct(), nullptr);
    // The first update brings the queued screen live; the second makes sure that it has been
    // updated at least once.
    api::updateGui(0.016f);
    EXPECT_GE(screen->updates, 1);
    api::startMenuTest();
    EXPECT_EQ(manager->getMenuTestState(), 1);
    api::setBattlePause(true);
    api::setBattlePause(false);
    api::destroyGui();
    EXPECT_FALSE(manager->isInitialized());
    EXPECT_EQ(GuiLoadManager::instance(), nullptr);
    EXPECT_EQ(api::getTextureManager(), nullptr);
    EXPECT_EQ(api::getGuiManager(), manager);  // deleted afterwards, by its owner
}

TEST_F(GuiApiLifecycleFlowTest, TheFrameObjectMakesAndDeletesTheOneManager) {
    auto* interface = new GuiInterface();
    ASSERT_NE(interface->getManager(), nullptr);
    EXPECT_EQ(api::getGuiManager(), interface->getManager());
    api::createGuiServices();
    interface->onInitialize();
    EXPECT_TRUE(interface->getManager()->isInitialized());
    std::int32_t ticks = 3000;
    interface->onUpdate(&ticks);
    interface->sync();
    // This one delete does the work of destroyGui and destroyGuiManager: manager, load manager and
    // texture manager are all gone after it.
    delete interface;
    EXPECT_EQ(api::getGuiManager(), nullptr);
    EXPECT_EQ(GuiLoadManager::instance(), nullptr);
    EXPECT_EQ(api::getTextureManager(), nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
