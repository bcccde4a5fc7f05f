#include "ColorRGBDefaultA.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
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
    auto* node = S::GetControlNode_Static(work);
    const auto* data = node ? node->GetControlData() : nullptr;
    if (data && data->Record().values && data->Record().valueCount >= 1)
        std::memcpy(&alpha, data->Record().values, sizeof alpha);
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
    setControlSignature(module, 0, 0, 4);
    module.handlers.calc = calc;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBDefaultA
