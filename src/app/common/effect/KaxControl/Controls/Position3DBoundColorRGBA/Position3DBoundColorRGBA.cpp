/*
 * Multiplies a colour value with the unit's inherited colour and fades its alpha once a linked
 * bouncing position has raised its has-bounced bit. Each calc reads the bit and the fade rate
 * straight from that other control's work, steps the fade and ends the unit when nothing of it is
 * left.
 */
#include "Position3DBoundColorRGBA.h"

#include "../Position3DBound/Position3DBound.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA {

bool step(BoundColourState& state, const Vector* value, const Vector* inherited, bool bounced, float fadeRate,
          std::int32_t ticks) {
    const Vector v = value ? *value : Vector(1, 1, 1, 1);
    const Vector i = inherited ? *inherited : Vector(1, 1, 1, 1);
    // Built anew from the inputs at each step, so the fade below is applied once and does not
    // compound.
    state.output = Vector(v.x * i.x, v.y * i.y, v.z * i.z, v.w * i.w);
    bool ended = false;
    if (bounced) {
        // At a rate of 0.5 and 5,000 ticks (one frame), a fade of 1 goes to 0.5 and then to 0,
        // which ends the unit on the second step. The clamp keeps a long step from making alpha
        // negative.
        state.fade = std::clamp(state.fade - static_cast<float>(ticks) / kTicksPerFrame * fadeRate, 0.0f, 1.0f);
        ended = state.fade <= 0.0f;
    }
    state.output.w *= state.fade;
    return ended;
}

static_assert(offsetof(BoundColourWork, state) == Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize,
              "the colour is the control's value slot");

bool constructSlot(void* work) {
    new (&static_cast<BoundColourWork*>(work)->state) BoundColourState();
    return true;
}

bool calcSlot(void* work, std::int32_t ticks) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    namespace PB = Position3DBound;
    auto* w = static_cast<BoundColourWork*>(work);
    bool bounced = false;
    float rate = 1.0f;
    // Without a link there is no bounce to wait for, so the colour never starts to fade. A link
    // must point at the output of a bound work, because the subtraction steps back to the start of
    // that struct.
    if (w->bound) {
        // The link names the bouncing position's value slot, its output.
        const auto* bound = reinterpret_cast<const PB::BoundWork*>(reinterpret_cast<const char*>(w->bound) -
                                                                   offsetof(PB::BoundWork, output));
        bounced = (bound->flags & PB::kHasBounced) != 0;
        rate = bound->fadeRate;
    }
    const Vector inherited = S::GetResultColor_Static(work);
    if (step(w->state, w->value, &inherited, bounced, rate, ticks))
        if (auto* unit = S::GetUnit_Static(work)) unit->MarkEnded(false);
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(BoundColourWork);
    module.parameterTableOffset = offsetof(BoundColourWork, value);
    module.parameterCount = 1;
    module.staticLinkOffset = offsetof(BoundColourWork, bound);
    // The one static link is the bouncing position; the signature below repeats the count, and its
    // final 0 means no parameter block.
    module.staticLinkCount = 1;
    module.expressionLinkOffset = sizeof(BoundColourWork);
    module.expressionLinkCount = 0;
    module.flags = 0x11;
    setControlSignature(module, 1, 0, 0);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::Position3DBoundColorRGBA
