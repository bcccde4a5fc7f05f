// Unit heaps: page keeping, the spare page, the class heaps of the curves and concurrent use.
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/UnitHeap.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <writers/MotionWriter.h>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;

TEST(UnitHeap, LastUnitOfTheOnlyPageFreesThePage) {
    // Units of 24 bytes, four to a page, so both allocations fit on one page.
    A::UnitHeap heap(24, 4);
    void* a = heap.Allocate();
    void* b = heap.Allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap.GetPageCount(), 1u);
    EXPECT_TRUE(heap.Free(a));
    EXPECT_EQ(heap.GetPageCount(), 1u);
    EXPECT_TRUE(heap.Free(b));
    // A page that empties while it is the only one is given back at once and does not become the
    // spare.
    EXPECT_EQ(heap.GetPageCount(), 0u);
    EXPECT_FALSE(heap.HasSpare());
}

TEST(UnitHeap, EmptiedPageAmongSeveralStaysAsSpareUntilTheNextFree) {
    A::UnitHeap heap(24, 2);
    std::vector<void*> units;
    for (int i = 0; i < 5; ++i) units.push_back(heap.Allocate());
    // With two units to a page, units 0 and 1, 2 and 3, and 4 are spread over three pages.
    EXPECT_EQ(heap.GetPageCount(), 3u);
    EXPECT_EQ(heap.GetLiveCount(), 5u);
    // units 0 and 1 share the first page.
    heap.Free(units[0]);
    heap.Free(units[1]);
    // The first page is empty by now but still counted, because it is held as the spare.
    EXPECT_EQ(heap.GetPageCount(), 3u);
    EXPECT_TRUE(heap.HasSpare());
    heap.Free(units[2]);  // another page: the spare goes
    EXPECT_EQ(heap.GetPageCount(), 2u);
    EXPECT_FALSE(heap.HasSpare());
    // A spare that is allocated from again stops being the spare.
    heap.Free(units[3]);
    EXPECT_TRUE(heap.HasSpare());
    void* again = heap.Allocate();
    EXPECT_FALSE(heap.HasSpare());
    heap.Free(again);
    heap.Free(units[4]);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}

TEST(UnitHeap, UnitsAreDistinctAlignedAndForeignPointersAreRefused) {
    // 40 is not a multiple of 16, so the heap has to space neighbouring units further apart than
    // the size asked for to keep each of them aligned.
    A::UnitHeap heap(40, 3);
    std::vector<void*> units;
    for (int i = 0; i < 9; ++i) {
        units.push_back(heap.Allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(units.back()) % 16, 0u);
    }
    // Sorting comes first because std::unique finds duplicates only when they are next to each
    // other.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(std::unique(units.begin(), units.end()), units.end());
    int local = 0;
    EXPECT_FALSE(heap.Free(&local));
    EXPECT_EQ(heap.GetLiveCount(), 9u);
    // Drops the pages although nine units are still live; the pointers in the list must not be
    // used or freed after this.
    heap.ReleasePages();
    EXPECT_EQ(heap.GetPageCount(), 0u);
}

TEST(UnitHeap, CurvesFromFourThreadsLeaveEveryHeapWithoutPages) {
    // One record of each encoding, 4-byte aligned at offset 0.
    motiontest::CompressedStream s{false, 0.0f, 1.0f, {{{0, 1}}}};
    std::vector<std::vector<std::uint8_t>> records;
    // The channel is filled with data for several encodings at once, so the loop has to change
    // nothing but the code.
    for (std::uint8_t code : {0, 2, 3, 4, 5, 7, 8, 10, 11, 12, 14}) {
        motiontest::Channel c;
        c.code = code;
        c.random = {1, 0, 0, 1, 0, 0, 0};
        c.streams = {s, s, s, s};
        c.quantised = {{motiontest::QuantisedKey(0, 0, 0, 0)}};
        records.push_back(motiontest::WriteRecord(c));
    }
    // The curve heaps are shared by the whole process, so the result is compared with this count
    // rather than with zero.
    const std::uint32_t before = A::GetCurveLiveCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The threads share the records, which they only read, while each keeps its own list of
        // curves. The test takes no lock, so the heaps have to cope with concurrent use
        // themselves.
        threads.emplace_back([&] {
            std::vector<A::ICurve*> made;
            for (int round = 0; round < 1000 && std::chrono::steady_clock::now() < deadline; ++round) {
                for (const auto& r : records) {
                    const unsigned char* cursor = r.data();
                    made.push_back(A::CreateCurve("x", cursor, r.data()));
                }
                // Frees 7 x 11 = 77 curves at a time, so units are handed back while other threads
                // are allocating. After 1000 rounds, the last 6 are left for the loop at the end.
                if (round % 7 == 6) {
                    for (A::ICurve* c : made) delete c;
                    made.clear();
                }
            }
            for (A::ICurve* c : made) delete c;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
    EXPECT_EQ(A::GetCurveLiveCount(), before);
    // A curve that was live beforehand would rightly hold on to its page, so pages are checked
    // just when there was none.
    if (before == 0) {
        EXPECT_EQ(A::GetCurvePageCount(), 0u);
    }
}

TEST(UnitHeap, ReleasingTheCurveHeapsFreesTheirPagesAndTheyComeBackOnUse) {
    A::CreateCurveHeaps();
    A::CreateCurveHeaps();  // again: the same heaps
    A::ReleaseCurveHeaps();
    EXPECT_EQ(A::GetCurvePageCount(), 0u);
    const std::vector<std::uint8_t> record = motiontest::WriteRecord(motiontest::Channel{});
    const unsigned char* cursor = record.data();
    // The heaps were released above and are not created again by hand, so this allocation has to
    // bring them back.
    A::ICurve* curve = A::CreateCurve("x", cursor, record.data());
    ASSERT_NE(curve, nullptr);
    // An absolute count: it holds as long as no other curve is alive in the process.
    EXPECT_EQ(A::GetCurveLiveCount(), 1u);
    delete curve;
    EXPECT_EQ(A::GetCurveLiveCount(), 0u);
}

// Key blocks of up to 2,048 bytes come from the heap of their size class; larger ones from
// the current space. Every block goes back where it came from.
TEST(UnitHeap, SmallKeyBlocksComeFromTheKeyBlockHeaps) {
    A::CreateCurveHeaps();
    struct Case {
        std::uint16_t keys;  // 8 bytes each
        int heap;            // -1: the current space
    };
    // Heap i serves blocks of up to 8 << i bytes. Seven keys need 56 bytes and go to heap 3 (64),
    // 256 keys need exactly 2,048 and still fit heap 8, and 257 need 2,056, which is too much for
    // any of them.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{7, 3}, Case{256, 8}, Case{257, -1}}) {
        SCOPED_TRACE(c.keys);
        std::vector<std::uint32_t> before;
        for (std::uint32_t i = 0; i < A::kKeyBlockHeapCount; ++i) before.push_back(A::KeyBlockHeap(i).GetLiveCount());
        auto* curve = new A::FixedCurve16("k", c.keys, false);
        ASSERT_NE(curve, nullptr);
        // With no keys this still writes at index 0, so even an empty curve must have room for one
        // key.
        curve->SetValue(c.keys ? c.keys - 1u : 0u, 2.0f);  // the whole block is writable
        // Goes through all the heaps, so a block taken from the wrong size class fails as well as
        // one that is missing.
        for (std::uint32_t i = 0; i < A::kKeyBlockHeapCount; ++i)
            EXPECT_EQ(A::KeyBlockHeap(i).GetLiveCount(), before[i] + (int(i) == c.heap ? 1u : 0u)) << i;
        delete curve;
        for (std::uint32_t i = 0; i < A::kKeyBlockHeapCount; ++i) EXPECT_EQ(A::KeyBlockHeap(i).GetLiveCount(), before[i]);
    }
}

}  // namespace
