// The camera shake a unit asks for: its shake vector and strength, attenuated by distance and
// silenced by the game's shake switch, dropped when it would push the camera under the stage,
// and raised into the pad's vibration request (the component-wise maximum over all shakes).
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::io {
class PadVibration;
}

namespace vireo::effect::KaxControl::Controls::CameraShake {

inline constexpr std::uint8_t kShakeKind = 1;
inline constexpr float kStageClearance = 0.02f;

// The game's option code switches shaking off and on (on until told).
void setCameraShakeEnabled(bool enabled);
bool cameraShakeEnabled();

struct ShakeRequest {
    Vector shake{0, 0, 0, 0};
    float strength = 0.0f;
};
// Only kind 1 shakes; values (null: 0) times the attenuation, zero while shaking is off.
ShakeRequest shakeRequest(std::uint8_t kind, const Vector* shake, const Vector* strength, float attenuation);
// True when the shaken camera would sit lower than the stage height plus 0.02.
bool belowStage(float shakenCameraHeight, float stageHeight);
// Raises the pad's request to at least (shake x, y, z, strength); null pad: nothing.
void raisePadVibration(vireo::io::PadVibration* pad, const ShakeRequest& request);

}  // namespace vireo::effect::KaxControl::Controls::CameraShake
