// Helpers of the screen filter controls: the filter's 2-D transform, the followed unit's
// screen position, the depth fade and the two interpolations. Screen positions are in
// [0, 1] x [0, 1] from the top left. Parameter values are the current four-float values
// (null reads as zero); matrices are row vectors with the translation in the fourth row.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// The current values of a filter's placement parameters.
struct FilterPlacement {
    float pivot[2] = {0.0f, 0.0f};
    const Vector* position = nullptr;
    const Vector* rotation = nullptr;  // radians
    const Vector* scale = nullptr;
    const Vector* target = nullptr;
};

// The depth range (near, far, exponent) and the value parameter.
struct FilterDepth {
    const Vector* range = nullptr;
    const Vector* value = nullptr;
};

// The camera the effect is drawn with.
struct FilterCamera {
    Matrix44 view;
    Matrix44 projection;
};

// The filter controls' 2-D transform from pivot, position, rotation and scale. Not written
// yet: the identity, said once.
void buildFilterTransform(Matrix44& out, const float pivot[2], const Vector& position, const Vector& rotation,
                          const Vector& scale);

// enabled 1: the placement's transform; otherwise the identity.
void filterScreenMatrix(Matrix44& out, std::int32_t enabled, const FilterPlacement& placement);
// 0 unless flag3 is 1; then the target value, moved toward a by t when flags 1 and 2 are 1.
float filterTargetValue(float a, float t, std::int32_t flag1, std::int32_t flag2, std::int32_t flag3,
                        const FilterPlacement& placement);
// 0 when flag3 is 1; a + (b - a) t when flags 1 and 2 are 1; else a.
float filterLerp(float a, float b, float t, std::int32_t flag1, std::int32_t flag2, std::int32_t flag3);
// The fixed position, or with follow the world origin through the camera; false (outputs
// unchanged) when that point is behind the camera.
bool filterScreenPosition(float& x, float& y, const float fixed[2], const Matrix44& world, bool follow,
                          const FilterCamera& camera);
// value: the value parameter; factor: 0 unless both flags are 1, then ((-z - near) /
// (far - near)) clamped to [0, 1] to the exponent, z the view-space depth of the origin.
void filterDepthFade(float& value, float& factor, std::int32_t flagA, std::int32_t flagB, const Matrix44& world,
                     const FilterDepth& depth, const FilterCamera& camera);

}  // namespace vireo::effect::KaxControl::Controls
