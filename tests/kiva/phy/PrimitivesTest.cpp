// Geometry primitives, tree walks and box bounds, and the closed-form ray tests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <Kiva/Engine/Common/Math/Geometry.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/TreeWalk.h>

namespace {

namespace D = Varn::Kiva::Engine::Kinet::RigidDynamics::Detail;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Aabb = Varn::Kiva::Engine::Math::Aabb;

// Points carry w = 1 and Dir gives w = 0, so a matrix's translation moves the first and not the
// second.
Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }
Vector Dir(float x, float y, float z) { return Vector(x, y, z, 0.0f); }

// Compares x, y and z and leaves w out; a test that cares about w, such as a plane's offset, has
// to check it separately.
void ExpectNear(const Vector& a, const Vector& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A right triangle in the plane y = 0 with legs of 4 along x and z: a floor point is inside when x
// > 0, z > 0 and x + z < 4.
const D::Triangle kFloor{{P(0, 0, 0), P(4, 0, 0), P(0, 0, 4)}};

TEST(PrimitivesTest, PointsAgainstTrianglesSpheresAndCapsules) {
    EXPECT_TRUE(D::PointInTriangle(P(1, 0, 1), kFloor));
    EXPECT_FALSE(D::PointInTriangle(P(2, 0, 0), kFloor)) << "a point on an edge is outside";
    EXPECT_FALSE(D::PointInTriangle(P(5, 0, 5), kFloor));
    // The point is 3 above the plane; the projected test judges where it falls, (1, 0, 1), and 1 +
    // 1 < 4.
    EXPECT_TRUE(D::PointInTriangleProjected(P(1, 3, 1), kFloor));

    // One query for each kind of region: over the interior, past a corner, beyond a leg and beyond
    // the slanted edge. The last, (3, 0, 3), drops back along (1, 0, 1) to (2, 0, 2) on x + z = 4.
    ExpectNear(D::ClosestPointOnTriangle(P(1, 2, 1), kFloor), P(1, 0, 1));
    ExpectNear(D::ClosestPointOnTriangle(P(-1, 1, -1), kFloor), P(0, 0, 0));
    ExpectNear(D::ClosestPointOnTriangle(P(2, 0, -3), kFloor), P(2, 0, 0));
    ExpectNear(D::ClosestPointOnTriangle(P(3, 0, 3), kFloor), P(2, 0, 2));

    // The sphere is solid here: a point inside is its own closest point and is not pushed out to
    // the surface. The capsule below keeps the same rule.
    ExpectNear(D::ClosestPointOnSphere(P(0.5f, 0, 0), P(0, 0, 0), 1.0f), P(0.5f, 0, 0));
    ExpectNear(D::ClosestPointOnSphere(P(3, 0, 0), P(0, 0, 0), 1.0f), P(1, 0, 0));
    // The radius adds to the core segment: from (2, 1, 0) the nearest core point is (0, 1, 0), and
    // 0.5 outwards gives x = 0.5; above the end, the top is 2 + 0.5 = 2.5.
    const D::Capsule cap{P(0, 0, 0), P(0, 2, 0), 0.5f};
    ExpectNear(D::ClosestPointOnCapsule(P(2, 1, 0), cap), P(0.5f, 1, 0));
    ExpectNear(D::ClosestPointOnCapsule(P(0, 5, 0), cap), P(0, 2.5f, 0));
    ExpectNear(D::ClosestPointOnCapsule(P(0.1f, 1, 0), cap), P(0.1f, 1, 0));

    // Half sizes (1, 2, 3) about (1, 1, 1) span x 0..2, y -1..3 and z -2..4, so of the point (5,
    // 0, 1) just x is clamped.
    D::OrientedBox box{P(1, 1, 1), Dir(1, 2, 3), {Dir(1, 0, 0), Dir(0, 1, 0), Dir(0, 0, 1)}};
    ExpectNear(D::ClosestPointInOrientedBox(P(5, 0, 1), box), P(2, 0, 1));
    // A segment of no length has to act as a point; dividing by its squared length would be 0 / 0.
    EXPECT_FLOAT_EQ(D::PointSegmentDistance(P(1, 1, 0), D::Segment{P(0, 0, 0), P(0, 0, 0)}), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(D::SegmentLengthSquared(D::Segment{P(0, 0, 0), P(1, 2, 2)}), 9.0f);
    ExpectNear(Varn::Kiva::Engine::Math::closestPointOnSegment(P(5, 1, 0), P(0, 0, 0), P(2, 0, 0)), P(2, 0, 0));
    // The corner order sets the sign: the first edge runs along z, the second along x, and z cross
    // x is +y.
    ExpectNear(Varn::Kiva::Engine::Math::triangleNormal(P(0, 0, 0), P(0, 0, 1), P(1, 0, 0)), Dir(0, 1, 0));
}

TEST(PrimitivesTest, SegmentsAndLines) {
    // Parallel lines: point A and its projection onto line B.
    const D::PointPair par = D::LineLineClosestPoints(P(1, 0, 0), Dir(0, 1, 0), P(3, 5, 0), Dir(0, 2, 0));
    ExpectNear(par.first, P(1, 0, 0));
    // The second direction has length 2, which must be divided out for the projection to land
    // level with point A, although line B's own point is at y = 5.
    ExpectNear(par.second, P(3, 0, 0));
    // Line A is the x axis and line B runs along z at x = 2, y = 3, so they pass 3 apart at z = 0.
    const D::PointPair skew = D::LineLineClosestPoints(P(0, 0, 0), Dir(1, 0, 0), P(2, 3, 1), Dir(0, 0, 1));
    ExpectNear(skew.first, P(2, 0, 0));
    ExpectNear(skew.second, P(2, 3, 0));

    // As endless lines these would be closest at x = 5; the first segment ends at x = 2, so its
    // parameter must be clamped and the other point found from the clamped one.
    const D::PointPair ss =
        D::SegmentSegmentClosestPoints(D::Segment{P(0, 0, 0), P(2, 0, 0)}, D::Segment{P(5, 1, -1), P(5, 1, 1)});
    ExpectNear(ss.first, P(2, 0, 0));
    ExpectNear(ss.second, P(5, 1, 0));
    // The first segment is the single point (1, 1, 0), so the answer is its projection onto the
    // second.
    const D::PointPair degenerate =
        D::SegmentSegmentClosestPoints(D::Segment{P(1, 1, 0), P(1, 1, 0)}, D::Segment{P(0, 0, 0), P(4, 0, 0)});
    ExpectNear(degenerate.second, P(1, 0, 0));
}

TEST(PrimitivesTest, SegmentsAgainstTriangles) {
    // The segment is 4 long and crosses y = 0 halfway, so the result 2 is a distance along it, not
    // the fraction 0.5. Run backwards it gives the same: both sides of the triangle count.
    EXPECT_FLOAT_EQ(D::SegmentTriangleIntersect(D::Segment{P(1, 2, 1), P(1, -2, 1)}, kFloor), 2.0f);
    EXPECT_FLOAT_EQ(D::SegmentTriangleIntersect(D::Segment{P(1, -2, 1), P(1, 2, 1)}, kFloor), 2.0f);
    // -1 means a miss. This segment stops at y = 1, short of the plane; the last one below crosses
    // it at (5, 0, 5), where x + z = 10 is past the slanted edge.
    EXPECT_EQ(D::SegmentTriangleIntersect(D::Segment{P(1, 2, 1), P(1, 1, 1)}, kFloor), -1.0f);
    EXPECT_EQ(D::SegmentTriangleIntersect(D::Segment{P(1, 1, 1), P(2, 1, 1)}, kFloor), -1.0f) << "parallel";
    EXPECT_EQ(D::SegmentTriangleIntersect(D::Segment{P(5, 1, 5), P(5, -1, 5)}, kFloor), -1.0f);

    // Flat above the interior: both ends with their projections.
    const D::SegmentTriangleResult flat = D::SegmentTriangleClosestPoints(D::Segment{P(0.5f, 1, 0.5f), P(1.5f, 1, 0.5f)}, kFloor);
    // The count must hold before the pairs are read, so this stops the test on failure. Two pairs
    // are needed because the whole segment is equally near, 1 above the floor.
    ASSERT_EQ(flat.count, 2);
    ExpectNear(flat.pairs[0].first, P(0.5f, 1, 0.5f));
    ExpectNear(flat.pairs[0].second, P(0.5f, 0, 0.5f));
    ExpectNear(flat.pairs[1].first, P(1.5f, 1, 0.5f));
    ExpectNear(flat.pairs[1].second, P(1.5f, 0, 0.5f));
    // Piercing: one pair at the piercing point.
    const D::SegmentTriangleResult pierce = D::SegmentTriangleClosestPoints(D::Segment{P(1, 1, 1), P(1, -3, 1)}, kFloor);
    ASSERT_EQ(pierce.count, 1);
    ExpectNear(pierce.pairs[0].first, P(1, 0, 1));
    ExpectNear(pierce.pairs[0].second, P(1, 0, 1));
    // Above a corner, outside: the nearest edge points meet at the corner.
    const D::SegmentTriangleResult corner =
        D::SegmentTriangleClosestPoints(D::Segment{P(-1, 1, -1), P(-2, 1, -2)}, kFloor);
    EXPECT_EQ(corner.count, 1);
    // The segment runs away from the corner, so its start is its nearest point.
    ExpectNear(corner.pairs[0].second, P(0, 0, 0));
    ExpectNear(corner.pairs[0].first, P(-1, 1, -1));
}

TEST(PrimitivesTest, SegmentAgainstBoxFeature) {
    const Aabb box{P(0, 0, 0), P(1, 1, 1)};
    D::PointPair out;
    // An upright segment over the top face: its lower end is nearest, and straight below it is
    // (0.5, 1, 0.5).
    EXPECT_EQ(D::SegmentAabbClosestFeature(D::Segment{P(0.5f, 2, 0.5f), P(0.5f, 5, 0.5f)}, box, out), 1);
    ExpectNear(out.first, P(0.5f, 2, 0.5f));
    ExpectNear(out.second, P(0.5f, 1, 0.5f));
    // Level with the top face, the segment has no single nearest point; the call answers 2 here,
    // and 1 when one point is nearest.
    EXPECT_EQ(D::SegmentAabbClosestFeature(D::Segment{P(0.2f, 2, 0.5f), P(0.8f, 2, 0.5f)}, box, out), 2);
    // A segment passing a corner diagonally: the corner wins.
    EXPECT_EQ(D::SegmentAabbClosestFeature(D::Segment{P(3, -1, 0.5f), P(-1, 3, 0.5f)}, box, out), 1);
    // The segment lies on x + y = 2 and touches the edge x = y = 1 at z = 0.5; the point reported
    // is the corner at that edge's z = 0 end.
    ExpectNear(out.second, P(1, 1, 0));
}

TEST(PrimitivesTest, RayAgainstPlane) {
    const Vector plane(0, 1, 0, -2);  // y = 2
    float t = 0;
    // This ray would reach y = 2 at t of about 22,222, but a slope this small counts as parallel.
    EXPECT_FALSE(D::RayPlane(plane, Dir(1, 0.00009f, 0), P(0, 0, 0), 0.0f, t));
    ASSERT_TRUE(D::RayPlane(plane, Dir(0, 2, 0), P(0, 0, 0), 0.0f, t));
    // t counts lengths of the direction, which is 2 long: a distance of 2 gives t = 1.
    EXPECT_FLOAT_EQ(t, 1.0f);
    ASSERT_TRUE(D::RayPlane(plane, Dir(0, 1, 0), P(0, 0, 0), -0.5f, t));  // the front lies r below
    EXPECT_FLOAT_EQ(t, 1.5f);
    // Here w is the offset along the normal (n . p = w), the opposite sign to the plane given to
    // RayPlane, where n . p + w = 0.
    ExpectNear(D::ProjectPointOnPlane(P(3, 7, 1), Vector(0, 1, 0, 2)), P(3, 2, 1));
    EXPECT_TRUE(D::PlaneOverlapsAabb(Aabb{P(0, 0, 0), P(1, 2, 1)}, plane));
    EXPECT_TRUE(D::PlaneOverlapsAabb(Aabb{P(0, 2, 0), P(1, 3, 1)}, plane)) << "touching counts";
    EXPECT_FALSE(D::PlaneOverlapsAabb(Aabb{P(0, 2.1f, 0), P(1, 3, 1)}, plane));
}

TEST(PrimitivesTest, TrianglePairs) {
    const D::Triangle a{{P(-2, 0, -1), P(2, 0, -1), P(0, 0, 2)}};
    const D::Triangle b{{P(0, -1, 0), P(0, 1, 0), P(0, 0.5f, 3)}};  // the plane x = 0, crossing a
    const D::TriangleTriangleResult r = D::TriangleTriangleIntersect(a, b);
    ASSERT_TRUE(r.hit);
    EXPECT_FALSE(r.coplanar);
    // Both ends must lie on the line the two planes share, the z axis. Which end is p0 is left
    // open, hence the fabs below.
    for (const Vector& p : {r.p0, r.p1}) {
        EXPECT_NEAR(p.x, 0.0f, 1e-6f);  // on b's plane
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);  // on a's plane
    }
    // On the z axis a covers -1..2. The edge of b from (0, -1, 0) to (0, 0.5, 3) crosses y = 0 two
    // thirds along, at z = 2, so b covers 0..2 and the shared stretch is 2 long.
    EXPECT_NEAR(std::fabs(r.p1.z - r.p0.z), 2.0f, 1e-5f);  // z from 0 (b) to 2 (a's apex)

    // The same triangle as a, lifted by 1: parallel planes that never meet.
    const D::Triangle above{{P(-2, 1, -1), P(2, 1, -1), P(0, 1, 2)}};
    EXPECT_FALSE(D::TriangleTriangleIntersect(a, above).hit);
    // This one shares the plane y = 0 with a, where no crossing line exists, so the answer has to
    // come from an overlap test within the plane.
    const D::Triangle flat{{P(0, 0, 0), P(3, 0, 0), P(0, 0, 3)}};
    const D::TriangleTriangleResult co = D::TriangleTriangleIntersect(a, flat);
    EXPECT_TRUE(co.coplanar);
    EXPECT_TRUE(co.hit);
    // Still in the plane of a but clear of it, since a reaches no farther than x = 2: being
    // coplanar is not enough for a hit.
    EXPECT_FALSE(D::CoplanarTrianglesOverlap(a, D::Triangle{{P(5, 0, 5), P(6, 0, 5), P(5, 0, 6)}}));
}

// Double-precision references: a convex polygon clipped by half-spaces, a segment clipped by
// slabs. Touching (a degenerate remainder) counts as overlap.
struct V3 {
    double x, y, z;
};
// Widening float to double is exact, so the reference works on the very coordinates the tested
// code gets.
V3 ToV3(const Vector& v) { return V3{v.x, v.y, v.z}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Cuts the polygon by one half-space after another and feeds what is left to the next; it overlaps
// if something survives them all. Two points work as well: the loop then walks the segment there
// and back, which at worst adds the same crossing twice.
bool ClipPolygon(std::vector<V3> poly, const std::vector<std::pair<V3, double>>& planes) {
    // Keeps n . p <= d.
    for (const auto& [n, d] : planes) {
        std::vector<V3> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const V3& p = poly[i];
            const V3& q = poly[(i + 1) % poly.size()];
            const double sp = Dot(n, p) - d, sq = Dot(n, q) - d;
            // A corner exactly on the plane is kept; with < instead, shapes that merely touch
            // would count as apart.
            if (sp <= 0) out.push_back(p);
            // Strict signs on both sides: a corner on the plane was already kept as itself and
            // adds no crossing, and sp - sq cannot be zero in the division.
            if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
                // The crossing's share of the way from p to q: with sp = -1 and sq = 3, t = -1 /
                // -4 = 0.25.
                const double t = sp / (sp - sq);
                out.push_back(V3{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
            }
        }
        if (out.empty()) return false;
        poly = out;
    }
    return true;
}

// Gives two half-spaces n . p <= d per axis, in the form ClipPolygon takes. The axes must be unit
// vectors, as the half sizes are added as distances along them.
std::vector<std::pair<V3, double>> BoxPlanes(const D::OrientedBox& b) {
    std::vector<std::pair<V3, double>> planes;
    for (int i = 0; i < 3; ++i) {
        const V3 n = ToV3(b.axis[i]);
        const double c = Dot(n, ToV3(b.centre));
        planes.push_back({n, c + b.half[i]});
        // The lower side, n . p >= c - half, negated to fit the <= form: with c = 3 and half = 1
        // the pair is x <= 4 and -x <= -2.
        planes.push_back({V3{-n.x, -n.y, -n.z}, -(c - b.half[i])});
    }
    return planes;
}

// Bit a of the index picks the side along axis a: corner 5 (binary 101) is on the plus side of
// axes 0 and 2 and the minus side of axis 1. ReferenceBoxesOverlap relies on this to find
// neighbouring corners.
std::vector<V3> BoxCorners(const D::OrientedBox& b) {
    std::vector<V3> corners;
    for (int i = 0; i < 8; ++i) {
        V3 p = ToV3(b.centre);
        for (int a = 0; a < 3; ++a) {
            const double s = ((i >> a) & 1) ? b.half[a] : -double(b.half[a]);
            p.x += s * b.axis[a].x, p.y += s * b.axis[a].y, p.z += s * b.axis[a].z;
        }
        corners.push_back(p);
    }
    return corners;
}

bool ReferenceBoxesOverlap(const D::OrientedBox& a, const D::OrientedBox& b) {
    // Two convex solids meet when an edge of one meets the other (or one holds the other,
    // when its corners are inside too).
    for (const auto* pair : {&a, &b}) {
        // Both roles are needed: when one box sits wholly inside the other, the outer one's edges
        // never reach it, and the overlap shows just in the inner one's edges.
        const D::OrientedBox& self = *pair;
        const D::OrientedBox& other = pair == &a ? b : a;
        const auto corners = BoxCorners(self);
        const auto planes = BoxPlanes(other);
        // Setting one clear bit moves along one edge. Starting from corners where that bit is
        // clear visits each of the 12 edges once (8 * 3 / 2).
        for (int i = 0; i < 8; ++i)
            for (int bit = 0; bit < 3; ++bit)
                if (!(i & (1 << bit)) && ClipPolygon({corners[i], corners[i | (1 << bit)]}, planes)) return true;
    }
    return false;
}

// Draws centres in -3..3 and half sizes in 0.1..2, a mix in which both overlapping and separate
// pairs are common; the test below checks that they are.
D::OrientedBox RandomBox(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-3, 3), size(0.1f, 2.0f), angle(-3.14f, 3.14f);
    Matrix44 r, ry, rx;
    r.makeRotationZ(angle(rng));
    ry.makeRotationY(angle(rng));
    rx.makeRotationX(angle(rng));
    // The product is written over r, so this relies on multiply accepting its own target as an
    // operand.
    r.multiply(r, ry);
    r.multiply(r, rx);
    // The first three rows of a rotation are unit vectors at right angles, as BoxPlanes requires
    // of the axes.
    return D::OrientedBox{P(pos(rng), pos(rng), pos(rng)), Dir(size(rng), size(rng), size(rng)), {r[0], r[1], r[2]}};
}

TEST(PrimitivesTest, OverlapTestsAgreeWithAClippingReference) {
    // The fixed seed repeats the same cases on each run of a build, so the case number in a
    // failure message can be found again.
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> pos(-2.5f, 2.5f);
    int triangleOverlaps = 0, boxOverlaps = 0;
    for (int n = 0; n < 10000; ++n) {
        const D::Triangle t{{P(pos(rng), pos(rng), pos(rng)), P(pos(rng), pos(rng), pos(rng)), P(pos(rng), pos(rng), pos(rng))}};
        const Aabb box{P(-1, -0.5f, -1.5f), P(1, 0.5f, 0.5f)};
        // The same box as the one above in centre and half-size form: z from -1.5 to 0.5 is -0.5
        // plus or minus 1. Change one and the other must follow, or the reference answers for a
        // different box.
        const D::OrientedBox asOriented{P(0, 0, -0.5f), Dir(1, 0.5f, 1), {Dir(1, 0, 0), Dir(0, 1, 0), Dir(0, 0, 1)}};
        const bool want = ClipPolygon({ToV3(t.p[0]), ToV3(t.p[1]), ToV3(t.p[2])}, BoxPlanes(asOriented));
        // Stops at the first mismatch, so one error does not print thousands of lines.
        ASSERT_EQ(D::TriangleOverlapsAabb(box, t), want) << "case " << n;
        triangleOverlaps += want;

        const D::OrientedBox a = RandomBox(rng), b = RandomBox(rng);
        const bool wantBoxes = ReferenceBoxesOverlap(a, b);
        ASSERT_EQ(D::OrientedBoxesOverlap(a, b), wantBoxes) << "case " << n;
        boxOverlaps += wantBoxes;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(triangleOverlaps, 1000);
    EXPECT_LT(triangleOverlaps, 9000);
    EXPECT_GT(boxOverlaps, 1000);
    EXPECT_LT(boxOverlaps, 9000);

    // Touching on a face counts.
    const D::OrientedBox unit{P(0, 0, 0), Dir(1, 1, 1), {Dir(1, 0, 0), Dir(0, 1, 0), Dir(0, 0, 1)}};
    // Centred at 2 with half size 1, it begins at x = 1, just where the unit box ends.
    const D::OrientedBox beside{P(2, 0, 0), Dir(1, 1, 1), {Dir(1, 0, 0), Dir(0, 1, 0), Dir(0, 0, 1)}};
    EXPECT_TRUE(D::OrientedBoxesOverlap(unit, beside));
    // One corner, (1, 0, 0), lies on the face x = 1 and the rest of the triangle is outside.
    EXPECT_TRUE(D::TriangleOverlapsAabb(Aabb{P(-1, -1, -1), P(1, 1, 1)}, D::Triangle{{P(1, 0, 0), P(3, 0, 0), P(3, 1, 0)}}));
    // The oriented form brings the triangle into the box frame.
    Matrix44 turn;
    // Turned by 45 degrees, the box reaches sqrt 2 = 1.414 along x instead of 1.
    turn.makeRotationY(0.7853982f);
    const D::OrientedBox turned{P(0, 0, 0), Dir(1, 1, 1), {turn[0], turn[1], turn[2]}};
    // At x = 1.3 the triangle is inside the turned box (|x| + |z| is at most 1.4, below 1.414) but
    // beyond the straight one's face at x = 1, so a test that ignored the axes would fail here.
    const D::Triangle nearCorner{{P(1.3f, -1, 0), P(1.3f, 1, 0), P(1.3f, 0, 0.1f)}};
    EXPECT_TRUE(D::TriangleOverlapsOrientedBox(turned, nearCorner));
    EXPECT_FALSE(D::TriangleOverlapsAabb(Aabb{P(-1, -1, -1), P(1, 1, 1)}, nearCorner));
}

TEST(PrimitivesTest, Transforms) {
    Matrix44 m;
    // A quarter turn about z followed by a shift of 10 along x: (1, 0, 0) turns to (0, 1, 0) and
    // lands on (10, 1, 0); (0, 1, 0) turns to (-1, 0, 0) and lands on (9, 0, 0).
    m.makeRotationZ(1.5707964f);
    m.setTranslation(P(10, 0, 0));
    const D::Segment s = D::TransformSegment(D::Segment{P(1, 0, 0), P(0, 1, 0)}, m);
    ExpectNear(s.a, P(10, 1, 0));
    ExpectNear(s.b, P(9, 0, 0));
    const D::Capsule c = D::TransformCapsule(D::Capsule{P(1, 0, 0), P(0, 0, 0), 0.25f}, m);
    EXPECT_EQ(c.radius, 0.25f);
    // Takes a point on the plane and a normal, here of length 2; the result is a unit normal with
    // its offset in w.
    const Vector plane = D::TransformPlane(P(0, 1, 0), Dir(0, 2, 0), m);
    ExpectNear(plane, Dir(-1, 0, 0));
    EXPECT_NEAR(plane.w, 9.0f, 1e-5f);  // -n . (9, 0, 0)
    // The source has w = 1, so the zero below shows that w is cleared and not copied.
    const Vector x = D::CopyXyz(P(1, 2, 3));
    EXPECT_EQ(x.w, 0.0f);
    EXPECT_EQ(x.z, 3.0f);
}

TEST(PrimitivesTest, SortedHitListKeepsEqualDistancesInOrder) {
    // The links live in this array and the list just threads through them, so the array has to
    // outlive the list.
    D::HitLink r[5];
    const float d[5] = {3, 1, 3, 2, 1};
    D::HitLink* head = nullptr;
    for (int i = 0; i < 5; ++i) {
        r[i].hit.distance = d[i];
        // The input position serves as the shape number, so the final order shows how ties were
        // settled: the 1s come out as 1, 4 and the 3s as 0, 2.
        r[i].hit.shape = i;
        r[i].next = nullptr;
        D::InsertHitSorted(&head, &r[i]);
    }
    // Linking the head in a second time could make it point at itself, and the loop below would
    // never end.
    D::InsertHitSorted(&head, head);  // the head again changes nothing
    std::vector<int> order;
    for (D::HitLink* at = head; at; at = at->next) order.push_back(at->hit.shape);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 0, 2}));
}

// Tree walks and build helpers.

D::BvNode Node(const Vector& min, const Vector& max, std::int32_t shape, std::int32_t hit, std::int32_t miss) {
    // Shape -1 marks an inner node. The walk goes to index hit when the boxes overlap and to index
    // miss when they do not; -1 ends it. A leaf's two links agree, as it has no children to enter.
    D::BvNode n{};
    n.boxMin = min, n.boxMax = max;
    n.shape = shape, n.hit = hit, n.miss = miss;
    return n;
}

TEST(TreeWalkTest, FloatWalkFollowsHitAndMissLinks) {
    // root 0 -> leaves 1 and 2.
    const D::BvNode nodes[3] = {Node(P(0, 0, 0), P(4, 1, 1), -1, 1, -1), Node(P(0, 0, 0), P(1, 1, 1), 7, 2, 2),
                                Node(P(3, 0, 0), P(4, 1, 1), 8, -1, -1)};
    // A root of -1 stands for an empty tree, whatever the array holds.
    EXPECT_EQ(D::FindFirstOverlap(nodes, -1, P(0, 0, 0), P(9, 9, 9)), nullptr);
    // Touching leaf 2 on its face x = 3.
    const D::BvNode* first = D::FindFirstOverlap(nodes, 0, P(2, 0, 0), P(3, 1, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->shape, 8);
    // The search resumes after the leaf it is given; leaf 2 links to -1, so nothing follows.
    EXPECT_EQ(D::FindNextOverlap(nodes, first, P(2, 0, 0), P(3, 1, 1)), nullptr);
    const D::BvNode* all = D::FindFirstOverlap(nodes, 0, P(0, 0, 0), P(4, 1, 1));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->shape, 7);
    const D::BvNode* next = D::FindNextOverlap(nodes, all, P(0, 0, 0), P(4, 1, 1));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->shape, 8);
}

TEST(TreeWalkTest, QuantizedWalkFollowsEscapeIndices) {
    // 0 inner (skip 4) -> 1 leaf, 2 inner (skip 4) -> 3 leaf; 4 leaf.
    auto node = [](std::uint16_t lo, std::uint16_t hi, std::uint16_t skip, std::uint16_t leaf) {
        // Lower bounds in slots 0 to 2, the skip index in 3, upper bounds in 4 to 6 and the leaf
        // value in 7, with 0xFFFF for an inner node. The skip is a position in the array, not an
        // offset: node 2's is 4, the first node after its child 3.
        return D::QuantizedNode{{lo, lo, lo, skip, hi, hi, hi, leaf}};
    };
    const D::QuantizedNode nodes[5] = {node(0, 100, 4, 0xFFFF), node(0, 10, 2, 11), node(50, 100, 4, 0xFFFF),
                                       node(90, 100, 4, 13), node(200, 300, 5, 14)};
    // The query holds its upper bounds first, so slot by slot they face a node's lower bounds, and
    // its lower bounds face the node's upper ones.
    auto query = [](std::uint16_t lo, std::uint16_t hi) { return D::QuantizedQuery{{hi, hi, hi, 0, lo, lo, lo, 0}}; };
    const D::QuantizedNode* end = nodes + 5;
    EXPECT_EQ(D::FindQuantizedOverlap(nodes, nodes, end, query(5, 6)), &nodes[1]);
    // Node 2 (50..100) misses and skips its child to node 4 (200..300), which misses and skips to
    // 5, the end.
    EXPECT_EQ(D::FindQuantizedOverlap(nodes, nodes + 2, end, query(5, 6)), end) << "skips to the end";
    // The root overlaps, leaf 1 (0..10) misses, node 2 overlaps and its child 3 (90..100) is the
    // first leaf met.
    EXPECT_EQ(D::FindQuantizedOverlap(nodes, nodes, end, query(95, 250)), &nodes[3]);
    // Starting one past the last find gives the next one.
    EXPECT_EQ(D::FindQuantizedOverlap(nodes, nodes + 4, end, query(95, 250)), &nodes[4]);
    // No match is reported as the end pointer, not as null.
    EXPECT_EQ(D::FindQuantizedOverlap(nodes, nodes, end, query(400, 500)), end);
}

