// The zone's way out of a game from the pause: the quit confirmation the GUI manager shows and
// answers, and the main state machine's marks for a game that ends back at the title.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/main/MainStateMachine.h>

namespace vireo {

namespace {
// The GUI's answers to the poll: the player confirmed, or declined (the pause goes on).
constexpr std::int32_t kRestartConfirmed = 0;
constexpr std::int32_t kRestartDeclined = 2;
}  // namespace

// Finds a confirmation already up, or has the GUI open its own on its next update.
void GameZoneStateServices::openAbortDialog() { gui::api::findRestartDialog(); }

bool GameZoneStateServices::abortDialogAnswered(std::int32_t* answer) {
    const std::int32_t polled = gui::api::pollRestartDialog();
    if (polled != kRestartConfirmed && polled != kRestartDeclined) return false;
    *answer = polled;
    return true;
}

void GameZoneStateServices::closeAbortDialog() { gui::api::closeRestartDialog(); }

// The quit leaves from the pause: the application stays paused until the hub releases it.
void GameZoneStateServices::setMainResetFlag() {
    main::MainStateMachine* machine = game_->GetMainStateMachine();
    if (!machine) return;
    machine->setResetFlag(true);
    machine->setZonePauseMark(true);
}

}  // namespace vireo
