// Inside the battle library only: the facade's pointer to the battle main object (cleared first
// at shutdown) beside the battle's own pointer (BattleMain::instance).
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::battle {

class BattleMain;
class BattleChara;
// Where a character stands: its scene object's matrix, the identity (the origin) without one
// or when the scene no longer knows it.
Varn::Kiva::Engine::Math::Matrix44 charaMatrix(const BattleChara& chara);
BattleMain*& facadeBattle();
BattleMain*& ownBattle();
// Lets the database read the running battle (installed with the battle main object).
void installDatabaseLink(bool on);

// Adds to a play-statistics counter of the program's table.
void addBattlePlayLog(const char* name, std::int32_t amount);

}  // namespace vireo::battle
