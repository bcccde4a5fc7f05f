// The GUI's sound port as the running game answers it: the menu sounds play through the GUI's
// default path; whether the game is held (the battle suspended or the application paused) and
// the battle's step and its command input come from the battle and the application.
#pragma once
#include <app/common/gui/manager/GuiManager.h>

namespace vireo {

class GameGuiSoundPort final : public gui::GuiSoundPort {
public:
    bool isHeld() override;
    std::int32_t battleStep() override;
    // The battle's command input: its cursor and target-switch sounds play only then.
    bool battleAcceptsCommands() override;
};

// Gives the port and the battle's values to the GUI (once, at start-up).
void installGameGuiPorts();

}  // namespace vireo
