/*
 * Tests heaps shared between threads, pools of small fixed-size sound objects, and the service
 * that ties them together and is created on first use. The debug and sound heaps must be set
 * before that first use, so the fixture builds them over its own buffers. Most checks compare free
 * bytes or free block counts before and after, to see that memory returns to where it was taken
 * from.
 */
#include <gtest/gtest.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/SyncHeap.h>

#include <set>
#include <thread>
#include <vector>

using namespace vireo;

namespace {

// The two heaps the application sets up before the service is first used.
class HeapServiceTest : public ::testing::Test {
protected:
    // Slots 1 and 2 are where LockedHeap::slotHeap finds these heaps again.
    void SetUp() override {
        setDebugHeap(LockedHeap::create(debugBuffer_, sizeof debugBuffer_, 1, false));
        setSoundHeap(LockedHeap::create(soundBuffer_, sizeof soundBuffer_, 2, false));
    }
    void TearDown() override {
        // The service uses both heaps, so it goes before they are unset; the buffers beneath them
        // end with the fixture.
        destroyGameHeapService(nullptr);
        setDebugHeap(nullptr);
        setSoundHeap(nullptr);
    }

private:
    alignas(16) unsigned char debugBuffer_[0x4000];
    alignas(16) unsigned char soundBuffer_[0x4000];
};

}  // namespace

TEST(SyncHeap, AllocatesAlignedBlocksAndIgnoresNull) {
    alignas(16) static unsigned char buffer[1024];
    SyncHeap heap(LockedHeap::create(buffer, sizeof buffer, -1, false));
    void* a = heap.allocate(1);
    void* b = heap.allocate(100);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(a) % 16);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(b) % 16);
    heap.free(nullptr, 0);
    heap.free(a, 1);
    heap.free(b, 100);
    // With both blocks back, the free bytes equal the usable bytes again, so the null free changed
    // nothing either.
    EXPECT_EQ(heap.heap()->usableBytes(), heap.heap()->freeBytes());
}

TEST(SyncHeapDeathTest, ExhaustedHeapStopsTheProgram) {
    alignas(16) static unsigned char buffer[256];
    SyncHeap heap(LockedHeap::create(buffer, sizeof buffer, -1, false));
    EXPECT_DEATH(heap.allocate(1024), "SyncHeap: 1024 bytes");
}

TEST(SyncHeap, ManyThreadsShareOneHeap) {
    alignas(16) static unsigned char buffer[16384];
    SyncHeap heap(LockedHeap::create(buffer, sizeof buffer, -1, false));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&heap] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 16 to 215 bytes, so blocks of many lengths are split and merged
                // while the threads compete.
                auto* p =
                    static_cast<unsigned char*>(heap.allocate(static_cast<std::uint32_t>(16 + i % 200)));
                p[0] = 1;
                heap.free(p);
            }
        });
    }
    for (auto& t : threads) t.join();
    // A single free block means that all the pieces were merged again. An update lost between
    // threads would leave the heap in fragments or with a block missing.
    EXPECT_EQ(1u, heap.heap()->freeBlockCount());
}

TEST_F(HeapServiceTest, FreeToSyncHeapReturnsTheBlockToTheSharedHeap) {
    freeToSyncHeap(nullptr, 16);  // before the service exists: nothing to do
    SyncHeap& heap = getGameHeapService()->debugHeap();
    // Read after the service exists, so whatever its creation takes from the heap is not part of
    // the comparison.
    const std::uint32_t before = heap.heap()->freeBytes();
    void* block = heap.allocate(64);
    EXPECT_LT(heap.heap()->freeBytes(), before);
    freeToSyncHeap(block, 64);
    EXPECT_EQ(before, heap.heap()->freeBytes());
}

// Null is accepted without a service, as the test above shows, but a real block with no heap to
// return to ends the program.
TEST(SyncHeapDeathTest, FreeToSyncHeapWithoutTheSharedHeapStops) {
    alignas(16) static unsigned char block[16];
    EXPECT_DEATH(freeToSyncHeap(block, 16), "no shared SyncHeap");
}

TEST_F(HeapServiceTest, FirstUseCreatesAndPublishesTheService) {
    EXPECT_EQ(nullptr, getSoundObjectPools());
    GameHeapService* service = getGameHeapService();
    ASSERT_NE(nullptr, service);
    EXPECT_EQ(service, getGameHeapService());
    EXPECT_EQ(&service->pools(), getSoundObjectPools());
    EXPECT_EQ(&service->debugHeap(), getDebugSyncHeap());
    EXPECT_EQ(LockedHeap::slotHeap(1), service->debugHeap().heap());
    EXPECT_EQ(LockedHeap::slotHeap(2), service->soundHeap().heap());
    // Each pool starts with one chunk already made and all of its blocks free.
    for (int i = 0; i < SoundObjectPools::kPoolCount; ++i) {
        EXPECT_EQ(1u, service->pools().chunkCount(i));
        EXPECT_EQ(SoundObjectPools::kShapes[i].firstChunkBlocks, service->pools().freeBlockCount(i));
    }
    destroyGameHeapService(nullptr);
    EXPECT_EQ(nullptr, getSoundObjectPools());
    EXPECT_EQ(nullptr, getDebugSyncHeap());
}

TEST(HeapServiceDeathTest, MissingHeapsOrASecondServiceStopTheProgram) {
    EXPECT_DEATH(getGameHeapService(), "must be set first");
    // The heaps and the first service are made inside the death statement, which runs in a child
    // process, so none of them is left behind for later tests.
    EXPECT_DEATH(
        {
            alignas(16) static unsigned char a[1024];
            alignas(16) static unsigned char b[1024];
            setDebugHeap(LockedHeap::create(a, sizeof a, 1, false));
            setSoundHeap(LockedHeap::create(b, sizeof b, 2, false));
            getGameHeapService();
            GameHeapService second;
        },
        "a second service");
}

TEST(SoundObjectPools, SizesMapToTheSmallestPoolThatHoldsThem) {
    // A size one past a pool's block length moves to the next pool: 32 gives pool 0 and 33 gives
    // pool 1. Zero counts as the smallest size, and anything above 160 has no pool, shown as -1.
    const std::pair<std::uint32_t, int> cases[] = {{0, 0},  {1, 0},   {32, 0},  {33, 1},  {64, 1},
                                                   {65, 2}, {128, 3}, {160, 4}, {161, -1}};
    for (const auto& c : cases) EXPECT_EQ(c.second, SoundObjectPools::poolFor(c.first)) << c.first;
}

TEST_F(HeapServiceTest, SoundObjectsComeFromTheirPoolAndGoBack) {
    GameHeapService* service = getGameHeapService();
    SoundObjectPools& pools = service->pools();
    void* a = service->allocateSoundObject(40);
    void* b = service->allocateSoundObject(40);
    EXPECT_NE(a, b);
    // 40 bytes belong to pool 1, whose first chunk has 2200 blocks; two of them are now out.
    EXPECT_EQ(2200u - 2, pools.freeBlockCount(1));
    EXPECT_EQ(nullptr, service->allocateSoundObject(161));
    service->freeSoundObject(a, 40);
    service->freeSoundObject(nullptr, 40);
    EXPECT_EQ(2200u - 1, pools.freeBlockCount(1));
    // 33 and 40 share pool 1, so the request gets the block that was just freed.
    EXPECT_EQ(a, service->allocateSoundObject(33));  // last freed, first reused
    service->freeSoundObject(a, 33);
    // Allocated as 40 and freed as 64: the size given to a free only has to lead to the same pool.
    service->freeSoundObject(b, 64);
}

TEST_F(HeapServiceTest, EmptyPoolGrowsByAChunkOfDistinctBlocks) {
    SoundObjectPools& pools = getGameHeapService()->pools();
    const std::uint32_t count = SoundObjectPools::kShapes[4].firstChunkBlocks;
    std::set<unsigned char*> blocks;
    // One block more than the first chunk holds, so the last allocation has to add a chunk.
    for (std::uint32_t i = 0; i < count + 1; ++i) {
        auto* p = static_cast<unsigned char*>(pools.allocate(4));
        for (unsigned char* q : {p}) {
            // The set is ordered and free of overlaps so far, so comparing with the nearest block
            // on either side is enough. Each must be at least 160 bytes away.
            auto above = blocks.lower_bound(q);
            ASSERT_TRUE(above == blocks.end() || *above >= q + 160);  // no overlap
            ASSERT_TRUE(above == blocks.begin() || *std::prev(above) + 160 <= q);
        }
        blocks.insert(p);
    }
    EXPECT_EQ(2u, pools.chunkCount(4));
    // Two chunks hold 2 * count blocks and count + 1 are out, which leaves count - 1.
    EXPECT_EQ(count - 1, pools.freeBlockCount(4));
    for (unsigned char* p : blocks) pools.free(4, p);
    EXPECT_EQ(2 * count, pools.freeBlockCount(4));
}

TEST_F(HeapServiceTest, PoolsServeManyThreads) {
    GameHeapService* service = getGameHeapService();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([service, t] {
            std::vector<void*> held;
            for (int i = 0; i < 2000; ++i) {
                // Sizes cycle through 1 to 160, so all the pools are in use, and t shifts the
                // cycle for each thread.
                auto size = static_cast<std::uint32_t>(1 + (i * 7 + t) % 160);
                held.push_back(service->allocateSoundObject(size));
                if (held.size() == 8) {
                    // held[k] was allocated in round i - 7 + k, so its size is worked out again
                    // from that round. For t = 0 and i = 7, k = 0 gives size 1 and k = 7 gives
                    // size 50. As 2000 is a multiple of 8, the last batch is freed too.
                    for (std::size_t k = 0; k < held.size(); ++k)
                        service->freeSoundObject(
                            held[k], static_cast<std::uint32_t>(1 + ((i - 7 + int(k)) * 7 + t) % 160));
                    held.clear();
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < SoundObjectPools::kPoolCount; ++i) {
        // Every block of every chunk must be free again, including those of chunks added during
        // the run.
        EXPECT_EQ(SoundObjectPools::kShapes[i].firstChunkBlocks * service->pools().chunkCount(i),
                  service->pools().freeBlockCount(i));
    }
}
