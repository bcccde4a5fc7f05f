// The engine actor binding's free functions.
#include <app/common/scene/SceneActorKivaInterface.h>

#include <cmath>

namespace vireo::scene {

float jumpStartSpeed(float gravity, float height) {
    if (!std::isfinite(gravity) || !std::isfinite(height) || gravity <= 0.0f || height < 0.0f) return 0.0f;
    const float c = gravity * 0.033333335f;
    const float e = c * 0.033333335f;
    const float v = c * (std::sqrt(8.0f * height / e + 1.0f) - 1.0f) * 0.5f;
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace vireo::scene
