// The loader's start state: the record pools' sizes and first use, the release batch of
// finished data-sheet load records, and the names the loader keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <plat/os/Process.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

using namespace vireo::loader;
using vireo::AppThread;
using vireo::DelegateQueue;
namespace TU = vireo::ThreadUtil;

namespace {

// What the batch released, in order, with the thread each release ran on.
std::mutex gLock;
// The two lists run in parallel: entry i of one belongs to entry i of the other, because both are
// extended under the same lock.
std::vector<StaticPackRecord*> gReleased;
std::vector<std::uint64_t> gReleasedOn;
// Stands in for the real release and only notes the record and the thread. Nothing is freed, so
// the fixture's records can be handed in again by a later case.
void recordRelease(StaticPackRecord* record) {
    std::lock_guard<std::mutex> hold(gLock);
    gReleased.push_back(record);
    gReleasedOn.push_back(TU::getCurrentThreadId());
}
// Takes the lock because a loader thread may be adding to the list at this moment.
std::size_t releasedCount() {
    std::lock_guard<std::mutex> hold(gLock);
    return gReleased.size();
}

// What the batch gets when it asks for the main queue. A test sets it to null to play a program
// without one.
DelegateQueue* gQueue = nullptr;
DelegateQueue* testQueue() { return gQueue; }

// A game thread running one body, as the loader threads are.
class GameThread {
public:
    // The thread entry takes two 32-bit values, so the object's address travels as one 64-bit
    // argument and is put together again in entry(). An address of 0x7F12345678 arrives as low
    // 0x12345678 and high 0x7F.
    explicit GameThread(std::function<void()> body) : body_(std::move(body)) {
        thread_.start(&GameThread::entry, 0x8000, reinterpret_cast<std::uintptr_t>(this), nullptr, "Test.Loader",
                      false, 0);
    }
    ~GameThread() { thread_.release(); }
    bool done() const { return done_.load(); }
    std::uint64_t id() const { return id_.load(); }

private:
    static void entry(std::uint32_t low, std::uint32_t high) {
        auto* self = reinterpret_cast<GameThread*>((std::uint64_t(high) << 32) | low);
        // The id is stored before the body runs and done_ after it. Whoever sees done() return
        // true can therefore read the id and everything the body has written.
        self->id_ = TU::getCurrentThreadId();
        self->body_();
        self->done_ = true;
    }
    std::function<void()> body_;
    std::atomic<bool> done_{false};
    std::atomic<std::uint64_t> id_{0};
    AppThread thread_;
};

// Polls about once a millisecond and gives up after 20 seconds. The second function runs on the
// waiting thread between polls, which lets a test work through the main queue while a loader
// thread is blocked on it.
bool waitFor(const std::function<bool()>& ready, const std::function<void()>& meanwhile = [] {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ReleaseBatch : public ::testing::Test {
protected:
    void SetUp() override {
        TU::initialize();
        vireo::initDebugLog();
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        // These lists are globals and would otherwise still show the releases of the test before.
        gReleased.clear();
        gReleasedOn.clear();
        queue_ = new DelegateQueue(nullptr, 0x1000);
        queue_->setAlive(true);
        gQueue = queue_;
    }
    void TearDown() override {
        // Cleared before the delete, so testQueue() never hands out a queue that is gone.
        gQueue = nullptr;
        delete queue_;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
    }
    StaticPackRecord* record(int i) { return &records_[i]; }

    // Zeroed records that serve only as distinct addresses. The overflow tests use indexes 0 to
    // 64, which leaves room to spare.
    StaticPackRecord records_[130] = {};
    DelegateQueue* queue_ = nullptr;
    bool logWasOn_ = false;
};

}  // namespace

// With deferral off the batch stores nothing: handIn calls the release function directly and the
// count stays at 0.
TEST_F(ReleaseBatch, StartsEmptyWithDeferralOffAndReleasesAHandInAtOnce) {
    DeferredReleaseBatch batch(&recordRelease, &testQueue);
    EXPECT_FALSE(batch.deferral());
    EXPECT_EQ(0u, batch.count());
    batch.handIn(record(0));
    EXPECT_EQ((std::vector<StaticPackRecord*>{record(0)}), gReleased);
    EXPECT_EQ(0u, batch.count());
    // The loader's own batch starts the same way, so the demo's sheets go as before.
    EXPECT_FALSE(deferredReleaseBatch().deferral());
    EXPECT_EQ(0u, deferredReleaseBatch().count());
}

TEST_F(ReleaseBatch, TheSixtyFifthHandInReleasesTheFirstSixtyFourInOneCallOnTheMainQueue) {
    DeferredReleaseBatch batch(&recordRelease, &testQueue);
    batch.setDeferral(true);
    // A loader thread hands in; its waited main-queue call runs when this thread runs the queue.
    GameThread loader([&] {
        // Records 0 to 63 fill the batch. When record 64 arrives there is no room, so the 64 are
        // released first and the new one is stored in the emptied batch.
        for (int i = 0; i < 65; ++i) batch.handIn(record(i));
    });
    // This thread has to run the queue while it waits, because handIn does not return on the
    // loader thread until its queued call is done. Without that the wait would end at its time
    // limit.
    ASSERT_TRUE(waitFor([&] { return loader.done(); }, [&] { queue_->run(); }));
    ASSERT_EQ(64u, releasedCount());
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(record(i), gReleased[i]) << i;
        EXPECT_EQ(TU::getCurrentThreadId(), gReleasedOn[i]) << i;
    }
    EXPECT_EQ(1u, batch.count());
    // The record that overflowed is entry 0 and is released when the batch is emptied.
    batch.setDeferral(false);
    ASSERT_EQ(65u, releasedCount());
    EXPECT_EQ(record(64), gReleased[64]);
    EXPECT_EQ(0u, batch.count());
}

// Covers the two ways in which the main queue can be of no use. In both, handIn must neither wait
// for the queue nor lose the records, so it releases them on the thread that called it.
TEST_F(ReleaseBatch, WithTheQueueGoneTheSixtyFourAreReleasedOnTheCaller) {
    struct Case {
        const char* what;
        bool queueAlive;
        bool queueExists;
    } cases[] = {{"queue no longer runs calls", false, true}, {"no main queue", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gReleased.clear();
        gReleasedOn.clear();
        // In the first case the queue is handed out but is not alive; in the second it is alive,
        // but testQueue() answers null.
        queue_->setAlive(c.queueAlive);
        gQueue = c.queueExists ? queue_ : nullptr;
        DeferredReleaseBatch batch(&recordRelease, &testQueue);
        batch.setDeferral(true);
        GameThread loader([&] {
            for (int i = 0; i < 65; ++i) batch.handIn(record(i));
        });
        // Nothing runs the queue here, so a handIn that waited for it would keep the loader from
        // finishing and fail this check.
        ASSERT_TRUE(waitFor([&] { return loader.done(); }));
        ASSERT_EQ(64u, releasedCount());
        for (int i = 0; i < 64; ++i) EXPECT_EQ(loader.id(), gReleasedOn[i]) << i;
        EXPECT_EQ(1u, batch.count());
        // The last record is released from the test's own thread, which is why the thread check
        // above stops at index 63.
        batch.flush();
        EXPECT_EQ(65u, releasedCount());
    }
    // Undoes what the cases changed, so TearDown meets the queue in the state SetUp left it.
    queue_->setAlive(true);
    gQueue = queue_;
}

TEST_F(ReleaseBatch, ANullRecordIsIgnoredWithOneReport) {
    DeferredReleaseBatch batch(&recordRelease, &testQueue);
    // Runs both paths, direct release and stored record, since a null must be stopped ahead of
    // either.
    for (bool deferral : {false, true}) {
        batch.setDeferral(deferral);
        plat::os::testing::DebugOutputCapture capture;
        batch.handIn(nullptr);
        const std::string text = capture.Text();
        EXPECT_NE(std::string::npos, text.find("[Loader] release batch: null record handed in")) << text;
        // The first and the last occurrence being the same means that the report was printed
        // exactly once.
        EXPECT_EQ(text.find("null record"), text.rfind("null record"));
        EXPECT_EQ(0u, batch.count());
        EXPECT_EQ(0u, releasedCount());
    }
}

TEST_F(ReleaseBatch, StaticPacksGoThroughTheLoadersBatchAndLeaveWithTheirLoader) {
    // No file controller: each load makes a record without data, in the 128-record pool.
    const std::uint32_t before = staticPackPool().inUse();
    {
        BattlePackLoader packs;
        deferredReleaseBatch().setDeferral(true);
        packs.loadStaticPack(FixedName::fromText("sp_a"), "chr", false);
        packs.loadStaticPack(FixedName::fromText("sp_b"), "chr", false);
        EXPECT_EQ(before + 2, staticPackPool().inUse());
        // The record leaves the loader's own list at once but only moves into the batch. That is
        // why recordCount() drops to 1 while the pool still counts two records more than before.
        packs.unloadStaticPack(FixedName::fromText("sp_a"), "chr", false);
        EXPECT_EQ(1u, deferredReleaseBatch().count());
        EXPECT_EQ(before + 2, staticPackPool().inUse());
        EXPECT_EQ(1, packs.recordCount());
        // The loader's destructor empties the batch of its records before it goes.
    }
    // Destroying the loader has to return both records: "sp_a", which was waiting in the batch,
    // and "sp_b", which was still loaded.
    EXPECT_EQ(0u, deferredReleaseBatch().count());
    EXPECT_EQ(before, staticPackPool().inUse());
    // This batch belongs to the program and not to the test, so a switch left on would defer
    // releases in later tests too.
    deferredReleaseBatch().setDeferral(false);
    BattlePackLoader packs;
    packs.loadStaticPack(FixedName::fromText("sp_c"), "chr", false);
    packs.unloadStaticPack(FixedName::fromText("sp_c"), "chr", false);
    // With deferral off, the unload gives its record back to the pool before it returns.
    EXPECT_EQ(before, staticPackPool().inUse());
}

TEST(LoaderRecordPools, SizesFirstUseAndForeignReleases) {
    struct Case {
        const char* what;
        // A reference, so the loop works on the loader's real pools and has to leave each one as
        // empty as it found it.
        RecordPoolBase& pool;
        std::uint32_t capacity;
    } cases[] = {
        {"packed resources", packResourcePool(), 12288},
        {"pack containers", packContainerPool(), 256},
        {"list links", listLinkPool(), 256},
        {"reference counters", referenceCounterPool(), 12288},
        {"data-sheet load records", staticPackPool(), 128},
    };
    EXPECT_EQ(128u, kStaticPackPoolSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.capacity, c.pool.capacity());
        // Stops the test if records are still out, because the next check expects the first
        // allocation to return record 0.
        ASSERT_EQ(0u, c.pool.inUse());
        void* first = c.pool.allocate();
        EXPECT_EQ(c.pool.recordAt(0), first);
        EXPECT_EQ(1u, c.pool.inUse());
        // A record outside the array, or not on a record boundary, changes nothing.
        alignas(16) unsigned char outside[64] = {};
        c.pool.free(outside);
        // This address lies inside the array but one byte past the start of a record, so a range
        // check alone would let it through.
        c.pool.free(static_cast<unsigned char*>(first) + 1);
        c.pool.free(nullptr);
        EXPECT_EQ(1u, c.pool.inUse());
        c.pool.free(first);
        EXPECT_EQ(0u, c.pool.inUse());
    }
}

TEST(LoaderNames, TheSystemStreamPrefixIsFiveCharactersZeroPadded) {
    FixedName expected{};
    // Copies the five characters without a terminator; the remaining bytes are zero from the
    // initializer. The comparison covers the full kSize, so stray bytes after the prefix would
    // fail it.
    std::memcpy(expected.chars, "sys2_", 5);
    EXPECT_EQ(0, std::memcmp(expected.chars, AsyncLoader::systemStreamPrefix.chars, FixedName::kSize));
}
