// The debug menu of a development run: the page window the debug-page switcher shows, over a
// grid of the prototype kit, and its pages. F10 / F11 (the debug pad's 0x10 / 0x40) open it
// and turn its pages, F9 (0x8000) closes it; the kit's pad 0 moves in it and decides.
//   "Viewers 1/4" to "Viewers 4/4": a row per viewer kind, which decide opens or closes;
//   "Debug pages": the field page's window and the layout browser;
//   "Tool windows": the outliner, the debug pad and the photo camera's settings;
//   "Shell": opens the debug terminal.
#pragma once

namespace vireo {

constexpr const char* kDevelopmentMenuWindow = "Debug menu";

// With the kit's manager made: registers the pages and installs the page window (false, with
// one log line, when the manager is missing or the pages are taken). Main thread.
bool startDevelopmentMenu();
// Takes the page window away again, before the kit's manager goes.
void stopDevelopmentMenu();

}  // namespace vireo
