// Inside the battle library only: the facade's pointer to the battle main object (cleared first
// at shutdown) beside the battle's own pointer (BattleMain::instance).
#pragma once

namespace vireo::battle {

class BattleMain;
BattleMain*& facadeBattle();
BattleMain*& ownBattle();
// Lets the database read the running battle (installed with the battle main object).
void installDatabaseLink(bool on);

}  // namespace vireo::battle
