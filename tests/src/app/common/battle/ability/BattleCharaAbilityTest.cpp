// Ability requests and execution of a battle character over ability rows written by
// vireo-pack's sheet writer: who may push during an action, what an execution pays and shows,
// and whether a new ability may interrupt the queued one.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// Stands in for the battle's services and records what BattleChara asks of them, so a test can
// assert on calls that leave no trace in the character. gtest builds a new fixture for each
// TEST_F, so the records start empty in each test but add up over the cases of one loop unless the
// loop clears them.
class PushServices : public BattleServices {
public:
    void onAbilityRequested(const FixedName&) override { ++requested; }
    struct Action {
        std::int32_t object;
        FixedName action;
        std::uint32_t flags;
        std::int32_t slot;
        std::int32_t value;
        bool replace;
    };
    // The unnamed fifth argument is dropped; the other six are kept in the order of Action's
    // fields, which the aggregate push_back depends on. Reordering Action without this call would
    // swap slot and value silently, since both are std::int32_t.
    void requestActorAbilityAction(std::int32_t object, const FixedName& action, std::uint32_t flags,
                                   std::int32_t slot, std::int32_t, std::int32_t value,
                                   bool replace) override {
        actions.push_back({object, action, flags, slot, value, replace});
    }
    // Keeps the event number and the ability name; the script function's name and the third
    // argument are ignored, so a change in those would pass unnoticed here.
    void callSpecScriptEventName(const char*, std::int32_t event, std::int32_t,
                                 const FixedName& name) override {
        scriptEvents.push_back({event, name});
    }
    void hudArtsName(std::int32_t chara, const FixedName& text, std::int32_t ms) override {
        artsNames.push_back({chara, text, ms});
    }
    struct ArtsName {
        std::int32_t chara;
        FixedName text;
        std::int32_t ms;
    };
    std::vector<ArtsName> artsNames;
    // Counts the requests the battle accepted: WhoMayPushDuringAnAction expects 0 after a refused
    // push and 1 after an accepted one.
    std::int32_t requested = 0;
    std::vector<Action> actions;
    std::vector<std::pair<std::int32_t, FixedName>> scriptEvents;
};

// Builds the base row the other row helpers start from. Cost is in counts of 100 Qvt, so cost 12
// takes 1200 from a gauge. The name window's length is in frames: 120 frames at 60 per second come
// to 2000 ms.
Row ability(const char* n, std::int32_t cost, std::int32_t level, std::int32_t displayKind) {
    return Row{n, {{"u8AbilityKind", "2"}, {"i17QvtCount", std::to_string(cost)}, {"u4Lv", std::to_string(level)},
                   {"u4ArtsNameHideKd", std::to_string(displayKind)}, {"u14ArtsNameFrame", "120"},
                   {"u1SeqParts", "1"}}};
}

// Level 2 and display kind 0 are the neutral choice shared by the row helpers below, so that the
// one column each adds is what makes its ability behave differently.
Row overkill(const char* n, std::int32_t cost) {
    Row row = ability(n, cost, 2, 0);
    row.values["u1OvKill"] = "1";
    return row;
}

// The one helper that fills sActionId0. Rows without it have nothing to play on the actor, which
// TheChosenActionPlaysOnTheActor checks with "a12". The kind overrides the 2 set by ability().
Row acted(const char* n, std::int32_t kind) {
    Row row = ability(n, 10, 2, 0);
    row.values["u8AbilityKind"] = std::to_string(kind);
    row.values["sActionId0"] = "at001_00";
    return row;
}

// The frames are the chain window measured from the character's chainStamp: 30 frames are 500 ms.
Row timed(const char* n, std::int32_t frames) {
    Row row = ability(n, 10, 2, 0);
    row.values["u16TechInputFrame"] = std::to_string(frames);
    return row;
}

// finishCount is the base number of chained executions after which the ability stops yielding to
// its chain; auto-ability 153 extends it in AnUninterruptibleAbilityYieldsOnlyToItsChain.
Row unbreakable(const char* n, std::int32_t kind, std::int32_t finishCount) {
    Row row = ability(n, 10, 2, 0);
    row.values["u8AbilityKind"] = std::to_string(kind);
    row.values["i16KeepVal"] = "100";
    row.values["u4ReplaceFinishExecCt"] = std::to_string(finishCount);
    return row;
}

// A nonzero i12QvtStayCount is what sets this row apart from a plain one, and it is what makes the
// leader's button light up in WhatTheHudIsToldOfAnAbility.
Row continuous(const char* n, std::int32_t cost) {
    Row row = ability(n, cost, 2, 0);
    row.values["i12QvtStayCount"] = "5";
    return row;
}

// Owns one battle per test on top of the sheet database. Characters come from make() and belong to
// the battle, so a test may release them itself or leave them to TearDown.
class AbilityTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The one row with a name text. "long2" can therefore open a HUD window through
        // hudArtsName, while the other rows are only noted by the UI manager.
        Row named = ability("long2", 10, 2, 2);
        named.values["sStringResId"] = "$long2";
        addSheet("r_bt_ability", {ability("a12", 12, 2, 0), named, ability("long5", 10, 2, 5),
                                  ability("kind1", 10, 2, 1), ability("high", 10, 4, 0), ability("low", 10, 1, 0),
                                  ability("dear", 40, 2, 0), overkill("finisher", 10),
                                  continuous("stream", 10),
                                  acted("acted", 2), acted("guard", 12), timed("timed", 30),
                                  unbreakable("wall", 3, 2)});
        // The debug word is global and outlives the test, so its value is saved before a test can
        // switch bits in it.
        optionWord_ = debugOptionWord(kDebugBattleQvtWord);
        setBattleServices(&services_);
        battle_ = createBattleMain();
    }
    void TearDown() override {
        // The battle goes first, while its services and the sheets are still there to be called.
        // The null checks let TearDown run after a SetUp that stopped early, and the party manager
        // exists only in the test that created it.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        if (db::DatabasePartyManager::instance() != nullptr) db::DatabasePartyManager::destroyInstance();
        setBattleServices(nullptr);
        // All bits are cleared before the saved ones are set, because setting alone would leave on
        // any switch a test had turned on.
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
        setDebugOptionBits(kDebugBattleQvtWord, optionWord_, true);
        DbSheetTest::TearDown();
    }
    // Gives a player-side character (group 0) with a half-full gauge. The queue counts in
    // hundreds, so its limit of 100 matches the maxQvt of 10000. Tests that need an enemy move it
    // to group 1 afterwards.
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
        // A failing ASSERT returns from this helper alone, not from the calling test, which then
        // runs on with an empty queue. Look at this failure first when several are reported
        // together.
        ASSERT_EQ(c->pushAbility(name(n), 0, 0, 0, -1, false, 0, -1), 1);
        c->reserveQueuedAbilities();
        bool full = false;
        c->abilityQueue.beginExecution(&full);
    }
    PushServices services_;
    BattleMain* battle_ = nullptr;
    std::uint32_t optionWord_ = 0;
};

// In action, a member's push is reserved at once and needs free Qvt to cover it: "a12" costs 1200,
// so 1500 is enough and 1000 is refused. Out of action the push is accepted but waits unreserved.
// The leader, with the unchecked reserve and the debug switch on, gets even the 4000 of "dear"
// from an empty gauge.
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
    const Case cases[] = {
        {"the leader with an empty gauge", true, true, 0, "dear", 1, true, false},
        {"a member whose free Qvt covers it", false, true, 1500, "a12", 1, true, true},
        {"a member whose free Qvt does not", false, true, 1000, "a12", 0, false, false},
        {"a member out of action waits in the stock", false, false, 5000, "a12", 1, false, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make(k.qvt);
        if (k.isLeader) {
            c->setFlag(1);
            c->abilityQueue.setUncheckedReserve(true);
            setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, true);
        }
        if (k.inAction) c->setFlag(6);
        // Capturing starts afresh for each case; otherwise the report of the second case would
        // still be found in the third, which expects none.
        captureReports();
        services_.requested = 0;
        EXPECT_EQ(c->pushAbility(name(k.ability), 0, 0, 1, -1, false, 0, -1), k.pushed) << k.what;
        EXPECT_EQ(c->abilityQueue.reserved.count, k.reserved ? 1 : 0) << k.what;
        EXPECT_EQ(reports().find("アクション中にアビリティがプッシュされました") != std::string::npos, k.reported) << k.what;
        EXPECT_EQ(services_.requested, k.pushed) << k.what;
        battle_->releaseBattleChara(c->getHandle());
        // The leader's case switched Qvt off. Left on, the switch would carry over to the member
        // cases, whose outcome depends on the gauge.
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
    }
}

TEST_F(AbilityTest, ExecutionPaysShowsTheNameAndStamps) {
    BattleChara* c = make();
    battle_->battleTimeMs = 500;
    begin(c, "a12");
    EXPECT_EQ(c->testFlag(6), 1);
    // The arguments after the name are the target handle, the approach, whether it runs as part of
    // the queue's chain, and whether it is chained. The plain execution takes 12 x 100, leaving
    // 3800.
    c->executeAbility(name("a12"), -1, false, false, false);
    EXPECT_EQ(c->qvt, 5000 - 1200);
    EXPECT_EQ(c->testFlag(131), 1);
    EXPECT_EQ(c->testFlag(49), 1);
    EXPECT_EQ(c->testFlag(57), 1);
    EXPECT_EQ(c->nameWindowMs, 2000);  // 120 frames
    EXPECT_EQ(c->abilityStartStamp, 500);
    EXPECT_EQ(c->lastAbilityName, name("a12"));
    // A chained ability pays nothing, opens no window and keeps the start stamp.
    battle_->battleTimeMs = 900;
    // Both traces of the first window are wiped, so the zeros expected below show that the chained
    // execution opened no window, not just that it left the old one.
    c->nameWindowMs = 0;
    c->clearFlag(57);
    c->executeAbility(name("kind1"), -1, false, false, true);
    EXPECT_EQ(c->qvt, 5000 - 1200);
    EXPECT_EQ(c->testFlag(57), 0);
    EXPECT_EQ(c->nameWindowMs, 0);
    EXPECT_EQ(c->abilityStartStamp, 500);
    EXPECT_EQ(c->lastAbilityName, name("kind1"));
}

// Kinds 2 and 5 hold the window for 60000 ms whatever the row's 120 frames say, and raise flag 81;
// kind 1 keeps the 2000 ms from the row. Flag 82 goes with kinds 1 and 2 but not 5.
TEST_F(AbilityTest, TheNameWindowByDisplayKind) {
    struct Case {
        const char* ability;
        std::int32_t ms;
        std::int32_t flag81;
        std::int32_t flag82;
    };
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
    // While this switch is on no window opens, even for a long kind. TearDown turns it off again.
    setDebugOptionBits(kDebugBattleQvtWord, kDebugForPvCaptureSwitch, true);
    BattleChara* c = make();
    // Raised beforehand so that the 0 expected below proves the execution lowers the flag, which a
    // character that never had it could not show.
    c->setFlag(57);
    c->executeAbility(name("long2"), -1, false, false, false);
    EXPECT_EQ(c->testFlag(57), 0);
    EXPECT_EQ(c->nameWindowMs, 0);
}

// The lookup fails before anything is touched: the failure is reported, and the flag, the last
// ability's name and the gauge stay as they were.
TEST_F(AbilityTest, AMissingAbilityChangesNothing) {
    BattleChara* c = make();
    captureReports();
    c->executeAbility(name("nowhere"), -1, false, false, false);
    EXPECT_NE(reports().find("アビリティ<nowhere>がみつかりません"), std::string::npos);
    EXPECT_EQ(c->testFlag(49), 0);
    EXPECT_TRUE(c->lastAbilityName.isEmpty());
    EXPECT_EQ(c->qvt, 5000);
}

