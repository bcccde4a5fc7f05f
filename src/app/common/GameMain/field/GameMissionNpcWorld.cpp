/*
 * Answers what the mission-NPC population asks about the running game and carries out its
 * requests. attachGamePopulation fills the pools and connects this world, and detachGamePopulation
 * gives the held resources back. A body comes in steps: setCharaSpec makes the field object and
 * holds its spec, registerMissionActivation spawns the scene object or answers a waiting id, and
 * updateMissionNpc spawns it once the spec is ready. renameNpcObject removes the body when the NPC
 * returns to its parked name. The per-NPC arrays are indexed by ownIndex; the spec table has a
 * lock because the loader's thread reads it.
 */
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vireo {
namespace {

// Limits of isActorInView: 80 units of distance, and 55 degrees to either side of the camera's
// axis.
constexpr float kViewDistance = 80.0f, kViewCosine = 0.5735764f;  // cos 55 degrees
constexpr std::int32_t kTreasureCinemas = 8;

using field::ai::MissionNpc;
using Varn::Kiva::Engine::Math::Matrix44;

// Said once each: the population asks some of these every frame, so the note costs a flag.
void absent(std::atomic<bool>& said, const char* what) {
    // exchange sets the flag and reads its old value in one step, so one caller prints even if two
    // arrive together.
    if (!said.exchange(true)) debugPrintf("[Population] %s: not built yet\n", what);
}
std::atomic<bool> gSaidLoader{false}, gSaidSpec{false};

// Null covers an empty name, a missing manager and an unknown object alike, so callers need a
// single test.
field::FieldObject* objectNamed(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || name.isEmpty()) return nullptr;
    return objects->getObject(objects->findObjectId(name));
}

// AI data loads and releases asynchronously (command 12) on the loader that also takes the
// characters' quest packs, so the two kinds keep one order.
constexpr std::int32_t kQuestPackLoader = 6;
// Null until the game and its loader manager exist. requestAiData notes that once, while
// releaseAiData passes over it silently.
loader::AsyncLoader* aiDataLoader() {
    AppGame* game = getAppGame();
    loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
    return loaders != nullptr ? loaders->loader(kQuestPackLoader) : nullptr;
}

// The name each pooled mission NPC's field object has now, so a rename knows what it renames
// (the NPC's own name has already moved on when it asks).
FixedName gNpcObjectNames[field::ai::MissionNpcManager::kMissionNpcs];
// The NPCs whose activation waits for their character's resources, and the spec each asked for.
bool gBodyWaiting[field::ai::MissionNpcManager::kMissionNpcs] = {};
// The NPCs already reported as kept out for a missing spec, until they leave their entry.
bool gSaidNoSpec[field::ai::MissionNpcManager::kMissionNpcs] = {};
// An entry that is not empty stands for one holdPopulationSpec still to be matched by one
// dropPopulationSpec. Wherever the entry is replaced or cleared, the old spec has to be dropped
// first.
FixedName gBodySpecs[field::ai::MissionNpcManager::kMissionNpcs];

// The townsfolk's own script task ids (kind 8): an NPC's start and its motions hold one
// while they run. The server lives with the population, so the id module can be reset
// once the field has gone; no destructor of its own runs at the program's exit, after the
// id module's lock may have gone.
class PopulationTaskIds final : public main::ScriptTaskIdServer {
public:
    static constexpr std::uint32_t kKind = 8;
    std::uint32_t getKind() const override { return kKind; }
};
PopulationTaskIds* gTaskIds = nullptr;

// The kind sits in the bits from 27 up, so kind 8 covers 0x40000000 to 0x47FFFFFF. Those are
// positive as signed numbers, which lets the first test throw out -1 and 0.
bool isPopulationTask(std::int32_t id) { return id > 0 && (std::uint32_t(id) >> 27) == PopulationTaskIds::kKind; }

// The ids the pools still hold go back with the population.
void endPopulationTasks(std::int32_t& id) {
    // Ids of another kind are left as they are: they were not issued by this server.
    if (!isPopulationTask(id)) return;
    main::ScriptTaskIdServer::releaseId(std::uint32_t(id));
    // Marked as none, so a second pass cannot release the same id again.
    id = -1;
}

// Characters load on the first loader, as the zone's own do.
loader::AsyncLoader* charaLoader() {
    AppGame* game = getAppGame();
    loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
    return loaders != nullptr ? loaders->loader(0) : nullptr;
}

// The characters the population's bodies use: each spec loaded once while any body uses it,
// and kept through the zone's character-set loads, which ask the population for its specs.
class PopulationSpecs final : public loader::AdditionalResourceIdListener {
public:
    static constexpr std::int32_t kSpecs = 64;
    // The load and release requests are made outside the lock: the loader's thread takes it.
    void hold(const FixedName& spec) {
        {
            // First step, under the lock: count one more user, or claim a slot. A spec already
            // held needs no new request, so two NPCs of one spec cause one load.
            std::lock_guard<std::mutex> guard(lock_);
            install();
            Held* free = nullptr;
            // The whole table is searched before a free slot is used, because the spec may be held
            // behind the first gap.
            for (Held& h : held_) {
                if (h.count > 0 && h.spec == spec) {
                    ++h.count;
                    return;
                }
                if (h.count == 0 && free == nullptr) free = &h;
            }
            if (free == nullptr) {
                debugPrintf("[Population] more than %d characters at once: %.16s is not loaded\n", kSpecs, spec.c_str());
                return;
            }
            free->spec = spec;
            // Claimed before the load is requested, so that a character-set load running meanwhile
            // already gets this spec from collect.
            free->count = 1;
            free->task = 0;
        }
        loader::AsyncLoader* loads = charaLoader();
        const std::uint32_t task = loads != nullptr ? loads->requestChrLoad(spec, nullptr, 1) : 0;
        // The lock was open during the request, so the slot is found again by its spec instead of
        // through the old pointer.
        std::lock_guard<std::mutex> guard(lock_);
        for (Held& h : held_)
            if (h.count > 0 && h.spec == spec) h.task = task;
    }
    // The loader holds a reference from the request on: the spec is ready once its load task
    // has ended as well (its model is then in the loader).
    bool ready(const FixedName& spec) {
        // The task is copied out under the lock, and the loader and the id server are asked after
        // it is released.
        std::uint32_t task = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const Held& h : held_)
                if (h.count > 0 && h.spec == spec) task = h.task;
        }
        // A task of 0 means that no load task is known; the loader's own answer then decides
        // alone. That is also the case for a spec nobody holds here.
        return loader::ChrLoader::hasLoadedResource(spec) && (task == 0 || !main::ScriptTaskIdServer::isValidId(task));
    }
    void drop(const FixedName& spec) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            Held* held = nullptr;
            for (Held& h : held_)
                if (h.count > 0 && h.spec == spec) held = &h;
            // The release is requested by the last user alone: with a count of 2 the first drop
            // leaves 1 and returns, the second goes on. A spec that is not held is ignored.
            if (held == nullptr || --held->count > 0) return;
        }
        if (loader::AsyncLoader* loads = charaLoader()) loads->requestChrRelease(spec, 1);
    }
    // The loader's thread asks while it loads a character set.
    std::int32_t collect(const FixedName&, FixedName* out, std::int32_t capacity) override {
        // Needed because hold and drop may change the table during the walk. At most capacity
        // names are written, and the return value is the number written.
        std::lock_guard<std::mutex> guard(lock_);
        std::int32_t n = 0;
        for (const Held& h : held_)
            if (h.count > 0 && n < capacity) out[n++] = h.spec;
        return n;
    }

private:
    // Once on the character loader the game installed (it lives as long as the game).
    void install() {
        loader::ChrLoader* chr = loader::ChrLoader::installed();
        // The pointer comparison keeps repeated holds from registering this listener twice, and
        // registers it anew should another loader be installed.
        if (chr == nullptr || chr == installedOn_) return;
        chr->addListener(this);
        installedOn_ = chr;
    }
    // A count of 0 marks a free slot. Its old spec stays in place, so each search has to test the
    // count before the name.
    struct Held {
        FixedName spec{};
        std::int32_t count = 0;
        std::uint32_t task = 0;
    };
    // Guards held_ and installedOn_. hold and drop leave it before they call the asynchronous
    // loader.
    std::mutex lock_;
    Held held_[kSpecs];
    loader::ChrLoader* installedOn_ = nullptr;
};

// One object for the whole run, made at first use; install hands its address to the character
// loader, so it must not go away with the field.
PopulationSpecs& populationSpecs() {
    static PopulationSpecs specs;
    return specs;
}

// The scene object and the field object of an NPC's body, both gone.
void deleteNpcBody(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t id = objects != nullptr && !name.isEmpty() ? objects->findObjectId(name) : -1;
    if (id < 0) return;
    // The scene object goes first, while the id still leads to the field object that owns it.
    field::api::DestroyObjectSceneObject(id);
    objects->deleteObject(id);
}

// The bound mission NPC of an object name, or null.
const MissionNpc* npcNamed(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || name.isEmpty()) return nullptr;
    const field::ai::MissionNpcManager& npcs = objects->missionNpcs();
    for (const field::ai::MissionNpcList* list : {&npcs.activeNpcs(), &npcs.pendingNpcs()})
        for (const MissionNpc* n = list->head; n != nullptr; n = n->next)
            if (n->objectName == name) return n;
    return nullptr;
}

}  // namespace

// Holds are counted, so each needs its own drop. Both functions ignore an empty name, which lets
// callers pass an unused gBodySpecs entry without a test.
void holdPopulationSpec(const FixedName& spec) {
    if (!spec.isEmpty()) populationSpecs().hold(spec);
}

void dropPopulationSpec(const FixedName& spec) {
    if (!spec.isEmpty()) populationSpecs().drop(spec);
}

// An empty spec is never ready, so an object without a character name keeps waiting.
bool isPopulationSpecReady(const FixedName& spec) { return !spec.isEmpty() && populationSpecs().ready(spec); }

bool GameMissionNpcWorld::isOpenField() { return db::getCurrentZoneId() == kOpenFieldZone; }

std::int32_t GameMissionNpcWorld::mainArea() {
    const field::PlayerController* player = field::PlayerController::getInstance();
    return player != nullptr ? player->areaAttribute(field::PlayerController::kAreaMain) : 0;
}

std::int32_t GameMissionNpcWorld::mobAreaValue() {
    // No player: a negative value keeps the mob area as it is.
    const field::PlayerController* player = field::PlayerController::getInstance();
    return player != nullptr ? player->areaAttribute(field::PlayerController::kAreaMobNpc) : -1;
}

bool GameMissionNpcWorld::isPopulationSteady() {
    // While the character population shows or hides NPCs every entry is evaluated each frame.
    return field::FieldCharaPopManager::instance().state() == field::FieldCharaPopManager::kSteady;
}

bool GameMissionNpcWorld::mayDropItem(const FixedName& name) {
    // Asked first: in script mode B the answer is no, without a table lookup or a note.
    if (db::isScriptModeB()) return false;
    const db::ItemInfo item(name);
    if (item.isBound()) return true;
    debugPrintf("[Population] the item %.16s is in no item table row: it is not laid on the ground\n", name.c_str());
    return false;
}

void GameMissionNpcWorld::playerPosition(float out[3]) {
    // Zeroed before any test, so a missing player or a failed query leaves the origin and not the
    // caller's old values.
    out[0] = out[1] = out[2] = 0.0f;
    const field::PlayerController* player = field::PlayerController::getInstance();
    if (player == nullptr || player->playerHandle() < 0) return;
    scene::Vector at;
    if (scene::api::GetObjectPosition(player->playerHandle(), &at) == 0) return;
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
}

void GameMissionNpcWorld::requestAiData(std::int32_t id) {
    if (loader::AsyncLoader* loader = aiDataLoader())
        loader->requestQuestPackLoad(std::uint32_t(id));
    else
        absent(gSaidLoader, "the asynchronous loader (AI data is not requested)");
}

void GameMissionNpcWorld::releaseAiData(std::int32_t id) {
    if (loader::AsyncLoader* loader = aiDataLoader()) loader->requestQuestPackUnload(std::uint32_t(id));
}

bool GameMissionNpcWorld::isObjectNameUsed(const FixedName& name) { return objectNamed(name) != nullptr; }

// Stricter than isObjectNameUsed: the field object must have a scene handle, and the scene must
// still know a position for it. The pick-up of lost items relies on this to wait for the body.
bool GameMissionNpcWorld::hasLiveSceneObject(const FixedName& name) {
    const field::FieldObject* object = objectNamed(name);
    if (object == nullptr || object->sceneHandle < 0) return false;
    scene::Vector at;
    return scene::api::GetObjectPosition(object->sceneHandle, &at) != 0;
}

bool GameMissionNpcWorld::isScriptTaskValid(std::int32_t id) {
    if (id == -1) return false;
    const std::uint32_t word = std::uint32_t(id);
    // Ids built from a base are not the id server's: the low byte is a pool index and the rest
    // names the kind. kBodyTaskBase | 7 stands for NPC 7 and is valid while gBodyWaiting[7] is
    // set, so clearing the flag ends the task.
    if ((word & ~0xFFu) == kBodyTaskBase) {
        const std::uint32_t index = word & 0xFFu;
        return index < std::uint32_t(field::ai::MissionNpcManager::kMissionNpcs) && gBodyWaiting[index];
    }
    if ((word & ~0xFFu) == kObjectBodyTaskBase) return awaitObjectBody(std::int32_t(word & 0xFFu));
    if ((word & ~0xFFu) == kMobBodyTaskBase) return awaitMobBody(std::int32_t(word & 0xFFu));
    // What matches none of the bases is an ordinary task and is looked up in the id server.
    return main::ScriptTaskIdServer::isValidId(word);
}

std::int32_t GameMissionNpcWorld::issueScriptTask() {
    // Without the id module (a bare tool) there is nothing to issue from.
    if (!main::scriptTaskIdsInitialised()) return -1;
    // Made by the first issue and deleted in detachGamePopulation. An id from it goes back through
    // endScriptTask or through that detach.
    if (gTaskIds == nullptr) gTaskIds = new PopulationTaskIds;
    return std::int32_t(gTaskIds->issueId());
}

void GameMissionNpcWorld::endScriptTask(std::int32_t id) {
    // -1 and ids of another kind are passed over, so a caller may end whatever id it has stored.
    if (isPopulationTask(id)) main::ScriptTaskIdServer::releaseId(std::uint32_t(id));
}

bool GameMissionNpcWorld::isCutsceneRunning() { return cinema::api::IsCutscenePlaying(); }

bool GameMissionNpcWorld::isHidden(const MissionNpc& npc) { return npc.isHidden(); }

std::int32_t GameMissionNpcWorld::showPlaceholder(const float position[3]) {
    effect::EffectCreateInfo info;
    // Gives the fields not set below their defaults. Row 3 of the matrix is the translation, so
    // just the place is changed.
    info.reset();
    info.resourceName = FixedName::fromText("m_rep_load");
    info.bindHandle = -1;
    info.matrix[3].x = position[0];
    info.matrix[3].y = position[1];
    info.matrix[3].z = position[2];
    return effect::playEffect(info);
}

void GameMissionNpcWorld::releasePlaceholder(std::int32_t handle) {
    // A negative handle means that no effect was started, so the result of showPlaceholder can be
    // passed on unchecked.
    if (handle >= 0) effect::destroyEffect(handle);
}

bool GameMissionNpcWorld::charaSpecWords(const MissionNpc&, std::uint32_t*, std::uint32_t*) {
    // The character rows keep no AI or number word this world can read: no AI data is asked
    // for an NPC's own character.
    absent(gSaidSpec, "the chara spec row's AI word (no AI data for an NPC's spec)");
    return false;
}

// Null when the sheet is not loaded, the name is empty or no row has that name; the caller cannot
// tell these apart.
const std::uint8_t* GameMissionNpcWorld::findMobList(const FixedName& name) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* list = sheets != nullptr ? sheets->find(FixedName::fromText("r_mob_list")) : nullptr;
    return list != nullptr && !name.isEmpty() ? list->findRecord(name) : nullptr;
}

void GameMissionNpcWorld::setCrowdCount(std::int32_t count) { sound::setCrowdCount(count); }

void GameMissionNpcWorld::setSceneObjectFlag8(const FixedName& name, bool on) {
    const field::FieldObject* object = objectNamed(name);
    if (object == nullptr || object->sceneHandle < 0) return;
    // The update stop and the disabling go together under the same number 8, so a call with on
    // false takes back both.
    scene::api::SetActorUpdateStopBit(object->sceneHandle, 8, on ? 1 : 0);
    scene::api::SetActorDisableBit(object->sceneHandle, 8, on ? 1 : 0);
}

bool GameMissionNpcWorld::hasPlayerObject() {
    const field::PlayerController* player = field::PlayerController::getInstance();
    return player != nullptr && player->playerHandle() >= 0;
}

std::int32_t GameMissionNpcWorld::findFieldObjectSlot(const FixedName& name) { return findObjectId(name); }

std::int32_t GameMissionNpcWorld::findObjectId(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr && !name.isEmpty() ? objects->findObjectId(name) : -1;
}

std::int32_t GameMissionNpcWorld::objectLayoutInstance(std::int32_t object) {
    return field::api::GetObjectLayoutInstance(object, 0);
}

// -1 stands for both an unknown slot and an object whose body is not spawned; the functions below
// that take a handle ignore negative ones.
std::int32_t GameMissionNpcWorld::sceneHandleOf(std::int32_t slot) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const field::FieldObject* object = objects != nullptr ? objects->getObject(slot) : nullptr;
    return object != nullptr ? object->sceneHandle : -1;
}

bool GameMissionNpcWorld::fieldObjectMatrix(std::int32_t slot, Matrix44* out) {
    const std::int32_t handle = sceneHandleOf(slot);
    return handle >= 0 && scene::api::GetObjectMatrix(handle, out) != 0;
}

bool GameMissionNpcWorld::findNpcDefinition(const FixedName& name, field::ai::NpcDefinition* out) {
    const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableNpcDef);
    const std::uint8_t* row = sheet != nullptr && !name.isEmpty() ? sheet->findRecord(name) : nullptr;
    // False for a missing sheet or row as well as for a row that cannot be read as a definition.
    return row != nullptr && field::ai::readNpcDefinition(row, out);
}

bool GameMissionNpcWorld::homePosition(const FixedName& name, float out[3]) {
    Matrix44 matrix;
    // Nothing is written when the name has no home position, so a caller's default survives.
    if (!homeMatrix(name, &matrix)) return false;
    out[0] = matrix[3].x;
    out[1] = matrix[3].y;
    out[2] = matrix[3].z;
    return true;
}

bool GameMissionNpcWorld::homeMatrix(const FixedName& name, Matrix44* out) {
    return !name.isEmpty() && scene::SceneDataSheet::getHomePositionMatrix(name, out);
}

void GameMissionNpcWorld::renameNpcObject(const MissionNpc& npc, const FixedName& name) {
    if (npc.ownIndex < 0 || npc.ownIndex >= field::ai::MissionNpcManager::kMissionNpcs) return;
    // With the instance en_npc_0005 and a first rename to guard, from is en_npc_0005 and the entry
    // becomes guard. On the way back from is guard, which is the body to delete.
    FixedName& current = gNpcObjectNames[npc.ownIndex];
    // Before its first rename the NPC's field object carries its layout instance's name.
    const FixedName from = current.isEmpty() ? npc.instance : current;
    // Stored even when no field object exists yet: setCharaSpec may create it later under the new
    // name, and the next rename must find it there.
    current = name;
    if (from == name) return;
    // Back under its parked name the NPC has left its entry: the body made for the entry goes
    // (the layout parks none).
    if (name == npc.instance && from != npc.instance) {
        deleteNpcBody(from);
        // Ends a wait for a body that is no longer wanted, so updateMissionNpc does not spawn it.
        // Clearing the note flag lets the next entry report its own missing spec.
        gBodyWaiting[npc.ownIndex] = false;
        gSaidNoSpec[npc.ownIndex] = false;
        // Pairs with the hold in setCharaSpec; another NPC with the same spec keeps it loaded.
        dropPopulationSpec(gBodySpecs[npc.ownIndex]);
        gBodySpecs[npc.ownIndex] = FixedName{};
        return;
    }
    // A move from one entry name to another keeps the body and renames it. Without an object there
    // is nothing to do beyond the bookkeeping above.
    if (objectNamed(from) != nullptr) field::api::RenameObject(from, name);
}

void GameMissionNpcWorld::renameFieldObject(const FixedName& from, const FixedName& to) {
    if (!(from == to) && objectNamed(from) != nullptr) field::api::RenameObject(from, to);
}

void GameMissionNpcWorld::warpActor(std::int32_t handle, const Matrix44& matrix) {
    if (handle >= 0) scene::api::WarpObject(handle, matrix, 1);
}

void GameMissionNpcWorld::postCommand212(std::int32_t handle, std::int32_t mode, float a, float b) {
    if (handle >= 0) scene::api::PostCommand212(handle, mode, a, b);
}

void GameMissionNpcWorld::postShowCommand(std::int32_t handle) { postCommand212(handle, 1, 0.0f, 0.3f); }

void GameMissionNpcWorld::setActorParameter(std::int32_t handle, std::int32_t id, std::int32_t value) {
    if (handle >= 0) scene::api::SetActorParam(handle, id, value);
}

void GameMissionNpcWorld::setObjectFlag51(std::int32_t handle, bool on) {
    if (handle < 0) return;
    if (on)
        scene::api::SetObjectFlag(handle, 51);
    else
        scene::api::ClearObjectFlag(handle, 51);
}

namespace {
// The two bits live in different words: talkable in flagsB, flag 20 in flagsA.
constexpr std::uint32_t kTalkableBit = 1u << 9, kFlag20 = 1u << 20;

field::FieldObject* objectAt(std::int32_t slot) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr ? objects->getObject(slot) : nullptr;
}
}  // namespace

void GameMissionNpcWorld::setFieldObjectTalkable(std::int32_t slot, bool on) {
    // Changes the one bit and keeps the rest of the word, which other code uses.
    if (field::FieldObject* object = objectAt(slot))
        object->flagsB = on ? object->flagsB | kTalkableBit : object->flagsB & ~kTalkableBit;
}

void GameMissionNpcWorld::setFieldObjectFlag20(std::int32_t slot, bool on) {
    if (field::FieldObject* object = objectAt(slot))
        object->flagsA = on ? object->flagsA | kFlag20 : object->flagsA & ~kFlag20;
}

void GameMissionNpcWorld::clearFieldObjectFlag20(std::int32_t slot) { setFieldObjectFlag20(slot, false); }

std::int64_t GameMissionNpcWorld::worldTimeTicks() {
    return std::int64_t(field::FieldWorldTimerManager::instance().currentTime().ticks);
}

bool GameMissionNpcWorld::isWorldClockHeld() {
    constexpr std::uint32_t kClockFastForward = 1u << 3;
    // isWorldClockFastForwarding answers from this same bit.
    return (field::FieldWorldTimerManager::instance().stateWord() & kClockFastForward) != 0;
}

float GameMissionNpcWorld::worldClockElapsedMinutes() {
    // The last clock step in seconds over 60: 90 seconds give 1.5 minutes.
    return Gf::WorldTime::toSeconds(field::FieldWorldTimerManager::instance().lastStep()) / 60.0f;
}

bool GameMissionNpcWorld::isWorldClockFastForwarding() { return isWorldClockHeld(); }

bool GameMissionNpcWorld::hasActorMotion(std::int32_t handle, const FixedName& motion) {
    // A negative answer counts as no motion, just like 0.
    return handle >= 0 && !motion.isEmpty() && scene::api::HasActorMotion(handle, motion) > 0;
}

// Its address doubles as a mark: attachGamePopulation and detachGamePopulation compare it with the
// manager's world to tell their own from another's.
GameMissionNpcWorld& gameMissionNpcWorld() {
    static GameMissionNpcWorld world;
    return world;
}

// Can be called repeatedly: the fills skip numbers that are already registered, and the attach is
// skipped while nothing has changed. Mission NPC names count from 1 and the others from 0, so slot
// 0 is en_npc_0001, fa_obj_000 and mb_npc_00.
void attachGamePopulation() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    field::ai::MissionNpcManager& npcs = objects->missionNpcs();
    // A world attached by someone else (a tool or a test) is left as it is.
    if (npcs.world() != nullptr && npcs.world() != &gameMissionNpcWorld()) return;
    // The pool of 100 mission NPCs is full whatever the map's layout gives (its NPC folder
    // registers its own instances at the map load, before or after this): each number the
    // layout left is registered once under the name it is parked as while unbound.
    if (npcs.registeredMissionNpcs() < field::ai::MissionNpcManager::kMissionNpcs)
        for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kMissionNpcs; ++i)
            if (npcs.npc(i) == nullptr) npcs.registerMissionNpc(field::ai::formName("en_npc_%04d", i + 1), i);
    // The object pool likewise, under names of its own, with eight treasure cinemas (the
    // layouts register none; a field shows few treasures at once).
    if (npcs.freeObjects().count + npcs.pendingObjects().count + npcs.activeObjects().count <
        field::ai::MissionNpcManager::kObjectNpcs)
        for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kObjectNpcs; ++i)
            if (npcs.object(i) == nullptr) npcs.registerObjectNpc(field::ai::formName("fa_obj_%03d", i), i);
    // Treasure cinemas are registered as a set, and only when the free and used lists are both
    // empty; unlike the pools, a partly filled set is not topped up.
    constexpr field::ai::NpcCinemaKind kTreasure = field::ai::NpcCinemaKind::Treasure;
    if (npcs.freeCinemas(kTreasure).count + npcs.usedCinemas(kTreasure).count == 0)
        for (std::int32_t i = 0; i < kTreasureCinemas; ++i)
            npcs.registerCinema(kTreasure, field::ai::formName("fa_treasure_%02d", i));
    // The mob pool likewise, under names of its own (the layouts register none).
    if (npcs.freeMobs().count + npcs.pendingMobs().count + npcs.activeMobs().count <
        field::ai::MissionNpcManager::kMobNpcs)
        for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kMobNpcs; ++i)
            if (npcs.mob(i) == nullptr) npcs.registerMobNpc(field::ai::formName("mb_npc_%02d", i), i);
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    scene::SceneNpcTables* tables = sheet != nullptr ? &sheet->npcs() : nullptr;
    // A new scene data sheet brings other tables, and that alone makes a connected world attach
    // again. Without a sheet the tables are null, and a later call replaces them.
    if (npcs.world() != nullptr && npcs.tables() == tables) return;
    npcs.attach(tables, &gameMissionNpcWorld());
}

// The order matters: the task ids go back while the pools still show them and their server exists,
// then the manager lets go of this world, and the server is deleted last. The arrays are cleared
// whether or not a manager was found.
void detachGamePopulation() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) {
        field::ai::MissionNpcManager& npcs = objects->missionNpcs();
        // Under another world the pools' ids are not touched.
        if (npcs.world() == &gameMissionNpcWorld()) {
            for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kMissionNpcs; ++i)
                if (MissionNpc* npc = npcs.npc(i)) {
                    // Both ids of an NPC may come from this server; the helper sorts out those
                    // that do not.
                    endPopulationTasks(npc->scriptTaskId);
                    endPopulationTasks(npc->motionTask);
                }
            for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kMobNpcs; ++i)
                if (field::ai::MobNpc* mob = npcs.mob(i)) {
                    endPopulationTasks(mob->scriptTaskId);
                    endPopulationTasks(mob->motionTask);
                }
            for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kObjectNpcs; ++i)
                if (field::ai::ObjectNpc* object = npcs.object(i)) {
                    endPopulationTasks(object->scriptTaskId);
                    endPopulationTasks(object->motionTask);
                }
            // From here on the manager has no world to call while the state below is taken apart.
            npcs.attach(nullptr, nullptr);
        }
    }
    delete gTaskIds;
    // Reset so that the next field's first issueScriptTask makes a new server.
    gTaskIds = nullptr;
    for (FixedName& name : gNpcObjectNames) name = FixedName{};
    GameMissionNpcWorld::forgetObjectBodies();
    GameMissionNpcWorld::forgetMobBodies();
    GameMissionNpcWorld::forgetWalks();
    // The characters' resources asked for the NPCs go back with the field.
    for (bool& waiting : gBodyWaiting) waiting = false;
    // Lets the next field report its missing specs afresh.
    for (bool& said : gSaidNoSpec) said = false;
    for (FixedName& spec : gBodySpecs) {
        // Entries without a spec are empty and are ignored by the drop.
        dropPopulationSpec(spec);
        spec = FixedName{};
    }
}

bool GameMissionNpcWorld::isTalkPackIndexLoaded(std::int32_t index) {
    AppGame* game = getAppGame();
    loader::FieldDataLoader* loader = game != nullptr ? game->GetFieldDataLoader() : nullptr;
    return loader != nullptr && loader->isQuestPackSettled(index);
}

std::uint32_t GameMissionNpcWorld::optionFlags() {
    const AppGame* game = getAppGame();
    return game != nullptr ? game->GetOptionFlags() : 0;
}

bool GameMissionNpcWorld::hasSpecSheet() {
    return scene::getCurrentDataSheet() != nullptr;
}

const std::uint8_t* GameMissionNpcWorld::findCharaSpec(const FixedName& name) {
    return name.isEmpty() ? nullptr : scene::SceneDataSheet::findCharaSpecRow(name);
}

bool GameMissionNpcWorld::missionEntryView(const MissionNpc& npc, field::ai::MissionNpcEntryView* out) {
    const scene::DatasheetElementNpcDef* entry = npc.entry;
    // Without an entry the view is left unwritten, so the caller must check the result.
    if (entry == nullptr) return false;
    out->hasSheets = entry->scheduleSheet != nullptr && entry->aiSheet != nullptr;
    // No entry hook in this game: every entry may act.
    out->hookAllows = true;
    // Compares bits 0-4 with bits 5-9: 0x63 holds 3 and 3 and matches, 0x43 holds 3 and 2 and does
    // not.
    out->staysMatch = (entry->runBits & 0x1fu) == ((entry->runBits >> 5) & 0x1fu);
    out->flags = entry->state;
    return true;
}

// Makes the field object that registerMissionActivation later needs, and asks for the character's
// resources. Repeating it with the same spec changes nothing.
void GameMissionNpcWorld::setCharaSpec(const MissionNpc& npc, const FixedName& spec) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || npc.objectName.isEmpty() || spec.isEmpty()) return;
    const std::int32_t id = objects->findObjectId(npc.objectName);
    if (id >= 0) {
        field::FieldObject* object = objects->getObject(id);
        // Compares the spec the existing object was made with. An equal one returns below and
        // keeps both body and hold.
        if (object != nullptr && !(object->charaName == spec)) {
            // Another spec: a new body under the same name.
            deleteNpcBody(npc.objectName);
        } else {
            return;
        }
    }
    // Creates the field object alone; the scene object follows in spawnNpcBody when the resources
    // are there.
    if (objects->createObject(npc.objectName, spec, 0) < 0) {
        debugPrintf("[Population] %.16s: no field object for spec %.16s\n", npc.objectName.c_str(), spec.c_str());
        return;
    }
    // The character's resources come once per NPC and spec; they are given back when it leaves.
    if (npc.ownIndex < 0 || npc.ownIndex >= field::ai::MissionNpcManager::kMissionNpcs) return;
    FixedName& asked = gBodySpecs[npc.ownIndex];
    // The NPC already holds this spec, for example after its object was removed and made again,
    // and a second hold would have no drop to match it.
    if (asked == spec) return;
    dropPopulationSpec(asked);
    holdPopulationSpec(spec);
    asked = spec;
}

// Returns a waiting id while the character loads, and -1 when there is nothing to wait for: either
// the body was spawned at once or there is none to make.
std::int32_t GameMissionNpcWorld::registerMissionActivation(const FixedName& name, std::uint32_t) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const MissionNpc* npc = npcNamed(name);
    const std::int32_t id = objects != nullptr ? objects->findObjectId(name) : -1;
    field::FieldObject* object = objects != nullptr ? objects->getObject(id) : nullptr;
    if (object == nullptr || npc == nullptr || npc->entry == nullptr || npc->ownIndex < 0 ||
        npc->ownIndex >= field::ai::MissionNpcManager::kMissionNpcs)
        return -1;
    // Spawning has to wait for the model; the flag keeps the returned id valid and tells
    // updateMissionNpc to finish the work.
    if (!isPopulationSpecReady(object->charaName)) {
        gBodyWaiting[npc->ownIndex] = true;
        return std::int32_t(kBodyTaskBase | std::uint32_t(npc->ownIndex));
    }
    spawnNpcBody(*npc);
    return -1;
}

void GameMissionNpcWorld::updateMissionNpc(MissionNpc& npc, bool frozen) {
    if (npc.ownIndex >= 0 && npc.ownIndex < field::ai::MissionNpcManager::kMissionNpcs && gBodyWaiting[npc.ownIndex]) {
        field::FieldObject* object = objectNamed(npc.objectName);
        // The object went away during the wait. Clearing the flag ends the task, so that nobody
        // waits for it further.
        if (object == nullptr) {
            gBodyWaiting[npc.ownIndex] = false;
        } else if (isPopulationSpecReady(object->charaName)) {
            // Cleared before the NPC's own update, which therefore sees the task ended and the
            // body in place within the same frame.
            gBodyWaiting[npc.ownIndex] = false;
            spawnNpcBody(npc);
        }
    }
    npc.update(*this, frozen);
    // Stepped after the update, so a goal given in it starts moving in the same frame. A frozen
    // NPC keeps its goal but does not walk.
    if (!frozen) stepWalk(npc);
}

// Gives the NPC its scene object, places it and shows it. Called when the spec is ready, either at
// activation or from the frame update.
void GameMissionNpcWorld::spawnNpcBody(const MissionNpc& npc) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t id = objects != nullptr ? objects->findObjectId(npc.objectName) : -1;
    field::FieldObject* object = objects != nullptr ? objects->getObject(id) : nullptr;
    if (object == nullptr || npc.entry == nullptr) return;
    const FixedName& name = npc.objectName;
    // An object that already has a scene handle is not spawned again, just placed anew. One
    // without a database character cannot be spawned.
    if (object->sceneHandle == -1 && (object->databaseChara < 0 || field::api::SpawnObject(id, 0) == -1)) {
        debugPrintf("[Population] %.16s: no scene object (spec %.16s)\n", name.c_str(), object->charaName.c_str());
        return;
    }
    // Where the entry places it, facing along its stored direction.
    const scene::DatasheetElementNpcDef& e = *npc.entry;
    Matrix44 at;
    at.setIdentity();
    // The height part of the direction is dropped, so the NPC stands upright.
    float fx = e.rotation[0], fz = e.rotation[2];
    const float length = std::sqrt(fx * fx + fz * fz);
    // A direction too short to normalise leaves the identity, which faces along +z.
    if (length > 1e-4f) {
        fx /= length, fz /= length;
        // The facing goes into row 2 and the side vector at right angles to it into row 0. The
        // direction (3, 0, 4) has length 5 and gives (0.6, 0, 0.8) for row 2 and (0.8, 0, -0.6)
        // for row 0.
        at.row[0] = scene::Vector(fz, 0.0f, -fx, 0.0f);
        at.row[2] = scene::Vector(fx, 0.0f, fz, 0.0f);
    }
    at.row[3] = scene::Vector(e.position[0], e.position[1], e.position[2], 1.0f);
    debugPrintf("[Population] %.16s stands at (%.2f, %.2f, %.2f)\n", name.c_str(), double(e.position[0]),
                double(e.position[1]), double(e.position[2]));
    // Placed before it is shown, so it does not appear somewhere else first.
    scene::api::SetObjectMatrix(object->sceneHandle, at, 0);
    field::api::ShowObject(id);
    field::api::SetFieldCharaEnabled(id, true);
    field::ai::NpcDefinition def;
    // The definition under the instance's name goes first; the entry's own row serves when there
    // is none.
    if (findNpcDefinition(npc.instance, &def) || (e.row != nullptr && field::ai::readNpcDefinition(e.row, &def))) {
        if (!def.nameText.isEmpty()) scene::api::SetActorDisplayName(object->sceneHandle, def.nameText);
        if (def.defaultShowName) scene::api::SetActorNamePlateB(object->sceneHandle, 1);
    }
}

// Takes away the scene object and keeps the field object, its name and the spec hold, so a later
// activation can spawn the body again. renameNpcObject removes the rest.
void GameMissionNpcWorld::unregisterActivation(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t id = objects != nullptr && !name.isEmpty() ? objects->findObjectId(name) : -1;
    if (id < 0) return;
    // Done while the handle is still good; the scene object is destroyed below.
    if (field::FieldObject* object = objects->getObject(id); object != nullptr && object->sceneHandle != -1)
        scene::api::SetActorNamePlateB(object->sceneHandle, 0);
    field::api::HideObject(id);
    field::api::DestroyObjectSceneObject(id);
}

const std::uint8_t* GameMissionNpcWorld::positionRecord(const scene::DatasheetElementNpcDef& entry,
                                                        const FixedName& name) {
    // The entry's aiSheet is optional, and without it no name has a record.
    return entry.aiSheet != nullptr && !name.isEmpty() ? entry.aiSheet->findRecord(name) : nullptr;
}

void GameMissionNpcWorld::setObjectTalkScript(std::int32_t slot, const FixedName& talkScript) {
    field::api::SetObjectTalkNames(slot, FixedName{}, talkScript, FixedName{});
}

bool GameMissionNpcWorld::canActivate(const MissionNpc& npc) {
    // Keeps out an NPC whose spec row was not found. This is asked repeatedly, so the note is made
    // once per entry; the flag falls when the NPC returns to its parked name.
    if (npc.specRecord == nullptr) {
        if (npc.ownIndex >= 0 && npc.ownIndex < field::ai::MissionNpcManager::kMissionNpcs && npc.entry != nullptr &&
            !gSaidNoSpec[npc.ownIndex]) {
            gSaidNoSpec[npc.ownIndex] = true;
            debugPrintf("[Population] NPC %.16s (entry %d): no character spec %.16s: it stays out\n",
                        npc.entry->name.c_str(), npc.boundIndex, npc.specName.c_str());
        }
        return false;
    }
    return npc.canActivate(*this);
}

bool GameMissionNpcWorld::holdsRowName(field::ai::NpcRowName kind, const FixedName& cls, const FixedName& name) {
    using field::ai::NpcRowName;
    // True means present or impossible to check, so that a source not loaded yet does not make a
    // row look broken.
    switch (kind) {
    // Without the scene's home positions, the interest sheet or the talk data nothing can
    // be told missing.
    case NpcRowName::Point: {
        Matrix44 matrix;
        // The hook is tested first, because homeMatrix fails for every name while it is not
        // installed.
        return scene::mapServiceHooks().homePositionRow == nullptr || homeMatrix(name, &matrix);
    }
    case NpcRowName::Interest: {
        const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableInterestDef);
        return sheet == nullptr || sheet->findRecord(name) != nullptr;
    }
    case NpcRowName::Talk: {
        field::FieldInterface* root = field::FieldInterface::getInstance();
        return root == nullptr || field::api::fieldHostHooks().talkRecord == nullptr ||
               root->talkManager().hasTalkRecord(name);
    }
    case NpcRowName::Script: {
        namespace java = lang::java;
        // The lock is held for the whole scan, since the class record and its name strings are
        // read directly from the table. There is one way out of the scan, so the unlock is
        // reached.
        java::lockClassTable();
        const java::ClassRecord* c = java::findClass(cls.c_str());
        bool found = false;
        // Methods are compared by name alone, without their signature. An unknown class skips the
        // loop and answers false.
        for (std::uint16_t m = 0; c != nullptr && m < c->methodCount && !found; ++m)
            found = std::strcmp(java::utf8At(c, java::methodsOf(c)[m].nameIndex), name.c_str()) == 0;
        java::unlockClassTable();
        return found;
    }
    }
    return true;
}

const std::uint8_t* GameMissionNpcWorld::findInterestRow(const FixedName& name) {
    const ds::Datasheet* sheet = scene::getCurrentSheetTable(scene::SceneDataSheet::kTableInterestDef);
    return sheet == nullptr || name.isEmpty() ? nullptr : sheet->findRecord(name);
}

namespace {
// The manager is part of the field object manager, so it is fetched for each call and not kept.
field::ai::FieldAiFactorManager* interestFactors() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr ? &objects->aiFactors() : nullptr;
}
}  // namespace

void GameMissionNpcWorld::addMapInterestPoint(const FixedName& name, const std::uint8_t* row) {
    // A map interest stands at the home position of its name; without one it marks no place.
    Matrix44 at;
    // The point is still registered without a home position, with the identity as its matrix.
    if (!homeMatrix(name, &at)) at.setIdentity();
    if (field::ai::FieldAiFactorManager* factors = interestFactors()) factors->addMapInterestPoint(name, row, at);
}

void GameMissionNpcWorld::addInterestPoint(const FixedName& key, const std::uint8_t* row) {
    // An NPC's point is registered under its object name (the second under that name and
    // "a"): it stands where the NPC's field object stands, which owns it.
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    field::ai::FieldAiFactorManager* factors = interestFactors();
    if (objects == nullptr || factors == nullptr) return;
    // The full key is tried first, so an object whose own name ends in a is found as itself.
    std::int32_t id = objects->findObjectId(key);
    const std::size_t length = std::strlen(key.c_str());
    // The second point of en_npc_0012 comes as en_npc_0012a, and cutting the last letter leads to
    // the owner. The length test keeps the cut name from becoming empty.
    if (id < 0 && length > 1 && key.chars[length - 1] == 'a') {
        FixedName owner = key;
        owner.chars[length - 1] = '\0';
        id = objects->findObjectId(owner);
    }
    Matrix44 at;
    at.setIdentity();
    // Without an owner the point is added with a null object and the identity matrix.
    field::FieldObject* object = id >= 0 ? objects->getObject(id) : nullptr;
    if (object != nullptr) field::api::GetObjectMatrix(id, &at);
    factors->addInterestPoint(key, row, object, at);
}

void GameMissionNpcWorld::removeInterestPoint(const FixedName& name) {
    if (field::ai::FieldAiFactorManager* factors = interestFactors()) factors->removeInterestPoint(name);
}

// A counted use of the row in the current sheet; releaseInterestSlot gives it back, so the two
// calls must balance.
void GameMissionNpcWorld::referenceInterestSlot(std::int32_t slot) {
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->acquireInterest(slot);
}

void GameMissionNpcWorld::releaseInterestSlot(std::int32_t slot) {
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->releaseInterest(slot);
}

void GameMissionNpcWorld::callEntryScript(const FixedName& cls, const FixedName& method, const FixedName& argument) {
    namespace java = lang::java;
    cinema::CinemaController* cinema = cinema::getCinemaController();
    // Set around the script call on the one controller fetched above, so that the guard is on
    // while the entry's method runs and off again afterwards.
    if (cinema != nullptr) cinema->setAutoStartGuard(true);
    const java::VmHostArg name{java::kHostString, 0, argument.c_str()};
    // The result is not looked at: a missing class or method leaves the entry without a script and
    // nothing else changes.
    java::JavaVm::callClassMethod(cls.c_str(), method.c_str(), &name, 1, nullptr, java::kHostVoid);
    if (cinema != nullptr) cinema->setAutoStartGuard(false);
}

bool GameMissionNpcWorld::isActorInView(std::int32_t handle) {
    scene::Scene* s = scene::Scene::getInstance();
    scene::Vector at;
    if (s == nullptr || handle < 0 || scene::api::GetObjectPosition(handle, &at) == 0) return false;
    Matrix44 camera;
    s->getCameraMatrix(camera);
    // The camera's matrix looks along its third row from its fourth.
    const scene::Vector& eye = camera.row[3];
    const scene::Vector& ahead = camera.row[2];
    // Aims one unit above the actor's position, at the body instead of the ground under it.
    const float dx = at.x - eye.x, dy = at.y + 1.0f - eye.y, dz = at.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float a = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z);
    // So close to the eye there is no usable direction, and the division below would fail.
    if (d < 1e-3f) return true;
    // The second test turns away a camera row without length, which would also end in a division
    // by zero.
    if (d > kViewDistance || a < 1e-6f) return false;
    // The cosine of the angle to the camera's axis, compared without an acos. Looking along +z
    // from the origin, an offset of (10, 0, 10) gives 0.707 and is in view; (20, 0, 10) gives
    // 0.447 and is not.
    return (dx * ahead.x + dy * ahead.y + dz * ahead.z) / (d * a) >= kViewCosine;
}

}  // namespace vireo
