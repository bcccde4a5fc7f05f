#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaMemory.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryMap.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;

// One recorded request. The names are copied into strings, so a test can compare them after the
// caller's pointers are gone.
struct Call {
    std::size_t size;
    std::uint32_t category, alignment;
    std::string function, file;
    std::int32_t line;
};
std::vector<Call> gCalls;
std::vector<void*> gFreed;
// What AnsweringSize reports for any block. Zero makes the statistics treat a free as one of
// unknown size.
std::size_t gAnsweredSize = 0;

// Records the request, then hands out a fixed 64-byte block aligned to 64 whatever was asked, so
// tests using it must stay within 64 bytes. A null function or file name is stored as an empty
// string, because std::string can't be built from null.
void* CountingAllocate(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char* function,
                       const char* file, std::int32_t line) {
    gCalls.push_back({size, category, alignment, function ? function : "", file ? file : "", line});
    return std::aligned_alloc(64, 64);
}
void CountingFree(void* block) {
    gFreed.push_back(block);
    std::free(block);
}
std::size_t AnsweringSize(void*) { return gAnsweredSize; }

// Every test starts and ends with the defaults and counting off.
class VfxMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs on both sides of a test, so a fatal assertion that leaves a body early can't pass its
    // callbacks, spaces or recorded calls on to the next test.
    static void Reset() {
        VfxMemory::StopStatistics();
        VfxMemory::ResetCallbacks();
        Kax::SetKivaMemorySpaces(nullptr, nullptr);
        Kax::ResetKivaSwitchCounter();
        gCalls.clear();
        gFreed.clear();
        gAnsweredSize = 0;
    }
};

TEST_F(VfxMemoryTest, DefaultsServeAllocationsBeforeAnyCallbackIsInstalled) {
    EXPECT_FALSE(VfxMemory::HasCallbacks());
    for (std::uint32_t alignment : {16u, 64u, 256u}) {
        void* block = VfxMemory::Malloc(40, 9, alignment, "f", "file.cpp", 3);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << alignment;
        VfxMemory::Free(block);
    }
    // Freeing null must be harmless under the defaults too.
    VfxMemory::Free(nullptr);
    EXPECT_NE(VfxMemory::GetMemoryMap(), nullptr) << "the defaults are installed with SetCallbacks";
}

TEST_F(VfxMemoryTest, InstalledCallbacksGetEverythingAndTheLastCategoryIsKept) {
    VfxMemory::SetCallbacks(&CountingAllocate, &CountingFree, &AnsweringSize, nullptr);
    EXPECT_TRUE(VfxMemory::HasCallbacks());
    void* block = VfxMemory::Malloc(10, 17, 16, "Owner::Make", "Owner.cpp", 42);
    // The category is kept per call, not per live block: the second Malloc replaces 17 with 101
    // while the first block is still held.
    EXPECT_EQ(VfxMemory::GetLastMallocCategory(), 17);
    void* second = VfxMemory::Malloc(12, 101, 16, "site");
    EXPECT_EQ(VfxMemory::GetLastMallocCategory(), 101);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].size, 10u);
    EXPECT_EQ(gCalls[0].category, 17u);
    EXPECT_EQ(gCalls[0].function, "Owner::Make");
    EXPECT_EQ(gCalls[0].file, "Owner.cpp");
    EXPECT_EQ(gCalls[0].line, 42);
    EXPECT_EQ(gCalls[1].function, "site");
    VfxMemory::Free(block);
    // FreeDebug takes extra site arguments, yet it must reach the same free callback as Free, in
    // call order.
    VfxMemory::FreeDebug(second, 101, 16, "f", "g", 1);
    ASSERT_EQ(gFreed.size(), 2u);
    EXPECT_EQ(gFreed[0], block);
    EXPECT_EQ(gFreed[1], second);
}

TEST_F(VfxMemoryTest, StatisticsCountRoundedBytesAndUnknownSizeFrees) {
    VfxMemory::SetCallbacks(&CountingAllocate, &CountingFree, &AnsweringSize, nullptr);
    VfxMemory::StartStatistics();
    void* block = VfxMemory::Malloc(10, 9, 16, "a", nullptr, 0);
    VfxMemory::MemoryStatistics s = VfxMemory::GetStatistics();
    EXPECT_EQ(s.liveBlocks, 1u);
    // The 10 requested bytes count as 16, rounded up at alignment 16.
    EXPECT_EQ(s.liveBytes, 16u);
    EXPECT_EQ(s.allocations, 1u);
    gAnsweredSize = 0;
    // With size 0 answered, the block count can drop from 1 to 0, but there is no byte amount to
    // subtract, so the 16 live bytes stay and unknownSizeFrees records why.
    VfxMemory::Free(block);
    s = VfxMemory::StopStatistics();
    EXPECT_EQ(s.frees, 1u);
    EXPECT_EQ(s.liveBlocks, 0u);
    EXPECT_EQ(s.liveBytes, 16u) << "an unknown size leaves live bytes";
    EXPECT_EQ(s.unknownSizeFrees, 1u);
    // Counting is off now.
    VfxMemory::Free(VfxMemory::Malloc(10, 9, 16, "a", nullptr, 0));
    // The total is still 1: stopping keeps the old numbers readable and the pair above added
    // nothing.
    EXPECT_EQ(VfxMemory::GetStatistics().allocations, 1u);
}

TEST_F(VfxMemoryTest, FailedAllocationsAreCountedAndReturnedAsNull) {
    // A lambda without captures converts to the plain function pointer that SetCallbacks takes.
    // The other callbacks can be null here because no block ever exists to be freed or measured.
    VfxMemory::SetCallbacks([](std::size_t, std::uint32_t, std::uint32_t, const char*, const char*,
                               std::int32_t) -> void* { return nullptr; },
                            nullptr, nullptr, nullptr);
    VfxMemory::StartStatistics();
    EXPECT_EQ(VfxMemory::Malloc(8, 1, 16, "x"), nullptr);
    const VfxMemory::MemoryStatistics s = VfxMemory::StopStatistics();
    EXPECT_EQ(s.failedAllocations, 1u);
    EXPECT_EQ(s.liveBlocks, 0u);
}

TEST_F(VfxMemoryTest, TemporalBufferIsPublishedAlignedTo16) {
    alignas(16) static unsigned char buffer[256];
    // The start is deliberately misaligned. Rounding offset 3 up to 16 skips 13 bytes, which also
    // come off the size: 200 - 13 = 187.
    VfxMemory::SetTemporalBuffer(buffer + 3, 200);
    EXPECT_EQ(VfxMemory::GetTemporalBuffer(), buffer + 16);
    EXPECT_EQ(VfxMemory::GetTemporalBufferSize(), 187u);
    VfxMemory::ClearTemporalBuffer();
    EXPECT_EQ(VfxMemory::GetTemporalBuffer(), nullptr);
    EXPECT_EQ(VfxMemory::GetTemporalBufferSize(), 0u);
}

TEST_F(VfxMemoryTest, MemoryMapIsBuiltInPlaceWithCapacityOne) {
    VfxMemory::SetCallbacks(&CountingAllocate, &CountingFree, &AnsweringSize, nullptr);
    VfxMemory::MemoryMap* map = VfxMemory::GetMemoryMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetCapacity(), 1u);
    EXPECT_EQ(map->GetTag(), 0u);
    EXPECT_EQ(map->GetCategory(200).allocations, 0u);
    EXPECT_TRUE(gCalls.empty()) << "in place: nothing allocated";
    // Add answers 0 while the single slot is free and 1 for the next entry, which goes past the
    // capacity of one.
    EXPECT_EQ(map->Add(5, 6), 0);
    EXPECT_EQ(map->Add(7, 6), 1);
}

TEST(VfxMemoryCategories, LabelsFollowTheTable) {
    // The rows include the edges of the application range: 128 and 191 are inside it, 192 is the
    // first category past it. Gaps such as 4 and 72 fall back to the unknown label.
    const struct {
        std::uint32_t category;
        const char* label;
    } cases[] = {{0, "Kiva.Vfx.Must"},           {1, "Kiva.Vfx.MustFix"},
                 {9, "Kiva.Vfx.Common"},         {14, "Kiva.Vfx.IntermediateResource"},
                 {17, "Kiva.Vfx.VfxResourceModel"}, {72, "Kiva.Vfx.Unknown"},
                 {98, "Kiva.Vfx.Framework.Kiva.Dw"}, {101, "Kiva.Vfx.Framework.Kiva.Fw"},
                 {128, "Kiva.Vfx.Application"},  {191, "Kiva.Vfx.Application"},
                 {192, "Kiva.Vfx.Unknown"},      {200, "Kiva.Vfx.Unknown"},
                 {4, "Kiva.Vfx.Unknown"}};
    for (const auto& c : cases) EXPECT_STREQ(VfxMemory::GetCategoryLabel(c.category), c.label) << c.category;
}

TEST_F(VfxMemoryTest, BridgeCallbacksTakeTheirSpaceAndLabelByCategory) {
    Mem::Space* general = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "VfxTest.General");
    Mem::Space* resource = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "VfxTest.Resource");
    ASSERT_NE(general, nullptr);
    ASSERT_NE(resource, nullptr);
    Kax::KivaManager::InstallMemoryCallbacks(general, resource);
    // Only category 14 is expected from the resource space. The others come from the general one,
    // even 200, which has no label of its own.
    const struct {
        std::uint32_t category;
        Mem::Space* space;
        const char* label;
    } cases[] = {{14, resource, "Kiva.Vfx.IntermediateResource"},
                 {200, general, "Kiva.Vfx.Unknown"},
                 {128, general, "Kiva.Vfx.Application"},
                 {1, general, "Kiva.Vfx.MustFix"}};
    for (const auto& c : cases) {
        void* block = VfxMemory::Malloc(24, c.category, 32, "t");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u);
        // Ownership is asked of the block itself, so this proves which space served it and not
        // merely which label was chosen.
        EXPECT_EQ(Mem::OwnerOf(block), c.space) << c.category;
        EXPECT_STREQ(c.space->GetBlockLabel(block), c.label);
        EXPECT_EQ(Kax::KivaBlockSize(block), c.space->GetBlockSize(block));
        EXPECT_GE(Kax::KivaBlockSize(block), 24u);
        VfxMemory::Free(block);
    }
    EXPECT_EQ(Kax::KivaBlockSize(nullptr), 0u);
    // Without spaces: "GlobalSpace".
    Kax::KivaManager::InstallMemoryCallbacks(nullptr, nullptr);
    for (std::uint32_t category : {14u, 9u}) {
        void* block = VfxMemory::Malloc(24, category, 16, "t");
        EXPECT_EQ(Mem::OwnerOf(block), Mem::GetGlobalSpace());
        VfxMemory::Free(block);
    }
    // The callbacks go back to the defaults before the spaces are destroyed, so that no later
    // allocation is directed to a space that is gone.
    VfxMemory::ResetCallbacks();
    Mem::DestroySpace(general);
    Mem::DestroySpace(resource);
}

TEST_F(VfxMemoryTest, BridgeStatisticsKnowTheBlockSize) {
    Kax::KivaManager::InstallMemoryCallbacks(nullptr, nullptr);
    VfxMemory::StartStatistics();
    void* block = VfxMemory::Malloc(10, 9, 16, "t");
    VfxMemory::Free(block);
    const VfxMemory::MemoryStatistics s = VfxMemory::StopStatistics();
    EXPECT_EQ(s.unknownSizeFrees, 0u);
    EXPECT_EQ(s.liveBlocks, 0u);
}

// One false and then two true notifications take the counter below zero, which must end the
// process. The statement runs in a death-test child, so the counter of the test process itself is
// untouched and no fixture reset is needed.
TEST(VfxMemoryDeathTest, SwitchNotificationBelowZeroStops) {
    EXPECT_DEATH(
        {
            Kax::KivaSwitchNotification(false);
            Kax::KivaSwitchNotification(true);
            Kax::KivaSwitchNotification(true);
        },
        "\\[Malloc\\] random malloc switch error\\.");
}

}  // namespace
