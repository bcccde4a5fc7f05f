// The lens flare's screen geometry: the axis from the source's screen position through the
// axis point, the intensity by the source's distance to that point, its curve and angle, the
// elements of the flare groups with their fixed draw order, and where the source shows.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Lensflare2 {

struct FlareAxis {
    float x = 0.0f, y = 0.0f;  // axis vector, x and y doubled
    float intensity = 0.0f;     // 1 at the axis point, 0 from the falloff radius on
    float curve = 0.0f;         // the intensity through the Hermite curve
    float angle = 0.0f;         // of the axis vector in [0, 2 pi); 0 when it has no length
};
FlareAxis flareAxis(const float axisPoint[3], float sourceX, float sourceY, float falloffRadius, float slopeStart,
                    float slopeEnd);
// The Hermite curve from 0 to 1 with the two slopes.
float flareCurve(float i, float slopeStart, float slopeEnd);

// A group's elements as construction makes them.
struct FlareGroupLayout {
    std::int32_t elementCount = 0;
    float firstPosition = 0.0f, lastPosition = 0.0f, positionJitter = 0.0f;
    std::int32_t firstKey = 0, lastKey = 0;
    float sizeJitter = 0.0f;
    float colourJitter[4] = {0, 0, 0, 0};
};
struct FlareElement {
    float colourJitter[4];
    std::int32_t group;
    std::int32_t next;  // -1 last, -2 unsorted
    std::int32_t time;
    std::int32_t key;
    float position;
    float sizeJitter;
};
// Fills the elements of one group from first (returns the next free index).
std::int32_t layoutGroup(const FlareGroupLayout& group, std::int32_t groupIndex, FlareElement* elements,
                         std::int32_t first, EffectRandom& random);
// Links the elements by ascending key (equal keys: the higher index first); answers the chain start.
std::int32_t sortDrawOrder(FlareElement* elements, std::int32_t count);

// The source's screen position in mode 0 from its view-space position and its projection (x, y,
// w); false when it is behind the camera (view z above 0) or w is not positive.
bool sourceOnScreen(const Vector& viewPosition, const Vector& projected, float& x, float& y);

}  // namespace vireo::effect::KaxControl::Controls::Lensflare2
