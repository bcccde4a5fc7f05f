/*
 * Answers closest-point, intersection and overlap questions for points, segments, triangles, boxes
 * and capsules, working from its arguments alone. Larger tests are built from smaller ones: a
 * segment against a triangle first tries the sheared piercing test, then falls back on projected
 * ends and segment-to-edge distances, and an oriented box against a triangle becomes the
 * axis-aligned test in the box's frame. Triangle normals are left unnormalised, so code that uses
 * them either needs signs and ratios only or divides by the squared length. The overlap tests look
 * for a separating axis and count touching as overlap.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/VectorOps.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using namespace ops;

namespace {

// Follows the winding of the corners and has twice the triangle's area as its length; a triangle
// with no area gives the zero vector, which callers check through its squared length.
Vector RawNormal(const Triangle& t) { return Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0])); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Projections of the three points on an axis.
void Project3(const Vector& axis, const Vector& a, const Vector& b, const Vector& c, float& lo, float& hi) {
    const float x = Dot(axis, a), y = Dot(axis, b), z = Dot(axis, c);
    lo = std::min({x, y, z});
    hi = std::max({x, y, z});
}

}  // namespace

// Winding does not matter, since reversing the corners flips both the edge products and n. A
// triangle with no area has n = 0, so the strict comparison fails and the answer is false.
bool PointInTriangle(const Vector& p, const Triangle& t) {
    const Vector n = RawNormal(t);
    for (int i = 0; i < 3; ++i) {
        const Vector& s = t.p[i];
        const Vector& e = t.p[(i + 1) % 3];
        if (!(Dot(Cross(Sub(e, s), Sub(p, s)), n) > 0.0f)) return false;
    }
    return true;
}

bool PointInTriangleProjected(const Vector& p, const Triangle& t) {
    const Vector n = RawNormal(t);
    const float n2 = Length2(n);
    // Dividing by n2 makes up for the unnormalised normal. With n = (0, 0, 2) and p 3 above the
    // plane, the dot product is 6, the factor -6 / 4 = -1.5, and the point moves by -3 along z.
    if (n2 > 0.0f) return PointInTriangle(Along(p, n, -Dot(Sub(p, t.p[0]), n) / n2), t);
    return PointInTriangle(p, t);
}

// Finds which region of the triangle p projects into: a corner, an edge or the face. The tests
// depend on their order, as the face formula at the end holds only once the corners and edges are
// ruled out. For a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (1, -2, 0), d1 = 4, d3 = -12
// and vc = -128, so edge ab is chosen at 4 / 16, giving (1, 0, 0).
Vector ClosestPointOnTriangle(const Vector& p, const Triangle& t) {
    const Vector &a = t.p[0], &b = t.p[1], &c = t.p[2];
    const Vector ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return Point(a);
    const Vector bp = Sub(p, b);
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return Point(b);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return Along(a, ab, float(double(d1) / (double(d1) - d3)));
    const Vector cp = Sub(p, c);
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return Point(c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return Along(a, ac, float(double(d2) / (double(d2) - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return Along(b, Sub(c, b), float(double(d4 - d3) / (double(d4 - d3) + (d5 - d6))));
    // va, vb and vc are the unnormalised barycentric weights of a, b and c; dividing by their sum
    // makes them add up to 1.
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    return Point(Add(Add(a, Mul(ab, v)), Mul(ac, w)));
}

// Clamps p's coordinate on each box axis and rebuilds the point from the centre, so a point inside
// comes back unchanged apart from rounding. The axes must be unit length and the half extents not
// negative, as std::clamp needs -h <= h.
Vector ClosestPointInOrientedBox(const Vector& p, const OrientedBox& box) {
    const Vector d = Sub(p, box.centre);
    Vector q = Point(box.centre);
    for (int i = 0; i < 3; ++i) {
        const float h = box.half[i];
        const float c = std::clamp(Dot(d, box.axis[i]), -h, h);
        q = Along(q, box.axis[i], c);
    }
    return q;
}

// The sphere is solid: a point inside or on it is its own closest point. Outside, p moves the
// fraction (d - radius) / d towards the centre, so d = 5 and radius = 2 gives 3 / 5 of the way.
Vector ClosestPointOnSphere(const Vector& p, const Vector& centre, float radius) {
    const Vector toCentre = Sub(centre, p);
    const float d = Length(toCentre);
    if (d > radius) return Along(p, toCentre, (d - radius) / d);
    return Point(p);
}

// Reduces to a sphere centred at the nearest point of the core segment. When both ends coincide, t
// stays 0 and the capsule is the sphere around c.a.
Vector ClosestPointOnCapsule(const Vector& p, const Capsule& c) {
    const Vector axis = Sub(c.b, c.a);
    const float len2 = Length2(axis);
    const float t = len2 > 0.0f ? Dot(Sub(p, c.a), axis) / len2 : 0.0f;
    if (t <= 0.0f) return ClosestPointOnSphere(p, c.a, c.radius);
    if (t >= 1.0f) return ClosestPointOnSphere(p, c.b, c.radius);
    return ClosestPointOnSphere(p, Along(c.a, axis, t), c.radius);
}

float SegmentLengthSquared(const Segment& s) { return Distance2(s.b, s.a); }

float PointSegmentDistance(const Vector& p, const Segment& s) {
    return std::sqrt(Distance2(p, Math::closestPointOnSegment(p, s.a, s.b)));
}

// Minimises the distance over s and t, the fractions along the two segments. The end-point cases
// come first because the general formulas divide by the squared lengths a and e; a squared length
// below 1e-10 is treated as a point.
PointPair SegmentSegmentClosestPoints(const Segment& s1, const Segment& s2) {
    const Vector d1 = Sub(s1.b, s1.a), d2 = Sub(s2.b, s2.a), r = Sub(s1.a, s2.a);
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a - 1e-10f < 0.0f && e - 1e-10f < 0.0f) {
        // both degenerate
    } else if (a - 1e-10f < 0.0f) {
        t = Clamp01(f / e);
    } else {
        const float c = Dot(d1, r);
        if (e - 1e-10f < 0.0f) {
            s = Clamp01(-c / a);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel when the sine squared of the angle between them is at rounding level.
            s = denom > 1e-6f * a * e ? Clamp01((b * f - c * e) / denom) : 0.0f;
            // Best t for the s just chosen, including s = 0 for parallel segments.
            t = (b * s + f) / e;
            // Once t is clamped to an end, s no longer matches it and is solved again for that
            // end. Take (0, 0, 0)-(4, 0, 0) against (1, 1, 0)-(2, 2, 0): s = 0 gives t = -1, t
            // becomes 0, and s becomes 4 / 16, the point (1, 0, 0) under the second segment's
            // start.
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return PointPair{Along(s1.a, d1, s), Along(s2.a, d2, t)};
}

// Both lines are infinite, so neither parameter is clamped, and the directions need not be unit
// length. The numerators are formed in double because their products can nearly cancel.
PointPair LineLineClosestPoints(const Vector& pointA, const Vector& dirA, const Vector& pointB, const Vector& dirB) {
    const Vector r = Sub(pointA, pointB);
    const float a = Dot(dirA, dirA), b = Dot(dirA, dirB), c = Dot(dirB, dirB);
    const float d = Dot(dirA, r), e = Dot(dirB, r);
    const float D = a * c - b * b;
    if (D > 1e-10f) {
        const double s = (double(b) * e - double(c) * d) / D;
        const double t = (double(a) * e - double(b) * d) / D;
        return PointPair{Along(pointA, dirA, float(s)), Along(pointB, dirB, float(t))};
    }
    // For parallel lines no pair is unique: pointA is kept and projected onto line B. A zero dirB
    // leaves pointB itself.
    return PointPair{Point(pointA), Along(pointB, dirB, c > 0.0f ? e / c : 0.0f)};
}

ShearedSegment ShearSegment(const Segment& s) {
    // Watertight test: the corners, relative to the segment's start, are sheared so that the
    // segment runs along the axis of its largest component, and each edge function depends
    // on its own two corners only. Neighbours sharing an edge or a corner then agree on which
    // side the segment passes (a computed sign is exact or zero), so a segment through a
    // shared edge or corner always meets one of them, at any angle to the triangles.
    ShearedSegment r{};
    r.a[0] = s.a.x;
    r.a[1] = s.a.y;
    r.a[2] = s.a.z;
    const double d[3] = {double(s.b.x) - s.a.x, double(s.b.y) - s.a.y, double(s.b.z) - s.a.z};
    int kz = std::fabs(d[0]) > std::fabs(d[1]) ? 0 : 1;
    if (std::fabs(d[2]) > std::fabs(d[kz])) kz = 2;
    // Only a segment whose ends coincide has a zero largest component; returning here avoids
    // dividing by it below.
    r.valid = d[kz] != 0.0;
    if (!r.valid) return r;
    int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
    // Swapping the two other axes keeps the turning sense of the projected corners the same
    // whichever way the segment runs along kz.
    if (d[kz] < 0.0) std::swap(kx, ky);
    r.kx = kx;
    r.ky = ky;
    r.kz = kz;
    // The shear takes the segment onto the kz axis and sz scales its length there to 1. From the
    // origin to (1, 2, 4), kz = 2, sx = 0.25, sy = 0.5 and sz = 0.25, so the end lands at (0, 0,
    // 1) and a sheared z is a fraction of the segment.
    r.sx = d[kx] / d[kz];
    r.sy = d[ky] / d[kz];
    r.sz = 1.0 / d[kz];
    r.length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return r;
}

// Packs the corners as three consecutive floats, the layout the shared test reads, so single
// triangles and mesh triangles go through the same arithmetic. Either side of the triangle can be
// hit.
float SegmentTriangleIntersect(const Segment& s, const Triangle& t) {
    const float p0[3] = {t.p[0].x, t.p[0].y, t.p[0].z}, p1[3] = {t.p[1].x, t.p[1].y, t.p[1].z},
                p2[3] = {t.p[2].x, t.p[2].y, t.p[2].z};
    return ShearedSegmentTriangle(ShearSegment(s), reinterpret_cast<const unsigned char*>(p0),
                                  reinterpret_cast<const unsigned char*>(p1), reinterpret_cast<const unsigned char*>(p2));
}

// Gives one pair where the segment pierces the triangle, otherwise up to two, so that a segment
// lying along a face is held at two places. A segment in the triangle's plane is not reported as
// piercing and takes the second path.
SegmentTriangleResult SegmentTriangleClosestPoints(const Segment& s, const Triangle& t) {
    SegmentTriangleResult r{};
    const float e = SegmentTriangleIntersect(s, t);
    if (e >= 0.0f) {
        // e is a distance, not a fraction, hence the unit direction.
        const Vector q = Along(s.a, Unit(Sub(s.b, s.a)), e);
        r.pairs[0] = r.pairs[1] = PointPair{q, q};
        r.count = 1;
        return r;
    }
    PointPair kept[2];
    // Both are false for a triangle with no area, which leaves only the edge pairs to choose from.
    const bool inA = PointInTriangleProjected(s.a, t), inB = PointInTriangleProjected(s.b, t);
    const Vector n = RawNormal(t);
    const float n2 = Length2(n);
    auto project = [&](const Vector& p) {
        return n2 > 0.0f ? Along(p, n, -Dot(Sub(p, t.p[0]), n) / n2) : Point(p);
    };
    PointPair edges[3];
    float edgeD[3];
    for (int i = 0; i < 3; ++i) {
        edges[i] = SegmentSegmentClosestPoints(s, Segment{t.p[i], t.p[(i + 1) % 3]});
        edgeD[i] = Distance2(edges[i].first, edges[i].second);
    }
    int order[3] = {0, 1, 2};
    // Stable, so edges at equal distance keep their corner order and the result does not vary
    // between runs.
    std::stable_sort(order, order + 3, [&](int x, int y) { return edgeD[x] < edgeD[y]; });
    if (inA && inB) {
        kept[0] = PointPair{Point(s.a), project(s.a)};
        kept[1] = PointPair{Point(s.b), project(s.b)};
    } else if (inA || inB) {
        // Only one end lies over the face, so the second pair comes from the nearest edge.
        const Vector& end = inA ? s.a : s.b;
        kept[0] = PointPair{Point(end), project(end)};
        kept[1] = edges[order[0]];
    } else {
        kept[0] = edges[order[0]];
        kept[1] = edges[order[1]];
    }
    r.pairs[0] = kept[0];
    r.pairs[1] = kept[1];
    // Triangle points closer than 1e-3 (1e-6 squared) count as one contact: the first triangle
    // point stays, with whichever segment point is nearer to it. pairs[1] keeps its old content,
    // so readers must go by count.
    if (Distance2(kept[0].second, kept[1].second) < 1e-6f) {
        const Vector& tp = kept[0].second;
        const Vector& sp = Distance2(kept[0].first, tp) <= Distance2(kept[1].first, tp) ? kept[0].first : kept[1].first;
        r.pairs[0] = PointPair{sp, tp};
        r.count = 1;
    } else {
        r.count = 2;
    }
    return r;
}

// Starts from the two ends clamped into the box, then lets a box corner take over if it is closer
// to the segment.
std::int32_t SegmentAabbClosestFeature(const Segment& s, const Aabb& box, PointPair& out) {
    auto clamp = [&](const Vector& p) {
        return Vector(std::clamp(p.x, box.min.x, box.max.x), std::clamp(p.y, box.min.y, box.max.y),
                      std::clamp(p.z, box.min.z, box.max.z), 1.0f);
    };
    const Vector ca = clamp(s.a), cb = clamp(s.b);
    const float da = std::sqrt(Distance2(ca, s.a)), db = std::sqrt(Distance2(cb, s.b));
    std::int32_t kind;
    float best;
    // Ends at clearly different distances leave the nearer one as the feature. Equal distances, as
    // with a segment parallel to a face or with both ends inside, give kind 2 and both clamped
    // points.
    if (std::fabs(da - db) > 1e-6f) {
        kind = 1;
        out = da < db ? PointPair{Point(s.a), ca} : PointPair{Point(s.b), cb};
        best = std::min(da, db);
    } else {
        kind = 2;
        out = PointPair{ca, cb};
        best = da;
    }
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 is max x, min y, max z.
        const Vector c((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                       (i & 4) ? box.max.z : box.min.z, 1.0f);
        const Vector q = Math::closestPointOnSegment(c, s.a, s.b);
        const float d = std::sqrt(Distance2(c, q));
        // Strictly closer only, so a corner at the same distance does not turn a kind 2 result
        // into a single point.
        if (d < best) {
            best = d;
            kind = 1;
            out = PointPair{q, c};
        }
    }
    return kind;
}

// t is in multiples of direction, may be negative, and is left unwritten on false. For the plane y
// = 0, origin (0, 5, 0), direction (0, -1, 0) and r = 1, the front is at y = 4 and t = -4 / -1 =
// 4.
bool RayPlane(const Vector& plane, const Vector& direction, const Vector& origin, float r, float& t) {
    const float nd = Dot(plane, direction);
    if (std::fabs(nd) < 1e-4f * Length(direction)) return false;
    const Vector front = Sub(origin, Mul(plane, r));
    t = (-plane.w - Dot(plane, front)) / nd;
    return true;
}

namespace {

// Where the triangle crosses the plane of the other (signed distances d): its two ends.
void CrossingSegment(const Triangle& t, const float d[3], Vector& q0, Vector& q1) {
    // Each corner adds at most one point, so three slots are enough. Callers first rule out a
    // triangle wholly on one side, which guarantees at least one point; a triangle touching with a
    // single corner gives two equal ends.
    Vector found[3];
    int n = 0;
    for (int i = 0; i < 3 && n < 3; ++i) {
        const int j = (i + 1) % 3;
        if (d[i] == 0.0f) found[n++] = t.p[i];
        if ((d[i] < 0.0f && d[j] > 0.0f) || (d[i] > 0.0f && d[j] < 0.0f)) {
            // The crossing divides the edge in the ratio of the distances: d = 3 and -1 gives s =
            // 3 / 4.
            const float s = d[i] / (d[i] - d[j]);
            found[n++] = Along(t.p[i], Sub(t.p[j], t.p[i]), s);
        }
    }
    q0 = found[0];
    q1 = n > 1 ? found[1] : found[0];
}

// The distances are scaled by the length of n, which leaves signs and ratios intact. Values near
// zero are snapped to it so that a corner almost on the plane is handled as lying on it.
void SignedDistances(const Triangle& t, const Vector& n, const Vector& p, float d[3]) {
    for (int i = 0; i < 3; ++i) {
        d[i] = Dot(n, Sub(t.p[i], p));
        if (std::fabs(d[i]) < 1e-6f) d[i] = 0.0f;
    }
}

// A zero belongs to neither side, so a triangle touching the plane is not rejected.
bool OneSide(const float d[3]) {
    return (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) || (d[0] < 0.0f && d[1] < 0.0f && d[2] < 0.0f);
}

}  // namespace

TriangleTriangleResult TriangleTriangleIntersect(const Triangle& a, const Triangle& b) {
    TriangleTriangleResult r{};
    const Vector na = RawNormal(a), nb = RawNormal(b);
    float db[3], da[3];
    SignedDistances(b, na, a.p[0], db);
    if (OneSide(db)) return r;
    SignedDistances(a, nb, b.p[0], da);
    if (OneSide(da)) return r;
    // There is no single crossing line for coplanar triangles, so the test moves into the plane;
    // p0 and p1 carry no result in this case.
    if (da[0] == 0.0f && da[1] == 0.0f && da[2] == 0.0f) {
        r.coplanar = 1;
        r.hit = CoplanarTrianglesOverlap(a, b) ? 1 : 0;
        return r;
    }
    // Both crossing segments lie on the line shared by the two planes, so their overlap reduces to
    // comparing intervals along it.
    const Vector line = Cross(na, nb);
    Vector a0, a1, b0, b1;
    CrossingSegment(a, da, a0, a1);
    CrossingSegment(b, db, b0, b1);
    float ta0 = Dot(line, a0), ta1 = Dot(line, a1), tb0 = Dot(line, b0), tb1 = Dot(line, b1);
    if (ta0 > ta1) std::swap(ta0, ta1), std::swap(a0, a1);
    if (tb0 > tb1) std::swap(tb0, tb1), std::swap(b0, b1);
    if (ta1 < tb0 || tb1 < ta0) return r;
    r.hit = 1;
    // The overlap runs from the later start to the earlier end. Intervals 1 to 5 for a and 3 to 8
    // for b give b0 and a1.
    r.p0 = Point(ta0 > tb0 ? a0 : b0);
    r.p1 = Point(ta1 < tb1 ? a1 : b1);
    return r;
}

bool CoplanarTrianglesOverlap(const Triangle& a, const Triangle& b) {
    // Separating axes in the plane: the edge normals of both triangles, touching overlaps.
    const Vector n = RawNormal(a);
    const Triangle* tris[2] = {&a, &b};
    for (const Triangle* t : tris) {
        for (int i = 0; i < 3; ++i) {
            // Perpendicular to the edge and within the plane. The normal of a serves for both
            // triangles because they share the plane.
            const Vector axis = Cross(n, Sub(t->p[(i + 1) % 3], t->p[i]));
            float lo1, hi1, lo2, hi2;
            Project3(axis, a.p[0], a.p[1], a.p[2], lo1, hi1);
            Project3(axis, b.p[0], b.p[1], b.p[2], lo2, hi2);
            if (hi1 < lo2 || hi2 < lo1) return false;
        }
    }
    return true;
}

bool PlaneOverlapsAabb(const Aabb& box, const Vector& plane) {
    const Vector c((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f,
                   1.0f);
    const Vector e((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f,
                   0.0f);
    // The box's half width along the normal. The normal need not be unit length, as both sides of
    // the comparison scale with it. For a box from 0 to 2 on each axis and the plane x = 3, reach
    // is 1 and the distance 2: no overlap.
    const float reach = e.x * std::fabs(plane.x) + e.y * std::fabs(plane.y) + e.z * std::fabs(plane.z);
    return reach >= std::fabs(Dot(plane, c) + plane.w);
}

// Tries the three box axes, the nine products of box axes and triangle edges, then the triangle's
// plane. Working relative to the box centre makes the box's interval on an axis simply -r to r.
bool TriangleOverlapsAabb(const Aabb& box, const Triangle& t) {
    const Vector c((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f,
                   1.0f);
    const Vector h((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f,
                   0.0f);
    const Vector v[3] = {Sub(t.p[0], c), Sub(t.p[1], c), Sub(t.p[2], c)};
    for (int a = 0; a < 3; ++a) {
        const float lo = std::min({v[0][a], v[1][a], v[2][a]}), hi = std::max({v[0][a], v[1][a], v[2][a]});
        if (lo > h[a] || hi < -h[a]) return false;
    }
    const Vector axes[3] = {Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0)};
    for (int i = 0; i < 3; ++i) {
        const Vector edge = Sub(v[(i + 1) % 3], v[i]);
        for (const Vector& u : axes) {
            // An edge parallel to u gives a zero axis; lo, hi and r are then all 0 and nothing is
            // separated by it.
            const Vector axis = Cross(u, edge);
            float lo, hi;
            Project3(axis, v[0], v[1], v[2], lo, hi);
            const float r = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
            if (lo > r || hi < -r) return false;
        }
    }
    const Vector n = Cross(Sub(v[1], v[0]), Sub(v[2], v[0]));
    Vector plane = n;
    plane.w = -Dot(n, v[0]);
    // The plane was built from the shifted corners, so the box has to be centred on the origin as
    // well.
    const Aabb centred{Vector(-h.x, -h.y, -h.z, 1.0f), Vector(h.x, h.y, h.z, 1.0f)};
    return PlaneOverlapsAabb(centred, plane);
}

bool TriangleOverlapsOrientedBox(const OrientedBox& box, const Triangle& t) {
    Triangle local;
    for (int i = 0; i < 3; ++i) {
        const Vector d = Sub(t.p[i], box.centre);
        // The dot products are coordinates in the box's frame only if its axes are unit length and
        // perpendicular to each other.
        local.p[i] = Vector(Dot(d, box.axis[0]), Dot(d, box.axis[1]), Dot(d, box.axis[2]), 1.0f);
    }
    const Aabb b{Vector(-box.half.x, -box.half.y, -box.half.z, 1.0f), Vector(box.half.x, box.half.y, box.half.z, 1.0f)};
    return TriangleOverlapsAabb(b, local);
}

// Tries the three face axes of each box, then the nine products of their axes. One separating axis
// settles it, and the cheaper face axes go first.
bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
    const Vector d = Sub(b.centre, a.centre);
    auto separates = [&](const Vector& axis) {
        float ra = 0.0f, rb = 0.0f;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::fabs(Dot(a.axis[i], axis));
            rb += b.half[i] * std::fabs(Dot(b.axis[i], axis));
        }
        // Centre distance against the sum of both half widths along the axis. All terms scale with
        // the axis, so the edge products are not normalised, and a zero product from parallel axes
        // separates nothing.
        return std::fabs(Dot(d, axis)) - (ra + rb) > 0.0f;
    };
    for (int i = 0; i < 3; ++i)
        if (separates(a.axis[i]) || separates(b.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separates(Cross(a.axis[i], b.axis[j]))) return false;
    return true;
}

Segment TransformSegment(const Segment& s, const Matrix44& m) { return Segment{FromLocal(m, s.a), FromLocal(m, s.b)}; }

// The radius is carried over as it is; a scale in m would not reach it.
Capsule TransformCapsule(const Capsule& c, const Matrix44& m) {
    return Capsule{FromLocal(m, c.a), FromLocal(m, c.b), c.radius};
}

Vector TransformPlane(const Vector& point, const Vector& normal, const Matrix44& m) {
    const Vector p = FromLocal(m, point);
    // Normalised before the offset is taken, so that n . x + offset is a true distance.
    Vector n = Unit(DirFromLocal(m, normal));
    n.w = -Dot(n, p);
    return n;
}

// Needs a unit normal, since nothing is divided by its length. The sign of w is opposite to what
// TransformPlane returns. With normal (0, 1, 0), w = 2 and p at y = 5, the point moves by -3 to y
// = 2.
Vector ProjectPointOnPlane(const Vector& p, const Vector& plane) {
    return Along(p, plane, -(Dot(plane, p) - plane.w));
}

Vector CopyXyz(const Vector& v) { return Vector(v.x, v.y, v.z, 0.0f); }

// Links the caller's record into the list without copying it. Walking by the address of the link
// lets insertion at the head, in the middle or at the end share the same code.
void InsertHitSorted(HitLink** head, HitLink* record) {
    // Inserting the head again would walk past it and link it behind itself, closing the list into
    // a loop.
    if (*head == record) return;
    HitLink** at = head;
    while (*at && !((*at)->hit.distance > record->hit.distance)) at = &(*at)->next;
    // The walk stops at the first larger distance: 2 goes between 1 and 3, while another 3 goes
    // after the existing one.
    record->next = *at;
    *at = record;
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
