// The quicksorts: every permutation of a small array and seeded arrays with duplicates come
// out ordered as std::sort orders them, with the records' other words carried along.
#include <util/lib_gf/QuickSort.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

int byFirstWord(const Gf::QuickSortRecord16& a, const Gf::QuickSortRecord16& b) {
    return a.words[0] < b.words[0] ? -1 : a.words[0] > b.words[0] ? 1 : 0;
}
int descending(std::uint32_t a, std::uint32_t b) { return a > b ? -1 : a < b ? 1 : 0; }

TEST(GfQuickSortTest, EveryPermutationAndSeededArraysComeOutOrdered) {
    std::vector<std::uint32_t> p = {1, 2, 2, 3, 5, 8};
    do {
        std::vector<Gf::QuickSortRecord16> r;
        for (std::uint32_t v : p) r.push_back({{v, v * 10u, 0u, 7u}});
        Gf::quickSort16(r.data(), std::int32_t(r.size()), &byFirstWord);
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (i > 0) {
                EXPECT_LE(r[i - 1].words[0], r[i].words[0]);
            }
            EXPECT_EQ(r[i].words[1], r[i].words[0] * 10u);
        }
    } while (std::next_permutation(p.begin(), p.end()));
    std::mt19937 rng(11);
    for (int n : {0, 1, 2, 19, 200}) {
        std::vector<std::uint32_t> v(static_cast<std::size_t>(n), 0u);
        for (auto& x : v) x = rng() % 7;
        std::vector<std::uint32_t> expected = v;
        std::sort(expected.begin(), expected.end(), [](std::uint32_t a, std::uint32_t b) { return a > b; });
        Gf::quickSort32(v.data(), n, &descending);
        EXPECT_EQ(v, expected) << n;
    }
    Gf::quickSort16(nullptr, 5, &byFirstWord);  // nothing to sort
}

}  // namespace
