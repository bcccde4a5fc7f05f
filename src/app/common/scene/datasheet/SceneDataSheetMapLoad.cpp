// The staged map load of the scene data sheet: one step a call, the layout steps handed to
// the main queue, the screen-environment and cube-map boxes registered with their hour
// schedules. Runs on the thread that drives the zone's entry.
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <app/common/effect/EffectObjectPool.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vireo::scene {
namespace Math = ::Varn::Kiva::Engine::Math;
using Layout::VireoLayoutInstanceObject;

namespace {
// Brings a map up in stages numbered by loadStage, which persists between calls so that the caller
// can spread the load out. With a map set, the stages create the layout, classify its instances,
// place objects, register the environment and cube-map boxes and end in markMapLoaded; without
// one, stage 0 leads to stage 7 and the load ends there. Work on the layout goes through
// callMainWork, with its sub-step kept in a MapLoadProgress record. buildMapLayout does the
// layout's part in one blocking run, for a map whose load ended before its map set was there.
constexpr std::uint32_t kRoleLayout = 9;
constexpr std::int32_t kScreenEnvType = 13;
constexpr std::int32_t kCubeMapBoxType = 17;
constexpr std::uint32_t kBaseEnvFlag = 0x10;
constexpr std::uint32_t kNoMapSetFlags = (1u << 2) | (1u << 21);
constexpr std::int32_t kMapNumberCommand = 235, kWindRebuildCommand = 190;

MapLoadHooks gHooks;
std::mutex gHooksLock;
std::atomic<float> gMinimumTriggerHeight{7.0f};

// Each absent neighbour says so once.
enum Absent : std::int32_t {
    kAbsentSoundLayout,
    kAbsentPartyRecord,
    kAbsentFieldSchedule,
    kAbsentBgMapStep,
    kAbsentBlockSets,
    kAbsentLayers,
    kAbsentCommands,
    kAbsentResourceErrors,
    kAbsentPathBlock,
    kAbsentCount
};
std::atomic<bool> gSaid[kAbsentCount];
void absent(Absent which, const char* text) {
    if (!gSaid[which].exchange(true)) debugPrintf("[SceneDataSheet] %s\n", text);
}

using Word = DelegateQueue::Word;
// The queue carries plain words, so the sheet, the record and the done flag travel as addresses
// and are cast back here. The callers pass addresses of their own locals, which must stay alive
// until the work has run.
Word layoutOnMain(Word sheet, Word record, Word done) {
    reinterpret_cast<SceneDataSheet*>(sheet)->loadLayoutOnMain(reinterpret_cast<MapLoadProgress*>(record),
                                                               reinterpret_cast<std::int32_t*>(done));
    return 1;
}
Word classifyOnMain(Word sheet, Word record, Word) {
    reinterpret_cast<SceneDataSheet*>(sheet)->classifyStep(reinterpret_cast<MapLoadProgress*>(record));
    return 1;
}
Word enemyPathOnMain(Word sheet, Word, Word) {
    reinterpret_cast<SceneDataSheet*>(sheet)->checkEnemyPath();
    return 1;
}

void postCommand(std::int32_t list, std::int32_t id, std::int32_t value) {
    if (Scene* scene = Scene::getInstance()) scene->post(list, false, id, SceneValue16::ofInt(value));
    else absent(kAbsentCommands, "no scene: commands 235 and 190 are not posted");
}

}  // namespace

// Collects the task ids of those waiting for this load; finish() in stepMapLoad releases them. An
// id of 0 stands for no task and is not stored.
void SceneDataSheet::guardMapLoad(std::uint32_t id) {
    if (id != 0) loadTaskIds.push_back(id);
}

void setMapLoadHooks(const MapLoadHooks& hooks) {
    std::lock_guard<std::mutex> hold(gHooksLock);
    gHooks = hooks;
}
const MapLoadHooks& mapLoadHooks() { return gHooks; }
float getMinimumTriggerHeight() { return gMinimumTriggerHeight.load(); }
// Adds a margin of 0.1 to what it is given: 5.0 is stored as 5.1. Reading the value and setting it
// again would therefore raise it.
void setMinimumTriggerHeight(float height) { gMinimumTriggerHeight.store(height + 0.1f); }

void SceneDataSheet::setUpBaseScreenEnvironment() {
    static const std::uint32_t kBaseCrc = ::Varn::Kiva::Engine::Lay::Calyra::NameCrc32("bscr_env_0000");
    VireoLayoutInstanceObject* named = nullptr;
    VireoLayoutInstanceObject* first = nullptr;
    for (const auto& instance : layoutInstances) {
        if (instance->getBaseObjectType() != kScreenEnvType) continue;
        if (first == nullptr) first = instance.get();
        const char* name = instance->getInstanceName();
        // The checksum is a quick filter and strcmp settles collisions. The first instance with
        // the name is kept.
        if (named == nullptr && ::Varn::Kiva::Engine::Lay::Calyra::NameCrc32(name) == kBaseCrc &&
            std::strcmp(name, "bscr_env_0000") == 0)
            named = instance.get();
    }
    // The named instance wins only with its base flag set. Otherwise the first screen environment
    // in list order serves, even when the named one exists; with no such instance the result is
    // null.
    baseScreenEnv = named != nullptr && (named->envSettings & kBaseEnvFlag) != 0 ? named : first;
    // The base environment stands alone until the first frame picks a box: its block
    // as all four inputs.
    if (baseScreenEnv != nullptr && baseScreenEnv->envObject != nullptr) {
        // Flattened once into the cache's first entry (the cache starts afresh).
        screenEnvCache.clear();
        ScreenEnvChache& entry = screenEnvCache.entries[0];
        entry.fill(baseScreenEnv->envObject, -1);
        // The pointers lead into the cache entry and not to a local, so the parameters stay in
        // place after this method returns.
        const void* handed[4] = {&entry.parameters, &entry.parameters, &entry.parameters, &entry.parameters};
        effect::getEffectObjectPool()->setScreenEnvBlend(handed, 1.0f, 1.0f, 1.0f);
    }
}

bool SceneDataSheet::buildMapLayout() {
    // A layout that already exists is left alone: the boxes are not registered again and the map
    // is not marked loaded a second time.
    if (layoutManager != nullptr) return true;
    MapLoadProgress progress{};
    std::int32_t done = 0;
    while (done == 0) callMainWork(layoutOnMain, Word(this), Word(&progress), Word(&done));
    // Creation can report done without having made a layout manager. The method then stops before
    // the instance table, the boxes and the loaded mark are touched.
    if (layoutManager == nullptr) return false;
    // The instance table over the new layout, as steps 4 and 5 of the map load fill it.
    progress = MapLoadProgress{};
    while (progress.word != 5) callMainWork(classifyOnMain, Word(this), Word(&progress));
    callMainWork(enemyPathOnMain, Word(this));
    // Steps 6, 16 and 17 over the new instances: the screen environments and cube maps.
    setUpBaseScreenEnvironment();
    // Boxes are registered from layoutInstances, so the classification has to be complete by now.
    // The hierarchies come after it, because they are built over the registered boxes.
    registerBoxes();
    screenEnvController->buildHierarchy();
    cubeMapController->buildHierarchy();
    // Only now is the map whole: the load that ran before the map set ended without it.
    markMapLoaded();
    return true;
}

// The last step of both load paths. It needs mapId and environmentManager to be set. Command 190
// goes out with 1 here, and the map deletion posts it with 0.
void SceneDataSheet::markMapLoaded() {
    const MapLoadHooks& hooks = mapLoadHooks();
    sheetFlags |= kFlagMapLoaded;
    postCommand(4, kMapNumberCommand, mapId);
    postCommand(0, kWindRebuildCommand, 1);
    environmentManager->initialise(tables[kTableEnviron], hooks.worldTime != nullptr ? hooks.worldTime() : 0);
    fillBlockBgSets(selectMapBlockSheet());
    restoreMapMasks();
}

// Repeats the stages without sleeping, including those that wait for the blend, the placement and
// the pending objects. It returns only once these have finished.
std::int32_t SceneDataSheet::runMapLoad(std::int32_t id) {
    while (stepMapLoad(id) == 0) {
    }
    return 1;
}

// Runs one stage a call and returns 0 while stages remain, then 1 from the call that ends the
// load. That call also sets loadStage back to 0, so calling once more starts a new load.
std::int32_t SceneDataSheet::stepMapLoad(std::int32_t id) {
    const MapLoadHooks& hooks = mapLoadHooks();
    // A negative id asks for the background loader's current map, and stays -1 when there is no
    // hook for it.
    if (id < 0) id = hooks.currentMapNumber != nullptr ? hooks.currentMapNumber() : -1;
    // Shared ending of stage 7 (no map set) and stage 19 (map complete), so those waiting for the
    // load are released on either path.
    auto finish = [this, &hooks]() -> std::int32_t {
        loadStage = 0;
        loadTimeScale = 2.0f;
        if (hooks.registerResourceErrorEvents != nullptr)
            hooks.registerResourceErrorEvents();
        else
            absent(kAbsentResourceErrors, "no resource manager: its missing-resource notices are not kept");
        // The ids of those who wait for this load (the zone's restart) end with it.
        Scene* scene = Scene::getInstance();
        for (std::uint32_t id : loadTaskIds)
            if (scene != nullptr) scene->releaseTaskId(id);
        // Cleared even when there is no scene to release the ids to, so they do not carry over
        // into the next load.
        loadTaskIds.clear();
        return 1;
    };
    switch (loadStage) {
        case 0: {
            loadNpcTables();
            applyPendingFieldObjects();
            // All three start from the requested number; the zone slot below may then replace
            // them.
            mapId = mapSubId = sceneNo = id;
            FixedName::clear(mapLayoutName);
            createPathSearches();
            {
                // The searches take the zone's path block; blocks already loaded are offered to them.
                std::uint32_t pathSize = 0;
                std::uint8_t* pathBlock = hooks.zonePathBlock != nullptr ? hooks.zonePathBlock(&pathSize) : nullptr;
                if (pathBlock != nullptr)
                    loadPathData(pathBlock, pathSize);
                else
                    absent(kAbsentPathBlock, "the zone has no path block: the path searches find no way");
            }
            loadTimeScale = 5.0f;
            // Stores 5.0 + 0.1 = 5.1 as the minimum height of trigger boxes. finish() later sets
            // loadTimeScale to 2.0 but leaves this height as it is.
            setMinimumTriggerHeight(loadTimeScale);
            fieldObjectCount = 0;
            baseScreenEnv = nullptr;
            MapLoadZoneSlot slot;
            if (hooks.zoneSlot != nullptr && hooks.zoneSlot(&slot)) {
                // A negative number in the slot keeps the requested one: for id 120, a slot with
                // mapId -1 and mapSubId 121 gives 120 and 121. sceneNo and mapBlockCode are taken
                // as they are.
                if (slot.mapId >= 0) mapId = slot.mapId;
                if (slot.mapSubId >= 0) mapSubId = slot.mapSubId;
                sceneNo = slot.sceneNo;
                mapBlockCode = slot.mapBlockCode;
            }
            // Taken back in stage 6, after the layout's instances have been classified and the
            // enemy path checked.
            if (hooks.setResourcesReady != nullptr) hooks.setResourcesReady(false);
            FixedName layoutName{};
            const bool hasMapSet = hooks.currentMapSet != nullptr && hooks.currentMapSet(&layoutName);
            if (hasMapSet) mapLayoutName = layoutName;
            // Without a map set, every layout stage is skipped and stage 7 ends the load.
            loadStage = hasMapSet ? 1 : 7;
            return 0;
        }
        case 1:
            absent(kAbsentSoundLayout, "the sound layout controller is not built yet: the map number is not told");
            absent(kAbsentPartyRecord, "the party record and \"r_annalis\" are not read yet: scene attribute 0");
            FixedName::clear(mapRecordKey);
            FixedName::clear(requestedAttribute);
            loadStage = 2;
            return 0;
        case 2:
            // Holds the load here until the running blend has reached 1.0, before any work on the
            // new layout starts.
            if (getBlendProgress() < 1.0f) return 0;
            // The record must start at zero: its word counts the creation's sub-steps first and
            // the classification's steps after that.
            loadProgress = MapLoadProgress{};
            loadStage = 3;
            return 0;
        case 3: {
            std::int32_t done = 0;
            // loadProgress keeps the sub-step from one call to the next, while done is fresh each
            // time. The stage repeats until a call sets done.
            callMainWork(layoutOnMain, Word(this), Word(&loadProgress), Word(&done));
            if (done) {
                loadProgress = MapLoadProgress{};
                loadStage = 4;
            }
            return 0;
        }
        case 4:
            // The end is noticed one call after the classification brings the word to 5, since
            // each call either classifies or moves on.
            if (loadProgress.word == 5) {
                loadProgress = MapLoadProgress{};
                loadStage = 5;
            } else {
                callMainWork(classifyOnMain, Word(this), Word(&loadProgress));
            }
            return 0;
        case 5:
            callMainWork(enemyPathOnMain, Word(this));
            loadStage = 6;
            return 0;
        case 6: {
            if (hooks.setResourcesReady != nullptr) hooks.setResourcesReady(true);
            setUpBaseScreenEnvironment();
            loadStage = 8;
            return 0;
        }
        case 7:
            // Either of bits 2 and 21 (mask 0x200004) means that a map without a map set is
            // expected, and silences the report. The load ends the same way in both cases.
            if (hooks.applicationFlags == nullptr || (hooks.applicationFlags() & kNoMapSetFlags) == 0)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                 "[SceneDataSheet] map %d has no map set: the load ends without its layout", id);
            return finish();
        case 8:
            loadStage = 9;
            return 0;
        case 9:
            fieldObjectCount = 0;
            loadStage = 10;
            return 0;
        case 10:
            // Without the first-zone flag both the placement and the wait for its pending objects
            // are skipped.
            if ((sheetFlags & kFlagFirstZone) == 0) {
                loadStage = 12;
                return 0;
            }
            // 0 means there is more to place, so the stage is kept and the next call continues.
            if (stepPlacement() == 0) return 0;
            loadStage = 11;
            return 0;
        case 11:
            // The load goes no further until the count of pending objects has dropped to 0.
            if (pendingObjectCount != 0) return 0;
            loadStage = 12;
            return 0;
        case 12:
            loadStage = 13;
            return 0;
        case 13:
            // The same reset the map deletion asks of the field.
            if (const auto reset = mapDeleteHooks().resetFieldEffectSchedule) reset();
            else absent(kAbsentFieldSchedule, "no field effect schedule: nothing is reset");
            loadStage = 14;
            return 0;
        case 14:
            loadStage = 15;
            return 0;
        case 15:
            loadStage = 16;
            return 0;
        case 16:
            registerBoxes();
            loadStage = 17;
            return 0;
        case 17:
            // Needs stage 16 first: the hierarchies are built over the boxes registered there.
            screenEnvController->buildHierarchy();
            cubeMapController->buildHierarchy();
            loadStage = 18;
            return 0;
        case 18:
            absent(kAbsentBgMapStep, "the background manager's map step is not built yet");
            loadStage = 19;
            return 0;
        case 19:
            markMapLoaded();
            return finish();
        default:
            return 0;
    }
}

// Rebuilds the hour layers, both box controllers and the schedules from the current
// layoutInstances. Everything is reset first, so a second run does not add to the boxes of the
// first.
void SceneDataSheet::registerBoxes() {
    const MapLoadHooks& hooks = mapLoadHooks();
    // Hour layers: entry p is the id of layer "p_ocl". Entries without a layer never match.
    for (std::int32_t& layer : oclLayers) layer = -1;
    const std::int32_t layers = hooks.layerCount != nullptr ? hooks.layerCount() : 0;
    if (hooks.layerCount == nullptr) absent(kAbsentLayers, "no layout layers: every hour shows its box's base");
    bool saidRange = false, saidMissing = false;
    for (std::int32_t p = 0; p < layers; ++p) {
        // With 26 layers, numbers 24 and 25 are skipped with a single report, which keeps the
        // index inside oclLayers.
        if (p >= kHourCount) {
            // Authoring error: the hours are 0..23; the rest is never written.
            if (!saidRange)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                                 "[SceneDataSheet] %d layers: the hour layers past 23_ocl are skipped", layers);
            saidRange = true;
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%d_ocl", p);
        std::int32_t id = -1;
        if (hooks.findLayer == nullptr || !hooks.findLayer(name, &id)) {
            if (!saidMissing)
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "[SceneDataSheet] no layer %s: skipped",
                                 name);
            saidMissing = true;
            // The entry stays -1, so that hour finds no form of its own and falls back to the
            // box's base environment further down.
            continue;
        }
        oclLayers[p] = id;
    }
    // A layer named past the hours ("30_ocl") is never looked for, so it cannot be written.

    screenEnvController->resetAll();
    cubeMapController->resetAll();
    for (std::int32_t i = 0; i < kScheduleCount; ++i) screenEnvSchedules[i].reset();
    for (const auto& owned : layoutInstances) {
        VireoLayoutInstanceObject* instance = owned.get();
        if (instance->getBaseObjectType() != kScreenEnvType) continue;
        // The index counts from 1, and anything below 1 means the box was not taken. Box 3 uses
        // screenEnvSchedules[2].
        const std::int32_t index = screenEnvController->addBox(instance->getBoxMatrix(), nullptr, instance->priority);
        if (index < 1) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "ScreenEnvBoxの最大数に達しました。");
            continue;
        }
        ScreenEnvSchedule& schedule = screenEnvSchedules[index - 1];
        schedule.reset();
        schedule.setOwner(instance->envObject, instance->getInstanceName());
        for (const VireoLayoutInstanceObject::EnvForm& form : instance->envForms) {
            std::int32_t hour = -1;
            // Translates the form's layer into its hour: if oclLayers[6] is 42, a form on layer 42
            // gets hour 6. The search stops at the first match, and a form on a layer that is no
            // hour layer is passed on with hour -1.
            for (std::int32_t p = 0; p < kHourCount && hour < 0; ++p)
                if (oclLayers[p] == form.layer) hour = p;
            schedule.setHourEnv(form.object, form.name, hour);
        }
        // Hours without a form take the instance's own environment. This runs after the forms so
        // that it fills only the gaps, and before fillKeyHours so that no hour has been left out
        // by then.
        for (std::int32_t h = 0; h < kHourCount; ++h)
            if (schedule.hourIsEmpty(h)) schedule.setHourEnv(instance->envObject, instance->getInstanceName(), h);
        // Milliseconds to seconds: 2500 gives 2.5. A negative time stands for the default of one
        // second, while 0 stays 0.
        schedule.duration = instance->envTransitionMs >= 0 ? float(instance->envTransitionMs) / 1000.0f : 1.0f;
        schedule.fillKeyHours();
        // Bit 0 marks the schedule as in use; the pairing loop below passes over those without it.
        schedule.flags |= 1u;
        ScreenEnvCollisionInfo* info = screenEnvController->envInfo(index);
        // Both pointers are borrowed: the schedule is an element of the data sheet's own array,
        // and the instance is owned by layoutInstances.
        info->userObject = &schedule;
        info->envInstance = instance;
    }
    ScreenEnvSchedule* from = nullptr;
    ScreenEnvSchedule* to = nullptr;
    for (std::int32_t i = 0; i < kScheduleCount; ++i) {
        ScreenEnvSchedule& s = screenEnvSchedules[i];
        if ((s.flags & 1u) == 0 || s.ownerName == nullptr) continue;
        if (from == nullptr && std::strcmp(s.ownerName, "scr_envBG04_0001") == 0) from = &s;
        if (to == nullptr && std::strcmp(s.ownerName, "scr_envBG04_0011") == 0) to = &s;
    }
    // The link goes one way, from the first schedule to the second, and is made only when both are
    // on this map. If a name occurs more than once, the first schedule with it is used.
    if (from != nullptr && to != nullptr) from->partner = to;

    // Cube-map boxes: the unit box is twice the instance's placement.
    Math::Matrix44 twice;
    twice.makeScaling(Math::Vector(2.0f, 2.0f, 2.0f, 1.0f));
    for (const auto& owned : layoutInstances) {
        VireoLayoutInstanceObject* instance = owned.get();
        if (instance->getBaseObjectType() != kCubeMapBoxType) continue;
        Math::Matrix44 place, scaled, box;
        // The box matrix is the inverse of the placement, so it is inverted to get the placement
        // back. A matrix without an inverse cannot give one, and its box is left out.
        if (!instance->getBoxMatrix().inverseGeneral(place)) continue;
        place.multiply(scaled, twice);  // twice x place
        // Inverted again, because the controller takes box matrices. A placement scale of 3 is
        // doubled to 6, so the registered matrix scales by 1/6.
        scaled.inverseAffine(box);
        const std::int32_t index = cubeMapController->addBox(box, instance, instance->priority);
        // As with the screen environments, an index below 1 means the box was not taken. The
        // instance is then left without a cube-map box, and the loop goes on.
        if (index < 1) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout, "CubeMapBoxの最大数に達しました。");
            continue;
        }
        cubeMapController->cubeInfo(index)->instance = instance;
    }
}

}  // namespace vireo::scene
