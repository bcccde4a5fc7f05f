// The angel pair's movement in fixed steps over a live scene: the centre following a target
// object, radius and spin build-up and wind-down with the default tuning, angle wrapping and
// the states that drive them.
#include <app/common/battle/BattleAngelControl.h>

#include <cmath>

#include "../scene/SceneFixture.h"

namespace vireo::battle::test {
namespace {

namespace sapi = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Vector;
constexpr float kPi = 3.1415927f;

class BattleAngelControlTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The target is a real scene object, so it can be created only after the base SetUp has
        // run. Tests that leave the control's target at -1 are not affected by it.
        target_ = sapi::CreateObject(scene::kSceneObjectNull);
        place(0.0f, 0.0f, 0.0f);
    }
    void place(float x, float y, float z) { sapi::SetObjectPosition(target_, Vector(x, y, z, 1.0f), 1); }
    std::int32_t target_ = -1;
};

TEST_F(BattleAngelControlTest, StartsIdleWithoutTargetOrAngelsAndWithTheDefaultTuning) {
    const BattleAngelControl c;
    EXPECT_EQ(c.state, BattleAngelControl::kIdle);
    EXPECT_EQ(c.target, -1);
    EXPECT_TRUE(c.angel1.isNone());
    EXPECT_TRUE(c.angel2.isNone());
    EXPECT_EQ(c.angle, 0.0f);
    EXPECT_EQ(c.angularSpeed, 0.0f);
    EXPECT_FLOAT_EQ(c.tuning.spinMax, kPi / 2);
    EXPECT_FLOAT_EQ(c.tuning.spinAcceleration, kPi / 4);
    EXPECT_FLOAT_EQ(c.tuning.spinDeceleration, kPi / 4);
    EXPECT_FLOAT_EQ(c.tuning.radiusMax, 4.0f);
    EXPECT_FLOAT_EQ(c.tuning.followSpeedB, 1.0f);
}

TEST_F(BattleAngelControlTest, WithoutTargetTheCentreStaysWhileRadiusAndAngleAdvance) {
    BattleAngelControl c;
    c.centre = Vector(1.0f, 2.0f, 3.0f, 1.0f);
    c.state = BattleAngelControl::kFollowB;
    c.update(100);
    EXPECT_EQ(c.centre.x, 1.0f);
    EXPECT_EQ(c.centre.y, 2.0f);
    EXPECT_EQ(c.centre.z, 3.0f);
    EXPECT_GT(c.radius, 0.0f);
    EXPECT_GT(c.angle, 0.0f);
}

TEST_F(BattleAngelControlTest, CentreSnapsOntoTargetWithinOneStepAndFollowsVerticallyApart) {
    // Horizontal and vertical steps are worked out apart. For (0.5, 2, 0) a single step of 1 along
    // the full direction would end near (0.24, 0.97, 0), whereas here x arrives and y moves a
    // whole unit.
    struct Case {
        float tx, ty, tz;
        std::int32_t dt;
        float x, y, z;
    };
    // Speed B is 1 unit per 1,000 step units horizontally and vertically.
    const Case cases[] = {
        {3.0f, 0.0f, 4.0f, 5000, 3.0f, 0.0f, 4.0f},   // s 5 = distance 5: snap
        {3.0f, 0.0f, 4.0f, 1000, 0.6f, 0.0f, 0.8f},   // one unit along the direction
        {0.5f, 2.0f, 0.0f, 1000, 0.5f, 1.0f, 0.0f},   // x snaps, y moves by one unit
        {0.0f, -0.5f, 0.0f, 1000, 0.0f, -0.5f, 0.0f}, // y within the step: onto the target
    };
    for (const Case& k : cases) {
        place(k.tx, k.ty, k.tz);
        BattleAngelControl c;
        c.target = target_;
        c.centre = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        // Calling the step directly leaves the state out of it, so neither radius nor angle is
        // involved.
        c.moveCenter(k.dt, c.tuning.followSpeedB, c.tuning.followSpeedBY);
        EXPECT_NEAR(c.centre.x, k.x, 1e-5f) << k.tx << "," << k.ty << "," << k.tz;
        EXPECT_NEAR(c.centre.y, k.y, 1e-5f) << k.tx << "," << k.ty << "," << k.tz;
        EXPECT_NEAR(c.centre.z, k.z, 1e-5f) << k.tx << "," << k.ty << "," << k.tz;
        EXPECT_EQ(c.centre.w, 1.0f);
    }
}

