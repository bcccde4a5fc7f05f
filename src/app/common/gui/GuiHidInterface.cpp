/*
 * Forwards the input hub's callback to whichever GUI manager is published at that moment.
 */
#include <app/common/gui/GuiHidInterface.h>
#include <app/common/gui/GuiManager.h>

namespace vireo::gui {

void GuiHidInterface::onInput() { getGuiManager()->handleInput(); }

io::HidCallback* makeGuiHidInterface() { return new GuiHidInterface(); }

}  // namespace vireo::gui
