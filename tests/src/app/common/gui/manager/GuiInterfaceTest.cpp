/*
 * Checks a started GUI from the outside: ticks go in through onUpdate and onUpdateEnd, presses
 * through a pad the test fills, and the results are read from the manager, the screens and a
 * counting listener. A press travels from the pad through the hub given to io::setHid into
 * GuiHidInterface::onInput, and reaches the focus screen's listener unless a pause, the input
 * gate, an input wait or a tutorial block keeps it. The interface, the hid, the confirm mask and
 * the terminal are process-wide, so the fixtures install them in SetUp and undo them in TearDown.
 */
#include "../GuiScreenFixture.h"

#include <app/common/debug_terminal/Terminal.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiHidInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiShellCommands.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/io/Hid.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vireo::gui::test {
namespace {

// Ignores the buttons and the sender, so a test learns that a press arrived but not which one.
class CountingListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct*) override { ++calls; }
    std::int32_t calls = 0;
};

// The GUI interface over the heap, with one pad whose pressed buttons the test sets.
class GuiInterfaceTest : public GuiHeapTest {
protected:
    // The heap comes first because the interface is built on it. The manager is fetched from the
    // interface and stays its property, so the fixture never deletes it. The confirm mask is a
    // global; its value is kept for TearDown and fixed at 0x80 so that tests know which button
    // confirms.
    void SetUp() override {
        GuiHeapTest::SetUp();
        interface = new GuiInterface();
        interface->onInitialize();
        manager = interface->getManager();
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        io::confirmButtonMask = 0x80;
    }
    // Undoes SetUp in reverse: the hid is detached while the hub and pad members still exist, and
    // the interface is terminated and deleted before the heap goes. Tests that already called
    // onTerminate pass through here too, so a repeated call must do no harm.
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        interface->onTerminate();
        delete interface;
        GuiHeapTest::TearDown();
    }
    // A screen that is active, focused and listening.
    TestScreen* focused(const char* name, bool keepsRunning = false) {
        // Added with new and never deleted here: addProduct hands the screen to the manager.
        auto* screen = new TestScreen(name, 0, 0.0f, 0.0f);
        if (keepsRunning) screen->setFlags(GuiProduct::kFlagKeepsRunning, true);
        manager->addProduct(screen);
        screen->open(true, true);
        std::int32_t ticks = 5000;
        interface->onUpdate(&ticks);  // linked, focused, opened
        // Reporting a change away from kOpening by hand gives the screen this listener; without it
        // the presses would go uncounted.
        const std::uint8_t previous = GuiProduct::kOpening;
        screen->onStateChanged(&previous, &listener);
        return screen;
    }
    void press(std::uint32_t buttons) {
        pad.pressed = buttons;
        hidInterface.onInput();
        // The buttons are cleared after the one onInput call, so each press is seen once and does
        // not leak into a later one.
        pad.pressed = 0;
    }

    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    io::PadState pad;
    io::Hid hub;
    GuiHidInterface hidInterface;
    CountingListener listener;
    std::uint32_t savedConfirm = 0;
};

// The conversion is 300 ticks to a millisecond: 300000 ticks give 1000 ms and move the clock by 1
// s, and 150000 give 500 ms. Once kFlagLateUpdate is set, the screen gets its time from
// onUpdateEnd, which the change of lastMs from 1000 to 500 shows.
TEST_F(GuiInterfaceTest, TheInterfacePublishesItsManagerAndASecondOfTicksIsAThousandMs) {
    EXPECT_EQ(getGuiManager(), manager);
    EXPECT_EQ(api::getGuiManager(), manager);
    EXPECT_EQ(getGuiInterface(), interface);
    EXPECT_TRUE(manager->isInitialized());
    auto* screen = new TestScreen("#t");
    manager->addProduct(screen);
    std::int32_t ticks = 300000;
    interface->onUpdate(&ticks);
    EXPECT_FLOAT_EQ(screen->lastMs, 1000.0f);
    EXPECT_NEAR(manager->getGuiClock(), 1.0f, 1e-6f);
    screen->setFlags(GuiProduct::kFlagLateUpdate, true);
    ticks = 150000;
    interface->onUpdateEnd(&ticks);
    EXPECT_FLOAT_EQ(screen->lastMs, 500.0f);
}

// Uses no fixture, since no interface may exist here. The two lookups differ on purpose:
// api::getGuiManager returns null, while the plain getGuiManager still returns an object that
// callers can ask whether it is initialized.
TEST(GuiInterfaceLife, WithoutTheInterfaceOnlyTheAbsentManagerAnswers) {
    EXPECT_EQ(getGuiInterface(), nullptr);
    EXPECT_EQ(api::getGuiManager(), nullptr);
    ASSERT_NE(getGuiManager(), nullptr);
    EXPECT_FALSE(getGuiManager()->isInitialized());
}

// The GUI's shell commands join the installed terminal's shell when the interface starts and
// leave it when the GUI goes; destroying the manager of a running GUI takes them away too.
class GuiInterfaceShellTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        shell_ = new debug::terminal::Shell(1);
        debug::terminal::setTerminal(new debug::terminal::Terminal(shell_, nullptr));
        // The shell may hold commands of its own, so the tests compare against this baseline
        // instead of zero.
        own_ = shell_->commandCount();
    }
    void TearDown() override {
        debug::terminal::setTerminal(nullptr);
        GuiHeapTest::TearDown();
    }
    debug::terminal::Shell* shell_ = nullptr;
    std::uint32_t own_ = 0;
};

TEST_F(GuiInterfaceShellTest, TheCommandsLiveWithTheStartedGui) {
    // Goes through three ways for a GUI to end: a normal onTerminate, destruction of the manager
    // through the facade, and deletion of the interface without onTerminate. The count must return
    // to the baseline in the first two; in the third the old shell is gone, so only the registered
    // flag can be checked.
    auto* interface = new GuiInterface();
    EXPECT_EQ(shell_->commandCount(), own_) << "not before the start";
    interface->onInitialize();
    EXPECT_EQ(shell_->commandCount(), own_ + 6);
    interface->onTerminate();
    delete interface;
    EXPECT_EQ(shell_->commandCount(), own_);

    // The manager of a running GUI destroyed through the facade shuts the GUI down first.
    interface = new GuiInterface();
    interface->onInitialize();
    ASSERT_EQ(shell_->commandCount(), own_ + 6);
    GuiManager* manager = getGuiManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isInitialized());
    api::destroyGuiManager();
    EXPECT_EQ(shell_->commandCount(), own_);
    EXPECT_EQ(api::getGuiManager(), nullptr);
    // The manager is already gone at this point, so the destructor has to cope with its absence.
    delete interface;

    // A terminal replaced while the GUI runs took its shell along: the commands are forgotten.
    interface = new GuiInterface();
    interface->onInitialize();
    auto* next = new debug::terminal::Shell(1);
    debug::terminal::setTerminal(new debug::terminal::Terminal(next, nullptr));
    EXPECT_TRUE(guiShellCommandsRegistered());
    delete interface;
    EXPECT_FALSE(guiShellCommandsRegistered());
    // The baseline was taken from the first shell but holds for this one, because both are built
    // with Shell(1).
    EXPECT_EQ(next->commandCount(), own_) << "the new shell never had them";
}

// Only a started GUI shuts down: a second shutdown (the destination points already gone)
// does nothing.
TEST_F(GuiInterfaceTest, ASecondShutdownDoesNothing) {
    interface->onTerminate();
    EXPECT_FALSE(manager->isInitialized());
    interface->onTerminate();
    EXPECT_FALSE(manager->isInitialized());
}

// The count tells the story: 1 when unpaused, still 1 under a pause, 2 once the screen keeps
// running, 3 after the resume and still 3 once the gate is closed. Pause mode is 0 while paused
// and -1 otherwise.
TEST_F(GuiInterfaceTest, InputGoesToTheFocusScreenUnlessThePauseMenuHoldsIt) {
    TestScreen* screen = focused("#focus");
    ASSERT_EQ(manager->getFocusProduct(), screen);
    press(0x10);
    EXPECT_EQ(listener.calls, 1);
    std::uint32_t flags = 0;
    interface->onPause(flags);
    EXPECT_EQ(manager->getPauseMode(), 0);
    press(0x10);
    EXPECT_EQ(listener.calls, 1);
    screen->setFlags(GuiProduct::kFlagKeepsRunning, true);
    press(0x10);
    EXPECT_EQ(listener.calls, 2);
    interface->onResume(flags);
    EXPECT_EQ(manager->getPauseMode(), -1);
    // The input gate closes at the start of the next update.
    manager->requestScreenInput(false);
    press(0x10);
    EXPECT_EQ(listener.calls, 3);
    std::int32_t ticks = 5000;
    interface->onUpdate(&ticks);
    press(0x10);
    EXPECT_EQ(listener.calls, 3);
}

TEST_F(GuiInterfaceTest, AnArmedInputWaitTakesOnlyTheConfirmButton) {
    focused("#wait");
    // While armed, the wait swallows other buttons as well: 0x20 neither satisfies it nor reaches
    // the listener. Disarming sends presses to the screen again.
    manager->armInputWait(true);
    press(0x20);  // cancel while confirm is 0x80
    EXPECT_FALSE(manager->isInputWaitPressed());
    EXPECT_EQ(listener.calls, 0);
    press(0x80);
    EXPECT_TRUE(manager->isInputWaitPressed());
    EXPECT_EQ(listener.calls, 0);
    // Swapped buttons: 0x20 confirms.
    io::confirmButtonMask = 0x20;
    manager->armInputWait(true);
    press(0x20);
    EXPECT_TRUE(manager->isInputWaitPressed());
    manager->armInputWait(false);
    press(0x20);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(GuiInterfaceTest, TheTutorialWaitPassesBlocksAndArmsInputUntilItEnds) {
    focused("#tutorial");
    ASSERT_EQ(api::getGuiManager(), manager);
    api::startTutorial(0);  // id 0 starts nothing
    EXPECT_FALSE(api::isAnyTutorialActive());
    api::startTutorial(7);
    api::startTutorial(8);  // ignored while 7 waits
    EXPECT_TRUE(api::isTutorialActive(7));
    EXPECT_FALSE(api::isTutorialActive(8));
    press(0x80);  // an active wait alone lets input through
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(api::isTutorialDecidePressed());

    api::blockTutorialInput();
    press(0x80);
    EXPECT_EQ(listener.calls, 1);

    api::endTutorial();
    api::startTutorial(9);  // a new wait lifts the block
    // This call arms the wait for the confirm button, so from here presses stop at the tutorial
    // and the count stays at 1.
    api::setInputMask(1000, false);
    press(0x20);
    EXPECT_FALSE(api::isTutorialDecidePressed());
    press(0x80);
    EXPECT_TRUE(api::isTutorialDecidePressed());
    EXPECT_EQ(listener.calls, 1);  // armed: the screen hears nothing
    api::resetTutorialDecide();
    EXPECT_FALSE(api::isTutorialDecidePressed());

    // Whatever mask the tutorial set, endTutorial must leave all 32 bits enabled, or buttons would
    // stay dead after it.
    api::setInputMask(3, false);
    api::endTutorial();
    EXPECT_FALSE(api::isAnyTutorialActive());
    EXPECT_EQ(manager->getEnabledInputMask(), 0xFFFFFFFFu);
    press(0x80);
    EXPECT_EQ(listener.calls, 2);
}

TEST_F(GuiInterfaceTest, TheMapButtonTogglesTheMapOnlyWhenUnpausedAndUnheld) {
    // Without a map there is nothing shown to hide.
    press(io::pad::kCenterButtonLeft);
    EXPECT_FALSE(manager->isNaviMapHidden());
    api::createNaviMap();
    EXPECT_TRUE(manager->isNaviMapShown());
    press(io::pad::kCenterButtonLeft);
    EXPECT_TRUE(manager->isNaviMapHidden());
    EXPECT_FALSE(manager->isNaviMapShown());
    press(io::pad::kCenterButtonLeft);
    EXPECT_FALSE(manager->isNaviMapHidden());
    EXPECT_TRUE(manager->isNaviMapShown());
    // The map is visible here, and each blocked press below must leave it so. The blocks are tried
    // one at a time, each lifted before the next, so a refusal can be put down to a single cause.
    interface->onPause(0);
    press(io::pad::kCenterButtonLeft);
    EXPECT_FALSE(manager->isNaviMapHidden());
    interface->onResume(0);
    manager->setNaviMapHolderId(3);
    press(io::pad::kCenterButtonLeft);
    EXPECT_FALSE(manager->isNaviMapHidden());
    manager->setNaviMapHolderId(-1);
    manager->setNaviToggleDeny(1);
    press(io::pad::kCenterButtonLeft);
    EXPECT_FALSE(manager->isNaviMapHidden());
    manager->setNaviToggleDeny(0);
    press(0x10);  // another button: nothing
    EXPECT_FALSE(manager->isNaviMapHidden());
    // Zone 110 has no map.
    const bool made = db::DatabasePartyManager::instance() == nullptr;
    if (made) db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    ASSERT_NE(party, nullptr);
    const std::int32_t savedZone = party->getScriptWord(3);
    // Script word 3 is where the toggle reads the zone. The press in zone 111 must work again,
    // which proves that the refusal in 110 came from the zone and not from a block left over from
    // above.
    party->setScriptWord(3, 110);
    press(io::pad::kCenterButtonLeft);
    EXPECT_FALSE(manager->isNaviMapHidden());
    party->setScriptWord(3, 111);
    press(io::pad::kCenterButtonLeft);
    EXPECT_TRUE(manager->isNaviMapHidden());
    party->setScriptWord(3, savedZone);
    if (made) db::DatabasePartyManager::destroyInstance();
}

// flush adds to the frame's vertex count, and drawBackBuffer moves that count into the statistics
// and clears it. With frames of 30 and then 6, the last value drops to 6 while the maximum stays
// at 30.
TEST_F(GuiInterfaceTest, StatisticsKeepTheFramesVerticesAndTheirMaximum) {
    GuiRenderContext& context = manager->getRenderContext();
    ASSERT_NE(context.beginVertices(4, 30), nullptr);
    context.flush();
    interface->drawBackBuffer();
    EXPECT_EQ(manager->getGuiStatVertices(), 30u);
    ASSERT_NE(context.beginVertices(4, 6), nullptr);
    context.flush();
    interface->drawBackBuffer();
    EXPECT_EQ(manager->getGuiStatVertices(), 6u);
    EXPECT_EQ(manager->getGuiStatMaxVertices(), 30u);
    EXPECT_EQ(context.getFrameVertexCount(), 0u);
}

TEST_F(GuiInterfaceTest, AThreadHoldingTheLockHoldsBackTheSyncSlots) {
    std::atomic<bool> held{false}, release{false}, synced{false};
    std::thread holder([&] {
        manager->lock();
        held = true;
        // The loop gives up after 2000 sleeps of 1 ms, so the lock is released even if the flag is
        // never set.
        for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manager->unlock();
    });
    while (!held) std::this_thread::yield();
    std::thread waiter([&] {
        interface->sync();
        interface->syncFrameBegin();
        synced = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // EXPECT rather than ASSERT: returning early would destroy threads that are still joinable,
    // which ends the whole process.
    EXPECT_FALSE(synced.load());
    release = true;
    holder.join();
    waiter.join();
    EXPECT_TRUE(synced.load());
}

}  // namespace
}  // namespace vireo::gui::test
