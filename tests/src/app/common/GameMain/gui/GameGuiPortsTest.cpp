// The GUI's sound port and battle values as the game answers them, over a real battle main
// object: held while a suspend bit is set, the battle's step, its cinematic mode, its style
// and GP-ability flag, the HP window's hinted costs from an ability sheet, and the answers
// without a battle.
#include <app/common/GameMain/gui/GameBattleValueSource.h>
#include <app/common/GameMain/gui/GameGuiSoundPort.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiGauge.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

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

}  // namespace
}  // namespace vireo
