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

TEST(GfIdNodeList, ARestoredHandleClaimsItsSlotAndTheNextUseGetsALaterGeneration) {
    Gf::GfIdNodeList list(3);
    list.allocate();
    list.allocate();
    list.releaseAll();
    EXPECT_EQ(list.usedCount(), 0u);
    EXPECT_TRUE(list.claim(1, 6));
    EXPECT_FALSE(list.claim(1, 6));  // in use
    EXPECT_FALSE(list.claim(3, 0));  // outside the list
    EXPECT_EQ(list.usedCount(), 1u);
    Gf::GfIdNodeList::Node* first = list.allocate();
    EXPECT_EQ(first->index, 0);  // the free list skips the claimed slot
    EXPECT_EQ(list.allocate()->index, 2);
    EXPECT_EQ(list.allocate(), nullptr);
    EXPECT_TRUE(list.removeAt(1));
    Gf::GfIdNodeList::Node* again = list.allocate();
    EXPECT_EQ(again->index, 1);
    EXPECT_EQ(again->generation, 8);  // 6 + 1 when claimed, + 1 when given back
}

}  // namespace
