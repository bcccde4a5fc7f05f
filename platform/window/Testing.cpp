/*
 * Drives windows from tests: it resets and adjusts the shared state, posts the messages that user
 * input would cause, and reports what came of them. The input helpers only queue messages, so
 * nothing happens until the window's own thread pumps them. Setters and readers work directly on
 * the state under its lock. That lock is not recursive, so helpers that post release it first.
 */
#include <plat/window/DrawTesting.h>
#include <plat/window/Testing.h>

#include <algorithm>

#include "WindowLocal.h"

namespace plat::window::testing {

using namespace detail;

namespace {

// Packs y into bits 16 to 31 and x into bits 0 to 15. Cutting each to 16 bits first keeps a
// negative x from spilling into y: (-1, 2) gives 0x0002FFFF.
std::int64_t makePoint(Point p) {
    return std::int64_t((std::uint32_t(std::uint16_t(p.y)) << 16) | std::uint16_t(p.x));
}

void appendUtf8(std::string& out, const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // Two units join only when a high surrogate is followed by a low one. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the second half.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // For example, 0xE9 becomes the bytes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

// Needs the state lock held, through the recursion too. An unknown menu adds nothing. A submenu
// shows " >" instead of an id and its items follow two spaces deeper, as in "File >" and then "
// Open #101".
void describeLocked(Menu menu, int depth, std::string& out) {
    auto it = state().menus.find(menu);
    if (it == state().menus.end()) return;
    for (const MenuItemRecord& item : it->second.items) {
        out.append(std::size_t(depth) * 2, ' ');
        appendUtf8(out, item.text);
        if (!item.submenu) out += " #" + std::to_string(item.id);
        if (item.checked) out += " [x]";
        if (item.submenu) out += " >";
        out += '\n';
        if (item.submenu) describeLocked(item.submenu, depth + 1, out);
    }
}

}  // namespace

void reset() {
    clearDrawing();
    unpublishAll();
    displayForgetAll();
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.classes.clear();
    s.windows.clear();
    s.menus.clear();
    // Queues of threads that may still wait stay, emptied.
    for (auto& [thread, q] : s.queues) {
        // Waiting threads hold a reference to their Queue in getMessage, so erasing the map entry
        // would destroy the condition variable they sleep on. Entries in sent are left, because
        // their senders block until each is marked done.
        q->posted.clear();
        q->timers.clear();
    }
    s.remoteWindows.clear();
    s.foreground = s.capture = 0;
    s.cursor = Point{0, 0};
    s.monitor = Rect{0, 0, 1920, 1080};
    s.desktopWidth = s.desktopHeight = 0;
    s.monitorQueryFails = false;
    s.cursorCount = 0;
    s.cursorWarped = false;
    s.buttonHeld[0] = s.buttonHeld[1] = false;
    s.buttonsSwapped = false;
    s.terminationTarget = 0;
    s.imeLayout = false;
    s.log.clear();
    resetMessageBoxesLocked();
    setClipboardForms(nullptr, nullptr);
}

void setMonitor(const Rect& rect) {
    std::lock_guard<std::mutex> g(state().lock);
    state().monitor = rect;
}

void setDesktopLimit(std::int32_t width, std::int32_t height) {
    std::lock_guard<std::mutex> g(state().lock);
    // Zero means no limit: setWindowPos applies only values above zero, so a negative argument
    // also switches the limit off.
    state().desktopWidth = std::max(width, 0);
    state().desktopHeight = std::max(height, 0);
}

void failMonitorQueries(bool fail) {
    std::lock_guard<std::mutex> g(state().lock);
    state().monitorQueryFails = fail;
}

int cursorDisplayCount() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().cursorCount;
}

void setMouseButtonHeld(int button, bool held) {
    std::lock_guard<std::mutex> g(state().lock);
    if (button >= 0 && button < 2) state().buttonHeld[button] = held;
}

void setMouseButtonsSwapped(bool swapped) {
    std::lock_guard<std::mutex> g(state().lock);
    state().buttonsSwapped = swapped;
}

// Posts nothing when the window has no menu or the id is not found in it. The result is that of
// the last post, the command itself.
bool clickMenuItem(Window window, std::uint32_t id) {
    const Menu bar = getMenu(window);
    MenuItemInfo info;
    if (!bar || !getMenuItemInfo(bar, id, false, &info)) return false;
    postMessage(window, msg::kInitMenuPopup, 0, 0);
    postMessage(window, msg::kMenuSelect, 0xFFFF0000u, 0);
    return postMessage(window, msg::kCommand, id, 0);
}

bool pressKey(Window window, std::uint64_t virtualKey, bool alt, bool repeat) {
    std::int64_t lParam = 1;
    if (alt) lParam |= kKeyAltBit;
    if (repeat) lParam |= kKeyRepeatBit;
    return postMessage(window, alt ? msg::kSysKeyDown : msg::kKeyDown, virtualKey, lParam);
}

bool releaseKey(Window window, std::uint64_t virtualKey, bool alt) {
    // Shifting a 64-bit one keeps bit 31 from becoming a sign: without alt the value is the
    // positive 0xC0000001.
    std::int64_t lParam = 1 | (std::int64_t(1) << 30) | (std::int64_t(1) << 31);
    if (alt) lParam |= kKeyAltBit;
    return postMessage(window, alt ? msg::kSysKeyUp : msg::kKeyUp, virtualKey, lParam);
}

bool pressNonClient(Window window, std::uint64_t hitCode, Point at) {
    // Moved before the post, so a handler that asks for the cursor finds it there. The cursor is
    // clamped to the monitor, while the message carries the point as given.
    setCursorPosition(at.x, at.y);
    return postMessage(window, msg::kNcLButtonDown, hitCode, makePoint(at));
}

bool releaseNonClient(Window window, std::uint64_t hitCode, Point at) {
    setCursorPosition(at.x, at.y);
    return postMessage(window, msg::kNcLButtonUp, hitCode, makePoint(at));
}

bool rightClickNonClient(Window window, std::uint64_t hitCode, Point at) {
    setCursorPosition(at.x, at.y);
    // The release is posted only if the press was accepted.
    return postMessage(window, msg::kNcRButtonDown, hitCode, makePoint(at)) &&
           postMessage(window, msg::kNcRButtonUp, hitCode, makePoint(at));
}

// Leaves the path in the window's record and posts a caption press; the move loop started by
// defWindowProc picks the path up. It returns before the drag has run, and a second call made
// before then replaces the path.
bool dragCaption(Window window, Point from, const std::vector<Point>& path, std::uint32_t stepMs) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        auto it = state().windows.find(window);
        if (it == state().windows.end()) return false;
        it->second.hasDrag = true;
        it->second.drag = Drag{from, path, stepMs};
    }
    return pressNonClient(window, hit::kCaption, from);
}

bool windowState(Window window, WindowState* out) {
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().windows.find(window);
    if (it == state().windows.end() || !out) return false;
    const WindowRecord& w = it->second;
    *out = w.counters;
    // These must follow the copy of the counters, which overwrites the whole of out.
    out->rect = w.rect;
    out->style = w.style;
    out->exStyle = w.exStyle;
    out->topmost = (w.exStyle & exstyle::kTopmost) != 0;
    out->visible = (w.style & style::kVisible) != 0;
    out->minimized = (w.style & style::kMinimized) != 0;
    out->foreground = state().foreground == window;
    out->title = w.title;
    out->menu = w.menu;
    return true;
}

std::string describeMenu(Menu menu) {
    std::lock_guard<std::mutex> g(state().lock);
    std::string out;
    describeLocked(menu, 0, out);
    return out;
}

std::vector<LoggedMessage> messageLog() {
    std::lock_guard<std::mutex> g(state().lock);
    // A copy, so the caller can walk it without the lock while more messages are logged.
    return std::vector<LoggedMessage>(state().log.begin(), state().log.end());
}

void clearMessageLog() {
    std::lock_guard<std::mutex> g(state().lock);
    state().log.clear();
}

}  // namespace plat::window::testing
