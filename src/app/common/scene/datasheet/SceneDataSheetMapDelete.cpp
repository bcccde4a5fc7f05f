// The map deletion in four steps: the map's content, the layout (its memory released in a
// heap of its own), the wait for the layout memory, then the data sheet's per-map state.
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/core/SceneSingletons.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <mutex>

namespace vireo::scene {
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;

namespace {
// Takes a map down through a state machine whose step number belongs to the caller: each
// deleteMapStep call runs the current step and advances the number once that step is complete.
// Services outside the scene are reached through the installed hooks, and an absent one is logged
// once. The order of the steps carries the ownership rules: the game's instances are terminated
// before the engine's layout goes, and the temporary heap is freed only after the layout memory
// reports idle. deleteMap runs the same steps in one blocking loop.
constexpr std::uint32_t kRoleLayout = 23;
constexpr std::int32_t kMaxAutoRemovals = 101;
constexpr std::int32_t kMapDeletedCommand = 236, kMapResetCommand = 231, kWindCommand = 190;
constexpr std::uint32_t kLayDeleteAlignment = 128;

std::mutex gHooksLock;
MapDeleteHooks gHooks;

enum Absent {
    kAbsentMapInfo,
    kAbsentEffectObject,
    kAbsentEffectResets,
    kAbsentSchedule,
    kAbsentEvents,
    kAbsentWorldWords,
    kAbsentHeap,
    kAbsentIdle,
    kAbsentScene,
    kAbsentCount
};
std::atomic<bool> gSaid[kAbsentCount];
// exchange returns the previous value, so when several threads arrive together only the first one
// logs.
void absent(Absent which, const char* text) {
    if (!gSaid[which].exchange(true)) debugPrintf("[SceneDataSheet] map deletion: %s\n", text);
}
void call(void (*hook)(), Absent which, const char* text) {
    if (hook != nullptr)
        hook();
    else
        absent(which, text);
}

void post(std::int32_t list, std::int32_t id, std::int32_t value) {
    if (Scene* scene = Scene::getInstance())
        scene->post(list, false, id, SceneValue16::ofInt(value));
    else
        absent(kAbsentScene, "no scene: commands 236, 190 and 231 are not posted");
}

PathSearchStorageManager* pathStorage() {
    return PathSearchStorageManager::getInstance();
}
}  // namespace

void setMapDeleteHooks(const MapDeleteHooks& hooks) {
    std::lock_guard<std::mutex> hold(gHooksLock);
    gHooks = hooks;
    // A new set of hooks re-arms the notices, so whatever is still absent is reported once more.
    for (std::atomic<bool>& said : gSaid) said = false;
}
const MapDeleteHooks& mapDeleteHooks() {
    return gHooks;
}

// The result is 0 only while step 2 waits for the layout memory. A refused layout deletion also
// returns 1, so progress must be read from *step and not from the result.
std::int32_t SceneDataSheet::deleteMapStep(bool keep, std::int32_t* step) {
    const MapDeleteHooks& hooks = mapDeleteHooks();
    switch (*step) {
        case 0: {
            call(hooks.resetMapInfoTables, kAbsentMapInfo, "no BG manager: no map-info tables to reset");
            clearNpcTables();
            // Ends when the list is empty or after 101 removals, so the loop stays bounded even if
            // the head does not change.
            for (std::int32_t i = 0; i < kMaxAutoRemovals && autoFirst != nullptr; ++i)
                removeHeadAutoActivate();
            clearLayerInfos();
            post(4, kMapDeletedCommand, 0);
            if (PathSearchStorageManager* storage = pathStorage()) storage->clearState();
            stopScreenEnvListening();
            call(hooks.clearScreenEnvEffectObject, kAbsentEffectObject, "no effect object pool");
            call(hooks.runEffectMapResets, kAbsentEffectResets, "no effect manager: no map resets");
            call(hooks.resetFieldEffectSchedule, kAbsentSchedule, "no field effect schedule");
            clearMapLoaded();
            deactivateAll();
            // The removals are queued before the list is cleared, because the list is where their
            // ids come from.
            for (const FixedName& id : placedCharacters) commandRing.pushRemove(id);
            placedCharacters.clear();
            call(hooks.dropResourceErrorEvents, kAbsentEvents,
                 "no resource manager: no error events to drop");
            call(hooks.clearWorldObjectLayoutWords, kAbsentWorldWords, "no world objects");
            *step = 1;
            return 1;
        }
        case 1: {
            // This step runs again after a refused deletion; the test keeps a heap that was
            // already allocated instead of allocating a second one.
            if (layDeleteHeap == nullptr) {
                Mem::Space* space =
                    Mem::GetDefaultSpace() != nullptr ? Mem::GetDefaultSpace() : Mem::GetGlobalSpace();
                layDeleteHeap =
                    space->Allocate(kLayDeleteHeapSize, Mem::MakeTag("lay-delete", kLayDeleteAlignment));
                // A failed allocation does not stop the deletion: the hook then receives a null
                // heap, which means no temporary heap.
                if (layDeleteHeap == nullptr)
                    reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                     "[SceneDataSheet] no memory for the lay-delete heap: the layout is deleted "
                                     "in the layout memory");
                if (hooks.setLayoutTemporaryHeap != nullptr)
                    hooks.setLayoutTemporaryHeap(layDeleteHeap, kLayDeleteHeapSize);
                else
                    absent(kAbsentHeap, "no layout memory: the lay-delete heap is not its temporary heap");
            }
            // Without a layout there is nothing to terminate or destroy, and the step goes
            // straight on to the wait.
            if (layoutManager != nullptr) {
                // The game's instances let go of their engine instances while those still live.
                for (const auto& instance : layoutInstances) instance->terminate();
                clearMapInstances();
                sharedFolders.clear();
                enemyPathBase = nullptr;
                stopScreenEnvListening();
                bool accepted;
                // The installed hook takes precedence over the layout system. With neither of
                // them, the deletion counts as accepted so that the steps can go on.
                if (hooks.deleteLayoutManager != nullptr)
                    accepted = hooks.deleteLayoutManager(layoutManager);
                else if (Lay::API::Interfaces::ILayoutSystem* system = Lay::GetLayoutSystem())
                    accepted = system->DestroyLayout(layoutManager);
                else
                    accepted = true;  // no layout system holds it
                if (!accepted) {
                    // Kept until the layout system takes it: asked again at the next call.
                    if (!layoutDeleteRefusedSaid)
                        reportDebugError(
                            nullptr, __FILE__, __LINE__, kRoleLayout,
                            "[SceneDataSheet] the layout system refused to delete the map's layout; "
                            "asking again");
                    layoutDeleteRefusedSaid = true;
                    // *step stays at 1 and layoutManager stays set, so the next call asks again
                    // with the same manager.
                    return 1;
                }
                // Cleared on acceptance, so a refusal during a later map's deletion is reported
                // again.
                layoutDeleteRefusedSaid = false;
                layoutManager = nullptr;
                // The game's views of the deleted layout's instances go with it.
                releaseMapLayout();
            }
            *step = 2;
            return 1;
        }
        case 2: {
            const bool idle = hooks.isLayoutMemoryIdle != nullptr ? hooks.isLayoutMemoryIdle() : true;
            if (hooks.isLayoutMemoryIdle == nullptr) absent(kAbsentIdle, "no layout memory: taken as idle");
            // Returning with *step still at 2 makes the next call repeat the test. Until it
            // passes, the heap must stay allocated, since the layout memory may still be using it.
            if (!idle) return 0;
            // The layout memory lets go of the heap before the block is freed; in the other order
            // it would hold a pointer to freed memory.
            if (hooks.setLayoutTemporaryHeap != nullptr) hooks.setLayoutTemporaryHeap(nullptr, 0);
            Mem::FreeBlock(layDeleteHeap);
            layDeleteHeap = nullptr;
            *step = 3;
            return 1;
        }
        case 3: {
            // The path searches in their finished state come with the path-search layer; none exist.
            mapId = mapSubId = sceneNo = -1;
            mapBlockCode = -1;
            blockMask = 0;
            cubeMapEnv.reset();
            cubeMapChr.reset();
            post(0, kWindCommand, 0);
            clearMapInstances();
            destroyPathSearches();
            // Swapping with an empty temporary releases the storage too, where clear() would keep
            // the capacity.
            InstanceList().swap(subtype4TriggerBoxes);
            std::vector<float>().swap(subtype4TriggerBounds);
            InstanceList().swap(routeMarkers);
            forceSwitch = 0;
            if (PathSearchStorageManager* storage = pathStorage()) storage->reset();
            post(4, kMapResetCommand, 0);
            FixedName::clear(mapLayoutName);
            if (screenEnvController) screenEnvController->resetAll();
            currentBox = previousBox = 0;
            if (cubeMapController) cubeMapController->resetAll();
            // A fresh manager replaces the old map's one; markMapLoaded initialises it when the
            // next map is up.
            environmentManager = std::make_unique<SceneEnvironmentManager>();
            clearLightSwitches();
            // keep affects this line alone: everything else is reset whatever its value.
            if (!keep) startWeatherExit();
            *step = kDeleteDone;
            return 1;
        }
        default:
            return 1;
    }
}

// Blocks until the last step is done. It repeats without sleeping while the layout memory is busy
// or the layout's deletion is refused. It passes keep as false, so the weather exit is started.
void SceneDataSheet::deleteMap() {
    std::int32_t step = 0;
    while (step < kDeleteDone) deleteMapStep(false, &step);
}

}  // namespace vireo::scene
