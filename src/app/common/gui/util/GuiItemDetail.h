// The detail text of an item: what its abilities do, one hanging line each under the item
// screens' separator, shown in a notice window that goes away by itself. GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui::util {

// The lines for an item of category 1, 2, 5, 8 or 9 (an equipment id's name, an ability
// item's, or an item name read through its "r_itemwp" record); false, out empty, when it has
// no ability to tell of or the category is another.
bool formatItemDetail(char* out, std::size_t size, std::int32_t category, const FixedName& name);
// The notice with those lines; "$f_ite_mes_01" with sound 73 without any. Other categories
// do nothing. The window's id, -1 when none opened.
std::int32_t openItemDetail(std::int32_t category, const FixedName& name);
// A notice of the text, on the main menu's layer, gone once answered; an empty text (or null)
// says "$f_ite_mes_01" with sound 73. Its id, -1 when none opened.
std::int32_t showItemMessage(const char* text);
// The same for the bag entry of category at row; nothing for an empty entry.
std::int32_t openBagItemDetail(std::int32_t category, std::int32_t row);

}  // namespace vireo::gui::util
