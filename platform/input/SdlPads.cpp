/*
 * Opens SDL's controllers and joysticks and mirrors them into the device world through the testing
 * rig. feedControllerEvent takes the pad list's lock and sends an event to add, remove or update a
 * device; an update reads the device's whole state from SDL and passes it on if it changed.
 * Controllers become XInput pads while fewer than kXInputUserCount are attached, and generic
 * controllers after that; joysticks SDL has no mapping for are generic too. openControllers must
 * succeed first, since events are ignored until then, and closeControllers undoes everything.
 */
#include <SDL.h>
#include <plat/input/SdlPads.h>
#include <plat/input/Testing.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "InputLocal.h"

namespace plat::input::sdl {
namespace {

// One SDL device and what it became in the device world.
struct Attached {
    // SDL's id for this connection of the device. Unlike the device index it stays the same while
    // other devices come and go, so events are matched by it.
    SDL_JoystickID instance = -1;
    // At most one of pad and joystick is set, and refresh chooses by pad. The pointers are owned,
    // but copying or destroying an Attached closes nothing; closeHandles does that.
    SDL_GameController* pad = nullptr;  // set for an XInput-style pad
    SDL_Joystick* joystick = nullptr;   // set for a generic controller
    int id = 0;                         // the device world's controller id
    int axes = 0, buttons = 0;
    bool hat = false;
    XInputState lastPad{};
    ControllerState lastState{};
    // Makes the first refresh send its state even when that equals the zeroed last state.
    bool stateSent = false;
};

// The lock guards open and attached. The helpers in this namespace expect it to be held already
// and must not take it, as std::mutex cannot be locked twice by one thread.
struct Pads {
    std::mutex lock;
    bool open = false;
    std::vector<Attached> attached;
};

Pads& pads() {
    static Pads p;
    return p;
}

constexpr int kMaxAxes = 7;  // X, Y, Z, Rx, Ry, Rz, slider
constexpr int kMaxButtons = 32;
constexpr std::int32_t kAxisMin = -32768, kAxisMax = 32767;

void logLine(const std::string& text) {
    plat::os::debugOutput(("[input] " + text + "\n").c_str());
}

// The pointer goes into the vector, so it is good only until a device is added or removed.
Attached* findLocked(Pads& p, SDL_JoystickID instance) {
    for (Attached& a : p.attached)
        if (a.instance == instance) return &a;
    return nullptr;
}

// Counts XInput-style pads alone. Generic controllers do not use up one of the XInput places.
int padCountLocked(const Pads& p) {
    return int(std::count_if(p.attached.begin(), p.attached.end(), [](const Attached& a) { return a.pad; }));
}

// SDL's sticks point down for +y; the pad's point up. -(-32,768) does not fit: it is clamped.
std::int16_t stick(std::int32_t value, bool flip) {
    return std::int16_t(std::clamp(flip ? -value : value, kAxisMin, kAxisMax));
}

// SDL's triggers run from 0 to 32,767; the pad's from 0 to 255. A value outside is clamped.
std::uint8_t trigger(std::int32_t value) {
    // Adding half the divisor rounds to the nearest step: 16384 * 255 + 16383 = 4194303, and
    // divided by 32767 that is 128. The full 32767 gives 255, and 64 still gives 0.
    return std::uint8_t((std::clamp(value, 0, kAxisMax) * 255 + kAxisMax / 2) / kAxisMax);
}

// Hundredths of a degree clockwise from up; -1 centred (or a combination no hat can show).
std::int32_t hatAngle(std::uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return -1;
    }
}

// Reads all controls anew, so an event merely says which pad to look at. If several queued events
// describe one change, the first sends it and the others find nothing new.
void refreshPad(Attached& a) {
    static constexpr struct {
        SDL_GameControllerButton from;
        std::uint16_t to;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_A, kXInputA},
        {SDL_CONTROLLER_BUTTON_B, kXInputB},
        {SDL_CONTROLLER_BUTTON_X, kXInputX},
        {SDL_CONTROLLER_BUTTON_Y, kXInputY},
        {SDL_CONTROLLER_BUTTON_BACK, kXInputBack},
        {SDL_CONTROLLER_BUTTON_START, kXInputStart},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kXInputLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kXInputRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kXInputLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kXInputRightShoulder},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kXInputDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kXInputDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kXInputDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kXInputDpadRight},
    };
    XInputState s{};
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(a.pad, b.from)) s.buttons |= b.to;
    s.thumbLX = stick(SDL_GameControllerGetAxis(a.pad, SDL_CONTROLLER_AXIS_LEFTX), false);
    // The y axes are flipped here: SDL's -32768, fully up, becomes 32767.
    s.thumbLY = stick(SDL_GameControllerGetAxis(a.pad, SDL_CONTROLLER_AXIS_LEFTY), true);
    s.thumbRX = stick(SDL_GameControllerGetAxis(a.pad, SDL_CONTROLLER_AXIS_RIGHTX), false);
    s.thumbRY = stick(SDL_GameControllerGetAxis(a.pad, SDL_CONTROLLER_AXIS_RIGHTY), true);
    s.leftTrigger = trigger(SDL_GameControllerGetAxis(a.pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.rightTrigger = trigger(SDL_GameControllerGetAxis(a.pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // The packet number moves only when the state does, as XInput's does.
    s.packetNumber = a.lastPad.packetNumber;
    // The old packet number was copied into s just above, so the comparison does not see a
    // difference there. It must be raised after this test, or no two states would be equal.
    if (a.stateSent && std::memcmp(&a.lastPad, &s, sizeof s) == 0) return;
    ++s.packetNumber;
    a.lastPad = s;
    a.stateSent = true;
    testing::setXInputState(a.id, s);
}

void refreshJoystick(Attached& a) {
    ControllerState s{};
    // Axis i goes to slot i * 4 of the state, so X is in slot 0, Y in 4 and the slider in 24.
    for (int i = 0; i < a.axes; ++i)
        s.axes[i * 4] = std::clamp<std::int32_t>(SDL_JoystickGetAxis(a.joystick, i), kAxisMin, kAxisMax);
    for (int i = 0; i < a.buttons; ++i) s.buttons[i] = SDL_JoystickGetButton(a.joystick, i) ? 0x80 : 0;
    s.hat = a.hat ? hatAngle(SDL_JoystickGetHat(a.joystick, 0)) : -1;
    if (a.stateSent && std::memcmp(&a.lastState, &s, sizeof s) == 0) return;
    a.lastState = s;
    a.stateSent = true;
    testing::setControllerState(a.id, s);
}

void refresh(Attached& a) {
    if (a.pad)
        refreshPad(a);
    else
        refreshJoystick(a);
}

// A generic controller from the joystick (the pad's own joystick for a fifth pad).
bool plugJoystick(Attached& a, SDL_Joystick* joystick) {
    a.joystick = joystick;
    a.axes = std::min(SDL_JoystickNumAxes(joystick), kMaxAxes);
    a.buttons = std::min(SDL_JoystickNumButtons(joystick), kMaxButtons);
    a.hat = SDL_JoystickNumHats(joystick) > 0;
    // SDL reports a failed count as a negative number. Raised to 0, it stands for none and does
    // not become a huge axisCount in the cast below.
    a.axes = std::max(a.axes, 0);
    a.buttons = std::max(a.buttons, 0);
    static constexpr AxisType kTypes[kMaxAxes] = {AxisType::X,  AxisType::Y,  AxisType::Z,     AxisType::Rx,
                                                  AxisType::Ry, AxisType::Rz, AxisType::Slider};
    testing::AxisDesc axes[kMaxAxes];
    // The range given here matches the clamp in refreshJoystick, so a value sent later lies within
    // what the device claims.
    for (int i = 0; i < a.axes; ++i) axes[i] = {kTypes[i], AxisAspect::Position, kAxisMin, kAxisMax};
    testing::ControllerDesc desc;
    desc.vendorId = SDL_JoystickGetVendor(joystick);
    desc.productId = SDL_JoystickGetProduct(joystick);
    const char* name = SDL_JoystickName(joystick);
    // SDL returns null for a joystick without a name.
    desc.name = name ? name : "";
    desc.axes = axes;
    desc.axisCount = std::uint32_t(a.axes);
    // Without axes the rig would give the default six; an empty list keeps it honest.
    static const testing::AxisDesc kNone[1] = {};
    if (a.axes == 0) desc.axes = kNone;
    a.id = testing::plugController(desc);
    return a.id != 0;
}

// deviceIndex is SDL's momentary position in its device list, valid for opening the device but not
// for recognising it later.
bool addController(int deviceIndex) {
    Pads& p = pads();
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A negative id means that SDL no longer has a device at this index. One that is already
    // attached is refused, so a repeated event does not plug it twice.
    if (instance < 0 || findLocked(p, instance)) return false;
    Attached a;
    a.instance = instance;
    // The choice is made once, on arrival. A controller that became generic stays so until it is
    // removed, even if a pad's place becomes free.
    if (padCountLocked(p) < int(kXInputUserCount)) {
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) {
            logLine(std::string("a controller does not open: ") + SDL_GetError());
            return false;
        }
        a.pad = pad;
        a.id = testing::plugXInputPad(SDL_GameControllerGetVendor(pad), SDL_GameControllerGetProduct(pad));
    } else {
        SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
        if (!joystick) {
            logLine(std::string("a controller does not open: ") + SDL_GetError());
            return false;
        }
        plugJoystick(a, joystick);
    }
    // The state is sent at once, so a stick or button already held when the device arrives counts
    // without waiting for its next event.
    refresh(a);
    p.attached.push_back(a);
    return true;
}

bool addJoystick(int deviceIndex) {
    // A controller SDL knows comes again as a controller event; it is plugged then.
    if (SDL_IsGameController(deviceIndex)) return false;
    Pads& p = pads();
    // Checked after the controller test above, so here the device is one that SDL has no
    // controller mapping for, and it becomes a generic controller whatever the number of pads.
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (instance < 0 || findLocked(p, instance)) return false;
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick) {
        logLine(std::string("a joystick does not open: ") + SDL_GetError());
        return false;
    }
    Attached a;
    a.instance = instance;
    plugJoystick(a, joystick);
    refresh(a);
    p.attached.push_back(a);
    return true;
}

void closeHandles(Attached& a) {
    if (a.pad) SDL_GameControllerClose(a.pad);
    if (a.joystick) SDL_JoystickClose(a.joystick);
    a.pad = nullptr;
    a.joystick = nullptr;
}

// SDL announces the loss of a controller both as a controller and as a joystick event. The first
// one removes the entry; the second finds none and returns false, so the removal is reported once.
bool remove(SDL_JoystickID instance) {
    Pads& p = pads();
    for (auto it = p.attached.begin(); it != p.attached.end(); ++it) {
        if (it->instance != instance) continue;
        // The rig's unplug makes every later read of the device report it absent.
        testing::unplug(it->id);
        closeHandles(*it);
        p.attached.erase(it);
        return true;
    }
    return false;
}

// Events of a device that was not opened, or is already gone, find no entry and are dropped.
void update(SDL_JoystickID instance) {
    if (Attached* a = findLocked(pads(), instance)) refresh(*a);
}

}  // namespace

// Calling it again while open does nothing and succeeds. After a failure open stays false, so a
// later call tries again. Devices already connected need no scan: SDL announces them with added
// events once the subsystem runs.
bool openControllers() {
    Pads& p = pads();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.open) return true;
    // The engine opens its pads for the background: they keep reading while unfocused.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        logLine(std::string("no controllers: SDL's controller subsystem does not start: ") + SDL_GetError());
        return false;
    }
    p.open = true;
    return true;
}

void closeControllers() {
    Pads& p = pads();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.open) return;
    // The handles are closed before the subsystem stops, because SDL's pointers are not valid
    // after that.
    for (Attached& a : p.attached) {
        testing::unplug(a.id);
        closeHandles(a);
    }
    p.attached.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    p.open = false;
}

bool controllersOpen() {
    Pads& p = pads();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.open;
}

}  // namespace plat::input::sdl

namespace plat::input::local {

// Half strength gives 0.5 * 65535 + 0.5 = 32768. The test is written as !(v > 0) because a
// comparison with NaN is false, which sends NaN to 0. SDL takes the low-frequency motor first, so
// heavy comes before light.
bool rumblePad(int controllerId, float heavy, float light) {
    // NaN and values outside 0 to 1 are clamped: a motor has no other settings.
    auto motor = [](float v) -> Uint16 { return !(v > 0.0f) ? 0 : v >= 1.0f ? 0xFFFF : Uint16(v * 65535.0f + 0.5f); };
    // SDL stops a rumble after the given time, here about 65 seconds. A new call replaces the
    // running one, and two zeros stop it.
    constexpr Uint32 kLongestRumbleMs = 0xFFFF;
    sdl::Pads& p = sdl::pads();
    std::lock_guard<std::mutex> guard(p.lock);
    for (const sdl::Attached& a : p.attached)
        if (a.id == controllerId && a.pad)
            return SDL_GameControllerRumble(a.pad, motor(heavy), motor(light), kLongestRumbleMs) == 0;
    return false;
}

bool feedControllerEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    sdl::Pads& p = sdl::pads();
    // Held for the whole event, including the calls into the rig, so the list cannot change
    // between finding a device and refreshing it.
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.open) return false;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For the two added events, which is a device index; for the other events below it is
            // an instance id. This is why adding first has to ask SDL for the instance.
            return sdl::addController(e.cdevice.which);
        case SDL_JOYDEVICEADDED:
            return sdl::addJoystick(e.jdevice.which);
        case SDL_CONTROLLERDEVICEREMOVED:
            return sdl::remove(e.cdevice.which);
        case SDL_JOYDEVICEREMOVED:
            return sdl::remove(e.jdevice.which);
        case SDL_CONTROLLERAXISMOTION:
            sdl::update(e.caxis.which);
            return false;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            sdl::update(e.cbutton.which);
            return false;
        // SDL sends joystick events for an opened pad too, with the same instance id. They refresh
        // the pad again, and the comparison with the last state drops the repeat.
        case SDL_JOYAXISMOTION:
            sdl::update(e.jaxis.which);
            return false;
        case SDL_JOYHATMOTION:
            sdl::update(e.jhat.which);
            return false;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            sdl::update(e.jbutton.which);
            return false;
        default:
            return false;
    }
}

}  // namespace plat::input::local
