// The Qvt gauge, the payment of executed abilities and the gauge changes of the ability
// routines, on characters of a battle main object over ability, status and constant rows
// written by vireo-pack's sheet writer.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/sound/GeneralSe.h>
#include <gtest/gtest.h>
#include <util/lib_gf/PlayLog.h>

#include <random>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// Replaces chance with a number the test picks and counts the notices of gauge spending, so that
// random costs and spend events can be checked exactly.
class QvtServices : public BattleServices {
public:
    // The modulo keeps the chosen roll inside the asked range, and a count of 0 or less answers 0
    // instead of dividing by it.
    std::int32_t randomIndex(std::int32_t count) override { return count > 0 ? roll % count : 0; }
    void onGaugeSpent() override { ++spent; }
    std::int32_t roll = 0;
    std::int32_t spent = 0;
};

std::int32_t playLog(const char* n) {
    const Gf::PlayLogParamHashNode* node = PlayLogParamTable::instance().find(n);
    return node != nullptr ? node->getInt() : 0;
}

// Holds one battle per test with helpers that bring a character to a given gauge and an ability to
// the executing list. Three scales meet here: ability rows and the queue count points, qvt counts
// hundredths of a point, and style gauges count 10000 to a point. Twelve points are 1200 and
// 120000.
class QvtTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Costs are in points. A count of -1 takes the whole gauge, "rnd" adds a random part, and
        // "stay" costs nothing at the start but 10 points a second while it runs. The "gp" and
        // "item" rows are paid from other stocks than the gauge.
        addSheet("r_bt_ability",
                 {{"q12", {{"u8AbilityKind", "2"}, {"i17QvtCount", "12"}, {"u1SeqParts", "1"}}},
                  {"q10", {{"u8AbilityKind", "2"}, {"i17QvtCount", "10"}, {"u1SeqParts", "1"}}},
                  {"rnd", {{"u8AbilityKind", "2"}, {"i17QvtCount", "12"}, {"i12AtRnd", "5"}}},
                  {"whole", {{"u8AbilityKind", "2"}, {"i17QvtCount", "-1"}}},
                  {"stay", {{"u8AbilityKind", "9"}, {"i17QvtCount", "0"}, {"i12QvtStayCount", "10"},
                            {"u1QvtOverHeat", "1"}}},
                  {"gp", {{"u8AbilityKind", "16"}, {"i17QvtCount", "30"}}},
                  {"item", {{"u8AbilityKind", "22"}, {"i17QvtCount", "0"}}}});
        addSheet("r_status_eff", {{"k26", {{"i16SysIdx", "26"}, {"i16GroupNo", "26"}}},
                                  {"s10", {{"i16SysIdx", "10"}, {"i16GroupNo", "10"}}},
                                  {"s11", {{"i16SysIdx", "11"}, {"i16GroupNo", "11"}}}});
        // The row names the two statuses that an automatic ability of kind 152 gives. The
        // threshold and the length are not here; the test passes them when it adds the entry to
        // the style table.
        addSheet("r_btautoablty", {{"ward", {{"u9AutoAblKind", "152"}, {"sAutoAblArgStr0", "s10"},
                                             {"sAutoAblArgStr1", "s11"}}}});
        // An overheat as large as the shortfall.
        addSheet("r_bt_const", {{"fQvtOhCoef", {{"ffVal", "1"}}}, {"fQvtOhBase", {{"ffVal", "0"}}}});
        // The debug word is shared by the whole process and leader() changes it, so its value is
        // kept for TearDown before a test can touch it.
        optionWord_ = debugOptionWord(kDebugBattleQvtWord);
        setBattleServices(&services_);
        battle_ = createBattleMain();
        battle_->currentStyle = 0;
        PlayLogParamTable::instance().clear();
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        // Only the test of GP payments creates the party manager, so it is destroyed here just
        // when it exists.
        if (db::DatabasePartyManager::instance() != nullptr) db::DatabasePartyManager::destroyInstance();
        // Setting bits adds to those already on. All are cleared first, otherwise a switch turned
        // on by leader() would survive into the tests that follow.
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
        setDebugOptionBits(kDebugBattleQvtWord, optionWord_, true);
        PlayLogParamTable::instance().clear();
        DbSheetTest::TearDown();
    }
    BattleChara* make(std::int32_t qvt = 5000, std::int32_t max = 10000) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->qvt = qvt;
        c->maxQvt = max;
        // maxQvt is written directly, so the queue has to be given its own limit, in points: 10000
        // hundredths are 100.
        c->abilityQueue.setQvtLimit(max / 100);
        return c;
    }
    // The leader with the single gauge ("style_qvt" off).
    BattleChara* leader(std::int32_t qvt = 5000, std::int32_t max = 10000) {
        // The switch works on the shared option word, not on this character. A test that goes on
        // to need style gauges has to clear it first, as the loops over cases do at the end of
        // each round.
        setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, true);
        BattleChara* c = make(qvt, max);
        c->setFlag(1);
        return c;
    }
    // The leader with its three style gauges, each at value of max.
    BattleChara* styleLeader(std::int32_t value, std::int32_t max, std::int32_t rate) {
        BattleChara* c = make();
        c->setFlag(1);
        // The commas make the three assignments one statement, so all of them run for each gauge.
        // qvt keeps the 5000 from make(), which lets a test show that the single gauge was left
        // alone.
        for (BattleChara::StyleGauge& g : c->styleGauges) g.value = value, g.max = max, g.ratePerSecond = rate;
        return c;
    }
    // Puts the ability in the executing list as the current ability.
    void execute(BattleChara* c, const char* ability) {
        // An ability passes from requested to reserved to executing, and each step takes up what
        // the one before left, so the order is fixed. An ASSERT that fails here returns from the
        // helper only.
        ASSERT_EQ(c->abilityQueue.request(name(ability), 0, 0, -1, -1, 0, -1), 1);
        c->abilityQueue.setUncheckedReserve(true);
        ASSERT_EQ(c->abilityQueue.reserve(c->getQvtUnits()), 1);
        bool full = false;
        c->abilityQueue.beginExecution(&full);
        // The payment is tested without executeAbility, so the current name is filled in by hand
        // to match the executing entry.
        c->currentAbilityName = name(ability);
    }
    void applyStatus(BattleChara* c, const char* status) {
        db::StatusEffectInfo row;
        ASSERT_TRUE(row.assign(name(status)));
        std::int32_t id = -1, check = 0, length = 100000;
        c->param.applyStatusEffectRow(&id, &check, row, &length, 0, battle_->battleTimeMs, -1, FixedName{}, 0, false,
                                      1.0f);
        // Checks for status 26 by number, so this helper suits just the "k26" row. The long
        // duration of 100000 keeps it from running out during a test.
        ASSERT_TRUE(c->statusActive(26));
    }
    QvtServices services_;
    BattleMain* battle_ = nullptr;
    std::uint32_t optionWord_ = 0;
};

TEST_F(QvtTest, PaymentTakesTheExecutingCostFromTheRightGauge) {
    struct Case {
        const char* what;
        bool isLeader;
        std::int32_t flag;  // set before paying, -1 none
        std::int32_t button;
        std::int32_t qvt;
        std::int32_t shared;
        std::int32_t total;
        bool reported;
    };
    // Twelve points are 1200, so 5000 falls to 3800, or the shared 10000 to 8800. With flag 20 or
    // 131 neither gauge moves. Whoever pays, the reservation must be back at 0 and flag 131
    // cleared for the next ability.
    const Case cases[] = {
        {"a member pays 12 points", false, -1, -1, 3800, 10000, 0, false},
        {"the shared gauge pays", false, 148, -1, 5000, 8800, 0, false},
        {"free Qvt", false, 20, -1, 5000, 10000, 0, false},
        {"already paid", false, 131, -1, 5000, 10000, 0, false},
        {"the leader counts and reports an ability off any button", true, -1, -1, 3800, 10000, 1200, true},
        {"a button ability is not reported", true, -1, 2, 3800, 10000, 1200, false},
    };
    for (const Case& k : cases) {
        PlayLogParamTable::instance().clear();
        // The battle outlives the cases, so the shared gauge is filled again for each; otherwise
        // the case that pays from it would lower the starting point of the rest.
        battle_->sharedGauge = 10000;
        BattleChara* c = k.isLeader ? leader() : make();
        if (k.flag != -1) c->setFlag(k.flag);
        c->actionButton = std::int8_t(k.button);
        execute(c, "q12");
        captureReports();
        c->payAbilityCost(false);
        EXPECT_EQ(c->qvt, k.qvt) << k.what;
        EXPECT_EQ(battle_->sharedGauge, k.shared) << k.what;
        EXPECT_EQ(playLog("battle.qvtTotal"), k.total) << k.what;
        EXPECT_EQ(db::test::count(reports(), "QVTを消費しているがボタンアビリティではないです。<q12>"), k.reported ? 1u : 0u)
            << k.what;
        EXPECT_EQ(c->abilityQueue.getReservedQvt(), 0) << k.what;
        EXPECT_EQ(c->testFlag(131), 0) << k.what;
        battle_->releaseBattleChara(c->getHandle());
        // Turns off the switch a leader case may have set, so that the next character is made
        // under the same options as the first.
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
    }
}

TEST_F(QvtTest, TheRandomExtraTheWholeGaugeAndAHeldExecution) {
    BattleChara* c = make();
    // The roll adds 3 points to the 12 of the row, so 15 points or 1500 are taken.
    services_.roll = 3;
    execute(c, "rnd");
    c->payAbilityCost(false);
    EXPECT_EQ(c->qvt, 5000 - 1500);
    EXPECT_FALSE(c->wholeGaugeSpent);
    // A skipped gauge still finishes; flag 27 keeps the execution open.
    c->abilityQueue.dropFinished(0);
    execute(c, "q10");
    c->setFlag(27);
    // The argument true leaves the gauge at 3500. Flag 27 also keeps the entry unfinished, so its
    // 10 points remain reserved and have to be cancelled before the next ability is run.
    c->payAbilityCost(true);
    EXPECT_EQ(c->qvt, 3500);
    EXPECT_EQ(c->abilityQueue.getReservedQvt(), 10);
    EXPECT_EQ(c->abilityQueue.finishedCount, 0);
    c->abilityQueue.cancelAll(0);
    c->clearFlag(27);
    execute(c, "whole");
    // A count of -1 takes whatever is there, 3500 at this point, and sets wholeGaugeSpent, which
    // the "rnd" payment had left false.
    c->payAbilityCost(false);
    EXPECT_TRUE(c->wholeGaugeSpent);
    EXPECT_EQ(c->qvt, 0);
}

TEST_F(QvtTest, ItemAndGpPaymentsFollowTheCostReturnMode) {
    db::DatabasePartyManager::createInstance();
    // The maximum is raised before the amount, so the 100 GP lie within it.
    db::setMaxGp(1000);
    db::setGp(100);
    BattleChara* c = make();
    execute(c, "gp");
    c->payAbilityCost(false);
    EXPECT_EQ(battle_->gpInUse, 30);
    EXPECT_EQ(c->qvt, 5000);  // GP abilities leave the gauge alone
    c->abilityQueue.dropFinished(0);
    battle_->costReturnMode = 1;
    // In return mode the payment gives GP back: 100 and the row's 30 and the 4 passed here as the
    // sixth argument make 134. gpInUse, 30 after the first payment, ends at 0.
    ASSERT_EQ(c->abilityQueue.request(name("gp"), 0, 0, -1, -1, 4, -1), 1);
    ASSERT_EQ(c->abilityQueue.reserve(100), 1);
    bool full = false;
    c->abilityQueue.beginExecution(&full);
    c->payAbilityCost(false);
    EXPECT_EQ(db::getGp(), 134);
    EXPECT_EQ(battle_->gpInUse, 0);
    c->abilityQueue.dropFinished(0);
    battle_->costReturnMode = 0;
    execute(c, "item");
    c->payAbilityCost(false);
    EXPECT_EQ(battle_->usedItemCount, 1);
}

TEST_F(QvtTest, AddQvtByKindOfCharacter) {
    struct Case {
        const char* what;
        bool isLeader;
        std::int32_t qvt;
        std::int32_t amount;
        bool debt;
        bool overheat;
        std::int32_t answer;
        std::int32_t after;
        std::int32_t debtAfter;
        std::int32_t overheatAfter;
        std::int32_t spent;
    };
    // The answer is the change that really happened, not the amount asked for: 300 less 500
    // answers -300. The missing 200 becomes debt, replacing the 50 instead of adding to it, or is
    // discarded, or becomes the leader's overheat. A gauge already at 0 counts as no spend, yet an
    // amount of 0 above it does.
    const Case cases[] = {
        {"a member's debt replaces the older one", false, 300, -500, true, false, -300, 0, 200, 0, 1},
        {"without debt the gauge stops at 0", false, 300, -500, false, false, -300, 0, 50, 0, 1},
        {"nothing added above 0 is a spend", false, 300, 0, false, false, 0, 300, 50, 0, 1},
        {"a rise is no spend", false, 300, 100, false, false, 100, 400, 50, 0, 0},
        {"from 0 nothing is told", false, 0, -10, false, false, 0, 0, 50, 0, 0},
        {"the leader overheats with the shortfall", true, 100, -300, true, true, -100, 0, 50, 200, 1},
        {"the cap", false, 9900, 500, false, false, 100, 10000, 50, 0, 0},
    };
    for (const Case& k : cases) {
        BattleChara* c = k.isLeader ? leader(k.qvt) : make(k.qvt);
        // An old debt of 50 is planted in each case to show whether it is kept or replaced.
        c->qvtDebt = 50;
        services_.spent = 0;
        EXPECT_EQ(c->addQvt(k.amount, k.debt, true, k.overheat, -1), k.answer) << k.what;
        EXPECT_EQ(c->qvt, k.after) << k.what;
        EXPECT_EQ(c->qvtDebt, k.debtAfter) << k.what;
        EXPECT_EQ(c->overheatAmount, k.overheatAfter) << k.what;
        EXPECT_EQ(c->testFlag(149), k.overheatAfter > 0 ? 1 : 0) << k.what;
        // The flag for showing the change at once is set in every case, even where the gauge did
        // not move.
        EXPECT_EQ(c->testFlag(74), 1) << k.what;
        EXPECT_EQ(services_.spent, k.spent) << k.what;
        EXPECT_EQ(c->ratioQvt, c->qvt) << k.what;
        battle_->releaseBattleChara(c->getHandle());
        setDebugOptionBits(kDebugBattleQvtWord, ~0u, false);
    }
    BattleChara* styled = styleLeader(50000, 1000000, 0);
    // With style gauges, 300 hundredths are 3 points or 30000 units, taken from the current
    // style's gauge: 50000 becomes 20000. The answer is 0 and the single gauge keeps its 5000. The
    // last round of the loop cleared the switch, so this mode is active.
    EXPECT_EQ(styled->addQvt(-300, false, false, false, -1), 0);
    EXPECT_EQ(styled->styleGauges[0].value, 20000);
    EXPECT_EQ(styled->qvt, 5000);
}

TEST_F(QvtTest, DebtDelaysRecoveryAndTheLeaderDropsTheExcess) {
    BattleChara* c = make(1000);
    c->qvtRecoveryBase = 100;  // 100 hundredths a second
    c->qvtDebt = 150;
    // Recovery pays the debt before it fills the gauge. The first second's 100 brings 150 down to
    // 50 and adds nothing; the second pays the last 50 and puts the other 50 in the gauge, making
    // 1050.
    c->updateQvt(1000);
    EXPECT_EQ(c->qvt, 1000);
    EXPECT_EQ(c->qvtDebt, 50);
    c->updateQvt(1000);
    EXPECT_EQ(c->qvt, 1050);
    EXPECT_EQ(c->qvtDebt, 0);
    // Frozen gauges stand still.
    battle_->qvtFrozen = true;
    c->updateQvt(1000);
    EXPECT_EQ(c->qvt, 1050);
    battle_->qvtFrozen = false;
    // The leader regains its maximum x ms / 1000: 30 in 3 ms, of which 10 fit.
    BattleChara* l = leader(9990);
    // The log takes the 10 that fitted, not the 30 regained, but the full 3 ms of time.
    l->updateQvt(3);
    EXPECT_EQ(l->qvt, 10000);
    EXPECT_EQ(playLog("battle.qvtRecover"), 10);
    EXPECT_EQ(playLog("battle.qvtRecoverTime"), 3);
    // In action only a kind-9 ability lets the gauge refill.
    l->qvt = 5000;
    l->setFlag(6);
    l->updateQvt(100);
    EXPECT_EQ(l->qvt, 5000);
    EXPECT_EQ(l->recoveryTime, 0);
    // Flag 28 lifts the block that flag 6 puts on recovery during an action: 100 ms then give a
    // tenth of the maximum, 5000 to 6000.
    l->setFlag(28);
    l->updateQvt(100);
    EXPECT_EQ(l->qvt, 6000);
}

// The controlled character's frame plays "magic_qvtfull" once when its gauge comes full (or one
// more queued ability is covered), and not again while it stays full; others play nothing.
TEST_F(QvtTest, TheControlledCharactersGaugeComingFullPlaysTheFullSoundOnce) {
    BattleChara* other = make(9950);
    other->qvtRecoveryBase = 10000;
    BattleChara* c = make(9950);
    c->qvtRecoveryBase = 10000;
    c->setFlag(0);
    sound::testing::takeSound2dCalls();
    // The gauge would gain 1000 in 100 ms, so 9950 fills with room to spare. This character fills
    // exactly like the next one but lacks flag 0, which leaves the flag as the sole reason for its
    // silence.
    other->updateQvt(100);
    EXPECT_EQ(other->qvt, 10000);
    EXPECT_TRUE(sound::testing::takeSound2dCalls().empty()) << "not the controlled character";
    const std::int32_t before = c->gaugeSoundCount;
    c->updateQvt(100);
    // The second update starts with a full gauge. A sound tied to being full, and not to becoming
    // full, would play again here.
    c->updateQvt(100);
    EXPECT_EQ(c->qvt, 10000);
    const auto calls = sound::testing::takeSound2dCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, BattleChara::qvtFullSound);
    EXPECT_STREQ(calls[0].key.c_str(), "magic_qvtfull");
    EXPECT_STREQ(calls[0].set.c_str(), "general");
    EXPECT_EQ(c->gaugeSoundCount, before + 1);
}

TEST_F(QvtTest, AContinuousAbilityDrainsTheSingleGaugeIntoOverheat) {
    BattleChara* c = leader(500);
    c->setFlag(153);
    // The leader would otherwise regain its maximum within this same second and hide the drain.
    c->setFlag(150);  // no recovery this frame
    c->lastAbilityName = name("stay");
    c->currentAbilityName = name("stay");
    // Ten points a second ask for 1000, but 500 are there. The other 500 become the overheat, the
    // continuous state ends (flag 153 off, 158 on), and the log still counts the whole 1000.
    c->updateQvt(1000);  // 10 points a second
    EXPECT_EQ(c->qvt, 0);
    EXPECT_EQ(c->testFlag(149), 1);
    EXPECT_EQ(c->overheatAmount, 500);
    EXPECT_EQ(c->testFlag(153), 0);
    EXPECT_EQ(c->testFlag(158), 1);
    EXPECT_EQ(playLog("battle.qvtTotal"), 1000);
}

TEST_F(QvtTest, StyleGaugesRefillDrainAndKeepTheStatusRule) {
    // Under status 26 only parameter 45 reaches the current gauge.
    BattleChara* c = styleLeader(0, 1000000, 10000);
    // 50 acts as a percentage of the gauge's own rate: half of 10000 in one second is 5000. The
    // two inactive gauges get nothing while the status lasts.
    c->param.setValue(45, kLayerBase, 50);
    c->param.recompute(45);
    applyStatus(c, "k26");
    c->updateStyleGauges(1000);
    EXPECT_EQ(c->styleGauges[0].value, 5000);
    EXPECT_EQ(c->styleGauges[1].value, 0);
    EXPECT_EQ(c->styleGauges[2].value, 0);
    // Without recovery the inactive gauges still refill at 1.25 times their rate.
    BattleChara* d = styleLeader(0, 1000000, 10000);
    d->setFlag(150);
    d->updateStyleGauges(1000);
    EXPECT_EQ(d->styleGauges[0].value, 0);
    EXPECT_EQ(d->styleGauges[1].value, 12500);
    EXPECT_EQ(d->styleGauges[2].value, 12500);
    // A paid continuous ability that empties the current gauge stops at once.
    BattleChara* e = styleLeader(50000, 1000000, 0);
    // The gauge holds 5 points and the ability asks for 10 in this second, so it stops at 0 and
    // does not go negative. A rate of 0 keeps recovery out of the result, and the log counts the
    // full 10 points as 1000.
    e->setFlag(153);
    e->setFlag(131);
    e->lastAbilityName = name("stay");
    e->updateStyleGauges(1000);
    EXPECT_EQ(e->styleGauges[0].value, 0);
    EXPECT_EQ(e->testFlag(153), 0);
    EXPECT_EQ(e->testFlag(158), 1);
    EXPECT_EQ(playLog("battle.qvtTotal"), 1000);
}

