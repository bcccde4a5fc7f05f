// A colour that blinks between two random colours A and B: hold B, fade to A, hold A, fade to
// B, each phase a random number of frames; with no durations at all it changes every frame.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ColorRGBABlink {

inline constexpr std::uint32_t kBlinkParameterSize = 88;
inline constexpr std::int32_t kNoRandom = -1;

struct BlinkParameters {
    float colourB[4], rangeB[4], colourA[4], rangeA[4];
    std::int32_t sets[3][2];  // {base frames, random frames or -1}: hold B, hold A, fades
};
// False when fewer than 88 bytes are there.
bool readBlinkParameters(const std::uint8_t* bytes, std::uint32_t size, BlinkParameters& out);

enum BlinkMode : std::int32_t { kHoldB = 0, kHoldA = 1, kFadeToA = 2, kFadeToB = 3, kEveryFrame = 4 };

struct BlinkState {
    Vector colourA, colourB, blended{1, 1, 1, 1};
    std::int32_t mode = kHoldB;
    float elapsed = 0.0f;
    float length = 0.0f;
};

// A phase length of set k in ticks: (base + a draw in 0..random) frames.
float phaseLength(const BlinkParameters& p, std::int32_t set, EffectRandom& random);
void construct(BlinkState& state, const BlinkParameters& p, EffectRandom& random);
// d ticks of the phase machine, then the blend by value 0 (null: 1) floored at 0.
void step(BlinkState& state, const BlinkParameters& p, EffectRandom& random, std::int32_t ticks, const Vector* value);

struct alignas(16) BlinkWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    BlinkState state;
    const Vector* value;  // value 0
};

// Slots over the engine: the 88-byte block is the control's own parameter block; the Root
// form (coordinate kind 1) multiplies by the inherited colour.
bool constructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void secondPassSlot(void* work);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBABlink
