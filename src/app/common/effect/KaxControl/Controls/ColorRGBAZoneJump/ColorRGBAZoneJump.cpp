/*
 * Drives two independent effects from one work: a colour fade that starts at white and a rotation
 * that follows the pad. A request reaches the fade through parameterSlot, which only stores the
 * target and the duration; the visible change comes with the next calcSlot. That slot advances the
 * fade, then the turn, and hands both results to the engine for the whole effect. The turn keeps
 * the direction it last reached, so each step depends on the one before it.
 */
#include "ColorRGBAZoneJump.h"

#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitRecords.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump {

bool setParameter(ZoneJumpState& state, std::uint32_t kind, const Vector& colour, float milliseconds) {
    if (kind != kColourRequest) return false;
    const double ticks = static_cast<double>(milliseconds) / 1000.0 * kTicksPerSecond;
    // Converting a NaN or an out-of-range double to an integer is undefined, so the value is
    // checked and clamped first. A non-finite time becomes 0, which makes the next stepFade show
    // the target at once.
    state.fadeDuration = std::isfinite(ticks) ? static_cast<std::int32_t>(std::clamp(ticks, 0.0, 2147483647.0)) : 0;
    // The fade is computed from white, not from the current output, so a request that arrives
    // during a fade starts again at white.
    state.fadeElapsed = 0;
    state.target = Vector(std::clamp(colour.x, 0.0f, 1.0f), std::clamp(colour.y, 0.0f, 1.0f),
                          std::clamp(colour.z, 0.0f, 1.0f), std::clamp(colour.w, 0.0f, 1.0f));
    return true;
}

void stepFade(ZoneJumpState& state, std::int32_t ticks) {
    // The sum is taken in 64 bits so that it cannot overflow, then held at the duration; a
    // finished fade therefore stays at weight 1.
    state.fadeElapsed = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(state.fadeElapsed) + ticks, state.fadeDuration));
    float w = state.fadeDuration == 0 ? 1.0f
                                      : static_cast<float>(state.fadeElapsed) / static_cast<float>(state.fadeDuration);
    w = std::clamp(w, 0.0f, 1.0f);
    const Vector& t = state.target;
    // For a target component of 0.2 and a weight of 0.5 this gives (0.2 - 1) x 0.5 + 1 = 0.6.
    state.output = Vector((t.x - 1.0f) * w + 1.0f, (t.y - 1.0f) * w + 1.0f, (t.z - 1.0f) * w + 1.0f,
                          (t.w - 1.0f) * w + 1.0f);
}

namespace {

std::atomic<bool (*)(std::int32_t)> gConfigFlag{nullptr};

Quaternion between(const Vector& to) {
    const float from[3] = {0, 0, 1}, target[3] = {to.x, to.y, to.z};
    float q[4];
    rotationBetween(q, from, target);
    return Quaternion(q[0], q[1], q[2], q[3]);
}

}  // namespace

void setConfigFlagSource(bool (*flag)(std::int32_t bit)) { gConfigFlag.store(flag); }

bool configFlag(std::int32_t bit) {
    bool (*flag)(std::int32_t) = gConfigFlag.load();
    return flag && flag(bit);
}

Quaternion stepTurn(TurnState& state, const float input[4], const float scale[4], std::int32_t limit, bool flag0,
                    bool flag1, std::int32_t ticks) {
    // The fourth input and scale are not used. With flag1 set, x is negated a second time and gets
    // back the sign of the scaled input.
    float x = -(input[0] * scale[0]), y = input[1] * scale[1];
    const float z = input[2] * scale[2];
    if (flag0) y = -y;
    if (flag1) x = -x;
    Vector target(0, 0, 1, 0);
    const float length = std::sqrt(x * x + y * y + z * z);
    // A centred pad or a non-finite product goes to the else branch, where the target stays
    // straight ahead.
    if (length > 0.0f && std::isfinite(length)) {
        // Adding the forward axis before normalising pulls the target towards forward: a scaled
        // tilt of (1, 0, 0) gives about (0.707, 0, 0.707), a turn of 45 degrees instead of 90.
        const Vector d(x, y, z + 1.0f, 0.0f);
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Straight back has no direction to turn to: it reads as forward.
        if (n > 0.0f && std::isfinite(n)) target = Vector(d.x / n, d.y / n, d.z / n, 0.0f);
        // While the pad is tilted, every step starts from the direction last reached and the timer
        // is set, not added to. With a limit of 100 and steps of 10 the weight stays at 0.1, so
        // the turn slows as it nears the target. After release previous is kept and the weight
        // grows to 0.2, 0.3 and so on, back to forward.
        state.previous = state.last;
        state.turnTime = ticks;
    } else {
        state.turnTime = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(state.turnTime) + ticks, 2147483647));
    }
    // A negative limit would give std::clamp a lower bound above its upper one, which is
    // undefined. A cap of 0 turns to the target in a single step.
    const std::int32_t cap = std::max(limit, 0);
    state.turnTime = std::clamp(state.turnTime, 0, cap);
    const float s = cap == 0 ? 1.0f : static_cast<float>(state.turnTime) / static_cast<float>(cap);
    state.rotation = Quaternion::slerp(between(state.previous), between(target), s);
    const Vector forward = state.rotation.rotateVector(Vector(0, 0, 1, 0));
    // The direction actually reached is kept, not the target, because the next tilted step
    // continues from here.
    state.last = Vector(forward.x, forward.y, forward.z, 0.0f);
    return state.rotation;
}

namespace {
namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
}  // namespace

bool constructSlot(void* work) {
    auto* w = static_cast<ZoneJumpWork*>(work);
    new (&w->state) ZoneJumpState();
    new (&w->turn) TurnState();
    return true;
}

bool calcSlot(void* work, std::int32_t ticks) {
    auto* w = static_cast<ZoneJumpWork*>(work);
    stepFade(w->state, ticks);
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    // Without a full block the zero scales cancel the tilt and the zero limit snaps the rotation
    // to forward.
    float scale[4] = {0, 0, 0, 0};
    std::int32_t limit = 0;
    if (block && size >= kZoneJumpParameterSize) {
        for (std::uint32_t k = 0; k < 4; ++k) scale[k] = readF32(block + 4 * k);
        limit = D::ReadS32(block + 8);
    }
    float input[4] = {0, 0, 0, 0};
    if (vireo::io::Hid* hid = vireo::io::getHid()) std::memcpy(input, hid->padInput, sizeof input);
    const Quaternion rotation = stepTurn(w->turn, input, scale, limit, configFlag(0), configFlag(1), ticks);
    Matrix44 matrix;
    matrix.makeRotationQuaternion(rotation);
    S::SetEffectColor_Static(work, w->state.output);
    S::SetEffectMatrix_Static(work, matrix);
    return true;
}

void parameterSlot(void* work, std::uintptr_t kind, std::uintptr_t record) {
    auto* w = static_cast<ZoneJumpWork*>(work);
    if (!record) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    // A non-zero record must span 20 bytes whatever its kind, since the fields are read before
    // setParameter checks the kind.
    const Vector colour(readF32(bytes), readF32(bytes + 4), readF32(bytes + 8), readF32(bytes + 12));
    setParameter(w->state, static_cast<std::uint32_t>(kind), colour, readF32(bytes + 16));
}

void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    if (!printer) return;
    const auto* w = static_cast<const ZoneJumpWork*>(work);
    const Vector& c = w->state.output;
    printer->Print(kReportInfo, "color(x%08x) %f, %f, %f, %f",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&w->state.output)), double(c.x),
                   double(c.y), double(c.z), double(c.w));
}

void describe(ControlModule& module) {
    module.workSize = sizeof(ZoneJumpWork);
    module.parameterTableOffset = offsetof(ZoneJumpWork, values);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(ZoneJumpWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x480011;
    setControlSignature(module, 0, 0, kZoneJumpParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.parameter = parameterSlot;
    module.handlers.debugPrint = debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBAZoneJump
