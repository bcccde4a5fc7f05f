// The wait condition with real threads. Every wait is bounded: a case that does not see its
// release within 2 s fails, then notifies until its threads are out so the run goes on.
#include <app/common/sns/WaitCondition.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vireo::sns::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

template <class Test>
bool within(std::chrono::milliseconds limit, Test test) {
    const auto deadline = Clock::now() + limit;
    while (!test()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

struct Waiters {
    plat::os::CriticalSection lock;
    WaitCondition condition{&lock};
    std::atomic<int> returned{0};

    // One wait, no loop: the primitive's own releases are what is counted.
    void waitOnce() {
        plat::os::ScopedCriticalSection hold(lock);
        condition.wait();
        ++returned;
    }
    // Frees threads a failed case left waiting.
    void drain(std::thread* threads, int count) {
        for (int tries = 0; returned.load() < count && tries < 200; ++tries) {
            {
                plat::os::ScopedCriticalSection hold(lock);
                condition.notifyOne();
            }
            std::this_thread::sleep_for(10ms);
        }
        for (int i = 0; i < count; ++i) threads[i].join();
    }
};

TEST(WaitConditionTest, ANotifyBeforeAnyWaiterIsNotRemembered) {
    Waiters w;
    {
        plat::os::ScopedCriticalSection hold(w.lock);
        w.condition.notifyOne();
    }
    EXPECT_EQ(w.condition.released(), 0);
    std::thread t[1] = {std::thread([&] { w.waitOnce(); })};
    ASSERT_TRUE(within(2s, [&] { return w.condition.waiters() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(w.returned.load(), 0) << "the early notify let a later waiter through";
    {
        plat::os::ScopedCriticalSection hold(w.lock);
        w.condition.notifyOne();
    }
    EXPECT_TRUE(within(2s, [&] { return w.returned.load() == 1; }));
    w.drain(t, 1);
    EXPECT_EQ(w.condition.waiters(), 0);
    EXPECT_EQ(w.condition.released(), 0);
}

TEST(WaitConditionTest, OneNotifyReleasesExactlyOneOfTwoWaiters) {
    for (int run = 0; run < 1000; ++run) {
        Waiters w;
        std::thread t[2] = {std::thread([&] { w.waitOnce(); }), std::thread([&] { w.waitOnce(); })};
        ASSERT_TRUE(within(2s, [&] { return w.condition.waiters() == 2; })) << run;
        {
            plat::os::ScopedCriticalSection hold(w.lock);
            w.condition.notifyOne();
        }
        const bool one = within(2s, [&] { return w.returned.load() >= 1; });
        EXPECT_TRUE(one) << "run " << run;
        if (run % 100 == 0) std::this_thread::sleep_for(5ms);  // room for a second waiter to leak out
        // The released waiter consumed its release as it left: the other still waits.
        EXPECT_EQ(w.returned.load(), 1) << "run " << run;
        EXPECT_EQ(w.condition.released(), 0) << "run " << run;
        EXPECT_EQ(w.condition.waiters(), 1) << "run " << run;
        {
            plat::os::ScopedCriticalSection hold(w.lock);
            w.condition.notifyOne();
        }
        EXPECT_TRUE(within(2s, [&] { return w.returned.load() == 2; })) << "the second notify was swallowed, run " << run;
        w.drain(t, 2);
        if (HasFailure()) break;
    }
}

TEST(WaitConditionTest, AWaiterReturnsHoldingTheOwnerLockAndSeesTheChange) {
    plat::os::CriticalSection lock;
    WaitCondition condition(&lock);
    bool ready = false;  // guarded by lock
    std::atomic<bool> sawReady{false};
    std::thread waiter([&] {
        plat::os::ScopedCriticalSection hold(lock);
        while (!ready) condition.wait();
        sawReady = ready;
    });
    ASSERT_TRUE(within(2s, [&] { return condition.waiters() == 1; }));
    {
        plat::os::ScopedCriticalSection hold(lock);
        ready = true;
        condition.notifyOne();
    }
    const bool out = within(2s, [&] { return sawReady.load(); });
    EXPECT_TRUE(out);
    if (!out) {
        plat::os::ScopedCriticalSection hold(lock);
        condition.notifyOne();
    }
    waiter.join();
}

}  // namespace
}  // namespace vireo::sns::test
