/*
 * Tests two posed primitives (box, sphere, plane, capsule) for touch and writes one world-space
 * contact: a point, a normal and a depth. testShapeContact orders the two shapes by kind, so one
 * routine per pair is enough, and picks that routine; the overload for engine shapes unpacks their
 * type and parameters and goes through the same path. The pair routines share the small vector,
 * segment and matrix helpers and keep no state between calls. Matrices are taken as rigid, with
 * the axes in rows 0 to 2 and the position in row 3. A result of 0 means no contact, and the
 * output is to be read only after a 1.
 */
#include <app/common/scene/action/ShapeContact.h>

#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>

#include <cfloat>
#include <cmath>
#include <utility>

namespace vireo::scene {

namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The engine overload passes Shape::GetType straight in as the kind, so these numbers must match
// the engine's. Their order also decides which shape of a mixed pair comes first.
constexpr int kBox = 0, kSphere = 1, kPlane = 2, kCapsule = 3;

// Three-component helpers; w is 0 for directions and 1 for points where it matters.
Vector v3(float x, float y, float z) { return Vector(x, y, z, 0.0f); }
// Sums, differences and products come out with w 0 even for positions, so a position built from
// them goes through point() before it is written to a result.
Vector add(const Vector& a, const Vector& b) { return v3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector sub(const Vector& a, const Vector& b) { return v3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector mul(const Vector& a, float s) { return v3(a.x * s, a.y * s, a.z * s); }
float dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector cross(const Vector& a, const Vector& b) {
    return v3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float len2(const Vector& a) { return dot(a, a); }
// Approximate reciprocal square root refined by one Newton step.
float rsqrt(float x) {
    // x must be above 0: at 0 the root's reciprocal is infinite and the Newton step makes it NaN.
    // normalizeSafe checks this before calling.
    float r = 1.0f / std::sqrt(x);
    return r * (1.5f - 0.5f * x * r * r);
}
// A zero vector stays zero.
Vector normalizeSafe(const Vector& a) {
    const float l2 = len2(a);
    return l2 > 0.0f ? mul(a, rsqrt(l2)) : a;
}
Vector point(const Vector& a) { return Vector(a.x, a.y, a.z, 1.0f); }
Vector pos(const Matrix44& m) { return point(m.row[3]); }
Vector axis(const Matrix44& m, int i) { return v3(m.row[i].x, m.row[i].y, m.row[i].z); }
// Local point of world p under a rigid matrix, and back.
Vector toLocal(const Matrix44& m, const Vector& p) {
    // Dot products with the rows undo the rotation only because the rows are orthonormal; a scaled
    // matrix would give wrong local coordinates.
    const Vector d = sub(p, m.row[3]);
    return v3(dot(d, axis(m, 0)), dot(d, axis(m, 1)), dot(d, axis(m, 2)));
}
Vector toWorldDir(const Matrix44& m, const Vector& d) {
    return add(add(mul(axis(m, 0), d.x), mul(axis(m, 1), d.y)), mul(axis(m, 2), d.z));
}
Vector toWorld(const Matrix44& m, const Vector& p) { return point(add(toWorldDir(m, p), m.row[3])); }

// Projects p on the line and clamps the parameter to the segment. A segment of zero length answers
// its start, which also keeps the division below from dividing by 0.
Vector closestOnSegment(const Vector& p, const Vector& a, const Vector& b) {
    const Vector d = sub(b, a);
    const float dd = len2(d);
    if (dd <= 0.0f) return a;
    float t = dot(sub(p, a), d) / dd;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return add(a, mul(d, t));
}

// Closest points of two segments (p on a0-a1, q on b0-b1).
void segmentClosest(const Vector& a0, const Vector& a1, const Vector& b0, const Vector& b1, Vector* p, Vector* q) {
    // Minimises the distance over both parameters, s along a0-a1 and t along b0-b1. The sums run
    // in double because denom below is the difference of two nearly equal products when the
    // segments are almost parallel.
    const Vector d1 = sub(a1, a0), d2 = sub(b1, b0), r = sub(a0, b0);
    const double a = len2(d1), e = len2(d2), f = dot(d2, r);
    double s = 0.0, t = 0.0;
    if (a <= 1e-12 && e <= 1e-12) {
        s = t = 0.0;
    } else if (a <= 1e-12) {
        // The first segment is a single point, so only t is left: that point projected on the
        // second segment.
        t = f / e;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    } else {
        const double c = dot(d1, r);
        if (e <= 1e-12) {
            s = -c / a;
            s = s < 0 ? 0 : (s > 1 ? 1 : s);
        } else {
            const double b = dot(d1, d2);
            const double denom = a * e - b * b;
            // The limit scales with a * e, so it depends on the angle between the segments and not
            // on their lengths. Parallel segments have no unique answer; s starts at 0 and t
            // follows from it.
            s = denom > 1e-12 * a * e ? (b * f - c * e) / denom : 0.0;
            s = s < 0 ? 0 : (s > 1 ? 1 : s);
            t = (b * s + f) / e;
            // Clamping t moves q, so s must be solved again for the clamped end. Example:
            // (0,0,0)-(2,0,0) against (3,1,0)-(3,3,0) gives s = 1.5, clamped to 1, then t = -0.5,
            // clamped to 0; s again comes to 1.5 and 1, so the points are (2,0,0) and (3,1,0).
            if (t < 0) {
                t = 0;
                s = -c / a;
                s = s < 0 ? 0 : (s > 1 ? 1 : s);
            } else if (t > 1) {
                t = 1;
                s = (b - c) / a;
                s = s < 0 ? 0 : (s > 1 ? 1 : s);
            }
        }
    }
    *p = add(a0, mul(d1, float(s)));
    *q = add(b0, mul(d2, float(t)));
}

// Closest points of two lines through pa along da and pb along db.
void lineClosest(const Vector& pa, const Vector& da, const Vector& pb, const Vector& db, Vector* p, Vector* q) {
    const Vector r = sub(pa, pb);
    const double a = len2(da), b = dot(da, db), c = dot(da, r), e = len2(db), f = dot(db, r);
    const double denom = a * e - b * b;
    double s = 0.0, t = 0.0;
    // Unlike segmentClosest nothing is clamped here: the lines are endless. For parallel lines s
    // stays 0 and t is pa projected on the second line.
    if (std::fabs(denom) > 1e-12) {
        s = (b * f - c * e) / denom;
        t = (a * f - b * c) / denom;
    } else if (e > 0) {
        t = f / e;
    }
    *p = add(pa, mul(da, float(s)));
    *q = add(pb, mul(db, float(t)));
}

void capsuleAxis(const ContactShape& c, const Matrix44& m, Vector* a0, Vector* a1) {
    // params.y is the length of the axis between the cap centres along local Y, params.x the
    // radius. With radius 0.3 and length 1.0 the ends lie at -0.5 and 0.5 and the whole capsule is
    // 1.6 long.
    const float h = c.params.y * 0.5f;
    *a0 = toWorld(m, v3(0, -h, 0));
    *a1 = toWorld(m, v3(0, h, 0));
}

Vector planeNormal(const ContactShape& p, const Matrix44& m) {
    // The plane's four parameters multiplied by the matrix's rows; with params.w at 0 this is the
    // local normal turned into world space. The length is not changed here.
    const Vector& q = p.params;
    return v3(q.x * m.row[0].x + q.y * m.row[1].x + q.z * m.row[2].x + q.w * m.row[3].x,
              q.x * m.row[0].y + q.y * m.row[1].y + q.z * m.row[2].y + q.w * m.row[3].y,
              q.x * m.row[0].z + q.y * m.row[1].z + q.z * m.row[2].z + q.w * m.row[3].z);
}

int sphereSphere(ShapeContactResult* out, const ContactShape& a, const ContactShape& b, const Matrix44& ma,
                 const Matrix44& mb) {
    const Vector c1 = pos(ma), c2 = pos(mb);
    const Vector e = sub(c2, c1);
    const float l2 = len2(e);
    if (l2 > 0.0f) {
        const float l = std::sqrt(l2);
        // The gap between the surfaces, negative when they overlap: radii 1 and 1 at distance 1.5
        // give -0.5 and a depth of 0.5. Spheres that just touch (0) are no contact, and the
        // negated test also turns a NaN away.
        const float d = l - a.params.x - b.params.x;
        if (!(d < 0.0f)) return 0;
        out->contactPoint = point(mul(add(c1, c2), 0.5f));
        out->contactNormal = mul(e, 1.0f / l);
        out->contactDepth = -d;
        return 1;
    }
    // Coinciding centres give no direction, so A's third axis serves as the normal and the depth
    // is the full sum of the radii.
    out->contactPoint = c1;
    out->contactNormal = axis(ma, 2);
    out->contactDepth = a.params.x + b.params.x;
    return 1;
}

int spherePlane(ShapeContactResult* out, const ContactShape& s, const ContactShape& p, const Matrix44& ms,
                const Matrix44& mp) {
    const Vector n = planeNormal(p, mp);
    const Vector c = pos(ms);
    const float r = s.params.x;
    // The signed distance of the sphere's lowest point from the plane. A centre anywhere behind
    // the plane stays negative, so the plane acts as a solid half space. The plane's normal is
    // used as it comes and must have unit length for the depth to be a distance.
    const float d = dot(sub(c, pos(mp)), n) - r;
    if (!(d < 0.0f)) return 0;
    // d + r is the centre's own distance, so this is the centre projected on the plane. With
    // radius 1 and the centre 0.25 above it, d is -0.75 and the depth 0.75.
    out->contactPoint = point(sub(c, mul(n, d + r)));
    out->contactNormal = mul(n, -1.0f);
    out->contactDepth = -d;
    return 1;
}

int sphereCapsule(ShapeContactResult* out, const ContactShape& s, const ContactShape& cap, const Matrix44& ms,
                  const Matrix44& mc) {
    Vector a0, a1;
    capsuleAxis(cap, mc, &a0, &a1);
    const Vector c = pos(ms);
    const Vector t = sub(closestOnSegment(c, a0, a1), c);
    const float g = std::sqrt(len2(t));
    const float d = g - cap.params.x - s.params.x;
    // Touching counts here, unlike in the sphere-sphere and box-sphere tests.
    if (!(d <= 0.0f)) return 0;
    if (g > 0.0f) {
        // Moves from the sphere's centre towards the axis and stops at the capsule's surface.
        // Example: distance 1.5, capsule radius 0.5 and sphere radius 1.2 put the point 1.0 from
        // the centre, with depth 0.2. A centre inside the capsule makes the factor negative, and
        // the point then lies on the surface behind the centre.
        out->contactPoint = point(add(c, mul(t, (g - cap.params.x) / g)));
        out->contactNormal = mul(t, 1.0f / g);
    } else {
        // The centre on the axis: no direction between them.
        out->contactPoint = c;
        out->contactNormal = v3(0, 0, 0);
    }
    out->contactDepth = -d;
    return 1;
}

int boxSphere(ShapeContactResult* out, const ContactShape& box, const ContactShape& s, const Matrix44& mb,
              const Matrix44& ms) {
    // In the box's own frame the nearest box point is a clamp per axis. With half extents 1, a
    // sphere of radius 1 at (1.5, 0, 0) clamps to (1, 0, 0), giving a separation of -0.5.
    const Vector c = toLocal(mb, pos(ms));
    const Vector& h = box.params;
    auto clamp = [](float v, float e) { return v < -e ? -e : (v > e ? e : v); };
    const Vector f = v3(clamp(c.x, h.x), clamp(c.y, h.y), clamp(c.z, h.z));
    const Vector d = sub(c, f);
    const float sep = std::sqrt(len2(d)) - s.params.x;
    if (!(sep < 0.0f)) return 0;
    out->contactPoint = toWorld(mb, f);
    // A centre inside the box clamps to itself: d is zero, the normal stays zero and the depth is
    // the whole radius. Callers must be ready for a zero normal.
    out->contactNormal = toWorldDir(mb, normalizeSafe(d));
    out->contactDepth = -sep;
    return 1;
}

// Pairs of corner numbers as boxCorners makes them: bit 0 chooses the side in x, bit 1 in y, bit 2
// in z. The two corners of an edge differ in exactly one bit, so corner order and this table must
// change together.
const int kEdges[12][2] = {{0, 1}, {1, 3}, {2, 3}, {0, 2}, {4, 5}, {5, 7}, {6, 7}, {4, 6}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

void boxCorners(const ContactShape& box, const Matrix44& m, Vector corners[8], bool local) {
    const Vector& h = box.params;
    for (int i = 0; i < 8; ++i) {
        const Vector l = v3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        corners[i] = local ? l : toWorld(m, l);
    }
}

int boxPlane(ShapeContactResult* out, const ContactShape& box, const ContactShape& p, const Matrix44& mb,
             const Matrix44& mp) {
    // Normalised here, so the corner distances are true lengths even if the plane's vector is not
    // of unit length.
    const Vector n = normalizeSafe(planeNormal(p, mp));
    const Vector origin = pos(mp);
    Vector corners[8];
    boxCorners(box, mb, corners, false);
    float dist[8];
    for (int i = 0; i < 8; ++i) dist[i] = dot(sub(corners[i], origin), n);
    bool reported[8] = {};
    int any = 0;
    auto report = [&](int i) {
        // Three edges share each corner; the mark lets only the first of them that picks it write
        // the result.
        if (reported[i]) return;
        reported[i] = true;
        any = 1;
        // World positions, like every other pair.
        out->contactPoint = corners[i];
        out->contactNormal = n;
        out->contactDepth = -dist[i];
    };
    for (const auto& e : kEdges) {
        const float di = dist[e[0]], dh = dist[e[1]];
        if (di < 0.0f && dh < 0.0f)
            report(di > dh ? e[0] : e[1]);
        else if (di < 0.0f)
            report(e[0]);
        else if (dh < 0.0f)
            report(e[1]);
    }
    return any;
}

int planeCapsule(ShapeContactResult* out, const ContactShape& p, const ContactShape& cap, const Matrix44& mp,
                 const Matrix44& mc) {
    const Vector n = planeNormal(p, mp);
    const Vector pp = pos(mp);
    const Vector& q = p.params;
    const float offset = q.x * pp.x + q.y * pp.y + q.z * pp.z + q.w;
    Vector a0, a1;
    capsuleAxis(cap, mc, &a0, &a1);
    // dot4 (N, end) with the end's w = 1 adds N.w, which is the plane vector's own w.
    const float d0 = dot(n, a0) + q.w - offset, d1 = dot(n, a1) + q.w - offset;
    const float r = cap.params.x;
    // Taken when the axis is almost parallel to the plane (its ends' distances differ by less than
    // 0.01 % of its length) or when both ends lie within the radius.
    if (std::fabs(d0 - d1) < cap.params.y * 0.0001f || (d0 <= r && d1 <= r)) {
        if (d0 > r) return 0;
        out->contactPoint = point(sub(a1, mul(n, d1)));
        out->contactNormal = n;
        // In the parallel case only d0 was held against the radius, and d1 may exceed it by a
        // hair: r = 0.5, d0 = 0.5, d1 = 0.50005 would give a negative depth without the clamp.
        out->contactDepth = r - d1 > 0.0f ? r - d1 : 0.0f;
        return 1;
    }
    // Otherwise only the nearer end can touch. Distances 0.2 and 1.4 with radius 0.5 give a depth
    // of 0.3 at the first end.
    const bool first = d0 < d1;
    const Vector& end = first ? a0 : a1;
    const float d = first ? d0 : d1;
    if (d > r) return 0;
    out->contactPoint = point(sub(end, mul(n, d)));
    out->contactNormal = n;
    out->contactDepth = r - d;
    return 1;
}

int boxCapsule(ShapeContactResult* out, const ContactShape& box, const ContactShape& cap, const Matrix44& mb,
               const Matrix44& mc) {
    Vector w0, w1;
    capsuleAxis(cap, mc, &w0, &w1);
    // All distances are taken in the box's frame, where the box is axis-aligned; only the chosen
    // pair is turned back to world space by fill.
    const Vector s0 = toLocal(mb, w0), s1 = toLocal(mb, w1);
    const Vector& h = box.params;
    auto clampBox = [&h](const Vector& v) {
        auto c = [](float x, float e) { return x < -e ? -e : (x > e ? e : x); };
        return v3(c(v.x, h.x), c(v.y, h.y), c(v.z, h.z));
    };
    Vector corners[8];
    boxCorners(box, mb, corners, true);
    struct Pair {
        Vector onAxis, onBox;
        // Room for every candidate: 8 corners, 2 axis ends, 12 edges and 1 crossing point. A new
        // kind of candidate needs a larger array.
        float d2;
    } pairs[23];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        const Vector q = closestOnSegment(corners[i], s0, s1);
        pairs[n++] = {q, corners[i], len2(sub(q, corners[i]))};
    }
    const Vector c0 = clampBox(s0), c1 = clampBox(s1);
    pairs[n++] = {s0, c0, len2(sub(s0, c0))};
    pairs[n++] = {s1, c1, len2(sub(s1, c1))};
    for (const auto& e : kEdges) {
        Vector onEdge, onAxis;
        segmentClosest(corners[e[0]], corners[e[1]], s0, s1, &onEdge, &onAxis);
        pairs[n++] = {onAxis, onEdge, len2(sub(onAxis, onEdge))};
    }
    // An axis that runs through the box with both ends outside meets none of the pairs above
    // within the radius: the middle of its part inside the box is a pair of distance 0 (normal
    // zero and depth r, like a sphere centre inside a box).
    {
        // Cuts the axis against the box's three slabs, with t0 and t1 bounding the part still
        // inside. Half extents 1 and an axis from (-3,0,0) to (5,0,0) give t0 = 0.25 and t1 = 0.5;
        // the middle, 0.375, is the box's centre.
        float t0 = 0.0f, t1 = 1.0f;
        const Vector d = sub(s1, s0);
        bool through = true;
        for (int k = 0; k < 3 && through; ++k) {
            const float o = s0[k], dk = d[k], e = h[k];
            // An axis parallel to a slab never crosses its faces: it lies between them along its
            // whole length or misses the box. This also avoids dividing by 0.
            if (std::fabs(dk) < 1e-12f) {
                through = o >= -e && o <= e;
            } else {
                float a = (-e - o) / dk, b = (e - o) / dk;
                if (a > b) std::swap(a, b);
                t0 = a > t0 ? a : t0;
                t1 = b < t1 ? b : t1;
                through = t0 <= t1;
            }
        }
        if (through) {
            const Vector m = add(s0, mul(d, 0.5f * (t0 + t1)));
            pairs[n++] = {m, m, 0.0f};
        }
    }
    int best = 0, second = -1;
    for (int i = 1; i < n; ++i) {
        // Keeps the two nearest pairs in one pass. A new best hands its predecessor down to
        // second, and on equal distances the earlier candidate stays ahead.
        if (pairs[i].d2 < pairs[best].d2) {
            second = best;
            best = i;
        } else if (second < 0 || pairs[i].d2 < pairs[second].d2) {
            second = i;
        }
    }
    const float r = cap.params.x;
    if (pairs[best].d2 > r * r) return 0;
    auto fill = [&](const Pair& p, ShapeContactResult* o) {
        const Vector v = toWorldDir(mb, sub(p.onAxis, p.onBox));
        o->contactPoint = toWorld(mb, p.onBox);
        o->contactNormal = normalizeSafe(v);
        // The normal is v normalised, so the dot product is the distance itself; for v = 0 both
        // are zero and the depth is the full radius.
        o->contactDepth = r - dot(v, o->contactNormal);
    };
    fill(pairs[best], out);
    // Distances are squared: 0.0001 asks for box points more than 0.01 apart. The second pair
    // takes over only if it is within the radius too and its normal leans the same way; a zero
    // normal on either side fails that test and keeps the first pair.
    if (second >= 0 && len2(sub(pairs[second].onBox, pairs[best].onBox)) > 0.0001f && pairs[second].d2 <= r * r) {
        ShapeContactResult other;
        fill(pairs[second], &other);
        if (dot(other.contactNormal, out->contactNormal) > 0.0f) *out = other;
    }
    return 1;
}

int capsuleCapsule(ShapeContactResult* out, const ContactShape& a, const ContactShape& b, const Matrix44& ma,
                   const Matrix44& mb) {
    Vector a0, a1, b0, b1;
    capsuleAxis(a, ma, &a0, &a1);
    capsuleAxis(b, mb, &b0, &b1);
    const float ra = a.params.x, rb = b.params.x, r = ra + rb;
    const Vector da = sub(a1, a0), db = sub(b1, b0);
    const double laa = len2(da), lbb = len2(db), lab = dot(da, db);
    const Vector between = normalizeSafe(sub(pos(mb), pos(ma)));
    // Nearly parallel axes whose spans overlap. The first test holds when the squared sine of
    // their angle is below 0.0001, about 0.57 degrees. A zero-length axis makes both sides 0 and
    // goes on to the general case below.
    if (laa * lbb * 0.0001 > laa * lbb - lab * lab && dot(sub(b1, a0), da) >= 0.0f && dot(sub(b0, a1), da) <= 0.0f) {
        int hit = 0;
        // An end X of one axis against the other axis S0-S1.
        auto endTest = [&](const Vector& x, const Vector& s0, const Vector& s1, float radiusOfS, bool endOfB) {
            const Vector d = sub(s1, s0);
            // Only an end that projects between the other axis's ends counts; outside that span
            // there is nothing side by side to measure.
            if (!(dot(sub(x, s0), d) >= 0.0f && dot(sub(x, s1), d) <= 0.0f)) return;
            const Vector onS = closestOnSegment(x, s0, s1);
            const Vector diff = sub(x, onS);
            const float g = std::sqrt(len2(diff));
            if (!(g <= r)) return;
            hit = 1;
            if (g > 0.0f) {
                // A point on the surface of the capsule that owns S, on the side of x. With both
                // radii 0.5 and the axes 0.8 apart it lies 0.5 from S and the depth is 0.2.
                out->contactPoint = point(add(onS, mul(diff, radiusOfS / g)));
                // diff runs from S to x. For an end of B that is already A to B; for an end of A
                // it must be turned round, so the normal points from A to B either way.
                out->contactNormal = mul(diff, (endOfB ? 1.0f : -1.0f) / g);
            } else {
                out->contactPoint = point(onS);
                // Axes that touch with coincident positions have no direction: straight up.
                out->contactNormal = len2(between) > 0.0f ? between : v3(0, 1, 0);
            }
            out->contactDepth = r - g;
        };
        // Up to four ends may hit; a later hit overwrites an earlier one, so the order of the
        // calls matters.
        endTest(b0, a0, a1, ra, true);
        endTest(b1, a0, a1, ra, true);
        endTest(a0, b0, b1, rb, false);
        endTest(a1, b0, b1, rb, false);
        return hit;
    }
    Vector h, g;
    segmentClosest(a0, a1, b0, b1, &h, &g);
    const float d2 = len2(sub(g, h));
    if (!(r * r >= d2)) return 0;
    out->contactPoint = point(mul(add(g, h), 0.5f));
    // Axes that cross have no offset between them; the direction between the two positions stands
    // in, and straight up if those coincide as well.
    out->contactNormal = d2 > 0.0f ? normalizeSafe(sub(g, h)) : (len2(between) > 0.0f ? between : v3(0, 1, 0));
    out->contactDepth = r - std::sqrt(d2);
    return 1;
}

int boxBox(ShapeContactResult* out, const ContactShape& a, const ContactShape& b, const Matrix44& ma,
           const Matrix44& mb) {
    // A separating axis test over 15 axes: the 3 face axes of each box and the 9 cross products of
    // their edges. A positive value on one axis ends the test; otherwise the values are zero or
    // negative depths, and the one nearest 0 is the least overlap.
    const float ha[3] = {a.params.x, a.params.y, a.params.z};
    const float hb[3] = {b.params.x, b.params.y, b.params.z};
    Vector ax[3], bx[3];
    for (int i = 0; i < 3; ++i) {
        ax[i] = axis(ma, i);
        bx[i] = axis(mb, i);
    }
    const Vector pw = sub(pos(mb), pos(ma));
    float R[3][3], Q[3][3], p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = dot(pw, ax[i]);
        for (int j = 0; j < 3; ++j) {
            R[i][j] = dot(ax[i], bx[j]);
            Q[i][j] = std::fabs(R[i][j]);
        }
    }
    // The winning axes are kept as their sources and the normals made once at the end.
    float best = -FLT_MAX;
    // 0 to 2 are A's face axes, 3 to 5 B's, and 6 + 3 * i + j the cross product of A's axis i with
    // B's axis j. So 10 means axis 1 of both.
    int bestAxis = -1;
    bool bestNegated = false;
    Vector bestCross;
    float bestLength = 0.0f;
    float edgeS = -FLT_MAX;
    int edgeAxis = -1;
    Vector edgeCross;
    float edgeLength = 0.0f;
    bool edgeNegated = false;
    // Face axes of A, then B.
    for (int i = 0; i < 3; ++i) {
        // Centre distance less both boxes' reach along the axis. Two upright cubes of half extent
        // 1, offset by 1.5 in x, give 1.5 - 2 = -0.5 in x and -2 in y and z, so x wins.
        const float s = std::fabs(p[i]) - (ha[i] + hb[0] * Q[i][0] + hb[1] * Q[i][1] + hb[2] * Q[i][2]);
        if (s > 0.0f) return 0;
        if (bestAxis < 0 || s > best) {
            best = s;
            bestAxis = i;
            // Remembers that B lies on the negative side of the axis, so that the final normal can
            // be flipped to point from A to B.
            bestNegated = p[i] < 0.0f;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float pj = p[0] * R[0][j] + p[1] * R[1][j] + p[2] * R[2][j];
        const float s = std::fabs(pj) - (hb[j] + ha[0] * Q[0][j] + ha[1] * Q[1][j] + ha[2] * Q[2][j]);
        if (s > 0.0f) return 0;
        // The strict comparison leaves a tie with A's face axis.
        if (s > best) {
            best = s;
            bestAxis = 3 + j;
            bestNegated = pj < 0.0f;
        }
    }
    // The nine edge axes: every separation test first (about half the pairs end here), then
    // the normalised depths only for boxes that overlap.
    float edgeProj[3][3], edgeSep[3][3];
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The centre offset along the cross product, written out in A's frame. The product is
            // not of unit length, but scaling does not change the sign, so the separation test
            // needs no root.
            const float proj = p[i2] * R[i1][j] - p[i1] * R[i2][j];
            const float rA = ha[i1] * Q[i2][j] + ha[i2] * Q[i1][j];
            const float rB = hb[j1] * Q[i][j2] + hb[j2] * Q[i][j1];
            const float s = std::fabs(proj) - (rA + rB);
            if (s > 0.0f) return 0;
            edgeProj[i][j] = proj;
            edgeSep[i][j] = s;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float proj = edgeProj[i][j];
            float s = edgeSep[i][j];
            const Vector c = cross(ax[i], bx[j]);
            const float l = std::sqrt(len2(c));
            // Dividing by the length turns the value into a true distance, comparable with the
            // face axes. Parallel edges have a zero cross product; their 0 would beat every real
            // depth, so both choices below also ask for l > 0.
            s = l > 0.0f ? s / l : 0.0f;
            // The values are negative, so the factor 1.5 is a handicap for edges: against a best
            // of -0.3 an edge must be above -0.2. Only products pointing from A to B are taken, as
            // bestCross is used without a flip.
            if (s * 1.5f > best && proj > 0.0f && l > 0.0f) {
                best = s;
                bestAxis = 6 + 3 * i + j;
                bestCross = c;
                bestLength = l;
            }
            // The least deep edge axis whatever the bias, oriented from A to B: the fallback
            // when a face axis wins but its clipped face holds no point.
            if (l > 0.0f && (edgeAxis < 0 || s > edgeS)) {
                edgeS = s;
                edgeAxis = 3 * i + j;
                edgeCross = c;
                edgeLength = l;
                edgeNegated = proj < 0.0f;
            }
        }
    }
    Vector normal;
    if (bestAxis >= 6)
        normal = mul(bestCross, 1.0f / bestLength);
    else {
        const Vector& n = bestAxis < 3 ? ax[bestAxis] : bx[bestAxis - 3];
        normal = bestNegated ? mul(n, -1.0f) : n;
    }
    const Vector edgeNormal = edgeAxis >= 0 ? mul(edgeCross, (edgeNegated ? -1.0f : 1.0f) / edgeLength) : Vector();
    // Edge contact: the corners most along the normal on A and most against it on B, and
    // the closest approach of the two edges through them along the crossed axes.
    auto edgeContact = [&](int i, int j, const Vector& n, float s) {
        Vector pa = pos(ma), pb = pos(mb);
        // n is perpendicular to ax[i] and bx[j], so the corner picked along those two does not
        // matter: lineClosest works on the whole lines through the edges.
        for (int k = 0; k < 3; ++k) {
            pa = add(pa, mul(ax[k], dot(n, ax[k]) > 0.0f ? ha[k] : -ha[k]));
            pb = add(pb, mul(bx[k], dot(n, bx[k]) > 0.0f ? -hb[k] : hb[k]));
        }
        Vector onA, onB;
        lineClosest(pa, ax[i], pb, bx[j], &onA, &onB);
        out->contactPoint = point(mul(add(onA, onB), 0.5f));
        out->contactNormal = n;
        out->contactDepth = -s;
        return 1;
    };
    out->contactNormal = normal;
    out->contactDepth = -best;
    if (bestAxis >= 6) return edgeContact((bestAxis - 6) / 3, (bestAxis - 6) % 3, normal, best);
    // No separating axis means the boxes overlap: a face whose clipped incident face holds
    // no point falls back to the edge contact rather than answering no contact.
    auto noFacePoint = [&]() { return edgeAxis >= 0 ? edgeContact(edgeAxis / 3, edgeAxis % 3, edgeNormal, edgeS) : 0; };
    // Face contact: clip the incident face against the reference face.
    const bool refIsA = bestAxis < 3;
    const int r = refIsA ? bestAxis : bestAxis - 3;
    const Vector* refAxes = refIsA ? ax : bx;
    const Vector* incAxes = refIsA ? bx : ax;
    const float* refH = refIsA ? ha : hb;
    const float* incH = refIsA ? hb : ha;
    const Vector refPos = refIsA ? pos(ma) : pos(mb);
    const Vector incPos = refIsA ? pos(mb) : pos(ma);
    // From the reference box towards the incident box.
    const Vector nRef = refIsA ? normal : mul(normal, -1.0f);
    float c[3], m[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = dot(nRef, incAxes[k]);
        m[k] = std::fabs(c[k]);
    }
    int f;
    // The incident face belongs to the axis most parallel to the reference normal.
    if (m[1] > m[0])
        f = m[1] > m[2] ? 1 : 2;
    else
        f = m[0] > m[2] ? 0 : 2;
    // The incident face that faces the reference box (its normal against nRef).
    const Vector faceCentre = add(incPos, mul(incAxes[f], c[f] < 0.0f ? incH[f] : -incH[f]));
    const int u = (f + 1) % 3, v = (f + 2) % 3;
    Vector polyA[8], polyB[8];
    Vector* poly = polyA;
    Vector* next = polyB;
    int count = 4;
    // The face's four corners in order round its rim. The clipping joins neighbours, so the order
    // must stay a loop.
    poly[0] = add(faceCentre, add(mul(incAxes[u], incH[u]), mul(incAxes[v], incH[v])));
    poly[1] = add(faceCentre, add(mul(incAxes[u], -incH[u]), mul(incAxes[v], incH[v])));
    poly[2] = add(faceCentre, add(mul(incAxes[u], -incH[u]), mul(incAxes[v], -incH[v])));
    poly[3] = add(faceCentre, add(mul(incAxes[u], incH[u]), mul(incAxes[v], -incH[v])));
    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3;
    // Clips the polygon by the reference face's four sides in turn. Each cut of a convex polygon
    // can add one corner, so four corners become at most eight, the size of the buffers.
    for (int which : {r1, r2}) {
        for (float side : {-1.0f, 1.0f}) {
            // Keep side * x <= h, x the coordinate on the reference face's axis.
            auto inside = [&](const Vector& q) { return side * dot(sub(q, refPos), refAxes[which]) - refH[which]; };
            // Each corner's side once: a corner ends one segment and starts the next.
            float e[8];
            for (int k = 0; k < count; ++k) e[k] = inside(poly[k]);
            int kept = 0;
            for (int k = 0; k < count && kept < 8; ++k) {
                const int k1 = (k + 1) % count;
                const Vector& s0 = poly[k];
                const Vector& s1 = poly[k1];
                const float e0 = e[k], e1 = e[k1];
                // A corner exactly on the side plane is kept here and may be added once more as a
                // crossing point. The kept < 8 checks hold such doubles within the buffer.
                if (e0 <= 0.0f) next[kept++] = s0;
                if ((e0 < 0.0f) != (e1 < 0.0f) && e0 != e1 && kept < 8) {
                    // The part of the way from s0 to s1 where the signed distance is 0: -0.5 and
                    // 1.5 give t = 0.25.
                    const float t = e0 / (e0 - e1);
                    next[kept++] = add(s0, mul(sub(s1, s0), t));
                }
            }
            count = kept;
            std::swap(poly, next);
            if (count == 0) return noFacePoint();
        }
    }
    int any = 0;
    for (int k = 0; k < count; ++k) {
        const float along = dot(sub(poly[k], refPos), nRef);
        // Depth below the reference face: a half extent of 1 and a corner at 0.8 along the normal
        // give 0.2. Corners in front of the face are passed over.
        const float d = refH[r] - along;
        if (!(d >= 0.0f)) continue;
        any = 1;
        // With A as reference the clipped corner already lies on B's face. With B as reference it
        // lies on A, so it is moved by d onto B's reference face; either way the point is on B.
        out->contactPoint = point(refIsA ? poly[k] : sub(poly[k], mul(normal, d)));
        out->contactDepth = d;
    }
    return any ? 1 : noFacePoint();
}

}  // namespace

int testShapeContact(ShapeContactResult* out, const ContactShape& a, const ContactShape& b, const Matrix44& matrixA,
                     const Matrix44& matrixB) {
    if (!out || a.kind < kBox || a.kind > kCapsule || b.kind < kBox || b.kind > kCapsule) return 0;
    // Equal kinds keep the caller's order. After a swap the result is left in sorted order: for a
    // sphere as a and a box as b, boxSphere's normal runs from the box to the sphere, that is from
    // b to a.
    const bool swap = b.kind < a.kind;
    const ContactShape& s1 = swap ? b : a;
    const ContactShape& s2 = swap ? a : b;
    const Matrix44& m1 = swap ? matrixB : matrixA;
    const Matrix44& m2 = swap ? matrixA : matrixB;
    // The kinds run from 0 to 3, so first * 4 + second is a different number for each pair. A
    // fifth kind would need a larger factor.
    switch (s1.kind * 4 + s2.kind) {
        case kBox * 4 + kBox: return boxBox(out, s1, s2, m1, m2);
        case kBox * 4 + kSphere: return boxSphere(out, s1, s2, m1, m2);
        case kBox * 4 + kPlane: return boxPlane(out, s1, s2, m1, m2);
        case kBox * 4 + kCapsule: return boxCapsule(out, s1, s2, m1, m2);
        case kSphere * 4 + kSphere: return sphereSphere(out, s1, s2, m1, m2);
        case kSphere * 4 + kPlane: return spherePlane(out, s1, s2, m1, m2);
        case kSphere * 4 + kCapsule: return sphereCapsule(out, s1, s2, m1, m2);
        case kPlane * 4 + kCapsule: return planeCapsule(out, s1, s2, m1, m2);
        case kCapsule * 4 + kCapsule: return capsuleCapsule(out, s1, s2, m1, m2);
        default: return 0;  // plane-plane
    }
}

int testShapeContact(Vector* point, Vector* normal, float* depth, const Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* a,
                     const Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* b, const Matrix44& matrixA,
                     const Matrix44& matrixB) {
    // A missing shape or one without shape data counts as no contact.
    if (!a || !b || !a->GetShapeData() || !b->GetShapeData()) return 0;
    const ContactShape ca{a->GetType(), a->GetShapeData()->params};
    const ContactShape cb{b->GetType(), b->GetShapeData()->params};
    ShapeContactResult r;
    const int hit = testShapeContact(&r, ca, cb, matrixA, matrixB);
    if (hit) {
        // Each output is optional, and without a contact all of them keep the caller's values.
        if (point) *point = r.contactPoint;
        if (normal) *normal = r.contactNormal;
        if (depth) *depth = r.contactDepth;
    }
    return hit;
}

}  // namespace vireo::scene
