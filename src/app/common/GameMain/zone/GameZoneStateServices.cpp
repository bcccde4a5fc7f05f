// The zone state machine's neighbours: the application and its main state machine, the
// loaders, the script machine, the database, the scene, the field, the battle facade, the
// cinemas and the GUI.
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneServicesLocal.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectSpecial.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <app/common/battle/main/BattleFacade.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/io/Hid.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <util/lib_gf/WorldTime.h>
#include <plat/os/Clock.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {
// The resident table that findSuccession searches by name; the records it finds there are decoded
// by readSuccession.
constexpr std::int32_t kResidentSuccessions = 22;
}  // namespace

// game_ must be set before this is called. Only a missing main state machine is tolerated: the
// request is then dropped and not kept for a machine that appears later.
void GameZoneStateServices::deny(bool release) {
    if (main::MainStateMachine* machine = game_->GetMainStateMachine()) machine->deny(release);
}

// Without a state machine this reads 0, which a caller cannot tell from a machine whose counter
// stands at 0.
std::int32_t GameZoneStateServices::denyCounter() {
    main::MainStateMachine* machine = game_->GetMainStateMachine();
    return machine ? machine->getDenyCounter() : 0;
}

void GameZoneStateServices::setDenyCounter(std::int32_t value) {
    if (main::MainStateMachine* machine = game_->GetMainStateMachine()) machine->setDenyCounter(value);
}

// As with the deny counter, 0 covers both a missing machine and a machine whose state value is 0.
std::int32_t GameZoneStateServices::mainState() {
    main::MainStateMachine* machine = game_->GetMainStateMachine();
    return machine ? machine->getStateValue() : 0;
}

bool GameZoneStateServices::isApplicationPaused() { return game_->IsPaused(); }

bool GameZoneStateServices::playerCanAct() { return field::isPlayerOperationEnabled(); }

// A change made without a field root is lost, so a +1 and its later -1 balance only if the root
// exists at both calls. returnToField overwrites the operation counter, so a change from before a
// return must not be given back after it.
void GameZoneStateServices::changeOperationCounter(std::int32_t delta) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->changeOperationCounter(delta);
}

// returnToField sets the operation counter and, when restoring, the party AI counter, but makes no
// call to set this one, so whoever changes it has to take the change back.
void GameZoneStateServices::changeGuiMaskCounter(std::int32_t delta) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->changeGuiCounter(delta);
}

bool GameZoneStateServices::specialEffectRunning() { return effect::isSpecialEffectActive(); }

void GameZoneStateServices::setOperationBlock(std::int32_t bit, bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setOperationBlock(bit, on);
}

// The lock's value has no reader in the field, so only block bit 2 carries it.
void GameZoneStateServices::lockFieldOperation(bool on, std::int32_t) {
    // This is the same bit that setOperationBlock(2, on) writes, so the two entry points act on
    // one block and not on two independent ones.
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setOperationBlock(2, on);
}

std::int32_t GameZoneStateServices::operationCounter() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->getRunCounter() : 0;
}

// The time is in microseconds, on the clock that returnToField reads through
// plat::os::microseconds. 0 means there is no player controller, so it should not be taken for a
// real time of input.
std::uint64_t GameZoneStateServices::playerLastInput() {
    field::PlayerController* player = field::PlayerController::getInstance();
    return player ? player->lastInputTime() : 0;
}

void GameZoneStateServices::setPlayerLastInput(std::uint64_t microseconds) {
    if (field::PlayerController* player = field::PlayerController::getInstance())
        player->setLastInputTime(microseconds);
}

void GameZoneStateServices::setPlayerStall(bool on) {
    if (field::PlayerController* player = field::PlayerController::getInstance()) player->setStall(on);
}

// The status is not written into the player directly: it is pushed as an event to the player's
// controller, the same route returnToField takes with event 0.
void GameZoneStateServices::addPlayerStatus(std::int32_t status) {
    field::PlayerController* player = field::PlayerController::getInstance();
    if (player) player->pushEvent(status);
}

namespace {
// The field camera resumes without an event snapshot: no caller hands it a camera matrix, and
// no one raises the camera context's return flags, so it keeps the camera it computed.
constexpr std::uint32_t kResumeWithoutSnapshot = 4;

// Hands the camera back to the field with a blend of interpolationMs. The player's matrix is read
// at the moment of the call, so the camera resumes around where the player stands now. The two
// null arguments are the snapshot that kResumeWithoutSnapshot declares absent, so the flag and the
// nulls have to change together.
void resumeFieldCameraAfterReturn(std::int32_t interpolationMs) {
    field::FieldCameraController* camera = field::FieldCameraController::getInstance();
    if (!camera) return;
    Varn::Kiva::Engine::Math::Matrix44 player;
    field::api::GetPlayerMatrix(&player);
    camera->resumeFieldCamera(kResumeWithoutSnapshot, nullptr, nullptr, interpolationMs, &player);
}

}  // namespace

// The area music follows the player again (played when nothing plays) and the playing layer
// comes back to full volume over a second.
void restartFieldMusic() {
    // The area schedule, the layer priority and the battle music used by chooseBattleMusic hang
    // off the same object manager, so without it there is no field music to restart.
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (!objects) return;
    objects->bgmSchedule().updateAttribute(true);
    objects->bgmPriority().restoreVolume(1.0f, 1.0f);
}

// The restore argument decides how much is given back. With it set, the camera, navigation map,
// party AI, area music and HP window are restored. The player's event and input time, the
// operation counter and the camera's event markers are handled in either case. The last argument
// is ignored.
void GameZoneStateServices::returnToField(bool restore, std::int32_t interpolationMs, std::int32_t) {
    // exchange returns the old value, so exactly one caller sees false and prints, even if two
    // threads arrive together. It stands before the other steps, so the message appears even when
    // there is no field root.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        debugPrintf("[Zone] the return to field's battle-state, message, party-holder and HUD resets have no "
                    "owner service yet\n");
    // The root is fetched once but tested at each use instead of ending the function early,
    // because the cinema, camera, GUI, music and player steps do not need it.
    field::FieldInterface* root = field::FieldInterface::getInstance();
    if (restore) {
        // The violation mark is cleared before anything else is restored, while the camera and map
        // are still as the event left them.
        if (cinema::CinemaController* c = cinema::getCinemaController()) c->clearAutoStartViolation();
        resumeFieldCameraAfterReturn(interpolationMs);
        // The field's own map state is reset before the GUI is asked to refresh, so the refresh
        // does not start from the state held before the return.
        if (root) root->navigationMap().reset();
        gui::api::requestNaviMapRefresh();
        // The counter is set, not adjusted: whatever changePartyAiCounter left behind is
        // discarded. A counter at -1 ends at 1 here, where a +1 would only have brought it to 0.
        if (root) root->setPartyAiCounter(1);
        restartFieldMusic();
        // The field's status screen: the HP window in its field layout with the leader's row.
        gui::api::showFieldHpQvtWindow();
    }
    // Stamping the present time makes the return count as fresh input. Otherwise playerLastInput
    // would still give a time from before the event, and the event's whole length would look like
    // time spent idle.
    if (field::PlayerController* player = field::PlayerController::getInstance()) {
        player->pushEvent(0);
        player->setLastInputTime(plat::os::microseconds());
    }
    // Set to 1 whether or not restore was asked for, so blocks left outstanding through
    // changeOperationCounter do not outlive the event.
    if (root) root->setOperationCounter(1);
    // The event is over: the marks of its cinema cameras and its talk go with it.
    if (field::FieldCameraController* camera = field::FieldCameraController::getInstance())
        camera->clearEventMarkers();
}

void GameZoneStateServices::changePartyAiCounter(std::int32_t delta) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->changePartyAiCounter(delta);
}

// She stands once the battle is over: bit 5 keeps the auto-save off until her control's next
// late update writes the bit from the actor again.
bool GameZoneStateServices::sceneReady() { return scene::Scene::getInstance() != nullptr; }

// Gives the object's handle, or -1 for a missing scene, a null name or a name with no match. The
// null test comes before the conversion, so fromText is not reached with a null name.
std::int32_t GameZoneStateServices::findObjectByName(const char* name) {
    scene::Scene* s = scene::Scene::getInstance();
    const scene::SceneObject* object = s && name ? s->findObjectByName(FixedName::fromText(name)) : nullptr;
    return object ? object->handle() : -1;
}

// The three values are positional and typed: the object's handle travels as an integer, a and b as
// floats. A command that expects an integer in the second or third place cannot be sent through
// here; postImmediateCamera builds its own values for that reason.
void GameZoneStateServices::postSceneCommand(std::int32_t command, std::int32_t object, float a, float b) {
    if (scene::Scene* s = scene::Scene::getInstance())
        s->post(0, true, command, scene::SceneValue16::ofInt(object), scene::SceneValue16::ofFloat(a),
                scene::SceneValue16::ofFloat(b));
}

void GameZoneStateServices::setObjectMotionSpeed(const char* name, float) {
    static bool logged = false;
    if (findObjectByName(name) != -1 && !logged) {
        logged = true;
        debugPrintf("[Zone] an object's motion speed belongs to the actor layer, which is not built yet\n");
    }
}

bool GameZoneStateServices::sceneFlag(std::int32_t flag) {
    scene::Scene* s = scene::Scene::getInstance();
    // The range test has to come before the shift, because shifting by a negative count or by the
    // full width of the word is undefined. For flag 5 and a flags word of 0x20, the shift gives 1
    // and the answer is true; flag 32 or -1 reads false.
    return s && flag >= 0 && flag < 32 && ((s->flags() >> flag) & 1u) != 0;
}

// The scene takes a number, so the bool is turned into 1 or 0. The bit index is passed on as
// given, and sceneFlag can read back only bits 0 to 31.
void GameZoneStateServices::setSceneFlagBit(std::int32_t bit, bool on) {
    if (scene::Scene* s = scene::Scene::getInstance()) s->setFlag(bit, on ? 1 : 0);
}

namespace {

// The command postImmediateCamera posts, with two integers as its values: the camera's handle and
// a caller-chosen value.
constexpr std::int32_t kSetCameraImmediateCommand = 10;

// Folds four failures into one null: no scene, no object with that handle, an object that is not a
// camera, and a camera without its camera component. Callers therefore test a single pointer and
// may use the camera component without a further check.
scene::SceneCamera* cameraOf(std::int32_t handle) {
    scene::Scene* s = scene::Scene::getInstance();
    scene::SceneObject* object = s ? s->findObject(handle) : nullptr;
    scene::SceneCamera* camera = object ? object->asCamera() : nullptr;
    return camera && camera->cameraComponent() ? camera : nullptr;
}

// The switch goes through the scene's command list, like the commands of postSceneCommand, and not
// by a direct call on the camera. The handle is not checked here with cameraOf.
void postImmediateCamera(std::int32_t camera, std::int32_t value) {
    if (scene::Scene* s = scene::Scene::getInstance())
        s->post(0, true, kSetCameraImmediateCommand, scene::SceneValue16::ofInt(camera), scene::SceneValue16::ofInt(value));
}

}  // namespace

// -1 means no scene. sceneCameraEnabled passes the result straight on to cameraEnabled, where
// cameraOf turns it into null and the answer becomes false.
std::int32_t GameZoneStateServices::currentCamera() {
    scene::Scene* s = scene::Scene::getInstance();
    return s ? s->currentCameraHandle() : -1;
}

// A camera counts as enabled when it drives the environment, which is also what setCameraEnabled
// switches. This is separate from being the current camera: any valid camera handle can be asked.
bool GameZoneStateServices::cameraEnabled(std::int32_t camera) {
    const scene::SceneCamera* c = cameraOf(camera);
    return c && c->getDrivesEnvironment();
}

void GameZoneStateServices::setCameraEnabled(std::int32_t camera, bool on) {
    if (scene::SceneCamera* c = cameraOf(camera)) c->setDrivesEnvironment(on, true);
}

bool GameZoneStateServices::sceneCameraEnabled() {
    return cameraEnabled(currentCamera());
}

// The camera is created first and then looked up by its handle to be renamed. A null name leaves
// the name it was created with. The handle is returned whether or not the rename took place;
// without a scene the result is -1.
std::int32_t GameZoneStateServices::createSceneCamera(const char* name) {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s) return -1;
    const std::int32_t handle = s->createObject(scene::kSceneObjectCamera);
    if (scene::SceneObject* object = s->findObject(handle))
        if (name) object->rename(FixedName::fromText(name));
    return handle;
}

void GameZoneStateServices::deleteSceneCamera(std::int32_t camera) {
    scene::Scene* s = scene::Scene::getInstance();
    // Handles of 0 and below are ignored, so the -1 that createSceneCamera or currentCamera gives
    // without a scene can be passed here without effect.
    if (s && camera > 0) s->deleteObject(camera);
}

void GameZoneStateServices::postSetCurrentCamera(std::int32_t camera, std::int32_t value) {
    postImmediateCamera(camera, value);
}

// The same command as postSetCurrentCamera with the value fixed at 0.
void GameZoneStateServices::setCameraCurrent(std::int32_t camera) {
    postImmediateCamera(camera, 0);
}

// The default camera's handle is asked from the scene at the time of the call, so no handle has to
// be remembered from before the switch.
void GameZoneStateServices::resetCurrentCamera() {
    if (scene::Scene* s = scene::Scene::getInstance()) postImmediateCamera(s->defaultCameraHandle(), 0);
}

// There are two clocks behind this: the scene's scaled total while a scene exists, the system's
// milliseconds otherwise. They do not share a starting point, so the difference between two
// readings means something only if both came from the same source.
std::uint32_t GameZoneStateServices::sceneTimeMs() {
    scene::Scene* s = scene::Scene::getInstance();
    return s ? static_cast<std::uint32_t>(s->totalMsScaled()) : plat::os::milliseconds();
}

namespace {
// The callback for the main thread takes only integers, so the arguments of SetPause are bundled
// here and passed as one address.
struct PauseCall {
    AppGame* game;
    bool on;
    std::uint32_t flags;
};
}  // namespace

// The pause is the main thread's: a script's thread hands it over and waits for it.
void GameZoneStateServices::pauseApplication(bool on, std::uint32_t flags) {
    if (game_ == nullptr) return;
    // On the main thread SetPause is called directly. In both branches the pause has been applied
    // by the time this function returns, so callers may rely on it at once.
    if (AppGame::OnMainThread()) {
        game_->SetPause(on, flags);
        return;
    }
    // This lives on the calling thread's stack, and the callback reads it through its address.
    // That holds only because the call waits until the callback has run; a hand-over without the
    // wait would leave the address dangling.
    PauseCall call{game_, on, flags};
    game_->CallOnMainThread(
        [](std::uintptr_t argument, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            // Undoes the cast made below. The lambda captures nothing, so that it can serve as a
            // plain function pointer, and for that reason the game comes from the bundle instead
            // of from this.
            const PauseCall& c = *reinterpret_cast<const PauseCall*>(argument);
            c.game->SetPause(c.on, c.flags);
            return 0;
        },
        reinterpret_cast<std::uintptr_t>(&call));
}

void GameZoneStateServices::waitForInterval() { game_->WaitForInterval(1); }

std::uint32_t GameZoneStateServices::applicationFlags() { return game_->GetFlags(); }

void GameZoneStateServices::sendMainTrigger(std::int32_t trigger) {
    if (main::MainStateMachine* machine = game_->GetMainStateMachine())
        machine->fireTrigger(main::MainTrigger(trigger));
}

// A missing loader manager counts as idle, so a state that waits for the loaders is not held up by
// loaders that do not exist. heavyLoaderCommands follows the same idea with 0.
bool GameZoneStateServices::loaderManagerIdle(std::uint64_t mask) {
    loader::AsyncLoaderManager* loaders = game_->GetAsyncLoaderManager();
    return !loaders || loaders->isIdle(mask);
}

bool GameZoneStateServices::fieldStreamingReady() {
    // Without the field's objects nothing streams, so nothing holds the map load back.
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects == nullptr || !objects->streams().isStreaming();
}

std::int32_t GameZoneStateServices::heavyLoaderCommands() {
    loader::AsyncLoaderManager* loaders = game_->GetAsyncLoaderManager();
    return loaders ? loaders->countPendingHeavyLoads() : 0;
}

// The reload goes to loader 0, while requestCharasetLoad below uses kSecondLoader, which is 1. The
// returned id is 0 when there is no such loader and therefore nothing was queued.
std::uint32_t GameZoneStateServices::requestCharasetReload() {
    loader::AsyncLoader* l = loaderOf(game_, 0);
    return l ? l->requestCharasetReload(nullptr) : 0;
}

// Nothing is returned, so a caller has no id to wait on; loaderManagerIdle remains as a way to see
// that the loaders are done.
void GameZoneStateServices::requestCharasetLoad(const char* name) {
    if (loader::AsyncLoader* l = loaderOf(game_, kSecondLoader)) l->requestCharasetLoad(FixedName::fromText(name), nullptr);
}

bool GameZoneStateServices::taskIdValid(std::uint32_t id) { return main::ScriptTaskIdServer::isValidId(id); }

std::uint32_t GameZoneStateServices::newScriptTaskId() {
    scene::Scene* s = scene::Scene::getInstance();
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    // Both are checked before an id is drawn, so no task id is used up when there is no data sheet
    // to guard the map load with it. The 0 returned instead stands for no task.
    if (s == nullptr || sheet == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            debugPrintf("[Zone] no scene or data sheet: the restart load's task id is 0\n");
        return 0;
    }
    const std::uint32_t id = s->nextTaskId();
    // The guard is placed before the id is handed out, so the map load is already tied to it when
    // the caller starts to wait.
    sheet->guardMapLoad(id);
    return id;
}

bool GameZoneStateServices::cutsceneSchedulesHeld() {
    // The cutscene scheduler comes with the cinema; its loader's schedules are known here.
    loader::CutSceneDataLoader* cut = game_->GetCutSceneDataLoader();
    // Without a cutscene loader no schedule can be held, so the answer is false and a caller
    // waiting on it moves on.
    return cut && cut->hasAnySchedule();
}

void GameZoneStateServices::callScript(const char* name, std::int32_t argument) {
    const FixedName id = FixedName::fromText(name);
    lang::java::JavaVm::callDefaultWithValue(&id, argument);
}

// The footstep marks' resident effect starts with each field: a zone's release destroys it with
// the other effects.
void GameZoneStateServices::enterField() {
    // The field is entered before the footstep effect starts, so the effect begins on a field that
    // has already been entered.
    field::api::EnterField();
    effect::startFootstepEffect();
}

// The field screen is the navigation map with the player's arrow; the GUI keeps one map
// however often the field starts.
void GameZoneStateServices::openFieldScreen() {
    gui::api::createNaviMap();
    gui::GuiNaviMap* map = gui::api::getNaviMap();
    // A negative icon means the map has no player arrow yet. Without the test, reopening the
    // screen on a map that was kept would ask for another arrow each time. The map itself can
    // still be null after the creation call, hence the first check.
    if (map && map->playerIcon() < 0) gui::api::createNaviMapIcon(0, nullptr);
}

void GameZoneStateServices::createFieldMenu() {
    gui::api::createFieldMenu();
    // The field's name plates show while its menu is up: nothing else turns their switch on.
    gui::api::setFieldMenuShown(true);
}

void GameZoneStateServices::closeFieldScreen() { gui::api::destroyNaviMap(); }

// Reverses createFieldMenu: the name plates' switch goes off first, then the menu is destroyed, so
// the plates are not left switched on for a menu that is gone.
void GameZoneStateServices::destroyFieldMenu() {
    gui::api::setFieldMenuShown(false);
    gui::api::destroyFieldMenu();
}

void GameZoneStateServices::callScriptPlain(const char* name) {
    const FixedName id = FixedName::fromText(name);
    lang::java::JavaVm::callDefault(&id, nullptr);
}

std::int32_t GameZoneStateServices::callScriptWithText(const char* name, const char* text) {
    const FixedName id = FixedName::fromText(name);
    return lang::java::JavaVm::callDefault(&id, text);
}

bool GameZoneStateServices::replaceMapSetName(const char* name, char* replacement16) {
    // The script is handed the current map set as its first argument and names the one to take.
    static const FixedName kReplaceMapSet = FixedName::fromText("sys_rep_mapset");
    const FixedName current = FixedName::fromText(name);
    const FixedName replacement = lang::java::JavaVm::callStaticForName(&current, &kReplaceMapSet, nullptr);
    // The whole fixed-size name is copied, so replacement16 must have room for FixedName::kSize
    // bytes. The copy happens before the emptiness test: when the answer is false the buffer has
    // been overwritten with an empty name, so the caller must keep the original name elsewhere.
    std::memcpy(replacement16, replacement.chars, FixedName::kSize);
    return !replacement.isEmpty();
}

