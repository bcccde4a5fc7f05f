/*
 * Feeds a screen filter from the unit's data. Construct resolves the description's five
 * references, calc copies what they point at into the shine control on each step, and destruct
 * switches the shine off. The work keeps pointers rather than copies, so each calc passes on the
 * values as they stand at that moment. The applied byte, set by calc, tells destruct whether there
 * is anything to undo.
 */
#include "DwFilter.h"

#include "../Utility.h"
#include "../../../ShineControl.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <cstddef>

namespace vireo::effect::KaxControl::Controls::DwFilter {

namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;

bool constructSlot(void* work) {
    auto* w = static_cast<DwFilterWork*>(work);
    // Cleared before the data is checked, so after a failed construct destruct finds applied at 0
    // and returns at once.
    w->kind = 0;
    w->applied = 0;
    for (auto& value : w->values) value = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    const std::uint8_t* description =
        block && size >= kParameterSize ? controlDataAt(work, D::ReadU32(block), kDescriptionSize) : nullptr;
    if (!description) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    w->kind = block[kKindAt];
    for (std::uint32_t i = 0; i < kValueCount; ++i) w->values[i] = resolveValue(work, D::ReadU32(description + 4 * i));
    return true;
}

void destructSlot(void* work) {
    auto* w = static_cast<DwFilterWork*>(work);
    if (!w->applied) return;
    applyShineControl(false, nullptr);
    w->applied = 0;
}

bool calcSlot(void* work, std::int32_t step) {
    auto* w = static_cast<DwFilterWork*>(work);
    // Other kinds succeed without touching the screen, and applied stays 0 for them.
    if (w->kind != kShineKind) return true;
    ShineControlValues values;
    for (std::uint32_t i = 0; i < kValueCount; ++i) {
        // A reference that names no value keeps the filter's neutral values there.
        if (!w->values[i]) continue;
        // Value i fills floats 4i to 4i + 3, so value 2 lands in 8 to 11.
        values.values[4 * i] = w->values[i]->x;
        values.values[4 * i + 1] = w->values[i]->y;
        values.values[4 * i + 2] = w->values[i]->z;
        values.values[4 * i + 3] = w->values[i]->w;
    }
    applyShineControl(true, &values);
    w->applied = 1;
    return true;
}

void describe(ControlModule& module) {
    module.workSize = sizeof(DwFilterWork);
    module.parameterTableOffset = module.staticLinkOffset = module.expressionLinkOffset = sizeof(DwFilterWork);
    module.parameterCount = module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x413;
    setControlSignature(module, 0, 0, kParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.calc = calcSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::DwFilter
