/*
 * Gives a menu window its life cycle: an optional update thread, links to owner and child windows,
 * a focused item, a result and a timed end. Showing and hiding start and stop the thread, which
 * steps the item tree under windowLock; waiting for that thread must therefore happen with the
 * lock free. Focus changes send focus keys through handleKey, while decide and cancel only record
 * a result for others to read. The links between windows are ids looked up when needed, so each
 * side has to be told when the other is destroyed.
 */
#include <app/common/prototype/Window.h>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::PrototypeMenu {

WindowHashNode::WindowHashNode(Window* w) : WindowHashNode(w != nullptr ? w->getName() : nullptr) { window = w; }

Window::Window() : Item(kKindWindow) {
    ThreadUtil::MutexEx::prepare(&windowLock);
    ThreadUtil::MutexEx::create(&windowLock);
    takeLock(&windowLock, "windowLock");
    flags &= ~ItemFlags::Visible;
    colour = packColour(0.2f, 0.2f, 0.2f, 1.0f);
    giveLock(&windowLock, "windowLock");
}

namespace {

constexpr std::uint32_t kThreadStepMs = 32;

void windowThreadMain(std::uint32_t argLow, std::uint32_t argHigh) {
    // The window's address arrives as two 32-bit halves; the high one is widened before the shift,
    // so no bits are lost.
    Window* window = reinterpret_cast<Window*>(std::uintptr_t(std::uint64_t(argHigh) << 32 | argLow));
    AppThread* self = AppThread::current();
    std::uint32_t last = plat::os::milliseconds();
    takeLock(&window->windowLock, "windowLock");
    for (;;) {
        if (self != nullptr && self->isExitRequested()) break;
        const std::uint32_t now = plat::os::milliseconds();
        const std::int32_t code = window->updateTree(std::int32_t(now - last));
        last = now;
        // The lock is free during the sleep, which is when other threads can get at the window.
        giveLock(&window->windowLock, "windowLock");
        ThreadUtil::sleep(kThreadStepMs);
        takeLock(&window->windowLock, "windowLock");
        // Tested only once the lock is taken again, so both ways out of the loop hold it and the
        // single release after the loop fits both.
        if (code != 0) break;
    }
    giveLock(&window->windowLock, "windowLock");
}

}  // namespace

// Does nothing when a thread is already running and has not been asked to stop.
void Window::startThread() {
    if (!threaded) return;
    takeLock(&windowLock, "windowLock");
    const bool stopping = thread != nullptr && thread->isExitRequested();
    giveLock(&windowLock, "windowLock");
    // A thread told to stop by a hide is finished off before a new one starts.
    if (stopping) stopThread(true);
    takeLock(&windowLock, "windowLock");
    if (thread == nullptr) {
        void* block = operatorNewLocal(sizeof(AppThread));
        if (block == nullptr) {
            giveLock(&windowLock, "windowLock");
            debugPrintf("[PrototypeMenu] no memory for the thread of window %s\n", getName() ? getName() : "");
            return;
        }
        char threadName[128] = {};  // the thread object cuts it to its 63 characters
        std::snprintf(threadName, sizeof threadName, "PrototypeDebugMenu (%s)", getName() ? getName() : "");
        // Built in a block allocated by hand, so stopThread pairs it with an explicit destructor
        // call and operator delete.
        thread = new (block) AppThread;
        // The address passed here is what windowThreadMain puts together again from its two
        // arguments.
        thread->start(&windowThreadMain, 4096, std::uint64_t(reinterpret_cast<std::uintptr_t>(this)), nullptr,
                      threadName, false, 0);
    }
    giveLock(&windowLock, "windowLock");
}

// Without wait this only asks, and the thread pointer stays set; the next startThread or the
// destructor sees it and finishes the job.
void Window::stopThread(bool wait) {
    if (!threaded) return;
    takeLock(&windowLock, "windowLock");
    AppThread* t = thread;
    giveLock(&windowLock, "windowLock");
    if (t == nullptr) return;
    // The thread takes the window lock each step, so the request is made without it.
    t->requestExit(wait);
    if (!wait) return;
    takeLock(&windowLock, "windowLock");
    // Cleared under the lock before the object is freed, so a later reader finds null and not a
    // dead thread.
    thread = nullptr;
    giveLock(&windowLock, "windowLock");
    t->release();
    t->~AppThread();
    ::operator delete(static_cast<void*>(t));
}

Window::~Window() {
    // First of all, because the thread uses both this window and its lock.
    stopThread(true);
    if (ownerWindowId != -1) {
        Item* owner = getItemById(ownerWindowId);
        if (Window* w = owner != nullptr ? owner->asWindow() : nullptr) w->removeChildEntries(id);
        ownerWindowId = -1;
    }
    takeLock(&windowLock, "windowLock");
    // The children are not destroyed, they only lose their owner. An id that no longer finds a
    // window is skipped.
    for (Gf::GfListNode* n = childWindows.head; n != nullptr; n = n->next) {
        Item* child = getItemById(static_cast<ChildEntry*>(n)->windowId);
        if (Window* w = child != nullptr ? child->asWindow() : nullptr) w->ownerWindowId = -1;
    }
    while (Gf::GfListNode* n = childWindows.head) {
        // Unlinked before it is freed, which also moves head on to the next entry.
        childWindows.remove(n);
        Varn::Kiva::Engine::Memory::FreeBlock(static_cast<ChildEntry*>(n));
    }
    giveLock(&windowLock, "windowLock");
    ThreadUtil::MutexEx::destroy(&windowLock);
    Item::destroy();
}

void Window::setWindowName(const char* windowName) {
    setName(windowName);
    threaded = 0;
}

std::int32_t Window::update(std::int32_t elapsedMs) {
    // A negative lifetime means no time limit, so the countdown leaves such a window alone.
    if (lifetime < 0) return 0;
    lifetime -= elapsedMs;
    const char* n = getName();
    if (n != nullptr && std::strncmp(n, "#pop", 4) == 0) {
        if (Item* last = getLastChild()) {
            char dots[kLabelSize] = {};
            if (lifetime >= 1000) {
                copyString(dots, ".....", kLabelSize);
            } else {
                // One dot for each full 200 ms left in the last second: 999 gives four, 450 gives
                // two, 199 none.
                const std::int32_t count = lifetime / 200;
                for (std::int32_t i = 0; i < count && i < kLabelSize - 1; ++i) dots[i] = '.';
            }
            last->setName(dots);
        }
    }
    if (lifetime < 0) {
        // Back to no limit, so the end is noted once. The window is only flagged here, not taken
        // away; exactly 0 ms left does not count as expired yet.
        lifetime = -1;
        expired = 1;
    }
    return 0;
}

std::int32_t Window::draw(const Vector& p) {
    if (!hasFlag(ItemFlags::NoShadow)) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Drawn before the body and one unit right and down, so only its right and bottom edges
        // show.
        debug::DebugDraw::drawRectangle(p.x + 1.0f, p.y + 1.0f, p.x + 1.0f + size.x, p.y + 1.0f + size.y, black, 1);
    }
    return Item::draw(p);
}

void Window::setFocus(Item* item) {
    if (item == focusedItem) return;
    // Focus lost on the old item, focus gained on the new one; both run with menuLock held,
    // so a key function bound to them may open or close windows (the lock-held forms).
    if (Item* old = focusedItem) {
        handleKey(kKeyFocusLost, old);
        old->clearFocused();
    }
    // Losing the focus altogether also forgets the previous item.
    previousFocus = item != nullptr ? focusedItem : nullptr;
    focusedItem = item;
    if (item == nullptr) return;
    item->setFocused();
    handleKey(kKeyFocusGained, item);
    Item* parent = item->getParent();
    if (parent != nullptr &&
        (parent->hasFlag(ItemFlags::NeedsVerticalScroll) || parent->hasFlag(ItemFlags::NeedsHorizontalScroll)))
        parent->scrollToShow(item, -1);
    if (hasFlag(ItemFlags::KeepFocusInView)) {
        const float sw = float(debug::getScreenWidth()), sh = float(debug::getScreenHeight());
        // Moves the whole window by what the item lacks. On a screen 1280 wide the margin is 10,
        // so an item ending at 1290 gives dx = 1280 - 10 - 1290 = -20. The left and top edges are
        // tested first and win for an item too large to fit.
        const float margin = sw >= 1280.0f ? 10.0f : 40.0f;
        Vector lo, hi;
        item->getAbsoluteContentRect(lo, hi);
        float dx = 0.0f, dy = 0.0f;
        if (lo.x < margin)
            dx = margin - lo.x;
        else if (hi.x > sw - margin)
            dx = sw - margin - hi.x;
        if (lo.y < 40.0f)
            dy = 40.0f - lo.y;
        else if (hi.y > sh - 40.0f)
            dy = sh - 40.0f - hi.y;
        if (dx != 0.0f || dy != 0.0f) moveBy(Vector(dx, dy, 0.0f, 1.0f));
    }
}

// Depth first, with the item itself before its children; answers 1 as soon as something took the
// focus.
std::int32_t Window::focusFirstIn(Item* item) {
    if (item == nullptr) return 0;
    if (item->hasFlag(ItemFlags::Selectable)) {
        setFocus(item);
        return 1;
    }
    for (Item* child = item->getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (focusFirstIn(child)) return 1;
    return 0;
}

void Window::focusFirst() {
    // Cleared first, so setFocus sends no focus-lost key to the old item and does not return early
    // when it picks the same one.
    focusedItem = previousFocus = nullptr;
    for (Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (focusFirstIn(child)) return;
    // With nothing selectable the window itself takes the keys, and no focus-gained key is sent.
    focusedItem = this;
}

void Window::onActivated() {
    if (focusedItem != nullptr)
        focusedItem->setFocused();
    else
        focusFirst();
    postEvent(kEventActivate);
}

void Window::onDeactivated() {
    if (focusedItem != nullptr) focusedItem->clearFocused();
    postEvent(kEventDeactivate);
}

std::int32_t Window::decide(Item* item, std::int32_t v) {
    if (item == nullptr) return 0;
    // The item's hook runs before the result is stored, so it still sees the window unfinished.
    item->onDecide();
    finish(item, v);
    return 1;
}

std::int32_t Window::cancel() {
    finish(nullptr, -2);
    return 1;
}

void Window::finish(Item* item, std::int32_t v) {
    // Only records the outcome; the window stays shown until someone acts on it.
    resultItem = item;
    resultValue = v;
    finished = 1;
}

void Window::resetResult() {
    resultItem = nullptr;
    resultValue = -1;
    finished = 0;
}

void Window::setOwnerWindowId(std::int32_t windowId) {
    takeLock(&windowLock, "windowLock");
    ownerWindowId = windowId;
    giveLock(&windowLock, "windowLock");
}

void Window::removeChildEntries(std::int32_t windowId) {
    takeLock(&windowLock, "windowLock");
    for (Gf::GfListNode* n = childWindows.head; n != nullptr;) {
        // Read before the entry may be freed. The walk goes on after a match, so repeated entries
        // for one id all go.
        Gf::GfListNode* next = n->next;
        if (static_cast<ChildEntry*>(n)->windowId == windowId) {
            childWindows.remove(n);
            Varn::Kiva::Engine::Memory::FreeBlock(static_cast<ChildEntry*>(n));
        }
        n = next;
    }
    giveLock(&windowLock, "windowLock");
}

namespace testing {
void setWindowThreaded(Window* window, bool on) {
    if (window != nullptr) window->threaded = on ? 1 : 0;
}
}  // namespace testing

}  // namespace vireo::PrototypeMenu
