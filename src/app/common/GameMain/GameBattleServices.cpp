/*
 * Answers the battle code's questions about the rest of the game and passes on its requests to the
 * zone, the battle database, the pad, the trophies and the motion viewer. Apart from game_ the
 * methods keep nothing between calls: they look up the object they need each time. Where such an
 * object can be absent, the answer is a neutral one such as idle, zero or false, so the battle can
 * go on without it.
 */
#include "GameBattleServices.h"

#include "AppGame.h"

#include <app/common/db/DatabaseBattleScene.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/db/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/DatabaseFieldBattle.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/osdep/win/trophy/TrophyCore.h>

#include <cstdio>

namespace vireo {

std::uint32_t GameBattleServices::applicationFlags() { return game_->GetFlags(); }

bool GameBattleServices::applicationPaused() { return game_->IsPaused(); }

bool GameBattleServices::systemEnding() {
    main::MainStateMachine* machine = game_->GetMainStateMachine();
    // Before the state machine exists the system does not count as ending.
    return machine != nullptr && machine->getStateValue() == main::STATE_SYSTEM_END;
}

bool GameBattleServices::loaderIdle() {
    loader::AsyncLoaderManager* loaders = game_->GetAsyncLoaderManager();
    // No loader manager counts as idle, so a caller waiting for this is not held up.
    return loaders == nullptr || loaders->isIdle(~std::uint64_t{0});
}

bool GameBattleServices::battleSceneExists(std::int32_t scene) {
    // A negative number would put a minus sign in the row name: -1 gives "btsc-0001".
    if (scene < 0) return false;
    char row[16];
    // Scene 42 becomes "btsc00042". The longest name, with a ten-digit number, takes 15 bytes with
    // its terminator and fits the buffer.
    std::snprintf(row, sizeof row, "btsc%05d", int(scene));
    return db::findResidentRow(db::kSheetBattleScene, FixedName::fromText(row)) != nullptr;
}

// The number is taken as a ZoneTrigger value as it stands. Without a zone the trigger is dropped.
void GameBattleServices::sendZoneTrigger(std::int32_t trigger) {
    if (zone::ZoneInterface* zone = game_->GetZoneInterface())
        zone->stateMachine().sendTrigger(zone::ZoneTrigger(trigger));
}

std::int32_t GameBattleServices::zoneBattleState() {
    zone::ZoneInterface* zone = game_->GetZoneInterface();
    // 0 also stands for "no zone", so a caller cannot tell that from a state numbered 0.
    return zone != nullptr ? zone->stateMachine().getStateLocked() : 0;
}

bool GameBattleServices::zoneAllowsBattleCamera() { return !zoneBattleStartRaised(); }

bool GameBattleServices::zoneScriptTaskIdle() {
    zone::ZoneInterface* zone = game_ != nullptr ? game_->GetZoneInterface() : nullptr;
    // Without a zone there is no script task to wait for, which counts as done.
    return zone == nullptr || zone->isScriptTaskDone();
}

void GameBattleServices::tellZoneReady() { reportBattleReadyToZone(); }

std::int32_t GameBattleServices::prepareSceneEntry(const battle::BattleSceneRequest& request, std::int32_t useMap,
                                                  std::int32_t skipMap) {
    db::FieldBattleApi* api = db::FieldBattleApi::instance();
    if (api == nullptr) return 1;  // no database battle state: nothing to prepare
    // 1 means the entry may go on, 0 that the setup failed. Any non-zero useMap or skipMap counts
    // as true.
    return api->setupFieldBattle(request.scene, useMap != 0, skipMap != 0) ? 1 : 0;
}

void GameBattleServices::endFieldBattle() {
    if (db::FieldBattleApi* api = db::FieldBattleApi::instance()) api->endFieldBattle();
}

std::int32_t GameBattleServices::reloadBattleConstants() { return db::BattleConstants().initialize(); }

std::int32_t GameBattleServices::battleConstant(const char* name, std::int32_t fallback) {
    return db::BattleConstants().getInt(FixedName::fromText(name), fallback);
}

bool GameBattleServices::sceneHasEnding(std::int32_t scene) {
    db::BattleSceneInfo info;
    // The order matters: a negative scene never reaches load, and hasEnding is asked only after
    // load has returned 0, its success value.
    return scene >= 0 && info.load(scene, 0) == 0 && info.hasEnding();
}

bool GameBattleServices::sceneWantsOpeningCamera(std::int32_t scene) {
    db::BattleSceneInfo info;
    return scene >= 0 && info.load(scene, 0) == 0 && info.hasOpening();
}

std::int32_t GameBattleServices::sceneEndingKind(std::int32_t scene) {
    db::BattleSceneInfo info;
    // 0 is also the answer for a negative scene or one that does not load.
    return scene >= 0 && info.load(scene, 0) == 0 ? info.getFinishType() : 0;
}

// The three outputs are written only on success and keep their old values on false, so the caller
// must check the result first. None of the pointers may be null.
bool GameBattleServices::sceneFinishCondition(std::int32_t scene, std::int32_t* kind, std::int32_t* argument,
                                              FixedName* entry) {
    db::BattleSceneInfo info;
    db::BattleFinishCondition condition{};
    if (scene < 0 || info.load(scene, 0) != 0 || !info.getFinishCondition(&condition, 0)) return false;
    *kind = condition.condition;
    *argument = condition.argument;
    *entry = condition.entry;
    return true;
}

namespace {

const io::PadState* firstPad() {
    const io::Hid* hid = io::getHid();
    // Null both when there is no input hub and when its first slot is empty; the callers turn that
    // into a centred stick and no buttons.
    return hid != nullptr ? hid->pads[0] : nullptr;
}

}  // namespace

void GameBattleServices::padLeftStick(float* x, float* y) {
    const io::PadState* pad = firstPad();
    *x = pad != nullptr ? pad->leftStick.x : 0.0f;
    *y = pad != nullptr ? pad->leftStick.y : 0.0f;
}

std::uint32_t GameBattleServices::padButtons() {
    const io::PadState* pad = firstPad();
    return pad != nullptr ? pad->buttons : 0;
}

// The same queue the scripts' trophy requests take; the settlement never waits for it.
void GameBattleServices::unlockTrophy(std::int32_t index) { trophy::requestUnlock(index); }

void GameBattleServices::createMotionViewer(std::int32_t mode) {
    motionviewer::MotionViewerZoneHooks zoneHooks;
    zoneHooks.findBlockIndex = [](const char* name16) -> std::int32_t {
        AppGame* game = getAppGame();
        zone::ZoneInterface* zone = game != nullptr ? game->GetZoneInterface() : nullptr;
        return zone != nullptr ? zone->findBlockIndex(name16) : -1;
    };
    // The hook is in place before the viewer opens, so block lookups work from its first use. It
    // finds the zone at call time and answers -1 when there is none.
    motionviewer::setMotionViewerZoneHooks(zoneHooks);
    motionviewer::openMotionViewer();
    // The viewer is fetched again after opening and checked, so the state change is skipped if
    // none was made.
    if (motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer()) viewer->changeState(mode, 0);
}

bool GameBattleServices::motionViewerReady() {
    const motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer();
    return !viewer || viewer->closing != 0;
}

void GameBattleServices::requestMotionViewer(std::int32_t dt) {
    // The update runs within this call, not later from a queue; without a viewer the time step is
    // dropped.
    if (motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer()) viewer->update(dt);
}

void GameBattleServices::destroyMotionViewer() { motionviewer::closeMotionViewer(); }

}  // namespace vireo
