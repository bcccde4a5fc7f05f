/*
 * Small vector helpers for triangles, quads and segments. The inside tests take points relative to
 * the tested point, so they test the origin, and they need a normal that matches the winding of
 * those points.
 */
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Layout {
namespace {

float Dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector Sub(const Vector& a, const Vector& b) {
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

// The cross product of two corners seen from the origin points along the normal when the origin is
// on the inner side of the edge.
bool EdgeInside(const Vector& a, const Vector& b, const Vector& normal) {
    Vector c;
    a.cross3(c, b);
    return Dot3(c, normal) >= 0.0f;
}

}  // namespace

void TriangleNormal(const Vector& p0, const Vector& p1, const Vector& p2, Vector& out) {
    Vector n;
    Sub(p1, p0).cross3(n, Sub(p2, p0));
    // A zero vector cannot be normalised, so collinear points hand it on unchanged.
    if (Dot3(n, n) > 0.0f)
        n.normalize3Fast(out);
    else
        out = n;
}

bool IsOriginInTriangle(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& normal) {
    return EdgeInside(p0, p1, normal) && EdgeInside(p1, p2, normal) && EdgeInside(p2, p0, normal);
}

bool IsOriginInQuad(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, const Vector& normal) {
    return EdgeInside(p0, p1, normal) && EdgeInside(p1, p2, normal) && EdgeInside(p2, p3, normal) &&
           EdgeInside(p3, p0, normal);
}

void ClosestPointOnSegment(const Vector& a, const Vector& b, const Vector& p, Vector& out) {
    const Vector d = Sub(b, a);
    const float dd = Dot3(d, d);
    // Catches a zero length before the division, and a NaN with it.
    if (!(dd > 0.0f)) {
        out = a;
        return;
    }
    // The share of the way from a to b: a = (0,0,0), b = (4,0,0), p = (1,3,0) give 4 / 16 = 0.25,
    // so the nearest point is (1,0,0).
    const float t = Dot3(d, Sub(p, a)) / dd;
    if (t < 0.0f)
        out = a;
    else if (t > 1.0f)
        out = b;
    else
        out = Vector(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z, a.w + t * d.w);
}

float DistanceToSegment(const Vector& a, const Vector& b, Vector& out) {
    ClosestPointOnSegment(a, b, Vector(0.0f, 0.0f, 0.0f, 0.0f), out);
    return std::sqrt(Dot3(out, out));
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
