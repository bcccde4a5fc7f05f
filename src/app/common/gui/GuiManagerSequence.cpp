// The GUI manager's sequences: the quit confirmation and the game-over notice.
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiGameOver.h>
#include <app/common/gui/product/GuiMessageWindow.h>

#include <cstdio>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kGameOverResource = 20;  // "gr_gameover"
constexpr std::int32_t kGameOverSound = 22;
constexpr std::int32_t kBlackFadeIndex = 5;  // "Prog3DAfterFade"

constexpr std::int32_t kConfirmIndex = 0;  // the first choice confirms
constexpr std::int32_t kDeclineIndex = 1;

}  // namespace

// Makes the question window but leaves opening it to the caller. Null means that no message window
// was found under the new id.
GuiMessageWindow* GuiManager::openRestartDialog(const char* name) {
    GuiString question, answers;
    question.set("$restart_03", false);
    answers.set("$restart_04", false);
    const char* asked = question.text() ? question.text() : "";
    const char* choices = answers.text() ? answers.text() : "";
    char text[512];
    // The question and its choices travel as one text split by bars: a question "Q" with choices
    // "A|B" gives "Q|A|B", and without choices "Q|Yes|No". Text beyond 511 bytes is cut by
    // snprintf.
    if (choices[0] != '\0') {
        std::snprintf(text, sizeof text, "%s|%s", asked, choices);
    } else {
        std::snprintf(text, sizeof text, "%s|Yes|No", asked);
    }
    // Decided or cancelled by the pad: only that window mode takes an answer.
    const std::int32_t id = createNamedSystemMessage(name, 0, 400, 0, 0, text, true, 0.0f, 0, 0,
                                                     std::int32_t(GuiMessageWindow::kModeDecideOrCancel), 1, false, 2);
    auto* window = dynamic_cast<GuiMessageWindow*>(findProduct(id, true));
    if (!window) return nullptr;
    window->setPlacement(1, 1);
    window->setDrawLayer(2);
    window->setFlags(GuiProduct::kFlagKeepsRunning, true);
    return window;
}

// Starts the question or reports one already there. A window found under either name sets state
// 11, which pollRestartDialog turns into 2. Otherwise state 7 makes the next updateRestartSequence
// open "#PAUSERESTART2", and null is returned.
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

// State 7 opens the window and 8 waits for its answer. Confirming leads to 10; declining a
// requested restart leads to 11. Other states pass through untouched.
void GuiManager::updateRestartSequence() {
    if (restartState_ == 7) {
        if (GuiMessageWindow* window = openRestartDialog("#PAUSERESTART2")) window->open(false, true);
        restartState_ = 8;
        if (restartRequested_) pauseChoiceState_ = 11;
        return;
    }
    if (restartState_ != 8) return;
    auto* window = dynamic_cast<GuiMessageWindow*>(findProductByName("#PAUSERESTART2", false));
    if (!window || !window->isFinished(true)) return;
    // Set before the close, so that the closing window is removed without a further call from
    // here.
    window->setFlags(GuiProduct::kFlagAutoDestroy, true);
    window->close(false);
    const std::int32_t chosen = window->selectedIndex();
    // A cancelled window (no choice) declines like the second choice rather than quitting.
    if (chosen == kDeclineIndex || chosen < kConfirmIndex) {
        if (restartRequested_) {
            restartState_ = 11;
            pauseChoiceState_ = 3;
        }
        return;
    }
    restartState_ = 10;
    if (restartRequested_) pauseChoiceState_ = 0;
}

// Gives 0 once confirmed, 2 for state 11 and -1 otherwise. The state is left as it is, so asking
// again gives the same answer until another call moves it.
std::int32_t GuiManager::pollRestartDialog() {
    GuiManagerHold hold(this);
    if (restartState_ == 10) {
        naviMapHidden_ = 0;
        return 0;
    }
    return restartState_ == 11 ? 2 : -1;
}

void GuiManager::showGameOver() {
    // Only 0 (not started) and 9 (finished) accept a start; 1, 2, 10 and 11 belong to a sequence
    // still under way.
    if (gameOverState_ != 0 && gameOverState_ != 9) {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
            1, "GuiManager::showGameOver() ゲームオーバー中に再度再生しようとしました。");
        return;
    }
    gameOverState_ = 1;
}

// One step per update, in the order 1, 2, 10, 11, 9: make the screen, wait for its finished word,
// open the selection, wait until that window is gone, then fade and close.
void GuiManager::updateGameOver() {
    switch (gameOverState_) {
    case 1:
        // A negative id means that no screen is held. One still held is not made a second time.
        if (gameOverId_ < 0) {
            auto* screen = new GuiGameOver();
            // The screen was not yet handed to addProduct, so it is deleted here. The state stays
            // 1.
            if (screen->getId() < 0) {
                delete screen;
                return;  // tried again next update
            }
            screen->setProvider(getProvider(kGameOverResource));
            addProduct(screen);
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
        if (GuiProduct* window = findProduct(id, false)) window->open(false, true);
        gameOverState_ = 11;
        break;
    }
    case 11:
        // The selection counts as over when its window can no longer be found by name; the choice
        // itself is not read here.
        if (findProductByName("#GAMEOVER_SEL", false)) break;
        startLayerFade(kBlackFadeIndex, false, 0, 0, 0, 1000.0f, 0);
        if (auto* screen = dynamic_cast<GuiGameOver*>(findProduct(gameOverId_, false))) {
            // Written before the close, since takeGameOverResult reads this word once the screen
            // has reached its closed state.
            screen->setResultWord(0);
            screen->close(false);
        }
        gameOverState_ = 9;
        break;
    default:
        break;
    }
}

// Gives -1 until the screen exists and is closed, then hands out its result once: the screen is
// destroyed and the id cleared, so the next call gives -1 again.
std::int32_t GuiManager::takeGameOverResult() {
    GuiManagerHold hold(this);
    auto* screen = dynamic_cast<GuiGameOver*>(findProduct(gameOverId_, false));
    if (!screen || screen->stateByte() != GuiProduct::kClosed) return -1;
    // Read before the destroy below, as the word belongs to the screen.
    const std::int32_t result = screen->resultWord();
    destroyProduct(gameOverId_, true);  // gone before the caller looks again
    gameOverId_ = -1;
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Clears the same fade layer that updateGameOver started, with a time of zero.
    fadeToByIndex(kBlackFadeIndex, clear, 0.0f, 0);
    return result;
}

}  // namespace vireo::gui
