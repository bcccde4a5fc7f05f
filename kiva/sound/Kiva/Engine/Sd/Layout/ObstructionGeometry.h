// Small vector helpers the obstruction kinds share (x, y and z only).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Layout::ObstructionGeometry {

using Math::Vector;

// The inputs' w is ignored and the result's is 0, which marks a direction, not a point.
inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vector& a) { return std::sqrt(Dot(a, a)); }
inline Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// The result is a point, w 1. The parameter t counts lengths of direction: start x 1, direction x
// 2 and t 0.5 give x 2.
inline Vector Along(const Vector& start, const Vector& direction, float t) {
    return Vector(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z, 1.0f);
}
// A zero vector comes back as zero, since dividing by its length would give NaN.
inline Vector Normalised(const Vector& v) {
    const float l = Length(v);
    return l == 0.0f ? Vector(0.0f, 0.0f, 0.0f, 0.0f) : Vector(v.x / l, v.y / l, v.z / l, 0.0f);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout::ObstructionGeometry
