// The GUI's sound port and battle values as the game answers them, over a real battle main
// object: held while a suspend bit is set, the battle's step, its cinematic mode, its style
// and GP-ability flag, the HP window's hinted costs from an ability sheet, and the answers
// without a battle.
#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/GameMain/gui/GameBattleValueSource.h>
#include <app/common/GameMain/gui/GameGuiBattlePort.h>
#include <app/common/GameMain/gui/GameGuiSoundPort.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiGauge.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include "../../battle/DamageSourceFixture.h"
#include "../../db/DbSheetFixture.h"

namespace vireo {
namespace {

class GameGuiPortsTest : public ::testing::Test {
protected:
    void SetUp() override { initDebugLog(); }
    void TearDown() override {
        if (battle::BattleMain::instance() != nullptr) battle::destroyBattleMain();
    }
};

TEST_F(GameGuiPortsTest, WithoutABattleNothingIsHeldOrRunning) {
    GameGuiSoundPort port;
    const gui::api::BattleValueSource& values = gameBattleValueSource();
    EXPECT_FALSE(battle::BattleMain::isSuspended());
    EXPECT_FALSE(port.isHeld());
    EXPECT_EQ(port.battleStep(), -1);
    EXPECT_FALSE(port.battleAcceptsCommands());
    EXPECT_FALSE(values.battleRunning());
    EXPECT_FALSE(values.battleSuspended());
    EXPECT_FALSE(values.cinematicMode());
    EXPECT_EQ(values.playerParameter1(), 0);
    EXPECT_EQ(values.currentStyleIndex(), -1);
    EXPECT_FALSE(values.gpAbilityAllowed());
    FixedName name{};
    gui::GuiProduct::Vector at{};
    EXPECT_FALSE(values.combatantNameId(0, &name));
    EXPECT_EQ(values.combatantLetter(0), -1);
    EXPECT_FALSE(values.combatantWorldPoint(0, 0, &at));
    EXPECT_FALSE(values.combatantIsEnemy(0));
    EXPECT_FALSE(values.artsNamesHidden(0));
    EXPECT_EQ(values.combatantScreenFixed, nullptr) << "the battle keeps no screen-fixed flag";
}

TEST_F(GameGuiPortsTest, ABookEntrysHpFollowsTheDifficultyWithoutABattle) {
    const gui::api::BattleValueSource& values = gameBattleValueSource();
    ASSERT_NE(values.scaleHpForDifficulty, nullptr);
    db::DatabaseConfig::createInstance();
    // The default rates: 0.8 on easy, 1.2 on hard, none on normal.
    const std::int32_t expected[] = {800, 1000, 1200};
    for (std::int32_t difficulty = 0; difficulty < 3; ++difficulty) {
        db::DatabaseConfig::instance()->setValue(db::kConfigDifficultyKey, difficulty);
        EXPECT_EQ(values.scaleHpForDifficulty(1000, FixedName::fromText("no_such_spec")), expected[difficulty])
            << difficulty;
    }
    db::DatabaseConfig::destroyInstance();
}

// A gauge's delayed drop waits while the battle is suspended and the effect manager runs a
// battle, as the game's battle values tell it.
TEST_F(GameGuiPortsTest, AGaugesDelayHoldsWhileTheRealBattleIsSuspended) {
    battle::BattleMain* battle = battle::createBattleMain();
    ASSERT_NE(battle, nullptr);
    gui::api::setBattleValueSource(&gameBattleValueSource());
    effect::setEffectManagerMode(1, 0);
    gui::GuiGauge gauge(0, nullptr);
    gauge.gaugeFlags |= gui::GuiGauge::kStepped;
    gauge.delayTime = 300;
    gauge.setMaximum(1000);
    gauge.setValue(800.0f, true);
    gauge.setValue(500.0f, false);
    battle->setFlag(35, true);
    for (int i = 0; i < 4; ++i) gauge.update(1000.0f);
    EXPECT_EQ(gauge.delayCounter, 300) << "held";
    EXPECT_EQ(gauge.shown, 800.0f);
    battle->setFlag(35, false);
    gauge.update(301.0f);
    EXPECT_EQ(gauge.shown, 791.0f) << "1000 x 0.01f steps by 9";
    effect::setEffectManagerMode(0, 0);
    gui::api::setBattleValueSource(nullptr);
}

// The battle's cursor and target-switch sounds: the GUI plays them while the battle takes
// command input (from its step 4, not while it is suspended, in a time stop, decided or in
// its flag 70), and otherwise only the plain cursor in step 3.
TEST_F(GameGuiPortsTest, TheBattlesCursorSoundsFollowItsCommandInput) {
    battle::BattleMain* battle = battle::createBattleMain();
    ASSERT_NE(battle, nullptr);
    GameGuiSoundPort port;
    EXPECT_FALSE(port.battleAcceptsCommands()) << "step 0";
    battle->setStep(3, true);
    EXPECT_FALSE(port.battleAcceptsCommands());
    battle->setStep(4, true);
    EXPECT_TRUE(port.battleAcceptsCommands());
    for (const std::int32_t bit : {47, 54, 26, 70}) {
        SCOPED_TRACE(bit);
        battle->setFlag(bit, true);
        EXPECT_FALSE(port.battleAcceptsCommands());
        battle->setFlag(bit, false);
        EXPECT_TRUE(port.battleAcceptsCommands());
    }
}

TEST_F(GameGuiPortsTest, TheBattlesSuspendBitsHoldTheGuiAndItsStepAndModeReachIt) {
    battle::BattleMain* battle = battle::createBattleMain();
    ASSERT_NE(battle, nullptr);
    GameGuiSoundPort port;
    const gui::api::BattleValueSource& values = gameBattleValueSource();
    EXPECT_FALSE(values.battleRunning()) << "step 0";
    battle->setStep(4, true);
    EXPECT_TRUE(values.battleRunning());
    EXPECT_EQ(port.battleStep(), 4);
    for (const std::int32_t bit : {35, 71, 79}) {
        SCOPED_TRACE(bit);
        EXPECT_FALSE(port.isHeld());
        battle->setFlag(bit, true);
        EXPECT_TRUE(battle::BattleMain::isSuspended());
        EXPECT_TRUE(port.isHeld());
        EXPECT_TRUE(values.battleSuspended());
        battle->setFlag(bit, false);
    }
    battle->setFlag(47, true);  // the suspend request alone does not hold the steps
    EXPECT_FALSE(values.battleSuspended());
    EXPECT_FALSE(values.cinematicMode());
    battle->setFlag(61, true);
    EXPECT_TRUE(values.cinematicMode());
    EXPECT_EQ(values.playerParameter1(), 0) << "no player character";
    battle->currentStyle = 2;
    EXPECT_EQ(values.currentStyleIndex(), 2);
    EXPECT_FALSE(values.gpAbilityAllowed());
    battle->setFlag(60, true);
    EXPECT_TRUE(values.gpAbilityAllowed());
    // A handle that names no battle object.
    FixedName name{};
    gui::GuiProduct::Vector at{};
    EXPECT_FALSE(values.combatantNameId(5, &name));
    EXPECT_EQ(values.combatantLetter(5), -1);
    EXPECT_FALSE(values.combatantWorldPoint(5, 0, &at));
    EXPECT_FALSE(values.combatantIsEnemy(5));
    // Arts names go once the battle is decided.
    EXPECT_FALSE(values.artsNamesHidden(5));
    battle->setFlag(26, true);
    EXPECT_TRUE(values.artsNamesHidden(5));
}

TEST_F(GameGuiPortsTest, TheTargetWindowsBreakQuestionsAnswerFromTheCharacter) {
    const gui::api::BattleValueSource& values = gameBattleValueSource();
    float gain = -1.0f;
    EXPECT_FALSE(values.combatantLive(3)) << "no battle";
    EXPECT_FALSE(values.combatantBreakSlotGain(3, 1, &gain));
    battle::BattleMain* battle = battle::createBattleMain();
    ASSERT_NE(battle, nullptr);
    const std::int32_t h = battle->createBattleChara();
    battle::BattleChara* c = battle::BattleMain::getBattleChara(h);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(values.combatantLive(h));
    EXPECT_FALSE(values.combatantLive(h + 1)) << "a handle that names nobody";
    EXPECT_FALSE(values.combatantHasBreakSlot(h));
    EXPECT_FALSE(values.combatantBreakSlotGain(h, 2, &gain)) << "slot not in use";
    c->breakRecord.slots[1].priority = 1;
    c->breakRecord.slots[1].lastAdded = 4.5f;
    c->breakRecord.totalLimit = 200.0f;
    c->breakRecord.total = 50.0f;
    c->breakRecord.decayDelay = 120.0f;
    EXPECT_TRUE(values.combatantHasBreakSlot(h));
    ASSERT_TRUE(values.combatantBreakSlotGain(h, 2, &gain));
    EXPECT_FLOAT_EQ(gain, 4.5f);
    EXPECT_FALSE(values.combatantBreakSlotGain(h, 6, &gain)) << "slots 1..5 only";
    EXPECT_FLOAT_EQ(values.combatantBreakRatio(h), 0.25f);
    EXPECT_FLOAT_EQ(values.combatantBreakHold(h), 120.0f);
    EXPECT_FLOAT_EQ(values.combatantBreakRatio(h + 1), 0.0f);
    EXPECT_EQ(values.combatantFallbackName, nullptr) << "the battle keeps no fallback names";
}

class GameGuiHintedCostTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::DatabaseConfig::createInstance();
        saved_ = db::battleConstantsCache();
        db::battleConstantsCache().gpUnit = 2000;
        for (FixedName& n : db::battleConstantsCache().easyGpAbilityNames) n = FixedName{};
    }
    void TearDown() override {
        db::battleConstantsCache() = saved_;
        db::DatabaseConfig::destroyInstance();
        DbSheetTest::TearDown();
    }
    db::BattleConstantsCache saved_{};
};

TEST_F(GameGuiHintedCostTest, SlowTimeAndTheSecondSpecialAbilityGiveTheirCostsInGpUnits) {
    const gui::api::BattleValueSource& values = gameBattleValueSource();
    EXPECT_EQ(values.hintedAbilityCost(false), 0) << "no ability sheet";
    db::test::addSheet("r_bt_ability", {{"ti900_00", {{"i17QvtCount", "6000"}}}, {"at900_00", {{"i17QvtCount", "4000"}}}});
    EXPECT_EQ(values.hintedAbilityCost(false), 3);
    EXPECT_EQ(values.hintedAbilityCost(true), 2);
}

// The field ability menu's answers outside a battle: what the leader has learned may be used
// when its GP covers the cost and either the battle's field test lets it restore something of
// hers or it has a menu use the field makes (the teleport list, the time stop). A use applies
// its effects (the time stop's work is then the clock stop, for the field's "GPTimeStop"
// minutes of world time as its sheet sets them) and pays its cost.
class GameGuiFieldAbilityTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::test::addSheet("r_damagesrc", {{"ds_none", {}},
                                           {"ds_heal", {{"u4Type", "6"}, {"u4PowType", "7"}, {"i20Power", "30"}}}});
        db::test::addSheet(
            "r_bt_ability",
            {{"ti810_00", {{"u4MenuCategory", "3"}, {"u1ComAbility", "1"}}},
             {"ab_stop", {{"u4MenuCategory", "2"}, {"u1ComAbility", "1"}, {"sRtDamSrc", "ds_none"}}},
             {"ab_hit", {{"u8AbilityKind", "2"}, {"u1ComAbility", "1"}}},
             {"ab_slow", {{"u4MenuCategory", "1"}, {"u4AblType", "1"}, {"u1ComAbility", "1"}}},
             {"ab_unknown", {{"u4MenuCategory", "2"}, {"u1ComAbility", "1"}}},
             {"ab_cure", {{"u4AblType", "1"}, {"u1ComAbility", "1"}, {"sRtDamSrc", "ds_heal"}, {"i17QvtCount", "40"}}},
             {"ab_potion", {{"u4AblType", "1"}, {"u8AbilityKind", "22"}, {"sRtDamSrc", "ds_heal"}}}});
        db::test::addSheet("r_item", {{"it_potion", {{"sScriptId", "ab_potion"}}}, {"it_plain", {}}});
        db::test::addSheet("r_bt_chspec", {{"bs_hero", {{"u24MaxHp", "500"}, {"u12MaxQvt", "5"}}}});
        db::test::addSheet("r_party", {{"p_hy", {{"sCharaSpecId", "cs_hero"}, {"sBattleCharaSpecId", "bs_hero"}}}});
        db::test::addSheetText("sheet r_field_global\nfield fValue\nfield iKind\nrow GPTimeStop 45.0 0\n",
                               "r_field_global", "r_field_global");
        field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
        db::DatabasePartyManager::createInstance();
        const std::int32_t hero = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
        ASSERT_EQ(1, db::joinParty(hero, -1, -1));
        ASSERT_TRUE(db::setPartyLeader(hero));
        for (const char* a : {"ti810_00", "ab_stop", "ab_hit", "ab_slow", "ab_cure"})
            ASSERT_TRUE(db::DatabasePartyManager::instance()->getMember(hero)->learnAbility(FixedName::fromText(a)));
        hero_ = hero;
        db::setMaxGp(1000);
        field::FieldWorldTimerManager::instance().reset();
    }
    void TearDown() override {
        field::FieldWorldTimerManager::instance().reset();
        field::resetFieldGlobalParams();
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    std::int32_t hero_ = -1;
};

TEST_F(GameGuiFieldAbilityTest, TheLeadersAbilitiesByTheFieldTestAndTheirMenuUses) {
    GameGuiBattlePort& port = gameGuiBattlePort();
    struct Case {
        const char* ability;
        std::int32_t hp, gp;
        bool usable, used;
        std::int32_t hpAfter, gpAfter;
    };
    const Case cases[] = {
        {"ti810_00", 500, 100, true, false, 500, 100},  // the teleport list moves the player, not a use
        {"ab_stop", 500, 100, true, true, 500, 100},    // the time stop: its effects restore nothing
        {"ab_hit", 400, 100, false, false, 400, 100},   // no menu use and nothing to restore
        {"ab_slow", 500, 100, false, false, 500, 100},  // a menu use only a battle makes
        {"ab_unknown", 500, 100, false, false, 500, 100},  // not learned
        {"ab_cure", 400, 100, true, true, 430, 60},     // heals her and pays its 40 GP
        {"ab_cure", 500, 100, false, false, 500, 100},  // nothing to heal
        {"ab_cure", 400, 39, false, false, 400, 39},    // GP below the cost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ability) + " " + std::to_string(c.hp) + " " + std::to_string(c.gp));
        db::setMemberHp(hero_, c.hp);
        db::setGp(c.gp);
        EXPECT_EQ(port.canUseAbility(FixedName::fromText(c.ability)), c.usable);
        EXPECT_EQ(port.useAbility(FixedName::fromText(c.ability)), c.used);
        EXPECT_EQ(db::getMemberHp(hero_), c.hpAfter);
        EXPECT_EQ(db::getGp(), c.gpAfter);
    }
    EXPECT_TRUE(gui::api::isTeleportAbility(FixedName::fromText("ti810_00")));
    EXPECT_FALSE(gui::api::isTeleportAbility(FixedName::fromText("ab_stop")));
    EXPECT_TRUE(gui::api::isUseClass3Ability(FixedName::fromText("ab_stop")));

    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    EXPECT_FALSE(port.isClockStopped());
    port.startClockStop();
    EXPECT_TRUE(port.isClockStopped());
    EXPECT_EQ(clock.stopLength().ticks, 45 * Gf::WorldTime::kTicksPerMinute) << "the sheet's GPTimeStop";
    clock.update(46 * Gf::WorldTime::kTicksPerMinute);
    EXPECT_FALSE(port.isClockStopped());
}

// A battle bag item outside a fight: the battle's test asked as a field use, so the potion is
// usable while her HP is not full, and only while the bag holds it.
TEST_F(GameGuiFieldAbilityTest, ABagItemIsUsableInTheFieldWhileItRestoresSomething) {
    GameGuiBattlePort& port = gameGuiBattlePort();
    ASSERT_EQ(battle::BattleMain::instance(), nullptr);
    db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
    const FixedName potion = FixedName::fromText("it_potion");
    db::setMemberHp(hero_, 400);
    EXPECT_FALSE(port.canUseItem(potion)) << "not in the bag";
    bags.setEntry(0, 0, potion, 1);
    bags.setEntry(0, 1, FixedName::fromText("it_plain"), 1);
    EXPECT_TRUE(port.canUseItem(potion));
    EXPECT_FALSE(port.canUseItem(FixedName::fromText("it_plain"))) << "no use ability";
    db::setMemberHp(hero_, 500);
    EXPECT_FALSE(port.canUseItem(potion)) << "her HP is full";
}

// The battle's GP: what the abilities cost and what their uses paid.
class GpPayingScene : public battle::test::SceneDouble {
public:
    std::int32_t abilityCost(const char* ability) override {
        const auto it = costs.find(ability);
        return it != costs.end() ? it->second : 0;
    }
    std::int32_t currentGp() override { return gp; }
    void spendGpThroughGui(std::int32_t cost) override {
        spent.push_back(cost);
        gp -= cost;
    }
    std::map<std::string, std::int32_t> costs;
    std::int32_t gp = 0;
    std::vector<std::int32_t> spent;
};

class GameGuiBattleAbilityTest : public battle::test::DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        battle::setBattleServices(&gp_);
        db::test::addSheet("r_bt_ability", {{"ti900_00", {{"u4AblType", "1"}, {"u4MenuCategory", "1"}}},
                                            {"ab_gp2", {{"u4AblType", "2"}, {"u4MenuCategory", "1"}}},
                                            {"ti810_00", {{"u4MenuCategory", "3"}}}});
        gp_.costs = {{"ti900_00", 100}, {"ab_gp2", 20}};
        player_ = chara(0);
        battle_->playerHandle = player_;
        battle_->leaderHandle = player_;
    }
    GpPayingScene gp_;
    std::int32_t player_ = -1;
};

// At a battle's end the party members' battle characters hand their HP back to the records
// (the field then shows what the battle left): by their place in the party's battle list, at
// least 1, 1 once fallen; characters at no member's place leave the records alone. The record
// keeps the battle's share of its maximum: a battle that counted the member's maximum lower
// than the record does (the record's style adds to it) leaves the record's HP the same share.
TEST_F(GameGuiBattleAbilityTest, TheMembersHpGoesBackToTheirRecords) {
    db::test::addSheet("r_bt_chspec", {{"bs_hero", {{"u24MaxHp", "500"}}}});
    db::test::addSheet("r_party", {{"p_hy", {{"sBattleCharaSpecId", "bs_hero"}}}, {"p_ar", {{"sBattleCharaSpecId", "bs_hero"}}}});
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int32_t hero = party->addMember(FixedName::fromText("p_hy"));
    const std::int32_t aria = party->addMember(FixedName::fromText("p_ar"));
    ASSERT_EQ(2, db::joinParty(hero, aria, -1));
    ASSERT_TRUE(db::addBattleMember(hero));
    ASSERT_TRUE(db::addBattleMember(aria));
    db::DatabasePartyMember* heroRecord = party->getMember(hero);
    db::DatabasePartyMember* ariaRecord = party->getMember(aria);
    ASSERT_NE(heroRecord, nullptr);
    ASSERT_NE(ariaRecord, nullptr);
    heroRecord->setHp(500);
    ariaRecord->setHp(500);
    const auto member = [&](std::int32_t handle, std::int32_t slot, std::int32_t hp) {
        battle::BattleChara* c = get(handle);
        c->databaseChara = db::DatabaseCharaHandle(7 + slot);
        c->setStandingPosition(slot, true);
        c->setMaxHp(500);
        c->setHp(hp);
        return c;
    };
    member(player_, 0, 320);
    battle::BattleChara* fallen = member(chara(0), 1, 0);
    fallen->setFlag(4);
    member(chara(1), 2, 10);  // a third slot nobody holds
    battle::BattleChara* enemy = get(chara(1));
    enemy->setHp(40);  // no database character: not asked
    GameBattleServices services(nullptr);
    services.writeBackCharaStates();
    EXPECT_EQ(heroRecord->getHp(), 320);
    EXPECT_EQ(ariaRecord->getHp(), 1) << "fallen";
    // A living member at 0 keeps 1 too.
    get(player_)->setHp(0);
    services.writeBackCharaStates();
    EXPECT_EQ(heroRecord->getHp(), 1);
    // Full in a battle that counted 250 at most: full in the record's 500; half: half.
    get(player_)->setMaxHp(250);
    get(player_)->setHp(250);
    services.writeBackCharaStates();
    EXPECT_EQ(heroRecord->getHp(), 500);
    get(player_)->setHp(125);
    services.writeBackCharaStates();
    EXPECT_EQ(heroRecord->getHp(), 250);
    db::DatabasePartyManager::destroyInstance();
}

// The field holds its two menu uses back: a class-2 use (kind 17, here a heal) needs the menu's ability bit
// and neither script mode 6 nor the special zone 110; the time stop (class 3) neither script
// mode 6 nor 7 nor the special zone.
TEST_F(GameGuiFieldAbilityTest, TheFieldsRestrictionsHoldItsMenuUsesBack) {
    db::test::addSheet("r_bt_ability", {{"ti810_00", {{"u4MenuCategory", "3"}, {"u1ComAbility", "1"}}},
                                        {"ab_stop", {{"u4MenuCategory", "2"}, {"u1ComAbility", "1"}}},
                                        {"ab_link", {{"u8AbilityKind", "17"}, {"u4AblType", "1"}, {"u1ComAbility", "1"}, {"sRtDamSrc", "ds_heal"}}}});
    ASSERT_TRUE(db::DatabasePartyManager::instance()->getMember(hero_)->learnAbility(FixedName::fromText("ab_link")));
    db::DatabaseMenu::createInstance();
    db::setGp(100);
    db::setMemberHp(hero_, 400);  // the heal has something to restore
    GameGuiBattlePort& port = gameGuiBattlePort();
    const FixedName stop = FixedName::fromText("ab_stop"), link = FixedName::fromText("ab_link");
    struct Case {
        const char* what;
        bool menuBit;
        std::int32_t mode6, mode7, zone;
        bool stopUsable, linkUsable;
    } const cases[] = {
        {"free", true, 0, 0, 100, true, true},
        {"no menu bit", false, 0, 0, 100, true, false},
        {"script mode 6", true, 1, 0, 100, false, false},
        {"script mode 7", true, 0, 1, 100, false, true},
        {"the special zone", true, 0, 0, 110, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::setUnlockBitA(25, c.menuBit);
        db::setScriptWord4(c.mode6);
        db::setScriptWord6(c.mode7);
        db::setCurrentZoneId(c.zone);
        EXPECT_EQ(port.canUseAbility(stop), c.stopUsable);
        EXPECT_EQ(port.canUseAbility(link), c.linkUsable);
        EXPECT_TRUE(port.canUseAbility(FixedName::fromText("ti810_00"))) << "the teleport list is the list's own";
    }
    db::DatabaseMenu::destroyInstance();
}

// While the battle fights, the pause menu's abilities are the battle's GP abilities: usable by
// the battle's own test, used and paid by the battle; the same port answers by the field's
// rules once the battle is not fighting.
TEST_F(GameGuiBattleAbilityTest, TheBattlesOwnTestAndUseAnswerWhileItFights) {
    GameGuiBattlePort& port = gameGuiBattlePort();
    const FixedName slow = FixedName::fromText("ti900_00");
    gp_.gp = 500;
    EXPECT_FALSE(port.canUseAbility(slow)) << "not fighting: the field's rules, and no party";
    EXPECT_FALSE(port.useAbility(slow));
    EXPECT_FALSE(battle_->flag(78));
    battle_->setStep(4, false);
    gp_.gp = 99;
    EXPECT_FALSE(port.canUseAbility(slow)) << "GP below the cost";
    EXPECT_FALSE(port.useAbility(slow));
    EXPECT_FALSE(battle_->flag(78));
    EXPECT_TRUE(gp_.spent.empty());
    gp_.gp = 100;
    EXPECT_TRUE(port.canUseAbility(slow));
    EXPECT_TRUE(port.useAbility(slow));
    EXPECT_TRUE(battle_->flag(78)) << "slow time runs";
    EXPECT_EQ(gp_.spent, std::vector<std::int32_t>{100});
    // Slow time running, its ability is refused again and nothing more is paid.
    gp_.gp = 500;
    EXPECT_FALSE(port.canUseAbility(slow));
    EXPECT_FALSE(port.useAbility(slow));
    EXPECT_EQ(gp_.spent, std::vector<std::int32_t>{100});
    const FixedName other = FixedName::fromText("ab_gp2");
    EXPECT_TRUE(port.canUseAbility(other));
    EXPECT_TRUE(port.useAbility(other));
    EXPECT_EQ(gp_.spent, (std::vector<std::int32_t>{100, 20}));
    // The warp has a menu use and no battle use.
    EXPECT_FALSE(port.canUseAbility(FixedName::fromText("ti810_00")));
    EXPECT_FALSE(port.useAbility(FixedName::fromText("ti810_00")));
    EXPECT_EQ(gp_.spent.size(), 2u);
}

}  // namespace
}  // namespace vireo
