// McrsSP1 driven through doubles of its control and the scene.
#include <app/common/battle/damage/BattleMagicControlMcrsSP1.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using McrsTest = MagicProgramTest;

// Straight-line distance between two positions; w plays no part.
float travelled(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The limits cross on purpose: the minimum in parameter 1 is 10 and the maximum in parameter 2 is
// 5. Each frame of 0.1 s covers 1.0, a speed of 10, so the minimum wins; with the maximum applied
// last the frame would cover 0.5.
TEST_F(McrsTest, TheMinimumSpeedIsAppliedLast) {
    control_.aims[20] = Vector(0, 0, 100, 1);
    make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 3}, {1, 10}, {2, 5}, {3, 50}});
    start();
    for (int i = 0; i < 5; ++i) {
        const Vector before = at();
        step(100);
        EXPECT_NEAR(travelled(before, at()), 1.0f, 1e-4f) << i;
    }
}

// One frame at speed 10 covers 1 unit, more than the 0.5 left. The program asks for the end and
// sends no move, unlike HomingSP1, which still moves in its last frame.
TEST_F(McrsTest, ADestinationWithinOneFramesTravelEndsTheFlightWithoutMoving) {
    control_.aims[20] = Vector(0, 0, 0.5f, 1);
    auto* m = make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 10}, {1, 0}, {2, 20}});
    start();
    // Counted after start(), so requests made while starting do not affect the comparison.
    const std::size_t requests = scene_.requests.size();
    step(100);
    EXPECT_TRUE(control_.endRequested());
    EXPECT_EQ(m->state, 2);
    EXPECT_EQ(scene_.requests.size(), requests);
    EXPECT_NEAR(at().z, 0.0f, 1e-6f);
}

TEST_F(McrsTest, TheTurnIsLimitedByARateThatGrows) {
    // The target lies 90 degrees to the side of the starting direction +z, far more than one frame
    // may turn, so the limit decides the angle.
    control_.aims[20] = Vector(100, 0, 0, 1);
    auto* m = make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 10}, {1, 0}, {2, 100}, {13, 90}});
    start();
    step(16);
    // The rate grows before it is used: 90 + 90 * 0.016 = 91.44 degrees a second, which over 16 ms
    // turns 1.463 degrees. Using the old rate would give 1.44, outside the tolerance of 0.02.
    const float expected = (90.0f * 0.016f + 90.0f) * 0.016f;
    EXPECT_LT(expected, 1.5f);
    EXPECT_NEAR(angleBetweenDegrees(m->direction, Vector(0, 0, 1, 0)), expected, 0.02f);
    EXPECT_NEAR(m->turnRate, 90.0f + 90.0f * 0.016f, 1e-3f);
    EXPECT_GT(m->direction.x, 0.0f);
    // The model follows its direction (orientation mode 0).
    EXPECT_NEAR(angleBetweenDegrees(forwardOf(scene_.requests.back().matrix), m->direction), 0.0f, 0.05f);
}

TEST_F(McrsTest, TheGuidanceGainRisesAndFadesOverItsSpan) {
    control_.aims[20] = Vector(0, 0, 100, 1);
    // The owner's joint is 3 to the side while the source starts at x = 0, so a sideways drift
    // shows the guidance at work.
    control_.ownerJoint = Vector(3, 0, 0, 1);
    auto* m = make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 10}, {1, 0}, {2, 100}, {13, 10}, {14, 100}});
    start();
    EXPECT_NEAR(m->guidanceFade, 1.0f / 60.0f, 1e-7f);
    step(100);
    // In these first frames the gain grows by 0.01 per 0.1 s, starting from 0, so the pull begins
    // softly.
    EXPECT_NEAR(m->guidanceGain, 0.01f, 1e-6f);
    step(100);
    EXPECT_NEAR(m->guidanceGain, 0.02f, 1e-6f);
    // Pulled onto the line from the joint (x = 3) toward the destination.
    step(100, 20);
    EXPECT_GT(at().x, 0.001f);
    // Without guidance the missile stays on its straight line.
    fresh();
    control_.aims[20] = Vector(0, 0, 100, 1);
    control_.ownerJoint = Vector(3, 0, 0, 1);
    // The same flight without parameter 14, and for the same 22 frames, shows that the drift above
    // comes from the guidance and not from the joint's position alone.
    make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 10}, {1, 0}, {2, 100}, {13, 10}});
    start();
    step(100, 22);
    EXPECT_NEAR(at().x, 0.0f, 1e-5f);
}

TEST_F(McrsTest, OneNamedSourceRedrawsItsOffsetEverySixtiethOfASecond) {
    for (const char* label : {"m740opb_ac100_1", "m740opb_ac100_2"}) {
        fresh();
        control_.label = FixedName::fromText(label);
        control_.aims[20] = Vector(0, 0, 100, 1);
        auto* m = make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 10}, {1, 0}, {2, 100}, {12, 100}});
        start();
        int changes = 0;
        for (int i = 0; i < 10; ++i) {
            const Vector before = m->localOffset;
            // A step of 17 ms is just longer than 1/60 s (16.67 ms), so each step is due a new
            // offset. With 16 ms some steps would pass without one.
            step(17);
            changes += before.x != m->localOffset.x ? 1 : 0;
        }
        // Index 14 is the last character of the label, the one place where the two names differ:
        // the name ending in 1 changes in all ten steps, the other in none.
        EXPECT_EQ(changes, label[14] == '1' ? 10 : 0) << label;
    }
}

TEST_F(McrsTest, AMissingTargetIsReportedAndTheLastDestinationKept) {
    control_.aims[20] = Vector(0, 0, 100, 1);
    auto* m = make<BattleMagicControlMcrsSP1>("McrsSP1", {{0, 10}, {1, 0}, {2, 100}});
    start();
    // The target is removed after start(), so a destination is already stored. The step then
    // reports the null handle, keeps z = 100 and leaves the state at 1.
    control_.live.erase(20);
    captureReports();
    step(100);
    EXPECT_NE(reports().find("BattleMagicControlMcrsSP1：targetHandle.isNull()"), std::string::npos);
    EXPECT_NEAR(m->destination.z, 100.0f, 1e-5f);
    EXPECT_EQ(m->state, 1);
}

}  // namespace
}  // namespace vireo::battle::test
