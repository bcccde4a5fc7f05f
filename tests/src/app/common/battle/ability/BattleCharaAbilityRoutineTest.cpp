// The ability routines of a battle character over ability, auto-ability and status rows
// written by vireo-pack's sheet writer: the learned tables, status entry points, the
// executed ability's own status and the auto abilities on hit points and a low style gauge.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <gtest/gtest.h>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// The number serves as both system index and group, so statuses with different numbers do not
// share a group.
Row status(const char* n, std::int32_t kind) {
    return Row{n, {{"i16SysIdx", std::to_string(kind)}, {"i16GroupNo", std::to_string(kind)}}};
}

// The trophy sink is a plain function pointer without a context argument, so the calls are
// collected in static storage. The list outlives a test, which is why TearDown() and the rewards
// test clear it.
std::vector<std::int32_t>& trophies() {
    static std::vector<std::int32_t> told;
    return told;
}
void tellTrophy(std::int32_t index) { trophies().push_back(index); }

// The battle's factor of the day for enemy hit points.
class DailyServices : public BattleServices {
public:
    // Reads a public member, so a test can change the factor after the object has been registered.
    // The default of 1.0 leaves hit points as they are.
    float bossHpFactor() override { return daily; }
    float daily = 1.0f;
};

class AbilityRoutineTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // "dear" costs 120 to exceed the limit of 100 set in the learning test. "linked" has -1
        // frames and the end flag, "timed" has 60 frames and no flag.
        addSheet("r_bt_ability",
                 {{"cheap", {{"u8AbilityKind", "2"}, {"i17QvtCount", "10"}}},
                  {"dear", {{"u8AbilityKind", "2"}, {"i17QvtCount", "120"}}},
                  {"linked", {{"u8AbilityKind", "2"}, {"sAutoAblStEff0", "sys54"}, {"i16AutoAblStEfTi0", "-1"},
                              {"u1AutoAblStEfEd0", "1"}}},
                  {"timed",
                   {{"u8AbilityKind", "2"}, {"sAutoAblStEff0", "sys19"}, {"i16AutoAblStEfTi0", "60"}}},
                  {"c01_gd210_00", {{"u8AbilityKind", "12"}}}});
        addSheet("r_btautoablty", {{"tough", {{"u9AutoAblKind", "40"}}},
                                   {"pair", {{"u9AutoAblKind", "80"}, {"sAutoAblArgStr0", "sys11"},
                                             {"sAutoAblArgStr1", "sys12"}}}});
        // System statuses by their rows ("sys<n>"; 39..48 and 50..53 sit elsewhere).
        addSheet("r_status_eff", {status("sys1", 1), status("sys3", 3), status("sys10", 10), status("sys33", 33), status("sys11", 11), status("sys12", 12),
                                  status("sys19", 19), status("sys54", 54),
                                  Row{"bad", {{"i16SysIdx", "20"}, {"i16GroupNo", "20"}, {"u1Bad", "1"}, {"u1EnableMendra", "1"}}}});
        addSheet("r_bt_const", {{"iTrpDamage", {{"ffVal", "5000"}}}});
        // The rows differ in type, element attribute and reserved flag. "flagged" and "blast"
        // carry the same flag and differ in type, which separates the two in the enchant test.
        addSheet("r_damagesrc", {{"hit", {{"u4Type", "1"}}},
                                 {"fire", {{"u4Type", "1"}, {"u1ElemAttr1", "1"}}},
                                 {"flagged", {{"u4Type", "2"}, {"u1RsvFlag3", "1"}}},
                                 {"blast", {{"u4Type", "4"}, {"u1RsvFlag3", "1"}}}});
        setBattleServices(&services_);
        battle_ = createBattleMain();
        // withList() fills style table 0, so the current style has to be 0 for its auto abilities
        // to count.
        battle_->currentStyle = 0;
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        // services_ is a member of the fixture, so the global pointer has to be cleared before the
        // fixture is destroyed. The battle goes first.
        setBattleServices(nullptr);
        db::setTrophyProgressSink(nullptr);
        trophies().clear();
        // Only the rewards test turns this switch on, but it is global state, so it is cleared
        // after every test.
        setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, false);
        DbSheetTest::TearDown();
    }
    // The battle owns the character, and tests give it back by handle through
    // releaseBattleChara(). With a maximum of 1000, one percent is ten hit points, which keeps the
    // threshold cases easy to read.
    BattleChara* make() {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->setMaxHp(1000);
        c->setHp(1000);
        return c;
    }
    // Builds a character with a single auto ability of the given kind and its two values. The
    // default row name "aa" has no row in the sheet. Kinds that read their statuses from the row
    // need "pair".
    BattleChara* withList(std::int32_t kind, std::int32_t v0, std::int32_t v1, const char* row = "aa") {
        BattleChara* c = make();
        c->setFlag(1);
        c->styleParam = std::make_unique<BattleCharaStyleParam>();
        // Room for four entries: the rewards test adds two more to the one placed here.
        c->styleParam->styleTable[0].allocateList(4);
        c->styleParam->styleTable[0].add(kind, v0, v1, FixedName{}, name(row));
        return c;
    }
    bool has(BattleChara* c, std::int32_t kind) { return c->param.checkStatusEffect(kind); }
    DailyServices services_;
    BattleMain* battle_ = nullptr;
};

TEST_F(AbilityRoutineTest, AnAbilityNameInTheCharactersOwnForm) {
    BattleChara* c = make();
    c->currentSpecName = name("pc01");
    // Starts with a leftover value, so that the second call has to clear it when no row fits, not
    // merely leave it alone.
    FixedName out = name("stale");
    EXPECT_EQ(*c->resolveAbilityName(&out, name("gd210_00")), name("c01_gd210_00"));
    EXPECT_TRUE(c->resolveAbilityName(&out, name("gd999_00"))->isEmpty());
}

TEST_F(AbilityRoutineTest, EnemyHitPointsBySpecNameFollowDifficultyAndTheDay) {
    // Difficulty 0 takes the 0.5 rate and 2 takes the 2.0 rate, while 1 leaves the value alone.
    // With the day's 1.5, the last case gives 1001 x 2.0 x 1.5 = 3003. The 3.0 rate is not used by
    // these cases.
    addSheet("r_bt_const", {{"fEEnemyHpRate", {{"ffVal", "0.5"}}}, {"fHEnemyHpRate", {{"ffVal", "2.0"}}},
                            {"fDZEnmHpRate", {{"ffVal", "3.0"}}}});
    addSheet("r_bt_chspec", {{"daily", {}}, {"fixed", {{"u1DailyAdjust", "1"}}}});
    struct Case {
        std::int32_t difficulty;
        const char* spec;
        std::int32_t hp;
    };
    const Case cases[] = {
        {1, "daily", 1502},  // 1001 x 1.5 = 1501.5, rounded up
        {1, "fixed", 1001},  // the spec opts out of the day's factor
        {0, "fixed", 501},   // 500.5
        {2, "daily", 3003},
    };
    // The difficulty is read from the configuration, so it has to exist before the first case and
    // is destroyed again at the end of the test.
    db::DatabaseConfig::createInstance();
    services_.daily = 1.5f;
    for (const Case& k : cases) {
        db::DatabaseConfig::instance()->setValue(db::kConfigDifficultyKey, k.difficulty);
        EXPECT_EQ(BattleChara::scaleEnemyHpBySpecName(1001, name(k.spec)), k.hp)
            << k.spec << " " << k.difficulty;
    }
    db::DatabaseConfig::destroyInstance();
}

TEST_F(AbilityRoutineTest, LearnedTablesReportAFullTableAndADearAbility) {
    BattleChara* c = make();
    c->abilityQueue.setQvtLimit(100);
    // One place in each table, so that the second entry of either kind already meets a full one.
    c->allocateLearnedTables(1, 1);
    captureReports();
    // A cost of 120 against a limit of 100 is only reported. The ability is learned all the same
    // and takes the single place.
    EXPECT_EQ(c->learnAbility(name("dear"), 0), 1);
    EXPECT_NE(reports().find("アビリティ<dear>のＱＶＴがキャラの最大ＱＶＴを超えています"), std::string::npos);
    EXPECT_EQ(c->learnAbility(name("cheap"), 0), 0);
    EXPECT_NE(reports().find("習得アビリティの数がMAXを超えています"), std::string::npos);
    // "tough" has its row in the auto-ability sheet, so it goes to the other table and is accepted
    // although the ability table is full.
    EXPECT_EQ(c->learnAbility(name("tough"), 0), 1);
    EXPECT_EQ(c->learnAbility(name("pair"), 0), 0);
    EXPECT_NE(reports().find("習得オートアビリティの数がMAXを超えています"), std::string::npos);
    EXPECT_EQ(c->learnedCount, 1);
    EXPECT_EQ(c->learnedAutoCount, 1);
}

TEST_F(AbilityRoutineTest, StatusHistoryKeepsTheNumbersFrom20) {
    struct Case {
        const char* status;
        std::uint64_t history;
    };
    // The bit is the status number less 20: 54 sets bit 34. 19 lies below the range, and a name
    // without a row leaves the history empty.
    const Case cases[] = {{"sys54", std::uint64_t(1) << 34}, {"sys19", 0}, {"nowhere", 0}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        std::int32_t id = 0;
        c->applyStatusEffectByName(&id, name(k.status), 5000, -1, FixedName{}, 1, false, 1.0f);
        EXPECT_EQ(c->statusHistory, k.history) << k.status;
        battle_->releaseBattleChara(c->getHandle());
    }
    BattleChara* dead = make();
    // With flag 4 set the status is refused before the history is written. The id starts at 0, so
    // the -1 checked below must come from the call.
    dead->setFlag(4);
    std::int32_t id = 0;
    EXPECT_EQ(dead->applyStatusEffectByName(&id, name("sys54"), 5000, -1, FixedName{}, 1, false, 1.0f), -1);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(dead->statusHistory, 0u);
}

TEST_F(AbilityRoutineTest, AStatusNumberOutsideTheSheetAnswersMinusOne) {
    BattleChara* c = make();
    captureReports();
    std::int32_t id = 0;
    // An unknown number returns -1, writes -1 to the id as well and puts the number into the
    // report.
    EXPECT_EQ(c->applyStatusByIndex(&id, 9999, 1000, 0, -1, FixedName{}, 1, false), -1);
    EXPECT_EQ(id, -1);
    EXPECT_NE(reports().find("(9999)"), std::string::npos);
    EXPECT_NE(c->applyStatusByIndex(&id, 10, 1000, 0, -1, FixedName{}, 1, false), -1);
    EXPECT_TRUE(has(c, 10));
    EXPECT_EQ(c->statusHistory, 0u);  // no history by number
}

TEST_F(AbilityRoutineTest, AnAbilitysOwnStatusOfMinusOneFramesLastsUntilTheAbilityEnds) {
    BattleChara* c = make();
    c->applyAbilityStatus(name("linked"));
    // The character keeps the id of the status it got from its ability. While that id is set,
    // applyAbilityStatus() adds no further one, as the "timed" check below shows.
    ASSERT_NE(c->registeredParamId, -1);
    BattleCharaStatusEffect* record = battle_->getStatusEffect(c->registeredParamId);
    ASSERT_NE(record, nullptr);
    // Many frames later the status is still there: it ends with its ability.
    for (std::int32_t i = 1; i <= 10; ++i) {
        // The battle clock and the update step are advanced together, ten times 1000 ms.
        battle_->battleTimeMs = i * 1000;
        c->param.update(1000, 1.0f, 1000);
    }
    EXPECT_TRUE(has(c, 54));
    // Registered: no further ability status until it is released.
    c->applyAbilityStatus(name("timed"));
    EXPECT_FALSE(has(c, 19));
    BattleChara* d = make();
    // Capturing starts before the status is applied, so the report checked at the end may come
    // from either the applying or the update.
    captureReports();
    d->applyAbilityStatus(name("timed"));
    EXPECT_TRUE(has(d, 19));
    // A limited one (60 frames) ends with its time.
    battle_->battleTimeMs = 20000;
    d->param.update(1000, 1.0f, 1000);
    EXPECT_FALSE(has(d, 19));
    // Once the status has run out the id is released, which makes the character free for another
    // ability status.
    EXPECT_EQ(d->registeredParamId, -1);
    EXPECT_NE(reports().find("ゾンビなります"), std::string::npos);
}

