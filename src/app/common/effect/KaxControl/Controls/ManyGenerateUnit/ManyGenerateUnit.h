// The many-generate unit controls: they only say how many particles a many-generate draw
// control of their unit emits this frame. The time control counts generation requests that
// pass its probability; the distance control takes the whole part of its value. The particle
// emitter reads the output block through the draw control's link.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateUnit {

inline constexpr std::uint16_t kKindTime = 1;
inline constexpr std::uint16_t kKindDistance = 2;
inline constexpr std::uint16_t kTimeParameterSize = 8;
inline constexpr std::uint16_t kDistanceParameterSize = 12;

// What the emitter reads, right after the work header in both controls.
struct UnitOutput {
    std::uint32_t reserved;
    std::int32_t count;    // particles to emit this frame
    std::uint16_t kind;    // kKindTime or kKindDistance
    std::uint16_t pending; // time: requests passed since the last counted frame
};
static_assert(sizeof(UnitOutput) == 12, "the unit output block is 12 bytes");

struct TimeWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    UnitOutput output;
    const Vector* values[2];  // value 1: the emission probability
};

struct DistanceWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    UnitOutput output;
    float step;
    float parameters[3];  // the parameter block's three floats
    const Vector* values[1];  // value 0: the count
};

// Time control.
void constructTime(UnitOutput& output);
// One generation request: passes when the probability is at least the drawn number in [0, 1);
// a probability of 0 or below never passes. Pending stops at its largest value.
void requestTime(UnitOutput& output, float probability, float drawn);
// A frame with a non-zero step publishes the pending count and starts counting again.
void calcTime(UnitOutput& output, std::int32_t step);

// Distance control: false (reported) when the parameter block is shorter than its three floats.
bool constructDistance(DistanceWork& work, const std::uint8_t* block, std::uint32_t size);
// The whole part of the value, 0 for a negative or not-a-number value and at most the largest
// count, since the value comes from effect data.
std::int32_t distanceCount(float value);

// Slots.
bool timeConstructSlot(void* work);
bool timeGenerationSlot(void* work, std::int32_t time, void* sourceGraph);
bool timeCalcSlot(void* work, std::int32_t step);
bool distanceConstructSlot(void* work);
bool distanceCalcSlot(void* work, std::int32_t step);

// Fill the module rows.
void describeTime(ControlModule& module);
void describeDistance(ControlModule& module);
// The abstract unit row: its default output, what a link to a unit control no unit has reads,
// asks for no particles (count 0, kind 1).
void describeAbstract(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateUnit
