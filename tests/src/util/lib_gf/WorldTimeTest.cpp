// The in-game clock's value: building from calendar parts with carries and borrows, the
// readings, the difference of two clock readings over the day circle, and the fractions.
#include <gtest/gtest.h>
#include <util/lib_gf/WorldTime.h>
#include <limits>

namespace {

using Gf::WorldTime;

// One row of the build table: the parts passed in, the ticks they must give, and the readings
// taken back. The r fields differ from the inputs where parts carry.
struct BuildCase {
    std::uint32_t day, hour, minute;
    // Signed, unlike the other parts, so that a row can borrow: 1 hour and -1 second is 3,599
    // seconds, read as 0:59:59.
    std::int32_t second;
    // There are 12,500 ticks to a second and 1,080,000,000 to a day. Day 1, 2:03:04 is 93,784
    // seconds, which gives 1,172,300,000.
    std::int64_t ticks;
    std::uint32_t rDay, rHour, rMinute, rSecond;
};

TEST(WorldTime, BuildsFromCalendarPartsWithCarriesAndBorrows) {
    const BuildCase cases[] = {
        {1, 2, 3, 4, 1172300000, 1, 2, 3, 4},
        {0, 25, 0, 0, 1125000000, 1, 1, 0, 0},          // the same as day 1, 01:00
        {1, 1, 0, 0, 1125000000, 1, 1, 0, 0},
        {0, 1, 0, -1, 3599 * 12500, 0, 0, 59, 59},       // a negative second borrows
        {0, 0, 90, 0, 90 * 60 * 12500, 0, 1, 30, 0},
        {0, 0, 0, -1, 0, 0, 0, 0, 0},                   // before day 0: 0, never a far future
        {0, 0, 0, -86400 * 3, 0, 0, 0, 0, 0},
        {30000, 0, 0, 0, 30000LL * 1080000000, 30000, 0, 0, 0},
        {65535, 0, 0, 0, 65535LL * 1080000000, 0, 0, 0, 0},  // the day wraps at 65,535
        {65536, 0, 0, 0, 65536LL * 1080000000, 1, 0, 0, 0},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << " " << c.hour << ":" << c.minute << ":" << c.second);
        // A non-zero start value, so the rows that expect 0 show that the result was written.
        WorldTime out(123);
        WorldTime& back = WorldTime::fromDayHourMinuteSecond(out, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(&out, &back);
        EXPECT_EQ(c.ticks, out.ticks);
        // The reading wraps, not the count: 65,535 days keep their full ticks, yet read as day 0,
        // and 65,536 as day 1.
        EXPECT_EQ(c.rDay, WorldTime::getDay(out));
        EXPECT_EQ(c.rHour, WorldTime::getHour(out));
        EXPECT_EQ(c.rMinute, WorldTime::getMinute(out));
        EXPECT_EQ(c.rSecond, WorldTime::getSecond(out));
    }
}

// The largest parts a script can pass: the product of the seconds and 300,000 passes 2^63 and
// keeps its unsigned value, divided as the first form did (no signed overflow).
TEST(WorldTime, TheLargestPartsKeepTheUnsignedProduct) {
    const std::uint32_t big = 0xFFFFFFFFu;
    const std::uint64_t seconds = std::uint64_t(big) * 86400 + std::uint64_t(big) * 3600 + std::uint64_t(big) * 60 +
                                  std::uint64_t(0x7FFFFFFF);
    // The multiplication wraps modulo 2^64 and must come before the division by 24. Multiplying by
    // 12,500 at once is the same for ordinary times but gives another value once the product has
    // wrapped.
    const std::uint64_t expected = seconds * 300000u / 24u;
    EXPECT_EQ(expected, std::uint64_t(WorldTime::fromDayHourMinuteSecond(big, big, big, 0x7FFFFFFF).ticks));
    const std::uint64_t dayOnly = std::uint64_t(big) * 86400 * 300000u / 24u;
    EXPECT_EQ(dayOnly, std::uint64_t(WorldTime::fromDayHourMinuteSecond(big, 0, 0, 0).ticks));
    // Just below the product's wrap the count is the plain seconds x 12,500.
    const std::uint32_t days = std::uint32_t((std::uint64_t(1) << 63) / 300000u / 86400u);
    // days is 355,839,970, the largest whole number of days whose seconds times 300,000 stay below
    // 2^63.
    EXPECT_EQ(std::int64_t(days) * 1080000000LL, WorldTime::fromDayHourMinuteSecond(days, 0, 0, 0).ticks);
}

// The result runs from the first clock reading to the second, the short way round, with the days
// left out: day 4, 23:00 to day 9, 01:00 is 2 hours, 90,000,000 ticks. At exactly 12 hours the
// sign follows the plain order of the hours, so 6 to 18 is positive and 18 to 6 negative. Ticks
// 1,000 and 12,499 both lie in second 0 and differ by 0.
TEST(WorldTime, ClockDifferenceWrapsIntoHalfADayAndIgnoresSubSeconds) {
    struct Case {
        WorldTime from, to;
        std::int64_t difference;
    } const cases[] = {
        {WorldTime::fromDayHourMinuteSecond(4, 23, 0, 0), WorldTime::fromDayHourMinuteSecond(9, 1, 0, 0), 90000000},
        {WorldTime::fromDayHourMinuteSecond(0, 1, 0, 0), WorldTime::fromDayHourMinuteSecond(0, 23, 0, 0), -90000000},
        {WorldTime::fromDayHourMinuteSecond(0, 6, 0, 0), WorldTime::fromDayHourMinuteSecond(0, 18, 0, 0), 540000000},
        {WorldTime::fromDayHourMinuteSecond(0, 18, 0, 0), WorldTime::fromDayHourMinuteSecond(0, 6, 0, 0), -540000000},
        {WorldTime(1000), WorldTime(12499), 0},
        {WorldTime(WorldTime::kTicksPerDay * 3 + 5), WorldTime(WorldTime::kTicksPerDay + 12000), 0},
        {WorldTime(0), WorldTime(12500), 12500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.ticks << " -> " << c.to.ticks);
        EXPECT_EQ(c.difference, WorldTime::clockDifference(c.from, c.to));
    }
}

TEST(WorldTime, FractionsAndSeconds) {
    EXPECT_FLOAT_EQ(0.75f, WorldTime::getDayFraction(WorldTime::fromDayHourMinuteSecond(3, 18, 0, 0)));
    // Measured within the current hour, so the 10 whole hours do not count and 30 minutes give
    // 0.5.
    EXPECT_FLOAT_EQ(0.5f, WorldTime::getHourFraction(WorldTime::fromDayHourMinuteSecond(0, 10, 30, 0)));
    EXPECT_EQ(0.0f, WorldTime::getDayFraction(WorldTime::fromDayHourMinuteSecond(7, 0, 0, 0)));
    EXPECT_EQ(86400.0f, WorldTime::toSeconds(WorldTime::fromDayHourMinuteSecond(1, 0, 0, 0)));
    // Parts of a second are kept here, unlike in clockDifference: 18,750 / 12,500 = 1.5.
    EXPECT_EQ(1.5f, WorldTime::toSeconds(WorldTime(18750)));
}

TEST(WorldTime, ComparesAndAddsAsTickCounts) {
    const WorldTime six = WorldTime::fromDayHourMinuteSecond(0, 6, 0, 0);
    const WorldTime hour = WorldTime::fromDayHourMinuteSecond(0, 1, 0, 0);
    EXPECT_EQ(WorldTime::fromDayHourMinuteSecond(0, 7, 0, 0), six + hour);
    EXPECT_EQ(WorldTime::fromDayHourMinuteSecond(0, 5, 0, 0), six - hour);
    EXPECT_TRUE(hour < six);
    EXPECT_TRUE(six <= six);
    EXPECT_TRUE(six > hour);
    EXPECT_TRUE(six != hour);
    WorldTime t = six;
    t += hour;
    t -= WorldTime(WorldTime::kTicksPerMinute);
    EXPECT_EQ(WorldTime::fromDayHourMinuteSecond(0, 6, 59, 0), t);
    EXPECT_TRUE(WorldTime(45000000) == std::int64_t(45000000));
}

}  // namespace

// Times read from saved data may be anything: sums and differences wrap instead of overflowing.
TEST(WorldTime, ArithmeticWrapsAtTheEndsOfTheCount) {
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    // Minus the least value is 2^63, one more than the largest signed count, so it wraps back to
    // the least.
    EXPECT_EQ((WorldTime(0) - WorldTime(kLeast)).ticks, kLeast);
    EXPECT_EQ((WorldTime(kMost) + WorldTime(1)).ticks, kLeast);
    WorldTime t(kLeast);
    t -= WorldTime(1);
    EXPECT_EQ(t.ticks, kMost);
    t += WorldTime(2);
    EXPECT_EQ(t.ticks, kLeast + 1);
    // A negative difference stays negative; the clamp to 0 belongs to building from calendar
    // parts.
    EXPECT_EQ((WorldTime(5) - WorldTime(7)).ticks, -2);
}
