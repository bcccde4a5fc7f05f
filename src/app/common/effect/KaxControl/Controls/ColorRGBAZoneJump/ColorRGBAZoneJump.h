// The zone-jump colour: a colour request (kind 8) fades the effect from white to the requested
// colour over its time; the pad's tilt turns the effect towards where the stick points.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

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

using Quaternion = Varn::Kiva::Engine::Math::Quaternion;

// The turn towards the pad's tilt.
struct TurnState {
    Vector last{0, 0, 1, 0};
    Vector previous{0, 0, 1, 0};
    Quaternion rotation{0, 0, 0, 1};
    std::int32_t turnTime = 0;
};
// One step of d ticks: the pad's four input floats times the block's four words (x negated,
// y negated with configuration flag 0, x again with flag 1) give the target direction, a
// turn over limit ticks from the previous direction; answers the rotation.
Quaternion stepTurn(TurnState& state, const float input[4], const float scale[4], std::int32_t limit, bool flag0,
                    bool flag1, std::int32_t ticks);

// The game configuration's switches (the database installs its reader; without one they read
// as off).
void setConfigFlagSource(bool (*flag)(std::int32_t bit));
bool configFlag(std::int32_t bit);

// Parameter block: four words read as floats that scale the pad's input; word 2 read as s32
// is also the turn time in ticks.
inline constexpr std::uint16_t kZoneJumpParameterSize = 16;

struct alignas(16) ZoneJumpWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    ZoneJumpState state;  // its output first, where the engine reads the colour
    TurnState turn;
    const Vector* values[1];
};

// Slots over the engine: SetParameter takes (kind, request record); Calc fades, turns, and
// gives the whole effect the colour and the rotation.
bool constructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void parameterSlot(void* work, std::uintptr_t kind, std::uintptr_t record);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump
