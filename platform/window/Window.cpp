/*
 * Keeps windows, message queues, timers and pointer state in one State behind a single mutex, and
 * supplies the default message handling. A window belongs to the thread that created it: posts and
 * timers go to that thread's queue for getMessage or peekMessage to take, while sendMessage calls
 * the procedure directly on the owning thread and otherwise blocks until the owner pumps. The
 * mutex is not recursive, so functions ending in Locked need it held and procedures are called
 * with it released. Changes to a window's look are stored under the lock and then passed to the
 * display calls without it.
 */
#include <plat/os/Clock.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "WindowLocal.h"

namespace plat::window {
namespace detail {

State& state() {
    static State* s = new State;  // never destroyed: the signal helper thread may still post
    return *s;
}

// Creates the queue on first use; the lock must be held. Since the map holds pointers, a returned
// reference stays good while other queues are added.
Queue& queueOf(plat::os::ThreadId thread) {
    std::unique_ptr<Queue>& q = state().queues[thread];
    if (!q) q = std::make_unique<Queue>();
    return *q;
}

std::uint64_t nowMs() {
    return plat::os::microseconds() / 1000;
}

// Needs the lock held. At kLogLimit entries the oldest is dropped. A message that went through
// dispatchMessage is logged with sent false.
void logMessage(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, bool sent) {
    State& s = state();
    if (s.log.size() >= kLogLimit) s.log.pop_front();
    s.log.push_back({window, message, wParam, lParam, sent});
}

}  // namespace detail

using namespace detail;

// The pointer is good only while the lock is held, because another thread may erase the window as
// soon as it is released.
WindowRecord* detail::findWindowLocked(Window window) {
    auto it = state().windows.find(window);
    return it == state().windows.end() ? nullptr : &it->second;
}

namespace {

// Copies the procedure under the lock and calls it without, so it can use the whole API. Logging
// comes before the call, so messages sent from inside a handler appear after the one that caused
// them. A window that is gone gives 0 and no log entry.
std::int64_t callProc(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                      bool sent) {
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return 0;
        proc = w->proc;
        logMessage(window, message, wParam, lParam, sent);
    }
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// Runs the messages sent to this thread by other threads. Lock held on entry and exit.
void runSentLocked(std::unique_lock<std::mutex>& lock, Queue& q) {
    while (!q.sent.empty()) {
        SentMessage* sent = q.sent.front();
        // Removed before the lock is released, so a handler that pumps messages itself does not
        // run the same entry again. The entry lives on the sender's stack and stays valid only
        // until done is set and the lock released.
        q.sent.pop_front();
        lock.unlock();
        const Message& m = sent->message;
        const std::int64_t result = callProc(m.window, m.message, m.wParam, m.lParam, true);
        lock.lock();
        sent->result = result;
        sent->done = true;
        // All senders share this condition variable, so all are woken and each checks its own done
        // flag.
        state().sentDone.notify_all();
    }
}

// A posted message, else a due timer (whose next due time moves on). Lock held.
bool takeLocked(Queue& q, Message* out, bool remove) {
    // Posted messages come first, so a timer is reported only when none are waiting.
    if (!q.posted.empty()) {
        *out = q.posted.front();
        if (remove) q.posted.pop_front();
        return true;
    }
    const std::uint64_t now = nowMs();
    for (Timer& t : q.timers) {
        // With period 10, due 100 and now 137, the timer fires once and is next due at 147. When
        // only peeking, the due time stays and the same timer is reported again.
        if (now >= t.due) {
            *out = Message{t.window, msg::kTimer, t.id, 0, std::uint32_t(now)};
            // Like the system timers: a late timer fires once, not once per missed period.
            if (remove) t.due = now + std::max<std::uint32_t>(t.period, 1);
            return true;
        }
    }
    return false;
}

// Keeps the low 16 bits of each coordinate: (300, -2) gives 0xFFFE012C.
std::int64_t makePoint(std::int32_t x, std::int32_t y) {
    return std::int64_t((std::uint32_t(std::uint16_t(y)) << 16) | std::uint16_t(x));
}

// Runs a caption drag as a nested message loop that returns when the stored path is used up, the
// window goes or a quit arrives. Without a stored path it only takes the capture and sends the
// enter and exit messages.
void runMoveLoop(Window window) {
    Drag drag;
    bool hasDrag = false;
    Rect start{};
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return;
        ++w->counters.moveLoops;
        hasDrag = w->hasDrag;
        // Taken out of the record, so a later move loop does not replay it.
        drag = std::move(w->drag);
        w->hasDrag = false;
        w->drag = Drag{};
        start = w->rect;
    }
    setCapture(window);
    sendMessage(window, msg::kEnterSizeMove, 0, 0);
    if (hasDrag) {
        for (const Point& p : drag.path) {
            plat::os::sleepMilliseconds(drag.stepMs);
            // Modal: this loop now pumps the thread's messages, timers included.
            Message m;
            bool quit = false;
            while (peekMessage(&m, true)) {
                if (m.message == msg::kQuit) {
                    // This loop has consumed the quit message, but the thread's outer loop is the
                    // one that must end on it, so it is posted again. The flag then stops the walk
                    // along the path.
                    postQuitMessage(int(m.wParam));
                    quit = true;
                    break;
                }
                dispatchMessage(&m);
            }
            // A handler run just above may have destroyed the window.
            if (quit || !isWindow(window)) break;
            setCursorPosition(p.x, p.y);
            // Each step is measured from the starting rectangle, so changes a handler made to
            // earlier steps do not add up. With start.left 100 and from.x 150, a point at x 170
            // proposes left 120.
            Rect proposed{start.left + p.x - drag.from.x, start.top + p.y - drag.from.y,
                          start.right + p.x - drag.from.x, start.bottom + p.y - drag.from.y};
            // The handler gets the address of proposed and may edit it, for instance to snap to an
            // edge. sendMessage returns only after the handler has finished, so the pointer
            // outlives its use.
            sendMessage(window, msg::kMoving, 0, std::int64_t(reinterpret_cast<std::intptr_t>(&proposed)));
            Rect now{};
            if (!getWindowRect(window, &now)) break;
            // Compared with the rectangle as it is after kMoving, so a step that changes nothing
            // sends no kMove.
            if (!(proposed == now)) {
                setWindowPosition(window, proposed.left, proposed.top, proposed.right - proposed.left,
                                  proposed.bottom - proposed.top);
                sendMessage(window, msg::kMove, 0, makePoint(proposed.left, proposed.top));
            }
        }
    }
    // A handler may have passed the capture to another window, which then keeps it.
    if (getCapture() == window) releaseCapture();
    sendMessage(window, msg::kExitSizeMove, 0, 0);
}

void terminationHook() {
    State& s = state();
    Window target;
    {
        std::lock_guard<std::mutex> g(s.lock);
        target = s.terminationTarget;
    }
    // Posted rather than sent, so the hook does not wait and the window's own thread handles the
    // close.
    if (target) postMessage(target, msg::kClose, 0, 0);
}

}  // namespace

bool registerClass(const char* name, WindowProc proc) {
    if (!name || !name[0] || !proc) return false;
    std::lock_guard<std::mutex> g(state().lock);
    // An existing name is not replaced: the second registration returns false and the first
    // procedure stays.
    return state().classes.emplace(name, proc).second;
}

bool unregisterClass(const char* name) {
    if (!name) return false;
    std::lock_guard<std::mutex> g(state().lock);
    // Refused while a window of the class exists.
    for (const auto& [id, w] : state().windows)
        if (w.className == name) return false;
    return state().classes.erase(name) != 0;
}

Window createWindow(const char* className, const char* title, std::uint32_t style, std::int32_t x,
                    std::int32_t y, std::int32_t width, std::int32_t height, Menu menu) {
    if (!className) return 0;
    Window id;
    bool first = true;
    {
        std::lock_guard<std::mutex> g(state().lock);
        State& s = state();
        auto cls = s.classes.find(className);
        if (cls == s.classes.end()) return 0;
        if (menu && s.menus.count(menu) == 0) return 0;
        // Runs before the new record is inserted, so first means that no other window of this
        // class exists.
        for (const auto& [other, w] : s.windows)
            if (w.className == className) first = false;
        // Handles are handed out upward and not reused after a destroy, so a stale handle finds
        // nothing instead of a newer window.
        id = s.nextWindow;
        s.nextWindow += 2;
        WindowRecord& w = s.windows[id];
        w.className = className;
        // Each window has its own copy, so setWindowProc on one leaves the class and its other
        // windows alone.
        w.proc = cls->second;
        w.thread = plat::os::currentThreadId();
        w.rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w.style = style;
        w.title = title ? title : "";
        w.menu = menu;
        queueOf(w.thread);
    }
    if (first) publishClass(className);
    displayCreate(id);
    return id;
}

bool destroyWindow(Window window) {
    if (!isWindow(window)) return false;
    // Called while the record still exists, so the handler can read the window's title, menu and
    // properties.
    callProc(window, msg::kDestroy, 0, 0, true);
    displayDestroy(window);
    std::string className;
    bool last = true;
    {
        std::lock_guard<std::mutex> g(state().lock);
        State& s = state();
        WindowRecord* w = findWindowLocked(window);
        // The kDestroy handler may have destroyed the window itself, so the earlier check no
        // longer counts.
        if (!w) return false;
        className = w->className;
        if (w->menu) destroyMenuLocked(w->menu);
        auto q = s.queues.find(w->thread);
        if (q != s.queues.end()) {
            // Queued posts and timers go with the window. Entries in sent stay: their senders are
            // waiting, and callProc answers 0 for a window that is gone, which releases them.
            auto& posted = q->second->posted;
            posted.erase(std::remove_if(posted.begin(), posted.end(),
                                        [&](const Message& m) { return m.window == window; }),
                         posted.end());
            auto& timers = q->second->timers;
            timers.erase(std::remove_if(timers.begin(), timers.end(),
                                        [&](const Timer& t) { return t.window == window; }),
                         timers.end());
        }
        s.windows.erase(window);
        // Cleared so that the foreground, capture and termination handles do not name a dead
        // window.
        if (s.foreground == window) s.foreground = 0;
        if (s.capture == window) s.capture = 0;
        if (s.terminationTarget == window) s.terminationTarget = 0;
        // The window is already erased, so this looks at the others only; the class name is
        // withdrawn with its last window.
        for (const auto& [other, o] : s.windows)
            if (o.className == className) last = false;
    }
    if (last) unpublishClass(className);
    return true;
}

bool isWindow(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    return findWindowLocked(window) != nullptr;
}

// Looks among this process's windows first and asks findRemote only if none matches. A remote hit
// gets a new handle on each call, even for the same path. Such a handle is not in the windows map,
// so isWindow returns false for it, but setForegroundWindow accepts it.
Window findWindow(const char* className) {
    if (!className) return 0;
    {
        std::lock_guard<std::mutex> g(state().lock);
        for (const auto& [id, w] : state().windows)
            if (w.className == className) return id;
    }
    const std::string path = findRemote(className);
    if (path.empty()) return 0;
    std::lock_guard<std::mutex> g(state().lock);
    const Window handle = kRemoteWindowBase + state().nextRemote++;
    state().remoteWindows[handle] = path;
    return handle;
}

bool setForegroundWindow(Window window) {
    Window previous = 0;
    {
        std::lock_guard<std::mutex> g(state().lock);
        State& s = state();
        auto remote = s.remoteWindows.find(window);
        if (remote != s.remoteWindows.end()) {
            const std::string path = remote->second;
            // The path was copied so that the request can run without the lock. The lock must be
            // taken again before returning, because the guard will release it.
            s.lock.unlock();
            const bool ok = sendForegroundRequest(path);
            s.lock.lock();
            return ok;
        }
        WindowRecord* w = findWindowLocked(window);
        if (!w) return false;
        w->style &= ~style::kMinimized;
        previous = s.foreground;
        s.foreground = window;
    }
    displaySync(window);
    displayRaise(window);
    // Posted only on a real change. Going from A to B, A gets wParam 0 with B in lParam, then B
    // gets wParam 1 with A.
    if (previous != window) {
        if (previous) postMessage(previous, msg::kActivate, 0, window);
        postMessage(window, msg::kActivate, 1, previous);
    }
    return true;
}

Window getForegroundWindow() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().foreground;
}

bool getWindowRect(Window window, Rect* out) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w || !out) return false;
    *out = w->rect;
    return true;
}

bool setWindowPosition(Window window, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return false;
        // The rectangle stores edges: x 10 and width 200 give right 210. A negative size becomes
        // 0, and the desktop limit is not applied here.
        w->rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    }
    displaySync(window);
    return true;
}

bool showWindow(Window window, Show show) {
    std::uint32_t before, after;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return false;
        before = w->style;
        switch (show) {
            case Show::Hide:
                if (w->style & style::kVisible) w->hiddenForChange = true;
                w->style &= ~style::kVisible;
                break;
            case Show::Normal:
            case Show::Restore:
                w->style = (w->style | style::kVisible) & ~style::kMinimized;
                w->hiddenForChange = false;
                break;
            case Show::Minimize:
                // The visible bit is left alone, so a window can be visible and minimized at once.
                w->style |= style::kMinimized;
                break;
        }
        after = w->style;
    }
    displaySync(window);
    // The XOR leaves the bits that changed, so minimizing twice posts one kSize.
    if ((before ^ after) & style::kMinimized)
        postMessage(window, msg::kSize, (after & style::kMinimized) ? 1 : 0, 0);
    return true;
}

bool isVisible(Window window) {
    return (windowStyle(window) & style::kVisible) != 0;
}
bool isMinimized(Window window) {
    return (windowStyle(window) & style::kMinimized) != 0;
}

std::uint32_t windowStyle(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    return w ? w->style : 0;
}

bool setWindowStyle(Window window, std::uint32_t newStyle) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return false;
        w->style = newStyle;
    }
    displaySync(window);
    return true;
}

std::uint32_t windowExStyle(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    return w ? w->exStyle : 0;
}

bool setWindowExStyle(Window window, std::uint32_t exStyle) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    w->exStyle = exStyle;
    return true;
}

// Grows a client rectangle to the outer one. It takes no lock, so getClientRect can call it while
// holding the lock.
bool adjustWindowRectEx(Rect* rect, std::uint32_t windowStyle, bool hasMenu, std::uint32_t) {
    if (!rect) return false;
    // Every bit of kCaption must be set; a style with only some of them gets no frame.
    if ((windowStyle & style::kCaption) == style::kCaption) {
        rect->left -= kFrameBorder;
        rect->right += kFrameBorder;
        rect->bottom += kFrameBorder;
        rect->top -= kFrameBorder + kCaptionHeight;
    }
    if (hasMenu) rect->top -= kMenuBarHeight;
    return true;
}

bool getClientRect(Window window, Rect* out) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w || !out) return false;
    // Growing an empty rectangle yields the frame's own thickness, which is then subtracted. With
    // a caption and a menu, the height loses twice kFrameBorder plus kCaptionHeight and
    // kMenuBarHeight.
    Rect frame{0, 0, 0, 0};
    adjustWindowRectEx(&frame, w->style, w->menu != 0, w->exStyle);
    const std::int32_t width = (w->rect.right - w->rect.left) - (frame.right - frame.left);
    const std::int32_t height = (w->rect.bottom - w->rect.top) - (frame.bottom - frame.top);
    *out = Rect{0, 0, std::max(width, 0), std::max(height, 0)};
    return true;
}

bool setWindowPos(Window window, ZOrder order, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return false;
        // An order other than Topmost and NoTopmost leaves the topmost bit as it was.
        if (!(flags & swp::kNoZOrder)) {
            if (order == ZOrder::Topmost)
                w->exStyle |= exstyle::kTopmost;
            else if (order == ZOrder::NoTopmost)
                w->exStyle &= ~exstyle::kTopmost;
        }
        if (!(flags & swp::kNoMove)) {
            // The shift is worked out before the rectangle is replaced, and it keeps the size:
            // edges 10 and 210 moved to x 50 give a shift of 40 and a right edge of 250.
            const std::int32_t dx = x - w->rect.left, dy = y - w->rect.top;
            w->rect = Rect{x, y, w->rect.right + dx, w->rect.bottom + dy};
        }
        if (!(flags & swp::kNoSize)) {
            // Runs after the move because the new edges are built on the current left and top.
            // Only this call caps the size at the desktop limit, and a limit of 0 means none.
            std::int32_t cx = std::max(width, 0), cy = std::max(height, 0);
            if (state().desktopWidth > 0) cx = std::min(cx, state().desktopWidth);
            if (state().desktopHeight > 0) cy = std::min(cy, state().desktopHeight);
            w->rect.right = w->rect.left + cx;
            w->rect.bottom = w->rect.top + cy;
        }
    }
    displaySync(window);
    return true;
}

