// A random local transform on top of the effects engine's matrix leaf: the leaf's own
// translation, rotation and scale plus a random part drawn once; the rest is the engine's leaf.
#pragma once
#include "LeafMatrixFull.h"

namespace vireo::effect::KaxControl::Controls::LeafMatrix {

inline constexpr std::size_t kMatrixLeafRandRecordSize = 96;

// The transform (translation, rotation, scale: 12 floats) of a record after its random part.
void matrixLeafRandTransform(const std::uint8_t* record, EffectRandom& random, float out[12]);

bool matrixLeafRandConstructSlot(void* work, const void* record);
bool matrixLeafRandHookSlot(Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext* context,
                            const char* parentName, const void* parentValue, const char* ownName,
                            const void* ownValue);

// Fills the module row (index 9).
void describeMatrixLeafRand(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::LeafMatrix
