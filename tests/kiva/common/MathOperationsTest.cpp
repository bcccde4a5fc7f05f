// The vector, matrix and quaternion operations against worked results: exact integers where
// the arithmetic is exact, a few units in the last place elsewhere; aliasing of outs; the
// not-a-number answers of singular and zero inputs; and the four-lane sine and cosine bit
// for bit against the values the IK solver was tuned with.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <gtest/gtest.h>

#include "MathTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

using mathtest::expectNear;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Quaternion;
using Varn::Kiva::Engine::Math::Vector;
namespace Math = Varn::Kiva::Engine::Math;

// The nearest float lies slightly above pi, so the cosine of kPi / 2 is a tiny negative number and
// not 0. Results of quarter and half turns therefore need a tolerance.
constexpr float kPi = 3.1415927f;

// The arguments become rows 0 to 3. Vectors are multiplied from the left, so d is the row that w
// scales, the translation.
Matrix44 rows(const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
    Matrix44 m;
    m[0] = a, m[1] = b, m[2] = c, m[3] = d;
    return m;
}

// Small whole numbers keep products and sums exact in single precision. With (1, 2, 3, 4), x comes
// out as 1 + 10 + 27 + 52 = 90.
Matrix44 counting() {
    return rows(Vector(1, 2, 3, 4), Vector(5, 6, 7, 8), Vector(9, 10, 11, 12), Vector(13, 14, 15, 16));
}

Matrix44 randomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    Matrix44 m;
    // The compiler may evaluate the four arguments in any order, so a fixed seed does not promise
    // the same matrix on every compiler. Tests should check properties of the result, not recorded
    // values.
    for (auto& r : m.row) r = Vector(u(rng), u(rng), u(rng), u(rng));
    return m;
}

