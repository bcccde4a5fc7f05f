/*
 * Checks the maths value types by comparing results with values worked by hand, with the same
 * result reached by a second route, or with a round trip back to the input. Vectors are rows
 * multiplied from the left, so a matrix keeps its translation in row 3, and a.multiply(out, b)
 * forms b x a. Several tests pass one object as both input and output, because the operations must
 * give the same answer in place. Each test builds its own values and random input starts from a
 * fixed seed, so the tests share no state and can run in any order.
 */
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Transform.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "MathTestSupport.h"

namespace {

using mathtest::expectNear;

using Varn::Kiva::Engine::Math::Aabb;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using Varn::Kiva::Engine::Math::shortestArcRotation;

// The wrap tests use this float as an inclusive bound with zero tolerance, so changing its last
// digit can change their outcome.
constexpr float kPi = 3.1415927f;

// Only row 3 is written after setIdentity, which supplies the other three rows. The point (0, 0,
// 0, 1) comes out as (x, y, z, 1).
Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(x, y, z, 1);
    return m;
}

TEST(MathTypes, LayoutIsSixteenByteAlignedFloats) {
    // These are settled at compile time: a changed layout stops the build instead of failing a
    // run. The sizes leave no room for extra members: 64 bytes are four Vector rows and 32 are two
    // corners.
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
        // The comparisons turn into 1 or 0, so axis 1 gives the unit vector (0, 1, 0, 0). The
        // general axis form must then build the same matrix as the dedicated one.
        const Vector axis(c.axis == 0, c.axis == 1, c.axis == 2, 0);
        a.makeRotationAxis(kPi / 2, axis);
        expectNear(a, m);
    }
}

TEST(MathTypes, RotationAboutArbitraryAxisKeepsAxisAndLength) {
    // Makes the axis unit length: three components of 1/sqrt(3) have squares that sum to 1.
    const float s = 1.0f / std::sqrt(3.0f);
    const Vector axis(s, s, s, 0);
    Matrix44 m;
    m.makeRotationAxis(2 * kPi / 3, axis);  // a third of a turn cycles the axes
    Vector r;
    m.transformVector(r, Vector(1, 0, 0, 0));
    expectNear(r, Vector(0, 1, 0, 0));
    // A vector along the axis must come back unmoved, whatever the angle.
    m.transformVector(r, axis);
    expectNear(r, axis);
}

TEST(MathTypes, TransformVectorUsesWAndDirectionIgnoresTranslation) {
    Matrix44 m;
    m.makeRotationZ(kPi / 2);
    m[3] = Vector(10, 20, 30, 1);
    Vector r;
    // With w = 1 row 3 is added in full: x turns onto y, giving (0, 1, 0), and the move makes it
    // (10, 21, 30).
    m.transformVector(r, Vector(1, 0, 0, 1));
    expectNear(r, Vector(10, 21, 30, 1));
    // The same vector with w = 0 takes nothing from row 3, so only the turn is left.
    m.transformVector(r, Vector(1, 0, 0, 0));
    expectNear(r, Vector(0, 1, 0, 0));
    // Here w is 1 again, yet the translation stays out and the resulting w is 0.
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
    // The origin moves to (0, 0, 5) and the quarter turn about Y carries z onto x, giving (5, 0,
    // 0). In the other order the turn would leave the origin alone and the result would be (0, 0,
    // 5).
    out.transformVector(r, Vector(0, 0, 0, 1));
    expectNear(r, Vector(5, 0, 0, 1));

    Matrix44 aliased = move;
    // Argument and output are one object, so the product must not overwrite elements it has still
    // to read. The separate result above is the reference.
    rot.multiply(aliased, aliased);
    expectNear(aliased, out);
}

TEST(MathTypes, InverseRigidUndoesRotationAndTranslation) {
    Matrix44 m;
    // Gives the tilted axis unit length, since s * s + s * s = 1. The matrix stays a pure rotation
    // plus a move, which is what a rigid inverse relies on.
    const float s = 1.0f / std::sqrt(2.0f);
    m.makeRotationAxis(0.7f, Vector(s, 0, s, 0));
    m[3] = Vector(3, -4, 5, 1);
    Matrix44 inv, product, identity;
    m.inverseRigid(inv);
    m.multiply(product, inv);
    identity.setIdentity();
    expectNear(product, identity);
    // Inverting in place must match the inverse written to a separate matrix.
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
    // The fourth column is examined too, not just the rotation and translation parts.
    bad[0].w = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(bad.isFinite());
    bad = m;
    // 0.5 is a finite number, so the check asks for more than its name says: the corner element
    // has to fit an affine matrix as well.
    bad[3].w = 0.5f;
    EXPECT_FALSE(bad.isFinite());
    // The column left by clearLastColumn must pass that same corner check, so the corner may not
    // simply be zeroed with the rest.
    m.clearLastColumn();
    EXPECT_TRUE(m.isFinite());
}

TEST(MathTypes, NormalizationFastAndSafe) {
    Vector out;
    // The length comes from x, y and z alone: sqrt(9 + 16) = 5 gives 0.6 and 0.8, while w = 7 is
    // neither counted nor scaled.
    Vector(3, 4, 0, 7).normalize3Fast(out);
    expectNear(out, Vector(0.6f, 0.8f, 0, 7), 1e-6f);
    Vector(0, 0, 0, 2).normalize3Fast(out);
    expectNear(out, Vector(0, 0, 0, 2), 0);  // a zero vector passes through
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN length leaves the vector unscaled instead of spreading: y stays 1 and only x, which
    // was NaN on entry, is NaN afterwards.
    Vector(nan, 1, 0, 3).normalize3Fast(out);
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_EQ(out.w, 3.0f);
    Vector(3, 0, 4, 7).normalize3Fast(out);
    expectNear(out, Vector(0.6f, 0, 0.8f, 7), 1e-6f);
    // The other variant also passes a zero vector through, with no division by its length.
    Vector(0, 0, 0, 2).normalize3(out);
    expectNear(out, Vector(0, 0, 0, 2), 0);
    Vector(0, -2, 0, 1).normalize3(out);
    expectNear(out, Vector(0, -1, 0, 1), 0);
}

TEST(MathTypes, LerpAndDistances) {
    Vector v;
    // v is only the destination. A quarter of the way gives 0 + 4 / 4 = 1 for x and 8 - 8 / 4 = 6
    // for w, so all four components are blended.
    v.lerp(Vector(0, 2, 4, 8), Vector(4, 2, 0, 0), 0.25f);
    expectNear(v, Vector(1, 2, 3, 6));
    // The differences 3, 4 and 0 give 25. The w values lie 200 apart and would add 40000 if they
    // were counted.
    const Vector a(1, 2, 3, 100), b(4, 6, 3, -100);
    EXPECT_FLOAT_EQ(a.distanceSquared3(b), 25.0f);
    EXPECT_FLOAT_EQ(a.distance3(b), 5.0f);
}

TEST(MathTypes, ShortestArcTurnsFromOntoTo) {
    std::mt19937 gen(7);
    std::normal_distribution<float> n(0.0f, 1.0f);
    // Three normal samples scaled to unit length favour no direction. The lambda captures the
    // generator by reference, so each call moves it on and from and to differ.
    auto unit = [&] {
        Vector v(n(gen), n(gen), n(gen), 0);
        v.normalize3(v);
        return v;
    };
    for (int i = 0; i < 200; ++i) {
        const Vector from = unit(), to = unit();
        Matrix44 m;
        shortestArcRotation(m, from, to);
        // Fatal on purpose of meaning: comparing against a matrix that is not finite would only
        // add noise to the report.
        ASSERT_TRUE(m.isFinite());
        Vector r;
        m.transformVector(r, from);
        expectNear(r, to, 2e-4f);
        // A rotation: the axis (from x to) stays put.
        const Vector axis(from.y * to.z - from.z * to.y, from.z * to.x - from.x * to.z,
                          from.x * to.y - from.y * to.x, 0);
        // The cross product is left unnormalised. The transform is linear, so a fixed axis stays
        // put at any length.
        m.transformVector(r, axis);
        expectNear(r, axis, 2e-4f);
    }
}

TEST(MathTypes, ShortestArcOfOppositeVectorsIsNotFinite) {
    Matrix44 m;
    // Opposite vectors have a zero cross product and hence no single axis to turn about. The
    // outcome shows up as a matrix that isFinite refuses, which is how a caller can detect the
    // case.
    shortestArcRotation(m, Vector(0, 0, 1, 0), Vector(0, 0, -1, 0));
    EXPECT_FALSE(m.isFinite());
}

TEST(MathTypes, TranslationHelpersAndPointTransformIgnoreInputW) {
    Matrix44 m;
    m.makeRotationZ(kPi / 2);
    const Matrix44 rotation = m;
    // The 7 must not reach the matrix: row 3 ends with w = 1 and rows 0 to 2 keep the rotation.
    m.setTranslation(Vector(10, 20, 30, 7));
    for (int i = 0; i < 3; ++i) expectNear(m[i], rotation[i]);
    expectNear(m[3], Vector(10, 20, 30, 1));

    // p.w is never read: 0, 1 and 5 give the same point.
    for (float w : {0.0f, 1.0f, 5.0f}) {
        Vector r;
        // The quarter turn takes (1, 2, 3) to (-2, 1, 3), and adding (10, 20, 30) gives (8, 21,
        // 33). The output w is 1 for each input w.
        m.transformPoint(r, Vector(1, 2, 3, w));
        expectNear(r, Vector(8, 21, 33, 1));
    }

    Matrix44 t;
    // Nothing sets t beforehand, so the helper has to write all sixteen elements, again with 1 in
    // place of the given w.
    Matrix44::makeTranslation(t, Vector(-1, 2, -3, 9));
    expectNear(t, translation(-1, 2, -3));
    Matrix44 c;
    c.copy(m);
    expectNear(c, m, 0.0f);

    Vector product;
    // Unlike the three-component helpers, this one includes w: 4 * 0.5 = 2.
    Vector(1, -2, 3, 4).mulComponents(product, Vector(2, 3, -4, 0.5f));
    expectNear(product, Vector(2, -6, -12, 2), 0.0f);
}

TEST(MathTypes, InverseGeneralUndoesAFullMatrixAndRefusesASingularOne) {
    // A projective matrix (fourth column used): the product with its inverse is the identity.
    Matrix44 m;
    m[0] = Vector(2, 1, 0, 0.5f);
    m[1] = Vector(0, 3, 1, 0);
    m[2] = Vector(1, 0, 4, -1);
    m[3] = Vector(5, -2, 7, 1);
    Matrix44 inv, product, identity;
    // Fatal if refused, because the products below mean nothing without an inverse.
    ASSERT_TRUE(m.inverseGeneral(inv));
    inv.multiply(product, m);
    identity.setIdentity();
    expectNear(product, identity, 1e-5f);
    // Repeats the product with the factors swapped; a true inverse gives the identity from both
    // sides.
    m.multiply(product, inv);
    expectNear(product, identity, 1e-5f);

    Matrix44 singular = m;
    // Two equal rows make the determinant zero, so no inverse exists.
    singular[2] = singular[1];
    // Starting from the identity shows that the refusing call itself fills the output with NaN. A
    // caller that ignores the false result is left with no usable old matrix.
    Matrix44 refused = identity;
    EXPECT_FALSE(singular.inverseGeneral(refused));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isnan(refused[i][j])) << i << j;
}

TEST(MathTypes, InverseAffineOfScaleAndShear) {
    // Hand-computed: the inverse of diag(2, 3, 4) moved by (5, 6, 7).
    Matrix44 m;
    m.setIdentity();
    m[0].x = 2;
    m[1].y = 3;
    m[2].z = 4;
    m[3] = Vector(5, 6, 7, 1);
    Matrix44 inv;
    m.inverseAffine(inv);
    Matrix44 expected;
    expected.setIdentity();
    expected[0].x = 0.5f;
    expected[1].y = 1.0f / 3.0f;
    expected[2].z = 0.25f;
    // The inverse takes the move back and then divides by the scale: -5 / 2 = -2.5, -6 / 3 = -2
    // and -7 / 4 = -1.75.
    expected[3] = Vector(-2.5f, -2.0f, -1.75f, 1);
    expectNear(inv, expected, 1e-6f);

    // A sheared, rotated, scaled matrix with junk in its fourth column: that column is
    // not read, and the inverse undoes the affine part in place.
    Matrix44 a;
    a[0] = Vector(1, 2, 0, 9);
    a[1] = Vector(0, 1, 3, 9);
    a[2] = Vector(4, 0, 1, 9);
    a[3] = Vector(-3, 5, 8, 9);
    Matrix44 ai;
    a.inverseAffine(ai);
    // The result gets the fixed column 0, 0, 0, 1 and carries nothing over from the nines.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0.0f, ai[i].w);
    EXPECT_EQ(1.0f, ai[3].w);
    // Comes after the inversion, so that the inversion had to cope with the nines, and before the
    // full product, which does read that column.
    a.clearLastColumn();
    Matrix44 product, identity;
    a.multiply(product, ai);
    identity.setIdentity();
    expectNear(product, identity, 1e-5f);
    // The column now holds other values than at the first inversion, yet the result must be
    // identical with zero tolerance, this time written over its own input.
    a.inverseAffine(a);
    expectNear(a, ai, 0.0f);
}

TEST(MathTypes, BoxExtendMergeAndNanTakesTheSecondOperand) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Aabb box;
    box.set(Vector(0, 0, 0, 0), Vector(1, 1, 1, 1));
    Aabb out;
    // Each bound is taken per component, w included: the minimum of 0 and -1 is -1 in x, while the
    // point's 0.5 in y lies inside and changes nothing.
    box.extend(out, Vector(-1, 0.5f, 2, 1));
    expectNear(out.min, Vector(-1, 0, 0, 0), 0.0f);
    expectNear(out.max, Vector(1, 1, 2, 1), 0.0f);

    Aabb other;
    other.set(Vector(-2, 3, -1, -1), Vector(0, 4, 0.5f, 2));
    // The result goes back into box. In w the bounds widen from 0 and 1 to -1 and 2, just like the
    // other components.
    box.merge(box, other);
    expectNear(box.min, Vector(-2, 0, -1, -1), 0.0f);
    expectNear(box.max, Vector(1, 4, 1, 2), 0.0f);

    Aabb holed;
    holed.set(Vector(nan, 0, 0, 0), Vector(nan, 1, 1, 1));
    // A comparison with NaN is false, so the choice falls to the second operand. Here that is the
    // point, whose 5 replaces the NaN bounds.
    holed.extend(out, Vector(5, 5, 5, 5));
    EXPECT_EQ(5.0f, out.min.x);
    EXPECT_EQ(5.0f, out.max.x);
    // The other way round, the NaN is the second operand and replaces the good bounds. Swapping
    // the operands of the minimum or maximum would reverse both results.
    box.extend(out, Vector(nan, 0, 0, 0));
    EXPECT_TRUE(std::isnan(out.min.x));
    EXPECT_TRUE(std::isnan(out.max.x));
}

TEST(MathTypes, BoxTransformHoldsAllEightCorners) {
    Aabb box;
    box.set(Vector(0, 0, 0, 1), Vector(1, 2, 3, 1));
    Matrix44 m;
    m.makeRotationZ(kPi / 2);  // (x, y, z) -> (-y, x, z)
    m.setTranslation(Vector(10, 0, 0, 1));
    Aabb out;
    box.transform(out, m);
    // After the turn x runs from -2 to 0 and y from 0 to 1; adding 10 to x gives 8 to 10, and z
    // keeps 0 to 3.
    expectNear(out.min, Vector(8, 0, 0, 1));
    expectNear(out.max, Vector(10, 1, 3, 1));

    // A 45 degree turn about Y widens the box to hold the turned corners.
    Aabb cube;
    cube.set(Vector(-1, -1, -1, 0), Vector(1, 1, 1, 0));
    Matrix44 y;
    y.makeRotationY(kPi / 4);
    cube.transform(cube, y);
    const float r = std::sqrt(2.0f);
    // The corners at x and z of plus or minus 1 lie sqrt(2) from the Y axis and turn onto the x
    // and z axes. The output w is 1 although the box went in with 0.
    expectNear(cube.min, Vector(-r, -1, -r, 1));
    expectNear(cube.max, Vector(r, 1, r, 1));
}

TEST(NameHash, IsFnv1OverTheBytes) {
    using Varn::Kiva::Engine::Common::Math::NameHash;
    // FNV-1 multiplies before it mixes in the byte: for "a" the start value times the prime
    // 0x01000193 is 0x050C5D1F, and xor with 0x61 gives 0x050C5D7E. Doing the xor first would be
    // FNV-1a, with other hashes.
    const struct {
        const char* text;
        std::uint32_t hash;
    } cases[] = {{"", 0x811C9DC5u}, {"a", 0x050C5D7Eu}, {"foobar", 0x31F0B262u}};
    for (const auto& c : cases) {
        EXPECT_EQ(NameHash(c.text), c.hash) << c.text;
        // The form with an explicit length must agree with the one that stops at the terminator.
        EXPECT_EQ(NameHash(c.text, std::strlen(c.text)), c.hash) << c.text;
    }
    // A null pointer is accepted and hashes as no bytes at all, giving the start value.
    EXPECT_EQ(NameHash(nullptr), 0x811C9DC5u);
    EXPECT_NE(NameHash("ab"), NameHash("ba"));
}

}  // namespace

namespace {

using Varn::Kiva::Engine::Math::Quaternion;

// A quaternion holds half the angle: a quarter turn gives z and w of about 0.7071 each, and angle
// 0 gives the identity.
Quaternion aboutZ(float angle) { return Quaternion(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

TEST(MathTypes, SlerpFollowsTheArcAndHitsItsEnds) {
    const Quaternion a = aboutZ(0.0f);
    const Quaternion b = aboutZ(kPi / 2);
    const struct {
        float factor;
        float angle;
    } cases[] = {{0.0f, 0.0f}, {1.0f, kPi / 2}, {0.5f, kPi / 4}, {0.25f, kPi / 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        // The angle grows in proportion to the factor, so 0.25 of a quarter turn is kPi / 8. The
        // ends 0 and 1 must return the inputs.
        const Quaternion q = Quaternion::slerp(a, b, c.factor);
        expectNear(q, aboutZ(c.angle));
        // Not a linear blend: the arc keeps unit length.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
}

TEST(MathTypes, SlerpOfNearlyEqualRotationsIsTheLinearBlend) {
    const Quaternion a = aboutZ(0.0f);
    const Quaternion b = aboutZ(0.08f);  // cosine about 0.9992
    const Quaternion q = Quaternion::slerp(a, b, 0.5f);
    // The blend is not scaled back to unit length: w is about 0.9996, where the arc would have
    // cos(0.02), about 0.9998. The tolerance of 1e-7 tells the two apart.
    expectNear(q, Quaternion(0, 0, b.z / 2, (a.w + b.w) / 2), 1e-7f);
}

TEST(MathTypes, SlerpTakesTheShorterArcAndStaysFiniteForOppositeSigns) {
    const Quaternion a = aboutZ(0.0f);
    const Quaternion b = aboutZ(kPi / 2);
    const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
    // negB names the same rotation as b, but its dot product with a is negative. The sign has to
    // be flipped first, or the path would go the long way round and miss kPi / 4.
    expectNear(Quaternion::slerp(a, negB, 0.5f), aboutZ(kPi / 4));
    const Quaternion negA(-a.x, -a.y, -a.z, -a.w);
    // The dot product is -1, an angle whose sine is zero, and the slerp weights divide by that
    // sine. Flipping the sign turns this into the case of equal inputs.
    const Quaternion q = Quaternion::slerp(a, negA, 0.5f);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    expectNear(q, a);
}

}  // namespace

namespace {

// Rotations about each axis and about tilted axes, through every branch of the conversion
// (w largest, then x, y or z largest near half turns), come back from their quaternion.
TEST(MathTypes, QuaternionConversionRoundTripsRotations) {
    using Varn::Kiva::Engine::Math::Quaternion;
    struct Case {
        Vector axis;
        float angle;
    } cases[] = {{{0, 1, 0, 0}, 0.0f},          {{0, 1, 0, 0}, 0.8f},
                 {{1, 0, 0, 0}, 3.0f},          {{0, 1, 0, 0}, -3.0f},
                 {{0, 0, 1, 0}, 3.1f},          {{0.6f, 0.0f, 0.8f, 0}, 2.2f},
                 {{0.48f, 0.6f, 0.64f, 0}, -1.3f}};
    for (const Case& c : cases) {
        Matrix44 m;
        m.makeRotationAxis(c.angle, c.axis);
        // The move must not disturb the quaternion taken from the rotation rows; it is handed back
        // separately below.
        m.setTranslation(Vector(4, 5, 6, 1));
        Quaternion q;
        m.toQuaternion(q);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        Matrix44 back;
        Matrix44::makeFromQuaternionTranslation(back, q, Vector(4, 5, 6, 0));
        // Matrices are compared because q and -q build the same one, so either sign from the
        // conversion is accepted. Row 3 must end in 1 although the translation was passed with w =
        // 0.
        expectNear(back, m, 2e-5f);
    }
    // The quaternion of a Y rotation by a is (0, sin a/2, 0, cos a/2).
    Matrix44 y;
    y.makeRotationY(1.0f);
    Quaternion q;
    y.toQuaternion(q);
    // Here the sign does count: the conversion must return the form with positive w.
    EXPECT_NEAR(q.y, std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(q.w, std::cos(0.5f), 1e-5f);
}

}  // namespace

namespace {

using Varn::Kiva::Engine::Math::isSteepDirection;

TEST(MathHelpers, ScaleAxesScalesRowsZeroToTwoAndKeepsTheTranslation) {
    Matrix44 m;
    // Fills the matrix with 1 to 16, all different, so an element taken from the wrong place shows
    // up.
    for (int r = 0; r < 4; ++r) m[r] = Vector(float(r * 4 + 1), float(r * 4 + 2), float(r * 4 + 3), float(r * 4 + 4));
    Matrix44 out;
    // Row 0, (1, 2, 3, 4), becomes (2, 4, 6, 8): the fourth column is scaled too. The factor of
    // 100 in w must have no effect.
    Matrix44::scaleAxes(out, m, Vector(2, -1, 0.5f, 100));
    const float factor[3] = {2, -1, 0.5f};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m[r][c] * factor[r], out[r][c]) << r << "," << c;
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m[3][c], out[3][c]);
    Matrix44::scaleAxes(m, m, Vector(2, -1, 0.5f, 100));  // in place
    // Compares bits, which is stricter than comparing floats: 0 and -0 would differ.
    EXPECT_EQ(0, std::memcmp(&m, &out, sizeof m));
}

TEST(MathHelpers, BoxSizeAndContains) {
    Aabb box;
    // Minimum and maximum z are both 2, so the box is flat. Its z size is 0, yet points with z
    // exactly 2 are still inside.
    box.set(Vector(-1, 0, 2, 0), Vector(3, 5, 2, 1));
    Vector size;
    box.size(size);
    EXPECT_FLOAT_EQ(4, size.x);
    EXPECT_FLOAT_EQ(5, size.y);
    EXPECT_FLOAT_EQ(0, size.z);
    EXPECT_FLOAT_EQ(1, size.w);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector p;
        bool inside;
    };
    // Both bounds are inclusive. A NaN coordinate fails its comparison and therefore counts as
    // outside.
    const Case cases[] = {
        {Vector(0, 1, 2, 0), true},       {Vector(-1, 0, 2, 0), true},   // minimum corner
        {Vector(3, 5, 2, 0), true},       {Vector(3, 5, 2, 99), true},   // w ignored
        {Vector(3.01f, 1, 2, 0), false},  {Vector(0, -0.01f, 2, 0), false},
        {Vector(0, 1, 2.001f, 0), false}, {Vector(nan, 1, 2, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, box.contains(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
    Aabb copy;
    copy.copy(box);
    EXPECT_EQ(0, std::memcmp(&copy, &box, sizeof box));
    Aabb other;
    other.set(Vector(-5, 1, 1, 0), Vector(0, 9, 1, 0));
    Aabb both;
    box.merge(both, other);
    // The merged box spans x -5 to 3, y 0 to 9 and z 1 to 2. This point lies in neither source
    // box, since they are flat at z 2 and z 1, but the union box covers the gap.
    EXPECT_TRUE(both.contains(Vector(-5, 9, 1.5f, 0)));
    EXPECT_FALSE(both.contains(Vector(-5, 9, 2.5f, 0)));
}

TEST(MathHelpers, WithWAndSteepDirections) {
    Vector out;
    // Takes x, y and z from the first vector and w from the second.
    Vector::withW(out, Vector(1, 2, 3, 4), Vector(5, 6, 7, 8));
    EXPECT_FLOAT_EQ(1, out.x);
    EXPECT_FLOAT_EQ(2, out.y);
    EXPECT_FLOAT_EQ(3, out.z);
    EXPECT_FLOAT_EQ(8, out.w);
    struct Case {
        Vector v;
        bool steep;
    };
    // What counts is the size of y relative to the whole length, not y itself: 0.9 on a length of
    // 100 is not steep, while 0.2 beside z = 1 is, at about 0.196. The sign of y does not matter.
    const Case cases[] = {
        {Vector(1, 0, 0, 0), false},        {Vector(0, 1, 0, 0), true},
        {Vector(0, -3, 0, 0), true},        {Vector(10, 0.5f, 0, 0), false},  // y/|v| ~ 0.05
        {Vector(10, 2, 0, 0), true},        {Vector(0, 0, 0, 0), false},      // zero: NaN lanes
        {Vector(100, 0.9f, 0, 7), false},   {Vector(0, 0.2f, 1, 0), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.steep, isSteepDirection(c.v)) << c.v.x << " " << c.v.y << " " << c.v.z;
}

}  // namespace

namespace {

using Varn::Kiva::Engine::Math::Transform;

TEST(MathHelpers, TransformRebuildsItsMatrixOnlyWhenNotValid) {
    struct Case {
        Vector angles, scale, second;
        float factor;
    };
    const Case cases[] = {
        {Vector(0, 0, 0, 0), Vector(1, 1, 1, 1), Vector(1, 1, 1, 1), 1.0f},
        {Vector(0.3f, -1.2f, 2.0f, 0), Vector(2, 3, 4, 1), Vector(0.5f, 1, 2, 1), 1.5f},
        {Vector(kPi, 0, kPi / 2, 0), Vector(-1, 1, 1, 1), Vector(1, 1, 1, 1), 0.25f},
    };
    for (const Case& c : cases) {
        Transform t;
        t.setAngles(c.angles);
        t.setScale(c.scale);
        // Writing a field directly does not drop a matrix that is already valid, so both values
        // are in place before the first getMatrix call.
        t.secondScale = c.second;
        t.factor = c.factor;
        t.setPosition(Vector(7, -8, 9, 0));
        Matrix44 rotation;
        rotation.makeRotationEuler(c.angles.x, c.angles.y, c.angles.z);
        const Matrix44& m = t.getMatrix();
        // The three scales multiply per axis, in the second case 2 * 0.5 * 1.5 = 1.5 for x. Each
        // product scales one row of the rotation, so scaling acts before the turn.
        const float s[3] = {c.scale.x * c.second.x * c.factor, c.scale.y * c.second.y * c.factor,
                            c.scale.z * c.second.z * c.factor};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(rotation[r][k] * s[r], m[r][k], 1e-5f) << r << "," << k;
        EXPECT_FLOAT_EQ(7, m[3].x);
        EXPECT_FLOAT_EQ(-8, m[3].y);
        EXPECT_FLOAT_EQ(9, m[3].z);
        EXPECT_FLOAT_EQ(1, m[3].w);
        // Masks out the one bit, so other flags may hold any value.
        EXPECT_EQ(Transform::kMatrixValid, t.flags & Transform::kMatrixValid);
        // A valid cache is answered as it is, even when the fields moved underneath.
        t.position = Vector(100, 100, 100, 0);
        EXPECT_FLOAT_EQ(7, t.getMatrix()[3].x);
        // Clears the cached state; the next getMatrix call then picks up the position written
        // above.
        t.invalidate();
        EXPECT_FLOAT_EQ(100, t.getMatrix()[3].x);
    }
}

}  // namespace

TEST(MathAngles, WrapAngleBringsAnglesIntoOneTurn) {
    using Varn::Kiva::Engine::Math::wrapAngle;
    // Each output is the input less whole turns, as in 10 - 2 * 6.2831855 = -2.5663714. The
    // tolerance is widest for 1000, where the rounding error of one turn is multiplied by 159.
    // Both ends of the range stay as they are.
    struct Case {
        float in, out, tolerance;
    } cases[] = {
        {4.0f, -2.2831855f, 1e-6f},
        {10.0f, -2.5663714f, 1e-5f},
        {-10.0f, 2.5663714f, 1e-5f},
        {6.2831855f, 0.0f, 1e-6f},
        {kPi, kPi, 0.0f},
        {-kPi, -kPi, 0.0f},
        {0.5f, 0.5f, 0.0f},
        {-7.0f, -0.7168145f, 1e-5f},
        {1000.0f, 1000.0f - 159 * 6.2831855f, 2e-4f},
    };
    for (const Case& c : cases) {
        const float w = wrapAngle(c.in);
        EXPECT_NEAR(w, c.out, c.tolerance) << c.in;
        EXPECT_GE(w, -kPi) << c.in;
        EXPECT_LE(w, kPi) << c.in;
    }
    // Not finite: some angle of the turn, never a trap.
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        const float w = wrapAngle(bad);
        // A NaN result would make both comparisons false, so this also demands an actual number.
        EXPECT_TRUE(w >= -kPi && w <= kPi) << bad;
    }
}

TEST(MathAngles, WholeTurnWrapSwapsTheEndsOfTheTurn) {
    using Varn::Kiva::Engine::Math::wrapToTurn;
    // Each end maps to the other, where wrapAngle keeps both; angles inside the turn pass
    // unchanged.
    struct Case {
        float in, out;
    } cases[] = {{kPi, -kPi}, {-kPi, kPi}, {0.0f, 0.0f}, {2.0f * kPi * 0.25f, kPi * 0.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(wrapToTurn(c.in), c.out) << c.in;
}

TEST(MathRotationY, QuarterTurnMapsXOntoMinusZ) {
    Matrix44 m;
    m.makeRotationY(kPi / 2);
    const Vector p(1, 0, 0, 1);
    Vector out;
    // The product is written out by hand instead of calling transformVector, so the placement of
    // the elements is checked on its own. With p = (1, 0, 0, 1) it adds rows 0 and 3.
    for (int c = 0; c < 4; ++c) out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
    expectNear(out, Vector(0, 0, -1, 1), 1e-6f);
}
