// SDL's keyboard keys (its scan codes, the USB usage numbers) as the engine knows them: the
// index into the 256-byte keyboard state (the PC scan code, extended keys with bit 7) and
// the virtual key that key messages carry.
#pragma once
#include <cstdint>

namespace plat::input::sdl {

// 0 when the key has no place in the keyboard state (or the code is out of range).
std::uint8_t keyStateIndex(int sdlScancode);
// 0 when the key has no virtual key. Both shift, control and alt keys give the one generic
// virtual key, as key messages do.
std::uint8_t virtualKey(int sdlScancode);

}  // namespace plat::input::sdl

namespace plat::input::sdl {

// Feeds one SDL event (an SDL_Event) into the devices the engine reads: keys into the
// keyboard state, motion, wheel and buttons into the mouse; losing the window's focus lifts
// every key and costs each acquired keyboard its acquisition; controller and joystick events
// plug, unplug and set the pads and controllers (SdlPads.h). Other events are ignored.
// True when a device was plugged or unplugged (the window system's "devices changed").
bool feedEvent(const void* sdlEvent);

}  // namespace plat::input::sdl
