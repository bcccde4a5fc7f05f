// Convex narrow phase: the GJK support objects and queries, the step's overlap pair tests,
// the contact buffer and the primitive and GJK pair detectors, on hand-made shape records.
#include "PhyTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/OverlapTests.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/PairDetectors.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>

namespace phytest {
namespace {

namespace D = RD::Detail;
namespace C = K::Collision::Convex;

// The rotation fills rows 0 to 2, which later serve as the shape's axes, and row 3 holds the
// position. Row 3 is written last, so it wins over whatever the rotation put there, and its w is
// forced to 1 even when the caller's vector carries something else.
Matrix44 Frame(const Vector& at, float angleZ = 0.0f) {
    Matrix44 m;
    m.makeRotationZ(angleZ);
    m[3] = Vector(at.x, at.y, at.z, 1.0f);
    return m;
}

// Shape records and poses side by side, as the world's pools keep them.
struct Scene {
    std::vector<RD::ShapeData> shapes;
    std::vector<RD::ShapePose> poses;
    // Shape and pose are pushed together, so the returned index addresses both vectors. An Add can
    // reallocate them, so a pointer or reference taken earlier must not be used afterwards.
    int Add(std::uint8_t kind, const Vector& params, const Matrix44& m, std::uint32_t owner = 0) {
        RD::ShapeData s{};
        s.kind = kind;
        // How params is read depends on the kind, as the numbers in the tests show: a sphere has
        // its radius in x, a box its half extents, a capsule or cylinder the radius in x and the
        // full length in y, and a plane its normal. For a capsule that length runs between the cap
        // centres, so (0.5, 4) reaches from y = -2.5 to 2.5.
        s.params = params;
        // Zero stands for "no owner given" and is replaced by the shape's own index. The size is
        // read before the push, so the first shape gets owner 0 and the third gets 2.
        s.owner = owner == 0 ? std::uint32_t(shapes.size()) : owner;
        RD::ShapePose p{};
        p.matrix = m;
        p.tolerance = 0.025f;
        shapes.push_back(s);
        poses.push_back(p);
        return int(shapes.size()) - 1;
    }
};

// Runs one pair through the pass that handles its two kinds and reports what is left of the result
// words.
bool Overlaps(const Scene& s, int a, int b) {
    // The two result words start as non-zero marks, and a test that finds no overlap clears them.
    // With zeros here each pair would read as apart.
    std::vector<D::OverlapIndexPair> list{{a, b, 1, 2}};
    const auto& sh = s.shapes[std::size_t(a)];
    const auto& sb = s.shapes[std::size_t(b)];
    if (D::IsWorkerOverlapPair(sh.kind, sb.kind)) D::TestWorkerOverlapPairs(s.shapes.data(), s.poses.data(), list.data(), 0, 1);
    else D::TestRemainingOverlapPairs(s.shapes.data(), s.poses.data(), list.data(), 1);
    return list[0].result0 != 0 || list[0].result1 != 0;
}

// ---- support objects and GJK ----

TEST(GjkObjects, SupportMappingsAtTheirEdgeCases) {
    Matrix44 id;
    id.setIdentity();
    const Vector zero(0, 0, 0, 0);
    // Only x, y and z are compared, so the w written in the expected vectors is not checked.
    auto eq = [](const Vector& a, const Vector& b) {
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    // A zero direction cannot be normalised; the sphere answers with its centre instead of
    // dividing by zero.
    EXPECT_TRUE(eq(C::SphereGjkObject(id, Vector(2, 0, 0, 0)).Support(zero), Vector(0, 0, 0, 1)));
    // A zero component counts as positive, so the zero direction picks the corner with all signs
    // positive.
    EXPECT_TRUE(eq(C::BoxGjkObject(id, Vector(1, 2, 3, 0)).Support(zero), Vector(1, 2, 3, 1)));
    const C::CylinderGjkObject cyl(id, Vector(0.5f, 4, 0, 0));
    // Along the axis no side of the rim is farther than another, and the +x rim point is the one
    // chosen. The length 4 puts the caps at y = 2 and y = -2.
    EXPECT_TRUE(eq(cyl.Support(Vector(0, 1, 0, 0)), Vector(0.5f, 2, 0, 1)));
    EXPECT_TRUE(eq(cyl.Support(Vector(0, -1, 0, 0)), Vector(0.5f, -2, 0, 1)));
    const C::CapsuleGjkObject cap(id, Vector(0.5f, 4, 0, 0));
    EXPECT_TRUE(eq(cap.Support(Vector(0, 1, 0, 0)), Vector(0, 2.5f, 0, 1)));
    // A sideways direction has y = 0, which selects the upper cap, hence y = 2 rather than 0.
    EXPECT_TRUE(eq(cap.Support(Vector(1, 0, 0, 0)), Vector(0.5f, 2, 0, 1)));
    // Between the two: the upper cap's centre plus the radius along the direction, the
    // farthest point of the capsule that way.
    EXPECT_TRUE(eq(cap.Support(Vector(1, 1, 0, 0)), Vector(0.35355339f, 2.35355339f, 0, 1)));
    // The direction has length sqrt(4 + 9) = 3.6055513, so this also checks that the support
    // normalises it. The lower cap centre is at y = -2 and the radius adds (-0.277, 0.416) in y
    // and z.
    EXPECT_TRUE(eq(cap.Support(Vector(0, -2, 3, 0)), Vector(0, -2 - 0.5f * 2 / 3.6055513f, 0.5f * 3 / 3.6055513f, 1)));
    const C::HemiSphereGjkObject hemi(id, Vector(1, 2, 1, 0));
    // The flat face lies 0.375 of the y radius below the origin: 0.375 * 2 = 0.75.
    EXPECT_TRUE(eq(hemi.Support(Vector(0, -1, 0, 0)), Vector(0, -0.75f, 0, 1)));
    const C::PlaneGjkObject plane(id, Vector(0, 1, 0, 0));
    // For GJK the plane is a finite body: its support reaches 10 below the surface and only 0.001
    // above it.
    EXPECT_FLOAT_EQ(plane.Support(Vector(0, -1, 0, 0)).y, -10.0f);
    EXPECT_FLOAT_EQ(plane.Support(Vector(0, 1, 0, 0)).y, 0.001f);
    EXPECT_FLOAT_EQ(plane.GetSize(), 100.0f);
    // A hull without neighbour lists scans every vertex.
    const Vector hull[] = {Vector(1, 0, 0, 1), Vector(-1, 0, 0, 1), Vector(0, 3, 0, 1), Vector(0, 0, -2, 1)};
    C::ConvexProxy proxy;
    proxy.Setup(hull, 4, nullptr, nullptr, nullptr, nullptr, 0);
    // The vertex farthest from the origin is (0, 3, 0), which gives the size 3.
    EXPECT_FLOAT_EQ(proxy.GetSize(), 3.0f);
    EXPECT_TRUE(eq(proxy.Support(Vector(0, 1, 0, 0)), hull[2]));
    EXPECT_TRUE(eq(proxy.Support(Vector(0, 0, -1, 0)), hull[3]));

    // With neighbour lists the support climbs from the last vertex found: a ring of 12 on a
    // circle, each listing its two neighbours and one entry the walk skips.
    std::vector<Vector> ring;
    // The neighbours of vertex i occupy starts[i] up to, but not including, starts[i + 1]. At
    // three entries a vertex the starts run 0, 3, 6 and so on.
    std::vector<std::uint32_t> starts, neighbours;
    for (int i = 0; i < 12; ++i) {
        const float a = 6.2831855f * float(i) / 12;
        ring.emplace_back(std::cos(a), 0.0f, std::sin(a), 1.0f);
        starts.push_back(std::uint32_t(neighbours.size()));
        // Adding 11 instead of subtracting 1 keeps the remainder from going negative at i = 0,
        // whose left neighbour is 11.
        neighbours.push_back(std::uint32_t((i + 11) % 12));
        neighbours.push_back(std::uint32_t((i + 1) % 12));
        neighbours.push_back(0xFFFFFFFFu);
    }
    // The closing entry, 36, ends the list of the last vertex; without it vertex 11 would have no
    // upper bound.
    starts.push_back(std::uint32_t(neighbours.size()));
    C::ConvexProxy climbing;
    climbing.Setup(ring.data(), 12, starts.data(), neighbours.data(), nullptr, nullptr, 0);
    // The climbing proxy lives across the whole loop, so each query starts from the previous
    // answer. Since 5 and 24 share no factor, k * 5 % 24 visits each of the 24 directions once
    // while jumping 75 degrees at a time, which makes the walk pass over several vertices.
    for (int k = 0; k < 24; ++k) {
        // Vertices stand every 30 degrees and the directions step by 15, so without the extra 0.1
        // radian half of them would fall midway between two vertices. The tie could then be broken
        // differently by the climb and by the scan.
        const float a = 6.2831855f * float(k * 5 % 24) / 24 + 0.1f;
        const Vector d(std::cos(a), 0, std::sin(a), 0);
        // A fresh proxy without neighbour lists gives the reference answer by looking at all 12
        // vertices.
        C::ConvexProxy scan;
        scan.Setup(ring.data(), 12, nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_TRUE(eq(climbing.Support(d), scan.Support(d))) << k;
    }
}

// The radii add up to 2, so the gap is added to a centre distance of 2. Touching, gap 0, counts as
// an overlap here, and the yes/no query and the contact query must agree in each case.
TEST(GjkQueries, IntersectionAnswers) {
    const struct {
        float gap;
        bool overlap;
    } cases[] = {{-0.5f, true}, {0.0f, true}, {0.3f, false}};
    for (const auto& c : cases) {
        C::SphereGjkObject a(Frame(Vector(0, 0, 0, 1)), Vector(1, 0, 0, 0));
        C::SphereGjkObject b(Frame(Vector(2.0f + c.gap, 0, 0, 1)), Vector(1, 0, 0, 0));
        EXPECT_EQ(C::GjkIntersect(a, b), c.overlap) << c.gap;
        C::GjkResult r;
        EXPECT_EQ(C::GjkContact(a, b, r), c.overlap) << c.gap;
    }
    // These two are apart at any angle: in the xy plane the corners reach at most 1.414 and 0.707
    // from their centres, 2.121 together, while the centres are sqrt(9 + 0.25) = 3.04 apart.
    C::BoxGjkObject boxA(Frame(Vector(0, 0, 0, 1), 0.4f), Vector(1, 1, 1, 0));
    C::BoxGjkObject boxB(Frame(Vector(3, 0.5f, 0, 1), 0.9f), Vector(0.5f, 0.5f, 0.5f, 0));
    EXPECT_FALSE(C::GjkIntersect(boxA, boxB));
    // With identical frames the centre difference is the zero vector, so it offers no search
    // direction to start from. Both queries still have to report the overlap.
    C::BoxGjkObject same(Frame(Vector(0, 0, 0, 1), 0.4f), Vector(1, 1, 1, 0));
    EXPECT_TRUE(C::GjkIntersect(boxA, same)) << "coincident shapes";
    C::GjkResult r;
    EXPECT_TRUE(C::GjkContact(boxA, same, r));
    // The first proxy is never set up and so has no vertices; the query must answer "no hit" for
    // it instead of reading a support point.
    C::ConvexProxy empty, one;
    const Vector v(0, 0, 0, 1);
    one.Setup(&v, 1, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(C::ConvexConvexContact(empty, one).hit);
}

// Only termination is checked: the answers are dropped because none is meaningful for such input.
// A query that fails to stop would hang the test rather than fail an expectation.
TEST(GjkQueries, NonFiniteAndDegenerateInputsEnd) {
    // Inputs on which the steps never converge: both queries end by the stall rule.
    const float nan = std::nanf(""), inf = HUGE_VALF;
    const struct {
        const char* what;
        Vector at, params;
    } cases[] = {
        {"NaN position", Vector(nan, 0, 0, 1), Vector(1, 1, 1, 0)},
        {"infinite position", Vector(inf, -inf, 0, 1), Vector(1, 1, 1, 0)},
        {"NaN extents", Vector(0.5f, 0, 0, 1), Vector(nan, 1, nan, 0)},
        {"infinite extents", Vector(0.5f, 0, 0, 1), Vector(inf, 1, 1, 0)},
        {"zero extents", Vector(0, 0, 0, 1), Vector(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        C::BoxGjkObject a(Frame(Vector(0, 0, 0, 1), 0.3f), Vector(1, 1, 1, 0));
        C::BoxGjkObject b(Frame(c.at, 0.7f), c.params);
        // Both orders are run because the two shapes play different parts in the search, so bad
        // values arrive through either side.
        C::GjkIntersect(a, b);
        C::GjkIntersect(b, a);
        C::GjkResult r;
        C::GjkContact(a, b, r);
        SUCCEED() << c.what;
    }
}

TEST(GjkQueries, AHullMeetsEachPrimitiveInItsFrame) {
    // A unit cube hull at (0, 1.9, 0): each primitive reaches into it or stays clear.
    std::vector<Vector> cube;
    // The three low bits of i choose the signs of x, y and z: i = 5, binary 101, gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        cube.emplace_back((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
    C::ConvexProxy hull;
    hull.Setup(cube.data(), 8, nullptr, nullptr, nullptr, nullptr, 0);
    // The hull spans y from 0.9 to 2.9, and x from 99 to 101. The offset of 100 shows whether each
    // query handles a hull that is not at the origin.
    hull.frame = Frame(Vector(100, 1.9f, 0, 1));
    // The box top is at y = 1, so it reaches 0.1 into the hull. In the next case it is at 0.5,
    // which leaves a gap of 0.4.
    EXPECT_TRUE(C::ConvexBoxContact(hull, Frame(Vector(100, 0, 0, 1)), Vector(1, 1, 1, 0)).hit);
    EXPECT_FALSE(C::ConvexBoxContact(hull, Frame(Vector(100, -0.5f, 0, 1)), Vector(1, 1, 1, 0)).hit);
    // The sphere's top is at 0.5 + 0.5 = 1, again 0.1 inside the hull; with the centre at -1 the
    // top stays at -0.5.
    EXPECT_TRUE(C::ConvexSphereContact(hull, Vector(100, 0.5f, 0, 1), 0.5f).hit);
    EXPECT_FALSE(C::ConvexSphereContact(hull, Vector(100, -1, 0, 1), 0.5f).hit);
    // Both capsule ends, x = 98 and 102, lie outside the hull, and only the middle touches it: 0.8
    // + 0.2 = 1 against the hull's bottom at 0.9.
    EXPECT_TRUE(C::ConvexCapsuleContact(hull, Vector(98, 0.8f, 0, 1), Vector(102, 0.8f, 0, 1), 0.2f).hit);
    EXPECT_TRUE(C::ConvexCylinderContact(hull, Vector(100, -1, 0, 1), Vector(100, 1, 0, 1), 0.5f).hit);
    EXPECT_TRUE(C::ConvexEllipsoidContact(hull, Frame(Vector(100, 0, 0, 1)), Vector(0.5f, 1, 0.5f, 0)).hit);
    // The queries take the hull by reference and may move its frame while they work, so a caller
    // that reuses the proxy, as this test does, depends on the frame being restored.
    EXPECT_FLOAT_EQ(hull.frame[3].x, 100.0f) << "the proxy's frame is put back";
    const C::GjkResult r = C::ConvexSphereContact(hull, Vector(100, 0.5f, 0, 1), 0.5f);
    // The hull's point is expected near its bottom, y = 0.9, and the sphere's near its top, y = 1.
    // The limits are loose because the witness points are approximate.
    EXPECT_GT(r.pointA.y, 0.5f) << "the hull's point first";
    EXPECT_LT(r.pointB.y, 1.2f);
}

// ---- overlap pair tests ----

TEST(OverlapTests, ClosedFormPairs) {
    Scene s;
    const int sphere = s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)));
    const int touching = s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(2, 0, 0, 1)));
    const int apart = s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(2.01f, 0, 0, 1)));
    EXPECT_TRUE(Overlaps(s, sphere, touching)) << "exactly touching";
    EXPECT_FALSE(Overlaps(s, sphere, apart));

    // The sphere's centre lies inside the box, so its distance to the closest box point is 0,
    // which is within any radius. Both argument orders are tried.
    const int box = s.Add(RD::kBox, Vector(2, 1, 1, 0), Frame(Vector(10, 0, 0, 1), 0.3f));
    const int inside = s.Add(RD::kSphere, Vector(0.1f, 0, 0, 0), Frame(Vector(10.2f, 0.1f, 0, 1)));
    EXPECT_TRUE(Overlaps(s, box, inside)) << "the centre inside the box";
    EXPECT_TRUE(Overlaps(s, inside, box));

    // A plane's normal comes from params and its position from the frame, so this is the surface y
    // = -5. The sphere 15 below it still overlaps, whereas the one above ends at -4.4 - 0.5 = -4.9
    // and is clear.
    const int plane = s.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, -5, 0, 1)));
    const int behind = s.Add(RD::kSphere, Vector(0.5f, 0, 0, 0), Frame(Vector(0, -20, 0, 1)));
    const int above = s.Add(RD::kSphere, Vector(0.5f, 0, 0, 0), Frame(Vector(0, -4.4f, 0, 1)));
    EXPECT_TRUE(Overlaps(s, behind, plane)) << "a plane bounds a half-space";
    EXPECT_FALSE(Overlaps(s, above, plane));
    const int plane2 = s.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, -5, 0, 1)));
    EXPECT_FALSE(Overlaps(s, plane, plane2)) << "plane-plane never overlaps";
    // Turned by 0.5 radian, the unit box reaches sin 0.5 + cos 0.5 = 1.36 downwards, to about
    // -5.46 and so below the plane. The upright one ends at -3.
    const int sunkBox = s.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, -4.1f, 0, 1), 0.5f));
    const int highBox = s.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, -2, 0, 1)));
    EXPECT_TRUE(Overlaps(s, sunkBox, plane));
    EXPECT_FALSE(Overlaps(s, plane, highBox));

    // The sphere-capsule test takes a capsule lying along x as upright: a sphere where the
    // upright capsule's end would be overlaps, one at its real end does not.
    const int tilted = s.Add(RD::kCapsule, Vector(0.5f, 4, 0, 0), Frame(Vector(30, 0, 0, 1), 1.5707964f));
    const int nearEnd = s.Add(RD::kSphere, Vector(0.3f, 0, 0, 0), Frame(Vector(27.4f, 0, 0, 1)));
    const int uprightEnd = s.Add(RD::kSphere, Vector(0.3f, 0, 0, 0), Frame(Vector(30, 2.4f, 0, 1)));
    const int pastUprightEnd = s.Add(RD::kSphere, Vector(0.3f, 0, 0, 0), Frame(Vector(30, 2.81f, 0, 1)));
    EXPECT_FALSE(Overlaps(s, nearEnd, tilted));
    EXPECT_TRUE(Overlaps(s, tilted, uprightEnd));
    EXPECT_FALSE(Overlaps(s, pastUprightEnd, tilted));
    // The box-capsule test uses the capsule's frame.
    const int endBox = s.Add(RD::kBox, Vector(0.2f, 0.2f, 0.2f, 0), Frame(Vector(27.6f, 0, 0, 1)));
    EXPECT_TRUE(Overlaps(s, endBox, tilted));

    // A capsule passing through a box with both ends outside it.
    const int wall = s.Add(RD::kBox, Vector(0.1f, 2, 2, 0), Frame(Vector(50, 0, 0, 1)));
    // The core runs along x from 48 to 52 through a wall only 0.2 thick, so each end is 1.9 away
    // from it. The overlap shows only if the whole segment is measured against the box, not just
    // its ends.
    const int through = s.Add(RD::kCapsule, Vector(0.05f, 4, 0, 0), Frame(Vector(50, 0, 0, 1), 1.5707964f));
    // At y = 2.2 the core passes 0.2 above the wall's top at y = 2, more than the radius 0.05.
    const int beside = s.Add(RD::kCapsule, Vector(0.05f, 4, 0, 0), Frame(Vector(50, 2.2f, 0, 1), 1.5707964f));
    EXPECT_TRUE(Overlaps(s, wall, through));
    EXPECT_FALSE(Overlaps(s, beside, wall));

    const int floorPlane = s.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, 100, 0, 1)));
    // The core lies at 100.5 with radius 0.5, so the capsule just rests on the plane, and touching
    // counts as overlap. The upright one below ends at 101.6 - 1 - 0.5 = 100.1 and is clear.
    const int lying = s.Add(RD::kCapsule, Vector(0.5f, 2, 0, 0), Frame(Vector(0, 100.5f, 0, 1), 1.5707964f));
    const int floating = s.Add(RD::kCapsule, Vector(0.5f, 2, 0, 0), Frame(Vector(0, 101.6f, 0, 1)));
    EXPECT_TRUE(Overlaps(s, floorPlane, lying));
    EXPECT_FALSE(Overlaps(s, floating, floorPlane));
    // The cores cross at right angles 0.5 apart in z, less than the radii 0.5 + 0.3 = 0.8.
    const int crossing = s.Add(RD::kCapsule, Vector(0.3f, 2, 0, 0), Frame(Vector(0, 100.5f, 0.5f, 1)));
    EXPECT_TRUE(Overlaps(s, lying, crossing));
    // In the first box's own axes this centre is at about (2.08, 0.61), just 0.08 beyond the face
    // at x = 2, while the second box extends at least 1 in each direction.
    const int boxB = s.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(11.8f, 1.2f, 0, 1), 0.7f));
    EXPECT_TRUE(Overlaps(s, box, boxB));
}

TEST(OverlapTests, GjkEntriesAndPairsWithoutATest) {
    Scene s;
    const int cylinder = s.Add(RD::kCylinder, Vector(1, 2, 0, 0), Frame(Vector(0, 0, 0, 1)));
    // Beside the wall, 1.4 - 1 = 0.4 is less than the radius 0.5. The corner sphere is sqrt(0.16 +
    // 0.16) = 0.566 from the rim at (1, 1), so it misses; a capsule with the same numbers would
    // reach 1.5 from (0, 1), and the sphere's centre is only 1.456 away.
    const int near = s.Add(RD::kSphere, Vector(0.5f, 0, 0, 0), Frame(Vector(1.4f, 0.9f, 0, 1)));
    const int corner = s.Add(RD::kSphere, Vector(0.5f, 0, 0, 0), Frame(Vector(1.4f, 1.4f, 0, 1)));
    const int hemi = s.Add(RD::kHemiSphere, Vector(1, 1, 1, 0), Frame(Vector(0, 3, 0, 1)));
    EXPECT_TRUE(Overlaps(s, near, cylinder));
    EXPECT_FALSE(Overlaps(s, cylinder, corner)) << "the rounded corner a capsule would have";
    EXPECT_FALSE(Overlaps(s, hemi, cylinder)) << "the hemisphere's flat face is 0.375 below its origin";
    // All zero params and no geometry: pairs with these two kinds are decided by kind alone, so
    // nothing about the shape is needed.
    const int convex = s.Add(RD::kConvex, Vector(), Frame(Vector(0, 0, 0, 1)));
    const int mesh = s.Add(RD::kTriangleMesh, Vector(), Frame(Vector(0, 0, 0, 1)));
    EXPECT_FALSE(Overlaps(s, convex, near));
    EXPECT_FALSE(Overlaps(s, near, mesh));
    // A null entry means the kind pair has no test, so a caller has to check the pointer before
    // calling it.
    EXPECT_EQ(D::GetOverlapTest(RD::kConvex, RD::kConvex), nullptr);
    EXPECT_EQ(D::GetOverlapTest(RD::kConvex, RD::kTriangleMesh), nullptr);
    EXPECT_EQ(D::GetOverlapTest(RD::kTriangleMesh, RD::kTriangleMesh), nullptr);
}

TEST(OverlapTests, ConvexAndMeshPairsAreClearedByTheParent) {
    Scene s;
    const int convex = s.Add(RD::kConvex, Vector(), Frame(Vector(0, 0, 0, 1)));
    const int convex2 = s.Add(RD::kConvex, Vector(), Frame(Vector(0, 0, 0, 1)));
    const int mesh = s.Add(RD::kTriangleMesh, Vector(), Frame(Vector(0, 0, 0, 1)));
    const int mesh2 = s.Add(RD::kTriangleMesh, Vector(), Frame(Vector(0, 0, 0, 1)));
    const int sphere = s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)));
    const int sphere2 = s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0.5f, 0, 0, 1)));
    // Each entry holds two shape indices followed by two result words. Entries 0 to 3 involve a
    // hull or a mesh, and the last is a sphere pair that must come through.
    std::vector<D::OverlapIndexPair> list{{convex, convex2, 1, 2}, {convex, mesh, 1, 3}, {mesh2, mesh, 4, 3},
                                          {sphere, convex, 5, 1}, {sphere, sphere2, 5, 6}};
    // Both passes run over the complete list, the worker pass first. Each must leave the other's
    // pairs as it found them, otherwise the sphere pair would lose its 5.
    D::TestWorkerOverlapPairs(s.shapes.data(), s.poses.data(), list.data(), 0, 5);
    D::TestRemainingOverlapPairs(s.shapes.data(), s.poses.data(), list.data(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[std::size_t(i)].result0 | list[std::size_t(i)].result1, 0u) << i;
        // Rejecting a pair clears its results only. A negative shape index is a separate mark for
        // an invalid candidate, as the next test uses it.
        EXPECT_GE(list[std::size_t(i)].shapeA, 0) << "the shape words stay " << i;
    }
    EXPECT_EQ(list[4].result0, 5u) << "the spheres overlap";
}

TEST(OverlapTests, CandidatesAreClearedCollectedAndSorted) {
    Scene s;
    // The owners run 10, 9, 8, 7, 6, 5, opposite to the shape indices, so collecting indices in
    // place of owners would be noticed.
    for (int i = 0; i < 6; ++i) s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)), std::uint32_t(10 - i));
    // The second entry is invalid through its -1, the third has both results at zero and is
    // dropped, and the last has a single non-zero result, which is enough to keep it.
    std::vector<D::OverlapIndexPair> list{{0, 1, 1, 1}, {-1, 2, 5, 5}, {2, 3, 0, 0}, {4, 5, 3, 4}, {3, 4, 1, 0}};
    D::ClearInvalidOverlapCandidates(list.data(), 5);
    // The invalid entry now points at shape 0 with no result, so later code can index the shape
    // array with it and still skip the pair.
    EXPECT_EQ(list[1].shapeA, 0);
    EXPECT_EQ(list[1].result0, 0u);
    std::vector<D::BodyPair> out(8);
    ASSERT_EQ(D::CollectOverlapBodyPairs(s.shapes.data(), list.data(), 5, out.data(), 8), 3);
    // owners 10 - i: (10, 9), (6, 5), (7, 6) sorted by second, then first
    EXPECT_EQ(out[0].a, 6u);
    EXPECT_EQ(out[0].b, 5u);
    EXPECT_EQ(out[1].a, 7u);
    EXPECT_EQ(out[2].b, 9u);
    // The return value is the number of pairs written, so with room for one it is 1 although three
    // qualify.
    EXPECT_EQ(D::CollectOverlapBodyPairs(s.shapes.data(), list.data(), 5, out.data(), 1), 1) << "up to capacity";

    std::mt19937 rng(5);
    std::vector<D::BodyPair> pairs(500);
    // Only 20 * 20 = 400 different pairs exist, so among 500 there must be duplicates. They make
    // no trouble for the comparison below, because equal keys here mean identical pairs.
    for (auto& p : pairs) p = D::BodyPair{std::uint32_t(rng() % 20), std::uint32_t(rng() % 20)};
    std::vector<D::BodyPair> expected = pairs;
    std::sort(expected.begin(), expected.end(),
              [](const D::BodyPair& x, const D::BodyPair& y) { return x.b < y.b || (x.b == y.b && x.a < y.a); });
    // The bounds are the first and the last index, both included, hence 499 and not 500.
    D::SortBodyPairs(pairs.data(), 0, 499);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].a, expected[i].a);
        EXPECT_EQ(pairs[i].b, expected[i].b);
    }
}

