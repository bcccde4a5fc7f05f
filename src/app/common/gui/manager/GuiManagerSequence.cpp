// The GUI manager's sequences: the pause choice with its save and main-menu detours, the
// quit confirmation, the game-over notice and the battle result.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/manager/GuiManagerLocal.h>
#include <app/common/gui/ports/GuiZoneInterfaces.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/hud/GuiGameOver.h>
#include <app/common/gui/product/hud/GuiPauseMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/sns/SnsPostInfo.h>
#include <app/common/gui/text/GuiString.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kGameOverResource = 20;  // "gr_gameover"
constexpr std::int32_t kGameOverSound = 22;
constexpr std::int32_t kBlackFadeIndex = 5;  // "Prog3DAfterFade"

constexpr std::int32_t kConfirmIndex = 0;  // the first choice confirms
// A window put away without a choice reports an index below 0, which is why the restart sequence
// also tests for less than kConfirmIndex.
constexpr std::int32_t kDeclineIndex = 1;

constexpr std::int32_t kBattleResultResource = 16;  // "gr_result"
constexpr std::int32_t kPauseMenuResource = 13;     // "gr_pause"
constexpr std::uint32_t kHudResultClosing = 0x200;
constexpr std::int32_t kFieldAbortTrigger = 58;
constexpr std::int32_t kMainMenuFromPause = 5;

// The meaning of each position of a window of 1, 2 or 3 choices.
constexpr std::int32_t kChoiceMeanings[3][3] = {{2, -1, -1}, {1, 2, -1}, {0, 1, 2}};
// The meanings are the values in the table above, and they also index kChoiceTexts. They are not
// window positions: in a window of two choices, position 0 is leave and position 1 is cancel.
constexpr std::int32_t kSaveChoice = 0, kLeaveChoice = 1, kCancelChoice = 2;
const char* const kChoiceTexts[3] = {"$pause_save", "$pause_exit", "$pause_cancel"};

// Every hook may be empty. The wrappers below test before each call and log a missing one once.
GuiManager::SequenceHooks gHooks;

// One line per missing service, not one a frame.
enum Absent { kNoDeny, kNoBusy, kNoTrigger, kNoFieldNotice, kNoResultInterface, kNoCross, kAbsentCount };
Varn::Kiva::Engine::SaidOnce gAbsentSaid[kAbsentCount];
// In the order of the Absent enum, which indexes both this table and gAbsentSaid; a new value
// needs its name at the same place.
constexpr const char* kAbsentNames[kAbsentCount] = {"deny counter", "save busy flag", "zone trigger",
                                                     "field interface", "result interface",
                                                     "cross interface"};

// The field's interface registered with the GUI frame object, or null.
IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

void absent(Absent what) {
    if (gAbsentSaid[what].First()) debugPrintf("[GUI] no %s: absent\n", kAbsentNames[what]);
}

void changeDenyCounter(bool release) {
    if (gHooks.changeDenyCounter) {
        gHooks.changeDenyCounter(release);
    } else {
        absent(kNoDeny);
    }
}

// Without a hook the counter reads 0, so the states that wait for it to reach 0 go on instead of
// waiting for ever.
std::int32_t denyCounter() {
    if (gHooks.denyCounter) return gHooks.denyCounter();
    absent(kNoDeny);
    return 0;
}

void setSaveBusy(bool busy) {
    if (gHooks.setSaveBusy) {
        gHooks.setSaveBusy(busy);
    } else {
        absent(kNoBusy);
    }
}

}  // namespace

// Replaces the whole set: a hook left empty in the new one counts as absent even if it was set
// before.
void GuiManager::setSequenceHooks(const SequenceHooks& hooks) { gHooks = hooks; }

void GuiManager::setPauseMenuVisible(bool visible) {
    GuiProduct* menu = findProductByName("#PAUSEMENU", false);
    // Only the root is hidden and the product stays, so the lookups by name still find the menu
    // and the pause can show it again.
    if (menu && menu->getRoot()) menu->getRoot()->setHidden(!visible);
}

// The reverse of kChoiceMeanings: for a count of 2, leave (1) is at position 0 and cancel (2) at
// 1, while save (0) is not offered and gives -1. A count outside 1..3 gives -1 before the table is
// indexed.
std::int32_t GuiManager::choicePosition(std::int32_t count, std::int32_t meaning) {
    if (count < 1 || count > 3) return -1;
    for (std::int32_t i = 0; i < count; ++i)
        if (kChoiceMeanings[count - 1][i] == meaning) return i;
    return -1;
}

