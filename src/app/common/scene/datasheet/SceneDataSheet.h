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
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>
#include <app/common/scene/datasheet/SceneDataSheetLight.h>
#include <app/common/scene/datasheet/SceneDataSheetEncount.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <app/common/scene/datasheet/ScreenEnvCache.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/datasheet/SceneDataSheetUtil.h>
#include <app/common/scene/core/SceneValue.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap {
class LayToolSeamlessMapController;
}

namespace vireo::ds {
class Datasheet;
}

namespace vireo::loader {
class AsyncLoader;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutManager;
class ILayoutInstanceSharedFolder;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout

namespace vireo::scene {

namespace Layout {
class VireoLayoutInstanceObject;
class VireoLayoutManager;
}  // namespace Layout
class ScreenEnvCollisionController;
class CubeMapBoxCollisionController;
class ScreenEnvSchedule;
class SceneEnvironmentManager;
class WindCoordinator;
struct PhysicsRayHit;
struct LayoutRayHit;

// The suspend-save container's size estimate, installed by the game over the field's
// container (the field sits above the scene). Null: the estimate counts 0 for it.
using SuspendSizeSource = std::int32_t (*)();
void setSuspendSizeSource(SuspendSizeSource source);

// The default asynchronous loader, installed by the game over the loader (which sits above
// the scene). Null: no loader.
using DefaultLoaderSource = loader::AsyncLoader* (*)();
void setDefaultLoaderSource(DefaultLoaderSource source);

// The application's main queue, installed by the game (null: no main queue yet).
using MainQueueSource = DelegateQueue* (*)();
void setMainQueueSource(MainQueueSource source);
// The installed main queue; null without one.
DelegateQueue* mainDelegateQueue();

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
                                  kTableFaoList = 29, kTableFaoSchedule = 30, kTableFaoDef = 31,
                                  kTableFaoStyle = 32, kTableBtSceneSchedule = 34,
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
    // The first of those sheets the data-sheet manager does not hold, or null when it holds
    // them all: construction stops the program without one, so a start checks this first.
    static const char* firstMissingTable();
    // Fires the event on the scene object of that name (cut to 15 characters) with the two
    // values; an unknown name, an object being deleted or one that is no trigger source drops
    // the event. Any thread (the trigger boxes call it from the physics contact reports).
    static void sendTriggerEvent(const FixedName& objectName, std::int32_t code, const SceneValue16& first,
                                 const SceneValue16& second);
    // Looks up the constants, then every table under the manager's lock, one find at a time.
    void resolveTables();
    // Table index's handle; null outside 0..62 (never null inside once constructed).
    ds::Datasheet* getTable(std::int32_t index) const;

    // ---- Frame service (game update thread) ----
    // dt in ticks of 1/300,000 s. In order: the queued sheet commands (while a map is
    // loaded), the automatic encounters, both cube-map fades, the environment manager, the
    // light switches, the player's block BG set, the box blend (the formation AI's step is
    // not built: one log line).
    void onFrameUpdate(std::int32_t dt);
    // ---- Debug display (SceneDataSheetDebug.cpp; game update thread) ----
    // The resource errors told since the last draw (drainResourceErrors); with the scene
    // debug display (bit 21 of debug word 0) the environment line, the weather steps, the
    // BST and ADZ lines; effect names (bit 15 of debug word 1); the trigger boxes of
    // category 0 subtype 9 while the box switch is 1; the path graph view while its draw
    // mode is not 0, around the player while the near-player switch is on (the field's
    // mode-5 marker is not built: mode 5 draws nothing); the field debug hook unless the application's bit 9 is set; the instance labels.
    void onDebugDraw();
    // The weather's step names; a step without a name gives its number ("10").
    static std::string weatherStepName(std::int32_t step);
    static std::string weatherExitStepName(std::int32_t step);
    // The first automatic activation's line, or the normal activation's with its mask reasons.
    void drawActivationLine();
    void drawDeathZoneLine();
    // Projects the position through the scene camera and draws the text there when it is
    // in front of the camera.
    void drawTextAt(const char* text, const float position[3], std::uint32_t colour, float, float);
    // "name : %s" at the instance when visible, then its rigid body.
    void drawInstanceLabel(Layout::VireoLayoutInstanceObject* instance);
    // By debugInstanceMode: 0 none; 1 category 0 subtypes 0..28; n >= 2 subtype (n - 2) % 29.
    void drawInstanceLabels();
    // Why the current activation is held back (names "None" .. "Diff" by index 0..7), as the
    // encounter checks record them; the BST line lists them.
    static constexpr std::int32_t kMaskReasons = 8;
    std::uint8_t activationMaskReasons[kMaskReasons] = {};
    std::int32_t activationMaskReasonCount = 0;

    // ---- Save section "scenedatasheet" ----
    std::int32_t isWorldState() override { return 1; }
    // The definition tables' run-time state, the rare encounters, the field AI's five NPC
    // placements and the field's suspend data (both through SceneSaveServices), then 64 zero
    // words; the layout is in SceneDataSheetSaveFormat.txt. Read after the map's tables
    // are loaded; a reserve word that is not zero is reported and the rest is kept.
    void serialize() override;
    void deserialize() override { readSaveSection(*this); }
    void readSaveSection(Gf::SaveDataSerializer& reader);
    // A saved game's load (not a quick save's) leaves the world state out, and comes before
    // the zone's map is loaded: the field objects' item (which chests are opened) is kept and
    // read over the tables the next map load fills (applyPendingFieldObjects), then dropped.
    void keepSkippedWorldState() override;
    void applyPendingFieldObjects();
    std::vector<std::uint8_t> pendingFieldObjects;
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

    // The asynchronous loader's command 41 with the empty name; false (one log line) without
    // the loader's hook or when it queued nothing.
    static bool requestEmptyLoad();
    // Posts to the main queue, without waiting, the setting of the layout system's manager
    // flag to flag != 0; false without a main queue.
    static bool postLayoutSystemFlag(std::int32_t flag);

