// The states that start and run an ability once the character stands ready: its start, its
// motion, the jump version, the end with the chain or the step back, and the jump's end.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/battle/chara/BattleCharaMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::battle {

namespace {

// Runs an ability from its request until the character goes idle, steps back or moves to the next
// one, with one method per state. updateActionRequest_ chooses between starting, jumping, landing,
// approaching and dropping it, and startAbility_ settles the last replacements and enters state
// 14, or 15 for a jump. These wait until the motion may end and hand over to updateActionEnd_,
// which chains on, waits in state 17 for a landing or ends the action. The states share
// currentAbilityName, actionTarget, the ability queue and numbered flags, so a flag set in one is
// often used up in another.
constexpr std::uint32_t kRolePlanner = 19;
// Compared with <=, so the wait is over from 300 ms on.
constexpr std::int32_t kLandingWaitMs = 299;
// Compared with >, so the cost falls due from 500 ms on.
constexpr std::int32_t kGuardCostMs = 499;
constexpr std::int32_t kFallStopMs = 30;
// Bits 16 to 19 of motionWord. While they are not 0, updateActionEnd_ goes to the landing state
// and not to idle.
constexpr std::uint32_t kAirChainMask = 0x000f0000u;

// Live means that the handle leads to a character. Death is not tested here, so callers that care
// ask isDead() themselves.
BattleChara* liveChara(std::int32_t handle) {
    return handle == -1 ? nullptr : BattleMain::getBattleChara(handle);
}

bool isJumpCode(std::int32_t code) { return code >= 259 && code <= 263; }

// Codes 259 and 262 are jump codes but not airborne ones, so in them the landing wait can run
// down. Codes 544 and 560 are airborne without being jump codes.
bool isAirborneCode(std::int32_t code) {
    return code == 260 || code == 261 || code == 263 || code == 544 || code == 560;
}

}  // namespace

// ---- Operations the action states share with other callers. ----

void BattleChara::beginTimeStop() {
    // Flag 104 lets each character hold one time stop, so repeated calls do not start it twice and
    // endTimeStop ends just the one this character began.
    if (testFlag(104) != 0) return;
    if (BattleMain* battle = BattleMain::instance()) battle->startTimeStop();
    setFlag(104);
}

void BattleChara::endTimeStop() {
    if (testFlag(104) == 0) return;
    if (BattleMain* battle = BattleMain::instance()) battle->endTimeStop();
    clearFlag(104);
}

// Returns 0 without a battle or a target, and for a dead target unless forced. The action states
// take 0 to mean the execution was not registered and then cancel the character's camera arts if
// flag 35 is set.
std::int32_t BattleChara::registerExecution(bool force) {
    BattleChara* target = liveChara(actionTarget);
    BattleMain* battle = BattleMain::instance();
    if (target == nullptr || battle == nullptr || (!force && target->isDead())) return 0;
    return battle->registerExecution(currentAbilityName, handle());
}

// Not a plain query: on success it stores the motion slots findChainLink chose for the next
// ability. Only the first reservation is looked at, and on failure the old slots stay.
bool BattleChara::hasFollowUp_() {
    if (abilityQueue.reserved.count == 0) return false;
    std::int32_t actionSlot = -1, reactionSlot = -1;
    if (findChainLink(abilityQueue.getReservedAbilityName(0), &actionSlot, &reactionSlot) == 0) return false;
    actionMotionSlot = std::int8_t(actionSlot);
    reactionMotionSlot = std::int8_t(reactionSlot);
    return true;
}

// Decides whether to step away from the target once the action is over. After a jump the checks on
// the last ability are left out.
bool BattleChara::wantsStepBack_(bool afterJump) const {
    if (battleFlag(57) || sceneObjectHandle == -1 || !battleServices().actorHasMotion(sceneObjectHandle, "back1"))
        return false;
    // This ability steps back at once, without the checks on statuses, queue, distance and room
    // that follow.
    if (!afterJump && lastAbilityName == FixedName::fromText("c000_at900_00")) return true;
    if (isPlayerSideRetired() || statusActive(26) || statusActive(52) || abilityQueue.getEntryCount() > 0)
        return false;
    if (!afterJump) {
        const db::BattleAbilityInfo last(lastAbilityName);
        if (last.isBound() && last.isNoBackStep()) return false;
    }
    const std::int32_t fallback = getTargetHandle();
    const BattleChara* f = liveChara(fallback);
    if (f == nullptr || f == this) return false;
    // A player's character keeps the distance its target asks for, any other character its own.
    // The gap must be smaller than that; an equal one needs no step.
    const float reach = isPlayerGroup() ? f->stepBackDistance() : stepBackDistance();
    return horizontalGapTo(fallback, 0) < reach && hasRoomToStepBack();
}

// ---- State 13: the start of the ability or of its jump version. ----

bool BattleChara::updateActionRequest_() {
    // Called until the ability can start. Most of it chooses a Go value; the end acts on that
    // choice. currentAbilityName may change while choosing only when the alternative starts right
    // away, and a jump's name is kept aside until the start is certain.
    BattleServices& services = battleServices();
    const std::int32_t object = sceneObjectHandle;
    if (testFlag(173) != 0) return false;
    const std::int32_t code = services.actorActionCode(object);
    // A finished action 263 is turned into 262 first, and the choice waits for a later call.
    if (code == 263 && services.actorActionDone(object)) {
        postActorCommand_(140, 262, 0);
        postActorCommand_(109, 0, 0);
        postActorCommand_(115, 0, 0);
        resetMotionChannels_(false);
        return false;
    }
    // After a refused jump, flag 96 holds the start back until action 262 can be cancelled.
    if (code == 262 && testFlag(96) != 0 && !isCancellable()) return false;
    clearFlag(14);
    const BattleChara* target = liveChara(actionTarget);
    const bool targetInBlast = target != nullptr && target->getBattleState() == stateNumber(S::BLAST);
    const bool settled = isActorSettled();
    const db::BattleAbilityInfo ability(currentAbilityName);
    if (!ability.isBound()) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "開始するアビリティ<%.16s>がありません",
                         currentAbilityName.chars);
        cancelAllNoExecuteAbility(6);
        setActionState(stateNumber(S::ACTION_END), false);
        return true;
    }

    // Entry 0 is the alternative for a settled character, entry 1 the one for a character in the
    // air.
    const FixedName alternative = ability.getReplaceAbility(settled ? 0 : 1);
    bool wanted = false;
    if (!alternative.isEmpty() && ability.getJumpAttackType() == 0) {
        Vector point, own;
        getApproachPoint(&point, ability, actionTarget, 0.4f);
        getPosition(&own);
        // The alternative is wanted when the target point is out of vertical reach. From the
        // ground the point must also be no lower than the character: standing at height 0, a point
        // at 4 out of reach qualifies and one at -4 does not.
        wanted = !isInVerticalReach(point, ability, actionTarget) && (!settled || point.y >= own.y);
    }

    enum class Go { kStart, kJump, kLand, kDrop, kApproach, kWait };
    Go go = Go::kStart;
    FixedName jumpName{};
    if (!settled || wanted) {
        db::BattleAbilityInfo alt;
        const bool haveAlt = !alternative.isEmpty() && alt.assign(alternative);
        if (!alternative.isEmpty() && !haveAlt)
            reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "リプレイスアビリティ<%.16s>が見つかりません",
                             alternative.chars);
        bool usable = false;
        const std::uint32_t jumpType = haveAlt ? alt.getJumpAttackType() : 0;
        // An alternative of type 0 or 2 does not start out of a jump, so a character in one lands
        // first. Otherwise it takes over at once if the target is in its reach.
        if (haveAlt && (jumpType == 0 || jumpType == 2)) {
            if (isJumpCode(code)) {
                go = Go::kLand;
                usable = true;
            } else if (isTargetInReach(alt, actionTarget, false)) {
                currentAbilityName = alternative;
                usable = true;
            }
        } else if (haveAlt && jumpType == 1) {
            usable = true;
            if (settled) {
                go = Go::kJump;
            } else if (testFlag(96) != 0) {
                // The jump was already refused on an earlier call, so the checks are not made
                // again and the character keeps landing.
                go = Go::kLand;
            } else {
                Vector point, own;
                getApproachPoint(&point, alt, actionTarget, 0.4f);
                getPosition(&own);
                bool refused = false;
                if (target != nullptr) {
                    Vector at;
                    target->getPosition(&at);
                    const float ground = BattleMain::instance() != nullptr ? BattleMain::instance()->groundLevel() : 0.0f;
                    // The flier threshold is the battle's; without it no target flies high.
                    if (own.y - ground < 2.5f && at.y - ground < 1.5f && target->standsOnGround()) point.y -= 3.0f;
                    const std::int32_t ts = target->getBattleState();
                    // No further jump at a target in SLAM, or in BLAST while it has an aggressive
                    // partner.
                    refused = ts == stateNumber(S::SLAM) ||
                              (ts == stateNumber(S::BLAST) && target->aggressivePartner != -1);
                    if (!refused && alt.getYRangeCheckType() == 1)
                        refused = !(point.y - own.y < 2.0f * services.actorHalfHeight(object) * 2.0f);
                    if (!refused)
                        refused = !(isTargetInReach(alt, actionTarget, false) || own.y <= at.y ||
                                    target->testFlag(123) != 0);
                }
                // updateActionEnd_ sets flag 121 when the action ended on a new target, so the
                // character comes down before attacking that one.
                if (testFlag(121) != 0) refused = true;
                if (refused) {
                    setFlag(96);
                    go = Go::kLand;
                } else {
                    go = Go::kJump;
                }
            }
            if (go == Go::kJump) jumpName = alternative;
        }
        // No alternative can be used, so the original ability has to work from where the character
        // is.
        if (!usable) {
            if (!isJumpCode(code)) {
                if (!settled) sendCameraEvent_(11);
                motionWord &= ~kAirChainMask;
                if (!isTargetableBy(actionTarget)) {
                    go = Go::kDrop;
                } else if (previousBattleState != stateNumber(S::MOVE_TO_ACTION_POS_REQUEST) &&
                           isOutOfReach(ability, actionTarget)) {
                    clearFlag(55);
                    go = Go::kApproach;
                } else if (targetInBlast) {
                    Vector point;
                    getApproachPoint(&point, ability, actionTarget, 1.0f);
                    if (!isInVerticalReach(point, ability, actionTarget)) {
                        // Flag 55 stops the character once and not on each call it waits for the
                        // target to come within vertical reach.
                        if (testFlag(55) == 0) {
                            stopMoving();
                            setFlag(55);
                        }
                        go = Go::kWait;
                    }
                }
            } else if (!settled) {
                go = Go::kLand;
            }
        }
    }

    if (go == Go::kLand) {
        const bool airborne = isAirborneCode(code) || !standsOnGround();
        if (airborne) {
            // Flag 68 sends the stop commands once for the whole descent.
            if (testFlag(68) == 0) {
                const float stop[7] = {};
                if (object != -1 && services.actorPlacementKind(object) != 2) {
                    scene::api::PostCommand114(object, stop);
                    scene::api::PostCommand113(object);
                }
                sendCameraEvent_(11);
                setFlag(68);
            }
            // Renewed on each airborne call, so the landing wait counts from the last moment in
            // the air.
            landingStamp = battleTimeNow();
            return false;
        }
        if (battleTimeNow() - landingStamp <= kLandingWaitMs) return false;
        sendCameraEvent_(11);
        motionWord &= ~kAirChainMask;
        clearFlag(68);
        // The fall may have carried the character away from its target, so the distance is checked
        // again before the start.
        if (previousBattleState != stateNumber(S::MOVE_TO_ACTION_POS_REQUEST) && isOutOfReach(ability, actionTarget)) {
            clearFlag(55);
            go = Go::kApproach;
        } else {
            go = Go::kStart;
        }
    }
    if (go == Go::kWait) return false;
    if (go == Go::kApproach) {
        setActionState(stateNumber(S::MOVE_TO_ACTION_POS_REQUEST), false);
        return true;
    }
    // The queue may have been emptied while this state waited. With nothing executing and flag 27
    // clear there is nothing left to start.
    if (abilityQueue.getExecutingCount() == 0 && testFlag(27) == 0) {
        cancelAllNoExecuteAbility(1);
        if (testFlag(0) != 0)
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour, "アクションキャンセル(1)\n");
        setActionState(stateNumber(S::ACTION_END), false);
        return true;
    }
    // The target is checked again for all remaining choices, since the branches above test it on
    // one path only.
    if (go == Go::kDrop || !isTargetableBy(actionTarget)) {
        cancelAllNoExecuteAbility(6);
        if (testFlag(0) != 0)
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour, "アクションキャンセル(2)\n");
        setActionState(stateNumber(S::ACTION_END), false);
        return true;
    }
    if (go == Go::kJump) currentAbilityName = jumpName;
    return startAbility_(go == Go::kJump);
}

// Applies the replacement rules in a fixed order, then executes what is left. The record is read
// again after each replacement, so a later rule judges the new ability and not the one first asked
// for.
bool BattleChara::startAbility_(bool jump) {
    db::BattleAbilityInfo record(currentAbilityName);
    FixedName replacement{};
    if (record.isBound() && getReplacementAbility(&replacement, record, 2)) {
        currentAbilityName = replacement;
        // Marks that this replacement was used. From then on findChainLink and updateActionEnd_
        // accept only a continuation of an extended chain.
        setFlag(65);
        record.assign(currentAbilityName);
    }
    if (isPlayerGroup() && record.isBound()) {
        std::int32_t row = -1;
        // A style of 255 stands for none and is passed on as -1.
        if (findConditionalReplacement(&replacement, &row, record, actionStyle == 255 ? -1 : actionStyle,
                                       actionButton, false)) {
            const std::int32_t type = abilityReplaceRowType(row);
            // A type 10 row is found but not applied here. As the search stops at the first match,
            // it also keeps rows behind it from being used.
            if (type != 10) {
                currentAbilityName = replacement;
                if (type == 5) setFlag(161);
                record.assign(currentAbilityName);
            }
        }
    }
    if (record.isBound() && record.getFlag(3) &&
        findAutoAbilityReplacement(&replacement, currentAbilityName, actionTarget, 1) && !replacement.isEmpty()) {
        currentAbilityName = replacement;
        record.assign(currentAbilityName);
    }
    if ((positionWord >> 16 & 0xfu) != 15 && record.isBound() && getReplacementAbility(&replacement, record, 3)) {
        currentAbilityName = replacement;
        record.assign(currentAbilityName);
    }
    std::int32_t keep = record.isBound() ? record.getKeepValue() : 0;
    // The larger of the ability's and the character's own value counts: 40 and 60 give 60. At 100
    // or more, seals do not interrupt the ability.
    if (isPlayerGroup() && specHandle.isBound() && std::int32_t(specHandle.getKeepVal()) > keep)
        keep = std::int32_t(specHandle.getKeepVal());
    setKeepValue(keep);
    const std::int32_t object = sceneObjectHandle;
    // Without the jump motion the base ability is started in its ordinary form, so state 15 is not
    // entered with a motion the actor lacks.
    if (jump && (object == -1 || !battleServices().actorHasMotion(object, "jump1_0"))) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner,
                         "ジャンプモーションの無いキャラ<%.16s>がジャンプ攻撃<%.16s>を試みました。<%.16s>に戻します。",
                         currentSpecName.chars, currentAbilityName.chars, currentBaseAbilityName.chars);
        jump = false;
        currentAbilityName = currentBaseAbilityName;
    }
    executeAbility(currentAbilityName, actionTarget, testFlag(44) == 0, testFlag(27) != 0, false);
    clearFlag(47);
    if (testFlag(38) != 0) setTrackedName(FixedName{});
    // The start counter counts every start; the chained count is the choice's.
    motionWord += 1u << 24;
    lastStartedBaseName = currentBaseAbilityName;
    BattleMain* battle = BattleMain::instance();
    if (jump) {
        sendCameraEvent_(10);
        // A jump holds the motion's camera events back; updateJumpAttackAction_ sets flag 43 again
        // once the target comes into reach.
        clearFlag(43);
        const bool airborne = !isActorSettled();
        // Already in the air, the execution is registered now. A jump from the ground sets the
        // chained count to 1 and registers when it reaches the target.
        if (airborne) {
            if (registerExecution(false) == 0 && testFlag(35) != 0) cancelOwnCamArts();
        } else {
            setChainedActionCount_(1);
        }
        setActionState(stateNumber(S::JUMP_ATTACK_ACTION), false);
        return false;
    }
    if (registerExecution(false) == 0 && testFlag(35) != 0) cancelOwnCamArts();
    startedStyleIndex = battle != nullptr ? battle->currentStyle : -1;
    setFlag(43);
    setActionState(stateNumber(S::ACTION), false);
    return false;
}

// Flag 43, set when the ability starts, sends the motion's camera events once, on its first frame.
void BattleChara::sendMotionStartCameraEvents_() {
    if (testFlag(43) == 0) return;
    sendCameraEvent_(2);
    if (testFlag(35) == 0) sendCameraEvent_(3);
    clearFlag(43);
}

// ---- State 14: the ability's motion. ----

bool BattleChara::updateActionMotion_() {
    // Watches the running motion and moves to state 16 once something allows it to end.
    // Interruption by a seal comes first, then a stronger next ability, then the waits.
    BattleServices& services = battleServices();
    const std::int32_t object = sceneObjectHandle;
    sendMotionStartCameraEvents_();
    if (!(testFlag(1) != 0 && testFlag(153) != 0)) {
        // Pays the cost once, after the ability has been held with flag 58 for 500 ms. Flag 14
        // remembers the payment and is cleared before the next start.
        if (testFlag(14) == 0 && testFlag(58) != 0 && battleTimeNow() - abilityStartStamp > kGuardCostMs) {
            setFlag(14);
            payAbilityCost(false);
        }
    }
    // Asked on each call even if the motion cannot end yet, because it also sets the motion slots
    // for the next ability.
    const bool followUp = hasFollowUp_();
    if (!isCancellable() || testFlag(122) != 0) {
        if (isAbilityInterruptedByName(currentAbilityName)) {
            chooseDamageReaction();
            return false;
        }
    }
    const bool cancellable = isCancellable();
    // Read once into a variable because the call uses up flag 116.
    const bool breakEnd = isBreakEndReady();
    // Its motion ended with the technique stack back at the depth the action expects.
    const std::int32_t code = services.actorActionCode(object);
    // Action 770 works on top of its own stack entries, so motion slot 0 expects depth 1 and slot
    // 1 depth 2. Other actions expect an empty stack.
    const std::int32_t depth = code == 770 ? services.actorMotionSlot(object, 0) + 1 : 0;
    const bool motionEnded = services.actorMotionEnded(object) && services.actorTechniqueStackDepth(object) == depth;
    if (testFlag(122) != 0) return false;
    if (testFlag(153) != 0 && testFlag(157) != 0 && testFlag(158) == 0) {
        endContinuousAbility();
        return false;
    }
    // A stronger next ability skips all the waits below, so the actor's movement and camera arts
    // have to be stopped here.
    if (nextOutranksCurrent_()) {
        setFlag(160);
        stopMovingAndTurning();
        cancelOwnCamArts();
    } else {
        // Only one wait applies, in this order: the scene id while flag 140 is set, the minimum
        // time under flag 80, else the actor itself. The first two are not cut short by a
        // follow-up; the last ends when the actor is free or any of the four reasons holds.
        if (testFlag(140) != 0) {
            if (services.sceneKnowsId(waitedSceneId)) return false;
        } else if (testFlag(80) != 0) {
            if (stateElapsedMs() < minActionMs) return false;
        } else if (!isActorFree() && !(followUp || cancellable || breakEnd || motionEnded)) {
            return false;
        }
        if (testFlag(158) == 0 && testFlag(153) == 0 && testFlag(111) == 0 && testFlag(0) != 0)
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour,
                             "アクションキャンセル(3)(%d,%d,%d,%d / %d,%d,%d,%d,%d)\n", int(followUp),
                             int(cancellable), int(breakEnd), int(motionEnded), int(services.actorActionCode(object)),
                             int(isActorFree()), int(testFlag(80)), int(stateElapsedMs()), int(minActionMs));
        // The scene has let the id go: it is forgotten.
        if (testFlag(140) != 0) waitedSceneId = 0;
        // With flags 1 and 153 the forced ability runs from here and state 16 is not entered.
        if (testFlag(1) != 0 && testFlag(153) != 0) {
            executeForcedAbility();
            return false;
        }
    }
    setActionState(stateNumber(S::ACTION_END), false);
    return true;
}