// Minimizing changes a style bit and not the rectangle, so the current rectangle is also the
// normal one.
bool getWindowPlacement(Window window, Rect* normal) {
    return getWindowRect(window, normal);
}

bool setWindowText(Window window, const char* text) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w) return false;
        w->title = text ? text : "";
    }
    displaySync(window);
    return true;
}

// Returns the full length even if the copy was cut: "Hello" with outSize 4 writes "Hel" and a
// terminator and returns 5. A null buffer or a size of 0 just asks for the length.
std::int32_t getWindowText(Window window, char* out, std::uint32_t outSize) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return -1;
    if (out && outSize) {
        const std::size_t n = std::min<std::size_t>(w->title.size(), outSize - 1);
        std::memcpy(out, w->title.data(), n);
        out[n] = '\0';
    }
    return std::int32_t(w->title.size());
}

bool setMenu(Window window, Menu menu) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        // A menu of 0 removes the bar; a handle that names no menu is refused.
        if (!w || (menu && state().menus.count(menu) == 0)) return false;
        w->menu = menu;
    }
    // The menu bar is part of the frame: the client area the window system shows changes.
    displaySync(window);
    return true;
}

Menu getMenu(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    return w ? w->menu : 0;
}

bool drawMenuBar(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    ++w->counters.menuBarDraws;
    return true;
}

// Returns as soon as the message is queued, so true does not mean it was handled. The time stored
// is that of the post.
bool postMessage(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    Queue& q = queueOf(w->thread);
    q.posted.push_back(Message{window, message, wParam, lParam, std::uint32_t(nowMs())});
    q.wake.notify_all();
    return true;
}

void postQuitMessage(int code) {
    std::lock_guard<std::mutex> g(state().lock);
    Queue& q = queueOf(plat::os::currentThreadId());
    // Window 0 means that destroying a window does not remove this message. Widening through a
    // signed type lets a negative code survive the cast back to int.
    q.posted.push_back(Message{0, msg::kQuit, std::uint64_t(std::int64_t(code)), 0, std::uint32_t(nowMs())});
    q.wake.notify_all();
}

