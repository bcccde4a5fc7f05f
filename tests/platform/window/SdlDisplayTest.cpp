// The real display: SDL's events, as the window system sends them, become the window
// messages and the input the engine reads. Runs under SDL's offscreen driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <plat/input/Input.h>
#include <plat/input/Testing.h>
#include <plat/window/Display.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>
#include <plat/window/TextInput.h>
#include <plat/window/Window.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;
namespace in = plat::input;

// Adds nothing to the default handling, so what the tests see, such as a close that destroys the
// window, is the library's own behaviour.
std::int64_t Proc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return pw::defWindowProc(w, m, wp, lp);
}

// Each test gets one hidden window and its SDL counterpart. The push helpers put events into SDL's
// queue addressed to that window; peeking at messages pumps them, and the tests compare what comes
// out.
class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display is opened once for the whole program, not here; without it there would be no
        // SDL window to find.
        ASSERT_TRUE(pw::displayOpen());
        // The reset comes first, so that the class and window made below start from a clean state.
        rig::reset();
        in::testing::reset();
        ASSERT_TRUE(pw::registerClass("Sdl.Window", &Proc));
        // The frame takes 6 from the width and 26 from the height: 406 x 326 outside is 400 x 300
        // inside, the size the tests count on.
        window = pw::createWindow("Sdl.Window", "first", pw::style::kCaption, 10, 20, 406, 326, 0);
        ASSERT_NE(window, 0);
        // Looked up right after the creation, while ours is still the newest.
        sdl = newestSdlWindow();
        ASSERT_NE(sdl, nullptr);
    }
    void TearDown() override {
        rig::reset();
        in::testing::reset();
    }

    // Window ids only grow: the newest SDL window is ours.
    static SDL_Window* newestSdlWindow() {
        // SDL gives null for an id that is not in use, so gaps are stepped over and the last hit
        // wins. Null comes back when no window is left, which a test uses to prove that one was
        // destroyed. Ids from 4096 up are not looked at.
        SDL_Window* newest = nullptr;
        for (std::uint32_t id = 1; id < 4096; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) newest = w;
        return newest;
    }
    // For a resize a and b are the width and height; the other events pushed here leave them 0.
    void pushWindowEvent(std::uint8_t event, std::int32_t a = 0, std::int32_t b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(sdl);
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        // SDL returns 1 for a queued event, 0 for a filtered one and a negative number on error,
        // so a dropped event is reported here and not as a missing message later.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void pushText(std::uint32_t type, const char* utf8) {
        SDL_Event e{};
        e.type = type;
        // The two kinds of text event are different members of the event union, so the type
        // decides which one is filled.
        if (type == SDL_TEXTINPUT) {
            e.text.windowID = SDL_GetWindowID(sdl);
            // The event holds a small fixed array. It was zeroed, and one byte is held back from
            // the copy, so the text stays terminated; longer text would be cut.
            std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        } else {
            e.edit.windowID = SDL_GetWindowID(sdl);
            std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // The key symbol stays 0: the messages expected have to come from the scan code and the
    // modifiers.
    void pushKey(SDL_Scancode code, bool down, std::uint16_t mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(sdl);
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Every message queued now, dispatched.
    std::vector<pw::Message> drain() {
        // Peeking with true removes the message. Dispatching runs the procedure before the next
        // peek, so anything it posts is collected by the same loop, while a message sent straight
        // to the procedure does not show up here. Tests also call this just to have the display
        // pumped.
        std::vector<pw::Message> out;
        pw::Message m;
        while (pw::peekMessage(&m, true)) {
            out.push_back(m);
            pw::dispatchMessage(&m);
        }
        return out;
    }

    pw::Window window = 0;
    SDL_Window* sdl = nullptr;
};

TEST_F(SdlDisplayTest, TitleSizeAndVisibilityReachTheSdlWindow) {
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "first");
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 400);  // the client area: the outer size less the frame
    EXPECT_EQ(h, 300);
    // Creating a window does not show it; showWindow below does.
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);

    ASSERT_TRUE(pw::setWindowText(window, "second"));
    // kNoMove makes the two zeros count for nothing. Less the frame's 6 and 26, the new size is
    // 800 x 600 inside.
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 0, 0, 806, 626, pw::swp::kNoMove));
    ASSERT_TRUE(pw::showWindow(window, pw::Show::Normal));
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "second");
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);

    // Our own changes echo no size message back.
    for (const pw::Message& m : drain()) EXPECT_NE(m.message, pw::msg::kSize);

    ASSERT_TRUE(pw::destroyWindow(window));
    // The fixture made the one SDL window there was, so the search must come back empty.
    EXPECT_EQ(newestSdlWindow(), nullptr);
}

// The engine places its window with the menu bar counted in the frame, then attaches the
// menu: the window system's window must end as the client area, not the client plus the bar.
TEST_F(SdlDisplayTest, AMenuAttachedAfterThePlacementLeavesTheClientArea) {
    const pw::Menu bar = pw::createMenu();
    ASSERT_NE(bar, 0);
    // Starts as the client area wanted and is grown to the outer size, with the caption and a menu
    // bar (the true) counted.
    pw::Rect outer{0, 0, 400, 300};
    ASSERT_TRUE(pw::adjustWindowRectEx(&outer, pw::style::kCaption, true, 0));
    // The window has no menu yet, so for the moment its client area is taller than 300 by the bar.
    // Attaching the menu takes that height away again, and the SDL window has to follow.
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                                 pw::swp::kNoMove));
    ASSERT_TRUE(pw::setMenu(window, bar));
    pw::Rect client{};
    ASSERT_TRUE(pw::getClientRect(window, &client));
    // A client rectangle starts at 0, so its bottom is its height.
    EXPECT_EQ(client.bottom, 300);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);

    ASSERT_TRUE(pw::setMenu(window, 0));  // without the bar the client grows by its height
    ASSERT_TRUE(pw::getClientRect(window, &client));
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(h, client.bottom);
    EXPECT_GT(h, 300);
    ASSERT_TRUE(pw::destroyWindow(window));
    // The bar was detached above, so it does not go with the window and the test destroys it.
    pw::destroyMenu(bar);
}

TEST_F(SdlDisplayTest, CloseFromTheWindowSystemTakesTheCloseRoad) {
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    const std::vector<pw::Message> got = drain();
    // Exactly one: the destruction that follows from dispatching it leaves nothing more in the
    // queue.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, pw::msg::kClose);
    EXPECT_EQ(got[0].wParam, 0u);
    EXPECT_FALSE(pw::isWindow(window));  // the default handling destroyed it
}

TEST_F(SdlDisplayTest, ResizeMinimiseAndFocusBecomeWindowMessages) {
    pushWindowEvent(SDL_WINDOWEVENT_RESIZED, 640, 360);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    const std::vector<pw::Message> got = drain();
    struct Want {
        std::uint32_t message;
        std::uint64_t wParam;
        std::int64_t lParam;
    };
    // A size message packs the height above the width: 360 and 640 give 0x01680280. Its wParam is
    // 1 for minimised and 0 otherwise; for kActivate 1 is focus gained and 0 lost. Minimise and
    // restore carry no size.
    const Want want[] = {{pw::msg::kSize, 0, (360 << 16) | 640},
                         {pw::msg::kActivate, 1, 0},
                         {pw::msg::kSize, 1, 0},
                         {pw::msg::kSize, 0, 0},
                         {pw::msg::kActivate, 0, 0}};
    // Asserted first, since the loop uses the same index for both lists.
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].window, window);
        EXPECT_EQ(got[i].message, want[i].message);
        EXPECT_EQ(got[i].wParam, want[i].wParam);
        EXPECT_EQ(got[i].lParam, want[i].lParam);
    }
    pw::Rect client{};
    ASSERT_TRUE(pw::getClientRect(window, &client));
    // The zeros sent with minimise and restore must not have overwritten the size from the resize.
    EXPECT_EQ(client, (pw::Rect{0, 0, 640, 360}));
    EXPECT_FALSE(pw::isMinimized(window));
    // The last event took the focus away, and no other window received it.
    EXPECT_EQ(pw::getForegroundWindow(), 0);
}

TEST_F(SdlDisplayTest, KeysBecomeKeyMessagesAndKeyboardState) {
    const in::Device k = in::createSystemKeyboard();
    ASSERT_TRUE(in::setKeyboardFormat(k));
    ASSERT_TRUE(in::setCooperativeLevel(k, window, in::kNonExclusive | in::kForeground));
    // Room for 16 edges, so the three made below cannot overflow it.
    ASSERT_TRUE(in::setBufferSize(k, 16));
    ASSERT_EQ(in::acquire(k), in::Result::Ok);

    pushKey(SDL_SCANCODE_UP, true);
    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_A, false);
    const std::vector<pw::Message> got = drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, pw::msg::kKeyDown);
    EXPECT_EQ(got[0].wParam, 0x26u);
    // The low word is the repeat count 1, the scan code sits from bit 16 and the extended flag is
    // bit 24: together 0x01480001.
    EXPECT_EQ(got[0].lParam, 1 | (0x48 << 16) | (1 << 24));  // scan code 0x48, extended
    EXPECT_EQ(got[1].message, pw::msg::kKeyDown);
    EXPECT_EQ(got[1].wParam, std::uint64_t('A'));
    EXPECT_EQ(got[2].message, pw::msg::kKeyUp);
    // A release also sets bit 30 (the key was down) and bit 31 (it is going up): 0xC01E0001. The
    // shifts are done in 64 bits, so the value stays positive instead of running into the sign of
    // an int.
    EXPECT_EQ(got[2].lParam, 1 | (0x1E << 16) | (std::int64_t(1) << 30) | (std::int64_t(1) << 31));

    // The tap of A came and went before the read: the state has it up, the buffered data
    // keeps its two edges after the press of Up.
    std::uint8_t state[256];
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    // The keyboard state marks an extended key by 0x80 in the index: 0x48 becomes 0xC8. A is not
    // extended and keeps 0x1E. The value 0x80 means down.
    EXPECT_EQ(state[0xC8], 0x80);
    EXPECT_EQ(state[0x1E], 0);
    in::KeyEdge edges[8];
    // Goes in as the room in edges and comes back as the number read.
    std::uint32_t count = 8;
    // Starts as true, so the check for false proves that the call wrote it.
    bool overflowed = true;
    ASSERT_EQ(in::readKeyboardBuffer(k, edges, &count, &overflowed), in::Result::Ok);
    EXPECT_FALSE(overflowed);
    ASSERT_EQ(count, 3u);
    // Laid out as scan code and direction in turn, so one comparison covers the order of the edges
    // as well.
    EXPECT_EQ((std::vector<int>{edges[0].scanCode, edges[0].down, edges[1].scanCode, edges[1].down,
                                edges[2].scanCode, edges[2].down}),
              (std::vector<int>{0xC8, 1, 0x1E, 1, 0x1E, 0}));
}

TEST_F(SdlDisplayTest, AltF4ClosesThroughTheSystemKeys) {
    // No press of Alt itself is pushed; the modifier in the F4 event alone must make it a system
    // key.
    pushKey(SDL_SCANCODE_F4, true, KMOD_LALT);
    const std::vector<pw::Message> got = drain();
    // What follows the first message is left open; the window being gone is what counts.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].message, pw::msg::kSysKeyDown);
    EXPECT_EQ(got[0].wParam, pw::vk::kF4);
    EXPECT_FALSE(pw::isWindow(window));
}

TEST_F(SdlDisplayTest, AStormOfMouseMovesCostsOneMessage) {
    const in::Device mouse = in::createSystemMouse();
    ASSERT_TRUE(in::setMouseFormat(mouse));
    ASSERT_TRUE(in::setCooperativeLevel(mouse, window, in::kNonExclusive | in::kForeground));
    ASSERT_EQ(in::acquire(mouse), in::Result::Ok);
    for (int i = 0; i < 10000; ++i) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(sdl);
        // The position wraps at 400 while the relative step is always 1, so the two sums below
        // tell position and movement apart.
        e.motion.x = i % 400;
        e.motion.y = 7;
        e.motion.xrel = 1;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << i;
    }
    // Two pumps before anyone reads: the second move replaces the first in the queue.
    pw::Message peeked;
    // False leaves the message queued, so the drain below pumps again with a move still waiting.
    ASSERT_TRUE(pw::peekMessage(&peeked, false));
    const std::vector<pw::Message> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, pw::msg::kMouseMove);
    // The last position survives: 9999 % 400 is 399, with y 7 in the high word.
    EXPECT_EQ(got[0].lParam, (7 << 16) | (9999 % 400));
    in::MouseState s{};
    ASSERT_EQ(in::readMouse(mouse, &s), in::Result::Ok);
    // Merging the messages must not lose movement: the device adds up all 10000 steps.
    EXPECT_EQ(s.x, 10000);
}

TEST_F(SdlDisplayTest, APadPluggedInOrOutTellsTheWindowThatDevicesChanged) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Gives a device index, which can shift as devices come and go. The instance id taken from it
    // below stays the same, so the detach searches by that.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    // Draining inside the count means that each call sees just the changes since the call before.
    auto deviceChanges = [&] {
        int count = 0;
        for (const pw::Message& m : drain())
            if (m.message == pw::msg::kDeviceChange && m.window == window &&
                m.wParam == pw::kDeviceNodesChanged)
                ++count;
        return count;
    };
    // SDL reports a new pad both as a joystick and as a game controller; the window must still
    // hear of it once.
    EXPECT_EQ(deviceChanges(), 1);
    in::XInputState s{};
    // The pad must be readable in slot 0 as soon as the window has been told.
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
        }
    }
    EXPECT_EQ(deviceChanges(), 1);
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::NotAttached);
}

TEST_F(SdlDisplayTest, TextAndInputMethodTextBecomeCharacterAndCompositionMessages) {
    struct Want {
        std::uint32_t message;
        std::uint64_t wParam;
        std::int64_t lParam;
    };
    // events are pushed in order as SDL type and UTF-8 text; want lists the messages to be read
    // back; result is the committed text, empty where the case has none.
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, const char*>> events;
        std::vector<Want> want;
        std::u16string result;
    };
    // Text beyond 16 bits takes two messages, 0xD834 then 0xDD1E. A composition starts once, and
    // each edit carries its newest unit, so the second edit gives 0x3093. Committed text arrives
    // as a result string before the end message. An empty edit ends an open composition, and a
    // second one, with none open, gives nothing. The cases share one window, so each must leave no
    // composition behind.
    const Case cases[] = {
        {"plain text, one character message per unit",
         {{SDL_TEXTINPUT, "a\xC3\xA9"}, {SDL_TEXTINPUT, "\xF0\x9D\x84\x9E"}},
         {{pw::msg::kChar, 'a', 1},
          {pw::msg::kChar, 0xE9, 1},
          {pw::msg::kChar, 0xD834, 1},
          {pw::msg::kChar, 0xDD1E, 1}},
         u""},
        {"a composition that ends in text",
         {{SDL_TEXTEDITING, "\xE3\x81\x8B"},
          {SDL_TEXTEDITING, "\xE3\x81\x8B\xE3\x82\x93"},
          {SDL_TEXTINPUT, "\xE6\xBC\xA2"}},
         {{pw::msg::kImeStartComposition, 0, 0},
          {pw::msg::kImeComposition, 0x304B, pw::gcs::kCompositionString},
          {pw::msg::kImeComposition, 0x3093, pw::gcs::kCompositionString},
          {pw::msg::kImeComposition, 0x6F22, pw::gcs::kResultString},
          {pw::msg::kImeEndComposition, 0, 0}},
         u"\u6F22"},
        {"a composition given up",
         {{SDL_TEXTEDITING, "x"}, {SDL_TEXTEDITING, ""}, {SDL_TEXTEDITING, ""}},
         {{pw::msg::kImeStartComposition, 0, 0},
          {pw::msg::kImeComposition, 'x', pw::gcs::kCompositionString},
          {pw::msg::kImeComposition, 0, 0},
          {pw::msg::kImeEndComposition, 0, 0}},
         u""},
    };
    // The procedure's default handling would send more; only what was posted counts here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [type, text] : c.events) pushText(type, text);
        std::vector<pw::Message> got;
        pw::Message m;
        while (pw::peekMessage(&m, true)) got.push_back(m);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].window, window);
            EXPECT_EQ(got[i].message, c.want[i].message);
            EXPECT_EQ(got[i].wParam, c.want[i].wParam);
            EXPECT_EQ(got[i].lParam, c.want[i].lParam);
        }
        if (!c.result.empty()) {
            // The length returned is in UTF-16 units, not bytes: 1 for the single character here.
            // The result must still be readable after the end message has been taken.
            char16_t result[8] = {};
            ASSERT_EQ(pw::getCompositionString(window, pw::gcs::kResultString, result, 8),
                      std::int32_t(c.result.size()));
            EXPECT_EQ(std::u16string(result, c.result.size()), c.result);
        }
    }
}

// The input method's composition shows where the focused window placed it (client
// coordinates); another window's placement waits until that window has the focus.
TEST_F(SdlDisplayTest, TheFocusedWindowsCompositionWindowGoesToTheInputMethod) {
    const pw::Window other = pw::createWindow("Sdl.Window", "second", pw::style::kCaption, 50, 60, 206, 126, 0);
    ASSERT_NE(other, 0);
    ASSERT_TRUE(pw::setForegroundWindow(window));
    ASSERT_TRUE(pw::setCompositionWindow(window, {328, 128}));
    // Set last, but on the window without the focus: it must not displace 328, 128. It has to be
    // remembered, though, as 5, 6 is expected further down with no further placement.
    ASSERT_TRUE(pw::setCompositionWindow(other, {5, 6}));
    drain();
    pw::Window shownFor = 0;
    pw::Point at{};
    ASSERT_TRUE(rig::shownTextInputPoint(&shownFor, &at));
    EXPECT_EQ(shownFor, window);
    EXPECT_EQ(at, (pw::Point{328, 128}));
    // A new placement in the focused window takes effect without a change of focus.
    ASSERT_TRUE(pw::setCompositionWindow(window, {10, 300}));
    drain();
    ASSERT_TRUE(rig::shownTextInputPoint(&shownFor, &at));
    EXPECT_EQ(at, (pw::Point{10, 300}));
    ASSERT_TRUE(pw::setForegroundWindow(other));
    drain();
    ASSERT_TRUE(rig::shownTextInputPoint(&shownFor, &at));
    EXPECT_EQ(shownFor, other);
    EXPECT_EQ(at, (pw::Point{5, 6}));
    pw::destroyWindow(other);
}

TEST_F(SdlDisplayTest, ReturnBackspaceTabAndEscapeAlsoGiveTheirCharacters) {
    const std::pair<SDL_Scancode, std::uint64_t> keys[] = {{SDL_SCANCODE_RETURN, 0x0D},
                                                           {SDL_SCANCODE_BACKSPACE, 0x08},
                                                           {SDL_SCANCODE_TAB, 0x09},
                                                           {SDL_SCANCODE_ESCAPE, 0x1B}};
    for (const auto& [code, character] : keys) {
        SCOPED_TRACE(character);
        // No text event is pushed, so the character has to come from the key press itself.
        pushKey(code, true);
        pushKey(code, false);
        std::vector<pw::Message> got;
        pw::Message m;
        while (pw::peekMessage(&m, true)) got.push_back(m);
        // One character between press and release; the release adds none.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].message, pw::msg::kKeyDown);
        EXPECT_EQ(got[1].message, pw::msg::kChar);
        EXPECT_EQ(got[1].wParam, character);
        EXPECT_EQ(got[2].message, pw::msg::kKeyUp);
    }
}

TEST_F(SdlDisplayTest, AFramelessWindowOverTheMonitorIsFullScreen) {
    // The monitor the window system has (the rig's reset put back its own default).
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    // SDL gives a width and height, the library's rectangle a right and bottom edge, hence the
    // sums.
    const pw::Rect m{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    // Both sides must agree on the monitor, or a window covering SDL's would not count as covering
    // the library's.
    rig::setMonitor(m);
    // Without a frame the outer rectangle is also the client area, so it can cover the monitor
    // exactly.
    ASSERT_TRUE(pw::setWindowStyle(window, pw::style::kPopup));
    ASSERT_TRUE(
        pw::setWindowPos(window, pw::ZOrder::Keep, m.left, m.top, m.right - m.left, m.bottom - m.top, 0));
    ASSERT_TRUE(pw::showWindow(window, pw::Show::Normal));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    drain();
    pw::Rect r{};
    // Read after the drain, so events that SDL raised while going full screen must not have
    // altered the rectangle.
    ASSERT_TRUE(pw::getWindowRect(window, &r));
    EXPECT_EQ(r, m);

    ASSERT_TRUE(pw::setWindowStyle(window, pw::style::kCaption));
    ASSERT_TRUE(pw::setWindowPos(window, pw::ZOrder::Keep, 10, 20, 406, 326, 0));
    // SDL's flag is a mask that includes the plain full-screen bit, so false here means that
    // neither kind is left. The new style and place are enough; no separate call leaves full
    // screen.
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(SdlDisplayTest, TheCursorCounterShowsAndHidesTheRealCursor) {
    // The call returns the new count. The cursor shows from 0 up: two hides go to -2, one show to
    // -1 and still hidden, the second show to 0 and visible.
    EXPECT_EQ(pw::showCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(pw::showCursor(false), -2);
    EXPECT_EQ(pw::showCursor(true), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(pw::showCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // From another thread the display thread's next pump applies it.
    std::thread([] { pw::showCursor(false); }).join();
    // The other thread has changed the count, but the real cursor stays as it was until this
    // thread pumps.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    drain();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Balances the hide from the other thread.
    pw::showCursor(true);
}

TEST_F(SdlDisplayTest, ThePointerShapeIsKeptAndShownWhereTheDriverHasIt) {
    SDL_Cursor* arrow = SDL_GetDefaultCursor();
    for (pw::PointerShape shape : {pw::PointerShape::SizeNwSe, pw::PointerShape::SizeNeSw, pw::PointerShape::SizeNs,
                                  pw::PointerShape::SizeWe}) {
        // On the display thread the shape takes effect at once; no drain comes before the checks.
        pw::setPointerShape(shape);
        EXPECT_EQ(pw::pointerShape(), shape);
        // The offscreen driver makes no system cursors: then the arrow stays.
        SDL_Cursor* made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
        // The cursor was made just to learn whether the driver can; it is freed, and the library's
        // own is the one compared with the arrow.
        if (made) {
            SDL_FreeCursor(made);
            EXPECT_NE(SDL_GetCursor(), arrow);
        } else {
            EXPECT_EQ(SDL_GetCursor(), arrow);
        }
    }
    // Outside the shapes is the arrow.
    pw::setPointerShape(static_cast<pw::PointerShape>(9));
    // The value 9 must read back as the arrow, not as the number passed in.
    EXPECT_EQ(pw::pointerShape(), pw::PointerShape::Arrow);
    EXPECT_EQ(SDL_GetCursor(), arrow);

    // From another thread the display thread's next pump applies it.
    std::thread([] { pw::setPointerShape(pw::PointerShape::SizeWe); }).join();
    // The shape kept changes at once, even before the pump that carries it to SDL.
    EXPECT_EQ(pw::pointerShape(), pw::PointerShape::SizeWe);
    drain();
    // Puts the arrow back, so the shape set by the other thread does not stay on.
    pw::setPointerShape(pw::PointerShape::Arrow);
    EXPECT_EQ(SDL_GetCursor(), arrow);
}

// The window surface's colour at a point, as 0xRRGGBB (the software renderer draws there).
std::uint32_t shownColour(SDL_Window* sdl, int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    // No surface, a point past the right or lower edge, or pixels that are not four bytes wide
    // give a word with its top byte set, which no 0xRRGGBB colour can equal. x and y must not be
    // negative.
    if (!surface || x >= surface->w || y >= surface->h || surface->format->BytesPerPixel != 4)
        return 0xDEADBEEF;
    std::uint32_t word = 0;
    // Rows are pitch bytes apart, which may be more than four times the width.
    std::memcpy(&word, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    std::uint8_t r = 0, g = 0, b = 0;
    // Going through the surface's format makes the order of its channels irrelevant.
    SDL_GetRGB(word, surface->format, &r, &g, &b);
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// Scaled to the client area with its own aspect, centred; the bars where the area's aspect
// differs are black.
TEST_F(SdlDisplayTest, AFrameShowsInTheWindowScaledToItsClientAreaWithItsAspect) {
    ASSERT_TRUE(pw::showWindow(window, pw::Show::Normal));
    // 8 x 4 (2:1) in 400 x 300: 400 x 200 from y 50, bars above and below.
    std::vector<std::uint32_t> frame(8 * 4);
    // The four left columns are red, the four right ones blue. The scale is the smaller of 400 / 8
    // and 300 / 4, so 50, and the colours meet at x 200.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = (i % 8) < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    ASSERT_TRUE(pw::showFrame(window, frame.data(), 8, 4));
    drain();
    EXPECT_EQ(shownColour(sdl, 10, 50), 0xFF0000u);
    // The last red pixel, at the lower right of its half; x 200 is already blue.
    EXPECT_EQ(shownColour(sdl, 199, 249), 0xFF0000u);
    EXPECT_EQ(shownColour(sdl, 200, 50), 0x0000FFu);
    EXPECT_EQ(shownColour(sdl, 399, 150), 0x0000FFu);
    // Rows 49 and 250 are the first ones outside the picture, which takes 50 to 249.
    for (const int y : {0, 49, 250, 299}) EXPECT_EQ(shownColour(sdl, 200, y), 0x000000u) << y;

    // From another thread, twice before a pump: the later frame is the one shown.
    std::thread presenter([&] {
        // Both vectors are gone when the thread ends, before the drain draws anything, so
        // showFrame has to have taken the pixels by the time it returns.
        const std::vector<std::uint32_t> grey(16 * 16, 0xFF808080u), green(2 * 2, 0xFF00FF00u);
        EXPECT_TRUE(pw::showFrame(window, grey.data(), 16, 16));
        EXPECT_TRUE(pw::showFrame(window, green.data(), 2, 2));
    });
    presenter.join();
    drain();
    // 2 x 2 in 400 x 300: 300 x 300 from x 50, bars left and right.
    EXPECT_EQ(shownColour(sdl, 50, 0), 0x00FF00u);
    // The scale is the smaller of 400 / 2 and 300 / 2, so 150, and the last column of the picture
    // is 349.
    EXPECT_EQ(shownColour(sdl, 349, 299), 0x00FF00u);
    // The first frame was red and blue at these points, so the bars must be painted over and not
    // merely left alone.
    for (const int x : {0, 49, 350, 399}) EXPECT_EQ(shownColour(sdl, x, 150), 0x000000u) << x;

    // No pixels, a zero width, an unknown window and, at the end, a destroyed one are each refused
    // with false.
    EXPECT_FALSE(pw::showFrame(window, nullptr, 8, 4));
    EXPECT_FALSE(pw::showFrame(window, frame.data(), 0, 4));
    EXPECT_FALSE(pw::showFrame(window + 1, frame.data(), 8, 4));  // no such window on the display
    ASSERT_TRUE(pw::destroyWindow(window));
    EXPECT_FALSE(pw::showFrame(window, frame.data(), 8, 4));
}

}  // namespace
