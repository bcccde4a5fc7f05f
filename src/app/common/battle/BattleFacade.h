// The battle facade: the free functions through which the zone, the script natives, the field
// and the GUI reach the battle. Without a battle main object each answers the value named
// beside it and does nothing. Any thread; those that read or change state take the battle's
// `lock` for their duration (IsBattleFighting reads its words without it). FinishBattleAndWait
// and SetupBattle's first call wait for the battle to become idle: never call them holding
// `lock` or from the battle's update thread.
#pragma once
#include <app/common/battle/BattleMain.h>

#include <cstdint>

namespace vireo::battle {

std::int32_t SetupBattle(const BattleSceneRequest& request, std::int32_t flags);  // [-1] 0 in progress, 1 done
std::int32_t FinishBattle();                                                      // [0] 1
std::int32_t FinishBattleAndWait();                                               // [0] 0
std::int32_t IsBattleFinished();                                                  // [1]
std::int32_t SuspendBattle();                                                     // [0] 1
std::int32_t IsBattleEndReached();                                                // [1]
std::int32_t IsBattleOver();                                                      // [1]
std::int32_t IsBattlePreparing();                                                 // [0]
std::int32_t IsBattleFighting();                                                  // [0]
std::int32_t GetBattleResult();                                                   // [1] 1 win, 2 lose
std::int32_t GetBattleResultDetail();                                             // [0]
std::int32_t LoadBattleSceneEntry(const BattleSceneRequest& request, std::int32_t a, std::int32_t b);  // [-1]
std::int32_t PlaceBattleStage(const BattleSceneRequest& request, std::int32_t value);                // [-1] 1
void SetBattleAppPaused(std::int32_t on);
void ReloadBattleConstants();
void CloseBattle();
std::int32_t CanInterruptBattle();  // [1]
void SendBattleUiEvent12();
std::int32_t PingBattle();  // [-1] 0
// Whether the zone should treat the ended battle as a game over: a lost battle (result 2) of a
// scene whose ending kind is 5; [0].
std::int32_t IsBattleGameOver();

}  // namespace vireo::battle
