#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

namespace {

// Needs the unseeded state of a new process: the draws run in a fresh child process of this
// program (the "threadsafe" death-test style starts one), which ends with 0 when they match.
TEST(GfProgramRandom, UnseededStartsFromTheDefaultSeed) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::mt19937 reference;  // seed 5489
            int mismatch = -1;
            for (int i = 0; i < 2000 && mismatch < 0; ++i)
                if (Gf::randomUint() != reference()) mismatch = i;
            if (mismatch >= 0) std::fprintf(stderr, "draw %d differs", mismatch);
            std::exit(mismatch < 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(GfProgramRandom, MatchesPublishedMt19937) {
    Gf::randomSeed(5489u);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = Gf::randomUint();
    EXPECT_EQ(v, 4123659995u);  // the published check value

    for (std::uint32_t seed : {0u, 1u, 19650218u, 0xFFFFFFFFu}) {
        Gf::randomSeedAll(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(Gf::randomUint(), reference()) << seed << " #" << i;
    }
}

TEST(GfProgramRandom, FloatSpansBothEnds) {
    Gf::randomSeed(42u);
    std::mt19937 reference(42u);
    for (int i = 0; i < 1000; ++i) {
        const float f = Gf::randomFloat();
        ASSERT_EQ(f, static_cast<float>(reference() / 4294967295.0));
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(GfProgramRandom, IndexTable) {
    struct Case {
        std::int32_t n, min, max;
    };
    const Case cases[] = {
        {1, 0, 0}, {0, 0, 0}, {2, 0, 1}, {10, 0, 9}, {-3, -2, 0},
    };
    for (const Case& c : cases) {
        Gf::randomSeed(7u);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 5000; ++i) seen.insert(Gf::randomIndex(c.n));
        EXPECT_EQ(*seen.begin(), c.min) << c.n;
        EXPECT_EQ(*seen.rbegin(), c.max) << c.n;
        EXPECT_EQ(static_cast<std::int32_t>(seen.size()), c.max - c.min + 1) << c.n;
    }
    // The scaling keeps the high bits: the value follows the output word.
    Gf::randomSeed(99u);
    std::mt19937 reference(99u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Gf::randomIndex(1000), static_cast<std::int32_t>(reference() * 1000.0 / 4294967296.0));
    }
}

TEST(GfProgramRandom, RangeTable) {
    struct Case {
        std::int32_t start, end, min, max;
    };
    const Case cases[] = {
        {5, 5, 5, 5}, {0, 1, 0, 1}, {-4, 3, -4, 3}, {100, 102, 100, 102},
        {3, 0, 2, 3},  // reversed: span -2 moves from start toward end
    };
    for (const Case& c : cases) {
        Gf::randomSeed(11u);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 5000; ++i) seen.insert(Gf::randomRange(c.start, c.end));
        EXPECT_EQ(*seen.begin(), c.min) << c.start << ".." << c.end;
        EXPECT_EQ(*seen.rbegin(), c.max) << c.start << ".." << c.end;
    }
    // The widest range does not overflow.
    Gf::randomSeed(3u);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t v = Gf::randomRange(INT32_MIN, INT32_MAX);
        ASSERT_GE(v, INT32_MIN);
        ASSERT_LE(v, INT32_MAX);
    }
}

}  // namespace
