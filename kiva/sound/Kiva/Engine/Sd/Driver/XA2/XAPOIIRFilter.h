// The filter processor: a biquad over up to eight interleaved float channels with one
// Coefficients block as its parameters (the newest block set is taken at the next Process).
// Formats above eight channels are refused at the format check, so the voice that asks for
// one fails to create. Process is allocation-free and runs on the mixing thread.
#pragma once
#include <Kiva/Engine/Sd/Driver/FilterBase.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Processor.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOIIRFilter : public plat::audio::ParamProcessor, public SdMemoryAllocator {
public:
    static constexpr std::uint32_t kMaxChannels = 8;
    static const plat::audio::ProcessorRegistration kRegistration;  // "IIRFilterAPO", flags 0xF

    // inPlace: built in storage its owner keeps; the last release then only ends the object.
    explicit XAPOIIRFilter(bool inPlace = false);

    void ZeroHistory();
    const float* History(std::uint32_t channel) const { return history_[channel]; }

    // A non-valid input gives a silent output and leaves the history; a disabled filter copies.
    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

protected:
    ~XAPOIIRFilter() override = default;
    std::uint32_t maxChannels() const override { return kMaxChannels; }
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;
    void destroy() override;

private:
    plat::audio::ProcessorFormat input_;
    plat::audio::ProcessorFormat output_;
    Coefficients blocks_[3] = {};  // the parameter-block store
    float history_[kMaxChannels][4] = {};  // x1, x2, y1, y2
    bool inPlace_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
