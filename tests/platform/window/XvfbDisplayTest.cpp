// The real display on a real window system (Xvfb, no window manager): what the window system
// does to a window reaches the engine as messages, and what the engine does to it shows.
#include <SDL.h>
#include <gtest/gtest.h>
#include <plat/input/Input.h>
#include <plat/input/Testing.h>
#include <plat/window/Display.h>
#include <plat/window/MessageBox.h>
#include <plat/window/MessageBoxTesting.h>
#include <plat/window/Testing.h>
#include <plat/window/TextInput.h>
#include <plat/window/Window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures/Xvfb.h"

namespace xvfb {
// Checks the engine's window layer from both sides of a live X server. The fixture shows one
// captioned window per test and keeps its engine handle, its X11 id and its title, so a test can
// act on one side and look at the other. Actions from outside go through xdotool or a close
// request, and their effects come back as messages that pumpUntil or settle must pull and dispatch
// before engine state is read. Actions from inside go through the window calls and are then read
// back from the X server or from SDL.
const std::string& testDisplay();
}

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;
namespace in = plat::input;

// Leaves every message to the default handling, so the tests see what the window layer does by
// itself; the close test needs this for its window to be destroyed.
std::int64_t Proc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return pw::defWindowProc(w, m, wp, lp);
}

class XvfbDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pw::displayOpen());
        rig::reset();
        in::testing::reset();
        ASSERT_TRUE(pw::registerClass("Xvfb.Window", &Proc));
        // The X11 id is looked up by title, so the test's name in it keeps one test's window apart
        // from another's.
        title = std::string("xvfb-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        window = pw::createWindow("Xvfb.Window", title.c_str(), pw::style::kCaption, 10, 20, 406, 326, 0);
        ASSERT_NE(window, 0);
        ASSERT_TRUE(pw::showWindow(window, pw::Show::Normal));
        x11 = xvfb::findWindow(xvfb::testDisplay(), title);
        ASSERT_NE(x11, 0u) << "the window did not show on the X server";
    }
    void TearDown() override {
        rig::reset();
        in::testing::reset();
    }

    // Pumps and dispatches until a message satisfies done (at most 5 s); every message seen.
    std::vector<pw::Message> pumpUntil(const std::function<bool(const pw::Message&)>& done) {
        // Each message is dispatched before done sees it, so on return the awaited message has
        // already been handled and is the last one in the list. Later messages stay queued for the
        // next call. On a timeout the failure is recorded but the test goes on with whatever was
        // seen.
        std::vector<pw::Message> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            pw::Message m;
            while (pw::peekMessage(&m, true)) {
                seen.push_back(m);
                pw::dispatchMessage(&m);
                if (done(m)) return seen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the awaited message did not come";
        return seen;
    }
    // Pumps for a while so that the window system's answers arrive.
    void settle() {
        // The wait always lasts the full 150 ms and drops what it dispatches, so a pumpUntil after
        // it cannot find a message that came during it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until) {
            pw::Message m;
            while (pw::peekMessage(&m, true)) pw::dispatchMessage(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    xvfb::RunResult xdotool(std::vector<std::string> arguments) {
        // Callers pass the arguments alone; the program name has to come first in the list. A
        // failed run is recorded without ending the test, and its output is still returned.
        arguments.insert(arguments.begin(), "xdotool");
        xvfb::RunResult r = xvfb::run(xvfb::testDisplay(), arguments);
        EXPECT_TRUE(r.ran && r.exitCode == 0) << r.output;
        return r;
    }
    // xdotool getwindowgeometry --shell: X, Y, WIDTH, HEIGHT.
    std::vector<int> geometry() {
        const xvfb::RunResult r = xdotool({"getwindowgeometry", "--shell", std::to_string(x11)});
        int x = -1, y = -1, w = -1, h = -1;
        // The window id is read and skipped, and the blanks in the format also match the line
        // breaks in the output. A field that cannot be parsed keeps its -1, which makes the
        // caller's comparison fail.
        std::sscanf(r.output.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h);
        return {x, y, w, h};
    }
    void focus() {
        xdotool({"windowfocus", "--sync", std::to_string(x11)});
        // The X server having moved the focus is not enough: the engine learns of it only when the
        // activation message is pumped. An activation dispatched before this call does not count.
        pumpUntil([&](const pw::Message& m) { return m.message == pw::msg::kActivate && m.wParam == 1; });
        ASSERT_EQ(pw::getForegroundWindow(), window);
    }

    std::string title;
    pw::Window window = 0;
    unsigned long x11 = 0;
};

TEST_F(XvfbDisplayTest, TheWindowSystemHasTheClientAreaWhereTheEngineAskedForIt) {
    settle();
    // Outer 10, 20, 406 x 326 less a frame of 3 on each side and a caption of 20.
    EXPECT_EQ(geometry(), (std::vector<int>{13, 43, 400, 300}));
    // The same frame applies after a move: 50 + 3 = 53 and 60 + 3 + 20 = 83 for the position, 646
    // - 6 = 640 and 486 - 26 = 460 for the size.
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 50, 60, 646, 486, 0));
    settle();
    EXPECT_EQ(geometry(), (std::vector<int>{53, 83, 640, 460}));
}

TEST_F(XvfbDisplayTest, MovedAndSizedByTheWindowSystemTheRecordFollows) {
    settle();
    xdotool({"windowsize", std::to_string(x11), "500", "250"});
    // The size message packs the client height into the high 16 bits and the width into the low
    // 16, here 250 * 65536 + 500 = 16384500. Matching the exact value passes over size messages
    // with other dimensions.
    const std::vector<pw::Message> got = pumpUntil(
        [&](const pw::Message& m) { return m.message == pw::msg::kSize && m.lParam == ((250 << 16) | 500); });
    pw::Rect client{};
    ASSERT_TRUE(pw::getClientRect(window, &client));
    EXPECT_EQ(client, (pw::Rect{0, 0, 500, 250}));
    xdotool({"windowmove", "--sync", std::to_string(x11), "200", "100"});
    settle();
    pw::Rect outer{};
    ASSERT_TRUE(pw::getWindowRect(window, &outer));
    // The way back from client to outer area: left 200 - 3 = 197, top 100 - 23 = 77, width 500 + 6
    // = 506 and height 250 + 26 = 276.
    EXPECT_EQ(outer, (pw::Rect{197, 77, 197 + 506, 77 + 276}));
}

TEST_F(XvfbDisplayTest, FocusFromTheWindowSystemActivatesAndItsLossCostsTheKeyboard) {
    const in::Device k = in::createSystemKeyboard();
    ASSERT_TRUE(in::setKeyboardFormat(k));
    ASSERT_TRUE(in::setCooperativeLevel(k, window, in::kNonExclusive | in::kForeground));
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    focus();
    // The focus goes to the root: the window is no longer the foreground one.
    xdotool({"windowfocus", "--sync", "0"});
    // The keyboard is read only after the deactivation has been dispatched, since that is how the
    // loss of focus reaches the engine.
    pumpUntil([&](const pw::Message& m) { return m.message == pw::msg::kActivate && m.wParam == 0; });
    EXPECT_EQ(pw::getForegroundWindow(), 0);
    std::uint8_t state[256];
    EXPECT_EQ(in::readKeyboard(k, state), in::Result::InputLost);
}

TEST_F(XvfbDisplayTest, KeysTypedOnTheWindowSystemReachTheWindowAndTheKeyboardState) {
    const in::Device k = in::createSystemKeyboard();
    ASSERT_TRUE(in::setKeyboardFormat(k));
    ASSERT_TRUE(in::setCooperativeLevel(k, window, in::kNonExclusive | in::kForeground));
    focus();
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    struct Case {
        const char* key;  // xdotool's name
        std::uint64_t virtualKey;
        std::uint8_t scanCode;  // index into the keyboard state
        char16_t character;     // 0: none
    } cases[] = {
        {"a", 'A', 0x1E, u'a'},       {"7", '7', 0x08, u'7'},       {"Up", 0x26, 0xC8, 0},
        {"F5", 0x74, 0x3F, 0},        {"KP_Add", 0x6B, 0x4E, u'+'}, {"Return", 0x0D, 0x1C, 0x0D},
        {"Control_L", 0x11, 0x1D, 0}, {"Shift_R", 0x10, 0x36, 0},
    };
    // Press and release are sent separately so that the keyboard state can be read while the key
    // is still down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        xdotool({"keydown", c.key});
        const std::vector<pw::Message> down = pumpUntil(
            [&](const pw::Message& m) { return m.message == pw::msg::kKeyDown && m.wParam == c.virtualKey; });
        std::uint8_t state[256];
        ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
        // A held key reads 0x80 at its scan code and a released one 0. Up sits at 0xC8, which is
        // 200, so the buffer has to reach well past 128 entries.
        EXPECT_EQ(state[c.scanCode], 0x80);
        xdotool({"keyup", c.key});
        std::vector<pw::Message> up = pumpUntil(
            [&](const pw::Message& m) { return m.message == pw::msg::kKeyUp && m.wParam == c.virtualKey; });
        ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
        EXPECT_EQ(state[c.scanCode], 0);
        // The first pump stops at the key-down message, so the character may turn up in either
        // list. Joining them in order counts characters over the whole stroke: one for "a", none
        // for "Up", and a second one would fail.
        up.insert(up.begin(), down.begin(), down.end());
        int characters = 0;
        for (const pw::Message& m : up) {
            if (m.message != pw::msg::kChar) continue;
            ++characters;
            EXPECT_EQ(m.wParam, std::uint64_t(c.character));
        }
        EXPECT_EQ(characters, c.character ? 1 : 0);
    }
}

TEST_F(XvfbDisplayTest, AltAndReturnComeAsASystemKeyWithoutACharacter) {
    focus();
    xdotool({"key", "alt+Return"});
    // Waiting for the release of Alt guarantees that the press of Return, which comes before it,
    // is already in the list.
    const std::vector<pw::Message> got = pumpUntil([](const pw::Message& m) {
        return m.message == pw::msg::kSysKeyUp && m.wParam == pw::vk::kMenu;
    });
    bool sawAltReturn = false;
    for (const pw::Message& m : got) {
        EXPECT_NE(m.message, pw::msg::kChar);
        if (m.message == pw::msg::kSysKeyDown && m.wParam == pw::vk::kReturn) {
            sawAltReturn = true;
            EXPECT_TRUE(m.lParam & pw::kKeyAltBit);
            EXPECT_FALSE(m.lParam & pw::kKeyRepeatBit);
        }
    }
    EXPECT_TRUE(sawAltReturn);
}

TEST_F(XvfbDisplayTest, CloseFromTheWindowSystemTakesTheCloseRoad) {
    settle();
    ASSERT_TRUE(xvfb::requestClose(xvfb::testDisplay(), x11));
    const std::vector<pw::Message> got =
        pumpUntil([](const pw::Message& m) { return m.message == pw::msg::kClose; });
    ASSERT_FALSE(got.empty());
    // pumpUntil returns right after the close message, so the last entry is that message and its
    // default handling is already done.
    EXPECT_EQ(got.back().window, window);
    EXPECT_EQ(got.back().wParam, 0u);
    EXPECT_FALSE(pw::isWindow(window));  // the default handling destroyed it
    EXPECT_EQ(xvfb::findWindow(xvfb::testDisplay(), title, 300), 0u);
}

TEST_F(XvfbDisplayTest, CursorPositionAndCaptureActOnTheRealPointer) {
    focus();
    pw::setCursorPosition(321, 234);
    const xvfb::RunResult r = xdotool({"getmouselocation", "--shell"});
    int x = -1, y = -1;
    std::sscanf(r.output.c_str(), "X=%d Y=%d", &x, &y);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 234);

    // SDL reports a focus window only while one of its windows has the keyboard focus, hence the
    // call to focus() at the start.
    SDL_Window* sdl = SDL_GetKeyboardFocus();
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(pw::setCapture(window), 0);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MOUSE_CAPTURE);
    EXPECT_TRUE(pw::releaseCapture());
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MOUSE_CAPTURE);
}

TEST_F(XvfbDisplayTest, TheForegroundWindowIsRaisedAboveTheOthers) {
    const std::string otherTitle = title + "-other";
    const pw::Window other =
        pw::createWindow("Xvfb.Window", otherTitle.c_str(), pw::style::kCaption, 30, 40, 406, 326, 0);
    ASSERT_NE(other, 0);
    ASSERT_TRUE(pw::showWindow(other, pw::Show::Normal));
    xvfb::Watcher watcher(xvfb::testDisplay());
    const unsigned long otherX11 = watcher.findWindow(otherTitle);
    ASSERT_NE(otherX11, 0u);
    auto above = [&](unsigned long top, unsigned long below) {
        // The list runs from bottom to top, so a later position means higher: with {x11, otherX11}
        // the other window is above. A window absent from the list gives false.
        const std::vector<unsigned long> order = watcher.stacking();
        const auto t = std::find(order.begin(), order.end(), top),
                   b = std::find(order.begin(), order.end(), below);
        return t != order.end() && b != order.end() && t > b;
    };
    settle();
    ASSERT_TRUE(above(otherX11, x11));  // the newer window is on top
    ASSERT_TRUE(pw::setForegroundWindow(window));
    settle();
    EXPECT_TRUE(above(x11, otherX11));
    // Raising each window in turn shows that the order follows the call and not the order of
    // creation.
    ASSERT_TRUE(pw::setForegroundWindow(other));
    settle();
    EXPECT_TRUE(above(otherX11, x11));
}

TEST_F(XvfbDisplayTest, AFramelessWindowLosesItsDecorations) {
    settle();
    SDL_Window* sdl = nullptr;
    // The test holds an engine handle and an X11 id but no SDL window, so it tries SDL's ids from
    // 1 upwards and compares titles. Unused ids give null and are passed over.
    for (std::uint32_t id = 1; id < 4096 && !sdl; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w)) sdl = w;
    ASSERT_NE(sdl, nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
    ASSERT_TRUE(pw::setWindowStyle(window, pw::style::kPopup));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
    ASSERT_TRUE(pw::setWindowStyle(window, pw::style::kCaption));
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
}

TEST_F(XvfbDisplayTest, AMessageBoxShowsOnTheDesktopAndItsKeysAnswerIt) {
    struct Case {
        std::uint32_t style;
        const char* key;
        int answer;
    } cases[] = {
        {pw::mb::kYesNo | pw::mb::kIconWarning, "Return", pw::id::kYes},
        {pw::mb::kYesNo, "Escape", pw::id::kNo},
        {pw::mb::kOkCancel | pw::mb::kIconError, "Escape", pw::id::kCancel},
        {pw::mb::kOk, "Return", pw::id::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case expects exactly one box record, so the records of the case before must be
        // gone.
        rig::reset();
        const std::string caption = title + "-box";
        // The person at the desktop: finds the box, gives it the focus and presses the key.
        // A box that never shows, or a key that never reaches it, would hold the modal loop
        // below for ever: the person then dismisses the box through the rig, after a bound
        // only a hang reaches, and the case fails saying which.
        xvfb::Watcher watcher(xvfb::testDisplay());
        // messageBox blocks this thread until it is answered, so the key has to come from a second
        // one. The lambda captures by reference, which holds because the join comes before the end
        // of the same round.
        std::thread person([&] {
            const unsigned long box = watcher.findWindow(caption, 60000);
            EXPECT_NE(box, 0u) << "the box did not show";
            if (box) {
                // The results of these two commands are not checked; if either fails, the wait for
                // the box to close runs out and reports it.
                xvfb::run(xvfb::testDisplay(), {"xdotool", "windowfocus", "--sync", std::to_string(box)});
                xvfb::run(xvfb::testDisplay(), {"xdotool", "key", c.key});
                if (rig::waitForMessageBoxes(1, 0, 60000)) return;
                ADD_FAILURE() << "the box took no " << c.key;
            }
            ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, 5000)) << "no box open to dismiss";
            rig::dismissMessageBox(1);
        });
        const int answer = pw::messageBox(0, "Go on?", caption.c_str(), c.style);
        // The join must precede the ASSERT below: an early return with the thread still joinable
        // would end the program.
        person.join();
        EXPECT_EQ(answer, c.answer);
        const std::vector<rig::MessageBoxRecord> boxes = rig::messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(boxes[0].open);
        EXPECT_EQ(boxes[0].result, c.answer);
        EXPECT_EQ(xvfb::findWindow(xvfb::testDisplay(), caption, 200), 0u);
    }
}

}  // namespace
