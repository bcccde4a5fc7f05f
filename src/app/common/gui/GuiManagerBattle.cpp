// The GUI manager's battle windows (target information, chain, character information, enemy
// information, arts name, formation effect, cinematic command texts), the main menu it keeps
// the world menus and the downloaded-content list.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/GuiManagerLocal.h>
#include <app/common/gui/product/GuiBattleHud.h>
#include <app/common/gui/product/GuiBattleTargetInfoWindow.h>
#include <app/common/gui/product/GuiDownloadContentList.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/product/tarka/WorldMenus.h>

#include <cstdio>
#include <utility>

namespace vireo::gui {
namespace {

// Resource slots of the resident table.
constexpr std::int32_t kSlotGr203 = 5;
constexpr std::int32_t kSlotGr301 = 6;
constexpr std::int32_t kSlotGr303 = 8;
constexpr std::int32_t kSlotGr304 = 9;
constexpr std::int32_t kSlotBattleParts = 19;  // "gr_btlparts01"
constexpr std::int32_t kSlotAugur = 27;        // "gr_augur"
constexpr std::int32_t kSlotMainMenu = 26;     // "gr_mainmenu"
// The counter runs from 0 to 15, so two digits are enough for the window name.
constexpr std::int32_t kCinematicTextNames = 16;
constexpr std::int32_t kItemPage = 7;
constexpr std::int32_t kItemBagPage = 21;

template <class T>
T* accessed(GuiProduct* product, std::int32_t slot) {
    // The cast is not checked, so T must be the type the product keeps under that slot. A null
    // product, as from an id that finds nothing, gives null.
    return product ? static_cast<T*>(product->getAccessor(slot)) : nullptr;
}

}  // namespace

std::int32_t GuiManager::createTargetInfoWindow(std::int32_t target) {
    GuiManagerHold hold(this);
    GuiResourceProvider* parts = getProvider(kSlotBattleParts);
    // The first resource is the battle parts, or slot 5 when those are not there; the other three
    // have no substitute.
    GuiResourceProvider* const resources[4] = {parts ? parts : getProvider(kSlotGr203), getProvider(kSlotGr301),
                                               getProvider(kSlotGr303), getProvider(kSlotGr304)};
    auto* window = makeScreen<GuiBattleTargetInfoWindow>(this, target, resources);
    return window ? window->getId() : -1;
}

std::int32_t GuiManager::createBattleChainInfo() {
    GuiManagerHold hold(this);
    auto* chain = makeScreen<GuiBattleChainInfo>(this, getProvider(kSlotBattleParts), getProvider(kSlotGr301));
    return chain ? chain->getId() : -1;
}

std::int32_t GuiManager::setTargetInfoFocusable(bool on) {
    GuiManagerHold hold(this);
    // A missing window is no error: the call does nothing and still returns 0.
    if (GuiProduct* window = findProductByName("#TargetInfo", false)) window->setFocusable(on);
    return 0;
}

std::int32_t GuiManager::setTargetListFocusable(bool on) {
    GuiManagerHold hold(this);
    if (GuiProduct* list = findProductByName("#BtlTgtList", false)) list->setFocusable(on);
    return 0;
}

std::int32_t GuiManager::createBattleCharaInfo() {
    GuiManagerHold hold(this);
    auto* info = makeScreen<GuiBattleCharaInfo>(this, getProvider(kSlotBattleParts));
    return info ? info->getId() : -1;
}

std::int32_t GuiManager::createAugurWindow(const void* enemy, std::int32_t value) {
    GuiManagerHold hold(this);
    GuiResourceProvider* resource = getProvider(kSlotAugur);
    // Tested before anything is made, so without this resource there is nothing to undo.
    if (resource == nullptr) return -1;
    auto* augur = new GuiAugur(enemy, value, resource, getProvider(kSlotBattleParts));
    // A negative id means the window could not be registered, so it is deleted here and not handed
    // on.
    if (augur->getId() < 0) {
        delete augur;
        return -1;
    }
    // Added only once the id is known to be good; after this the function no longer deletes the
    // window.
    addAugurProduct(augur);
    return augur->getId();
}

std::int32_t GuiManager::createBattleArtsName(std::int32_t value, const char* text, std::int32_t a, std::int32_t b,
                                              void* owner) {
    GuiManagerHold hold(this);
    auto* name = new GuiBattleArtsName(value, a, b, owner);
    if (name->getId() < 0) {
        delete name;
        return -1;
    }
    // The resource has to be set before the set-up below, which fails without one.
    name->setProvider(GuiBattleArtsName::chooseResource(getProvider(kSlotBattleParts), getProvider(0)));
    // The set-up queues it; without a resource nothing is queued.
    if (!name->setupFromText(0, 0, 0, 0, text, 0, 0, GuiMessageWindow::kModeTextOnly, 0, 0)) {
        delete name;
        return -1;
    }
    return name->getId();
}

std::int32_t GuiManager::createBattleVantorEffect() {
    GuiManagerHold hold(this);
    auto* effect = new GuiBattleVantorEffect(getProvider(kSlotBattleParts));
    if (effect->getId() < 0) {
        delete effect;
        return -1;
    }
    // The parts are built before the effect is opened.
    effect->build();
    effect->open(false, true);
    return effect->getId();
}

std::int32_t GuiManager::showCinematicCommandText(std::int32_t command) {
    return showCinematicCommandTextWith(command, 0);
}

// The texts share 16 names, used in turn, so several can be on screen together. Counter 15 gives
// "#BtCnmCmdTxt15" and the next call starts again at 00. The returned id is what the finish and
// value calls need later.
std::int32_t GuiManager::showCinematicCommandTextWith(std::int32_t command, std::int32_t value) {
    GuiManagerHold hold(this);
    char name[16];
    // The 12 fixed characters, two digits and the NUL make 15 bytes, which fits the 16 of the
    // buffer.
    std::snprintf(name, sizeof name, "#BtCnmCmdTxt%02d", int(cinematicTextCounter_));
    // Moved on before the name is tested, so a name still in use costs this one call and the next
    // call tries the following name.
    cinematicTextCounter_ = (cinematicTextCounter_ + 1) % kCinematicTextNames;
    if (findProductByName(name, false)) return -1;
    auto* text = makeScreen<GuiBattleCinematicCommandText>(this, name, command, value, getProvider(kSlotBattleParts));
    if (!text) return -1;
    text->open(false, true);
    return text->getId();
}

std::int32_t GuiManager::finishCinematicCommandText(std::int32_t id) {
    GuiManagerHold hold(this);
    // The id may belong to a text that has already gone; the lookup then gives null and the call
    // has no effect.
    auto* text = accessed<GuiBattleCinematicCommandText>(findProduct(id, false), GuiBattleCinematicCommandText::kAccessor);
    if (text) text->finish();
    return 0;
}

std::int32_t GuiManager::setCinematicCommandTextValue(std::int32_t id, std::int32_t value) {
    GuiManagerHold hold(this);
    auto* text = accessed<GuiBattleCinematicCommandText>(findProduct(id, false), GuiBattleCinematicCommandText::kAccessor);
    if (text) text->setValue(value);
    return 0;
}

// ---- the main menu ----

GuiProduct* GuiManager::getMainMenu() {
    GuiManagerHold hold(this);
    return mainMenu_;
}

void GuiManager::setMainMenu(GuiProduct* menu) {
    // Only the pointer is replaced: the menu stored before is neither closed nor deleted here.
    GuiManagerHold hold(this);
    mainMenu_ = menu;
}

// Keeps to one main menu: an existing one is turned to the wanted page, and a new one is made only
// when mainMenu_ is null or not a GuiMainMenu. When a menu is reused, data is ignored.
GuiProduct* GuiManager::createMainMenu(std::int32_t mode, bool autoDestroy, const char* data, std::int32_t page,
                                       std::int32_t extra) {
    // The item page becomes the bag page when some category has contents. If the search gives 3,
    // mode 7 turns into mode 21 with page 3; if it gives a negative number, the mode and page stay
    // as passed.
    if (mode == kItemPage) {
        if (const std::int32_t bag = util::findNonEmptyCategory(-1); bag >= 0) {
            mode = kItemBagPage;
            page = bag;
        }
    }
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_)) {
        // Reuse can only take the auto-destroy flag away: passing true does not give it to a menu
        // made without it.
        if (!autoDestroy) menu->setFlags(GuiProduct::kFlagAutoDestroy, false);
        // A closed auto-destroy menu may already be waiting for its destruction. The requests are
        // cancelled before the page is set, or the menu returned here could still be destroyed.
        if ((menu->flags() & GuiProduct::kFlagAutoDestroy) && menu->stateByte() == GuiProduct::kClosed)
            cancelDestroyRequests(menu->getId());
        menu->setPage(mode, page, extra);
        return menu;
    }
    auto* menu = makeScreen<GuiMainMenu>(this, mode, data, page, extra);
    if (!menu) return nullptr;
    // The resource comes from the main-menu slot and is set after construction, before the menu is
    // published in mainMenu_.
    menu->setProvider(getProvider(kSlotMainMenu));
    menu->setFlags(GuiProduct::kFlagAutoDestroy, autoDestroy);
    mainMenu_ = menu;
    return menu;
}

std::int32_t GuiManager::createMainMenuId(std::int32_t mode, bool autoDestroy, const char* data, std::int32_t page,
                                          std::int32_t extra) {
    // createMainMenu takes no hold in its own body, so it is taken here and also covers reading
    // the id.
    GuiManagerHold hold(this);
    GuiProduct* menu = createMainMenu(mode, autoDestroy, data, page, extra);
    return menu ? menu->getId() : -1;
}

std::int32_t GuiManager::setMainMenuOption(bool on) {
    GuiManagerHold hold(this);
    // The cast gives null both for no menu and for a product of another type, and the option is
    // then dropped while the call still returns 0.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_)) menu->setOption(GuiMainMenu::kOptionBit8, on);
    return 0;
}

// ---- the world menus ----

namespace {
// The common path of the world menus: the arguments are forwarded unchanged to the constructor of
// T, and the caller gets the new menu's id, or -1 when none was made. The hold lasts until the id
// has been read.
template <class T, class... Args>
std::int32_t makeWorldMenu(GuiManager* manager, Args&&... args) {
    GuiManagerHold hold(manager);
    T* menu = makeScreen<T>(manager, std::forward<Args>(args)...);
    return menu ? menu->getId() : -1;
}
}  // namespace

std::int32_t GuiManager::createQuestRewardInfo(const char* quest, std::int32_t a, std::int32_t b) {
    return makeWorldMenu<tarka::field::QuestRewardInfo>(this, quest, a, b);
}
std::int32_t GuiManager::createQuestStatusEmblem(std::int32_t a, std::int32_t b) {
    return makeWorldMenu<tarka::field::QuestStatusEmblem>(this, a, b);
}
std::int32_t GuiManager::createQuestDiscoveredEmblem(std::int32_t a) {
    return makeWorldMenu<tarka::field::QuestDiscoveredEmblem>(this, a);
}
std::int32_t GuiManager::createInnMenu(std::int32_t a) { return makeWorldMenu<tarka::field::InnMenu>(this, a); }
// The parameter is really a pointer, so the compiler does not check that the array has 5 entries.
std::int32_t GuiManager::createDirectionBoard(const char* const texts[5]) {
    return makeWorldMenu<tarka::field::DirectionBoardMenu>(this, texts);
}
std::int32_t GuiManager::createCodeInput(float x, float y, float z, const char* text) {
    return makeWorldMenu<tarka::field::CodeInputMenu>(this, x, y, z, text);
}
std::int32_t GuiManager::createDovinPlate(std::int32_t a, const char* text, std::int32_t b) {
    return makeWorldMenu<tarka::field::DovinPlate>(this, a, text, b);
}
// Does not use makeWorldMenu, because the menu must be started before its id is returned and the
// helper gives back the id alone.
std::int32_t GuiManager::createGalloonRename() {
    GuiManagerHold hold(this);
    auto* menu = makeScreen<tarka::common::GalloonRenameMenu>(this);
    if (!menu) return -1;
    menu->start();
    return menu->getId();
}
std::int32_t GuiManager::createTrainTalkMenu(std::int32_t a) {
    return makeWorldMenu<tarka::common::TrainHalcyraTalkMenu>(this, a);
}
std::int32_t GuiManager::createMemberChange(std::int32_t a, std::int32_t b) {
    return makeWorldMenu<tarka::field::MemberChangeMenu>(this, a, b);
}
// Takes no arguments, so a caller can tell success from failure only by the id, which is -1 when
// no list was made.
std::int32_t GuiManager::createDownloadContentList() { return makeWorldMenu<GuiDownloadContentList>(this); }

}  // namespace vireo::gui
