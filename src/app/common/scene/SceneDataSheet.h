// The scene data sheet: the one process-wide, per-map store of placement data. It holds the
// handles of the 63 game sheets scene code reads (resolved at construction; a missing sheet
// stops the program), the tuning constants of "r_vireo", the table of the loaded map's layout
// instances by category and subtype, the ring of deferred sheet commands and the seamless-map
// controller. Built on the resident-initialiser thread, then used from the game update thread
// only (its frame update, the zone update, the script natives); the one exception is the
// position read that takes instanceLock. Reached through the current-data-sheet global, null
// before start-up finishes and after termination.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/scene/SceneDataSheet2.h>
#include <app/common/scene/SceneIndexPathSearch.h>
#include <app/common/scene/ScenePathSearch.h>
#include <app/common/scene/SceneDataSheetLight.h>
#include <app/common/scene/SceneDataSheetMapLoad.h>
#include <app/common/scene/ScreenEnvCache.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap {
class LayToolSeamlessMapController;
}

namespace vireo::ds {
class Datasheet;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutManager;
class ILayoutInstanceSharedFolder;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout

namespace vireo::scene {

namespace Layout {
class VireoLayoutInstanceObject;
}
class ScreenEnvCollisionController;
class CubeMapBoxCollisionController;
class ScreenEnvSchedule;
class SceneEnvironmentManager;

// The suspend-save container's size estimate, installed by the game over the field's
// container (the field sits above the scene). Null: the estimate counts 0 for it.
using SuspendSizeSource = std::int32_t (*)();
void setSuspendSizeSource(SuspendSizeSource source);

// The application's main queue, installed by the game (null: no main queue yet).
using MainQueueSource = DelegateQueue* (*)();
void setMainQueueSource(MainQueueSource source);

// What the save section keeps of the field, which sits above the scene: the field AI's five
// NPC placement slots and the field's suspend-save container. Installed by the game; without
// it the placements are written empty and the suspend part as zeros of its size estimate.
class SceneSaveServices {
public:
    virtual ~SceneSaveServices() = default;
    // Placement slot 0..4: false when the slot is empty.
    virtual bool getNpcPlacement(std::int32_t slot, FixedName* name, FixedName* second, float position[4]) = 0;
    virtual void resetNpcPlacements() = 0;
    // position's w is 1.0; nonPositive / aboveOne tell what the saved w was.
    virtual void restoreNpcPlacement(const float position[4], const FixedName& name, const FixedName& second,
                                     bool nonPositive, bool aboveOne) = 0;
    // Write / read at most the suspend size estimate's bytes (the rest of it is zeros).
    virtual void writeSuspendData(Gf::SaveDataSerializer& writer) = 0;
    virtual void readSuspendData(Gf::SaveDataSerializer& reader) = 0;
};
void setSceneSaveServices(SceneSaveServices* services);  // null: none

class SceneDataSheet : public Gf::SaveDataSerializer {
public:
    static constexpr std::int32_t kTableCount = 63;
    static constexpr std::int32_t kCategoryCount = 8;
    static constexpr std::int32_t kSubtypeCount = 32;
    static constexpr std::int32_t kSaveFixedSize = 204908;
    static constexpr std::uint32_t kWorkBufferSize = 65536;
    static constexpr std::uint32_t kFlagFirstZone = 1u << 0;
    static constexpr std::uint32_t kFlagMapLoaded = 1u << 1;
    // Table positions of the definition sheets.
    static constexpr std::int32_t kTableNpcDef = 25, kTableMobSchedule = 27, kTableMobDef = 28,
                                  kTableFaoSchedule = 30, kTableFaoDef = 31, kTableBtSceneSchedule = 34,
                                  kTableBtSceneAtr = 35, kTableEncountAtr = 36, kTableInterestSchedule = 59,
                                  kTableInterestDef = 60, kTableEnviron = 24;

    using InstanceList = std::vector<Layout::VireoLayoutInstanceObject*>;

    // Resolves the tables (a missing sheet stops the program, naming it) and reads the
    // constants. Needs the data-sheet manager.
    SceneDataSheet();
    // A held lock record stops the program.
    ~SceneDataSheet() override;
    SceneDataSheet(const SceneDataSheet&) = delete;
    SceneDataSheet& operator=(const SceneDataSheet&) = delete;

    // The sheet names in resolution order; null outside 0..62.
    static const char* tableName(std::int32_t index);
    // Looks up the constants, then every table under the manager's lock, one find at a time.
    void resolveTables();
    // Table index's handle; null outside 0..62 (never null inside once constructed).
    ds::Datasheet* getTable(std::int32_t index) const;

    // ---- Frame service (game update thread) ----
    // dt in ticks of 1/300,000 s. Runs the queued sheet commands while a map is loaded, then
    // advances the box blend; the other steps belong to groups not built in this build.
    void onFrameUpdate(std::int32_t dt);
    // The path graph view while its draw mode is not 0 (the field's mode-5 marker is not
    // built: mode 5 draws nothing).
    void onDebugDraw();

    // ---- Save section "scenedatasheet" ----
    std::int32_t isWorldState() override { return 1; }
    // The definition tables' run-time state, the rare encounters, the field AI's five NPC
    // placements and the field's suspend data (both through SceneSaveServices), then 64 zero
    // words; the layout is in SceneDataSheetSaveFormat.txt. Read after the map's tables
    // are loaded; a reserve word that is not zero is reported and the rest is kept.
    void serialize() override;
    void deserialize() override { readSaveSection(*this); }
    void readSaveSection(Gf::SaveDataSerializer& reader);
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return getSaveSizeEstimate(); }
    void getName(FixedName* out) override { getSaveName(out); }
    // The suspend container's estimate plus the section's fixed 204,908 bytes.
    std::int32_t getSaveSizeEstimate() const;
    static void getSaveName(FixedName* out);

    // The scene-attribute blend's progress: elapsed / duration, exactly 1 for a duration of 0
    // or less.
    float getBlendProgress() const {
        return attributeBlendDuration <= 0.0f ? 1.0f : attributeBlendElapsed / attributeBlendDuration;
    }

    // Work on placed layout instances: posted to the main queue without waiting (run at once
    // when the caller is the main thread). false, with one log line, without a main queue.
    static bool postMainWork(DelegateQueue::Function fn, DelegateQueue::Word a1 = 0, DelegateQueue::Word a2 = 0,
                             DelegateQueue::Word a3 = 0);
    // The same, waiting for the call's end (run at once on the main thread). Without a main
    // queue the call runs on the caller's thread (one log line).
    static DelegateQueue::Word callMainWork(DelegateQueue::Function fn, DelegateQueue::Word a1 = 0,
                                            DelegateQueue::Word a2 = 0, DelegateQueue::Word a3 = 0);

    // ---- Map state ----
    std::int32_t getMapId() const { return (sheetFlags & kFlagMapLoaded) ? mapId : -1; }
    std::int32_t getMapSubId() const { return (sheetFlags & kFlagMapLoaded) ? mapSubId : -1; }
    bool isMapLoaded() const { return (sheetFlags & kFlagMapLoaded) != 0; }
    // The text of "des_drop_random"; "" until a row gave one.
    const char* getDesDropRandom() const { return desDropRandom_; }
    // The route-marker constants of "r_vireo" (max, min, amax, amin, cmax, cmin), process-wide.
    static float routeMarkerConstant(std::int32_t which);

    // ---- Instance table (game update thread, no lock) ----
    const InstanceList* getMapInstance(std::int32_t category, std::int32_t subtype) const;
    const InstanceList* getCategoryFirstList(std::int32_t category) const { return getMapInstance(category, 0); }
    std::int32_t getInstanceCount(std::int32_t category, std::int32_t subtype) const;
    std::int32_t getCategoryFirstCount(std::int32_t category) const { return getInstanceCount(category, 0); }
    // The index-th instance of the cell. Unchecked for the product's callers, which pass
    // index < count (asserted in debug builds); scripts go through findInstanceAt.
    Layout::VireoLayoutInstanceObject* getInstanceAt(std::int32_t category, std::int32_t subtype,
                                                     std::int32_t index) const;
    Layout::VireoLayoutInstanceObject* getCategoryFirstInstanceAt(std::int32_t category, std::int32_t index) const {
        return getInstanceAt(category, 0, index);
    }
    // The checked form: null for any category, subtype or index outside the table or cell.
    Layout::VireoLayoutInstanceObject* findInstanceAt(std::int32_t category, std::int32_t subtype,
                                                      std::int32_t index) const;
    // Binary search by instance name; null when absent or the cell is empty.
    Layout::VireoLayoutInstanceObject* findInstanceInCell(std::int32_t category, std::int32_t subtype,
                                                          const char* name) const;
    Layout::VireoLayoutInstanceObject* findInstanceInSubtypes(std::int32_t category, const std::int32_t* subtypes,
                                                              std::int32_t count, const char* name) const;
    // The first hit over subtypes 0..31 in increasing order.
    Layout::VireoLayoutInstanceObject* findInstance(std::int32_t category, const char* name) const;
    // Category 3, subtypes 1, 3, 2 in this order.
    Layout::VireoLayoutInstanceObject* findPositionMarker(const char* name) const;
    // Category 5's subtype-0 cell (sorted by kind): the first and last index holding kind.
    // Returns 1 with *first and *last set; 0 with both 0 when the kind is absent or the cell
    // empty.
    std::int32_t findTypedRange(std::int32_t kind, std::int32_t* first, std::int32_t* last) const;
    // Registers instance into its cell, kept sorted (by name; category 5's subtype 0 by
    // kind). The map load's registration step; false (reported) outside the table.
    bool addMapInstance(std::int32_t category, std::int32_t subtype, Layout::VireoLayoutInstanceObject* instance);
    // Empties every cell (the map deletion's step).
    void clearMapInstances();

    // The lock of the one position read other threads make (by instance name).
    ThreadUtil::MutexEx* getInstanceLock() { return &instanceLock; }
    Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap::LayToolSeamlessMapController* getSceneMemory() const {
        return sceneMemory;
    }
    SceneDataSheetCommandRing& commands() { return commandRing; }

    // ---- NPC and encounter definitions ----
    // The definition sheets among the table handles.
    NpcTableSheets npcTableSheets() const;
    void loadNpcTables() { scene::loadNpcTables(*npcTables, npcTableSheets()); }
    void clearNpcTables() { scene::clearNpcTables(*npcTables); }
    // Resolves the tables again, then rebuilds keeping list membership and run-time fields.
    void reloadNpcTables();
    bool registerRareEncounter(std::int32_t area, const FixedName& name) {
        return scene::registerRareEncounter(*npcTables, tables[kTableBtSceneSchedule], area, name);
    }
    const SceneNpcTables& npcs() const { return *npcTables; }
    SceneNpcTables& npcs() { return *npcTables; }

    // ---- Path searches ----
    static constexpr std::int32_t kPathSearchCount = 3;
    // Makes the three path searches (any that exist are destroyed first); the map load calls it.
    void createPathSearches();
    void destroyPathSearches();
    // Search i (0..2); null outside or before createPathSearches.
    SceneIndexPathSearch* getPathSearch(std::int32_t i) const {
        return i >= 0 && i < kPathSearchCount ? pathSearches[i].get() : nullptr;
    }
    // The request list over the three searches; null before createPathSearches.
    PathSearchRequestList* getPathRequests() const { return pathRequests.get(); }
    // The map's mesh-to-node file for every slot not loaded yet (slot 0 converts it in place;
    // the bytes must outlive unloadPathData); a slot that refuses it is unloaded again.
    // Returns whether slot 0 is loaded.
    bool loadPathData(std::uint8_t* data, std::uint32_t size);
    // The map's end: every slot unloaded and every request deleted.
    void unloadPathData();

    // The per-map load flags and numbers, set by the map load.
    void setMapLoaded(std::int32_t id, std::int32_t subId);
    void clearMapLoaded() { sheetFlags &= ~kFlagMapLoaded; }

    // ---- Character and decoration look-ups (any thread that may read the sheets) ----
    // They read the current data sheet's tables, or before it exists the data-sheet
    // manager's loaded sheets of the same names.
    // out: the chara spec's model resource name from "r_charaspec"; all zero when the row is
    // missing or names no model.
    static void getModelResourceId(FixedName* out, const FixedName& charaSpec);
    // The spec's weapon spec of kind 0..3; empty for another kind, a missing row or no text.
    static FixedName getWeaponSpec(const FixedName& charaSpec, std::int32_t kind);
    // The kind of the spec's model family: bits 0..4 of byte 35 of the "r_charafamily" row the
    // spec names; -1 when the spec, its family or the family sheet is missing.
    static std::int32_t getCharaModelKind(const FixedName& charaSpec);
    // The flag word of name's "r_decoration" row (type in bits 0..3, bit 4 hide, bit 5 fixed
    // expression); false with *flags 0 when there is no such row.
    static bool findDecorationFlags(const FixedName& name, std::uint32_t* flags);

    // Members, in the order they are built.
    FixedName mapLayoutName{};
    FixedName mapRecordKey{};
    FixedName requestedWeather{}, requestedAttribute{}, currentWeather{}, currentAttribute{}, suspendedWeather{};
    FixedName screenEnvName{};
    ds::Datasheet* tables[kTableCount] = {};
    void* scratchBuffer = nullptr;
    ThreadUtil::MutexEx lockA;
    ThreadUtil::MutexEx instanceLock;
    std::int32_t mapId = -1;
    std::int32_t mapSubId = -1;
    std::int32_t sceneNo = -1;
    std::int16_t mapBlockCode = -1;
    std::uint16_t debugInstanceMode = 0;
    std::int32_t loadStage = 0;
    float loadTimeScale = 2.0f;
    std::vector<std::uint8_t> workBuffer;
    std::uint32_t sheetFlags = kFlagFirstZone;
    SceneDataSheetCommandRing commandRing;
    Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap::LayToolSeamlessMapController* sceneMemory = nullptr;
    InstanceList* instanceCells[kCategoryCount][kSubtypeCount] = {};
    ScreenEnvCacheContainer screenEnvCache;
    float boxBlendDuration = 1.0f;
    float boxBlendElapsed = 0.0f;
    std::int32_t inCharaFieldId = -1;
    // The scene-attribute (weather) blend, in seconds.
    float attributeBlendElapsed = 0.0f;
    float attributeBlendDuration = 0.0f;
    FixedName currentBgSet{};
    std::unique_ptr<SceneIndexPathSearch> pathSearches[kPathSearchCount];
    std::unique_ptr<PathSearchRequestList> pathRequests;
    // Heap-held: the arrays are larger than a thread's stack should carry.
    std::unique_ptr<SceneNpcTables> npcTables;

    // ---- Staged map load (SceneDataSheetMapLoad.cpp) ----
    static constexpr std::int32_t kLastLoadStage = 19;
    static constexpr std::int32_t kHourCount = 24;
    static constexpr std::int32_t kMaxWalls = 64;
    static constexpr std::int32_t kScheduleCount = 256;
    // One step of the load: 0 while it goes on, 1 when complete. mapId < 0: the background
    // loader's current map. A stage above 19 answers 0 and changes nothing.
    std::int32_t stepMapLoad(std::int32_t mapId);
    // Steps until complete; 1.
    std::int32_t runMapLoad(std::int32_t mapId);

    // ---- Layout and classification (SceneDataSheetLayout.cpp; main thread) ----
    // Told by the layout world when screen-environment data are edited: the current data
    // sheet's bits 2 and 4 (a new box blend, shown at once). Registered while a map is loaded.
    class LayWorldScreenEnvListener;
    static constexpr std::uint32_t kFlagScreenEnvEdited = (1u << 2) | (1u << 4);
    // One state of the layout creation; *done 1 once finished (with or without a layout).
    void loadLayoutOnMain(MapLoadProgress* record, std::int32_t* done);
    // One step of the classification; the record's word reaches 5 when it is finished.
    void classifyStep(MapLoadProgress* record);
    void checkEnemyPath();
    void allocateInstanceCells();
    void addToCell(std::int32_t category, std::int32_t subtype, Layout::VireoLayoutInstanceObject* instance);
    void registerTriggerBox(Layout::VireoLayoutInstanceObject* instance);
    void registerPositionMarker(Layout::VireoLayoutInstanceObject* instance);
    void registerCollisionBox(Layout::VireoLayoutInstanceObject* instance);
    // Step 16: the hour layers, the screen-environment boxes with their schedules, the
    // cube-map boxes.
    void registerBoxes();
    // Drops the layout's instances, boxes and schedules (the map's unload).
    void releaseMapLayout();

    using LayoutManager = ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutManager;
    using SharedFolder = ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceSharedFolder;
    LayoutManager* layoutManager = nullptr;
    // The game's view of every instance of the loaded layout, in the layout's order; owned.
    std::vector<std::unique_ptr<Layout::VireoLayoutInstanceObject>> layoutInstances;
    Layout::VireoLayoutInstanceObject* enemyPathBase = nullptr;
    std::vector<SharedFolder*> sharedFolders;  // by folder name
    InstanceList routeMarkers;
    InstanceList subtype4TriggerBoxes;
    std::vector<float> subtype4TriggerBounds;  // six floats a box: minimum x, y, z, maximum x, y, z
    InstanceList walls;
    std::int32_t jumpBoxCount = 0;
    MapLoadProgress loadProgress;
    std::unique_ptr<ScreenEnvCollisionController> screenEnvController;
    std::unique_ptr<CubeMapBoxCollisionController> cubeMapController;
    std::unique_ptr<ScreenEnvSchedule[]> screenEnvSchedules;
    std::int32_t oclLayers[kHourCount] = {};
    Layout::VireoLayoutInstanceObject* baseScreenEnv = nullptr;
    std::int32_t fieldObjectCount = 0;
    std::int32_t pendingObjectCount = 0;
    // Script task ids released when the next map load finishes (the zone's restart waits on
    // one); 0 is ignored.
    void guardMapLoad(std::uint32_t id);
    std::vector<std::uint32_t> loadTaskIds;

    // ---- Screen-environment frame selection (SceneDataSheetScreenEnv.cpp) ----
    static constexpr std::uint32_t kFlagNewBoxBlend = 1u << 2;
    static constexpr std::uint32_t kFlagShowBoxAtOnce = 1u << 4;
    // What the frame hands the effect system: four environments (prev I, prev J, cur I,
    // cur J) with their hour layers, prev's and cur's hour weights and the box blend w.
    struct ScreenEnvBlend {
        ScreenEnvSchedule* schedules[2] = {};  // prev, cur
        const void* sources[4] = {};
        std::int32_t layers[4] = {-1, -1, -1, -1};
        float prevWeight = 0.0f, curWeight = 0.0f, boxWeight = 0.0f;
    };
    // Once a frame with the camera matrix (translation row = position); nothing unless a map
    // is loaded.
    void updateScreenEnvironment(const ::Varn::Kiva::Engine::Math::Matrix44& camera);
    std::int32_t lastBoxHint = 0;
    std::int32_t currentBox = 0;
    std::int32_t previousBox = 0;
    ScreenEnvBlend lastScreenEnvBlend;

    // ---- Light transitions (SceneDataSheetLight.cpp) ----
    static constexpr std::int32_t kLightSwitchSlots = 4;
    // Restarting a running light reports the old transition cancelled; a fifth at once is
    // reported ("ライト切り替え呼びすぎです") and dropped. 0 frames sets the target at once.
    void startLightSwitch(LayoutLight* light, const char* name, const float targetColour[3], float targetIntensity,
                          std::int32_t frames);
    // One frame of every running transition; the last writes the exact target.
    void stepLightSwitches();
    void clearLightSwitches();
    LightSwitchSlot lightSwitches[kLightSwitchSlots];

    // ---- Placed characters and route markers (SceneDataSheetPlacement.cpp) ----
    static constexpr std::int32_t kPlacementSlice = 30;
    static constexpr std::int32_t kFieldObjectLimit = 564;
    // One call of the registration: 1 when finished.
    std::int32_t stepPlacement();
    // Queues the creations of the cell's markers from the resume index, at most 30 a call;
    // *done 1 at the end of the cell. The number queued.
    std::int32_t placeMarkerCharacters(std::int32_t subtype, std::int32_t* done);
    void registerFieldNpcs(std::int32_t map);
    // One NPC folder's instances for NPC kind (0 mission, 1 mob, 2 object) under its limit;
    // the rest of the folder is left, reported with the folder's size.
    void registerNpcFolder(std::int32_t kind, const InstanceList& instances);
    // Once a field update: shows and hides the route markers' effects around the player.
    void updateRouteMarkers();
    std::int32_t placementStep = 0;
    std::int32_t placedTotal = 0;
    std::int32_t placementResume = 0;
    std::vector<FixedName> placedCharacters;
    float playerPosition[4] = {0, 0, 0, 1};
    Layout::VireoLayoutInstanceObject* shownRouteMarkers[8] = {};
    std::int32_t shownRouteMarkerCount = 0;

    // ---- Global effect names (SceneDataSheetLight.cpp) ----
    // The first text of key's row in "r_globalse" (at most 15 characters); false with the
    // empty name when the table or the row is missing.
    bool findGlobalEffectName(FixedName* out, const FixedName& key) const;
    // The key "gse_eff_%04d" of id.
    bool findGlobalEffectNameById(FixedName* out, std::int32_t id) const;

    // Follows "r_environ" by the world clock; initialised by the map load.
    std::unique_ptr<SceneEnvironmentManager> environmentManager;

private:
    void readConstants();
    const char* desDropRandom_ = "";
};

// The current data sheet: set by the resident initialiser after construction, cleared at
// termination; null outside.
SceneDataSheet* getCurrentDataSheet();
void setCurrentDataSheet(SceneDataSheet* sheet);

}  // namespace vireo::scene
