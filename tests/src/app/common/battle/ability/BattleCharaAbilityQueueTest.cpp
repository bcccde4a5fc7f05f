// The ability queue over ability rows written by vireo-pack's sheet writer: placement with its
// sequence and redirect rules, reservation against the gauge, the execution steps and every
// way back, with the reserved Qvt checked against the entries that hold it.
#include <app/common/battle/ability/BattleCharaAbilityQueue.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// The map comes by value, so a caller's extra columns can be completed here. Kind defaults to 2
// unless given. This relies on the right side of the assignment running first (C++17): count() has
// to look before operator[] on the left inserts an empty entry.
Row ability(const char* n, std::int32_t cost, bool part, std::map<std::string, std::string> more = {}) {
    more["u8AbilityKind"] = more.count("u8AbilityKind") ? more["u8AbilityKind"] : "2";
    // The cost parameter wins over any i17QvtCount passed in the extra columns.
    more["i17QvtCount"] = std::to_string(cost);
    if (part) more["u1SeqParts"] = "1";
    return Row{n, more};
}

// Costs are picked so that sums land on the edges of a limit of 100. "a" followed by "b" redirects
// to "c", which has a row. "x" followed by "b" redirects to "ghost", which has none.
std::vector<Row> abilityRows() {
    // "a" has to stay first: APreviousEntryWhoseRowWentRefusesTheNextPlacement removes it with
    // rows.begin().
    return {ability("a", 20, true, {{"sRedirectAbility1", "b"}, {"sRedirectTo1", "c"}}),
            ability("b", 20, true),
            ability("c", 30, true),
            ability("solo", 20, false),
            ability("end", 10, true, {{"u1SeqTermination", "1"}}),
            ability("mid", 15, true),
            ability("whole", -1, true),
            ability("x", 20, true, {{"sRedirectAbility0", "b"}, {"sRedirectTo0", "ghost"}}),
            ability("gp", 5, false, {{"u8AbilityKind", "16"}}),
            ability("zero", 5, false, {{"u8AbilityKind", "0"}})};
}

class AbilityQueueTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_bt_ability", abilityRows());
    }
    // Only some tests create a BattleMain or a party manager, so each is destroyed only if
    // present. The base fixture goes down last, the reverse of the set-up.
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        if (db::DatabasePartyManager::instance() != nullptr) db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Shortens request() to the arguments that most tests vary. The full order is name, tag,
    // notice kind, target, style index, cost adjustment, item slot, with -1 for no target, style
    // or slot. The result is 1 when placed and 0 when refused.
    std::int32_t ask(const char* ability, std::int32_t adjust = 0, std::int32_t target = -1) {
        return q.request(name(ability), 0, 0, target, -1, adjust, -1);
    }
    // What holds Qvt: the reserved entries and the executing ones not yet paid.
    std::int32_t heldCost() const {
        // Finished entries stand at the front of the executing list and are already paid, so the
        // loop starts at finishedCount. The sum matches getReservedQvt() only while tests go
        // through the queue's own methods, not when they write reservedQvt directly.
        std::int32_t sum = q.reserved.totalCost;
        for (std::int32_t i = q.finishedCount; i < q.executing.count; ++i) sum += q.executing.entries[i].cost;
        return sum;
    }
    BattleCharaAbilityQueue q;
};

