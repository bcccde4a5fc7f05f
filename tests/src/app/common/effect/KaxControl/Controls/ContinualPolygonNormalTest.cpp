// The lit ribbon's own parts: limits written back, capacities by profile, the block, the
// scaled step, the texture scroll and the kept fraction of its offset, the emitter point, the
// launch of new points, their motion and the running length.
#include <app/common/effect/KaxControl/Controls/ContinualPolygonNormal/ContinualPolygonNormal.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace P = vireo::effect::KaxControl::Controls::ContinualPolygonNormal;

TEST(ContinualPolygonNormal, LimitsAndCapacities) {
    struct Case {
        std::int32_t history, segments, historyOut, segmentsOut;
    };
    for (const Case& c : {Case{300, 0, 128, 1}, Case{128, 6000, 128, 5000}, Case{5, 10, 5, 10}, Case{-3, -1, 0, 1}}) {
        std::int32_t h = c.history, s = c.segments;
        P::limitSettings(h, s);
        EXPECT_EQ(h, c.historyOut);
        EXPECT_EQ(s, c.segmentsOut);
    }
    EXPECT_EQ(P::capacities(10, 2).vertices, 66u);
    EXPECT_EQ(P::capacities(10, 2).indices, 162u);
    EXPECT_EQ(P::capacities(10, 0).vertices, 33u);
    EXPECT_EQ(P::capacities(10, 7).indices, 80u);
    EXPECT_EQ(P::blockSize(128, 64), 80u + 32u * 128u + 64u * 128u + 8u);
    EXPECT_EQ(P::blockSize(-1, 64), 88u);
}

TEST(ContinualPolygonNormal, ScaledStepAndTextureScroll) {
    EXPECT_EQ(P::scaledStep(5000, 1.0f), 5000);
    EXPECT_EQ(P::scaledStep(5000, 0.5f), 2500);
    EXPECT_EQ(P::scaledStep(5000, 0.0f), 0);
    EXPECT_EQ(P::scaledStep(5000, NAN), 0);

    P::TextureScroll s;
    const float speed[2] = {0.1f, 0}, acceleration[2] = {0.01f, 0.5f};
    P::scroll(s, speed, acceleration);
    P::scroll(s, speed, acceleration);
    EXPECT_FLOAT_EQ(s.offset[0], 0.21f);  // 0.1, then 0.1 + 0.01
    EXPECT_FLOAT_EQ(s.offset[1], 0.5f);
    EXPECT_FLOAT_EQ(s.increment[1], 1.0f);
    EXPECT_NEAR(P::keepFraction(0.2f + 1.5f), 0.7f, 1e-6f);
    EXPECT_NEAR(P::keepFraction(-0.2f - 1.5f), -0.7f, 1e-6f);
}

TEST(ContinualPolygonNormal, EmitterPoint) {
    Matrix44 space{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}};
    // (1, 0, 0) scaled by 2, turned a quarter about z (x to y), moved up 1, then by the space.
    const Vector p = P::emitterPoint(Vector(1, 0, 0, 0), Vector(2, 2, 2, 1), Vector(0, 0, 1.5707964f, 0), 0,
                                     Vector(0, 1, 0, 1), &space);
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, 3, 1e-5f);
    EXPECT_NEAR(p.z, 10, 1e-5f);
    EXPECT_EQ(p.w, 1.0f);
    const Vector q = P::emitterPoint(Vector(1, 2, 3, 0), Vector(1, 1, 1, 1), Vector(0, 0, 0, 0), 0, Vector(0, 0, 0, 1), nullptr);
    EXPECT_EQ(q.z, 3.0f);
}

TEST(ContinualPolygonNormal, LaunchAndMotion) {
    EffectRandom random(2);
    P::LaunchInput still;
    P::PointMotion m;
    EXPECT_FALSE(P::launchPoint(m, still, 0, 1, random));  // nothing to launch with
    EXPECT_EQ(m.launch.x, 0.0f);
    still.baseVelocity = Vector(0.0005f, 0, 0, 0);  // too short to count
    EXPECT_FALSE(P::launchPoint(m, still, 0, 1, random));

    P::LaunchInput launch;
    launch.localPoint = Vector(0, 0, 2, 0);
    launch.launchSpeed = 3;
    launch.baseVelocity = Vector(1, 0, 0, 0);
    EXPECT_TRUE(P::launchPoint(m, launch, 0, 2, random));
    EXPECT_FLOAT_EQ(m.launch.z, 6.0f);  // along the point's direction, speed x frames
    EXPECT_FLOAT_EQ(m.launch.x, 1.0f);
    launch.localPoint = Vector(0, 0, 0, 0);  // no direction: up
    P::launchPoint(m, launch, 0, 1, random);
    EXPECT_FLOAT_EQ(m.launch.y, 3.0f);

    P::LaunchInput wobble;
    wobble.wobbleAmplitude = 2;
    wobble.wobbleRates = Vector(3.14159265f, 0, 0, 0);  // half a turn a second
    EXPECT_TRUE(P::launchPoint(m, wobble, 150000, 1, random));  // at 0.5 s: sin = 1
    EXPECT_NEAR(m.launch.x, 2.0f, 1e-5f);

    P::LaunchInput accelerated;
    accelerated.commonAcceleration = Vector(0, -1, 0, 0);
    EXPECT_TRUE(P::launchPoint(m, accelerated, 0, 1, random));
    Vector points[1] = {Vector(0, 0, 0, 1)};
    P::movePoints(points, &m, 1, accelerated.commonAcceleration, 2);
    EXPECT_EQ(points[0].y, 0.0f);  // the velocity grows after the move
    EXPECT_EQ(m.common.y, -4.0f);
    P::movePoints(points, &m, 1, accelerated.commonAcceleration, 2);
    EXPECT_EQ(points[0].y, -8.0f);
    EXPECT_EQ(points[0].w, 0.0f);
}

TEST(ContinualPolygonNormal, RunningLength) {
    EXPECT_FLOAT_EQ(P::runningLength(4, 2, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(P::runningLength(4, 2, 1.0f), 6.0f);
    EXPECT_FLOAT_EQ(P::runningLength(4, 2, 3.0f), 6.0f);
}

}  // namespace
