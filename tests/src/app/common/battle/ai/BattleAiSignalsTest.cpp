// The battle AI's signal table and counters, and the enemy AI's run from the fight's start to
// its close.
#include <app/common/battle/ai/BattleAiSignals.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <gtest/gtest.h>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Exercises the state behind the battle AI: a signal table of fixed size, a set of small counters,
// and the enemy AI's running flag. Signals and counters are reached through free functions rather
// than an object the fixture owns, so their tests clear them before and after use.
TEST_F(BattleTest, SignalsPostClearAndReportAFullTable) {
    clearBattleAiSignals();
    const FixedName hit = FixedName::fromText("sig_hit");
    EXPECT_TRUE(postBattleAiSignal(hit, 100, 5));
    EXPECT_TRUE(postBattleAiSignal(hit, 200, 6, 7));
    ASSERT_NE(findBattleAiSignal(hit), nullptr);
    // Two signals share this name, and the search yields the one posted first, with time 100.
    EXPECT_EQ(findBattleAiSignal(hit)->timeMs, 100);
    EXPECT_EQ(clearBattleAiSignal(hit, 7), 1);  // only the one with that 16-bit value
    EXPECT_EQ(findBattleAiSignal(hit)->value, 5);
    EXPECT_EQ(clearBattleAiSignal(hit), 1);
    EXPECT_EQ(findBattleAiSignal(hit), nullptr);
    // Equal names do not merge: every post takes an entry of its own, so one name can fill the
    // table.
    for (int i = 0; i < kBattleAiSignalCount; ++i) ASSERT_TRUE(postBattleAiSignal(hit, i, i));
    reports();
    EXPECT_FALSE(postBattleAiSignal(FixedName::fromText("sig_more"), 0, 0));
    EXPECT_NE(reports().find("sig_more"), std::string::npos);
    clearBattleAiSignals();
}

TEST_F(BattleTest, CountersRefuseNegativesAndStopAtZero) {
    resetBattleCounters();
    EXPECT_FALSE(setBattleCounter(0, -1));
    // Index 7 is accepted and 8 is refused.
    EXPECT_FALSE(setBattleCounter(8, 1));
    EXPECT_TRUE(setBattleCounter(7, 2));
    incrementBattleCounter(7);
    EXPECT_EQ(battleCounter(7), 3);
    // Five decrements from 3 would give -2; the counter stays at 0.
    for (int i = 0; i < 5; ++i) decrementBattleCounter(7);
    EXPECT_EQ(battleCounter(7), 0);
    EXPECT_EQ(battleCounter(-1), 0);
    resetBattleCounters();
}

TEST_F(BattleTest, EnemyAiRunsFromTheFightsStartToItsClose) {
    EXPECT_TRUE(battleSceneHooksRegistered());
    startFight();
    EXPECT_TRUE(enemyAiRunning());
    battle_->battleResult = 2;
    frame();
    EXPECT_EQ(step(), 15);
    EXPECT_FALSE(enemyAiRunning());
    destroyBattleMain();
    EXPECT_FALSE(battleSceneHooksRegistered());
}

}  // namespace
}  // namespace vireo::battle::test
