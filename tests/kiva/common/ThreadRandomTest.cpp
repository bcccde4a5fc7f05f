#include <Kiva/Engine/Common/ThreadRandom.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace Varn::Kiva::Engine::Common;

// The published xorshift128 sequence from its published start values.
std::vector<std::uint32_t> referenceSequence(int n) {
    std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ (t ^ (t >> 8));
        out.push_back(w);
    }
    return out;
}

TEST(ThreadRandom, FirstOutputsMatchPublishedXorshift128) {
    SeedThreadRandom();
    const std::vector<std::uint32_t> ref = referenceSequence(1000);
    EXPECT_EQ(ref[0], 3701687786u);  // the first output of the published generator
    for (std::uint32_t v : ref) ASSERT_EQ(RandomUint32(), v);
}

TEST(ThreadRandom, EveryThreadStartsItsOwnSequenceUnseeded) {
    // The main thread is far along its sequence; fresh threads still start at the beginning
    // and do not disturb each other.
    for (int i = 0; i < 57; ++i) RandomUint32();
    const std::vector<std::uint32_t> ref = referenceSequence(5000);
    constexpr int kThreads = 4;
    std::vector<std::vector<std::uint32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&got, t] {
            for (int i = 0; i < 5000; ++i) got[t].push_back(RandomUint32());
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], ref) << "thread " << t;
}

TEST(ThreadRandom, UnitFloatStaysBelowOne) {
    SeedThreadRandom();
    const std::vector<std::uint32_t> ref = referenceSequence(20000);
    for (std::uint32_t w : ref) {
        const float f = RandomUnitFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_EQ(f, static_cast<float>(w >> 9) / 8388608.0f);
    }
}

TEST(ThreadRandom, RangeShortTable) {
    struct Case {
        std::int32_t lo, hi, min, max;
    };
    const Case cases[] = {
        {5, 5, 5, 5},
        {0, 100, 0, 99},
        {-10, 10, -10, 9},
        {0x10005, 0x1000A, 5, 9},  // arguments are taken as 16-bit values
        {10, 0, 1, 10},            // a reversed range mirrors: (hi, lo]
    };
    for (const Case& c : cases) {
        SeedThreadRandom();
        std::int32_t seenMin = 1 << 30, seenMax = -(1 << 30);
        for (int i = 0; i < 20000; ++i) {
            const std::int32_t v = RandomRangeShort(c.lo, c.hi);
            seenMin = std::min(seenMin, v);
            seenMax = std::max(seenMax, v);
        }
        EXPECT_EQ(seenMin, c.min) << c.lo << ".." << c.hi;
        EXPECT_EQ(seenMax, c.max) << c.lo << ".." << c.hi;
    }
}

TEST(ThreadRandom, RangeShortFollowsTheOutputWord) {
    SeedThreadRandom();
    const std::vector<std::uint32_t> ref = referenceSequence(100);
    for (std::uint32_t w : ref) {
        ASSERT_EQ(RandomRangeShort(-7, 300), -7 + static_cast<std::int32_t>((307u * (w & 0xFFFFu)) >> 16));
    }
    // The widest range cannot overflow: the 16-bit output word scales 65535 at most.
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t v = RandomRangeShort(-32768, 32767);
        ASSERT_GE(v, -32768);
        ASSERT_LE(v, 32766);
    }
}

}  // namespace
