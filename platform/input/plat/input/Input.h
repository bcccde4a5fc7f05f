// The input devices as the engine reads them: a system keyboard giving 256-byte key states, a
// system mouse with relative axes, game controllers with typed axes, buttons and one hat,
// XInput-style pads by user index, the Plug-and-Play device ids that tell XInput pads apart
// among the game controllers, and the active keyboard layout name.
//
// This is a stand-in with real state: nothing is read from hardware; the rig (Testing.h) or a
// timed script (Script.h) plugs devices and sets what they report. Every function may be
// called from any thread; each call sees the device state as one whole.
#pragma once
#include <cstdint>

namespace plat::input {

using Window = std::int64_t;  // the window a device cooperates with (recorded only)
using Device = std::int32_t;  // 0: none

// Results of the device calls. Ok is the only success.
enum class Result {
    Ok,
    InputLost,    // acquisition was lost since the last read; acquire again
    NotAcquired,  // read before a successful acquire
    NotAttached,  // the device was unplugged
    Failed,       // any other failure (bad handle, injected failure)
};

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    bool operator==(const Guid&) const = default;
};

// Cooperative level flags (recorded; the stand-in does not share devices between processes).
constexpr std::uint32_t kExclusive = 0x1;
constexpr std::uint32_t kNonExclusive = 0x2;
constexpr std::uint32_t kForeground = 0x4;
constexpr std::uint32_t kBackground = 0x8;

// ---- Keyboard ----
constexpr std::uint32_t kKeyboardStateSize = 256;  // one byte per scan code, bit 7 down

Device createSystemKeyboard();  // 0 when creation fails
// The device must be read with the keyboard format; false on failure.
bool setKeyboardFormat(Device device);
bool setCooperativeLevel(Device device, Window window, std::uint32_t flags);
Result acquire(Device device);
void unacquire(Device device);
// Fills all 256 bytes with the keys down now; on failure the bytes are left as they were.
Result readKeyboard(Device device, std::uint8_t* state);

// Buffered data: the key edges of an acquired keyboard, kept in their order between reads so
// that a key pressed and released between two reads is seen. Off (0 entries) until set; set it
// before the acquire. False for a bad handle or a device that is no keyboard.
struct KeyEdge {
    std::uint8_t scanCode;
    bool down;
};
bool setBufferSize(Device device, std::uint32_t entries);
// Moves up to *count of the oldest edges into edges and sets *count to the number moved.
// *overflowed (may be null) tells that edges were dropped since the last read because the
// buffer was full (the newest are dropped): the caller reads the state to catch up. The
// buffer starts empty at each acquire; the failures are those of readKeyboard.
Result readKeyboardBuffer(Device device, KeyEdge* edges, std::uint32_t* count, bool* overflowed);
// Closes the handle; later calls with it fail.
void releaseDevice(Device device);

// Bit 15 set while the virtual key is down now (only kVirtualKeyLeftControl is tracked; it
// follows the keyboard's scan code 0x1D).
constexpr std::uint32_t kVirtualKeyLeftControl = 0xA2;
std::uint16_t asyncKeyState(std::uint32_t virtualKey);

// The active layout name, eight hexadecimal digits and a NUL ("00000409"); false when the
// system cannot say.
bool keyboardLayoutName(char out[9]);

// ---- Mouse ----
struct MouseState {
    std::int32_t x, y, z;  // movement and wheel (120 per notch) since the last read
    std::uint8_t buttons[4];  // bit 7 down: left, right, middle, fourth
};
Device createSystemMouse();
bool setMouseFormat(Device device);
Result readMouse(Device device, MouseState* state);

// ---- Game controllers ----
enum class AxisType : std::uint8_t { X, Y, Z, Rx, Ry, Rz, Slider, Other };
enum class AxisAspect : std::uint8_t { Position, Velocity, Acceleration, Force, Other };

struct ControllerInstance {
    Guid instanceGuid;  // this controller
    Guid productGuid;   // its model; data1 = product id << 16 | vendor id
    char name[64];
};

struct AxisObject {
    std::uint32_t objectId;
    AxisType type;
    AxisAspect aspect;
};

// The one state format the controllers are read in: 32 buttons (bit 7 down), 28 axis values
// in order type x 4 + aspect (X, Y, Z, Rx, Ry, Rz, Slider; position, velocity, acceleration,
// force) and one hat in hundredths of a degree clockwise from up, -1 when centred.
struct ControllerState {
    std::uint8_t buttons[32];
    std::int32_t axes[28];
    std::int32_t hat;
};
static_assert(sizeof(ControllerState) == 148);

constexpr std::uint32_t kCapsPolledDevice = 0x2;
constexpr std::uint32_t kCapsPolledDataFormat = 0x8;

// Attached game controllers in plug order; the callback returns false to stop. False when the
// listing fails (the callback may have run for some controllers).
using ControllerCallback = bool (*)(const ControllerInstance& instance, void* user);
bool enumerateControllers(ControllerCallback callback, void* user);
Device openController(const Guid& instanceGuid);  // 0 when absent or refused
bool setControllerFormat(Device device);
using AxisCallback = bool (*)(const AxisObject& object, void* user);
bool enumerateAxes(Device device, AxisCallback callback, void* user);
bool axisRange(Device device, std::uint32_t objectId, std::int32_t* min, std::int32_t* max);
bool capabilities(Device device, std::uint32_t* flags);
Result poll(Device device);
Result readController(Device device, ControllerState* state);

// ---- XInput-style pads (user index 0 to 3) ----
struct XInputState {
    std::uint32_t packetNumber;
    std::uint16_t buttons;  // kXInput* bits
    std::uint8_t leftTrigger, rightTrigger;
    std::int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};
constexpr std::uint16_t kXInputDpadUp = 0x0001;
constexpr std::uint16_t kXInputDpadDown = 0x0002;
constexpr std::uint16_t kXInputDpadLeft = 0x0004;
constexpr std::uint16_t kXInputDpadRight = 0x0008;
constexpr std::uint16_t kXInputStart = 0x0010;
constexpr std::uint16_t kXInputBack = 0x0020;
constexpr std::uint16_t kXInputLeftThumb = 0x0040;
constexpr std::uint16_t kXInputRightThumb = 0x0080;
constexpr std::uint16_t kXInputLeftShoulder = 0x0100;
constexpr std::uint16_t kXInputRightShoulder = 0x0200;
constexpr std::uint16_t kXInputA = 0x1000;
constexpr std::uint16_t kXInputB = 0x2000;
constexpr std::uint16_t kXInputX = 0x4000;
constexpr std::uint16_t kXInputY = 0x8000;
constexpr std::uint32_t kXInputUserCount = 4;

void xinputEnable(bool enable);
// NotAttached when no pad holds the index; while disabled, connected pads read neutral.
Result xinputGetState(std::uint32_t userIndex, XInputState* state);
// Motor output through SDL's controller rumble: heavy drives the low-frequency motor, light
// the high-frequency one (each 0 to 1). False when no pad holds the index or it has no motors.
// A setting lasts about a minute (SDL's longest rumble) unless set again.
bool setPadVibration(std::uint32_t userIndex, float heavy, float light);

// ---- Device ids ----
// Plug-and-Play ids of the attached devices ("HID\VID_045E&PID_028E&IG_00\1"); an XInput pad's
// id holds "IG_". False when the query fails.
using DeviceIdCallback = bool (*)(const char* deviceId, void* user);
bool enumerateDeviceIds(DeviceIdCallback callback, void* user);

}  // namespace plat::input
