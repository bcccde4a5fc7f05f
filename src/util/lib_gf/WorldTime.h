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
};
static_assert(WorldTime::kTicksPerDay == 1080000000ull);

}  // namespace Gf
