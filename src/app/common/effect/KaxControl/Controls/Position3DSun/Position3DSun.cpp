#include "Position3DSun.h"

namespace vireo::effect::KaxControl::Controls::Position3DSun {

float sunDistance(float nearDepth, float farDepth) {
    const float a = farDepth, b = nearDepth;
    const float denominator = (2.0f * b + 1.0f) + 1.0f;
    return denominator != 0.0f ? 0.99f * (2.0f * a) / denominator : 0.0f;
}

Vector sunPosition(const Vector& camera, const Vector& sunDirection, float nearDepth, float farDepth) {
    const float k = sunDistance(nearDepth, farDepth);
    return Vector(camera.x + sunDirection.x * k, camera.y + sunDirection.y * k, camera.z + sunDirection.z * k, 1.0f);
}

}  // namespace vireo::effect::KaxControl::Controls::Position3DSun
