#include "Position3DBoundColorRGBA.h"

#include "../Utility.h"

#include <algorithm>

namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA {

bool step(BoundColourState& state, const Vector* value, const Vector* inherited, bool bounced, float fadeRate,
          std::int32_t ticks) {
    const Vector v = value ? *value : Vector(1, 1, 1, 1);
    const Vector i = inherited ? *inherited : Vector(1, 1, 1, 1);
    state.output = Vector(v.x * i.x, v.y * i.y, v.z * i.z, v.w * i.w);
    bool ended = false;
    if (bounced) {
        state.fade = std::clamp(state.fade - static_cast<float>(ticks) / kTicksPerFrame * fadeRate, 0.0f, 1.0f);
        ended = state.fade <= 0.0f;
    }
    state.output.w *= state.fade;
    return ended;
}

}  // namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA
