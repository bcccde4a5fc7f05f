/*
 * Opens, polls and closes the title, pause, save/load, main menu and field screens on behalf of
 * game code and scripts. A typical screen is created by the manager, which yields an id, and
 * opened right after under the same hold; the caller then polls a result by id or by the screen's
 * fixed name, and closes it. Polling functions cast the product to its concrete class and return a
 * fixed value when the screen is missing or of another kind, in some cases with a debug report.
 * Several functions call openProduct or one another while a GuiManagerHold is alive, so that hold
 * and the manager's lock must nest on one thread.
 */
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>
#include <app/common/gui/product/tarka/field/DovinPlate.h>
#include <app/common/gui/product/tarka/field/InnMenu.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/db/resident/DatabaseAreaTable.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::gui::api {
namespace {

// Two values for the same reportDebugError argument: this one marks the reports about missing or
// mismatched menus, kInfoLine the plain status message in setTitleStorageStatus.
constexpr std::uint32_t kReportRole = 18;
constexpr std::uint32_t kInfoLine = 0x800A;
constexpr std::int32_t kSpecialZone = 110;

// The screen of that name, looked up by the caller under the lock; null without a manager.
GuiProduct* named(GuiManager* manager, const char* name) {
    return manager ? manager->findProductByName(name, false) : nullptr;
}

// The world menu of that id when it carries the expected name; null (reported) otherwise.
GuiProduct* worldMenuMatching(GuiManager* manager, std::int32_t id, const char* name, const char* mismatch) {
    GuiProduct* product = manager ? manager->findProduct(id, false) : nullptr;
    if (product == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "GuiProduct<%d>は見つからない！！", int(id));
        return nullptr;
    }
    const FixedName expected = FixedName::fromText(name);
    // Compares the whole character array and not just up to the terminator, so the bytes after the
    // text count too; building the expected name through FixedName keeps both sides in the same
    // form.
    if (std::memcmp(product->getName().chars, expected.chars, sizeof expected.chars) != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, mismatch, int(id));
        return nullptr;
    }
    return product;
}

// Null covers three cases: no manager, no screen of that name, or a screen of another class.
template <class T>
T* namedMenu(GuiManager* manager, const char* name) {
    return dynamic_cast<T*>(named(manager, name));
}

// The keep-running flag from the argument, then opened with input.
std::int32_t openKeptRunning(GuiManager* manager, std::int32_t id, bool keepRunning) {
    if (GuiProduct* menu = manager->findProduct(id, false)) {
        menu->setFlags(GuiProduct::kFlagKeepsRunning, keepRunning);
        menu->open(false, true);
    }
    return id;
}

// A world menu of that name: its keeps-running flag set, then closed with the flag.
void closeKeptRunning(GuiManager* manager, const char* name, bool immediate) {
    if (GuiProduct* menu = named(manager, name)) {
        menu->setFlags(GuiProduct::kFlagKeepsRunning, true);
        menu->close(immediate);
    }
}

}  // namespace

std::int32_t openTitleMenu() {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    // Keeps the new product in place from its creation until openProduct has found it by id again.
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->openTitleMenu();
    if (id >= 0) openProduct(id, false, true);
    return id;
}

// 0 is returned when the menu is missing or is not a title menu, so it cannot be told apart from a
// menu whose own state is 0.
std::int32_t getTitleMenuState(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (!manager) return 0;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProduct(id, false);
    // The title menu is reached through the product's accessor and not by casting the product
    // itself, so the object that answers may be a different one from the product.
    auto* title = dynamic_cast<GuiTitleMenu*>(product ? product->getAccessor(kAccessTitleMenu) : nullptr);
    return title ? title->menuState() : 0;
}

// Finds the menu by its fixed name because the caller supplies no id. The report is written only
// after the status was really handed over; with no title menu the change is dropped silently.
void setTitleStorageStatus(std::int32_t status) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiProduct* product = named(manager, "#titlemenu");
    auto* title = dynamic_cast<GuiTitleMenu*>(product ? product->getAccessor(kAccessTitleMenu) : nullptr);
    if (!title) return;
    title->setStorageStatus(status);
    reportDebugError(nullptr, __FILE__, __LINE__, kInfoLine, "storage device status change %d", int(status));
}

std::int32_t openTitleLogo(std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->openTitleLogo(kind);
    if (id >= 0) openProduct(id, false, true);
    return id;
}

std::int32_t createMovieViewMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createMovieViewMenu() : -1;
}

std::int32_t destroyTitleScreens() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->destroyTitleScreens() : 0;
}

// With skip set the call does nothing at all, which lets a caller pass its condition along instead
// of branching.
void showTitleDisplay(bool skip, std::int32_t a, std::int32_t b, std::int32_t c) {
    GuiManager* manager = getGuiManager();
    if (manager && !skip) manager->showTutorialTitleDisplay(a, b, c);
}

bool isTitleDisplayShown() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isTitleDisplayShown();
}

std::int32_t closeTitleDisplay() {
    if (GuiManager* manager = getGuiManager()) manager->closeTitleDisplay();
    return 0;
}

std::int32_t showDownloadContentList(std::int32_t) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createDownloadContentList() : -1;
}

void requestDlcListRefresh() { db::requestDlcScan(); }

// Idle means that no scan is pending, so after requestDlcListRefresh this can be polled until the
// list is ready.
bool isDlcListIdle() { return !db::isDlcScanPending(); }

std::int32_t showCreditRoll() {
    if (GuiManager* manager = getGuiManager()) manager->showCreditRoll();
    return 0;
}

std::int32_t closeCreditRoll() {
    if (GuiManager* manager = getGuiManager()) manager->closeCreditRoll();
    return 0;
}

bool isCreditRollPresent() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isProductPresentByName(GuiCreditRoll::kName);
}

std::int32_t openPadPicture() {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    const std::int32_t id = manager->showPadPicture();
    if (id >= 0) openProduct(id, false, true);
    return id;
}

std::int32_t setPadPictureButton(std::int32_t button) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->setPadPictureButton(button) : 0;
}

std::int32_t closePadPicture() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->closePadPicture() : 0;
}

// Paired with endPause: both go through setPauseMode with the same kind of flags, so a pause
// should be ended with the flags it was begun with.
std::int32_t beginPause(std::uint32_t flags) {
    if (GuiManager* manager = getGuiManager()) manager->setPauseMode(true, flags);
    return 0;
}

std::int32_t endPause(std::uint32_t flags) {
    if (GuiManager* manager = getGuiManager()) manager->setPauseMode(false, flags);
    return 0;
}

// Hands out a pending request once: the value is read, reset to 0 and returned, so the next call
// gives 0 until a new request is set. A second poller would therefore miss it.
std::int32_t consumePauseEndRequest() {
    GuiManager* manager = getGuiManager();
    if (!manager) return 0;
    const std::int32_t request = manager->getPauseEndRequest();
    if (request != 0) manager->setPauseEndRequest(0);
    return request;
}

std::int32_t closePauseChoice() {
    if (GuiManager* manager = getGuiManager()) manager->closePauseChoice();
    return 0;
}

std::int32_t pollRestartDialog() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->pollRestartDialog() : -1;
}

void closeRestartDialog() {
    if (GuiManager* manager = getGuiManager()) manager->closeRestartDialog();
}

GuiProduct* findRestartDialog() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->findRestartDialog() : nullptr;
}

std::int32_t openKeyGuide() {
    if (GuiManager* manager = getGuiManager()) manager->openKeyGuide();
    return 0;
}

std::int32_t setKeyGuideMode(std::int32_t mode) {
    if (GuiManager* manager = getGuiManager()) manager->setKeyGuideMode(mode);
    return 0;
}

std::int32_t getKeyGuideState() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getKeyGuideState() : 0;
}

std::int32_t getKeyGuideMode() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getKeyGuideMode() : 0;
}

std::int32_t setKeyGuideButtonsA(bool set, std::uint32_t bits) {
    if (GuiManager* manager = getGuiManager()) manager->setKeyGuideButtonsA(set, bits);
    return 0;
}

std::int32_t setKeyGuideButtonsB(bool set, std::uint32_t bits) {
    if (GuiManager* manager = getGuiManager()) manager->setKeyGuideButtonsB(set, bits);
    return 0;
}

std::int32_t touchKeyGuide() {
    if (GuiManager* manager = getGuiManager()) manager->touchKeyGuide();
    return 0;
}

std::int32_t closeKeyGuide() {
    if (GuiManager* manager = getGuiManager()) manager->closeKeyGuide();
    return 0;
}

bool isPaused() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isPaused();
}

// 17 lies inside the range that isPauseMainMenuPhase tests, so that query is true right after this
// call.
void requestPauseMainMenu() {
    if (GuiManager* manager = getGuiManager()) manager->setPauseChoiceState(17);
}

bool isPauseMainMenuPhase() {
    GuiManager* manager = getGuiManager();
    // One unsigned comparison checks for 15 to 19. State 17 gives 2, which passes; 20 gives 5,
    // which fails; 14 gives -1, which wraps to a huge unsigned number and fails as well.
    return manager && std::uint32_t(manager->getPauseChoiceState() - 15) < 5u;
}

void showGameOver() {
    if (GuiManager* manager = getGuiManager()) manager->showGameOver();
}

std::int32_t getGameOverChoice() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->takeGameOverResult() : -1;
}

std::int32_t getMainMenuExitCode() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getMainMenuExitCode() : -1;
}

std::uint8_t getMainMenuExitFlag() {
    GuiManager* manager = getGuiManager();
    // Without a manager the flag reads as set, while the exit code above reads -1.
    return manager ? manager->getMainMenuExitFlag() : 1;
}

// The id is the new page's product id, or a negative number when nothing was created, in which
// case nothing is opened. destroyWhenClosed is settled at creation and cannot be changed through
// this call later.
std::int32_t openMainMenuPage(std::int32_t page, bool destroyWhenClosed, const char* text, std::int32_t subPage,
                              std::int32_t value) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createMainMenuId(page, destroyWhenClosed, text, subPage, value);
    if (id >= 0) openProduct(id, false, true);
    return id;
}

// Looks for an item category that has something in it and opens page 21 on it: category 3 leads to
// openMainMenuPage(21, true, nullptr, 3, 0). When the search gives a negative result, no menu is
// created and -1 is returned.
std::int32_t openItemBagPage() {
    const std::int32_t bag = util::findNonEmptyCategory(-1);
    return bag < 0 ? -1 : openMainMenuPage(21, true, nullptr, bag, 0);
}

void startBattleResult(std::int32_t mode, std::int32_t value) {
    // Both callers (the zone's battle end, the script native) hand 1 as the value and the
    // screen's mode first.
    (void)value;
    if (GuiManager* manager = getGuiManager()) manager->startBattleResult(mode);
}

// More than a query: when the sequence is idle it also cancels the manager's result wait, under
// the same hold as the test. Without a manager it answers true, so a script waiting for the result
// screen can go on.
bool isResultSequenceIdle() {
    GuiManager* manager = getGuiManager();
    if (!manager) return true;
    GuiManagerHold hold(manager);
    if (!manager->isResultSequenceIdle()) return false;
    manager->cancelResultWait();
    return true;
}

void closeMainMenu() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    // The true argument asks for an immediate close, without waiting for a closing phase.
    if (GuiProduct* menu = manager ? manager->getMainMenu() : nullptr) menu->close(true);
}

bool isMainMenuPresent() {
    GuiManager* manager = getGuiManager();
    return manager && manager->getMainMenu() != nullptr;
}

// A missing menu gives false even with orClosed, unlike isProductClosed, which counts an absent
// product as closed. Callers that wait for the menu to disappear need isMainMenuPresent as well.
bool isMainMenuClosing(bool orClosed) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiProduct* menu = manager ? manager->getMainMenu() : nullptr;
    if (!menu) return false;
    const std::uint8_t state = menu->stateByte();
    return state == GuiProduct::kClosing || (orClosed && state == GuiProduct::kClosed);
}

std::int32_t setMainMenuOption8(bool on) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->setMainMenuOption(on) : 0;
}

// Codes start at 1000 and the manager gets the remainder, so 1005 plays sound 5. Smaller codes are
// ignored.
void playMenuSE(std::int32_t code) {
    GuiManager* manager = getGuiManager();
    if (manager && code >= 1000) manager->playSE(code - 1000);
}

std::int32_t playDecideCancelSE() {
    if (GuiManager* manager = getGuiManager()) manager->playDecideCancelSE();
    return 0;
}

void createSaveLoadScreen(bool saveMode, std::int32_t count, bool gameEntryFlag, std::int32_t gameEntryIndex) {
    if (GuiManager* manager = getGuiManager()) manager->createSaveLoadScreen(saveMode, count, gameEntryFlag, gameEntryIndex);
}
void closeSaveLoadScreen() {
    if (GuiManager* manager = getGuiManager()) manager->closeSaveLoadScreen();
}
bool isSaveLoadScreenPresent() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isSaveLoadScreenPresent();
}
// Without a manager the result is 0 and slot is not written, so the caller should initialise it.
std::int32_t getSaveLoadResult(std::int32_t* slot) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->getSaveLoadResult(slot) : 0;
}
void resetSaveLoadResult() {
    if (GuiManager* manager = getGuiManager()) manager->resetSaveLoadResult();
}
void setSaveLoadMode(std::int32_t mode) {
    if (GuiManager* manager = getGuiManager()) manager->setSaveLoadMode(mode);
}
bool isSaveLoadIdle() {
    GuiManager* manager = getGuiManager();
    // Counts a missing manager as idle, so a wait loop ends when there is no GUI left.
    return !manager || manager->isSaveLoadIdle();
}
// The two arguments named as ignored are still passed on as they are; nothing is dropped at this
// level.
void setSaveLoadSlot(std::int32_t ignored, std::int32_t slot, std::int32_t ignoredToo) {
    if (GuiManager* manager = getGuiManager()) manager->setSaveLoadSlot(ignored, slot, ignoredToo);
}
void setSaveLoadSelection(std::int32_t ignored, std::int32_t value) {
    if (GuiManager* manager = getGuiManager()) manager->setSaveLoadSelection(ignored, value);
}
bool setSavedWindows(const std::uint8_t* record, std::size_t size) {
    GuiManager* manager = getGuiManager();
    return manager && manager->setSavedWindows(record, size);
}
std::int32_t restoreSavedWindows() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->restoreSavedWindows() : 0;
}
bool collectSaveScreens(GuiSavedWindowRecord* record) {
    GuiManager* manager = getGuiManager();
    return manager && manager->collectSaveScreens(record);
}

std::int32_t notifyFieldGui(std::int32_t value) {
    if (GuiManager* manager = getGuiManager()) manager->notifyFieldGui(value);
    return 0;
}

void openGalloonRenameMenu() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    // The lookup and the creation share one hold, so two callers cannot each find nothing and
    // create the menu twice. An existing menu is left as it is and not opened again.
    if (!manager->findProductByName("#GalloonRename", false)) manager->createGalloonRename();
}

// Meant to be polled while the menu exists. Asking without it is reported and gives 0, so the
// value alone does not prove that the menu has answered.
std::int32_t getGalloonRenameResult() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiProduct* product = manager ? manager->findProductByName("#GalloonRename", false) : nullptr;
    if (auto* menu = dynamic_cast<tarka::common::GalloonRenameMenu*>(product)) return menu->result();
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                     "ガルーン命名メニューは存在しないのに入力結果問い合わせが来ている！");
    return 0;
}

// -1 means that the id does not lead to an inn menu; worldMenuMatching has then reported an
// unknown id or a wrong name. A null from there passes harmlessly through the cast.
std::int32_t getInnMenuResult(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    auto* inn = dynamic_cast<tarka::field::InnMenu*>(
        worldMenuMatching(manager, id, "#InnMenu", "GuiProduct<%d>は宿屋メニューではない！！"));
    return inn ? inn->result() : -1;
}

std::int32_t getCodeInputResult(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    auto* dial = dynamic_cast<tarka::field::CodeInputMenu*>(
        worldMenuMatching(manager, id, "#CodeInputMenu", "GuiProduct<%d>は暗号入力メニューではない！！"));
    return dial ? dial->result() : -1;
}

// Digits 0 to 3 go to a, b, c and d in that order. A null pointer skips its digit, so callers can
// ask for just some of them. If the menu is not found no output is written, so the values need a
// start value from the caller.
void getCodeInputDigits(std::int32_t id, std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    auto* dial = dynamic_cast<tarka::field::CodeInputMenu*>(
        worldMenuMatching(manager, id, "#CodeInputMenu", "GuiProduct<%d>は暗号入力メニューではない！！"));
    if (!dial) return;
    std::int32_t* out[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = dial->digit(i);
}

std::int32_t showQuestRewardInfo(const char* quest, std::int32_t a, bool keepRunning, std::int32_t b) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    // Creation is evaluated as an argument, inside the hold, and its id goes straight on to be
    // looked up and opened.
    return openKeptRunning(manager, manager->createQuestRewardInfo(quest, a, b), keepRunning);
}

std::int32_t showQuestDiscoveredEmblem(std::int32_t a, bool keepRunning) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    return openKeptRunning(manager, manager->createQuestDiscoveredEmblem(a), keepRunning);
}

void closeQuestDiscoveredEmblem(bool immediate) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    closeKeptRunning(manager, "#QuestDiscoverd", immediate);
}

std::int32_t openQuestStatusEmblem(std::int32_t a, bool keepRunning, std::int32_t b) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = openKeptRunning(manager, manager->createQuestStatusEmblem(a, b), keepRunning);
    // Runs after the open attempt whatever the outcome, so the icon is hidden even when no emblem
    // could be created.
    hideFakeIcon();
    return id;
}

std::int32_t showInnMenu(std::int32_t a) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createInnMenu(a);
    if (id >= 0) openProduct(id, false, true);
    return id;
}

// The 5 in the parameter is documentation only: the array arrives as a plain pointer, so the
// compiler does not check that five texts were supplied.
std::int32_t showDirectionBoardMenu(const char* const texts[5]) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createDirectionBoard(texts);
    if (id >= 0) openProduct(id, false, true);
    return id;
}

std::int32_t showCodeInputMenu(float x, float y, float z, const char* text, bool keepRunning) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    return openKeptRunning(manager, manager->createCodeInput(x, y, z, text), keepRunning);
}

// Reuses a plate that already exists and changes only its text; the first argument matters only
// when a new plate has to be created. Both paths end in the same open call.
void showDovinPlate(std::int32_t a, const char* text, std::int32_t b) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    auto* plate = namedMenu<tarka::field::DovinPlate>(manager, "#DovinPlate");
    if (plate) {
        plate->setText(text, b);
    } else {
        // The manager returns an id, which is turned back into the product for the shared open
        // call below. If creation fails the pointer is null and nothing opens.
        plate = dynamic_cast<tarka::field::DovinPlate*>(manager->findProduct(manager->createDovinPlate(a, text, b), false));
    }
    // The second false opens the plate without input, unlike the menus here, which are opened to
    // be operated.
    if (plate) plate->open(false, false);
}

void closeDovinPlate() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (GuiProduct* plate = named(manager, "#DovinPlate")) plate->close(false);
}

// Reopens the existing menu if there is one, in which case the argument has no effect; otherwise
// creates a new one for it. The emblem and the member change menu are closed immediately
// afterwards, even when the creation failed and -1 is returned.
std::int32_t openTrainTalkMenu(std::int32_t a) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    std::int32_t id = -1;
    if (GuiProduct* menu = named(manager, "#TrainHalcyTalk")) {
        menu->open(false, true);
        id = menu->getId();
    } else {
        id = manager->createTrainTalkMenu(a);
        if (id >= 0) openProduct(id, false, true);
    }
    closeQuestDiscoveredEmblem(true);
    closeMemberChangeMenu(true);
    return id;
}

// Falls back to the entry for -1 when the index has none. The lookups come before the selection
// changes, and the selection gets the caller's index, not the fallback entry: with nothing under
// index 4, the menu shows the entry for -1 while 4 is selected.
std::int32_t openTrainTalkMenuForMember(std::int32_t index) {
    std::int32_t entry = db::getAreaEntry(index);
    if (entry < 0) entry = db::getAreaEntry(-1);
    db::selectAreaEntry(index);
    return openTrainTalkMenu(entry);
}

void closeTrainTalkMenu() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    if (GuiProduct* menu = named(manager, "#TrainHalcyTalk")) {
        // Set before closing, so the menu is already marked to be destroyed when its non-immediate
        // close completes.
        menu->setFlags(GuiProduct::kFlagAutoDestroy, true);
        menu->close(false);
    }
}

void closeMemberChangeMenu(bool immediate) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    closeKeptRunning(manager, "#MemberChange", immediate);
}

// Polled by callers that wait for the talk to end, with a side effect: it brings up the key guide
// on the first poll that finds it hidden. A missing menu counts as finished. The closed test comes
// last, because a screen that is still waiting to open could also be in the closed state and would
// end the wait too early.
bool isTrainTalkFinished() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiProduct* product = named(manager, "#TrainHalcyTalk");
    if (product == nullptr) return true;
    auto* menu = dynamic_cast<tarka::common::TrainHalcyraTalkMenu*>(product);
    if (menu && !menu->isKeyGuideShown()) menu->showKeyGuide();
    // A screen still waiting for its picture has not been read yet.
    if (menu && menu->isOpenPending()) return false;
    // Takes the manager's lock again inside the hold; both are held by this thread.
    return isProductClosedNamed(FixedName::fromText("#TrainHalcyTalk"));
}

void postTrainTalk() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    GuiProduct* product = named(manager, "#TrainHalcyTalk");
    if (product == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "電車ハルシラ投稿メニューは存在しないですよ！");
        return;
    }
    if (auto* menu = dynamic_cast<tarka::common::TrainHalcyraTalkMenu*>(product)) menu->showKeyGuide();
}

std::int32_t getBulletinMenuState(std::int32_t) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    auto* board = namedMenu<tarka::field::BulletinBoardMenu>(manager, "#BulletinMenu");
    // A missing board gives 1, not 0 or -1, so callers must read 1 as the answer for "no board"
    // too. The id argument is not used.
    return board ? board->state() : 1;
}

// -1 with a report means that the menu is missing or is of another class; otherwise the menu's own
// result is passed on.
std::int32_t getTsyColosseumResult() {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    auto* colosseum = namedMenu<tarka::field::TsyColosseumMenu>(manager, "#TsyColosseum");
    if (colosseum == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                         "闘技場メニューが存在しないのに、闘技場出場状況を調べた");
        return -1;
    }
    return colosseum->result();
}

bool isSpecialZone() { return db::getCurrentZoneId() == kSpecialZone; }

void showSnsPlate(const std::int32_t* plate, bool show) {
    // The arguments change places: the manager takes the switch first and the plate data second.
    if (GuiManager* manager = getGuiManager()) manager->showSnsPlate(show, plate);
}

// A nonzero battle state refuses the menu and is itself the return value: a state of 3 returns 3
// and opens nothing. 0 means that the battle did not object; it is also returned without a manager
// or when creation failed, so it does not prove that the menu is open.
std::int32_t showMemberChangeMenu(std::int32_t a, std::int32_t b) {
    // The battle's lock is taken before, never inside, the GUI's.
    const BattleValueSource* source = getBattleValueSource();
    const std::int32_t battleState = source ? source->battleStateWord() : 0;
    if (battleState != 0) return battleState;
    GuiManager* manager = getGuiManager();
    if (!manager) return 0;
    GuiManagerHold hold(manager);
    // An existing menu is simply opened again, and a and b are then unused; they matter only for a
    // new one.
    if (GuiProduct* menu = named(manager, "#MemberChange")) {
        menu->open(false, true);
    } else {
        const std::int32_t id = manager->createMemberChange(a, b);
        if (id >= 0) openProduct(id, false, true);
    }
    return 0;
}

void grantQuestItems(const FixedName& quest, bool firstClear) { util::grantQuestReward(quest, firstClear); }

char* formatQuestRewardText(char* buffer, std::size_t size, const FixedName& quest, bool coloured, bool full,
                            bool counts) {
    return util::formatQuestRewardText(buffer, size, quest, coloured, full, counts);
}

}  // namespace vireo::gui::api
