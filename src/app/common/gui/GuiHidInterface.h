// The GUI's client of the input hub: in frames with pad input it calls the GUI manager's input
// handler; nothing happens every frame.
#pragma once
#include <app/common/io/Hid.h>

namespace vireo::gui {

class GuiHidInterface : public io::HidCallback {
public:
    void onInput() override;
    void onUpdate() override {}
};

io::HidCallback* makeGuiHidInterface();

}  // namespace vireo::gui
