// Bullet, Charge and Direct driven through doubles of their control and the scene.
#include <app/common/battle/damage/BattleMagicControlBullet.h>
#include <app/common/battle/damage/BattleMagicControlCharge.h>
#include <app/common/battle/damage/BattleMagicControlDirect.h>

#include <limits>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using BulletTest = MagicProgramTest;

TEST_F(BulletTest, LaunchTurnsTowardTheTargetWithinItsLimitThenFliesStraight) {
    struct Case {
        std::int32_t maxTurn;
        float expectedYaw;  // degrees, as yawOf: +x is -90
    } cases[] = {{0, 0.0f}, {30, -30.0f}, {120, -90.0f}};
    for (const Case& c : cases) {
        fresh();
        control_.aims[20] = Vector(10, 0, 0, 1);  // 90 degrees to the right
        auto* b = make<BattleMagicControlBullet>("Bullet", {{0, 10}, {2, c.maxTurn}, {10, 1}});
        start();
        ASSERT_EQ(b->state, 1);
        EXPECT_NEAR(b->yaw, c.expectedYaw, 1e-3f) << c.maxTurn;
        EXPECT_NEAR(b->pitch, 0.0f, 1e-4f);
        const float r = c.expectedYaw * 3.14159265f / 180.0f;
        EXPECT_NEAR(b->direction.x, -std::sin(r), 1e-4f);
        EXPECT_NEAR(b->direction.z, std::cos(r), 1e-4f);
        // The launch requests the turned matrix at the same place, with the scene's (0, 1).
        ASSERT_EQ(scene_.requests.size(), 1u);
        EXPECT_EQ(scene_.requests[0].a, 0);
        EXPECT_EQ(scene_.requests[0].b, 1);
        EXPECT_NEAR(angleBetweenDegrees(forwardOf(scene_.requests[0].matrix), b->direction), 0.0f, 0.05f);
        step(100, 5);  // no homing: straight on at 10 a second
        EXPECT_NEAR(at().x, b->direction.x * 5.0f, 1e-4f);
        EXPECT_NEAR(at().z, b->direction.z * 5.0f, 1e-4f);
    }
}

TEST_F(BulletTest, SpreadIsPlusOrMinusItsDegrees) {
    control_.live.erase(20);  // no turn: the spread alone
    struct Case {
        std::int32_t p1;
        float spread;
    } cases[] = {{1500, 0.5f}, {5, 5.0f}};
    for (const Case& c : cases) {
        float widest = 0.0f;
        for (int i = 0; i < 300; ++i) {
            scene_.matrices[1] = placedAt(0, 0, 0);
            auto* b = make<BattleMagicControlBullet>("Bullet", {{1, c.p1}});
            start();
            EXPECT_LE(std::fabs(b->yaw), c.spread + 1e-4f);
            EXPECT_LE(std::fabs(b->pitch), c.spread + 1e-4f);
            widest = std::fmax(widest, std::fmax(std::fabs(b->yaw), std::fabs(b->pitch)));
        }
        EXPECT_GT(widest, 0.95f * c.spread) << c.p1;
    }
}

TEST_F(BulletTest, HomingClosesTheAngleByItsDivisorPerThirtiethAfterItsDelay) {
    control_.aims[20] = Vector(1000, 0, 0, 1);
    // P6 = 100 closes it in one 30-a-second frame (33 ms: 99 % of it).
    auto* b = make<BattleMagicControlBullet>("Bullet", {{6, 100}});
    start();
    step(33);
    EXPECT_NEAR(b->yaw, -90.0f * 0.99f, 0.05f);
    // P6 = 400: a quarter a frame.
    b = make<BattleMagicControlBullet>("Bullet", {{6, 400}});
    scene_.matrices[1] = placedAt(0, 0, 0);
    start();
    step(33);
    EXPECT_NEAR(b->yaw, -90.0f * 0.99f / 4.0f, 0.05f);
    // P7 = 6 frames: nothing before 0.1 s.
    b = make<BattleMagicControlBullet>("Bullet", {{6, 100}, {7, 6}});
    scene_.matrices[1] = placedAt(0, 0, 0);
    start();
    step(33, 3);
    EXPECT_NEAR(b->yaw, 0.0f, 1e-4f);
    step(33);
    EXPECT_NEAR(b->yaw, -90.0f * 0.99f, 0.05f);
}

TEST_F(BulletTest, GravityBendsByTheSameAmountASecondAtSixtyAndThirty) {
    control_.live.erase(20);
    float bends[2];
    Vector ends[2];
    int k = 0;
    for (int rate : {60, 30}) {
        scene_.matrices[1] = placedAt(0, 10, 0);
        auto* b = make<BattleMagicControlBullet>("Bullet", {{0, 30}, {3, 500}});
        start();
        stepAt(rate, rate);  // one second
        bends[k] = b->direction.y;
        ends[k++] = at();
    }
    // 30 thirtieths of g x dt / (speed / 30): 0.5 x 30 / 30.
    EXPECT_NEAR(bends[0], -0.5f, 1e-3f);
    EXPECT_NEAR(bends[1], -0.5f, 1e-3f);
    EXPECT_NEAR(ends[0].y, ends[1].y, 0.3f);
    EXPECT_LT(ends[0].y, 10.0f);
}

