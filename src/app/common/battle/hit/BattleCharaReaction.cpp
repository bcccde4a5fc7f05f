// Reaction states and forced actions of a battle character: each tears the running action
// down and enters its state; the aggressive sequence holds two characters in overkill windows.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
// These numbers are handed to setActionState and compared with getBattleState, so both sides must
// keep the same numbering.
constexpr std::int32_t kStateDamage = 19;
constexpr std::int32_t kStateHardDamage = 20;
constexpr std::int32_t kStateSlam = 21;
constexpr std::int32_t kStateBlast = 23;
constexpr std::int32_t kStateForceAction = 29;
constexpr std::int32_t kStateRetire = 31;
constexpr std::int32_t kStateBreakReaction = 45;
constexpr std::uint32_t kForcedClipFlags = 0x40d1c;

}  // namespace

// The reaction entries, forceActionClip, forceAbility and retire run this before setActionState,
// so the old action is closed before the new state is entered. keep and notify go straight to
// endAction.
void BattleChara::tearDownAction_(bool keep, bool notify) {
    payStanceCost();
    endAction(keep, notify);
    interruptAction();
    // The AI's action-end notice comes with the AI.
    endActionState();
}

// With flag 104 set, the forced action is not refused: the clash is reported, the time stop is
// ended and the caller carries on.
void BattleChara::guardTimeStop_(bool ability) {
    if (testFlag(104) == 0) return;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                     ability ? "時間停止技中に強制アビリティ実行" : "時間停止技中に強制アクション実行");
    // The battle's stop ends with the technique, or every other character would wait for ever.
    endTimeStop();
}

// A slot of -1 leaves both fields alone. Otherwise the low four bits of motionWord become 5 and
// the rest stay, so 0x123 turns into 0x125. The slot is narrowed to eight bits and must fit
// -128..127.
void BattleChara::setForcedMotionSlot_(std::int32_t slot) {
    if (slot == -1) return;
    motionWord = (motionWord & ~0xfu) | 0x5u;
    actionMotionSlot = std::int8_t(slot);
}

std::int32_t BattleChara::enterDamageReaction(const BattleHitResult& hit, std::int32_t reaction) {
    const std::int32_t state = reaction == 2 ? kStateHardDamage : kStateDamage;
    tearDownAction_(hit.hasDetail(BattleHitResult::kKeepOnEnd), true);
    const BattleMain* battle = BattleMain::instance();
    // Quiet suppresses just the actor's reaction; the battle state below is entered either way.
    const bool quiet = battleServices().actorInMode(sceneObjectHandle, 269) ||
                       (battle != nullptr && battle->currentStep() >= 16);
    const bool fresh = hit.hasDetail(BattleHitResult::kNewRow) || hit.hasDetail(BattleHitResult::kNewAttacker);
    // The current state has to be read before setActionState enters the new one. A repeated hit in
    // the same state does not restart the actor's reaction unless it brings a new row or a new
    // attacker.
    if (!quiet && (getBattleState() != state || fresh)) battleServices().actorDamageReaction(sceneObjectHandle, reaction);
    // The knock-back along the ground comes with the actor's physics.
    const std::int32_t result = setActionState(state, true);
    clearFlag(27);
    return result;
}

std::int32_t BattleChara::enterDamageNoMotion(const BattleHitResult& hit) {
    (void)hit;
    tearDownAction_(false, true);
    const std::int32_t result = setActionState(kStateSlam, true);
    clearFlag(27);
    return result;
}

std::int32_t BattleChara::enterLaunched(bool keep) {
    tearDownAction_(keep, true);
    // This falls between the teardown and the new state. chooseDamageReaction gets here after
    // launchActor has succeeded.
    augurInfo.revealLaunch();
    const std::int32_t result = setActionState(kStateBlast, true);
    clearFlag(27);
    return result;
}

void BattleChara::enterBreakReaction() {
    tearDownAction_(false, true);
    setActionState(kStateBreakReaction, true);
    clearFlag(27);
}

std::int32_t BattleChara::chooseDamageReaction() {
    // Bits 13 to 15 hold one small field, set here to 1: 0xe000 becomes 0x2000. The word and the
    // time stamp are written even when no reaction follows.
    reactionWord = (reactionWord & ~0xe000u) | 1u << 13;
    damageReactionStamp = getBattleTime();
    BattleHitResult hit;
    // The local hit carries kKeepOnEnd so that enterDamageReaction passes keep as true to the
    // teardown.
    hit.detailFlags |= BattleHitResult::kKeepOnEnd;
    if (skipsDeathMotion() != 0) return 1;
    const std::int32_t keep = getKeepValue();
    // A keep value of 100 or more suppresses the reaction, and that value itself is the return
    // value.
    if (keep > 99) return keep;
    const std::int32_t state = getBattleState();
    const bool down = state == 15 || state == 17 || state == kStateSlam || state == kStateBlast;
    // The order matters: launchActor acts on the actor, so it is tried after the state and motion
    // tests pass. If it fails, the ordinary reaction with state 19 follows.
    if (down && battleServices().actorHasMotion(sceneObjectHandle, "dmg_up1_0") &&
        battleServices().launchActor(sceneObjectHandle, db::BattleConstants().getAirAtkHOnGrd(), 0.3f))
        return enterLaunched(false);
    return enterDamageReaction(hit, 1);
}

std::int32_t BattleChara::forceActionClip(const FixedName& clip, std::int32_t slot) {
    guardTimeStop_(false);
    tearDownAction_(true, false);
    battleServices().playActorClip(sceneObjectHandle, clip, slot, kForcedClipFlags);
    setActionState(kStateForceAction, true);
    return 1;
}

std::int32_t BattleChara::forceCurrentAbility(std::int32_t slot) {
    guardTimeStop_(true);
    setForcedMotionSlot_(slot);
    setFlag(93);
    executeAbility(currentAbilityName, actionTarget, false, false, true);
    // The slots are cleared after executeAbility, so a forced slot lasts for this one execution.
    clearActionMotionSlots();
    if (testFlag(58) != 0) {
        setFlag(14);
        payAbilityCost(false);
    }
    return 1;
}

std::int32_t BattleChara::forceAbility(const FixedName& name, std::int32_t target, std::int32_t slot) {
    guardTimeStop_(true);
    tearDownAction_(true, false);
    setActionState(kStateForceAction, true);
    setForcedMotionSlot_(slot);
    setActionTarget(target);
    // The state, slot and target are set before execution, while the names and the count are
    // recorded after it.
    executeAbility(name, actionTarget, false, true, false);
    currentAbilityName = name;
    forcedAbilityName = name;
    ++forcedCount;
    markActionRunning();
    const db::BattleAbilityInfo ability(name);
    const std::int32_t specKeep = specHandle.isBound() ? std::int32_t(specHandle.getKeepVal()) : 0;
    // The keep value is replaced only when the ability's is higher than that of the bound spec, an
    // unbound spec counting as 0. Against a spec value of 40, an ability with 60 sets 60 and one
    // with 30 changes nothing.
    if (ability.isBound() && ability.getKeepValue() > specKeep) setKeepValue(ability.getKeepValue());
    return 1;
}

void BattleChara::forceAbilityInState(const FixedName& name, std::int32_t target, std::int32_t state) {
    setActionTarget(target);
    // The chained replacement of the name comes with the ability chain rules.
    currentAbilityName = name;
    // Unlike forceAbility, this runs no teardown, and the state is entered after the ability is
    // executed.
    executeAbility(currentAbilityName, actionTarget, false, true, false);
    setActionState(state, false);
}

std::int32_t BattleChara::executeForcedAbility() {
    if (actionMotionSlot != -1) motionWord = (motionWord & ~0xfu) | 0x5u;
    setFlag(93);
    executeAbility(currentAbilityName, actionTarget, false, false, true);
    return clearActionMotionSlots();
}

void BattleChara::forceAbilityAfterReset(const FixedName& name) {
    // The actor's part reset and the placement against the target come with the actor.
    forceAbility(name, lockTarget, -1);
    setFlag(162);
}

void BattleChara::retire(bool request, bool extra) {
    // Target selection skips retired characters by flag 31.
    if (testFlag(31) == 0) setFlag(31);
    if (extra) setFlag(134);
    // Without a request the character is just marked by the flags above; its action and state stay
    // as they are.
    if (!request) return;
    setFlag(32);
    tearDownAction_(true, false);
    setActionState(kStateRetire, true);
}

std::int32_t BattleChara::cancelToIdle() {
    endAction(true, true);
    abilityQueue.cancelAll(0);
    return setActionState(0, false);
}

void BattleChara::setAggressiveSequence(bool on, std::int32_t partner) {
    BattleMain* battle = BattleMain::instance();
    if (on) {
        setFlag(152);
        setFlag(30);
        setOverkillWindow(true);
        // The partner is stored because the call that switches the sequence off finds the second
        // window through this field, not through its argument.
        aggressivePartner = partner;
        if (BattleChara* p = BattleMain::getBattleChara(partner)) p->setOverkillWindow(true);
        if (battle == nullptr) return;
        for (BattleObject* o = battle->charas.first; o != nullptr; o = o->chainNext) {
            BattleChara* c = o->asBattleChara();
            // Joined characters other than this one, the partner and the player are sent to idle
            // for the sequence.
            if (c == nullptr || c == this || c->handle() == partner || c->handle() == battle->playerHandle) continue;
            if (c->isJoined()) c->cancelToIdle();
        }
        return;
    }
    clearFlag(152);
    clearFlag(30);
    setOverkillWindow(false);
    if (BattleChara* p = BattleMain::getBattleChara(aggressivePartner)) p->setOverkillWindow(false);
    aggressivePartner = -1;
}

}  // namespace vireo::battle
