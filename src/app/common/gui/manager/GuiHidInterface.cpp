#include <app/common/gui/manager/GuiHidInterface.h>
#include <app/common/gui/manager/GuiManager.h>

#include <algorithm>
#include <iterator>

namespace vireo::gui {

void GuiHidInterface::onInput() { getGuiManager()->handleInput(); }

void GuiHidInterface::onUpdate() {
    if (GuiManager* manager = getGuiManager()) manager->deliverHeldInput();
}

void GuiHidInterface::clearHeldInput() {
    io::Hid* hid = io::getHid();
    if (!hid) return;
    for (io::PadState* pad : hid->pads) {
        if (!pad) continue;
        std::fill(std::begin(pad->repeatTimers), std::end(pad->repeatTimers), 0u);
        std::fill(std::begin(pad->frameRepeatTimers), std::end(pad->frameRepeatTimers), 0u);
        pad->repeated &= pad->pressed;
        pad->frameRepeated &= pad->pressed;
    }
}

io::HidCallback* makeGuiHidInterface() { return new GuiHidInterface(); }

}  // namespace vireo::gui
