/*
 * Two independent, stateless helpers work on the x, y and z lanes alone and set w themselves, 1
 * for a point and 0 for a direction.
 */
#include <Kiva/Engine/Common/Math/Geometry.h>

#include <Kiva/Engine/Common/Math/MathLocal.h>

namespace Varn::Kiva::Engine::Math {

Vector closestPointOnSegment(const Vector& p, const Vector& a, const Vector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float len2 = dx * dx + dy * dy + dz * dz;
    if (len2 <= 0.0f) return Vector(a.x, a.y, a.z, 1.0f);
    // With a = (0, 0, 0), b = (4, 0, 0) and p = (6, 3, 0), t is 24 / 16 = 1.5, clamped to 1, so b
    // is returned.
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Vector(a.x + t * dx, a.y + t * dy, a.z + t * dz, 1.0f);
}

Vector triangleNormal(const Vector& p0, const Vector& p1, const Vector& p2) {
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const float r = detail::refinedRsqrt(nx * nx + ny * ny + nz * nz);
    return Vector(nx * r, ny * r, nz * r, 0.0f);
}

}  // namespace Varn::Kiva::Engine::Math
