/*
 * Passes the action clips' calls for shortcuts, aggressive actions and AI commands on to the one
 * battle registered through setActionClipBattle. Without a battle, calls that return a value give
 * -1 or false and the others do nothing. Some of them also log one line the first time.
 */
#include <app/common/battle/ai/BattleActionClips.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::battle {

namespace {

// Not owned: nothing here deletes the battle, so it has to stay alive while it is registered.
std::atomic<testing::ActionClipBattle*> gBattle{nullptr};
std::atomic<bool> gShortCutSaid{false}, gActionSaid{false}, gAiSaid{false};

void idle(std::atomic<bool>& said, const char* what) {
    // The exchange lets a single caller through, even when several threads arrive together.
    if (!said.exchange(true)) debugPrintf("[Battle] no battle runs: %s are not taken\n", what);
}

}  // namespace

std::int32_t battleCharaOfObject(std::int32_t object) {
    // Loaded once into a local, so the test and the call use the same pointer even if it is
    // replaced meanwhile.
    testing::ActionClipBattle* b = gBattle.load();
    return b ? b->battleCharaOfObject(object) : -1;
}

void startShortCut(std::int32_t chara, std::int32_t frame, const std::uint8_t* record) {
    if (testing::ActionClipBattle* b = gBattle.load()) return b->startShortCut(chara, frame, record);
    idle(gShortCutSaid, "command shortcuts");
}

void endShortCut(std::int32_t chara, const std::uint8_t* record) {
    if (testing::ActionClipBattle* b = gBattle.load()) return b->endShortCut(chara, record);
    idle(gShortCutSaid, "command shortcuts");
}

std::int32_t createAggressiveAction(std::int32_t chara, const std::uint8_t* record) {
    if (testing::ActionClipBattle* b = gBattle.load()) return b->createAggressiveAction(chara, record);
    idle(gActionSaid, "aggressive actions");
    return -1;
}

bool setAggressiveActionRelease(std::int32_t id, AggressiveActionRelease release, void* context) {
    testing::ActionClipBattle* b = gBattle.load();
    return b ? b->setAggressiveActionRelease(id, release, context) : false;
}

void setAggressiveActionProgress(std::int32_t id, std::int32_t progress) {
    if (testing::ActionClipBattle* b = gBattle.load()) b->setAggressiveActionProgress(id, progress);
}

void clearAggressiveAction(std::int32_t id) {
    if (testing::ActionClipBattle* b = gBattle.load()) b->clearAggressiveAction(id);
}

void sendAiCommand(const AiCommand& command) {
    if (testing::ActionClipBattle* b = gBattle.load()) return b->sendAiCommand(command);
    idle(gAiSaid, "AI commands");
}

namespace testing {
// Passing null returns every call to its answer without a battle.
void setActionClipBattle(ActionClipBattle* battle) { gBattle.store(battle); }
}  // namespace testing

}  // namespace vireo::battle
