// The database's quicksort: sorted results for inputs of every small shape, and the exact
// placement of equal keys the menus show.
#include <app/common/db/api/DatabaseSort.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace vireo::db::test {
namespace {

using Item = std::pair<int, int>;  // key, original place

std::vector<Item> sorted(std::vector<Item> v) {
    quickSort(
        std::int32_t(v.size()), [&](std::int32_t a, std::int32_t b) { return v[std::size_t(a)].first < v[std::size_t(b)].first; },
        [&](std::int32_t a, std::int32_t b) { std::swap(v[std::size_t(a)], v[std::size_t(b)]); });
    return v;
}

TEST(DatabaseSort, EveryShapeComesOutOrderedAndWhole) {
    std::mt19937 random(7);
    for (int n = 0; n <= 40; ++n) {
        for (int round = 0; round < 20; ++round) {
            std::vector<Item> v;
            for (int i = 0; i < n; ++i) v.push_back({int(random() % (round % 3 == 0 ? 3 : 100)), i});
            if (round == 1) std::sort(v.begin(), v.end());
            if (round == 2) std::sort(v.rbegin(), v.rend());
            const std::vector<Item> out = sorted(v);
            ASSERT_TRUE(std::is_sorted(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.first < b.first; }))
                << n << " " << round;
            std::vector<Item> a = v, b = out;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "a record lost or doubled";
        }
    }
}

TEST(DatabaseSort, EqualKeysLandWhereTheSwapsPutThem) {
    // Followed through the swaps by hand: the middle 1 (place 2) is the first pivot and the
    // first 1 (place 0) ends behind the others.
    const std::vector<Item> in = {{1, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}};
    const std::vector<Item> expected = {{0, 1}, {1, 2}, {1, 3}, {1, 0}, {2, 4}};
    EXPECT_EQ(expected, sorted(in));
}

}  // namespace
}  // namespace vireo::db::test
