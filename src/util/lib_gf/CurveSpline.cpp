/*
 * Builds interpolating curves from samples and finds the curve parameter nearest to a point. A
 * sample set is stored with its end and central differences in one block, from which evaluation
 * picks a segment by binary search and blends it as a cubic Hermite. The 3-D curve runs three such
 * splines over equal counts and positions, so one index or parameter is valid on x, y and z alike.
 * The nearest search uses straight chords twice: between samples, then between points inside the
 * winning segment.
 */
#include <cfloat>
#include <cmath>

#include <plat/os/Process.h>
#include <util/lib_gf/Curve.h>

#include "CurveLocal.h"

namespace Gf {

CurveSpline::CurveSpline(const float* values, std::int32_t n) {
    if (n <= 1) {
        const float x = 0.0f;
        const float y = (n == 1 && values != nullptr) ? values[0] : 0.0f;
        setSamples(&x, &y, 1);
        return;
    }
    float* positions = new float[n];
    const float step = 1.0f / static_cast<float>(n - 1);
    float x = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        positions[i] = x;
        x += step;  // summed in single precision: the last position may miss 1 by a few bits
    }
    setSamples(positions, values, n);
    delete[] positions;
}

CurveSpline::~CurveSpline() { delete[] dx; }

void CurveSpline::setSamples(const float* xsIn, const float* ysIn, std::int32_t n) {
    const float zero = 0.0f;
    if (n < 1 || xsIn == nullptr || ysIn == nullptr) {
        xsIn = &zero;
        ysIn = &zero;
        n = 1;
    }
    // The old block may hold the caller's input (a copy of our own samples): free it last.
    float* old = dx;
    // The order is dx, dy, xs, ys. dx is the start of the block, so deleting dx frees all four
    // arrays.
    float* block = new float[4 * static_cast<std::size_t>(n)];
    float* newDx = block;
    float* newDy = block + n;
    float* newXs = block + 2 * n;
    float* newYs = block + 3 * n;
    for (std::int32_t i = 0; i < n; ++i) {
        newXs[i] = xsIn[i];
        newYs[i] = ysIn[i];
    }
    if (n == 1) {
        newDx[0] = 1.0f;
        newDy[0] = 0.0f;
    } else if (n == 2) {
        newDx[0] = newDx[1] = newXs[1] - newXs[0];
        newDy[0] = newDy[1] = newYs[1] - newYs[0];
    } else {
        newDx[0] = newXs[1] - newXs[0];
        newDy[0] = newYs[1] - newYs[0];
        // Differences are kept undivided; evaluate forms the slope as dy / dx. Samples 0, 1, 4 at
        // 0, 0.5, 1 give dx 1 and dy 4 in the middle, a slope of 4.
        for (std::int32_t i = 1; i < n - 1; ++i) {
            newDx[i] = newXs[i + 1] - newXs[i - 1];
            newDy[i] = newYs[i + 1] - newYs[i - 1];
        }
        newDx[n - 1] = newXs[n - 1] - newXs[n - 2];
        newDy[n - 1] = newYs[n - 1] - newYs[n - 2];
    }
    float lo = 1e7f, hi = -1e7f;
    for (std::int32_t i = 0; i < n; ++i) {
        if (newYs[i] < lo) lo = newYs[i];
        if (newYs[i] > hi) hi = newYs[i];
    }
    count = n;
    dx = newDx;
    dy = newDy;
    xs = newXs;
    ys = newYs;
    valueMin = lo;
    valueMax = hi;
    // Every new sample set resets the tolerance, so set it after this call.
    flatTolerance = 0.0f;
    delete[] old;
}

float CurveSpline::evaluate(float x) const {
    const std::int32_t n = count;
    if (n == 1) return ys[0];
    if (x < xs[0]) return ys[0];
    if (x > xs[n - 1]) return ys[n - 1];
    // Finds the first position not below x. A hit on an inner sample belongs to the segment on its
    // left: with positions 0, 0.5, 1 and x = 0.5, lo ends at 1, i is 0 and t is 1.
    std::int32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (x > xs[mid]) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const std::int32_t i = lo == 0 ? 0 : lo - 1;
    const float y0 = ys[i], y1 = ys[i + 1];
    if (std::fabs(y1 - y0) <= flatTolerance) {
        return (y1 - y0) / (xs[i + 1] - xs[i]) * (x - xs[i]) + y0;
    }
    const float h = xs[i + 1] - xs[i];
    const float len = std::fabs(h);
    const float t = (x - xs[i]) / h;
    const float s = 1.0f - t;
    // Tangents are slopes scaled to the segment length: slope 4 over a length of 0.5 gives 2.
    const float m0 = len * dy[i] / dx[i];
    const float m1 = len * dy[i + 1] / dx[i + 1];
    return (1.0f + 2.0f * t) * s * s * y0 + t * s * s * m0 + t * t * (3.0f - 2.0f * t) * y1 - t * t * s * m1;
}

CurveSpline3D::CurveSpline3D(const Vector* points, std::int32_t n) {
    // Null or empty input becomes m = 0, and each axis then holds the single sample 0.
    const std::int32_t m = (n > 0 && points != nullptr) ? n : 0;
    float* values = new float[m > 0 ? 3 * m : 1];
    for (std::int32_t i = 0; i < m; ++i) {
        values[i] = points[i].x;
        values[m + i] = points[i].y;
        values[2 * m + i] = points[i].z;
    }
    splineX = new CurveSpline(values, m);
    splineY = new CurveSpline(values + m, m);
    splineZ = new CurveSpline(values + 2 * m, m);
    delete[] values;
}

CurveSpline3D::~CurveSpline3D() {
    delete splineX;
    delete splineY;
    delete splineZ;
}

void CurveSpline3D::evaluate(float t, Vector* out) const {
    *out = Vector(splineX->evaluate(t), splineY->evaluate(t), splineZ->evaluate(t), 0.0f);
}

float CurveSpline3D::findNearestParameter(const Vector& point, float* outDistance) const {
    const std::int32_t n = splineX->count;
    if (splineY->count != n || splineZ->count != n || n < 2) {
        plat::os::fatal("[Gf] CurveSpline3D::findNearestParameter: needs matching splines of 2 or more samples");
    }
    auto sample = [this](std::int32_t i) {
        return Vector(splineX->ys[i], splineY->ys[i], splineZ->ys[i], 0.0f);
    };

    // The strict comparison keeps the first of several equally near chords.
    float best = FLT_MAX;
    std::int32_t bestIndex = 1;
    for (std::int32_t i = 1; i < n; ++i) {
        float t;
        const float d = detail::chordDistanceSq(point, sample(i - 1), sample(i), t);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }

    // The x positions serve all axes, because the constructor spaces the three splines
    // identically.
    const float t0 = splineX->xs[bestIndex - 1];
    const float t1 = splineX->xs[bestIndex];
    const double step = (static_cast<double>(t1) - t0) / 7.0;
    float ts[8];
    Vector cs[8];
    for (int j = 0; j < 8; ++j) {
        ts[j] = static_cast<float>(t0 + j * step);
        evaluate(ts[j], &cs[j]);
    }
    best = FLT_MAX;
    int bestChord = 1;
    float bestS = 0.0f;
    for (int j = 1; j < 8; ++j) {
        float s;
        const float d = detail::chordDistanceSq(point, cs[j - 1], cs[j], s);
        if (d < best) {
            best = d;
            bestChord = j;
            bestS = s;
        }
    }
    *outDistance = best;
    // The chord fraction is applied linearly to the parameter. The clamp covers rounding in the
    // summed sample positions.
    float t = ts[bestChord - 1] + (ts[bestChord] - ts[bestChord - 1]) * bestS;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return t;
}

}  // namespace Gf
