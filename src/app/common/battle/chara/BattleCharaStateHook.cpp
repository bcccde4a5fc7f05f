// What a change of action state tidies up and prepares: the leave hook of the old state and
// the enter hook of the new one, each ending with the spec script's notice.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle {

namespace {
// Applies the side effects of a battle state change to one character: flags, ability script,
// launched damage, scene object commands and the kept damage bonus. The leave hook takes old then
// new and the enter hook new then old, and each looks at the other state to decide what survives
// between related states. Several flags pair the two hooks, one raising what the other clears.
// Further down, a spec swap advances by one numbered step per call, and a character whose partner
// or target got a new scene object turns, approaches or links to it again.
constexpr std::uint32_t kNoHitDirection = 0xfu << 8;
}  // namespace

void BattleChara::holdAirMovement_() const {
    scene::api::PostCommand44(sceneObjectHandle, 1);
    scene::api::PostCommand43(sceneObjectHandle, 0, 1);
}

// Turns the actor on entry to state 0, when it has a lock target and no valid action target.
void BattleChara::faceOnStandby_() {
    // A time stop holds the turn.
    if (BattleMain::testFlag(26)) {
        scene::api::StopObjectTurn(sceneObjectHandle);
        return;
    }
    if (BattleMain::getBattleChara(actionTarget) != nullptr || BattleMain::getBattleChara(lockTarget) == nullptr)
        return;
    std::int32_t t = lockTarget;
    // A hostile lock target is kept. Another one gives way to getTargetHandle(), provided that
    // handle names a character; otherwise the lock target stays the one to face.
    if (!isHostileTo(t) && BattleMain::getBattleChara(getTargetHandle()) != nullptr) t = getTargetHandle();
    // Only a character steered by neither the player nor a forced AI may be kept from turning.
    const bool held = testFlag(0) == 0 && testFlag(38) == 0 && testFlag(137) == 0 &&
                      (testFlag(53) != 0 || (debugOptionWord(0) >> 27 & 1u) != 0);
    if (t != -1 && !ai.work.isBusy() && !held) turnToTarget(t, specAngle);
}

// The new state n mostly decides what is kept, so a state added to a chain also needs adding to
// the tests on n here.
void BattleChara::onLeaveBattleState(std::int32_t o, std::int32_t n) {
    switch (o) {
    case 5:
    case 18: endActionState(); break;
    case 13: clearFlag(96); break;
    case 14:
    case 15:
        abilityScript.onAbilityEnd();
        abilityScript.reset();
        // An action left before it paid pays now, once.
        if (testFlag(14) == 0) {
            // The flag goes up before the payment, so anything payAbilityCost reaches that tests
            // flag 14 already finds the cost settled.
            setFlag(14);
            payAbilityCost(false);
        }
        // The ability-name window that closes with the action.
        if (testFlag(57) != 0 && testFlag(81) != 0) {
            // Flag 57 is cleared below even without a battle or UI manager, so it does not stay up
            // for a window nobody can close.
            BattleMain* battle = BattleMain::instance();
            if (battle != nullptr && battle->uiManager != nullptr) battle->uiManager->hideAbilityName(handle());
            clearFlag(57);
        }
        if (testFlag(113) != 0) setSharedOverkillWindow(false, actionTarget);
        clearFlag(28);
        releaseRegisteredParam();
        // Still in the air, or its action not done: the actor's movement is held.
        if (o == 15 && !isActorSettled()) holdAirMovement_();
        // Entering 14 or 15 clears flag 78, so finished queue entries are dropped here at most
        // once per entry. Flag 27, which the enter hook raises for 27, 28, 30 and 38, prevents the
        // drop. This is the character's own flag 78, not the one of BattleMain.
        if (testFlag(27) == 0 && testFlag(78) == 0) {
            abilityQueue.dropFinished(1);
            setFlag(78);
        }
        // What the ability launched does not outlive it.
        endOwnDamageSources(2, currentAbilityName);
        releaseAggressiveAction();
        endTimeStop();
        break;
    case 17: clearFlag(17); break;
    case 19:
    case 20:
        // From 19 or 20 the bonus survives into 19, 20, 21 or 23 only: 19 to 22 zeroes it.
        if (n != 19 && n != 20 && n != 21 && n != 23) damageKeepBonus = 0;
        if (n != 19 && n != 20) clearFlag(114);
        break;
    case 21:
        // Ends the listening begun on entry to 21. Flag 29 has to be tested before it is cleared
        // below.
        if (testFlag(29) != 0) stopSceneEvent(20);
        if (!isState19To24(n)) damageKeepBonus = 0;
        clearFlag(29);
        break;
    case 22:
    case 24:
        if (!isState19To24(n)) damageKeepBonus = 0;
        setReactionSource(-1);
        break;
    case 23:
        if (!isState19To24(n)) damageKeepBonus = 0;
        holdAirMovement_();
        break;
    case 27:
    case 28:
        releaseRegisteredParam();
        clearFlag(27);
        clearFlag(36);
        break;
    case 30:
        // State 30 shares the launched damage, overkill window and time stop clean-up of 14 and
        // 15, but neither ends the ability script nor pays a cost.
        releaseRegisteredParam();
        clearFlag(27);
        clearFlag(120);
        if (testFlag(57) != 0 && testFlag(81) != 0) clearFlag(57);
        if (testFlag(113) != 0) setSharedOverkillWindow(false, actionTarget);
        endOwnDamageSources(2, currentAbilityName);
        releaseAggressiveAction();
        endTimeStop();
        if (testFlag(152) != 0) setAggressiveSequence(false, -1);
        clearFlag(91);
        break;
    case 38:
        releaseRegisteredParam();
        clearFlag(27);
        break;
    case 39:
        // Flag 110 lives through the run 39, 40, 41 and falls when the run breaks: 39 to 40 keeps
        // it, 40 to 0 clears it.
        if (n != 40) clearFlag(110);
        break;
    case 40:
        if (n != 41) clearFlag(110);
        break;
    case 41: clearFlag(110); break;
    default: break;
    }
    // Sets bits 8 to 11 and leaves the rest, so 0x123 becomes 0xf23. Re-entering the same state
    // keeps the direction.
    if (o != n) reactionWord |= kNoHitDirection;
    if (testFlag(52) != 0) {
        // Sent last, so the script sees the character already tidied. Event 23 carries old then
        // new, event 22 the reverse.
        const std::int32_t values[2] = {o, n};
        battleServices().callSpecScriptEventValues(specScriptPath, 23, handle(), values, 2);
    }
}

void BattleChara::onEnterBattleState(std::int32_t n, std::int32_t p) {
    if (n != 0) clearFlag(61);
    clearFlag(97);
    switch (n) {
    case 0:
        // While something is still reserved, the action state is not ended here.
        if (getReservedCount() == 0) endActionState();
        clearFlag(35);
        clearFlag(47);
        scene::api::PostCommand119(sceneObjectHandle);
        resetKeepValue();
        setReactionMode(0);
        faceOnStandby_();
        if (isBroken(false)) refreshBreakSectionStates(false, false);
        // Standby counts from entering it, except back from standby, a blast or a break.
        if (p != 0 && p != 1 && p != 24 && p != 45) standbyStamp = battleTimeNow();
        clearFlag(69);
        clearFlag(70);
        break;
    case 13:
        clearFlag(96);
        clearFlag(97);
        break;
    case 14:
    case 15:
        refreshAim();
        clearFlag(78);
        clearFlag(91);
        if (n == 15) {
            holdAirMovement_();
            // Leaving 15 does not clear this flag; leaving state 17 does.
            setFlag(17);
        }
        setFlag(122);
        break;
    case 22:
    case 24:
        if (testFlag(23) != 0)
            if (BattleMain* battle = BattleMain::instance())
                battle->cancelCamArts(handle(), testFlag(108) != 0 ? 1 : 4, false);
        if (n == 24) setReviveSeal(false);
        finishLanding();
        break;
    case 19:
    case 20:
    case 21:
    case 23:
        if ((n == 19 || n == 20) && (p == 1 || p == 8 || p == 9 || p == 10)) {
            scene::api::StopObjectMove(sceneObjectHandle);
            scene::api::StopObjectTurn(sceneObjectHandle);
        }
        // Out of a blast-down the enemy's actor takes the enemies' slowed speed while flag 78 holds.
        if ((n == 19 || n == 20) && p == 24 && isEnemyGroup() && BattleMain::testFlag(78))
            postActorReal_(264, db::BattleConstants().getDrskRateEnm());
        if (n == 23) {
            holdAirMovement_();
            scene::api::SetObjectVisible(sceneObjectHandle, false);
        }
        if (n == 21 || n == 23) resetKeepValue();
        if (n == 21 && testFlag(29) != 0) listenSceneEvent(20, 21);
        // A chain entered from outside starts with no bonus, whatever the leave hook of the
        // previous state did.
        if (!isState19To24(p)) damageKeepBonus = 0;
        break;
    case 27:
    case 28:
        setFlag(27);
        setFlag(36);
        break;
    // Cleared on leaving state 30, not 29.
    case 29: setFlag(120); break;
    case 30:
        setFlag(27);
        setFlag(122);
        break;
    case 38: setFlag(27); break;
    default: break;
    }
    if (testFlag(52) != 0) {
        const std::int32_t values[2] = {n, p};
        battleServices().callSpecScriptEventValues(specScriptPath, 22, handle(), values, 2);
    }
}

}  // namespace vireo::battle

namespace vireo::battle {

// Runs one step per call, from 1 through 2, 3 and 4, then by 6 or directly to 8, and back to 0,
// where nothing happens. A caller has to keep calling until the step is 0.
void BattleChara::stepSpecSwap() {
    const std::int32_t o = sceneObjectHandle;
    const bool dead = testFlag(4) != 0;
    switch (getSpecSwapStep()) {
    case 1:
        setSpecSwapStep(2);
        if (!dead) setOverkillWindow(true);
        break;
    case 2: setSpecSwapStep(3); break;
    case 3: {
        // Both names are copied first, because changeSpec may change the current name and the
        // pending one is overwritten below. Swapping A for B leaves A pending; swapping A for A
        // leaves the name empty, and step 4 then skips 6.
        const FixedName before = currentSpecName;
        if (o >= 0) scene::api::SetObjectActive(o, false);
        const FixedName target = pendingSpecName;
        changeSpec(target, 4, 0);
        // Another spec leaves the old one pending, so that the next swap changes back.
        pendingSpecName = before != target ? before : FixedName{};
        setSpecSwapStep(4);
        break;
    }
    case 4: {
        const std::int32_t now = sceneObjectHandle;
        if (dead) {
            // A dead character's object is paused and stays inactive after step 3; a living one is
            // resumed and shown again.
            if (now >= 0) scene::api::PauseObject(now, 0);
        } else {
            if (now >= 0) {
                scene::api::ResumeObject(now, 0);
                scene::api::SetObjectActive(now, true);
            }
            const std::int32_t element = getElementIndex();
            // Elements 2 to 7 map to auras 4 to 9, so element 3 gives aura 5.
            if (element >= 2 && element <= 7) effect.setAura(element + 2, true);
        }
        if (keptSceneObject != -1) {
            scene::api::DeleteObject(keptSceneObject);
            keptSceneObject = -1;
        }
        if (!pendingSpecName.isEmpty()) {
            setSpecSwapStep(6);
        } else {
            specSwapTask = 0;
            setSpecSwapStep(8);
        }
        break;
    }
    case 6: setSpecSwapStep(8); break;
    // Waits here, call after call, until the task id is no longer valid.
    case 7:
        if (!main::ScriptTaskIdServer::isValidId(std::uint32_t(specSwapTask))) setSpecSwapStep(8);
        break;
    case 8:
        keptSceneObject = -1;
        setSpecSwapStep(0);
        if (!dead) setOverkillWindow(false);
        break;
    default: break;
    }
}

// Reacts to another character's new object; the character's own replacement is ignored.
void BattleChara::onCharaSceneObjectReplaced(std::int32_t changed, std::int32_t newScene, std::int32_t oldScene) {
    (void)newScene, (void)oldScene;
    if (changed == handle()) return;
    switch (getBattleState()) {
    case 0:
        if (BattleMain::getBattleChara(actionTarget) == nullptr && BattleMain::getBattleChara(lockTarget) != nullptr) {
            // Same preference as on standby, but the turn happens only if the chosen target is the
            // one that changed.
            const std::int32_t candidate = isHostileTo(lockTarget) ? lockTarget : getTargetHandle();
            if (candidate == changed && !ai.work.isBusy()) turnToTargetNow(candidate);
        }
        break;
    case 10:
        if (changed == actionTarget) {
            std::int32_t steppingBack = 0;
            // The approach is started afresh with the same ability and target, so that it heads
            // for the new object.
            startApproach(currentAbilityName, actionTarget, &steppingBack);
        }
        break;
    default:
        // Re-aiming a running action at the new object comes with the actor's action target.
        break;
    }
    if (changed == linkedHandle) setLinkedHandle(changed, true);
}

}  // namespace vireo::battle
