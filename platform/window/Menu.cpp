/*
 * Keeps menus as records in the window state and lets callers build, change, search and destroy
 * them. Items name their submenus by handle, and a submenu's placed flag says that it already
 * hangs under an item; together with the check made before attaching, this keeps the menus a set
 * of trees without cycles, which the recursive searches rely on. The public functions take the
 * state's lock themselves, while the helpers that walk or change the trees expect it to be held
 * already, because the mutex is not recursive.
 */
#include <plat/window/Menu.h>

#include "WindowLocal.h"

namespace plat::window {
namespace detail {

void destroyMenuLocked(Menu menu) {
    auto it = state().menus.find(menu);
    if (it == state().menus.end()) return;
    // The items are moved out first because erasing the menu destroys its record, and the handles
    // in them are still needed to destroy the submenus.
    std::vector<MenuItemRecord> items = std::move(it->second.items);
    state().menus.erase(it);
    for (const MenuItemRecord& item : items)
        if (item.submenu) destroyMenuLocked(item.submenu);
}

// Depth first: the menu's own items in order, each followed by its submenu.
MenuItemRecord* findItemLocked(Menu menu, std::uint32_t item, bool byPosition) {
    // The returned pointer leads into the menu's item vector, so it holds only until items are
    // inserted or erased there.
    auto it = state().menus.find(menu);
    if (it == state().menus.end()) return nullptr;
    std::vector<MenuItemRecord>& items = it->second.items;
    // A position counts only the menu's own items and never reaches into a submenu.
    if (byPosition) return item < items.size() ? &items[item] : nullptr;
    for (MenuItemRecord& record : items) {
        // An item that opens a submenu is not matched by its id, only searched through; it can be
        // reached by position alone. If the first item's submenu holds id 7 and the second item
        // has id 7 too, the one in the submenu is found.
        if (!record.submenu && record.id == item) return &record;
        if (record.submenu) {
            if (MenuItemRecord* found = findItemLocked(record.submenu, item, false)) return found;
        }
    }
    return nullptr;
}

}  // namespace detail

using namespace detail;

namespace {

Menu newMenu(bool popup) {
    std::lock_guard<std::mutex> g(state().lock);
    const Menu id = state().nextMenu;
    // Both kinds of menu draw on this one counter, so a handle does not tell them apart; the popup
    // flag does.
    state().nextMenu += 2;
    state().menus[id].popup = popup;
    return id;
}

// Checks a submenu that is about to hang under owner: known, not placed elsewhere, and not
// owner itself or above it (which would make a cycle). Lock held.
bool submenuUsable(Menu owner, Menu submenu) {
    auto it = state().menus.find(submenu);
    if (it == state().menus.end() || it->second.placed || submenu == owner) return false;
    // owner must not lie inside submenu's tree.
    std::vector<Menu> pending{submenu};
    // Walks down from submenu with a stack. If menu 3 hangs under 5, placing 5 under 3 is refused
    // here, as the walk from 5 meets 3.
    while (!pending.empty()) {
        const Menu m = pending.back();
        pending.pop_back();
        auto found = state().menus.find(m);
        // An item may still name a menu that is gone; it has nothing below it to check.
        if (found == state().menus.end()) continue;
        for (const MenuItemRecord& item : found->second.items) {
            if (item.submenu == owner) return false;
            if (item.submenu) pending.push_back(item.submenu);
        }
    }
    return true;
}

// Changes only what info.fields names. The one check that can fail comes before the first write,
// so false leaves the record and both submenus as they were.
bool applyLocked(Menu owner, MenuItemRecord& record, const MenuItemInfo& info) {
    // Giving an item the submenu it already has skips the check, which would refuse it as placed.
    if ((info.fields & MenuItemInfo::kSubmenu) && info.submenu != record.submenu) {
        if (info.submenu && !submenuUsable(owner, info.submenu)) return false;
        if (record.submenu) {
            auto old = state().menus.find(record.submenu);
            // The former submenu is detached, not destroyed: it keeps its items and can be placed
            // again. A submenu of 0 in info does just this.
            if (old != state().menus.end()) old->second.placed = false;
        }
        record.submenu = info.submenu;
        if (info.submenu) state().menus[info.submenu].placed = true;
    }
    if (info.fields & MenuItemInfo::kText) record.text = info.text;
    if (info.fields & MenuItemInfo::kId) record.id = info.id;
    if (info.fields & MenuItemInfo::kData) record.data = info.data;
    if (info.fields & MenuItemInfo::kChecked) record.checked = info.checked;
    return true;
}

// The menu that holds the item (for setMenuItemInfo by id, whose submenu check needs it).
Menu ownerOfLocked(Menu menu, const MenuItemRecord* item) {
    auto it = state().menus.find(menu);
    if (it == state().menus.end()) return 0;
    for (const MenuItemRecord& record : it->second.items) {
        // Compares addresses, not ids, so the right menu is found even when several items share an
        // id.
        if (&record == item) return menu;
        if (record.submenu)
            if (Menu m = ownerOfLocked(record.submenu, item)) return m;
    }
    return 0;
}

}  // namespace

Menu createMenu() {
    return newMenu(false);
}
Menu createPopupMenu() {
    return newMenu(true);
}

bool destroyMenu(Menu menu) {
    std::lock_guard<std::mutex> g(state().lock);
    if (state().menus.count(menu) == 0) return false;
    // Windows and items that name the menu let go of it before it is destroyed together with its
    // submenus.
    for (auto& [id, w] : state().windows)
        if (w.menu == menu) w.menu = 0;
    // A placed submenu's item keeps a dangling handle otherwise.
    for (auto& [id, m] : state().menus)
        for (MenuItemRecord& item : m.items)
            if (item.submenu == menu) item.submenu = 0;
    destroyMenuLocked(menu);
    return true;
}

bool isMenu(Menu menu) {
    std::lock_guard<std::mutex> g(state().lock);
    return state().menus.count(menu) != 0;
}

bool insertMenuItem(Menu menu, std::int32_t position, const MenuItemInfo& info) {
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().menus.find(menu);
    if (it == state().menus.end()) return false;
    const std::size_t count = it->second.items.size();
    // With 3 items, positions 0 to 3 are accepted, and both 3 and -1 append. This must precede
    // applyLocked, which marks the submenu as placed: a refusal after that would leave it marked
    // with no item holding it.
    if (position < -1 || (position >= 0 && std::size_t(position) > count)) return false;
    MenuItemRecord record;
    if (!applyLocked(menu, record, info)) return false;
    std::vector<MenuItemRecord>& items =
        state().menus[menu].items;  // applyLocked may rehash nothing, but look again
    items.insert(position < 0 ? items.end() : items.begin() + position, std::move(record));
    return true;
}

bool setMenuItemInfo(Menu menu, std::uint32_t item, bool byPosition, const MenuItemInfo& info) {
    std::lock_guard<std::mutex> g(state().lock);
    MenuItemRecord* record = findItemLocked(menu, item, byPosition);
    if (!record) return false;
    // An id may be found deep in a submenu, and the cycle check must start from the menu that
    // directly holds the item.
    return applyLocked(byPosition ? menu : ownerOfLocked(menu, record), *record, info);
}

bool getMenuItemInfo(Menu menu, std::uint32_t item, bool byPosition, MenuItemInfo* out) {
    std::lock_guard<std::mutex> g(state().lock);
    MenuItemRecord* record = findItemLocked(menu, item, byPosition);
    if (!record || !out) return false;
    // With every field flagged, the result can be handed back to setMenuItemInfo for the same
    // item. Inserting it as a second item fails if it has a submenu, since that is already placed.
    out->fields = MenuItemInfo::kText | MenuItemInfo::kId | MenuItemInfo::kData | MenuItemInfo::kChecked |
                  MenuItemInfo::kSubmenu;
    out->text = record->text;
    out->id = record->id;
    out->data = record->data;
    out->checked = record->checked;
    out->submenu = record->submenu;
    return true;
}

std::int32_t getMenuItemCount(Menu menu) {
    std::lock_guard<std::mutex> g(state().lock);
    auto it = state().menus.find(menu);
    // An unknown menu gives -1, an empty one 0.
    return it == state().menus.end() ? -1 : std::int32_t(it->second.items.size());
}

Menu getSubMenu(Menu menu, std::int32_t position) {
    if (position < 0) return 0;
    std::lock_guard<std::mutex> g(state().lock);
    MenuItemRecord* record = findItemLocked(menu, std::uint32_t(position), true);
    // A result of 0 covers an unknown menu, a position past the end and an item without a submenu
    // alike.
    return record ? record->submenu : 0;
}

bool deleteMenu(Menu menu, std::uint32_t item, bool byPosition) {
    std::lock_guard<std::mutex> g(state().lock);
    MenuItemRecord* record = findItemLocked(menu, item, byPosition);
    if (!record) return false;
    const Menu owner = byPosition ? menu : ownerOfLocked(menu, record);
    std::vector<MenuItemRecord>& items = state().menus[owner].items;
    // Index and submenu are read before the erase, after which record no longer points at this
    // item.
    const std::size_t index = std::size_t(record - items.data());
    const Menu submenu = record->submenu;
    items.erase(items.begin() + std::ptrdiff_t(index));
    // Unlike clearing the submenu through setMenuItemInfo, deleting the item destroys the whole
    // tree below it.
    if (submenu) destroyMenuLocked(submenu);
    return true;
}

// The result tells whether the item was found, not whether it was checked before.
bool checkMenuItem(Menu menu, std::uint32_t item, bool byPosition, bool checked) {
    std::lock_guard<std::mutex> g(state().lock);
    MenuItemRecord* record = findItemLocked(menu, item, byPosition);
    if (!record) return false;
    record->checked = checked;
    return true;
}

}  // namespace plat::window
