// Clock helpers beside the trophy queue: Unix seconds now and from the system's two time
// records, and the shared division by 10,000. Any thread.
#pragma once
#include <cstdint>

namespace vireo::trophy {

// Calendar time as the system reports it (UTC fields).
struct SystemTime {
    std::uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// 100-ns intervals since 1601-01-01 UTC.
struct FileTime {
    std::uint32_t low, high;
};

std::int64_t unixTimeNow();
std::int64_t fileTimeToUnix(FileTime time);
// -1 for a month or day outside the calendar.
std::int64_t systemTimeToUnix(const SystemTime& time);
std::int64_t divideBy10000(std::int64_t value);

}  // namespace vireo::trophy
