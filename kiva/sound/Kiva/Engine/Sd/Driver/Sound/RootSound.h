// The sound of one record of a bank: owns the tracks that play its track list, belongs to one
// bus and carries the sound-level volume, pitch, pan offset, pause, stop, callbacks and loops.
// Sounds live in the container's unit heap; a sound allocates nothing after construction.
#pragma once
#include <Kiva/Engine/Common/Misc/NonCopyable.h>
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/Sound/ISound.h>
#include <Kiva/Engine/Sd/Driver/Track.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class SoundContainer;

// Draws the next creation order number (1, 2, ...; never 0, logged when it wraps).
std::uint32_t GenerateSoundCreateOrderNumber();

namespace testing {
void SetSoundCreateOrder(std::uint32_t value);  // the counter the next number is drawn after
}

class RootSound : public ISound, public ITrackOwner, public Common::Misc::NonCopyable {
public:
    static constexpr std::int32_t kMaxTracks = 32;
    static constexpr std::int32_t kMaxParameters = 8;         // entries kept of a parameter block
    static constexpr std::int32_t kParameterExtraBytes = 144;  // extra bytes kept after them

    // record may be null (all-zero header). With setUp the record's track list is applied.
    RootSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
              Track* const* tracks, std::int32_t trackCount, bool setUp, std::uint8_t requestOption,
              std::uint8_t followsGlobalPitch);
    ~RootSound() override;

    // ISound.
    std::int32_t Play() override;
    std::int32_t PlayDelayed(std::int32_t delayMs) override;
    bool SetStartOffset(std::int32_t ms) override;
    void Stop(std::uint32_t timeWord) override;
    void PauseWithReason(std::uint32_t reason, std::uint32_t timeWord) override;
    void Pause(std::uint32_t timeWord) override { PauseWithReason(0, timeWord); }
    void ResumeWithReason(std::uint32_t reason, std::uint32_t timeWord) override;
    void Resume(std::uint32_t timeWord) override { ResumeWithReason(0, timeWord); }
    bool Update(std::int32_t elapsedMs) override;
    void SetFadeMark(std::uint8_t mark) override { fadeMark_ = mark; }
    void SetVolume(float value, std::uint32_t timeWord) override;
    void SetPitch(float value, std::uint32_t timeWord) override;
    void SetParentVolume(float value) override;
    void SetTimeScale(float value) override;
    void AddCallback(ISoundCallback* callback) override;
    void RemoveCallback(ISoundCallback* callback) override;
    void SetUserData(std::uint64_t data) override { userData_ = data; }
    void SetLoopCount(std::int32_t count) override { loopCount_ = count; }
    std::int32_t GetBusNumber() const override { return header_[1]; }
    std::int32_t GetPriority() const override { return header_[2]; }
    std::int32_t GetTrackCount() const override { return trackCount_.load(std::memory_order_relaxed) & 0xFF; }
    std::int32_t GetId() const override { return id_; }
    std::uint32_t GetState() const override { return state_.load(std::memory_order_relaxed); }
    std::int32_t GetLabelNumber() const override;
    std::uint8_t GetSoundType() const override { return header_[3]; }
    std::uint32_t GetBankId() const override;
    float GetVolume() const override { return volume_.GetCurrent(); }
    std::uint64_t GetUserData() const override { return userData_; }
    bool IsPlaying() const override { return GetState() & kSoundPlaying; }
    bool IsFinished() const override { return trackCount_.load(std::memory_order_relaxed) == 0; }
    bool IsPaused() const override;
    bool HasId(std::int32_t id) const override { return id == id_; }
    bool IsLooping() const override { return Flags() & 1; }
    std::uint32_t GetCreateOrder() const override { return createOrder_; }

    // ITrackOwner.
    Bank* GetBank() const override { return bank_; }
    bool CentresUnderProLogic() const override { return Flags() & (1u << 6); }
    bool HasPanFlag() const override { return Flags() & (1u << 9); }
    bool UsesVolumeCurve() const override { return Flags() & (1u << 5); }
    bool FollowsGlobalPitch() const override { return followsGlobalPitch_ != 0; }
    bool IsReverbSendEnabled() const override;
    bool GetRequestOption() const override { return requestOption_ != 0; }
    std::uint32_t GetRequestMark() const override { return requestMark_; }
    float GetControlValue() const override { return control_.GetValue(); }
    void SetControlValue(float value) override { SetControlValue(value, 0); }

    // The rest of the sound's own operations.
    void StopNow() { Stop(0); }
    void SetControlValue(float value, std::uint32_t timeWord);
    void SetSubVolume(float value, std::uint32_t timeWord);
    virtual void SetPanOffset(float value, std::uint32_t timeWord);
    virtual void SetSurroundVolume(const float* levels);
    void SetPosition(const float position[4]);
    void GetPosition(float out[4]) const;
    void SetFilterParameter(float value);
    void SetSendLevel(float value, std::int32_t index, std::uint32_t timeWord);
    void SetLayoutPitch(float value);
    void Set3DParameters(float panOffset, float spread, const std::uint32_t record[4]);
    void FadeVolume(float from, float to, std::uint32_t timeWord);
    virtual void CancelLoop();
    virtual bool IsStreamSound() const { return false; }
    // A stream sound's bank: buffered bytes and ring size; false for other sounds.
    virtual bool GetStreamBufferState(std::int32_t* buffered, std::int32_t* ringSize) {
        (void)buffered, (void)ringSize;
        return false;
    }
    std::int32_t GetChannelCount() const;
    float GetTimeLength() const;
    std::uint32_t GetFakeLayoutId() const { return fakeLayoutId_; }
    void SetLayoutVolume(float value);
    void SelectLevel(std::int32_t index, bool immediate);
    void SetRequestMark(std::uint8_t mark) { requestMark_ = mark; }
    void SetLayeredMode() { layered_ = 1; }
    void SetFakeLayoutId(std::uint32_t id) { fakeLayoutId_ = id; }
    void SetPriority(std::int64_t priority) { header_[2] = std::uint8_t(priority < 0 ? 0 : priority > 255 ? 255 : priority); }
    void SetHeaderFlagBit(std::uint32_t bit) { PutFlags(Flags() | (1u << bit)); }
    virtual void PrepareTracks();
    virtual std::int32_t GetSelectedCandidate() const { return -1; }
    // The kind's own set-up, then the external banks the sound needs count one more use.
    bool OnCreated();
    virtual bool PrepareKind() { return true; }
    virtual void ApplyControlValue(float value);

    float GetPitch() const { return pitch_.GetCurrent(); }
    float GetPanOffset() const { return panOffset_.GetValue(); }
    float GetFilterParameter() const { return filter_; }
    float GetSubVolume() const { return subVolume_.GetValue(); }
    float GetEffectiveVolume() const;
    float GetEffectivePitch() const;
    std::int32_t GetSelectedIndex() const { return selectedIndex_; }
    std::int32_t GetParameterCount() const { return parameterCount_; }
    std::uint8_t GetParameterNumber(std::int32_t index) const;
    float GetParameterValue(std::int32_t index) const;
    std::int32_t GetLevelIndex() const { return levelIndex_; }
    float GetLevelVolume() const { return levelVolume_.GetValue(); }
    float GetFadeVolume() const { return fadeVolume_.GetValue(); }
    Track* GetTrack(std::int32_t index) const { return index >= 0 && index < GetTrackCount() ? tracks_[index] : nullptr; }
    std::uint32_t GetElapsedTicks() const { return elapsedTicks_; }
    std::uint8_t GetHeaderByte14() const { return header_[14]; }
    std::uint16_t GetSoundNumber() const { return std::uint16_t(header_[12] | header_[13] << 8); }
    bool IsWaitingForBus() const { return GetState() == kSoundWaiting; }
    bool IsVolumeLocked() const { return (Flags() & (1u << 2)) && fadeMark_ == 0; }
    bool IsDucking() const { return duckingActive_ != 0; }
    // Match counts of the attribute conditions.
    std::int32_t matchCount = 0;
    // condition: the 12 bytes at offset 4 of an attribute record; true sets the count to 1.
    bool MatchMainCondition(const std::uint8_t* condition, std::uint64_t userData);
    // One 12-byte extra condition; true raises the count by 1.
    bool MatchExtraCondition(const std::uint8_t* condition, std::int32_t mainCount, std::int32_t newPriority,
                             std::uint64_t userData);
    // The attribute id of the sound's own attribute record; -1 without one.
    std::int32_t GetAttributeId() const { return attributeId_; }
    // The volume goes from 0 to 1.0 over the time word when the sound starts.
    void SetFadeIn(std::uint32_t timeWord) { fadeIn_ = timeWord; }
    // An attribute stopped another sound when this random sound was asked for.
    void SetStoppedRandom(bool on) { stoppedRandom_ = on ? 1 : 0; }
    bool GetStoppedRandom() const { return stoppedRandom_ != 0; }

    // The voices a sound can need at once, and the external banks its notes name.
    struct VoiceRequirement {
        std::uint8_t adpcm = 0, ogg = 0, pcm = 0, externalCount = 0;
        std::int16_t externalBanks[4] = {};
    };
    static_assert(sizeof(VoiceRequirement) == 12, "the record keeps its 12-byte layout");
    // out may be the sound's own record (then OnCreated, UsesBank and the destructor use it).
    bool GetMaxUseVoice(VoiceRequirement& out, std::int32_t marginMs);
    VoiceRequirement& GetVoiceRequirement() { return voices_; }
    bool UsesBank(const Bank* bank) const;

protected:
    // The state word bits 0x01..0x10 (Start's rules).
    std::int32_t Start();
    void StopMark();
    void EndDucking();
    void SendVolume();
    void SendPitch();
    void RemoveFinishedTracks();
    void SetUpTracks(bool applyVolume);
    std::uint16_t Flags() const { return std::uint16_t(header_[4] | header_[5] << 8); }
    void PutFlags(std::uint16_t f) { header_[4] = std::uint8_t(f), header_[5] = std::uint8_t(f >> 8); }
    void SetState(std::uint32_t s) { state_.store(s, std::memory_order_relaxed); }
    void PauseRamps();
    void ResumeRamps();
    bool IsSpecialDuckingLabel() const;
    void ChangeExternalUse(std::int32_t delta);
    // The record's header, parameter block and attribute id (record may be null).
    void TakeRecord(const std::uint8_t* record);
    // Bank version 2 and up: the header's volume factor, the bus volume as parent volume.
    void ApplyHeaderVolume();
    // Tracks from count on are detached and leave the table.
    void DetachFrom(std::int32_t count);
    // Loads entry i of the track list (track data and audio) onto track t.
    void LoadEntry(Track* t, std::uint16_t trackIndex, std::uint16_t audio);

    SoundContainer* container_;
    std::int32_t id_;
    Bank* bank_;
    const std::uint8_t* record_ = nullptr;
    std::uint8_t header_[16] = {};
    DynamicValue volume_{1.0f}, pitch_{1.0f}, panOffset_{0.0f}, control_{0.0f}, fadeVolume_{1.0f};
    float position_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float filter_ = -1.0f;
    std::atomic<std::uint32_t> state_{kSoundIdle};
    std::int32_t loopCount_ = 0;
    float headerVolume_ = 1.0f, layoutVolume_ = 1.0f, layoutPitch_ = 1.0f;
    std::uint32_t fakeLayoutId_ = 0;
    std::int32_t startDelay_ = 0;
    std::uint64_t startTime_ = 0;
    std::uint8_t fadeMark_ = 0;
    std::uint32_t pauseWord_ = 0;  // bit 0 requested, bit 1 applied, bits 2-31 the fade time word
    std::uint8_t pauseReasons_ = 0;
    DynamicValue subVolume_{1.0f};
    std::uint32_t elapsedTicks_ = 0;
    ISoundCallback* callbacks_[4] = {};
    std::uint64_t userData_ = 0;
    plat::os::CriticalSection callbackLock_;
    std::uint32_t createOrder_;
    std::uint8_t followsGlobalPitch_;
    std::uint8_t requestMark_ = 0;
    std::uint8_t requestOption_;
    // The parameter block copy: at most kMaxParameters entries and kParameterExtraBytes.
    std::int32_t parameterCount_ = 1;
    std::uint8_t parameterNumbers_[kMaxParameters] = {};
    float parameterValues_[kMaxParameters] = {1.0f};
    std::uint8_t parameterExtra_[kParameterExtraBytes] = {};
    std::uint8_t duckingActive_ = 0;
    std::int32_t duckBus_ = -1;
    std::uint32_t duckTime_ = 0;
    std::atomic<std::int32_t> trackCount_{0};
    Track* tracks_[kMaxTracks] = {};
    std::uint8_t layered_ = 0;
    std::int32_t selectedIndex_ = -1;
    std::uint8_t levelIndex_ = 0;
    DynamicValue levelVolume_{1.0f};
    std::int32_t attributeId_ = -1;
    std::uint32_t fadeIn_ = 0;
    std::uint8_t stoppedRandom_ = 0;
    VoiceRequirement voices_;
    std::int16_t counted_[4] = {};  // external banks whose use count this sound raised
    std::uint8_t countedCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
