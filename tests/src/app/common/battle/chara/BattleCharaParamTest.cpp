// A battle character's parameters and statuses over status rows written by vireo-pack's
// sheet writer, with the battle clock driven by hand: the effective value of each class, the
// element classes, endurance and build-up, admission, time, chains, the kind-49 places and
// the debug views.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugOptions.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// Drives a battle character's parameter block through the calls the game makes on it and checks
// the stored layers, result codes, lists and reports afterwards. Each test starts from a fresh
// status sheet and a fresh battle; characters come from that battle, and statuses are looked up by
// row name and applied to the character's param. Time passes when a test writes battleTimeMs and
// then calls update, so the clock must be moved before the update that is meant to notice it.
// Amounts are held in hundredths, so a 7 in a row shows up as 700 in a raw layer. Status and
// endurance records come from one pool owned by the battle, and several tests end by checking that
// the pool is full again.
class BattleCharaParamTest : public db::test::DbSheetTest {
protected:
    // The base fixture goes first because addSheet needs its sheets, and the status sheet is
    // written before the battle exists, so no character is created without its rows.
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_status_eff", statusRows());
        battle_ = createBattleMain();
    }
    // Undoes SetUp in reverse: the battle goes before the sheet fixture beneath it. The config
    // instance and the drawn texts are global, so they are emptied here and one test's difficulty
    // or debug lines cannot reach the next.
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        db::DatabaseConfig::destroyInstance();
        debug::testing::takeDrawnTexts();
        DbSheetTest::TearDown();
    }
    // Each entry is a row name and the columns it sets. Rows meant to meet share a kind, group or
    // family and differ in i16Priority, which is the level that admission compares; changing a
    // value here can shift expected numbers in several tests.
    static std::vector<Row> statusRows() {
        return {
            // Multiplicative modifiers on evasion (parameter 9, class 5).
            {"eva50", {{"u4StatusModType", "3"}, {"u8StatusModKind", "9"}, {"i16StatusModVal", "50"}}},
            {"eva50b", {{"u4StatusModType", "3"}, {"u8StatusModKind", "9"}, {"i16StatusModVal", "50"}}},
            {"eva90", {{"u4StatusModType", "3"}, {"u8StatusModKind", "9"}, {"i16StatusModVal", "90"}}},
            {"evaM50", {{"u4StatusModType", "3"}, {"u8StatusModKind", "9"}, {"i16StatusModVal", "-50"}}},
            // Kind 23 (element resistances stand in for the spec's element values).
            {"k23", {{"i16SysIdx", "23"}, {"i16GroupNo", "23"}, {"u1Bad", "1"}, {"u1EnableMendra", "1"}}},
            // Group 25 at levels 1, 2 and 3; a negative one for the refresh rule.
            {"slow1", {{"i16SysIdx", "25"}, {"i16GroupNo", "25"}, {"i16Priority", "1"}, {"u1Bad", "1"},
                       {"u1EnableMendra", "1"}}},
            {"slow2", {{"i16SysIdx", "25"}, {"i16GroupNo", "25"}, {"i16Priority", "2"}, {"u1Bad", "1"},
                       {"u1EnableMendra", "1"}}},
            {"haste2", {{"i16SysIdx", "26"}, {"i16GroupNo", "26"}, {"i16Priority", "2"}, {"u1EnableDespel", "1"}}},
            // Family 4-9: kind 5 and kind 6.
            {"fam5", {{"i16SysIdx", "5"}, {"i16Priority", "3"}, {"u1EnableDespel", "1"}}},
            {"fam6", {{"i16SysIdx", "6"}, {"i16Priority", "0"}, {"u1EnableDespel", "1"}}},
            // Anti-statuses: kind 28 cancels group 29, kind 29 cancels group 28.
            {"k28", {{"i16SysIdx", "28"}, {"i16GroupNo", "28"}, {"i16AntiGroup", "29"}, {"u1EnableDespel", "1"}}},
            {"k29", {{"i16SysIdx", "29"}, {"i16GroupNo", "29"}, {"i16AntiGroup", "28"}, {"u1EnableDespel", "1"}}},
            // Enchants (named statuses that use a slot), one kept.
            {"enc1", {{"u2UseSlot", "1"}, {"u1EnableDespel", "1"}}},
            {"enc2", {{"u2UseSlot", "1"}, {"u1EnableDespel", "1"}}},
            {"enc3", {{"u2UseSlot", "1"}, {"u1EnableDespel", "1"}}},
            {"encKeep", {{"u2UseSlot", "1"}, {"u1KeepSlot", "1"}, {"u1EnableDespel", "1"}}},
            // Data faults: a kind outside the slots and a modifier on parameter 200.
            {"kind60", {{"i16SysIdx", "60"}}},
            {"param200", {{"u4StatusModType", "2"}, {"u8StatusModKind", "200"}, {"i16StatusModVal", "5"},
                          {"u4StatusModType1", "2"}, {"u8StatusModKind1", "5"}, {"i16StatusModVal1", "7"}}},
            {"group90", {{"i16SysIdx", "30"}, {"i16GroupNo", "90"}}},
            // Rates: an unlimited status with a rate on parameter 5 (2 hundredths a second).
            {"grow", {{"u4StatusModType", "4"}, {"u8StatusModKind", "5"}, {"i16StatusModVal", "200"}}},
            // Counting mode 2 every 30 frames: each stack adds 1.00 to parameter 6.
            {"count2", {{"u4StatusModType", "2"}, {"u8StatusModKind", "6"}, {"i16StatusModVal", "1"},
                        {"u4StatusModExp", "2"}, {"i16StatusModExpArg", "30"}}},
            // Chains.
            {"c1", {{"sSubEffId", "c2"}}},
            {"c2", {{"sSubEffId", "c3"}}},
            {"c3", {}},
            {"d0", {{"sSubEffId", "d1"}}},
            {"d1", {{"sSubEffId", "d2"}}},
            {"d2", {{"sSubEffId", "d3"}}},
            {"d3", {{"sSubEffId", "d4"}}},
            {"d4", {{"sSubEffId", "d5"}}},
            {"d5", {{"sSubEffId", "d6"}}},
            {"d6", {{"sSubEffId", "d7"}}},
            {"d7", {{"sSubEffId", "d8"}}},
            {"d8", {{"sSubEffId", "d9"}}},
            {"d9", {}},
            {"broken", {{"sSubEffId", "nowhere"}}},
            {"rep1", {{"i16SysIdx", "33"}, {"i16GroupNo", "33"}, {"i16Priority", "1"}, {"sSubEffId", "rep2"}}},
            {"rep2", {{"i16SysIdx", "33"}, {"i16GroupNo", "33"}, {"i16Priority", "2"}}},
            {"k31", {{"i16SysIdx", "31"}, {"i16GroupNo", "31"}}},
            // Kind 49, several at once.
            {"m1", {{"i16SysIdx", "49"}, {"u1EnableMulti", "1"}}},
            {"m2", {{"i16SysIdx", "49"}, {"u1EnableMulti", "1"}}},
        };
    }
    // Group 1 is the default; the group matters where easy mode picks a duration factor, and that
    // test passes it explicitly. The pointer stays owned by the battle, so tests hand the
    // character back through releaseBattleChara or leave it to TearDown.
    BattleChara* make(std::int32_t group = 1) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        return c;
    }
    // A wrong row name fails the test with that name in the message, but the unassigned info is
    // still returned and the test goes on.
    db::StatusEffectInfo row(const char* text) {
        db::StatusEffectInfo info;
        EXPECT_TRUE(info.assign(name(text))) << text;
        return info;
    }
    // Adds a status from its row lasting ms; answers the admission's result.
    std::int32_t add(BattleChara* c, const char* text, std::int32_t ms, std::int32_t* id = nullptr) {
        // Results seen in these tests: 1 added, 2 same level extended, 3 replaced another, 4
        // pushed out an older enchant; -1 refused, -2 too short to refresh, -3 removed its
        // anti-status instead, -4 stopped by a locked anti-status. The admission may rewrite the
        // duration, so it works on a local copy that is then dropped; tests that need the new
        // duration call applyStatusEffectRow themselves.
        std::int32_t check = 0;
        std::int32_t length = ms;
        c->param.applyStatusEffectRow(id, &check, row(text), &length, 0, battle_->battleTimeMs, -1, FixedName{}, 0,
                                      false, 1.0f);
        return check;
    }
    // Tests call this before make(), so that the character is created with the constants already
    // in the sheet.
    void setConstants(const std::vector<Row>& rows) { addSheet("r_bt_const", rows); }
    BattleMain* battle_ = nullptr;
};

// Base, add and build-up layers are filled by hand, statuses are laid on top, and recompute has to
// return the effective value and store it in the value layer as well.
TEST_F(BattleCharaParamTest, EffectiveValueOfEachClass) {
    struct Case {
        const char* what;
        std::int32_t row;
        std::int32_t base;
        std::int32_t add;
        std::int32_t buildUp;
        std::vector<const char*> statuses;
        std::int32_t expected;
    };
    // Class 5 closes part of the gap to 10000: 3000 with 50 % gives 3000 + 7000 x 0.5 = 6500. From
    // 8500, 90 % would give 9850 and is cut to 9000, while a base already past 9000 is let
    // through: 9100 + 900 x 0.9 = 9910. Build-up follows the same pattern around 9900, and keep
    // value around 8900. A resistance that would change sign stops at 0: 20 - 30 and -20 + 50 both
    // give 0.
    const Case cases[] = {
        {"class 5 with a 50 % modifier", 9, 3000, 0, 0, {"eva50"}, 6500},
        {"class 5 stops at 9000", 9, 8500, 0, 0, {"eva90"}, 9000},
        {"class 5 from 9100 is not stopped", 9, 9100, 0, 0, {"eva90"}, 9910},
        {"build-up up to 9900", 24, 9500, 0, 500, {}, 9900},
        {"build-up leaves 9950", 24, 9950, 0, 500, {}, 9950},
        {"keep value from 9000 unchanged", 11, 9000, 2000, 0, {}, 9000},
        {"keep value capped at 8900", 11, 8000, 2000, 0, {}, 8900},
        {"resistance turned negative", 24, 20, -30, 0, {}, 0},
        {"resistance turned positive", 24, -20, 50, 0, {}, 0},
        {"class 0 clamps instead of wrapping", 0, 2000000000, 500000000, 0, {}, 2147483647},
        {"class 3 at least 1", 1, -500, 0, 0, {}, 1},
    };
    // Every case gets its own character, since leftover layers or a still active modifier would
    // change the next sum.
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->param.setRaw(k.row, kLayerBase, k.base);
        c->param.setRaw(k.row, kLayerAdd, k.add);
        c->param.setRaw(k.row, kLayerBuildUp, k.buildUp);
        for (const char* s : k.statuses) ASSERT_EQ(add(c, s, 10000), 1) << k.what;
        EXPECT_EQ(c->param.recompute(k.row), k.expected) << k.what;
        EXPECT_EQ(c->param.getRaw(k.row, kLayerValue), k.expected) << k.what;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(BattleCharaParamTest, CombinedMultiplierAndRounding) {
    BattleChara* c = make();
    ASSERT_EQ(add(c, "eva50", 10000), 1);
    ASSERT_EQ(add(c, "eva50b", 10000), 1);
    // Modifiers combine by what they leave over, not by adding up: two of 50 % leave 0.5 x 0.5 =
    // 0.25, so the result is 0.75 and not 1.
    EXPECT_DOUBLE_EQ(c->param.combinedMultiplier(9, 8), 0.75);
    BattleChara* d = make();
    ASSERT_EQ(add(d, "evaM50", 10000), 1);
    // A negative modifier divides instead: -50 gives 1 / 1.5 = 0.667, a loss of 0.333, returned
    // with a minus sign.
    EXPECT_NEAR(d->param.combinedMultiplier(9, 8), -(1.0 - 1.0 / 1.5), 1e-12);
    struct Round {
        std::int32_t raw;
        std::int32_t whole;
    };
    // Hundredths round to the nearest whole with halves going away from zero, so -150 gives -2 and
    // -149 gives -1. The int minimum is included because moving it by 50 before dividing would
    // overflow; the answer must still be -21474836.
    for (const Round r : {Round{-150, -2}, Round{149, 1}, Round{150, 2}, Round{-149, -1}, Round{0, 0},
                          Round{std::numeric_limits<std::int32_t>::min(), -21474836}}) {
        c->param.setRaw(0, kLayerBase, r.raw);
        EXPECT_EQ(c->param.getValue(0, kLayerBase), r.whole) << r.raw;
    }
    // Whole values whose hundredths pass the int range stop at its ends.
    c->param.setValue(0, kLayerBase, 30000000);
    // 30000000 x 100 is 3000000000, more than an int holds, so the stored value is the largest int
    // and not a wrapped negative one.
    EXPECT_EQ(c->param.getRaw(0, kLayerBase), 2147483647);
    c->param.setValue(0, kLayerBase, -30000000);
    EXPECT_EQ(c->param.getRaw(0, kLayerBase), std::numeric_limits<std::int32_t>::min());
    // Layer -1 reads 0 and keeps nothing.
    c->param.setRaw(5, kLayerNone, 77);
    EXPECT_EQ(c->param.getRaw(5, kLayerNone), 0);
}

TEST_F(BattleCharaParamTest, ElementClasses) {
    BattleChara* c = make();
    struct Case {
        std::int32_t value;
        std::int32_t cls;
    };
    // The values sit on the borders of the classes: below 0 is 5, exactly 0 is 4, 1 to 9 is 3, 10
    // to 99 is 2, exactly 100 is 0 and above 100 is 1.
    for (const Case k : {Case{0, 4}, Case{-5, 5}, Case{101, 1}, Case{1, 3}, Case{9, 3}, Case{10, 2}, Case{99, 2},
                         Case{100, 0}}) {
        c->param.setSpecBase(3, k.value);
        EXPECT_EQ(c->param.getElementClass(3), k.cls) << k.value;
    }
    // With the spec value back at 0 the element alone would be class 4, so the class 2 expected
    // below can come from nowhere but parameter 19.
    c->param.setSpecBase(3, 0);
    c->param.setValueAndRecompute(19, 50, kLayerBase);
    ASSERT_EQ(add(c, "k23", 10000), 1);
    EXPECT_EQ(c->param.getElementClass(3), 2);  // parameter 19 (50) while kind 23 is active
    EXPECT_EQ(c->param.getElementClass(1), 4);  // elements 0 and 1 keep the spec's value
    captureReports();
    EXPECT_FALSE(c->param.checkStatusEffect(-1));
    // Kinds run from 0 to 54. Asking about 55 answers false and leaves a report, whereas removing
    // a kind out of range stops the program.
    EXPECT_FALSE(c->param.checkStatusEffect(55));
    EXPECT_NE(reports().find("checkStatusEffectの引数が不正(55)"), std::string::npos);
}

TEST_F(BattleCharaParamTest, EnduranceAccumulatesClampsAndRestarts) {
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    // Each call adds 40 x 100: 4000, then 8000, then 12000 cut to 9999. The same number is kept
    // twice, in the record's first modifier and in the endurance layer of parameter 27, and both
    // must move together.
    for (std::int32_t expected : {4000, 8000, 9999}) {
        p.accumulateEndurance(24, false, 40, 0);
        ASSERT_NE(p.enduranceSlot(24), nullptr);
        EXPECT_EQ(p.enduranceSlot(24)->mods[0].base, expected);
        EXPECT_EQ(p.getRaw(27, kLayerEndurance), expected);
    }
    // An amount of 0 still counts as one whole point, so the record holds 100 and is not created
    // empty.
    p.accumulateEndurance(30, false, 0, 0);
    EXPECT_EQ(p.enduranceSlot(30)->mods[0].base, 100);
    // Without decay the value stays until the status lands, which restarts it at 0.
    battle_->battleTimeMs = 60000;
    p.update(16, 1.0f, 16);
    // 9999 hundredths round to 100 whole points.
    EXPECT_EQ(p.getEnduranceValue(24), 100);
    // Passing true says that the status has landed. The value drops to 0 at once, but it is the
    // next update that takes the record away and clears the layer.
    p.accumulateEndurance(24, true, 40, 0);
    EXPECT_EQ(p.getEnduranceValue(24), 0);
    p.update(16, 1.0f, 16);
    EXPECT_FALSE(p.hasEndurance(24));
    EXPECT_EQ(p.getRaw(27, kLayerEndurance), 0);
    // Kind 105 keeps its value in the slot of 38, on parameter 56; 101-104 leave nothing.
    p.accumulateEndurance(105, false, 10, 0);
    EXPECT_TRUE(p.hasEndurance(38));
    EXPECT_EQ(p.getRaw(56, kLayerEndurance), 1000);
    EXPECT_EQ(p.getEnduranceValue(105), 10);
    for (std::int32_t kind : {101, 102, 103, 104, 55}) {
        p.accumulateEndurance(kind, false, 10, 0);
        EXPECT_FALSE(p.hasEndurance(kind)) << kind;
    }
    // Kind 30 and the shared slot of 38 are left; the record of kind 24 went when its status
    // landed.
    EXPECT_EQ(p.enduranceList().count, 2);
}

TEST_F(BattleCharaParamTest, EnduranceDecaysAndAnEmptyPoolIsReported) {
    setConstants({{"iStEfDownSpeed", {{"ffVal", "30"}}}});
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    ASSERT_EQ(p.constants().stEfDownSpeed, 30);
    p.accumulateEndurance(24, false, 1, 0);  // 100, falling 30 a second
    battle_->battleTimeMs = 1000;
    p.update(16, 1.0f, 16);
    EXPECT_EQ(p.enduranceSlot(24)->mods[0].amount, 71);  // 100 + trunc(-30 + 0.1)
    // Four seconds at 30 a second take away more than the 100 it started with, so this update
    // drops the record instead of keeping it at or below 0.
    battle_->battleTimeMs = 4000;
    p.update(16, 1.0f, 16);
    EXPECT_FALSE(p.hasEndurance(24));
    // Build-up decay is truncated per frame.
    p.setRaw(24, kLayerBuildUp, 500);
    // At 30 a second a 16 ms step is worth 0.48 and truncates to 0, so the build-up does not move;
    // 34 ms is worth 1.02 and takes 1. The lost fraction is not carried over to the next frame.
    p.update(16, 1.0f, 16);
    EXPECT_EQ(p.getRaw(24, kLayerBuildUp), 500);
    p.update(34, 1.0f, 34);
    EXPECT_EQ(p.getRaw(24, kLayerBuildUp), 499);
    // The pool gives no record: reported, -1.
    std::vector<BattleCharaStatusEffect*> taken;
    // Empties the shared pool through the battle itself, so that the next endurance record the
    // character asks for cannot be had.
    while (battle_->statusPoolFree() > 0)
        taken.push_back(battle_->allocEnduranceRecord(1, 0, 1, 0, -1, -1, FixedName{}));
    captureReports();
    EXPECT_EQ(p.setEndurance(25, 500, 0), -1);
    EXPECT_NE(reports().find("ステータス耐久力アロケーション失敗"), std::string::npos);
    // These records sit on no character's list, so no character would return them; the test gives
    // them back itself.
    for (BattleCharaStatusEffect* r : taken) battle_->freeStatusEffect(r);
}

TEST_F(BattleCharaParamTest, BuildUpRisesToTheLimitAndDecaysOnlyWhileInactive) {
    setConstants({{"iStEfDownSpeed", {{"ffVal", "1000"}}}});
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    p.setResistanceBase(25, 20);  // parameter 28, 2000 hundredths
    ASSERT_EQ(p.getRaw(28, kLayerBase), 2000);
    // The steps are 2000 each, but base and build-up together may not pass 9900: with a base of
    // 2000 the fourth step stops at 7900, and a fifth changes nothing.
    for (std::int32_t expected : {2000, 4000, 6000, 7900, 7900}) {
        p.addBuildUp(25);
        EXPECT_EQ(p.getRaw(28, kLayerBuildUp), expected);
    }
    EXPECT_EQ(p.getRaw(28, kLayerValue), 9900);
    // Kinds 105 and 38 share parameter 56 for endurance, yet neither of them adds build-up there.
    p.addBuildUp(105);
    p.addBuildUp(38);
    EXPECT_EQ(p.getRaw(56, kLayerBuildUp), 0);
    // Active: kept; once the status ends it decays again.
    std::int32_t id = -1;
    ASSERT_EQ(add(c, "slow1", 1000, &id), 1);
    p.update(500, 1.0f, 500);
    EXPECT_EQ(p.getRaw(28, kLayerBuildUp), 7900);
    battle_->battleTimeMs = 2000;
    p.update(500, 1.0f, 500);  // the status expires in this step
    EXPECT_FALSE(p.checkStatusEffect(25));
    // At 1000 a second a 500 ms step takes 500, and 7900 falls to 7400 by exactly one step. The
    // update in which the status expired therefore still counted it as active and left the
    // build-up alone.
    p.update(500, 1.0f, 500);
    EXPECT_EQ(p.getRaw(28, kLayerBuildUp), 7400);
}

TEST_F(BattleCharaParamTest, Admission) {
    setConstants({{"iEnchantSlotNum", {{"ffVal", "3"}}}});
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    // Same level, 4000 ms left, a new 10000 ms: 14000 ms from now.
    ASSERT_EQ(add(c, "slow1", 10000), 1);
    battle_->battleTimeMs = 6000;
    std::int32_t length = 10000;
    std::int32_t check = 0;
    std::int32_t id = -1;
    // Called directly because length is both input and output: 10000 goes in, the 4000 still left
    // is added, and 14000 comes back, counted from now.
    p.applyStatusEffectRow(&id, &check, row("slow1"), &length, 0, 6000, -1, FixedName{}, 0, false, 1.0f);
    EXPECT_EQ(check, 2);
    EXPECT_EQ(length, 14000);
    EXPECT_EQ(p.statusSlot(25)->remaining(6000), 14000);
    // A negative status is refused when 3 x its base duration is below the old total.
    EXPECT_EQ(add(c, "slow1", 4000), -2);
    EXPECT_EQ(add(c, "slow1", 5000), 2);
    // Higher level replaces, lower is refused.
    EXPECT_EQ(add(c, "slow2", 1000), 3);
    EXPECT_EQ(p.statusSlot(25)->statusName, name("slow2"));
    EXPECT_EQ(add(c, "slow1", 1000), -1);
    // A family member of another kind is replaced by any level.
    EXPECT_EQ(add(c, "fam5", 1000), 1);
    // Slots go by kind, so replacing within the family has to empty slot 5 as well as fill slot 6,
    // although kind 6 comes with the lower priority (0 against 3).
    EXPECT_EQ(add(c, "fam6", 1000), 3);
    EXPECT_EQ(p.statusSlot(5), nullptr);
    EXPECT_NE(p.statusSlot(6), nullptr);
    // Anti-status: removed instead (-3), or added anyway through the by-name path.
    EXPECT_EQ(add(c, "k28", 1000), 1);
    // Neither status is left afterwards: the newcomer is spent on removing its opposite.
    EXPECT_EQ(add(c, "k29", 1000), -3);
    EXPECT_EQ(p.statusSlot(28), nullptr);
    EXPECT_EQ(p.statusSlot(29), nullptr);
    ASSERT_EQ(add(c, "k28", 1000), 1);
    // The last argument locks the new status, which is what makes the k28 below bounce off with
    // -4.
    EXPECT_NE(p.applyStatusEffect(nullptr, name("k29"), 0, -1, FixedName{}, 0, true), -1);
    EXPECT_EQ(p.statusSlot(28), nullptr);
    EXPECT_NE(p.statusSlot(29), nullptr);
    // A locked anti-status stays: -4.
    EXPECT_EQ(add(c, "k28", 1000), -4);
    // Enchants: the oldest that is neither kept nor locked goes (4); all kept: -1.
    ASSERT_EQ(add(c, "encKeep", 1000), 1);
    ASSERT_EQ(add(c, "enc1", 1000), 1);
    ASSERT_EQ(add(c, "enc2", 1000), 1);
    // All three slots are taken. encKeep is the oldest but kept, so enc1 goes, and the later
    // enchants move down one index to close the gap.
    EXPECT_EQ(add(c, "enc3", 1000), 4);
    ASSERT_EQ(p.enchantCount(), 3);
    EXPECT_EQ(p.enchant(0)->statusName, name("encKeep"));
    EXPECT_EQ(p.enchant(1)->statusName, name("enc2"));
    EXPECT_EQ(p.enchant(2)->statusName, name("enc3"));
    BattleChara* d = make();
    // Enchants with the same name do not merge: each takes a slot of its own and answers 1.
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_EQ(add(d, "encKeep", 1000), 1);
    EXPECT_EQ(add(d, "enc1", 1000), -1);
    EXPECT_EQ(d->param.enchantCount(), 3);
}

TEST_F(BattleCharaParamTest, RowsThatIndexPastTheTablesAreRefusedOrTrimmed) {
    BattleChara* c = make();
    captureReports();
    // Starts at 0 so that the -1 checked below must have been written by the refusal.
    std::int32_t id = 0;
    EXPECT_EQ(add(c, "kind60", 1000, &id), -1);
    EXPECT_EQ(id, -1);
    EXPECT_NE(reports().find("kind60"), std::string::npos);
    // A modifier on a parameter outside the table is reported and left out, but the status itself
    // is still admitted with the rest of its modifiers.
    ASSERT_EQ(add(c, "param200", 1000, &id), 1);
    EXPECT_NE(reports().find("(200)"), std::string::npos);
    EXPECT_EQ(c->param.getRaw(5, kLayerAdd), 700);  // the second modifier still acts
    // Removal has to take back just what was applied; the modifier that was left out must not be
    // subtracted from anything.
    c->param.removeStatusEffectById(id, 1);
    EXPECT_EQ(c->param.getRaw(5, kLayerAdd), 0);
    // A group outside the table is reported but, unlike a kind outside the slots, does not keep
    // the status out.
    ASSERT_EQ(add(c, "group90", 1000), 1);
    EXPECT_NE(reports().find("(90)"), std::string::npos);
}

TEST_F(BattleCharaParamTest, ApplyModesAmountScaleAndEasyMode) {
    BattleChara* c = make(1);
    BattleCharaParam& p = c->param;
    std::int32_t length = 1000;
    std::int32_t id = -1;
    p.applyStatusEffectRow(&id, nullptr, row("param200"), &length, 0, 0, -1, FixedName{}, 11, true, 2.0f);
    BattleCharaStatusEffect* r = p.getStatusEffect(id);
    ASSERT_NE(r, nullptr);
    // 7 x 100 x the scale of 2.0 gives 1400. The modifier keeps its index 1 even though the one
    // before it was left out.
    EXPECT_EQ(r->mods[1].amount, 1400);
    EXPECT_EQ(p.getRaw(5, kLayerAdd), 1400);
    EXPECT_NE(r->flags & BattleCharaStatusEffect::kMode11, 0);
    EXPECT_NE(r->flags & BattleCharaStatusEffect::kLocked, 0);
    EXPECT_FALSE(p.dispel(1));  // locked
    // By name: unlimited, the extra amount added to the row's.
    EXPECT_NE(p.applyStatusEffect(&id, name("eva50"), 10, -1, FixedName{}, 14, false), -1);
    // The row's 50 plus the extra 10 makes 60, or 6000 hundredths.
    EXPECT_EQ(p.getStatusEffect(id)->mods[0].amount, 6000);
    EXPECT_TRUE(p.getStatusEffect(id)->unlimited());
    EXPECT_NE(p.getStatusEffect(id)->flags & BattleCharaStatusEffect::kEndsWithGuard, 0);
    // Easy mode: a negative status lasts by the enemy's factor, or the others'.
    addSheet("r_bt_const", {{"fDZEnmBdEnTmRt", {{"ffVal", "0.5"}}}, {"fDZBadEnTimeRt", {{"ffVal", "0.25"}}}});
    db::DatabaseConfig::createInstance();
    // Difficulty 0 is easy mode, and it is read through the config instance, which therefore has
    // to exist before the characters below receive their statuses.
    db::DatabaseConfig::instance()->setValue(db::kConfigDifficultyKey, 0);
    struct Case {
        std::int32_t group;
        std::int32_t ms;
    };
    // From 10000 ms, group 1 takes the factor 0.5 and gets 5000, while group 0 takes 0.25 and gets
    // 2500. The shortened time must appear both in the caller's length and in the record.
    for (const Case k : {Case{1, 5000}, Case{0, 2500}}) {
        BattleChara* d = make(k.group);
        length = 10000;
        d->param.applyStatusEffectRow(&id, nullptr, row("slow1"), &length, 0, 0, -1, FixedName{}, 0, false, 1.0f);
        EXPECT_EQ(length, k.ms) << k.group;
        EXPECT_EQ(d->param.statusSlot(25)->duration, k.ms);
    }
    db::DatabaseConfig::destroyInstance();
}

TEST_F(BattleCharaParamTest, StatusesRunOnTheCharactersOwnTime) {
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    ASSERT_EQ(add(c, "slow1", 10000), 1);
    // At scale 0.5 every 32 ms frame lives 16 ms: 20 s of battle time.
    for (battle_->battleTimeMs = 32; battle_->battleTimeMs <= 19968; battle_->battleTimeMs += 32) p.update(16, 0.5f, 32);
    // 624 frames of 16 ms make 9984 ms lived, 16 short of the 10000, although the battle clock has
    // run almost twice that.
    EXPECT_TRUE(p.checkStatusEffect(25));
    // The two frames of 16 ms that follow bring the total past 10000.
    battle_->battleTimeMs += 64;
    p.update(16, 0.5f, 32);
    p.update(16, 0.5f, 32);
    EXPECT_FALSE(p.checkStatusEffect(25));
    // Frozen (scale 0, or not finite): the status keeps.
    ASSERT_EQ(add(c, "slow1", 1000), 1);
    const std::int32_t start = battle_->battleTimeMs;
    // Remaining time is measured against the battle clock, so a frozen character's statuses must
    // have their end pushed along with it. The three rounds pass 3 x 100 x 33 = 9900 ms and the
    // status still has its full 1000 left. A scale that is not finite counts as 0 here.
    for (float scale : {0.0f, std::nanf(""), INFINITY}) {
        for (std::int32_t i = 0; i < 100; ++i) {
            battle_->battleTimeMs += 33;
            p.update(0, scale, 33);
        }
    }
    EXPECT_TRUE(p.checkStatusEffect(25));
    EXPECT_EQ(p.statusSlot(25)->remaining(battle_->battleTimeMs), 1000);
    EXPECT_GT(battle_->battleTimeMs - start, 9000);
}

TEST_F(BattleCharaParamTest, KindsThirtyOneAndThirtyTwoWaitWhileTheOwnerIsHeld) {
    for (std::int32_t flag : {125, 30, 172}) {
        BattleChara* c = make();
        // The previous round left the clock at 2000. Without the reset the statuses would start
        // there and the update at 2000 would find no time passed.
        battle_->battleTimeMs = 0;
        ASSERT_EQ(add(c, "k31", 1000), 1);
        // Serves as the control: it has the same length as k31 and must expire in the update that
        // k31 outlives.
        ASSERT_EQ(add(c, "slow1", 1000), 1);
        c->setFlag(flag);
        battle_->battleTimeMs = 2000;
        c->param.update(16, 1.0f, 16);
        EXPECT_TRUE(c->param.checkStatusEffect(31)) << flag;
        EXPECT_FALSE(c->param.checkStatusEffect(25)) << flag;
        c->clearFlag(flag);
        // The clock has not moved since the last update. Once the flag is gone, the overdue status
        // ends at the first chance.
        c->param.update(16, 1.0f, 16);
        EXPECT_FALSE(c->param.checkStatusEffect(31)) << flag;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(BattleCharaParamTest, RatesCountingAndTheUnlimitedReport) {
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    captureReports();
    // Applying by name makes the status unlimited, which the data rules forbid together with a
    // rate. It is reported but still added.
    EXPECT_NE(p.applyStatusEffect(nullptr, name("grow"), 0, -1, FixedName{}, 0, false), -1);
    EXPECT_NE(reports().find("制限時間無限のステータス効果に、積立設定は禁止です<grow>"), std::string::npos);
    battle_->battleTimeMs = 0;
    p.update(0, 1.0f, 0);
    const std::int32_t at0 = p.getRaw(5, kLayerAdd);
    battle_->battleTimeMs = 10000;
    p.update(16, 1.0f, 16);
    EXPECT_GT(p.getRaw(5, kLayerAdd), at0);  // it still accumulates
    // Counting mode 2: at most one stack per 30 frames (500 ms), at most 32.
    ASSERT_EQ(add(c, "count2", 100000000), 1);
    EXPECT_EQ(p.getRaw(6, kLayerAdd), 0);
    // The gap is measured between counted events: 501 counts, and 900 comes just 399 ms later and
    // does not. An event of mode 1 is ignored by a status that counts mode 2.
    EXPECT_TRUE(p.countStatusEvent(2, 501));
    EXPECT_EQ(p.getRaw(6, kLayerAdd), 100);
    EXPECT_FALSE(p.countStatusEvent(2, 900));
    EXPECT_FALSE(p.countStatusEvent(1, 5000));
    EXPECT_EQ(p.getRaw(6, kLayerAdd), 100);
    // 198 events, each more than 500 ms after the one before, would give far more than 32 stacks,
    // so the total stops at 32 x 100 = 3200.
    for (std::int32_t t = 1100; t < 100000; t += 501) p.countStatusEvent(2, t);
    EXPECT_EQ(p.getRaw(6, kLayerAdd), 3200);
}

TEST_F(BattleCharaParamTest, Chains) {
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    StatusEffectRequest request;
    request.name = name("c1");
    request.duration = 5000;
    std::int32_t id = -1;
    std::int32_t check = 0;
    ASSERT_NE(p.applyStatusEffectChain(&id, &check, request), -1);
    BattleCharaStatusEffect* first = p.getStatusEffect(id);
    // chainNext holds a status id, not a pointer, so each link is followed through
    // getStatusEffect.
    BattleCharaStatusEffect* second = p.getStatusEffect(first->chainNext);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(p.getStatusEffect(second->chainNext), nullptr);
    EXPECT_EQ(p.statusList().count, 3);
    // Removing a link takes the ones after it too: c2 takes c3 with it, and c1, which comes
    // before, stays.
    EXPECT_TRUE(p.removeStatusEffectById(second->id, 1));
    EXPECT_EQ(p.statusList().count, 1);
    EXPECT_NE(p.findStatusEffect(name("c1")), nullptr);
    // Ten deep: the main status and 8 more, then the report.
    captureReports();
    request.name = name("d0");
    ASSERT_NE(p.applyStatusEffectChain(&id, &check, request), -1);
    EXPECT_NE(reports().find("サブステータス効果の連鎖が深すぎます。最大(8)"), std::string::npos);
    EXPECT_EQ(p.findStatusEffect(name("d9")), nullptr);
    EXPECT_NE(p.findStatusEffect(name("d8")), nullptr);
    // A missing sub-row keeps what was added.
    request.name = name("broken");
    ASSERT_NE(p.applyStatusEffectChain(&id, &check, request), -1);
    EXPECT_NE(reports().find("ステータス効果<nowhere>のデータがありません"), std::string::npos);
    EXPECT_NE(p.findStatusEffect(name("broken")), nullptr);
    // A sub-status that replaces the status before it: nothing is left to link from.
    request.name = name("rep1");
    EXPECT_NE(p.applyStatusEffectChain(&id, &check, request), -1);
    EXPECT_EQ(p.findStatusEffect(name("rep1")), nullptr);
    EXPECT_NE(p.findStatusEffect(name("rep2")), nullptr);
    request.name = name("ghost");
    // Here the first row itself is missing, so nothing is added and the id left over from the
    // previous call is overwritten with -1.
    EXPECT_EQ(p.applyStatusEffectChain(&id, &check, request), -1);
    EXPECT_EQ(id, -1);
}

TEST_F(BattleCharaParamTest, KindFortyNinePlacesFollowTheirRecords) {
    // This constant also limits the kind-49 places, so two statuses fill them and the third has to
    // take one over.
    setConstants({{"iEnchantSlotNum", {{"ffVal", "2"}}}});
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    std::int32_t a = -1, b = -1, d = -1;
    ASSERT_EQ(add(c, "m1", 1000, &a), 1);
    ASSERT_EQ(add(c, "m2", 2000, &b), 1);
    ASSERT_EQ(add(c, "m1", 3000, &d), 1);  // all places taken: the last one is given to it
    EXPECT_EQ(p.multiPlace(0)->id, a);
    EXPECT_EQ(p.multiPlace(1)->id, d);
    // Removing the first-added frees its own place; the record that lost its place frees none.
    EXPECT_TRUE(p.removeStatusEffectById(a, 1));
    EXPECT_EQ(p.multiPlace(0)->id, d);
    EXPECT_EQ(p.multiPlace(1), nullptr);
    EXPECT_TRUE(p.removeStatusEffectById(b, 1));
    EXPECT_EQ(p.multiPlace(0)->id, d);
    EXPECT_TRUE(p.checkStatusEffect(49));
    EXPECT_TRUE(p.removeStatusOfKind(49, 1));
    EXPECT_FALSE(p.checkStatusEffect(49));
    // Many rounds leave the pool whole.
    for (std::int32_t round = 0; round < 200; ++round) {
        add(c, round % 2 ? "m1" : "m2", 1000 + round);
        if (round % 3 == 0) p.removeStatusOfKind(49, 1);
        battle_->battleTimeMs += 400;
        p.update(400, 1.0f, 400);
    }
    p.removeAllStatusEffects(false);
    EXPECT_EQ(battle_->statusPoolFree(), kBattleStatusItemCount);
}

TEST_F(BattleCharaParamTest, QueriesAndBulkOperations) {
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    ASSERT_EQ(add(c, "haste2", 5000), 1);
    ASSERT_EQ(add(c, "slow1", 3000), 1);
    ASSERT_EQ(add(c, "k23", 4000), 1);
    EXPECT_EQ(p.statusList().head->statusName, name("slow1"));  // shortest first
    EXPECT_EQ(p.statusList().tail->statusName, name("haste2"));
    EXPECT_EQ(p.positiveCount(), 1);
    EXPECT_EQ(p.negativeCount(), 2);
    EXPECT_EQ(p.getRemainingTime(name("k23")), 4000);
    EXPECT_EQ(p.getRemainingTime(name("none")), 0);
    EXPECT_TRUE(p.isRemovable(name("slow1")));
    EXPECT_TRUE(p.cure(1));
    EXPECT_EQ(p.negativeCount(), 1);
    // The number is an upper limit: five are asked for, the single positive status goes, and the
    // answer is true because something was removed.
    EXPECT_TRUE(p.dispel(5));
    EXPECT_EQ(p.positiveCount(), 0);
    EXPECT_FALSE(p.dispel(1));
    // Leaves open which of the two negative statuses the cure picked; one of them must still be
    // there.
    EXPECT_EQ(p.findStatusOfKind(23) != nullptr || p.findStatusOfKind(25) != nullptr, true);
    p.releaseAll();
    EXPECT_EQ(p.statusList().count, 0);
    EXPECT_EQ(battle_->statusPoolFree(), kBattleStatusItemCount);
}

TEST_F(BattleCharaParamTest, EnchantsExtendListAndEndWithTheNextAction) {
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    battle_->battleTimeMs = 1000;
    ASSERT_EQ(add(c, "enc1", 5000), 1);
    ASSERT_EQ(add(c, "encKeep", 2000), 1);  // kept enchants are locked: not extended
    ASSERT_EQ(add(c, "slow1", 4000), 1);
    battle_->battleTimeMs = 3000;
    // enc1 was to end at 6000, so at 3000 it has 3000 left, and 10000 more makes 13000. encKeep is
    // passed over and stands at exactly 0, but no update has run, so it is still listed below.
    EXPECT_TRUE(p.extendStatusEffects(10000, false));
    EXPECT_EQ(p.getRemainingTime(name("enc1")), 13000);
    EXPECT_EQ(p.getRemainingTime(name("encKeep")), 0);
    EXPECT_EQ(p.statusList().tail->statusName, name("enc1"));  // re-sorted: now the longest
    // slow1 is negative but uses no enchant slot, so the call has nothing to extend.
    EXPECT_FALSE(p.extendStatusEffects(10000, true));          // no negative enchant
    EnchantListEntry list[kEnchantSlotMax];
    ASSERT_EQ(p.listEnchants(list, kEnchantSlotMax), 2);
    EXPECT_EQ(list[0].age, 2000);
    EXPECT_EQ(list[1].index, 1);
    // The second argument is the room in the array; the list is cut there even though two enchants
    // exist.
    EXPECT_EQ(p.listEnchants(list, 1), 1);
    EXPECT_EQ(p.getAttractingSource(), -1);
    // Mode 15 marks the status to end with the next action, and that mark is what
    // endNextActionStatusEffects looks for. The second call below finds none left and answers
    // false.
    EXPECT_NE(p.applyStatusEffect(nullptr, name("enc2"), 0, -1, FixedName{}, 15, false), -1);
    EXPECT_NE(p.applyStatusEffect(nullptr, name("evaM50"), 0, 7, FixedName{}, 0, false), -1);
    EXPECT_EQ(p.getAttractingSource(), 7);  // the first status with a negative multiplicative amount
    EXPECT_TRUE(p.endNextActionStatusEffects());
    EXPECT_EQ(p.findStatusEffect(name("enc2")), nullptr);
    EXPECT_FALSE(p.endNextActionStatusEffects());
    p.releaseAll();
    EXPECT_EQ(p.statusList().count, 0);
    EXPECT_EQ(battle_->statusPoolFree(), kBattleStatusItemCount);
}

TEST_F(BattleCharaParamTest, DebugViews) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        // The option word is shared by the whole program. Restoring it in a destructor also covers
        // the case where an ASSERT leaves the test early.
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    BattleChara* c = make();
    BattleCharaParam& p = c->param;
    p.setRaw(27, kLayerBase, 2000);
    p.setRaw(27, kLayerAdd, 2000);
    p.setRaw(27, kLayerBuildUp, 500);
    p.recompute(27);
    // Base 2000 + add 2000 + build-up 500.
    ASSERT_EQ(p.getRaw(27, kLayerValue), 4500);
    p.setRaw(27, kLayerBuildUp, 500);
    p.setRaw(27, kLayerValue, 4000);
    char buffer[256];
    // Throws away whatever was drawn earlier, so the count of lines below covers this one call.
    debug::testing::takeDrawnTexts();
    p.drawResistances(0, 0, buffer, sizeof buffer);
    std::vector<std::string> lines = debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ResPSeal:[Base  2000][Res  4000][Ex   500]\n");
    setConstants({{"iEnchantSlotNum", {{"ffVal", "3"}}}});
    BattleChara* d = make();
    // 75000 ms is drawn as 1:15, and 30000 ms, being under a minute, as bare seconds.
    ASSERT_EQ(add(d, "enc1", 75000), 1);
    ASSERT_EQ(add(d, "enc2", 30000), 1);
    d->param.accumulateEndurance(24, false, 10, 0);
    d->param.drawStatusLists(0, 0, buffer, sizeof buffer);
    lines = debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Enc: 0/enc1(1:15)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("1/enc2(30)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Reg: 0/st24 ");
}

TEST_F(BattleCharaParamTest, TheCharacterUpdateTicksItsStatusesAndReleaseReturnsThem) {
    BattleChara* c = make();
    ASSERT_EQ(add(c, "slow1", 100), 1);
    c->param.accumulateEndurance(24, false, 10, 0);
    EXPECT_LT(battle_->statusPoolFree(), kBattleStatusItemCount);
    battle_->battleTimeMs = 200;
    // Goes through the character's own update rather than param.update, to show that the one
    // drives the other.
    c->update(33, 33);
    EXPECT_FALSE(c->param.checkStatusEffect(25));
    ASSERT_EQ(add(c, "slow1", 100000), 1);
    // The character still holds a running status and an endurance record here; releasing it must
    // return both to the pool.
    battle_->releaseBattleChara(c->getHandle());
    EXPECT_EQ(battle_->statusPoolFree(), kBattleStatusItemCount);
}

using BattleCharaParamDeathTest = BattleCharaParamTest;
TEST_F(BattleCharaParamDeathTest, BrokenPreconditionsStop) {
    // In this style the test program is started again for each death check and runs this test up
    // to the dying statement, so the setup above it must be repeatable. The parent process carries
    // on unharmed with the next check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BattleChara* c = make();
    EXPECT_DEATH(c->param.setRaw(70, 0, 1), "row 70");
    EXPECT_DEATH(c->param.getRaw(0, 7), "layer 7");
    EXPECT_DEATH(c->param.removeStatusOfKind(55, 1), "outside 0..54");
    std::int32_t id = -1;
    BattleChara* other = make();
    ASSERT_EQ(add(other, "slow1", 1000, &id), 1);
    // The id is valid, but it belongs to the other character; looking it up through the wrong
    // owner stops the program instead of answering null.
    EXPECT_DEATH(c->param.getStatusEffect(id), "another character");
    // A record built on the stack never came from the pool, so handing it to freeStatusEffect must
    // stop before the pool takes it in.
    BattleCharaStatusEffect stray(row("slow1"), 0, 1000, -1, -1, FixedName{});
    EXPECT_DEATH(battle_->freeStatusEffect(&stray), "not from the status pool");
}

}  // namespace
}  // namespace vireo::battle::test
