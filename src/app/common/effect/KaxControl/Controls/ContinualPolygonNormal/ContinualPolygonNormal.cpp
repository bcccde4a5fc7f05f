/*
 * Computes how the points of a trailing ribbon start, move and scroll, one update at a time. A new
 * head point gets its position from emitterPoint and its velocities from launchPoint; movePoints
 * then advances the whole history, pairing each position with the motion at the same index.
 * Nothing is kept here between calls: the caller owns the arrays, the scroll state and the random
 * source.
 */
#include "ContinualPolygonNormal.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::ContinualPolygonNormal {

namespace {

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

void limitSettings(std::int32_t& historyLength, std::int32_t& segments) {
    historyLength = std::max(0, std::min(historyLength, kMaxHistory));
    segments = std::max(1, std::min(segments, kMaxSegments));
}

// Expects segments already limited to 1 or more, since a negative count would wrap in the unsigned
// cast. Ten segments give 33 vertices and 80 indices, or 66 and 162 under profile 2.
Capacities capacities(std::int32_t segments, std::uint8_t profile) {
    const auto s = static_cast<std::uint32_t>(segments);
    if (profile == 2) return {6 * (s + 1), 16 * s + 2};
    return {3 * (s + 1), 8 * s};
}

std::uint64_t blockSize(std::int32_t historyLength, std::uint64_t shapeBytesPerPoint) {
    const std::uint64_t n = historyLength > 0 ? static_cast<std::uint64_t>(historyLength) : 0u;
    return 80 + 32 * n + shapeBytesPerPoint * n + 8;
}

std::int32_t scaledStep(std::int32_t dt, float timeScale) {
    const double ticks = static_cast<double>(dt) / kTicksPerSecond * timeScale * kTicksPerSecond;
    // NaN compares unequal to itself and becomes 0; the clamp below keeps the cast in range, where
    // converting an oversized double would be undefined. 5,000 ticks at scale 1.5 give 7,500.
    if (!(ticks == ticks)) return 0;
    return static_cast<std::int32_t>(std::max(-2147483648.0, std::min(2147483647.0, ticks)));
}

void scroll(TextureScroll& s, const float speed[2], const float acceleration[2]) {
    for (int i = 0; i < 2; ++i) {
        // The old increment is used before it grows: speed 0.1 and acceleration 0.01 give offsets
        // 0.1, 0.21, 0.33.
        s.offset[i] += speed[i] + s.increment[i];
        s.increment[i] += acceleration[i];
    }
}

float keepFraction(float x) { return x - std::trunc(x); }

Vector emitterPoint(const Vector& local, const Vector& scale, const Vector& angles, std::uint8_t order,
                    const Vector& translation, const Matrix44* space) {
    const float s[3] = {scale.x, scale.y, scale.z}, a[3] = {angles.x, angles.y, angles.z},
                t[3] = {translation.x, translation.y, translation.z};
    Matrix44 m;
    buildMatrix(m, s, order, a, t);
    Vector p;
    m.transformPoint(p, Vector(local.x, local.y, local.z, 1));
    if (space) {
        Vector q;
        space->transformPoint(q, p);
        p = q;
    }
    return Vector(p.x, p.y, p.z, 1);
}

bool launchPoint(PointMotion& m, const LaunchInput& in, std::int32_t wobbleClock, float frames, EffectRandom& random) {
    m = PointMotion{};
    bool moving = false;
    if (in.wobbleAmplitude != 0.0f || in.launchSpeed * frames != 0.0f || length3(in.velocityNoise) > 0.001f ||
        length3(in.baseVelocity) > 0.001f) {
        moving = true;
        const float l = length3(in.localPoint);
        // A point almost at the origin has no usable direction, so it launches along +y instead of
        // dividing by nearly 0.
        const Vector d = l < 0.001f ? Vector(0, 1, 0, 0) : Vector(in.localPoint.x / l, in.localPoint.y / l, in.localPoint.z / l, 0);
        const float speed = in.launchSpeed * frames;
        Vector v(d.x * speed, d.y * speed, d.z * speed, 0);
        const float amplitude = in.wobbleAmplitude + randomSigned(random) * in.wobbleRandom;
        const float seconds = static_cast<float>(wobbleClock) / kTicksPerSecond;
        v = Vector(v.x + amplitude * std::sin(in.wobbleRates.x * seconds), v.y + amplitude * std::sin(in.wobbleRates.y * seconds),
                   v.z + amplitude * std::sin(in.wobbleRates.z * seconds), 0);
        // Separate statements fix the order of the random draws; as constructor arguments their
        // order would be unspecified.
        const float nx = randomSigned(random) * in.velocityNoise.x;
        const float ny = randomSigned(random) * in.velocityNoise.y;
        const float nz = randomSigned(random) * in.velocityNoise.z;
        m.launch = Vector(v.x + nx + in.baseVelocity.x, v.y + ny + in.baseVelocity.y, v.z + nz + in.baseVelocity.z, 0);
    }
    if (length3(in.accelerationNoise) >= 1e-7f || length3(in.commonAcceleration) >= 1e-7f) {
        moving = true;
        const float ax = randomSigned(random) * in.accelerationNoise.x;
        const float ay = randomSigned(random) * in.accelerationNoise.y;
        const float az = randomSigned(random) * in.accelerationNoise.z;
        m.acceleration = Vector(ax, ay, az, 0);
    }
    return moving;
}

void movePoints(Vector* points, PointMotion* motion, std::int32_t count, const Vector& common, float frames) {
    const float f2 = frames * frames;
    for (std::int32_t i = 0; i < count; ++i) {
        PointMotion& m = motion[i];
        Vector& p = points[i];
        // Velocities change only after the move: from rest, with common acceleration 1 and frames
        // 2, the first step moves 0 and the second 8.
        p = Vector(p.x + (m.launch.x + m.common.x + m.own.x) * frames, p.y + (m.launch.y + m.common.y + m.own.y) * frames,
                   p.z + (m.launch.z + m.common.z + m.own.z) * frames, 0);
        m.common = Vector(m.common.x + common.x * f2, m.common.y + common.y * f2, m.common.z + common.z * f2, 0);
        m.own = Vector(m.own.x + m.acceleration.x * f2, m.own.y + m.acceleration.y * f2, m.own.z + m.acceleration.z * f2, 0);
    }
}

// A factor above 1 never lengthens: 10 + 2 stays 12 at factor 3 and becomes 6 at 0.5.
float runningLength(float length, float distance, float factor) { return (length + distance) * std::min(1.0f, factor); }

}  // namespace vireo::effect::KaxControl::Controls::ContinualPolygonNormal
