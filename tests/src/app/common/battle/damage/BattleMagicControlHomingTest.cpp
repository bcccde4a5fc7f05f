// Homing and HomingSP1 driven through doubles of their control and the scene.
#include <app/common/battle/damage/BattleMagicControlHoming.h>
#include <app/common/battle/damage/BattleMagicControlHomingSP1.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using HomingTest = MagicProgramTest;

// The base speed is 10, and the distance at the start bends it to between 7.5 and 12.5 in these
// cases. A distance of 5 leaves 1.75 after one length of 3.25, so the speed is 10 * (1 - 0.4615 *
// 0.25), about 8.85. Parameter 2 caps the half-waves: 13 holds four lengths but gives three.
TEST_F(HomingTest, TheDistanceRuleSetsTheHalfWavesAndTheSpeed) {
    struct Case {
        std::int32_t p2;
        float distance;
        std::int32_t waves;
        float speed;
    } cases[] = {
        {3, 5.0f, 2, 10.0f * (1.0f - (1.0f - 1.75f / 3.25f) * 0.25f)},  // 11.5 % slower
        {3, 2.0f, 1, 7.5f},
        {3, 13.0f, 3, 12.5f},
        {3, 9.75f, 3, 11.25f},
        {12, 13.0f, 1, 12.5f},  // above 10 it is one
        {0, 2.0f, 0, 10.0f},    // no waves: no rule
        {1, 3.3f, 1, 10.0f * (1.0f - (1.0f - 0.05f / 3.25f) * 0.25f)},  // truncated to 0, then 1
    };
    for (const Case& c : cases) {
        fresh();
        // The aim must be set before start(), because the wave count and speed are read straight
        // after it without a step.
        control_.aims[20] = Vector(0, 0, c.distance, 1);
        auto* h = make<BattleMagicControlHoming>("Homing", {{0, 10}, {2, c.p2}});
        start();
        EXPECT_EQ(h->path.waveCount, c.waves) << c.distance;
        EXPECT_NEAR(h->path.speed, c.speed, 1e-4f) << c.distance;
    }
}

// A target missing at the start is a quiet end: state 2, no matrix request and no report. McrsSP1
// differs when it loses its target in flight, where it reports and flies on.
TEST_F(HomingTest, WithoutATargetItNeverStartsAndSaysNothing) {
    control_.live.erase(20);
    captureReports();
    auto* h = make<BattleMagicControlHoming>("Homing", {{0, 10}});
    start();
    step(100);
    EXPECT_EQ(h->state, 2);
    EXPECT_TRUE(scene_.requests.empty());
    EXPECT_EQ(reports().find("BattleMagicControl"), std::string::npos);
}

// Heights are relative to a stage at 0. Deep below it the result rests at 0.1, near the ground the
// lift shrinks as y rises (0.2975 at -0.1, 0.0875 at 0.5), and at 1.0 nothing changes.
TEST_F(HomingTest, TheGroundLiftsALowFlight) {
    struct Case {
        float y, lifted;
    } cases[] = {{-0.1f, 0.1975f}, {-0.5f, 0.1f}, {0.5f, 0.5875f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        fresh();
        control_.stage = 0.0f;
        scene_.matrices[1] = placedAt(0, c.y, 0);
        // The aim has the same height as the source, so the flight is level and a change in y can
        // come from the lift alone.
        control_.aims[20] = Vector(0, c.y, 10, 1);
        make<BattleMagicControlHoming>("Homing", {{0, 10}});
        start();
        EXPECT_NEAR(at().y, c.lifted, 1e-5f) << c.y;
    }
}

// The alpha is 1 - height / (2 + fadeExtra), held within 0.01 and 1. A height of 1 with 2 extra
// gives 1 - 1/4 = 0.75. When the span is zero or negative there is no division to trust: height 0
// gives 1 and 0.5 gives 0.01.
TEST_F(HomingTest, TheShadowFadesWithHeightAndAFadeSpanOfZeroStaysFinite) {
    struct Case {
        float height, fadeExtra, alpha;
    } cases[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.5f}, {2.0f, 0.0f, 0.01f}, {3.0f, 0.0f, 0.01f}, {-1.0f, 0.0f, 1.0f},
                 {1.0f, 2.0f, 0.75f}, {0.0f, -2.0f, 1.0f}, {0.5f, -2.0f, 0.01f}, {0.5f, -3.0f, 0.01f}};
    for (const Case& c : cases) {
        const float a = BattleMagicControlHoming::shadowAlphaAt(c.height, c.fadeExtra);
        EXPECT_TRUE(std::isfinite(a));
        EXPECT_NEAR(a, c.alpha, 1e-5f) << c.height << " " << c.fadeExtra;
    }
    // In flight: the shadow sits on the ground under the source, and goes at the end.
    control_.stage = 1.0f;
    control_.effects[5] = "shadow";
    scene_.matrices[1] = placedAt(2, 2.01f, 0);
    control_.aims[20] = Vector(2, 2.01f, 10, 1);
    auto* h = make<BattleMagicControlHoming>("Homing", {{0, 10}, {4, -200}});
    start();
    ASSERT_EQ(h->shadowEffect, 300);
    // The shadow lies 0.01 above the stage at 1.0, and takes x from the source.
    EXPECT_NEAR(scene_.effectAt[300].row[3].y, 1.01f, 1e-6f);
    EXPECT_NEAR(scene_.effectAt[300].row[3].x, 2.0f, 1e-6f);
    EXPECT_EQ(scene_.effectColour[300].w, 0.01f);
    // finish() has to stop the effect and reset the handle to -1, so the program no longer refers
    // to a stopped effect.
    h->finish(&control_);
    EXPECT_EQ(scene_.stoppedEffects, std::vector<std::int32_t>{300});
    EXPECT_EQ(h->shadowEffect, -1);
}

// Arrival does not end the flight at a defeated target. The base position goes straight on at the
// same speed while the wave continues around it.
TEST_F(HomingTest, PastADefeatedTargetTheWaveGoesOnAndTheFlightIsStraight) {
    control_.aims[20] = Vector(0, 0, 13, 1);
    control_.dead.insert(20);
    // A sideways wave (roll 90 degrees) of amplitude 1 with three half-waves.
    auto* h = make<BattleMagicControlHoming>("Homing", {{0, 10}, {1, 100}, {2, 3}, {6, 90}});
    start();
    float lastSide = 0.0f;
    int frames = 0;
    // The offset is read before each step, so after the loop lastSide holds the frame before
    // arrival. The limit of 100 frames keeps a flight that never arrives from hanging the test.
    while (h->path.arrived == 0 && frames < 100) {
        lastSide = at().x - h->path.basePosition.x;
        step(100);
        ++frames;
    }
    ASSERT_EQ(h->path.arrived, 1);
    EXPECT_GT(std::fabs(lastSide), 0.1f);
    // The arrival frame is on the destination; the next frame is on the other side.
    EXPECT_NEAR(at().x, 0.0f, 1e-4f);
    EXPECT_NEAR(at().z, 13.0f, 1e-4f);
    control_.aims[20] = Vector(50, 0, 0, 1);  // no longer followed
    step(100);
    const float side = at().x - h->path.basePosition.x;
    // A negative product means the two offsets have opposite signs: the wave crossed its base line
    // at the destination instead of starting again on the same side.
    EXPECT_LT(side * lastSide, 0.0f);
    EXPECT_NEAR(h->path.basePosition.x, 0.0f, 1e-4f);
    // Three half-waves over 13 give a speed of 12.5, so a frame of 0.1 s carries the base position
    // from 13 to 14.25.
    EXPECT_NEAR(h->path.basePosition.z, 13.0f + h->path.speed * 0.1f, 1e-4f);
    EXPECT_EQ(h->state, 1);
}

TEST_F(HomingTest, ALivingTargetIsChasedForGoodAndAReverseFlightGoesHome) {
    auto* h = make<BattleMagicControlHoming>("Homing", {{0, 10}});
    start();
    // Three seconds at speed 10 are three times the distance, so the target has long been reached.
    // The tolerance of 1 below is one frame's travel, as the source keeps moving about the target.
    step(100, 30);
    EXPECT_EQ(h->state, 1);
    EXPECT_NEAR(at().z, 10.0f, 1.0f);
    // Reversed: from the target toward the owner's joint.
    fresh();
    control_.ownerJoint = Vector(0, 1, 0, 1);
    h = make<BattleMagicControlHoming>("Homing", {{0, 10}, {8, 1}});
    start();
    EXPECT_NEAR(at().z, 10.0f, 1e-4f);
    step(100, 5);
    // The path from (0, 0, 10) to (0, 1, 0) rises slightly, so z shrinks by the cosine of its
    // slope: five frames at speed 10 cover 5 units, of which 4.975 are along z, leaving 5.025.
    EXPECT_NEAR(at().z, 10.0f - 5.0f * std::cos(std::atan2(1.0f, 10.0f)) * h->path.speed / 10.0f, 1e-2f);
    // A reverse flight needs the owner's scene object each frame for its destination, so losing it
    // ends the program with state 2.
    control_.objects.erase(10);  // the owner has no scene object: no destination
    step(100);
    EXPECT_EQ(h->state, 2);
}

// onHit() asks the scene to put the source back where the current frame began, undoing that
// frame's move. It does so with seeks set and the hit character being the target; a hit on 77 adds
// no request.
TEST_F(HomingTest, AHitHandsBackTheFramesMatrixOnlyForItsTargetWhenSeeking) {
    control_.seeks = true;
    auto* h = make<BattleMagicControlHoming>("Homing", {{0, 10}});
    start();
    step(100);
    const std::size_t before = scene_.requests.size();
    h->onHit(&control_, 77);
    EXPECT_EQ(scene_.requests.size(), before);
    h->onHit(&control_, 20);
    ASSERT_EQ(scene_.requests.size(), before + 1);
    EXPECT_NEAR(at().z, 0.0f, 1e-4f);  // where the frame began
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

using HomingSP1Test = MagicProgramTest;

// At speed 10 a frame covers 1 unit. The second frame reaches z = 2, asks for the end and still
// sends its move, so the source finishes on the point and not one frame short.
TEST_F(HomingSP1Test, ItEndsItsFlightOnReachingItsPointAndStillMovesThatFrame) {
    control_.aims[20] = Vector(0, 0, 2, 1);
    auto* h = make<BattleMagicControlHomingSP1>("HomingSP1", {{0, 10}});
    start();
    step(100);
    EXPECT_FALSE(control_.endRequested());
    EXPECT_NEAR(at().z, 1.0f, 1e-5f);
    step(100);
    EXPECT_TRUE(control_.endRequested());
    EXPECT_EQ(h->state, 2);
    EXPECT_NEAR(at().z, 2.0f, 1e-5f);
}

// The target stands at (0, 0, 10) and parameter 11 is an offset along its facing in hundredths, so
// 200 means 2 units. Facing -z puts the point at 10 - 2 = 8.
TEST_F(HomingSP1Test, ThePointLiesInTheTargetsFacingFrame) {
    struct Case {
        Vector facing;
        std::int32_t flags;
        Vector destination;
    } cases[] = {
        {Vector(1, 0, 0, 0), 0, Vector(2, 0, 10, 1)},     // 2 ahead of a target facing +x
        {Vector(0, 0, -1, 0), 0, Vector(0, 0, 8, 1)},     // facing back: a half turn
        {Vector(0, 1, 1, 0), 10, Vector(0, 0, 12, 1)},    // flat facing drops the rise
    };
    for (const Case& c : cases) {
        fresh();
        control_.facings[20] = c.facing;
        auto* h = make<BattleMagicControlHomingSP1>("HomingSP1", {{0, 10}, {11, 200}, {13, c.flags}});
        start();
        EXPECT_NEAR(h->destination.x, c.destination.x, 1e-4f) << c.flags;
        EXPECT_NEAR(h->destination.y, c.destination.y, 1e-4f) << c.flags;
        EXPECT_NEAR(h->destination.z, c.destination.z, 1e-4f) << c.flags;
    }
    // A fixed destination does not follow the target; a moving one does.
    for (std::int32_t fixed : {1, 0}) {
        fresh();
        control_.facings[20] = Vector(0, 0, 1, 0);
        // The speed of 1 covers 0.1 in the one step, so the flight is still far from its point
        // when the destination is checked.
        auto* h = make<BattleMagicControlHomingSP1>("HomingSP1", {{0, 1}, {11, 100}, {13, fixed}});
        start();
        // The target moves after start(), so a fixed destination keeps x = 0 and a moving one is
        // worked out again in the step.
        control_.aims[20] = Vector(4, 0, 10, 1);
        step(100);
        EXPECT_NEAR(h->destination.x, fixed != 0 ? 0.0f : 4.0f, 1e-4f);
    }
}

TEST_F(HomingSP1Test, WithoutATargetItStopsAndAHitHandsBackTheFramesMatrix) {
    control_.target = -1;
    auto* h = make<BattleMagicControlHomingSP1>("HomingSP1", {{0, 10}});
    start();
    EXPECT_EQ(h->state, 2);
    EXPECT_TRUE(scene_.requests.empty());
    fresh();
    h = make<BattleMagicControlHomingSP1>("HomingSP1", {{0, 10}});
    start();
    step(100);
    // The step moved the source to z = 1, and the hit returns it to 0. Unlike the Homing test,
    // this one does not set seeks.
    h->onHit(&control_, 20);
    EXPECT_NEAR(at().z, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace vireo::battle::test
