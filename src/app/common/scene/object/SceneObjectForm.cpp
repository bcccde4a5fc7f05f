/*
 * Answers segment hits, containment, confinement, nearest-point, debug-draw and overlap queries
 * for five simple solids. formForKind picks a solid from a table indexed by kind, and the caller
 * passes that object's matrix and size into each query. Each overlap method switches on the other
 * solid's kind, so a pair of different kinds is coded twice, once from each side, and a change to
 * one side must be weighed against its mirror. Helpers turn a matrix and size into world-space
 * segments, the Gf routines do the primitive tests, and further helpers fill in the partner's
 * point and normal. An unknown kind B reports no contact.
 */
#include "SceneObjectForm.h"

#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_gf/Intersect.h>

#include <cmath>

namespace vireo::scene {

using Vector = SceneObjectForm::Vector;
using Matrix44 = SceneObjectForm::Matrix44;

namespace {

// Thickness given to a ray where a bare segment would have no volume: in its nearest-point query
// and against points and other rays. Against spheres, boxes and cylinders the ray is tested as a
// thin segment and this value plays no part.
constexpr float kRayRadius = 0.01f;

// The difference carries w 0, but dot and length read only x, y and z, so w never affects a
// distance.
Vector sub(const Vector& a, const Vector& b) {
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
// a + d * k as a position, with w forced to 1 whatever a and d carry. The step is k units long
// only when d is a unit vector, which is why the matrix rows passed as d must not be scaled.
Vector addScaled(const Vector& a, const Vector& d, float k) {
    return Vector(a.x + d.x * k, a.y + d.y * k, a.z + d.z * k, 1.0f);
}
float dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(const Vector& v) {
    return std::sqrt(dot(v, v));
}
Vector point(const Vector& v) {
    return Vector(v.x, v.y, v.z, 1.0f);
}
// Normals leave this code with w 1, as positions do. They must therefore not go through toWorld,
// which would add the matrix's translation to them.
Vector direction(const Vector& v) {
    return Vector(v.x, v.y, v.z, 1.0f);
}
Vector negated(const Vector& v) {
    return Vector(-v.x, -v.y, -v.z, 1.0f);
}
// d / |d|, or the fallback when |d| is at most the threshold.
Vector unitOr(const Vector& d, float threshold, const Vector& fallback) {
    const float len = length(d);
    // Guards the division below when two points coincide and no direction exists. The fallback is
    // returned without being normalised, so it has to be a unit vector already; the callers pass
    // row 0 of a matrix.
    if (len <= threshold) return direction(fallback);
    return Vector(d.x / len, d.y / len, d.z / len, 1.0f);
}

Vector centreOf(const Matrix44& m) {
    return point(m.row[3]);
}
Vector toWorld(const Matrix44& m, const Vector& local) {
    Vector out;
    m.transformPoint(out, local);
    out.w = 1.0f;
    return out;
}
// Uses the rigid inverse, so the matrix has to be a pure rotation and translation. Sizes travel
// separately in s and are compared directly with the local coordinates found here.
Vector toLocal(const Matrix44& m, const Vector& p) {
    Matrix44 inverse;
    m.inverseRigid(inverse);
    return toWorld(inverse, p);
}

// The cylinder's axis ends c -/+ u s.y.
struct Axis {
    Vector a0, a1;
};
// Row 1 is used as it stands, without normalising, so its length scales the half height s.y. With
// centre (0, 5, 0), row 1 (0, 1, 0) and s.y 2 the ends are (0, 3, 0) and (0, 7, 0).
Axis cylinderAxis(const Matrix44& m, const Vector& s) {
    const Vector c = centreOf(m);
    const Vector& u = m.row[1];
    return {addScaled(c, u, -s.y), addScaled(c, u, s.y)};
}
// The ray's segment from +s to -s of the object's frame.
Axis raySegment(const Matrix44& m, const Vector& s) {
    // The size acts as a half vector here, not as three separate extents: s (1, 2, 0) gives a
    // segment from local (1, 2, 0) to (-1, -2, 0). a0 is the +s end, so the order of the ends is
    // the direction of the ray.
    return {toWorld(m, Vector(s.x, s.y, s.z, 1.0f)), toWorld(m, Vector(-s.x, -s.y, -s.z, 1.0f))};
}

// Unpacks alpha from the top byte, then red, green and blue, into red, green, blue, alpha order.
// For example 0x80FF0000 becomes 1, 0, 0 and about 0.502.
void colourOf(std::uint32_t c, float out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

// Run on every contact before it is reported, so callers get w 1 in all four outputs whatever the
// Gf routines or lambdas wrote there.
void withW(Vector& a, Vector& b, Vector& c, Vector& d) {
    a.w = b.w = c.w = d.w = 1.0f;
}

// Point A (or any form that answers like it) in B's cylinder of radius r along the axis.
bool centreInCylinder(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Vector& cA, const Axis& ax,
                      float r) {
    // The inside test has to come first: the nearest surface point exists for outside points too,
    // so on its own it says nothing about contact.
    if (!Gf::pointInCylinder(cA, ax.a0, ax.a1, r)) return false;
    Gf::nearestOnCylinder(pB, nB, cA, ax.a0, ax.a1, r);
    pA = cA;
    nA = negated(nB);
    return true;
}

// Cylinder A's surface nearest the centre of B (point B, or a sphere B whose radius is not
// used).
bool cylinderAroundPoint(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Axis& ax, float r,
                         const Vector& cB) {
    if (!Gf::pointInCylinder(cB, ax.a0, ax.a1, r)) return false;
    Gf::nearestOnCylinder(pA, nA, cB, ax.a0, ax.a1, r);
    // B is reduced to its centre, so point B is that centre and not a point on a sphere's surface.
    pB = cB;
    nB = negated(nA);
    return true;
}

// A segment (A's ray) against one of B's solids: B's hit gives both points.
template <class Hit>
bool segmentAgainstB(Vector& pA, Vector& nA, Vector& pB, Vector& nB, Hit hit) {
    // The callback writes straight into B's outputs and A copies them, so both contact points
    // coincide and the distance between them says nothing about depth. Only the normals differ, by
    // sign.
    if (!hit(pB, nB)) return false;
    pA = pB;
    nA = negated(nB);
    return true;
}
// B's segment against one of A's solids.
template <class Hit>
bool segmentAgainstA(Vector& pA, Vector& nA, Vector& pB, Vector& nB, Hit hit) {
    // Mirror of segmentAgainstB: the callback fills A's outputs and B copies the point with the
    // reversed normal. It fits any routine that yields a single point and normal, and the box form
    // also uses it for box and cylinder partners.
    if (!hit(pA, nA)) return false;
    pB = pA;
    nB = negated(nA);
    return true;
}

// Treats parallel and crossed axes separately, because parallel axes have no single closest pair
// of points. In both branches each point lies on its own cylinder's side, facing the other axis.
// With radii 2 and 2 and axes 3 apart, point A sits at 2 and point B at 3 - 2 = 1, so the gap of 1
// between them is the penetration.
bool cylinderCylinder(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Matrix44& ma, const Vector& sa,
                      const Matrix44& mb, const Vector& sb) {
    const float rA = sa.x, hA = sa.y, rB = sb.x, hB = sb.y;
    const Vector cA = centreOf(ma), cB = centreOf(mb);
    const Vector& uA = ma.row[1];
    const Vector& uB = mb.row[1];
    const Vector a0 = addScaled(cA, uA, -hA), a1 = addScaled(cA, uA, hA);
    const Vector b0 = addScaled(cB, uB, -hB), b1 = addScaled(cB, uB, hB);
    Vector w;
    uA.cross3(w, uB);
    // For unit axes the cross product's length is the sine of the angle between them, so 0.01
    // means within about 0.6 degrees. Axes pointing in opposite directions also pass, since the
    // sine is near 0 there too.
    if (length(w) < 0.01f) {
        // q is the point of B's axis line level with A's centre, which makes offset the sideways
        // distance only; along holds the distance between the centres measured on A's axis.
        const Vector q = Gf::closestPointOnLine(cA, b0, addScaled(b0, uB, 1.0f));
        const float along = dot(sub(cB, cA), uA);
        const Vector offset = sub(q, cA);
        const float apart = length(offset);
        // Written as negated less-than tests, so a NaN in the input ends as no contact. Merely
        // touching, at exactly the sum of the heights or radii, is no contact either.
        if (!(std::fabs(along) < hA + hB) || !(apart < rA + rB)) return false;
        // When the axes coincide there is no sideways direction. Row 0 of A is used then because
        // it is perpendicular to the axis in row 1.
        const Vector n = unitOr(offset, 0.0001f, ma.row[0]);
        pA = addScaled(cA, n, rA);
        nA = n;
        pB = addScaled(q, n, -rB);
        nB = negated(n);
        // With the centres almost level the sign of along means little, so the points stay at the
        // height of A's centre.
        if (std::fabs(along) > 0.01f) {
            // Both points to the middle of the part of the axes that overlaps.
            const float half = (hA + hB - std::fabs(along)) * 0.5f;
            // Example: hA 2, hB 1 and along 2 put A at -2 to 2 and B at 1 to 3 on A's axis. half
            // is (2 + 1 - 2) * 0.5 = 0.5 and shift is 2 - 0.5 = 1.5, the middle of the shared part
            // from 1 to 2.
            const float shift = (along > 0.0f ? 1.0f : -1.0f) * (hA - half);
            pA = addScaled(pA, uA, shift);
            pB = addScaled(pB, uA, shift);
        }
        withW(pA, nA, pB, nB);
        return true;
    }
    Vector qa, qb;
    const float d = Gf::segmentSegmentClosest(qa, qb, a0, a1, b0, b1);
    if (!(d < rA + rB)) return false;
    // Projects p onto the segment and limits it to the two ends. A segment of zero length gives t
    // 0, hence s0, and avoids dividing by zero.
    const auto clampTo = [](const Vector& p, const Vector& s0, const Vector& s1) {
        const Vector seg = sub(s1, s0);
        const float len2 = dot(seg, seg);
        const float t = len2 > 0.0f ? dot(sub(p, s0), seg) / len2 : 0.0f;
        return t < 0.0f ? point(s0) : (t > 1.0f ? point(s1) : point(p));
    };
    qa = clampTo(qa, a0, a1);
    qb = clampTo(qb, b0, b1);
    const Vector between = sub(qb, qa);
    // Clamping can move the two points, so the distance is measured again; the first test on d
    // alone would not hold for the clamped pair.
    if (!(length(between) < rA + rB)) return false;
    // Axes that cross give a zero vector between the points, and A's row 0 then stands in as the
    // contact direction.
    const Vector n = unitOr(between, 0.001f, ma.row[0]);
    pA = addScaled(qa, n, rA);
    nA = n;
    pB = addScaled(qb, n, -rB);
    nB = negated(n);
    withW(pA, nA, pB, nB);
    return true;
}

}  // namespace

// A form without volume: segments never hit it, and its own size matters only to the debug sphere.
// In overlap it counts as touching when its centre lies in the other solid.
class SceneObjectFormPoint final : public SceneObjectForm {
public:
    bool raycast(Vector&, Vector&, const Vector&, const Vector&, const Matrix44&,
                 const Vector&) const override {
        return false;
    }
    bool contains(const Vector& p, const Matrix44& m, const Vector&) const override {
        const Vector& c = m.row[3];
        // Exact comparison with no tolerance, so p has to hold the very same coordinates as the
        // centre.
        return p.x == c.x && p.y == c.y && p.z == c.z;
    }
    bool confine(Vector& out, const Vector& p, const Vector&, const Matrix44&, const Vector&) const override {
        // A point sets no limits, so p passes through unchanged instead of being pulled to the
        // centre.
        out = p;
        return true;
    }
    bool closestPoint(Vector& out, const Vector&, const Matrix44& m, const Vector&) const override {
        out = centreOf(m);
        return false;
    }
    void drawDebug(const Matrix44& m, const Vector& s, std::uint32_t colour) const override {
        float c[4];
        colourOf(colour, c);
        debug::DebugDraw::drawSphere(m, s.x, c, true);
    }
    bool overlap(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Matrix44& ma, const Vector&,
                 std::int32_t kindB, const Matrix44& mb, const Vector& sb) const override {
        const Vector cA = centreOf(ma), cB = centreOf(mb);
        bool hit = false;
        switch (kindB) {
            case kFormPoint:
                hit = ma.row[3].x == mb.row[3].x && ma.row[3].y == mb.row[3].y &&
                      ma.row[3].z == mb.row[3].z && ma.row[3].w == mb.row[3].w;
                if (hit) {
                    pA = pB = cA;
                    // Coincident points give no direction, so both normals take the same fixed Y
                    // axis and are not opposed as in the other cases.
                    nA = nB = Vector(0, 1, 0, 1);
                }
                break;
            case kFormSphere: {
                const Vector d = sub(cB, cA);
                // Strict, so a point exactly on the sphere's surface does not touch.
                hit = length(d) < sb.x;
                if (hit) {
                    pA = cA;
                    const float dist = length(d);
                    nA =
                        dist < 0.001f ? Vector(0, 1, 0, 1) : Vector(d.x / dist, d.y / dist, d.z / dist, 1.0f);
                    nB = negated(nA);
                    // nB runs from the sphere's centre through A. With A at the origin, B centred
                    // at (3, 0, 0) and radius 5, nB is (-1, 0, 0) and point B is (-2, 0, 0), the
                    // surface point nearest A.
                    pB = addScaled(cB, nB, sb.x);
                }
                break;
            }
            case kFormBox:
                hit = Gf::pointInBox(cA, sb, mb);
                if (hit) {
                    Gf::nearestOnBox(pB, nB, cA, mb, sb);
                    pA = cA;
                    nA = negated(nB);
                }
                break;
            case kFormCylinder:
                hit = centreInCylinder(pA, nA, pB, nB, cA, cylinderAxis(mb, sb), sb.x);
                break;
            case kFormRay:
                // A point can only meet a ray because the ray is given its small radius here.
                hit = centreInCylinder(pA, nA, pB, nB, cA, raySegment(mb, sb), kRayRadius);
                break;
            default:
                break;
        }
        if (hit) withW(pA, nA, pB, nB);
        return hit;
    }
};

// Uses only the matrix's centre and s.x as the radius for its own geometry; rotation and the other
// size components do not matter, apart from row 0 as a fallback normal against boxes.
class SceneObjectFormSphere final : public SceneObjectForm {
public:
    bool raycast(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Matrix44& m,
                 const Vector& s) const override {
        return Gf::intersectSegmentSphere(hit, normal, p0, p1, centreOf(m), s.x);
    }
    bool contains(const Vector& p, const Matrix44& m, const Vector& s) const override {
        return length(sub(p, centreOf(m))) <= s.x;
    }
    bool confine(Vector& out, const Vector& p, const Vector& e, const Matrix44& m,
                 const Vector& s) const override {
        const Vector c = centreOf(m);
        const Vector d = sub(p, c);
        const float dist = length(d);
        // At the centre there is no direction to push along, so p is kept as it is, even for a
        // body larger than the sphere.
        if (dist < 0.0001f) {
            out = p;
            return true;
        }
        const Vector n(d.x / dist, d.y / dist, d.z / dist, 0.0f);
        // k is the body's reach along n, with the extents taken on world axes. Equal extents e
        // give k = e in any direction.
        const float k = length(Vector(e.x * n.x, e.y * n.y, e.z * n.z, 0.0f));
        // Three outcomes: the body fits where it is, it is too large and goes to the centre, or it
        // is pulled in along n. With radius 10, p 9 from the centre on X and extents (2, 1, 1), k
        // is 2; 10 is less than 11, so out lies 8 from the centre.
        if (s.x >= dist + k)
            out = p;
        else if (s.x <= k)
            out = c;
        else
            out = addScaled(c, n, s.x - k);
        return true;
    }
    bool closestPoint(Vector& out, const Vector& p, const Matrix44& m, const Vector& s) const override {
        const Vector c = centreOf(m);
        const Vector d = sub(p, c);
        const float dist = length(d);
        // Every surface point is equally near from the centre, so a fixed Z direction is chosen
        // there.
        const Vector n =
            dist >= 0.001f ? Vector(d.x / dist, d.y / dist, d.z / dist, 1.0f) : Vector(0, 0, 1, 1);
        out = addScaled(c, n, s.x);
        // Strict, while contains accepts equality: a point exactly on the surface is contained but
        // not reported as inside here.
        return s.x > dist;
    }
    void drawDebug(const Matrix44& m, const Vector& s, std::uint32_t colour) const override {
        float c[4];
        colourOf(colour, c);
        debug::DebugDraw::drawSphere(m, s.x, c, true);
    }
    bool overlap(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Matrix44& ma, const Vector& sa,
                 std::int32_t kindB, const Matrix44& mb, const Vector& sb) const override {
        const Vector cA = centreOf(ma), cB = centreOf(mb);
        const float rA = sa.x;
        bool hit = false;
        switch (kindB) {
            case kFormPoint:
                hit = length(sub(cA, cB)) < rA;
                if (hit) {
                    Gf::nearestOnSphere(pA, nA, cB, cA, rA);
                    pB = cB;
                    nB = negated(nA);
                }
                break;
            case kFormSphere:
                hit = length(sub(cA, cB)) < rA + sb.x;
                if (hit) {
                    // Each point is the one on its own sphere nearest the other's centre, so in an
                    // overlap the two points lie past each other.
                    Gf::nearestOnSphere(pA, nA, cB, cA, rA);
                    Gf::nearestOnSphere(pB, nB, cA, cB, sb.x);
                }
                break;
            case kFormBox: {
                // pB and nB are written before the test is known. That is allowed because the
                // outputs have no meaning when false is returned.
                Gf::nearestOnBox(pB, nB, cA, mb, sb);
                const Vector d = sub(pB, cA);
                hit = length(d) < rA;
                if (hit) {
                    nA = unitOr(d, 0.001f, ma.row[0]);
                    pA = addScaled(cA, nA, rA);
                }
                break;
            }
            case kFormCylinder: {
                const Axis ax = cylinderAxis(mb, sb);
                Gf::nearestOnCylinder(pB, nB, cA, ax.a0, ax.a1, sb.x);
                // A centre deep inside the cylinder can be further than rA from its surface, so
                // the distance test alone would miss it; the inside test covers that case.
                hit = length(sub(pB, cA)) < rA || Gf::pointInCylinder(cA, ax.a0, ax.a1, sb.x);
                if (hit) Gf::nearestOnSphere(pA, nA, pB, cA, rA);
                break;
            }
            case kFormRay: {
                const Axis ray = raySegment(mb, sb);
                hit = segmentAgainstA(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::intersectSegmentSphere(p, n, ray.a0, ray.a1, cA, rA);
                });
                break;
            }
            default:
                break;
        }
        if (hit) withW(pA, nA, pB, nB);
        return hit;
    }
};

// s holds half extents along the matrix's rows. Confinement and nearest points are worked out in
// the box's own frame, where the box is axis-aligned and centred on 0, and then carried back to
// the world.
class SceneObjectFormBox final : public SceneObjectForm {
public:
    bool raycast(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Matrix44& m,
                 const Vector& s) const override {
        return Gf::intersectSegmentBox(hit, normal, p0, p1, s, m, false);
    }
    bool contains(const Vector& p, const Matrix44& m, const Vector& s) const override {
        return Gf::pointInBox(p, s, m);
    }
    bool confine(Vector& out, const Vector& p, const Vector& e, const Matrix44& m,
                 const Vector& s) const override {
        Vector local = toLocal(m, p);
        bool moved = false;
        for (int i = 0; i < 3; ++i) {
            float v = local[i];
            // An extent as large as the box on this axis leaves no room, so the body is centred on
            // that axis alone; the others are still clamped. This also keeps lo below hi in the
            // other branch.
            if (e[i] >= s[i]) {
                v = 0.0f;
            } else {
                // Example: s 5 and e 1 leave -4 to 4 for the body's centre, so a local 4.5 becomes
                // 4. The extents are read along the box's axes, not the world's.
                const float lo = e[i] - s[i], hi = s[i] - e[i];
                if (v < lo) v = lo;
                if (v > hi) v = hi;
            }
            if (v != local[i]) {
                local[i] = v;
                moved = true;
            }
        }
        // A position already inside is returned as given, because a trip through both transforms
        // would shift it by rounding error.
        out = moved ? toWorld(m, local) : p;
        return true;
    }
    bool closestPoint(Vector& out, const Vector& p, const Matrix44& m, const Vector& s) const override {
        const Vector local = toLocal(m, p);
        const Vector lo(-s.x, -s.y, -s.z, 1.0f), hi(s.x, s.y, s.z, 1.0f);
        Vector onSurface, normal;
        // Run in local space so that the box is the plain range lo to hi; only the resulting point
        // has to be transformed back.
        Gf::nearestOnAabb(onSurface, normal, local, lo, hi);
        out = toWorld(m, onSurface);
        return Gf::pointInAabb(local, lo, hi);
    }
    void drawDebug(const Matrix44& m, const Vector& s, std::uint32_t colour) const override {
        float c[4];
        colourOf(colour, c);
        debug::DebugDraw::drawBox(m, s, c, true);
    }
    bool overlap(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Matrix44& ma, const Vector& sa,
                 std::int32_t kindB, const Matrix44& mb, const Vector& sb) const override {
        const Vector cB = centreOf(mb);
        bool hit = false;
        switch (kindB) {
            case kFormPoint:
                hit = Gf::pointInBox(cB, sa, ma);
                if (hit) {
                    Gf::nearestOnBox(pA, nA, cB, ma, sa);
                    pB = cB;
                    nB = negated(nA);
                }
                break;
            case kFormSphere: {
                Gf::nearestOnBox(pA, nA, cB, ma, sa);
                const Vector d = sub(pA, cB);
                hit = length(d) < sb.x;
                if (hit) {
                    nB = unitOr(d, 0.0001f, mb.row[0]);
                    pB = addScaled(cB, nB, sb.x);
                }
                break;
            }
            case kFormBox:
                // One shared contact point is all the box test yields, so B receives the same
                // point with the opposite normal.
                hit = segmentAgainstA(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::overlapBoxes(p, n, ma, sa, mb, sb);
                });
                break;
            case kFormCylinder:
                hit = segmentAgainstA(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::overlapBoxCylinder(p, n, ma, sa, mb, Vector(sb.x, sb.y, 0.0f, 0.0f));
                });
                break;
            case kFormRay: {
                const Axis ray = raySegment(mb, sb);
                hit = segmentAgainstA(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::intersectSegmentBox(p, n, ray.a0, ray.a1, sa, ma, false);
                });
                break;
            }
            default:
                break;
        }
        if (hit) withW(pA, nA, pB, nB);
        return hit;
    }
};

// s.x is the radius and s.y the half height along row 1; s.z is unused. Most queries rebuild the
// world-space axis from the matrix, while confine works in the local frame.
class SceneObjectFormCylinder final : public SceneObjectForm {
public:
    bool raycast(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Matrix44& m,
                 const Vector& s) const override {
        const Axis ax = cylinderAxis(m, s);
        return Gf::intersectSegmentCylinder(hit, normal, p0, p1, ax.a0, ax.a1, s.x);
    }
    bool contains(const Vector& p, const Matrix44& m, const Vector& s) const override {
        const Axis ax = cylinderAxis(m, s);
        return Gf::pointInCylinder(p, ax.a0, ax.a1, s.x);
    }
    bool confine(Vector& out, const Vector& p, const Vector& e, const Matrix44& m,
                 const Vector& s) const override {
        Vector local = toLocal(m, p);
        const Vector before = local;
        // Height first, independently of the radius: the centre stays within s.y - e.y of the
        // middle, or goes to the middle when the body is taller than the cylinder.
        if (e.y <= s.y) {
            const float lim = s.y - e.y;
            if (local.y < -lim) local.y = -lim;
            if (local.y > lim) local.y = lim;
        } else {
            local.y = 0.0f;
        }
        const float r = std::sqrt(local.x * local.x + local.z * local.z);
        float k = 0.0f;
        // k is the body's reach along the outward direction in the XZ plane. On the axis that
        // direction does not exist, so k stays 0 and the division is skipped.
        if (r >= 0.0001f) {
            const float nx = local.x / r, nz = local.z / r;
            k = std::sqrt(e.x * nx * e.x * nx + e.z * nz * e.z * nz);
        }
        if (k > s.x) {
            local.x = local.z = 0.0f;
        } else if (r >= 0.001f && r > s.x - k) {
            // Shrinks x and z together so the direction from the axis is kept. With radius 5,
            // extents of 1 and local (6, 0, 0), k is 1, scale is 4 / 6 and x becomes 4.
            const float scale = (s.x - k) / r;
            local.x *= scale;
            local.z *= scale;
        }
        // Exact comparison is enough, since coordinates that were not limited still hold their old
        // values; p is then returned free of rounding from the transforms.
        const bool moved = local.x != before.x || local.y != before.y || local.z != before.z;
        out = moved ? toWorld(m, local) : p;
        return true;
    }
    bool closestPoint(Vector& out, const Vector& p, const Matrix44& m, const Vector& s) const override {
        const Axis ax = cylinderAxis(m, s);
        Vector normal;
        Gf::nearestOnCylinder(out, normal, p, ax.a0, ax.a1, s.x);
        out.w = 1.0f;
        return Gf::pointInCylinder(p, ax.a0, ax.a1, s.x);
    }
    void drawDebug(const Matrix44& m, const Vector& s, std::uint32_t colour) const override {
        float c[4];
        colourOf(colour, c);
        // The drawing call gets the full height, hence twice the half height s.y.
        debug::DebugDraw::drawCylinder(centreOf(m), m.row[1], 2.0f * s.y, s.x, c, true);
    }
    bool overlap(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Matrix44& ma, const Vector& sa,
                 std::int32_t kindB, const Matrix44& mb, const Vector& sb) const override {
        const Axis ax = cylinderAxis(ma, sa);
        bool hit = false;
        switch (kindB) {
            case kFormPoint:
            case kFormSphere:  // the sphere's radius is not used
                hit = cylinderAroundPoint(pA, nA, pB, nB, ax, sa.x, centreOf(mb));
                break;
            case kFormBox:
                // The routine takes the box first, so the arguments are swapped and its point and
                // normal belong to B; A gets the copy with the reversed normal.
                hit = Gf::overlapBoxCylinder(pB, nB, mb, sb, ma, Vector(sa.x, sa.y, 0.0f, 0.0f));
                if (hit) {
                    pA = pB;
                    nA = negated(nB);
                }
                break;
            case kFormCylinder:
                // Returns directly because cylinderCylinder has already set w on each path that
                // reports a contact.
                return cylinderCylinder(pA, nA, pB, nB, ma, sa, mb, sb);
            case kFormRay: {
                const Axis ray = raySegment(mb, sb);
                hit = segmentAgainstA(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::intersectSegmentCylinder(p, n, ray.a0, ray.a1, ax.a0, ax.a1, sa.x);
                });
                break;
            }
            default:
                break;
        }
        if (hit) withW(pA, nA, pB, nB);
        return hit;
    }
};

// Segments never hit a ray and it contains no point, yet closestPoint does treat it as a cylinder
// of kRayRadius and can report p as inside.
class SceneObjectFormRay final : public SceneObjectForm {
public:
    bool raycast(Vector&, Vector&, const Vector&, const Vector&, const Matrix44&,
                 const Vector&) const override {
        return false;
    }
    bool contains(const Vector&, const Matrix44&, const Vector&) const override { return false; }
    bool confine(Vector& out, const Vector& p, const Vector&, const Matrix44& m,
                 const Vector& s) const override {
        // The extent is ignored and p is replaced by the nearest point on the thin cylinder's
        // surface, wherever p was.
        closestPoint(out, p, m, s);
        return true;
    }
    bool closestPoint(Vector& out, const Vector& p, const Matrix44& m, const Vector& s) const override {
        const Axis ray = raySegment(m, s);
        Vector normal;
        Gf::nearestOnCylinder(out, normal, p, ray.a0, ray.a1, kRayRadius);
        out.w = 1.0f;
        return Gf::pointInCylinder(p, ray.a0, ray.a1, kRayRadius);
    }
    void drawDebug(const Matrix44& m, const Vector& s, std::uint32_t colour) const override {
        float c[4];
        colourOf(colour, c);
        const Axis ray = raySegment(m, s);
        debug::DebugDraw::drawLine(ray.a1, ray.a0, c);
    }
    bool overlap(Vector& pA, Vector& nA, Vector& pB, Vector& nB, const Matrix44& ma, const Vector& sa,
                 std::int32_t kindB, const Matrix44& mb, const Vector& sb) const override {
        const Axis ray = raySegment(ma, sa);
        bool hit = false;
        switch (kindB) {
            case kFormPoint:
                // The point has no size, so the ray's radius supplies the tolerance: B touches
                // when it lies within 0.01 of the segment.
                hit = cylinderAroundPoint(pA, nA, pB, nB, ray, kRayRadius, centreOf(mb));
                break;
            case kFormSphere:
                hit = segmentAgainstB(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::intersectSegmentSphere(p, n, ray.a0, ray.a1, centreOf(mb), sb.x);
                });
                break;
            case kFormBox:
                hit = segmentAgainstB(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::intersectSegmentBox(p, n, ray.a0, ray.a1, sb, mb, false);
                });
                break;
            case kFormCylinder: {
                const Axis ax = cylinderAxis(mb, sb);
                hit = segmentAgainstB(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    return Gf::intersectSegmentCylinder(p, n, ray.a0, ray.a1, ax.a0, ax.a1, sb.x);
                });
                break;
            }
            case kFormRay: {
                const Axis other = raySegment(mb, sb);
                hit = segmentAgainstB(pA, nA, pB, nB, [&](Vector& p, Vector& n) {
                    // Two thin segments would almost never meet, so B is thickened to kRayRadius
                    // while A stays a bare segment. The contact lies on B's thin surface.
                    return Gf::intersectSegmentCylinder(p, n, ray.a0, ray.a1, other.a0, other.a1, kRayRadius);
                });
                break;
            }
            default:
                break;
        }
        if (hit) withW(pA, nA, pB, nB);
        return hit;
    }
};

namespace {
const SceneObjectFormPoint kPointForm;
const SceneObjectFormSphere kSphereForm;
const SceneObjectFormBox kBoxForm;
const SceneObjectFormCylinder kCylinderForm;
const SceneObjectFormRay kRayForm;
// Indexed by form kind, so the order has to match the enum values. Raising kFormKindCount without
// adding an entry would still compile and leave a null pointer at the end.
const SceneObjectForm* const kForms[kFormKindCount] = {&kPointForm, &kSphereForm, &kBoxForm, &kCylinderForm,
                                                       &kRayForm};
}  // namespace

const SceneObjectForm& formForKind(std::int32_t kind) {
    // The reference is to a shared static object, so callers may keep it but must not delete it.
    return *kForms[kind];
}

}  // namespace vireo::scene
