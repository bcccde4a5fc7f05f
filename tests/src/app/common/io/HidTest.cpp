/*
 * Plays key presses, window focus and a simulated pad into the input hub and checks what its two
 * pads report frame by frame. Each frame updates the keyboard device and then the hub, which maps
 * keys to buttons and sticks through the loaded key table, works out presses, releases and
 * repeats, and calls its clients. The vibration tests need no hub: they turn requests into motor
 * levels on a bare pad. Keyboard, window, key table, client makers and call log are process-wide,
 * so tests put them back when they end.
 */
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/Keyboard.h>

#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <plat/input/Testing.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace vireo::io;
namespace rig = plat::input::testing;
namespace fw = Varn::Kiva::Engine::Fw::Framework;

namespace {

constexpr std::uint32_t kStep30 = 10010;
constexpr std::uint32_t kStep60 = 5005;
constexpr float kTolerance = 1e-4f;

// Keys of the emulation used below.
constexpr std::uint32_t kKeyZ = 0x2C, kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyRight = 0xCD, kKeyQ = 0x10,
                        kKeyW = 0x11, kKeyS = 0x1F;

// The last line is lower case on purpose: key names are matched exactly, so it binds nothing.
const char* const kKeyboardIni =
    "[Keyboard]\n"
    "RightButtonDown = DIK_Z\n"
    "LeftButton2 = DIK_Q\n"
    "LeftButtonDown = DIK_S\n"
    "LeftStickUp = DIK_UP\n"
    "LeftStickDown = DIK_DOWN\n"
    "LeftStickRight = DIK_RIGHT\n"
    "RightStickUp = dik_w\n";

// Shared log of client calls in the order they happen. Destructors write to it as well, so a test
// clears it before the part it wants to check.
std::vector<std::string> gCalls;

// Records each callback under its name. It keeps the pointer it is given, so names must outlive
// the client; string literals do.
struct Client : HidCallback {
    explicit Client(const char* name) : name(name) {}
    ~Client() override { gCalls.push_back(std::string(name) + " deleted"); }
    void onInput() override { gCalls.push_back(std::string(name) + " input"); }
    void onUpdate() override { gCalls.push_back(std::string(name) + " update"); }
    const char* name;
};

std::int64_t windowProc(plat::window::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return plat::window::defWindowProc(w, m, wp, lp);
}

// Gives each test an initialized hub with a foreground window and a known key table. Members are
// public because repeatFrames drives the fixture from outside.
class HidTest : public ::testing::Test {
public:
    void SetUp() override {
        rig::reset();
        plat::window::testing::reset();
        ASSERT_TRUE(plat::window::registerClass("HidTestWindow", &windowProc));
        window_ = plat::window::createWindow("HidTestWindow", "game", 0, 0, 0, 640, 480, 0);
        other_ = plat::window::createWindow("HidTestWindow", "other", 0, 0, 0, 640, 480, 0);
        // Pads report nothing while another window has the focus, so the game window must be in
        // front before the first frame.
        plat::window::setForegroundWindow(window_);
        configuration_.window = reinterpret_cast<void*>(std::intptr_t(window_));
        fw::SetInitialConfiguration(&configuration_);
        loadKeyboardEmulation(kKeyboardIni);
        gCalls.clear();
        // Order matters: zone, field, gui, debug is the sequence in which the hub calls the
        // clients.
        setHidClientMakers({[]() -> HidCallback* { return new Client("zone"); },
                            []() -> HidCallback* { return new Client("field"); },
                            []() -> HidCallback* { return new Client("gui"); },
                            []() -> HidCallback* { return new Client("debug"); }});
        ASSERT_FALSE(hid_.isAnyButtonHeld());
        keyboard_ = keyboard::getKeyboardDevice();
        ASSERT_TRUE(keyboard_);
        hid_.onInitialize();
        // onTerminate leaves the pad pointers null, so these switches can be set only after
        // onInitialize has filled them.
        for (PadState* pad : hid_.pads) pad->inputEnabled = pad->keyboardEmulation = pad->stickToDpad = 1;
    }
    void TearDown() override {
        hid_.onTerminate();
        setHidClientMakers({});
        setKeyboardDeviceHolder(nullptr);
        loadKeyboardEmulation("");
        // The configuration is a member of this fixture, so the global pointer to it must be
        // dropped before the fixture goes away.
        fw::SetInitialConfiguration(nullptr);
        plat::window::testing::reset();
        rig::reset();
    }
    // The keyboard goes first so that the hub sees this frame's keys instead of the last frame's.
    void frame(std::uint32_t step = kStep30) {
        keyboard_->update();
        hid_.onUpdate(&step);
    }
    PadState& pad0() { return *hid_.pads[0]; }

    fw::InitialConfiguration configuration_{0, nullptr};
    plat::window::Window window_ = 0, other_ = 0;
    keyboard::IKeyboardDevice* keyboard_ = nullptr;
    Hid hid_;
};

// Runs 25 frames with the key held and returns the frames, counted from 1, that had the repeat
// bit. It reads either the bit timed by elapsed units or the one timed by frame count.
std::vector<int> repeatFrames(HidTest& test, PadState& pad, std::uint32_t step, bool frameCount) {
    std::vector<int> frames;
    for (int f = 1; f <= 25; ++f) {
        test.frame(step);
        if ((frameCount ? pad.frameRepeated : pad.repeated) & pad::kRightButtonDown) frames.push_back(f);
    }
    return frames;
}

// By elapsed time the first repeat comes 6 frames after the press at 30 fps and 12 at 60 fps, then
// every 3 or 6 frames. By frame count it is 6 and then 3 at any rate. A step of 0 adds no held
// time, so the press stands alone.
TEST_F(HidTest, HeldButtonRepeatsByElapsedTimeAndByFrameCount) {
    struct Case {
        std::uint32_t step;
        bool frameCount;
        std::vector<int> frames;
    } cases[] = {{kStep30, false, {1, 7, 10, 13, 16, 19, 22, 25}},
                 {kStep60, false, {1, 13, 19, 25}},
                 {kStep60, true, {1, 7, 10, 13, 16, 19, 22, 25}},
                 {0, false, {1}}};
    for (const Case& c : cases) {
        rig::setKey(kKeyZ, false);
        // The first frame takes the release and the second clears previousButtons, so the next
        // case starts with a fresh press.
        frame();
        frame();
        rig::setKey(kKeyZ, true);
        EXPECT_EQ(c.frames, repeatFrames(*this, pad0(), c.step, c.frameCount)) << c.step << " " << c.frameCount;
    }
    EXPECT_TRUE(hid_.isAnyButtonHeld());
    hid_.clearRepeatTimers();
    // Timer 5 belongs to the held button. Clearing resets the elapsed timer and leaves the
    // frame-count timer running.
    EXPECT_EQ(0u, pad0().repeatTimers[5]);
    EXPECT_NE(0u, pad0().frameRepeatTimers[5]);
}

// The frame of a press counts at most one 59.94 fps frame as held and a later frame at most
// the repeat interval, however long they took: a key held 0.1 s moves once at 8 frames a
// second or around a hitch, and a key held on repeats after the delay, at most once a frame.
TEST_F(HidTest, APressHeldAcrossSlowFramesRepeatsOnlyAfterTheDelay) {
    constexpr std::uint32_t kStep8 = 37500, kHitch = 150000;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> steps;  // frame 1 is the press; the key is held throughout
        std::vector<int> frames;           // those with the repeat bit
    } cases[] = {
        {"0.1 s at 8 fps", {kStep8, kStep8}, {1}},
        {"a hitch before the press", {kHitch, kStep30, kStep30}, {1}},
        {"1 s at 8 fps", {kStep8, kStep8, kStep8, kStep8, kStep8, kStep8, kStep8, kStep8}, {1, 3, 4, 5, 6, 7, 8}},
        // The release may have come during the hitch: the repeat waits for another frame.
        {"a hitch while held", {kStep30, kHitch, kStep30}, {1}},
        {"a hitch while held on", {kStep30, kHitch, kStep30, kStep30, kStep30}, {1, 5}},
    };
    // At 8 fps the held time runs 5005, 35035, 65065: the press adds 5005 and later frames at most
    // 30030, so frame 3 is the first repeat. In the last case it runs 5005, 35035, 45045, 55055,
    // 65065, which puts the repeat at frame 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::setKey(kKeyZ, false);
        frame();
        frame();
        rig::setKey(kKeyZ, true);
        std::vector<int> frames;
        for (std::size_t f = 0; f < c.steps.size(); ++f) {
            frame(c.steps[f]);
            if (pad0().repeated & pad::kRightButtonDown) frames.push_back(int(f) + 1);
        }
        EXPECT_EQ(c.frames, frames);
    }
}

TEST_F(HidTest, PressReleaseAndClientsInOrder) {
    // With no key down the clients get their update but no input call.
    frame();
    EXPECT_EQ((std::vector<std::string>{"zone update", "field update", "gui update", "debug update"}), gCalls);
    gCalls.clear();
    rig::setKey(kKeyZ, true);
    frame();
    EXPECT_EQ(pad::kRightButtonDown, pad0().buttons);
    EXPECT_EQ(pad::kRightButtonDown, pad0().pressed);
    EXPECT_EQ(pad::kRightButtonDown, pad0().repeated);
    // All four clients receive the input call before any of them is updated.
    EXPECT_EQ((std::vector<std::string>{"zone input", "field input", "gui input", "debug input", "zone update",
                                        "field update", "gui update", "debug update"}),
              gCalls);
    frame();
    EXPECT_EQ(0u, pad0().pressed);
    // previousButtons holds the state of the frame before, which is why a held key stops counting
    // as pressed here.
    EXPECT_EQ(pad::kRightButtonDown, pad0().previousButtons);
    rig::setKey(kKeyZ, false);
    frame();
    EXPECT_EQ(0u, pad0().buttons);
    EXPECT_EQ(pad::kRightButtonDown, pad0().released);
    // The keyboard never drives pad 1.
    EXPECT_EQ(0u, hid_.pads[1]->buttons);
    EXPECT_EQ(0u, hid_.pads[1]->released);
}

// In a development run F9, F10 and F11 drive the debug pad's switch, previous and next page
// buttons and nothing else of the keyboard reaches pad 1; outside one they drive nothing.
TEST_F(HidTest, ADevelopmentRunsDebugPadKeysDrivePadOne) {
    struct Case {
        std::uint32_t key;
        std::uint32_t button;
    } cases[] = {{kDebugPadSwitchKey, pad::kCenterButtonRight},
                 {kDebugPadPreviousKey, pad::kRightButtonUp},
                 {kDebugPadNextKey, pad::kRightButtonLeft},
                 {kKeyZ, 0}};
    for (bool development : {false, true}) {
        // The switch is read while the hub runs, so it can change between frames without
        // initializing again.
        vireo::setDebugOptionBits(vireo::kDebugDevelopmentWord, vireo::kDebugDevelopmentSwitch, development);
        for (const Case& c : cases) {
            rig::setKey(c.key, true);
            frame();
            EXPECT_EQ(development ? c.button : 0u, hid_.pads[1]->pressed) << c.key << " " << development;
            // The release needs its own frame, or the next key would find this one still down.
            rig::setKey(c.key, false);
            frame();
            EXPECT_EQ(0u, hid_.pads[1]->buttons) << c.key;
        }
    }
    // These option bits are global and would otherwise carry over into later tests.
    vireo::setDebugOptionBits(vireo::kDebugDevelopmentWord, vireo::kDebugDevelopmentSwitch, false);
}

// While the terminal has the keyboard the pads take no keys: a key pressed then, also one that
// is still held when the terminal lets go, is not seen; a key pressed afterwards is.
TEST_F(HidTest, KeysPressedIntoTheTerminalNeverReachThePads) {
    setKeyboardTakenByTerminal(true);
    rig::setKey(kKeyZ, true);
    frame();
    EXPECT_EQ(0u, pad0().buttons);
    setKeyboardTakenByTerminal(false);
    frame();
    EXPECT_EQ(0u, pad0().buttons);
    // The key has to be seen up once before a press counts again.
    rig::setKey(kKeyZ, false);
    frame();
    rig::setKey(kKeyZ, true);
    frame();
    EXPECT_EQ(pad::kRightButtonDown, pad0().pressed);
}

TEST_F(HidTest, EmulatedSticksTriggersAndOpposites) {
    struct Case {
        std::vector<std::uint32_t> keys;
        std::uint32_t buttons;
        float x, y;
    } cases[] = {
        {{kKeyUp, kKeyRight}, 0, 0.7071f, 0.7071f},
        {{kKeyUp, kKeyDown}, 0, 0, 0},
        {{kKeyRight}, pad::kLeftButtonRight, 1, 0},  // the stick also sets the direction pad
        {{kKeyUp, kKeyS}, 0, 0, 1},                  // up from the stick and down from the pad cancel
        {{kKeyQ}, 0x30200, 0, 0},
        {{kKeyW}, 0, 0, 0},  // "dik_w" names no key
    };
    for (const Case& c : cases) {
        // Keys pressed together reach the pad a frame apart: one press a frame.
        for (std::uint32_t key : c.keys) rig::setKey(key, true);
        for (std::size_t k = 0; k < c.keys.size(); ++k) frame();
        EXPECT_EQ(c.buttons, pad0().buttons) << c.keys[0];
        EXPECT_NEAR(c.x, pad0().leftStick.x, kTolerance) << c.keys[0];
        EXPECT_NEAR(c.y, pad0().leftStick.y, kTolerance) << c.keys[0];
        for (std::uint32_t key : c.keys) rig::setKey(key, false);
        // Unlike presses, releases all arrive in one frame, so the next case starts with nothing
        // held.
        frame();
    }
    // With the switch off, the same key moves the stick without setting a direction button.
    pad0().stickToDpad = 0;
    rig::setKey(kKeyRight, true);
    frame();
    EXPECT_EQ(0u, pad0().buttons);
}

TEST_F(HidTest, EmulationKeysFollowTheKeyNamesExactly) {
    // The index picks the pad input: 6 is RightButtonDown, 16 LeftStickUp and 20 RightStickUp.
    // Zero means no key is bound.
    EXPECT_EQ(0x2Cu, keyboardEmulationKey(6));
    EXPECT_EQ(0xC8u, keyboardEmulationKey(16));
    EXPECT_EQ(0u, keyboardEmulationKey(20));  // "dik_w"
    EXPECT_EQ(0u, keyboardEmulationKey(0));   // absent
    EXPECT_EQ(0u, keyboardEmulationKey(24));
    // Loading replaces the whole table. Index 16 held 0xC8 before and drops to 0, because its new
    // name is in lower case.
    loadKeyboardEmulation("[Keyboard]\nLeftStickUp = dik_up\nRightStickUp = DIK_UP\n");
    EXPECT_EQ(0u, keyboardEmulationKey(16));
    EXPECT_EQ(0xC8u, keyboardEmulationKey(20));
}

TEST_F(HidTest, LosingFocusOrOpeningTheWindowMenuReleasesEverything) {
    rig::setKey(kKeyZ, true);
    rig::setKey(kKeyUp, true);
    frame();
    // Two keys need two frames, as one press is let through per frame.
    frame();
    ASSERT_EQ(pad::kRightButtonDown | pad::kLeftButtonUp, pad0().buttons);
    plat::window::setForegroundWindow(other_);
    frame();
    EXPECT_EQ(0u, pad0().buttons);
    // Losing the focus counts as letting go, so the release is reported although the keys are
    // still down.
    EXPECT_EQ(pad::kRightButtonDown | pad::kLeftButtonUp, pad0().released);
    EXPECT_EQ(0.0f, pad0().leftStick.y);
    plat::window::setForegroundWindow(window_);
    frame();
    // The held keys come back by themselves once the window has the focus again. After resetInput
    // they would not.
    EXPECT_NE(0u, pad0().buttons);

    // The hub is not handed this object, yet it notices the open menu. The test owns it and
    // deletes it below.
    auto* graphics = new (Varn::Kiva::Engine::Memory::MakeTag("Test")) fw::Graphics::GraphicsManager();
    graphics->menuOpen = true;
    frame();
    EXPECT_EQ(0u, pad0().buttons);
    graphics->menuOpen = false;
    frame();
    EXPECT_NE(0u, pad0().buttons);
    delete graphics;

    pad0().inputEnabled = 0;
    frame();
    EXPECT_EQ(0u, pad0().buttons);
}

TEST_F(HidTest, ResetInputReportsNothingUntilEveryButtonIsReleased) {
    rig::setKey(kKeyZ, true);
    rig::setKey(kKeyUp, true);
    frame();
    // Both keys stay down across the reset, so the pad has something to wait for.
    hid_.resetInput();
    EXPECT_EQ(0u, pad0().buttons);
    EXPECT_EQ(1, pad0().waitForRelease);
    gCalls.clear();
    for (int f = 0; f < 3; ++f) {
        frame();
        EXPECT_EQ(0u, pad0().buttons);
        EXPECT_EQ(0u, pad0().pressed);
        EXPECT_EQ(0u, pad0().released);
        EXPECT_EQ(0.0f, pad0().leftStick.y);
    }
    // Three frames times four clients, each an update.
    EXPECT_EQ(12u, gCalls.size());  // updates only, no input
    rig::setKey(kKeyZ, false);
    rig::setKey(kKeyUp, false);
    frame();
    EXPECT_EQ(0, pad0().waitForRelease);
    // The release that ends the waiting is swallowed, since its press was already discarded by the
    // reset.
    EXPECT_EQ(0u, pad0().released);
    rig::setKey(kKeyZ, true);
    frame();
    EXPECT_EQ(pad::kRightButtonDown, pad0().pressed);
}

TEST_F(HidTest, DeviceSticksAreIgnoredWhileAnEmulatedKeyIsHeld) {
    // A new device manager lists the pad in its first tick.
    hid_.onTerminate();
    int id = rig::plugXInputPad();
    plat::input::XInputState state{};
    state.thumbLX = 32767;
    state.buttons = plat::input::kXInputY;
    rig::setXInputState(id, state);
    hid_.onInitialize();
    // Initializing made new pads, so the switches from SetUp have to be set again.
    for (PadState* pad : hid_.pads) pad->inputEnabled = pad->keyboardEmulation = pad->stickToDpad = 1;
    // The pad becomes readable after an unknown number of frames, so the loop polls every 2 ms and
    // fails after 10 seconds instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pad never became readable";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    } while (!(pad0().buttons & pad::kRightButtonUp));
    EXPECT_NEAR(1.0f, pad0().leftStick.x, kTolerance);
    EXPECT_TRUE(pad0().buttons & pad::kLeftButtonRight);
    rig::setKey(kKeyQ, true);
    frame();
    // Buttons from the device and the keyboard are combined, but the stick is taken from the
    // keyboard, which has it centred. The direction button derived from the stick goes with it.
    EXPECT_EQ(pad::kRightButtonUp | 0x30200u, pad0().buttons);
    EXPECT_EQ(0.0f, pad0().leftStick.x);
}

// The heavy motor is a switch: off below 0.5, fully on from there. The light motor is off below
// 0.05 and otherwise runs at half the request plus 0.25, with requests capped at 1. So 0.05 gives
// 0.275, while 1 and 3 both give 0.75.
TEST(PadVibrationTest, MotorLevelsFromRequests) {
    struct Case {
        float heavy, light;
        float heavyMotor, lightMotor;
    } cases[] = {{0.49f, 0, 0, 0}, {0.5f, 0, 1, 0}, {2.0f, 0, 1, 0}, {0, 0.04f, 0, 0},
                 {0, 0.05f, 0, 0.275f}, {0, 1.0f, 0, 0.75f}, {0, 3.0f, 0, 0.75f}};
    for (const Case& c : cases) {
        PadState pad;
        PadVibration vibration(&pad);
        vibration.raiseMotors(c.heavy, c.light);
        vibration.update(kStep30);
        EXPECT_NEAR(c.heavyMotor, pad.heavyMotor, kTolerance) << c.heavy << " " << c.light;
        EXPECT_NEAR(c.lightMotor, pad.lightMotor, kTolerance) << c.heavy << " " << c.light;
    }
}

