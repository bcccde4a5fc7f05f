// Drive and Sample driven through doubles of their control and the scene; the refusal of
// non-finite matrices shared by every program; the shared angle and vector operations.
#include <app/common/battle/damage/BattleMagicControlBullet.h>
#include <app/common/battle/damage/BattleMagicControlCharge.h>
#include <app/common/battle/damage/BattleMagicControlDirect.h>
#include <app/common/battle/damage/BattleMagicControlDrive.h>
#include <app/common/battle/damage/BattleMagicControlSample.h>
#include <util/lib_gf/Geometry.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <functional>
#include <limits>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using DriveTest = MagicProgramTest;

TEST_F(DriveTest, AMissingOwnerOrTargetFailsItsStartAndItNeverMoves) {
    struct Case {
        std::int32_t owner, target;
        const char* message;
    } cases[] = {{-1, 20, "BattleMagicControlDrive：初期化失敗160"}, {10, -1, "BattleMagicControlDrive：初期化失敗170"}};
    for (const Case& c : cases) {
        fresh();
        control_.owner = c.owner;
        control_.target = c.target;
        auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}});
        captureReports();
        start();
        step(100, 3);
        EXPECT_EQ(d->state, 2);
        EXPECT_TRUE(scene_.requests.empty());
        const std::string text = reports();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("[BattleMagicControlDrive/"), std::string::npos) << text;
    }
}

TEST_F(DriveTest, NoApexHeightFliesStraightAtTheLaunchVelocityWhenHoming) {
    for (std::int32_t mode : {10, 20}) {
        fresh();
        auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 0}, {15, mode}});
        start();
        EXPECT_EQ(d->apexTime, 0.0f);
        step(100, 5);
        EXPECT_EQ(d->phase, 1);
        EXPECT_NEAR(at().x, 0.0f, 1e-4f) << mode;
        EXPECT_NEAR(at().y, 5.0f, 1e-4f) << mode;
        EXPECT_NEAR(at().z, 0.0f, 1e-4f) << mode;
        EXPECT_NEAR(d->velocity.y, 10.0f, 1e-4f);
    }
}

TEST_F(DriveTest, ATargetAtTheStartRollsAboutTheOwnersForwardThenAboutZ) {
    control_.aims[20] = Vector(0, 0, 0, 1);
    scene_.matrices[110] = placedAt(0, 0, 0, 3.14159265f / 2.0f);
    const Vector ownerForward = forwardOf(scene_.matrices[110]);
    auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {6, 90}});
    start();
    // The launch axis is rolled 90 degrees about the owner's forward: level and across it.
    EXPECT_NEAR(d->launchUp.y, 0.0f, 1e-5f);
    EXPECT_NEAR(d->launchUp.x * ownerForward.x + d->launchUp.z * ownerForward.z, 0.0f, 1e-5f);
    // An owner looking straight up has no horizontal forward: (0, 0, 1).
    fresh();
    control_.aims[20] = Vector(0, 0, 0, 1);
    Matrix44 up;
    up.makeRotationX(3.14159265f / 2.0f);
    scene_.matrices[110] = up;
    d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {6, 90}});
    start();
    EXPECT_NEAR(std::fabs(d->launchUp.x), 1.0f, 1e-5f);
    EXPECT_NEAR(d->launchUp.z, 0.0f, 1e-5f);
}

TEST_F(DriveTest, TheRiseCoversAtMostHalfTheHorizontalDistance) {
    struct Case {
        std::int32_t p3;
        float z;
    } cases[] = {{8, 5.0f}, {5, 5.0f}, {4, 4.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        fresh();
        auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {3, c.p3}});
        start();
        EXPECT_NEAR(d->apexTime, 1.0f, 1e-5f);
        step(100, 10);
        EXPECT_EQ(d->phase, 1);
        EXPECT_NEAR(at().z, c.z, 1e-3f) << c.p3;
    }
}

TEST_F(DriveTest, TheSpeedWindowRunsTheMotionAtItsScaleAndTheApexFollowsTheScaledClock) {
    auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {8, 10}, {9, 20}, {10, 50}});
    start();
    EXPECT_NEAR(d->windowStart, 1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(d->windowEnd, 0.5f, 1e-6f);
    step(10, 100);
    EXPECT_NEAR(d->scaledElapsed, 1.0f - (0.5f - 1.0f / 6.0f) * 0.5f, 0.011f);
    EXPECT_EQ(d->phase, 0);
    step(10, 10);  // 1.1 s: 0.93 scaled
    EXPECT_EQ(d->phase, 0);
    step(10, 10);  // 1.2 s: 1.03 scaled
    EXPECT_EQ(d->phase, 1);
    // Inside the window a frame moves half as far as the same frame outside would.
    fresh();
    d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {3, 2}, {8, 0}, {9, 60}, {10, 50}});
    start();
    step(100);
    const float slow = at().z;
    fresh();
    d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {3, 2}});
    start();
    step(100);
    EXPECT_NEAR(slow, at().z * 0.5f, 1e-4f);
}

TEST_F(DriveTest, AnOverscaledApexFrameNeverStepsTheRiseBackwards) {
    // At twice the speed the frame that passes the apex must not run the rise backwards.
    auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {3, 3}, {8, 0}, {9, 120}, {10, 200}});
    start();
    float z = at().z;
    for (int i = 0; i < 20; ++i) {
        step(70);
        EXPECT_GE(at().z, z - 1e-5f) << i;
        z = at().z;
    }
    EXPECT_EQ(d->phase, 1);
}

TEST_F(DriveTest, AfterAHitTheCruiseStopsSteeringButKeepsItsAccelerationAndLimit) {
    control_.aims[20] = Vector(0, 0, 10, 1);
    auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {1, 6}, {2, 5}, {3, 2}, {15, 10}});
    start();
    step(100, 12);
    ASSERT_EQ(d->phase, 1);
    d->onHit(&control_, 20);
    EXPECT_EQ(d->stopped, 1);
    EXPECT_EQ(scene_.requests.back().object, 1);
    const Vector a = d->acceleration;
    control_.aims[20] = Vector(50, 0, 10, 1);  // a moving target is no longer followed
    for (int i = 0; i < 5; ++i) {
        const Vector before = at();
        step(100);
        const Vector now = at();
        const float moved = std::sqrt((now.x - before.x) * (now.x - before.x) + (now.y - before.y) * (now.y - before.y) +
                                      (now.z - before.z) * (now.z - before.z));
        EXPECT_LE(moved, 0.6f + 1e-4f);
        EXPECT_NEAR(now.x, 0.0f, 1e-4f);
        // The speed limit may shorten the acceleration; it keeps its direction.
        EXPECT_NEAR(angleBetweenDegrees(d->acceleration, a), 0.0f, 0.1f) << i;
    }
}

TEST_F(DriveTest, ANegativeSpeedLimitLimitsNothing) {
    // Standing still (no launch speed) in its cruise, and flying at 10 a second.
    for (std::int32_t speed : {0, 10}) {
        fresh();
        auto* d = make<BattleMagicControlDrive>("Drive", {{0, speed}, {1, -1}, {2, 0}});
        start();
        step(50, 4);
        EXPECT_EQ(d->state, 1) << speed;
        EXPECT_TRUE(d->velocity.isSane());
        EXPECT_NEAR(at().y, float(speed) * 0.2f, 1e-4f) << speed;
    }
}

TEST_F(DriveTest, OutOfRangeDigitsAndWindowAreReportedAndItGoesOn) {
    captureReports();
    auto* d = make<BattleMagicControlDrive>("Drive", {{0, 10}, {2, 5}, {8, -1}, {9, -1}, {15, 399}});
    start();
    const std::string text = reports();
    for (const char* m : {"速度変更開始フレームが不正", "速度変更終了フレームが不正", "不正なモデルの回転", "不正なHorming",
                          "不正な高さ基準フラグ"})
        EXPECT_NE(text.find(m), std::string::npos) << m;
    EXPECT_EQ(d->state, 1);
    EXPECT_EQ(d->windowStart, 0.0f);
    EXPECT_EQ(d->windowEnd, 0.0f);
    step(100, 3);
    EXPECT_GT(at().y, 0.0f);
}

using SampleTest = MagicProgramTest;

TEST_F(SampleTest, MovesAtFiveUnitsASecondNeverStopsAndFreezesWithoutItsTarget) {
    auto* s = make<BattleMagicControlSample>("Sample");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(scene_.requests.empty());
    step(100);
    EXPECT_NEAR(at().z, 0.5f, 1e-5f);
    step(100, 300);  // far past the target: it keeps going back and forth over it
    EXPECT_EQ(s->state, 1);
    EXPECT_NEAR(at().z, 10.0f, 0.5f + 1e-4f);
    control_.live.erase(20);
    const Vector held = at();
    step(100, 3);
    EXPECT_EQ(s->state, 2);
    EXPECT_EQ(at().z, held.z);
}

using NonFiniteTest = MagicProgramTest;

TEST_F(NonFiniteTest, ABrokenMatrixNeverReachesTheSceneAndEndsTheProgramWithOneReport) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(ControlDouble&)> spoil;
        std::function<std::int32_t(IBattleMagicControl*)> state;
    } cases[] = {
        {"Bullet", [&](ControlDouble& c) { c.speedScale = inf; },
         [](IBattleMagicControl* p) { return static_cast<BattleMagicControlBullet*>(p)->state; }},
        {"Charge", [&](ControlDouble& c) { c.speedScale = inf; },
         [](IBattleMagicControl* p) { return static_cast<BattleMagicControlCharge*>(p)->state; }},
        {"Direct", [&](ControlDouble& c) { c.aims[20] = Vector(nan, 0, 0, 1); },
         [](IBattleMagicControl* p) { return static_cast<BattleMagicControlDirect*>(p)->state; }},
        {"Sample", [&](ControlDouble& c) { c.aims[20] = Vector(nan, 0, 0, 1); },
         [](IBattleMagicControl* p) { return static_cast<BattleMagicControlSample*>(p)->state; }},
        {"Drive", [&](ControlDouble& c) { c.aims[20] = Vector(nan, 0, 0, 1); },
         [](IBattleMagicControl* p) { return static_cast<BattleMagicControlDrive*>(p)->state; }},
    };
    for (const Case& c : cases) {
        fresh();
        c.spoil(control_);
        make<IBattleMagicControl>(c.name, {{0, 10}, {2, 5}, {15, 10}});  // Drive homes in
        captureReports();
        start();
        step(100, 15);  // Drive past its apex
        program_->onHit(&control_, 20);  // a hit hands back no broken matrix either
        for (const ProgramScene::Request& r : scene_.requests)
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(r.matrix.row[i].isSane()) << c.name;
        EXPECT_EQ(c.state(program_.get()), 2) << c.name;
        const std::string text = reports();
        const std::string message = std::string("BattleMagicControl") + c.name + "：行列が不正です";
        const std::size_t first = text.find(message);
        EXPECT_NE(first, std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(text.find(message, first + 1), std::string::npos) << c.name;
    }
}

TEST(ProgramMathTest, DegreeWrapsFiniteChecksAndTheTurnAboutY) {
    struct Wrap {
        float x, byTurns, to180;
    } wraps[] = {{190, -170, -170}, {-190, 170, 170}, {540, -180, 180}, {1000, -80, -80}, {-1000, 80, 80}, {45, 45, 45}};
    for (const Wrap& w : wraps) {
        EXPECT_NEAR(Gf::wrapDegreesByTurns(w.x), w.byTurns, 1e-3f) << w.x;
        EXPECT_NEAR(Gf::wrapDegrees180(w.x), w.to180, 1e-3f) << w.x;
        float v = w.x;
        Gf::wrapDegrees180InPlace(v);
        EXPECT_EQ(v, Gf::wrapDegrees180(w.x));
    }
    EXPECT_TRUE(Vector(1, -2, 3, 4).isSane());
    EXPECT_TRUE(Vector(std::ldexp(1.0f, 112), 0, 0, 0).isSane());
    EXPECT_FALSE(Vector(std::ldexp(1.0f, 113), 0, 0, 0).isSane());
    EXPECT_FALSE(Vector(0, 0, 0, std::numeric_limits<float>::infinity()).isSane());
    EXPECT_FALSE(Vector(0, std::numeric_limits<float>::quiet_NaN(), 0, 0).isSane());
    using Varn::Kiva::Engine::Math::Quaternion;
    const Vector turned = Quaternion::fromAngleY(3.14159265f / 2.0f).rotateVector(Vector(0, 0, 1, 1));
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);
    EXPECT_EQ(turned.w, 1.0f);
    const Quaternion q = Quaternion::fromAxisAngle(1.0f, Vector(0, 1, 0, 0));
    const Quaternion y = Quaternion::fromAngleY(1.0f);
    EXPECT_EQ(q.x, y.x);
    EXPECT_EQ(q.y, y.y);
    EXPECT_EQ(q.w, y.w);
}

}  // namespace
}  // namespace vireo::battle::test
