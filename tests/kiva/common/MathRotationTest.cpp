// Quaternion products and conversions against the matrix forms they must agree with.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <gtest/gtest.h>

#include "MathTestSupport.h"

#include <cmath>
#include <random>

namespace {

using mathtest::expectNear;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Quaternion;
using Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.1415927f;

// Equal as rotations: q and -q name the same one.
void expectSameRotation(const Quaternion& a, const Quaternion& b, float eps = 1e-5f) {
    const float s = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
    expectNear(Vector(a.x, a.y, a.z, a.w), Vector(s * b.x, s * b.y, s * b.z, s * b.w), eps);
}

Quaternion randomUnit(std::mt19937& rng) {
    std::normal_distribution<float> n;
    Vector v(n(rng), n(rng), n(rng), n(rng));
    v.normalize4(v);
    return Quaternion(v.x, v.y, v.z, v.w);
}

Matrix44 rotation(const Quaternion& q) {
    Matrix44 m;
    m.makeRotationQuaternion(q);
    return m;
}

TEST(MathRotation, ProductsTurnRightFactorFirstLikeRowVectorMatrices) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        const Quaternion a = randomUnit(rng), b = randomUnit(rng);
        Matrix44 expected;
        rotation(a).multiply(expected, rotation(b));  // M(b) x M(a): b turns first
        expectNear(rotation(a.multiply(b)), expected);
        // q v conj(q) is the matrix turning a row vector.
        const Vector v(0.3f, -1.2f, 2.0f, 0);
        const Quaternion p = a.multiply(Quaternion(v.x, v.y, v.z, 0)).multiply(a.conjugate());
        Vector turned;
        rotation(a).transformVector(turned, v);
        expectNear(Vector(p.x, p.y, p.z, 0), turned, 1e-4f);
        expectSameRotation(a.multiply(a.conjugate()), Quaternion());
    }
}

TEST(MathRotation, AxisQuaternionsMatchAxisMatrices) {
    Matrix44 m;
    m.makeRotationY(kPi / 3);
    expectNear(rotation(Quaternion(0, std::sin(kPi / 6), 0, std::cos(kPi / 6))), m);
    m.makeRotationX(-0.4f);
    expectNear(rotation(Quaternion::fromEuler(-0.4f, 0, 0)), m);
}

TEST(MathRotation, EulerQuaternionAndEulerMatrixAgree) {
    const Vector angles[] = {Vector(0.3f, -0.7f, 1.1f, 0), Vector(kPi / 2, 0, kPi / 2, 0), Vector(-2.5f, 1.4f, 0.2f, 0)};
    for (const Vector& a : angles) {
        Matrix44 byAngles, byAxes, rx, ry, rz;
        byAngles.makeRotationEuler(a.x, a.y, a.z);
        rx.makeRotationX(a.x);
        ry.makeRotationY(a.y);
        rz.makeRotationZ(a.z);
        ry.multiply(byAxes, rx);      // X first
        rz.multiply(byAxes, byAxes);  // then Z last
        expectNear(byAngles, byAxes);
        expectNear(rotation(Quaternion::fromEuler(a.x, a.y, a.z)), byAngles);
    }
}

TEST(MathRotation, FromMatrixInvertsTheRotationOnEveryBranch) {
    // Each dominant component takes a different branch of the conversion.
    const Quaternion cases[] = {
        Quaternion(0.1f, 0.2f, 0.3f, 0.927362f),  // w
        Quaternion(0.927362f, 0.1f, -0.2f, 0.3f),  // x
        Quaternion(0.1f, -0.927362f, 0.3f, 0.2f),  // y
        Quaternion(-0.3f, 0.2f, 0.927362f, 0.1f),  // z
        Quaternion(0, 0, 1, 0),                    // half turn, trace -1
    };
    for (const Quaternion& q : cases) {
        expectSameRotation(Quaternion::fromMatrix(rotation(q)), q, 1e-4f);
    }
}

TEST(MathRotation, VectorHelpers) {
    Vector c;
    Vector(1, 0, 0, 7).cross3(c, Vector(0, 1, 0, 3));
    expectNear(c, Vector(0, 0, 1, 7));  // w from the left operand
    Vector n;
    Vector(1, 1, 1, 1).normalize4(n);
    expectNear(n, Vector(0.5f, 0.5f, 0.5f, 0.5f));
    Matrix44 s, t;
    s.makeScaling(Vector(2, 3, 4, 9));
    Vector p;
    s.transformVector(p, Vector(1, 1, 1, 1));
    expectNear(p, Vector(2, 3, 4, 1));
    Matrix44 m;
    m.makeRotationZ(0.5f);
    m[3] = Vector(1, 2, 3, 1);
    m.transpose(t);
    t.transpose(t);
    expectNear(t, m);
    m.transpose(t);
    EXPECT_EQ(t[0].w, 1.0f);
    EXPECT_EQ(t[2].w, 3.0f);
}

}  // namespace

namespace {

// Angles back from a matrix rebuild the same rotation; inside the range they are the same
// angles, and at a quarter turn about Y the X and Z turns fold into X.
TEST(MathEuler, ToEulerInvertsMakeRotationEuler) {
    struct Case {
        float ax, ay, az;
        bool sameAngles;
    };
    const Case cases[] = {
        {0.3f, -0.7f, 1.1f, true},  {-2.5f, 0.2f, -3.0f, false}, {0, 0, 0, true},
        {1.0f, kPi / 2, 0.4f, false}, {0.2f, -kPi / 2, -0.9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << " " << c.ay << " " << c.az);
        Matrix44 m;
        m.makeRotationEuler(c.ax, c.ay, c.az);
        Vector angles;
        m.toEuler(angles);
        EXPECT_EQ(angles.w, 0.0f);
        if (c.sameAngles) expectNear(angles, Vector(c.ax, c.ay, c.az, 0), 1e-4f);
        Matrix44 back;
        back.makeRotationEuler(angles.x, angles.y, angles.z);
        expectNear(back, m, 1e-4f);
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        Matrix44 m;
        m.makeRotationQuaternion(randomUnit(rng));
        Vector angles;
        m.toEuler(angles);
        Matrix44 back;
        back.makeRotationEuler(angles.x, angles.y, angles.z);
        expectNear(back, m, 2e-4f);
    }
}

TEST(QuaternionRotate, TurnsAsItsMatrixAndCopiesW) {
    std::mt19937 rng(7);
    std::normal_distribution<float> n;
    for (int i = 0; i < 50; ++i) {
        const Quaternion q = randomUnit(rng);
        const Vector v(n(rng), n(rng), n(rng), n(rng));
        Vector viaMatrix;
        rotation(q).transformDirection(viaMatrix, v);
        const Vector turned = q.rotateVector(v);
        expectNear(Vector(viaMatrix.x, viaMatrix.y, viaMatrix.z, v.w), turned, 1e-4f);
        EXPECT_EQ(v.w, turned.w);
    }
    // A quarter turn about z takes x to y.
    const float h = std::sqrt(0.5f);
    expectNear(Vector(0, 1, 0, 5), Quaternion(0, 0, h, h).rotateVector(Vector(1, 0, 0, 5)), 1e-6f);
}

}  // namespace
