// The battle API's queueing layer and its command wrappers: free functions that any thread
// may call to have the battle do something at its next safe point. Each answers 0 and queues
// nothing without a battle main object. Operands not given are integers 0.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/battle/main/BattleCommand.h>

#include <cstdint>

namespace vireo::battle {

// Into the timed queue, due now (or after delayMs); 0 and nothing queued while the fight does
// not run. delayed: the delay counts down only while the battle is not held.
std::int32_t QueueBattleCommand(std::int32_t kind, const BattleCommandValue& op0 = {}, const BattleCommandValue& op1 = {},
                                const BattleCommandValue& op2 = {}, const BattleCommandValue& op3 = {});
std::int32_t QueueBattleCommandDelayed(std::int32_t kind, std::int32_t delayMs, const BattleCommandValue& op0,
                                       const BattleCommandValue& op1, const BattleCommandValue& op2,
                                       const BattleCommandValue& op3, bool delayed);
// Into the inbox (1): moved into the timed queue at the clock's next advance, dropped there
// when the fight does not run; the delay counts from the move.
std::int32_t QueueBattleCommandNow(std::int32_t kind, const BattleCommandValue& op0 = {},
                                   const BattleCommandValue& op1 = {}, const BattleCommandValue& op2 = {},
                                   const BattleCommandValue& op3 = {});
std::int32_t QueueBattleCommandNowDelayed(std::int32_t kind, std::int32_t delayMs, const BattleCommandValue& op0,
                                          const BattleCommandValue& op1, const BattleCommandValue& op2,
                                          const BattleCommandValue& op3);

// ---- Command wrappers: the result of the queueing. ----
std::int32_t HoldBattleCharas(std::int32_t on);
std::int32_t SetBattleLightScale(float scale);
std::int32_t EndBattleMenuPause();
std::int32_t ConfirmLeaderAbility();
std::int32_t CancelLeaderAbilityInput();
std::int32_t CheckLeaderCancel();
std::int32_t CycleTargetBackward();
std::int32_t CycleTargetForward();
std::int32_t StepScreenEnemyBackward();
std::int32_t StepScreenEnemyForward();
std::int32_t RequestLeaderTarget(std::int32_t handle);
std::int32_t SetTargetMarkerShown(std::int32_t shown);
std::int32_t OpenAugurMenu();
std::int32_t CloseAugurMenu();
std::int32_t CycleLockedTarget(std::int32_t direction);
std::int32_t SetLockedTarget(std::int32_t handle);
std::int32_t RequestCinematicClip(const FixedName& name, std::int32_t value);
std::int32_t PrepareCinematicClip(const FixedName& name);
std::int32_t QueryCinematicState();
std::int32_t QueueNoOp56();
std::int32_t QueueNoOp57();
std::int32_t RequestCinemaEnd();
std::int32_t SetBattleFlag19();
std::int32_t EndBattleRequest15();
std::int32_t SwitchToMainCameraMode(std::int32_t value);
std::int32_t PostCameraCommand7(std::int32_t value);
std::int32_t DebugKillEnemies(std::int32_t value);
std::int32_t DebugKillGroup0(std::int32_t value);
std::int32_t RequestRetry();
std::int32_t SetBattleFlag17();
std::int32_t SetBattleFlag18();
std::int32_t SetLeaderSwitchList(std::int32_t open);
std::int32_t PushBattleTarget(std::int32_t handle);
std::int32_t SwitchLeader(std::int32_t handle);
std::int32_t CloseLeaderSwitchList();
std::int32_t SendLeaderSwitchEvent5();
std::int32_t SendLeaderSwitchEvent6();
std::int32_t ReleaseDamageSource(std::int32_t source, std::int32_t value);
std::int32_t ReleaseDamageSourceNoLock(std::int32_t source);
std::int32_t ReleaseAggressiveActionOf(std::int32_t handle);
// A child source of label from parent (which may be gone: -1 owner and target, factor 1) with
// a value, through command 7: after the label's start delay (counted only while the battle is
// not held unless the parent's owner is an enemy), else at once. A label without a row is
// reported and nothing is queued (0).
std::int32_t CreateSubDamageSourceByLabel(std::int32_t parent, std::int32_t value, const FixedName& label);
// Queued only when the ability table has the name (0 otherwise).
std::int32_t UseLeaderAbility(const FixedName& ability);
std::int32_t UseLeaderAbilityDirect(const FixedName& ability);

}  // namespace vireo::battle
