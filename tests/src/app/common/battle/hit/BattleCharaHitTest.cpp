// A hit of a damage source on a battle character, from the battle API to the death: rows
// written by vireo-pack's sheet writer, the battle's damage expression compiled with javac
// (attack + power - magic) and run on the script machine, lined-up random draws.
#include <algorithm>
#include <app/common/battle/hit/BattleHitResult.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/scene/api/SceneApi.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_gf/PlayLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "../../db/DbSheetFixture.h"
#include <app/common/db/battle/AugurInfo.h>

#include "../DamageSourceFixture.h"
#include "JavaTestSupport.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using R = BattleHitResult;

// Builds a battle in which a hit runs its whole way: the source made from a sheet row, the damage
// from the compiled expression, then guard, evade, statuses, death and rewards. Characters start
// with their full 1000 hit points and GP starts at 1000, so the numbers expected in the tests are
// measured from there.
class HitTest : public DamageSourceTest {
protected:
    void SetUp() override {
        // The machine comes up first, because the damage expression's class is loaded into it
        // further down.
        lang::java::test::initMachine();
        DamageSourceTest::SetUp();
        // Looked up with the damage-source rows of each test.
        addSheet("r_bt_ability", {{"guard", {{"u8AbilityKind", "3"}}},
                                  {"okill", {{"u1OvKill", "1"}}},
                                  {"keep60", {{"i16KeepVal", "60"}}},
                                  {"pguard", {{"u8AbilityKind", "3"}, {"u16TechInputFrame", "30"},
                                              {"sAutoAblStEff0", "sys5"}, {"u10TechBonusRate", "100"}}},
                                  {"keep100", {{"i16KeepVal", "100"}}}});
        // Specs that tests put on a character by label: "thr" for the damage threshold of 10,
        // "k40" for a keep value, "loot" for 100 money and 7 GP on defeat, "keeps" for a body that
        // stays after death.
        addSheet("r_bt_chspec", {{"thr", {{"u16DmgDecVal", "10"}}}, {"k40", {{"u12KeepVal", "40"}}},
                                 {"loot", {{"u16DropDovin", "100"}, {"u16GainLp", "7"}}},
                                 {"keeps", {{"u1NoHide", "1"}}}});
        testing::setHitReception(nullptr);
        // autoAbility() writes its entries to style table 0, so style 0 has to be the current one
        // for them to count.
        battle_->currentStyle = 0;
        ASSERT_NE(lang::java::test::loadFixture("btl/sys", "ApiExpression"), nullptr);
        db::DatabasePartyManager::createInstance();
        db::setMaxGp(100000);
        db::setGp(1000);
    }
    void TearDown() override {
        DamageSourceTest::TearDown();
        // TearDown also runs when SetUp stopped at its fatal assertion, in which case no party
        // manager was created.
        if (db::DatabasePartyManager::instance() != nullptr) db::DatabasePartyManager::destroyInstance();
        lang::java::test::restoreMachine();
    }
    // One hit of a fresh source of the row from owner on target into result; the outcome.
    std::int32_t hit(R& result, std::int32_t owner, std::int32_t target, const char* label,
                     std::int32_t attack = 0, std::int32_t magic = 0, float scale = 1.0f, std::int32_t bonus = 0,
                     const char* ability = "ab") {
        // The row gives the power; attack, magic, scale and bonus are written into the source
        // afterwards, so one row serves many cases. The source is not released here.
        const std::int32_t h =
            battle_->createDamageSource(owner, target, -1, name(label), name(ability), 0, -1, nullptr, -1);
        EXPECT_NE(h, -1) << label;
        // EXPECT_NE does not end the function, so this return keeps a failed creation from being
        // read as a source. -1 is none of the outcomes the tests expect.
        if (h == -1) return -1;
        BattleDamageSource* s = source(h);
        // The casts keep 16 bits, so attack, magic and bonus have to lie in 0..65535; damage
        // beyond that comes from the row's power or the scale.
        s->attackValue = std::uint16_t(attack);
        s->magicValue = std::uint16_t(magic);
        s->powerScale = scale;
        s->bonusValue = std::uint16_t(bonus);
        const Vector p(0, 0, 0, 1);
        return get(target)->receiveHit_(result, *s, 1, 255, p, p, nullptr);
    }
    std::int32_t hitDamage(std::int32_t owner, std::int32_t target, const char* label, std::int32_t attack = 0,
                           float scale = 1.0f, std::int32_t bonus = 0) {
        R result;
        hit(result, owner, target, label, attack, 0, scale, bonus);
        return result.damage;
    }
    // A character of the test made ready for the next case: alive and full, in group at
    // (0, 0, z) facing +z, with no auto abilities and no damage reduction.
    void place(std::int32_t h, std::int32_t group, float z) {
        BattleChara* c = get(h);
        c->setGroup(group);
        // The matrix is set on the scene double, keyed by the scene object, not on the character.
        // With the target at z = 0 facing +z, an owner at z = 5 stands in front of it and one at z
        // = -5 behind it, which changes the damage.
        scene_.matrices[c->sceneObjectHandle] = at(0.0f, 0.0f, z);
        c->styleParam.reset();
        c->param.setValue(40, kLayerValue, 0);
        c->setHp(1000);
    }
    void autoAbility(std::int32_t chara, std::int32_t kind, std::int32_t value) {
        BattleChara* c = get(chara);
        // Entries add up over calls on the same character, as the pair of abilities 21 and 47
        // needs; existing style parameters are kept.
        if (c->styleParam == nullptr) c->styleParam = std::make_unique<BattleCharaStyleParam>();
        c->styleParam->styleTable[0].add(kind, value, 0, FixedName{}, name("aa"));
    }
};

// Rows of damage type 1 with a power (the expression's base when attack and magic are 0).
std::vector<Row> damageRows() {
    // With attack and magic at 0 the expression returns the power, so "p300" deals 300 before
    // reductions and caps. The suffix "e4" marks rows of element 4, and "raw" has the power type
    // that skips the defences.
    return {{"p2000", {{"u4Type", "1"}, {"i20Power", "2000"}}},
            {"p1000", {{"u4Type", "1"}, {"i20Power", "1000"}}},
            {"p300", {{"u4Type", "1"}, {"i20Power", "300"}}},
            {"p100", {{"u4Type", "1"}, {"i20Power", "100"}}},
            {"p100quiet", {{"u4Type", "1"}, {"i20Power", "100"}, {"u1NoDamPop", "1"}}},
            {"p100e4", {{"u4Type", "1"}, {"i20Power", "100"}, {"u1ElemAttr4", "1"}}},
            {"p300e4", {{"u4Type", "1"}, {"i20Power", "300"}, {"u1ElemAttr4", "1"}}},
            {"raw", {{"u4Type", "1"}, {"i20Power", "100000"}, {"u4PowType", "7"}}},
            {"big", {{"u4Type", "1"}, {"i20Power", "100000"}}},
            {"huge", {{"u4Type", "1"}, {"i20Power", "500000"}}},
            {"deadtg", {{"u4Type", "1"}, {"i20Power", "10"}, {"u1HitDeadTg", "1"}}},
            {"alivetg", {{"u4Type", "1"}, {"i20Power", "10"}, {"u1NoHitAliveTg", "1"}}},
            {"it010_00_0", {{"u4Type", "6"}}},
            {"gp_lose", {{"u4Type", "9"}, {"i20Power", "40"}}},
            {"gp_gain", {{"u4Type", "10"}, {"i20Power", "40"}}},
            {"gdinv", {{"u4Type", "1"}, {"i20Power", "300"}, {"u1GdDamInv", "1"}}},
            {"type3", {{"u4Type", "3"}, {"i20Power", "300"}}},
            {"self", {{"u4Type", "1"}, {"i20Power", "50"}, {"u1HitSelf", "1"}}},
            {"self100", {{"u4Type", "1"}, {"i20Power", "10"}, {"u1HitSelf", "1"}}},
            {"gdr", {{"u4Type", "1"}, {"i20Power", "300"}, {"s16GdDamSrcId0", "reply0"}, {"s16GdDamSrcId1", "reply1"}}},
            {"reply0", {{"u4Type", "1"}, {"i16SustainFrame", "1"}}},
            {"reply1", {{"u4Type", "1"}, {"i16SustainFrame", "1"}}}};
}

// Across these tests receiveHit_ answers 0 for a hit that is not taken, 1 for an avoided one, 2
// for a landed one and 3 for a guarded one. The flags are checked both ways: every bit of set has
// to be there and no bit of clear.
TEST_F(HitTest, PipelineFlags) {
    rows(damageRows());
    struct Case {
        const char* what;
        const char* row;
        bool deadBefore;
        std::int32_t outcome;
        std::uint32_t set, clear;
        bool deadAfter;
    };
    // The killing hit has kDead with kWasAlive, the hit on a dead target has kDead with
    // kAlreadyDead and no kKilled. The revival item's target was dead before, yet kWasAlive is set
    // and kDead clear: it is brought back before these flags are taken.
    const Case cases[] = {
        {"a killing hit", "p2000", false, 2, R::kDead | R::kKilled | R::kCracked | R::kWasAlive,
         R::kZeroElementEffect | R::kAlreadyDead, true},
        {"a hit on the dead", "deadtg", true, 2, R::kDead | R::kAlreadyDead, R::kKilled | R::kWasAlive, true},
        {"a row that spares the living", "alivetg", false, 0, R::kWasAlive, R::kAccepted | R::kLanded, false},
        {"a dead target the row cannot hit", "p100", true, 0, R::kDead | R::kAlreadyDead, R::kAccepted, true},
        {"the revival item", "it010_00_0", true, 2, R::kWasAlive | R::kLanded | R::kHealing, R::kDead, false},
    };
    for (const Case& c : cases) {
        const std::int32_t owner = chara(0);
        const std::int32_t target = chara(1);
        if (c.deadBefore) {
            get(target)->changeHp(-1000);
            get(target)->die(-1, false, 0);
        }
        R result;
        EXPECT_EQ(hit(result, owner, target, c.row), c.outcome) << c.what;
        EXPECT_EQ(result.resultFlags & c.set, c.set) << c.what;
        EXPECT_EQ(result.resultFlags & c.clear, 0u) << c.what;
        EXPECT_EQ(get(target)->isDead(), c.deadAfter) << c.what;
    }
    // The revival item gives back exactly one hit point first.
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    get(target)->changeHp(-1000);
    get(target)->die(-1, false, 0);
    R result;
    hit(result, owner, target, "it010_00_0");
    EXPECT_EQ(get(target)->getHp(), 1);
    EXPECT_EQ(get(target)->getBattleState(), 42);
}

TEST_F(HitTest, GpTypesNeedTheLeader) {
    rows(damageRows());
    const std::int32_t owner = chara(1);
    const std::int32_t other = chara(0);
    // The result reports 40 for both types even when the target is not the leader; the GP and the
    // target's hit points then stay as they are.
    EXPECT_EQ(hitDamage(owner, other, "gp_lose"), 40);
    EXPECT_EQ(hitDamage(owner, other, "gp_gain"), 40);
    EXPECT_EQ(db::getGp(), 1000);
    EXPECT_EQ(get(other)->getHp(), 1000);
    get(other)->setFlag(1);
    // With flag 1 the target is the leader and GP moves: 1000 - 40 = 960, then twice + 40 = 1040.
    hitDamage(owner, other, "gp_lose");
    EXPECT_EQ(db::getGp(), 960);
    hitDamage(owner, other, "gp_gain");
    hitDamage(owner, other, "gp_gain");
    EXPECT_EQ(db::getGp(), 1040);
}

TEST_F(HitTest, LastStandAndSelfDamage) {
    rows(damageRows());
    struct Case {
        std::int32_t last, halve, hp;
        bool survives;
    };
    // Auto ability 21 holds at 1 hit point from its value in percent of the maximum; 47 takes
    // its own share of that value away.
    const Case cases[] = {{50, 0, 600, true}, {50, 0, 400, false}, {50, 50, 300, true}, {50, 50, 200, false}};
    for (const Case& c : cases) {
        const std::int32_t owner = chara(1);
        const std::int32_t target = chara(0);
        autoAbility(target, 21, c.last);
        if (c.halve != 0) autoAbility(target, 47, c.halve);
        get(target)->setHp(c.hp);
        R result;
        hit(result, owner, target, "p2000");
        EXPECT_EQ(get(target)->isDead(), !c.survives) << c.last << "/" << c.halve << " at " << c.hp;
        EXPECT_EQ(result.has(R::kLastStand), c.survives) << c.hp;
        if (c.survives) {
            EXPECT_EQ(get(target)->getHp(), 1);
        }
    }
    // A self hit on "m961" stops at a tenth of the maximum.
    const std::int32_t self = chara(1);
    get(self)->currentSpecName = name("m961");
    get(self)->setHp(120);
    // 120 - 50 would pass below a tenth of 1000, so the hit is cut to 20 and stops at 100. The
    // second hit finds nothing left above that line: it deals 0 and says so with kSelfMinimumCut.
    R first;
    hit(first, self, self, "self");
    EXPECT_EQ(get(self)->getHp(), 100);
    EXPECT_EQ(first.damage, 20);
    R second;
    hit(second, self, self, "self100");
    EXPECT_EQ(get(self)->getHp(), 100);
    EXPECT_EQ(second.damage, 0);
    EXPECT_TRUE(second.hasDetail(R::kSelfMinimumCut));
}

TEST_F(HitTest, Guard) {
    rows(damageRows());
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    BattleChara* t = get(target);
    // A guard takes both: flag 58 on the character and a last ability whose row is of kind 3.
    // Below, flag 58 stays set and a change of the ability name alone ends the guard.
    t->setFlag(58);
    t->lastAbilityName = name("guard");
    R inv;
    EXPECT_EQ(hit(inv, owner, target, "gdinv"), 3);
    EXPECT_EQ(inv.damage, 0);
    EXPECT_EQ(t->getHp(), 1000);
    // Without the column the guard takes parameter 14 off the damage.
    t->param.setValue(14, kLayerValue, 500);
    R reduced;
    // 300 - 500 is held at 0 and does not turn into a heal; with 100 the guard lets 300 - 100 =
    // 200 through, and 800 hit points remain.
    EXPECT_EQ(hit(reduced, owner, target, "p300"), 3);
    EXPECT_EQ(reduced.damage, 0);
    t->param.setValue(14, kLayerValue, 100);
    R part;
    hit(part, owner, target, "p300");
    EXPECT_EQ(part.damage, 200);
    EXPECT_EQ(t->getHp(), 800);
    // Type 3 carries neither status 105 nor a flagged status: never guarded.
    R type3;
    EXPECT_EQ(hit(type3, owner, target, "type3"), 2);
    EXPECT_FALSE(type3.controlFlags & R::kGuarded);
    // An ability that is not a guard guards nothing.
    t->lastAbilityName = name("okill");
    R none;
    EXPECT_EQ(hit(none, owner, target, "gdinv"), 2);
}

TEST_F(HitTest, DamageComputation) {
    rows(damageRows());
    // Leader at the origin facing +z; enemies at the origin facing +z.
    struct Case {
        const char* what;
        std::int32_t ownerGroup, targetGroup;
        float ownerZ;
        const char* row;
        float scale;
        std::int32_t bonus;
        std::int32_t reduction;  // the target's parameter 40
        std::int32_t absorb;     // auto ability 116 (element 4) on the target
        std::int32_t expected;
    };
    // From an enemy the damage is capped at 99999, from the leader at 999999. Standing behind adds
    // 20 percent, and a bonus of 50 adds to that share instead of multiplying it: 100 x (1 + 0.2 +
    // 0.5) = 170. A reduction of 100 leaves nothing to absorb, so the result is 0 and not a heal.
    // In the last case 500000 x 4000 is 2,000,000,000, and the bonus of 100 doubles it.
    const Case cases[] = {
        {"raw power skips defences", 1, 0, 5, "raw", 1.0f, 0, 50, 0, 99999},
        {"raw power: the leader keeps 100000", 0, 1, 5, "raw", 1.0f, 0, 50, 0, 100000},
        {"defences apply otherwise", 1, 0, 5, "p100", 1.0f, 0, 50, 0, 50},
        {"absorption of 10000 heals", 1, 0, 5, "p300e4", 1.0f, 0, 0, 10000, -300},
        {"a reduction of 100 before absorption", 1, 0, 5, "p300e4", 1.0f, 0, 100, 10000, 0},
        {"from behind", 0, 1, -5, "p100", 1.0f, 0, 0, 0, 120},
        {"from the front", 0, 1, 5, "p100", 1.0f, 0, 0, 0, 100},
        {"bonus 50 from behind", 0, 1, -5, "p100", 1.0f, 50, 0, 0, 170},
        {"150000 from an enemy", 1, 0, 5, "big", 1.5f, 0, 0, 0, 99999},
        {"2000000 from an enemy", 1, 0, 5, "big", 20.0f, 0, 0, 0, 99999},
        {"150000 from the leader", 0, 1, 5, "big", 1.5f, 0, 0, 0, 150000},
        {"2000000 from the leader", 0, 1, 5, "big", 20.0f, 0, 0, 0, 999999},
        // 2,000,000,000 x 2.0 passes the int range: it saturates and is capped, never a heal.
        {"past the int range", 1, 0, 5, "huge", 4000.0f, 100, 0, 0, 99999},
    };
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    for (const Case& c : cases) {
        place(owner, c.ownerGroup, c.ownerZ);
        place(target, c.targetGroup, 0.0f);
        get(target)->setHp(500);
        get(target)->param.setValue(40, kLayerValue, c.reduction);
        if (c.absorb != 0) autoAbility(target, 116, c.absorb);
        R result;
        hit(result, owner, target, c.row, 0, 0, c.scale, c.bonus);
        EXPECT_EQ(result.damage, c.expected) << c.what;
        if (c.expected < 0) {
            EXPECT_TRUE(result.has(R::kHealing)) << c.what;
            // The target starts at 500 of 1000, which leaves room for the heal of 300: 500 -
            // (-300) = 800. At full hit points it would not show.
            EXPECT_EQ(get(target)->getHp(), 500 - c.expected) << c.what;
        }
        if (c.expected > 0) {
            EXPECT_TRUE(result.has(R::kDamaging)) << c.what;
        }
    }
}

TEST_F(HitTest, MinimumDamageThreshold) {
    rows({{"p8", {{"u4Type", "1"}, {"i20Power", "8"}}},
          {"p10", {{"u4Type", "1"}, {"i20Power", "10"}}},
          {"p11", {{"u4Type", "1"}, {"i20Power", "11"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    ASSERT_TRUE(get(target)->applySpecIdentity(name("thr")));
    // Damage up to and including the threshold becomes 1, not 0; one point more passes whole,
    // without the 10 being taken off.
    EXPECT_EQ(hitDamage(owner, target, "p8"), 1);
    EXPECT_EQ(hitDamage(owner, target, "p10"), 1);
    EXPECT_EQ(hitDamage(owner, target, "p11"), 11);
}

TEST_F(HitTest, DeveloperOneHitKillsBySide) {
    rows(damageRows());
    struct Case {
        const char* what;
        std::int32_t word;
        std::uint32_t bit;
        std::int32_t ownerGroup, targetGroup;
        std::int32_t reduction;
        std::int32_t expected;
    };
    // The player's option covers the leader's group and a partner in group 3, each up to its own
    // cap, while an enemy's hit of 100 stays 100. The enemies' option is the mirror of it. With a
    // reduction of 100 the hit is 0, and the option does not raise it.
    const Case cases[] = {
        {"player option, the leader's group", kDebugBattleWord, kDebugDeathTouchSwitch, 0, 1, 0, 999999},
        {"player option, a partner: capped", kDebugBattleWord, kDebugDeathTouchSwitch, 3, 1, 0, 99999},
        {"player option leaves enemies alone", kDebugBattleWord, kDebugDeathTouchSwitch, 1, 0, 0, 100},
        {"enemy option", kDebugEnemyDeathTouchWord, kDebugEnemyDeathTouchSwitch, 1, 0, 0, 99999},
        {"enemy option leaves the player alone", kDebugEnemyDeathTouchWord, kDebugEnemyDeathTouchSwitch, 0, 1, 0, 100},
        {"a hit of 0 stays 0", kDebugBattleWord, kDebugDeathTouchSwitch, 0, 1, 100, 0},
    };
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    for (const Case& c : cases) {
        place(owner, c.ownerGroup, 5.0f);
        place(target, c.targetGroup, 0.0f);
        get(target)->param.setValue(40, kLayerValue, c.reduction);
        setDebugOptionBits(c.word, c.bit, true);
        EXPECT_EQ(hitDamage(owner, target, "p100"), c.expected) << c.what;
        // The options are not part of the battle or the characters, so a bit left on would reach
        // into the next case.
        setDebugOptionBits(c.word, c.bit, false);
    }
}

// The counts of present hostiles come from the battle's character queries: here the attacker
// alone. Effect 269 adds its value once, effect 264 keeps the best entry whose threshold is
// at most 1 (30 of 20, 30 and 10; the 90 needs two).
TEST_F(HitTest, ReductionsByTheNumberOfHostiles) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    // In front of the target, so that the addition for hits from behind does not enter the
    // numbers.
    place(owner, 0, 5.0f);
    place(target, 1, 0.0f);
    autoAbility(target, 269, 50);
    EXPECT_EQ(hitDamage(owner, target, "p100"), 50);
    get(target)->styleParam->styleTable[0].allocateList(8);
    get(target)->styleParam->styleTable[0].add(264, 0, 20, FixedName{}, name("aa"));
    get(target)->styleParam->styleTable[0].add(264, 0, 30, FixedName{}, name("aa"));
    get(target)->styleParam->styleTable[0].add(264, 0, 10, FixedName{}, name("aa"));
    get(target)->styleParam->styleTable[0].add(264, 2, 90, FixedName{}, name("aa"));
    // Effect 269 is still in force: 100 - 50 - 30 = 20. If the entries of effect 264 added up, or
    // the 90 counted, the result would not be 20.
    EXPECT_EQ(hitDamage(owner, target, "p100"), 20);
}

TEST_F(HitTest, NullificationDrawsAndEvadeAll) {
    rows(damageRows());
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    // Element 4 nullification (effect 191) at 30 %: draws 29 and 30 of 0..99.
    autoAbility(target, 191, 30);
    // The draw has to be below the rate: 29 is under 30 and nullifies, 30 is not and the full 100
    // goes through. A draw is lined up for each roll.
    scene_.draws = {29};
    EXPECT_EQ(hitDamage(owner, target, "p100e4"), 0);
    scene_.draws = {30};
    EXPECT_EQ(hitDamage(owner, target, "p100e4"), 100);
    // Evade-all damage (effect 113) at 100 needs no draw.
    autoAbility(target, 113, 100);
    EXPECT_EQ(hitDamage(owner, target, "p100"), 0);
}

TEST_F(HitTest, RewardsFromTheStruckCharactersAutoAbilities) {
    rows(damageRows());
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    // Values not above 0 give nothing (the rate divides the damage).
    autoAbility(target, 29, 0);
    autoAbility(target, 275, 0);
    EXPECT_EQ(hitDamage(owner, target, "p300"), 300);
    EXPECT_EQ(db::getGp(), 1000);
    // A second character, because the first keeps its entries of value 0. At a rate of 100 a
    // damage of 300 gives 300 / 100 = 3 GP.
    const std::int32_t other = chara(0);
    autoAbility(other, 275, 100);
    EXPECT_EQ(hitDamage(owner, other, "p300"), 300);
    EXPECT_EQ(db::getGp(), 1003);
}

TEST_F(HitTest, HitPoints) {
    BattleChara* c = get(chara(0));
    c->setMinHp(10);
    c->setHp(3);
    EXPECT_EQ(c->getHp(), 10);
    c->setHp(5000);
    EXPECT_EQ(c->getHp(), 1000);
    c->setMinHp(0);
    c->setHp(100);
    c->setOverkillWindow(true);
    // While an overkill window is open a fatal loss stops at 1 hit point, and the call answers the
    // change made, from 100 to 1 = -99, not the -500 asked for. Flag 84 is set from then on.
    EXPECT_EQ(c->changeHp(-500), -99);
    EXPECT_EQ(c->getHp(), 1);
    EXPECT_TRUE(c->testFlag(84));
    c->changeHp(-500);
    EXPECT_EQ(c->getHp(), 1);
    // The no-damage mode refuses losses, not gains.
    BattleChara* d = get(chara(0));
    battle_->noDamageMode = true;
    EXPECT_EQ(d->changeHp(-100), 0);
    // setHp still works in this mode, and is needed here: at the full 1000 the gain of 100 would
    // be cut to nothing.
    d->setHp(500);
    EXPECT_EQ(d->changeHp(100), 100);
    battle_->noDamageMode = false;
}

TEST_F(HitTest, RegenerationAndPoison) {
    BattleChara* c = get(chara(0));
    c->setHp(500);
    // Each call of 16 ms adds 16 to hpFraction, and 100 of them make one hit point: six calls give
    // 96, the seventh 112, which becomes one point and a rest of 12. Keeping the rest means that
    // no regeneration is lost between frames.
    c->param.setRaw(2, kLayerValue, 10000);
    for (int frame = 1; frame <= 6; ++frame) c->regenerate(16);
    EXPECT_EQ(c->getHp(), 500);
    EXPECT_EQ(c->hpFraction, 96);
    c->regenerate(16);
    EXPECT_EQ(c->getHp(), 501);
    EXPECT_EQ(c->hpFraction, 12);
    // Poison on an invincible character: the fraction keeps counting, the hit points stay.
    BattleChara* p = get(chara(0));
    p->setHp(500);
    p->param.setRaw(2, kLayerValue, -10000);
    p->setFlag(30);
    for (int frame = 0; frame < 10; ++frame) p->regenerate(16);
    EXPECT_EQ(p->getHp(), 500);
    // 10 x -16 = -160 is more than a hit point's worth, but none is taken while flag 30 is set.
    // Once it is cleared, the next call takes one.
    EXPECT_EQ(p->hpFraction, -160);
    p->clearFlag(30);
    p->regenerate(16);
    EXPECT_EQ(p->getHp(), 499);
    // Poison to 0 kills.
    p->setHp(1);
    // -99 - 16 passes -100, so this single call takes the last hit point, and the death follows
    // from the regeneration itself, with no hit.
    p->hpFraction = -99;
    p->regenerate(16);
    EXPECT_TRUE(p->isDead());
}

TEST_F(HitTest, DeathAndOverkill) {
    BattleChara* c = get(chara(1));
    // Two nested windows: the held death waits for the outer close.
    c->setOverkillWindow(true);
    c->setOverkillWindow(true);
    c->changeHp(-5000);
    EXPECT_EQ(c->getHp(), 1);
    // setOverkillWindow(false) answers whether a window is still open: true after the inner close,
    // false after the outer one, which is when the held death happens and the hit points go from 1
    // to 0.
    EXPECT_TRUE(c->setOverkillWindow(false));
    EXPECT_FALSE(c->isDead());
    EXPECT_FALSE(c->setOverkillWindow(false));
    EXPECT_TRUE(c->isDead());
    EXPECT_EQ(c->getHp(), 0);
    EXPECT_EQ(c->getBattleState(), 18);
    EXPECT_EQ(battle_->deathNotices, 1);
    // die on the dead and revive on the living do nothing.
    EXPECT_EQ(c->die(-1, true, 0), 0);
    EXPECT_EQ(battle_->deathNotices, 1);
    EXPECT_EQ(c->revive(-1, false, 0), 1);
    EXPECT_EQ(c->revive(-1, false, 0), 0);
    EXPECT_FALSE(c->isDead());
    // In the no-damage mode the window's close defers the death.
    BattleChara* d = get(chara(1));
    d->setOverkillWindow(true);
    d->changeHp(-5000);
    // The mode is switched on only for the close: during the loss itself it would refuse the
    // damage and no death would be held.
    battle_->noDamageMode = true;
    d->setOverkillWindow(false);
    battle_->noDamageMode = false;
    EXPECT_TRUE(d->testFlag(133));
    EXPECT_FALSE(d->isDead());
    // A spec script that answers event 32 keeps the character alive.
    BattleChara* e = get(chara(1));
    // Flag 52 is set wherever these tests want a character to ask its spec script. die hands back
    // the script's answer, here 7, and with that answer the death does not take place.
    e->setFlag(52);
    scene_.specAnswers[32] = 7;
    EXPECT_EQ(e->die(-1, true, 0), 7);
    EXPECT_FALSE(e->isDead());
}

TEST_F(HitTest, OverkillIsCountedByHitsOfOverkillAbilities) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    BattleChara* t = get(target);
    t->setHp(650);
    t->setOverkillWindow(true);
    R result;
    // overkillTotal takes the whole damage of 1000, overkillValue just the part beyond the 650 hit
    // points: 1000 - 650 = 350. The attacker is remembered through the window, so the death at its
    // close still names the owner.
    hit(result, owner, target, "p1000", 0, 0, 1.0f, 0, "okill");
    EXPECT_EQ(result.damage, 1000);
    EXPECT_EQ(t->overkillTotal, 1000);
    EXPECT_EQ(t->overkillValue, 350);
    EXPECT_EQ(t->getHp(), 1);
    t->setOverkillWindow(false);
    EXPECT_TRUE(t->isDead());
    EXPECT_EQ(t->lastAttacker, owner);
}

TEST_F(HitTest, BreakablePartHitPoints) {
    BattleChara* c = get(chara(1));
    // Section numbers start at 1: section 3 is additionalParts[2], which leads to
    // breakableParts[0]. 300 - 100 leaves 200, and the next 200 breaks the part and answers true
    // once; a part already broken, section 0 and section 9 answer false.
    c->additionalParts[2] = {2, 0};
    c->breakableParts[0].hp = 300;
    EXPECT_FALSE(c->damagePart(3, 100));
    EXPECT_TRUE(c->damagePart(3, 200));
    EXPECT_FALSE(c->damagePart(3, 200));
    EXPECT_FALSE(c->damagePart(0, 200));
    EXPECT_FALSE(c->damagePart(9, 200));
}

std::vector<Row> evadeRows() {
    return {{"dodge", {{"u4Type", "1"}, {"i20Power", "100"}, {"u1AbleDg", "1"}, {"u1AbleCt", "1"}}}};
}

TEST_F(HitTest, EvadeRollsOverZeroToOneHundred) {
    rows(evadeRows());
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    BattleChara* t = get(target);
    t->setFlag(25);
    t->param.setValue(9, kLayerValue, 50);
    struct Case {
        std::int32_t draw, outcome;
    };
    // The evade rate is 50: draws 0 and 49 avoid the hit, 50 and 100 do not. Two of the four hits
    // land for 100 each, which leaves the 800 checked at the end.
    for (const Case& c : {Case{0, 1}, Case{49, 1}, Case{50, 2}, Case{100, 2}}) {
        scene_.draws = {c.draw};
        R result;
        EXPECT_EQ(hit(result, owner, target, "dodge"), c.outcome) << c.draw;
        EXPECT_EQ(result.has(R::kBlocked), c.outcome == 1) << c.draw;
        EXPECT_EQ(result.landed(), c.outcome == 2) << c.draw;
    }
    EXPECT_EQ(t->getHp(), 800);
}

TEST_F(HitTest, EvadeReactionAbilitiesAndCounters) {
    rows(evadeRows());
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    BattleChara* t = get(target);
    t->setFlag(25);
    t->setFlag(26);
    t->param.setValue(9, kLayerValue, 100);
    // Without style parameters the evade stands with no reaction ability.
    R plain;
    EXPECT_EQ(hit(plain, owner, target, "dodge"), 1);
    EXPECT_TRUE(plain.reactionAbility.isEmpty());
    EXPECT_FALSE(plain.has(R::kCountered));
    // A style whose evade entry names no ability: reported, and the hit lands.
    t->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Kind 22 entries name the evade's ability and kind 23 entries the counter's. The name
    // "nosuch" has no row in the ability sheet, and an evade without its ability does not happen:
    // the outcome is 2 in spite of the rate of 100.
    t->styleParam->styleTable[0].add(22, 1, 0, name("nosuch"), name("aa"));
    R missing;
    EXPECT_EQ(hit(missing, owner, target, "dodge"), 2);
    EXPECT_FALSE(missing.has(R::kBlocked));
    // Entries that name abilities: the counter's name is the one kept.
    t->styleParam = std::make_unique<BattleCharaStyleParam>();
    t->styleParam->styleTable[0].add(22, 1, 0, name("guard"), name("aa"));
    t->styleParam->styleTable[0].add(23, 1, 0, name("okill"), name("aa"));
    R named;
    EXPECT_EQ(hit(named, owner, target, "dodge"), 1);
    EXPECT_EQ(std::string(named.reactionAbility.chars), "guard");
    EXPECT_EQ(t->getBattleState(), 27);
    // The evade reaction runs the named ability; back to idle with the rates set again, so
    // the next rolls meet a character outside its reaction.
    t->setActionState(0, true);
    t->currentAbilityName = FixedName{};
    t->setActivityMode(1);
    t->param.setValue(9, kLayerValue, 100);
    t->param.setValue(12, kLayerValue, 100);
    R countered;
    // Both abilities are found, and the counter's choice replaces the evade's: reactionAbility
    // ends as "okill", and the state is 28 where the evade alone gave 27.
    EXPECT_EQ(hit(countered, owner, target, "dodge"), 1);
    EXPECT_TRUE(countered.has(R::kCountered));
    EXPECT_EQ(std::string(countered.reactionAbility.chars), "okill");
    EXPECT_EQ(t->getBattleState(), 28);
    t->setActionState(0, true);
    t->currentAbilityName = FixedName{};
    t->setActivityMode(1);
    // No counter without an evade.
    t->param.setValue(9, kLayerValue, 0);
    R none;
    EXPECT_EQ(hit(none, owner, target, "dodge"), 2);
    EXPECT_FALSE(none.has(R::kCountered));
}

TEST_F(HitTest, ALandedHitStartsTheStruckCharactersReaction) {
    rows({{"crack", {{"u4Type", "1"}, {"i20Power", "100"}, {"u8CrackVal", "99"}, {"u4HitReaction", "1"}}},
          {"soft", {{"u4Type", "1"}, {"i20Power", "100"}, {"u8CrackVal", "10"}, {"u4HitReaction", "1"}}}});
    const std::int32_t owner = chara(1);
    struct Case {
        const char* row;
        std::int32_t keep;
        std::int32_t kind, state;
    };
    // The row's crack value is set against the target's keep value, parameter 11: 99 against 0
    // starts reaction 1 and state 19, while 10 against 50 gives kind 8 and the character stays in
    // state 0. Both hits land with outcome 2 all the same.
    for (const Case& k : {Case{"crack", 0, 1, 19}, Case{"soft", 50, 8, 0}}) {
        const std::int32_t target = chara(0);
        BattleChara* t = get(target);
        t->param.setValueAndRecompute(11, k.keep, kLayerBase);
        R result;
        EXPECT_EQ(hit(result, owner, target, k.row), 2) << k.row;
        EXPECT_EQ(result.reactionKind, k.kind) << k.row;
        EXPECT_EQ(t->getBattleState(), k.state) << k.row;
    }
}

TEST_F(HitTest, OnlyAnActiveCharacterEvadesOrAsksItsScript) {
    rows(evadeRows());
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    BattleChara* t = get(target);
    t->setFlag(25);
    t->setFlag(52);
    t->param.setValue(9, kLayerValue, 100);
    // The script would answer event 15 with an evade, and the rate is 100 as well; in activity
    // mode 0 neither takes effect, so the hit lands and no event 15 is recorded.
    scene_.specAnswers[15] = 1;
    t->setActivityMode(0);
    R stopped;
    EXPECT_EQ(hit(stopped, owner, target, "dodge"), 2);
    for (const SceneDouble::SpecEvent& e : scene_.specEvents) EXPECT_NE(e.event, 15);
    t->setActivityMode(1);
    t->param.setValue(9, kLayerValue, 100);
    // The rate goes to 0 so that the evade that follows can come from the script's answer alone.
    t->param.setValue(9, kLayerValue, 0);
    R scripted;
    EXPECT_EQ(hit(scripted, owner, target, "dodge"), 1);
    EXPECT_TRUE(scripted.hasDetail(R::kEvaded));
    EXPECT_FALSE(scripted.landed());
}

TEST_F(HitTest, OnlyTheLeaderGainsQvtForAnAvoidedHit) {
    rows(evadeRows());
    const std::int32_t owner = chara(1);
    for (bool leader : {false, true}) {
        const std::int32_t target = chara(0);
        BattleChara* t = get(target);
        // Limits far above the reward, so that they do not cut it: 5 becomes 50000 in the first
        // style gauge, which holds up to 10000000. qvt itself stays 0 with and without the
        // leader's flag.
        t->maxQvt = 100000;
        t->styleGauges[0].max = 10000000;
        if (leader) t->setFlag(1);
        // Parameter 15 evades a dodgeable hit outright and is the reward.
        t->param.setValue(15, kLayerValue, 5);
        R result;
        EXPECT_EQ(hit(result, owner, target, "dodge"), 1);
        EXPECT_TRUE(result.hasDetail(R::kEvaded));
        EXPECT_EQ(t->qvt, 0);
        EXPECT_EQ(t->styleGauges[0].value, leader ? 50000 : 0) << leader;
        EXPECT_EQ(t->getHp(), 1000);
    }
}

// Status slots: slot 0 (and 1) with id, power and time in frames; coefficient 100.
Row statusRow(const char* label, const char* id, const char* power, const std::map<std::string, std::string>& more = {}) {
    // Slot 0 is filled from the arguments, and the power of 10 gives the hit a little damage of
    // its own. Columns in more are written last and replace those set here, as the revival row
    // does with u4Type and i20Power.
    Row r{label, {{"u4Type", "1"}, {"i20Power", "10"}, {"u8ExEff0", id}, {"u10ExEffPow0", power},
                  {"i16ExEffTime0", "120"}, {"i16ExEffCoef0", "100"}}};
    for (const auto& f : more) r.values[f.first] = f.second;
    return r;
}

// Adds the status sheet and one row for each status situation to the hit fixture; an enemy,
// owner_, strikes target_ of group 0.
class StatusHitTest : public HitTest {
protected:
    void SetUp() override {
        HitTest::SetUp();
        addSheet("r_status_eff", {{"sys21", {{"i16SysIdx", "21"}, {"i16GroupNo", "21"}, {"u1Bad", "1"}}},
                                  {"sys32", {{"i16SysIdx", "32"}, {"i16GroupNo", "32"}, {"u1Bad", "1"}}},
                                  {"sys31", {{"i16SysIdx", "31"}, {"i16GroupNo", "31"}, {"u1Bad", "1"}}},
                                  {"sys26", {{"i16SysIdx", "26"}, {"i16GroupNo", "26"}, {"u1Bad", "1"}}},
                                  {"sys5", {{"i16SysIdx", "5"}}}});
        // In "dep" slot 1 depends on slot 0; in "byex" the whole hit depends on a status landing.
        // "rev" strikes the dead, has no power, and its time of 30 is read as a percentage of the
        // maximum hit points.
        rows({statusRow("s21", "21", "100"), statusRow("s21big", "21", "1000"), statusRow("s32", "32", "100"),
              statusRow("dep", "21", "100", {{"u1DependExEff0", "1"}, {"u8ExEff1", "5"}, {"u10ExEffPow1", "1"}}),
              statusRow("byex", "21", "50", {{"u1HitByExEff", "1"}}), statusRow("missing", "40", "100"),
              statusRow("a100", "100", "1000"), statusRow("a128", "128", "1000"), statusRow("death", "101", "1000"),
              statusRow("rev", "122", "1000", {{"u4Type", "6"}, {"i20Power", "0"}, {"u1HitDeadTg", "1"},
                                               {"i16ExEffTime0", "30"}})});
        owner_ = chara(1);
        target_ = chara(0);
    }
    std::int32_t owner_ = -1, target_ = -1;
};

TEST_F(StatusHitTest, DeathPostsItsBattleEventAndRevivalGrantsRevivalStatusesOnce) {
    addSheet("r_btautoablty", {{"rev70", {{"u9AutoAblKind", "70"}, {"i16AutoAblArgInt0", "5"},
                                          {"sAutoAblArgStr0", "sys21"}, {"sAutoAblArgStr1", "sys26"}}}});
    BattleChara* t = get(target_);
    struct Case {
        std::int32_t group, event;
    };
    // Groups 0 and 3 post event 7, groups 1 and 5 event 6. The revival at the end of the body
    // gives the next pass a living character whose death can be posted.
    for (const Case& c : {Case{0, 7}, Case{3, 7}, Case{1, 6}, Case{5, 6}}) {
        place(target_, c.group, 0.0f);
        const std::int32_t before = battle_->battleEvents.count;
        t->changeHp(-1000);
        t->die(-1, false, 0);
        EXPECT_EQ(battle_->battleEvents.count, before + 1) << c.group;
        EXPECT_EQ(battle_->battleEvents.kind, c.event) << c.group;
        EXPECT_EQ(battle_->battleEvents.chara, target_) << c.group;
        EXPECT_EQ(t->revive(-1, false, 0), 1);
    }
    place(target_, 0, 0.0f);
    t->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Room for the entries is allocated before one is added; the entry points by name to the row
    // "rev70", whose two string columns name the statuses granted.
    t->styleParam->styleTable[0].allocateList(2);
    t->styleParam->styleTable[0].add(70, 5, 0, FixedName{}, name("rev70"));
    for (std::int32_t round = 0; round < 2; ++round) {
        t->changeHp(-1000);
        t->die(-1, false, 0);
        // Death takes the status off. That makes the check after the second revival meaningful: a
        // status left from round 0 cannot pass for a new grant.
        EXPECT_FALSE(t->hasStatusEffect(21));
        ASSERT_EQ(t->revive(-1, false, 0), 1);
        EXPECT_EQ(t->ai.work.state, 9);
        // The entry fires on the first revival only.
        EXPECT_EQ(t->hasStatusEffect(21), round == 0) << round;
        EXPECT_EQ(t->hasStatusEffect(26), round == 0) << round;
    }
}

TEST_F(StatusHitTest, RatesResistancesAndAccumulation) {
    BattleChara* t = get(target_);
    struct Case {
        const char* what;
        const char* row;
        std::int32_t resistance;  // parameter 24, kind 21's resistance (35 for kind 32)
        bool landed;
        std::int32_t rate;        // -1: not rolled
        bool keep;                // the earlier case's statuses and build-up stay
    };
    // The rate is the row's power less the resistance: 100 - 50 = 50. A miss leaves its 50 as
    // build-up, and with the next 50 it reaches 100 and lands, while statusRate still reports 50.
    // A power above 999 lands without a roll, but a resistance of 100 stops even that.
    const Case cases[] = {
        {"rate 100 lands", "s21", 0, true, 100, false},
        {"rate 50 misses", "s21", 50, false, 50, false},
        {"then the build-up of 50 lands it", "s21", 50, true, 50, true},
        {"power above 999 lands unrolled", "s21big", 50, true, -1, false},
        {"resistance 100 blocks even that", "s21big", 100, false, -1, false},
        {"status 32 ignores resistance", "s32", 100, true, 100, false},
    };
    for (const Case& c : cases) {
        if (!c.keep) {
            // Statuses and build-up are held apart, so both have to go; a build-up of 50 left over
            // would help the next hit to land.
            t->param.removeAllStatusEffects(false);
            t->param.removeEnduranceOfKind(21);
        }
        t->param.setValue(24, kLayerBase, c.resistance);
        t->param.setValue(35, kLayerBase, c.resistance);
        R result;
        hit(result, owner_, target_, c.row);
        // Bit 0 stands for slot 0 of the row; the rolled bit stays clear for the powers above 999,
        // which are decided without a roll.
        EXPECT_EQ((result.statusLanded & 1) != 0, c.landed) << c.what;
        EXPECT_EQ((result.statusRolled & 1) != 0, c.rate != -1) << c.what;
        if (c.rate != -1) {
            EXPECT_EQ(result.statusRate, c.rate) << c.what;
        }
        EXPECT_TRUE(result.has(R::kCarriesStatus)) << c.what;
        EXPECT_EQ(result.has(R::kStatusLanded), c.landed) << c.what;
    }
    // The duration is the expression's: 120 frames are 2 seconds, times 1000, coefficient 1.
    t->param.removeAllStatusEffects(false);
    t->param.setValue(24, kLayerBase, 0);
    R result;
    hit(result, owner_, target_, "s21");
    EXPECT_TRUE(t->hasStatusEffect(21));
    EXPECT_EQ(t->param.getRemainingTime(name("sys21")), 2000);
}

TEST_F(StatusHitTest, HitsOpenTheEnemyInformationOfTheirStatusesAndElements) {
    rows({statusRow("fire21", "21", "100", {{"u1ElemAttr2", "1"}})});
    BattleChara* t = get(target_);
    db::AugurInfo record;
    t->augurInfo.owner = target_;
    t->augurInfo.setRecord(&record);
    // Rolled and missed: the status's item opens all the same, and the element's.
    t->param.setValue(24, kLayerBase, 50);
    R missed;
    hit(missed, owner_, target_, "fire21");
    EXPECT_EQ(missed.statusLanded, 0);
    EXPECT_TRUE(record.isRevealed(19));  // status 21
    EXPECT_TRUE(record.isRevealed(12));  // element 2
    EXPECT_FALSE(record.isRevealed(10));
    // The record is a local of this test, so the character must not keep the pointer past its end.
    t->augurInfo.setRecord(nullptr);
}

TEST_F(StatusHitTest, SlotsThatFollowSlotZeroAndHitsThatNeedAStatus) {
    BattleChara* t = get(target_);
    R followed;
    hit(followed, owner_, target_, "dep");
    // 3 is bits 0 and 1: slot 0 landed and slot 1 followed it. With a resistance of 50 slot 0
    // misses and takes slot 1 down with it, so the mask is 0.
    EXPECT_EQ(followed.statusLanded, 3);
    t->param.removeAllStatusEffects(false);
    t->param.setValue(24, kLayerBase, 50);
    R missed;
    hit(missed, owner_, target_, "dep");
    EXPECT_EQ(missed.statusLanded, 0);
    // A row whose hits need a status: every status missed, nothing lands.
    t->param.removeAllStatusEffects(false);
    t->param.setValue(24, kLayerBase, 0);
    t->setHp(1000);
    R needed;
    hit(needed, owner_, target_, "byex");
    // The row's power of 50 does not bring its status to land; with u1HitByExEff the damage is
    // then dropped too, and the hit points stay at 1000.
    EXPECT_FALSE(needed.landed());
    EXPECT_EQ(t->getHp(), 1000);
    // A number the status sheet lacks skips its slot; unimplemented actions do nothing.
    for (const char* row : {"missing", "a100", "a128"}) {
        R skipped;
        hit(skipped, owner_, target_, row);
        EXPECT_TRUE(skipped.landed()) << row;
        EXPECT_TRUE(skipped.has(R::kCarriesStatus)) << row;
    }
    R missing;
    hit(missing, owner_, target_, "missing");
    EXPECT_EQ(missing.statusLanded | missing.statusRolled, 0);
}

TEST_F(StatusHitTest, InstantDeathAndRevival) {
    BattleChara* t = get(target_);
    // Invincible by the members' developer option: the hit lands, the death does not.
    setDebugOptionBits(kDebugBattleWord, kDebugMutekiMemberSwitch, true);
    // kInstantDeath records that the status took hold on the hit; whether the character dies is a
    // separate matter, so the invincible member has the detail and lives.
    R spared;
    hit(spared, owner_, target_, "death");
    setDebugOptionBits(kDebugBattleWord, kDebugMutekiMemberSwitch, false);
    EXPECT_TRUE(spared.hasDetail(R::kInstantDeath));
    EXPECT_FALSE(t->isDead());
    R killed;
    hit(killed, owner_, target_, "death");
    EXPECT_TRUE(t->isDead());
    EXPECT_EQ(t->lastAttacker, owner_);
    // Revival of 30 frames: 30 % of the maximum; the reviver's heal bonus of 100 doubles it.
    for (std::int32_t bonus : {0, 100}) {
        // In the first pass the target is still dead from the hit above; in the second it has just
        // been revived and is killed again. The row gives 30 percent of 1000 = 300, and a heal
        // bonus of 100 percent makes it 600.
        if (!t->isDead()) {
            t->changeHp(-t->getHp());
            t->die(-1, false, 0);
        }
        get(owner_)->param.setValue(48, kLayerValue, bonus);
        R revived;
        hit(revived, owner_, target_, "rev");
        EXPECT_FALSE(t->isDead()) << bonus;
        EXPECT_EQ(t->getHp(), bonus == 0 ? 300 : 600) << bonus;
        EXPECT_EQ(revived.damage, t->getHp()) << bonus;
        EXPECT_TRUE(revived.hasDetail(R::kHpStatusApplied)) << bonus;
    }
}

TEST_F(HitTest, DamageReactionsRestartTheirState) {
    BattleChara* c = get(chara(1));
    const std::int32_t object = c->sceneObjectHandle;
    // A result at its defaults; the name hides the fixture's hit() inside this test. Reactions 1
    // and 2 lead to states 19 and 20.
    R hit;
    c->enterDamageReaction(hit, 1);
    EXPECT_EQ(c->getBattleState(), 19);
    ASSERT_EQ(scene_.actorReactions.size(), 1u);
    EXPECT_EQ(scene_.actorReactions[0], std::make_pair(object, 1));
    // The same reaction again for the same row and attacker: no new actor reaction, but the
    // state starts over.
    battle_->battleTimeMs += 500;
    c->enterDamageReaction(hit, 1);
    // The list stays at 1 while the stamp moves on by the 500 ms: the state restarts although the
    // actor is left alone.
    EXPECT_EQ(scene_.actorReactions.size(), 1u);
    EXPECT_EQ(c->getBattleState(), 19);
    EXPECT_EQ(c->stateStamp, battle_->battleTimeMs);
    R fresh;
    // With kNewRow the hit counts as coming from another row, and then even the same reaction
    // number reaches the actor again.
    fresh.detailFlags |= R::kNewRow;
    c->enterDamageReaction(fresh, 1);
    EXPECT_EQ(scene_.actorReactions.size(), 2u);
    c->enterDamageReaction(hit, 2);
    EXPECT_EQ(c->getBattleState(), 20);
    EXPECT_EQ(scene_.actorReactions.size(), 3u);
}

TEST_F(HitTest, ChoosingADamageReaction) {
    BattleChara* c = get(chara(1));
    // Down without "dmg_up1_0": damage reaction 1.
    c->setActionState(21, true);
    c->chooseDamageReaction();
    EXPECT_EQ(c->getBattleState(), 19);
    EXPECT_EQ(scene_.actorReactions.size(), 1u);
    // With the motion and a launch that succeeds: launched.
    c->setActionState(21, true);
    scene_.actorMotions.insert({c->sceneObjectHandle, "dmg_up1_0"});
    scene_.launchable = true;
    c->chooseDamageReaction();
    EXPECT_EQ(c->getBattleState(), 23);
    // A skipped death motion answers 1 and leaves the state.
    c->setFlag(169);
    EXPECT_EQ(c->chooseDamageReaction(), 1);
    EXPECT_EQ(c->getBattleState(), 23);
}

TEST_F(HitTest, RetireAndForcedAbilities) {
    rows(damageRows());
    BattleChara* c = get(chara(0));
    c->retire(true, false);
    EXPECT_TRUE(c->testFlag(31));
    EXPECT_EQ(c->getBattleState(), 31);
    c->setActionState(0, true);
    c->retire(true, true);
    EXPECT_EQ(c->getBattleState(), 31);
    EXPECT_TRUE(c->testFlag(134));
    // The ability's keep value over the spec's goes through the keep setter: below 90 with the
    // level offset, at most 89; 100 as it is.
    BattleChara* f = get(chara(1));
    ASSERT_TRUE(f->applySpecIdentity(name("k40")));
    f->levelOffset = 35;
    struct Case {
        const char* ability;
        std::int32_t keep;
    };
    // The spec's own keep value is 40 and gives way to the ability's. 60 + 35 = 95 is cut to 89;
    // 100 is not below 90 and goes in unchanged.
    for (const Case& k : {Case{"keep60", 89}, Case{"keep100", 100}}) {
        EXPECT_EQ(f->forceAbility(name(k.ability), -1, -1), 1);
        EXPECT_EQ(f->getBattleState(), 29) << k.ability;
        EXPECT_EQ(f->param.getValue(11, kLayerBase), k.keep) << k.ability;
        EXPECT_EQ(std::string(f->forcedAbilityName.chars), k.ability);
    }
    EXPECT_EQ(f->forcedCount, 2);
    // A forced ability during the character's own time stop ends the time stop.
    f->setFlag(104);
    f->forceAbility(name("keep60"), -1, -1);
    EXPECT_FALSE(f->testFlag(104));
    f->setFlag(104);
    f->forceActionClip(name("clip_a"), 3);
    EXPECT_FALSE(f->testFlag(104));
    EXPECT_EQ(f->getBattleState(), 29);
    ASSERT_EQ(scene_.clips.size(), 1u);
    EXPECT_EQ(scene_.clips[0].second, "clip_a");
    // After a reset the ability goes at the lock target.
    const std::int32_t aim = chara(0);
    f->setLockTargetHandle(aim);
    f->forceAbilityAfterReset(name("keep100"));
    // No target is passed to forceAbilityAfterReset; it takes the lock target set just before.
    EXPECT_EQ(f->getActionTarget(), aim);
    EXPECT_TRUE(f->testFlag(162));
    EXPECT_EQ(std::string(f->currentAbilityName.chars), "keep100");
}

TEST_F(HitTest, AnAggressiveSequenceHoldsItsPartnerAtOneHitPoint) {
    rows(damageRows());
    const std::int32_t leader = chara(0);
    const std::int32_t partner = chara(1);
    const std::int32_t other = chara(1);
    battle_->playerHandle = leader;
    get(other)->setActionState(19, true);
    get(leader)->setAggressiveSequence(true, partner);
    // Starting the sequence brings the other enemy, which was in damage state 19, back to state 0.
    EXPECT_EQ(get(other)->getBattleState(), 0);
    R first, second;
    hit(first, leader, partner, "p2000");
    // Both hits are fatal by themselves, 2000 against 1000, so the partner is seen to hold more
    // than once. The death waits for the sequence's end, after which the leader is without flag
    // 30.
    hit(second, leader, partner, "p2000");
    EXPECT_EQ(get(partner)->getHp(), 1);
    EXPECT_FALSE(get(partner)->isDead());
    get(leader)->setAggressiveSequence(false, partner);
    EXPECT_TRUE(get(partner)->isDead());
    EXPECT_FALSE(get(leader)->testFlag(30));
}

TEST_F(StatusHitTest, TheCountdownsEndAndTheStop) {
    BattleChara* t = get(target_);
    struct Case {
        const char* what;
        bool invincible;
        std::int32_t reason;
        bool emptied;
    };
    // Reason 8 is a countdown that ran out, 2 a removal by other means. The hit points are emptied
    // when the countdown runs out on a character that is not invincible; the removal itself
    // succeeds in all three cases.
    const Case cases[] = {
        {"ran out on an invincible character", true, 8, false},
        {"removed otherwise", false, 2, false},
        {"ran out", false, 8, true},
    };
    for (const Case& c : cases) {
        t->setHp(1000);
        t->clearFlag(103);
        c.invincible ? t->setFlag(172) : t->clearFlag(172);
        ASSERT_NE(t->applyStatusByIndex(nullptr, 31, 10000, battle_->battleTimeMs, owner_, FixedName{}, 1, false), -1);
        EXPECT_TRUE(t->param.removeStatusOfKind(31, c.reason)) << c.what;
        EXPECT_EQ(t->getHp(), c.emptied ? 0 : 1000) << c.what;
        EXPECT_EQ(t->testFlag(103) != 0, c.emptied) << c.what;
        if (c.emptied) {
            EXPECT_EQ(t->lastAttacker, owner_);
        }
    }
    // The stop seals the physical and magic commands while it lasts.
    t->applyStatusByIndex(nullptr, 26, 10000, battle_->battleTimeMs, owner_, FixedName{}, 1, false);
    EXPECT_TRUE(t->testFlag(95));
    t->param.removeStatusOfKind(26, 2);
    EXPECT_FALSE(t->testFlag(95));
}

// The sink is a plain function and cannot carry a capture, so the indices go to one static list.
// It lives across tests, so a test that uses it clears it before its first check.
std::vector<std::int32_t>& trophies() {
    static std::vector<std::int32_t> list;
    return list;
}
void recordTrophy(std::int32_t index) { trophies().push_back(index); }

TEST_F(HitTest, PartBreaksAreCountedAndTheFiftyFirstAsksForTheAchievement) {
    db::setTrophyProgressSink(&recordTrophy);
    struct Case {
        std::int32_t before, after;
        bool achievement;
    };
    // The achievement is asked for when the new count is above 50, so 50 is not enough and 51 is.
    // At the top of the int range the count stays put instead of wrapping to a negative number,
    // and still counts as above 50.
    const Case cases[] = {{0, 1, false}, {49, 50, false}, {50, 51, true}, {0x7fffffff, 0x7fffffff, true}};
    for (const Case& c : cases) {
        trophies().clear();
        PlayLogParamTable::instance().findOrAdd("battle.partBreak").setInt(c.before);
        countPartBreak();
        EXPECT_EQ(PlayLogParamTable::instance().findOrAdd("battle.partBreak").getInt(), c.after) << c.before;
        EXPECT_EQ(trophies() == std::vector<std::int32_t>{38}, c.achievement) << c.before;
    }
    db::setTrophyProgressSink(nullptr);
}

TEST_F(HitTest, ALandedHitIsNoticedByTheBattleScript) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    // A hit that is not taken is noticed only as its miss popup (10); a landed one whose row
    // shows no popup leaves the landed hit's notice (3) last.
    R missed;
    EXPECT_EQ(hit(missed, owner, target, "alivetg"), 0);
    EXPECT_EQ(battle_->scriptNotices.count, 1);
    EXPECT_EQ(battle_->scriptNotices.kind, 10);
    R landed;
    EXPECT_EQ(hit(landed, owner, target, "p100quiet", 0, 0, 1.0f, 0, "slash"), 2);
    // The missed hit gave one notice and the landed one a single further one, since its popup is
    // hidden. This notice names the attacker and the ability used, whereas a damage popup's notice
    // names the character it is shown over.
    EXPECT_EQ(battle_->scriptNotices.count, 2);
    EXPECT_EQ(battle_->scriptNotices.kind, 3);
    EXPECT_EQ(battle_->scriptNotices.chara, owner);
    EXPECT_EQ(battle_->scriptNotices.ability, name("slash"));
}

// A hit that destroys a breakable part asks for the break camera; without a cut the camera
// hears of the hit when it comes from the ability the battle follows.
TEST_F(HitTest, APartDestroyingHitReportsToTheCamera) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    BattleChara* t = get(target);
    battle_->followedAbilityName = name("ab");
    struct Case {
        const char* what;
        bool cinematicOwner;
        const char* ability;
        std::int32_t partHp, hp;
        std::vector<std::pair<std::int32_t, std::int32_t>> events;
    };
    // The row deals 100: a part of 50 breaks and one of 5000 holds. Event 6 is the destroyed part
    // and event 8 the kill, which follows it when the body too has just 50 hit points.
    const Case cases[] = {
        {"a destroyed part", true, "ab", 50, 1000, {{6, 0}}},
        {"a destroyed part and a kill", true, "ab", 50, 50, {{6, 0}, {8, 0}}},
        {"the part holds", true, "ab", 5000, 1000, {}},
        {"another ability", true, "other", 50, 1000, {}},
        {"an attacker without the cinematic", false, "ab", 50, 1000, {}},
    };
    for (const Case& c : cases) {
        place(owner, 0, 5.0f);
        place(target, 1, 0.0f);
        t->additionalParts[2] = {2, 0};
        t->breakableParts[0].hp = c.partHp;
        t->setHp(c.hp);
        if (c.cinematicOwner) get(owner)->setFlag(23);
        else get(owner)->clearFlag(23);
        // Built by hand instead of through hit(), because the source's own events have to be
        // cleared between its creation and the hit, and a section has to be passed.
        const std::int32_t h = battle_->createDamageSource(owner, target, -1, name("p100"), name(c.ability), 0, -1,
                                                           nullptr, -1);
        ASSERT_NE(h, -1);
        scene_.cameraEvents.clear();  // the source's own follow events
        const BattleHitSection section{3};
        const Vector p(0, 0, 0, 1);
        R result;
        EXPECT_EQ(t->receiveHit_(result, *source(h), 1, 255, p, p, &section), 2) << c.what;
        EXPECT_EQ(scene_.cameraEvents, c.events) << c.what;
    }
}

TEST_F(HitTest, PerfectGuard) {
    rows(damageRows());
    addSheet("r_status_eff", {{"sys5", {{"i16SysIdx", "5"}}}});
    db::lookUpResidentDatasheets();
    db::setTrophyProgressSink(&recordTrophy);
    trophies().clear();
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    BattleChara* t = get(target);
    t->setFlag(58);
    t->lastAbilityName = name("pguard");
    const auto repliesOf = [&](const char* label) {
        std::int32_t n = 0;
        // The list can hold empty places and objects that are not damage sources; both are passed
        // over. The owner is compared too, because the replies belong to the guarding character
        // and not to the attacker.
        for (BattleObject* o : battle_->damageSources) {
            BattleDamageSource* d = o != nullptr ? o->asBattleDamageSource() : nullptr;
            if (d != nullptr && std::string(d->label.chars) == label && d->owner == target) ++n;
        }
        return n;
    };
    // Outside the window (30 frames, 500 ms): an ordinary guard with the first reply.
    t->guardStamp = battle_->battleTimeMs - 501;
    R late;
    EXPECT_EQ(hit(late, owner, target, "gdr"), 3);
    EXPECT_FALSE(t->testFlag(156));
    EXPECT_EQ(repliesOf("reply0"), 1);
    // Within it: the guard's status once, the effect, achievement 41 and the second reply.
    t->guardStamp = battle_->battleTimeMs - 500;
    // Struck twice to separate what happens for each hit from what happens once: two "reply1"
    // sources, but one achievement and one effect.
    for (int i = 0; i < 2; ++i) {
        R perfect;
        EXPECT_EQ(hit(perfect, owner, target, "gdr"), 3);
    }
    EXPECT_TRUE(t->testFlag(156));
    EXPECT_TRUE(t->hasStatusEffect(5));
    EXPECT_EQ(repliesOf("reply1"), 2);
    EXPECT_EQ(trophies(), std::vector<std::int32_t>{41});
    std::int32_t effects = 0;
    for (const auto& e : scene_.effects) effects += e.first == "magic_tech_b" ? 1 : 0;
    EXPECT_EQ(effects, 1);
    db::setTrophyProgressSink(nullptr);
}

TEST_F(HitTest, AutomaticRevival) {
    struct Case {
        const char* what;
        std::vector<Row> sheet;
        std::int32_t hp;
    };
    // The source row is found by the name "mw110_01". Its time column of 40 counts as 40 percent
    // of 1000 when slot 0 is kind 122; for kind 21 the 40 is ignored and 10 percent = 100 is
    // given.
    const Case cases[] = {
        {"a source of kind 122 gives its share", {{"mw110_01", {{"u8ExEff0", "122"}, {"i16ExEffTime0", "40"}}}}, 400},
        {"any other kind gives 10 %", {{"mw110_01", {{"u8ExEff0", "21"}, {"i16ExEffTime0", "40"}}}}, 100},
        {"no source gives 10 %", {{"other", {}}}, 100},
    };
    for (const Case& c : cases) {
        rows(c.sheet);
        BattleChara* t = get(chara(1));
        t->changeHp(-1000);
        t->die(-1, false, 0);
        t->setFlag(132);
        scene_.damagePopups.clear();
        t->autoRevive();
        EXPECT_FALSE(t->isDead()) << c.what;
        EXPECT_EQ(t->getHp(), c.hp) << c.what;
        EXPECT_FALSE(t->testFlag(132)) << c.what;
        // The healed amount shows over the character.
        ASSERT_EQ(scene_.damagePopups.size(), 1u) << c.what;
        EXPECT_EQ(scene_.damagePopups[0].kind, BattleDamagePopup::kHeal) << c.what;
        EXPECT_EQ(scene_.damagePopups[0].value, c.hp) << c.what;
        EXPECT_EQ(scene_.damagePopups[0].sceneObject, t->sceneObjectHandle) << c.what;
        // A living character is not revived again.
        t->setHp(5);
        t->autoRevive();
        EXPECT_EQ(t->getHp(), 5) << c.what;
        EXPECT_EQ(scene_.damagePopups.size(), 1u) << c.what;
    }
    // The leader's revival shows in the leader's colour, a party member's in the party's.
    for (const bool leader : {true, false}) {
        rows({{"other", {}}});
        BattleChara* p = get(chara(0));
        if (leader) p->setFlag(1);
        p->changeHp(-1000);
        p->die(-1, false, 0);
        scene_.damagePopups.clear();
        p->autoRevive();
        ASSERT_EQ(scene_.damagePopups.size(), 1u) << leader;
        // The whole flag word is compared: the leader's popup has kByLeader and nothing else, not
        // even kByPlayerSide.
        EXPECT_EQ(scene_.damagePopups[0].flags,
                  leader ? BattleDamagePopup::kByLeader : BattleDamagePopup::kByPlayerSide) << leader;
    }
}

TEST_F(HitTest, DefeatRewards) {
    rows(damageRows());
    const std::int32_t leader = chara(0);
    battle_->playerHandle = leader;
    db::setDovin(0);
    struct Case {
        const char* what;
        bool noReward;
        bool moneyBlocked;  // the player's auto ability 286
        std::int32_t money, gp;
    };
    // The "loot" spec gives 100 money and 7 GP. Flag 76 on the enemy stops both, ability 286 on
    // the player stops the money alone.
    const Case cases[] = {
        {"an enemy killed by the leader", false, false, 100, 7},
        {"an enemy that gives nothing", true, false, 0, 0},
        {"the player refuses money", false, true, 0, 7},
    };
    for (const Case& c : cases) {
        const std::int32_t enemy = chara(1);
        ASSERT_TRUE(get(enemy)->applySpecIdentity(name("loot")));
        if (c.noReward) get(enemy)->setFlag(76);
        get(leader)->styleParam.reset();
        if (c.moneyBlocked) autoAbility(leader, 286, 1);
        // Balances run on through the cases, so each one measures the difference from here. The
        // rewards come from the kill itself; giveDefeatRewards is called by hand afterwards to see
        // that it adds no more money.
        const std::int32_t dovin = db::getDovin(), gp = db::getGp();
        R result;
        hit(result, leader, enemy, "p2000");
        EXPECT_TRUE(get(enemy)->isDead()) << c.what;
        EXPECT_EQ(db::getDovin() - dovin, c.money) << c.what;
        EXPECT_EQ(db::getGp() - gp, c.gp) << c.what;
        // Once only.
        get(enemy)->giveDefeatRewards();
        EXPECT_EQ(db::getDovin() - dovin, c.money) << c.what;
    }
}

TEST_F(HitTest, SpecScriptsHearOfHits) {
    rows({{"fire", {{"u4Type", "1"}, {"i20Power", "10"}, {"u1ElemAttr2", "1"}, {"u1ElemAttr3", "1"}}},
          {"dodge", {{"u4Type", "1"}, {"i20Power", "10"}, {"u1AbleDg", "1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    get(owner)->setFlag(52);
    get(target)->setFlag(52);
    // Element rates 50 and 80 percent: 100 x 0.5 x 0.8.
    get(target)->param.setValue(18, kLayerValue, 50);
    get(target)->param.setValue(19, kLayerValue, 80);
    // Recorded events are filtered by number and receiver: event 16 goes to the struck character,
    // event 17 to the attacker, and v0 names the other side.
    const auto eventsOf = [&](std::int32_t event, std::int32_t h) {
        std::vector<SceneDouble::SpecEvent> out;
        for (const SceneDouble::SpecEvent& e : scene_.specEvents)
            if (e.event == event && e.handle == h) out.push_back(e);
        return out;
    };
    R landed;
    hit(landed, owner, target, "fire");
    ASSERT_EQ(eventsOf(16, target).size(), 1u);
    EXPECT_EQ(eventsOf(16, target)[0].v0, owner);
    ASSERT_EQ(eventsOf(17, owner).size(), 1u);
    EXPECT_EQ(eventsOf(17, owner)[0].v0, target);
    // v3 carries the combined rate of the row's two elements. The "dodge" row below has no
    // element, so its v3 is the neutral 100.
    EXPECT_EQ(eventsOf(17, owner)[0].v3, 40);
    scene_.specEvents.clear();
    // An evaded hit tells only the attacker.
    get(target)->param.setValue(15, kLayerValue, 1);
    R evaded;
    EXPECT_EQ(hit(evaded, owner, target, "dodge"), 1);
    EXPECT_TRUE(eventsOf(16, target).empty());
    ASSERT_EQ(eventsOf(17, owner).size(), 1u);
    EXPECT_EQ(eventsOf(17, owner)[0].v3, 100);
}

// A player-side character that dies while down is blown up by the air-death blast, only when
// its death may show a motion; any other death that may show one plays the death motion. The
// player's side keeps its body; other bodies play their death effects.
TEST_F(HitTest, TheAirDeathBlastOfACharacterThatDiesDown) {
    struct Case {
        const char* what;
        std::int32_t group, state;
        bool playMotion, skipFlag, blast, deathMotion;
    };
    // State 23 is in the air and 21 lying. The blast needs a player-side group, one of those
    // states and a death that may show a motion; flag 169 or a false playMotion takes away both
    // the blast and the death motion.
    const Case cases[] = {
        {"leader launched", 0, 23, true, false, true, false},
        {"group 2 lying", 2, 21, true, false, true, false},
        {"leader standing", 0, 0, true, false, false, true},
        {"an enemy down", 1, 23, true, false, false, true},
        {"without the motion", 0, 23, false, false, false, false},
        {"skipping the motion", 0, 23, true, true, false, false},
        {"an enemy skipping the motion", 1, 0, true, true, false, false},
    };
    const std::int32_t h = chara(0);
    BattleChara* c = get(h);
    for (const Case& k : cases) {
        place(h, k.group, 0.0f);
        c->setActionState(k.state, true);
        if (k.skipFlag) c->setFlag(169);
        else c->clearFlag(169);
        scene_.launchRequests.clear();
        scene_.motionIds.clear();
        const std::int32_t deathEffectsBefore = c->deathEffectRequests;
        c->setFlag(89);  // the actor looks at its linked character
        // Throws away the calls queued so far, so that the stop counted below comes from this
        // death.
        scene::testing::takeCommands();
        c->changeHp(-1000);
        c->die(-1, k.playMotion, 0);
        ASSERT_EQ(scene_.launchRequests.size(), k.blast ? 1u : 0u) << k.what;
        std::int32_t lookAtStops = 0;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            lookAtStops += call.object == c->sceneObjectHandle && std::string(call.call) == "StopActorLookAt";
        EXPECT_EQ(lookAtStops, 1) << k.what;
        EXPECT_EQ(c->testFlag(89), 0) << k.what;
        const std::pair<std::int32_t, std::int32_t> deathMotion{c->sceneObjectHandle, 0x240};
        EXPECT_EQ(std::count(scene_.motionIds.begin(), scene_.motionIds.end(), deathMotion), k.deathMotion ? 1 : 0)
            << k.what;
        // Group 2 shares the blast with the leader but not this: its body is not kept and its
        // death effects play, as for an enemy.
        const bool playerSide = k.group == 0;
        EXPECT_EQ(c->testFlag(42) != 0, playerSide) << k.what;
        EXPECT_EQ(c->deathEffectRequests - deathEffectsBefore, playerSide ? 0 : 1) << k.what;
        if (k.blast) {
            EXPECT_EQ(scene_.launchRequests[0].object, c->sceneObjectHandle);
            EXPECT_FLOAT_EQ(scene_.launchRequests[0].height, db::BattleConstants().getAirDeadBlsH());
            EXPECT_FLOAT_EQ(scene_.launchRequests[0].time, db::BattleConstants().getAirDeadBlsT());
        }
        EXPECT_EQ(c->getBattleState(), 18) << k.what;
        c->revive(-1, false, 0);
    }
    // An enemy whose spec keeps bodies keeps its own and shows no death effects.
    place(h, 1, 0.0f);
    // The spec does for this enemy what the group does for the leader: flag 42 is set and no death
    // effect is requested.
    ASSERT_TRUE(c->specHandle.assign(name("keeps")));
    const std::int32_t deathEffectsBefore = c->deathEffectRequests;
    c->changeHp(-1000);
    c->die(-1, true, 0);
    EXPECT_NE(c->testFlag(42), 0);
    EXPECT_EQ(c->deathEffectRequests, deathEffectsBefore);
}

// A hit that lands shows its damage over the struck character and tells the battle script.
TEST_F(HitTest, ALandedHitShowsItsDamagePopup) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    R result;
    hit(result, owner, target, "p300");
    ASSERT_GT(result.damage, 0);
    ASSERT_EQ(scene_.damagePopups.size(), 1u);
    EXPECT_EQ(scene_.damagePopups[0].kind, BattleDamagePopup::kDamage);
    EXPECT_EQ(scene_.damagePopups[0].value, result.damage);
    EXPECT_EQ(scene_.damagePopups[0].sceneObject, get(target)->sceneObjectHandle);
    // The landed hit's own notice, 3, comes before the popup's, so the last one recorded is the
    // damage popup's 4.
    EXPECT_EQ(battle_->scriptNotices.kind, 4);
    EXPECT_EQ(battle_->scriptNotices.a, result.damage);
}

TEST_F(HitTest, AnEnemysDeathPrintsItsOverkill) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    BattleChara* t = get(target);
    t->setHp(650);
    t->setOverkillWindow(true);
    R result;
    hit(result, owner, target, "p1000", 0, 0, 1.0f, 0, "okill");
    // The capture starts after the hit, so it holds the output of the window's close. The log
    // switch is on just for that call.
    plat::os::testing::DebugOutputCapture capture;
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    t->setOverkillWindow(false);
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, false);
    EXPECT_TRUE(t->isDead());
    EXPECT_NE(capture.Text().find("[battle][overkill] val = (350/1000)\n"), std::string::npos) << capture.Text();
}

TEST_F(HitTest, TheDeathReactionOfAKill) {
    rows(damageRows());
    struct Case {
        const char* what;
        std::int32_t group, state;
        bool hasDeathMotion;
        std::uint32_t expected;  // bit 23, bit 27 or neither
    };
    // 2000 kills the 1000 hit points in every case; what differs is the reaction. An enemy depends
    // on its actor having the motion "dead1_0", while a party member depends on its state:
    // standing gives the death reaction, knocked down the hit reaction, in the air neither.
    const Case cases[] = {
        {"an enemy whose actor refuses the death motion", 1, 0, false, R::kHitReaction},
        {"an enemy that takes it", 1, 0, true, R::kDeathReaction},
        {"a party member standing", 0, 0, false, R::kDeathReaction},
        {"a party member knocked down", 0, 15, false, R::kHitReaction},
        {"a party member in the air", 0, 23, false, 0},
    };
    for (const Case& c : cases) {
        const std::int32_t owner = chara(c.group == 1 ? 0 : 1);
        const std::int32_t target = chara(c.group);
        get(target)->setActionState(c.state, true);
        if (c.hasDeathMotion) scene_.actorMotions.insert({get(target)->sceneObjectHandle, "dead1_0"});
        R result;
        hit(result, owner, target, "p2000");
        EXPECT_TRUE(result.has(R::kKilled)) << c.what;
        EXPECT_EQ(result.resultFlags & (R::kHitReaction | R::kDeathReaction), c.expected) << c.what;
    }
}

TEST_F(HitTest, KeepBonusOfHitsInADamageState) {
    rows(damageRows());
    addSheet("r_bt_const", {{"iKeepBonusPc", {{"ffVal", "5"}}}, {"iKeepBonusZako", {{"ffVal", "3"}}}});
    db::lookUpResidentDatasheets();
    struct Case {
        const char* what;
        std::int32_t group, state;
        bool keepSource;
        std::int32_t bonus;
    };
    // States 19 and 20 are damage states, 0 is not. The amount comes from the constants above, 5
    // for the party and 3 for enemies, and a source without kKeepBonus adds nothing in the same
    // state.
    const Case cases[] = {
        {"a party member in a damage state", 0, 19, true, 5},
        {"an enemy in a damage state", 1, 20, true, 3},
        {"a source without the mark", 1, 20, false, 0},
        {"outside the damage states", 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        const std::int32_t owner = chara(c.group == 0 ? 1 : 0);
        const std::int32_t target = chara(c.group);
        get(target)->setActionState(c.state, true);
        const std::int32_t h = create(owner, target, "p100");
        if (c.keepSource) source(h)->flags |= BattleDamageSource::kKeepBonus;
        const Vector p(0, 0, 0, 1);
        R result;
        get(target)->receiveHit_(result, *source(h), 1, 255, p, p, nullptr);
        EXPECT_EQ(get(target)->damageKeepBonus, c.bonus) << c.what;
    }
}

TEST_F(HitTest, ThroughTheBattleApi) {
    rows(damageRows());
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t h = create(owner, target, "p300");
    const Vector p(0, 0, 0, 1);
    EXPECT_EQ(BattleApi::hitCharacter(target, h, 1, 255, p, p, nullptr), 2);
    EXPECT_EQ(get(target)->getHp(), 700);
    EXPECT_EQ(get(target)->overkillAttacker, owner);
    get(target)->setJoined(0);
    // The same source again: once the character is no longer joined, the call answers 0 as for a
    // hit that is not taken.
    EXPECT_EQ(BattleApi::hitCharacter(target, h, 1, 255, p, p, nullptr), 0);
}

// A landed hit with damage fills the enemy's break gauge; the hit that breaks it deals the
// break's damage rate (2 by default).
TEST_F(HitTest, LandedHitsFillTheBreak) {
    std::vector<Row> list = damageRows();
    list.push_back({"brk40", {{"u4Type", "1"}, {"i20Power", "100"}, {"f18/128BaseBreakValue", "40"},
                              {"u4BreakAttribute0", "1"}}});
    rows(list);
    addSheet("r_bt_chspec", {{"breaks", {{"u4BrkPriority0", "1"}, {"u1BrkActTiming0", "1"}, {"sBrkDefState", "st"}}}});
    addSheet("r_bt_state", {{"st", {{"u4AddBreakKind0", "1"}, {"fBrkAddEff0Rate0", "1"}}}});
    for (const std::int32_t group : {1, 0}) {
        const std::int32_t owner = chara(group == 1 ? 0 : 1);
        const std::int32_t target = chara(group);
        BattleChara* c = get(target);
        // The spec has to be assigned before the break record is loaded from the character, and
        // the section states are refreshed after that.
        ASSERT_TRUE(c->specHandle.assign(name("breaks")));
        c->breakRecord.load(*c, false);
        c->refreshBreakSectionStates(true, false);
        std::vector<std::int32_t> damage;
        for (int i = 0; i < 3; ++i) damage.push_back(hitDamage(owner, target, "brk40"));
        if (group == 1) {
            // Each hit adds 40: 40, 80, then 120, and the third, which breaks, is already dealt at
            // the double rate.
            EXPECT_EQ(damage, (std::vector<std::int32_t>{100, 100, 200}));
            EXPECT_FLOAT_EQ(c->breakRecord.slots[0].value, 120.0f);
        } else {
            // A character of group 0 has the same spec, yet its total stays at 0 and the third hit
            // deals 100 like the others.
            EXPECT_EQ(damage, (std::vector<std::int32_t>{100, 100, 100}));
            EXPECT_FLOAT_EQ(c->breakRecord.total, 0.0f);
        }
    }
}

}  // namespace
}  // namespace vireo::battle::test
