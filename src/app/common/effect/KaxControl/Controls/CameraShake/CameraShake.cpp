#include "CameraShake.h"

#include <app/common/io/Hid.h>

#include <atomic>

namespace vireo::effect::KaxControl::Controls::CameraShake {

namespace {
std::atomic<bool> gEnabled{true};
}  // namespace

void setCameraShakeEnabled(bool enabled) { gEnabled.store(enabled); }
bool cameraShakeEnabled() { return gEnabled.load(); }

ShakeRequest shakeRequest(std::uint8_t kind, const Vector* shake, const Vector* strength, float attenuation) {
    ShakeRequest out;
    if (kind != kShakeKind || !gEnabled.load()) return out;
    if (shake) out.shake = Vector(shake->x * attenuation, shake->y * attenuation, shake->z * attenuation, 0.0f);
    if (strength) out.strength = strength->x * attenuation;
    return out;
}

bool belowStage(float shakenCameraHeight, float stageHeight) { return shakenCameraHeight < stageHeight + kStageClearance; }

void raisePadVibration(vireo::io::PadVibration* pad, const ShakeRequest& request) {
    if (!pad) return;
    const float shake[4] = {request.shake.x, request.shake.y, request.shake.z, request.strength};
    pad->raiseShake(shake);
}

}  // namespace vireo::effect::KaxControl::Controls::CameraShake
