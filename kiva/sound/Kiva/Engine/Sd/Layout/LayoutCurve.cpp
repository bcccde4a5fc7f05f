/*
 * Turns an x into a y from a small table of points with rising x. A search finds the span that
 * holds x, arguments outside the table take the y of the nearest end, and the rest goes to a
 * linear or a quadratic piece. The stored mode decides which of the two evaluations EvaluateByMode
 * runs.
 */
#include <Kiva/Engine/Sd/Layout/LayoutCurve.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Layout {

// The caller must supply the points with rising x: they are not sorted or checked here, and the
// search depends on it.
void LayoutCurve::SetPoints(const CurvePoint* points, std::int32_t count, std::uint8_t mode) {
    if (count > kMaxPoints) count = kMaxPoints;
    if (count < 0 || !points) count = 0;
    for (std::int32_t i = 0; i < count; ++i) points_[i] = points[i];
    count_ = count;
    mode_ = mode;
}

// The negated comparison lets a NaN run past every point, so it evaluates to the last y.
std::int32_t LayoutCurve::FirstAtOrAbove(float x) const {
    std::int32_t i = 0;
    while (i < count_ && !(x <= points_[i].x)) ++i;
    return i;
}

float LayoutCurve::Linear(std::int32_t a, std::int32_t b, float x) const {
    const CurvePoint& p0 = points_[a];
    const CurvePoint& p1 = points_[b];
    // Two points with the same x form a step; taking the right one's y avoids a division by zero.
    if (p1.x == p0.x) return p1.y;
    const float along = x - p0.x;
    const float width = p1.x - p0.x;
    const float rise = p1.y - p0.y;
    const float ratio = along / width;
    return p0.y + ratio * rise;
}

float LayoutCurve::Evaluate(float x) const {
    if (count_ <= 0) return 0.0f;
    const std::int32_t i = FirstAtOrAbove(x);
    if (i == count_) return points_[count_ - 1].y;
    if (i == 0) return points_[0].y;
    return Linear(i - 1, i, x);
}

// Every intermediate goes through a float variable, so the result does not depend on the
// precision the compiler keeps in registers.
float LayoutCurve::Quadratic(std::int32_t a, std::int32_t b, std::int32_t c, float x) const {
    const float xa = points_[a].x, xb = points_[b].x, xc = points_[c].x;
    // The difference of the two spans: x values 0, 1, 3 give k = 1, evenly spaced ones give 0.
    const float k = xa - 2.0f * xb + xc;
    float t;
    // With even spacing the equation for t has no square term and is solved directly, as a
    // division by k would fail. Points 0, 1, 2 at x = 1 give t = 1 / 2.
    if (k <= 0.001f) {
        const float num = 2.0f * x - xa - xb;
        const float den = xc - xa;
        t = num / den;
    } else {
        // Solves the quadratic for the t at which the spline passes x. Points 0, 1, 3 at x = 1: d
        // = 1, s = -1, disc = 2, so t = 0.414.
        const float d = xb - xa;
        const float d2 = d * d;
        const float s = xa + xb - 2.0f * x;
        const float sk = s * k;
        const float disc = d2 - sk;
        const float root = std::sqrt(disc);
        const float num = root - d;
        t = num / k;
    }
    const float u = 1.0f - t;
    // The three weights add up to 1: t = 0.5 gives 0.125, 0.75 and 0.125. At t = 0 the curve is
    // halfway between points a and b, at t = 1 halfway between b and c, which is where
    // neighbouring pieces meet.
    const float wa = 0.5f * u * u;
    const float tu = t * u;
    const float wb = tu + 0.5f;
    const float wc = 0.5f * t * t;
    const float ya = wa * points_[a].y;
    const float yb = wb * points_[b].y;
    const float yc = wc * points_[c].y;
    const float sum = ya + yb;
    return sum + yc;
}

float LayoutCurve::EvaluateSmooth(float x) const {
    if (count_ <= 0) return 0.0f;
    const std::int32_t i = FirstAtOrAbove(x);
    if (i == count_) return points_[count_ - 1].y;
    if (i == 0) return points_[0].y;
    const float half = (points_[i].x - points_[i - 1].x) * 0.5f;
    const float middle = points_[i - 1].x + half;
    if (i == 1) {
        // A two-point curve has no third point for the quadratic piece: it stays linear.
        if (x <= middle || count_ < 3) return Linear(0, 1, x);
        return Quadratic(0, 1, 2, x);
    }
    // Each quadratic piece runs from the middle of one span to the middle of the next, so the left
    // half of a span belongs to the piece centred on its left point.
    if (x <= middle) return Quadratic(i - 2, i - 1, i, x);
    // The right half of the last span is linear, so the curve ends exactly in the last point.
    if (i == count_ - 1) return Linear(i - 1, i, x);
    return Quadratic(i - 1, i, i + 1, x);
}

float LayoutCurve::EvaluateByMode(float x) const {
    switch (mode_) {
        case 0: return Evaluate(x);
        case 1: return EvaluateSmooth(x);
        default: return 0.0f;
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
