// The system mouse, read once per frame for the debug UI toolkit (the game itself is played
// with pads and the keyboard). One process-wide state; main thread only. Reading or asking
// before Initialize stops the program, and so does a failed step of Initialize.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Util::InputDevice::Mouse {

// Opens the mouse for window (a plat::window handle); false when already initialised.
bool Initialize(std::int64_t window);
// Reads buttons, movement and wheel, the cursor position in client coordinates, and takes or
// releases the mouse capture: a button pressed over the focused window captures the mouse
// until all three buttons are up. While the window does not own the mouse, buttons and wheel
// read as 0.
void updateMouse();
// Closes the device and forgets the state (at exit); Initialize may run again.
void Finalize();
// Whether the last read succeeded (a failed read is no error: everything reads 0).
bool isMouseValid();
void getMousePosition(std::int32_t* x, std::int32_t* y);
void getMouseMovement(std::int32_t* dx, std::int32_t* dy, std::int32_t* wheel);
// index 0 left, 1 right, 2 middle.
bool isMouseButtonDown(std::int32_t index);

namespace testing {
// Finalize, for tests.
void reset();
}  // namespace testing

}  // namespace Varn::Kiva::Util::InputDevice::Mouse
