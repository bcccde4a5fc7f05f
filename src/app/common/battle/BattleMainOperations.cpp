// The operations the steps call by role. Characters, cameras, scripts and the score come with
// their own subsystems; until then each keeps only the state the steps read.
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleEnemyAi.h>
#include <app/common/battle/BattleServices.h>
#include <util/lib_gf/PlayLog.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cstring>

namespace vireo::battle {

void BattleMain::prepareBattle() {
    leaderHandle = reserveHandle = playerHandle = winnerHandle = lastHitHandle = spareHandle = -1;
    targetHandle = previousTargetHandle = focusHandle = lockedTargetHandle = spareTargetHandle = -1;
    targetSwitchKind = 0;
    battleTimeMs = 0;
    battleTimeDeltaMs = 0;
    fightStartTimeMs = 0;
    pauseMarkMs = pausedTotalMs = heldSceneTimeMs = menuMarkMs = resultTimeMs = 0;
    battleResult = 0;
    battleResultDetail = 0;
    std::memset(cameraArtsName, 0, sizeof cameraArtsName);
    cameraArtsOwner = -1;
    resetMotionUse();
    for (std::uint32_t& m : roleEmitMasks) m = 0;
    // The first camera switch of each battle sets the clip planes again.
    cameraMode = -1;
    cameraArtsPriority = -1;
    cameraArtsState = 255;
    // Scenes 9900 and 9901 speak over two long-voice slots; taking over the field's music
    // belongs to the sound layer.
    longVoiceDual = sceneId == 9900 || sceneId == 9901 ? 1 : 0;
    // The per-battle tallies the score reads; the cast raises the enemy rank as it joins.
    highestEnemyRank = 0;
    usedItemCount = 0;
    scriptBridge.onInitFirst();
    createCast();
    for (std::int32_t type = 0; type < kBattleCameraCount; ++type) createBattleCamera(type);
    scriptBridge.onInit();
    gpGained = 0;
    gpInUse = 0;
    for (const char* name : {"battle.styleChange", "battle.styleTime", "battle.dead", "battle.qvtOverheat",
                             "battle.durask", "battle.enhance", "battle.qvtTotal", "battle.qvtRecover",
                             "battle.qvtRecoverTime"})
        PlayLogParamTable::instance().findOrAdd(name).setInt(0);
}

void BattleMain::requestCinemaEnd(float operand, std::int32_t delayMs) {
    if (flag(58)) return;
    setFlag(58, true);
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::floating(operand);
    postImmediateCommand(18, delayMs, ops);
}

void BattleMain::updateLongVoices() { ++longVoiceUpdates; }


void BattleMain::releaseAllDamageSources() {
    while (damageSourceList.first != nullptr) removeDamageSource(damageSourceList.first->handle(), true, false);
}

}  // namespace vireo::battle
