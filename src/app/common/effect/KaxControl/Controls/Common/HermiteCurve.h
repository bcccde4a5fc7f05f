// A cubic Hermite curve through trail points with chord-length tangents.
#pragma once
#include "ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// (s^3, s^2, s, 1) x H x [p0; p1; m0; m1] with the Hermite basis H.
Vector hermiteInterpolate(const Vector& p0, const Vector& p1, const Vector& m0, const Vector& m1, float s);

// Element i of each array is read at index i x stride. lengths[i] is the segment from point i to
// the next, filled by the caller.
struct HermiteCurve {
    Vector* points = nullptr;
    Vector* tangents = nullptr;
    float* lengths = nullptr;
    float totalLength = 0;
    std::int32_t count = 0;
    std::int32_t stride = 1;

    void clear();
    // Interior tangents first, then the two ends. A segment of length 0 gives no chord term, a
    // missing neighbour tangent (two points) counts as zero; below two points nothing is done.
    void computeTangents();
    Vector startTangent() const;
    Vector endTangent() const;
    // The point at s in [0, 1] of segment i.
    Vector evaluate(std::int32_t segment, float s) const;

private:
    Vector& point(std::int32_t i) const { return points[i * stride]; }
    Vector& tangent(std::int32_t i) const { return tangents[i * stride]; }
    float length(std::int32_t i) const { return lengths[i * stride]; }
};

}  // namespace vireo::effect::KaxControl::Controls
