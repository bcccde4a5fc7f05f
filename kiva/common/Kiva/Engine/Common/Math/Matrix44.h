// Matrix44: four rows of Math::Vector with row vectors (a point p maps to p x M); rows 0-2
// are the X, Y and Z axes and row 3 the translation. Angles are radians. Every operation
// with an out argument lets it be the same object as an input and returns it; the rotation
// makers write all sixteen elements. None allocates, locks or reports; the ...Aligned forms
// assert 16-byte aligned operands and compute what their twins do.
#pragma once

#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

// The transform is defined here so that callers inline it (out of line, the call cost as
// much as its eight operations).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>
#define VIREO_MATH_SSE 1
#else
#define VIREO_MATH_SSE 0
#endif

namespace Varn::Kiva::Engine::Math {

struct Quaternion;

struct alignas(16) Matrix44 {
    Vector row[4];

    Vector& operator[](int i) { return row[i]; }
    const Vector& operator[](int i) const { return row[i]; }

    void setIdentity();
    // Right-handed rotations in row-vector form; positive Y turns +Z toward +X.
    void makeRotationX(float angle);
    void makeRotationY(float angle);
    void makeRotationZ(float angle);
    // Rotation about a unit axis (not normalised here).
    void makeRotationAxis(float angle, const Vector& axis);
    // The same makers writing into out; angles' w is not read.
    static Matrix44& makeRotationZ(Matrix44& out, float angle) { return out.makeRotationZ(angle), out; }
    static Matrix44& makeRotationAxis(Matrix44& out, float angle, const Vector& axis) {
        return out.makeRotationAxis(angle, axis), out;
    }
    static Matrix44& makeRotationEuler(Matrix44& out, const Vector& angles) {
        return out.makeRotationEuler(angles.x, angles.y, angles.z), out;
    }
    static Matrix44& makeRotationEulerAligned(Matrix44& out, const Vector& angles);
    static Matrix44& makeRotationQuaternion(Matrix44& out, const Quaternion& q) {
        return out.makeRotationQuaternion(q), out;
    }
    static Matrix44& makeRotationQuaternionAligned(Matrix44& out, const Quaternion& q);
    // About X by ax first, then Y, then Z: makeRotationX (ax) x makeRotationY (ay) x
    // makeRotationZ (az). Row 3 = (0, 0, 0, 1).
    void makeRotationEuler(float ax, float ay, float az);
    // Rotation of a unit quaternion; row 3 = (0, 0, 0, 1).
    void makeRotationQuaternion(const Quaternion& q);
    // Diagonal (s.x, s.y, s.z, 1).
    void makeScaling(const Vector& s);
    void transpose(Matrix44& out) const;

    // out = identity with row 3 = (v.x, v.y, v.z, 1).
    static void makeTranslation(Matrix44& out, const Vector& v);
    // Row 3 = (v.x, v.y, v.z, 1); rows 0-2 untouched.
    void setTranslation(const Vector& v);
    Matrix44& copy(const Matrix44& source) { return *this = source; }
    Matrix44& copyFrom(const Matrix44& source);  // this aligned
    Matrix44& copyOut(Matrix44& out) const { return out = *this; }
    // out = m with rows 0, 1 and 2 times scale x, y and z (all four lanes); row 3 copied.
    static void scaleAxes(Matrix44& out, const Matrix44& m, const Vector& scale);

    // out = v x this on all four lanes ((y row1 + x row0) + z row2 + w row3).
    Vector& transformVector(Vector& out, const Vector& v) const;
    Vector& transformVectorAligned(Vector& out, const Vector& v) const;
    // out = v.x row0 + v.y row1 + v.z row2: no translation, w from the same sum.
    void transformDirection(Vector& out, const Vector& v) const;
    // As transformDirection, then out.w = 0.
    void transformDirectionW0(Vector& out, const Vector& v) const;
    // out = p.x row0 + p.y row1 + p.z row2 + row3 on all four lanes; p.w is not read.
    void transformPoint(Vector& out, const Vector& p) const;
    // out = other x this: each row of other transformed by this (other applies first).
    Matrix44& multiply(Matrix44& out, const Matrix44& other) const;
    // Inverse of a rotation-plus-translation matrix: transposed rotation (w 0) and
    // translation row -(t.r0, t.r1, t.r2) with this row 3's w.
    void inverseRigid(Matrix44& out) const;
    // Inverse of an affine matrix (fourth column not read) through the cofactors of the
    // 3x3 part and a refined reciprocal of the determinant; w of rows 0-2 become 0 and of
    // row 3 becomes 1. A singular matrix gives non-finite entries: callers check first.
    Matrix44& inverseAffine(Matrix44& out) const;
    // Inverse of a general 4x4 matrix (fourth column included) by cofactors; false, with NaN
    // in all sixteen elements of out, when the determinant is 0 or not finite.
    bool inverseGeneral(Matrix44& out) const;
    // Sets the fourth column to (0, 0, 0, 1).
    void clearLastColumn();

