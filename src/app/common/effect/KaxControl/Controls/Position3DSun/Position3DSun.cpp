/*
 * Places the output at the camera position plus the sun direction times a distance worked out from
 * the camera's depths. Calc and the second pass run the same placement, each reading the shared
 * direction source and the effect camera afresh. When the direction or the depths are missing, the
 * output keeps its last value and calc still answers true.
 */
#include "Position3DSun.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstddef>

namespace vireo::effect::KaxControl::Controls::Position3DSun {

// Near 0 and far 1000 give 0.99 x 2000 / 2 = 990; a larger near depth shortens the distance.
float sunDistance(float nearDepth, float farDepth) {
    const float a = farDepth, b = nearDepth;
    const float denominator = (2.0f * b + 1.0f) + 1.0f;
    return denominator != 0.0f ? 0.99f * (2.0f * a) / denominator : 0.0f;
}

Vector sunPosition(const Vector& camera, const Vector& sunDirection, float nearDepth, float farDepth) {
    // The direction is not normalised here, so its length scales the distance too.
    const float k = sunDistance(nearDepth, farDepth);
    return Vector(camera.x + sunDirection.x * k, camera.y + sunDirection.y * k, camera.z + sunDirection.z * k, 1.0f);
}

namespace {


std::atomic<bool (*)(Vector&)> gSun{nullptr};

void place(void* work) {
    auto* w = static_cast<SunWork*>(work);
    bool (*source)(Vector&) = gSun.load();
    Vector sun(0, 0, 0, 0);
    if (!source || !source(sun)) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect sun: no sun direction from the drawing environment\n");
        return;
    }
    const EffectCameraView camera = effectCamera(work);
    if (!camera.hasDepths) return;
    w->output = sunPosition(camera.position, sun, camera.nearDepth, camera.farDepth);
}

}  // namespace

void setSunDirectionSource(bool (*direction)(Vector& out)) { gSun.store(direction); }

bool calcSlot(void* work, std::int32_t) {
    place(work);
    return true;
}

void secondPassSlot(void* work) { place(work); }

void describe(ControlModule& module) {
    module.workSize = sizeof(SunWork);
    module.parameterTableOffset = offsetof(SunWork, values);
    module.parameterCount = 2;
    // No links follow the work, so both link offsets just point at its end.
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(SunWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x40013;
    setControlSignature(module, 0, 0, 0);
    module.handlers.calc = calcSlot;
    module.handlers.secondPass = secondPassSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::Position3DSun
