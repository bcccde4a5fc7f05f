// The database's one quicksort over records reached by index: the middle record is swapped
// to the front as pivot, every later record comparing below it is swapped forward, the pivot
// goes to its place, then both sides are sorted (the left first kept aside, the right by the
// loop). Not stable: records that compare equal end where the swaps leave them, which is
// what callers that show the order (bags, the monster list) rely on staying the same.
// less (i, j): record i sorts before record j. swap (i, j) exchanges two records.
#pragma once
#include <cstdint>
#include <vector>

namespace vireo::db {

template <class Less, class Swap>
void quickSort(std::int32_t count, Less less, Swap swap) {
    if (count < 2) return;
    struct Range {
        std::int32_t lo, hi;
    };
    std::vector<Range> pending{{0, count - 1}};
    while (!pending.empty()) {
        Range r = pending.back();
        pending.pop_back();
        while (r.lo < r.hi) {
            swap(r.lo, (r.lo + r.hi) / 2);
            std::int32_t last = r.lo;
            for (std::int32_t i = r.lo + 1; i <= r.hi; ++i)
                if (less(i, r.lo)) swap(++last, i);
            swap(r.lo, last);
            pending.push_back({r.lo, last - 1});
            r.lo = last + 1;
        }
    }
}

}  // namespace vireo::db