TEST_F(BattleAngelControlTest, IntroNeverMovesTheCentreVertically) {
    // The target is straight above the centre, so vertical movement is the only kind there could
    // be.
    place(0.0f, 10.0f, 0.0f);
    BattleAngelControl c;
    c.target = target_;
    c.state = BattleAngelControl::kIntro;
    for (int i = 0; i < 50; ++i) c.update(33);
    EXPECT_EQ(c.centre.y, 0.0f);
    // Without a first angel the intro waits for its motion's end.
    EXPECT_EQ(c.state, BattleAngelControl::kIntro);
    c.state = BattleAngelControl::kFollowA;
    c.update(1000);
    // The same target now pulls the centre up by 0.5 in 1,000 units, half the vertical speed of
    // the second follow state. This also shows that the target was reachable during the intro.
    EXPECT_NEAR(c.centre.y, 0.5f, 1e-6f);
}

TEST_F(BattleAngelControlTest, AngleWrapsIntoOneTurn) {
    BattleAngelControl c;
    // With the maximum equal to the present speed, spinUp cannot accelerate, and the angle moves
    // by exactly 1.0 * 0.1. The sum of 3.2 is beyond pi, so a full turn is taken off and about
    // -3.0832 remains.
    c.tuning.spinMax = 1.0f;
    c.angularSpeed = 1.0f;
    c.angle = 3.1f;
    c.spinUp(100);
    EXPECT_NEAR(c.angle, 3.2f - 2.0f * kPi, 1e-5f);
    EXPECT_NEAR(c.angle, -3.0832f, 1e-4f);
}

TEST_F(BattleAngelControlTest, RadiusStopsAtItsMaximumWhileItsSpeedStillRises) {
    BattleAngelControl c;
    c.radius = 3.99f;
    c.updateRadius(100);
    // The speed rises by 0.25 per 1,000 units, so the long step that follows takes it to about
    // 0.275, still well below its maximum of 1.
    EXPECT_FLOAT_EQ(c.radiusSpeed, 0.025f);
    c.updateRadius(1000);
    EXPECT_EQ(c.radius, 4.0f);
    EXPECT_LT(c.radiusSpeed, c.tuning.radiusSpeedMax);
    const float speed = c.radiusSpeed;
    // Reaching the radius limit must not reset or freeze the speed, which goes on building up on
    // its own.
    c.updateRadius(100);
    EXPECT_EQ(c.radius, 4.0f);
    EXPECT_GT(c.radiusSpeed, speed);
    // At 0.025 per update fewer than 30 are needed; the rest show that the speed stays at exactly
    // 1.
    for (int i = 0; i < 100; ++i) c.updateRadius(100);
    EXPECT_EQ(c.radiusSpeed, 1.0f);
}

TEST_F(BattleAngelControlTest, SpinBuildsUpInTwoThousandUnitsAndWindsDownInTwoThousand) {
    BattleAngelControl c;
    // Each step adds pi/4 * 0.1, so twenty reach pi/2 and nineteen fall just short.
    for (int i = 0; i < 19; ++i) c.spinUp(100);
    EXPECT_LT(c.angularSpeed, c.tuning.spinMax);
    c.spinUp(100);
    EXPECT_NEAR(c.angularSpeed, kPi / 2, 1e-5f);
    // The twenty steps may miss the maximum by a rounding error, so one more is made to hit the
    // limit, after which the value must be exact.
    c.spinUp(100);
    EXPECT_EQ(c.angularSpeed, c.tuning.spinMax);

    c.state = BattleAngelControl::kEnding;
    // The wind-down goes through update in the ending state, and takes the same twenty steps back
    // because both rates are pi/4.
    for (int i = 0; i < 19; ++i) c.update(100);
    EXPECT_GT(c.angularSpeed, 0.0f);
    c.update(100);
    EXPECT_NEAR(c.angularSpeed, 0.0f, 1e-5f);
    // The extra step takes away any rounding remainder and must stop at exactly 0, not turn the
    // spin backwards.
    c.update(100);
    EXPECT_EQ(c.angularSpeed, 0.0f);
    // With no speed left the angle has to stay the same to the last bit, hence the exact
    // comparison.
    const float stopped = c.angle;
    c.update(100);
    EXPECT_EQ(c.angle, stopped);
}

TEST_F(BattleAngelControlTest, ScriptSwitchesAndTheRefusedStart) {
    // The control is fresh, without target or angels, so switching to the second follow state and
    // requesting the end are shown to need neither. A start that is refused returns 0.
    BattleAngelControl c;
    c.switchToSecondFollow();
    EXPECT_EQ(c.state, BattleAngelControl::kFollowB);
    EXPECT_EQ(c.start(target_), 0);
    c.requestEnd();
    EXPECT_EQ(c.state, BattleAngelControl::kEnding);
}

}  // namespace
}  // namespace vireo::battle::test
