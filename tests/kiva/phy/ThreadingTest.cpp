#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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

}  // namespace
