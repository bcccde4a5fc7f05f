// Smooth 3-D paths behind one interface: CurveSpline3D (an interpolating spline through
// points) and Nurbs (a rational B-spline with a precomputed arc-length table). Both map a
// parameter in [0, 1] to a point and find the parameter nearest to a point. CurveSpline is
// the one-dimensional building block, also used alone for scalar profiles.
// Only x, y and z take part in distances. The objects are immutable after construction and
// may be read from several threads.
#pragma once

#include <cstdint>

#include <util/lib_gf/Geometry.h>

namespace Gf {

class ICurve3D {
public:
    virtual ~ICurve3D() = default;
    // The point of the curve at parameter t.
    virtual void evaluate(float t, Vector* out) const = 0;
    // The parameter in [0, 1] of the curve point nearest to `point`; the distance goes to
    // outDistance (squared for CurveSpline3D, plain for Nurbs).
    virtual float findNearestParameter(const Vector& point, float* outDistance) const = 0;
};

// A cubic Hermite spline through (xs[i], ys[i]) with slopes from central differences
// (one-sided at the ends). Outside the positions it holds the end values. Positions must
// increase strictly; equal neighbours give an infinite slope.
class CurveSpline {
public:
    // Samples at uniformly spaced positions from 0 to 1; n <= 1 gives one sample at 0 (its
    // value, or 0 when n is 0).
    CurveSpline(const float* values, std::int32_t n);
    virtual ~CurveSpline();
    CurveSpline(const CurveSpline&) = delete;
    CurveSpline& operator=(const CurveSpline&) = delete;

    // Replaces the samples with arbitrary increasing positions; n < 1 gives one sample (0, 0).
    void setSamples(const float* xs, const float* ys, std::int32_t n);
    virtual float evaluate(float x) const;

    std::int32_t count = 0;
    float valueMin = 0.0f;
    float valueMax = 0.0f;
    // Four arrays of `count` floats in one owned block.
    float* dx = nullptr;
    float* dy = nullptr;
    float* xs = nullptr;
    float* ys = nullptr;
    // A segment whose two values differ by no more than this is interpolated linearly.
    float flatTolerance = 0.0f;
};

class CurveSpline3D : public ICurve3D {
public:
    // n points read with a stride of 16 bytes; w is ignored.
    CurveSpline3D(const Vector* points, std::int32_t n);
    ~CurveSpline3D() override;
    CurveSpline3D(const CurveSpline3D&) = delete;
    CurveSpline3D& operator=(const CurveSpline3D&) = delete;

    // (x(t), y(t), z(t), 0); t is not clamped.
    void evaluate(float t, Vector* out) const override;
    // Needs at least two samples (fatal otherwise). Searches the sample polygon, then eight
    // curve points over the best segment; outDistance is the squared distance to the best
    // chord.
    float findNearestParameter(const Vector& point, float* outDistance) const override;

    CurveSpline* splineX = nullptr;
    CurveSpline* splineY = nullptr;
    CurveSpline* splineZ = nullptr;
};

// One row of a Nurbs arc-length table (20 bytes in the curve data).
struct NurbsArcEntry {
    float x, y, z;  // a point on the curve
    float length;   // arc length from the start to this point; the last row holds the total
    float u;        // the knot parameter of this point
};

// A rational B-spline whose parameter is the normalised arc length. The knots and the arc
// table are borrowed and must outlive the curve; the control points are copied.
// Caller errors stop the program: a parameter outside [0, 1] or NaN, an empty arc table,
// fewer than two arc rows for the nearest-point search, a knot parameter beyond the last arc
// row, a basis index outside the knot vector.
class Nurbs : public ICurve3D {
public:
    // controlPoints: x, y, z and the weight in w.
    Nurbs(const Vector* controlPoints, std::int32_t pointCount, const float* knots, std::int32_t knotCount,
          const NurbsArcEntry* arcTable, std::int32_t arcCount, float toleranceDivisor);
    ~Nurbs() override;
    Nurbs(const Nurbs&) = delete;
    Nurbs& operator=(const Nurbs&) = delete;

    void evaluate(float t, Vector* out) const override;  // t = normalised arc length
    // outDistance is the plain distance to the nearest curve point found.
    float findNearestParameter(const Vector& point, float* outDistance) const override;

    // Cox-de Boor basis of order k for control point i at knot parameter u. The first and
    // last basis reach 1 at the first and last knot, so the curve meets its end points.
    float basis(float u, std::int32_t i, std::int32_t k) const;
    Vector pointAt(float u) const;               // at knot parameter u, w 1
    float parameterAtLength(float s) const;      // s in [0, 1] -> knot parameter
    float lengthAtParameter(float u) const;      // arc length up to knot parameter u
    float normalizedLengthAtParameter(float u) const;

    std::int32_t splineOrder = 0;  // knotCount - pointCount (degree + 1)
    Vector* points = nullptr;
    std::int32_t pointCount = 0;
    std::int32_t pointCapacity = 0;  // non-zero: points are owned
    const float* knots = nullptr;
    std::int32_t knotCount = 0;
    float firstKnot = 0.0f;
    float lastKnot = 0.0f;
    const NurbsArcEntry* arcTable = nullptr;
    std::int32_t arcCount = 0;
    bool ownsArcTable = false;  // when set, the destructor delete[]s the table
    float toleranceDivisor = 1.0f;

private:
    float knot(std::int32_t j) const;
    float totalLength() const;
    void checkUnitParameter(float s, const char* what) const;
};

}  // namespace Gf
