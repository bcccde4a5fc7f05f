// One page of the sound layout: a numbered set of placed objects that arrive and leave
// together. It owns its objects, creates them by type number, finds them by id, runs their
// per-frame update, removes them one by one, by group, bus, bank or all at once, and
// forwards the per-object calls of the controllers. Every operation takes the page lock.
// Objects of every kind take a node of the page's node pool; page 0's point sounds are built
// in its object pool. Only the point sound kind exists so far: the other type numbers are
// refused with a log line.
#pragma once
#include <Kiva/Engine/Sd/Driver/IPlacedSoundHost.h>
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/Layout/LayoutTuning.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SoundPagePool.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>
#include <plat/os/Sync.h>
#include <plat/window/Draw.h>

#include <cstdint>
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Driver {
class ISoundCallback;
}

namespace Varn::Kiva::Engine::Sd::Layout {

// The driver reaches the page through IPlacedSoundHost; the layout uses the page itself.
class SoundPage : public SdMemoryAllocator, public Driver::IPlacedSoundHost {
public:
    using IPlacedSoundHost::kNoObjectResult;  // PlayObject, SetSeekPass
    static constexpr std::uint8_t kStatusPaused = 20;
    static constexpr std::uint8_t kStatusPlaying = 4;
    static constexpr std::uint8_t kStatusStopped = 8;
    static constexpr std::uint8_t kMaxType = 14;

    // objects O and obstructions B per page; the kind-1 message goes out when the link is
    // active. tuning is the manager's and outlives the page.
    SoundPage(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objects, std::int32_t obstructions);
    ~SoundPage() override;
    SoundPage(const SoundPage&) = delete;
    SoundPage& operator=(const SoundPage&) = delete;

    std::int32_t GetPageId() const { return pageId_; }

    // ---- Creation and removal
    // The object id, or 0 (logged at level 1). id -1 takes the next id; an existing id is
    // replaced; a record not on a 16-byte boundary is always copied. A record whose size
    // field is below its kind's record size is refused.
    std::int32_t RegisterObject(const void* record, std::int32_t id, bool copy, std::int32_t startA,
                                std::int32_t startB, std::int32_t startC);
    // An object of the type with its own default record (for the text reader); null when
    // the type cannot be made.
    SoundObject* CreateEmptyObject(std::int32_t type, std::int32_t id);
    // A kind-3 tool message (16-byte head, the object id in its third word, then the
    // record), in the machine's byte order; length bounds the record.
    // The record bytes an object type reads; 0 for a type this build cannot make.
    static std::uint32_t RecordSizeOfType(std::uint8_t type);
    bool RegisterFromTool(const std::uint8_t* message, std::uint32_t length);
    // A point sound of the bank's sound from its layout block, starting disabled.
    std::int32_t RegisterFromBank(std::uint32_t bank, std::int32_t soundNumber, std::int32_t id, std::int32_t startA,
                                  std::int32_t startB, std::int32_t startC) override;
    void RemoveObject(std::int32_t id, std::int32_t fadeMs) override;
    void RemoveObjectNow(std::int32_t id, bool lock);
    void RemoveGroup(std::int32_t group, std::int32_t fadeMs) override;  // -1: every object
    void RemoveGroup(std::int32_t group, const TimeRecord* fade);
    void RemoveObjectsOfBus(std::int32_t bus, std::int32_t fadeMs);  // 0: every sound object
    void RemoveObjectsOfBank(std::uint32_t bank, std::int32_t fadeMs);
    void SetPauseOfBus(std::int32_t bus, bool pause, std::int32_t fadeMs);
    void SetPauseOfBank(std::uint32_t bank, bool pause, std::int32_t fadeMs);
    void SetPauseAll(bool pause, std::int32_t fadeMs);
    bool IsBankUnused(std::uint32_t bank);
    // Every sound object of the page moves by the offset / is transformed by the matrix.
    void AddPosAll(const Vector& offset, bool jump);
    void TransformPosAll(const Matrix44& m);
    // group -1: the page itself; 0-63 exactly that group's bit; others nothing.
    void SetEnable(bool enable, std::int32_t group);
    bool IsEnabled() const { return enabled_; }
    std::uint64_t GetEnableMask() const { return enableMask_; }

    // ---- Per-object operations (the value in the comment answers a missing id)
    SoundObject* FindObject(std::int32_t id);  // null
    bool HasObject(std::int32_t id) override;           // false
    void SetObjectEnable(std::int32_t id, bool on) override;
    bool IsObjectEnabled(std::int32_t id) override;  // false
    std::int32_t PlayObject(std::int32_t id, std::int32_t fadeMs, float volume, float startVolume) override;  // 6
    std::int32_t SetSeekPass(std::int32_t id, std::int32_t pass) override;                                   // 6
    void SetStartValue(std::int32_t id, std::int32_t value) override;
    void SetObjectVolume(std::int32_t id, float volume, std::int32_t fadeMs) override;
    void SetObjectPitch(std::int32_t id, float pitch, std::int32_t fadeMs) override;
    void SetObjectPos(std::int32_t id, const Vector& position) override;
    void MoveObjectPos(std::int32_t id, const Vector& position) override;
    void GetObjectPos(std::int32_t id, Vector& out) override;  // (0, 0, 0, 1)
    void PauseObject(std::int32_t id, std::int32_t fadeMs) override;
    void ResumeObject(std::int32_t id, std::int32_t fadeMs) override;
    bool IsObjectPlaying(std::int32_t id) override;  // false
    void SetObjectFullVolume(std::int32_t id, bool on) override;
    void SetObjectForced(std::int32_t id, bool on) override;
    void SetObjectEveryFrame(std::int32_t id, bool on) override;
    void SetObjectFilter(std::int32_t id, float filter) override;
    std::int32_t GetObjectPlayPosition(std::int32_t id) override;  // -1
    bool ObjectHasKeepFlag(std::int32_t id) override;              // false
    void KeyOffObject(std::int32_t id) override;
    std::int32_t GetObjectBus(std::int32_t id) override;  // 0
    void SetObjectSend(std::int32_t id, float level, std::int32_t target) override;
    void SetObjectSendType(std::int32_t id, std::uint8_t type) override;
    void TouchObject(std::int32_t id, std::int32_t value);
    float GetObjectSoundLength(std::int32_t id) override;  // 0
    std::uint32_t GetObjectBank(std::int32_t id) override;  // 0
    void AddObjectCallback(std::int32_t id, Driver::ISoundCallback* callback) override;
    std::int32_t GetObjectPriority(std::int32_t id) override;         // 0
    std::uint8_t GetObjectStatus(std::int32_t id) override;           // 8
    std::int32_t GetObjectSoundCategory(std::int32_t id) override;    // 0
    // Only point sounds have a range so far: other kinds answer false and change nothing.
    bool GetObjectRange(std::int32_t id, float* maxRange, float* minRange, float* interior, float* doppler) override;  // false
    void SetObjectRange(std::int32_t id, float maxRange, float minRange) override;

    // ---- The manager's side
    // Pass 0: extension controllers, then obstructions; pass 1: the sound objects of the
    // groups that take part, removing those that finish without the keep flag. False while
    // the page is disabled.
    bool Update(std::int32_t elapsedMs, std::int32_t pass);
    void CollectObstructions(const Vector& min, const Vector& max);
    void CollectInsideObstructions(const Vector& point);
    // The record of the object at index (sounds, obstructions, controllers): bytes copied,
    // 0 when the buffer is too small, -1 past the last object.
    std::int32_t GetObjectData(std::int32_t index, void* buffer, std::int32_t size);
    void GetStatistics(std::int32_t& sounds, std::int32_t& peakSounds, std::int32_t& obstructions,
                       std::int32_t& peakObstructions);
    void DrawDebug(plat::window::Window window, plat::window::DrawContext dc);
    // The page block of the layout text and its objects' blocks.
    bool WriteText(std::FILE* file);
    // The rest of a page block, up to its end line; false at a line without a token, a known
    // key without a value or an object that cannot be made. Objects read before stay.
    bool ReadText(std::FILE* file);

    std::int32_t GetSoundCount() const { return sounds_.Count(); }
    std::int32_t GetObjectCapacity() const { return maxObjects_; }
    std::int32_t GetObstructionCapacity() const { return maxObstructions_; }
    std::int32_t GetFreeNodeCount() { return nodes_.GetFreeCount(); }

private:
    class Lock;
    const LayoutTuning& Tuning() const;
    bool TakesPart(const SoundObject* o) const;
    SoundPageNode* FindNode(std::int32_t id, Driver::IntrusiveList** list);
    // The list a kind lives in: obstructions, extension controllers or sounds.
    Driver::IntrusiveList& ListOf(std::uint8_t type);
    SoundObject* Find(std::int32_t id);
    // Unlinks the node, destroys the object and returns its memory and node.
    void* RemoveNode(Driver::IntrusiveList& list, SoundPageNode* node);
    void RemoveById(std::int32_t id);
    void DestroyObject(SoundObject* o);
    SoundObject* MakeObject(std::uint8_t type, const void* record, bool copy, std::int32_t id);
    void SendCreated();
    template <class F>
    void ForEachSound(F f);

    const LayoutTuning* tuning_;
    std::int32_t pageId_;
    std::int32_t nextId_ = 0;
    bool enabled_ = true;
    std::uint64_t enableMask_ = 0xFFFFFFFFull;
    std::int32_t peakSounds_ = 0;
    std::int32_t peakObstructions_ = 0;
    std::int32_t maxObjects_;
    std::int32_t maxObstructions_;
    Driver::IntrusiveList sounds_;
    Driver::IntrusiveList obstructions_;
    Driver::IntrusiveList controllers_;
    SoundPagePool nodes_;
    SoundPagePool objects_;  // page 0 only
    plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// One page block, after its "PageID" line, until "EndOfSoundPage".
bool ReadPage(SoundPage& page, std::FILE* file);

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
