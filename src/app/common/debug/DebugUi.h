// The hooks that start, step and draw the debug UI toolkit, with the mouse it is driven by;
// the toolkit starts with the background window of the debug tool windows. Main thread only.
#pragma once
#include <app/common/debug/window/BackgroundScreenWindow.h>

#include <cstdint>

namespace vireo::debug {

// Once per process: opens the mouse for the main window of the published start-up
// configuration, starts the toolkit with the configuration's screen size and adds the
// background window to its desktop. Later calls do nothing; false when it did not run (no
// start-up configuration, or no memory for the desktop).
bool initDebugUi();
bool isDebugUiReady();
// Once initDebugUi has run: the toolkit's step with ticks (300,000 a second) as whole 60ths
// of a second (truncated), then the mouse read.
void updateDebugUi(std::uint32_t ticks);
// Inside the debug drawing pass, once initDebugUi has run and while the desktop is shown:
// draws the desktop over the screen and ends the toolkit's drawing so its last text is drawn.
void drawDebugUi();
// One of the background's context-menu rows (BackgroundScreenWindow::ContextMenu::Item) as if
// chosen there: its window opens near the top left. False before initDebugUi or for another item.
bool openDebugToolWindow(std::int32_t item);
// What the debug input client hands the toolkit: pads 0-1 of the input hub and the keyboard.
void feedDebugUiInput();
// At exit: deletes the toolkit's windows, closes the mouse and gives the pointer its arrow
// back; initDebugUi may run again. Nothing when it did not run.
void shutdownDebugUi();

namespace testing {
void resetDebugUi();  // shutdownDebugUi, for tests
}

}  // namespace vireo::debug
