// Three-component vector steps shared by the constraint kinds (internal to the IK library).
// w is ignored on input; directions come out with w 0.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK::VectorOps {

namespace M = ::Varn::Kiva::Engine::Math;

inline float Dot(const M::Vector& a, const M::Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline M::Vector Sub(const M::Vector& a, const M::Vector& b) {
    return M::Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
inline M::Vector Cross(const M::Vector& a, const M::Vector& b) {
    return M::Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline M::Vector Point(const M::Vector& v) { return M::Vector(v.x, v.y, v.z, 1.0f); }

// False for a zero, infinite or non-number vector, leaving out unchanged.
inline bool UnitOf(const M::Vector& v, M::Vector& out) {
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(l2 > 0.0f) || std::isinf(l2)) return false;
    const float r = 1.0f / std::sqrt(l2);
    out = M::Vector(v.x * r, v.y * r, v.z * r, 0.0f);
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK::VectorOps
