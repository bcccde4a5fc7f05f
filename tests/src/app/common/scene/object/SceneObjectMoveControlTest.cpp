// The move control over a scene actor driven in fixed frame steps. The actor has no engine
// body yet, so the fixture plays the body: after each update the position the control asked
// for becomes the actor's position.
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include "../SceneFixture.h"

#include <cmath>
#include <limits>

namespace vireo::scene::test {
namespace {

using M = SceneObjectMoveControl;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

constexpr float kPi = 3.14159265f;

// Steps one move control by hand on an actor of the scene. Tests set requests on move_, call
// frame() and then read the actor's pending pose, the control's fields or the posted events.
class MoveControlTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        handle_ = scene_->createObject(kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        ASSERT_NE(actor_, nullptr);
        // The actor's own move control (not run by the scene's rows: the tests step it).
        moveHandle_ = scene_->addControlSlot(new SceneObjectControlBase(&move_));
        // The actor must find the control through its handle, and onAttach() is called by hand
        // after that. The starting request is remembered last, as the baseline for the first
        // frame().
        actor_->setMoveControlHandle(moveHandle_);
        move_.onAttach(actor_);
        lastRequest_ = actor_->pendingBlock().requestedPosition;
    }
    // The slot points at move_, a member of this fixture, so the handle and the slot are released
    // while the scene still exists.
    void TearDown() override {
        actor_->setMoveControlHandle(-1);
        scene_->removeControlSlot(moveHandle_);
        SceneTest::TearDown();
    }
    // One update; the body then follows the requested position.
    void frame(float dt) {
        move_.updateWithStep(actor_, dt);
        const Vector r = actor_->pendingBlock().requestedPosition;
        // A request is followed only when it changed. Otherwise an old one would drag the actor
        // back after a test had placed it with setPosition().
        if (r.x != lastRequest_.x || r.y != lastRequest_.y || r.z != lastRequest_.z) actor_->setPosition(r, false);
        lastRequest_ = r;
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    Vector position() {
        Matrix44 m;
        actor_->getPendingMatrix(&m);
        return m.row[3];
    }
    Vector forward() {
        Matrix44 m;
        actor_->getPendingMatrix(&m);
        return m.row[2];
    }
    // The heading of the forward row about +y (0 along +z, pi/2 along +x).
    float yaw() {
        // x comes first because the angle is measured from +z: (1, 0, 0) gives pi/2. The range is
        // -pi to pi, so a half turn may read with either sign.
        const Vector f = forward();
        return std::atan2(f.x, f.z);
    }
    // Keeps the first value of the calls numbered 145 that name this actor, in the order they are
    // returned, so a test can compare a whole sequence of events at once.
    std::vector<std::int32_t> events() {
        std::vector<std::int32_t> out;
        for (const SceneApiCall& c : takePosted())
            if (c.number == 145 && c.object == handle_) out.push_back(c.values[0]);
        return out;
    }
    std::int32_t handle_ = -1, moveHandle_ = -1;
    SceneActor* actor_ = nullptr;
    SceneObjectMoveControl move_;
    Vector lastRequest_;
};

// ---- Speed models ----

TEST_F(MoveControlTest, AccelerationModelReachesMaxSpeedThenDecaysAndStops) {
    // This option bit selects the acceleration model for travel; without it the speed follows the
    // input at once, as the direct model test shows.
    move_.setOptionBit(0, 0, true);
    move_.setMoveDirection({1.0f, 0.0f, 0.0f, 1.0f});
    frame(1.0f / 32.0f);
    // 40 m/s^2 for 1/32 s gives 1.25. The second frame reaches the maximum of 2.5 and the third
    // must not pass it.
    EXPECT_NEAR(move_.travelSpeed, 1.25f, 1e-5f);
    frame(1.0f / 32.0f);
    EXPECT_NEAR(move_.travelSpeed, 2.5f, 1e-5f);  // 40 m/s^2 for 1/16 s
    frame(1.0f / 32.0f);
    EXPECT_NEAR(move_.travelSpeed, 2.5f, 1e-5f);
    move_.setMoveDirection({1.0f, 0.0f, 0.0f, 0.0f});
    // dv/dt = -16 (v + 0.01): a time constant of 1/16 s.
    frames(100, 1.0f / 1600.0f);
    // 100 steps of 1/1600 s make one time constant, so 2.5 + 0.01 falls by a factor e: 2.51 *
    // 0.368 - 0.01 is about 0.91. The tolerance covers the difference between stepping and the
    // exact curve.
    EXPECT_NEAR(move_.travelSpeed, 2.51f * std::exp(-1.0f) - 0.01f, 0.01f);
    // The 0.01 in the decay makes the speed reach zero in finite time, about 0.35 s from 2.5 m/s,
    // where a pure exponential would not. The count of 2000 just keeps a failure from hanging.
    for (int i = 0; i < 2000 && move_.travelSpeed > 0.0f; ++i) frame(1.0f / 160.0f);
    EXPECT_EQ(move_.travelSpeed, 0.0f);
    EXPECT_FLOAT_EQ(move_.travelDirection.x, 1.0f);
}

TEST_F(MoveControlTest, StoppedMotionKeepsTheNormalisedInputDirection) {
    move_.setOptionBit(0, 0, true);
    // A length of 1.05 is accepted and normalised, while 1.5 is refused in
    // UnnormalisedDirectionIsReportedWithTheOwnersNameAndFallsBack.
    move_.setMoveDirection({0.0f, 0.0f, -1.05f, 0.0f});  // no speed, a direction a little long
    frame(1.0f / 30.0f);
    EXPECT_EQ(move_.travelSpeed, 0.0f);
    EXPECT_NEAR(move_.travelDirection.z, -1.0f, 1e-6f);
}

TEST_F(MoveControlTest, DirectModelFollowsTheInputAtOnce) {
    move_.setMoveDirection({0.0f, 0.0f, 1.0f, 0.5f});
    frame(0.1f);
    // w is the share of the maximum speed: 0.5 * 2.5 = 1.25 m/s, and 0.1 s of it moves 0.125.
    EXPECT_FLOAT_EQ(move_.travelSpeed, 1.25f);
    EXPECT_NEAR(position().z, 0.125f, 1e-6f);
    EXPECT_FALSE(actor_->testFlagBit(20));  // moving: not stopped
    move_.stopMoving();
    frame(0.1f);
    EXPECT_TRUE(actor_->testFlagBit(20));
}

// ---- Point moves ----

TEST_F(MoveControlTest, ToPointIgnoresSmallHeightAndArrivesReleasingTheTask) {
    const std::uint32_t task = scene_->nextTaskId();
    ASSERT_TRUE(scene_->isKnownTaskId(task));
    move_.setMoveToPoint({3.0f, 0.5f, 4.0f, 1.0f}, 1.0f, task);
    int n = 0;
    // The frame limit ends the loop if the goal is never reached; the mode check after it then
    // fails.
    while (move_.moveMode() == M::ToPoint && n < 200) {
        frame(1.0f / 30.0f);
        ++n;
    }
    EXPECT_EQ(move_.moveMode(), M::Stop);
    EXPECT_FALSE(scene_->isKnownTaskId(task));
    EXPECT_EQ(move_.taskId(), 0u);
    const Vector p = position();
    EXPECT_NEAR(std::hypot(p.x - 3.0f, p.z - 4.0f), 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);  // 0.5 below the goal was not climbed
    // The goal is 5 away in the plane (3, 4, 5), which takes 2 s at 2.5 m/s, or 60 frames. Three
    // frames either way allow for arriving within a tolerance.
    EXPECT_NEAR(n, 5.0f / 2.5f * 30.0f, 3.0f);
    // Whoever asks the actor where it is hears where the move took it.
    const Vector at = actor_->getWorldPosition();
    EXPECT_FLOAT_EQ(at.x, p.x);
    EXPECT_FLOAT_EQ(at.z, p.z);
    EXPECT_FLOAT_EQ(at.w, 1.0f);
}

TEST_F(MoveControlTest, ToPointWithBrakingSnapsOntoTheGoal) {
    move_.setOptionBit(0, 0, true);
    // Task 0 stands for no task, the value taskId() returns after a release.
    move_.setMoveToPoint({0.0f, 0.0f, 2.0f, 1.0f}, 1.0f, 0);
    for (int i = 0; i < 300 && move_.moveMode() == M::ToPoint; ++i) frame(1.0f / 30.0f);
    EXPECT_EQ(move_.moveMode(), M::Stop);
    EXPECT_NEAR(position().z, 2.0f, 0.1f);
    EXPECT_LE(position().z, 2.0f + 1e-4f);  // never beyond the goal
}

TEST_F(MoveControlTest, AroundTargetStopsOnTheMinimumSphereButNeverHoldsBack) {
    actor_->setPosition({0.0f, 0.0f, 5.0f, 1.0f}, false);
    move_.setMaxSpeed(10.0f);
    move_.setTargetDistanceRange(2.0f, -1.0f);
    move_.setMoveAroundPoint({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    // At 10 m/s a frame covers 1 m: z goes 5, 4, 3, 2 and must stay at 2 while the input keeps
    // pressing inward. The distance is checked in every frame so that a brief dip below the
    // minimum is caught as well.
    for (int i = 0; i < 20; ++i) {
        frame(0.1f);
        const Vector p = position();
        EXPECT_GE(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 2.0f - 1e-4f) << i;
        EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    }
    EXPECT_NEAR(position().z, 2.0f, 1e-4f);
    // The input is relative to the target: +z approaches it and -z leaves it. The minimum distance
    // does not slow the way out, so one frame takes z from 2 to 3.
    move_.setMoveAroundPoint({0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    frame(0.1f);
    EXPECT_NEAR(position().z, 3.0f, 1e-4f);
}

// ---- Jump to a point ----

class JumpToPointTest : public MoveControlTest {
protected:
    void SetUp() override {
        MoveControlTest::SetUp();
        // The flight depends on this state code; ACharacterThatDoesNotFlyEndsAtOnce sets 0 instead
        // and the jump ends.
        actor_->actionController->setStateCode(4);  // flies its own jump
        actor_->setFlagBit(26, true);
        // Drops what the setup posted, so events() shows the jump's own events.
        takePosted();
    }
    // Start and take-off: the actor answers the start event with its take-off.
    void takeOff(float dt) {
        // The frame must come first because it sends the start event. The upward velocity after it
        // is the actor's answer, which a jump to a point takes as its take-off.
        frame(dt);
        move_.setFallVelocity(actor_, {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
    }
};

TEST_F(JumpToPointTest, PlansExtraHeightAndTakeOffAndLandsOnTheGoal) {
    const std::uint32_t task = scene_->nextTaskId();
    move_.setJumpToPoint({10.0f, 0.0f, 0.0f, 1.0f}, 0.0f, task);
    takeOff(1.0f / 30.0f);
    EXPECT_EQ(events(), (std::vector<std::int32_t>{M::kEventJumpStart}));
    EXPECT_FALSE(move_.flagWord() & M::kStateFall);  // the take-off plans the flight instead
    frame(1.0f / 30.0f);
    EXPECT_NEAR(move_.jumpExtraHeight, 1.2f, 1e-5f);
    // Gravity per frame squared at 30 frames a second, about 0.0109 m.
    const float a = 9.8f / 900.0f;
    // The number of rising frames p, from a * p * (p + 1) / 2 = 1.2, since the height is gained in
    // whole steps. It comes to about 14.35, which gives a take-off speed of 1.05 * 4.69 = 4.92 m/s
    // and a total time of 0.96 s.
    const float p = (std::sqrt(8.0f * 1.2f / a + 1.0f) - 1.0f) / 2.0f;
    EXPECT_NEAR(move_.jumpVelocity.y / (p * 9.8f / 30.0f), 1.05f, 1e-5f);
    EXPECT_NEAR(move_.jumpTotalTime, 2.0f * p / 30.0f, 1e-5f);
    float top = 0.0f;
    Vector before = position();
    for (int i = 0; i < 300 && move_.moveMode() == M::JumpToPoint; ++i) {
        frame(1.0f / 30.0f);
        const Vector now = position();
        const float step = std::sqrt((now.x - before.x) * (now.x - before.x) + (now.y - before.y) * (now.y - before.y) +
                                     (now.z - before.z) * (now.z - before.z));
        // No frame may move the actor faster than 20 m/s, measured in all three axes, so a jump to
        // the goal in one step would show here.
        EXPECT_LE(step, 20.0f / 30.0f + 1e-4f) << i;
        top = std::max(top, now.y);
        before = now;
    }
    EXPECT_EQ(move_.moveMode(), M::Stop);
    EXPECT_TRUE(move_.flagWord() & M::kStateJumpFinished);
    EXPECT_FALSE(scene_->isKnownTaskId(task));
    EXPECT_NEAR(position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(position().y, 0.0f, 1e-3f);
    // The tolerance allows for the peak falling between two frames and for the 1.05 in the
    // take-off speed.
    EXPECT_NEAR(top, 1.2f, 0.15f);
}

TEST_F(JumpToPointTest, CancelSwitchesEndThePlan) {
    // The scene switch cancels whoever jumps; the player switch needs the actor to be the player.
    // The last row shows that the role alone cancels nothing.
    struct Case {
        bool sceneSwitch, playerSwitch, player, cancelled;
    } cases[] = {
        {true, false, false, true},
        {false, true, true, true},
        {false, true, false, false},
        {false, false, true, false},
    };
    for (const Case& c : cases) {
        scene_->jumpCancelSwitch = c.sceneSwitch;
        scene_->playerJumpCancelSwitch = c.playerSwitch;
        actor_->setRole(c.player ? SceneObject::kRolePlayer : SceneObject::kRoleNpc, true);
        // The rows that are not cancelled leave a jump running, and nothing but a hard stop
        // replaces it before the next row.
        move_.hardStop();
        const std::uint32_t task = scene_->nextTaskId();
        move_.setJumpToPoint({4.0f, 0.0f, 0.0f, 1.0f}, 0.0f, task);
        takeOff(1.0f / 30.0f);
        frame(1.0f / 30.0f);
        EXPECT_EQ(move_.moveMode() == M::Stop, c.cancelled) << c.sceneSwitch << c.playerSwitch << c.player;
        // The task lives as long as the jump: released with the cancelled plan, still known while
        // the flight goes on.
        EXPECT_EQ(scene_->isKnownTaskId(task), !c.cancelled);
    }
    scene_->jumpCancelSwitch = scene_->playerJumpCancelSwitch = false;
}

TEST_F(JumpToPointTest, OnlyHardStopReplacesAJump) {
    move_.setJumpToPoint({4.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0);
    move_.startJump(actor_);
    move_.setMoveDirection({1.0f, 0.0f, 0.0f, 1.0f});
    // Once the jump has started, neither a new direction nor an ordinary stop changes the mode.
    move_.stopMoving();
    EXPECT_EQ(move_.moveMode(), M::JumpToPoint);
    const std::uint32_t refused = scene_->nextTaskId();
    move_.setJumpToPointAs(2, {1.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, refused);
    EXPECT_FALSE(scene_->isKnownTaskId(refused));  // refused: nobody waits on it
    move_.hardStop();
    EXPECT_EQ(move_.moveMode(), M::HardStop);
    // The end of the jump cleared the actor's vertical jump and fall.
    EXPECT_FALSE(move_.flagWord() & (M::kStateJump | M::kStateFall));
}

TEST_F(JumpToPointTest, ACharacterThatDoesNotFlyEndsAtOnce) {
    actor_->actionController->setStateCode(0);
    move_.setJumpToPoint({4.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0);
    frame(1.0f / 30.0f);
    EXPECT_EQ(move_.moveMode(), M::JumpToPoint);  // the start event went out
    frame(1.0f / 30.0f);
    EXPECT_EQ(move_.moveMode(), M::Stop);
}

// ---- Speed classes, multipliers ----

TEST_F(MoveControlTest, SpeedClassesAndTheWalkThreshold) {
    // With a maximum of 6 the full input gives 6 m/s, speed class 2. The previous class reads -1
    // until a second update has run.
    move_.setMaxSpeed(6.0f);
    move_.setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    frame(0.1f);
    EXPECT_EQ(move_.speedClass(), 2);
    EXPECT_EQ(move_.previousSpeedClass(), -1);
    // 0.095 m/s walks right after a fast frame (threshold 0.09) and stands after a slow one (0.11).
    move_.setMoveDirection({0.0f, 0.0f, 1.0f, 0.095f / 6.0f});
    frame(0.1f);
    EXPECT_FLOAT_EQ(move_.walkThreshold(), 0.09f);
    EXPECT_EQ(move_.speedClass(), 1);
    EXPECT_EQ(move_.previousSpeedClass(), 2);
    // The input has not changed, yet the class drops: the last frame was slow, the threshold is
    // now 0.11, and 0.095 falls below it.
    frame(0.1f);
    EXPECT_FLOAT_EQ(move_.walkThreshold(), 0.11f);
    EXPECT_EQ(move_.speedClass(), 0);
    EXPECT_EQ(move_.previousSpeedClass(), 1);
}

TEST_F(MoveControlTest, AHigherSpeedLimitWaitsWhileTheActorStartsItsMove) {
    move_.setMaxSpeed(2.0f);
    move_.setSpeedLimit(6.0f);
    ASSERT_NE(actor_->fsmContext, nullptr);
    // Limit 6 replaces maximum 2 in states 0 and 2; in state 1 the lower 2 still holds.
    struct Case {
        std::int32_t state;
        float speed;
    } cases[] = {{0, 6.0f}, {1, 2.0f}, {2, 6.0f}};
    for (const Case& c : cases) {
        actor_->fsmContext->changeState(c.state, 0, false);
        EXPECT_EQ(actor_->getMotionStateValue(), c.state);
        EXPECT_FLOAT_EQ(move_.getMaxSpeed(actor_), c.speed) << "state " << c.state;
    }
    // A lower limit holds in every state.
    move_.setSpeedLimit(1.0f);
    EXPECT_FLOAT_EQ(move_.getMaxSpeed(actor_), 1.0f);
}

TEST_F(MoveControlTest, SpeedMultiplierRamps) {
    move_.setFlagBit(13, true);
    move_.setSpeedMultiplier(2.0f, 1.0f);
    frames(5, 0.1f);
    // The ramp goes from 1 to 2 in 1 s, so half way it is 1.5. The next six frames reach 1.1 s,
    // past the end despite rounding, and the value must stop at 2.
    EXPECT_NEAR(move_.speedMultiplier[0], 1.5f, 1e-5f);
    frames(6, 0.1f);
    EXPECT_FLOAT_EQ(move_.speedMultiplier[0], 2.0f);
    // A ramp time of 0 takes effect in the call itself, without an update. The frame below then
    // moves 2.5 * 0.5 * 0.1 = 0.125.
    move_.setSpeedMultiplier(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(move_.speedMultiplier[0], 0.5f);
    move_.setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    const float z = position().z;
    frame(0.1f);
    EXPECT_NEAR(position().z - z, 0.125f, 1e-5f);
}

// ---- Turning ----

struct TurnCase {
    std::int32_t kind;
    float dt;
    int frames;
    float turned;  // after the frames, toward a half turn
};

TEST_F(MoveControlTest, TurnSpeedsByCharacterKind) {
    const TurnCase cases[] = {
        {0, 1.0f / 60.0f, 15, kPi / 2.0f},  // 2 pi rad/s: a half turn in 0.5 s
        {0, 1.0f / 60.0f, 30, kPi},
        {5, 1.0f / 60.0f, 15, kPi},         // twice as fast
        {4, 1.0f / 60.0f, 1, kPi},          // a whole half turn in one update
    };
    for (const TurnCase& c : cases) {
        // Back to facing +z, so that the turns of earlier rows do not add up.
        actor_->setMatrix(SceneObject::identityMatrix(), 0, 1);
        actor_->actionController->setStateCode(c.kind);
        move_.turnToDirection({0.0f, 0.0f, -1.0f, 0.0f}, 1.0f);
        frames(c.frames, c.dt);
        // The angle from +z whichever way the turn went. Rounding can push the component just
        // beyond 1, where acos would give NaN, hence the clamp.
        const float turned = std::acos(std::clamp(forward().z, -1.0f, 1.0f));
        EXPECT_NEAR(turned, c.turned, 0.02f) << c.kind << " " << c.frames;
    }
}

TEST_F(MoveControlTest, TurnToDirectionEndsAndQuickTurnLastsOneUpdate) {
    move_.turnToDirection({1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    // A quarter turn at 2 pi rad/s takes 15 frames; the other five let the mode return to None.
    frames(20, 1.0f / 60.0f);
    EXPECT_NEAR(yaw(), kPi / 2.0f, 1e-3f);
    EXPECT_EQ(move_.turnMode(), M::None);
    move_.turnToDirection({-1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    move_.requestQuickTurn();
    frame(1.0f / 60.0f);
    // The quick turn uses 6 rad/s, close to the ordinary 2 pi (about 6.28), so the tight
    // comparisons are what tell the two apart. The request must be gone in the next update.
    EXPECT_FLOAT_EQ(std::fabs(move_.angularSpeed), 6.0f);
    frame(1.0f / 60.0f);
    EXPECT_NEAR(std::fabs(move_.angularSpeed), 2.0f * kPi, 1e-4f);
}

TEST_F(MoveControlTest, TurnAccelerationModelRampsAndNeverReportsTheFacing) {
    // This bit selects acceleration for turning, at 16 pi rad/s^2: 0.84 rad/s after one frame and
    // twice that after two. The cap of 2 pi is reached after 1/8 s, inside the loop below.
    move_.setOptionBit(0, 1, true);
    move_.turnToDirection({0.0f, 0.0f, -1.0f, 0.0f}, 1.0f);
    frame(1.0f / 60.0f);
    EXPECT_NEAR(move_.angularSpeed, 16.0f * kPi / 60.0f, 1e-4f);
    frame(1.0f / 60.0f);
    EXPECT_NEAR(move_.angularSpeed, 2.0f * 16.0f * kPi / 60.0f, 1e-4f);
    for (int i = 0; i < 20; ++i) {
        frame(1.0f / 60.0f);
        EXPECT_LE(std::fabs(move_.angularSpeed), 2.0f * kPi + 1e-4f);  // the turn speed caps it
    }
    frames(300, 1.0f / 60.0f);
    EXPECT_NEAR(std::fabs(yaw()), kPi, 0.05f);
    // The mode stays on ToDirection with the goal facing reached, whereas the plain model ends
    // with None.
    EXPECT_EQ(move_.turnMode(), M::ToDirection);
}

TEST_F(MoveControlTest, TrackObjectStopsInsideTheFacingCone) {
    const std::int32_t target = scene_->createObject(kSceneObjectNull);
    SceneObject* t = scene_->findObject(target);
    t->setPosition({10.0f, 0.0f, 0.0f, 1.0f}, false);  // 90 degrees to the right
    move_.trackObject(target, 0.0f, 0, 1.0f, 0.0f);
    frames(60, 1.0f / 240.0f);
    // Turned until the target came within acos(0.7) of the forward axis, then held.
    const float off = kPi / 2.0f - yaw();
    // The target starts pi/2 away and the turn ends at acos(0.7), about 0.795 rad, after some 30
    // of the 60 frames. The limit can be overshot by one step, which is the 2 pi / 240 in the
    // tolerance.
    EXPECT_NEAR(off, std::acos(0.7f), 2.0f * kPi / 240.0f + 1e-3f);
    const float held = yaw();
    frames(10, 1.0f / 240.0f);
    EXPECT_FLOAT_EQ(yaw(), held);
    // From the held heading the shorter way to -x is to the left, so the yaw must fall.
    t->setPosition({-10.0f, 0.0f, 0.0f, 1.0f}, false);  // out of the cone: turning again
    frames(10, 1.0f / 240.0f);
    EXPECT_LT(yaw(), held);
}

// ---- Physical motions in the frame ----

TEST_F(MoveControlTest, PushIsSubSteppedAndNeedsBodyPhysics) {
    move_.setPush({1.0f, 0.0f, 0.0f, 0.0f}, 5.0f);
    frame(0.1f);
    EXPECT_EQ(position().x, 0.0f);  // no body physics, no push
    actor_->setFlagBit(30, true);
    // The push starts now at its full 5 m/s: the result has to match a fresh push, so the frame
    // without body physics must not have used any of it up.
    frame(0.1f);
    const float oneFrame = position().x;
    MoveControlPush three;
    three.set({1.0f, 0.0f, 0.0f, 0.0f}, 5.0f);
    float x = 0.0f;
    // The 0.1 s frame is taken as three steps of 1/30 s. One large step would lose speed in a
    // single go and end elsewhere.
    for (int i = 0; i < 3; ++i) x += three.step(0.1f / 3.0f).displacement.x;
    EXPECT_NEAR(oneFrame, x, 1e-5f);
    // Friction of 0.4 * 9.8 = 3.92 m/s^2 ends a 5 m/s push in about 1.3 s; these frames give it 6
    // s.
    for (int i = 0; i < 60; ++i) frame(0.1f);
    EXPECT_FALSE(move_.flagWord() & M::kStatePush);
}

TEST_F(MoveControlTest, SlidePostsItsBrakeEventOnce) {
    actor_->setFlagBit(30, true);
    takePosted();
    move_.startSlide({0.0f, 0.0f, 1.0f, 0.0f});
    for (int i = 0; i < 90; ++i) frame(1.0f / 30.0f);
    EXPECT_EQ(events(), (std::vector<std::int32_t>{M::kEventSlideBrake}));
    EXPECT_FALSE(move_.flagWord() & M::kStateSlide);
    // 5 m before braking plus a stopping distance of v^2 / 2a with v 10 and a 4.9, about 10.2 m,
    // in all 15.2. The slide ends after some 2.5 s, within the 3 s that were run.
    EXPECT_NEAR(position().z, 5.0f + 100.0f / (2.0f * 4.9f), 0.6f);
}

TEST_F(MoveControlTest, FallClearsTheGroundContactAndIsCapped) {
    move_.setFallVelocity(actor_, {0.0f, -1.0f, 0.0f, 0.0f}, 0.0f);
    // The contact bit must be set beforehand, or finding it clear after the frames would prove
    // nothing.
    ASSERT_EQ(actor_->pendingBlock().contactFlags & 1, 1);
    // Four seconds of gravity would give about 39 m/s, so the bound of 12 below is really put to
    // the test.
    frames(120, 1.0f / 30.0f);
    EXPECT_EQ(actor_->pendingBlock().contactFlags & 1, 0);
    EXPECT_GE(move_.getFallVelocity().y, -12.0f);
    EXPECT_TRUE(move_.flagWord() & M::kStateFall);  // a fall ends only when cleared
    move_.clearFall();
    EXPECT_FALSE(move_.flagWord() & M::kStateFall);
}

// An actor outside the scene's tables whose body reports the two extra displacements.
class DisplacedActor : public SceneActor {
public:
    void getExternalDisplacementB(Vector& out) override { out = externalB; }
    void getExtraDisplacement(Vector& out) override { out = extra; }
    Vector externalB{0.0f, 0.0f, 0.0f, 1.0f};
    Vector extra{0.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(MoveControlTest, ExternalAndExtraDisplacementsJoinTheStepWhenTheirFlagsAreSet) {
    DisplacedActor a;
    a.externalB = {0.5f, 9.0f, 0.0f, 1.0f};
    a.extra = {0.0f, 0.0f, 0.25f, 1.0f};
    SceneObjectMoveControl move;
    move.onAttach(&a);
    // Called directly and not through frame(), so the actor stays at the origin and each request
    // equals the displacement of that one step.
    move.updateWithStep(&a, 0.1f);
    EXPECT_EQ(a.pendingBlock().requestedPosition.x, 0.0f);  // no flags: neither joins
    a.setFlagBit(11, true);
    move.updateWithStep(&a, 0.1f);
    EXPECT_FLOAT_EQ(a.pendingBlock().requestedPosition.z, 0.25f);
    EXPECT_FLOAT_EQ(move.getWorldDisplacement().z, 0.25f);
    // Bit 11 lets the extra displacement in, bit 10 the external one, and the latter also needs
    // bit 30.
    a.setFlagBit(10, true);
    move.updateWithStep(&a, 0.1f);
    EXPECT_FLOAT_EQ(a.pendingBlock().requestedPosition.x, 0.0f);  // B needs body physics
    a.setFlagBit(30, true);
    move.updateWithStep(&a, 0.1f);
    EXPECT_FLOAT_EQ(a.pendingBlock().requestedPosition.x, 0.5f);
    EXPECT_FLOAT_EQ(a.pendingBlock().requestedPosition.y, 0.0f);  // x and z only
    // Pushed back against a push, the push loses a quarter of its speed each sub-step.
    a.externalB = {-1.0f, 0.0f, 0.0f, 1.0f};
    move.setPush({1.0f, 0.0f, 0.0f, 0.0f}, 5.0f);
    move.updateWithStep(&a, 1.0f / 30.0f);
    // One step of 1/30 s: 5 * 0.75 = 3.75 less friction 0.13 leaves about 3.62 m/s.
    EXPECT_NEAR(move.push.speed, 5.0f * 0.75f - 0.4f * 9.8f / 30.0f, 0.01f);
}

// ---- Errors and refusals ----

TEST_F(MoveControlTest, UnnormalisedDirectionIsReportedWithTheOwnersNameAndFallsBack) {
    actor_->rename(name("walker"));
    move_.setOptionBit(0, 0, true);
    move_.setMoveDirection({1.5f, 0.0f, 0.0f, 1.0f});
    frame(1.0f / 30.0f);
    const std::string text = printed();
    // The whole message is compared, including the six decimals of each component and the owner's
    // name in angle brackets, so a change of its wording must be made here too.
    EXPECT_NE(text.find("procStearingSubの入力dirが不正です(1.500000,0.000000,0.000000,1.000000)<walker>"),
              std::string::npos)
        << text;
    EXPECT_EQ(move_.travelSpeed, 0.0f);
    EXPECT_FLOAT_EQ(move_.travelDirection.z, 1.0f);  // the owner's forward row
    EXPECT_EQ(position().x, 0.0f);
}

TEST_F(MoveControlTest, UnusableValuesAreRefusedAndThePreviousRequestKept) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    move_.setMoveDirection({0.0f, 0.0f, 1.0f, 0.5f});
    move_.setMaxSpeed(nan);
    move_.setMoveDirection({nan, 0.0f, 0.0f, 1.0f});
    move_.setMoveDirection({0.0f, 0.0f, 1.0f, nan});
    move_.setMoveMode(5);
    move_.turnToPoint({nan, 0.0f, 0.0f, 1.0f}, 1.0f);
    EXPECT_FALSE(move_.applyOption(7, 1));
    // Six refused calls, one message for each: the speed, two directions, the mode, the turn and
    // the option.
    EXPECT_EQ(count(printed(), "[MoveControl]"), 6u);
    EXPECT_EQ(move_.moveMode(), M::Direction);
    EXPECT_FLOAT_EQ(move_.inputRatio, 0.5f);
    EXPECT_FLOAT_EQ(move_.maxSpeed, 2.5f);
    EXPECT_EQ(move_.turnMode(), M::None);
    frame(0.1f);
    // The first request still drives the actor: 2.5 * 0.5 * 0.1 = 0.125.
    EXPECT_NEAR(position().z, 0.125f, 1e-6f);
    const std::uint32_t task = scene_->nextTaskId();
    move_.setMoveToPoint({nan, 0.0f, 0.0f, 1.0f}, 1.0f, task);
    // A refused move releases its task at once, since it will never arrive and a waiter would be
    // stuck. The mode keeps the earlier request.
    EXPECT_FALSE(scene_->isKnownTaskId(task));
    EXPECT_EQ(move_.moveMode(), M::Direction);
}

TEST_F(MoveControlTest, AStepWithoutAPositionLeavesTheOwnerInPlace) {
    const float inf = std::numeric_limits<float>::infinity();
    // From an infinite position no usable direction to the goal can be computed, so the step has
    // no valid result.
    actor_->setPosition({inf, 0.0f, 0.0f, 1.0f}, false);
    move_.setMoveToPoint({1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    const Vector before = actor_->pendingBlock().requestedPosition;
    frame(0.1f);
    EXPECT_GE(count(printed(), "[MoveControl]"), 1u);
    const Vector after = actor_->pendingBlock().requestedPosition;
    // NaN never equals itself, so this comparison would also fail if the bad step had been written
    // out as NaN.
    EXPECT_EQ(after.x, before.x);
}

TEST_F(MoveControlTest, OwnersThatMayNotMoveKeepTheirRequests) {
    struct Case {
        const char* what;
        void (*set)(SceneActor&);
    } cases[] = {
        {"halted", [](SceneActor& a) { a.setUpdateStopBit(3, true); }},
        {"suspended", [](SceneActor& a) { a.suspendMask = 1; }},
        {"carried", [](SceneActor& a) { a.ridingTarget = 5; }},
    };
    for (const Case& c : cases) {
        SceneActor* other = scene_->findActor(scene_->createObject(kSceneObjectActor));
        c.set(*other);
        SceneObjectMoveControl move;
        move.onAttach(other);
        move.setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
        move.updateWithStep(other, 0.1f);
        // The move bit of the change mask must stay clear: the update neither moves the owner nor
        // drops the direction and ratio, which remain for when it may move again.
        EXPECT_EQ(other->pendingBlock().changeMask & SceneObject::kChangeRequestMove, 0) << c.what;
        EXPECT_EQ(move.moveMode(), M::Direction) << c.what;
        EXPECT_FLOAT_EQ(move.inputRatio, 1.0f) << c.what;
    }
    // An object that is not an actor gets no move request either, although a direction is set.
    SceneObject* plain = scene_->findObject(scene_->createObject(kSceneObjectNull));
    SceneObjectMoveControl move;
    move.setMoveDirection({0.0f, 0.0f, 1.0f, 1.0f});
    move.updateWithStep(plain, 0.1f);
    EXPECT_EQ(plain->pendingBlock().changeMask & SceneObject::kChangeRequestMove, 0);
}

// ---- Through the scene's command rows ----

TEST_F(MoveControlTest, CommandsReachTheControlThatRowSevenRuns) {
    const std::int32_t walker = scene_->createObject(kSceneObjectActor);
    // Posts one command for the walker and runs the lists immediately, so its effect can be
    // checked on the next line.
    const auto run = [&](std::int32_t id, const SceneValue16& a, const SceneValue16& b = {}) {
        scene_->post(0, false, id, SceneValue16::ofInt(walker), a, b);
        scene_->runMainCommandLists();
    };
    // Command 49 with 1 gives the object a move control and with 0, at the end, takes it away. m
    // belongs to that control, so it must not be used after the removal.
    run(49, SceneValue16::ofInt(1));
    SceneObject* o = scene_->findObject(walker);
    ASSERT_NE(o->moveControlHandle(), -1);
    auto* m = dynamic_cast<SceneObjectMoveControl*>(scene_->findControlSlot(o->moveControlHandle())->control);
    ASSERT_NE(m, nullptr);
    run(62, SceneValue16::ofVector({0.0f, 0.0f, 1.0f, 1.0f}));
    run(71, SceneValue16::ofFloat(3.0f));
    run(83, SceneValue16::ofVector({1.0f, 0.0f, 0.0f, 0.0f}), SceneValue16::ofFloat(1.0f));
    EXPECT_EQ(m->moveMode(), M::Direction);
    EXPECT_FLOAT_EQ(m->maxSpeed, 3.0f);
    EXPECT_EQ(m->turnMode(), M::ToDirection);
    scene_->updateActors(10000);  // 33 ms
    scene_->runUpdatePhase(7, 0);
    // Row 7 ran the control with the scene's frame time: 3 m/s for 0.033 s is 0.099.
    EXPECT_NEAR(o->pendingBlock().requestedPosition.z, 3.0f * 0.033f, 1e-5f);
    run(102, SceneValue16::ofVector({1.0f, 0.0f, 0.0f, 0.0f}), SceneValue16::ofFloat(2.0f));
    EXPECT_TRUE(m->flagWord() & M::kStatePush);
    EXPECT_FLOAT_EQ(m->push.speed, 2.0f);
    run(57, SceneValue16::ofInt(1));
    EXPECT_EQ(m->moveMode(), M::HardStop);
    run(49, SceneValue16::ofInt(0));
    EXPECT_EQ(o->moveControlHandle(), -1);
}

}  // namespace
}  // namespace vireo::scene::test
