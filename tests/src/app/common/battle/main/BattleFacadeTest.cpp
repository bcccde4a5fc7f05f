// The battle facade: the answers without a battle main object, the queries with one, the
// interrupt rule over steps and flag bits, and the waits of finishing.
#include <app/common/battle/main/BattleDebugTools.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleInterface.h>
#include <app/common/battle/main/BattleMain.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

TEST_F(BattleTest, EveryFacadeFunctionAnswersItsValueWithoutABattle) {
    // The fixture starts with a battle, so it has to go before the empty answers can be seen.
    destroyBattleMain();
    const BattleSceneRequest request{42, 0};
    struct Case {
        const char* name;
        std::function<std::int32_t()> call;
        std::int32_t expected;
    };
    // Without a battle the end queries answer 1, so a caller polling for the end is not left
    // waiting, and `FinishBattleAndWait` returns at once. Setup, loading, placing, the ping and
    // the test information answer -1, while the preparing and fighting queries answer 0.
    const Case cases[] = {
        {"SetupBattle", [&] { return SetupBattle(request, 1); }, -1},
        {"FinishBattle", [] { return FinishBattle(); }, 0},
        {"FinishBattleAndWait", [] { return FinishBattleAndWait(); }, 0},
        {"IsBattleFinished", [] { return IsBattleFinished(); }, 1},
        {"SuspendBattle", [] { return SuspendBattle(); }, 0},
        {"IsBattleEndReached", [] { return IsBattleEndReached(); }, 1},
        {"IsBattleOver", [] { return IsBattleOver(); }, 1},
        {"IsBattlePreparing", [] { return IsBattlePreparing(); }, 0},
        {"IsBattleFighting", [] { return IsBattleFighting(); }, 0},
        {"GetBattleResult", [] { return GetBattleResult(); }, 1},
        {"GetBattleResultDetail", [] { return GetBattleResultDetail(); }, 0},
        {"LoadBattleSceneEntry", [&] { return LoadBattleSceneEntry(request, 0, 0); }, -1},
        {"PlaceBattleStage", [&] { return PlaceBattleStage(request, 0); }, -1},
        {"CanInterruptBattle", [] { return CanInterruptBattle(); }, 1},
        {"PingBattle", [] { return PingBattle(); }, -1},
        {"IsBattleGameOver", [] { return IsBattleGameOver(); }, 0},
        {"GetBattleTestInfo", [] { return GetBattleTestInfo(2); }, -1},
        {"GetBattleDebugRepeatCount", [] { return GetBattleDebugRepeatCount(); }, 0},
        {"GetBattleDebugWord", [] { return GetBattleDebugWord(); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // The ones without an answer do nothing and do not stop.
    SetBattleAppPaused(1);
    ReloadBattleConstants();
    CloseBattle();
    SendBattleUiEvent12();
    // Closing with no battle must not release resources that no battle took.
    EXPECT_EQ(services_.resourceReleases, 0);
}

// Works on the fixture's battle by writing its fields and steps directly, so each query is tied to
// the state it reads and no frame has to run.
TEST_F(BattleTest, QueriesWithABattle) {
    EXPECT_EQ(PingBattle(), 0);
    battle_->battleResult = 2;
    battle_->battleResultDetail = 1;
    EXPECT_EQ(GetBattleResult(), 2);
    EXPECT_EQ(GetBattleResultDetail(), 1);
    battle_->setStep(3, true);
    EXPECT_EQ(IsBattlePreparing(), 1);
    // Steps 22 and 23 lie on either side of the limit for an ordinary battle. Flag 3 then moves
    // that limit, so the same step 23 stops counting as over.
    battle_->setStep(22, true);
    EXPECT_EQ(IsBattleOver(), 0);
    battle_->setStep(23, true);
    EXPECT_EQ(IsBattleOver(), 1);
    battle_->setFlag(3, true);  // a motion-viewer battle is over only from step 29
    EXPECT_EQ(IsBattleOver(), 0);
    battle_->setStep(29, true);
    EXPECT_EQ(IsBattleOver(), 1);
    // The pause request ends up in flag 28, which is one of the bits that make `IsBattleFighting`
    // answer 0.
    SetBattleAppPaused(1);
    EXPECT_TRUE(battle_->flag(28));
    SetBattleAppPaused(0);
    EXPECT_FALSE(battle_->flag(28));
}

TEST_F(BattleTest, FightingOnlyInStep4UnheldAndUnpaused) {
    battle_->setStep(4, true);
    EXPECT_EQ(IsBattleFighting(), 1);
    // Each bit alone is enough to deny the fight. It is cleared again at the end of the pass, so
    // the next bit is tested by itself and the final step 5 check fails the fight on the step
    // alone.
    for (std::int32_t bit : {28, 35, 71, 79}) {
        battle_->setFlag(bit, true);
        EXPECT_EQ(IsBattleFighting(), 0) << bit;
        battle_->setFlag(bit, false);
    }
    battle_->setStep(5, true);
    EXPECT_EQ(IsBattleFighting(), 0);
}

TEST_F(BattleTest, CanInterruptOverStepsAndBits) {
    struct Case {
        std::int32_t step;
        std::int32_t bit;  // -1 none
        std::int32_t expected;
    };
    // Both the step and the bits must agree: a permitted step such as 0 or 4 is refused as soon as
    // a blocking bit is set. Step 20 is permitted only through the cinematic control, and bit 25
    // still overrides that.
    const Case cases[] = {
        {0, -1, 1}, {4, -1, 1}, {27, -1, 1}, {3, -1, 0}, {16, -1, 0},
        {4, 25, 0}, {4, 26, 0}, {4, 35, 0}, {4, 71, 0}, {4, 79, 0}, {0, 25, 0},
        {20, -1, 1},  // the cinematic control exists and has not finished
        {20, 25, 0},
    };
    for (const Case& c : cases) {
        battle_->setStep(c.step, true);
        // -1 stands for no bit and must not reach `setFlag` as an index.
        if (c.bit >= 0) battle_->setFlag(c.bit, true);
        EXPECT_EQ(CanInterruptBattle(), c.expected) << "step " << c.step << " bit " << c.bit;
        if (c.bit >= 0) battle_->setFlag(c.bit, false);
    }
    // Without the cinematic control step 20 may not be left.
    BattleCinematicBattleModeControl* control = battle_->cinematicControl;
    // The pointer is only lifted out for one query and put back afterwards, so teardown meets the
    // battle as it was. The check in between is an EXPECT, which does not return early and skip
    // the restoring line.
    battle_->cinematicControl = nullptr;
    battle_->setStep(20, true);
    EXPECT_EQ(CanInterruptBattle(), 0);
    battle_->cinematicControl = control;
}

// The battle stays in step 4 for both queries; only the services' ending state changes, and that
// alone turns the answer to 1.
TEST_F(BattleTest, FinishedWhileTheSystemEndsEvenWithABattleRunning) {
    battle_->setStep(4, true);
    EXPECT_EQ(IsBattleFinished(), 0);
    services_.ending = true;
    EXPECT_EQ(IsBattleFinished(), 1);
}

// No frame runs after `startFight`, so the battle cannot reach its end by itself. The wait can be
// released only by the ending state that the other thread sets after 30 ms.
TEST_F(BattleTest, FinishBattleAndWaitStopsWaitingWhenTheSystemEnds) {
    startFight();
    std::thread ender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        services_.ending = true;
    });
    // Called from another thread than the update thread; returns once the system ends.
    std::int32_t answer = -1;
    // A separate thread is needed because the wait refuses to run on the update thread. The answer
    // is read only after the join, when the write to it is complete.
    std::thread zone([&] { answer = FinishBattleAndWait(); });
    zone.join();
    ender.join();
    EXPECT_EQ(answer, 0);
    // Cutting the wait short does not undo the request: the battle has still been moved to step 25
    // and its resources were released exactly once.
    EXPECT_EQ(step(), 25);
    EXPECT_EQ(services_.resourceReleases, 1);
}

using BattleFacadeDeathTest = BattleTest;
// The suite name ends in DeathTest, which GoogleTest runs ahead of the other suites, before their
// tests have started threads.
TEST_F(BattleFacadeDeathTest, FinishBattleAndWaitOnTheUpdateThreadStops) {
    frame();  // this thread becomes the update thread
    // The call runs in a child process, so its stop does not end the test run; the message on the
    // error stream must contain the given words.
    EXPECT_DEATH(FinishBattleAndWait(), "update thread");
}

TEST_F(BattleTest, DebugFacadeReadsTheDebugTools) {
    BattleDebugSettings& d = battleDebugSettings();
    // `d` refers to the settings shared by the whole program, so a copy is taken here and written
    // back at the end to keep the changes out of other tests.
    const BattleDebugSettings saved = d;
    d.bytes[0] = 1;
    d.bytes[1] = 2;
    d.bytes[2] = 3;
    d.repeatCount = 4;
    // The three bytes are packed with the first one lowest: 1 + (2 << 8) + (3 << 16) = 0x030201.
    // The arguments 0 and 7 are refused with -1.
    EXPECT_EQ(GetBattleTestInfo(2), 0x030201);
    EXPECT_EQ(GetBattleTestInfo(0), -1);
    EXPECT_EQ(GetBattleTestInfo(7), -1);
    EXPECT_EQ(GetBattleDebugRepeatCount(), 4);
    StartBattleTest(3);
    EXPECT_EQ(d.testMode, 3);
    // A mode that is not accepted leaves the earlier mode 3 in place.
    StartBattleTest(4);
    EXPECT_EQ(d.testMode, 3);
    d.windows[2] = true;
    FreeBattleDebugWindow(2);
    EXPECT_FALSE(d.windows[2]);
    d = saved;
}

TEST_F(BattleTest, CloseBattleRunsOnce) {
    CloseBattle();
    EXPECT_TRUE(battle_->flag(52));
}

TEST_F(BattleTest, FrameTicksBecomeWholeMilliseconds) {
    struct Case {
        std::int32_t ticks;
        std::int32_t ms;
    };
    // 300 ticks make one millisecond and the remainder is cut off, not rounded: 10000 / 300 = 33.3
    // gives 33, 5000 / 300 = 16.7 gives 16, and 299 gives 0.
    for (const Case& c : {Case{10000, 33}, Case{300000, 1000}, Case{0, 0}, Case{299, 0}, Case{5000, 16}})
        EXPECT_EQ(BattleInterface::ticksToMs(c.ticks), c.ms) << c.ticks;
}

TEST(BattleInterfaceTest, OwnsTheBattleMainObjectAndDrivesIt) {
    initDebugLog();
    RecordingServices services;
    setBattleServices(&services);
    {
        // Building the interface creates the battle main object that `instance` returns, and
        // leaving this block destroys it again. The services must therefore be set before the
        // block and removed after it.
        BattleInterface battle;
        ASSERT_NE(BattleMain::instance(), nullptr);
        BattleMain& b = *BattleMain::instance();
        b.setStep(4, true);
        std::int32_t ticks = 10000;
        // The time comes in as ticks by pointer, and the battle clock advances by the converted
        // value, 10000 ticks being 33 ms.
        battle.onUpdate(&ticks);
        EXPECT_EQ(b.clockMs, 33);
        battle.onPause(0);
        EXPECT_TRUE(battle.isPaused());
        battle.onUpdate(&ticks);  // paused: no frame
        EXPECT_EQ(b.clockMs, 33);
        battle.onResume(0);
        EXPECT_FALSE(battle.isPaused());
        // These two calls have no expectation of their own; they only have to return with a battle
        // running.
        battle.onDrawEnd();
        battle.updateScene(&ticks);
        b.setStep(0, true);
    }
    EXPECT_EQ(BattleMain::instance(), nullptr);
    setBattleServices(nullptr);
}

}  // namespace
}  // namespace vireo::battle::test
