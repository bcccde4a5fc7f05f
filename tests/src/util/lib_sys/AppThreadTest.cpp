/*
 * Checks the life of a game thread with real threads: start, exit request, wake-up, end and
 * release. Most tests hand the address of a Probe to start as the 64-bit argument; the thread
 * function rebuilds the pointer from two halves, records what it sees and sets an atomic flag,
 * which the test polls before it reads the rest. A thread waiting in serviceLoop ends when the
 * exit flag is set and its semaphore is then released, and release comes after it has finished.
 * The thread list, registry and lock records are program-wide, so counts are compared with a base
 * or brought back to 0.
 */
#include <gtest/gtest.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "WaitUntil.h"

using namespace vireo;

namespace {

// What a game thread saw, shared with the test through the thread's 64-bit argument.
struct Probe {
    std::atomic<int> started{0};
    std::atomic<int> returned{0};
    std::atomic<AppThread*> current{nullptr};
    std::atomic<AppThread*> published{nullptr};
    std::atomic<std::uint64_t> id{0};
    // Filled by start through outSelf before the thread runs, so it can be a plain pointer.
    AppThread* out = nullptr;
    // Not atomic: it is written before started is set, and read after started was seen as 1.
    std::string name;
    std::uint32_t low = 0, high = 0;
};

std::uint64_t argumentOf(Probe* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
Probe* probeOf(std::uint32_t low, std::uint32_t high) {
    // The high half is widened before the shift; shifting a 32-bit value by 32 bits would be
    // undefined.
    return reinterpret_cast<Probe*>((std::uint64_t(high) << 32) | low);
}

// Waits on its wake semaphore until told to exit.
void serviceLoop(std::uint32_t low, std::uint32_t high) {
    Probe* probe = probeOf(low, high);
    AppThread* self = AppThread::current();
    probe->current = self;
    probe->published = probe->out;
    probe->id = ThreadUtil::getCurrentThreadId();
    char name[64] = {};
    plat::os::threadName(plat::os::currentThreadId(), name, sizeof name);
    probe->name = name;
    // Set last, so that a test which sees 1 can also read the fields stored above.
    probe->started = 1;
    while (!self->isExitRequested()) ThreadUtil::waitHandle(self->wakeSemaphore);
    // The flag is looked at only between waits: a wake-up without it goes back to waiting, and the
    // flag alone does not end a wait in progress.
    probe->returned = 1;
}

void quickReturn(std::uint32_t low, std::uint32_t high) {
    Probe* probe = probeOf(low, high);
    probe->id = ThreadUtil::getCurrentThreadId();
    probe->low = low;
    probe->high = high;
    probe->returned = 1;
}

class AppThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ThreadUtil::initialize(); }
    // Bounded stand-in for requestExit(true): never hangs the test run.
    static void stop(AppThread* t) {
        t->requestExit(false);
        // The flag goes first. A release before it could wake the loop, find no request and be
        // used up, and the thread would then sleep on.
        ThreadUtil::releaseSemaphore(t->wakeSemaphore, 1);
        ASSERT_TRUE(test::waitUntil([&] { return t->isFinished(); }));
        t->release();
    }
};

}  // namespace

TEST_F(AppThreadTest, NameAndStackSizeFollowTheLimits) {
    struct Case {
        const char* name;
        std::int32_t stack;
        std::string expectName;
        std::int32_t expectStack;
    };
    const std::string seventy(70, 'x');
    const Case cases[] = {
        {seventy.c_str(), 4096, std::string(63, 'x'), 20480},
        {nullptr, 0x8000, "unknown", 0x8000},
        {"GameUpdate", 20480, "GameUpdate", 20480},
        {"Trophy", 20479, "Trophy", 20480},
    };
    for (const Case& c : cases) {
        Probe probe;
        AppThread t;
        t.start(serviceLoop, c.stack, argumentOf(&probe), &probe.out, c.name, false, 0);
        // Stack sizes below 20,480 are raised to it: 4,096 and 20,479 both become 20,480, while
        // 20,480 and 0x8000 stay.
        EXPECT_EQ(c.expectStack, t.stackSize);
        EXPECT_STREQ(c.expectName.c_str(), t.name);
        ASSERT_TRUE(test::waitUntil([&] { return probe.started.load() == 1; }));
        EXPECT_EQ(c.expectName, probe.name);
        stop(&t);
    }
}

TEST_F(AppThreadTest, ThreadFindsItselfAndOutSelfIsSetBeforeItRuns) {
    Probe probe;
    AppThread t;
    AppThread* published = t.start(serviceLoop, 0, argumentOf(&probe), &probe.out, "Loader", false, 1);
    EXPECT_EQ(&t, published);
    ASSERT_TRUE(test::waitUntil([&] { return probe.started.load() == 1; }));
    EXPECT_EQ(&t, probe.current.load());
    EXPECT_EQ(&t, probe.published.load());  // outSelf was set before the thread ran
    EXPECT_EQ(static_cast<std::int64_t>(probe.id.load()), t.threadId);
    EXPECT_EQ(&t, AppThread::findById(probe.id));
    // The 1 passed as the last argument of start is the priority.
    EXPECT_EQ(1, plat::os::threadPriority(probe.id));
    EXPECT_EQ(nullptr, AppThread::current());  // the test thread is no game thread
    EXPECT_EQ(AppThread::kRunning, t.flags.load());
    stop(&t);
    EXPECT_EQ(nullptr, AppThread::findById(probe.id));
}

TEST_F(AppThreadTest, RequestExitWithoutWaitReturnsAtOnceAndWithWaitAfterTheFunction) {
    Probe probe;
    AppThread t;
    t.start(serviceLoop, 0, argumentOf(&probe), &probe.out, "Worker", false, 0);
    ASSERT_TRUE(test::waitUntil([&] { return probe.started.load() == 1; }));

    t.requestExit(false);  // the thread is blocked on its semaphore: this must not wait
    EXPECT_TRUE(t.flags.load() & AppThread::kExitRequested);
    EXPECT_TRUE(t.flags.load() & AppThread::kRunning);
    EXPECT_EQ(0, probe.returned.load());

    ThreadUtil::releaseSemaphore(t.wakeSemaphore, 1);
    t.requestExit(true);  // bounded: the thread was woken and sees the flag
    EXPECT_EQ(1, probe.returned.load());
    // The running bit is gone by the time the wait ends; the exit request stays set.
    EXPECT_EQ(AppThread::kExitRequested | AppThread::kFinished, t.flags.load());
    t.release();
}

TEST_F(AppThreadTest, ReleaseUnlistsFreesBuffersAndReturnsTheLockRecord) {
    // Taken as a base, since the lock records are program-wide; start must add exactly one.
    std::uint32_t records = ThreadUtil::testing::lockRecordsInUse();
    Probe probe;
    AppThread t;
    t.start(serviceLoop, 0, argumentOf(&probe), &probe.out, "Owner", false, 0);
    EXPECT_EQ(records + 1, ThreadUtil::testing::lockRecordsInUse());
    EXPECT_EQ(1u, vireo::testing::appThreadListCount());
    // release takes both buffers over, so the test does not free them; they read null afterwards.
    t.buffer = ::operator new(64);
    t.buffer2 = ::operator new(32);
    stop(&t);
    EXPECT_EQ(nullptr, t.buffer);
    EXPECT_EQ(nullptr, t.buffer2);
    EXPECT_EQ(nullptr, t.lock);
    EXPECT_EQ(0u, vireo::testing::appThreadListCount());
    EXPECT_EQ(records, ThreadUtil::testing::lockRecordsInUse());
    // Polled, since the registry entry may outlast stop, which waits only for the thread to count
    // as finished.
    ASSERT_TRUE(test::waitUntil([] { return ThreadUtil::testing::registeredThreadCount() == 0; }));
}

