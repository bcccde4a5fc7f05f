// The prototype menus as game code, pages, script natives and the motion viewer use them:
// free functions that name a window (and an item inside it) by text. Each finds the manager
// and holds menuLock for its own work, so none may be called with that lock held (from a
// menu description or a key action); callbacks run outside it and may call them.
//
// Guarded functions answer -1 without a manager or once menusClosed is set; the others give
// the value named beside them without a manager. A missing window or item is never an error:
// the function gives its not-found value and changes nothing.
#pragma once
#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/MenuValue.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <cstddef>
#include <cstdint>

namespace vireo::PrototypeMenu {

constexpr std::int32_t kResultRunning = -3;

// Settings (guarded, 1). An anchor outside 0-8 stops the program.
std::int32_t setMenuOrigin(float x, float y, std::int32_t anchor);
std::int32_t setListRowLimit(std::int32_t rows);
std::int32_t resetListRowLimit();
// The manager's modal lock; a stop without a manager.
void lockModal();
void unlockModal();

// Windows.
// Guarded; 0, -1 when not found: the result is reset, pad (-1 keeps the window's) becomes its
// pad, it becomes that pad's active window and is shown.
std::int32_t openWindow(const char* name, std::int32_t pad);
std::int32_t openWindowAt(const char* name, const Vector& position, std::int32_t pad);
// Guarded; 0, -1 when not found: result reset, shown without input (its pad lets go of it).
std::int32_t showWindowByName(const char* name);
// Guarded: opens as openWindow, then waits in 32 ms sleeps without a lock while the window is
// visible and unanswered; the last answer read (-3 once quit is requested). Never on the thread
// that runs the input pass.
std::int32_t runModal(const char* name, std::int32_t pad);
// The answer; -3 while it runs (-1 once quit is requested); -1 for a missing window.
std::int32_t pollWindowResult(const char* name);
// Guarded with 0: 1 when the window is visible and, with an item named, that item is too.
std::int32_t isWindowVisible(const char* name, const char* item);
// 0 (-1 without a manager).
std::int32_t hideWindowTreeByName(const char* name);
// Hides the window with its children and lets every pad go of it; the window stays built, so
// a later open finds it again. 0; unknown names are ignored (-1 without a manager).
inline std::int32_t closeWindow(const char* name) { return hideWindowTreeByName(name); }
std::int32_t activateWindowByName(const char* name, std::int32_t pad);
std::int32_t deactivateWindowByName(const char* name);
std::int32_t destroyChildWindowsByName(const char* name);
// 0 always.
std::int32_t destroyWindowByName(const char* name);
// 0 (0 without a manager).
std::int32_t fitWindowByName(const char* name);
std::int32_t setWindowPosition(const char* name, float x, float y);
// relativeTo becomes the other window's id, -1 when none is named or found.
std::int32_t setWindowRelative(const char* name, std::int32_t anchor, std::int32_t relativeMode, const char* other);
// At the manager's origin and anchor ("#modal" for null); 1, 0 when not found (0).
std::int32_t placeAtMenuOrigin(const char* name);
// Finishes with the named item (none when null or not found) and value, without onDecide.
std::int32_t finishWindow(const char* name, const char* item, std::int32_t value);
std::int32_t resetWindowResult(const char* name);
// 1 with the value once finished; 1 with -1 when missing (and without a manager); 0 with -3
// while it runs. With takeLock false the caller holds menuLock.
std::int32_t getWindowResult(const char* name, std::int32_t* outValue, bool takeLock);
// The out pointer, holding the window's id or -1.
std::int32_t* getWindowId(std::int32_t* outId, const char* name);

// Items of a window.
// The item's getValue, 0 when not found; a stop without a manager.
std::int32_t getItemValue(const char* window, const char* item);
// Value tweens cancelled first; the item's setValue answer (1 unchanged), 0 when not found;
// a stop without a manager.
std::int32_t setItemValue(const char* window, const char* item, std::int32_t value);
std::int32_t setItemSize(const char* window, const char* item, float w, float h);
std::int32_t showItem(const char* window, const char* item);
// The item's label (at most 63 characters, as every kit text); 0, also when not found.
std::int32_t setItemLabel(const char* window, const char* item, const char* label);
// Shows the item again so its new label is drawn (a window shown this way hears its shown
// and refresh notifications); 0.
inline std::int32_t refreshItemLabel(const char* window, const char* item) { return showItem(window, item); }
std::int32_t setItemMarked(const char* window, const char* item, std::int32_t marked);
// The item's text label (valid while the item lives) or null.
const char* getItemText(const char* window, const char* item);
// 1 when found and focused, else 0.
std::int32_t focusItem(const char* window, const char* item);
// The focus is cleared first when the item has it; the item's subtree is deleted, and links
// of the window's other items into it are cleared.
std::int32_t removeItem(const char* window, const char* item);
// 0 with the focused item's name (at most size - 1 characters); -1 with an empty text when
// nothing has the focus; 0 with out untouched for a missing window.
std::int32_t getFocusedItemName(const char* window, char* out, std::size_t size);
std::int32_t scrollItemIntoView(const char* window, const char* group, const char* item, std::int32_t hint);
// The item's callback, or the window's with a null item.
std::int32_t setCallBackOf(const char* window, const char* item, CallBack* callback);
CallBack* getCallBackOf(const char* window, const char* item);
std::int32_t bindKeyFuncOf(const char* window, const char* item, std::int32_t key, std::int32_t action,
                           MenuValue value1, MenuValue value2);
std::int32_t* getItemIdOf(std::int32_t* outId, const char* window, const char* item);

}  // namespace vireo::PrototypeMenu