TEST_F(BulletTest, TheRayStopsANonPiercingBulletAtTheTargetsHittablePart) {
    struct Case {
        const char* what;
        std::int32_t pierce, noRay;
        bool hittable, dead;
        std::int32_t wallObject;
        float z;  // after two 100 ms frames at 60 a second
        std::int32_t stopped;
    } cases[] = {
        {"stops at the contact", 0, 0, true, false, 120, 5.0f, 1},
        {"pierces", 1, 0, true, false, 120, 12.0f, 1},
        {"not hittable", 0, 0, false, false, 120, 12.0f, 0},
        {"dead target", 0, 0, true, true, 120, 12.0f, 0},
        {"another object", 0, 0, true, false, 999, 12.0f, 0},
        {"no ray test", 0, 1, true, false, 120, 12.0f, 0},
    };
    for (const Case& c : cases) {
        fresh();
        control_.aims[20] = Vector(0, 0, 20, 1);
        if (c.dead) control_.dead.insert(20);
        scene_.wallZ = 5.0f;
        scene_.wallObject = c.wallObject;
        scene_.wallHittable = c.hittable;
        auto* b = make<BattleMagicControlBullet>("Bullet", {{0, 60}, {4, c.pierce}, {10, c.noRay}});
        start();
        step(100, 2);
        EXPECT_NEAR(at().z, c.z, 1e-4f) << c.what;
        EXPECT_EQ(b->stopped, c.stopped) << c.what;
        if (c.z == 5.0f) {
            EXPECT_EQ(b->speed, 0.0f);
        }
        if (c.noRay != 0) {
            EXPECT_TRUE(scene_.rayFilters.empty());
        } else {
            EXPECT_EQ(scene_.rayFilters.at(0), 1024u);
        }
    }
}

TEST_F(BulletTest, AHitPutsItBackWhereTheLastUpdateBegan) {
    control_.live.erase(20);
    auto* b = make<BattleMagicControlBullet>("Bullet", {{0, 60}});
    start();
    step(100);
    EXPECT_NEAR(at().z, 6.0f, 1e-4f);
    b->onHit(&control_, 20);
    EXPECT_EQ(b->stopped, 1);
    EXPECT_NEAR(at().z, 0.0f, 1e-4f);
    EXPECT_EQ(scene_.requests.back().object, 1);
}

using ChargeTest = MagicProgramTest;

TEST_F(ChargeTest, ChargesAlongItsFacingThenRunsAtTheTarget) {
    scene_.matrices[1] = placedAt(0, 0, 0, 3.14159265f / 2.0f);
    Vector facing = forwardOf(scene_.matrices[1]);
    control_.aims[20] = Vector(facing.x * 120.0f, 0, facing.z * 120.0f + 50.0f, 1);
    control_.depends = true;
    auto* c = make<BattleMagicControlCharge>("Charge", {{0, 10}, {1, 60}, {2, 120}});
    start();
    EXPECT_EQ(c->charging, 1);
    step(100, 9);
    EXPECT_EQ(c->charging, 1);
    EXPECT_TRUE(scene_.detached.empty());
    step(100);  // the tenth tenth: 120 units in one second
    EXPECT_EQ(c->charging, 0);
    EXPECT_EQ(scene_.detached, std::vector<std::int32_t>{1});
    EXPECT_NEAR(at().x, facing.x * 120.0f, 1e-3f);
    EXPECT_NEAR(at().z, facing.z * 120.0f, 1e-3f);
    const Vector before = at();
    step(100);  // at the target, 10 a second
    EXPECT_NEAR(at().x - before.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at().z - before.z, 1.0f, 1e-3f);
}

TEST_F(ChargeTest, NoChargeTimeEndsTheChargeAtOnceAndItRunsOnThroughTheTarget) {
    control_.aims[20] = Vector(0, 0, 2.5f, 1);
    auto* c = make<BattleMagicControlCharge>("Charge", {{0, 10}, {1, 0}, {2, 50}});
    start();
    EXPECT_EQ(c->charging, 0);
    EXPECT_NEAR(at().z, 0.0f, 1e-5f);
    step(100, 3);
    EXPECT_EQ(c->arrived, 1);
    EXPECT_NEAR(at().z, 3.0f, 1e-4f);
    // Past the target it keeps the last displacement, whatever the frame's length.
    step(50, 2);
    EXPECT_NEAR(at().z, 5.0f, 1e-4f);
    control_.live.erase(20);
    const std::size_t requests = scene_.requests.size();
    step(50);
    EXPECT_EQ(c->state, 2);
    EXPECT_EQ(scene_.requests.size(), requests);
}

using DirectTest = MagicProgramTest;

TEST_F(DirectTest, SitsOnTheTargetUntilItsFirstHitOrTheTargetsDeath) {
    auto* d = make<BattleMagicControlDirect>("Direct", {{0, 0}});
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(scene_.requests.empty());  // its start does nothing
    EXPECT_EQ(d->state, 0);
    step(16);
    EXPECT_NEAR(at().z, 10.0f, 1e-5f);
    control_.aims[20] = Vector(5, 1, 10, 1);
    step(16);
    EXPECT_NEAR(at().x, 5.0f, 1e-5f);
    d->onHit(&control_, 20);
    control_.aims[20] = Vector(-5, 0, 0, 1);
    step(16);
    EXPECT_EQ(d->state, 2);
    EXPECT_NEAR(at().x, 5.0f, 1e-5f);

    d = make<BattleMagicControlDirect>("Direct", {{0, 1}});
    step(16);
    d->onHit(&control_, 20);
    control_.aims[20] = Vector(7, 0, 0, 1);
    step(16);
    EXPECT_NEAR(at().x, 7.0f, 1e-5f);
    control_.dead.insert(20);
    control_.aims[20] = Vector(9, 0, 0, 1);
    step(16);
    EXPECT_EQ(d->state, 2);
    EXPECT_NEAR(at().x, 7.0f, 1e-5f);
}

}  // namespace
}  // namespace vireo::battle::test