// ---- State 15: the jump ability's motion. ----

bool BattleChara::updateJumpAttackAction_() {
    // Follows the jump until it lands, becomes free or gets a follow-up, and delivers the attack
    // on the way when the target comes into reach.
    BattleServices& services = battleServices();
    const std::int32_t object = sceneObjectHandle;
    sendMotionStartCameraEvents_();
    const db::BattleAbilityInfo ability(currentAbilityName);
    if (ability.isBound() && ((testFlag(63) != 0 && ability.isTargetPain()) || (testFlag(64) != 0 && ability.isTargetFoge())) &&
        testFlag(169) == 0 && testFlag(120) == 0 && getKeepValue() < 100) {
        // A sealed ability in mid-air turns into a launch, so the character falls out of the jump
        // and does not finish the attack.
        if (airLaunch(1.0f, 0.5f, 0, Vector(0.0f, 0.0f, 0.0f, 0.0f), false, false, 0.0f, 1.0f) != 0) enterLaunched(false);
        return false;
    }
    const std::int32_t code = services.actorActionCode(object);
    bool landed = false;
    // An actor with no action at all has no landing to wait for. It counts as landed, or the state
    // would never end.
    if (code == 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "ジャンプアクション着地スキップ");
        landed = true;
    } else if (code == 261 || code == 262) {
        landed = true;
    } else if (code == 263 && services.actorActionDone(object) && testFlag(111) != 0 && isCancellable()) {
        postActorCommand_(140, 262, 0);
        postActorCommand_(109, 0, 0);
        postActorCommand_(115, 0, 0);
        resetMotionChannels_(false);
        landed = true;
    }
    if (!landed && !isActorFree() && !hasFollowUp_() && testFlag(80) == 0) {
        // Action 260 lasting over 30 ms with the target in reach is the moment of attack: the
        // movement is replaced, the character is placed at the target, and the execution
        // registered that startAbility_ put off for a jump from the ground.
        if (code == 260 && stateElapsedMs() > kFallStopMs && ability.isBound() &&
            isTargetInReach(ability, actionTarget, false)) {
            const db::BattleConstants constants;
            const float speed = currentAbilityName == FixedName::fromText("c000_at910_00") ? 10.0f : 3.0f;
            const float stop[7] = {0.0f, 0.01f, speed, constants.getAirAtkGUp(), constants.getAirAtkGDown(), 0.0f, 0.0f};
            if (object != -1) {
                scene::api::PostCommand114(object, stop);
                scene::api::PostCommand113(object);
            }
            if (const BattleMain* battle = BattleMain::instance()) startedStyleIndex = battle->currentStyle;
            postActorCommand_(145, 0x80004, 0);
            placeAtTargetPoint(ability, actionTarget);
            if (registerExecution(false) == 0 && testFlag(35) != 0) cancelOwnCamArts();
            sendCameraEvent_(2);
            playAbilitySound(ability, actionTarget);
            setFlag(43);
        }
        // A queued ability keeps the air movement going so that it can follow on.
        if (abilityQueue.getEntryCount() > 0) return false;
        if (isCancellable()) stopAirMovement();
        return false;
    }
    // Entries left over from the jump are cleared. updateActionMotion_ compares the stack depth
    // with an expected value, so leftovers would keep it from seeing a motion end.
    if (services.actorTechniqueStackDepth(object) != 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour, "技アクションスタッククリア<%.16s>\n",
                         currentSpecName.chars);
        services.clearActorTechniqueStack(object);
    }
    if (testFlag(111) == 0 && testFlag(0) != 0)
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour, "アクションキャンセル(4)\n");
    setActionState(stateNumber(S::ACTION_END), false);
    return true;
}

// ---- State 16: the chain to the next ability, or the end of the action. ----

bool BattleChara::updateActionEnd_() {
    // Picks what follows the action: the revenge ability, the next reserved one, the landing, a
    // step back or idle. The target is renewed first, since each of these choices depends on it.
    BattleMain* battle = BattleMain::instance();
    const bool retire = isPlayerSideRetired();
    actionEndStamp = battleTimeNow();
    BattleChara* target = liveChara(actionTarget);
    if (testFlag(23) != 0) {
        // The event is left out, and the camera arts cancelled, when the target died by someone
        // else's hand.
        if (target == nullptr || !target->isDead() || target->lastAttacker == handle())
            sendCameraEvent_(20);
        else
            cancelOwnCamArts();
    }
    bool newTarget = false;
    if (!isTargetableBy(actionTarget)) {
        // When the target can no longer be attacked, the character with flag 0 takes the battle's
        // chosen target and others their own. Battle flag 26 prevents the switch.
        if (isGroup0AndNotKind19()) {
            const std::int32_t next =
                testFlag(0) != 0 ? (battle != nullptr ? battle->targetHandle : -1) : getTargetHandle();
            if (liveChara(next) != nullptr && !battleFlag(26)) {
                setActionTarget(next);
                setFlag(118);
                if (testFlag(0) != 0 && battle != nullptr) battle->announceTarget(next);
                sendCameraEvent_(21);
                newTarget = true;
            }
        }
        const std::int32_t fallback = getTargetHandle();
        if (isTargetableBy(fallback)) turnToward(fallback);
    }
    if (newTarget)
        setFlag(121);
    else
        clearFlag(121);
    if (testFlag(100) != 0 && !battleFlag(26)) {
        postActorCommand_(146, 20, 0);
        clearFlag(100);
    }
    if (testFlag(58) != 0) leaveGuardStance(0);
    clearFlag(158);
    clearFlag(47);
    stopChannel();
    clearFlag(160);

    // A request noted during the action is queued only if nothing else is waiting. Its id word
    // holds two values: 0x0203 is passed on as 3 and 2.
    if (abilityQueue.getEntryCount() == 0 && frameRequest[0] != 0) {
        FixedName requested{};
        std::memcpy(requested.chars, frameRequest, sizeof frameRequest);
        pushAbility(requested, frameRequestWord, frameRequestId & 0xff, frameRequestId >> 8, -1, false, 0, -1);
    }

    const bool targetValid = liveChara(actionTarget) != nullptr;
    const bool exchangeHolds = testFlag(148) != 0 && battle != nullptr && battle->isExchangeSlotEmpty();
    const FixedName next = abilityQueue.getReservedAbilityName(0);
    // The chain stops with nothing reserved, no target, a retired player side or an empty exchange
    // slot under flag 148. With flag 65 set it also stops unless the next ability continues an
    // extended chain.
    const bool ends = abilityQueue.reserved.count == 0 || !targetValid || retire ||
                      (testFlag(65) != 0 && isChainContinuation(next, getChainedActionCount()) == 0) || exchangeHolds;
    // Comes before the ordinary chain, so a new target can be answered with the revenge ability
    // even when another one is reserved.
    if (newTarget && targetValid && shouldRestartReserved() && !retire && testFlag(65) == 0 && !exchangeHolds &&
        !revengeAbilityName.isEmpty()) {
        setActionState(stateNumber(S::TO_REVENGE_ACTION), false);
        return true;
    }
    if (!ends) {
        sendCameraEvent_(4);
        clearFlag(35);
        // Has to follow the decision above, which still reads it. The next ability then starts
        // with normal chain rules.
        clearFlag(65);
        setStartRoute_(5);
        setActionState(stateNumber(S::TO_ACTION), false);
        return true;
    }
    if (testFlag(27) == 0) abilityQueue.cancelExecuting(1);
    if (targetValid && retire)
        cancelAllNoExecuteAbility(7);
    else if (!targetValid)
        cancelAllNoExecuteAbility(6);
    setFlag(39);
    setReactionMode(0);
    // An action that ended in the air is not over yet; state 17 waits for the ground and decides
    // on the step back there.
    if ((motionWord & kAirChainMask) != 0) {
        stopAirMovement();
        sendCameraEvent_(11);
        endActionState();
        setActionState(stateNumber(S::WAIT_JUMP_ATTACK_END), false);
        return false;
    }
    sendCameraEvent_(4);
    if (sceneObjectHandle != -1) scene::api::SetObjectVisible(sceneObjectHandle, true);
    // Asked before the AI is told, because a queued ability rules the step out and the answer
    // should not depend on what the AI does in that call.
    const bool stepBack = wantsStepBack_(false);
    ai.onActionEnded();
    if (stepBack) {
        setActionState(stateNumber(S::BACK_STEP_REQUEST), false);
        return true;
    }
    const std::int32_t fallback = getTargetHandle();
    if (fallback != handle() && isTargetableBy(fallback)) turnToward(fallback);
    endActionState();
    setActionState(stateNumber(S::IDLE), false);
    return false;
}

// ---- State 17: the landing after a jump attack. ----

bool BattleChara::updateWaitJumpAttackEnd_() {
    // Waits for the landing and then ends the action as state 16 does on the ground, unless a new
    // ability can start first.
    BattleServices& services = battleServices();
    const std::int32_t object = sceneObjectHandle;
    switch (services.actorActionCode(object)) {
        case 261:
            // During action 261 a new ability may still begin, which skips the rest of the
            // landing.
            if (!canStartAbility()) return false;
            setFlag(6);
            prepareAbilityStart();
            setActionState(stateNumber(S::TO_ACTION), false);
            return true;
        case 262: {
            // Flag 24 sends the landing's camera event once, however many calls the action takes
            // to become cancellable.
            if (testFlag(24) == 0) {
                sendCameraEvent_(11);
                setFlag(24);
            }
            if (!isCancellable()) return false;
            std::int32_t heldMs = 0;
            if (services.actorHeld(object, &heldMs)) postActorCommand_(140, 0, 1);
            break;
        }
        case 263:
            // The finished action is changed to 262 and this state stays, so a later call goes
            // through the landing case above.
            if (!services.actorActionDone(object)) return false;
            postActorCommand_(140, 262, 0);
            postActorCommand_(109, 0, 0);
            postActorCommand_(115, 0, 0);
            resetMotionChannels_(false);
            return false;
        default:
            break;
    }
    // Cleared for the next landing, whose camera event would otherwise be left out.
    clearFlag(24);
    sendCameraEvent_(4);
    ai.onActionEnded();
    returnToIdle(false);
    if (wantsStepBack_(true)) {
        setActionState(stateNumber(S::BACK_STEP_REQUEST), false);
        return false;
    }
    const std::int32_t fallback = getTargetHandle();
    if (fallback != handle() && liveChara(fallback) != nullptr && !isTargetableBy(fallback)) turnToward(fallback);
    endActionState();
    setActionState(stateNumber(S::IDLE), false);
    return false;
}

}  // namespace vireo::battle
