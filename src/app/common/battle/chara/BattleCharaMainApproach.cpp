// The states that lead a character from standby to the start of an ability: the choice, the
// turn and the move to the action position (and the step back to it).
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/battle/chara/BattleCharaMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <optional>

namespace vireo::battle {

namespace {

constexpr std::int32_t kQuickTurnMs = 700;

bool isLive(std::int32_t handle) { return handle != -1 && BattleMain::getBattleChara(handle) != nullptr; }

std::int32_t turnLimitFor(std::int32_t turnMs) { return 1000 + std::int32_t(1.5f * float(turnMs)); }

// The side a leader's ability of kind 15-27 is aimed at; 3, 4 and 5 are the character itself.
std::int32_t sideOfKind(std::uint32_t kind, std::uint32_t menuCategory) {
    switch (kind) {
        case 16: case 22: return 1;
        case 17: case 23: return 2;
        case 18: case 24: return 3;
        case 19: case 25: return 4;
        case 20: case 26: return 5;
        case 21: case 27: return 7;
        default: return menuCategory == 2 ? 3 : 1;
    }
}

bool isAirborneCode(std::int32_t code) {
    return code == 260 || code == 261 || code == 263 || code == 544 || code == 560;
}

}  // namespace

float BattleChara::stepBackDistance() const {
    // The spec sheet has no step-back column yet: no target is ever near enough.
    return 0.0f;
}

bool BattleChara::hasRoomToStepBack() const {
    const BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || sceneObjectHandle == -1) return false;
    Matrix44 m;
    if (!battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) return false;
    // One step straight back, kept inside the battle area and clear of anything in the way.
    constexpr float kStep = 1.0f;
    const Vector from = m.row[3];
    Vector to(from.x - m.row[2].x * kStep, from.y, from.z - m.row[2].z * kStep, 1.0f);
    battle->fitToBattleArea(&to, getRadius());
    if (battle->isWayBlocked(from, to, kStep, 0.0f)) return false;
    const float dx = to.x - from.x, dz = to.z - from.z;
    return std::sqrt(dx * dx + dz * dz) > 0.0001f;
}

bool BattleChara::nextOutranksCurrent_() const {
    db::BattleAbilityInfo next;
    if (abilityQueue.reserved.count == 0 || !next.assign(abilityQueue.getReservedAbilityName(0))) return false;
    return isOutrankedBy(std::int32_t(next.getLevel()));
}

bool BattleChara::retarget_() {
    const std::int32_t old = actionTarget;
    const std::int32_t next = testFlag(0) != 0 ? getTargetHandle() : -1;
    if (isLive(next) && next != old) {
        setActionTarget(next);
        if (testFlag(35) == 0) setFlag(118);
        if (S(battleState) == S::ROT_TO_TARGET) {
            // Turning again keeps the state and its stamp; only the limit is new.
            turnLimitMs = turnLimitFor(turnToTargetNow(next));
            return false;
        }
        setActionState(stateNumber(S::MOVE_TO_ACTION_POS_REQUEST), false);
        return true;
    }
    cancelAllNoExecuteAbility(6);
    setActionState(stateNumber(S::ACTION_END), false);
    return true;
}

// The checks each approach state makes first, in this order: a lost target is retargeted; an
// action with nothing left executing (and not held on) is dropped, the actor halted by `stop`;
// an interrupted ability (when `interruptible`) gives way to the damage reaction. Nothing when
// the state goes on, else what the state answers.
std::optional<bool> BattleChara::approachBroken_(std::uint32_t (*stop)(std::int32_t), bool interruptible) {
    if (!isTargetableBy(actionTarget)) return retarget_();
    if (abilityQueue.getExecutingCount() == 0 && testFlag(27) == 0) {
        cancelAllNoExecuteAbility(1);
        if (sceneObjectHandle != -1) stop(sceneObjectHandle);
        setActionState(stateNumber(S::ACTION_END), false);
        return true;
    }
    if (interruptible && isAbilityInterruptedByName(currentAbilityName)) {
        chooseDamageReaction();
        return false;
    }
    return std::nullopt;
}

