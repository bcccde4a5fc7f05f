// The battle menus' item and ability services and the battle pause menu's facade. The uses
// go to the battle through its port; the pause menu is the main menu's pause page.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/battle/PauseMenu.h>

namespace vireo::gui::api {

namespace {
constexpr std::int32_t kBattleItemBag = 0;
}  // namespace

namespace {
constexpr std::int32_t kRefusalSound = 73;
constexpr std::uint32_t kTeleportMenuCategory = 3;
constexpr std::int32_t kPausePage = 6;
// The GP option of an ability's cost paid in the field.
constexpr std::int32_t kFieldAbilityGpOption = 3;

// The main menu while it stands on its pause page.
GuiMainMenu* pausePageMenu(GuiManager* manager) {
    auto* menu = manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
    return menu && menu->mode() == kPausePage ? menu : nullptr;
}

tarka::battle::PauseMenu* pauseMenu(GuiManager* manager) {
    return manager ? dynamic_cast<tarka::battle::PauseMenu*>(manager->findProductByName("#BtlPauseMenu", false))
                   : nullptr;
}
}  // namespace

bool canUseItem(const FixedName& item) {
    GuiBattlePort& port = guiBattlePort();
    return !item.isEmpty() && port.canUseItem(item);
}

bool useItem(const FixedName& item, std::int32_t slot) {
    GuiBattlePort& port = guiBattlePort();
    if (item.isEmpty()) return false;
    if (port.battleRunning()) return port.useItem(item, slot);
    // Outside battle the item's effects apply here; the piece leaves the slot once they did.
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    FixedName ability;
    if (party == nullptr || !getItemAbilityName(item, &ability)) return false;
    db::ItemBagSet& bags = party->itemBags();
    if (slot < 0 || slot >= bags.getSize(kBattleItemBag) || bags.getEntry(kBattleItemBag, slot).name != item)
        return false;
    if (!applyItemEffects(ability)) return false;
    bags.popAt(kBattleItemBag, slot, 1);
    refreshFieldHpWindow();
    return true;
}

bool getItemAbilityName(const FixedName& item, FixedName* out) {
    using Item = db::SheetReader<ds::schema::kItemFields, db::kSheetItem>;
    if (out == nullptr) return false;
    FixedName::clear(*out);
    const std::uint8_t* row = item.isEmpty() ? nullptr : db::findResidentRow(db::kSheetItem, item);
    if (row == nullptr) return false;
    *out = Item::name(row, db::fieldIndex(ds::schema::kItemFields, "sScriptId"));
    return !out->isEmpty();
}

bool canUseAbility(const FixedName& ability) {
    GuiBattlePort& port = guiBattlePort();
    return !ability.isEmpty() && port.canUseAbility(ability);
}

bool useAbility(const FixedName& ability) {
    GuiBattlePort& port = guiBattlePort();
    return !ability.isEmpty() && port.useAbility(ability);
}

bool useFieldAbility(const FixedName& ability) {
    db::BattleAbilityInfo info;
    if (ability.isEmpty() || !info.assign(ability) || !applyItemEffects(ability)) return false;
    spendGp(-info.getCost(), kFieldAbilityGpOption);
    refreshFieldHpWindow();
    return true;
}

bool isClockStopped() { return guiBattlePort().isClockStopped(); }

void startClockStop() { guiBattlePort().startClockStop(); }

bool isSysFinedFlagSet() {
    const FixedName fined = FixedName::fromText("flg_sys_fined");
    return db::getEventFlag(&fined);
}

bool hasMenuUse(const FixedName& ability) {
    db::BattleAbilityInfo info;
    return !ability.isEmpty() && info.assign(ability) && info.getMenuCategory() != 0;
}

bool isFirstUseClass2(const FixedName& ability) {
    db::BattleAbilityInfo info;
    return !ability.isEmpty() && info.assign(ability) && info.getUseClass() == 2;
}

bool isUseClass3Ability(const FixedName& ability) {
    db::BattleAbilityInfo info;
    return !ability.isEmpty() && info.assign(ability) && info.getUseClass() == 3;
}

bool isTeleportAbility(const FixedName& ability) {
    db::BattleAbilityInfo info;
    return !ability.isEmpty() && info.assign(ability) && info.getMenuCategory() == kTeleportMenuCategory;
}

std::int32_t openRefusalMessage(const char* textId) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, textId, true, 0.0f, 0, 0, 0, 0, false, 0);
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
    if (window == nullptr) return -1;
    window->setFlags(GuiProduct::kFlagAutoDestroy | GuiProduct::kFlagKeepsRunning, true);
    window->setPlacement(1, 1);
    window->open(false, true);
    manager->playSE(kRefusalSound);
    return id;
}

tarka::battle::PauseMenu* openBattlePauseMenu() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return nullptr;
    GuiManagerHold hold(manager);
    if (tarka::battle::PauseMenu* live = pauseMenu(manager))
        if (live->stateByte() != GuiProduct::kClosing && live->stateByte() != GuiProduct::kClosed) return live;
    // A pause asked again while the last one's main menu still fades out: that one goes now,
    // or the new pause would get the closing page. Its own destroy request, queued once it
    // had closed, goes too: the id may come back to one of the new screens.
    if (GuiMainMenu* old = pausePageMenu(manager))
        if (old->stateByte() == GuiProduct::kClosing || old->stateByte() == GuiProduct::kClosed) {
            const std::int32_t id = old->getId();
            manager->cancelDestroyRequests(id);
            manager->destroyProduct(id, true);
        }
    // The main menu's pause page: the menu captures the battle's picture for its background,
    // holds the effects and shows only the screens that keep running under it.
    auto* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(kPausePage, true, nullptr, 0, 0));
    if (menu == nullptr) return nullptr;
    menu->open(false, true);
    return dynamic_cast<tarka::battle::PauseMenu*>(menu->subScreen());
}

void closeBattlePauseMenu() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    GuiManagerHold hold(manager);
    if (GuiMainMenu* menu = pausePageMenu(manager)) {
        // Its page closes with it.
        if (menu->stateByte() != GuiProduct::kClosed) {
            menu->setFlags(GuiProduct::kFlagAutoDestroy, true);
            menu->close(false);
        }
        return;
    }
    if (tarka::battle::PauseMenu* menu = pauseMenu(manager)) {
        menu->setFlags(GuiProduct::kFlagAutoDestroy, true);
        menu->close(false);
    }
}

void refreshBattlePauseMenuGp() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    GuiManagerHold hold(manager);
    if (tarka::battle::PauseMenu* menu = pauseMenu(manager))
        if (GpStatusFrame* gp = menu->gpFrame()) gp->refresh();
}

bool isBattlePauseMenuOpen() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return false;
    GuiManagerHold hold(manager);
    tarka::battle::PauseMenu* menu = pauseMenu(manager);
    return menu != nullptr && menu->stateByte() != GuiProduct::kClosing && menu->stateByte() != GuiProduct::kClosed;
}

}  // namespace vireo::gui::api
