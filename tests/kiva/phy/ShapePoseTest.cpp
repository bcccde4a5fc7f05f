/*
 * Pins down how collision shapes are placed, bounded and given surface normals by the routines in
 * RD::Detail. Records and poses are built by hand, with no world, so a case depends on the few
 * fields it sets. Record makes the shape, At and PoseAt make the placement, and ExpectVector
 * compares three lanes of the result. The numbers cover the meaning of the size fields per kind,
 * tie rules, degenerate points and kinds without a result. The pose tests call the update several
 * times on the same arrays, because what a skipped update leaves behind is part of the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>

namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Starts from a zeroed record with an identity local matrix. With the matrix left at zero, local
// times body would put the shape at zero wherever the body is.
RD::ShapeData Record(std::uint8_t kind, Vector params, Vector params2 = Vector()) {
    RD::ShapeData r{};
    r.local.setIdentity();
    r.kind = kind;
    r.flags = RD::kShapeInitialFlags;
    r.params = params;
    r.params2 = params2;
    return r;
}

// A pure translation: matrices hold row vectors, so the position is row 3, with w = 1.
Matrix44 At(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, y, z, 1);
    return m;
}

TEST(ShapeBounds, ByKind) {
    // A quaternion takes the sine and cosine of half the angle: 0.3926991 is pi / 8, so this turns
    // by pi / 4 about z.
    Matrix44 turned = RD::Detail::RowsFromQuaternion(Vector(0, 0, std::sin(0.3926991f), std::cos(0.3926991f)));
    turned[3] = Vector(1, 2, 3, 1);
    // Sizes mean different things per kind. The box holds half extents, so x = 10 gives 9 to 11.
    // The capsule holds a radius and a full core length: 2 / 2 + 0.5 = 1.5. The cylinder's bounds
    // add its radius along the axis too: 4 / 2 + 1 = 3 about y = 1 gives -2 to 4. The hemisphere's
    // origin lies above its flat face, from -0.375 to 0.625 of the y radius. The convex holds its
    // two corners.
    const struct Case {
        const char* name;
        RD::ShapeData record;
        Matrix44 m;
        Vector min, max;
    } cases[] = {
        {"box", Record(RD::kBox, Vector(1, 2, 3, 0)), At(10, 0, 0), Vector(9, -2, -3, 1), Vector(11, 2, 3, 1)},
        {"sphere", Record(RD::kSphere, Vector(2, 0, 0, 0)), At(1, 1, 1), Vector(-1, -1, -1, 1), Vector(3, 3, 3, 1)},
        {"capsule", Record(RD::kCapsule, Vector(0.5f, 2, 0, 0)), At(0, 0, 0), Vector(-0.5f, -1.5f, -0.5f, 1),
         Vector(0.5f, 1.5f, 0.5f, 1)},
        {"cylinder", Record(RD::kCylinder, Vector(1, 4, 0, 0)), At(0, 1, 0), Vector(-1, -2, -1, 1), Vector(1, 4, 1, 1)},
        {"ellipse", Record(RD::kEllipse, Vector(1, 2, 3, 0)), At(0, 0, 0), Vector(-1, -2, -3, 1), Vector(1, 2, 3, 1)},
        {"hemisphere", Record(RD::kHemiSphere, Vector(1, 1, 1, 0)), At(0, 0, 0), Vector(-1, -0.375f, -1, 1),
         Vector(1, 0.625f, 1, 1)},
        {"convex", Record(RD::kConvex, Vector(-1, 0, 0, 1), Vector(2, 1, 1, 1)), At(0, 0, 5), Vector(-1, 0, 5, 1),
         Vector(2, 1, 6, 1)},
    };
    for (const Case& c : cases) {
        Vector min, max;
        RD::Detail::ComputeShapeBounds(c.record, c.m, min, max);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(min[a], c.min[a], 1e-5) << c.name << a;
            EXPECT_NEAR(max[a], c.max[a], 1e-5) << c.name << a;
        }
    }
    // A turned box spans its turned corners.
    Vector min, max;
    RD::Detail::ComputeShapeBounds(Record(RD::kBox, Vector(1, 1, 1, 0)), turned, min, max);
    // Half extents of 1 turned by 45 degrees reach cos + sin = 1.4142 along x and y. The turn is
    // about z, so z keeps its reach of 1. The translation (1, 2, 3) is taken off before comparing.
    const float reach = std::cos(0.7853982f) + std::sin(0.7853982f);
    EXPECT_NEAR(max.x - 1, reach, 1e-5);
    EXPECT_NEAR(min.y - 2, -reach, 1e-5);
    EXPECT_NEAR(max.z - 3, 1, 1e-5);
}

TEST(ShapeBounds, PlaneMeshAndUnknownKinds) {
    Vector min, max;
    // A plane facing up is bounded on the side its normal points to, half a unit above the
    // surface, and open to 1e15 on the other five sides.
    RD::Detail::ComputeShapeBounds(Record(RD::kPlane, Vector(0, 1, 0, 0)), At(0, 0, 0), min, max);
    EXPECT_FLOAT_EQ(min.y, -1e15f);
    EXPECT_FLOAT_EQ(max.y, 0.5f);
    EXPECT_FLOAT_EQ(min.x, -1e15f);
    EXPECT_FLOAT_EQ(max.x, 1e15f);
    EXPECT_FLOAT_EQ(min.z, -1e15f);
    EXPECT_FLOAT_EQ(max.z, 1e15f);

    RD::ShapeData mesh = Record(RD::kTriangleMesh, Vector(-1, -1, -1, 1), Vector(1, 2, 1, 1));
    // A negative scale swaps the ends of its axis: y from -1 to 2 becomes 1 and -2, so the bounds
    // must be put in order again to give -2 to 1.
    mesh.scale = Vector(2, -1, 1, 1);
    mesh.nonUnitScale = 1;
    RD::Detail::ComputeShapeBounds(mesh, At(0, 0, 0), min, max);
    EXPECT_FLOAT_EQ(min.x, -2);
    EXPECT_FLOAT_EQ(max.x, 2);
    EXPECT_FLOAT_EQ(min.y, -2);
    EXPECT_FLOAT_EQ(max.y, 1);
    mesh.nonUnitScale = 0;  // the scale is not applied without the flag
    RD::Detail::ComputeShapeBounds(mesh, At(0, 0, 0), min, max);
    EXPECT_FLOAT_EQ(max.y, 2);

    // Kind 9 has no bounds rule and gives NaN in all four lanes. NaN is not equal to itself, so
    // isnan is the check that works here.
    RD::Detail::ComputeShapeBounds(Record(9, Vector(1, 1, 1, 0)), At(0, 0, 0), min, max);
    for (int a = 0; a < 4; ++a) {
        EXPECT_TRUE(std::isnan(min[a]));
        EXPECT_TRUE(std::isnan(max[a]));
    }
}

// Three updates on the same arrays: a moving body places its shape, a resting one leaves it where
// it was, and a lower rest counter places it again.
TEST(ShapePoses, ARestingBodyKeepsItsShapesWhileItsCopiedValuesRefresh) {
    RD::BodyData bodies[1]{};
    bodies[0].matrix = At(5, 0, 0);
    bodies[0].tolerance = 0.05f;
    bodies[0].flags = 0x3400;
    RD::ShapeData shapes[2] = {Record(RD::kSphere, Vector(1, 0, 0, 0)), Record(RD::kSphere, Vector(1, 0, 0, 0))};
    shapes[1].flags = 0x08;  // not active: untouched
    // Zeroed poses make a skipped shape visible: an active unit sphere at x = 5 would get a
    // maximum of 6, not 0.
    RD::ShapePose poses[2]{};
    RD::Detail::UpdateShapePoses(shapes, poses, 2, bodies);
    EXPECT_FLOAT_EQ(poses[0].matrix[3].x, 5);
    EXPECT_FLOAT_EQ(poses[0].boundsMin.x, 4);
    // The pose takes half of the body's tolerance: 0.05 gives 0.025, and later 0.2 gives 0.1.
    EXPECT_FLOAT_EQ(poses[0].tolerance, 0.025f);
    EXPECT_EQ(poses[0].resting, 0);
    EXPECT_EQ(poses[1].boundsMax.x, 0.0f);

    bodies[0].matrix = At(50, 0, 0);
    // At a rest counter of 10 the matrix and bounds stay as they were, although the body has
    // jumped to 50. Tolerance, rest state and body flags are still copied over.
    bodies[0].resting = 10;
    bodies[0].tolerance = 0.2f;
    bodies[0].flags = 0x3480;
    RD::Detail::UpdateShapePoses(shapes, poses, 2, bodies);
    EXPECT_FLOAT_EQ(poses[0].matrix[3].x, 5);  // kept
    EXPECT_FLOAT_EQ(poses[0].boundsMin.x, 4);
    EXPECT_FLOAT_EQ(poses[0].tolerance, 0.1f);
    EXPECT_EQ(poses[0].resting, 1);
    EXPECT_EQ(poses[0].bodyFlags, 0x3480);

    // The local matrix goes first: local times body.
    bodies[0].resting = 9;
    shapes[0].local[3] = Vector(0, 1, 0, 1);
    // A counter of 9 is still below the resting limit, so the sphere leaves its kept x = 5 for the
    // body's 50, and the local offset adds 1 in y. The count of 1 leaves the second shape out.
    RD::Detail::UpdateShapePoses(shapes, poses, 1, bodies);
    EXPECT_FLOAT_EQ(poses[0].matrix[3].x, 50);
    EXPECT_FLOAT_EQ(poses[0].matrix[3].y, 1);
}

TEST(ShapePoses, BodyMatricesComeFromTheQuaternionAndPosition) {
    RD::BodyData body{};
    body.flags = RD::kBodyActive;
    // The identity rotation, with the real part in w, so row 0 must come out as the x axis.
    body.orientation = Vector(0, 0, 0, 1);
    body.position = Vector(1, 2, 3, 1);
    RD::Detail::UpdateBodyMatrices(&body, 1);
    EXPECT_FLOAT_EQ(body.matrix[0].x, 1);
    EXPECT_FLOAT_EQ(body.matrix[3].z, 3);
    // With no flags set the body is passed over, and the matrix keeps the old z of 3 although the
    // position now says 9.
    body.flags = 0;
    body.position = Vector(9, 9, 9, 1);
    RD::Detail::UpdateBodyMatrices(&body, 1);
    EXPECT_FLOAT_EQ(body.matrix[3].z, 3);  // inactive: unchanged
}

// Fills the matrix and tolerance and leaves the other pose fields at zero.
RD::ShapePose PoseAt(const Matrix44& m, float tolerance = 0.025f) {
    RD::ShapePose p{};
    p.matrix = m;
    p.tolerance = tolerance;
    return p;
}

// Compares x, y and z within 1e-5 and ignores w. A failure is reported at the lines in here, so
// the label is what tells the cases apart.
void ExpectVector(const Vector& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-5) << what;
    EXPECT_NEAR(v.y, y, 1e-5) << what;
    EXPECT_NEAR(v.z, z, 1e-5) << what;
}

TEST(ShapeNormals, ByKindWithTheirTieRules) {
    const RD::ShapePose origin = PoseAt(At(0, 0, 0));
    Vector n;
    // Box: a point as far from +x as from +y gets +y; x beats z.
    const RD::ShapeData box = Record(RD::kBox, Vector(1, 1, 1, 0));
    ASSERT_TRUE(RD::Detail::GetShapeNormal(origin, box, Vector(1, 1, 0.5f, 1), n));
    ExpectVector(n, 0, 1, 0, "box x-y tie");
    // The sign follows the point's own side: x = -1 gives -x.
    RD::Detail::GetShapeNormal(origin, box, Vector(-1, 0.2f, -1, 1), n);
    ExpectVector(n, -1, 0, 0, "box x-z tie");
    // The point's y is larger than its x, but against the extents x is at 0.5 / 1 = 0.5 and y at 1
    // / 4 = 0.25, so x wins.
    RD::Detail::GetShapeNormal(origin, Record(RD::kBox, Vector(1, 4, 1, 0)), Vector(0.5f, 1, 0, 1), n);
    ExpectVector(n, 1, 0, 0, "box scaled by its extents");

    // Sphere: the direction from the centre; the centre itself leaves the output as it was.
    const RD::ShapeData sphere = Record(RD::kSphere, Vector(1, 0, 0, 0));
    RD::Detail::GetShapeNormal(origin, sphere, Vector(0, 0, -3, 1), n);
    ExpectVector(n, 0, 0, -1, "sphere");
    // A marker value, since the call returns true even at the centre. A caller that needs a usable
    // normal there has to set one beforehand.
    n = Vector(7, 7, 7, 0);
    EXPECT_TRUE(RD::Detail::GetShapeNormal(origin, sphere, Vector(0, 0, 0, 1), n));
    ExpectVector(n, 7, 7, 7, "sphere centre");

    // Capsule: from the nearest core point.
    const RD::ShapeData capsule = Record(RD::kCapsule, Vector(0.5f, 2, 0, 0));
    // The core runs from y = -1 to 1. From (0, 3, 0) the nearest core point is (0, 1, 0), giving
    // +y; from (2, 0.5, 0) it is (0, 0.5, 0), giving +x.
    RD::Detail::GetShapeNormal(origin, capsule, Vector(0, 3, 0, 1), n);
    ExpectVector(n, 0, 1, 0, "capsule end");
    RD::Detail::GetShapeNormal(origin, capsule, Vector(2, 0.5f, 0, 1), n);
    ExpectVector(n, 1, 0, 0, "capsule side");

    // Cylinder: nearer a cap than the side the axis wins.
    const RD::ShapeData cylinder = Record(RD::kCylinder, Vector(1, 2, 0, 0));
    // Radius 1 and half length 1: the point is 0.1 from the side and 0.02 from the top, so the cap
    // wins. The sign of y then picks the top or bottom.
    RD::Detail::GetShapeNormal(origin, cylinder, Vector(0.9f, 0.98f, 0, 1), n);
    ExpectVector(n, 0, 1, 0, "cylinder top");
    RD::Detail::GetShapeNormal(origin, cylinder, Vector(0.9f, -0.99f, 0, 1), n);
    ExpectVector(n, 0, -1, 0, "cylinder bottom");
    RD::Detail::GetShapeNormal(origin, cylinder, Vector(0, 0.5f, -1, 1), n);
    ExpectVector(n, 0, 0, -1, "cylinder side");

    // Ellipse: the gradient.
    RD::Detail::GetShapeNormal(origin, Record(RD::kEllipse, Vector(2, 1, 1, 0)), Vector(2, 0, 0, 1), n);
    ExpectVector(n, 1, 0, 0, "ellipse");

    // Hemisphere: the flat face at -0.375 ry faces down.
    const RD::ShapeData hemi = Record(RD::kHemiSphere, Vector(1, 2, 1, 0));
    // With a y radius of 2 the face is at -0.75, 0.01 below this point. The dome's top, used next,
    // is at 0.625 * 2 = 1.25.
    RD::Detail::GetShapeNormal(origin, hemi, Vector(0.2f, -0.74f, 0, 1), n);
    ExpectVector(n, 0, -1, 0, "hemisphere face");
    RD::Detail::GetShapeNormal(origin, hemi, Vector(0, 1.25f, 0, 1), n);
    ExpectVector(n, 0, 1, 0, "hemisphere dome");

    // Plane: the stored normal through the rows.
    Matrix44 turned = RD::Detail::EulerRows(Vector(0, 0, 1.5707964f, 0));
    // After a quarter turn about z the matrix's row one is (-1, 0, 0), and the stored +y normal
    // becomes that row.
    RD::Detail::GetShapeNormal(PoseAt(turned), Record(RD::kPlane, Vector(0, 1, 0, 0)), Vector(0, 0, 0, 1), n);
    ExpectVector(n, -1, 0, 0, "plane");

    // These kinds return false and must leave the output alone. The casts give the braced list one
    // element type, which the loop needs.
    for (std::uint8_t kind : {std::uint8_t(RD::kConvex), std::uint8_t(RD::kTriangleMesh), std::uint8_t(9)}) {
        n = Vector(5, 5, 5, 0);
        EXPECT_FALSE(RD::Detail::GetShapeNormal(origin, Record(kind, Vector()), Vector(1, 0, 0, 1), n));
        ExpectVector(n, 5, 5, 5, "no normal");
    }
}

// The core lies along row one, here (-1, 0, 0), with half of the length 4 on either side of x = 1.
// The first end is the centre minus 2 rows, x = 3, and the second is the centre plus 2 rows, x =
// -1.
TEST(ShapeNormals, CapsuleCoreSegmentFollowsRowOne) {
    Matrix44 m = RD::Detail::EulerRows(Vector(0, 0, 1.5707964f, 0));
    m[3] = Vector(1, 0, 0, 1);
    Vector a, b;
    RD::Detail::CapsuleCoreSegment(Record(RD::kCapsule, Vector(0.5f, 4, 0, 0)), PoseAt(m), a, b);
    ExpectVector(a, 3, 0, 0, "first end");
    ExpectVector(b, -1, 0, 0, "second end");
}

}  // namespace
