/*
 * Answers point, ray and segment queries against spheres, boxes, cylinders, capsules and rounded
 * boxes, and finds one mean contact for overlapping solids. Queries on an oriented box carry the
 * input into the box's own frame, run the axis-aligned code there and turn the result back, so box
 * matrices must be rigid. The segment tests build on each other: a rounded box falls back on
 * capsules, and a capsule on spheres and a cylinder. The overlap tests sum the crossings those
 * segment tests find along box edges. Nothing is kept between calls; results leave through the
 * reference parameters and the return value.
 */
#include <util/lib_gf/Intersect.h>

#include <cmath>
#include <initializer_list>

namespace Gf {
namespace {

// The w component tells directions from points: differences and scaled vectors get 0, while add3
// and point3 give 1 whatever w their operands had.
Vector sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vector add3(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
Vector mul3(const Vector& a, float s) { return Vector(a.x * s, a.y * s, a.z * s, 0.0f); }
Vector point3(const Vector& a) { return Vector(a.x, a.y, a.z, 1.0f); }

Vector fastNormalized(const Vector& v) {
    Vector r;
    v.normalize3Fast(r);
    return r;
}

// Reciprocal estimate refined by one Newton step.
float refinedReciprocal(float v) {
    const float e = 1.0f / v;
    return e * (2.0f - v * e);
}

Vector toLocal(const Matrix44& inverse, const Vector& p) {
    Vector r;
    inverse.transformVector(r, point3(p));
    return r;
}

// One bit per face the point lies beyond, a pair of bits per axis. (1.5, 0, -2) gives 1 | 32 = 33.
// A coordinate of exactly 1 or -1 sets no bit, so the surface counts as inside.
std::uint32_t outcode(const Vector& p) {
    std::uint32_t c = 0;
    if (p.x > 1.0f) c |= 1u;
    if (p.x < -1.0f) c |= 2u;
    if (p.y > 1.0f) c |= 4u;
    if (p.y < -1.0f) c |= 8u;
    if (p.z > 1.0f) c |= 16u;
    if (p.z < -1.0f) c |= 32u;
    return c;
}

// The segment against [-1, 1]^3 in box units. Writes the clamped crossing point and the
// face normal.
bool segmentUnitBox(Vector& hit, Vector& normal, const Vector& a, const Vector& b, bool insideOut) {
    const std::uint32_t codeA = outcode(a);
    // Bits that differ mark face planes with the two ends on opposite sides. Both ends inside, or
    // both beyond the same faces, leave 0 and need no further work.
    const std::uint32_t crossed = codeA ^ outcode(b);
    if (crossed == 0) return false;

    struct Face {
        std::uint32_t bit;
        int axis;
        float plane;
    };
    // Order matters: on equal t the later face wins.
    static const Face kFaces[6] = {{16u, 2, 1.0f}, {4u, 1, 1.0f}, {1u, 0, 1.0f},
                                   {32u, 2, -1.0f}, {8u, 1, -1.0f}, {2u, 0, -1.0f}};
    // Both bits of an axis, masked out when a crossing on that axis is checked against the other
    // two.
    static const std::uint32_t kAxisBits[3] = {3u, 12u, 48u};
    float best = 1.0f;
    bool found = false;
    Vector bestPoint;
    int bestAxis = 0;
    float bestSign = 0.0f;
    for (const Face& f : kFaces) {
        if ((crossed & f.bit) == 0) continue;
        const float den = b[f.axis] - a[f.axis];
        if (den == 0.0f) continue;
        const float t = (f.plane - a[f.axis]) / den;
        // Keeps the crossing nearest to a. From (-3, 0, 0) to (3, 0, 0) the face x = 1 gives t =
        // 4/6 first, then x = -1 gives t = 2/6 and replaces it, so the entry face is reported.
        if (t > best) continue;
        Vector q(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), 1.0f);
        // Puts the point exactly on the plane, free of the rounding in t.
        q[f.axis] = f.plane;
        if ((outcode(q) & ~kAxisBits[f.axis]) != 0) continue;  // beyond the face's edges
        best = t;
        found = true;
        bestPoint = q;
        bestAxis = f.axis;
        bestSign = f.plane;
    }
    if (!found) return false;
    // A start inside the box meets the face on its way out, where the normal still points outward;
    // insideOut turns it back towards the start. Starts outside are not affected.
    if (insideOut && codeA == 0) bestSign = -bestSign;
    for (int i = 0; i < 3; ++i) {
        if (bestPoint[i] > 1.0f) bestPoint[i] = 1.0f;
        if (bestPoint[i] < -1.0f) bestPoint[i] = -1.0f;
    }
    hit = bestPoint;
    normal = Vector(0, 0, 0, 0);
    normal[bestAxis] = bestSign;
    return true;
}

// Shared body of the box segment tests; m null means the box sits at the origin.
bool segmentBox(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& e,
                const Matrix44* m, bool insideOut) {
    const Vector centre = m != nullptr ? m->row[3] : Vector(0, 0, 0, 1);
    const Vector mid(0.5f * (p0.x + p1.x), 0.5f * (p0.y + p1.y), 0.5f * (p0.z + p1.z), 1.0f);
    // Cheap rejection before the matrix is inverted: a sphere around the segment against a sphere
    // around the box, whose radius is the half diagonal length3(e).
    if (mid.distance3(centre) > 0.5f * p0.distance3(p1) + length3(e)) return false;

    Vector a = point3(p0), b = point3(p1);
    if (m != nullptr) {
        Matrix44 inverse;
        invertRigid(inverse, *m);
        a = toLocal(inverse, p0);
        b = toLocal(inverse, p1);
    }
    // Dividing by the half extents turns the box into the unit cube. No component of e may be 0,
    // since its reciprocal comes out as NaN. The scaling keeps fractions along the segment, so the
    // first crossing in the cube is also the first in the world.
    const Vector inv(refinedReciprocal(e.x), refinedReciprocal(e.y), refinedReciprocal(e.z), 1.0f);
    a = Vector(a.x * inv.x, a.y * inv.y, a.z * inv.z, 1.0f);
    b = Vector(b.x * inv.x, b.y * inv.y, b.z * inv.z, 1.0f);

    Vector unitHit, unitNormal;
    if (!segmentUnitBox(unitHit, unitNormal, a, b, insideOut)) return false;
    // The hit has to be scaled back by e, but the normal does not: it lies along one axis, and
    // scaling per axis leaves that direction alone.
    const Vector local(unitHit.x * e.x, unitHit.y * e.y, unitHit.z * e.z, 1.0f);
    if (m != nullptr) {
        m->transformVector(hit, local);
        hit.w = 1.0f;
        m->transformDirection(normal, unitNormal);
    } else {
        hit = local;
        normal = unitNormal;
    }
    return true;
}

// False for NaN too, as both comparisons fail, so a fraction that could not be computed counts as
// a miss.
bool withinUnit(float f) { return f >= 0.0f && f <= 1.0f; }

// Accumulates the crossing points and normals of the edge tests of the overlap tests.
struct ContactSum {
    Vector point{0, 0, 0, 0};
    Vector normal{0, 0, 0, 0};
    int count = 0;

    void add(const Vector& p, const Vector& n) {
        point = Vector(point.x + p.x, point.y + p.y, point.z + p.z, 0.0f);
        normal = Vector(normal.x + n.x, normal.y + n.y, normal.z + n.z, 0.0f);
        if (count == 0) firstNormal = n;
        ++count;
    }
    // Divides by count, so at least one crossing must have been added; the overlap tests return
    // before this when there is none.
    void write(Vector& outPoint, Vector& outNormal) const {
        const float k = 1.0f / static_cast<float>(count);
        outPoint = Vector(point.x * k, point.y * k, point.z * k, 1.0f);
        // Opposite crossings can cancel; then the first one speaks for all.
        const Vector n = dot3(normal, normal) > 1e-12f ? normal : firstNormal;
        outNormal = fastNormalized(Vector(n.x, n.y, n.z, 0.0f));
    }
    Vector firstNormal{0, 0, 0, 0};
};

}  // namespace

// Corner pairs that differ in one index bit, matching the numbering in boxCorners. Corners 1 and 5
// differ in bit 4, so that edge runs along z. Changing either side alone breaks the overlap tests.
const int BoxEdgeTable[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                 {7, 6}, {6, 4}, {1, 5}, {3, 7}, {0, 4}, {2, 6}};

void boxCorners(Vector out[8], const Matrix44& m, const Vector& e) {
    // A set bit selects the negative side: bit 1 for x, bit 2 for y, bit 4 for z. Corner 5 is
    // therefore (-e.x, e.y, -e.z) before the transform.
    for (int i = 0; i < 8; ++i) {
        const Vector local((i & 1) ? -e.x : e.x, (i & 2) ? -e.y : e.y, (i & 4) ? -e.z : e.z, 1.0f);
        m.transformVector(out[i], local);
        out[i].w = 1.0f;
    }
}

bool pointInAabb(const Vector& p, const Vector& min, const Vector& max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

bool pointInBox(const Vector& p, const Vector& e, const Matrix44& m) {
    // Points outside the sphere through the corners are dropped before the costlier inverse; the
    // test compares squares, so no root is needed.
    if (p.distanceSquared3(m.row[3]) > dot3(e, e)) return false;
    Matrix44 inverse;
    invertRigid(inverse, m);
    const Vector local = toLocal(inverse, p);
    return std::fabs(local.x / e.x) <= 1.0f && std::fabs(local.y / e.y) <= 1.0f &&
           std::fabs(local.z / e.z) <= 1.0f;
}

bool pointInCylinder(const Vector& p, const Vector& a, const Vector& b, float r) {
    // Two conditions make the solid: within r of the endless axis line, and a parameter along a to
    // b from 0 to 1. The end planes count as inside.
    const Vector axis = sub3(b, a);
    if (distancePointLine(p, a, axis) > r) return false;
    return withinUnit(lineParameter(p, a, axis));
}

void nearestOnSphere(Vector& point, Vector& normal, const Vector& p, const Vector& c, float r) {
    // Works from either side of the surface, pushing an inner point outward along its radius. A
    // point at the centre has no radius to follow, so the result then rests on how normalize3Fast
    // treats a zero vector.
    const Vector u = fastNormalized(sub3(p, c));
    point = add3(c, mul3(u, r));
    normal = Vector(u.x, u.y, u.z, 0.0f);
}

bool nearestOnAabb(Vector& point, Vector& normal, const Vector& p, const Vector& min, const Vector& max) {
    if (pointInAabb(p, min, max)) {
        // Distances to the three min faces, then the three max faces, so face % 3 is the axis and
        // face < 3 means the min side. In a box from 0 to 10, (9, 5, 5) has its least distance, 1,
        // at index 3 and moves to (10, 5, 5) with normal +x. Ties go to the lower index.
        const float dist[6] = {p.x - min.x, p.y - min.y, p.z - min.z, max.x - p.x, max.y - p.y, max.z - p.z};
        int face = 0;
        for (int i = 1; i < 6; ++i) {
            if (dist[i] < dist[face]) face = i;
        }
        const int axis = face % 3;
        point = point3(p);
        point[axis] = face < 3 ? min[axis] : max[axis];
        normal = Vector(0, 0, 0, 1);
        normal[axis] = face < 3 ? -1.0f : 1.0f;
        return true;
    }
    // Counts the axes that needed no clamping. Two means the nearest point lies on a face and the
    // result is true; one means an edge and none a corner, both false. For a box from 0 to 10,
    // (12, 5, 5) gives true and (12, 12, 5) false.
    int insideAxes = 0;
    Vector q = point3(p);
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min[i]) {
            q[i] = min[i];
        } else if (p[i] > max[i]) {
            q[i] = max[i];
        } else {
            ++insideAxes;
        }
    }
    point = q;
    normal = fastNormalized(sub3(p, q));  // zero on the axes where p was inside
    normal.w = 1.0f;
    return insideAxes >= 2;
}

bool nearestOnBox(Vector& point, Vector& normal, const Vector& p, const Matrix44& m, const Vector& e) {
    Matrix44 inverse;
    invertRigid(inverse, m);
    const Vector local = toLocal(inverse, p);
    Vector localPoint, localNormal;
    // In its own frame the box spans -e to e. The return value keeps its meaning: false when the
    // nearest point is on an edge or corner.
    const bool onFace = nearestOnAabb(localPoint, localNormal, local, Vector(-e.x, -e.y, -e.z, 1), point3(e));
    m.transformVector(point, point3(localPoint));
    point.w = 1.0f;
    m.transformDirection(normal, Vector(localNormal.x, localNormal.y, localNormal.z, 0.0f));
    return onFace;
}

bool nearestOnCylinder(Vector& point, Vector& normal, const Vector& p, const Vector& a, const Vector& b,
                       float r) {
    const Vector axis = sub3(b, a);
    const Vector dir = fastNormalized(axis);
    const float len = length3(axis);
    // dir has unit length, so t is a distance along the axis from a, to be compared with len, and
    // d is the distance from the axis.
    const float t = dot3(sub3(p, a), dir);
    const Vector foot = add3(a, mul3(dir, t));
    const float d = p.distance3(foot);

    auto capOrRim = [&](const Vector& end, float along, float sign) {
        // Beyond an end, a point within the radius drops straight onto the cap; otherwise the rim
        // is nearest, the normal leans from the rim towards p and the result is false. With a =
        // (0, 0, 0), b = (0, 10, 0) and r = 2, (1, 12, 0) lands on (1, 10, 0), while (5, 12, 0)
        // lands on the rim at (2, 10, 0).
        if (d < r) {
            point = add3(p, mul3(dir, along));
            normal = mul3(dir, sign);
            return true;
        }
        const Vector rel = sub3(p, end);
        const Vector radial = sub3(rel, mul3(dir, dot3(rel, dir)));
        point = add3(end, mul3(fastNormalized(radial), r));
        normal = fastNormalized(sub3(p, point));
        return false;
    };
    if (t < 0.0f) return capOrRim(a, -t, -1.0f);
    if (t > len) return capOrRim(b, len - t, 1.0f);
    // Any p that projects between the ends is answered with the side surface, a p inside the
    // cylinder included.
    normal = fastNormalized(sub3(p, foot));
    point = add3(foot, mul3(normal, r));
    return true;
}

bool intersectRaySphere(Vector& nearPoint, Vector& farPoint, const Vector& origin, const Vector& dir,
                        const Vector& c, float r) {
    const Vector oc = sub3(origin, c);
    // Coefficients of |origin + t * dir - c|^2 = r^2. Because qa is kept, dir need not have unit
    // length.
    const float qa = dot3(dir, dir);
    const float qb = 2.0f * dot3(dir, oc);
    const float qc = dot3(oc, oc) - r * r;
    float vertex, half;
    const bool real = solveQuadratic(vertex, half, qa, qb, qc);
    const float t1 = vertex + half, t2 = vertex - half;
    // Near means the smaller |t|, which may be behind the origin: roots 3 and -1 make -1 the near
    // one. Both points are written even when the result is false, so test the result before using
    // them.
    const float tn = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
    const float tf = tn == t1 ? t2 : t1;
    nearPoint = add3(origin, mul3(dir, tn));
    farPoint = add3(origin, mul3(dir, tf));
    return real;
}

bool intersectSegmentAabb(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& e,
                          bool insideOut) {
    return segmentBox(hit, normal, p0, p1, e, nullptr, insideOut);
}

bool intersectSegmentBox(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& e,
                         const Matrix44& m, bool insideOut) {
    return segmentBox(hit, normal, p0, p1, e, &m, insideOut);
}

bool intersectSegmentSphere(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& c,
                            float r) {
    const Vector dir = fastNormalized(sub3(p1, p0));
    const Vector mid(0.5f * (p0.x + p1.x), 0.5f * (p0.y + p1.y), 0.5f * (p0.z + p1.z), 1.0f);
    // The extra 0.1 is slack that keeps rounding from rejecting a grazing segment here; the tests
    // below decide exactly.
    if (mid.distance3(c) > 0.5f * p0.distance3(p1) + r + 0.1f) return false;
    if (distancePointLine(c, p0, dir) > r) return false;
    Vector nearPoint, farPoint;
    if (!intersectRaySphere(nearPoint, farPoint, p0, dir, c, r)) return false;

    const float r2 = r * r;
    Vector h;
    if (p0.distanceSquared3(c) < r2) {
        if (p1.distanceSquared3(c) < r2) return false;  // wholly inside
        // From inside, the near root may lie behind p0, and then the way out is the far one. With
        // r = 2 around the origin, going from (1, 0, 0) towards (-5, 0, 0) gives near (2, 0, 0),
        // behind the start, so the hit is (-2, 0, 0).
        h = signedFraction(nearPoint, p0, p1) < 0.0f ? farPoint : nearPoint;
    } else {
        // From outside, the near root is the entry point, and it counts only if it falls on the
        // segment itself.
        if (!withinUnit(signedFraction(nearPoint, p0, p1))) return false;
        h = nearPoint;
    }
    hit = point3(h);
    normal = fastNormalized(sub3(h, c));
    return true;
}

