// Ability requests, targets and execution: pushing an ability into the queue, reserving it,
// carrying it out (cost, stance, stamps, name window) and the end of the action.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRolePlanner = 19;
constexpr const char* kSource = "src/app/common/battle/BattleChara";
constexpr std::int32_t kLongNameWindowMs = 60000;
// The actor's request flags of an ability's action: a body part's action on its body, an
// action that starts with the approach, and every other.
constexpr std::uint32_t kBodyPartMotionFlags = 0x4100u;
// Differs from kAbilityMotionFlags in the lowest bit alone.
constexpr std::uint32_t kApproachMotionFlags = 0x4091du;
constexpr std::uint32_t kAbilityMotionFlags = 0x4091cu;

// Tests for -1 first, so the lookup is not made for the value that stands for no character.
bool isLive(std::int32_t handle) { return handle != -1 && BattleMain::getBattleChara(handle) != nullptr; }

// Null when there is no battle or it has no UI manager, so callers test the result before use.
BattleUiManager* hud() {
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->uiManager : nullptr;
}

// The chain kind of an ability: the ability sheet has no column for it yet, so every ability
// reads kind 0. Its chain window is its timed-input window.
std::int32_t chainKind(const db::BattleAbilityInfo&) { return 0; }
std::int32_t chainWindowMs(const db::BattleAbilityInfo& ability) { return ability.getTechInputTimeMs(); }

}  // namespace

// Qvt is kept in hundredths of a unit. A character whose Qvt is free offers its full maximum
// whatever it has left: a maxQvt of 450 gives 4 units.
std::int32_t BattleChara::offeredQvtUnits() const { return isQvtFree() ? maxQvt / 100 : getQvtUnits(); }

// Puts an ability into the queue and returns the queue's result, or 0 when nothing was queued. A
// forced push also settles the action target and offers Qvt to the queue at once. Flag 1 forces
// the push; otherwise flag 6, which reserveQueuedAbilities sets, makes it depend on the cost.
std::int32_t BattleChara::pushAbility(const FixedName& name, std::int32_t tag, std::int32_t viewKind,
                                      std::int32_t button, std::int32_t style, bool forced, std::int32_t costAdjust,
                                      std::int32_t itemSlot) {
    const db::BattleAbilityInfo ability(name);
    bool push = true;
    bool pushForced = forced;
    if (testFlag(1) != 0) {
        pushForced = true;
    } else if (testFlag(6) != 0) {
        // With an executing cost of 2, a queue total of 3 and 4 units at hand, 3 are free: a cost
        // of 3 is pushed as forced, while 4 is turned down. The sum is 64 bits wide so it cannot
        // overflow.
        const std::int64_t free = std::int64_t(abilityQueue.executingCost) - abilityQueue.getTotalCost() + getQvtUnits();
        const std::int32_t cost = ability.isBound() ? ability.getQvtCost(abilityQueue.qvtLimit, costAdjust) : 0;
        if (free >= cost) {
            pushForced = true;
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattle, "アクション中にアビリティがプッシュされました");
        } else {
            push = false;
        }
    }
    std::int32_t result = 0;
    if (push) {
        result = abilityQueue.request(name, tag, testFlag(54) != 0 ? 3 : viewKind, button, style, costAdjust, itemSlot);
        battleServices().onAbilityRequested(name);
    }
    // Covers both the push skipped for its cost and a request the queue itself turned down.
    if (result == 0) {
        if (isPlayerGroup()) {
            if (BattleUiManager* ui = hud()) ui->showCannotAct(getStandingPosition());
        }
        return 0;
    }
    if (!pushForced) return result;
    // Without an action target the lock target is taken, even if that is -1. An existing one is
    // replaced just when flag 0 is clear and the lock target is a different, set handle.
    if (actionTarget == -1) {
        setActionTarget(lockTarget);
    } else if (testFlag(0) == 0 && lockTarget != -1 && lockTarget != actionTarget) {
        setActionTarget(lockTarget);
    }
    offerQvtToQueue();
    // The bonus for good timing looks at the caller's own forced argument, not at pushForced, so a
    // push forced here by the flags alone does not earn it.
    if (testFlag(1) != 0 && testFlag(6) != 0 && forced && ability.isBound() && chainKind(ability) == 0) {
        std::int32_t window = chainWindowMs(ability);
        // The value counts sixtieths of a second, so 6 lengthens the window by 6 * 1000 / 60 = 100
        // ms.
        if (hasAutoAbility(272, -1)) window += getAutoAbilityValue(272, -1) * 1000 / 60;
        if (battleTimeNow() - chainStamp < window) {
            setFlag(155);
            effect.playTechnique();
            // The value is a percentage of maximum HP: 5 with a maxHp of 3000 adds 150. The
            // product is formed in 64 bits because it can exceed 32 before the division.
            if (hasAutoAbility(164, -1)) setHp(hp + std::int32_t(std::int64_t(maxHp) * getAutoAbilityValue(164, -1) / 100));
            if (hasAutoAbility(165, -1)) db::addGp(getAutoAbilityValue(165, -1), -1);
        }
    }
    return result;
}

// The target is set before the push, since pushAbility would otherwise find the old one or fill an
// empty one from the lock target.
std::int32_t BattleChara::pushAbilityAt(const FixedName& name, std::int32_t target, std::int32_t viewKind) {
    setActionTarget(target);
    return pushAbility(name, 0, viewKind, actionButton, -1, false, 0, -1);
}

// setLockTarget calls cancelAll on the queue when the target is not a live character, so this can
// happen just before the new ability is pushed.
std::int32_t BattleChara::pushAbilityLocked(const FixedName& name, std::int32_t target, std::int32_t viewKind) {
    setLockTarget(target, false);
    return pushAbility(name, 0, viewKind, -1, -1, false, 0, -1);
}

// Returns the queue's answer for the Qvt on offer. Target, flag 6 and the motion bits change only
// when something was reserved, whereas flag 157 is cleared in either case.
std::int32_t BattleChara::reserveQueuedAbilities() {
    const std::int32_t n = abilityQueue.reserve(offeredQvtUnits());
    if (n > 0) {
        setActionTarget(lockTarget);
        setFlag(6);
        // Clears bits 12 to 15 and leaves the low four bits, which executeAbility reads to choose
        // a motion slot.
        motionWord &= ~0x0000f000u;
    }
    clearFlag(157);
    return n;
}

