/*
 * Blocks in a small region are allocated, freed, pinned and compacted, and the heap is then
 * compared with a text picture of its used and free ranges. Compaction may change a block's
 * address, so the tests go through handles: Lock pins the block, Unlock lets it move again, and
 * listeners are told the distance of each move. Painted patterns show that the content travelled
 * with the block. Block and listener records come from fixed pools outside the region, which is
 * why record use, teardown and empty pools have tests of their own.
 */
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "MovableTestSupport.h"

namespace {

using memtest::Move;
using memtest::Paint;
using memtest::Painted;
using memtest::RecordingListener;
using memtest::SeparateHeap;
namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;

// Allocates and reports a null result as a test failure, but does not stop the test: the null is
// still returned. A caller that goes on to use the handle after a possible failure has to check
// it, as the table test does.
alt::IHandle* Alloc(SeparateHeap& heap, std::size_t size, const char* label, std::uint32_t alignment = 16) {
    alt::IHandle* h = heap->AllocateHandle(size, alignment, label);
    EXPECT_NE(h, nullptr) << label;
    return h;
}

// ---- allocation and release ----

TEST(SeparateHeapAllocation, FirstBlockStartsAtTheRegionStartRoundedUpToItsAlignment) {
    SeparateHeap heap(1024, 8);  // region 8 bytes past a 4,096-byte boundary
    alt::IHandle* a = Alloc(heap, 100, "a", 64);
    // With the region at boundary + 8, the next multiple of 64 lies at boundary + 64, which is 56
    // bytes into the region. Those 56 bytes stay in the picture as a free range.
    EXPECT_EQ(heap.OffsetOf(a), 56u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a->GetAddress()) % 64, 0u);
    // The picture shows the requested size, but the space taken is rounded up to the alignment:
    // 100 becomes 128, so the rest starts at 56 + 128 = 184 and has 1024 - 184 = 840 bytes.
    EXPECT_EQ(heap.Picture(), "-0:56 a56:100 -184:840");  // capacity 128
    EXPECT_EQ(a->GetSize(), 100u);
    EXPECT_EQ(a->GetAlignment(), 64u);
    EXPECT_STREQ(a->GetLabel(), "a");
    EXPECT_EQ(a->GetSpace(), heap.Get());
    EXPECT_EQ(heap->GetKind(), alt::kSeparateHeapSpace);
    EXPECT_EQ(heap->GetSize(), 1024u);
    EXPECT_EQ(heap->GetMemory(), heap.Base());
    EXPECT_STREQ(heap->GetName(), "TestHeap");
}

TEST(SeparateHeapAllocation, TheHighestHoleThatFitsIsUsedAndTheBlockGoesToItsLowEnd) {
    SeparateHeap heap(1024);
    alt::IHandle* a = Alloc(heap, 64, "a");
    Alloc(heap, 64, "b");
    alt::IHandle* c = Alloc(heap, 64, "c");
    // The block d fills the region to its end, 192 + 832 = 1024. Without it the free tail would be
    // the highest hole that fits, and e would go there and not between b and d.
    Alloc(heap, 832, "d");
    heap->FreeHandle(a);
    heap->FreeHandle(c);
    EXPECT_EQ(heap.Picture(), "-0:64 b64:64 -128:64 d192:832");
    alt::IHandle* e = Alloc(heap, 32, "e");
    EXPECT_EQ(heap.OffsetOf(e), 128u);
    EXPECT_EQ(heap.Picture(), "-0:64 b64:64 e128:32 -160:32 d192:832");
}

TEST(SeparateHeapAllocation, FreeingTheMiddleOfThreeMergesEverythingIntoOneFreeRange) {
    SeparateHeap heap(1024);
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* b = Alloc(heap, 64, "b");
    alt::IHandle* c = Alloc(heap, 64, "c");
    Alloc(heap, 832, "d");
    heap->FreeHandle(a);
    heap->FreeHandle(c);
    // At this point b has a free range on both sides, so one release must join three ranges of 64
    // bytes into a single one of 192.
    heap->FreeHandle(b);
    EXPECT_EQ(heap.Picture(), "-0:192 d192:832");
    heap->FreeHandle(nullptr);  // nothing
    EXPECT_EQ(heap.Picture(), "-0:192 d192:832");
}

TEST(SeparateHeapAllocation, ExhaustionAnswersNullAndLogsTheRoundedSize) {
    SeparateHeap heap(1024);
    Alloc(heap, 512, "a");
    struct Case {
        std::size_t size;
        std::uint32_t alignment;
        const char* label;
        const char* line;
    } cases[] = {
        {600, 16, "Kiva.Test.Big", "Memory allocation fail, 608 bytes, for Kiva.Test.Big, in TestHeap.\n"},
        {513, 64, "Kiva.Test.Aligned",
         "Memory allocation fail, 576 bytes, for Kiva.Test.Aligned, in TestHeap.\n"},
        {2000, 16, nullptr, "Memory allocation fail, 2000 bytes, for Unknown, in TestHeap.\n"},
        {std::size_t{1} << 33, 16, "Kiva.Test.Huge",
         "Memory allocation fail, 8589934592 bytes, for Kiva.Test.Huge, in TestHeap.\n"},
    };
    // Sizes in the log are rounded up to the alignment: 600 at 16 gives 608 and 513 at 64 gives
    // 576, while 2000 is already a multiple of 16. A null label is printed as Unknown. The last
    // size, 2 to the power 33, does not fit in 32 bits and must still be printed in full.
    for (const Case& c : cases) {
        memtest::LogCapture log;
        EXPECT_EQ(heap->AllocateHandle(c.size, c.alignment, c.label), nullptr) << c.size;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0], std::make_pair(3, std::string(c.line)));
    }
    // Four refusals have left the heap as it was, so the 512 free bytes can still be given out
    // whole.
    EXPECT_EQ(heap.Picture(), "a0:512 -512:512");
    EXPECT_NE(heap->AllocateHandle(512, 16, "b"), nullptr);  // exactly what is left
}

TEST(SeparateHeapAllocation, AFragmentedHeapRefusesUntilCompacted) {
    SeparateHeap heap(1024);
    alt::IHandle* blocks[4];
    for (int i = 0; i < 4; ++i) {
        blocks[i] = Alloc(heap, 256, "x");
        Paint(blocks[i], i);
    }
    heap->FreeHandle(blocks[0]);
    heap->FreeHandle(blocks[2]);
    // Catches the line logged by the refused request, which is expected here and is not checked.
    memtest::LogCapture log;
    EXPECT_EQ(heap->AllocateHandle(300, 16, "big"), nullptr);  // 512 free, in two pieces
    // The blocks at 256 and 768 slide to 0 and 256, which joins the two free pieces into one of
    // 512 bytes, enough for the 300 asked for.
    heap->CompactLow();
    EXPECT_EQ(heap.Picture(), "x0:256 x256:256 -512:512");
    EXPECT_TRUE(Painted(blocks[1], 1));
    EXPECT_TRUE(Painted(blocks[3], 3));
    EXPECT_NE(heap->AllocateHandle(300, 16, "big"), nullptr);
}

TEST(SeparateHeapAllocation, HooksSeeSizeAndLabel) {
    // The hooks are passed as lambdas without captures, so the lists they fill have to be static.
    // They are cleared at the start because static data would survive a repeated run of the test.
    static std::vector<std::pair<std::uint32_t, std::string>> allocated, freed;
    allocated.clear();
    freed.clear();
    SeparateHeap heap(1024);
    heap->SetHooks([](std::uint32_t size, const char* label) { allocated.emplace_back(size, label); },
                   [](std::uint32_t size, const char* label) { freed.emplace_back(size, label); });
    alt::IHandle* a = Alloc(heap, 40, "Kiva.Test.Hook");
    heap->FreeHandle(a);
    // The hook gets the 40 bytes asked for, not a size rounded up to the alignment, and the
    // release reports the same figure.
    EXPECT_EQ(allocated, (std::vector<std::pair<std::uint32_t, std::string>>{{40, "Kiva.Test.Hook"}}));
    EXPECT_EQ(freed, allocated);
}

// ---- compaction by table ----

struct Block {
    // The first letter is the block's key in the maps and in the freed and pinned strings, so it
    // must differ between the blocks of one case.
    const char* label;
    std::uint32_t size;
    std::uint32_t alignment;
};

// The first alternating pass over a fresh heap moves blocks towards the top and the second moves
// them back down, so AlternatingTwice ends with the blocks packed low.
enum class Pass { Low, AlternatingOnce, AlternatingTwice };

struct FragmentationCase {
    const char* name;
    std::vector<Block> blocks;  // allocated in order into a fresh 1,024-byte region
    std::string freed;          // labels freed after allocation
    std::string pinned;         // labels locked during the pass
    Pass pass;
    const char* before;
    const char* after;
};

class Fragmentation : public ::testing::TestWithParam<FragmentationCase> {};

// Runs one table row: build the blocks, free and pin the listed ones, check the starting picture,
// compact, then compare picture, content and listener reports. The starting picture is an ASSERT
// because the later checks mean nothing from a wrong start.
TEST_P(Fragmentation, BlocksMoveAsPicturedWithContentIntactAndListenersToldTheDelta) {
    const FragmentationCase& c = GetParam();
    SeparateHeap heap(1024);
    std::map<char, alt::IHandle*> handles;
    std::map<char, RecordingListener> listeners;
    for (const Block& b : c.blocks) {
        alt::IHandle* h = Alloc(heap, b.size, b.label, b.alignment);
        ASSERT_NE(h, nullptr);
        handles[b.label[0]] = h;
        Paint(h, b.label[0]);
        // The heap keeps the listener's address across later insertions into the map; std::map
        // does not move its elements, so the address stays valid. The label letter goes along as
        // the user value, to tie each report to its block.
        h->AddListener(&listeners[b.label[0]], b.label[0]);
    }
    for (char l : c.freed) {
        heap->FreeHandle(handles[l]);
        // A freed handle must leave the map, because the loops below ask every handle left in it
        // for its address and content.
        handles.erase(l);
    }
    for (char l : c.pinned) handles[l]->Lock();
    ASSERT_EQ(heap.Picture(), c.before);

    std::map<char, std::size_t> offsetBefore;
    // Offsets are noted before the pass, since the handles answer with the new addresses
    // afterwards.
    for (auto& [l, h] : handles) offsetBefore[l] = heap.OffsetOf(h);
    switch (c.pass) {
        case Pass::Low:
            heap->CompactLow();
            break;
        // The double case runs one pass here and falls through for the second.
        case Pass::AlternatingTwice:
            heap->CompactAlternating();
            [[fallthrough]];
        case Pass::AlternatingOnce:
            heap->CompactAlternating();
            break;
    }
    EXPECT_EQ(heap.Picture(), c.after);

    for (auto& [l, h] : handles) {
        EXPECT_TRUE(Painted(h, l)) << l;
        // Listeners hear exactly the displacement, once per pass that moved the block.
        std::int64_t total = 0;
        for (const Move& m : listeners[l].moves) {
            EXPECT_EQ(m.handle, h);
            EXPECT_EQ(m.userValue, static_cast<std::uint32_t>(l));
            EXPECT_NE(m.delta, 0);
            total += m.delta;
        }
        // The reported deltas must add up to the whole displacement. In HighPassThenLowPass, b
        // goes from 64 to 896 and then to 0, so it hears +832 and -896, a total of -64, which
        // equals 0 - 64.
        EXPECT_EQ(total,
                  static_cast<std::int64_t>(heap.OffsetOf(h)) - static_cast<std::int64_t>(offsetBefore[l]))
            << l;
        // This is an upper limit because a block that stays put in a pass hears nothing; the
        // nonzero check on each delta above rules out empty reports.
        EXPECT_LE(listeners[l].moves.size(), c.pass == Pass::AlternatingTwice ? 2u : 1u) << l;
        if (c.pinned.find(l) != std::string::npos) {
            EXPECT_EQ(heap.OffsetOf(h), offsetBefore[l]) << l;
        }
    }
    for (char l : c.pinned) handles[l]->Unlock();
}

const Block k64[] = {{"a", 64, 16}, {"b", 64, 16}, {"c", 64, 16}, {"d", 64, 16}, {"e", 64, 16}};

// Two rows show the low pass at its least obvious. In ABlockFurtherUpJumpsOverAPinnedOne, c cannot
// slide into the hole at 64, so d jumps there from 192, e follows into the place d left, and the
// free tail is 1024 - 256 = 768. In AlignmentLeavesItsPadFree, b needs a multiple of 64 and cannot
// start at 16, so c takes 16 to 48 and 16 bytes stay free below b.
INSTANTIATE_TEST_SUITE_P(
    SeparateHeapCompaction, Fragmentation,
    ::testing::Values(FragmentationCase{"HoleClosesFromAbove",
                                        {k64[0], k64[1], k64[2], k64[3]},
                                        "b",
                                        "",
                                        Pass::Low,
                                        "a0:64 -64:64 c128:64 d192:64 -256:768",
                                        "a0:64 c64:64 d128:64 -192:832"},
                      FragmentationCase{"OverlappingSlideIntoASmallerHole",
                                        {{"a", 64, 16}, {"b", 32, 16}, {"c", 128, 16}, {"d", 64, 16}},
                                        "b",
                                        "",
                                        Pass::Low,
                                        "a0:64 -64:32 c96:128 d224:64 -288:736",
                                        "a0:64 c64:128 d192:64 -256:768"},
                      FragmentationCase{"ABlockFurtherUpJumpsOverAPinnedOne",
                                        {k64[0], k64[1], k64[2], k64[3], k64[4]},
                                        "b",
                                        "c",
                                        Pass::Low,
                                        "a0:64 -64:64 c*128:64 d192:64 e256:64 -320:704",
                                        "a0:64 d64:64 c*128:64 e192:64 -256:768"},
                      FragmentationCase{"NothingFitsBehindAPinnedBlock",
                                        {{"a", 64, 16}, {"b", 32, 16}, {"c", 128, 16}, {"d", 64, 16}},
                                        "b",
                                        "c",
                                        Pass::Low,
                                        "a0:64 -64:32 c*96:128 d224:64 -288:736",
                                        "a0:64 -64:32 c*96:128 d224:64 -288:736"},
                      FragmentationCase{"ASmallBlockFillsPartOfAHoleBehindAPinnedOne",
                                        {{"a", 64, 16}, {"b", 128, 16}, {"c", 32, 16}, {"d", 32, 16}},
                                        "b",
                                        "c",
                                        Pass::Low,
                                        "a0:64 -64:128 c*192:32 d224:32 -256:768",
                                        "a0:64 d64:32 -96:96 c*192:32 -224:800"},
                      FragmentationCase{"AlignmentLeavesItsPadFree",
                                        {{"a", 16, 16}, {"b", 64, 64}, {"c", 32, 16}},
                                        "",
                                        "",
                                        Pass::Low,
                                        "a0:16 -16:48 b64:64 c128:32 -160:864",
                                        "a0:16 c16:32 -48:16 b64:64 -128:896"},
                      FragmentationCase{"HighPassLiftsBlocksToTheTop",
                                        {k64[0], k64[1], k64[2]},
                                        "a",
                                        "",
                                        Pass::AlternatingOnce,
                                        "-0:64 b64:64 c128:64 -192:832",
                                        "-0:896 b896:64 c960:64"},
                      FragmentationCase{"HighPassThenLowPass",
                                        {k64[0], k64[1], k64[2]},
                                        "a",
                                        "",
                                        Pass::AlternatingTwice,
                                        "-0:64 b64:64 c128:64 -192:832",
                                        "b0:64 c64:64 -128:896"},
                      FragmentationCase{"HighPassPassesAPinnedBlock",
                                        {k64[0], k64[1], k64[2]},
                                        "a",
                                        "c",
                                        Pass::AlternatingOnce,
                                        "-0:64 b64:64 c*128:64 -192:832",
                                        "-0:128 c*128:64 -192:768 b960:64"}),
    [](const ::testing::TestParamInfo<FragmentationCase>& info) { return std::string(info.param.name); });

// ---- pins, sub-handles, dry run ----

TEST(SeparateHeapCompaction, APinnedBlockMovesOnlyAfterItsLastUnlock) {
    SeparateHeap heap(1024);
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* b = Alloc(heap, 64, "b");
    heap->FreeHandle(a);
    // Two locks are held from here on, so the first Unlock below is not enough to let the block
    // move; pins are counted.
    void* at = b->Lock();
    b->Lock();
    heap->CompactLow();
    heap->CompactAlternating();
    EXPECT_EQ(b->GetAddress(), at);
    b->Unlock();
    heap->CompactLow();
    EXPECT_EQ(b->GetAddress(), at);  // still one pin
    b->Unlock();
    heap->CompactLow();
    EXPECT_EQ(heap.OffsetOf(b), 0u);
}

TEST(SeparateHeapCompaction, SubHandlesFollowTheirRootAndTheirListenersHearTheSameDelta) {
    SeparateHeap heap(1024);
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* root = Alloc(heap, 128, "root");
    alt::IHandle* sub = root->CreateSubHandle(16, 32, 16, "sub");
    ASSERT_NE(sub, nullptr);
    // Offsets are relative to the direct parent: 8 inside sub, which itself starts at 16, puts
    // this one 24 bytes into the root.
    alt::IHandle* subSub = sub->CreateSubHandle(8, 8, 8, "subsub");
    ASSERT_NE(subSub, nullptr);
    EXPECT_EQ(sub->GetAddress(), static_cast<unsigned char*>(root->GetAddress()) + 16);
    EXPECT_EQ(subSub->GetAddress(), static_cast<unsigned char*>(root->GetAddress()) + 24);
    EXPECT_EQ(sub->GetSpace(), heap.Get());
    RecordingListener rootListener, subListener;
    root->AddListener(&rootListener, 1);
    sub->AddListener(&subListener, 2);
    subSub->AddListener(&subListener, 3);

    heap->FreeHandle(a);
    heap->CompactLow();
    EXPECT_EQ(heap.OffsetOf(root), 0u);
    EXPECT_EQ(heap.OffsetOf(sub), 16u);
    EXPECT_EQ(heap.OffsetOf(subSub), 24u);
    EXPECT_EQ(rootListener.moves, (std::vector<Move>{{root, 1, -64}}));
    // Both sub-handles hear -64, the distance the root moved from 64 to 0, whatever their own
    // offsets are.
    EXPECT_EQ(subListener.moves, (std::vector<Move>{{sub, 2, -64}, {subSub, 3, -64}}));

    alt::IDebugBlock* walked = heap->GetDebugSpace()->First();
    ASSERT_NE(walked, nullptr);
    // The walk lists blocks, not sub-handles, and the root's entry counts everything below it: two
    // sub-handles at different depths, and three listeners with the root's own.
    EXPECT_EQ(walked->GetSubHandleCount(), 2u);
    EXPECT_EQ(walked->GetListenerCount(), 3u);
    // The root may release a sub-handle that was made from another sub-handle. The listener
    // attached to it goes too, which takes the count from 3 to 2.
    root->ReleaseSubHandle(subSub);
    EXPECT_EQ(heap->GetDebugSpace()->First()->GetSubHandleCount(), 1u);
    EXPECT_EQ(heap->GetDebugSpace()->First()->GetListenerCount(), 2u);
}

TEST(SeparateHeapCompaction, LockingASubHandlePinsItsRoot) {
    SeparateHeap heap(1024);
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* root = Alloc(heap, 64, "root");
    alt::IHandle* sub = root->CreateSubHandle(0, 16, 16, "sub");
    heap->FreeHandle(a);
    EXPECT_EQ(sub->Lock(), root->GetAddress());
    heap->CompactLow();
    EXPECT_EQ(heap.OffsetOf(root), 64u);
    // The lock was taken on the sub-handle, yet the star appears on the root, because only the
    // whole block can be kept in place.
    EXPECT_EQ(heap.Picture(), "-0:64 root*64:64 -128:896");
    root->ReleaseSubHandle(sub);  // a released sub-handle takes its pins with it
    heap->CompactLow();
    EXPECT_EQ(heap.OffsetOf(root), 0u);
}

TEST(SeparateHeapCompaction, SubHandlesOutsideTheirHandleAreRefused) {
    SeparateHeap heap(1024);
    alt::IHandle* root = Alloc(heap, 64, "root");
    memtest::LogCapture log;
    EXPECT_EQ(root->CreateSubHandle(60, 8, 1, "over"), nullptr);
    // In 32 bits this offset plus size wraps round to 0x10, which would pass for a range inside 64
    // bytes. The request must be refused all the same.
    EXPECT_EQ(root->CreateSubHandle(0xFFFFFFF0u, 0x20, 1, "wrap"), nullptr);
    EXPECT_EQ(log.Lines().size(), 2u);
    alt::IHandle* whole = root->CreateSubHandle(0, 64, 1, "whole");
    ASSERT_NE(whole, nullptr);
    // The limit is the size of the direct parent: 32 + 33 is 65, one byte past its 64, while 32 +
    // 32 ends exactly at the end.
    EXPECT_EQ(whole->CreateSubHandle(32, 33, 1, "over"), nullptr);
    EXPECT_NE(whole->CreateSubHandle(32, 32, 1, "fits"), nullptr);
}

TEST(SeparateHeapCompaction, TheDryRunMovesNothingAndTellsTheCandidatesZero) {
    SeparateHeap heap(1024);
    alt::IHandle* h[5];
    RecordingListener listener;
    for (int i = 0; i < 5; ++i) {
        h[i] = Alloc(heap, 64, "x");
        h[i]->AddListener(&listener, i);
    }
    heap->FreeHandle(h[1]);
    h[2]->Lock();
    const std::string before = heap.Picture();
    // Tells listeners which blocks a low pass would move, without moving them; a delta of 0 sets
    // this apart from a real move. Only h[3] is reported: the place it would leave is not treated
    // as free, so h[4] has nowhere to go. In a real pass over the same layout both blocks move, as
    // the pinned-block row of the table shows.
    heap->NotifyCompactionCandidates();
    EXPECT_EQ(heap.Picture(), before);
    // h[3] would jump over the pinned h[2]; the pass then goes on from h[3]'s place.
    EXPECT_EQ(listener.moves, (std::vector<Move>{{h[3], 3, 0}}));
    h[2]->Unlock();
}

TEST(SeparateHeapCompaction, ListenersRunInsideThePassWithTheSpaceCompacting) {
    struct Probe : alt::IHandleListener {
        alt::ISpace* space = nullptr;
        int compactingSeen = 0;
        void OnHandleMoved(alt::IHandle*, std::uint32_t, std::int32_t) override {
            // Asks the space from inside the callback, so the query has to work while the pass is
            // still running.
            compactingSeen += space->IsCompacting() ? 1 : 0;
        }
    } probe;
    SeparateHeap heap(1024);
    probe.space = heap.Get();
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* b = Alloc(heap, 64, "b");
    b->AddListener(&probe, 0);
    heap->FreeHandle(a);
    EXPECT_FALSE(heap->IsCompacting());
    heap->CompactLow();
    EXPECT_EQ(probe.compactingSeen, 1);
    EXPECT_FALSE(heap->IsCompacting());
}

TEST(SeparateHeapCompaction, RemovedListenersHearNothing) {
    SeparateHeap heap(1024);
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* b = Alloc(heap, 64, "b");
    RecordingListener kept, removed;
    b->AddListener(&kept, 1);
    alt::HandleListenerElement* record = b->AddListener(&removed, 2);
    ASSERT_NE(record, nullptr);
    // A listener is removed by the record AddListener returned, not by its own address, so a
    // caller that wants to remove it later must keep that record.
    b->RemoveListener(record);
    heap->FreeHandle(a);
    heap->CompactLow();
    EXPECT_EQ(kept.moves.size(), 1u);
    EXPECT_TRUE(removed.moves.empty());
}

// ---- move functions ----

struct MoveLog {
    static inline std::vector<std::string> events;
    static void BeforeMove(alt::IHandle* h, void*) {
        events.push_back(std::string("before ") + h->GetLabel());
    }
    // Used for a slide whose old and new ranges overlap, which memmove allows.
    static void* Move(void* d, const void* s, std::size_t n) {
        events.push_back("move " + std::to_string(n));
        return std::memmove(d, s, n);
    }
    // Used when the two ranges lie apart; memcpy on overlapping ranges is undefined behaviour, so
    // the heap's choice between the two functions matters.
    static void* Copy(void* d, const void* s, std::size_t n) {
        events.push_back("copy " + std::to_string(n));
        return std::memcpy(d, s, n);
    }
    static void Fill(void* d, int byte, std::size_t n) {
        events.push_back("fill " + std::to_string(n));
        std::memset(d, byte, n);
    }
};

TEST(SeparateHeapCompaction, AdjacentBlocksAreMovedFarOnesCopiedAndFreedBytesFilled) {
    MoveLog::events.clear();
    SeparateHeap heap(1024);
    heap->SetMoveFunctions(MoveLog::BeforeMove, MoveLog::Move, MoveLog::Copy, MoveLog::Fill);
    alt::IHandle* a = Alloc(heap, 64, "a");
    alt::IHandle* b = Alloc(heap, 64, "b");
    alt::IHandle* c = Alloc(heap, 48, "c");
    heap->FreeHandle(a);
    EXPECT_EQ(MoveLog::events, (std::vector<std::string>{"fill 64"}));
    MoveLog::events.clear();
    b->Lock();
    heap->CompactLow();  // c jumps over b into a's hole
    // The jump takes c from 128 to 0, well clear of its old place, so it is copied. All 48 bytes
    // it leaves are then filled.
    EXPECT_EQ(MoveLog::events, (std::vector<std::string>{"before c", "copy 48", "fill 48"}));
    b->Unlock();
    MoveLog::events.clear();
    heap->CompactLow();  // b slides down into the 16 bytes left behind c
    // The slide takes b from 64 to 48, so the ranges overlap and it is moved. Its new place ends
    // at 112 and the old one ended at 128, so only those 16 bytes are vacated and filled.
    EXPECT_EQ(MoveLog::events, (std::vector<std::string>{"before b", "move 64", "fill 16"}));
    EXPECT_EQ(heap.Picture(), "c0:48 b48:64 -112:912");
    const auto* base = heap.Base();
    // This range joins the 16 bytes b left at 112 with the 48 bytes c left at 128, all of them
    // holding the fill byte.
    for (int i = 112; i < 176; ++i) ASSERT_EQ(base[i], 0xCC) << i;
    EXPECT_EQ(heap.OffsetOf(c), 0u);
}

