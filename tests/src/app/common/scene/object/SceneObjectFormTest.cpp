// The shared form instances: containment, closest points, confinement and pairwise contact.
#include <app/common/scene/object/SceneObjectForm.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vireo::scene {
namespace {

using Vector = SceneObjectForm::Vector;
using Matrix44 = SceneObjectForm::Matrix44;

// Rows hold the frame: rows 0 to 2 are the axes and row 3 the position with w 1. The identity must
// come first, since only row 3 is written afterwards.
Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}
// A frame turned a quarter about z, so that its up axis (row 1) lies along world x.
Matrix44 lyingAt(float x, float y, float z) {
    // Starts from at() so the position in row 3 survives; only the three axis rows are replaced.
    // They stay orthonormal and right-handed (row 0 cross row 1 is row 2), so lengths measured in
    // this frame equal world lengths.
    Matrix44 m = at(x, y, z);
    m.row[0] = Vector(0, -1, 0, 0);
    m.row[1] = Vector(1, 0, 0, 0);
    m.row[2] = Vector(0, 0, 1, 0);
    return m;
}

// Compares w along with x, y and z, so an expected value must carry the right w too. A tolerance
// of 0 asks for exact equality.
void expectVec(const Vector& v, const Vector& want, float tol, const char* what) {
    EXPECT_NEAR(v.x, want.x, tol) << what;
    EXPECT_NEAR(v.y, want.y, tol) << what;
    EXPECT_NEAR(v.z, want.z, tol) << what;
    EXPECT_NEAR(v.w, want.w, tol) << what;
}

// Identity is checked by address: two lookups of one kind must give the same object. The inner
// loop starts at a + 1, so an unordered pair of kinds is compared once and a kind is not compared
// with itself.
TEST(SceneObjectFormTable, EachKindHasItsOwnSharedInstance) {
    for (std::int32_t a = 0; a < kFormKindCount; ++a) {
        EXPECT_EQ(&formForKind(a), &formForKind(a));
        for (std::int32_t b = a + 1; b < kFormKindCount; ++b) EXPECT_NE(&formForKind(a), &formForKind(b));
    }
}

TEST(SceneObjectFormPoint, ContainsOnlyItsExactCentreAndNeverClaimsInside) {
    const SceneObjectForm& f = formForKind(kFormPoint);
    const Matrix44 m = at(1.0f, 2.0f, 3.0f);
    // A size of 5 would cover all the near misses below if the point form looked at it; the false
    // rows show that it does not.
    const Vector s(5, 5, 5, 1);
    // The second row differs from the first in w alone, so w plays no part in containment. The
    // last three are off by 0.0001 on one axis, which shows there is no tolerance.
    struct Case {
        Vector p;
        bool in;
    } cases[] = {{Vector(1, 2, 3, 1), true},
                 {Vector(1, 2, 3, 0), true},
                 {Vector(1.0001f, 2, 3, 1), false},
                 {Vector(1, 2.0001f, 3, 1), false},
                 {Vector(1, 2, 2.9999f, 1), false}};
    for (const Case& c : cases)
        EXPECT_EQ(f.contains(c.p, m, s), c.in) << c.p.x << " " << c.p.y << " " << c.p.z;
    Vector out;
    // False even for the exact centre, which contains() accepts above. The output is still
    // written, so a caller may use it whatever the result.
    EXPECT_FALSE(f.closestPoint(out, Vector(1, 2, 3, 1), m, s));
    expectVec(out, Vector(1, 2, 3, 1), 0, "closest");
    // The position comes back unchanged although it is far from the centre: a point has no volume
    // to confine anything to.
    f.confine(out, Vector(9, 9, 9, 1), Vector(1, 1, 1, 1), m, s);
    expectVec(out, Vector(9, 9, 9, 1), 0, "confine keeps the position");
    Vector hit, normal;
    // The segment runs straight through (1, 2, 3) and still reports no hit.
    EXPECT_FALSE(f.raycast(hit, normal, Vector(0, 2, 3, 1), Vector(2, 2, 3, 1), m, s));
}

TEST(SceneObjectFormSphere, ClosestPointAndConfinement) {
    const SceneObjectForm& f = formForKind(kFormSphere);
    const Matrix44 m = at(1, 0, 0);
    const Vector s(2, 2, 2, 1);
    Vector out;
    // The result tells whether the query was inside, while the output lies on the surface in both
    // cases. From the centre there is no direction to follow, so the fallback +z is used: (1, 0,
    // 0) plus 2 along z gives (1, 0, 2).
    EXPECT_TRUE(f.closestPoint(out, Vector(1, 0, 0, 1), m, s));  // its own centre
    expectVec(out, Vector(1, 0, 2, 1), 1e-6f, "centre maps to +z");
    EXPECT_FALSE(f.closestPoint(out, Vector(1, 5, 0, 1), m, s));
    expectVec(out, Vector(1, 2, 0, 1), 1e-6f, "outside");
    // The surface belongs to the sphere: x 3 is exactly 2 from the centre at x 1 and counts as
    // inside, x 3.001 does not.
    EXPECT_TRUE(f.contains(Vector(3, 0, 0, 1), m, s));
    EXPECT_FALSE(f.contains(Vector(3.001f, 0, 0, 1), m, s));
    // The position may be at most radius less extent from the centre. With radius 2 and extent 0.5
    // that is 1.5, so (1, 4, 0) comes in along its own direction to (1, 1.5, 0), while (1.5, 0, 0)
    // is 0.5 away and stays. The extent components are equal within a row, so the table does not
    // settle which of them counts.
    struct Case {
        const char* what;
        Vector p, extent, want;
    } cases[] = {
        {"extent larger than the radius gives the centre", Vector(2, 0, 0, 1), Vector(3, 3, 3, 1),
         Vector(1, 0, 0, 1)},
        {"deep inside stays", Vector(1.5f, 0, 0, 1), Vector(0.5f, 0.5f, 0.5f, 1), Vector(1.5f, 0, 0, 1)},
        {"outside comes to radius less extent", Vector(1, 4, 0, 1), Vector(0.5f, 0.5f, 0.5f, 1),
         Vector(1, 1.5f, 0, 1)},
        {"at the centre stays", Vector(1, 0, 0, 1), Vector(9, 9, 9, 1), Vector(1, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        f.confine(out, c.p, c.extent, m, s);
        expectVec(out, c.want, 1e-5f, c.what);
    }
}

TEST(SceneObjectFormBox, ConfinementPerAxisAndClosestPoint) {
    const SceneObjectForm& f = formForKind(kFormBox);
    Matrix44 m;
    m.makeRotationY(3.1415927f / 2);
    m.row[3] = Vector(10, 0, 0, 1);
    // Half sizes along the local axes. Through the quarter turn the box covers world x 7 to 13, y
    // -2 to 2 and z -1 to 1.
    const Vector s(1, 2, 3, 1);
    Vector out;
    struct Case {
        const char* what;
        Vector p, extent, want;
    } cases[] = {
        // Local x is world -z here: a local x of 5 becomes 0 (extent wider than the box on x),
        // local y is clamped to 2 - 0.5, local z (world x) to 3 - 0.5.
        {"wider on one axis centres it, the others are clamped", Vector(20, 9, -5, 1),
         Vector(4, 0.5f, 0.5f, 1), Vector(12.5f, 1.5f, 0, 1)},
        {"inside stays", Vector(10.5f, 0.5f, 0.25f, 1), Vector(0.25f, 0.25f, 0.25f, 1),
         Vector(10.5f, 0.5f, 0.25f, 1)},
    };
    for (const Case& c : cases) {
        f.confine(out, c.p, c.extent, m, s);
        expectVec(out, c.want, 1e-5f, c.what);
    }
    // Both checks fail if the rotation is ignored: an x offset of 2.9 fits the half size 3 of
    // local z but not the 1 of local x, and a z offset of 1.1 is the reverse.
    EXPECT_TRUE(f.contains(Vector(12.9f, 1.9f, 0.9f, 1), m, s));
    EXPECT_FALSE(f.contains(Vector(10, 0, 1.1f, 1), m, s));
    EXPECT_FALSE(f.closestPoint(out, Vector(10, 5, 0, 1), m, s));
    expectVec(out, Vector(10, 2, 0, 1), 1e-5f, "above the box");
    // An inside query goes out to the nearest face. From (10, 1.5, 0) the top is 0.5 away, the
    // local x faces 1 and the local z faces 3, so the answer is y 2.
    EXPECT_TRUE(f.closestPoint(out, Vector(10, 1.5f, 0, 1), m, s));
    expectVec(out, Vector(10, 2, 0, 1), 1e-5f, "inside, nearest face");
}

TEST(SceneObjectFormCylinder, ContainmentAndConfinement) {
    const SceneObjectForm& f = formForKind(kFormCylinder);
    const Matrix44 m = at(0, 1, 0);
    const Vector s(1, 1, 1, 1);  // radius 1, from y 0 to y 2
    EXPECT_TRUE(f.contains(Vector(0.9f, 1.9f, 0, 1), m, s));
    EXPECT_FALSE(f.contains(Vector(0.9f, 2.1f, 0, 1), m, s));
    // Each coordinate alone is below the radius, but the distance from the axis is sqrt(0.64 +
    // 0.64), about 1.13. A square test would wrongly accept it.
    EXPECT_FALSE(f.contains(Vector(0.8f, 1, 0.8f, 1), m, s));
    Vector out;
    // Height and distance from the axis are limited separately. In the first row the radius leaves
    // 1 - 0.25 = 0.75 and the height stops at 2 - 0.5 = 1.5. An extent too large for one of them
    // centres that one alone: 3 against a half height of 1 gives the middle height, 2 against
    // radius 1 gives the axis.
    struct Case {
        const char* what;
        Vector p, extent, want;
    } cases[] = {
        {"scaled in to the radius less the extent and clamped in height", Vector(3, 5, 0, 1),
         Vector(0.25f, 0.5f, 0.25f, 1), Vector(0.75f, 1.5f, 0, 1)},
        {"taller than the cylinder: the middle height", Vector(0, 1.7f, 0, 1), Vector(0.1f, 3, 0.1f, 1),
         Vector(0, 1, 0, 1)},
        {"wider than the radius: on the axis", Vector(0.5f, 1, 0, 1), Vector(2, 0.1f, 2, 1),
         Vector(0, 1, 0, 1)},
        {"inside stays", Vector(0.2f, 1.2f, 0.1f, 1), Vector(0.1f, 0.1f, 0.1f, 1),
         Vector(0.2f, 1.2f, 0.1f, 1)},
    };
    for (const Case& c : cases) {
        f.confine(out, c.p, c.extent, m, s);
        expectVec(out, c.want, 1e-5f, c.what);
    }
}

TEST(SceneObjectFormRay, NeverContainsAndConfinesToItsSegment) {
    const SceneObjectForm& f = formForKind(kFormRay);
    const Matrix44 m = at(0, 0, 0);
    const Vector s(2, 0, 0, 1);  // from (2, 0, 0) to (-2, 0, 0)
    // The origin is the middle of the segment, yet a ray contains nothing.
    EXPECT_FALSE(f.contains(Vector(0, 0, 0, 1), m, s));
    Vector out;
    // The extent of 9 makes no difference. (1, 3, 0) keeps its place along the segment and is
    // pulled in to a distance of 0.01 from it.
    f.confine(out, Vector(1, 3, 0, 1), Vector(9, 9, 9, 1), m, s);
    expectVec(out, Vector(1, 0.01f, 0, 1), 1e-5f, "nearest point of the thin cylinder");
}

// Holds the contact points and normals of the latest hit() call, which the next call may
// overwrite, so check them first. hit() groups kind, frame and size per object and puts them into
// the argument order of overlap().
struct Pair {
    Vector pA, nA, pB, nB;
    bool hit(std::int32_t kindA, const Matrix44& ma, const Vector& sa, std::int32_t kindB, const Matrix44& mb,
             const Vector& sb) {
        return formForKind(kindA).overlap(pA, nA, pB, nB, ma, sa, kindB, mb, sb);
    }
};

TEST(SceneObjectFormOverlap, CylinderAgainstSphereIgnoresTheSphereRadiusSphereAgainstCylinderDoesNot) {
    const Matrix44 cyl = at(0, 0, 0), ball = at(0.8f, 0, 0);
    const Vector sc(0.5f, 1, 0.5f, 1), sb(0.5f, 0.5f, 0.5f, 1);
    Pair p;
    // The sphere's centre is 0.8 from the axis, outside the radius 0.5, so this order finds
    // nothing. In the other order the centre is 0.3 from the cylinder's surface, less than the
    // sphere's radius 0.5, which is a contact.
    EXPECT_FALSE(p.hit(kFormCylinder, cyl, sc, kFormSphere, ball, sb));
    ASSERT_TRUE(p.hit(kFormSphere, ball, sb, kFormCylinder, cyl, sc));
    expectVec(p.pB, Vector(0.5f, 0, 0, 1), 1e-5f, "cylinder surface");
    expectVec(p.pA, Vector(0.3f, 0, 0, 1), 1e-5f, "sphere surface toward it");
    // Once the sphere's centre is inside, both orders agree.
    const Matrix44 inside = at(0.4f, 0, 0);
    EXPECT_TRUE(p.hit(kFormCylinder, cyl, sc, kFormSphere, inside, sb));
    EXPECT_TRUE(p.hit(kFormSphere, inside, sb, kFormCylinder, cyl, sc));
}

TEST(SceneObjectFormOverlap, ParallelCylindersTouchAtTheMiddleOfTheirVerticalOverlap) {
    const Vector s(0.5f, 1, 0.5f, 1);
    Pair p;
    // A covers y -1 to 1 and B y 0.5 to 2.5; they share 0.5 to 1, whose middle is 0.75. Across the
    // axes the distance 0.8 is less than the radii together, and B's point lies at 0.8 - 0.5 =
    // 0.3.
    ASSERT_TRUE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, at(0.8f, 1.5f, 0), s));
    expectVec(p.pA, Vector(0.5f, 0.75f, 0, 1), 1e-5f, "point A");
    expectVec(p.nA, Vector(1, 0, 0, 1), 1e-5f, "normal A");
    expectVec(p.pB, Vector(0.3f, 0.75f, 0, 1), 1e-5f, "point B");
    expectVec(p.nB, Vector(-1, 0, 0, 1), 1e-5f, "normal B");
    // Level centres: the points stay at the centres' height.
    ASSERT_TRUE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, at(0, 0, 0.9f), s));
    expectVec(p.pA, Vector(0, 0, 0.5f, 1), 1e-5f, "level point A");
    // Apart along the axis or across it: no contact.
    EXPECT_FALSE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, at(0.8f, 2.0f, 0), s));
    EXPECT_FALSE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, at(1.0f, 0, 0), s));
}

TEST(SceneObjectFormOverlap, CrossingCylindersMeetBetweenTheirAxes) {
    const Vector s(0.5f, 1, 0.5f, 1);
    Pair p;
    // The axes pass closest at (0, 0, 0) and (0, 0, 0.8). That 0.8 is below the radii together,
    // and stepping 0.5 from each axis toward the other gives z 0.5 and z 0.3.
    ASSERT_TRUE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, lyingAt(0, 0, 0.8f), s));
    expectVec(p.pA, Vector(0, 0, 0.5f, 1), 1e-5f, "point A");
    expectVec(p.pB, Vector(0, 0, 0.3f, 1), 1e-5f, "point B");
    expectVec(p.nA, Vector(0, 0, 1, 1), 1e-5f, "normal A");
    // The lying cylinder ends at x = +-1: past the end of its axis there is no contact.
    EXPECT_FALSE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, lyingAt(2.2f, 0, 0.8f), s));
    EXPECT_FALSE(p.hit(kFormCylinder, at(0, 0, 0), s, kFormCylinder, lyingAt(0, 0, 1.1f), s));
}

TEST(SceneObjectFormOverlap, PointAndSphereCells) {
    const Vector one(1, 1, 1, 1);
    Pair p;
    // Two points meet when their positions are equal, and then no direction joins them, so the
    // normal is up by convention.
    ASSERT_TRUE(p.hit(kFormPoint, at(1, 2, 3), one, kFormPoint, at(1, 2, 3), one));
    expectVec(p.nA, Vector(0, 1, 0, 1), 0, "point pair normal");
    EXPECT_FALSE(p.hit(kFormPoint, at(1, 2, 3), one, kFormPoint, at(1, 2, 3.0001f), one));
    // A point at a sphere's centre: the upward fallback.
    ASSERT_TRUE(p.hit(kFormPoint, at(0, 0, 0), one, kFormSphere, at(0, 0, 0), Vector(2, 2, 2, 1)));
    expectVec(p.nA, Vector(0, 1, 0, 1), 0, "fallback normal");
    expectVec(p.pB, Vector(0, -2, 0, 1), 1e-6f, "sphere point against the normal");
    ASSERT_TRUE(p.hit(kFormSphere, at(0, 0, 0), one, kFormSphere, at(1.5f, 0, 0), one));
    expectVec(p.pA, Vector(1, 0, 0, 1), 1e-5f, "sphere A toward B");
    expectVec(p.pB, Vector(0.5f, 0, 0, 1), 1e-5f, "sphere B toward A");
    // Spheres of radius 1 with centres 2.0 apart touch exactly, which again is no contact.
    EXPECT_FALSE(p.hit(kFormSphere, at(0, 0, 0), one, kFormSphere, at(2.0f, 0, 0), one));
    // A sphere against a box: contact on the box face, the sphere's point along the normal.
    ASSERT_TRUE(p.hit(kFormSphere, at(0, 2.5f, 0), one, kFormBox, at(0, 0, 0), Vector(2, 2, 2, 1)));
    expectVec(p.pB, Vector(0, 2, 0, 1), 1e-5f, "box surface");
    expectVec(p.nA, Vector(0, -1, 0, 1), 1e-5f, "sphere normal toward the box");
    expectVec(p.pA, Vector(0, 1.5f, 0, 1), 1e-5f, "sphere surface");
}

