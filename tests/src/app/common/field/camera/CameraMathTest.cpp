// The field camera's shared operations: the look-at frame (finite looking straight up), the
// blend of two cameras with and without its speed term, the step rate over elapsed frames,
// and the follow context's input shaping and smoothing power.
#include <app/common/field/camera/CameraActorContextTPS.h>
#include <app/common/field/camera/CameraMath.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vireo::field::camera::test {
namespace {

// The camera stands at the given point and looks along +z, so two frames made here differ only in
// row 3, the position. A blend of two of them can then be read from row 3 alone.
Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    lookAtFrame(&m, Vector(x, y, z, 1.0f), Vector(x, y, z + 10.0f, 1.0f));
    return m;
}

TEST(CameraMathTest, LookAtFramesAreOrthonormalAndFiniteEvenStraightUp) {
    // The last two targets lie straight above and below the eye, where the view direction is
    // parallel to the up axis and a plain cross product would have zero length.
    const Vector targets[] = {Vector(0, 0, 5, 1), Vector(3, 4, 0, 1), Vector(0, 100, 0, 1), Vector(0, -100, 0, 1)};
    for (const Vector& t : targets) {
        Matrix44 m;
        lookAtFrame(&m, Vector(0, 0, 0, 1), t);
        EXPECT_TRUE(isFiniteCameraMatrix(m)) << t.y;
        for (int r = 0; r < 2; ++r) EXPECT_NEAR(std::sqrt(m.row[r].x * m.row[r].x + m.row[r].y * m.row[r].y + m.row[r].z * m.row[r].z), 1.0f, 1e-5f);
        // Looking straight up, the y part of the view row is held to at most 0.9 instead of
        // reaching 1, which keeps a usable side vector. The bound is one-sided: the target
        // straight below meets it with any negative value.
        EXPECT_LE(m.row[2].y, 0.9f);
        EXPECT_NEAR(m.row[0].x * m.row[2].x + m.row[0].y * m.row[2].y + m.row[0].z * m.row[2].z, 0.0f, 1e-5f);
    }
    Matrix44 m;
    lookAtFrame(&m, Vector(0, 0, 0, 1), Vector(1, 0, 0, 1));
    // Row 2 is the view direction and row 1 the up direction: a target on +x gives 1 in row 2's x
    // and leaves up on y.
    EXPECT_NEAR(m.row[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.row[1].y, 1.0f, 1e-6f);
}

TEST(CameraMathTest, CloseCamerasBlendFasterWithTheSpeedTerm) {
    struct Case {
        // expected is the factor that really takes effect. The blend starts at x = 0, so the
        // resulting x is distance times that factor.
        float distance, factor, speed, expected;
    };
    // Below 2 apart the factor grows with closeness, using squared distances. For 0.5 apart: 1 -
    // 0.25 / 4 = 0.9375, times 1.4 is 1.3125, so 0.25 becomes 0.25 * 2.3125 = 0.578. Speed 3
    // divides the extra part by 2.2 and gives about 0.399. The last case would reach about 1.92
    // and is cut to 1, so the blend can't overshoot the target.
    const Case cases[] = {
        {2.0f, 0.25f, 1.0f, 0.25f},                                      // 2 apart: plain
        {3.0f, 0.25f, 5.0f, 0.25f},                                      // farther: plain
        {0.5f, 0.25f, 1.0f, 0.25f * (1.0f + (1.0f - 0.25f / 4.0f) * 1.4f)},  // faster
        {0.5f, 0.25f, 3.0f, 0.25f * (1.0f + (1.0f - 0.25f / 4.0f) * 1.4f / 2.2f)},
        {0.1f, 0.8f, 1.0f, 1.0f},  // limited to 1
    };
    for (const Case& k : cases) {
        Matrix44 out;
        blendCameraMatrix(&out, at(0, 0, 0), at(k.distance, 0, 0), k.factor, true, k.speed);
        EXPECT_NEAR(out.row[3].x, k.distance * k.expected, 1e-5f) << k.distance << " " << k.speed;
        // With the flag off the speed must have no effect, even for the close pairs.
        blendCameraMatrix(&out, at(0, 0, 0), at(k.distance, 0, 0), k.factor, false, k.speed);
        EXPECT_NEAR(out.row[3].x, k.distance * k.factor, 1e-5f);
    }
    // The rotation goes by the same factor.
    Matrix44 a, b, out;
    lookAtFrame(&a, Vector(0, 0, 0, 1), Vector(0, 0, 1, 1));
    lookAtFrame(&b, Vector(0, 0, 0, 1), Vector(1, 0, 0, 1));
    blendCameraMatrix(&out, a, b, 0.5f, false, 0.0f);
    // The views are 90 degrees apart, so half way is 45 degrees and x is about 0.707. Averaging
    // the rows without normalising them would give 0.5.
    EXPECT_NEAR(out.row[2].x, std::sin(3.1415927f / 4.0f), 1e-5f);
    EXPECT_NEAR(out.row[3].w, 1.0f, 0.0f);
}

TEST(CameraMathTest, StepRateAppliesTheRateOncePerThreeMilliseconds) {
    struct Case {
        float rate, elapsed, expected;
    };
    // The result is 1 - (1 - rate)^n, with n the whole number of 3 ms steps and at least 1.
    // Elapsed 0 and 2.9 still count one step, 6 gives 1 - 0.5 * 0.5 = 0.75, and 33.3 counts 11
    // steps, not 11.1. Rates outside 0 to 1 are limited first, hence 1 and 0 for 1.5 and -1.
    const Case cases[] = {{0.5f, 0.0f, 0.5f}, {0.5f, 2.9f, 0.5f}, {0.5f, 3.0f, 0.5f}, {0.5f, 6.0f, 0.75f},
                          {0.5f, 33.3f, 1.0f - std::pow(0.5f, 11.0f)}, {1.5f, 10.0f, 1.0f}, {-1.0f, 10.0f, 0.0f},
                          {0.095f, 33.0f, 1.0f - std::pow(0.905f, 11.0f)}};
    for (const Case& k : cases) EXPECT_NEAR(stepRate(k.rate, k.elapsed), k.expected, 1e-5f) << k.rate << " " << k.elapsed;
}

TEST(CameraMathTest, NonFiniteOrNonUnitCornerMatricesAreNoCameras) {
    Matrix44 m = at(1, 2, 3);
    EXPECT_TRUE(isFiniteCameraMatrix(m));
    m.row[1].z = NAN;
    EXPECT_FALSE(isFiniteCameraMatrix(m));
    // The matrix is rebuilt so that the corner value is the only reason for the second rejection.
    m = at(1, 2, 3);
    m.row[3].w = 0.5f;
    EXPECT_FALSE(isFiniteCameraMatrix(m));
}

TEST(CameraActorContextTPSTest, DeadZonesAndTheDominantAxis) {
    struct Case {
        std::int32_t yaw, pitch;
        float u, v;
    };
    const float k = 3.1415927f / 2.0f;
    // Signs are dropped, so -200 gives 200. When both axes are active, the weaker one is reduced
    // by 1 - sin(k - ratio * k): equal inputs give sin(0) and keep the full 200, while a ratio of
    // one half gives 200 * (1 - 0.707), about 58.6.
    const Case cases[] = {
        {10, 0, 0.0f, 0.0f},
        {200, 0, 200.0f, 0.0f},
        {0, 20, 0.0f, 0.0f},
        {0, 200, 0.0f, 200.0f},
        {-200, 0, 200.0f, 0.0f},
        {0, 0, 0.0f, 0.0f},  // no input: both stay 0, never 0 / 0
        {200, 200, 200.0f, 200.0f * (1.0f - std::sin(k - k))},
        {200, 110, 200.0f, 200.0f * (1.0f - std::sin(k - 100.0f / 200.0f * k))},
    };
    for (const Case& c : cases) {
        // Starting at -1, which no case expects, shows that both outputs are written even when
        // there is no input.
        float u = -1.0f, v = -1.0f;
        CameraActorContextTPS::shapeInput(c.yaw, c.pitch, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-3f) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(v, c.v, 1e-3f) << c.yaw << " " << c.pitch;
        EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
    }
}

TEST(CameraActorContextTPSTest, SmoothingHasNoLagFromThreeSteps) {
    struct Case {
        float step, eye, aim;
    };
    // The power is at least 1 and follows the step up to 2. From 3 steps on it must be 5 or more,
    // because the aim weight 0.2 has to reach 1; a power of 3 would leave it at 0.6.
    const Case cases[] = {{0.5f, 0.3f, 0.2f}, {1.0f, 0.3f, 0.2f}, {2.0f, 0.6f, 0.4f}, {3.0f, 1.0f, 1.0f}, {1000.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        const float p = CameraActorContextTPS::smoothingPower(c.step);
        EXPECT_NEAR(std::fmin(1.0f, 0.3f * p), c.eye, 1e-6f) << c.step;
        EXPECT_NEAR(std::fmin(1.0f, 0.2f * p), c.aim, 1e-6f) << c.step;
    }
}

}  // namespace
}  // namespace vireo::field::camera::test
