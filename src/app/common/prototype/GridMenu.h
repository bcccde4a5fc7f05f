// A debug window that a tool keeps while it runs: a title with the window's name, then
// buttons in one column or several filled row by row, optionally inside the scrolling group
// "#group". A decided button sends onKey (its decide key, value 1, value 2) to the window's
// callback. Everything is added through menu descriptions continued in the window, and the
// window operations go through the flat menu functions, so no item is held here.
//
// Without a manager or once the window is gone, every operation does nothing, says so once
// and gives its failure value (0 or -1). One thread only; never with menuLock held.
#pragma once
#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/MenuValue.h>

#include <cstddef>
#include <cstdint>

namespace vireo::PrototypeMenu {

struct MenuCommand;

class GridMenu {
public:
    GridMenu(const char* name, std::int32_t columns, bool useGroup, std::int32_t columnWidth, std::int32_t height);
    ~GridMenu();
    GridMenu(const GridMenu&) = delete;
    GridMenu& operator=(const GridMenu&) = delete;

    // The new button count (-1 when the window is missing).
    std::int32_t addButton(const char* label, std::int32_t value1, std::int32_t value2);
    std::int32_t addButtonWithKey(const char* label, std::int32_t key, std::int32_t value1, std::int32_t value2);
    std::int32_t addItem(const char* label, std::int32_t value1, std::int32_t value2, std::int32_t decideKey);
    std::int32_t addBlank();
    // Fills a started row with blanks; the cursor moves a row down either way.
    void finishRow();
    // finishRow, then down on the last row's buttons leaves the grid.
    void closeLastRow();
    // The new separator count (-1 when the window is missing).
    std::int32_t addSeparator(std::int32_t height);
    // Removes every button (separators stay); placement restarts at the top, column 0, row 0.
    std::int32_t clear();
    // "#cmi.<index>"; empty for a negative index.
    void getItemName(char* buffer, std::size_t size, std::int32_t index) const;

    void setOpen(bool open);
    void setActive(bool active);
    void setPosition(float x, float y);
    void setRelative(std::int32_t anchor, std::int32_t relativeMode, const char* other);
    void setVisibleRows(std::int32_t rows);
    // 1 after focusing / marking button index, 0 for an index not below itemCount.
    std::int32_t focusItemAt(std::int32_t index);
    std::int32_t setItemMarkedAt(std::int32_t index, bool marked);
    std::int32_t focusItemNamed(const char* item);
    std::int32_t getFocusedItemName(char* buffer, std::size_t size);
    void scrollToItemAt(std::int32_t index, std::int32_t hint);
    void bindKey(std::int32_t key, std::int32_t action, MenuValue value1, MenuValue value2);
    std::int32_t bindItemKey(std::int32_t index, std::int32_t key, std::int32_t action, MenuValue value1,
                             MenuValue value2);
    // An owned callback held before is deleted; the new one goes on the window.
    void setCallBack(CallBack* callback, bool owns);
    // Runs the 0-terminated list in the window after the named item (null: its last child).
    // False when the window is missing.
    bool runCommands(const MenuCommand* commands, const char* item);
    void destroy();

    char name[32] = {};
    CallBack* callback = nullptr;
    std::int32_t ownsCallback = 0;
    std::int32_t columnWidth = 0;
    std::int32_t height = 0;
    std::int32_t columns = 1;
    std::int32_t useGroup = 0;
    std::int32_t visibleRows = 10;
    std::int32_t itemCount = 0;
    std::int32_t separatorCount = 0;
    std::int32_t cursorY = 18;
    std::int32_t column = 0;
    std::int32_t rowCount = 0;
    std::int32_t lastKind = 0;

private:
    bool ready();
    void fitGroup();
    float cellX() const;
    float buttonWidth() const;
    const char* addIn() const { return useGroup ? "#group" : nullptr; }
    bool reported_ = false;
};

}  // namespace vireo::PrototypeMenu
