// Clocks: a millisecond tick (u32, wraps like the system tick), a performance counter
// and wall time. Each has a real source; tests install a manual clock (testing::ManualClock)
// that only moves when told to, and sleepMilliseconds then advances it instead of sleeping.
#pragma once
#include <cstdint>

namespace plat::os {

std::uint32_t milliseconds();          // wraps after 49.7 days
std::uint64_t performanceCounter();
std::uint64_t performanceFrequency();  // counts per second
std::uint64_t microseconds();          // performanceCounter scaled to microseconds
std::int64_t unixTimeSeconds();        // wall clock

struct LocalTime {
    int year, month, day, hour, minute, second, milliseconds, dayOfWeek;
};
LocalTime localTime();
// The local calendar time of a moment given in seconds since 1970 UTC (milliseconds 0).
LocalTime localTimeOf(std::int64_t unixSeconds);

namespace testing {

// While one exists, every clock above reads the manual time. Not nestable.
class ManualClock {
public:
    explicit ManualClock(std::uint64_t startMicroseconds = 1000000);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void AdvanceMicroseconds(std::uint64_t us);
    void AdvanceMilliseconds(std::uint32_t ms) { AdvanceMicroseconds(std::uint64_t(ms) * 1000); }
    void SetMicroseconds(std::uint64_t us);
    std::uint64_t Microseconds() const;
    // When false, sleepMilliseconds really sleeps a little instead of advancing the clock.
    void SetSleepAdvances(bool on);
};

bool manualClockActive();

}  // namespace testing
}  // namespace plat::os
