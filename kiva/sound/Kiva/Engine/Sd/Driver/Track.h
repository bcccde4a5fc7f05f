// The player of one track of a sound: runs the track's command stream (TrackData.h) on the
// millisecond tick, drives one voice from the pool and can start one linked sound that
// follows it. The driver's track table owns every track; a sound attaches free tracks when it
// starts and detaches them when it ends. Used only under the global sound lock.
#pragma once
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IVoice.h>
#include <Kiva/Engine/Sd/Driver/TrackData.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;
class IStreamRing;
class Track;

namespace XA2 {
class FilterXA2;
}

// What a track asks of the sound that owns it.
class ITrackOwner {
public:
    virtual ~ITrackOwner() = default;
    virtual std::int32_t GetLabelNumber() const = 0;
    virtual std::int32_t GetBusNumber() const = 0;
    virtual std::uint8_t GetSoundType() const = 0;
    virtual Bank* GetBank() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool CentresUnderProLogic() const = 0;
    virtual bool HasPanFlag() const = 0;
    virtual bool UsesVolumeCurve() const = 0;
    virtual bool FollowsGlobalPitch() const = 0;
    virtual bool IsReverbSendEnabled() const = 0;
    virtual bool GetRequestOption() const = 0;
    virtual std::uint32_t GetRequestMark() const = 0;
    virtual float GetControlValue() const = 0;
    virtual void SetControlValue(float value) = 0;
    virtual void Stop(std::uint32_t fadeTime) = 0;
    // The voice's filter and second effect (1-7 a filter kind; effect value below 0 off).
    virtual std::int32_t GetFilterType() const { return 0; }
    virtual void GetFilterParameters(float out[3]) const { out[0] = 1.0f, out[1] = 1.4144272f, out[2] = 1.0f; }
    virtual float GetEffectValue() const { return -1.0f; }
    virtual void OnStreamFailed() {}  // a stream sound gives up its stream
};

// What a track does to its linked sound through the sound's controller. The sounds answer it;
// until they are installed a linked sound is silent and answers as stopped.
class LinkedSoundAccess {
public:
    virtual ~LinkedSoundAccess() = default;
    virtual void Play(const SoundController& sound, std::int32_t offsetMs) = 0;
    virtual void Stop(const SoundController& sound, std::uint32_t fadeTime) = 0;
    virtual void Pause(const SoundController& sound) = 0;
    virtual void Resume(const SoundController& sound) = 0;
    virtual bool IsPlaying(const SoundController& sound) = 0;
    virtual void SetVolume(const SoundController& sound, float volume) = 0;
    virtual void SetPitch(const SoundController& sound, float pitch) = 0;
    virtual void SetPan(const SoundController& sound, float pan) = 0;  // -1 .. 1
    virtual void SetSendLevel(const SoundController& sound, std::int32_t index, float level) = 0;
};
void SetLinkedSoundAccess(LinkedSoundAccess* access);

enum class TrackState : std::uint32_t {
    Idle = 0,
    Ready = 1,
    Playing = 2,
    Seeking = 3,
    Ending = 4,
    Stopped = 5,
    Zombie = 6,
    Reserved = 999,
};

class Track : public SdMemoryAllocator, public IVoiceOwner {
public:
    static constexpr std::int32_t kMaxLoops = 3;

    Track();
    ~Track() override;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // Lifecycle. Calls against their stated state log an assertion line and do nothing.
    void Initialize(std::uint32_t number, bool reservedForStreams);
    void Reserve();    // Idle only
    void Unreserve();  // back to Idle
    void Attach(ITrackOwner* owner, std::int32_t sdindex);
    // data up to end (the end of the bank image: nothing past it is read). Not while reading.
    void SetTrackData(const std::uint8_t* data, const std::uint8_t* end, std::uint32_t number);
    void Prepare();
    bool SetAudioData(const std::uint8_t* entry, const std::uint8_t* imageEnd, bool flagA, bool flagB);
    // Idle only. A voice that refuses the stream leaves the track a Zombie (logged).
    bool SetStreamAudioDataEx(IStreamRing* ring);
    bool Seek(std::int32_t ms, bool keepOffset);  // Idle only
    void Update(std::int32_t elapsedMs);
    void UpdateFrame(std::int32_t elapsedMs);
    void Stop(std::uint32_t fadeTime);
    void Pause();
    void Resume();
    void Detach();
    void ClearCommands();
    void ResetParameters();
    void ResetAll();
    bool IsFree() const override { return state_ == TrackState::Idle && !owner_; }
    bool IsReservedForStreams() const { return reservedForStreams_; }
    bool IsDone() const { return state_ == TrackState::Stopped || state_ == TrackState::Zombie; }

    // Parameters. Time words: bits 0-27 ms, 28-31 the curve; 0 at once.
    void SetVolume(float value);
    void SetVolumeFade(float value, std::uint32_t timeWord);
    void SetPitch(float value);
    void SetPitchScale(float value);
    void SetVolumeScale(float value);
    void SetPan(float value, std::uint32_t timeWord);
    void SetPanOffsetX(float value);
    void SetTimeScale(float value) { timeScale_ = value; }
    void SetSendLevel(float value, std::int32_t index, std::uint32_t timeWord);
    void SetPosition(const float record[4]);
    void Set3DParameters(float panOffsetX, float spread, const std::uint32_t record[4]);
    void SetSurroundVolume(const float* levels);
    void SetOutputMatrix(std::int32_t sourceChannels, const float* levels);
    void SetFilterParameter(float value);
    void SetLayerMode(std::uint32_t mode) { layerRequested_ = mode & 3; }
    void ApplyLayerMode(bool immediate);
    void EvaluateCurves(float controlValue);
    void RefreshVolumeAndPitch();

    // Queries.
    XA2::FilterXA2* GetFilterEffect() const;
    std::int32_t GetLabelNumber() const;
    std::int32_t GetBusNumber() const override;
    float ComputeVolume() const;
    float ComputePitch() const;
    float ComputeTrackLength() const;  // seconds; 0 without data or length
    bool NextNoteSpan(TrackData::NoteSpan& span, bool restart);  // restart: from the stream's start
    void Dump();

    // The interpreter: elapsed ms (times the time scale) and whether a seek runs it.
    void RunCommands(float elapsedMs, bool seeking);
    bool CheckVersion();

    TrackState GetState() const { return state_; }
    IVoice* GetVoice() const { return voice_; }
    ITrackOwner* GetOwner() const { return owner_; }
    std::uint32_t GetNumber() const { return number_; }
    std::int32_t GetPosition() const { return position_; }
    std::int32_t GetWait() const { return wait_; }
    std::int32_t GetLoopDepth() const { return loopDepth_; }
    std::int32_t GetSeekOffset() const { return seekOffset_; }
    std::int32_t GetAudioFormat() const { return audioFormat_; }
    float GetVolumeValue() const { return volume_.GetValue(); }
    float GetPitchValue() const { return pitch_.GetValue(); }
    float GetPanXValue() const { return panX_.GetValue(); }
    float GetEnvelopeLevel() const { return envelope_.GetValue(); }
    float GetVolumeScale() const { return volumeScale_; }
    float GetPitchScale() const { return pitchScale_; }
    float GetTimeScale() const { return timeScale_; }
    float GetDryLevel() const { return dry_; }
    float GetWetLevel() const { return wet_; }
    // The parameter record the voice pans with; its fourth word holds the pan flags.
    const std::uint32_t* GetParameterRecord() const { return panRecord_; }
    float GetSendLevel(std::int32_t index) const { return index >= 0 && index < 4 ? sendLevels_[index] : 0.0f; }
    bool IsPaused() const { return paused_; }
    const SoundController& GetLinkedSound() const { return linked_; }

    // IVoiceOwner.
    std::int32_t GetLabel() const override { return GetLabelNumber(); }
    std::int32_t GetFilterType() const override;
    void GetFilterParameters(float out[3]) const override;
    float GetEffectValue() const override;
    bool CentresUnderProLogic() const override;
    bool HasSpeakerCurves() const override { return speakerCurves_ != 0; }
    void OnStreamFailed() override {
        if (owner_) owner_->OnStreamFailed();
    }
    // Mixing thread: a marker buffer started. The layer mode is applied on the next update.
    void ApplyLayerMode() override { markerSeen_.store(true); }

private:
    struct LoopEntry {
        std::int32_t returnPosition = 0;
        std::uint32_t counter = 0;
        std::uint32_t count = 0;
        std::uint32_t flags = 0;  // kLoopEndless, kLoopReturning
    };
    static constexpr std::uint32_t kLoopEndless = 1, kLoopReturning = 2;
    enum class Step { Next, Return };

    // Runs the command whose id is at idPos and operands at at; position_ is already past it.
    Step RunOne(std::uint16_t id, std::uint32_t idPos, std::uint32_t at, bool seeking, std::int32_t& budget);
    void InvalidCommand(std::int32_t id);
    void AddLoopWait(std::uint32_t at);
    Step StartNote(bool seeking, bool clearRelease);
    void KeyOffStep(bool seeking);
    bool ResolveAudio(std::uint32_t refAt, bool start);
    void StartEnvelope();
    bool LegatoSounds() const { return tie_ && !newNoteDue_; }
    void SetWait(std::int32_t budget, std::uint32_t at);
    float RandomOf(std::uint32_t at, bool reversed) const;
    void SendVolume();
    void SendPitch();
    void UpdatePanning();
    void RecomputeFactors();
    void SwapVoice();
    void StopReading() { position_ = -1; }
    void ClearReader();
    void KeyOffVoice();
    void PlayVoice();  // starts the voice and gives it the speaker levels set so far
    void EnterStopped();
    bool Precondition(bool ok, const char* call) const;

    // The linked sound: nothing while empty or without installed access.
    void LinkedPlay(std::int32_t offsetMs);
    void LinkedStop();
    bool LinkedPlaying() const;
    void LinkedVolume(float v);
    void LinkedPitch(float v);
    void LinkedPan();

    std::uint32_t number_ = 0;
    bool reservedForStreams_ = false;
    ITrackOwner* owner_ = nullptr;
    std::int32_t sdindex_ = -1;
    std::int32_t audioFormat_ = -1;
    IVoice* voice_ = nullptr;
    SoundController linked_;

    // Reader.
    TrackData::Stream stream_;
    std::int32_t position_ = -1;
    std::int32_t wait_ = 0;
    std::int32_t loopDepth_ = -1;
    LoopEntry loops_[kMaxLoops];
    float fraction_ = 0.0f;
    TrackState state_ = TrackState::Idle;

    DynamicValue volume_{1.0f}, pitch_{1.0f}, panX_{0.0f}, panY_{0.0f}, envelope_{1.0f}, pitchBend_{1.0f};
    float sendLevels_[4] = {};
    float volumeRandom_ = 1.0f, volumeScaleA_ = 1.0f, volumeScaleB_ = 1.0f;
    float pitchRandom_ = 1.0f, pitchFactorA_ = 1.0f, pitchFactorB_ = 1.0f, panRandom_ = 0.0f;
    float volumeScale_ = 1.0f, pitchScale_ = 1.0f, timeScale_ = 1.0f;
    // Speaker levels given before the voice plays: it can take them only once started.
    float surround_[8] = {};
    bool hasSurround_ = false;
    float volumeFactor_ = 1.0f, pitchFactor_ = 1.0f;
    float panOffsetX_ = 0.0f;
    float panOffset3D_ = 0.0f, spread_ = 0.0f;
    std::uint32_t panRecord_[4] = {};
    float positionRecord_[4] = {};
    float dry_ = 1.0f, wet_ = 0.0f;
    std::uint32_t attack_ = 0, decay_ = 0, release_ = 0;
    float sustain_ = 1.0f;
    std::uint32_t glide_ = 0;
    std::int32_t selectAudio_ = -1;  // position of the remembered BankRef
    std::int32_t volumeCurve_ = 0;   // position of the curve record + 1, 0 none
    std::int32_t speakerCurves_ = 0;
    std::int32_t seekOffset_ = 0;

    bool voiceStarted_ = false;
    std::uint32_t layerRequested_ = 0, layerApplied_ = 0;
    bool layerTransition_ = false;
    bool tie_ = false, newNoteDue_ = false, attackRunning_ = false, waitingForEnd_ = false;
    bool pitchBendResetDue_ = true, floatWaits_ = false;
    bool voiceStartPending_ = false, noteRestartSeen_ = false, linkedStartPending_ = false;
    bool paused_ = false;
    std::atomic<bool> markerSeen_{false};
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
