/*
 * Builds, combines and converts rotations held as quaternions. The Euler and matrix conversions
 * follow the row-vector convention, so product order and the signs of the off-diagonal differences
 * belong together and must change together. Nothing here normalises a result, so unit inputs are
 * the caller's part.
 */
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cmath>

namespace Varn::Kiva::Engine::Math {

Quaternion Quaternion::slerp(const Quaternion& from, const Quaternion& to, float factor) {
    float cosine = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    // Opposite signs name the same rotation; going the short way also keeps the sine
    // below away from zero at cosine -1.
    float sign = 1.0f;
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float a = 1.0f - factor;
    float b = factor;
    // Near cosine 1 the sine below approaches zero, so the linear weights are kept; this also
    // keeps a cosine rounded above 1 out of acos. At cosine 0 and factor 0.5 both weights become
    // sin(45 degrees) / 1 = 0.7071.
    if (cosine < 0.999f) {
        const float angle = std::acos(cosine);
        const float inverseSine = 1.0f / std::sin(angle);
        a = std::sin(a * angle) * inverseSine;
        b = std::sin(b * angle) * inverseSine;
    }
    // Only the weight of `to` carries the sign, so factor 1 may return -to, which is the same
    // rotation.
    b *= sign;
    return Quaternion(a * from.x + b * to.x, a * from.y + b * to.y, a * from.z + b * to.z, a * from.w + b * to.w);
}

Quaternion Quaternion::multiply(const Quaternion& o) const {
    return Quaternion(w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                      w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z);
}

Quaternion Quaternion::fromEuler(float ax, float ay, float az) {
    const Quaternion qx(std::sin(ax * 0.5f), 0, 0, std::cos(ax * 0.5f));
    const Quaternion qy(0, std::sin(ay * 0.5f), 0, std::cos(ay * 0.5f));
    const Quaternion qz(0, 0, std::sin(az * 0.5f), std::cos(az * 0.5f));
    // The rightmost factor acts first, so this order gives X, then Y, then Z.
    return qz.multiply(qy).multiply(qx);
}

Quaternion& Quaternion::fromEuler(Quaternion& out, const Vector& angles) {
    return out = fromEuler(angles.x, angles.y, angles.z);
}

Quaternion Quaternion::fromAxisAngle(float angle, const Vector& axis) {
    const float s = std::sin(angle * 0.5f);
    return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

Quaternion Quaternion::fromAngleY(float angle) { return Quaternion(0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f)); }

Quaternion Quaternion::fromMatrix(const Matrix44& m) {
    // Rows are the transposed column-vector rotation, so the off-diagonal pairs swap.
    const float trace = m[0].x + m[1].y + m[2].z;
    Quaternion q;
    // The trace is 4w² - 1, so this branch means |w| > 0.5 and a divisor well away from zero;
    // identity has trace 3, s = 4 and w = 1. The other branches divide by the largest of x, y and
    // z for the same reason: a half turn about X has diagonal 1, -1, -1, giving s = 4 and x = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q = Quaternion((m[1].z - m[2].y) / s, (m[2].x - m[0].z) / s, (m[0].y - m[1].x) / s, 0.25f * s);
    } else if (m[0].x > m[1].y && m[0].x > m[2].z) {
        const float s = std::sqrt(1.0f + m[0].x - m[1].y - m[2].z) * 2.0f;  // 4x
        q = Quaternion(0.25f * s, (m[0].y + m[1].x) / s, (m[2].x + m[0].z) / s, (m[1].z - m[2].y) / s);
    } else if (m[1].y > m[2].z) {
        const float s = std::sqrt(1.0f + m[1].y - m[0].x - m[2].z) * 2.0f;  // 4y
        q = Quaternion((m[0].y + m[1].x) / s, 0.25f * s, (m[1].z + m[2].y) / s, (m[2].x - m[0].z) / s);
    } else {
        const float s = std::sqrt(1.0f + m[2].z - m[0].x - m[1].y) * 2.0f;  // 4z
        q = Quaternion((m[2].x + m[0].z) / s, (m[1].z + m[2].y) / s, 0.25f * s, (m[0].y - m[1].x) / s);
    }
    return q;
}

Vector Quaternion::rotateVector(const Vector& v) const {
    // The conjugate stands in for the inverse, so a quaternion of length 2 would also scale v by
    // 4.
    const Quaternion r = multiply(Quaternion(v.x, v.y, v.z, 0.0f)).multiply(conjugate());
    return Vector(r.x, r.y, r.z, v.w);
}

}  // namespace Varn::Kiva::Engine::Math
