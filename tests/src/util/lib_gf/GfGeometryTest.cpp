#include <gtest/gtest.h>
#include <limits>
#include <util/lib_gf/Geometry.h>

#include <cfloat>
#include <cmath>

namespace {

using Gf::kPi;
using Gf::Matrix44;
using Gf::Vector;

void expectNear(const Vector& a, const Vector& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

void expectNear(const Matrix44& a, const Matrix44& b, float eps = 1e-5f) {
    for (int i = 0; i < 4; ++i) expectNear(a[i], b[i], eps);
}

Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

TEST(GfGeometry, ScaleAlongAndAcrossAxis) {
    Vector out;
    Gf::scaleAlongAxis(out, Vector(1, 2, 3, 0), Vector(0, 5, 0, 0), 0.0f);  // projection onto y = 0
    expectNear(out, Vector(1, 0, 3, 1));
    Gf::scaleAlongAxis(out, Vector(1, 2, 3, 0), Vector(0, 1, 0, 0), 2.0f);
    expectNear(out, Vector(1, 4, 3, 1));
    Gf::scaleAlongAxis(out, Vector(1, 2, 3, 9), Vector(0, 0, 0, 0), 0.0f);  // zero axis: unchanged
    expectNear(out, Vector(1, 2, 3, 9), 0);
    Gf::scaleAcrossAxis(out, Vector(1, 2, 3, 0), Vector(0, 0, 2, 0), 0.0f);  // projection onto z
    expectNear(out, Vector(0, 0, 3, 1));
}

TEST(GfGeometry, CrossKeepsWOfFirst) {
    Vector out;
    Gf::cross(out, Vector(1, 0, 0, 7), Vector(0, 1, 0, 3));
    expectNear(out, Vector(0, 0, 1, 7), 0);
    Gf::unitAxis(out, 3);
    expectNear(out, Vector(0, 0, 0, 0), 0);
}

TEST(GfGeometry, EulerRotationAppliesXThenYThenZ) {
    Matrix44 m;
    Gf::makeEulerRotation(m, Vector(kPi / 2, kPi / 2, 0, 0));
    Vector r;
    // +Y turns to +Z about X, then +Z to +X about Y.
    m.transformVector(r, Vector(0, 1, 0, 0));
    expectNear(r, Vector(1, 0, 0, 0));
}

TEST(GfGeometry, MatrixToEulerRecoversAngles) {
    // The axis taken off first may turn by any angle; the others stay within a quarter turn.
    const Vector angleSets[] = {Vector(0.3f, -0.4f, 1.1f, 0), Vector(-1.2f, 0.5f, -2.5f, 0), Vector(0, 0, 0, 0),
                                Vector(1.5f, -1.5f, 3.0f, 0)};
    for (const Vector& a : angleSets) {
        // Rx x Ry x Rz: Z is last in the chain and is taken off first with the order (0, 1, 2).
        Matrix44 m;
        Gf::makeEulerRotation(m, a);
        m[3] = Vector(5, 6, 7, 1);  // translation is ignored
        float out[3] = {};
        Gf::matrixToEuler(out, m, 0, 1, 2);
        EXPECT_NEAR(out[0], a.x, 1e-4f);
        EXPECT_NEAR(out[1], a.y, 1e-4f);
        EXPECT_NEAR(out[2], a.z, 1e-4f);
    }
    // The order (2, 1, 0) takes X off first: Rz x Rx with no Y turn.
    Matrix44 rx, rz, zx;
    rx.makeRotationX(2.5f);
    rz.makeRotationZ(-0.7f);
    rx.multiply(zx, rz);
    float out[3] = {};
    Gf::matrixToEuler(out, zx, 2, 1, 0);
    EXPECT_NEAR(out[0], 2.5f, 1e-4f);
    EXPECT_NEAR(out[1], 0.0f, 1e-4f);
    EXPECT_NEAR(out[2], -0.7f, 1e-4f);
}

TEST(GfGeometry, RotationAboutAxisIndexAndReferenceVectors) {
    Matrix44 m;
    Gf::makeRotationAboutAxisIndex(m, 5, 1.0f);
    expectNear(m, identity(), 0);
    Vector v;
    Gf::axisReferenceVector(v, 1, kPi / 2);  // (0,0,1) about Y
    expectNear(v, Vector(1, 0, 0, 1));
    Gf::axisReferenceVector(v, 2, 0.0f);
    expectNear(v, Vector(1, 0, 0, 1));
}

TEST(GfGeometry, DirectionFromYawAndBack) {
    Vector d;
    Gf::directionFromYaw(d, kPi / 2);
    expectNear(d, Vector(1, 0, 0, 1));
    for (float yaw : {-3.0f, -1.0f, 0.0f, 0.5f, 2.5f}) {
        Gf::directionFromYaw(d, yaw);
        EXPECT_NEAR(Gf::yawOfDirection(d), yaw, 1e-5f) << yaw;
    }
    Gf::rotateAboutAxis(d, 1.0f, Vector(0, 2, 0, 0), Vector(0, 1, 0, 0));  // parallel: only normalised
    expectNear(d, Vector(0, 1, 0, 0));
}

TEST(GfGeometry, AngleTable) {
    struct Case {
        Vector dir;
        float yaw;
    };
    const Case cases[] = {
        {Vector(1, 0, 0, 0), kPi / 2},
        {Vector(-1, 0, 0, 0), -kPi / 2},
        {Vector(0, 0, -1, 0), kPi},
        {Vector(0, 3, 2, 0), 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Gf::yawOfDirection(c.dir), c.yaw, 1e-6f);

    EXPECT_EQ(Gf::angleBetween(Vector(0, 0, 0, 0), Vector(1, 0, 0, 0)), 0.0f);
    EXPECT_EQ(Gf::angleBetween(Vector(1, 1, 0, 0), Vector(-2, -2, 0, 0)), kPi);
    EXPECT_NEAR(Gf::angleBetween(Vector(1, 0, 0, 0), Vector(0, 0, 3, 0)), kPi / 2, 1e-6f);
    EXPECT_NEAR(Gf::signedAngleXZ(Vector(1, 5, 0, 0), Vector(0, -3, 1, 0)), kPi / 2, 1e-5f);
    EXPECT_NEAR(Gf::signedAngleXZ(Vector(0, 0, 1, 0), Vector(1, 0, 0, 0)), -kPi / 2, 1e-5f);
    EXPECT_EQ(Gf::signedAngleOnPlaneChecked(Vector(1, 0, 0, 0), Vector(0, 2, 0, 0), Vector(0, 1, 0, 0)), 0.0f);

    Vector py;
    Gf::pitchYawFromDirection(py, Vector(0, 1, 1, 0));
    expectNear(py, Vector(kPi / 4, 0, 0, 1));
    Gf::pitchYawFromDirection(py, Vector(-1, -1, 0, 0));
    expectNear(py, Vector(-kPi / 4, -kPi / 2, 0, 1));
}

TEST(GfGeometry, RotationFromForward) {
    Matrix44 m;
    Gf::makeRotationFromForward(m, Vector(0, 0, -1, 0));
    Matrix44 half = identity();
    half[0].x = -1;
    half[2].z = -1;
    expectNear(m, half, 0);

    const float s = 1.0f / std::sqrt(3.0f);
    for (const Vector& dir : {Vector(1, 0, 0, 0), Vector(0, 0, 1, 0), Vector(s, -s, s, 0)}) {
        Gf::makeRotationFromForward(m, dir);
        Vector r;
        m.transformVector(r, Vector(0, 0, 1, 0));
        expectNear(r, dir, 1e-5f);
    }
}

TEST(GfGeometry, FrustumAndInverse) {
    Matrix44 p, inv, product;
    Gf::makeFrustum(p, -2, 3, 1.5f, -1, 0.5f, 100);
    Gf::makeInverseFrustum(inv, -2, 3, 1.5f, -1, 0.5f, 100);
    EXPECT_FLOAT_EQ(p[0].x, 2 * 0.5f / 5);
    EXPECT_FLOAT_EQ(p[2].w, -1.0f);
    EXPECT_FLOAT_EQ(p[3].z, static_cast<float>(-2.0 * 100 * 0.5 / 99.5));
    p.multiply(product, inv);
    expectNear(product, identity(), 1e-5f);
}

TEST(GfGeometry, ColourPacking) {
    EXPECT_EQ(Gf::packColorLowFirst(Vector(1, 0.5f, 0, 1)), 0xFF007FFFu);
    EXPECT_EQ(Gf::packColorLowFirst(Vector(-1, 2, NAN, 0.999f)), 0xFE00FF00u);
    Vector c;
    Gf::unpackColor(c, 0x80FF0033u);
    expectNear(c, Vector(0x33 / 255.0f, 0, 1, 0x80 / 255.0f), 1e-6f);
}

TEST(GfGeometry, SolveQuadratic) {
    float vertex, half;
    EXPECT_TRUE(Gf::solveQuadratic(vertex, half, 1, -3, 2));
    EXPECT_FLOAT_EQ(vertex, 1.5f);
    EXPECT_FLOAT_EQ(half, 0.5f);
    EXPECT_FALSE(Gf::solveQuadratic(vertex, half, 1, 0, 1));
    EXPECT_FLOAT_EQ(half, 1.0f);
}

TEST(GfGeometry, Frames) {
    Matrix44 m;
    Gf::buildLookAtFrame(m, Vector(1, 2, 3, 1), Vector(1, 2, 10, 1), Vector(0, 1, 0, 0));
    Matrix44 want = identity();
    want[3] = Vector(1, 2, 3, 1);
    expectNear(m, want);

    Matrix44 faced;
    Gf::faceTowards(faced, want, Vector(5, 2, 3, 1));
    expectNear(faced[2], Vector(1, 0, 0, 0));
    expectNear(faced[0], Vector(0, 0, -1, 0));
    expectNear(faced[1], Vector(0, 1, 0, 0));
    expectNear(faced[3], want[3]);
    Gf::faceTowards(faced, want, Vector(1.01f, 2, 3, 1));  // too near: unchanged
    expectNear(faced, want, 0);
}

TEST(GfGeometry, LinesAndPlanes) {
    Vector plane, hit;
    Gf::makePlane(plane, Vector(0, 2, 0, 1), Vector(0, 1, 0, 0));
    expectNear(plane, Vector(0, 1, 0, -2), 0);
    EXPECT_FLOAT_EQ(Gf::intersectRayPlane(hit, plane, Vector(1, 5, 1, 1), Vector(0, -1, 0, 0)), 3.0f);
    expectNear(hit, Vector(1, 2, 1, 1));
    EXPECT_EQ(Gf::intersectRayPlane(hit, plane, Vector(1, 5, 1, 1), Vector(1, 0, 0, 0)), FLT_MAX);
    EXPECT_EQ(Gf::intersectRayPlane(hit, plane, Vector(1, 2, 1, 1), Vector(1, 0, 0, 0)), 0.0f);
    expectNear(hit, Vector(1, 2, 1, 1));

    EXPECT_FLOAT_EQ(Gf::lineParameter(Vector(3, 7, 0, 1), Vector(1, 0, 0, 1), Vector(4, 0, 0, 0)), 0.5f);
    EXPECT_FLOAT_EQ(Gf::distancePointLine(Vector(3, 4, 0, 1), Vector(0, 0, 0, 1), Vector(2, 0, 0, 0)), 4.0f);
    EXPECT_FLOAT_EQ(Gf::signedFraction(Vector(-1, 0, 0, 1), Vector(0, 0, 0, 1), Vector(4, 0, 0, 1)), -0.25f);
    EXPECT_FLOAT_EQ(Gf::signedFraction(Vector(2, 0, 0, 1), Vector(0, 0, 0, 1), Vector(4, 0, 0, 1)), 0.5f);
}

TEST(GfGeometry, PointSegmentDistanceTable) {
    struct Case {
        Vector p;
        float dist2, t;
    };
    const Vector a(0, 0, 0, 1), b(4, 0, 0, 1);
    const Case cases[] = {
        {Vector(-3, 4, 0, 1), 25.0f, 0.0f},
        {Vector(7, 0, 4, 1), 25.0f, 1.0f},
        {Vector(1, 3, 0, 1), 9.0f, 0.25f},
        {Vector(4, 0, 0, 1), 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        EXPECT_NEAR(Gf::pointSegmentDistanceSq(c.p, a, b, t), c.dist2, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-6f);
    }
}

TEST(GfGeometryDeathTest, PointSegmentDistanceWithZeroLengthSegmentStops) {
    float t;
    EXPECT_DEATH(Gf::pointSegmentDistanceSq(Vector(1, 0, 0, 1), Vector(2, 2, 2, 1), Vector(2, 2, 2, 1), t),
                 "zero-length");
}

TEST(GfGeometry, ClosestPointsBetweenLines) {
    Vector c0, c1;
    // The x axis and a line along y through (2, 0, 3).
    EXPECT_FLOAT_EQ(Gf::closestPointsBetweenLines(Vector(0, 0, 0, 1), Vector(1, 0, 0, 0), Vector(2, 5, 3, 1),
                                                  Vector(0, 2, 0, 0), c0, c1),
                    3.0f);
    expectNear(c0, Vector(2, 0, 0, 1));
    expectNear(c1, Vector(2, 0, 3, 1));
    // Parallel lines: the second keeps its own point.
    EXPECT_FLOAT_EQ(Gf::closestPointsBetweenLines(Vector(0, 0, 0, 1), Vector(1, 0, 0, 0), Vector(5, 1, 0, 1),
                                                  Vector(2, 0, 0, 0), c0, c1),
                    1.0f);
    expectNear(c0, Vector(5, 0, 0, 1));
    expectNear(c1, Vector(5, 1, 0, 1));
}

}  // namespace

TEST(GfGeometry, FiniteVectorsAndBitArrays) {
    using V = Varn::Kiva::Engine::Math::Vector;
    EXPECT_TRUE(Gf::isFiniteVector(V(1.0f, -2.0f, 3.4e38f, 0.0f)));
    EXPECT_TRUE(Gf::isFiniteVector(V(1e-45f, 0.0f, -0.0f, 1.0f))) << "denormals are finite";
    EXPECT_FALSE(Gf::isFiniteVector(V(0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity())));
    EXPECT_FALSE(Gf::isFiniteVector(V(0.0f, -std::numeric_limits<float>::infinity(), 0.0f, 0.0f)));
    EXPECT_FALSE(Gf::isFiniteVector(V(std::nanf(""), 0.0f, 0.0f, 0.0f)));
    std::uint32_t words[3] = {};
    Gf::setBitInArray(words, 0);
    Gf::setBitInArray(words, 31);
    Gf::setBitInArray(words, 32);
    Gf::setBitInArray(words, 95);
    EXPECT_EQ(words[0], 0x80000001u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], 0x80000000u);
    Gf::clearBitInArray(words, 31);
    Gf::clearBitInArray(words, 64);  // already clear
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[2], 0x80000000u);
}
