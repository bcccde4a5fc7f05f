// The filters on a voice: the binding of FilterBase to a voice's effect chain and to its own
// XAPOIIRFilter, plus the seven kinds. A filter starts disabled; between creation and Attach
// it owns its processor, from Attach on the voice's chain does.
#pragma once
#include <Kiva/Engine/Sd/Driver/FilterBase.h>

namespace plat::audio {
class Effect;
class Voice;
}  // namespace plat::audio

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOIIRFilter;

class FilterXA2 : public virtual FilterBase {
public:
    // Allocates its processor; without one (logged) GetXAPO answers null and the voice's
    // chain leaves the filter out.
    FilterXA2();
    ~FilterXA2() override;

    void SetBypass(bool bypass) override;  // nothing without a voice
    bool IsBypassed() override;            // false without a voice
    void Attach(plat::audio::Voice* voice, std::int32_t index) override;
    plat::audio::Effect* GetXAPO() override;
    void Apply() override;  // sends the coefficients to the voice; nothing without one

    XAPOIIRFilter* GetProcessor() const { return processor_; }
    plat::audio::Voice* GetVoice() const { return voice_; }
    std::int32_t GetIndex() const { return index_; }

private:
    plat::audio::Voice* voice_ = nullptr;
    std::int32_t index_ = 0;
    XAPOIIRFilter* processor_ = nullptr;
    plat::audio::Effect* effect_ = nullptr;  // the processor as the engine sees it
    bool ownsProcessor_ = true;
};

class LowpassFilterXA2 : public FilterXA2, public LowpassFilterBase {};
class HighpassFilterXA2 : public FilterXA2, public HighpassFilterBase {};
class BandpassFilterXA2 : public FilterXA2, public BandpassFilterBase {};
class BandEliminateFilterXA2 : public FilterXA2, public BandEliminateFilterBase {};
class LowShelvingFilterXA2 : public FilterXA2, public LowShelvingFilterBase {};
class HighShelvingFilterXA2 : public FilterXA2, public HighShelvingFilterBase {};
class PeakingFilterXA2 : public FilterXA2, public PeakingFilterBase {};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
