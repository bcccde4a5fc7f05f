/*
 * Exercises the layout allocator by comparing its statistics, pool counts and returned addresses
 * after small scripted sequences of allocations and frees. Allocate puts a 16-byte header before
 * the caller's bytes, while AllocateBlock takes the size as it is and needs that size and label
 * again on FreeBlock. Blocks of up to 256 bytes come from per-class pools and larger ones from the
 * bound backing space. The counters are shared state, so cases that need exact numbers reset them
 * first, and the binding tests, which use no fixture, unbind and clean up by themselves.
 */
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Memory/Space.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

using laytest::Lay::LayMemorySpace;
using laytest::Mem::MakeTag;
namespace Lay = laytest::Lay;
namespace Mem = laytest::Mem;

class LayMemorySpaceTest : public laytest::LayMemoryFixture {};

// Looks the size up in the class table so that the tests need not fix class numbers. The match is
// exact: 36 has an index, but a size between two classes gives -1.
int ClassIndexOf(std::uint32_t size) {
    for (int c = 0; c < Lay::kLayMemorySizeClassCount; ++c)
        if (Lay::LayMemorySizeClasses[c] == size) return c;
    return -1;
}

TEST_F(LayMemorySpaceTest, RequestSizesLandInTheirClassOrGoToTheBackingSpace) {
    struct Case {
        std::size_t request;
        int sizeClass;  // -1: large block
    } cases[] = {{0, ClassIndexOf(16)},  {8, ClassIndexOf(24)},  {20, ClassIndexOf(36)},
                 {240, ClassIndexOf(256)}, {241, -1},           {4000, -1}};
    for (const Case& c : cases) {
        // Without a reset for each case the counts of earlier cases would add up, and the checks
        // for exactly one allocation would fail.
        Lay::testing::ResetLayMemoryStatistics();
        void* p = LayMemorySpace::Allocate(c.request, MakeTag("Kiva.Lay.API"));
        ASSERT_NE(p, nullptr) << c.request;
        Lay::LayMemoryStatistics s = Stats();
        if (c.sizeClass >= 0) {
            EXPECT_EQ(s.classes[c.sizeClass].allocations, 1u) << c.request;
            EXPECT_EQ(s.pooled.allocations, 1u);
            EXPECT_EQ(s.large.allocations, 0u);
        } else {
            EXPECT_EQ(s.large.allocations, 1u) << c.request;
            EXPECT_EQ(s.pooled.allocations, 0u);
            // The backing space knows the block by its real start, which is 16 bytes before the
            // pointer given to the caller.
            EXPECT_EQ(Mem::OwnerOf(static_cast<char*>(p) - 16), Lay::GetLayoutMemoryBackingSpace());
        }
        // Two views of one block are kept: the caller's counter holds the bytes asked for, the
        // overall counter adds the header. For a request of 20 they read 20 and 36.
        EXPECT_EQ(s.caller.liveBytes, c.request);
        EXPECT_EQ(s.all.liveBytes, c.request + 16);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << "blocks must hold pointers";
        LayMemorySpace::Free(p);
        s = Stats();
        EXPECT_EQ(s.all.liveBytes, 0u);
        EXPECT_EQ(s.caller.liveBytes, 0u);
        EXPECT_EQ(s.all.frees, 1u);
    }
}

TEST_F(LayMemorySpaceTest, PoolsHoldAsManyElementsAsFitAPage) {
    // These capacities agree with a 4096-byte page divided by the element size plus two, rounded
    // down: 4096 / 6 is 682, 4096 / 18 is 227 and 4096 / 258 is 15. Sixteen elements of 256 bytes
    // would fill the page with no room to spare.
    EXPECT_EQ(Lay::LayMemoryPoolCapacity(ClassIndexOf(4)), 682u);
    EXPECT_EQ(Lay::LayMemoryPoolCapacity(ClassIndexOf(256)), 15u);
    EXPECT_EQ(Lay::LayMemoryPoolCapacity(ClassIndexOf(16)), 227u);
    EXPECT_EQ(Lay::LayMemorySizeClassOf(256), ClassIndexOf(256));
    EXPECT_EQ(Lay::LayMemorySizeClassOf(257), -1);
    // A full pool makes the next allocation open a second one.
    std::vector<void*> blocks;
    // The first 15 blocks fill one pool and the sixteenth opens the second. AllocateBlock is
    // needed here, since Allocate would add its header to 256 and leave the pools altogether.
    for (int i = 0; i < 16; ++i) blocks.push_back(LayMemorySpace::AllocateBlock(256, "Kiva.Lay.Layout"));
    EXPECT_EQ(LayMemorySpace::GetPoolCount(ClassIndexOf(256)), 2);
    for (void* b : blocks) LayMemorySpace::FreeBlock(b, 256, "Kiva.Lay.Layout");
}

TEST_F(LayMemorySpaceTest, LabelsAreCountedByTheirTableIndex) {
    EXPECT_EQ(Lay::LayMemoryLabelIndex("Kiva.Lay.API"), 1);
    EXPECT_EQ(Lay::LayMemoryLabelIndex("Kiva.Lay.Resrc.ResNode"), 37);
    // The lookup is case-sensitive, so this spelling counts as unlisted and gets index 39. A null
    // label has its own index, 38.
    EXPECT_EQ(Lay::LayMemoryLabelIndex("kiva.lay.api"), 39);
    EXPECT_EQ(Lay::LayMemoryLabelIndex(nullptr), 38);
    EXPECT_STREQ(Lay::LayMemoryLabelName(38), "(Null)");
    EXPECT_STREQ(Lay::LayMemoryLabelName(39), "(Unavailable Type)");
    EXPECT_EQ(Lay::LayMemoryLabelName(40), nullptr);
    // Each name must lead back to its own index, including the two placeholder texts. Index 40 has
    // a null name, which would be looked up as 38, so the count must not run past 39.
    for (int i = 0; i < Lay::kLayMemoryLabelCount; ++i)
        EXPECT_EQ(Lay::LayMemoryLabelIndex(Lay::LayMemoryLabelName(i)), i);

    void* a = LayMemorySpace::Allocate(10, MakeTag("Kiva.Lay.Layout.Block"));
    void* b = LayMemorySpace::Allocate(10, MakeTag("Somebody.Else"));
    void* c = LayMemorySpace::Allocate(10, MakeTag(nullptr));
    EXPECT_EQ(Label(16).allocations, 1u);
    EXPECT_EQ(Label(39).allocations, 1u);
    EXPECT_EQ(Label(38).allocations, 1u);
    // Label counters include the header: 10 requested bytes count as 26.
    EXPECT_EQ(Label(38).liveBytes, 26u);
    LayMemorySpace::Free(a);
    LayMemorySpace::Free(b);
    LayMemorySpace::Free(c);
    EXPECT_EQ(Label(16).frees, 1u);
    EXPECT_EQ(Label(39).liveBytes, 0u);
    // The peak is a number of blocks and does not fall when the block is freed.
    EXPECT_EQ(Label(38).peakLive, 1u);
}

TEST_F(LayMemorySpaceTest, AFreshPoolHandsOutElementZeroAndTakesItBackFirst) {
    void* first = LayMemorySpace::AllocateBlock(32, "Kiva.Lay.Common");
    void* second = LayMemorySpace::AllocateBlock(32, "Kiva.Lay.Common");
    // Neighbouring elements lie exactly one element size apart, so a pooled block has no
    // bookkeeping between it and the next.
    EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), 32);
    LayMemorySpace::FreeBlock(first, 32, "Kiva.Lay.Common");
    EXPECT_EQ(LayMemorySpace::AllocateBlock(32, "Kiva.Lay.Common"), first);
    LayMemorySpace::FreeBlock(first, 32, "Kiva.Lay.Common");
    LayMemorySpace::FreeBlock(second, 32, "Kiva.Lay.Common");
}

TEST_F(LayMemorySpaceTest, EmptyPoolsStayUntilReleaseUnusedPools) {
    void* a = LayMemorySpace::Allocate(20, MakeTag("Kiva.Lay.API"));
    void* b = LayMemorySpace::Allocate(100, MakeTag("Kiva.Lay.API"));
    // Requests of 20 and 100 become 36 and 116 bytes and open pools in the classes 36 and 128. The
    // records of both pools share one page, which is what this count measures.
    ASSERT_EQ(LayMemorySpace::GetPoolPageCount(), 1);
    LayMemorySpace::Free(a);
    EXPECT_EQ(LayMemorySpace::GetPoolCount(ClassIndexOf(36)), 1);
    EXPECT_EQ(LayMemorySpace::GetPageCounters().pagesFreed, 0u);

    // Only the pool of class 36 is empty at this point. The pool of class 128 still holds b, so it
    // has to survive, and with it the page holding its record.
    LayMemorySpace::ReleaseUnusedPools();
    EXPECT_EQ(LayMemorySpace::GetPoolCount(ClassIndexOf(36)), 0);
    EXPECT_EQ(LayMemorySpace::GetPoolCount(ClassIndexOf(128)), 1);
    EXPECT_EQ(LayMemorySpace::GetPoolPageCount(), 1) << "one of its records is still in use";
    EXPECT_EQ(LayMemorySpace::GetPageCounters().pagesFreed, 1u);

    LayMemorySpace::Free(b);
    LayMemorySpace::ReleaseUnusedPools();
    EXPECT_EQ(LayMemorySpace::GetPoolPageCount(), 0);
    const Lay::LayMemoryPageCounters pages = LayMemorySpace::GetPageCounters();
    // The page counters cover the two element pages, one for each pool; the page of pool records
    // is not among them, or this would be 3. Peaks stay after the release, here 2 pages of 4096
    // bytes.
    EXPECT_EQ(pages.pagesAllocated, 2u);
    EXPECT_EQ(pages.pagesFreed, 2u);
    EXPECT_EQ(pages.peakLivePages, 2u);
    EXPECT_EQ(pages.pageBytes, 0u);
    EXPECT_EQ(pages.peakPageBytes, 8192u);
}

TEST_F(LayMemorySpaceTest, NullAndForeignFreesMoveNoCounter) {
    LayMemorySpace::Free(nullptr);
    LayMemorySpace::FreeBlock(nullptr, 32, "Kiva.Lay.Common");
    // This block gives class 32 an existing pool, so the foreign address below is compared with a
    // real one. The foreign buffer is aligned to 16, so its alignment cannot be what gets it
    // turned away.
    void* keep = LayMemorySpace::AllocateBlock(32, "Kiva.Lay.Common");
    alignas(16) char foreign[32];
    LayMemorySpace::FreeBlock(foreign, 32, "Kiva.Lay.Common");
    const Lay::LayMemoryStatistics s = Stats();
    EXPECT_EQ(s.all.frees, 0u);
    EXPECT_EQ(s.caller.frees, 0u);
    EXPECT_EQ(s.classes[ClassIndexOf(32)].frees, 0u);
    LayMemorySpace::FreeBlock(keep, 32, "Kiva.Lay.Common");
}

TEST_F(LayMemorySpaceTest, HistogramCountsBlockSizesBySixteenByteSteps) {
    struct Case {
        std::size_t size;
        int index;  // -1: not counted
    } cases[] = {{1, 32}, {8, 32}, {9, 1}, {16, 1}, {17, 2}, {256, 16}, {300, 19}, {512, 32}, {513, -1}};
    for (const Case& c : cases) {
        Lay::testing::ResetLayMemoryStatistics();
        void* p = LayMemorySpace::AllocateBlock(c.size, "Kiva.Lay.Common");
        ASSERT_NE(p, nullptr);
        const Lay::LayMemoryStatistics s = Stats();
        std::uint32_t total = 0;
        // The sum shows that no slot other than the expected one moved.
        for (std::uint32_t n : s.histogram) total += n;
        EXPECT_EQ(s.histogram[0], 0u);
        if (c.index < 0) {
            EXPECT_EQ(total, 0u) << c.size;
        } else {
            EXPECT_EQ(s.histogram[c.index], 1u) << c.size;
            EXPECT_EQ(total, 1u) << c.size;
        }
        LayMemorySpace::FreeBlock(p, c.size, "Kiva.Lay.Common");
    }
}

// Records the label pointer of every block the backing space frees, in order.
std::vector<const char*>* gFreedLabels = nullptr;
void RecordFree(std::uint32_t, const char* label) {
    // Keeps the pointer and not the text, so the label strings must outlive the recording. While
    // no vector is set, frees pass unrecorded.
    if (gFreedLabels) gFreedLabels->push_back(label);
}

TEST_F(LayMemorySpaceTest, DeferredFreesReplayLastFirstInPortionsOf4000) {
    constexpr int kBlocks = 9000;
    // Both vectors get their full size at once. The label pointers are kept in deferred records
    // and compared later, so the strings must not move.
    std::vector<std::string> labels(kBlocks);
    std::vector<void*> blocks(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        labels[i] = "Deferred." + std::to_string(i);
        // At 300 bytes each block is too large for the pools and comes from the backing space,
        // whose free hook can then see it go.
        blocks[i] = LayMemorySpace::AllocateBlock(300, labels[i].c_str());
        ASSERT_NE(blocks[i], nullptr);
    }
    std::vector<const char*> freed;
    gFreedLabels = &freed;
    Mem::Space* backing = Lay::GetLayoutMemoryBackingSpace();
    backing->SetHooks(nullptr, &RecordFree, nullptr);

    auto* records = new Lay::LayMemoryDeferredRecord[10000];
    // With 10000 records for 9000 blocks the array cannot fill up, so every free below is merely
    // noted and neither the hook nor the counter sees it.
    LayMemorySpace::BeginDeferredFree(records, 10000);
    for (int i = 0; i < kBlocks; ++i) LayMemorySpace::FreeBlock(blocks[i], 300, labels[i].c_str());
    EXPECT_EQ(LayMemorySpace::GetDeferredFreeCount(), 9000u);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(Stats().large.frees, 0u);

    // One call frees at most 4000 blocks, so the count runs 9000, 5000, 1000, 0. Null means that
    // work remains; the call that empties the list returns the array, and from then on the caller
    // may delete it.
    EXPECT_EQ(LayMemorySpace::FlushDeferredFree(), nullptr);
    EXPECT_EQ(LayMemorySpace::GetDeferredFreeCount(), 5000u);
    EXPECT_EQ(LayMemorySpace::FlushDeferredFree(), nullptr);
    EXPECT_EQ(LayMemorySpace::FlushDeferredFree(), records);
    EXPECT_EQ(LayMemorySpace::GetDeferredFreeCount(), 0u);
    EXPECT_EQ(LayMemorySpace::FlushDeferredFree(), nullptr) << "the array is forgotten";
    backing->SetHooks(nullptr, nullptr, nullptr);
    gFreedLabels = nullptr;
    delete[] records;

    ASSERT_EQ(freed.size(), std::size_t(kBlocks));
    // The comparison is by pointer: entry 0 must be the label of block 8999. The label therefore
    // has to travel through the deferred record unchanged.
    for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(freed[i], labels[kBlocks - 1 - i].c_str()) << i;
    EXPECT_EQ(Stats().large.frees, std::uint32_t(kBlocks));
    EXPECT_EQ(Stats().all.liveBytes, 0u);
}

TEST_F(LayMemorySpaceTest, AFullDeferredArrayFreesFurtherBlocksAtOnce) {
    std::vector<void*> blocks;
    for (int i = 0; i < 11; ++i) blocks.push_back(LayMemorySpace::Allocate(40, MakeTag("Kiva.Lay.Layout")));
    Lay::LayMemoryDeferredRecord records[10];
    LayMemorySpace::BeginDeferredFree(records, 10);
    for (void* b : blocks) LayMemorySpace::Free(b);
    EXPECT_EQ(LayMemorySpace::GetDeferredFreeCount(), 10u);
    Lay::LayMemoryStatistics s = Stats();
    EXPECT_EQ(s.deferredImmediateFrees, 1u);
    EXPECT_EQ(s.all.frees, 1u);
    // The caller's counter moves as soon as Free is called, so it already shows 11. The overall
    // counter moves when memory is really given back, which has happened for the eleventh block
    // alone.
    EXPECT_EQ(s.caller.frees, 11u);
    // Records are filled in order of freeing and hold the real start of the block, 16 bytes before
    // the caller's pointer.
    EXPECT_EQ(records[9].address, static_cast<char*>(blocks[9]) - 16);
    EXPECT_EQ(LayMemorySpace::FlushDeferredFree(), records);
    s = Stats();
    EXPECT_EQ(s.all.frees, 11u);
    EXPECT_EQ(s.all.liveBytes, 0u);
    EXPECT_EQ(Label(13).liveBytes, 0u);
}

TEST_F(LayMemorySpaceTest, DumpPoolsPrintsEveryClassAndPool) {
    void* a = LayMemorySpace::AllocateBlock(16, "Kiva.Lay.Common");
    void* b = LayMemorySpace::AllocateBlock(16, "Kiva.Lay.Common");
    memtest::LogCapture log;
    LayMemorySpace::DumpPools();
    const auto& lines = log.Lines();
    // The count is an opening and a closing line of equals signs, three lines for each of 22
    // classes, and one line for the single pool in use, 69 in all.
    ASSERT_EQ(lines.size(), 2u + 22u * 3u + 1u);
    for (const auto& l : lines) EXPECT_EQ(l.first, 2);
    EXPECT_EQ(lines.front().second, std::string(51, '=') + "\n");
    EXPECT_EQ(lines.back().second, std::string(51, '=') + "\n");
    EXPECT_EQ(lines[1].second, std::string(52, '-') + "\n");
    EXPECT_EQ(lines[2].second, "4\n");
    // Class 16 is the third class: rule, size, rule, then its one pool.
    EXPECT_EQ(lines[8].second, "16\n");
    EXPECT_EQ(lines[10].second, "GetUsedElemsCount = 2, GetAllocatableCountMax = 227\n");
    EXPECT_EQ(lines[lines.size() - 2].second, std::string(52, '-') + "\n");
    LayMemorySpace::FreeBlock(a, 16, "Kiva.Lay.Common");
    LayMemorySpace::FreeBlock(b, 16, "Kiva.Lay.Common");
}

// Tracks its own lifetime through the caller's counter, which must outlive the object. It shows
// whether the derived destructor ran.
struct Counted : Lay::LayoutMemoryObject {
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    ~Counted() override { --*alive_; }
    int* alive_;
    char payload[40] = {};
};

TEST_F(LayMemorySpaceTest, LayoutObjectsComeFromTheSpaceUnderTheirLabel) {
    int alive = 0;
    auto* object = new (Lay::LayTag("Kiva.Lay.Layout.World")) Counted(&alive);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(Label(14).allocations, 1u);
    EXPECT_EQ(Stats().caller.liveBytes, sizeof(Counted));
    // Deleting through the base pointer must run the derived destructor and return the whole
    // object to the layout space, which the counters below confirm.
    Lay::LayoutMemoryObject* base = object;
    delete base;
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(Label(14).frees, 1u);
    EXPECT_EQ(Stats().caller.liveBytes, 0u);
}

TEST(LayMemorySpaceBinding, FailsWithoutABackingSpaceOrItsBookkeeping) {
    EXPECT_FALSE(Lay::SetLayoutMemoryBackingSpace(nullptr, false));
    // The two sizes cover both routes: 16 plus its header would go to a pool, 400 to the backing
    // space. With nothing bound each returns null.
    EXPECT_EQ(LayMemorySpace::Allocate(16, MakeTag("Kiva.Lay.API")), nullptr);
    EXPECT_EQ(LayMemorySpace::AllocateBlock(400, "Kiva.Lay.API"), nullptr);

    // A space with room for its header and 64 bytes cannot hold the bookkeeping.
    alignas(16) static unsigned char memory[Mem::kSystemHeapSpaceHeaderSize + 64];
    Mem::Space* tiny = Mem::CreateSpace(Mem::kSystemHeap, sizeof memory, memory, "Tiny");
    ASSERT_NE(tiny, nullptr);
    memtest::LogCapture quiet;
    // A failed bind leaves nothing bound and does not take the space over, so the test destroys it
    // itself.
    EXPECT_FALSE(Lay::SetLayoutMemoryBackingSpace(tiny, false));
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr);
    Mem::DestroySpace(tiny);
}

TEST(LayMemorySpaceBinding, CreatedBackingSpaceIsOwnedAndCarriesTheRemainCheck) {
    Lay::LayoutMemorySettings settings;
    settings.remainCheck = 1;
    ASSERT_TRUE(Lay::CreateLayoutMemoryBackingSpace(settings));
    Mem::Space* space = Lay::GetLayoutMemoryBackingSpace();
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(Lay::GetLayoutMemoryRemainCheck());
    void* p = LayMemorySpace::Allocate(64, MakeTag("Kiva.Lay.API"));
    EXPECT_NE(p, nullptr);
    LayMemorySpace::Free(p);
    Lay::SetLayoutMemoryBackingSpace(nullptr, false);  // destroys it (LeakSanitizer checks)
    EXPECT_EQ(Lay::GetLayoutMemoryBackingSpace(), nullptr);
    // There is no fixture here, so the flag and the counters are put back by hand before other
    // tests run.
    Lay::SetLayoutMemoryRemainCheck(false);
    Lay::testing::ResetLayMemoryStatistics();
}

TEST_F(LayMemorySpaceTest, EightThreadsBalanceEveryCounterAndLoseNoPool) {
    // Two listed labels, one unlisted and one null make the threads meet on the shared counters
    // for indexes 38 and 39 as well.
    static const char* const kLabelsUsed[] = {"Kiva.Lay.Layout.Block", "Kiva.Lay.API", "Unlisted", nullptr};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &stop] {
            struct Held {
                void* p;
                std::size_t raw;  // 0: made by Allocate
                const char* label;
            };
            auto release = [](const Held& h) {
                if (h.raw)
                    LayMemorySpace::FreeBlock(h.p, h.raw, h.label);
                else
                    LayMemorySpace::Free(h.p);
            };
            std::vector<Held> held;
            // Each thread gets its own nonzero start value, so the threads run through different
            // sequences that repeat from run to run.
            std::uint32_t r = 0x9E3779B9u * std::uint32_t(t + 1);
            while (!stop.load(std::memory_order_relaxed)) {
                r = r * 1664525u + 1013904223u;
                const std::size_t size = (r >> 8) % 320;
                const char* label = kLabelsUsed[(r >> 5) & 3];
                // The low two bits are zero on one step in four, so a thread allocates three times
                // for each release until it holds 64 blocks, and then has to release before taking
                // more.
                if (held.size() < 64 && (r & 3) != 0) {
                    const bool raw = (r & 16) == 0;
                    // Raw blocks are made one byte larger than the drawn size, because a stored
                    // size of 0 marks a block from Allocate. Sizes reach past 256 either way,
                    // which mixes pooled and large blocks.
                    void* p = raw ? LayMemorySpace::AllocateBlock(size + 1, label)
                                  : LayMemorySpace::Allocate(size, MakeTag(label));
                    if (p) {
                        // Writes up to the last requested byte, so a block shorter than asked for
                        // would damage its neighbour.
                        std::memset(p, t, raw ? size + 1 : size);
                        held.push_back(Held{p, raw ? size + 1 : 0, label});
                    }
                } else if (!held.empty()) {
                    const std::size_t i = (r >> 12) % held.size();
                    release(held[i]);
                    // Fills the gap with the last entry, as the order of held blocks does not
                    // matter.
                    held[i] = held.back();
                    held.pop_back();
                }
            }
            // Every thread returns what it still holds, otherwise allocations and frees could not
            // match after the join.
            for (const Held& h : held) release(h);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (auto& th : threads) th.join();

    const Lay::LayMemoryStatistics s = Stats();
    EXPECT_GT(s.all.allocations, 1000u);
    EXPECT_EQ(s.all.allocations, s.all.frees);
    EXPECT_EQ(s.all.liveBytes, 0u);
    EXPECT_EQ(s.caller.liveBytes, 0u);
    EXPECT_EQ(s.pooled.allocations, s.pooled.frees);
    EXPECT_EQ(s.large.allocations, s.large.frees);
    for (const auto& c : s.classes) EXPECT_EQ(c.liveBytes, 0u) << c.classSize;
    for (int i = 0; i < Lay::kLayMemoryLabelCount; ++i) EXPECT_EQ(Label(i).liveBytes, 0u) << i;
    // With all blocks returned every pool is empty, so this call must find each one. A pool that
    // had dropped out of its list during the race would leave a page behind.
    LayMemorySpace::ReleaseUnusedPools();
    for (int c = 0; c < Lay::kLayMemorySizeClassCount; ++c) EXPECT_EQ(LayMemorySpace::GetPoolCount(c), 0) << c;
    EXPECT_EQ(LayMemorySpace::GetPoolPageCount(), 0);
    const Lay::LayMemoryPageCounters pages = LayMemorySpace::GetPageCounters();
    EXPECT_EQ(pages.pagesAllocated, pages.pagesFreed);
}

}  // namespace
