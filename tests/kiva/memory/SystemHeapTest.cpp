/*
 * Checks the space kind that takes blocks from the system heap and counts each, header and trailer
 * included, against a budget if one is set. Total works out that count independently, and the
 * tests compare it with the bytes in use, the block iterator and the point where allocation starts
 * to fail. They also pin down rounding, labels, ownership and what a reallocation keeps.
 */
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Module.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace mem = Varn::Kiva::Engine::Memory;

namespace {

std::uintptr_t Addr(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Bytes a system-heap block counts against the budget.
std::size_t Total(std::size_t size, std::size_t alignment) {
    // Rounds up to a multiple of the alignment: 100 at 16 gives 115 / 16 * 16 = 112. The part in
    // front grows to the alignment when that exceeds the header, which keeps the data aligned.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::max(mem::kSystemHeapBlockHeaderSize, alignment) + rounded + mem::kSystemHeapBlockTrailerSize;
}

struct BudgetCase {
    std::size_t budget;
    std::size_t size;
    std::uint32_t alignment;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BudgetCase. A failing case then prints as 1000/100/16.
void PrintTo(const BudgetCase& c, std::ostream* os) {
    *os << c.budget << "/" << c.size << "/" << c.alignment;
}

class SystemHeapBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(SystemHeapBudget, RefusesOnceCountedTotalsWouldPassTheBudget) {
    const BudgetCase c = GetParam();
    // The requested size includes the space's own header, which is added here to leave exactly the
    // budget for blocks.
    mem::Space* space =
        mem::CreateSpace(mem::kSystemHeap, mem::kSystemHeapSpaceHeaderSize + c.budget, nullptr, "Budget");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->GetDataSize(), c.budget);
    // The remainder is smaller than one more Total, so the request after these must fail. Each
    // case needs room for at least one block, or blocks.back() below would read an empty vector.
    const std::size_t fits = c.budget / Total(c.size, c.alignment);
    memtest::LogCapture log;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < fits; ++i) {
        void* p = space->Allocate(c.size, mem::MakeTag("Test.Budget", c.alignment));
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(Addr(p) % c.alignment, 0u);
        blocks.push_back(p);
    }
    EXPECT_EQ(static_cast<mem::SystemHeap*>(space->GetModule())->GetBytesInUse(),
              fits * Total(c.size, c.alignment));
    EXPECT_EQ(space->Allocate(c.size, mem::MakeTag("Test.Budget", c.alignment)), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 3);
    space->Free(blocks.back());
    EXPECT_NE(space->Allocate(c.size, mem::MakeTag("Test.Budget", c.alignment)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Budgets, SystemHeapBudget,
                         ::testing::Values(BudgetCase{1000, 100, 16}, BudgetCase{176, 100, 16},
                                           BudgetCase{4096, 1, 64}, BudgetCase{10000, 500, 256}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, such as Budget1000Size100Align16.
                             return "Budget" + std::to_string(info.param.budget) + "Size" +
                                    std::to_string(info.param.size) + "Align" +
                                    std::to_string(info.param.alignment);
                         });

TEST(SystemHeap, BlockLayoutAndIteration) {
    // With size 0 the space reports no free bytes, yet still allocates.
    mem::Space* space = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Heap");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->GetKind(), mem::kSystemHeap);
    EXPECT_EQ(space->GetFreeBytes(), 0u);
    EXPECT_EQ(space->GetLargestFree(), 0u);
    void* a = space->Allocate(10, mem::MakeTag("Test.A"));
    void* b = space->Allocate(100, mem::MakeTag("Test.B", 64));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(mem::OwnerOf(a), space);
    EXPECT_EQ(mem::OwnerOf(b), space);
    EXPECT_EQ(space->GetBlockSize(a), 16u);
    EXPECT_EQ(space->GetBlockSize(b), 128u);
    EXPECT_STREQ(space->GetBlockLabel(b), "Test.B");
    EXPECT_EQ(Addr(b) % 64, 0u);

    // Newest first; the iterator reports the raw allocation and its total.
    mem::BlockIterator it(space);
    ASSERT_TRUE(it.Get());
    EXPECT_EQ(it.Info().dataAddress, Addr(b));
    // The raw allocation starts 64 bytes earlier, as the alignment sets the width of the header
    // part.
    EXPECT_EQ(it.Info().address, Addr(b) - 64);
    EXPECT_EQ(it.Info().size, Total(100, 64));
    EXPECT_STREQ(it.Info().label, "Test.B");
    ASSERT_TRUE(it.Next() && it.Get());
    EXPECT_EQ(it.Info().dataAddress, Addr(a));
    EXPECT_EQ(it.Info().dataSize, 16u);
    EXPECT_FALSE(it.Next());

    mem::FreeBlock(a);
    mem::FreeBlock(b);
    EXPECT_FALSE(mem::BlockIterator(space).Get());
    mem::DestroySpace(space);
}

TEST(SystemHeap, ReallocateMovesDataAndKeepsLabel) {
    mem::Space* space = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Heap");
    auto* p = static_cast<char*>(space->Allocate(20, mem::MakeTag("Test.Grow", 32)));
    std::strcpy(p, "nineteen characters");
    // Neither label nor alignment is passed again, but the new block must keep both. 300 rounds up
    // to 320 at alignment 32.
    auto* q = static_cast<char*>(space->Reallocate(p, 300));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "nineteen characters");
    EXPECT_EQ(space->GetBlockSize(q), 320u);
    EXPECT_STREQ(space->GetBlockLabel(q), "Test.Grow");
    EXPECT_EQ(Addr(q) % 32, 0u);
    EXPECT_EQ(static_cast<mem::SystemHeap*>(space->GetModule())->GetBytesInUse(), Total(300, 32));
    space->Free(q);
    mem::DestroySpace(space);
}

TEST(SystemHeap, ReallocateBeyondBudgetReturnsNullAndKeepsOldBlock) {
    mem::Space* space =
        mem::CreateSpace(mem::kSystemHeap, mem::kSystemHeapSpaceHeaderSize + 400, nullptr, "Heap");
    auto* p = static_cast<char*>(space->Allocate(100, "Test.Grow"));
    std::strcpy(p, "kept");
    memtest::LogCapture log;
    // The old block's 112 data bytes and 304 more make 416, past the budget of 400 even before
    // headers and trailers.
    EXPECT_EQ(space->Reallocate(p, 300), nullptr);
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(space->GetBlockSize(p), 112u);
    EXPECT_EQ(log.Text(), "Memory allocation fail, 300 bytes, for Test.Grow, in Heap.\n");
    space->Free(p);
    mem::DestroySpace(space);
}

TEST(SystemHeapDeath, FreeIntoWrongSpaceStopsTheProgram) {
    mem::Space* one = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "One");
    mem::Space* two = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Two");
    void* p = one->Allocate(8, "Test.X");
    // The bad free happens only in the child process, so here p is still live and can go back to
    // its owner.
    EXPECT_DEATH(two->Free(p), "does not own");
    one->Free(p);
}

}  // namespace
