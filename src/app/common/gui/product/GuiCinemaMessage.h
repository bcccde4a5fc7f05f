// The cutscene message screen's switches, shared by every instance: whether cutscene messages
// are drawn at all, whether the speaking actor is shown, and the layout (0 as authored, 1
// middle, 2 down). The screen itself comes with the HUD; the GUI manager sets the switches
// from the configuration under its lock.
#pragma once
#include <cstdint>

namespace vireo::gui {

struct GuiCinemaMessage {
    static std::int32_t layout;
    static bool messagesShown;  // true at load
    static bool showActor;      // false at load
};

}  // namespace vireo::gui
