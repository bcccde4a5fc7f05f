// The colour of a bouncing unit: value 0 times the inherited colour, its alpha fading once the
// bouncing position has bounced into its fade; a fade that reaches 0 ends the unit.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA {

struct BoundColourState {
    Vector output{1, 1, 1, 1};
    float fade = 1.0f;
};

// One step of d ticks; bounced and fadeRate come from the bouncing position's block. True
// when the fade has reached 0 (the unit is to end).
bool step(BoundColourState& state, const Vector* value, const Vector* inherited, bool bounced, float fadeRate,
          std::int32_t ticks);

struct alignas(16) BoundColourWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    BoundColourState state;  // the output first: other controls link to it
    const Vector* value;      // value 0
    const Vector* bound;      // link 0: the bouncing position's output block
};

bool constructSlot(void* work);
// Reads the bouncing position's has-bounced bit and fade rate through link 0 and ends the
// unit once the fade is over.
bool calcSlot(void* work, std::int32_t step);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA
