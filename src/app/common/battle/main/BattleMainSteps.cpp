// The step machine: one frame of the current step, then the clock advance. Runs on the update
// thread; the step work runs without `lock` except where it changes shared words.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleDebugTools.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <app/common/scene/api/SceneApi.h>

#include <plat/os/Process.h>

#include <cstdio>

namespace vireo::battle {

namespace {

// Drives the battle as a numbered step with a sub-step inside it. runStep carries out one frame of
// the current step, then advanceTime moves the clocks, the buttons, the characters and the enemy
// AI. Handlers pick what comes next through setStep and setSubStep, mostly from flags raised
// elsewhere, so a flag is both the request and the state to clear. The usual path is 1, 3
// (prepare), 4 (fight), 15 (decided), 16 (result), then 17 or 23, then 24. Steps 9 to 14 and 18 to
// 21 leave the fight and can lead back to 4. Handles and flags that script threads also change are
// handled under `lock`.
constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRoleData = 19;
constexpr std::uint32_t kDebugRed = 0xff0000ffu;

// Without a UI manager the event is dropped, so the steps run the same way with no HUD.
void uiEvent(BattleMain& b, std::int32_t event) {
    if (b.uiManager != nullptr) b.uiManager->sendEvent(event);
}

}  // namespace

// True when the wait has lasted kWaitReportMs since the watch's mark: the caller reports and
// the watch restarts, so the report repeats every 5,000 ms of frames.
bool BattleMain::waitReport(BattleStopwatch& watch, const char* message) {
    if (watch.elapsed() < kWaitReportMs) return false;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "%s", message);
    watch.restart();
    return true;
}

// The order within a frame is fixed: step work, clock, cinematic control, cinema player. The
// answer is 0 on every path.
std::int32_t BattleMain::runStep(bool advance, std::int32_t frameMs) {
    updateThread = ThreadUtil::getCurrentThreadId();
    // A snapshot: a step set by one of the cases below gets its own case next frame. Only
    // stepFight and stepDecided run the following step's work early, by calling stepResult
    // themselves.
    const std::int32_t now = currentStep();
    // A hold freezes the step work, except in step 25, which has to finish even if the battle is
    // held when it starts.
    if (!held() || now == 25) {
        // Steps 3 and 4 are missing from this list because stepPrepare and stepFight update the
        // long voices themselves; adding them here would update the voices twice in a frame.
        switch (now) {
        case 5:
        case 15:
        case 16:
        case 17:
        case 22:
        case 23:
        case 24:
        case 25:
            updateLongVoices();
            break;
        default:
            break;
        }
        switch (now) {
        case 0:
        case 24:
        case 29:
            break;
        case 1:
            setStep(3, true);
            break;
        case 2:
            stepRetry();
            break;
        case 3:
            stepPrepare();
            break;
        case 4:
            stepFight(frameMs);
            break;
        case 5:
            stepHold();
            break;
        // Steps 9 to 11 lead in and return to the fight: flag 13 goes up, a little over 1,000 ms
        // pass, then flag 12 goes up. While the guard is held setStep is passed false; the calls
        // made outside a guard pass true.
        case 9: {
            ThreadUtil::MutexExLock guard(&lock);
            if (!flag(13)) setFlag(13, true);
            battleServices().showDebugText("Bullet Time In", kDebugRed, 1000);
            setStep(10, false);
            break;
        }
        case 10:
            if (stepWatch.elapsed() > 1000) setStep(11, true);
            break;
        case 11: {
            ThreadUtil::MutexExLock guard(&lock);
            setFlag(12, true);
            // Flag 8 is what sent the fight to step 9. If it stayed set, step 4 would go straight
            // back there.
            setFlag(8, false);
            setFlag(9, false);
            setStep(4, false);
            break;
        }
        // The way out mirrors the way in: flag 13 drops, the same wait passes, and step 14 clears
        // flag 10, which would otherwise send the fight to step 12 again.
        case 12: {
            ThreadUtil::MutexExLock guard(&lock);
            if (flag(13)) setFlag(13, false);
            battleServices().showDebugText("Bullet Time Out", kDebugRed, 1000);
            setStep(13, false);
            break;
        }
        case 13:
            if (stepWatch.elapsed() > 1000) setStep(14, true);
            break;
        case 14: {
            ThreadUtil::MutexExLock guard(&lock);
            setFlag(10, false);
            setFlag(11, false);
            setFlag(12, false);
            setStep(4, false);
            break;
        }
        case 15:
            stepDecided(frameMs);
            break;
        case 16:
            stepResult(frameMs);
            break;
        case 17:
            if (subStep == 0) {
                // A screen that does not open will not report its end, so flag 19 is set here and
                // the step moves on next frame.
                if (!battleServices().openResultScreen()) setFlag(19, true);
                setSubStep(1, true);
            } else if (flag(19)) {
                setStep(23, true);
            }
            break;
        // Steps 18 to 21 run a cinematic from within the fight: 18 sends the request, 19 waits for
        // flag 6, 20 waits for flag 7, and 21 decides whether the fight goes on.
        case 18: {
            ScriptCinemaRequest driveMode;
            driveMode.kind = 4;
            passScriptValues(driveMode);
            setStep(19, true);
            break;
        }
        case 19:
            if (flag(6)) {
                setFlag(17, false);
                // From here on flag 37 keeps gauge time and result time still while battle time
                // goes on; see updateFight and advanceTime.
                setFlag(37, true);
                setStep(20, true);
            } else if (waitReport(stepWatch, "ロードが終わらなくてドライブモード技が起動できない。\n")) {
                // The timeout does not give up. It reports, enters step 19 again and goes on
                // waiting for flag 6.
                setStep(19, true);
            }
            break;
        case 20:
            // With flag 47 set the player is told to stop, but the step still leaves only once
            // flag 7 arrives.
            if (flag(7)) setStep(21, true);
            else if (flag(47)) cinemaPlayer.stop();
            break;
        case 21:
            if (cinematicControl != nullptr && cinematicControl->endedBattle()) {
                // The cinematic ended the battle, so the characters are held before the outcome is
                // settled. With flag 47 set nothing is decided here.
                holdCharacterScenes(true);
                if (!flag(47)) decideAndClose();
                setStep(15, true);
            } else {
                setFlag(37, false);
                // Flag 62 is the request that led to step 18; left set, it would start the
                // cinematic again on the first free frame of step 4.
                setFlag(62, false);
                setStep(4, true);
            }
            if (cinematicControl != nullptr) cinematicControl->stepChanged();
            break;
        case 22:
            // Waits for GUI screen 3 to close. Unless the call made here changes the step, the
            // same branch runs again next frame.
            if (!battleServices().guiScreenOpen(3)) {
                if (flag(0)) finishBattle();
                else battleServices().sendZoneTrigger(7);
            }
            break;
        case 23:
            stepReturnToField();
            break;
        case 25:
            stepFinishing();
            break;
        case 26:
            battleServices().createMotionViewer(2);
            motionViewerMade = true;
            setStep(27, true);
            break;
        case 27:
            // The request is repeated every frame until the viewer is ready; step 28 then takes it
            // down again.
            if (battleServices().motionViewerReady()) setStep(28, true);
            else battleServices().requestMotionViewer(33);
            break;
        case 28:
            battleServices().destroyMotionViewer();
            motionViewerMade = false;
            setStep(29, true);
            break;
        default:
            break;
        }
    }
    // Asks for the step again instead of using `now`, so a step that has just become 22 stops the
    // clock in this same frame.
    if (advance && currentStep() != 22) advanceTime(frameMs);
    // The player's state is read before its own update below. A true answer from the control
    // resets it only in step 0 or in player state 6; otherwise it is asked again next frame.
    if (cinematicControl != nullptr && cinematicControl->update(frameMs)) {
        if (currentStep() == 0 || cinemaPlayer.state() == 6) cinematicControl->reset();
    }
    cinemaPlayer.update(frameMs);
    return 0;
}

// Takes the running fight down and loads it again. Each sub-step starts only when the loader is
// idle, so what one stage asked for is in before the next stage builds on it.
void BattleMain::stepRetry() {
    BattleServices& s = battleServices();
    switch (subStep) {
    case 0:
        if (!s.loaderIdle()) return;
        closeFight();
        setFlag(5, false);
        returnToField(true);
        setSubStep(1, true);
        return;
    case 1: {
        // A busy loader means trying again next frame. The database wait below is different: it
        // sleeps in place and keeps the update thread until the answer comes.
        if (!s.loaderIdle()) return;
        while (!s.databaseReady()) ThreadUtil::sleep(1);
        // A negative choice means no test map is picked, and the map sets stay as they are.
        const std::int32_t choice = getTestMapChoice();
        if (choice >= 0) s.reloadTestMapSets(choice);
        setSubStep(2, true);
        return;
    }
    case 2: {
        if (!s.loaderIdle()) return;
        s.resetPartyBattleRecords(sceneId);
        // An answer of 0 from prepareSceneEntry means not yet, and the loop waits for it in place,
        // so this frame lasts as long as the scene entry needs.
        BattleSceneRequest request;
        request.scene = sceneId;
        while (s.prepareSceneEntry(request, 0, 0) == 0) ThreadUtil::sleep(1);
        s.unloadPacks("chr", false);
        s.prepareEntry();
        FixedName specs[kBattleObjectCount] = {};
        const std::int32_t count = s.entryCharaSpecs(specs, kBattleObjectCount);
        // Bounded by the array as well as by the reported count, as the count may be larger than
        // the room given.
        for (std::int32_t i = 0; i < count && i < kBattleObjectCount; ++i) {
            if (specs[i].isEmpty()) continue;
            std::int32_t type = 0;
            FixedName model{};
            if (!s.charaSpec(specs[i], &type, &model)) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleData, "バトルキャラスペック<%s>が定義されていません。",
                                 specs[i].c_str());
                // One undefined spec costs only its own character; the others are still requested.
                continue;
            }
            // Characters of types 17 and 19 get no model request here.
            if (type != 17 && type != 19) s.requestResource(model, 4, 1);
        }
        setSubStep(3, true);
        return;
    }
    case 3: {
        if (!s.loaderIdle()) return;
        BattleSceneRequest request;
        request.scene = sceneId;
        PlaceBattleStage(request, 0);
        setFlag(41, true);
        setSubStep(4, true);
        return;
    }
    default:
        if (!s.loaderIdle()) return;
        // Step 1 passes straight on to step 3, so a retry goes through the whole preparation
        // again.
        setStep(1, true);
        return;
    }
}

// Uses the sequence named for this battle if it exists, and otherwise one of the numbered
// defaults, picked at random.
void BattleMain::chooseOpeningCamera() {
    BattleServices& s = battleServices();
    char chosen[20] = {};
    if (cameraSequenceName[0] != '\0') {
        // The precision stops the copy after 16 characters, which leaves room for the terminator
        // in the 20 bytes.
        std::snprintf(chosen, sizeof chosen, "%.16s", cameraSequenceName);
        if (!s.cameraSequenceExists(chosen)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "カメラシーケンス<%s>がありません", chosen);
            // Emptying the name is what sends a missing sequence on to the default choice below.
            chosen[0] = '\0';
        }
    }
    if (chosen[0] == '\0') {
        // Counted from 00 up to the first missing number, so a gap never names a missing one.
        std::int32_t count = 0;
        char name[20];
        // With 00, 01 and 02 present and 03 missing, count ends at 3 and randomIndex(3) picks
        // among those three. The last number tried is 98, so two digits are enough.
        while (count < 99) {
            std::snprintf(name, sizeof name, "%s%02d", "default_op", int(count));
            if (!s.cameraSequenceExists(name)) break;
            ++count;
        }
        // With no numbered sequence at all the bare name is requested, without asking whether it
        // exists.
        if (count == 0) std::snprintf(chosen, sizeof chosen, "default_op");
        else std::snprintf(chosen, sizeof chosen, "%s%02d", "default_op", int(s.randomIndex(count)));
    }
    requestCamArts(chosen, -1);
}

// Sub-steps 0 to 2 set the battle up. Then the path splits: 3 and 4 play an opening camera, 5 and
// 6 only wait a moment. Both meet in 8, where the fight starts; there is no 7.
void BattleMain::stepPrepare() {
    BattleServices& s = battleServices();
    if (subStep >= 3) updateLongVoices();
    switch (subStep) {
    case 0:
        if (flag(0)) s.setBattleOverlay(true);
        // Damage sources still live at this point are only reported; the preparation goes on with
        // them.
        if (damageSourceCount > 0)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "残存ダメージそースを検出（%d)\n",
                             int(damageSourceCount));
        prepareBattle();
        // All three would act on the new fight if left over: 16 would send it to the retry step,
        // 17 could cut the opening short, and 27 would suppress the opening signal.
        setFlag(16, false);
        setFlag(17, false);
        setFlag(27, false);
        setSubStep(1, true);
        waitMark_ = 0;
        break;
    case 1:
        // Flag 23 starts the battle without the zone's consent, and also removes the pause in
        // sub-step 6.
        if (s.zoneAllowsBattleCamera() || flag(23)) {
            attachStyleWeapons();
            setSubStep(2, true);
        } else if (subStepWatch.elapsed() >= kWaitReportMs) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "ロードが終わらなくてバトルが開始できない\n");
            // After the report the same sub-step is set again, so the wait has no end of its own.
            setSubStep(1, true);
        }
        break;
    case 2:
        uiEvent(*this, 0);
        // Flag 5 is up from here until the result is over or a retry begins. Among other things it
        // lets advanceTime read the debug pad shortcuts.
        setFlag(5, true);
        playReadyAction();
        if (s.sceneWantsOpeningCamera(sceneId)) {
            chooseOpeningCamera();
            setSubStep(3, true);
        } else {
            setSubStep(5, true);
        }
        scriptBridge.onBattleReady();
        break;
    case 3:
        s.raiseSceneBattleFlags(0x80000u);
        s.showDebugText("Battle Ready?", kDebugRed, 1000);
        s.tellZoneReady();
        setSubStep(4, true);
        break;
    case 4: {
        // Flag 15 starts the fight in any case. Flag 17 does so only while application bit 0x200
        // is clear; with the bit set, 17 alone leaves the step waiting.
        const bool started = flag(15) || ((s.applicationFlags() & 0x200u) == 0 && flag(17));
        if (!started) break;
        sendOpeningSignal();
        // Used up here, because stepResult reads the same flag and would skip the ending if it
        // were still set.
        setFlag(17, false);
        s.showDebugText("Go!", kDebugRed, 3000);
        setSubStep(8, true);
        break;
    }
    case 5:
        s.tellZoneReady();
        setSubStep(6, true);
        break;
    case 6:
        // With flag 23 the limit is 0, so the first look already passes; otherwise 1,500 ms go by.
        if (subStepWatch.elapsed() >= (flag(23) ? 0 : 1500)) {
            if (!flag(27)) sendOpeningSignal();
            setSubStep(8, true);
        }
        break;
    case 8:
        if (!flag(27)) sendOpeningSignal();
        s.sendZoneTrigger(6);
        // The fight starts: every character takes its starting values and its entry statuses,
        // bit 37 goes and the enemy AI runs.
        for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
            // The cast needs the chain to hold BattleChara objects only, which createBattleChara
            // sees to.
            BattleChara* c = static_cast<BattleChara*>(o);
            c->startBattleValues();
            c->onBattleStart();
        }
        setFlag(37, false);
        startEnemyAi();
        scriptBridge.onBattleStart();
        // Battle time stands still up to step 3, so this is its value before the first frame of
        // the fight is added.
        fightStartTimeMs = battleTimeMs;
        storeEnemyHpTotal();
        s.recordBattleStart();
        setStep(4, true);
        break;
    default:
        break;
    }
}

// Flag 27 makes this a single event per preparation, whichever sub-step gets here first; sub-step
// 0 clears it for the next one.
void BattleMain::sendOpeningSignal() {
    if (flag(27)) return;
    setFlag(27, true);
    uiEvent(*this, 17);
}

// The tests stand in order of rank, and each one that applies ends the frame's step work. An
// ending battle therefore comes before the requests at the bottom.
void BattleMain::stepFight(std::int32_t frameMs) {
    // A target that went away (released, or its slot reused) gives way to the nearest one;
    // under the lock, as a script thread's death chooses the next target too.
    {
        ThreadUtil::MutexExLock guard(&lock);
        // Once flag 26 is set the battle counts as decided, and a lost target is no longer
        // replaced.
        if (!flag(26) && getBattleChara(targetHandle) == nullptr) selectNearestTarget(false);
    }
    if (attachedControl != nullptr) attachedControl->update(frameMs);
    updateLongVoices();
    // Flag 39 leaves only the attached control and the voices running: no damage source moves and
    // no step change is made.
    if (flag(39)) return;
    updateDamageSources();
    if (flag(47)) {
        // Flag 47 goes to the result without step 15 and without deciding a winner. stepResult
        // does its first pass in this frame and needs to be entered at sub-step 0.
        setStep(16, true);
        stepResult(0);
        return;
    }
    if (flag(71)) return;
    if (flag(85)) {
        openLeaderSwitch(false, false);
        // Slow time ends before the hold begins. Flag 85 is the request being served, and 86 is
        // the answer stepHold waits for, so an old one must not be left standing.
        if (flag(78)) endSlowTime();
        setFlag(85, false);
        setFlag(86, false);
        setFlag(31, false);
        setFlag(37, true);
        uiEvent(*this, 14);
        setStep(5, true);
        return;
    }
    if (decidedLocked()) {
        decideAndClose();
        uiEvent(*this, 9);
        setFlag(37, true);
        setStep(15, true);
        return;
    }
    // 143 is the character's double seal (statuses are numbered 0..54 only).
    if (const BattleChara* player = getBattleChara(playerHandle); player != nullptr && player->testFlag(143) != 0)
        return;
    // One request is served per frame and the others stay set. With 8 and 62 both up, steps 9 to
    // 11 run first, clear 8 and return to step 4, and then 62 leads to step 18.
    if (flag(8)) setStep(9, true);
    else if (flag(10)) setStep(12, true);
    else if (flag(16)) setStep(2, true);
    else if (flag(62)) setStep(18, true);
}

bool BattleMain::decidedLocked() {
    // A script thread's death notice changes the counters this reads.
    ThreadUtil::MutexExLock guard(&lock);
    // Once flag 26 is up, isBattleDecided is not asked any more, so the decision cannot be taken
    // back by later changes to the counters.
    return flag(26) || isBattleDecided();
}

// The result must be decided before it is settled, and the fight is closed last. Both the fight
// and the cinematic that ended a battle use this order.
void BattleMain::decideAndClose() {
    decideBattle();
    settleBattle();
    closeFight();
}

// Step 5 waits for flag 86, the answer to the leader switch opened by stepFight, or for a retry
// through flag 16.
void BattleMain::stepHold() {
    if (flag(86)) {
        setFlag(37, false);
        setFlag(86, false);
        // If the battle was decided meanwhile the HUD is not brought back, since step 4 will move
        // on to step 15 anyway.
        if (!decidedLocked()) {
            if (uiManager != nullptr) {
                uiManager->refreshLayer(2);
                uiManager->refreshLayer(3);
            }
            uiEvent(*this, 17);
        }
        setStep(4, true);
    } else if (flag(16)) {
        setStep(2, true);
    }
}

// Leaves a pause between the decision and the result. Flag 74 prolongs it: sub-step 1 stays until
// that flag drops.
void BattleMain::stepDecided(std::int32_t frameMs) {
    BattleServices& s = battleServices();
    if (subStep == 0) {
        std::int32_t frames = 0;
        if (!flag(56) && !flag(61))
            frames = s.sceneQuickResult(sceneId) ? s.battleConstant("iEndWaitShort", 0) : s.battleConstant("iEndWait", 0);
        // The constants count frames at 30 a second: 45 frames make 1,500 ms, and 50 make 1,666
        // because the division drops the rest.
        if (stepWatch.elapsed() < frames * 1000 / 30) return;
        if (flag(74)) {
            setSubStep(1, true);
            return;
        }
        setStep(16, true);
        // With no pause wanted, the result's first pass runs in this very frame.
        if (frames == 0) stepResult(frameMs);
    } else if (!flag(74)) {
        setStep(16, true);
    }
}

// Null when the winner's handle reaches no object or the object is not a battle character, so
// callers test the result.
const BattleChara* BattleMain::winnerChara() const {
    BattleObject* object = objectOf(winnerHandle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

// Sub-steps 0 and 1 open the result and wait, 2 chooses an ending, 3 to 5 wait for it, and 6 to 8
// show the result screen. The first three can fall through, so a quick scene may pass them in one
// frame.
void BattleMain::stepResult(std::int32_t) {
    BattleServices& s = battleServices();
    switch (subStep) {
    case 0:
        uiEvent(*this, 10);
        if (flag(58)) setFlag(58, false);
        // Result 2 is a loss. Every other value takes the winning path below, but only 1 has its
        // result written and may change the music.
        if (battleResult == 1) {
            s.writeBattleResult();
            if (!flag(53)) s.setBattleMusicState(2);
        }
        setSubStep(1, true);
        [[fallthrough]];
    case 1: {
        // A win in an ordinary scene without an ending waits 300 + 500 = 800 ms. A loss waits
        // 3,000 ms, or nothing with flag 61, and flag 56 makes it 500 ms whatever the result.
        std::int32_t wait = 0;
        if (flag(56)) {
            wait = 500;
        } else if (battleResult == 2) {
            wait = flag(61) ? 0 : 3000;
            if (wait > 0) s.requestScreenSnapshot(9);
        } else {
            wait = (s.sceneQuickResult(sceneId) ? 0 : 300) + (battleResult == 1 && !s.sceneHasEnding(sceneId) ? 500 : 0);
        }
        if (!flag(47) && subStepWatch.elapsed() < wait) return;
        if (s.sceneHasEnding(sceneId) && !flag(47)) {
            setFlag(43, true);
            // The ending waits for the winner to finish its action (state 35) or go down.
            const BattleChara* w = winnerChara();
            // Flag 17 lifts this wait, as does having no winner at all.
            if (!flag(17) && w != nullptr && w->getBattleState() != 35 && !w->isDead()) return;
        }
        if (flag(47)) {
            setSubStep(6, true);
            return;
        }
        setSubStep(2, true);
        // A quick scene goes on into sub-step 2 at once; any other scene gets there next frame.
        if (!s.sceneQuickResult(sceneId)) return;
        [[fallthrough]];
    }
    case 2: {
        s.tellZoneResult(battleResult);
        const bool lost = battleResult == 2;
        if (lost) playGameOverVoice();
        const BattleChara* winner = winnerChara();
        if (!s.sceneHasEnding(sceneId) || flag(55) || flag(56) || (!lost && winner != nullptr && winner->isDead())) {
            // No ending is played when the scene has none, when flag 55 or 56 forbids it, or when
            // the winner is dead. A loss then still has its pause in sub-step 5.
            setSubStep(lost ? 5 : 6, true);
            return;
        }
        setFlag(57, true);
        if (!lost) requestCamArts("default_ed_win", winnerHandle);
        else requestCamArts("default_ed_lose", -1);
        s.showDebugText("Battle End", kDebugRed, 500);
        s.raiseSceneBattleFlags(0x80001u);
        // The constant is a chance in a hundred: at 30, draws of 0 to 29 let the winner speak.
        if (!lost && winner != nullptr && s.randomIndex(100) < s.battleConstant("iWinVoiceProb", 0)) {
            const std::int32_t kind = winner->getCharaType();
            // Types 0 and 2 use 23 and type 1 uses 24. Any other type gets -1, and nothing is
            // posted.
            const std::int32_t victory = kind == 0 || kind == 2 ? 23 : kind == 1 ? 24 : -1;
            if (victory >= 0 && winner->sceneObjectHandle >= 0)
                scene::api::PostCommand146(winner->sceneObjectHandle, victory, 0);
        }
        setSubStep(3, true);
        return;
    }
    case 3:
        // Flag 17 is looked at first, so a skip goes directly to the result screen. An ending that
        // ran out through flag 15 gives a win another 500 ms in sub-step 4.
        if (flag(17)) {
            setFlag(17, false);
            setSubStep(6, true);
        } else if (flag(15)) {
            setSubStep(battleResult == 1 ? 4 : 6, true);
        } else if (flag(16)) {
            setStep(2, true);
        }
        return;
    case 4:
        if (subStepWatch.elapsed() >= 500 || flag(17)) {
            setFlag(17, false);
            setSubStep(6, true);
        }
        return;
    case 5:
        // The pause after a loss without an ending: 2,500 ms, none with flag 61, and flag 17 cuts
        // it short.
        if (subStepWatch.elapsed() >= (flag(61) ? 0 : 2500) || flag(17)) {
            setFlag(17, false);
            setSubStep(6, true);
        }
        return;
    // Sub-step 7 is the same wait as 6 after a report has been made; the message prints which of
    // the two it was.
    case 6:
    case 7:
        if (!s.loaderIdle()) {
            if (subStepWatch.elapsed() >= kWaitReportMs) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                                 "ロードが終わらなくてバトルが終了できない。(%d)\n", int(subStep));
                setSubStep(7, true);
            }
            return;
        }
        // Cleared before the screen opens, so that an old flag does not pass sub-step 8 and a
        // screen that ends at once is still noticed.
        setFlag(19, false);
        if (!s.openResultScreen()) setFlag(19, true);
        setSubStep(8, true);
        return;
    case 8:
        if (!flag(19)) return;
        setFlag(5, false);
        if (flag(0)) {
            setStep(17, true);
            return;
        }
        if (battleResult != 2 && !flag(73)) s.showAfterBattleMessage();
        setStep(23, true);
        return;
    default:
        return;
    }
}

// Runs every frame of step 23, so scene, scheduler and effects are kept at rate 0 until the zone
// is ready to take over.
void BattleMain::stepReturnToField() {
    BattleServices& s = battleServices();
    s.setSceneTimeRate(0);
    s.setSchedulerRate(0.0f);
    s.setEffectTimeRate(0.0f);
    if (flag(0)) s.setBattleOverlay(false);
    s.recordBattleEnd();
    // With flag 47 the zone's state is not waited for, and trigger 7 is not sent.
    if (flag(47)) {
        setFlag(48, true);
        s.clearZoneBattleFlag();
        setStep(24, true);
        return;
    }
    const std::int32_t zoneState = s.zoneBattleState();
    // State 7 ends the wait in any battle, state 1 only in one with flag 0.
    if (zoneState == 7 || (flag(0) && zoneState == 1)) {
        setStep(24, true);
        s.clearZoneBattleFlag();
        s.sendZoneTrigger(7);
    }
}

// Brings the cinema to rest first, then shows the result screen if it is still due, and closes the
// fight last.
void BattleMain::stepFinishing() {
    switch (subStep) {
    case 0: {
        const std::int32_t state = cinemaPlayer.state();
        if (state == 11) {
            // State 11 is stopped at once. States 6 to 10 are given time to end by themselves
            // until the report limit forces the stop, and any other state needs no stop.
            setSubStep(1, true);
        } else if (state >= 6 && state <= 10) {
            if (subStepWatch.elapsed() >= kWaitReportMs) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "[battle]　シネマのスキップが終わらないので強制終了");
                setSubStep(1, true);
            }
        } else {
            setSubStep(2, true);
        }
        return;
    }
    case 1:
        cinemaPlayer.stop();
        setSubStep(2, true);
        return;
    case 2: {
        const std::int32_t state = cinemaPlayer.state();
        // States 8 to 12 are waited out in sub-step 3 until the player says it has stopped; any
        // other state goes on to check for remaining work.
        setSubStep(state >= 8 && state <= 12 ? 3 : 4, true);
        return;
    }
    case 3:
        if (cinemaPlayer.stopped()) setSubStep(4, true);
        return;
    case 4:
        setSubStep(cinemaPlayer.hasWork() ? 5 : 6, true);
        return;
    case 5:
        if (!cinemaPlayer.hasWork()) setSubStep(6, true);
        return;
    case 6:
        // Flag 19 or flag 3 means no result screen is needed here.
        if (flag(19) || flag(3)) {
            setSubStep(8, true);
        } else {
            if (!battleServices().openResultScreen()) setFlag(19, true);
            setSubStep(7, true);
        }
        return;
    case 7:
        if (flag(19)) setSubStep(8, true);
        return;
    default:
        // Flag 46 leaves out closing the fight; the return to the field and step 0 follow in
        // either case.
        if (!flag(46)) closeFight();
        returnToField(false);
        setStep(0, true);
        return;
    }
}

// clockMs counts real frame time, even in a hold. Battle time counts scaled time, and only from
// step 4 on.
void BattleMain::advanceTime(std::int32_t frameMs) {
    BattleServices& s = battleServices();
    clockMs += frameMs;
    // Comes before held() is asked, so whatever it opens or closes already counts for this frame.
    const bool answered = runPauseMenuInput();
    // The fraction is cut off: 33 ms at a factor of 0.5 gives 16.
    const std::int32_t scaled = std::int32_t(s.sceneTimeFactor() * float(frameMs));
    if (held()) {
        if (flag(71)) {
            heldSceneTimeMs += s.sceneFrameTimeMs();
            scriptBridge.onHeldMain();
        }
    } else {
        scriptBridge.onMain();
        if (flag(5)) runDebugPadShortcuts();
        ThreadUtil::MutexExLock guard(&lock);
        std::uint32_t pressed = 0;
        std::uint32_t released = 0;
        // The press that answered the pause menu (a use's yes) is no command as well.
        if (!answered) {
            s.commandButtonEdges(&pressed, &released);
            runCommandButtons(pressed, released);
            runStyleButtons(s.styleButtonPresses());
        }
        // Set to 0 first, so steps up to 3 leave no delta from an earlier frame behind.
        battleTimeDeltaMs = 0;
        if (currentStep() > 3) {
            battleTimeMs += scaled;
            battleTimeDeltaMs = scaled;
            // Time spent with flag 37 up, as in a leader switch or a cinematic, does not count
            // toward the result.
            if (!flag(37)) addResultTime(scaled);
        }
        updateFight(scaled);
        if (currentStep() > 2) passTimeToGroundCharas(scaled);
    }
    // The HUD reads the focus character and her HP, which script threads' deaths change
    // under the lock.
    ThreadUtil::MutexExLock guard(&lock);
    if (currentStep() < 16 && uiManager != nullptr) uiManager->update(scaled);
    // Stands outside the branch above, so timed and immediate commands are served during a hold
    // too.
    runTimedCommands();
    // The normal speed comes back with whatever ends a hold, not every frame.
    updateTimeScale(false);
    moveImmediateCommands();
}

// The pause menu opens on the pause button while the battle fights, and the enemy information
// on its button; the pause menu's answers come back through the services and are carried out
// here, on the battle's own frame.
bool BattleMain::runPauseMenuInput() {
    BattleServices& s = battleServices();
    const std::int32_t request = s.takePauseMenuRequest();
    if (request != 0) {
        if (!flag(79)) return false;  // no pause of ours to end
        closePauseMenu();
        // Answer 2 also quits the battle, after the menu has been closed.
        if (request == 2) quitFromPause();
        // True tells advanceTime to leave this frame's command and style buttons unread.
        return true;
    }
    // Tested only after the answers, because an answer has to get through while the battle is
    // held. New menus open only outside a hold.
    if (held()) return false;
    if (s.pauseButtonPressed()) {
        ThreadUtil::MutexExLock guard(&lock);
        openPauseMenu();
    } else if (s.augurButtonPressed()) {
        ThreadUtil::MutexExLock guard(&lock);
        openAugurMenu();
    }
    return false;
}

void BattleMain::updateFight(std::int32_t frameMs) {
    // advanceTime already holds `lock` here, so the mutex must let its own thread take it again.
    ThreadUtil::MutexExLock guard(&lock);
    // The camera's end signal in mode 1 returns the fight to camera mode 0, with no owner for the
    // camera run.
    if (currentStep() == 4 && flag(15) && cameraMode == 1) {
        switchCameraMode(0, 0.0f);
        cameraArtsOwner = -1;
        resetCamArts();
    }
    // Flag 37 stops the gauges only; the characters still get the full frame time.
    const std::int32_t gaugeMs = flag(37) ? 0 : frameMs;
    for (BattleObject* o = charas.first; o != nullptr;) {
        BattleObject* next = o->chainNext;  // an update may take the character out of the chain
        if (BattleChara* c = o->asBattleChara(); c != nullptr && c->isJoined()) c->update(frameMs, gaugeMs);
        o = next;
    }
    stepSpecSwaps();
    const std::int32_t now = currentStep();
    // In steps 18 to 21, the cinematic's steps, the HUD rows are left as they are.
    if (uiManager != nullptr && (now < 18 || now > 21)) updateFightHud();
    updateEnemyAi(frameMs);
    spendSlowTimeGauge(frameMs);
}

// The party's rows follow their members' hit points and gauges every frame (the leader's
// gauge stays as shown once the battle's objects are closed), and the command menu its
// abilities' usable states. The focus character's row is the UI manager's own update.
void BattleMain::updateFightHud() {
    // The argument is false only for the leader's row while flag 52 is set. Places without a live
    // character are passed over.
    for (const std::int32_t member : partyHandles)
        if (BattleChara* c = getBattleChara(member))
            c->refreshHudRow(member != playerHandle || !flag(52));
    refreshCommandAbilities(false);
}

// The characters of the stage ground take the frame from step 3 on through an operation of
// theirs that does not exist yet; their update runs in the fight's pass.
void BattleMain::passTimeToGroundCharas(std::int32_t frameMs) {
    (void)frameMs;
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] the ground characters take no frame time of their own yet\n");
}

// Each shortcut queues its command as the battle API would; only while the debug-input switch
// (bit 29 of the second option word) is on.
void BattleMain::runDebugPadShortcuts() {
    BattleServices& s = battleServices();
    const std::uint32_t options = s.applicationOptions2();
    if ((options & (1u << 29)) == 0) return;
    std::uint32_t w1 = 0;
    std::uint32_t w2 = 0;
    s.debugPadWords(&w1, &w2);
    const std::uint32_t mask1 = s.debugButtonMask(0);
    const std::uint32_t mask2 = s.debugButtonMask(1);
    // 0x4000 in one word and the button in the other.
    auto with = [&](std::uint32_t button) {
        // The two bits must be in different words: 0x4000 in w1 with 0x10 in w2 matches
        // with(0x10), both in w1 do not. A mask of 0 stands for no button and matches nothing.
        return button != 0 && (((w1 & 0x4000u) != 0 && (w2 & button) != 0) || ((w2 & 0x4000u) != 0 && (w1 & button) != 0));
    };
    auto post = [&](std::int32_t kind, std::int32_t value, bool withValue) {
        BattleCommandOperands ops;
        if (withValue) ops.op[0] = BattleCommandValue::integer(value);
        postCommand(kind, ops);
    };
    const std::int32_t now = currentStep();
    // Before the fight only the bare 0x4000 of the second word counts, and it posts command 10.
    if (now < 4) {
        if ((w2 & 0x4000u) != 0) post(10, 0, false);
        return;
    }
    // This option bit posts command 20 on every frame from step 4 on, with no button pressed.
    if ((options & 0x4000000u) != 0) {
        setFlag(65, true);
        post(20, 0, true);
    }
    // The first match wins, so the chain posts one command a frame at most. The bare 0x4000 test
    // has to stay last, or it would take the combinations that contain it.
    if (with(0x10u)) {
        setFlag(65, true);
        post(20, 0, true);
    } else if (with(mask1)) {
        setFlag(65, true);
        post(21, 0, true);
    } else if (with(0x800u)) {
        post(24, 0, false);
    } else if (with(mask2)) {
        // Sends the opposite of flag 20, so the same combination switches back and forth.
        post(25, flag(20) ? 0 : 1, true);
    } else if (with(0x40u)) {
        post(11, 0, false);
    } else if ((w2 & 0x4000u) != 0) {
        post(10, 0, false);
    }
    // Separate from the chain: in step 16 the first mask button alone is enough to post command
    // 10.
    if (now == 16 && (w2 & mask1) != 0) post(10, 0, false);
}

}  // namespace vireo::battle
