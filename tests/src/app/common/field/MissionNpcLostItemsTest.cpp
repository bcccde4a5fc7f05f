// The lost-item pool of the mission NPC manager: pending and placed lists, slot numbers,
// displacement of the oldest item, free drop positions and the marker arrays.
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Drives the manager through queueLostItem, nextLostItem and releaseLostItem and checks what each
// step leaves behind. Queueing takes a free node to the pending list, nextLostItem moves the
// oldest pending one to the placed list and gives it a slot, and releasing puts a placed node back
// on the free list. The three lists share ten nodes, of which at most five are placed at once.
// Drop position checks and marker arrays read the pending and placed lists together.
class MissionNpcLostItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
    }
    // The same x goes into both vectors, so it identifies the item in distance checks and in the
    // markers; the w of 3 in the first vector shows up again in the first marker array.
    bool queue(const std::string& name, float x, bool first = false, bool second = false) {
        LostItem item;
        item.name = FixedName::fromText(name.c_str());
        item.position = Vector(x, 0.0f, 0.0f, 1.0f);
        item.first = Vector(x, 1.0f, 2.0f, 3.0f);
        item.firstFlag = first;
        item.secondFlag = second;
        return manager_->queueLostItem(item);
    }
    // Members are destroyed in reverse order, so the world and tables outlive the manager that was
    // given pointers to them.
    test::MissionNpcWorld world_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
};

TEST_F(MissionNpcLostItemsTest, SixthItemWaitsUntilTheOldestIsReleasedAndTakesItsSlot) {
    DropItem* placed[5] = {};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(queue("it" + std::to_string(i), 10.0f * float(i)));
        placed[i] = manager_->nextLostItem();
        ASSERT_NE(placed[i], nullptr);
        EXPECT_EQ(placed[i]->slot(), i);
    }
    // Nothing pending: all five stay.
    for (DropItem* d : placed) EXPECT_TRUE(manager_->isLostItemKept(d));
    // A waiting item is what makes the oldest placed one no longer kept. The answer alone frees
    // nothing: the slot opens only once releaseLostItem is called.
    ASSERT_TRUE(queue("late", 100.0f));
    EXPECT_EQ(manager_->nextLostItem(), nullptr);
    EXPECT_EQ(manager_->pendingLostItems().count, 1);
    EXPECT_FALSE(manager_->isLostItemKept(placed[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(manager_->isLostItemKept(placed[i]));

    manager_->releaseLostItem(placed[0]);
    DropItem* late = manager_->nextLostItem();
    ASSERT_NE(late, nullptr);
    EXPECT_STREQ(late->name.c_str(), "late");
    EXPECT_EQ(late->slot(), 0);
    EXPECT_EQ(manager_->placedLostItems().count, 5);
    EXPECT_EQ(manager_->pendingLostItems().count, 0);
}

TEST_F(MissionNpcLostItemsTest, SlotNumbersAreReusedLowestFirst) {
    DropItem* d[4] = {};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(queue("it" + std::to_string(i), 10.0f * float(i)));
        d[i] = manager_->nextLostItem();
    }
    manager_->releaseLostItem(d[2]);  // slots 0, 1 and 3 in use
    ASSERT_TRUE(queue("next", 90.0f));
    DropItem* next = manager_->nextLostItem();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->slot(), 2);
    // A node released twice, or never placed, changes nothing.
    manager_->releaseLostItem(d[2]);
    // The second release is harmless only because "next" took a different node; had it reused
    // d[2], this call would have removed it. Ten nodes less four placed leaves six free.
    manager_->releaseLostItem(nullptr);
    EXPECT_EQ(manager_->freeLostItems().count, 6);
    EXPECT_EQ(manager_->placedLostItems().count, 4);
}

TEST_F(MissionNpcLostItemsTest, RefusalsAnswerFalse) {
    // Nothing is placed here, so the limit of five does not apply and all ten nodes can be
    // pending.
    for (int i = 0; i < MissionNpcManager::kDropItems; ++i) ASSERT_TRUE(queue("it" + std::to_string(i), float(i)));
    EXPECT_FALSE(queue("full", 0.0f));
    EXPECT_EQ(manager_->pendingLostItems().count, 10);

    MissionNpcManager fresh;
    EXPECT_FALSE(fresh.queueLostItem(LostItem{}));  // no world
    fresh.attach(tables_.get(), &world_);
    world_.forbiddenDrops.insert("nope");
    LostItem item;
    item.name = FixedName::fromText("nope");
    EXPECT_FALSE(fresh.queueLostItem(item));
    // A refused item takes no node.
    EXPECT_EQ(fresh.freeLostItems().count, 10);
}

TEST_F(MissionNpcLostItemsTest, DropPositionIsTakenWithinOneOfAPendingOrPlacedItem) {
    ASSERT_TRUE(queue("placed", 0.0f));
    ASSERT_NE(manager_->nextLostItem(), nullptr);
    ASSERT_TRUE(queue("pending", 10.0f));
    // The distance uses x, y and z, and exactly 1 still counts as taken. Three times 0.57 squared
    // is 0.9747, within reach, while three times 0.58 squared is 1.0092, outside it. The row with
    // w 0 shows that w is ignored.
    struct Case {
        Vector at;
        bool free;
    } cases[] = {
        {Vector(0.9f, 0.0f, 0.0f, 1.0f), false},  {Vector(0.0f, 0.0f, 1.0f, 1.0f), false},
        {Vector(0.0f, 1.01f, 0.0f, 1.0f), true},  {Vector(10.0f, 0.5f, 0.5f, 1.0f), false},
        {Vector(5.0f, 0.0f, 0.0f, 1.0f), true},   {Vector(0.57f, 0.57f, 0.57f, 1.0f), false},
        {Vector(0.57f, 0.57f, 0.57f, 0.0f), false},  {Vector(0.58f, 0.58f, 0.58f, 1.0f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager_->isDropPositionFree(c.at), c.free) << c.at.x << "," << c.at.y << "," << c.at.z;
}

TEST_F(MissionNpcLostItemsTest, MarkersListPendingNewestFirstThenUntimedPlacedItems) {
    ASSERT_TRUE(queue("p0", 1.0f, true, false));
    ASSERT_TRUE(queue("p1", 2.0f, false, true));
    ASSERT_TRUE(queue("p2", 3.0f));
    DropItem* a = manager_->nextLostItem();  // p0
    DropItem* b = manager_->nextLostItem();  // p1
    ASSERT_NE(b, nullptr);
    a->timer = 0;
    ASSERT_TRUE(queue("q0", 4.0f));
    DropItem* c = manager_->nextLostItem();  // p2, then given a timer
    c->timer = 30;
    ASSERT_TRUE(queue("q1", 5.0f, true, true));

    Vector first[5], second[5], third[5];
    // Filled with nines so that the zeros expected in the unused fifth entry prove the call clears
    // it.
    for (int i = 0; i < 5; ++i) first[i] = second[i] = third[i] = Vector(9.0f, 9.0f, 9.0f, 9.0f);
    ASSERT_EQ(manager_->getLostItemMarkers(first, second, third), 4);
    const char* names[] = {"q1", "q0", "p1", "p0"};
    const float x[] = {5.0f, 4.0f, 2.0f, 1.0f};
    const float w[] = {0.0f, 1.0f, 2.0f, 0.0f};  // the first flag wins over the second
    for (int i = 0; i < 4; ++i) {
        char text[17] = {};
        // The second array carries the name as 16 raw bytes in a vector; the seventeenth byte of
        // the buffer keeps the text terminated.
        std::memcpy(text, &second[i], 16);
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(first[i].x, x[i]);
        EXPECT_EQ(first[i].w, 3.0f);
        EXPECT_EQ(third[i].x, x[i]);
        EXPECT_EQ(third[i].w, w[i]) << names[i];
    }
    EXPECT_EQ(first[4].x, 0.0f);
    EXPECT_EQ(third[4].w, 0.0f);
}

TEST_F(MissionNpcLostItemsTest, MarkersStopAtFive) {
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(queue("it" + std::to_string(i), float(i) * 3.0f));
    Vector first[5], second[5], third[5];
    EXPECT_EQ(manager_->getLostItemMarkers(first, second, third), 5);
    // Seven pending items at x 0 to 18, newest first, give 18, 15, 12, 9 and 6; the two oldest are
    // left out.
    EXPECT_EQ(first[0].x, 18.0f);
    EXPECT_EQ(first[4].x, 6.0f);
}

}  // namespace
}  // namespace vireo::field::ai
