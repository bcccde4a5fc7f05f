// RandGen, Thunder and TurnBack driven through doubles of their control and the scene.
#include <app/common/battle/damage/BattleMagicControlRandGen.h>
#include <app/common/battle/damage/BattleMagicControlThunder.h>
#include <app/common/battle/damage/BattleMagicControlTurnBack.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using RandGenTest = MagicProgramTest;

// Radii are given in hundredths: 100 and 300 bound the landing distance to 1 and 3. The place is
// random, so the test gathers the extremes of 200 draws.
TEST_F(RandGenTest, LandsBetweenItsRadiiAtTheTargetsHeightUnlessOnTheGround) {
    scene_.matrices[120] = placedAt(0, 2, 10);
    control_.stage = -1.0f;
    for (std::int32_t ground : {0, 1}) {
        float nearest = 10.0f, farthest = 0.0f;
        for (int i = 0; i < 200; ++i) {
            // Each draw starts again from the origin, so the distance measured below is the drawn
            // radius itself.
            scene_.matrices[1] = placedAt(0, 0, 0);
            auto* r = make<BattleMagicControlRandGen>("RandGen", {{0, 100}, {1, 300}, {3, 360}, {5, ground}});
            start();
            ASSERT_EQ(r->placed, 1);
            const float d = std::sqrt(at().x * at().x + at().z * at().z);
            nearest = std::fmin(nearest, d), farthest = std::fmax(farthest, d);
            EXPECT_EQ(at().y, ground != 0 ? -1.0f : 2.0f);
            step(100);  // placed once
            // The requests of both passes pile up, as nothing clears them between. Draw i = 0 of
            // the second pass expects 1 + 200 = 201, and a second placement in the step above
            // would make it one more.
            EXPECT_EQ(scene_.requests.size(), std::size_t(i + 1) + std::size_t(ground) * 200);
        }
        EXPECT_GE(nearest, 1.0f - 1e-4f);
        EXPECT_LE(farthest, 3.0f + 1e-4f);
        // The two outer bounds would also hold for a constant radius; these two demand that the
        // draws reach close to both limits.
        EXPECT_LT(nearest, 1.1f);
        EXPECT_GT(farthest, 2.9f);
    }
}

TEST_F(RandGenTest, WaitsForATargetAndPitchesDownAtATargetBelow) {
    // Without a target the start places nothing and placed stays 0, so the next update tries again
    // once there is a target.
    control_.target = -1;
    auto* r = make<BattleMagicControlRandGen>("RandGen", {{4, 2}});
    start();
    EXPECT_EQ(r->placed, 0);
    EXPECT_TRUE(scene_.requests.empty());
    control_.target = 20;
    scene_.matrices[1] = placedAt(0, 5, 5);
    scene_.matrices[120] = placedAt(0, 0, 10);  // 45 degrees below
    step(16);
    EXPECT_EQ(r->placed, 1);
    // Its own height is the target's: P5 off. Without a radius it stays over the start.
    EXPECT_NEAR(at().z, 5.0f, 1e-5f);
    EXPECT_EQ(at().y, 0.0f);
    // Level with the target (pitch 0 toward it) the correction is a quarter turn, upward.
    EXPECT_NEAR(forwardOf(scene_.requests.back().matrix).y, 1.0f, 1e-5f);
    fresh();
    scene_.matrices[1] = placedAt(0, 5, 5);
    scene_.matrices[120] = placedAt(0, 0, 10);
    make<BattleMagicControlRandGen>("RandGen", {{4, 2}, {5, 1}});
    // The ground height is read when the source is placed, so it only has to be set before start.
    // Source (0, 5, 5) and target (0, 0, 10) differ by -5 in y and 5 in z, which is 45 degrees
    // down.
    control_.stage = 5.0f;  // on the ground at 5: above the target
    start();
    const Vector f = forwardOf(scene_.requests.back().matrix);
    EXPECT_LT(f.y, -0.1f);
    // The arcsine gives the pitch because forward has unit length: 45 degrees down is a y of about
    // -0.707.
    EXPECT_NEAR(std::asin(-f.y) * 180.0f / 3.14159265f, 45.0f, 1e-3f);
}

using ThunderTest = MagicProgramTest;

TEST_F(ThunderTest, TheBoltRunsFromTheOwnerToTheTargetUntilTheSourceEnds) {
    control_.effects[5] = "bolt";
    auto* t = make<BattleMagicControlThunder>("Thunder");
    start();
    EXPECT_EQ(t->state, 1);
    ASSERT_EQ(scene_.anchors.size(), 1u);
    // Scene objects are numbered 100 above their characters in the doubles: owner 10 is 110 and
    // target 20 is 120.
    EXPECT_EQ(scene_.anchors[0], std::make_pair(110, 120));
    step(100, 3);  // once only
    EXPECT_EQ(scene_.anchors.size(), 1u);
    EXPECT_TRUE(scene_.requests.empty());
    // finish stops the effect by the handle the start kept, then resets that handle to -1.
    t->finish(&control_);
    EXPECT_EQ(scene_.stoppedEffects, std::vector<std::int32_t>{401});
    EXPECT_EQ(t->boltEffect, -1);
    // Without both ends there is no bolt.
    fresh();
    control_.effects[5] = "bolt";
    // The owner's handle stays set, but its character no longer lives; that alone sends the
    // program to state 2.
    control_.live.erase(10);
    t = make<BattleMagicControlThunder>("Thunder");
    start();
    EXPECT_EQ(t->state, 2);
    EXPECT_TRUE(scene_.anchors.empty());
}

