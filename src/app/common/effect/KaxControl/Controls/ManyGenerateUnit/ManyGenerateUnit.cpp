/*
 * Fills a small output block with the number of particles to emit, either from requests that pass
 * a random draw or from a value read at calc. The engine enters through the handler slots, which
 * cast the raw work pointer and hand over to functions on plain arguments. In the time control,
 * generation requests gather in pending and the next calc with a non-zero step moves them to
 * count, so a request has no effect on the output before that calc. The describe functions tie the
 * slots and work layouts to the module rows.
 */
#include "ManyGenerateUnit.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Context.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace vireo::effect::KaxControl::Controls::ManyGenerateUnit {

namespace {

// A null value pointer reads as 0, which yields no particles in either control.
float firstOf(const Vector* value) { return value ? value->x : 0.0f; }

void describeCommon(ControlModule& module) {
    // Alignment 4: the engine still places works at 8 on this build, so the pointers line up.
    module.workAlignment = 4;
    // The exponent restates the alignment above as a power of two (2^2 = 4), so the two must
    // change together.
    module.alignmentExponent = 2;
    module.expressionLinkCount = 0;
    module.staticLinkCount = 0;
    module.eventMask = 0;
}

}  // namespace

void constructTime(UnitOutput& output) {
    output.reserved = 0;
    output.count = 0;
    output.kind = kKindTime;
    output.pending = 0;
}

// Both tests are negated so that a not-a-number probability is turned away too. With probability
// 0.25, a draw of 0.2 passes and one of 0.3 does not.
void requestTime(UnitOutput& output, float probability, float drawn) {
    // A zero probability would still pass on a drawn 0.
    if (!(probability > 0.0f) || !(probability >= drawn)) return;
    // Without this stop at 65,535 the 16-bit counter would wrap to 0 and the gathered requests
    // would be lost.
    if (output.pending < std::numeric_limits<std::uint16_t>::max()) ++output.pending;
}

void calcTime(UnitOutput& output, std::int32_t step) {
    // A zero step leaves both numbers alone, so requests gathered so far wait for the next
    // non-zero step.
    if (step == 0) return;
    output.count = output.pending;
    output.pending = 0;
}

bool constructDistance(DistanceWork& work, const std::uint8_t* block, std::uint32_t size) {
    // The output is filled before the block is checked, so a failed construct still leaves a count
    // of 0.
    work.output.reserved = 0;
    work.output.count = 0;
    work.output.kind = kKindDistance;
    work.output.pending = 0;
    work.step = firstOf(work.values[0]);
    if (!block || size < kDistanceParameterSize) {
        VIREO_CONTROL_REPORT(&work, kReportNotice, "resource error!");
        return false;
    }
    std::memcpy(work.parameters, block, sizeof work.parameters);
    return true;
}

std::int32_t distanceCount(float value) {
    if (!(value > 0.0f)) return 0;
    // 2^31 is the first float above the int32 range, and casting it or anything larger is
    // undefined behaviour. Below it the cast drops the fraction: 2.9 gives 2.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

bool timeConstructSlot(void* work) {
    constructTime(static_cast<TimeWork*>(work)->output);
    return true;
}

bool timeGenerationSlot(void* work, std::int32_t, void*) {
    auto* w = static_cast<TimeWork*>(work);
    const float probability = firstOf(w->values[1]);
    EffectRandom* random = Varn::Kiva::Engine::Vfx::Kax::GetEffectRandom();
    // Without the engine's generator only a certain request passes.
    const float drawn = random ? randomUnit(*random) : 1.0f;
    requestTime(w->output, probability, drawn);
    return true;
}

bool timeCalcSlot(void* work, std::int32_t step) {
    calcTime(static_cast<TimeWork*>(work)->output, step);
    return true;
}

bool distanceConstructSlot(void* work) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return constructDistance(*static_cast<DistanceWork*>(work), block, size);
}

// Unlike the time control this ignores the step: nothing is gathered between calls, so count is
// simply worked out again.
bool distanceCalcSlot(void* work, std::int32_t) {
    auto* w = static_cast<DistanceWork*>(work);
    w->output.count = distanceCount(firstOf(w->values[0]));
    return true;
}

void describeTime(ControlModule& module) {
    describeCommon(module);
    module.workSize = sizeof(TimeWork);
    module.parameterTableOffset = offsetof(TimeWork, values);
    module.parameterCount = 2;
    // With both link counts at 0 there are no links in the work, and the offsets just name its
    // end.
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(TimeWork);
    module.flags = 0x2011;
    setControlSignature(module, 0, 0, kTimeParameterSize);
    module.handlers.construct = timeConstructSlot;
    module.handlers.generation = timeGenerationSlot;
    module.handlers.calc = timeCalcSlot;
}

void describeDistance(ControlModule& module) {
    describeCommon(module);
    module.workSize = sizeof(DistanceWork);
    module.parameterTableOffset = offsetof(DistanceWork, values);
    module.parameterCount = 1;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(DistanceWork);
    module.flags = 0x11;
    setControlSignature(module, 0, 0, kDistanceParameterSize);
    module.handlers.construct = distanceConstructSlot;
    module.handlers.calc = distanceCalcSlot;
}

void describeAbstract(ControlModule& module) {
    // Static storage, because the module row keeps the address after this function returns.
    alignas(16) static const UnitOutput kNoParticles{0, 0, kKindTime, 0};
    module.defaultStaticWork = &kNoParticles;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateUnit
