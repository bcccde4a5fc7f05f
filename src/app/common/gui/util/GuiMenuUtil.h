// Menu helpers over the party's item bags.
#pragma once
#include <cstdint>

namespace vireo::gui::util {

// Among the item bags 1, 9 and 5 in that order, starting at kind (-1 counts as 1), the first
// holding items beyond its current size; -1 when none does, or for another kind.
std::int32_t findNonEmptyCategory(std::int32_t kind);

// The map text to show for a text id: "$amhc_lock_c" in place of "$fl_map_cs_mn" while the
// story record "h_ac_AD0400_a" has not set its first flag bit; any other id (or null) as it is.
const char* resolveLockedMapText(const char* textId);

}  // namespace vireo::gui::util
