/*
 * Describes the debug windows as lists of kit commands and runs them, so that the kit owns the
 * windows and the pages only react. A key press goes from the kit to a PageWindowBinding, which
 * turns it into an item operation for its page. Windows are built together the first time one is
 * asked for, and gBindings being filled marks that this has been tried. The kit holds raw pointers
 * to the bindings, so destroyDebugMenuWindows must take the windows down before it clears them.
 */
#include <app/common/debug/menu/DebugMenuWindows.h>

#include <app/common/debug/menu/LayoutDebugPages.h>
#include <app/common/debug_draw/ShiftJisText.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuTour.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace vireo::DebugMenu {
namespace {

namespace Kit = PrototypeMenu;
using namespace Kit::describe;

constexpr float kRowWidth = 320.0f;
constexpr float kRowHeight = 16.0f;

// The windows' status-page buttons, after the field items.
struct PageLink {
    const char* item;
    const char* label;
    const char* window;
};
constexpr PageLink kFieldLinks[] = {
    {"#open.debugStatus", "FieldAiDebugStatus", "debug_Menu_field_ai_debugStatus"},
    {"#open.debugStatusAiDisp", "FieldAiDebugStatusAiDisp", "debug_Menu_field_ai_debugStatusAiDisp"},
    {"#open.debugStatusTest", "FieldAiDebugStatusTest", "debug_Menu_field_ai_debugStatusTest"},
};

// Held by pointer so that a binding keeps its address when the vector grows; the kit was given
// that address. An empty vector also means that no build has been tried since the start or the
// last teardown.
std::vector<std::unique_ptr<PageWindowBinding>> gBindings;
// Names to close and destroy, noted whether or not the window's build succeeded. Only the pointers
// are kept, so the names must live as long as the list.
std::vector<const char*> gWindows;

// A window at the top right (the field pages' return item opens its parent at (-30, 30)
// there), its title, and cancel closing it.
void beginWindow(Kit::MenuDescription& d, const char* name, const char* title, Kit::CallBack* callback) {
    // The callback is stored in the description as a plain pointer and must outlive the window.
    d.add(1, S(name))
        .add(2056, I(2))
        .add(2048, F(-30), F(30), F(0))
        .add(2071, Kit::MenuValue::fromPointer(callback))
        .add(2062, I(Kit::kKeyCancel), I(Kit::kActionCloseOwnWindow));
    d.add(1025, S("#win_name"), S(title)).add(2051, F(kRowWidth), F(18), F(0)).add(2059, I(4));
}

// One row that hands left, right and decide to the window's callback with its index.
void addItemRow(Kit::MenuDescription& d, const char* key, const char* text, std::int32_t index, std::int32_t minimum,
                std::int32_t maximum) {
    d.add(1027, S(key), S(text))
        .add(2051, F(kRowWidth), F(kRowHeight), F(0))
        .add(2059, I(3))
        .add(2065, I(minimum), I(maximum));
    // The index given here comes back as the item argument of PageWindowBinding::onKey, so it has
    // to be the item's place in the page's table.
    for (std::int32_t k : {Kit::kKeyLeft, Kit::kKeyRight, Kit::kKeyDecide})
        d.add(2062, I(k), I(Kit::kActionNotifyCallBack), I(index), I(0));
}

// A row whose decide opens another window (at its own place: the windows stand at the top
// right, placed from the right edge).
void addLinkRow(Kit::MenuDescription& d, const PageLink& link) {
    // The kit opens the window by itself on decide; the page's onKey is not called for this row,
    // and left and right do nothing.
    d.add(1027, S(link.item), S(link.label))
        .add(2051, F(kRowWidth), F(kRowHeight), F(0))
        .add(2059, I(3))
        .add(2062, I(Kit::kKeyDecide), I(Kit::kActionOpenWindow), S(link.window));
}

PageWindowBinding* bind(DebugMenuPage& page) {
    gBindings.push_back(std::make_unique<PageWindowBinding>(&page));
    return gBindings.back().get();
}

// The draw-environment list: the block map off and on, each entry its value.
bool buildDrawEnvList() {
    // The page itself is the callback here, with no binding between, so nothing translates the key
    // into an item operation. Decide is the only key bound on the entries, and it hands over the
    // entry's number.
    Kit::MenuDescription d;
    d.add(1, S(DebugMenuPageLayMainSelectDrawEnv::kWindow))
        .add(2056, I(4))
        .add(2048, F(0), F(0), F(0))
        .add(2071, Kit::MenuValue::fromPointer(&layDrawEnvListPage()))
        .add(2062, I(Kit::kKeyCancel), I(Kit::kActionCloseOwnWindow));
    d.add(1025, S("#title"), S("BlockMap")).add(2051, F(120), F(16), F(0)).add(2059, I(1));
    char entry[8];
    for (std::int32_t v = 0; v < kLayDrawEnvCount; ++v) {
        std::snprintf(entry, sizeof entry, "%d", int(v));
        d.add(1027, S(entry), S(layDrawEnvName(v)))
            .add(2051, F(120), F(kRowHeight), F(0))
            .add(2059, I(1))
            .add(2062, I(Kit::kKeyDecide), I(Kit::kActionNotifyCallBack), I(v), I(0));
    }
    d.add(1037);
    return Kit::runMenuCommands(d.done()) == 0;
}

bool buildLayoutWindow(DebugMenuPageLayMain& page) {
    Kit::MenuDescription d;
    beginWindow(d, DebugMenuPageLayMain::kWindow, DebugMenuPageLayMain::kWindow, bind(page));
    // The 0 to 0 range gives the kit no value to step; the keys still reach the page, which
    // decides what they mean.
    for (std::int32_t i = 0; i < DebugMenuPageLayMain::kItemCount; ++i)
        addItemRow(d, DebugMenuPageLayMain::itemKey(i), DebugMenuPageLayMain::itemLabel(i), i, 0, 0);
    d.add(1025, S(DebugMenuPageLayMain::kNameItem), S("Draw Instance Name@_<-  ->@s5"))
        .add(2051, F(kRowWidth), F(kRowHeight), F(0))
        .add(2059, I(3));
    d.add(1037);
    // The list is built only after the layout window itself succeeded; a failure of either is
    // reported as false.
    return Kit::runMenuCommands(d.done()) == 0 && buildDrawEnvList();
}

}  // namespace

std::int32_t itemOperationOfKey(std::int32_t key) {
    switch (key) {
        case Kit::kKeyLeft: return kFieldDebugPrevious;
        case Kit::kKeyRight: return kFieldDebugNext;
        case Kit::kKeyDecide: return kFieldDebugDecide;
        default: return -1;
    }
}

std::int32_t PageWindowBinding::onKey(std::int32_t key, std::intptr_t item, std::intptr_t) {
    const std::int32_t operation = itemOperationOfKey(key);
    // Other keys end here without the page hearing of them. For the three known keys the page's
    // own result is dropped, and the feedback follows from the operation alone.
    if (operation < 0) return Kit::kFeedbackNone;
    page_->onKey(operation, item, 0);
    return operation == kFieldDebugDecide ? Kit::kFeedbackDecided : Kit::kFeedbackMoved;
}

bool buildFieldPageWindow(const FieldDebugPageTable& table, Kit::CallBack* binding) {
    if (Kit::getPrototypeMenuManager() == nullptr || table.window == nullptr) return false;
    // An existing window of that name is left as it is, so building twice cannot replace one that
    // is in use.
    if (Kit::findWindow(table.window, true) != nullptr) return false;
    Kit::MenuDescription d;
    beginWindow(d, table.window, table.window, binding);
    for (std::int32_t i = 0; i < table.count; ++i) {
        const FieldDebugItem& rule = table.items[i];
        // Labels are drawn in Shift_JIS; the label routines write the values once it shows.
        addItemRow(d, table.keys[i], debug::shiftJis(table.labels[i]), i, rule.minimum, rule.maximum);
    }
    // Compares addresses, not text: only a table holding the very pointer of the field AI table
    // gets the links.
    if (table.window == fieldAiPage().table()->window)
        for (const PageLink& link : kFieldLinks) addLinkRow(d, link);
    d.add(1037);
    return Kit::runMenuCommands(d.done()) == 0;
}

