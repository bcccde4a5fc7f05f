/*
 * Sends window messages to a test application without a real window and checks how they are
 * answered and what they cause. Send() wraps the values in a WindowMessage, passes it to
 * OnWindowMessage and returns the result, where 1 means taken and 0 passed on. Effects show up in
 * three places: the application's counters, the graphics manager's flags and the calls recorded by
 * the host. Clicks, drags and held keys depend on earlier messages, so the order of sends within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/IWindowHost.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace WM = Fw::WindowMessages;

// The defaulted comparison covers all four fields, so a test can check a whole posted message at
// once.
struct Posted {
    std::int64_t window;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
    bool operator==(const Posted&) const = default;
};

// Stands in for the window system and only records. A posted message is not delivered back to the
// application, so a test that needs the follow-up messages, such as those of a window move, has to
// send them itself.
class RecordingHost : public Fw::IWindowHost {
public:
    void Activate(std::int64_t window) override { activated.push_back(window); }
    bool PostMessage(std::int64_t window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override {
        posted.push_back({window, message, wParam, lParam});
        return true;
    }
    void SetCursorPosition(std::int32_t x, std::int32_t y) override { cursor.push_back({x, y}); }
    bool IsSecondaryButtonHeld() override { return secondaryHeld; }

    std::vector<std::int64_t> activated;
    std::vector<Posted> posted;
    std::vector<std::pair<std::int32_t, std::int32_t>> cursor;
    // Set by a test to act as if the other mouse button were down.
    bool secondaryHeld = false;
};

// An arbitrary handle, distinct from 0, so that a lost or replaced window value shows up in the
// recorded calls.
constexpr std::int64_t kWindow = 0x1234;

class WindowMessageTest : public ::testing::Test {
protected:
    // The application uses the host through a pointer. The host is declared before app and so is
    // destroyed after it.
    void SetUp() override {
        app = NewTestApp();
        app->Initialize();
        app->SetWindowHost(&host);
    }
    void TearDown() override {
        // The tasks are unregistered while the application still exists, before reset() destroys
        // it.
        app->UnregisterTasks();
        app.reset();
    }
    std::int64_t Send(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
        Fw::WindowMessage m;
        m.window = kWindow;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        app->OnWindowMessage(&m);
        return m.result;
    }
    Fw::Graphics::GraphicsManager& Graphics() { return *app->GetGraphicsManager(); }

    RecordingHost host;
    std::unique_ptr<TestApp> app;
};

// Packs y into the high 16 bits and x into the low 16, as Windows does for mouse messages.
// Point(100, -5) is 0xFFFB0064, with zeros above bit 31, so the receiver has to sign-extend each
// half on its own to get -5 back.
constexpr std::int64_t Point(int x, int y) { return std::int64_t((std::uint32_t(std::uint16_t(y)) << 16) | std::uint16_t(x)); }

TEST_F(WindowMessageTest, CloseBecomesACloseRequest) {
    EXPECT_EQ(Send(WM::kClose, 0, 0), 1);
    EXPECT_EQ(Send(WM::kClose, Fw::kCloseRequestRestart, 0), 1);
    // The restart request differs from a plain close only in wParam, which must reach the
    // application unchanged and in order.
    EXPECT_EQ(app->closeRequests, (std::vector<std::uint64_t>{0, Fw::kCloseRequestRestart}));
    EXPECT_TRUE(app->IsQuitRequested());
    EXPECT_TRUE(app->IsRestartRequested());
}

// Each sequence of non-client clicks and what it must post.
struct ClickCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> messages;  // message, hit code
    std::vector<std::uint64_t> postedCommands;                      // SC_ values posted
};

TEST_F(WindowMessageTest, CaptionButtonsActOnlyWhenPressedAndReleasedOnThemselves) {
    const std::uint32_t down = WM::kNcLButtonDown, up = WM::kNcLButtonUp;
    // A press is remembered until the next release wherever that happens, or until capture is
    // lost. A command is posted only if the release hits the same button, so a later release on it
    // finds no press to complete.
    const ClickCase cases[] = {
        {"close pressed and released", {{down, Fw::HitTest::kClose}, {up, Fw::HitTest::kClose}}, {Fw::SystemCommand::kClose}},
        {"close pressed, released on the caption", {{down, Fw::HitTest::kClose}, {up, Fw::HitTest::kCaption}}, {}},
        {"close pressed, released elsewhere, then released on close",
         {{down, Fw::HitTest::kClose}, {up, 0}, {up, Fw::HitTest::kClose}}, {}},
        {"close pressed, released in the client area", {{down, Fw::HitTest::kClose}, {WM::kLButtonUp, 0}, {up, Fw::HitTest::kClose}}, {}},
        {"close pressed, capture lost", {{down, Fw::HitTest::kClose}, {WM::kCaptureChanged, 0}, {up, Fw::HitTest::kClose}}, {}},
        {"minimise pressed and released", {{down, Fw::HitTest::kMinButton}, {up, Fw::HitTest::kMinButton}}, {Fw::SystemCommand::kMinimize}},
        {"minimise pressed, released on close", {{down, Fw::HitTest::kMinButton}, {up, Fw::HitTest::kClose}}, {}},
        {"maximise does nothing", {{down, Fw::HitTest::kMaxButton}, {up, Fw::HitTest::kMaxButton}}, {}},
        {"released on close without a press", {{up, Fw::HitTest::kClose}}, {}},
    };
    for (const ClickCase& c : cases) {
        host.posted.clear();
        // A case may leave a button pressed, which would turn the next case's release into a
        // click. Losing capture forgets the press.
        Send(WM::kCaptureChanged, 0, 0);  // start from a clean state
        for (const auto& [message, hit] : c.messages) Send(message, hit, Point(10, 20));
        std::vector<std::uint64_t> commands;
        for (const Posted& p : host.posted) {
            EXPECT_EQ(p.message, WM::kSysCommand) << c.name;
            EXPECT_EQ(p.window, kWindow) << c.name;
            commands.push_back(p.wParam);
        }
        // Comparing whole lists catches a command posted twice as well as a missing or wrong one.
        EXPECT_EQ(commands, c.postedCommands) << c.name;
    }
}

TEST_F(WindowMessageTest, ResultsOfTheNonClientAndSystemMessages) {
    struct Case {
        const char* name;
        std::uint32_t message;
        std::uint64_t wParam;
        std::int64_t result;
    };
    // Windows keeps the low four bits of a system command for its own use, so the handler has to
    // mask them before comparing; 0x0D tests that. Alt+Enter is answered 0 even though it toggles
    // full screen, so a result of 0 does not mean that nothing happened.
    const Case cases[] = {
        {"press on close taken", WM::kNcLButtonDown, Fw::HitTest::kClose, 1},
        {"press on the border passed on", WM::kNcLButtonDown, 10, 0},
        {"release on the border passed on", WM::kNcLButtonUp, 10, 0},
        {"right press opens no system menu", WM::kNcRButtonDown, Fw::HitTest::kCaption, 1},
        {"keyboard menu suppressed", WM::kSysCommand, Fw::SystemCommand::kKeyMenu, 1},
        {"keyboard menu with a mnemonic suppressed", WM::kSysCommand, Fw::SystemCommand::kKeyMenu | 0x0D, 1},
        {"other system commands passed on", WM::kSysCommand, Fw::SystemCommand::kClose, 0},
        {"Alt+Enter passed on", WM::kSysKeyDown, Fw::kVirtualKeyReturn, 0},
        {"unknown message passed on", 0x7FFF, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(c.message, c.wParam, 0), c.result) << c.name;
}

TEST_F(WindowMessageTest, AltEnterTogglesOnceWhileHeld) {
    const std::int64_t first = 1;  // repeat count 1, bit 30 clear
    // The repeat bit tells that the key was already down before this message. Without a check of
    // it, holding Alt+Enter would flip the screen mode with each repeat.
    const std::int64_t repeat = first | Fw::kKeyRepeatBit;
    Send(WM::kSysKeyDown, Fw::kVirtualKeyReturn, first);
    Send(WM::kSysKeyDown, Fw::kVirtualKeyReturn, repeat);
    Send(WM::kSysKeyDown, Fw::kVirtualKeyReturn, repeat);
    EXPECT_EQ(app->fullScreenToggles, 1);
    EXPECT_TRUE(Graphics().fullScreen);
    EXPECT_FALSE(Graphics().menuBarVisible);
    Send(WM::kSysKeyDown, 'A', first);  // Alt+A is not the toggle
    EXPECT_EQ(app->fullScreenToggles, 1);
    // The repeat bit is clear again, so this counts as a new press and switches back to a window
    // with its menu bar.
    Send(WM::kSysKeyDown, Fw::kVirtualKeyReturn, first);  // released and pressed again
    EXPECT_FALSE(Graphics().fullScreen);
    EXPECT_TRUE(Graphics().menuBarVisible);
}

TEST_F(WindowMessageTest, CaptionDragMovesAndSnapsBackOnce) {
    EXPECT_EQ(Send(WM::kNcLButtonDown, Fw::HitTest::kCaption, Point(100, -5)), 1);
    EXPECT_EQ(host.activated, (std::vector<std::int64_t>{kWindow}));
    ASSERT_EQ(host.posted.size(), 1u);
    // The press is answered as taken, and the move is posted as a command carrying the press
    // point, instead of being started by the default handling.
    EXPECT_EQ(host.posted[0], (Posted{kWindow, WM::kSysCommand, Fw::SystemCommand::kMove, Point(100, -5)}));

    Fw::WindowRect first = {0, 0, 640, 480};
    // lParam carries the address of the proposed rectangle, which the handler may change in place,
    // so the rectangle must stay valid during the call.
    Send(WM::kMoving, 0, reinterpret_cast<std::intptr_t>(&first));
    ASSERT_EQ(host.cursor.size(), 1u);
    // The first proposal puts the cursor back at the press point. A y read without its sign would
    // give 65531 here and not -5.
    EXPECT_EQ(host.cursor[0], (std::pair<std::int32_t, std::int32_t>{100, -5}));
    Fw::WindowRect same = first;
    // An unchanged proposal does not use up the snap, because the next, different one is still
    // corrected.
    Send(WM::kMoving, 0, reinterpret_cast<std::intptr_t>(&same));
    Fw::WindowRect moved = {30, 40, 670, 520};
    Send(WM::kMoving, 0, reinterpret_cast<std::intptr_t>(&moved));
    // The rectangle moved by (30, 40) is set back to the first one: left from 30 to 0, bottom from
    // 520 to 480.
    EXPECT_EQ(moved.left, 0);
    EXPECT_EQ(moved.bottom, 480);
    // The move state has ended: later proposals stand.
    Fw::WindowRect later = {50, 60, 690, 540};
    Send(WM::kMoving, 0, reinterpret_cast<std::intptr_t>(&later));
    EXPECT_EQ(later.left, 50);
    Send(WM::kMoving, 0, 0);  // a null rectangle is not followed
}

TEST_F(WindowMessageTest, CaptionPressWithTheSecondaryButtonHeldDoesNotMove) {
    // The press still activates the window and is taken, but no move is posted and no move state
    // begins, so the proposal below leaves the cursor alone.
    host.secondaryHeld = true;
    EXPECT_EQ(Send(WM::kNcLButtonDown, Fw::HitTest::kCaption, Point(1, 2)), 1);
    EXPECT_EQ(host.activated.size(), 1u);
    EXPECT_TRUE(host.posted.empty());
    Fw::WindowRect rect = {0, 0, 10, 10};
    Send(WM::kMoving, 0, reinterpret_cast<std::intptr_t>(&rect));
    EXPECT_TRUE(host.cursor.empty());
}

TEST_F(WindowMessageTest, MenusMouseAndDevices) {
    Send(WM::kInitMenuPopup, 0, 0);
    EXPECT_TRUE(Graphics().menuOpen);
    Send(WM::kMenuSelect, 0x0005u, 0);  // an item highlighted: still open
    EXPECT_TRUE(Graphics().menuOpen);
    // Flags of 0xFFFF in the high word together with a zero lParam are how Windows reports a
    // closed menu. The message before has a high word of 0 and names an item, so it must not count
    // as closing.
    Send(WM::kMenuSelect, 0xFFFF0000u, 0);  // closed
    EXPECT_FALSE(Graphics().menuOpen);

    Graphics().fullScreen = true;
    // In full screen the menu bar shows only while the pointer is on the top row: y = 0 shows it
    // and y = 1 hides it. In a window it is visible at y = 200 too.
    Send(WM::kMouseMove, 0, Point(300, 0));
    EXPECT_TRUE(Graphics().menuBarVisible);
    Send(WM::kMouseMove, 0, Point(300, 1));
    EXPECT_FALSE(Graphics().menuBarVisible);
    Graphics().fullScreen = false;
    Send(WM::kMouseMove, 0, Point(300, 200));
    EXPECT_TRUE(Graphics().menuBarVisible);

    // Other device events are ignored; only the notice that the set of devices changed is passed
    // to the application.
    Send(WM::kDeviceChange, 0x8000, 0);
    EXPECT_EQ(app->deviceChanges, 0);
    Send(WM::kDeviceChange, Fw::kDeviceNodesChanged, 0);
    EXPECT_EQ(app->deviceChanges, 1);
}

TEST_F(WindowMessageTest, MenuCommandsRunInTheNextFrameWithOneChangeCallback) {
    // Static because the callback is a lambda without captures and could not reach an ordinary
    // local. A static keeps its value when the test is repeated in one run, hence the reset to 0.
    static int changes;
    changes = 0;
    app->GetMenuManager()->SetChangeCallback([](Fw::Menu::MenuManager*) { ++changes; });
    Send(WM::kCommand, 2, 0);             // a menu item
    Send(WM::kCommand, 0x10002, 0);       // an accelerator (high word 1): not a menu item
    Send(WM::kCommand, 3, 0x5678);        // from a control: not a menu item
    Send(WM::kCommand, 5, 0);
    app->GetGraphicsManager()->GetFramePacer().SetMeasuredFrameTime(10010);
    app->Frame();
    // Commands 2 and 5 are both accepted, yet the callback runs once for the frame and not once
    // for each command.
    EXPECT_EQ(changes, 1);
    app->Frame();  // an idle frame runs nothing
    EXPECT_EQ(changes, 1);
}

// Uses its own application and not the fixture, which would set a host.
TEST(WindowMessageNoHost, WindowActionsAreSkippedWithoutAWindowSystem) {
    TestApp app;
    app.Initialize();
    Fw::WindowMessage down{kWindow, WM::kNcLButtonDown, Fw::HitTest::kClose, 0, 0};
    Fw::WindowMessage up{kWindow, WM::kNcLButtonUp, Fw::HitTest::kClose, 0, 0};
    app.OnWindowMessage(&down);
    app.OnWindowMessage(&up);
    // The click on the close button is still taken without a host, though there is nowhere to post
    // its command.
    EXPECT_EQ(up.result, 1);
    Fw::WindowMessage caption{kWindow, WM::kNcLButtonDown, Fw::HitTest::kCaption, 0, 0};
    // Has no check of its own: the press would activate and move the window, and must simply
    // return when there is no host.
    app.OnWindowMessage(&caption);
    app.RequestExit(false);
    // The exit request is skipped as well, so it leaves the quit flag unset.
    EXPECT_FALSE(app.IsQuitRequested());
    app.UnregisterTasks();
}

}  // namespace
}  // namespace fwtest
