#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using Varn::Kiva::Engine::Math::shortestArcRotation;

constexpr float kPi = 3.1415927f;

void expectNear(const Vector& a, const Vector& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

void expectNear(const Matrix44& a, const Matrix44& b, float eps = 1e-5f) {
    for (int i = 0; i < 4; ++i) expectNear(a[i], b[i], eps);
}

Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, y, z, 1);
    return m;
}

TEST(MathTypes, LayoutIsSixteenByteAlignedFloats) {
    static_assert(sizeof(Vector) == 16 && alignof(Vector) == 16);
    static_assert(sizeof(Matrix44) == 64);
    static_assert(sizeof(Varn::Kiva::Engine::Math::Quaternion) == 16);
    static_assert(sizeof(Varn::Kiva::Engine::Math::Aabb) == 32);
}

TEST(MathTypes, AxisRotationsTurnAxesRightHanded) {
    struct Case {
        int axis;
        Vector in, out;
    };
    // A quarter turn about each axis, row-vector convention.
    const Case cases[] = {
        {0, Vector(0, 1, 0, 0), Vector(0, 0, 1, 0)},
        {1, Vector(0, 0, 1, 0), Vector(1, 0, 0, 0)},
        {2, Vector(1, 0, 0, 0), Vector(0, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        Matrix44 m;
        if (c.axis == 0) m.makeRotationX(kPi / 2);
        if (c.axis == 1) m.makeRotationY(kPi / 2);
        if (c.axis == 2) m.makeRotationZ(kPi / 2);
        Vector r;
        m.transformVector(r, c.in);
        expectNear(r, c.out);

        Matrix44 a;
        const Vector axis(c.axis == 0, c.axis == 1, c.axis == 2, 0);
        a.makeRotationAxis(kPi / 2, axis);
        expectNear(a, m);
    }
}

TEST(MathTypes, RotationAboutArbitraryAxisKeepsAxisAndLength) {
    const float s = 1.0f / std::sqrt(3.0f);
    const Vector axis(s, s, s, 0);
    Matrix44 m;
    m.makeRotationAxis(2 * kPi / 3, axis);  // a third of a turn cycles the axes
    Vector r;
    m.transformVector(r, Vector(1, 0, 0, 0));
    expectNear(r, Vector(0, 1, 0, 0));
    m.transformVector(r, axis);
    expectNear(r, axis);
}

TEST(MathTypes, TransformVectorUsesWAndDirectionIgnoresTranslation) {
    Matrix44 m;
    m.makeRotationZ(kPi / 2);
    m[3] = Vector(10, 20, 30, 1);
    Vector r;
    m.transformVector(r, Vector(1, 0, 0, 1));
    expectNear(r, Vector(10, 21, 30, 1));
    m.transformVector(r, Vector(1, 0, 0, 0));
    expectNear(r, Vector(0, 1, 0, 0));
    m.transformDirection(r, Vector(1, 0, 0, 1));
    expectNear(r, Vector(0, 1, 0, 0));
}

TEST(MathTypes, MultiplyAppliesOtherFirstAndAllowsAliasing) {
    Matrix44 rot;
    rot.makeRotationY(kPi / 2);
    const Matrix44 move = translation(0, 0, 5);
    // out = move x rot: translate first, then rotate about the origin.
    Matrix44 out;
    rot.multiply(out, move);
    Vector r;
    out.transformVector(r, Vector(0, 0, 0, 1));
    expectNear(r, Vector(5, 0, 0, 1));

    Matrix44 aliased = move;
    rot.multiply(aliased, aliased);
    expectNear(aliased, out);
}

TEST(MathTypes, InverseRigidUndoesRotationAndTranslation) {
    Matrix44 m;
    const float s = 1.0f / std::sqrt(2.0f);
    m.makeRotationAxis(0.7f, Vector(s, 0, s, 0));
    m[3] = Vector(3, -4, 5, 1);
    Matrix44 inv, product, identity;
    m.inverseRigid(inv);
    m.multiply(product, inv);
    identity.setIdentity();
    expectNear(product, identity);
    m.inverseRigid(m);
    expectNear(m, inv);
}

TEST(MathTypes, IsFiniteRejectsNanInfinityAndProjectiveCorner) {
    Matrix44 m;
    m.setIdentity();
    EXPECT_TRUE(m.isFinite());
    Matrix44 bad = m;
    bad[1].z = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(bad.isFinite());
    bad = m;
    bad[0].w = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(bad.isFinite());
    bad = m;
    bad[3].w = 0.5f;
    EXPECT_FALSE(bad.isFinite());
    m.clearLastColumn();
    EXPECT_TRUE(m.isFinite());
}

TEST(MathTypes, NormalizationFastAndSafe) {
    Vector out;
    Vector(3, 4, 0, 7).normalize3Fast(out);
    expectNear(out, Vector(0.6f, 0.8f, 0, 7), 1e-6f);
    Vector(0, 0, 0, 2).normalize3Fast(out);
    EXPECT_FALSE(std::isfinite(out.x));  // the fast form has no zero check
    Vector(0, 0, 0, 2).normalize3(out);
    expectNear(out, Vector(0, 0, 0, 2), 0);
    Vector(0, -2, 0, 1).normalize3(out);
    expectNear(out, Vector(0, -1, 0, 1), 0);
}

TEST(MathTypes, LerpAndDistances) {
    Vector v;
    v.lerp(Vector(0, 2, 4, 8), Vector(4, 2, 0, 0), 0.25f);
    expectNear(v, Vector(1, 2, 3, 6));
    const Vector a(1, 2, 3, 100), b(4, 6, 3, -100);
    EXPECT_FLOAT_EQ(a.distanceSquared3(b), 25.0f);
    EXPECT_FLOAT_EQ(a.distance3(b), 5.0f);
}

TEST(MathTypes, ShortestArcTurnsFromOntoTo) {
    std::mt19937 gen(7);
    std::normal_distribution<float> n(0.0f, 1.0f);
    auto unit = [&] {
        Vector v(n(gen), n(gen), n(gen), 0);
        v.normalize3(v);
        return v;
    };
    for (int i = 0; i < 200; ++i) {
        const Vector from = unit(), to = unit();
        Matrix44 m;
        shortestArcRotation(m, from, to);
        ASSERT_TRUE(m.isFinite());
        Vector r;
        m.transformVector(r, from);
        expectNear(r, to, 2e-4f);
        // A rotation: the axis (from x to) stays put.
        const Vector axis(from.y * to.z - from.z * to.y, from.z * to.x - from.x * to.z,
                          from.x * to.y - from.y * to.x, 0);
        m.transformVector(r, axis);
        expectNear(r, axis, 2e-4f);
    }
}

TEST(MathTypes, ShortestArcOfOppositeVectorsIsNotFinite) {
    Matrix44 m;
    shortestArcRotation(m, Vector(0, 0, 1, 0), Vector(0, 0, -1, 0));
    EXPECT_FALSE(m.isFinite());
}

}  // namespace
