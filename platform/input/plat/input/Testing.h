// The input rig: plugs and unplugs devices, sets what they report, injects failures and
// counts calls. Thread-safe: a test thread may drive it while a device thread reads.
#pragma once
#include <cstdint>

#include <plat/input/Input.h>

namespace plat::input::testing {

// Unplugs everything, closes every handle and restores the defaults: a keyboard with no key
// down, layout "00000409", a still mouse, XInput enabled, no failures.
void reset();

// ---- Keyboard ----
// A key that changes state is one edge for every acquired keyboard with a buffer; setting a
// held key down again is none (as a typing repeat is none). setKeys sets all 256 (bit 7 down),
// its releases before its presses.
void setKey(std::uint32_t scanCode, bool down);
void setKeys(const std::uint8_t state[kKeyboardStateSize]);
// Every acquired keyboard loses its acquisition: its next read gives InputLost, later reads
// NotAcquired until an acquire succeeds.
void loseKeyboardAcquisition();
// The next count acquires of any device fail.
void failAcquires(int count);
enum class SetupStep { Create, Format, CooperativeLevel };
// The step fails for every later keyboard (or mouse) until reset; one step at a time.
void failKeyboardSetup(SetupStep step);
void failMouseSetup(SetupStep step);
// null: the layout query fails.
void setKeyboardLayoutName(const char* name);
std::uint32_t acquireCount();  // acquires asked for, of any device

// ---- Mouse ----
void moveMouse(std::int32_t dx, std::int32_t dy);
void turnWheel(std::int32_t delta);
void setMouseButton(int index, bool down);  // 0 to 3
void setMouseReadFails(bool fails);

// ---- Controllers ----
struct AxisDesc {
    AxisType type;
    AxisAspect aspect;
    std::int32_t min, max;
};
struct ControllerDesc {
    std::uint16_t vendorId = 0x046D;
    std::uint16_t productId = 0xC216;
    const char* name = "Test Controller";
    const AxisDesc* axes = nullptr;  // null: X, Y, Z, Rx, Ry, Rz positions, 0 to 65,535
    std::uint32_t axisCount = 0;
    std::uint32_t capsFlags = 0;
};
// A generic controller; returns its id (1 and up). Its state starts neutral: axes at the
// middle of their ranges, no button, hat centred.
int plugController(const ControllerDesc& desc);
// An XInput pad (also listed as a game controller, with "IG_" in its device id); it takes the
// lowest free user index, none when four are taken. Returns its id.
int plugXInputPad(std::uint16_t vendorId = 0x045E, std::uint16_t productId = 0x028E);
// Reads of its open handles fail with NotAttached from now on. False for an unknown id.
bool unplug(int id);
bool setControllerState(int id, const ControllerState& state);
bool setXInputState(int id, const XInputState& state);
bool controllerState(int id, ControllerState* out);
bool xinputState(int id, XInputState* out);
int xinputUserIndex(int id);  // -1 when it has none
bool instanceGuid(int id, Guid* out);
bool productGuid(int id, Guid* out);

enum class ControllerStep { Open, CooperativeLevel, Format, EnumerateAxes };
void failControllerStep(int id, ControllerStep step);
void failAxisRange(int id, AxisType type, AxisAspect aspect);
void failEnumeration(bool fails);
void failDeviceIdQuery(bool fails);
// Another Plug-and-Play device that is no controller.
void addDeviceId(const char* deviceId);

std::uint32_t enumerationCount();  // enumerateControllers calls
std::uint32_t openDeviceCount();   // handles open now
bool xinputEnabled();

}  // namespace plat::input::testing
