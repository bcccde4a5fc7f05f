// The suspend-save listener registry: 32 places, one place per listener, unregistering frees
// the place, and a new cycle reaches every registered listener once, in table order.
#include <app/common/field/FieldSuspendSave.h>
#include <util/lib_gf/SaveData.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EmptySaveSection.h"

namespace vireo::field::test {
namespace {

// Registers listeners with the static suspend-save container and reads back from this log which of
// them were called and in what order. A listener adds a number in its callbacks: the plain id for
// a new cycle, and the id plus 100 for writing, 200 for reading and 300 for a new game. The
// container outlives a test, so a test has to unregister what it registered before its listeners
// go out of scope.
std::vector<int> gCalls;

struct Listener : ISuspendSaveListener {
    // The defaults make the class default-constructible, which building a vector by count needs.
    explicit Listener(int id = 0, std::int32_t size = 0) : id(id), size(size) {}
    std::int32_t getSuspendDataSize() override { return size; }
    void readSuspendData(Gf::SaveDataSerializer&) override { gCalls.push_back(200 + id); }
    void writeSuspendData(Gf::SaveDataSerializer&) override { gCalls.push_back(100 + id); }
    void onNewGame() override { gCalls.push_back(300 + id); }
    void onNewCycle() override { gCalls.push_back(id); }
    int id;
    std::int32_t size;
};

class FieldSuspendSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A listener left over from an earlier test stops this one here, before its body runs.
        ASSERT_EQ(FieldSuspendSaveContainer::getCount(), 0);
        gCalls.clear();
    }
};

TEST_F(FieldSuspendSaveTest, TheTableHoldsThirtyTwoListenersOnceEach) {
    // One more than fits. Registration takes addresses, so the vector must not grow after this.
    std::vector<Listener> listeners(FieldSuspendSaveContainer::kCapacity + 1);
    for (int i = 0; i < FieldSuspendSaveContainer::kCapacity; ++i) {
        listeners[std::size_t(i)].id = i;
        EXPECT_TRUE(FieldSuspendSaveContainer::registerListener(&listeners[std::size_t(i)]));
    }
    // A repeat answers true even with the table full, since it needs no new place; the count below
    // stays 32.
    EXPECT_TRUE(FieldSuspendSaveContainer::registerListener(&listeners[3]));  // already there
    EXPECT_FALSE(FieldSuspendSaveContainer::registerListener(&listeners.back()));
    EXPECT_FALSE(FieldSuspendSaveContainer::registerListener(nullptr));
    EXPECT_EQ(FieldSuspendSaveContainer::getCount(), 32);

    // A freed place takes the next listener; the order is the table's.
    FieldSuspendSaveContainer::unregisterListener(&listeners[1]);
    listeners.back().id = 99;
    EXPECT_TRUE(FieldSuspendSaveContainer::registerListener(&listeners.back()));
    FieldSuspendSaveContainer::notifyNewCycle();
    ASSERT_EQ(gCalls.size(), 32u);
    EXPECT_EQ(gCalls[0], 0);
    EXPECT_EQ(gCalls[1], 99);
    EXPECT_EQ(gCalls[31], 31);

    // listeners[1] has already left the table, so the loop also covers unregistering one that is
    // not there.
    for (Listener& l : listeners) FieldSuspendSaveContainer::unregisterListener(&l);
    EXPECT_EQ(FieldSuspendSaveContainer::getCount(), 0);
    gCalls.clear();
    FieldSuspendSaveContainer::notifyNewCycle();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(FieldSuspendSaveTest, TheSizeEstimateAddsTheRegisteredListenersSizes) {
    EXPECT_EQ(0, FieldSuspendSaveContainer::getSizeEstimate());
    Listener a(1, 1000), b(2, 24), negative(3, -50), huge1(4, INT32_MAX), huge2(5, 10);
    for (Listener* l : {&a, &b, &negative}) ASSERT_TRUE(FieldSuspendSaveContainer::registerListener(l));
    // 1000 + 24; the size of -50 counts as 0 instead of lowering the sum.
    EXPECT_EQ(1024, FieldSuspendSaveContainer::getSizeEstimate());
    FieldSuspendSaveContainer::unregisterListener(&a);
    EXPECT_EQ(24, FieldSuspendSaveContainer::getSizeEstimate());
    // Saturates instead of wrapping.
    ASSERT_TRUE(FieldSuspendSaveContainer::registerListener(&huge1));
    ASSERT_TRUE(FieldSuspendSaveContainer::registerListener(&huge2));
    EXPECT_EQ(INT32_MAX, FieldSuspendSaveContainer::getSizeEstimate());
    for (Listener* l : {&b, &negative, &huge1, &huge2}) FieldSuspendSaveContainer::unregisterListener(l);
}

// The scene data sheet's save section hands its reader and writer to every listener in turn.
TEST_F(FieldSuspendSaveTest, SuspendDataIsWrittenAndReadByEveryListenerInTableOrder) {
    EmptySaveSection section;
    Listener a(1), b(2), c(3);
    for (Listener* l : {&a, &b, &c}) ASSERT_TRUE(FieldSuspendSaveContainer::registerListener(l));
    // The gap is at the front of the table, so the walk has to skip an empty place rather than
    // stop at it.
    FieldSuspendSaveContainer::unregisterListener(&a);
    FieldSuspendSaveContainer::writeSuspendData(section);
    FieldSuspendSaveContainer::readSuspendData(section);
    EXPECT_EQ(gCalls, (std::vector<int>{102, 103, 202, 203}));
    for (Listener* l : {&b, &c}) FieldSuspendSaveContainer::unregisterListener(l);
}

// A new game reaches every registered listener once, in table order.
TEST_F(FieldSuspendSaveTest, ANewGameReachesEveryListenerInTableOrder) {
    Listener a(1), b(2), c(3);
    for (Listener* l : {&a, &b, &c}) ASSERT_TRUE(FieldSuspendSaveContainer::registerListener(l));
    FieldSuspendSaveContainer::unregisterListener(&b);
    FieldSuspendSaveContainer::notifyNewGame();
    // The gap left by b lies in the middle: a gives 301, c gives 303.
    EXPECT_EQ(gCalls, (std::vector<int>{301, 303}));
    for (Listener* l : {&a, &c}) FieldSuspendSaveContainer::unregisterListener(l);
}

}  // namespace
}  // namespace vireo::field::test
