// The Window rows of the title menu, the world menus, the navigation map and the GUI's
// counters.
#include "JavaNativeInterfaceWindow.h"
#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/io/Hid.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Clock.h>

#include <atomic>
#include <cstring>

namespace vireo::lang::java::natives {
namespace {

namespace api = gui::api;
namespace tarka = gui::tarka;
using namespace window;

constexpr std::uint32_t kTitleTimeoutDefaultMs = 8000;

// One deadline for every caller; 0 while unset.
std::atomic<std::uint32_t> gTitleDeadline{0};

std::uint32_t titleTimeoutMs() {
    return std::uint32_t(db::getVireoValue1(FixedName::fromText("titlemn_timeout"), std::int32_t(kTitleTimeoutDefaultMs)));
}

// 0 marks the deadline unset, so a deadline that lands on 0 is kept one tick later.
std::uint32_t deadlineFrom(std::uint32_t now, std::uint32_t timeout) {
    const std::uint32_t deadline = now + timeout;
    return deadline != 0 ? deadline : 1;
}

bool firstPadHasInput() {
    const io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    return pad != nullptr && ((pad->buttons | pad->pressed) & 0xFFu) != 0;
}

void closeTitleMenu(std::int32_t id) {
    debugPrintf("[java window] hideProduct() productId: %d\n", id);
    api::closeProduct(id, false);
}

void openTitleMenu(VmContext* c) { pushInt(c, api::openTitleMenu()); }

void pollTitleMenu(VmContext* c) {
    const std::int32_t id = popInt(c);
    const std::uint32_t now = plat::os::milliseconds();
    const std::uint32_t timeout = titleTimeoutMs();
    std::uint32_t expected = 0;
    gTitleDeadline.compare_exchange_strong(expected, deadlineFrom(now, timeout));
    std::int32_t result = 0;
    if (api::isChoicePending(id)) {
        if (firstPadHasInput() || api::getTitleMenuState(id) != 0) gTitleDeadline.store(deadlineFrom(now, timeout));
        // Past the deadline by the wrapping difference, so a deadline beyond the tick's wrap
        // still lies ahead.
        if (std::int32_t(now - gTitleDeadline.load()) > 0) {
            closeTitleMenu(id);
            gTitleDeadline.store(0);
            result = -1;
        }
    } else {
        const std::int32_t decided = api::getChoiceResult(id);
        result = decided + 1;
        if (decided != -1) {
            closeTitleMenu(id);
            gTitleDeadline.store(0);
        }
    }
    pushInt(c, result);
}

std::atomic<const WindowMainMenuServices*> gMainMenuServices{nullptr};
constexpr std::int32_t kMainStateEnd = 11;
constexpr std::uint32_t kMenuPauseFlags = 2;
constexpr std::uint32_t kNowLoadingAfterMs = 333;

// A blocking wait goes on while the context is not asked to stop and the main state is not 11.
bool mayWait(const VmContext* c, const WindowMainMenuServices& s) {
    return (c->flags & kFlagStopRequested) == 0 && s.mainState() != kMainStateEnd;
}

// The waits of the equipment reload: the now-loading screen once it has lasted 333 ms.
struct ReloadWait {
    std::uint32_t start = plat::os::milliseconds();
    bool shown = false;
    void turn(const WindowMainMenuServices& s) {
        if (!shown && plat::os::milliseconds() - start > kNowLoadingAfterMs) {
            api::showNowLoading(2, 0, 1);
            shown = true;
        }
        s.yieldTurns(1);
    }
};

// Opens the menu on the page with the game paused and returns once it has closed: the
// field battle the menu may have asked for and the equipment reload are waited for before the
// pause ends. Every wait, those of the reload too, ends when the context is asked to stop or
// the main state reaches 11: a request nobody serves must not hold the script's thread.
void runMainMenu(VmContext* c) {
    const std::int32_t page = popInt(c);
    const WindowMainMenuServices* services = gMainMenuServices.load();
    if (services == nullptr) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[java window] runMainMenu: no game to pause; the menu opens without waiting\n");
        api::openMainMenuPage(page, false, nullptr, 0, 0);
        api::setMainMenuOption8(true);
        return;
    }
    // On the thread the game's frames run on, the menu could never close while it waited.
    if (!services->mayWait()) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[java window] runMainMenu: this thread cannot wait for the game; the menu opens without waiting\n");
        api::openMainMenuPage(page, false, nullptr, 0, 0);
        api::setMainMenuOption8(true);
        return;
    }
    const WindowMainMenuServices& s = *services;
    s.requestGamePause(kMenuPauseFlags);
    s.recordPartyEquipment();
    const std::int32_t id = api::openMainMenuPage(page, false, nullptr, 0, 0);
    api::setMainMenuOption8(true);
    while (!api::isProductClosing(id) && !api::isProductClosed(id) && mayWait(c, s)) s.yieldTurns(1);

    db::requestFieldBattle(0);
    if (s.appearanceReloadEnabled()) {
        ReloadWait wait;
        while (db::isFieldBattleRequested() && mayWait(c, s)) wait.turn(s);
        if (mayWait(c, s)) {
            const std::uint32_t task = s.requestLoaderCommand8(0);
            while (main::ScriptTaskIdServer::isValidId(task) && mayWait(c, s)) wait.turn(s);
        }
        if (wait.shown) s.hideNowLoading(1);
    }
    s.releaseGamePause(1, kMenuPauseFlags);
    while (!api::isProductClosed(id) && mayWait(c, s)) s.yieldTurns(1);
    destroyLogged(id);
}

// The main menu on a page, with option bit 8.
void openMainMenu(VmContext* c) {
    const std::int32_t page = popInt(c);
    const std::int32_t id = api::openMainMenuPage(page, false, nullptr, 0, 0);
    api::setMainMenuOption8(true);
    pushInt(c, id);
}

// Pages 3, 8, 13 and 14 name a shop: the menu gets the name of its version valid now.
bool pageNamesAShop(std::int32_t page) { return page == 3 || page == 8 || page == 13 || page == 14; }

void openMainMenuWith(VmContext* c) {
    const std::int32_t b = popInt(c);
    const std::int32_t a = popInt(c);
    const VmSlot textSlot = popSlot(c);
    const std::int32_t page = popInt(c);
    const char* text = textSlot.value == 0 ? nullptr : vmText(textSlot.value);
    char version[FixedName::kSize + 1] = {};
    if (pageNamesAShop(page)) {
        std::size_t length = 0;
        while (text != nullptr && length < textSlot.aux && length < FixedName::kSize && text[length] != '\0') ++length;
        const FixedName base = FixedName::fromText(text ? text : "", length);
        FixedName current;
        db::getCurrentShopVersion(&current, &base);
        std::memcpy(version, current.chars, FixedName::kSize);
        text = version;
    }
    const std::int32_t id = api::openMainMenuPage(page, false, text, a, b);
    api::setMainMenuOption8(true);
    pushInt(c, id);
}

// The reward shop as the main menu's top page opens it (nothing under it; leaving closes it),
// for a talk that hands out rewards: no menu mode opens it. Its id, -1 when it was not made.
void openRewardShop(VmContext* c) {
    std::int32_t id = -1;
    if (gui::GuiManager* manager = api::getGuiManager()) {
        gui::GuiManagerHold hold(manager);
        if (gui::GuiProduct* shop = gui::tarka::field::createRewardShopMenu(nullptr)) {
            shop->setFlags(gui::GuiProduct::kFlagAutoDestroy, true);
            shop->open(false, true);
            id = shop->getId();
        }
    }
    if (id < 0) debugPrintf("[Window] the reward shop could not be made\n");
    pushInt(c, id);
}

// The title screens and the controller picture.
void openTitleLogo(VmContext* c) { pushInt(c, api::openTitleLogo(popInt(c))); }
void openMovieViewMenu(VmContext* c) { pushInt(c, api::createMovieViewMenu()); }
void openPadPicture(VmContext* c) {
    popInt(c);
    popInt(c);
    pushInt(c, api::openPadPicture());
}
// The picture's answer is dropped: scripts always get 0.
void setPadPictureButton(VmContext* c) {
    popInt(c);
    popInt(c);
    api::setPadPictureButton(popInt(c));
    pushInt(c, 0);
}
void closePadPicture(VmContext* c) {
    popInt(c);
    api::closePadPicture();
}
// Waits (the arguments kept) until the list has closed, then destroys it; a skipped cinema
// destroys it at once.
void showDownloadContentListAndWait(VmContext* c) {
    const std::int32_t value = popInt(c);
    waitOnOpenedScreen(c, 1, false, [value] { return api::showDownloadContentList(value); });
}

void showCreditRoll(VmContext*) { api::showCreditRoll(); }
void closeCreditRoll(VmContext*) { api::closeCreditRoll(); }
void isCreditRollPresent(VmContext* c) { pushBool(c, api::isCreditRollPresent()); }

// The four tallies of the current shop; any other index reads 0.
void getShopTally(VmContext* c) {
    const std::int32_t index = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    pushInt(c, manager != nullptr && index >= 0 && index < 4 ? manager->getShopTally()[index] : 0);
}

// The world menus' answers.
// The battle-result sequence; the two further values have no effect.
void startBattleResultSequence(VmContext* c) {
    popInt(c);
    popInt(c);
    api::startBattleResult(popInt(c), 1);
}
void isBattleResultSequenceIdle(VmContext* c) {
    popInt(c);
    pushBool(c, api::isResultSequenceIdle());
}
void openItemBagMenu(VmContext* c) { pushInt(c, api::openItemBagPage()); }

void getInnMenuResult(VmContext* c) { pushInt(c, api::getInnMenuResult(popInt(c))); }
void getCodeInputResult(VmContext* c) { pushInt(c, api::getCodeInputResult(popInt(c))); }

// A script int array of the four digits (16 bytes), zeros when the screen gives none.
void getCodeInputDigits(VmContext* c) {
    std::int32_t digits[4] = {};
    api::getCodeInputDigits(popInt(c), &digits[0], &digits[1], &digits[2], &digits[3]);
    void* block = allocateObject(c, sizeof digits, kSlotIntArray, std::uint16_t(sizeof digits));
    std::memcpy(block, digits, sizeof digits);
    pushSlot(c, VmSlot{kSlotIntArray, std::uint16_t(sizeof digits), vmOffset(block)});
}

void showInnMenu(VmContext* c) { pushInt(c, api::showInnMenu(0)); }
void showInnMenuWith(VmContext* c) { pushInt(c, api::showInnMenu(popInt(c))); }
void showCodeInputMenu(VmContext* c) {
    const char* text = popText(c);
    const float z = popFloat(c);
    const float y = popFloat(c);
    const float x = popFloat(c);
    pushInt(c, api::showCodeInputMenu(x, y, z, text, false));
}
void showDirectionBoardMenu(VmContext* c) {
    const char* texts[5];
    for (int i = 4; i >= 0; --i) texts[i] = popText(c);
    pushInt(c, api::showDirectionBoardMenu(texts));
}
void showDovinPlate(VmContext* c) {
    const std::int32_t value = popInt(c);
    if (popBool(c))
        api::showDovinPlate(value, nullptr, 1);
    else
        api::closeDovinPlate();
}
void showDovinPlateText(VmContext* c) {
    const char* text = popText(c);
    const std::int32_t value = popInt(c);
    if (popBool(c))
        api::showDovinPlate(value, text, 1);
    else
        api::closeDovinPlate();
}
void openTrainTalkMenu(VmContext* c) { pushInt(c, api::openTrainTalkMenu(popInt(c))); }
void openTrainTalkMenuForMember(VmContext* c) { pushInt(c, api::openTrainTalkMenuForMember(popInt(c))); }
void closeTrainTalkMenu(VmContext*) { api::closeTrainTalkMenu(); }
void isTrainTalkFinished(VmContext* c) { pushBool(c, api::isTrainTalkFinished()); }

// The field menu and its clock; nothing without the field menu.
tarka::field::FieldMenu* fieldMenu() {
    gui::GuiManager* manager = api::getGuiManager();
    return manager ? dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu()) : nullptr;
}
void setFieldMenuShown(VmContext* c) {
    const bool shown = popBool(c);
    gui::GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    gui::GuiManagerHold hold(manager);
    if (gui::GuiProduct* menu = manager->getFieldMenu()) {
        if (shown)
            menu->open(false, true);
        else
            menu->close(false);
    }
}
void setClockMode(VmContext* c) {
    const std::int32_t mode = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    gui::GuiManagerHold hold(manager);
    if (tarka::field::FieldMenu* menu = fieldMenu()) menu->setClockMode(mode);
}
// The field clock goes back to the mode it kept when a script last moved it.
void refreshClockMode(VmContext*) {
    gui::GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    gui::GuiManagerHold hold(manager);
    tarka::field::FieldMenu* menu = fieldMenu();
    if (tarka::field::ClockMenu* clock = menu ? menu->getClockMenu() : nullptr)
        clock->setPosition(std::int32_t(clock->savedMode()));
}
void isFieldItemMenuPresent(VmContext* c) { pushBool(c, api::isFieldItemMenuPresent()); }
void openGalloonRenameMenu(VmContext*) { api::openGalloonRenameMenu(); }
void getGalloonRenameResult(VmContext* c) { pushInt(c, api::getGalloonRenameResult()); }
// The item's name text from its "r_item" row; an item without a row shows the empty name,
// with the cursor of its category all the same.
void showFieldItemMenu(VmContext* c) {
    const bool show = popBool(c);
    const char* text = popText(c);
    if (!show) {
        api::closeFieldItemMenu();
        return;
    }
    api::createFieldItemMenu();
    const FixedName item = FixedName::fromText(text ? text : "");
    FixedName shown{};
    db::getStyleItemName(&shown, &item);
    api::setFieldItemMenuItem(shown);
    api::setFieldItemMenuCursor(db::getItemKind(&item));
}
void getRuleWindowConfirmed(VmContext* c) { pushInt(c, gui::GuiSnsRuleWindow::ruleConfirmed); }
void postTrainTalk(VmContext*) { api::postTrainTalk(); }
void getBulletinMenuState(VmContext* c) { pushInt(c, api::getBulletinMenuState(popInt(c))); }
void getMainMenuExitCode(VmContext* c) { pushInt(c, api::getMainMenuExitCode()); }
void getTsyColosseumResult(VmContext* c) { pushInt(c, api::getTsyColosseumResult()); }

// The second argument goes first.
void showMemberChangeMenu(VmContext* c) {
    const std::int32_t b = popInt(c);
    const std::int32_t a = popInt(c);
    api::showMemberChangeMenu(b, a);
}

// The navigation map; its display layer for scripts is 2.
constexpr std::int32_t kScriptNaviLayer = 2;
void lockNaviMap(VmContext*) { api::lockNaviMap(); }
void unlockNaviMap(VmContext*) { api::unlockNaviMap(); }
void showNaviMapDestination(VmContext*) { api::showNaviMapDestination(); }
void hideNaviMapDestination(VmContext*) { api::hideNaviMapDestination(); }
void setNaviMapGlobalMode(VmContext* c) { api::setNaviMapGlobalMode(popInt(c)); }
void setNaviMapShown(VmContext* c) {
    const bool shown = popBool(c);
    gui::GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    if (shown)
        manager->enableShowNaviMap(kScriptNaviLayer);
    else
        manager->disableShowNaviMap(kScriptNaviLayer);
}

// The destination id the scripts pass is a row of "r_destpoint"; the point is keyed by that
// row's name. An unknown row gives an empty name, which no point holds.
FixedName destinationName(std::int32_t row) {
    FixedName name{};
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets ? sheets->find(FixedName::fromText("r_destpoint")) : nullptr;
    if (sheet == nullptr || sheet->getRowNameById2(row, true, &name) != 0) name = FixedName{};
    return name;
}

// A point already kept adds nothing; with all 32 in use nothing is added.
void addDestinationPoint(VmContext* c) {
    const FixedName id = destinationName(popInt(c));
    gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance();
    if (!points || id.isEmpty() || points->findById(id) >= 0) return;
    const std::int32_t number = points->allocate();
    gui::GuiDestPoint* point = points->getPoint(number);
    if (!point) return;
    point->setId(id);
    point->show();
}

void removeDestinationPoint(VmContext* c) {
    const FixedName id = destinationName(popInt(c));
    gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance();
    const std::int32_t number = points && !id.isEmpty() ? points->findById(id) : -1;
    if (number >= 0) points->remove(number);
}

const NativeRow kRows[] = {
    {"Window", "openTitleMenu", &openTitleMenu},
    {"Window", "pollTitleMenu", &pollTitleMenu},
    {"Window", "getShopTally", &getShopTally},
    {"Window", "runMainMenu", &runMainMenu},
    {"Window", "openTitleLogo", &openTitleLogo},
    {"Window", "openMovieViewMenu", &openMovieViewMenu},
    {"Window", "openPadPicture", &openPadPicture},
    {"Window", "setPadPictureButton", &setPadPictureButton},
    {"Window", "closePadPicture", &closePadPicture},
    {"Window", "showCreditRoll", &showCreditRoll},
    {"Window", "showDownloadContentListAndWait", &showDownloadContentListAndWait},
    {"Window", "closeCreditRoll", &closeCreditRoll},
    {"Window", "isCreditRollPresent", &isCreditRollPresent},
    {"Window", "openMainMenu", &openMainMenu},
    {"Window", "openMainMenuWith", &openMainMenuWith},
    {"Window", "openRewardShop", &openRewardShop},
    {"Window", "getInnMenuResult", &getInnMenuResult},
    {"Window", "getCodeInputResult", &getCodeInputResult},
    {"Window", "getCodeInputDigits", &getCodeInputDigits},
    {"Window", "isTrainTalkFinished", &isTrainTalkFinished},
    {"Window", "showInnMenu", &showInnMenu},
    {"Window", "showInnMenuWith", &showInnMenuWith},
    {"Window", "showCodeInputMenu", &showCodeInputMenu},
    {"Window", "showDirectionBoardMenu", &showDirectionBoardMenu},
    {"Window", "showDovinPlate", &showDovinPlate},
    {"Window", "showDovinPlateText", &showDovinPlateText},
    {"Window", "openTrainTalkMenu", &openTrainTalkMenu},
    {"Window", "openTrainTalkMenuForMember", &openTrainTalkMenuForMember},
    {"Window", "closeTrainTalkMenu", &closeTrainTalkMenu},
    {"Window", "setFieldMenuShown", &setFieldMenuShown},
    {"Window", "setClockMode", &setClockMode},
    {"Window", "refreshClockMode", &refreshClockMode},
    {"Window", "isFieldItemMenuPresent", &isFieldItemMenuPresent},
    {"Window", "showFieldItemMenu", &showFieldItemMenu},
    {"Window", "openGalloonRenameMenu", &openGalloonRenameMenu},
    {"Window", "getGalloonRenameResult", &getGalloonRenameResult},
    {"Window", "getRuleWindowConfirmed", &getRuleWindowConfirmed},
    {"Window", "postTrainTalk", &postTrainTalk},
    {"Window", "getBulletinMenuState", &getBulletinMenuState},
    {"Window", "getMainMenuExitCode", &getMainMenuExitCode},
    {"Window", "getColosseumEntryState", &getTsyColosseumResult},
    {"Window", "showMemberChangeMenu", &showMemberChangeMenu},
    {"Window", "lockNaviMap", &lockNaviMap},
    {"Window", "unlockNaviMap", &unlockNaviMap},
    {"Window", "showNaviMapDestination", &showNaviMapDestination},
    {"Window", "hideNaviMapDestination", &hideNaviMapDestination},
    {"Window", "setNaviMapGlobalMode", &setNaviMapGlobalMode},
    {"Window", "setNaviMapShown", &setNaviMapShown},
    {"Window", "addDestinationPoint", &addDestinationPoint},
    {"Window", "removeDestinationPoint", &removeDestinationPoint},
    {"Window", "startBattleResultSequence", &startBattleResultSequence},
    {"Window", "isBattleResultSequenceIdle", &isBattleResultSequenceIdle},
    {"Window", "openItemBagMenu", &openItemBagMenu},
};

}  // namespace

void window::waitUntilClosedBlocking(VmContext* c, std::int32_t id, const char* row) {
    const WindowMainMenuServices* services = gMainMenuServices.load();
    if (services == nullptr || !services->mayWait()) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[java window] %s: this thread cannot wait for the game; the screen stays open\n", row);
        return;
    }
    while (!api::isProductClosed(id) && mayWait(c, *services)) services->yieldTurns(1);
    destroyLogged(id);
}

void setWindowMainMenuServices(const WindowMainMenuServices* services) { gMainMenuServices.store(services); }

const NativeRow* windowTitleRows() { return kRows; }
std::size_t windowTitleRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
