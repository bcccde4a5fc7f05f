/*
 * Construction zeroes an output block, writes its form kind and copies selected parts of the
 * parameter block; after that each calc rewrites only the scale and position from the two linked
 * vectors. The construct slots fetch the block and hand it with its size to a construct function,
 * which checks the length before reading it. The model form also looks up a model and holds vertex
 * emission data until destruction. The concrete describe functions start from describeCommon and
 * then add or replace handlers.
 */
#include "ManyGenerateForm.h"

#include "../Utility.h"

#include <cstring>

namespace vireo::effect::KaxControl::Controls::ManyGenerateForm {

namespace {

// The output block's settings land at work byte 48 as the block lays them out.
constexpr std::uint32_t kWorkParametersAt = 48;

// Runs before the block is checked, so even a refused construction leaves a defined kind and
// transform. Settings bytes that no later copy touches stay 0 because of the memset.
void start(FormWork& work, std::uint8_t kind) {
    std::memset(&work.output, 0, sizeof work.output);
    buildFormTransform(work.output, work.values[0], work.values[1]);
    work.output.kind = kind;
}

// Copies n bytes of the block at from to work byte to (48 onward).
void copy(FormWork& work, const std::uint8_t* block, std::uint32_t from, std::uint32_t to, std::uint32_t n) {
    std::memcpy(work.output.parameters + (to - kWorkParametersAt), block + from, n);
}

// Returns true on refusal. The size is a minimum: a sphere block of 29 bytes is refused, 30 or
// more passes, and the fixed-offset reads after it depend on that.
bool refuseShort(FormWork& work, const std::uint8_t* block, std::uint32_t size, std::uint32_t wanted) {
    if (block && size >= wanted) return false;
    VIREO_CONTROL_REPORT(&work, kReportNotice, "resource error!");
    return true;
}

// The parameter table is the two pointers in values; both link tables are empty, so their offsets
// just mark the end of the work. Alignment 16 and exponent 4 must agree (2^4).
void describeCommon(ControlModule& module, std::uint16_t parameterSize) {
    module.workSize = sizeof(FormWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(FormWork, values);
    module.parameterCount = 2;
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(FormWork);
    module.staticLinkCount = module.expressionLinkCount = 0;
    module.flags = 0x13;
    module.eventMask = 0;
    setControlSignature(module, 0, 0, parameterSize);
    module.handlers.calc = calcSlot;
}

template <bool (*Construct)(FormWork&, const std::uint8_t*, std::uint32_t)>
bool constructFromBlock(void* work) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return Construct(*static_cast<FormWork*>(work), block, size);
}

}  // namespace

// Each pointer is tested on its own, so a linked scale without a position still applies, at the
// origin.
void buildFormTransform(FormOutput& output, const Vector* position, const Vector* scale) {
    output.scale[0] = scale ? scale->x : 1.0f;
    output.scale[1] = scale ? scale->y : 1.0f;
    output.scale[2] = scale ? scale->z : 1.0f;
    output.scale[3] = 0.0f;
    output.position[0] = position ? position->x : 0.0f;
    output.position[1] = position ? position->y : 0.0f;
    output.position[2] = position ? position->z : 0.0f;
}

bool constructSphere(FormWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work, kFormSphere);
    if (refuseShort(work, block, size, kSphereParameterSize)) return false;
    copy(work, block, 0, 48, 12);
    copy(work, block, 12, 60, 8);
    work.output.option = block[28];
    work.output.flags = block[29] & 1u;
    return true;
}

bool constructCylinder(FormWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work, kFormCylinder);
    if (refuseShort(work, block, size, kCylinderParameterSize)) return false;
    copy(work, block, 0, 48, 20);
    work.output.option = block[20];
    return true;
}

// The copies from 12 and 28 rewrite bytes that the 8-byte copies from 8 and 24 already placed,
// with the same values, so order does not matter. Block bytes 4 to 7 and 20 to 23 stay 0 in the
// output.
bool constructBox(FormWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work, kFormBox);
    if (refuseShort(work, block, size, kBoxParameterSize)) return false;
    copy(work, block, 0, 48, 4);
    copy(work, block, 8, 56, 8);
    copy(work, block, 16, 64, 4);
    copy(work, block, 24, 72, 8);
    copy(work, block, 12, 60, 4);
    copy(work, block, 28, 76, 4);
    copy(work, block, 32, 80, 12);
    work.output.option = block[44];
    return true;
}

bool constructModel(ModelFormWork& work, const std::uint8_t* block, std::uint32_t size) {
    start(work.form, kFormModel);
    // Reset before the first early return, so a refused construction leaves null pointers rather
    // than stale ones.
    work.selector = 0;
    work.model = nullptr;
    work.vertexList = nullptr;
    work.emission = nullptr;
    work.self = nullptr;
    if (refuseShort(work.form, block, size, kModelParameterSize)) return false;
    if (!isModelRefValid(block)) return false;
    const VertexList* list = nullptr;
    work.model = findModel(&work, block, &list);
    work.vertexList = list;
    // Takes every other word: at = 8 copies block bytes 8 to 11 to work bytes 56 to 59.
    for (std::uint32_t at : {0u, 8u, 16u, 24u, 32u}) copy(work.form, block, at, 48 + at, 4);
    work.form.output.parameters[85 - kWorkParametersAt] = block[37];
    // The byte is still 0 from start, so the OR stores bit 3 alone: 0x0d in the block gives 0x08.
    work.form.output.parameters[68 - kWorkParametersAt] |= block[20] & 0x8u;
    work.selector = block[38];
    work.form.output.flags = 0;
    work.form.output.parameters[86 - kWorkParametersAt] = work.form.output.parameters[87 - kWorkParametersAt] = 0;
    return prepareVertexEmission(work.model, work.vertexList, &work.emission);
}

// Clearing the pointer keeps a repeated call from releasing the same data twice. The model and
// vertex list are not released here.
void destructModel(ModelFormWork& work) {
    releaseVertexEmission(work.emission);
    work.emission = nullptr;
}

bool sphereConstructSlot(void* work) { return constructFromBlock<constructSphere>(work); }
bool cylinderConstructSlot(void* work) { return constructFromBlock<constructCylinder>(work); }
bool boxConstructSlot(void* work) { return constructFromBlock<constructBox>(work); }

bool modelConstructSlot(void* work) {
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    return constructModel(*static_cast<ModelFormWork*>(work), block, size);
}

void modelDestructSlot(void* work) { destructModel(*static_cast<ModelFormWork*>(work)); }

// The self pointer stays null from construction until the first calc. Handing the same address to
// calcSlot works because form is the first member of ModelFormWork.
bool modelCalcSlot(void* work, std::int32_t step) {
    auto* w = static_cast<ModelFormWork*>(work);
    w->self = w;
    return calcSlot(work, step);
}

// The vectors are read again each time, so changed values reach the output; nothing accumulates,
// so the step is ignored.
bool calcSlot(void* work, std::int32_t) {
    auto* w = static_cast<FormWork*>(work);
    buildFormTransform(w->output, w->values[0], w->values[1]);
    return true;
}

void describeSphere(ControlModule& module) {
    describeCommon(module, kSphereParameterSize);
    module.handlers.construct = sphereConstructSlot;
}

void describeCylinder(ControlModule& module) {
    describeCommon(module, kCylinderParameterSize);
    module.handlers.construct = cylinderConstructSlot;
}

void describeBox(ControlModule& module) {
    describeCommon(module, kBoxParameterSize);
    module.handlers.construct = boxConstructSlot;
}

// describeCommon has to come first, because its sizes and calc handler fit a plain FormWork and
// are replaced here. The parameter table offset still holds, as form sits at offset 0.
void describeModel(ControlModule& module) {
    describeCommon(module, kModelParameterSize);
    module.workSize = sizeof(ModelFormWork);
    module.staticLinkOffset = module.expressionLinkOffset = sizeof(ModelFormWork);
    module.handlers.construct = modelConstructSlot;
    module.handlers.destruct = modelDestructSlot;
    module.handlers.calc = modelCalcSlot;
}

// The block is static because the module keeps its address after this call returns.
void describeAbstract(ControlModule& module) {
    alignas(16) static const FormOutput kNoForm{{1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0, 0, 0, 0, {}};
    module.defaultStaticWork = &kNoForm;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateForm
