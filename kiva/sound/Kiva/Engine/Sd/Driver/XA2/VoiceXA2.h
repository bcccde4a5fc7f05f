// The driver's voice on the audio engine: one source voice over an audio entry held in
// memory (16-bit PCM and MS ADPCM handed to the mixer in place, xWMA refused by the engine),
// its filter and second low-pass effect built in blocks the voice keeps, four modulators and
// the output levels. Entries are checked against their image before anything is read.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IVoice.h>
#include <plat/audio/Audio.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Varn::Kiva::Engine::Sd::Driver {
class IDataTransfer;
class StreamDataTransferEx;
struct StreamBuffer;
}

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class FilterXA2;

class VoiceXA2 : public IVoice, public plat::audio::VoiceCallback {
public:
    VoiceXA2();
    ~VoiceXA2() override;

    void SetOwner(IVoiceOwner* owner) override { owner_ = owner; }
    IVoiceOwner* GetOwner() override { return owner_; }
    bool SetAudioData(const std::uint8_t* entry, const std::uint8_t* imageEnd, bool reverbSend, bool flagB) override;
    // Formats 6 and 12; the transfer is built in the ring's heap, which is reset first.
    bool SetStreamData(IStreamRing* ring) override;
    void RequestStreamEnd() override;
    void Rewind(std::int32_t value) override;
    void Update(std::int32_t elapsedMs) override;
    void Play() override;
    bool Seek(std::int32_t ms) override;
    void KeyOff() override;
    void End() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float value) override;
    void SetModulatorType(std::int32_t index, std::uint32_t waveform) override;
    void ResetModulator(std::int32_t index) override;
    void SetModulatorDepth(std::int32_t index, float depth, std::uint32_t timeWord) override;
    void AddModulatorDepth(std::int32_t index, float delta) override;
    float GetModulatorDepth(std::int32_t index) override;
    void SetModulatorPeriod(std::int32_t index, float ms, std::uint32_t timeWord) override;
    void AddModulatorPeriod(std::int32_t index, float deltaMs) override;
    std::int32_t GetModulatorPeriod(std::int32_t index) override;
    void GetModulators(Modulator out[4]) override;
    void SetModulators(const Modulator in[4]) override;
    void SetSurroundVolume(const float* levels) override;
    void SetFrequencyRatio(float ratio) override;
    void SetFilterParameter(float value) override;
    // The chain of a live voice cannot gain an effect: a voice made without a filter logs and
    // keeps none; another kind replaces the filter over the same processor.
    void SetFilter(std::int32_t kind, float a, float b, float c) override;
    void SetDryWet(float dry, float wet) override;
    void SetReleaseTime(std::uint32_t ms) override { releaseTime_ = ms; }
    std::uint32_t GetReleaseTime() override { return releaseTime_; }
    void SetFadeScale(float value) override { fadeScale_ = value; }
    bool IsStopped() override;
    bool IsPrepared() override;
    void Release() override;
    void ResetSettings() override;
    std::uint32_t GetDataPosition() override;
    std::int32_t GetChannelCount() override { return std::int32_t(head_.channels); }
    void SetOutputMatrix(std::int32_t sourceChannels, const float* levels) override;
    void SetPanning(float panX, float panY, float spread, const void* record) override;

    VoiceState GetState() const { return state_.load(); }
    plat::audio::SourceVoice* GetSourceVoice() const { return source_; }
    FilterXA2* GetFilterEffect() const { return filter_; }
    std::uint32_t TakeEndedBuffers();  // the count since the last call

    // Mixing thread.
    void onBufferStart(void* context) override;
    void onBufferEnd(void* context) override;
    void onStreamEnd() override;
    void onVoiceError(void* context, plat::audio::Result error) override;

    // The audio entry head.
    struct Head {
        std::uint32_t dataSize = 0;
        std::uint32_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::int32_t format = 0;
        std::uint32_t loopStart = 0;
        std::uint32_t loopEnd = 0;
        std::uint32_t extraSize = 0;
        std::uint32_t flags = 0;
    };
    static constexpr std::uint32_t kHeadSize = 32;

