// The compressor processor: per channel an envelope follower of the level above the
// threshold in dB; every channel but 3 takes the strongest reduction among them, channel 3
// (low frequency) its own. Up to eight channels; more are refused at the format check.
// Process is allocation-free and runs on the mixing thread.
#pragma once
#include <Kiva/Engine/Sd/Driver/CompressorBase.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Processor.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOCompressor : public plat::audio::ParamProcessor, public SdMemoryAllocator {
public:
    static constexpr std::uint32_t kMaxChannels = 8;
    static const plat::audio::ProcessorRegistration kRegistration;  // "CompressorAPO", flags 0xF

    XAPOCompressor();
    bool IsReady() const { return envelope_ != nullptr; }  // false when the envelope had no room
    float Envelope(std::uint32_t channel) const { return envelope_[channel]; }

    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

protected:
    ~XAPOCompressor() override;
    std::uint32_t maxChannels() const override { return kMaxChannels; }
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;

private:
    plat::audio::ProcessorFormat input_;
    plat::audio::ProcessorFormat output_;
    CompressorParameters blocks_[3] = {};
    float* envelope_ = nullptr;  // kMaxChannels, from the library's space
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
