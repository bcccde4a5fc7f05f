// The lit ribbon behind a moving emitter: its points are launched with their own velocity
// (launch speed along the emitter's direction, a sine wobble, noise, a base velocity) and
// acceleration, all feeling a common acceleration, and the ribbon's texture scrolls. Here: the
// limits and capacities, the block, the scaled step, the emitter point, the point motion, the
// texture scroll and offset, and the running length. The history ring, smoothing and strip
// are the continual trails'.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ContinualPolygonNormal {

inline constexpr std::int32_t kMaxHistory = 128;
inline constexpr std::int32_t kMaxSegments = 5000;

// historyLength at most 128 (and not below 0), segments within 1..5,000: the values the
// parameter block then holds.
void limitSettings(std::int32_t& historyLength, std::int32_t& segments);

struct Capacities {
    std::uint32_t vertices;
    std::uint32_t indices;
};
Capacities capacities(std::int32_t segments, std::uint8_t profile);

// 80 + 32 x history + the shape storage + 8, as a 64-bit sum.
std::uint64_t blockSize(std::int32_t historyLength, std::uint64_t shapeBytesPerPoint);

// The whole number of ticks in (dt / 300,000) x timeScale x 300,000.
std::int32_t scaledStep(std::int32_t dt, float timeScale);

// The texture scroll, once per update: offset += speed + increment, increment += acceleration.
struct TextureScroll {
    float offset[2] = {};
    float increment[2] = {};
};
void scroll(TextureScroll& s, const float speed[2], const float acceleration[2]);
// The fractional part kept of a texture offset (toward zero).
float keepFraction(float x);

// The local point through scale, rotation (order) and translation, then the space's matrix
// (null: as computed).
Vector emitterPoint(const Vector& local, const Vector& scale, const Vector& angles, std::uint8_t order,
                    const Vector& translation, const Matrix44* space);

// The motion of one history point (64 bytes in the shape storage).
struct PointMotion {
    Vector launch;
    Vector common;
    Vector own;
    Vector acceleration;
};

// What a new point's launch reads.
struct LaunchInput {
    Vector localPoint;       // value 0
    Vector baseVelocity;     // value 10
    Vector commonAcceleration;  // value 11
    Vector velocityNoise;    // value 12
    Vector accelerationNoise;  // value 13
    Vector wobbleRates;      // value 14
    float wobbleAmplitude = 0;  // value 15
    float wobbleRandom = 0;     // value 16
    float launchSpeed = 0;      // value 20
};
// Fills a new head point's motion; answers whether it moves (the moving flag is then set).
bool launchPoint(PointMotion& m, const LaunchInput& in, std::int32_t wobbleClock, float frames, EffectRandom& random);

// One step of every point (positions in points, count of them): moved by its velocities x f,
// the common and own velocities then grow by their accelerations x f^2; w becomes 0.
void movePoints(Vector* points, PointMotion* motion, std::int32_t count, const Vector& commonAcceleration,
                float frames);

// The running length at a new sample (length mode 1 and the sampler's counter above 1):
// (length + distance) x min(1, factor).
float runningLength(float length, float distance, float factor);

}  // namespace vireo::effect::KaxControl::Controls::ContinualPolygonNormal
