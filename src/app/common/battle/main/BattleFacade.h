// The battle facade: the free functions through which the zone, the script natives, the field
// and the GUI reach the battle. Without a battle main object each answers the value named
// beside it and does nothing. Any thread; those that read or change state take the battle's
// `lock` for their duration (IsBattleFighting reads its words without it). FinishBattleAndWait
// and SetupBattle's first call wait for the battle to become idle: never call them holding
// `lock` or from the battle's update thread.
#pragma once
#include <app/common/battle/main/BattleMain.h>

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

// The debug facade of the script natives, over the battle debug tools. GetBattleTestInfo: kinds
// 0 and 1 the test tool's two queries (no test tool yet: -1), kind 2 the three setting bytes
// as b2 << 16 | b1 << 8 | b0, -1 for other kinds; [-1] without a battle.
std::int32_t GetBattleTestInfo(std::int32_t kind);
// Sets the test-mode word to 0..3 and starts that test (the test tool is not built: the word only).
void StartBattleTest(std::int32_t mode);
// Frees prototype debug window 0, 1 or 2.
void FreeBattleDebugWindow(std::int32_t window);
std::int32_t GetBattleDebugRepeatCount();  // [0]
std::int32_t GetBattleDebugWord();         // [0]
// Whether the zone should treat the ended battle as a game over: a lost battle (result 2) of a
// scene whose ending kind is 5; [0].
std::int32_t IsBattleGameOver();

}  // namespace vireo::battle
