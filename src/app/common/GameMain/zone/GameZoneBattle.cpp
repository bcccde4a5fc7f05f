// The zone's battle operations, answered by the battle facade.
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/GameMain/battle/GameBattleServices.h>

#include <app/common/battle/BattleFacade.h>

#include <atomic>

namespace vireo {

namespace {
// Keeps a handshake between zone and battle in two process-wide flags and hands the zone's other
// battle calls to the battle facade. The zone sets the start flag for outside code to poll, and
// readiness comes back through the second. Reading a flag doesn't clear it, so it holds until
// written again.
std::atomic<bool> gZoneBattleStart{false};
std::atomic<bool> gBattleReady{false};
}  // namespace

bool zoneBattleStartRaised() { return gZoneBattleStart.load(); }
// This can only raise the flag; lowering it again takes setBattleReady(false).
void reportBattleReadyToZone() { gBattleReady = true; }

void GameZoneStateServices::setBattleStartFlag(bool on) { gZoneBattleStart = on; }
bool GameZoneStateServices::battleReady() { return gBattleReady.load(); }
void GameZoneStateServices::setBattleReady(bool on) { gBattleReady = on; }

// Only 1 passes through: a 0 or 2 from the facade both come back as -1.
std::int32_t GameZoneStateServices::setupBattle(std::int32_t scene, std::int32_t flags) {
    battle::BattleSceneRequest request;
    request.scene = scene;
    // The zone takes -1 as "not yet": it asks again every frame until the set-up is done.
    return battle::SetupBattle(request, flags) == 1 ? 1 : -1;
}

std::int32_t GameZoneStateServices::battleResult() { return battle::GetBattleResult(); }

bool GameZoneStateServices::battleGameOver() { return battle::IsBattleGameOver() != 0; }

bool GameZoneStateServices::battleFinished() { return battle::IsBattleFinished() != 0; }

void GameZoneStateServices::finishBattle() { battle::FinishBattle(); }

void GameZoneStateServices::suspendBattle() { battle::SuspendBattle(); }

// Polls the battle's end being reached, a different query from battleFinished.
bool GameZoneStateServices::battleSuspendDone() { return battle::IsBattleEndReached() != 0; }

void GameZoneStateServices::startBattleResult() { battle::CloseBattle(); }

bool GameZoneStateServices::battleAllowsPause() { return battle::CanInterruptBattle() != 0; }

}  // namespace vireo
