/*
 * Sorts arrays in place by recursive partitioning; both entry points turn away null or short
 * arrays and pass sortRange inclusive bounds.
 */
#include "QuickSort.h"

#include <utility>

namespace Gf {

namespace {

// Lomuto partition around the middle element, moved to the end first; then both sides.
template <class T, class Compare>
void sortRange(T* a, std::int32_t lo, std::int32_t hi, Compare compare) {
    if (lo >= hi) return;
    const std::int32_t mid = lo + (hi - lo) / 2;
    std::swap(a[mid], a[hi]);
    std::int32_t store = lo;
    for (std::int32_t i = lo; i < hi; ++i) {
        // Up to here a[lo..store-1] compare less than the pivot in a[hi] and a[store..i-1] do not.
        if (compare(a[i], a[hi]) < 0) {
            std::swap(a[i], a[store]);
            ++store;
        }
    }
    // Puts the pivot in its final place, so neither recursive call includes it.
    std::swap(a[store], a[hi]);
    sortRange(a, lo, store - 1, compare);
    sortRange(a, store + 1, hi, compare);
}

}  // namespace

void quickSort16(QuickSortRecord16* records, std::int32_t count, QuickSortCompare16 compare) {
    if (records == nullptr || count < 2) return;
    sortRange(records, 0, count - 1, compare);
}

void quickSort32(std::uint32_t* values, std::int32_t count, QuickSortCompare32 compare) {
    if (values == nullptr || count < 2) return;
    sortRange(values, 0, count - 1, compare);
}

}  // namespace Gf
