// A colour that follows the time of day: the day is cut into equal segments, each with its
// colour, and a change of segment blends from the old colour to the new over a set time.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale {

inline constexpr std::uint32_t kSegmentEntrySize = 48;  // the first 16 bytes the colour
inline constexpr std::int64_t kDayTicks = 1080000000;
// Parameter block: the segment table's offset in the effect image, the segment count and the
// blend time in ticks; the rest reserved.
inline constexpr std::uint16_t kTimeScaleParameterSize = 32;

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
// The same over the segment table as the effect data lays it out: entries of 48 bytes whose
// first 16 bytes are the colour.
void step(TimeScaleState& state, const std::uint8_t* entries, std::int32_t count, std::int32_t blendDuration,
          float fraction, std::int32_t ticks);
// The output: current x value 0, times the inherited colour for the Root form (null: none).
Vector output(const TimeScaleState& state, const Vector* value, const Vector* inherited);

// The work after the engine's header: the output colour, the blend state and value 0.
struct alignas(16) TimeScaleWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    TimeScaleState state;
    const Vector* value;
};

// Slots over the engine: the block's table is found through the effect image's checked view,
// and a table that does not fit leaves the colour as it is; the Root form (coordinate kind 1)
// multiplies by the inherited colour.
bool constructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void secondPassSlot(void* work);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBATimeScale
