/*
 * Turns candidate shape pairs into contact records (point, normal, depth) appended to the shared
 * contact buffer. A pair list is walked by index, each pair is put into the shape order its
 * routine expects, and that routine appends through Add. Around each pair, pairStart is set to the
 * buffer's end first and FinishPair runs after the routine, so the weights cover that pair's
 * records alone. Boxes, spheres, planes and capsules are solved in closed form, with normals
 * pointing from recorded shape A to recorded shape B. Cylinders, ellipses, hemispheres and hulls
 * mostly go through GJK witness points, while planes against hulls or cylinders pick their own
 * points. The router at the end runs the same detectors for one pair into a caller's array.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/PairDetectors.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/VectorOps.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using namespace ops;
namespace Convex = ::Varn::Kiva::Engine::Kinet::Collision::Convex;

namespace {

// The plane's params hold its normal in the local frame, and the pose only rotates it. The result
// is as long as the stored normal, so callers that use it without Unit rely on a unit normal being
// stored. The plane itself passes through the pose's translation.
Vector PlaneNormal(const ShapeData& plane, const ShapePose& pose) {
    return DirFromLocal(pose.matrix, Vector(plane.params.x, plane.params.y, plane.params.z, 0.0f));
}
Vector ClosestOnSegment(const Vector& p, const Vector& a, const Vector& b) {
    return ::Varn::Kiva::Engine::Math::closestPointOnSegment(p, a, b);
}
Vector Neg(const Vector& v) { return Vector(-v.x, -v.y, -v.z, 0.0f); }
// Corner i of a box: the sign pattern of x, y, z with x fastest, 0 all minus.
Vector CornerSigns(int i) {
    // Bit 0 of i gives the sign of x, bit 1 of y, bit 2 of z: corner 5 (binary 101) is (+, -, +).
    // kEdges is built on this numbering, so the two must change together.
    return Vector((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 0.0f);
}
// A core (segment a-b in the box's frame, a point when a = b) grown by r that reaches into
// the box of half extents h: the separating axis of least depth among the box's faces and
// the box edges crossed with the core, as a unit normal from the box towards the core, the
// depth, and a point on the box's surface. False when the core itself does not meet the box.
bool CoreInBox(const Vector& a, const Vector& b, const Vector& h, float r, Vector& normal, float& depth,
               Vector& point) {
    // The part of the core inside the box (slabs over the core's parameter).
    const Vector d = Sub(b, a);
    // s0 and s1 bound the part of the core still inside the slabs tested so far. For a = (-2, 0,
    // 0), b = (2, 0, 0) and half extents 1, the x slab gives 0.25 to 0.75, and the middle at 0.5
    // is the box's centre.
    float s0 = 0.0f, s1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        // A core parallel to this slab, or a single point, has no crossing parameter and would
        // divide by zero, so it is either within the slab for its whole length or outside the box.
        if (d[k] == 0.0f) {
            if (a[k] < -h[k] || a[k] > h[k]) return false;
            continue;
        }
        float u = (-h[k] - a[k]) / d[k], v = (h[k] - a[k]) / d[k];
        // A core running in the negative direction meets the far face first; the swap keeps u as
        // entry and v as exit.
        if (u > v) std::swap(u, v);
        s0 = std::max(s0, u);
        s1 = std::min(s1, v);
        if (s0 > s1) return false;
    }
    const float length = Length(d);
    // A point core has no direction. With u left at zero the three cross products vanish and are
    // skipped below, so just the face axes compete.
    const Vector u = length > 0.0f ? Mul(d, 1.0f / length) : Vector(0, 0, 0, 0);
    depth = 3.4028235e38f;
    // Axes 0 to 2 are the face normals, 3 to 5 the box edges crossed with the core. The strict
    // comparisons keep the earlier axis on a tie, so a face wins over an equally deep edge axis.
    for (int k = 0; k < 6; ++k) {
        Vector axis(0, 0, 0, 0);
        if (k < 3) {
            axis[k] = 1.0f;
        } else {
            Vector e(0, 0, 0, 0);
            e[k - 3] = 1.0f;
            axis = Cross(e, u);
            const float l2 = Length2(axis);
            if (!(l2 > 1e-8f)) continue;  // the core runs along this box edge
            axis = Mul(axis, 1.0f / std::sqrt(l2));
        }
        // Half the box's extent along the axis. Example with half extents 1, r = 0.5 and a point
        // core at (0.8, 0, 0): pushing along +x needs 1 + 0.5 - 0.8 = 0.7, along -x 2.3 and along
        // y or z 1.5, so the normal is +x, the depth 0.7 and the point (1, 0, 0).
        const float boxReach = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
        const float pa = Dot(axis, a), pb = Dot(axis, b);
        // Pushing the core out along +axis or along -axis.
        const float up = boxReach + r - std::min(pa, pb), down = boxReach + r + std::max(pa, pb);
        if (up < depth) depth = up, normal = axis;
        if (down < depth) depth = down, normal = Mul(axis, -1.0f);
    }
    // The middle of the core's inside part, moved onto the box's face along the normal.
    const Vector mid = Along(a, d, 0.5f * (s0 + s1));
    const float face = h.x * std::fabs(normal.x) + h.y * std::fabs(normal.y) + h.z * std::fabs(normal.z);
    point = Along(mid, normal, face - Dot(normal, mid));
    return true;
}
// Corner index pairs that differ in exactly one bit, which makes each of them an edge of the box
// under the numbering of CornerSigns.
constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {2, 3}, {0, 2}, {4, 5}, {5, 7},
                               {6, 7}, {4, 6}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

// Makes one contact from a pair of witness points given relative to origin: the middle of the two
// as position, their difference as normal direction and their distance as depth. The centres serve
// only for a fallback direction, so they may be in any frame that has the same axes, as long as
// both share it.
void PairDetectorBase::AddWitnessContact(const ShapeData& a, const ShapeData& b, const Vector& pa, const Vector& pb,
                                         const Vector& origin, const Vector& centreA, const Vector& centreB) {
    // The difference is taken before the origin is added back: far from the world origin
    // close witness points would round onto one another.
    Vector d = Sub(pa, pb);
    const float length = Length(d);
    // Coinciding witness points give no direction, so the line from centre A to centre B replaces
    // it, and +Y if the centres coincide too. The depth stays the witness distance, 0 in that
    // case, because length was taken before d was replaced.
    if (!(length > 0.0f)) d = Sub(centreB, centreA);
    const float l2 = Length2(d);
    const Vector n = l2 > 0.0f ? Mul(d, 1.0f / std::sqrt(l2)) : Vector(0.0f, 1.0f, 0.0f, 0.0f);
    const Vector mid(origin.x + 0.5f * (pa.x + pb.x), origin.y + 0.5f * (pa.y + pb.y), origin.z + 0.5f * (pa.z + pb.z),
                     1.0f);
    Add(a, b, mid, n, length);
}

// ---- primitive pairs ----

void PrimitivePairDetector::DetectPairs(const CollisionPairHeader* pairs, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const CollisionPairHeader& p = pairs[i];
        // A candidate with a negative index is skipped before either array is read, and it touches
        // neither pairStart nor the weights.
        if (p.shapeA < 0 || p.shapeB < 0) continue;
        DetectPair(shapes_[p.shapeA], shapes_[p.shapeB], poses_[p.shapeA], poses_[p.shapeB]);
    }
}

void PrimitivePairDetector::DetectPair(const ShapeData& a0, const ShapeData& b0, const ShapePose& pa0,
                                       const ShapePose& pb0) {
    // The routines exist for the lower kind first. After the swap the records name the shapes in
    // that order too, so a reader has to take the shape order from the record and not from the
    // pair list.
    const bool swap = a0.kind > b0.kind;
    const ShapeData& a = swap ? b0 : a0;
    const ShapeData& b = swap ? a0 : b0;
    const ShapePose& pa = swap ? pb0 : pa0;
    const ShapePose& pb = swap ? pa0 : pb0;
    // Must precede any Add: FinishPair weights the records from here to the end. The early return
    // below can skip FinishPair because nothing has been appended yet.
    buffer_.pairStart = buffer_.end;
    if (!ShapeUsable(a, pa) || !ShapeUsable(b, pb)) return;
    using Routine = void (PrimitivePairDetector::*)(const ShapeData&, const ShapeData&, const ShapePose&,
                                                    const ShapePose&);
    // Indexed by kind with the lower one as row: 0 box, 1 sphere, 2 plane, 3 capsule. The sort
    // above means cells below the diagonal are not reached; plane against plane is null and yields
    // no contact.
    static constexpr Routine kTable[4][4] = {
        {&PrimitivePairDetector::DetectBoxBox, &PrimitivePairDetector::DetectBoxSphere,
         &PrimitivePairDetector::DetectBoxPlane, &PrimitivePairDetector::DetectBoxCapsule},
        {nullptr, &PrimitivePairDetector::DetectSphereSphere, &PrimitivePairDetector::DetectSpherePlane,
         &PrimitivePairDetector::DetectSphereCapsule},
        {nullptr, nullptr, nullptr, &PrimitivePairDetector::DetectPlaneCapsule},
        {nullptr, nullptr, nullptr, &PrimitivePairDetector::DetectCapsuleCapsule},
    };
    // Both kinds must be checked before the lookup, since a kind above 3 would index past the 4 x
    // 4 table.
    if (a.kind <= kCapsule && b.kind <= kCapsule) {
        if (const Routine r = kTable[a.kind][b.kind]) (this->*r)(a, b, pa, pb);
    } else if (b.kind >= kCylinder && b.kind <= kConvex) {
        // No routine here for a kind above 3: the GJK detector takes it as the second shape.
        GjkPairDetector(stack_, shapes_, poses_, buffer_).DetectPair(a, b, pa, pb);
        // The GJK detector's DetectPair has already called FinishPair for these records, so the
        // call below is skipped.
        return;
    }
    buffer_.FinishPair();
}

void PrimitivePairDetector::DetectSphereSphere(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                               const ShapePose& pb) {
    const Vector e = Sub(pb.matrix[3], pa.matrix[3]);
    const float l2 = Length2(e);
    // Coincident centres give no direction for a normal, so the pair ends without a contact.
    if (!(l2 > 0.0f)) return;
    const float l = std::sqrt(l2);
    const float s = l - a.params.x - b.params.x;
    // The point is halfway between the centres, whatever the radii. With radii 1 and 0.5 and
    // centres 1.2 apart, s is -0.3, the depth 0.3 and the point 0.6 from either centre. Spheres
    // that just touch (s = 0) record nothing.
    if (s < 0.0f) Add(a, b, Along(pa.matrix[3], e, 0.5f), Mul(e, 1.0f / l), -s);
}

void PrimitivePairDetector::DetectSpherePlane(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                              const ShapePose& pb) {
    const Vector n = PlaneNormal(b, pb);
    const Vector& c = pa.matrix[3];
    const float r = a.params.x;
    // h is the signed height of the sphere's lowest point above the plane, and h + r that of its
    // centre. With r = 1 and the centre 0.4 above, h is -0.6: the point is the centre moved down
    // 0.4 onto the plane, the depth 0.6. A centre 0.5 below the plane gives depth 1.5, as the
    // plane counts as a solid half-space.
    const float h = Dot(n, Sub(c, pb.matrix[3])) - r;
    if (h < 0.0f) Add(a, b, Along(c, n, -(h + r)), Neg(n), -h);
}

void PrimitivePairDetector::DetectSphereCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                                const ShapePose& pb) {
    Vector s0, s1;
    CapsuleCoreSegment(b, pb, s0, s1);
    const Vector& c = pa.matrix[3];
    const Vector u = Sub(ClosestOnSegment(c, s0, s1), c);
    const float l = Length(u);
    const float rc = b.params.x;
    const float s = l - rc - a.params.x;
    // The point lies on the capsule's surface, l - rc from the sphere's centre. With a sphere
    // radius of 1, rc = 0.5 and l = 1.2 it is 0.7 along u, with depth 0.3. Exact touching counts
    // here and gives depth 0.
    if (s <= 0.0f) Add(a, b, Along(c, u, (l - rc) / l), Mul(u, 1.0f / l), -s);
}

void PrimitivePairDetector::DetectBoxSphere(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                            const ShapePose& pb) {
    const Matrix44& m = pa.matrix;
    const Vector c = ToLocal(m, pb.matrix[3]);
    const Vector& h = a.params;
    // Clamping the centre to the half extents gives the box point nearest to it, and leaves the
    // centre unchanged when it is inside; that is why l = 0 marks the inside case below.
    const Vector p(std::clamp(c.x, -h.x, h.x), std::clamp(c.y, -h.y, h.y), std::clamp(c.z, -h.z, h.z), 1.0f);
    const Vector v = Sub(c, p);
    const float l = Length(v);
    const float s = l - b.params.x;
    if (!(s < 0.0f)) return;
    if (!(l > 0.0f)) {
        // The centre inside the box: out through the nearest face.
        Vector n, q;
        float depth;
        // The centre is passed as both ends, a core of zero length; the depth then includes the
        // sphere's radius and not just the way to the face.
        if (CoreInBox(c, c, h, b.params.x, n, depth, q)) Add(a, b, FromLocal(m, q), DirFromLocal(m, n), depth);
        return;
    }
    Add(a, b, FromLocal(m, p), DirFromLocal(m, Mul(v, 1.0f / l)), -s);
}

void PrimitivePairDetector::DetectBoxPlane(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                           const ShapePose& pb) {
    // The plane is recorded as shape A here.
    const Vector n = Unit(PlaneNormal(b, pb));
    const Vector& t = pb.matrix[3];
    Vector corners[8];
    float d[8];
    for (int i = 0; i < 8; ++i) {
        const Vector s = CornerSigns(i);
        corners[i] = FromLocal(pa.matrix, Vector(s.x * a.params.x, s.y * a.params.y, s.z * a.params.z, 1.0f));
        d[i] = Dot(n, Sub(corners[i], t));
    }
    std::uint8_t reported = 0;
    // Every edge offers one end below the plane, the shallower one if both are below: distances
    // 0.3 and -0.2 give the second corner with depth 0.2. Edges that lie wholly on or above the
    // plane offer none.
    for (const auto& edge : kEdges) {
        const int i = edge[0], j = edge[1];
        int chosen = -1;
        if (d[i] >= d[j]) chosen = d[i] < 0.0f ? i : d[j] < 0.0f ? j : -1;
        else chosen = d[j] < 0.0f ? j : d[i] < 0.0f ? i : -1;
        // Three edges meet in each corner, so the bit mask keeps a corner from being added more
        // than once.
        if (chosen < 0 || (reported & (1u << chosen))) continue;
        reported = std::uint8_t(reported | (1u << chosen));
        Add(b, a, corners[chosen], n, -d[chosen]);
    }
}

void PrimitivePairDetector::DetectPlaneCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                               const ShapePose& pb) {
    const Vector n = PlaneNormal(a, pa);
    const float m = Dot(n, pa.matrix[3]);
    Vector e1, e2;
    CapsuleCoreSegment(b, pb, e1, e2);
    const float d1 = Dot(n, e1) - m, d2 = Dot(n, e2) - m;
    const float r = b.params.x, height = b.params.y;
    // Two contacts when the capsule lies flat within 1e-4 of its height, or when both core ends
    // are within a radius of the plane. With r = 0.5, d1 = 0.2 and d2 = 0.4 the depths are 0.3 and
    // 0.1. In the flat case d2 may be a trace above r, hence the clamp to 0.
    if (std::fabs(d1 - d2) < 1e-4f * height || (d1 <= r && d2 <= r)) {
        if (d1 > r) return;
        Add(a, b, Along(e1, n, -d1), n, std::max(0.0f, r - d1));
        Add(a, b, Along(e2, n, -d2), n, std::max(0.0f, r - d2));
        return;
    }
    // Just one end is in reach here, so the lower end alone makes the contact. The strict test on
    // this line and the <= on the next keep a tie from adding both.
    if (d1 < d2 && d1 <= r) Add(a, b, Along(e1, n, -d1), n, r - d1);
    if (d2 <= d1 && d2 <= r) Add(a, b, Along(e2, n, -d2), n, r - d2);
}

void PrimitivePairDetector::DetectCapsuleCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                                 const ShapePose& pb) {
    Vector a0, a1, b0, b1;
    CapsuleCoreSegment(a, pa, a0, a1);
    CapsuleCoreSegment(b, pb, b0, b1);
    const float ra = a.params.x, rb = b.params.x, r = ra + rb;
    const Vector da = Sub(a1, a0), db = Sub(b1, b0);
    const float laa = Length2(da), lbb = Length2(db), lab = Dot(da, db);
    const Vector centres = Sub(pb.matrix[3], pa.matrix[3]);
    // Stands in for the normal where the cores touch or cross. If the centres coincide as well it
    // stays a zero vector, and Add then refuses the contact for its normal's length.
    const Vector centreDir = Length2(centres) > 0.0f ? Unit(centres) : centres;
    // The left side equals laa * lbb times the squared sine of the angle between the cores, so
    // parallel means a sine below 0.01, about 0.57 degrees. Working with products avoids a
    // division, and a core of zero length comes out as not parallel.
    const bool parallel = laa * lbb - lab * lab < 1e-4f * laa * lbb;
    // Near-parallel cores have no single well-defined closest pair, so the ends that project onto
    // the other core make the contacts, up to four. If the ends of B fail this range test along A,
    // the closest-point path below decides.
    if (parallel && Dot(Sub(b1, a0), da) >= 0.0f && Dot(Sub(b0, a1), da) <= 0.0f) {
        auto inside = [](const Vector& p, const Vector& s0, const Vector& s1, const Vector& dir) {
            return Dot(Sub(p, s0), dir) >= 0.0f && Dot(Sub(p, s1), dir) <= 0.0f;
        };
        // B's end points against A's core: the contact lies on A's surface.
        for (const Vector& e : {b0, b1}) {
            if (!inside(e, a0, a1, da)) continue;
            const Vector q = ClosestOnSegment(e, a0, a1);
            const float dist = std::sqrt(Distance2(e, q));
            if (dist > r) continue;
            const Vector n = dist > 0.0f ? Mul(Sub(e, q), 1.0f / dist) : centreDir;
            Add(a, b, dist > 0.0f ? Along(q, Sub(e, q), ra / dist) : Point(q), n, r - dist);
        }
        // The same for A's ends against B's core. Here q is on B, so the point lies on B's surface
        // and the difference is reversed to keep the normal pointing from A to B.
        for (const Vector& e : {a0, a1}) {
            if (!inside(e, b0, b1, db)) continue;
            const Vector q = ClosestOnSegment(e, b0, b1);
            const float dist = std::sqrt(Distance2(e, q));
            if (dist > r) continue;
            const Vector n = dist > 0.0f ? Mul(Sub(q, e), 1.0f / dist) : centreDir;
            Add(a, b, dist > 0.0f ? Along(q, Sub(e, q), rb / dist) : Point(q), n, r - dist);
        }
        return;
    }
    const PointPair pp = SegmentSegmentClosestPoints(Segment{a0, a1}, Segment{b0, b1});
    const float dist = std::sqrt(Distance2(pp.first, pp.second));
    if (dist > r) return;
    const Vector n = dist > 0.0f ? Mul(Sub(pp.second, pp.first), 1.0f / dist) : centreDir;
    // The point is the middle between the two core points, regardless of the radii. Cores 0.6
    // apart with radii 0.5 and 0.5 give depth 0.4.
    Add(a, b, Along(pp.first, Sub(pp.second, pp.first), 0.5f), n, r - dist);
}

void PrimitivePairDetector::DetectBoxCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                             const ShapePose& pb) {
    const Matrix44& m = pa.matrix;
    Vector w0, w1;
    CapsuleCoreSegment(b, pb, w0, w1);
    // The search runs in the box's frame, where the box is axis-aligned and clamping finds nearest
    // points. The distances found there are compared with the capsule's radius as they are, and
    // only the recorded points and normals go back to world space.
    const Segment core{ToLocal(m, w0), ToLocal(m, w1)};
    const Vector& h = a.params;
    Vector corners[8];
    for (int i = 0; i < 8; ++i) {
        const Vector s = CornerSigns(i);
        corners[i] = Vector(s.x * h.x, s.y * h.y, s.z * h.z, 1.0f);
    }
    struct Candidate {
        Vector box, core;
        float d2;
    };
    // The two nearest pairs are kept so that a capsule lying along a face or edge can rest on two
    // points. Both start at the largest float, so an unfilled second fails the radius test at the
    // end.
    Candidate best{Vector(), Vector(), 3.4028235e38f}, second = best;
    auto consider = [&](const Vector& onBox, const Vector& onCore) {
        const Candidate c{onBox, onCore, Distance2(onBox, onCore)};
        if (c.d2 < best.d2) {
            second = best;
            best = c;
        } else if (c.d2 < second.d2) {
            second = c;
        }
    };
    for (const auto& edge : kEdges) {
        const PointPair pp = SegmentSegmentClosestPoints(Segment{corners[edge[0]], corners[edge[1]]}, core);
        consider(pp.first, pp.second);
    }
    // Edges, corners and core ends together cover the ways a core outside the box can be nearest
    // to it; the clamped core ends are what finds points in the interior of a face.
    for (const Vector& c : corners) consider(c, ClosestOnSegment(c, core.a, core.b));
    for (const Vector& e : {core.a, core.b})
        consider(Vector(std::clamp(e.x, -h.x, h.x), std::clamp(e.y, -h.y, h.y), std::clamp(e.z, -h.z, h.z), 1.0f), e);
    const float r = b.params.x;
    {
        // A core that reaches into the box (an end inside, or piercing it with both ends
        // out) has no closest points that give a normal: the least-depth axis does.
        Vector n, q;
        float depth;
        // This has to come before the distance test: for a core inside the box the candidates
        // measure the way to edges or to the core itself and not a separation.
        if (CoreInBox(core.a, core.b, h, r, n, depth, q)) {
            Add(a, b, FromLocal(m, q), DirFromLocal(m, n), depth);
            return;
        }
    }
    if (!(best.d2 <= r * r)) return;
    const float dist = std::sqrt(best.d2);
    const Vector local = Sub(best.core, best.box);
    const Vector nLocal = dist > 0.0f ? Mul(local, 1.0f / dist) : local;
    const Vector n = DirFromLocal(m, nLocal);
    Add(a, b, FromLocal(m, best.box), n, std::max(0.0f, r - dist));
    // The same corner can be found through an edge and again as a corner, so a second point within
    // 0.01 of the first (squared, 1e-4) is dropped. It shares the first normal, and its depth is
    // measured along it: with r = 0.5 and a gap of 0.3 along the normal, the depth is 0.2.
    if (Distance2(second.box, best.box) > 1e-4f && second.d2 <= r * r)
        Add(a, b, FromLocal(m, second.box), n, std::max(0.0f, r - Dot(Sub(second.core, second.box), nLocal)));
}

void PrimitivePairDetector::DetectBoxBox(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                         const ShapePose& pb) {
    Vector ax[3], bx[3];
    for (int i = 0; i < 3; ++i) ax[i] = Unit(pa.matrix[i]), bx[i] = Unit(pb.matrix[i]);
    const Vector& ca = pa.matrix[3];
    const Vector& cb = pb.matrix[3];
    const Vector& ha = a.params;
    const Vector& hb = b.params;
    const Vector t = Sub(cb, ca);
    float bestSep = -3.4028235e38f;
    int bestAxis = -1;
    Vector bestNormal;
    // Separating axis test: three face normals of A, three of B, then nine edge cross products,
    // where k = 10 is A's axis 1 with B's axis 1. One axis with a gap ends the pair; otherwise the
    // axis of least overlap decides between the edge contact and the face clipping below.
    for (int k = 0; k < 15; ++k) {
        Vector axis;
        if (k < 3) axis = ax[k];
        else if (k < 6) axis = bx[k - 3];
        else axis = Cross(ax[(k - 6) / 3], bx[(k - 6) % 3]);
        float length = 1.0f;
        if (k >= 6) {
            length = Length(axis);
            // Nearly parallel edges give a cross product too short to normalise, and the face axes
            // already cover that direction.
            if (length < 1e-5f) continue;
        }
        // Centre distance along the axis less both boxes' reach, negative when they overlap. Half
        // extents of 1 and centres 1.8 apart along x give -0.2, hence depth 0.2. Cross axes are
        // not unit vectors, so the sum is divided by the length before it is compared.
        float sep = std::fabs(Dot(t, axis));
        for (int i = 0; i < 3; ++i)
            sep -= ha[i] * std::fabs(Dot(ax[i], axis)) + hb[i] * std::fabs(Dot(bx[i], axis));
        sep /= length;
        if (sep > 0.0f) return;
        // The largest, least negative value wins. Being strict, it leaves a tie with the earlier
        // axis, so a face contact with its several points is preferred to a single edge point.
        if (sep > bestSep) {
            bestSep = sep;
            bestAxis = k;
            bestNormal = Mul(axis, 1.0f / length);
        }
    }
    if (bestAxis < 0) return;
    Vector n = bestNormal;
    // The axis has an arbitrary sign; turning it along t makes the normal point from A to B.
    if (Dot(n, t) < 0.0f) n = Neg(n);
    const float depth = -bestSep;

    if (bestAxis >= 6) {
        const int i = (bestAxis - 6) / 3, j = (bestAxis - 6) % 3;
        // From each centre, two half-extent steps reach the middle of the edge that faces the
        // other box: along n for A, against n for B. The step along the edge's own direction is
        // left out, as the line-line search finds the place on it.
        Vector pA = ca, pB = cb;
        for (int k = 0; k < 3; ++k) {
            if (k != i) pA = Along(pA, ax[k], (Dot(ax[k], n) >= 0.0f ? 1.0f : -1.0f) * ha[k]);
            if (k != j) pB = Along(pB, bx[k], (Dot(bx[k], n) >= 0.0f ? -1.0f : 1.0f) * hb[k]);
        }
        const PointPair pp = LineLineClosestPoints(pA, ax[i], pB, bx[j]);
        Add(a, b, Along(pp.first, Sub(pp.second, pp.first), 0.5f), n, depth);
        return;
    }

    // Reference face on the box owning the axis, facing the other box.
    const bool aRef = bestAxis < 3;
    const Vector* refAxes = aRef ? ax : bx;
    const Vector* incAxes = aRef ? bx : ax;
    const Vector& refCentre = aRef ? ca : cb;
    const Vector& incCentre = aRef ? cb : ca;
    const Vector& refHalf = aRef ? ha : hb;
    const Vector& incHalf = aRef ? hb : ha;
    const int r = aRef ? bestAxis : bestAxis - 3;
    const Vector refNormal = aRef ? n : Neg(n);
    const Vector faceCentre = Along(refCentre, refNormal, refHalf[r]);
    // The two other axes in cyclic order span the reference face; the incident face is clipped in
    // their coordinates.
    const int u = (r + 1) % 3, v = (r + 2) % 3;
    const Vector& uAxis = refAxes[u];
    const Vector& vAxis = refAxes[v];
    // Incident face: the other box's face most opposed to the reference normal.
    int f = 0;
    float most = -1.0f;
    for (int k = 0; k < 3; ++k) {
        const float c = std::fabs(Dot(incAxes[k], refNormal));
        if (c > most) most = c, f = k;
    }
    const Vector fNormal = Dot(incAxes[f], refNormal) > 0.0f ? Neg(incAxes[f]) : incAxes[f];
    const Vector fCentre = Along(incCentre, fNormal, incHalf[f]);
    const int fu = (f + 1) % 3, fv = (f + 2) % 3;
    struct P2 {
        float x, y;
        Vector p;
    };
    // Eight entries suffice: the incident face starts with four corners, and clipping a convex
    // polygon by one line adds at most one, for four sides.
    P2 poly[8], next[8];
    int count = 0;
    // The signs walk round the face, (+,+), (-,+), (-,-), (+,-), so neighbours in poly share an
    // edge. The clipping below depends on that order.
    const float su[4] = {1, -1, -1, 1}, sv[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        const Vector p = Along(Along(fCentre, incAxes[fu], su[k] * incHalf[fu]), incAxes[fv], sv[k] * incHalf[fv]);
        const Vector rel = Sub(p, faceCentre);
        poly[count++] = P2{Dot(rel, uAxis), Dot(rel, vAxis), p};
    }
    // Clip to x <= hu, -x <= hu, y <= hv, -y <= hv.
    for (int side = 0; side < 4 && count > 0; ++side) {
        const float limit = side < 2 ? refHalf[u] : refHalf[v];
        auto value = [&](const P2& q) {
            const float c = side < 2 ? q.x : q.y;
            return (side % 2 == 0 ? c : -c) - limit;  // <= 0 inside
        };
        int out = 0;
        for (int k = 0; k < count && out < 8; ++k) {
            const P2& cur = poly[k];
            const P2& nxt = poly[(k + 1) % count];
            const float dc = value(cur), dn = value(nxt);
            // A corner exactly on the limit is kept here, and the crossing test needs strictly
            // opposite signs, so it is not added twice and dc - dn cannot be 0. For dc = -0.3 and
            // dn = 0.1, s is 0.75.
            if (dc <= 0.0f) next[out++] = cur;
            if ((dc < 0.0f && dn > 0.0f) || (dc > 0.0f && dn < 0.0f)) {
                if (out >= 8) break;
                const float s = dc / (dc - dn);
                next[out++] = P2{cur.x + s * (nxt.x - cur.x), cur.y + s * (nxt.y - cur.y),
                                 Along(cur.p, Sub(nxt.p, cur.p), s)};
            }
        }
        count = out;
        std::copy(next, next + out, poly);
    }
    for (int k = 0; k < count; ++k) {
        // Each clipped point gets its own depth below the reference face, and points above that
        // face are dropped. All of them share the normal n, so a tilted box has deeper contacts on
        // its lower side.
        const float d = -Dot(Sub(poly[k].p, faceCentre), refNormal);
        if (d < 0.0f) continue;
        // The point on B's surface: on B's incident face, or moved onto B's reference face.
        const Vector point = aRef ? Point(poly[k].p) : Along(poly[k].p, n, -d);
        Add(a, b, point, n, d);
    }
}

// ---- GJK pairs ----

namespace {

// Storage on the stack for one support object, built by placement new; the destructor therefore
// has to end its life by hand. A type added to MakeObject must fit these bytes and the alignment,
// and the slot must outlive each use of the pointer.
struct ObjectSlot {
    alignas(16) unsigned char bytes[sizeof(Convex::HemiSphereGjkObject) + 64];
    Convex::GjkObject* object = nullptr;
    ~ObjectSlot() {
        if (object) object->~GjkObject();
    }
};

// Builds the support object for a shape inside the slot. Planes, hulls and higher kinds return
// null and leave the slot empty, so callers must check the pointer. The flag affects hemispheres
// alone.
Convex::GjkObject* MakeObject(ObjectSlot& at, const ShapeData& s, const Matrix44& m, bool hemiAsEllipse) {
    switch (s.kind) {
    case kBox: return at.object = ::new (at.bytes) Convex::BoxGjkObject(m, s.params);
    case kSphere: return at.object = ::new (at.bytes) Convex::SphereGjkObject(m, s.params);
    case kCapsule: return at.object = ::new (at.bytes) Convex::CapsuleGjkObject(m, s.params);
    case kCylinder: return at.object = ::new (at.bytes) Convex::CylinderGjkObject(m, s.params);
    case kEllipse: return at.object = ::new (at.bytes) Convex::EllipseGjkObject(m, s.params);
    case kHemiSphere:
        if (hemiAsEllipse) return at.object = ::new (at.bytes) Convex::EllipseGjkObject(m, s.params);
        return at.object = ::new (at.bytes) Convex::HemiSphereGjkObject(m, s.params);
    default: return nullptr;
    }
}

// A proxy over a convex shape's hull for one call, its frame the shape's pose.
struct ConvexBufferedProxy : Convex::ConvexProxy {
    ConvexBufferedProxy(const ShapeData& s, const ShapePose& pose) {
        // The cast rests on the kind: only shapes of kind kConvex may be given to this proxy,
        // which the routes into DetectConvex and DetectPlaneConvex keep to.
        const auto* shape = static_cast<const ConvexShape*>(s.shape);
        if (shape) {
            const auto& hull = shape->GetConvexObject();
            Setup(hull.vertices.Data(), std::int32_t(hull.vertices.Size()), nullptr, nullptr, nullptr,
                  hull.facePlanes.Data(), std::int32_t(hull.facePlanes.Size()));
        }
        frame = pose.matrix;
    }
};

// Both frames moved so that the second sits at the origin: GJK's points carry their
// coordinates' rounding, so it runs near them and the points are moved back.
Matrix44 Shifted(const Matrix44& m, const Vector& by) {
    Matrix44 out = m;
    out[3] = Vector(m[3].x - by.x, m[3].y - by.y, m[3].z - by.z, 1.0f);
    return out;
}

}  // namespace

void GjkPairDetector::DetectPairs(const CollisionPairHeader* pairs, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const CollisionPairHeader& p = pairs[i];
        if (p.shapeA < 0 || p.shapeB < 0) continue;
        DetectPair(shapes_[p.shapeA], shapes_[p.shapeB], poses_[p.shapeA], poses_[p.shapeB]);
    }
}

void GjkPairDetector::DetectPair(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    buffer_.pairStart = buffer_.end;
    // The second shape must be a cylinder, ellipse, hemisphere or hull, so a caller holding such a
    // shape first and a primitive second has to exchange them. A pair that fails the test passes
    // through with no contact.
    if (b.kind >= kCylinder && b.kind <= kConvex && a.kind <= kConvex && ShapeUsable(a, pa) && ShapeUsable(b, pb))
        Route(a, b, pa, pb);
    buffer_.FinishPair();
}

void GjkPairDetector::Route(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    const std::uint8_t ka = a.kind, kb = b.kind;
    // Hulls are sorted out before planes, so the plane branch and the object path below never see
    // one. When the hull comes first the arguments are exchanged, and the contact then names the
    // other shape as A.
    if (kb == kConvex) {
        if (ka == kPlane) DetectPlaneConvex(a, b, pa, pb);
        else DetectConvex(a, b, pa, pb, ka == kHemiSphere);
        return;
    }
    if (ka == kConvex) {  // the hull second
        DetectConvex(b, a, pb, pa, kb == kHemiSphere);
        return;
    }
    if (ka == kPlane) {
        if (kb == kCylinder) DetectPlaneCylinder(a, b, pa, pb);
        else DetectPlaneObject(a, b, pa, pb);
        return;
    }
    // Cylinder, ellipse and hemisphere met by a higher kind go in kind order.
    if (ka > kb && ka >= kCylinder) {
        DetectObjects(b, a, pb, pa, false, false);
        return;
    }
    // Hemisphere against hemisphere: the first as a full ellipse of its radii.
    DetectObjects(a, b, pa, pb, ka == kHemiSphere && kb == kHemiSphere, false);
}

void GjkPairDetector::DetectObjects(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb,
                                    bool aAsEllipse, bool bAsEllipse) {
    // B's position becomes the origin for both objects, and AddWitnessContact gets it back to
    // return the point to world space. The centres handed over are the shifted ones, which agree
    // with each other.
    const Vector origin = pb.matrix[3];
    ObjectSlot sa, sb;
    Convex::GjkObject* oa = MakeObject(sa, a, Shifted(pa.matrix, origin), aAsEllipse);
    Convex::GjkObject* ob = MakeObject(sb, b, Shifted(pb.matrix, origin), bAsEllipse);
    if (!oa || !ob) return;
    Convex::GjkResult r;
    if (!Convex::GjkContact(*oa, *ob, r)) return;
    AddWitnessContact(a, b, r.pointA, r.pointB, origin, oa->frame[3], ob->frame[3]);
}

void GjkPairDetector::DetectPlaneObject(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                        const ShapePose& pb) {
    // The plane's local +Y is its normal here, whatever it stores; the object sits on the
    // plane right under the other shape.
    const Vector y = pa.matrix[1];
    const Vector& t = pa.matrix[3];
    const Vector& c = pb.matrix[3];
    Matrix44 frame = pa.matrix;
    // Projects the object's centre onto the plane. With +Y up, the plane at height 0 and c = (50,
    // 3, 0), the frame moves to (50, 0, 0), and after the shift to (0, -3, 0), so the numbers stay
    // small however far the plane's own origin is.
    frame[3] = Along(c, y, Dot(y, Sub(t, c)));
    const Vector origin = c;
    Convex::PlaneGjkObject plane(Shifted(frame, origin), Vector(0.0f, 1.0f, 0.0f, 0.0f));
    ObjectSlot sb;
    Convex::GjkObject* ob = MakeObject(sb, b, Shifted(pb.matrix, origin), false);
    if (!ob) return;
    Convex::GjkResult r;
    if (!Convex::GjkContact(plane, *ob, r)) return;
    AddWitnessContact(a, b, r.pointA, r.pointB, origin, plane.frame[3], ob->frame[3]);
}

void GjkPairDetector::DetectConvex(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb,
                                   bool aAsEllipse) {
    ConvexBufferedProxy hull(b, pb);
    // Value-initialised because a kind without a case below still reaches the hit test.
    Convex::GjkResult r{};
    switch (a.kind) {
    case kBox: r = Convex::ConvexBoxContact(hull, pa.matrix, a.params); break;
    case kSphere: r = Convex::ConvexSphereContact(hull, pa.matrix[3], a.params.x); break;
    case kCapsule:
    case kCylinder: {
        Vector e0, e1;
        CapsuleCoreSegment(a, pa, e0, e1);
        r = a.kind == kCapsule ? Convex::ConvexCapsuleContact(hull, e0, e1, a.params.x)
                               : Convex::ConvexCylinderContact(hull, e0, e1, a.params.x);
        break;
    }
    case kEllipse: r = Convex::ConvexEllipsoidContact(hull, pa.matrix, a.params); break;
    case kHemiSphere:
        // Route sets the flag whenever the first shape is a hemisphere, so against a hull it is
        // tested as the full ellipsoid of its radii.
        if (aAsEllipse) r = Convex::ConvexEllipsoidContact(hull, pa.matrix, a.params);
        break;
    case kConvex: {
        ConvexBufferedProxy first(a, pa);
        r = Convex::ConvexConvexContact(first, hull);
        // Both proxies are passed in A, B order, so the points are used as they come, and the
        // return skips the exchanged call at the end.
        if (r.hit) AddWitnessContact(a, b, r.pointA, r.pointB, Vector(0, 0, 0, 0), pa.matrix[3], pb.matrix[3]);
        return;
    }
    default: break;
    }
    // The hull's point comes first in the result; shape A here is the other shape.
    if (r.hit) AddWitnessContact(a, b, r.pointB, r.pointA, Vector(0, 0, 0, 0), pa.matrix[3], pb.matrix[3]);
}

void GjkPairDetector::DetectPlaneConvex(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                        const ShapePose& pb) {
    const Vector n = PlaneNormal(a, pa);
    const float d = Dot(n, pa.matrix[3]);
    ConvexBufferedProxy hull(b, pb);
    if (hull.VertexCount() <= 0) return;
    // The plane as a support object: its normal in the local frame and the offset.
    const Convex::GjkResult r =
        Convex::ConvexPlaneContact(hull, pa.matrix, Vector(a.params.x, a.params.y, a.params.z, 0.0f));
    // The support test only answers whether there is a hit; its witness points are not used. The
    // contacts come from the vertices, so that a hull resting on a face gets several.
    if (!r.hit) return;
    // The plane in the hull's frame: n . (x R + T) = d becomes (n . R_k) x_k = d - n . T.
    const Vector& v0 = pb.matrix[3];
    const float dl = d - Dot(n, v0);
    // Taking the plane into the hull's frame once saves transforming each vertex; just the
    // vertices that are recorded go to world space.
    const Vector nLocal(Dot(n, pb.matrix[0]), Dot(n, pb.matrix[1]), Dot(n, pb.matrix[2]), 0.0f);
    const Vector* vertices = hull.Vertices();
    float dmin = 3.4028235e38f;
    for (std::int32_t i = 0; i < hull.VertexCount(); ++i) dmin = std::min(dmin, Dot(nLocal, vertices[i]) - dl);
    if (!(dmin < 0.0f)) return;
    const float tolerance = pb.tolerance;
    for (std::int32_t i = 0; i < hull.VertexCount(); ++i) {
        const float dist = Dot(nLocal, vertices[i]) - dl;
        // Keeps the vertices within the tolerance of the lowest one. At a tolerance of 0.02,
        // distances -0.05, -0.04 and 0.1 give two contacts with depths 0.05 and 0.04. The test is
        // strict, so the tolerance must be above 0 for even the lowest vertex to pass. A kept
        // vertex slightly above the plane gets depth 0.
        if (dist - dmin < tolerance) Add(a, b, FromLocal(pb.matrix, vertices[i]), n, std::max(0.0f, -dist));
    }
}

void GjkPairDetector::DetectPlaneCylinder(const ShapeData& a, const ShapeData& b, const ShapePose& pa,
                                          const ShapePose& pb) {
    const Vector n = PlaneNormal(a, pa);
    const float m = Dot(n, pa.matrix[3]);
    Vector l, t;
    CapsuleCoreSegment(b, pb, l, t);
    const float d1 = Dot(n, l) - m, d2 = Dot(n, t) - m;
    const float r = b.params.x;
    const float w = 1e-4f * b.params.y;
    // The contacts of this routine carry this constant as depth, not a measured overlap.
    constexpr float kDepth = 0.1f;
    // Lying flat: the two cap centres, projected onto the plane, carry the cylinder.
    if (std::fabs(d1 - d2) <= w) {
        if (d1 > r) return;
        Add(a, b, Along(l, n, -d1), n, kDepth);
        Add(a, b, Along(t, n, -d2), n, kDepth);
        return;
    }
    const Vector axis = Unit(pb.matrix[1]);
    const Vector minusN = Neg(n);
    // The part of -n at right angles to the axis, which is the direction within a cap that
    // descends fastest towards the plane. It shrinks to zero as the cylinder stands upright.
    const Vector dVec = Sub(minusN, Mul(axis, Dot(minusN, axis)));
    auto distance = [&](const Vector& p) { return Dot(n, p) - m; };
    // For unit vectors this product is minus the squared sine of the tilt. At a height of 2, w is
    // 0.0002, so a tilt below about 0.8 degrees counts as upright; dVec would be too short there
    // to give a steady direction.
    if (std::fabs(Dot(dVec, n)) < w) {
        // Upright: the nearer cap decides alone, with four rim points.
        const Vector& cap = d1 < d2 ? l : t;
        const float dc = d1 < d2 ? d1 : d2;
        if (dc > w) return;
        // Picks a helper axis that is not close to the cylinder's axis, so that the cross product
        // cannot vanish.
        const Vector e = std::fabs(axis.x) < 0.9f ? Vector(1, 0, 0, 0) : Vector(0, 1, 0, 0);
        const Vector uAxis = Unit(Cross(axis, e));
        const Vector vAxis = Cross(axis, uAxis);
        for (const Vector& p : {Along(cap, uAxis, r), Along(cap, uAxis, -r), Along(cap, vAxis, r), Along(cap, vAxis, -r)})
            Add(a, b, p, n, kDepth);
        return;
    }
    // Tilted: each cap offers its lowest and highest rim points along j and two side points along
    // s, which is level with the plane. At 45 degrees with r = 0.5, a cap centre 0.3 above the
    // plane has its lowest rim point at about -0.05; that one is recorded, while the side points
    // stay at 0.3 and are not.
    const Vector j = Unit(dVec);
    const Vector s = Unit(Cross(j, axis));
    for (const Vector& cap : {l, t})
        for (const Vector& p : {Along(cap, j, r), Along(cap, j, -r), Along(cap, s, r), Along(cap, s, -r)})
            if (distance(p) <= w) Add(a, b, p, n, kDepth);
}

// ---- the body contact query's router ----

std::int32_t DetectConvexPair(const ShapeData& query, const ShapePose& queryPose, const ShapeData& other,
                              const ShapePose& otherPose, const ShapeData* shapes, ContactPoint* out,
                              std::int32_t capacity) {
    // The buffer writes straight into the caller's array, which must have room for capacity
    // records. Records hold shape positions relative to shapes, so both shapes must be elements of
    // that array.
    ContactBuffer buffer;
    buffer.shapes = shapes;
    buffer.begin = buffer.pairStart = buffer.end = out;
    buffer.capacity = capacity;
    if (other.kind >= kCylinder && other.kind <= kConvex) {
        // No pose array is needed: poses_ is read in DetectPairs, and here the poses are passed to
        // DetectPair directly.
        GjkPairDetector(nullptr, shapes, nullptr, buffer).DetectPair(query, other, queryPose, otherPose);
    } else if (query.kind >= kCylinder && query.kind <= kConvex && other.kind <= kCapsule) {
        // No primitive routine takes a kind above 3: the higher kind goes second.
        GjkPairDetector(nullptr, shapes, nullptr, buffer).DetectPair(other, query, otherPose, queryPose);
    } else if (query.kind <= kCapsule && other.kind <= kCapsule) {
        // This detector may exchange the shapes by kind, as the branch above does, so the query
        // can be recorded as shape A or B. Pairs that match no branch leave the count at 0.
        PrimitivePairDetector(nullptr, shapes, nullptr, buffer).DetectPair(query, other, queryPose, otherPose);
    }
    return buffer.Count();
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
