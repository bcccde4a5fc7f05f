// The population world's object NPCs: the field's props and treasures spawned from the object
// set of the current map set, with their bodies made here as the mission NPCs' are.
#include <app/common/GameMain/field/GameMissionNpcWorld.h>

#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

using field::ai::ObjectNpc;
using Varn::Kiva::Engine::Math::Matrix44;

namespace {

constexpr std::int32_t kObjects = field::ai::MissionNpcManager::kObjectNpcs;
// A definition row: spec (word 0), default style (1), lifetime (2), name (3), treasure (4),
// index and kind (5).
constexpr std::uint32_t kSpecWord = 0, kStyleWord = 1, kTreasureWord = 4;
// The index is the low 16 bits of word 5 and the kind the 3 bits above them: 0x0002000C reads as
// index 12, kind 2.
constexpr field::ai::PackedField kIndexField{5, 0, 16}, kKindField{5, 16, 3};
// Both parts of the lifetime share word 2: 0x3C2 reads as 2 hours (low 5 bits) and 30 minutes (the
// next 6).
constexpr field::ai::PackedField kLifeHourField{2, 0, 5}, kLifeMinuteField{2, 5, 6};
constexpr std::uint32_t kUnderOperation = 1u << 1;
// The look takes bits 2 to 6 of runBits, a mask of 0x7C, just above the under-operation bit. With
// runBits 0x2E the object is under operation and its look is 11.
constexpr std::uint32_t kLookShift = 2, kLookBits = 0x1Fu << kLookShift;

// The nodes the field's NPC sound pool lent the objects, by the number handed out; null free.
field::FieldNpcSeManager::Node* gSoundNodes[kObjects] = {};

// The pool still holding a lent node: the field's start clears the pool, and with it every
// node lent before; null for those.
field::FieldNpcSeManager* soundPoolHolding(const field::FieldNpcSeManager::Node* node) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (node == nullptr || objects == nullptr || !objects->npcSounds().isActive(node)) return nullptr;
    return &objects->npcSounds();
}

// The objects whose activation waits for their spec's resources, and the spec each body asked.
bool gObjectWaiting[kObjects] = {};
// An empty name means the slot holds no resources. Each slot holds at most one spec, so every hold
// is matched by one drop.
FixedName gObjectSpecs[kObjects];

// The entry belongs to the current scene sheet, so it is looked up anew on each call and not kept.
// Null without a sheet or for a row outside the table, which lets callers pass an unchecked row.
scene::DatasheetElementFaObjDef* objectRow(std::int32_t row) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (sheet == nullptr || row < 0 || row >= scene::SceneNpcTables::kFaObjCount) return nullptr;
    return &sheet->npcs().faObjs[row];
}

const std::uint8_t* definitionRow(const FixedName& name) {
    const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableFaoDef);
    return sheet != nullptr && !name.isEmpty() ? sheet->findRecord(name) : nullptr;
}

// The id is written even when nothing is found, as -1; the result is null then.
field::FieldObject* objectNamed(const FixedName& name, std::int32_t* id = nullptr) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t found = objects != nullptr && !name.isEmpty() ? objects->findObjectId(name) : -1;
    if (id != nullptr) *id = found;
    return found >= 0 ? objects->getObject(found) : nullptr;
}

// The body's resources are given back once for each spec it asked for.
void releaseObjectSpec(std::int32_t index) {
    // The name is cleared after the drop, so a second release of the slot cannot give the same
    // spec back twice. The index is not checked here: callers keep it within kObjects.
    FixedName& asked = gObjectSpecs[index];
    dropPopulationSpec(asked);
    asked = FixedName{};
    gObjectWaiting[index] = false;
}

// The scene object goes first, while the id still names a field object; deleting the field object
// first would leave the id with nothing behind it.
void deleteObjectBody(const FixedName& name) {
    std::int32_t id = -1;
    if (objectNamed(name, &id) == nullptr) return;
    field::api::DestroyObjectSceneObject(id);
    field::FieldObjectManager::getInstance()->deleteObject(id);
}

// The object's field object, made (or made again) for its current spec; its resources asked.
bool makeObjectBody(const ObjectNpc& npc) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || npc.index < 0 || npc.index >= kObjects || npc.name.isEmpty() || npc.specName.isEmpty())
        return false;
    field::FieldObject* object = objectNamed(npc.name);
    // A field object is made for one spec, so a changed spec needs a new object under the same
    // name.
    if (object != nullptr && !(object->charaName == npc.specName)) {
        deleteObjectBody(npc.name);
        object = nullptr;
    }
    if (object == nullptr && objects->createObject(npc.name, npc.specName, 0) < 0) {
        debugPrintf("[Population] %.16s: no field object for spec %.16s\n", npc.name.c_str(), npc.specName.c_str());
        return false;
    }
    // A body kept through a reset has given its resources back: it asks for them again.
    FixedName& asked = gObjectSpecs[npc.index];
    // Calls repeat for the same object, from set-up and again from activation; returning here
    // keeps them from holding the spec a second time.
    if (asked == npc.specName) return true;
    dropPopulationSpec(asked);
    holdPopulationSpec(npc.specName);
    asked = npc.specName;
    return true;
}

// Searches the active objects before the pending ones, so an object is found whichever list it is
// in. The pointer is to the manager's own list node.
const ObjectNpc* objectNpcNamed(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || name.isEmpty()) return nullptr;
    const field::ai::MissionNpcManager& npcs = objects->missionNpcs();
    for (const field::ai::ObjectNpcList* list : {&npcs.activeObjects(), &npcs.pendingObjects()})
        for (const ObjectNpc* n = list->head; n != nullptr; n = n->next)
            if (n->name == name) return n;
    return nullptr;
}

}  // namespace

FixedName GameMissionNpcWorld::backgroundName() {
    loader::BgLoader* bg = loader::getBgLoader();
    loader::MapSetRow row{};
    FixedName name;
    return bg != nullptr && bg->getCurrentMapSetRow(&row, &name) ? name : FixedName{};
}

// Resident is always answered false; the row is null when the background is empty or has no object
// set.
const std::uint8_t* GameMissionNpcWorld::findObjectSet(const FixedName& background, bool* resident) {
    *resident = false;
    const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableFaoList);
    return sheet != nullptr && !background.isEmpty() ? sheet->findRecord(background) : nullptr;
}

// Fills the definition from two sources: the data row gives the spec, default style and kind, the
// scene's object table the look and style schedule. Nothing is written to out unless both agree.
bool GameMissionNpcWorld::findObjectDefinition(const FixedName& name, field::ai::ObjectDefinition* out) {
    const std::uint8_t* row = definitionRow(name);
    if (row == nullptr) return false;
    const std::int32_t index = std::int32_t(field::ai::readPackedField(row, kIndexField));
    const scene::DatasheetElementFaObjDef* entry = objectRow(index);
    // A row the object table does not hold under its index is no definition of this map.
    if (entry == nullptr || entry->row != row) {
        debugPrintf("[Population] object %.16s: the object table holds no row %d for it\n", name.c_str(), index);
        return false;
    }
    out->row = index;
    out->look = std::int32_t((entry->runBits & kLookBits) >> kLookShift);
    out->spec = field::ai::copyNameColumn(row, kSpecWord);
    out->defaultStyle = field::ai::copyNameColumn(row, kStyleWord);
    out->rowName = name;
    out->kind = std::int32_t(field::ai::readPackedField(row, kKindField));
    out->styleSchedule = entry->scheduleRow;
    return true;
}

// The length comes from the definition row and the start from the table entry. On false the three
// outputs are left untouched, so the caller must test the result before reading them.
bool GameMissionNpcWorld::objectLifetime(std::int32_t row, std::uint32_t* hours, std::uint32_t* minutes,
                                         std::int64_t* startTicks) {
    const scene::DatasheetElementFaObjDef* entry = objectRow(row);
    if (entry == nullptr || entry->row == nullptr || entry->runFlag == 0) return false;
    *hours = field::ai::readPackedField(entry->row, kLifeHourField);
    *minutes = field::ai::readPackedField(entry->row, kLifeMinuteField);
    *startTicks = std::int64_t(entry->runValue);
    return true;
}

// Only the flag is cleared: the start value stays in the entry, but objectLifetime no longer
// reports it.
void GameMissionNpcWorld::stopObjectTimer(std::int32_t row) {
    if (scene::DatasheetElementFaObjDef* entry = objectRow(row)) entry->runFlag = 0;
}

// Either timer is enough: the table row's own or the dropped item's. A null item or a row outside
// the table counts as not running.
bool GameMissionNpcWorld::isObjectTimerRunning(std::int32_t row, const field::ai::DropItem* item) {
    const scene::DatasheetElementFaObjDef* entry = objectRow(row);
    return (entry != nullptr && entry->runFlag != 0) || (item != nullptr && item->timer != 0);
}

bool GameMissionNpcWorld::isObjectRowUnderOperation(std::int32_t row) {
    const scene::DatasheetElementFaObjDef* entry = objectRow(row);
    return entry != nullptr && (entry->runBits & kUnderOperation) != 0;
}

// An empty or unknown name clears the schedule the object had before.
void GameMissionNpcWorld::takeStyleSchedule(ObjectNpc& npc, const FixedName& name) {
    const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableFaoSchedule);
    npc.styleSchedule = sheet != nullptr && !name.isEmpty() ? sheet->findRecord(name) : nullptr;
}

void GameMissionNpcWorld::playActorMotion(std::int32_t handle, std::int32_t motion) {
    if (handle >= 0) scene::api::PlayActorMotion(handle, motion, 0, 0);
}

const std::uint8_t* GameMissionNpcWorld::findStyleRow(const FixedName& style) {
    const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableFaoStyle);
    return sheet != nullptr && !style.isEmpty() ? sheet->findRecord(style) : nullptr;
}

// A missing row answers 0, the same as a row whose look is 0.
std::int32_t GameMissionNpcWorld::objectRowLook(std::int32_t row) {
    const scene::DatasheetElementFaObjDef* entry = objectRow(row);
    return entry != nullptr ? std::int32_t((entry->runBits & kLookBits) >> kLookShift) : 0;
}

// The other run bits are kept, and a look above 31 loses its high bits. With runBits 0x2E, look 5
// gives 0x16 and the under-operation bit stays set; look 33 would be stored as 1.
void GameMissionNpcWorld::setObjectRowLook(std::int32_t row, std::int32_t look) {
    if (scene::DatasheetElementFaObjDef* entry = objectRow(row))
        entry->runBits = (entry->runBits & ~kLookBits) | (std::uint32_t(look) << kLookShift & kLookBits);
}

FixedName GameMissionNpcWorld::objectRowName(std::int32_t row) {
    // The table's name is the save's (empty in a fresh game): the row's own name stands for it.
    const scene::DatasheetElementFaObjDef* entry = objectRow(row);
    if (entry == nullptr || entry->row == nullptr) return FixedName{};
    return entry->name.isEmpty() ? field::ai::copyNameColumn(entry->row, 3) : entry->name;
}

FixedName GameMissionNpcWorld::treasureOf(const ObjectNpc& npc) {
    const std::uint8_t* row = definitionRow(npc.name);
    return row != nullptr ? field::ai::copyNameColumn(row, kTreasureWord) : FixedName{};
}

// The result tells only whether the set-up succeeded. A body that could not be made does not fail
// it, since registerObjectActivation tries makeObjectBody again.
bool GameMissionNpcWorld::setUpObject(ObjectNpc& npc, const FixedName& name) {
    if (!npc.setUp(*this, name)) return false;
    // A definition whose spec the data lacks was reported by the set-up; it stays bodiless.
    if ((npc.flags & ObjectNpc::kHasSpec) != 0) makeObjectBody(npc);
    return true;
}

// The body is deleted only when the name differs from the applied one; otherwise the field object
// is kept. The spec is released in both cases, and its emptied slot makes the next makeObjectBody
// ask again. This runs before the NPC's own reset because it needs the name and index.
void GameMissionNpcWorld::resetObject(ObjectNpc& npc) {
    if (npc.index >= 0 && npc.index < kObjects) {
        if (!npc.name.isEmpty() && !(npc.name == npc.appliedName)) deleteObjectBody(npc.name);
        releaseObjectSpec(npc.index);
    }
    npc.reset(*this);
}

bool GameMissionNpcWorld::placementMatrix(const ObjectNpc& npc, Matrix44* out) {
    return homeMatrix(npc.name, out);
}

// Returns a task id only while the body waits for its resources: the index joined to
// kObjectBodyTaskBase. -1 means there is nothing to wait for, whether the body was spawned at once
// or could not be made.
std::int32_t GameMissionNpcWorld::registerObjectActivation(const FixedName& name, bool) {
    const ObjectNpc* npc = objectNpcNamed(name);
    if (npc == nullptr || npc->index < 0 || npc->index >= kObjects || !makeObjectBody(*npc)) return -1;
    const field::FieldObject* object = objectNamed(name);
    if (object == nullptr) return -1;
    if (!isPopulationSpecReady(object->charaName)) {
        gObjectWaiting[npc->index] = true;
        return std::int32_t(kObjectBodyTaskBase | std::uint32_t(npc->index));
    }
    spawnObjectBody(*npc);
    return -1;
}

// Finishes a waiting activation once the spec is ready, then lets an object that is not shown
// follow its look.
void GameMissionNpcWorld::updateObject(ObjectNpc& npc, bool) {
    if (npc.index < 0 || npc.index >= kObjects) return;
    if (gObjectWaiting[npc.index]) {
        const field::FieldObject* object = objectNamed(npc.name);
        if (object == nullptr) {
            gObjectWaiting[npc.index] = false;
        } else if (isPopulationSpecReady(object->charaName)) {
            // Cleared before the spawn, so a failed spawn is reported once and not retried on
            // every update.
            gObjectWaiting[npc.index] = false;
            spawnObjectBody(npc);
        }
    }
    if ((npc.flags & ObjectNpc::kShown) == 0) npc.followLook(*this);
}

// Uses the scene object the body already has, or spawns one if its field object has a database
// character. It may therefore be called again for a body that exists, which is then moved and
// shown.
void GameMissionNpcWorld::spawnObjectBody(const ObjectNpc& npc) {
    std::int32_t id = -1;
    field::FieldObject* object = objectNamed(npc.name, &id);
    if (object == nullptr) return;
    if (object->sceneHandle == -1 && (object->databaseChara < 0 || field::api::SpawnObject(id, 0) == -1)) {
        debugPrintf("[Population] %.16s: no scene object (spec %.16s)\n", npc.name.c_str(), object->charaName.c_str());
        return;
    }
    // The handle is read from the record again, as the spawn may just have set it. The matrix is
    // set before showing, so the object does not appear elsewhere first.
    scene::api::SetObjectMatrix(object->sceneHandle, npc.matrix, 0);
    field::api::ShowObject(id);
}

bool GameMissionNpcWorld::isObjectBodyWaiting(std::int32_t index) { return index >= 0 && index < kObjects && gObjectWaiting[index]; }

// True means ask again later. False ends the wait: nothing was waiting, the object is gone, or the
// spawn has just been tried.
bool GameMissionNpcWorld::awaitObjectBody(std::int32_t index) {
    if (!isObjectBodyWaiting(index)) return false;
    // The activation asks until the body is there: an object still coming is not stepped, so
    // the body is made here once its resources have come.
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const ObjectNpc* npc = objects != nullptr ? objects->missionNpcs().object(index) : nullptr;
    const field::FieldObject* object = npc != nullptr ? objectNamed(npc->name) : nullptr;
    if (object == nullptr) {
        gObjectWaiting[index] = false;
        return false;
    }
    if (!isPopulationSpecReady(object->charaName)) return true;
    gObjectWaiting[index] = false;
    // The NPC cannot be null here, because the object was looked up through it.
    spawnObjectBody(*npc);
    return false;
}

// Gives back the specs and sound nodes of all slots; the field objects themselves are not deleted
// here.
void GameMissionNpcWorld::forgetObjectBodies() {
    for (std::int32_t i = 0; i < kObjects; ++i) releaseObjectSpec(i);
    for (std::int32_t i = 0; i < kObjects; ++i) {
        if (field::FieldNpcSeManager* pool = soundPoolHolding(gSoundNodes[i])) pool->release(gSoundNodes[i]);
        gSoundNodes[i] = nullptr;
    }
}

// The result is a slot in gSoundNodes, not the pool's node, and is what the release and place
// calls take. A slot whose node the pool no longer holds counts as free. Sound id 3 asks the pool
// for kind 2.
std::int32_t GameMissionNpcWorld::acquireNpcSoundEmitter(std::int32_t id, const void* owner) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || id <= 0) return -1;
    std::int32_t free = 0;
    while (free < kObjects && soundPoolHolding(gSoundNodes[free]) != nullptr) ++free;
    if (free == kObjects) return -1;  // one a shown object, and the objects are no more
    // Sound ids count from 1; the pool's kinds, rows "fld_npc_se00" on, from 0.
    field::FieldNpcSeManager::Node* node = objects->npcSounds().acquire(id - 1, owner);
    if (node == nullptr) return -1;
    gSoundNodes[free] = node;
    return free;
}

// The slot is emptied even when the pool has already dropped the node, so releasing twice does
// nothing more.
void GameMissionNpcWorld::releaseNpcSoundEmitter(std::int32_t node) {
    if (node < 0 || node >= kObjects) return;
    if (field::FieldNpcSeManager* pool = soundPoolHolding(gSoundNodes[node])) pool->release(gSoundNodes[node]);
    gSoundNodes[node] = nullptr;
}

// A handle whose node the pool no longer holds is ignored.
void GameMissionNpcWorld::placeNpcSoundEmitter(std::int32_t node, const float position[3]) {
    if (node < 0 || node >= kObjects) return;
    if (field::FieldNpcSeManager* pool = soundPoolHolding(gSoundNodes[node]))
        pool->updateNode(gSoundNodes[node], position);
}

}  // namespace vireo