TEST_F(QvtTest, ASpendingThresholdFiresOncePerAction) {
    BattleChara* c = styleLeader(500000, 1000000, 0);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Kind 64: at 10 points spent, 5 points back.
    c->styleParam->styleTable[0].allocateList(2);
    c->styleParam->styleTable[0].add(64, 10, 5, FixedName{}, name("refund"));
    // Flag 6 puts the character in an action, the span over which spending is added up.
    c->setFlag(6);
    c->changeStyleGauge(-90000, false, 0);
    // A step of 0 ms lets the thresholds be looked at without time passing. Nine points spent are
    // below the 10 needed, so 410000 stands. The next point crosses the threshold and 400000 gains
    // 50000; the eleventh is past it and gives nothing back.
    c->updateStyleGauges(0);
    EXPECT_EQ(c->styleGauges[0].value, 410000);
    c->changeStyleGauge(-10000, false, 0);
    c->updateStyleGauges(0);
    EXPECT_EQ(c->styleGauges[0].value, 450000);
    c->changeStyleGauge(-10000, false, 0);
    c->updateStyleGauges(0);
    EXPECT_EQ(c->styleGauges[0].value, 440000);
}

// Kind 152: once 20 points are spent in an action, the row's two statuses for 5 seconds, once.
TEST_F(QvtTest, ASpendingThresholdAppliesTheRowsStatuses) {
    BattleChara* c = styleLeader(500000, 1000000, 0);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[0].allocateList(2);
    c->styleParam->styleTable[0].add(152, 20, 5, FixedName{}, name("ward"));
    c->setFlag(6);
    battle_->battleTimeMs = 1000;
    c->changeStyleGauge(-190000, false, 0);
    c->updateStyleGauges(0);
    // Nineteen points are spent so far, one short of the threshold, so neither status may be there
    // yet.
    EXPECT_EQ(c->param.findStatusEffect(name("s10")), nullptr);
    c->changeStyleGauge(-10000, false, 0);
    c->updateStyleGauges(0);
    for (const char* status : {"s10", "s11"}) {
        const BattleCharaStatusEffect* e = c->param.findStatusEffect(name(status));
        ASSERT_NE(e, nullptr) << status;
        EXPECT_EQ(e->startTime, 1000) << status;
        // The entry's third number is in seconds and the duration in milliseconds: 5 becomes 5000.
        EXPECT_EQ(e->duration, 5000) << status;
    }
    // Spending on does not cross it again.
    battle_->battleTimeMs = 2000;
    c->changeStyleGauge(-10000, false, 0);
    c->updateStyleGauges(0);
    EXPECT_EQ(c->param.findStatusEffect(name("s10"))->startTime, 1000);
}

TEST_F(QvtTest, EndingAContinuousAbility) {
    BattleChara* c = make();
    // With nothing running the answer is 2, yet flag 158 is still set. With flag 153 on, the
    // answer is 1, and flag 157 and the channel time are cleared along with it.
    EXPECT_EQ(c->endContinuousAbility(), 2);
    EXPECT_EQ(c->testFlag(158), 1);
    c->setFlag(153);
    c->setFlag(157);
    c->channelTime = 500;
    EXPECT_EQ(c->endContinuousAbility(), 1);
    EXPECT_EQ(c->testFlag(153), 0);
    EXPECT_EQ(c->testFlag(157), 0);
    EXPECT_EQ(c->channelTime, 0);
}

// A thousand frames of requests, reservations, executions and payments on the battle clock:
// the reserved Qvt always equals what the reserved and unpaid executing entries cost.
TEST_F(QvtTest, AThousandFramesKeepTheReservedQvtExact) {
    BattleChara* c = make(2000);
    c->qvtRecoveryBase = 3000;
    // A fixed seed gives the same sequence on each run, so a failing frame can be found again. All
    // decisions draw from this one generator: a draw added or removed changes everything after it.
    std::mt19937 random(7);
    captureReports();
    std::int32_t running = 0;
    for (std::int32_t frame = 0; frame < 1000; ++frame) {
        battle_->advanceTime(16);
        BattleCharaAbilityQueue& q = c->abilityQueue;
        if (random() % 3 == 0) q.request(name(random() % 2 ? "q12" : "q10"), frame, 0, -1, -1, 0, -1);
        if (random() % 50 == 0) q.cancelLast();
        if (random() % 200 == 0) q.cancelAll(1);
        // Reserving goes on even while an ability runs, so the queue holds reserved and executing
        // entries together and the sum below covers both.
        q.reserve(c->getQvtUnits());
        if (running == 0 && q.executing.count == 0 && q.reserved.count > 0) {
            bool full = false;
            q.beginExecution(&full);
            c->currentAbilityName = q.getLastExecutingAbilityName();
            // The ability lasts 1 to 10 frames. The branch below counts down and pays on the frame
            // that reaches 0.
            running = 1 + std::int32_t(random() % 10);
        } else if (running > 0 && --running == 0) {
            // Payment marks the entry as finished, and only then can it be dropped. The executed
            // count is taken afterwards so that it does not pile up from one action to the next.
            c->payAbilityCost(false);
            q.dropFinished(0);
            q.takeExecutedCount(0);
        }
        c->updateQvt(16);
        std::int32_t held = q.reserved.totalCost;
        // Finished entries stand at the front and have already given up their reservation, so the
        // sum starts behind them. An entry that costs 12 adds 12 until it is paid and 0 after.
        for (std::int32_t i = q.finishedCount; i < q.executing.count; ++i) held += q.executing.entries[i].cost;
        ASSERT_EQ(q.getReservedQvt(), held) << "frame " << frame;
        ASSERT_GE(c->qvt, 0);
    }
    EXPECT_EQ(reports().find("リザーブＱＶＴ返却エラー"), std::string::npos);
}

// The same accounting when abilities run the way the frame update runs them: executed (the
// gauge pays), paid at the end of the action, sometimes run again chained after the payment
// (a continuous ability of the leader), and their finished entries dropped as the action ends.
TEST_F(QvtTest, AThousandFramesOfExecutedAbilitiesKeepTheReservedQvtExact) {
    BattleChara* c = make(2000);
    // The maximum as its parameter, which every execution recomputes into the queue's limit.
    c->param.setValue(3, kLayerBase, 10000);
    c->param.recompute(3);
    // 10000 hundredths give a limit of 100 points, the same that make() set by hand, so the later
    // recomputations do not move it.
    ASSERT_EQ(c->abilityQueue.qvtLimit, 100);
    c->qvtRecoveryBase = 3000;
    std::mt19937 random(11);
    captureReports();
    std::int32_t running = 0;
    std::int32_t executed = 0;
    BattleCharaAbilityQueue& q = c->abilityQueue;
    for (std::int32_t frame = 0; frame < 1000; ++frame) {
        battle_->advanceTime(16);
        if (random() % 3 == 0) c->pushAbility(name(random() % 2 ? "q12" : "q10"), frame, 0, -1, -1, false, 0, -1);
        if (random() % 60 == 0) q.cancelLast();
        // Unlike the test before, reservations are made here only between actions.
        if (running == 0) c->reserveQueuedAbilities();
        if (running == 0 && q.reserved.count > 0) {
            bool full = false;
            q.beginExecution(&full);
            // beginExecution must come first, since the name handed to executeAbility is read from
            // the executing list it fills.
            c->currentAbilityName = q.getLastExecutingAbilityName();
            c->executeAbility(c->currentAbilityName, -1, false, false, false);
            ++executed;
            running = 1 + std::int32_t(random() % 10);
        } else if (running > 0 && --running == 0) {
            c->payAbilityCost(false);
            // Running again comes after the payment and before the finished entries are dropped,
            // which is where a cost could be given back twice or not at all. Half of the actions
            // skip it, so both paths are covered.
            if (random() % 2 == 0) c->executeForcedAbility();
            q.dropFinished(1);
            c->endActionState();
        }
        c->updateQvt(16);
        std::int32_t held = q.reserved.totalCost;
        for (std::int32_t i = q.finishedCount; i < q.executing.count; ++i) held += q.executing.entries[i].cost;
        ASSERT_EQ(q.getReservedQvt(), held) << "frame " << frame;
        ASSERT_GE(c->qvt, 0) << "frame " << frame;
        // Requests arrive faster than actions end, so the queue fills up; its entries must still
        // fit the capacity.
        ASSERT_LE(q.getEntryCount(), q.capacity) << "frame " << frame;
    }
    // Guards the test itself: if hardly anything were executed, the checks in the loop would hold
    // without proving much.
    EXPECT_GT(executed, 20);
    // The sums could agree at the end of a frame even if a return inside it had gone wrong, so the
    // captured reports are searched as well.
    EXPECT_EQ(reports().find("リザーブＱＶＴ返却エラー"), std::string::npos);
}

}  // namespace
}  // namespace vireo::battle::test
