#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/scene/GameAreaMapBoxes.h>
#include <app/common/GameMain/scene/GameBgInstances.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/field/GameItemDropServices.h>
#include <app/common/GameMain/field/GameVehicleHost.h>
#include <app/common/GameMain/AbsentOnce.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabaseCharaHandle.h>
#include <app/common/db/DatabaseConfig.h>
#include <app/common/db/DatabaseOutfitColour.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectMoveControl.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/train/TrainServices.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/scene/SceneActorKivaInterface.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneStateMachine.h>

#include <app/common/scene/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// What the field cannot reach downward and the game answers.
class GamePlayerFieldServices : public field::PlayerFieldServices {
public:
    const char* currentZoneSlotName() override {
        zone::ZoneInterface* zones = zones_.load();
        const zone::ZoneDescription* slot = zones ? zones->findSlotById(db::getCurrentZoneId()) : nullptr;
        if (!slot) return nullptr;
        std::memcpy(name_, slot->displayName, sizeof slot->displayName);
        name_[sizeof name_ - 1] = '\0';
        return name_;
    }
    // The model of the field object's database character, from its chara spec's row; empty
    // for an object without a character.
    FixedName modelName(std::int32_t fieldObject) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        if (!record || record->databaseChara < 0) return FixedName{};
        return db::DatabaseCharaHandle(record->databaseChara).getModelResourceId();
    }
    // The map-area box the field object's scene object stands in (the last one asked first),
    // with its information; -1 when she stands in none. The slot's recorded background index
    // is not the box: the box is looked up at her position.
    std::int32_t mapAreaInfo(std::int32_t fieldObject, field::MapAreaInfo* out) override {
        *out = field::MapAreaInfo{};
        if (!bg::getBgManager()) return PlayerFieldServices::mapAreaInfo(fieldObject, out);
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        ::Varn::Kiva::Engine::Math::Vector at;
        if (!record || record->sceneHandle == -1 || !scene::api::GetObjectPosition(record->sceneHandle, &at))
            return -1;
        const std::int32_t box = findAreaMapBoxAt(at, lastAreaBox_.load());
        lastAreaBox_.store(box);
        return areaBoxInfo(box, out);
    }
    // The box's area and map names are the database's current area names (its two default
    // names, which the location titles show unless an override is set).
    void setCurrentAreaNames(const FixedName& areaName, const FixedName& mapName) override {
        db::setAreaNameDefaultA(&areaName);
        db::setAreaNameDefaultB(&mapName);
    }
    void setCurrentMapName(const FixedName& mapName) override { db::setAreaNameDefaultB(&mapName); }
    // The field object keeps its matrix with its database character, whose transform the
    // battle entries read (a joining character stands beside the leader's); a scene object it
    // already has is moved there too.
    void setFieldObjectMatrix(std::int32_t fieldObject, const float m[16]) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        if (!record || m == nullptr) return;
        scene::Matrix44 matrix;
        for (int r = 0; r < 4; ++r) matrix.row[r] = {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
        if (record->databaseChara >= 0) db::setCharaTransform(db::DatabaseCharaHandle(record->databaseChara), matrix);
        if (record->sceneHandle != -1) scene::api::SetObjectMatrix(record->sceneHandle, matrix, 0);
    }
    // The leader's database character is the field object's: an object made through it is
    // already its own; one made otherwise is handed to it and the actor learns whose it is.
    void bindCharaHandle(std::int32_t fieldObject, std::int32_t sceneObject) override {
        field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
        const field::FieldObject* record = objects ? objects->getObject(fieldObject) : nullptr;
        if (!record || record->databaseChara < 0 || sceneObject == -1) return;
        db::DatabaseCharaHandle chara(record->databaseChara);
        const std::int32_t held = chara.getSceneObjectHandle();
        if (held == sceneObject) return;
        // A character holding another object keeps it (the attach reports it).
        db::attachCharaSceneObject(chara, sceneObject);
        if (held == -1) scene::api::BindDatabaseChara(sceneObject, chara.getId());
    }
    void setZones(zone::ZoneInterface* zones) { zones_.store(zones); }
    zone::ZoneInterface* zones() const { return zones_.load(); }

