// The battle-wide enemy AI: its start when the fight begins and its stop when the fight closes
// (each character's AI work decides only while it runs, BattleAi.h), and the battle's
// scene-hook record kept from the battle main object's construction to its destruction.
#pragma once
#include <app/common/db/items/DatabaseAbilityItem.h>

#include <cstdint>

namespace vireo::battle {

// The AI's five lists of ability ids, one id per entry of the battle's object table. Every
// id is none (-1) from start-up until the AI writes it.
constexpr std::int32_t kEnemyAiAbilityListCount = 5;
constexpr std::int32_t kEnemyAiAbilityListLength = 19;
// List number list (0..4) of kEnemyAiAbilityListLength ids; null outside.
db::AbilityId* enemyAiAbilityIds(std::int32_t list);

// Creates the enemy AI work once and starts it.
void startEnemyAi();
// Destroys the enemy AI work when it exists.
void stopEnemyAi();
bool enemyAiRunning();
// The enemy AI's frame with the battle's scaled frame time; nothing while it is stopped. The
// decisions are the characters' own AI works': the battle-wide part counts its frames.
void updateEnemyAi(std::int32_t elapsedMs);
std::int32_t enemyAiFrameCount();

void registerBattleSceneHooks();
void releaseBattleSceneHooks();
bool battleSceneHooksRegistered();

}  // namespace vireo::battle
