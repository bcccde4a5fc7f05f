// What a change of action state tidies up and prepares: the leave hook of the old state and
// the enter hook of the new one, each ending with the spec script's notice.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/battle/BattleTime.h>
#include <app/common/scene/SceneApi.h>

namespace vireo::battle {

namespace {
// The range is inclusive at both ends: a move from 21 to 24 stays inside it and keeps
// damageKeepBonus, while 21 to 0 leaves it and zeroes the bonus.
bool inDamageStates(std::int32_t s) { return s >= 19 && s <= 24; }
// Bits 8 to 11 all set, 0xf00; OR-ing this in overwrites just the direction bits and leaves the
// rest of reactionWord as it was.
constexpr std::uint32_t kNoHitDirection = 0xfu << 8;
}  // namespace

void BattleChara::holdAirMovement_() const {
    scene::api::PostCommand44(sceneObjectHandle, 1);
    scene::api::PostCommand43(sceneObjectHandle, 0, 1);
}

// Here o is the state being left and n the one being entered. The switch tidies by o, often
// looking at n to see whether something must survive into the next state; the steps after the
// switch run for every o, including those with no case.
void BattleChara::onLeaveBattleState(std::int32_t o, std::int32_t n) {
    switch (o) {
    case 13: clearFlag(96); break;
    case 14:
    case 15:
        abilityScript.onAbilityEnd();
        abilityScript.reset();
        // An action left before it paid pays now, once.
        if (testFlag(14) == 0) {
            setFlag(14);
            payAbilityCost(false);
        }
        if (testFlag(113) != 0) setSharedOverkillWindow(false, actionTarget);
        clearFlag(28);
        releaseRegisteredParam();
        // Still in the air, or its action not done: the actor's movement is held.
        if (o == 15 && !isActorSettled()) holdAirMovement_();
        // Flag 78 records that the finished entries were dropped. Entering 14 or 15 clears it
        // again, so the drop happens at most once per action here, and not at all while flag 27 is
        // set.
        if (testFlag(27) == 0 && testFlag(78) == 0) {
            abilityQueue.dropFinished(1);
            setFlag(78);
        }
        endTimeStop();
        break;
    // Flag 17 is raised on entering 15 and outlasts that state; leaving 17 is what drops it.
    case 17: clearFlag(17); break;
    case 19:
    case 20:
        // This list is narrower than inDamageStates: going from 19 to 22 or 24 zeroes the bonus,
        // whereas going from 21 to 22 keeps it.
        if (n != 19 && n != 20 && n != 21 && n != 23) damageKeepBonus = 0;
        if (n != 19 && n != 20) clearFlag(114);
        break;
    case 21:
        if (!inDamageStates(n)) damageKeepBonus = 0;
        clearFlag(29);
        break;
    case 22:
    case 24:
        if (!inDamageStates(n)) damageKeepBonus = 0;
        setReactionSource(-1);
        break;
    case 23:
        if (!inDamageStates(n)) damageKeepBonus = 0;
        holdAirMovement_();
        break;
    case 27:
    case 28:
        releaseRegisteredParam();
        clearFlag(27);
        clearFlag(36);
        break;
    case 38:
        releaseRegisteredParam();
        clearFlag(27);
        break;
    case 39:
        // Flag 110 is carried along the chain 39, 40, 41 and lost on any other exit, so 39
        // straight to 41 clears it.
        if (n != 40) clearFlag(110);
        break;
    case 40:
        if (n != 41) clearFlag(110);
        break;
    case 41: clearFlag(110); break;
    default: break;
    }
    // Re-entering the same state keeps the hit direction already stored.
    if (o != n) reactionWord |= kNoHitDirection;
    if (testFlag(52) != 0) {
        // The state being left comes first here; the enter notice, event 22, puts the new state
        // first instead. The notice is sent after the tidying, so a script sees the flags already
        // changed.
        const std::int32_t values[2] = {o, n};
        battleServices().callSpecScriptEventValues(specScriptPath, 23, handle(), values, 2);
    }
}

// Here n is the new state and p the previous one, the reverse of the leave hook's order.
void BattleChara::onEnterBattleState(std::int32_t n, std::int32_t p) {
    if (n != 0) clearFlag(61);
    clearFlag(97);
    switch (n) {
    case 0:
        clearFlag(35);
        clearFlag(47);
        scene::api::PostCommand119(sceneObjectHandle);
        resetKeepValue();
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
            setFlag(17);
        }
        setFlag(122);
        break;
    case 19:
    case 20:
    case 21:
    case 23:
        if (n == 23) {
            holdAirMovement_();
            scene::api::SetObjectVisible(sceneObjectHandle, false);
        }
        // States 19 and 20 leave the keep value alone; just 21 and 23 start it afresh.
        if (n == 21 || n == 23) resetKeepValue();
        // The first state of a damage chain starts with no bonus, whatever was left over; from 19
        // to 20, p is 19 and the bonus stays.
        if (!inDamageStates(p)) damageKeepBonus = 0;
        break;
    case 27:
    case 28:
        setFlag(27);
        setFlag(36);
        break;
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
