// Rain driven through doubles of its control and the scene.
#include <app/common/battle/damage/BattleMagicControlRain.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using RainTest = MagicProgramTest;

TEST_F(RainTest, TheEndAngleCanBeTheStartAngle) {
    // Owner at the origin, target at (0, 0, 10): F = +z. Both circles of 2 at 90 degrees,
    // the start moved back 4: the line runs along F through the circle points.
    auto* r = make<BattleMagicControlRain>("Rain", {{0, 10}, {1, 2}, {2, 90}, {3, 2}, {4, 0}, {6, 4}, {7, 2000}});
    start();
    EXPECT_NEAR(r->direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r->direction.y, 0.0f, 1e-5f);
    EXPECT_NEAR(r->direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(r->startPoint.x), 2.0f, 1e-5f);
    EXPECT_NEAR(r->startPoint.z, 6.0f, 1e-5f);
    EXPECT_NEAR(at().z, 6.0f, 1e-5f);
}

TEST_F(RainTest, OutOfRangeAnglesAndFlagsAreReportedAndTakenAsZero) {
    captureReports();
    auto* r = make<BattleMagicControlRain>("Rain", {{0, 10}, {1, 2}, {2, 400}, {4, -5}, {15, 320}});
    start();
    const std::string text = reports();
    for (const char* m : {"BattleMagicControlRain：不正な始点位置角度", "BattleMagicControlRain：不正な終点位置角度",
                          "BattleMagicControlRain：不正な終点位置ホーミングフラグ", "BattleMagicControlRain：不正な始点位置基準フラグ"})
        EXPECT_NE(text.find(m), std::string::npos) << m << "\n" << text;
    EXPECT_EQ(r->state, 1);
    // Angle 0: the start point lies along F from the start base at the origin.
    EXPECT_NEAR(r->startPoint.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r->startPoint.z, 2.0f, 1e-5f);
}

TEST_F(RainTest, AmplitudeDrawsCountTheBaseTwice) {
    for (int i = 0; i < 100; ++i) {
        auto* r = make<BattleMagicControlRain>("Rain", {{0, 10}, {5, 5}, {8, 50}, {9, 10}, {10, 3}});
        start();
        EXPECT_GE(r->amplitude, 1.0f);
        EXPECT_LE(r->amplitude, 1.1f);
    }
}

TEST_F(RainTest, BelowTheEndHeightTheAccelerationStops) {
    auto* r = make<BattleMagicControlRain>("Rain", {{0, 5}, {5, 3}, {11, 100}});
    start();
    EXPECT_NEAR(r->direction.y, -1.0f, 1e-5f);  // straight down onto the target
    step(100, 3);
    EXPECT_GT(r->acceleration, 0.0f);
    int frames = 0;
    while (r->basePosition.y >= r->endPoint.y && frames < 100) step(100), ++frames;
    EXPECT_EQ(r->acceleration, 0.0f);
    const float speed = r->speed;
    step(100, 3);
    EXPECT_NEAR(r->speed, speed, 1e-4f);
}

TEST_F(RainTest, CoincidingPointsFallStraightDown) {
    auto* r = make<BattleMagicControlRain>("Rain", {{0, 10}});
    start();
    EXPECT_EQ(r->pathLength, 0.0f);
    EXPECT_EQ(r->direction.y, -1.0f);
    // Straight down: forward is the fall, up is the owner-to-target direction.
    const Matrix44& m = scene_.requests.back().matrix;
    EXPECT_NEAR(m.row[2].y, -1.0f, 1e-6f);
    EXPECT_NEAR(m.row[1].z, 1.0f, 1e-6f);
    step(100);
    EXPECT_NEAR(at().y, -1.0f, 1e-5f);
}

TEST_F(RainTest, TheEndFollowsTheTargetAndFailuresStopIt) {
    auto* r = make<BattleMagicControlRain>("Rain", {{0, 10}, {5, 10}, {15, 10}});
    start();
    control_.aims[20] = Vector(5, 0, 10, 1);
    step(100);
    EXPECT_NEAR(r->endPoint.x, 5.0f, 1e-5f);
    EXPECT_GT(r->direction.x, 0.0f);
    struct Case {
        std::int32_t owner, target;
        const char* message;
    } cases[] = {{-1, 20, "BattleMagicControlRain：初期化失敗166"}, {10, -1, "BattleMagicControlRain：初期化失敗176"}};
    for (const Case& c : cases) {
        fresh();
        control_.owner = c.owner, control_.target = c.target;
        captureReports();
        r = make<BattleMagicControlRain>("Rain", {{0, 10}});
        start();
        step(100);
        EXPECT_EQ(r->state, 2);
        EXPECT_TRUE(scene_.requests.empty());
        EXPECT_NE(reports().find(c.message), std::string::npos);
    }
}

}  // namespace
}  // namespace vireo::battle::test
