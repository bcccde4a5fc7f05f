// The effect loader: effect packs (XKQ packages of effect parts with an image bank streamed
// beside them), named and addressed by two file ids. It keeps the loaded packs in load order,
// builds their nodes on the main thread, owns the queue through which effect nodes finish
// building over several frames, and prints the effect memory report. The effect system, the
// renderer, the train manager and the scene and cutscene data loaders sit beside or above
// the loaders: they install their hooks at start-up, and a null hook means that neighbour
// does not exist (its call is skipped).
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

class PackedResourceDataContainer;

constexpr std::uint64_t kEffectFileHigh = std::uint64_t(0x80) << 32;
constexpr std::int32_t kEffectCategoryDefault = 4;
constexpr std::uint16_t kNoLocationTitle = 0xffff;
constexpr const char* kEffectLabel = "Vireo.Resource.Effect";

// The neighbours' hooks.
struct EffectLoaderServices {
    bool (*effectsEnabled)() = nullptr;  // application flag 0x80; null: effects are disabled
    void (*setEffectMode)(std::int32_t mode) = nullptr;
    void (*stopPackEffects)(const FixedName& pack) = nullptr;
    // The cutscene data loader has a node of this kind and name.
    bool (*cutsceneHasNode)(std::int32_t kind, const FixedName& name) = nullptr;
    // The scene data loader's map number and its effect node slots.
    std::int32_t (*sceneMapNumber)() = nullptr;
    void (*setVleafNode)(std::int32_t index, ResourceNode* node) = nullptr;
    // The renderer and the train manager drop what they hold of a released pack block.
    void (*releasePackBlock)(MovableHandle* block) = nullptr;
    // The effect world's rebuild.
    void (*beginWorldRebuild)() = nullptr;
    bool (*isWorldRebuilt)() = nullptr;
    // A report line on screen in a colour.
    void (*debugText)(const char* text, std::uint32_t colour) = nullptr;
};
void setEffectLoaderServices(const EffectLoaderServices& services);

// The effect nodes that finish building over several frames: 511 jobs wait at most; one job
// runs at a time (step 0 starts the build, step 1 polls it).
class EffectNodeBuildQueue {
public:
    static constexpr std::uint32_t kEntries = 512;
    static constexpr std::uint32_t kMask = kEntries - 1;
    static constexpr std::uint32_t kNoJob = 0x7fff;

    EffectNodeBuildQueue();
    ~EffectNodeBuildQueue();
    EffectNodeBuildQueue(const EffectNodeBuildQueue&) = delete;
    EffectNodeBuildQueue& operator=(const EffectNodeBuildQueue&) = delete;

    // Waits a loader interval and retries while the queue is full; on the main thread, which
    // drains it, it runs the queue's steps instead.
    void push(std::int32_t kind, ResourceNode* node, std::int32_t flag);
    // Nothing waits and no job runs.
    bool isIdle();
    bool isIdleNoLock() const;
    void runOneStep();
    // The effect world's rebuild: 1 (set by the zone) starts it, 2 polls it back to 0.
    void worldStep();
    void requestWorldRebuild();
    std::uint32_t waitingCount();
    std::uint32_t worldStepState() const { return worldStep_; }

private:
    struct Job {
        std::uint16_t step;
        std::uint16_t kind;  // kNoJob: none
        std::uint8_t flag;
        ResourceNode* node;
    };
    struct Entry {
        std::uint32_t word;  // (kind & 0x7fff) << 16 | flag << 31
        ResourceNode* node;
    };

    ThreadUtil::MutexEx lock_;
    Job current_{0, kNoJob, 0, nullptr};
    std::uint32_t busy_ = 0;
    std::uint32_t worldStep_ = 0;
    std::uint16_t readIndex_ = 0;
    std::uint16_t writeIndex_ = 0;
    std::uint32_t count_ = 0;
    Entry entries_[kEntries] = {};
};

// One line of the effect memory report.
class IEffectDebugInformationListener {
public:
    // kind -1 for pack and summary lines, else the record's kind.
    virtual void onLine(const FixedName& packName, std::int32_t kind, const char* text, std::uint32_t colour) = 0;
    virtual ~IEffectDebugInformationListener() = default;
};