Matrix44 identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// Comparing the words is stricter than comparing floats: 0 and -0 differ, and one unit in the last
// place counts. The memcpy reads the bits without breaking the aliasing rules.
std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(MathVectorOps, TableOfResults) {
    struct Case {
        const char* name;
        // Returns by value because the operations answer with a reference to their out, often a
        // local of the lambda; the copy is made before that local goes away.
        Vector (*run)();
        Vector expected;
    };
    // In the negative [2][2] case, cos(2.5) cos(0.4) is below zero, and toEuler answers with the
    // other triple for the same rotation: (2.5 - pi, pi - 0.4, pi - 2.9), or (-0.6416, 2.7416,
    // 0.2416). These expectations are rounded to four decimals, which the shared tolerance has to
    // allow for. In the colour word 0x663300FF the low byte 0xFF is x, then come 0x00, 0x33 (51 /
    // 255 = 0.2) and 0x66 (0.4).
    const Case cases[] = {
        {"sum", [] { Vector o; return Vector(1, 2, 3, 4).sum(o, Vector(10, 20, 30, 40)); }, Vector(11, 22, 33, 44)},
        {"subInPlace", [] { Vector v(1, 2, 3, 4); return v.subInPlace(Vector(4, 3, 2, 1)); }, Vector(-3, -1, 1, 3)},
        {"scale", [] { Vector v(1, -2, 3, 4); return v.scale(2.5f); }, Vector(2.5f, -5, 7.5f, 10)},
        {"divideByScalar", [] { Vector v(1, -2, 3, 4); return v.divideByScalar(4.0f); }, Vector(0.25f, -0.5f, 0.75f, 1)},
        {"scaledCopy", [] { Vector o; return Vector::scaledCopy(o, -2.0f, Vector(1, 2, 3, 4)); }, Vector(-2, -4, -6, -8)},
        {"setWOne", [] { Vector v(1, 2, 3, 9); return v.setWOne(); }, Vector(1, 2, 3, 1)},
        {"withY", [] { return Vector::withY(Vector(1, 2, 3, 4), Vector(5, 6, 7, 8)); }, Vector(1, 6, 3, 4)},
        {"cross3 x by y", [] { Vector o; return Vector(1, 0, 0, 7).cross3(o, Vector(0, 1, 0, 9)); }, Vector(0, 0, 1, 7)},
        {"dot3Splat", [] { Vector o; return Vector(1, 2, 3, 100).dot3Splat(o, Vector(4, 5, 6, 100)); },
         Vector(32, 32, 32, 32)},
        {"dot3SplatAligned", [] { Vector o; return Vector(1, 2, 3, 100).dot3SplatAligned(o, Vector(4, 5, 6, 100)); },
         Vector(32, 32, 32, 32)},
        {"normalize3Fast", [] { Vector o; return Vector(3, 4, 12, 5).normalize3Fast(o); },
         Vector(3.0f / 13, 4.0f / 13, 12.0f / 13, 5)},
        {"normalize3Fast of zero keeps it", [] { Vector o; return Vector(0, 0, 0, 5).normalize3Fast(o); },
         Vector(0, 0, 0, 5)},
        {"normalize4Aligned", [] { Vector o; return Vector(1, 2, 2, 4).normalize4Aligned(o); },
         Vector(0.2f, 0.4f, 0.4f, 0.8f)},
        {"fromColorInts", [] { Vector o; return Vector::fromColorInts(o, 255, 0, 51, 102); }, Vector(1, 0, 0.2f, 0.4f)},
        {"fromColor32 low byte first", [] { return Vector::fromColor32(0x663300FFu); }, Vector(1, 0, 0.2f, 0.4f)},
        {"transformVector", [] { Vector o; return counting().transformVector(o, Vector(1, 2, 3, 4)); },
         Vector(90, 100, 110, 120)},
        {"transformVectorAligned", [] { Vector o; return counting().transformVectorAligned(o, Vector(1, 2, 3, 4)); },
         Vector(90, 100, 110, 120)},
        {"makeRotationZ quarter turn",
         [] { Matrix44 m; Vector o; return Matrix44::makeRotationZ(m, kPi / 2).transformVector(o, Vector(1, 0, 0, 1)); },
         Vector(0, 1, 0, 1)},
        {"toEuler", [] { Matrix44 m; Vector o; return Matrix44::makeRotationEuler(m, Vector(0.3f, -0.5f, 0.9f, 7)).toEuler(o); },
         Vector(0.3f, -0.5f, 0.9f, 0)},
        {"toEuler of a negative [2][2]",
         [] { Matrix44 m; Vector o; return Matrix44::makeRotationEuler(m, Vector(2.5f, 0.4f, -2.9f, 0)).toEuler(o); },
         Vector(-0.6416f, 2.7416f, 0.2416f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.run(), c.expected, 2e-4f);
    }
    // A half turn about Y reads as one turn about Y (+-pi), not as turns about X and Z.
    Matrix44 half;
    half.makeRotationY(kPi);
    Vector e;
    half.toEulerAligned(e);
    EXPECT_NEAR(e.x, 0.0f, 1e-6f);
    // The sign is left open because turns of +pi and -pi about Y are the same rotation.
    EXPECT_NEAR(std::fabs(e.y), kPi, 1e-6f);
    EXPECT_NEAR(e.z, 0.0f, 1e-6f);

    // Exact where the arithmetic is exact.
    Vector o;
    EXPECT_EQ(bits(counting().transformVector(o, Vector(1, 2, 3, 4)).y), bits(100.0f));
    EXPECT_EQ(Vector(1, 2, 3, 100).dot3Splat(o, Vector(4, 5, 6, 100)).x, 32.0f);
}

TEST(MathVectorOps, OutsMayAliasInputs) {
    Vector v(1, 2, 3, 4);
    EXPECT_EQ(&v.sum(v, v), &v);
    expectNear(v, Vector(2, 4, 6, 8), 0);
    v.cross3(v, Vector(0, 0, 1, 0));  // (4, -2, 0) with w kept
    expectNear(v, Vector(4, -2, 0, 8), 0);
    Vector::scaledCopy(v, 0.5f, v);
    expectNear(v, Vector(2, -1, 0, 4), 0);
    // Each step works on the result of the one before. Here x is 2 - 5 + 0 + 52 = 49; an
    // implementation that stored it before reading the old x for the other lanes would get y, z
    // and w wrong.
    counting().transformVector(v, v);
    expectNear(v, Vector(49, 54, 59, 64), 0);
}

TEST(MathVectorOps, ZeroLengthAndColoursFollowTheirRules) {
    Vector o;
    // Unlike normalize3Fast, which keeps a zero vector, this one divides by the zero length and
    // gives NaN in all four lanes. A caller that can meet a zero vector has to test for it first.
    Vector(0, 0, 0, 0).normalize4Aligned(o);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(o[i])) << i;

    const float rgba[4] = {1.0f, 0.5f, -2.0f, 0.25f};
    // Components are clamped to 0..1, scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so
    // 0x7F, 0.25 gives 63.75 and so 0x3F, and -2 gives 0. The bytes are checked in memory order,
    // red first.
    const std::uint32_t word = Math::toColorBytes(rgba);
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x7F);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x3F);
    // toColor32 takes components that are already 0..255 and puts x in the highest byte.
    // fromColor32 reads x from the lowest, so the two do not undo each other; toColorBytes is the
    // one that pairs with it below.
    EXPECT_EQ(Vector(18, 52, 86, 120).toColor32(), 0x12345678u);
    EXPECT_EQ(Vector(0x12, 0x34, 0x56, 0x78).toColor32(), 0x12345678u);
    // Byte colours read back through fromColor32 to the clamped floats.
    const Vector back = Vector::fromColor32(word);
    expectNear(back, Vector(1, 127.0f / 255, 0, 63.0f / 255), 1e-6f);
}

TEST(MathMatrixOps, MultiplyAliasingAndInverses) {
    std::mt19937 rng(11);
    const Matrix44 a = randomMatrix(rng), b = randomMatrix(rng);
    Matrix44 separate;
    // a.multiply(out, b) applies b first and then a. This result, with an out of its own, is the
    // reference for the two aliased calls, which must match it bit for bit: an element written too
    // early would spoil later sums that still need the old value.
    a.multiply(separate, b);
    Matrix44 outIsThis = a;
    outIsThis.multiply(outIsThis, b);
    Matrix44 outIsOther = b;
    a.multiply(outIsOther, outIsOther);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(bits(outIsThis[i][j]), bits(separate[i][j]));
            EXPECT_EQ(bits(outIsOther[i][j]), bits(separate[i][j]));
        }

    // The affine inverse ignores the fourth column.
    Matrix44 affine = randomMatrix(rng);
    // Values that no affine matrix has, to show that they do not reach the inverse. The product
    // below uses clean, because inv does not undo the matrix with this column in it.
    affine[0].w = 9, affine[1].w = 8, affine[2].w = 7, affine[3].w = 6;
    Matrix44 clean = affine;
    clean.clearLastColumn();
    Matrix44 inv, invClean, product;
    EXPECT_EQ(&affine.inverseAffine(inv), &inv);
    clean.inverseAffine(invClean);
    expectNear(inv, invClean, 0);
    clean.multiply(product, inv);
    expectNear(product, identity(), 1e-5f);

    for (int i = 0; i < 20; ++i) {
        const Matrix44 m = randomMatrix(rng);
        Matrix44 mi;
        ASSERT_TRUE(m.inverseGeneral(mi));
        m.multiply(product, mi);
        // The tolerance is ten times wider than for the affine case, since a random matrix can
        // come close to singular and its inverse then magnifies rounding errors.
        expectNear(product, identity(), 1e-4f);
    }

    Matrix44 singular{};
    singular[0].x = 1.0f;
    // Starts as the identity, so the NaN check proves that a failed inverse overwrites its out. A
    // caller that ignores the false answer gets NaN in all sixteen elements and not the old
    // matrix.
    Matrix44 out = identity();
    EXPECT_FALSE(singular.inverseGeneral(out));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isnan(out[i][j])) << i << j;
}

