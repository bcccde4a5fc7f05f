/*
 * Decides whether two placed shapes overlap, filters an array of candidate pairs by that answer,
 * and gathers contact points in a fixed-capacity buffer. Two shape kinds select one test:
 * closed-form tests among box, sphere, plane and capsule, GJK once a cylinder, ellipse or
 * hemisphere takes part. The candidate passes share one record array in which a rejected record
 * stays in place with both result words zero, so indices hold until the survivors are collected as
 * sorted body pairs. The contact buffer works apart from this, pair by pair: contacts are added,
 * then the pair is closed, which sets their weights and starts the next pair's range.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/OverlapTests.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/VectorOps.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using namespace ops;
namespace Convex = ::Varn::Kiva::Engine::Kinet::Collision::Convex;

namespace {

// The world normal of a plane shape: its stored local normal through the pose's rotation.
Vector PlaneNormal(const ShapeData& plane, const ShapePose& pose) {
    return DirFromLocal(pose.matrix, Vector(plane.params.x, plane.params.y, plane.params.z, 0.0f));
}

bool SphereSphere(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    // Squared lengths spare the square root. Touching counts as overlap: radii 1 and 2 still pass
    // at a squared distance of exactly 9.
    const float r = a.params.x + b.params.x;
    return r * r >= Distance2(pa.matrix[3], pb.matrix[3]);
}

bool SpherePlane(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    // The plane runs through its pose's position and is one-sided: a sphere any distance behind it
    // has a negative signed distance and still overlaps.
    return a.params.x >= Dot(PlaneNormal(b, pb), Sub(pa.matrix[3], pb.matrix[3]));
}

// The capsule is taken as upright whatever its rotation: placed triggers are laid out
// against this coarse test, so it stays as it is (the other capsule tests use its frame).
bool SphereCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    const Vector& c = pb.matrix[3];
    // params.y is the full length between the cap centres: with params.y = 4 the ends lie 2 below
    // and 2 above the centre.
    const float h = 0.5f * b.params.y;
    const Vector s0(c.x, c.y - h, c.z, 1.0f), s1(c.x, c.y + h, c.z, 1.0f);
    const Vector q = ::Varn::Kiva::Engine::Math::closestPointOnSegment(pa.matrix[3], s0, s1);
    const float r = a.params.x + b.params.x;
    return r * r >= Distance2(q, pa.matrix[3]);
}

bool BoxSphere(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    // In the box's frame, clamping the sphere's centre to the half extents gives the nearest box
    // point. A centre inside clamps to itself, so the distance is 0 and the test passes.
    const Vector c = ToLocal(pa.matrix, pb.matrix[3]);
    const Vector h = a.params;
    const Vector q(std::clamp(c.x, -h.x, h.x), std::clamp(c.y, -h.y, h.y), std::clamp(c.z, -h.z, h.z), 1.0f);
    return b.params.x * b.params.x >= Distance2(q, c);
}

bool BoxPlane(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    const Vector n = PlaneNormal(b, pb);
    const Matrix44& m = pa.matrix;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the corner's signs: i = 5 (binary 101) is +x, -y, +z. One
        // corner strictly behind the plane settles the test.
        const float sx = (i & 1) ? a.params.x : -a.params.x, sy = (i & 2) ? a.params.y : -a.params.y,
                    sz = (i & 4) ? a.params.z : -a.params.z;
        const Vector corner = FromLocal(m, Vector(sx, sy, sz, 1.0f));
        if (Dot(n, Sub(corner, pb.matrix[3])) < 0.0f) return true;
    }
    return false;
}

// Distance from a segment to a box centred at the origin with half extents h (the segment
// in the box's frame): 0 when it passes through the box; otherwise the nearest of its end
// points against the box and of its closest points against the twelve edges.
float SegmentBoxDistance(const Segment& s, const Vector& h) {
    // Slab clipping: [t0, t1] is the part of the segment still inside every slab seen so far, and
    // an empty interval means a miss. From (-3,0,0) to (3,0,0) with half extents 1, x leaves [1/3,
    // 2/3]; y and z are parallel and inside, so the result is 0.
    float t0 = 0.0f, t1 = 1.0f;
    const Vector d = Sub(s.b, s.a);
    bool through = true;
    for (int k = 0; k < 3 && through; ++k) {
        // A direction component near zero can't be divided by; such a segment is either within
        // this slab along its whole length or misses the box.
        if (std::fabs(d[k]) < 1e-12f) {
            if (s.a[k] < -h[k] || s.a[k] > h[k]) through = false;
            continue;
        }
        float e0 = (-h[k] - s.a[k]) / d[k], e1 = (h[k] - s.a[k]) / d[k];
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        if (t0 > t1) through = false;
    }
    if (through) return 0.0f;
    auto clampToBox = [&](const Vector& p) {
        return Vector(std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z), 1.0f);
    };
    // The clamped end points cover the case where the nearest box point lies inside a face; the
    // edge loop covers the rest. best holds squared distances until the final square root.
    float best = std::min(Distance2(s.a, clampToBox(s.a)), Distance2(s.b, clampToBox(s.b)));
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            Vector e0(0, 0, 0, 1), e1(0, 0, 0, 1);
            e0[axis] = -h[axis], e1[axis] = h[axis];
            // The bits of k pick which of the four edges parallel to axis is meant: for axis 0, k
            // = 1 is the x edge at +h.y, -h.z.
            e0[u] = e1[u] = (k & 1) ? h[u] : -h[u];
            e0[v] = e1[v] = (k & 2) ? h[v] : -h[v];
            const PointPair pp = SegmentSegmentClosestPoints(s, Segment{e0, e1});
            best = std::min(best, Distance2(pp.first, pp.second));
        }
    }
    return std::sqrt(best);
}

bool BoxCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    Vector s0, s1;
    CapsuleCoreSegment(b, pb, s0, s1);
    // Only the core segment is moved into the box's frame. The radius is compared there unscaled,
    // so the pose must preserve lengths.
    const Segment local{ToLocal(pa.matrix, s0), ToLocal(pa.matrix, s1)};
    return b.params.x >= SegmentBoxDistance(local, a.params);
}

bool PlaneCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    const Vector n = PlaneNormal(a, pa);
    Vector s0, s1;
    CapsuleCoreSegment(b, pb, s0, s1);
    // Signed distance changes linearly along the segment, so the lower of the two ends decides for
    // the whole capsule.
    const float d0 = Dot(n, Sub(s0, pa.matrix[3])), d1 = Dot(n, Sub(s1, pa.matrix[3]));
    return b.params.x >= std::min(d0, d1);
}

bool CapsuleCapsule(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    Segment sa, sb;
    CapsuleCoreSegment(a, pa, sa.a, sa.b);
    CapsuleCoreSegment(b, pb, sb.a, sb.b);
    const PointPair pp = SegmentSegmentClosestPoints(sa, sb);
    const float r = a.params.x + b.params.x;
    return r * r >= Distance2(pp.first, pp.second);
}

OrientedBox BoxOf(const ShapeData& s, const ShapePose& p) {
    OrientedBox box;
    box.centre = p.matrix[3];
    box.half = s.params;
    for (int i = 0; i < 3; ++i) box.axis[i] = Unit(p.matrix[i]);
    return box;
}

bool BoxBox(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    return OrientedBoxesOverlap(BoxOf(a, pa), BoxOf(b, pb));
}

// A support object of kinds 0 to 6 over the pose and parameters, built in place.
struct ObjectStorage {
    alignas(16) unsigned char bytes[sizeof(Convex::HemiSphereGjkObject) + 64];
    Convex::GjkObject* object = nullptr;
    ~ObjectStorage() {
        if (object) object->~GjkObject();
    }
};

// A kind without a support object yields null, which GjkPair turns into no overlap. An object type
// added here must fit the storage's size and its 16-byte alignment.
Convex::GjkObject* MakeObject(ObjectStorage& at, std::uint8_t kind, const ShapeData& s, const Matrix44& m) {
    switch (kind) {
    case kBox: at.object = ::new (at.bytes) Convex::BoxGjkObject(m, s.params); break;
    case kSphere: at.object = ::new (at.bytes) Convex::SphereGjkObject(m, s.params); break;
    case kPlane: at.object = ::new (at.bytes) Convex::PlaneGjkObject(m, s.params); break;
    case kCapsule: at.object = ::new (at.bytes) Convex::CapsuleGjkObject(m, s.params); break;
    case kCylinder: at.object = ::new (at.bytes) Convex::CylinderGjkObject(m, s.params); break;
    case kEllipse: at.object = ::new (at.bytes) Convex::EllipseGjkObject(m, s.params); break;
    case kHemiSphere: at.object = ::new (at.bytes) Convex::HemiSphereGjkObject(m, s.params); break;
    default: at.object = nullptr; break;
    }
    return at.object;
}

bool GjkPair(const ShapeData& a, const ShapeData& b, const ShapePose& pa, const ShapePose& pb) {
    ObjectStorage sa, sb;
    Convex::GjkObject* oa = MakeObject(sa, a.kind, a, pa.matrix);
    Convex::GjkObject* ob = MakeObject(sb, b.kind, b, pb.matrix);
    if (!oa || !ob) return false;
    return Convex::GjkIntersect(*oa, *ob);
}

// A real entry that always answers no, for pairs that are known but never overlap here, such as
// two planes. A null entry says there is no test at all.
bool Never(const ShapeData&, const ShapeData&, const ShapePose&, const ShapePose&) { return false; }

}  // namespace

// The returned test expects the shape of the lower kind first, whatever order was asked for, so
// the caller must order its shapes the same way. Capsule and box, for example, yield BoxCapsule,
// which reads its first argument as the box.
OverlapTest GetOverlapTest(std::uint8_t a, std::uint8_t b) {
    if (a > b) std::swap(a, b);
    if (b > kTriangleMesh) return nullptr;
    if (a >= kConvex) return nullptr;  // convex and meshes among themselves: no entry
    if (b >= kConvex) return Never;
    if (b >= kCylinder) return GjkPair;
    // Rows are the lower kind, columns the higher. After the swap a <= b, so the null entries
    // below the diagonal are not reached.
    static constexpr OverlapTest kTable[4][4] = {
        {BoxBox, BoxSphere, BoxPlane, BoxCapsule},
        {nullptr, SphereSphere, SpherePlane, SphereCapsule},
        {nullptr, nullptr, Never, PlaneCapsule},
        {nullptr, nullptr, nullptr, CapsuleCapsule},
    };
    return kTable[a][b];
}

// Splits the records between the two test passes: one takes the pairs named here, the other skips
// exactly these. Changing the list moves work between them without leaving a pair untested or
// tested twice.
bool IsWorkerOverlapPair(std::uint8_t a, std::uint8_t b) {
    if (a > b) std::swap(a, b);
    return (a == kSphere && b == kSphere) || (a == kBox && b == kCapsule) || (a == kSphere && b == kCapsule);
}

// Run first, this leaves the later passes no negative index to meet. A zeroed record refers to
// shape 0 twice, and the test passes look up that shape's kind before they see the record is
// cleared, so shape 0 must exist.
void ClearInvalidOverlapCandidates(OverlapIndexPair* records, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        if (records[i].shapeA < 0 || records[i].shapeB < 0) records[i] = OverlapIndexPair{0, 0, 0, 0};
}

namespace {

// The pair in kind order through the table; false when it has no entry.
bool TestPair(const ShapeData* shapes, const ShapePose* poses, const OverlapIndexPair& r) {
    // Only the local indices are swapped into kind order; the record keeps its own order of
    // shapes.
    std::int32_t x = r.shapeA, y = r.shapeB;
    if (!ShapeUsable(shapes[x], poses[x]) || !ShapeUsable(shapes[y], poses[y])) return false;
    if (shapes[x].kind > shapes[y].kind) std::swap(x, y);
    const OverlapTest test = GetOverlapTest(shapes[x].kind, shapes[y].kind);
    return test && test(shapes[x], shapes[y], poses[x], poses[y]);
}

// Both words must be zero: a record holding 0 and 5 is still live.
bool IsCleared(const OverlapIndexPair& r) { return r.result0 == 0 && r.result1 == 0; }

}  // namespace

// Handles the records from first up to, but not including, first + count. A passing record is left
// untouched; a failing one loses its result words.
void TestWorkerOverlapPairs(const ShapeData* shapes, const ShapePose* poses, OverlapIndexPair* records,
                            std::int32_t first, std::int32_t count) {
    for (std::int32_t i = first; i < first + count; ++i) {
        OverlapIndexPair& r = records[i];
        // The shape words are never written while the workers run; the body words of a
        // record only by the side its kinds belong to.
        if (r.shapeA < 0 || r.shapeB < 0) continue;
        // The kind check must come first: its short circuit keeps this pass from reading the
        // result words of records that the other pass may be writing.
        if (!IsWorkerOverlapPair(shapes[r.shapeA].kind, shapes[r.shapeB].kind) || IsCleared(r)) continue;
        if (!TestPair(shapes, poses, r)) r.result0 = r.result1 = 0;
    }
}

void TestRemainingOverlapPairs(const ShapeData* shapes, const ShapePose* poses, OverlapIndexPair* records,
                               std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        OverlapIndexPair& r = records[i];
        if (r.shapeA < 0 || r.shapeB < 0) {
            r = OverlapIndexPair{0, 0, 0, 0};
            continue;
        }
        if (IsWorkerOverlapPair(shapes[r.shapeA].kind, shapes[r.shapeB].kind) || IsCleared(r)) continue;
        if (!TestPair(shapes, poses, r)) r.result0 = r.result1 = 0;
    }
}

// Pairs beyond capacity are dropped silently. Two bodies that touch through several shape pairs
// appear once for each; these repeats are kept, and sorting puts equal ones side by side. Owners
// follow the record's order, so (1, 2) and (2, 1) remain different pairs.
std::int32_t CollectOverlapBodyPairs(const ShapeData* shapes, const OverlapIndexPair* records, std::int32_t count,
                                     BodyPair* out, std::int32_t capacity) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < capacity; ++i) {
        const OverlapIndexPair& r = records[i];
        if (IsCleared(r) || r.shapeA < 0 || r.shapeB < 0) continue;
        out[n++] = BodyPair{shapes[r.shapeA].owner, shapes[r.shapeB].owner};
    }
    if (n > 1) SortBodyPairs(out, 0, n - 1);
    return n;
}

// Sorts in place by b, then by a, so (a 5, b 1) comes before (a 2, b 3). last is inclusive.
void SortBodyPairs(BodyPair* pairs, std::int32_t first, std::int32_t last) {
    auto less = [](const BodyPair& x, const BodyPair& y) { return x.b < y.b || (x.b == y.b && x.a < y.a); };
    while (first < last) {
        // The pivot is a copy because the swaps below may move the element it came from.
        const BodyPair pivot = pairs[first + (last - first) / 2];
        std::int32_t i = first, j = last;
        while (i <= j) {
            while (less(pairs[i], pivot)) ++i;
            while (less(pivot, pairs[j])) --j;
            // Elements equal to the pivot stop both scans and are swapped too, so i and j keep
            // moving. With b values 3, 1, 2 the pivot is 1: the first swap gives 1, 3, 2 and
            // leaves i = 1, j = 0, and the loop goes on with the right part.
            if (i <= j) std::swap(pairs[i++], pairs[j--]);
        }
        if (first < j) SortBodyPairs(pairs, first, j);
        first = i;
    }
}

// ---- contact buffer ----

bool ContactBuffer::Add(const ShapeData& a, const ShapeData& b, const Vector& point, const Vector& normal,
                        float depth, std::int16_t featureA, std::int16_t featureB) {
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z + normal.w * normal.w);
    // Written as a negated range so that a NaN length is refused as well. w counts towards the
    // length: a unit normal with w = 1 measures about 1.41 and is refused.
    if (!(length > 0.9f && length < 1.1f)) return false;
    if (Count() >= capacity) return false;
    ContactPoint& c = *end++;
    c.point = point;
    c.normal = normal;
    c.ownerA = std::int32_t(a.owner);
    c.ownerB = std::int32_t(b.owner);
    // The index comes from pointer subtraction, so a and b must be elements of the shapes array
    // itself, not copies.
    c.shapeA = std::int32_t(&a - shapes);
    c.shapeB = std::int32_t(&b - shapes);
    c.depth = depth;
    c.weight = 1.0f;
    c.featureA = featureA;
    c.featureB = featureB;
    return true;
}

// Returns true only when a new record is appended; false covers both a merge and a full buffer.
// The search runs before the capacity check, so a full buffer can still merge.
bool ContactBuffer::AddMerged(const ShapeData& a, const ShapeData& b, float sizeA, float sizeB, const Vector& point,
                              const Vector& normal, float depth, std::int16_t featureA, std::int16_t featureB) {
    // A squared distance: sizes 1 and 4 give 0.8 * 3.2 = 2.56, so contacts closer than 1.6 may
    // merge.
    const float near = (0.8f * sizeA) * (0.8f * sizeB);
    // The search starts at the current pair's first contact, so contacts of finished pairs are not
    // altered.
    for (ContactPoint* c = pairStart ? pairStart : begin; c < end; ++c) {
        const float dx = point.x - c->point.x, dy = point.y - c->point.y, dz = point.z - c->point.z,
                    dw = point.w - c->point.w;
        // For unit normals, 0.999 allows a difference of about 2.5 degrees. The first match ends
        // the search, and of the two contacts the one with the smaller depth supplies point,
        // normal and depth.
        if (dx * dx + dy * dy + dz * dz + dw * dw < near && Dot(normal, c->normal) > 0.999f) {
            if (c->depth > depth) {
                c->point = point;
                c->normal = normal;
                c->depth = depth;
            }
            return false;
        }
    }
    if (Count() >= capacity) return false;
    ContactPoint& c = *end++;
    c.point = point;
    c.normal = normal;
    c.ownerA = std::int32_t(a.owner);
    c.ownerB = std::int32_t(b.owner);
    c.shapeA = std::int32_t(&a - shapes);
    c.shapeB = std::int32_t(&b - shapes);
    c.depth = depth;
    c.weight = 1.0f;
    c.featureA = featureA;
    c.featureB = featureB;
    return true;
}

// Call this after each pair. Four contacts get a weight of 0.25 each, replacing the 1 they were
// added with; without the call, the next pair's contacts would share in the weights and could
// merge with these.
void ContactBuffer::FinishPair() {
    ContactPoint* start = pairStart ? pairStart : begin;
    const std::int32_t n = std::int32_t(end - start);
    if (n > 0)
        for (ContactPoint* c = start; c < end; ++c) c->weight = 1.0f / float(n);
    pairStart = end;
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
