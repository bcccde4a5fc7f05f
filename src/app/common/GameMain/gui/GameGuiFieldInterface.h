// The GUI's field questions as the running game answers them (IGuiFieldInterface), and the
// script machine's static calls the GUI's screens make by script id.
#pragma once

namespace vireo::gui {
class GuiInterface;
}

namespace vireo {

// Registers the field answers with the GUI frame object (once, after it is made).
void installGuiFieldInterface(gui::GuiInterface* frame);
// Hands the script calls to the GUI (GameGuiHooks).
void installGuiScriptCalls();

}  // namespace vireo
