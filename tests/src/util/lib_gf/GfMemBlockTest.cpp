// The fixed-block buffer, the per-class block pool and the locked singleton.
#include <gtest/gtest.h>
#include <util/lib_gf/GfMemBlockBuffer.h>
#include <util/lib_gf/GfMemBlockClassWithMutex.h>
#include <util/lib_gf/GfStaticLock.h>
#include <util/lib_gf/GfThreadSafeSingleton.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

using vireo::ThreadUtil::MutexEx;

TEST(GfMemBlockBuffer, HandsOutEveryBlockOnceThenNullAndReusesTheLastFreed) {
    // Room for three blocks, so the fourth allocate below has nothing left and returns null.
    Gf::GfMemBlockBuffer buffer(24, 3);
    // The block size must be a multiple of the strictest alignment, so it can exceed the size
    // asked for: where that alignment is 16, 24 bytes need a block of at least 32.
    EXPECT_EQ(buffer.blockSize() % alignof(std::max_align_t), 0u);
    void* a = buffer.allocate();
    void* b = buffer.allocate();
    void* c = buffer.allocate();
    EXPECT_EQ(buffer.allocate(), nullptr);
    EXPECT_EQ(std::set<void*>({a, b, c}).size(), 3u);
    // The first two blocks lie side by side at rising addresses, exactly one block size apart.
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), static_cast<std::ptrdiff_t>(buffer.blockSize()));
    EXPECT_TRUE(buffer.free(b));
    EXPECT_TRUE(buffer.free(a));
    EXPECT_EQ(buffer.freeCount(), 2u);
    // Freed blocks come back last in, first out: b was freed before a, so a is handed out first.
    EXPECT_EQ(buffer.allocate(), a);
    EXPECT_EQ(buffer.allocate(), b);
}

TEST(GfMemBlockBuffer, RefusesPointersThatAreNotBlockStarts) {
    Gf::GfMemBlockBuffer buffer(16, 2);
    char* a = static_cast<char*>(buffer.allocate());
    int outside = 0;
    EXPECT_FALSE(buffer.free(a + 1));
    EXPECT_FALSE(buffer.free(&outside));
    // a is the first of two blocks, so this address is the end of the buffer, aligned like a block
    // start but outside the range.
    EXPECT_FALSE(buffer.free(a + buffer.blockSize() * 2));
    EXPECT_EQ(buffer.freeCount(), 1u);
}

struct Pooled {
    double value[3];
};

// Empty tag types: each gives the lock template its own instantiation and so its own static
// record, which keeps the held lock apart from the free one.
struct HeldAtExit {};
struct FreeAtExit {};
using HeldLock = Gf::GfStaticLock<HeldAtExit, MutexEx>;
using FreeLock = Gf::GfStaticLock<FreeAtExit, MutexEx>;

// The static lock is destroyed with the other statics: closed when free, a stop when held.
TEST(GfStaticLockDeathTest, ALockHeldWhenTheStaticsAreDestroyedStopsTheProgram) {
    // The inner braces matter: std::exit destroys statics but does not unwind locals, so a guard
    // still in scope would leave the lock held.
    EXPECT_EXIT(
        {
            { FreeLock::Guard guard; }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Locked without a guard, so nothing releases it before the statics go. The exit code 0 would
    // fail EXPECT_DEATH if the lock's destruction did not stop the process first.
    EXPECT_DEATH(
        {
            MutexEx::lock(HeldLock::record());
            std::exit(0);
        },
        "lock still held");
}
using Pool = Gf::GfMemBlockClassWithMutex<Pooled, MutexEx>;

TEST(GfMemBlockClassWithMutex, PoolIsMadeOnceAndAbsentAfterDestroy) {
    EXPECT_EQ(Pool::allocate(), nullptr);  // no pool yet
    EXPECT_TRUE(Pool::createPool(2));
    EXPECT_FALSE(Pool::createPool(5));  // the existing pool stays
    void* a = Pool::allocate();
    void* b = Pool::allocate();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    // Two blocks are out and the refused createPool(5) added none, so the pool is empty.
    EXPECT_EQ(Pool::allocate(), nullptr);
    EXPECT_TRUE(Pool::owns(a));
    EXPECT_TRUE(Pool::free(a));
    EXPECT_FALSE(Pool::free(nullptr));
    EXPECT_EQ(Pool::freeCount(), 1u);
    // The pool is static state shared with the next test, which needs createPool to start afresh
    // with its own size.
    Pool::destroyPool();
    EXPECT_FALSE(Pool::poolExists());
    EXPECT_EQ(Pool::allocate(), nullptr);
}

TEST(GfMemBlockClassWithMutex, ThreadsShareThePoolWithoutHandingABlockTwice) {
    // Exactly 4 threads times 100 blocks, so every allocation must succeed and the pool ends up
    // empty.
    Pool::createPool(400);
    std::vector<std::vector<void*>> got(4);
    std::vector<std::thread> threads;
    // The outer vector has its four entries before the threads start and each thread appends only
    // to its own; t is captured by value because the loop goes on changing it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) got[t].push_back(Pool::allocate());
        });
    for (auto& th : threads) th.join();
    std::set<void*> all;
    for (auto& v : got) all.insert(v.begin(), v.end());
    // A block handed out twice would collapse in the set and leave fewer than 400 entries.
    EXPECT_EQ(all.size(), 400u);
    EXPECT_EQ(all.count(nullptr), 0u);
    Pool::destroyPool();
}

class Single : public Gf::GfThreadSafeSingleton<Single, MutexEx> {
public:
    Single() { ++made; }
    static std::atomic<int> made;
};
std::atomic<int> Single::made{0};

TEST(GfThreadSafeSingleton, ConcurrentEnsureMakesOneInstance) {
    // The counter is static and outlives the test, so a repeated run in the same process must
    // start from zero.
    Single::made = 0;
    std::vector<std::thread> threads;
    std::vector<Single*> seen(8);
    for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { seen[t] = Single::ensureInstance(); });
    for (auto& th : threads) th.join();
    EXPECT_EQ(Single::made.load(), 1);
    for (Single* s : seen) EXPECT_EQ(s, Single::getInstance());
    Single::destroyInstance();
    EXPECT_EQ(Single::getInstance(), nullptr);
}

}  // namespace