class EffectLoader : public AppGameFrameInterface<EffectLoader>, public LoaderFileMemoryAllocatorDefault {
public:
    EffectLoader();
    // Unloads what is still loaded.
    ~EffectLoader() override;
    EffectLoader(const EffectLoader&) = delete;
    EffectLoader& operator=(const EffectLoader&) = delete;

    // Loads and builds a pack unless effects are disabled. A pack whose name is loaded
    // already changes nothing: the new data and image bank are freed again.
    void loadPack(const FixedName& name, std::uint64_t packFileId, std::int32_t reserved, std::uint64_t imageBankFileId,
                  std::int32_t value, std::int32_t category, std::int32_t vleafIndex);
    void loadPackAndWait(const FixedName& name, std::uint64_t packFileId, std::int32_t reserved,
                         std::uint64_t imageBankFileId);
    void unloadPack(const FixedName& name, bool wait, std::int32_t vleafIndex);
    // "<name>_0" to "<name>_7", queued; with wait, off the main thread, until the main queue is idle.
    void unloadNumbered(const FixedName& name, std::int32_t reserved, bool wait);
    void unloadAll();

    // The caller holds lock().
    PackedResourceDataContainer* findPack(const FixedName& name);
    bool hasResource(const FixedName& name, std::int32_t kind);
    // The first "veff" record of the name, else the first "leaf"; null when none.
    ResourceNode* findEffectNode(const FixedName& name);
    ResourceNode* findEffectNodeLocked(const FixedName& name);
    // The node of the first record of that kind and name over the loaded packs in list
    // order; null when none. Takes lock().
    ResourceNode* findNodeLocked(std::int32_t kind, const FixedName& name);
    // The names of the pack's effect ("veff") and leaf records, the ones effects are made
    // from, newest first; none when the pack is not loaded. Takes lock().
    std::vector<FixedName> effectNamesOf(const FixedName& pack);
    void unlinkPack(PackedResourceDataContainer* container);

    void loadLocationTitle(std::int16_t number);
    // A negative number means the stored one; nothing when none is stored.
    void unloadLocationTitle(std::int16_t number);
    // The name and pack file id of a location title for a language setting.
    static FixedName locationTitleName(std::int16_t number, std::int32_t language);
    static std::uint64_t locationTitleFileId(std::int16_t number, std::int32_t language);

    // Effect mode 0 with effects enabled, else 2.
    void initEffects();

    EffectNodeBuildQueue& nodeBuildQueue() { return queue_; }
    void waitNodeBuild();

    void onDebugDraw() override;
    void writeMemoryReport(IEffectDebugInformationListener& listener);
    void setReportEnabled(bool on);
    void setReportFilter(const FixedName& name) { filter_ = name; }

    std::uint16_t locationTitle() const { return static_cast<std::uint16_t>(locationTitle_ & 0xffff); }
    std::uint32_t packCount() const { return packCount_; }
    // The loaded pack names in load order (at most capacity); the count written.
    std::int32_t listPacks(FixedName* out, std::int32_t capacity);
    ThreadUtil::MutexEx* lock() { return &lock_; }

    // The main-thread halves (public for the main queue's calls).
    struct Work;
    struct LoadResult;
    static std::uintptr_t delegateFuncEffectLoad(std::uintptr_t work, std::uintptr_t result, std::uintptr_t);
    static std::uintptr_t delegateFuncEffectUnLoad(std::uintptr_t work, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t delegateFuncBindTextures(std::uintptr_t work, std::uintptr_t, std::uintptr_t);

    // Builds a pack already in memory (relocated or not) over its data block: the load's
    // main-thread half and texture binding. True when a new container was made; on false
    // the caller still owns both blocks.
    bool buildPack(const FixedName& name, std::uint8_t* package, std::uint32_t size, MovableHandle* dataBlock,
                   MovableHandle* textureBlock, std::uint32_t textureSize, std::int32_t value, std::int32_t category,
                   std::int32_t vleafIndex);

private:
    struct PackNode {
        PackNode* next;
        PackNode* prev;
        PackedResourceDataContainer* container;
    };

    FixedName filter_{};
    std::uint32_t locationTitle_ = kNoLocationTitle;
    ThreadUtil::MutexEx lock_;
    EffectNodeBuildQueue queue_;
    PackNode* head_ = nullptr;
    PackNode* tail_ = nullptr;
    std::uint32_t packCount_ = 0;
};

}  // namespace vireo::loader
