// The granular synthesizer on a voice's chain, and its processor: an overlap-add time
// stretcher that plays its input at the speed's rate without changing pitch, in grains of
// 3,360 frames with raised-cosine edges, through input and output rings of 8,192 frames.
// The input ring keeps the newest 8,192 frames: a buffer that does not fit drops the oldest
// unread ones. The hop and the hold counter are written by the driver's thread while the
// mixing thread reads them, so they are atomic. Up to eight channels; starts disabled until
// Attach enables it.
#pragma once
#include <Kiva/Engine/Sd/Driver/GranularSynthesizerBase.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Processor.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOGranularSynthesizer : public plat::audio::Processor, public SdMemoryAllocator {
public:
    static constexpr std::uint32_t kMaxChannels = 8;
    static constexpr std::uint32_t kRingFrames = 8192;
    static constexpr std::uint32_t kFade = 960;
    static constexpr std::uint32_t kFlat = 1440;
    static constexpr std::uint32_t kGrain = kFade + kFlat + kFade;
    static constexpr std::uint16_t kBaseHop = 2400;
    static const plat::audio::ProcessorRegistration kRegistration;  // "GranularSynthesizerAPO", flags 0xF

    XAPOGranularSynthesizer();
    bool IsReady() const { return window_ && input_ && output_; }

    std::atomic<std::uint16_t> inputHop{kBaseHop};
    std::atomic<std::uint16_t> holdCount{0};
    std::atomic<bool> pending{false};
    std::uint16_t GetOutputHop() const { return outputHop_; }
    std::uint32_t InputAvailable() const { return inAvailable_; }
    std::uint32_t OutputAvailable() const { return outAvailable_; }
    float Window(std::uint32_t i) const { return window_[i]; }

    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

protected:
    ~XAPOGranularSynthesizer() override;
    std::uint32_t maxChannels() const override { return kMaxChannels; }
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;

private:
    void Append(const float* frames, std::uint32_t count);  // null: zero frames
    void MakeGrain();

    plat::audio::ProcessorFormat inFormat_;
    plat::audio::ProcessorFormat outFormat_;
    std::uint16_t outputHop_ = kBaseHop;
    float* window_ = nullptr;  // fade in, then fade out (2 x kFade)
    float* input_ = nullptr;   // kRingFrames x kMaxChannels
    float* output_ = nullptr;
    std::uint32_t inRead_ = 0, inWrite_ = 0, inAvailable_ = 0;
    std::uint32_t outRead_ = 0, outWrite_ = 0, outAvailable_ = 0;
};

class GranularSynthesizerXA2 : public GranularSynthesizerBase {
public:
    GranularSynthesizerXA2();
    ~GranularSynthesizerXA2() override;
    GranularSynthesizerXA2(const GranularSynthesizerXA2&) = delete;
    GranularSynthesizerXA2& operator=(const GranularSynthesizerXA2&) = delete;

    void SetBypass(bool bypass) override;  // nothing without a voice
    bool IsBypassed() override;            // false without a voice
    void Attach(plat::audio::Voice* voice, std::int32_t index) override;
    plat::audio::Effect* GetXAPO() override;
    void Apply() override;  // input hop = base hop x speed

    void BeginHold();
    void EndHold();
    bool IsDrained() const;  // the pending flag is clear; false without a processor
    float GetInputHop() const;
    float GetPitch() const { return 1.0f; }
    void PitchBend(std::uint32_t word);  // not built: logs

    XAPOGranularSynthesizer* GetProcessor() const { return processor_; }

private:
    plat::audio::Voice* voice_ = nullptr;
    std::int32_t index_ = 0;
    XAPOGranularSynthesizer* processor_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
