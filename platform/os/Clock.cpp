/*
 * Supplies time and sleeping from either the system clocks or a hand-driven counter of
 * microseconds that tests switch on with ManualClock. The switch and counter are process-wide
 * atomics, so each function picks its source anew at every call and all threads move to the manual
 * clock together. While it is on, a sleep normally pushes the counter forward instead of waiting
 * its full time.
 */
#include <plat/os/Clock.h>

#include <time.h>

#include <atomic>
#include <thread>

#include <plat/os/Thread.h>

namespace plat::os {
namespace {

std::atomic<bool> gManual{false};
std::atomic<bool> gSleepAdvances{true};
std::atomic<std::uint64_t> gManualUs{0};

std::uint64_t realMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

}  // namespace

std::uint64_t microseconds() {
    return gManual.load(std::memory_order_acquire) ? gManualUs.load(std::memory_order_acquire) : realMicroseconds();
}

// The cast wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction still gives the right
// distance across one wrap: 5 - 0xFFFFFFFB is 10.
std::uint32_t milliseconds() { return static_cast<std::uint32_t>(microseconds() / 1000u); }

std::uint64_t performanceFrequency() { return 10000000u; }  // 100 ns counts, as the Windows counter commonly runs

std::uint64_t performanceCounter() {
    // One microsecond is 10 counts at the frequency given above, so manual and real readings share
    // one scale.
    if (gManual.load(std::memory_order_acquire)) return gManualUs.load(std::memory_order_acquire) * 10u;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 10000000u + std::uint64_t(ts.tv_nsec) / 100u;
}

std::int64_t unixTimeSeconds() {
    // Manual time is added to a fixed base in whole seconds: 2500000 us gives 1700000002.
    if (gManual.load(std::memory_order_acquire)) return 1700000000 + std::int64_t(gManualUs.load() / 1000000u);
    return static_cast<std::int64_t>(::time(nullptr));
}

LocalTime localTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = gManual.load() ? time_t(unixTimeSeconds()) : ts.tv_sec;
    tm parts;
    localtime_r(&t, &parts);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. The weekday stays
    // as it is, 0 for Sunday.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
            parts.tm_sec,         int(ts.tv_nsec / 1000000), parts.tm_wday};
}

LocalTime localTimeOf(std::int64_t unixSeconds) {
    time_t t = time_t(unixSeconds);
    tm parts{};
    localtime_r(&t, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
            parts.tm_sec,         0,                 parts.tm_wday};
}

void sleepMilliseconds(std::uint32_t ms) {
    // Sleeping 20 ms adds 20000 to the counter. Sleeps of several threads add up, since each one
    // advances the same counter. With SetSleepAdvances(false) the code below really sleeps and
    // manual time stands still.
    if (gManual.load(std::memory_order_acquire) && gSleepAdvances.load()) {
        gManualUs.fetch_add(std::uint64_t(ms) * 1000u);
        // Give other threads a real chance to run, as a real sleep would.
        std::this_thread::sleep_for(std::chrono::microseconds(ms ? 50 : 0));
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void sleepMicroseconds(std::uint64_t us) {
    if (gManual.load(std::memory_order_acquire) && gSleepAdvances.load()) {
        gManualUs.fetch_add(us);
        std::this_thread::sleep_for(std::chrono::microseconds(us ? 50 : 0));
        return;
    }
    if (us == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

namespace testing {

ManualClock::ManualClock(std::uint64_t startMicroseconds) {
    gManualUs.store(startMicroseconds);
    gSleepAdvances.store(true);
    // Stored last with release: a thread whose acquire load sees the switch on also sees the start
    // value, not a leftover from an earlier ManualClock.
    gManual.store(true, std::memory_order_release);
}
ManualClock::~ManualClock() { gManual.store(false, std::memory_order_release); }
void ManualClock::AdvanceMicroseconds(std::uint64_t us) { gManualUs.fetch_add(us); }
void ManualClock::SetMicroseconds(std::uint64_t us) { gManualUs.store(us); }
std::uint64_t ManualClock::Microseconds() const { return gManualUs.load(); }
void ManualClock::SetSleepAdvances(bool on) { gSleepAdvances.store(on); }

bool manualClockActive() { return gManual.load(); }

}  // namespace testing
}  // namespace plat::os
