// Small geometry helpers on Math::Vector shared by the physics detectors and the layout's
// collision bridge. Points carry w = 1.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Math {

// The projection of p onto the segment a-b with its parameter clamped to [0, 1] (w = 1); a
// segment of zero length gives a.
Vector closestPointOnSegment(const Vector& p, const Vector& a, const Vector& b);
// Unit vector of (p1 - p0) x (p2 - p0), w = 0 (refined reciprocal square root; a degenerate
// triangle gives non-finite lanes).
Vector triangleNormal(const Vector& p0, const Vector& p1, const Vector& p2);

}  // namespace Varn::Kiva::Engine::Math
