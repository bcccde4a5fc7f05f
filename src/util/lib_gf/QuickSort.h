// Recursive quicksorts over small arrays: 16-byte records with a comparison callback, and
// 32-bit values with one. The middle element is the pivot and the elements that compare less
// than it go before it; the order of equal elements is this algorithm's, not a stable one.
#pragma once
#include <cstdint>

namespace Gf {

struct QuickSortRecord16 {
    std::uint32_t words[4];
};
static_assert(sizeof(QuickSortRecord16) == 16, "quickSort16 sorts 16-byte records");

// Negative when a sorts before b, 0 when equal, positive after.
using QuickSortCompare16 = int (*)(const QuickSortRecord16& a, const QuickSortRecord16& b);
using QuickSortCompare32 = int (*)(std::uint32_t a, std::uint32_t b);

// Sorts records [0, count); nothing for a count below 2.
void quickSort16(QuickSortRecord16* records, std::int32_t count, QuickSortCompare16 compare);
void quickSort32(std::uint32_t* values, std::int32_t count, QuickSortCompare32 compare);

}  // namespace Gf
