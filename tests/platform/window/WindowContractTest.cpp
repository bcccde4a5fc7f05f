// The contract of the window system: any backend must pass these.
#include <gtest/gtest.h>
#include <plat/os/Clock.h>
#include <plat/os/Instance.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;

// Exercises a window backend from the outside and checks its messages, timers, dragging, geometry,
// menus, signals and contact with other processes. RecordingProc logs what the window receives in
// gSeen and then lets defWindowProc act, so the tests see the default behaviour and its trace
// together. Posted input takes effect when the test's own thread pumps, which is why most tests
// act, call Pump and then count. The move-loop variables are globals shared with the procedure, so
// a test that uses them sets them itself. The last test starts this same program again to get a
// window owned by another process.
struct Record {
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};
std::vector<Record> gSeen;
// What the recording procedure does with WM_MOVING: 0 nothing, 1 hold the first rectangle.
int gMovingMode = 0;
// The rectangle that RecordingProc writes back on later kMoving messages while gMovingMode is 1.
pw::Rect gHeld{};
int gTimersInMoveLoop = 0;
// True between kEnterSizeMove and kExitSizeMove, so that timer messages can be told apart by
// whether they arrived during a drag.
bool gInMoveLoop = false;

// Logs before it calls defWindowProc, because default handling can deliver further messages before
// it returns. Closing is an example: kClose has to be in the log ahead of the kDestroy it leads
// to.
std::int64_t RecordingProc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    gSeen.push_back({m, wp, lp});
    if (m == pw::msg::kEnterSizeMove) gInMoveLoop = true;
    if (m == pw::msg::kExitSizeMove) gInMoveLoop = false;
    if (m == pw::msg::kTimer && gInMoveLoop) ++gTimersInMoveLoop;
    if (m == pw::msg::kMoving && gMovingMode == 1) {
        // For kMoving, lParam carries a pointer to the proposed rectangle. Writing through it
        // changes where the window goes, so the pointer is used here and not kept.
        auto* r = reinterpret_cast<pw::Rect*>(static_cast<std::intptr_t>(lp));
        static bool first = true;
        if (first)
            gHeld = *r, first = false;
        else
            *r = gHeld;
    }
    return pw::defWindowProc(w, m, wp, lp);
}

// Gives each test a popup window at (100, 50), 640 by 480, recorded by RecordingProc. Several
// expected rectangles below are worked out from these numbers.
class WindowContract : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        gSeen.clear();
        // The process id keeps test processes that run side by side in separate folders. Tests in
        // one process share the folder, so mkdir may find it already there and its result is not
        // checked.
        folder = ::testing::TempDir() + "winrt-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        plat::os::testing::setRuntimeFolder(folder);
        ASSERT_TRUE(pw::registerClass("Test.Window", &RecordingProc));
        window = pw::createWindow("Test.Window", "title", pw::style::kPopup, 100, 50, 640, 480, 0);
        ASSERT_NE(window, 0);
    }
    void TearDown() override { rig::reset(); }

    // Dispatches everything queued now (and the timers due now).
    void Pump() {
        // peekMessage returns false once nothing is due, which ends the loop; getMessage would
        // wait instead.
        pw::Message m;
        while (pw::peekMessage(&m, true)) pw::dispatchMessage(&m);
    }
    // Counts sent and posted messages alike, since both reach the procedure.
    int Count(std::uint32_t message) const {
        int n = 0;
        for (const Record& r : gSeen) n += r.message == message;
        return n;
    }

    std::string folder;
    pw::Window window = 0;
};

TEST_F(WindowContract, PostedMessagesArriveInOrderAndPeekCanLeaveThemQueued) {
    pw::postMessage(window, pw::msg::kUser + 1, 1, 2);
    pw::postMessage(window, pw::msg::kUser + 2, 3, 4);
    pw::Message m;
    // Peeking with false leaves the message in the queue, so getMessage below returns the same
    // one.
    ASSERT_TRUE(pw::peekMessage(&m, false));
    EXPECT_EQ(m.message, pw::msg::kUser + 1);
    ASSERT_EQ(pw::getMessage(&m), 1);
    EXPECT_EQ(m.message, pw::msg::kUser + 1);
    EXPECT_EQ(pw::dispatchMessage(&m), 0);
    ASSERT_EQ(pw::getMessage(&m), 1);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.lParam, 4);
    pw::postQuitMessage(7);
    // getMessage returns 0 for the quit request, which ends the usual loop, and wParam carries the
    // exit code. The request is used up by this: the next peek finds nothing.
    EXPECT_EQ(pw::getMessage(&m), 0);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(pw::peekMessage(&m, true));
    EXPECT_EQ(pw::getMessage(nullptr), -1);
    EXPECT_FALSE(pw::postMessage(12345, pw::msg::kUser, 0, 0));
}

TEST_F(WindowContract, SendFromAnotherThreadRunsOnTheWindowThreadAndWaits) {
    // -1 stands for "no answer yet". That works because defWindowProc returns 0 for this message.
    std::atomic<std::int64_t> result{-1};
    // The sender blocks until the window's thread has run the procedure. This thread must
    // therefore keep pumping before it joins, or both would wait for each other; the deadline
    // stops the pumping if no answer comes.
    std::thread sender([&] { result = pw::sendMessage(window, pw::msg::kUser + 9, 0, 0); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (result.load() == -1 && std::chrono::steady_clock::now() < deadline) Pump();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    ASSERT_EQ(Count(pw::msg::kUser + 9), 1);
    auto log = rig::messageLog();
    ASSERT_FALSE(log.empty());
    // The log marks the message as sent, which sets it apart from one that went through the queue.
    EXPECT_TRUE(log.back().sent);
}

TEST_F(WindowContract, TimersFollowTheClockFireOnceWhenLateAndStopWhenKilled) {
    // Time stands still under the manual clock unless the test moves it, so the first Pump finds
    // nothing due even for the 1 ms timer.
    plat::os::testing::ManualClock clock;
    ASSERT_TRUE(pw::setTimer(window, 0, 1));
    ASSERT_TRUE(pw::setTimer(window, 7, 10));
    Pump();
    EXPECT_EQ(Count(pw::msg::kTimer), 0);
    clock.AdvanceMilliseconds(5);
    Pump();
    ASSERT_EQ(Count(pw::msg::kTimer), 1);  // five periods late: one message
    EXPECT_EQ(gSeen.back().wParam, 0u);
    clock.AdvanceMilliseconds(5);
    Pump();
    // At 10 ms the 1 ms timer is due again and the 10 ms timer for the first time: 1 + 2 = 3.
    EXPECT_EQ(Count(pw::msg::kTimer), 3);  // id 0 again and id 7
    EXPECT_TRUE(pw::killTimer(window, 0));
    // The second kill reports false because the timer is already gone. Id 0 is an ordinary id
    // here, not a missing one.
    EXPECT_FALSE(pw::killTimer(window, 0));
    clock.AdvanceMilliseconds(20);
    Pump();
    // Id 7 is two periods late after 20 ms but adds one message, and the killed timer adds none: 3
    // + 1 = 4.
    EXPECT_EQ(Count(pw::msg::kTimer), 4);
    EXPECT_EQ(gSeen.back().wParam, 7u);
}

// Runs on real time: the queue is empty, so getMessage has to sleep until the 20 ms timer is due
// and then return it rather than report an empty queue.
TEST_F(WindowContract, GetMessageWaitsForATimer) {
    ASSERT_TRUE(pw::setTimer(window, 3, 20));
    pw::Message m;
    ASSERT_EQ(pw::getMessage(&m), 1);
    EXPECT_EQ(m.message, pw::msg::kTimer);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowContract, CaptionButtonsActOnlyWhenPressedAndReleasedOnTheSameButton) {
    // Pressed on the close button but released on the caption, so nothing happens. The single
    // kClose counted at the end confirms it.
    rig::pressNonClient(window, pw::hit::kClose, {10, 10});
    rig::releaseNonClient(window, pw::hit::kCaption, {50, 10});
    rig::pressNonClient(window, pw::hit::kMinButton, {10, 10});
    rig::releaseNonClient(window, pw::hit::kMinButton, {10, 10});
    Pump();
    EXPECT_TRUE(pw::isWindow(window));
    EXPECT_TRUE(pw::isMinimized(window));
    rig::pressNonClient(window, pw::hit::kClose, {10, 10});
    rig::releaseNonClient(window, pw::hit::kClose, {10, 10});
    Pump();
    EXPECT_EQ(Count(pw::msg::kClose), 1);
    // The default answer to kClose destroys the window, and kDestroy follows from that.
    EXPECT_EQ(Count(pw::msg::kDestroy), 1);
    EXPECT_FALSE(pw::isWindow(window));
}

TEST_F(WindowContract, SystemKeysAndRightClicksOpenTheSystemMenus) {
    rig::pressKey(window, pw::vk::kReturn, true);  // Alt+Enter: nothing by default
    // kMenu is the Alt key. Releasing it opens the keyboard menu, while the right click on the
    // caption opens the system menu; separate counters tell the two apart.
    rig::releaseKey(window, pw::vk::kMenu, true);  // Alt released: keyboard menu
    rig::rightClickNonClient(window, pw::hit::kCaption, {5, 5});
    Pump();
    rig::WindowState s;
    ASSERT_TRUE(rig::windowState(window, &s));
    EXPECT_EQ(s.keyboardMenuOpens, 1u);
    EXPECT_EQ(s.systemMenuOpens, 1u);
    EXPECT_TRUE(pw::isWindow(window));
    // Alt+F4 goes through default handling and ends with the window destroyed.
    rig::pressKey(window, pw::vk::kF4, true);
    Pump();
    EXPECT_FALSE(pw::isWindow(window));
}

TEST_F(WindowContract, CaptionDragRunsAModalMoveLoopDuringWhichTimersFire) {
    plat::os::testing::ManualClock clock;
    // SetUp does not clear this counter, so the test starts it from zero itself.
    gTimersInMoveLoop = 0;
    ASSERT_TRUE(pw::setTimer(window, 0, 1));
    ASSERT_TRUE(rig::dragCaption(window, {200, 60}, {{210, 60}, {230, 70}, {260, 90}}, 4));
    Pump();
    // The test never moves the manual clock, so time has to pass inside the drag. However late the
    // 1 ms timer is at a step, it fires once there.
    EXPECT_EQ(gTimersInMoveLoop, 3);  // one per step
    EXPECT_EQ(Count(pw::msg::kEnterSizeMove), 1);
    EXPECT_EQ(Count(pw::msg::kExitSizeMove), 1);
    EXPECT_EQ(Count(pw::msg::kMoving), 3);
    EXPECT_EQ(Count(pw::msg::kCaptureChanged), 1);
    pw::Rect r;
    ASSERT_TRUE(pw::getWindowRect(window, &r));
    // The pointer goes from (200, 60) to (260, 90), a shift of 60 and 30. The window moves from
    // (100, 50) to (160, 80) and keeps its size, which puts the far corner at (800, 560).
    EXPECT_EQ(r, (pw::Rect{160, 80, 800, 560}));
    EXPECT_EQ(pw::cursorPosition(), (pw::Point{260, 90}));
    // The loop holds the mouse capture while it runs and gives it up at the end, hence the single
    // kCaptureChanged.
    EXPECT_EQ(pw::getCapture(), 0);
}

// The first step shifts the window by 5 to (105, 50), and the procedure stores that rectangle. The
// second step would take it to (200, 150), but the stored rectangle is written over the proposal,
// so the window stays at (105, 50).
TEST_F(WindowContract, TheProcedureMayHoldTheMovingRectangle) {
    gMovingMode = 1;
    ASSERT_TRUE(rig::dragCaption(window, {200, 60}, {{205, 60}, {300, 160}}, 1));
    Pump();
    // Switched off again because the procedure is shared and later drags must move freely.
    gMovingMode = 0;
    pw::Rect r;
    ASSERT_TRUE(pw::getWindowRect(window, &r));
    EXPECT_EQ(r, (pw::Rect{105, 50, 745, 530}));
}

TEST_F(WindowContract, FrameMetricsPlacementAndZOrder) {
    // A captioned window with a menu: client 640 x 480 -> outer grown by the fixed metrics.
    const std::uint32_t captioned = pw::style::kCaption | pw::style::kSystemMenu | pw::style::kMinimizeBox;
    pw::Rect outer{0, 0, 640, 480};
    ASSERT_TRUE(pw::adjustWindowRectEx(&outer, captioned, true, pw::exstyle::kAppWindow));
    // The client area keeps its origin at (0, 0), so the frame reaches into negative coordinates
    // on the left and top. The outer width is 640 plus two borders.
    EXPECT_EQ(outer, (pw::Rect{-pw::kFrameBorder, -(pw::kFrameBorder + pw::kCaptionHeight + pw::kMenuBarHeight),
                               640 + pw::kFrameBorder, 480 + pw::kFrameBorder}));
    pw::Rect popup{0, 0, 0, 0};
    // A popup without a caption has no frame to add, even with the system-menu style.
    ASSERT_TRUE(pw::adjustWindowRectEx(&popup, pw::style::kPopup | pw::style::kSystemMenu, false, 0));
    EXPECT_EQ(popup, (pw::Rect{0, 0, 0, 0}));
    EXPECT_FALSE(pw::adjustWindowRectEx(nullptr, captioned, false, 0));

    pw::setWindowStyle(window, captioned);
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Topmost, 10, 20, outer.right - outer.left,
                                 outer.bottom - outer.top, pw::swp::kFrameChanged));
    pw::Rect client;
    ASSERT_TRUE(pw::getClientRect(window, &client));
    // The outer size allowed for a menu bar, but this window has no menu, so that height falls to
    // the client area.
    EXPECT_EQ(client, (pw::Rect{0, 0, 640, 480 + pw::kMenuBarHeight}));  // the window has no menu
    EXPECT_TRUE(pw::windowExStyle(window) & pw::exstyle::kTopmost);
    // No move, no size, no z-order: nothing changes.
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::NoTopmost, 0, 0, 0, 0,
                                 pw::swp::kNoMove | pw::swp::kNoSize | pw::swp::kNoZOrder));
    rig::WindowState st;
    ASSERT_TRUE(rig::windowState(window, &st));
    // kNoZOrder overrules the NoTopmost argument, and the zero position and size are ignored as
    // well: left stays 10.
    EXPECT_TRUE(st.topmost);
    EXPECT_EQ(st.rect.left, 10);
    // The same call without kNoZOrder does take the window out of the topmost group.
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::NoTopmost, 0, 0, 0, 0, pw::swp::kNoMove | pw::swp::kNoSize));
    ASSERT_TRUE(rig::windowState(window, &st));
    EXPECT_FALSE(st.topmost);

    rig::setDesktopLimit(800, 600);
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 0, 0, 2000, 500, 0));
    pw::Rect normal;
    ASSERT_TRUE(pw::getWindowPlacement(window, &normal));
    // The limit applies to width and height separately: 2000 is cut to 800, while 500 fits within
    // 600 and stays.
    EXPECT_EQ(normal, (pw::Rect{0, 0, 800, 500}));
    rig::setDesktopLimit(0, 0);

    pw::Rect monitor;
    EXPECT_TRUE(pw::monitorOfWindow(window, &monitor));
    EXPECT_EQ(monitor, pw::monitorRect());
    rig::failMonitorQueries(true);
    // A failed monitor query is reported through the return value, so callers have to check it
    // before they use the rectangle.
    EXPECT_FALSE(pw::monitorOfWindow(window, &monitor));
    rig::failMonitorQueries(false);
    EXPECT_FALSE(pw::getClientRect(0, &client));
    EXPECT_FALSE(pw::setWindowPos(0, pw::ZOrder::Keep, 0, 0, 1, 1, 0));
}

TEST_F(WindowContract, ShowCursorKeepsACounter) {
    EXPECT_EQ(rig::cursorDisplayCount(), 0);
    // The return value is the count after the change. Two hides take it to -2 and one show brings
    // it back to -1, so hides and shows have to be paired.
    EXPECT_EQ(pw::showCursor(false), -1);
    EXPECT_EQ(pw::showCursor(false), -2);
    EXPECT_EQ(pw::showCursor(true), -1);
    EXPECT_EQ(rig::cursorDisplayCount(), -1);
}

TEST_F(WindowContract, GeometryCursorAndCapture) {
    rig::setMonitor({0, 0, 800, 600});
    EXPECT_EQ(pw::monitorRect(), (pw::Rect{0, 0, 800, 600}));
    pw::setCursorPosition(900, -5);
    // The right and bottom edges lie outside the monitor: 900 is pulled back to 799, the last
    // column of 800, and -5 to 0.
    EXPECT_EQ(pw::cursorPosition(), (pw::Point{799, 0}));
    ASSERT_TRUE(pw::setWindowPosition(window, 1, 2, 3, 4));
    pw::Rect r;
    ASSERT_TRUE(pw::getWindowRect(window, &r));
    // The call takes position and size, but the rectangle holds edges: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(r, (pw::Rect{1, 2, 4, 6}));
    EXPECT_FALSE(pw::isVisible(window));
    pw::showWindow(window, pw::Show::Normal);
    EXPECT_TRUE(pw::isVisible(window));
    char title[3];
    // Returns the full length of "title", 5, although the three-byte buffer has room for two
    // characters and the terminator. A result not below the buffer size therefore means the text
    // was cut.
    EXPECT_EQ(pw::getWindowText(window, title, sizeof title), 5);
    EXPECT_STREQ(title, "ti");
    // Returns the previous holder of the capture, 0 when there was none.
    EXPECT_EQ(pw::setCapture(window), 0);
    EXPECT_EQ(pw::getCapture(), window);
    pw::releaseCapture();
    // Counted without a Pump, so releasing the capture must reach the procedure directly and not
    // through the queue.
    EXPECT_EQ(Count(pw::msg::kCaptureChanged), 1);
    rig::setMouseButtonHeld(1, true);
    EXPECT_TRUE(pw::isMouseButtonHeld(1));
    EXPECT_FALSE(pw::isMouseButtonHeld(0));
}

// Builds a plain entry without a submenu. The bits in fields tell the menu calls which members to
// use, so a member set without its bit would not count.
pw::MenuItemInfo Item(const char16_t* text, std::uint32_t id, std::uintptr_t data = 0, bool checked = false) {
    pw::MenuItemInfo info;
    info.fields = pw::MenuItemInfo::kText | pw::MenuItemInfo::kId | pw::MenuItemInfo::kData |
                  pw::MenuItemInfo::kChecked;
    info.text = text;
    info.id = id;
    info.data = data;
    info.checked = checked;
    return info;
}

TEST_F(WindowContract, MenusInsertByPositionFindByIdThroughSubmenusAndDeleteWholeBranches) {
    const pw::Menu bar = pw::createMenu();
    pw::MenuItemInfo popup;
    popup.fields = pw::MenuItemInfo::kText;
    popup.text = u"File";
    ASSERT_TRUE(pw::insertMenuItem(bar, 0, popup));
    const pw::Menu file = pw::createPopupMenu();
    pw::MenuItemInfo sub;
    // Only the submenu bit is set, so the entry keeps the text "File" it was inserted with.
    sub.fields = pw::MenuItemInfo::kSubmenu;
    sub.submenu = file;
    ASSERT_TRUE(pw::setMenuItemInfo(bar, 0, true, sub));
    ASSERT_TRUE(pw::insertMenuItem(file, 0, Item(u"Quit", 2, 0x22)));
    // Inserting at 0 again pushes Quit down to position 1, so Reboot comes first.
    ASSERT_TRUE(pw::insertMenuItem(file, 0, Item(u"Reboot", 1, 0x11, true)));
    EXPECT_FALSE(pw::insertMenuItem(file, 5, Item(u"Past the end", 9)));
    EXPECT_FALSE(pw::setMenuItemInfo(file, 0, true, sub));  // a menu cannot hold itself
    const pw::Menu other = pw::createPopupMenu();
    pw::MenuItemInfo cycle;
    cycle.fields = pw::MenuItemInfo::kSubmenu;
    // bar already holds file, so placing bar below file would close a loop, and a search through
    // submenus could then run without end. The call has to refuse it.
    cycle.submenu = bar;
    pw::insertMenuItem(other, 0, popup);
    EXPECT_TRUE(pw::setMenuItemInfo(file, 1, true, cycle) == false);

    EXPECT_EQ(rig::describeMenu(bar), "File >\n  Reboot #1 [x]\n  Quit #2\n");
    pw::MenuItemInfo found;
    // With false the number is an id, not a position, and the search goes down from the bar into
    // its submenus. Quit is found although it sits in file.
    ASSERT_TRUE(pw::getMenuItemInfo(bar, 2, false, &found));
    EXPECT_EQ(found.data, 0x22u);
    EXPECT_EQ(found.text, u"Quit");
    EXPECT_FALSE(pw::getMenuItemInfo(bar, 3, false, &found));
    EXPECT_EQ(pw::getSubMenu(bar, 0), file);
    EXPECT_TRUE(pw::checkMenuItem(bar, 2, false, true));
    EXPECT_EQ(rig::describeMenu(bar), "File >\n  Reboot #1 [x]\n  Quit #2 [x]\n");

    ASSERT_TRUE(pw::setMenu(window, bar));
    EXPECT_TRUE(pw::drawMenuBar(window));
    rig::WindowState s;
    rig::windowState(window, &s);
    EXPECT_EQ(s.menuBarDraws, 1u);

    // Deletes by position. The submenu goes with its entry, so the handle in file dies too: its
    // count is -1, whereas the live but empty bar gives 0.
    ASSERT_TRUE(pw::deleteMenu(bar, 0, true));
    EXPECT_EQ(pw::getMenuItemCount(bar), 0);
    EXPECT_FALSE(pw::isMenu(file));
    EXPECT_EQ(pw::getMenuItemCount(file), -1);
    ASSERT_TRUE(pw::destroyWindow(window));
    EXPECT_FALSE(pw::isMenu(bar));  // a window's menu goes with it
}

TEST_F(WindowContract, ClickingAMenuItemPostsTheMenuMessagesAndTheCommand) {
    const pw::Menu bar = pw::createMenu();
    ASSERT_TRUE(pw::insertMenuItem(bar, -1, Item(u"Quit", 2)));
    ASSERT_TRUE(pw::setMenu(window, bar));
    // On a real display the bar takes its height from the client area, which says so first.
    Pump();
    gSeen.clear();
    // No entry has id 3, so the click fails and posts nothing; the three messages counted below
    // all come from the second click.
    EXPECT_FALSE(rig::clickMenuItem(window, 3));
    ASSERT_TRUE(rig::clickMenuItem(window, 2));
    Pump();
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[0].message, pw::msg::kInitMenuPopup);
    EXPECT_EQ(gSeen[1].message, pw::msg::kMenuSelect);
    // A high word of 0xFFFF with a zero lParam is how WM_MENUSELECT says that the menu has closed.
    // It arrives before the command.
    EXPECT_EQ(gSeen[1].wParam >> 16, 0xFFFFu);
    EXPECT_EQ(gSeen[1].lParam, 0);
    EXPECT_EQ(gSeen[2].message, pw::msg::kCommand);
    EXPECT_EQ(gSeen[2].wParam, 2u);
    EXPECT_EQ(gSeen[2].lParam, 0);
}

TEST_F(WindowContract, TerminationSignalsBecomeACloseRequest) {
    // Has to come before the signal is raised, since the default action of SIGTERM would end the
    // test process.
    pw::closeOnTermination(window);
    raise(SIGTERM);
    pw::Message m;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        // Taken from the queue but not dispatched, because default handling of kClose would
        // destroy the window. Other messages are passed over, and the loop polls because the
        // request may arrive a little after the signal.
        if (pw::peekMessage(&m, true))
            closed = m.message == pw::msg::kClose && m.window == window;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(closed);
}

TEST_F(WindowContract, AHangUpBecomesACloseRequestAsTerminationDoes) {
    pw::closeOnTermination(window);
    // SIGHUP, sent when a terminal goes away, would also end the process by default.
    raise(SIGHUP);
    pw::Message m;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        if (pw::peekMessage(&m, true))
            closed = m.message == pw::msg::kClose && m.window == window;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(closed);
}

// Run in a new process of this program by the test below (a fork of a threaded test process
// is not safe to go on in): opens a window and exits with the number of foreground requests
// from other processes once it is activated.
TEST(WindowRemoteHelper, OpensAWindowAndWaitsForActivation) {
    // The variable serves as a switch and as data: its presence marks the child process, and its
    // value is the runtime folder shared with the parent. In an ordinary run it is unset and the
    // test is skipped.
    const char* folder = std::getenv("WINDOW_TEST_REMOTE");
    if (!folder) GTEST_SKIP() << "only run by the remote-window test";
    // Ends the child by SIGALRM after ten seconds if it is never activated, so it cannot outlive a
    // failed parent for long.
    alarm(10);
    plat::os::testing::setRuntimeFolder(folder);
    pw::registerClass("Test.Remote", &pw::defWindowProc);
    const pw::Window w = pw::createWindow("Test.Remote", "", pw::style::kPopup, 0, 0, 1, 1, 0);
    pw::Message m;
    while (pw::getMessage(&m) == 1) {
        if (m.message == pw::msg::kActivate && m.wParam == 1) {
            rig::WindowState s;
            rig::windowState(w, &s);
            // The exit code is the answer to the parent. 100 means activated without being in the
            // foreground, 101 that the message loop ended, and 102 below that the program could
            // not be started. _exit leaves at once, without running the rest of the test program.
            _exit(s.foreground ? int(s.remoteForegroundRequests) : 100);
        }
    }
    _exit(101);
}

TEST_F(WindowContract, AWindowOfAnotherProcessIsFoundAndBroughtToTheFront) {
    EXPECT_EQ(pw::findWindow("Test.Remote"), 0);
    char self[4096] = {};
    // readlink adds no terminator. The zeroed buffer and the size less one guarantee that the path
    // ends in a zero byte.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the child alone gets the variable and the parent's environment
        // stays as it was.
        setenv("WINDOW_TEST_REMOTE", folder.c_str(), 1);
        execl(self, self, "--gtest_filter=WindowRemoteHelper.OpensAWindowAndWaitsForActivation", (char*)nullptr);
        _exit(102);
    }
    pw::Window remote = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!remote && std::chrono::steady_clock::now() < deadline) {
        // The child needs time to start and open its window, so the search is repeated every 5 ms
        // for up to five seconds.
        remote = pw::findWindow("Test.Remote");
        if (!remote) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(remote, 0);
    // isWindow answers for windows of this process, so a handle found in another process gives
    // false even though setForegroundWindow accepts it.
    EXPECT_FALSE(pw::isWindow(remote));
    ASSERT_TRUE(pw::setForegroundWindow(remote));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal, such as the child's alarm, ended it. In that case there would be no exit
    // code to read.
    ASSERT_TRUE(WIFEXITED(status));
    // One request from this process, counted by the child once it was activated and in the
    // foreground.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The dead process's socket refuses: nothing is found any more.
    EXPECT_EQ(pw::findWindow("Test.Remote"), 0);
}

}  // namespace
