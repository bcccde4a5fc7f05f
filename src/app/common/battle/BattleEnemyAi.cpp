/*
 * Keeps process-wide atomic flags for whether the enemy AI is running and the battle scene hooks
 * are registered; setting them drives no enemy.
 */
#include <app/common/battle/BattleEnemyAi.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::battle {

namespace {
std::atomic<bool> gAiRunning{false};
std::atomic<bool> gAiReported{false};
std::atomic<bool> gHooks{false};
}  // namespace

void startEnemyAi() {
    // The exchange tests and sets in one step, so of two simultaneous starts just one goes on.
    if (gAiRunning.exchange(true)) return;
    // gAiReported is never reset, so a stop and a new start print nothing more.
    if (!gAiReported.exchange(true)) debugPrintf("[BattleEnemyAi] the enemy AI is not built yet: no enemy acts on its own\n");
}

void stopEnemyAi() { gAiRunning = false; }
bool enemyAiRunning() { return gAiRunning.load(); }

void registerBattleSceneHooks() { gHooks = true; }
void releaseBattleSceneHooks() { gHooks = false; }
bool battleSceneHooksRegistered() { return gHooks.load(); }

}  // namespace vireo::battle
