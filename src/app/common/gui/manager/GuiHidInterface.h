// The GUI's client of the input hub: in frames with pad input it calls the GUI manager's input
// handler; every frame it hands the presses held for a screen that was opening to it.
#pragma once
#include <app/common/io/Hid.h>

namespace vireo::gui {

class GuiHidInterface : public io::HidCallback {
public:
    void onInput() override;
    void onUpdate() override;
    // A direction held into a new screen repeats afresh: the pads' repeat timers and this
    // frame's repeat bits are cleared. The held buttons stay (clearing them would read a
    // button still down as pressed again).
    static void clearHeldInput();
};

io::HidCallback* makeGuiHidInterface();

}  // namespace vireo::gui
