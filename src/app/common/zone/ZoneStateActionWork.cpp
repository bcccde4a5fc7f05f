// The work of the zone state actions: pause end, skip, the battle restart question, the main
// menu, the encounter road (encounter, battle begin, battle end, encounter back), events on
// the field, back to menu, teleport and time stop.
#include <app/common/zone/ZoneStateAction.h>

#include <cstring>

#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/zone/DeadCharaManager.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Clock.h>
#include <plat/os/Interlocked.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
constexpr std::int32_t kDone = 1;
constexpr std::uint32_t kReportRole = 1;
constexpr std::uint32_t kScriptCallBit = 0x400;
constexpr std::uint32_t kScreenDelayMs = 1400;
constexpr std::uint32_t kJumpTimeoutMs = 15000;
constexpr std::int32_t kGuiFilterPause = 6;
constexpr std::uint32_t kNowLoadingBit = 4;
// The restart's now-loading plate, which the escape's script takes down.
constexpr std::uint32_t kRestartLoadingBit = 1;
constexpr std::int32_t kZoneTimerB = 110;
constexpr std::int32_t kZoneMain = 100;
constexpr std::int32_t kMainStateSystemEnd = 11;
constexpr std::int32_t kMainTriggerEnd = 14;
constexpr std::int32_t kBattleSceneFallback = 1;
// This scene leaves the battle without the screen fade; runBattleEnd then sets the return fade in
// step 11, not in step 7.
constexpr std::int32_t kBattleSceneNoFade = 8601;
constexpr std::uint32_t kRestartPauseFlags = 3;
constexpr std::uint32_t kGameOverPauseFlags = 130;
// The world clock runs in seconds: a day is 86400 and 06:00 is 21600 seconds after midnight.
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kMorning = 6 * kHour;

std::uint32_t now() { return plat::os::milliseconds(); }
bool passed(std::uint32_t deadline) { return std::int32_t(now() - deadline) >= 0; }
// Counts from 0 at the lowest bit; the word is unsigned, so bit 31 can be tested like the others.
bool bit(std::uint32_t word, int n) { return ((word >> n) & 1u) != 0; }
// A direct record skips the player stop, the enemy's action and the encounter camera.
bool direct(const ZoneFieldBattleRecord& r) { return bit(r.flags, 0) && !bit(r.flags, 6); }
}  // namespace

void ZoneStateAction::callback(const char* name, std::int32_t number) {
    // The bit marks the time the script call runs. It is cleared afterwards, not put back to its
    // former value, so these calls must not be nested inside a stretch that still needs it set.
    services_->setCinemaFlag(kScriptCallBit, true);
    services_->callScript(name, number);
    services_->setCinemaFlag(kScriptCallBit, false);
}

void ZoneStateAction::callbackPlain(const char* name) {
    services_->setCinemaFlag(kScriptCallBit, true);
    services_->callScriptPlain(name);
    services_->setCinemaFlag(kScriptCallBit, false);
}

// The camera, player, party, messages, music and GUI go back to field play.
void ZoneStateAction::returnToField(bool restore, std::int32_t interpolationMs, std::int32_t mode) {
    // Only a restoring return gives up the held field effect. The handle goes to -1 with it, so
    // that a later release does not name an effect that is already gone.
    if (restore) {
        services_->releaseFieldEffect(fieldEffect_);
        fieldEffect_ = -1;
    }
    // This is the services' method of the same name, not a recursion. It runs before the script
    // callbacks, which therefore see the field already returned.
    services_->returnToField(restore, interpolationMs, mode);
    callbackPlain("_sys_cb_fldact");
    // The on-load flag is asked for first, so that call is made in every zone, while the script
    // runs only in the main one.
    if (services_->takeOnLoadFlag() && services_->currentZone() == kZoneMain) callbackPlain("scm_onload");
    deliverPendingRewards();
    // Cutscene data still held at this point is only reported; the return to the field goes on.
    if (services_->cutsceneSchedulesHeld())
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "ev_****データ捨て忘れていませんか？");
}

void ZoneStateAction::deliverPendingRewards() {
    // One pending kind is enough, and a single call then delivers; with nothing pending the
    // database is left alone. That makes it cheap to call on every return to the field.
    if (db::hasPendingRewards(db::kRewardCounted) || db::hasPendingRewards(db::kRewardWebAndSaveData) ||
        db::hasPendingRewards(db::kRewardTrophy))
        db::deliverRewards();
}

// The battle's map set: the script may name a replacement that the zone takes as a map set;
// otherwise the battle map position of the scene goes to the background manager.
void ZoneStateAction::applyBattleMapSet(std::int32_t scene) {
    char name[sizeof(battle_.mapSet) + 1] = {};
    copyString(name, battle_.mapSet, sizeof(name));
    // A record without a map set falls back on the name of the current one, so the script usually
    // has a name to replace.
    if (name[0] == '\0') services_->currentMapSetName(name);
    char replacement[sizeof(name)] = {};
    services_->setCinemaFlag(kScriptCallBit, true);
    const bool replaced = services_->replaceMapSetName(name, replacement);
    services_->setCinemaFlag(kScriptCallBit, false);
    // Both conditions must hold. A replacement the zone does not accept is dropped, and the
    // position lookup below decides as if the script had named none.
    if (replaced && services_->acceptMapSet(replacement)) return;
    // The position stays -1 when the lookup fails and is handed on even so. The error is reported
    // only if the name is empty too, since then neither way has named a map.
    std::int32_t position = -1;
    if (!services_->battleMapPosition(scene, &position) && name[0] == '\0')
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "バトルシーンマップセットＩＤが指定されていません。");
    services_->setBattleMapPosition(position);
}

// After a win the record's post-battle event; otherwise, unless the battle is lost for good,
// the fixed events of two battle scenes or the player's character set and an "l_" event.
void ZoneStateAction::startAfterBattleEvents() {
    // The "l_" prefix is a marker, not part of the event's name: "l_ev01" starts "ev01". After a
    // win the event starts with or without the prefix; otherwise it needs the prefix, the main
    // zone and a scene other than the two fixed ones. The scene number travels along as text, so
    // scene 5600 is passed as "5600".
    const char* post = battle_.postEvent;
    const bool local = std::strncmp(post, "l_", 2) == 0;
    char number[16] = {};
    formatString(number, sizeof(number), "%d", back_.scene);
    char name[sizeof(battle_.postEvent) + 1] = {};
    copyString(name, local ? post + 2 : post, sizeof(name));
    if (back_.result == 1) {
        if (name[0] != '\0') services_->startSceneEvent(name, number);
        return;
    }
    if (services_->battleGameOver()) return;
    if (back_.scene == 5600 || back_.scene == 5700) {
        services_->startSceneEvent("_sys_f_r_battle", number);
    } else if (services_->currentZone() == kZoneMain) {
        services_->requestCharasetLoad("chset_only_pc");
        if (local && name[0] != '\0') services_->startSceneEvent(name, number);
    }
}

// The first increment and the last decrement reach the field.
void ZoneStateAction::changeCounter(volatile std::int32_t& counter, std::int32_t delta, std::int32_t value) {
    // The exchange returns the value before the change, so two threads changing the counter at
    // once cannot both see the same edge. Going 0, 1, 2, 1, 0 the field hears of the first step
    // (on) and the last one (off). Increments and decrements must balance: a missing decrement
    // leaves the field held, and a surplus one takes the counter below 0 without telling the
    // field.
    const std::int32_t before = plat::os::interlockedExchangeAdd(&counter, delta);
    const std::int32_t after = before + delta;
    const bool on = before == 0 && after > 0;
    if (!on && !(before > 0 && after == 0)) return;
    // The counter is recognised by its address, and one that is neither of the first two is taken
    // for the population. A new counter needs its own branch here. The value reaches only the
    // operation lock.
    if (&counter == &fieldSuspend_) services_->suspendField(on);
    else if (&counter == &operationLock_) services_->lockFieldOperation(on, value);
    else services_->stopPopulation(on);
}

// ---- Pause end, skip, restart question, main menu. ----

std::int32_t ZoneStateAction::runPauseEnd(ZoneActionRecord& r) {
    // argument1 carries the pause flags and argument2 two switches. With bit 0 set, the pause
    // screen closes and its filter fades over steps 0 and 1; without it, step 0 goes straight to
    // step 2, which ends everything at once. Both roads meet after the switch.
    const std::uint32_t pause = std::uint32_t(r.argument1);
    const bool filter = (r.argument2 & 1) != 0;
    const bool annalis = (r.argument2 & 2) != 0;
    switch (r.step) {
    case 0:
        if (!filter) {
            r.step = 2;
            return 0;
        }
        services_->closePauseScreen();
        services_->endPauseFilter(200.0f);
        r.step = 1;
        return 0;
    case 1:
        // The trigger waits for the filter to finish, so the state does not change while the pause
        // picture is still fading.
        if (!services_->pauseFilterDone()) return 0;
        machine_->sendTrigger(TRG_PAUSE_DONE);
        // With bit 1 of argument2 set the application's pause is left in place by this action.
        if (!annalis) services_->pauseApplication(false, pause | 3);
        break;
    default:
        services_->clearBusGroupHold();
        services_->resumeCinema();
        services_->setScreenEnvSwitch(0, 2, 1);
        services_->setGuiFilter(kGuiFilterPause, false, 0.0f);
        services_->endPauseFilter(0.0f);
        machine_->sendTrigger(TRG_PAUSE_DONE);
        // More pause bits are lifted when the player has a special pause: for pause flags of 0 the
        // mask is 15 then, and 7 otherwise.
        services_->pauseApplication(false, pause | (services_->playerSpecialPause() ? 0xfu : 7u));
        break;
    }
    services_->deny(true);
    services_->changeOperationCounter(1);
    return kDone;
}

std::int32_t ZoneStateAction::runSkipBegin(ZoneActionRecord&) {
    // The icon is wanted only with bit 27 of the application flags, and one already on screen is
    // not shown a second time.
    if (bit(services_->applicationFlags(), 27) && !services_->fakeIconShown()) services_->showFakeIcon();
    // runSkipEnd stops this same timer and sets the pause GUI filter back on, so the two actions
    // must keep to the same timer and filter.
    machine_->startLoadingTimer(ZoneStateMachine::kTimerA, true);
    services_->setGuiFilter(kGuiFilterPause, false, 0.0f);
    machine_->sendTrigger(TRG_SKIP_DONE);
    services_->deny(true);
    return kDone;
}

std::int32_t ZoneStateAction::runSkipEnd(ZoneActionRecord& r) {
    const std::uint32_t pause = std::uint32_t(r.argument1);
    services_->hideNowLoading(kNowLoadingBit);
    machine_->stopLoadingTimer(ZoneStateMachine::kTimerA);
    services_->setScreenEnvSwitch(1, 2, 1);
    services_->setGuiFilter(kGuiFilterPause, true, 1000.0f);
    machine_->sendTrigger(TRG_SKIP_DONE);
    // Bit 2 in the pause flags leaves the sound paused: flags of 3 release it, flags of 4 do not.
    if (!bit(pause, 2)) services_->soundPauseOff(pause);
    services_->deny(true);
    return kDone;
}

std::int32_t ZoneStateAction::runBattleRestart(ZoneActionRecord& r) {
    switch (r.step) {
    // Step 1 sorts the answers: negative means still open, 0 takes steps 2 to 8, 2 cancels through
    // step 10, and anything else takes steps 9 and 11 to 16. The first and last of these roads
    // both tear the battle down and end with the same main trigger; they differ in the delay and
    // the order of fade and filter before it.
    case 0: r.step = 1; return 0;
    case 1: {
        const std::int32_t answer = services_->questionAnswer();
        if (answer < 0) return 0;
        if (answer == 0) {
            restartDeadline_ = now() + kScreenDelayMs;
            r.step = 2;
        } else {
            r.step = answer == 2 ? 10 : 9;
        }
        return 0;
    }
    case 2:
        if (passed(restartDeadline_)) r.step = 3;
        return 0;
    case 3:
        services_->beginScreenFade();
        services_->endPauseFilter(200.0f);
        r.step = 4;
        return 0;
    case 4:
        if (services_->guiIdle()) r.step = 5;
        return 0;
    // The two roads share this code but keep their own numbers: ++ leads 5 to 6, 7 and 8, and 13
    // to 14, 15 and 16. A step inserted in one run of numbers must be inserted in the other as
    // well.
    case 5: case 13:
        services_->muteSystemBuses(true);
        services_->suspendBattle();
        services_->pauseApplication(false, kRestartPauseFlags);
        ++r.step;
        return 0;
    case 6: case 14:
        // The battle may be finished only once its suspension is complete, and the main trigger
        // goes out only after it has reported itself finished. Each wait has its own step so that
        // the request before it is made once.
        if (!services_->battleSuspendDone()) return 0;
        services_->finishBattle();
        ++r.step;
        return 0;
    case 7: case 15:
        if (services_->battleFinished()) ++r.step;
        return 0;
    case 8: case 16:
        services_->sendMainTrigger(kMainTriggerEnd);
        return kDone;
    case 9:
        services_->beginScreenFade();
        r.step = 11;
        return 0;
    case 10:
        machine_->sendTrigger(TRG_RESTART_CANCEL);
        services_->deny(true);
        return kDone;
    case 11:
        // Here the filter ends after the GUI has come to rest, and step 12 waits for it; on the
        // other road both are started together in step 3.
        if (!services_->guiIdle()) return 0;
        services_->endPauseFilter(200.0f);
        r.step = 12;
        return 0;
    case 12:
        if (services_->pauseFilterDone()) r.step = 13;
        return 0;
    default:
        return kDone;
    }
}

std::int32_t ZoneStateAction::runMainMenuOpen(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        services_->closeNoticeScreen();
        r.step = 1;
        return 0;
    case 1:
        // Nothing of the field is paused until the cutscene loader is ready and the loader manager
        // is idle.
        if (services_->cutsceneLoaderReady()) r.step = 2;
        return 0;
    case 2:
        if (!services_->loaderManagerIdle(0xc0600)) return 0;
        // The serial is read before the field objects are paused. Step 3 then waits until it
        // changes, so the menu opens only after the field has gone through a frame with the pause
        // requested. Comparing for inequality also works when the serial wraps.
        menuSerial_ = services_->fieldFrameSerial();
        services_->setFieldObjectsPaused(true);
        r.step = 3;
        return 0;
    case 3:
        if (services_->fieldFrameSerial() != menuSerial_) r.step = 4;
        return 0;
    default:
        services_->openMainMenu(std::int32_t(r.argument2));
        machine_->sendTrigger(TRG_MAIN_MENU_INIT_DONE);
        return kDone;
    }
}

std::int32_t ZoneStateAction::runMainMenuClose(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        services_->startPauseFilter(500.0f, 1);
        r.step = 1;
        return 0;
    case 1:
        // Either condition is enough, so a main state that has reached the system's end does not
        // wait for the snapshot.
        if (services_->mainState() == kMainStateSystemEnd || services_->snapshotReady()) r.step = 2;
        return 0;
    case 2:
        services_->closeMainMenu();
        machine_->startLoadingTimer(ZoneStateMachine::kTimerB, true);
        r.step = 3;
        return 0;
    case 3: {
        const std::int32_t menu = services_->mainMenuState();
        // The field comes back only when the menu has left states 2 and 3 and the filter has
        // finished.
        if (menu != 2 && menu != 3 && services_->pauseFilterDone()) r.step = 4;
        return 0;
    }
    case 4:
        // With a field battle requested there is no character reload, and 0 is stored in place of
        // a task id. Step 5 waits as long as the stored id is valid.
        menuTask_ = services_->fieldBattleRequested() ? 0 : services_->requestCharasetReload();
        r.step = 5;
        return 0;
    case 5:
        if (!services_->taskIdValid(menuTask_)) r.step = 6;
        return 0;
    case 6:
        services_->hideNowLoading(kNowLoadingBit);
        machine_->stopLoadingTimer(ZoneStateMachine::kTimerB);
        // The objects are released first and the serial read after that; step 7 then lets the
        // field run a frame before the trigger and the end of the filter.
        services_->setFieldObjectsPaused(false);
        menuSerial_ = services_->fieldFrameSerial();
        r.step = 7;
        return 0;
    case 7:
        if (services_->fieldFrameSerial() != menuSerial_) r.step = 8;
        return 0;
    default: {
        // The order settles which request wins: a teleport comes before a time stop, and the time
        // stop is not even asked for while a teleport is requested. With neither, the plain
        // trigger leads back to the field.
        ZoneTrigger trigger = TRG_MAIN_MENU_UNINIT_DONE;
        if (services_->teleportRequested())
            trigger = TRG_MENU_UNINIT_TO_TELEPO_IDLE;
        else if (services_->takeStationTimeStop())
            trigger = TRG_MENU_UNINIT_TO_GPTIMESTOP_IDLE;
        machine_->sendTrigger(trigger);
        services_->pauseApplication(false, 2);
        services_->deny(true);
        services_->endPauseFilter(750.0f);
        services_->applyFieldMenuRequest();
        services_->changeOperationCounter(1);
        machine_->resetInputDelay();
        return kDone;
    }
    }
}

// ---- Encounter (9). ----

std::int32_t ZoneStateAction::runEncount(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        // The encounter's progress lives in the member, not in the record, so a new action must
        // clear it or it would resume at the last encounter's final step. The fall-through then
        // runs the first steps in the same frame.
        encount_ = EncountWork{};
        r.step = 1;
        [[fallthrough]];
    case 1:
        if (encountStep() == 0) return 0;
        r.step = 2;
        return 0;
    default:
        return kDone;
    }
}

bool ZoneStateAction::encountFilterBefore() {
    debugPrintf("[Zone] play encountfilter before\n");
    // The guides are hidden for every encounter, but the animation and sound need bit 2 of the
    // record. Bit 10 picks animation 7 in place of 1. The answer tells whether the filter was
    // started.
    services_->hideFieldGuides();
    if (!bit(battle_.flags, 2)) return false;
    services_->startEncountAnim(true, bit(battle_.flags, 10) ? 7 : 1);
    services_->setOperationBlock(2, false);
    services_->playFieldEncountSound(true);
    return true;
}

void ZoneStateAction::encountFilterAfter() {
    debugPrintf("[Zone] play encountfilter after\n");
    // The counterpart runs in another action: runBattleBegin calls it in its last step, so the
    // filter started by the encounter covers the whole battle set-up.
    services_->playFieldEncountSound(false);
    services_->startEncountAnim(false, 0);
}

// Returns 0 while the encounter runs; steps go on in the same call until one stops the frame.
std::int32_t ZoneStateAction::encountStep() {
    // A break goes on to the next step in this same call, a return 0 ends the frame. An ordinary
    // record passes 0 to 4, 6, 7, 8, 10, 11 and 14; a direct one passes 0 to 4, 7, 9, 12, perhaps
    // 13, and 14. Both end in the default branch.
    EncountWork& w = encount_;
    for (;;) {
        switch (w.step) {
        case 0:
            services_->chooseBattleMusic();
            services_->setSoundBattleFlag(true);
            // The record is blanked before it is read, so a field the database does not fill shows
            // its default and not the last encounter's value.
            battle_ = ZoneFieldBattleRecord{};
            services_->readFieldBattleRecord(&battle_);
            w = EncountWork{};
            debugPrintf("[Zone] start encount\n");
            services_->prepareEncountScene(battle_.scene);
            // runBattleBegin picks the timer by the same zone test when it stops it; the two
            // choices must stay alike or the timer started here would run on.
            machine_->startLoadingTimer(services_->currentZone() == kZoneTimerB ? ZoneStateMachine::kTimerB
                                                                               : ZoneStateMachine::kTimerA,
                                        false);
            w.step = 1;
            break;
        case 1:
            services_->releaseNpcSet();
            if (!direct(battle_)) services_->addPlayerStatus(2);
            if (!services_->sceneReady()) return 0;
            services_->postSceneCommand(219, -1, 0.0f, 0.0f);
            services_->postSceneCommand(221, -1, 0.0f, 0.0f);
            w.step = 2;
            return 0;
        case 2:
            if (services_->sceneFlag(14)) return 0;
            w.step = 3;
            break;
        case 3:
            // The task of an earlier load is forgotten here; the last step stores the preload task
            // of this encounter in its place.
            machine_->setPendingLoadTask(0);
            debugPrintf("[Zone] wait scheduledata safe\n");
            w.step = 4;
            break;
        case 4:
            services_->setBackgroundBattleFlag(true);
            // Given back by step 14 of encountBackStep, as is the party AI count lowered in step
            // 7. The two actions form a pair around the battle.
            services_->changeOperationCounter(-1);
            w.step = direct(battle_) ? 7 : 6;
            break;
        case 6:
            debugPrintf("[Zone] player stop\n");
            services_->setFieldEncountStatus(true);
            w.enemy = services_->stopTouchedEnemy();
            // Without a touched enemy the instance stays -1, which makes both the hold below and
            // the restoring in the last step do nothing.
            if (w.enemy >= 0) w.instance = services_->enemyLayoutInstance(w.enemy);
            if (w.instance >= 0) {
                // Held still during the encounter camera; step 16 gives the factor back.
                w.savedSpeed = services_->enemyMoveSpeedFactor(w.instance);
                services_->setEnemyMoveSpeedFactor(w.instance, -1.0f);
            }
            debugPrintf("[Zone] play aggressive action of enemy\n");
            services_->playAggressiveAction();
            w.step = 7;
            break;
        case 7:
            callback("_sys_cb_enc_in", battle_.scene);
            services_->setOperationBlock(0, true);
            services_->stopTalkAndPrompts();
            debugPrintf("[Zone] stop party AI\n");
            services_->changePartyAiCounter(-1);
            services_->stopPartyAi();
            w.step = direct(battle_) ? 9 : 8;
            break;
        case 8: {
            debugPrintf("[Zone] begin encount camera\n");
            w.preloadTask = services_->requestBattlePreload();
            w.camera = services_->createSceneCamera("encount-camera");
            // A missing camera or controller does not stop the encounter: it falls back on step 9,
            // the road of records without an encounter camera.
            if (w.camera < 0) {
                w.step = 9;
                break;
            }
            const std::int32_t kind = battle_.encountKind;
            // Kind 0 gives camera 2, kinds 5 and 6 give camera 0, and the rest give camera 1.
            // Kinds 5 and 6 also slow the enemy's motion to 0.8. The last step sets it back to 1.0
            // by testing the kind again, so it is restored even if the controller could not be
            // made.
            const std::int32_t cameraKind = kind == 0 ? 2 : (kind == 5 || kind == 6) ? 0 : 1;
            if (kind == 5 || kind == 6) services_->setObjectMotionSpeed(battle_.enemyName, 0.8f);
            w.controller = services_->createEncountCamera(w.camera, cameraKind);
            if (w.controller < 0) {
                // The camera was created just above and has no controller to serve, so it is
                // deleted here; step 11, which deletes it otherwise, is not reached on this road.
                services_->deleteSceneCamera(w.camera);
                w.camera = -1;
                w.step = 9;
                break;
            }
            services_->setCameraCurrent(w.camera);
            w.step = 10;
            break;
        }
        case 9:
            encountFilterBefore();
            w.step = 12;
            return 0;
        case 10:
            if (!services_->encountCameraArrived(w.controller)) return 0;
            services_->closeNoticeScreen();
            encountFilterBefore();
            w.step = 11;
            return 0;
        case 11:
            if (battle_.scene >= 0) applyBattleMapSet(battle_.scene);
            callback("_sys_cb_btlf0", battle_.scene);
            // The camera is taken off as the current one before it is deleted, so no frame is
            // drawn through a deleted camera.
            services_->setCameraCurrent(-1);
            services_->postSceneCommand(8, w.controller, 0.0f, 0.0f);
            services_->deleteSceneCamera(w.camera);
            w.camera = -1;
            w.step = 14;
            return 0;
        case 12:
            // With bit 9 set the battle uses its own block set, so no map set is applied. Step 13
            // then waits for the loader and the battle check, which the other road does not need.
            if (bit(battle_.flags, 9)) {
                services_->setBattleBlockSet(true);
                w.preloadTask = services_->requestBattlePreload();
                w.step = 13;
            } else {
                if (battle_.scene >= 0) applyBattleMapSet(battle_.scene);
                w.preloadTask = services_->requestBattlePreload();
                w.step = 14;
            }
            return 0;
        case 13:
            if (!services_->loaderManagerIdle(0) || !services_->fieldBattleCheck()) return 0;
            w.step = 14;
            break;
        case 14:
        case 15:
            // Asked anew each frame; a true answer means the dismount is still going on, and the
            // encounter may not complete before it is over.
            if (services_->dismount()) return 0;
            w.step = 16;
            break;
        default:
            if (w.instance >= 0) services_->setEnemyMoveSpeedFactor(w.instance, w.savedSpeed);
            if (battle_.encountKind == 5 || battle_.encountKind == 6)
                services_->setObjectMotionSpeed(battle_.enemyName, 1.0f);
            // The preload task is handed over before the trigger is sent, so the state that
            // follows finds it in place.
            machine_->setPendingLoadTask(w.preloadTask);
            services_->setHudMode(1);
            services_->resetEncountGauge();
            machine_->sendTrigger(TRG_ENCOUNT_DONE);
            services_->deny(true);
            debugPrintf("[Zone] encount start complete\n");
            return kDone;
        }
    }
}

// ---- Battle begin (8) and end (10). ----

std::int32_t ZoneStateAction::runBattleBegin(ZoneActionRecord& r) {
    std::int32_t scene = std::int32_t(r.argument1);
    std::int32_t lookup = std::int32_t(r.argument2);
    // The arguments in the record are not changed, so the replacement is made afresh on every
    // call: a scene without data becomes scene 1 with lookup 0 in each frame. The report is
    // limited to step 0, which runs once.
    if (!services_->battleSceneDataExists(scene)) {
        if (r.step == 0)
            reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                             "バトルシーンデータ<btsc%5d>がありません。保険処理で続行します", scene);
        scene = kBattleSceneFallback;
        lookup = 0;
    }
    const auto timer = services_->currentZone() == kZoneTimerB ? ZoneStateMachine::kTimerB : ZoneStateMachine::kTimerA;
    switch (r.step) {
    case 0:
        services_->setFieldBattleStatus(true);
        battle_ = ZoneFieldBattleRecord{};
        services_->readFieldBattleRecord(&battle_);
        services_->postSceneCommand(209, 5, 1.0f, 0.0f);
        services_->postSceneCommand(226, 0, 0.3f, 0.0f);
        callback("_sys_cb_btl_bgn", battle_.scene);
        services_->setBattleStartFlag(true);
        services_->hideNowLoading(kNowLoadingBit);
        machine_->stopLoadingTimer(timer);
        r.step = 1;
        return 0;
    case 1:
        // A negative answer is not a failure that ends the action; the set-up is tried again in
        // the next frame.
        if (services_->setupBattle(scene, lookup) < 0) return 0;
        r.step = 2;
        return 0;
    case 2:
        // Steps 2 to 4 take the operation lock, the field suspend and the population stop, in that
        // order. runBattleEnd returns the population and the lock in its last step; the suspend is
        // held longer, until step 13 of encountBackStep.
        changeCounter(operationLock_, 1, 1);
        r.step = 3;
        return 0;
    case 3:
        // The suspend taken here is given back when the HUD is restored after the battle.
        if (r.work[0] == 0) {
            r.work[0] = 1;
            changeCounter(fieldSuspend_, 1);
        }
        if (services_->fieldSuspended()) r.step = 4;
        return 0;
    case 4:
        changeCounter(population_, 1);
        r.step = 6;
        return 0;
    case 6:
        // Setting the battle up goes on only after the encounter's effect has stopped playing.
        if (services_->namedEffectPlaying("f796")) return 0;
        services_->setBattleStartFlag(false);
        r.step = 7;
        return 0;
    case 7:
        // The sound's battle flag, set at the start of the encounter, is dropped only when the
        // battle is ready to run.
        if (!services_->battleReady()) return 0;
        services_->setSoundBattleFlag(false);
        r.step = 8;
        return 0;
    default:
        encountFilterAfter();
        services_->setFieldEncountStatus(false);
        services_->setBattleReady(false);
        return kDone;
    }
}

// Step 7 of the battle end (and step 11 for the scene without a fade).
void ZoneStateAction::returnFadeAndBlockSet(ZoneActionRecord& r) {
    services_->setReturnFade(0);
    // work[0] records that the block set has already been switched back. After a won battle step 4
    // does so while the result screen closes, and this test keeps it from being done again.
    if (r.work[0] == 0 && battle_.mapSet[0] != '\0') {
        services_->setBattleBlockSet(false);
        r.work[0] = 1;
    }
}

std::int32_t ZoneStateAction::runBattleEnd(ZoneActionRecord& r) {
    // A win without battle flag 5 shows the result screen: 0, 3, 4, 2, 6. Result 2 takes 0, 2, 5,
    // 7, and other endings go 0, 2, 6. All join at step 8 and run to the last step, with step 7
    // left out when step 6 meets the scene without a fade.
    const std::int32_t scene = std::int32_t(r.argument1);
    switch (r.step) {
    case 0:
        services_->setResultBusy(true);
        battle_ = ZoneFieldBattleRecord{};
        services_->readFieldBattleRecord(&battle_);
        services_->releaseBattleSoundBanks();
        r.work[0] = 0;
        if (!services_->fieldBattleFlag(5) && services_->battleResult() == 1) {
            services_->startResultFilter(500.0f, 0);
            r.step = 3;
        } else {
            r.step = 2;
        }
        return 0;
    case 2:
        if (services_->battleResult() == 2) {
            services_->takeSnapshot();
            services_->startResultFilter(1000.0f, 1);
            r.step = 5;
        } else {
            r.step = 6;
        }
        return 0;
    case 3:
        // The result screen opens only once the snapshot requested through the filter is there.
        if (!services_->snapshotReady()) return 0;
        callbackPlain("_sys_cb_res_bgn");
        services_->openResultScreen(0);
        services_->startBattleResult();
        r.step = 4;
        return 0;
    case 4:
        if (!services_->resultScreenClosing()) return 0;
        if (battle_.mapSet[0] != '\0') {
            services_->setBattleBlockSet(false);
            r.work[0] = 1;
        }
        // Back to step 2, which for a won battle leads on to step 6; the result screen is not
        // opened twice, because only step 0 leads to step 3.
        r.step = 2;
        return 0;
    case 5:
        if (services_->snapshotReady()) r.step = 7;
        return 0;
    case 6:
        services_->markSoundBattleEnd();
        if (scene == kBattleSceneNoFade) {
            r.step = 8;
        } else {
            services_->beginScreenFade();
            r.step = 7;
        }
        return 0;
    case 7:
        returnFadeAndBlockSet(r);
        r.step = 8;
        return 0;
    case 8:
        // The block set and fade just started must settle before the callback and the release of
        // the battle's camera.
        if (services_->backgroundBusy()) return 0;
        r.step = 10;
        return 0;
    case 10:
        callback("_sys_cb_btlf1", scene);
        // A win with flag 5 has skipped the result screen; its cross fade is held from here until
        // step 14 of encountBackStep fades it out.
        if (services_->fieldBattleFlag(5) && services_->battleResult() == 1) services_->holdCrossFadeFilter();
        machine_->releaseZoneCamera();
        r.step = 11;
        return 0;
    case 11:
        services_->postSceneCommand(209, 5, 0.0f, 0.0f);
        services_->postSceneCommand(226, 1, 0.0f, 0.0f);
        services_->finishBattle();
        if (scene == kBattleSceneNoFade) returnFadeAndBlockSet(r);
        r.step = 12;
        return 0;
    case 12:
        // Finishing the battle takes several frames. The field is given back only after it has
        // reported the end, since the last step clears the battle status.
        if (services_->battleFinished()) r.step = 13;
        return 0;
    default:
        services_->setFieldBattleStatus(false);
        // The result screen's sequence ends its filter only once the result may close; with the
        // field back nothing of the battle holds it any longer.
        services_->setResultBusy(false);
        callback("_sys_cb_btl_end", scene);
        services_->fieldReturnFromBattle();
        machine_->sendTrigger(TRG_BATTLE_UNINIT_DONE);
        // Only two of the three holds taken by runBattleBegin are dropped here. The field stays
        // suspended until the way back has placed the party.
        changeCounter(population_, -1);
        changeCounter(operationLock_, -1, 1);
        return kDone;
    }
}

// ---- Encounter back (11). ----

std::int32_t ZoneStateAction::runEncountBack(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        // As in runEncount, the progress is kept in a member that must be cleared for each new
        // return. Its result, scene and effect mark stay readable after the inner steps are done;
        // step 2 uses the last.
        back_ = BackWork{};
        r.step = 1;
        [[fallthrough]];
    case 1:
        if (encountBackStep() == 0) return 0;
        r.step = 2;
        return 0;
    case 2:
        // Only an effect that was started is waited for: the action would otherwise hold the
        // runner's queue for ever, and the zone's release waits for an empty queue.
        if (services_->currentZone() != kZoneMain || !back_.effectStarted || services_->namedEffectPlaying("f796"))
            r.step = 3;
        return 0;
    default:
        return kDone;
    }
}

// Moves the station's clock on by an hour, never past the next 06:00.
void ZoneStateAction::advanceWorldClock() {
    const std::int64_t t = services_->worldClock();
    // Integer division rounds towards zero, so times below 0 need the second form to find the day
    // they belong to: t = -1 gives day -1 and 86399 seconds into it.
    const std::int64_t day = t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
    const std::int64_t of = t - day * kDay;
    // From 05:30 (19800) the next morning is 21600, and an hour on would be 23400, so the clock
    // stops at 06:00. At 06:00 exactly the next morning is tomorrow's and the clock moves to
    // 07:00. From 22:00 it moves to 23:00.
    const std::int64_t morning = day * kDay + kMorning + (of < kMorning ? 0 : kDay);
    const std::int64_t later = t + kHour;
    services_->setWorldClock(later < morning ? later : morning);
}

std::int32_t ZoneStateAction::encountBackStep() {
    // Steps 0 to 2 prepare; a win then passes 4 and 5, any other result goes through step 3 first.
    // All roads meet at step 7 and run on to the end, over 8 if an event has to be waited for. As
    // in encountStep, break continues in the same call and return 0 ends the frame.
    BackWork& w = back_;
    for (;;) {
        switch (w.step) {
        case 0:
            w = BackWork{};
            w.scene = machine_->battleSceneNumber();
            battle_ = ZoneFieldBattleRecord{};
            services_->readFieldBattleRecord(&battle_);
            services_->placePartyAfterBattle();
            w.step = 1;
            break;
        case 1:
            services_->setBackgroundBattleFlag(false);
            w.step = 2;
            break;
        case 2:
            w.result = services_->battleResult();
            w.placements = services_->restartPlacements();
            // Step 3 calls gameOverDecision over many frames, and that keeps its place here; it
            // has to start at its first step for each battle.
            gameOver_ = GameOverWork{};
            if (w.result == 1) {
                w.step = 4;
            } else {
                // Remembered because the fade out of the buses has to be ended in the last step,
                // and a won battle never starts one.
                w.busFade = true;
                services_->startBusFade();
                w.step = 3;
            }
            break;
        case 3: {
            // The order matters: a battle lost for good ends the game without a question, and a
            // record with bit 9 goes on without one and without placements. Only then is the
            // player asked.
            if (services_->battleGameOver()) {
                services_->muteSystemBuses(true);
                services_->setMainGameOverFlag();
                services_->beginScreenFade();
                services_->deny(false);
                services_->endBusFade();
                services_->sendMainTrigger(kMainTriggerEnd);
                w.step = 4;
                break;
            }
            if (bit(battle_.flags, 9)) {
                w.placements = 0;
                w.step = 4;
                break;
            }
            const std::int32_t decision = gameOverDecision();
            if (decision == 0) return 0;
            // A negative decision leads to the title. Continue and retry, 1 and 2, are treated
            // alike from here on.
            if (decision < 0) {
                services_->endBusFade();
                services_->sendMainTrigger(kMainTriggerEnd);
                w.step = 4;
                break;
            }
            services_->showNowLoading(2, kRestartLoadingBit);
            services_->muteSystemBuses(true);
            w.restart = true;
            // The clock is left alone at difficulty 0 and in the two script modes.
            if (!services_->scriptModeB() && !services_->scriptMode6() && services_->difficulty() != 0)
                advanceWorldClock();
            if (!services_->scriptModeB()) {
                // The flag is read before it is set, so the first escape calls "_sys_esc_call" and
                // later ones "_sys_esc_call2".
                const bool first = !services_->eventFlag("flg_plyinfo_esc");
                if (first) services_->setEventFlag("flg_plyinfo_esc", true);
                const char* const script = first ? "_sys_esc_call" : "_sys_esc_call2";
                if (services_->scriptExists(script)) {
                    services_->queueSafeActionScript(script);
                } else {
                    // Nobody else takes the plate down: the field would play on under it for good.
                    reportDataProblem("[Zone] the escape's script <%s> is missing: the field comes back without it",
                                      script);
                    services_->hideNowLoading(kRestartLoadingBit);
                }
            } else if (w.scene != 5600 && w.scene != 5700) {
                services_->startSceneEvent("syu_tFstBtR", "");
            }
            // Without placements there is nowhere to put the party: the return joins step 4, and
            // the restart task stays 0.
            if (w.placements == 0) {
                w.step = 4;
                break;
            }
            {
                bool hasScript = false;
                const std::int32_t point = services_->findRestartPoint(battle_.restartName, &hasScript);
                bool used = false;
                if (point >= 0) {
                    // A restart point that could be used is passed on as false below, one that is
                    // missing or refused as true. Either way the party is placed, and the errors
                    // are only reported.
                    used = services_->placeAtRestartPoint(point);
                    if (!used)
                        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                                         "バトルリスタートポイントの設定がおかしい");
                } else if (hasScript) {
                    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                                     "バトルリスタート用のスクリプトIDが記述されているのにポジションマーカが設定されていません");
                }
                services_->placePartyAtPlacements(!used);
            }
            // Step 12 waits until this task id is no longer valid, which holds the field back
            // until the restart's script work is over.
            w.restartTask = services_->newScriptTaskId();
            // Result 2 left its snapshot filter on in runBattleEnd, so it is taken off at once
            // here, under the screen fade begun just before.
            if (w.result == 2) {
                services_->beginScreenFade();
                services_->markSoundBattleEnd();
                services_->setReturnFade(750);
                services_->endResultFilter(0.0f);
            }
            w.step = 7;
            break;
        }
        case 4:
            services_->releaseBattleSceneEntry(w.scene);
            w.step = 5;
            break;
        case 5:
            // Reached after step 4 only; a restart with placements goes straight to step 7.
            if (services_->stationBusy()) return 0;
            w.step = 7;
            break;
        case 7:
            if (!w.restart && battle_.winEvent[0] != '\0')
                services_->startSceneEvent(battle_.winEvent, "");
            // A cinema of -1 means there is no event to wait for, and step 8 is skipped.
            w.cinema = battle_.postEvent[0] != '\0' ? services_->startPostBattleEvent() : -1;
            // The flag is set only for the stretch up to step 10, which clears it once the named
            // effects are ready.
            services_->setSceneFlagBit(24, true);
            w.step = w.cinema >= 0 ? 8 : 9;
            break;
        case 8:
            if (services_->cinemaKnown(w.cinema)) return 0;
            w.step = 9;
            break;
        case 9:
            w.step = 10;
            break;
        case 10:
            if (!services_->namedEffectsReady()) return 0;
            services_->setSceneFlagBit(24, false);
            w.step = 11;
            break;
        case 11:
            services_->tellBattleEnded(w.result == 1);
            w.step = 12;
            break;
        case 12:
            if (services_->taskIdValid(w.restartTask)) return 0;
            w.step = 13;
            break;
        case 13:
            // Gives back the suspend that step 3 of runBattleBegin took. The mark ties the
            // decrement to this return, so the counter is lowered once.
            if (!w.hudRestored) {
                w.hudRestored = true;
                changeCounter(fieldSuspend_, -1);
            }
            // The trigger has to go out before step 14, which waits for the machine to be idle on
            // the field; in the other order the wait would have nothing to bring it about.
            machine_->sendTrigger(TRG_ENCOUNT_BACK_DONE);
            startAfterBattleEvents();
            w.step = 14;
            break;
        case 14:
            if (!machine_->isFieldIdle()) return 0;
            // The camera takes 500 ms to blend back unless the system record sets another time.
            returnToField(true, services_->systemRecordInt("enc_camintptime", 500), 0);
            services_->changePartyAiCounter(1);
            services_->changeOperationCounter(1);
            services_->setHudModeByWaitCounter();
            services_->setOperationBlock(0, false);
            services_->setOperationBlock(2, false);
            if (bit(battle_.flags, 9)) services_->clearFieldBattleRecord();
            services_->reloadResidentSounds();
            // runEncountBack reads this answer: the effect's end is waited for only if it really
            // started.
            if (services_->currentZone() == kZoneMain) w.effectStarted = services_->startNamedEffect("f796");
            if (services_->fieldBattleFlag(5) && w.result == 1) services_->fadeCrossFadeFilter(750.0f);
            if (w.result == 1) callback("_sys_cb_enc_out", w.scene);
            w.step = 15;
            break;
        case 15:
            services_->resumeParty();
            w.step = 19;
            break;
        default:
            // Undoes just what this return started: the bus fade after a battle not won, and the
            // sound layer after a restart.
            if (w.busFade) services_->endBusFade();
            if (w.restart) services_->fadeSoundLayerIn(3, 500.0f);
            services_->setEncountGaugeResult(1.0f, 1);
            services_->deny(true);
            services_->checkLoadTimeout();
            return kDone;
        }
    }
}

// The game-over decision over frames: 0 while running, then 1 continue, 2 retry, -1 title.
std::int32_t ZoneStateAction::gameOverDecision() {
    GameOverWork& g = gameOver_;
    switch (g.step) {
    case 0:
        // The camera's switch and the cinema's pause are saved before they are changed, so that
        // step 5 can put back the state found and not a fixed one.
        g.camera = services_->currentCamera();
        g.cameraEnabled = g.camera >= 0 && services_->cameraEnabled(g.camera);
        if (g.camera >= 0) services_->setCameraEnabled(g.camera, false);
        g.cinemaWasPaused = services_->cinemaPaused();
        services_->setCinemaPaused(true);
        g.decision = 1;
        // Without result 2 no game-over screen is shown. The decision stays 1 and the steps go on
        // at 5, so even then the closing delay of 1400 ms passes before the answer.
        if (back_.result != 2) {
            g.step = 5;
            return 0;
        }
        services_->suspendCinema();
        services_->setCinemaFlag(kScriptCallBit, true);
        g.context = services_->beginScriptInContext("_sys_cb_gmov");
        services_->setCinemaFlag(kScriptCallBit, false);
        if (!g.context) debugPrintf("[ZoneStateAction] no script context: the game-over scripts are skipped\n");
        g.step = 1;
        return 0;
    case 1:
        if (g.context) {
            // The bit is set around each single step of the script, not across frames, so nothing
            // else running in between sees it.
            services_->setCinemaFlag(kScriptCallBit, true);
            const bool finished = services_->stepScriptInContext();
            services_->setCinemaFlag(kScriptCallBit, false);
            if (!finished) return 0;
        }
        g.step = 2;
        return 0;
    case 2:
        services_->endScreenFade();
        services_->showGameOver();
        services_->pauseApplication(true, kGameOverPauseFlags);
        // The counter is set to 0 for as long as the choice is on screen, and the saved value
        // returns in step 3 with the answer.
        g.savedDeny = services_->denyCounter();
        services_->setDenyCounter(0);
        g.step = 3;
        return 0;
    case 3: {
        const std::int32_t choice = services_->gameOverChoice();
        // -1 here means that no choice has been made yet. The method's own -1, for the title, is
        // formed only in its last step.
        if (choice == -1) return 0;
        g.decision = choice;
        services_->beginScreenFade();
        services_->pauseApplication(false, kGameOverPauseFlags);
        services_->setDenyCounter(g.savedDeny);
        services_->resumeCinema();
        if (g.context) {
            services_->setCinemaFlag(kScriptCallBit, true);
            // The closing script runs in the context opened in step 0, which is why that is
            // released only when step 4 has seen this script finish.
            services_->beginScriptInContext("_sys_cb_gmove");
            services_->setCinemaFlag(kScriptCallBit, false);
        }
        g.step = 4;
        return 0;
    }
    case 4:
        if (g.context) {
            services_->setCinemaFlag(kScriptCallBit, true);
            const bool finished = services_->stepScriptInContext();
            services_->setCinemaFlag(kScriptCallBit, false);
            if (!finished) return 0;
            services_->releaseScriptContext();
        }
        g.step = 5;
        return 0;
    case 5:
        // Leaving for the title keeps the cinema paused and starts the mute and the fade; only a
        // game that goes on gets the former pause state back.
        if (g.decision != 1 && g.decision != 2) {
            services_->muteSystemBuses(true);
            services_->setMainGameOverFlag();
            services_->beginScreenFade();
            services_->deny(false);
        } else {
            services_->setCinemaPaused(g.cinemaWasPaused);
        }
        if (g.camera >= 0) services_->setCameraEnabled(g.camera, g.cameraEnabled);
        g.step = 6;
        return 0;
    case 6:
        g.deadline = now() + kScreenDelayMs;
        g.step = 7;
        return 0;
    case 7:
        if (passed(g.deadline)) g.step = 8;
        return 0;
    default:
        // Reduces whatever the screen answered to the three values the caller knows: 1 and 2 pass,
        // and the rest become -1.
        return g.decision == 1 || g.decision == 2 ? g.decision : -1;
    }
}

// ---- Events on the field (12-15). ----

std::int32_t ZoneStateAction::runEventBegin(ZoneActionRecord& r, bool fieldEvent) {
    ZoneSuccessionWords words;
    // The record is read again on each call through the pointer in argument1, so it must stay
    // valid until the action completes. If it cannot be read, the jump is skipped and the trigger
    // is still sent.
    const bool has = services_->readSuccession(reinterpret_cast<const void*>(r.argument1), &words);
    switch (r.step) {
    case 0:
        jump_ = JumpWork{};
        if (!has || !bit(words.second, 13)) services_->setStartUpFlag(true);
        r.step = 1;
        return 0;
    case 1:
        // The event's jump takes one step per frame; the trigger is held until the last one is
        // through.
        if (has && !eventJump(words)) return 0;
        r.step = 2;
        return 0;
    default:
        machine_->sendTrigger(fieldEvent ? TRG_EVENT_ON_FIELD_EVENT_INIT_DONE : TRG_EVENT_ON_FIELD_INIT_DONE);
        if (!has || (!bit(words.flags, 7) && !bit(words.flags, 8))) services_->changeEventCounter(-1);
        return kDone;
    }
}

