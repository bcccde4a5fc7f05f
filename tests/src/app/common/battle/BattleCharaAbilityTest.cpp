// Ability requests and execution of a battle character over ability rows written by
// vireo-pack's sheet writer: who may push during an action, what an execution pays and shows,
// and whether a new ability may interrupt the queued one.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <gtest/gtest.h>

#include "../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// Stands in for the battle's services and counts the requests it is told of. The push test sets
// the counter back to 0 for each case, so every count belongs to one push.
class PushServices : public BattleServices {
public:
    void onAbilityRequested(const FixedName&) override { ++requested; }
    std::int32_t requested = 0;
};

// Builds one ability row; values go in as text. The cost is in units of 100 gauge points, so a
// cost of 12 takes 1200 from the gauge. The name frame count is fixed at 120 for all rows, so
// differences in window time come from the display kind.
Row ability(const char* n, std::int32_t cost, std::int32_t level, std::int32_t displayKind) {
    return Row{n, {{"u8AbilityKind", "2"}, {"i17QvtCount", std::to_string(cost)}, {"u4Lv", std::to_string(level)},
                   {"u4ArtsNameHideKd", std::to_string(displayKind)}, {"u14ArtsNameFrame", "120"},
                   {"u1SeqParts", "1"}}};
}

class AbilityTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Rows differ from a12 in one respect that a test needs: long2, long5 and kind1 in display
        // kind, high and low in level on either side of 2, dear in its cost of 40.
        addSheet("r_bt_ability", {ability("a12", 12, 2, 0), ability("long2", 10, 2, 2), ability("long5", 10, 2, 5),
                                  ability("kind1", 10, 2, 1), ability("high", 10, 4, 0), ability("low", 10, 1, 0),
                                  ability("dear", 40, 2, 0)});
        // The option word outlives the fixture, so its value is kept here and put back in
        // TearDown.
        optionWord_ = debugOptionWord(kDebugBattleQvtWord);
        // The services are set before the battle is created and withdrawn after it is destroyed,
        // so they are there for its whole life.
        setBattleServices(&services_);
        battle_ = createBattleMain();
    }
    void TearDown() override {
        // Checked first, so that teardown also works when no battle exists.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        // Clearing every bit and then setting the saved ones gives back exactly the old word.
        // Without the clearing step a switch set by a test would stay on for later tests.
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
        setDebugOptionBits(kDebugBattleQvtWord, optionWord_, true);
        DbSheetTest::TearDown();
    }
    // The battle owns the character and the caller gets a plain pointer, which must not be used
    // after releaseBattleChara. The default gauge of 5000 covers a12, which costs 1200.
    BattleChara* make(std::int32_t qvt = 5000) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->qvt = qvt;
        c->maxQvt = 10000;
        c->abilityQueue.setQvtLimit(100);
        return c;
    }
    // The queue's chain started, as the frame update does before executing.
    void begin(BattleChara* c, const char* n) {
        // ASSERT_EQ needs a function that returns void, so this helper gives its caller no result.
        // The character is out of action here, so the push lands in the stock and the next call
        // has to reserve it before execution can begin.
        ASSERT_EQ(c->pushAbility(name(n), 0, 0, 0, -1, false, 0, -1), 1);
        c->reserveQueuedAbilities();
        bool full = false;
        c->abilityQueue.beginExecution(&full);
    }
    PushServices services_;
    BattleMain* battle_ = nullptr;
    std::uint32_t optionWord_ = 0;
};

TEST_F(AbilityTest, WhoMayPushDuringAnAction) {
    struct Case {
        const char* what;
        bool isLeader;
        bool inAction;
        std::int32_t qvt;
        const char* ability;
        std::int32_t pushed;
        bool reserved;
        bool reported;
    };
    // The two members in action differ only in gauge: a12 needs 1200, which 1500 covers and 1000
    // does not. The leader asks for the dearest row with nothing in the gauge and still gets it.
    const Case cases[] = {
        {"the leader with an empty gauge", true, true, 0, "dear", 1, true, false},
        {"a member whose free Qvt covers it", false, true, 1500, "a12", 1, true, true},
        {"a member whose free Qvt does not", false, true, 1000, "a12", 0, false, false},
        {"a member out of action waits in the stock", false, false, 5000, "a12", 1, false, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make(k.qvt);
        // The leader's free push is set up from three parts: flag 1, the queue's unchecked reserve
        // and the debug switch that turns the cost off.
        if (k.isLeader) {
            c->setFlag(1);
            c->abilityQueue.setUncheckedReserve(true);
            setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, true);
        }
        // Flag 6 marks a character in action; begin() leaves it set in the execution test.
        if (k.inAction) c->setFlag(6);
        // Capturing starts again for each case, because the third case expects no report right
        // after the second has made one.
        captureReports();
        services_.requested = 0;
        EXPECT_EQ(c->pushAbility(name(k.ability), 0, 0, 1, -1, false, 0, -1), k.pushed) << k.what;
        EXPECT_EQ(c->abilityQueue.reserved.count, k.reserved ? 1 : 0) << k.what;
        // The report comes for the member whose push is accepted during an action, but neither for
        // the leader nor for the refused push.
        EXPECT_EQ(reports().find("アクション中にアビリティがプッシュされました") != std::string::npos, k.reported) << k.what;
        // The service hears of accepted pushes, those waiting in the stock included; the refused
        // one leaves the counter at 0.
        EXPECT_EQ(services_.requested, k.pushed) << k.what;
        battle_->releaseBattleChara(c->getHandle());
        // The switch must not reach the next case, where a member is expected to be held to its
        // gauge.
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
    }
}

TEST_F(AbilityTest, ExecutionPaysShowsTheNameAndStamps) {
    BattleChara* c = make();
    battle_->battleTimeMs = 500;
    begin(c, "a12");
    EXPECT_EQ(c->testFlag(6), 1);
    // The last argument tells whether the ability is chained; false here, so this execution pays,
    // opens the name window and takes the stamp.
    c->executeAbility(name("a12"), -1, false, false, false);
    // 12 units at 100 points each leave 3800.
    EXPECT_EQ(c->qvt, 5000 - 1200);
    EXPECT_EQ(c->testFlag(131), 1);
    EXPECT_EQ(c->testFlag(49), 1);
    EXPECT_EQ(c->testFlag(57), 1);
    // 120 frames at 60 per second are 2000 ms.
    EXPECT_EQ(c->nameWindowMs, 2000);  // 120 frames
    EXPECT_EQ(c->abilityStartStamp, 500);
    EXPECT_EQ(c->lastAbilityName, name("a12"));
    // A chained ability pays nothing, opens no window and keeps the start stamp.
    battle_->battleTimeMs = 900;
    // Window and flag are emptied by hand, so a chained execution that opened the window again
    // would show.
    c->nameWindowMs = 0;
    c->clearFlag(57);
    c->executeAbility(name("kind1"), -1, false, false, true);
    EXPECT_EQ(c->qvt, 5000 - 1200);
    EXPECT_EQ(c->testFlag(57), 0);
    EXPECT_EQ(c->nameWindowMs, 0);
    // The clock now stands at 900, so a fresh stamp would read 900 and not 500.
    EXPECT_EQ(c->abilityStartStamp, 500);
    EXPECT_EQ(c->lastAbilityName, name("kind1"));
}

TEST_F(AbilityTest, TheNameWindowByDisplayKind) {
    struct Case {
        const char* ability;
        std::int32_t ms;
        std::int32_t flag81;
        std::int32_t flag82;
    };
    // Kinds 2 and 5 hold the window for 60000 ms whatever the row's frame count, while kind 1
    // keeps the 2000 ms of its 120 frames. Flag 81 goes with the long window; flag 82 is set for
    // kinds 2 and 1 but not for 5.
    const Case cases[] = {{"long2", 60000, 1, 1}, {"long5", 60000, 1, 0}, {"kind1", 2000, 0, 1}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setFlag(20);  // free Qvt
        c->executeAbility(name(k.ability), -1, false, false, false);
        EXPECT_EQ(c->nameWindowMs, k.ms) << k.ability;
        EXPECT_EQ(c->testFlag(81), k.flag81) << k.ability;
        EXPECT_EQ(c->testFlag(82), k.flag82) << k.ability;
        EXPECT_EQ(c->qvt, 5000) << k.ability;
        battle_->releaseBattleChara(c->getHandle());
    }
    setDebugOptionBits(kDebugBattleQvtWord, kDebugForPvCaptureSwitch, true);
    BattleChara* c = make();
    // Set beforehand, so the 0 below proves that the capture switch makes the execution clear the
    // flag, not just leave it unset. The same row gave 60000 ms above.
    c->setFlag(57);
    c->executeAbility(name("long2"), -1, false, false, false);
    EXPECT_EQ(c->testFlag(57), 0);
    EXPECT_EQ(c->nameWindowMs, 0);
}

TEST_F(AbilityTest, AMissingAbilityChangesNothing) {
    BattleChara* c = make();
    captureReports();
    c->executeAbility(name("nowhere"), -1, false, false, false);
    EXPECT_NE(reports().find("アビリティ<nowhere>がみつかりません"), std::string::npos);
    EXPECT_EQ(c->testFlag(49), 0);
    EXPECT_TRUE(c->lastAbilityName.isEmpty());
    EXPECT_EQ(c->qvt, 5000);
}

TEST_F(AbilityTest, WhatMayInterruptTheQueuedAbility) {
    struct Case {
        const char* queued;  // null: an empty queue
        std::int32_t button;
        const char* asked;
        bool answer;
    };
    // An empty queue yields to any ability that has a row. Against a queued a12 of level 2, level
    // 4 gets through while an equal or lower level does not. An entry queued with button -1 holds
    // even against level 4.
    const Case cases[] = {
        {nullptr, 0, "a12", true},     {nullptr, 0, "nowhere", false}, {"a12", 0, "a12", false},
        {"a12", 0, "high", true},      {"a12", 0, "low", false},       {"a12", -1, "high", false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        if (k.queued != nullptr) {
            ASSERT_EQ(c->pushAbility(name(k.queued), 0, 0, k.button, -1, false, 0, -1), 1);
        }
        EXPECT_EQ(c->canInterrupt(name(k.asked)), k.answer) << (k.queued ? k.queued : "-") << " " << k.asked;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(AbilityTest, TheEndOfAnActionClearsTheQueueAndItsTarget) {
    BattleChara* c = make();
    begin(c, "a12");
    c->setActionTarget(3);
    // The first call ends the running action and answers 1; the second finds nothing to end and
    // answers 0.
    EXPECT_EQ(c->endAction(false, false), 1);
    EXPECT_EQ(c->getActionTarget(), -1);
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    EXPECT_EQ(c->abilityQueue.getReservedQvt(), 0);
    EXPECT_EQ(c->endAction(false, false), 0);
}

}  // namespace
}  // namespace vireo::battle::test
