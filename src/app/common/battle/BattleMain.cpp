#include "BattleMain.h"

namespace vireo::battle {

BattleObject* BattleMain::getBattleObject(std::int32_t) {
    return nullptr;
}

bool BattleMain::isIdle() {
    return true;
}

}  // namespace vireo::battle
