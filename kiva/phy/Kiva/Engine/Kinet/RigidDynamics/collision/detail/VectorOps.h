// Three-lane vector arithmetic for the detectors (w of results as each says). Internal.
#pragma once
#include <cmath>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::ops {

inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
inline Vector Add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 0.0f); }
inline Vector Mul(const Vector& a, float s) { return Vector(a.x * s, a.y * s, a.z * s, 0.0f); }
// a + s b as a point (w = 1).
inline Vector Along(const Vector& a, const Vector& b, float s) {
    return Vector(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, 1.0f);
}
inline Vector Point(const Vector& a) { return Vector(a.x, a.y, a.z, 1.0f); }
inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline float Length2(const Vector& a) { return Dot(a, a); }
inline float Length(const Vector& a) { return std::sqrt(Dot(a, a)); }
inline float Distance2(const Vector& a, const Vector& b) { return Length2(Sub(a, b)); }
// Unit vector through a refined reciprocal square root; w = 0.
inline Vector Unit(const Vector& a) {
    const float l2 = Dot(a, a);
    const float e = 1.0f / std::sqrt(l2);
    return Mul(a, e * (1.5f - 0.5f * l2 * e * e));
}
// The point in the frame of m (rows 0-2 orthonormal), relative to row 3.
inline Vector ToLocal(const Matrix44& m, const Vector& p) {
    const Vector d = Sub(p, m[3]);
    return Vector(Dot(d, m[0]), Dot(d, m[1]), Dot(d, m[2]), 1.0f);
}
inline Vector DirToLocal(const Matrix44& m, const Vector& d) {
    return Vector(Dot(d, m[0]), Dot(d, m[1]), Dot(d, m[2]), 0.0f);
}
inline Vector FromLocal(const Matrix44& m, const Vector& p) {
    return Vector(p.x * m[0].x + p.y * m[1].x + p.z * m[2].x + m[3].x,
                  p.x * m[0].y + p.y * m[1].y + p.z * m[2].y + m[3].y,
                  p.x * m[0].z + p.y * m[1].z + p.z * m[2].z + m[3].z, 1.0f);
}
inline Vector DirFromLocal(const Matrix44& m, const Vector& d) {
    return Vector(d.x * m[0].x + d.y * m[1].x + d.z * m[2].x, d.x * m[0].y + d.y * m[1].y + d.z * m[2].y,
                  d.x * m[0].z + d.y * m[1].z + d.z * m[2].z, 0.0f);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::ops
