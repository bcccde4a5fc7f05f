#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo {
namespace {

using field::ai::MissionNpc;
using Varn::Kiva::Engine::Math::Matrix44;

// Said once each: the population asks some of these every frame, so the note costs a flag.
void absent(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true)) debugPrintf("[Population] %s: not built yet\n", what);
}
std::atomic<bool> gSaidSteady{false}, gSaidLoader{false}, gSaidSpec{false}, gSaidPool{false};

field::FieldObject* objectNamed(const FixedName& name) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr || name.isEmpty()) return nullptr;
    return objects->getObject(objects->findObjectId(name));
}

// AI data loads and releases asynchronously (command 12) on the loader that also takes the
// characters' quest packs, so the two kinds keep one order.
constexpr std::int32_t kQuestPackLoader = 6;
loader::AsyncLoader* aiDataLoader() {
    AppGame* game = getAppGame();
    loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
    return loaders != nullptr ? loaders->loader(kQuestPackLoader) : nullptr;
}

// The name each pooled mission NPC's field object has now, so a rename knows what it renames
// (the NPC's own name has already moved on when it asks).
FixedName gNpcObjectNames[field::ai::MissionNpcManager::kMissionNpcs];

}  // namespace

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
    // The character population manager keeps no state of its own yet: it counts as steady, so
    // the entries are evaluated a few a frame rather than all of them every frame.
    absent(gSaidSteady, "the character population manager's steady state (taken as steady)");
    return true;
}

void GameMissionNpcWorld::playerPosition(float out[3]) {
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

bool GameMissionNpcWorld::hasLiveSceneObject(const FixedName& name) {
    const field::FieldObject* object = objectNamed(name);
    if (object == nullptr || object->sceneHandle < 0) return false;
    scene::Vector at;
    return scene::api::GetObjectPosition(object->sceneHandle, &at) != 0;
}

bool GameMissionNpcWorld::isScriptTaskValid(std::int32_t id) {
    return id != -1 && main::ScriptTaskIdServer::isValidId(std::uint32_t(id));
}

bool GameMissionNpcWorld::isCutsceneRunning() { return cinema::api::IsCutscenePlaying(); }

bool GameMissionNpcWorld::isHidden(const MissionNpc& npc) { return npc.isHidden(); }

std::int32_t GameMissionNpcWorld::showPlaceholder(const float position[3]) {
    effect::EffectCreateInfo info;
    info.reset();
    info.resourceName = FixedName::fromText("m_rep_load");
    info.bindHandle = -1;
    info.matrix[3].x = position[0];
    info.matrix[3].y = position[1];
    info.matrix[3].z = position[2];
    return effect::playEffect(info);
}

void GameMissionNpcWorld::releasePlaceholder(std::int32_t handle) {
    if (handle >= 0) effect::destroyEffect(handle);
}

bool GameMissionNpcWorld::charaSpecWords(const MissionNpc&, std::uint32_t*, std::uint32_t*) {
    // The character rows keep no AI or number word this world can read: no AI data is asked
    // for an NPC's own character.
    absent(gSaidSpec, "the chara spec row's AI word (no AI data for an NPC's spec)");
    return false;
}

const std::uint8_t* GameMissionNpcWorld::findMobList(const FixedName& name) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* list = sheets != nullptr ? sheets->find(FixedName::fromText("r_mob_list")) : nullptr;
    return list != nullptr && !name.isEmpty() ? list->findRecord(name) : nullptr;
}

void GameMissionNpcWorld::setCrowdCount(std::int32_t count) { sound::setCrowdCount(count); }

void GameMissionNpcWorld::setSceneObjectFlag8(const FixedName& name, bool on) {
    const field::FieldObject* object = objectNamed(name);
    if (object == nullptr || object->sceneHandle < 0) return;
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
    return row != nullptr && field::ai::readNpcDefinition(row, out);
}

bool GameMissionNpcWorld::homePosition(const FixedName& name, float out[3]) {
    Matrix44 matrix;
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
    FixedName& current = gNpcObjectNames[npc.ownIndex];
    // Before its first rename the NPC's field object carries its layout instance's name.
    const FixedName from = current.isEmpty() ? npc.instance : current;
    if (!(from == name) && objectNamed(from) != nullptr) field::api::RenameObject(from, name);
    current = name;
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
constexpr std::uint32_t kTalkableBit = 1u << 9, kFlag20 = 1u << 20;

field::FieldObject* objectAt(std::int32_t slot) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr ? objects->getObject(slot) : nullptr;
}
}  // namespace

void GameMissionNpcWorld::setFieldObjectTalkable(std::int32_t slot, bool on) {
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
    return (field::FieldWorldTimerManager::instance().stateWord() & kClockFastForward) != 0;
}

GameMissionNpcWorld& gameMissionNpcWorld() {
    static GameMissionNpcWorld world;
    return world;
}

void attachGamePopulation() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    field::ai::MissionNpcManager& npcs = objects->missionNpcs();
    // A world attached by someone else (a tool or a test) is left as it is.
    if (npcs.world() != nullptr && npcs.world() != &gameMissionNpcWorld()) return;
    // The map's layout names no mission-NPC instances yet: the pool of 100 is registered once,
    // each NPC under the name it is parked as while unbound.
    if (npcs.registeredMissionNpcs() == 0) {
        absent(gSaidPool, "the layout's mission-NPC instances (the pool registers under its parked names)");
        for (std::int32_t i = 0; i < field::ai::MissionNpcManager::kMissionNpcs; ++i)
            npcs.registerMissionNpc(field::ai::formName("en_npc_%04d", i + 1), i);
    }
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    scene::SceneNpcTables* tables = sheet != nullptr ? &sheet->npcs() : nullptr;
    if (npcs.world() != nullptr && npcs.tables() == tables) return;
    npcs.attach(tables, &gameMissionNpcWorld());
}

void detachGamePopulation() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
        if (objects->missionNpcs().world() == &gameMissionNpcWorld()) objects->missionNpcs().attach(nullptr, nullptr);
    for (FixedName& name : gNpcObjectNames) name = FixedName{};
}

}  // namespace vireo
