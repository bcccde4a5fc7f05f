// The in-game clock's unit: a 64-bit count of ticks, 12,500 per in-game second, so one
// in-game day is 1,080,000,000 ticks. Day 0 starts at tick 0.
#pragma once
#include <cstdint>

namespace Gf {

struct WorldTime {
    static constexpr std::uint64_t kTicksPerSecond = 12500;
    static constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * 60 * 60 * 24;

    // The time of day, hour, minute and second (hour, minute and second are not limited to
    // a day's range: they simply add up).
    static constexpr std::uint64_t fromDayHourMinuteSecond(std::uint32_t day, std::uint32_t hour,
                                                           std::uint32_t minute, std::uint32_t second) {
        return day * kTicksPerDay + ((std::uint64_t(hour) * 60 + minute) * 60 + second) * kTicksPerSecond;
    }
    static constexpr std::uint64_t kTicksPerHour = kTicksPerSecond * 60 * 60;
    static constexpr std::uint32_t getHour(std::uint64_t t) { return std::uint32_t(t % kTicksPerDay / kTicksPerHour); }
    static constexpr std::uint32_t getMinute(std::uint64_t t) {
        return std::uint32_t(t % kTicksPerHour / (kTicksPerSecond * 60));
    }
    static constexpr std::uint32_t getSecond(std::uint64_t t) {
        return std::uint32_t(t % (kTicksPerSecond * 60) / kTicksPerSecond);
    }
    // The day number, wrapping after 65,535 days.
    static constexpr std::uint32_t getDay(std::uint64_t t) { return std::uint32_t(t / kTicksPerDay % 65535); }
    // b's time of day minus a's, wrapped into -12 h .. +12 h.
    static constexpr std::int64_t clockDifference(std::uint64_t a, std::uint64_t b) {
        const auto day = std::int64_t(kTicksPerDay);
        std::int64_t d = std::int64_t(b % kTicksPerDay) - std::int64_t(a % kTicksPerDay);
        if (d > day / 2) d -= day;
        if (d < -day / 2) d += day;
        return d;
    }
};
static_assert(WorldTime::kTicksPerDay == 1080000000ull);

}  // namespace Gf
