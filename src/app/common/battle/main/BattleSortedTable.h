// Sorted tables of 24-byte entries that begin with a FixedName (the learned ability tables):
// an in-place quicksort and a binary search, both taking the entry size as a named constant so
// the layout stays the same on every target. The comparison returns below 0, 0 or above 0.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <cstring>

namespace vireo::battle {

constexpr std::size_t kSortedEntrySize = 24;

using SortedEntryCompare = std::int32_t (*)(const void* a, const void* b);

// FixedName order of the names at the start of two entries.
inline std::int32_t compareFixedName24(const void* a, const void* b) {
    FixedName x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return FixedName::compare(x, y);
}

// Entries lo..hi inclusive: the middle entry is the pivot, swapped to the front; entries below
// it gather after it; the left part recurses and the right part loops.
inline void quickSort24(void* array, std::int32_t lo, std::int32_t hi, SortedEntryCompare compare) {
    std::uint8_t* base = static_cast<std::uint8_t*>(array);
    const auto at = [base](std::int32_t i) { return base + std::size_t(i) * kSortedEntrySize; };
    const auto swap = [&](std::int32_t i, std::int32_t j) {
        if (i == j) return;
        std::uint8_t t[kSortedEntrySize];
        std::memcpy(t, at(i), kSortedEntrySize);
        std::memcpy(at(i), at(j), kSortedEntrySize);
        std::memcpy(at(j), t, kSortedEntrySize);
    };
    while (lo < hi) {
        swap(lo, lo + (hi - lo) / 2);
        std::int32_t last = lo;
        for (std::int32_t i = lo + 1; i <= hi; ++i)
            if (compare(at(i), at(lo)) < 0) swap(++last, i);
        swap(lo, last);
        quickSort24(array, lo, last - 1, compare);
        lo = last + 1;
    }
}

// Entries in [lo, count): compare(entry, key) 0 copies the entry to out (may be null) and
// answers 1; below 0 searches right of the entry, above 0 left of it. 0 when none matches.
inline std::int32_t binarySearch24(const void* array, std::int32_t lo, std::int32_t count, SortedEntryCompare compare,
                                   const void* key, void* out) {
    const std::uint8_t* base = static_cast<const std::uint8_t*>(array);
    std::int32_t hi = count - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::uint8_t* entry = base + std::size_t(mid) * kSortedEntrySize;
        const std::int32_t c = compare(entry, key);
        if (c == 0) {
            if (out != nullptr) std::memcpy(out, entry, kSortedEntrySize);
            return 1;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

}  // namespace vireo::battle
