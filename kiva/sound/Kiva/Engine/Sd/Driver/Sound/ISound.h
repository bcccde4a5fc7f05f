// A playing sound as the container, the buses and the controllers see it. RootSound is the
// one implementation so far. Every operation runs under the global sound lock except the
// callback table (its own lock) and the three lock-free state reads.
#pragma once
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;
class Track;

// Told once when its sound is destroyed (the fake layout id when set, else the sound id).
class ISoundCallback {
public:
    virtual ~ISoundCallback() = default;
    virtual void OnSoundEnd(std::int32_t id) = 0;
};

// Sound state words; kPaused is added while paused.
enum SoundState : std::uint32_t {
    kSoundIdle = 0,
    kSoundWaiting = 1,
    kSoundPlaying = 4,
    kSoundStopping = 8,
    kSoundPaused = 0x10,
};

// Start results.
enum StartResult : std::int32_t {
    kStarted = 0,
    kWaitingForBus = 1,
    kNoSound = 3,
    kRefusedStopping = 5,
};

class ISound : public SdMemoryAllocator {
public:
    ~ISound() override = default;
    virtual std::int32_t Play() = 0;
    virtual std::int32_t PlayDelayed(std::int32_t delayMs) = 0;
    virtual bool SetStartOffset(std::int32_t ms) = 0;
    virtual void Stop(std::uint32_t timeWord) = 0;
    virtual void PauseWithReason(std::uint32_t reason, std::uint32_t timeWord) = 0;
    virtual void Pause(std::uint32_t timeWord) = 0;
    virtual void ResumeWithReason(std::uint32_t reason, std::uint32_t timeWord) = 0;
    virtual void Resume(std::uint32_t timeWord) = 0;
    virtual bool Update(std::int32_t elapsedMs) = 0;
    virtual void SetFadeMark(std::uint8_t mark) = 0;
    virtual void SetVolume(float value, std::uint32_t timeWord) = 0;
    virtual void SetPitch(float value, std::uint32_t timeWord) = 0;
    virtual void SetParentVolume(float value) = 0;
    virtual void SetTimeScale(float value) = 0;
    virtual void AddCallback(ISoundCallback* callback) = 0;
    virtual void RemoveCallback(ISoundCallback* callback) = 0;
    virtual void SetUserData(std::uint64_t data) = 0;
    virtual void SetLoopCount(std::int32_t count) = 0;
    virtual std::int32_t GetBusNumber() const = 0;
    virtual std::int32_t GetPriority() const = 0;
    virtual std::int32_t GetTrackCount() const = 0;
    virtual std::int32_t GetId() const = 0;
    virtual std::uint32_t GetState() const = 0;
    virtual std::int32_t GetLabelNumber() const = 0;
    virtual std::uint8_t GetSoundType() const = 0;
    virtual std::uint32_t GetBankId() const = 0;
    virtual float GetVolume() const = 0;
    virtual std::uint64_t GetUserData() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsFinished() const = 0;
    virtual bool IsPaused() const = 0;
    virtual bool HasId(std::int32_t id) const = 0;
    virtual bool IsLooping() const = 0;
    virtual std::uint32_t GetCreateOrder() const = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