TEST(ContactBuffer, TheGateAndTheMerge) {
    Scene s;
    s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)), 7);
    s.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)), 9);
    RD::ContactPoint records[2];
    D::ContactBuffer buffer;
    buffer.shapes = s.shapes.data();
    // The three pointers start together. A new record goes at end, and pairStart marks where the
    // current pair's records begin, so that FinishPair can share the weight among just those.
    buffer.begin = buffer.pairStart = buffer.end = records;
    buffer.capacity = 2;
    // These must be references into the array that buffer.shapes points to: the records hold shape
    // indices, which copies outside the array could not give.
    const auto& a = s.shapes[0];
    const auto& b = s.shapes[1];
    EXPECT_FALSE(buffer.Add(a, b, Vector(0, 0, 0, 1), Vector(0, 0.85f, 0, 0), 1, 0, 0)) << "normal too short";
    EXPECT_FALSE(buffer.Add(a, b, Vector(0, 0, 0, 1), Vector(0, 0, 0, 0), 1, 0, 0));
    ASSERT_TRUE(buffer.Add(a, b, Vector(1, 2, 3, 1), Vector(0, 1, 0, 0), 0.5f, 3, 4));
    EXPECT_EQ(records[0].ownerA, 7);
    EXPECT_EQ(records[0].ownerB, 9);
    EXPECT_EQ(records[0].shapeA, 0);
    EXPECT_EQ(records[0].shapeB, 1);
    EXPECT_EQ(records[0].featureB, 4);
    // The same place, a normal within 0.999: one record, the smaller depth kept.
    EXPECT_FALSE(buffer.AddMerged(a, b, 1, 1, Vector(1.1f, 2, 3, 1), Vector(0, 1, 0.01f, 0), 0.2f, 0, 0));
    EXPECT_EQ(buffer.Count(), 1);
    EXPECT_FLOAT_EQ(records[0].depth, 0.2f);
    EXPECT_FLOAT_EQ(records[0].point.x, 1.1f);
    EXPECT_FALSE(buffer.AddMerged(a, b, 1, 1, Vector(1, 2, 3, 1), Vector(0, 1, 0, 0), 0.9f, 0, 0));
    EXPECT_FLOAT_EQ(records[0].depth, 0.2f) << "a deeper one changes nothing";
    // The point is 4 away from the stored one, so this becomes a second record and fills the
    // buffer.
    EXPECT_TRUE(buffer.AddMerged(a, b, 1, 1, Vector(5, 2, 3, 1), Vector(0, 1, 0, 0), 0.9f, 0, 0));
    EXPECT_FALSE(buffer.Add(a, b, Vector(9, 9, 9, 1), Vector(0, 1, 0, 0), 0.5f, 0, 0)) << "full";
    buffer.FinishPair();
    // Two records since pairStart share the weight, 1 / 2 each.
    EXPECT_FLOAT_EQ(records[1].weight, 0.5f);
}

// ---- detectors ----

struct Detect {
    Scene scene;
    std::vector<RD::ContactPoint> out = std::vector<RD::ContactPoint>(64);
    D::ContactBuffer buffer;
    // The storage holds 64 records whatever is passed, so capacity may be smaller, to test a full
    // buffer, but not larger.
    explicit Detect(std::int32_t capacity = 64) {
        buffer.begin = buffer.pairStart = buffer.end = out.data();
        buffer.capacity = capacity;
    }
    // Returns how many contacts this call added. Earlier contacts stay in the buffer, so a later
    // run's records begin at the count before it, not at 0.
    std::int32_t Run(int a, int b) {
        // Fetched on each run because a scene.Add since the last one may have moved the array.
        buffer.shapes = scene.shapes.data();
        const std::int32_t before = buffer.Count();
        const D::CollisionPairHeader pair{a, b, 0, 0};
        // Only the second shape's kind decides, so a cylinder, hemisphere, ellipse or hull has to
        // be passed as b to reach the GJK detector.
        const std::uint8_t kb = scene.shapes[std::size_t(b)].kind;
        if (kb >= RD::kCylinder && kb <= RD::kConvex)
            D::GjkPairDetector(nullptr, scene.shapes.data(), scene.poses.data(), buffer).DetectPairs(&pair, 1);
        else
            D::PrimitivePairDetector(nullptr, scene.shapes.data(), scene.poses.data(), buffer).DetectPairs(&pair, 1);
        return buffer.Count() - before;
    }
    const RD::ContactPoint& operator[](int i) const { return out[std::size_t(i)]; }
};

TEST(PairDetectors, SpheresCapsulesAndPlanes) {
    Detect d;
    const int s1 = d.scene.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)));
    const int s2 = d.scene.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(0, 0, 0, 1)));
    EXPECT_EQ(d.Run(s1, s2), 0) << "one centre: no normal";
    const int s3 = d.scene.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(2, 0, 0, 1)));
    EXPECT_EQ(d.Run(s1, s3), 0) << "touching spheres: the test is strict";
    // The distance of 2 equals the radii's sum, as for the spheres above, yet this test includes
    // the limit and gives one contact of depth 0.
    const int cap = d.scene.Add(RD::kCapsule, Vector(1, 2, 0, 0), Frame(Vector(0, 0, 2, 1)));
    ASSERT_EQ(d.Run(s1, cap), 1) << "a sphere touching a capsule";
    EXPECT_FLOAT_EQ(d[0].depth, 0.0f);
    EXPECT_NEAR(d[0].normal.z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(d[0].weight, 1.0f);

    const int p1 = d.scene.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, 0, 0, 1)));
    const int p2 = d.scene.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, 1, 0, 1)));
    EXPECT_EQ(d.Run(p1, p2), 0);

    const float s = 0.2f;
    // The centre is at y = 0.3 with radius 0.5, so the underside is at -0.2. Each end of the core
    // gives one contact with depth 0.2.
    const int lying = d.scene.Add(RD::kCapsule, Vector(0.5f, 3, 0, 0), Frame(Vector(0, 0.5f - s, 0, 1), 1.5707964f));
    const std::int32_t at = d.buffer.Count();
    ASSERT_EQ(d.Run(lying, p1), 2) << "a capsule lying sunk";
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(d[at + i].depth, s, 1e-5f);
        EXPECT_NEAR(d[at + i].normal.y, 1.0f, 1e-6f);
        EXPECT_NEAR(d[at + i].point.y, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(d[at + i].weight, 0.5f);
        // The plane is recorded as shape A although it was passed second, which is why the normal
        // points up out of it.
        EXPECT_EQ(d[at + i].shapeA, p1);
    }
    // The underside is at 0.75 - 1 = -0.25. Here the normal points down, opposite to the
    // capsule's, so the direction has to be read together with the recorded shapes.
    const int low = d.scene.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(3, 0.75f, 0, 1)));
    ASSERT_EQ(d.Run(p1, low), 1);
    EXPECT_NEAR(d[d.buffer.Count() - 1].depth, 0.25f, 1e-6f);
    EXPECT_NEAR(d[d.buffer.Count() - 1].normal.y, -1.0f, 1e-6f) << "from the sphere into the plane";
}

TEST(PairDetectors, BoxesMeetSphereCentresAndCapsuleCoresThatReachInside) {
    // Box half extents (1, 2, 3) about (5, -2, 1). Each case: the depth is the least push out
    // along a face (or a box edge crossed with the core), counted by hand below; the normal
    // runs from the box to the other shape and the point lies on that box face.
    const Vector at(5, -2, 1, 1);
    // In the first case the other exits are longer: +y needs 2 + 0.5 - 0.5 = 2, -x needs 1 + 0.5 +
    // 0.7 = 2.2 and -z needs 3 + 0.5 - 1 = 2.5.
    const struct {
        const char* what;
        std::uint8_t kind;
        Vector params, centre;
        float angleZ;
        Vector normal;
        float depth;
        Vector point;  // relative to the box
    } cases[] = {
        // Centre (0.7, 0.5, -1) inside: +x face 1 + 0.5 - 0.7 = 0.8 is the least.
        {"sphere centre inside", RD::kSphere, Vector(0.5f, 0, 0, 0), Vector(0.7f, 0.5f, -1, 1), 0.0f,
         Vector(1, 0, 0, 0), 0.8f, Vector(1, 0.5f, -1, 1)},
        // Core along x from -4 to 4 at y = 1.5, z = 0, radius 0.1, both ends outside: +y face
        // 2 + 0.1 - 1.5 = 0.6; the middle of the stretch inside the box, (0, 1.5, 0), goes onto y = 2.
        {"core piercing, ends outside", RD::kCapsule, Vector(0.1f, 8, 0, 0), Vector(0, 1.5f, 0, 1), 1.5707964f,
         Vector(0, 1, 0, 0), 0.6f, Vector(0, 2, 0, 1)},
        // Core along y from 1.7 to 4.3 at x = 0.2, radius 0.2, its lower end inside: +y face
        // 2 + 0.2 - 1.7 = 0.5 (x: 1 + 0.2 - 0.2 = 1); the stretch inside the box is 1.7..2, its middle onto y = 2.
        {"capsule end inside", RD::kCapsule, Vector(0.2f, 2.6f, 0, 0), Vector(0.2f, 3, 0, 1), 0.0f,
         Vector(0, 1, 0, 0), 0.5f, Vector(0.2f, 2, 0, 1)},
    };
    for (const auto& c : cases) {
        // A new Detect for each case keeps the contact at index 0.
        Detect d;
        const int box = d.scene.Add(RD::kBox, Vector(1, 2, 3, 0), Frame(at));
        const int other = d.scene.Add(
            c.kind, c.params, Frame(Vector(at.x + c.centre.x, at.y + c.centre.y, at.z + c.centre.z, 1), c.angleZ));
        ASSERT_EQ(d.Run(box, other), 1) << c.what;
        EXPECT_NEAR(d[0].depth, c.depth, 1e-5f) << c.what;
        EXPECT_NEAR(d[0].normal.x, c.normal.x, 1e-5f) << c.what;
        EXPECT_NEAR(d[0].normal.y, c.normal.y, 1e-5f) << c.what;
        EXPECT_NEAR(d[0].normal.z, c.normal.z, 1e-5f) << c.what;
        EXPECT_NEAR(d[0].point.x, at.x + c.point.x, 1e-5f) << c.what;
        EXPECT_NEAR(d[0].point.y, at.y + c.point.y, 1e-5f) << c.what;
        EXPECT_NEAR(d[0].point.z, at.z + c.point.z, 1e-5f) << c.what;
    }
}

TEST(PairDetectors, BoxesOnPlanesAndOnBoxes) {
    Detect d;
    const int plane = d.scene.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, 0, 0, 1)));
    // The underside is at 0.45 - 0.5 = -0.05, and its four corners each give a contact of that
    // depth.
    const int box = d.scene.Add(RD::kBox, Vector(1, 0.5f, 1, 0), Frame(Vector(0, 0.45f, 0, 1)));
    ASSERT_EQ(d.Run(box, plane), 4) << "resting flat, slightly sunk";
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d[i].weight, 0.25f);
        EXPECT_NEAR(d[i].depth, 0.05f, 1e-6f);
        EXPECT_EQ(d[i].shapeA, plane) << "the plane is recorded first";
        EXPECT_NEAR(d[i].normal.y, 1.0f, 1e-6f);
    }

    Detect e;
    const int lower = e.scene.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, 0, 0, 1)));
    // The faces overlap by 1 - (1.9 - 1) = 0.1 in y, the least of the three axes. In x the shared
    // stretch is -0.5 to 1, whose limits bound the clipped points below.
    const int upper = e.scene.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0.5f, 1.9f, 0, 1)));
    ASSERT_EQ(e.Run(lower, upper), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(e[i].depth, 0.1f, 1e-5f);
        EXPECT_NEAR(e[i].normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(e[i].point.y, 0.9f, 1e-5f) << "on B's surface";
        EXPECT_GE(e[i].point.x, -0.5f - 1e-5f);
        EXPECT_LE(e[i].point.x, 1.0f + 1e-5f);
    }
    // With one free record only the first point is kept, and its weight is 1.
    Detect f(1);
    const int l2 = f.scene.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, 0, 0, 1)));
    const int u2 = f.scene.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0.5f, 1.9f, 0, 1)));
    ASSERT_EQ(f.Run(l2, u2), 1);
    EXPECT_FLOAT_EQ(f[0].weight, 1.0f);
    // Separated: nothing.
    const int far = f.scene.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, 2.5f, 0, 1), 0.3f));
    EXPECT_EQ(f.Run(l2, far), 0);

    Detect g;
    const int b = g.scene.Add(RD::kBox, Vector(2, 0.5f, 2, 0), Frame(Vector(0, 0, 0, 1)));
    // The sphere's underside is at 0.4 and the box's top at 0.5, so the depth is 0.1. The normal
    // runs from the box to the sphere although the sphere was passed first.
    const int sph = g.scene.Add(RD::kSphere, Vector(0.5f, 0, 0, 0), Frame(Vector(0.3f, 0.9f, 0, 1)));
    ASSERT_EQ(g.Run(sph, b), 1);
    EXPECT_NEAR(g[0].depth, 0.1f, 1e-5f);
    EXPECT_NEAR(g[0].normal.y, 1.0f, 1e-5f);
    const int centreIn = g.scene.Add(RD::kSphere, Vector(0.5f, 0, 0, 0), Frame(Vector(0.3f, 0.1f, 0, 1)));
    ASSERT_EQ(g.Run(b, centreIn), 1) << "a centre inside the box leaves through the nearest face";
    EXPECT_NEAR(g[1].depth, 0.5f + 0.5f - 0.1f, 1e-5f);
    EXPECT_NEAR(g[1].normal.y, 1.0f, 1e-5f);
    // The core from x = -1 to 1 lies wholly over the box, and the underside is at 0.7 - 0.25 =
    // 0.45, which is 0.05 below the top. The indices go on at 2 because the two earlier runs left
    // one record each.
    const int capsule = g.scene.Add(RD::kCapsule, Vector(0.25f, 2, 0, 0), Frame(Vector(0, 0.7f, 0, 1), 1.5707964f));
    ASSERT_EQ(g.Run(capsule, b), 2) << "a capsule lying on the box";
    EXPECT_NEAR(g[2].depth, 0.05f, 1e-5f);
    EXPECT_NEAR(g[3].depth, 0.05f, 1e-5f);
}

TEST(PairDetectors, CylindersHemispheresAndHulls) {
    Detect d;
    const int plane = d.scene.Add(RD::kPlane, Vector(0, 1, 0, 0), Frame(Vector(0, 0, 0, 1)));
    // Centred at y = 1 with length 2, the cylinder has its lower cap exactly at y = 0. The four
    // points lie on the rim, 0.5 from the axis, and each is recorded with depth 0.1.
    const int standing = d.scene.Add(RD::kCylinder, Vector(0.5f, 2, 0, 0), Frame(Vector(0, 1, 0, 1)));
    ASSERT_EQ(d.Run(plane, standing), 4) << "the cap's rim";
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d[i].depth, 0.1f);
        EXPECT_NEAR(d[i].point.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::hypot(d[i].point.x, d[i].point.z), 0.5f, 1e-5f);
    }

    // A hemisphere against a hemisphere is an ellipse of the first one's radii against it.
    Detect h, e;
    const Vector radii(1, 1.5f, 0.8f, 0);
    const Matrix44 m1 = Frame(Vector(0, 0, 0, 1), 0.3f), m2 = Frame(Vector(0.4f, 1.6f, 0.1f, 1), 2.5f);
    // Both scenes share radii and frames and differ only in the kind of the first shape, so equal
    // results show that the first hemisphere is handled as a full ellipsoid.
    const int h1 = h.scene.Add(RD::kHemiSphere, radii, m1), h2 = h.scene.Add(RD::kHemiSphere, radii, m2);
    const int e1 = e.scene.Add(RD::kEllipse, radii, m1), e2 = e.scene.Add(RD::kHemiSphere, radii, m2);
    ASSERT_EQ(h.Run(h1, h2), e.Run(e1, e2));
    ASSERT_EQ(h.buffer.Count(), 1);
    EXPECT_FLOAT_EQ(h[0].depth, e[0].depth);
    EXPECT_FLOAT_EQ(h[0].point.y, e[0].point.y);

    Detect c;
    const int box = c.scene.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, 0, 0, 1)));
    // Tilted by 0.2, the cylinder's lowest point is at about 1.8 - 0.98 - 0.1 = 0.72, below the
    // box top at 1. Only signs are checked, because the expected depth of this approximate query
    // is not pinned down.
    const int cyl = c.scene.Add(RD::kCylinder, Vector(0.5f, 2, 0, 0), Frame(Vector(0.2f, 1.8f, 0, 1), 0.2f));
    ASSERT_EQ(c.Run(box, cyl), 1);
    EXPECT_GT(c[0].depth, 0.0f);
    EXPECT_GT(c[0].normal.y, 0.5f) << "from the box towards the cylinder";
    const int apart = c.scene.Add(RD::kEllipse, Vector(0.5f, 0.5f, 0.5f, 0), Frame(Vector(3, 0, 0, 1)));
    EXPECT_EQ(c.Run(box, apart), 0);

    // Far from the origin a gap of 0.3 is still a gap: GJK's tolerance grows with the
    // coordinates it works in, so the detector works near the shapes.
    Detect far;
    const int s = far.scene.Add(RD::kSphere, Vector(1, 0, 0, 0), Frame(Vector(3000, 0, 0, 1)));
    // The sphere ends at x = 3001 and the cylinder starts at 3001.3. Moved to 3001.8 it starts at
    // 3000.8, and the contact point is expected about midway through the overlap, at 3000.9.
    const int cy = far.scene.Add(RD::kCylinder, Vector(1, 2, 0, 0), Frame(Vector(3002.3f, 0, 0, 1)));
    EXPECT_EQ(far.Run(s, cy), 0);
    const int cz = far.scene.Add(RD::kCylinder, Vector(1, 2, 0, 0), Frame(Vector(3001.8f, 0, 0, 1)));
    ASSERT_EQ(far.Run(s, cz), 1);
    EXPECT_NEAR(far[0].point.x, 3000.9f, 0.1f);
}

// Unlike Detect::Run, DetectConvexPair puts the two shapes in order itself, so the caller may pass
// them either way round.
TEST(PairDetectors, TheBodyQueryRoutesHigherKindsAndHulls) {
    // A cylinder body asking about a box: the box goes first to the GJK detector.
    Scene s;
    const int cyl = s.Add(RD::kCylinder, Vector(0.5f, 2, 0, 0), Frame(Vector(0, 1.8f, 0, 1)));
    const int box = s.Add(RD::kBox, Vector(1, 1, 1, 0), Frame(Vector(0, 0, 0, 1)));
    RD::ContactPoint out[16];
    const std::int32_t n = D::DetectConvexPair(s.shapes[std::size_t(cyl)], s.poses[std::size_t(cyl)],
                                               s.shapes[std::size_t(box)], s.poses[std::size_t(box)], s.shapes.data(),
                                               out, 16);
    ASSERT_EQ(n, 1);
    // The records name shapes by index in the array passed along with the pair, so the swap is
    // visible here: box first, although the cylinder asked.
    EXPECT_EQ(out[0].shapeA, box);
    EXPECT_EQ(out[0].shapeB, cyl);
    // With no room for a record the query returns 0 for the same overlapping pair.
    EXPECT_EQ(D::DetectConvexPair(s.shapes[0], s.poses[0], s.shapes[1], s.poses[1], s.shapes.data(), out, 0), 0);
}

TEST(PairDetectors, RandomBoxPairsGiveSoundContacts) {
    // Edge-edge and face winners alike: every overlapping pair gets contacts whose normal
    // runs from A towards B and whose depth the two boxes can hold.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), h(0.3f, 1.2f);
    int overlapping = 0;
    for (int k = 0; k < 2000; ++k) {
        Detect d;
        Matrix44 ra, rb;
        // C++ leaves the order in which these arguments are evaluated open, so the same seed can
        // give different poses on another compiler. The checks below therefore hold for any pose
        // and rely on no particular sequence.
        ra.makeRotationEuler(3 * u(rng), 3 * u(rng), 3 * u(rng));
        rb.makeRotationEuler(3 * u(rng), 3 * u(rng), 3 * u(rng));
        ra[3] = Vector(0, 0, 0, 1);
        rb[3] = Vector(2 * u(rng), 2 * u(rng), 2 * u(rng), 1);
        const Vector ha(h(rng), h(rng), h(rng), 0), hb(h(rng), h(rng), h(rng), 0);
        const int a = d.scene.Add(RD::kBox, ha, ra), b = d.scene.Add(RD::kBox, hb, rb);
        // The rows of the matrix are the box axes and row 3 is its centre, in line with how Frame
        // builds a pose.
        const D::OrientedBox boxA{ra[3], ha, {ra[0], ra[1], ra[2]}}, boxB{rb[3], hb, {rb[0], rb[1], rb[2]}};
        // A separate overlap test serves as the reference: where it says the boxes overlap, the
        // detector must give contacts. The converse is not checked.
        const bool overlap = D::OrientedBoxesOverlap(boxA, boxB);
        const std::int32_t n = d.Run(a, b);
        if (!overlap) continue;
        ++overlapping;
        ASSERT_GE(n, 1) << k;
        // Clipping one four-sided face against another leaves at most 8 corners.
        ASSERT_LE(n, 8) << k;
        for (int i = 0; i < n; ++i) {
            const auto& c = d[i];
            EXPECT_NEAR(std::sqrt(c.normal.x * c.normal.x + c.normal.y * c.normal.y + c.normal.z * c.normal.z), 1.0f, 1e-3f);
            // Box A is at the origin, so rb[3] is itself the vector from A to B. The small
            // tolerance covers rounding when the normal is nearly at right angles to it.
            EXPECT_GE(c.normal.x * rb[3].x + c.normal.y * rb[3].y + c.normal.z * rb[3].z, -1e-4f) << k;
            EXPECT_GE(c.depth, 0.0f);
            EXPECT_LE(c.depth, 2 * (std::max({ha.x, ha.y, ha.z}) + std::max({hb.x, hb.y, hb.z}))) << k;
            EXPECT_FLOAT_EQ(c.weight, 1.0f / float(n));
        }
    }
    // Guards against a test that passes because hardly any pair overlapped.
    EXPECT_GT(overlapping, 500);
}

TEST(PairDetectors, ParallelCapsulesTouchAlongTheirOverlap) {
    Detect d;
    // The cores run from y = -2 to 2 and from -1 to 3, so they share -1 to 2 and give a contact at
    // each end of that stretch. The depth is 0.5 + 0.5 - 0.9 = 0.1.
    const int a = d.scene.Add(RD::kCapsule, Vector(0.5f, 4, 0, 0), Frame(Vector(0, 0, 0, 1)));
    const int b = d.scene.Add(RD::kCapsule, Vector(0.5f, 4, 0, 0), Frame(Vector(0.9f, 1, 0, 1)));
    ASSERT_EQ(d.Run(a, b), 2) << "one end of each inside the other's span";
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(d[i].depth, 0.1f, 1e-5f);
        EXPECT_NEAR(d[i].normal.x, 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(d[i].weight, 0.5f);
    }
    // Cores at right angles have one closest pair of points, hence a single contact, with depth 1
    // - 0.8 = 0.2.
    const int crossing = d.scene.Add(RD::kCapsule, Vector(0.5f, 4, 0, 0), Frame(Vector(0, 0, 0.8f, 1), 1.5707964f));
    const std::int32_t at = d.buffer.Count();
    ASSERT_EQ(d.Run(a, crossing), 1);
    EXPECT_NEAR(d[at].depth, 0.2f, 1e-5f);
    EXPECT_NEAR(d[at].normal.z, 1.0f, 1e-5f);
}

class BodyContacts : public WorldTest {
protected:
    // A cube hull of half extent 1.
    RD::RigidBody* Hull(const Vector& at) {
        RD::RigidBody* body = world->CreateRigidBody();
        auto* shape = static_cast<RD::ConvexShape*>(body->AddConvexShape());
        auto& hull = shape->GetConvexObject();
        for (int i = 0; i < 8; ++i)
            hull.vertices.PushBack(Vector((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1));
        for (int a = 0; a < 3; ++a)
            for (float sgn : {1.0f, -1.0f}) {
                // The plane is stored as normal and offset, with n . p + w = 0 on the face: (1, 0,
                // 0, -1) is the face x = 1, and points inside give negative values.
                Vector p(0, 0, 0, -1);
                p[a] = sgn;
                hull.facePlanes.PushBack(p);
            }
        // The vertices were pushed straight into the hull object, so the matching bounds are set
        // explicitly here.
        shape->SetBounds(Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1));
        body->SetPosition(at);
        return body;
    }
};

TEST_F(BodyContacts, AHullOnAPlaneAndASphereOnAHull) {
    RD::RigidBody* ground = world->CreateRigidBody();
    ground->AddPlaneShape(Vector(0, 1, 0, 0));
    // The hull spans y from -0.05 to 1.95: its four lower corners are 0.05 under the plane, and
    // the ball, whose underside is at 1.9, reaches 0.05 into its top.
    RD::RigidBody* hull = Hull(Vector(0, 0.95f, 0, 1));
    RD::RigidBody* ball = world->CreateRigidBody();
    ball->AddSphereShape(0.5f);
    ball->SetPosition(Vector(0.2f, 2.4f, 0, 1));
    world->Simulate(1.0f / 60);
    world->FetchResults();
    RD::ContactListRef list;
    hull->QueryContacts(&list, Vector(0, 0, 0, 0), 1u << 0, nullptr);
    int onPlane = 0, fromBall = 0;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const RD::ContactEntry& e = list.Entry(i);
        if (e.shape == ground->GetFirstShape()) {
            ++onPlane;
            // The sign of the depth depends on which body asks, as the test with the ball on the
            // ground shows, so only its size is compared here.
            EXPECT_NEAR(std::fabs(e.depth), 0.05f, 1e-4f);
            EXPECT_NEAR(e.point.y, -0.05f, 1e-4f) << "the sunk corners";
        } else if (e.shape == ball->GetFirstShape()) {
            ++fromBall;
        }
    }
    EXPECT_EQ(onPlane, 4);
    EXPECT_EQ(fromBall, 1);
    // The entries refer to shapes of these bodies, so the list is emptied before the bodies are
    // deleted.
    list.Reset();
    delete ball;
    delete hull;
    delete ground;
}

class BodyContactsPlain : public WorldTest {};

TEST_F(BodyContactsPlain, QueryContactsTurnsTheContactsToTheAskingBody) {
    RD::RigidBody* ground = world->CreateRigidBody();
    ground->AddBoxShape(Vector(5, 1, 5, 0));
    RD::RigidBody* ball = world->CreateRigidBody();
    ball->AddSphereShape(0.5f);
    // The ball's underside is at 0.9 and the ground's top at 1, an overlap of 0.1.
    ball->SetPosition(Vector(0, 1.4f, 0, 1));
    world->Simulate(1.0f / 60);
    world->FetchResults();
    RD::ContactListRef list;
    // The same contact is read twice, once from each body. For the ball the normal points up and
    // the depth is -0.1; for the ground both signs are reversed.
    ball->QueryContacts(&list, Vector(0, 0, 0, 0), ~0u, nullptr);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NEAR(list.Entry(0).normal.y, 1.0f, 1e-5f) << "out of the ground, towards the ball";
    EXPECT_NEAR(list.Entry(0).depth, -0.1f, 1e-5f);
    EXPECT_EQ(list.Entry(0).shape, ground->GetFirstShape());
    list.Reset();
    ground->QueryContacts(&list, Vector(0, 0, 0, 0), ~0u, nullptr);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NEAR(list.Entry(0).normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(list.Entry(0).depth, 0.1f, 1e-5f);
    list.Reset();
    delete ball;
    delete ground;
}


TEST(PairDetectors, EveryKindPairAtRandomPosesGivesSoundContacts) {
    // Kinds 0 to 6 in both orders, through the body query's routing: whatever a pair gives
    // passes the gate and carries a finite point near the shapes, a depth of 0 or more and
    // the weight 1 / n.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), h(0.2f, 2.0f);
    int pairsWithContacts = 0;
    for (int k = 0; k < 20000; ++k) {
        Scene s;
        const std::uint8_t ka = std::uint8_t(rng() % 7), kb = std::uint8_t(rng() % 7);
        // A plane needs a unit normal, so its random vector is divided by its length. The other
        // kinds take three positive sizes and use the ones they need.
        auto params = [&](std::uint8_t kind) {
            if (kind != RD::kPlane) return Vector(h(rng), h(rng), h(rng), 0);
            const Vector n(u(rng), u(rng), u(rng), 0);
            const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            return Vector(n.x / l, n.y / l, n.z / l, 0);
        };
        Matrix44 ra, rb;
        ra.makeRotationEuler(3 * u(rng), 3 * u(rng), 3 * u(rng));
        rb.makeRotationEuler(3 * u(rng), 3 * u(rng), 3 * u(rng));
        ra[3] = Vector(0, 0, 0, 1);
        rb[3] = Vector(2 * u(rng), 2 * u(rng), 2 * u(rng), 1);
        const int a = s.Add(ka, params(ka), ra), b = s.Add(kb, params(kb), rb);
        RD::ContactPoint out[16];
        const std::int32_t n = D::DetectConvexPair(s.shapes[std::size_t(a)], s.poses[std::size_t(a)],
                                                   s.shapes[std::size_t(b)], s.poses[std::size_t(b)], s.shapes.data(),
                                                   out, 16);
        ASSERT_LE(n, 16);
        if (n > 0) ++pairsWithContacts;
        for (int i = 0; i < n; ++i) {
            const RD::ContactPoint& c = out[i];
            const float length = std::sqrt(c.normal.x * c.normal.x + c.normal.y * c.normal.y + c.normal.z * c.normal.z);
            // The assertions stop at the first failure and print k and both kinds, which is enough
            // to find the case among 20000.
            ASSERT_TRUE(length > 0.9f && length < 1.1f) << k << " kinds " << int(ka) << " " << int(kb);
            ASSERT_TRUE(std::isfinite(c.depth) && c.depth >= 0.0f) << k << " kinds " << int(ka) << " " << int(kb);
            ASSERT_LT(std::fmax(std::fabs(c.point.x), std::fmax(std::fabs(c.point.y), std::fabs(c.point.z))), 10.0f)
                << k << " kinds " << int(ka) << " " << int(kb);
            // The product is compared instead of the weight, so the tolerance means the same for 1
            // contact as for 16.
            ASSERT_NEAR(c.weight * float(n), 1.0f, 1e-5f);
        }
    }
    // At least half of the random pairs must give contacts, otherwise the checks in the loop would
    // have had little to look at.
    EXPECT_GT(pairsWithContacts, 10000);
}

}  // namespace
}  // namespace phytest
