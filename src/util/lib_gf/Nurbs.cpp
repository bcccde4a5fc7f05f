/*
 * Evaluates a rational B-spline curve by normalised arc length and finds the place on it nearest a
 * point. Going forward, evaluate turns a fraction of the length into a knot parameter through the
 * arc table, and pointAt blends the control points there. Going back, findNearestParameter
 * searches the table's chords, refines on the real curve and converts the parameter to a fraction
 * again. Both directions rely on arc rows sorted by rising parameter and length.
 */
#include <cfloat>
#include <cmath>

#include <plat/os/Process.h>
#include <util/lib_gf/Curve.h>

#include "CurveLocal.h"

namespace Gf {
namespace {

// The halving search narrows a float interval; it ends long before this unless the
// tolerance is NaN.
constexpr int kMaxRefineSteps = 256;

Vector rowPoint(const NurbsArcEntry& e) { return Vector(e.x, e.y, e.z, 1.0f); }

}  // namespace

// The control points are copied, but the knots and the arc table are kept as pointers and must
// stay valid while the curve uses them. A null array counts as empty.
Nurbs::Nurbs(const Vector* controlPoints, std::int32_t pointCount_, const float* knots_, std::int32_t knotCount_,
             const NurbsArcEntry* arcTable_, std::int32_t arcCount_, float toleranceDivisor_)
    : knots(knots_),
      knotCount(knots_ != nullptr && knotCount_ > 0 ? knotCount_ : 0),
      arcTable(arcTable_),
      arcCount(arcTable_ != nullptr && arcCount_ > 0 ? arcCount_ : 0),
      toleranceDivisor(toleranceDivisor_) {
    if (controlPoints != nullptr && pointCount_ > 0) {
        points = new Vector[pointCount_];
        for (std::int32_t i = 0; i < pointCount_; ++i) points[i] = controlPoints[i];
        pointCount = pointCount_;
        pointCapacity = pointCount_;
    }
    // Order is degree plus one: 8 knots with 4 points give 4, a cubic.
    splineOrder = knotCount - pointCount;
    if (knotCount > 0) {
        firstKnot = knots[0];
        lastKnot = knots[knotCount - 1];
    }
}

Nurbs::~Nurbs() {
    if (pointCapacity != 0) delete[] points;
    if (ownsArcTable) delete[] arcTable;
}

float Nurbs::knot(std::int32_t j) const {
    if (j < 0 || j >= knotCount) {
        plat::os::fatal("[Gf] Nurbs: knot index %d outside the knot vector of %d", j, knotCount);
    }
    return knots[j];
}

float Nurbs::totalLength() const { return arcTable[arcCount - 1].length; }

void Nurbs::checkUnitParameter(float s, const char* what) const {
    // Written as a negated range test so that NaN is refused as well.
    if (!(s >= 0.0f && s <= 1.0f)) plat::os::fatal("[Gf] Nurbs::%s: parameter %g outside [0, 1]", what, s);
    if (arcCount < 1) plat::os::fatal("[Gf] Nurbs::%s: empty arc-length table", what);
}

// Cox-de Boor recursion: the weight of control point i at u for order k, blended from two weights
// of order k - 1.
float Nurbs::basis(float u, std::int32_t i, std::int32_t k) const {
    if (i < 0 || i >= knotCount) {
        plat::os::fatal("[Gf] Nurbs::basis: index %d outside the knot vector of %d", i, knotCount);
    }
    if (k < 1) return 0.0f;  // no order: malformed curve data, never recurse below 1
    const std::int32_t m = knotCount;
    // Spans are half open, so u equal to the last knot falls in none of them. The next line
    // therefore answers the two curve ends directly: with knots 0 0 0 0 1 1 1 1 and order 4, u = 1
    // gives 1 for i = 3, and the other points get 0.
    if (k == 1) return (knot(i) <= u && u < knot(i + 1)) ? 1.0f : 0.0f;
    if ((i == 0 && u == knot(0)) || (i == m - k - 1 && u == knot(m - 1))) return 1.0f;
    // Clamped to the last knot, as knot() treats an index past the end as fatal.
    const float upper = (i + k + 1 >= m) ? knot(m - 1) : knot(i + k + 1);
    if (u < knot(i) || u >= upper) return 0.0f;

    float result = 0.0f;
    const float d0 = knot(i + k - 1) - knot(i);
    // Repeated knots make the denominator zero; that term then counts as zero instead of dividing.
    if (d0 != 0.0f) result += (u - knot(i)) / d0 * basis(u, i, k - 1);
    const float d1 = knot(i + k) - knot(i + 1);
    if (d1 != 0.0f) result += (knot(i + k) - u) / d1 * basis(u, i + 1, k - 1);
    return result;
}

// Each basis value is scaled by the point's weight w, and dividing by the sum makes the blend
// rational. Outside the knot range the basis values are all zero and the result is 0/0, so u must
// lie within it.
Vector Nurbs::pointAt(float u) const {
    float sx = 0.0f, sy = 0.0f, sz = 0.0f, sum = 0.0f;
    for (std::int32_t i = 0; i < pointCount; ++i) {
        const float b = points[i].w * basis(u, i, splineOrder);
        sx += b * points[i].x;
        sy += b * points[i].y;
        sz += b * points[i].z;
        sum += b;
    }
    return Vector(sx / sum, sy / sum, sz / sum, 1.0f);
}

// Finds the first row at least as long as the wanted length and interpolates linearly from the row
// before. With total 10 and s = 0.4 the length is 4; between rows (u 0.2, length 3) and (u 0.4,
// length 7), a is 3 and u = 0.4 - 3/4 * 0.2 = 0.25.
float Nurbs::parameterAtLength(float s) const {
    checkUnitParameter(s, "parameterAtLength");
    const float total = totalLength();
    const float l = std::fmin(total, total * s);
    std::int32_t r = arcCount - 1;
    for (std::int32_t i = 0; i < arcCount; ++i) {
        if (arcTable[i].length >= l) {
            r = i;
            break;
        }
    }
    const NurbsArcEntry& row = arcTable[r];
    const NurbsArcEntry& prev = arcTable[r == 0 ? 0 : r - 1];
    float u;
    if (r == 0) {
        u = row.u;
    } else {
        const float a = std::fabs(row.length - l);
        u = row.u - a / (std::fabs(l - prev.length) + a) * (row.u - prev.u);
    }
    if (u < prev.u) u = prev.u;
    if (u > row.u) u = row.u;
    return u;
}

void Nurbs::evaluate(float t, Vector* out) const {
    checkUnitParameter(t, "evaluate");
    *out = pointAt(parameterAtLength(t));
}

// Takes the first row at or after u and subtracts the straight distance from the curve point to
// that row: a row length of 7 and a distance of 2.5 give 4.5.
float Nurbs::lengthAtParameter(float u) const {
    if (arcCount < 1) plat::os::fatal("[Gf] Nurbs::lengthAtParameter: empty arc-length table");
    if (!(u <= arcTable[arcCount - 1].u)) {
        plat::os::fatal("[Gf] Nurbs::lengthAtParameter: parameter %g beyond the last arc row", u);
    }
    std::int32_t r = arcCount - 1;
    for (std::int32_t i = 0; i < arcCount; ++i) {
        if (u <= arcTable[i].u) {
            r = i;
            break;
        }
    }
    // The remaining chord to the row is taken as arc.
    return arcTable[r].length - rowPoint(arcTable[r]).distance3(pointAt(u));
}

float Nurbs::normalizedLengthAtParameter(float u) const { return lengthAtParameter(u) / totalLength(); }

// Returns the normalised arc length of the nearest place, not its knot parameter. The refinement
// expects the distance to have a single dip within the chosen row span.
float Nurbs::findNearestParameter(const Vector& point, float* outDistance) const {
    if (arcCount < 2) plat::os::fatal("[Gf] Nurbs::findNearestParameter: fewer than two arc rows");

    // The nearest chord of the arc table.
    float best = FLT_MAX;
    std::int32_t bestRow = 0;
    for (std::int32_t i = 0; i + 1 < arcCount; ++i) {
        float t;
        const float d = detail::chordDistanceSq(point, rowPoint(arcTable[i]), rowPoint(arcTable[i + 1]), t);
        if (d < best) {
            best = d;
            bestRow = i;
        }
    }
    const NurbsArcEntry& a = arcTable[bestRow];
    const NurbsArcEntry& b = arcTable[bestRow + 1];

    // Refine by halving between the chord's two ends.
    float ua = b.u, ub = a.u;
    Vector pa = rowPoint(b), pb = rowPoint(a);
    // The tolerance scales with the row span, so toleranceDivisor must not be zero. Each pass
    // halves the interval: with a divisor of 100 the half width falls to 1/128 of the span at step
    // 6, and the loop ends.
    const float tol = std::fabs(b.u - a.u) / toleranceDivisor;
    float found = ua;
    for (int step = 0;; ++step) {
        const float h = static_cast<float>(ua + (static_cast<double>(ub) - ua) * 0.5);
        const Vector ph = pointAt(h);
        const float dA = point.distanceSquared3(pa);
        const float dH = point.distanceSquared3(ph);
        const float dB = point.distanceSquared3(pb);
        if (std::fabs(ua - h) <= tol || step >= kMaxRefineSteps) {
            found = dH > dA ? ua : (dH > dB ? ub : h);
            break;
        }
        // When the middle is farther away than one end, the half on that end's side is kept;
        // otherwise the middle is at least as near as both ends and the central half is kept.
        if (dH > dA) {
            ub = h;
            pb = ph;
        } else if (dH > dB) {
            ua = h;
            pa = ph;
        } else {
            const float na = h + (ua - h) * 0.5f;
            const float nb = h + (ub - h) * 0.5f;
            ua = na;
            ub = nb;
            pa = pointAt(na);
            pb = pointAt(nb);
        }
    }

    *outDistance = point.distance3(pointAt(found));
    float t = normalizedLengthAtParameter(found);
    // Table lengths and evaluated points may disagree slightly, and evaluate treats a value
    // outside [0, 1] as fatal.
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return t;
}

}  // namespace Gf
