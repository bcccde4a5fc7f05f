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

// A wait whose count is there keeps the spin budget; waits whose releases come long after
// their spin ran out halve it, down to the floor, so that on a machine short of cores a waiter
// sleeps instead of keeping the releasing thread from running. The budget never passes the
// spins set.
TEST(PhysicsSemaphore, SpinsThatRunOutShrinkTheNextWaitsSpinsToTheFloor) {
    Th::Semaphore s;
    ASSERT_TRUE(s.Create(1, 1, 50000));
    EXPECT_EQ(s.SpinLimit(), 50000);
    for (int i = 0; i < 10; ++i) {
        s.Wait();
        s.Release();
    }
    EXPECT_EQ(s.SpinLimit(), 50000);
    s.Wait();
    // Each round's release comes well after a spin of 50,000 pauses; a loaded machine may
    // start the waiter late enough to find the count, so rounds go on until the floor.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    while (s.SpinLimit() > Th::Semaphore::kMinSpins && std::chrono::steady_clock::now() < deadline) {
        std::atomic<bool> started{false};
        std::thread waiter([&] {
            started = true;
            s.Wait();
        });
        while (!started.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        s.Release();
        waiter.join();
        ++rounds;
    }
    EXPECT_EQ(s.SpinLimit(), Th::Semaphore::kMinSpins) << rounds << " rounds";
    EXPECT_GE(rounds, 9);  // halving from 50,000 takes nine spins that ran out at least
    s.SetSpins(10);
    EXPECT_EQ(s.SpinLimit(), 10);
}

// One wait on s in a thread of its own, released by this thread releaseAfter after the waiter
// started.
void WaitReleasedAfter(Th::Semaphore& s, std::chrono::microseconds releaseAfter) {
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        started = true;
        s.Wait();
    });
    while (!started.load()) std::this_thread::yield();
    const auto at = std::chrono::steady_clock::now() + releaseAfter;
    while (std::chrono::steady_clock::now() < at) {
    }
    s.Release();
    waiter.join();
}

// From the floor, spins that ran out just before their release grow the budget back: a
// release within a wake-up's time of the spin's end, or, waiting through another thread's
// work, within the time the full spins last. Releases later than that keep it at the floor,
// and so do near misses on a machine short of processors. The machine's own load is kept
// out (its preemptions would count it short of processors); it may still delay a release
// or a wake-up past those bounds, so the rounds that should grow go on until they have.
TEST(PhysicsSemaphore, SpinsThatRunOutJustBeforeTheReleaseGrowTheBudgetBack) {
    using Th::testing::Crowding;
    constexpr std::int32_t kFloor = Th::Semaphore::kMinSpins;
    const struct {
        const char* name;
        bool throughWork;
        Crowding crowding;
        std::chrono::microseconds releaseAfter;
        std::int32_t atLeast;  // 0: stays at the floor
    } cases[] = {
        {"a few microseconds after the floor's spin", false, Crowding::Never, std::chrono::microseconds(5),
         4 * kFloor},
        {"long after the floor's spin", false, Crowding::Never, std::chrono::microseconds(2000), 0},
        {"through work, within the full spins", true, Crowding::Never, std::chrono::microseconds(300),
         16 * kFloor},
        {"through work, after the full spins", true, Crowding::Never, std::chrono::microseconds(40000), 0},
        {"just after the floor's spin, short of processors", false, Crowding::Always,
         std::chrono::microseconds(5), 0},
        {"through work, short of processors", true, Crowding::Always, std::chrono::microseconds(300), 0},
    };
    struct DetectAgain {
        ~DetectAgain() { Th::testing::SetCrowding(Crowding::Detected); }
    } detectAgain;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Th::testing::SetCrowding(Crowding::Never);
        Th::Semaphore s;
        ASSERT_TRUE(s.Create(0, 1, 50000));
        // To the floor first: short spins, each released long after it ran out.
        s.SetSpins(1000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (s.SpinLimit() > kFloor && std::chrono::steady_clock::now() < deadline)
            WaitReleasedAfter(s, std::chrono::milliseconds(2));
        s.SetSpins(50000);
        ASSERT_EQ(s.SpinLimit(), kFloor);
        s.SetSpinThroughWork(c.throughWork);
        Th::testing::SetCrowding(c.crowding);
        if (c.atLeast == 0) {
            for (int round = 0; round < 5; ++round) WaitReleasedAfter(s, c.releaseAfter);
            EXPECT_EQ(s.SpinLimit(), kFloor);
            continue;
        }
        int rounds = 0;
        while (s.SpinLimit() < c.atLeast && std::chrono::steady_clock::now() < deadline) {
            WaitReleasedAfter(s, c.releaseAfter);
            ++rounds;
        }
        EXPECT_GE(s.SpinLimit(), c.atLeast) << rounds << " rounds";
        EXPECT_GE(rounds, 2);  // doubling from the floor takes several spins that ran out
    }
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
