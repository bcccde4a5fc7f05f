#include "HermiteCurve.h"

#include "../Utility.h"

#include <cmath>

namespace vireo::effect::KaxControl::Controls {

namespace {

Vector lanes(const Vector& a, float sa, const Vector& b, float sb) {
    return Vector(a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb);
}

// x, y, z length through a reciprocal square root refined by one Newton step; w scaled alike.
Vector unit(const Vector& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(squared > 0.0f)) return v;
    float r = 1.0f / std::sqrt(squared);
    r = r * (1.5f - 0.5f * squared * r * r);
    return Vector(v.x * r, v.y * r, v.z * r, v.w * r);
}

// (p1 - p0) x 3 / length, with no chord term for a segment of length 0.
Vector chord(const Vector& p0, const Vector& p1, float length) {
    if (length == 0.0f) return Vector(0, 0, 0, 0);
    return lanes(p1, 3.0f / length, p0, -3.0f / length);
}

}  // namespace

Vector hermiteInterpolate(const Vector& p0, const Vector& p1, const Vector& m0, const Vector& m1, float s) {
    // The shared basis orders its columns p0, m0, m1, p1.
    float basis[16];
    hermiteBasis(basis);
    const float powers[4] = {s * s * s, s * s, s, 1.0f};
    float weights[4] = {0, 0, 0, 0};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) weights[column] += powers[row] * basis[4 * row + column];
    }
    return lanes(lanes(p0, weights[0], p1, weights[3]), 1.0f, lanes(m0, weights[1], m1, weights[2]), 1.0f);
}

void HermiteCurve::clear() { *this = HermiteCurve{}; }

void HermiteCurve::computeTangents() {
    if (count < 2 || !points || !tangents || !lengths) return;
    for (std::int32_t i = 1; i + 1 < count; ++i) {
        const Vector a = unit(lanes(point(i + 1), 1.0f, point(i), -1.0f));
        const Vector b = unit(lanes(point(i - 1), 1.0f, point(i), -1.0f));
        tangent(i) = unit(lanes(a, 1.0f, b, -1.0f));
    }
    // Both ends read their neighbour's tangent: computed before either end is written.
    const Vector start = startTangent(), end = endTangent();
    tangent(0) = start;
    tangent(count - 1) = end;
}

Vector HermiteCurve::startTangent() const {
    const Vector neighbour = count > 2 ? tangent(1) : Vector(0, 0, 0, 0);
    return lanes(lanes(chord(point(0), point(1), length(0)), 1.0f, neighbour, -1.0f), 0.5f, neighbour, 0.0f);
}

Vector HermiteCurve::endTangent() const {
    const Vector neighbour = count > 2 ? tangent(count - 2) : Vector(0, 0, 0, 0);
    return lanes(lanes(chord(point(count - 2), point(count - 1), length(count - 2)), 1.0f, neighbour, -1.0f), 0.5f,
                 neighbour, 0.0f);
}

Vector HermiteCurve::evaluate(std::int32_t segment, float s) const {
    const float l = length(segment);
    return hermiteInterpolate(point(segment), point(segment + 1), lanes(tangent(segment), l, tangent(segment), 0.0f),
                              lanes(tangent(segment + 1), l, tangent(segment + 1), 0.0f), s);
}

}  // namespace vireo::effect::KaxControl::Controls
