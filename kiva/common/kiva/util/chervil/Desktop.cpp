/*
 * Runs the toolkit's frame: Update reads the mouse, sends its events to the capture or else the
 * desktop, then reads the pad and keyboard and drives the focused component, and last updates the
 * component tree. The controls share the capture and focus pointers declared here and set them
 * from their own handlers. Initialize has to succeed first, as Update does nothing without a
 * desktop. While the mouse rests, the pointer glides to the component the pad has reached.
 */
#include <kiva/util/chervil/Desktop.h>

#include <kiva/util/chervil/DebugPadState.h>
#include <kiva/util/chervil/Draw.h>
#include <kiva/util/chervil/Window.h>
#include <kiva/util/inputdevice/Mouse.h>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Util::Chervil {

namespace Mouse = ::Varn::Kiva::Util::InputDevice::Mouse;

Container* desktop = nullptr;
std::int32_t screenWidth = 1024, screenHeight = 768;
float uiScale = 1.0f;
std::int32_t pointerX = 128, pointerY = 128;
// While set, receives the mouse events in place of the desktop, with coordinates relative to
// itself, even when the pointer is outside it.
Component* capture = nullptr;
Component* focus = nullptr;
std::int32_t cursorShape = 0;
bool mouseEnabled = true, padEnabled = true;
// Offset given to the last cascaded window; AddWindow steps by 40 before using it, so the first
// try is 160.
std::int32_t cascadeOffset = 120;
std::int32_t padIndex = 0;

bool buttonDown[3] = {}, buttonWasDown[3] = {}, doubleClick[3] = {};
std::int32_t doubleClickTimer[3] = {};
bool mouseAvailable = false;
std::int32_t pointerDeltaX = 0, pointerDeltaY = 0, motionX = 0, motionY = 0, wheel = 0;
// Frames since the mouse was last used. Zero means used in this frame, which cancels a glide;
// above 60 allows a new one.
std::int32_t mouseIdleFrames = 0;
bool warpActive = false;
std::int32_t warpTargetX = 0, warpTargetY = 0;
// The pointer was placed by Glide and no longer matches the device's position.
bool pointerWarped = false;

bool padActive = false;
PadButtonState padButtons[kPadButtons];

namespace {

constexpr std::int32_t kDoubleClickFrames = 20;
constexpr std::int32_t kIdleFrames = 60;
// Well above kIdleFrames, so without a mouse the pointer may glide at once.
constexpr std::int32_t kMouseOff = 1024;

// Pad bit, stick test (axis 0 x, 1 y; sign) and key codes of each logical button.
struct PadSource {
    std::int32_t bit;
    std::int32_t axis, sign;  // axis -1: no stick
    std::int32_t key, key2;
};
// Indexed by logical button. The first four must stay the directions, because StepPad passes their
// index on as the direction.
constexpr PadSource kSources[kPadButtons] = {
    {15, 0, -1, 0x44, -1}, {12, 1, -1, 0x41, -1}, {13, 0, 1, 0x42, -1},
    {14, 1, 1, 0x43, -1},  {5, -1, 0, 0x34, 0x1C}, {6, -1, 0, 0x45, -1},
};

void ClearInput() {
    for (PadButtonState& b : padButtons) b = PadButtonState{};
    padActive = false;
    for (int i = 0; i < 3; ++i) {
        buttonDown[i] = buttonWasDown[i] = doubleClick[i] = false;
        doubleClickTimer[i] = 0;
    }
    pointerDeltaX = pointerDeltaY = motionX = motionY = wheel = 0;
}

void ReadMouse(std::int32_t frames) {
    for (int i = 0; i < 3; ++i) {
        // Saved before the new read; the pressed and released tests compare the two, so they hold
        // for one frame only.
        buttonWasDown[i] = buttonDown[i];
        doubleClick[i] = false;
        if (doubleClickTimer[i] > 0) doubleClickTimer[i] -= frames;
    }
    mouseAvailable = Mouse::isMouseValid();
    for (int i = 0; i < 3; ++i) buttonDown[i] = Mouse::isMouseButtonDown(i);
    std::int32_t dx = 0, dy = 0, steps = 0;
    Mouse::getMouseMovement(&dx, &dy, &steps);
    // After a glide, the device's position is ignored until the mouse really moves; otherwise it
    // would pull the pointer back.
    if (!(pointerWarped && dx == 0 && dy == 0)) {
        pointerWarped = false;
        std::int32_t px = 0, py = 0;
        Mouse::getMousePosition(&px, &py);
        pointerDeltaX = px - pointerX;
        pointerDeltaY = py - pointerY;
        pointerX = px;
        pointerY = py;
    }
    motionX = dx;
    motionY = dy;
    wheel = steps;
    for (int i = 0; i < 3; ++i) {
        if (!buttonDown[i] || buttonWasDown[i]) continue;
        // At one frame per update, a second press up to 19 frames after the first counts as a
        // double click; at 20 the timer is 0 and a new pair begins. A double click also zeroes it,
        // so a third press starts afresh.
        if (doubleClickTimer[i] < 1) {
            doubleClickTimer[i] = kDoubleClickFrames;
        } else {
            doubleClick[i] = true;
            doubleClickTimer[i] = 0;
        }
    }
}

void Glide() {
    if (mouseIdleFrames == 0) {
        warpActive = false;
        return;
    }
    if (!warpActive) return;
    const std::int32_t ex = warpTargetX - pointerX, ey = warpTargetY - pointerY;
    // Halving alone would stall one short of the target, since (200 + 199) / 2 is 199 again. From
    // 100 to 200 the steps are 150, 175, 187, 193, 196, 198, 199, then this snap.
    if (ex > -2 && ex < 2 && ey > -2 && ey < 2) {
        pointerX = warpTargetX;
        pointerY = warpTargetY;
        warpActive = false;
    } else {
        pointerX = (warpTargetX + pointerX) / 2;
        pointerY = (warpTargetY + pointerY) / 2;
    }
    pointerWarped = true;
}

bool StepMouse(std::int32_t frames) {
    bool taken = false;
    // Counted up first, so any use of the mouse below can set it back to 0 before Glide looks at
    // it.
    mouseIdleFrames += frames;
    ReadMouse(frames);
    if (!mouseAvailable) {
        mouseIdleFrames = kMouseOff;
        Glide();
        return false;
    }
    // Chosen once per frame: a capture taken by a handler below redirects events from the next
    // frame on.
    Component* target = capture ? capture : desktop;
    const std::int32_t ex = pointerX - target->GetAbsoluteX(), ey = pointerY - target->GetAbsoluteY();
    const bool moved = pointerDeltaX != 0 || pointerDeltaY != 0;
    if (moved) {
        cursorShape = 0;
        const bool hadCapture = capture != nullptr;
        const bool result = target->OnMouseMove(ex, ey);
        // Plain hovering is not reported as taken; only movement during a capture can be.
        if (hadCapture) taken |= result;
        mouseIdleFrames = 0;
    } else if ((motionX != 0 || motionY != 0) && capture) {
        taken = true;
    }
    if (wheel != 0) {
        taken |= target->OnMouseWheel(ex, ey, wheel);
        mouseIdleFrames = 0;
    }
    if (IsLeftPressed()) {
        taken |= target->OnLeftButtonDown(ex, ey);
        mouseIdleFrames = 0;
    }
    if (IsMiddlePressed()) {
        taken |= target->OnMiddleButtonDown(ex, ey);
        mouseIdleFrames = 0;
    }
    if (IsRightPressed()) {
        taken |= target->OnRightButtonDown(ex, ey);
        // A right double click without movement shows or hides the whole desktop, after the target
        // has had the press.
        if (IsRightDoubleClick() && !moved) desktop->visible = !desktop->visible;
        mouseIdleFrames = 0;
    }
    if (IsLeftReleased()) {
        taken |= target->OnLeftButtonUp(ex, ey);
        mouseIdleFrames = 0;
    }
    if (IsMiddleReleased()) {
        taken |= target->OnMiddleButtonUp(ex, ey);
        mouseIdleFrames = 0;
    }
    if (IsRightReleased()) {
        taken |= target->OnRightButtonUp(ex, ey);
        mouseIdleFrames = 0;
    }
    Glide();
    return taken;
}

void ReadPad(std::int32_t frames) {
    for (PadButtonState& b : padButtons) {
        b.wasDown = b.down;
        b.down = false;
    }
    padActive = false;
    // The range test has to come first, as debugPadConnected stops the program on a bad index.
    if (padIndex >= 0 && padIndex < DebugPadStateTable::kPads && debugPadConnected(padIndex)) {
        padActive = true;
        const float* stick = debugPadStick(padIndex, 0);
        for (std::int32_t i = 0; i < kPadButtons; ++i) {
            const PadSource& s = kSources[i];
            bool down = debugPadButton(padIndex, s.bit);
            if (s.axis >= 0) down = down || (s.sign < 0 ? stick[s.axis] < -0.5f : stick[s.axis] > 0.5f);
            // Pad, stick and keyboard are merged, so a button counts as released only when all its
            // sources are up.
            padButtons[i].down = padButtons[i].down || down;
        }
    }
    if (debugKeyboardPresent()) {
        padActive = true;
        for (std::int32_t i = 0; i < kPadButtons; ++i) {
            const PadSource& s = kSources[i];
            const bool down = debugKeyDown(s.key) || (s.key2 >= 0 && debugKeyDown(s.key2));
            padButtons[i].down = padButtons[i].down || down;
        }
    }
    for (PadButtonState& b : padButtons) {
        if (!b.down) {
            b.repeatTimer = 0;
            b.repeat = false;
            continue;
        }
        b.repeatTimer -= frames;
        // At one frame per update a held button repeats on the press frame, 21 frames later, and
        // then every 7, because the timer must drop below 0 from 20 or 6.
        if (b.repeatTimer < 0) {
            b.repeat = true;
            b.repeatTimer = b.wasDown ? 6 : 20;
        } else {
            b.repeat = false;
        }
    }
}

// Asked again before every call in StepPad, because the previous handler may have closed, hidden
// or changed the focus.
bool FocusLive() { return focus && !focus->closed && focus->visible; }

void StepPad() {
    if (!focus || !focus->visible) {
        focus = nullptr;
        for (std::int32_t i = 0; i < desktop->GetChildCount(); ++i) {
            Component* c = desktop->GetChild(i);
            if (c && c->visible && c->IsFocusable()) {
                c->RequestFocus();
                break;
            }
        }
        WarpPointerTo(nullptr);
    }
    const PadButtonState& decide = padButtons[kPadDecide];
    const PadButtonState& cancel = padButtons[kPadCancel];
    if (FocusLive() && decide.down && !decide.wasDown) focus->OnDecidePress();
    if (FocusLive() && cancel.down && !cancel.wasDown) focus->OnCancelPress();
    if (FocusLive() && !decide.down && decide.wasDown) focus->OnDecideRelease();
    if (FocusLive() && !cancel.down && cancel.wasDown) focus->OnCancelRelease();
    // Also runs on the press frame, right after OnDecidePress, so controls can act on the repeat
    // alone.
    if (FocusLive() && decide.repeat) focus->OnDecideRepeat();
    if (FocusLive() && cancel.repeat) focus->OnCancelRepeat();
    for (std::int32_t d = 0; d < 4; ++d) {
        if (FocusLive() && padButtons[d].down) focus->OnDirectionHold(d);
        if (FocusLive() && padButtons[d].repeat) focus->OnDirectionRepeat(d);
    }
}

}  // namespace

bool Initialize(std::int32_t width, std::int32_t height) {
    screenWidth = width;
    screenHeight = height;
    cursorShape = 0;
    Container* fresh = new Container();
    if (!fresh) return false;
    // The old tree goes only once its replacement exists.
    if (desktop && desktop != fresh) delete desktop;
    desktop = fresh;
    // It may point into the tree just deleted.
    capture = nullptr;
    ClearInput();
    PrepareDrawing();
    return true;
}

void Shutdown() {
    delete desktop;
    desktop = nullptr;
    capture = focus = nullptr;
    ClearInput();
    warpActive = pointerWarped = false;
    pointerX = pointerY = 128;
    cascadeOffset = 120;
    mouseIdleFrames = 0;
}

// Returns whether the mouse input was taken; pad input does not affect the result. The frames
// value drives the double click, idle and repeat timers.
bool Update(std::int32_t frames) {
    if (!desktop) return false;
    bool taken = false;
    // Applied every frame, so a changed screen size needs no other call.
    desktop->SetSize(screenWidth, screenHeight);
    if (mouseEnabled) {
        taken = StepMouse(frames);
    } else {
        mouseIdleFrames = kMouseOff;
        Glide();
    }
    if (padEnabled) {
        ReadPad(frames);
        if (padActive) StepPad();
    } else {
        focus = nullptr;
    }
    desktop->Update();
    return taken;
}

// Tries diagonal positions 40 apart until no child lies within 20 on both axes. At height 768 that
// is at most 18 tries, and the last position is used even if occupied. A window that would cross
// the right or bottom edge restarts at 40.
bool AddWindow(Window* window) {
    if (!desktop || !window) return false;
    const std::int32_t tries = screenHeight / 40;
    std::int32_t offset = cascadeOffset;
    for (std::int32_t t = 0; t < tries - 1; ++t) {
        offset = (offset + 40) % screenHeight;
        if (screenWidth < window->width + offset || screenHeight < window->height + offset) offset = 40;
        bool near = false;
        for (std::int32_t i = 0; i < desktop->GetChildCount() && !near; ++i) {
            const Component* c = desktop->GetChild(i);
            near = offset - 20 < c->x && c->x < offset + 20 && offset - 20 < c->y && c->y < offset + 20;
        }
        if (!near) break;
    }
    cascadeOffset = offset;
    window->x = offset;
    window->y = offset;
    if (!desktop->AddOwned(window)) return false;
    if (window->IsFocusable()) {
        window->RequestFocus();
        WarpPointerTo(nullptr);
    }
    return true;
}

// Null means the focused component. The request is dropped unless the mouse has been idle for more
// than 60 frames, so it never pulls the pointer from a user's hand.
void WarpPointerTo(Component* component) {
    if (!component) component = focus;
    if (!component || !IsMouseIdle()) return;
    warpActive = true;
    warpTargetX = component->GetAbsoluteX() + component->width / 2;
    // A 100 by 40 component at (10, 10) gives the target (60, 40), low enough to leave most of its
    // text uncovered.
    warpTargetY = component->GetAbsoluteY() + component->height * 3 / 4;
}

bool IsLeftPressed() { return buttonDown[0] && !buttonWasDown[0]; }
bool IsRightPressed() { return buttonDown[1] && !buttonWasDown[1]; }
bool IsMiddlePressed() { return buttonDown[2] && !buttonWasDown[2]; }
bool IsLeftReleased() { return !buttonDown[0] && buttonWasDown[0]; }
bool IsRightReleased() { return !buttonDown[1] && buttonWasDown[1]; }
bool IsMiddleReleased() { return !buttonDown[2] && buttonWasDown[2]; }
bool IsLeftDoubleClick() { return IsLeftPressed() && doubleClick[0]; }
bool IsRightDoubleClick() { return IsRightPressed() && doubleClick[1]; }
bool IsMouseIdle() { return mouseIdleFrames > kIdleFrames; }

// Adding 0.5 rounds to the nearest whole number: a scale of 1.3 gives 15.6 and so 16.
std::int32_t ScrollBarThickness() { return std::int32_t(uiScale * 12.0f + 0.5f); }

}  // namespace Varn::Kiva::Util::Chervil
