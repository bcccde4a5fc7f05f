// The physical motions integrated in fixed sub-steps: speeds and distances against their
// closed forms, the fall's speed cap, the jump's phases and the unusable inputs that end a
// motion cleanly.
#include <app/common/scene/object/MoveControlMotions.h>

#include "../SceneFixture.h"

#include <cmath>

namespace vireo::scene::test {
namespace {

// Each motion is stepped frame by frame at 1/30 s, and its summed displacements are compared with
// what the formulas give. A motion is set or started first; each step then returns that frame's
// displacement and whether the motion has ended. Speed, state and clock stay in the motion object,
// where the tests read them between steps. The loops have a fixed limit, so a motion that fails to
// end makes its test fail and not hang.
constexpr float kStep = 1.0f / 30.0f;

class MoveControlMotionsTest : public SceneTest {};

TEST_F(MoveControlMotionsTest, PushLosesSpeedToFrictionAndEnds) {
    MoveControlPush push;
    push.set({3.0f, 0.0f, 4.0f, 0.0f}, 5.0f);
    // The length 5 of (3, 0, 4) is divided out, so x is 3 / 5, and the speed is kept apart from
    // the direction.
    EXPECT_FLOAT_EQ(push.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(push.direction.w, 1.0f);
    float travelled = 0.0f, time = 0.0f;
    MoveControlStep s;
    for (int i = 0; i < 200 && !s.ended; ++i) {
        const float before = push.speed;
        s = push.step(kStep);
        time += kStep;
        travelled += std::sqrt(s.displacement.x * s.displacement.x + s.displacement.z * s.displacement.z);
        EXPECT_EQ(s.displacement.w, 1.0f);
        // 20 frames take about 2.6 m/s off the 5, so the loss is measured well before the last
        // step, which may be cut short.
        if (!s.ended && i < 20) {
            EXPECT_NEAR((before - push.speed) / kStep, 0.4f * 9.8f, 0.12f) << i;
        }
    }
    ASSERT_TRUE(s.ended);
    EXPECT_EQ(push.speed, 0.0f);
    // v0 / (mu g) seconds and v0^2 / (2 mu g) metres, within a step.
    EXPECT_NEAR(time, 5.0f / 3.92f, 3 * kStep);
    // 25 / 7.84 is about 3.19 m, and the tolerance is one frame at full speed, 0.17 m.
    EXPECT_NEAR(travelled, 25.0f / (2 * 3.92f), 5.0f * kStep);
}

TEST_F(MoveControlMotionsTest, PushImpulsesAddAsEnergyVectors) {
    MoveControlPush push;
    push.add({1.0f, 0.0f, 0.0f, 0.0f}, 2.0f);  // nothing running: a plain set
    EXPECT_FLOAT_EQ(push.speed, 2.0f);
    // Each impulse counts by the square of its speed: 4 and 4 at right angles give 5.66, whose
    // root is the new speed of 2.38.
    push.add({0.0f, 0.0f, 1.0f, 0.0f}, 2.0f);
    // Two equal energies at right angles: sqrt(2) of one energy.
    EXPECT_NEAR(push.speed, 2.0f * std::pow(2.0f, 0.25f), 1e-4f);
    EXPECT_NEAR(push.direction.x, push.direction.z, 1e-6f);
    push.add({-1.0f, 0.0f, -1.0f, 0.0f}, push.speed);  // a counter-impulse of twice the length cancels
    EXPECT_GT(push.speed, 0.0f);
    MoveControlPush still;
    still.set({1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    // Equal energies in opposite directions leave nothing, so the push has no speed left.
    still.add({-1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(still.speed, 0.0f);
}

TEST_F(MoveControlMotionsTest, PushWithoutMassKeepsDefaultAndReports) {
    for (float bad : {0.0f, -5.0f}) {
        MoveControlPush push;
        EXPECT_FALSE(push.setMass(bad));
        EXPECT_EQ(push.mass, MoveControlPush::kDefaultMass);
        push.set({1.0f, 0.0f, 0.0f, 0.0f}, 5.0f);
        MoveControlStep s;
        for (int i = 0; i < 100 && !s.ended; ++i) {
            s = push.step(kStep);
            ASSERT_TRUE(std::isfinite(s.displacement.x)) << bad;
        }
        EXPECT_TRUE(s.ended) << bad;
        // The refused mass is reported once and not at every step. The count is 1 in the second
        // round too, so printed() must hand out only what came since its last call.
        EXPECT_EQ(count(printed(), "push mass"), 1u) << bad;
    }
    MoveControlPush light;
    EXPECT_TRUE(light.setMass(2.0f));
    EXPECT_EQ(light.mass, 2.0f);
}

// A step of no time neither moves nor slows the push, yet it still checks for the end: 0.0005 m/s
// is slow enough to end, 2 m/s is not.
TEST_F(MoveControlMotionsTest, PushWithoutStepOnlyReportsItsEnd) {
    MoveControlPush push;
    push.set({1.0f, 0.0f, 0.0f, 0.0f}, 0.0005f);
    EXPECT_TRUE(push.step(0.0f).ended);
    push.speed = 2.0f;
    const MoveControlStep s = push.step(0.0f);
    EXPECT_FALSE(s.ended);
    EXPECT_EQ(s.displacement.x, 0.0f);
    EXPECT_EQ(push.speed, 2.0f);
}

// Pairs the switch with its expected effect: bodyPhysics lifts the 12 m/s limit.
struct FallCase {
    bool bodyPhysics;
    bool capped;
};

TEST_F(MoveControlMotionsTest, FallIsCappedUnlessBodyPhysics) {
    for (const FallCase c : {FallCase{false, true}, FallCase{true, false}}) {
        MoveControlFall fall;
        fall.state = 1;
        // Without drag only the cap can hold the speed down over these 10 seconds, so the two
        // cases differ by bodyPhysics alone.
        fall.drag = 0.0f;
        MoveControlFallContext context;
        context.bodyPhysics = c.bodyPhysics;
        float fastest = 0.0f;
        for (int i = 0; i < 300; ++i) {
            const MoveControlStep s = fall.step(kStep, context);
            EXPECT_FALSE(s.ended);
            fastest = std::max(fastest, -s.displacement.y / kStep);
        }
        if (c.capped)
            EXPECT_LE(fastest, 12.0f + 1e-4f);
        else
            EXPECT_GT(fastest, 30.0f);
        // Past the blends the fall settles in its falling state.
        EXPECT_EQ(fall.state, 5) << c.bodyPhysics;
    }
}

TEST_F(MoveControlMotionsTest, FallDragSlowsAndOtherStatesDoNotAccelerate) {
    MoveControlFallContext context;
    // The starting speed of 20 m/s is past the 12 m/s cap, which must be off for the drag to be
    // measured.
    context.bodyPhysics = true;
    MoveControlFall fall;
    fall.state = 5;
    fall.velocity = {0.0f, -20.0f, 0.0f, 0.0f};
    fall.fallingAcceleration = 0.0f;
    fall.step(kStep, context);
    // With no acceleration only the default drag acts: -20 * (1 - 0.05 / 30) is about -19.967.
    EXPECT_NEAR(fall.velocity.y, -20.0f * (1.0f - 0.05f * kStep), 1e-4f);
    MoveControlFall idle;  // state 0
    idle.drag = 0.0f;
    const MoveControlStep s = idle.step(kStep, context);
    EXPECT_EQ(s.displacement.y, 0.0f);
    EXPECT_EQ(s.displacement.w, 1.0f);
}

TEST_F(MoveControlMotionsTest, SlideRunsItsDistanceThenDecelerates) {
    MoveControlSlide slide;
    ASSERT_TRUE(slide.start({0.0f, 0.0f, 2.0f, 0.0f}));
    // 5 m at 10 m/s take 0.5 s; the length 2 of the direction must not scale this.
    EXPECT_FLOAT_EQ(slide.runTime, 0.5f);
    float run = 0.0f;
    int steps = 0;
    while (slide.state == 0 && steps < 100) {
        run += slide.step(kStep).displacement.z;
        ++steps;
    }
    EXPECT_EQ(slide.state, 1);
    // The state changes on whole steps, so the run may be off by one frame at 10 m/s, about 0.33
    // m.
    EXPECT_NEAR(run, 5.0f, 10.0f * kStep + 1e-3f);
    float before = slide.speed;
    MoveControlStep s;
    float brake = 0.0f;
    for (int i = 0; i < 200 && !s.ended; ++i) {
        s = slide.step(kStep);
        brake += s.displacement.z;
        if (!s.ended && i < 40) {
            EXPECT_NEAR((before - slide.speed) / kStep, 4.9f, 0.15f) << i;
        }
        before = slide.speed;
    }
    EXPECT_TRUE(s.ended);
    // Braking from 10 m/s at 4.9 m/s² takes 100 / 9.8, about 10.2 m.
    EXPECT_NEAR(brake, 100.0f / (2 * 4.9f), 10.0f * kStep);
}

TEST_F(MoveControlMotionsTest, SlideStopRequestEndsTheRunEarly) {
    MoveControlSlide slide;
    ASSERT_TRUE(slide.start({1.0f, 0.0f, 0.0f, 0.0f}));
    slide.step(kStep);
    slide.stopRequest = 1;
    slide.step(kStep);
    // Two steps are 0.07 s, well short of the 0.5 s run, so the request caused the change. It is
    // cleared once obeyed.
    EXPECT_EQ(slide.state, 1);
    EXPECT_EQ(slide.stopRequest, 0);
}

TEST_F(MoveControlMotionsTest, SlideWithoutInitialSpeedEndsAtOnceWithReport) {
    for (float bad : {0.0f, -1.0f}) {
        MoveControlSlide slide;
        slide.defaults.initialSpeed = bad;
        EXPECT_FALSE(slide.start({1.0f, 0.0f, 0.0f, 0.0f}));
        // A refused start leaves state -1, in which step reports the end without moving, so a
        // caller that ignores the result still finishes.
        EXPECT_EQ(slide.state, -1);
        const MoveControlStep s = slide.step(kStep);
        EXPECT_TRUE(s.ended);
        EXPECT_EQ(s.displacement.x, 0.0f);
        EXPECT_EQ(count(printed(), "slide initial speed"), 1u);
    }
}

TEST_F(MoveControlMotionsTest, JumpRisesHangsAndFalls) {
    MoveControlJump jump;
    jump.defaults.value = 2.0f;     // 2 m high
    jump.defaults.hangTime = 0.2f;  // then hangs
    ASSERT_TRUE(jump.start(10.0f));
    EXPECT_EQ(jump.s.state, 0);
    // The speed is sqrt(2 g h): 2 m need 6.26 m/s and 0.64 s to the top, about 19 frames, and the
    // hang takes about 6 more.
    EXPECT_NEAR(jump.s.initialSpeed, std::sqrt(2.0f * 2.0f * 9.8f), 1e-4f);
    float y = 10.0f, top = 10.0f;
    int rising = 0, hanging = 0;
    for (int i = 0; i < 60; ++i) {
        const std::int32_t was = jump.s.state;
        const MoveControlStep s = jump.step(kStep);
        // The jump does not end by itself: within these 2 s it falls back below its start at 10
        // and still runs.
        EXPECT_FALSE(s.ended);
        y += s.displacement.y;
        top = std::max(top, y);
        // Rising is judged by the state before the step and hanging by the state after it, so the
        // step that reaches the top can count for both.
        rising += was == 0;
        hanging += jump.s.state == 1;
    }
    EXPECT_NEAR(top, 12.0f, 0.05f);
    EXPECT_EQ(jump.s.state, 2);
    EXPECT_GT(rising, 15);
    EXPECT_GE(hanging, 5);
    // The base moves from the start at 10 to the top, and the fall is measured from there.
    EXPECT_NEAR(jump.s.baseHeight, 12.0f, 0.05f);
    EXPECT_LT(y, 12.0f);
    EXPECT_NEAR(jump.clock, 60 * kStep, 1e-3f);
}

TEST_F(MoveControlMotionsTest, JumpStartKinds) {
    MoveControlJump byDrop;
    // With start kind 1 the value is a speed and not a height: a negative one begins in falling
    // state 2, a positive one in rising state 0.
    byDrop.defaults.startKind = 1;
    byDrop.defaults.value = -3.0f;
    ASSERT_TRUE(byDrop.start(0.0f));
    EXPECT_EQ(byDrop.s.state, 2);
    // 3 m/s over 1/30 s are already 0.1 m down, before gravity adds to it.
    EXPECT_LT(byDrop.step(kStep).displacement.y, -0.09f);
    MoveControlJump bySpeed;
    bySpeed.defaults.startKind = 1;
    bySpeed.defaults.value = 4.9f;
    ASSERT_TRUE(bySpeed.start(0.0f));
    EXPECT_EQ(bySpeed.s.state, 0);
    EXPECT_FLOAT_EQ(bySpeed.s.initialSpeed, 4.9f);
    MoveControlJump odd;
    odd.defaults.startKind = 2;
    EXPECT_FALSE(odd.start(0.0f));
    EXPECT_EQ(odd.s.state, -1);
    EXPECT_EQ(odd.step(kStep).displacement.y, 0.0f);
}

TEST_F(MoveControlMotionsTest, JumpSwayFollowsItsPeriodWhileRising) {
    MoveControlJump jump;
    jump.defaults.swayX = 0.1f;
    jump.defaults.swayZ = 0.2f;
    jump.defaults.swayPeriod = 10.0f;
    ASSERT_TRUE(jump.start(0.0f));
    const MoveControlStep s = jump.step(kStep, 0.5f);
    // The phase is the time in thirtieths of a second over the period, here 1 / 10, with a cosine
    // of 0.995. The added 1 keeps x on one side while z swings both ways, and the factor 0.5
    // scales both.
    const float c = std::cos(kStep * 30.0f / 10.0f);
    EXPECT_NEAR(s.displacement.x, (c + 1.0f) * 0.1f * 0.5f, 1e-6f);
    EXPECT_NEAR(s.displacement.z, 0.2f * c * 0.5f, 1e-6f);
}

TEST_F(MoveControlMotionsTest, PredictedHeightMatchesTheIntegratedJump) {
    MoveControlJump jump;
    jump.defaults.value = 3.0f;
    jump.defaults.hangTime = 0.1f;
    ASSERT_TRUE(jump.start(1.0f));
    // The prediction counts from the start of the jump, so that state is copied before the steps
    // change it.
    const MoveControlJumpState start = jump.s;
    float y = 1.0f;
    for (int i = 0; i < 20; ++i) y += jump.step(kStep).displacement.y;
    // 3 m take 0.78 s to the top and 20 frames are 0.67 s, so the jump is still rising and the two
    // agree closely.
    EXPECT_NEAR(MoveControlJump::predictHeight(20 * kStep, start, jump.active), y, 1e-3f);
    // Past the apex the integration changes phase on whole steps only.
    for (int i = 20; i < 40; ++i) y += jump.step(kStep).displacement.y;
    EXPECT_NEAR(MoveControlJump::predictHeight(40 * kStep, start, jump.active), y, 0.12f);
    // From a copied hanging or falling state.
    MoveControlJumpState hang{1, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 0.0f};
    EXPECT_FLOAT_EQ(MoveControlJump::predictHeight(0.05f, hang, jump.active), 5.0f);
    // The hang uses 0.1 s of the 1.1, and the remaining 1 s falls 4.9 m.
    EXPECT_NEAR(MoveControlJump::predictHeight(1.1f, hang, jump.active), 5.0f - 4.9f, 1e-4f);
    MoveControlJumpState fall{2, 0.5f, 0.0f, 0.0f, 0.0f, 5.0f, 0.0f};
    // This state has already fallen for 0.5 s, so 0.5 s more makes 1 s, measured from the base at
    // 5.
    EXPECT_NEAR(MoveControlJump::predictHeight(0.5f, fall, jump.active), 5.0f - 4.9f, 1e-4f);
    MoveControlJumpState idle;
    EXPECT_EQ(MoveControlJump::predictHeight(1.0f, idle, jump.active), 0.0f);
}

}  // namespace
}  // namespace vireo::scene::test