bool buildDebugMenuWindows() {
    if (Kit::getPrototypeMenuManager() == nullptr || !gBindings.empty()) return false;
    // The field window's page is the field page, which hands its items to the field AI page.
    struct FieldWindow {
        const FieldDebugPageTable* table;
        DebugMenuPage* page;
    };
    // The first row pairs the field AI table with the field page, so a key there passes through
    // the binding, then DebugMenuPageField::onKey, then the field AI page. The other three pages
    // serve their own tables.
    const FieldWindow fieldWindows[] = {{fieldAiPage().table(), &fieldPage()},
                                        {fieldAiStatusPage().table(), &fieldAiStatusPage()},
                                        {fieldAiDisplayPage().table(), &fieldAiDisplayPage()},
                                        {fieldAiTestPage().table(), &fieldAiTestPage()}};
    bool built = true;
    for (const FieldWindow& w : fieldWindows) {
        // The build stands left of && so that it runs even after an earlier window failed; the
        // other way round, one failure would skip all the later windows.
        built = buildFieldPageWindow(*w.table, bind(*w.page)) && built;
        gWindows.push_back(w.table->window);
    }
    built = buildLayoutWindow(layMainPage()) && built;
    gWindows.push_back(DebugMenuPageLayMain::kWindow);
    gWindows.push_back(DebugMenuPageLayMainSelectDrawEnv::kWindow);
    // This window is not built here; its name is listed so that the teardown closes and destroys
    // it with the others.
    gWindows.push_back(DebugMenuPageLayMainSelectInstance::kWindow);
    return built;
}

void addDebugMenuLinks() {
    // Both links use the same routine. Whichever is used first builds all the windows, and the
    // second call finds gBindings filled and returns at once.
    auto build = [] { buildDebugMenuWindows(); };
    Kit::addPrototypeMenuTourLink("Field debug", fieldAiPage().table()->window, build);
    Kit::addPrototypeMenuTourLink("Layout browser", DebugMenuPageLayMain::kWindow, build);
}

namespace {
bool openBuilt(const char* window) {
    if (Kit::getPrototypeMenuManager() == nullptr) return false;
    // The build's result is not looked at: openWindow tells whether the wanted window is there,
    // even when another one failed.
    if (Kit::findWindow(window, true) == nullptr) buildDebugMenuWindows();
    return Kit::openWindow(window, 0) == 0;
}
}  // namespace

bool openFieldDebugWindow() { return openBuilt(fieldAiPage().table()->window); }
bool openLayoutBrowserWindow() { return openBuilt(DebugMenuPageLayMain::kWindow); }

void destroyDebugMenuWindows() {
    if (gBindings.empty()) return;
    if (Kit::getPrototypeMenuManager() != nullptr) {
        // Hidden first: the layout page leaves the world's listeners as its window goes.
        for (const char* window : gWindows) Kit::closeWindow(window);
        // Delivers the pending close notifications while the bindings and their windows still
        // exist; after the loop below and the clear there would be nothing left to receive them.
        Kit::dispatchCallBackEvents();
        for (const char* window : gWindows) Kit::destroyWindowByName(window);
    }
    // Called in either case, since without a kit manager no close was dispatched to the page.
    layMainPage().unregister();
    gWindows.clear();
    gBindings.clear();
}

}  // namespace vireo::DebugMenu
