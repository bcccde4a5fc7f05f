// The GUI's sound port and battle values as the game answers them, over a real battle main
// object: held while a suspend bit is set, the battle's step, its cinematic mode, and the
// answers without a battle.
#include <app/common/GameMain/gui/GameBattleValueSource.h>
#include <app/common/GameMain/gui/GameGuiSoundPort.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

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
}

}  // namespace
}  // namespace vireo
