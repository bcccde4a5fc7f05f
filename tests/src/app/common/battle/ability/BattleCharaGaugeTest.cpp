// Gauge readings, overheat, HP bands, command seals and the hit-point carry of battle
// characters, over constant rows written by vireo-pack's sheet writer, with the HUD stand-in
// and the sound calls read back.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>
#include <gtest/gtest.h>
#include <util/lib_gf/PlayLog.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;

// Stands in for the battle's services: it answers one motion slot from a field the test sets and
// keeps the last status-icon list it was handed. Fields start at -1, so a test can tell that no
// list has arrived yet.
class SoundServices : public BattleServices {
public:
    // Index 0 gives motionSlot0 and any other index gives -1. The break-state test changes
    // motionSlot0 between 0 and 1 to decide whether actor commands are posted.
    std::int32_t actorMotionSlot(std::int32_t, std::int32_t index) override { return index == 0 ? motionSlot0 : -1; }
    void hudMemberStatusIcons(std::int32_t slot, const FixedName* effects, const std::int32_t*, std::int32_t count,
                              std::int32_t handle) override {
        iconSlot = slot;
        iconHandle = handle;
        // The list is rebuilt on each call, so iconNames holds the latest row and not a history.
        // Names are copied into strings because the effects array belongs to the caller and may be
        // gone when the test compares.
        iconNames.clear();
        for (std::int32_t i = 0; i < count; ++i) iconNames.emplace_back(effects[i].c_str());
    }
    std::int32_t motionSlot0 = 0;
    std::int32_t iconSlot = -1, iconHandle = -1;
    std::vector<std::string> iconNames;
};

// The 2-D sounds played since the last call, as set/key.
std::vector<std::string> sounds2d() {
    std::vector<std::string> out;
    for (const sound::Sound2dCall& c : sound::testing::takeSound2dCalls())
        out.push_back(std::string(c.set.c_str()) + "/" + c.key.c_str());
    return out;
}

std::int32_t playLog(const char* n) {
    // A counter that was never written has no node and reads as 0. SetUp and TearDown both clear
    // the table, so the counts start from nothing in each test.
    const Gf::PlayLogParamHashNode* node = PlayLogParamTable::instance().find(n);
    return node != nullptr ? node->getInt() : 0;
}

// Gives each test a fresh battle over the same small set of rows. Expected numbers throughout the
// tests derive from the constants written in SetUp and from the 1000 hit points and 10000 Qvt that
// make() hands out.
class GaugeTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The single spec row supplies the HUD name and one resistance. u8StatusDef0 is what
        // getSpecStatusResistance(21) answers as 40; the next number, 22, has no column here and
        // reads 0.
        addSheet("r_bt_chspec", {{"c003", {{"sNameStrResID", "name_c003"}, {"u8StatusDef0", "40"}}}});
        addSheet("r_status_eff", {{"s10", {{"i16SysIdx", "10"}, {"i16GroupNo", "10"}, {"u8IconId", "7"}}},
                                  {"s11", {{"i16SysIdx", "11"}, {"i16GroupNo", "11"}, {"u8IconId", "9"}}}});
        // The three band limits are percentages of maximum hit points. Coefficient 1 and base 0
        // leave an overheat as large as the amount asked for, and velocity 0.5 drains half the
        // maximum Qvt in a second, 5000 of 10000.
        addSheet("r_bt_const", {{"iHpRed", {{"ffVal", "20"}}}, {"iHpYellow", {{"ffVal", "50"}}},
                                {"iHpGreen", {{"ffVal", "80"}}}, {"fQvtOhCoef", {{"ffVal", "1"}}},
                                {"fQvtOhBase", {{"ffVal", "0"}}}, {"fQvtOhVel", {{"ffVal", "0.5"}}}});
        setBattleServices(&services_);
        battle_ = createBattleMain();
        battle_->currentStyle = 0;
        PlayLogParamTable::instance().clear();
    }
    void TearDown() override {
        // The battle goes first, while the services it may call are still installed. services_ is
        // a member of the fixture, so the global pointer must be cleared before the fixture dies
        // or it would dangle.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        PlayLogParamTable::instance().clear();
        DbSheetTest::TearDown();
    }
    // Makes a party member (group 0) with full hit points and an empty gauge. With a maximum of
    // 1000, ten hit points are one percent. Qvt is kept in hundredths, so 10000 is 100 points.
    // maxQvt and qvt are written directly, past the clamping of setQvt.
    BattleChara* make() {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->setMaxHp(1000);
        c->setHp(1000);
        c->maxQvt = 10000;
        c->qvt = 0;
        return c;
    }
    // Returns a reference to the live record, so each rows() reads the current state. A test that
    // wants to prove nothing changed must copy a counter first and compare afterwards.
    const BattleUiManager::RowNotices& rows() const { return battle_->uiManager->rowNotices(); }
    SoundServices services_;
    BattleMain* battle_ = nullptr;
};

