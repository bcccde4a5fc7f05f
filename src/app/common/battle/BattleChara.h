// A battle character as far as the battle's tables reach it: a battle object made in the
// character pool by BattleMain::createBattleChara. Its spec, model, side, abilities and scene
// object come with the battle characters themselves.
#pragma once
#include <app/common/battle/BattleMain.h>

namespace vireo::battle {

class BattleChara : public BattleObject {
public:
    BattleChara() = default;
    ~BattleChara() override = default;
    BattleChara(const BattleChara&) = delete;
    BattleChara& operator=(const BattleChara&) = delete;
};

// The pool of 19 character blocks, made once by the battle main object's construction.
bool createBattleCharaPool();
void destroyBattleCharaPool();
// Free blocks of the pool (0 without it).
std::int32_t battleCharaPoolFree();

}  // namespace vireo::battle
