// The background loader: makes exactly the blocks of one map set resident. A request
// unloads the blocks of the location that the set leaves out, drops or adds only a scene
// pack where only that changed, and reads the rest in link-group order, the next block's
// body read while the current one is being built. Runs on a loader thread; every request
// ends with the loaded-set call, which clears the busy bit.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/BgMapSet.h>
#include <app/common/loader/BgPrefetch.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

// What the loader asks of its neighbours; each absent hook answers as absent.
struct BgLoaderHooks {
    // The row of a map set in "r_mapset", sub-sheets first (null: no row).
    const std::uint8_t* (*findMapSetRow)(const FixedName& name) = nullptr;
    // Link name 0 or 1 of a map set's row (empty: none).
    FixedName (*mapSetLink)(const FixedName& name, std::int32_t which) = nullptr;
    bool (*mapSetSheetsLoaded)() = nullptr;
    // Loads ("MapSet%03d" under "r_mapset") or unloads a location's map-set sheet.
    void (*loadMapSetSheet)(std::int32_t location, bool load) = nullptr;
    // The zone interface's location of a set name; -1 when it knows none.
    std::int32_t (*locationOfMapSet)(const FixedName& name) = nullptr;
    std::int32_t (*mainState)() = nullptr;
    std::int32_t (*sceneNumber)() = nullptr;  // absent: -1
    // Reads a file by id into global-heap memory; null when missing. Absent: the file controller.
    void* (*readFile)(std::uint64_t id, std::int32_t* size) = nullptr;
    // The main thread's end of a request (any request, also refused or deferred ones).
    void (*mapSetLoaded)(std::int32_t location, const std::int32_t* blocks, std::int32_t count) = nullptr;
};

class BgLoader;
// The one background loader (the first made); null before it and after it is gone.
BgLoader* getBgLoader();

constexpr std::uint32_t kBgStateLocationMask = 0x3fffffffu;
constexpr std::uint32_t kBgStateBusy = 1u << 30;
constexpr std::int32_t kBgDeferState = 16;

// Sub-kinds of a block's type-2 file ids.
enum BgFileKind : std::uint32_t { kBgTexture = 0, kBgBody = 1, kBgScenePack = 7 };
std::uint64_t bgFileId(const FixedName& pair, std::uint32_t subKind);

class BgLoader : public LoaderBase<ResourceNodeUnit, 42, LoaderFileMemoryAllocatorNoneResource>,
                 public AppGameFrameInterface<BgLoader> {
public:
    // registration: the loaders' shared registration lock (null: one of its own).
    explicit BgLoader(ThreadUtil::MutexEx* registration = nullptr);
    ~BgLoader() override;
    BgLoader(const BgLoader&) = delete;
    BgLoader& operator=(const BgLoader&) = delete;

    void setHooks(const BgLoaderHooks& hooks) { hooks_ = hooks; }

    std::int32_t load(const FixedName&) override { return -1; }
    void unload(const FixedName&, std::int32_t) override {}
    void unloadAll() override;
    const char* getKindName() const { return "BG"; }

    // Command 5: 0 when it ran, -1 when deferred or refused.
    std::int32_t requestMapSet(const FixedName& name);
    // Command 5 with its flag.
    std::int32_t runDeferredMapSet();
    // Command 60.
    void loadBlocksDirect(std::int32_t location, std::int32_t b1, std::int32_t b2, std::int32_t b3);
    // Command 62.
    void loadSingleBlock(std::int32_t location, std::int32_t block);

    // Kept only when the zone knows a location for the name.
    void setRequestedMapSet(const FixedName& name);
    FixedName getRequestedMapSet();

    bool isBusy() const { return (state_ & kBgStateBusy) != 0; }
    std::int32_t getCurrentLocation() const;
    FixedName currentMapSet() const { return currentMapSet_; }
    // The current map set's name and row, copied under the loader's lock; false when none.
    bool getCurrentMapSetRow(MapSetRow* row, FixedName* name);
    FixedName deferredMapSet() const { return deferredMapSet_; }
    bool isBlockLoaded(std::int32_t block) const { return loadedBlocks_.test(block); }
    bool hasScenePack(std::int32_t block) const { return scenePackBits_.test(block); }
    std::int32_t loadedCount() { return std::int32_t(inUseCount()); }
    std::uint32_t mapSetDeadline() const { return mapSetDeadline_; }

private:
    std::int32_t loadBlocks_(const FixedName& mapSetName, std::int32_t location, const std::int32_t* values,
                             std::int32_t count, std::int32_t* loaded);
    void loadBlock_(std::int32_t location, std::int32_t block, std::int32_t next, bool withScenePack);
    void unloadBlock_(std::int32_t location, std::int32_t block);
    void loadScenePack_(std::int32_t location, std::int32_t block);
    void unloadScenePack_(std::int32_t location, std::int32_t block);
    void* read_(std::uint64_t id, std::int32_t* size);
    void prefetchNext_(std::int32_t location, std::int32_t next);
    void finish_(std::int32_t location, const std::int32_t* blocks, std::int32_t count);
    // Main thread: the sky tables of the sky block when this request loaded it.
    void applySkyBlock_(std::int32_t location, const std::int32_t* blocks, std::int32_t count);
    LoaderEntry* entryOf_(std::int32_t location, std::int32_t block);
    std::int32_t scenePackPair_() const;

    BgLoaderHooks hooks_;
    ThreadUtil::MutexEx requestLock_;
    ThreadUtil::MutexEx ownRegistration_;
    ThreadUtil::MutexEx* registration_;
    BlockBits loadedBlocks_;
    BlockBits scenePackBits_;  // the layout engine's scene-pack bits, kept here until it owns them
    MapSetRow mapSetRecord_{};
    BgPrefetch prefetch_;
    // Scene packs by entry (the same block number may be loaded under two locations).
    struct PackSlot {
        LoaderEntry* entry;
        void* pack;
    };
    PackSlot scenePacks_[kBgMaxBlocks] = {};
    void setScenePack_(LoaderEntry* entry, void* pack);
    void freeScenePack_(LoaderEntry* entry);
    std::uint32_t mapSetDeadline_ = 0;
    FixedName currentMapSet_{};
    FixedName requestedMapSet_{};
    FixedName deferredMapSet_{};
    std::int32_t lastLoadTime_ = 0;
    std::int32_t mapSetLogCount_ = 0;
    std::atomic<std::uint32_t> state_{kBgStateLocationMask};
};

}  // namespace vireo::loader