TEST(TreeWalkTest, BuildHelpers) {
    D::BuildNode nodes[5]{};
    // 0xFFFF means no link, so all slots start that way. Slot 9 holds the first child, slot 10 the
    // next sibling, and slot 11 receives the number.
    for (auto& n : nodes)
        for (auto& v : n.value) v = 0xFFFF;
    // 0 has children 1, 2 (siblings); 1 has child 3; 2 is followed by 4.
    nodes[0].value[9] = 1;
    nodes[1].value[10] = 2;
    nodes[1].value[9] = 3;
    nodes[2].value[10] = 4;
    std::uint16_t counter = 10;
    // A node is numbered first, then its children, then its siblings: 0, 1, 3, 2, 4 get 10 to 14.
    // The counter is advanced in place and ends on the next free number.
    D::NumberDepthFirst(nodes, 0, counter);
    EXPECT_EQ(nodes[0].value[11], 10);
    EXPECT_EQ(nodes[1].value[11], 11);
    EXPECT_EQ(nodes[3].value[11], 12);
    EXPECT_EQ(nodes[2].value[11], 13);
    EXPECT_EQ(nodes[4].value[11], 14);
    EXPECT_EQ(counter, 15);

    // Sorting by axis 1 reads slot 7, so the keys go there.
    const std::uint16_t keys[5] = {40, 10, 30, 20, 0};
    for (int i = 0; i < 5; ++i) nodes[i].value[7] = keys[i];
    std::uint16_t idx[5] = {0, 1, 2, 3, 4};
    D::SortIndicesByAxis(nodes, idx, 2, 1, 1);
    EXPECT_EQ(idx[2], 2) << "count 1 changes nothing";
    // Sorts the first four entries alone: keys 40, 10, 30, 20 give 1, 3, 2, 0. Index 4 has the
    // smallest key, 0, yet stays last because it is outside the range.
    D::SortIndicesByAxis(nodes, idx, 0, 4, 1);
    EXPECT_EQ((std::vector<int>{idx[0], idx[1], idx[2], idx[3], idx[4]}), (std::vector<int>{1, 3, 2, 0, 4}));
}

TEST(TreeWalkTest, BoxBoundsTrianglesAndAngles) {
    Matrix44 m;
    // Turned by 45 degrees about y, a cube of half size 1 reaches sqrt 2 along x and z and still 1
    // along y, all about (1, 2, 3).
    m.makeRotationY(0.7853982f);
    m.setTranslation(P(1, 2, 3));
    const Aabb b = D::BoundBox(Dir(1, 1, 1), m);
    EXPECT_NEAR(b.min.x, 1 - std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(b.max.z, 3 + std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(b.max.y, 3.0f, 1e-6f);
    // The centre is passed on its own and the matrix gives just the axes: were its translation of
    // 2 in y applied, min.y would be 1, not -1.
    const Aabb o = D::BoundOrientedBox(P(0, 0, 0), Dir(1, 1, 1), m);
    EXPECT_NEAR(o.min.y, -1.0f, 1e-6f);
    const Aabb r = D::BoundBoxRef(Dir(1, 1, 1), &m);
    EXPECT_EQ(r.min.x, b.min.x);
    const Vector in[3] = {P(1, 0, 0), P(0, 1, 0), P(0, 0, 0)};
    Vector out[3];
    D::TransformTriangle(m, in, out);
    ExpectNear(out[1], P(1, 3, 3));
    ExpectNear(out[2], P(1, 2, 3));

    const float pi = 3.1415927f;
    // Angles come back within half a turn of zero; at exactly pi or -pi the sign flips.
    const struct {
        float in, out;
    } cases[] = {{1.5f * pi, -0.5f * pi}, {-1.5f * pi, 0.5f * pi}, {pi, -pi}, {-pi, pi}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(D::WrapAngle(c.in), c.out, 1e-6f) << c.in;
    // No angle is converted to an integer, so nothing is out of range.
    EXPECT_TRUE(std::isnan(D::WrapAngle(NAN)));
    EXPECT_TRUE(std::isnan(D::WrapAngle(INFINITY)));
    // Floats near 3e9 are 256 apart, about 40 full turns, so just the range of the answer can be
    // checked, not its value.
    EXPECT_LE(std::fabs(D::WrapAngle(3e9f)), 3.2f);
}

// Closed-form ray tests.

TEST(RayTestsTest, PrimitiveDistances) {
    // The distance functions answer -1 for a miss; the box gives 0 when the ray starts inside.
    EXPECT_EQ(D::RayBoxDistance(P(0, 0, 0), Dir(1, 0, 0), P(-1, -1, -1), P(1, 1, 1)), 0.0f) << "from inside";
    EXPECT_FLOAT_EQ(D::RayBoxDistance(P(-5, 0, 0), Dir(1, 0, 0), P(-1, -1, -1), P(1, 1, 1)), 4.0f);
    EXPECT_EQ(D::RayBoxDistance(P(-5, 2, 0), Dir(1, 0, 0), P(-1, -1, -1), P(1, 1, 1)), -1.0f);
    // With no direction the ray never leaves its start, which is outside the box.
    EXPECT_EQ(D::RayBoxDistance(P(-5, 0, 0), Dir(0, 0, 0), P(-1, -1, -1), P(1, 1, 1)), -1.0f);
    Vector enter, exit;
    ASSERT_TRUE(D::ClipRayToBox(P(-5, 0, 0), Dir(1, 0, 0), P(-1, -1, -1), P(1, 1, 1), enter, exit));
    ExpectNear(enter, P(-1, 0, 0));
    ExpectNear(exit, P(1, 0, 0));

    const Vector floor(0, 1, 0, 0);
    EXPECT_FLOAT_EQ(D::RayPlaneDistance(P(0, 3, 0), Dir(0, -1, 0), floor), 3.0f);
    // The side behind the plane counts as solid, so a start there is already a hit.
    EXPECT_EQ(D::RayPlaneDistance(P(0, -3, 0), Dir(0, -1, 0), floor), 0.0f) << "from behind";
    EXPECT_EQ(D::RayPlaneDistance(P(0, 3, 0), Dir(0, 1, 0), floor), -1.0f);

    EXPECT_FLOAT_EQ(D::RaySphereDistance(P(-3, 0, 0), Dir(1, 0, 0), P(0, 0, 0), 1.0f), 2.0f);
    // Off the centre line the entry is the chord's, not the distance to the surface.
    EXPECT_NEAR(D::RaySphereDistance(P(-3, 0.5f, 0), Dir(1, 0, 0), P(0, 0, 0), 1.0f), 3.0f - std::sqrt(0.75f), 1e-6f);
    // The box and the plane answer 0 from inside; the sphere gives the distance to the way out.
    EXPECT_FLOAT_EQ(D::RaySphereDistance(P(0, 0, 0), Dir(1, 0, 0), P(0, 0, 0), 1.0f), 1.0f) << "inside: the exit";
    EXPECT_EQ(D::RaySphereDistance(P(3, 0, 0), Dir(1, 0, 0), P(0, 0, 0), 1.0f), -1.0f);

    // The core runs from y = -1 to 1. The cylinder ends flat there, while the capsule's domes
    // reach y = 2, hence 4 against 3 for a ray down from y = 5.
    const Vector a = P(0, -1, 0), b = P(0, 1, 0);
    EXPECT_FLOAT_EQ(D::RayCylinderDistance(P(-5, 0, 0), Dir(1, 0, 0), a, b, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(D::RayCylinderDistance(P(0.5f, 5, 0), Dir(0, -1, 0), a, b, 1.0f), 4.0f) << "the flat cap";
    EXPECT_EQ(D::RayCylinderDistance(P(0.5f, 0, 0), Dir(1, 0, 0), a, b, 1.0f), -1.0f) << "inside the wall";
    EXPECT_EQ(D::RayCylinderDistance(P(-5, 1.5f, 0), Dir(1, 0, 0), a, b, 1.0f), -1.0f);
    EXPECT_FLOAT_EQ(D::RayCapsuleDistance(P(0, 5, 0), Dir(0, -1, 0), a, b, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(D::RayCapsuleDistance(P(-5, 0, 0), Dir(1, 0, 0), a, b, 1.0f), 4.0f);

    Matrix44 pose;
    pose.setIdentity();
    EXPECT_FLOAT_EQ(D::RayEllipsoidDistance(P(-5, 0, 0), Dir(1, 0, 0), Dir(2, 1, 1), pose), 3.0f);
    EXPECT_FLOAT_EQ(D::RayEllipsoidDistance(P(0, 5, 0), Dir(0, -1, 0), Dir(2, 1, 1), pose), 4.0f);
    // Hemisphere: dome centre 0.375 below the pose; straight up into the flat face.
    EXPECT_NEAR(D::RayHemisphereDistance(P(0, -5, 0), Dir(0, 1, 0), Dir(1, 1, 1), pose), 4.625f, 1e-5f);
    // The dome's top is at -0.375 + 1 = 0.625, and 5 - 0.625 = 4.375; the flat face at -0.375
    // gives the 4.625 above.
    EXPECT_NEAR(D::RayHemisphereDistance(P(0, 5, 0), Dir(0, -1, 0), Dir(1, 1, 1), pose), 4.375f, 1e-5f);
    EXPECT_EQ(D::RayHemisphereDistance(P(-5, -1, 0), Dir(1, 0, 0), Dir(1, 1, 1), pose), -1.0f) << "below the face";

    // The planes face outwards, with n . p + w <= 0 inside: a cube of half size 1.
    const Vector cube[6] = {Vector(1, 0, 0, -1), Vector(-1, 0, 0, -1), Vector(0, 1, 0, -1),
                            Vector(0, -1, 0, -1), Vector(0, 0, 1, -1), Vector(0, 0, -1, -1)};
    EXPECT_FLOAT_EQ(D::RayConvexDistance(P(-5, 0, 0), Dir(1, 0, 0), cube, 6), 4.0f);
    EXPECT_EQ(D::RayConvexDistance(P(-5, 2, 0), Dir(1, 0, 0), cube, 6), -1.0f);
    EXPECT_EQ(D::RayConvexDistance(P(0, 0, 0), Dir(1, 0, 0), cube, 6), 0.0f) << "parallel faces skipped inside";
    // With no faces nothing bounds the ray, so the start counts as inside.
    EXPECT_EQ(D::RayConvexDistance(P(-5, 0, 0), Dir(1, 0, 0), cube, 0), 0.0f);
}

TEST(RayTestsTest, SphereSweeps) {
    float f = -1;
    // The result is a fraction of the motion, not a distance: contact at x = -1 comes after 4 of
    // the 10 units. A motion of 2 ends at x = -3 and is a miss.
    ASSERT_TRUE(D::SweepPointAgainstSphere(P(-5, 0, 0), P(0, 0, 0), 1.0f, Dir(10, 0, 0), f));
    EXPECT_FLOAT_EQ(f, 0.4f);
    ASSERT_TRUE(D::SweepPointAgainstSphere(P(0.5f, 0, 0), P(0, 0, 0), 1.0f, Dir(0, 3, 0), f));
    EXPECT_EQ(f, 0.0f) << "already inside";
    EXPECT_FALSE(D::SweepPointAgainstSphere(P(-5, 0, 0), P(0, 0, 0), 1.0f, Dir(2, 0, 0), f));
    EXPECT_FALSE(D::SweepPointAgainstSphere(P(-5, 0, 0), P(0, 0, 0), 1.0f, Dir(-9, 0, 0), f));

    // The two radii add up, so this equals a point against a capsule of radius 1, met after 4 of
    // 10 units.
    ASSERT_TRUE(D::SweepSphereAgainstCapsule(P(-5, 0, 0), 0.5f, P(0, -1, 0), P(0, 1, 0), 0.5f, Dir(10, 0, 0), f));
    EXPECT_FLOAT_EQ(f, 0.4f);
    EXPECT_FALSE(D::SweepSphereAgainstCapsule(P(-5, 0, 0), 0.5f, P(0, -1, 0), P(0, 1, 0), 0.5f, Dir(3, 0, 0), f));

    const Vector floor(0, 1, 0, 0);
    // The sphere touches when its centre is at height 1, after 4 of the 8 units.
    ASSERT_TRUE(D::SweepSphereAgainstPlane(P(0, 5, 0), 1.0f, floor, Dir(0, -8, 0), f));
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_FALSE(D::SweepSphereAgainstPlane(P(0, 5, 0), 1.0f, floor, Dir(8, 0, 0), f)) << "parallel";
}

TEST(RayTestsTest, SegmentSweepsFindTheFirstContactWithin1Of128) {
    float f = -1;
    // A vertical segment from x = -5 to x = 5 through a unit sphere: contact at x = -1, t = 0.4.
    ASSERT_TRUE(D::SweepSegmentAgainstSphere(P(0, 0, 0), P(-5, -1, 0), P(-5, 1, 0), P(5, -1, 0), P(5, 1, 0), 1.0f, f));
    // 1/128 of this motion of 10 units is about 0.08; the next check is tighter on the late side.
    EXPECT_NEAR(f, 0.4f, 1.0f / 128);
    EXPECT_LE(f, 0.4f + 1.0f / 256) << "the earliest contact, not a later one";
    ASSERT_TRUE(D::SweepSegmentAgainstSphere(P(0, 0, 0), P(-0.5f, -1, 0), P(-0.5f, 1, 0), P(5, -1, 0), P(5, 1, 0),
                                             1.0f, f));
    EXPECT_EQ(f, 0.0f) << "already touching";
    EXPECT_FALSE(D::SweepSegmentAgainstSphere(P(0, 0, 0), P(-5, 2, 0), P(-5, 4, 0), P(5, 2, 0), P(5, 4, 0), 1.0f, f))
        << "passes above";
    EXPECT_FALSE(D::SweepSegmentAgainstSphere(P(0, 0, 0), P(-5, -1, 0), P(-5, 1, 0), P(-3, -1, 0), P(-3, 1, 0), 1.0f,
                                              f))
        << "stops short";

    // One segment along y crossing another along z, closing along x: contact at gap 0.1.
    ASSERT_TRUE(D::SweepSegmentAgainstSegment(P(-2, -1, 0), P(-2, 1, 0), P(2, -1, 0), P(2, 1, 0), P(0, 0, -1),
                                              P(0, 0, 1), P(0, 0, -1), P(0, 0, 1), 0.1f, f));
    // The gap closes from 2 to 0.1, so contact comes after 1.9 of the 4 units.
    EXPECT_NEAR(f, 1.9f / 4.0f, 1.0f / 128);
    // The same translation for both: only an existing contact counts.
    EXPECT_FALSE(D::SweepSegmentAgainstSegment(P(-2, -1, 0), P(-2, 1, 0), P(2, -1, 0), P(2, 1, 0), P(0, 0, -1),
                                               P(0, 0, 1), P(4, 0, -1), P(4, 0, 1), 0.1f, f));
    // Both move by 4, so their gap never changes: it stayed at 2 above and is a miss, while these
    // cross from the start and answer 0.
    ASSERT_TRUE(D::SweepSegmentAgainstSegment(P(0, -1, 0), P(0, 1, 0), P(4, -1, 0), P(4, 1, 0), P(0, 0, -1),
                                              P(0, 0, 1), P(4, 0, -1), P(4, 0, 1), 0.1f, f));
    EXPECT_EQ(f, 0.0f);
}

}  // namespace
