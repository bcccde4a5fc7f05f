// The mass generation as the many-generate draws' emitter: how many particles the unit control
// published for this frame, where the form control's settings place each, and how the motion
// control's settings move it. The input controls' blocks are read where they publish them:
// the form's settings from its parameter bytes in the form fields' order, the emission
// motion's whole block. The rotation motions and the model form are not read (said once): their
// particles start at the form's origin and do not move.
#pragma once
#include "ManyGenerate.h"
#include "MassGeneration.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// The published count (0 without a unit record or for a negative count).
std::int32_t publishedEmitCount(const void* unitRecord);
// The form kind and settings and its transform (scale rows, then the position); false without a
// record or for a kind not read (settings of type 0, the transform still read).
bool readPublishedForm(const void* formRecord, ManyFormSettings& settings, Matrix44& transform);
// False without a record or for a motion not read (type 0).
bool readPublishedMotion(const void* motionRecord, ManyMotionSettings& settings);

class MassGenerationEmitter final : public ParticleEmitter {
public:
    std::int32_t emitCount(const ManyGenerateInputs& inputs, std::int32_t elapsedTicks, std::int32_t room) override;
    void emitOne(const ManyGenerateInputs& inputs, ParticleHeader& particle, bool outsideUnit) override;
    void move(const ManyGenerateInputs& inputs, ParticleHeader& particle, void* motionData,
              std::int32_t elapsedTicks) override;
};
// The one emitter the game installs with setParticleEmitter.
MassGenerationEmitter& massGenerationEmitter();

}  // namespace vireo::effect::KaxControl::Controls