    // ---- Resource errors (SceneDataSheetResourceError.cpp) ----
    // Resources the loader could not find, told from loader threads: a ring of 8 entries
    // (7 pending at most; a full ring drops the error), emptied by the debug draw on the
    // game update thread. The game hands it the resource manager's notices while a map is
    // loaded (the loader sits above the scene). Destroying it with errors pending stops the
    // program.
    class ResourceErrorEvent {
    public:
        static constexpr std::int32_t kRingSize = 8;
        struct Entry {
            char resourceName[16];
            char fileName[16];
            char kind[8];  // at most 7 characters
            std::uint32_t code;
        };
        ResourceErrorEvent();
        virtual ~ResourceErrorEvent();
        ResourceErrorEvent(const ResourceErrorEvent&) = delete;
        ResourceErrorEvent& operator=(const ResourceErrorEvent&) = delete;
        // Any thread. Texts may be null (empty); longer ones are cut. false when dropped.
        virtual bool onResourceEvent(std::uint32_t code, const char* kind, const char* resourceName,
                                     const char* fileName);
        // Takes the entries in order under the lock, held for the whole drain.
        template <class Visit>
        void drain(Visit visit) {
            ThreadUtil::MutexExLock hold(&lock_);
            while (read_ != write_) {
                const Entry entry = ring_[read_];
                read_ = std::uint16_t((read_ + 1) % kRingSize);
                --count_;
                visit(entry);
            }
        }
        std::int32_t pendingCount() const { return count_; }

    private:
        ThreadUtil::MutexEx lock_;
        Entry ring_[kRingSize] = {};
        std::uint16_t read_ = 0;
        std::uint16_t write_ = 0;
        std::int32_t count_ = 0;
    };
    // Once a debug draw: each error of a resource whose name starts with 'B' is reported
    // with its kind and label (the code is the report's role); the others are only taken out.
    void drainResourceErrors();
    ResourceErrorEvent resourceErrors;

    // ---- The normal activation (SceneDataSheetApi.cpp) ----
    // The activation that is not automatic: its name, a counter, its area (vectors A and C of
    // the area source) and the shape its dummy folder carries, taken from shapeSource.
    struct NormalActivateInfo {
        FixedName names[2] = {};
        std::int32_t counter = -1;
        std::int32_t second = -1;
        std::int32_t zero = 0;
        Layout::VireoLayoutInstanceDummySharedFolder dummyFolder;
        float area[2][4] = {};  // vectors A and C
        ISceneEncountAreaSource* shapeSource = nullptr;  // borrowed; null: the shape stays
        bool started = false;
    };
    // The record takes name, counter 0xfffffff and the shape of its shape source, and starts.
    void startNormalActivation(const FixedName& name);
    // Vectors A and C of source (null: nothing) into the record.
    void captureNormalArea(ISceneEncountAreaSource* source);
    NormalActivateInfo normalActivation;

    // ---- Small operations of scripts and the field (SceneDataSheetApi.cpp) ----
    // The vector a script stores for the layout's probe.
    void setProbeVector(const float vector[4]);
    // While a map is loaded, the layout manager's probe takes the matrix's translation as
    // vector 1 and the stored vector as vector 0 (one log line without a probe). matrix.
    const Varn::Kiva::Engine::Math::Matrix44& applyProbeVectors(const Varn::Kiva::Engine::Math::Matrix44& matrix);
    float probeVector[4] = {0, 0, 0, 0};
    // The engine actor bound to the named placed instance (the main engine actor of the scene
    // actor that carries it); null, with one log line, when the instance is missing or
    // carries none.
    static Varn::Kiva::Engine::Fw::SceneObject::Actor* createVfxActor(const FixedName& name);
    // The sound layout controller applies scene "s%05d" of number; false without one.
    static bool setSoundLayoutScene(std::int32_t number);
    // The layout manager (no debug hook is installed in this build); null without a map.
    ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutManager* getLayoutManagerChecked() const {
        return getLayoutManager();
    }

    // ---- Map state ----
    // The loader serving the map being entered (asyncLoader), else the default one; null
    // when neither is there.
    loader::AsyncLoader* getLoader() const;
    // The loaded map's layout manager; null while no map is loaded.
    ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutManager* getLayoutManager() const { return layoutManager; }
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
    // The instance names of a map block's placed sounds: the scene pack's "sc_soundobjlist"
    // row "sebl_%03d_%03d" (map, block), up to its first empty name (at most capacity). The
    // count, or -1 when the sheet or the row is missing. Any thread that may read the sheets.
    static std::int32_t getBlockSoundNames(std::int32_t map, std::int32_t block, FixedName* out,
                                           std::int32_t capacity);
    // Column column (0..159) of a map block's placed-effect row: the scene pack's
    // "sc_vfxobjlist" row "eblk_%03d_%03d" (location, block), the name of the block's
    // column-th placed effect instance ("" past the list's end). Null when the sheet or the
    // row is missing or the column is outside the row. The text lives as long as the sheet.
    static const char* getBlockEffectName(std::int32_t location, std::int32_t block, std::int32_t column);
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
    // Fills the arrays, then points the mission NPCs at the one mission hook. The activations
    // reach the field's object activator through the installed command target (without one,
    // one log line).
    void loadNpcTables();
    void clearNpcTables() { scene::clearNpcTables(*npcTables); }
    // Resolves the tables again, then rebuilds keeping list membership and run-time fields.
    void reloadNpcTables();
    bool registerRareEncounter(std::int32_t area, const FixedName& name) {
        return scene::registerRareEncounter(*npcTables, tables[kTableBtSceneSchedule], area, name);
    }
    // The mission NPCs' hook, set by loadNpcTables; null before.
    DespairNpcHook* missionNpcHook = nullptr;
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
    // The spec's model scale in percent ("u9Scale", 0 none) and its random addition
    // ("u9ScaleRnd"); false, both 0, when the row is missing.
    static bool getModelScale(const FixedName& charaSpec, std::uint32_t* scale, std::uint32_t* scaleRnd);
    // The spec's weapon spec of kind 0..3; empty for another kind, a missing row or no text.
    static FixedName getWeaponSpec(const FixedName& charaSpec, std::int32_t kind);
    // The kind of the spec's model family: bits 0..4 of byte 35 of the "r_charafamily" row the
    // spec names; -1 when the spec, its family or the family sheet is missing.
    static std::int32_t getCharaModelKind(const FixedName& charaSpec);
    // The flag word of name's "r_decoration" row (type in bits 0..3, bit 4 hide, bit 5 fixed
    // expression); false with *flags 0 when there is no such row.
    static bool findDecorationFlags(const FixedName& name, std::uint32_t* flags);
    // True when both "r_charaspec" and "r_charafamily" are loaded.
    static bool hasCharaSheets();
    // The rows named name of "r_charaspec" (holding the registered layout's words),
    // "r_charafamily", "r_sdmasts" and "r_gimmicstate"; null when the sheet or the row is
    // missing. Borrowed: valid while the sheet stays loaded.
    static const std::uint8_t* findCharaSpecRow(const FixedName& name);
    static const std::uint8_t* findCharaFamilyRow(const FixedName& name);
    static const std::uint8_t* findSdMastsRow(const FixedName& name);
    // The two words of the spec's family row that hold its jump field (word 5) and its
    // gravity field (word 12): 0 found, 1 no spec row, 2 no family row (or one too short).
    static std::int32_t getCharaFamilyJumpWords(const FixedName& charaSpec, std::uint32_t* jumpWord,
                                                std::uint32_t* gravityWord);
    // The family row's r_sdmasts key: the text whose offset word 1 holds; empty without the
    // row or its text.
    static FixedName getFamilySoundRowName(const std::uint8_t* familyRow);
    // The family row's foot-sound racial type ("u6FootSeRacialType", bits 0..5 of word 2; 0
    // none); 0 without the row.
    static std::uint32_t getFamilyFootSeRacialType(const std::uint8_t* familyRow);
    static const std::uint8_t* findGimmickStateRow(const FixedName& name);
    // The "r_aispec" row of the AI tuning an actor names; null when the sheet or the row is
    // missing.
    static const std::uint8_t* findAiSpecRow(const FixedName& name);
    // The fat-adjust sheet ("r_enhance", 40-byte rows keyed by a part's action-set name);
    // null when it is not loaded.
    static ds::Datasheet* getFatAdjustSheet();
    // The text of a sized string field ("s6WeaponElemId0") of an "r_charaspec" row, cut to 15
    // characters; empty for a null row, an unknown field or no text.
    static FixedName getCharaSpecRowText(const std::uint8_t* row, const char* field);
    // A field's value ("u3WeaponSlotNum") of an "r_charaspec" row; 0 when absent.
    static std::int64_t getCharaSpecRowValue(const std::uint8_t* row, const char* field);
    // A fixed-point field ("f14ProxyShapeSizeX") of an "r_charaspec" row as its value (the raw
    // value over the field's divisor); 0 when absent.
    static float getCharaSpecRowFloat(const std::uint8_t* row, const char* field);

    // Members, in the order they are built.
    FixedName mapLayoutName{};
    FixedName mapRecordKey{};
    FixedName requestedWeather{}, requestedAttribute{}, currentWeather{}, currentAttribute{}, suspendedWeather{};
    // The weather as the characters read it (1 fair, 2 rain, 3 cold); the weather switch does
    // not set it yet, so it stays fair unless set.
    std::int32_t weatherCode = 1;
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
    loader::AsyncLoader* asyncLoader = nullptr;  // set while a zone is entered
    std::int32_t loadStage = 0;
    float loadTimeScale = 2.0f;
    // Read by field code; its lock must be free when the data sheet goes. The first word of
    // its 20 flag bytes is the mask of player state bits the encounters read.
    struct SharedState {
        std::uint32_t words[3] = {};
        ThreadUtil::MutexEx lock;
        std::uint32_t mask = 0;
        std::uint8_t flags[16] = {};
    };
    std::unique_ptr<SharedState> sharedState;
    std::uint32_t sharedStateMask() const { return sharedState ? sharedState->mask : 0; }
    std::vector<std::uint8_t> workBuffer;
    std::uint32_t sheetFlags = kFlagFirstZone;
    // The per-map state word the field's scripts set and clear bit by bit.
    std::uint32_t mapStateWord = 0;
    SceneDataSheetCommandRing commandRing;
    Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap::LayToolSeamlessMapController* sceneMemory = nullptr;
    InstanceList* instanceCells[kCategoryCount][kSubtypeCount] = {};
    ScreenEnvCacheContainer screenEnvCache;
    float boxBlendDuration = 1.0f;
    float boxBlendElapsed = 0.0f;
    // Handed to the world clock's time-jump notices by the game.
    ScreenEnvTimeJumListener timeJumpListener;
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
    // The map's layout from the layout data source when the sheet has none yet (its load ran
    // before the map set's blocks were built), its objects classified into the instance table,
    // its base screen environment handed on and its boxes registered, as the map load does;
    // true when a layout manager is there after.
    bool buildMapLayout();
    // The load's last step: the map counts as loaded (its commands run, its boxes are looked
    // up), its number and the wind rebuild go out, the environments and block sets are set.
    void markMapLoaded();
    // Step 6's screen environment: the base one ("bscr_env_0000" when it is usable as the
    // base, else the first) flattened into the cache and handed to the effect pool as all four
    // inputs.
    void setUpBaseScreenEnvironment();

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
    // Empties the coordinator's wind objects and gives it one per "VireoWind" volume (base
    // type 16) of the layout.
    void collectWindVolumes(WindCoordinator* wind);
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
    // The debug page's jump angles: while on, they replace the jump boxes' own (radians; a
    // minimum of pi or more and a maximum of 0 or less leave the box's).
    struct DebugJumpOverride {
        bool on = false;
        float minAngle = 0.0f;
        float maxAngle = 0.0f;
    } debugJumpOverride;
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
    // the rest of the folder is left, reported with the folder's size. The number registered.
    std::int32_t registerNpcFolder(std::int32_t kind, const InstanceList& instances);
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

