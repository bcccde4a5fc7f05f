// The derived values of a battle character: parameters in whole units, resistance rates, the
// keep value, the gauge speed and the auto-ability bonuses, over constant, auto-ability and
// damage-source rows written by vireo-pack's sheet writer.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;

class DeathZoneServices : public BattleServices {
public:
    bool isDeathZoneBattle() override { return deathZone; }
    bool deathZone = false;
};

class DerivedTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_bt_const", {{"iDZEnmKeepAdd", {{"ffVal", "10"}}}, {"iGpUnit", {{"ffVal", "10"}}}});
        addSheet("r_damagesrc", {{"phys", {{"u4Type", "1"}}},
                                 {"mag", {{"u4Type", "2"}}},
                                 {"four", {{"u4Type", "4"}}},
                                 {"single", {{"u4Type", "4"}, {"u1HitNonTarget", "0"}}},
                                 {"wide", {{"u4Type", "4"}, {"u1HitNonTarget", "1"}}},
                                 {"sweep", {{"u4Type", "4"}, {"u1HitNonTarget", "1"}}}});
        // "sweep" names the wide damage source, "aimed" the single one; the damage source
        // that shares the name "sweep" is not the ability's.
        addSheet("r_bt_ability",
                 {{"sweep", {{"u8AbilityKind", "2"}, {"u10TechBonusRate", "7"}, {"sRtDamSrc", "wide"}}},
                  {"aimed", {{"u8AbilityKind", "2"}, {"sRtDamSrc", "single"}}},
                  {"nosource", {{"u8AbilityKind", "2"}, {"u10TechBonusRate", "9"}}}});
        setBattleServices(&services_);
        battle_ = createBattleMain();
        battle_->currentStyle = 0;
        db::DatabasePartyManager::createInstance();
        db::setMaxGp(1000);
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        if (db::DatabasePartyManager::instance() != nullptr) db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    BattleChara* make() {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(0);
        c->setMaxHp(1000);
        c->setHp(1000);
        return c;
    }
    // The leader with a style table of room for a few entries.
    BattleChara* leader() {
        BattleChara* c = make();
        c->setFlag(1);
        c->styleParam = std::make_unique<BattleCharaStyleParam>();
        c->styleParam->styleTable[0].allocateList(8);
        return c;
    }
    static void addAuto(BattleChara* c, std::int32_t kind, std::int32_t a, std::int32_t b) {
        c->styleParam->styleTable[0].add(kind, a, b, FixedName{}, name("aa"));
    }
    static void setParam(BattleChara* c, std::int32_t row, std::int32_t units) {
        c->param.setValueAndRecompute(row, units, kLayerBase);
    }
    DeathZoneServices services_;
    BattleMain* battle_ = nullptr;
};

TEST_F(DerivedTest, HpPercentIsWholeOnlyWhenFull) {
    struct Case {
        std::int32_t hp, held;
        bool useHeld;
        std::int32_t want;
    } cases[] = {{1, 0, false, 1}, {999, 0, false, 99}, {1000, 0, false, 100}, {0, 0, false, 0},
                 {1000, 300, true, 30}, {500, 1000, true, 100}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        c->setHp(k.hp);
        c->heldHp = k.held;
        if (k.useHeld) c->setFlag(67);
        EXPECT_EQ(c->getHpPercent(), k.want) << k.hp << " held " << k.held;
    }
}

TEST_F(DerivedTest, ElementRateMultipliesTheMaskedResistances) {
    struct Case {
        std::int32_t fire, ice;
        std::uint32_t mask;
        std::int32_t want;
    } cases[] = {{50, 200, 0x0c, 100}, {0, 200, 0x0c, 0}, {50, 200, 0x04, 50}, {50, 200, 0x00, 100},
                 {-10, 100, 0x0c, 0}, {150, 150, 0x0c, 225}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        setParam(c, 18, k.fire);
        setParam(c, 19, k.ice);
        EXPECT_EQ(c->getElementResistance(2), k.fire);
        EXPECT_EQ(c->getElementRate(k.mask), k.want) << k.fire << "/" << k.ice << " mask " << k.mask;
    }
}

TEST_F(DerivedTest, KeepValueStopsBelowNinetyUnlessTheParameterReachesIt) {
    struct Case {
        std::int32_t param11, damageBonus, state, want;
    } cases[] = {{80, 15, 19, 89}, {90, 5, 19, 95}, {70, 5, 19, 75}, {70, 5, 18, 70}, {70, 5, 25, 70},
                 {70, 5, 24, 75}};
    for (const Case& k : cases) {
        BattleChara* c = make();
        setParam(c, 11, k.param11);
        // Entering a damage state from outside them clears the bonus, so it is set after.
        c->setActionState(k.state, true);
        c->damageKeepBonus = std::int8_t(k.damageBonus);
        EXPECT_EQ(c->getKeepValue(), k.want) << k.param11 << " state " << k.state;
    }
}

TEST_F(DerivedTest, KeepValueOfAClippedCharacterAddsTheDeathZoneBonusToEnemies) {
    struct Case {
        std::int32_t group;
        bool deathZone;
        std::int32_t want;
    } cases[] = {{1, true, 25}, {1, false, 15}, {0, true, 15}};
    for (const Case& k : cases) {
        services_.deathZone = k.deathZone;
        BattleChara* c = make();
        c->setGroup(k.group);
        c->setFlag(168);
        c->clipValue = 10;
        c->levelOffset = 5;
        setParam(c, 11, 60);  // the clip's value replaces the parameter
        EXPECT_EQ(c->getKeepValue(), k.want) << k.group << " " << k.deathZone;
    }
}

// No query finds characters until the battle's targeting is built, so only the thresholds of 0
// are reached: the best of those counts, a higher threshold never does.
TEST_F(DerivedTest, KeepValueThresholdWalkTakesTheBestReachedEntry) {
    BattleChara* c = leader();
    setParam(c, 11, 10);
    addAuto(c, 265, 0, 4);
    addAuto(c, 265, 0, 6);
    addAuto(c, 265, 1, 50);
    addAuto(c, 270, 30, 0);
    EXPECT_EQ(c->getKeepValue(), 16);
}

TEST_F(DerivedTest, StyleAttackUsesTheStyleBaseOnlyForAStyle) {
    BattleChara* c = leader();
    setParam(c, 5, 40);
    c->styleParam->styleParamA[1] = 120;
    c->styleParam->styleParamB[1] = 70;
    EXPECT_EQ(c->getStyleAttack(1), 120);
    EXPECT_EQ(c->getStyleMagic(1), 70);
    EXPECT_EQ(c->getStyleAttack(-1), 40);
    c->styleParam.reset();
    EXPECT_EQ(c->getStyleAttack(1), 40);
}

TEST_F(DerivedTest, GaugeSpeedScalesByParameter44AndTheBattleFactor) {
    BattleChara* c = make();
    setParam(c, 44, 50);
    c->qvtRecoveryBase = 200;
    battle_->qvtRecoveryScale = 2.0f;
    EXPECT_EQ(c->getRecoveryVelocity(), 600);
    EXPECT_FLOAT_EQ(c->getSpeedFactor(false), 3.0f);
    EXPECT_FLOAT_EQ(c->getSpeedFactor(true), 1.5f);
}

TEST_F(DerivedTest, ThresholdBonusesFollowHpGaugeAndGp) {
    const db::BattleDamageSourceInfo none(name("phys"));
    struct Case {
        std::int32_t kind, a, b, hp, gp, want;
    } cases[] = {
        {14, 50, 20, 500, 0, 20}, {14, 50, 20, 490, 0, 0},  {30, 50, 20, 500, 0, 20}, {30, 50, 20, 510, 0, 0},
        {103, 3, 7, 1000, 30, 7}, {103, 3, 7, 1000, 29, 0}, {104, 3, 7, 1000, 29, 7}, {104, 3, 7, 1000, 40, 0},
    };
    for (const Case& k : cases) {
        BattleChara* c = leader();
        addAuto(c, k.kind, k.a, k.b);
        c->setHp(k.hp);
        db::setGp(k.gp);
        ASSERT_EQ(db::getGp(), k.gp);
        EXPECT_EQ(c->getAutoAbilityBonus(none, -1), k.want) << "kind " << k.kind << " hp " << k.hp << " gp " << k.gp;
    }
}

TEST_F(DerivedTest, GpBonusesAddNothingWithoutAGpUnit) {
    addSheet("r_bt_const", {{"iGpUnit", {{"ffVal", "0"}}}});
    const db::BattleDamageSourceInfo none(name("phys"));
    BattleChara* c = leader();
    addAuto(c, 103, 0, 7);
    addAuto(c, 104, 100, 7);
    EXPECT_EQ(c->getAutoAbilityBonus(none, -1), 0);
}

TEST_F(DerivedTest, SourceTypeAndFlagBonuses) {
    BattleChara* c = leader();
    addAuto(c, 60, 3, 0);
    addAuto(c, 61, 5, 0);
    addAuto(c, 62, 11, 13);
    addAuto(c, 43, 17, 0);
    EXPECT_EQ(c->getAutoAbilityBonus(db::BattleDamageSourceInfo(name("phys")), -1), 3 + 11);
    EXPECT_EQ(c->getAutoAbilityBonus(db::BattleDamageSourceInfo(name("mag")), -1), 5 + 13);
    EXPECT_EQ(c->getAutoAbilityBonus(db::BattleDamageSourceInfo(name("four")), -1), 17);
    addAuto(c, 69, 2, 0);
    addAuto(c, 99, 100, 0);
    c->bonusCount = 4;
    c->setFlag(65);
    EXPECT_EQ(c->getAutoAbilityBonus(db::BattleDamageSourceInfo(name("four")), -1), 17 + 8 + 100);
    // Another style holds none of them.
    EXPECT_EQ(c->getAutoAbilityBonus(db::BattleDamageSourceInfo(name("four")), 1), 0);
}

TEST_F(DerivedTest, ANewDamageSourcesBonusBySingleAndAllTargetEffects) {
    struct Case {
        const char* label;
        const char* ability;
        bool chainInTime;  // flag 154
        std::int32_t want;
    };
    // 108: +10 single target, -4 otherwise; 109: +20 all targets, -6 otherwise.
    const Case cases[] = {
        {"single", "", false, 10 - 6},
        {"wide", "", false, -4 + 20},
        {"gone", "", false, -4 - 6},           // no row: neither test holds
        {"single", "sweep", false, -4 + 20},   // the ability's damage source decides
        {"single", "sweep", true, -4 + 20 + 7},
        {"wide", "aimed", false, 10 - 6},      // by the ability's label, not by its own name
        {"single", "nosource", true, -4 - 6 + 9},  // an ability that names no damage source
    };
    BattleChara* c = leader();
    addAuto(c, 108, 10, 4);
    addAuto(c, 109, 20, 6);
    for (const Case& k : cases) {
        k.chainInTime ? c->setFlag(154) : c->clearFlag(154);
        BattleDamageSource source(c->getHandle(), -1, -1, name(k.label), name(k.ability), 0, 0, nullptr);
        EXPECT_EQ(c->getDamageSourceBonus(source, -1), k.want) << k.label << " " << k.ability;
    }
    // A source of another style reads that style's (empty) table.
    BattleDamageSource other(c->getHandle(), -1, -1, name("single"), FixedName{}, 0, 0, nullptr);
    other.styleWord = 0x11;
    EXPECT_EQ(c->getDamageSourceBonus(other, -1), 0);
}

TEST_F(DerivedTest, ANewDamageSourcesReachBonusesByDistance) {
    BattleChara* c = leader();
    addAuto(c, 110, 500, 30);  // within 5 m
    addAuto(c, 111, 200, 50);  // from 2 m
    addAuto(c, 110, 0, 1);     // within 0 m: a target at no distance only
    BattleDamageSource source(c->getHandle(), -1, -1, name("four"), FixedName{}, 0, 0, nullptr);
    // Without positions the target is at no distance.
    EXPECT_EQ(c->getDamageSourceBonus(source, -1), 30 + 1);
}

TEST_F(DerivedTest, TheButtonItemBonusWaitsForItemsOfMode2) {
    // Ability items keep no mode yet, so none reads 2 and effect 151 adds nothing, with or
    // without a button on the source.
    BattleChara* c = leader();
    addAuto(c, 151, 40, 0);
    for (std::int32_t id : {-1, 0, 0x10000, 0x101e7}) EXPECT_EQ(db::getAbilityItemMode(id), 0) << id;
    for (std::int8_t button : {std::int8_t(-1), std::int8_t(0), std::int8_t(3)}) {
        BattleDamageSource source(c->getHandle(), -1, -1, name("four"), FixedName{}, 0, 0, nullptr);
        source.abilityButton = button;
        EXPECT_EQ(c->getDamageSourceBonus(source, -1), 0) << int(button);
    }
}

}  // namespace
}  // namespace vireo::battle::test
