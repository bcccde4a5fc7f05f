/*
 * Ties a filter's frequency, bandwidth and gain to one slot of a voice's effect chain. The
 * constructors differ in where the processor comes from and whether the filter holds a reference
 * to it. Attach gives that reference up and records the voice and slot that bypass and parameter
 * calls then use. Apply turns the current values into coefficients and sends them to that slot, so
 * it has no effect until a voice is known.
 */
#include <Kiva/Engine/Sd/Driver/XA2/FilterXA2.h>
#include <Kiva/Engine/Sd/Driver/XA2/XAPOIIRFilter.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/audio/Audio.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

FilterXA2::FilterXA2() {
    processor_ = new (kLabelSoundDriver) XAPOIIRFilter();
    if (!processor_) SdLog(2, "[sd][Driver][XA2] the filter processor cannot be allocated: the filter is left out");
}

// Nothing is allocated here, so there is no null check. The filter still owns a reference besides
// the storage's and gives it up in Attach or in the destructor.
FilterXA2::FilterXA2(void* processorStorage, std::uint32_t) {
    processor_ = new (processorStorage) XAPOIIRFilter(true);
    processor_->addRef();  // the storage's: releasing the voice's chain never frees it
}

FilterXA2::FilterXA2(XAPOIIRFilter* adopted) : processor_(adopted), ownsProcessor_(false) {}

FilterXA2::~FilterXA2() {
    // Only a filter that was never attached to a slot still owns a reference here; after Attach,
    // or over an adopted processor, a release would take one that belongs to the chain.
    if (ownsProcessor_ && processor_) processor_->release();
}

// Defined here because the header only forward-declares the processor, and sizeof needs the full
// type.
const std::size_t FilterXA2::kProcessorStorageBytes = sizeof(XAPOIIRFilter);

void FilterXA2::ReleaseProcessorStorage(void* processorStorage) {
    static_cast<XAPOIIRFilter*>(processorStorage)->release();
}

namespace {
// One block of this size can hold whichever kind is built in it. A kind added to the switches
// below must be added here too, or it could overrun the storage.
constexpr std::size_t kLargestKind = std::max({sizeof(LowpassFilterXA2), sizeof(HighpassFilterXA2),
                                               sizeof(BandpassFilterXA2), sizeof(BandEliminateFilterXA2),
                                               sizeof(LowShelvingFilterXA2), sizeof(HighShelvingFilterXA2),
                                               sizeof(PeakingFilterXA2)});
}  // namespace

const std::size_t kFilterStorageBytes = kLargestKind;

FilterXA2* ConstructFilterInPlace(std::int32_t kind, void* filterStorage, void* processorStorage) {
    switch (kind) {
        case 1: return new (filterStorage) LowpassFilterXA2(processorStorage, 0);
        case 2: return new (filterStorage) HighpassFilterXA2(processorStorage, 0);
        case 3: return new (filterStorage) BandpassFilterXA2(processorStorage, 0);
        case 4: return new (filterStorage) BandEliminateFilterXA2(processorStorage, 0);
        case 5: return new (filterStorage) LowShelvingFilterXA2(processorStorage, 0);
        case 6: return new (filterStorage) HighShelvingFilterXA2(processorStorage, 0);
        case 7: return new (filterStorage) PeakingFilterXA2(processorStorage, 0);
        default: return nullptr;
    }
}

// The new filter does not own the processor, so destroying it leaves the chain's processor alive.
FilterXA2* ConstructFilterOver(std::int32_t kind, void* filterStorage, XAPOIIRFilter* processor) {
    switch (kind) {
        case 1: return new (filterStorage) LowpassFilterXA2(processor);
        case 2: return new (filterStorage) HighpassFilterXA2(processor);
        case 3: return new (filterStorage) BandpassFilterXA2(processor);
        case 4: return new (filterStorage) BandEliminateFilterXA2(processor);
        case 5: return new (filterStorage) LowShelvingFilterXA2(processor);
        case 6: return new (filterStorage) HighShelvingFilterXA2(processor);
        case 7: return new (filterStorage) PeakingFilterXA2(processor);
        default: return nullptr;
    }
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
    // A negative index keeps the voice, slot and ownership as they are and only sends the
    // coefficients again.
    if (index >= 0) {
        // From here the voice's chain holds the processor.
        if (ownsProcessor_ && processor_) processor_->release();
        // Cleared so that neither a second Attach nor the destructor releases the same reference
        // twice.
        ownsProcessor_ = false;
        voice_ = voice;
        index_ = index;
        if (processor_) processor_->ZeroHistory();
    }
    // Comes after the voice and index are stored, because Apply sends to exactly that slot.
    Apply();
}

plat::audio::Effect* FilterXA2::GetXAPO() {
    return processor_ ? processor_->effect() : nullptr;
}

void FilterXA2::Apply() {
    if (!voice_) return;
    Coefficients c;
    CalcCoefficients(c, Frequency().GetValue(), Bandwidth().GetValue(), Gain().GetValue());
    voice_->setEffectParameters(std::uint32_t(index_), &c, sizeof c, 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
