// The small geometric routines the detectors, the casts and the layout's box-triangle narrow
// phase share: closest points, intersection and overlap tests, a few transforms and the
// sorted hit list of the all-hits queries. Free functions on 16-byte vectors; they allocate
// nothing and keep no state. Dot products are over x, y, z; points come back with w = 1.
#pragma once
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using Aabb = ::Varn::Kiva::Engine::Math::Aabb;

struct Segment {
    Vector a, b;
};
struct Triangle {
    Vector p[3];
};
struct Capsule {
    Vector a, b;
    float radius;
};
struct OrientedBox {
    Vector centre;
    Vector half;
    Vector axis[3];  // unit rows
};
struct PointPair {
    Vector first;   // on the first object
    Vector second;  // on the second
};
struct SegmentTriangleResult {
    PointPair pairs[2];  // segment point, triangle point
    std::int32_t count;  // 1 or 2
};
struct TriangleTriangleResult {
    std::uint8_t hit;
    std::uint8_t coplanar;
    Vector p0, p1;  // the intersection segment (not coplanar)
};
// A work-list record of the all-hits queries.
struct HitLink {
    RaycastHit hit;
    HitLink* next;
};

// Strictly inside: a point on an edge is outside.
bool PointInTriangle(const Vector& p, const Triangle& t);
// The point first projected onto the triangle's plane (when the triangle is not degenerate).
bool PointInTriangleProjected(const Vector& p, const Triangle& t);
Vector ClosestPointOnTriangle(const Vector& p, const Triangle& t);
Vector ClosestPointInOrientedBox(const Vector& p, const OrientedBox& box);
Vector ClosestPointOnSphere(const Vector& p, const Vector& centre, float radius);
Vector ClosestPointOnCapsule(const Vector& p, const Capsule& c);
float SegmentLengthSquared(const Segment& s);
float PointSegmentDistance(const Vector& p, const Segment& s);
PointPair SegmentSegmentClosestPoints(const Segment& s1, const Segment& s2);
PointPair LineLineClosestPoints(const Vector& pointA, const Vector& dirA, const Vector& pointB, const Vector& dirB);
// Distance from s.a to where the segment pierces the triangle, or -1.
float SegmentTriangleIntersect(const Segment& s, const Triangle& t);
// The part of that test that depends on the segment alone, for one segment met against many
// triangles; a segment with no length leaves valid false.
struct ShearedSegment {
    double a[3];
    double sx, sy, sz;
    double length;
    int kx, ky, kz;
    bool valid;
};
ShearedSegment ShearSegment(const Segment& s);
// The same answer as SegmentTriangleIntersect for the corners given as three floats each
// (unaligned bytes, as a mesh binary holds them); inline, as the mesh rays call it per
// triangle met.
inline float ShearedSegmentTriangle(const ShearedSegment& s, const unsigned char* p0, const unsigned char* p1,
                                    const unsigned char* p2) {
    if (!s.valid) return -1.0f;
    const unsigned char* corner[3] = {p0, p1, p2};
    // Each coordinate is read straight from its corner: the axes are chosen per segment, and a
    // copy of the corners to index would only go through memory again.
    const auto at = [&](int i, int axis) {
        float f;
        std::memcpy(&f, corner[i] + 4 * axis, sizeof f);
        return double(f);
    };
    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i) {
        const double qz = at(i, s.kz) - s.a[s.kz];
        x[i] = (at(i, s.kx) - s.a[s.kx]) - s.sx * qz;
        y[i] = (at(i, s.ky) - s.a[s.ky]) - s.sy * qz;
        z[i] = s.sz * qz;
    }
    // Most triangles met are missed, and which ones is unpredictable: the three edge functions
    // are formed and their signs judged in one branch.
    const double u = x[2] * y[1] - y[2] * x[1];
    const double v = x[0] * y[2] - y[0] * x[2];
    const double w = x[1] * y[0] - y[1] * x[0];
    const bool negative = (u < 0.0) | (v < 0.0) | (w < 0.0), positive = (u > 0.0) | (v > 0.0) | (w > 0.0);
    if (negative & positive) return -1.0f;
    const double det = u + v + w;
    if (!(det != 0.0)) return -1.0f;
    const double along = (u * z[0] + v * z[1] + w * z[2]) / det;  // fraction of the segment
    if (!(along >= 0.0 && along <= 1.0)) return -1.0f;
    return float(along * s.length);
}

SegmentTriangleResult SegmentTriangleClosestPoints(const Segment& s, const Triangle& t);
// Kind 1: one point pair (segment point, box point); kind 2: the segment clamped into the box.
std::int32_t SegmentAabbClosestFeature(const Segment& s, const Aabb& box, PointPair& out);
// Plane n . x + w = 0; the sphere front origin - r n. False when the direction runs along
// the plane (|n . direction| < 1e-4 |direction|).
bool RayPlane(const Vector& plane, const Vector& direction, const Vector& origin, float r, float& t);
TriangleTriangleResult TriangleTriangleIntersect(const Triangle& a, const Triangle& b);
bool CoplanarTrianglesOverlap(const Triangle& a, const Triangle& b);
// Touching counts as overlap in the three box tests.
bool TriangleOverlapsAabb(const Aabb& box, const Triangle& t);
bool TriangleOverlapsOrientedBox(const OrientedBox& box, const Triangle& t);
bool PlaneOverlapsAabb(const Aabb& box, const Vector& plane);
bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b);
Segment TransformSegment(const Segment& s, const Matrix44& m);
Capsule TransformCapsule(const Capsule& c, const Matrix44& m);
// Plane {point; normal} in, (unit normal, offset of n . x + offset = 0) out.
Vector TransformPlane(const Vector& point, const Vector& normal, const Matrix44& m);
// The plane here is n . x = w.
Vector ProjectPointOnPlane(const Vector& p, const Vector& plane);
Vector CopyXyz(const Vector& v);
// Ascending distance; equal distances keep their insertion order.
void InsertHitSorted(HitLink** head, HitLink* record);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
