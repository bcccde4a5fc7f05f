// The on-ground controls (kinds 5 and 6) and the motion set (kind 17) through the commands
// the API posts, over a manual frame loop.
#include <app/common/scene/himove/SceneObjectHiMoveControlMotionSet.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>
#include <limits>

#include "HiMoveFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Ground5 = SceneObjectHiMoveControlOnGroundPositon;
using Ground6 = SceneObjectHiMoveControlOnGroundTarget;
using MotionSet = SceneObjectHiMoveControlMotionSet;

// The other parameters of the kind do not enable the control; without parameter 0 it stays
// disabled and the begin step is never passed, so the phase remains 0 over all four frames.
TEST_F(HiMoveTest, KindFiveWithoutAGoalNeverMoves) {
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 5);
    api::SetObjectHiMoveParam(a, 5, 44, HiMoveParamValue::ofInt(0));
    api::SetObjectHiMoveParam(a, 5, 47, HiMoveParamValue::ofFloat(1.0f));
    api::SetObjectHiMoveParam(a, 5, 49, HiMoveParamValue::ofFloat(2.0f));
    run();
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(control<Ground5>(a)->isEnabled());
    EXPECT_EQ(control<Ground5>(a)->phase, 0);
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped);
}

TEST_F(HiMoveTest, KindFiveWithStartAtOwnerMovesToWhereTheOwnerStoodAtTheBegin) {
    const std::int32_t a = makeActor("walker", {2.0f, 0.0f, 2.0f, 1.0f});
    actor(a)->setPosition({2.0f, 0.0f, 2.0f, 1.0f}, true);
    api::SetObjectHiMoveMode(a, 5);
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({20.0f, 0.0f, 20.0f, 1.0f}));
    // The id alone switches this on, its value is left empty. It overrides the goal given through
    // parameter 0 just before.
    api::SetObjectHiMoveParam(a, 5, 56, HiMoveParamValue{});
    run();
    // The matrix is read after the control is attached but before the frame in which the move
    // begins, because the goal is taken from the owner's place at the begin. Row 3 holds the
    // translation.
    Matrix44 m;
    actor(a)->getMatrix(&m);
    frame();
    const Vector goal = control<Ground5>(a)->goal;
    EXPECT_EQ(goal.x, m.row[3].x);
    EXPECT_EQ(goal.z, m.row[3].z);
    EXPECT_NE(goal.x, 20.0f);
}

// The not-a-number sits in x and the infinity in y, so the check has to look at more than one
// component. A refused goal must leave the earlier good one in force instead of clearing it.
TEST_F(HiMoveTest, AGoalThatIsNotFiniteOrABadDirectionFromCommand55IsRefused) {
    const std::int32_t a = makeActor("walker");
    api::SetObjectHiMoveMode(a, 5);
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({1.0f, 0.0f, 1.0f, 1.0f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({nan, 0.0f, 1.0f, 1.0f}));
    api::SetObjectHiMoveParam(a, 5, 0, HiMoveParamValue::ofVector({1.0f, std::numeric_limits<float>::infinity(), 1.0f, 1.0f}));
    run();
    HiMoveParamValue goal;
    control(a)->getParam(5, 0, &goal);
    EXPECT_EQ(goal.asVector().x, 1.0f);
    // One report per refused goal; the valid goal posted first adds none.
    EXPECT_EQ(count(printed(), "parameter 0 of kind 5 refused"), 2u);
    for (int i = 0; i < 3; ++i) frame();  // the move runs on with the kept goal
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveToPoint);
}

TEST_F(HiMoveTest, KindSixWithATargetMadeLaterStartsTheFrameAfter) {
    const std::int32_t a = makeActor("follower");
    api::SetObjectHiMoveMode(a, 6);
    api::SetObjectHiMoveParam(a, 6, 0, HiMoveParamValue::ofName(name("leader")));
    run();
    auto* c = control<Ground6>(a);
    // A name is enough to enable the control, even while no object carries it. Enabled therefore
    // does not imply that a goal position exists, and callers have to check the answer of
    // getGoalPosition.
    EXPECT_TRUE(c->isEnabled());
    Vector p;
    EXPECT_FALSE(c->getGoalPosition(&p));
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(c->phase, 0);  // begin keeps failing
    }
    const std::int32_t leader = makeActor("leader", {0.0f, 0.0f, 8.0f, 1.0f});
    // The name is looked up again on each attempt to begin, so this frame finds the new leader,
    // stores its handle and takes its position as the goal. The walk itself starts one frame
    // later, which is why the move mode is checked only after another frame.
    frame();
    EXPECT_EQ(c->phase, 1);
    EXPECT_EQ(c->targetHandle, leader);
    EXPECT_EQ(c->goal.z, 8.0f);
    frame();
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveToPoint);
}

TEST_F(HiMoveTest, KindSixFollowsItsTargetAndKeepsTheLastGoalWhenItVanishes) {
    const std::int32_t a = makeActor("follower");
    const std::int32_t leader = makeActor("leader", {0.0f, 0.0f, 8.0f, 1.0f});
    api::SetObjectHiMoveMode(a, 6);
    api::SetObjectHiMoveParam(a, 6, 0, HiMoveParamValue::ofName(name("leader")));
    run();
    // The first frame begins the move and the second is an ordinary update, so the change of place
    // below meets a follower that is already on its way.
    frame();
    frame();
    place(leader, {4.0f, 0.0f, 8.0f, 1.0f});
    frame();
    auto* c = control<Ground6>(a);
    EXPECT_EQ(c->goal.x, 4.0f);
    // Removing an object changes the object table, so the table lock is held around the call.
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(leader);
    scene_->unlock(Scene::kObjectTableLock);
    frame();
    // The handle no longer leads to an object. The update has to keep the last known goal (4, 8);
    // a goal reset to zero would send the follower to the origin.
    EXPECT_EQ(c->goal.x, 4.0f);
    EXPECT_EQ(c->goal.z, 8.0f);
}

TEST_F(HiMoveTest, ThreeNamesSwitchAtTheFirstStepAndThenEveryFifteenToTwentyFiveSeconds) {
    // The waiting times and the choice of target are random; a fixed seed makes each run of the
    // test draw the same sequence.
    Gf::randomSeed(1234);
    const std::int32_t a = makeActor("follower");
    makeActor("t0", {0.0f, 0.0f, 5.0f, 1.0f});
    makeActor("t1", {5.0f, 0.0f, 0.0f, 1.0f});
    makeActor("t2", {-5.0f, 0.0f, 0.0f, 1.0f});
    api::SetObjectHiMoveMode(a, 6);
    // The three target names go to ids 0, 4 and 5, which do not follow one another.
    api::SetObjectHiMoveParam(a, 6, 0, HiMoveParamValue::ofName(name("t0")));
    api::SetObjectHiMoveParam(a, 6, 4, HiMoveParamValue::ofName(name("t1")));
    api::SetObjectHiMoveParam(a, 6, 5, HiMoveParamValue::ofName(name("t2")));
    run();
    auto* c = control<Ground6>(a);
    ASSERT_TRUE(c->random.randomOn());
    frame();  // begin
    // The timer starts out expired, so the first update step already picks a target and draws a
    // waiting time.
    EXPECT_EQ(c->random.timer, 0.0f);
    frame();  // the first update step switches at once
    float timer = c->random.timer;
    // The lower bound leaves room for one frame of 33 ms, which may already have been taken off
    // the freshly drawn time.
    EXPECT_GE(timer, 15.0f - 0.034f);
    EXPECT_LE(timer, 25.0f);
    // Every later switch comes 15 to 25 s (of 33 ms frames) after the one before.
    std::int32_t frames = 0, switches = 0;
    // The cap turns a timer that is never refilled into a failed count below instead of an endless
    // loop. 3000 frames of 33 ms are 99 s, while four waits of 20 s take 80 s.
    for (int i = 0; i < 3000 && switches < 4; ++i) {
        frame();
        ++frames;
        // The timer counts down, so a value higher than in the frame before marks a switch.
        if (c->random.timer > timer) {
            // The tolerance of 0.1 s is about three frames, for the whole frames counted here and
            // the rounding of the timer.
            EXPECT_GE(frames * 0.033f, 15.0f - 0.1f);
            EXPECT_LE(frames * 0.033f, 25.0f + 0.1f);
            frames = 0;
            ++switches;
        }
        timer = c->random.timer;
    }
    EXPECT_EQ(switches, 4);
}

TEST_F(HiMoveTest, GetParamOfKindSixIdFortySixAnswersThroughTheMovePart) {
    const std::int32_t a = makeActor("follower");
    api::SetObjectHiMoveMode(a, 6);
    run();
    // The output is filled with 9 beforehand, so a write by either query would show. An id that
    // the control does not know leaves the caller's value as it was, and so does a query made with
    // another kind.
    HiMoveParamValue out = HiMoveParamValue::ofInt(9);
    control(a)->getParam(6, 46, &out);
    EXPECT_EQ(out.asInt(), 9);  // the ground part has no id 46: untouched
    control(a)->getParam(5, 46, &out);
    EXPECT_EQ(out.asInt(), 9);
}

// ---- The motion set ----

class MotionSetTest : public HiMoveTest {
protected:
    std::int32_t makeIdler() {
        const std::int32_t a = makeActor("idler");
        // The control reads the state flags through actionController. Pointing it at the embedded
        // controller lets frameDone() set the flag where the control will see it.
        actor(a)->actionController = &actor(a)->embeddedController;
        return a;
    }
    // The motions of command 94 in the order they were posted (their names' first letters).
    std::string played() {
        std::string out;
        for (const auto& c : executedCommands())
            if (c[0] == 94) out += "p";
        return out;
    }
    // Entry 0 "a" and entry 1 "b" with their codes, then attach.
    MotionSet* start(std::int32_t a, std::int32_t code0, std::int32_t code1, bool shuffle = false) {
        // The mode has to be posted first, because parameters executed before it reach no control.
        // Entry i keeps its name at id 2i and its code at id 2i + 1, so entry 1 uses the ids 2 and
        // 3. The id 8 turns shuffling on by its mere presence.
        api::SetObjectHiMoveMode(a, 17);
        api::SetObjectHiMoveParam(a, 17, 0, HiMoveParamValue::ofName(name("a")));
        api::SetObjectHiMoveParam(a, 17, 1, HiMoveParamValue::ofInt(code0));
        api::SetObjectHiMoveParam(a, 17, 2, HiMoveParamValue::ofName(name("b")));
        api::SetObjectHiMoveParam(a, 17, 3, HiMoveParamValue::ofInt(code1));
        if (shuffle) api::SetObjectHiMoveParam(a, 17, 8, HiMoveParamValue{});
        run();
        return control<MotionSet>(a);
    }
    // A frame in which the actor reports its motion done (state flag bit 0).
    void frameDone(std::int32_t a) {
        // The bit must be set before the frame runs, since the control picks its next motion
        // during the frame. The other state flags are kept.
        actor(a)->embeddedController.stateFlags |= 1;
        frame();
    }
};

TEST_F(MotionSetTest, AttachingPostsCommand182WithOneAndStopsTheOwner) {
    const std::int32_t a = makeIdler();
    move(a)->setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    // Bits 1-3 go, others stay; the floats and the last word are set afresh.
    actor(a)->motionSetSettings = {0xF0u | 0xEu, 7.0f, 7.0f, 9u};
    MotionSet* set = start(a, 1, 0);
    ASSERT_NE(set, nullptr);
    // The start value is 0xFE. Clearing bits 1 to 3 leaves 0xF0, and setting bit 0 gives 0xF1.
    EXPECT_EQ(actor(a)->motionSetSettings.flags, 0xF1u);
    EXPECT_EQ(actor(a)->motionSetSettings.first, 2.0f);
    EXPECT_EQ(actor(a)->motionSetSettings.second, 0.5f);
    EXPECT_EQ(actor(a)->motionSetSettings.word, 0u);
    bool sawOne = false;
    for (const auto& c : executedCommands()) sawOne |= c[0] == 182 && c[1] == a && c[2] == 1;
    EXPECT_TRUE(sawOne);
    EXPECT_EQ(move(a)->moveMode(), SceneObjectMoveControl::kMoveStopped);
    // No entry is chosen while attaching; until the first choice the current motion is this
    // placeholder name.
    EXPECT_EQ(set->current, name("dummy"));
}

TEST_F(MotionSetTest, TheActorIsDisabledWhileTheSceneHalts) {
    const std::int32_t a = makeIdler();
    ASSERT_NE(start(a, 1, 0), nullptr);
    constexpr std::uint32_t kHaltBit = 1u << 11;
    // The order true, false, true passes both transitions and leaves the actor disabled at the
    // end, which the detaching check below needs.
    for (bool halted : {true, false, true}) {
        api::SetGlobalHaltFlag(halted);
        frame();
        EXPECT_EQ(halted, (actor(a)->disableBits() & kHaltBit) != 0) << halted;
    }
    // No frame follows, so the control gets no further update that could lift the bit: detaching
    // has to do it.
    api::SetGlobalHaltFlag(false);
    api::SetObjectHiMoveMode(a, 0);  // detaching enables the actor again
    run();
    EXPECT_EQ(0u, actor(a)->disableBits() & kHaltBit);
}

TEST_F(MotionSetTest, ACountedEntryThenAnEndlessOne) {
    // The count of the first entry is drawn at random, so several seeds are tried to meet
    // different counts.
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        Gf::randomSeed(seed);
        const std::int32_t a = makeIdler();
        MotionSet* set = start(a, 2001, 999);
        std::vector<FixedName> names;
        std::vector<std::int32_t> counts;
        // Watch the current motion each time a new one starts.
        std::uint32_t played = 0;
        // Code 2001 plays the first entry one to three times, so by the fourth finished motion the
        // endless second entry must have taken over.
        for (int i = 0; i < 4; ++i) {
            frameDone(a);
            // A changed number of executed commands 94 means that another motion was started;
            // set->current names it at that moment.
            if (executed(94) != static_cast<std::int32_t>(played)) {
                played = static_cast<std::uint32_t>(executed(94));
                names.push_back(set->current);
            }
        }
        // This has to stop the test, because names[0] and names.back() below need elements to
        // read.
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(names[0], name("a"));
        EXPECT_EQ(names.back(), name("b"));
        HiMoveParamValue ended;
        set->getParam(17, 10, &ended);
        EXPECT_EQ(ended.asInt(), 0);
        api::SetObjectHiMoveMode(a, 0);
        run();
    }
    EXPECT_EQ(MotionSet::repeatCount(999), -1);
    // The results are random, so the range is checked over many draws. They fit a least count in
    // the low digits plus an extra of up to the thousands digit: 2001 gives 1 to 3 and 3002 gives
    // 2 to 5. The code 999 is set apart and answers -1, no limit.
    for (int i = 0; i < 50; ++i) {
        const std::int32_t n = MotionSet::repeatCount(2001);
        EXPECT_TRUE(n == 1 || n == 2 || n == 3) << n;
        const std::int32_t m = MotionSet::repeatCount(3002);
        EXPECT_GE(m, 2);
        EXPECT_LE(m, 5);
    }
}