TEST_F(AppThreadTest, ArgumentArrivesAsLowAndHighHalves) {
    static Probe probe;
    // Static, because a lambda without captures can still use it, and a lambda with captures would
    // not convert to a plain function pointer.
    static std::atomic<std::uint64_t> seen{0};
    AppThread t;
    t.start([](std::uint32_t low, std::uint32_t high) { seen = (std::uint64_t(high) << 32) | low; }, 0,
            0x0123456789ABCDEFull, nullptr, "Halves", false, 0);
    ASSERT_TRUE(test::waitUntil([&] { return t.isFinished(); }));
    t.release();
    EXPECT_EQ(0x0123456789ABCDEFull, seen.load());
}

TEST_F(AppThreadTest, SelfDeletingThreadReleasesItselfAndUnregisters) {
    std::uint32_t records = ThreadUtil::testing::lockRecordsInUse();
    Probe probe;
    // On the heap, because the true passed to start makes the thread delete the object once its
    // function has returned.
    auto* t = new AppThread;
    t->start(quickReturn, 0, argumentOf(&probe), nullptr, "Oneshot", true, 0);
    // The object may already be gone here: only the probe and the tables are looked at.
    ASSERT_TRUE(test::waitUntil([&] { return probe.returned.load() == 1; }));
    ASSERT_TRUE(test::waitUntil([] {
        return ThreadUtil::testing::registeredThreadCount() == 0 && vireo::testing::appThreadListCount() == 0;
    }));
    EXPECT_EQ(nullptr, AppThread::findById(probe.id));
    EXPECT_EQ(records, ThreadUtil::testing::lockRecordsInUse());
}

TEST_F(AppThreadTest, ThirtyThirdRunningThreadStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThreadUtil::initialize();
            static Probe probes[33];
            for (Probe& p : probes) {
                // Never freed: the child process is meant to end at the 33rd start, after 32
                // threads have filled the registry.
                auto* t = new AppThread;
                t->start(serviceLoop, 0, argumentOf(&p), &p.out, "Many", false, 0);
            }
        },
        "thread registry full");
}

TEST_F(AppThreadTest, ThirtyTwoThreadsRunSideBySide) {
    // Both vectors get their final size at once: the threads hold addresses of the elements, which
    // must not move.
    std::vector<Probe> probes(32);
    std::vector<AppThread> threads(32);
    for (std::size_t i = 0; i < threads.size(); ++i)
        threads[i].start(serviceLoop, 0, argumentOf(&probes[i]), &probes[i].out, "Many", false, 0);
    // No polling is needed: start registers a thread before it returns.
    EXPECT_EQ(32u, ThreadUtil::testing::registeredThreadCount());
    EXPECT_EQ(32u, vireo::testing::appThreadListCount());
    for (auto& t : threads) stop(&t);
    ASSERT_TRUE(test::waitUntil([] { return ThreadUtil::testing::registeredThreadCount() == 0; }));
    EXPECT_EQ(0u, vireo::testing::appThreadListCount());
}

TEST_F(AppThreadTest, ResetListClearsOnlyTheFirstTime) {
    vireo::testing::allowAppThreadListReset();  // as in a fresh program
    Probe probe;
    AppThread t;
    t.start(serviceLoop, 0, argumentOf(&probe), &probe.out, "Listed", false, 0);
    ASSERT_TRUE(test::waitUntil([&] { return probe.started.load() == 1; }));  // found itself while listed
    AppThread::resetList();
    EXPECT_EQ(0u, vireo::testing::appThreadListCount());
    AppThread u;
    Probe probe2;
    u.start(serviceLoop, 0, argumentOf(&probe2), &probe2.out, "Listed2", false, 0);
    // The second call does nothing, so u stays listed; the first had emptied the list although t
    // was still running.
    AppThread::resetList();
    EXPECT_EQ(1u, vireo::testing::appThreadListCount());
    stop(&u);
    stop(&t);  // not listed any more: release leaves the list alone
    EXPECT_EQ(0u, vireo::testing::appThreadListCount());
}