// States 6 and 7: the ability to start, its target, and whether to turn or approach first.
bool BattleChara::updateToAction_(bool revenge) {
    BattleMain* battle = BattleMain::instance();
    if (testFlag(155) != 0)
        setFlag(154);
    else
        clearFlag(154);
    clearFlag(155);
    chainStamp = battleTimeNow() - kBattleStampLongAgo;

    db::BattleAbilityInfo ability;
    if (revenge) {
        if (battleFlag(54)) return false;
        if (!ability.assign(revengeAbilityName)) {
            setActionState(stateNumber(S::ACTION_END), false);
            return false;
        }
    } else {
        if (abilityQueue.reserved.count == 0 || abilityQueue.getReservedAbilityName(0).isEmpty()) {
            // Standby lets a character through only with a reserved ability.
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                             "アクション遷移時に予約アビリティがありません");
            setActionState(stateNumber(S::ACTION_END), false);
            return false;
        }
        if (!ability.assign(abilityQueue.getReservedAbilityName(0))) {
            // The queue keeps a name without a row (it reported it): left there, the end would
            // chain back to it every frame.
            cancelAllNoExecuteAbility(6);
            setActionState(stateNumber(S::ACTION_END), false);
            return false;
        }
        if (ability.getFlag(6)) {
            if (testFlag(104) == 0) {
                if (battle == nullptr || !battle->canStartTimeStop()) return false;
                beginTimeStop();
            }
        } else if (battleFlag(54)) {
            return false;
        }
        if (testFlag(1) != 0 && !ability.keepsTarget()) {
            const std::uint32_t kind = ability.getKind();
            std::int32_t side = 1;
            if (kind >= 15 && kind <= 27) side = sideOfKind(kind, ability.getMenuCategory());
            setActionTarget(side >= 3 && side <= 5 ? handle() : getTargetHandle());
        }
    }

    if (!isTargetableBy(actionTarget)) {
        cancelAllNoExecuteAbility(6);
        if (testFlag(0) != 0)
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour,
                             "アクション遷移中にターゲットが無効になった\n");
        setActionState(stateNumber(S::ACTION_END), false);
        return true;
    }

    FixedName name, base;
    if (revenge) {
        name = base = revengeAbilityName;
        clearFlag(59);
        setFlag(27);
        clearFlag(101);
    } else {
        clearFlag(27);
        abilityQueue.prepareChains();
        bool gaugeFull = false;
        abilityQueue.beginExecution(&gaugeFull);
        const AbilityQueueEntry* entry = abilityQueue.executing.at(abilityQueue.finishedCount);
        if (entry == nullptr || entry->abilityName.isEmpty()) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "実行アビリティが空です");
            abilityQueue.cancelAll(6);
            setActionState(stateNumber(S::ACTION_END), false);
            return true;
        }
        name = entry->abilityName;
        base = entry->requestedName.isEmpty() ? entry->abilityName : entry->requestedName;
        setActionButton(std::uint8_t(entry->target));
        setActionStyle(std::uint8_t(entry->styleIndex));
        setActionCostAdjust(entry->costAdjust);
    }
    const bool hadPrevious = !previousAbilityNames[1].isEmpty();
    const bool sameBase = hadPrevious && base == previousAbilityNames[1];
    if (!hadPrevious) {
        clearFlag(93);
        clearFlag(101);
    } else if (sameBase) {
        setFlag(93);
    }
    previousAbilityNames[0] = name;
    previousAbilityNames[1] = base;
    setChainedActionCount_(sameBase ? (getChainedActionCount() + 1) & 0xf : 1);
    currentBaseAbilityName = base;
    forcedAbilityName = base;

    FixedName current = name;
    db::BattleAbilityInfo record;
    if (record.assign(name) && record.getFlag(3)) {
        FixedName replacement{};
        if (findAutoAbilityReplacement(&replacement, name, actionTarget, 1) && !replacement.isEmpty())
            current = replacement;
    }
    currentAbilityName = current;
    clearFlag(10);
    clearFlag(11);
    clearFlag(68);
    if (actionTarget != lookAtHandle && actionTarget != handle()) {
        lookAtHandle = actionTarget;
        setLinkedHandle(actionTarget, false);
    }

    if (!record.assign(currentAbilityName)) record.assign(name);
    const std::int32_t keep = record.getKeepValue();
    if (!(isPlayerGroup() && specHandle.isBound() && std::int32_t(specHandle.getKeepVal()) >= keep))
        setKeepValue(keep);

    markActionRunning();
    setFlag(47);
    clearFlag(14);
    clearFlag(44);
    clearFlag(55);

    if ((motionWord >> 16 & 0xfu) != 0) {
        if (testFlag(35) == 0) setFlag(44);
        setActionState(stateNumber(S::ACTION_REQUEST), false);
        return true;
    }
    const bool turn = needsTurn(record, actionTarget, defaultFacingTolerance);
    const bool out = isOutOfReach(record, actionTarget);
    const bool hold = testFlag(66) != 0;
    if (!hold) {
        if (turn && !isEnemyGroup() && out) {
            setActionState(stateNumber(S::MOVE_TO_ACTION_POS_REQUEST), false);
            return true;
        }
        if (turn) {
            turnLimitMs = turnLimitFor(turnToTargetNow(actionTarget));
            setActionState(stateNumber(S::ROT_TO_TARGET), false);
            return false;
        }
        if (out) {
            setActionState(stateNumber(S::MOVE_TO_ACTION_POS_REQUEST), false);
            return true;
        }
    }
    if (testFlag(35) == 0) setFlag(44);
    setActionState(stateNumber(S::ACTION_REQUEST), false);
    return true;
}

// State 8: turning toward the target within its time limit.
bool BattleChara::updateRotToTarget_() {
    const bool quick = currentSpecName == FixedName::fromText("m212") || currentSpecName == FixedName::fromText("m417");
    const std::int32_t limit = quick ? kQuickTurnMs : turnLimitMs;
    if (const std::optional<bool> done = approachBroken_(&scene::api::StopObjectTurn, true)) return *done;
    const db::BattleAbilityInfo ability(currentAbilityName);
    if (needsTurn(ability, actionTarget, defaultFacingTolerance) && stateElapsedMs() <= limit) return false;
    if (sceneObjectHandle != -1) scene::api::StopObjectTurn(sceneObjectHandle);
    if (isOutOfReach(ability, actionTarget)) {
        setActionState(stateNumber(S::MOVE_TO_ACTION_POS_REQUEST), false);
        return true;
    }
    setStartRoute_(4);
    setActionState(stateNumber(S::ACTION_REQUEST), false);
    return true;
}

// State 9: the start of the approach (or of the step back when the target is too close).
bool BattleChara::updateMoveToActionPosRequest_() {
    if (isAirborneCode(battleServices().actorActionCode(sceneObjectHandle))) {
        stopAirMovement();
        return false;
    }
    clearActionMotionSlots();
    std::int32_t tooClose = 0;
    const std::int32_t travelMs = startApproach(currentAbilityName, actionTarget, &tooClose);
    if (tooClose != 0) {
        if (hasRoomToStepBack() && testFlag(69) == 0) {
            setActionState(stateNumber(S::BACK_STEP_TO_ACTION_POS_REQUEST), false);
            return true;
        }
    } else if (testFlag(70) == 0) {
        turnLimitMs = turnLimitFor(travelMs);
        setActionState(stateNumber(S::MOVE_TO_ACTION_POS), false);
        return false;
    }
    setStartRoute_(2);
    setActionState(stateNumber(S::ACTION_REQUEST), false);
    return true;
}

// State 10: moving until the target is in reach or the time runs out.
bool BattleChara::updateMoveToActionPos_() {
    BattleServices& services = battleServices();
    switch (services.actorActionCode(sceneObjectHandle)) {
        case 3: case 256: case 512: case 528: case 545: case 561: case 768: case 769: case 770:
            postActorCommand_(140, 2, 0);
            break;
        default:
            break;
    }
    if (const std::optional<bool> done = approachBroken_(&scene::api::StopObjectMove, true)) return *done;
    if (nextOutranksCurrent_()) {
        if (sceneObjectHandle != -1) scene::api::StopObjectMove(sceneObjectHandle);
        abilityQueue.cancelExecuting(1);
        setActionState(stateNumber(S::ACTION_END), false);
        return true;
    }
    const db::BattleAbilityInfo ability(currentAbilityName);
    if (!isOutOfReach(ability, actionTarget) || stateElapsedMs() > turnLimitMs) {
        setStartRoute_(2);
        setActionState(stateNumber(S::ACTION_REQUEST), false);
        return true;
    }
    if (testFlag(12) != 0 && testFlag(35) != 0 && testFlag(17) == 0) {
        setReactionMode(testFlag(11) != 0 ? 1 : 2);
        if (isInLockedMotion()) {
            if (sceneObjectHandle != -1) scene::api::StopObjectMove(sceneObjectHandle);
        } else {
            postMoveDirection_(Vector(-moveInput[0], 0.0f, moveInput[1] < 0.0f ? -1.0f : 1.0f, 0.0f), 1.0f);
        }
    } else if (testFlag(10) != 0 && sceneObjectHandle != -1) {
        // Straight on toward the target's actor, as the approach started.
        const BattleChara* target = actionTarget == -1 ? nullptr : BattleMain::getBattleChara(actionTarget);
        if (target != nullptr)
            scene::api::MoveObjectByDirection(sceneObjectHandle, Vector(0.0f, 0.0f, 1.0f, 1.0f),
                                              target->sceneObjectHandle, -1);
    }
    // Otherwise the move started in state 9 (backing away) carries on.
    return false;
}

// State 12: the step back to the action position, repeated until in reach or out of room.
bool BattleChara::updateBackStepToActionPos_() {
    if (stateElapsedMs() < 101 || !(isActorFree() || isCancellable())) return false;
    if (const std::optional<bool> done = approachBroken_(&scene::api::StopObjectMove, false)) return *done;
    const db::BattleAbilityInfo ability(currentAbilityName);
    if (!isOutOfReach(ability, actionTarget) || !hasRoomToStepBack()) {
        setStartRoute_(3);
        setActionState(stateNumber(S::ACTION_REQUEST), false);
        return true;
    }
    setActionState(stateNumber(S::BACK_STEP_TO_ACTION_POS_REQUEST), false);
    return true;
}

}  // namespace vireo::battle
