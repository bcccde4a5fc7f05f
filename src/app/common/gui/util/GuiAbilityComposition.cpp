/*
 * Checks whether an ability can be levelled up or fused with another copy, carries the change out,
 * and turns a refusal into a message. One check serves both the query and the action:
 * composeAbility repeats it, so a result the shop obtained earlier is never relied on. The same
 * check fills in the cost that is then paid. Its codes map to text ids, and showCompositionError
 * opens a window for those that have one.
 */
#include <app/common/gui/util/GuiAbilityComposition.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

// Without a party manager the money is 0, so any positive price is refused as unaffordable.
std::int32_t partyMoney() {
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    return party != nullptr ? party->getMoney() : 0;
}

}  // namespace

namespace util {

db::AbilityItem* findAbilityItem(std::int32_t id) {
    db::DatabaseAbilityItemManager* abilities = db::DatabaseAbilityItemManager::instance();
    if (abilities == nullptr || id == db::AbilityId::kNone) return nullptr;
    // The slot is range-checked before the manager is asked for the item, so a malformed id ends
    // in null.
    const std::int32_t slot = db::AbilityId(id).slot();
    if (slot < 0 || slot >= db::kAbilitySlotCount) return nullptr;
    db::AbilityItem* item = abilities->getItem(db::AbilityId(id));
    return item != nullptr && !item->isEmpty() ? item : nullptr;
}

// The order of the tests decides which reason the player sees: level limits come first, then
// money, then materials or a second copy. Someone short of both money and material is told about
// the money.
std::int32_t checkAbilityComposition(const db::AbilityItem* item, bool levelUp, UpgradeRequirement* cost) {
    if (item == nullptr || item->isEmpty() || item->getName().isEmpty()) return kCompositionNoRecord;
    if (levelUp) {
        // A placeholder skips the level limit but must still pass the readiness test.
        if (!item->isPlaceholder() && item->getLevel() >= kLevelUpLimit) return kCompositionMaxLevel;
        if (!item->isReadyToLevelUp()) return kCompositionNotReady;
    }
    UpgradeRequirement local;
    // The later tests need the cost even when the caller does not ask for it, so a local one is
    // filled instead.
    UpgradeRequirement& c = cost != nullptr ? *cost : local;
    c.fill(item, levelUp);
    if (partyMoney() < c.price) return kCompositionNoMoney;
    if (levelUp) {
        for (std::int32_t i = 0; i < 3; ++i)
            if (!c.names[i].isEmpty() && db::getItemHeldCount(&c.names[i]) < c.counts[i])
                return kCompositionNoMaterial;
    } else if (countOtherCopies(item) == 0) {
        return kCompositionNoCopy;
    }
    return kCompositionOk;
}

bool composeAbility(const FixedName&, std::int32_t firstId, bool levelUp, std::int32_t secondId, bool* traitRaised) {
    if (traitRaised != nullptr) *traitRaised = false;
    db::AbilityItem* first = findAbilityItem(firstId);
    UpgradeRequirement cost;
    if (checkAbilityComposition(first, levelUp, &cost) != kCompositionOk) return false;
    bool raised = false;
    if (levelUp) {
        // The level is raised before anything is taken, so a refusal here costs the player
        // nothing. The cost was filled by the check above and is still that of the old level.
        if (!first->levelUp()) return false;
        for (std::int32_t i = 0; i < 3; ++i)
            if (!cost.names[i].isEmpty() && cost.counts[i] > 0)
                db::removeItems(&cost.names[i], cost.counts[i]);
    } else {
        db::AbilityItem* second = findAbilityItem(secondId);
        // The check only proved that some other copy exists. The chosen one must be a different
        // item with the same grade and name, or nothing is changed.
        if (second == nullptr || second == first || second->getGrade() != first->getGrade() ||
            FixedName::compare(second->getName(), first->getName()) != 0)
            return false;
        // The second ability is read here, so it can be removed only afterwards.
        raised = first->compose(*second);
        db::removeAbility(secondId);
    }
    if (cost.price > 0) db::addDovin(-cost.price);
    const FixedName name = first->getItemName();
    db::countAbilityMod(&name);
    if (traitRaised != nullptr) *traitRaised = raised;
    return true;
}

const char* compositionErrorText(std::int32_t code) {
    switch (code) {
    case kCompositionNoMoney: return "$shop_mes_03";
    case kCompositionNoMaterial: return "$shop_mes_09";
    case kCompositionMaxLevel: return "$shop_mes_41";
    case kCompositionNoCopy: return "$shop_mes_48";
    case kCompositionNotReady: return "$shop_mes_52";
    default: return nullptr;
    }
}

std::int32_t showCompositionError(std::int32_t code) {
    // A passed check and a missing record have no text, so both give -1 and open nothing.
    const char* text = compositionErrorText(code);
    GuiManager* manager = getGuiManager();
    if (text == nullptr || manager == nullptr) return -1;
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    GuiMessageWindow* window = findMessageWindow(id);
    if (window == nullptr) return -1;
    window->setFlags(GuiProduct::kFlagAutoDestroy | GuiProduct::kFlagKeepsRunning, true);
    window->setPlacement(1, 1);
    window->open(false, true);
    return id;
}

bool isTutorialAbility(const db::AbilityItem* item) {
    return item != nullptr && !item->isEmpty() && item->getGrade() == 0 &&
           FixedName::compare(item->getName(), kTutorialAbility) == 0;
}

FixedName grantTutorialAbility() {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (party == nullptr) return FixedName{};
    const db::AbilityId id = party->addAbilityItemToBag(kTutorialAbilityItem, false);
    return id.isNone() ? FixedName{} : id.getName();
}

}  // namespace util
}  // namespace vireo::gui
