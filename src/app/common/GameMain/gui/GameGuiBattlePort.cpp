#include <app/common/GameMain/gui/GameGuiBattlePort.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiFieldInterface.h>

namespace vireo {

namespace {
// The battle's fighting step, the only one its pause menu opens in.
constexpr std::int32_t kFightStep = 4;
constexpr std::int32_t kBattleItemBag = 0;
constexpr std::int32_t kGpTimeStopParam = 119;
constexpr std::int32_t kSpecialZone = 110;
constexpr std::int32_t kAbilityMenuBit = 25;

bool questBoardHasEntries() {
    gui::GuiInterface* frame = gui::getGuiInterface();
    return frame != nullptr && frame->fieldInterfaceB != nullptr && frame->fieldInterfaceB->questBoardHasEntries();
}

// The field's hold on the two menu uses of its own: a use of class 2 only with the menu's
// ability bit unlocked, outside script mode 6 and the special zone; the time stop (class 3)
// outside script modes 6 and 7 and the special zone, while the quest board holds nothing.
bool fieldAllowsUse(const db::BattleAbilityInfo& row) {
    const bool special = db::getCurrentZoneId() == kSpecialZone;
    switch (row.getUseClass()) {
    case 2:
        return db::isMenuUnlocked(kAbilityMenuBit) && !db::isScriptMode6() && !special;
    case 3:
        return !db::isScriptMode6() && !db::isScriptMode7() && !special && !questBoardHasEntries();
    default:
        return true;
    }
}
}  // namespace

bool GameGuiBattlePort::battleRunning() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr && battle->currentStep() == kFightStep;
}

bool GameGuiBattlePort::isBattle9900() {
    const battle::BattleMain* battle = battle::BattleMain::instance();
    return battle != nullptr && (battle->sceneId == 9900 || battle->sceneId == 9901);
}

// An item of the battle bag whose use ability the battle's own test lets the player use now;
// outside a fight the same test is asked as a field use.
bool GameGuiBattlePort::canUseItem(const FixedName& item) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::ItemBag* bag = party != nullptr ? party->itemBags().bag(kBattleItemBag) : nullptr;
    FixedName ability;
    if (bag == nullptr || item.isEmpty() || bag->countItem(item) <= 0 || !gui::api::getItemAbilityName(item, &ability))
        return false;
    if (!battleRunning()) return battle::BattleMain::checkFieldAbilityUsable(ability);
    battle::BattleMain* battle = battle::BattleMain::instance();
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
    if (battleRunning()) {
        battle::BattleMain* battle = battle::BattleMain::instance();
        ThreadUtil::MutexExLock guard(&battle->lock);
        return battle->checkAbilityUsable(ability, false);
    }
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabasePartyMember* leader = party != nullptr ? party->getMember(db::getPartyLeader()) : nullptr;
    db::BattleAbilityInfo row;
    if (leader == nullptr || !leader->knowsAbility(ability) || !row.assign(ability) || row.getCost() > db::getGp())
        return false;
    if (!fieldAllowsUse(row)) return false;
    // A restoring ability is the battle's field test; the other field uses are the teleport
    // list and the time stop, and the rest show greyed.
    if (battle::BattleMain::checkFieldAbilityUsable(ability)) return true;
    return gui::api::hasMenuUse(ability) &&
           (gui::api::isTeleportAbility(ability) || gui::api::isUseClass3Ability(ability));
}

bool GameGuiBattlePort::useAbility(const FixedName& ability) {
    if (battleRunning()) {
        // Tested again under the same lock: the battle may have moved on since the menu asked.
        battle::BattleMain* battle = battle::BattleMain::instance();
        ThreadUtil::MutexExLock guard(&battle->lock);
        if (!battle->checkAbilityUsable(ability, false)) return false;
        battle->useGodAbility(ability);
        return true;
    }
    if (!canUseAbility(ability) || gui::api::isTeleportAbility(ability)) return false;
    // The teleport list moves the player itself; the rest act through their effects, and the
    // menu starts the clock stop of a time stop once it was used.
    return gui::api::useFieldAbility(ability);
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
