// The many-generate motion controls: they only publish how particles of a many-generate draw
// control of their unit move. Each copies the motion settings of its parameter block into its
// output block, with the motion kind and the size of the per-particle motion record the
// particle motion needs; the draw control reads the block through its link.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateMotion {

inline constexpr std::uint8_t kKindEmission = 1;
inline constexpr std::uint8_t kKindSphereRotation = 2;
inline constexpr std::uint8_t kKindCylinderRotation = 3;
inline constexpr std::uint16_t kEmissionParameterSize = 88;
inline constexpr std::uint16_t kSphereParameterSize = 32;
inline constexpr std::uint16_t kCylinderParameterSize = 29;
inline constexpr std::uint32_t kEmissionBoundKindAt = 84;

// What the particle motion reads, right after the work header: the per-particle record size
// at 4, the kind at 6, the copied settings from 16.
struct MotionOutput {
    std::uint32_t reserved;
    std::uint16_t size;
    std::uint8_t kind;
    std::uint8_t pad[9];
    std::uint8_t parameters[kEmissionParameterSize];
    std::uintptr_t pointer;  // emission: kept cleared for the motion's own use
};
static_assert(offsetof(MotionOutput, size) == 4 && offsetof(MotionOutput, parameters) == 16,
              "the motion output block as the particle motion reads it");

struct alignas(16) MotionWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    MotionOutput output;
};

// Emission: the whole 88-byte block; bound kind (byte 84) 0 gives records of 48 bytes, 1 of
// 60; 2 is refused with its report, any other value refused silently.
bool constructEmission(MotionWork& work, const std::uint8_t* block, std::uint32_t size);
// Sphere rotation: the float at 0, the 8 bytes at 8, the bytes at 12 and 13, the float at 16
// and the 8 bytes at 24 of the block; records of 56 bytes.
bool constructSphere(MotionWork& work, const std::uint8_t* block, std::uint32_t size);
// Cylinder rotation: the float at 0, the 8 bytes at 8, the four words at 12 to 24 and what of
// the word at 28 lies inside the 29-byte block; records of 48 bytes.
bool constructCylinder(MotionWork& work, const std::uint8_t* block, std::uint32_t size);

// Slots: a missing or short block refuses construction ("resource error!"). The emission's
// event (the effect data moved) copies its block again from where it now lies.
bool emissionConstructSlot(void* work);
void emissionEventSlot(void* work, const void* eventRecord);
bool sphereConstructSlot(void* work);
bool cylinderConstructSlot(void* work);
void describeEmission(ControlModule& module);
void describeSphere(ControlModule& module);
void describeCylinder(ControlModule& module);
// The abstract motion row: its default output, what a link to a motion no unit has reads, is
// an all-zero block (no motion record).
void describeAbstract(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateMotion
