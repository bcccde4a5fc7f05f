/*
 * Turns the distance the camera moved since the last step into a velocity, integrates that into a
 * level and blends the two colours by the level. The construct slot resolves both colour
 * references and seeds the state kept in the work block. Each calc slot reads the five floats
 * again, takes the camera position from the inverted view matrix and runs step. The second pass
 * then builds the output from the stepped colour.
 */
#include "ColorRGBACameraSpeed.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed {

void step(CameraSpeedState& state, const CameraSpeedParameters& p, const Vector& camera, const Vector& rest,
          const Vector& full, std::int32_t ticks) {
    // With no earlier position, the first step measures from the camera itself: distance 0, not
    // the way from the origin.
    if (state.firstFrame) {
        state.lastPosition = camera;
        state.firstFrame = false;
    }
    const float dx = state.lastPosition.x - camera.x, dy = state.lastPosition.y - camera.y,
                dz = state.lastPosition.z - camera.z;
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With a jump distance of 0 any movement counts as a jump, so only levelAcceleration still
    // changes the velocity.
    if (distance > p.jumpDistance) {
        state.lastPosition = camera;
        distance = 0.0f;
    }
    float seconds = ticksToSeconds(ticks);
    // A step of zero ticks would divide by zero below.
    if (seconds == 0.0f) seconds = 1.0f;
    // std::clamp needs an upper bound not below the lower one, hence the max with 0. The clamp
    // also lifts a velocity that the acceleration below drove under 0 in the last step.
    state.velocity = std::clamp(state.velocity + distance / seconds * p.speedFactor, 0.0f, std::max(p.maximumVelocity, 0.0f));
    const float t = static_cast<float>(ticks) / kTicksPerFrame;
    // Half the acceleration goes in before the level moves and half after, which is exact for a
    // constant acceleration. Velocity 1, acceleration -0.2 and one frame give 0.9, level +0.9,
    // then 0.8.
    state.velocity += p.levelAcceleration * t / 2.0f;
    state.level += state.velocity * t;
    state.velocity += p.levelAcceleration * t / 2.0f;
    state.level = std::clamp(state.level, 0.0f, std::max(p.maximumLevel, 0.0f));
    const float w = p.maximumLevel > 0.0f ? state.level / p.maximumLevel : 0.0f;
    state.levelColour = Vector(rest.x + (full.x - rest.x) * w, rest.y + (full.y - rest.y) * w,
                               rest.z + (full.z - rest.z) * w, rest.w + (full.w - rest.w) * w);
    state.lastPosition = camera;
}

bool readParameters(const std::uint8_t* block, std::uint32_t size, CameraSpeedParameters& out) {
    // On failure out is left untouched. The 28 bytes are two 4-byte references and five floats.
    if (!block || size < kCameraSpeedParameterSize) return false;
    float f[5];
    for (int k = 0; k < 5; ++k) {
        const std::uint32_t bits = readU32(block + 8 + 4 * k);
        std::memcpy(&f[k], &bits, sizeof bits);
    }
    out.maximumLevel = f[0];
    out.jumpDistance = f[1];
    out.speedFactor = f[2];
    out.levelAcceleration = f[3];
    out.maximumVelocity = f[4];
    return true;
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

const Vector kWhite(1, 1, 1, 1);

}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<CameraSpeedWork*>(work);
    // The work is raw memory, so placement new is what sets firstFrame and the zero level.
    new (&w->state) CameraSpeedState();
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (block && size >= 8) {
        if (const Vector* rest = resolveValue(work, readU32(block))) w->values[0] = rest;
        if (const Vector* full = resolveValue(work, readU32(block + 4))) w->values[1] = full;
    }
    w->output = w->values[0] ? *w->values[0] : kWhite;
    // Seeds the colour for a second pass whose calc returned early on a short block.
    w->state.levelColour = w->output;
    return true;
}

bool calcSlot(void* work, std::int32_t ticks) {
    auto* w = static_cast<CameraSpeedWork*>(work);
    CameraSpeedParameters p;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!readParameters(block, size, p)) return true;
    Matrix44 view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    S::GetViewMatrix_Static(work, view);
    Matrix44 camera;
    // The inverse of the view matrix is the camera's own placement, with its position in row 3.
    view.inverseRigid(camera);
    const Vector rest = w->values[0] ? *w->values[0] : kWhite;
    const Vector full = w->values[1] ? *w->values[1] : kWhite;
    step(w->state, p, camera.row[3], rest, full, ticks);
    return true;
}

void secondPassSlot(void* work) {
    auto* w = static_cast<CameraSpeedWork*>(work);
    // levelColour stays as it is, so the inherited colour is not multiplied in again each frame.
    w->output = inheritedColour(work, w->state.levelColour);
}

void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    if (!printer) return;
    const auto* w = static_cast<const CameraSpeedWork*>(work);
    printer->Print(kReportInfo, "color(x%08x) %f, %f, %f, %f",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&w->output)), double(w->output.x),
                   double(w->output.y), double(w->output.z), double(w->output.w));
}

void describe(ControlModule& module) {
    module.workSize = sizeof(CameraSpeedWork);
    module.parameterTableOffset = offsetof(CameraSpeedWork, values);
    module.parameterCount = 2;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(CameraSpeedWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0xc0011;
    setControlSignature(module, 0, 0, kCameraSpeedParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.secondPass = secondPassSlot;
    module.handlers.debugPrint = debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed
