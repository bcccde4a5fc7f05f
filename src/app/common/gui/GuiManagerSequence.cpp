// The GUI manager's sequences: the game-over notice.
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/product/GuiGameOver.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kGameOverResource = 20;  // "gr_gameover"
constexpr std::int32_t kGameOverSound = 22;
constexpr std::int32_t kBlackFadeIndex = 5;  // "Prog3DAfterFade"

}  // namespace

void GuiManager::showGameOver() {
    if (gameOverState_ != 0 && gameOverState_ != 9) {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
            1, "GuiManager::showGameOver() ゲームオーバー中に再度再生しようとしました。");
        return;
    }
    gameOverState_ = 1;
}

void GuiManager::updateGameOver() {
    switch (gameOverState_) {
    case 1:
        if (gameOverId_ < 0) {
            auto* screen = new GuiGameOver();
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
        if (findProductByName("#GAMEOVER_SEL", false)) break;
        startLayerFade(kBlackFadeIndex, false, 0, 0, 0, 1000.0f, 0);
        if (auto* screen = dynamic_cast<GuiGameOver*>(findProduct(gameOverId_, false))) {
            screen->setResultWord(0);
            screen->close(false);
        }
        gameOverState_ = 9;
        break;
    default:
        break;
    }
}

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
