// Menus as an in-memory tree: a menu bar or popup menu holds items in order; an item has a
// UTF-16 caption, a command id, item data, a check mark and optionally a submenu. Items are
// inserted and deleted by position; item lookups work by position or by command id, the
// latter searching submenus depth first. Deleting an item or destroying a menu destroys the
// submenus under it.
#pragma once
#include <plat/window/Window.h>

#include <cstdint>
#include <string>

namespace plat::window {

struct MenuItemInfo {
    // Which fields Insert/Set use (Get fills all of them).
    enum Field : std::uint32_t { kText = 1, kId = 2, kData = 4, kChecked = 8, kSubmenu = 16 };
    std::uint32_t fields = 0;
    std::u16string text;
    std::uint32_t id = 0;
    std::uintptr_t data = 0;
    bool checked = false;
    Menu submenu = 0;
};

Menu createMenu();       // a menu bar
Menu createPopupMenu();  // a popup
bool destroyMenu(Menu menu);
bool isMenu(Menu menu);
// Inserts before position (at the end when position is -1 or the count); false for an unknown
// menu, a position past the end, or a submenu that is unknown or already placed elsewhere.
bool insertMenuItem(Menu menu, std::int32_t position, const MenuItemInfo& info);
// Changes the item at position (byPosition) or with that command id (searching submenus).
bool setMenuItemInfo(Menu menu, std::uint32_t item, bool byPosition, const MenuItemInfo& info);
bool getMenuItemInfo(Menu menu, std::uint32_t item, bool byPosition, MenuItemInfo* out);
// -1 for an unknown menu.
std::int32_t getMenuItemCount(Menu menu);
// The submenu of the item at position, 0 when none.
Menu getSubMenu(Menu menu, std::int32_t position);
// Deletes the item (by position or command id) and destroys its submenu.
bool deleteMenu(Menu menu, std::uint32_t item, bool byPosition);
bool checkMenuItem(Menu menu, std::uint32_t item, bool byPosition, bool checked);

}  // namespace plat::window
