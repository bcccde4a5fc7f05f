#include <Kiva/Engine/Sd/Driver/BankParamHeap.h>
#include <gtest/gtest.h>

#include <cstdint>

using Varn::Kiva::Engine::Sd::Driver::BankParamHeap;

namespace {
constexpr std::size_t H = BankParamHeap::kHeaderSize;
std::uintptr_t A(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
}  // namespace

TEST(BankParamHeapTest, FrontAndBackAllocationsCarveFromTheirEnds) {
    BankParamHeap heap(1024);
    const std::size_t all = heap.GetFreeBytes();
    EXPECT_EQ(1024 - H, all);
    void* front = heap.Allocate(100, 4, true);  // rounded to 104
    void* back = heap.Allocate(40, 4, false);
    ASSERT_TRUE(front && back);
    EXPECT_LT(A(front), A(back));
    EXPECT_EQ(A(front) + 104 + H, A(heap.Allocate(8, 4, true)));  // the next front block follows
    EXPECT_EQ(nullptr, heap.Allocate(0, 4, true));
    EXPECT_EQ(nullptr, heap.Allocate(2000, 4, true));
    heap.Free(nullptr);
}

TEST(BankParamHeapTest, ASmallRemainderJoinsTheAllocation) {
    BankParamHeap heap(256);
    const std::size_t free = heap.GetFreeBytes();
    // Leaves fewer than header + 4 bytes: the whole free block is taken.
    void* whole = heap.Allocate(free - H, 4, true);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(0, heap.GetFreeBlockCount());
    heap.Free(whole);
    EXPECT_EQ(free, heap.GetFreeBytes());
    // Leaves exactly header + 8: that remainder stays free.
    void* part = heap.Allocate(free - H - 8, 4, true);
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(1, heap.GetFreeBlockCount());
    EXPECT_EQ(8u, heap.GetFreeBytes());
}

TEST(BankParamHeapTest, FreeingMergesTouchingNeighboursInAnyOrder) {
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
    for (const auto& order : orders) {
        BankParamHeap heap(1024);
        const std::size_t free = heap.GetFreeBytes();
        void* blocks[3];
        for (void*& b : blocks) ASSERT_NE(nullptr, b = heap.Allocate(64, 4, true));
        for (int i : order) heap.Free(blocks[i]);
        EXPECT_EQ(1, heap.GetFreeBlockCount()) << order[0] << order[1] << order[2];
        EXPECT_EQ(free, heap.GetFreeBytes());
        // The merged area serves one large request again.
        EXPECT_NE(nullptr, heap.Allocate(free, 4, true));
    }
}

TEST(BankParamHeapTest, TheSmallestFittingBlockWins) {
    BankParamHeap heap(2048);
    void* a = heap.Allocate(200, 4, true);
    void* gap1 = heap.Allocate(64, 4, true);
    void* b = heap.Allocate(64, 4, true);
    void* gap2 = heap.Allocate(40, 4, true);
    void* c = heap.Allocate(64, 4, true);
    ASSERT_TRUE(a && gap1 && b && gap2 && c);
    heap.Free(a);                                 // a free block of 200
    heap.Free(gap2);                              // a free block of 40, later in the area
    EXPECT_EQ(gap2, heap.Allocate(40, 4, true));  // exact fit, not the first fit
    EXPECT_EQ(a, heap.Allocate(16, 4, true));     // the only other fit
    // Alignment: the payload start is aligned, the header sits before it.
    void* aligned = heap.Allocate(24, 64, true);
    ASSERT_NE(nullptr, aligned);
    EXPECT_EQ(0u, A(aligned) % 64);
    heap.Free(aligned);
    heap.Free(gap1);
    heap.Free(b);
    heap.Free(c);
}

TEST(BankParamHeapTest, AnEmptyAreaRefusesEverything) {
    BankParamHeap heap(0);
    EXPECT_EQ(nullptr, heap.Allocate(8, 4, true));
    EXPECT_EQ(nullptr, heap.Allocate(8, 4, false));
    EXPECT_EQ(0u, heap.GetFreeBytes());
}
