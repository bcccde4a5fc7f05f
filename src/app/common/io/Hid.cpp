/*
 * Turns device and keyboard state into button edges, repeats and stick vectors for two pads, and
 * drives up to four clients from them. Key events collect in HidPadKeyboardListener as they
 * arrive; Hid::onUpdate then has PadState::update merge them with the device's state, lets
 * PadVibration::update work out motor levels, and calls the clients. The key bindings, the clients
 * and the current Hid are file-scope state shared by these parts. setHidClientMakers has to run
 * before onInitialize, which creates the clients that onTerminate deletes.
 */
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/KeyTables.h>

#include <Kiva/Engine/Common/IniText.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <plat/input/Input.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <plat/window/Window.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace vireo::io {

std::uint32_t confirmButtonMask = pad::kRightButtonDown;
std::uint32_t cancelButtonMask = pad::kRightButtonRight;

namespace {

// A row is a name, its button bits, its left stick directions and its right stick directions. The
// row number also indexes gEmulationKeys. No two rows share a bit in the same column, so releasing
// one key in onKey does not clear what another row's key holds.
constexpr PadControl kPadControls[kPadControlCount] = {
    {"LeftButtonUp", 0x1, 0, 0},          {"LeftButtonRight", 0x8, 0, 0},     {"LeftButtonDown", 0x2, 0, 0},
    {"LeftButtonLeft", 0x4, 0, 0},        {"RightButtonUp", 0x10, 0, 0},      {"RightButtonRight", 0x80, 0, 0},
    {"RightButtonDown", 0x20, 0, 0},      {"RightButtonLeft", 0x40, 0, 0},    {"CenterButtonRight", 0x8000, 0, 0},
    {"CenterButtonLeft", 0x4000, 0, 0},   {"LeftButton1", 0x100, 0, 0},       {"LeftButton2", 0x30200, 0, 0},
    {"LeftButton3", 0x400, 0, 0},         {"RightButton1", 0x800, 0, 0},      {"RightButton2", 0xC1000, 0, 0},
    {"RightButton3", 0x2000, 0, 0},       {"LeftStickUp", 0, 1, 0},           {"LeftStickRight", 0, 2, 0},
    {"LeftStickDown", 0, 4, 0},           {"LeftStickLeft", 0, 8, 0},         {"RightStickUp", 0, 0, 1},
    {"RightStickRight", 0, 0, 2},         {"RightStickDown", 0, 0, 4},        {"RightStickLeft", 0, 0, 8},
};

constexpr float kDiagonal = 0.7071f;
// Indexed by a direction mask: 1 up, 2 right, 4 down, 8 left. Opposites cancel: 3 (up, right) is a
// diagonal, 5 (up, down) is zero and 7 (up, right, down) is plain right. The diagonal factor keeps
// the length near 1.
const StickVector kDirectionVectors[16] = {
    {0, 0, 0, 0},          {0, 1, 0, 0},           {1, 0, 0, 0},          {kDiagonal, kDiagonal, 0, 0},
    {0, -1, 0, 0},         {0, 0, 0, 0},           {kDiagonal, -kDiagonal, 0, 0}, {1, 0, 0, 0},
    {-1, 0, 0, 0},         {-kDiagonal, kDiagonal, 0, 0}, {0, 0, 0, 0},   {0, 1, 0, 0},
    {-kDiagonal, -kDiagonal, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0},         {0, 0, 0, 0},
};

std::uint32_t gEmulationKeys[kPadControlCount] = {};

std::atomic<bool> gKeyboardTaken{false};

HidClientMakers gMakers;
HidCallback* gZone = nullptr;
HidCallback* gField = nullptr;
HidCallback* gGui = nullptr;
HidCallback* gDebugMenu = nullptr;
Hid* gHid = nullptr;

// The first matching row wins, so a key bound to two controls drives only the earlier one.
const PadControl* findPadControl(std::uint32_t key) {
    for (std::uint32_t row = 0; row < kPadControlCount; ++row)
        if (gEmulationKeys[row] == key) return &kPadControls[row];
    return nullptr;
}

// The game window holds the keyboard focus and no menu of the window is open.
bool windowTakesInput() {
    auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    if (!configuration || !configuration->window) return false;
    auto window = plat::window::Window(reinterpret_cast<std::intptr_t>(configuration->window));
    if (plat::window::getForegroundWindow() != window) return false;
    auto* graphics = ::Varn::Kiva::Engine::Fw::Framework::Graphics::GetGraphicsManager();
    return !(graphics && graphics->menuOpen);
}

// One elapsed-time repeat step: adds step to the held time and says whether a repeat fires.
bool advanceRepeat(std::uint32_t* timer, std::uint32_t step) {
    std::uint32_t before = *timer;
    std::uint32_t after = before + step;
    *timer = after;
    constexpr std::uint32_t kFirst = kRepeatDelayTicks + 1;
    if (after < kFirst) return false;
    if (before < kFirst) return true;
    // Past the delay, a repeat fires when the held time enters a new interval, at most once per
    // call. If the delay were 9 and the interval 5, kFirst would be 10: going from 8 to 12 fires
    // the first repeat, 12 to 14 fires nothing, and 14 to 16 fires again because the quotient goes
    // from 0 to 1.
    return (after - kFirst) / kRepeatIntervalTicks != (before - kFirst) / kRepeatIntervalTicks;
}

}  // namespace

const PadControl* padControlTable() { return kPadControls; }
const StickVector& stickDirectionVector(std::uint32_t directions) { return kDirectionVectors[directions & 15]; }

void loadKeyboardEmulation(const char* text) {
    // Bindings are replaced as a whole: a null text leaves every row at 0, as does a missing name
    // for its own row.
    std::fill(std::begin(gEmulationKeys), std::end(gEmulationKeys), 0u);
    if (!text) return;
    for (std::uint32_t row = 0; row < kPadControlCount; ++row) {
        char value[256];
        if (::Varn::Kiva::Engine::Common::IniText::GetValue("Keyboard", kPadControls[row].name, value, sizeof value, text))
            gEmulationKeys[row] = keyboard::dikCodeFromName(value);
    }
}

std::uint32_t keyboardEmulationKey(std::uint32_t row) { return row < kPadControlCount ? gEmulationKeys[row] : 0; }

std::uint8_t keyGlyphNumber(std::uint32_t row) { return std::uint8_t(keyboardEmulationKey(row) & 0xFF); }

// ---- Keyboard listener ----
HidPadKeyboardListener::~HidPadKeyboardListener() {
    // The keyboard device may already be gone at shut-down (or replaced); then so is the
    // keyboard it gave us.
    if (!device_ || device_ != keyboard::currentKeyboardDevice()) return;
    device_->removeStateListener(this);
    if (keyboard_) keyboard_->removeListener(this);
}

void HidPadKeyboardListener::onAttached(keyboard::IKeyboard* keyboard) {
    keyboard->addListener(this);
    keyboard_ = keyboard;
}

void HidPadKeyboardListener::onDetached(keyboard::IKeyboard* keyboard) {
    keyboard->removeListener(this);
    // If another keyboard has been attached since, its pointer is kept so that the destructor can
    // still unregister from it.
    if (keyboard_ == keyboard) keyboard_ = nullptr;
}

void HidPadKeyboardListener::onKeyDown(const std::uint32_t* key, keyboard::IKeyboard*) { onKey(*key, true); }
void HidPadKeyboardListener::onKeyUp(const std::uint32_t* key, keyboard::IKeyboard*) { onKey(*key, false); }

void setKeyboardTakenByTerminal(bool taken) { gKeyboardTaken.store(taken); }
bool keyboardTakenByTerminal() { return gKeyboardTaken.load(); }

void HidPadKeyboardListener::onKey(std::uint32_t key, bool down) {
    if (pad_ != 0) {
        // Only a development run's debug-pad keys drive pad 1.
        std::uint32_t bit = 0;
        if (isDevelopmentRun()) {
            if (key == kDebugPadSwitchKey) bit = pad::kCenterButtonRight;
            if (key == kDebugPadPreviousKey) bit = pad::kRightButtonUp;
            if (key == kDebugPadNextKey) bit = pad::kRightButtonLeft;
        }
        buttons_ = down ? buttons_ | bit : buttons_ & ~bit;
        leftDirections_ = rightDirections_ = 0;
        return;
    }
    const PadControl* control = findPadControl(key);
    if (!control) return;
    // A key pressed into the open terminal is the terminal's, also when it closes the terminal.
    if (down && gKeyboardTaken.load()) return;
    if (down) {
        buttons_ |= control->buttons;
        leftDirections_ |= control->leftDirections;
        rightDirections_ |= control->rightDirections;
    } else {
        // Releases are handled even while the terminal has the keyboard; otherwise a key held when
        // it opened would stay down here.
        buttons_ &= ~control->buttons;
        leftDirections_ &= ~control->leftDirections;
        rightDirections_ &= ~control->rightDirections;
    }
}

bool HidPadKeyboardListener::read(std::uint32_t* outButtons, StickVector* outLeft, StickVector* outRight) const {
    if (!buttons_ && !leftDirections_ && !rightDirections_) {
        *outButtons = 0;
        *outLeft = StickVector();
        *outRight = StickVector();
        // False lets PadState::update use the device's sticks. Anything held gives true, so even a
        // lone button key, or two opposite directions, replaces them with a zero vector.
        return false;
    }
    *outButtons = buttons_;
    *outLeft = stickDirectionVector(leftDirections_);
    *outRight = stickDirectionVector(rightDirections_);
    return true;
}

void HidPadKeyboardListener::clear() { buttons_ = leftDirections_ = rightDirections_ = 0; }

// ---- Pad record ----
void PadState::attach(std::int32_t pad) {
    attachDevice(pad);
    keyboardListener = new HidPadKeyboardListener(pad);
    if (!keyboardListener) return;
    if (keyboard::IKeyboardDevice* device = keyboard::getKeyboardDevice()) {
        device->addStateListener(keyboardListener);
        keyboardListener->device_ = device;
    }
}

void PadState::detach() {
    delete keyboardListener;
    keyboardListener = nullptr;
    releaseDevice();
}

void PadState::clearInput() {
    buttons = previousButtons = pressed = released = repeated = frameRepeated = 0;
    leftStick = rightStick = StickVector();
    heavyMotor = lightMotor = 0.0f;
    std::fill(std::begin(repeatTimers), std::end(repeatTimers), 0u);
}

void PadState::update(std::uint32_t step) {
    std::uint32_t bits = 0;
    StickVector left, right;
    // Without focus, or with input disabled, bits and both sticks stay zero, so buttons that were
    // held come out as released instead of sticking.
    if (windowTakesInput() && inputEnabled == 1) {
        std::uint32_t kbButtons = 0, devButtons = 0;
        StickVector kbLeft, kbRight, devLeft, devRight;
        bool active = keyboardEmulation == 1 && keyboardListener && !gKeyboardTaken.load() &&
                      keyboardListener->read(&kbButtons, &kbLeft, &kbRight);
        bool valid = readDevice(&devButtons, &devLeft, &devRight);
        bits = devButtons | kbButtons;
        // While any emulated key is held the device's sticks are ignored.
        left = active ? kbLeft : (valid ? devLeft : StickVector());
        right = active ? kbRight : devRight;
    }
    if (stickToDpad == 1) {
        // Needs near-full deflection. A single emulated direction reaches 1 on its axis and sets
        // its bit; an emulated diagonal has 0.7071 on each axis and sets none.
        if (left.x >= 0.8f) bits |= pad::kLeftButtonRight;
        if (left.x <= -0.8f) bits |= pad::kLeftButtonLeft;
        if (left.y >= 0.8f) bits |= pad::kLeftButtonUp;
        if (left.y <= -0.8f) bits |= pad::kLeftButtonDown;
    }
    // Comes after the stick conversion, so a d-pad direction and an opposite stick direction
    // cancel too: up and down together become neither.
    if ((bits & (pad::kLeftButtonUp | pad::kLeftButtonDown)) == (pad::kLeftButtonUp | pad::kLeftButtonDown))
        bits &= ~(pad::kLeftButtonUp | pad::kLeftButtonDown);
    if ((bits & (pad::kLeftButtonLeft | pad::kLeftButtonRight)) == (pad::kLeftButtonLeft | pad::kLeftButtonRight))
        bits &= ~(pad::kLeftButtonLeft | pad::kLeftButtonRight);

    std::uint32_t newlyPressed = bits & ~buttons;
    std::uint32_t fired = 0, frameFired = 0;
    for (std::uint32_t k = 0; k < pad::kButtonCount; ++k) {
        if (bits & (1u << k)) {
            // The time added is capped, so a long frame moves the repeat on by no more than the
            // cap. The frame-repeat timer below advances by a fixed amount per update, whatever
            // step is.
            const std::uint32_t held = std::min(step, (newlyPressed & (1u << k)) ? kPressFrameTicks : kHeldFrameTicks);
            if (advanceRepeat(&repeatTimers[k], held)) fired |= 1u << k;
            if (advanceRepeat(&frameRepeatTimers[k], kFrameRepeatStepTicks)) frameFired |= 1u << k;
        } else {
            repeatTimers[k] = 0;
            frameRepeatTimers[k] = 0;
        }
    }

    bool store = true;
    // Set by resetInput: nothing is stored until an update finds no button down and none stored,
    // so a button held across the reset does not show up as a new press. Clearing the listener
    // drops held keys too; they count as up until their next onKeyDown.
    if (waitForRelease == 1) {
        if (bits == 0 && buttons == 0) {
            waitForRelease = 0;
        } else {
            clearInput();
            if (keyboardListener) keyboardListener->clear();
            store = false;
        }
    }
    if (store) {
        std::uint32_t old = buttons;
        previousButtons = old;
        buttons = bits;
        // With old 0110 and bits 0011 in binary, pressed is 0001 and released is 0100. repeated
        // and frameRepeated include the press itself, so their readers need no extra test of
        // pressed.
        pressed = newlyPressed;
        released = old & ~bits;
        repeated = newlyPressed | fired;
        frameRepeated = newlyPressed | frameFired;
        leftStick = left;
        rightStick = right;
    }

    // No motor output on this platform: the output fails and the levels are dropped.
    std::uint32_t user = slot >= 0 ? std::uint32_t(slot) : 0;
    if (!plat::input::setPadVibration(user, heavyMotor, lightMotor)) heavyMotor = lightMotor = 0.0f;
}

// ---- Vibration ----
void PadVibration::lock() {
    while (__atomic_exchange_n(&lock_, 1, __ATOMIC_ACQUIRE) != 0) plat::os::yieldThread();
}
// The release store pairs with the acquire exchange in lock, so the next holder sees the fields
// written under it. The lock is not recursive: code holding it must not call a method that takes
// it.
void PadVibration::unlock() { __atomic_store_n(&lock_, 0, __ATOMIC_RELEASE); }

void PadVibration::raiseShake(const float shake[4]) {
    lock();
    // Requests made between two updates combine by maximum, so repeated calls do not add up.
    for (int i = 0; i < 4; ++i) shake_[i] = std::max(shake_[i], shake[i]);
    unlock();
}

void PadVibration::raiseMotors(float heavy, float light) {
    lock();
    heavyRequest_ = std::max(heavyRequest_, heavy);
    lightRequest_ = std::max(lightRequest_, light);
    unlock();
}

void PadVibration::clear() {
    lock();
    heavyRequest_ = lightRequest_ = 0.0f;
    std::fill(std::begin(shake_), std::end(shake_), 0.0f);
    unlock();
}

void PadVibration::setEnabled(bool enabled) {
    lock();
    enabled_ = enabled ? 1 : 0;
    unlock();
}

void PadVibration::setScale(float scale) {
    lock();
    scale_ = scale;
    unlock();
}

void PadVibration::update(std::uint32_t step) {
    float heavy = 0.0f, light = 0.0f;
    lock();
    // When disabled, or at step 0, both outputs are 0 and the pending requests stay. The step test
    // also keeps the divisor k from being 0.
    if (enabled_ == 1 && step != 0) {
        heavy = heavyRequest_;
        light = lightRequest_ + std::sqrt(shake_[0] * shake_[0] + shake_[1] * shake_[1] + shake_[2] * shake_[2]) * scale_;
        // At step 10010, k is about 8: a light request of 0.8 counts in full now and leaves 0.1
        // for the next update. Shake is not carried over.
        float k = (float(step) / 300000.0f) * 29.97f * 8.0f;
        heavyRequest_ /= k;
        lightRequest_ /= k;
        std::fill(std::begin(shake_), std::end(shake_), 0.0f);
    }
    unlock();
    heavy = heavy < 0.05f ? 0.0f : std::min(heavy, 1.0f);
    light = light < 0.05f ? 0.0f : std::min(light, 1.0f);
    // The heavy motor is either on or off, switching at 0.5. The light motor maps 0.05 to 1 onto
    // 0.275 to 0.75, so 0.8 becomes 0.65, while 0 stays off.
    float heavyMotor = heavy >= 0.5f ? 1.0f : 0.0f;
    float lightMotor = light == 0.0f ? 0.0f : light * 0.5f + 0.25f;
    pad_->heavyMotor = std::clamp(heavyMotor, 0.0f, 1.0f);
    pad_->lightMotor = std::clamp(lightMotor, 0.0f, 1.0f);
}

// ---- Clients ----
void setHidClientMakers(const HidClientMakers& makers) { gMakers = makers; }
HidCallback* zoneHidInterface() { return gZone; }
HidCallback* fieldHidInterface() { return gField; }
HidCallback* guiHidInterface() { return gGui; }
HidCallback* debugMenuHidInterface() { return gDebugMenu; }

// ---- Hub ----
Hid::Hid() = default;

Hid::~Hid() {
    if (pads[0] || pads[1]) onTerminate();
}

void Hid::onInitialize() {
    for (int i = 0; i < 2; ++i) {
        pads[i] = new PadState();
        vibrations[i] = new PadVibration(pads[i]);
    }
    for (int i = 0; i < 2; ++i) pads[i]->attach(i);
    // A maker that was not set leaves its client null, which onUpdate skips.
    gZone = gMakers.zone ? gMakers.zone() : nullptr;
    gField = gMakers.field ? gMakers.field() : nullptr;
    gGui = gMakers.gui ? gMakers.gui() : nullptr;
    gDebugMenu = gMakers.debugMenu ? gMakers.debugMenu() : nullptr;
}

void Hid::onTerminate() {
    for (HidCallback** client : {&gZone, &gField, &gGui, &gDebugMenu}) {
        delete *client;
        *client = nullptr;
    }
    for (PadState* pad : pads)
        if (pad) pad->detach();
    // Both pads have been detached by now, so a slot other than -1 means a device was not
    // released, and the program stops before that pad is freed.
    for (int i = 0; i < 2; ++i) {
        if (pads[i] && pads[i]->slot != -1) plat::os::fatal("[Hid] pad %d is still attached to a device slot", i);
        delete vibrations[i];
        delete pads[i];
        vibrations[i] = nullptr;
        pads[i] = nullptr;
    }
}

void Hid::onUpdate(const std::uint32_t* step) {
    bool input = false;
    for (int i = 0; i < 2; ++i) {
        if (!pads[i]) continue;
        pads[i]->update(*step);
        if (pads[i]->pressed || pads[i]->released || pads[i]->repeated || pads[i]->frameRepeated) input = true;
        // Runs after the pad's own update, so the motor levels computed here reach the device in
        // the next one.
        vibrations[i]->update(*step);
    }
    HidCallback* clients[4] = {gZone, gField, gGui, gDebugMenu};
    // A button merely held, with no edge or repeat in this update, is not input, nor is stick
    // movement that sets no button bit. All onInput calls come before the first onUpdate.
    if (input)
        for (HidCallback* client : clients)
            if (client) client->onInput();
    for (HidCallback* client : clients)
        if (client) client->onUpdate();
}

bool Hid::isAnyButtonHeld() const { return pads[0] && pads[0]->buttons != 0; }

void Hid::clearRepeatTimers() {
    // A button still held has to wait out the repeat delay again; the frame-repeat timers are left
    // alone.
    for (PadState* pad : pads)
        if (pad) std::fill(std::begin(pad->repeatTimers), std::end(pad->repeatTimers), 0u);
}

void Hid::stopVibration() {
    for (PadVibration* vibration : vibrations)
        if (vibration) vibration->clear();
}

void Hid::resetInput() {
    for (int i = 0; i < 2; ++i) {
        if (!pads[i]) continue;
        pads[i]->clearInput();
        if (pads[i]->keyboardListener) pads[i]->keyboardListener->clear();
        pads[i]->waitForRelease = 1;
        vibrations[i]->clear();
    }
}

Hid* getHid() { return gHid; }
void setHid(Hid* hid) { gHid = hid; }

const PadState* playerPad() {
    const Hid* hid = gHid;
    // Null without a hub or while playerControl is 0, so callers must test the result.
    return hid != nullptr && hid->playerControl != 0 ? hid->pads[0] : nullptr;
}

}  // namespace vireo::io
