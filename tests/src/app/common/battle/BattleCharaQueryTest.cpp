// The queries and small commands of battle characters, over status and constant rows written
// by vireo-pack's sheet writer, with the scene commands read back from the scene queue.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCommand.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/scene/SceneApi.h>
#include <gtest/gtest.h>

#include "../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;

// The sheets go in before the battle is created, and a test that needs other values adds a sheet
// of the same name again. Services and battle are set up and taken down in mirrored order.
class QueryTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_status_eff", {{"k31", {{"i16SysIdx", "31"}, {"i16GroupNo", "31"}}}});
        addSheet("r_bt_ability", {{"pain", {{"u8AbilityKind", "2"}, {"u1TgPain", "1"}}},
                                  {"foge", {{"u8AbilityKind", "2"}, {"u1TgFoge", "1"}}},
                                  {"free", {{"u8AbilityKind", "2"}}},
                                  {"gp4", {{"u8AbilityKind", "19"}}},
                                  {"gp1", {{"u8AbilityKind", "16"}}}});
        // These constants are the fallbacks and divisors the tests count on: 1000 turns the
        // remaining milliseconds into a countdown in seconds, 7 and 9 are the recovery speeds for
        // specs without their own.
        addSheet("r_bt_const", {{"iDeathCountDim", {{"ffVal", "1000"}}}, {"iStEfUpSpeed", {{"ffVal", "7"}}},
                                {"iStEfEndEnmRec", {{"ffVal", "9"}}}});
        // The row "own" carries values that win over the constants; "plain" is empty and leads to
        // the fallbacks.
        addSheet("r_bt_chspec", {{"own", {{"i16StEfEndRecSpd", "4"}, {"u12KeepVal", "85"}}}, {"plain", {}}});
        setBattleServices(&services_);
        battle_ = createBattleMain();
        // The style index has to match styleTable[0], which the auto ability test fills.
        battle_->currentStyle = 0;
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        DbSheetTest::TearDown();
    }
    // Each character starts alive in group 0 at 1000 of 1000 hit points, so a test's hit points
    // read directly as tenths of a percent.
    BattleChara* make() {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->setMaxHp(1000);
        c->setHp(1000);
        return c;
    }
    // The defaults are neutral: no death zone and a factor of 1. A test changes the fields while
    // the battle runs and the next query sees the new answer.
    struct Services : BattleServices {
        bool isDeathZoneBattle() override { return deathZone; }
        float bossHpFactor() override { return daily; }
        bool deathZone = false;
        float daily = 1.0f;
    };
    Services services_;
    BattleMain* battle_ = nullptr;
};

// The three parts combine by what each lets through: 20, 0 and 50 let 0.8 * 1 * 0.5 = 0.4 pass,
// which makes a resistance of 60. Any part at 100 blocks everything, and a negative total ends at
// 0.
TEST_F(QueryTest, StatusResistanceCombinesPartCommonAndMultiplier) {
    struct Case {
        std::int32_t p, c, d, want;
    } cases[] = {{50, 50, 0, 75}, {100, 0, 0, 100}, {0, 100, 0, 100}, {0, 0, 100, 100}, {0, 0, 0, 0},
                 {-50, 0, 0, 0}, {-50, -50, -50, 0}, {20, 0, 50, 60}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->param.setValueAndRecompute(resistanceParamOfKind(24), k.p, kLayerBase);
        c->param.setValueAndRecompute(10, k.c, kLayerBase);
        // The third part lives in the multiplier layer of the same parameter 10 whose base layer
        // holds the common part.
        c->param.setValue(10, kLayerMultiplier, k.d);
        EXPECT_EQ(c->getStatusResistance(24), k.want) << k.p << " " << k.c << " " << k.d;
    }
}

// Below 90 the level offset is added and the sum stops at 89: 85 + 10 is stored as 89. From 90 up
// the value is stored as given, so 95 gains nothing and 90 loses nothing to an offset of -5.
TEST_F(QueryTest, KeepValueStoresTheLevelOffsetBelowNinety) {
    struct Case {
        std::int32_t value, offset, stored;
    } cases[] = {{85, 10, 89}, {95, 10, 95}, {70, 10, 80}, {89, 0, 89}, {90, -5, 90}, {60, -10, 50}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        // The offset is put in place first, because setKeepValue works it into the stored value.
        c->levelOffset = k.offset;
        c->setKeepValue(k.value);
        EXPECT_EQ(c->param.getValue(11, kLayerBase), k.stored) << k.value << " " << k.offset;
    }
}

TEST_F(QueryTest, EffectiveParameterAdjustments) {
    BattleChara* c = make();
    // Raw values count in hundredths, so this is -95 percent, and the query stops it at -90.
    c->param.setRawAndRecompute(44, -9500, kLayerBase);
    EXPECT_EQ(c->getEffectiveParameter(44, false, false, 0), -9000);
    // A raw 5000 in row 60 is a factor of one half: 20000 becomes 10000.
    c->param.setRawAndRecompute(60, 5000, kLayerBase);
    c->param.setRawAndRecompute(18, 20000, kLayerBase);
    EXPECT_EQ(c->getEffectiveParameter(18, false, false, 0), 10000);  // row 60 scales a resistance
    // With the third argument true, the last one replaces the stored base: half of 8000 is 4000.
    EXPECT_EQ(c->getEffectiveParameter(18, false, true, 8000), 4000);  // the given base instead
    // Parameter 7 is outside the reach of row 60, so the result is the plain computation from the
    // given base.
    EXPECT_EQ(c->getEffectiveParameter(7, false, true, 8000), c->param.computeValueWithBase(7, 8000));

    // Auto ability 67 multiplies attacks by the battle's count.
    c->setFlag(1);
    // The style tables live in this separate block, which has to be made before an auto ability
    // can be added.
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    c->styleParam->styleTable[0].add(67, 5000, 0, FixedName{}, name("aa"));
    c->param.setRawAndRecompute(5, 1000, kLayerBase);
    battle_->attackBonusFactor = 2;
    EXPECT_EQ(c->getEffectiveParameter(5, false, false, 0), 2000);
    // A count of 0 leaves the attack at 1000; it does not multiply it away to nothing.
    battle_->attackBonusFactor = 0;
    EXPECT_EQ(c->getEffectiveParameter(5, false, false, 0), 1000);
}

TEST_F(QueryTest, DeathCountdownDividesTheRemainingTime) {
    BattleChara* c = make();
    // Without status 31 there is no countdown, and -1 says so, since 0 would look like one that
    // has run out.
    EXPECT_EQ(c->getDeathCountdown(), -1);
    // Applied for 5000 ms; a negative answer would mean that the status was not taken.
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("k31"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    ASSERT_TRUE(c->statusActive(31));
    EXPECT_EQ(c->getDeathCountdown(), 5);
    // A divisor of 0 from the data is reported and read as 1.
    addSheet("r_bt_const", {{"iDeathCountDim", {{"ffVal", "0"}}}});
    EXPECT_EQ(c->getDeathCountdown(), 5000);
}

// Death can be excused for group 0 but not for an enemy, and group 7 needs its own permission.
// Group 6 is refused with both permissions given. Flags 31 and 33, a cleared flag 79 and action
// state 42 each rule a target out by themselves.
TEST_F(QueryTest, SelectableTargets) {
    struct Case {
        const char* what;
        std::int32_t group, flag;
        bool clearFlag79, allowDead, allowGroup7;
        std::int32_t state;
        bool want;
    } cases[] = {
        {"a living member", 0, -1, false, false, false, 0, true},
        {"a dead member", 0, 4, false, false, false, 0, false},
        {"a dead member, dead allowed", 0, 4, false, true, false, 0, true},
        {"a dead enemy, dead allowed", 1, 4, false, true, false, 0, false},
        {"group 7", 7, -1, false, false, false, 0, false},
        {"group 7 allowed", 7, -1, false, false, true, 0, true},
        {"group 6", 6, -1, false, true, true, 0, false},
        {"flag 33", 1, 33, false, false, false, 0, false},
        {"flag 31", 1, 31, false, false, false, 0, false},
        {"flag 79 clear", 1, -1, true, false, false, 0, false},
        {"state 42", 1, -1, false, false, false, 42, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setGroup(k.group);
        // Flags 2 and 79 together make a character selectable; the case's own change comes after
        // them, so each row differs from the selectable state in what it names.
        c->setFlag(2);
        c->setFlag(79);
        if (k.flag >= 0) c->setFlag(k.flag);
        if (k.clearFlag79) c->clearFlag(79);
        if (k.state != 0) c->setActionState(k.state, true);
        EXPECT_EQ(c->isSelectableTarget(k.allowDead, k.allowGroup7), k.want) << k.what;
    }
    // Everything else is in order here and both permissions are given, so the missing flag 2 alone
    // refuses it.
    BattleChara* away = make();
    away->setFlag(79);
    EXPECT_FALSE(away->isSelectableTarget(true, true));  // not joined
}

TEST_F(QueryTest, SealsHoldTheirKindOfAbility) {
    // Flag 63 seals abilities with the pain bit, 64 those with the foge bit, and 95 and 143 both.
    // The row "free" has neither bit and stays usable throughout.
    struct Case {
        std::int32_t flag;
        bool pain, foge, free;
    } cases[] = {{-1, false, false, false}, {63, true, false, false}, {64, false, true, false},
                 {95, true, true, false},   {143, true, true, false}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        if (k.flag >= 0) c->setFlag(k.flag);
        EXPECT_EQ(c->isAbilitySealed(db::BattleAbilityInfo(name("pain"))), k.pain) << k.flag;
        EXPECT_EQ(c->isAbilitySealed(db::BattleAbilityInfo(name("foge"))), k.foge) << k.flag;
        EXPECT_EQ(c->isAbilitySealed(db::BattleAbilityInfo(name("free"))), k.free) << k.flag;
        // A name without a row gives a record that no seal applies to, so a missing ability is not
        // reported as sealed.
        EXPECT_FALSE(c->isAbilitySealed(db::BattleAbilityInfo(name("none"))));
    }
}

// With 1000 as maximum, 400 is 40 percent and falls under the yellow limit of 50, while 100 falls
// under the red limit of 20. The countdown outranks the red band and gives 10. At 0 hit points the
// summary is 0 again, not the red band.
TEST_F(QueryTest, StatusSummaryReadsTheBandAndTheCountdownStatuses) {
    struct Case {
        std::int32_t hp;
        bool countdown;
        std::int32_t want;
    } cases[] = {{1000, false, 0}, {400, false, 1}, {100, false, 2}, {100, true, 10}, {0, false, 0}};
    // The countdown divisor is repeated because this sheet takes the place of the one from SetUp.
    addSheet("r_bt_const", {{"iHpRed", {{"ffVal", "20"}}}, {"iHpYellow", {{"ffVal", "50"}}},
                            {"iHpGreen", {{"ffVal", "80"}}}, {"iDeathCountDim", {{"ffVal", "1000"}}}});
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setHp(k.hp);
        // The summary reads a stored band, so the band must be brought up to date after the hit
        // points change.
        c->updateHpBand(true);
        if (k.countdown) c->applyStatusEffectByName(nullptr, name("k31"), 5000, -1, FixedName{}, 0, false, 1.0f);
        EXPECT_EQ(c->getStatusSummary(), k.want) << k.hp << " " << k.countdown;
    }
}

TEST_F(QueryTest, SmallForwardsReachTheirFields) {
    BattleChara* c = make();
    // Parameter 18 belongs to element 2, counting from 16 for element 0. The fraction is cut off,
    // not rounded: 150.9 reads as 150.
    c->param.setRaw(18, kLayerRatio, 15090);  // 150.9 %
    EXPECT_EQ(c->getElementResistanceRatio(2), 150);
    c->qvtDebt = 250;
    // Debt units are hundreds rounded up, so 250 points count as 3 units.
    EXPECT_EQ(c->getQvtDebtUnits(), 3);
    // The leader flag and the queue's unchecked reserve change together, in both directions.
    c->setLeaderFlag(true);
    EXPECT_EQ(c->testFlag(1), 1);
    EXPECT_EQ(c->abilityQueue.uncheckedReserve, 1);
    c->setLeaderFlag(false);
    EXPECT_EQ(c->abilityQueue.uncheckedReserve, 0);
    c->linkHandles[3] = 0x10005;
    EXPECT_EQ(c->getLinkHandle(3), 0x10005);
    // An index below the range answers -1, the value for no handle, instead of reading the array.
    EXPECT_EQ(c->getLinkHandle(-1), -1);
    battle_->battleTimeMs = 1234;
    EXPECT_EQ(BattleChara::getBattleTime(), 1234);
    c->setHp(400);
    // The snapshot copies both the current and the maximum value, so the ratio can be taken later
    // even if either has moved.
    c->snapshotHpRatio();
    EXPECT_EQ(c->ratioHp, 400);
    EXPECT_EQ(c->ratioMaxHp, 1000);
}

TEST_F(QueryTest, VanishPostsCommand73WithTheCharactersHandle) {
    BattleChara* c = make();
    ASSERT_NE(c->requestVanish(), 0);
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    const BattleCommand* posted = battle_->immediateCommands.first;
    EXPECT_EQ(posted->kind, 73);
    EXPECT_EQ(posted->delayMs, 0);
    // Operand 0 names the character; the other three must be 0.
    EXPECT_EQ(posted->operands[0].asInt(), c->handle());
    for (int i = 1; i < 4; ++i) EXPECT_EQ(posted->operands[i].asInt(), 0);
}

TEST_F(QueryTest, EnduranceRecoveryAndKeepValueFromTheSpec) {
    struct Case {
        const char* spec;
        std::int32_t group, speed;
    } cases[] = {{"own", 1, 4}, {"plain", 0, 7}, {"plain", 2, 7}, {"plain", 1, 9}, {"plain", 5, 9}};
    // A speed in the spec wins whatever the group. Without one, groups 0 and 2 take 7 from
    // iStEfUpSpeed and groups 1 and 5 take 9 from iStEfEndEnmRec.
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setGroup(k.group);
        ASSERT_TRUE(c->applySpecIdentity(name(k.spec)));
        EXPECT_EQ(c->getEnduranceRecoverySpeed(), k.speed) << k.spec << " " << k.group;
    }
    BattleChara* c = make();
    ASSERT_TRUE(c->applySpecIdentity(name("own")));
    // The spec's keep value goes through the same limit as setKeepValue: 85 + 10 is held at 89.
    // The offset must be set before the reset reads it.
    c->levelOffset = 10;
    c->resetKeepValue();
    EXPECT_EQ(c->param.getValue(11, kLayerBase), 89);
}

TEST_F(QueryTest, FollowingTheGlobalTimeScalePostsCommand99OnAChange) {
    BattleChara* c = make();
    c->sceneObjectHandle = 40;
    battle_->timeScale = 0.5f;
    // Empties the queue of commands posted so far, so that the count below covers this test's
    // calls alone.
    scene::testing::takeCommands();
    c->setFollowGlobalTimeScale(true, 12);
    // Following is already on, so the repeated call posts nothing; three calls give two commands.
    c->setFollowGlobalTimeScale(true, 12);
    c->setFollowGlobalTimeScale(false, 3);
    const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].number, 99);
    EXPECT_EQ(calls[0].object, 40);
    EXPECT_FLOAT_EQ(calls[0].reals[0], 0.5f);
    EXPECT_EQ(calls[0].values[0], 12);
    // Leaving the global scale sends the character back to 1.0, not to the battle's 0.5, and
    // carries the second argument of that call.
    EXPECT_FLOAT_EQ(calls[1].reals[0], 1.0f);
    EXPECT_EQ(calls[1].values[0], 3);
    EXPECT_EQ(c->testFlag(22), 0);
}

TEST_F(QueryTest, RequestRecordIsTakenOnlyWhenFree) {
    BattleChara* c = make();
    const std::uint8_t first[16] = {1, 2, 3};
    const std::uint8_t second[16] = {9};
    c->setRequestRecord(first, 4, 5, -6);
    // The slot is taken, so this record is dropped whole: bytes, id and word all stay those of the
    // first.
    c->setRequestRecord(second, 7, 8, 9);
    EXPECT_EQ(c->frameRequest[0], 1);
    // The two bytes share one id with the second in the high half: 4 and 5 give 0x0504.
    EXPECT_EQ(c->frameRequestId, 4 | 5 << 8);
    EXPECT_EQ(std::int16_t(c->frameRequestWord), -6);
    c->clearRequestRecord();
    // An id of 0xffff marks the slot as free, which is what lets the next record in.
    EXPECT_EQ(c->frameRequestId, 0xffff);
    c->setRequestRecord(second, 7, 8, 9);
    EXPECT_EQ(c->frameRequest[0], 9);
}

TEST_F(QueryTest, DeathTimeAndEnemyHitPoints) {
    BattleChara* c = make();
    battle_->battleTimeMs = 1000;
    // A living character has no time since death, whatever its stamp holds.
    EXPECT_EQ(c->getTimeSinceDeath(), 0);
    c->setFlag(4);
    // The time is the battle clock less the stamp: 1000 - 400 is 600.
    c->deathStamp = 400;
    EXPECT_EQ(c->getTimeSinceDeath(), 600);
    addSheet("r_bt_const", {{"fDZEnmHpRate", {{"ffVal", "1.5"}}}});
    // Outside a death zone the rate of 1.5 is not applied.
    EXPECT_EQ(c->scaleEnemyHp(1001), 1001);
    services_.deathZone = true;
    EXPECT_EQ(c->scaleEnemyHp(1001), 1502);  // 1501.5 rounds up
    services_.deathZone = false;
}

// Both factors are applied before the one rounding: 1001 * 1.5 * 2 is 3003, whereas rounding after
// the first factor would give 1502 * 2 = 3004. The opt-out drops the day's factor only, so the
// steady enemy still doubles to 2002 in a death zone.
TEST_F(QueryTest, EnemyHitPointsTakeTheDaysFactorUnlessTheSpecOptsOut) {
    addSheet("r_bt_chspec", {{"plain", {}}, {"steady", {{"u1DailyAdjust", "1"}}}});
    addSheet("r_bt_const", {{"fDZEnmHpRate", {{"ffVal", "2.0"}}}});
    services_.daily = 1.5f;
    const struct {
        const char* spec;
        bool deathZone;
        std::int32_t hp;
    } cases[] = {{"plain", false, 1502}, {"steady", false, 1001}, {"plain", true, 3003}, {"steady", true, 2002}};
    for (const auto& k : cases) {
        BattleChara* c = make();
        ASSERT_TRUE(c->specHandle.assign(name(k.spec)));
        services_.deathZone = k.deathZone;
        EXPECT_EQ(c->scaleEnemyHp(1001), k.hp) << k.spec << " " << k.deathZone;
    }
    services_.deathZone = false;
}

TEST_F(QueryTest, QueuedGpAbilityLooksAtReservedAndExecutingEntries) {
    BattleChara* c = make();
    // Puts an entry straight into one of the queue's lists, past the checks of pushAbility, so
    // each list can be filled by itself.
    const auto push = [](AbilityQueueList& list, const char* ability) {
        AbilityQueueEntry e;
        e.abilityName = name(ability);
        ASSERT_TRUE(list.pushBack(e));
    };
    // Taken before the query, which makes ability records to look up each entry's kind; the count
    // must come back to this.
    const std::uint32_t live = db::BattleAbilityInfo::registeredCount();
    push(c->abilityQueue.stock, "gp4");  // the stock does not count
    push(c->abilityQueue.reserved, "gp1");
    // An entry whose ability has no row must be passed over without counting. The gp1 entry before
    // it does not count either, its kind being 16 and not 19.
    push(c->abilityQueue.reserved, "nothing");
    EXPECT_FALSE(c->hasQueuedGpAbility());
    // The same gp4 that went unnoticed in the stock counts as soon as it stands in the executing
    // list.
    push(c->abilityQueue.executing, "gp4");
    EXPECT_TRUE(c->hasQueuedGpAbility());
    // The temporary records leave the live list again.
    EXPECT_EQ(db::BattleAbilityInfo::registeredCount(), live);
}

}  // namespace
}  // namespace vireo::battle::test
