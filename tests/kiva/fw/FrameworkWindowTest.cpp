// The main window's procedure and message loop over the headless window layer, driven through
// its rig: frames on timer id 0 (also inside the modal move loop), the caption buttons, Alt+Enter,
// the suppressed system menus and the menu commands.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/FrameworkWindow.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <plat/os/Clock.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace pw = plat::window;
namespace rig = plat::window::testing;

class FrameworkWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        window = Fw::CreateFrameworkWindow();
        ASSERT_NE(window, 0);
        bar = pw::createMenu();
        startup.window = reinterpret_cast<void*>(static_cast<std::intptr_t>(window));
        startup.menuBar = reinterpret_cast<void*>(static_cast<std::intptr_t>(bar));
        Fw::SetInitialConfiguration(&startup);
        // One probe on the main thread in the update band counts the frames.
        app = NewTestApp({{Fw::UPDATE_BEGIN + 1, 0}});
        app->Initialize();
        app->SetWindowHost(Fw::GetPlatformWindowHost());
        app->GetGraphicsManager()->GetFramePacer().SetMeasuredFrameTime(10010);
        // The render interface would put the bar on the window; the rig clicks through it.
        pw::setMenu(window, bar);
        rig::clearMessageLog();
    }
    void TearDown() override {
        app->UnregisterTasks();
        app.reset();
        Fw::SetInitialConfiguration(nullptr);
        Fw::DestroyFrameworkWindow(window);
        rig::reset();
    }
    // Dispatches what is queued, the way the message loop does, without running frames.
    void Pump() {
        pw::Message m;
        while (pw::peekMessage(&m, true)) {
            pw::translateMessage(&m);
            pw::dispatchMessage(&m);
        }
    }
    std::size_t Frames() { return app->Runs().size(); }
    rig::WindowState State() {
        rig::WindowState s;
        EXPECT_TRUE(rig::windowState(window, &s));
        return s;
    }

    Fw::InitialConfiguration startup{0, nullptr};
    pw::Window window = 0;
    pw::Menu bar = 0;
    std::unique_ptr<TestApp> app;
};

TEST_F(FrameworkWindowTest, TheWindowIsAHidden1x1PopupOfTheFrameworkClass) {
    const rig::WindowState s = State();
    EXPECT_EQ(s.rect, (pw::Rect{0, 0, 1, 1}));
    EXPECT_EQ(s.style, pw::style::kPopup);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(pw::findWindow(Fw::kFrameworkWindowClass), window);
}

TEST_F(FrameworkWindowTest, TimerZeroRunsAFrameOtherTimersGoToTheApplication) {
    EXPECT_EQ(Fw::FrameworkWindowProc(window, pw::msg::kTimer, 0, 0), 1);
    EXPECT_EQ(Frames(), 1u);
    EXPECT_EQ(Fw::FrameworkWindowProc(window, pw::msg::kTimer, 7, 0), 0);
    EXPECT_EQ(Frames(), 1u);
}

TEST_F(FrameworkWindowTest, CloseButtonPressedAndReleasedOnItselfClosesOnce) {
    rig::pressNonClient(window, pw::hit::kClose, {5, 5});
    rig::releaseNonClient(window, pw::hit::kMinButton, {5, 5});
    Pump();
    EXPECT_TRUE(app->closeRequests.empty());
    rig::pressNonClient(window, pw::hit::kClose, {5, 5});
    rig::releaseNonClient(window, pw::hit::kClose, {5, 5});
    Pump();
    ASSERT_EQ(app->closeRequests.size(), 1u);
    EXPECT_EQ(app->closeRequests[0], 0u);
    EXPECT_TRUE(pw::isWindow(window));  // the application decides; the window stays
}

