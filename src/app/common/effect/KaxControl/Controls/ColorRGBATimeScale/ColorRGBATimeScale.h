// A colour that follows the time of day: the day is cut into equal segments, each with its
// colour, and a change of segment blends from the old colour to the new over a set time.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale {

inline constexpr std::uint32_t kSegmentEntrySize = 48;  // the first 16 bytes the colour
inline constexpr std::int64_t kDayTicks = 1080000000;

struct TimeScaleState {
    Vector current{1, 1, 1, 1};
    std::int32_t blendTime = 0;
    std::uint8_t previous = 0;
    std::uint8_t segment = 0;
};

// The fraction of the day of a world time in ticks, in [0, 1).
float dayFraction(std::int64_t worldTicks);
// The field world installs its clock (world time in ticks); without one the day stands at
// noon (said once).
void setWorldTimeSource(std::int64_t (*source)());
float currentDayFraction();
// The last k with k/n <= f < (k + 1)/n, bounds summed in float as the day is walked; 0 when
// none matches or n is 0.
std::int32_t selectSegment(float fraction, std::int32_t count);
// One step of d ticks over n segment colours; nothing with no segments.
void step(TimeScaleState& state, const Vector* colours, std::int32_t count, std::int32_t blendDuration,
          float fraction, std::int32_t ticks);
// The output: current x value 0, times the inherited colour for the Root form (null: none).
Vector output(const TimeScaleState& state, const Vector* value, const Vector* inherited);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale
