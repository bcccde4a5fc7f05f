// The granular pitch shift on a voice's chain, and its processor: a delay line of 14,400
// frames read by two heads that restart alternately (at phases 0.25 and 0.75) under a
// raised-sine crossfade. A head's delay is kept inside the line, which also covers a grain
// rate of 0. Up to eight channels; more are refused at the format check. Starts enabled.
#pragma once
#include <Kiva/Engine/Sd/Driver/GranularPitchShiftBase.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Processor.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOGranularPitchShift : public plat::audio::ParamProcessor, public SdMemoryAllocator {
public:
    static constexpr std::uint32_t kMaxChannels = 8;
    static constexpr std::uint32_t kFrames = 14400;
    static const plat::audio::ProcessorRegistration kRegistration;  // "GranularPitchShiftAPO", flags 0xF

    XAPOGranularPitchShift();
    bool IsReady() const { return buffer_ != nullptr; }
    float HeadDelay(int head) const { return head == 0 ? delayA_ : delayB_; }

    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

protected:
    ~XAPOGranularPitchShift() override;
    std::uint32_t maxChannels() const override { return kMaxChannels; }
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;

private:
    plat::audio::ProcessorFormat input_;
    plat::audio::ProcessorFormat output_;
    PitchShiftParameters blocks_[3] = {};
    float* buffer_ = nullptr;  // kFrames x kMaxChannels, interleaved
    std::int32_t write_ = 0;   // in floats, a multiple of kMaxChannels
    float phase_ = 0.0f;
    float delayA_ = 0.0f, delayB_ = 0.0f;
    float stepA_ = 0.0f, stepB_ = 0.0f;
    bool restartedA_ = false, restartedB_ = false;
};

class GranularPitchShiftXA2 : public GranularPitchShiftBase {
public:
    explicit GranularPitchShiftXA2(const std::uint8_t* entry = nullptr);
    ~GranularPitchShiftXA2() override;
    GranularPitchShiftXA2(const GranularPitchShiftXA2&) = delete;
    GranularPitchShiftXA2& operator=(const GranularPitchShiftXA2&) = delete;

    void SetBypass(bool bypass) override;  // nothing without a voice
    bool IsBypassed() override;            // true without a voice
    void Attach(plat::audio::Voice* voice, std::int32_t index) override;
    plat::audio::Effect* GetXAPO() override;
    bool GetInitialState() override { return true; }
    void Apply() override;

    XAPOGranularPitchShift* GetProcessor() const { return processor_; }
    const PitchShiftParameters& GetBlock() const { return block_; }

private:
    plat::audio::Voice* voice_ = nullptr;
    std::int32_t index_ = 0;
    XAPOGranularPitchShift* processor_ = nullptr;
    PitchShiftParameters block_{};
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
