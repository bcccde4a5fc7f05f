#include <Kiva/Engine/Sd/Driver/XA2/FilterXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

FilterXA2::FilterXA2() {
    processor_ = new (kLabelSoundDriver) XAPOIIRFilter();
    if (!processor_) SdLog(2, "[sd][Driver][XA2] the filter processor cannot be allocated: the filter is left out");
}

FilterXA2::~FilterXA2() {
    if (ownsProcessor_) delete processor_;
}

void FilterXA2::SetBypass(bool bypass) {
    if (!voice_) return;
    if (bypass)
        voice_->disableEffect(std::uint32_t(index_), 0);
    else
        voice_->enableEffect(std::uint32_t(index_), 0);
}

bool FilterXA2::IsBypassed() {
    if (!voice_) return false;
    return !voice_->getEffectEnabled(std::uint32_t(index_));
}

void FilterXA2::Attach(plat::audio::Voice* voice, std::int32_t index) {
    if (index >= 0) {
        // From here the voice's chain holds the processor.
        ownsProcessor_ = false;
        voice_ = voice;
        index_ = index;
        if (processor_) processor_->ZeroHistory();
    }
    Apply();
}

plat::audio::Effect* FilterXA2::GetXAPO() {
    return effect_;
}

void FilterXA2::Apply() {
    if (!voice_) return;
    Coefficients c;
    CalcCoefficients(c, Frequency().GetValue(), Bandwidth().GetValue(), Gain().GetValue());
    voice_->setEffectParameters(std::uint32_t(index_), &c, sizeof c, 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
