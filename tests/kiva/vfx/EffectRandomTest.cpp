/*
 * Compares the engine's effect generator with std::mt19937 under the same seed. The reference
 * drops its first word before the comparison, since the engine's stream starts at the second. On
 * that base the tests check the raw words, the bounds of the range draws, the extra word that
 * decides a sign, and the sharing of one generator by two threads.
 */
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using Varn::Kiva::Engine::Vfx::Common::EffectRandom;

TEST(EffectRandom, StreamIsTheReferenceGeneratorWithoutItsFirstOutput) {
    for (std::uint32_t seed : {5489u, 1u, 0xDEADBEEFu}) {
        EffectRandom random;
        random.Seed(seed);
        std::mt19937 reference(seed);
        reference();  // dropped
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(random.Next(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(EffectRandom, RangesStayInsideTheirBounds) {
    EffectRandom random(77);
    // The cases fit masking a word to the bound's bit width and redrawing while value - 1 > bound.
    // Bound 5 has mask 7 and leaves 1 to 6; bound 8 has mask 15 and leaves 1 to 9. For 7 and 1 the
    // mask itself caps the result at the bound.
    const struct {
        std::uint32_t bound, low, high;
    } cases[] = {{7, 1, 7}, {5, 1, 6}, {0, 0, 0}, {1, 1, 1}, {8, 1, 9}};
    for (const auto& c : cases) {
        std::set<std::uint32_t> seen;
        for (int i = 0; i < 4000; ++i) {
            const std::uint32_t r = random.NextRange(c.bound);
            ASSERT_GE(r, c.low) << c.bound;
            ASSERT_LE(r, c.high) << c.bound;
            seen.insert(r);
        }
        EXPECT_EQ(seen.size(), c.high - c.low + 1) << "every value turns up, bound " << c.bound;
    }
}

TEST(EffectRandom, SignedRangeNegatesOnAnOddFollowingDraw) {
    EffectRandom random(99);
    std::mt19937 reference(99);
    reference();
    for (int i = 0; i < 500; ++i) {
        const std::uint32_t bound = 7;
        const std::int32_t r = random.NextSignedRange(bound);
        std::uint32_t expected;
        do {
            // A masked 0 wraps to 0xFFFFFFFF in the unsigned subtraction, so it is drawn again; 1
            // to 7 pass.
            expected = reference() & 7;
        } while (expected - 1 > 7);
        const bool odd = reference() & 1;
        ASSERT_EQ(r, odd ? -static_cast<std::int32_t>(expected) : static_cast<std::int32_t>(expected)) << i;
    }
}

TEST(EffectRandom, TwoThreadsShareTheStreamWithoutDrawingAWordTwice) {
    constexpr int kDraws = 100000;
    EffectRandom random(5489);
    std::vector<std::uint32_t> a(kDraws), b(kDraws);
    std::thread first([&] {
        for (auto& v : a) v = random.Next();
    });
    std::thread second([&] {
        for (auto& v : b) v = random.Next();
    });
    first.join();
    second.join();
    std::vector<std::uint32_t> drawn(a);
    drawn.insert(drawn.end(), b.begin(), b.end());
    std::mt19937 reference(5489);
    reference();
    std::vector<std::uint32_t> expected(2 * kDraws);
    for (auto& v : expected) v = reference();
    // How the threads interleave is not fixed, so both sides are sorted. A word drawn twice or
    // lost would still show.
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(drawn == expected) << "together the threads drew exactly the first 200,000 words";
}

}  // namespace
