/*
 * Connects the compressor settings held by the base class to an effect processor on a voice. The
 * constructor makes the processor and reads its starting parameters; Attach records the voice and
 * slot, and Apply sends the current settings there. If no processor can be made, GetXAPO returns
 * null.
 */
#include <Kiva/Engine/Sd/Driver/XA2/CompressorXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOCompressor.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

CompressorXA2::CompressorXA2(const std::uint8_t* entry) : CompressorBase(entry) {
    processor_ = new (kLabelSoundDriver) XAPOCompressor();
    // A processor that was allocated but is not ready is released and then treated like a failed
    // allocation.
    if (processor_ && !processor_->IsReady()) {
        processor_->release();
        processor_ = nullptr;
    }
    if (!processor_) {
        SdLog(2, "[sd][Driver][XA2] the compressor processor cannot be allocated: the compressor is left out");
        return;
    }
    processor_->getParameters(&block_, sizeof block_);
}

CompressorXA2::~CompressorXA2() {
    // This object keeps its own reference through Attach and gives it up here.
    if (processor_) processor_->release();
}

void CompressorXA2::SetBypass(bool bypass) {
    if (!voice_) return;
    if (bypass)
        voice_->disableEffect(std::uint32_t(index_), 0);
    else
        voice_->enableEffect(std::uint32_t(index_), 0);
}

bool CompressorXA2::IsBypassed() { return !voice_ || !voice_->getEffectEnabled(std::uint32_t(index_)); }

void CompressorXA2::Attach(plat::audio::Voice* voice, std::int32_t index) {
    if (index >= 0) {
        voice_ = voice;
        index_ = index;
        // Updated before Apply, so that the settings are fetched with the new voice's rate already
        // in place.
        if (voice_) sampleRate_ = float(voice_->getDetails().inputSampleRate);
    }
    // Runs for a negative index too, which resends the settings to the voice already attached, if
    // there is one.
    Apply();
}

plat::audio::Effect* CompressorXA2::GetXAPO() { return processor_ ? processor_->effect() : nullptr; }

void CompressorXA2::Apply() {
    // The block is refreshed even without a voice; sending it waits for Attach.
    block_ = Current();
    if (voice_) voice_->setEffectParameters(std::uint32_t(index_), &block_, sizeof block_, 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
