// Action-state operations and tests of a battle character over ability, status, auto-ability
// and damage-source rows written by vireo-pack's sheet writer.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// Every row built here gets type "2" and kind "5". Both are written after the caller's map is
// taken, so a caller that passes either key loses its value. The map is a by-value copy, and the
// caller's own is left alone.
Row modifier(const char* n, std::map<std::string, std::string> more = {}) {
    more["u4StatusModType"] = "2";
    more["u8StatusModKind"] = "5";
    return Row{n, more};
}

class ScriptServices : public BattleServices {
public:
    std::int32_t callSpecScriptEventValues(const char*, std::int32_t event, std::int32_t, const std::int32_t* values,
                                           std::int32_t count) override {
        // Event and value count share one number: event 36 with four values is logged as 3604. The
        // two parts stay separable while the count is below 100.
        calls.push_back(event * 100 + count);
        // The answer depends on the first value, so a test can tell that its argument arrived: 9
        // comes back as 10. At least one value must be passed, because values[0] is read whatever
        // the count says.
        return values[0] + 1;
    }
    std::vector<std::int32_t> calls;
    // Scene objects at fixed positions.
    bool sceneMatrix(std::int32_t object, std::int32_t, Varn::Kiva::Engine::Math::Matrix44* out) override {
        const auto found = positions.find(object);
        // An object without an entry has no matrix, and the caller's output is left untouched.
        if (found == positions.end()) return false;
        *out = Varn::Kiva::Engine::Math::Matrix44();
        // The position goes into row 3, the translation row. The other rows keep what the default
        // constructor gives.
        out->row[3] = found->second;
        return true;
    }
    std::map<std::int32_t, Varn::Kiva::Engine::Math::Vector> positions;
    // The object argument is ignored, so one code answers for every actor until the test changes
    // it.
    std::int32_t actorActionCode(std::int32_t) override { return actionCode; }
    void setActorMotionLayer(std::int32_t object, std::int32_t layer, bool on) override {
        // The sign carries the switch: layer 2 turned off is logged as -2. Layer 0 would look the
        // same on and off, so tests should use other layers.
        layers.push_back({object, on ? layer : -layer});
    }
    std::int32_t actionCode = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> layers;  // object, layer (negative: off)
};

// Fixture that writes the three sheets, installs the services and creates one battle per test.
// Characters belong to that battle; tests hold plain pointers that are valid until
// releaseBattleChara or TearDown.
class ActionTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Rows carry only the columns a test depends on. "lv3" and "lv3air" differ just in the air
        // replacement, so a different answer for them can come only from that column.
        addSheet("r_bt_ability", {{"lv3", {{"u8AbilityKind", "2"}, {"u4Lv", "3"}}},
                                  {"lv3air", {{"u8AbilityKind", "2"}, {"u4Lv", "3"}, {"sReplaceAirAir", "lv3"}}},
                                  {"pain", {{"u8AbilityKind", "2"}, {"u1TgPain", "1"}}},
                                  {"one", {{"u8AbilityKind", "2"}, {"i17QvtCount", "10"}}},
                                  // "two" after "one" runs as "three" until the redirects are resolved again.
                                  {"c004_at010_00", {{"u8AbilityKind", "2"}, {"u1SeqParts", "1"},
                                                     {"sRedirectAbility0", "two"}, {"sRedirectTo0", "three"}}},
                                  {"two", {{"u8AbilityKind", "2"}, {"u1SeqParts", "1"}}},
                                  {"three", {{"u8AbilityKind", "2"}, {"u1SeqParts", "1"}}}});
        addSheet("r_status_eff", {modifier("aab171"), modifier("aab175"),
                                  modifier("curable", {{"u1EnableMendra", "1"}, {"u1Bad", "1"}}),
                                  Row{"sys54", {{"i16SysIdx", "54"}, {"i16GroupNo", "54"}}}});
        // "heal" and "cure" share type 6 and differ in the extra effect 106, which is what lets
        // "cure" matter to a character at full HP.
        addSheet("r_damagesrc", {{"heal", {{"u4Type", "6"}}},
                                 {"cure", {{"u4Type", "6"}, {"u8ExEff0", "106"}}},
                                 {"hurt", {{"u4Type", "0"}}}});
        setBattleServices(&services_);
        battle_ = createBattleMain();
        battle_->currentStyle = 0;
    }
    void TearDown() override {
        // The battle goes first, while the services it may call are still installed. The pointer
        // is then cleared because services_ dies with the fixture and would otherwise be left
        // dangling.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        // The debug switches live outside the battle, so they are cleared here as well; a test
        // that stops early must not hand its invincibility to the next one.
        setDebugOptionBits(kDebugBattleWord, kDebugMutekiPcSwitch | kDebugMutekiMemberSwitch | kDebugMutekiEnemySwitch,
                           false);
        DbSheetTest::TearDown();
    }
    // Gives a character at full health, 1000 of 1000 HP, in group 0 unless told otherwise. The
    // tests use group 1 for the enemy side. The pointer is looked up from the new handle and is
    // not owned by the caller.
    BattleChara* make(std::int32_t group = 0) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        c->setMaxHp(1000);
        c->setHp(1000);
        return c;
    }
    // Puts "one" through both stages, request and then reserve, leaving one more pending entry. A
    // failed ASSERT returns from this helper only; the calling test runs on with the failure
    // recorded.
    void reserveOne(BattleChara* c) {
        ASSERT_EQ(c->abilityQueue.request(name("one"), 0, 0, -1, -1, 0, -1), 1);
        ASSERT_EQ(c->abilityQueue.reserve(100), 1);
    }
    ScriptServices services_;
    BattleMain* battle_ = nullptr;
};

// Flag 6 is the action flag under test. It is cleared when three things meet: nothing is
// executing, flag 46 is set and flag 27 is not. The other rows each break one of these.
TEST_F(ActionTest, CancellingTheQueueLeavesTheActionOnlyWithNothingExecuting) {
    struct Case {
        const char* what;
        bool executing;
        bool flag27;
        bool flag46;
        bool keepsFlag6;
    };
    const Case cases[] = {
        {"an executing entry keeps the action", true, false, true, true},
        {"nothing executing after a chosen target", false, false, true, false},
        {"a reaction hold keeps it", false, true, true, true},
        {"without a chosen target it stays", false, false, false, true},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setFlag(6);
        if (k.flag27) c->setFlag(27);
        if (k.flag46) c->setFlag(46);
        reserveOne(c);
        if (k.executing) {
            bool full = false;
            // Starting execution moves the reserved entry to the executing list. The second
            // reserveOne then gives the cancel something pending to remove while an entry is
            // running.
            c->abilityQueue.beginExecution(&full);
            reserveOne(c);
        }
        // Capture restarts in each round. The second case does produce the report, and a leftover
        // copy would make the third case fail.
        captureReports();
        // The call succeeds in every case, since each has a pending entry to cancel; whether the
        // action flag survives is a separate outcome.
        EXPECT_TRUE(c->cancelAllNoExecuteAbility(0)) << k.what;
        EXPECT_EQ(c->testFlag(6) != 0, k.keepsFlag6) << k.what;
        EXPECT_EQ(reports().find("BattleChara::cancelAllNoExecuteAbilityでclear(FLAG_ON_ACTION)") != std::string::npos,
                  !k.keepsFlag6)
            << k.what;
        EXPECT_EQ(c->abilityQueue.executing.count, k.executing ? 1 : 0) << k.what;
        battle_->releaseBattleChara(c->getHandle());
    }
}

// The leader gets one executing and one pending entry, the other character one pending entry. That
// lets a single command show both limits: started abilities stay, and so do those of anyone but
// the leader.
TEST_F(ActionTest, TheCancelCommandTakesBackOnlyTheLeadersPendingAbilities) {
    BattleChara* leader = make();
    BattleChara* other = make();
    reserveOne(leader);
    bool full = false;
    leader->abilityQueue.beginExecution(&full);
    reserveOne(leader);
    reserveOne(other);
    battle_->setFlag(5, true);
    // Posts command 38 at time 0 and runs the timed commands straight away, so its effect can be
    // checked on the next line.
    const auto cancel = [&](std::int32_t leaderHandle) {
        battle_->leaderHandle = leaderHandle;
        battle_->postTimedCommand(38, 0, BattleCommandOperands{}, false);
        battle_->runTimedCommands();
    };
    cancel(-1);  // no leader: nothing
    EXPECT_EQ(leader->abilityQueue.reserved.count, 1);
    // Keeps the low 16 bits of the live handle and replaces the upper part with 0x7f. The slot
    // still matches but the handle does not, so a lookup by the low bits alone would wrongly
    // cancel the leader's ability.
    cancel((leader->getHandle() & 0xffff) | 0x7f0000);  // stale: nothing
    EXPECT_EQ(leader->abilityQueue.reserved.count, 1);
    cancel(leader->getHandle());
    EXPECT_EQ(leader->abilityQueue.reserved.count, 0);
    EXPECT_EQ(leader->abilityQueue.executing.count, 1);  // the started one stays
    EXPECT_EQ(other->abilityQueue.reserved.count, 1);
    battle_->releaseBattleChara(leader->getHandle());
    battle_->releaseBattleChara(other->getHandle());
}

// Command 13 takes its on or off value from the first operand. Turning it on also empties the
// reserve. The character with flag 4 counts as dead and is passed over.
TEST_F(ActionTest, TheHoldCommandCancelsPendingAbilitiesAndHoldsOnlyLiveCharacters) {
    BattleChara* live = make();
    BattleChara* dead = make(1);
    dead->setFlag(4);
    reserveOne(live);
    battle_->setFlag(5, true);
    const auto hold = [&](std::int32_t on) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(on);
        battle_->postTimedCommand(13, 0, ops, false);
        battle_->runTimedCommands();
    };
    hold(1);
    EXPECT_TRUE(live->sceneHeld());
    EXPECT_EQ(live->abilityQueue.reserved.count, 0);
    EXPECT_FALSE(dead->sceneHeld());
    battle_->setFlag(26, true);  // decided: the hold stays
    // A release is ignored while battle flag 26 is set. The same command works again once the flag
    // is cleared, which shows that the flag was the cause.
    hold(0);
    EXPECT_TRUE(live->sceneHeld());
    battle_->setFlag(26, false);
    hold(0);
    EXPECT_FALSE(live->sceneHeld());
    battle_->releaseBattleChara(live->getHandle());
    battle_->releaseBattleChara(dead->getHandle());
}

// No character is created, so the report depends on the label being in r_bt_ability and not on
// anyone able to perform it. "one" has a row, "nothing" has none.
TEST_F(ActionTest, TheAbilityCommandReportsOnlyLabelsMissingFromTheTable) {
    battle_->setFlag(5, true);
    for (const char* label : {"one", "nothing"}) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::name(name(label));
        captureReports();
        battle_->postTimedCommand(32, 0, ops, false);
        battle_->runTimedCommands();
        const bool reported = reports().find(std::string("アビリティラベル<") + label + ">がみつかりません") !=
                              std::string::npos;
        EXPECT_EQ(reported, std::string(label) == "nothing") << label;
    }
}

// Interrupting an action clears flag 57 for both types. For type 5 it also renames the entry
// behind "c004_at010_00": that row redirects "two" to "three", so the second reserved entry ends
// as "three". For type 4 it stays "two".
TEST_F(ActionTest, TheCrackOfAnAction) {
    struct Case {
        std::int32_t type;
        const char* stocked;  // the entry behind it
        bool resolved;
    };
    // Kind 5 with "c004_at010_00" reserved first has its redirects resolved again.
    const Case cases[] = {{5, "three", true}, {4, "three", false}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setCharaTypeFromSpec(k.type);
        BattleCharaAbilityQueue& q = c->abilityQueue;
        ASSERT_EQ(q.request(name("c004_at010_00"), 0, 0, -1, -1, 0, -1), 1);
        ASSERT_EQ(q.reserve(100), 1);
        // Placed behind the reserved head by hand, as a reload would leave it.
        ASSERT_EQ(q.reserved.append(name("two"), true, false, -1, -1, 0, -1), 1);
        // Writes the plain name back after the append, so that a "three" found later can come only
        // from interruptAction and not from a redirect resolved while appending.
        q.reserved.entries[1].abilityName = name("two");
        c->setFlag(6);
        c->setFlag(57);
        c->setFlag(82);
        EXPECT_TRUE(c->interruptAction());
        EXPECT_EQ(c->testFlag(57), 0);
        EXPECT_EQ(q.reserved.entries[1].abilityName, name(k.resolved ? "three" : "two")) << k.type;
        battle_->releaseBattleChara(c->getHandle());
    }
    BattleChara* d = make();
    // Flag 104 marks a time-stopping technique. The interruption is refused and the attempt is
    // reported.
    d->setFlag(104);
    captureReports();
    EXPECT_FALSE(d->interruptAction());
    EXPECT_NE(reports().find("時間停止技をクラック"), std::string::npos);
}

// endActionState runs twice on the same character. The first call finds flag 6 but no running
// action, so it resets the small per-action values and keeps the ability name and flags 58 and
// 153. After markActionRunning the second call clears those too.
TEST_F(ActionTest, EndingTheActionStateCleansUpOnlyARunningAction) {
    BattleChara* c = make();
    c->currentAbilityName = name("one");
    c->setFlag(6);
    c->setFlag(58);
    c->setFlag(153);
    // Both values are set away from their resting state, -1 and 0, so the checks below can see the
    // reset happen.
    c->actionMotionSlot = 9;
    c->shortcutOutCount = 3;
    c->endActionState();
    EXPECT_EQ(c->currentAbilityName, name("one"));
    EXPECT_EQ(c->testFlag(58), 1);
    EXPECT_EQ(c->testFlag(153), 1);
    EXPECT_EQ(c->testFlag(6), 0);
    EXPECT_EQ(c->actionMotionSlot, -1);
    EXPECT_EQ(c->shortcutOutCount, 0);
    c->markActionRunning();
    // Sets the low 20 bits. The end of a running action leaves 0xff, so bits 8 to 19 are cleared
    // and the low byte survives. The cleared part includes bit 12 and up, where the chain count is
    // kept.
    c->motionWord = 0xfffffu;
    c->endActionState();
    EXPECT_TRUE(c->currentAbilityName.isEmpty());
    EXPECT_EQ(c->testFlag(58), 0);
    EXPECT_EQ(c->testFlag(153), 0);
    EXPECT_EQ(c->testFlag(7), 0);
    EXPECT_EQ(c->motionWord, 0xffu);
}

// State 0 accepts a new action even when strict and with an entry reserved. States 14 and 19
// accept one with the chain open, but not when strict; 14 also refuses while something is
// reserved. State 18 refuses despite an open chain, and 24 refuses with it closed.
TEST_F(ActionTest, WhoMayTakeANewAction) {
    struct Case {
        std::int32_t state;
        bool strict;
        bool cancellable;
        bool reserved;
        bool answer;
    };
    const Case cases[] = {
        {0, true, false, true, true},    {1, false, false, false, true}, {14, false, true, true, false},
        {14, false, true, false, true},  {14, true, true, false, false}, {19, true, true, false, false},
        {19, false, true, false, true},  {24, false, false, false, false}, {18, false, true, false, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setActionState(k.state, true);
        if (k.cancellable) c->setFlag(61);  // chain open
        // Reserved after the state is set, so the entry is pending at the moment of the question,
        // as it would be for a second input during an action.
        if (k.reserved) reserveOne(c);
        EXPECT_EQ(c->canTakeNewAction(k.strict), k.answer) << k.state << " strict " << k.strict;
        battle_->releaseBattleChara(c->getHandle());
    }
}

// Entering the stance turns the style entries 171 and 175 into the statuses "aab171" and "aab175".
// Entering again, this time with true, must not stack them, so two entries are expected and not
// four.
TEST_F(ActionTest, TheGuardStanceAppliesItsStatusesOnce) {
    BattleChara* c = make();
    c->setFlag(1);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[0].add(171, 20, 0, FixedName{}, name("g171"));
    c->styleParam->styleTable[0].add(175, 30, 0, FixedName{}, name("g175"));
    c->enterGuardStance(false);
    c->enterGuardStance(true);
    EXPECT_EQ(c->testFlag(58), 1);
    EXPECT_EQ(c->testFlag(59), 1);
    std::int32_t count = 0;
    for (const BattleCharaStatusEffect* s = c->param.statusList().head; s != nullptr; s = s->next) ++count;
    EXPECT_EQ(count, 2);
    ASSERT_NE(c->param.findStatusEffect(name("aab171")), nullptr);
    ASSERT_NE(c->param.findStatusEffect(name("aab175")), nullptr);
    // The style values are scaled by 100 and the second is negated: 20 becomes 2000, and 30
    // becomes -3000.
    EXPECT_EQ(c->param.findStatusEffect(name("aab171"))->mods[0].base, 2000);
    EXPECT_EQ(c->param.findStatusEffect(name("aab175"))->mods[0].base, -3000);
    // Leaving answers 1 and removes both statuses. A second call finds no stance and hands its own
    // argument back, which is why a value other than 1 is passed.
    EXPECT_EQ(c->leaveGuardStance(7), 1);
    EXPECT_EQ(c->param.statusList().head, nullptr);
    EXPECT_EQ(c->testFlag(59), 0);
    EXPECT_EQ(c->leaveGuardStance(7), 7);
}

// Nine clips arrive with the values 16, 1, 2 and so on up to 8. The first eight are stored, so
// index 7 holds 7; the ninth, value 8, is dropped and reported once. An overrun of the array is
// avoided by refusing the value, not by overwriting an old one.
TEST_F(ActionTest, ShortcutOutClipsKeepEightValues) {
    BattleChara* c = make();
    c->setFlag(1);
    c->setFlag(153);
    captureReports();
    for (std::int32_t i = 0; i < 9; ++i) c->onShortCutOutClip(i == 0 ? 16 : i);
    EXPECT_EQ(c->shortcutOutCount, 8);
    EXPECT_EQ(c->shortcutOutValues[0], 16);
    EXPECT_EQ(c->shortcutOutValues[7], 7);
    // The slot was set by the first clip, 16, and the smaller values that followed left it alone.
    EXPECT_EQ(c->actionMotionSlot, 16);
    EXPECT_EQ(db::test::count(reports(), "ショートカットアウトクリップが8回以上呼ばれました。"), 1u);
    BattleChara* d = make();
    d->setFlag(1);
    d->setFlag(153);
    // With flag 158 the clip no longer changes the motion slot, yet flag 15 is still set. The
    // chain rules read that flag as a sign that a clip was met.
    d->setFlag(158);
    d->onShortCutOutClip(16);
    EXPECT_EQ(d->actionMotionSlot, -1);
    EXPECT_EQ(d->testFlag(15), 1);
}

// At full HP with no ailment nothing helps, not even the two type 6 rows. The checks then change
// one thing at a time: first a curable status, then lost HP.
TEST_F(ActionTest, WhatADamageSourceWouldDoForTheCharacter) {
    BattleChara* c = make();
    auto row = [](const char* n) { return db::BattleDamageSourceInfo(name(n)); };
    EXPECT_FALSE(c->wouldBenefitFrom(row("heal")));
    EXPECT_FALSE(c->wouldBenefitFrom(row("cure")));
    EXPECT_FALSE(c->wouldBenefitFrom(row("hurt")));
    std::int32_t id = -1;
    // The new status id comes back through the first argument; it starts at -1, so the ASSERT
    // below proves that the status was really applied. The second output may be null.
    c->applyStatusByName(&id, nullptr, name("curable"), 5000, 0, 0, -1, FixedName{}, 1, false, 1.0f);
    ASSERT_NE(id, -1);
    // HP is still full here, so the benefit comes from the status alone.
    EXPECT_TRUE(c->wouldBenefitFrom(row("cure")));
    c->setHp(500);
    EXPECT_TRUE(c->wouldBenefitFrom(row("heal")));
}

// Flag 63 blocks an ability whose row sets u1TgPain. It stays set for the whole first half, and
// either flag 169 or a value of 100 in parameter 11 lifts the block.
TEST_F(ActionTest, BlockedAndOutrankedAbilities) {
    BattleChara* c = make();
    const db::BattleAbilityInfo pain(name("pain"));
    EXPECT_FALSE(c->isAbilityBlocked(pain));
    c->setFlag(63);
    EXPECT_TRUE(c->isAbilityBlocked(pain));
    c->setFlag(169);
    EXPECT_FALSE(c->isAbilityBlocked(pain));
    // The first exemption is removed before the second is tried; otherwise the last check would
    // pass without parameter 11 playing any part.
    c->clearFlag(169);
    c->param.setValue(11, kLayerBase, 100);
    // Parameter 11 was changed in its base layer, and the recompute follows so that the value in
    // effect takes it in.
    c->param.recompute(11);
    EXPECT_FALSE(c->isAbilityBlocked(pain));

    struct Case {
        const char* current;
        std::int32_t state;
        bool flag159;
        bool outranked;
    };
    // The current ability has level 3. Level 5 outranks it in state 0; in state 15 that also takes
    // an air replacement in the row, which "lv3air" has. Flag 159 forbids it, and a name without a
    // row is never outranked.
    const Case cases[] = {{"lv3", 0, false, true},    {"lv3", 15, false, false}, {"lv3air", 15, false, true},
                          {"lv3", 0, true, false},    {"nothing", 0, false, false}};
    for (const Case& k : cases) {
        BattleChara* d = make();
        d->currentAbilityName = name(k.current);
        d->setActionState(k.state, true);
        if (k.flag159) d->setFlag(159);
        EXPECT_EQ(d->isOutrankedBy(5), k.outranked) << k.current << " " << k.state;
        // An equal level is not enough: 3 against 3 fails in every case, including those where 5
        // succeeds.
        EXPECT_FALSE(d->isOutrankedBy(3)) << k.current;
        battle_->releaseBattleChara(d->getHandle());
    }
}

// The two forced modes use flags 38 and 137, and switching one on switches the other off.
// isForcedAi still answers true after the change to the second mode, so it covers more than flag
// 38.
TEST_F(ActionTest, ForcedModesExcludeEachOtherAndInvincibilityGoesBySide) {
    BattleChara* c = make();
    // A non-zero order is planted so that its clearing by the forced mode can be seen.
    c->controlledOrder[0] = 9;
    c->setSecondForcedMode(true);
    c->setForcedAi(true);
    EXPECT_EQ(c->testFlag(38), 1);
    EXPECT_EQ(c->testFlag(137), 0);
    EXPECT_EQ(c->controlledOrder[0], 0);
    c->setSecondForcedMode(true);
    EXPECT_EQ(c->testFlag(38), 0);
    EXPECT_TRUE(c->isForcedAi());

    // Flag 0 marks the controlled character. In group 0 it follows the Pc switch and the others
    // follow the Member switch; group 1 follows the Enemy switch. A switch for a different side
    // has no effect.
    struct Case {
        std::int32_t group;
        bool controlled;
        std::uint32_t on;
        bool invincible;
    };
    const Case cases[] = {
        {0, true, kDebugMutekiPcSwitch, true},       {0, true, kDebugMutekiMemberSwitch, false},
        {0, false, kDebugMutekiMemberSwitch, true},  {1, false, kDebugMutekiEnemySwitch, true},
        {1, false, kDebugMutekiMemberSwitch, false}, {0, false, 0, false},
    };
    for (const Case& k : cases) {
        BattleChara* d = make(k.group);
        if (k.controlled) d->setFlag(0);
        setDebugOptionBits(kDebugBattleWord, k.on, true);
        EXPECT_EQ(d->isDebugInvincible(), k.invincible) << k.group << k.controlled << k.on;
        // The switch is global, so it is turned off before the next round; otherwise several would
        // be on together and the negative cases would fail.
        setDebugOptionBits(kDebugBattleWord, k.on, false);
        battle_->releaseBattleChara(d->getHandle());
    }
}

// A status that is applied leaves a mark in statusHistory, while a dead character, flag 4, takes
// none.
TEST_F(ActionTest, TheStatusEntryPointKeepsTheHistory) {
    BattleChara* c = make();
    std::int32_t id = 0, check = 0;
    EXPECT_NE(c->applyStatusByName(&id, &check, name("sys54"), 1000, 0, 0, -1, FixedName{}, 1, false, 1.0f), -1);
    // System index 54 sets bit 34 of the history. The constant is widened to 64 bits first,
    // because shifting a 32-bit 1 by 34 is undefined.
    EXPECT_EQ(c->statusHistory, std::uint64_t(1) << 34);
    c->setFlag(4);
    EXPECT_EQ(c->applyStatusByName(&id, &check, name("curable"), 1000, 0, 0, -1, FixedName{}, 1, false, 1.0f), -1);
    // The id was left over from the first call, so -1 here shows that a refusal also writes the
    // output.
    EXPECT_EQ(id, -1);
}

// Flag 52 stands for the loaded script. Without it events 11 and 12 stop before the services, and
// event 12 answers 0; the value call goes through regardless.
TEST_F(ActionTest, ScriptEventsNeedTheLoadedScriptExceptTheValueCall) {
    BattleChara* c = make();
    c->callScriptEvent11(1, 2, 3, 4);
    EXPECT_EQ(c->callScriptEvent12(5, 6, 7), 0);
    EXPECT_TRUE(services_.calls.empty());
    EXPECT_EQ(c->callScriptEventValue(36, 9, 0, 0, 0), 10);
    c->setFlag(52);
    c->callScriptEvent11(1, 2, 3, 4);
    EXPECT_EQ(c->callScriptEvent12(5, 6, 7), 6);
    // The log starts with the value call, event 36 with four values, which proves that the two
    // earlier calls never arrived. Event 11 passes four values and event 12 three.
    EXPECT_EQ(services_.calls, (std::vector<std::int32_t>{3604, 1104, 1203}));
}

// The overheat and the movement hold end in every case. Leaving the battle mode needs more: group
// 0, costs returned, battle flag 11 clear and an actor whose action code is not 0. The first case
// meets all of these, and each later one breaks one.
TEST_F(ActionTest, TheEndOfABattleEndsOverheatAndLeavesTheBattleMode) {
    struct Case {
        const char* what;
        std::int32_t group;
        std::int32_t costReturn;
        bool flag11;
        std::int32_t actionCode;
        bool leaves;
    };
    const Case cases[] = {
        {"a party member still acting", 0, 1, false, 3, true},
        {"an enemy", 1, 1, false, 3, false},
        {"costs not returned", 0, 0, false, 3, false},
        {"battle flag 0x800", 0, 1, true, 3, false},
        {"an actor at rest", 0, 1, false, 0, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make(k.group);
        c->sceneObjectHandle = 5;
        c->setFlag(149);
        c->overheatAmount = 700;
        c->overheatRatio = 0.5f;
        c->setFlag(8);
        battle_->costReturnMode = k.costReturn;
        battle_->setFlag(11, k.flag11);
        services_.actionCode = k.actionCode;
        services_.layers.clear();
        // Drains the commands posted so far, so that the count below covers cleanUpAfterBattle and
        // nothing from the setup.
        scene::testing::takeCommands();
        c->cleanUpAfterBattle();
        EXPECT_EQ(c->testFlag(149), 0) << k.what;
        EXPECT_EQ(c->overheatAmount, 0) << k.what;
        EXPECT_EQ(c->overheatRatio, 0.0f) << k.what;
        EXPECT_EQ(c->testFlag(8), 0) << k.what;  // the movement hold released
        // Ending the overheat sends 142 (2, 0) once; leaving the battle mode sends it again.
        std::int32_t modeOff = 0;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.object == 5 && call.number == 142 && call.values[0] == 2 && call.values[1] == 0)
                ++modeOff;
        EXPECT_EQ(modeOff, k.leaves ? 2 : 1) << k.what;
        EXPECT_EQ(services_.layers.size(), k.leaves ? 1u : 0u) << k.what;
        if (k.leaves && !services_.layers.empty()) {
            // Object 5 with layer 2 switched off, in the signed form that the services log.
            EXPECT_EQ(services_.layers[0], std::make_pair(5, -2)) << k.what;
        }
        // The object number was made up for the test. It is taken away again so that the release
        // does not act on a scene object that was never created.
        c->sceneObjectHandle = -1;
        battle_->releaseBattleChara(c->getHandle());
    }
    battle_->setFlag(11, false);
    battle_->costReturnMode = 0;
}

// Checks that no command 99 is posted, whether the value is given to the characters directly or
// through the battle's entry point. The handles -1 and 0x7fff0001 belong to no character and must
// pass without effect.
TEST_F(ActionTest, APropSpanValueReachesNoActorWhileTheStylesAllowNone) {
    // The styles keep no allowance yet, so neither the leader nor anyone else passes it on;
    // the battle's entry point takes only live characters.
    BattleChara* leader = make();
    BattleChara* member = make();
    leader->setFlag(1);
    leader->sceneObjectHandle = 5;
    member->sceneObjectHandle = 6;
    for (std::int32_t style : {-1, 0, 1, 2}) EXPECT_FALSE(db::isActionPropAllowed(style)) << style;
    scene::testing::takeCommands();
    leader->applyPropSpanValue(2.5f);
    member->applyPropSpanValue(2.5f);
    BattleApi::setActionPropSpan(leader->getHandle(), 2.5f);
    BattleApi::setActionPropSpan(-1, 2.5f);
    BattleApi::setActionPropSpan(0x7fff0001, 2.5f);
    for (const scene::SceneApiCall& call : scene::testing::takeCommands()) EXPECT_NE(call.number, 99);
    leader->sceneObjectHandle = -1;
    member->sceneObjectHandle = -1;
}

// Without a reachable target nothing is posted. With one, a single command 137 goes to the acting
// character's object and carries the target's position as it is.
TEST_F(ActionTest, PlacingAtTheTargetAimsTheActorAtTheTargetsPoint) {
    BattleChara* c = make();
    BattleChara* t = make(1);
    c->sceneObjectHandle = 5;
    t->sceneObjectHandle = 6;
    services_.positions[5] = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
    services_.positions[6] = Varn::Kiva::Engine::Math::Vector(3.0f, 0.5f, 4.0f, 1.0f);
    scene::testing::takeCommands();
    const db::BattleAbilityInfo ability(name("one"));
    c->placeAtTargetPoint(ability, -1);
    c->placeAtTargetPoint(ability, 0x7fff0001);  // gone
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    c->placeAtTargetPoint(ability, t->getHandle());
    const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, 5);
    EXPECT_EQ(posted[0].number, 137);
    EXPECT_EQ(posted[0].values[0], 0);
    // The point is passed unscaled and with its height. A unit direction over the ground would
    // have been 0.6 and 0.8 instead of 3 and 4.
    EXPECT_FLOAT_EQ(posted[0].vectors[1].x, 3.0f);
    EXPECT_FLOAT_EQ(posted[0].vectors[1].y, 0.5f);
    EXPECT_FLOAT_EQ(posted[0].vectors[1].z, 4.0f);
    c->sceneObjectHandle = -1;
    t->sceneObjectHandle = -1;
}

}  // namespace
}  // namespace vireo::battle::test
