/*
 * Holds the battle-wide AI as a running flag and a frame count, with the scene-hook flag and the
 * ability id lists beside them. Starting resets the count, updates raise it while the flag is set,
 * and BattleAi::update reads the flag before a character decides. The flags and the count are
 * atomic; the id lists are plain memory.
 */
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/main/BattleMain.h>

#include <atomic>

namespace vireo::battle {

namespace {
std::atomic<bool> gAiRunning{false};
std::atomic<bool> gHooks{false};
std::atomic<std::int32_t> gAiFrames{0};

static_assert(kEnemyAiAbilityListLength == kBattleObjectCount, "one id per entry of the object table");

// Cleared id by id, list by list, first to last, before the program's entry runs.
struct AbilityIdLists {
    db::AbilityId lists[kEnemyAiAbilityListCount][kEnemyAiAbilityListLength];
    AbilityIdLists() {
        for (auto& list : lists)
            for (db::AbilityId& id : list) id.clear();
    }
} gAbilityIds;
}  // namespace

db::AbilityId* enemyAiAbilityIds(std::int32_t list) {
    return list >= 0 && list < kEnemyAiAbilityListCount ? gAbilityIds.lists[list] : nullptr;
}

void startEnemyAi() {
    // exchange returns the old flag, so a second start while running leaves the frame count as it
    // is.
    if (gAiRunning.exchange(true)) return;
    gAiFrames = 0;
}

void stopEnemyAi() { gAiRunning = false; }
bool enemyAiRunning() { return gAiRunning.load(); }

void updateEnemyAi(std::int32_t elapsedMs) {
    (void)elapsedMs;
    if (gAiRunning.load()) gAiFrames.fetch_add(1);
}

std::int32_t enemyAiFrameCount() { return gAiFrames.load(); }

void registerBattleSceneHooks() { gHooks = true; }
void releaseBattleSceneHooks() { gHooks = false; }
bool battleSceneHooksRegistered() { return gHooks.load(); }

}  // namespace vireo::battle
