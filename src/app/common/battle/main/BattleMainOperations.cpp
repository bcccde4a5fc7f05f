// The operations the steps call by role. Characters, cameras, scripts and the score come with
// their own subsystems; until then each keeps only the state the steps read.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/party/DatabasePartyLookup.h>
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
    fieldDropPlaceCount = 0;
    scriptBridge.onInitFirst();
    createCast();
    for (std::int32_t type = 0; type < kBattleCameraCount; ++type) createBattleCamera(type);
    scriptBridge.onInit();
    gpGained = 0;
    gpInUse = 0;
    // The styles start at the database's; without a party the battle keeps its own.
    const std::int32_t style = db::getCurrentStyleIndex();
    if (style >= 0 && style < 3) currentStyle = baseStyle = style;
    commandLockMask = 0;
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

namespace {

// Runs on the game-update thread: makes the slot's sound and marks it playing, under the battle
// lock the battle thread reads the mark under.
void createLongVoice(void* argument) {
    auto* slot = static_cast<BattleLongVoiceBuffer*>(argument);
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    ThreadUtil::MutexExLock guard(&battle->lock);
    std::int32_t sound = -1;
    std::uint32_t words[3] = {};
    if (battleServices().createLongVoiceSound(slot->resourceName, slot->tag, &sound, words)) slot->sound = sound;
    for (int i = 0; i < 3; ++i) slot->words[i] = words[i];
    slot->loaded = 1;
}

}  // namespace

void BattleMain::updateLongVoices() {
    ++longVoiceUpdates;
    BattleServices& s = battleServices();
    ThreadUtil::MutexExLock guard(&lock);
    const std::int32_t used = longVoiceDual != 0 ? 2 : 1;
    for (std::int32_t i = 0; i < used; ++i) {
        BattleLongVoiceBuffer& b = longVoices[i];
        switch (b.state) {
        case 1:
            b.progress = s.loadLongVoice(b.resourceName);
            b.state = 2;
            break;
        case 2:
            if (!s.isLongVoiceLoaded(b.progress, b.resourceName)) break;
            // Playing from now on; the sound itself follows from the game-update thread.
            b.state = 3;
            if (!s.postGameUpdate(&createLongVoice, &b)) {
                static ::Varn::Kiva::Engine::SaidOnce said;
                if (said.First()) debugPrintf("[battle] long voice %s: no game-update queue to create it on\n",
                                              b.resourceName.c_str());
            }
            break;
        case 3:
            if (b.loaded != 0 && (!b.soundStarted() || s.isSoundEnded(b.sound))) {
                s.releaseVoiceBank(b.resourceName);
                b.state = 0;
                b.loaded = 0;
                b.sound = -1;
            }
            break;
        default:
            break;
        }
    }
}


void BattleMain::releaseAllDamageSources() {
    while (damageSourceList.first != nullptr) removeDamageSource(damageSourceList.first->handle(), true, false);
}

}  // namespace vireo::battle
