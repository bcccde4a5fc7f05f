#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <plat/os/Clock.h>
#include <plat/os/Thread.h>

#include <Kiva/Engine/Kinet/Base/Threading/Win32Thread.h>

namespace {

namespace Th = Varn::Kiva::Engine::Kinet::Base::Threading;

struct Counter : Th::IRunnable {
    void Run() override {
        char name[32] = {};
        plat::os::threadName(plat::os::currentThreadId(), name, sizeof name);
        std::lock_guard<std::mutex> guard(lock);
        names.emplace_back(name);
        ++runs;
    }
    std::mutex lock;
    std::vector<std::string> names;
    std::atomic<int> runs{0};
};

TEST(PhysicsWorkerThread, EveryPostRunsOnceOnTheNamedThread) {
    Counter counter;
    Th::Win32Thread thread;
    thread.Stop();  // nothing to stop
    ASSERT_TRUE(thread.Start(3, 0x20000, &counter, "Kinet"));
    EXPECT_TRUE(thread.IsRunning());
    for (int i = 0; i < 25; ++i) thread.Post();
    thread.WaitIdle();
    EXPECT_EQ(counter.runs.load(), 25);
    EXPECT_EQ(counter.names.front(), "Kinet");
    thread.Post();
    thread.Stop();  // waits for the posted run first
    EXPECT_EQ(counter.runs.load(), 26);
    EXPECT_FALSE(thread.IsRunning());

    // A stopped thread starts again; destruction stops it.
    auto* again = new Th::Win32Thread();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % alignof(Th::Win32Thread), 0u);
    ASSERT_TRUE(again->Start(0, 0x20000, &counter, "Kinet"));
    again->Post();
    again->WaitIdle();
    delete again;
    EXPECT_EQ(counter.runs.load(), 27);
}

TEST(PhysicsWorkerThread, WaitIdleReturnsWhileManyRunsFinishQuickly) {
    Counter counter;
    Th::Win32Thread thread;
    ASSERT_TRUE(thread.Start(0, 0x20000, &counter, "Kinet"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 200 && std::chrono::steady_clock::now() < deadline; ++round) {
        for (int i = 0; i < 1 + round % 9; ++i) thread.Post();
        thread.WaitIdle();
    }
    thread.Stop();
    int expected = 0;
    for (int round = 0; round < 200; ++round) expected += 1 + round % 9;
    EXPECT_EQ(counter.runs.load(), expected);
}

TEST(PhysicsSemaphore, WithoutAHandleWaitsReturnAtOnce) {
    Th::Semaphore s;
    s.Wait();
    s.Release();
    EXPECT_FALSE(s.IsCreated());
    ASSERT_TRUE(s.Create(1, 2));
    s.Wait();
    s.Release();
    s.Release();
    s.Release();  // beyond the maximum: nothing
    s.Wait();
    s.Wait();
    s.Close();
    EXPECT_FALSE(s.IsCreated());
}

// Waits that sleep at once and waits that spin a long while before sleeping hand the count
// over alike: no release is lost and none is counted twice. A lost wake-up would hang, so
// each case runs against a deadline that ends the program.
TEST(PhysicsSemaphore, HandOffsLoseNoReleaseWhetherTheWaitersSpinOrSleep) {
    for (const std::int32_t spins : {0, 3, 50000}) {
        Th::Semaphore ping, pong;
        ASSERT_TRUE(ping.Create(0, 1, spins));
        ASSERT_TRUE(pong.Create(0, 1, spins));
        constexpr int kRounds = 5000;
        std::atomic<int> seen{0};
        std::atomic<bool> finished{false};
        std::thread other([&] {
            for (int i = 0; i < kRounds; ++i) {
                ping.Wait();
                seen.fetch_add(1);
                pong.Release();
            }
        });
        std::thread rounds([&] {
            for (int i = 0; i < kRounds; ++i) {
                ping.Release();
                pong.Wait();
                if (seen.load() != i + 1) break;  // the other side ran once per release
            }
            finished = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finished.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!finished.load()) {
            std::fprintf(stderr, "semaphore hand-off with %d spins did not finish\n", int(spins));
            std::abort();
        }
        rounds.join();
        other.join();
        EXPECT_EQ(seen.load(), kRounds) << spins << " spins";
    }
}

// Spins that ran out leave the next waits' spins as they were: each round's release comes
// long after a full spin of 50,000 pauses, and the waits after it spin the full spins again,
// or the crowded limit while the machine counts as short of processors.
TEST(PhysicsSemaphore, SpinsThatRunOutKeepTheNextWaitsSpins) {
    using Th::testing::Crowding;
    struct Case {
        Crowding crowding;
        std::int32_t spins, limit;
    } cases[] = {
        {Crowding::Never, 50000, 50000},
        {Crowding::Always, 50000, Th::Semaphore::kCrowdedSpins},
        {Crowding::Always, 10, 10},
    };
    struct DetectAgain {
        ~DetectAgain() { Th::testing::SetCrowding(Crowding::Detected); }
    } detectAgain;
    for (const Case& c : cases) {
        Th::testing::SetCrowding(c.crowding);
        Th::Semaphore s;
        ASSERT_TRUE(s.Create(0, 1, c.spins));
        for (int round = 0; round < 3; ++round) {
            std::thread waiter([&] { s.Wait(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            s.Release();
            waiter.join();
            EXPECT_EQ(s.SpinLimit(), c.limit) << c.spins << " spins, round " << round;
        }
    }
}

// A spinner whose clock jumps by a scheduler's turn between two of its readings lost its
// processor: it sleeps instead of spinning on, and the waits of the next 100 ms spin the
// crowded limit. The manual clock makes the jump; were it not seen, the waiter would spin
// its 50 million pauses (seconds) and the limit would never fall.
TEST(PhysicsSemaphore, ASpinnerThatLostItsProcessorSleepsAndTheWaitsSpinLessForAWhile) {
    Th::testing::SetCrowding(Th::testing::Crowding::Detected);
    // A second past the real clock: whatever crowding earlier waits saw has ended there.
    plat::os::testing::ManualClock clock(plat::os::microseconds() + 1000000);
    Th::Semaphore s;
    constexpr std::int32_t kSpins = 50000000;
    ASSERT_TRUE(s.Create(0, 1, kSpins));
    ASSERT_EQ(s.SpinLimit(), kSpins);
    std::atomic<bool> started{false}, through{false};
    std::thread waiter([&] {
        started = true;
        s.Wait();
        through = true;
    });
    while (!started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.AdvanceMilliseconds(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (s.SpinLimit() != Th::Semaphore::kCrowdedSpins && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s.SpinLimit(), Th::Semaphore::kCrowdedSpins);
    EXPECT_FALSE(through.load());
    s.Release();
    waiter.join();
    EXPECT_TRUE(through.load());
    clock.AdvanceMilliseconds(99);
    EXPECT_EQ(s.SpinLimit(), Th::Semaphore::kCrowdedSpins);
    clock.AdvanceMilliseconds(2);
    EXPECT_EQ(s.SpinLimit(), kSpins);
}

TEST(PhysicsSemaphore, EachReleaseWakesOneSleeperAndTheCountKeepsItsMaximum) {
    Th::Semaphore s;
    ASSERT_TRUE(s.Create(0, 2, 0));  // no spinning: every waiter below goes to sleep
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) waiters.emplace_back([&] {
        s.Wait();
        through.fetch_add(1);
    });
    const auto settle = [&](int expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (through.load() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time for a second one to pass wrongly
        return through.load();
    };
    s.Release();
    EXPECT_EQ(settle(1), 1);
    s.Release();
    s.Release();
    EXPECT_EQ(settle(3), 3);
    s.Release();
    EXPECT_EQ(settle(4), 4);
    for (std::thread& t : waiters) t.join();
    // With no one waiting the count stops at its maximum of 2: two waits pass, a third
    // would block, which a release with a fresh waiter shows.
    for (int i = 0; i < 5; ++i) s.Release();
    s.Wait();
    s.Wait();
    std::atomic<bool> passed{false};
    std::thread late([&] {
        s.Wait();
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(passed.load());
    s.Release();
    late.join();
    EXPECT_TRUE(passed.load());
}

}  // namespace
