// The zone-jump colour: a colour request (kind 8) fades the effect from white to the requested
// colour over its time; the pad's tilt turns the effect towards where the stick points.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump {

inline constexpr std::uint32_t kColourRequest = 8;

struct ZoneJumpState {
    Vector output{1, 1, 1, 1};
    Vector target{1, 1, 1, 1};
    std::int32_t fadeDuration = 0;
    std::int32_t fadeElapsed = 0;
};

// A request record: the colour (16 bytes) and, at byte 16, the fade time in milliseconds.
// Only kind 8 is taken (others false); the colour is clamped to [0, 1].
bool setParameter(ZoneJumpState& state, std::uint32_t kind, const Vector& colour, float milliseconds);
// d ticks of the fade: (target - 1) x w + 1.
void stepFade(ZoneJumpState& state, std::int32_t ticks);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump
