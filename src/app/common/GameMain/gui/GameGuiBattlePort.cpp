#include <app/common/GameMain/gui/GameGuiBattlePort.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/gui/GuiApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo {

namespace {
// The battle's fighting step, the only one its pause menu opens in.
constexpr std::int32_t kFightStep = 4;
constexpr std::int32_t kBattleItemBag = 0;
constexpr std::int32_t kGpTimeStopParam = 119;
}  // namespace

bool GameGuiBattlePort::battleRunning() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr && battle->currentStep() == kFightStep;
}

bool GameGuiBattlePort::isBattle9900() {
    const battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr && (battle->sceneId == 9900 || battle->sceneId == 9901);
}

// An item of the battle bag whose use ability the battle's own test lets the player use now.
bool GameGuiBattlePort::canUseItem(const FixedName& item) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::ItemBag* bag = party != nullptr ? party->itemBags().bag(kBattleItemBag) : nullptr;
    FixedName ability;
    if (bag == nullptr || item.isEmpty() || bag->countItem(item) <= 0 || !gui::api::getItemAbilityName(item, &ability))
        return false;
    battle::BattleMain* battle = battle::BattleMain::instance();
    if (battle == nullptr) return false;
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->checkAbilityUsable(ability, false);
}

// One piece leaves the bag slot and the battle uses the item's ability with the slot.
bool GameGuiBattlePort::useItem(const FixedName& item, std::int32_t slot) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    battle::BattleMain* battle = battle::BattleMain::instance();
    FixedName ability;
    if (party == nullptr || battle == nullptr || !gui::api::getItemAbilityName(item, &ability)) return false;
    db::ItemBagSet& bags = party->itemBags();
    if (slot < 0 || slot >= bags.getSize(kBattleItemBag) || bags.getEntry(kBattleItemBag, slot).name != item)
        return false;
    bags.popAt(kBattleItemBag, slot, 1);
    ThreadUtil::MutexExLock guard(&battle->lock);
    return battle->useItem(ability, slot);
}

bool GameGuiBattlePort::canUseAbility(const FixedName& ability) {
    if (battleRunning()) return false;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabasePartyMember* leader = party != nullptr ? party->getMember(db::getPartyLeader()) : nullptr;
    return leader != nullptr && leader->knowsAbility(ability) && gui::api::hasMenuUse(ability);
}

bool GameGuiBattlePort::useAbility(const FixedName& ability) {
    if (battleRunning()) {
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GameGuiBattlePort] useAbility %s: the battle has no menu ability use yet\n", ability.c_str());
        return false;
    }
    if (!canUseAbility(ability)) return false;
    if (gui::api::isUseClass3Ability(ability)) return true;
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GameGuiBattlePort] useAbility %s: the field has no menu use of it yet\n", ability.c_str());
    return false;
}

bool GameGuiBattlePort::isClockStopped() { return field::FieldWorldTimerManager::instance().isStopped(); }

void GameGuiBattlePort::startClockStop() {
    const std::int64_t minutes = field::fieldGlobalParamInt(kGpTimeStopParam);
    field::FieldWorldTimerManager::instance().startStop(Gf::WorldTime(minutes * Gf::WorldTime::kTicksPerMinute));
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