// One step of the event jump; true once it is complete.
bool ZoneStateAction::eventJump(const ZoneSuccessionWords& s) {
    // Each flag bit asks for one preparation, and undoEventJump tests the same bits to take it
    // back. A bit given a new meaning here needs its counterpart there.
    const std::uint32_t f = s.flags;
    const bool quiet = bit(f, 7) || bit(f, 8);
    switch (jump_.step) {
    case 0:
        services_->changeOperationCounter(quiet ? 1 : -1);
        if (!bit(f, 29)) services_->deny(false);
        if (!bit(f, 8)) {
            if (!quiet) {
                if (s.naviTarget) services_->showNaviMarker();
                services_->changeGuiMaskCounter(1);
            }
            services_->setEventCamera(true);
            jump_.cameraSwitched = true;
            services_->setPlayerEventBit(true);
            services_->stopTouchedObject();
            services_->setHudModeByWaitCounter();
        }
        if (bit(f, 28)) changeCounter(population_, 1);
        if (bit(f, 1)) {
            // The member holds one effect handle, so the old effect is released before the new one
            // takes its place; otherwise nobody could release it any more.
            services_->releaseFieldEffect(fieldEffect_);
            fieldEffect_ = services_->createFieldEffectAtPlayer(15.0f);
        }
        if (bit(f, 31)) changeCounter(fieldSuspend_, 1);
        jump_.step = 1;
        return false;
    case 1:
        // Counting the suspend only requests it. The operation lock in step 2 is not taken before
        // the field has really stopped.
        if (bit(f, 31) && !services_->fieldSuspended()) return false;
        jump_.step = 2;
        return false;
    case 2:
        if (bit(f, 30)) changeCounter(operationLock_, 1, 10);
        // Bit 6 leaves out the party's part, steps 3 and 4. The value 10 goes to the lock and is
        // repeated by the undo.
        jump_.step = bit(f, 6) ? 5 : 3;
        return false;
    case 3:
        // Bit 5 asks the party to go on acting; the jump is still awaited, with the same
        // time-out, so such a record cannot wait for ever.
        services_->changePartyAiCounter(bit(f, 5) ? 1 : -1);
        jump_.start = services_->sceneTimeMs();
        jump_.step = 4;
        return false;
    case 4:
        // Measured on the scene's clock: with a start at 2000 the wait is given up at 17001, the
        // first value more than 15000 later. The event then goes on as if the jump had ended.
        if (services_->sceneTimeMs() - jump_.start > kJumpTimeoutMs) {
            reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "ジャンプ待ちタイムアウトしました。");
        } else if (services_->partyJumpDone()) {
            services_->stopPartyJump();
        } else {
            return false;
        }
        jump_.step = 5;
        return false;
    case 5:
        // Bit 4 leaves the lock bit as it is. Otherwise bit 3 gives its value, and the undo sets
        // the opposite.
        if (!bit(f, 4)) services_->setOperationLockBit(bit(f, 3));
        jump_.step = 6;
        return false;
    case 6:
        if (bit(s.extra, 0)) services_->setOperationBlock(0, true);
        jump_.step = 8;
        return false;
    case 8:
        // Called only for records with bit 8, since the others have switched the camera in step 0.
        if (!jump_.cameraSwitched) services_->eventCameraHook();
        jump_.step = 10;
        return false;
    default:
        return true;
    }
}

void ZoneStateAction::undoEventJump(const ZoneSuccessionWords& s) {
    // Needs the same words the jump was given, because the bits alone tell which counters were
    // raised; no other note of them is kept.
    const std::uint32_t f = s.flags;
    const bool quiet = bit(f, 7) || bit(f, 8);
    if (!bit(f, 29)) services_->deny(true);
    if (!bit(f, 8)) {
        if (!quiet) services_->changeGuiMaskCounter(-1);
        services_->changeOperationCounter(quiet ? -1 : 1);
        services_->setHudModeByWaitCounter();
    }
    if (bit(f, 30)) changeCounter(operationLock_, -1, 10);
    if (bit(f, 31)) changeCounter(fieldSuspend_, -1);
    if (bit(f, 28)) changeCounter(population_, -1);
    if (!bit(f, 6)) {
        // Without bit 5 the party AI count had been lowered and is raised again; with it, the
        // party's jump is stopped.
        if (!bit(f, 5)) services_->changePartyAiCounter(1);
        else services_->stopPartyJump();
    }
    if (!bit(f, 4)) services_->setOperationLockBit(!bit(f, 3));
    if (bit(s.extra, 0)) services_->setOperationBlock(0, false);
    // Bit 2 lets the player's event bit outlast the event, as do the two quiet bits.
    if (!bit(f, 7) && !bit(f, 8) && !bit(f, 2)) services_->setPlayerEventBit(false);
    if (bit(f, 1)) {
        services_->releaseFieldEffect(fieldEffect_);
        fieldEffect_ = -1;
    }
}

std::int32_t ZoneStateAction::runEventEnd(ZoneActionRecord& r, bool fieldEvent) {
    ZoneSuccessionWords words;
    if (!services_->readSuccession(reinterpret_cast<const void*>(r.argument1), &words)) return kDone;
    switch (r.step) {
    case 0:
        jump_ = JumpWork{};
        if (fieldEvent) services_->resumeParty();
        // The second word packs three settings: bits 0 to 12 the blend time, bit 13 the restore
        // and bit 15 the camera mode. 0xA1F4 reads as restore, 500 ms and mode 2. The time can be
        // 8191 ms at most.
        returnToField(bit(words.second, 13), std::int32_t(words.second & 0x1fff),
                                 bit(words.second, 15) ? 2 : 1);
        r.step = 1;
        return 0;
    case 1:
        undoEventJump(words);
        r.step = 2;
        return 0;
    default:
        if (bit(words.second, 14)) services_->setMemoryBudgetState(1);
        // The record is cleared in the last step because every call reads it at the top. The test
        // of bit 13 below still works, as it uses the local copy.
        machine_->clearSuccessionRecord(machine_->getStateLocked());
        machine_->sendTrigger(fieldEvent ? TRG_EVENT_ON_FIELD_EVENT_UNINIT_DONE : TRG_EVENT_ON_FIELD_UNINIT_DONE);
        if (!bit(words.second, 13)) services_->setStartUpFlag(false);
        return kDone;
    }
}

// ---- Back to menu, teleport, time stop. ----

std::int32_t ZoneStateAction::runBackToMenu(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        services_->changeOperationCounter(-1);
        services_->clearAllGuiFilters();
        services_->beginScreenFade();
        r.step = 1;
        return 0;
    case 1:
        // Releasing the zone may take many frames; the request is repeated until it succeeds, and
        // only then are the script task ids dropped.
        if (!services_->releaseZone()) return 0;
        services_->clearScriptTaskIds();
        r.step = 2;
        return 0;
    default:
        services_->clearScriptTaskIds();
        services_->muteSystemBuses(false);
        // The state is set directly here, where the other actions send a trigger and let the
        // machine choose the next state.
        machine_->setState(STATE_DISPOSED);
        return kDone;
    }
}

std::int32_t ZoneStateAction::runTelepo(ZoneActionRecord& r) {
    // All the work happens on the first call, and the action completes on the second. The
    // operation count and the folder flag changed here are put back by runTelepoEnd.
    if (r.step == 0) {
        services_->createScriptCinema("telepo_start", "suc_telepo", "telepo_end");
        services_->showHideFieldMenu(0, 0);
        services_->changeOperationCounter(-1);
        services_->deny(true);
        services_->setHudMode(5);
        services_->showHideFieldMenu(0, 1);
        services_->setFolderFlag(0x1000, true);
        services_->resetEncountGauge();
        r.step = 1;
        return 0;
    }
    return kDone;
}

std::int32_t ZoneStateAction::runTelepoEnd(ZoneActionRecord& r) {
    // The first call only lets a frame pass; the flag, the count and the trigger follow on the
    // second.
    if (r.step == 0) {
        r.step = 1;
        return 0;
    }
    services_->setFolderFlag(0x1000, false);
    services_->changeOperationCounter(1);
    machine_->sendTrigger(TRG_TELEPO_UNINIT_TO_FIELD_IDLE);
    return kDone;
}

std::int32_t ZoneStateAction::runTimeStop(ZoneActionRecord& r) {
    // Starts the cinema and completes one frame later without waiting for it; the time stop is
    // left through its own action, which sends the trigger.
    if (r.step == 0) {
        services_->createScriptCinema("gpst_start", "suc_gpst", "gpst_end");
        r.step = 1;
        return 0;
    }
    return kDone;
}

}  // namespace vireo::zone
