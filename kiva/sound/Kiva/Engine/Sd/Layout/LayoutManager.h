// The sound layout manager: its pages of placed objects, the per-bus candidate lists that
// choose each frame which placed sounds may sound (PreUpdate lets every page's objects offer
// themselves, PostUpdate hands AB groups over, stops or removes the losers and starts or
// refreshes the winners), the settings the objects read, measurement, statistics, the tool
// link, the layout text, the obstruction walk and the debug view. The sound system's frame
// runs PreUpdate and PostUpdate under the global sound lock; inside, the manager lock guards
// the page array, the candidate lock the lists and the obstruction lock one walk's
// candidates. Callers outside the library reach a page through a PageController.
#pragma once
#include <Kiva/Engine/Sd/Layout/ILayoutManager.h>
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>
#include <Kiva/Engine/Sd/Layout/LayoutTuning.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>
#include <plat/window/Draw.h>

#include <cstdint>
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundDriver;
}

namespace Varn::Kiva::Engine::Sd::Layout {

class ListenerManager;
class PageController;

// One entry of a bus's candidate list; object id -1 is an empty entry.
struct LayoutCandidate {
    std::uint32_t priority;
    float volume;
    std::int32_t pageId;
    std::int32_t objectId;
    std::uint32_t abGroup;
};

class LayoutManager : public SdMemoryAllocator, public ILayoutManager, public ILayoutFrame, public IToolLink {
public:
    static constexpr std::int32_t kMaxBuses = 32;
    static constexpr std::int32_t kMaxObstructionCandidates = 64;
    static constexpr std::int32_t kStatisticsWords = 12;
    using ILayoutManager::BankIdMapper;
    using ILayoutManager::LinkSender;

    LayoutManager(std::int32_t pageCapacity, std::int32_t objectsPerPage, std::int32_t obstructionsPerPage);
    ~LayoutManager() override;
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // ---- Settings
    void SetMute(bool mute, std::int32_t group) override;  // -1: the whole layout; 0-63 a group
    bool IsMute(std::int32_t group) override;
    void SetPause(bool pause) override { tuning_.paused = pause; }
    bool IsPause() const override { return tuning_.paused; }
    bool SetVolumeSet(std::int32_t index) override;
    std::uint8_t GetVolumeSet() const override { return tuning_.volumeSet; }
    void SetPanMode(std::int32_t mode) override { tuning_.panMode = mode; }
    std::int32_t GetPanMode() const override { return tuning_.panMode; }
    bool IsTrackMovement() const override { return tuning_.movementTracking; }
    void SetTrackMovement(bool on) override { tuning_.movementTracking = on; }
    std::int32_t GetObstructionMode() const override { return tuning_.obstructionMode; }
    void SetObstructionMode(std::int32_t mode) override { tuning_.obstructionMode = mode; }
    std::int32_t GetListenerPanMode() const override { return tuning_.listenerPanMode; }
    void SetListenerPanMode(std::int32_t mode) override { tuning_.listenerPanMode = mode; }
    float GetRearVolumeAttenuation() const override { return tuning_.rearVolumeAttenuation; }
    void SetRearVolumeAttenuation(float v) override { tuning_.rearVolumeAttenuation = v; }
    float GetRearFilterAttenuation() const override { return tuning_.rearFilterAttenuation; }
    void SetRearFilterAttenuation(float v) override { tuning_.rearFilterAttenuation = v; }
    void GetDistanceFilterRange(float& nearRange, float& farRange) const override;
    void SetDistanceFilterRange(float nearRange, float farRange) override;
    void GetDistanceFilterCurve(float& scale, float& minimum) const override;
    void SetDistanceFilterCurve(float scale, float minimum) override;
    void SetBankPriorities(bool on) { tuning_.useBankPriorities = on; }
    void SetAbGroups(std::int32_t a, std::int32_t b, float factorA, float factorB) override;
    void GetAbGroups(std::int32_t& a, std::int32_t& b, float& factorA, float& factorB) const override;
    // Degrees, to and from the listener manager; false without one.
    void SetListenerAngles(float a, float b) override;
    bool GetListenerAngles(float& a, float& b) override;
    // One callback at a time; a later one replaces it.
    void SetExtCallback(ISoundExtCtrlCallback* callback) override;
    ISoundExtCtrlCallback* GetExtCallback() const { return extCallback_; }
    void SendExtValue(const SoundExtValue& value) override;  // dropped without a callback

    // ---- Wiring
    // Sizes the candidate lists from the buses' limits (bus 0, the master bus, to the count).
    void SetSoundDriver(Driver::ISoundDriver* driver) override;
    Driver::ISoundDriver* GetSoundDriver() const override { return driver_; }
    void SetListenerManager(ListenerManager* listeners) override { tuning_.listeners = listeners; }
    ListenerManager* GetListenerManager() const override { return tuning_.listeners; }
    const LayoutTuning& GetTuning() const { return tuning_; }
    std::int32_t GetPhase() const { return tuning_.updatePhase; }

    // ---- Pages
    std::int32_t CreatePage(std::int32_t id) override;  // the id; 0 with the array full
    SoundPage* FindPage(std::int32_t id) override;
    PageController* GetPageController(PageController* storage, std::int32_t id) override;
    void DeletePageIfSet(std::int32_t id) override;
    void DeletePage(std::int32_t id) override;
    std::int32_t GetPageCount() const { return pageCount_; }
    SoundPage* GetPageAt(std::int32_t index) const { return index >= 0 && index < pageCount_ ? pages_[index] : nullptr; }
    void RemoveObjectsOfBus(std::int32_t bus, std::int32_t fadeMs) override;
    void SetPauseOfBus(std::int32_t bus, bool pause, std::int32_t fadeMs) override;
    void RemoveObjectsOfBank(std::uint32_t bank, std::int32_t fadeMs) override;
    void SetPauseOfBank(std::uint32_t bank, bool pause, std::int32_t fadeMs) override;
    void RemoveAllObjects(std::int32_t fadeMs) override;
    void RemoveAllObjects(const TimeRecord* fade) override;
    void SetPauseAll(bool pause, std::int32_t fadeMs) override;
    void SetPauseAll(bool pause, const TimeRecord* fade) override;
    bool IsBankUnused(std::uint32_t bank) override;
    // Every sound object of every page moves by the offset.
    void AddPosAll(const Vector& offset, bool jump) override;
    // Only the first page of the array: the one the driver places its sounds on.
    void TransformPosFirstPage(const Matrix44& m) override;
    void Lock() override { lock_.Enter(); }
    void Unlock() override { lock_.Leave(); }

    // ---- The frame
    bool PreUpdate(std::int32_t elapsedMs) override;
    bool PostUpdate() override;
    bool RegisterCandidate(SoundObject* object, std::uint8_t bus, std::int32_t priority, float volume) override;
    float GetAbGroupFactor(std::uint16_t group) const override;
    void PushObstructionCandidate(SoundObject* obstruction) override;
    bool ObstructionWalk(Vector& source, float& detourVolume, float& filter, Vector& firstHit, float& wallVolume,
                         float& wallFilter, float& pathLength) override;
    bool InsideObstructionFactors(float& volume, float& filter) override;
    std::int32_t GetObstructionCandidateCount() const { return obstructionCount_; }
    // The loudest volume and lowest filter factor the objects offer, without starting a sound.
    void MeasureAt(const Vector& position, float& loudest, float& lowestFilter) override;
    // The bus's current list (limit entries), for the statistics view; null without one.
    const LayoutCandidate* GetCandidates(std::int32_t bus, std::int32_t& limit) const;

    // ---- Data and statistics
    void BeginDataIteration() override;  // skips the first page
    std::int32_t GetNextData(void* buffer, std::int32_t size) override;
    bool GetStatistics(std::int32_t* record) override;  // twelve words

    // ---- Tool link
    void SetLinkActive(bool on) override { linkActive_ = on; }
    bool IsLinkActive() const override { return linkActive_; }
    void SetLinkFlag(bool on) override { linkFlag_ = on; }
    bool GetLinkFlag() const override { return linkFlag_; }
    void SetLinkLittleEndian(bool on) override { linkLittle_ = on; }
    bool IsLinkLittleEndian() const override { return linkLittle_; }
    void SetLinkSender(LinkSender sender) override { sender_ = sender; }
    void SendLinkMessage(const std::uint8_t* data, std::uint32_t size) override;
    std::int32_t SendSettings() override;  // kind 7; the sender's answer, 0 when nothing was sent
    std::int32_t SendRequest() override;   // kind 9
    // Applies the records in order; false at the first record that is malformed (a size
    // below 16 or past the buffer, a kind-3 record that does not fit or is not its kind's
    // size), names a missing page or is not handled. The records before it stay applied.
    bool ReceiveMessages(const std::uint8_t* data, std::int32_t length) override;
    void SetBankIdMapper(BankIdMapper mapper) override { tuning_.bankIdMapper = mapper; }
    std::int32_t MapBankId(std::int32_t id) const override { return tuning_.bankIdMapper ? tuning_.bankIdMapper(id) : id; }

    // ---- Layout text (LayoutText), under the manager lock
    bool WriteText(std::FILE* file) override;
    bool ReadText(std::FILE* file) override;

    // ---- Debug view
    void SetDebugView(plat::window::Window window, plat::window::DrawContext dc, float scale) override;
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc) override;
    void DrawDebugLine(const Vector& a, const Vector& b) override;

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
    ISoundExtCtrlCallback* extCallback_ = nullptr;
    std::int32_t cursorPage_ = 0;
    std::int32_t cursorObject_ = 0;
    plat::window::Window debugWindow_ = 0;
    plat::window::DrawContext debugDc_ = 0;
    float debugScale_ = 0.0f;
    plat::os::CriticalSection lock_;
    plat::os::CriticalSection candidateLock_;
    plat::os::CriticalSection obstructionLock_;
};

// How far the listener lies beyond a placed record's audible range (0 inside it), by the
// record's type; types without a range, and kinds this build does not hold yet, give 0.
float DistanceByKind(const void* record, const Matrix44& placement, const Vector& listener);

}  // namespace Varn::Kiva::Engine::Sd::Layout

// The layout text of a whole manager (its pages' blocks read and written by the pages).
namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// The whole layout: its head, every page in the manager's order, its end. False when a page
// (or one of its objects) fails; what was written stays.
bool WriteLayout(LayoutManager& manager, std::FILE* file);
// Reads page blocks into the manager until "EndOfSoundLayout" or the end of the file. False
// when a line holds no token, a known key lacks its value, an object cannot be created or a
// page cannot be had; what was read before stays registered.
bool ReadLayout(LayoutManager& manager, std::FILE* file);

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
