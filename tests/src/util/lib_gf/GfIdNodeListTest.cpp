#include <gtest/gtest.h>
#include <util/lib_gf/GfIdNodeList.h>

namespace {

TEST(GfIdNodeList, HandsOutEverySlotOnceThenNull) {
    Gf::GfIdNodeList list(650);
    for (std::uint16_t i = 0; i < 650; ++i) {
        Gf::GfIdNodeList::Node* node = list.allocate();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->index, i);
        EXPECT_EQ(node->generation, 0);
    }
    EXPECT_EQ(list.allocate(), nullptr);
    EXPECT_EQ(list.usedCount(), 650u);
}

TEST(GfIdNodeList, GivenBackSlotComesFirstWithAnotherGeneration) {
    Gf::GfIdNodeList list(4);
    Gf::GfIdNodeList::Node* a = list.allocate();
    Gf::GfIdNodeList::advanceGeneration(a);
    list.allocate();
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_FALSE(list.removeAt(0));  // not in use any more
    EXPECT_FALSE(list.removeAt(4));  // outside the list
    Gf::GfIdNodeList::Node* again = list.allocate();
    EXPECT_EQ(again->index, 0);
    EXPECT_EQ(again->generation, 2);
    EXPECT_EQ(list.usedCount(), 2u);
}

}  // namespace
