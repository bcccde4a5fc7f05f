// The game's input hub. Once per frame it turns what the pad device thread and the keyboard
// report into two pad records (held, previous, pressed, released, two kinds of repeat, both
// sticks), keeps a vibration accumulator per pad and calls its four clients (zone, field, GUI,
// debug menu) in that order. The keyboard can stand in for pad 0 through the "[Keyboard]"
// bindings of Keyboard.ini. The hub, its records and clients belong to the frame thread;
// only PadVibration may be used from any thread.
#pragma once
#include <app/common/io/PadDevice.h>
#include <app/common/io/keyboard/Keyboard.h>

#include <cstdint>

namespace vireo::io {

// Button bits (the control names of Keyboard.ini).
namespace pad {
constexpr std::uint32_t kLeftButtonUp = 0x00001;
constexpr std::uint32_t kLeftButtonDown = 0x00002;
constexpr std::uint32_t kLeftButtonLeft = 0x00004;
constexpr std::uint32_t kLeftButtonRight = 0x00008;
constexpr std::uint32_t kRightButtonUp = 0x00010;
constexpr std::uint32_t kRightButtonDown = 0x00020;
constexpr std::uint32_t kRightButtonLeft = 0x00040;
constexpr std::uint32_t kRightButtonRight = 0x00080;
constexpr std::uint32_t kLeftButton1 = 0x00100;
constexpr std::uint32_t kLeftButton2 = 0x00200;
constexpr std::uint32_t kLeftButton3 = 0x00400;
constexpr std::uint32_t kRightButton1 = 0x00800;
constexpr std::uint32_t kRightButton2 = 0x01000;
constexpr std::uint32_t kRightButton3 = 0x02000;
constexpr std::uint32_t kCenterButtonLeft = 0x04000;
constexpr std::uint32_t kCenterButtonRight = 0x08000;
constexpr std::uint32_t kLeftButton2Half = 0x10000;
constexpr std::uint32_t kLeftButton2Full = 0x20000;
constexpr std::uint32_t kRightButton2Half = 0x40000;
constexpr std::uint32_t kRightButton2Full = 0x80000;
constexpr std::uint32_t kButtonCount = 20;  // bits 0-19, the bits repeat timers cover
}  // namespace pad

// Which face button confirms and which cancels in menus; written by the application from
// the confirm-button layout option (0x20 and 0x80 while it is "Opposite", the default).
extern std::uint32_t confirmButtonMask;
extern std::uint32_t cancelButtonMask;

constexpr std::uint32_t kTicksPerSecond = 300000;
constexpr std::uint32_t kRepeatDelayTicks = 60060;
constexpr std::uint32_t kRepeatIntervalTicks = 30030;
constexpr std::uint32_t kFrameRepeatStepTicks = 10010;
// The most held time one frame adds to a button's repeat: the frame of a press at most one
// frame at 59.94 frames a second (that frame was mostly spent before the press), any later
// frame at most the repeat interval (a frame that stalls may hide a release that came during
// the stall). So a slow frame, a hitch or a loaded machine never brings a repeat early: a key
// held 0.1 s moves a cursor once at any frame rate, and below 10 frames a second a held key
// repeats from its third frame, once a frame. At 30 and 59.94 frames a second nothing changes.
constexpr std::uint32_t kPressFrameTicks = 5005;
constexpr std::uint32_t kHeldFrameTicks = kRepeatIntervalTicks;

// Pad controls in the hub's order: 16 buttons, then the stick directions (1 up, 2 right,
// 4 down, 8 left). The names are the keys of Keyboard.ini and DirectInput.ini.
struct PadControl {
    const char* name;
    std::uint32_t buttons;
    std::uint32_t leftDirections;
    std::uint32_t rightDirections;
};
constexpr std::uint32_t kPadControlCount = 24;
const PadControl* padControlTable();
// The vector of a direction set 0-15; opposite directions cancel.
const StickVector& stickDirectionVector(std::uint32_t directions);

// Parses a "[Keyboard]" text: each control's value must equal a DirectInput key name exactly
// ("DIK_UP"); anything else leaves the control unbound. Replaces every binding.
void loadKeyboardEmulation(const char* text);
// The key bound to control row (0 when unbound or row is out of range).
std::uint32_t keyboardEmulationKey(std::uint32_t row);
// The key glyph number (the bound key's DirectInput code, one cell of the key sheet) of pad
// control row; 0 when none is bound.
std::uint8_t keyGlyphNumber(std::uint32_t row);

class HidPadKeyboardListener;

// While the debug terminal is open it has the keyboard: the pads take no keys then.
void setKeyboardTakenByTerminal(bool taken);
bool keyboardTakenByTerminal();
// In a development run the keyboard drives the debug pad (pad 1) with three keys, the debug
// page switcher's buttons: F9 its switch (0x8000), F10 the previous page (0x10), F11 the next
// page (0x40). Nothing else of the keyboard reaches pad 1.
constexpr std::uint32_t kDebugPadSwitchKey = 0x43;    // F9
constexpr std::uint32_t kDebugPadPreviousKey = 0x44;  // F10
constexpr std::uint32_t kDebugPadNextKey = 0x57;      // F11

struct PadState {
    std::int32_t slot = -1;  // device slot while attached (the pad number), else -1
    std::uint32_t buttons = 0;
    std::uint32_t previousButtons = 0;
    std::uint32_t pressed = 0;
    std::uint32_t released = 0;
    std::uint32_t repeated = 0;       // pressed plus the elapsed-time repeats of this frame
    std::uint32_t frameRepeated = 0;  // pressed plus the frame-count repeats of this frame
    StickVector leftStick;
    StickVector rightStick;
    float heavyMotor = 0.0f;
    float lightMotor = 0.0f;
    std::uint32_t repeatTimers[pad::kButtonCount] = {};
    std::uint32_t frameRepeatTimers[pad::kButtonCount] = {};
    std::uint8_t inputEnabled = 0;
    std::uint8_t waitForRelease = 0;
    std::uint8_t keyboardEmulation = 0;
    std::uint8_t stickToDpad = 0;
    HidPadKeyboardListener* keyboardListener = nullptr;

    // Attaches the pad to its device slot (the first attach creates the device manager) and
    // registers its keyboard listener with the keyboard device.
    void attach(std::int32_t pad);
    // Deletes the keyboard listener and releases the device slot.
    void detach();
    void attachDevice(std::int32_t pad);
    void releaseDevice();
    // The slot's buttons and sticks; false (and zeros) when not attached or not valid.
    bool readDevice(std::uint32_t* outButtons, StickVector* outLeft, StickVector* outRight) const;
    // The frame update with the frame's measured duration in ticks.
    void update(std::uint32_t step);
    // Zeroes the button words, sticks, motor levels and elapsed-time timers.
    void clearInput();
};

// A pad's vibration requests; any thread (a spin lock guards the fields).
class PadVibration {
public:
    explicit PadVibration(PadState* pad) : pad_(pad) {}

    void raiseShake(const float shake[4]);
    void raiseMotors(float heavy, float light);
    void clear();
    void setEnabled(bool enabled);
    void setScale(float scale);
    // Computes the motor levels for the pad's next update and decays the requests.
    void update(std::uint32_t step);

private:
    void lock();
    void unlock();

    PadState* pad_;
    std::int32_t lock_ = 0;
    float scale_ = 1.0f;
    float heavyRequest_ = 0.0f;
    float lightRequest_ = 0.0f;
    float shake_[4] = {};
    std::uint8_t enabled_ = 1;
};

// A pad's keyboard emulation: listens for the keyboard's attach and for key events, and
// keeps the emulated buttons and stick directions. Only pad 0's listener takes keys.
class HidPadKeyboardListener : public keyboard::IDeviceStateListener, public keyboard::IKeyboardListener {
public:
    explicit HidPadKeyboardListener(std::int32_t pad) : pad_(pad) {}
    // Leaves the keyboard device and the keyboard it listens to.
    ~HidPadKeyboardListener() override;

    void onAttached(keyboard::IKeyboard* keyboard) override;
    void onDetached(keyboard::IKeyboard* keyboard) override;
    void onKeyDown(const std::uint32_t* key, keyboard::IKeyboard* keyboard) override;
    void onKeyUp(const std::uint32_t* key, keyboard::IKeyboard* keyboard) override;

    // True (with the emulated input) while any emulated button or direction is held.
    bool read(std::uint32_t* outButtons, StickVector* outLeft, StickVector* outRight) const;
    void clear();

    std::uint32_t buttons() const { return buttons_; }

private:
    void onKey(std::uint32_t key, bool down);

    std::int32_t pad_;
    std::uint32_t buttons_ = 0;
    std::uint32_t leftDirections_ = 0;
    std::uint32_t rightDirections_ = 0;
    keyboard::IKeyboard* keyboard_ = nullptr;
    keyboard::IKeyboardDevice* device_ = nullptr;  // the device it is registered with

    friend struct PadState;
};

// A client of the hub. onInput runs in frames in which either pad has a pressed, released or
// repeat bit; onUpdate every frame. Clients read the pad records themselves.
class HidCallback {
public:
    virtual ~HidCallback() = default;
    virtual void onInput() = 0;
    virtual void onUpdate() = 0;
};

// The clients' own modules make them; the application installs the makers before the hub's
// onInitialize (a missing maker leaves that client out).
struct HidClientMakers {
    HidCallback* (*zone)() = nullptr;
    HidCallback* (*field)() = nullptr;
    HidCallback* (*gui)() = nullptr;
    HidCallback* (*debugMenu)() = nullptr;
};
void setHidClientMakers(const HidClientMakers& makers);

// The clients while the hub runs (null otherwise).
HidCallback* zoneHidInterface();
HidCallback* fieldHidInterface();
HidCallback* guiHidInterface();
HidCallback* debugMenuHidInterface();

class Hid {
public:
    Hid();
    // Runs onTerminate when it has not run.
    ~Hid();
    Hid(const Hid&) = delete;
    Hid& operator=(const Hid&) = delete;

    // Makes both pad records and accumulators, attaches the pads, then makes the clients.
    void onInitialize();
    // Deletes the clients, detaches and frees the pads.
    void onTerminate();
    // step: the frame's measured duration in ticks (not the scaled game step).
    void onUpdate(const std::uint32_t* step);

    bool isAnyButtonHeld() const;
    void clearRepeatTimers();
    void stopVibration();
    // Input starts afresh: nothing is reported until every button has been released.
    void resetInput();

    PadState* pads[2] = {};
    PadVibration* vibrations[2] = {};
    // The player's pad input floats (one 16-byte block) that effect controls read without a
    // lock; no pad device gives them yet, so they stay zero.
    alignas(16) float padInput[4] = {};
    // While set the pad drives the player character; a screen that takes the pad for itself
    // (the enemy information) clears it while open.
    std::uint8_t playerControl = 1;
};

// The player's pad: pad 0 while the player-control flag is set, else null (no hub: null).
const PadState* playerPad();

// The hub the game reads, or null.
Hid* getHid();
void setHid(Hid* hid);

}  // namespace vireo::io