private:
    std::atomic<zone::ZoneInterface*> zones_{nullptr};
    std::atomic<std::int32_t> lastAreaBox_{-1};
    char name_[17] = {};
};

GamePlayerFieldServices gPlayerServices;

// The cinemas' view of the field root's talk manager; nothing while no root exists.
class GameCinemaTalk : public cinema::ICinemaTalkManager {
public:
    void enterSkip() override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->talkManager().enterSkip();
    }
    void leaveSkip() override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->talkManager().leaveSkip();
    }
};

GameCinemaTalk gCinemaTalk;
GameItemDropServices gItemDrops;
GameVehicleHost gVehicle;

// The down effect's and recovery orbs' effects, sounds, GP and player.
class GameFieldDownEffects : public field::FieldDownEffectServices {
public:
    std::int32_t playerState() override {
        const field::PlayerController* player = field::PlayerController::getInstance();
        return player ? player->fieldActionState() : -1;
    }
    std::int32_t heroineActor() override {
        const field::PlayerController* player = field::PlayerController::getInstance();
        return player ? player->playerHandle() : -1;
    }
    std::int32_t playOnActor(std::int32_t number, const char* name, std::int32_t actor) override {
        effect::EffectCreateRequest request;
        request.name = FixedName::fromText(name);
        request.number = number;
        request.object = actor;
        return effect::playEffect(request);
    }
    std::int32_t playAtNode(const char* name, std::int32_t object, std::int32_t node) override {
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText(name);
        scene::api::GetObjectNodeMatrix(object, &info.matrix, node);
        info.category = 6;
        info.flags = 128;
        return effect::playEffect(info);
    }
    void moveToActor(std::int32_t effectHandle, std::int32_t object, std::int32_t node, std::int32_t actor,
                     float seconds) override {
        scene::Matrix44 from, to;
        scene::api::GetObjectNodeMatrix(object, &from, node);
        scene::api::GetObjectMatrix(actor, &to);
        const float dx = to[3].x - from[3].x, dy = to[3].y - from[3].y, dz = to[3].z - from[3].z;
        effect::GpMoveParams move;
        move.startHandle = object;
        move.startNode = node;
        move.targetHandle = actor;
        move.duration = seconds;
        move.arcLength = std::sqrt(dx * dx + dy * dy + dz * dz);
        move.amplitudeBase = 2.0f;
        move.amplitudeRandom = 0.1f;
        move.angleBase = 0.0f;
        move.angleRandom = 10.0f;
        effect::setEffectMoveControl(effectHandle, effect::kMoveControlGP, &move);
    }
    void destroyEffect(std::int32_t effectHandle) override { effect::destroyEffect(effectHandle); }
    bool effectAlive(std::int32_t effectHandle) override { return effect::isEffectAlive(effectHandle); }
    void addGp(std::int32_t amount) override { db::addGp(amount, 0); }
    void playSound(const char* name) override {
        sound::SoundHandle handle;
        sound::playResidentSe2d(&handle, FixedName::fromText(name), 0.0f, 0);
    }
    void stopSound(const char* name) override { sound::stopResidentSe(FixedName::fromText(name), 0.0f); }
};

GameFieldDownEffects gDownEffects;

// The trains' sounds through the default loader and the game sound, their headlight through
// the game's effects; the scene reads are the field's own. Main thread.
class GameTrainServices : public field::train::FieldTrainServices {
public:
    std::int32_t requestSoundBank(bool load) override {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        loader::AsyncLoader* l = loaders != nullptr ? loaders->loader(kDefaultLoader) : nullptr;
        if (l == nullptr) return absent("the loader for the train sounds", 0);
        // One request per key; the last id tells when all three are through.
        std::uint32_t id = 0;
        for (const char* key : kKeys) id = l->requestSoundBank(set(), FixedName::fromText(key), load ? 1u : 0u, 0, 0);
        return std::int32_t(id);
    }
    bool isRequestPending(std::int32_t id) override {
        return id != 0 && main::ScriptTaskIdServer::isValidId(std::uint32_t(id));
    }
    void stopResidentSounds() override {
        for (const char* key : kKeys) sound::stopResidentSe(FixedName::fromText(key), 0.0f);
    }
    std::int32_t playSound(const char* key, const float position[3], void* actor) override {
        std::int32_t slot = 0;
        while (slot < kSounds && sounds_[slot].isStarted()) ++slot;
        if (slot == kSounds) return absent("a free train sound slot", 0);
        const float at[4] = {position[0], position[1], position[2], 1.0f};
        sound::play3d(&sounds_[slot], set(), FixedName::fromText(key), at, 0.0f, 0);
        if (!sounds_[slot].isStarted()) return 0;
        // The car's engine actor carries the sound on its "trans" joint from now on.
        scene::SceneKivaActor::attachSoundToJoint(static_cast<Varn::Kiva::Engine::Fw::SceneObject::Actor*>(actor),
                                                  sounds_[slot], "trans");
        return slot + 1;
    }
    void stopSound(std::int32_t handle) override {
        if (handle < 1 || handle > kSounds) return;
        sounds_[handle - 1].stop(0.0f);
        sounds_[handle - 1] = sound::SoundHandle();
    }
    void setSoundVolume(std::int32_t handle, float volume) override {
        if (handle >= 1 && handle <= kSounds) sounds_[handle - 1].setVolume(volume, 0.0f);
    }
    std::int32_t playLightEffect() override {
        // Unbound at the identity: category 6, no listener, flags 0, the whole creation word.
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText("000ni_light");
        info.bindHandle = -1;
        return effect::playEffect(info);
    }
    void setEffectMatrix(std::int32_t handle, const scene::Matrix44& matrix) override {
        if (handle >= 0) effect::setEffectMatrix(handle, matrix, false);
    }
    void destroyEffect(std::int32_t handle) override {
        if (handle >= 0) effect::destroyEffect(handle);
    }

private:
    static constexpr std::int32_t kDefaultLoader = 0;
    static constexpr const char* kKeys[3] = {"sharedtrains", "sharedtrainl", "sharedtraine"};
    // Seven trains of four cars, three sounds each.
    static constexpr std::int32_t kSounds = 7 * 4 * 3;
    static FixedName set() { return FixedName::fromText("f796"); }
    sound::SoundHandle sounds_[kSounds];
};

GameTrainServices gTrainServices;

// The field's music through the game's BGM manager, its banks through the default loader (as
// the trains' sounds) and the sound storage's groups. Main thread.
class GameFieldMusic : public field::FieldBgmSound {
public:
    bool isLoaded(const FixedName& name) override { return sound::BgmManager::getInstance()->isLoaded(name); }
    void play(const FixedName& name, float fadeIn, float start) override {
        sound::BgmManager::getInstance()->play(name, fadeIn, start, 0);
    }
    void stop(const FixedName& name, float fade) override { sound::BgmManager::getInstance()->stop(name, fade); }
    void pause(const FixedName& name, float fade) override { sound::BgmManager::getInstance()->pause(name, fade); }
    void resume(const FixedName& name, float fade) override { sound::BgmManager::getInstance()->resume(name, fade); }
    FixedName currentBgm() override { return sound::BgmManager::getInstance()->getCurrentBgm(); }
    float currentVolume() override { return sound::BgmManager::getInstance()->getVolume(); }
    void setCurrentVolume(float volume, float fade) override {
        sound::BgmManager::getInstance()->setVolume(volume, fade);
    }
    std::int32_t requestBank(const FixedName& group, const FixedName& name, std::int32_t load, bool flag) override {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        loader::AsyncLoader* l = loaders != nullptr ? loaders->loader(kDefaultLoader) : nullptr;
        // Before the loaders start (or after they stop) no request is taken.
        if (l == nullptr) return 0;
        return std::int32_t(l->requestSoundBank(group, name, load != 0 ? 1u : 0u, flag ? 1u : 0u, 0));
    }
    std::int32_t loadedBanks(const FixedName& group, FixedName* out, std::int32_t max) override {
        sound::ResourceStorage* storage = sound::SoundModule::peekInstance() ? sound::SoundModule::getResourceStorage() : nullptr;
        return storage != nullptr && out != nullptr && max > 0 ? storage->getResourceNames(group, out, max) : 0;
    }

private:
    static constexpr std::int32_t kDefaultLoader = 0;
};

GameFieldMusic gFieldMusic;

// The outfit colours the field's colour correction reads and writes: the database's table.
class GameFieldOutfitColours : public field::FieldColorCorrectDatabase {
public:
    void nodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4], bool* enabled) override {
        db::outfitColourTable().nodeColour(set, slot, node, out, enabled);
    }
    void setNodeColor(std::int32_t set, std::int32_t slot, std::int32_t node, const float value[4],
                      bool enabled) override {
        db::outfitColourTable().setNodeColour(set, slot, node, value, enabled);
    }
    std::uint8_t setByte(std::int32_t set) override { return db::outfitColourTable().setByte(set); }
    void setSetByte(std::int32_t set, std::uint8_t value) override { db::outfitColourTable().setSetByte(set, value); }
    void customColor(std::int32_t index, float out[4]) override { db::outfitColourTable().customColour(index, out); }
    void setCustomColor(std::int32_t index, const float value[4]) override {
        db::outfitColourTable().setCustomColour(index, value);
    }
};

GameFieldOutfitColours gOutfitColours;

}  // namespace

std::uint32_t GameZoneStateServices::fieldFrameSerial() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->frameSerial() : 0;
}

std::uint32_t GameZoneStateServices::fieldStatusWord() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->stateWord() : 0;
}

void GameZoneStateServices::setFieldStatusBit(std::int32_t bit, bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setStateBit(bit, on);
}

void GameZoneStateServices::setFieldHubFlag(bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setHubFlag(on);
}

bool GameZoneStateServices::teleportRequested() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root && root->teleportRequested();
}

void GameZoneServices::fieldSuspend(bool on) {
    if (on)
        field::api::SuspendFieldObjects(0);
    else
        field::api::ResumeFieldObjects(0);
}

namespace {
constexpr std::int32_t kRetryTown = 110;
constexpr float kZoneComponentWait = 15.0f;
}  // namespace

void GameZoneServices::fieldBeginZone(std::int32_t zone, bool retry) {
    field::api::RestoreWorldTime();
    if (zone == kRetryTown && retry) field::api::SetWorldTime(Gf::WorldTime::fromDayHourMinuteSecond(1, 6, 0, 0));
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->beginZoneComponent(zone);
}

namespace {
// A 16-byte name field of the zone: at most 15 characters, never read past its field.
FixedName fieldName16(const char* name16) {
    return name16 ? FixedName::fromText(name16, strnlen(name16, 15)) : FixedName{};
}
}  // namespace

void GameZoneServices::fieldSetKeyItemName(const char* name16) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setKeyItemName(fieldName16(name16));
}

void GameZoneServices::fieldSetNaviNorth(const char* name16) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance())
        root->navigationMap().setNorthName(fieldName16(name16));
}

// The zone entering its field asks for its map set (its description's second resource-set
// name) through the zone interface, so the blocks around the player's start are resident
// before the field runs; the component is ready once that load is over.
void GameZoneServices::fieldStartZoneComponent() {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    if (!root) return;
    zone::ZoneInterface* zones = gPlayerServices.zones();
    const zone::ZoneDescription* slot = zones ? zones->findSlotById(root->zoneComponentZone()) : nullptr;
    std::uint32_t task = 0;
    if (slot && slot->resourceSet2[0] != '\0') {
        task = zones->requestBackgroundSet(slot->resourceSet2);
        debugPrintf("[Field] the zone's map set <%.15s> requested (task %u)\n", slot->resourceSet2, task);
    }
    root->startZoneComponent(kZoneComponentWait, task);
}

bool GameZoneServices::fieldZoneReady() {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    if (!root || !root->updateZoneComponent(taskPending(root->zoneComponentMapSetTask()))) return false;
    // The character set runs on another loader than the one the zone waited for: the party
    // leader's spec may still be on its way, and she would be made without her model.
    if (charasetTask_ != 0) {
        if (taskPending(charasetTask_)) return false;
        charasetTask_ = 0;
    }
    // The map set is built: the sheet's map load ran before it, so the layout is made now
    // over the built blocks; then the party leader can stand on it.
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) {
        const bool had = sheet->getLayoutManager() != nullptr;
        if (!had && sheet->buildMapLayout()) {
            debugPrintf("[Field] the map's layout is made over the built blocks\n");
            rebuildBgBlocksFromLayout();
        }
    }
    createGameFieldPlayer();
    return true;
}

bool GameZoneServices::fieldZoneSetUpDone() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (!objects) return false;
    objects->setUpManagers();
    return true;
}

void runGameFieldFrame(zone::ZoneInterface& zones) {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    // The field's objects, player and areas belong to a zone: without one there is no field.
    if (!root || !zone::ZoneManager::instance()) return;
    // The population follows the data sheet that exists now (made or replaced between frames).
    attachGamePopulation();
    root->updateFrame(zones.intervalTicks());
    const field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        party->setWorldTime(clock.currentTime().ticks);
}

bool gameDatabaseClock(std::uint32_t* state, std::uint64_t* second, std::uint64_t* time) {
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (party == nullptr) return false;
    const field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    *state = clock.stateWord();
    *second = clock.secondValue();
    *time = std::uint64_t(party->getWorldTime());
    return true;
}

void gameStoreClock(std::uint32_t /*state*/, std::uint64_t base) {
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance()) party->setWorldTime(std::int64_t(base));
}

bool gameWorldClockRuns() {
    return (field::FieldWorldTimerManager::instance().stateWord() & field::FieldWorldTimerManager::kStateRestored) != 0;
}

void startGameField(zone::ZoneInterface* zones) {
    field::FieldInterface::create();
    gPlayerServices.setZones(zones);
    field::setPlayerFieldServices(&gPlayerServices);
    field::setFieldDownEffectServices(&gDownEffects);
    field::train::setTrainServices(&gTrainServices);
    field::setFieldBgmSound(&gFieldMusic);
    field::setFieldColorCorrectDatabase(&gOutfitColours);
    field::setFieldItemDropServices(&gItemDrops);
    field::setVehicleHost(&gVehicle);
    if (zones) zones->stateMachine().setFieldFrameHook([zones] { runGameFieldFrame(*zones); });
}

void connectGameFieldToCinema(cinema::CinemaController* controller) {
    if (controller) controller->talkManager = &gCinemaTalk;
}

void stopGameField(zone::ZoneInterface* zones) {
    if (zones) zones->stateMachine().setFieldFrameHook(nullptr);
    field::setPlayerFieldServices(nullptr);
    field::setFieldDownEffectServices(nullptr);
    field::train::setTrainServices(nullptr);
    field::setFieldBgmSound(nullptr);
    field::setFieldColorCorrectDatabase(nullptr);
    field::setFieldItemDropServices(nullptr);
    field::setVehicleHost(nullptr);
    gPlayerServices.setZones(nullptr);
    detachGamePopulation();
    field::FieldInterface::destroy();
}

}  // namespace vireo
