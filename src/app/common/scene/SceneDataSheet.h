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
#include <app/common/scene/SceneDataSheetLight.h>
#include <app/common/scene/SceneDataSheetEncount.h>
#include <app/common/scene/SceneDataSheetActivation.h>
#include <app/common/scene/SceneDataSheetMapLoad.h>
#include <app/common/scene/ScreenEnvCache.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstddef>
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
    // dt in ticks of 1/300,000 s. Runs the queued sheet commands while a map is loaded, the
    // automatic encounters, then advances the box blend; the other steps belong to groups
    // not built in this build.
    void onFrameUpdate(std::int32_t dt);
    void onDebugDraw() {}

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
    // A stored section on its own (its area's bytes, the suspend part being whatever lies
    // between the fixed items): null when the reader takes it as written, else why not (too
    // short, a name of 16 characters, bits set outside the saved fields, more rare flags than
    // names, a reserve word not zero).
    static const char* checkSaveSection(const std::uint8_t* bytes, std::size_t size);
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

    // ---- Encounter timing, rare encounters and battle-scene tables (SceneDataSheetEncount.cpp) ----
    // Reads the twelve "aa_" constants of "r_vireo" (a missing row gives the default) and sets
    // the fixed values; the random ranges get 1.0 added, an exclusive bound of the draw.
    void loadEncounterTiming();
    // Seconds: the fixed first-pop wait (clearing the pending flag) when tableFlag is set,
    // else the base plus a draw below the random range (a range below 1 draws 0).
    std::int32_t drawPopWait(std::int32_t tableFlag);
    float getDisappearDistance() const { return disappearDistance; }
    static constexpr std::int32_t kLongWait = 10000000;
    static std::int32_t getLongWait() { return kLongWait; }
    // Areas outside 0..49 are reported and change nothing; an unlisted name is reported.
    void setRareEncounterEnabled(std::int32_t area, const FixedName& name, std::int32_t enabled);
    void removeRareEncounter(std::int32_t area, const FixedName& name);
    // Follows the "r_btstab" chain of key by the encounter group (work value 100) and the
    // requested scene attribute; counts the call in work value 102. The name to use (key
    // itself when nothing matches, reported). A chain longer than the sheet is cut, reported.
    FixedName resolveBattleSceneTable(const FixedName& key);
    // One battle scene of table by weight, extinct scenes excluded, last-one replacements
    // made; -1 when none (reported). out receives the slot's outputs.
    std::int32_t chooseBattleScene(const FixedName& table, BattleSceneChoice* out);
    // 1 usable, 2 usable with *id replaced by a last-one scene (or unusable: a needed last-one
    // species), 3 extinct; *weight is set to 0 when unusable.
    std::int32_t checkBattleScene(std::int32_t* id, std::int32_t* weight);
    std::int32_t isBattleSceneUsable(std::int32_t id);
    float popBase = 5.0f, popRandom = 6.0f, popWalkBase = 10.0f, popWalkRandom = 6.0f;
    float stayBase = 10.0f, stayRandom = 6.0f, outOfTimeBase = 2.0f, outOfTimeRandom = 3.0f;
    float popUp = 0.2f, popDown = 2.0f;
    std::int32_t rareAdd = 30, rareJudge = 5;
    float encounterRateFactor = 1.0f;
    float firstPopWait = 1.0f;
    bool firstPopPending = false;
    float popLimit = 10.0f;
    float disappearDistance = 30.0f;
    // The scene attribute last asked for; -1 none.
    std::int32_t requestedAttributeId = -1;
    // Debug forcing of the battle-scene choice: an id (-1 off) or a slot (negative off).
    std::int32_t forcedBattleSceneId = -1;
    std::int32_t forcedBattleSceneSlot = -1;

    // ---- Activation groups (SceneDataSheetActivation.cpp) ----
    static constexpr std::int32_t kGroupCount = 48;
    static constexpr std::int32_t kPendingNames = 48;
    static constexpr std::int32_t kFlagAlphaMode = 1 << 3;
    // Queues the creations of name's members (or, in alpha mode, their alpha requests) under
    // an activation group. Before a map is loaded the name is kept (48 at most) for
    // flushPendingActivations. The last request id, 0 when nothing was queued.
    std::int32_t activate(const FixedName& name, std::int32_t flags);
    std::int32_t activateName(const FixedName& name, std::int32_t flags) { return activate(name, flags); }
    std::int32_t activateAlpha(const FixedName& name, std::int32_t flag);
    void flushPendingActivations();
    // Queues the removals of name's members and frees its group (when it has one).
    std::int32_t deactivate(const FixedName& name, bool translate);
    std::int32_t deactivateName(const FixedName& name, bool translate) { return deactivate(name, translate); }
    void deactivateAll();
    ActivationGroup* findGroupForField(const FixedName& name) { return findGroup(name); }
    // The slot the value went to; the group count when no group has the name; -1 (logged)
    // when the group is full.
    std::int32_t addGroupObject(const FixedName& name, std::int32_t value);
    std::int32_t runActivateScript(const FixedName& name);
    std::int32_t runDeactivateScript(const FixedName& name);
    std::int32_t setGroupActorMode(const FixedName& name, std::int32_t mode);
    // -1 without a map; else the instances handed a value (at most 3).
    std::int32_t applyActivateValues(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c);
    // The folder named by the parameter record of the area instance of that name; null when none.
    Layout::VireoLayoutInstanceSharedFolder* findAreaFolder(std::int32_t category, std::int32_t subtype,
                                                           const FixedName& name);
    // Position markers of subtypes 1, 3 and 2: the folder, with its request name copied out.
    Layout::VireoLayoutInstanceSharedFolder* findAreaFolderName1(const FixedName& name, FixedName* out);
    Layout::VireoLayoutInstanceSharedFolder* findAreaFolderName3(const FixedName& name, FixedName* out);
    Layout::VireoLayoutInstanceSharedFolder* findAreaFolderName2(const FixedName& name, FixedName* out);
    // The nearest subtype-4 trigger box of the folder's key to point: its value, -1 (name
    // cleared) when none.
    std::int32_t findNearestAreaBox(const FixedName& folderName, const float point[3], FixedName* out);
    // The folder an activation name names: a shared folder, else an automatic activation's.
    Layout::VireoLayoutInstanceSharedFolder* resolveActivationFolder(const FixedName& name);
    // Borrowed game folders, kept sorted by name (the map load registers them).
    void registerActivationFolder(Layout::VireoLayoutInstanceSharedFolder* folder);
    void clearActivationFolders() { activationFolders.clear(); }
    using ActivationNameTranslator = FixedName (*)(const FixedName& name);
    ActivationNameTranslator nameTranslator = nullptr;
    ActivationGroup groups[kGroupCount];
    std::uint64_t groupMask = 0;
    std::int32_t groupCount = 0;
    FixedName pendingNames[kPendingNames] = {};
    std::int32_t pendingCount = 0;
    std::vector<Layout::VireoLayoutInstanceSharedFolder*> activationFolders;

    // ---- Queries of activations (SceneDataSheetQueries.cpp) ----
    // The used group of that name; null when none.
    ActivationGroup* findGroup(const FixedName& name);
    // The first automatic activation of that name (the first of all for the empty name).
    AutoActivateInfo* findAutoActivation(const FixedName& name) const;
    // The 64-byte spawn record of a placed instance (its world matrix); false when the
    // instance has no character to place.
    bool findSpawnRecord(const Layout::VireoLayoutInstanceObject* instance, std::uint8_t out[kSpawnRecordSize]) const;
    struct DeactivateRequest {
        bool immediate = false;
        bool script = false;
    };
    // Asks the automatic activation of name to leave with value (reported when none).
    void requestDeactivate(const FixedName& name, std::int32_t value, const DeactivateRequest* request);
    // The distance from the player to the record's nearest enemy, less its size; 0 for null,
    // 100,000 when no enemy is nearer.
    float getNearestMemberDistance(const AutoActivateInfo* record) const;
    // Deletes every automatic activation (map deletion, destruction).
    void clearAutoActivations();
    AutoActivateInfo* autoFirst = nullptr;
    AutoActivateInfo* autoLast = nullptr;
    std::int32_t autoCount = 0;

    // ---- Automatic encounters (SceneDataSheetEncount.cpp) ----
    static constexpr std::uint32_t kBlockMaskEncountEnd = 1u << 10;
    static constexpr std::uint32_t kPlayerEncountBit = 1u << 25;
    // Creates an automatic activation for the request's area (reported and dropped for a
    // name in use, no battle scene or no enemies). 0.
    std::int32_t requestAutoActivate(const FixedName& name, const AutoActivateRequest& request);
    // The per-frame state machine of the first automatic activation; dt in ticks.
    void updateAutoActivations(std::int32_t dt);
    // Ends the first automatic activation at once: path-search items, group, character sets.
    void removeHeadAutoActivate();
    // The state's debug name ("idle", "loadRes", ... "unloadResourceWait"); "" outside 0..20.
    static const char* autoActivateStateName(std::int32_t state);
    std::int32_t enableSwitch1 = 1, enableSwitch2 = 1;
    std::int32_t forceSwitch = 0;
    std::uint32_t blockMask = 0;
    std::uint32_t sharedStateMask = 0;  // player state bits that do not count
    std::int64_t accumulatedTime = 0;
    float deathZoneWait = 0.0f;
    float lastPopPosition[4] = {0, 0, 0, 1};
    ISceneEncountControl* encounterControl = nullptr;  // borrowed from the field; null: none
    FixedName forcedTableName{};

private:
    void readConstants();
    const char* desDropRandom_ = "";
};

// The current data sheet: set by the resident initialiser after construction, cleared at
// termination; null outside.
SceneDataSheet* getCurrentDataSheet();
void setCurrentDataSheet(SceneDataSheet* sheet);

}  // namespace vireo::scene
