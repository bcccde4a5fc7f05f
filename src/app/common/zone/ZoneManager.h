// The zone manager: exists while one zone is loaded. Its creation queues the zone's data
// sheets, texts, script code and scene data; its teardown releases them again; it runs the
// zone script "doMain" of "scr255". Creation and teardown are step machines polled once a
// frame by the zone interface. One at a time: a second live manager stops the program.
#pragma once
#include <cstdint>
#include <mutex>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/loader/AsyncLoader.h>

namespace vireo::zone {

class ZoneServices;
struct ZoneDescription;

constexpr std::int32_t kZoneResourceHandles = 256;

// Release flags (the creation flags of createZone).
constexpr std::uint32_t kZoneFlagFieldKept = 0x1;
constexpr std::uint32_t kZoneFlagStartAtFieldRelease = 0x2;
constexpr std::uint32_t kZoneFlagKeepEffectPacks = 0x4;
constexpr std::uint32_t kZoneFlagSkipField = 0x8;
constexpr std::uint32_t kZoneFlagRestart = 0x200;

// What gives one of the zone's resource handles back when the zone is torn down.
class IZoneResourceOwner {
public:
    virtual void releaseZoneResource(void* handle) = 0;

protected:
    ~IZoneResourceOwner() = default;
};

// The database tells the live manager of every item the party gains.
class ZoneManager final : public db::ZoneItemHook {
public:
    // The loader jobs the manager queues: adding and deleting file lists do nothing here;
    // the disc change answers the current zone.
    class AddFileListLoader : public loader::AsyncLoadJob {
    public:
        void run() override {}
    };
    class DeleteFileListLoader : public loader::AsyncLoadJob {
    public:
        void run() override {}
    };
    class ChangeDiscLoader : public loader::AsyncLoadJob {
    public:
        explicit ChangeDiscLoader(ZoneServices* services) : services_(services) {}
        void run() override;
        std::int32_t result() const { return result_; }

    private:
        ZoneServices* services_;
        std::int32_t result_ = -1;
    };

    // zone 0: the database's current zone (marked as started with it). description may be
    // null for a zone without one.
    ZoneManager(std::int32_t zone, std::uint32_t flags, const ZoneDescription* description, ZoneServices* services);
    ~ZoneManager();
    // An item gain goes to the field and the GUI; an "augur_" item also unlocks its enemy
    // information.
    void onItemAdded(const FixedName& name, std::int32_t count) override;
    ZoneManager(const ZoneManager&) = delete;
    ZoneManager& operator=(const ZoneManager&) = delete;

    // Runs steps while they complete; 1 when the zone is set up, 0 while waiting.
    std::int32_t create(bool wait);
    // One step per call; 1 when everything is released.
    std::int32_t teardown(bool restart);
    // 1 when the zone script has finished.
    std::int32_t runZoneScript();
    void requestStop();

    // The zone's resource handles by index (0-255), its script classes among them: an index
    // outside stops the program; a handle already at the index is given back first. Loader
    // threads register while the zone is created, so the list has its own lock. Teardown,
    // and the destructor for what teardown did not reach, give the handles back to their
    // owners in reverse order of registration.
    void setResource(std::int32_t index, void* handle, IZoneResourceOwner* owner);
    void* resource(std::int32_t index) const;
    std::int32_t resourceCount() const;

    std::int32_t zone() const { return zone_; }
    std::uint32_t flags() const { return flags_; }
    void clearFlags() { flags_ = 0; }
    std::int32_t sheetNumber() const { return sheetNumber_; }
    const FixedName& zoneName() const { return zoneName_; }
    bool startedWithCurrentZone() const { return startedWithCurrentZone_; }
    std::int32_t createStep() const { return createStep_; }
    std::int32_t teardownStep() const { return teardownStep_; }
    bool stopRequested() const { return stopRequested_; }

    // The four sheet names of the zone (script, ai, btstab, select) and their parents.
    static FixedName zoneSheetName(std::int32_t kind, std::int32_t number);
    static FixedName zoneSheetParent(std::int32_t kind);

    static ZoneManager* instance();

private:
    struct Resource {
        void* handle = nullptr;
        IZoneResourceOwner* owner = nullptr;
    };
    void releaseResources();

    ZoneServices* services_;
    const ZoneDescription* description_;
    mutable std::mutex resourceLock_;
    Resource resources_[kZoneResourceHandles];
    std::int32_t resourceOrder_[kZoneResourceHandles] = {};  // indexes in registration order
    std::int32_t resourceCount_ = 0;
    std::int32_t zone_ = 0;
    std::uint32_t flags_ = 0;
    bool startedWithCurrentZone_ = false;
    bool stopRequested_ = false;
    bool scriptContext_ = false;
    bool jobQueued_ = false;
    std::int32_t createStep_ = 0;
    std::int32_t teardownStep_ = 0;
    std::int32_t scriptStep_ = 0;
    std::int32_t scriptArgument_ = 0;
    std::int32_t sheetNumber_ = -1;
    FixedName zoneName_{};
    std::uint64_t stopwatch_ = 0;
    std::uint64_t lastPrint_ = 0;
    AddFileListLoader addLoader_;
    DeleteFileListLoader deleteLoader_;
    ChangeDiscLoader changeDiscLoader_;
};

}  // namespace vireo::zone
