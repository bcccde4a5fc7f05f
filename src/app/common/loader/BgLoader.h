// The background loader: makes exactly the blocks of one map set resident. A request
// unloads the blocks of the location that the set leaves out, drops or adds only a scene
// pack where only that changed, and reads the rest in link-group order, the next block's
// body read while the current one is being built. Runs on a loader thread; every request
// ends with the loaded-set call, which clears the busy bit.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/BgMapSet.h>
#include <app/common/loader/BgPrefetch.h>
#include <app/common/loader/BgSkyTables.h>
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
    // The field's steps of a map change, on the main thread (absent: nothing): before a map
    // set's blocks load (the set's location and name), and when every block is unloaded.
    void (*prepareMapSetLoad)(std::int32_t location, const FixedName& mapSet) = nullptr;
    void (*resetFieldStreaming)() = nullptr;
    // The field interface's map-change counter (+1 or -1; absent: no counter).
    void (*changeMapChangeCounter)(std::int32_t delta) = nullptr;
    // The effect loader's field-effect packs of blocks (absent: no requests, nothing to wait for).
    void (*loadEffectPack)(const FixedName& name, std::uint64_t packId, std::uint64_t imageBankId,
                           std::int32_t block) = nullptr;
    void (*unloadEffectPack)(const FixedName& name, std::int32_t block) = nullptr;
    void (*waitEffectBuilds)() = nullptr;
    // The field stream manager's extension layouts of a block of a map set (false: none).
    bool (*blockExtLayouts)(std::int32_t location, std::int32_t block, std::int32_t* ext0, std::int32_t* ext1) = nullptr;
    // The game layout manager drops a block's layout objects (main thread; absent: nothing).
    void (*releaseBlockLayoutObjects)(std::int32_t block) = nullptr;
    // The game layout manager's environment set-up once a request has loaded blocks (main
    // thread, after the sky tables; absent: nothing).
    void (*setUpLayoutEnvironment)() = nullptr;
    // What the debug report shows of the field and the scene (absent: -1, "", false, clear).
    std::int32_t (*playerMapIndex)() = nullptr;
    FixedName (*sceneMapSetName)(std::int32_t mapIndex) = nullptr;
    bool (*playerOperationEnabled)() = nullptr;
    std::int32_t (*playerGroundBlock)() = nullptr;
    bool (*sceneFlag)(std::int32_t flag) = nullptr;
    // The world layout's instance of that name exists and is shown.
    bool (*layoutInstanceShown)(const char* name) = nullptr;
    // The device is in a state in which texture handles must not be rebound: the texture
    // hand-overs wait in 10 ms sleeps (absent: never busy). Any thread.
    bool (*renderBusy)() = nullptr;
};

// One main-thread build or release of a block's scene pack or extension layout: the
// block's pair name, the relocated package (the loader's memory until the call has run), its
// size, the block and, for extension layouts, the layout number (-1 otherwise).
struct BgPackCall {
    FixedName pair;
    void* pack;
    std::int32_t size;
    std::int32_t block;
    std::int32_t layout;
};
// The calls themselves; until they are installed each call only logs that it is not built yet.
struct BgPackCalls {
    void (*buildScenePack)(const BgPackCall& call) = nullptr;
    void (*releaseScenePack)(const BgPackCall& call) = nullptr;
    void (*buildExtLayout)(const BgPackCall& call) = nullptr;
    void (*releaseExtLayout)(const BgPackCall& call) = nullptr;
};
void setBgPackCalls(const BgPackCalls& calls);

// Milliseconds spent by the last map-set request, as the debug report prints them.
struct BgLoadTimes {
    std::int32_t file = 0;
    std::int32_t animation = 0;
    std::int32_t mainWait = 0;
    std::int32_t layoutObjects = 0;
    std::int32_t effect = 0;
    std::int32_t unload = 0;
    std::int32_t blockManager = 0;
};

// True when a resource reference of node names block (location, block) ("b_loc%03d_m%03d").
bool bgNodeReferencesBlock(ResourceNode* node, std::int32_t location, std::int32_t block);

// The debug report's switch: first debug option word.
constexpr std::uint32_t kBgReportFlag = 0x200000u;
// Fourth debug option word: block textures are filled with 0xff instead of being read.
constexpr std::uint32_t kBgFillTextureFlag = 0x40000000u;

class BgAnimLoader;
class BgLoader;
// The one background loader (the first made); null before it and after it is gone.
BgLoader* getBgLoader();

constexpr std::uint32_t kBgStateLocationMask = 0x3fffffffu;
constexpr std::uint32_t kBgStateBusy = 1u << 30;
constexpr std::int32_t kBgDeferState = 16;

// Sub-kinds of a block's type-2 file ids.
enum BgFileKind : std::uint32_t {
    kBgTexture = 0,
    kBgBody = 1,
    kBgEffectBank = 2,
    kBgEffectPack = 3,
    kBgScenePack = 7,
    kBgExtLayout = 32,  // + layout number (0-23)
    kBgExtTexture = 64,  // + layout number
};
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
    // Where the blocks' animation packs load (null: none are asked for).
    void setAnimLoader(BgAnimLoader* anim) { anim_ = anim; }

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
    // Command 44: the extension layouts of a block of the current location (-1: none).
    void switchExtLayouts(std::int32_t block, std::int32_t ext0, std::int32_t ext1);
    // Both -1 when the block has no entry.
    void getExtLayouts(std::int32_t block, std::int32_t* ext0, std::int32_t* ext1);
    // The node of a loaded block; null when skip is set or the block has none.
    ResourceNode* findBlockNode(std::int32_t location, std::int32_t block, bool skip);
    // The sky block's node (block 460) of the current location; null while it has none.
    ResourceNode* findSkyResource() { return findBlockNode(getCurrentLocation(), kBgSkyBlock, false); }

    // The frame hook: the debug report under kBgReportFlag.
    void onDebugDraw() override;
    // The counters of the last map-set request, as the report shows them.
    BgLoadTimes loadTimes() {
        ThreadUtil::MutexExLock hold(lock());
        return reportTimes_;
    }

    // Kept only when the zone knows a location for the name.
    void setRequestedMapSet(const FixedName& name);
    FixedName getRequestedMapSet();
    // A zone's teardown: the next save names no set until the next zone asks for one.
    void clearRequestedMapSet();

    bool isBusy() const { return (state_ & kBgStateBusy) != 0; }
    std::int32_t getCurrentLocation() const;
    FixedName currentMapSet() const { return currentMapSet_; }
    // The current map set's name and row, copied under the loader's lock; false when none.
    bool getCurrentMapSetRow(MapSetRow* row, FixedName* name);
    FixedName deferredMapSet() const { return deferredMapSet_; }
    bool isBlockLoaded(std::int32_t block) const { return loadedBlocks_.test(block); }
    // The layout engine's scene-pack bit of the block.
    bool hasScenePack(std::int32_t block) const;
    std::int32_t loadedCount() { return std::int32_t(inUseCount()); }
    std::uint32_t mapSetDeadline() const { return mapSetDeadline_; }

    // The zone's rail-camera "cam" blobs by rail key, forward and reverse. The blobs are
    // borrowed (the background data that holds them outlives its registration; null removes)
    // and converted in place by their first reader. findRailCamera: null when none.
    void setRailCamera(const FixedName& key, bool reverse, std::uint8_t* blob, std::uint32_t size);
    std::uint8_t* findRailCamera(const FixedName& key, bool reverse, std::uint32_t* size);
    void clearRailCameras();

private:
    std::int32_t loadBlocks_(const FixedName& mapSetName, std::int32_t location, const std::int32_t* values,
                             std::int32_t count, std::int32_t* loaded);
    void loadBlock_(std::int32_t location, std::int32_t block, std::int32_t next, std::int32_t ext0, std::int32_t ext1,
                    bool withScenePack, bool last);
    void unloadBlock_(std::int32_t location, std::int32_t block);
    void unloadBlocks_(std::int32_t location, const std::int32_t* blocks, std::int32_t count,
                       const std::int32_t* layoutBlocks, std::int32_t layoutCount);
    bool isBlockReferenced_(std::int32_t location, std::int32_t block);
    void prefetchTexture_(const FixedName& pair);
    // The image of extension layout slot (0 or 1) with number layout; its size when streamed.
    std::int32_t streamExtTexture_(const FixedName& pair, std::int32_t slot, std::int32_t layout,
                                   MovableHandle* texture, std::int32_t textureSize, bool fill);
    void loadScenePack_(std::int32_t location, std::int32_t block);
    void unloadScenePack_(std::int32_t location, std::int32_t block);
    void* read_(std::uint64_t id, std::int32_t* size);
    // A scene pack or extension layout, relocated as a package (kept as read when it is none).
    void* readPack_(std::uint64_t id, std::int32_t* size);
    // A block body in a locked block of the resource heap (null when missing); noWait for the
    // prefetch, which never waits for memory.
    MovableHandle* readBody_(std::uint64_t id, std::int32_t* size, bool noWait);
    void prefetchNext_(std::int32_t location, std::int32_t next);
    // Sleeps 10 ms at a time while the device must not have texture handles rebound.
    void waitRenderIdle_();
    void finish_(std::int32_t location, const std::int32_t* blocks, std::int32_t count);
    // Main thread: the sky tables of the sky block when this request loaded it.
    void applySkyBlock_(std::int32_t location, const std::int32_t* blocks, std::int32_t count);
    LoaderEntry* entryOf_(std::int32_t location, std::int32_t block);
    std::int32_t scenePackPair_() const;

    BgLoaderHooks hooks_;
    BgAnimLoader* anim_ = nullptr;
    ThreadUtil::MutexEx requestLock_;
    ThreadUtil::MutexEx ownRegistration_;
    ThreadUtil::MutexEx* registration_;
    BlockBits loadedBlocks_;
    MapSetRow mapSetRecord_{};
    BgPrefetch prefetch_;
    // Scene packs (0) and extension layouts (1, 2) by entry (the same block number may be
    // loaded under two locations); entry parts 2-4 keep their sizes.
    struct PackSlot {
        LoaderEntry* entry;
        void* pack;
        std::int32_t which;
    };
    PackSlot packs_[kBgMaxBlocks * 3] = {};
    void setPack_(LoaderEntry* entry, std::int32_t which, void* pack);
    void* takePack_(LoaderEntry* entry, std::int32_t which);
    void freePacks_(LoaderEntry* entry);
    BgLoadTimes times_{};        // the request running (loader thread)
    BgLoadTimes reportTimes_{};  // the last one ended, under the loader lock
    std::int32_t reportLoadTime_ = 0;
    std::uint32_t mapSetDeadline_ = 0;
    FixedName currentMapSet_{};
    FixedName requestedMapSet_{};
    FixedName deferredMapSet_{};
    std::int32_t lastLoadTime_ = 0;
    std::int32_t mapSetLogCount_ = 0;
    std::atomic<std::uint32_t> state_{kBgStateLocationMask};
    struct RailCameraBlob {
        FixedName key;
        bool reverse;
        std::uint8_t* blob;
        std::uint32_t size;
    };
    std::vector<RailCameraBlob> railCameras_;  // under the loader's lock
};

}  // namespace vireo::loader
