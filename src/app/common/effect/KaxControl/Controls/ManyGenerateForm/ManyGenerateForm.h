// The many-generate form controls: they only publish where particles of a many-generate draw
// control of their unit are born. Each copies the form settings of its parameter block into
// its output block with the form kind, and every frame builds the form transform from its two
// values (position and scale); the draw control hands the block to the emitter through its link.
#pragma once
#include "../Common/ControlCommon.h"
#include "../Common/Generate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateForm {

inline constexpr std::uint16_t kSphereParameterSize = 30;
inline constexpr std::uint16_t kCylinderParameterSize = 21;
inline constexpr std::uint16_t kBoxParameterSize = 48;
inline constexpr std::uint16_t kModelParameterSize = 48;
inline constexpr std::uint32_t kParameterBytes = 48;

// What the emitter reads, right after the work header: the transform (the scale, w 0, then
// the position), the kind at 28, option at 29, flags at 30, the copied settings from 32.
struct FormOutput {
    float scale[4];
    float position[3];
    std::uint8_t kind;
    std::uint8_t option;
    std::uint8_t flags;
    std::uint8_t pad;
    std::uint8_t parameters[kParameterBytes];
};
static_assert(offsetof(FormOutput, kind) == 28 && offsetof(FormOutput, parameters) == 32,
              "the form output block as the emitter reads it");

struct alignas(16) FormWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    FormOutput output;
    const Vector* values[2];  // 0 position, 1 scale
};

// Sphere: floats 0, 4, 8 and words 12, 16 of the block; byte 28 the option, bit 0 of byte 29
// the flag.
bool constructSphere(FormWork& work, const std::uint8_t* block, std::uint32_t size);
// Cylinder: the five words 0 to 16; byte 20 the option.
bool constructCylinder(FormWork& work, const std::uint8_t* block, std::uint32_t size);
// Box: words 0, 8 (8 bytes), 16, 24 (8 bytes), 12, 28 and the three words from 32; byte 44
// the option.
bool constructBox(FormWork& work, const std::uint8_t* block, std::uint32_t size);
// Model: the model reference at 0 (not set: refused without a report); words 0, 8, 16, 24 and
// 32, byte 37 and bit 3 of byte 20 copied; the model looked up with its vertex list and the
// vertex emission data prepared, which decides the construction.
struct ModelFormWork {
    FormWork form;
    std::uint8_t selector;        // block byte 38
    const void* model;            // the effect's model or its placeholder
    const VertexList* vertexList;
    void* emission;               // freed at destruction
    const ModelFormWork* self;    // set each frame, for the emitter
};
bool constructModel(ModelFormWork& work, const std::uint8_t* block, std::uint32_t size);
void destructModel(ModelFormWork& work);

// The form transform from the two values: scale (x, y, z) with w 0, then the position; a
// missing value reads as position 0 and scale 1.
void buildFormTransform(FormOutput& output, const Vector* position, const Vector* scale);

// Slots: a missing or short block refuses construction ("resource error!").
bool sphereConstructSlot(void* work);
bool cylinderConstructSlot(void* work);
bool boxConstructSlot(void* work);
bool modelConstructSlot(void* work);
void modelDestructSlot(void* work);
bool modelCalcSlot(void* work, std::int32_t step);
bool calcSlot(void* work, std::int32_t step);
void describeSphere(ControlModule& module);
void describeCylinder(ControlModule& module);
void describeBox(ControlModule& module);
void describeModel(ControlModule& module);
// The abstract form row (and the character form, which has only default slots): its default
// output, what a link to a form no unit has reads, is the transform (1, 1, 1, 0) and no kind.
void describeAbstract(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateForm
