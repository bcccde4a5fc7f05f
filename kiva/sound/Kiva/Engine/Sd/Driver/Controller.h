// The value handles the driver hands to clients. A handle names its target and forwards each
// operation to it, checking on every call that the target still exists; an empty or stale
// handle (id or number 0 / -1, no object) answers fixed defaults and changes nothing.
// Bank, sound and bus operations take the global sound lock for their whole run (except
// GetStreamBufferState and the three sound-state queries, which rely on the registries' own
// locks); reverb and effect operations take none. Ticks arguments count 300,000 per second.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class IEffect;
class IPlacedSoundHost;
class ISoundCallback;

// A playing or placed sound: id 0 is empty; negative ids (top bit set) are placed sounds,
// which live on the layout's page (operations on them answer their defaults without one).
struct SoundController {
    std::int32_t id = 0;
    IPlacedSoundHost* page = nullptr;
    bool IsEmpty() const { return id == 0; }
    std::int32_t GetId() const { return id; }

    // Read without the global lock.
    std::uint32_t GetCreateOrder() const;  // 0
    bool IsWaitingForBus() const;          // false
    bool IsFinished() const;               // true

    void AddCallback(ISoundCallback* callback) const;
    bool IsValid() const;                  // false
    void Pause(std::int32_t fadeMs) const;
    void Resume(std::int32_t fadeMs) const;
    std::uint32_t GetStatus() const;       // 0
    bool IsPlaying() const;                // false
    void SetVolume(float volume, std::int32_t fadeMs) const;  // a non-finite volume is refused (logged)
    void SetSendVolume(std::int32_t index, float level, std::int32_t fadeMs) const;
    void SetSurroundVolume(const float* levels) const;
    void SetPosition(const float position[4]) const;
    void MovePosition(const float position[4]) const;
    void SetFullVolume(bool on) const;
    void SetFreeze(bool on) const;
    void SetPitch(float pitch, std::int32_t fadeMs) const;  // a non-finite pitch is refused (logged)
    void SetUserFilter(float value) const;
    void SetPanOffset(float offset, std::int32_t fadeMs) const;
    std::int32_t GetPlayPosition() const;  // -1
    void SetParentVolume(float volume) const;
    void SetLayoutVolume(float volume) const;
    void SetLayoutPitch(float pitch) const;
    void Set3DParameters(float panOffset, float panOffset2, const std::uint32_t record[4]) const;
    void SetFakeLauoutID(std::uint32_t layoutId) const;
    bool IsPersistent() const;             // false
    void KeyOff() const;
    std::int32_t GetBus() const;           // 0
    void SetSend(float level, std::int32_t fadeMs) const;
    void SetSendType(std::uint8_t type) const;
    std::int32_t GetAudioChannelCount() const;  // 0
    std::uint32_t GetBankId() const;       // 0
    float* GetPosition(float out[4]) const;  // (0, 0, 0, 1)
    float GetSoundLength() const;          // seconds, 0
    void StopNow() const;
    bool SetRange(float range, float second) const;  // false
    bool GetRange(float* maxRange, float* minRange, float* interior, float* doppler) const;  // false
    std::int32_t GetPriority() const;      // 0
    std::int32_t GetSoundCategory() const;  // 0
    void SetEveryFrame(bool on) const;
    // 3 empty, 4 already playing, else the sound's start result.
    std::int32_t Start(std::int32_t seekMs, std::int32_t repeat) const;
    // fade 0 at once; -1 the sound's own fade-out time.
    void Stop(std::int32_t fadeMs) const;
    // fade -1 the sound's own fade-in time; 0 none.
    std::int32_t StartWithFade(std::int32_t fadeMs, float target, float start, std::int32_t seekMs,
                               std::int32_t repeat) const;
    void PauseTicks(const std::uint32_t* fadeTicks) const;
    void ResumeTicks(const std::uint32_t* fadeTicks) const;
    void SetVolumeTicks(float volume, const std::uint32_t* fadeTicks) const;
    void SetSendVolumeTicks(std::int32_t index, float level, const std::uint32_t* fadeTicks) const;
    void SetPitchTicks(float pitch, const std::uint32_t* fadeTicks) const;
    void SetPanOffsetTicks(float offset, const std::uint32_t* fadeTicks) const;
    std::int32_t StartTicks(const std::uint32_t* seekTicks, std::int32_t repeat) const;
    void StopTicks(const std::uint32_t* fadeTicks) const;
    std::int32_t StartWithFadeTicks(const std::uint32_t* fadeTicks, float target, float start,
                                    const std::uint32_t* seekTicks, std::int32_t repeat) const;
};

struct BankController {
    std::uint32_t bankId = 0;
    bool IsEmpty() const { return bankId == 0; }

    void StopAllSounds(std::int32_t fadeMs) const;
    void StopAllSoundsAtOnce() const;
    void PauseAllSounds(std::int32_t fadeMs) const;
    void ResumeAllSounds(std::int32_t fadeMs) const;
    void SetVolume(float volume, const std::uint32_t* fadeTicks) const;
    std::int32_t GetSoundCount() const;                          // 0
    std::int32_t GetSoundBus(std::int32_t index) const;          // -1
    bool GetSoundFlag0(std::int32_t index) const;                // false
    const std::uint8_t* GetSoundParam(std::int32_t index) const;  // null
    static const std::uint8_t* GetSoundParamByLabel(std::int32_t label);
    const std::uint8_t* GetSoundRecord(std::int32_t index) const;  // null
    std::uint8_t* LockData() const;
    void UnlockData() const;
    std::uint8_t* LockSource() const;
    void UnlockSource() const;
    bool IsLoaded() const;  // false
    void RefreshSource() const;
    void ClearReady() const;
    void SetHold(bool hold) const;
    void StartStream() const;
    // A stream bank keeps the game's music option (1 for music); other banks ignore it.
    void SetMusicOption(std::int32_t value) const;
    std::int32_t GetMusicOption() const;  // 0
    bool IsStreamBank() const;  // false
    bool GetSoundMinRange(std::int32_t index, float* out) const;
    bool GetSoundPriority(std::int32_t index, std::uint8_t* out) const;
    float GetSoundTimeLength(std::int32_t index) const;  // 0
    bool GetStreamBufferState(std::int32_t* buffered, std::int32_t* ringSize) const;  // no global lock
    void StopAllSoundsTicks(const std::uint32_t* fadeTicks) const;
    void PauseAllSoundsTicks(const std::uint32_t* fadeTicks) const;
    void ResumeAllSoundsTicks(const std::uint32_t* fadeTicks) const;
};

// Bus number 0 is the master bus; -1 is empty.
struct BusController {
    std::int32_t bus = -1;
    bool IsEmpty() const { return bus < 0; }

    std::int32_t GetMaxSounds() const;        // 0
    std::int32_t GetRegisteredCount() const;  // 0
    void SetVolume(float volume, std::int32_t fadeMs) const;
    void SetFadeVolume(float volume, std::int32_t fadeMs) const;
    void StopAllSounds(std::int32_t fadeMs) const;
    void Pause(std::int32_t fadeMs, bool isStatic) const;
    void Resume(std::int32_t fadeMs) const;
    bool IsStaticPaused() const;  // false
    float GetReverbSend() const;  // 0
    float GetVolume() const;      // 0
    std::uint8_t GetReverbMark() const;        // 0
    std::uint8_t FollowsGlobalPitch() const;   // 0
    std::int32_t FindMostInconsequentialSound(bool takeOldest) const;  // 0
    std::int32_t GetRunningCount() const;      // 0
    void SetVolumeTicks(float volume, const std::uint32_t* fadeTicks) const;
    void StopAllSoundsTicks(const std::uint32_t* fadeTicks) const;
    void PauseTicks(const std::uint32_t* fadeTicks, bool isStatic) const;
    void ResumeTicks(const std::uint32_t* fadeTicks) const;
};

// A reverb of the environment by index; empty (and answering defaults) while the environment
// has no reverbs.
struct ReverbController {
    std::int32_t index = -1;
    bool IsEmpty() const { return index < 0; }

    std::int32_t GetNumber() const;  // -1
    bool IsBypassed() const;         // true
    void SetLevelOverride(float value, float weight) const;
    float GetLevel() const;          // 0
    std::int32_t GetPreset() const;  // the selected preset 1..4, 0 without a reverb
    void SelectPreset(std::int32_t preset) const;
    void FadeToAlternate(const std::uint32_t* fadeTicks) const;
    void FadeToPreset(const std::uint32_t* fadeTicks) const;
};

struct EffectController {
    IEffect* effect = nullptr;
    bool IsEmpty() const { return effect == nullptr; }

    void SetBypass(bool bypass) const;  // true disables the effect
    void SetParameter(float value, std::uint32_t parameterId, std::int32_t timeMs) const;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
