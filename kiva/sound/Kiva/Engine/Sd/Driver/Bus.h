// A bus: a group of sounds with a common capacity, volume, ducking, fade, pause and stop.
// Each registered sound sits in the bus's list as a SoundController; a bus configured with a
// negative count -n shares the capacity, list and pool of bus n (its root when that bus has
// a count of its own; chains are followed to the end). The bus volume (ducking x volume x
// fade, the volume carrying the master multiplier) reaches every sound of the bus as its
// parent volume. Calls come under the global sound lock; the bus lock guards the list.
#pragma once
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// What a bus asks of a registered sound through its controller. The sounds' own controllers
// answer it; until they exist the driver installs none and tests install their own.
class BusSoundAccess {
public:
    // Sound state words.
    static constexpr std::int32_t kWaiting = 1;
    static constexpr std::int32_t kStopping = 8;

    virtual ~BusSoundAccess() = default;
    virtual bool IsValid(const SoundController& sound) = 0;
    virtual std::int32_t GetState(const SoundController& sound) = 0;
    virtual std::int32_t GetBusNumber(const SoundController& sound) = 0;
    virtual std::int32_t GetPriority(const SoundController& sound) = 0;  // 0..255, low = least
    virtual std::uint32_t GetCreateOrder(const SoundController& sound) = 0;
    virtual void SetParentVolume(const SoundController& sound, float volume) = 0;
    virtual void Stop(const SoundController& sound, std::int32_t fadeMs) = 0;
    virtual void Pause(const SoundController& sound, std::int32_t fadeMs) = 0;
    virtual void Resume(const SoundController& sound, std::int32_t fadeMs) = 0;
};
void SetBusSoundAccess(BusSoundAccess* access);  // null: sounds answer as gone
BusSoundAccess* GetBusSoundAccess();

class Bus : public SdMemoryAllocator {
public:
    // lookup finds an earlier bus by number (the environment's); a link to this bus, a later
    // bus or no bus is refused and the bus then has capacity 0.
    using Lookup = Bus* (*)(std::int32_t number);
    Bus(std::int32_t number, const BusConfig& entry, Lookup lookup);
    ~Bus() override;
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    virtual void Update(std::int32_t elapsedMs);
    virtual void AddSound(const SoundController& sound);  // dropped (logged) when full
    virtual void SetVolume(float volume, std::uint32_t timeWord);
    virtual void StopAllSounds(std::int32_t fadeMs);
    virtual void Pause(std::int32_t fadeMs, bool isStatic);
    virtual void Resume(std::int32_t fadeMs);
    virtual void SetReverb(float value);  // only logs: reverb goes through its controller

    float GetVolume() const;
    void SetMasterVolume(float value);
    std::int32_t GetCapacity() const;  // the root's configured count, never negative
    std::int32_t GetRegisteredCount() const;
    bool IsFull() const;
    std::int32_t GetRunningCount() const;  // registered sounds not waiting for room
    void BeginDucking(float volume, std::uint32_t timeWord);
    void UpdateDucking(float volume, std::uint32_t timeWord);
    void EndDucking(std::uint32_t timeWord);
    // The least important registered sound (lowest priority; with takeOldest the oldest of
    // the first 128 of that priority); 0 when there is none.
    std::int32_t FindMostInconsequentialSound(bool takeOldest);
    void Dump();

    std::int32_t GetNumber() const { return number_; }
    const BusConfig& GetConfig() const { return config_; }
    Bus* GetLinkedBus() const { return linked_; }
    DynamicValue& VolumeValue() { return volume_; }
    DynamicValue& DuckingValue() { return ducking_; }
    DynamicValue& FadeValue() { return fade_; }
    std::int32_t GetDuckerCount() const { return duckers_; }
    bool IsPaused() const { return paused_ != 0; }
    bool IsStaticPaused() const { return staticPaused_ != 0; }
    bool HasReverbMark() const { return reverbMark_ != 0; }
    bool FollowsGlobalPitch() const { return followsGlobalPitch_ != 0; }
    void SetFollowsGlobalPitch(bool follows) { followsGlobalPitch_ = follows ? 1 : 0; }

protected:
    struct Entry {
        SoundController sound;
        IntrusiveLink link;
    };
    Bus* Root();
    const Bus* Root() const;
    // Every registered sound of this bus number gets the bus volume. Takes the bus lock.
    void PassParentVolume();
    // Calls fn for every registered sound of this bus number, under the root's bus lock.
    template <class Fn>
    void ForOwnSounds(Fn fn);

    std::int32_t number_;
    BusConfig config_;
    Bus* linked_ = nullptr;
    DynamicValue volume_{1.0f};
    DynamicValue ducking_{1.0f};
    DynamicValue fade_{1.0f};
    std::int32_t duckers_ = 0;
    Entry* pool_ = nullptr;
    std::int32_t poolSize_ = 0;
    IntrusiveList free_;
    plat::os::CriticalSection poolLock_;
    IntrusiveList list_;
    plat::os::CriticalSection lock_;
    std::int32_t dynamicDucking_ = 0;
    std::uint8_t paused_ = 0;
    std::uint8_t staticPaused_ = 0;
    std::uint8_t reverbMark_ = 0;
    std::uint8_t followsGlobalPitch_ = 1;
};

// Bus 0: its volume is the master volume, which reaches every other bus's multiplier; stop,
// pause and resume reach every bus of its table. It registers no sound.
class MasterBus : public Bus {
public:
    explicit MasterBus(const BusConfig& entry);
    ~MasterBus() override = default;

    void Update(std::int32_t elapsedMs) override;
    void AddSound(const SoundController& sound) override;
    void SetVolume(float volume, std::uint32_t timeWord) override;
    void StopAllSounds(std::int32_t fadeMs) override;
    void Pause(std::int32_t fadeMs, bool isStatic) override;
    void Resume(std::int32_t fadeMs) override;

    // The buses 1..count (borrowed; the environment owns them).
    void SetBusTable(Bus* const* buses, std::int32_t count);
    std::int32_t GetBusCount() const { return busCount_; }

protected:
    Bus* const* buses_ = nullptr;
    std::int32_t busCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
