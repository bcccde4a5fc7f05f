// Geometry shared by the placed sounds, the obstructions and the listeners. Points are
// Math::Vector; only x, y and z count unless said.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Sd::Layout {

using Math::Vector;

// out = (p1 - p0) x (p2 - p0) normalised with the refined fast reciprocal square root;
// collinear points give a zero normal.
void TriangleNormal(const Vector& p0, const Vector& p1, const Vector& p2, Vector& out);

// The points are relative to the tested point and the normal comes from TriangleNormal of
// the same points: true when every edge (pi, pi+1), closing back to p0, has
// dot(pi x pi+1, normal) >= 0. A point on an edge is inside.
bool IsOriginInTriangle(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& normal);
bool IsOriginInQuad(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, const Vector& normal);

// The point of segment [a, b] nearest p (all four lanes interpolated); a zero-length segment
// gives a.
void ClosestPointOnSegment(const Vector& a, const Vector& b, const Vector& p, Vector& out);
// The same for the origin (a and b given relative to the caller's point): writes the nearest
// point and returns its length.
float DistanceToSegment(const Vector& a, const Vector& b, Vector& out);

}  // namespace Varn::Kiva::Engine::Sd::Layout