// ---- records and teardown ----

TEST(SeparateHeapRecords, DestroyingASpaceWithLiveBlocksReturnsEveryRecord) {
    memtest::AlignedMemory memory(4096);
    mem::Space* parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Parent");
    {
        // The pools take their buffers from the parent, so they live in an inner scope that ends
        // before the parent is destroyed.
        alt::FixedAllocatorCompound blocks(parent, mem::kBlockRecordSize, 32 * mem::kBlockRecordSize);
        alt::FixedAllocatorCompound listeners(parent, mem::kListenerRecordSize,
                                              32 * mem::kListenerRecordSize);
        alt::SeparateHeapSpace* space =
            alt::createSeparateHeapSpace(4096, memory.Get(), parent, &blocks, &listeners, "Short");
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(mem::OwnerOf(space), parent);
        // An empty heap already uses one block record, for the free range that covers the whole
        // region.
        EXPECT_EQ(blocks.GetInUse(), 1u);
        RecordingListener listener;
        for (int i = 0; i < 5; ++i) {
            alt::IHandle* h = space->AllocateHandle(100, 16, "live");
            h->AddListener(&listener, 0);
            h->CreateSubHandle(0, 10, 1, "sub")->AddListener(&listener, 1);
        }
        EXPECT_GT(blocks.GetInUse(), 5u);
        // Five blocks with one listener on the block and one on its sub-handle make ten records.
        EXPECT_EQ(listeners.GetInUse(), 10u);
        // Nothing was freed by hand, so destroying the space has to return the records of blocks,
        // sub-handles and listeners alike.
        alt::destroyAlternativeSpace(space);
        EXPECT_EQ(blocks.GetInUse(), 0u);
        EXPECT_EQ(listeners.GetInUse(), 0u);
    }
    mem::DestroySpace(parent);
}

TEST(SeparateHeapRecords, CreationRefusesMissingMemoryAndOversizedRegions) {
    memtest::AlignedMemory parentMemory(4096);
    mem::Space* parent = mem::CreateSpace(mem::kComplexLink, 4096, parentMemory.Get(), "Parent");
    const std::uint32_t parentFree = parent->GetFreeBytes();
    memtest::LogCapture log;
    unsigned char byte;
    // This pool draws on the global space, so a change in the parent's free bytes could come only
    // from the creation calls themselves.
    alt::FixedAllocatorCompound blocks(mem::GetGlobalSpace(), mem::kBlockRecordSize, 4 * mem::kBlockRecordSize);
    EXPECT_EQ(alt::createSeparateHeapSpace(64, nullptr, parent, &blocks, &blocks, "NoMemory"), nullptr);
    EXPECT_EQ(alt::createSeparateHeapSpace(64, &byte, nullptr, &blocks, &blocks, "NoParent"), nullptr);
    // Two to the power 31 is over the limit for a region. Only one byte stands behind the address,
    // so the refusal has to come before the region is touched.
    EXPECT_EQ(alt::createSeparateHeapSpace(std::size_t{1} << 31, &byte, parent, &blocks, &blocks, "Huge"),
              nullptr);
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(blocks.GetInUse(), 0u);
    EXPECT_EQ(parent->GetFreeBytes(), parentFree);  // no space object was left behind
    mem::DestroySpace(parent);
}

TEST(SeparateHeapRecordsDeathTest, AnEmptyBlockRecordPoolStopsTheProgram) {
    // A full region answers null, but a missing block record stops the program. The heap is built
    // inside the statement, so it exists only in the child process.
    EXPECT_DEATH(
        {
            SeparateHeap heap(1024, 0, 3);  // the free record plus two more
            Alloc(heap, 64, "a");           // a, remainder
            Alloc(heap, 64, "b");
        },
        "block-record pool is empty");
}

TEST(SeparateHeapRecordsDeathTest, AnEmptyListenerRecordPoolStopsTheProgram) {
    // The listener pool has room for a single listener beside its anchor, so the second
    // AddListener finds it empty.
    EXPECT_DEATH(
        {
            SeparateHeap heap(1024, 0, 8, 1);
            RecordingListener l;
            alt::IHandle* a = Alloc(heap, 64, "a");
            a->AddListener(&l, 0);
            a->AddListener(&l, 1);
        },
        "listener-record pool is empty");
}

TEST(SeparateHeapRecordsDeathTest, MisusedHandlesStopTheProgram) {
    // A handle may be freed only through the space it was allocated from.
    auto freeIntoAnother = [] {
        SeparateHeap one(1024);
        SeparateHeap two(1024);
        two->FreeHandle(Alloc(one, 64, "a"));
    };
    EXPECT_DEATH(freeIntoAnother(), "of another space");
    // Sub-handles end through ReleaseSubHandle or together with their block; passing one to
    // FreeHandle is fatal.
    EXPECT_DEATH(
        {
            SeparateHeap heap(1024);
            heap->FreeHandle(Alloc(heap, 64, "a")->CreateSubHandle(0, 8, 1, "sub"));
        },
        "sub-handle");
    EXPECT_DEATH(
        {
            SeparateHeap heap(1024);
            Alloc(heap, 64, "a")->Unlock();
        },
        "not locked");
    // Here a block is asked to release the sub-handle of another block, which is fatal, whereas a
    // fixed handle ignores a sub-handle that is not directly its own.
    EXPECT_DEATH(
        {
            SeparateHeap heap(1024);
            alt::IHandle* a = Alloc(heap, 64, "a");
            alt::IHandle* b = Alloc(heap, 64, "b");
            a->ReleaseSubHandle(b->CreateSubHandle(0, 8, 1, "sub"));
        },
        "not a sub-handle of this block");
}

TEST(AlternativeSpaceDeathTest, DestroyingAnUnknownKindStopsTheProgram) {
    // A space that does nothing except report kind 7. The destroy function must reject a kind it
    // does not know and name the number in its message.
    struct Odd : alt::ISpace {
        ISpace* GetSpace() override { return this; }
        std::uint32_t GetKind() override { return 7; }
        alt::IHandle* AllocateHandle(std::size_t, std::uint32_t, const char*) override { return nullptr; }
        void FreeHandle(alt::IHandle*) override {}
        void CompactLow() override {}
        void NotifyCompactionCandidates() override {}
        void CompactAlternating() override {}
        std::size_t GetSize() override { return 0; }
        void* GetMemory() override { return nullptr; }
        const char* GetName() override { return "Odd"; }
        void Lock() override {}
        void Unlock() override {}
        bool IsCompacting() override { return false; }
        void SetHooks(alt::HandleAllocHook, alt::HandleFreeHook) override {}
        alt::IDebugSpace* GetDebugSpace() override { return nullptr; }
    } odd;
    EXPECT_DEATH(alt::destroyAlternativeSpace(&odd), "kind 7");
    // Null is accepted and does nothing, so this line runs in the test process itself.
    alt::destroyAlternativeSpace(nullptr);
}

// ---- threads ----

// A worker pins, checks and unpins its blocks while the main thread churns and compacts:
// a pinned block never changes under the worker, and nothing is torn.
TEST(SeparateHeapThreads, PinnedDataStaysPutWhileAnotherThreadCompacts) {
    SeparateHeap heap(64 << 10, 0, 256, 16);
    constexpr int kKept = 8;
    alt::IHandle* kept[kKept];
    for (int i = 0; i < kKept; ++i) {
        // Each spacer is freed once its neighbour is in place. The next one goes into the higher
        // free tail, not the hole just made, so every kept block ends up with 512 free bytes below
        // it and compaction has something to move.
        alt::IHandle* spacer = Alloc(heap, 512, "spacer");
        kept[i] = Alloc(heap, 256, "kept");
        Paint(kept[i], i);
        heap->FreeHandle(spacer);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        for (int round = 0; round < 2000 && !stop; ++round) {
            alt::IHandle* h = kept[round % kKept];
            auto* p = static_cast<unsigned char*>(h->Lock());
            // Painted takes a second lock of its own while the first is held. The address is read
            // again afterwards and must still be the one Lock gave, even if a pass ran in between.
            if (!Painted(h, round % kKept) || h->GetAddress() != p) ++failures;
            h->Unlock();
        }
    });
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 64 to 263 so the layout keeps changing. The heap is called directly and
        // not through Alloc because a null is acceptable here and must not fail the test.
        alt::IHandle* churn = heap->AllocateHandle(64 + round % 200, 16, "churn");
        heap->CompactAlternating();
        if (churn) heap->FreeHandle(churn);
    }
    stop = true;
    // The join comes before the counter and the blocks are read, so the final checks see the
    // worker's complete result.
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < kKept; ++i) EXPECT_TRUE(Painted(kept[i], i));
}

}  // namespace