TEST_F(FrameworkWindowTest, AltEnterTogglesFullScreenAndIgnoresRepeats) {
    rig::pressKey(window, pw::vk::kReturn, true);
    rig::pressKey(window, pw::vk::kReturn, true, true);
    rig::pressKey(window, pw::vk::kReturn, true, true);
    Pump();
    EXPECT_EQ(app->fullScreenToggles, 1);
    EXPECT_TRUE(app->GetGraphicsManager()->fullScreen);
}

TEST_F(FrameworkWindowTest, NoSystemMenuAndNoKeyboardMenu) {
    rig::rightClickNonClient(window, pw::hit::kCaption, {50, 5});
    rig::pressKey(window, pw::vk::kMenu, true);
    rig::releaseKey(window, pw::vk::kMenu, true);
    rig::pressKey(window, pw::vk::kF10, false);
    rig::releaseKey(window, pw::vk::kF10, false);
    Pump();
    const rig::WindowState s = State();
    EXPECT_EQ(s.systemMenuOpens, 0u);
    EXPECT_EQ(s.keyboardMenuOpens, 0u);
}

TEST_F(FrameworkWindowTest, FramesGoOnDuringTheModalMoveLoop) {
    plat::os::testing::ManualClock clock;
    ASSERT_TRUE(pw::setTimer(window, 0, 1));
    ASSERT_TRUE(rig::dragCaption(window, {0, 0}, {{10, 0}, {30, 10}, {60, 30}, {90, 40}}, 4));
    Pump();
    EXPECT_EQ(State().moveLoops, 1u);
    EXPECT_GE(Frames(), 4u);  // at least one per step of the drag
    pw::killTimer(window, 0);
}

TEST_F(FrameworkWindowTest, AClickedMenuItemRunsAtTheNextFrame) {
    ASSERT_TRUE(rig::clickMenuItem(window, 14));  // Graphics_Resolution_1920x1080
    Pump();
    EXPECT_TRUE(app->GetGraphicsManager()->menuOpen == false);  // the closing select closed it
    EXPECT_EQ(app->GetGraphicsManager()->renderWidth, 1280u);
    app->Frame();
    EXPECT_EQ(app->GetGraphicsManager()->renderWidth, 1920u);
}

TEST_F(FrameworkWindowTest, QuitAndRebootPostTheCloseRequest) {
    ASSERT_TRUE(rig::clickMenuItem(window, 1));  // File_Reboot
    Pump();
    app->Frame();
    Pump();
    ASSERT_EQ(app->closeRequests.size(), 1u);
    EXPECT_EQ(app->closeRequests[0], Fw::kCloseRequestRestart);
    EXPECT_TRUE(app->IsRestartRequested());
    ASSERT_TRUE(rig::clickMenuItem(window, 2));  // File_Quit
    Pump();
    app->Frame();
    Pump();
    ASSERT_EQ(app->closeRequests.size(), 2u);
    EXPECT_EQ(app->closeRequests[1], 0u);
}

TEST_F(FrameworkWindowTest, TheMessageLoopRunsFramesUntilQuit) {
    pw::postMessage(window, pw::msg::kClose, 0, 0);
    Fw::RunMessageLoop(app.get());
    EXPECT_TRUE(app->IsQuitRequested());
    // A frame ran before the close was taken only when no message waited: none here.
    EXPECT_EQ(Frames(), 0u);
}

TEST(FrameworkWindowNoApplication, TheProcedureIsTheDefaultOne) {
    rig::reset();
    const pw::Window window = Fw::CreateFrameworkWindow();
    ASSERT_NE(window, 0);
    // Without an application WM_CLOSE takes the default way: the window goes.
    pw::postMessage(window, pw::msg::kClose, 0, 0);
    pw::Message m;
    while (pw::peekMessage(&m, true)) pw::dispatchMessage(&m);
    EXPECT_FALSE(pw::isWindow(window));
    Fw::DestroyFrameworkWindow(0);
    EXPECT_EQ(Fw::CreateFrameworkWindow() != 0, true);  // the class can be registered again
    rig::reset();
}

}  // namespace
}  // namespace fwtest