TEST(SceneObjectFormOverlap, RayCellsUseTheSegmentBetweenPlusAndMinusSize) {
    const Vector raySize(0, 3, 0, 1);  // from (x, 3, z) down to (x, -3, z)
    Pair p;
    ASSERT_TRUE(p.hit(kFormRay, at(0, 0, 0), raySize, kFormSphere, at(0, 0, 0), Vector(1, 1, 1, 1)));
    expectVec(p.pA, p.pB, 0, "one contact point");
    // The segment crosses the sphere at both y 1 and y -1; the test accepts either end.
    EXPECT_NEAR(std::fabs(p.pB.y), 1.0f, 1e-5f);
    EXPECT_FALSE(p.hit(kFormRay, at(2, 0, 0), raySize, kFormSphere, at(0, 0, 0), Vector(1, 1, 1, 1)));
    ASSERT_TRUE(p.hit(kFormSphere, at(0, 0, 0), Vector(1, 1, 1, 1), kFormRay, at(0, 0, 0), raySize));
    expectVec(p.pA, p.pB, 0, "reverse order, one point");
    // The ray is tested as a cylinder of radius 0.01 here too: 0.005 off the line hits, 0.02
    // misses.
    EXPECT_TRUE(p.hit(kFormPoint, at(0.005f, 1, 0), Vector(1, 1, 1, 1), kFormRay, at(0, 0, 0), raySize));
    EXPECT_FALSE(p.hit(kFormPoint, at(0.02f, 1, 0), Vector(1, 1, 1, 1), kFormRay, at(0, 0, 0), raySize));
}

}  // namespace
}  // namespace vireo::scene
