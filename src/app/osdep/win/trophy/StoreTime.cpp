#include <app/osdep/win/trophy/StoreTime.h>

#include <plat/os/Clock.h>

namespace vireo::trophy {
namespace {

constexpr std::int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns

// Days from 1970-01-01 to the date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

}  // namespace

std::int64_t unixTimeNow() { return plat::os::unixTimeSeconds(); }

std::int64_t fileTimeToUnix(FileTime time) {
    const std::int64_t ticks = std::int64_t(std::uint64_t(time.high) << 32 | time.low);
    return (ticks - kEpochDifference) / 10000000;
}

std::int64_t systemTimeToUnix(const SystemTime& t) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return -1;
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day);
    const std::int64_t ticks = ((days * 86400 + t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.milliseconds) * 10000 +
                               kEpochDifference;
    return (ticks - kEpochDifference) / 10000000;
}

std::int64_t divideBy10000(std::int64_t value) { return value / 10000; }

}  // namespace vireo::trophy
