#include <app/common/GameMain/scene/GameScene.h>

#include <app/common/GameMain/scene/GameMapLayout.h>
#include <app/common/GameMain/field/GameFieldBgmSound.h>
#include <app/common/GameMain/field/GameFieldHostHooks.h>
#include <app/common/GameMain/field/GameFieldNpcSeSound.h>
#include <app/common/GameMain/gui/GameGuiHooks.h>
#include <app/common/GameMain/scene/GameSceneCameraServices.h>
#include <app/common/GameMain/scene/GameSceneEncountDatabase.h>
#include <app/common/GameMain/scene/GameSceneEncountField.h>
#include <app/common/GameMain/scene/GameSceneSaveServices.h>
#include <app/common/GameMain/scene/GameSceneTaskIds.h>
#include <app/common/GameMain/scene/GameSheetDebugServices.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Fw/FrameworkLogHook.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/GameMain/startup/AppProgressState.h>
#include <app/common/GameMain/scene/GameAreaMapBoxes.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/effect/EffectSpecial.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldEffectScheduleManager.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorSwitchSetters.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/train/FieldTrainManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/scene/GameSheetCommandTarget.h>
#include <app/common/field/FieldSuspendSave.h>
#include <app/common/field/PlayerController.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/SceneActorGuiInterface.h>
#include <util/lib_sys/DelegateQueue.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheetDebug.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/actor/SceneActorLipSync.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneLayoutSegmentCast.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/io/FileController.h>
#include <util/lib_gf/FileIdProbe.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <app/common/field/FieldScenePathNetwork.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <app/common/scene/layout/VireoLayoutObjectFactory.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vireo {

std::int32_t callSceneScript(const char* className, const char* methodName) {
    lang::java::VmSlot result{};
    lang::java::JavaVm::callClassMethod(className, methodName, nullptr, 0, &result, lang::java::kHostInt);
    return static_cast<std::int32_t>(result.value);
}

// The actors' state machines call static script methods with integer arguments; the script
// machine gives one 32-bit result.
namespace {
Varn::Kiva::Engine::Common::ISceneObject::ICamera* sceneViewCamera(
    Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* cameras) {
    if (!cameras) return nullptr;
    auto* camera = cameras->FindCamera("scene_view");
    return camera ? camera : cameras->CreateCamera("scene_view");
}
}  // namespace

bool placeSceneViewCamera(Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* cameras,
                          const Varn::Kiva::Engine::Math::Matrix44& view,
                          const Varn::Kiva::Engine::Math::Matrix44& projection) {
    auto* camera = sceneViewCamera(cameras);
    if (!camera) return false;
    camera->SetViewMatrix(view);
    camera->SetProjectionMatrix(projection);
    return true;
}

bool setSceneViewDrives(Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* cameras, bool drives) {
    auto* camera = sceneViewCamera(cameras);
    if (!camera) return false;
    // The smallest priority is the world's active camera: 0 is above every schedule's camera.
    camera->SetPriority(drives ? 0 : -1);
    return true;
}

void invokeFsmScript(const char* className, const char* methodName, const scene::FsmScriptValue* args,
                     int count, scene::FsmScriptValue* result) {
    lang::java::VmHostArg hostArgs[lang::java::kMaxCallArgs] = {};
    const std::int32_t n = count < lang::java::kMaxCallArgs ? count : lang::java::kMaxCallArgs;
    for (std::int32_t i = 0; i < n; ++i)
        hostArgs[i] = {lang::java::kHostInt, static_cast<std::uint32_t>(args[i].value), nullptr};
    lang::java::VmSlot slot{};
    lang::java::JavaVm::callClassMethod(className, methodName, hostArgs, n, &slot, lang::java::kHostInt);
    *result = {0, static_cast<std::int32_t>(slot.value)};
}

namespace {
constexpr std::int32_t kDefaultLoader = 0;
}  // namespace

loader::AsyncLoader* defaultLoader() {
    AppGame* game = getAppGame();
    loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
    return loaders != nullptr ? loaders->loader(kDefaultLoader) : nullptr;
}

namespace {

// The data sheet's map services: the loader's commands and task ids, the background's map
// number, the physics world's rays and the scene's flags. The others (home sheets, cube-map
// table, player node, frame time, stream banks, layout collision) are not built yet and answer
// absent.
// The zone's path block: the loaded scene's mesh-to-node file (its scene file "path"), read
// afresh for each map since slot 0 of the searches converts it in place. The previous map's
// bytes go when the next map asks: its searches were remade before.
io::FileMemoryAllocatorDefault gZonePathAllocator;
void* gZonePathBlock = nullptr;
std::uint8_t* readZonePathBlock(std::uint32_t* size) {
    *size = 0;
    if (gZonePathBlock != nullptr) gZonePathAllocator.release(gZonePathBlock);
    gZonePathBlock = nullptr;
    loader::SceneDataLoader* scenes = loader::blockPackSceneLoader();
    const std::int32_t scene = scenes != nullptr ? scenes->getSceneId() : -1;
    if (scene < 0) return nullptr;
    const std::uint64_t id = FileIdProbe::makeFileId(6, loader::makeSceneName(scene), std::uint32_t(scene), "path");
    std::int32_t read = 0;
    gZonePathBlock = io::FileController::loadById(id, &read, &gZonePathAllocator, 0, -1);
    if (gZonePathBlock == nullptr || read <= 0) return nullptr;
    *size = std::uint32_t(read);
    return static_cast<std::uint8_t*>(gZonePathBlock);
}

}  // namespace

bool castScenePhysicsRay(const float origin[4], const float direction[4], float length, std::uint32_t mask,
                         scene::PhysicsRayHit* out) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::World* world = scene::Scene::physicsWorld();
    if (world == nullptr || !world->IsInitialized()) return false;
    const bg::Vector from(origin[0], origin[1], origin[2], 1.0f);
    const bg::Vector along(direction[0], direction[1], direction[2], 0.0f);
    RD::RaycastHit hit;
    const RD::RaycastHit* r = world->RaycastDirection(&hit, &from, &along, mask, length, nullptr, 0, nullptr);
    if (r == nullptr || r->body == nullptr) return false;
    const float* p = &r->point.x;
    const float* n = &r->normal.x;
    for (int i = 0; i < 4; ++i) {
        out->position[i] = p[i];
        out->normal[i] = n[i];
    }
    out->distance = r->distance;
    out->ids[0] = r->owner;
    out->ids[1] = r->shape;
    out->body = r->body;
    out->shape = r->shapeObject;
    return true;
}

namespace {

// The scene's ground probe. The layout collision cast reports no surface normal, so the
// segment is cast in the physics world against the walkable ground the characters stand on.
bool castLayoutRay(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                   Varn::Kiva::Engine::Math::Vector* hit, Varn::Kiva::Engine::Math::Vector* normal) {
    const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0f) || !std::isfinite(length)) return false;  // no direction to cast along
    const float origin[4] = {from.x, from.y, from.z, 1.0f};
    const float direction[4] = {d[0] / length, d[1] / length, d[2] / length, 0.0f};
    scene::PhysicsRayHit h;
    if (!castScenePhysicsRay(origin, direction, length, scene::SceneActorCharacterProxy::kGroundMask, &h))
        return false;
    *hit = {h.position[0], h.position[1], h.position[2], 1.0f};
    *normal = {h.normal[0], h.normal[1], h.normal[2], 1.0f};
    return true;
}

void installMapServices() {
    scene::MapServiceHooks hooks;
    // The zone's two home-position sheets are "hp" and the zone number, the second with a "b":
    // rows of x, y, z and the yaw in degrees, keyed by name.
    hooks.homePositionRow = [](std::int32_t sheet, const FixedName& key) -> const float* {
        ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
        if (sheets == nullptr || key.isEmpty()) return nullptr;
        char name[FixedName::kSize];
        std::snprintf(name, sizeof name, sheet == 0 ? "hp%04d" : "hp%04db", db::getCurrentZoneId());
        const ds::Datasheet* positions = sheets->find(FixedName::fromText(name));
        std::uint32_t size = 0;
        const std::uint8_t* row =
            positions != nullptr && positions->hasBody() ? positions->body().findRow(key, &size) : nullptr;
        return row != nullptr && size >= 4 * sizeof(float) ? reinterpret_cast<const float*>(row) : nullptr;
    };
    hooks.isValidTaskId = [](std::uint32_t id) { return main::ScriptTaskIdServer::isValidId(id); };
    hooks.loaderCommand36 = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) -> std::uint32_t {
        loader::AsyncLoader* l = defaultLoader();
        return l != nullptr ? l->requestCommand36(a, b, c, d) : 0;
    };
    hooks.loaderCommand28 = [](std::int32_t a, std::int32_t b) -> std::uint32_t {
        loader::AsyncLoader* l = defaultLoader();
        return l != nullptr ? l->requestCommand28(std::uint32_t(a), std::uint32_t(b)) : 0;
    };
    hooks.loaderCommand41 = [](const FixedName& name) -> std::uint32_t {
        loader::AsyncLoader* l = defaultLoader();
        return l != nullptr ? l->requestChrSpareSlot(name, 0) : 0;
    };
    hooks.currentBgNumber = []() -> std::int32_t {
        loader::BgLoader* bg = loader::getBgLoader();
        return bg != nullptr ? bg->getCurrentLocation() : -1;
    };
    hooks.castPhysicsRay = &castScenePhysicsRay;
    hooks.castLayoutSegment = &scene::castLayoutCollisionSegment;
    hooks.castLayoutRay = &scene::castLayoutRaySegment;
    // The path search finds its ground and tells the attribute instances their path blocks
    // through the same layout.
    scene::setPathRaycast(&scene::castPathLayoutRay);
    scene::setPathBlockNameHook(&scene::tellAttributeInstancePathBlock);
    // The running scene's flag word, read without its camera lock: the cube maps are chosen
    // inside the scene's camera update, which holds it.
    hooks.testSceneFlag = [](std::int32_t flag) {
        const scene::Scene* running = scene::Scene::getInstance();
        return running != nullptr && flag >= 0 && flag < 32 && (running->flags() >> flag & 1u) != 0;
    };
    // A block's BG set goes to the background loader's own asynchronous loader.
    hooks.requestBgSet = [](const FixedName& name) -> std::uint32_t {
        constexpr std::int32_t kBgSetLoader = 4;
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        loader::AsyncLoader* l = loaders != nullptr ? loaders->loader(kBgSetLoader) : nullptr;
        return l != nullptr ? l->requestBgSet(name, nullptr) : 0;
    };
    // The block the player stands in is the "MapBlock" attribute of the ground under her.
    hooks.playerBlockIndex = []() -> std::int32_t {
        const field::PlayerController* player = field::PlayerController::getInstance();
        return player != nullptr && player->playerHandle() >= 0
                   ? player->areaAttribute(field::PlayerController::kAreaMapBlock)
                   : -1;
    };
    hooks.playerMayAct = [] { return field::isPlayerOperationEnabled(); };
    hooks.isScriptMode6 = [] { return db::isScriptMode6(); };
    hooks.searchItemCounter = [](const FixedName& name, std::int32_t slot) {
        return db::getSearchItemValue(&name, slot);
    };
    hooks.setSearchItemCounter = [](const FixedName& name, std::int32_t slot, std::int32_t value) {
        db::setSearchItemValue(&name, slot, value);
    };
    // The party's navigation-map entries are the saved map records, keyed by (zone, layer):
    // the map screens ask by zone number, and the sheet's map is the current zone's.
    hooks.findMapRecord = [](std::int32_t, std::int32_t layer) {
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        return party != nullptr ? party->findNaviMapEntry(db::getCurrentZoneId(), layer) : -1;
    };
    hooks.findOrCreateMapRecord = [](std::int32_t, std::int32_t layer) {
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        return party != nullptr ? party->getOrAddNaviMapEntry(db::getCurrentZoneId(), layer) : -1;
    };
    hooks.writeMapMask = [](std::int32_t record, const std::uint8_t mask[128]) {
        if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
            party->setNaviMapPending(record, mask);
    };
    hooks.readMapMask = [](std::int32_t record, std::uint8_t out[128]) {
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        return party != nullptr && party->getNaviMapPending(record, out);
    };
    hooks.refreshMapScreen = [] { gui::getGuiManager()->refreshMapScreen(); };
    // The full map is the zone's map layers; its boxes are the background manager's map-area
    // boxes. No box links others through a shared folder of the layout yet.
    hooks.fullMapData = &zoneFullMapLayers;
    hooks.collectMapInfoBoxes = &collectMapInfoBoxesAt;
    scene::setMapServiceHooks(hooks);
    // The framework's log hook prints through the debug print, silent while its switch is off.
    Varn::Kiva::Engine::Fw::setFrameworkLogHandler([](const char* text, std::int32_t) { debugPrintf("%s", text); });
}
}  // namespace

scene::MapLoadZoneSlot mapLoadZoneSlotOf(const zone::ZoneDescription& slot) {
    scene::MapLoadZoneSlot out;
    out.sceneNo = slot.zone;
    const std::int32_t location = std::int32_t(slot.location & 0x7FFu);
    out.mapBlockCode = std::int16_t((location ^ 0x400) - 0x400);
    return out;
}

// What the formation members, the onlookers' notice logic and the field's alert state read of
// the field: the root's run counter, the player's operation test, position and noticed flag,
// the play log and the field global parameters. The
// death zones' engaged test and the encounter gauge's alert input are not in the field yet,
// nor the field AI's activity test of the position control: those stay absent.
static void installFieldMoveHooks() {
    scene::PositionNoticeFieldServices notice;
    notice.playerMayAct = &field::isPlayerOperationEnabled;
    notice.addPlayLogValue = &field::api::AddPlayLogValue;
    notice.setPlayerNoticed = &field::PlayerController::markCurrentNoticed;
    scene::setPositionNoticeFieldServices(notice);

    scene::FormationFieldServices formation;
    formation.playerMayAct = &field::isPlayerOperationEnabled;
    formation.fieldInt = &field::fieldGlobalParamInt;
    formation.fieldFloat = &field::fieldGlobalParamFloat;
    formation.playerPosition = [](Varn::Kiva::Engine::Math::Vector* out) {
        if (field::PlayerController::getInstance() == nullptr) return false;
        float m[16];
        field::PlayerController::currentMatrix(m);
        *out = Varn::Kiva::Engine::Math::Vector(m[12], m[13], m[14], 1.0f);
        return true;
    };
    scene::setFormationFieldServices(formation);
    scene::FieldAlertServices alert;
    alert.fieldRunning = [] {
        const field::FieldInterface* root = field::FieldInterface::getInstance();
        return root != nullptr && root->getRunCounter() > 0;
    };
    alert.fieldFloat = &field::fieldGlobalParamFloat;
    alert.gaugeAlertInput = [](std::int32_t target, std::int32_t level) {
        if (field::FieldInterface* root = field::FieldInterface::getInstance())
            root->messageManager().encountGauge().setAlertInput(target, level);
    };
    scene::setFieldAlertServices(alert);
    field::installFieldPathEntries();
}

bool residentRowFirstWords(std::int32_t sheet, const FixedName& row, float* firstFloat, std::int32_t* secondWord) {
    const char* name = db::residentDatasheetName(sheet);
    const ds::ResidentSchema* schema = name != nullptr ? ds::findResidentSchema(name) : nullptr;
    if (schema == nullptr || schema->recordSize < 8) return false;
    const std::uint8_t* record = db::findResidentRow(sheet, row);
    if (record == nullptr) return false;
    const std::uint32_t first = ds::readRecordWord(record, 0);
    std::memcpy(firstFloat, &first, sizeof first);
    *secondWord = static_cast<std::int32_t>(ds::readRecordWord(record, 1));
    return true;
}

bool charaSpecProxyField(const FixedName& spec, std::int32_t field, std::int32_t* value) {
    const char* column = field == 60 ? "f14ProxyShapeSizeX" : field == 64 ? "f14ProxyShapeSizeY" : nullptr;
    if (column == nullptr) return false;
    // The scene data sheet's "r_charaspec": the database's own lookup is not resolved yet when
    // the scene's resident set-up runs.
    const std::uint8_t* row = scene::SceneDataSheet::findCharaSpecRow(spec);
    if (row == nullptr) return false;
    *value = static_cast<std::int32_t>(scene::SceneDataSheet::getCharaSpecRowValue(row, column));
    return true;
}

namespace {

// A step's footstep effect: the stepping actor's family row (through its main part's character
// spec) gives the footstep control its foot kind and whether it leaves foot marks.
std::int32_t requestGameFootStepEffect(scene::SceneObject* object, std::int32_t event, const FixedName& material,
                                       const float position[4], const float orientation[4], std::int32_t mode) {
    scene::SceneActor* actor = object != nullptr ? object->asActor() : nullptr;
    if (actor == nullptr) return effect::requestFootStepEffect(nullptr, event, material, position, orientation, mode);
    effect::FootStepCharacter who;
    who.sceneHandle = actor->handle();
    FixedName family{};
    scene::SceneActorActionPlayer* part = actor->actionController ? actor->actionController->mainPart : nullptr;
    const std::uint8_t* spec = part != nullptr ? scene::SceneDataSheet::findCharaSpecRow(part->charaSpec()) : nullptr;
    if (spec != nullptr) family = scene::SceneDataSheet::getCharaSpecRowText(spec, "s12FamilyResName");
    if (const std::uint8_t* row = family.isEmpty() ? nullptr : scene::SceneDataSheet::findCharaFamilyRow(family)) {
        who.hasFamily = true;
        who.footKind = static_cast<std::int32_t>((ds::readRecordWord(row, 15) >> 28) & 0x7);
        who.wantsFootMarks = (ds::readRecordWord(row, 5) & 0x80000000u) != 0;
        who.familyName = family.c_str();
    }
    return effect::requestFootStepEffect(&who, event, material, position, orientation, mode);
}

}  // namespace

void installGameScene() {
    scene::setSceneTaskIdServerFactory(&makeSceneTaskIds);
    // The player-size probe of the scene's resident set-up ("dummy_spec").
    scene::setCharaSpecFieldSource(&charaSpecProxyField);
    installGameSheetCommands(true);
    // The scene's field-camera rows (the riding field of view, the sand camera) of "r_vireo".
    scene::setResidentRowSource(&residentRowFirstWords);
    // The actors' motions give their commands' task ids back through the scene.
    scene::ActionPlayerServices playerServices = scene::actionPlayerServices();
    playerServices.releaseCompletion = &scene::releaseSceneTaskCompletion;
    scene::setActionPlayerServices(playerServices);
    scene::setSceneScriptCaller(&callSceneScript);
    // An actor's display name by switch 35: the text of its text id, else the name as it stands.
    scene::setDisplayNameTextSource(
        [](const char* name, char* out, std::int32_t size) { db::lookUpTextOrId(name, out, size); });
    scene::setFsmScriptInvoker(&invokeFsmScript);
    scene::setPrismaTranslateHook([](const char name[16], char out[16]) {
        const FixedName translated = sound::PrismaResourceTranslator::getInstance()->translate(
            FixedName::fromText(name, strnlen(name, FixedName::kMaxLength)));
        std::memcpy(out, translated.chars, FixedName::kSize);
    });
    scene::setPlayerHandleSource(&field::PlayerController::currentPlayerHandle);
    scene::setCameraFarLimitSource([]() -> float {
        const bg::BgManager* manager = bg::getBgManager();
        return manager != nullptr ? manager->getFarLimit() : bg::BgManager::kDefaultFarLimit;
    });
    scene::setSceneFactory(&scene::makeGameScene);
    // The scene's section joins the save data while the scene lives.
    scene::setSceneSaveRegistrars(
        [](Gf::SaveDataSerializer* section) {
            if (AppGame* game = getAppGame()) game->RegisterSerializer(section);
        },
        [](Gf::SaveDataSerializer* section) {
            if (AppGame* game = getAppGame()) game->UnregisterSerializer(section);
        });
    scene::setSuspendSizeSource(&field::FieldSuspendSaveContainer::getSizeEstimate);
    scene::setSceneSaveServices(gameSceneSaveServices());
    scene::setSceneEncountDatabase(gameSceneEncountDatabase());
    scene::setSceneEncountField(gameSceneEncountField());
    scene::setSceneActivationServices(gameSceneActivationServices());
    scene::setSheetDebugServices(gameSheetDebugServices());
    scene::setCameraServices(gameSceneCameraServices());
    scene::SceneActorFieldHooks actorField;
    actorField.playerRiding = [] { return field::FieldInterface::isRiding(); };
    actorField.gameCycle = [] { return field::api::GetGameCycle(); };
    actorField.battleStylePartIndex = [] { return field::api::GetBattleStyleSlot(); };
    actorField.playerStickMagnitude = []() -> float {
        field::PlayerController* player = field::PlayerController::getInstance();
        return player != nullptr ? player->stickMagnitude() : 0.0f;
    };
    actorField.pushPlayerRequest = [](std::int32_t n) {
        field::PlayerController* player = field::PlayerController::getInstance();
        return player != nullptr && player->pushEvent(n);
    };
    actorField.playerControllerState = []() -> std::int32_t {
        const field::PlayerController* player = field::PlayerController::getInstance();
        return player != nullptr ? player->fieldActionState() : -1;
    };
    // A train car or a station board shown by a background model of its name moves and lights
    // that model's engine actor.
    actorField.backgroundActorCreated = [](const FixedName& name, void* engineActor) {
        field::train::FieldTrainManager::instance().attachActor(name, engineActor);
        if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
            objects->stations().onModelCreated(name, engineActor);
    };
    actorField.engineActorDestroyed = [](const FixedName& name) {
        field::train::FieldTrainManager::instance().detachActor(name);
        if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
            objects->stations().onModelDestroyed(name);
    };
    scene::setSceneActorFieldHooks(actorField);
    installFieldMoveHooks();
    scene::SceneActorDatabaseHooks actorDatabase;
    actorDatabase.eventFlag = [](const FixedName& name) { return db::getEventFlag(&name); };
    actorDatabase.setEventFlag = [](const FixedName& name) { db::setEventFlag(&name, 1); };
    scene::setSceneActorDatabaseHooks(actorDatabase);
    scene::SceneActorGuiHooks actorGui;
    actorGui.screenFadeAmount = [] { return gui::api::getFadeAmount(); };
    actorGui.releaseIcons = &gui::scene_actor_gui::releaseIcons;
    actorGui.setEnemyIcon = &gui::scene_actor_gui::setEnemyIcon;
    actorGui.setMissionIcon = &gui::scene_actor_gui::setMissionIcon;
    actorGui.setNamePlate = &gui::scene_actor_gui::setNamePlate;
    actorGui.refreshNamePlate = &gui::scene_actor_gui::refreshNamePlate;
    actorGui.isActionRefusalShown = [](std::int32_t kind) {
        gui::GuiManager* manager = gui::api::getGuiManager();
        return manager != nullptr && manager->shownFieldActionNGKind() == kind;
    };
    actorGui.showActionRefusal = [](std::int32_t kind, std::int32_t milliseconds) {
        gui::api::showFieldActionNG(kind, milliseconds);
    };
    scene::setSceneActorGuiHooks(actorGui);
    // A released marker's effect is destroyed later on the main thread.
    gui::setSceneActorMainThreadPost([](void (*fn)(std::int32_t), std::int32_t handle) {
        AppGame* game = getAppGame();
        DelegateQueue* queue = game != nullptr ? game->GetMainQueue() : nullptr;
        if (queue == nullptr) return fn(handle);
        queue->postQueued(
            [](DelegateQueue::Word f, DelegateQueue::Word h, DelegateQueue::Word) -> DelegateQueue::Word {
                reinterpret_cast<void (*)(std::int32_t)>(f)(std::int32_t(h));
                return 0;
            },
            nullptr, reinterpret_cast<DelegateQueue::Word>(fn), DelegateQueue::Word(std::uint32_t(handle)));
    });
    scene::FootSeHooks footSe;
    footSe.zoneState = []() -> std::int32_t {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zone = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zone != nullptr ? zone->stateMachine().getStateLocked() : -1;
    };
    footSe.requestFootStepEffect = &requestGameFootStepEffect;
    scene::setFootSeHooks(footSe);
    scene::setMainQueueSource([]() -> DelegateQueue* {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetMainQueue() : nullptr;
    });
    scene::setDefaultLoaderSource(&defaultLoader);
    installGameFieldHostHooks();
    field::setFieldBgmSound(gameFieldBgmSound());
    field::setFieldNpcSeSound(gameFieldNpcSeSound());
    installGameGuiHooks();
    // The map load reads the background loader's map set and the field's clock.
    scene::MapLoadHooks mapLoad;
    mapLoad.currentMapNumber = []() -> std::int32_t {
        loader::BgLoader* bg = loader::getBgLoader();
        return bg != nullptr ? bg->getCurrentLocation() : -1;
    };
    mapLoad.currentMapSet = [](FixedName* name) {
        loader::BgLoader* bg = loader::getBgLoader();
        loader::MapSetRow row{};
        return bg != nullptr && bg->getCurrentMapSetRow(&row, name);
    };
    mapLoad.zoneSlot = [](scene::MapLoadZoneSlot* out) {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zones = game != nullptr ? game->GetZoneInterface() : nullptr;
        const zone::ZoneDescription* slot = zones != nullptr ? zones->findSlotById(db::getCurrentZoneId()) : nullptr;
        if (slot == nullptr) return false;
        *out = mapLoadZoneSlotOf(*slot);
        return true;
    };
    mapLoad.worldTime = [] { return field::api::GetWorldTime(); };
    // The sky follows the clock once it runs.
    mapLoad.worldClockRuns = &gameWorldClockRuns;
    mapLoad.applicationFlags = []() -> std::uint32_t {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetFlags() : 0;
    };
    mapLoad.mainState = []() -> std::int32_t {
        AppGame* game = getAppGame();
        main::MainStateMachine* machine = game != nullptr ? game->GetMainStateMachine() : nullptr;
        return machine != nullptr ? machine->getStateValue() : -1;
    };
    // Placed instances get the game class of their kind.
    mapLoad.makeLayoutInstance = [](::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject* instance) {
        using Factory = scene::Layout::VireoLayoutObjectFactory;
        return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
    };
    mapLoad.zonePathBlock = &readZonePathBlock;
    // The layout comes with the map set's block, and its objects find the block's resources.
    mapLoad.layoutData = [] { return findBlockLayoutData(findMapLayoutBlock(loader::getBgLoader())); };
    mapLoad.layoutBinder = [] { return newBlockLayoutBinder(findMapLayoutBlock(loader::getBgLoader())); };
    scene::setMapLoadHooks(mapLoad);
    // The field's effect schedule, reset by the map load and the map deletion; the map-area
    // boxes' tables, emptied by the deletion.
    scene::MapDeleteHooks mapDelete;
    mapDelete.resetFieldEffectSchedule = &field::resetFieldEffectSchedule;
    mapDelete.resetMapInfoTables = &resetAreaMapBoxes;
    scene::setMapDeleteHooks(mapDelete);
    installMapServices();
    // A new or restored game tells the application its progress.
    db::DatabasePartyManager::setProgressStateHook(&applyAppProgressState);
}

namespace {

// The background's collision queries over the scene's physics world: the segment from -> to,
// or (sweep) the direction from -> to without a distance limit. False without a world.
bool castBgPhysics(const bg::Vector& from, const bg::Vector& to, std::int32_t filter, bool sweep,
                   bg::GfCollisionResultRaycast* out) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::World* world = scene::Scene::physicsWorld();
    if (!world || !world->IsInitialized() || !out) return false;
    RD::RaycastHit hit;
    const auto mask = static_cast<std::uint32_t>(filter);
    RD::RaycastHit* r = nullptr;
    if (sweep) {
        bg::Vector direction(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
        direction.normalize3(direction);
        if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return false;
        r = world->RaycastDirection(&hit, &from, &direction, mask, 1e10f, nullptr, 0, nullptr);
    } else {
        const RD::RaySegment segment{from, to};
        r = world->RaycastSegment(&hit, &segment, mask, nullptr, 0, nullptr);
    }
    if (!r || !r->body) return false;
    out->position = r->point;
    out->normal = r->normal;
    return true;
}

}  // namespace

namespace {
// The host of the installed physics world: the IK instances it makes take the scene's
// ground query.
Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* gScenePhysicsHost = nullptr;
}  // namespace

void installScenePhysicsWorld(Varn::Kiva::Engine::Common::ISceneObject::IWorld* world) {
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host = world ? world->GetPhysicsHost() : nullptr;
    gScenePhysicsHost = host;
    scene::Scene::setPhysicsWorld(host ? host->GetWorld() : nullptr);
}

void setupScenePhysics() {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s) return;
    if (!gScenePhysicsHost) debugPrintf("[Scene] no physics host: the IK layers keep the default ground query\n");
    s->installIkRaycast(gScenePhysicsHost);
    if (!s->setupPhysicsWorld(1)) return;
    bg::setBgPhysicsCast(&castBgPhysics);
    scene::setLayoutRaySource(&castLayoutRay);
}

void releaseScenePhysicsWorld() {
    if (scene::Scene* s = scene::Scene::getInstance()) s->releaseIkRaycastHost();
    gScenePhysicsHost = nullptr;
    scene::setLayoutRaySource(nullptr);
    bg::setBgPhysicsCast(nullptr);
    scene::Scene::setPhysicsWorld(nullptr);
}

}  // namespace vireo
