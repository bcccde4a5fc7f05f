// The filters on a voice: the binding of FilterBase to a voice's effect chain and to its own
// XAPOIIRFilter, plus the seven kinds. A filter starts disabled; between creation and Attach
// it owns its processor, from Attach on the voice's chain does. A voice builds its filter in
// storage of its own (the second constructor): the processor is built in the voice's processor
// storage with one extra reference, so releasing the chain never frees it; the voice gives that
// reference back (ReleaseProcessorStorage) before it reuses the storage.
#pragma once
#include <Kiva/Engine/Sd/Driver/FilterBase.h>

#include <cstddef>
#include <cstdint>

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
    // In the caller's storage: processorStorage holds kProcessorStorageBytes aligned to 16 and
    // outlives the filter's processor. The word is ignored.
    FilterXA2(void* processorStorage, std::uint32_t word);
    // Over a processor that a voice's chain already holds (another kind's, replaced).
    explicit FilterXA2(XAPOIIRFilter* adopted);
    ~FilterXA2() override;

    static const std::size_t kProcessorStorageBytes;
    // Gives back the storage's reference to a processor built there; the processor ends once
    // the filter and every chain have let go of it.
    static void ReleaseProcessorStorage(void* processorStorage);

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
    bool ownsProcessor_ = true;
};

#define KIVA_SD_FILTER_KIND(Name, Base)                                                     \
    class Name : public FilterXA2, public Base {                                            \
    public:                                                                                 \
        Name() = default;                                                                   \
        Name(void* processorStorage, std::uint32_t word) : FilterXA2(processorStorage, word) {} \
        explicit Name(XAPOIIRFilter* adopted) : FilterXA2(adopted) {}                           \
    };
KIVA_SD_FILTER_KIND(LowpassFilterXA2, LowpassFilterBase)
KIVA_SD_FILTER_KIND(HighpassFilterXA2, HighpassFilterBase)
KIVA_SD_FILTER_KIND(BandpassFilterXA2, BandpassFilterBase)
KIVA_SD_FILTER_KIND(BandEliminateFilterXA2, BandEliminateFilterBase)
KIVA_SD_FILTER_KIND(LowShelvingFilterXA2, LowShelvingFilterBase)
KIVA_SD_FILTER_KIND(HighShelvingFilterXA2, HighShelvingFilterBase)
KIVA_SD_FILTER_KIND(PeakingFilterXA2, PeakingFilterBase)
#undef KIVA_SD_FILTER_KIND

// Builds the filter of a kind (1-7) in filterStorage (kFilterStorageBytes, aligned to 16) with
// its processor in processorStorage; null for another kind. Destroy it with ~FilterXA2.
FilterXA2* ConstructFilterInPlace(std::int32_t kind, void* filterStorage, void* processorStorage);
// Builds the filter of a kind (1-7) in filterStorage over a processor a chain holds; null for
// another kind. Attach it to the chain's voice and index before use.
FilterXA2* ConstructFilterOver(std::int32_t kind, void* filterStorage, XAPOIIRFilter* processor);
extern const std::size_t kFilterStorageBytes;

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
