#include <app/common/battle/main/BattleFacade.h>
#include <app/common/battle/main/BattleInterface.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>

namespace vireo::battle {

BattleInterface::BattleInterface() { createBattleMain(); }

BattleInterface::~BattleInterface() { destroyBattleMain(); }

void BattleInterface::onInitialize() {
    // The database side of battles and the total score record come with the database's battle
    // bookkeeping; nothing else is prepared here.
}

void BattleInterface::onDebugDraw() {
    BattleMain* b = facadeBattle();
    if (b == nullptr || b->flag(28)) return;
    // The battle's own debug drawing (markers, battle texts) comes with the battle's debug view.
    b->drawEventLog(battleServices().eventLogShown());
}

void BattleInterface::onDrawEnd() {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return;
    if (b->uiManager != nullptr) b->uiManager->runPendingRequest();
    if (b->flag(28) || b->flag(35) || b->flag(71)) return;
    // Waits until no other thread is inside the battle.
    ThreadUtil::MutexEx::lock(&b->lock);
    ThreadUtil::MutexEx::unlock(&b->lock);
}

std::int32_t BattleInterface::ticksToMs(std::int32_t ticks) {
    const float seconds = float(double(ticks) / 300000.0);
    return std::int32_t(seconds * 1000.0f);
}

void BattleInterface::onUpdate(std::int32_t* ticks) {
    BattleMain* b = facadeBattle();
    if (b == nullptr || ticks == nullptr) return;
    // The step machine's clock advance fires the second OnMain of the frame.
    b->scriptBridge.onMain();
    if (b->flag(28)) return;
    b->runStep(true, ticksToMs(*ticks));
    BattleServices& s = battleServices();
    if (s.takeSceneUpdateRequest()) s.updateSceneOnce();
}

void BattleInterface::updateScene(std::int32_t*) {
    BattleMain* b = facadeBattle();
    if (b == nullptr) return;
    if (b->flag(28) || b->flag(35) || b->flag(71)) return;
    b->runDeferredCommands();
}

void BattleInterface::onPause(std::uint32_t) { SetBattleAppPaused(1); }

void BattleInterface::onResume(std::uint32_t) { SetBattleAppPaused(0); }

bool BattleInterface::isPaused() const { return BattleMain::testFlag(28); }

}  // namespace vireo::battle
