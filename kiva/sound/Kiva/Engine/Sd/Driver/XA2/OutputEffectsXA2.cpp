/*
 * Ties a fixed output effect to the voice whose chain runs it. The object owns a new processor
 * until Attach drops that reference and records the voice and chain index, which the bypass calls
 * then use.
 */
#include <Kiva/Engine/Sd/Driver/XA2/OutputEffectsXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOPrologicIIz.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

OutputEffectXA2::OutputEffectXA2(plat::audio::Processor* processor) : processor_(processor) {
    if (!processor_) SdLog(2, "[sd][Driver][XA2] an output effect's processor cannot be allocated: it is left out");
}

OutputEffectXA2::~OutputEffectXA2() {
    if (ownsProcessor_ && processor_) processor_->release();
}

void OutputEffectXA2::SetBypass(bool bypass) {
    if (!voice_) return;
    if (bypass)
        voice_->disableEffect(std::uint32_t(index_), 0);
    else
        voice_->enableEffect(std::uint32_t(index_), 0);
}

bool OutputEffectXA2::IsBypassed() { return !voice_ || !voice_->getEffectEnabled(std::uint32_t(index_)); }

void OutputEffectXA2::Attach(plat::audio::Voice* voice, std::int32_t index) {
    // A negative index changes nothing: the processor stays owned here and the voice unset.
    if (index < 0) return;
    // From here the voice's chain holds the processor.
    if (ownsProcessor_ && processor_) processor_->release();
    ownsProcessor_ = false;
    voice_ = voice;
    index_ = index;
}

// Once Attach has given the reference up, the pointer is trusted only while a voice is known to
// hold it. After an Attach with a null voice the answer is therefore null.
plat::audio::Effect* OutputEffectXA2::GetXAPO() {
    return processor_ && (ownsProcessor_ || voice_) ? processor_->effect() : nullptr;
}

ProLogicIIzXA2::ProLogicIIzXA2() : OutputEffectXA2(new (kLabelSoundDriver) XAPOPrologicIIz()) {}

StereoDownmixerXA2::StereoDownmixerXA2(std::int32_t outputSetting)
    : OutputEffectXA2(new (kLabelSoundDriver) XAPOStereoMixdown()), outputSetting_(outputSetting) {}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
