// The action update of a battle character: once per battle frame a step of the state machine
// over its action state. Every wait compares a stamp with the battle clock; the scene actor is
// driven by posted commands the battle never waits for and observed through its action code.
// This file holds the dispatcher, the standby, back-step and reaction states and everything
// from death to the end of the battle.
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/battle/chara/BattleCharaMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cmath>

namespace vireo::battle {

namespace {

constexpr const char* kCall = "BattleChara::updateAction";
// A state may pass to the next at once; a broken chain of such passes cannot loop forever.
constexpr std::int32_t kMostPassesPerFrame = 8;
// When this runs out, STATE_COMEBACK_WAIT goes on as if the character had arrived.
constexpr std::int32_t kComebackTimeoutMs = 5000;
constexpr std::int32_t kStandbyCamArtsMs = 3000;

// Indexed by state number, so the order must follow the state enum exactly: setJoined's literal 44
// reads STATE_ON_APPEAR here. A name put in the middle would shift all the later ones.
const char* const kStateNames[kBattleCharaStateCount] = {
    "IDLE",
    "IDLE_MOVE",
    "DASH_FRONT_REQUEST",
    "DASH_FRONT",
    "BACK_STEP_REQUEST",
    "BACK_STEP",
    "TO_ACTION",
    "TO_REVENGE_ACTION",
    "ROT_TO_TARGET",
    "MOVE_TO_ACTION_POS_REQUEST",
    "MOVE_TO_ACTION_POS",
    "BACK_STEP_TO_ACTION_POS_REQUEST",
    "BACK_STEP_TO_ACTION_POS",
    "ACTION_REQUEST",
    "ACTION",
    "JUMP_ATTACK_ACTION",
    "ACTION_END",
    "WAIT_JUMP_ATTACK_END",
    "DEAD",
    "DAMAGE",
    "HARD_DAMAGE",
    "SLAM",
    "SLAM_DOWN",
    "BLAST",
    "BLAST_DOWN",
    "MOVE_TO_FORMATION_LOC_REQUEST",
    "MOVE_TO_FORMATION",
    "DODGE_ACTION",
    "COUNTER_ACTION",
    "FORCE_ACTION_INIT",
    "FORCE_ACTION",
    "RETIRE_REQUEST",
    "RETIRE_WAIT",
    "RETIRE",
    "BATTLE_END_WAIT",
    "BATTLE_END_ACTION",
    "BATTLE_END",
    "ROLE_CHANGE",
    "RETIRE_ABILITY",
    "STATE_COMEBACK_START",
    "STATE_COMEBACK_WAIT",
    "STATE_COMEBACK_END",
    "STATE_RAISE",
    "STATE_ON_EVENT",
    "STATE_ON_APPEAR",
    "BREAK",
};

}  // namespace

const char* battleCharaStateName(std::int32_t state) {
    // The -1 that setJoined sets when a character leaves the battle is out of range and reads "?",
    // so this can go straight into a log line.
    return state >= 0 && state < kBattleCharaStateCount ? kStateNames[state] : "?";
}

// ---- Actor commands and tests. ----

void BattleChara::postActorCommand_(std::int32_t number, std::int32_t a, std::int32_t b) const {
    // Without a scene object the command is dropped in silence, so callers can post without
    // testing the handle themselves.
    if (sceneObjectHandle == -1) return;
    scene::api::PostCommand(sceneObjectHandle, number, kCall, a, b);
}

// The short form of PostCommand used above carries two integers, so a float needs the full command
// record.
void BattleChara::postActorReal_(std::int32_t number, float value) const {
    if (sceneObjectHandle == -1) return;
    scene::SceneApiCall command;
    command.object = sceneObjectHandle;
    command.number = number;
    command.call = kCall;
    command.reals[0] = value;
    scene::api::PostCommand(command);
}

// These codes are the ones the states read back through actorActionCode: updateBlast_ posts 561
// here and moves on once a later frame reads 561.
void BattleChara::setActorAction_(std::int32_t code) const {
    postActorCommand_(67, code, 0);
}

// True is not for the dead alone: updateSlam_ and updateBlast_ also pass it for the living while
// the actor's action is not yet done, and RETIRE_REQUEST passes it too. liftToGround_ sets the
// channels back with false.
void BattleChara::resetMotionChannels_(bool dead) const {
    if (dead) {
        postActorCommand_(44, 1, 0);
        postActorCommand_(43, 0, 1);
    } else {
        postActorCommand_(44, 0, 0);
        postActorCommand_(43, 1, 1);
    }
}

void BattleChara::stopMovingAndTurning() const {
    if (sceneObjectHandle == -1) return;
    scene::api::StopObjectMove(sceneObjectHandle);
    scene::api::StopObjectTurn(sceneObjectHandle);
}

bool BattleChara::isActorFree() const {
    BattleServices& s = battleServices();
    const std::int32_t code = s.actorActionCode(sceneObjectHandle);
    return code == 0 || code == 2 || s.actorActionEnded(sceneObjectHandle);
}

// With no scene object there is no landing to wait for, so the answer is true and
// updateForceAction_ can go back to IDLE.
bool BattleChara::isActorSettled() const {
    if (sceneObjectHandle == -1) return true;
    BattleServices& s = battleServices();
    return s.actorActionDone(sceneObjectHandle) && s.actorOnGround(sceneObjectHandle);
}

// The answer rests on the target alone and not on this character; -1 and a handle that finds no
// character give false.
bool BattleChara::isTargetableBy(std::int32_t target) const {
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    if (t == nullptr || t->isDead() || !t->isSelectableTarget(false, true)) return false;
    return true;
}

// Battle flag 54 holds back ability starts except for characters with flag 104. Past that, a start
// needs both a reserved ability and an action target.
bool BattleChara::canStartAbility() const {
    if (battleFlag(54) && testFlag(104) == 0) return false;
    return abilityQueue.reserved.count > 0 && actionTarget != -1;
}

// False means either not below the ground or no battle or matrix to judge by. In the second case
// level is not written, which is why callers give it a value first.
bool BattleChara::belowGround_(float* level) const {
    const BattleMain* battle = BattleMain::instance();
    Matrix44 m;
    if (battle == nullptr || !battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) return false;
    *level = battle->groundLevel();
    return m.row[3].y < *level;
}

// Returns true only if it moved the character, and updateBlast_ uses that as its ground test. Just
// the height changes: at y -0.4 with the ground at 0 the character goes to y 0, with x, z and
// facing kept. Movement is then stopped and the channels reset. The second matrix read repeats one
// that has just succeeded, so its result is not tested.
bool BattleChara::liftToGround_() {
    float level = 0.0f;
    if (!belowGround_(&level)) return false;
    BattleServices& s = battleServices();
    Matrix44 m;
    s.sceneMatrix(sceneObjectHandle, -1, &m);
    m.row[3].y = level;
    s.setSceneMatrix(sceneObjectHandle, m);
    stopMovingAndTurning();
    postActorCommand_(109, 0, 0);
    postActorCommand_(115, 0, 0);
    resetMotionChannels_(false);
    return true;
}

void BattleChara::turnToward(std::int32_t target) const {
    const BattleChara* t = target == -1 ? nullptr : BattleMain::getBattleChara(target);
    if (t == nullptr || sceneObjectHandle == -1) return;
    BattleServices& s = battleServices();
    Matrix44 mine, theirs;
    if (!s.sceneMatrix(sceneObjectHandle, -1, &mine) || !s.sceneMatrix(t->sceneObjectHandle, -1, &theirs))
        return;
    // The height difference is left out so that the character turns on the flat: a target 3 units
    // higher gives the same direction as one on the same level.
    const Vector d(theirs.row[3].x - mine.row[3].x, 0.0f, theirs.row[3].z - mine.row[3].z, 0.0f);
    scene::api::TurnObjectToDirection(sceneObjectHandle, d, 1.0f);
}

void BattleChara::cancelOwnCamArts() const {
    // Flag 23 is the gate here and in sendCameraEvent_; a character without it neither cancels a
    // shot nor sends camera events.
    if (testFlag(23) == 0) return;
    if (BattleMain* battle = BattleMain::instance())
        battle->cancelCharaCamArts(handle(), testFlag(108) != 0 ? 2 : 5);
}

void BattleChara::sendCameraEvent_(std::int32_t event) const {
    if (testFlag(23) == 0) return;
    if (BattleMain* battle = BattleMain::instance()) battle->cameraEvent(event, handle());
}

// ---- The dispatcher. ----

void BattleChara::updateAction(std::int32_t actMs) {
    (void)actMs;  // every wait reads the battle clock
    // Handled before any state runs, and cleared at once. If updateForceAction_ finds flag 122
    // set, it was therefore raised after this point in the same update.
    if (testFlag(122) != 0) {
        clearActionMotionSlots();
        std::int32_t heldMs = 0;
        if (battleServices().actorHeld(sceneObjectHandle, &heldMs)) postActorCommand_(140, 0, 1);
        clearFlag(122);
    }
    // A false ends the frame's work, a true runs the new state at once. With the stick flag 12
    // set, IDLE passes to IDLE_MOVE in the first pass and the second posts the move, so no frame
    // is lost. After eight passes the state reached is kept and goes on next frame.
    for (std::int32_t pass = 0; pass < kMostPassesPerFrame; ++pass)
        if (!stepActionState_()) return;
    reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                     "action state %s passed on %d times in one frame",
                     battleCharaStateName(getBattleState()), int(kMostPassesPerFrame));
}

// One state's work: true when the state changed and the new one runs at once.
bool BattleChara::stepActionState_() {
    BattleServices& services = battleServices();
    const std::int32_t object = sceneObjectHandle;
    BattleMain* battle = BattleMain::instance();
    switch (S(battleState)) {
        case S::IDLE:
            return updateIdle_();
        case S::IDLE_MOVE:
            return updateIdleMove_();
        case S::BACK_STEP_REQUEST:
            // The request state posts its commands once and hands over; BACK_STEP then only waits,
            // so the commands are not sent again each frame.
            postActorCommand_(138, 0, 0);
            postActorCommand_(145, 0x10208, 0);
            resetMotionChannels_(false);
            setActionState(stateNumber(S::BACK_STEP), false);
            return false;
        case S::BACK_STEP:
            // Commands are posted and not waited for, so in the first frames the actor may still
            // show code 0, which counts as free. Without the 100 ms the back step could end before
            // it began. The slam, blast and break states keep the same margin.
            if (stateElapsedMs() <= 100 || !isActorFree()) return false;
            endActionState();
            setActionState(stateNumber(S::IDLE), false);
            return false;
        case S::TO_ACTION:
            return updateToAction_(false);
        case S::TO_REVENGE_ACTION:
            return updateToAction_(true);
        case S::ROT_TO_TARGET:
            return updateRotToTarget_();
        case S::MOVE_TO_ACTION_POS_REQUEST:
            return updateMoveToActionPosRequest_();
        case S::MOVE_TO_ACTION_POS:
            return updateMoveToActionPos_();
        case S::BACK_STEP_TO_ACTION_POS_REQUEST:
            postActorCommand_(138, 0, 0);
            postActorCommand_(145, 0x10208, 0);
            setActionState(stateNumber(S::BACK_STEP_TO_ACTION_POS), false);
            return false;
        case S::BACK_STEP_TO_ACTION_POS:
            return updateBackStepToActionPos_();
        case S::ACTION_REQUEST:
            return updateActionRequest_();
        case S::ACTION:
            return updateActionMotion_();
        case S::JUMP_ATTACK_ACTION:
            return updateJumpAttackAction_();
        case S::ACTION_END:
            return updateActionEnd_();
        case S::WAIT_JUMP_ATTACK_END:
            return updateWaitJumpAttackEnd_();
        case S::DEAD:
            return updateDead_();
        case S::DAMAGE:
        case S::HARD_DAMAGE: {
            // A reaction that is still playing is cut short only when it can be cancelled and
            // there is something to go on to: circling (flag 13) or a queued ability.
            bool mayEnd =
                isActorFree() || (isCancellable() && (testFlag(13) != 0 || abilityQueue.getEntryCount() > 0));
            // With flag 114 an actor whose action is not done may leave the reaction only if it
            // had sunk below the ground, and it is lifted first. One that is free but not done and
            // above the ground stays here.
            if (testFlag(114) != 0) {
                float level = 0.0f;
                const bool below = belowGround_(&level);
                if (below) liftToGround_();
                if (!services.actorActionDone(object)) mayEnd = mayEnd && below;
            }
            // Has to come after the flag 114 test, since it lets type 6 end on code 770 even where
            // that test has just said no.
            if (getCharaType() == 6 && services.actorActionCode(object) == 770) mayEnd = true;
            if (!mayEnd) return false;
            returnToIdle(false);
            setActionState(stateNumber(S::IDLE), false);
            return false;
        }
        case S::SLAM:
            return updateSlam_();
        case S::SLAM_DOWN:
        case S::BLAST_DOWN: {
            // A blast that kills comes through here: updateBlast_ sends the dead to BLAST_DOWN,
            // and the next frame hides them and goes to DEAD. updateSlam_ does both itself, so for
            // SLAM_DOWN this covers a death after the landing.
            if (isDead()) {
                hideOnDefeat();
                setActionState(stateNumber(S::DEAD), false);
                return false;
            }
            if (!(isActorFree() || isCancellable()) || !services.actorActionDone(object)) return false;
            // Read before setActionState below changes battleState; the spec reset after it still
            // needs to know which state this was.
            const bool blast = S(battleState) == S::BLAST_DOWN;
            // updateBlast_ may have left this value at 1.0, so the constant is posted again before
            // the enemy goes back to standby.
            if (blast && isEnemyGroup() && battleFlag(78))
                postActorReal_(264, db::BattleConstants().getDrskRateEnm());
            setActionState(stateNumber(S::IDLE), false);
            // After a blast the element bases are written again from the spec's own resistances,
            // replacing whatever they held; a slam leaves them alone.
            if (blast && specHandle.isBound()) {
                for (std::int32_t e = 0; e < kSpecBaseCount; ++e)
                    param.setSpecBase(e, specHandle.getElementResistance(e));
            }
            return false;
        }
        case S::BLAST:
            return updateBlast_();
        case S::DODGE_ACTION:
        case S::COUNTER_ACTION:
            if (!isActorFree() && !services.actorMotionEnded(object)) return false;
            returnToIdle(true);
            setActionState(stateNumber(S::IDLE), false);
            return false;
        case S::FORCE_ACTION_INIT:
            // Flag 43 marks the forced action as running: updateForceAction_ sends camera event 2
            // while it is set and clears it at the end.
            clearFlag(14);
            setFlag(43);
            setActionState(stateNumber(S::FORCE_ACTION), false);
            return false;
        case S::FORCE_ACTION:
            return updateForceAction_();
        case S::RETIRE_REQUEST:
            setFlag(30);
            stopMovingAndTurning();
            resetMotionChannels_(true);
            setActorAction_(577);
            if (battle != nullptr) battle->onCharacterRetiring(handle());
            setActionState(stateNumber(S::RETIRE_WAIT), false);
            return false;
        case S::RETIRE_WAIT:
            // Flag 32 lets the retirement complete without waiting for the motion to end.
            if (!services.actorMotionEnded(object) && testFlag(32) == 0) return false;
            completeRetire();
            setActionState(stateNumber(S::RETIRE), false);
            return false;
        case S::BATTLE_END_WAIT:
            if (services.actorActionCode(object) != 0 || services.actorMotionSlot(object, 1) >= 20 ||
                !battleFlag(43))
                return false;
            stopMovingAndTurning();
            setActionState(stateNumber(S::BATTLE_END_ACTION), false);
            return false;
        case S::BATTLE_END_ACTION:
            return updateBattleEndAction_();
        case S::RETIRE_ABILITY:
            if (!isActorFree() && !services.actorMotionEnded(object)) return false;
            setActorAction_(0);
            returnToIdle(false);
            setActionState(stateNumber(S::IDLE), false);
            return false;
        case S::STATE_COMEBACK_START:
            walkToStoredPoint();
            setActionState(stateNumber(S::STATE_COMEBACK_WAIT), false);
            return false;
        case S::STATE_COMEBACK_WAIT:
            // After the timeout the code falls through to the same stop and state change as an
            // arrival, so a character that cannot reach the point does not wait forever.
            if (!isAtHomePoint()) {
                if (stateElapsedMs() <= kComebackTimeoutMs) return false;
                reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                                 "カムバック待ちがタイムアウトしました");
            }
            stopMoveAndHold();
            setActionState(stateNumber(S::STATE_COMEBACK_END), false);
            return false;
        case S::STATE_RAISE: {
            const std::int32_t code = services.actorActionCode(object);
            // Type 16 also waits out 544 and 545, the codes of updateSlam_, and 560 and 561, those
            // of updateBlast_; the other types wait for 576 alone.
            const bool busy = getCharaType() == 16
                                  ? code == 544 || code == 545 || code == 560 || code == 561 || code == 576
                                  : code == 576;
            if (busy) return false;
            setActionState(stateNumber(S::IDLE), false);
            return false;
        }
        case S::STATE_ON_APPEAR:
            if (services.actorActionCode(object) == 14) return false;
            setActionState(stateNumber(S::IDLE), false);
            return false;
        case S::BREAK:
            // All three must clear: the 100 ms margin, action code 592, and formIndex, which has
            // to be back at -1.
            if (stateElapsedMs() <= 100 || services.actorActionCode(object) == 592 || formIndex != -1)
                return false;
            setActionState(stateNumber(S::IDLE), false);
            return false;
        default:
            // States 2, 3, 25, 26, 33, 36, 37, 41 and 43 wait for another part to move them on.
            return false;
    }
}

// ---- Standby. ----

bool BattleChara::updateIdle_() {
    // The order of the tests is their priority: a retirement goes before a ready ability, an
    // ability before the end of the battle, and that end before death. A locked motion holds back
    // all of them.
    BattleServices& services = battleServices();
    if (isInLockedMotion()) return false;
    if (testFlag(31) != 0) {
        setActionState(stateNumber(S::RETIRE_REQUEST), false);
        return true;
    }
    // Everything below waits until the actor is back at code 0. The flag is cleared for the dead
    // as well, though only the living get the two commands, so this runs once for each time the
    // flag is set.
    if (testFlag(94) != 0) {
        if (services.actorActionCode(sceneObjectHandle) != 0) return false;
        if (!isDead()) {
            postActorCommand_(142, 3, 0);
            postActorCommand_(142, 10, 0);
        }
        clearFlag(94);
    }
    if (canStartAbility()) {
        setFlag(6);
        prepareAbilityStart();
        cancelOwnCamArts();
        setActionState(stateNumber(S::TO_ACTION), false);
        return true;
    }
    if (battleFlag(26)) {
        setActionState(stateNumber(S::BATTLE_END_WAIT), false);
        return false;
    }
    if (isDead()) {
        setActionState(stateNumber(S::DEAD), false);
        return false;
    }
    // Battle flag 25 keeps the character from turning and moving, but an ability has already had
    // its chance above.
    if (battleFlag(25)) return false;
    const std::int32_t fallback = getTargetHandle();
    const bool fallbackValid = fallback != -1 && BattleMain::getBattleChara(fallback) != nullptr;
    // Flag 12 is stick movement and flag 13 circling. With neither, the character stands and turns
    // to its target, unless its AI work is busy.
    if (testFlag(12) == 0 && testFlag(13) == 0) {
        if (fallbackValid && !ai.work.isBusy()) {
            if (turnsWithoutAi()) {
                if (sceneObjectHandle != -1) scene::api::StopObjectTurn(sceneObjectHandle);
            } else {
                turnToward(fallback);
            }
        }
        standbyCamArts_();
        return false;
    }
    // The look follows the new target even when the turn is not made, for instance because the
    // target is dead.
    if (fallbackValid && fallback != actionTarget) {
        if (!ai.work.isBusy() && isTargetableBy(fallback)) turnToward(fallback);
        lookAtHandle = fallback;
    }
    setActionState(stateNumber(S::IDLE_MOVE), false);
    return true;
}

bool BattleChara::updateIdleMove_() {
    // Nearly the same priorities as in updateIdle_, but the character may be under way, so the
    // exits to retirement and battle end stop the movement first.
    if (testFlag(31) != 0) {
        stopMovingAndTurning();
        setActionState(stateNumber(S::RETIRE_REQUEST), false);
        return true;
    }
    if (canStartAbility()) {
        setFlag(6);
        prepareAbilityStart();
        cancelOwnCamArts();
        // Only the low four bits become 1, so 0x35 turns into 0x31. The four above them hold the
        // database character's previous owner, stored by attachDatabaseChara, and must survive.
        motionWord = (motionWord & ~0xfu) | 1u;
        setActionState(stateNumber(S::TO_ACTION), false);
        return true;
    }
    if (battleFlag(26)) {
        stopMovingAndTurning();
        setActionState(stateNumber(S::BATTLE_END_WAIT), false);
        return false;
    }
    // In a locked motion the character still moves, at a tenth of the speed, by stick or circling
    // alike.
    const float busySpeed = isInLockedMotion() ? 0.1f : 1.0f;
    if (testFlag(12) != 0) {
        // The stick in camera space, flat on the ground.
        Vector d(-moveInput[0], 0.0f, moveInput[1], 0.0f);
        // Only the stick's direction counts: (-0.3, 0.4) has length 0.5 and becomes (-0.6, 0.8),
        // the same as a full push that way. A centred stick keeps its zero vector, which avoids a
        // division by zero.
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        if (len > 0.0f) d = Vector(d.x / len, 0.0f, d.z / len, 0.0f);
        setReactionMode(testFlag(150) != 0 ? 2 : 1);
        const std::int32_t fallback = getTargetHandle();
        if (fallback != -1 && fallback != actionTarget && !ai.work.isBusy() && isTargetableBy(fallback))
            turnToward(fallback);
        postMoveDirection_(d, busySpeed);
        if (testFlag(150) != 0 && sceneObjectHandle != -1)
            scene::api::TurnObjectMode7(sceneObjectHandle, 1.0f);
    } else if (testFlag(13) != 0) {
        Matrix44 m;
        battleServices().sceneMatrix(sceneObjectHandle, -1, &m);
        const Vector from = m.row[3];
        // circlingOffset is relative to where the character stands now, so the goal moves along
        // with it each frame.
        const Vector goal(from.x + circlingOffset.x, from.y + circlingOffset.y, from.z + circlingOffset.z,
                          1.0f);
        const float dist =
            std::sqrt(circlingOffset.x * circlingOffset.x + circlingOffset.y * circlingOffset.y +
                      circlingOffset.z * circlingOffset.z);
        const BattleMain* battle = BattleMain::instance();
        // The way is tested half a unit past the goal: an offset of (3, 0, 4) has length 5 and is
        // checked to 5.5.
        const bool blocked = battle != nullptr && battle->isWayBlocked(from, goal, dist + 0.5f, 0.785398f);
        // A blocked way posts the same direction at speed 0 and stays in this state, so the way is
        // tested again next frame while flag 13 lasts.
        postMoveDirection_(circlingOffset, blocked ? 0.0f : busySpeed);
    } else {
        stopMovingAndTurning();
        // updateIdle_ does nothing during a locked motion, so the change waits here until the
        // motion is over.
        if (!isInLockedMotion()) setActionState(stateNumber(S::IDLE), false);
    }
    standbyCamArts_();
    return false;
}

void BattleChara::standbyCamArts_() {
    // The stamp is not moved here, so once over 3000 ms have passed the cancel is repeated on each
    // standby frame until something else renews it.
    if (testFlag(23) != 0 && getBattleTime() - standbyStamp > kStandbyCamArtsMs) cancelOwnCamArts();
}

void BattleChara::postMoveDirection_(const Vector& direction, float speed) const {
    if (sceneObjectHandle == -1) return;
    scene::SceneApiCall command;
    command.object = sceneObjectHandle;
    command.number = 62;
    command.call = kCall;
    command.vectors[0] = direction;
    command.reals[0] = speed;
    scene::api::PostCommand(command);
}

// ---- Death and the reactions. ----

bool BattleChara::updateDead_() {
    // Step 0 waits for the fall to finish and then picks revival or defeat; step 1 waits to
    // revive. The end of the battle overrides both.
    BattleServices& services = battleServices();
    BattleMain* battle = BattleMain::instance();
    if (battleFlag(26)) {
        setActionState(stateNumber(S::BATTLE_END_WAIT), false);
        return false;
    }
    if (stateStep == 0) {
        const std::int32_t code = services.actorActionCode(sceneObjectHandle);
        const std::int32_t slot = services.actorMotionSlot(sceneObjectHandle, 0);
        // The body counts as down at code 576 in motion slot 1, or at 561, the code a blast ends
        // on, from slot 2 up. Until then neither revival nor defeat is considered.
        if (!((code == 576 && slot == 1) || (code == 561 && slot >= 2))) return false;
        // Tested before the leader check, so a leader who is due to revive does not bring on the
        // defeat.
        if (testFlag(132) != 0) {
            setActionSubStep(1);
            return false;
        }
        // Only the leader's death leads to a defeat; other characters stay in this step.
        if (testFlag(1) == 0 || battle == nullptr || battle->hasReachedClosingSteps()) return false;
        if (!db::isMenuUnlocked(22)) {
            battle->startImmediateDefeat();
        } else if (!battle->flag(81)) {
            battle->setFlag(81, true);
            // Declined: asked again next frame.
            if (!battle->requestPartyMemberDefeat(handle())) battle->setFlag(81, false);
        }
        return false;
    }
    // If flag 132 has gone or the battle is at step 5, the character stays down and the test is
    // made again next frame.
    if (stateStep == 1 && battle != nullptr && battle->currentStep() != 5 && testFlag(132) != 0) {
        autoRevive();
        if (battle->flag(75)) {
            CameraArtsRequest request;
            request.sequenceId =
                FixedName::fromText(services.randomIndex(2) == 1 ? "ca_m745_ac991" : "ca_m745_ac990");
            request.artsName = request.sequenceId;
            request.priority = 2;
            request.owner = handle();
            request.target = handle();
            battle->requestCamArts(request);
        }
    }
    return false;
}

bool BattleChara::updateSlam_() {
    BattleServices& services = battleServices();
    if (stateElapsedMs() <= 100) return false;
    float level = 0.0f;
    const bool below = belowGround_(&level);
    const bool done = services.actorActionDone(sceneObjectHandle);
    if (isDead()) {
        // The dead skip SLAM_DOWN: once the action is done or the body is below the ground they
        // are lifted, landed, hidden and sent to DEAD in a single frame.
        if (!done && !below) {
            resetMotionChannels_(true);
            return false;
        }
        liftToGround_();
        finishLanding();
        hideOnDefeat();
        setActionState(stateNumber(S::DEAD), false);
        return false;
    }
    // The usual path for the living is 544 while falling, then 545 posted at the ground, then
    // SLAM_DOWN when a later frame reads 545. Code 0 means the slam action is no longer playing,
    // so the state moves on as well.
    switch (services.actorActionCode(sceneObjectHandle)) {
        case 0:
        case 545:
            liftToGround_();
            setActionState(stateNumber(S::SLAM_DOWN), false);
            return false;
        case 544:
            if (done || below) {
                liftToGround_();
                setActorAction_(545);
            } else {
                resetMotionChannels_(true);
            }
            return false;
        default:
            return false;
    }
}

bool BattleChara::updateBlast_() {
    BattleServices& services = battleServices();
    if (stateElapsedMs() <= 100) return false;
    const bool done = services.actorActionDone(sceneObjectHandle);
    if (isDead()) {
        // The lift is both test and action: it is tried only while the action is not done, and if
        // it moved the body the blast counts as over.
        if (!done && !liftToGround_()) {
            resetMotionChannels_(true);
            return false;
        }
        setActionState(stateNumber(S::BLAST_DOWN), false);
        return false;
    }
    // Posted again in every living frame past the margin, because the placement value can change
    // during the flight; BLAST_DOWN puts the constant back afterwards.
    if (isEnemyGroup() && battleFlag(78))
        postActorReal_(264, services.actorPlacementValue(sceneObjectHandle) > 0.0f
                                ? 1.0f
                                : db::BattleConstants().getDrskRateEnm());
    switch (services.actorActionCode(sceneObjectHandle)) {
        case 0:
        case 561:
            setActionState(stateNumber(S::BLAST_DOWN), false);
            return false;
        case 560:
            if (done)
                setActorAction_(561);
            else
                resetMotionChannels_(true);
            return false;
        default:
            return false;
    }
}

