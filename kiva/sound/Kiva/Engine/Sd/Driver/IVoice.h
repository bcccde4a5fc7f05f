// The driver's voice: one source voice fed from an audio entry in memory, with the track's
// volume, pitch, modulators and output levels, and the buffer events it reports back. The
// pool (VoicePool) owns every voice; a track takes one and gives it back. Driven under the
// global sound lock; the mixing thread only counts ended buffers and sets the stopped state.
#pragma once
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class IStreamRing;
class TextBuilder;

// What a voice asks of the track that owns it. The defaults are a voice without a track.
class IVoiceOwner {
public:
    virtual ~IVoiceOwner() = default;
    virtual std::int32_t GetBusNumber() const { return 0; }
    virtual std::int32_t GetLabel() const { return -1; }
    // 1-7 a filter kind with its frequency position, bandwidth and gain; other values none.
    virtual std::int32_t GetFilterType() const { return 0; }
    virtual void GetFilterParameters(float out[3]) const { out[0] = 1.0f, out[1] = 1.4144272f, out[2] = 1.0f; }
    virtual float GetEffectValue() const { return -1.0f; }  // below 0: the second effect is off
    virtual bool CentresUnderProLogic() const { return false; }
    virtual bool HasSpeakerCurves() const { return false; }
    virtual bool IsFree() const { return false; }
    // A stream fill failed: the stream sound that owns the track gives up its stream.
    virtual void OnStreamFailed() {}
    // Mixing thread: a buffer holding a marker has started.
    virtual void ApplyLayerMode() {}
};

enum class VoiceState : std::int32_t { Idle = 0, Prepared, Playing, Paused, KeyOff, Ending, Stopped };

struct Modulator {
    float phase = 0.0f;
    float depth = 0.0f;
    float period = 0.0f;
    float step = 0.0f;
    std::uint32_t waveform = 0;
};

class IVoice : public SdMemoryAllocator {
public:
    ~IVoice() override = default;
    virtual std::int32_t GetKind() { return -1; }
    virtual bool IsAvailable() { return true; }
    virtual bool IsReady() { return true; }
    virtual void SetOwner(IVoiceOwner* owner) = 0;
    virtual IVoiceOwner* GetOwner() = 0;
    // entry: the 32-byte audio head followed by its extra part and data, all before imageEnd.
    virtual bool SetAudioData(const std::uint8_t* entry, const std::uint8_t* imageEnd, bool reverbSend,
                              bool flagB) = 0;
    virtual bool SetAudioDataEx() { return false; }
    // Audio read through a stream bank's ring (Ogg Vorbis or MS ADPCM); false when refused.
    virtual bool SetStreamData(IStreamRing* ring) {
        (void)ring;
        return false;
    }
    // A looping stream leaves its loop at the next loop end and plays on to its end.
    virtual void RequestStreamEnd() {}
    virtual void Rewind(std::int32_t value) = 0;
    virtual void Update(std::int32_t elapsedMs) = 0;
    virtual void UpdateFrame() {}
    virtual void Play() = 0;
    virtual bool Seek(std::int32_t ms) = 0;
    virtual void KeyOff() = 0;
    virtual void End() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetVolume(float value) = 0;
    // Modulator indexes 1-4 (volume, pitch, pan X, pan Y); others are logged and ignored.
    virtual void SetModulatorType(std::int32_t index, std::uint32_t waveform) = 0;
    virtual void ResetModulator(std::int32_t index) = 0;
    virtual void SetModulatorDepth(std::int32_t index, float depth, std::uint32_t timeWord) = 0;
    virtual void AddModulatorDepth(std::int32_t index, float delta) = 0;
    virtual float GetModulatorDepth(std::int32_t index) = 0;
    virtual void SetModulatorPeriod(std::int32_t index, float ms, std::uint32_t timeWord) = 0;
    virtual void AddModulatorPeriod(std::int32_t index, float deltaMs) = 0;
    virtual std::int32_t GetModulatorPeriod(std::int32_t index) = 0;
    virtual void GetModulators(Modulator out[4]) = 0;
    virtual void SetModulators(const Modulator in[4]) = 0;
    virtual void SetSurroundVolume(const float* levels) = 0;  // one per device output
    virtual void SetPosition() {}
    virtual void SetFrequencyRatio(float ratio) = 0;
    virtual void SetFilterParameter(float value) = 0;
    // A filter of kind 1-7 with frequency position, bandwidth and gain in place of the voice's.
    virtual void SetFilter(std::int32_t kind, float a, float b, float c) {
        (void)kind, (void)a, (void)b, (void)c;
    }
    virtual void SetDryWet(float dry, float wet) = 0;
    virtual void SetReleaseTime(std::uint32_t ms) = 0;
    virtual std::uint32_t GetReleaseTime() = 0;
    virtual void SetFadeScale(float value) = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsPrepared() = 0;
    virtual void Release() = 0;
    virtual void ResetSettings() = 0;
    virtual std::uint32_t GetDataPosition() = 0;
    virtual void TransferHint(std::int32_t value) { (void)value; }
    virtual std::int32_t GetChannelCount() = 0;
    virtual void SetOutputMatrix(std::int32_t sourceChannels, const float* levels) = 0;
    virtual void SetPanning(float panX, float panY, float spread, const void* record) = 0;
    virtual std::int32_t GetKindB() { return -1; }
    virtual void OnLoopEnd() {}
    virtual void WriteReport(TextBuilder& text) { (void)text; }
    virtual std::uint32_t GetFlags() { return 0; }
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