    // True when no entry is infinite or NaN and [3][3] equals 1.
    bool isFinite() const;

    // out = the rotation of unit quaternion q (rows 0-2, w 0) with row 3 = (t.x, t.y, t.z, 1).
    static void makeFromQuaternionTranslation(Matrix44& out, const Quaternion& q, const Vector& t);
    // The unit quaternion of rows 0-2, taken as a pure rotation (no scale).
    void toQuaternion(Quaternion& out) const;
    // The angles (ax, ay, az, 0) that makeRotationEuler turns back into rows 0-2 of this
    // rotation, which must be pure (a scale changes the answer). When [2][2] < 0 the triple
    // found has |ay| > pi/2 (a half turn about Y reads (0, pi, 0)); it still rebuilds the
    // same matrix.
    Vector& toEuler(Vector& out) const;
    Vector& toEulerAligned(Vector& out) const;
};

// out = the rotation turning unit `from` onto unit `to` along the shortest arc, through the
// unit quaternion (from x to / s, s / 2) with s = sqrt(2 + 2 from.to). Not finite when the
// two are opposite; callers check with Matrix44::isFinite.
void shortestArcRotation(Matrix44& out, const Vector& from, const Vector& to);

// The right-handed perspective with t = cot(fovY / 2) ([0][0] = t / aspect, [1][1] = t,
// [2][2] = (near + far) / (near - far), [2][3] = -1, [3][2] = 2 near far / (near - far))
// times the depth remap (identity with [2][2] = [3][2] = 0.5): view depth runs from 0 at
// near to 1 at far.
void makePerspectiveDepth01(Matrix44& out, float fovY, float aspect, float nearZ, float farZ);

// The right-handed look-at: f = normalize(target - eye), x = normalize(f x up), y = x x f; a
// point p maps to (x.(p - eye), y.(p - eye), -f.(p - eye), 1).
void makeLookAtRH(Matrix44& out, const Vector& eye, const Vector& target, const Vector& up);

// The orthographic projection of the box l..r, b..t, -n..-f with depth -1..1, times the
// depth remap: view depth n maps to 0 and f to 1.
void makeOrthoDepth01(Matrix44& out, float l, float r, float b, float t, float n, float f);

inline Vector& Matrix44::transformVector(Vector& out, const Vector& v) const {
#if VIREO_MATH_SSE
    // The same products and sums in the same order as the scalar form, four lanes at once:
    // both give the same bits (no fused multiply-add on either path).
    const __m128 x = _mm_set1_ps(v.x), y = _mm_set1_ps(v.y), z = _mm_set1_ps(v.z), w = _mm_set1_ps(v.w);
    __m128 r = _mm_add_ps(_mm_mul_ps(y, _mm_load_ps(&row[1].x)), _mm_mul_ps(x, _mm_load_ps(&row[0].x)));
    r = _mm_add_ps(r, _mm_mul_ps(z, _mm_load_ps(&row[2].x)));
    r = _mm_add_ps(r, _mm_mul_ps(w, _mm_load_ps(&row[3].x)));
    _mm_store_ps(&out.x, r);
#else
    const float x = v.x, y = v.y, z = v.z, w = v.w;
    const Vector &r0 = row[0], &r1 = row[1], &r2 = row[2], &r3 = row[3];
    out =
        Vector(((y * r1.x + x * r0.x) + z * r2.x) + w * r3.x, ((y * r1.y + x * r0.y) + z * r2.y) + w * r3.y,
               ((y * r1.z + x * r0.z) + z * r2.z) + w * r3.z, ((y * r1.w + x * r0.w) + z * r2.w) + w * r3.w);
#endif
    return out;
}

}  // namespace Varn::Kiva::Engine::Math