bool BattleChara::updateForceAction_() {
    BattleServices& services = battleServices();
    if (testFlag(43) != 0) sendCameraEvent_(2);
    if (!isActorFree() && !services.actorMotionEnded(sceneObjectHandle)) return false;
    // The state is kept: the next updateAction clears flag 122 first and this end is then judged
    // again.
    if (testFlag(122) != 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour,
                         "強制アクションが１フレでキャンセルされる原因はこれだった");
        return false;
    }
    // An end this early is only reported; the forced action still finishes in the normal way
    // below.
    if (stateElapsedMs() <= 120) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour,
                         "強制アクションが数フレでキャンセルされました");
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammerColour, "[force act] %d %d %d",
                         int(services.actorActionCode(sceneObjectHandle)),
                         int(services.actorActionEnded(sceneObjectHandle)),
                         int(services.actorMotionEnded(sceneObjectHandle)));
    }
    sendCameraEvent_(4);
    clearFlag(43);
    // An actor that is off the ground or still busy may not go straight to IDLE; its air movement
    // is stopped and WAIT_JUMP_ATTACK_END takes over.
    if (isActorSettled()) {
        returnToIdle(true);
        setActionState(stateNumber(S::IDLE), false);
    } else {
        stopAirMovement();
        setActionState(stateNumber(S::WAIT_JUMP_ATTACK_END), false);
    }
    return false;
}

bool BattleChara::updateBattleEndAction_() {
    const bool party = isGroup0or2();
    // The delay staggers the poses: a party member with poseDelayStep 2 and type 2 waits 300 + 200
    // + 600 = 1100 ms, while another character with poseDelay 2 waits 500.
    std::int32_t delay = 300;
    if (party) {
        delay += 100 * poseDelayStep;
        if (getCharaType() == 2)
            delay += 600;
        else if (getCharaType() == 3)
            delay += 1000;
    } else {
        delay += 100 * poseDelay;
    }
    const BattleMain* battle = BattleMain::instance();
    const bool cameraOn = battleFlag(75);
    // Battle flag 75 skips the delay, so everyone goes on at once.
    if (stateElapsedMs() < delay && !cameraOn) return false;
    if (party) {
        if (cameraOn) {
            // With that flag the party gets command 142 in place of a pose; otherwise a pose is
            // played only for result value 1, and agg1z is preferred where the actor has it.
            postActorCommand_(142, 2, 1);
        } else if (battle != nullptr && battle->getResultValue() == 1 && sceneObjectHandle != -1) {
            const char* pose = battleServices().actorHasMotion(sceneObjectHandle, "agg1z") ? "agg1z" : "agg1";
            animation::MotionPlayParam request;
            request.flags = 0x4091c;
            scene::api::PostCommand94(sceneObjectHandle, FixedName::fromText(pose), request);
        }
    } else {
        setActivityMode(0);
    }
    // BATTLE_END has no case in the dispatcher, so the character rests there until other code
    // changes its state.
    setActionState(stateNumber(S::BATTLE_END), false);
    return false;
}

}  // namespace vireo::battle
