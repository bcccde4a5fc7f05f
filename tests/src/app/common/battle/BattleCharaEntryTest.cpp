// The gauge a character starts a battle with, over spec rows written by the sheet writer.
#include <app/common/battle/BattleChara.h>

#include "DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

class EntryTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // The initial value counts in hundreds and values above 10000 stand for negative starts:
        // 10020 is -20, a debt of 2000 with an empty gauge, while 500 gives 50000.
        db::test::addSheet("r_bt_chspec", {{"debt", {{"u16QvtInit", "10020"}}},
                                           {"fixed", {{"u16QvtInit", "500"}, {"u16QvtInitRnd", "0"}}},
                                           {"zero", {{"u16QvtInit", "0"}}}});
        // The sheet is added after the base set-up, so the resident sheets are looked up again to
        // find it.
        db::lookUpResidentDatasheets();
    }
};

TEST_F(EntryTest, AnEnemyStartsFromItsSpecAndOwesANegativeStart) {
    struct Case {
        const char* spec;
        std::int32_t qvt;
        std::int32_t debt;
    };
    const Case cases[] = {{"debt", 0, 2000}, {"fixed", 50000, 0}, {"zero", 0, 0}};
    for (const Case& k : cases) {
        BattleChara* c = get(chara(1));
        ASSERT_TRUE(c->specHandle.assign(name(k.spec))) << k.spec;
        // A leftover value, so a start of 0 shows that the gauge was written and not merely
        // skipped.
        c->qvt = 123;
        c->startBattleValues();
        EXPECT_EQ(c->qvt, k.qvt) << k.spec;
        EXPECT_EQ(c->qvtDebt, k.debt) << k.spec;
    }
}

TEST_F(EntryTest, APlayerSideCharacterStartsWithItsShare) {
    BattleChara* c = get(chara(0));
    c->maxQvt = 4000;
    c->startBattleValues();
    EXPECT_EQ(c->qvt, 4000) << "outside a kind-1 scene the share is all";
    scene_.sceneKind = 1;
    // The constant is a percentage of the maximum: 25 of 4000 gives 1000. It counts once the scene
    // kind is 1.
    scene_.constants["iDefStartQvtPc"] = 25;
    c->startBattleValues();
    EXPECT_EQ(c->qvt, 1000) << "no party member: nothing restored, a quarter";
    // Mode 4 overrides the share, with scene kind and constant left as they were.
    scene_.mode = 4;
    c->startBattleValues();
    EXPECT_EQ(c->qvt, 0);
}

TEST_F(EntryTest, TheSavedGaugeFollowsTheNewMaximumAndAnEmptyRecordRestoresNothing) {
    struct Case {
        std::int64_t saved;
        std::int32_t maximum;
        std::int64_t savedMaximum;
        std::int32_t restored;
    };
    // The saved gauge keeps its proportion: 5000 * 4000 / 10000 is 2000. A saved maximum of 0 or
    // less restores 0 and is never divided by. The last product is 4e18, which still fits a signed
    // 64-bit value.
    const Case cases[] = {
        {5000, 4000, 10000, 2000},
        {0, 4000, 10000, 0},
        {7, 4000, 0, 0},                          // a fresh or damaged record
        {7, 4000, -5, 0},
        {2000000000, 2000000000, 2000000000, 2000000000},  // the product needs 64 bits
    };
    for (const Case& k : cases)
        EXPECT_EQ(BattleChara::restoreSavedGauge(k.saved, k.maximum, k.savedMaximum), k.restored)
            << k.saved << " " << k.savedMaximum;
}

TEST_F(EntryTest, ADeathZoneMarksItsLivingEnemies) {
    // The mark is status 38, so a row with that system index has to exist before the battle values
    // start.
    db::test::addSheet("r_status_eff", {{"sys38", {{"i16SysIdx", "38"}, {"i16GroupNo", "38"}}}});
    db::lookUpResidentDatasheets();
    scene_.deathZone = true;
    BattleChara* enemy = get(chara(1));
    BattleChara* ally = get(chara(0));
    ASSERT_TRUE(enemy->specHandle.assign(name("zero")));
    enemy->startBattleValues();
    // The ally goes through the same call in the same death zone, so the side alone makes the
    // difference.
    ally->startBattleValues();
    EXPECT_TRUE(enemy->hasStatusEffect(38));
    EXPECT_FALSE(ally->hasStatusEffect(38));
}

}  // namespace
}  // namespace vireo::battle::test
