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

    // Holds (or releases) the character's scene object: scene command 98 with on, once per
    // change; nothing without a scene object.
    void setSceneHold(bool on);
    bool sceneHeld() const { return sceneHeld_; }

private:
    bool sceneHeld_ = false;
};

// The pool of 19 character blocks, made once by the battle main object's construction.
bool createBattleCharaPool();
void destroyBattleCharaPool();
// Free blocks of the pool (0 without it).
std::int32_t battleCharaPoolFree();

}  // namespace vireo::battle