bool intersectSegmentCylinder(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& a,
                              const Vector& b, float r) {
    const Vector u = fastNormalized(sub3(p1, p0));
    const Vector n = fastNormalized(sub3(b, a));
    const Vector centre(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z), 1.0f);
    const Vector mid(0.5f * (p0.x + p1.x), 0.5f * (p0.y + p1.y), 0.5f * (p0.z + p1.z), 1.0f);
    // Two rejections before the line-to-line work: the segment's line against the sphere around
    // the whole cylinder, then the segment's middle against the axis line, again with a slack of
    // 0.1.
    if (distancePointLine(centre, p0, u) > std::sqrt(a.distanceSquared3(b) * 0.25f + r * r)) return false;
    if (distancePointLine(mid, a, n) > 0.5f * p0.distance3(p1) + r + 0.1f) return false;
    Vector c0, c1;
    // d is the gap between the two endless lines and c0 the point on the segment's line where it
    // occurs. Returning when d > r also keeps the square root further down from a negative
    // argument.
    const float d = closestPointsBetweenLines(p0, u, a, n, c0, c1);
    if (d > r) return false;

    auto capHit = [&](const Vector& end, float sign) {
        Vector plane, q;
        makePlane(plane, end, n);
        intersectRayPlane(q, plane, p0, u);
        if (q.distance3(end) > r || !withinUnit(signedFraction(q, p0, p1))) return false;
        hit = point3(q);
        normal = mul3(n, sign);
        return true;
    };
    // A cap is tried only when the segment starts at or beyond that end. Caps come before the side
    // because from there a crossing of the cap is the entry. A failed capHit leaves hit and normal
    // untouched.
    if (dot3(sub3(p0, a), n) <= 0.0f && capHit(a, -1.0f)) return true;
    if (dot3(sub3(p0, b), n) >= 0.0f && capHit(b, 1.0f)) return true;

    // w is the part of u across the axis. Seen along the axis, the line cuts a chord of half
    // length sqrt(r * r - d * d); dividing by the length of w turns that into a distance along u.
    // With r = 5, d = 3 and w of length 0.5, the half chord is 4 and s is 8.
    const Vector w = sub3(u, mul3(n, dot3(u, n)));
    const float s = std::sqrt(r * r - d * d) / length3(w);
    const Vector axis = sub3(b, a);
    // The minus sign gives the entry and is tried first; the exit is used when the entry is off
    // the segment or past the ends, as for a start inside.
    for (float sign : {-1.0f, 1.0f}) {
        const Vector q = add3(c0, mul3(u, sign * s));
        if (!withinUnit(signedFraction(q, p0, p1))) continue;
        if (!withinUnit(lineParameter(q, a, axis))) continue;
        const Vector rel = sub3(q, a);
        hit = q;
        normal = fastNormalized(sub3(rel, mul3(n, dot3(rel, n))));
        return true;
    }
    return false;
}

bool intersectSegmentCapsule(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Vector& a,
                             const Vector& b, float r) {
    const Vector axis = sub3(b, a);
    // Sphere hits go to locals first, so one that is turned down does not reach the caller's
    // outputs.
    Vector h, n;
    // Only the half of the sphere beyond a belongs to the capsule's surface, hence a parameter of
    // at most 0; at b it is at least 1. The inner halves lie within the cylinder tested last.
    if (intersectSegmentSphere(h, n, p0, p1, a, r) && lineParameter(h, a, axis) <= 0.0f) {
        hit = h;
        normal = n;
        return true;
    }
    if (intersectSegmentSphere(h, n, p0, p1, b, r) && lineParameter(h, a, axis) >= 1.0f) {
        hit = h;
        normal = n;
        return true;
    }
    return intersectSegmentCylinder(hit, normal, p0, p1, a, b, r);
}

