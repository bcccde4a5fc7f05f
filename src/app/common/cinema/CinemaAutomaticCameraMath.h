// Small three-lane helpers of the automatic camera (w set as stated, 1 for points).
#pragma once
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>

#include <cmath>

namespace vireo::cinema::autocam {

inline AutoVector pt(float x, float y, float z) { return AutoVector(x, y, z, 1.0f); }
inline AutoVector add(const AutoVector& a, const AutoVector& b) { return pt(a.x + b.x, a.y + b.y, a.z + b.z); }
inline AutoVector sub(const AutoVector& a, const AutoVector& b) { return pt(a.x - b.x, a.y - b.y, a.z - b.z); }
inline AutoVector mul(const AutoVector& a, float s) { return pt(a.x * s, a.y * s, a.z * s); }
inline float dot(const AutoVector& a, const AutoVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline AutoVector cross(const AutoVector& a, const AutoVector& b) {
    return pt(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float length(const AutoVector& a) { return std::sqrt(dot(a, a)); }
// The zero vector stays zero.
inline AutoVector normalize(const AutoVector& a) {
    const float l = length(a);
    return l > 0.0f ? mul(a, 1.0f / l) : pt(0, 0, 0);
}
inline AutoVector flat(const AutoVector& a) { return pt(a.x, 0.0f, a.z); }
inline AutoVector transformPoint(const AutoMatrix& m, const AutoVector& p) {
    AutoVector out;
    m.transformPoint(out, pt(p.x, p.y, p.z));
    out.w = 1.0f;
    return out;
}
inline AutoVector transformDirection(const AutoMatrix& m, const AutoVector& d) {
    AutoVector out;
    m.transformDirection(out, AutoVector(d.x, d.y, d.z, 0.0f));
    out.w = 1.0f;
    return out;
}
inline AutoVector translation(const AutoMatrix& m) { return pt(m[3].x, m[3].y, m[3].z); }
constexpr float kDegrees = 3.14159265358979f / 180.0f;

}  // namespace vireo::cinema::autocam