std::int64_t sendMessage(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    std::unique_lock<std::mutex> lock(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return 0;
    if (w->thread == plat::os::currentThreadId()) {
        lock.unlock();
        return callProc(window, message, wParam, lParam, true);
    }
    // The queue holds a pointer to this local, so the function must not return before done is set.
    SentMessage sent;
    sent.message = Message{window, message, wParam, lParam, std::uint32_t(nowMs())};
    Queue& q = queueOf(w->thread);
    q.sent.push_back(&sent);
    q.wake.notify_all();
    // Waiting releases the lock, which the owning thread needs to run the message and store the
    // result.
    state().sentDone.wait(lock, [&] { return sent.done; });
    return sent.result;
}

bool peekMessage(Message* out, bool remove) {
    if (!out) return false;
    displayPump();
    std::unique_lock<std::mutex> lock(state().lock);
    Queue& q = queueOf(plat::os::currentThreadId());
    // Messages sent by other threads run here even if remove is false or nothing is returned, so
    // handlers can run during a peek.
    runSentLocked(lock, q);
    return takeLocked(q, out, remove);
}

int getMessage(Message* out) {
    if (!out) return -1;
    std::unique_lock<std::mutex> lock(state().lock);
    Queue& q = queueOf(plat::os::currentThreadId());
    for (;;) {
        // displayPump is called without the lock, just as in peekMessage.
        lock.unlock();
        displayPump();
        lock.lock();
        runSentLocked(lock, q);
        // A quit message is still written to out, but the result 0 ends a loop that runs while the
        // result is above 0.
        if (takeLocked(q, out, true)) return out->message == msg::kQuit ? 0 : 1;
        // Wake for a post or a send at once; recheck the timers at least every few real
        // milliseconds (the manual clock moves without telling anyone).
        std::uint64_t waitMs = 10;
        // With timers due in 3 and 40 ms the wait is 3 ms. A timer that came due since takeLocked
        // looked gives 0, which is raised to 1.
        const std::uint64_t now = nowMs();
        for (const Timer& t : q.timers)
            waitMs = std::min<std::uint64_t>(waitMs, t.due > now ? t.due - now : 0);
        if (plat::os::testing::manualClockActive()) waitMs = 1;
        q.wake.wait_for(lock, std::chrono::milliseconds(std::max<std::uint64_t>(waitMs, 1)));
    }
}

// Only reports whether this is a key message; it posts no character. The range check relies on the
// key messages having neighbouring numbers.
bool translateMessage(const Message* message) {
    if (!message) return false;
    return message->message >= msg::kKeyDown && message->message <= msg::kSysKeyUp;
}

std::int64_t dispatchMessage(const Message* message) {
    // Messages without a window, such as the quit message, are dropped here.
    if (!message || !message->window) return 0;
    return callProc(message->window, message->message, message->wParam, message->lParam, false);
}

// Turns raw input into commands step by step: a click on the close button becomes kSysCommand,
// then kClose, then destroyWindow. The steps between go through sendMessage, so the window's own
// procedure sees each one and can stop the chain by not passing it on.
std::int64_t defWindowProc(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    switch (message) {
        case msg::kClose:
            destroyWindow(window);
            return 0;
        case msg::kSysCommand:
            // The mask strips the extra bits, so the kMove | hit::kCaption sent for a caption
            // press still matches kMove.
            switch (wParam & sc::kMask) {
                case sc::kClose:
                    sendMessage(window, msg::kClose, 0, 0);
                    break;
                case sc::kMinimize:
                    showWindow(window, Show::Minimize);
                    break;
                case sc::kRestore:
                    showWindow(window, Show::Restore);
                    break;
                case sc::kMove:
                    runMoveLoop(window);
                    break;
                case sc::kKeyMenu: {
                    std::lock_guard<std::mutex> g(state().lock);
                    if (WindowRecord* w = findWindowLocked(window)) ++w->counters.keyboardMenuOpens;
                    break;
                }
                default:
                    break;
            }
            return 0;
        case msg::kNcLButtonDown:
            if (wParam == hit::kCaption) {
                // Does not return until the move loop has finished.
                sendMessage(window, msg::kSysCommand, sc::kMove | hit::kCaption, lParam);
            } else {
                std::lock_guard<std::mutex> g(state().lock);
                if (WindowRecord* w = findWindowLocked(window)) w->pressedButton = wParam;
            }
            return 0;
        case msg::kNcLButtonUp: {
            std::uint64_t pressed = 0;
            {
                std::lock_guard<std::mutex> g(state().lock);
                WindowRecord* w = findWindowLocked(window);
                if (!w) return 0;
                pressed = w->pressedButton;
                // Any release forgets the press, so pressing the close button and letting go
                // elsewhere does nothing, and a later lone release cannot complete the click.
                w->pressedButton = 0;
            }
            if (pressed == wParam && wParam == hit::kClose)
                sendMessage(window, msg::kSysCommand, sc::kClose, lParam);
            if (pressed == wParam && wParam == hit::kMinButton)
                sendMessage(window, msg::kSysCommand, sc::kMinimize, lParam);
            return 0;
        }
        case msg::kNcRButtonDown:
            if (wParam == hit::kCaption) {
                std::lock_guard<std::mutex> g(state().lock);
                if (WindowRecord* w = findWindowLocked(window)) ++w->counters.systemMenuOpens;
            }
            return 0;
        case msg::kSysKeyDown:
            if (wParam == vk::kF4 && (lParam & kKeyAltBit))
                sendMessage(window, msg::kSysCommand, sc::kClose, 0);
            return 0;
        case msg::kSysKeyUp:
            if (wParam == vk::kMenu || wParam == vk::kF10)
                sendMessage(window, msg::kSysCommand, sc::kKeyMenu, 0);
            return 0;
        default: {
            std::int64_t result = 0;
            // Whether it was handled does not matter here: an unknown message also leaves result
            // at 0.
            defTextInputProc(window, message, wParam, lParam, &result);
            return result;
        }
    }
}

// Setting an id the window already uses changes that timer and restarts its wait instead of adding
// a second. A period of 0 counts as 1 ms.
bool setTimer(Window window, std::uint64_t id, std::uint32_t periodMs) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    Queue& q = queueOf(w->thread);
    const std::uint64_t due = nowMs() + std::max<std::uint32_t>(periodMs, 1);
    for (Timer& t : q.timers) {
        if (t.window == window && t.id == id) {
            t.period = periodMs;
            t.due = due;
            return true;
        }
    }
    q.timers.push_back(Timer{window, id, periodMs, due});
    // Wakes getMessage so that it works out its wait again with the new timer.
    q.wake.notify_all();
    return true;
}

