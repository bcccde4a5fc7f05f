/*
 * Converts rotations between angles, matrix rows and quaternions with functions that share no
 * state. EulerRows draws its sines and cosines from SinCos, while AnglesFromRows, which goes the
 * other way, uses the standard library's. QuaternionFromRows takes its roots from RefinedSqrt, and
 * RowsFromQuaternion undoes it for unit quaternions; neither normalises its input.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>

#include <cmath>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

void SinCos(float angle, float& sine, float& cosine) {
    // q counts quarter turns to the nearest one, which leaves r within about pi/4 of zero, where
    // the short polynomials hold. For 3.0, q is 2 and r about -0.1416, so case 2 gives sine 0.1411
    // and cosine -0.99.
    const float q = std::nearbyint(angle * 0.63661975f);
    const float r = angle - q * 1.5707963f - q * 7.54979e-8f;
    const float r2 = r * r;
    const float s = r + r * r2 * (-0.16666652f + r2 * (0.008332076f + r2 * -0.0001950727f));
    const float c = 1.0f + r2 * (-0.49999902f + r2 * (0.041656695f + r2 * -0.0013602249f));
    // The quadrant from an exact remainder: an infinite or NaN angle (resource data) gives NaN
    // results rather than an out-of-range conversion.
    const float m = std::fmod(q, 4.0f);
    // A negative remainder moves up by 4: q = -1 becomes quadrant 3, with sine -c and cosine s.
    // NaN fails both comparisons and takes 0, while r carries the NaN into both results.
    const int quadrant = m >= 0.0f ? int(m) : m < 0.0f ? int(m + 4.0f) : 0;
    switch (quadrant) {
    case 0: sine = s, cosine = c; break;
    case 1: sine = c, cosine = -s; break;
    case 2: sine = -s, cosine = -c; break;
    default: sine = -c, cosine = s; break;
    }
}

float RefinedSqrt(float v) {
    if (v <= 0.0f) return 0.0f;
    float r = 1.0f / std::sqrt(v);  // the estimate
    r = r * (1.5f - 0.5f * v * r * r);
    return v * r;
}

Matrix44 EulerRows(const Vector& a) {
    float sx, cx, sy, cy, sz, cz;
    SinCos(a.x, sx, cx);
    SinCos(a.y, sy, cy);
    SinCos(a.z, sz, cz);
    Matrix44 m;
    m[0] = Vector(cy * cz, cy * sz, -sy, 0);
    m[1] = Vector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0);
    m[2] = Vector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0);
    m[3] = Vector(0, 0, 0, 1);
    return m;
}

Vector QuaternionFromRows(const Matrix44& m) {
    const float trace = m[0].x + m[1].y + m[2].z;
    Vector q;
    // For a rotation, the component each branch divides by is at least about 0.5, so f stays
    // small. A half turn about x has trace -1 and gives (1, 0, 0, 0).
    if (trace > 0.0f) {
        const float w = RefinedSqrt(trace + 1.0f) * 0.5f;
        const float f = 0.25f / w;
        q = Vector((m[1].z - m[2].y) * f, (m[2].x - m[0].z) * f, (m[0].y - m[1].x) * f, w);
    } else if (m[0].x >= m[1].y && m[0].x >= m[2].z) {
        const float x = RefinedSqrt(m[0].x - m[1].y - m[2].z + 1.0f) * 0.5f;
        const float f = 0.25f / x;
        q = Vector(x, (m[0].y + m[1].x) * f, (m[2].x + m[0].z) * f, (m[1].z - m[2].y) * f);
    } else if (m[1].y >= m[2].z) {
        const float y = RefinedSqrt(m[1].y - m[0].x - m[2].z + 1.0f) * 0.5f;
        const float f = 0.25f / y;
        q = Vector((m[0].y + m[1].x) * f, y, (m[1].z + m[2].y) * f, (m[2].x - m[0].z) * f);
    } else {
        const float z = RefinedSqrt(m[2].z - m[0].x - m[1].y + 1.0f) * 0.5f;
        const float f = 0.25f / z;
        q = Vector((m[2].x + m[0].z) * f, (m[1].z + m[2].y) * f, z, (m[0].y - m[1].x) * f);
    }
    return q;
}

Matrix44 RowsFromQuaternion(const Vector& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix44 m;
    m[0] = Vector(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0);
    m[1] = Vector(2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0);
    m[2] = Vector(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0);
    m[3] = Vector(0, 0, 0, 1);
    return m;
}

Vector AnglesFromRows(const Matrix44& m) {
    const float s = m[2].z >= 0.0f ? 1.0f : -1.0f;
    const float y = std::atan2(-m[0].z, s * std::sqrt(m[0].x * m[0].x + m[0].y * m[0].y));
    const float z = std::atan2(s * m[0].y, s * m[0].x);
    // v is row 2 as EulerRows builds it for x = 0, so its dot products with rows 1 and 2 are sin x
    // and cos x.
    const Vector v(std::sin(y) * std::cos(z), std::sin(y) * std::sin(z), std::cos(y), 0);
    const float d1 = v.x * m[1].x + v.y * m[1].y + v.z * m[1].z;
    const float d2 = v.x * m[2].x + v.y * m[2].y + v.z * m[2].z;
    return Vector(std::atan2(d1, d2), y, z, 0);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