// A queue is full for either of two reasons: its entry count reaches the capacity, or stocked and
// reserved cost together leave less than 10 under the limit of 100.
TEST_F(AbilityQueueTest, FullnessCountsEntriesAndTheRoomLeftUnderTheLimit) {
    struct Case {
        const char* what;
        std::int32_t capacity;
        std::vector<const char*> stocked;
        std::int32_t reservedQvt;
        bool full;
    };
    // Four "b" cost 80, so "end" (10) brings the stock to 90 and "mid" (15) to 95. "end" can only
    // stand last, because an entry that ends its sequence refuses a follower.
    const Case cases[] = {
        {"empty", 16, {}, 0, false},
        {"90 stocked of 100 leaves 10", 16, {"b", "b", "b", "b", "end"}, 0, false},
        {"95 stocked leaves less than 10", 16, {"b", "b", "b", "b", "mid"}, 0, true},
        {"95 reserved", 16, {}, 95, true},
        {"85 reserved leaves 15", 16, {}, 85, false},
        {"capacity reached", 2, {"b", "b"}, 0, true},
    };
    for (const Case& k : cases) {
        BattleCharaAbilityQueue fresh;
        fresh.setCapacity(k.capacity);
        for (const char* n : k.stocked) ASSERT_EQ(fresh.request(name(n), 0, 0, -1, -1, 0, -1), 1) << k.what << n;
        // Written directly, with no entry behind it, so that the reserved share of the sum can be
        // tested alone.
        fresh.reservedQvt = k.reservedQvt;
        EXPECT_EQ(fresh.isFull(), k.full) << k.what;
    }
    // Later entries take the adjustment of the first: 20 + 5, then 25 and 25, then 15 + 5.
    ASSERT_EQ(ask("b", 5), 1);
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(ask("mid"), 1);
    EXPECT_EQ(q.stock.entries[3].costAdjust, 5);
    EXPECT_EQ(q.stock.totalCost, 95);
    EXPECT_TRUE(q.isFull());
    // Four entries are still below the capacity, so it is the cost of 95 that makes the queue full
    // and refuses the next request.
    EXPECT_LT(q.getEntryCount(), q.capacity);
    EXPECT_EQ(ask("b"), 0);
}

// A row cost of -1 stands for the whole limit, here 100. Such an ability is refused as soon as
// anything is stocked or reserved.
TEST_F(AbilityQueueTest, AWholeGaugeAbilityCostsTheLimitAndNeedsAnEmptyQueue) {
    ASSERT_EQ(ask("whole"), 1);
    EXPECT_EQ(q.stock.entries[0].cost, 100);
    q.clearStock(0);
    ASSERT_EQ(ask("b"), 1);
    // "b" and "whole" are both sequence parts and neither ends the sequence, so this refusal comes
    // from the 20 already stocked and not from the sequence rule.
    EXPECT_EQ(ask("whole"), 0);
    q.clearStock(0);
    // The lists are empty here, yet 10 reserved Qvt alone is enough to refuse it.
    q.reservedQvt = 10;
    EXPECT_EQ(ask("whole"), 0);
}

TEST_F(AbilityQueueTest, SequencesNeedPartsAndStopAtAnEnd) {
    struct Case {
        const char* first;
        const char* second;
        std::int32_t placed;
    };
    const Case cases[] = {
        {"solo", "b", 0},  // the first is no sequence part
        {"end", "b", 0},   // the first ends its sequence
        {"b", "solo", 0},  // the new one is no sequence part
        {"b", "b", 1},
        {"b", "end", 1},
    };
    // Each pair gets a fresh queue, because the second request is judged against the entry placed
    // before it. The first always succeeds, since an empty queue has no predecessor to check.
    for (const Case& k : cases) {
        BattleCharaAbilityQueue fresh;
        ASSERT_EQ(fresh.request(name(k.first), 0, 0, -1, -1, 0, -1), 1);
        EXPECT_EQ(fresh.request(name(k.second), 0, 0, -1, -1, 0, -1), k.placed) << k.first << " " << k.second;
        EXPECT_EQ(fresh.stock.count, 1 + k.placed);
    }
}

