// The driver's registry of live sounds: builds sounds from the records of registered banks in
// its unit heap, hands out ids (serial << 9 | unit index), owns the track table, finds sounds
// by id and runs the whole-population operations. Created with the driver.
#pragma once
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/Driver/SdUnitHeap.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Bank;
class RootSound;
class TextBuilder;
class Track;

class SoundContainer : public SdMemoryAllocator {
public:
    // Ids hold 9 bits of unit index: more units would share ids.
    static constexpr std::int32_t kMaxUnits = 512;
    static constexpr std::uint32_t kMaxSerial = 0x3FFFFF;

    // sounds: units and tracks (clamped to 1 .. kMaxUnits); the first reservedTracks tracks
    // are kept for stream sounds.
    SoundContainer(std::int32_t sounds, std::int32_t reservedTracks);
    ~SoundContainer() override;
    SoundContainer(const SoundContainer&) = delete;
    SoundContainer& operator=(const SoundContainer&) = delete;

    // Builds, registers and hands back a sound of the record; null when refused (logged). A
    // stream bank (kind 3) takes no record: its sound reads record 0 once the stream runs.
    RootSound* CreateSound(Bank* bank, const std::uint8_t* record, std::uint8_t requestOption,
                           std::uint8_t followsGlobalPitch, std::uint8_t requestMark);
    // Runs an attribute record (124 bytes) against the live sounds before a sound of header
    // starts; answers the level applied (0 none). A stop while the new sound is of type 2 or
    // 12 sets *stoppedRandom.
    std::int32_t ApplyAttribute(const std::uint8_t* attribute, const std::uint8_t* header, std::uint64_t userData,
                                std::uint8_t* stoppedRandom, RootSound* leaveOut);
    // The level's own action on the new sound, under the sound lock (then a bus's, for a bus
    // volume).
    void ApplyOwnAction(const std::uint8_t* attribute, std::int32_t level, RootSound* sound);
    // The own action code of the level (0 for levels outside 1..5).
    static std::uint8_t OwnActionCode(const std::uint8_t* attribute, std::int32_t level);
    // Takes count free tracks into out (a reserved one only when allowed); all or none. Under
    // the sound lock.
    bool AcquireTracks(std::int32_t count, Track** out, bool mayUseReserved);
    // No lock: the caller holds the sound lock while it uses the answer. Negative (placed)
    // ids log and give none.
    RootSound* GetSound(std::int32_t id);
    RootSound* FindSound(std::int32_t id);  // the same, quiet

    // Whole population.
    void Update(std::int32_t elapsedMs);      // frame: sounds, finished ones destroyed
    void UpdateTracks(std::int32_t elapsedMs, bool pitchMoved);  // the tracks' frame work
    void UpdateMsec(std::int32_t elapsedMs);  // timer: the tracks' command ticks
    void StopAll(std::int32_t fadeMs);
    bool AllStopped();
    void PauseAll(bool pause, std::int32_t fadeMs);
    void SetTimeScale(float scale);
    void SetGorsegearValue(float value);
    // The live sounds that use the bank (their own or an external one): stop with the fade
    // (atOnce: at once, then drop those already finished), pause or resume, move the volume.
    void StopBank(const Bank* bank, std::int32_t fadeMs, bool atOnce);
    void PauseBank(const Bank* bank, bool pause, std::int32_t fadeMs);
    void SetBankVolume(const Bank* bank, float volume, std::int32_t fadeMs);  // the control value of every live type-14 sound
    float GetTimeScale() const { return timeScale_; }
    void RefreshTrackPitch();  // every track applies the global pitch
    std::int32_t GetSoundCount();
    std::int32_t GetSoundIds(std::int32_t* out, std::int32_t capacity, bool byPriority);
    std::int32_t GetPlayingSoundBanks(std::uint32_t* out, std::int32_t capacity);
    bool HasPlayingSound(const Bank* bank);
    void Dump();
    void WriteReport(TextBuilder& text);

    std::int32_t GetUnitCount() const { return units_; }
    std::int32_t GetTracksInUse() const;
    Track* GetTrackAt(std::int32_t index) const { return index >= 0 && index < units_ ? tracks_[index] : nullptr; }
    plat::os::CriticalSection& Lock() { return lock_; }

private:
    struct Node {
        IntrusiveLink link;
        RootSound* sound = nullptr;
    };
    void Destroy(Node* node);
    // Appends the sound built in unit index to the live list and finishes its creation.
    RootSound* Register(std::int32_t index, RootSound* sound, std::uint8_t requestMark);
    std::uint32_t NextSerial();

    std::int32_t units_;
    SdUnitHeap heap_;
    Track** tracks_ = nullptr;
    Node* nodes_ = nullptr;
    IntrusiveList live_;
    std::uint32_t serial_ = 0;
    std::uint32_t wraps_ = 0;
    float timeScale_ = 1.0f;
    mutable plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
