/*
 * Gives callers outside the kit access to windows and items by name. Nearly every function opens a
 * Session, which holds menuLock while the name is looked up and the object is read or changed, and
 * gives it back on return. Functions that open or show windows and set list defaults use a guarded
 * session and are refused once menusClosed is set; hiding, destroying, reading and editing
 * continue to work after that. Answers travel through the window's finished flag and resultValue:
 * opening resets them, finishWindow sets them, and runModal and pollWindowResult read them.
 */
#include <app/common/prototype/PrototypeMenuApi.h>

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/ItemTween.h>
#include <app/common/prototype/Window.h>

#include <plat/os/Process.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::PrototypeMenu {
namespace {

// The pause between two looks at a modal window, which bounds how late runModal notices an answer.
constexpr std::uint32_t kModalPollMs = 32;

// The one way in: the manager (refused when absent, or closed for a guarded call) with
// menuLock held for the session's life, and the named window and item under it.
class Session {
public:
    // A refused session leaves m_ null, which is also the mark that no lock was taken.
    explicit Session(bool guarded) : m_(getPrototypeMenuManager()) {
        if (m_ != nullptr && guarded && m_->menusClosed) m_ = nullptr;
        if (m_ != nullptr) takeLock(&m_->menuLock, "menuLock");
    }
    ~Session() {
        if (m_ != nullptr) giveLock(&m_->menuLock, "menuLock");
    }
    // A copy would give the same lock back a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    explicit operator bool() const { return m_ != nullptr; }
    PrototypeMenuManager* manager() const { return m_; }
    // Null for a refused session or a null name as well as for an unknown window, which lets
    // callers skip testing the session when they test the window.
    Window* window(const char* name) const { return m_ != nullptr && name != nullptr ? findWindow(name, false) : nullptr; }
    // The named item of the named window; null when either is missing or item is null.
    Item* item(const char* windowName, const char* itemName) const {
        Window* w = window(windowName);
        return w != nullptr && itemName != nullptr ? w->findItem(itemName) : nullptr;
    }
    // With a null item name, the window itself.
    Item* itemOrWindow(const char* windowName, const char* itemName) const {
        return itemName != nullptr ? item(windowName, itemName) : window(windowName);
    }

private:
    PrototypeMenuManager* m_;
};

// Runs under the lock of the session passed in. Position and result are set before the window
// opens, so an answer left from an earlier run is not taken for the new one.
std::int32_t openIn(const Session& s, const char* name, const Vector* position, std::int32_t pad) {
    Window* w = s.window(name);
    if (w == nullptr) return -1;
    if (position != nullptr) w->position = *position;
    w->resetResult();
    openWindowLocked(name, pad, false);
    return 0;
}

// Climbs the parent chain. The root counts as part of its own subtree, and a null item belongs to
// none.
bool inSubtree(const Item* item, const Item* root) {
    for (; item != nullptr; item = item->getParent())
        if (item == root) return true;
    return false;
}

// Visits the tree from node down but stays out of the removed branch, whose own links are left as
// they are.
void clearLinksInto(Item* node, const Item* removed) {
    if (node == nullptr || inSubtree(node, removed)) return;
    for (Item*& link : node->links)
        if (inSubtree(link, removed)) link = nullptr;
    for (Item* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
        clearLinksInto(child, removed);
}

}  // namespace

// Stores the origin and anchor that placeAtMenuOrigin later applies; windows already placed do not
// move.
std::int32_t setMenuOrigin(float x, float y, std::int32_t anchor) {
    Session s(true);
    if (!s) return -1;
    if (anchor < 0 || anchor > 8) {
        // The lock is given back by hand because fatal must not return here: if it did, the
        // session's destructor would give the lock back again.
        giveLock(&s.manager()->menuLock, "menuLock");
        plat::os::fatal("[PrototypeMenu] setMenuOrigin: anchor %d is not 0-8", int(anchor));
    }
    s.manager()->menuOrigin = Vector(x, y, 0.0f, 1.0f);
    s.manager()->menuAnchor = anchor;
    return 1;
}

std::int32_t setListRowLimit(std::int32_t rows) {
    Session s(true);
    if (!s) return -1;
    s.manager()->listRowLimit = rows;
    return 1;
}

std::int32_t resetListRowLimit() { return setListRowLimit(kDefaultListRowLimit); }

// modalLock is separate from menuLock, so holding it does not stop other threads from using the
// named functions here. A successful call needs a matching unlockModal; without a manager there is
// no lock to take and the program stops.
void lockModal() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) plat::os::fatal("[PrototypeMenu] lockModal without a menu manager");
    takeLock(&m->modalLock, "modalLock");
}

void unlockModal() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) plat::os::fatal("[PrototypeMenu] unlockModal without a menu manager");
    giveLock(&m->modalLock, "modalLock");
}

std::int32_t openWindow(const char* name, std::int32_t pad) {
    Session s(true);
    if (!s) return -1;
    return openIn(s, name, nullptr, pad);
}

std::int32_t openWindowAt(const char* name, const Vector& position, std::int32_t pad) {
    Session s(true);
    if (!s) return -1;
    return openIn(s, name, &position, pad);
}

// Unlike openWindow this takes no pad, but it also clears the old result first.
std::int32_t showWindowByName(const char* name) {
    Session s(true);
    if (!s) return -1;
    Window* w = s.window(name);
    if (w == nullptr) return -1;
    w->resetResult();
    showWindowLocked(name, false);
    return 0;
}

// Blocks the calling thread until the window answers, disappears or the manager is asked to quit.
// The loop itself only reads and sleeps, so the answer has to be produced by another thread.
std::int32_t runModal(const char* name, std::int32_t pad) {
    {
        // The block ends the session before the wait; menuLock held across the loop would keep
        // other threads from finishing the window.
        Session s(true);
        if (!s) return -1;
        openIn(s, name, nullptr, pad);
    }
    std::int32_t answer = 0;
    while (isWindowVisible(name, nullptr) == 1) {
        // The manager is fetched anew on every round because it may be destroyed during the sleep.
        PrototypeMenuManager* m = getPrototypeMenuManager();
        if (m == nullptr || m->quitRequested) return kResultRunning;
        if (getWindowResult(name, &answer, true) == 1) break;
        ThreadUtil::sleep(kModalPollMs);
    }
    return answer;
}

// Does not wait. A missing window counts as answered with -1, so polling a name that was never
// built ends at once instead of reporting kResultRunning.
std::int32_t pollWindowResult(const char* name) {
    std::int32_t value = -1;
    if (getWindowResult(name, &value, true) == 1) {
        // A number dialog answers with its number rather than the decide value.
        const std::int32_t number = getAskNumberResult(getCallBackOf(name, nullptr));
        // For an entered number of 42 and a decide value of 0 the answer is 42; a cancelled dialog
        // with value -1 stays -1, whatever number was entered.
        return number >= 0 && value >= 0 ? number : value;
    }
    PrototypeMenuManager* m = getPrototypeMenuManager();
    // After a quit request an unanswered window reports -1, so a script that polls until it gets
    // an answer can leave its loop.
    return m != nullptr && m->quitRequested ? -1 : kResultRunning;
}

// An item counts as visible only if its window is too; flags of groups between the two are not
// looked at.
std::int32_t isWindowVisible(const char* name, const char* item) {
    Session s(true);
    if (!s) return 0;
    Window* w = s.window(name);
    if (w == nullptr || !w->hasFlag(ItemFlags::Visible)) return 0;
    if (item == nullptr) return 1;
    Item* i = w->findItem(item);
    return i != nullptr && i->hasFlag(ItemFlags::Visible) ? 1 : 0;
}

// A missing window still answers 0; -1 is kept for a missing manager.
std::int32_t hideWindowTreeByName(const char* name) {
    Session s(false);
    if (!s) return -1;
    if (Window* w = s.window(name)) hideWindowTree(w, false);
    return 0;
}

std::int32_t activateWindowByName(const char* name, std::int32_t pad) {
    Session s(false);
    if (!s) return -1;
    if (s.window(name) != nullptr) activateWindowLocked(name, pad, false);
    return 0;
}

std::int32_t deactivateWindowByName(const char* name) {
    Session s(false);
    if (!s) return -1;
    if (Window* w = s.window(name)) deactivateIfActive(w);
    return 0;
}

std::int32_t destroyChildWindowsByName(const char* name) {
    Session s(false);
    if (!s) return -1;
    if (Window* w = s.window(name)) destroyChildWindows(w, false);
    return 0;
}

// The window tree is hidden before the window is destroyed, both under one lock, so no other
// session comes between the two steps.
std::int32_t destroyWindowByName(const char* name) {
    Session s(false);
    if (!s) return 0;
    if (Window* w = s.window(name)) {
        hideWindowTree(w, false);
        destroyWindow(w, false);
    }
    return 0;
}

std::int32_t fitWindowByName(const char* name) {
    Session s(false);
    if (Window* w = s.window(name)) w->fitToContent();
    return 0;
}

std::int32_t setWindowPosition(const char* name, float x, float y) {
    Session s(false);
    if (Window* w = s.window(name)) w->position = Vector(x, y, 0.0f, 1.0f);
    return 0;
}

std::int32_t setWindowRelative(const char* name, std::int32_t anchor, std::int32_t relativeMode, const char* other) {
    Session s(false);
    Window* w = s.window(name);
    if (w == nullptr) return 0;
    w->setAnchor(anchor);
    w->setRelativeMode(relativeMode);
    Window* o = s.window(other);
    // The other window is remembered by id, not by pointer; a null or unknown name stores -1.
    w->relativeTo = o != nullptr ? o->id : -1;
    return 0;
}

std::int32_t placeAtMenuOrigin(const char* name) {
    Session s(false);
    // A null name means the window called "#modal". Finding a window proves the session holds a
    // manager, so the manager is used below without another test.
    Window* w = s.window(name != nullptr ? name : "#modal");
    if (w == nullptr) return 0;
    w->position = s.manager()->menuOrigin;
    w->setAnchor(s.manager()->menuAnchor);
    return 1;
}

std::int32_t finishWindow(const char* name, const char* item, std::int32_t value) {
    Session s(false);
    Window* w = s.window(name);
    // A null or unknown item finishes the window with the value alone.
    if (w != nullptr) w->finish(item != nullptr ? w->findItem(item) : nullptr, value);
    return 0;
}

std::int32_t resetWindowResult(const char* name) {
    Session s(false);
    if (Window* w = s.window(name)) w->resetResult();
    return 0;
}

// Tells three cases apart: a finished window gives 1 and its value, an unfinished one gives 0 and
// kResultRunning, and a missing one gives 1 and -1. Despite its name, take does not use the answer
// up; it chooses whether the read goes through a session and its lock.
std::int32_t getWindowResult(const char* name, std::int32_t* outValue, bool take) {
    std::int32_t value = -1, answered = 1;
    auto read = [&](Window* w) {
        if (w == nullptr) return;
        if (w->finished) {
            value = w->resultValue;
        } else {
            value = kResultRunning;
            answered = 0;
        }
    };
    if (take) {
        Session s(false);
        read(s.window(name));
    } else if (getPrototypeMenuManager() != nullptr && name != nullptr) {
        read(findWindow(name, false));
    }
    if (outValue != nullptr) *outValue = value;
    return answered;
}

// Returns the pointer it was given, which may be null, and writes -1 when the window is missing.
std::int32_t* getWindowId(std::int32_t* outId, const char* name) {
    Session s(false);
    Window* w = s.window(name);
    if (outId != nullptr) *outId = w != nullptr ? w->id : -1;
    return outId;
}

// A missing item reads as 0, which cannot be told from an item whose value is 0. A missing manager
// stops the program instead.
std::int32_t getItemValue(const char* window, const char* item) {
    Session s(false);
    if (!s) plat::os::fatal("[PrototypeMenu] getItemValue without a menu manager");
    Item* i = s.item(window, item);
    return i != nullptr ? i->getValue() : 0;
}

std::int32_t setItemValue(const char* window, const char* item, std::int32_t value) {
    Session s(false);
    if (!s) plat::os::fatal("[PrototypeMenu] setItemValue without a menu manager");
    Item* i = s.item(window, item);
    if (i == nullptr) return 0;
    // Tweens are cancelled before the value is written, so one still running does not work on the
    // item after the change; setItemSize and showItem keep the same order.
    i->cancelTweens(6);
    return i->setValue(value);
}

std::int32_t setItemSize(const char* window, const char* item, float w, float h) {
    Session s(false);
    if (Item* i = s.item(window, item)) {
        i->cancelTweens(2);
        i->size = Vector(w, h, 0.0f, 1.0f);
    }
    return 0;
}

std::int32_t showItem(const char* window, const char* item) {
    Session s(false);
    if (Item* i = s.item(window, item)) {
        i->cancelTweens(3);
        i->show();
    }
    return 0;
}

std::int32_t setItemLabel(const char* window, const char* item, const char* label) {
    Session s(false);
    if (Item* i = s.item(window, item)) i->setText(label, false);
    return 0;
}

std::int32_t setItemMarked(const char* window, const char* item, std::int32_t marked) {
    Session s(false);
    if (Item* i = s.item(window, item)) {
        if (marked)
            i->setMarked();
        else
            i->clearMarked();
    }
    return 0;
}

const char* getItemText(const char* window, const char* item) {
    Session s(false);
    Item* i = s.item(window, item);
    return i != nullptr ? i->getText() : nullptr;
}

// The answer is 1 when the focus was handed over and 0 when the window or item was not found.
std::int32_t focusItem(const char* window, const char* item) {
    Session s(false);
    Window* w = s.window(window);
    Item* i = w != nullptr && item != nullptr ? w->findItem(item) : nullptr;
    if (i == nullptr) return 0;
    w->setFocus(i);
    return 1;
}

// Takes an item and everything below it out of a window. The window cannot remove itself this way.
std::int32_t removeItem(const char* window, const char* item) {
    Session s(false);
    Window* w = s.window(window);
    Item* i = w != nullptr && item != nullptr ? w->findItem(item) : nullptr;
    if (i == nullptr || i == w) return 0;
    // These pointers must be cleared while the branch is still attached, since inSubtree climbs
    // from them through its nodes. previousFocus is tested after setFocus, so whatever the focus
    // change leaves there is covered too.
    if (inSubtree(w->focusedItem, i)) w->setFocus(nullptr);
    if (inSubtree(w->previousFocus, i)) w->previousFocus = nullptr;
    if (inSubtree(w->resultItem, i)) w->resultItem = nullptr;
    // Neighbours keep no link into what goes: the next move would follow it.
    clearLinksInto(w, i);
    if (Item* parent = i->getParent()) parent->removeChild(i);
    return 0;
}

// Answers -1 and an empty string when nothing has the focus. A missing window or an unusable
// buffer answers 0 and writes nothing, so a caller that must tell them apart should preset the
// buffer.
std::int32_t getFocusedItemName(const char* window, char* out, std::size_t size) {
    Session s(false);
    Window* w = s.window(window);
    if (w == nullptr || out == nullptr || size == 0) return 0;
    if (w->focusedItem == nullptr) {
        out[0] = '\0';
        return -1;
    }
    const char* name = w->focusedItem->getName();
    copyString(out, name != nullptr ? name : "", std::int32_t(size));
    return 0;
}

// Group and item are both looked up from the window; unless both are found nothing scrolls.
std::int32_t scrollItemIntoView(const char* window, const char* group, const char* item, std::int32_t hint) {
    Session s(false);
    Item* g = s.item(window, group);
    Item* i = s.item(window, item);
    if (g != nullptr && i != nullptr) g->scrollToShow(i, hint);
    return 0;
}

// A null item addresses the window's own callback, the one pollWindowResult asks for a number. An
// item name that is given but not found does not fall back to the window.
std::int32_t setCallBackOf(const char* window, const char* item, CallBack* callback) {
    Session s(false);
    if (Item* i = s.itemOrWindow(window, item)) i->setCallBack(callback);
    return 0;
}

CallBack* getCallBackOf(const char* window, const char* item) {
    Session s(false);
    Item* i = s.itemOrWindow(window, item);
    return i != nullptr ? i->callback : nullptr;
}

// The values arrive as copies: a string value holds its own pool label, which goes back to the
// pool when the parameter is destroyed.
std::int32_t bindKeyFuncOf(const char* window, const char* item, std::int32_t key, std::int32_t action,
                           MenuValue value1, MenuValue value2) {
    Session s(false);
    if (Item* i = s.itemOrWindow(window, item)) i->bindKeyFuncValues(key, action, value1, value2);
    return 0;
}

// A null item name gives -1 here rather than the window's id; getWindowId is the call for that.
std::int32_t* getItemIdOf(std::int32_t* outId, const char* window, const char* item) {
    Session s(false);
    Item* i = s.item(window, item);
    if (outId != nullptr) *outId = i != nullptr ? i->id : -1;
    return outId;
}

}  // namespace vireo::PrototypeMenu
