/*
 * Builds, combines, inverts and decomposes 4x4 transforms for row vectors, so in a product the
 * left factor acts first. The makers write rows directly or chain simpler makers through multiply,
 * which itself runs each row through transformVector. The three inverses accept ever wider classes
 * of matrix (rigid, affine, general) for ever more arithmetic, and the caller must pick one that
 * fits. Degenerate input shows up as non-finite elements; only inverseGeneral also reports it by
 * its return value. Nothing here keeps state between calls.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>
#include <limits>

#include "MathLocal.h"

#if VIREO_MATH_SSE
#include <emmintrin.h>
#endif

namespace Varn::Kiva::Engine::Math {

void Matrix44::setIdentity() {
    row[0] = Vector(1, 0, 0, 0);
    row[1] = Vector(0, 1, 0, 0);
    row[2] = Vector(0, 0, 1, 0);
    row[3] = Vector(0, 0, 0, 1);
}

// At pi / 2 row 1 becomes (0, 0, 1), so positive X turns +Y toward +Z.
void Matrix44::makeRotationX(float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    row[0] = Vector(1, 0, 0, 0);
    row[1] = Vector(0, c, s, 0);
    row[2] = Vector(0, -s, c, 0);
    row[3] = Vector(0, 0, 0, 1);
}

void Matrix44::makeRotationY(float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // The negative sine stands in row 0 here, not in the lower row as for X and Z, because the
    // positive turn runs from Z to X.
    row[0] = Vector(c, 0, -s, 0);
    row[1] = Vector(0, 1, 0, 0);
    row[2] = Vector(s, 0, c, 0);
    row[3] = Vector(0, 0, 0, 1);
}

void Matrix44::makeRotationZ(float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    row[0] = Vector(c, s, 0, 0);
    row[1] = Vector(-s, c, 0, 0);
    row[2] = Vector(0, 0, 1, 0);
    row[3] = Vector(0, 0, 0, 1);
}

// The axis is used as given, so a length other than 1 leaves rows that are not orthonormal. With
// axis (0, 0, 1) the k terms cancel against c and the rows equal those of makeRotationZ.
void Matrix44::makeRotationAxis(float angle, const Vector& axis) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float k = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    row[0] = Vector(c + k * x * x, k * x * y + s * z, k * x * z - s * y, 0);
    row[1] = Vector(k * x * y - s * z, c + k * y * y, k * y * z + s * x, 0);
    row[2] = Vector(k * x * z + s * y, k * y * z - s * x, c + k * z * z, 0);
    row[3] = Vector(0, 0, 0, 1);
}

void Matrix44::makeRotationEuler(float ax, float ay, float az) {
    Matrix44 rx, ry, rz;
    rx.makeRotationX(ax);
    ry.makeRotationY(ay);
    rz.makeRotationZ(az);
    // multiply puts its argument on the left: this call stores Rx Ry, the next Rx Ry Rz. The
    // second call reads and writes the same matrix, which works because multiply finishes a local
    // result before touching out.
    ry.multiply(*this, rx);
    rz.multiply(*this, *this);
}

// For q = (0, 0, sin h, cos h) row 0 comes to (cos 2h, sin 2h, 0), the same as makeRotationZ(2h).
// Nothing is normalised; an all-zero q gives the identity.
void Matrix44::makeRotationQuaternion(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    row[0] = Vector(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0);
    row[1] = Vector(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0);
    row[2] = Vector(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0);
    row[3] = Vector(0, 0, 0, 1);
}

void Matrix44::makeScaling(const Vector& s) {
    row[0] = Vector(s.x, 0, 0, 0);
    row[1] = Vector(0, s.y, 0, 0);
    row[2] = Vector(0, 0, s.z, 0);
    row[3] = Vector(0, 0, 0, 1);
}

void Matrix44::transpose(Matrix44& out) const {
    // Collected in a local, since writing straight into out would destroy elements still to be
    // read when out is this matrix.
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) r.row[i][j] = row[j][i];
    }
    out = r;
}

void Matrix44::makeTranslation(Matrix44& out, const Vector& v) {
    out.setIdentity();
    out.row[3] = Vector(v.x, v.y, v.z, 1.0f);
}

void Matrix44::setTranslation(const Vector& v) { row[3] = Vector(v.x, v.y, v.z, 1.0f); }

void Matrix44::scaleAxes(Matrix44& out, const Matrix44& m, const Vector& scale) {
    // Copied before out is written, so scale may even be a row of out. The result equals
    // makeScaling(scale) x m: the scale acts first, along the local axes.
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int i = 0; i < 3; ++i)
        out.row[i] = Vector(m.row[i].x * s[i], m.row[i].y * s[i], m.row[i].z * s[i], m.row[i].w * s[i]);
    out.row[3] = m.row[3];
}

void Matrix44::transformPoint(Vector& out, const Vector& p) const {
    // The copy of p and the local r let out be p or one of this matrix's rows. There is no
    // division by w, so a projection leaves its w in out.w for the caller.
    const Vector q = p;
    Vector r;
    for (int i = 0; i < 4; ++i) {
        r[i] = q.x * row[0][i] + q.y * row[1][i] + q.z * row[2][i] + row[3][i];
    }
    out = r;
}

// The checks vanish under NDEBUG, but the SSE path of transformVector still loads the rows and
// stores out with aligned instructions, so the alignment is needed in every build.
Vector& Matrix44::transformVectorAligned(Vector& out, const Vector& v) const {
    detail::assertAligned(this);
    detail::assertAligned(&out);
    detail::assertAligned(&v);
    return transformVector(out, v);
}

Matrix44& Matrix44::copyFrom(const Matrix44& source) {
    detail::assertAligned(this);
    return *this = source;
}

Matrix44& Matrix44::makeRotationEulerAligned(Matrix44& out, const Vector& angles) {
    detail::assertAligned(&out);
    detail::assertAligned(&angles);
    return makeRotationEuler(out, angles);
}

Matrix44& Matrix44::makeRotationQuaternionAligned(Matrix44& out, const Quaternion& q) {
    detail::assertAligned(&out);
    return makeRotationQuaternion(out, q);
}

// The result takes on any scale held in rows 0-2; a unit input stays unit only under a pure
// rotation.
void Matrix44::transformDirection(Vector& out, const Vector& v) const {
    const Vector p = v;
    Vector r;
    for (int i = 0; i < 4; ++i) {
        r[i] = p.x * row[0][i] + p.y * row[1][i] + p.z * row[2][i];
    }
    out = r;
}

void Matrix44::transformDirectionW0(Vector& out, const Vector& v) const {
    transformDirection(out, v);
    // Matters when the fourth column is not clear: under a perspective matrix whose row 2 has w =
    // -1, the direction (0, 0, 1) would otherwise leave with w = -1.
    out.w = 0.0f;
}

Matrix44& Matrix44::multiply(Matrix44& out, const Matrix44& other) const {
    // Every result row needs all four rows of this matrix, so out, which may be this or other, is
    // written only after the loop.
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        transformVector(r.row[i], other.row[i]);
    }
    out = r;
    return out;
}

// Holds only for orthonormal rows 0-2, whose transpose is their inverse; with a uniform scale of 2
// the product with the original would have 4 on the diagonal instead of 1.
void Matrix44::inverseRigid(Matrix44& out) const {
    Matrix44 r;
    for (int i = 0; i < 3; ++i) {
        r.row[i] = Vector(row[0][i], row[1][i], row[2][i], 0.0f);
    }
    const Vector& t = row[3];
    for (int j = 0; j < 3; ++j) {
        // The old translation measured along each old axis, negated. With row 0 = (0, 1, 0), row 1
        // = (-1, 0, 0) and t = (3, 4, 0) the new row 3 is (-4, 3, 0), which carries t back to the
        // origin.
        r.row[3][j] = -(t.x * row[j].x + t.y * row[j].y + t.z * row[j].z);
    }
    r.row[3].w = row[3].w;
    out = r;
}

Matrix44& Matrix44::inverseAffine(Matrix44& out) const {
    const Vector r0 = row[0], r1 = row[1], r2 = row[2], t = row[3];
    const auto cross = [](const Vector& a, const Vector& b) {
        return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
    };
    // Each cross product is perpendicular to the two rows it is made from, and its dot with the
    // remaining row is the determinant, so c0, c1 and c2 over det are the columns of the inverse.
    // For the scaling (2, 4, 5), c0 = (20, 0, 0) and det = 40, giving 0.5 for [0][0].
    const Vector c0 = cross(r1, r2);
    const Vector c1 = cross(r2, r0);
    const Vector c2 = cross(r0, r1);
    const float det = r2.x * c2.x + r2.y * c2.y + r2.z * c2.z;
    // A zero det makes the estimate infinite and the refinement NaN, which then spreads through
    // the result.
    const float inv = detail::refinedReciprocal(det);
    Matrix44 r;
    for (int i = 0; i < 3; ++i) r.row[i] = Vector(c0[i] * inv, c1[i] * inv, c2[i] * inv, 0.0f);
    // Reads the inverted rows 0-2, so it must follow the loop that fills them.
    for (int j = 0; j < 3; ++j) r.row[3][j] = -(t.x * r.row[0][j] + t.y * r.row[1][j] + t.z * r.row[2][j]);
    r.row[3].w = 1.0f;
    out = r;
    return out;
}

void Matrix44::clearLastColumn() {
    row[0].w = 0.0f;
    row[1].w = 0.0f;
    row[2].w = 0.0f;
    row[3].w = 1.0f;
}

bool Matrix44::isFinite() const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (!std::isfinite(row[i][j])) return false;
        }
    }
    // An exact comparison, so a makePerspectiveDepth01 result, whose [3][3] is 0, answers false
    // even with all elements finite.
    return row[3].w == 1.0f;
}

// Holds the same rotation terms as makeRotationQuaternion; a change of convention must reach both,
// and shortestArcRotation too. t is read last, after rows 0-2 are written, so it may be out's own
// row 3.
void Matrix44::makeFromQuaternionTranslation(Matrix44& out, const Quaternion& q, const Vector& t) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.row[0] = Vector(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0);
    out.row[1] = Vector(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0);
    out.row[2] = Vector(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0);
    out.row[3] = Vector(t.x, t.y, t.z, 1);
}

Vector& Matrix44::toEuler(Vector& out) const {
    // Rows of Rx Ry Rz: row 0 = (cy cz, cy sz, -sy), row 2 z = cx cy. The sign of [2][2]
    // picks which of the two triples of a rotation is read; x is then what is left once the
    // Y and Z turns are undone, which stays sound at |ay| = pi/2.
    const float sign = row[2].z >= 0.0f ? 1.0f : -1.0f;
    // Double keeps the squares of very small elements from underflowing to 0 before the root.
    const double m00 = row[0].x, m01 = row[0].y;
    const float h = float(std::sqrt(m00 * m00 + m01 * m01));
    // h is |cos ay|, and sign restores the sign chosen above. For a turn of 2 radians about Y,
    // [2][2] is about -0.416, so ay = atan2(0.909, -0.416) = 2 and az = 0, instead of the
    // equivalent triple (pi, pi - 2, pi).
    const float ay = std::atan2(-row[0].z, sign * h);
    const float az = std::atan2(sign * row[0].y, sign * row[0].x);
    Matrix44 yz;
    yz.makeRotationEuler(0.0f, ay, az);
    const Vector& r2 = yz.row[2];
    // Rows 1 and 2 of the input are rows 1 and 2 of Ry Rz turned by ax, so their dots with r2 are
    // sin ax and cos ax. Whatever az came out of near-zero elements at |ay| = pi/2, ax makes up
    // for it here.
    const float c = row[1].x * r2.x + row[1].y * r2.y + row[1].z * r2.z;
    const float d = row[2].x * r2.x + row[2].y * r2.y + row[2].z * r2.z;
    out = Vector(std::atan2(c, d), ay, az, 0.0f);
    return out;
}

Vector& Matrix44::toEulerAligned(Vector& out) const {
    detail::assertAligned(&out);
    return toEuler(out);
}

void Matrix44::toQuaternion(Quaternion& out) const {
    const Vector& r0 = row[0];
    const Vector& r1 = row[1];
    const Vector& r2 = row[2];
    const float trace = r0.x + r1.y + r2.z;
    // The largest of w, x, y, z is found first so the division stays well away from zero.
    if (trace > 0.0f) {
        // For a unit quaternion trace + 1 = 4 w^2, so s = 4w, and above 2 in this branch. The
        // differences of mirrored elements are 4xw, 4yw and 4zw, and dividing by s leaves x, y and
        // z.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        out = Quaternion((r1.z - r2.y) / s, (r2.x - r0.z) / s, (r0.y - r1.x) / s, 0.25f * s);
    } else if (r0.x > r1.y && r0.x > r2.z) {
        // Here s = 4x; the sums of mirrored elements give 4xy and 4xz, and the difference gives
        // 4xw. w may come out negative, which is the same rotation as the negated quaternion.
        const float s = std::sqrt(1.0f + r0.x - r1.y - r2.z) * 2.0f;
        out = Quaternion(0.25f * s, (r1.x + r0.y) / s, (r2.x + r0.z) / s, (r1.z - r2.y) / s);
    } else if (r1.y > r2.z) {
        const float s = std::sqrt(1.0f + r1.y - r0.x - r2.z) * 2.0f;
        out = Quaternion((r1.x + r0.y) / s, 0.25f * s, (r2.y + r1.z) / s, (r2.x - r0.z) / s);
    } else {
        // Ties end here as well. A half turn about Z, diagonal (-1, -1, 1), gives s = 4 and the
        // quaternion (0, 0, 1, 0).
        const float s = std::sqrt(1.0f + r2.z - r0.x - r1.y) * 2.0f;
        out = Quaternion((r2.x + r0.z) / s, (r2.y + r1.z) / s, 0.25f * s, (r0.y - r1.x) / s);
    }
}

void shortestArcRotation(Matrix44& out, const Vector& from, const Vector& to) {
    const float cx = from.y * to.z - from.z * to.y;
    const float cy = from.z * to.x - from.x * to.z;
    const float cz = from.x * to.y - from.y * to.x;
    // Rounding can push d just below -1 for nearly opposite inputs; the root is then NaN and the
    // result is non-finite, as in the exactly opposite case.
    const float d = from.x * to.x + from.y * to.y + from.z * to.z;
    // Opposite vectors give s = 0 and 0 / 0 here: the result is left non-finite.
    const float s = std::sqrt(2.0f + 2.0f * d);
    // The cross product has length sin a = 2 sin(a/2) cos(a/2) and s = 2 cos(a/2), so the quotient
    // has length sin(a/2). From +X to +Y: cross (0, 0, 1), s = 1.414, quaternion (0, 0, 0.707,
    // 0.707).
    const float inv = 1.0f / s;
    float qx = cx * inv, qy = cy * inv, qz = cz * inv, qw = s * 0.5f;
    // Takes out the length error left by rounding or by inputs slightly off unit length, so the
    // rows below stay orthonormal.
    const float n = detail::refinedRsqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    qx *= n;
    qy *= n;
    qz *= n;
    qw *= n;
    out.row[0] = Vector(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw), 0);
    out.row[1] = Vector(2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw), 0);
    out.row[2] = Vector(2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy), 0);
    out.row[3] = Vector(0, 0, 0, 1);
}

bool Matrix44::inverseGeneral(Matrix44& out) const {
    // Pairwise 2x2 determinants of the upper rows (s0-s5) and the lower rows (c0-c5), each
    // m[i] m[j] - m[j'] m[i'] of its two rows' columns i and j.
    float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
#if VIREO_MATH_SSE
    const __m128 r0 = _mm_load_ps(&row[0].x), r1 = _mm_load_ps(&row[1].x);
    const __m128 r2 = _mm_load_ps(&row[2].x), r3 = _mm_load_ps(&row[3].x);
    // Columns (0, 0, 0, 1) against (1, 2, 3, 2): s0-s3 and c0-c3; (1, 2) against 3: s4, s5, c4, c5.
    const auto pairs = [](__m128 a, __m128 b) {
        // _MM_SHUFFLE names the highest lane first: (1, 0, 0, 0) selects columns 0, 0, 0, 1 in
        // lane order, and (2, 3, 2, 1) selects 1, 2, 3, 2.
        const __m128 ai = _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 0, 0)),
                     bj = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 2, 1));
        const __m128 bi = _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 0, 0)),
                     aj = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 2, 1));
        return _mm_sub_ps(_mm_mul_ps(ai, bj), _mm_mul_ps(bi, aj));
    };
    const __m128 upper = pairs(r0, r1), lower = pairs(r2, r3);
    const __m128 last = _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(r0, r2, _MM_SHUFFLE(2, 1, 2, 1)),
                                              _mm_shuffle_ps(r1, r3, _MM_SHUFFLE(3, 3, 3, 3))),
                                   _mm_mul_ps(_mm_shuffle_ps(r1, r3, _MM_SHUFFLE(2, 1, 2, 1)),
                                              _mm_shuffle_ps(r0, r2, _MM_SHUFFLE(3, 3, 3, 3))));
    alignas(16) float d[12];
    _mm_store_ps(d, upper);
    _mm_store_ps(d + 4, lower);
    _mm_store_ps(d + 8, last);
    // Unpacked to scalars so that both paths share the determinant and its test below.
    s0 = d[0], s1 = d[1], s2 = d[2], s3 = d[3], c0 = d[4], c1 = d[5], c2 = d[6], c3 = d[7];
    s4 = d[8], s5 = d[9], c4 = d[10], c5 = d[11];
#else
    float m[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r * 4 + c] = row[r][c];
    s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2], s2 = m[0] * m[7] - m[4] * m[3];
    s3 = m[1] * m[6] - m[5] * m[2], s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
    c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11];
    c3 = m[9] * m[14] - m[13] * m[10], c2 = m[8] * m[15] - m[12] * m[11];
    c1 = m[8] * m[14] - m[12] * m[10], c0 = m[8] * m[13] - m[12] * m[9];
#endif
    // Expansion along the upper two rows: each of their 2x2 determinants times the one of the
    // lower rows over the other two columns. For the diagonal (2, 3, 4, 1) only s0 = 6 and c5 = 4
    // are non-zero, so det = 24 and [0][0] = 3 x 4 / 24 = 0.5.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The zero test is exact, so a nearly singular matrix passes and gives very large elements.
    if (det == 0.0f || !std::isfinite(det)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // When out is this matrix, the source is lost on failure too.
        for (Vector& r : out.row) r = Vector(nan, nan, nan, nan);
        return false;
    }
    const float k = 1.0f / det;
#if VIREO_MATH_SSE
    // Each element is (a x - b y + c z) k, or (-a x + b y - c z) k: the latter taken as
    // ((-a) x - (-b) y + (-c) z) k, which is the same arithmetic bit for bit. The a, b, c of a
    // row come from one column of rows 1, 0, 3, 2 in turn, alternate lanes negated.
    const __m128 t0 = _mm_unpacklo_ps(r1, r0), t1 = _mm_unpacklo_ps(r3, r2);
    const __m128 t2 = _mm_unpackhi_ps(r1, r0), t3 = _mm_unpackhi_ps(r3, r2);
    // Lanes run through rows 1, 0, 3, 2, so col0 holds m[4], m[0], m[12], m[8] of the scalar form.
    const __m128 col0 = _mm_movelh_ps(t0, t1), col1 = _mm_movehl_ps(t1, t0);
    const __m128 col2 = _mm_movelh_ps(t2, t3), col3 = _mm_movehl_ps(t3, t2);
    // _mm_set_epi32 also takes the highest lane first, so these sign bits fall in lanes 1 and 3.
    // XOR with them negates without rounding.
    const __m128 oddNegative = _mm_castsi128_ps(_mm_set_epi32(int(0x80000000u), 0, int(0x80000000u), 0));
    const __m128 evenNegative = _mm_castsi128_ps(_mm_set_epi32(0, int(0x80000000u), 0, int(0x80000000u)));
    const __m128 x5 = _mm_shuffle_ps(last, last, _MM_SHUFFLE(1, 1, 3, 3));    // c5 c5 s5 s5
    const __m128 x4 = _mm_shuffle_ps(last, last, _MM_SHUFFLE(0, 0, 2, 2));    // c4 c4 s4 s4
    const __m128 x3 = _mm_shuffle_ps(lower, upper, _MM_SHUFFLE(3, 3, 3, 3));  // c3 c3 s3 s3
    const __m128 x2 = _mm_shuffle_ps(lower, upper, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 x1 = _mm_shuffle_ps(lower, upper, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 x0 = _mm_shuffle_ps(lower, upper, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 kk = _mm_set1_ps(k);
    const auto element = [&](__m128 sign, __m128 a, __m128 x, __m128 b, __m128 y, __m128 c, __m128 z) {
        const __m128 sum =
            _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_xor_ps(a, sign), x), _mm_mul_ps(_mm_xor_ps(b, sign), y)),
                       _mm_mul_ps(_mm_xor_ps(c, sign), z));
        return _mm_mul_ps(sum, kk);
    };
    // All inputs are in registers by now, so storing row by row is sound when out is this matrix.
    // Output row i uses every column but i.
    _mm_store_ps(&out.row[0].x, element(oddNegative, col1, x5, col2, x4, col3, x3));
    _mm_store_ps(&out.row[1].x, element(evenNegative, col0, x5, col2, x2, col3, x1));
    _mm_store_ps(&out.row[2].x, element(oddNegative, col0, x4, col1, x2, col3, x0));
    _mm_store_ps(&out.row[3].x, element(evenNegative, col0, x3, col1, x1, col2, x0));
#else
    const float r[16] = {
        (m[5] * c5 - m[6] * c4 + m[7] * c3) * k,   (-m[1] * c5 + m[2] * c4 - m[3] * c3) * k,
        (m[13] * s5 - m[14] * s4 + m[15] * s3) * k, (-m[9] * s5 + m[10] * s4 - m[11] * s3) * k,
        (-m[4] * c5 + m[6] * c2 - m[7] * c1) * k,  (m[0] * c5 - m[2] * c2 + m[3] * c1) * k,
        (-m[12] * s5 + m[14] * s2 - m[15] * s1) * k, (m[8] * s5 - m[10] * s2 + m[11] * s1) * k,
        (m[4] * c4 - m[5] * c2 + m[7] * c0) * k,   (-m[0] * c4 + m[1] * c2 - m[3] * c0) * k,
        (m[12] * s4 - m[13] * s2 + m[15] * s0) * k, (-m[8] * s4 + m[9] * s2 - m[11] * s0) * k,
        (-m[4] * c3 + m[5] * c1 - m[6] * c0) * k,  (m[0] * c3 - m[1] * c1 + m[2] * c0) * k,
        (-m[12] * s3 + m[13] * s1 - m[14] * s0) * k, (m[8] * s3 - m[9] * s1 + m[10] * s0) * k};
    for (int rr = 0; rr < 4; ++rr) out.row[rr] = Vector(r[rr * 4], r[rr * 4 + 1], r[rr * 4 + 2], r[rr * 4 + 3]);
#endif
    return true;
}

// aspect and nearZ - farZ are divisors and must not be 0.
void makePerspectiveDepth01(Matrix44& out, float fovY, float aspect, float nearZ, float farZ) {
    const float t = 1.0f / std::tan(fovY * 0.5f);
    Matrix44 perspective{};
    perspective[0] = Vector(t / aspect, 0, 0, 0);
    perspective[1] = Vector(0, t, 0, 0);
    perspective[2] = Vector(0, 0, (nearZ + farZ) / (nearZ - farZ), -1.0f);
    perspective[3] = Vector(0, 0, 2.0f * nearZ * farZ / (nearZ - farZ), 0);
    Matrix44 remap;
    remap.setIdentity();
    remap[2].z = 0.5f;
    remap[3].z = 0.5f;
    // Since [3][2] of the remap multiplies w, depth becomes 0.5 z + 0.5 w ahead of the divide.
    // With near 1 and far 3, view z = -1 gives z = -1, w = 1 and depth 0; view z = -3 gives z = 3,
    // w = 3 and depth 1.
    remap.multiply(out, perspective);  // the perspective applies first
}

void makeLookAtRH(Matrix44& out, const Vector& eye, const Vector& target, const Vector& up) {
    Vector f, s, x, y;
    Vector(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f).normalize3(f);
    // up must not be parallel to the view direction: the cross product would be zero and leave no
    // x axis to normalise.
    f.cross3(s, up);
    s.normalize3(x);
    // x and f are perpendicular unit vectors, so y needs no normalising.
    x.cross3(y, f);
    const auto dot = [](const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // The axes go into columns, the transpose of a camera's own matrix, since this is its inverse;
    // -f makes the camera look down -Z. With eye (0, 0, 5), the origin as target and up +Y, row 3
    // is (0, 0, -5, 1), which takes the eye to the origin.
    out[0] = Vector(x.x, y.x, -f.x, 0.0f);
    out[1] = Vector(x.y, y.y, -f.y, 0.0f);
    out[2] = Vector(x.z, y.z, -f.z, 0.0f);
    out[3] = Vector(-dot(x, eye), -dot(y, eye), dot(f, eye), 1.0f);
}

void makeOrthoDepth01(Matrix44& out, float l, float r, float b, float t, float n, float f) {
    // glOrtho's z row is -2 / (f - n) and -(f + n) / (f - n); the remap halves and shifts it.
    out[0] = Vector(2.0f / (r - l), 0, 0, 0);
    out[1] = Vector(0, 2.0f / (t - b), 0, 0);
    // w stays 1 here, so the remap's shift is a constant 0.5. With n = 1 and f = 3 both z terms
    // are -0.5: view z = -1 gives 0 and z = -3 gives 1.
    out[2] = Vector(0, 0, 0.5f * (-2.0f / (f - n)), 0);
    out[3] = Vector(-(r + l) / (r - l), -(t + b) / (t - b), 0.5f * (-(f + n) / (f - n)) + 0.5f, 1.0f);
}

}  // namespace Varn::Kiva::Engine::Math
