// Writer of rail-camera "cam" blobs, following src/app/common/field/RailCameraFormat.txt:
// the tests build their blobs with it and "vireo-pack railcam" the demo's. Curves are given
// as knots, control points and weights; clampedCurve makes a clamped uniform B-spline over
// 0..1 through control points.
#pragma once
#include <cstdint>
#include <vector>

namespace railcam {

struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Curve {
    std::vector<float> knots;
    std::vector<Point> points;
    std::vector<float> weights;
};

// Weights 1; the order is limited to the point count.
Curve clampedCurve(const std::vector<Point>& points, std::int32_t order = 3);

// curves: eye, aim, direction, guide, field of view (x of its points). bigEndian writes the
// stored form (state 'u'), otherwise the converted one (state 'e', little-endian).
std::vector<std::uint8_t> writeRailCamera(const Curve (&curves)[5], float nearClip, float farClip, bool bigEndian);

}  // namespace railcam
