/*
 * Owns the single menu manager and runs its windows: they are created, entered in a list and a
 * hashed name table, given to a pad, then updated, polled, drawn and destroyed. The shared pointer
 * gManager is published once the pools are attached and cleared after the windows are gone. Window
 * operations run under menuLock, taken by the function itself or, with take false, already held by
 * the caller. List order matters: activation moves a window to the front, updates go front to back
 * and drawing back to front, so the latest activated window is drawn last. Callback events are
 * dispatched after menuLock is released.
 */
#include <app/common/prototype/PrototypeMenuManager.h>

#include <app/common/debug_draw/DebugDraw.h>

#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/MenuValue.h>
#include <app/common/prototype/Window.h>
#include <app/common/sound/SoundInterface.h>

#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <new>

namespace vireo::PrototypeMenu {
namespace {

namespace Mem = Varn::Kiva::Engine::Memory;

std::atomic<PrototypeMenuManager*> gManager{nullptr};
std::atomic<std::int32_t> gFailAfter{-1};
std::atomic<testing::InputStep> gInputStep{nullptr};

void makeLock(ThreadUtil::MutexEx* lock) {
    ThreadUtil::MutexEx::prepare(lock);
    ThreadUtil::MutexEx::create(lock);
}

// Holds a lock of the manager for a scope when asked to.
class Held {
public:
    // With take false lock_ stays null and the destructor does nothing either, so the caller's own
    // hold survives this scope.
    Held(ThreadUtil::MutexEx* lock, const char* name, bool take) : lock_(take ? lock : nullptr), name_(name) {
        if (lock_) takeLock(lock_, name_);
    }
    ~Held() {
        if (lock_) giveLock(lock_, name_);
    }
    // A copy would release the same lock a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    ThreadUtil::MutexEx* lock_;
    const char* name_;
};

// Loops here end on a null result, so they rely on fromNode passing on the null head of an empty
// list.
Window* firstWindow(PrototypeMenuManager& m) { return Window::fromNode(m.windowList.head); }

// Rows 0 and 1 belong to the pads, row 2 to any other scheme. Each item row is its window row with
// 0.25 added to the first three components, for example 0.2 becomes 0.45, which sets items off
// from their window.
const float kWindowColours[3][4] = {{0.2f, 0.2f, 0.3f, 1.0f}, {0.3f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}};
const float kItemColours[3][4] = {{0.45f, 0.45f, 0.55f, 1.0f}, {0.55f, 0.45f, 0.45f, 1.0f}, {0.45f, 0.45f, 0.45f, 1.0f}};

// Under menuLock.
void drawTree(Item& item) {
    Vector p;
    item.getAbsoluteRect(p);
    item.draw(p);
    // The item is drawn before its children, so they come out over it. A hidden child is skipped
    // with its whole subtree, whatever flags its descendants have; the root's own flag is checked
    // by drawMenus.
    for (Item* child = item.getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (child->hasFlag(ItemFlags::Visible)) drawTree(*child);
}

}  // namespace

// The same six locks are listed again in destroyPrototypeMenuManager; a lock added to one list
// must be added to the other.
PrototypeMenuManager::PrototypeMenuManager() : idPool(kItemIdCount) {
    for (ThreadUtil::MutexEx* lock : {&menuLock, &commandLock, &itemTableLock, &modalLock, &eventLock, &dispatchLock})
        makeLock(lock);
}

void takeLock(ThreadUtil::MutexEx* lock, const char* name) { ThreadUtil::MutexEx::lockStrict(lock, name); }
void giveLock(ThreadUtil::MutexEx* lock, const char* name) { ThreadUtil::MutexEx::unlockStrict(lock, name); }

PrototypeMenuManager* getPrototypeMenuManager() { return gManager.load(); }

void* allocDebugMemory(std::size_t size) {
    if (gManager.load() == nullptr) return nullptr;
    Mem::Space* space = Mem::GetDebugSpace();
    if (space == nullptr) {
        debugPrintf("[PrototypeMenu] no \"DebugSpace\" for %zu bytes\n", size);
        return nullptr;
    }
    // Counts down the test failure. With 2 set, two calls succeed (2 to 1, 1 to 0), the third
    // takes 0 to -1 and fails, and from then on the loop is not entered. A failed exchange,
    // spurious or because another thread changed the value, reads it again, so no two calls use up
    // the same count.
    for (std::int32_t n = gFailAfter.load(); n >= 0; n = gFailAfter.load()) {
        if (!gFailAfter.compare_exchange_weak(n, n - 1)) continue;
        if (n == 0) {
            debugPrintf("Memory allocation fail, %u bytes, for %s, in %s.\n", unsigned(size), kDebugMemoryLabel,
                        "DebugSpace");
            return nullptr;
        }
        break;
    }
    return space->Allocate(size, Mem::MakeTag(kDebugMemoryLabel));
}

PrototypeMenuManager* createPrototypeMenuManager(const FixedName feedbackSoundIds[4]) {
    if (gManager.load() != nullptr) {
        debugPrintf("[PrototypeMenu] a manager exists already\n");
        return nullptr;
    }
    Mem::Space* space = Mem::GetDebugSpace();
    if (space == nullptr) {
        debugPrintf("[PrototypeMenu] no \"DebugSpace\": no manager\n");
        return nullptr;
    }
    // These blocks come straight from the space: allocDebugMemory answers null until gManager is
    // set, and its test countdown does not apply here.
    void* block = space->Allocate(sizeof(PrototypeMenuManager), Mem::MakeTag(kDebugMemoryLabel));
    void* labels = space->Allocate(sizeof(ItemLabel) * kLabelCount, Mem::MakeTag(kDebugMemoryLabel));
    void* keys = space->Allocate(sizeof(KeyFunc) * kKeyFuncCount, Mem::MakeTag(kDebugMemoryLabel));
    if (block == nullptr || labels == nullptr || keys == nullptr) {
        space->Free(block);
        space->Free(labels);
        space->Free(keys);
        reportMenuMemoryShortage();
        return nullptr;
    }
    PrototypeMenuManager* m = new (block) PrototypeMenuManager();
    // Without an array all four ids stay empty, and playFeedbackSound is silent for empty ids.
    for (int i = 0; i < 4; ++i) m->feedbackSounds[i] = feedbackSoundIds ? feedbackSoundIds[i] : FixedName{};
    m->labelArea = labels;
    m->keyFuncArea = keys;
    ItemLabelPool::instance().attach(labels, kLabelCount);
    KeyFuncPool::instance().attach(keys, kKeyFuncCount);
    // Published last, so a thread that sees the manager also finds the label and key function
    // pools attached.
    gManager.store(m);
    return m;
}

void destroyPrototypeMenuManager() {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return;
    // Must precede the take of modalLock: a waiting dialog leaves its wait on this flag, and
    // without it the take could block for as long as the dialog stays unanswered.
    m->quitRequested = 1;
    takeLock(&m->modalLock, "modalLock");
    m->menusClosed = 1;
    {
        // The head is read afresh each round because destroying one window may take others with
        // it. destroyWindow gets false, since the strict menuLock is already held.
        Held held(&m->menuLock, "menuLock", true);
        while (Window* w = firstWindow(*m)) destroyWindow(w, false);
    }
    // Events still queued for callbacks that outlive the manager are dropped.
    takeLock(&m->eventLock, "eventLock");
    while (CallBackEvent* e = m->events.first) {
        m->events.first = e->next;
        Mem::FreeBlock(e);
    }
    // The loop leaves only first cleared; this also resets last, which would point to a freed
    // event, and count.
    m->events = PrototypeMenuManager::EventQueue{};
    giveLock(&m->eventLock, "eventLock");
    giveLock(&m->modalLock, "modalLock");
    // Not earlier: destroyWindow returns -1 without removing anything once this is null, so the
    // loop above would never end. The pools are detached next, before their memory is freed.
    gManager.store(nullptr);
    ItemLabelPool::instance().detach();
    KeyFuncPool::instance().detach();
    for (ThreadUtil::MutexEx* lock : {&m->menuLock, &m->commandLock, &m->itemTableLock, &m->modalLock, &m->eventLock,
                                      &m->dispatchLock})
        ThreadUtil::MutexEx::destroy(lock);
    Mem::FreeBlock(m->labelArea);
    Mem::FreeBlock(m->keyFuncArea);
    // The object was built by placement new in a raw block, so its destructor is called by hand
    // before the block is freed.
    m->~PrototypeMenuManager();
    Mem::FreeBlock(m);
}

std::int32_t storeMenuOrigin(float x, float y, std::int32_t anchor) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return 0;
    Held held(&m->menuLock, "menuLock", true);
    // Point and anchor change under one hold, so a reader with menuLock never sees a new point
    // with an old anchor.
    m->menuOrigin = Vector(x, y, 0.0f, 1.0f);
    m->menuAnchor = anchor;
    return 1;
}

std::int32_t storeListRowLimit(std::int32_t n) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return 0;
    Held held(&m->menuLock, "menuLock", true);
    m->listRowLimit = n;
    return 1;
}

