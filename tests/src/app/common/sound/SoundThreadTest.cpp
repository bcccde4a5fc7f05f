/*
 * Runs ReadWriteLock and LoadTicket under real threads and checks who gets in, who wakes and what
 * is handed over. Sleeps give other threads time to block, atomics carry counts between running
 * threads, and the final checks come after the joins. The lock tests need no heap. The ticket
 * tests use the heap fixture, because a ticket takes its block from the sound object pools and
 * gives it back when its last reference is released.
 */
#include <app/common/sound/thread/SoundThread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "SoundTestHeaps.h"

using namespace vireo::sound::thread;
using namespace std::chrono_literals;

namespace {

// Polls until done() holds, at most 10 s.
template <class Done>
bool eventually(Done done) {
    // A steady clock keeps the limit at 10 s even if the system time is changed during the run.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(SoundReadWriteLock, AWaitingWriterGoesBeforeReadersThatArriveAfterIt) {
    ReadWriteLock lock;
    std::atomic<int> order{0}, writerAt{0}, lateReaderAt{0};
    // The test thread holds the lock shared first, so the writer has to queue and the late reader
    // meets a waiting writer, not a free lock.
    lock.lockShared();
    std::thread writer([&] {
        lock.lockExclusive();
        // The number is taken while the lock is held, so it records the order of admission: 1 for
        // the writer, 2 for the late reader.
        writerAt = ++order;
        std::this_thread::sleep_for(20ms);
        lock.unlockExclusive();
    });
    // The late reader may start only once the writer is counted as waiting. Started earlier, it
    // could join the first reader and take number 1.
    ASSERT_TRUE(eventually([&] { return lock.waitingWriters() == 1; }));
    std::thread lateReader([&] {
        lock.lockShared();
        lateReaderAt = ++order;
        lock.unlockShared();
    });
    // The late reader waits behind the writer, which waits for the first reader.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(writerAt.load(), 0);
    EXPECT_EQ(lateReaderAt.load(), 0);
    lock.unlockShared();
    writer.join();
    lateReader.join();
    EXPECT_EQ(writerAt.load(), 1);
    EXPECT_EQ(lateReaderAt.load(), 2);
    EXPECT_EQ(lock.readers(), 0);
    EXPECT_EQ(lock.writer(), 0);
}

TEST(SoundReadWriteLock, FourReadersHoldItTogether) {
    ReadWriteLock lock;
    std::atomic<bool> release{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            // Each reader keeps its share until release is set, so readers() can reach 4 only if
            // all four are inside at the same time.
            SharedLock g(lock);
            while (!release.load()) std::this_thread::sleep_for(1ms);
        });
    EXPECT_TRUE(eventually([&] { return lock.readers() == 4; }));
    release = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(lock.readers(), 0);
}

// Writers never overlap readers or each other, and every thread gets through.
TEST(SoundReadWriteLock, MixedReadersAndWritersKeepTheInvariant) {
    ReadWriteLock lock;
    std::atomic<int> inside{0}, writers{0}, broken{0};
    // A plain long is enough, since it changes only under the exclusive lock and is read after the
    // joins. Overlapping writers could lose an increment and spoil the sum.
    long total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                // One turn in ten writes, shifted by thread: t = 3 writes at i = 7, 17, ... 397,
                // which is 40 of its 400 turns. Eight threads give the 320 checked at the end.
                if ((i + t) % 10 == 0) {
                    ExclusiveLock g(lock);
                    if (inside.load() != 0 || writers.fetch_add(1) != 0) ++broken;
                    ++total;
                    writers.fetch_sub(1);
                } else {
                    SharedLock g(lock);
                    ++inside;
                    if (writers.load() != 0) ++broken;
                    --inside;
                }
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(total, 8 * 40);
}

class SoundLoadTicket : public SoundHeapsTest {};

TEST_F(SoundLoadTicket, CompleteWakesEveryWaiterWithTheResult) {
    LoadTicket* ticket = LoadTicket::create(FixedName::fromText("se_hit"));
    ASSERT_NE(ticket, nullptr);
    // A new ticket starts without a reference, so the first addRef() returns 1 and the matching
    // release() at the end returns 0.
    EXPECT_EQ(ticket->addRef(), 1);
    EXPECT_FALSE(ticket->isDone());
    EXPECT_TRUE(ticket->isValid());
    int value = 7;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (ticket->waitResult() == &value) ++woken;
        });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(woken.load(), 0);
    ticket->complete(&value);
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_TRUE(ticket->isDone());
    EXPECT_TRUE(ticket->isValid());
    EXPECT_EQ(ticket->waitResult(), &value);  // done: no wait
    EXPECT_EQ(ticket->release(), 0);
}

TEST_F(SoundLoadTicket, CancelWakesTheWaiterWithNothingAndMarksItInvalid) {
    LoadTicket* ticket = LoadTicket::create(FixedName::fromText("se_hit"));
    ASSERT_NE(ticket, nullptr);
    ticket->addRef();
    std::atomic<bool> returned{false};
    // Starts as a non-null address, so a null afterwards can only have come from waitResult().
    void* result = &returned;
    std::thread waiter([&] {
        result = ticket->waitResult();
        returned = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned.load());
    ticket->cancel();
    waiter.join();
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(ticket->isDone());
    EXPECT_FALSE(ticket->isValid());
    ticket->release();
}

TEST_F(SoundLoadTicket, TheLastReleaseGivesTheBlockBackToItsPool) {
    vireo::SoundObjectPools* pools = vireo::getGameHeapService() ? vireo::getSoundObjectPools() : nullptr;
    ASSERT_NE(pools, nullptr);
    const int pool = vireo::SoundObjectPools::poolFor(sizeof(LoadTicket));
    ASSERT_GE(pool, 0);
    // Counts are compared with this starting value: one less after create(), still one less after
    // the release that returns 1, and equal again after the release that returns 0.
    const std::uint32_t before = pools->freeBlockCount(pool);
    LoadTicket* ticket = LoadTicket::create(FixedName::fromText("bgm_title"));
    ASSERT_NE(ticket, nullptr);
    EXPECT_EQ(pools->freeBlockCount(pool), before - 1);
    EXPECT_EQ(ticket->name(), FixedName::fromText("bgm_title"));
    ticket->addRef();
    ticket->addRef();
    EXPECT_EQ(ticket->release(), 1);
    EXPECT_EQ(pools->freeBlockCount(pool), before - 1);
    EXPECT_EQ(ticket->release(), 0);
    EXPECT_EQ(pools->freeBlockCount(pool), before);
}
