// Small joint and vector accessors the IK kinds share (inline: called per joint and step).
#pragma once
#include <cmath>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics::Detail {

inline Matrix44 WorldOf(Controller::IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    proxy->GetJointWorldMatrix(&m, joint);
    return m;
}

inline Matrix44 LocalOf(Controller::IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    proxy->GetJointLocalMatrix(&m, joint);
    return m;
}

inline std::int32_t JointOf(Controller::IJointObjectProxy* proxy, const unsigned char* record, std::size_t at) {
    return proxy->FindJoint(IKRecord::Name(record, at));
}

inline Matrix44 IdentityMatrix() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// Rows 0-2 with w 0, row 3 (0, 0, 0, 1).
inline Matrix44 RotationOnly(const Matrix44& m) {
    Matrix44 r = m;
    for (int i = 0; i < 3; ++i) r.row[i].w = 0.0f;
    r.row[3] = Vector(0, 0, 0, 1);
    return r;
}

// a applied first, then b (rotation rows only; row 3 (0, 0, 0, 1)).
inline Matrix44 Then(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    MultiplyRotation(out, b, a);
    out.row[3] = Vector(0, 0, 0, 1);
    return out;
}

inline Vector Sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
inline Vector Add3(const Vector& a, const Vector& b, float w) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, w); }
inline Vector Scale3(const Vector& v, float s, float w = 0.0f) { return Vector(v.x * s, v.y * s, v.z * s, w); }
inline Vector Unit3(const Vector& v) { return Normalize4(Vector(v.x, v.y, v.z, 0.0f)); }
inline float Length3(const Vector& v) { return std::sqrt(Dot3(v, v)); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A direction through m's 3x3 block.
inline Vector Through(const Matrix44& m, const Vector& d) {
    Vector out;
    m.transformDirection(out, Vector(d.x, d.y, d.z, 0.0f));
    out.w = 0.0f;
    return out;
}

// A length along a ground normal: divided by its y when that is above 1e-5, at most twice.
inline float AlongSlope(float length, float normalY) {
    return normalY > 1e-5f ? std::fmin(length / normalY, 2.0f * length) : length;
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics::Detail
