// The debug UI toolkit's desktop and input: the root container, the screen size, the
// toolkit's own pointer, the mouse capture and the pad focus (the desktop is their only
// owner), the mouse and pad states of this and the previous update, and the per-frame step
// that routes them. The mouse is Util::InputDevice::Mouse (Initialize it first); the pads and
// the keyboard are read from the debug pad-state table. Frames are whole 60ths of a second.
#pragma once
#include <kiva/util/chervil/Component.h>

#include <cstdint>

namespace Varn::Kiva::Util::Chervil {

class Window;

// Logical pad buttons.
enum PadButtonIndex : std::int32_t { kPadLeft, kPadUp, kPadRight, kPadDown, kPadDecide, kPadCancel, kPadButtons };
struct PadButtonState {
    bool down = false, wasDown = false, repeat = false;
    std::int32_t repeatTimer = 0;
};

// Toolkit-wide state (read by the components; set here and by the tests).
extern Container* desktop;
extern std::int32_t screenWidth, screenHeight;
extern float uiScale;
extern std::int32_t pointerX, pointerY;
extern Component* capture;
extern Component* focus;
extern std::int32_t cursorShape;  // 0 normal, 1-4 the resize shapes; kept for the debug view
extern bool mouseEnabled, padEnabled;
extern std::int32_t cascadeOffset;
extern std::int32_t padIndex;

// Mouse state; index 0 left, 1 right, 2 middle.
extern bool buttonDown[3], buttonWasDown[3], doubleClick[3];
extern std::int32_t doubleClickTimer[3];
extern bool mouseAvailable;
extern std::int32_t pointerDeltaX, pointerDeltaY, motionX, motionY, wheel;
extern std::int32_t mouseIdleFrames;
extern bool warpActive;
extern std::int32_t warpTargetX, warpTargetY;
extern bool pointerWarped;

extern bool padActive;
extern PadButtonState padButtons[kPadButtons];

// A new empty desktop (the old tree is deleted), cleared input state, the drawing resources
// and the debug text printer. False (one log line) when no desktop could be made.
bool Initialize(std::int32_t width, std::int32_t height);
// Reads mouse, pads and keyboard, routes their events and updates the tree.
bool Update(std::int32_t frames);
// Deletes the desktop and its owned windows (at exit).
void Shutdown();

// Places the window diagonally and gives it to the desktop; false (the caller keeps it) when
// there is no desktop or the desktop cannot take it.
bool AddWindow(Window* window);
// Null: the focus. Glides only while the mouse is idle.
void WarpPointerTo(Component* component);

bool IsLeftPressed();
bool IsRightPressed();
bool IsMiddlePressed();
bool IsLeftReleased();
bool IsRightReleased();
bool IsMiddleReleased();
bool IsLeftDoubleClick();
bool IsRightDoubleClick();
bool IsMouseIdle();

// The scroll-bar thickness for uiScale.
std::int32_t ScrollBarThickness();

}  // namespace Varn::Kiva::Util::Chervil
