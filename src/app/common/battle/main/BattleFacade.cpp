/*
 * Wraps the battle main object in free functions that can be called whether or not a battle
 * exists. Each one fetches the object through facadeBattle and, when there is none, returns a
 * fixed answer or does nothing. Most queries then read flags, step or result under the battle's
 * lock, while larger requests are handed on to the battle or to battleServices. The debug
 * functions need a battle as well, but work on the shared debug settings.
 */
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleDebugTools.h>
#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/DatabaseBattleResult.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {

// The update thread would wait for itself: the battle never becomes idle while it waits.
void refuseOnUpdateThread(const BattleMain& battle, const char* what) {
    // An updateThread of 0 matches no caller, so the check is skipped then.
    if (battle.updateThread != 0 && ThreadUtil::getCurrentThreadId() == battle.updateThread)
        plat::os::fatal("%s: called on the battle's update thread, which would wait for itself", what);
}

}  // namespace

std::int32_t SetupBattle(const BattleSceneRequest& request, std::int32_t flags) {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return -1;
    return b->setupBattle(request, flags, false);
}

std::int32_t FinishBattle() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    b->finishBattle();
    return 1;
}

// Asks the battle to finish, then polls until it is idle. The caller must not hold the battle's
// lock, since the update needs it to get there. Resources are released only after the wait, and
// the result is 0 in either case.
std::int32_t FinishBattleAndWait() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    refuseOnUpdateThread(*b, "FinishBattleAndWait");
    b->finishBattle();
    // The system's end stops the update that would make the battle idle.
    while (!BattleMain::isIdle() && !battleServices().systemEnding()) ThreadUtil::sleep(1);
    battleServices().releaseBattleResources();
    return 0;
}

std::int32_t IsBattleFinished() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 1;
    // The system's end also counts as finished, so a caller that polls this does not wait for an
    // update that has stopped.
    return BattleMain::isIdle() || battleServices().systemEnding() ? 1 : 0;
}

std::int32_t SuspendBattle() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    b->suspendBattle();
    return 1;
}

// Flag 48 or step 0 is enough, so a battle object that has not left step 0 also answers 1.
std::int32_t IsBattleEndReached() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 1;
    ThreadUtil::MutexExLock guard(&b->lock);
    return b->flag(48) || b->currentStep() == 0 ? 1 : 0;
}

std::int32_t IsBattleOver() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 1;
    ThreadUtil::MutexExLock guard(&b->lock);
    // Flag 3 moves the threshold: at step 25 the answer is 1 with the flag clear and 0 with it
    // set. Step 0 answers 0 here, though IsBattleEndReached answers 1 for it.
    return b->currentStep() >= (b->flag(3) ? 29 : 23) ? 1 : 0;
}

std::int32_t IsBattlePreparing() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    ThreadUtil::MutexExLock guard(&b->lock);
    return b->currentStep() == 3 ? 1 : 0;
}

std::int32_t IsBattleFighting() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    // Unlocked on purpose: flag words and step are relaxed atomic loads.
    return b->currentStep() == 4 && !b->held() && !b->flag(28) ? 1 : 0;
}

std::int32_t GetBattleResult() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 1;
    ThreadUtil::MutexExLock guard(&b->lock);
    return b->battleResult;
}

std::int32_t GetBattleResultDetail() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    ThreadUtil::MutexExLock guard(&b->lock);
    return b->battleResultDetail;
}

std::int32_t LoadBattleSceneEntry(const BattleSceneRequest& request, std::int32_t a, std::int32_t b) {
    // The battle is only tested for presence; the request itself goes to the services. The name b
    // is taken by a parameter here.
    if (facadeBattle() == nullptr) return -1;
    return battleServices().prepareSceneEntry(request, a, b);
}

std::int32_t PlaceBattleStage(const BattleSceneRequest& request, std::int32_t flags) {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return -1;
    return b->placeStage(request, flags);
}

void SetBattleAppPaused(std::int32_t on) {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return;
    ThreadUtil::MutexExLock guard(&b->lock);
    b->setFlag(28, on != 0);
}

void ReloadBattleConstants() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return;
    b->constantsRecord = battleServices().reloadBattleConstants();
}

void CloseBattle() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return;
    ThreadUtil::MutexExLock guard(&b->lock);
    // Passes on whether flag 48 is set, the flag IsBattleEndReached tests, read under the same
    // lock as the closing itself.
    b->closeBattleObjects(b->flag(48));
}

std::int32_t CanInterruptBattle() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 1;
    ThreadUtil::MutexExLock guard(&b->lock);
    return b->canInterrupt(false) ? 1 : 0;
}

void SendBattleUiEvent12() {
    BattleMain* b = facadeBattle();
    // The UI manager can be absent while the battle exists, so both are tested.
    if (b == nullptr || b->uiManager == nullptr) return;
    b->uiManager->sendEvent(12, true);
    b->uiManager->refresh();
}

std::int32_t PingBattle() { return facadeBattle() == nullptr ? -1 : 0; }

std::int32_t GetBattleTestInfo(std::int32_t kind) {
    if (facadeBattle() == nullptr) return -1;
    const BattleDebugSettings& d = battleDebugSettings();
    // Setting bytes 1, 2 and 3, in index order, give 0x030201. The top byte stays 0, so a real
    // answer is never negative and cannot be mistaken for -1.
    if (kind == 2) return std::int32_t(d.bytes[2]) << 16 | std::int32_t(d.bytes[1]) << 8 | std::int32_t(d.bytes[0]);
    return -1;
}

void StartBattleTest(std::int32_t mode) {
    // A mode outside 0 to 3 is ignored and the earlier one stays; before the first valid call it
    // is -1.
    if (facadeBattle() == nullptr || mode < 0 || mode > 3) return;
    battleDebugSettings().testMode = mode;
}

void FreeBattleDebugWindow(std::int32_t window) {
    // The range test keeps the index inside the three windows, since the number comes straight
    // from the caller.
    if (facadeBattle() == nullptr || window < 0 || window > 2) return;
    battleDebugSettings().windows[window] = false;
}

std::int32_t GetBattleDebugRepeatCount() { return facadeBattle() == nullptr ? 0 : battleDebugSettings().repeatCount; }

std::int32_t GetBattleDebugWord() { return facadeBattle() == nullptr ? 0 : battleDebugSettings().word; }

std::int32_t IsBattleGameOver() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return 0;
    ThreadUtil::MutexExLock guard(&b->lock);
    // The scene's ending kind is looked up only for result 2. The lock is held across the lookup,
    // so result and scene id belong to the same battle.
    return b->battleResult == 2 && battleServices().sceneEndingKind(b->sceneId) == 5 ? 1 : 0;
}

}  // namespace vireo::battle
