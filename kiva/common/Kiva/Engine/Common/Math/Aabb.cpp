/*
 * Computes boxes lane by lane from minima and maxima. extend and merge finish both results before
 * writing out, which lets out be the box itself, and transform relies on this while it grows its
 * result point by point.
 */
#include <Kiva/Engine/Common/Math/Aabb.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace Varn::Kiva::Engine::Math {

namespace {

// minps / maxps: a < b ? a : b, so an unordered lane yields b.
Vector laneMin(const Vector& a, const Vector& b) {
    Vector r;
    for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? a[i] : b[i];
    return r;
}

Vector laneMax(const Vector& a, const Vector& b) {
    Vector r;
    for (int i = 0; i < 4; ++i) r[i] = a[i] > b[i] ? a[i] : b[i];
    return r;
}

Vector sum(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }

Vector scaled(const Vector& v, float s) { return Vector(v.x * s, v.y * s, v.z * s, v.w * s); }

}  // namespace

void Aabb::extend(Aabb& out, const Vector& p) const {
    // A NaN in p replaces both bounds of its lane, and the next point replaces the NaN: 0..1
    // extended by NaN and then by 5 becomes 5..5.
    const Vector lo = laneMin(min, p);
    const Vector hi = laneMax(max, p);
    out.min = lo;
    out.max = hi;
}

void Aabb::merge(Aabb& out, const Aabb& other) const {
    const Vector lo = laneMin(min, other.min);
    const Vector hi = laneMax(max, other.max);
    out.min = lo;
    out.max = hi;
}

void Aabb::transform(Aabb& out, const Matrix44& m) const {
    // With x from 1 to 3, e.x is 2, so adding 2 * row 0 to the transformed min reaches the corner
    // at max.x. The seven sums and the start point a make eight corners.
    const Vector e(max.x - min.x, max.y - min.y, max.z - min.z, 0.0f);
    Vector a;
    m.transformPoint(a, min);
    const Vector ex = scaled(m.row[0], e.x);
    const Vector ey = scaled(m.row[1], e.y);
    const Vector ez = scaled(m.row[2], e.z);
    const Vector corners[7] = {
        sum(a, ex), sum(a, ey), sum(a, ez), sum(sum(a, ex), ey), sum(sum(a, ex), ez), sum(sum(a, ey), ez),
        sum(sum(sum(a, ex), ey), ez),
    };
    Aabb r;
    r.set(a, a);
    for (const Vector& c : corners) r.extend(r, c);
    out = r;
}

void Aabb::size(Vector& out) const {
    out = Vector(max.x - min.x, max.y - min.y, max.z - min.z, max.w - min.w);
}

bool Aabb::contains(const Vector& p) const {
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z && p.z <= max.z;
}

}  // namespace Varn::Kiva::Engine::Math