private:
    struct ModulatorState {
        float phase = 0.0f;
        DynamicValue depth;
        DynamicValue period;
        float step = 0.0f;
        std::uint32_t waveform = 0;
    };
    ModulatorState* ModulatorAt(std::int32_t index);
    float ModulatorValue(std::int32_t index) const;
    void AdvanceModulator(ModulatorState& m, std::int32_t elapsedMs);
    void ApplyModulators(std::int32_t elapsedMs);
    bool ReadHead(const std::uint8_t* entry, const std::uint8_t* imageEnd);
    bool PrepareOgg();
    bool SeekOgg(std::int32_t ms);
    void Prime();
    void Refill(std::uint32_t buffers);
    bool SubmitFilled(std::int32_t result);  // false when the round ends
    void TakeMarkers();
    bool CheckBounds(const std::uint8_t* imageEnd, bool withData = true);
    enum class Submit { Done, Empty, Failed };
    Submit SubmitStream(StreamBuffer& out, std::int32_t result);
    void RefillStream(std::uint32_t buffers);
    void RestartMarkers();
    bool CreateSourceVoice(bool reverbSend);
    bool BuildFormat(plat::audio::WaveFormat& format);
    void SubmitWhole(std::uint32_t playBegin);
    std::uint64_t TotalSamples() const;
    bool HasLoop() const { return head_.loopEnd > head_.loopStart; }
    void DestroyEffects();
    void ApplyPanning();
    void SendSpeakers(const float m[8][8], std::uint32_t channels);
    bool Pan(float x, float y, const std::uint8_t* settings, float gains[8]);
    void ApplyVolume();
    std::int32_t Label() const { return owner_ ? owner_->GetLabel() : -1; }

    IVoiceOwner* owner_ = nullptr;
    plat::audio::SourceVoice* source_ = nullptr;
    plat::audio::Voice* mainOutput_ = nullptr;
    plat::audio::Voice* reverbA_ = nullptr;
    plat::audio::Voice* reverbB_ = nullptr;
    float dry_ = 1.0f;
    float wetA_ = 0.0f;
    float wetB_ = 0.0f;
    Head head_;
    const std::uint8_t* entry_ = nullptr;
    const std::uint8_t* data_ = nullptr;
    const std::uint8_t* subHeader_ = nullptr;  // the format header
    std::uint16_t blockAlign_ = 0;
    std::uint16_t samplesPerBlock_ = 0;
    std::atomic<VoiceState> state_{VoiceState::Idle};
    std::mutex endedLock_;
    std::uint32_t endedBuffers_ = 0;
    std::uint32_t releaseTime_ = 0;
    float fadeScale_ = 1.0f;
    float volume_ = 1.0f;
    float ratio_ = 1.0f;
    float panX_ = 0.0f, panY_ = 0.0f, spread_ = 0.0f;
    const void* panRecord_ = nullptr;
    ModulatorState modulators_[4];
    bool dataInMemory_ = false;
    // A decoding transfer (Ogg) with its markers.
    IDataTransfer* transfer_ = nullptr;
    // A stream transfer in its ring's heap, and whether it has handed over its end.
    StreamDataTransferEx* stream_ = nullptr;
    bool streamEnded_ = false;
    bool primed_ = false;
    bool silenced_ = false;  // an empty fill set the source volume to 0
    const std::uint8_t* markers_ = nullptr;
    std::uint32_t markerCount_ = 0;
    std::uint32_t loopRestartPosition_ = 0;
    std::int32_t markerCursor_ = -1;
    std::uint64_t playedPosition_ = 0;
    // The filter and the second low-pass effect, built in blocks kept for the voice's life.
    FilterXA2* filter_ = nullptr;
    FilterXA2* second_ = nullptr;
    alignas(16) unsigned char filterBlock_[512];
    alignas(16) unsigned char filterProcessor_[1024];
    alignas(16) unsigned char secondBlock_[512];
    alignas(16) unsigned char secondProcessor_[1024];
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
