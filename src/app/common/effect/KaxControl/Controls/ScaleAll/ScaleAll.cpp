/*
 * Publishes a scale made from one value vector: construct sets a neutral 1 so the output is usable
 * before the first calc, and calc replaces it whenever the value is present.
 */
#include "ScaleAll.h"

#include <cstddef>

namespace vireo::effect::KaxControl::Controls::ScaleAll {

// (2, 4, 6, 0.5) gives (1, 2, 3, 0.25): w itself comes out squared.
Vector scaleOf(const Vector& v) { return Vector(v.x * v.w, v.y * v.w, v.z * v.w, v.w * v.w); }

bool construct(void* work) {
    static_cast<ScaleWork*>(work)->output = Vector(1, 1, 1, 1);
    return true;
}

bool calc(void* work, std::int32_t) {
    auto* w = static_cast<ScaleWork*>(work);
    if (w->value) w->output = scaleOf(*w->value);
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(ScaleWork);
    module.parameterTableOffset = offsetof(ScaleWork, value);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(ScaleWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x13;
    setControlSignature(module, 0, 0, 0);
    module.handlers.construct = construct;
    module.handlers.calc = calc;
}

}  // namespace vireo::effect::KaxControl::Controls::ScaleAll
