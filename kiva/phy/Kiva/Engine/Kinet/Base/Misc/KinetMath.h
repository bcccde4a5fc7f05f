// The vector and rotation helpers the cloth and IK solvers share: refined reciprocal and
// reciprocal square root, normalising, rotation products and blends, the rotation between
// two directions and the angle wrap. Row-vector matrices (rows 0-2 the rotated axes).
#pragma once
#include <cmath>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet {

using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

// Estimate refined by one Newton step.
float RefinedReciprocal(float v);
inline float RefinedRsqrt(float v) {
    const float r = 1.0f / std::sqrt(v);
    return r + r * 0.5f * (1.0f - v * r * r);
}

// Inline: the solvers call them per particle and iteration.
inline float Dot4(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Cross3(const Vector& a, const Vector& b, float w = 0.0f);
// v times the refined reciprocal square root of its four-lane squared length; a zero vector
// comes back unchanged.
inline Vector Normalize4(const Vector& v) {
    const float s = Dot4(v, v);
    if (s == 0.0f) return v;
    const float r = RefinedRsqrt(s);
    return Vector(v.x * r, v.y * r, v.z * r, v.w * r);
}

// out rotation rows = B x A (apply B, then A); out translation row = A's.
void MultiplyRotation(Matrix44& out, const Matrix44& a, const Matrix44& b);
// Unit quaternion (x, y, z, w) of rows 0-2 by the trace method.
Vector QuaternionFromRotation(const Matrix44& m);
// Rows of a unit quaternion; row 3 = (0, 0, 0, 1).
void RotationFromQuaternion(Matrix44& out, const Vector& q);
// Rotation by angle about a unit axis, row 3 = (0, 0, 0, 1).
void RotationAboutAxis(Matrix44& out, const Vector& axis, float angle);

// Normalised p + t (q - p), with q negated first when p . q < 0.
void kinetNlerpQuaternion(Vector& out, const Vector& p, const Vector& q, float t);
// The blend of the rotation parts of current and target by t; row 3 = (0, 0, 0, 1).
void kinetNlerpRotation(Matrix44& out, const Matrix44& current, const Matrix44& target, float t);

// The rotation turning unit `from` onto unit `to` about their cross product. Opposite
// directions give a half turn about an axis perpendicular to `from` (never a reflection);
// a zero input gives the identity.
void RotationBetween(Matrix44& out, const Vector& from, const Vector& to);

// The spherical blend of the rotation parts of from (w 0) and to (w 1) along the shorter arc,
// linear and renormalised when the two are within |dot| 0.999; row 3 = (0, 0, 0, 1).
Matrix44& BlendRotation(Matrix44& out, const Matrix44& from, const Matrix44& to, float w);
// Rotation about x by ax, then y by ay, then z by az (row vectors); row 3 = (0, 0, 0, 1).
Matrix44& EulerRotationXYZ(Matrix44& out, float ax, float ay, float az);

// x - 2pi trunc((x + pi sign(x)) / 2pi): into [-pi, pi]; pi maps to -pi and -pi to pi.
float WrapAngle(float x);

}  // namespace Varn::Kiva::Engine::Kinet
