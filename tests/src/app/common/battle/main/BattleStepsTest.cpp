// The step machine frame by frame with doubles of the neighbours: set-up over several calls,
// the normal road, the missing scene, the motion viewer, retry, suspension, the held battle,
// the waits that report every 5,000 ms and the choice of the opening camera.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Drives the battle's step machine from the outside: each test prepares recording doubles in
// services_, calls SetupBattle until it answers 1, then advances with frame() or frames() and
// checks step(), subStep and the numbered flags. A full battle is set up into step 1, opens in
// step 3, fights in step 4, shows its result in 15 and 16, waits for the zone in 23, rests in 24,
// and returns to 0 through 25 once FinishBattle has been called. Flags set by the tests stand in
// for scripts and screens. The lists in services_ and the posted scene commands grow until they
// are emptied, so many checks compare exact counts. A bare reports() call discards the text
// gathered so far.
std::int32_t count(const std::vector<std::int32_t>& v, std::int32_t x) {
    return std::int32_t(std::count(v.begin(), v.end(), x));
}

// The search resumes one character after each hit, so overlapping matches count as well.
std::int32_t countText(const std::string& text, const std::string& what) {
    std::int32_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The same request is repeated until it answers 1. A call that meets an unready neighbour answers
// 0 and leaves the step at 0, and the next call resumes from the stage reached.
TEST_F(BattleTest, SetupRunsItsStagesOverSeveralCalls) {
    services_.scenes.insert(42);
    services_.loaderIdleValue = false;
    battle_->setFlag(5, true);
    const BattleSceneRequest request{42, 0};
    EXPECT_EQ(SetupBattle(request, 1), 0);  // the loader is busy
    EXPECT_EQ(SetupBattle(request, 1), 0);
    EXPECT_EQ(step(), 0);
    // With the loader idle, one call runs through all remaining stages. Flag 5 was set beforehand
    // so that its clearing is visible.
    services_.loaderIdleValue = true;
    EXPECT_EQ(SetupBattle(request, 1), 1);
    EXPECT_EQ(step(), 1);
    EXPECT_TRUE(battle_->flag(41));
    EXPECT_TRUE(battle_->flag(37));
    EXPECT_FALSE(battle_->flag(5));
    EXPECT_EQ(battle_->sceneId, 42);
    EXPECT_EQ(services_.constantReloads, 1);  // placing the stage re-reads the constants
    EXPECT_EQ(battle_->constantsRecord, 1);
    // Later calls answer 1 and change nothing until the battle is finished.
    battle_->setStep(4, true);
    EXPECT_EQ(SetupBattle(request, 1), 1);
    EXPECT_EQ(step(), 4);
    FinishBattle();
    // The stage has to return to 0 here, or the next battle's set-up would be taken for one
    // already done.
    EXPECT_EQ(battle_->setupStage.load(), 0);
}

// Two waits lie one behind the other. The second call gets past the database but still answers 0,
// because the scene entry is not ready, so three calls are needed.
TEST_F(BattleTest, SetupWaitsForTheDatabaseAndTheSceneEntry) {
    services_.scenes.insert(42);
    services_.databaseReadyValue = false;
    services_.entryReady = false;
    const BattleSceneRequest request{42, 0};
    EXPECT_EQ(SetupBattle(request, 1), 0);
    services_.databaseReadyValue = true;
    EXPECT_EQ(SetupBattle(request, 1), 0);  // now at the scene entry
    services_.entryReady = true;
    EXPECT_EQ(SetupBattle(request, 1), 1);
    EXPECT_EQ(step(), 1);
}

// 0x41 is bit 0 plus bit 6 (0x40). Flag 0 is set after set-up and flag 64 is not, so leftovers of
// an earlier battle do not leak into the new one.
TEST_F(BattleTest, SetupKeepsOnlyBit0) {
    services_.scenes.insert(42);
    battle_->setFlag(0, true);
    battle_->setFlag(64, true);
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 0x41), 1);  // 0x40: no database stage
    EXPECT_TRUE(battle_->flag(0));
    EXPECT_FALSE(battle_->flag(64));
}

// Argument 2 leads to step 26 instead of 1 and needs no scene: id 0 is not registered, and no
// missing scene sends the battle to step 23.
TEST_F(BattleTest, MotionViewerBattleRunsItsOwnSteps) {
    ASSERT_EQ(SetupBattle(BattleSceneRequest{0, 0}, 2), 1);
    EXPECT_EQ(step(), 26);
    EXPECT_TRUE(battle_->flag(3));
    frame();
    EXPECT_EQ(step(), 27);
    EXPECT_EQ(services_.viewerMode, 2);
    // Step 27 posts request 33 once per frame while the viewer is not ready. The frame that
    // entered the step posted none, so three frames give exactly three.
    frames(3);
    EXPECT_EQ(step(), 27);
    EXPECT_EQ(count(services_.viewerRequests, 33), 3);
    EXPECT_EQ(IsBattleOver(), 0);
    services_.viewerReady = true;
    frame();
    EXPECT_EQ(step(), 28);
    frame();
    EXPECT_EQ(step(), 29);
    EXPECT_EQ(services_.viewerDestroyed, 1);
    EXPECT_EQ(IsBattleOver(), 1);
}

// Two frames create the viewer and leave the battle in step 27, before step 28 could destroy it.
// The step is then forced to 0, so the single destruction counted has to come from
// destroyBattleMain.
TEST_F(BattleTest, DestroyingTheBattleMidViewerDestroysTheViewer) {
    ASSERT_EQ(SetupBattle(BattleSceneRequest{0, 0}, 2), 1);
    frames(2);
    ASSERT_EQ(step(), 27);
    battle_->setStep(0, true);
    destroyBattleMain();
    EXPECT_EQ(services_.viewerDestroyed, 1);
}

TEST_F(BattleTest, MissingSceneReportsAndReturnsToTheField) {
    reports();
    // A missing scene does not make set-up fail: it answers 1 and places the battle in step 23, so
    // the caller takes the usual way out. The id is padded to five digits in the report, 42
    // becoming 00042.
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 1), 1);
    EXPECT_NE(reports().find("バトルシーンデータ<btsc00042>がロードされていません"), std::string::npos);
    EXPECT_EQ(step(), 23);
    EXPECT_EQ(IsBattleOver(), 1);
    frame();
    EXPECT_EQ(step(), 23);  // until the zone is in its battle state 7
    services_.zoneState = 7;
    frame();
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(count(services_.triggers, 7), 1);
    EXPECT_EQ(FinishBattle(), 1);
    EXPECT_EQ(step(), 25);
    // Step 25 returns to 0 only after this flag is up. No result screen ran here, so the test
    // raises it itself.
    battle_->setFlag(19, true);  // the result screen is closed
    frames(10);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(IsBattleFinished(), 1);
}

// A won battle whose result screen does not open (no database result screen): the result
// counts as closed at once and the battle goes back to the field without waiting for it.
TEST_F(BattleTest, AResultScreenThatDoesNotOpenDoesNotHoldTheBattle) {
    services_.scenes.insert(42);
    services_.resultScreenOpens = false;
    // No frames of result wait, so what remains to be measured is the wait for the screen.
    services_.endWait = 0;
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 1), 1);
    battle_->setFlag(63, true);
    // The limit of 300 frames turns a stuck machine into a failed check instead of an endless
    // loop.
    std::int32_t frameCount = 0;
    while (step() != 4 && frameCount++ < 300) frame();
    ASSERT_EQ(step(), 4);
    battle_->battleResult = 1;
    battle_->setFlag(15, true);
    frameCount = 0;
    while (step() != 23 && frameCount++ < 300) frame();
    EXPECT_EQ(step(), 23) << "the battle waits for no screen";
    // The screen was asked for once and refused. Flag 19 is then raised by the battle itself,
    // since nothing in this test sets it.
    EXPECT_EQ(services_.resultScreens, 1);
    EXPECT_TRUE(battle_->flag(19));
    services_.zoneState = 7;
    frames(3);
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(count(services_.triggers, 7), 1);
}

TEST_F(BattleTest, NormalRoadFrameByFrame) {
    services_.scenes.insert(42);
    services_.hasEnding = true;
    services_.sequences.insert("default_ed_win");
    battle_->cameraHandles[6] = 21;  // the arts camera's control
    // The value counts frames of a thirtieth of a second, while frame() advances the clock by 33
    // ms. Seven frames give 231 ms, the first total above 200.
    services_.endWait = 6;  // 200 ms
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 1), 1);
    battle_->setFlag(63, true);  // an empty cast is decided unless a script keeps it going
    frame();
    EXPECT_EQ(step(), 3);
    std::int32_t frameCount = 0;
    // The count is checked before every frame spent in step 3, so trigger 6 has to come in the
    // very frame that leaves the step.
    while (step() == 3 && frameCount < 200) {
        EXPECT_EQ(count(services_.triggers, 6), 0);
        frame();
        ++frameCount;
    }
    ASSERT_EQ(step(), 4);
    EXPECT_EQ(count(services_.triggers, 6), 1);
    EXPECT_TRUE(battle_->flag(27));  // the opening signal, once
    EXPECT_TRUE(battle_->flag(5));
    EXPECT_FALSE(battle_->flag(37));
    frames(5);
    EXPECT_EQ(step(), 4);
    EXPECT_GT(battle_->battleTimeMs, 0);

    // A result other than 0 ends the fight even with flag 63 up; that flag only keeps an empty
    // cast from being decided.
    battle_->battleResult = 1;  // the battle's outcome
    // The test creates no character for this handle, so the ending has nobody to wait for. The
    // number itself still reaches the camera control below.
    battle_->winnerHandle = 0x10002;
    frame();
    EXPECT_EQ(step(), 15);
    EXPECT_TRUE(battle_->flag(26));
    EXPECT_TRUE(battle_->flag(46));
    EXPECT_TRUE(battle_->uiManager->sawEvent(9));
    frame();
    EXPECT_EQ(step(), 15);  // "iEndWait" frames
    frames(7);
    EXPECT_EQ(step(), 16);
    // 40 frames are about 1.3 s, enough for the result to be written, the music changed and the
    // zone told, each once. A win takes no snapshots, unlike a loss.
    frames(40);
    EXPECT_EQ(services_.resultWrites, 1);
    EXPECT_EQ(services_.musicStates, std::vector<std::int32_t>{2});
    EXPECT_TRUE(services_.snapshots.empty());
    EXPECT_EQ(count(services_.results, 1), 1);
    EXPECT_TRUE(battle_->flag(43));
    EXPECT_TRUE(battle_->flag(57));
    EXPECT_STREQ(battle_->cameraArtsName, "default_ed_win");
    // Aimed at the winner: the arts control is told its target (message 2); they have no owner.
    EXPECT_EQ(battle_->cameraArtsOwner, -1);
    const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const scene::SceneApiCall& c) {
        return c.number == 24 && c.values[0] == 2 && c.values[1] == 0x10002;
    }));
    // This flag lets the result screen open. The battle then stays in step 16 for as long as flag
    // 19 is down, here through 20 frames.
    battle_->setFlag(15, true);
    frames(20);
    EXPECT_EQ(services_.resultScreens, 1);
    EXPECT_EQ(step(), 16);
    battle_->setFlag(19, true);
    frame();
    EXPECT_EQ(step(), 23);
    EXPECT_EQ(IsBattleOver(), 1);
    frame();
    EXPECT_EQ(step(), 23);
    // Step 23 is held by the zone's state alone. Three frames follow to show that trigger 7 is
    // sent once and not again in step 24.
    services_.zoneState = 7;
    frames(3);
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(count(services_.triggers, 7), 1);
    EXPECT_EQ(count(services_.results, 1), 1);
    // Step 24 does not end by itself: FinishBattle moves it to 25, and only the frames after that
    // bring the battle to rest.
    FinishBattle();
    EXPECT_EQ(step(), 25);
    EXPECT_EQ(IsBattleFinished(), 0);
    frames(10);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(IsBattleFinished(), 1);
    EXPECT_EQ(services_.guiResets, 1);
}

// Sub 1 of step 16 holds the ending back while a living winner is still acting. State 35 lets it
// go on at once, and a winner who is down gets no ending camera, though the zone still hears of
// the win.
TEST_F(BattleTest, TheEndingWaitsForTheWinnerAndSkipsItWhenTheWinnerIsDown) {
    struct Case {
        const char* what;
        std::int32_t state;
        bool dead;
        bool waits;   // sub 1 still waits after the result wait
        bool ending;  // the ending camera arts are requested
    };
    const Case cases[] = {
        {"acting", 0, false, true, true},
        {"done acting", 35, false, false, true},
        {"down", 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.hasEnding = true;
        services_.sequences.insert("default_ed_win");
        services_.results.clear();
        startFight();
        const std::int32_t winner = battle_->createBattleChara();
        ASSERT_NE(winner, -1);
        BattleChara* chara = BattleMain::getBattleObject(winner)->asBattleChara();
        // State 0 is what the acting and down cases rely on from creation, so only state 35 has to
        // be set.
        if (c.state != 0) chara->setActionState(c.state, true);
        if (c.dead) chara->setFlag(4);
        battle_->battleResult = 1;
        battle_->winnerHandle = winner;
        for (std::int32_t i = 0; i < 100 && step() != 16; ++i) frame();
        ASSERT_EQ(step(), 16);
        frames(40);  // well past the result wait
        EXPECT_TRUE(battle_->flag(43));
        // A waiting case is still in sub 1 after about 1.3 s; the other two have moved past it.
        EXPECT_EQ(battle_->subStep == 1, c.waits);
        if (c.waits) {
            EXPECT_TRUE(services_.results.empty());
            // Flag 17 releases the wait without any change to the winner's state, and the result
            // is posted within two frames. Until then the zone had been told nothing.
            battle_->setFlag(17, true);  // the ending may go on
            frames(2);
        }
        EXPECT_EQ(count(services_.results, 1), 1);
        EXPECT_EQ(battle_->flag(57), c.ending);
        EXPECT_STREQ(battle_->cameraArtsName, c.ending ? "default_ed_win" : "");
        // A fresh battle for the next case.
        TearDown();
        // The fixture is rebuilt by hand. The loop has to end on SetUp, because the framework runs
        // its own TearDown after the test body.
        SetUp();
    }
}

// The victory state is posted only for a win, only when the pick is below the chance, and only for
// kinds that have one: 23 for kinds 0 and 2, 24 for kind 1, none for kind 3.
TEST_F(BattleTest, TheWinnersVictoryStateByKindAndChanceAndTheGameOverVoice) {
    struct Case {
        std::int32_t result, kind, prob, pick;
        std::int32_t state;  // posted victory state, -1 none
    };
    // With a chance of 50, pick 49 passes and pick 50 does not. A chance of 0 refuses even pick 0,
    // since 0 is not below 0. The last row is a loss: no state despite a chance of 100, but one
    // game over voice.
    const Case cases[] = {
        {1, 0, 50, 49, 23}, {1, 2, 50, 10, 23}, {1, 1, 50, 0, 24}, {1, 3, 100, 0, -1},
        {1, 0, 50, 50, -1}, {1, 0, 0, 0, -1},   {2, 0, 100, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "result " << c.result << " kind " << c.kind << " pick " << c.pick);
        services_.hasEnding = true;
        services_.winVoiceProb = c.prob;
        services_.randomPick = c.pick;
        startFight();
        const std::int32_t winner = battle_->createBattleChara();
        BattleChara* chara = BattleMain::getBattleObject(winner)->asBattleChara();
        chara->charaType = std::uint8_t(c.kind);
        chara->sceneObjectHandle = 321;
        // State 35 counts as done acting, so the ending does not wait in sub 1 for flag 17.
        chara->setActionState(35, true);
        battle_->battleResult = c.result;
        battle_->winnerHandle = winner;
        // Commands posted by the creation are thrown away, so the list read after the loop belongs
        // to the ending.
        scene::testing::takeCommands();
        for (std::int32_t i = 0; i < 400 && !(step() == 16 && battle_->subStep >= 3); ++i) frame();
        std::vector<std::int32_t> posted;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == 146 && call.object == 321) posted.push_back(call.values[0]);
        // Whole lists are compared, so a state posted twice would fail as well as a wrong one.
        EXPECT_EQ(posted, c.state < 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.state});
        EXPECT_EQ(battle_->gameOverVoices, c.result == 2 ? 1 : 0);
        TearDown();
        SetUp();
    }
}

// A wait of 30 frames would hold step 15 for about a second. With flag 56 up it is over after one
// frame, and that frame also runs sub 0 of step 16 instead of leaving it to the next.
TEST_F(BattleTest, ShortResultWaitMovesOnInTheSameFrame) {
    startFight();
    battle_->battleResult = 1;
    battle_->setFlag(56, true);
    services_.endWait = 30;
    frame();
    ASSERT_EQ(step(), 15);
    frame();
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(battle_->subStep, 1);  // the result ran in that frame
}

TEST_F(BattleTest, ALossWaitsThreeSecondsWithSnapshots) {
    startFight();
    battle_->battleResult = 2;
    frame();
    ASSERT_EQ(step(), 15);
    frames(2);
    ASSERT_EQ(step(), 16);
    // 80 frames of 33 ms are 2,640 ms, still short of 3,000, so sub 1 holds and nothing is
    // written. Snapshot 9 is taken almost every frame meanwhile.
    frames(80);  // about 2.6 s
    EXPECT_EQ(battle_->subStep, 1);
    EXPECT_EQ(services_.resultWrites, 0);
    EXPECT_GT(count(services_.snapshots, 9), 70);
    // 100 frames make 3,300 ms in all, past the wait. The loss is then posted and the machine runs
    // on to sub 5.
    frames(20);
    EXPECT_EQ(count(services_.results, 2), 1);  // the zone is told of the loss once
    EXPECT_EQ(battle_->subStep, 5);
}

// Flag 62 leads out of the fight through steps 18 to 21 and back to 4. Step 19 waits for flag 6
// and step 20 for flag 7, both raised here in place of the cinema.
TEST_F(BattleTest, DriveModeRoadReturnsToTheFight) {
    startFight();
    battle_->setFlag(63, true);  // an empty cast is decided unless a script keeps it going
    battle_->setFlag(62, true);
    frame();
    EXPECT_EQ(step(), 18);
    frames(3);
    EXPECT_EQ(step(), 19);  // waiting for the cinema (bit 6)
    battle_->setFlag(6, true);
    frame();
    EXPECT_EQ(step(), 20);
    // Flag 37 is up after set-up and cleared when the fight opens. It returns for the cinematic
    // control and has to be gone again in step 4.
    EXPECT_TRUE(battle_->flag(37));
    EXPECT_EQ(CanInterruptBattle(), 1);
    battle_->setFlag(7, true);
    frame();
    EXPECT_EQ(step(), 21);
    frame();
    EXPECT_EQ(step(), 4);  // the cinematic control did not end the battle
    EXPECT_FALSE(battle_->flag(37));
    EXPECT_FALSE(battle_->flag(62));
}

// Flag 8 takes the fight in through steps 9 to 11 and flag 10 takes it out through 12 to 14. Flag
// 12 stays up between the two, so it tells a fight in bullet time from an ordinary one.
TEST_F(BattleTest, BulletTimeInAndOut) {
    startFight();
    battle_->setFlag(63, true);  // an empty cast is decided unless a script keeps it going
    battle_->setFlag(8, true);
    frame();
    EXPECT_EQ(step(), 9);
    frame();
    EXPECT_EQ(step(), 10);
    EXPECT_TRUE(battle_->flag(13));
    // 30 frames make 990 ms and 31 make 1,023, so 31 is the smallest number that passes the limit.
    frames(31);  // past 1,000 ms
    EXPECT_EQ(step(), 11);
    frame();
    EXPECT_EQ(step(), 4);
    EXPECT_TRUE(battle_->flag(12));
    EXPECT_FALSE(battle_->flag(8));
    battle_->setFlag(10, true);
    frame();
    EXPECT_EQ(step(), 12);
    frames(32);  // into 13, then past 1,000 ms
    EXPECT_EQ(step(), 14);
    frame();
    EXPECT_EQ(step(), 4);
    EXPECT_FALSE(battle_->flag(12));
    EXPECT_FALSE(battle_->flag(13));
}

TEST_F(BattleTest, FinishOnlyActsOnceAndOnlyAfterSetup) {
    FinishBattle();  // before set-up: nothing but the stage reset
    EXPECT_EQ(step(), 0);
    EXPECT_FALSE(battle_->flag(39));
    startFight();
    battle_->setFlag(0, true);
    // The battle is in step 4 here, so finishing is not tied to step 24: the call jumps to 25 from
    // the middle of the fight.
    FinishBattle();
    EXPECT_EQ(step(), 25);
    EXPECT_EQ(services_.fieldBattleEnds, 1);
    // Step 24 is where a first finish would move on to 25. The battle has already been finished,
    // so this call leaves the step alone.
    battle_->setStep(24, true);
    FinishBattle();
    EXPECT_EQ(step(), 24);
    EXPECT_EQ(services_.fieldBattleEnds, 1);  // only the finishing call ends the field battle
    EXPECT_EQ(services_.guiResets, 3);        // the GUI's reference is always reset
}

// Each row forces a step and sub, runs one frame and counts the updates. In step 3 they begin at
// sub 3. Flag 71 holds the battle and stops them in step 5 but not in step 25, which runs even
// while held.
TEST_F(BattleTest, LongVoicesUpdateInTheirStepsAndStopAtTheFinish) {
    struct Case {
        std::int32_t step, subStep, held;
        std::int32_t updates;
    };
    const Case cases[] = {
        {4, 0, 0, 1},  {5, 0, 0, 1},  {15, 0, 0, 1}, {17, 1, 0, 1}, {22, 0, 0, 1}, {23, 0, 0, 1},
        {24, 0, 0, 1}, {25, 0, 0, 1}, {3, 3, 0, 1},  {3, 4, 0, 1},  {1, 0, 0, 0},  {9, 0, 0, 0},
        {19, 0, 0, 0}, {26, 0, 0, 0}, {3, 1, 0, 0},  {5, 0, 71, 0}, {25, 0, 71, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " sub " << c.subStep << " held " << c.held);
        battle_->setStep(c.step, true);
        battle_->setSubStep(c.subStep, true);
        if (c.held != 0) battle_->setFlag(c.held, true);
        // The counter is never reset between rows, so only its growth over the one frame is
        // compared.
        const std::int32_t before = battle_->longVoiceUpdates;
        frame();
        EXPECT_EQ(battle_->longVoiceUpdates - before, c.updates);
        if (c.held != 0) battle_->setFlag(c.held, false);
    }
    // The rows leave the battle in step 25; it is put at rest before a real fight is started.
    battle_->setStep(0, true);
    startFight();
    EXPECT_EQ(battle_->longVoiceStops, 0);
    FinishBattle();
    EXPECT_EQ(battle_->longVoiceStops, 1);
    FinishBattle();
    EXPECT_EQ(battle_->longVoiceStops, 1);  // only the finishing call
}

// Flag 16 sends the fight to step 2, whose subs 0 to 4 take one frame each. Step 1 follows and
// then step 3, so a retry plays the opening again without another SetupBattle.
TEST_F(BattleTest, RetryGoesThroughStep2BackToStep1) {
    startFight();
    battle_->setFlag(63, true);  // an empty cast is decided unless a script keeps it going
    battle_->setFlag(16, true);
    frame();
    ASSERT_EQ(step(), 2);
    for (std::int32_t sub = 0; sub < 4; ++sub) {
        EXPECT_EQ(battle_->subStep, sub);
        frame();
    }
    EXPECT_EQ(battle_->subStep, 4);
    frame();
    EXPECT_EQ(step(), 1);
    frame();
    EXPECT_EQ(step(), 3);
}

// Gives the scene entry four names that each take a different path through a reload: a character
// with a model to load, an empty slot, a name without a definition, and a type whose model is not
// requested. Requests and unloads are kept as text so that a test can compare whole lists.
class EntryServices : public RecordingServices {
public:
    // Never writes past the given capacity and answers the number of names written, the empty one
    // included.
    std::int32_t entryCharaSpecs(FixedName* specs, std::int32_t capacity) override {
        const char* names[] = {"c_hero", "", "c_ghost", "c_event"};
        std::int32_t n = 0;
        for (const char* name : names)
            if (n < capacity) specs[n++] = FixedName::fromText(name);
        return n;
    }
    // An unknown name answers false and leaves both outputs untouched.
    bool charaSpec(const FixedName& spec, std::int32_t* type, FixedName* model) override {
        if (std::strcmp(spec.c_str(), "c_hero") == 0) {
            *type = 1;
            *model = FixedName::fromText("pc001");
            return true;
        }
        if (std::strcmp(spec.c_str(), "c_event") == 0) {
            *type = 17;  // no model of its own
            *model = FixedName::fromText("ev001");
            return true;
        }
        return false;
    }
    void requestResource(const FixedName& name, std::int32_t kind, std::int32_t value) override {
        requested.push_back(std::string(name.c_str()) + ":" + std::to_string(kind) + ":" + std::to_string(value));
    }
    // An exclamation mark records a forced unload, so the plain "chr" expected below also proves
    // that force was false.
    void unloadPacks(const char* group, bool force) override { unloaded.push_back(std::string(group) + (force ? "!" : "")); }
    std::vector<std::string> requested;
    std::vector<std::string> unloaded;
};

TEST_F(BattleTest, RetryReloadsTheEntrysCharacters) {
    EntryServices entry;
    entry.scenes.insert(42);
    // The replacement lives on this test's stack, so the fixture's own services are put back at
    // the end, before it is destroyed.
    setBattleServices(&entry);
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 1), 1);
    battle_->setFlag(63, true);  // an empty cast is decided unless a script keeps it going
    for (std::int32_t i = 0; i < 200 && step() != 4; ++i) frame();
    ASSERT_EQ(step(), 4);
    battle_->setFlag(16, true);
    reports();
    frames(5);  // into step 2, then its subs 0 to 4
    EXPECT_EQ(battle_->subStep, 4);
    // The list is not cleared before the retry, so this is the only request over set-up and retry
    // together. Type 17 has a valid definition, yet its ev001 is not asked for.
    EXPECT_EQ(entry.requested, std::vector<std::string>{"pc001:4:1"});
    EXPECT_EQ(entry.unloaded, std::vector<std::string>{"chr"});
    const std::string text = reports();
    EXPECT_NE(text.find("バトルキャラスペック<c_ghost>が定義されていません。"), std::string::npos);
    // The empty name is passed over silently, while the undefined one is reported and does not
    // stop the rest.
    EXPECT_EQ(text.find("バトルキャラスペック<>"), std::string::npos);
    EXPECT_TRUE(battle_->flag(41));
    setBattleServices(&services_);
}

TEST_F(BattleTest, SuspensionHoldsAndJumpsToTheResult) {
    startFight();
    const std::int32_t a = battle_->createBattleChara();
    const std::int32_t b = battle_->createBattleChara();
    BattleMain::getBattleObject(a)->sceneObjectHandle = 7;
    BattleMain::getBattleObject(b)->sceneObjectHandle = 8;
    scene::testing::takeCommands();
    // Everything is held within the call itself, before any frame: one command 98 per character,
    // and the scene, scheduler and effect rates at 0.
    EXPECT_EQ(SuspendBattle(), 1);
    std::vector<std::int32_t> held;
    for (const scene::SceneApiCall& c : scene::testing::takeCommands())
        if (c.number == 98 && c.values[0] == 1) held.push_back(c.object);
    EXPECT_EQ(held, (std::vector<std::int32_t>{7, 8}));  // each character once
    EXPECT_TRUE(battle_->flag(47));
    EXPECT_TRUE(battle_->flag(17));
    EXPECT_EQ(services_.sceneRate, 0);
    EXPECT_FLOAT_EQ(services_.schedulerRate, 0.0f);
    EXPECT_FLOAT_EQ(services_.effectRate, 0.0f);
    EXPECT_EQ(IsBattleEndReached(), 0);
    frame();
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(battle_->subStep, 6);  // the result ran at once and skipped its waits
    // A value the battle does not set serves as a marker: if the second call repeated the
    // suspension, it would be back at 0.
    services_.sceneRate = 5;
    EXPECT_EQ(SuspendBattle(), 1);  // a second call changes nothing
    EXPECT_EQ(services_.sceneRate, 5);
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    frame();
    battle_->setFlag(19, true);
    frames(2);
    // The test never puts the zone in state 7. A suspended battle passes step 23 without it and
    // sends no trigger 7.
    EXPECT_EQ(step(), 24);
    EXPECT_TRUE(battle_->flag(48));
    EXPECT_EQ(IsBattleEndReached(), 1);
    EXPECT_EQ(count(services_.triggers, 7), 0);
    battle_->releaseBattleChara(a);
    battle_->releaseBattleChara(b);
}

// The result is set so that an ordinary frame would leave step 4 at once. Ten held frames of 33 ms
// add 330 to the clock and to the held time, and nothing to the battle time.
TEST_F(BattleTest, HeldBattleRunsNoStepButItsClock) {
    startFight();
    battle_->setFlag(71, true);
    battle_->battleResult = 1;
    const std::int32_t clock = battle_->clockMs;
    const std::int32_t time = battle_->battleTimeMs;
    frames(10);
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(battle_->clockMs, clock + 330);
    EXPECT_EQ(battle_->battleTimeMs, time);
    EXPECT_EQ(battle_->heldSceneTimeMs, 330);
    // Step 25 runs while held.
    battle_->setStep(25, true);
    // Step 25 still needs this flag to return to 0, held or not.
    battle_->setFlag(19, true);
    frames(10);
    EXPECT_EQ(step(), 0);
}

TEST_F(BattleTest, WaitForTheZoneReportsEvery5000Ms) {
    services_.scenes.insert(42);
    services_.zoneCamera = false;
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 1), 1);
    frames(2);
    ASSERT_EQ(battle_->subStep, 1);
    reports();
    // The second argument is the frame length in ms: 102 frames of 100 make 10,200 ms, which
    // passes 5,000 and 10,000 and so gives two reports. Reporting does not end the wait; only the
    // zone's camera does.
    frames(102, 100);  // a little over 10 s of frames
    const std::string text = reports();
    EXPECT_EQ(countText(text, "ロードが終わらなくてバトルが開始できない"), 2);
    EXPECT_EQ(step(), 3);
    services_.zoneCamera = true;
    frame();
    EXPECT_EQ(battle_->subStep, 2);
}

// A cinema player left in state 7 keeps step 25 from ending even though flag 19 is up. After 4,000
// ms it is still waiting; by 6,000 the limit of 5,000 has passed, the skip is reported and forced,
// and the battle comes to rest.
TEST_F(BattleTest, StuckCinemaSkipIsReportedAndForced) {
    startFight();
    battle_->cinemaPlayer.setStateForTesting(7);
    battle_->setFlag(19, true);
    FinishBattle();
    reports();
    frames(40, 100);
    EXPECT_EQ(step(), 25);
    frames(20, 100);
    EXPECT_NE(reports().find("シネマのスキップが終わらないので強制終了"), std::string::npos);
    frames(10);
    EXPECT_EQ(step(), 0);
}

// One row of the camera choice: the sequences that exist, the number the random double returns,
// the name expected, and the range the battle should have asked the double for.
struct CameraCase {
    std::vector<std::string> sequences;
    std::int32_t pick;
    const char* expected;
    std::int32_t randomCount;  // -1: no random draw
};

TEST_F(BattleTest, OpeningCameraChoice) {
    // Numbered names are counted upward from 00, and the pick is drawn from that count: three
    // names and pick 2 give 02. Where 01 is missing the count stops at 1, so 02 can never be
    // chosen. Without numbered names the plain one is taken and nothing is drawn.
    const CameraCase cases[] = {
        {{}, 0, "default_op", -1},
        {{"default_op00", "default_op01", "default_op02"}, 2, "default_op02", 3},
        {{"default_op00", "default_op01", "default_op02"}, 1, "default_op01", 3},
        {{"default_op00", "default_op02"}, 0, "default_op00", 1},  // counted to the first gap
    };
    for (const CameraCase& c : cases) {
        services_.sequences = std::set<std::string>(c.sequences.begin(), c.sequences.end());
        services_.randomPick = c.pick;
        services_.randomCounts.clear();
        services_.openingCamera = true;
        services_.scenes.insert(42);
        // Stage and step are put back by hand, so each row runs a fresh set-up without going
        // through FinishBattle.
        battle_->setupStage = 0;
        battle_->setStep(0, true);
        reports();
        ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 0), 1);
        frames(4);
        // "default_op" itself is asked for even when it has no row, and then refused.
        if (c.sequences.empty())
            EXPECT_NE(reports().find("演出カメラシーケンスID<default_op>がありません"), std::string::npos);
        else
            EXPECT_STREQ(battle_->cameraArtsName, c.expected);
        if (c.randomCount < 0) EXPECT_TRUE(services_.randomCounts.empty());
        else EXPECT_EQ(services_.randomCounts, std::vector<std::int32_t>{c.randomCount});
    }
    // A named sequence that does not exist is reported and the default is taken.
    reports();
    std::snprintf(battle_->cameraSequenceName, sizeof battle_->cameraSequenceName, "cam_missing");
    services_.sequences.clear();
    battle_->setupStage = 0;
    battle_->setStep(0, true);
    ASSERT_EQ(SetupBattle(BattleSceneRequest{42, 0}, 0), 1);
    frames(4);
    const std::string text = reports();
    // Both reports are needed to show the order: the named sequence fails first, then the default
    // is tried and fails too, since no sequence exists.
    EXPECT_NE(text.find("カメラシーケンス<cam_missing>がありません"), std::string::npos);
    EXPECT_NE(text.find("演出カメラシーケンスID<default_op>がありません"), std::string::npos);
}

// A caller on another thread may block in set-up until the old battle is at rest, because this
// thread keeps running the frames that bring it there.
TEST_F(BattleTest, SetupFromAnotherThreadWaitsForIdle) {
    startFight();
    FinishBattle();
    battle_->setFlag(19, true);
    // Set-up answers 0 or 1 in these tests, so -2 means that the call has not returned yet.
    std::atomic<std::int32_t> answer{-2};
    std::thread zone([&] { answer = SetupBattle(BattleSceneRequest{42, 0}, 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(answer.load(), -2);  // waiting in its first stage
    // The deadline bounds the loop if set-up never answers. Frames are run only while the step is
    // not 0, as the waiting thread needs the battle at rest.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer.load() == -2 && std::chrono::steady_clock::now() < until) {
        if (step() != 0) frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    zone.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(step(), 1);
}

using BattleStepsDeathTest = BattleTest;
// The same state as in the test before, but called from the thread that runs the frames. Waiting
// there could never end, so the call stops the program with a message. The suite name ends in
// DeathTest, which makes GoogleTest run it ahead of the ordinary suites.
TEST_F(BattleStepsDeathTest, SetupOnTheUpdateThreadWhileABattleRunsStops) {
    startFight();
    FinishBattle();
    EXPECT_DEATH(SetupBattle(BattleSceneRequest{42, 0}, 1), "update thread");
}

}  // namespace
}  // namespace vireo::battle::test