TEST(PadVibrationTest, RequestsFadeByEightPerUpdateAtThirtyFramesAndShakeIsScaled) {
    PadState pad;
    PadVibration vibration(&pad);
    vibration.raiseMotors(0, 0.8f);
    vibration.update(kStep30);
    EXPECT_NEAR(0.8f * 0.5f + 0.25f, pad.lightMotor, kTolerance);
    // The request has dropped from 0.8 to 0.1, an eighth of what it was.
    vibration.update(kStep30);  // 0.1
    EXPECT_NEAR(0.1f * 0.5f + 0.25f, pad.lightMotor, kTolerance);
    vibration.update(kStep30);  // 0.0125: below 0.05
    EXPECT_EQ(0.0f, pad.lightMotor);

    // The length is the root of 0.09 + 0.16, so 0.5, and the scale of 2 raises it to 1. Counting
    // the fourth value would give over 9.
    const float shake[4] = {0.3f, 0.4f, 0.0f, 9.0f};  // length 0.5; w does not count
    vibration.setScale(2.0f);
    vibration.raiseShake(shake);
    vibration.update(kStep30);
    EXPECT_NEAR(1.0f * 0.5f + 0.25f, pad.lightMotor, kTolerance);
    vibration.update(kStep30);  // shake is spent in one update
    EXPECT_EQ(0.0f, pad.lightMotor);

    vibration.raiseMotors(1, 1);
    vibration.update(0);  // a step of 0 gives nothing and keeps the requests
    EXPECT_EQ(0.0f, pad.heavyMotor);
    // Disabling silences the motor but does not fade the request. After one fade it would be
    // 0.125, below the 0.5 the heavy motor needs, so the full level after enabling proves it was
    // kept.
    vibration.setEnabled(false);
    vibration.update(kStep30);
    EXPECT_EQ(0.0f, pad.heavyMotor);
    vibration.setEnabled(true);
    vibration.update(kStep30);
    EXPECT_EQ(1.0f, pad.heavyMotor);
    vibration.clear();
    vibration.update(kStep30);
    EXPECT_EQ(0.0f, pad.heavyMotor);
}

TEST(PadVibrationTest, LevelsReachThePadUpdateAndAreDroppedByTheMissingOutput) {
    PadState pad;
    PadVibration vibration(&pad);
    vibration.raiseMotors(1, 1);
    vibration.update(kStep30);
    EXPECT_EQ(1.0f, pad.heavyMotor);
    // The pad takes the levels in its own update and zeroes them even with no device to send them
    // to, so vibration has to be updated first.
    pad.update(kStep30);
    EXPECT_EQ(0.0f, pad.heavyMotor);
    EXPECT_EQ(0.0f, pad.lightMotor);
}

TEST(HidLifecycleTest, TerminateDeletesClientsInOrderAndFreesTheDevices) {
    rig::reset();
    gCalls.clear();
    // An empty maker is allowed and leaves that client's interface null.
    setHidClientMakers({[]() -> HidCallback* { return new Client("zone"); }, nullptr,
                        []() -> HidCallback* { return new Client("gui"); }, nullptr});
    {
        Hid hid;
        // Asking before initialization is valid and reports no button.
        EXPECT_FALSE(hid.isAnyButtonHeld());
        hid.onInitialize();
        EXPECT_NE(nullptr, getPadDeviceManager());
        EXPECT_EQ(0, hid.pads[0]->slot);
        EXPECT_EQ(1, hid.pads[1]->slot);
        EXPECT_NE(nullptr, zoneHidInterface());
        EXPECT_EQ(nullptr, fieldHidInterface());
        hid.onTerminate();
        EXPECT_EQ(nullptr, getPadDeviceManager());
        EXPECT_EQ(nullptr, zoneHidInterface());
        EXPECT_EQ(nullptr, guiHidInterface());
        EXPECT_EQ(nullptr, hid.pads[0]);
    }
    // Checked after the hub has gone out of scope, so each client is deleted once, by onTerminate,
    // and not again by the destructor.
    EXPECT_EQ((std::vector<std::string>{"zone deleted", "gui deleted"}), gCalls);
    setHidClientMakers({});
    setKeyboardDeviceHolder(nullptr);
    rig::reset();
}

// The opposite order to the fixture's TearDown: here the keyboard goes while the hub is still
// initialized, and terminating must still free the device manager.
TEST(HidLifecycleTest, TheHubMayOutliveTheKeyboardDevice) {
    rig::reset();
    {
        Hid hid;
        hid.onInitialize();
        setKeyboardDeviceHolder(nullptr);  // the application drops the keyboard first
        hid.onTerminate();
        EXPECT_EQ(nullptr, getPadDeviceManager());
    }
    rig::reset();
}

}  // namespace
