/*
 * Answers the player controller's questions by passing each one to the singleton, scene call or
 * hook that holds the answer, looked up afresh on each call. When an owner is null the answer is a
 * neutral value such as -1, false, 0 or an empty name, and a question with no owner connected also
 * reports through absent(). The object's own state is just the face and lookup of the last segment
 * cast, so castSegment has to run before hitAttribute. Spawning builds up in steps:
 * createFieldObject gives an id, createSceneObject makes the scene object for it, and
 * bindObjectControl finds that object again through the same id.
 */
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerFieldServices.h>

#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/field/VehicleController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneEncountReasons.h>

#include <atomic>
#include <cstring>

namespace vireo::field {

namespace {
constexpr std::int32_t kStateFieldIdle = 3;  // the zone's idle field state
// This is a word index into the row, and the word there is an offset into the sheet's text, not
// the text itself.
constexpr std::uint32_t kAreaNameWord = 0;   // an encounter area row's name text (its cylinder name)

// Static storage keeps the reference from playerFieldServices() valid for callers when nothing is
// installed.
PlayerFieldServices gDefaults;
// A borrowed pointer that nothing here deletes. Whoever installs an object must keep it alive
// while it is installed and take it out before destroying it. The atomic covers the pointer alone,
// not the state of the object behind it.
std::atomic<PlayerFieldServices*> gInstalled{nullptr};

// The text names the owner that did not answer, not the calling method, so methods asking the same
// owner can share one text, as show() and hide() do.
void absent(const char* what) {
    api::sayAbsentOnce(what);
}

// The flat array is row by row: row 2 comes from m[8] to m[11]. fromMatrix uses the same order, so
// a matrix sent through both comes back unchanged; change one only together with the other.
void toMatrix(const float m[16], Varn::Kiva::Engine::Math::Matrix44* out) {
    for (int r = 0; r < 4; ++r) out->row[r] = {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
}
void fromMatrix(const Varn::Kiva::Engine::Math::Matrix44& in, float out[16]) {
    for (int r = 0; r < 4; ++r) {
        out[4 * r] = in.row[r].x;
        out[4 * r + 1] = in.row[r].y;
        out[4 * r + 2] = in.row[r].z;
        out[4 * r + 3] = in.row[r].w;
    }
}

// May be null, and the answer can differ from one call to the next, so each method tests it and
// none stores it.
scene::SceneDataSheet* sheet() {
    return scene::getCurrentDataSheet();
}

// The descriptor as the data sheet's automatic activation reads its area: the first name, the
// territory key as the area id, the weight and the extra word.
class DescriptorArea : public scene::ISceneEncountAreaSource {
public:
    // Keeps a reference, not a copy, so the descriptor has to outlive this adapter.
    explicit DescriptorArea(const EncounterDescriptor& d) : d_(d) {}
    FixedName name() override { return d_.descriptorName(1); }
    // The index is ignored: each vector asked for is (0, 0, 0, 1).
    void vector(std::int32_t, float out[4]) override {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
    }
    float multiplier() override { return d_.weight; }
    std::int32_t integer() override { return d_.extra; }
    std::int32_t areaId() override { return d_.territoryKey; }
    // The length comes from the descriptor's array, so that array must not grow past the four
    // floats out has room for.
    void shape(float out[4]) override { std::memcpy(out, d_.shape, sizeof d_.shape); }

private:
    const EncounterDescriptor& d_;
};
}  // namespace

// The pointer is loaded once into a local so that the null test and the dereference see the same
// value even if another object is installed in between.
PlayerFieldServices& playerFieldServices() {
    PlayerFieldServices* s = gInstalled.load();
    return s != nullptr ? *s : gDefaults;
}

// Only later lookups see the change; a reference taken earlier still points at the previous
// object.
void setPlayerFieldServices(PlayerFieldServices* services) {
    gInstalled.store(services);
}

// ---- The frame ----

std::int32_t PlayerFieldServices::mapAreaInfo(std::int32_t fieldObjectId, MapAreaInfo* out) {
    *out = MapAreaInfo{};
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    const FieldObject* record = objects != nullptr ? objects->getObject(fieldObjectId) : nullptr;
    // The info was reset before the lookup, so a caller that reads it after -1 finds empty values
    // and not those of an earlier call.
    if (record == nullptr) return -1;
    // The box index is the eleven bits from bit 16 up, 0 to 2047: a packed word of 0x00050003
    // gives box 5. The mask means this path never passes a negative index.
    return areaBoxInfo(std::int32_t((record->packed >> 16) & 0x7ffu), out);
}

std::int32_t PlayerFieldServices::areaBoxInfo(std::int32_t box, MapAreaInfo* out) {
    *out = MapAreaInfo{};
    using Varn::Kiva::Engine::Lay::Calyra::LayoutHelper;
    // Separates having no box source at all, which is logged, from an index that has no box, which
    // is an ordinary -1 without a log line.
    if (!LayoutHelper::hasInstanceInfoSource()) {
        absent("the background manager's map-area boxes");
        return -1;
    }
    LayoutHelper::MapAreaBoxInfo info;
    // The sign test comes first so that a negative index never reaches the helper; it matters for
    // direct callers of this static method.
    if (box < 0 || LayoutHelper::getInstanceInfo(box, &info) < 0) return -1;
    // strnlen stops at the array's size, so a name that fills the whole array without a terminator
    // is not read past its end. The other two names are bounded the same way.
    out->areaName = FixedName::fromText(info.areaName, strnlen(info.areaName, sizeof info.areaName));
    out->mapName = FixedName::fromText(info.mapName, strnlen(info.mapName, sizeof info.mapName));
    out->mapId = info.mapId;
    out->subIndex = info.subIndex;
    out->recordsVisit = info.recordsVisit;
    out->instanceName =
        FixedName::fromText(info.instanceName, strnlen(info.instanceName, sizeof info.instanceName));
    // Success returns the index itself, and box 0 is a valid one, so callers must test for a
    // negative result and not for zero.
    return box;
}

bool PlayerFieldServices::cameraPlayerMarker() {
    FieldCameraController* c = FieldCameraController::getInstance();
    return c != nullptr && c->isEventCameraUsed();
}

bool PlayerFieldServices::isCurrentSceneCamera() {
    FieldCameraController* c = FieldCameraController::getInstance();
    return c != nullptr && c->isCurrentSceneCamera();
}

// 0 is also the answer without a field interface, so a caller cannot tell that case from a mode
// word that really is 0.
std::uint32_t PlayerFieldServices::fieldModeWord() {
    const FieldInterface* root = FieldInterface::getInstance();
    return root != nullptr ? root->getModeWord() : 0;
}

void PlayerFieldServices::postCommand174(std::int32_t flag, std::int32_t mask) {
    scene::api::PostCommand174(flag, mask);
}

bool PlayerFieldServices::guiPlayerState() {
    absent("the GUI's player-state query");
    return false;
}

void PlayerFieldServices::markMapVisited(std::int32_t) {
    absent("the database's map visits");
}

// Gives -1 while there is no field interface. setNavigationMapId drops its value in that same
// state, so a read straight after a write can still give -1.
std::int32_t PlayerFieldServices::navigationMapId() {
    FieldInterface* root = FieldInterface::getInstance();
    return root != nullptr ? root->navigationMap().playerEntry().mapId : -1;
}

void PlayerFieldServices::setNavigationMapId(std::int32_t mapId) {
    if (FieldInterface* root = FieldInterface::getInstance()) root->navigationMap().setPlayerMap(mapId);
}
void PlayerFieldServices::onMapChanged(std::int32_t, std::int32_t) {
    absent("the daily adjusts and the GUI's map id");
}
void PlayerFieldServices::setCurrentAreaNames(const FixedName&, const FixedName&) {
    absent("the database's current area names");
}
void PlayerFieldServices::setCurrentMapName(const FixedName&) {
    absent("the database's current area names");
}

// Null reads the same as a zone without a slot, so callers need their null test in either case.
const char* PlayerFieldServices::currentZoneSlotName() {
    absent("the zone's resource slots");
    return nullptr;
}

void PlayerFieldServices::refreshAreaDisplay() {
    absent("the message manager's area display");
}

bool PlayerFieldServices::isEventRunning() {
    const FieldInterface* root = FieldInterface::getInstance();
    return root != nullptr && root->getStateBit(FieldInterface::kStateEventRunning);
}

bool PlayerFieldServices::sceneFlag(std::int32_t flag) {
    // The scene API reads the scene without a test; the field may run a frame before it exists.
    return scene::Scene::getInstance() != nullptr && scene::api::TestSceneFlag(flag);
}

bool PlayerFieldServices::isFieldIdle() {
    // Taken as a copy, so the function tested on the next line is the same one that is called
    // below, even if the hooks are replaced meanwhile.
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (!hooks.zoneState) {
        absent("the zone's state");
        return false;
    }
    // An exact match, not a threshold: states 2 and 4 both answer false.
    return hooks.zoneState() == kStateFieldIdle;
}

bool PlayerFieldServices::hasSafeActionCinemaScripts() {
    FieldObjectManager* m = FieldObjectManager::getInstance();
    return m != nullptr && m->getSafeActionCinemaScriptCount() > 0;
}

std::int32_t PlayerFieldServices::disableCounter() {
    const FieldInterface* root = FieldInterface::getInstance();
    return root != nullptr ? root->getDisableCounter() : 0;
}

// ---- The encounter step ----

float PlayerFieldServices::frameMilliseconds() {
    // Without a scene the frame lasts 0 ms, so a timer that adds this value up stands still.
    const scene::Scene* s = scene::Scene::getInstance();
    return s != nullptr ? float(s->frameMs()) : 0.0f;
}

bool PlayerFieldServices::hasLeftoverFldd() {
    absent("the field object manager's fldd objects");
    return false;
}

// out is written only on success; after false it still holds whatever the caller had there. The
// fourth component is set to 1, which marks a point rather than a direction.
bool PlayerFieldServices::objectPosition(std::int32_t sceneObject, float out[4]) {
    if (sceneObject == -1) return false;
    Varn::Kiva::Engine::Math::Vector v;
    if (!scene::api::GetObjectPosition(sceneObject, &v)) return false;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 1.0f;
    return true;
}

// The field's enemies are its symbols, none of them a plain mob, so every filter takes them
// all; they run no field AI. The distance is the last encounter update's, 100 without one.
float PlayerFieldServices::nearestEnemyDistance(std::int32_t, bool* hasAiContext) {
    // The flag is optional for the caller, and when asked for it is set to false whatever the
    // search finds.
    if (hasAiContext) *hasAiContext = false;
    const FieldObjectManager* objects = FieldObjectManager::getInstance();
    std::int32_t id = -1;
    const float distance = objects != nullptr ? objects->nearestEnemy(&id) : 0.0f;
    // The id decides, not the distance: without a manager the distance is 0, which would otherwise
    // read as an enemy standing on the player. With id -1 the result is 100.
    return id >= 0 ? distance : 100.0f;
}

// Does nothing, in keeping with nearestEnemyDistance, which never reports an AI context that could
// be notified.
void PlayerFieldServices::notifyNearestEnemy() {}

// The address comes from the current sheet, so ask again when it is needed instead of keeping it
// across a sheet change.
const scene::SceneNpcTables* PlayerFieldServices::encounterTables() {
    const scene::SceneDataSheet* s = sheet();
    if (s == nullptr) absent("the scene data sheet's encounter tables");
    return s != nullptr ? &s->npcs() : nullptr;
}

const ds::Datasheet* PlayerFieldServices::encounterRecords() {
    const scene::SceneDataSheet* s = sheet();
    return s != nullptr ? s->getTable(scene::SceneDataSheet::kTableBtSceneSchedule) : nullptr;
}

FixedName PlayerFieldServices::encountAreaName(const scene::DatasheetElementBtEncountAreaAtr& entry) {
    const scene::SceneDataSheet* s = sheet();
    const ds::Datasheet* areas =
        s != nullptr ? s->getTable(scene::SceneDataSheet::kTableEncountAtr) : nullptr;
    // The row must lie in the current sheet's area table. Without the contains() test a row kept
    // from another sheet would be read, and its text offset would be applied to the wrong table.
    if (areas == nullptr || entry.row == nullptr || !areas->contains(entry.row)) return FixedName{};
    const std::uint32_t offset = ds::readRecordWord(entry.row, kAreaNameWord);
    // Offset 0 stands for no name, so it is turned into an empty name and never looked up as text.
    return offset == 0 ? FixedName{} : FixedName::fromText(areas->text(offset));
}

// An unset hook counts as not being in the mode, and no log line is written for it.
bool PlayerFieldServices::scriptMode6() {
    const scene::MapServiceHooks& hooks = scene::mapServiceHooks();
    return hooks.isScriptMode6 != nullptr && hooks.isScriptMode6();
}

EncountClock PlayerFieldServices::encounterClock() {
    return currentEncountClock();
}
// The list belongs to the scene and not to this object, so clearing it also drops codes that were
// pushed from elsewhere.
void PlayerFieldServices::clearReasons() {
    scene::encountReasons().clear();
}
void PlayerFieldServices::pushReason(std::int32_t code) {
    scene::encountReasons().push(code);
}

bool PlayerFieldServices::findFolder(TerritoryFolderView* out) {
    const scene::SceneDataSheet* s = sheet();
    // followsPlayer and giveDescriptorNames look up with the same default name, so all three speak
    // of the same record.
    const scene::AutoActivateInfo* record = s != nullptr ? s->findAutoActivation(FixedName{}) : nullptr;
    // out is left untouched here; it is reset only once a record has been found.
    if (record == nullptr) return false;
    *out = TerritoryFolderView{};
    out->state = record->state;
    // Territory and key both come from the record's group id, and only nextKey can differ. A group
    // id of 12 with a next key of 15 gives territory 12, key 12, nextKey 15.
    out->territory = record->groupId;
    out->key = record->groupId;
    out->nextKey = record->nextKey;
    out->locked = record->locked;
    out->dwellSeconds = record->getPopSeconds();
    return true;
}

// Either switch at 0 is enough to turn encounters off. Without a sheet the answer is false, so
// callers must not read false as proof that a sheet exists.
bool PlayerFieldServices::encountersOff() {
    const scene::SceneDataSheet* s = sheet();
    return s != nullptr && (s->enableSwitch1 == 0 || s->enableSwitch2 == 0);
}

void PlayerFieldServices::refreshFolder(const EncounterDescriptor& d) {
    if (scene::SceneDataSheet* s = sheet()) s->refreshTerritoryFolder(d);
}

namespace {
// The request's area is the descriptor's, alive for as long as the sheet reads it.
template <typename Send>
void sendFolderRequest(const EncounterDescriptor& d, Send send) {
    // Lives on this stack frame while the request holds its bare address, so send must be done
    // with the request before it returns. A request stored for later would point at a dead object.
    DescriptorArea area(d);
    scene::AutoActivateRequest request;
    request.areaKey = d.territoryKey;
    request.source = &area;
    send(request);
}
}  // namespace

// The folder name is the descriptor's own first name, whereas createFolder takes it from its
// caller. The territory argument is not used, because the request already carries the descriptor's
// key.
void PlayerFieldServices::moveFolderOn(const EncounterDescriptor& d, std::int32_t) {
    scene::SceneDataSheet* s = sheet();
    if (s == nullptr) return;
    sendFolderRequest(
        d, [&](const scene::AutoActivateRequest& r) { s->moveTerritoryFolderOn(d.descriptorName(1), r, d); });
}

void PlayerFieldServices::createFolder(const EncounterDescriptor& d, const FixedName& firstName) {
    scene::SceneDataSheet* s = sheet();
    if (s == nullptr) return;
    sendFolderRequest(
        d, [&](const scene::AutoActivateRequest& r) { s->requestTerritoryFolder(firstName, r, d); });
}

// While it holds a folder the sheet follows the ground she stands on each frame: ground that
// offers no encounter (no encounter name) leaves no next key, other ground refreshes the folder,
// so that a territory she walks into after leaving the folder's is the next key it moves on to.
bool PlayerFieldServices::followsPlayer() {
    const scene::SceneDataSheet* s = sheet();
    return s != nullptr && s->findAutoActivation(FixedName{}) != nullptr;
}
void PlayerFieldServices::giveDescriptorNames(const EncounterDescriptor& d) {
    scene::SceneDataSheet* s = sheet();
    // Not const, unlike the lookup in followsPlayer, because the record's next key is changed in
    // place below.
    scene::AutoActivateInfo* folder = s != nullptr ? s->findAutoActivation(FixedName{}) : nullptr;
    if (folder == nullptr) return;
    // With a folder whose next key is 15, ground with an empty sixth name sets it to -1, and
    // findFolder then shows -1 as well. The folder's own key and state are not touched here.
    if (d.descriptorName(6).isEmpty())
        folder->nextKey = -1;
    else
        s->refreshTerritoryFolder(d);
}
void PlayerFieldServices::setFollowedKey(std::int32_t key, bool keep) {
    if (scene::SceneDataSheet* s = sheet()) s->setFollowedKey(key, keep);
}

bool PlayerFieldServices::isTerritoryActive(std::int32_t territory) {
    const scene::SceneDataSheet* s = sheet();
    return s != nullptr && s->isTerritoryActive(territory);
}

// An empty name also covers the case of no current sheet.
FixedName PlayerFieldServices::territoryName(std::int32_t territory) {
    const scene::SceneDataSheet* s = sheet();
    return s != nullptr ? s->territoryName(territory) : FixedName{};
}
void PlayerFieldServices::notifyTerritory(std::int32_t, const FixedName&, bool) {
    absent("the field root's territory notices");
}

// Returns raw memory: no constructor runs, so the caller has to build the descriptor in place
// after testing for null.
void* PlayerFieldServices::allocateDescriptor(std::size_t size) {
    return Varn::Kiva::Engine::Lay::Calyra::LayMemorySpace::Allocate(
        size, Varn::Kiva::Engine::Memory::MakeTag("Vireo.Field.PlayerController"));
}

// Takes only blocks from allocateDescriptor, since both sides use the same memory space. The
// descriptor's destructor is not run here, so that has to happen before this call.
void PlayerFieldServices::freeDescriptor(void* block) {
    Varn::Kiva::Engine::Lay::Calyra::LayMemorySpace::Free(block);
}

// ---- The marker and the layout collision ----

void PlayerFieldServices::show(std::int32_t) {
    absent("the GUI's player marker");
}
void PlayerFieldServices::hide() {
    absent("the GUI's player marker");
}

bool PlayerFieldServices::castSegment(const float start[3], const float end[3], std::uint32_t,
                                      std::uint32_t flags) {
    // The old hit is cleared before anything can fail, so that after a miss hitAttribute answers
    // false instead of reporting on the face of an earlier cast.
    hitFace_ = nullptr;
    hitLookup_ = nullptr;
    const scene::MapServiceHooks& hooks = scene::mapServiceHooks();
    if (hooks.castLayoutSegment == nullptr) {
        absent("the layout collision");
        return false;
    }
    const float from[4] = {start[0], start[1], start[2], 1.0f};
    const float to[4] = {end[0], end[1], end[2], 1.0f};
    scene::LayoutCollisionHit hit;
    // A segment that strikes a face without attributes also counts as a miss, because there would
    // be nothing for hitAttribute to look up.
    if (!hooks.castLayoutSegment(from, to, flags, &hit) || !hit.hasAttributes || hit.attribute == nullptr)
        return false;
    // Face and lookup are stored together and belong to each other. They hold until the next cast
    // on this object, whatever its result.
    hitFace_ = hit.face;
    hitLookup_ = hit.attribute;
    return true;
}

// Asks about the face of the latest successful cast. Without one the lookup is null, the answer is
// false and value is left as it was.
bool PlayerFieldServices::hitAttribute(const char* name, std::int32_t* value) {
    return hitLookup_ != nullptr && hitLookup_(hitFace_, name, value);
}

// ---- Spawn and release ----

bool PlayerFieldServices::partyLeaderSpec(FixedName* spec) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    // The party record's name is the party's map-history key, not a character.
    if (!hooks.partyLeaderSpec) {
        absent("the database's party leader");
        return false;
    }
    *spec = hooks.partyLeaderSpec();
    // A hook that gives an empty name also means no leader. In that case spec has been overwritten
    // with the empty name, while without the hook it is left alone.
    return !spec->isEmpty();
}

// The result is a field object id, not a scene handle; fetchSceneObject turns the one into the
// other. It is -1 without a manager, and then no kind bits are set.
std::int32_t PlayerFieldServices::createFieldObject(const FixedName& spec) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    const std::int32_t id = objects != nullptr ? objects->createObject(spec, spec, 0) : -1;
    // The heroine's object is the player's: her scene actor takes the player's role from it.
    if (FieldObject* object = id >= 0 ? objects->getObject(id) : nullptr)
        object->setKindBits(FieldObjectManager::kKindPlayer);
    return id;
}

// The empty name is one that setModelName ignores, so passing this answer on leaves the actor's
// name alone.
FixedName PlayerFieldServices::modelName(std::int32_t) {
    absent("the character's model name");
    return FixedName{};
}

bool PlayerFieldServices::modelRecord(const FixedName&, std::uint64_t*) {
    absent("the scene data sheet's model table");
    return false;
}

bool PlayerFieldServices::returnMatrix(float out[16]) {
    const FieldInterface* root = FieldInterface::getInstance();
    // The flag decides whether the stored matrix counts, so a matrix alone is not enough. On
    // false, out is not written and the caller needs its own fallback.
    if (root == nullptr || !root->getFlag(FieldInterface::kFlagStartMatrix)) return false;
    const FieldInterface::Matrix44 m = root->startMatrix();
    fromMatrix(m, out);
    return true;
}

bool PlayerFieldServices::entryMarkerMatrix(float out[16]) {
    FieldInterface* root = FieldInterface::getInstance();
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    const std::int32_t index = root != nullptr ? root->partyHolder().markerIndex() : -1;
    if (index < 0 || !hooks.markerMatrices) return false;
    // The hook is handed room for three matrices, so the array must keep that size even though
    // only the first is used.
    Varn::Kiva::Engine::Math::Matrix44 m[3];
    if (!hooks.markerMatrices(index, m)) return false;
    fromMatrix(m[0], out);
    return true;
}

void PlayerFieldServices::setFieldObjectMatrix(std::int32_t, const float*) {
    absent("the field objects' matrices");
}
void PlayerFieldServices::resetFolderSelection() {
    absent("the territory folders' selection");
}
// The scene's second movement-pause byte, which only the player's spawn takes off; the first
// one follows the encounter flag and stays as it is.
void PlayerFieldServices::clearEncounterLock() {
    scene::api::SetSceneByteFlagB(0);
}
// The field object's database character makes the scene object; it stands at the spawn matrix.
void PlayerFieldServices::createSceneObject(std::int32_t fieldObject, const float* m, std::int32_t,
                                            std::uint32_t flags) {
    const std::int32_t handle = api::SpawnObject(fieldObject, flags);
    // A null matrix is allowed: the object is still spawned, only not placed. The handle is not
    // returned, so callers get it through fetchSceneObject.
    if (handle == -1 || m == nullptr) return;
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    toMatrix(m, &matrix);
    scene::api::SetObjectMatrix(handle, matrix, 0);
}

// Translates a field object id into its scene handle. -1 comes back when there is no manager or no
// record for the id.
std::int32_t PlayerFieldServices::fetchSceneObject(std::int32_t fieldObject) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    const FieldObject* record = objects != nullptr ? objects->getObject(fieldObject) : nullptr;
    return record != nullptr ? record->sceneHandle : -1;
}

void PlayerFieldServices::activateFieldObject(std::int32_t fieldObject) {
    api::ActivateFieldChara(fieldObject, 0);
}

// Writes the same start matrix that returnMatrix reads back. Without a field interface the matrix
// is dropped silently.
void PlayerFieldServices::storeReturnMatrix(const float m[16]) {
    FieldInterface* root = FieldInterface::getInstance();
    if (root == nullptr) return;
    FieldInterface::Matrix44 matrix;
    toMatrix(m, &matrix);
    root->setStartMatrix(matrix, false);
}

void PlayerFieldServices::placeFieldObject(std::int32_t) {
    absent("the field objects' placement");
}

// The returned control id is the value that bindObjectControl and removeObjectControl expect.
std::int32_t PlayerFieldServices::createObjectControl(const float m[16]) {
    // The control owns its listener, the dismount control.
    return createPlayerObjectController(m, new VehicleController());
}

void PlayerFieldServices::removeObjectControl(std::int32_t controlId) {
    if (scene::Scene* s = scene::Scene::getInstance()) s->removeControlSlot(controlId);
}
void PlayerFieldServices::bindCharaHandle(std::int32_t, std::int32_t) {
    absent("the database's character handles");
}
// The heroine's control runs on her scene object in the group whose frame pass calls a
// control's update and whose closing pass calls its late update. Her object also gets a move
// control (command 49), since the stick's walks and stops are move-control commands.
void PlayerFieldServices::bindObjectControl(std::int32_t fieldObject, std::int32_t controlId) {
    constexpr std::int32_t kPlayerControlGroup = 2;
    constexpr std::int32_t kCommandMoveControl = 49;
    const std::int32_t handle = fetchSceneObject(fieldObject);
    // Both earlier steps must have worked: the field object needs a scene handle and the control a
    // valid id. If either is -1, neither the control nor the move control is set up, so the object
    // is never left with just one of them.
    if (handle == -1 || controlId == -1) return;
    scene::api::SetObjectParent(handle, controlId, kPlayerControlGroup, -1);
    scene::api::PostCommand(handle, kCommandMoveControl, "PlayerFieldServices::bindObjectControl", 1);
}
// The actor's main model takes the name its props are named after; without a known model the
// actor keeps the name it was made with.
void PlayerFieldServices::setModelName(std::int32_t sceneObject, const FixedName& model) {
    if (sceneObject == -1 || model.isEmpty()) return;
    scene::api::SetActorModelName(sceneObject, model, 0);
}
void PlayerFieldServices::detachHeadControllers(std::int32_t) {
    absent("the actors' joint controllers");
}

void PlayerFieldServices::releaseFieldObject(std::int32_t fieldObject) {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) objects->deleteObject(fieldObject);
}

void PlayerFieldServices::mountRiderExists() {
    absent("the mount manager");
}
void PlayerFieldServices::dropRide() {
    absent("the mount manager");
}

std::int32_t PlayerFieldServices::registerAiFactor(const float m[16], float radius, std::int32_t owner,
                                                   std::int32_t priority) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (objects == nullptr) return 0;
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    toMatrix(m, &matrix);
    // The priority is cut to its low 16 bits, so 65537 becomes 1 and -1 becomes 65535; callers
    // should stay within 0 to 65535. The id is unsigned in the manager and signed here, and
    // releaseAiFactor casts it back to the same value.
    return std::int32_t(objects->aiFactors().createFactor(0, nullptr, matrix, radius, owner,
                                                          std::uint16_t(priority), 0, 0, 0));
}

void PlayerFieldServices::releaseAiFactor(std::int32_t id) {
    if (FieldObjectManager* objects = FieldObjectManager::getInstance())
        objects->aiFactors().releaseFactor(std::uint32_t(id));
}

bool PlayerFieldServices::fieldStateBit(std::int32_t bit) {
    const FieldInterface* root = FieldInterface::getInstance();
    return root != nullptr && root->getStateBit(bit);
}

// Without a field interface the change is lost, and fieldStateBit answers false for each bit in
// that state.
void PlayerFieldServices::setFieldStateBit(std::int32_t bit, bool on) {
    if (FieldInterface* root = FieldInterface::getInstance()) root->setStateBit(bit, on);
}

bool PlayerFieldServices::messageHasCurrentEntry() {
    absent("the message manager's current entry");
    return false;
}

bool PlayerFieldServices::applicationAllowsAutoSave() {
    absent("the application's auto-save flag");
    return false;
}

void PlayerFieldServices::requestAutoSave() {
    absent("the scene data sheet's auto-save request");
}

bool PlayerFieldServices::canMoveOnItsOwn(std::int32_t) {
    absent("the scene objects' own movement");
    return false;
}

// The same mode for each object, and unlike the neighbouring questions it writes no log line.
std::int32_t PlayerFieldServices::movementMode(std::int32_t) {
    return 0;
}

bool PlayerFieldServices::hasActorMoveVectorA(std::int32_t) {
    absent("the actors' move vectors");
    return false;
}

bool PlayerFieldServices::hasActorMoveVectorB(std::int32_t) {
    absent("the actors' move vectors");
    return false;
}

bool PlayerFieldServices::isActorInView(std::int32_t) {
    absent("the scene's view test of actors");
    return false;
}

}  // namespace vireo::field
