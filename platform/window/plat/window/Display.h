// The real display: windows of the thread that opened it become SDL windows on the desktop
// (title, size, visibility, minimise), and SDL's events become the window messages the
// engine already handles (close, size, activate, keys, mouse), pumped by that thread's
// peekMessage and getMessage. Key, mouse and focus events also feed plat::input. Without a
// display every window stays headless, as before.
#pragma once

namespace plat::window {

// Opens the display when DISPLAY or WAYLAND_DISPLAY is set and SDL's video opens; the
// calling thread becomes the display thread. forceHeadless keeps the headless windows.
// False (with one log line saying why) when the windows stay headless. Call before the
// first window is created.
bool openDisplay(bool forceHeadless);
// Closes the windows on the display and the display itself; the windows stay as headless
// ones.
void closeDisplay();
bool displayOpen();

}  // namespace plat::window
