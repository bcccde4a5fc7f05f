/*
 * Clears depth alone through the render core and registers that as the draw handler of a control
 * that has no parameters, no links and no state of its own.
 */
#include "ClearDepth.h"

#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::effect::KaxControl::Controls::ClearDepth {

void drawSlot(void*, void*) {
    auto* core = Varn::Kiva::Engine::Vfx::RenderInterface::GetCore();
    if (!core) {
        // The flag is shared by all units with this control, so a missing core prints one line and
        // not one per draw.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("clear depth: no render core, the depth is kept\n");
        return;
    }
    core->Clear(kClearDepthOnly, 0, kClearedDepth, 0);
}

void describe(ControlModule& module) {
    module.workSize = sizeof(ClearDepthWork);
    // The three tables are empty, so their offsets point just past the work.
    module.parameterTableOffset = module.staticLinkOffset = module.expressionLinkOffset = sizeof(ClearDepthWork);
    module.parameterCount = module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x23;
    module.eventMask = 0;
    setControlSignature(module, 0, 0, 0);
    module.handlers.draw = drawSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ClearDepth
