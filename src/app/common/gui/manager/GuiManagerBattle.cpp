// The GUI manager's battle windows (target information, chain, character information, enemy
// information, arts name, formation effect, cinematic command texts), the main menu it keeps
// the world menus and the downloaded-content list.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/manager/GuiManagerLocal.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/gui/product/hud/GuiBattleHud.h>
#include <app/common/gui/product/hud/GuiBattleTargetInfoWindow.h>
#include <app/common/gui/product/title/GuiDownloadContentList.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <app/common/gui/product/tarka/field/DovinPlate.h>
#include <app/common/gui/product/tarka/field/InnMenu.h>
#include <app/common/gui/product/tarka/field/QuestEmblem.h>
#include <app/common/gui/product/tarka/field/QuestRewardInfo.h>

#include <cstdio>
#include <utility>

namespace vireo::gui {
namespace {

// Resource slots of the resident table.
constexpr std::int32_t kSlotGr203 = 5;
constexpr std::int32_t kSlotGr301 = 6;
constexpr std::int32_t kSlotGr302 = 7;
constexpr std::int32_t kSlotGr303 = 8;
constexpr std::int32_t kSlotGr304 = 9;
constexpr std::int32_t kSlotBattleParts = 19;  // "gr_btlparts01"
constexpr std::int32_t kSlotAugur = 27;        // "gr_augur"
constexpr std::int32_t kSlotMainMenu = 26;     // "gr_mainmenu"
// Modulus of the cinematic text counter, so the generated names run from 00 to 15 and then start
// again at 00.
constexpr std::int32_t kCinematicTextNames = 16;
// createMainMenu swaps this mode for kItemBagPage when util::findNonEmptyCategory finds a
// category.
constexpr std::int32_t kItemPage = 7;
constexpr std::int32_t kItemBagPage = 21;

// Null product gives null, so callers can pass a failed lookup straight in. The cast is unchecked:
// the slot has to be the one under which the product hands out a T.
template <class T>
T* accessed(GuiProduct* product, std::int32_t slot) {
    return product ? static_cast<T*>(product->getAccessor(slot)) : nullptr;
}

}  // namespace

// Returns the new window's id, or -1 when makeScreen yields none. The other create calls here
// report failure the same way.
std::int32_t GuiManager::createTargetInfoWindow(std::int32_t target) {
    GuiManagerHold hold(this);
    GuiResourceProvider* parts = getProvider(kSlotBattleParts);
    // The order of the four entries is what the window receives. Only the first has a fallback:
    // slot 19 if it has a provider, otherwise slot 5. The other three are passed on even when
    // null.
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

// Looks the window up by name, so no id is needed. With no such window the call does nothing and
// still returns 0.
std::int32_t GuiManager::setTargetInfoFocusable(bool on) {
    GuiManagerHold hold(this);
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
    auto* info = makeScreen<GuiBattleCharaInfo>(this, getProvider(kSlotBattleParts), getProvider(kSlotGr302));
    if (!info) return -1;
    // Built only after makeScreen has succeeded; the id is handed out once the contents exist.
    info->build();
    return info->getId();
}

std::int32_t GuiManager::createAugurWindow(AugurCommandListener* listener, bool switching) {
    GuiManagerHold hold(this);
    GuiResourceProvider* resource = getProvider(kSlotAugur);
    // Checked before construction, so a missing resource leaves nothing to clean up.
    if (resource == nullptr) return -1;
    auto* augur = new GuiAugur(listener, switching);
    // A negative id means the product cannot be addressed by any caller, so it is deleted here and
    // -1 is returned.
    if (augur->getId() < 0) {
        delete augur;
        return -1;
    }
    // The window's own provider is set before build, which gets the battle parts as a second
    // source. That second one is not checked for null here.
    augur->setProvider(resource);
    augur->build(getProvider(kSlotBattleParts));
    return augur->getId();
}

// The argument a is used twice: it goes to the constructor and later becomes the auto-close time.
// On success the caller gets an id, and on either failure path the object is detached from its
// owner, deleted and reported as -1.
std::int32_t GuiManager::createBattleArtsName(std::int32_t value, const char* text, std::int32_t a, std::int32_t b,
                                              IGuiProductDeleteListener* owner) {
    GuiManagerHold hold(this);
    auto* name = new GuiBattleArtsName(value, a, b, owner);
    if (name->getId() < 0) {
        name->clearOwner();  // its owner never had it
        delete name;
        return -1;
    }
    name->setProvider(GuiBattleArtsName::chooseResource(getProvider(kSlotBattleParts), getProvider(0)));
    // An enemy's name takes the warning colours. The set-up queues it; without a resource
    // nothing is queued.
    const api::BattleValueSource* battle = api::getBattleValueSource();
    // Both the source and its combatantIsEnemy entry may be absent. In either case the test stops
    // early and the name is treated as not an enemy's, so the last set-up argument is 0.
    const bool enemy = battle && battle->combatantIsEnemy && battle->combatantIsEnemy(value);
    if (!name->setupFromText(0, 0, 0, 0, text, 0, 0, GuiMessageWindow::kModeTextOnly, 0, enemy ? 1 : 0)) {
        name->clearOwner();
        delete name;
        return -1;
    }
    // Set only after the set-up has succeeded.
    name->setAutoCloseTime(float(a));
    return name->getId();
}

std::int32_t GuiManager::createBattleVantorEffect() {
    GuiManagerHold hold(this);
    auto* effect = new GuiBattleVantorEffect(getProvider(kSlotBattleParts));
    if (effect->getId() < 0) {
        delete effect;
        return -1;
    }
    effect->build();
    effect->open(false, true);
    return effect->getId();
}

// The least form's rows: the command is the placement's flags word, the value a result type.
std::int32_t GuiManager::showCinematicCommandText(std::int32_t command) {
    CinematicCommandPlacement placement;
    // The cast keeps the bit pattern, so a negative command such as -1 becomes the flags word
    // 0xFFFFFFFF. The hold is taken by the function called below, not here.
    placement.flags = std::uint32_t(command);
    return showCinematicPrompt(placement);
}

std::int32_t GuiManager::showCinematicCommandTextWith(std::int32_t command, std::int32_t value) {
    CinematicCommandPlacement placement;
    placement.flags = std::uint32_t(command);
    return showCinematicResult(placement, value);
}

namespace {

// The next name of the sixteen (the counter advances on every call); -1 while taken.
template <class Build>
std::int32_t makeCinematicText(GuiManager* manager, std::int32_t& counter, Build build) {
    // The name takes 12 characters, two digits and the terminator, 15 bytes in all, so 16 are
    // enough while the counter stays below 100.
    char name[16];
    std::snprintf(name, sizeof name, "#BtCnmCmdTxt%02d", int(counter));
    // Advanced before the name is tested, so a name still in use costs one failed call rather than
    // blocking later ones. If 03 is taken, this call returns -1 with the counter at 4, and the
    // next call tries 04. After 15 the counter returns to 0.
    counter = (counter + 1) % kCinematicTextNames;
    if (manager->findProductByName(name, false)) return -1;
    auto* text = new GuiBattleCinematicCommandText(name, manager->getProvider(kSlotBattleParts));
    if (text->getId() < 0) {
        delete text;
        return -1;
    }
    // The contents are created before the product is added to the manager and opened, so it never
    // opens empty.
    build(text);
    manager->addProduct(text);
    text->open(false, true);
    return text->getId();
}

}  // namespace

// Prompts and results draw names from the same counter, so together they share the sixteen names.
std::int32_t GuiManager::showCinematicPrompt(const CinematicCommandPlacement& placement) {
    GuiManagerHold hold(this);
    return makeCinematicText(this, cinematicTextCounter_,
                             [&](GuiBattleCinematicCommandText* text) { text->createPrompt(placement); });
}

std::int32_t GuiManager::showCinematicResult(const CinematicCommandPlacement& placement, std::int32_t type) {
    GuiManagerHold hold(this);
    return makeCinematicText(this, cinematicTextCounter_,
                             [&](GuiBattleCinematicCommandText* text) { text->createResult(placement, type); });
}

// An id that finds no product, or a product without this accessor, is ignored.
void GuiManager::closeCinematicPrompt(std::int32_t id) {
    GuiManagerHold hold(this);
    auto* text = accessed<GuiBattleCinematicCommandText>(findProduct(id, false), GuiBattleCinematicCommandText::kAccessor);
    if (text) text->closePrompt();
}

// Adds a result to a text that already exists, whereas showCinematicResult creates a new one.
void GuiManager::addCinematicResult(std::int32_t id, std::int32_t type) {
    GuiManagerHold hold(this);
    auto* text = accessed<GuiBattleCinematicCommandText>(findProduct(id, false), GuiBattleCinematicCommandText::kAccessor);
    if (text) text->showResult(type);
}

// Its owner is done with it: it closes (both parts) and goes once closed.
std::int32_t GuiManager::finishCinematicCommandText(std::int32_t id) {
    GuiManagerHold hold(this);
    auto* text = accessed<GuiBattleCinematicCommandText>(findProduct(id, false), GuiBattleCinematicCommandText::kAccessor);
    if (text) {
        // The flag goes on before close, so it is already in place however soon the closing
        // finishes.
        text->setFlags(GuiProduct::kFlagAutoDestroy, true);
        text->close(false);
    }
    return 0;
}

// Forwards to addCinematicResult, which takes the hold. The return is 0 even when the id matches
// nothing.
std::int32_t GuiManager::setCinematicCommandTextValue(std::int32_t id, std::int32_t value) {
    addCinematicResult(id, value);
    return 0;
}

// ---- the main menu ----

GuiProduct* GuiManager::getMainMenu() {
    GuiManagerHold hold(this);
    return mainMenu_;
}

// Only the pointer is replaced; the menu held before is neither closed nor deleted here. Null is
// accepted and makes createMainMenu build a new menu next time.
void GuiManager::setMainMenu(GuiProduct* menu) {
    GuiManagerHold hold(this);
    mainMenu_ = menu;
}

// Reuses the stored main menu if there is one, otherwise creates and stores it. On reuse only
// mode, page and extra are applied, and data is ignored. It takes no hold itself; createMainMenuId
// wraps it in one.
GuiProduct* GuiManager::createMainMenu(std::int32_t mode, bool autoDestroy, const char* data, std::int32_t page,
                                       std::int32_t extra) {
    if (mode == kItemPage) {
        // Done before the reuse test, so it affects new and existing menus alike. If the search
        // returns 2, mode 7 becomes mode 21 with page 2, replacing the caller's page; if it
        // returns -1, mode 7 and the caller's page stay.
        if (const std::int32_t bag = util::findNonEmptyCategory(-1); bag >= 0) {
            mode = kItemBagPage;
            page = bag;
        }
    }
    // The cast gives null both for no menu and for a product of another type, and either case
    // leads to creation below.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_)) {
        // Reuse can clear the auto-destroy flag but does not set it: passing true leaves the flag
        // as it was.
        if (!autoDestroy) menu->setFlags(GuiProduct::kFlagAutoDestroy, false);
        // A closed menu with auto-destroy may already have a destroy request waiting. It is
        // withdrawn so that the menu returned here is not removed afterwards.
        if ((menu->flags() & GuiProduct::kFlagAutoDestroy) && menu->stateByte() == GuiProduct::kClosed)
            cancelDestroyRequests(menu->getId());
        menu->setPage(mode, page, extra);
        return menu;
    }
    auto* menu = makeScreen<GuiMainMenu>(this, getProvider(kSlotMainMenu), mode, data, page, extra);
    if (!menu) return nullptr;
    menu->setFlags(GuiProduct::kFlagAutoDestroy, autoDestroy);
    // Stored only on success, so a failed creation leaves the previous pointer as it was.
    mainMenu_ = menu;
    return menu;
}

std::int32_t GuiManager::createMainMenuId(std::int32_t mode, bool autoDestroy, const char* data, std::int32_t page,
                                          std::int32_t extra) {
    GuiManagerHold hold(this);
    GuiProduct* menu = createMainMenu(mode, autoDestroy, data, page, extra);
    return menu ? menu->getId() : -1;
}

std::int32_t GuiManager::setMainMenuOption(bool on) {
    GuiManagerHold hold(this);
    // Ignored when no main menu is stored; the option is not remembered for a later one.
    if (auto* menu = dynamic_cast<GuiMainMenu*>(mainMenu_)) menu->setOption(GuiMainMenu::kOptionBit8, on);
    return 0;
}

// ---- the world menus ----

namespace {
template <class T, class... Args>
std::int32_t makeWorldMenu(GuiManager* manager, Args&&... args) {
    // The hold spans both creation and reading the id. Used for screens that go through
    // makeScreen, unlike makeBuiltScreen below.
    GuiManagerHold hold(manager);
    T* menu = makeScreen<T>(manager, std::forward<Args>(args)...);
    return menu ? menu->getId() : -1;
}
// The field screens that build themselves and queue themselves with the manager; one that
// built nothing (registered false) is dropped.
template <class T>
bool builtRegistered(const T& screen) {
    // Resolved at compile time: a type without a registered() member counts as built, so for it
    // only the id check in makeBuiltScreen applies.
    if constexpr (requires { screen.registered(); })
        return screen.registered();
    else
        return true;
}
template <class T, class... Args>
std::int32_t makeBuiltScreen(GuiManager* manager, Args&&... args) {
    GuiManagerHold hold(manager);
    auto* screen = new T(std::forward<Args>(args)...);
    // The id is tested first, so registered() is asked only of a screen that has one.
    if (screen->getId() < 0 || !builtRegistered(*screen)) {
        delete screen;
        return -1;
    }
    return screen->getId();
}
}  // namespace

std::int32_t GuiManager::createQuestRewardInfo(const char* quest, std::int32_t a, std::int32_t b) {
    // The two integers become flags: any nonzero value, 2 as much as 1, counts as true.
    return makeBuiltScreen<tarka::field::QuestRewardInfo>(this, nullptr, quest, a != 0, b != 0);
}
std::int32_t GuiManager::createQuestStatusEmblem(std::int32_t a, std::int32_t b) {
    return makeBuiltScreen<tarka::field::QuestStatusEmblem>(this, nullptr, a, b);
}
std::int32_t GuiManager::createQuestDiscoveredEmblem(std::int32_t a) {
    return makeBuiltScreen<tarka::field::QuestDiscoveredEmblem>(this, nullptr, a);
}
std::int32_t GuiManager::createInnMenu(std::int32_t a) {
    return makeBuiltScreen<tarka::field::InnMenu>(this, nullptr, a);
}
// The parameter is really a pointer, so the compiler does not enforce the length; the caller has
// to supply five entries.
std::int32_t GuiManager::createDirectionBoard(const char* const texts[5]) {
    return makeWorldMenu<tarka::field::DirectionBoardMenu>(this, texts);
}
std::int32_t GuiManager::createCodeInput(float x, float y, float z, const char* text) {
    return makeWorldMenu<tarka::field::CodeInputMenu>(this, x, y, z, text);
}
std::int32_t GuiManager::createDovinPlate(std::int32_t a, const char* text, std::int32_t b) {
    return makeBuiltScreen<tarka::field::DovinPlate>(this, nullptr, a, text, b);
}
std::int32_t GuiManager::createGalloonRename() {
    GuiManagerHold hold(this);
    // The menu starts its editor and registers itself.
    auto* menu = new tarka::common::GalloonRenameMenu();
    // Only the id is tested here. On success the menu is already registered, so adding it again
    // would be wrong.
    if (menu->getId() < 0) {
        delete menu;
        return -1;
    }
    return menu->getId();
}
std::int32_t GuiManager::createTrainTalkMenu(std::int32_t a) {
    GuiManagerHold hold(this);
    // The screen registers itself.
    auto* menu = new tarka::common::TrainHalcyraTalkMenu(nullptr, a);
    if (menu->getId() < 0) {
        delete menu;
        return -1;
    }
    return menu->getId();
}
std::int32_t GuiManager::createMemberChange(std::int32_t a, std::int32_t b) {
    return makeWorldMenu<tarka::field::MemberChangeMenu>(this, a, b);
}
std::int32_t GuiManager::createDownloadContentList() { return makeWorldMenu<GuiDownloadContentList>(this); }

}  // namespace vireo::gui
