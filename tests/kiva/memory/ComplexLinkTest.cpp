#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Module.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace mem = Varn::Kiva::Engine::Memory;

namespace {

constexpr std::size_t kSpaceSize = 64 * 1024;
constexpr std::size_t H = mem::kComplexLinkHeaderSize;
constexpr std::uint32_t kStartFree =
    kSpaceSize - mem::kComplexLinkSpaceHeaderSize - mem::kComplexLinkSentinelBytes;

std::uintptr_t Addr(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

class ComplexLinkSpace : public ::testing::Test {
protected:
    explicit ComplexLinkSpace(std::size_t offset = 0) : memory_(kSpaceSize, offset) {
        space_ = mem::CreateSpace(mem::kComplexLink, kSpaceSize, memory_.Get(), "Test.Space");
    }
    ~ComplexLinkSpace() override { mem::DestroySpace(space_); }

    void* Alloc(std::size_t size, std::uint32_t alignment = 16) {
        return space_->Allocate(size, mem::MakeTag("Test.Block", alignment));
    }

    memtest::AlignedMemory memory_;
    mem::Space* space_;
};

TEST_F(ComplexLinkSpace, FreshSpaceHasOneFreeBlockBetweenSentinels) {
    ASSERT_NE(space_, nullptr);
    EXPECT_EQ(space_->GetKind(), mem::kComplexLink);
    EXPECT_EQ(space_->GetHeaderSize(), mem::kComplexLinkSpaceHeaderSize);
    EXPECT_EQ(space_->GetDataSize(), kSpaceSize - mem::kComplexLinkSpaceHeaderSize);
    EXPECT_EQ(space_->GetFreeBytes(), kStartFree);
    EXPECT_EQ(space_->GetLowestFreeBytes(), kStartFree);
    EXPECT_EQ(space_->GetLargestFree(), kStartFree);
    mem::BlockIterator it(space_);
    ASSERT_TRUE(it.Get());
    EXPECT_FALSE(it.Info().used);
    EXPECT_EQ(it.Info().dataSize, kStartFree);
    EXPECT_EQ(it.Info().size, kStartFree + H);
    EXPECT_FALSE(it.Next());
    space_->Verify();
}

// Single requests on a fresh space: what each takes out of the free bytes.
struct RequestCase {
    std::size_t size;
    std::uint32_t blockSize;
};
void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.size << "->" << c.blockSize;
}

class ComplexLinkRequest : public ComplexLinkSpace, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(ComplexLinkRequest, TakesRoundedSizeAndOneHeader) {
    const RequestCase c = GetParam();
    void* p = Alloc(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p) % 16, 0u);
    EXPECT_EQ(space_->GetBlockSize(p), c.blockSize);
    EXPECT_STREQ(space_->GetBlockLabel(p), "Test.Block");
    EXPECT_EQ(mem::OwnerOf(p), space_);
    EXPECT_EQ(space_->GetFreeBytes(), kStartFree - c.blockSize - H);
    EXPECT_EQ(space_->GetLowestFreeBytes(), kStartFree - c.blockSize - H);
    space_->Verify();
    space_->Free(p);
    EXPECT_EQ(space_->GetFreeBytes(), kStartFree);
    EXPECT_EQ(space_->GetLowestFreeBytes(), kStartFree - c.blockSize - H);
    space_->Verify();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComplexLinkRequest,
                         ::testing::Values(RequestCase{0, 0}, RequestCase{1, 16}, RequestCase{16, 16},
                                           RequestCase{17, 32}, RequestCase{1000, 1008}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.size); });

TEST_F(ComplexLinkSpace, FreeingMiddleOfThreeMergesAllThree) {
    void* a = Alloc(64);
    void* b = Alloc(64);
    void* c = Alloc(64);
    void* d = Alloc(64);  // keeps the merged block apart from the free rest
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(Addr(b), Addr(a) + 64 + H);
    EXPECT_EQ(Addr(c), Addr(b) + 64 + H);
    space_->Free(a);
    space_->Free(c);
    space_->Verify();
    space_->Free(b);
    space_->Verify();

    const std::uintptr_t merged = 3 * 64 + 2 * H;
    EXPECT_EQ(mem::ComplexLink::HeaderOf(d)->PrevSize(), merged);
    mem::BlockIterator it(space_);
    ASSERT_TRUE(it.Get());
    EXPECT_FALSE(it.Info().used);
    EXPECT_EQ(it.Info().dataAddress, Addr(a));
    EXPECT_EQ(it.Info().dataSize, merged);
    ASSERT_TRUE(it.Next() && it.Get());
    EXPECT_EQ(it.Info().dataAddress, Addr(d));
    EXPECT_EQ(space_->GetFreeBytes(), kStartFree - 64 - 2 * H);

    // The merged block is whole again: a request of its exact size lands on it.
    void* again = Alloc(merged);
    EXPECT_EQ(again, a);
}

TEST_F(ComplexLinkSpace, BlockOnlySixteenLargerThanRequestIsHandedOutWhole) {
    // The rest could not carry a header of its own, so no split happens.
    void* a = Alloc(64);
    void* b = Alloc(48);
    void* c = Alloc(64);
    ASSERT_TRUE(a && b && c);
    space_->Free(b);
    void* d = Alloc(32);
    EXPECT_EQ(d, b);
    EXPECT_EQ(space_->GetBlockSize(d), 48u);
    space_->Verify();
}

// Alignment 64 from a fresh space whose data area starts at different offsets.
class ComplexLinkAligned : public ComplexLinkSpace, public ::testing::WithParamInterface<std::size_t> {
protected:
    ComplexLinkAligned() : ComplexLinkSpace(GetParam()) {}
};

TEST_P(ComplexLinkAligned, AlignmentLeavesFrontPieceAtFrontOfItsClass) {
    void* p = Alloc(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p) % 64, 0u);
    space_->Verify();

    mem::BlockIterator it(space_);
    ASSERT_TRUE(it.Get());
    if (it.Info().used) {
        EXPECT_EQ(it.Info().dataAddress, Addr(p));  // already aligned: no front piece
        return;
    }
    const mem::BlockInfo front = it.Info();
    EXPECT_EQ(front.dataAddress + front.dataSize + H, Addr(p));
    EXPECT_EQ(mem::ComplexLink::HeaderOf(p)->PrevSize(), front.dataSize);
    // The front piece, possibly 0 bytes, is the first fit for a request of its own size.
    void* q = Alloc(front.dataSize);
    EXPECT_EQ(Addr(q), front.dataAddress);
    space_->Verify();
}

INSTANTIATE_TEST_SUITE_P(Offsets, ComplexLinkAligned, ::testing::Values(0, 16, 32, 48),
                         [](const auto& info) { return "Offset" + std::to_string(info.param); });

TEST(ComplexLinkTiny, HeaderPlusThreeHeadersServesOnlyZeroByteRequests) {
    constexpr std::size_t size = mem::kComplexLinkSpaceHeaderSize + mem::kComplexLinkSentinelBytes;
    memtest::AlignedMemory memory(size);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, size, memory.Get(), "Tiny");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->GetFreeBytes(), 0u);
    memtest::LogCapture log;
    EXPECT_EQ(space->Allocate(1, "Test.One"), nullptr);
    void* zero = space->Allocate(0, "Test.Zero");
    EXPECT_NE(zero, nullptr);
    EXPECT_EQ(space->Allocate(0, "Test.Zero"), nullptr);
    space->Verify();
    space->Free(zero);
    EXPECT_NE(space->Allocate(0, "Test.Zero"), nullptr);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].first, 3);
    EXPECT_EQ(log.Lines()[0].second, "Memory allocation fail, 1 bytes, for Test.One, in Tiny.\n");
    mem::DestroySpace(space);
}

// A class whose free blocks are all too small is passed over, and a block freed into it
// later is found there again: first fit in ring order, whatever the class held before.
TEST_F(ComplexLinkSpace, ClassOfSmallerBlocksIsPassedOverUntilAFittingBlockJoinsIt) {
    void* a1 = Alloc(32);
    Alloc(16);
    void* a2 = Alloc(32);
    Alloc(16);
    void* b = Alloc(48);
    Alloc(16);
    space_->Free(a1);
    space_->Free(a2);  // class 32-63 holds a2, a1: both too small for 48
    void* x = Alloc(48);
    EXPECT_NE(x, a1);
    EXPECT_NE(x, a2);
    EXPECT_GT(Addr(x), Addr(b));  // cut from the large block behind
    EXPECT_NE(Alloc(48), a1);     // still passed over
    space_->Free(b);              // a fitting block joins the class at its front
    EXPECT_EQ(Alloc(48), b);
    EXPECT_EQ(Alloc(32), a2);
    EXPECT_EQ(Alloc(32), a1);
    space_->Verify();
}

// A walk that finds no fit in a class records what the class still holds: its largest block,
// whatever the ring order, so a later request that this block fits still looks there.
TEST_F(ComplexLinkSpace, ClassWalkedWithoutAFitStillServesItsLargestBlock) {
    void* a = Alloc(112);
    Alloc(16);
    void* b = Alloc(96);
    Alloc(16);
    void* c = Alloc(64);
    Alloc(16);
    space_->Free(c);
    space_->Free(b);
    space_->Free(a);  // class 64-127 in ring order: a (112), b (96), c (64)
    EXPECT_EQ(Alloc(112), a);
    void* x = Alloc(112);  // b and c are both too small
    EXPECT_GT(Addr(x), Addr(c));
    EXPECT_EQ(Alloc(80), b);
    EXPECT_EQ(Alloc(64), c);
    space_->Verify();
}

TEST_F(ComplexLinkSpace, LargestFreeIsTheBiggestBlockOfTheHighestClass) {
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(Alloc(i % 2 ? 1000 : 1200 + 40 * i));
    void* rest = Alloc(space_->GetLargestFree());  // take the tail
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(space_->GetLargestFree(), 0u);
    space_->Free(blocks[1]);  // 1008 bytes, class 10
    space_->Free(blocks[4]);  // 1360 bytes, class 11
    space_->Free(blocks[6]);  // 1440 bytes, class 11, goes in front of the 1360
    EXPECT_EQ(space_->GetLargestFree(), 1440u);
    space_->Verify();
}

TEST_F(ComplexLinkSpace, FillWritesPatternOnAllocateAndFree) {
    space_->SetFill(true);
    auto* p = static_cast<unsigned char*>(Alloc(40));
    for (int i = 0; i < 48; ++i) ASSERT_EQ(p[i], 0xAA);
    std::memset(p, 0x11, 48);
    space_->Free(p);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(p[i], 0xAA);
}

TEST_F(ComplexLinkSpace, RandomAllocAndFreeKeepsSpaceConsistent) {
    std::mt19937 rng(20240517);
    struct Live {
        unsigned char* data;
        std::size_t size;
        unsigned char tag;
    };
    std::vector<Live> live;
    const std::uint32_t alignments[] = {16, 16, 16, 32, 64, 128};
    unsigned char next = 1;
    for (int op = 0; op < 10000; ++op) {
        const bool allocate = live.empty() || (live.size() < 60 && rng() % 2 == 0);
        if (allocate) {
            const std::size_t size = rng() % 700;
            const std::uint32_t alignment = alignments[rng() % 6];
            auto* p =
                static_cast<unsigned char*>(space_->Allocate(size, mem::MakeTag("Test.Random", alignment)));
            ASSERT_NE(p, nullptr) << "op " << op;
            ASSERT_EQ(Addr(p) % alignment, 0u);
            ASSERT_GE(space_->GetBlockSize(p), size);
            std::memset(p, next, size);
            live.push_back({p, size, next});
            next = static_cast<unsigned char>(next % 250 + 1);
        } else {
            const std::size_t i = rng() % live.size();
            const Live l = live[i];
            for (std::size_t k = 0; k < l.size; ++k)
                ASSERT_EQ(l.data[k], l.tag) << "block overwritten, op " << op;
            space_->Free(l.data);
            live[i] = live.back();
            live.pop_back();
        }
        space_->Verify();
    }
    for (const Live& l : live) space_->Free(l.data);
    space_->Verify();
    EXPECT_EQ(space_->GetFreeBytes(), kStartFree);
    EXPECT_EQ(space_->GetLargestFree(), kStartFree);
}

using ComplexLinkDeath = ComplexLinkSpace;

TEST_F(ComplexLinkDeath, DoubleFreeStopsTheProgram) {
    void* a = Alloc(32);
    void* b = Alloc(32);
    void* c = Alloc(32);
    ASSERT_TRUE(a && c);
    space_->Free(b);
    EXPECT_DEATH(space_->Free(b), "not in use");
}

TEST_F(ComplexLinkDeath, FreeIntoWrongSpaceStopsTheProgram) {
    memtest::AlignedMemory other(kSpaceSize);
    mem::Space* second = mem::CreateSpace(mem::kComplexLink, kSpaceSize, other.Get(), "Other");
    void* p = Alloc(32);
    EXPECT_DEATH(second->Free(p), "does not own");
    mem::DestroySpace(second);
}

TEST_F(ComplexLinkDeath, ReallocateStopsTheProgram) {
    void* p = Alloc(32);
    EXPECT_DEATH(space_->Reallocate(p, 64), "Reallocate");
}

TEST_F(ComplexLinkDeath, VerifyStopsOnWrongPreviousSize) {
    void* a = Alloc(32);
    void* b = Alloc(32);
    ASSERT_TRUE(a);
    mem::ComplexLink::HeaderOf(b)->prevSizeUsed += 2 * 16;  // claims a 48-byte predecessor
    EXPECT_DEATH(space_->Verify(), "previous");
}

}  // namespace