// Carries out one ability: stance, motion, payment, time stamps, name window and status, in that
// order. A chained call is a further step of the same action, so it skips the payment and the
// resets that belong to the start. A continuation keeps the start stamp and the finished queue
// entries.
void BattleChara::executeAbility(const FixedName& name, std::int32_t target, bool approach, bool continuation,
                                 bool chained) {
    turnToward(target);
    abilityStartMarker = 0;
    const db::BattleAbilityInfo ability(name);
    // An unknown ability ends here, before any flag, cost or stance is touched, but the character
    // has already turned to the target.
    if (!ability.isBound()) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "アビリティ<%.16s>がみつかりません", name.chars);
        return;
    }
    if (testFlag(52) != 0) battleServices().callSpecScriptEventName(specScriptPath, 18, handle(), name);
    if (approach && (motionWord & 0xfu) == 0) setFlag(86);
    else clearFlag(86);
    clearFlag(90);
    clearFlag(45);
    // The low four bits 1 to 4 select slots 9 to 12. Other values leave the slot chosen earlier.
    switch (motionWord & 0xfu) {
        case 1: actionMotionSlot = 9; break;
        case 2: actionMotionSlot = 10; break;
        case 3: actionMotionSlot = 11; break;
        case 4: actionMotionSlot = 12; break;
        default: break;
    }
    // The motion: up to three action ids chosen by the ability's selection type; their count
    // is the motion kind (0 none).
    FixedName motions[3];
    const std::int32_t motionKind = chooseActionIds(motions, ability, 3);
    // A single id with an empty name counts as no motion.
    const bool hasMotion = motionKind > 1 || (motionKind == 1 && !motions[0].isEmpty());
    const std::uint32_t kind = ability.getKind();
    // A chained step under flag 1 keeps the guard stance as it is; otherwise the old stance is
    // left before kind 12 or 13 enters a new one.
    if (!(testFlag(1) != 0 && chained)) {
        leaveGuardStance(0);
        if (kind == 12) {
            enterGuardStance(false);
        } else if (kind == 13) {
            enterGuardStance(true);
            stanceName = ability.getArgString(0);
        } else if (kind == 14) {
            setFlag(60);
            // Treating kind 14 as a continuation has two effects further down: the start stamp is
            // not renewed, and dropFinished is not called.
            continuation = true;
        }
    }
    if (ability.hasQvtStay()) {
        setFlag(153);
        if (!chained && testFlag(1) != 0) {
            if (BattleUiManager* ui = hud()) ui->highlightButton(actionButton);
        }
    }
    // The tallies of the executing style restart with the action. Chained steps leave them, so
    // their spending adds up.
    if (!chained) {
        const std::int32_t style = abilityQueue.getExecutingStyleIndex();
        if (BattleCharaStyleParam::validStyle(style)) {
            styleGauges[style].spentThisAction = 0;
            styleGauges[style].spentBeforeFrame = 0;
        }
    }
    playAbilityMotion_(hasMotion ? motions[0] : FixedName{}, kind, approach, chained);
    if (ability.isOverKill() && isLive(actionTarget)) setSharedOverkillWindow(true, actionTarget);
    // The cost is paid on the first step of a chain and not again on the chained ones.
    if (ability.isQvtAbility() && !chained) {
        std::int64_t cost = abilityQueue.executingCost;
        if (ability.getAtRandom() > 0) cost += battleServices().randomIndex(ability.getAtRandom());
        // Units become hundredths in 64 bits and are then capped. A cost of 3 plus a random 1
        // gives 400; a cost of 30,000,000 would give 3,000,000,000 and is held at 0x7fffffff.
        cost *= 100;
        const std::int32_t hundredths = cost > 0x7fffffff ? 0x7fffffff : std::int32_t(cost);
        if (!isQvtFree()) {
            BattleMain* battle = BattleMain::instance();
            // Flag 148 charges the battle's shared gauge instead of the character's own, provided
            // there is a battle.
            if (testFlag(148) != 0 && battle != nullptr) {
                battle->addSharedGauge(-hundredths);
            } else {
                addQvt(-hundredths, true, false, ability.isQvtOverHeat(), abilityQueue.getExecutingStyleIndex());
            }
        }
        if (testFlag(60) == 0 && testFlag(153) == 0 && !statusActive(160) && testFlag(1) != 0)
            addBattlePlayLog("battle.qvtTotal", hundredths);
        // Records that the cost has been dealt with, so onFirstDamageSource does not call
        // payAbilityCost for it again.
        setFlag(131);
    }
    // Lets the next damage source count as the first one of this ability in onFirstDamageSource.
    clearFlag(111);
    clearActionMotionSlots();
    if (!chained) {
        if (!continuation) abilityStartStamp = battleTimeNow();
        if (repeatAbilityName != forcedAbilityName) repeatStamp = battleTimeNow();
    }
    // The name window by display kind: its time and two display flags.
    std::int32_t length = ability.getArtsNameTimeMs();
    bool first = true, second = false;
    switch (ability.getArtsNameHideKind()) {
        case 1: first = false; break;
        case 2: length = kLongNameWindowMs; break;
        case 3: second = true; break;
        case 4: first = false, second = true; break;
        case 5: length = kLongNameWindowMs, second = true; break;
        default: break;
    }
    // A time below 1 ms or the capture switch hides the name. A chained step with a valid time
    // takes neither branch, so the window already showing stays as it is.
    if (length < 1 || (debugOptionWord(kDebugBattleQvtWord) & kDebugForPvCaptureSwitch) != 0) {
        clearFlag(57);
    } else if (!chained) {
        nameWindowMs = length;
        if (BattleUiManager* ui = hud()) ui->showAbilityName(handle(), name, length);
        setFlag(57);
        if (first) setFlag(81);
        else clearFlag(81);
        // Flag 82 has the opposite sense of second: display kinds 3, 4 and 5 clear it.
        if (!second) setFlag(82);
        else clearFlag(82);
    }
    clearFlag(10);
    clearFlag(11);
    clearFlag(99);
    if (kind == 9) setFlag(28);
    else clearFlag(28);
    param.recomputeAll();
    applyAbilityStatus(name);
    if (BattleMain* battle = BattleMain::instance()) battle->postBattleEvent(2, handle(), 0, 0, name);
    // The executed entries leave the queue's view; paid ones leave the executing list (the
    // reserved Qvt of unpaid ones stays until the payment or a cancel).
    if (!continuation) abilityQueue.dropFinished(0);
    if (kind == 4) effect.playAbilityStart();
    setFlag(49);
    // canInterrupt reads this name later to decide whether the ability may be broken off.
    lastAbilityName = name;
}

// Chooses the actor that plays the motion and its request flags. A body part passes the motion to
// its parent, an empty name just sets flag 80, and the rest goes to the character's own scene
// object.
void BattleChara::playAbilityMotion_(const FixedName& motion, std::uint32_t kind, bool approach,
                                     bool chained) {
    BattleServices& services = battleServices();
    BattleChara* parent = parentHandle != -1 ? BattleMain::getBattleChara(parentHandle) : nullptr;
    if (parent != nullptr && !motion.isEmpty()) {
        // A body part's motion is the body's.
        services.requestActorAbilityAction(parent->sceneObjectHandle, motion, kBodyPartMotionFlags, -1, -1,
                                           -1, false);
        return;
    }
    if (motion.isEmpty()) {
        setFlag(80);
        return;
    }
    if (approach) {
        services.requestActorAbilityAction(sceneObjectHandle, motion, kApproachMotionFlags, actionMotionSlot,
                                           reactionMotionSlot, testFlag(148) != 0 ? 100 : -1, false);
        if ((motionWord & 0xfu) == 0) clearFlag(24);
        return;
    }
    std::uint32_t flags = kAbilityMotionFlags;
    // Kinds 11 and 12 drop bit 0x100 on their first step, which turns 0x4091c into 0x4081c.
    // Chained steps keep it.
    if (!chained && (kind == 11 || kind == 12)) flags &= ~0x100u;
    services.requestActorAbilityAction(sceneObjectHandle, motion, flags, actionMotionSlot, reactionMotionSlot,
                                       statusActive(148) ? 100 : -1, chained);
    // This second request follows the first on the same object, with bit 0x80 added and no motion
    // slots.
    if (statusActive(98) && getCharaType() == 6)
        services.requestActorAbilityAction(sceneObjectHandle, FixedName::fromText("at010_01"), flags | 0x80u,
                                           -1, -1, -1, false);
    clearFlag(24);
}

// Returns 1 when the queue's cancel gave back something held, and 0 otherwise. The action target
// is dropped just in the first case.
std::int32_t BattleChara::endAction(bool keep, bool notify) {
    (void)keep;
    if (testFlag(7) != 0) releaseRegisteredParam();
    const std::int32_t held = abilityQueue.cancelAllIfBusy();
    if (held != 0) setActionTarget(-1);
    for (std::int32_t f : {35, 86, 47, 160, 158}) clearFlag(f);
    // The cinematic's owner tells the battle its action ended; a held sequence only when asked.
    if (testFlag(108) == 0) sendCameraEvent_(4);
    else if (notify) sendCameraEvent_(1);
    return held != 0 ? 1 : 0;
}

// Setting the same target again returns at once, so an open overkill window is not closed by it.
void BattleChara::setActionTarget(std::int32_t handle) {
    if (handle == actionTarget) return;
    // A shared overkill window belongs to the old target: it closes before the target changes.
    if (testFlag(113) != 0) setSharedOverkillWindow(false, actionTarget);
    actionTarget = handle;
}

// Records the lock target and brings look-at, linked handle and AI into line with it. The result
// is what cancelling the queue returned, and 0 for a live target, which cancels nothing.
std::int32_t BattleChara::setLockTarget(std::int32_t handle, bool manual) {
    setLockTargetHandle(handle);
    if (turnsWithoutAi() && !ai.work.isBusy()) {
        if (handle == -1) {
            lookAtHandle = -1;
        } else if (isHostileTo(handle)) {
            turnToward(lockTarget);
        }
    }
    // The linked handle follows the lock only while there is no live action target to hold it.
    if (!isLive(actionTarget)) linkedHandle = handle;
    std::int32_t result = 0;
    if (isLive(handle)) {
        if ((testFlag(0) != 0 && isHostileTo(handle)) || isForcedAi()) ai.setTarget(handle);
    } else {
        // A target that is gone, or -1, cancels the queued abilities and ends a continuous ability
        // marked by flag 153.
        result = abilityQueue.cancelAll(6);
        if (testFlag(153) != 0) endContinuousAbility();
    }
    if (testFlag(0) != 0 && manual) setFlag(46);
    return result;
}

// Answers whether the named ability may break into the current action. It weighs the last ability
// executed first and the next queued one after that, and changes nothing.
bool BattleChara::canInterrupt(const FixedName& name) const {
    const db::BattleAbilityInfo ability(name);
    if (!ability.isBound()) return false;
    // An uninterruptible ability gives way only to its own chain's continuation.
    const db::BattleAbilityInfo last(lastAbilityName);
    if (last.isBound() && last.getKeepValue() >= 100 &&
        !(testFlag(65) != 0 && isChainContinuation(name, getChainedActionCount()) != 0))
        return false;
    if (testFlag(153) != 0 || chainKind(ability) == 1 || chainKind(ability) == 3) return false;
    // Reserved entries come before stocked ones, so the first reserved entry is compared and the
    // stock is used when none is reserved.
    const AbilityQueueEntry* queued = abilityQueue.reserved.count > 0 ? &abilityQueue.reserved.entries[0]
                                      : abilityQueue.stock.count > 0  ? &abilityQueue.stock.entries[0]
                                                                      : nullptr;
    if (queued == nullptr) return true;
    if (queued->target == -1) return false;
    if (queued->abilityName == name) return false;
    const db::BattleAbilityInfo other(queued->abilityName);
    // An equal level is enough: level 3 passes against a queued 3, while 2 does not. A queued
    // ability missing from the database does not stand in the way.
    return !other.isBound() || ability.getLevel() >= other.getLevel();
}

// Flag 14 is set before paying, so a second call finds it and returns 0. onFirstDamageSource tests
// the same flag, which keeps the two from both paying.
std::int32_t BattleChara::payStanceCost() {
    if (getBattleState() != 14 || testFlag(58) == 0 || testFlag(14) != 0) return 0;
    setFlag(14);
    payAbilityCost(false);
    return 1;
}


// Flag 111 lets the first damage source through and turns the later ones away until executeAbility
// clears it. That source gets the bonus mark, and the cost is paid here if neither flag 14 nor
// flag 131 shows it as settled.
void BattleChara::onFirstDamageSource(BattleDamageSource& source) {
    if (testFlag(111) != 0) return;
    setFlag(111);
    source.flags |= BattleDamageSource::kKeepBonus;
    const std::int32_t state = getBattleState();
    if ((state == 14 || state == 15 || state == 30) && testFlag(14) == 0 && testFlag(131) == 0) {
        setFlag(14);
        payAbilityCost(false);
    }
}

// In state 0 with the AI idle the character just turns to the AI's second target. In state 14 the
// action target changes too, but only if the caller allows it and the target is new. Returns 1
// when it acted.
std::int32_t BattleChara::autoTarget(bool retarget) {
    const std::int32_t target = ai.secondTargetHandle();
    if (!isLive(target)) return 0;
    const std::int32_t state = getBattleState();
    if (state == 0 && !ai.work.isBusy()) {
        turnToward(target);
        return 1;
    }
    if (state == 14 && retarget && target != actionTarget) {
        setActionTarget(target);
        turnToward(target);
        return 1;
    }
    return 0;
}

std::int32_t BattleChara::returnToIdle(bool clearMode) {
    // Which actor mode the action mode is belongs to the scene actor; it is left as it is.
    (void)clearMode;
    lookAtHandle = -1;
    if (sceneObjectHandle != -1) scene::api::StopObjectTurn(sceneObjectHandle);
    setReviveSeal(false);
    // An action target is kept while the queue has entries, since those abilities still need it.
    if (abilityQueue.getEntryCount() == 0) setActionTarget(-1);
    if (isLive(lockTarget)) {
        // Setting the same lock target again is deliberate: it repeats the turn and the AI update
        // for a character that has just left its action.
        setLockTarget(lockTarget, false);
        linkedHandle = lockTarget;
    }
    const std::int32_t aiTarget = ai.targetHandle();
    // The AI's target steps in when the lock target is not hostile. With flag 0 clear the
    // character turns to it; with flag 0 set it becomes the lock target as well.
    if (isLive(aiTarget) && !isHostileTo(lockTarget)) {
        if (testFlag(0) == 0) {
            turnToward(aiTarget);
        } else {
            setLockTarget(aiTarget, false);
            // The battle's target follows, unless the player is switching targets.
            BattleMain* battle = BattleMain::instance();
            if (battle != nullptr && !battle->isTargetSwitching()) battle->setTarget(aiTarget, true, true, true);
        }
    }
    clearActionMotionSlots();
    clearFlag(27);
    // The state changes last, after targets and motion slots have been settled, and its result is
    // passed on to the caller.
    return setActionState(0, false);
}

}  // namespace vireo::battle