bool killTimer(Window window, std::uint64_t id) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    auto& timers = queueOf(w->thread).timers;
    const auto before = timers.size();
    // takeLocked builds kTimer messages on demand, so there is no queued one to remove as well.
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 timers.end());
    return timers.size() != before;
}

Rect monitorRect() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().monitor;
}

bool monitorOfWindow(Window window, Rect* out) {
    std::lock_guard<std::mutex> g(state().lock);
    // There is one monitor, so any existing window gets the same rectangle.
    if (!out || state().monitorQueryFails || !findWindowLocked(window)) return false;
    *out = state().monitor;
    return true;
}

int showCursor(bool show) {
    int count = 0;
    {
        std::lock_guard<std::mutex> g(state().lock);
        count = state().cursorCount += show ? 1 : -1;
    }
    displayCursor();
    return count;
}

Point cursorPosition() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().cursor;
}

void setCursorPosition(std::int32_t x, std::int32_t y) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        // The right and bottom edges are exclusive: on a monitor 0 to 1920, x stops at 1919. The
        // inner std::max keeps the bounds in order for an empty monitor, as std::clamp requires.
        const Rect& m = state().monitor;
        // Like a real pointer, the cursor stays on the monitor.
        state().cursor = Point{std::clamp(x, m.left, std::max(m.left, m.right - 1)),
                               std::clamp(y, m.top, std::max(m.top, m.bottom - 1))};
        state().cursorWarped = true;
    }
    displayCursor();
}

void setPointerShape(PointerShape shape) {
    const auto value = static_cast<std::int32_t>(shape);
    // Values outside the enum fall back to the arrow. The check relies on SizeWe being the highest
    // value, so a shape added after it must be reflected here.
    if (value < 0 || value > static_cast<std::int32_t>(PointerShape::SizeWe)) shape = PointerShape::Arrow;
    {
        std::lock_guard<std::mutex> g(state().lock);
        state().pointerShape = shape;
    }
    displayCursor();
}

PointerShape pointerShape() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().pointerShape;
}

Window setCapture(Window window) {
    Window previous = 0;
    {
        std::lock_guard<std::mutex> g(state().lock);
        // An unknown window leaves the capture where it was. The 0 returned looks the same as
        // having had no earlier capture.
        if (!findWindowLocked(window)) return 0;
        previous = state().capture;
        state().capture = window;
    }
    displayCursor();
    return previous;
}

bool releaseCapture() {
    Window previous;
    {
        std::lock_guard<std::mutex> g(state().lock);
        previous = state().capture;
        state().capture = 0;
    }
    displayCursor();
    // Sent after the capture is cleared and the lock released, so the handler already sees
    // getCapture return 0.
    if (previous) sendMessage(previous, msg::kCaptureChanged, 0, 0);
    return true;
}

Window getCapture() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().capture;
}

bool isMouseButtonHeld(int button) {
    std::lock_guard<std::mutex> g(state().lock);
    return button >= 0 && button < 2 && state().buttonHeld[button];
}

bool areMouseButtonsSwapped() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().buttonsSwapped;
}

void closeOnTermination(Window window) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        // Stored before the handler is installed, so the hook finds its target from the start.
        // Window 0 clears the target and passes a null handler.
        state().terminationTarget = window;
    }
    plat::os::installTerminationHandler(window ? &terminationHook : nullptr);
}

}  // namespace plat::window
