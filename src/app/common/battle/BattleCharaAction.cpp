// Action-state tests of a battle character.
#include <app/common/battle/BattleChara.h>

namespace vireo::battle {

// The first three conditions forbid recovery outright. With flag 6 set, flag 28 permits it even
// while abilities are reserved.
bool BattleChara::canRecoverQvt() const {
    if (statusActive(26) || statusActive(52) || testFlag(150) != 0) return false;
    const bool nothingReserved = abilityQueue.reserved.count == 0;
    if (testFlag(6) != 0) return testFlag(28) != 0 || (testFlag(39) != 0 && nothingReserved);
    return nothingReserved;
}

}  // namespace vireo::battle