TEST(MathMatrixOps, MakersAgreeAndWriteAllSixteenElements) {
    const float nan = std::nanf("");
    Matrix44 z, axis;
    // An element that a maker skips stays NaN, which equals nothing and so fails the checks. The
    // copy to axis has to come before z is built, or axis would start with good values.
    for (auto& r : z.row) r = Vector(nan, nan, nan, nan);
    axis = z;
    Matrix44::makeRotationZ(z, kPi / 2);
    Matrix44::makeRotationAxis(axis, kPi / 2, Vector(0, 0, 1, 0));
    expectNear(axis, z, 1e-6f);
    expectNear(z[3], Vector(0, 0, 0, 1), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(z[i].w, 0.0f);

    const Vector unit(1.0f / 3, 2.0f / 3, 2.0f / 3, 0);
    Matrix44 m;
    Vector turned;
    // A turn about an axis leaves vectors along that axis where they are. The axis has length 1,
    // as 1/9 + 4/9 + 4/9 = 1.
    Matrix44::makeRotationAxis(m, 0.7f, unit).transformVector(turned, unit);
    expectNear(turned, unit, 1e-6f);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-kPi, kPi);
    for (int i = 0; i < 200; ++i) {
        // The w of 7 must have no effect: the quaternion has to equal the one made with w = 0
        // exactly.
        const Vector angles(u(rng), u(rng), u(rng), 7.0f);
        const Vector plain(angles.x, angles.y, angles.z, 0.0f);
        Quaternion q, q0;
        Quaternion::fromEuler(q, angles);
        Quaternion::fromEuler(q0, plain);
        expectNear(q, q0, 0);
        Matrix44 fromQ, fromE, fromEAligned;
        Matrix44::makeRotationQuaternionAligned(fromQ, q);
        Matrix44::makeRotationEuler(fromE, angles);
        Matrix44::makeRotationEulerAligned(fromEAligned, angles);
        expectNear(fromQ, fromE, 1e-5f);
        expectNear(fromEAligned, fromE, 0);
        // Every triple toEuler finds rebuilds its matrix.
        Vector back;
        fromE.toEuler(back);
        EXPECT_EQ(back.w, 0.0f);
        Matrix44 rebuilt;
        // The triples themselves are not compared, since different angles can describe one
        // rotation. Rebuilding the matrix checks what matters, with a wider tolerance because
        // extraction and rebuilding both round.
        Matrix44::makeRotationEuler(rebuilt, back);
        expectNear(rebuilt, fromE, 2e-5f);
    }
}

TEST(MathQuaternionOps, ProductOrderAndRotation) {
    // A quaternion holds the sine and cosine of half the angle, and for a quarter turn both are
    // sqrt(0.5).
    const float h = std::sqrt(0.5f);
    const Quaternion a(h, 0, 0, h), b(0, h, 0, h);  // quarter turns about X and Y
    // The product applies b first, then a, like the matrix product. The order shows: (1, 0, 0)
    // turned about Y and then X ends at (0, 1, 0), but about X and then Y at (0, 0, -1).
    Quaternion ab;
    EXPECT_EQ(&a.multiply(ab, b), &ab);
    Matrix44 mab, ma, mb, ba;
    Matrix44::makeRotationQuaternion(mab, ab);
    Matrix44::makeRotationQuaternion(ma, a);
    Matrix44::makeRotationQuaternion(mb, b);
    ma.multiply(ba, mb);  // mb x ma: b first
    expectNear(mab, ba, 1e-6f);
    Quaternion aliased = a;
    aliased.multiply(aliased, b);
    expectNear(aliased, ab, 0);

    std::mt19937 rng(3);
    std::normal_distribution<float> n;
    for (int i = 0; i < 50; ++i) {
        Vector qv(n(rng), n(rng), n(rng), n(rng));
        // makeRotationQuaternion and rotateVector are compared on unit quaternions, so the random
        // one is scaled to length 1 first.
        qv.normalize4(qv);
        const Quaternion q(qv.x, qv.y, qv.z, qv.w);
        const Vector v(n(rng), n(rng), n(rng), 1.0f);
        Matrix44 m;
        Vector byMatrix;
        Matrix44::makeRotationQuaternion(m, q).transformVector(byMatrix, v);
        expectNear(byMatrix, q.rotateVector(v), 1e-5f);
    }
}