TEST_F(GaugeTest, HpBandsFollowTheConstantPercentages) {
    struct Case {
        std::int32_t hp, band;
    } cases[] = {{200, 1}, {201, 2}, {500, 2}, {505, 3}, {800, 3}, {805, 4}, {999, 4}, {1000, 5}, {0, 0}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setHp(k.hp);
        EXPECT_EQ(c->updateHpBand(false), k.band) << k.hp;
        EXPECT_EQ(c->getHpBand(), k.band) << k.hp;
    }
}

TEST_F(GaugeTest, HpBandClearsTheCarryThatCanNoLongerApply) {
    BattleChara* c = make();
    // hpFraction holds signed hundredths of a hit point: positive is healing still owed, negative
    // is damage. Kept at full, the 40 would soften a later hit; kept at 0, the -40 would eat into
    // the next heal.
    c->hpFraction = 40;
    c->updateHpBand(true);
    EXPECT_EQ(c->hpFraction, 0);  // full: no heal left to carry
    c->setHp(0);
    c->hpFraction = -40;
    c->updateHpBand(true);
    EXPECT_EQ(c->hpFraction, 0);  // nothing left to lose
}

TEST_F(GaugeTest, OverheatOfTheWholeGaugeDrainsAtTheVelocityAndEndsFull) {
    BattleChara* c = make();
    // The standing position selects the HUD row, which is why the notices below name slot 2.
    c->setStandingPosition(2, true);
    // Reading the sounds empties the record. This call throws away whatever the setup played, so
    // the next comparison sees just the sound of the overheat.
    sounds2d();
    c->startOverheat(10000);
    EXPECT_EQ(c->overheatAmount, 10000);
    EXPECT_EQ(c->testFlag(149), 1);
    EXPECT_TRUE(c->isStopped());
    EXPECT_EQ(rows().overheatState, 3);
    EXPECT_EQ(rows().overheatSlot, 2);
    EXPECT_EQ(sounds2d(), std::vector<std::string>{"general/magic_qvt"}) << "the gauge set from its amount";
    EXPECT_EQ(playLog("battle.qvtOverheat"), 1);

    c->updateOverheat(1000);  // half the maximum a second
    EXPECT_EQ(c->overheatAmount, 5000);
    EXPECT_EQ(c->testFlag(149), 1);
    EXPECT_TRUE(sounds2d().empty());
    // The second half second's worth of drain, 5000, brings the amount to 0 and ends the overheat.
    // The gauge then jumps to its maximum at once instead of refilling from the bottom, and
    // ratioQvt moves with it.
    c->updateOverheat(1000);
    EXPECT_EQ(c->testFlag(149), 0);
    EXPECT_EQ(c->qvt, 10000);
    EXPECT_EQ(c->ratioQvt, 10000);
    EXPECT_EQ(rows().overheatState, 1);
    EXPECT_EQ(sounds2d(), std::vector<std::string>{"general/magic_qvt2"}) << "its time ran out";

    // The counter counts overheats started, whatever their size: 100 adds one just as 10000 did.
    c->startOverheat(100);
    EXPECT_EQ(playLog("battle.qvtOverheat"), 2);
}

TEST_F(GaugeTest, TheSharedGaugeEndsAnOverheatWithEveryGaugeFull) {
    BattleChara* c = make();
    c->setStandingPosition(0, true);  // a HUD row to tell
    c->startOverheat(4000);
    // Entering the shared mode cuts the running overheat short: flag 149 and the remaining 4000
    // are cleared, flag 148 marks the mode, and the character's own gauge is left full, not at the
    // value it had before.
    c->setSharedGaugeMode(true);
    EXPECT_EQ(c->testFlag(149), 0);
    EXPECT_EQ(c->testFlag(148), 1);
    EXPECT_EQ(c->overheatAmount, 0);
    EXPECT_EQ(c->qvt, 10000);
    EXPECT_EQ(rows().overheatState, 1);

    BattleChara* l = make();
    l->setFlag(1);  // the leader's style gauges ("style_qvt" on)
    ASSERT_TRUE(l->inStyleQvtMode());
    l->styleParam = std::make_unique<BattleCharaStyleParam>();
    l->styleParam->styleTable[1].allocateList(2);
    l->styleParam->styleTable[1].add(172, 5, 0, FixedName{}, FixedName::fromText("aa"));
    // The entry is marked as used by hand so that the refill has something to undo. It sits in
    // table 1 while the battle's current style is 0, which shows that the refill resets entries
    // outside the current style as well.
    l->styleParam->styleTable[1].listItem(0)->word |= ListedAutoAbility::kUsed;
    // Style gauges count in finer units than qvt: 10000 to a point, so 1000000 is 100 points. The
    // start value of 5 is far from full, so a gauge missed by the refill would show.
    for (auto& g : l->styleGauges) g.max = 1000000, g.value = 5;
    l->refillForSharedGauge();
    for (const auto& g : l->styleGauges) EXPECT_EQ(g.value, 1000000);
    EXPECT_FALSE(l->styleParam->styleTable[1].listItem(0)->used());
}

TEST_F(GaugeTest, QvtReadingsClampAndFollowTheSnapshot) {
    BattleChara* c = make();
    c->setQvt(12000);
    EXPECT_EQ(c->qvt, 10000);
    c->setQvt(-5);
    EXPECT_EQ(c->qvt, 0);
    // 2550 hundredths of 10000 are 25.5 percent; the percentage is cut to 25, while the hundredths
    // keep the exact value.
    c->setQvt(2550);
    EXPECT_EQ(c->getQvtHundredths(), 2550);
    EXPECT_EQ(c->getQvtPercent(), 25);
    c->maxQvt = 0;
    // maxQvt was changed directly, so the snapshot behind the readings has to be refreshed before
    // the percentage is asked for. A maximum of 0 must answer 0 and not divide by it.
    c->refreshQvtCache();
    EXPECT_EQ(c->getQvtPercent(), 0);
}

TEST_F(GaugeTest, SplitHpAmountCarriesHundredths) {
    struct Case {
        std::int32_t carry, amount;
        bool invincible;
        // The amount joins the carry, whole hundreds are returned and the rest stays, rounding
        // towards 0. -50 with -150 makes -200, so -2 and nothing left; -150 alone gives -1 and
        // keeps -50. Flag 30 holds a loss back entirely in the carry, but lets healing through: 30
        // with 250 gives 2 and keeps 80.
        std::int32_t whole, carryAfter;
    } cases[] = {{0, -150, false, -1, -50}, {0, -150, true, 0, -150}, {-50, -150, false, -2, 0},
                 {0, 250, false, 2, 50},    {30, 250, true, 2, 80},   {0, 99, false, 0, 99}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->hpFraction = std::int16_t(k.carry);
        if (k.invincible) c->setFlag(30);
        EXPECT_EQ(c->splitHpAmount(k.amount), k.whole) << k.carry << " " << k.amount;
        EXPECT_EQ(c->hpFraction, k.carryAfter) << k.carry << " " << k.amount;
    }
}

TEST_F(GaugeTest, WithheldDamageSaturatesTheCarryInsteadOfWrappingIntoAHeal) {
    BattleChara* c = make();
    c->setFlag(172);
    // Under flag 172 each hit adds -150 to the 16-bit carry and returns nothing. The limit is
    // reached on the 219th hit, since 218 hits make -32700. 400 hits would make -60000, which
    // would turn positive if it wrapped.
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(c->splitHpAmount(-150), 0);
        ASSERT_LE(c->hpFraction, 0) << "hit " << i;
    }
    EXPECT_EQ(c->hpFraction, -32768);
    c->clearFlag(172);
    // With the flag gone, even an amount of 0 releases the stored loss: -32768 divided by 100 is
    // -327 whole hit points, the remainder staying in the carry.
    EXPECT_EQ(c->splitHpAmount(0), -327);
}

TEST_F(GaugeTest, NegativeAmountsGiveNothingWhileBattleFlag26IsSet) {
    BattleChara* c = make();
    c->hpFraction = -20;
    battle_->setFlag(26, true);
    EXPECT_EQ(c->splitHpAmount(-500), 0);
    EXPECT_EQ(c->hpFraction, -20);
    // A loss under battle flag 26 is dropped, not stored, so the carry is still -20 here. The heal
    // is then -20 plus 500, or 480, which gives 4 whole hit points.
    EXPECT_EQ(c->splitHpAmount(500), 4);
    battle_->setFlag(26, false);
}

TEST_F(GaugeTest, SealsSetTheirFlagsAndTheControlledCharactersLocks) {
    BattleChara* c = make();
    // Flag 0 marks the controlled character, whose seals reach the HUD locks. The steps below
    // overlap the two seals on purpose: lifting the physical one must leave the magic lock
    // standing.
    c->setFlag(0);
    c->setPhysicalSeal(true);
    EXPECT_EQ(c->testFlag(63), 1);
    EXPECT_TRUE(rows().physicalLock);
    EXPECT_FALSE(rows().magicLock);
    c->setMagicSeal(true);
    c->setPhysicalSeal(false);
    EXPECT_FALSE(rows().physicalLock);
    EXPECT_TRUE(rows().magicLock);
    c->setMagicSeal(false);
    // The stop seal closes both locks by itself, with neither of the other seals set, and puts the
    // activity mode to 0. Lifting it must undo all three and leave flag 95 clear.
    c->setStopSeal(true);
    EXPECT_EQ(c->getActivityMode(), 0);
    EXPECT_TRUE(rows().physicalLock && rows().magicLock);
    c->setStopSeal(false);
    EXPECT_EQ(c->getActivityMode(), 1);
    EXPECT_EQ(c->testFlag(95), 0);
    EXPECT_FALSE(rows().physicalLock || rows().magicLock);

    // Another character's seals leave the HUD alone.
    const std::int32_t calls = rows().lockCalls;
    BattleChara* other = make();
    other->setPhysicalSeal(true);
    EXPECT_EQ(rows().lockCalls, calls);
}

TEST_F(GaugeTest, CommandsWithheldAndBreakEndOnce) {
    BattleChara* c = make();
    c->setFlag(1);
    // The argument tells whether commands are available: false sets flag 142 and disables them on
    // the HUD, true clears the flag and enables them again.
    c->setCommandsWithheld(false);
    EXPECT_EQ(c->testFlag(142), 1);
    EXPECT_FALSE(rows().commandsEnabled);
    c->setCommandsWithheld(true);
    EXPECT_EQ(c->testFlag(142), 0);
    EXPECT_TRUE(rows().commandsEnabled);

    EXPECT_FALSE(c->isBreakEndReady());
    c->setFlag(116);
    // Asking uses the answer up: a true result clears flag 116, so the very next call says false.
    // A caller that needs the answer twice has to keep it.
    EXPECT_TRUE(c->isBreakEndReady());
    EXPECT_FALSE(c->isBreakEndReady());
}

TEST_F(GaugeTest, TheBreakStateEndsTheActionOnlyWithAFullGauge) {
    struct Case {
        std::int32_t state, qvt, slot;
        bool ready;
        // States 14 and 16 are ready with a full gauge; 13, 17 and 0 are not, and 15 fails for a
        // single hundredth missing. Being ready posts commands 200 and then 140 when the motion
        // slot is 1, and posts none when it is 0.
        std::vector<std::int32_t> posted;
    } cases[] = {{14, 10000, 0, true, {}},      {16, 10000, 1, true, {200, 140}}, {15, 9999, 1, false, {}},
                 {13, 10000, 1, false, {}},     {17, 10000, 1, false, {}},        {0, 10000, 1, false, {}}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->sceneObjectHandle = 77;
        c->breakRecord.slots[0].status = k.state;
        c->qvt = k.qvt;
        services_.motionSlot0 = k.slot;
        // Drops the commands left by making the character, so the list read afterwards comes from
        // the question alone.
        scene::testing::takeCommands();
        EXPECT_EQ(c->isBreakEndReady(), k.ready) << k.state << " " << k.qvt;
        std::vector<std::int32_t> posted;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.object == 77) posted.push_back(call.number);
        EXPECT_EQ(posted, k.posted) << k.state << " " << k.qvt;
        // The one-shot end answers as well, and only once.
        c->setFlag(116);
        EXPECT_TRUE(c->isBreakEndReady());
        EXPECT_EQ(c->testFlag(116), 0);
        // Characters of earlier cases stay in the battle. Giving the handle up keeps 77 with one
        // character at a time, so commands filtered by it belong to the current case.
        c->sceneObjectHandle = -1;
    }
}

TEST_F(GaugeTest, HudRowsByStandingPosition) {
    BattleChara* c = make();
    c->setStandingPosition(2, true);
    c->setFlag(0);
    ASSERT_TRUE(c->specHandle.assign(db::test::name("c003")));
    c->qvt = 2500;
    battle_->battleTimeMs = 700;
    c->registerHudRow();
    const BattleUiManager::HudRow* row = battle_->uiManager->hudRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->leader);
    EXPECT_FALSE(row->aiControlled);
    EXPECT_EQ(row->handle, c->getHandle());
    // The name is a fixed array of characters, so its length is bounded to 16 in case it fills the
    // array without a terminator.
    EXPECT_EQ(std::string(row->name.chars, strnlen(row->name.chars, 16)), "name_c003");
    EXPECT_EQ(row->maxGauges[0], 10000);
    EXPECT_EQ(row->maxHp, 1000);
    EXPECT_EQ(row->gauges[0], 2500);
    EXPECT_EQ(row->gaugeMode, 1);
    EXPECT_EQ(row->time, 700);
    EXPECT_EQ(row->countdown, -1);

    // A new maximum reaches the row; the other kinds only answer.
    c->setMaxHp(1500);
    // The answer tells what became of the notice: 1 for a kind the HUD takes, -1 for kind 0, and,
    // further down, 0 for a character without a row.
    EXPECT_EQ(c->notifyHud(1, 0), 1);
    EXPECT_EQ(row->maxHp, 1500);
    EXPECT_EQ(c->notifyHud(0, 7), -1);
    EXPECT_EQ(c->notifyHud(2, 0), 1);
    c->setMaxHp(1000);
    c->setHp(1000);

    // Flag 74 shows the next change at once, once; an overheat shows its amount.
    c->setFlag(74);
    c->startOverheat(10000);
    c->refreshHudRow();
    EXPECT_EQ(row->gaugeMode, 2);
    EXPECT_EQ(c->testFlag(74), 0);
    // While an overheat runs, the row's first gauge carries overheatAmount, 10000 here, in place
    // of the gauge value it showed before.
    EXPECT_EQ(row->gauges[0], 10000);
    EXPECT_EQ(rows().overheatSlot, 2);

    // A negative standing position has no row: nothing reaches the HUD.
    BattleChara* off = make();
    off->setStandingPosition(-1, true);
    const std::int32_t overheatCalls = rows().overheatCalls;
    off->registerHudRow();
    off->refreshHudRow();
    off->startOverheat(100);
    off->endOverheat();
    EXPECT_EQ(rows().overheatCalls, overheatCalls);
    EXPECT_EQ(off->notifyHud(1, 0), 0);
    BattleChara* enemy = make();
    enemy->setGroup(1);
    enemy->setStandingPosition(3, true);
    EXPECT_EQ(enemy->notifyHud(1, 0), 0);
    EXPECT_EQ(enemy->notifyHud(2, 0), 0);
    // The enemy stands at position 3 but is in group 1, so row 3 must still be blank. The loop
    // below extends this to the remaining rows: a refresh sent to a wrong slot would be counted
    // there.
    EXPECT_EQ(battle_->uiManager->hudRow(3)->maxHp, 0);
    for (std::int32_t slot = 0; slot < BattleUiManager::kHudRowCount; ++slot)
        if (slot != 2) {
            EXPECT_EQ(battle_->uiManager->hudRow(slot)->refreshes, 0) << slot;
        }
}

TEST_F(GaugeTest, EveryChangeOfHitPointsReachesTheRowButHeldOnesDoNot) {
    BattleChara* c = make();
    c->setStandingPosition(1, true);
    ASSERT_TRUE(c->specHandle.assign(db::test::name("c003")));
    c->registerHudRow();
    const BattleUiManager::HudRow* row = battle_->uiManager->hudRow(1);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->hp, 1000);
    // Relative and absolute changes must both reach the row: 1000 less 300 is 700, setHp puts 1,
    // and 250 more makes 251.
    c->changeHp(-300, false);
    EXPECT_EQ(row->hp, 700);
    c->setHp(1);
    EXPECT_EQ(row->hp, 1);
    c->changeHp(250, false);
    EXPECT_EQ(row->hp, 251);
    // Held hit points stay out of the row until they are let go.
    c->setFlag(67);
    c->changeHp(-100, false);
    c->setHp(5);
    EXPECT_EQ(row->hp, 251);
    c->clearFlag(67);
    // An enemy with the same standing position has no row of its own.
    BattleChara* enemy = make();
    enemy->setGroup(1);
    enemy->setStandingPosition(1, true);
    enemy->setHp(3);
    EXPECT_EQ(row->hp, 251);
}

TEST_F(GaugeTest, StatusIconsReachTheRowAndTheTargetViewInOrderOfTimeLeft) {
    const auto apply = [&](BattleChara* c, const char* status, std::int32_t ms) {
        db::StatusEffectInfo row;
        // A failed ASSERT leaves just this lambda, not the test, which carries on with the failure
        // recorded. id starts at -1 and must be replaced, which proves that the effect was really
        // taken.
        ASSERT_TRUE(row.assign(db::test::name(status)));
        std::int32_t id = -1, check = 0, length = ms;
        c->param.applyStatusEffectRow(&id, &check, row, &length, 0, battle_->battleTimeMs, -1, FixedName{}, 0,
                                      false, 1.0f);
        ASSERT_NE(id, -1) << status;
    };
    BattleUiManager& ui = *battle_->uiManager;
    BattleChara* c = make();
    c->setStandingPosition(1, true);
    apply(c, "s10", 5000);
    apply(c, "s11", 2000);
    // Both effects began at time 0, so at 1000 s10 has 4000 left and s11 has 1000. s11 comes first
    // although it was applied second, and its maximum stays the full 2000.
    battle_->battleTimeMs = 1000;
    c->registerHudRow();
    const BattleUiManager::StatusIconList& icons = ui.hudRow(1)->statusIcons;
    ASSERT_EQ(icons.count, 2);
    EXPECT_EQ(std::string(icons.icons[0].name.chars, strnlen(icons.icons[0].name.chars, 16)), "s11");
    EXPECT_EQ(icons.icons[0].icon, 9);
    EXPECT_EQ(icons.icons[0].remaining, 1000);
    EXPECT_EQ(icons.icons[0].maximum, 2000);
    EXPECT_EQ(icons.icons[1].icon, 7);
    EXPECT_EQ(icons.icons[1].remaining, 4000);
    EXPECT_EQ(ui.targetStatusIcons().sends, 0) << "not the target";
    // The row goes on to the HUD with the member's handle.
    EXPECT_EQ(services_.iconSlot, 1);
    EXPECT_EQ(services_.iconHandle, c->handle());
    EXPECT_EQ(services_.iconNames, std::vector<std::string>({"s11", "s10"}));
    // Each effect taken or lost sends the row again.
    ASSERT_TRUE(c->param.removeStatusEffectByName(db::test::name("s11"), 0));
    EXPECT_EQ(services_.iconNames, std::vector<std::string>({"s10"}));
    apply(c, "s11", 1000);  // back, ending when it did
    EXPECT_EQ(services_.iconNames.size(), 2u);

    struct Case {
        const char* what;
        std::int32_t group;
        bool target, asTarget, force;
        // Without asTarget a party member's row is sent, and the view too if flag 34 marks the
        // target. With asTarget the row is skipped and the mark alone decides. force opens the
        // view to an unmarked character, but gives an enemy no row.
        bool row, view;
    } cases[] = {
        {"party member as a row", 0, false, false, false, true, false},
        {"party member shown as target", 0, true, false, false, true, true},
        {"as target without the mark", 0, false, true, false, false, false},
        {"as target with the mark", 1, true, true, false, false, true},
        {"enemy row", 1, false, false, false, false, false},
        {"enemy forced", 1, false, false, true, false, true},
    };
    for (const Case& k : cases) {
        BattleChara* e = make();
        e->setGroup(k.group);
        e->setStandingPosition(3, true);
        apply(e, "s10", 3000);
        if (k.target) e->setFlag(34);
        // The counts are copied after the effect was applied, because taking an effect sends the
        // row as well. All cases share slot 3, so differences are compared, not totals.
        const std::int32_t rowSends = ui.hudRow(3)->statusIcons.sends;
        const std::int32_t viewSends = ui.targetStatusIcons().sends;
        EXPECT_EQ(e->sendStatusIcons(k.asTarget, k.force), 0);
        EXPECT_EQ(ui.hudRow(3)->statusIcons.sends - rowSends, k.row ? 1 : 0) << k.what;
        EXPECT_EQ(ui.targetStatusIcons().sends - viewSends, k.view ? 1 : 0) << k.what;
        if (k.view) {
            EXPECT_EQ(ui.targetStatusIcons().count, 1) << k.what;
        }
    }

    // The target view is refreshed only while it is open and battle flag 26 is clear.
    c->setFlag(34);
    battle_->battleTimeMs = 1500;
    const std::int32_t viewSends = ui.targetStatusIcons().sends;
    // -1 is a value no refresh would write, as a refresh puts the battle time there. It survives
    // the closed view and then battle flag 26; with both obstacles gone it becomes 1500. s11 ends
    // at 2000, hence 500 left.
    ui.targetViewTime = -1;
    c->refreshTargetViewAll();
    EXPECT_EQ(ui.targetViewTime, -1);
    ui.targetViewOpen = true;
    battle_->setFlag(26, true);
    c->refreshTargetView();
    EXPECT_EQ(ui.targetViewTime, -1);
    battle_->setFlag(26, false);
    c->refreshTargetView();
    EXPECT_EQ(ui.targetViewTime, 1500);
    EXPECT_EQ(ui.targetStatusIcons().sends, viewSends + 1);
    EXPECT_EQ(ui.targetStatusIcons().icons[0].remaining, 500);
}

TEST_F(GaugeTest, TheFacadeReadsTheQvtMaximumAndTheStatusRecords) {
    BattleChara* c = make();
    c->param.setValue(3, kLayerBase, 12000);
    // The base value counts once the parameters are recomputed. make() wrote 10000 into maxQvt, so
    // the 12000 read back can be told to come from parameter 3.
    c->param.recomputeAll();
    EXPECT_EQ(c->getQvtMax(), 12000);
    EXPECT_EQ(c->getQvtMaxForPart(), 12000) << "struck on its own body";
    c->setQvtRecoveryBase(35);
    EXPECT_EQ(c->qvtRecoveryBase, 35);

    db::StatusEffectInfo row;
    ASSERT_TRUE(row.assign(db::test::name("s10")));
    std::int32_t id = -1, check = 0, length = 3000;
    c->param.applyStatusEffectRow(&id, &check, row, &length, 0, battle_->battleTimeMs, -1, FixedName{}, 0, false,
                                  1.0f);
    ASSERT_NE(id, -1);
    battle_->battleTimeMs = 1000;
    EXPECT_TRUE(c->hasStatusEffectNamed(db::test::name("s10")));
    EXPECT_FALSE(c->hasStatusEffectNamed(db::test::name("s11")));
    // The effect lasts 3000 from time 0, leaving 2000 at 1000. A status the character does not
    // have answers 0 instead of failing, and removing one a second time answers false.
    EXPECT_EQ(c->getStatusRemainingTimeByName(db::test::name("s10")), 2000);
    EXPECT_EQ(c->getStatusRemainingTimeByName(db::test::name("s11")), 0);
    EXPECT_EQ(c->getPositiveStatusCount(), 1);
    EXPECT_EQ(c->getEnchantCount(), 0);
    EXPECT_TRUE(c->removeStatusEffectByName(db::test::name("s10"), 1));
    EXPECT_FALSE(c->hasStatusEffectNamed(db::test::name("s10")));
    EXPECT_EQ(c->getPositiveStatusCount(), 0);
    EXPECT_FALSE(c->removeStatusEffectByName(db::test::name("s10"), 1));

    // The spec's own resistances, 0 without a spec.
    EXPECT_EQ(c->getSpecStatusResistance(21), 0);
    ASSERT_TRUE(c->specHandle.assign(db::test::name("c003")));
    EXPECT_EQ(c->getSpecStatusResistance(21), 40);
    EXPECT_EQ(c->getSpecStatusResistance(22), 0);
    EXPECT_EQ(c->getSpecStatusResistance(999), 0);

    // The character's own handle, as the battle gave it, is its AI work's owner too.
    EXPECT_EQ(c->ai.ownerHandle(), c->getHandle());
    const std::int32_t own = c->getHandle();
    c->setSelfHandle(own | 0x30000);
    EXPECT_EQ(c->getHandle(), own | 0x30000);
    EXPECT_EQ(c->ai.ownerHandle(), own | 0x30000);
    // The battle registered the character under its first handle, so that is put back before
    // teardown.
    c->setSelfHandle(own);
}

TEST_F(GaugeTest, EnteringDangerTellsTheBattleAndTheActor) {
    BattleChara* c = make();
    c->sceneObjectHandle = 44;
    // Settles the band at full hit points without notices, so the fall to 150 below is a real
    // change of band and not a first reading.
    c->updateHpBand(true);
    scene::testing::takeCommands();
    const auto danger = [] {
        std::vector<std::int32_t> out;
        // Taking the commands empties the list, so each danger() covers what was posted since the
        // one before. Other commands taken with it are dropped.
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (std::string(call.call) == "SetActorDangerDisplay") out.push_back(call.values[0]);
        return out;
    };
    c->setHp(150);
    EXPECT_EQ(c->updateHpBand(false), 1);
    EXPECT_EQ(battle_->dangerNotices, 1);
    EXPECT_EQ(battle_->lastDangerChara, c->getHandle());
    EXPECT_EQ(danger(), std::vector<std::int32_t>{1});
    // 600 of 1000 is outside the lowest band, so the actor's display is switched off with 0. The
    // battle has no matching notice for leaving danger in this test.
    c->setHp(600);
    c->updateHpBand(false);
    EXPECT_EQ(danger(), std::vector<std::int32_t>{0});
    // From 0 hit points straight into danger (a revival) the battle is not told.
    c->setHp(0);
    c->updateHpBand(false);
    EXPECT_TRUE(danger().empty());
    c->setHp(100);
    c->updateHpBand(false);
    EXPECT_EQ(battle_->dangerNotices, 1);
    EXPECT_EQ(danger(), std::vector<std::int32_t>{1});
    // Quiet changes say nothing.
    c->setHp(1000, true);
    c->updateHpBand(true);
    EXPECT_TRUE(danger().empty());
}

}  // namespace
}  // namespace vireo::battle::test
