// What the player controller's frame, encounter step, spawn and release ask of their
// neighbours: the background's map-area boxes, the field root and its managers, the field
// camera, the scene and its data sheet with the territory folders, the database, the GUI and
// the layout memory space. One object answers all of it; the installed one reaches the real
// owners, and where an owner is not built its question answers "absent" (-1, false, empty)
// with one log line. Tests put a double in its place.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/field/EncountTables.h>
#include <app/common/field/PlayerController.h>

#include <cstddef>
#include <cstdint>

namespace vireo::scene::Layout {
class VireoLayoutInstanceDummySharedFolder;
}

namespace vireo::field {

// The scene data sheet's current territory folder, as the encounter step reads it.
struct TerritoryFolderView {
    std::int32_t state = 0;  // 4 or more settled, 12 safe
    std::int32_t territory = -1;
    std::int32_t key = -1;
    std::int32_t nextKey = -1;
    bool locked = false;
    float dwellSeconds = 0.0f;  // 100 when the folder's own conditions do not apply
};

using EncounterDescriptor = scene::Layout::VireoLayoutInstanceDummySharedFolder;

class PlayerFieldServices : public IPlayerMarker, public IAreaAttributeCast {
public:
    ~PlayerFieldServices() override = default;

    // ---- The frame ----
    // The map-area index of the block recorded in the field object's slot (-1 none) with its info.
    virtual std::int32_t mapAreaInfo(std::int32_t fieldObjectId, MapAreaInfo* out);
    // The background manager's map-area box of that index with its info; -1 (info empty) for
    // none, and said once when the boxes are not handed in.
    static std::int32_t areaBoxInfo(std::int32_t box, MapAreaInfo* out);
    virtual bool cameraPlayerMarker();  // the field camera's event-camera-used marker
    virtual bool isCurrentSceneCamera();
    virtual std::uint32_t fieldModeWord();
    virtual void postCommand174(std::int32_t flag, std::int32_t mask);
    virtual bool guiPlayerState();
    virtual bool playerMayAct() { return isPlayerOperationEnabled(); }
    virtual void markMapVisited(std::int32_t mapId);
    virtual std::int32_t navigationMapId();  // the map of the navigation map's first entry
    virtual void setNavigationMapId(std::int32_t mapId);
    // The daily-adjust resets when the map's kind or flags change, then the GUI's map id.
    virtual void onMapChanged(std::int32_t previousMapId, std::int32_t mapId);
    virtual void setCurrentAreaNames(const FixedName& areaName, const FixedName& mapName);
    virtual void setCurrentMapName(const FixedName& mapName);
    // The name of the current zone's resource slot; null when the zone has none.
    virtual const char* currentZoneSlotName();
    virtual void refreshAreaDisplay();
    virtual bool isEventRunning();
    virtual bool sceneFlag(std::int32_t flag);
    virtual bool isFieldIdle();
    virtual bool hasSafeActionCinemaScripts();
    virtual std::int32_t disableCounter();

    // ---- The encounter step ----
    virtual float frameMilliseconds();
    virtual bool hasLeftoverFldd();
    virtual bool objectPosition(std::int32_t sceneObject, float out[4]);
    // The nearest field enemy matching the filter (0 any, 32 not a plain mob); 100 when none.
    virtual float nearestEnemyDistance(std::int32_t filter, bool* hasAiContext);
    virtual void notifyNearestEnemy();  // its AI context's slot 36
    virtual const scene::SceneNpcTables* encounterTables();
    virtual const ds::Datasheet* encounterRecords();  // the battle-scene schedule sheet
    virtual FixedName encountAreaName(const scene::DatasheetElementBtEncountAreaAtr& entry);
    virtual bool scriptMode6();
    virtual EncountClock encounterClock();
    virtual void clearReasons();
    virtual void pushReason(std::int32_t code);
    virtual bool findFolder(TerritoryFolderView* out);
    virtual bool encountersOff();
    virtual void refreshFolder(const EncounterDescriptor& d);
    virtual void moveFolderOn(const EncounterDescriptor& d, std::int32_t territory);
    virtual void createFolder(const EncounterDescriptor& d, const FixedName& firstName);
    virtual bool followsPlayer();
    virtual void giveDescriptorNames(const EncounterDescriptor& d);
    virtual void setFollowedKey(std::int32_t key, bool keep);
    virtual bool isTerritoryActive(std::int32_t territory);
    virtual FixedName territoryName(std::int32_t territory);  // kind 2; empty when not found
    virtual void notifyTerritory(std::int32_t territory, const FixedName& name, bool enter);
    virtual void* allocateDescriptor(std::size_t size);  // the layout memory space; null on failure
    virtual void freeDescriptor(void* block);

