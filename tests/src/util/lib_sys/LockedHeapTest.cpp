#include <gtest/gtest.h>
#include <util/lib_sys/LockedHeap.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using vireo::LockedHeap;

namespace {

constexpr std::uint32_t kHeader = LockedHeap::kBlockHeaderSize;

// A 256-byte aligned buffer, so tests can place the heap at a known offset from a boundary.
struct Buffer {
    alignas(256) unsigned char bytes[8192 + 64];
    LockedHeap* make(std::size_t offset, std::size_t size, bool locked = false, std::int32_t slot = -1) {
        return LockedHeap::create(bytes + offset, size, slot, locked);
    }
};

std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
// One past the last data byte the heap can hand out.
std::uintptr_t heapEnd(LockedHeap* heap) {
    return address(heap) + LockedHeap::kOverhead + heap->usableBytes();
}

}  // namespace

TEST(LockedHeap, UsableBytesFollowTheBufferStartAndSize) {
    struct Case {
        std::size_t offset, size;
        std::uint32_t usable;
    };
    const Case cases[] = {
        {0, 4096, 3984},   // at a boundary
        {8, 4096, 3968},   // 8 past a boundary loses 16 more
        {15, 4096, 3968},  // 15 past: the same
        {0, 4100, 3984},   // the tail rounds down to 16
        {0, 128, 16},      // the smallest useful buffer
    };
    for (const Case& c : cases) {
        Buffer b;
        LockedHeap* heap = b.make(c.offset, c.size);
        EXPECT_EQ(0u, address(heap) % 16);
        EXPECT_LT(address(heap) - address(b.bytes + c.offset), 16u);
        EXPECT_EQ(c.usable, heap->usableBytes()) << c.offset << " " << c.size;
        EXPECT_EQ(c.usable, heap->freeBytes());
        EXPECT_EQ(1u, heap->freeBlockCount());
    }
    EXPECT_EQ(3984u, 4096 - LockedHeap::kControlAreaSize - LockedHeap::kBlockHeaderSize);
}

TEST(LockedHeapDeathTest, BufferWithoutUsableBytesStopsTheProgram) {
    Buffer b;
    EXPECT_DEATH(b.make(0, LockedHeap::kOverhead), "no usable bytes");
    EXPECT_DEATH(b.make(8, LockedHeap::kOverhead + 8), "no usable bytes");
    EXPECT_DEATH(LockedHeap::create(nullptr, 4096, -1, false), "no usable bytes");
}

TEST(LockedHeap, RequestsTakeWholeGranulesAndBadSizesGiveNull) {
    Buffer b;
    LockedHeap* heap = b.make(0, 4096);
    struct Case {
        std::int32_t size;
        std::uint32_t block;
    };
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {100, 112}};
    for (const Case& c : cases) {
        void* p = heap->allocate(c.size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, address(p) % 16);
        EXPECT_EQ(c.block, heap->blockSize(p)) << c.size;
    }
    EXPECT_EQ(nullptr, heap->allocate(0));
    EXPECT_EQ(nullptr, heap->allocate(-16));
    EXPECT_EQ(0u, heap->blockSize(nullptr));
    EXPECT_EQ(3984u - (16 + 16 + 32 + 112) - 4 * kHeader, heap->freeBytes());
}

TEST(LockedHeap, RemainderBelowSplitThresholdIsHandedOutWhole) {
    // The last free block is left with `remaining` data bytes, then 1 byte is asked for.
    struct Case {
        std::uint32_t remaining;
        std::uint32_t handedOut;
        std::uint32_t freeAfter;
    };
    // Sizes are multiples of 16, so 32 is the largest remainder below the 32-byte split
    // threshold (32 - 16 < 32); 48 splits into 16 handed out and a 16-byte free block.
    const Case cases[] = {{16, 16, 0}, {32, 32, 0}, {48, 16, 16}, {64, 16, 32}};
    for (const Case& c : cases) {
        Buffer b;
        LockedHeap* heap = b.make(0, 4096);
        void* big = heap->allocate(static_cast<std::int32_t>(heap->usableBytes() - kHeader - c.remaining));
        ASSERT_NE(nullptr, big);
        ASSERT_EQ(c.remaining, heap->freeBytes());
        void* p = heap->allocate(1);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.handedOut, heap->blockSize(p)) << c.remaining;
        EXPECT_EQ(c.freeAfter, heap->freeBytes()) << c.remaining;
    }
}

TEST(LockedHeap, ExhaustedHeapGivesNull) {
    Buffer b;
    LockedHeap* heap = b.make(0, 4096);
    EXPECT_EQ(nullptr, heap->allocate(3985));
    void* all = heap->allocate(3984);
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(0u, heap->freeBlockCount());
    EXPECT_EQ(nullptr, heap->allocate(1));
    heap->free(all);
    EXPECT_EQ(3984u, heap->freeBytes());
}

TEST(LockedHeap, FromEndAllocationsStackDownFromTheTop) {
    Buffer b;
    LockedHeap* heap = b.make(0, 4096);
    void* first = heap->allocate(100, true);
    void* second = heap->allocate(10, true);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(heapEnd(heap), address(first) + heap->blockSize(first));
    EXPECT_EQ(address(first) - kHeader, address(second) + heap->blockSize(second));
    EXPECT_EQ(1u, heap->freeBlockCount());
    void* front = heap->allocate(10);  // from the front: the bottom of the heap
    EXPECT_EQ(address(heap) + LockedHeap::kOverhead, address(front));
    heap->free(first);
    heap->free(front);
    heap->free(second);
    EXPECT_EQ(1u, heap->freeBlockCount());
    EXPECT_EQ(3984u, heap->freeBytes());
}

TEST(LockedHeap, FromEndTakesTheHighestBlockThatFits) {
    Buffer b;
    LockedHeap* heap = b.make(0, 4096);
    void* a = heap->allocate(64);
    void* gap = heap->allocate(64);
    void* c = heap->allocate(64);
    heap->allocate(static_cast<std::int32_t>(heap->freeBytes() - kHeader - 32));  // leaves 32 at the top
    heap->free(gap);
    void* p = heap->allocate(48, true);  // the 32 at the top is too small: the gap serves
    EXPECT_GT(address(p), address(a));
    EXPECT_LT(address(p), address(c));
}

TEST(LockedHeap, AlignedAllocationsLeaveAFrontPieceThatMergesBack) {
    struct Case {
        std::uint32_t alignment;
        std::int32_t before;       // bytes allocated first, to move the candidate block
        std::uint32_t freeBlocks;  // free blocks after the aligned allocation
        std::uint32_t frontPiece;  // data bytes of the piece in front of it, 0 for none
    };
    // The heap starts on a 256-byte boundary, so its first data sits 112 bytes in (48 mod 64).
    const Case cases[] = {
        {64, 0, 2, 64},    // one unit to skip cannot hold a header: skip 64 + 16
        {64, 16, 2, 32},   // data at 144: skip 48
        {64, 64, 1, 0},    // data at 192: already aligned
        {32, 0, 2, 32},    // data at 112: one unit skip again: 32 + 16
        {256, 0, 2, 128},  // data at 112: skip 144
    };
    for (const Case& c : cases) {
        Buffer b;
        LockedHeap* heap = b.make(0, 4096);
        void* before = c.before ? heap->allocate(c.before) : nullptr;
        std::uint32_t freeBefore = heap->freeBytes();
        void* p = heap->allocate(40, false, c.alignment);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, address(p) % c.alignment) << c.alignment << "/" << c.before;
        EXPECT_GE(heap->blockSize(p), 40u);
        EXPECT_EQ(c.freeBlocks, heap->freeBlockCount()) << c.alignment << "/" << c.before;
        std::uint32_t used = freeBefore - heap->freeBytes();
        // The block, its header and the front piece's header leave the free total.
        EXPECT_EQ(heap->blockSize(p) + kHeader + (c.frontPiece ? kHeader : 0), used)
            << c.alignment << "/" << c.before;
        heap->free(p);
        heap->free(before);
        EXPECT_EQ(1u, heap->freeBlockCount());
        EXPECT_EQ(3984u, heap->freeBytes());
    }
}

TEST(LockedHeap, FreeingThreeNeighboursInAnyOrderLeavesOneBlock) {
    std::array<int, 3> order = {0, 1, 2};
    do {
        Buffer b;
        LockedHeap* heap = b.make(0, 4096);
        void* blocks[3] = {heap->allocate(48), heap->allocate(48), heap->allocate(48)};
        heap->allocate(static_cast<std::int32_t>(heap->freeBytes()));  // nothing free after them
        ASSERT_EQ(0u, heap->freeBlockCount());
        for (int i : order) heap->free(blocks[i]);
        EXPECT_EQ(1u, heap->freeBlockCount()) << order[0] << order[1] << order[2];
        EXPECT_EQ(3 * 48u + 2 * kHeader, heap->freeBytes());
    } while (std::next_permutation(order.begin(), order.end()));
}

// Emptying a heap at once must leave it as freeing every block does: the same free bytes, one
// block, and the same addresses handed out afterwards (the script heap's collections rely on it).
TEST(LockedHeap, FreeAllLeavesTheHeapAsFreeingEachBlock) {
    for (bool locked : {false, true}) {
        Buffer one, two;
        LockedHeap* each = one.make(0, 4096, locked);
        LockedHeap* all = two.make(0, 4096, locked);
        std::vector<void*> blocks;
        for (LockedHeap* heap : {each, all}) {
            blocks.clear();
            for (std::int32_t size : {48, 16, 200, 32, 1000}) blocks.push_back(heap->allocate(size));
            heap->free(blocks[1]);  // a hole in the middle as well
            if (heap == each) {
                for (std::size_t i = 0; i < blocks.size(); ++i)
                    if (i != 1) heap->free(blocks[i]);
            } else {
                heap->freeAll();
            }
        }
        EXPECT_EQ(each->freeBlockCount(), all->freeBlockCount());
        EXPECT_EQ(1u, all->freeBlockCount());
        EXPECT_EQ(each->freeBytes(), all->freeBytes());
        EXPECT_EQ(all->usableBytes(), all->freeBytes());
        for (std::int32_t size : {64, 500, 16}) {
            auto* a = static_cast<unsigned char*>(each->allocate(size));
            auto* b = static_cast<unsigned char*>(all->allocate(size));
            EXPECT_EQ(a - reinterpret_cast<unsigned char*>(each), b - reinterpret_cast<unsigned char*>(all));
        }
    }
}

// Freeing all but some blocks at once must leave the heap as freeing each of the others does:
// the same free blocks and bytes, and the same addresses handed out afterwards (the script
// heap's sweep relies on it).
TEST(LockedHeap, FreeAllExceptLeavesTheHeapAsFreeingEachOtherBlock) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> sizes;  // allocated in order; 0 fills the rest of the heap
        std::vector<int> freedBefore;     // holes made before
        std::vector<int> kept;
        std::uint32_t alignment;
    };
    const Case cases[] = {
        {"none kept", {48, 16, 200, 32}, {}, {}, 16},
        {"first and last kept", {48, 16, 200, 32}, {}, {0, 3}, 16},
        {"middle kept", {48, 16, 200, 32, 1000}, {}, {2}, 16},
        {"all kept", {48, 16, 200}, {}, {0, 1, 2}, 16},
        {"kept beside a hole", {48, 16, 200, 32, 64}, {1, 3}, {2, 4}, 16},
        {"the heap full, the last kept", {48, 16, 0}, {}, {2}, 16},
        {"the heap full, none kept", {100, 0}, {}, {}, 16},
        {"aligned blocks with front pieces", {48, 16, 200, 32}, {}, {1, 3}, 64},
    };
    for (const Case& c : cases) {
        Buffer one, two;
        LockedHeap* each = one.make(0, 4096);
        LockedHeap* all = two.make(0, 4096);
        for (LockedHeap* heap : {each, all}) {
            std::vector<void*> blocks;
            for (std::int32_t size : c.sizes) {
                const auto wanted = size ? size : static_cast<std::int32_t>(heap->freeBytes());
                blocks.push_back(heap->allocate(wanted, false, size ? c.alignment : 16));
                ASSERT_NE(nullptr, blocks.back()) << c.what;
            }
            for (int i : c.freedBefore) heap->free(blocks[static_cast<std::size_t>(i)]);
            std::vector<void*> kept;
            for (int i : c.kept) kept.push_back(blocks[static_cast<std::size_t>(i)]);
            if (heap == each) {
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    const bool keep = std::find(kept.begin(), kept.end(), blocks[i]) != kept.end();
                    const bool freed = std::find(c.freedBefore.begin(), c.freedBefore.end(),
                                                 static_cast<int>(i)) != c.freedBefore.end();
                    if (!keep && !freed) heap->free(blocks[i]);
                }
            } else {
                all->freeAllExcept(kept.data(), kept.size());
            }
        }
        EXPECT_EQ(each->freeBlockCount(), all->freeBlockCount()) << c.what;
        EXPECT_EQ(each->freeBytes(), all->freeBytes()) << c.what;
        for (std::int32_t size : {64, 500, 16, 2000}) {
            auto* a = static_cast<unsigned char*>(each->allocate(size));
            auto* b = static_cast<unsigned char*>(all->allocate(size));
            ASSERT_EQ(a == nullptr, b == nullptr) << c.what << " " << size;
            if (a) {
                EXPECT_EQ(a - reinterpret_cast<unsigned char*>(each),
                          b - reinterpret_cast<unsigned char*>(all))
                    << c.what << " " << size;
            }
        }
    }
}

// The inline front allocation hands out what allocate would, or null where allocate would
// look further, split otherwise or take the lock.
TEST(LockedHeap, AllocateFrontGivesAllocatesBlockOrNull) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> before;  // allocated first; 0 fills the heap but the last bytes
        int freed;                         // then freed (-1: none)
        std::uint32_t size;
        bool locked;
        bool given;
    };
    const Case cases[] = {
        {"a fresh heap", {}, -1, 12, false, true},
        {"after other blocks", {48, 16}, -1, 100, false, true},
        {"into a hole at the front", {64, 32}, 0, 20, false, true},
        {"a hole too small for it", {16, 32}, 0, 40, false, false},
        {"a hole it fills without a remainder", {48, 32}, 0, 48, false, false},
        {"the rest of the heap exactly", {0}, -1, 48, false, false},
        {"no bytes", {}, -1, 0, false, false},
        {"more than the heap", {}, -1, 5000, false, false},
        {"a heap with the lock", {}, -1, 12, true, false},
    };
    for (const Case& c : cases) {
        Buffer one, two;
        LockedHeap* front = one.make(0, 4096, c.locked);
        LockedHeap* plain = two.make(0, 4096, c.locked);
        for (LockedHeap* heap : {front, plain}) {
            std::vector<void*> blocks;
            for (std::int32_t size : c.before)
                blocks.push_back(
                    heap->allocate(size ? size : static_cast<std::int32_t>(heap->freeBytes()) - 64));
            if (c.freed >= 0) heap->free(blocks[static_cast<std::size_t>(c.freed)]);
        }
        auto* got = static_cast<unsigned char*>(front->allocateFront(c.size));
        EXPECT_EQ(got != nullptr, c.given) << c.what;
        if (!got) continue;
        auto* wanted = static_cast<unsigned char*>(plain->allocate(static_cast<std::int32_t>(c.size)));
        EXPECT_EQ(got - reinterpret_cast<unsigned char*>(front),
                  wanted - reinterpret_cast<unsigned char*>(plain))
            << c.what;
        EXPECT_EQ(front->blockSize(got), plain->blockSize(wanted)) << c.what;
        EXPECT_EQ(front->freeBytes(), plain->freeBytes()) << c.what;
        EXPECT_EQ(front->freeBlockCount(), plain->freeBlockCount()) << c.what;
        front->free(got);
        plain->free(wanted);
        EXPECT_EQ(front->freeBytes(), plain->freeBytes()) << c.what;
    }
}

TEST(LockedHeapDeathTest, FreeAllExceptOfBlocksOutOfOrderStopsTheProgram) {
    Buffer b;
    LockedHeap* heap = b.make(0, 4096);
    void* blocks[2] = {heap->allocate(48), heap->allocate(48)};
    void* backwards[2] = {blocks[1], blocks[0]};
    EXPECT_DEATH(heap->freeAllExcept(backwards, 2), "not a later block");
    int onStack = 0;
    void* foreign[1] = {&onStack};
    EXPECT_DEATH(heap->freeAllExcept(foreign, 1), "not a later block");
}

TEST(LockedHeap, FreeOfNullDoesNothing) {
    for (bool locked : {false, true}) {
        Buffer b;
        LockedHeap* heap = b.make(0, 4096, locked);
        void* p = heap->allocate(32);
        heap->free(nullptr);
        EXPECT_EQ(1u, heap->freeBlockCount());
        EXPECT_EQ(3984u - 32 - kHeader, heap->freeBytes());
        heap->free(p);
        EXPECT_EQ(3984u, heap->freeBytes());
    }
}

TEST(LockedHeapDeathTest, FreeOfAForeignPointerStopsTheProgram) {
    Buffer b;
    LockedHeap* heap = b.make(0, 4096);
    int onStack = 0;
    EXPECT_DEATH(heap->free(&onStack), "not a block");
    EXPECT_DEATH(heap->free(reinterpret_cast<unsigned char*>(heap) + 8), "not a block");
}

TEST(LockedHeap, SlotTableRecordsSlotsZeroToTwoOnly) {
    Buffer a, b;
    LockedHeap* one = a.make(0, 1024, false, 1);
    EXPECT_EQ(one, LockedHeap::slotHeap(1));
    LockedHeap* other = b.make(0, 1024, false, 3);
    (void)other;
    EXPECT_EQ(nullptr, LockedHeap::slotHeap(3));
    EXPECT_EQ(nullptr, LockedHeap::slotHeap(-1));
    EXPECT_EQ(one, LockedHeap::slotHeap(1));
}

// Random sizes, ends and alignments; every live block keeps its own byte pattern, so an
// overlap or a header written into data shows up.
TEST(LockedHeap, SeededRandomUseKeepsBlocksApartAndMergesBackToOne) {
    Buffer b;
    LockedHeap* heap = b.make(0, 8192);
    std::mt19937 rng(20240611);
    struct Live {
        unsigned char* p;
        std::int32_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int op = 0; op < 20000; ++op) {
        if (live.empty() || rng() % 2 == 0) {
            auto size = static_cast<std::int32_t>(1 + rng() % 300);
            std::uint32_t alignment = 16u << (rng() % 4);
            auto* p = static_cast<unsigned char*>(heap->allocate(size, rng() % 2 == 0, alignment));
            if (!p) continue;
            ASSERT_EQ(0u, address(p) % alignment);
            ASSERT_GE(heap->blockSize(p), static_cast<std::uint32_t>(size));
            auto fill = static_cast<unsigned char>(op);
            std::memset(p, fill, static_cast<std::size_t>(size));
            live.push_back({p, size, fill});
        } else {
            std::size_t i = rng() % live.size();
            for (std::int32_t k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].fill, live[i].p[k]) << op;
            heap->free(live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live) heap->free(l.p);
    EXPECT_EQ(1u, heap->freeBlockCount());
    EXPECT_EQ(heap->usableBytes(), heap->freeBytes());
}

TEST(LockedHeap, LockedHeapsServeManyThreads) {
    Buffer a, b;
    LockedHeap* heaps[2] = {a.make(0, 8192, true), b.make(0, 8192, true)};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&heaps, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int i = 0; i < 3000; ++i) {
                LockedHeap* heap = heaps[rng() % 2];
                auto* p =
                    static_cast<unsigned char*>(heap->allocate(static_cast<std::int32_t>(16 + rng() % 64)));
                if (!p) continue;
                p[0] = static_cast<unsigned char>(i);
                heap->free(p);
            }
        });
    }
    for (auto& t : threads) t.join();
    for (LockedHeap* heap : heaps) {
        EXPECT_EQ(1u, heap->freeBlockCount());
        EXPECT_EQ(heap->usableBytes(), heap->freeBytes());
    }
}
