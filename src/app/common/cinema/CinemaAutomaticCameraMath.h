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

namespace vireo::cinema::autocam {

// p turned about the vertical axis by degrees (row vector times makeRotationY).
inline AutoVector turnY(const AutoVector& p, float degrees) {
    AutoMatrix r;
    r.makeRotationY(degrees * kDegrees);
    AutoVector out;
    r.transformDirection(out, AutoVector(p.x, p.y, p.z, 0.0f));
    out.w = 1.0f;
    return out;
}
inline AutoVector presetPoint(const float v[3], bool mirrored) { return pt(mirrored ? -v[0] : v[0], v[1], v[2]); }

// The shortest-arc turn from unit a to unit b applied to the direction v; two opposite
// directions turn half round the vertical axis (the x axis for vertical ones).
inline AutoVector turnArc(const AutoVector& a, const AutoVector& b, const AutoVector& v) {
    const AutoVector axis = cross(a, b);
    const float s = length(axis);
    const float c = dot(a, b);
    AutoVector k;
    float cosA = c, sinA = s;
    if (s < 1e-6f) {
        if (c > 0.0f) return pt(v.x, v.y, v.z);
        k = std::fabs(a.y) > 0.99f ? pt(1, 0, 0) : pt(0, 1, 0);
        cosA = -1.0f;
        sinA = 0.0f;
    } else {
        k = mul(axis, 1.0f / s);
    }
    return add(add(mul(v, cosA), mul(cross(k, v), sinA)), mul(k, dot(k, v) * (1.0f - cosA)));
}

// The same turn about the point o.
inline AutoVector turnArcAbout(const AutoVector& o, const AutoVector& a, const AutoVector& b, const AutoVector& p) {
    return add(o, turnArc(a, b, sub(p, o)));
}

}  // namespace vireo::cinema::autocam

namespace vireo::cinema::autocam {

// The preset's keys in the frame (x negated when mirrored) with its fields of view times
// fovScale and the four counts; keysToWorld moves them into the world (up = up point minus
// position); keepDistance backs every position off along its view line, 0.1 m a step, until
// it stands size away from ground horizontally (at most 200 steps).
void copyPresetKeys(CameraResult* result, const CameraPreset& preset, bool mirrored, float fovScale,
                    AutoVector* pos, AutoVector* tgt, AutoVector* upPoint);
void keysToWorld(CameraResult* result, const AutoMatrix& frame, std::int32_t n, const AutoVector* pos,
                 const AutoVector* tgt, const AutoVector* upPoint);
void keepDistance(CameraResult* result, const AutoVector& ground, float size);

}  // namespace vireo::cinema::autocam
