// Menu helpers over the party's item bags.
#pragma once
#include <cstdint>

namespace vireo::gui::util {

// Among the item bags 1, 9 and 5 in that order, starting at kind (-1 counts as 1), the first
// holding items beyond its current size; -1 when none does, or for another kind.
std::int32_t findNonEmptyCategory(std::int32_t kind);

}  // namespace vireo::gui::util
