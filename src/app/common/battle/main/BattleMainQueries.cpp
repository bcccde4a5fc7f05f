// Small questions the commands, menus, scripts and the end check put to the battle: whether it
// may be interrupted, how the protected character stands, the vector arguments of native
// calls, and the enemy-information menu. The caller holds `lock`.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
// The questions here read the battle's step, flags and handles, and some of them also act on the
// answer. canInterrupt is the gate openAugurMenu passes before it picks a target, locks it and
// holds the battle; closeAugurMenu undoes the lock and the hold. checkProtectedCharacter raises
// the battle's flags itself once the scene's condition is met.
constexpr std::uint32_t kRoleBattle = 14;
}  // namespace

bool BattleMain::canInterrupt(bool menu) const {
    if (!menu && flag(25)) return false;
    switch (currentStep()) {
    case 0:
    case 4:
    case 6:
    case 7:
    case 8:
    case 27:
        // A menu is let through during flag 25, which stops the other callers above, but is
        // refused during flags 58 and 62, which they may pass.
        return !flag(26) && !held() && (!menu || (!flag(58) && !flag(62)));
    case 20:
        return cinematicControl != nullptr && !cinematicControl->finished();
    default:
        return false;
    }
}

// The result mixes several meanings. A finish condition other than kind 2 gives kind - 2, so no
// condition gives -2; another character's handle gives protectedHandle; otherwise it is what the
// character has left, in percent with a threshold and in hit points without. 0 means the condition
// was met and flags 45 and 18 are set.
std::int32_t BattleMain::checkProtectedCharacter(std::int32_t handle) {
    std::int32_t kind = 0, threshold = 0;
    FixedName entry{};
    if (!battleServices().sceneFinishCondition(sceneId, &kind, &threshold, &entry)) kind = 0;
    if (kind != 2) return kind - 2;
    if (handle != protectedHandle) return protectedHandle;
    const BattleChara* c = getBattleChara(handle);
    const std::int32_t hp = c != nullptr ? c->getHp() : 0;
    const std::int32_t maxHp = c != nullptr ? c->getMaxHp() : 0;
    if (threshold != 0) {
        // A maximum of 0 would divide by zero: such a character stands at 0 %.
        const std::int32_t percent = maxHp > 0 ? std::int32_t(float(hp) / float(maxHp) * 100.0f) : 0;
        // The threshold itself counts as met: with a threshold of 25, 250 of 1000 hit points gives
        // 25 and falls through, while 500 gives 50 and is returned.
        if (percent > threshold) return percent;
    } else if (hp != 0) {
        return hp;
    }
    setFlag(45, true);
    resultMark = 0;
    setFlag(18, true);
    return 0;
}

void BattleMain::pushScriptVector(const Varn::Kiva::Engine::Math::Vector& v) {
    // Four vectors fit; a fifth is reported and dropped, and the four before it stay.
    if (scriptVectorCount >= 4) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルスクリプトからのネイティブコールベクトル引数がオーバーフロー");
        return;
    }
    scriptVectors[scriptVectorCount++] = v;
}

void BattleMain::openAugurMenu() {
    if (currentStep() != 4 || flag(39) || flag(47) || isStepGuarded() || !canInterrupt(true)) return;
    std::int32_t selection = -1;
    const BattleChara* focus = getBattleChara(focusHandle);
    const BattleChara* leader = getBattleChara(leaderHandle);
    const std::int32_t leaderTarget = leader != nullptr ? leader->getLockTarget() : -1;
    const BattleChara* pinned = getBattleChara(leaderTarget);
    // The focus character comes first if it is in the enemy group, then the leader's own lock
    // target if its flag 62 is set, and last whatever nextTarget finds from there.
    if (focus != nullptr && focus->isEnemyGroup()) selection = focusHandle;
    else if (pinned != nullptr && pinned->testFlag(62) != 0) selection = leaderTarget;
    else selection = nextTarget(leaderTarget, false);
    if (selection == -1) return;
    setLockedTarget(selection);
    const std::int32_t other = nextTarget(selection, false);
    // nextTarget may come back to the character it started from, so the arrows need a result that
    // is both valid and different.
    augurArrows = other != -1 && other != selection;
    if (uiManager != nullptr) uiManager->sendEvent(2);
    setAugurPause(true);
    augurPaused = true;
}

void BattleMain::closeAugurMenu() {
    if (uiManager != nullptr) uiManager->sendEvent(17);
    // The lock is dropped and its display cleared before the hold is lifted.
    lockedTargetHandle = -1;
    if (uiManager != nullptr) uiManager->showLockedTarget(-1);
    setAugurPause(false);
    augurPaused = false;
}

}  // namespace vireo::battle
