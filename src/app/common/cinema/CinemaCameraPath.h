// The curves of one spline camera move: eye, target and up as three curves each through their
// keys, a timing curve that maps the move's progress to the curves' parameter and an optional
// field-of-view curve. The move command owns it and frees it when it ends.
#pragma once
#include <util/lib_gf/Curve.h>

#include <cstdint>

namespace vireo::cinema {

class CinemaCameraPath {
public:
    // Keys are (x, y, z) triples; fovCount 0 (or below) gives no fov curve. A duration of 0
    // runs one millisecond. Every count of eye, target, up and time must be above 0.
    CinemaCameraPath(const float* eyeKeys, std::int32_t eyeCount, const float* targetKeys, std::int32_t targetCount,
                     const float* upKeys, std::int32_t upCount, const float* fovKeys, std::int32_t fovCount,
                     const float* timeKeys, std::int32_t timeCount, float durationMs);
    ~CinemaCameraPath();
    CinemaCameraPath(const CinemaCameraPath&) = delete;
    CinemaCameraPath& operator=(const CinemaCameraPath&) = delete;

    // The curves' parameter at the move's progress (elapsed / duration).
    float parameter() const;
    void eye(float u, float out[3]) const { sample(eye_, u, out); }
    void target(float u, float out[3]) const { sample(target_, u, out); }
    void up(float u, float out[3]) const { sample(up_, u, out); }
    bool hasFov() const { return fov_ != nullptr; }
    float fov(float u) const { return fov_ != nullptr ? fov_->evaluate(u) : 0.0f; }

    float elapsed = 0.0f;
    float duration = 1.0f;

private:
    static void build(Gf::CurveSpline* out[3], const float* keys, std::int32_t count);
    static void sample(Gf::CurveSpline* const curves[3], float u, float out[3]);

    Gf::CurveSpline* eye_[3] = {};
    Gf::CurveSpline* target_[3] = {};
    Gf::CurveSpline* up_[3] = {};
    Gf::CurveSpline* timing_ = nullptr;
    Gf::CurveSpline* fov_ = nullptr;
};

}  // namespace vireo::cinema