void GameZoneStateServices::clearScriptTaskIds() { main::clearScriptTaskIds(); }

// Makes the same script call as callScriptPlain, but hands the script's result back.
std::int32_t GameZoneStateServices::callScriptResult(const char* name) {
    const FixedName id = FixedName::fromText(name);
    return lang::java::JavaVm::callDefault(&id, nullptr);
}

// Only looks the script's record up by name; nothing is run, so it can be asked before one of the
// callScript functions.
bool GameZoneStateServices::scriptExists(const char* name) {
    return lang::java::JavaInterface::findScriptRecord(FixedName::fromText(name)) != nullptr;
}

std::int32_t GameZoneStateServices::currentZone() { return db::getCurrentZoneId(); }
bool GameZoneStateServices::hasFieldBattleInfo() {
    // An encounter needs the field's record of it: reading one without it stops the program.
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    return api && api->isEncounterValid();
}
bool GameZoneStateServices::fieldBattleRequested() { return db::isFieldBattleRequested(); }
bool GameZoneStateServices::scriptModeB() { return db::isScriptModeB(); }
bool GameZoneStateServices::scriptMode6() { return db::isScriptMode6(); }
std::int32_t GameZoneStateServices::difficulty() { return db::getDifficulty(); }

bool GameZoneStateServices::menuFlag(std::int32_t flag) { return db::isMenuFlagSet(flag); }

bool GameZoneStateServices::fieldBattleFlag(std::int32_t flag) { return db::testFieldBattleFlag(flag); }

bool GameZoneStateServices::eventFlag(const char* name) {
    const FixedName flag = FixedName::fromText(name);
    return db::getEventFlag(&flag);
}

void GameZoneStateServices::setEventFlag(const char* name, bool on) {
    const FixedName flag = FixedName::fromText(name);
    db::setEventFlag(&flag, on ? 1 : 0);
}

// On false the caller's record is left untouched: both checks come before the first write. On
// success it is cleared first, so a field not assigned below holds its default and not a value
// from an earlier encounter.
bool GameZoneStateServices::readFieldBattleRecord(zone::ZoneFieldBattleRecord* record) {
    // Reading the database's record without a valid one stops the program.
    if (record == nullptr || !hasFieldBattleInfo()) return false;
    db::FieldEncounterInfo info;
    db::getFieldBattleInfo(&info);
    *record = zone::ZoneFieldBattleRecord{};
    record->flags = info.flags;
    // The number of bytes is the destination's size, here and for the next name, so neither copy
    // can run past the record. It also means the database's name must be at least that long if
    // either field is ever enlarged.
    std::memcpy(record->enemyName, info.objectName.chars, sizeof record->enemyName);
    std::memcpy(record->objectName, info.objectName.chars, sizeof record->objectName);
    record->scene = info.sceneId;
    record->encountKind = info.kind;
    return true;
}

// The field battle music: the area's music at this time, or the encounter's scene's own, on
// the battle layer. The scene number is the database's record (no scene choice is drawn here,
// which would draw it a second time).
void GameZoneStateServices::chooseBattleMusic() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    zone::ZoneFieldBattleRecord record;
    // record.scene is read only if the call succeeded, because a failed call leaves the record
    // unfilled; -1 then tells the music that no scene is known. The scene is set before the slot
    // is played, so the music starts with this encounter's scene already in place.
    objects->bgmBattle().setBattleScene(readFieldBattleRecord(&record) ? record.scene : -1);
    objects->bgmBattle().playSlot(0);
}

std::int32_t GameZoneStateServices::battleSceneForEncounter() { return decideEncounterBattleScene(); }

bool GameZoneStateServices::currentZoneFlags(std::uint32_t* flags) {
    zone::ZoneInterface* zone = game_ ? game_->GetZoneInterface() : nullptr;
    // A false answer means there is no zone interface, or that it has no slot for the database's
    // current zone; *flags is then left as it was, so the caller must look at the result before
    // using the word.
    if (zone == nullptr || zone->findSlotById(db::getCurrentZoneId()) == nullptr) return false;
    *flags = 0;
    return true;
}

// Returns the raw record without its type; readSuccession is the function that interprets it. Null
// covers a table that is not resident, a null name and a name without a row.
const void* GameZoneStateServices::findSuccession(const char* name16) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(kResidentSuccessions);
    if (sheet == nullptr || name16 == nullptr) return nullptr;
    FixedName name{};
    // name16 is taken as a fixed field and copied whole, not read as a terminated string. The
    // caller must therefore supply all the bytes, even for a short name.
    std::memcpy(name.chars, name16, sizeof name.chars);
    return sheet->findRecord(name);
}

bool GameZoneStateServices::readSuccession(const void* record, zone::ZoneSuccessionWords* words) {
    if (record == nullptr || words == nullptr) return false;
    // The pointer carries no type that could be checked, so it has to be one that findSuccession
    // returned. Only words 0 and 2 of the row are taken.
    const auto* row = static_cast<const std::uint8_t*>(record);
    *words = zone::ZoneSuccessionWords{};
    words->flags = ds::readRecordWord(row, 0);
    words->second = ds::readRecordWord(row, 2);
    return true;
}

bool GameZoneStateServices::battleSceneDataExists(std::int32_t scene) {
    // Negative numbers mean no scene and are refused before the row name is built: -1 would
    // otherwise be printed as btsc-0001 and looked up.
    if (scene < 0) return false;
    char row[16];
    // The number is padded to at least five digits, so scene 42 looks for btsc00042. Larger
    // numbers simply grow: the longest, 2147483647, gives 14 characters and a terminator, which
    // still fits in the 16 bytes.
    std::snprintf(row, sizeof row, "btsc%05d", scene);
    return db::findResidentRow(db::kSheetBattleScene, FixedName::fromText(row)) != nullptr;
}

// Only the first pad drives the zone. In a frame without one, updateInput is not called and that
// frame's ticks are not passed on, but a pending return fade still advances, so it cannot get
// stuck when the pad is missing.
void runZoneInputStep(zone::ZoneInterface* zones, std::uint32_t frameTicks) {
    const io::Hid* hid = io::getHid();
    if (zones && hid && hid->pads[0]) zones->updateInput(frameTicks, hid->pads[0]->buttons);
    runPendingReturnFade();
}

const char* GameZoneStateServices::residentRowText(std::int32_t table, const char* row16) {
    const ds::Datasheet* sheet = db::getResidentDatasheet(table);
    const std::uint8_t* record = sheet ? sheet->findRecord(FixedName::fromText(row16)) : nullptr;
    // The row's word 0 is not the text itself but what the sheet's text lookup takes. A non-null
    // record implies a non-null sheet, so one test covers both. Callers must expect null for an
    // unknown table or row.
    return record ? sheet->text(ds::readRecordWord(record, 0)) : nullptr;
}

void GameZoneStateServices::setMemoryBudgetState(std::int32_t state) {
    if (AppGameMemoryStateChecker* checker = game_->GetMemoryStateChecker()) checker->setState(state);
}

// World time is kept in ticks, and the integer division drops the part below a second. Writing the
// result back with setWorldClock therefore moves the clock back to the start of the current
// second.
std::int64_t GameZoneStateServices::worldClock() {
    return std::int64_t(field::api::GetWorldTime() / Gf::WorldTime::kTicksPerSecond);
}

void GameZoneStateServices::setWorldClock(std::int64_t seconds) {
    // Negative input is clamped before the cast: -5 sets the clock to 0, while casting it directly
    // to an unsigned type would give an enormous time.
    field::api::SetWorldTime(std::uint64_t(seconds < 0 ? 0 : seconds) * Gf::WorldTime::kTicksPerSecond);
}

void GameZoneStateServices::resetEncountGauge() {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->messageManager().encountGauge().reset();
}

void GameZoneStateServices::setEncountGaugeResult(float value, std::int32_t result) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance())
        root->messageManager().encountGauge().setResult(value, result);
}

void GameZoneStateServices::pushFrameRateMode(std::int32_t mode) { game_->PushFrameRateMode(mode); }
void GameZoneStateServices::popFrameRateMode() { game_->PopFrameRateMode(); }

// The field's objects and its own HUD go together: nothing of the field stands or shows
// while a battle has the stage.
void GameZoneStateServices::suspendField(bool on) {
    // Without a field root the HUD is left alone too, so objects and HUD stay in step. In both
    // directions the HUD follows after the objects.
    if (!field::FieldInterface::getInstance()) return;
    if (on)
        field::api::SuspendFieldObjects(0);
    else
        field::api::ResumeFieldObjects(0);
    gui::api::suspendFieldHud(on);
}

// Reads the field's own flag instead of remembering the last suspendField call, so it also
// reflects a change made elsewhere. No root counts as suspended, which lets a wait for the
// suspension end.
bool GameZoneStateServices::fieldSuspended() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root == nullptr || !root->getFlag(field::FieldInterface::kFlagObjectsShown);
}

void GameZoneStateServices::stopTalkAndPrompts() {
    if (field::FieldInterface::getInstance()) field::api::EndTalk(FixedName{});
}

void GameZoneStateServices::stopPopulation(bool on) {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->stopPopulation(on);
}

void GameZoneStateServices::releaseNpcSet() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
        objects->missionNpcs().deactivateAll();
}

std::uint32_t GameZoneStateServices::fieldFrameSerial() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->frameSerial() : 0;
}

std::uint32_t GameZoneStateServices::fieldStatusWord() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->stateWord() : 0;
}

void GameZoneStateServices::setFieldEncountStatus(bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance())
        root->setStateBit(field::FieldInterface::kStateEncount, on);
}

void GameZoneStateServices::setFieldBattleStatus(bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance())
        root->setStateBit(field::FieldInterface::kStateBattle, on);
}

void GameZoneStateServices::setFieldHubFlag(bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setHubFlag(on);
}

bool GameZoneStateServices::teleportRequested() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root && root->teleportRequested();
}

// The zone's battle operations, answered by the battle facade.
namespace {
// Raised by the zone through setBattleStartFlag and read from outside through
// zoneBattleStartRaised. Both flags are shared by the whole process and not members, so the free
// functions below need no services object to reach them.
std::atomic<bool> gZoneBattleStart{false};
// Runs the other way: it is reported from outside and read by the zone. Raising the start flag
// does not lower it, so a ready report from an earlier battle stands until clearBattleReadyOfZone
// or setBattleReady(false) is called.
std::atomic<bool> gBattleReady{false};
}  // namespace

// Reading does not lower the flag; it stays raised until setBattleStartFlag(false).
bool zoneBattleStartRaised() { return gZoneBattleStart.load(); }
void reportBattleReadyToZone() { gBattleReady = true; }
void clearBattleReadyOfZone() { gBattleReady = false; }

void GameZoneStateServices::setBattleStartFlag(bool on) { gZoneBattleStart = on; }
bool GameZoneStateServices::battleReady() { return gBattleReady.load(); }
void GameZoneStateServices::setBattleReady(bool on) { gBattleReady = on; }

// Only an answer of 1 from the facade counts as done. Any other value, 0 included, becomes -1, so
// the caller sees no difference between a set-up still under way and one that answered something
// else.
std::int32_t GameZoneStateServices::setupBattle(std::int32_t scene, std::int32_t flags) {
    battle::BattleSceneRequest request;
    request.scene = scene;
    // The zone takes -1 as "not yet": it asks again every frame until the set-up is done.
    return battle::SetupBattle(request, flags) == 1 ? 1 : -1;
}

std::int32_t GameZoneStateServices::battleResult() { return battle::GetBattleResult(); }

bool GameZoneStateServices::battleGameOver() { return battle::IsBattleGameOver() != 0; }

bool GameZoneStateServices::battleFinished() { return battle::IsBattleFinished() != 0; }

void GameZoneStateServices::finishBattle() { battle::FinishBattle(); }

void GameZoneStateServices::suspendBattle() { battle::SuspendBattle(); }

// The completion check for suspendBattle: it asks the facade whether the battle has reached its
// end.
bool GameZoneStateServices::battleSuspendDone() { return battle::IsBattleEndReached() != 0; }

// On the battle's side the result begins with closing the battle. The result screen is opened
// separately, by openResultScreen.
void GameZoneStateServices::startBattleResult() { battle::CloseBattle(); }

bool GameZoneStateServices::battleAllowsPause() { return battle::CanInterruptBattle() != 0; }

// Looks at the queue that queueSafeActionScript fills, so it stays true while a script pushed
// there is still waiting.
bool GameZoneStateServices::safeActionCinemasQueued() {
    field::FieldObjectManager* m = field::FieldObjectManager::getInstance();
    return m != nullptr && m->getSafeActionCinemaScriptCount() > 0;
}

// The escape's script waits in the field object manager's queue until the field is idle again.
void GameZoneStateServices::queueSafeActionScript(const char* name) {
    field::FieldObjectManager* m = field::FieldObjectManager::getInstance();
    if (m == nullptr || name == nullptr) return;
    m->pushSafeActionCinemaScript(FixedName::fromText(name), FixedName{}, FixedName{});
}

bool GameZoneStateServices::cinemaRunning() {
    const cinema::CinemaController* c = cinema::getCinemaController();
    return c != nullptr && c->hasRunning();
}

// The handle is reinterpreted as an unsigned task number, so -1 is looked up as 0xFFFFFFFF and is
// not treated specially here.
bool GameZoneStateServices::cinemaKnown(std::int32_t handle) {
    const cinema::CinemaController* c = cinema::getCinemaController();
    return c != nullptr && c->knowsTask(static_cast<std::uint32_t>(handle));
}

void GameZoneStateServices::createScriptCinema(const char* name, const char* succession, const char* end) {
    cinema::CinemaController* c = cinema::getCinemaController();
    if (c == nullptr) {
        debugPrintf("[Zone] no cinema controller: script cinema <%s> not created\n", name);
        return;
    }
    const FixedName n = FixedName::fromText(name), s = FixedName::fromText(succession), e = FixedName::fromText(end);
    // The names are told apart only by position: the cinema's own, its succession and its end. The
    // places in between take null, so an argument added to createCinema must not shift them.
    c->createCinema(0, &n, &s, nullptr, nullptr, &e, nullptr, nullptr, nullptr);
}

void GameZoneStateServices::setCinemaFlag(std::uint32_t bit, bool on) {
    if (cinema::CinemaController* c = cinema::getCinemaController()) c->setFlagBit(bit, on);
}

void GameZoneStateServices::resumeCinema() {
    if (cinema::CinemaController* c = cinema::getCinemaController()) c->onResume(1);
}

// The bit identifies the request, and hideNowLoading must be given the same bit to withdraw it.
void GameZoneStateServices::showNowLoading(std::int32_t kind, std::uint32_t requestBit) {
    gui::api::showNowLoading(kind, 0, requestBit);
}

void GameZoneStateServices::hideNowLoading(std::uint32_t requestBit) { gui::api::hideNowLoading(requestBit); }

void GameZoneStateServices::holdCrossFadeFilter() { gui::api::holdCrossFadeFilter(); }

void GameZoneStateServices::fadeCrossFadeFilter(float milliseconds) { gui::api::fadeCrossFadeFilter(milliseconds); }

// The zone's kind is the capture point; the field encounter plays the first style.
void GameZoneStateServices::startEncountAnim(bool before, std::int32_t kind) {
    if (before) {
        gui::api::startBeforeEncountAnim(0, kind);
    } else {
        // The closing animation takes no capture point, so kind has no effect when before is
        // false.
        gui::api::startAfterEncountAnim();
    }
}

void GameZoneStateServices::clearAllGuiFilters() { gui::api::clearAllFilters(false); }

void GameZoneStateServices::startPauseFilter(float milliseconds, std::int32_t kind) {
    gui::api::startPauseFilter(milliseconds, kind);
}

void GameZoneStateServices::endPauseFilter(float milliseconds) { gui::api::endPauseFilter(milliseconds); }

bool GameZoneStateServices::pauseFilterDone() { return gui::api::isPauseFilterIdle(); }

void GameZoneStateServices::startResultFilter(float milliseconds, std::int32_t kind) {
    gui::api::startResultFilter(milliseconds, kind);
}

void GameZoneStateServices::endResultFilter(float milliseconds) { gui::api::endResultFilter(milliseconds); }

// The pause screens (choice window, pause menu, key guide) go before the pause itself ends.
void GameZoneStateServices::closePauseScreen() {
    gui::GuiManager* manager = gui::api::getGuiManager();
    if (!manager) return;
    // The hold lasts as long as this variable, so the pause sequence ends while the manager is
    // held. It needs a name: an unnamed temporary would be released before the next statement. It
    // comes after the null check because it takes the manager.
    gui::GuiManagerHold hold(manager);
    manager->endPauseSequence();
}

// The screen fade is the first of the fade index table.
bool GameZoneStateServices::guiIdle() { return !gui::api::isLayerFading(0); }

// A missing GUI manager, snapshot manager or snapshot texture counts as ready, because no snapshot
// could ever arrive and a caller would wait forever. Only when all three exist is the GUI asked.
// It is a free function, so code without a services object gets the same answer as snapshotReady.
bool guiSnapshotReady() {
    constexpr std::uint32_t kSnapshotTextureKind = 1;
    if (!gui::getGuiManager() || !gui::filter::GuiSnapManager::getInstance() ||
        !Varn::Kiva::Engine::Dw::RenderInterface::GetSpecialTexture(kSnapshotTextureKind))
        return true;
    return gui::api::isSnapshotReady();
}

bool GameZoneStateServices::snapshotReady() { return guiSnapshotReady(); }

bool GameZoneStateServices::naviMapPresent() { return gui::api::getNaviMap() != nullptr; }

bool GameZoneStateServices::fakeIconShown() {
    gui::GuiManager* manager = gui::api::getGuiManager();
    return manager != nullptr && (manager->getFlags() & gui::GuiManager::kFlagFakeIconShown) != 0;
}

void GameZoneStateServices::showFakeIcon() { gui::api::showFakeIcon(0); }

void GameZoneStateServices::showHideFieldMenu(std::int32_t visible, std::int32_t immediate) {
    gui::api::showHideFieldMenu(visible != 0, immediate != 0);
}

void GameZoneStateServices::openMainMenu(std::int32_t mode) { gui::api::openMainMenuPage(mode, true, nullptr, 0, 0); }

void GameZoneStateServices::closeMainMenu() {
    gui::GuiManager* manager = gui::api::getGuiManager();
    if (!manager) return;
    gui::GuiManagerHold hold(manager);
    // The manager can exist without a main menu, in which case there is nothing to close. The
    // close runs under the hold, as in closePauseScreen.
    if (gui::GuiProduct* menu = manager->getMainMenu()) menu->close(false);
}

std::int32_t GameZoneStateServices::mainMenuState() {
    gui::GuiManager* manager = gui::api::getGuiManager();
    if (!manager) return 0;
    gui::GuiManagerHold hold(manager);
    gui::GuiProduct* menu = manager->getMainMenu();
    // 0 stands for no manager, no menu, or a menu whose state byte is 0. The byte is read while
    // the hold is still in force.
    return menu ? menu->stateByte() : 0;
}

void GameZoneStateServices::showGameOver() {
    if (gui::GuiManager* manager = gui::api::getGuiManager()) manager->showGameOver();
}

bool GameZoneStateServices::gameOverAnswered() { return gameOverChoice() != -1; }

std::int32_t GameZoneStateServices::gameOverChoice() {
    gui::GuiManager* manager = gui::api::getGuiManager();
    // -1 means that no choice is available, and a missing manager gives the same value, so real
    // choices have to be other numbers.
    return manager ? manager->takeGameOverResult() : -1;
}

void GameZoneStateServices::playGuiSound(std::int32_t sound) {
    if (gui::GuiManager* manager = gui::getGuiManager()) manager->playSE(sound);
}

bool GameZoneStateServices::takeGuiPauseRequest() { return gui::api::consumePauseEndRequest() != 0; }

void GameZoneStateServices::openResultScreen(std::int32_t mode) { gui::api::startBattleResult(mode, 1); }

bool GameZoneStateServices::resultScreenClosing() { return gui::api::isResultSequenceIdle(); }

bool GameZoneStateServices::takeOnLoadFlag() { return db::takeOnLoadFlag(); }

}  // namespace vireo