    // ---- The marker and the layout collision ----
    void show(std::int32_t sceneObject) override;
    void hide() override;
    bool castSegment(const float start[3], const float end[3], std::uint32_t mask,
                     std::uint32_t flags) override;
    bool hitAttribute(const char* name, std::int32_t* value) override;

    // ---- Spawn and release ----
    virtual bool partyLeaderSpec(FixedName* spec);
    virtual std::int32_t createFieldObject(const FixedName& spec);
    virtual FixedName modelName(std::int32_t fieldObject);
    // The model's scene-data-sheet record packed word (five 7-bit values); false without one.
    virtual bool modelRecord(const FixedName& model, std::uint64_t* packed);
    virtual bool returnMatrix(float out[16]);       // the field's return bit and its matrix
    virtual bool entryMarkerMatrix(float out[16]);  // false (identity) unless a placement marker
    virtual void setFieldObjectMatrix(std::int32_t fieldObject, const float m[16]);
    virtual void resetFolderSelection();
    virtual void clearEncounterLock();
    virtual void createSceneObject(std::int32_t fieldObject, const float m[16], std::int32_t mode,
                                   std::uint32_t flags);
    virtual std::int32_t fetchSceneObject(std::int32_t fieldObject);
    virtual void activateFieldObject(std::int32_t fieldObject);
    virtual void storeReturnMatrix(const float m[16]);
    virtual void placeFieldObject(std::int32_t fieldObject);
    // The heroine's per-frame scene control: its control id, -1 on failure.
    virtual std::int32_t createObjectControl(const float m[16]);
    virtual void removeObjectControl(std::int32_t controlId);
    // The party leader's database character (the field object's) stands for the scene object.
    virtual void bindCharaHandle(std::int32_t fieldObject, std::int32_t sceneObject);
    virtual void bindObjectControl(std::int32_t fieldObject, std::int32_t controlId);
    virtual void setModelName(std::int32_t sceneObject, const FixedName& model);
    virtual void detachHeadControllers(std::int32_t sceneObject);
    virtual void releaseFieldObject(std::int32_t fieldObject);
    virtual void mountRiderExists();
    virtual void dropRide();
    // The field AI's registration of the player (radius, owner, priority); 0 when refused.
    virtual std::int32_t registerAiFactor(const float m[16], float radius, std::int32_t owner,
                                          std::int32_t priority);
    virtual void releaseAiFactor(std::int32_t id);

    // ---- The scene object's own movement and view ----
    virtual bool canMoveOnItsOwn(std::int32_t sceneObject);
    virtual std::int32_t movementMode(std::int32_t sceneObject);
    virtual bool hasActorMoveVectorA(std::int32_t sceneObject);
    virtual bool hasActorMoveVectorB(std::int32_t sceneObject);
    virtual bool isActorInView(std::int32_t sceneObject);

    // ---- The auto-save request ----
    virtual bool fieldStateBit(std::int32_t bit);
    virtual void setFieldStateBit(std::int32_t bit, bool on);
    virtual bool messageHasCurrentEntry();
    virtual bool applicationAllowsAutoSave();
    virtual void requestAutoSave();  // the scene data sheet's request of kind 6

private:
    const void* hitFace_ = nullptr;
    bool (*hitLookup_)(const void* face, const char* name, std::int32_t* value) = nullptr;
};

// The installed services (never null: the real owners' answers by default). Null restores
// them.
PlayerFieldServices& playerFieldServices();
void setPlayerFieldServices(PlayerFieldServices* services);

}  // namespace vireo::field
