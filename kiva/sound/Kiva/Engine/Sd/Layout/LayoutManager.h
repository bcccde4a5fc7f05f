// The sound layout manager: its pages of placed objects, the per-bus candidate lists that
// choose each frame which placed sounds may sound (PreUpdate lets every page's objects offer
// themselves, PostUpdate hands AB groups over, stops or removes the losers and starts or
// refreshes the winners), the settings the objects read, measurement, statistics, the tool
// link and the debug view. The sound system's frame runs PreUpdate and PostUpdate under the
// global sound lock; inside, the manager lock guards the page array and the candidate lock
// the lists. Obstructions, extension controllers and the other sound kinds are still to
// come: the obstruction candidates stay empty.
#pragma once
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>
#include <plat/window/Draw.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundDriver;
}

namespace Varn::Kiva::Engine::Sd::Layout {

class ListenerManager;

// One entry of a bus's candidate list; object id -1 is an empty entry.
struct LayoutCandidate {
    std::uint32_t priority;
    float volume;
    std::int32_t pageId;
    std::int32_t objectId;
    std::uint32_t abGroup;
};

class LayoutManager : public SdMemoryAllocator, public ILayoutFrame, public IToolLink {
public:
    static constexpr std::int32_t kMaxBuses = 32;
    static constexpr std::int32_t kMaxObstructionCandidates = 64;
    static constexpr std::int32_t kStatisticsWords = 12;
    using LinkSender = std::int32_t (*)(const std::uint8_t* data, std::int32_t length);
    using BankIdMapper = std::int32_t (*)(std::int32_t id);

    LayoutManager(std::int32_t pageCapacity, std::int32_t objectsPerPage, std::int32_t obstructionsPerPage);
    ~LayoutManager() override;
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // ---- Settings
    void SetMute(bool mute, std::int32_t group);  // -1: the whole layout; 0-63 a group
    bool IsMute(std::int32_t group);
    void SetPause(bool pause) { pause_ = pause; }
    bool IsPause() const { return pause_; }
    bool SetVolumeSet(std::int32_t index);
    std::uint8_t GetVolumeSet() const { return tuning_.volumeSet; }
    void SetPanMode(std::int32_t mode) { tuning_.panMode = mode; }
    std::int32_t GetPanMode() const { return tuning_.panMode; }
    bool IsTrackMovement() const { return tuning_.movementTracking; }
    void SetTrackMovement(bool on) { tuning_.movementTracking = on; }
    std::int32_t GetObstructionMode() const { return tuning_.obstructionMode; }
    void SetObstructionMode(std::int32_t mode) { tuning_.obstructionMode = mode; }
    std::int32_t GetListenerPanMode() const { return tuning_.listenerPanMode; }
    void SetListenerPanMode(std::int32_t mode) { tuning_.listenerPanMode = mode; }
    float GetRearVolumeAttenuation() const { return tuning_.rearVolumeAttenuation; }
    void SetRearVolumeAttenuation(float v) { tuning_.rearVolumeAttenuation = v; }
    float GetRearFilterAttenuation() const { return tuning_.rearFilterAttenuation; }
    void SetRearFilterAttenuation(float v) { tuning_.rearFilterAttenuation = v; }
    void GetDistanceFilterRange(float& nearRange, float& farRange) const;
    void SetDistanceFilterRange(float nearRange, float farRange);
    void GetDistanceFilterCurve(float& scale, float& minimum) const;
    void SetDistanceFilterCurve(float scale, float minimum);
    void SetBankPriorities(bool on) { tuning_.useBankPriorities = on; }
    void SetAbGroups(std::int32_t a, std::int32_t b, float factorA, float factorB);
    void GetAbGroups(std::int32_t& a, std::int32_t& b, float& factorA, float& factorB) const;

    // ---- Wiring
    // Sizes the candidate lists from the buses' limits (bus 0, the master bus, to the count).
    void SetSoundDriver(Driver::ISoundDriver* driver);
    Driver::ISoundDriver* GetSoundDriver() const { return driver_; }
    void SetListenerManager(ListenerManager* listeners) { tuning_.listeners = listeners; }
    ListenerManager* GetListenerManager() const { return tuning_.listeners; }
    const LayoutTuning& GetTuning() const { return tuning_; }
    std::int32_t GetPhase() const { return tuning_.updatePhase; }

    // ---- Pages
    std::int32_t CreatePage(std::int32_t id);  // the id; 0 with the array full
    SoundPage* FindPage(std::int32_t id);
    void DeletePageIfSet(std::int32_t id);
    void DeletePage(std::int32_t id);
    std::int32_t GetPageCount() const { return pageCount_; }
    SoundPage* GetPageAt(std::int32_t index) const { return index >= 0 && index < pageCount_ ? pages_[index] : nullptr; }
    void RemoveObjectsOfBus(std::int32_t bus, std::int32_t fadeMs);
    void SetPauseOfBus(std::int32_t bus, bool pause, std::int32_t fadeMs);
    void RemoveObjectsOfBank(std::uint32_t bank, std::int32_t fadeMs);
    void SetPauseOfBank(std::uint32_t bank, bool pause, std::int32_t fadeMs);
    void RemoveAllObjects(std::int32_t fadeMs);
    void RemoveAllObjects(const TimeRecord* fade);
    void SetPauseAll(bool pause, std::int32_t fadeMs);
    void SetPauseAll(bool pause, const TimeRecord* fade);
    bool IsBankUnused(std::uint32_t bank);
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

    // ---- The frame
    bool PreUpdate(std::int32_t elapsedMs);
    bool PostUpdate();
    bool RegisterCandidate(SoundObject* object, std::uint8_t bus, std::int32_t priority, float volume) override;
    float GetAbGroupFactor(std::uint16_t group) const override;
    void PushObstructionCandidate(SoundObject* obstruction) override;
    // The loudest volume and lowest filter factor the objects offer, without starting a sound.
    void MeasureAt(const Vector& position, float& loudest, float& lowestFilter);
    // The bus's current list (limit entries), for the statistics view; null without one.
    const LayoutCandidate* GetCandidates(std::int32_t bus, std::int32_t& limit) const;

    // ---- Data and statistics
    void BeginDataIteration();  // skips the first page
    std::int32_t GetNextData(void* buffer, std::int32_t size);
    bool GetStatistics(std::int32_t* record);  // twelve words

    // ---- Tool link
    void SetLinkActive(bool on) { linkActive_ = on; }
    bool IsLinkActive() const override { return linkActive_; }
    void SetLinkFlag(bool on) { linkFlag_ = on; }
    bool GetLinkFlag() const { return linkFlag_; }
    void SetLinkLittleEndian(bool on) { linkLittle_ = on; }
    bool IsLinkLittleEndian() const override { return linkLittle_; }
    void SetLinkSender(LinkSender sender) { sender_ = sender; }
    void SendLinkMessage(const std::uint8_t* data, std::uint32_t size) override;
    std::int32_t SendSettings();  // kind 7; the sender's answer, 0 when nothing was sent
    std::int32_t SendRequest();   // kind 9
    // Applies the records in order; false at the first record that is malformed (a size
    // below 16 or past the buffer, a kind-3 record that does not fit or is not its kind's
    // size), names a missing page or is not handled. The records before it stay applied.
    bool ReceiveMessages(const std::uint8_t* data, std::int32_t length);
    void SetBankIdMapper(BankIdMapper mapper) { tuning_.bankIdMapper = mapper; }
    std::int32_t MapBankId(std::int32_t id) const { return tuning_.bankIdMapper ? tuning_.bankIdMapper(id) : id; }

    // ---- Debug view
    void SetDebugView(plat::window::Window window, plat::window::DrawContext dc, float scale);
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc);
    void DrawDebugLine(const Vector& a, const Vector& b);

private:
    struct BusList {
        LayoutCandidate* current = nullptr;
        LayoutCandidate* previous = nullptr;
        std::int32_t limit = 0;
    };
    void FreeLists();
    SoundObject* FindObject(std::int32_t pageId, std::int32_t objectId);
    void RemoveFromPage(std::int32_t pageId, std::int32_t objectId);
    std::int32_t Send16(std::uint16_t kind, const std::uint8_t* body12);

    LayoutTuning tuning_;
    Driver::ISoundDriver* driver_ = nullptr;
    bool muted_ = false;
    bool pause_ = false;
    std::int32_t pageCapacity_;
    std::int32_t objectsPerPage_;
    std::int32_t obstructionsPerPage_;
    std::int32_t pageCount_ = 0;
    std::int32_t peakPageCount_ = 0;
    SoundPage** pages_ = nullptr;
    std::int32_t abGroupA_ = 0, abGroupB_ = 0;
    float abFactorA_ = 0.0f, abFactorB_ = 0.0f;
    float loudest_ = 0.0f;
    float lowestFilter_ = 1.0f;
    BusList lists_[kMaxBuses];
    SoundObject* obstructionCandidates_[kMaxObstructionCandidates] = {};
    std::uint8_t obstructionCount_ = 0;
    bool linkLittle_ = false;
    bool linkActive_ = false;
    bool linkFlag_ = false;
    LinkSender sender_ = nullptr;
    std::int32_t cursorPage_ = 0;
    std::int32_t cursorObject_ = 0;
    plat::window::Window debugWindow_ = 0;
    plat::window::DrawContext debugDc_ = 0;
    float debugScale_ = 0.0f;
    plat::os::CriticalSection lock_;
    plat::os::CriticalSection candidateLock_;
    plat::os::CriticalSection obstructionLock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
