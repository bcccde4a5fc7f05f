// The queries and small commands of battle characters, over status and constant rows written
// by vireo-pack's sheet writer, with the scene commands read back from the scene queue.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/AugurInfo.h>
#include <util/lib_gf/ProgramRandom.h>
#include <gtest/gtest.h>

#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;

// Fixture for the character queries: SetUp writes the status, ability, constant and spec rows that
// the tests name, then creates one battle, and make() adds characters to it. Services stands in
// for the battle's outside services, answering from plain fields and recording calls, so a test
// can both steer a query and see what was sent out. A test that needs other constants or specs
// writes the sheet again in its own body.
class QueryTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The rows differ in what removes them: "disp" is a positive status with the dispel mark,
        // "cure" a negative one with the cure mark, "stuck" a negative one with the dispel mark.
        // "bad0" has no i16SysIdx, which makes it a status without a kind. "disp" alone carries an
        // icon, number 7.
        addSheet("r_status_eff", {{"k31", {{"i16SysIdx", "31"}, {"i16GroupNo", "31"}}},
                                  {"disp", {{"i16SysIdx", "40"}, {"i16GroupNo", "40"}, {"u1EnableDespel", "1"}, {"u8IconId", "7"}}},
                                  {"cure", {{"i16SysIdx", "41"}, {"i16GroupNo", "41"}, {"u1Bad", "1"}, {"u1EnableMendra", "1"}}},
                                  {"stuck", {{"i16SysIdx", "42"}, {"i16GroupNo", "42"}, {"u1Bad", "1"}, {"u1EnableDespel", "1"}}},
                                  {"bad0", {{"i16GroupNo", "43"}, {"u1Bad", "1"}, {"u1EnableMendra", "1"}}}});
        addSheet("r_bt_ability", {{"pain", {{"u8AbilityKind", "2"}, {"u1TgPain", "1"}}},
                                  {"foge", {{"u8AbilityKind", "2"}, {"u1TgFoge", "1"}}},
                                  {"free", {{"u8AbilityKind", "2"}}},
                                  {"gp4", {{"u8AbilityKind", "19"}}},
                                  {"gp1", {{"u8AbilityKind", "16"}}},
                                  {"c20", {{"u8AbilityKind", "2"}, {"i17QvtCount", "20"}, {"u1SeqParts", "1"}}}});
        // The numbers are chosen to be distinct, so a query that read the wrong constant would
        // return a visibly wrong result: 7 and 9 for the two recovery speeds, 5 and 60 for the two
        // keep bonuses.
        addSheet("r_bt_const", {{"iDeathCountDim", {{"ffVal", "1000"}}}, {"iStEfUpSpeed", {{"ffVal", "7"}}},
                                {"iStEfEndEnmRec", {{"ffVal", "9"}}}, {"iKeepBonusPc", {{"ffVal", "5"}}},
                                {"iKeepBonusZako", {{"ffVal", "60"}}}});
        addSheet("r_bt_chspec", {{"own", {{"i16StEfEndRecSpd", "4"}, {"u12KeepVal", "85"}}}, {"plain", {}},
                                 {"skin", {{"u4PartCharKind", "5"}, {"i10ElemDefExVal0", "50"}}},
                                 {"part", {{"u4PartCharKind", "6"}, {"i10ElemDefExVal1", "200"}}}});
        // The services are installed before the battle is created and removed after it is
        // destroyed, so calls made during either step still find them. TearDown mirrors this
        // order.
        setBattleServices(&services_);
        battle_ = createBattleMain();
        battle_->currentStyle = 0;
    }
    void TearDown() override {
        // Guards against destroying a battle that does not exist, for instance when SetUp stopped
        // early.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        DbSheetTest::TearDown();
    }
    // Creates a character of group 0 with 1000 of 1000 hit points. The battle owns it; the test
    // holds a plain pointer that ends with the battle. Flag 2 is not set here, so a test that
    // wants a selectable target has to set it.
    BattleChara* make() {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->setMaxHp(1000);
        c->setHp(1000);
        return c;
    }
    struct Services : BattleServices {
        bool isDeathZoneBattle() override { return deathZone; }
        float bossHpFactor() override { return daily; }
        // Answers with the first value plus one, which shows that the arguments arrived, and with
        // -7 when the event carries no values.
        std::int32_t callSpecScriptEventValues(const char*, std::int32_t event, std::int32_t, const std::int32_t* values,
                                               std::int32_t count) override {
            events.push_back(event);
            counts.push_back(count);
            return count > 0 ? values[0] + 1 : -7;
        }
        // Packs both arguments into one number: twice the object handle, plus one when the caller
        // holds the lock. Object 6 is recorded as 13 with the lock and 12 without.
        void releaseSceneObjectEffects(std::int32_t object, bool callerHoldsLock) override {
            released.push_back(object * 2 + (callerHoldsLock ? 1 : 0));
        }
        bool deathZone = false;
        float daily = 1.0f;
        std::vector<std::int32_t> events, counts, released;
    };
    Services services_;
    BattleMain* battle_ = nullptr;
};

// The expected values fit a product of what each part lets through: 100 - (100 - p)(100 - c)(100 -
// d) / 10000, held at 0 from below. For p 50, c 50, d 0 that is 100 - 25 = 75; for p 20, c 0, d 50
// it is 100 - 40 = 60. A negative part lowers the result but cannot take it under 0.
TEST_F(QueryTest, StatusResistanceCombinesPartCommonAndMultiplier) {
    struct Case {
        std::int32_t p, c, d, want;
    } cases[] = {{50, 50, 0, 75}, {100, 0, 0, 100}, {0, 100, 0, 100}, {0, 0, 100, 100}, {0, 0, 0, 0},
                 {-50, 0, 0, 0}, {-50, -50, -50, 0}, {20, 0, 50, 60}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        // The part p goes into the kind's own parameter, c into parameter 10 that serves as the
        // common part, and d into the multiplier layer of that same parameter 10.
        c->param.setValueAndRecompute(resistanceParamOfKind(24), k.p, kLayerBase);
        c->param.setValueAndRecompute(10, k.c, kLayerBase);
        c->param.setValue(10, kLayerMultiplier, k.d);
        EXPECT_EQ(c->getStatusResistance(24), k.want) << k.p << " " << k.c << " " << k.d;
    }
}

// A value below 90 takes the level offset but may not cross into 90 by it: 85 + 10 is stored as
// 89, while 70 + 10 is stored as 80. A value of 90 or more ignores the offset in both directions,
// so 95 stays 95 with +10 and 90 stays 90 with -5.
TEST_F(QueryTest, KeepValueStoresTheLevelOffsetBelowNinety) {
    struct Case {
        std::int32_t value, offset, stored;
    } cases[] = {{85, 10, 89}, {95, 10, 95}, {70, 10, 80}, {89, 0, 89}, {90, -5, 90}, {60, -10, 50}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->levelOffset = k.offset;
        c->setKeepValue(k.value);
        EXPECT_EQ(c->param.getValue(11, kLayerBase), k.stored) << k.value << " " << k.offset;
    }
}

TEST_F(QueryTest, EffectiveParameterAdjustments) {
    BattleChara* c = make();
    // Raw values are hundredths, so -9500 is -95. The query holds row 44 at -9000, although the
    // stored value lies lower.
    c->param.setRawAndRecompute(44, -9500, kLayerBase);
    EXPECT_EQ(c->getEffectiveParameter(44, false, false, 0), -9000);
    // Row 60 at 5000 is a factor of one half. It turns the stored 20000 of row 18 into 10000, and
    // the given base of 8000 into 4000 when the third argument is true. Row 7 is not touched by
    // it, so its result equals the plain computation with that base.
    c->param.setRawAndRecompute(60, 5000, kLayerBase);
    c->param.setRawAndRecompute(18, 20000, kLayerBase);
    EXPECT_EQ(c->getEffectiveParameter(18, false, false, 0), 10000);  // row 60 scales a resistance
    EXPECT_EQ(c->getEffectiveParameter(18, false, true, 8000), 4000);  // the given base instead
    EXPECT_EQ(c->getEffectiveParameter(7, false, true, 8000), c->param.computeValueWithBase(7, 8000));

    // Auto ability 67 multiplies attacks by the battle's count.
    c->setFlag(1);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    // The entry goes into style table 0, which matches the currentStyle of 0 set by the fixture.
    c->styleParam->styleTable[0].add(67, 5000, 0, FixedName{}, name("aa"));
    c->param.setRawAndRecompute(5, 1000, kLayerBase);
    battle_->attackBonusFactor = 2;
    EXPECT_EQ(c->getEffectiveParameter(5, false, false, 0), 2000);
    // A count of 0 leaves the attack at its own 1000 and does not wipe it out.
    battle_->attackBonusFactor = 0;
    EXPECT_EQ(c->getEffectiveParameter(5, false, false, 0), 1000);
}

// Without the countdown status of kind 31 the answer is -1, so 0 stays free to mean a countdown in
// its last unit. With 5000 remaining and a divisor of 1000 the answer is 5. The battle time does
// not advance in this test, so the whole duration is still left.
TEST_F(QueryTest, DeathCountdownDividesTheRemainingTime) {
    BattleChara* c = make();
    EXPECT_EQ(c->getDeathCountdown(), -1);
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("k31"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    ASSERT_TRUE(c->statusActive(31));
    EXPECT_EQ(c->getDeathCountdown(), 5);
    // A divisor of 0 from the data is reported and read as 1.
    addSheet("r_bt_const", {{"iDeathCountDim", {{"ffVal", "0"}}}});
    EXPECT_EQ(c->getDeathCountdown(), 5000);
}

// Most rows start from a character with flags 2 and 79 set and change one condition. Being dead
// (flag 4) is forgiven by allowDead for group 0 but not for group 1, and allowGroup7 opens group 7
// but not group 6.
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
        // Both flags are prerequisites for being selectable, so they are set first and the row's
        // own change comes after; clearing flag 79 earlier would be undone here.
        c->setFlag(2);
        c->setFlag(79);
        if (k.flag >= 0) c->setFlag(k.flag);
        if (k.clearFlag79) c->clearFlag(79);
        if (k.state != 0) c->setActionState(k.state, true);
        EXPECT_EQ(c->isSelectableTarget(k.allowDead, k.allowGroup7), k.want) << k.what;
    }
    // Flag 2 is left out while both permissions are given: the permissions do not replace it.
    BattleChara* away = make();
    away->setFlag(79);
    EXPECT_FALSE(away->isSelectableTarget(true, true));  // not joined
}

// Flag 63 holds abilities marked u1TgPain, flag 64 those marked u1TgFoge, and flags 95 and 143
// hold both. An ability with neither mark stays usable under each of these flags.
TEST_F(QueryTest, SealsHoldTheirKindOfAbility) {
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
        // A name without a row gives a record with no marks to match, so it reads as not sealed.
        EXPECT_FALSE(c->isAbilitySealed(db::BattleAbilityInfo(name("none"))));
    }
}

// With marks at 20, 50 and 80 percent, 400 of 1000 is 40 percent and falls in the yellow band (1),
// and 100 is 10 percent, in the red one (2). The countdown status outranks the band and gives 10.
// At 0 hit points the summary is 0, not the red value.
TEST_F(QueryTest, StatusSummaryReadsTheBandAndTheCountdownStatuses) {
    struct Case {
        std::int32_t hp;
        bool countdown;
        std::int32_t want;
    } cases[] = {{1000, false, 0}, {400, false, 1}, {100, false, 2}, {100, true, 10}, {0, false, 0}};
    addSheet("r_bt_const", {{"iHpRed", {{"ffVal", "20"}}}, {"iHpYellow", {{"ffVal", "50"}}},
                            {"iHpGreen", {{"ffVal", "80"}}}, {"iDeathCountDim", {{"ffVal", "1000"}}}});
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setHp(k.hp);
        // The summary reads the stored band, so the band has to be brought up to date after the
        // hit points change.
        c->updateHpBand(true);
        if (k.countdown) c->applyStatusEffectByName(nullptr, name("k31"), 5000, -1, FixedName{}, 0, false, 1.0f);
        EXPECT_EQ(c->getStatusSummary(), k.want) << k.hp << " " << k.countdown;
    }
}

TEST_F(QueryTest, SmallForwardsReachTheirFields) {
    BattleChara* c = make();
    // Element n lies in row 16 + n, so element 2 is read from row 18. The raw 15090 is cut to
    // whole percent, 150, not rounded to 151.
    c->param.setRaw(18, kLayerRatio, 15090);  // 150.9 %
    EXPECT_EQ(c->getElementResistanceRatio(2), 150);
    // 250 is two and a half units of 100 and comes out as 3.
    c->qvtDebt = 250;
    EXPECT_EQ(c->getQvtDebtUnits(), 3);
    // The leader flag lives in two places, character flag 1 and the queue's uncheckedReserve. The
    // setter must keep them in step when it is set and when it is cleared.
    c->setLeaderFlag(true);
    EXPECT_EQ(c->testFlag(1), 1);
    EXPECT_EQ(c->abilityQueue.uncheckedReserve, 1);
    c->setLeaderFlag(false);
    EXPECT_EQ(c->abilityQueue.uncheckedReserve, 0);
    c->linkHandles[3] = 0x10005;
    EXPECT_EQ(c->getLinkHandle(3), 0x10005);
    // An index of -1 answers -1 and does not read in front of the array.
    EXPECT_EQ(c->getLinkHandle(-1), -1);
    battle_->battleTimeMs = 1234;
    EXPECT_EQ(BattleChara::getBattleTime(), 1234);
    c->setHp(400);
    // The snapshot keeps the current value and the maximum together, so the ratio can be taken
    // from one moment.
    c->snapshotHpRatio();
    EXPECT_EQ(c->ratioHp, 400);
    EXPECT_EQ(c->ratioMaxHp, 1000);
}

TEST_F(QueryTest, VanishPostsCommand73WithTheCharactersHandle) {
    BattleChara* c = make();
    // The request must succeed before the list is read, because the checks below follow its first
    // pointer.
    ASSERT_NE(c->requestVanish(), 0);
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    const BattleCommand* posted = battle_->immediateCommands.first;
    EXPECT_EQ(posted->kind, 73);
    EXPECT_EQ(posted->delayMs, 0);
    EXPECT_EQ(posted->operands[0].asInt(), c->handle());
    for (int i = 1; i < 4; ++i) EXPECT_EQ(posted->operands[i].asInt(), 0);
}

// A speed in the spec wins whatever the constants say: "own" gives 4. Without one the group
// decides: groups 0 and 2 take iStEfUpSpeed (7), groups 1 and 5 take iStEfEndEnmRec (9).
TEST_F(QueryTest, EnduranceRecoveryAndKeepValueFromTheSpec) {
    struct Case {
        const char* spec;
        std::int32_t group, speed;
    } cases[] = {{"own", 1, 4}, {"plain", 0, 7}, {"plain", 2, 7}, {"plain", 1, 9}, {"plain", 5, 9}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setGroup(k.group);
        ASSERT_TRUE(c->applySpecIdentity(name(k.spec)));
        EXPECT_EQ(c->getEnduranceRecoverySpeed(), k.speed) << k.spec << " " << k.group;
    }
    BattleChara* c = make();
    ASSERT_TRUE(c->applySpecIdentity(name("own")));
    // The offset has to be in place before the reset, which applies it to the spec's value again:
    // 85 + 10 is held at 89, by the same rule as in setKeepValue.
    c->levelOffset = 10;
    c->resetKeepValue();
    EXPECT_EQ(c->param.getValue(11, kLayerBase), 89);
}

TEST_F(QueryTest, FollowingTheGlobalTimeScalePostsCommand99OnAChange) {
    BattleChara* c = make();
    c->sceneObjectHandle = 40;
    battle_->timeScale = 0.5f;
    // Empties the scene queue first, so that commands posted while the character was set up are
    // not counted below.
    scene::testing::takeCommands();
    c->setFollowGlobalTimeScale(true, 12);
    // The second call asks for the state already held and posts nothing, which is why three calls
    // leave two commands. Turning it off sends a scale of 1.0, not the battle's 0.5, together with
    // that call's own value 3.
    c->setFollowGlobalTimeScale(true, 12);
    c->setFollowGlobalTimeScale(false, 3);
    const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].number, 99);
    EXPECT_EQ(calls[0].object, 40);
    EXPECT_FLOAT_EQ(calls[0].reals[0], 0.5f);
    EXPECT_EQ(calls[0].values[0], 12);
    EXPECT_FLOAT_EQ(calls[1].reals[0], 1.0f);
    EXPECT_EQ(calls[1].values[0], 3);
    EXPECT_EQ(c->testFlag(22), 0);
}

// The first record stays until it is cleared: the second call changes neither the bytes nor the
// id. The id packs two bytes, 4 | 5 << 8 = 0x0504, and 0xffff marks the record as free. The word
// is compared as a signed 16-bit number, so the -6 has to come through whole.
TEST_F(QueryTest, RequestRecordIsTakenOnlyWhenFree) {
    BattleChara* c = make();
    const std::uint8_t first[16] = {1, 2, 3};
    const std::uint8_t second[16] = {9};
    c->setRequestRecord(first, 4, 5, -6);
    c->setRequestRecord(second, 7, 8, 9);
    EXPECT_EQ(c->frameRequest[0], 1);
    EXPECT_EQ(c->frameRequestId, 4 | 5 << 8);
    EXPECT_EQ(std::int16_t(c->frameRequestWord), -6);
    c->clearRequestRecord();
    EXPECT_EQ(c->frameRequestId, 0xffff);
    c->setRequestRecord(second, 7, 8, 9);
    EXPECT_EQ(c->frameRequest[0], 9);
}

TEST_F(QueryTest, DeathTimeAndEnemyHitPoints) {
    BattleChara* c = make();
    battle_->battleTimeMs = 1000;
    // Nothing is reported until flag 4 marks the character dead, even with the battle clock at
    // 1000. After that it is the clock minus the stamp: 1000 - 400 = 600.
    EXPECT_EQ(c->getTimeSinceDeath(), 0);
    c->setFlag(4);
    c->deathStamp = 400;
    EXPECT_EQ(c->getTimeSinceDeath(), 600);
    addSheet("r_bt_const", {{"fDZEnmHpRate", {{"ffVal", "1.5"}}}});
    EXPECT_EQ(c->scaleEnemyHp(1001), 1001);
    services_.deathZone = true;
    EXPECT_EQ(c->scaleEnemyHp(1001), 1502);  // 1501.5 rounds up
    services_.deathZone = false;
}

// The day's factor and the death zone rate multiply, and rounding comes once at the end: 1001 *
// 1.5 * 2.0 = 3003. Rounding after the first step would give 1502 * 2 = 3004. A spec with
// u1DailyAdjust skips the day's factor but still takes the death zone rate, 2002.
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
    // The assertion returns from this lambda, not from the test; a failed push is still reported
    // as a failure, but the test goes on.
    const auto push = [](AbilityQueueList& list, const char* ability) {
        AbilityQueueEntry e;
        e.abilityName = name(ability);
        ASSERT_TRUE(list.pushBack(e));
    };
    // Taken before the queries run, because looking up an ability's kind creates a record that
    // registers itself while it lives.
    const std::uint32_t live = db::BattleAbilityInfo::registeredCount();
    push(c->abilityQueue.stock, "gp4");  // the stock does not count
    // Neither reserved entry makes the answer true: "gp1" is of kind 16, and "nothing" has no row.
    // "gp4", of kind 19, does so once it is among the executing entries.
    push(c->abilityQueue.reserved, "gp1");
    push(c->abilityQueue.reserved, "nothing");
    EXPECT_FALSE(c->hasQueuedGpAbility());
    push(c->abilityQueue.executing, "gp4");
    EXPECT_TRUE(c->hasQueuedGpAbility());
    // The temporary records leave the live list again.
    EXPECT_EQ(db::BattleAbilityInfo::registeredCount(), live);
}

TEST_F(QueryTest, SkinAndPartSpecsAnswerBySlot) {
    BattleChara* c = make();
    c->skins[0] = name("skin");
    c->skinCount = 1;
    c->breakableParts[0].spec = name("part");
    c->breakableCount = 1;
    // The first number tells which table the entry refers to, 1 for skins and 2 for breakable
    // parts, and the second is the index in that table.
    c->additionalParts[0] = {1, 0};
    c->additionalParts[1] = {2, 0};
    EXPECT_TRUE(c->hasSkinSpec(0));
    EXPECT_FALSE(c->hasSkinSpec(1));
    EXPECT_TRUE(c->hasPartSpec(0));
    EXPECT_FALSE(c->hasPartSpec(7));
    EXPECT_EQ(c->getSkinSpecValue(0, 0), 50);
    EXPECT_EQ(c->getPartSpecValue(0, 1), 200);
    EXPECT_EQ(c->getPartSpecValue(3, 1), 0);  // an empty slot
    // The row selects the element, counted from 16. An element the spec does not set gives 0, as
    // does an empty slot, while rows 15 and 24 lie outside the element rows and give -1. A caller
    // can so tell "no value" from "not an element".
    struct Case {
        std::int32_t row, kind, slot, want;
    } cases[] = {{16, 1, 0, 50}, {17, 2, 0, 200}, {17, 1, 0, 0}, {16, 1, 1, 0}, {15, 1, 0, -1}, {24, 2, 0, -1}};
    for (const Case& k : cases)
        EXPECT_EQ(c->getPartSpecResistance(k.row, k.kind, k.slot), k.want) << k.row << " " << k.kind << " " << k.slot;
    // A hit on a skin or part reads that spec's element value; the body's own otherwise.
    c->param.setRawAndRecompute(16, 9000, kLayerBase);
    // hitPartSlot counts from 1, so 1 means additionalParts[0], the skin, whose 50 becomes 5000 in
    // hundredths. The second argument has to be true for the hit part to matter; otherwise the
    // body's 9000 is used.
    c->hitPartSlot = 1;
    EXPECT_EQ(c->getEffectiveParameter(16, true, false, 0), 5000);
    EXPECT_EQ(c->getEffectiveParameter(16, false, false, 0), 9000);
    c->hitPartSlot = 2;
    EXPECT_EQ(c->getEffectiveParameter(17, true, false, 0), 20000);
    c->hitPartSlot = 3;  // no additional part there
    EXPECT_EQ(c->getEffectiveParameter(16, true, false, 0), 9000);
    // In this style the child process runs the test again from its start instead of continuing
    // from a bare fork, so the setup above is repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(c->hasSkinSpec(8), "outside 0..7");
}

TEST_F(QueryTest, HiddenElementsShowTheNeutralBase) {
    BattleChara* c = make();
    c->param.setSpecBase(2, 30);
    const std::int32_t affinity = c->param.getElementClass(2);
    // The affinity must differ from 0, or the hidden case below, which answers 0, could not be
    // told from the open one.
    ASSERT_NE(affinity, 0);
    EXPECT_EQ(c->getVisibleSpecBase(2), 30);
    EXPECT_EQ(c->getElementAffinity(2), affinity);
    // Flag 117 hides the elements. From here on a value shows only if the linked record has its
    // entry revealed; otherwise the base reads as the neutral 100 and the affinity as 0.
    c->setFlag(117);
    EXPECT_EQ(c->getVisibleSpecBase(2), 100);  // no record: nothing revealed
    EXPECT_EQ(c->getElementAffinity(2), 0);
    db::AugurInfo record;
    c->linkedRecord = &record;
    EXPECT_EQ(c->getVisibleSpecBase(2), 100);
    // Entry 12 belongs to element 2, so entries for elements start at 10. Element 3 keeps
    // answering the neutral base.
    record.setRevealed(12, true);
    EXPECT_EQ(c->getVisibleSpecBase(2), 30);
    EXPECT_EQ(c->getElementAffinity(2), affinity);
    EXPECT_EQ(c->getVisibleSpecBase(3), 100);
}

// Flag index 0 asks for a status that can be dispelled, index 1 for one that can be cured.
// statusKindFlag is 0 before the status is applied, and also while it is active but locked, as for
// "stuck".
TEST_F(QueryTest, RemovableStatusFlags) {
    struct Case {
        const char* status;
        std::int32_t kind;
        std::int32_t kindFlag;
        bool dispellable, curable;
    } cases[] = {{"disp", 40, 1, true, false}, {"cure", 41, 1, false, true}, {"stuck", 42, 0, false, false}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        EXPECT_EQ(c->statusKindFlag(k.kind), 0) << k.status;
        ASSERT_GE(c->applyStatusEffectByName(nullptr, name(k.status), 5000, -1, FixedName{}, 0, false, 1.0f), 0) << k.status;
        EXPECT_EQ(c->statusKindFlag(k.kind), k.kindFlag) << k.status;
        // A negative status that cannot be cured is locked, so its dispel mark does not count.
        EXPECT_EQ(c->hasActiveStatusWithFlag(0), k.dispellable) << k.status;
        EXPECT_EQ(c->hasActiveStatusWithFlag(1), k.curable) << k.status;
    }
    BattleChara* c = make();
    // The true argument locks the status when it is applied, so even one with the dispel mark is
    // no longer removable.
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("disp"), 5000, -1, FixedName{}, 0, true, 1.0f), 0);
    EXPECT_EQ(c->statusKindFlag(40), 0);  // locked by the caller
    EXPECT_FALSE(c->hasActiveStatusWithFlag(0));
    EXPECT_EQ(c->statusKindFlag(99), 0);
}

// The step depends on the side: 5 for group 0, 60 for group 1. Three enemy steps would make 180,
// which a signed byte would wrap to a negative number, so the sum stops at 127.
TEST_F(QueryTest, KeepBonusBySideSaturates) {
    BattleChara* pc = make();
    pc->addKeepBonus();
    pc->addKeepBonus();
    EXPECT_EQ(pc->getKeepBonus(), 10);
    BattleChara* enemy = make();
    enemy->setGroup(1);
    enemy->addKeepBonus();
    EXPECT_EQ(enemy->getKeepBonus(), 60);
    enemy->addKeepBonus();
    enemy->addKeepBonus();
    EXPECT_EQ(enemy->getKeepBonus(), 127);  // a signed byte, held at its top
    enemy->resetKeepBonus();
    EXPECT_EQ(enemy->getKeepBonus(), 0);
}

TEST_F(QueryTest, QueueForwardsAndLimit) {
    BattleChara* c = make();
    AbilityQueueEntry e;
    e.abilityName = name("free");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c->abilityQueue.executing.pushBack(e));
    ASSERT_TRUE(c->abilityQueue.stock.pushBack(e));
    // One of three executing entries counts as done, so 2 remain, while getExecutingCount still
    // reports the full list of 3.
    c->abilityQueue.executedCount = 1;
    c->abilityQueue.reservedQvt = 12;
    EXPECT_EQ(c->getExecutingRemaining(), 2);
    EXPECT_EQ(c->getExecutingCount(), 3);
    c->clearAbilityQueue();
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    EXPECT_EQ(c->getExecutingRemaining(), 0);
    EXPECT_EQ(c->abilityQueue.reservedQvt, 0);
    // Parameter 3 in hundredths of whole units of a hundredth of a point: 500000 is 50 points.
    c->setMaxQvt(500000);
    EXPECT_EQ(c->getQvtMax(), 5000);
    EXPECT_EQ(c->abilityQueue.qvtLimit, 50);
    // Puts a wrong limit into the queue to show that the sync takes it from the character's
    // maximum again.
    c->abilityQueue.setQvtLimit(7);
    c->syncQueueQvtLimit();
    EXPECT_EQ(c->abilityQueue.qvtLimit, 50);
}

// Flag 52 stands for the loaded script. Without it a call answers 0 and the services hear nothing;
// with it the four values are passed on and the answer is the first value plus one, 2. Event 30 is
// sent without values, hence the count of 0.
TEST_F(QueryTest, SpecScriptCallsNeedTheLoadedScript) {
    BattleChara* c = make();
    EXPECT_EQ(c->callSpecScript(5, 1, 2, 3, 4), 0);
    c->signalScriptEvent30(true);
    EXPECT_TRUE(services_.events.empty());
    c->setFlag(52);
    EXPECT_EQ(c->callSpecScript(5, 1, 2, 3, 4), 2);
    c->signalScriptEvent30(true);
    ASSERT_EQ(services_.events, (std::vector<std::int32_t>{5, 30}));
    EXPECT_EQ(services_.counts, (std::vector<std::int32_t>{4, 0}));
    c->ai.work.requestTarget = 4;
    // With false no event goes out although the script is loaded. The call drops the requested
    // target instead and counts the reset.
    c->signalScriptEvent30(false);
    EXPECT_EQ(services_.events.size(), 2u);
    EXPECT_EQ(c->ai.work.requestTarget, -1);
    EXPECT_EQ(c->ai.work.requestResets, 1);
}

TEST_F(QueryTest, SpecialMembersAndTargetQuery) {
    BattleChara* c = make();
    BattleChara* other = make();
    EXPECT_EQ(c->countOtherSpecialMembers(), 0);
    // The list holds handles, with -1 for an empty place. A character does not count itself: with
    // both listed the answer is 1, and once only the asking character is left it is 0.
    battle_->specialMembers[0] = c->getHandle();
    battle_->specialMembers[1] = other->getHandle();
    EXPECT_EQ(c->countOtherSpecialMembers(), 1);
    battle_->specialMembers[0] = -1;
    EXPECT_EQ(other->countOtherSpecialMembers(), 0);
    EXPECT_EQ(c->getAiCount(), 0);
    EXPECT_TRUE(BattleChara::acceptsAnyMask(0xffffffffu));

    c->setFlag(2);
    EXPECT_EQ(c->countQueryResults(), 0);
    BattleChara* enemies[3] = {make(), make(), make()};
    // The enemies join through flag 2. One of the three is then ruled out by flag 33, which leaves
    // 2.
    for (BattleChara* e : enemies) e->setGroup(1), e->setFlag(2);
    enemies[2]->setFlag(33);  // not selectable
    EXPECT_EQ(c->countQueryResults(), 2);
}

TEST_F(QueryTest, StatusShownOnTheHudRow) {
    ASSERT_NE(battle_->uiManager, nullptr);
    BattleChara* c = make();
    c->setStandingPosition(2, true);
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("disp"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("cure"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    const BattleCharaStatusEffect* shown = c->param.findStatusOfKind(40);
    const BattleCharaStatusEffect* plain = c->param.findStatusOfKind(41);  // no icon
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(plain, nullptr);
    const BattleUiManager::StatusIconList& icons = battle_->uiManager->hudRow(2)->statusIcons;
    // Read after both statuses are applied, so that any icon the applying itself added is not
    // mistaken for the work of the direct calls below.
    const std::int32_t before = icons.count;
    // Two things lead to the answer 0 and an unchanged row: the second argument being false, and a
    // status without an icon.
    EXPECT_EQ(c->notifyHudStatusAdded(*shown, false), 0);
    EXPECT_EQ(c->notifyHudStatusAdded(*plain, true), 0);
    EXPECT_EQ(icons.count, before);
    EXPECT_EQ(c->notifyHudStatusAdded(*shown, true), 1);
    ASSERT_EQ(icons.count, before + 1);
    EXPECT_EQ(icons.icons[before].icon, 7);
    EXPECT_EQ(icons.icons[before].name, name("disp"));
    // An enemy is answered but has no row.
    BattleChara* enemy = make();
    enemy->setGroup(1);
    ASSERT_GE(enemy->applyStatusEffectByName(nullptr, name("disp"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    EXPECT_EQ(enemy->notifyHudStatusAdded(*enemy->param.findStatusOfKind(40), true), 1);
}

// With three entries closed, each successful call must open exactly one of them, so 2, 1 and 0
// stay closed after the rounds. Once nothing is closed the call answers false. The seed makes the
// picks repeatable, but the checks hold for any order.
TEST_F(QueryTest, InformationAbilityOpensOneClosedEntry) {
    BattleChara* target = make();
    target->setGroup(1);
    EXPECT_FALSE(target->openRandomInfoEntry());  // no record
    db::AugurInfo record;
    for (std::int32_t j = 0; j < db::AugurInfo::kItemCount; ++j) record.setRevealed(j, true);
    const std::int32_t closed[3] = {3, 20, 63};
    for (std::int32_t j : closed) record.setRevealed(j, false);
    target->linkedRecord = &record;
    Gf::randomSeedAll(11);
    for (std::int32_t round = 0; round < 3; ++round) {
        EXPECT_TRUE(target->openRandomInfoEntry());
        std::int32_t stillClosed = 0;
        for (std::int32_t j : closed) stillClosed += record.isRevealed(j) ? 0 : 1;
        EXPECT_EQ(stillClosed, 2 - round);
    }
    EXPECT_FALSE(target->openRandomInfoEntry());

    // The user opens one only with auto ability 105.
    record.setRevealed(20, false);
    BattleChara* user = make();
    // The use is noted through flag 100 and the counter even without the auto ability; opening an
    // entry is the extra. That is why the counter ends at 2 after one use without it and one with
    // it.
    user->noteAugurUse(target->getHandle());
    EXPECT_FALSE(record.isRevealed(20));
    EXPECT_EQ(user->testFlag(100), 1);
    user->setFlag(1);
    user->styleParam = std::make_unique<BattleCharaStyleParam>();
    user->styleParam->styleTable[0].add(105, 1, 0, FixedName{}, name("aa"));
    user->noteAugurUse(target->getHandle());
    EXPECT_TRUE(record.isRevealed(20));
    EXPECT_EQ(user->augurUseCount, 2);
}

TEST_F(QueryTest, BreakSlotViews) {
    BattleChara* c = make();
    EXPECT_FALSE(c->hasAnyBreakSlot());
    // Most getters number the slots from 1, so slots[2] is asked for as 3. getBreakSlotActionKind
    // is the exception below: it takes the array index, 2.
    BreakSlot& slot = c->breakRecord.slots[2];
    slot.count = 4;
    EXPECT_EQ(c->getBreakSlotCount(3), 0);  // unused slots count nothing
    slot.priority = 1;
    slot.value = 12.5f;
    slot.lastAdded = 2.5f;
    slot.limitValue = 40.0f;
    slot.status = BreakSlot::kGroggy;
    slot.motionNumber = 3;
    slot.actionKind = 2;
    EXPECT_TRUE(c->hasAnyBreakSlot());
    EXPECT_TRUE(c->isBreakSlotUsed(3));
    EXPECT_EQ(c->getBreakSlotCount(3), 4);
    EXPECT_EQ(c->getBreakSlotValue(3), 12.5f);
    EXPECT_EQ(c->getBreakSlotLastAdded(3), 2.5f);
    EXPECT_EQ(c->getBreakSlotLimit(3), 40.0f);
    EXPECT_EQ(c->getBreakSlotState(3), BreakSlot::kGroggy);
    EXPECT_EQ(c->getBreakSlotIconId(3), 62);
    EXPECT_EQ(c->getBreakSlotActionKind(2), 2);
    c->setBreakSlotHudByte(3, 9);
    EXPECT_EQ(c->getBreakSlotHudByte(3), 9);
    c->resetBreakSlotCount(3);
    EXPECT_EQ(c->getBreakSlotCount(3), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both ends of the range are checked: 0, an easy slip when an array index is passed, and 6,
    // one past the last slot.
    EXPECT_DEATH(c->getBreakSlotValue(0), "outside 1..5");
    EXPECT_DEATH(c->getBreakSlotValue(6), "outside 1..5");
}

TEST_F(QueryTest, StoppingAllEffectsCanReleaseTheSceneSide) {
    BattleChara* c = make();
    c->stopAllEffects(true, false);  // no scene object
    EXPECT_TRUE(services_.released.empty());
    c->sceneObjectHandle = 6;
    c->stopAllEffects(false, false);
    EXPECT_TRUE(services_.released.empty());
    c->stopAllEffects(true, true);
    c->stopAllEffects(true, false);
    EXPECT_EQ(services_.released, (std::vector<std::int32_t>{13, 12}));
    // Takes the made-up scene object away again before the fixture destroys the battle.
    c->sceneObjectHandle = -1;
}

TEST_F(QueryTest, NegativeStatusCountIsTheParametersCounter) {
    BattleChara* c = make();
    EXPECT_EQ(c->getNegativeStatusCount(), 0);
    // "cure" is marked bad and "disp" is not, so each of the two counters must show exactly one.
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("cure"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("disp"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    EXPECT_EQ(c->getNegativeStatusCount(), 1);
    EXPECT_EQ(c->getPositiveStatusCount(), 1);
    // A status without a kind is kept in the list but counted by neither.
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("bad0"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    EXPECT_NE(c->hasStatusEffectNamed(name("bad0")), false);
    EXPECT_EQ(c->getNegativeStatusCount(), 1);
}

TEST_F(QueryTest, LinkedRecordKindAndTheLetterSortKey) {
    BattleChara* c = make();
    c->setLetterIndex(2);
    EXPECT_EQ(c->getLinkedRecordKind(), 255);
    // The letter index fills the low 16 bits and the record kind the high ones, so sorting by this
    // key puts the kind first. With no record the kind of 255 becomes -1 and fills the high half
    // with 0xffff; with kind 3 and letter 2 the key is 0x00030002.
    EXPECT_EQ(std::uint32_t(c->getLetterAndRecordKind()), 0xffff0002u);  // 255 read as -1
    db::AugurInfo record;
    record.setKind(3);
    c->linkedRecord = &record;
    EXPECT_EQ(c->getLinkedRecordKind(), 3);
    EXPECT_EQ(c->getLetterAndRecordKind(), 0x00030002);
}

TEST_F(QueryTest, OfferedQvtReservesWhatItPaysFor) {
    BattleChara* c = make();
    c->setGroup(1);
    c->maxQvt = 10000;
    c->abilityQueue.setQvtLimit(100);
    // Each "c20" costs 20 points, and both requests wait in the stock until Qvt is offered.
    ASSERT_EQ(c->abilityQueue.request(name("c20"), 0, 0, -1, -1, 0, -1), 1);
    ASSERT_EQ(c->abilityQueue.request(name("c20"), 0, 0, -1, -1, 0, -1), 1);
    c->setQvt(3000);  // 30 points
    c->offerQvtToQueue();
    EXPECT_EQ(c->getReservedCount(), 1);
    EXPECT_EQ(c->abilityQueue.reservedQvt, 20);
    // The 40 points are the whole amount, not an addition: 20 are already reserved by the first
    // entry, and the other 20 pay for the second.
    c->setQvt(4000);
    c->offerQvtToQueue();
    EXPECT_EQ(c->getReservedCount(), 2);
    EXPECT_EQ(c->abilityQueue.reservedQvt, 40);
    // While Qvt is free the whole maximum is offered.
    BattleChara* d = make();
    d->setGroup(1);
    d->maxQvt = 10000;
    d->abilityQueue.setQvtLimit(100);
    ASSERT_EQ(d->abilityQueue.request(name("c20"), 0, 0, -1, -1, 0, -1), 1);
    d->setQvt(0);
    d->offerQvtToQueue();
    EXPECT_EQ(d->getReservedCount(), 0);
    // Flag 20 makes Qvt free. With 0 in hand the offer is then the maximum of 10000, which is 100
    // points and enough for the entry.
    d->setFlag(20);
    d->offerQvtToQueue();
    EXPECT_EQ(d->getReservedCount(), 1);
}

TEST_F(QueryTest, QueueAndStatusForwards) {
    BattleChara* c = make();
    c->abilityQueue.setQvtLimit(100);
    ASSERT_EQ(c->abilityQueue.request(name("c20"), 0, 0, -1, -1, 0, -1), 1);
    ASSERT_EQ(c->abilityQueue.request(name("c20"), 0, 0, -1, -1, 0, -1), 1);
    c->qvt = 2450;  // 24.5 points round to 25: one entry is payable
    EXPECT_EQ(c->getPayableStockCount(), 1);
    // 39.5 points round to 40, which just pays for two entries of 20; cutting the fraction off
    // would leave one.
    c->qvt = 3950;
    EXPECT_EQ(c->getPayableStockCount(), 2);
    EXPECT_EQ(c->getStockAbilityName(1), name("c20"));
    EXPECT_EQ(c->getLastStockRequestedName(), name("c20"));
    // An index with no entry behind it gives the empty name.
    EXPECT_EQ(c->getReservedAbilityName(0), FixedName{});

    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("disp"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    ASSERT_GE(c->applyStatusEffectByName(nullptr, name("cure"), 5000, -1, FixedName{}, 0, false, 1.0f), 0);
    EXPECT_TRUE(c->dispel(1));
    EXPECT_FALSE(c->hasStatusEffectNamed(name("disp")));
    EXPECT_TRUE(c->cure(1));
    EXPECT_FALSE(c->hasStatusEffectNamed(name("cure")));
    // The one curable status is gone, so a second cure has nothing to remove and answers false.
    EXPECT_FALSE(c->cure(1));
}

// The look-up by spec name: the spec names first; with "by label too", once none matched, the
// name (first field) or the label (its base spec, else the row's name) of each spec record.
TEST_F(QueryTest, TheSpecLookUpByLabelTooTakesTheSpecRecordsNameOrLabel) {
    addSheet("r_bt_chspec", {{"m300_x1", {{"sCharaSpec", "m300"}, {"sBaseBtSpec", "m300_base"}}}, {"m301", {}}});
    BattleChara* a = make();
    a->currentSpecName = name("m300_x1");
    ASSERT_TRUE(a->specHandle.assign(name("m300_x1")));
    BattleChara* b = make();
    // The current name and the record's name differ on purpose: "m301_live" is found directly,
    // while "m301" is found only through the spec record. That row has no fields, so its label is
    // the row's own name.
    b->currentSpecName = name("m301_live");
    ASSERT_TRUE(b->specHandle.assign(name("m301")));
    const struct {
        const char* spec;
        bool byLabel;
        BattleChara* found;
    } cases[] = {{"m300_x1", false, a}, {"m300", false, nullptr}, {"m300", true, a},      {"m300_base", true, a},
                 {"m301", false, nullptr}, {"m301", true, b},    {"m301_live", false, b}, {"m302", true, nullptr}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.spec << (k.byLabel ? " by label" : ""));
        // Characters are compared by handle, with -1 for none, so a miss and a wrong hit are
        // checked by the same line.
        EXPECT_EQ(k.found != nullptr ? k.found->getHandle() : -1,
                  battle_->findCharaBySpecName(name(k.spec), -1, k.byLabel));
    }
}

}  // namespace
}  // namespace vireo::battle::test
