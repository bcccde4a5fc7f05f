// What the battle main object keeps of its characters' joins.
#include <app/common/battle/BattleMain.h>

namespace vireo::battle {

void BattleMain::raiseHighestEnemyRank(std::int32_t rank) {
    if (rank > highestEnemyRank) highestEnemyRank = rank;
}

void BattleMain::notifyJoined(bool joined, std::int32_t handle) {
    if (handle == -1) return;
    joinedCharaCount += joined ? 1 : -1;
    if (joinedCharaCount < 0) joinedCharaCount = 0;
}

}  // namespace vireo::battle
