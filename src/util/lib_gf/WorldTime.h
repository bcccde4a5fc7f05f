// The in-game clock's value: a signed 64-bit count of ticks, 12,500 per in-game second, so one
// in-game day is 1,080,000,000 ticks; day 0 hour 0 is tick 0. A point in time and a length of
// time have the same form. Built from calendar parts, a time before day 0 becomes 0.
#pragma once
#include <cstdint>

namespace Gf {

struct WorldTime {
    static constexpr std::int64_t kTicksPerSecond = 12500;
    static constexpr std::int64_t kTicksPerMinute = kTicksPerSecond * 60;
    static constexpr std::int64_t kTicksPerHour = kTicksPerMinute * 60;
    static constexpr std::int64_t kTicksPerDay = kTicksPerHour * 24;
    static constexpr std::int64_t kTicksPerHalfDay = kTicksPerDay / 2;
    // The program's frame, cutscene and sound unit: 300,000 per second, 24 of them per world tick.
    static constexpr std::int64_t kFrameTicksPerSecond = 300000;

    std::int64_t ticks = 0;

    constexpr WorldTime() = default;
    // Implicit: tick counts and world times mix freely in comparisons and sums.
    constexpr WorldTime(std::int64_t t) : ticks(t) {}

    // (day x 86,400 + hour x 3,600 + minute x 60 + second) x 300,000 / 24. No part is held to
    // its range (an hour of 25 carries into the next day, a negative second borrows); a total
    // before day 0 gives 0.
    static constexpr WorldTime fromDayHourMinuteSecond(std::uint32_t day, std::uint32_t hour, std::uint32_t minute,
                                                       std::int32_t second) {
        const std::int64_t seconds = std::int64_t(day) * 86400 + std::int64_t(hour) * 3600 +
                                     std::int64_t(minute) * 60 + std::int64_t(second);
        // A total before day 0 is 0. Otherwise the product is taken modulo 2^64 as unsigned (a
        // signed product would overflow for the largest days), so every total of 0 and above
        // keeps the unsigned value of the time's first form.
        if (seconds < 0) return WorldTime(0);
        return WorldTime(std::int64_t(std::uint64_t(seconds) * std::uint64_t(kFrameTicksPerSecond) / 24u));
    }
    // The builder's form that writes into the caller's value and hands it back.
    static WorldTime& fromDayHourMinuteSecond(WorldTime& out, std::uint32_t day, std::uint32_t hour,
                                              std::uint32_t minute, std::int32_t second) {
        out = fromDayHourMinuteSecond(day, hour, minute, second);
        return out;
    }

    // The day number, wrapping after 65,534 (65,535 days read 0).
    static constexpr std::uint32_t getDay(WorldTime t) { return std::uint32_t(unsignedTicks(t) / kTicksPerDay % 65535); }
    static constexpr std::uint32_t getHour(WorldTime t) { return std::uint32_t(unsignedTicks(t) / kTicksPerHour % 24); }
    static constexpr std::uint32_t getMinute(WorldTime t) {
        return std::uint32_t(unsignedTicks(t) / kTicksPerMinute % 60);
    }
    static constexpr std::uint32_t getSecond(WorldTime t) {
        return std::uint32_t(unsignedTicks(t) / kTicksPerSecond % 60);
    }
    // Fractions of the current day and hour in [0, 1); the time in in-game seconds.
    static float getDayFraction(WorldTime t) {
        return float(double(unsignedTicks(t) % kTicksPerDay) / double(kTicksPerDay));
    }
    static float getHourFraction(WorldTime t) {
        return float(double(unsignedTicks(t) % kTicksPerHour) / double(kTicksPerHour));
    }
    static float toSeconds(WorldTime t) { return float(double(unsignedTicks(t)) / double(kFrameTicksPerSecond) * 24.0); }

    // The time of day in whole seconds, in ticks (the day count and the ticks below a second dropped).
    static constexpr std::int64_t timeOfDay(WorldTime t) {
        return (std::int64_t(getHour(t)) * 3600 + std::int64_t(getMinute(t)) * 60 + getSecond(t)) *
               kFrameTicksPerSecond / 24;
    }
    // to's time of day minus from's, wrapped into half a day either way (exactly half a day
    // keeps its sign).
    static constexpr std::int64_t clockDifference(WorldTime from, WorldTime to) {
        const std::int64_t d = timeOfDay(to) - timeOfDay(from);
        if (d > kTicksPerHalfDay) return d - kTicksPerDay;
        if (d < -kTicksPerHalfDay) return d + kTicksPerDay;
        return d;
    }

    friend constexpr bool operator==(WorldTime a, WorldTime b) { return a.ticks == b.ticks; }
    friend constexpr bool operator!=(WorldTime a, WorldTime b) { return a.ticks != b.ticks; }
    friend constexpr bool operator<(WorldTime a, WorldTime b) { return a.ticks < b.ticks; }
    friend constexpr bool operator<=(WorldTime a, WorldTime b) { return a.ticks <= b.ticks; }
    friend constexpr bool operator>(WorldTime a, WorldTime b) { return a.ticks > b.ticks; }
    friend constexpr bool operator>=(WorldTime a, WorldTime b) { return a.ticks >= b.ticks; }
    // Sums and differences wrap like the clock's unsigned readings instead of overflowing:
    // times come from saved data, and a damaged one must not make the arithmetic undefined.
    friend constexpr WorldTime operator+(WorldTime a, WorldTime b) {
        return WorldTime(std::int64_t(unsignedTicks(a) + unsignedTicks(b)));
    }
    friend constexpr WorldTime operator-(WorldTime a, WorldTime b) {
        return WorldTime(std::int64_t(unsignedTicks(a) - unsignedTicks(b)));
    }
    constexpr WorldTime& operator+=(WorldTime b) { return *this = *this + b; }
    constexpr WorldTime& operator-=(WorldTime b) { return *this = *this - b; }

private:
    // Readings take the count as unsigned, as the clock's readers always have.
    static constexpr std::uint64_t unsignedTicks(WorldTime t) { return std::uint64_t(t.ticks); }
};
static_assert(WorldTime::kTicksPerDay == 1080000000);
static_assert(WorldTime::fromDayHourMinuteSecond(1, 2, 3, 4).ticks == 1172300000);

}  // namespace Gf
