// The cutscene data loader: per cutscene name one schedule package (its alias labels, entry
// list, vleaf instances and schedule binary) and any number of resource packs, each counted
// by (name, pack) in the "CutSceneData" reference table. Files are read on a loader thread;
// packs become resource nodes on the main thread in time slices; unloads release the nodes
// on the main thread. The neighbours (cinema controller, sound cut resources, population
// budgets, effect build queue, scene actors) are hooks: a null hook is an absent neighbour,
// answered as nothing playing, nothing to tell, ready and idle.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/ResourceReferenceManager.h>
#include <util/lib_sys/ThreadUtil.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class ISpace;
}

namespace vireo::loader {

class AsyncLoaderManager;
class PackedResourceDataContainer;
class TextResourceLoader;

// What the field population is asked for.
enum class PopulationBudget : std::int32_t { Cutscene = 0, Restore = 1, Normal = 2, Larger = 3 };

struct CutSceneServices {
    bool (*cutscenePlaying)(const FixedName& name) = nullptr;  // the cinema controller
    void (*loadSoundResources)(const FixedName& name, const std::uint8_t* info, std::uint32_t size) = nullptr;
    void (*unloadSoundResources)(const FixedName& name) = nullptr;
    void (*setPopulationBudget)(PopulationBudget budget) = nullptr;  // main thread
    bool (*populationReady)() = nullptr;
    bool (*effectQueueIdle)() = nullptr;
    void (*pushVleafBuild)(ResourceNode* node) = nullptr;         // the effect build queue, kind 9
    void (*dropActorResources)(const FixedName& name) = nullptr;  // the scene's actor slots
    void (*waitFrame)() = nullptr;                                // one application frame
};

class CutSceneDataLoader : public AppGameFrameInterface<CutSceneDataLoader> {
public:
    static constexpr std::int32_t kMaxCounters = 32;
    static constexpr std::uint32_t kNameLength = 11;
    static constexpr std::int32_t kMaxCollected = 512;

    // space: where data files are read ("Vireo.Resource.Event"); the manager queues the
    // unload of a schedule that cannot be unloaded on the main thread (null: reported only).
    CutSceneDataLoader(Varn::Kiva::Engine::Memory::Alternative::ISpace* space, AsyncLoaderManager* manager,
                       TextResourceLoader* texts);
    // Everything loaded is unloaded.
    ~CutSceneDataLoader() override;
    CutSceneDataLoader(const CutSceneDataLoader&) = delete;
    CutSceneDataLoader& operator=(const CutSceneDataLoader&) = delete;

    static void setServices(const CutSceneServices& services);
    static const CutSceneServices& services();
    // The texts of each schedule load and unload with it (null: none).
    void setTextLoader(TextResourceLoader* texts) { texts_ = texts; }

    // Loader thread. An empty name is refused with a report.
    void requestSchedule(const FixedName& name, std::int32_t flags);
    void requestPack(const FixedName& name, const FixedName& pack);
    // Waits (a frame at a time) while the cinema plays the cutscene; on the main thread it
    // queues the unload as command 10 on loader 5 instead. The early release is reported once
    // for the wait, not for each frame of it.
    void unloadSchedule(const FixedName& name);
    void unloadPack(const FixedName& name, const FixedName& pack);
    void unloadAll();
    // Commands 19 (normal) and 18 (larger): waits until the population reports ready.
    void setPopulationBudget(bool larger);

    bool hasSchedule(const FixedName& name);
    bool hasAnySchedule();
    bool hasPack(const FixedName& name, const FixedName& pack);
    bool hasEventFile(const FixedName& name, const FixedName& pack);
    // Appends the resource names of the cutscene's loaded pack; their count (0: not loaded).
    std::int32_t packResourceNames(const FixedName& name, const FixedName& pack, std::vector<FixedName>* names);
    // 1 and the entry name when a built alias of kind and label exists, else 0.
    std::int32_t findEntryName(std::int32_t kind, const FixedName& label, FixedName* entryName);
    ResourceNode* findNode(std::int32_t kind, const FixedName& name);
    // The node of the named schedule (kind 3) once its schedule request has built it; null
    // otherwise.
    ResourceNode* findScheduleNode(const FixedName& name);
    // 1 and the label of the first alias naming entryName, else 0 (kind not compared).
    std::int32_t resolveAlias(std::int32_t kind, FixedName* label, const FixedName& entryName);
    // Labels of aliases whose entries are built, distinct, at most 512; the count added.
    std::int32_t collectAliases(std::int32_t kind, std::vector<FixedName>* labels);

    CutSceneDataReferenceManager& references() { return references_; }

private:
    struct Alias {
        std::int32_t kind;  // -1 until the named entry is built
        FixedName cutscene;
        FixedName label;
        FixedName entryName;
    };
    struct EntryType {
        FixedName cutscene;
        FixedName name;
        char type[3];
    };
    // One loaded schedule: its package block and "sch" record, and its "vins" record apart
    // (a b-pack's unload releases that one alone).
    struct ScheduleMemory {
        FixedName name;
        PackedResourceDataContainer* schedule;
        PackedResourceDataContainer* vins;
        bool bPackLoaded;
        bool scheduled;  // the "sch" record was built by a schedule request
    };
    struct PackSlot {
        FixedName cutscene;
        FixedName type;  // the first three letters of the pack name
        PackedResourceDataContainer* container;
    };
    struct LoadJob;
    struct UnloadJob;

    void loadEventData(const FixedName& name, const FixedName& pack, std::int32_t flags);
    void postCutUnload(const FixedName& name, const FixedName& pack);
    static std::uintptr_t cutLoadOnMain(std::uintptr_t self, std::uintptr_t job, std::uintptr_t);
    static std::uintptr_t cutUnloadOnMain(std::uintptr_t self, std::uintptr_t job, std::uintptr_t);
    bool buildSchedule(LoadJob& job);
    bool buildPack(LoadJob& job);
    void unloadScheduleNoLock(const FixedName& name);
    void unloadEverythingNoLock(bool tellNeighbours);
    void unloadPackNoLock(const FixedName& name, const FixedName& type);
    void releaseVinsNoLock(ScheduleMemory& memory);
    PackSlot* findPackNoLock(const FixedName& name, const FixedName& type);
    ScheduleMemory* findMemoryNoLock(const FixedName& name);
    void waitPopulation();
    void waitEffectQueue();
    void waitOneFrame();
    // Whether the early release of the name was reported already in this wait (marks it so);
    // forget ends the wait's mark.
    bool heldReportedBefore(const FixedName& name);
    void forgetHeldReport(const FixedName& name);

    Varn::Kiva::Engine::Memory::Alternative::ISpace* space_;
    AsyncLoaderManager* manager_;
    TextResourceLoader* texts_;
    ThreadUtil::MutexEx dataLock_;
    std::vector<PackSlot> packTable_[8];
    std::vector<EntryType> entryTypes_;
    std::vector<Alias> aliases_[128];
    std::vector<ScheduleMemory> scheduleMemory_;
    CutSceneDataReferenceManager references_;
    // The cutscenes whose early release was reported and that are still waited for (the main
    // thread marks, the loader thread's wait ends the mark).
    static constexpr std::size_t kHeldReports = 8;
    std::mutex heldReportLock_;
    FixedName heldReported_[kHeldReports] = {};
};

}  // namespace vireo::loader
