#include <app/common/prototype/GridMenu.h>

#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <vector>

namespace vireo::PrototypeMenu {
namespace {

constexpr std::int32_t kRowStep = 18;

using Description = MenuDescription;
using namespace describe;

}  // namespace

GridMenu::GridMenu(const char* windowName, std::int32_t columnCount, bool group, std::int32_t width,
                   std::int32_t windowHeight) {
    copyString(name, windowName != nullptr ? windowName : "", std::int32_t(sizeof name));
    columnWidth = width;
    height = windowHeight;
    columns = columnCount;
    useGroup = group ? 1 : 0;
    if (getPrototypeMenuManager() == nullptr) {
        ready();
        return;
    }
    Description window;
    window.add(1, S(name)).add(2051, F(float(width)), F(float(windowHeight)), F(0.0f)).add(2048, F(0), F(0), F(0));
    runMenuCommands(window.done());  // a window of that name already there is built on

    const std::int32_t titleWidth = columns * columnWidth - 6;
    Description title;
    title.add(1025, S("#win_name"), S(name))
        .add(2051, F(float(titleWidth < 0 ? columnWidth - 6 : titleWidth)), F(18), F(0))
        .add(2048, F(0), F(0), F(0))
        .add(2059, I(4));
    runCommands(title.done(), nullptr);
    addSeparator(5);
    bindKey(kKeyCancel, kActionCancel, I(-1), I(0));
    if (useGroup) {
        Description g;
        g.add(1035, S("#group"))
            .add(2051, F(float(columns * (columnWidth - 2))), F(float(kRowStep * visibleRows + 2)), F(0))
            .add(2049, F(1));
        for (std::int32_t key : {1, 3, 0, 2}) g.add(2062, I(key), I(kActionPassToParent));
        g.add(1036).add(1037);
        runCommands(g.done(), nullptr);
        cursorY = 0;
    }
}

GridMenu::~GridMenu() { destroy(); }

bool GridMenu::ready() {
    if (getPrototypeMenuManager() != nullptr && findWindow(name, true) != nullptr) return true;
    if (!reported_) debugPrintf("[PrototypeMenu] grid %s: no menu manager or no window\n", name);
    reported_ = true;
    return false;
}

bool GridMenu::runCommands(const MenuCommand* commands, const char* item) {
    if (!ready()) return false;
    MenuBuildContext context;
    if (!context.continueIn(name, item, false)) return false;
    runMenuCommandsIn(context, commands);
    endMenuCommands(context);
    context.clearStack();
    return true;
}

float GridMenu::cellX() const { return columns <= 1 ? 5.0f : float(column * (columnWidth - 2) + 5); }
float GridMenu::buttonWidth() const { return float(columnWidth - (useGroup ? 14 : 6)); }

void GridMenu::getItemName(char* buffer, std::size_t size, std::int32_t index) const {
    if (buffer == nullptr || size == 0) return;
    if (index < 0) {
        buffer[0] = '\0';
        return;
    }
    std::snprintf(buffer, size, "%s.%d", "#cmi", int(index));
}

std::int32_t GridMenu::addButton(const char* label, std::int32_t value1, std::int32_t value2) {
    return addButtonWithKey(label, kKeyDecide, value1, value2);
}

std::int32_t GridMenu::addButtonWithKey(const char* label, std::int32_t key, std::int32_t value1,
                                        std::int32_t value2) {
    const std::int32_t count = addItem(label, value1, value2, key);
    if (count >= 0 && columns > 1 && column >= columns) finishRow();
    return count;
}

std::int32_t GridMenu::addBlank() { return addItem("", -1, -1, kKeyDecide); }

std::int32_t GridMenu::addItem(const char* label, std::int32_t value1, std::int32_t value2, std::int32_t decideKey) {
    if (!ready()) return -1;
    const std::int32_t n = itemCount;
    const bool grid = columns > 1;
    char self[24], up[24], down[24];
    getItemName(self, sizeof self, n);
    getItemName(up, sizeof up, grid && n >= columns ? n - columns : n - 1);
    getItemName(down, sizeof down, grid && n >= columns ? n % columns : 0);

    Description d;
    d.add(1027, S(self), S(label != nullptr ? label : ""))
        .add(2051, F(buttonWidth()), F(16), F(0))
        .add(2048, F(cellX()), F(float(cursorY)), F(0))
        .add(2059, I(1))
        .add(2061, I(kKeyUp), S(up))
        .add(2061, I(kKeyDown), S(down))
        .add(2062, I(decideKey), I(kActionNotifyCallBack), I(value1), I(value2))
        .add(2062, I(kKeyLeft), I(kActionPassToParent))
        .add(2062, I(kKeyRight), I(kActionPassToParent))
        .add(2063, I(decideKey))
        .add(2064, I(decideKey))
        .add(2073, I(n))
        .add(1037);
    if (!runCommands(d.done(), addIn())) return -1;

    if (!grid) {
        cursorY += kRowStep;
    } else {
        if (rowCount == 0) bindKeyFuncOf(name, self, kKeyUp, kActionPassToParent, {}, {});
        if (column == 0) {
            bindKeyFuncOf(name, self, kKeyLeft, kActionPassToParent, {}, {});
        } else {
            char left[24];
            getItemName(left, sizeof left, n - 1);
            bindKeyFuncOf(name, self, kKeyLeft, kActionFocusItem, S(left), I(0));
        }
        if (column == columns - 1) {
            bindKeyFuncOf(name, self, kKeyRight, kActionPassToParent, {}, {});
        } else {
            char right[24];
            getItemName(right, sizeof right, n + 1);
            bindKeyFuncOf(name, self, kKeyRight, kActionFocusItem, S(right), I(0));
        }
        ++column;
    }
    ++itemCount;
    lastKind = 1;
    return itemCount;
}

void GridMenu::finishRow() {
    if (column > 0) {
        while (column < columns)
            if (addItem("", -1, -1, kKeyDecide) < 0) break;
        ++rowCount;
    }
    cursorY += kRowStep;
    column = 0;
}

void GridMenu::closeLastRow() {
    finishRow();
    char n[24];
    for (std::int32_t i = itemCount - columns; i < itemCount; ++i) {
        if (i < 0) continue;
        getItemName(n, sizeof n, i);
        bindKeyFuncOf(name, n, kKeyDown, kActionPassToParent, {}, {});
    }
}

std::int32_t GridMenu::addSeparator(std::int32_t h) {
    if (!ready()) return -1;
    if (columns > 1 && column > 0) finishRow();
    Description d;
    d.add(1026)
        .add(2051, F(float(columns * columnWidth - 6)), F(float(h)), F(0))
        .add(2048, F(5), F(float(cursorY)), F(0))
        .add(2059, I(4))
        .add(1037);
    if (!runCommands(d.done(), addIn())) return -1;
    ++separatorCount;
    cursorY += h + 2;
    lastKind = 2;
    return separatorCount;
}

std::int32_t GridMenu::clear() {
    if (!ready()) return 0;
    char n[24];
    for (std::int32_t i = 0; i < itemCount; ++i) {
        getItemName(n, sizeof n, i);
        removeItem(name, n);
    }
    cursorY = useGroup ? 0 : 18;
    itemCount = separatorCount = lastKind = 0;
    column = rowCount = 0;
    return 0;
}

void GridMenu::setOpen(bool open) {
    if (!ready()) return;
    if (open)
        openWindow(name, -1);
    else
        hideWindowTreeByName(name);
}

void GridMenu::setActive(bool active) {
    if (!ready()) return;
    if (active)
        activateWindowByName(name, -1);
    else
        deactivateWindowByName(name);
}

void GridMenu::setPosition(float x, float y) {
    if (ready()) setWindowPosition(name, x, y);
}

void GridMenu::setRelative(std::int32_t anchor, std::int32_t relativeMode, const char* other) {
    if (ready()) setWindowRelative(name, anchor, relativeMode, other);
}

void GridMenu::setVisibleRows(std::int32_t rows) {
    visibleRows = rows;
    fitGroup();
}

void GridMenu::fitGroup() {
    if (!useGroup || !ready()) return;
    setItemSize(name, "#group", float(columns * (columnWidth - 2)), float(kRowStep * visibleRows + 2));
    fitWindowByName(name);
}

std::int32_t GridMenu::focusItemAt(std::int32_t index) {
    if (index < 0 || index >= itemCount || !ready()) return 0;
    char n[24];
    getItemName(n, sizeof n, index);
    focusItem(name, n);
    return 1;
}

std::int32_t GridMenu::setItemMarkedAt(std::int32_t index, bool marked) {
    if (index < 0 || index >= itemCount || !ready()) return 0;
    char n[24];
    getItemName(n, sizeof n, index);
    setItemMarked(name, n, marked ? 1 : 0);
    return 1;
}

std::int32_t GridMenu::focusItemNamed(const char* item) { return ready() ? focusItem(name, item) : 0; }

std::int32_t GridMenu::getFocusedItemName(char* buffer, std::size_t size) {
    return ready() ? PrototypeMenu::getFocusedItemName(name, buffer, size) : 0;
}

void GridMenu::scrollToItemAt(std::int32_t index, std::int32_t hint) {
    if (!useGroup || index < 0 || index >= itemCount || !ready()) return;
    char n[24];
    getItemName(n, sizeof n, index);
    scrollItemIntoView(name, "#group", n, hint);
}

void GridMenu::bindKey(std::int32_t key, std::int32_t action, MenuValue value1, MenuValue value2) {
    if (ready()) bindKeyFuncOf(name, nullptr, key, action, value1, value2);
}

std::int32_t GridMenu::bindItemKey(std::int32_t index, std::int32_t key, std::int32_t action, MenuValue value1,
                                   MenuValue value2) {
    if (!ready()) return 0;
    char n[24];
    getItemName(n, sizeof n, index);
    return bindKeyFuncOf(name, n, key, action, value1, value2);
}

void GridMenu::setCallBack(CallBack* c, bool owns) {
    if (callback != nullptr && ownsCallback) deleteCallBackApi(callback);
    ownsCallback = owns ? 1 : 0;
    callback = c;
    if (ready()) setCallBackOf(name, nullptr, c);
}

void GridMenu::destroy() {
    if (callback != nullptr && ownsCallback) {
        if (getPrototypeMenuManager() != nullptr) setCallBackOf(name, nullptr, nullptr);
        deleteCallBackApi(callback);
    }
    callback = nullptr;
    ownsCallback = 0;
    destroyWindowByName(name);
}

}  // namespace vireo::PrototypeMenu
