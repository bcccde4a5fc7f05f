// The states that start and run an ability once the character stands ready: its start, its
// motion, the jump version, the end with the chain or the step back, and the jump's end.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/BattleChara.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

// The ability action states are not built yet: a character that reaches them ends the action
// and returns to standby, dropping what it queued.
bool BattleChara::updateAbilityAction_() {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First())
        debugPrintf("[battle] the ability action states are not built yet: %s ends the action\n",
                    battleCharaStateName(getBattleState()));
    abilityQueue.cancelAll(6);
    endActionState();
    setActionState(stateNumber(BattleCharaState::IDLE), false);
    return false;
}

}  // namespace vireo::battle