TEST_F(AbilityRoutineTest, HitPointThresholdsFireOnce) {
    struct Case {
        std::int32_t hp;
        bool fires;
    };
    // Kind 71 at 30 % applies status 10 for 10 s.
    const Case cases[] = {{301, false}, {300, true}, {1, true}};
    for (const Case& k : cases) {
        BattleChara* c = withList(71, 30, 10);
        c->setHp(k.hp);
        EXPECT_EQ(has(c, 10), k.fires) << k.hp;
        battle_->releaseBattleChara(c->getHandle());
    }
    // One hit point of 1000 is 1 %: a threshold of 1 fires.
    BattleChara* low = withList(71, 1, 10);
    low->setHp(1);
    EXPECT_TRUE(has(low, 10));
    BattleChara* c = withList(71, 30, 10);
    c->setHp(200);
    ASSERT_TRUE(has(c, 10));
    // The status has to be removed first, otherwise the one from the first drop would hide whether
    // the second drop fires again. Going from 200 to 100 stays below the threshold and does not
    // cross it anew.
    c->param.removeStatusOfKind(10, 0);
    c->setHp(100);
    EXPECT_FALSE(has(c, 10));
    // Kind 80 applies the row's own two statuses.
    BattleChara* p = withList(80, 50, 10, "pair");
    // Exactly 50 % of 1000. Both statuses come from the string arguments of the row "pair", not
    // from the values in the list.
    p->setHp(500);
    EXPECT_TRUE(has(p, 11));
    EXPECT_TRUE(has(p, 12));
}

TEST_F(AbilityRoutineTest, ALowStyleGaugeFiresKind172BelowItsValue) {
    struct Case {
        std::int32_t value;
        bool fires;
    };
    // The bound is strict: 30000 does not fire and 29999 does.
    const Case cases[] = {{30000, false}, {29999, true}};
    for (const Case& k : cases) {
        BattleChara* c = withList(172, 2, 5, "pair");
        c->styleGauges[0].value = k.value;
        // The gauge value is written directly, so the check has to be started by hand, for the
        // same index 0 as the gauge and the style table.
        c->runStyleGaugeAutoAbilities(0);
        EXPECT_EQ(has(c, 11), k.fires) << k.value;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(AbilityRoutineTest, MillisecondsPerQvtPoint) {
    BattleChara* c = make();
    c->qvtRecoveryBase = 500;
    EXPECT_EQ(c->getMsPerQvtUnit(), 200);
    c->qvtRecoveryBase = 0;
    // A recovery base of 0 gives 0, so the zero case has to be caught before any division by it.
    EXPECT_EQ(c->getMsPerQvtUnit(), 0);
}

TEST_F(AbilityRoutineTest, AnElementEnchantEndsOnATargetThatResistsItsElement) {
    struct Case {
        const char* what;
        const char* row;
        std::int32_t element;    // the attacker's
        std::int32_t specValue;  // the struck character's for that element: 0 immune, -1 absorbs
        bool ends;
    };
    // The enchant ends when three things meet: the attacker has an element, the source carries it
    // by attribute or by the flag with a fitting type, and the target is immune or absorbs. Each
    // of the last three cases lacks one of the first two.
    const Case cases[] = {
        {"an element row on an immune target", "fire", 1, 0, true},
        {"the reserved flag on an absorbing target", "flagged", 1, -1, true},
        {"a row without the element", "hit", 1, 0, false},
        {"a source of another type", "blast", 1, 0, false},
        {"no enchant element", "fire", -1, 0, false},
    };
    for (const Case& k : cases) {
        BattleChara* c = make();
        BattleChara* enemy = make();
        enemy->setGroup(1);
        c->setElementIndex(k.element);
        std::int32_t id = -1;
        c->applyStatusByName(&id, nullptr, name("sys3"), 5000, 0, 0, -1, FixedName{}, 1, false, 1.0f);
        // Makes sure the enchant is really there before the hit. Without this, a status that
        // failed to apply would look like one that had ended.
        ASSERT_TRUE(has(c, 3)) << k.what;
        enemy->param.setSpecBase(1, k.specValue);
        // Bit 30 marks the hit as landed, the same bit that the rewards test names kLanded.
        c->grantDealtHitRewards(db::BattleDamageSourceInfo(name(k.row)), 0, 1u << 30, 100, enemy->getHandle());
        EXPECT_EQ(has(c, 3), !k.ends) << k.what;
        battle_->releaseBattleChara(c->getHandle());
        battle_->releaseBattleChara(enemy->getHandle());
    }
}

TEST_F(AbilityRoutineTest, AForcedTargetStatusSteersTheAiToItsSource) {
    BattleChara* c = make();
    BattleChara* source = make();
    BattleChara* first = make();
    c->setGroup(1);
    // Gives the AI another target first, so that the change to the source can be seen.
    c->ai.setTarget(first->getHandle());
    c->setFlag(34);
    std::int32_t id = -1;
    c->applyStatusByName(&id, nullptr, name("sys33"), 5000, 0, 0, source->getHandle(), FixedName{}, 1, false, 1.0f);
    ASSERT_TRUE(has(c, 33));
    EXPECT_EQ(c->getTargetHandle(), source->getHandle());
    EXPECT_EQ(c->ai.forcedTarget, source->getHandle());
    // The reference stays live, so the same counters show the value 1 while the status holds and 0
    // after its removal.
    const BattleUiManager::AbilityNotices& seen = battle_->uiManager->abilityNotices();
    EXPECT_EQ(seen.targetWindowNotices, 1);
    EXPECT_EQ(seen.targetWindowValue, 1);
    // Removal undoes the steering: the forced target returns to -1 and the AI is asked to reset.
    c->param.removeStatusOfKind(33, 1);
    EXPECT_EQ(c->ai.forcedTarget, -1);
    EXPECT_TRUE(c->ai.resetRequested);
    EXPECT_EQ(seen.targetWindowValue, 0);
    // A controlled character's AI is left alone.
    BattleChara* player = make();
    player->setFlag(0);
    // The handler is called directly, without a status. Flag 0 marks the character as controlled,
    // so both its forced target and its target stay at -1.
    player->onForcedTargetStatus(source->getHandle(), true);
    EXPECT_EQ(player->ai.forcedTarget, -1);
    EXPECT_EQ(player->getTargetHandle(), -1);
}

TEST_F(AbilityRoutineTest, TheRewardsOfALandedHit) {
    constexpr std::uint32_t kLanded = 1u << 30;
    setDebugOptionBits(kDebugBattleQvtWord, kDebugStyleQvtOffSwitch, true);  // the single gauge
    db::setTrophyProgressSink(&tellTrophy);
    BattleChara* enemy = make();
    enemy->setGroup(1);
    std::int32_t id = -1;
    // The row "bad" sets u1Bad, which makes the status count as a negative one on the struck
    // character.
    enemy->applyStatusByName(&id, nullptr, name("bad"), 5000, 0, 0, -1, FixedName{}, 1, false, 1.0f);
    ASSERT_EQ(enemy->getNegativeStatusCount(), 1);
    const db::BattleDamageSourceInfo row(name("hit"));
    struct Case {
        const char* what;
        std::uint32_t result;
        std::int32_t damage;
        std::int32_t qvt;
        std::size_t trophies;
    };
    // The gain is 100 from kind 13 plus 50 from kind 41, and kind 14 adds nothing to it. Damage of
    // 5000 equals iTrpDamage, so that bound is included. The last case exceeds it but lacks the
    // landed bit, so neither Qvt nor trophy follows.
    const Case cases[] = {
        {"13 and 41 give 150", kLanded, 100, 150, 0},
        {"a hit of iTrpDamage unlocks achievement 37", kLanded, 5000, 150, 1},
        {"a hit that did not land gives nothing", 0, 9000, 0, 0},
    };
    for (const Case& k : cases) {
        BattleChara* c = withList(14, 0, 0);
        // Leaves ample room above 150, so that the gauge maximum does not cut the gain.
        c->maxQvt = 10000;
        c->styleParam->styleTable[0].add(13, 100, 0, FixedName{}, name("q13"));
        c->styleParam->styleTable[0].add(41, 50, 0, FixedName{}, name("q41"));
        // The list is shared by all cases, so the trophy of one would otherwise be counted in the
        // next.
        trophies().clear();
        c->grantDealtHitRewards(row, 0, k.result, k.damage, enemy->getHandle());
        EXPECT_EQ(c->qvt, k.qvt) << k.what;
        // Flag 74 goes together with the gain: set when Qvt was received, clear when the hit gave
        // nothing.
        EXPECT_EQ(c->testFlag(74), k.qvt != 0 ? 1 : 0) << k.what;
        EXPECT_EQ(trophies().size(), k.trophies) << k.what;
        // EXPECT_EQ does not stop the test on a wrong size, so the guard keeps the index from
        // reading an empty list.
        if (!trophies().empty()) {
            EXPECT_EQ(trophies()[0], 37);
        }
        battle_->releaseBattleChara(c->getHandle());
    }
}

}  // namespace
}  // namespace vireo::battle::test
