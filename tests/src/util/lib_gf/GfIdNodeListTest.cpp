#include <gtest/gtest.h>
#include <util/lib_gf/GfIdNodeList.h>

#include <vector>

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

// The used slots in chain order, walked with the cursor.
std::vector<int> usedOrder(Gf::GfIdNodeList& list) {
    std::vector<int> order;
    list.beginIteration();
    while (Gf::GfIdNodeList::Node* node = list.next()) order.push_back(node->index);
    return order;
}

TEST(GfIdNodeList, SmallListsHandOutEverySlotOnceAndReusedHandlesDifferByTwo) {
    for (std::uint16_t capacity : {1, 2}) {
        Gf::GfIdNodeList list(capacity);
        for (int i = 0; i < capacity; ++i) {
            const Gf::GfIdNodeList::Slot slot = list.add();
            EXPECT_EQ(slot.slot, i);
            EXPECT_EQ(slot.generation, 0);
        }
        const Gf::GfIdNodeList::Slot none = list.add();
        EXPECT_EQ(none.slot, -1);
        EXPECT_EQ(none.generation, -1);
        EXPECT_TRUE(list.removeAt(0));
        const Gf::GfIdNodeList::Slot again = list.add();
        EXPECT_EQ(again.slot, 0);
        EXPECT_EQ(again.generation, 2) << capacity;  // once handed out, once freed
        EXPECT_EQ(list.usedCount(), capacity);
    }
}

TEST(GfIdNodeList, AddAtAnIndexKeepsBothChainsWhole) {
    Gf::GfIdNodeList list(4);
    EXPECT_EQ(list.add(2, 7).slot, 2);
    EXPECT_EQ(list.add(2, 7).slot, -1);  // in use: refused, nothing changes
    EXPECT_EQ(list.usedCount(), 1u);
    EXPECT_EQ(list.add().slot, 0);
    EXPECT_EQ(list.add().slot, 1);
    EXPECT_EQ(list.add().slot, 3);  // the free chain skipped slot 2
    EXPECT_EQ(list.add().slot, -1);
    EXPECT_EQ(usedOrder(list), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_FALSE(list.removeAt(4));
    EXPECT_TRUE(list.removeAt(1));
    EXPECT_FALSE(list.removeAt(1));  // a free slot: nothing changes
    EXPECT_EQ(list.usedCount(), 3u);
    EXPECT_EQ(usedOrder(list), (std::vector<int>{2, 0, 3}));
    EXPECT_EQ(list.firstUsed()->index, 2);
    EXPECT_EQ(list.lastUsed()->index, 3);
    EXPECT_EQ(list.takeAt(1)->index, 1);
    EXPECT_EQ(list.takeAt(1), nullptr);
    EXPECT_EQ(list.add().slot, -1);
}

TEST(GfIdNodeList, RemovingTheNodeUnderTheCursorMovesItOn) {
    Gf::GfIdNodeList list(5);
    for (int i = 0; i < 5; ++i) list.add();
    list.beginIteration();
    EXPECT_EQ(list.next()->index, 0);
    ASSERT_EQ(list.cursor()->index, 1);
    EXPECT_TRUE(list.removeAt(1));
    ASSERT_NE(list.cursor(), nullptr);
    EXPECT_EQ(list.cursor()->index, 2);
    EXPECT_TRUE(list.removeAt(4));  // the last: the chain's end moves back
    EXPECT_EQ(list.lastUsed()->index, 3);
    std::vector<int> rest;
    while (Gf::GfIdNodeList::Node* node = list.next()) rest.push_back(node->index);
    EXPECT_EQ(rest, (std::vector<int>{2, 3}));
}

TEST(GfIdNodeListDeathTest, TakeAtOutsideTheListStops) {
    Gf::GfIdNodeList list(3);
    EXPECT_DEATH(list.takeAt(3), "outside the list");
}

}  // namespace
