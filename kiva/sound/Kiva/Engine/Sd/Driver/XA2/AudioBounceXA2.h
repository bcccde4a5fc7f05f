// The audio bounce: a stage of the mastering chain that copies its input through and, while
// a capture is open and the stage is enabled, writes channels 0 and 1 as 16-bit PCM into a
// WAV file; the 44-byte header goes in when the capture finishes. A capture begins with the
// first valid buffer, then silent buffers write zeros. It finishes on request, at the first
// all-zero buffer when asked to finish when silent, or before its data would pass 2^31
// bytes (the header's sizes are 32-bit). All file work runs on the mixing thread.
#pragma once
#include <Kiva/Engine/Sd/Driver/IEffect.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/audio/Processor.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class XAPOAudioBounce : public plat::audio::Processor, public SdMemoryAllocator {
public:
    static const plat::audio::ProcessorRegistration kRegistration;  // "AudioBounceAPO", flags 0xF
    static constexpr std::uint32_t kHeaderBytes = 44;
    static constexpr std::int64_t kMaxDataBytes = std::int64_t(1) << 31;

    XAPOAudioBounce();
    // file: an open plat::fs handle positioned at byte 44; the processor closes it when the
    // capture finishes. False (file left to the caller) while a capture is open.
    bool SetCaptureFile(std::int32_t file);
    bool IsCapturing() const { return file_.load() >= 0; }
    void FinishNow() { finishNow_.store(true); }
    void FinishWhenSilent() { finishWhenSilent_.store(true); }
    std::int32_t GetSampleCount() const { return sampleCount_.load(); }

    void process(std::uint32_t inputCount, const plat::audio::ProcessBuffer* inputs, std::uint32_t outputCount,
                 plat::audio::ProcessBuffer* outputs, bool enabled) override;

    // For checks: the data size at which a capture is finished (kMaxDataBytes in use).
    void SetDataLimitForTesting(std::int64_t bytes) { dataLimit_ = bytes; }

protected:
    ~XAPOAudioBounce() override;
    plat::audio::Result onLockForProcess(const plat::audio::LockedBuffer& input,
                                         const plat::audio::LockedBuffer& output) override;

private:
    void Finish();

    plat::audio::ProcessorFormat input_;
    plat::audio::ProcessorFormat output_;
    std::atomic<std::int32_t> file_{-1};
    std::atomic<std::int32_t> sampleCount_{0};
    std::atomic<bool> finishWhenSilent_{false};
    std::atomic<bool> finishNow_{false};
    std::int64_t dataLimit_ = kMaxDataBytes;
};

class AudioBounceXA2 : public IEffect {
public:
    AudioBounceXA2();
    ~AudioBounceXA2() override;
    AudioBounceXA2(const AudioBounceXA2&) = delete;
    AudioBounceXA2& operator=(const AudioBounceXA2&) = delete;

    void SetBypass(bool bypass) override;  // nothing without a voice
    bool IsBypassed() override;            // true without a voice
    void SetParameter(float, std::uint32_t, std::uint32_t) override {}
    void Update(std::int32_t) override {}
    void Attach(plat::audio::Voice* voice, std::int32_t index) override;  // then runs disabled
    plat::audio::Effect* GetXAPO() override;

    // Debug operations: a capture into fileName under the user's documents folder (created or
    // emptied), with the stage enabled; false when no file opens or a capture is open. Then
    // finishing now or at the first silent buffer.
    bool StartCapture(const char* fileName);
    void FinishCapture(bool whenSilent);

    XAPOAudioBounce* GetProcessor() const { return processor_; }

private:
    XAPOAudioBounce* processor_ = nullptr;
    bool ownsProcessor_ = true;
    plat::audio::Voice* voice_ = nullptr;
    std::int32_t index_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
