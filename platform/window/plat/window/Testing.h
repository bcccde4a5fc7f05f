// The window rig: drives input into the headless windows (menu clicks, keys, caption clicks
// and drags) and reads back the menu tree, window state and the log of every message that
// reached a window procedure.
#pragma once
#include <plat/window/Menu.h>
#include <plat/window/Window.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::window::testing {

// Forgets every window, class, menu, queue, timer and rig setting (and stops forwarding the
// termination signals). Call with no window procedure running.
void reset();

void setMonitor(const Rect& rect);
// The real display: the composition window (client coordinates) it last gave the window
// system's input method, and its window; false before any.
bool shownTextInputPoint(Window* window, Point* at);
// The largest outer size setWindowPos allows (0 x 0: no limit), as a desktop does.
void setDesktopLimit(std::int32_t width, std::int32_t height);
// monitorOfWindow fails while on.
void failMonitorQueries(bool fail);
// The cursor display counter (see showCursor).
int cursorDisplayCount();
void setMouseButtonHeld(int button, bool held);
void setMouseButtonsSwapped(bool swapped);

// Posts what choosing the item gives: WM_INITMENUPOPUP, the closing WM_MENUSELECT, then
// WM_COMMAND with the id. False (and nothing posted) when the window's menu bar holds no
// item with that id.
bool clickMenuItem(Window window, std::uint32_t id);
// Posts WM_KEYDOWN (WM_SYSKEYDOWN with Alt) for a virtual key; repeat sets the repeat bit.
bool pressKey(Window window, std::uint64_t virtualKey, bool alt, bool repeat = false);
bool releaseKey(Window window, std::uint64_t virtualKey, bool alt);
// Non-client presses and releases at a screen point with a hit-test code.
bool pressNonClient(Window window, std::uint64_t hitCode, Point at);
bool releaseNonClient(Window window, std::uint64_t hitCode, Point at);
bool rightClickNonClient(Window window, std::uint64_t hitCode, Point at);
// Presses the caption at from (posting WM_NCLBUTTONDOWN) and leaves a drag for the move loop
// that the press starts: the cursor goes through path, one point every stepMs of the os
// clock (the manual clock is advanced when one is installed, else the loop sleeps), then the
// button is released.
bool dragCaption(Window window, Point from, const std::vector<Point>& path, std::uint32_t stepMs);

struct WindowState {
    Rect rect{};
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    bool topmost = false;
    bool visible = false;
    bool minimized = false;
    bool foreground = false;
    std::string title;
    Menu menu = 0;
    std::uint32_t menuBarDraws = 0;
    std::uint32_t systemMenuOpens = 0;    // right click on the caption
    std::uint32_t keyboardMenuOpens = 0;  // SC_KEYMENU reached the default handling
    std::uint32_t moveLoops = 0;
    std::uint32_t remoteForegroundRequests = 0;  // setForegroundWindow from another process
};
// False for an unknown window.
bool windowState(Window window, WindowState* out);

// The menu tree as text, one item per line, indented two blanks per level:
// "<caption>" then " #<id>" for items with an id, " [x]" when checked, " >" with a submenu.
// Captions are converted to UTF-8.
std::string describeMenu(Menu menu);

struct LoggedMessage {
    Window window;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
    bool sent;  // reached the procedure through sendMessage rather than a dispatch
};
std::vector<LoggedMessage> messageLog();
void clearMessageLog();

// The stand-in clipboard holds exactly these forms (null: that form absent, so a reader of it
// gets the other one converted, or nothing when both are null). reset() empties it.
void setClipboardForms(const std::u16string* unicode, const std::string* ansi);

}  // namespace plat::window::testing