// Advances the pause choice by at most a few states per update. State 1 waits for the pause to
// settle, 2 builds the window, 3 and 4 read it. Leaving goes through 10. Saving goes through 12,
// 13 and 14 and returns to 2 for a new window. The main-menu detour is 17 and 18 and ends in 20.
// States without a case, such as 0, 11 and 20, are resting places that other methods set to keep
// this one still.
void GuiManager::updatePauseChoice() {
    switch (pauseChoiceState_) {
    case 1:
        // All three must hold: paused, by the pause menu, and with the pause filter's transition
        // over. Otherwise the state stays 1 and is tested again on the next update.
        if (!pause_ || pauseMode_ != kPauseMenu || !api::isPauseFilterIdle()) return;
        if (IGuiFieldInterface* field = fieldInterface()) {
            field->beginMenuPause();
        } else {
            absent(kNoFieldNotice);
        }
        pauseChoiceState_ = 2;
        lastPauseChoice_ = -1;
        [[fallthrough]];
    case 2: {
        constexpr std::int32_t n = 3;
        const char* texts[n];
        for (std::int32_t i = 0; i < n; ++i) texts[i] = kChoiceTexts[kChoiceMeanings[n - 1][i]];
        // The cursor starts on cancel, position 2 of 3, so a hasty confirm does not save or leave.
        std::int32_t cursor = choicePosition(n, kCancelChoice);
        GuiProduct* menu = findProductByName("#PAUSEMENU", false);
        // A hidden menu means the sequence is back from a save: the menu is shown again and the
        // cursor goes to the choice made before, position 0 for save.
        if (menu && menu->isHiddenForDraw()) {
            if (menu->getRoot()) menu->getRoot()->setHidden(false);
            const std::int32_t last = lastPauseChoice_ != -1 ? choicePosition(n, lastPauseChoice_) : -1;
            if (last >= 0) cursor = last;
        }
        // Comes before the new window is created, as it would otherwise drop that one too, both
        // having the same name.
        dropPauseChoiceWindows();
        const std::int32_t id = createNamedChoiceMessage("#PAUSECHOICE", 0, 400, "", texts, n, true, 0, 0.0f,
                                                         GuiMessageWindow::kModeDecideOrCancel, cursor, 0, 2);
        auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, false));
        if (!window) return;  // tried again next update
        window->setPlacement(1, 0);
        updateRestartChoices(window);
        window->setDrawLayer(kPauseScreensLayer);
        window->setFlags(GuiProduct::kFlagKeepsRunning, true);
        window->open(false, true);
        pauseChoiceState_ = 3;
        lastPauseChoice_ = -1;
        return;
    }
    // Entered after the window is built and again when the restart question is declined, so the
    // choice window still standing is used once more instead of being rebuilt. The answer of
    // isFinished(true) is not used; state 4 does the waiting.
    case 3:
        if (auto* window = dynamic_cast<GuiMessageWindow*>(findProductByName("#PAUSECHOICE", false)))
            window->isFinished(true);
        pauseChoiceState_ = 4;
        return;
    case 4: {
        auto* window = dynamic_cast<GuiMessageWindow*>(findProductByName("#PAUSECHOICE", false));
        if (!window) return;
        if (!window->isFinished(false)) {
            updateRestartChoices(window);
            return;
        }
        const std::int32_t n = window->choiceCount();
        const std::int32_t chosen = window->cursorIndex();
        // A cancelled window (no position) means cancel, as the table's last column does.
        const std::int32_t meaning =
            n >= 1 && n <= 3 && chosen >= 0 && chosen < n ? kChoiceMeanings[n - 1][chosen] : kCancelChoice;
        // With three choices, position 0 saves, 1 leaves and 2 cancels; an index of -1 fails the
        // range test above and cancels too.
        if (meaning == kSaveChoice) {
            // Gone once closed: the window rebuilt after the save takes its name, and the
            // name lookups find the oldest screen first.
            window->setFlags(GuiProduct::kFlagAutoDestroy, true);
            window->close(false);
            setPauseMenuVisible(false);
            lastPauseChoice_ = kSaveChoice;
            pauseChoiceState_ = 12;
        } else if (meaning == kLeaveChoice) {
            pauseChoiceState_ = 10;
        } else {
            // Cancelling only raises the request; the state stays 4 and the windows are not closed
            // here.
            pauseEndRequest_ = 1;
        }
        return;
    }
    case 10:
        // The trigger is sent on each update until the restart question can be found by name.
        // updateRestartSequence opens that window and, when it was requested, moves this state to
        // 11.
        if (findProductByName("#PAUSERESTART2", false)) return;
        if (gHooks.sendZoneTrigger) {
            gHooks.sendZoneTrigger(kFieldAbortTrigger);
        } else {
            absent(kNoTrigger);
        }
        return;
    case 12:
        // Waits for the deny counter to reach 0 before the save takes its own turn. The busy flag
        // and the counter change made here are undone in state 14, so the two states must stay a
        // pair.
        if (denyCounter() != 0) return;
        setSaveBusy(true);
        changeDenyCounter(false);
        pauseChoiceState_ = 13;
        return;
    case 13: {
        GuiInterface* frame = getGuiInterface();
        IGuiAnnalisCrossInterface* cross = frame ? frame->crossInterface : nullptr;
        if (!cross) {
            absent(kNoCross);
            return;  // the save never gives up
        }
        const char name16[16] = {};
        // Polled: the same call is repeated on each update, and the state stays 13 until it
        // returns true.
        if (!cross->saveBeforeJump(name16, -1, "", 1, 0)) return;
        debugPrintf("[GUI] m_AutoSaveIconId=%d\n", autoSaveIconId_);
        pauseChoiceState_ = 14;
        return;
    }
    case 14:
        // The save counts as over when the icon's id is negative, which hideAutoSaveIcon sets.
        // Only then are the counter and the busy flag put back and the window built again.
        if (autoSaveIconId_ >= 0) return;
        changeDenyCounter(true);
        setSaveBusy(false);
        pauseChoiceState_ = 2;
        return;
    case 17:
        if (denyCounter() != 0) return;
        setPauseMenuVisible(false);
        setFieldMessagesVisible(false);
        // The state moves on even if no menu was made: mainMenu_ is then null, and state 18
        // restores everything on the next update.
        if (GuiProduct* menu = createMainMenu(kMainMenuFromPause, true, nullptr, -1, 0)) menu->open(false, true);
        setSaveBusy(true);
        changeDenyCounter(false);
        pauseChoiceState_ = 18;
        return;
    case 18:
        // A null mainMenu_ means the menu has gone. What state 17 hid and changed is put back
        // here, so both must be kept in step.
        if (mainMenu_) return;
        setFieldMessagesVisible(true);
        setPauseMenuVisible(true);
        changeDenyCounter(true);
        setSaveBusy(false);
        pauseChoiceState_ = 20;
        return;
    default:
        return;
    }
}

// Builds the question but does not open it; the caller does. Null means that no message window
// came of it.
GuiMessageWindow* GuiManager::openRestartDialog(const char* name) {
    GuiString question, answers;
    question.set("$restart_03", false);
    answers.set("$restart_04", false);
    const char* asked = question.text() ? question.text() : "";
    const char* choices = answers.text() ? answers.text() : "";
    char text[512];
    // The bars separate the question from its choices, so the answers' text must itself contain
    // one between the two: "Yes|No" gives "question|Yes|No". Without an answers text, the fixed
    // pair is used. Text beyond 511 characters is cut by snprintf.
    if (choices[0] != '\0') {
        std::snprintf(text, sizeof text, "%s|%s", asked, choices);
    } else {
        std::snprintf(text, sizeof text, "%s|Yes|No", asked);
    }
    // Decided or cancelled by the pad: only that window mode takes an answer.
    const std::int32_t id = createNamedSystemMessage(name, 0, 400, 0, 0, text, true, 0.0f, 0, 0,
                                                     GuiMessageWindow::kModeDecideOrCancel, 1, false, 2);
    auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, true));
    if (!window) return nullptr;
    window->setPlacement(1, 1);
    window->setDrawLayer(kPauseScreensLayer);
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    return window;
}

// Not a plain lookup. A dialog found sets the state to 11; otherwise one is requested, and
// updateRestartSequence opens it from state 7 on its next update. Null therefore means that the
// dialog is still to come.
GuiProduct* GuiManager::findRestartDialog() {
    GuiProduct* window = findProductByName("#PAUSERESTART", true);
    if (!window) window = findProductByName("#PAUSERESTART2", true);
    if (window) {
        restartState_ = 11;
        return window;
    }
    restartRequested_ = 1;
    restartState_ = 7;
    return nullptr;
}

// State 7 opens the question and 8 waits for the answer. It ends in 10 for confirmed or, when the
// question was requested, in 11 for declined; pollRestartDialog reports these two to its caller.
void GuiManager::updateRestartSequence() {
    if (restartState_ == 7) {
        if (GuiMessageWindow* window = openRestartDialog("#PAUSERESTART2")) window->open(false, true);
        restartState_ = 8;
        if (restartRequested_) {
            closeKeyGuide();
            // Parks the pause choice in a state without a case, so that the choice window is not
            // read while the question stands before it.
            pauseChoiceState_ = 11;
        }
        return;
    }
    if (restartState_ != 8) return;
    auto* window = dynamic_cast<GuiMessageWindow*>(findProductByName("#PAUSERESTART2", false));
    if (!window || !window->isFinished(true)) return;
    // Marked before closing so that it goes once closed and a later question does not find this
    // one by name.
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    window->close(false);
    const std::int32_t chosen = window->cursorIndex();
    // A cancelled window (no choice) declines like the second choice rather than quitting.
    if (chosen == kDeclineIndex || chosen < kConfirmIndex) {
        if (restartRequested_) {
            restartState_ = 11;
            // Back to state 3, where the pause's choice window is read again.
            pauseChoiceState_ = 3;
        }
        return;
    }
    restartState_ = 10;
    api::destroyFieldReceiveMessage();
    showHideFieldMenu(false, true);
    api::closeQuestDiscoveredEmblem(true);
    api::closeMemberChangeMenu(true);
    if (restartRequested_) {
        // Takes down the pause's windows first; the state is cleared afterwards because
        // endPauseSequence does not touch it.
        endPauseSequence();
        pauseChoiceState_ = 0;
    }
}

void GuiManager::dropPauseChoiceWindows() {
    // A pause armed again while its window still stands (a second pause, or the state set
    // from outside) would build a second window of the same name: the lookups by name find
    // only the older one, so the newer would never be closed and would stay on the screen.
    const FixedName name = FixedName::fromText("#PAUSECHOICE");
    auto drop = [this, &name](GuiProduct* window) {
        if (window->getName() != name) return;
        // A window counts as leaving only with both the auto-destroy mark and a closing or closed
        // state. One that is closed but unmarked would stand for ever, so it is destroyed here.
        const bool leaving = (window->flags() & GuiProduct::kFlagAutoDestroy) &&
                             (window->stateByte() == GuiProduct::kClosing || window->stateByte() == GuiProduct::kClosed);
        if (!leaving) destroyProduct(window->getId(), false);  // its destruction already comes
    };
    // Destruction must stay a request here (the false above): the loop reads newer() from the
    // product after drop() has dealt with it.
    for (GuiProduct* p = firstProduct(); p; p = p->newer()) drop(p);
    // A window made a moment ago may still wait in the request list and not be among the products
    // yet, so additions are searched as well.
    for (Gf::GfListNode* n = pending_.head; n; n = n->next) {
        auto* entry = static_cast<PendingRequest*>(n);
        if (entry->kind == kRequestAdd && entry->product) drop(entry->product);
    }
}

void GuiManager::closePauseChoice() {
    closeAndDestroyProductByName("#PAUSECHOICE", false);
    // State 20 has no case in updatePauseChoice, so no new window is built for this pause.
    pauseChoiceState_ = 20;
}

// Makes the menu without opening it and without looking for an existing one; openPauseScreens does
// both.
GuiProduct* GuiManager::createPauseMenu() {
    auto* menu = new GuiPauseMenu();
    if (menu->getId() < 0) {
        delete menu;
        return nullptr;
    }
    menu->setProvider(getProvider(kPauseMenuResource));
    menu->setName("#PAUSEMENU");
    menu->buildPauseBanner();
    return menu;
}

void GuiManager::openPauseScreens(bool skip) {
    if (skip) return;
    GuiManagerHold hold(this);
    setFingerCursorVisible(true);
    if (!findProductByName("#PAUSEMENU", false))
        if (GuiProduct* menu = createPauseMenu()) menu->open(false, true);
    openKeyGuide();
    const std::int32_t guide = getKeyGuideState();
    // Read after openKeyGuide(), which comes first for that reason. Guide states 3 and 4 start the
    // choice at state 1; with any other value the pause has no choice window.
    pauseChoiceState_ = guide == 3 || guide == 4 ? 1 : 0;
}

void GuiManager::endPauseSequence() {
    // The mode is cleared before the pause is lifted, so the pause is lifted once however often
    // the sequence is ended.
    if (liveEventSelectorMode_) {
        debugPrintf("[GuiManager::endPauseSequence] m_bLiveEventActionSelectorMode TRUE -> FALSE\n");
        liveEventSelectorMode_ = 0;
        // The selector's show paused the game for reason 67: its end lifts that pause.
        pauseApplication(false, kLiveEventPauseReason);
    }
    if (GuiProduct* window = findProductByName("#PAUSECHOICE", false)) destroyProduct(window->getId(), false);
    // The pause menu's id is not tracked: it is found by its name. It goes once closed, so
    // that the next pause opens a menu of its own rather than finding this one closed.
    closeAndDestroyProductByName("#PAUSEMENU", false);
    closeKeyGuide();
    debugPrintf("[GuiManager::endPauseSequence] end\n");
}

void GuiManager::closeRestartDialog() {
    GuiProduct* window = findProductByName("#PAUSERESTART", false);
    // Acts only on an active dialog, so one that is already closing does not set the state again.
    if (!window || window->stateByte() != GuiProduct::kActive) return;
    window->close(false);
    restartState_ = 11;
}

// Gives 0 for confirmed, 2 for declined or closed, and -1 while undecided. The state is not
// consumed, so asking again gives the same answer.
std::int32_t GuiManager::pollRestartDialog() {
    GuiManagerHold hold(this);
    if (restartState_ == 10) {
        naviMapHidden_ = 0;
        return 0;
    }
    return restartState_ == 11 ? 2 : -1;
}

void GuiManager::showGameOver() {
    // Only 0 (idle) and 9 (finished) accept a new start. In between, a second call would start the
    // sequence over with the first screen still standing.
    if (gameOverState_ != 0 && gameOverState_ != 9) {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
            1, "GuiManager::showGameOver() ゲームオーバー中に再度再生しようとしました。");
        return;
    }
    gameOverState_ = 1;
}

// Runs 1, 2, 10, 11, 9: make the screen, wait for it to finish, open the notice, wait until the
// notice is gone, then fade and close. State 9 rests until showGameOver starts again; the result
// is fetched through takeGameOverResult.
void GuiManager::updateGameOver() {
    switch (gameOverState_) {
    case 1:
        // An id still held means that a screen exists, so none is built and the sound is not
        // played again.
        if (gameOverId_ < 0) {
            auto* screen = new GuiGameOver();
            if (screen->getId() < 0) {
                delete screen;
                return;  // tried again next update
            }
            screen->setProvider(getProvider(kGameOverResource));
            screen->setup();
            screen->open(false, true);
            playSE(kGameOverSound);
            gameOverId_ = screen->getId();
        }
        gameOverState_ = 2;
        break;
    case 2:
        if (auto* screen = dynamic_cast<GuiGameOver*>(findProduct(gameOverId_, false)))
            if (screen->finishedWord() != 0) gameOverState_ = 10;
        break;
    case 10: {
        const std::int32_t id = createNamedSystemMessage("#GAMEOVER_SEL", 0, 0, 0, 0, "$gameover_10", false, 0.0f, 0,
                                                         0, 0, 0, false, 0);
        // Centred, in front of the title, and running while the GUI is paused: without these
        // the notice stood in the top left corner and a paused GUI never let it answer.
        if (auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, false))) {
            window->setPlacement(1, 1);
            window->setDrawLayer(6);
            window->setFlags(GuiProduct::kFlagKeepsRunning, true);
            window->open(false, true);
        }
        gameOverState_ = 11;
        break;
    }
    case 11:
        // The notice being gone is the signal, so nothing is read from it. If it could not be
        // made, the sequence goes on at this point instead of hanging.
        if (findProductByName("#GAMEOVER_SEL", false)) break;
        startLayerFade(kBlackFadeIndex, false, 0, 0, 0, 1000.0f, 0);
        if (auto* screen = dynamic_cast<GuiGameOver*>(findProduct(gameOverId_, false))) {
            // Set before closing: takeGameOverResult reads this word once the screen is closed,
            // and it hands back 0.
            screen->setResultWord(0);
            screen->close(false);
        }
        gameOverState_ = 9;
        break;
    default:
        break;
    }
}

// Gives -1 until the screen is closed, then the result exactly once, because the id is cleared
// with it. The black fade started in state 11 is taken away here at once, so the screen stays
// black until the caller collects the result.
std::int32_t GuiManager::takeGameOverResult() {
    GuiManagerHold hold(this);
    auto* screen = dynamic_cast<GuiGameOver*>(findProduct(gameOverId_, false));
    if (!screen || screen->stateByte() != GuiProduct::kClosed) return -1;
    const std::int32_t result = screen->resultWord();
    destroyProduct(gameOverId_, true);  // gone before the caller looks again
    gameOverId_ = -1;
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    fadeToByIndex(kBlackFadeIndex, clear, 0.0f, 0);
    return result;
}

}  // namespace vireo::gui

namespace vireo::gui {

void GuiManager::createBattleResult(std::int32_t mode) {
    GuiManagerHold hold(this);
    // One result screen at a time; a second request is dropped while the first has its id.
    if (battleResultId_ >= 0) return;
    // Modes 0 to 2 are accepted and others fall back: 5 or -1 is logged and shown as 0.
    if (mode < 0 || mode > 2) {
        debugPrintf("[GUI] battle result mode %d read as 0\n", int(mode));
        mode = 0;
    }
    auto* screen = new GuiBattleResult(mode);
    if (screen->getId() < 0) {
        delete screen;
        return;
    }
    screen->setProvider(getProvider(kBattleResultResource));
    screen->build();
    screen->open(false, true);
    battleResultId_ = screen->getId();
    // Started only when a screen was made. The filter outlives the screen: updateResultSequence
    // ends it, or resetForZone if the zone changes first.
    api::startResultFilter(500.0f, 0);
}

void GuiManager::startBattleResult(std::int32_t mode) {
    changeDenyCounter(true);
    createBattleResult(mode);
    resultState_ = 1;
    sns::checkBattlePostPosition();
}

// Returns true when neither the result screen nor the item page that follows it is standing. The
// result closing opens the page in the same call, and the second part then finds it and answers
// false, so the caller sees no gap between the two. If no page was opened, that same call already
// answers true.
bool GuiManager::pollResultScreens() {
    GuiManagerHold hold(this);
    bool idle = true;
    if (GuiProduct* result = findProduct(battleResultId_, false); result && result->getAccessor(kAccessBattleResult)) {
        idle = false;
        if (result->stateByte() == GuiProduct::kClosed) {
            destroyProduct(battleResultId_, false);
            // The bit is up only while openItemBagPage runs, which lets code reached from there
            // tell that the page follows a closing result.
            hudFlags_ |= kHudResultClosing;
            battleResultId_ = -1;
            resultItemPageId_ = api::openItemBagPage();
            hudFlags_ &= ~kHudResultClosing;
            idle = true;
        }
    }
    if (GuiProduct* page = findProduct(resultItemPageId_, false)) {
        if (page->stateByte() == GuiProduct::kClosed) {
            destroyProduct(resultItemPageId_, false);
            resultItemPageId_ = -1;
        } else {
            idle = false;
        }
    }
    return idle;
}

// State 1 lasts until the result screens are gone, and state 6 until the zone lets the result
// close. Then the filter fades and the state returns to 0. Each step takes at least one update.
void GuiManager::updateResultSequence() {
    if (resultState_ == 1) {
        if (!pollResultScreens()) return;
        changeDenyCounter(false);
        resultState_ = 6;
        return;
    }
    if (resultState_ != 6) return;
    GuiInterface* frame = getGuiInterface();
    IGuiResultInterface* zone = frame ? frame->resultInterface : nullptr;
    if (zone) {
        // Asked again on each update. Without an interface nothing can object, so the sequence
        // ends instead of keeping the filter up.
        if (!zone->isResultClosable()) return;
    } else {
        absent(kNoResultInterface);  // no zone: nothing of its result is pending
    }
    api::endResultFilter(500.0f);
    resultState_ = 0;
}

void GuiManager::notifyFieldGui(std::int32_t value) {
    // Without a field interface the value is dropped and nothing is logged.
    if (IGuiFieldInterface* field = fieldInterface()) field->notify(value);
}

}  // namespace vireo::gui
