// Values, the label pool and bound keys: conversions, the 63-character cut, running out of
// labels, rebinding, the pools' report and the fatal misuses of a pool.
#include "KitFixture.h"

#include <app/common/prototype/MenuValue.h>

#include <plat/os/Process.h>
#include <util/lib_gf/GfStaticLock.h>

#include <string>
#include <thread>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using MenuValueTest = KitTest;

// Reading a value as the other number type converts it, and a float loses its fraction toward
// zero: 2.9 gives 2 and -2.9 gives -2, not -3. The second half follows string values through the
// label pool, counting free labels to show who holds one.
TEST_F(MenuValueTest, ConversionsAndStrings) {
    struct Case {
        MenuValue value;
        std::int32_t asInt;
        float asFloat;
    };
    const Case cases[] = {
        {MenuValue::fromFloat(2.9f), 2, 2.9f},
        {MenuValue::fromFloat(-2.9f), -2, -2.9f},
        {MenuValue::fromInt(7), 7, 7.0f},
        {MenuValue::fromInt(-5), -5, -5.0f},
        {MenuValue{}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asInt);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
    }
    // The payload is as wide as a pointer, so a negative int has to fill the upper bits too or it
    // would compare as a large positive number.
    EXPECT_EQ(MenuValue::fromInt(-1).payload, std::intptr_t(-1)) << "ints sign-extend";

    const std::string eighty(80, 'x');
    MenuValue text = MenuValue::fromString(eighty.c_str());
    ASSERT_NE(text.asString(), nullptr);
    EXPECT_EQ(std::string(text.asString()), std::string(63, 'x'));
    MenuValue copy = text;
    // If both values shared one label, clearing the first would take the text away from the
    // second.
    EXPECT_NE(copy.asString(), text.asString()) << "a copy owns its own label";
    EXPECT_EQ(std::string(copy.asString()), std::string(63, 'x'));
    // The count is exact, so no other label may be in use when this test starts.
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), kLabelCount - 2);
    copy.clear();
    text.clear();
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), kLabelCount);
    // A null text gives an empty payload and takes no label.
    EXPECT_EQ(MenuValue::fromString(nullptr).payload, 0);
}

// Every label is taken, 2,048 of them, and the pool then answers with null instead of stopping.
// One release makes room for exactly one more.
TEST_F(MenuValueTest, TheLabelPoolRunsOutAndOneReleaseFreesOne) {
    std::vector<ItemLabel*> taken;
    for (std::int32_t i = 0; i < kLabelCount; ++i) {
        ItemLabel* l = ItemLabelPool::instance().allocateLabel();
        ASSERT_NE(l, nullptr) << i;
        taken.push_back(l);
    }
    EXPECT_EQ(ItemLabelPool::instance().allocateLabel(), nullptr);
    // No free label: a string value keeps its type with a null payload, and nothing fails.
    MenuValue none = MenuValue::fromString("dropped");
    EXPECT_EQ(none.type, MenuValue::kString);
    EXPECT_EQ(none.payload, 0);
    ItemLabelPool::instance().release(taken.back());
    taken.pop_back();
    ItemLabel* again = ItemLabelPool::instance().allocateLabel();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(ItemLabelPool::instance().allocateLabel(), nullptr);
    taken.push_back(again);
    // The pool is shared by the whole program, so labels kept here would be missing in later
    // tests.
    for (ItemLabel* l : taken) ItemLabelPool::instance().release(l);
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), kLabelCount);
}

TEST_F(MenuValueTest, BindingAKeyTwiceKeepsOneNodeWithTheSecondBinding) {
    Item* item = createItemOfKind(kKindButton);
    ASSERT_NE(item, nullptr);
    const std::int32_t freeBefore = KeyFuncPool::instance().freeCount();
    item->bindKeyFunc(kKeyDecide, kActionOpenWindow, MenuValue::fromString("first"), MenuValue::fromInt(1), 1);
    // The second binding differs in everything but the key: the action, both values and the hook
    // mark. The checks below show that nothing of the first one remains.
    item->bindKeyFunc(kKeyDecide, kActionNotifyCallBack, MenuValue::fromInt(4), MenuValue::fromString("second"), 0);
    EXPECT_EQ(item->keyFuncs.count, 1);
    EXPECT_EQ(KeyFuncPool::instance().freeCount(), freeBefore - 1);
    KeyFunc* node = item->findKeyFunc(kKeyDecide);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->action(), kActionNotifyCallBack);
    EXPECT_EQ(node->key(), kKeyDecide);
    EXPECT_FALSE(node->callsHook());
    EXPECT_EQ(node->value1.asInt(), 4);
    EXPECT_STREQ(node->value2.asString(), "second");
    EXPECT_EQ(item->findKeyFunc(kKeyCancel), nullptr);
    item->bindKeyFunc(kKeyCancel, kActionCancel, MenuValue{}, MenuValue{}, 1);
    // A new key is added at the end of the item's list.
    EXPECT_EQ(item->keyFuncs.last, item->findKeyFunc(kKeyCancel));
    EXPECT_TRUE(item->findKeyFunc(kKeyCancel)->callsHook());
    // 22 is the first number past the last valid key, 21.
    item->bindKeyFunc(22, kActionCancel, MenuValue{}, MenuValue{}, 0);
    EXPECT_EQ(item->keyFuncs.count, 2) << "a key outside 0-21 binds nothing";
    // At this point the item holds one label, the "second" of its decide key; the cancel key has
    // empty values. Deleting the item must therefore raise the free count by one.
    const std::int32_t labelsBefore = ItemLabelPool::instance().freeCount();
    delete item;
    EXPECT_EQ(KeyFuncPool::instance().freeCount(), freeBefore) << "the nodes go back";
    EXPECT_EQ(ItemLabelPool::instance().freeCount(), labelsBefore + 1) << "with their string values";
}

// Items built and torn down on two threads at once: each binding finds its own node with its
// own key, and every node is back in the pool afterwards (the pool's lock keeps the free
// list whole; ThreadUtil's lock checks would stop a second strict take).
TEST_F(MenuValueTest, BindingOnOneThreadWhileAnotherDestroysNeverSharesANode) {
    const std::int32_t freeBefore = KeyFuncPool::instance().freeCount();
    constexpr int kRounds = 400;
    // Each thread uses its own keys, 0 to 2 and 10 to 12, and stores the round and the key as
    // values. A node handed to both threads would show a foreign key or value. Faults are counted
    // in a separate int for each thread, so the counting itself needs no lock.
    auto work = [](std::int32_t firstKey, int* faults) {
        for (int round = 0; round < kRounds; ++round) {
            Item* item = createItemOfKind(kKindButton);
            if (item == nullptr) {
                ++*faults;
                continue;
            }
            for (std::int32_t k = 0; k < 3; ++k)
                item->bindKeyFunc(firstKey + k, kActionNotifyCallBack, MenuValue::fromInt(round),
                                  MenuValue::fromInt(firstKey + k), 0);
            for (std::int32_t k = 0; k < 3; ++k) {
                const KeyFunc* node = item->findKeyFunc(firstKey + k);
                // The null check comes first, so a missing node counts as a fault and is not read.
                if (node == nullptr || node->key() != firstKey + k || node->value1.asInt() != round ||
                    node->value2.asInt() != firstKey + k)
                    ++*faults;
            }
            if (item->keyFuncs.count != 3) ++*faults;
            delete item;
        }
    };
    int faultsA = 0, faultsB = 0;
    std::thread a(work, 0, &faultsA);
    std::thread b(work, 10, &faultsB);
    // The counters and the pool are read after both joins, when no thread can still change them.
    a.join();
    b.join();
    EXPECT_EQ(faultsA, 0);
    EXPECT_EQ(faultsB, 0);
    EXPECT_EQ(KeyFuncPool::instance().freeCount(), freeBefore);
}

TEST_F(MenuValueTest, TheReportPrintsTheUsedCounts) {
    // The report goes to the debug log, so the log is switched on here and the whole word is put
    // back afterwards.
    const std::uint32_t before = DebugOptionFlags[kDebugLogWord];
    DebugOptionFlags[kDebugLogWord] |= kDebugLogSwitch;
    Item* a = createItemOfKind(kKindText);
    Item* b = createItemOfKind(kKindButton);
    a->setName("a");
    b->setText("b", false);
    b->bindKeyFunc(kKeyDecide, kActionDecide, MenuValue{}, MenuValue{}, 0);
    // The capture starts once the items exist, so it holds the report without output from building
    // them.
    plat::os::testing::DebugOutputCapture capture;
    printMenuAllocCounts();
    const std::string text = capture.Text();
    DebugOptionFlags[kDebugLogWord] = before;
    delete a;
    delete b;
    EXPECT_NE(text.find("PrototypeMenuManager alloc count\n"), std::string::npos) << text;
    // Counts are printed in hex as used/total. Two items give 2 of 0x400 (1,024) ids, the name "a"
    // and the text "b" give 2 of 0x800 (2,048) labels, and the one binding gives 1 of 0x1000
    // (4,096) key nodes.
    EXPECT_NE(text.find("IdNode    = 0x2/0x400\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ItemLabel = 0x2/0x800\n"), std::string::npos) << text;
    EXPECT_NE(text.find("KeyFunc   = 0x1/0x1000\n"), std::string::npos) << text;
}

// A pool takes back blocks of its own storage and nothing else. A foreign label or key node stops
// the program before it can enter the free list and be handed out later.
TEST_F(MenuValueTest, ReleasingABlockOutsideThePoolStops) {
    alignas(16) static ItemLabel outside;
    EXPECT_DEATH(ItemLabelPool::instance().release(&outside), "does not belong to the pool");
    KeyFunc stray;
    EXPECT_DEATH(releaseKeyFunc(&stray), "does not belong to the pool");
}

TEST_F(MenuValueTest, ASecondStrictTakeOfAPoolLockByItsHolderStops) {
    // The pool's own lock record, held by this thread, taken again.
    using PoolLock = Gf::GfStaticLock<ItemLabelPool, ThreadUtil::MutexEx>;
    EXPECT_DEATH(
        {
            ThreadUtil::MutexEx* lock = PoolLock::record();
            ThreadUtil::MutexEx::lockStrict(lock, "ItemLabelPool");
            ItemLabelPool::instance().allocate();
        },
        "ItemLabelPool taken again");
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
