// A colour that follows how fast the camera moves: the camera's speed drives a level between
// a rest colour and a full colour; jumps (cuts) longer than the jump distance add no speed.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed {

struct CameraSpeedParameters {
    float maximumLevel = 1.0f;
    float jumpDistance = 0.0f;
    float speedFactor = 0.0f;
    float levelAcceleration = 0.0f;
    float maximumVelocity = 0.0f;
};

struct CameraSpeedState {
    Vector lastPosition{0, 0, 0, 1};
    Vector levelColour{1, 1, 1, 1};
    float level = 0.0f;
    float velocity = 0.0f;
    bool firstFrame = true;
};

// One step of d ticks with the camera at p and the two colours' current values.
void step(CameraSpeedState& state, const CameraSpeedParameters& p, const Vector& camera, const Vector& rest,
          const Vector& full, std::int32_t ticks);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed
