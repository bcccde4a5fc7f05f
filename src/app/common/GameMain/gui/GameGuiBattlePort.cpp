#include <app/common/GameMain/gui/GameGuiBattlePort.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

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

bool GameGuiBattlePort::useItem(const FixedName& item, std::int32_t slot) {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First())
        debugPrintf("[GameGuiBattlePort] useItem %s (slot %d): the battle has no item use yet\n", item.c_str(), int(slot));
    return false;
}

bool GameGuiBattlePort::useAbility(const FixedName& ability) {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GameGuiBattlePort] useAbility %s: the battle has no menu ability use yet\n", ability.c_str());
    return false;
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
