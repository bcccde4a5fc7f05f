// The pad device thread "Vireo.DeviceHandler": every 10 ms it reads the XInput pads and the
// other game controllers into eight device slots in one common form (a button word with the
// hub's bits and two shaped stick vectors); while a rescan is requested it lists the
// controllers again, at most once a second, XInput pads first. Controllers other than XInput
// pads are read through the bindings of "DirectInput.ini" or a built-in default binding.
// The manager exists while a pad record is attached (PadState::attachDevice in Hid.h).
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <plat/input/Input.h>

#include <cstdint>

namespace vireo::io {

using StickVector = ::Varn::Kiva::Engine::Math::Vector;

// What the hub copies per frame: valid is 1 when the device was read in the last poll.
struct PadDeviceSlot {
    std::uint8_t valid = 0;
    std::uint32_t buttons = 0;
    StickVector left;   // x, y in [-1, 1], +y up; z, w 0
    StickVector right;
};

constexpr std::uint32_t kPadDeviceSlotCount = 8;
constexpr std::uint32_t kAxisCount = 28;  // type x 4 + aspect
constexpr std::uint32_t kMaxDirectInputMappings = 32;

struct AxisRange {
    std::int32_t min = 0, max = 0;  // min >= max: the device lacks the axis
};

// One controller model's binding; -1 (or any value out of range) means not bound.
struct DirectInputPadMapping {
    plat::input::Guid productGuid;  // the model; all zero in the default mapping
    std::int32_t buttonNumbers[16];  // per control "LeftButtonUp" .. "RightButton3"
    std::int32_t leftTriggerAxis, rightTriggerAxis;
    std::int32_t leftStickHorizontalAxis, leftStickVerticalAxis;
    std::int32_t rightStickHorizontalAxis, rightStickVerticalAxis;
    std::int32_t leftStickHorizontalDirection, leftStickVerticalDirection;  // -1, 0 or 1
    std::int32_t rightStickHorizontalDirection, rightStickVerticalDirection;
};

// The binding of controllers without a section of their own.
const DirectInputPadMapping& defaultDirectInputMapping();
// Parses a "DirectInput.ini" text (NUL-terminated): sections "DirectInput_<guid>" (prefix in
// any case), at most 32. Replaces the loaded table; the count is published last, so the
// device thread may poll meanwhile.
void loadDirectInputMappings(const char* text);
std::uint32_t directInputMappingCount();
const DirectInputPadMapping* directInputMapping(std::uint32_t index);  // null past the count
// The first loaded mapping for the product, else the default one.
const DirectInputPadMapping& findDirectInputMapping(const plat::input::Guid& productGuid);

// The conversions into a slot (valid is left as it was).
void convertXInputState(const plat::input::XInputState& state, PadDeviceSlot* out);
void convertControllerState(const plat::input::ControllerState& state, const DirectInputPadMapping& mapping,
                            const AxisRange* axisRanges, PadDeviceSlot* out);
// Dead-zone shaping with the outer limit 0.95: inside d gives 0, at 0.95 and beyond length 1.
void shapeStick(float* x, float* y, float deadZone);

// True when a Plug-and-Play id with "IG_" names the product (product << 16 | vendor equals
// data1). False when the query fails.
bool isXInputDevice(const plat::input::Guid* productGuid);

// Forgets the keyboard-layout language and, when a manager exists, asks for three rescans.
// Main thread (the device-change hook).
void onDevicesChanged();

// Performance counter in milliseconds.
std::uint64_t getPerformanceTimeMs();

class PadDeviceManager;
// The running manager, or null.
PadDeviceManager* getPadDeviceManager();

class PadDeviceManager {
public:
    // Starts the device thread; publishes the manager.
    PadDeviceManager();
    // Stops the thread after its current tick and unpublishes.
    ~PadDeviceManager();
    PadDeviceManager(const PadDeviceManager&) = delete;
    PadDeviceManager& operator=(const PadDeviceManager&) = delete;

    // A copy of slot index; all zero (invalid) past the slots or while a rescan is pending.
    // The buttons are those of the polls since the last call, one press and one change of each
    // button a call (InputEdgeQueue), so that a frame that reads once sees every press.
    void getSlot(std::uint32_t index, PadDeviceSlot* out);
    void addRescanRequests(std::int32_t count);
    std::int32_t rescanRequests() const;

    // Ticks run so far, and the controllers listed by the last rescan (for tests).
    std::uint32_t tickCount() const;
    std::uint32_t recordCount() const;

    struct Impl;

private:
    Impl* impl_;
};

}  // namespace vireo::io
