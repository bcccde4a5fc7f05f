// The camera operations the whole field camera shares: the look-at frame, the blend of two
// camera matrices, the frame-rate independent step factor and the finite-matrix test. Camera
// matrices are row vectors: rows right, up, forward (towards the aim), then the eye (w 1).
// Pure functions; any thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace vireo::field::camera {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Forward = normalised (target - eye) with its height limited to at most 0.9 (looking
// straight down is not limited); right and up from the world up. A forward along the world
// up leaves right along +x so the frame stays finite.
void lookAtFrame(Matrix44* out, const Vector& eye, const Vector& target);

// Rotation by spherical interpolation, translation linear, by factor a. With the speed
// term, cameras closer than 2 blend faster: a x (1 + (1 - d2 / 4) x 1.4 / s'), at most 1,
// where s' = s, or (s - 1) x 0.6 + 1 for s above 1.
void blendCameraMatrix(Matrix44* out, const Matrix44& from, const Matrix44& to, float factor, bool withSpeed,
                       float speed);

// 1 - (1 - rate)^k with the rate in 0..1 and k = max(1, ceil(trunc(elapsed) / 3)): the
// per-frame rate of a 30 Hz frame applied over `elapsed` milliseconds.
float stepRate(float rate, float elapsed);

// Every element finite and the last element exactly 1.
bool isFiniteCameraMatrix(const Matrix44& m);

// Vector helpers of the camera contexts: differences and scales are directions (w 0), a
// point moved by a direction stays a point (w 1); dot and unit use x, y, z only.
inline Vector sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
inline Vector addPoint(const Vector& a, const Vector& d) { return Vector(a.x + d.x, a.y + d.y, a.z + d.z, 1.0f); }
inline Vector scaled(const Vector& v, float s) { return Vector(v.x * s, v.y * s, v.z * s, 0.0f); }
inline float dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector unit(const Vector& v) {
    Vector out;
    Vector(v.x, v.y, v.z, 0.0f).normalize3(out);
    return out;
}
inline float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace vireo::field::camera
