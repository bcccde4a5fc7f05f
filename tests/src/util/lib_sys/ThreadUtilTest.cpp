/*
 * Exercises the recursive and strict forms of MutexEx, the fixed pool its records can come from,
 * and ThreadUtil's semaphore, interlocked and main-thread helpers. A lock is either a pool record
 * wrapped in LockRecord or a MutexEx on the stack; both go through create before the first lock.
 * The contention tests hand one record and a plain counter to four threads, and look at the total
 * after joining them. Pool use is shared by the whole process, so tests compare it with a count
 * they took themselves, not with zero. Misuse runs in death tests, whose child process takes the
 * abort.
 */
#include <gtest/gtest.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <vector>

#include "WaitUntil.h"

using namespace vireo;
using vireo::ThreadUtil::MutexEx;

namespace {

// Owns a pool record for one scope. The member initializer runs before the constructor body, so
// the record exists when prepare and then create are called on it. Don't copy it: both copies
// would destroy the same record.
struct LockRecord {
    MutexEx* record = ThreadUtil::allocLockRecord(sizeof(MutexEx));
    LockRecord() {
        MutexEx::prepare(record);
        MutexEx::create(record);
    }
    ~LockRecord() { MutexEx::destroy(record); }
};

// Tag 0 makes lock store an address inside its caller as the tag. With noinline that caller stays
// a function of its own, with a start address the test can compare against.
__attribute__((noinline)) void lockWithoutTag(MutexEx* record) {
    MutexEx::lock(record, 0);
    asm volatile("");  // keeps the call from becoming a tail call
}

// The lower bound is strict because a return address lies past the call instruction, never at the
// function's start. The 256 bytes are an assumed upper limit on the function's size: a start of
// 0x1000 accepts 0x1001 to 0x10ff.
bool tagInside(std::uintptr_t tag, void (*function)(MutexEx*)) {
    auto start = reinterpret_cast<std::uintptr_t>(function);
    return tag > start && tag < start + 256;
}

}  // namespace

TEST(MutexEx, NestedLocksCountDepthAndInnerUnlockClearsTag) {
    LockRecord lock;
    MutexEx::lock(lock.record, 0x1111);
    EXPECT_EQ(1, lock.record->lockCount);
    EXPECT_EQ(0x1111u, lock.record->ownerTag);
    lockWithoutTag(lock.record);
    EXPECT_EQ(2, lock.record->lockCount);
    EXPECT_TRUE(tagInside(lock.record->ownerTag, &lockWithoutTag));
    // The inner unlock sets the tag to 0 and does not bring back 0x1111, so a tag of 0 can go with
    // a lock that is still held.
    MutexEx::unlock(lock.record);
    EXPECT_EQ(1, lock.record->lockCount);
    EXPECT_EQ(0u, lock.record->ownerTag);
    MutexEx::unlock(lock.record);
    EXPECT_EQ(0, lock.record->lockCount);
    EXPECT_EQ(-1, lock.record->ownerThread);
}

TEST(MutexEx, SerialisesThreadsOnPlainCounter) {
    LockRecord lock;
    long counter = 0;
    std::vector<plat::os::Thread> threads(4);
    struct Arg {
        MutexEx* record;
        long* counter;
    } arg{lock.record, &counter};
    for (auto& t : threads) {
        ASSERT_TRUE(t.Start({[](void* p) {
                                 auto* a = static_cast<Arg*>(p);
                                 for (int i = 0; i < 2000; ++i) {
                                     MutexEx::lock(a->record, 1);
                                     // The counter is read before the nested lock and written
                                     // after it. If taking the lock again let another thread in,
                                     // the stale v would overwrite that thread's increment and the
                                     // total would fall short of 8000.
                                     long v = *a->counter;
                                     MutexEx::lock(a->record, 2);  // recursion under contention
                                     *a->counter = v + 1;
                                     MutexEx::unlock(a->record);
                                     MutexEx::unlock(a->record);
                                 }
                             },
                             &arg, "counter"}));
    }
    for (auto& t : threads) ASSERT_TRUE(t.Join());
    EXPECT_EQ(4 * 2000, counter);
    EXPECT_EQ(0, lock.record->lockCount);
}

TEST(MutexEx, PoolGivesNullWhenFullAndReusesAFreedRecord) {
    // Records may already be in use by other code in the process, so the number this test can take
    // is the pool size less this count.
    std::uint32_t before = ThreadUtil::testing::lockRecordsInUse();
    std::vector<MutexEx*> taken;
    while (MutexEx* r = ThreadUtil::allocLockRecord(sizeof(MutexEx))) taken.push_back(r);
    ASSERT_EQ(ThreadUtil::kLockRecordCount - before, taken.size());
    EXPECT_EQ(ThreadUtil::kLockRecordCount, ThreadUtil::testing::lockRecordsInUse());
    EXPECT_EQ(nullptr, ThreadUtil::allocLockRecord(sizeof(MutexEx)));

    // With the pool full, this becomes its one free record, so the next allocation has to return
    // the same address. That address is still in taken, so the loop at the end gives it back once.
    MutexEx* freed = taken[taken.size() / 2];
    ThreadUtil::freeLockRecord(freed);
    ThreadUtil::freeLockRecord(freed);  // a second free changes nothing
    EXPECT_EQ(ThreadUtil::kLockRecordCount - 1, ThreadUtil::testing::lockRecordsInUse());
    EXPECT_EQ(freed, ThreadUtil::allocLockRecord(sizeof(MutexEx)));

    MutexEx outside;
    ThreadUtil::freeLockRecord(&outside);  // not a pool address: ignored
    EXPECT_EQ(ThreadUtil::kLockRecordCount, ThreadUtil::testing::lockRecordsInUse());
    for (MutexEx* r : taken) ThreadUtil::freeLockRecord(r);
    EXPECT_EQ(before, ThreadUtil::testing::lockRecordsInUse());
}

TEST(MutexEx, EmbeddedRecordWorksOutsideThePool) {
    MutexEx embedded;
    MutexEx::create(&embedded);
    MutexEx::lock(&embedded, 7);
    EXPECT_EQ(1, embedded.lockCount);
    MutexEx::unlock(&embedded);
    // Sampled just before destroy, to show that destroying a record outside the pool leaves the
    // pool's count alone.
    std::uint32_t before = ThreadUtil::testing::lockRecordsInUse();
    MutexEx::destroy(&embedded);
    EXPECT_EQ(nullptr, embedded.handle);
    EXPECT_EQ(before, ThreadUtil::testing::lockRecordsInUse());
}

// The strict form records the holding thread and serialises threads like the recursive one.
TEST(MutexEx, StrictFormRecordsTheHolderAndSerialisesThreads) {
    LockRecord lock;
    MutexEx::lockStrict(lock.record, "strict", 0x2222);
    EXPECT_EQ(1, lock.record->lockCount);
    EXPECT_EQ(0x2222u, lock.record->ownerTag);
    // The id is widened to a signed 64-bit value because ownerThread uses -1 for no holder.
    EXPECT_EQ(std::int64_t(plat::os::currentThreadId()), lock.record->ownerThread);
    MutexEx::unlockStrict(lock.record, "strict");
    EXPECT_EQ(0, lock.record->lockCount);
    EXPECT_EQ(0u, lock.record->ownerTag);
    EXPECT_EQ(-1, lock.record->ownerThread);

    long counter = 0;
    std::vector<plat::os::Thread> threads(4);
    struct Arg {
        MutexEx* record;
        long* counter;
    } arg{lock.record, &counter};
    for (auto& t : threads) {
        ASSERT_TRUE(t.Start({[](void* p) {
                                 auto* a = static_cast<Arg*>(p);
                                 for (int i = 0; i < 2000; ++i) {
                                     // Taken once per round, unlike the recursive test: a second
                                     // strict take by the holder stops the program.
                                     MutexEx::lockStrict(a->record, "counter");
                                     *a->counter = *a->counter + 1;
                                     MutexEx::unlockStrict(a->record, "counter");
                                 }
                             },
                             &arg, "strict"}));
    }
    for (auto& t : threads) ASSERT_TRUE(t.Join());
    EXPECT_EQ(4 * 2000, counter);
    EXPECT_EQ(-1, lock.record->ownerThread);
}

using MutexExDeathTest = ::testing::Test;

TEST(MutexExDeathTest, MisuseStopsTheProgram) {
    // The threadsafe style runs the test binary afresh for each death statement instead of
    // carrying on from a fork, which matters in a process where other tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ThreadUtil::allocLockRecord(sizeof(MutexEx) + 8), "not that of a MutexEx");
    EXPECT_DEATH(MutexEx::lock(nullptr, 0), "null mutex handle");
    EXPECT_DEATH(
        {
            MutexEx unprepared;
            MutexEx::lock(&unprepared, 0);
        },
        "null mutex handle");
    // The lock count is still 1 when destroy is called, and destroy stops on that.
    EXPECT_DEATH(
        {
            MutexEx held;
            MutexEx::create(&held);
            MutexEx::lock(&held, 0);
            MutexEx::destroy(&held);
        },
        "still held");
    EXPECT_DEATH(
        {
            MutexEx never;
            MutexEx::close(&never);
        },
        "null mutex handle");
    // Created but never locked, so the calling thread is not the owner.
    EXPECT_DEATH(
        {
            MutexEx notMine;
            MutexEx::create(&notMine);
            MutexEx::unlock(&notMine);
        },
        "does not hold");
    // A second strict take by the holder stops instead of re-entering, naming the lock.
    EXPECT_DEATH(
        {
            MutexEx strict;
            MutexEx::create(&strict);
            MutexEx::lockStrict(&strict, "r_item");
            MutexEx::lockStrict(&strict, "r_item");
        },
        "r_item taken again by the thread that holds it");
    EXPECT_DEATH(
        {
            MutexEx strict;
            MutexEx::create(&strict);
            MutexEx::unlockStrict(&strict, "r_item");
        },
        "r_item released by a thread that does not hold it");
    // Held recursively by the plain form, the strict release finds no strict holder.
    EXPECT_DEATH(
        {
            MutexEx mixed;
            MutexEx::create(&mixed);
            MutexEx::lockStrict(&mixed, "r_bt_state");
            MutexEx::lock(&mixed, 0);
            MutexEx::unlockStrict(&mixed, "r_bt_state");
        },
        "r_bt_state released with count 2");
}

TEST(ThreadUtil, SemaphoreCountsUpToItsMaximum) {
    std::uint64_t s = ThreadUtil::createSemaphore(0, 2);
    ASSERT_NE(0u, s);
    EXPECT_TRUE(ThreadUtil::releaseSemaphore(s, 2));
    EXPECT_FALSE(ThreadUtil::releaseSemaphore(s, 1));
    // The refused release added nothing, so the count is still 2. Both waits return at once and
    // bring it to 0, which makes room for the next release; with a lower count a wait would block
    // the test.
    ThreadUtil::waitHandle(s);
    ThreadUtil::waitHandle(s);
    EXPECT_TRUE(ThreadUtil::releaseSemaphore(s, 1));
    ThreadUtil::closeHandle(s);
}

// Increment and decrement return the new value, the exchange forms the old one. The word goes 5,
// 6, 5, 8, 1, 9.
TEST(ThreadUtil, InterlockedOperationsFollowTheirReturnConventions) {
    volatile std::int32_t word = 5;
    EXPECT_EQ(6, ThreadUtil::atomicIncrement(&word));
    EXPECT_EQ(5, ThreadUtil::atomicDecrement(&word));
    EXPECT_EQ(5, ThreadUtil::atomicExchangeAdd(&word, 3));
    EXPECT_EQ(8, ThreadUtil::atomicExchange(&word, 1));
    EXPECT_EQ(1, ThreadUtil::atomicCompareExchange(&word, 9, 2));  // no match: unchanged
    // The new value comes before the expected one. The result is the old value in either case, so
    // a swap took place exactly when the result equals the expected value.
    EXPECT_EQ(1, ThreadUtil::atomicCompareExchange(&word, 9, 1));
    EXPECT_EQ(9, word);
}

TEST(ThreadUtil, InitializeNamesTheCallerAndIsIdempotent) {
    ThreadUtil::initialize();
    // Counted after the first call, which may itself take records; the second call must take none.
    std::uint32_t records = ThreadUtil::testing::lockRecordsInUse();
    ThreadUtil::initialize();
    EXPECT_EQ(records, ThreadUtil::testing::lockRecordsInUse());
    char name[64] = {};
    ASSERT_TRUE(plat::os::threadName(plat::os::currentThreadId(), name, sizeof name));
    EXPECT_STREQ("Main Thread", name);
    EXPECT_EQ(0u, ThreadUtil::testing::registeredThreadCount());
}

TEST(ThreadUtil, IsMainThreadOnlyFalseOnGameThreads) {
    ThreadUtil::initialize();
    EXPECT_TRUE(ThreadUtil::isMainThread());

    // Starts at -1 so that a thread that never ran is told apart from a stored false (0) or true
    // (1).
    std::atomic<int> engineWorker{-1};
    plat::os::Thread worker;
    ASSERT_TRUE(
        worker.Start({[](void* p) { static_cast<std::atomic<int>*>(p)->store(ThreadUtil::isMainThread()); },
                      &engineWorker, "KivaCommon Task1"}));
    ASSERT_TRUE(worker.Join());
    // A thread started directly through plat::os::Thread counts as main too; the AppThread below
    // is the one that gets false.
    EXPECT_EQ(1, engineWorker.load());

    // Static, so the lambda can reach it without a capture.
    static std::atomic<int> gameThread{-1};
    auto* t = new AppThread;
    t->start([](std::uint32_t, std::uint32_t) { gameThread.store(ThreadUtil::isMainThread()); }, 0, 0,
             nullptr, "Game", false, 0);
    // The thread has to be finished before release and delete.
    ASSERT_TRUE(test::waitUntil([&] { return t->isFinished(); }));
    t->release();
    delete t;
    EXPECT_EQ(0, gameThread.load());
    EXPECT_TRUE(ThreadUtil::isMainThread());
}
