#include "ColorRGBACameraSpeed.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed {

void step(CameraSpeedState& state, const CameraSpeedParameters& p, const Vector& camera, const Vector& rest,
          const Vector& full, std::int32_t ticks) {
    if (state.firstFrame) {
        state.lastPosition = camera;
        state.firstFrame = false;
    }
    const float dx = state.lastPosition.x - camera.x, dy = state.lastPosition.y - camera.y,
                dz = state.lastPosition.z - camera.z;
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > p.jumpDistance) {
        state.lastPosition = camera;
        distance = 0.0f;
    }
    float seconds = ticksToSeconds(ticks);
    if (seconds == 0.0f) seconds = 1.0f;
    state.velocity = std::clamp(state.velocity + distance / seconds * p.speedFactor, 0.0f, std::max(p.maximumVelocity, 0.0f));
    const float t = static_cast<float>(ticks) / kTicksPerFrame;
    state.velocity += p.levelAcceleration * t / 2.0f;
    state.level += state.velocity * t;
    state.velocity += p.levelAcceleration * t / 2.0f;
    state.level = std::clamp(state.level, 0.0f, std::max(p.maximumLevel, 0.0f));
    const float w = p.maximumLevel > 0.0f ? state.level / p.maximumLevel : 0.0f;
    state.levelColour = Vector(rest.x + (full.x - rest.x) * w, rest.y + (full.y - rest.y) * w,
                               rest.z + (full.z - rest.z) * w, rest.w + (full.w - rest.w) * w);
    state.lastPosition = camera;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed
