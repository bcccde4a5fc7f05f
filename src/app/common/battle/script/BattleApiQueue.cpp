/*
 * Packs calls into numbered battle commands with four operands and hands them to the battle main
 * object, which carries them out later. The wrappers end in QueueBattleCommand or its Now variant,
 * which add a delay of 0 and post to the timed queue or the inbox. The command numbers and the
 * operand order are the contract with the code that executes them. Creating a sub damage source
 * first copies what it needs from the parent under the lock, and the two leader ability calls
 * first look the name up in the ability table.
 */
#include <app/common/battle/script/BattleApiQueue.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::battle {

namespace {

// An operand not given travels as the integer 0.
BattleCommandValue given(const BattleCommandValue& v) { return v.tag() == BattleCommandValue::kNone ? BattleCommandValue::integer(0) : v; }

// Passes each operand through given(), so the executing side finds an integer 0 wherever a caller
// relied on a default argument and never meets an untagged value.
BattleCommandOperands operands(const BattleCommandValue& op0, const BattleCommandValue& op1,
                               const BattleCommandValue& op2, const BattleCommandValue& op3) {
    BattleCommandOperands ops;
    ops.op[0] = given(op0);
    ops.op[1] = given(op1);
    ops.op[2] = given(op2);
    ops.op[3] = given(op3);
    return ops;
}

BattleCommandValue i(std::int32_t v) { return BattleCommandValue::integer(v); }

// These shorthands carry integers only. A name or a float has to go through QueueBattleCommand
// with its own tagged value.
std::int32_t queue(std::int32_t kind) { return QueueBattleCommand(kind); }
std::int32_t queue(std::int32_t kind, std::int32_t a) { return QueueBattleCommand(kind, i(a)); }

bool abilityExists(const FixedName& ability) { return db::BattleAbilityInfo(ability).isBound(); }

}  // namespace

std::int32_t QueueBattleCommand(std::int32_t kind, const BattleCommandValue& op0, const BattleCommandValue& op1,
                                const BattleCommandValue& op2, const BattleCommandValue& op3) {
    return QueueBattleCommandDelayed(kind, 0, op0, op1, op2, op3, false);
}

std::int32_t QueueBattleCommandDelayed(std::int32_t kind, std::int32_t delayMs, const BattleCommandValue& op0,
                                       const BattleCommandValue& op1, const BattleCommandValue& op2,
                                       const BattleCommandValue& op3, bool delayed) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return 0;
    return battle->postTimedCommand(kind, delayMs, operands(op0, op1, op2, op3), delayed);
}

std::int32_t QueueBattleCommandNow(std::int32_t kind, const BattleCommandValue& op0, const BattleCommandValue& op1,
                                   const BattleCommandValue& op2, const BattleCommandValue& op3) {
    return QueueBattleCommandNowDelayed(kind, 0, op0, op1, op2, op3);
}

std::int32_t QueueBattleCommandNowDelayed(std::int32_t kind, std::int32_t delayMs, const BattleCommandValue& op0,
                                          const BattleCommandValue& op1, const BattleCommandValue& op2,
                                          const BattleCommandValue& op3) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return 0;
    return battle->postImmediateCommand(kind, delayMs, operands(op0, op1, op2, op3));
}

std::int32_t HoldBattleCharas(std::int32_t on) { return queue(13, on); }
// Uses a floating operand because the integer shorthand would cut a scale of 0.5 down to 0.
std::int32_t SetBattleLightScale(float scale) { return QueueBattleCommand(12, BattleCommandValue::floating(scale)); }
std::int32_t EndBattleMenuPause() { return queue(70); }
std::int32_t ConfirmLeaderAbility() { return queue(34); }
std::int32_t CancelLeaderAbilityInput() { return queue(35); }
std::int32_t CheckLeaderCancel() { return queue(36); }
std::int32_t CycleTargetBackward() { return queue(40); }
std::int32_t CycleTargetForward() { return queue(41); }
std::int32_t StepScreenEnemyBackward() { return queue(44); }
std::int32_t StepScreenEnemyForward() { return queue(45); }
// The handle travels as a plain number and is not resolved here, so its character may be gone by
// the time the command runs. The same holds for the other wrappers that take a handle.
std::int32_t RequestLeaderTarget(std::int32_t handle) { return queue(46, handle); }
std::int32_t SetTargetMarkerShown(std::int32_t shown) { return queue(47, shown); }
std::int32_t OpenAugurMenu() { return queue(48); }
std::int32_t CloseAugurMenu() { return queue(49); }
std::int32_t CycleLockedTarget(std::int32_t direction) { return queue(50, direction); }
std::int32_t SetLockedTarget(std::int32_t handle) { return queue(51, handle); }
std::int32_t RequestCinematicClip(const FixedName& name, std::int32_t value) {
    return QueueBattleCommand(52, BattleCommandValue::name(name), i(value));
}
std::int32_t PrepareCinematicClip(const FixedName& name) { return QueueBattleCommand(53, BattleCommandValue::name(name)); }
std::int32_t QueryCinematicState() { return queue(55); }
std::int32_t QueueNoOp56() { return queue(56); }
std::int32_t QueueNoOp57() { return queue(57); }
std::int32_t RequestCinemaEnd() { return queue(58); }
std::int32_t SetBattleFlag19() { return queue(60); }
std::int32_t EndBattleRequest15() { return queue(63); }
std::int32_t SwitchToMainCameraMode(std::int32_t value) { return queue(65, value); }
std::int32_t PostCameraCommand7(std::int32_t value) { return queue(66, value); }
std::int32_t DebugKillEnemies(std::int32_t value) { return queue(20, value); }
std::int32_t DebugKillGroup0(std::int32_t value) { return queue(21, value); }
std::int32_t RequestRetry() { return queue(24); }
std::int32_t SetBattleFlag17() { return queue(10); }
std::int32_t SetBattleFlag18() { return queue(11); }
std::int32_t SetLeaderSwitchList(std::int32_t open) { return queue(25, open); }
std::int32_t PushBattleTarget(std::int32_t handle) { return queue(26, handle); }
std::int32_t SwitchLeader(std::int32_t handle) { return queue(27, handle); }
std::int32_t CloseLeaderSwitchList() { return queue(29); }
std::int32_t SendLeaderSwitchEvent5() { return queue(30); }
std::int32_t SendLeaderSwitchEvent6() { return queue(31); }
std::int32_t ReleaseDamageSource(std::int32_t source, std::int32_t value) {
    return QueueBattleCommand(8, i(source), i(value));
}
std::int32_t ReleaseDamageSourceNoLock(std::int32_t source) { return queue(9, source); }
// The one wrapper that goes through the inbox instead of straight into the timed queue, so a
// nonzero answer does not yet mean that the command reached the timed queue.
std::int32_t ReleaseAggressiveActionOf(std::int32_t handle) { return QueueBattleCommandNow(19, i(handle)); }
std::int32_t CreateSubDamageSourceByLabel(std::int32_t parent, std::int32_t value, const FixedName& label) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return 0;
    // A negative delay stands for a label without a row, while 0 is a valid delay and means at
    // once. The lookup needs nothing from the parent, so it is done before the lock is taken.
    const std::int32_t frames = battleServices().damageSourceStartDelay(label);
    if (frames < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, 14, "ダメージそーすラベル<%.16s>が見つかりません", label.chars);
        return 0;
    }
    // These values stand when the parent no longer resolves or is not a damage source; the command
    // is queued all the same.
    std::int32_t owner = -1, target = -1, noCollision = 0;
    float factor = 1.0f;
    FixedName emitter{};
    bool enemyOwner = false;
    {
        // The lock covers only the copying of the parent's fields into locals. The parent pointer
        // must not be used after this block, since the source may be released once the guard is
        // gone.
        ThreadUtil::MutexExLock guard(&battle->lock);
        BattleObject* object = battle->getDamageSource(parent);
        if (const BattleDamageSource* p = object != nullptr ? object->asBattleDamageSource() : nullptr) {
            owner = p->owner;
            target = p->target;
            noCollision = (p->flags & BattleDamageSource::kCarriedToFollowUps) != 0 ? 1 : 0;
            factor = p->powerScale;
            emitter = p->label;
            const BattleChara* ownerChara = battle->scriptChara(owner);
            // An owner that does not resolve counts as not being an enemy, so its delay stops
            // while the battle is held.
            enemyOwner = ownerChara != nullptr && ownerChara->isEnemyGroup();
        }
    }
    std::int32_t factorWord = 0;
    // The float's bits are copied into an integer word, because the operand carries words: 1.0f
    // travels as 0x3F800000. A cast would lose the fraction, and the reader has to copy the bits
    // back the same way.
    std::memcpy(&factorWord, &factor, sizeof factorWord);
    const BattleCommandValue op0 = BattleCommandValue::words(parent, value, owner, target);
    const BattleCommandValue op1 = BattleCommandValue::name(label);
    const BattleCommandValue op2 = BattleCommandValue::name(emitter);
    const BattleCommandValue op3 = BattleCommandValue::words(noCollision, 0, factorWord);
    // The delay is in frames of a 60 per second clock and is converted to whole milliseconds,
    // rounded down: 10 frames give 10000 / 60 = 166 ms. Multiplying first keeps the precision;
    // dividing first would give 0 for fewer than 60 frames.
    if (frames > 0)
        return QueueBattleCommandDelayed(7, frames * 1000 / 60, op0, op1, op2, op3, !enemyOwner);
    return QueueBattleCommand(7, op0, op1, op2, op3);
}

std::int32_t UseLeaderAbility(const FixedName& ability) {
    return abilityExists(ability) ? QueueBattleCommand(32, BattleCommandValue::name(ability)) : 0;
}
// Differs from UseLeaderAbility only in the command number; the explicit 0 is what an omitted
// second operand would become anyway.
std::int32_t UseLeaderAbilityDirect(const FixedName& ability) {
    return abilityExists(ability) ? QueueBattleCommand(33, BattleCommandValue::name(ability), i(0)) : 0;
}

}  // namespace vireo::battle