// An empty queue lets in any ability that has a row. Against a queued "a12" of level 2, "high" of
// level 4 may interrupt, while "low" of level 1 and "a12" itself may not. With button -1 the
// queued ability does not give way even to "high".
TEST_F(AbilityTest, WhatMayInterruptTheQueuedAbility) {
    struct Case {
        const char* queued;  // null: an empty queue
        std::int32_t button;
        const char* asked;
        bool answer;
    };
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

// The return value tells whether there was an action to end: 1 the first time, then 0 once the
// queue is empty. The 12 counts reserved by begin() are released along with the entry.
TEST_F(AbilityTest, TheEndOfAnActionClearsTheQueueAndItsTarget) {
    BattleChara* c = make();
    begin(c, "a12");
    c->setActionTarget(3);
    EXPECT_EQ(c->endAction(false, false), 1);
    EXPECT_EQ(c->getActionTarget(), -1);
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    EXPECT_EQ(c->abilityQueue.getReservedQvt(), 0);
    EXPECT_EQ(c->endAction(false, false), 0);
}

// The overkill window is kept on both sides: flag 113 on the attacker, and flag 83 on attacker and
// target alike. Changing the target has to clear all three, or the old target would stay marked
// with nobody left to release it.
TEST_F(AbilityTest, AnOverkillAbilityHoldsItsTargetUntilTheTargetChanges) {
    BattleChara* c = make();
    BattleChara* first = make();
    BattleChara* second = make();
    first->setGroup(1);
    second->setGroup(1);
    c->setActionTarget(first->getHandle());
    c->executeAbility(name("finisher"), first->getHandle(), false, false, false);
    EXPECT_EQ(c->testFlag(113), 1);
    EXPECT_EQ(first->testFlag(83), 1);
    EXPECT_EQ(c->testFlag(83), 1);
    // The window shared with the old target closes before the new target is taken.
    c->setActionTarget(second->getHandle());
    EXPECT_EQ(c->getActionTarget(), second->getHandle());
    EXPECT_EQ(c->testFlag(113), 0);
    EXPECT_EQ(first->testFlag(83), 0);
    EXPECT_EQ(c->testFlag(83), 0);
    EXPECT_EQ(second->testFlag(83), 0);
    // An ability that does not count toward overkill opens none.
    c->executeAbility(name("a12"), second->getHandle(), false, false, false);
    EXPECT_EQ(c->testFlag(113), 0);
    EXPECT_EQ(second->testFlag(83), 0);
}

TEST_F(AbilityTest, AnExecutionTellsTheBattleWhichAbilityStarted) {
    BattleChara* c = make();
    // Events are counted against a baseline because the battle's counter runs on; the execution
    // has to add exactly one.
    const std::int32_t before = battle_->battleEvents.count;
    c->executeAbility(name("a12"), -1, false, false, false);
    EXPECT_EQ(battle_->battleEvents.count, before + 1);
    EXPECT_EQ(battle_->battleEvents.kind, 2);
    EXPECT_EQ(battle_->battleEvents.chara, c->getHandle());
    EXPECT_EQ(battle_->battleEvents.ability, name("a12"));
    // A missing ability starts nothing.
    c->executeAbility(name("nowhere"), -1, false, false, false);
    EXPECT_EQ(battle_->battleEvents.count, before + 1);
    // A loaded spec script hears which ability starts.
    EXPECT_TRUE(services_.scriptEvents.empty());
    c->setFlag(52);
    c->executeAbility(name("a12"), -1, false, false, false);
    ASSERT_EQ(services_.scriptEvents.size(), 1u);
    EXPECT_EQ(services_.scriptEvents[0].first, 18);
    EXPECT_EQ(services_.scriptEvents[0].second, name("a12"));
}

// Flag 23 marks the owner. Outside a held sequence the owner's end of action sends event 4 without
// being asked; in a held one (flag 108) it sends event 1, and only when notify is true. Without
// ownership, notify has no effect.
TEST_F(AbilityTest, TheCinematicOwnerTellsTheBattleItsActionEnded) {
    struct Case {
        const char* what;
        bool owner;
        bool held;  // flag 108
        bool notify;
        std::int32_t event;  // -1: none sent
    };
    const Case cases[] = {
        {"not the owner", false, false, true, -1},
        {"the owner", true, false, false, 4},
        {"the owner in a held sequence, asked", true, true, true, 1},
        {"the owner in a held sequence, not asked", true, true, false, -1},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        if (k.owner) c->setFlag(23);
        if (k.held) c->setFlag(108);
        const std::int32_t before = battle_->cameraEvents.count;
        c->endAction(false, k.notify);
        EXPECT_EQ(battle_->cameraEvents.count, before + (k.event != -1 ? 1 : 0)) << k.what;
        if (k.event != -1) {
            EXPECT_EQ(battle_->cameraEvents.kind, k.event) << k.what;
            EXPECT_EQ(battle_->cameraEvents.chara, c->getHandle()) << k.what;
        }
        battle_->releaseBattleChara(c->getHandle());
    }
}

// The cost can be charged at the action's first damage source if the execution has not charged it.
// States 14 and 30 count as in action, idle does not, and flag 131 says it is already paid. Flag
// 111 remembers that the first source has passed.
TEST_F(AbilityTest, TheFirstDamageSourceOfAnActionPaysAnUnpaidCostOnce) {
    struct Case {
        const char* what;
        std::int32_t state;
        bool paid;  // flag 131
        std::int32_t qvtAfter;
    };
    const Case cases[] = {
        {"during the action", 14, false, 5000 - 1200},
        {"in the forced action", 30, false, 5000 - 1200},
        {"already paid by the execution", 14, true, 5000},
        {"idle", 0, false, 5000},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        begin(c, "a12");
        // Nothing was executed here, so the name of the running ability, whose cost is to be paid,
        // is set by hand.
        c->currentAbilityName = name("a12");
        c->setActionState(k.state, true);
        if (k.paid) c->setFlag(131);
        captureReports();
        BattleDamageSource first(c->getHandle(), -1, -1, name("ds_none"), name("a12"), 0, 0, nullptr);
        BattleDamageSource second(c->getHandle(), -1, -1, name("ds_none"), name("a12"), 0, 0, nullptr);
        // Both sources go through the same call, and the difference lies in flag 111, set by the
        // first. The gauge must end at 3800, not 2600, which a second payment would leave.
        c->onFirstDamageSource(first);
        c->onFirstDamageSource(second);
        EXPECT_NE(first.flags & BattleDamageSource::kKeepBonus, 0u) << k.what;
        EXPECT_EQ(second.flags & BattleDamageSource::kKeepBonus, 0u) << k.what;
        EXPECT_EQ(c->testFlag(111), 1) << k.what;
        EXPECT_EQ(c->qvt, k.qvtAfter) << k.what;
        EXPECT_EQ(c->testFlag(14), k.qvtAfter != 5000 ? 1 : 0) << k.what;
        // A new execution opens the next action's first source.
        c->setFlag(20);
        c->executeAbility(name("kind1"), -1, false, false, false);
        EXPECT_EQ(c->testFlag(111), 0) << k.what;
        c->clearFlag(20);
        c->endAction(false, false);
    }
}

// A lock target is passed on to the AI only if it suits the character: a controlled one (flag 0)
// needs a hostile target, so the ally of its own group is locked but leaves the AI target at -1.
// Under forced AI (flag 38) the same ally is accepted.
TEST_F(AbilityTest, ALockTargetBecomesTheAiTargetOfAControlledCharacter) {
    BattleChara* c = make();
    BattleChara* enemy = make();
    BattleChara* ally = make();
    enemy->setGroup(1);
    c->setFlag(0);
    c->setLockTarget(ally->getHandle(), true);
    EXPECT_EQ(c->getTargetHandle(), -1);  // not hostile
    EXPECT_EQ(c->testFlag(46), 1);
    c->setLockTarget(enemy->getHandle(), false);
    EXPECT_EQ(c->getLockTarget(), enemy->getHandle());
    EXPECT_EQ(c->getTargetHandle(), enemy->getHandle());
    EXPECT_EQ(c->linkedHandle, enemy->getHandle());  // no live action target
    // A character under forced AI takes any live target.
    BattleChara* npc = make();
    npc->setFlag(38);
    npc->setLockTarget(ally->getHandle(), false);
    EXPECT_EQ(npc->getTargetHandle(), ally->getHandle());
    // Losing the lock target cancels the queue.
    ASSERT_EQ(c->pushAbility(name("a12"), 0, 0, 0, -1, false, 0, -1), 1);
    // Locking -1 empties the queue but does not reach the AI, so the two targets may differ from
    // here on.
    c->setLockTarget(-1, false);
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    EXPECT_EQ(c->getTargetHandle(), enemy->getHandle());  // the AI keeps its own
}

// The boolean lets the call replace an action target during an action. Idle, the character turns
// to the AI's second target and reports 1, but its action target stays -1. In state 14, false
// changes nothing and true takes the new target.
TEST_F(AbilityTest, AutoTargetTakesTheAiSecondTarget) {
    BattleChara* c = make();
    BattleChara* first = make();
    BattleChara* other = make();
    EXPECT_EQ(c->autoTarget(true), 0);  // none
    c->ai.setSecondTarget(other->getHandle());
    EXPECT_EQ(c->autoTarget(false), 1);  // idle: turns to it
    EXPECT_EQ(c->getActionTarget(), -1);
    c->setActionState(14, true);
    c->setActionTarget(first->getHandle());
    EXPECT_EQ(c->autoTarget(false), 0);
    EXPECT_EQ(c->autoTarget(true), 1);
    EXPECT_EQ(c->getActionTarget(), other->getHandle());
    EXPECT_EQ(c->autoTarget(true), 0);  // already the action target
    // A handle that finds no living character must be turned down rather than become the action
    // target.
    c->ai.setSecondTarget(0x7fff0001);  // gone
    EXPECT_EQ(c->autoTarget(true), 0);
}

// Going idle fills an empty lock target from the AI's target. The second call finds the lock
// target in place and has to set the link again.
TEST_F(AbilityTest, BackToIdleKeepsALiveLockTargetAndFacesTheAiTarget) {
    BattleChara* c = make();
    BattleChara* enemy = make();
    enemy->setGroup(1);
    c->setFlag(0);
    c->ai.setTarget(enemy->getHandle());
    c->setActionState(14, true);
    c->returnToIdle(true);
    EXPECT_EQ(c->getBattleState(), 0);
    // A controlled character without a hostile lock target takes the AI's.
    EXPECT_EQ(c->getLockTarget(), enemy->getHandle());
    // Cleared so that the second call has to restore the link; otherwise the value left by the
    // first would satisfy the check.
    c->linkedHandle = -1;
    c->returnToIdle(true);
    EXPECT_EQ(c->linkedHandle, enemy->getHandle());
}

// The character is made the battle's leader, so its new lock target can become the battle's target
// as well. Switch kind 0 lets it through; with 4 the battle's target stays at -1 although the lock
// target still changes.
TEST_F(AbilityTest, BackToIdleTheBattlesTargetFollowsUnlessThePlayerSwitches) {
    for (const std::int32_t switchKind : {0, 4}) {
        BattleChara* c = make();
        BattleChara* enemy = make();
        enemy->setGroup(1);
        c->setFlag(0);
        battle_->leaderHandle = c->getHandle();
        battle_->targetHandle = -1;
        battle_->targetSwitchKind = switchKind;
        c->ai.setTarget(enemy->getHandle());
        c->returnToIdle(true);
        EXPECT_EQ(c->getLockTarget(), enemy->getHandle()) << switchKind;
        EXPECT_EQ(battle_->targetHandle, switchKind == 0 ? enemy->getHandle() : -1) << switchKind;
        // The leader and the switch kind belong to the battle, which both rounds share, so they
        // are reset before the next one.
        battle_->leaderHandle = -1;
        battle_->targetSwitchKind = 0;
    }
}

TEST_F(AbilityTest, WhatTheHudIsToldOfAnAbility) {
    // A reference to running totals: the counts expected below build on each other in order, and a
    // new execution put in between would shift those after it.
    const BattleUiManager::AbilityNotices& seen = battle_->uiManager->abilityNotices();
    // A refused push of a player-side member shows its cannot-act notice; an enemy's shows none.
    BattleChara* member = make(1000);
    member->setStandingPosition(2, false);
    member->setFlag(6);
    EXPECT_EQ(member->pushAbility(name("a12"), 0, 0, 1, -1, false, 0, -1), 0);
    EXPECT_EQ(seen.cannotActs, 1);
    EXPECT_EQ(seen.cannotActPosition, 2);
    BattleChara* enemy = make(1000);
    enemy->setGroup(1);
    enemy->setFlag(6);
    EXPECT_EQ(enemy->pushAbility(name("a12"), 0, 0, 1, -1, false, 0, -1), 0);
    EXPECT_EQ(seen.cannotActs, 1);
    // The name window for its time; a chained ability opens none.
    BattleChara* c = make();
    c->executeAbility(name("long2"), -1, false, false, false);
    EXPECT_EQ(seen.names, 1);
    EXPECT_EQ(seen.nameChara, c->getHandle());
    EXPECT_EQ(seen.name, name("long2"));
    EXPECT_EQ(seen.nameMs, 60000);
    // The window itself goes out with the ability's name text.
    ASSERT_EQ(services_.artsNames.size(), 1u);
    EXPECT_EQ(services_.artsNames[0].chara, c->getHandle());
    EXPECT_STREQ(services_.artsNames[0].text.c_str(), "$long2");
    EXPECT_EQ(services_.artsNames[0].ms, 60000);
    c->executeAbility(name("a12"), -1, false, false, true);
    EXPECT_EQ(seen.names, 1);
    // A row without a name text is noted, but there is no window to show.
    c->executeAbility(name("a12"), -1, false, false, false);
    EXPECT_EQ(seen.names, 2);
    EXPECT_EQ(services_.artsNames.size(), 1u);
    // A continuous ability of the leader highlights its button, unless chained; a member's none.
    BattleChara* leader = make();
    leader->setFlag(1);
    leader->actionButton = 3;
    leader->executeAbility(name("stream"), -1, false, false, false);
    EXPECT_EQ(leader->testFlag(153), 1);
    EXPECT_EQ(seen.highlights, 1);
    EXPECT_EQ(seen.lastButton, 3);
    leader->executeAbility(name("stream"), -1, false, false, true);
    c->executeAbility(name("stream"), -1, false, false, false);
    EXPECT_EQ(seen.highlights, 1);
    // The channel's stop releases the leader's button, once; a member's stop releases none.
    const std::int32_t releases = seen.releases;
    leader->stopChannel();
    EXPECT_EQ(leader->testFlag(153), 0);
    EXPECT_EQ(seen.releases, releases + 1);
    EXPECT_EQ(seen.lastReleased, 3);
    leader->stopChannel();
    c->stopChannel();
    EXPECT_EQ(seen.releases, releases + 1);
}

// Follows one entry of 12 counts through the queue. Execution leaves it among the executing ones
// with its reservation, payment drops the reservation and moves the finished count to 1, and the
// forced run then removes the entry and brings that count back to 0.
TEST_F(AbilityTest, TheExecutedEntryLeavesTheQueueOncePaid) {
    BattleChara* c = make();
    begin(c, "a12");
    BattleCharaAbilityQueue& q = c->abilityQueue;
    captureReports();
    c->executeAbility(name("a12"), -1, false, false, false);
    // Unpaid, the entry still runs and holds its Qvt.
    EXPECT_EQ(q.executing.count, 1);
    EXPECT_EQ(q.getReservedQvt(), 12);
    EXPECT_EQ(q.executedCount, 1);
    c->currentAbilityName = name("a12");
    c->payAbilityCost(false);
    EXPECT_EQ(q.getReservedQvt(), 0);
    EXPECT_EQ(q.finishedCount, 1);
    // The leader's continuous ability runs again as a chained one after its payment: the paid
    // entry goes, nothing is given back and nothing is reported.
    c->executeForcedAbility();
    EXPECT_EQ(q.executing.count, 0);
    EXPECT_EQ(q.finishedCount, 0);
    EXPECT_EQ(q.getReservedQvt(), 0);
    q.takeExecutedCount(0);
    EXPECT_EQ(q.executedCount, 0);
    // The reservation was already gone when the entry was removed. Giving it back a second time
    // would produce this error report.
    EXPECT_EQ(reports().find("リザーブＱＶＴ返却エラー"), std::string::npos);
    // An ability run as part of the queue's chain leaves the queue alone. (The execution's
    // recomputed parameters gave the queue this bare character's maximum, 0.)
    q.setQvtLimit(100);
    begin(c, "a12");
    // The fourth argument marks a run inside the queue's chain: the entry is neither counted as
    // executed nor released, and its 12 counts stay reserved.
    c->executeAbility(name("a12"), -1, false, true, false);
    EXPECT_EQ(q.executing.count, 1);
    EXPECT_EQ(q.executedCount, 0);
    EXPECT_EQ(q.getReservedQvt(), 12);
}

// The leader's forced push in action within the chain window of the ability: the chain input is
// in time, and auto-abilities 164 and 165 heal and add GP; 272 widens the window.
TEST_F(AbilityTest, AChainInputInTimeRewardsTheLeader) {
    db::DatabasePartyManager::createInstance();
    db::setMaxGp(1000);
    // Must match the index of the styleTable filled below, or the auto-abilities would belong to
    // another style.
    battle_->currentStyle = 0;
    struct Case {
        const char* what;
        std::int32_t since;  // ms since the chain stamp
        std::int32_t widen;  // auto-ability 272's value in frames, 0 none
        bool forced;
        bool inTime;
    };
    // The row's 30 frames are 500 ms, so 400 is in time and 600 is not. Twelve more frames make
    // 42, or 700 ms, and 600 fits again. The last case is early enough but not forced, so it earns
    // nothing.
    const Case cases[] = {
        {"inside the window of 30 frames", 400, 0, true, true},
        {"past the window", 600, 0, true, false},
        {"past it, widened by 12 frames", 600, 12, true, true},
        {"not forced", 400, 0, false, false},
    };
    for (const Case& k : cases) {
        // Party GP lives outside the character and would otherwise carry the previous case's
        // reward into the next.
        db::setGp(100);
        BattleChara* c = make();
        c->setFlag(1);
        c->setFlag(6);
        c->setMaxHp(1000);
        // Half health tells the two possible bases apart: auto-ability 164 with value 10 heals 10
        // percent of the maximum, 100 HP, where 10 percent of the current HP would give 50.
        c->setHp(500);
        c->styleParam = std::make_unique<BattleCharaStyleParam>();
        c->styleParam->styleTable[0].add(164, 10, 0, FixedName{}, name("g164"));
        c->styleParam->styleTable[0].add(165, 7, 0, FixedName{}, name("g165"));
        if (k.widen != 0) c->styleParam->styleTable[0].add(272, k.widen, 0, FixedName{}, name("g272"));
        battle_->battleTimeMs = 10000;
        c->chainStamp = 10000 - k.since;
        ASSERT_EQ(c->pushAbility(name("timed"), 0, 0, 0, -1, k.forced, 0, -1), 1) << k.what;
        EXPECT_EQ(c->testFlag(155), k.inTime ? 1 : 0) << k.what;
        EXPECT_EQ(c->hp, k.inTime ? 600 : 500) << k.what;
        EXPECT_EQ(db::getGp(), k.inTime ? 107 : 100) << k.what;
        battle_->releaseBattleChara(c->getHandle());
    }
}

// An ability that cannot be interrupted gives way only to the continuation of its own chain.
TEST_F(AbilityTest, AnUninterruptibleAbilityYieldsOnlyToItsChain) {
    battle_->currentStyle = 0;
    BattleChara* c = make();
    c->lastAbilityName = name("wall");
    c->currentAbilityName = name("wall");
    // Makes "a12" the ability the chain continues with; "high" has the higher level but is not in
    // the chain, and so is refused.
    c->previousAbilityNames[1] = name("a12");
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[0].add(153, 2, 0, FixedName{}, name("g153"));
    // The chain count sits in motionWord from bit 12 up.
    c->motionWord = 1u << 12;  // chained once
    EXPECT_FALSE(c->canInterrupt(name("a12")));
    // The first refusal came with the right name and a low count, so flag 65 alone turns the
    // answer to true. The last check keeps the flag and the name and raises only the count to 4,
    // beyond the row's 2 as extended by auto-ability 153.
    c->setFlag(65);
    EXPECT_TRUE(c->canInterrupt(name("a12")));
    EXPECT_FALSE(c->canInterrupt(name("high")));  // not the chain's ability
    c->motionWord = 4u << 12;  // past the extended finish count
    EXPECT_FALSE(c->canInterrupt(name("a12")));
}

// The approach adds bit 0 to the request's flags. An unchained guard ability, kind 12, lacks bit
// 0x100, which comes back when it is chained. Chaining also sets replace. Without an action id
// nothing is requested, and flag 80 records that.
TEST_F(AbilityTest, TheChosenActionPlaysOnTheActor) {
    struct Case {
        const char* what;
        const char* ability;
        bool approach;
        bool chained;
        std::uint32_t flags;  // 0: nothing plays
    };
    const Case cases[] = {
        {"an ability", "acted", false, false, 0x4091cu},
        {"with the approach", "acted", true, false, 0x4091du},
        {"chained, replacing the running action", "acted", false, true, 0x4091cu},
        {"a guard ability", "guard", false, false, 0x4081cu},
        {"a chained guard ability", "guard", false, true, 0x4091cu},
        {"no action id", "a12", false, false, 0},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setFlag(20);
        c->motionWord = 2;  // after the approach: action slot 10
        // The recorder lives as long as the test, so it is emptied for each case to let the size
        // and index 0 refer to this execution.
        services_.actions.clear();
        c->executeAbility(name(k.ability), -1, k.approach, false, k.chained);
        if (k.flags == 0) {
            EXPECT_TRUE(services_.actions.empty()) << k.what;
            EXPECT_EQ(c->testFlag(80), 1) << k.what;
        } else {
            ASSERT_EQ(services_.actions.size(), 1u) << k.what;
            const PushServices::Action& a = services_.actions[0];
            EXPECT_EQ(a.object, c->sceneObjectHandle) << k.what;
            EXPECT_EQ(a.action, name("at001_00")) << k.what;
            EXPECT_EQ(a.flags, k.flags) << k.what;
            EXPECT_EQ(a.slot, 10) << k.what;
            EXPECT_EQ(a.value, -1) << k.what;
            EXPECT_EQ(a.replace, k.chained) << k.what;
            EXPECT_EQ(c->testFlag(80), 0) << k.what;
        }
        battle_->releaseBattleChara(c->getHandle());
    }
    // A body part's action plays on its body.
    BattleChara* body = make();
    BattleChara* part = make();
    // A made-up handle, distinct from the part's own, so the request shows whose object was used.
    body->sceneObjectHandle = 77;
    part->parentHandle = body->getHandle();
    part->setFlag(20);
    services_.actions.clear();
    part->executeAbility(name("acted"), -1, false, false, false);
    ASSERT_EQ(services_.actions.size(), 1u);
    EXPECT_EQ(services_.actions[0].object, 77);
    EXPECT_EQ(services_.actions[0].flags, 0x4100u);
    EXPECT_EQ(services_.actions[0].slot, -1);
    // The made-up handle and the parent link are undone before TearDown destroys the battle, so
    // that neither is followed there.
    body->sceneObjectHandle = -1;
    part->parentHandle = -1;
}

}  // namespace
}  // namespace vireo::battle::test
