/*
 * Runs TimerCallback mostly on a manual clock, so that a test decides when a period has passed and
 * can compare exact tick times. The timer thread calls the static functions of Recorder, which log
 * events and can move the clock on to imitate a slow tick. The test thread waits for the atomic
 * tick count, advances the clock and reads the logs after the timer has stopped. Clock and
 * Recorder are declared before the timer, so the timer is destroyed first and its thread does not
 * outlive them.
 */
#include <Kiva/Engine/Common/Timer/TimerCallback.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Varn::Kiva::Engine::Common::ThreadParameters;
using Varn::Kiva::Engine::Common::Timer::TimerCallback;

namespace {

// Records what the timer thread did, with the manual time of each tick.
struct Recorder {
    // Guards events and tickTimes, which the timer thread appends to while the test may be
    // running.
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<std::uint32_t> tickTimes;
    std::atomic<int> ticks{0};
    std::atomic<std::uint32_t> tickCost{0};       // ms each tick moves the manual clock on
    std::atomic<std::uint32_t> firstTickCost{0};  // ms the first tick moves it on
    // May stay null as long as both costs are 0, as in the test on the real clock.
    plat::os::testing::ManualClock* clock = nullptr;
    char threadName[64] = {};

    static void onStart(void* self) {
        auto* r = static_cast<Recorder*>(self);
        plat::os::threadName(plat::os::currentThreadId(), r->threadName, sizeof r->threadName);
        std::lock_guard<std::mutex> g(r->lock);
        r->events.push_back("start");
    }
    static void onTick(void* self) {
        auto* r = static_cast<Recorder*>(self);
        {
            std::lock_guard<std::mutex> g(r->lock);
            r->events.push_back("tick");
            r->tickTimes.push_back(plat::os::milliseconds());
        }
        // ticks still holds the number of finished ticks, so 0 means that this is the first. A
        // firstTickCost of 0 falls back to tickCost.
        std::uint32_t cost =
            r->ticks.load() == 0 && r->firstTickCost ? r->firstTickCost.load() : r->tickCost.load();
        if (cost) r->clock->AdvanceMilliseconds(cost);
        // Raised last, so a test that sees the new count knows that the tick is logged and its
        // cost is already on the clock.
        r->ticks.fetch_add(1);
    }
    static void onStop(void* self) {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard<std::mutex> g(r->lock);
        r->events.push_back("stop");
    }
};

// The limit runs on real time, because the manual clock stands still while the test waits. True
// means at least count ticks; tests that need an exact number compare it themselves.
bool waitForTicks(const Recorder& r, int count) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.ticks.load() < count) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Real time for a timer thread that should stay idle to show that it does.
void settle() {
    // Too short a sleep can let an extra tick go unnoticed, but it does not make a correct timer
    // fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

ThreadParameters named(const char* name) {
    ThreadParameters p;
    p.name = name;
    return p;
}

}  // namespace

TEST(TimerCallback, FirstTickRunsAtOnceThenOnePerPeriod) {
    plat::os::testing::ManualClock clock;
    Recorder r;
    r.clock = &clock;
    TimerCallback timer;
    ASSERT_TRUE(
        timer.Start(10, Recorder::onStart, Recorder::onTick, Recorder::onStop, &r, named("Test.Timer")));
    ASSERT_TRUE(waitForTicks(r, 1));
    settle();
    EXPECT_EQ(1, r.ticks.load());  // the clock has not moved: no second tick
    // One short of the period; the single millisecond added below makes the tick due, which pins
    // the boundary at 10.
    clock.AdvanceMilliseconds(9);
    settle();
    EXPECT_EQ(1, r.ticks.load());
    clock.AdvanceMilliseconds(1);
    ASSERT_TRUE(waitForTicks(r, 2));
    clock.AdvanceMilliseconds(10);
    ASSERT_TRUE(waitForTicks(r, 3));
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(0u, timer.GetPeriod());
    // "stop" must already be in the log when Stop returns.
    EXPECT_EQ((std::vector<std::string>{"start", "tick", "tick", "tick", "stop"}), r.events);
    EXPECT_STREQ("Test.Timer", r.threadName);
}

TEST(TimerCallback, AfterAnOverrunOneTickRunsAtOnceAndTheMissedOnesAreDropped) {
    plat::os::testing::ManualClock clock;
    Recorder r;
    r.clock = &clock;
    r.firstTickCost = 35;  // three and a half periods
    TimerCallback timer;
    ASSERT_TRUE(timer.StartTick(10, Recorder::onTick, &r, ThreadParameters()));
    ASSERT_TRUE(waitForTicks(r, 2));  // the second follows at once
    settle();
    EXPECT_EQ(2, r.ticks.load());  // and only one: the events at 10, 20 and 30 made one
    clock.AdvanceMilliseconds(5);  // the grid's next event, at 40
    ASSERT_TRUE(waitForTicks(r, 3));
    timer.Stop();
    std::uint32_t t0 = r.tickTimes[0];
    // The late tick at 35 does not shift the grid: the next one comes at 40 and not at 45.
    EXPECT_EQ((std::vector<std::uint32_t>{t0, t0 + 35, t0 + 40}), r.tickTimes);
}

TEST(TimerCallback, TickTakingTwoAndAHalfPeriodsNeverBursts) {
    plat::os::testing::ManualClock clock;
    Recorder r;
    r.clock = &clock;
    r.tickCost = 25;
    TimerCallback timer;
    ASSERT_TRUE(timer.StartTick(10, Recorder::onTick, &r, ThreadParameters()));
    ASSERT_TRUE(waitForTicks(r, 8));
    timer.Stop();
    std::lock_guard<std::mutex> g(r.lock);
    for (std::size_t i = 1; i < r.tickTimes.size(); ++i) {
        // Ticks start at 0, 25, 50 and so on. The events at 10 and 20 pass during the first tick
        // and together make the one at 25.
        EXPECT_EQ(25u, r.tickTimes[i] - r.tickTimes[i - 1]) << i;  // one tick per tick duration
    }
}

TEST(TimerCallback, StopOnANeverStartedTimerReturnsAtOnce) {
    TimerCallback timer;
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
}

TEST(TimerCallback, RestartWithAnotherPeriodRunsTheNewPeriod) {
    plat::os::testing::ManualClock clock;
    Recorder r;
    r.clock = &clock;
    TimerCallback timer;
    ASSERT_TRUE(timer.StartTick(10, Recorder::onTick, &r, ThreadParameters()));
    ASSERT_TRUE(waitForTicks(r, 1));
    timer.Stop();  // returns without the clock moving: the wait is cut short
    r.ticks = 0;
    ASSERT_TRUE(timer.StartTick(50, Recorder::onTick, &r, ThreadParameters()));
    EXPECT_EQ(50u, timer.GetPeriod());
    ASSERT_TRUE(waitForTicks(r, 1));
    // Enough for the old period of 10 but not for the new one of 50; the 40 added below completes
    // it.
    clock.AdvanceMilliseconds(10);
    settle();
    EXPECT_EQ(1, r.ticks.load());
    clock.AdvanceMilliseconds(40);
    ASSERT_TRUE(waitForTicks(r, 2));
}

TEST(TimerCallback, RealClockTicksFollowThePeriod) {
    Recorder r;
    TimerCallback timer;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(timer.StartTick(5, Recorder::onTick, &r, ThreadParameters()));
    ASSERT_TRUE(waitForTicks(r, 5));
    auto elapsed = std::chrono::steady_clock::now() - start;
    timer.Stop();
    // Five ticks span four periods, 20 ms; the bound sits one lower to leave room for rounding.
    EXPECT_GE(elapsed, std::chrono::milliseconds(19));  // ticks at 0, 5, 10, 15, 20
}

TEST(TimerCallback, DestroyingARunningTimerStopsIt) {
    plat::os::testing::ManualClock clock;
    Recorder r;
    r.clock = &clock;
    {
        TimerCallback timer;
        // A null start function is allowed and logs nothing, so "tick" comes first.
        ASSERT_TRUE(timer.Start(10, nullptr, Recorder::onTick, Recorder::onStop, &r, ThreadParameters()));
        ASSERT_TRUE(waitForTicks(r, 1));
    }
    EXPECT_EQ((std::vector<std::string>{"tick", "stop"}), r.events);
}

TEST(TimerCallbackDeath, StartWithoutATickFunctionStopsTheProgram) {
    TimerCallback timer;
    // The statement runs in a child process, and its error output must contain the given text.
    EXPECT_DEATH(timer.StartTick(10, nullptr, nullptr, ThreadParameters()), "tick function");
}
