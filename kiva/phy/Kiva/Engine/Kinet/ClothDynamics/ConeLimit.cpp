/*
 * Splits the direction from pivot to point into components along the three parent-rotated axes,
 * clamps the Y and Z components against limits.y and limits.z, and rebuilds the direction at the
 * old distance.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ConeLimit.h>

#include <cmath>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

Vector ApplyConeLimit(const LinkAngleLimit& limit, const Matrix44& parentRows, const Vector& pivot,
                      const Vector& point) {
    Vector a(point.x - pivot.x, point.y - pivot.y, point.z - pivot.z, point.w - pivot.w);
    const float c = std::sqrt(Dot4(a, a));
    // Too short to normalise, so a point at the pivot is returned as it came.
    if (c <= 1e-6f) return point;
    a = Normalize4(a);
    Vector t, h, m;
    parentRows.transformDirection(t, limit.axisX);
    parentRows.transformDirection(h, limit.axisY);
    parentRows.transformDirection(m, limit.axisZ);
    float b = Dot4(a, t), d = Dot4(a, h), hh = Dot4(a, m);
    const float g2 = 1.0f - d * d, k2 = 1.0f - hh * hh;
    const float g = g2 < 0.0f ? 0.0f : std::sqrt(g2);
    float k = k2 < 0.0f ? 0.0f : std::sqrt(k2);
    // k takes b's sign here because the next test may overwrite b with 1.
    if (b < 0.0f) k = -k;
    bool changed = false;
    const float limit1 = limit.limits.y, limit2 = limit.limits.z;
    // With limit1 0.8, b 0.6, d 0.8 and hh 0, g is 0.6, so d shrinks to sqrt(1 - 0.64) = 0.6 and
    // mm becomes 0.8.
    if (limit1 > (b >= 0.0f ? g : -g)) {
        // A limit of zero or more rules out the rear half, so mm is rebuilt in front; a negative
        // limit leaves b behind.
        if (b < 0.0f && limit1 >= 0.0f) b = 1.0f;
        changed = true;
        d = std::copysign(std::sqrt(std::fmax(1.0f - limit1 * limit1, 0.0f)), d);
    }
    if (limit2 > k) {
        if (b < 0.0f && limit2 >= 0.0f) b = 1.0f;
        changed = true;
        hh = std::copysign(std::sqrt(std::fmax(1.0f - limit2 * limit2, 0.0f)), hh);
    }
    if (!changed) return point;
    float mm = std::sqrt(std::fmax(1.0f - d * d - hh * hh, 0.0f));
    if (b < 0.0f) mm = -mm;
    return Vector(pivot.x + c * (mm * t.x + d * h.x + hh * m.x), pivot.y + c * (mm * t.y + d * h.y + hh * m.y),
                  pivot.z + c * (mm * t.z + d * h.z + hh * m.z), pivot.w + c * (mm * t.w + d * h.w + hh * m.w));
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