TEST_F(AbilityQueueTest, ARedirectPlacesItsAbilityAndResolvingGivesTheRequestBack) {
    ASSERT_EQ(ask("a"), 1);
    ASSERT_EQ(ask("b"), 1);
    // This refers to the slot, not to a copy, so it is only read before reserve() moves the stock
    // forward.
    const AbilityQueueEntry& second = q.stock.entries[1];
    EXPECT_EQ(second.abilityName, name("c"));
    EXPECT_EQ(second.requestedName, name("b"));
    EXPECT_TRUE(second.has(AbilityQueueEntry::kRedirected));
    // A redirect in the stock charges the cost of the ability it leads to: 30 for "c" instead of
    // 20 for "b". The running sums are therefore 20 and 50.
    EXPECT_EQ(second.cost, 30);
    EXPECT_EQ(q.stock.totalCost, 50);
    EXPECT_EQ(q.stockCostSum[1], 50);
    // Only "a" fits: the redirected entry is the stock's head now.
    ASSERT_EQ(q.reserve(20), 1);
    // The entry that "c" followed has left the stock, so the redirect has lost its ground. The
    // requested name comes back together with its own cost, and the total drops from 30 to 20.
    EXPECT_EQ(q.resolveRedirects(q.stock), 1);
    EXPECT_EQ(q.stock.entries[0].abilityName, name("b"));
    EXPECT_FALSE(q.stock.entries[0].has(AbilityQueueEntry::kRedirected));
    EXPECT_EQ(q.stock.totalCost, 20);
}

TEST_F(AbilityQueueTest, AMissingRedirectIsReportedAndTheRequestPlaced) {
    // Capturing starts before the requests, because the message is written while the second one is
    // placed.
    captureReports();
    ASSERT_EQ(ask("x"), 1);
    ASSERT_EQ(ask("b"), 1);
    EXPECT_NE(reports().find("アビリティ<x>→<b>に対応するリダイレクトアビリティ<ghost>が見つかりません。"), std::string::npos);
    EXPECT_EQ(q.stock.entries[1].abilityName, name("b"));
    EXPECT_EQ(q.stock.entries[1].cost, 20);
    EXPECT_FALSE(q.stock.entries[1].has(AbilityQueueEntry::kRedirected));
    // The entry behind it has a row: the next placement goes on.
    EXPECT_EQ(ask("b"), 1);
    EXPECT_EQ(q.stock.totalCost, 60);
}

TEST_F(AbilityQueueTest, APreviousEntryWhoseRowWentRefusesTheNextPlacement) {
    ASSERT_EQ(ask("a"), 1);
    std::vector<Row> rows = abilityRows();
    // Removes the row of "a" while its entry is still in the stock. Placing "b" needs that row for
    // the sequence and redirect rules, so the request is refused and the old entry stays.
    rows.erase(rows.begin());
    addSheet("r_bt_ability", rows);
    captureReports();
    EXPECT_EQ(ask("b"), 0);
    EXPECT_NE(reports().find("アビリティラベル<a>がみつかりません"), std::string::npos);
    EXPECT_EQ(q.stock.count, 1);
}

TEST_F(AbilityQueueTest, MissingAndInvalidRequestsAreReported) {
    captureReports();
    EXPECT_EQ(ask("nowhere"), 0);
    EXPECT_NE(reports().find("アビリティラベル<nowhere>がみつかりません"), std::string::npos);
    // Unlike an unknown name, kind 0 is reported but still placed. The queue is empty at this
    // point because the request before it was refused.
    EXPECT_EQ(ask("zero"), 1);
    EXPECT_NE(reports().find("アビリティ種別が不正です。<zero>"), std::string::npos);
}

