#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>

#include <functional>
#include <map>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace Common = Lay::Common;
namespace Mem = laytest::Mem;

class ContainersTest : public laytest::LayMemoryFixture {};

int gA, gB, gC;

TEST_F(ContainersTest, ArrayDoublesItsCapacityAndResizeZeroKeepsStorage) {
    Common::TDynamicPointerArray<int> array;
    const Common::LayDynamicArrayStatistics before = Common::GetLayDynamicArrayStatistics();
    std::vector<std::size_t> capacities;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(array.PushBack(&gA));
        capacities.push_back(array.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8}));
    Common::LayDynamicArrayStatistics after = Common::GetLayDynamicArrayStatistics();
    EXPECT_EQ(after.allocations - before.allocations, 4u);
    EXPECT_EQ(after.liveBlocks - before.liveBlocks, 1u);
    EXPECT_EQ(after.bytesHeld - before.bytesHeld, 8 * sizeof(int*));

    EXPECT_TRUE(array.Resize(0));
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetCapacity(), 8u);
    EXPECT_NE(array.GetData(), nullptr);
    array.Reset();
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetData(), nullptr);
    after = Common::GetLayDynamicArrayStatistics();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.bytesHeld, before.bytesHeld);
    EXPECT_EQ(Label(6).liveBytes, 0u);  // "Kiva.Lay.Common.DArray"
    EXPECT_GT(Label(6).allocations, 0u);
}

TEST_F(ContainersTest, ResizeGrowsToTheRequestWhenItPassesTwiceTheCapacityAndKeepsContents) {
    Common::TDynamicArray<int> array;
    for (int i = 0; i < 3; ++i) array.PushBack(i);
    ASSERT_TRUE(array.Resize(20));
    EXPECT_EQ(array.GetCapacity(), 20u);
    EXPECT_EQ(array[2], 2);
    ASSERT_TRUE(array.Resize(30, true));
    EXPECT_EQ(array.GetCount(), 20u) << "keep count";
    EXPECT_EQ(array.GetCapacity(), 40u);
    int* tail = array.ReserveAppend(3);
    ASSERT_EQ(tail, array.GetData() + 20);
    EXPECT_EQ(array.GetCount(), 23u);
    EXPECT_EQ(array.Find(2), 2);
    EXPECT_EQ(array.Find(-5), -1);
}

TEST_F(ContainersTest, RemoveSwapMovesTheLastElementIntoTheGap) {
    Common::TDynamicPointerArray<int> array;
    array.PushBack(&gA);
    array.PushBack(&gB);
    array.PushBack(&gC);
    array.RemoveSwap(0);
    ASSERT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(array[0], &gC);
    EXPECT_EQ(array[1], &gB);
    array.RemoveSwap(1);
    array.RemoveSwap(0);
    array.RemoveSwap(0);  // empty: nothing
    EXPECT_TRUE(array.IsEmpty());
}

TEST_F(ContainersTest, InplaceArrayNeverGrowsOutOfItsBuffer) {
    const Common::LayDynamicArrayStatistics before = Common::GetLayDynamicArrayStatistics();
    Common::TInplaceArray<void*, 8> array;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(array.PushBack(&gA));
    EXPECT_FALSE(array.PushBack(&gB));
    EXPECT_EQ(array.GetCount(), 8u);
    EXPECT_FALSE(array.OwnsStorage());
    array.Reset();
    EXPECT_EQ(array.GetCapacity(), 8u);
    EXPECT_TRUE(array.PushBack(&gB));
    EXPECT_EQ(Common::GetLayDynamicArrayStatistics().allocations, before.allocations);
}

TEST_F(ContainersTest, ArrayGrowthFailureLeavesTheArrayUnchanged) {
    Mem::Space* space = BindBudgetSpace(64 * 1024);
    Common::TDynamicArray<int> array;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(array.PushBack(i));
    std::vector<void*> taken = Exhaust(space);
    {
        memtest::LogCapture quiet;
        EXPECT_FALSE(array.Resize(1000));
    }
    EXPECT_EQ(array.GetCount(), 4u);
    EXPECT_EQ(array.GetCapacity(), 4u);
    EXPECT_EQ(array[3], 3);
    FreeAll(taken);
}

Lay::TLayAddress_ Key(std::uintptr_t i) {
    return i * 16;
}

TEST_F(ContainersTest, MapGrowsToThirtyTwoSlotsAtTheTwelfthKey) {
    Common::TPointerMap<int> map;
    EXPECT_EQ(map.GetCapacity(), 16u);
    for (std::uintptr_t i = 1; i <= 11; ++i) ASSERT_TRUE(map.Insert(Key(i), &gA));
    EXPECT_EQ(map.GetCapacity(), 16u);
    ASSERT_TRUE(map.Insert(Key(3), &gB));  // replacing an entry still counts as a use
    EXPECT_EQ(map.GetCapacity(), 32u);
    EXPECT_EQ(map.FindValue(Key(3)), &gB);
    EXPECT_EQ(map.GetUsed(), 11u);
    ASSERT_TRUE(map.Insert(Key(12), &gC));
    EXPECT_EQ(map.GetUsed(), 12u);
    for (std::uintptr_t i = 1; i <= 12; ++i) EXPECT_TRUE(map.IsValidSlot(map.Find(Key(i)))) << i;
    std::size_t walked = 0;
    for (std::size_t s = map.First(); s != map.End(); s = map.Next(s)) ++walked;
    EXPECT_EQ(walked, 12u);
}

TEST_F(ContainersTest, MapRefusesKeyZeroAndSpreadsHighAddressBits) {
    Common::TPointerMap<int> map;
    EXPECT_FALSE(map.Insert(0, &gA));
    EXPECT_EQ(map.GetUsed(), 0u);
    EXPECT_FALSE(map.IsValidSlot(map.Find(0)));
    const Lay::TLayAddress_ low = 0x10;
    const Lay::TLayAddress_ high = 0x10 + (Lay::TLayAddress_(1) << 40);
    EXPECT_NE(Common::PointerMapBase::Hash(low, 15), Common::PointerMapBase::Hash(high, 15));
    ASSERT_TRUE(map.Insert(low, &gA));
    ASSERT_TRUE(map.Insert(high, &gB));
    EXPECT_EQ(map.FindValue(low), &gA);
    EXPECT_EQ(map.FindValue(high), &gB);
    EXPECT_TRUE(map.Erase(low));
    EXPECT_FALSE(map.Erase(low));
    EXPECT_EQ(map.FindValue(high), &gB);
}

TEST_F(ContainersTest, ErasingInsideAProbeChainKeepsEveryOtherKeyFindable) {
    // Keys that share home slot h make one chain; a key of the next home joins behind it.
    Common::TPointerMap<int> map;
    const std::size_t mask = map.GetCapacity() - 1;
    const std::uint32_t home = Common::PointerMapBase::Hash(Key(1), mask);
    std::vector<Lay::TLayAddress_> same;
    Lay::TLayAddress_ next = 0;
    for (std::uintptr_t i = 2; same.size() < 4 || next == 0; ++i) {
        const std::uint32_t h = Common::PointerMapBase::Hash(Key(i), mask);
        if (h == home && same.size() < 4) same.push_back(Key(i));
        if (h == ((home + 1) & mask) && next == 0) next = Key(i);
    }
    ASSERT_TRUE(map.Insert(Key(1), &gA));
    for (auto k : same) ASSERT_TRUE(map.Insert(k, &gB));
    ASSERT_TRUE(map.Insert(next, &gC));
    for (std::size_t victim = 0; victim < same.size(); ++victim) {
        Common::TPointerMap<int> copy;
        copy.Insert(Key(1), &gA);
        for (auto k : same) copy.Insert(k, &gB);
        copy.Insert(next, &gC);
        ASSERT_TRUE(copy.Erase(same[victim]));
        EXPECT_EQ(copy.FindValue(Key(1)), &gA);
        for (std::size_t j = 0; j < same.size(); ++j)
            EXPECT_EQ(copy.FindValue(same[j]), j == victim ? nullptr : &gB) << victim << " " << j;
        EXPECT_EQ(copy.FindValue(next), &gC) << victim;
        EXPECT_EQ(copy.GetUsed(), same.size() + 1);
    }
    map.Clear();
    EXPECT_EQ(map.GetUsed(), 0u);
    EXPECT_EQ(map.GetCapacity(), 16u);
    EXPECT_EQ(map.FindValue(Key(1)), nullptr);
    map.Release();
    EXPECT_EQ(map.GetCapacity(), 0u);
    EXPECT_TRUE(map.Insert(Key(1), &gA)) << "a released map takes storage again";
}

TEST_F(ContainersTest, MapKeepsItsEntriesWhenGrowingFails) {
    Mem::Space* space = BindBudgetSpace(64 * 1024);
    Common::TPointerMap<int> map;
    for (std::uintptr_t i = 1; i <= 11; ++i) ASSERT_TRUE(map.Insert(Key(i), &gA));
    std::vector<void*> taken = Exhaust(space);
    {
        memtest::LogCapture quiet;
        EXPECT_FALSE(map.Insert(Key(12), &gB));
    }
    EXPECT_EQ(map.GetCapacity(), 16u);
    EXPECT_EQ(map.GetUsed(), 11u);
    for (std::uintptr_t i = 1; i <= 11; ++i) EXPECT_EQ(map.FindValue(Key(i)), &gA) << i;
    EXPECT_EQ(map.FindValue(Key(12)), nullptr);
    FreeAll(taken);
    EXPECT_TRUE(map.Insert(Key(12), &gB));
    EXPECT_EQ(map.GetCapacity(), 32u);
}

TEST_F(ContainersTest, OrderedMapsTakeTheirNodesFromTheLayoutMemory) {
    {
        std::map<int, int, std::less<int>, Lay::LaySTLAllocator<std::pair<const int, int>>> map;
        for (int i = 0; i < 100; ++i) map[i] = i;
        EXPECT_EQ(Label(5).allocations, 100u);  // "Kiva.Lay.Common.STL"
        EXPECT_GT(Stats().pooled.liveBytes, 0u);
    }
    EXPECT_EQ(Label(5).liveBytes, 0u);
    EXPECT_EQ(Label(5).frees, 100u);
}

}  // namespace