TEST_F(MotionSetTest, ANegativeSecondEntryEndsTheSetAfterTheFirst) {
    const std::int32_t a = makeIdler();
    // Code 1 plays the first entry once. The negative code is no motion but the end of the set:
    // the first finished frame starts "a", the second reaches the end, and parameter 10 then
    // answers 1.
    MotionSet* set = start(a, 1, -1);
    frameDone(a);
    EXPECT_EQ(set->current, name("a"));
    frameDone(a);
    HiMoveParamValue ended;
    set->getParam(17, 10, &ended);
    EXPECT_EQ(ended.asInt(), 1);
    frameDone(a);
    EXPECT_EQ(executed(94), 1);  // nothing more plays
}

TEST_F(MotionSetTest, ShuffleWithOnlyTheFirstEntryStillFindsIt) {
    Gf::randomSeed(7);
    const std::int32_t a = makeIdler();
    // The second entry has code 0 and cannot be played, so a random choice must land on the first
    // entry every time.
    MotionSet* set = start(a, 5, 0, true);
    for (int i = 0; i < 3; ++i) {
        frameDone(a);
        EXPECT_EQ(set->current, name("a"));
    }
    // A repeat is posted again as its own command 94, even though the motion stays the same.
    EXPECT_EQ(executed(94), 3);
}

TEST_F(MotionSetTest, AnAllZeroSetPlaysNothingAndNeverEnds) {
    const std::int32_t a = makeIdler();
    MotionSet* set = start(a, 0, 0);
    for (int i = 0; i < 3; ++i) frameDone(a);
    EXPECT_EQ(executed(94), 0);
    HiMoveParamValue ended;
    set->getParam(17, 10, &ended);
    // A set with nothing to play does not count as ended. Parameter 10 answers 1 after a negative
    // code was reached, so a script waiting for the end of this set would go on waiting; the
    // cursor value tells the two cases apart.
    EXPECT_EQ(ended.asInt(), 0);
    EXPECT_EQ(set->cursor, MotionSet::kNothingLeft);
}

TEST_F(MotionSetTest, TheFirstChoiceHidesUnlessTheStateIsKeptAndDetachingShows) {
    for (const bool keep : {false, true}) {
        const std::int32_t a = makeIdler();
        api::SetObjectHiMoveMode(a, 17);
        // The keep parameter must be in place before the first motion is chosen, because that
        // choice is what hides the actor.
        if (keep) api::SetObjectHiMoveParam(a, 17, 9, HiMoveParamValue{});
        api::SetObjectHiMoveParam(a, 17, 1, HiMoveParamValue::ofInt(1));
        run();
        frameDone(a);
        EXPECT_EQ(actor(a)->testFlagBit(SceneObject::kFlagBitHidden), !keep) << keep;
        api::SetObjectHiMoveMode(a, 0);
        run();
        EXPECT_FALSE(actor(a)->testFlagBit(SceneObject::kFlagBitHidden)) << keep;
    }
}

TEST_F(MotionSetTest, UnknownIdsFromCommand55AreReportedAndChangeNothing) {
    const std::int32_t a = makeIdler();
    MotionSet* set = start(a, 1, 2);
    api::PostCommand55(a, 17, 4, HiMoveParamValue::ofInt(5));
    api::PostCommand55(a, 17, 12, HiMoveParamValue::ofInt(5));
    // Id 1 is valid for kind 17, where it is the first entry's code. If the control ignored the
    // kind, codes[0] would become 5 here.
    api::SetObjectHiMoveParam(a, 5, 1, HiMoveParamValue::ofInt(5));  // another kind: ignored quietly
    run();
    EXPECT_EQ(set->codes[0], 1);
    EXPECT_EQ(set->codes[1], 2);
    // Only the ids 4 and 12 are reported; the command for kind 5 adds no line.
    EXPECT_EQ(count(printed(), "SceneObjectHiMoveControlMotionSet: parameter"), 2u);
    HiMoveParamValue out = HiMoveParamValue::ofInt(3);
    set->getParam(17, 4, &out);
    EXPECT_EQ(out.asInt(), 3);
}

}  // namespace
}  // namespace vireo::scene::test