TEST_F(AbilityQueueTest, ReserveMovesWhatTheGaugeCarries) {
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(ask("b"), 1);
    // Two entries of 20 wait. A gauge of 30 carries the first, but not the 40 that both need.
    EXPECT_EQ(q.getPayableStockCount(30), 1);
    EXPECT_EQ(q.reserve(30), 1);
    EXPECT_EQ(q.getReservedQvt(), 20);
    EXPECT_EQ(q.reserved.count, 1);
    EXPECT_EQ(q.stock.count, 1);
    // The gauge is compared with the total including what is already reserved: 20 + 20 = 40 is
    // over 30, so nothing moves until the gauge reads 40.
    EXPECT_EQ(q.reserve(30), 0);
    EXPECT_EQ(q.reserve(40), 1);
    EXPECT_EQ(q.getReservedQvt(), 40);
    EXPECT_EQ(q.getReservedQvt(), heldCost());
    // With the limit reached the last reserved entry carries the gauge-full mark.
    q.cancelReserved(0);
    q.setQvtLimit(40);
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(ask("b"), 1);
    EXPECT_EQ(q.reserve(40), 2);
    EXPECT_FALSE(q.reserved.entries[0].has(AbilityQueueEntry::kGaugeFull));
    EXPECT_TRUE(q.reserved.entries[1].has(AbilityQueueEntry::kGaugeFull));
}

TEST_F(AbilityQueueTest, TheLeadersForcedEntriesMoveWhateverTheGauge) {
    // This has to be set before the requests: the forced mark is put on at placement and travels
    // with the entry into the reserved list.
    q.setUncheckedReserve(true);
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(ask("b"), 1);
    EXPECT_TRUE(q.stock.entries[0].has(AbilityQueueEntry::kForced));
    // A gauge of 0 still moves both entries, and their 40 is booked as reserved all the same.
    EXPECT_EQ(q.reserve(0), 2);
    EXPECT_EQ(q.getReservedQvt(), 40);
    EXPECT_TRUE(q.reserved.entries[1].has(AbilityQueueEntry::kForced));
}

TEST_F(AbilityQueueTest, AGaugeBelowTheReservedAmountMovesNothingAndGoesOn) {
    // With 20 reserved and a gauge of 10 the remainder is negative. reserve() has to cope with
    // that both for an empty stock and for a waiting entry.
    q.reservedQvt = 20;
    EXPECT_EQ(q.reserve(10), 0);
    ASSERT_EQ(ask("b"), 1);
    EXPECT_EQ(q.reserve(10), 0);
    EXPECT_EQ(q.getReservedQvt(), 20);
}

TEST_F(AbilityQueueTest, TheReservedHeadTakesTheRedirectOfTheLastExecutingEntry) {
    ASSERT_EQ(ask("a"), 1);
    ASSERT_EQ(q.reserve(100), 1);
    // Starts as true so that the check below shows beginExecution() really writes false.
    bool full = true;
    ASSERT_EQ(q.beginExecution(&full), 1);
    EXPECT_FALSE(full);
    // The stock is empty when "b" is asked for, so no redirect applies at placement. It comes from
    // the executing "a" once "b" is reserved, when the cost of 20 has already been booked.
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(q.reserve(100), 1);
    const AbilityQueueEntry& head = q.reserved.entries[0];
    EXPECT_EQ(head.abilityName, name("c"));
    EXPECT_EQ(head.requestedName, name("b"));
    EXPECT_TRUE(head.has(AbilityQueueEntry::kRedirected));
    EXPECT_EQ(head.cost, 20);  // the cost stays that of the request
}

TEST_F(AbilityQueueTest, AChainRunsAndIsPaidAndRemoved) {
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(q.reserve(100), 3);
    // Entry 2 continues into by the two before it.
    q.reserved.entries[2].flags |= AbilityQueueEntry::kContinues;
    q.reserved.entries[2].chainLength = 2;
    q.reserved.entries[1].flags |= AbilityQueueEntry::kContinues;
    q.reserved.entries[1].chainLength = 1;
    // Turns the marks around so that they point forwards. Entries 0 and 1 now say that another
    // follows, and the last one ends the chain, which lets beginExecution() take all three in one
    // step.
    EXPECT_EQ(q.prepareChains(), 1);
    EXPECT_TRUE(q.reserved.entries[0].has(AbilityQueueEntry::kContinues));
    EXPECT_TRUE(q.reserved.entries[1].has(AbilityQueueEntry::kContinues));
    EXPECT_FALSE(q.reserved.entries[2].has(AbilityQueueEntry::kContinues));
    bool full = false;
    q.beginExecution(&full);
    EXPECT_EQ(q.executingCount, 3);
    EXPECT_EQ(q.executingCost, 60);
    EXPECT_EQ(q.getPendingCount(true), 3);
    // Finishing pays the 60, so nothing stays reserved. The entries remain in the list as
    // finished, which is why getPendingCount(false) still finds 3 while getPendingCount(true)
    // finds none.
    q.finishExecution();
    EXPECT_EQ(q.getReservedQvt(), 0);
    EXPECT_EQ(q.getPendingCount(true), 0);
    EXPECT_EQ(q.getPendingCount(false), 3);
    EXPECT_EQ(q.executing.entries[2].state, AbilityQueueEntry::kFinished);
    // Cancelling after the payment gives nothing back.
    EXPECT_EQ(q.cancelExecuting(0), 3);
    EXPECT_EQ(q.getReservedQvt(), 0);
    // finishedCount has to return to 0 with the emptied list, since it marks where the unpaid
    // entries begin.
    EXPECT_EQ(q.finishedCount, 0);
}

TEST_F(AbilityQueueTest, FinishedEntriesAreDroppedAndCounted) {
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(q.reserve(100), 1);
    bool full = false;
    q.beginExecution(&full);
    q.finishExecution();
    // Dropping is a separate step after finishing. It empties the list and adds to executedCount,
    // which keeps its value until takeExecutedCount() clears it.
    q.dropFinished(0);
    EXPECT_EQ(q.executing.count, 0);
    EXPECT_EQ(q.executedCount, 1);
    q.takeExecutedCount(0);
    EXPECT_EQ(q.executedCount, 0);
    // Popping the head of a running entry gives its Qvt back.
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(q.reserve(100), 1);
    q.beginExecution(&full);
    // finishExecution() has not run for this entry, so its 20 is still unpaid and is released. On
    // an empty list the call returns 0.
    EXPECT_EQ(q.popExecutingHead(), 1);
    EXPECT_EQ(q.getReservedQvt(), 0);
    EXPECT_EQ(q.popExecutingHead(), 0);
}

TEST_F(AbilityQueueTest, CancellingGivesReservedQvtAndGpBack) {
    db::DatabasePartyManager::createInstance();
    db::setMaxGp(1000);
    db::setGp(100);
    createBattleMain();
    // Set below the 7 that will be given back, to show that gpInUse stops at 0 instead of reaching
    // -2.
    BattleMain::instance()->gpInUse = 5;
    // Cost 5 plus an adjustment of 2 makes 7, and cancelling returns that adjusted amount: 100 + 7
    // = 107.
    ASSERT_EQ(ask("gp", 2), 1);
    ASSERT_EQ(q.reserve(100), 1);
    EXPECT_EQ(q.getReservedQvt(), 7);
    EXPECT_EQ(q.cancelReserved(0), 1);
    EXPECT_EQ(q.getReservedQvt(), 0);
    EXPECT_EQ(db::getGp(), 107);
    EXPECT_EQ(BattleMain::instance()->gpInUse, 0);
    // A stock entry gives nothing back.
    ASSERT_EQ(ask("gp"), 1);
    EXPECT_EQ(q.clearStock(0), 1);
    EXPECT_EQ(db::getGp(), 107);
}

TEST_F(AbilityQueueTest, CancelLastMakeRoomAndDropTargeted) {
    ASSERT_EQ(ask("b", 0, 1), 1);
    ASSERT_EQ(q.reserve(100), 1);
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(ask("b"), 1);
    // 40 free: another 50 takes both stock entries, 90 cannot be freed.
    EXPECT_EQ(q.makeRoom(90, 0), 0);
    EXPECT_EQ(q.stock.count, 2);
    // 40 is free and 50 is wanted. Dropping one stock entry of 20 makes 60, so the other one
    // stays.
    EXPECT_EQ(q.makeRoom(50, 0), 1);
    EXPECT_EQ(q.stock.count, 1);
    // Asks for more than there is: one stocked and one reserved entry remain, so 2 is returned and
    // the reserved 20 is released.
    EXPECT_EQ(q.cancelLastEntries(5, 0), 2);
    EXPECT_EQ(q.getEntryCount(), 0);
    EXPECT_EQ(q.getReservedQvt(), 0);
    ASSERT_EQ(ask("b", 0, 2), 1);
    ASSERT_EQ(ask("b"), 1);
    ASSERT_EQ(q.reserve(100), 2);
    EXPECT_TRUE(q.hasUntargetedEntry());
    // Only the entry with target 2 goes. The one placed with -1 stays and keeps its 20.
    EXPECT_EQ(q.dropTargetedReserved(), 1);
    EXPECT_EQ(q.getReservedQvt(), 20);
    EXPECT_EQ(q.getReservedQvt(), heldCost());
    EXPECT_EQ(q.cancelAllIfBusy(), 1);
    EXPECT_EQ(q.cancelAllIfBusy(), 0);
}

TEST_F(AbilityQueueTest, TheLastExecutingQueriesOfAnEmptyList) {
    EXPECT_EQ(q.getExecutingTarget(), -1);
    EXPECT_EQ(q.getExecutingStyleIndex(), -1);
    EXPECT_EQ(q.getExecutingCostAdjust(), 0);
    EXPECT_EQ(q.getExecutingItemSlot(), -1);
    EXPECT_TRUE(q.getLastExecutingAbilityName().isEmpty());
    EXPECT_TRUE(q.getReservedRequestedName(0).isEmpty());
    EXPECT_EQ(q.getReservedEntry(0), nullptr);
    // Each argument but the notice kind has a value of its own, so a mix-up between target, style
    // index, adjustment, slot and tag would show.
    ASSERT_EQ(q.request(name("b"), 7, 0, 3, 1, 4, 2), 1);
    ASSERT_EQ(q.reserve(100), 1);
    bool full = false;
    q.beginExecution(&full);
    EXPECT_EQ(q.getExecutingTarget(), 3);
    EXPECT_EQ(q.getExecutingStyleIndex(), 1);
    EXPECT_EQ(q.getExecutingCostAdjust(), 4);
    EXPECT_EQ(q.getExecutingItemSlot(), 2);
    EXPECT_EQ(q.executing.entries[0].tag, 7);
}

TEST_F(AbilityQueueTest, TheBattleUiIsToldOnlyWithAnObserverSlot) {
    createBattleMain();
    // A reference to the live counters, so the later checks see new notices without fetching them
    // again.
    const BattleUiManager::QueueNotices& seen = BattleMain::instance()->uiManager->queueNotices();
    ASSERT_EQ(ask("b"), 1);
    EXPECT_EQ(seen.entries, 0);
    q.setObserverSlot(4);
    ASSERT_EQ(q.request(name("b"), 0, 3, -1, -1, 0, -1), 1);
    // One notice, not two: the entry placed before the slot was set is not reported afterwards.
    EXPECT_EQ(seen.entries, 1);
    EXPECT_EQ(seen.lastKind, 3);
    EXPECT_EQ(seen.lastSlot, 4);
    q.reserve(100);
    EXPECT_EQ(seen.lastName, name("b"));
    EXPECT_GE(seen.changes, 1);
}

TEST_F(AbilityQueueTest, BrokenRulesStopTheProgram) {
    // In this style the test binary is started again for each death check instead of only being
    // forked. The dying statement runs in the child process, so q is unchanged and empty for the
    // next check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(q.setCapacity(17), "17");
    bool full = false;
    EXPECT_DEATH(q.beginExecution(&full), "empty");
    EXPECT_DEATH(q.executing.setStates(1, 3), "entries");
}

}  // namespace
}  // namespace vireo::battle::test