TEST(MathMatrixOps, TransformSumsInItsDocumentedOrder) {
    // (y row1 + x row0) + z row2, then + w row3, in single precision: the bits callers that
    // compare transformed points rely on, whichever lane form computes them.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    for (int n = 0; n < 500; ++n) {
        Matrix44 m;
        for (auto& r : m.row) r = Vector(u(rng), u(rng), u(rng), u(rng));
        const Vector v(u(rng), u(rng), u(rng), u(rng));
        Vector out;
        m.transformVector(out, v);
        for (int i = 0; i < 4; ++i) {
            // volatile makes each product and sum round to a stored float, so the compiler can
            // neither fuse a multiply with an add nor regroup the terms. Grouping changes bits: (1
            // + 16777216) - 16777216 is 0 in single precision, while 1 + (16777216 - 16777216) is
            // 1.
            volatile float a = v.y * m[1][i], b = v.x * m[0][i];
            volatile float t = a + b;
            volatile float c = v.z * m[2][i];
            volatile float t2 = t + c;
            volatile float d = v.w * m[3][i];
            const float expected = t2 + d;
            ASSERT_EQ(bits(out[i]), bits(expected)) << n << " lane " << i;
        }
    }
}

TEST(MathMatrixOps, DirectionsIgnoreTheTranslationRowAndW) {
    Matrix44 m = counting();
    Matrix44 noTranslation = m;
    noTranslation[3] = Vector(0, 0, 0, 1);
    const Vector v(2, -1, 0.5f, 9);
    Vector with, without, w0, vNoW;
    // v.w is 9 and row 3 is (13, 14, 15, 16), so any use of either would show. The w that comes
    // out is the product with the fourth column, 6 here; transformDirectionW0 is the form that
    // clears it.
    m.transformDirection(with, v);
    noTranslation.transformDirection(without, v);
    m.transformDirection(vNoW, Vector(2, -1, 0.5f, 0));
    m.transformDirectionW0(w0, v);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bits(with[i]), bits(without[i])) << i;
        EXPECT_EQ(bits(with[i]), bits(vNoW[i])) << i;
    }
    // 2 row0 - row1 + 0.5 row2 = (1.5, 3, 4.5, 6), w then cleared.
    expectNear(with, Vector(1.5f, 3.0f, 4.5f, 6.0f), 0.0f);
    expectNear(w0, Vector(1.5f, 3.0f, 4.5f, 0.0f), 0.0f);
}

TEST(MathVectorOps, SmallRoutinesTable) {
    const Vector a(1, -2, 3, -4), b(5, 6, -7, 8);
    Vector out;
    expectNear(a.lerpTo(out, b, 0.0f), a, 0.0f);
    expectNear(a.lerpTo(out, b, 1.0f), b, 0.0f);
    // From a towards b by a quarter: x is 1 + 0.25 * 4 = 2 and z is 3 - 0.25 * 10 = 0.5. These
    // values are exact, hence the zero tolerance.
    expectNear(a.lerpTo(out, b, 0.25f), Vector(2, 0, 0.5f, -1), 0.0f);
    expectNear(Math::lerp(out, a, b, 0.5f), Vector(3, 2, -2, 2), 0.0f);
    Vector alias = a;
    Math::lerp(alias, alias, b, 1.0f);
    expectNear(alias, b, 0.0f);
    // The factor is the x of the second vector; the 100s in its other lanes must not count.
    expectNear(a.scaleByX(out, Vector(-0.5f, 100, 100, 100)), Vector(-0.5f, 1, -1.5f, 2), 0.0f);
    EXPECT_TRUE(a.xGreaterThan(0.5f));
    EXPECT_FALSE(a.xGreaterThan(1.0f));
    EXPECT_TRUE(a.xAtLeast(1.0f));
    EXPECT_FALSE(a.xAtLeast(1.5f));
    // w plays no part in the distances.
    const Vector p(1, 2, 3, 100), q(4, 6, 3, -100);
    // The differences are 3, 4 and 0, so the square is 25; the w values lie 200 apart and would
    // swamp it.
    EXPECT_EQ(p.distanceSquared3(q), 25.0f);
    EXPECT_EQ(p.distance3(q), 5.0f);
}

TEST(MathMatrixOps, CopiesReturnTheirTarget) {
    const Matrix44 src = counting();
    Matrix44 a, b, c;
    EXPECT_EQ(&a.copy(src), &a);
    EXPECT_EQ(&b.copyFrom(src), &b);
    // copyOut writes to its argument and returns that, while copy and copyFrom write to and return
    // the object they are called on.
    EXPECT_EQ(&src.copyOut(c), &c);
    expectNear(a, src, 0);
    expectNear(b, src, 0);
    expectNear(c, src, 0);
}

TEST(MathSinCos4, MatchesTheIkSolverValuesBitForBit) {
    struct Case {
        float in[4];
        std::uint32_t s[4];
        std::uint32_t c[4];
    };
    // Recorded from the solver's own routine before it moved here.
    const Case cases[] = {
        {{0x0p+0f, 0x1p-1f, -0x1p-1f, 0x1.921fb6p-1f},
         {0x00000000, 0x3ef57744, 0xbef57744, 0x3f3504f3},
         {0x3f800000, 0x3f60a940, 0x3f60a940, 0x3f3504f2}},
        {{0x1.921fb6p+0f, 0x1.921fb6p+1f, -0x1.921fb6p+1f, 0x1.2d97c8p+2f},
         {0x3f800000, 0xb3bbbd2e, 0x33bbbd2e, 0xbf800000},
         {0xb33bbd2e, 0xbf800000, 0xbf800000, 0xb473321e}},
        {{0x1.4p+3f, -0x1.4p+4f, 0x1.9p+6f, -0x0p+0f},
         {0xbf0b44f1, 0xbf69b6c9, 0xbf01a12e, 0x00000000},
         {0xbf56cd68, 0x3ed0f01b, 0x3f5cc0ee, 0x3f800000}},
        {{0x1.2d97c8p+1f, -0x1.c463acp+2f, 0x1.99999ap-4f, 0x1.5798eep-27f},
         {0x3f3504f3, 0xbf3504f3, 0x3dcc7577, 0x322bcc77},
         {0xbf3504f2, 0x3f3504f2, 0x3f7eb898, 0x3f800000}},
    };
    for (const Case& c : cases) {
        Vector s, co;
        Math::sinCos4(Vector(c.in[0], c.in[1], c.in[2], c.in[3]), s, co);
        for (int i = 0; i < 4; ++i) {
            // The recorded bits are the reference here, not the library's answers. At pi / 4 the
            // cosine is one unit below the sine (0x3f3504f2 against 0x3f3504f3), and an angle of
            // -0 gives a sine of +0, where std::sin keeps the minus sign. A more accurate routine
            // would therefore fail this test.
            EXPECT_EQ(bits(s[i]), c.s[i]) << c.in[i];
            EXPECT_EQ(bits(co[i]), c.c[i]) << c.in[i];
        }
    }
    // Close to the library over several turns, and the outs may alias the angles.
    for (float a = -20.0f; a <= 20.0f; a += 0.37f) {
        Vector v(a, -a, a * 0.5f, 0.0f), s;
        // Kept because the call writes the cosines over the angles in v, and the library values
        // below need the angles.
        const Vector in = v;
        Math::sinCos4(v, s, v);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(std::sin(in[i]), s[i], 2e-6f) << in[i];
            EXPECT_NEAR(std::cos(in[i]), v[i], 2e-6f) << in[i];
        }
    }
}

}  // namespace
