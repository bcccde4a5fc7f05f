// The battle API's queries: read under the battle's `lock`, each with its neutral value (false,
// 0 or -1) without a battle main object.
#pragma once
#include <cstdint>

namespace vireo::battle {

// Whether the command menu's input is taken now: from step 4 on, unless bit 47, 54 (a
// time-stopping art, which also says the input was ignored), 26 or 70 is set.
bool CanAcceptCommandInput();
bool GetBattleFlag81();
std::int32_t GetLeaderHandle();
std::int32_t GetPlayerHandleLocked();
// The debug day while its switch is set, else the in-game day.
std::int32_t GetBattleDay();
// GetBattleDay, plus "iDrpItmLvAdj" on difficulty 2.
std::int32_t GetBattleDayForDrops();
// 0..5: how many of the day thresholds "iDrpItmUnlc1".."iDrpItmUnlc5" the drop day reaches.
std::int32_t GetDropUnlockLevel();
// The cost of "at900_00" while time is slowed (bit 78), else of "ti900_00"; 0 for an ability
// the table lacks.
std::int32_t GetSystemAbilityCost();
std::int32_t GetTiCost();
std::int32_t GetAtCost();

}  // namespace vireo::battle