using TurnBackTest = MagicProgramTest;

// Phase 0 flies out, 1 waits and 2 returns. P0 = 10 is 1 unit per step of 100 ms, so the target 5
// away is reached in five of the eight steps. P1 = 20 brings it back at 2 a step.
TEST_F(TurnBackTest, AHitTurnsItBackAndItReturnsToTheOwnersJoint) {
    scene_.matrices[1] = placedAt(0, 1, 0);  // at the ground's height it would turn at once
    control_.aims[20] = Vector(0, 1, 5, 1);
    control_.ownerJoint = Vector(0, 1, -1, 1);
    auto* t = make<BattleMagicControlTurnBack>("TurnBack", {{0, 10}, {1, 20}, {2, 0}, {3, 1}});
    start();
    step(100, 8);  // reached its living, active target: it stays there
    EXPECT_EQ(t->phase, 0);
    EXPECT_NEAR(at().z, 5.0f, 1e-4f);
    t->onHit(&control_, 77);  // not its target
    EXPECT_EQ(t->phase, 0);
    t->onHit(&control_, 20);
    EXPECT_EQ(t->phase, 1);
    step(100);  // no wait: back in the next frame
    // The frame that changes the phase does not move the source: it still stands at z = 5 and sets
    // off in the next one.
    EXPECT_EQ(t->phase, 2);
    EXPECT_NEAR(at().z, 5.0f, 1e-4f);
    step(100);
    EXPECT_NEAR(at().z, 3.0f, 1e-4f);
    // Facing where it came from while it returns.
    EXPECT_GT(forwardOf(scene_.requests.back().matrix).z, 0.99f);
    EXPECT_TRUE(control_.events.empty());
    // From z = 3 two steps of 2 lead to -1, the owner's joint, where the event and the command to
    // the owner's object are due.
    step(100, 2);
    ASSERT_FALSE(control_.events.empty());
    EXPECT_EQ(control_.events[0], 0);
    ASSERT_FALSE(scene_.commands202.empty());
    EXPECT_EQ(scene_.commands202[0], std::make_pair(110, 2));
}

TEST_F(TurnBackTest, ADefeatedTargetOrTheGroundTurnsItAndTheWaitCounts) {
    struct Case {
        const char* what;
        bool dead, inactive;
        float targetY;
        int turnFrame;
    } cases[] = {{"defeated", true, false, 0.0f, 6}, {"inactive", false, true, 0.0f, 6}, {"ground", false, false, -5.0f, 1}};
    // From height 0.5 the target at height 0 is about 5.02 away, so at 1 a frame it takes a sixth
    // frame to arrive. With the target at -5 the source sinks about 0.74 a frame and is below the
    // ground after the first.
    for (const Case& c : cases) {
        fresh();
        scene_.matrices[1] = placedAt(0, 0.5f, 0);
        control_.aims[20] = Vector(0, c.targetY, 5, 1);
        if (c.dead) control_.dead.insert(20);
        if (c.inactive) control_.inactive.insert(20);
        auto* t = make<BattleMagicControlTurnBack>("TurnBack", {{0, 10}, {1, 10}, {2, 12}});
        start();
        // The limit of 20 frames ends the loop even if the source never turns; the frame count
        // then fails the comparison.
        int frame = 0;
        while (t->phase == 0 && frame < 20) step(100), ++frame;
        EXPECT_EQ(frame, c.turnFrame) << c.what;
        // P2 counts sixtieths of a second: 12 are 0.2 s, two steps of 100 ms.
        step(100);  // 0.2 s of wait: still waiting after the first tenth
        EXPECT_EQ(t->phase, 1) << c.what;
        step(100);
        EXPECT_EQ(t->phase, 2) << c.what;
    }
}

// P4 = 1 selects the stay mode: no matrix is ever requested, and the program only raises events.
TEST_F(TurnBackTest, StayModeOnlyTellsWhenItsTargetIsHitOrLost) {
    auto* t = make<BattleMagicControlTurnBack>("TurnBack", {{0, 10}, {3, 1}, {4, 1}});
    start();
    step(100, 3);
    EXPECT_TRUE(control_.events.empty());
    EXPECT_TRUE(scene_.requests.empty());
    t->onHit(&control_, 20);
    step(100);
    EXPECT_EQ(control_.events.size(), 1u);
    // The hit is used up by the update that reports it, so the next step adds no second event.
    EXPECT_EQ(t->targetHit, 0);
    step(100);
    EXPECT_EQ(control_.events.size(), 1u);
    // Losing the target raises the same event as a hit, and each of the two comes with one command
    // to the scene.
    control_.live.erase(20);
    step(100);
    EXPECT_EQ(control_.events.size(), 2u);
    EXPECT_EQ(scene_.commands202.size(), 2u);
    EXPECT_TRUE(scene_.requests.empty());
}

}  // namespace
}  // namespace vireo::battle::test
