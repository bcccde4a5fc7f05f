/*
 * Works out where a screen filter sits, how strong it is and how far it has faded, from parameter
 * values and the effect's camera. The functions keep no state between calls apart from a
 * print-once flag. The world-space helpers push the origin through the world matrix and the camera
 * with transformPoint, and the flag arguments count as set only when they are exactly 1.
 */
#include "FilterHelpers.h"

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::effect::KaxControl::Controls {

namespace {

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

float first(const Vector* v) { return v ? v->x : 0.0f; }

// Keeps the resulting w and does not divide by it, so a caller that projects has to do that
// itself.
Vector transformPoint(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + p.w * m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + p.w * m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + p.w * m.row[3].z,
                  p.x * m.row[0].w + p.y * m.row[1].w + p.z * m.row[2].w + p.w * m.row[3].w);
}

}  // namespace

void buildFilterTransform(Matrix44& out, const float*, const Vector&, const Vector&, const Vector&) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("effect filter: no filter transform builder yet, identity used\n");
    out = kIdentity;
}

void filterScreenMatrix(Matrix44& out, std::int32_t enabled, const FilterPlacement& placement) {
    if (enabled != 1) {
        out = kIdentity;
        return;
    }
    // A missing parameter becomes four zeros, and that includes the scale, which does not default
    // to 1.
    const Vector zero(0, 0, 0, 0);
    buildFilterTransform(out, placement.pivot, placement.position ? *placement.position : zero,
                         placement.rotation ? *placement.rotation : zero, placement.scale ? *placement.scale : zero);
}

float filterTargetValue(float a, float t, std::int32_t flag1, std::int32_t flag2, std::int32_t flag3,
                        const FilterPlacement& placement) {
    if (flag3 != 1) return 0.0f;
    const float v = first(placement.target);
    // With a target of 2, a at 6 and t at 0.25 the result is 2 + 4 * 0.25 = 3.
    if (flag1 == 1 && flag2 == 1) return v + (a - v) * t;
    return v;
}

float filterLerp(float a, float b, float t, std::int32_t flag1, std::int32_t flag2, std::int32_t flag3) {
    // Flag 3 works the opposite way to filterTargetValue: 1 silences this function and enables
    // that one.
    if (flag3 == 1) return 0.0f;
    if (flag1 == 1 && flag2 == 1) return a + (b - a) * t;
    return a;
}

bool filterScreenPosition(float& x, float& y, const float fixed[2], const Matrix44& world, bool follow,
                          const FilterCamera& camera) {
    if (!follow) {
        x = fixed[0];
        y = fixed[1];
        return true;
    }
    const Vector clip = transformPoint(transformPoint(transformPoint(Vector(0, 0, 0, 1), world), camera.view),
                                       camera.projection);
    if (clip.w < 0.0f) return false;
    // Maps -1..1 to 0..1 and turns y over, since screen y runs down: clip (1, 1) with w 2 gives x
    // 0.75 and y 0.25.
    x = clip.x / clip.w * 0.5f + 0.5f;
    y = 1.0f - (clip.y / clip.w * 0.5f + 0.5f);
    return true;
}

void filterDepthFade(float& value, float& factor, std::int32_t flagA, std::int32_t flagB, const Matrix44& world,
                     const FilterDepth& depth, const FilterCamera& camera) {
    value = first(depth.value);
    factor = 0.0f;
    if (flagA != 1 || flagB != 1) return;
    const Vector range = depth.range ? *depth.range : Vector(0, 0, 0, 0);
    // Points in front of the camera have a negative view z, so -z is the distance compared with
    // the range.
    const float z = transformPoint(transformPoint(Vector(0, 0, 0, 1), world), camera.view).z;
    const float span = range.y - range.x;
    // An empty range is a step at its distance rather than 0 / 0.
    const float h = span == 0.0f ? (-z >= range.y ? 1.0f : 0.0f) : std::clamp((-z - range.x) / span, 0.0f, 1.0f);
    // A range of 10 to 30 with exponent 2 and z at -15 gives h 0.25 and a factor of 0.0625. An
    // exponent of 0 gives 1 at every distance.
    factor = std::pow(h, range.z);
}

}  // namespace vireo::effect::KaxControl::Controls
