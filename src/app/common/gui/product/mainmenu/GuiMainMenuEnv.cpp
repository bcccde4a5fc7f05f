// The main menu's hold on the rest of the game: entering and leaving its environment, the
// closing hand-over to a pending field battle, and what its destruction puts back.
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiHidInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/mainmenu/ShopBgProduct.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cstring>

namespace vireo::gui {
namespace {

using Varn::Kiva::Engine::SaidOnce;

constexpr std::uint32_t kEffectKindMask = 3839;
constexpr std::int32_t kEnvSuspendBit = 3;
constexpr std::uint32_t kEnvSuspendWords = 193;
constexpr std::int32_t kMenuVisitedFirst = 32, kMenuVisitedLast = 58;
constexpr std::int32_t kBattlePauseMode = 6;

// The switches whose owners have no such operation yet: each says so once.
void sayAbsent(SaidOnce& said, const char* what) {
    if (said.First()) debugPrintf("[GUI] main menu: %s: absent\n", what);
}

void absentEffectMask(bool) { static SaidOnce said;
    sayAbsent(said, "effect-camera mask of the effect manager"); }
// The menu stops the effects' time under it: the simple effects move by nothing and the
// engine effects of the listed kinds are held, on a pause-hold word of the menu's own (the
// application's pause keeps word 0), so that closing lets run exactly those it held.
constexpr std::int32_t kMenuPauseHoldWord = 1;
void effectManagerSuspend(std::int32_t) { effect::setEffectManagerMenuHeld(true); }
void effectManagerResume(std::int32_t) { effect::setEffectManagerMenuHeld(false); }
void pauseEffectObjects(std::uint32_t kindMask, std::int32_t resume) {
    effect::setPauseHold(kMenuPauseHoldWord, resume != 0 ? 0u : kindMask);
}
void absentEffectGroups(std::int32_t) { static SaidOnce said;
    sayAbsent(said, "setEffectGroupState"); }
void absentLayoutObjects(bool) { static SaidOnce said;
    sayAbsent(said, "setLayoutObjectsActive"); }
void absentRefreshParty(std::int32_t) { static SaidOnce said;
    sayAbsent(said, "refreshPartyCharacters"); }
// The field hears of the close through what the game hands in; without a field, said once.
void notifyFieldMenuClosed() {
    GuiInterface* frame = getGuiInterface();
    if (frame && frame->fieldInterfaceB && frame->fieldInterfaceB->notifyMenuClosed()) return;
    static SaidOnce said;
    sayAbsent(said, "the field's notifyMenuClosed");
}
// The game hands in the loader's command; without a loader, said once.
std::uint32_t absentBattleCommand() {
    static SaidOnce said;
    sayAbsent(said, "the loader's battle command of kind 8");
    return 0;
}

// Hidden under the menu; back on leaving only while the field still has it shown (its root
// would otherwise stay hidden with its shown word saying otherwise).
void setFieldItemMenuVisible(bool visible) { api::setFieldItemMenuVisible(visible && api::isFieldItemMenuVisible() != 0); }
void setMenuOpen(bool open) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    manager->setMenuOpen(open);
    // The riding-bird and puzzle guide hides under the menu.
    if (GuiProduct* guide = manager->findProductByName("#mkeyguide", false))
        if (GuiComponent* root = guide->getRoot()) root->setHidden(open);
}
void pushEnvMode(std::int32_t mode) {
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().pushScreenEnvMode(mode);
}
void popEnvMode() {
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().popScreenEnvMode();
}
void requestBattle(std::int32_t argument) { db::requestFieldBattle(argument); }
bool isTaskValid(std::uint32_t id) { return id != 0 && main::ScriptTaskIdServer::isValidId(id); }
std::int32_t zoneState() { return GuiManager::readZoneState(); }
bool inputBusy() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isInputBlocked();
}

const GuiMainMenu::Switches kDefaults = [] {
    GuiMainMenu::Switches s;
    s.effectMask = absentEffectMask;
    s.effectManagerSuspend = effectManagerSuspend;
    s.effectManagerResume = effectManagerResume;
    s.setEffectGroupState = absentEffectGroups;
    s.pauseEffectObjects = pauseEffectObjects;
    s.setFieldItemMenuVisible = setFieldItemMenuVisible;
    s.setLayoutObjectsActive = absentLayoutObjects;
    s.refreshPartyCharacters = absentRefreshParty;
    s.clearHeldInput = GuiHidInterface::clearHeldInput;
    s.setScreenEnvSuspend = scene::api::SetScreenEnvSuspend;
    s.setMenuOpen = setMenuOpen;
    s.pushScreenEnvMode = pushEnvMode;
    s.popScreenEnvMode = popEnvMode;
    s.notifyMenuClosed = notifyFieldMenuClosed;
    s.partyMemberCount = db::getPartyMemberCount;
    s.requestFieldBattle = requestBattle;
    s.isFieldBattleRequested = db::isFieldBattleRequested;
    s.pushBattleCommand = absentBattleCommand;
    s.isTaskValid = isTaskValid;
    s.zoneState = zoneState;
    s.isInputBusy = inputBusy;
    return s;
}();
const GuiMainMenu::Switches* gSwitches = &kDefaults;

}  // namespace

const GuiMainMenu::Switches& GuiMainMenu::defaultSwitches() { return kDefaults; }
void GuiMainMenu::setSwitches(const Switches* switches) { gSwitches = switches ? switches : &kDefaults; }
const GuiMainMenu::Switches& GuiMainMenu::switches() { return *gSwitches; }

// The prototype debug menus keep off the first pad while the menu is up.
void GuiMainMenu::setMainMenuOpenFlag(bool open) { GuiManager::blockPrototypeMenus(open); }

void GuiMainMenu::setScreenFilterOption(bool) {}

bool GuiMainMenu::screenFilterOption() {
    static SaidOnce said;
    if (said.First()) debugPrintf("[GUI] main menu: the framework's screen-filter option: absent\n");
    return false;
}

// The battle constants' GP unit (0 before the sheet loads; the caller reads that as 1).
std::int32_t GuiMainMenu::costScale() { return db::getGpUnit(); }

void GuiMainMenu::bagUse(std::int32_t* size, std::int32_t* empty) {
    *size = db::getItemBagSize(0);
    *empty = 0;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (!party) return;
    for (std::int32_t i = 0; i < *size; ++i) {
        const db::ItemBagEntry entry = party->itemBags().getEntry(0, i);
        static const FixedName kNone{};
        if (std::memcmp(entry.name.chars, kNone.chars, FixedName::kSize) == 0) ++*empty;
    }
}

std::int32_t GuiMainMenu::worldDayNumber() {
    GuiInterface* frame = getGuiInterface();
    const std::int32_t day = frame && frame->fieldInterfaceB ? frame->fieldInterfaceB->worldDayNumber() : -1;
    if (day >= 0) return day;
    static SaidOnce said;
    sayAbsent(said, "the field's world clock day");
    return 0;
}

bool GuiMainMenu::leaderIsHeroine() {
    FixedName name{};
    db::getPartyLeaderName(&name);
    return std::strncmp(name.chars, "h_cs_NA0001_a", FixedName::kSize) == 0;
}

bool GuiMainMenu::menuFlag8() { return db::isMenuFlagSet(8); }

void GuiMainMenu::markMenusVisitedOnLeave() {
    for (std::int32_t bit = kMenuVisitedFirst; bit <= kMenuVisitedLast; ++bit) db::setUnlockBitA(bit, true);
}

// The field's player takes the current style's garb as its model (nothing without a player;
// an empty garb would leave the model nameless, so it is not applied).
void GuiMainMenu::applyStyleEquipment() {
    GuiInterface* frame = getGuiInterface();
    const std::int32_t player = frame && frame->fieldInterfaceB ? frame->fieldInterfaceB->playerHandle() : -1;
    if (player < 0) return;
    FixedName garb{};
    db::getStyleEquipmentName(db::getCurrentStyleIndex(), 0, &garb);
    if (!garb.isEmpty()) scene::api::SetActorModelName(player, garb, 0);
}

void GuiMainMenu::applyFieldEquipmentAgain() {
    GuiInterface* frame = getGuiInterface();
    if (frame && frame->fieldInterfaceB && frame->fieldInterfaceB->applyFieldEquipment()) return;
    static SaidOnce said;
    sayAbsent(said, "the field's applyFieldEquipment");
}

void GuiMainMenu::setNaviMapVisible(bool on) {
    GuiManager* manager = getGuiManager();
    if (GuiNaviMap* map = manager ? manager->getNaviMap() : nullptr) map->setVisible(on);
}

std::int32_t GuiMainMenu::backgroundTypeOfMode() const {
    switch (mode_) {
    case 3: {
        GuiManager* manager = getGuiManager();
        return shopBackgroundType(manager ? manager->getShopKind() : -1);
    }
    case 13: return 25;
    case 14: return 24;
    default: return 0;
    }
}

bool GuiMainMenu::hasRingDecorations() const {
    return mode_ == 0 || mode_ == 7 || mode_ == 16 || mode_ == 19 || mode_ == 21;
}

ShopBgProduct* GuiMainMenu::getShopBackground() const {
    GuiManager* manager = getGuiManager();
    return manager && shopBgId_ != -1 ? dynamic_cast<ShopBgProduct*>(manager->findProduct(shopBgId_, true)) : nullptr;
}

tarka::field::ClockMenu* GuiMainMenu::getClockMenu() const {
    GuiManager* manager = getGuiManager();
    return manager && clockId_ != -1 ? dynamic_cast<tarka::field::ClockMenu*>(manager->findProduct(clockId_, true))
                                     : nullptr;
}

GuiModelViewer* GuiMainMenu::getModelViewer() const {
    ShopBgProduct* background = getShopBackground();
    return background ? background->getModelViewer() : nullptr;
}

void GuiMainMenu::showModel(bool shown) {
    GuiModelViewer* viewer = getModelViewer();
    if (!viewer) return;
    viewer->resetView();
    if (mode_ == 0 && shown) {
        viewer->showCurrentStyle();
        viewer->setCameraParam(GuiModelCameraControl::kRotate);
    } else if (mode_ == 16 && shown) {
        viewer->setCameraParam(GuiModelCameraControl::kRotateAndDistance);
    }
}

void GuiMainMenu::enterMenu() {
    if (mode_ == 4) return;
    const Switches& s = switches();
    setMenuFlags(kScreenFilterWasOn, screenFilterOption());
    s.effectMask(true);
    s.effectManagerSuspend(1);
    s.setEffectGroupState(0);
    s.pauseEffectObjects(kEffectKindMask, 0);
    s.setFieldItemMenuVisible(false);
    s.setLayoutObjectsActive(false);
    if (s.partyMemberCount() > 0) s.refreshPartyCharacters(0);
    s.clearHeldInput();
    s.setScreenEnvSuspend(0, kEnvSuspendBit, kEnvSuspendWords);
    menuFlags_ |= kEnvironmentEntered;
    if (mode_ != 5) s.setMenuOpen(true);
    s.pushScreenEnvMode(0);
    // The battle's pause shows the battle's own picture under its page, with the clock it
    // makes itself: no background screen, no model, no second clock.
    if (!getShopBackground() && mode_ != kBattlePauseMode) {
        auto* background = new ShopBgProduct();
        if (const std::int32_t type = backgroundTypeOfMode()) background->requestBackground(type);
        if (hasRingDecorations()) background->createRings();
        background->open(false, true);
        shopBgId_ = background->getId();
        if (tarka::field::FieldMenu::isClockUnlocked() && !getClockMenu()) {
            auto* clock = new tarka::field::ClockMenu();
            if (clock->getId() >= 0 && clock->create(2)) {
                clock->showForMainMenu();
                clockId_ = clock->getId();
            } else {
                delete clock;
            }
        }
    }
    applyModeDecorations();
}

void GuiMainMenu::leaveMenu() {
    if (!(menuFlags_ & kEnvironmentEntered) || mode_ == 4) return;
    const Switches& s = switches();
    if (mode_ != 5) s.setMenuOpen(false);
    s.setScreenEnvSuspend(1, kEnvSuspendBit, kEnvSuspendWords);
    s.setLayoutObjectsActive(true);
    s.pauseEffectObjects(kEffectKindMask, 1);
    s.effectManagerResume(1);
    s.setEffectGroupState(1);
    s.effectMask(false);
    s.notifyMenuClosed();
    s.setFieldItemMenuVisible(true);
    if (s.partyMemberCount() > 0) s.requestFieldBattle(0);
    s.popScreenEnvMode();
    if (menuFlags_ & kScreenFilterWasOn) setScreenFilterOption(true);
    if (GuiManager* manager = getGuiManager()) manager->setDrawLayerLimit(12);
    menuFlags_ &= ~kEnvironmentEntered;
    api::hideNowLoading(1);
    setLoadingStep(0);
    waitMs_ = 0.0f;
}

bool GuiMainMenu::stepHandOver() {
    const bool handsOver = mode_ == 3 || mode_ == 13 || mode_ == 14 || mode_ == 21 ||
                           (mode_ == 0 && (menuFlags_ & kMenuFlag8Held));
    if (!handsOver) return true;
    const Switches& s = switches();
    const std::int32_t zone = s.zoneState();
    if (zone == 0 || (zone >= 61 && zone <= 63)) setHandOverStep(3);
    switch (handOverStep()) {
    case 0:
        // A menu closed before it was ever up never enters its environment: waiting for it
        // would hold the close for ever, and there is no battle to hand over to.
        if (!(menuFlags_ & kEnvironmentEntered)) {
            setHandOverStep(3);
            return true;
        }
        if (s.partyMemberCount() > 0) s.requestFieldBattle(0);
        setHandOverStep(s.isFieldBattleRequested() ? 1 : 3);
        return false;
    case 1:
        if (s.isFieldBattleRequested()) return false;
        battleTask_ = s.pushBattleCommand();
        setHandOverStep(2);
        return false;
    case 2:
        if (s.isTaskValid(battleTask_)) return false;
        setHandOverStep(3);
        return false;
    default: return true;
    }
}

}  // namespace vireo::gui
