// The end of a battle in its stages: decided (bit 26), fight closed (bit 46), objects closed
// (bit 52), back on the field (every bit cleared but 73). Each stage runs once.
#include <app/common/battle/camera/BattleCameraArtsControl.h>
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/effect/EffectApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {
namespace {

constexpr std::uint32_t kRoleBattle = 14;
constexpr std::int32_t kVictoryPoseStatus = 26;

bool onWinningSide(const BattleChara& c, std::int32_t result) {
    const std::int32_t group = c.getGroup();
    if (result == 1) return group == 0 || group == 3;
    if (result == 2) return c.isEnemyGroup();
    return false;
}

}  // namespace

void BattleMain::decideBattle() {
    if (flag(26)) return;
    // Set first: the deaths of the debug kill inside decideEnding must not decide again.
    setFlag(26, true);
    // An outcome named before the decision (a script, a debug command) stands.
    if (battleResult == 0) battleResult = decideEnding();
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = static_cast<BattleChara*>(o);
        if (!onWinningSide(*c, battleResult)) continue;
        c->setMark(BattleChara::kMarkFrozen, true);
        std::int32_t id = -1;
        if (!c->isDead()) c->applyStatusByIndex(&id, kVictoryPoseStatus, -1, 0, -1, FixedName(), 0, false);
    }
    if (battleServices().applicationPaused()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "ポーズ中に決着ついた。要調査");
        setFlag(50, true);
    } else {
        battleServices().raiseDenyCounter();
    }
    addBattlePlayLog("battle.styleTime", 0);
}

void BattleMain::closeFight() {
    if (flag(46)) return;
    // The scripts hear the result first (event 7).
    battleServices().sceneBridgeEvent(7);
    if (flag(25)) {
        setFlag(25, false);
        pauseMarkMs = 0;
    }
    stopEnemyAi();
    setFlag(46, true);
}

void BattleMain::closeBattleObjects(bool keepField) {
    ThreadUtil::MutexExLock guard(&lock);
    if (flag(52)) return;
    setFlag(52, true);
    clearCommandQueues(false);
    if (!keepField) battleServices().writeBackCharaStates();
    releaseBattleCameras(false);
    cameraControl.reset();
    cameraArtsControl.reset();
    skillCinemaControl.reset();
    cameraMode = -1;
    cameraArtsOwner = -1;
    cameraArtsPriority = -1;
    cameraArtsState = 255;
    releaseAllAggressiveActions();
    releaseAllDamageSources();
    // The player goes first: the characters that still name it in their slots (its attackers,
    // their lock and reaction sources) let go of it before, or it would stay held.
    if (playerHandle != -1 && getBattleChara(playerHandle) != nullptr) {
        for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
            if (o->handle() != playerHandle) static_cast<BattleChara*>(o)->releaseFromBattle();
        releaseBattleChara(playerHandle);
    }
    playerHandle = -1;
}

void BattleMain::returnToField(bool retry) {
    BattleServices& s = battleServices();
    eventLog.clear();
    const bool quit = flag(80);
    if (quit) {
        // The quit from the pause held them; nothing else lets them go.
        setFlag(80, false);
        s.setActorMotionUpdates(true);
        s.pauseBattleEffects(false);
    }
    endTimeScaleTransition();
    closeBattleObjects(quit);
    s.recordBattleEnd();
    if (attachedControl != nullptr) attachedControl.reset();
    releaseAllCharas(true);
    releaseStageVolume();
    storeAugurKnowledge();
    augurRegistry.clear();
    currentStyle = 0;
    (void)retry;
    s.setSceneTimeRate(1000);
    s.setSchedulerRate(1.0f);
    s.setEffectTimeRate(1.0f);
    effect::setEffectManagerMode(0, 0);
    // A decision during an application pause raised nothing, so nothing is lowered.
    if (flag(26) && !flag(50)) s.lowerDenyCounter();
    const bool kept = flag(73);
    for (std::atomic<std::uint32_t>& word : flags) word.store(0, std::memory_order_relaxed);
    setFlag(73, kept);
    s.fadeSoundLayer(2, 0.25f);
    if (quit) {
        s.fadeSoundLayer(1, 0.85f);
    } else {
        s.restoreFieldMusic();
    }
}

void BattleMain::startEventPhase(std::int32_t kind) {
    {
        ThreadUtil::MutexExLock guard(&lock);
        switchCameraMode(kind == 5 ? 4 : 2, 0.0f);
        setFlag(6, true);
        // One step without time, so that the step machine sees the phase in this frame.
        runStep(false, 0);
        setTargetMarkerShown(false);
        cameraArtsOwner = -1;
        resetCamArts();
    }
    // The scripts run after the lock: they may call back into the battle from their thread.
    battleServices().sceneBridgeEvent(9);
    battleServices().showGuiBattleWindows(false);
}

void BattleMain::endEventPhase(std::int32_t) {
    {
        ThreadUtil::MutexExLock guard(&lock);
        setFlag(7, true);
        switchCameraMode(0, 0.0f);
        runStep(false, 0);
        sendCameraMessage(0, 4);
        sendCameraMessage(0, 27);
    }
    battleServices().sceneBridgeEvent(10);
    battleServices().showGuiBattleWindows(true);
}

void BattleMain::startCinematicMode() {
    battleServices().showDebugText("Cinematic Battle Mode Start", 0xff0000ffu, 2000);
    setFlag(62, false);
    setFlag(61, true);
    if (uiManager != nullptr) uiManager->sendEvent(3);
    {
        ThreadUtil::MutexExLock guard(&lock);
        for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
            BattleChara* c = static_cast<BattleChara*>(o);
            if (!c->isBeingReleased() || c->revive(-1, true, 0) == 0) continue;
            c->setHp(c->getMaxHp() / 10 + 1);
            c->setMark(BattleChara::kMarkCinematicRevived, true);
        }
        clearAllCharasFrozen();
    }
}

void BattleMain::endCinematicMode() {
    {
        ThreadUtil::MutexExLock guard(&lock);
        for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
            BattleChara* c = static_cast<BattleChara*>(o);
            if (!c->hasMark(BattleChara::kMarkCinematicRevived)) continue;
            c->setMark(BattleChara::kMarkCinematicRevived, false);
            c->setHp(0);
            c->die(-1, false, 0);
        }
    }
    holdCharacters(false);
    setFlag(32, false);
    setFlag(61, false);
    if (uiManager != nullptr) uiManager->sendEvent(17);
}

}  // namespace vireo::battle
