// The root item of a prototype menu, filed in the manager's window list and name table: the
// pad whose input it takes, a focus cursor, a result (-1 while open, -2 cancelled, else the
// decided value), an optional lifetime after which a "#pop" window goes away, owner and child
// window links, and its own lock. Born hidden in the inactive colour; created only by the
// manager (createWindow). The result, focus and drawing run under the manager's menuLock taken
// by their callers.
#pragma once
#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/Item.h>

#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo {
class AppThread;
}

namespace vireo::PrototypeMenu {

class Window : public Item, public Gf::GfListNode {
public:
    Window();
    ~Window() override;

    static Window* fromNode(Gf::GfListNode* node) { return node ? static_cast<Window*>(node) : nullptr; }
    Window* nextWindow() const { return fromNode(Gf::GfListNode::next); }
    Window* previousWindow() const { return fromNode(Gf::GfListNode::prev); }

    // setName, then the threaded flag is cleared.
    void setWindowName(const char* windowName);
    // The lifetime countdown; a "#pop" window's last child counts down in dots.
    std::int32_t update(std::int32_t elapsedMs) override;
    // Shadow (unless NoShadow) and body; the items draw on top.
    std::int32_t draw(const Vector& p) override;
    Window* asWindow() override { return this; }
    // Showing a threaded window starts its own update thread; hiding asks it to stop
    // without waiting (destruction waits).
    void onShow() override { startThread(); }
    void onHide() override { stopThread(false); }

    // "PrototypeDebugMenu (<name>)": updates the window's tree every 32 ms under the window
    // lock (not the manager's) until asked to exit or the update answers non-zero.
    void startThread();
    void stopThread(bool wait);

    void setFocus(Item* item);
    std::int32_t focusFirstIn(Item* item);
    void focusFirst();
    void onActivated();
    void onDeactivated();

    std::int32_t decide(Item* item, std::int32_t v);
    std::int32_t cancel();
    void finish(Item* item, std::int32_t v);
    void resetResult();

    void setOwnerWindowId(std::int32_t windowId);
    void removeChildEntries(std::int32_t windowId);
    // The pad's input step: the pad's buttons become keys dispatched on the focused item;
    // the strongest feedback code of the step (1 decided, 2 cancelled, 3 moved, 0 nothing).
    // Runs with the manager's menuLock held by the input pass.
    std::int32_t pollInput();
    // One key (0-21) on item (null: the window itself): its bound key function or the item's
    // default action. With menuLock held; callbacks are only posted.
    std::int32_t handleKey(std::int32_t key, Item* item);

    struct ChildEntry : Gf::GfListNode {
        std::int32_t windowId = -1;
    };

    AppThread* thread = nullptr;
    std::int32_t pad = 0;
    std::int32_t ownerWindowId = -1;
    Gf::GfList childWindows;  // of ChildEntry
    Item* focusedItem = nullptr;
    Item* previousFocus = nullptr;
    Item* resultItem = nullptr;
    std::int32_t resultValue = -1;
    std::int32_t finished = 0;
    std::int32_t lifetime = -1;
    std::uint8_t expired = 0;
    std::uint8_t threaded = 0;
    ThreadUtil::MutexEx windowLock;

};

namespace testing {
// Nothing in the program makes a window threaded; tests do, to run its own update thread.
void setWindowThreaded(Window* window, bool threaded);
}  // namespace testing

}  // namespace vireo::PrototypeMenu