std::int32_t storeDefaultListRowLimit() { return storeListRowLimit(kDefaultListRowLimit); }

std::int32_t getListRowLimit() {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return 0;
    Held held(&m->menuLock, "menuLock", true);
    return m->listRowLimit;
}

void setPadZeroInputBlocked(std::int32_t blocked) {
    if (PrototypeMenuManager* m = gManager.load()) m->padZeroBlocked = blocked;
}

void printMenuAllocCounts() {
    debugPrintf("PrototypeMenuManager alloc count\n");
    debugPrintf("IdNode    = 0x%x/0x%x\n", unsigned(itemIdsInUse()), unsigned(kItemIdCount));
    debugPrintf("ItemLabel = 0x%x/0x%x\n", unsigned(kLabelCount - ItemLabelPool::instance().freeCount()),
                unsigned(kLabelCount));
    debugPrintf("KeyFunc   = 0x%x/0x%x\n", unsigned(kKeyFuncCount - KeyFuncPool::instance().freeCount()),
                unsigned(kKeyFuncCount));
}

void reportMenuMemoryShortage() {
    // The text says that there is not enough memory for the debug menu.
    reportDebugError(nullptr, "PrototypeMenuManager", 565, 22, "デバッグメニュー用のメモリが足りません");
}

Window* createWindow(const char* name, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return nullptr;
    Item* item = createItemOfKind(kKindWindow);
    Window* window = item != nullptr ? item->asWindow() : nullptr;
    if (window == nullptr) {
        reportMenuMemoryShortage();
        return nullptr;
    }
    // The name is set before registration and must not change afterwards: destroyWindow works out
    // the bucket from the current name and would miss the node.
    window->setWindowName(name != nullptr ? name : "");
    if (registerWindow(window, take) != 0) {
        // No name node: the window cannot be found, so it does not stay.
        delete window;
        reportMenuMemoryShortage();
        return nullptr;
    }
    return window;
}

std::int32_t registerWindow(Window* window, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr || window == nullptr) return -1;
    // Made before the list or table is touched, so a failure leaves nothing to undo and
    // createWindow can simply delete the window.
    WindowHashNode* node = new WindowHashNode(window);
    if (node == nullptr) return -1;
    Held held(&m->menuLock, "menuLock", take);
    m->windowList.pushBack(window);
    // The low eight bits select one of the 256 buckets: hash 0x1234 goes to bucket 0x34, which is
    // 52. findWindow and destroyWindow must use the same mask.
    m->windowTable[node->getHash() & 0xFF].pushBack(node);
    return 0;
}

Window* findWindow(const char* name, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr || name == nullptr) return nullptr;
    const WindowHashNode key(name);
    // With take true the lock is released on return and no longer protects the result; a caller
    // that goes on to use the window holds menuLock itself and passes false, as openWindowLocked
    // does.
    Held held(&m->menuLock, "menuLock", take);
    WindowHashNode* node = Gf::findInBucket(m->windowTable[key.getHash() & 0xFF], &key);
    return node != nullptr ? node->window : nullptr;
}

std::int32_t destroyWindow(Window* window, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    if (window == nullptr) return 0;
    Held held(&m->menuLock, "menuLock", take);
    // Must come before the removal from the list: the search for a successor starts at this
    // window's next neighbour, and the window is still told that it lost the pad.
    deactivateWindowEverywhere(window, false);
    m->windowList.remove(window);
    // The window's own node (names are unique, but compare the window to be sure).
    const WindowHashNode key(window->getName());
    Gf::GfList& bucket = m->windowTable[key.getHash() & 0xFF];
    for (Gf::GfListNode* n = bucket.head; n != nullptr; n = n->next) {
        WindowHashNode* node = static_cast<WindowHashNode*>(static_cast<Gf::GfHashedNodeBase<WindowHashNode>*>(n));
        if (node->window == window) {
            bucket.remove(node);
            delete node;
            break;
        }
    }
    delete window;
    return 0;
}

std::int32_t hideWindowTree(Window* window, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    if (window == nullptr) return 0;
    Held held(&m->menuLock, "menuLock", take);
    // Children go first, each with its own subtree. An id that no longer leads to a window is
    // passed over.
    for (Gf::GfListNode* n = window->childWindows.head; n != nullptr; n = n->next) {
        Item* child = getItemById(static_cast<Window::ChildEntry*>(n)->windowId);
        if (Window* w = child != nullptr ? child->asWindow() : nullptr) hideWindowTree(w, false);
    }
    window->hide();
    deactivateWindowEverywhere(window, false);
    return 0;
}

std::int32_t destroyChildWindows(Window* window, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    if (window == nullptr) return 0;
    Held held(&m->menuLock, "menuLock", take);
    while (Gf::GfListNode* n = window->childWindows.head) {
        const std::int32_t childId = static_cast<Window::ChildEntry*>(n)->windowId;
        Item* child = getItemById(childId);
        if (Window* w = child != nullptr ? child->asWindow() : nullptr) {
            hideWindowTree(w, false);
            destroyWindow(w, false);  // its destruction removes its entry here
        }
        // Guarantees progress: an entry whose window no longer exists would otherwise stay at the
        // head and the loop would never end.
        window->removeChildEntries(childId);
    }
    return 0;
}

std::int32_t setActiveWindow(Window* window, std::int32_t pad, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    // Any other pad is accepted and ignored, so a window whose pad is -1 can be opened and shown
    // without receiving input.
    if (pad < 0 || pad > 1) return 0;
    Held held(&m->menuLock, "menuLock", take);
    // Runs even when old and window are the same, so activating the active window again notifies
    // it of both changes.
    if (Window* old = m->activeWindows[pad]) old->onDeactivated();
    m->activeWindows[pad] = window;
    if (window == nullptr) return 0;
    window->onActivated();
    m->windowList.remove(window);
    m->windowList.pushFront(window);
    applyWindowScheme(window, pad);
    return 0;
}

std::int32_t deactivateWindowEverywhere(Window* window, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    Held held(&m->menuLock, "menuLock", take);
    // Both slots are checked instead of window->pad, which may have been changed since the window
    // was activated. The successor is the next visible window further back in the list with the
    // same pad; if none is found, the slot becomes null.
    for (std::int32_t p = 0; p < 2; ++p) {
        if (window == nullptr || m->activeWindows[p] != window) continue;
        Window* successor = window->nextWindow();
        while (successor != nullptr && !(successor->hasFlag(ItemFlags::Visible) && successor->pad == p))
            successor = successor->nextWindow();
        setActiveWindow(successor, p, false);
    }
    return 0;
}

// Takes no lock, so the caller holds menuLock. Unlike deactivateWindowEverywhere it looks only at
// the window's own pad and leaves that slot empty, with no successor.
std::int32_t deactivateIfActive(Window* window) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    if (window != nullptr && window->pad >= 0 && window->pad <= 1 && m->activeWindows[window->pad] == window)
        setActiveWindow(nullptr, window->pad, false);
    return 0;
}

std::int32_t activateWindowLocked(const char* name, std::int32_t pad, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    Held held(&m->menuLock, "menuLock", take);
    Window* window = findWindow(name, false);
    if (window == nullptr) return 0;
    // Stored before activation because the successor search compares this field; -1 keeps the
    // window's present pad. A missing name gives 0, the same answer as success.
    if (pad != -1) window->pad = pad;
    setActiveWindow(window, window->pad, false);
    return 0;
}

std::int32_t openWindowLocked(const char* name, std::int32_t pad, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    Held held(&m->menuLock, "menuLock", take);
    Window* window = findWindow(name, false);
    if (window == nullptr) return 0;
    if (pad != -1) window->pad = pad;
    setActiveWindow(window, window->pad, false);
    window->show();
    return 0;
}

std::int32_t showWindowLocked(const char* name, bool take) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return -1;
    Held held(&m->menuLock, "menuLock", take);
    Window* window = findWindow(name, false);
    if (window == nullptr) return 0;
    deactivateIfActive(window);
    window->show();
    return 0;
}

std::int32_t applyWindowScheme(Window* window, std::int32_t scheme) {
    if (window == nullptr) return 0;
    const std::int32_t row = scheme == 0 || scheme == 1 ? scheme : 2;
    window->setColour(kWindowColours[row], true);
    window->setColourRecursive(kItemColours[row], true);
    return 1;
}

void cancelAllWindows() {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return;
    Held held(&m->menuLock, "menuLock", true);
    // The next window is read after cancel, so cancel must leave the window alive and in the list.
    for (Window* w = firstWindow(*m); w != nullptr; w = w->nextWindow()) w->cancel();
}

std::int32_t updateWindows(std::int32_t elapsedMs) {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return 0;
    {
        Held held(&m->menuLock, "menuLock", true);
        for (Window* w = firstWindow(*m); w != nullptr;) {
            // Saved first because destroyWindow deletes w and its links.
            Window* next = w->nextWindow();
            const char* name = w->getName();
            const bool pop = name != nullptr && name[0] == '#' && name[1] == 'p' && name[2] == 'o' && name[3] == 'p';
            // Windows whose name starts with "#pop" are updated even while hidden and are
            // destroyed here once expired. Others are updated only while visible. A threaded
            // window is not updated here, but an expired threaded pop window is still destroyed.
            if (pop) {
                if (!w->threaded) w->updateTree(elapsedMs);
                if (w->expired) destroyWindow(w, false);
            } else if (!w->threaded && w->hasFlag(ItemFlags::Visible)) {
                w->updateTree(elapsedMs);
            }
            w = next;
        }
    }
    // Outside the block above, because callbacks may call functions that take menuLock themselves.
    dispatchCallBackEvents();
    return 0;
}

std::int32_t updateMenus(std::int32_t ticks) {
    if (gManager.load() == nullptr) return 0;
    // Integer division drops the remainder: 5000 ticks give 16 ms, and fewer than 300 give 0.
    updateWindows(ticks / 300);
    return 1;
}

std::int32_t runInputPass() {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return 0;
    takeLock(&m->menuLock, "menuLock");
    // A blocked pad zero starts the loop at 1. Each slot is read when its turn comes, so a window
    // that pad 0's step activates for pad 1 is polled in the same pass.
    for (std::int32_t p = m->padZeroBlocked ? 1 : 0; p <= 1; ++p) {
        Window* window = m->activeWindows[p];
        if (window == nullptr) continue;
        // The step keeps menuLock: its key actions change the window and its items, which game
        // threads may otherwise remove or destroy through the flat functions meanwhile.
        const testing::InputStep step = gInputStep.load();
        const std::int32_t code = step != nullptr ? step(window) : window->pollInput();
        playFeedbackSound(code);
    }
    giveLock(&m->menuLock, "menuLock");
    dispatchCallBackEvents();
    return 0;
}

void drawMenus() {
    PrototypeMenuManager* m = gManager.load();
    if (m == nullptr) return;
    Held held(&m->menuLock, "menuLock", true);
    for (Window* w = Window::fromNode(m->windowList.tail); w != nullptr; w = w->previousWindow())
        if (w->hasFlag(ItemFlags::Visible)) drawTree(*w);
    // The batch the last item opened is closed here: left open, it swallowed the frame's
    // printed text drawn after the menus, and every later frame's.
    debug::DebugDraw::selectLayerMode(0);
}

void playFeedbackSound(std::int32_t code) {
    PrototypeMenuManager* m = gManager.load();
    // Codes outside 1 to 3 are silent, which also keeps the index inside the array of four.
    if (m == nullptr || code < 1 || code > 3 || m->feedbackSounds[code].isEmpty()) return;
    sound::SoundHandle dropped;
    sound::playResidentSe2d(&dropped, m->feedbackSounds[code], 0.0f, 1);
}

namespace testing {
// With 0 the very next allocation through allocDebugMemory fails.
void failDebugAllocationAfter(std::int32_t n) { gFailAfter.store(n); }
void setInputStep(InputStep step) { gInputStep.store(step); }
}  // namespace testing

}  // namespace vireo::PrototypeMenu
