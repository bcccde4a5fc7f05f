// The single owner of every prototype menu: the window list (the order of update, front
// first) and name table, the active window of each pad, the frame update and the input pass
// (each ends by draining the callback events outside the locks), the feedback sounds, the
// item ids and the debug memory every window, item, node and event lives in.
//
// The program creates the manager only for a developer's run with the prototype menus on;
// tests and tools call createPrototypeMenuManager and destroyPrototypeMenuManager themselves.
// Without it every entry point gives its no-manager answer and allocates nothing.
//
// Locks, all strict (a second take by the holder stops the program), in this order: modalLock,
// commandLock, menuLock or itemTableLock, a window's own lock; the event and dispatch locks
// are taken only with menuLock released. Operations that can be reached with menuLock held
// take a lock flag.
#pragma once
#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/Item.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo::PrototypeMenu {

class Window;
class WindowHashNode;

constexpr std::int32_t kWindowBuckets = 256;
constexpr std::int32_t kDefaultListRowLimit = 7;
constexpr const char* kDebugMemoryLabel = "Vireo.Debug";

class PrototypeMenuManager {
public:
    PrototypeMenuManager();
    PrototypeMenuManager(const PrototypeMenuManager&) = delete;
    PrototypeMenuManager& operator=(const PrototypeMenuManager&) = delete;

    Gf::GfList windowList;
    Gf::GfList windowTable[kWindowBuckets];
    Window* activeWindows[2] = {nullptr, nullptr};
    ThreadUtil::MutexEx menuLock;
    ThreadUtil::MutexEx commandLock;
    ThreadUtil::MutexEx itemTableLock;
    ThreadUtil::MutexEx modalLock;
    // Read by waiting threads without a lock.
    std::atomic<std::int32_t> quitRequested{0};
    std::atomic<std::int32_t> padZeroBlocked{0};
    Gf::GfIdNodeList idPool;
    Item* itemTable[1024] = {};
    std::atomic<std::int32_t> menusClosed{0};
    Vector menuOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t menuAnchor = 4;
    std::int32_t listRowLimit = kDefaultListRowLimit;
    FixedName feedbackSounds[4] = {};
    ThreadUtil::MutexEx eventLock;
    ThreadUtil::MutexEx dispatchLock;
    struct EventQueue {
        CallBackEvent* first = nullptr;
        CallBackEvent* last = nullptr;
        std::int32_t count = 0;
    } events;
    void* labelArea = nullptr;
    void* keyFuncArea = nullptr;
};

// Strict takes and releases of one of the manager's locks, named in a stop.
void takeLock(ThreadUtil::MutexEx* lock, const char* name);
void giveLock(ThreadUtil::MutexEx* lock, const char* name);

// The instance with everything above (entries 1-3 of the sound ids are the feedback sounds,
// entry 0 is never played); null when one exists already or debug memory is short.
PrototypeMenuManager* createPrototypeMenuManager(const FixedName feedbackSoundIds[4]);
// Sets quitRequested, waits for modal dialogs (modalLock), sets menusClosed, destroys every
// window and queued event and frees the pools; nothing without a manager.
void destroyPrototypeMenuManager();
PrototypeMenuManager* getPrototypeMenuManager();

// From "DebugSpace" under "Vireo.Debug", alignment 16; null without a manager or when the
// space is exhausted (after the space's own log line).
void* allocDebugMemory(std::size_t size);

// 1 (0 without a manager); under menuLock.
std::int32_t storeMenuOrigin(float x, float y, std::int32_t anchor);
std::int32_t storeListRowLimit(std::int32_t n);
std::int32_t storeDefaultListRowLimit();
std::int32_t getListRowLimit();  // 0 without a manager
// Without a lock; nothing without a manager.
void setPadZeroInputBlocked(std::int32_t blocked);
// "PrototypeMenuManager alloc count" and the ids, labels and key functions in use.
void printMenuAllocCounts();
// The kit's report of a shortage of debug memory (role 22).
void reportMenuMemoryShortage();

// Windows: with takeLock false the caller holds menuLock.
Window* createWindow(const char* name, bool takeLock);
std::int32_t registerWindow(Window* window, bool takeLock);
Window* findWindow(const char* name, bool takeLock);
std::int32_t destroyWindow(Window* window, bool takeLock);
std::int32_t destroyChildWindows(Window* window, bool takeLock);
std::int32_t hideWindowTree(Window* window, bool takeLock);
std::int32_t setActiveWindow(Window* window, std::int32_t pad, bool takeLock);
std::int32_t deactivateWindowEverywhere(Window* window, bool takeLock);
std::int32_t deactivateIfActive(Window* window);
std::int32_t openWindowLocked(const char* name, std::int32_t pad, bool takeLock);
std::int32_t activateWindowLocked(const char* name, std::int32_t pad, bool takeLock);
std::int32_t showWindowLocked(const char* name, bool takeLock);
// Scheme 0 and 1 the pads' colours, any other the inactive one; KeepColour items keep theirs.
std::int32_t applyWindowScheme(Window* window, std::int32_t scheme);
void cancelAllWindows();

// Frame and input: both end by draining the callback events.
std::int32_t updateWindows(std::int32_t elapsedMs);
// ticks / 300 ms; 1 (0 without a manager).
std::int32_t updateMenus(std::int32_t ticks);
std::int32_t runInputPass();
// The visible windows from the back of the list to the front, each with its visible items
// depth first at their absolute places, through the debug drawing. Nothing without a manager.
void drawMenus();
void playFeedbackSound(std::int32_t code);

namespace testing {
// The next n debug allocations succeed, the one after fails (as an exhausted space does); -1
// switches the failure off.
void failDebugAllocationAfter(std::int32_t n);
// Replaces a window's input step in the input pass (null: the window's own); runs with menuLock
// held, as the window's own does.
using InputStep = std::int32_t (*)(Window* window);
void setInputStep(InputStep step);
}  // namespace testing

}  // namespace vireo::PrototypeMenu
