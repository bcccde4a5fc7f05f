// MineSP1 driven through doubles of its control and the scene.
#include <app/common/battle/damage/BattleMagicControlMineSP1.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using MineTest = MagicProgramTest;

// The angle ends up in the range from -180 up to but not including 180: 270 - 360 = -90, -190 +
// 360 = 170, and 180 itself becomes -180.
TEST_F(MineTest, ThePitchUpWrapsByWholeTurns) {
    struct Case {
        std::int32_t p4;
        float pitch;
    } cases[] = {{270, -90.0f}, {-190, 170.0f}, {180, -180.0f}, {45, 45.0f}, {720, 0.0f}};
    for (const Case& c : cases) {
        auto* m = make<BattleMagicControlMineSP1>("MineSP1", {{4, c.p4}});
        start();
        EXPECT_NEAR(m->pitchUp, c.pitch, 1e-4f) << c.p4;
    }
}

// Parameter 8 is the delay in sixtieths of a second, here 0.5 s. After 9 steps of 50 ms (0.45 s)
// the source still rides 2 above its owner, and after 11 (0.55 s) it has launched.
TEST_F(MineTest, ItRidesAtItsHoldPointUntilItsDelayThenLaunchesAlongTheOwnersForward) {
    control_.aims[20] = Vector(0, 40, 50, 1);
    auto* m = make<BattleMagicControlMineSP1>("MineSP1", {{0, 10}, {8, 30}, {9, 200}});
    start();
    EXPECT_NEAR(at().y, 2.0f, 1e-5f);
    step(50, 4);
    scene_.matrices[110] = placedAt(5, 0, 0);  // the owner moves: the source rides along
    step(50, 5);
    EXPECT_EQ(m->launched, 0);
    EXPECT_NEAR(at().x, 5.0f, 1e-5f);
    EXPECT_NEAR(at().y, 2.0f, 1e-5f);
    step(50, 2);
    EXPECT_EQ(m->launched, 1);
    // The target is high up at y = 40, yet the whole speed of 10 goes along z: the launch takes
    // the owner's forward and does not aim.
    EXPECT_NEAR(m->velocity.z, 10.0f, 1e-4f);
    // Pitched up by 90 degrees it leaves straight up.
    fresh();
    m = make<BattleMagicControlMineSP1>("MineSP1", {{0, 10}, {4, 90}});
    start();
    step(100);
    EXPECT_NEAR(m->velocity.y, 10.0f, 1e-4f);
    EXPECT_NEAR(at().y, 1.0f, 1e-4f);
}

TEST_F(MineTest, ItsFlightEndsAtTheDestinationsSphereOrWhenItsTimeRunsOut) {
    // The size gives the destination a sphere of radius 1, so the flight ends at z = 4 and the
    // centre at 5 is never reached.
    control_.sizeX = 1.0f;
    control_.aims[20] = Vector(0, 0, 5, 1);
    auto* m = make<BattleMagicControlMineSP1>("MineSP1", {{0, 10}});
    start();
    step(100, 3);
    EXPECT_FALSE(control_.endRequested());
    step(100);  // 3 to 4 meets the sphere of 1 about 5
    EXPECT_TRUE(control_.endRequested());
    EXPECT_EQ(m->state, 2);

    fresh();
    control_.aims[20] = Vector(0, 0, 500, 1);
    // Parameter 14 is the flight time in sixtieths of a second, so 60 is one second. The target at
    // 500 is out of reach by then, which leaves time as the one cause of the end.
    m = make<BattleMagicControlMineSP1>("MineSP1", {{0, 10}, {14, 60}});
    start();
    step(100, 9);
    EXPECT_FALSE(control_.endRequested());
    step(100);  // one second after the launch
    EXPECT_TRUE(control_.endRequested());
}

TEST_F(MineTest, ANegativePullSpeedPullsNothingAndNoNaNIsMade) {
    // The target is 3 to the side, so a pull, or a push away from it, would show in x. The source
    // instead keeps x = 0 and covers 5 units in 0.5 s.
    control_.aims[20] = Vector(3, 0, 10, 1);
    auto* m = make<BattleMagicControlMineSP1>("MineSP1", {{0, 10}, {1, -10}});
    start();
    step(100, 5);
    EXPECT_EQ(m->state, 1);
    EXPECT_TRUE(at().isSane());
    EXPECT_NEAR(at().x, 0.0f, 1e-5f);
    EXPECT_NEAR(at().z, 5.0f, 1e-4f);
}

TEST_F(MineTest, TheGrowingPullTakesOverAndMotionModeOneCoastsPastTheDestination) {
    control_.aims[20] = Vector(0.5f, 0, 5, 1);  // off the line: a sphere of 0 would end it on it
    auto* m = make<BattleMagicControlMineSP1>("MineSP1", {{0, 10}, {1, 1000}, {15, 100}});
    start();
    int frames = 0;
    while (m->coasting == 0 && frames < 200) step(50), ++frames;
    ASSERT_EQ(m->coasting, 1);
    // Coasting clears the pull speed and its jerk; otherwise the pull would grow again and bend
    // the path back.
    EXPECT_EQ(m->pullSpeed, 0.0f);
    EXPECT_EQ(m->pullJerk, 0.0f);
    Vector a = at();
    step(50);
    Vector b = at();
    step(50);
    // Two equal displacements in a row show a constant velocity, so nothing still pulls at the
    // source.
    EXPECT_NEAR(at().z - b.z, b.z - a.z, 1e-4f);
    EXPECT_NEAR(at().x - b.x, b.x - a.x, 1e-4f);
    EXPECT_EQ(m->state, 1);
    // Jerk alone: the pull speed grows as t squared over 2.
    fresh();
    control_.aims[20] = Vector(0, 0, 500, 1);
    m = make<BattleMagicControlMineSP1>("MineSP1", {{3, 10}});
    start();
    step(100, 10);
    EXPECT_NEAR(m->pullAcceleration, 1.0f, 1e-4f);
    // Acceleration is updated before speed, so ten steps of 0.1 s add 0.1 * (0.1 + 0.2 + ... +
    // 1.0) = 0.55, a little above the exact 0.5. The other order would give 0.45.
    EXPECT_NEAR(m->pullSpeed, 0.55f, 1e-4f);
}

}  // namespace
}  // namespace vireo::battle::test