    // ---- Home and instance positions (SceneDataSheetPosition.cpp; game update thread) ----
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    static constexpr std::int32_t kHomePositionType = 5;
    // The row {x, y, z, yaw in degrees} of the zone's first (second) home-position sheet; null
    // when the sheet or the row is absent.
    static const float* findHomePositionRow(const FixedName& key);
    static const float* findHomePositionRow2(const FixedName& key);
    // Identity for null; else the rotation about y by the yaw (wrapped into -180..180) with
    // the row's translation.
    static void homeRowToMatrix(const float* row, Matrix44* out);
    // First sheet, else second; false with the identity when neither has the key.
    static bool getHomePositionMatrix(const FixedName& key, Matrix44* out);
    // point (x, y, z, 1) and rotation (0, yaw, 0, 1) with the yaw as stored; false with both
    // unchanged when neither sheet has the key.
    static bool getHomePosition(const FixedName& key, float point[4], float rotation[4]);
    // The instance of the loaded layout with that whole name; null when absent. The pointer
    // lives as long as the map's layout.
    Layout::VireoLayoutInstanceObject* findLayoutInstance(const char* name) const;
    // Tells the attribute instance of the name (base type 11) its path block; the map load
    // tells every one again once its layout instances exist (the path data come first).
    void setAttributePathBlock(const FixedName& name, std::int32_t block) const;
    // The home-position instance (base type 5) of that name: out = its world matrix. Null,
    // reported, when it is missing or of another type (out unchanged).
    Layout::VireoLayoutInstanceObject* getHomePositionInstance(const char* name, Matrix44* out) const;
    // The home position linked to instance by its id: 1 with point (and yaw when non-null)
    // written; 0 for an instance of a parameter kind other than 1 and 3 or without home
    // instance. A home of another kind than the instance's or 6 answers 1, outputs untouched.
    std::int32_t getLinkedHomePosition(const Layout::VireoLayoutInstanceObject* instance, float point[4],
                                       float* yaw) const;
    // The index-th player-entry marker of the map (category 3's kind-0 cell, in name order):
    // 3 with its world matrix in all three outputs, the party's leader and both members
    // standing at it; 0 with the outputs unchanged without such a marker (no map, an index
    // outside the cell, or an instance there that carries no player-entry record).
    static constexpr std::int32_t kMarkerMatrixCount = 3;
    std::int32_t getMarkerMatrices(std::int32_t index, Matrix44 out[kMarkerMatrixCount]) const;
    // The position marker's position (x, y, z, 1); false with out unchanged when absent.
    bool getPositionMarkerPosition(const char* name, float out[4]) const;
    // The marker's linked home position; (0, 0, 0, 1) and false without marker; the linked
    // lookup's answer otherwise.
    bool getPositionMarkerHome(const char* name, float point[4]) const;
    // Any thread: under instanceLock; (0, 0, 0, 0) when absent.
    void getInstancePositionLocked(std::int32_t category, const char* name, float out[4]);
    // The loaded layout's instances by name: position ((0, 0, 0, 1) when absent), world matrix
    // (identity and false when absent), rotation vector ((0, 0, 0, 1) when absent).
    void getLayoutInstancePosition(const char* name, float out[4]) const;
    bool getLayoutInstanceMatrix(const char* name, Matrix44* out) const;
    void getLayoutInstanceRotation(const char* name, float out[4]) const;

    // ---- Cube-map boxes (SceneDataSheetCubeMap.cpp; game update thread) ----
    // The box a point lies in and its fade: the camera's (environment, world texture slots
    // 0..3) and the player's (characters, slots 4..7).
    class CubeMapBoxParam {
    public:
        CubeMapBoxParam() { reset(); }
        virtual ~CubeMapBoxParam() = default;
        // Hands the box's textures to the world's table; prev is the previous box (may be null).
        virtual void apply(Layout::VireoLayoutInstanceObject* box, Layout::VireoLayoutInstanceObject* prev) = 0;
        // Progress is computed but not used.
        virtual void setProgress(float /*progress*/) {}
        void reset();
        // dt in ticks of 1/300,000 s; advances a running fade, else ends it.
        void update(std::int32_t dt);
        void setBoxFromPosition(const float position[4], const CubeMapBoxCollisionController& controller);
        void refresh(const CubeMapBoxCollisionController& controller);
        float getProgress() const { return fadeTime <= 0.0f ? 1.0f : fadeElapsed / fadeTime; }

        FixedName cubeMapName{};
        std::int32_t boxIndex = 0;
        std::int32_t prevBoxIndex = 0;
        float fadeTime = 0.0f;
        float fadeElapsed = 0.0f;
    };
    class CubeMapBoxParamEnv : public CubeMapBoxParam {
    public:
        void apply(Layout::VireoLayoutInstanceObject* box, Layout::VireoLayoutInstanceObject* prev) override;
    };
    class CubeMapBoxParamChr : public CubeMapBoxParam {
    public:
        void apply(Layout::VireoLayoutInstanceObject* box, Layout::VireoLayoutInstanceObject* prev) override;
    };
    // Clears the world's eight slots, then refreshes both parameters.
    void applyCubeMaps();
    // The per-frame positions: the camera's for the environment; the player's "sk" node, or
    // the camera in scene flags 5 and 6, or zero in BG number 930, for characters.
    void updateCubeMaps(const float cameraPosition[4]);
    CubeMapBoxParamEnv cubeMapEnv;
    CubeMapBoxParamChr cubeMapChr;

    // ---- Weather and scene attributes (SceneDataSheetWeather.cpp; game update thread) ----
    enum WeatherStep : std::int32_t {
        kWeatherStop = 0, kWeatherInit = 1, kWeatherInitSuspend = 2, kWeatherEffectInsDel = 11,
        kWeatherSoundInsDel = 12, kWeatherEffectInsDelSync = 13, kWeatherSoundInsDelSync = 18,
        kWeatherEffectInsAdd = 25, kWeatherSoundInsAdd = 26, kWeatherChrTexResAdd = 27,
        kWeatherChrTexResAddSync = 28, kWeatherEnd = 33,
    };
    // Refused while the exit runs or for the attribute already requested; a running switch
    // refuses with a report. With no layout the duration is 0.
    void requestSceneAttribute(std::int32_t attributeId, std::int32_t value, float durationSeconds);
    // value 0 resumes; refused while the exit runs, for the value already set, or (reported)
    // while a switch runs.
    void suspendSceneAttribute(std::int32_t value);
    bool isWeatherChanging() const { return weatherStep != 0; }
    // Starts the exit sequence when a weather or an attribute was requested or suspended.
    void startWeatherExit();
    bool isWeatherExitRunning() const { return weatherExitStep != 0; }
    // Once a frame each, stepWeather first: true when idle.
    bool stepWeather();
    bool stepWeatherExit();
    std::int32_t suspendValue = 0;
    std::int32_t requestedAttributeId = -1;
    std::int32_t requestedValue = 1;
    std::int32_t weatherStep = 0;
    std::int32_t weatherExitStep = 0;
    std::int32_t attributeEffectsSuspended = 0;
    std::uint32_t loaderTask = 0;
    std::int32_t suspendPending = 0;
    // The game's view of the loaded map's layout manager; null without a layout. The map's
    // layout creation makes its own (owned below); tests may point it at theirs.
    Layout::VireoLayoutManager* vireoLayout = nullptr;
    std::unique_ptr<Layout::VireoLayoutManager> ownedVireoLayout;

    // ---- BG animations and layout-instance requests (SceneDataSheetBgAnim.cpp) ----
    // Play flags: bit 0 play (clear: stop), bit 1 option byte 1 of a plain play, bit 2 play
    // with the caller's option bytes, bit 3 play with options 1, 1, 1, bit 4 by motion record.
    static constexpr std::uint32_t kBgAnimPlay = 1u << 0, kBgAnimOptionByte1 = 1u << 1,
                                   kBgAnimCallerOptions = 1u << 2, kBgAnimAllOptions = 1u << 3,
                                   kBgAnimByRecord = 1u << 4;
    // The motion of a request: {index, start value}, or a motion record (flag bit 4); the
    // caller's option bytes 0 and 1 for flag bit 2.
    struct BgAnimArgument {
        std::int32_t index = 0;
        std::int32_t start = 0;
        const void* record = nullptr;
        std::uint8_t options[2] = {};
    };
    // Reported (and false) for an absent instance, an empty or unknown motion; else the
    // request runs on the main thread, waited for.
    bool playBgAnim(const char* instance, const char* motion, std::uint32_t flags, std::int32_t start);
    // An absent instance goes to the framework log hook (level 3) and answers false.
    bool playBgAnimByIndex(const char* instance, const BgAnimArgument& motion, std::uint32_t flags);
    // Read at once on the caller's thread; false (framework log hook) when the instance or
    // the motion is absent.
    bool isBgAnimPlaying(const char* instance, const char* motion) const;
    bool isBgAnimRecordPlaying(const char* instance, const void* record) const;
    // Main thread, under the layout critical section; 0.
    static std::int32_t runBgAnimRequest(Layout::VireoLayoutInstanceObject* instance, std::uint32_t flags,
                                         const BgAnimArgument& motion);
    // On the main thread, waited for: an empty node name is the whole instance (changed only
    // when it differs). Nothing for an absent instance.
    void setInstanceVisible(const char* instance, const char* node, bool visible);
    void setInstanceMaskBit(const char* instance, std::int32_t bit);
    // Queues (not waited for) the blend of the instance's motion controller from motion A to
    // B; the request travels in the main queue's work heap. Nothing without a main queue.
    void postMotionBlend(const FixedName& instance, const FixedName& motionA, const FixedName& motionB,
                         std::int32_t value, float weight);
    // Main thread: nothing without a layout, the instance or its motion controller; motion
    // ids from the map's motion set, 0 when absent.
    void blendInstanceMotions(const char* instance, const char* motionA, const char* motionB, std::int32_t value,
                              float weight);
    // The application's main queue; null while there is none.
    static DelegateQueue* getMainQueue();
    // The map's motion id of name; 0 without a loaded map, motion set or motion.
    std::int32_t getMotionId(const char* motion) const;
    // Posted to the main thread (not waited for) while a map is loaded.
    void setTouchPlanEnabled(Layout::VireoLayoutInstanceObject* instance, bool enabled);
    void setInstanceTouchPlan(const char* instance, bool enabled);
    // Main thread: switches and logs only when the state differs.
    void applyTouchPlan(Layout::VireoLayoutInstanceObject* instance, bool enabled);
    // While a map is loaded and a marking is pending: every instance of the touch kind gets
    // its touchable bit set (mode 0) or cleared (mode 1) when enabled, cleared when disabled;
    // then the pending flag is cleared. Other modes leave enabled instances as they are.
    void markTouchableInstances(std::int32_t mode);
    bool touchMarkPending = false;
    // Posts the delivery of context to the layout's event entry of that name (none: nothing).
    void notifyLayoutEvent(const char* name, void* context);
    // Main thread, map loaded: the entry receives the context.
    void deliverLayoutEvent(std::int32_t entry, void* context);
    // Every instance of the loaded layout, in order.
    void forEachLayoutInstance(void (*visitor)(Layout::VireoLayoutInstanceObject*, void*), void* user) const;
    // "unknown" without a label table, with version 0 or for a key it does not hold.
    const char* lookupResourceLabel(const char* text) const;
    std::int32_t getLayoutDataVersion() const;
    std::uint32_t getLayoutDataHeaderWord() const;
    // The layout's auxiliary index: its count (0 when not ready) and the value of id (-1
    // when absent or not ready).
    std::int32_t getLayoutIndexCount() const;
    std::int32_t getLayoutIndexValue(std::int32_t id) const;

    // ---- Ground attributes and ray casts (SceneDataSheetGround.cpp; game update thread) ----
    static constexpr std::uint32_t kGroundHitFlag = 1u << 0, kGroundSolidBelow = 1u << 1,
                                   kGroundRaindrop = 1u << 2, kGroundDead = 1u << 3, kGroundIk = 1u << 8;
    static constexpr std::int32_t kMaterialCount = 34;
    static constexpr std::int32_t kMaterialSolidBelow = 18;
    // What the ground under a point is: the hit shape, the point, the flags (bit 0 the hit's
    // flag, 1 a physics body below material 18, 2 rain drops, 3 dead zone, 4..7 battle area,
    // 8 foot IK allowed, 9..15 main area, 16..25 level area), the slope class, the shape's byte
    // and value (0 and 0.5 for layout data before version 2) and the distance to the body below.
    struct GroundResult {
        std::int32_t shapeId = 0;
        float hitPoint[4] = {0, 0, 0, 0};
        std::uint32_t groundFlags = 0;
        std::uint8_t slopeClass = 0;
        std::uint8_t shapeByte = 0;
        float shapeValue = 0.0f;
        float belowDistance = 0.0f;
    };
    // The caller's hit block: zero when nothing is hit. Pointers in memory only.
    struct GroundHitBlock {
        std::int32_t active = 0;
        std::int32_t faceIndex = 0;
        void* rigidBody = nullptr;
        void* shape = nullptr;
    };
    // A downward probe from 1.0 (10.0 with longReach) above the point to 1,000 below it; false
    // without a loaded map, without a hit or without attributes on the hit face.
    bool probeGround(const float position[4], const FixedName& charaSpec, FixedName* firstEffect,
                     FixedName* secondEffect, GroundResult* out, GroundHitBlock* hit, bool longReach);
    // The two effect names of material 0..33 in the spec's attribute-effect set of "r_attreff";
    // outputs unchanged otherwise.
    static void getMaterialEffectNames(const FixedName& charaSpec, std::int32_t material, FixedName* first,
                                       FixedName* second);
    // The family index of the spec (the model family's kind); -1 when absent.
    static std::int32_t getCharaFamilyIndex(const FixedName& charaSpec) { return getCharaModelKind(charaSpec); }
    // The layout collision below the point (reach 1.0): its rigid body and face; null and 0
    // when not hit or without a loaded map.
    bool raycastGroundBody(const float position[4], void** body, std::int32_t* face);
    // The BG's physics world along a direction; true when the hit has a shape.
    bool raycastDirection(const float origin[4], const float direction[4], float length, PhysicsRayHit* out,
                          std::uint32_t filter);
    bool raycastBetween(const float from[4], const float to[4], PhysicsRayHit* out, std::uint32_t filter);
    // The layout collision on a line under the collision mask: with a positive length from
    // start along the direction second (normalised here), otherwise from start to the point
    // second. False, with out cleared, on a miss, a line of no length or a value that is not
    // finite.
    bool raycastLayout(const float start[4], const float second[4], float length, LayoutRayHit* out,
                       std::uint32_t mask) const;

    // ---- Interests, shared folders and field-object interfaces (SceneDataSheetQueries.cpp) ----
    // Interest definition i (0..63): acquiring counts a use, the first use puts the entry at
    // the end of the interest list; releasing drops one, the last takes it off. An index
    // outside 0..63 does nothing (null); releasing an unused entry does nothing and acquiring
    // one at 255 uses stays at 255, each reported.
    DatasheetElementNpcInterestDef* acquireInterest(std::int32_t i);
    void releaseInterest(std::int32_t i);
    std::int32_t getInterestUseCount(std::int32_t i) const {
        return i >= 0 && i < SceneNpcTables::kInterestCount ? interestUse[i] : 0;
    }
    std::uint8_t interestUse[SceneNpcTables::kInterestCount] = {};
    DatasheetElementNpcInterestDef* interestList[SceneNpcTables::kInterestCount] = {};
    std::int32_t interestListCount = 0;

    std::int32_t getSharedFolderCount() const { return std::int32_t(sharedFolders.size()); }
    // Null when i is out of range.
    SharedFolder* getSharedFolderAt(std::int32_t i) const;
    // Unchecked for the product's callers, which keep i below the count (asserted in debug
    // builds); null for an empty array.
    SharedFolder* getSharedFolderAtUnchecked(std::int32_t i) const;
    // Binary search by folder name; null when absent.
    SharedFolder* findSharedFolder(const char* name) const;

    // A field object's scene interface, linked into the data sheet's list by the field's
    // object manager (the field sits above the scene and derives from it).
    class ObjectSceneInterface {
    public:
        virtual ~ObjectSceneInterface() = default;
        ObjectSceneInterface* prevInterface = nullptr;
        ObjectSceneInterface* nextInterface = nullptr;
    };
    // Append to / remove from the list; null is ignored, as is unlinking one not listed.
    void linkObjectSceneInterface(ObjectSceneInterface* object);
    void unlinkObjectSceneInterface(ObjectSceneInterface* object);
    ObjectSceneInterface* firstObjectInterface = nullptr;
    ObjectSceneInterface* lastObjectInterface = nullptr;
    std::int32_t objectInterfaceCount = 0;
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
    // The map's encounter table: the first "r_btstab" row whose name a position marker of the
    // map carries; empty without one.
    FixedName findEncounterTable() const;
    // The twelve battle-scene ids of table in slot order (0 for an empty slot); 0 without the
    // row, else 12.
    std::int32_t getBattleSceneIds(const FixedName& table, std::int32_t out[BattleSceneTableRow::kSlots]) const;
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
    // The first automatic activation with that folder id, group id, or a member whose auto
    // name is name; null when none.
    AutoActivateInfo* findFolderById(std::int32_t id) const;
    AutoActivateInfo* findFolderByGroup(std::int32_t group) const;
    AutoActivateInfo* findFolderByMember(const FixedName& name) const;
    // True when no automatic activation has that member, or its record is in battle.
    bool isMemberFreeOrInBattle(const FixedName& name) const;
    // "auto_<name>", cut to 15 characters.
    static FixedName makeAutoName(const FixedName& name);
    // The auto name of the record's member i (empty outside its members).
    static FixedName getMemberAutoName(const AutoActivateInfo& record, std::int32_t i);

    // Activation groups by name. The collecting and membership queries answer nothing before
    // a map is loaded. getGroupMembers copies the ids of the set member slots in slot order,
    // at most max, and answers their count; a max of 128 or more stops the program.
    std::int32_t getGroupMembers(const FixedName& name, std::int32_t* out, std::int32_t max);
    std::int32_t getGroupValue(const FixedName& name);
    // Clears the first member slot holding id and counts one member less.
    void removeGroupMember(const FixedName& name, std::int32_t id);
    // The names of the used groups of groupNo (any when negative), in record order, at most
    // max; unless skipFolders, then also the folder name of the first automatic activation
    // of that group id when not already listed. Answers how many were written.
    std::int32_t collectGroupNames(std::int32_t groupNo, FixedName* out, std::int32_t max, bool skipFolders);
    bool isGroupNoUsed(std::int32_t groupNo) const;
    bool isGroupName(const FixedName& name) const;
    // The first game shared folder whose key is id; null when none.
    Layout::VireoLayoutInstanceSharedFolder* findSharedFolderById(std::int32_t id) const;
    // The first automatic activation's members leave the field: each member's field object
    // (by auto name) loses state bit 31 and each member effect is finished and forgotten.
    void hideFirstFolderMembers();
    // Each member of the first automatic activation: its character's scene object gets the
    // high-level movement parameter of mode 0, key 66, with an empty value.
    void resetFirstFolderMembers();
    // Re-resolves the tables, then every automatic activation takes the database's count
    // value of its battle scene again.
    void refreshActivatedFolders();

    // ---- The territory folder (SceneDataSheetTerritory.cpp) ----
    // The first automatic activation is the player's territory folder: its territory is its
    // group id (the area key), its key the same. Refresh takes a descriptor of the ground she
    // stands on: on the folder's own key it takes the descriptor's names and weight and forgets
    // a next key, on another key that key becomes the next key. Moving on ends the folder at
    // once (it has popped nothing yet) and asks for a new one from the request. The followed
    // key and its keep flag are the key the player's territory follows. A territory is active
    // while a folder of it stands between its request and its battle's end (states 1..12);
    // its name is the folder's encounter name (kind 2), empty without one.
    // Requesting a folder from a descriptor makes the automatic activation of name and gives
    // it the descriptor (false when the request was refused, reported by the request).
    bool requestTerritoryFolder(const FixedName& name, const AutoActivateRequest& request,
                                const Layout::VireoLayoutInstanceDummySharedFolder& descriptor);
    void refreshTerritoryFolder(const Layout::VireoLayoutInstanceDummySharedFolder& descriptor);
    bool moveTerritoryFolderOn(const FixedName& name, const AutoActivateRequest& request,
                               const Layout::VireoLayoutInstanceDummySharedFolder& descriptor);
    void setFollowedKey(std::int32_t key, bool keep);
    std::int32_t followedKey() const { return followedKey_; }
    bool followedKeyKept() const { return followedKeep_; }
    bool isTerritoryActive(std::int32_t territory) const;
    FixedName territoryName(std::int32_t territory) const;
    // The automatic activation holding an entry named name (a popped enemy's field object), or null.
    AutoActivateInfo* findFolderByEntry(const FixedName& name) const;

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
    std::int64_t accumulatedTime = 0;
    float deathZoneWait = 0.0f;
    float lastPopPosition[4] = {0, 0, 0, 1};
    ISceneEncountControl* encounterControl = nullptr;  // borrowed from the field; null: none
    FixedName forcedTableName{};

    // ---- Map-block BG sets (SceneDataSheetMapBlock.cpp; game update thread) ----
    static constexpr std::int32_t kBlockBgSetCount = 768;
    // Clears every entry, then takes rows 0..n-1 of sheet (null: none): entry[bits 0..9 of
    // word 1] = the row's set name. A block index of 768 or more stops the program.
    void fillBlockBgSets(const ds::Datasheet* sheet);
    // The zone's own map-block sheet when it has one, else "r_mapblock" (null when neither).
    static const ds::Datasheet* selectMapBlockSheet();
    // The block's set name with the script-mode substitutions; empty for a block outside
    // 0..767 or without a set.
    FixedName getBlockBgSet(std::int32_t block) const;
    // Asks the BG loader for the player's block's set when it changed to a non-empty name.
    void requestBlockBgSet();
    // Texts of the loaded sheet (in memory only); null: no set.
    const char* blockBgSets[kBlockBgSetCount] = {};

    // ---- Search items (SceneDataSheetSearch.cpp; game update thread) ----
    static constexpr std::int32_t kSearchItemSlots = 8;
    static constexpr std::int32_t kSearchItemTable = 11;
    // One item of the row by weight among the slots still under their limits; false without
    // the table, for an absent row (reported) or when no slot can be drawn.
    bool drawSearchItem(const FixedName& name, FixedName* item, std::int32_t* slot);
    // The same with *item preset to "suka"; a drawn slot's take counter goes up by one (at
    // most 255).
    bool takeSearchItem(const FixedName& name, FixedName* item);
    // The item name of slot 0..7 of the row; empty when the row or the slot's record is absent.
    static FixedName searchItemName(const FixedName& name, std::int32_t slot);
    static FixedName searchItemName0(const FixedName& n) { return searchItemName(n, 0); }
    static FixedName searchItemName1(const FixedName& n) { return searchItemName(n, 1); }
    static FixedName searchItemName2(const FixedName& n) { return searchItemName(n, 2); }
    static FixedName searchItemName3(const FixedName& n) { return searchItemName(n, 3); }
    static FixedName searchItemName4(const FixedName& n) { return searchItemName(n, 4); }
    static FixedName searchItemName5(const FixedName& n) { return searchItemName(n, 5); }
    static FixedName searchItemName6(const FixedName& n) { return searchItemName(n, 6); }
    static FixedName searchItemName7(const FixedName& n) { return searchItemName(n, 7); }
    // The getter of slot 0..7 from the table they are registered in on first use; null outside.
    using SearchItemNameGetter = FixedName (*)(const FixedName& name);
    static SearchItemNameGetter searchItemNameGetter(std::int32_t slot);
    // What a slot's reference (row, column, index) names: the referenced record's text, ""
    // when it resolves to none. The data-sheet manager's string look-up unless replaced.
    using SearchItemResolver = const char* (*)(const void* row, std::int32_t column, std::int32_t index);
    static void setSearchItemResolver(SearchItemResolver resolver);  // null: the manager's

    // ---- Full-map layers and unmasking (SceneDataSheetFullMap.cpp; game update thread) ----
    struct FullMapCell {
        std::uint32_t words[3] = {};
        std::uint32_t index = 0;  // the cell's index in its layer
    };
    struct FullMapLayerInfo {
        static constexpr std::int32_t kMaskBytes = 128;
        std::uint8_t visited[kMaskBytes] = {};
        std::vector<FullMapCell> cells;
        std::uint16_t layerId = 0;
        std::uint16_t cellCount = 0;
        FullMapLayerInfo* linked = nullptr;
        bool zeroPitchSaid = false;  // a query of a layer with a 0 pitch is reported once
    };
    // One entry of a cell query: the cell's position and index, and its record in the info.
    struct MapCellEntry {
        float x = 0.0f, z = 0.0f;
        std::int32_t index = 0;
        FullMapCell* cell = nullptr;
    };
    struct MapCellList {
        static constexpr std::int32_t kMaxEntries = 1024;
        std::int32_t rows = 0;
        std::int32_t cellSize = 0;
        std::int32_t pitch = 0;
        std::int32_t count = 0;
        MapCellEntry entries[kMaxEntries];
    };
    // The layer's info, created when missing; null when the layout has no such layer. With
    // link, the linked layer's info is created too and the two are linked.
    FullMapLayerInfo* getLayerInfo(std::int32_t layerId, bool link);
    // The layer's cells around (x, z) nearest first, at most maxCount (and the list's size):
    // the whole layer for all or a width below the smallest normal float, else the
    // width x height rectangle centred on the point. A layer whose pitch or sub-pitch is 0
    // answers none (reported).
    void queryMapCells(std::int32_t layerId, float x, float z, float width, float height, MapCellList* out,
                       std::int32_t maxCount, bool all);
    // Unmasks the map-info boxes holding the position and the boxes linked to them. 0.
    std::int32_t unmaskAt(std::int32_t layerId, const float position[4]);
    // At the end of a map load: the saved masks of the second map number's layers.
    void restoreMapMasks();
    // Every bit of the layer's mask set (all) or cleared; the current layer's is saved.
    void setLayerMask(std::int32_t layerId, bool all);
    void clearLayerInfos();
    std::vector<std::unique_ptr<FullMapLayerInfo>> layerInfos;
    // The scene pack's "navimap" entry (NavimapFormat.txt): kept in currentNavimap(), whose
    // pictures are requested from the loader (the previous scene's released first).
    void readNavigationMap(const std::uint8_t* data, std::uint32_t size);
    std::int32_t currentLayerId = -1;

    // ---- Map deletion (SceneDataSheetMapDelete.cpp; the zone sequence's thread) ----
    static constexpr std::int32_t kDeleteDone = 4;
    static constexpr std::size_t kLayDeleteHeapSize = 100000;
    // One step of the deletion (0..3); *step advances, reaching 4 when done. 0 while step 2
    // waits for the layout memory, else 1.
    std::int32_t deleteMapStep(bool keep, std::int32_t* step);
    void deleteMap();
    bool layoutDeleteRefusedSaid = false;
    void* layDeleteHeap = nullptr;  // "lay-delete", held from step 1 to step 2
    // Unregisters the screen-environment authoring listener from the layout world (main thread).
    void stopScreenEnvListening();

private:
    void readConstants();
    const char* desDropRandom_ = "";
    std::int32_t followedKey_ = -1;
    bool followedKeep_ = false;
};

// The current data sheet: set by the resident initialiser after construction, cleared at
// termination; null outside.
SceneDataSheet* getCurrentDataSheet();
void setCurrentDataSheet(SceneDataSheet* sheet);
// A table of the current data sheet; null without a sheet or table.
inline const ds::Datasheet* getCurrentSheetTable(std::int32_t index) {
    const SceneDataSheet* sheet = getCurrentDataSheet();
    return sheet != nullptr ? sheet->getTable(index) : nullptr;
}

}  // namespace vireo::scene
