// Whirl and WhirlY driven through doubles of their control and the scene.
#include <app/common/battle/damage/BattleMagicControlWhirl.h>
#include <app/common/battle/damage/BattleMagicControlWhirlY.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using WhirlTest = MagicProgramTest;

// Leaves height out, since the circles tested here lie level around a vertical axis.
float horizontalDistance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// With both limits at 90 the clamp decides the rate, not P9 = 500 or the acceleration in P12. Ten
// steps of 100 ms turn 90 degrees, which added to the start angle P8 = 10 gives 100.
TEST_F(WhirlTest, AngularLimitsMakeTheTurnRateExact) {
    // P10 = P11 = 90: 90 degrees a second whatever the speed and acceleration say.
    auto* w = make<BattleMagicControlWhirl>("Whirl", {{0, 20}, {4, 100}, {6, 1}, {8, 10}, {9, 500}, {10, 90}, {11, 90}, {12, 300}});
    start();
    EXPECT_EQ(w->whirl.state, 1);
    step(100, 10);
    EXPECT_NEAR(w->whirl.angle, 100.0f, 1e-3f);
    EXPECT_NEAR(w->whirl.angularSpeed, 90.0f, 1e-3f);
    // The source stays on its circle of 2 about the start.
    EXPECT_NEAR(horizontalDistance(at(), Vector(0, 0, 0, 1)), 2.0f, 1e-4f);
}

TEST_F(WhirlTest, TheRadiusStaysWithinItsLimitOnBothSides) {
    for (std::int32_t speed : {100, -100}) {
        fresh();
        // P4 limits the radius by its size, in tenths: -30 allows -3 to 3. The radius starts at 1,
        // and ten steps are enough to run into the limit in either direction.
        auto* w = make<BattleMagicControlWhirlY>("WhirlY", {{0, 10}, {1, speed}, {4, -30}, {10, -1000}, {11, 1000}});
        start();
        step(100, 10);
        EXPECT_NEAR(w->whirl.radius, speed > 0 ? 3.0f : -3.0f, 1e-5f);
        // Angle 0, base toward the target at +z: a negative radius is on the far side.
        EXPECT_NEAR(at().z, speed > 0 ? 3.0f : -3.0f, 1e-4f);
        EXPECT_NEAR(at().x, 0.0f, 1e-4f);
    }
}

// A failed start has to leave state 2 and request no matrix, in later updates too. Where a case
// lists two messages, the first names the bad parameter and the last the step that gave up.
TEST_F(WhirlTest, InitialisationFailuresAreReportedAndNothingMoves) {
    struct Case {
        const char* program;
        std::initializer_list<std::pair<int, std::int32_t>> params;
        bool noTarget;
        bool noOwnerObject;
        std::vector<const char*> messages;
    };
    // P15 carries two choices. Its ones digit picks the centre, where 5 is refused, and its tens
    // digit the facing, where 30 is refused although its centre digit 0 is valid.
    const Case cases[] = {
        {"Whirl", {{5, 0}, {6, 0}}, false, false,
         {"BattleMagicControlWhirl：回転軸xyzが全て 0 です", "BattleMagicControlWhirl：初期化失敗238"}},
        {"Whirl", {{6, 1}, {15, 1}}, false, true, {"BattleMagicControlWhirl：初期化失敗196"}},
        {"WhirlY", {{15, 3}}, true, false, {"BattleMagicControlWhirlY：初期化失敗196"}},
        {"WhirlY", {{15, 0}}, true, false, {"BattleMagicControlWhirlY：初期化失敗228"}},
        {"WhirlY", {{15, 5}}, false, false, {"BattleMagicControlWhirlY：不正な中心モード", "BattleMagicControlWhirlY：初期化失敗196"}},
        {"Whirl", {{6, 1}, {15, 30}}, false, false, {"BattleMagicControlWhirl：不正なモデルの向き", "BattleMagicControlWhirl：初期化失敗251"}},
    };
    for (const Case& c : cases) {
        fresh();
        if (c.noTarget) control_.target = -1;
        if (c.noOwnerObject) control_.objects.erase(10);
        IBattleMagicControl* p = make<IBattleMagicControl>(c.program, c.params);
        // Reports are captured before start, because the parameters are checked there and not when
        // the program is made.
        captureReports();
        start();
        step(100, 3);
        // Index 5 is the Y of "WhirlY" and the closing null of "Whirl", so the read stays inside
        // both names. The cast must match the program made, as the two classes share only their
        // base.
        const WhirlMotion& w = c.program[5] == 'Y' ? static_cast<BattleMagicControlWhirlY*>(p)->whirl
                                                   : static_cast<BattleMagicControlWhirl*>(p)->whirl;
        EXPECT_EQ(w.state, 2) << c.messages.back();
        EXPECT_TRUE(scene_.requests.empty());
        const std::string text = reports();
        for (const char* m : c.messages) EXPECT_NE(text.find(m), std::string::npos) << m << "\n" << text;
    }
}

TEST_F(WhirlTest, ATrailingCentreHalvesItsDistanceToAMovingTargetEachFrame) {
    auto* w = make<BattleMagicControlWhirlY>("WhirlY", {{0, 10}, {9, 90}, {14, 50}, {15, 3}});
    start();
    EXPECT_NEAR(w->whirl.centre.z, 10.0f, 1e-5f);
    control_.aims[20] = Vector(8, 0, 10, 1);
    float gap = 8.0f;
    for (int i = 0; i < 4; ++i) {
        step(100);
        gap /= 2.0f;
        EXPECT_NEAR(8.0f - w->whirl.centre.x, gap, 1e-4f) << i;
    }
}

// Runs the same circle both ways round; a facing that ignored the sign of the speed would point
// backwards in one of them.
TEST_F(WhirlTest, FacingAlongThePathFollowsTheTurnsDirection) {
    Vector forward[2];
    Vector motion[2];
    int k = 0;
    for (std::int32_t speed : {90, -90}) {
        fresh();
        make<BattleMagicControlWhirlY>("WhirlY", {{0, 20}, {4, 100}, {9, speed}, {10, -1000}, {11, 1000}, {15, 20}});
        start();
        step(100);
        const Vector before = at();
        step(100);
        // The move of one frame is a chord over 9 degrees (90 a second for 0.1 s), which lies 4.5
        // degrees off the tangent at its end; the tolerance of 10 leaves room for that.
        motion[k] = Vector(at().x - before.x, at().y - before.y, at().z - before.z, 0.0f);
        // k moves on only here, after motion[k] has been filled, so both entries belong to the
        // same run.
        forward[k++] = forwardOf(scene_.requests.back().matrix);
    }
    // Each faces its own way round the circle (mirrored positions, mirrored facings).
    EXPECT_LT(angleBetweenDegrees(forward[0], motion[0]), 10.0f);
    EXPECT_LT(angleBetweenDegrees(forward[1], motion[1]), 10.0f);
    EXPECT_NEAR(forward[0].x, -forward[1].x, 1e-4f);
    EXPECT_NEAR(forward[0].z, forward[1].z, 1e-4f);
    // After two steps the source is 18 degrees round, so the tangent's x is cos 18 = 0.95 in size.
    // This also rules out two facings of x = 0 passing the mirror check.
    EXPECT_GT(std::fabs(forward[0].x), 0.9f);
}

TEST_F(WhirlTest, WhirlYsSecondAccelerationTakesOverAndMustNotStartEarlier) {
    captureReports();
    // The second start (P6 = 12) lies before the first (P3 = 30): it is reported and set to 0,
    // while the program goes on.
    auto* w = make<BattleMagicControlWhirlY>("WhirlY", {{2, 10}, {3, 30}, {5, 100}, {6, 12}, {4, 1000}});
    start();
    EXPECT_NE(reports().find("距離移動加速開始時刻２は時刻１以上でないとだめです"), std::string::npos);
    EXPECT_EQ(w->whirl.radialAccelerationStart2, 0.0f);
    fresh();
    // Start times are in sixtieths of a second: 7 is 0.117 s and 15 is 0.25 s, so steps ending at
    // 0.1, 0.2 and 0.3 s fall before, between and after them.
    w = make<BattleMagicControlWhirlY>("WhirlY", {{2, 10}, {3, 7}, {5, 100}, {6, 15}, {4, 1000}});
    start();
    step(100);  // before either
    EXPECT_EQ(w->whirl.radialSpeed, 0.0f);
    step(100);  // the first: 1 a second squared
    EXPECT_NEAR(w->whirl.radialSpeed, 0.1f, 1e-5f);
    step(100);  // the second: 10 a second squared
    // 0.1 + 10 * 0.1 = 1.1: the second acceleration replaces the first. Adding both would give
    // 1.2.
    EXPECT_NEAR(w->whirl.radialSpeed, 1.1f, 1e-5f);
}

}  // namespace
}  // namespace vireo::battle::test
