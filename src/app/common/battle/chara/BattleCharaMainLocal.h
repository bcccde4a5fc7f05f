// What the three files of a battle character's action update share: the state names, the
// source and role its debug reports carry, and the battle-wide flag test.
#pragma once
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/battle/main/BattleMain.h>

#include <cstdint>

namespace vireo::battle {

namespace {

using S = BattleCharaState;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

constexpr const char* kSource = "src/app/common/battle/BattleCharaMain";
constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRoleProgrammerColour = 0x800e;

inline bool battleFlag(std::int32_t bit) {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr && battle->flag(bit);
}

}  // namespace

}  // namespace vireo::battle
