#include <app/common/GameMain/gui/GameGuiBattlePort.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>

namespace vireo {

namespace {
// The battle's fighting step, the only one its pause menu opens in.
constexpr std::int32_t kFightStep = 4;
constexpr std::int32_t kBattleItemBag = 0;
}  // namespace

bool GameGuiBattlePort::battleRunning() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr && battle->currentStep() == kFightStep;
}

bool GameGuiBattlePort::canUseItem(const FixedName& item) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::ItemBag* bag = party != nullptr ? party->itemBags().bag(kBattleItemBag) : nullptr;
    return bag != nullptr && !item.isEmpty() && bag->countItem(item) > 0;
}

// A leave stands over a resume asked in the same frame.
void GameGuiBattlePort::endPause() {
    std::int32_t expected = kNoRequest;
    request_.compare_exchange_strong(expected, kResume);
}

void GameGuiBattlePort::requestRestart() { request_.store(kLeave); }

GameGuiBattlePort& gameGuiBattlePort() {
    static GameGuiBattlePort port;
    return port;
}

}  // namespace vireo
