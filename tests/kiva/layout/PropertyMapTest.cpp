// The property map over the layout memory.
#include <Kiva/Engine/Lay/Calyra/Common/PropertyMap.h>
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"

namespace {

namespace C = Varn::Kiva::Engine::Lay::Calyra::Common;

// Exercises a map from integer keys to single words or pointers: storing, finding, removing, and
// giving its memory back to a labelled pool.
class PropertyMapTest : public laytest::LayMemoryFixture {};

TEST_F(PropertyMapTest, SetFindUpdateInPlaceAndRemove) {
    C::PropertyMap map;
    std::uint32_t* seven = map.Set(5, 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(*seven, 7u) << "a new key stores the given value, not 0";
    EXPECT_EQ(map.Find(5), seven);
    // Setting a present key writes into its existing slot, so the pointer from the first call
    // stays valid and reads 7, then 9.
    EXPECT_EQ(map.Set(5, 9), seven);
    EXPECT_EQ(*seven, 9u);
    EXPECT_EQ(map.Find(6), nullptr);
    map.Remove(5);
    EXPECT_EQ(map.Find(5), nullptr);
    map.Remove(5);  // absent: nothing
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST_F(PropertyMapTest, PointerFormKeepsAWholeAddressAndNodesReturnToTheLayoutMemory) {
    const int stl = Varn::Kiva::Engine::Lay::Calyra::LayMemoryLabelIndex("Kiva.Lay.Common.STL");
    int target = 0;
    {
        C::PropertyMap map;
        map.SetPointer(0, &target);
        ASSERT_NE(map.FindPointer(0), nullptr);
        EXPECT_EQ(*map.FindPointer(0), &target);
        map.Set(1, 0xFFFFFFFFu);
        map.SetPointer(1, nullptr);
        // Key 1 held all ones, so any part left unwritten would show here.
        EXPECT_EQ(*map.Find(1), 0u) << "a pointer store overwrites the whole word";
        EXPECT_GT(Label(stl).liveBytes, 0u);
        map.Clear();
        EXPECT_EQ(map.Find(0), nullptr);
        // Refills the map after Clear, so leaving the scope must free a node too.
        map.Set(3, 3);
    }
    EXPECT_EQ(Label(stl).liveBytes, 0u);
}

}  // namespace
