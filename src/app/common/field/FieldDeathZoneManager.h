// The field's death-zone manager as far as the scene's encounters reach it. No death zone
// exists in this build: the player is never inside one (one log line the first time).
#pragma once
#include <cstdint>

namespace vireo::field {

class FieldDeathZoneManager {
public:
    static bool isInZone();
    // The depth of point inside the current zone; 0 outside.
    static float depthAt(const float point[3]);
    // The current zone's centre and extent; false without one.
    static bool currentZone(float centre[3], float* extent);
};

}  // namespace vireo::field
