// SDL's game controllers and joysticks as the devices the engine reads. A controller SDL knows
// the layout of becomes an XInput-style pad (while one of the four user indexes is free);
// any other joystick, and a fifth controller, becomes a generic game controller: its first
// seven axes as X, Y, Z, Rx, Ry, Rz and a slider (positions, -32,768 to 32,767), its first 32
// buttons and its first hat. A device plugged in again gets a new device id.
//
// The devices are fed by feedEvent (SdlKeys.h) on the thread that pumps SDL's events; call
// these on that thread too.
#pragma once

namespace plat::input::sdl {

// Starts SDL's controller subsystem; the controllers attached now arrive as plug events in
// the next pump. Controllers are read in the background too, like the engine's exclusive
// background pads. False (with one log line) when the subsystem does not start.
bool openControllers();
// Unplugs every device it plugged and stops the subsystem.
void closeControllers();
bool controllersOpen();

}  // namespace plat::input::sdl