bool intersectSegmentRoundedAabb(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, float r,
                                 const Vector& e) {
    // e is the core box and r the rounding radius. The sharp box grown by r encloses the rounded
    // one, so it serves as a first test and its hit tells which part of the surface to examine.
    const Vector grown(e.x + r, e.y + r, e.z + r, e.w);
    Vector start = point3(p0);
    Vector h, n;
    if (!intersectSegmentAabb(h, n, start, p1, grown, false)) {
        // No crossing leaves either a miss or both ends within the grown box. Only the second
        // case, with the start outside the core, is tried again, and the moved start then also
        // serves the capsule tests.
        const bool inGrown = pointInAabb(start, Vector(-grown.x, -grown.y, -grown.z, 0), grown);
        const bool inBox = pointInAabb(start, Vector(-e.x, -e.y, -e.z, 0), e);
        if (!inGrown || inBox) return false;
        // Starting in the rounded shell: step back so the segment crosses the grown box.
        start = add3(start, mul3(fastNormalized(sub3(start, p1)), r));
        if (!intersectSegmentAabb(h, n, start, p1, grown, false)) return false;
    }

    // Counts the axes on which the hit lies within the core. With e = (2, 2, 2) and r = 1, (3, 1,
    // 1) has two and is on a flat face, (3, 2.5, 0) has one and is by an edge along z, and (3,
    // 2.5, 2.5) has none and is by a corner.
    int inSlab = 0, freeAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (h[i] * h[i] < e[i] * e[i]) {
            ++inSlab;
            freeAxis = i;
        }
    }
    if (inSlab >= 2) {
        hit = h;
        normal = n;
        return true;
    }
    Vector corner(h.x < 0.0f ? -e.x : e.x, h.y < 0.0f ? -e.y : e.y, h.z < 0.0f ? -e.z : e.z, 1.0f);
    // freeAxis is the only axis in the slab here, so it is the direction of the edge, which
    // becomes a capsule of radius r.
    if (inSlab == 1) {
        Vector ea = corner, eb = corner;
        ea[freeAxis] = -e[freeAxis];
        eb[freeAxis] = e[freeAxis];
        return intersectSegmentCapsule(hit, normal, start, p1, ea, eb, r);
    }
    // Near a corner the segment may still touch any of the three edges that meet there, so each is
    // tried as a capsule and the first hit is returned.
    for (int i = 0; i < 3; ++i) {
        Vector other = corner;
        other[i] = -other[i];
        if (intersectSegmentCapsule(hit, normal, start, p1, corner, other, r)) return true;
    }
    return false;
}

bool intersectSegmentRoundedBox(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, float r,
                                const Vector& e, const Matrix44& m) {
    Matrix44 inverse;
    invertRigid(inverse, m);
    Vector h, n;
    // r is passed on unscaled, which holds only because m is rigid.
    if (!intersectSegmentRoundedAabb(h, n, toLocal(inverse, p0), toLocal(inverse, p1), r, e)) return false;
    m.transformVector(hit, point3(h));
    hit.w = 1.0f;
    m.transformDirection(normal, Vector(n.x, n.y, n.z, 0.0f));
    normal.w = 0.0f;
    return true;
}

bool boxCornersInBox(Vector& point, Vector& normal, const Matrix44& ma, const Vector& ea, const Matrix44& mb,
                     const Vector& eb) {
    Vector corners[8];
    boxCorners(corners, ma, ea);
    bool inside[8];
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        inside[i] = pointInBox(corners[i], eb, mb);
        count += inside[i] ? 1 : 0;
    }
    if (count == 0) return false;
    // With box a wholly inside b no edge crosses the surface, so a's centre is moved to the
    // nearest point on b instead.
    if (count == 8) {
        nearestOnBox(point, normal, ma.row[3], mb, eb);
        return true;
    }
    ContactSum sum;
    for (const auto& edge : BoxEdgeTable) {
        if (inside[edge[0]] == inside[edge[1]]) continue;
        // Each edge runs from its outer corner to its inner one, so the crossing is an entry into
        // b and the normal points out of b.
        const Vector& from = inside[edge[0]] ? corners[edge[1]] : corners[edge[0]];
        const Vector& to = inside[edge[0]] ? corners[edge[0]] : corners[edge[1]];
        Vector h, n;
        if (intersectSegmentBox(h, n, from, to, eb, mb, false)) sum.add(h, n);
    }
    if (sum.count == 0) return false;
    sum.write(point, normal);
    return true;
}

bool overlapBoxes(Vector& point, Vector& normal, const Matrix44& ma, const Vector& ea, const Matrix44& mb,
                  const Vector& eb) {
    if (ma.row[3].distance3(mb.row[3]) > length3(ea) + length3(eb)) return false;
    if (boxCornersInBox(point, normal, ma, ea, mb, eb)) return true;
    // The roles are swapped here, so the normal then comes from the surface of a rather than b.
    return boxCornersInBox(point, normal, mb, eb, ma, ea);
}

bool overlapBoxCylinder(Vector& point, Vector& normal, const Matrix44& ma, const Vector& ea, const Matrix44& mc,
                        const Vector& dims) {
    const Vector& centreC = mc.row[3];
    if (ma.row[3].distance3(centreC) > length3(ea) + length3(dims)) return false;
    // dims holds the radius in x and the half height in y; the cylinder's axis is the matrix's row
    // 1.
    const float r = dims.x, h = dims.y;
    const Vector& axis = mc.row[1];
    const Vector a = add3(centreC, mul3(axis, -h));
    const Vector b = add3(centreC, mul3(axis, h));

    Vector corners[8];
    boxCorners(corners, ma, ea);
    bool inside[8];
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        inside[i] = pointInCylinder(corners[i], a, b, r);
        count += inside[i] ? 1 : 0;
    }
    if (count == 8) {
        nearestOnCylinder(point, normal, ma.row[3], a, b, r);
        return true;
    }
    if (count == 0) {
        // The cylinder as a capsule of the same radius against the box.
        const Vector s0 = add3(centreC, mul3(axis, -(h - r)));
        const Vector s1 = add3(centreC, mul3(axis, h - r));
        Vector hit, n;
        if (!intersectSegmentRoundedBox(hit, n, s0, s1, r, ea, ma)) return false;
        point = point3(hit);
        // That hit's normal points away from the box; negating it matches the other branches,
        // whose normals point out of the cylinder.
        normal = Vector(-n.x, -n.y, -n.z, 1.0f);
        return true;
    }
    ContactSum sum;
    for (const auto& edge : BoxEdgeTable) {
        if (inside[edge[0]] == inside[edge[1]]) continue;
        const Vector& from = inside[edge[0]] ? corners[edge[1]] : corners[edge[0]];
        const Vector& to = inside[edge[0]] ? corners[edge[0]] : corners[edge[1]];
        Vector hh, n;
        if (intersectSegmentCylinder(hh, n, from, to, a, b, r)) sum.add(hh, n);
    }
    if (sum.count == 0) return false;
    sum.write(point, normal);
    return true;
}

Vector closestPointOnLine(const Vector& p, const Vector& a, const Vector& b) {
    const Vector dir = sub3(b, a);
    const float len2 = dot3(dir, dir);
    // With a equal to b there is no direction and a itself is returned, which avoids a division by
    // zero. The line is endless: the result may lie beyond a or b.
    if (!(len2 > 0.0f)) return point3(a);
    return point3(add3(a, mul3(dir, dot3(sub3(p, a), dir) / len2)));
}

float segmentSegmentClosest(Vector& pa, Vector& pb, const Vector& a0, const Vector& a1, const Vector& b0,
                            const Vector& b1) {
    const Vector u = sub3(a1, a0);
    const Vector v = sub3(b1, b0);
    const Vector w0 = sub3(a0, b0);
    const float a = dot3(u, u), b = dot3(u, v), c = dot3(v, v), d = dot3(u, w0), e = dot3(v, w0);
    const float denom = a * c - b * b;
    // denom is a * c times the squared sine of the angle, so scaling the limit by a * c makes the
    // parallel test independent of length. For parallel or zero-length input, a0 is paired with
    // its nearest point on the other line.
    if (!(denom > 1e-12f * a * c) || !(a > 0.0f) || !(c > 0.0f)) {
        pa = point3(a0);
        pb = closestPointOnLine(a0, b0, b1);
    } else {
        // s and t are not limited to 0..1, so the points belong to the endless lines. For a from
        // (0, 0, 0) to (1, 0, 0) and b from (3, 1, -1) to (3, 1, 1), s = 3 and t = 0.5 give (3, 0,
        // 0) and (3, 1, 0), a distance of 1.
        const float s = (b * e - c * d) / denom;
        const float t = (a * e - b * d) / denom;
        pa = point3(add3(a0, mul3(u, s)));
        pb = point3(add3(b0, mul3(v, t)));
    }
    return pa.distance3(pb);
}

}  // namespace Gf
