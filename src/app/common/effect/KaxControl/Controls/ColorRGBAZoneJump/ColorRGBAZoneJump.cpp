#include "ColorRGBAZoneJump.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump {

bool setParameter(ZoneJumpState& state, std::uint32_t kind, const Vector& colour, float milliseconds) {
    if (kind != kColourRequest) return false;
    const double ticks = static_cast<double>(milliseconds) / 1000.0 * kTicksPerSecond;
    state.fadeDuration = std::isfinite(ticks) ? static_cast<std::int32_t>(std::clamp(ticks, 0.0, 2147483647.0)) : 0;
    state.fadeElapsed = 0;
    state.target = Vector(std::clamp(colour.x, 0.0f, 1.0f), std::clamp(colour.y, 0.0f, 1.0f),
                          std::clamp(colour.z, 0.0f, 1.0f), std::clamp(colour.w, 0.0f, 1.0f));
    return true;
}

void stepFade(ZoneJumpState& state, std::int32_t ticks) {
    state.fadeElapsed = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(state.fadeElapsed) + ticks, state.fadeDuration));
    float w = state.fadeDuration == 0 ? 1.0f
                                      : static_cast<float>(state.fadeElapsed) / static_cast<float>(state.fadeDuration);
    w = std::clamp(w, 0.0f, 1.0f);
    const Vector& t = state.target;
    state.output = Vector((t.x - 1.0f) * w + 1.0f, (t.y - 1.0f) * w + 1.0f, (t.z - 1.0f) * w + 1.0f,
                          (t.w - 1.0f) * w + 1.0f);
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump
