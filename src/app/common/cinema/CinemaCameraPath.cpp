/*
 * Splits packed (x, y, z) keys into one spline per axis and samples the three together as a point.
 * The timing spline turns elapsed / duration into the parameter at which the other curves are
 * read. The constructor allocates the curves and the destructor deletes them.
 */
#include "CinemaCameraPath.h"

#include <vector>

namespace vireo::cinema {

// A duration of exactly 0 becomes 1, which gives the division in parameter() a nonzero divisor.
CinemaCameraPath::CinemaCameraPath(const float* eyeKeys, std::int32_t eyeCount, const float* targetKeys,
                                   std::int32_t targetCount, const float* upKeys, std::int32_t upCount,
                                   const float* fovKeys, std::int32_t fovCount, const float* timeKeys,
                                   std::int32_t timeCount, float durationMs)
    : duration(durationMs == 0.0f ? 1.0f : durationMs) {
    build(eye_, eyeKeys, eyeCount);
    build(target_, targetKeys, targetCount);
    build(up_, upKeys, upCount);
    timing_ = new Gf::CurveSpline(timeKeys, timeCount > 0 ? timeCount : 0);
    if (fovKeys != nullptr && fovCount > 0) {
        fov_ = new Gf::CurveSpline(fovKeys, fovCount);
    }
}

CinemaCameraPath::~CinemaCameraPath() {
    for (int k = 0; k < 3; ++k) {
        delete eye_[k];
        delete target_[k];
        delete up_[k];
    }
    delete timing_;
    delete fov_;
}

void CinemaCameraPath::build(Gf::CurveSpline* out[3], const float* keys, std::int32_t count) {
    const std::int32_t n = keys != nullptr && count > 0 ? count : 0;
    std::vector<float> column(static_cast<std::size_t>(n));
    for (int axis = 0; axis < 3; ++axis) {
        for (std::int32_t i = 0; i < n; ++i) {
            // For key 2 on the y axis (axis 1) this reads keys[3 * 2 + 1], element 7.
            column[static_cast<std::size_t>(i)] = keys[3 * i + axis];
        }
        out[axis] = new Gf::CurveSpline(column.data(), n);
    }
}

void CinemaCameraPath::sample(Gf::CurveSpline* const curves[3], float u, float out[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        out[axis] = curves[axis]->evaluate(u);
    }
}

float CinemaCameraPath::parameter() const {
    // The ratio is not clamped here: with duration 2000, elapsed 500 asks the timing curve for
    // 0.25 and elapsed 2500 for 1.25.
    return timing_->evaluate(elapsed / duration);
}

}  // namespace vireo::cinema
