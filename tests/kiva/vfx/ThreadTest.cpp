/*
 * Exercises the engine's thread, mutex, release gate and thread manager with real OS threads.
 * State that must be reached is polled with WaitUntil, while a short sleep precedes a check that
 * something has not happened yet. Flags shared between threads are atomics, and threads are joined
 * before the final values are read. The processor count is a setting shared by the whole process,
 * so the test that changes it puts it back. Objects handed to the thread manager's map are
 * destroyed by the manager, not by the test.
 */
#include "Waiting.h"

#include <Kiva/Engine/Vfx/Common/Map.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

namespace {

namespace CT = Varn::Kiva::Engine::Vfx::Common::Thread;
namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;
using vfxtest::WaitUntil;
using namespace std::chrono_literals;

// Run reports through ran and then stays in its wait while release is false, so a test decides how
// long the OS thread lives.
class NamedThread : public CT::BaseThread {
public:
    using BaseThread::BaseThread;
    // The join belongs in this destructor, because Run uses ran and release. By the time the base
    // destructor runs, those members are already destroyed.
    ~NamedThread() override { Join(); }
    // Holds the thread until the test lets it go, so its name can be read while it lives.
    std::int32_t Run() override {
        ran.store(true);
        WaitUntil([this] { return release.load(); });
        return 0;
    }
    std::atomic<bool> ran{false};
    // True by default, so a thread ends by itself. A test that wants to hold it must clear this
    // before Start.
    std::atomic<bool> release{true};
};

TEST(BaseThread, NamesAreCutTo31AndAnEmptyNameHasADefault) {
    const std::string forty(40, 'n');
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {{forty.c_str(), std::string(31, 'n')}, {"", "Vfx-Thread.?"}, {nullptr, "Vfx-Thread.?"},
                 {"short", "short"}};
    for (const auto& c : cases) {
        // Never started, so the destructor's Join must also cope with an object that has no OS
        // thread.
        NamedThread thread(c.name, 2, 0, 0);
        EXPECT_EQ(thread.GetName(), c.expected);
        EXPECT_FALSE(thread.IsStarted()) << "no OS thread before Start";
    }
}

TEST(BaseThread, StartRunsTheBodyWithItsNameAndPriorityRecorded) {
    NamedThread thread("vfx-test-start", 2, 0x10000, 5);
    // Cleared before Start. Afterwards would be too late: Run could already have seen true and
    // ended before the name and priority are read.
    thread.release = false;
    thread.Start();
    EXPECT_TRUE(thread.IsStarted());
    char name[64] = {};
    // The name is read back from the platform by thread id, so this shows that it reached the OS
    // and not just the object.
    ASSERT_TRUE(plat::os::threadName(thread.GetThreadId(), name, sizeof name));
    EXPECT_STREQ(name, "vfx-test-start");
    EXPECT_EQ(plat::os::threadPriority(thread.GetThreadId()), 2);
    // Must come before Join, which otherwise waits for a body that is itself waiting for this
    // flag.
    thread.release = true;
    thread.Join();
    EXPECT_TRUE(thread.ran.load());
    EXPECT_FALSE(thread.IsStarted());
    // Cleared so that the last expectation proves a new run and not the first one.
    thread.ran = false;
    thread.Start();  // again after a join
    thread.Start();  // joins the running one first
    thread.Join();
    EXPECT_TRUE(thread.ran.load());
}

// 0 before the entry, 1 while it runs, 2 when it is about to return. It is a global because the
// worker takes a plain function pointer, which cannot capture.
std::atomic<int> gEntryState{0};
std::int32_t SlowEntry(std::uintptr_t userData, std::uintptr_t reserved) {
    EXPECT_EQ(userData, 77u);
    EXPECT_EQ(reserved, 0u);
    gEntryState = 1;
    // Keeps the entry busy while the worker's scope closes. A destructor that did not wait would
    // leave the state at 1.
    std::this_thread::sleep_for(50ms);
    gEntryState = 2;
    return 3;
}

TEST(WorkerThread, RunsAtConstructionAndDestructionWaitsForTheEntry) {
    gEntryState = 0;
    {
        // The last argument, 77, arrives in the entry as userData.
        CT::WorkerThread worker(&SlowEntry, "vfx-test-worker", 0, 0, 77);
        EXPECT_TRUE(worker.IsStarted());
        // At least 1 and not exactly 1, since the entry may have moved on to 2 between two polls.
        ASSERT_TRUE(WaitUntil([] { return gEntryState.load() >= 1; }));
    }
    EXPECT_EQ(gEntryState.load(), 2);
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    CT::Mutex mutex;
    mutex.Lock();
    // A mutex that is not recursive would block here for good. The lock is now held twice, so it
    // takes two Unlock calls to let the other thread in.
    mutex.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entered.load());
    mutex.Unlock();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entered.load()) << "still held once";
    // Has to precede the join, since the other thread cannot finish before it gets the lock.
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(UnlockCondition, ReleaseWaitsForEveryParticipantThenLetsAllThrough) {
    CT::UnlockCondition condition(2);
    std::atomic<int> through{0};
    std::atomic<bool> released{false};
    std::thread first([&] {
        condition.Wait();
        ++through;
    });
    // Makes sure the first participant is counted before the controller starts, so the release
    // meets one of two.
    ASSERT_TRUE(WaitUntil([&] { return condition.GetWaiters() == 1; }));
    std::thread controller([&] {
        condition.UnlockAll();
        released = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(released.load()) << "one of two participants is waiting";
    EXPECT_EQ(through.load(), 0);
    EXPECT_EQ(condition.GetGeneration(), 0);
    // The second arrival completes the group, which ends the controller's wait inside UnlockAll
    // and lets both waiters through.
    std::thread second([&] {
        condition.Wait();
        ++through;
    });
    first.join();
    second.join();
    controller.join();
    EXPECT_EQ(through.load(), 2);
    EXPECT_EQ(condition.GetGeneration(), 1);
    EXPECT_EQ(condition.GetWaiters(), 0);
    // History slot 0 belongs to the first release and holds the number of waiters it let go.
    EXPECT_EQ(condition.GetHistory().waiters[0], 2);
}

// A team that starts one thread at a time: the first arrival completed a group of one before
// the second participant joined. The release still waits for the whole group.
TEST(UnlockCondition, AGroupThatGrewIsReleasedOnlyWhenItIsComplete) {
    CT::UnlockCondition condition(1);
    std::atomic<int> through{0};
    std::thread first([&] {
        condition.Wait();
        ++through;
    });
    ASSERT_TRUE(WaitUntil([&] { return condition.GetWaiters() == 1; }));
    // The group grows from 1 to 2 while its first member already waits, so one waiter is no longer
    // a full group.
    condition.AddParticipants(1);
    std::atomic<bool> released{false};
    std::thread controller([&] {
        condition.UnlockAll();
        released = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(released.load());
    EXPECT_EQ(condition.GetGeneration(), 0);
    std::thread second([&] {
        condition.Wait();
        ++through;
    });
    first.join();
    second.join();
    controller.join();
    EXPECT_EQ(through.load(), 2);
    EXPECT_EQ(condition.GetHistory().waiters[0], 2);
}

TEST(UnlockCondition, AReleaseWithNobodyWaitingOnlyCountsAMiss) {
    CT::UnlockCondition condition(0);
    // With zero participants there is no arrival to wait for, so the call returns at once. It
    // counts one miss and leaves the generation at 0.
    condition.UnlockAll();
    EXPECT_EQ(condition.GetHistory().misses, 1u);
    EXPECT_EQ(condition.GetGeneration(), 0);
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        condition.Wait();
        through = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return condition.GetWaiters() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(through.load()) << "the missed release is not kept";
    condition.UnlockAll();
    waiter.join();
    EXPECT_TRUE(through.load());
}

TEST(UnlockCondition, ALateArrivalWaitsForTheNextRelease) {
    CT::UnlockCondition condition(0);
    // Repeated because the outcome depends on how the release and the late arrival interleave,
    // which differs from round to round.
    for (int round = 0; round < 100; ++round) {
        std::atomic<bool> firstThrough{false}, lateThrough{false};
        std::thread first([&] {
            condition.Wait();
            firstThrough = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return condition.GetWaiters() == 1; }));
        condition.UnlockAll();
        // Enters while the release may still be letting the first one through.
        std::thread late([&] {
            condition.Wait();
            lateThrough = true;
        });
        first.join();
        // After the first thread is joined, a waiter count of 1 can only mean the late one. Before
        // the join it could still be the first.
        ASSERT_TRUE(WaitUntil([&] { return condition.GetWaiters() == 1; }));
        EXPECT_FALSE(lateThrough.load()) << "round " << round;
        condition.UnlockAll();
        late.join();
        EXPECT_TRUE(lateThrough.load());
    }
}

TEST(UnlockConditionDeathTest, ParticipantsBelowZeroStop) {
    // One participant less two is -1. The block runs in a child process, so the stop does not end
    // the test program.
    EXPECT_DEATH(
        {
            CT::UnlockCondition condition(1);
            condition.AddParticipants(-2);
        },
        "participants below zero");
}

TEST(ThreadManager, ProcessorMaskIsAllOnesFrom32Processors) {
    // Below 32 the mask is 2^count - 1: 2 gives 3 and 16 gives 0xFFFF. Shifting a 32-bit value by
    // 32 is undefined in C++, so 32 and above need their own case, all ones.
    const struct {
        std::int32_t count;
        std::uint32_t mask;
    } cases[] = {{1, 1}, {2, 3}, {16, 0xFFFF}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF}, {48, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(CT::ProcessorMask(c.count), c.mask) << c.count;
        CT::SetProcessorCountForTesting(c.count);
        CT::ThreadManager manager(16);
        EXPECT_EQ(manager.GetProcessorCount(), c.count);
        EXPECT_EQ(manager.GetProcessorMask(), c.mask);
    }
    // Takes back the forced count, which would otherwise stay at 48 for whatever runs next. The
    // real count varies by machine, hence only the lower bound of 1.
    CT::SetProcessorCountForTesting(0);
    CT::ThreadManager machine(4);
    EXPECT_GE(machine.GetProcessorCount(), 1);
}

// Counts its own destruction through a pointer, so the counter must outlive the object. It derives
// from Object because the map holds bare addresses and the manager destroys what they point to
// through the virtual destructor.
class CountedObject : public Varn::Kiva::Engine::Vfx::Common::Object {
public:
    explicit CountedObject(int* destroyed) : destroyed_(destroyed) {}
    ~CountedObject() override { ++*destroyed_; }

private:
    int* destroyed_;
};

TEST(ThreadManager, DestructionDestroysTheThreadsOfItsMap) {
    int destroyed = 0;
    {
        CT::ThreadManager manager(4);
        for (std::uint32_t key : {2u, 1u}) {
            // The block comes from the engine's allocator and the object is built in place.
            // Ownership goes to the map, so the test neither deletes nor frees it.
            void* block = VfxMemory::Malloc(sizeof(CountedObject), 1, 16, "test");
            manager.GetThreadMap()->Add(key, reinterpret_cast<std::uintptr_t>(new (block) CountedObject(&destroyed)));
        }
        manager.GetThreadMap()->Add(3, 0);  // an empty slot
    }
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
