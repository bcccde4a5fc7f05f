// The colour of a bouncing unit: value 0 times the inherited colour, its alpha fading once the
// bouncing position has bounced into its fade; a fade that reaches 0 ends the unit.
#pragma once
#include "../Common/ControlCommon.h"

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

}  // namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA
