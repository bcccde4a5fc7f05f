// The frame update's state machine driven frame by frame on a hand-moved battle clock, with a
// scene double that reports action codes, ground, cancel bits and motion slots per actor; the
// posted actor commands are read back in order.
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/scene/api/SceneApi.h>

#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::count;
using S = BattleCharaState;

// Steps characters through updateAction and compares the state reached and the commands posted.
// make enters a state by force, which stamps it with the battle clock, and step moves that clock
// before it updates, so the time given to step is the time the state has lasted. Between steps the
// tests change what scene_ reports for the character's object, to hold a state or let it go.
// Commands collect in one shared list that commands empties, so tests that compare an exact list
// first drain what entering the state has posted.
class FrameUpdateTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // Set-up may already have posted commands; they are dropped so that the first list a test
        // reads holds its own.
        scene::testing::takeCommands();
        battle_->battleTimeMs = 10000;
    }
    BattleChara* make(std::int32_t group, S state) {
        BattleChara* c = get(chara(group));
        // Forced, so the state's entry work and its time stamp happen even if the character is
        // already in that state. Commands posted by the entry stay in the list until someone takes
        // them.
        c->setActionState(stateNumber(state), true);
        return c;
    }
    // ms on the battle clock, then one action update.
    void step(BattleChara* c, std::int32_t ms) {
        // The clock has to move first: the state compares its stamp with it, and would otherwise
        // see the elapsed time of the frame before.
        battle_->battleTimeMs += ms;
        c->updateAction(ms);
    }
    // The command numbers posted on the character's object since the last call (named calls
    // such as the aim's carry no number and are left out).
    std::vector<std::int32_t> commands(const BattleChara* c) {
        std::vector<std::int32_t> out;
        // This empties the list for every object, so commands of other characters are thrown away
        // along with it.
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.object == c->sceneObjectHandle && call.number != 0) out.push_back(call.number);
        return out;
    }
    std::int32_t state(const BattleChara* c) const { return c->getBattleState(); }
};

TEST_F(FrameUpdateTest, AForcedLandingPutsAnAirborneCharacterDown) {
    struct Case {
        const char* what;
        S state;
        bool inAir;
        bool lands;
    };
    const Case cases[] = {
        {"settled and idle", S::IDLE, false, false},
        {"idle in the air", S::IDLE, true, true},
        {"falling from a jump, already down", S::ACTION_END, false, true},
    };
    for (const Case& k : cases) {
        BattleChara* c = make(1, k.state);
        if (k.inAir) scene_.inAir.insert(c->sceneObjectHandle);
        commands(c);
        // ACTION_END is number 16, but the row is played in state 15, the fall. It is entered
        // after the drain, so the 44 and 43 of its entry stand at the head of the expected list.
        if (k.state == S::ACTION_END) c->setActionState(15, true);
        const std::int32_t before = c->getBattleState();
        c->forceLanding();
        const std::vector<std::int32_t> posted = commands(c);
        if (k.lands) {
            // Entering the airborne action holds the actor's movement first (44, 43); entering the
            // knock-down finishes the landing (43, 44).
            const std::vector<std::int32_t> want = k.state == S::ACTION_END
                                                       ? std::vector<std::int32_t>{44, 43, 59, 82, 57, 109, 115, 43, 44}
                                                       : std::vector<std::int32_t>{59, 82, 57, 109, 115, 43, 44};
            EXPECT_EQ(posted, want) << k.what;
            EXPECT_EQ(state(c), stateNumber(S::BLAST_DOWN)) << k.what;
        } else {
            // A settled character must be left completely alone: a single posted command would
            // disturb an idle actor.
            EXPECT_TRUE(posted.empty()) << k.what;
            EXPECT_EQ(state(c), before) << k.what;
        }
        scene_.inAir.clear();
    }
    // Without a scene object the character is settled; in a fall it still goes down.
    BattleChara* bare = make(1, S::IDLE);
    // Without an object nothing can say that the character is in the air, so the state decides
    // alone: idle counts as settled, state 15 as falling.
    bare->sceneObjectHandle = -1;
    bare->forceLanding();
    EXPECT_EQ(state(bare), stateNumber(S::IDLE));
    bare->setActionState(15, true);
    bare->forceLanding();
    EXPECT_EQ(state(bare), stateNumber(S::BLAST_DOWN));
}

TEST_F(FrameUpdateTest, StopMovingClearsTheInputAndStopsTheMoveControl) {
    BattleChara* c = make(0, S::IDLE);
    c->moveInput[0] = 0.5f;
    c->moveInput[1] = -1.0f;
    c->setFlag(12);
    c->setFlag(13);
    // Drains the entry commands, so that the stop command 57 is the only one left to find.
    commands(c);
    c->stopMoving();
    EXPECT_EQ(commands(c), (std::vector<std::int32_t>{57}));
    EXPECT_EQ(c->moveInput[0], 0.0f);
    EXPECT_EQ(c->moveInput[1], 0.0f);
    EXPECT_EQ(c->testFlag(12), 0);
    EXPECT_EQ(c->testFlag(13), 0);
}

TEST_F(FrameUpdateTest, StateNames) {
    EXPECT_STREQ(battleCharaStateName(0), "IDLE");
    // The numbers run from 0 to 45; one step outside at either end gives the placeholder.
    EXPECT_STREQ(battleCharaStateName(16), "ACTION_END");
    EXPECT_STREQ(battleCharaStateName(45), "BREAK");
    EXPECT_STREQ(battleCharaStateName(46), "?");
    EXPECT_STREQ(battleCharaStateName(-1), "?");
}

TEST_F(FrameUpdateTest, BackStepRequestThenLeaveOnceFreeAfter100Ms) {
    BattleChara* c = make(1, S::BACK_STEP_REQUEST);
    step(c, 16);
    EXPECT_EQ(commands(c), (std::vector<std::int32_t>{138, 145, 44, 43}));
    EXPECT_EQ(state(c), stateNumber(S::BACK_STEP));
    scene_.actionCodes[c->sceneObjectHandle] = 512;
    scene_.actionRunning.insert(c->sceneObjectHandle);
    // 150 ms is past the limit of 100, so the busy actor alone keeps the state here.
    step(c, 150);
    EXPECT_EQ(state(c), stateNumber(S::BACK_STEP));  // the actor is busy
    scene_.actionRunning.clear();
    scene_.actionCodes.clear();
    // Entered again by force to renew the stamp; the 150 ms already spent would otherwise end the
    // state at the next step.
    c->setActionState(stateNumber(S::BACK_STEP), true);
    step(c, 100);
    EXPECT_EQ(state(c), stateNumber(S::BACK_STEP));  // exactly 100 ms is not more than 100
    step(c, 1);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

TEST_F(FrameUpdateTest, SlamAndBlastWaitAtLeast101Ms) {
    for (S s : {S::SLAM, S::BLAST}) {
        // Nothing is set in the scene double, so the time is the sole condition: 100 ms stays, 101
        // ms leaves.
        BattleChara* c = make(1, s);
        step(c, 100);
        EXPECT_EQ(state(c), stateNumber(s));
        step(c, 1);
        EXPECT_EQ(state(c), stateNumber(s == S::SLAM ? S::SLAM_DOWN : S::BLAST_DOWN));
    }
}

TEST_F(FrameUpdateTest, ABelowGroundCharacterIsLiftedExactlyToTheGround) {
    struct Case {
        S state;
        bool dead;
    };
    for (const Case& k : {Case{S::DAMAGE, false}, Case{S::SLAM, false}, Case{S::BLAST, true}}) {
        BattleChara* c = make(1, k.state);
        if (k.dead) c->setFlag(4);
        c->setFlag(114);
        scene_.matrices[c->sceneObjectHandle] = at(1.0f, -0.75f, 2.0f);
        // The action is reported as not finished, so the state cannot simply end in the ordinary
        // way during the step.
        scene_.actionNotDone.insert(c->sceneObjectHandle);
        commands(c);
        // 200 ms is beyond the 101 ms wait of the slam and the blast, so the landing is judged in
        // this step.
        step(c, 200);
        const Matrix44& m = scene_.matrices[c->sceneObjectHandle];
        // The height is set to exactly 0, not raised by some amount, and x keeps its value of 1.
        EXPECT_EQ(m.row[3].y, 0.0f) << battleCharaStateName(stateNumber(k.state));
        EXPECT_EQ(m.row[3].x, 1.0f);
        const std::vector<std::int32_t> posted = commands(c);
        EXPECT_NE(std::find(posted.begin(), posted.end(), 109), posted.end());
        EXPECT_NE(std::find(posted.begin(), posted.end(), 115), posted.end());
        // Standing on the ground now: nothing more is lifted.
        scene_.matrices[c->sceneObjectHandle] = at(1.0f, 0.5f, 2.0f);
        // The step before may have moved the character on, so the state is entered again before
        // the second height is tried.
        c->setActionState(stateNumber(k.state), true);
        step(c, 200);
        EXPECT_EQ(scene_.matrices[c->sceneObjectHandle].row[3].y, 0.5f);
        scene_.actionNotDone.clear();
    }
}

TEST_F(FrameUpdateTest, ASameStateWithoutForceKeepsItsStamp) {
    BattleChara* c = make(1, S::STATE_ON_EVENT);
    const std::int32_t stamp = c->stateStamp;
    battle_->battleTimeMs += 500;
    // Asking again for the present state does nothing, so code that repeats the request every
    // frame does not restart the wait: the elapsed time stays 500.
    c->setActionState(stateNumber(S::STATE_ON_EVENT), false);
    EXPECT_EQ(c->stateStamp, stamp);
    EXPECT_EQ(c->stateElapsedMs(), 500);
    c->setActionState(stateNumber(S::STATE_ON_EVENT), true);
    EXPECT_EQ(c->stateElapsedMs(), 0);
}

TEST_F(FrameUpdateTest, EndPoseDelays) {
    struct Case {
        std::int32_t group, type, step, delay;
        std::int32_t waitMs;
    };
    const Case cases[] = {{0, 0, 2, 0, 500}, {2, 2, 1, 0, 1000}, {0, 3, 0, 0, 1300}, {1, 0, 0, 4, 700}};
    for (const Case& k : cases) {
        BattleChara* c = make(k.group, S::BATTLE_END_ACTION);
        c->charaType = std::uint8_t(k.type);
        c->poseDelayStep = std::int8_t(k.step);
        c->poseDelay = std::int8_t(k.delay);
        // One millisecond short of the limit still waits, and the next one ends it. The limit is
        // included here, unlike the 100 ms of the back step.
        step(c, k.waitMs - 1);
        EXPECT_EQ(state(c), stateNumber(S::BATTLE_END_ACTION)) << k.group << "/" << k.type;
        step(c, 1);
        EXPECT_EQ(state(c), stateNumber(S::BATTLE_END)) << k.group << "/" << k.type;
    }
    // The battle-end camera ends the wait at once with the pose command.
    BattleChara* c = make(0, S::BATTLE_END_ACTION);
    battle_->setFlag(75, true);
    commands(c);
    // A step of 0 ms shows that battle flag 75 bypasses the delay instead of shortening it.
    step(c, 0);
    EXPECT_EQ(state(c), stateNumber(S::BATTLE_END));
    EXPECT_EQ(commands(c), std::vector<std::int32_t>{142});
    battle_->setFlag(75, false);
}

TEST_F(FrameUpdateTest, TheComebackWaitTimesOutAfter5000Ms) {
    BattleChara* c = make(1, S::STATE_COMEBACK_START);
    c->storedPoints[1] = Vector(10.0f, 0.0f, 0.0f, 1.0f);  // far from where it stands
    // No time is needed to go from start to wait, and the wait's own 5000 ms begin with this step.
    step(c, 0);
    EXPECT_EQ(state(c), stateNumber(S::STATE_COMEBACK_WAIT));
    captureReports();
    // Exactly 5000 ms is still in time; the timeout needs one more, and its message is reported
    // once.
    step(c, 5000);
    EXPECT_EQ(state(c), stateNumber(S::STATE_COMEBACK_WAIT));
    step(c, 1);
    EXPECT_EQ(state(c), stateNumber(S::STATE_COMEBACK_END));
    EXPECT_EQ(count(reports(), "カムバック待ちがタイムアウトしました"), 1u);
    EXPECT_TRUE(c->movementHeld);
    // The leader is home at once.
    BattleChara* leader = make(0, S::STATE_COMEBACK_START);
    leader->setFlag(1);
    // The leader passes through in two steps of 0 ms, so neither distance nor time holds it.
    step(leader, 0);
    step(leader, 0);
    EXPECT_EQ(state(leader), stateNumber(S::STATE_COMEBACK_END));
}

TEST_F(FrameUpdateTest, RetireRunsAtOnceFromStandbyAndWaitsForTheMotion) {
    BattleChara* c = make(0, S::IDLE);
    c->setFlag(31);
    c->setFlag(134);
    // A running motion keeps the character in the retire wait, however many frames pass, until it
    // is removed below.
    scene_.motionRunning.insert(c->sceneObjectHandle);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::RETIRE_WAIT));
    EXPECT_NE(c->testFlag(30), 0);
    const std::vector<std::int32_t> posted = commands(c);
    // 119 and the walk mode (141) come from entering standby when the fixture forces the state.
    EXPECT_EQ(posted, (std::vector<std::int32_t>{119, 141, 57, 82, 44, 43, 67}));
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::RETIRE_WAIT));
    scene_.motionRunning.clear();
    // Taken just before the last step, so the difference of one belongs to the retirement itself.
    const std::int32_t inactive = battle_->inactiveCharas.count;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::RETIRE));
    EXPECT_NE(c->testFlag(33), 0);
    EXPECT_EQ(battle_->inactiveCharas.count, inactive + 1);
}

TEST_F(FrameUpdateTest, TheDeadLeaderStartsTheDefeatOnceTheMotionHasRun) {
    BattleChara* c = make(0, S::DEAD);
    c->setFlag(1);
    c->setFlag(4);
    const std::int32_t object = c->sceneObjectHandle;
    scene_.actionCodes[object] = 576;
    // Slot 0 at 0 means that the motion has not run yet. The defeat has to wait for it, or it
    // would start before the fall is seen.
    scene_.motionSlots[{object, 0}] = 0;
    step(c, 16);
    EXPECT_EQ(battle_->immediateDefeats, 0);
    scene_.motionSlots[{object, 0}] = 1;
    step(c, 16);
    // The menu lock is not open: the immediate defeat.
    EXPECT_EQ(battle_->immediateDefeats, 1);
    // An automatic revival pending moves to its sub-step instead.
    BattleChara* other = make(0, S::DEAD);
    other->setFlag(132);
    scene_.actionCodes[other->sceneObjectHandle] = 561;
    scene_.motionSlots[{other->sceneObjectHandle, 0}] = 2;
    // With flag 132 set the character stays dead and moves to sub-step 1, so the revival can
    // follow.
    step(other, 16);
    EXPECT_EQ(other->stateStep, 1);
    // The battle ending sends the dead to the end wait.
    battle_->setFlag(26, true);
    // The same dead leader is used again: once battle flag 26 is set, the dead state is left for
    // the end wait.
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::BATTLE_END_WAIT));
    battle_->setFlag(26, false);
}

TEST_F(FrameUpdateTest, BattleEndWaitNeedsTheFlagAndAQuietActor) {
    BattleChara* c = make(1, S::BATTLE_END_WAIT);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::BATTLE_END_WAIT));
    battle_->setFlag(43, true);
    // Slot 1 decides whether the actor is quiet: 20 still holds the wait, 19 lets it go on. The
    // battle flag alone is not enough.
    scene_.motionSlots[{c->sceneObjectHandle, 1}] = 20;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::BATTLE_END_WAIT));
    scene_.motionSlots[{c->sceneObjectHandle, 1}] = 19;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::BATTLE_END_ACTION));
    battle_->setFlag(43, false);
}

TEST_F(FrameUpdateTest, LeavingBlastDownRestoresTheSpecBase) {
    addSheet("r_bt_chspec", {{"elem", {{"i10ElemDefExVal0", "150"}, {"i10ElemDefExVal3", "-20"}}}});
    BattleChara* c = make(1, S::BLAST_DOWN);
    ASSERT_TRUE(c->specHandle.assign(name("elem")));
    // 999 differs from both sheet values, so it shows whether the base has been written.
    c->param.setSpecBase(0, 999);
    c->param.setSpecBase(3, 999);
    scene_.actionRunning.insert(c->sceneObjectHandle);
    scene_.actionCodes[c->sceneObjectHandle] = 561;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::BLAST_DOWN));
    // While the actor is busy the state stays and the base is untouched; the sheet's values come
    // back at the moment of leaving.
    EXPECT_EQ(c->param.getSpecBase(0), 999);
    scene_.actionRunning.clear();
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
    EXPECT_EQ(c->param.getSpecBase(0), 150);
    // The sheet stores text, and a negative value has to keep its sign.
    EXPECT_EQ(c->param.getSpecBase(3), -20);
}

TEST_F(FrameUpdateTest, BreakWaitsForTheActorAndTheForm) {
    BattleChara* c = make(1, S::BREAK);
    scene_.actionCodes[c->sceneObjectHandle] = 592;
    // Even after 200 ms the actor's code keeps the break; once that is gone, a form index other
    // than -1 still holds it.
    step(c, 200);
    EXPECT_EQ(state(c), stateNumber(S::BREAK));
    scene_.actionCodes.clear();
    c->formIndex = 2;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::BREAK));
    c->formIndex = -1;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

TEST_F(FrameUpdateTest, ForceActionReportsAFewFrameCancel) {
    BattleChara* c = make(1, S::FORCE_ACTION_INIT);
    // The first step starts the forced action and sets flag 43, which marks it as under way.
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::FORCE_ACTION));
    EXPECT_NE(c->testFlag(43), 0);
    captureReports();
    // The scene double reports no running action, so the forced action is over after a single
    // frame. That is reported once, the flag is dropped and the character returns to idle.
    step(c, 16);
    const std::string text = reports();
    EXPECT_EQ(count(text, "強制アクションが数フレでキャンセルされました"), 1u) << text;
    EXPECT_EQ(count(text, "[force act] 0 1 1"), 1u) << text;
    EXPECT_EQ(c->testFlag(43), 0);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));  // settled
}

}  // namespace
}  // namespace vireo::battle::test
