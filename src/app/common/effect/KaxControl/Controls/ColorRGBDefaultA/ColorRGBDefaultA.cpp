/*
 * Builds a colour on each calc from an animated RGB value and an alpha read from the control's
 * parameter block, keeping nothing from one step to the next.
 */
#include "ColorRGBDefaultA.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <cstddef>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ColorRGBDefaultA {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

Vector colourOf(const Vector* rgb, float alpha) {
    return rgb ? Vector(rgb->x, rgb->y, rgb->z, alpha) : Vector(0, 0, 0, alpha);
}

bool calc(void* work, std::int32_t) {
    auto* w = static_cast<DefaultAlphaWork*>(work);
    float alpha = 0.0f;
    std::uint32_t size = 0;
    const std::uint8_t* block = S::GetParameterBlock_Static(work, &size);
    // The size is checked before the copy, so a block shorter than one float leaves alpha at 0;
    // memcpy needs no alignment.
    if (block && size >= sizeof alpha) std::memcpy(&alpha, block, sizeof alpha);
    w->output = colourOf(w->value, alpha);
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(DefaultAlphaWork);
    module.parameterTableOffset = offsetof(DefaultAlphaWork, value);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(DefaultAlphaWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x13;
    // The 4 bytes are the single alpha float that calc reads.
    setControlSignature(module, 0, 0, 4);
    module.handlers.calc = calc;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBDefaultA
