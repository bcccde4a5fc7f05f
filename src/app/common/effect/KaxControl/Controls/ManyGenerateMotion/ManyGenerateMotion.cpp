/*
 * Construction does nearly all the work here: it zeroes an output block, stamps the motion kind,
 * checks the parameter block's length, then copies settings and chooses a per-particle record
 * size. No calc handler is installed, so the output then stays as it is, except that the emission
 * motion copies its settings again on an event. The construct slots only fetch the block and its
 * size and pass them on.
 */
#include "ManyGenerateMotion.h"

#include "../Utility.h"

#include <cstring>

namespace vireo::effect::KaxControl::Controls::ManyGenerateMotion {

namespace {

// The output block's settings land at work byte 32 as the block lays them out.
constexpr std::uint32_t kWorkParametersAt = 32;

// Comes before any check, so a refused construction leaves the record size at 0 with the kind
// already set.
void start(MotionWork& work, std::uint8_t kind) {
    std::memset(&work.output, 0, sizeof work.output);
    work.output.kind = kind;
}

// Copies n bytes of the block at from to work byte to (32 onward).
void copy(MotionWork& work, const std::uint8_t* block, std::uint32_t from, std::uint32_t to, std::uint32_t n) {
    std::memcpy(work.output.parameters + (to - kWorkParametersAt), block + from, n);
}

// True means refused, and the caller must return without touching the block. Passing guarantees at
// least wanted bytes; a longer block is accepted.
bool refuseShort(MotionWork& work, const std::uint8_t* block, std::uint32_t size, std::uint32_t wanted) {
    if (block && size >= wanted) return false;
    VIREO_CONTROL_REPORT(&work, kReportNotice, "resource error!");
    return true;
}

// There are no parameters or links, so all three tables have count 0 and share the offset just
// past the work. The event mask is cleared too, so a control that wants events must set it after
// this call.
void describeCommon(ControlModule& module, std::uint16_t parameterSize) {
    module.workSize = sizeof(MotionWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = module.staticLinkOffset = module.expressionLinkOffset = sizeof(MotionWork);
    module.parameterCount = module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x1;
    module.eventMask = 0;
    setControlSignature(module, 0, 0, parameterSize);
}

}  // namespace

bool constructEmission(MotionWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work, kKindEmission);
    if (refuseShort(work, block, size, kEmissionParameterSize)) return false;
    std::memcpy(work.output.parameters, block, kEmissionParameterSize);
    // The settings are already copied at this point, but the record size is written only for the
    // two accepted kinds; a refusal leaves it 0.
    switch (block[kEmissionBoundKindAt]) {
        case 0: work.output.size = 48; return true;
        case 1: work.output.size = 60; return true;
        case 2:
            VIREO_CONTROL_REPORT(&work, kReportNotice,
                                 "ManyGenerateMotionEmission not support bound "
                                 "運動計算（放出）でバウンド発生はサポートしません。");
            return false;
        default: return false;
    }
}

// Block byte n lands at work byte 32 + n, so the float at 16 goes to 48. The single-byte copies
// from 12 and 13 repeat what the 8-byte copy from 8 already brought. Block bytes 4 to 7 and 20 to
// 23 are left out and read as 0.
bool constructSphere(MotionWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work, kKindSphereRotation);
    if (refuseShort(work, block, size, kSphereParameterSize)) return false;
    work.output.size = 56;
    copy(work, block, 0, 32, 4);
    copy(work, block, 8, 40, 8);
    copy(work, block, 12, 44, 1);
    copy(work, block, 13, 45, 1);
    copy(work, block, 16, 48, 4);
    copy(work, block, 24, 56, 8);
    return true;
}

// The length check also protects the subtraction for the last word: size is at least 29, so size -
// 28 cannot wrap. A 29-byte block gives 1 byte, 31 gives 3, and 32 or more gives the full 4. The
// copy from 12 overlaps the one from 8 by four bytes, with equal values.
bool constructCylinder(MotionWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work, kKindCylinderRotation);
    if (refuseShort(work, block, size, kCylinderParameterSize)) return false;
    work.output.size = 48;
    copy(work, block, 0, 32, 4);
    copy(work, block, 8, 40, 8);
    copy(work, block, 12, 44, 16);
    // The last word starts 1 byte before the end of the block: only that byte is data, the
    // rest of the word stays 0 rather than being read past the block.
    copy(work, block, 28, 60, size >= 32 ? 4 : size - 28);
    return true;
}

bool emissionConstructSlot(void* work) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return constructEmission(*static_cast<MotionWork*>(work), block, size);
}

// Refreshes the settings only; the kind and record size remain those chosen at construction. A
// null or short block keeps the previous settings and reports nothing. The event record is not
// looked at.
void emissionEventSlot(void* work, const void*) {
    auto& w = *static_cast<MotionWork*>(work);
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (block && size >= kEmissionParameterSize) std::memcpy(w.output.parameters, block, kEmissionParameterSize);
}

bool sphereConstructSlot(void* work) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return constructSphere(*static_cast<MotionWork*>(work), block, size);
}

bool cylinderConstructSlot(void* work) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return constructCylinder(*static_cast<MotionWork*>(work), block, size);
}

// The mask must follow describeCommon, which would otherwise reset it to 0.
void describeEmission(ControlModule& module) {
    describeCommon(module, kEmissionParameterSize);
    module.eventMask = 0x2;
    module.handlers.construct = emissionConstructSlot;
    module.handlers.event = emissionEventSlot;
}

void describeSphere(ControlModule& module) {
    describeCommon(module, kSphereParameterSize);
    module.handlers.construct = sphereConstructSlot;
}

void describeCylinder(ControlModule& module) {
    describeCommon(module, kCylinderParameterSize);
    module.handlers.construct = cylinderConstructSlot;
}

// Value initialization gives kind 0 and record size 0. The block is static so that the stored
// address outlives the call.
void describeAbstract(ControlModule& module) {
    alignas(16) static const MotionOutput kNoMotion{};
    module.defaultStaticWork = &kNoMotion;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateMotion
