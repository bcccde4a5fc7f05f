/*
 * Answers the GUI's questions about a held game and the battle by asking the battle and the
 * application afresh on each call. The port keeps no pointer to either, so a battle may come and
 * go while it stays installed.
 */
#include <app/common/GameMain/gui/GameGuiSoundPort.h>

#include <app/common/GameMain/gui/GameBattleValueSource.h>
#include <app/common/GameMain/gui/GameGuiBattlePort.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/script/BattleApiQueries.h>
#include <app/common/gui/GuiApi.h>

namespace vireo {

bool GameGuiSoundPort::isHeld() {
    if (battle::BattleMain::isSuspended()) return true;
    AppGame* game = getAppGame();
    return game != nullptr && game->IsPaused();
}

std::int32_t GameGuiSoundPort::battleStep() {
    battle::BattleMain* battle = battle::BattleMain::instance();
    // -1 means no battle exists.
    return battle != nullptr ? battle->currentStep() : -1;
}

bool GameGuiSoundPort::battleAcceptsCommands() { return battle::CanAcceptCommandInput(); }

void installGameGuiPorts() {
    // Static because the GUI is handed its address.
    static GameGuiSoundPort port;
    gui::setGuiSoundPort(&port);
    gui::api::setBattleValueSource(&gameBattleValueSource());
    gui::setGuiBattlePort(&gameGuiBattlePort());
}

}  // namespace vireo
