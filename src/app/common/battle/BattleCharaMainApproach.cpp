// The states that lead a character from standby to the start of an ability: the choice, the
// turn and the move to the action position (and the step back to it).
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/BattleChara.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

// The choice, turn and approach are not built yet: a character that reaches them drops its
// queued abilities (reason 6) and returns to standby, so no ability starts half-made.
bool BattleChara::updateApproach_() {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First())
        debugPrintf("[battle] the approach states are not built yet: %s drops its queued abilities\n",
                    battleCharaStateName(getBattleState()));
    abilityQueue.cancelAll(6);
    endActionState();
    setActionState(stateNumber(BattleCharaState::IDLE), false);
    return false;
}

}  // namespace vireo::battle
