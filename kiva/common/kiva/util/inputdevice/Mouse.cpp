/*
 * Polls the system mouse into one shared snapshot that the getters read. Initialize has to come
 * first; each updateMouse then replaces the snapshot, and its values hold until the next call. The
 * update also captures the mouse for the window while a button is held, so a drag can go on
 * outside it.
 */
#include <kiva/util/inputdevice/Mouse.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/input/Input.h>
#include <plat/os/Process.h>
#include <plat/window/Window.h>

#include <cstdio>

namespace Varn::Kiva::Util::InputDevice::Mouse {
namespace {

struct State {
    std::int64_t window = 0;
    bool initialised = false;
    plat::input::Device device = 0;
    bool valid = false;
    bool buttonDown[3] = {};
    std::int32_t dx = 0, dy = 0, wheel = 0;
    std::int32_t x = 0, y = 0;
};
State gState;

// Logs the failed step and ends the process, so Initialize returns false only when it had already
// been done.
[[noreturn]] void failStep(int line, const char* what) {
    char text[1024];
    std::snprintf(text, sizeof text, "kiva/common/kiva/util/inputdevice/Mouse.cpp(%d): [%s] %s\n", line,
                  "Varn::Kiva::Util::InputDevice::Mouse::Initialize", what);
    ::Varn::Kiva::Engine::EngineLog(text, 2);
    plat::os::fatal("%s", text);
}

void requireInitialised(const char* function) {
    if (!gState.initialised) plat::os::fatal("[Mouse] %s before Initialize", function);
}

}  // namespace

bool Initialize(std::int64_t window) {
    if (gState.initialised) return false;
    plat::input::Device device = plat::input::createSystemMouse();
    if (!device) failStep(__LINE__, "the system mouse device could not be created");
    if (!plat::input::setMouseFormat(device)) failStep(__LINE__, "the mouse data format was refused");
    if (!plat::input::setCooperativeLevel(device, window, plat::input::kNonExclusive | plat::input::kForeground))
        failStep(__LINE__, "the cooperative level was refused");
    // The shared state is replaced only after every device step has succeeded.
    gState = State();
    gState.window = window;
    gState.device = device;
    gState.initialised = true;
    return true;
}

void updateMouse() {
    requireInitialised("updateMouse");
    plat::input::MouseState read{};
    plat::input::acquire(gState.device);
    gState.valid = plat::input::readMouse(gState.device, &read) == plat::input::Result::Ok;
    // A failed read counts as a mouse at rest: no buttons, movement or wheel.
    if (!gState.valid) read = plat::input::MouseState{};
    // Only the top bit of the byte tells that the button is down.
    for (int i = 0; i < 3; ++i) gState.buttonDown[i] = read.buttons[i] & 0x80;
    gState.dx = read.x;
    gState.dy = read.y;
    // The cast drops the fraction towards zero and carries nothing over: 300 gives 2, -60 gives 0.
    gState.wheel = std::int32_t(double(read.z) / 120.0);

    // The position comes from the cursor and not the device, so it is updated even after a failed
    // read. Outside the window it can be negative or beyond the size.
    plat::window::Point cursor = plat::window::cursorPosition();
    plat::window::Rect rect{};
    plat::window::getWindowRect(gState.window, &rect);
    // Headless windows have no frame: the client area is the window rectangle.
    gState.x = cursor.x - rect.left;
    gState.y = cursor.y - rect.top;

    bool wantCapture = false;
    if (gState.valid) {
        plat::window::Window capture = plat::window::getCapture();
        bool focused = plat::window::getForegroundWindow() == gState.window;
        bool inside = gState.x >= 0 && gState.x < rect.right - rect.left && gState.y >= 0 &&
                      gState.y < rect.bottom - rect.top;
        // Input counts when the window is in front and either holds the capture or, with no
        // capture reported, has the pointer inside. Otherwise buttons and wheel are cleared, but
        // the movement stays.
        bool owns = focused && (capture == gState.window || (capture == 0 && inside));
        if (owns) {
            wantCapture = gState.buttonDown[0] || gState.buttonDown[1] || gState.buttonDown[2];
        } else {
            gState.buttonDown[0] = gState.buttonDown[1] = gState.buttonDown[2] = false;
            gState.wheel = 0;
        }
    }
    plat::window::Window capture = plat::window::getCapture();
    // Takes the capture only when none is reported and releases only the window's own. After a
    // failed read wantCapture is false, so a held capture is let go.
    if (wantCapture && capture == 0) plat::window::setCapture(gState.window);
    if (!wantCapture && capture == gState.window) plat::window::releaseCapture();
}

// Needs no Initialize, unlike the other getters; before it the answer is false.
bool isMouseValid() { return gState.valid; }

void getMousePosition(std::int32_t* x, std::int32_t* y) {
    requireInitialised("getMousePosition");
    *x = gState.x;
    *y = gState.y;
}

void getMouseMovement(std::int32_t* dx, std::int32_t* dy, std::int32_t* wheel) {
    requireInitialised("getMouseMovement");
    *dx = gState.dx;
    *dy = gState.dy;
    *wheel = gState.wheel;
}

bool isMouseButtonDown(std::int32_t index) {
    requireInitialised("isMouseButtonDown");
    return index >= 0 && index < 3 && gState.buttonDown[index];
}

void Finalize() {
    // Without a device there is nothing to release. The fresh state lets Initialize run again.
    if (gState.device) plat::input::releaseDevice(gState.device);
    gState = State();
}

namespace testing {
void reset() { Finalize(); }
}  // namespace testing

}  // namespace Varn::Kiva::Util::InputDevice::Mouse
