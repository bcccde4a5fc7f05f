// The prototype menu kit's windows, by name, as in-memory item lists. Nothing draws them in
// this build: a window is created, filled, opened and closed by its owner, and a selection
// reaches the window's callback only when something drives it (choose or cancel), which is
// what a developer's key press would do. Any thread; the kit's lock is never held while a
// callback runs, so a callback may open and close windows.
#pragma once
#include <app/common/prototype/PrototypeMenu.h>

#include <cstdint>
#include <string>

namespace vireo::PrototypeMenu {

class Window {
public:
    static constexpr std::int32_t kMaxWindows = 32;

    // A selection window over "a|b|c": the items from first on, count of them (all when 0 or
    // less); choosing item i calls callback (command, first + i). False when the name is empty
    // or every window is taken; a name already made is made again.
    static bool createSelection(const char* name, const char* title, const char* items, std::int32_t first,
                                std::int32_t count, CallBack* callback, std::int32_t command);
    // A list window, empty: its items carry their own commands; cancelling calls callback
    // (command, -1).
    static bool createList(const char* name, float x, float y, float width, float height, CallBack* callback,
                           std::int32_t command);
    static void destroy(const char* name);
    static void destroyAll();

    static void setTitle(const char* name, const char* title);
    static void clear(const char* name);
    static void addItem(const char* name, const char* label, std::int32_t command, std::int32_t argument);
    // Puts the cursor on the first item of that label; false when there is none.
    static bool selectItem(const char* name, const char* label);
    static void setCursor(const char* name, std::int32_t index);

    static void open(const char* name);
    static void close(const char* name);
    static void focus(const char* name);

    static bool exists(const char* name);
    static bool isOpen(const char* name);
    static std::string title(const char* name);
    static std::int32_t itemCount(const char* name);
    static std::string itemLabel(const char* name, std::int32_t index);
    // The cursor's item (0 when empty), -1 without the window.
    static std::int32_t cursor(const char* name);
    // The focused window's name, empty when none is.
    static std::string focused();

    // Item index of an open window chosen: its command and argument reach the callback and the
    // cursor stays on it. False (nothing called) when the window is closed or the index is
    // outside it.
    static bool choose(const char* name, std::int32_t index);
    // The window's command with -1; false when the window is closed.
    static bool cancel(const char* name);
};

}  // namespace vireo::PrototypeMenu
