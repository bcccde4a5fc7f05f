/*
 * Recomputes, with its own MD5 digest of clock and counter, the values the time-seeded random
 * functions should return. Each test freezes time with a ManualClock, draws one value, searches
 * for the counter that explains it, and then predicts later draws from the counters that follow.
 * The word, half-word and float checks differ in which digest bytes or bits they keep.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <app/common/io/TimeSeededRandom.h>
#include <plat/os/Clock.h>
#include <util/lib_gf/Md5.h>

using namespace vireo::io;

namespace {

// The hashed message is eight bytes, clock before counter, each low byte first: clock 0x01020304
// starts it with 04 03 02 01 on any host.
void digest(std::uint32_t clock, std::uint32_t counter, std::uint8_t out[16]) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = std::uint8_t(clock >> (8 * i));
        bytes[4 + i] = std::uint8_t(counter >> (8 * i));
    }
    Gf::Md5 md5;
    md5.update(bytes, 8);
    md5.final(out);
}

std::uint32_t wordOf(std::uint32_t clock, std::uint32_t counter) {
    std::uint8_t d[16];
    digest(clock, counter, d);
    return std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 | std::uint32_t(d[3]) << 24;
}

// Byte 4 is the high half and byte 0 the low one, so d[4] = 2 and d[0] = 3 give 515.
std::uint32_t halfWordOf(std::uint32_t clock, std::uint32_t counter) {
    std::uint8_t d[16];
    digest(clock, counter, d);
    return std::uint32_t(d[4]) * 256 + d[0];
}

// The counters are program-wide: each case starts from, and leaves, counters at 0.
class TimeSeededRandom : public ::testing::Test {
protected:
    void SetUp() override { vireo::io::testing::resetRandomCounters(); }
    void TearDown() override { vireo::io::testing::resetRandomCounters(); }
};

// The counter value whose digest gave value at this clock, or 0.
template <class F>
std::uint32_t findCounter(F of, std::uint32_t clock, std::uint32_t value) {
    // Starting at 1 keeps 0 free to mean that no counter matched.
    for (std::uint32_t c = 1; c < 200000; ++c) {
        if (of(clock, c) == value) return c;
    }
    return 0;
}

}  // namespace

TEST_F(TimeSeededRandom, WordIsTheDigestOfClockAndCounter) {
    plat::os::testing::ManualClock clock(123456789);
    const std::uint32_t ms = plat::os::milliseconds();
    std::uint32_t first = randomWord();
    std::uint32_t c = findCounter(wordOf, ms, first);
    ASSERT_NE(0u, c);
    EXPECT_EQ(wordOf(ms, c + 1), randomWord());
    clock.AdvanceMilliseconds(1);
    // Moving the clock does not restart the counter: the third draw hashes ms + 1 with c + 2.
    EXPECT_EQ(wordOf(ms + 1, c + 2), randomWord());
}

TEST_F(TimeSeededRandom, HalfWordTakesDigestBytesFourAndZero) {
    plat::os::testing::ManualClock clock(5000000);
    const std::uint32_t ms = plat::os::milliseconds();
    std::uint32_t first = randomHalfWord();
    EXPECT_LE(first, 65535u);
    std::uint32_t c = findCounter(halfWordOf, ms, first);
    ASSERT_NE(0u, c);
    EXPECT_EQ(halfWordOf(ms, c + 1), randomHalfWord());
    EXPECT_EQ(halfWordOf(ms, c + 2), randomHalfWord());
}

TEST_F(TimeSeededRandom, UnitFloatUsesTwentyThreeBitsAndNeverReachesOne) {
    plat::os::testing::ManualClock clock(777000);
    const std::uint32_t ms = plat::os::milliseconds();
    std::uint32_t c = findCounter(wordOf, ms, randomWord());
    ASSERT_NE(0u, c);
    float f = randomUnitFloat();
    // 8388608 is 2^23, so a 23-bit value divides exactly in a float and can be compared with
    // EXPECT_EQ.
    EXPECT_EQ(float(wordOf(ms, c + 1) & 0x7FFFFF) / 8388608.0f, f);
    // The largest mantissa gives the largest value, which stays below 1.
    EXPECT_LT(float(0x7FFFFF) / 8388608.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) {
        float v = randomUnitFloat();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}
