// SDL's controllers as the engine's pads and controllers, with SDL's virtual joysticks
// plugged and unplugged while the devices are read.
#include <SDL.h>
#include <gtest/gtest.h>
#include <plat/input/Input.h>
#include <plat/input/SdlKeys.h>
#include <plat/input/SdlPads.h>
#include <plat/input/Testing.h>

#include <cmath>
#include <string>
#include <vector>

namespace in = plat::input;
namespace rig = plat::input::testing;

namespace {

class SdlPads : public ::testing::Test {
protected:
    // The order matters: opening makes SDL report what is already attached, the pump takes those
    // events off the queue, and the second reset drops the devices they plugged. Without it, a
    // real pad could hold user index 0, which the tests expect for their own.
    void SetUp() override {
        rig::reset();
        ASSERT_TRUE(in::sdl::openControllers());
        pump();  // whatever the machine has attached is not this test's
        rig::reset();
    }
    // Undoes things in reverse: the test's handles are closed, then the virtual devices detached
    // while SDL's joystick support is still open, and only then are the controllers closed.
    void TearDown() override {
        for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
        // Ends as well when nothing virtual is left or a detach fails, so a real joystick on the
        // machine does not keep it looping.
        while (SDL_NumJoysticks() > 0 && detachOneVirtual()) {
        }
        in::sdl::closeControllers();
        rig::reset();
    }

    // Removes a single device and returns, because a detach shifts the device indices that the
    // loop is walking.
    static bool detachOneVirtual() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickIsVirtual(i)) return SDL_JoystickDetachVirtual(i) == 0;
        return false;
    }

    // Pumps SDL's events into the devices; how many plugged or unplugged something.
    static int pump() {
        int changes = 0;
        SDL_Event e;
        // feedEvent answers true only for a change in what is plugged. Button and axis events are
        // fed too but not counted, so a test can expect 0 after moving controls.
        while (SDL_PollEvent(&e))
            if (in::sdl::feedEvent(&e)) ++changes;
        return changes;
    }

    // A virtual device, opened so that the test can move its controls.
    SDL_Joystick* attach(SDL_JoystickType type, int axes, int buttons, int hats,
                         int (*rumble)(void*, Uint16, Uint16) = nullptr, void* user = nullptr) {
        SDL_VirtualJoystickDesc desc{};
        // A null callback makes a device without motors.
        desc.Rumble = rumble;
        desc.userdata = user;
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = std::uint16_t(type);
        desc.naxes = std::uint16_t(axes);
        desc.nbuttons = std::uint16_t(buttons);
        desc.nhats = std::uint16_t(hats);
        // Fixed ids that the tests look for again in the device id string and in the product GUID.
        desc.vendor_id = 0x1209;
        desc.product_id = 0x0077;
        desc.name = "Test Pad";
        // The result is a device index, valid only until the list changes, so the joystick is
        // opened at once and the handle is used from here on.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0) return nullptr;
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        // The fixture owns the handle from here and closes it in TearDown. A test that closes one
        // itself must take it out of the list first.
        if (j) handles_.push_back(j);
        return j;
    }
    void detach(SDL_Joystick* j) {
        // SDL detaches by device index, which moves as devices come and go, so the current index
        // is looked up from the instance id, which stays with the device. The handle remains open
        // and is closed in TearDown.
        const SDL_JoystickID instance = SDL_JoystickInstanceID(j);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
        FAIL() << "no such virtual joystick";
    }

    static std::vector<std::string> deviceIds() {
        std::vector<std::string> ids;
        // The callback is a plain function pointer and cannot capture, so the vector travels
        // through the user pointer. Returning true asks for the next id.
        EXPECT_TRUE(in::enumerateDeviceIds(
            [](const char* id, void* user) {
                static_cast<std::vector<std::string>*>(user)->push_back(id);
                return true;
            },
            &ids));
        return ids;
    }

    std::vector<SDL_Joystick*> handles_;
};

// The motors as SDL's virtual pad receives them.
struct Motors {
    int calls = 0;
    // Start at 1 so that a zero seen later can only have come from a call.
    Uint16 low = 1, high = 1;
    static int record(void* user, Uint16 low, Uint16 high) {
        auto* m = static_cast<Motors*>(user);
        ++m->calls;
        m->low = low;
        // SDL takes 0 as success, so vibration on this pad can answer true.
        m->high = high;
        return 0;
    }
};

TEST_F(SdlPads, VibrationDrivesThePadsRumbleAndAPadWithoutMotorsAnswersFalse) {
    EXPECT_FALSE(in::setPadVibration(0, 1.0f, 1.0f)) << "no pad";
    Motors motors;
    SDL_Joystick* pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                               &Motors::record, &motors);
    ASSERT_NE(pad, nullptr);
    pump();
    // Strengths are limited to 0..1, with NaN taken as 0, then scaled by 65535 and rounded to
    // nearest: 0.5 gives 32767.5 and so 0x8000, 0.25 gives 16383.75 and so 0x4000, 0.75 gives
    // 49151.25 and so 0xBFFF. The heavy motor is SDL's low frequency, the light one its high.
    struct Case {
        float heavy, light;
        Uint16 low, high;
    } cases[] = {
        {1.0f, 0.5f, 0xFFFF, 0x8000}, {0.0f, 0.25f, 0, 0x4000}, {2.0f, -1.0f, 0xFFFF, 0},
        {std::nanf(""), 0.75f, 0, 0xBFFF}, {0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const int before = motors.calls;
        EXPECT_TRUE(in::setPadVibration(0, c.heavy, c.light)) << c.heavy << " " << c.light;
        // Each request reaches the driver exactly once, including the last one, which stops both
        // motors.
        EXPECT_EQ(motors.calls, before + 1);
        EXPECT_EQ(motors.low, c.low) << c.heavy;
        EXPECT_EQ(motors.high, c.high) << c.light;
    }
    EXPECT_FALSE(in::setPadVibration(1, 1.0f, 1.0f)) << "no second pad";
    // The user count is the first index past the end.
    EXPECT_FALSE(in::setPadVibration(in::kXInputUserCount, 1.0f, 1.0f));

    // A second pad whose device has no motors.
    SDL_Joystick* plain =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_NE(plain, nullptr);
    pump();
    in::XInputState s{};
    // Proves that index 1 is attached, so the false below comes from the missing motors and not
    // from a missing pad.
    ASSERT_EQ(in::xinputGetState(1, &s), in::Result::Ok);
    EXPECT_FALSE(in::setPadVibration(1, 1.0f, 1.0f));
    detach(pad);
    pump();
    EXPECT_FALSE(in::setPadVibration(0, 1.0f, 1.0f)) << "unplugged";
}

TEST_F(SdlPads, APadPluggedInWhileRunningAppearsAndUnpluggedReadsAbsent) {
    in::XInputState s{};
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::NotAttached);

    SDL_Joystick* first =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_NE(first, nullptr);
    // SDL announces such a device both as a joystick and as a game controller; it must count as
    // one plug.
    EXPECT_EQ(pump(), 1);
    const std::vector<std::string> before = deviceIds();
    ASSERT_EQ(before.size(), 1u);
    // The IG_ part marks a device that is also served as a pad with a user index; a fifth pad does
    // not get it.
    EXPECT_NE(before[0].find("VID_1209&PID_0077&IG_"), std::string::npos) << before[0];
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, 0);

    // Pressed and pushed: A, d-pad up, the left stick right and up, the right trigger in full.
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // up, beyond the pad's +32,767
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_RIGHTY, 16384);  // down
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // The virtual trigger axis uses the full signed range, so its lowest value is a released
    // trigger and reads 0, while 32767 reads 255.
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    // Kept from the read before the changes, to show that new input moves the packet number on.
    const std::uint32_t packet = s.packetNumber;
    EXPECT_EQ(pump(), 0);
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, in::kXInputA | in::kXInputDpadUp | in::kXInputStart);
    EXPECT_EQ(s.thumbLX, 32767);
    EXPECT_EQ(s.thumbLY, 32767);  // clamped, not wrapped to -32,768
    EXPECT_EQ(s.thumbRX, 0);
    // SDL's Y axes grow downwards and the pad's upwards, so the sign turns: 16384 becomes -16384.
    // The left stick's -32768 would become 32768, one more than 16 bits can hold.
    EXPECT_EQ(s.thumbRY, -16384);
    EXPECT_EQ(s.rightTrigger, 255);
    EXPECT_EQ(s.leftTrigger, 0);
    EXPECT_NE(s.packetNumber, packet);

    // Unplugged: the next read reports it absent, and so does the device list.
    detach(first);
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::NotAttached);
    EXPECT_TRUE(deviceIds().empty());

    // Plugged in again: the same user index, a new device id, a neutral state.
    SDL_Joystick* second =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pump(), 1);
    const std::vector<std::string> after = deviceIds();
    ASSERT_EQ(after.size(), 1u);
    // Vendor and product are the same as before, so the difference lies in a part of the id that
    // belongs to the single attachment.
    EXPECT_NE(after[0], before[0]);
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, 0);
    // The first pad was unplugged with its stick pushed over; none of that may carry over to its
    // successor.
    EXPECT_EQ(s.thumbLX, 0);
}

TEST_F(SdlPads, AJoystickWithoutAPadLayoutIsAGenericController) {
    SDL_Joystick* j = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 4, 1);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(pump(), 1);
    // Keeps the last instance seen and a count, so the check for exactly one also guards the
    // instance used below.
    struct Found {
        in::ControllerInstance instance{};
        int count = 0;
    } found;
    ASSERT_TRUE(in::enumerateControllers(
        [](const in::ControllerInstance& i, void* user) {
            auto* f = static_cast<Found*>(user);
            f->instance = i;
            ++f->count;
            return true;
        },
        &found));
    ASSERT_EQ(found.count, 1);
    EXPECT_STREQ(found.instance.name, "Test Pad");
    // The product id fills the upper 16 bits and the vendor id the lower: 0x0077 and 0x1209 make
    // 0x00771209.
    EXPECT_EQ(found.instance.productGuid.data1, 0x00771209u);
    in::XInputState pad{};
    // A generic controller must not take up a pad's user index.
    EXPECT_EQ(in::xinputGetState(0, &pad), in::Result::NotAttached);

    const in::Device d = in::openController(found.instance.instanceGuid);
    ASSERT_NE(d, 0);
    // Level and format are set before the acquire further down, as with the keyboard and mouse
    // devices.
    ASSERT_TRUE(in::setCooperativeLevel(d, 7, in::kExclusive | in::kBackground));
    ASSERT_TRUE(in::setControllerFormat(d));
    std::vector<in::AxisObject> axes;
    ASSERT_TRUE(in::enumerateAxes(
        d,
        [](const in::AxisObject& o, void* user) {
            static_cast<std::vector<in::AxisObject>*>(user)->push_back(o);
            return true;
        },
        &axes));
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[2].type, in::AxisType::Z);
    std::int32_t min = 0, max = 0;
    ASSERT_TRUE(in::axisRange(d, axes[1].objectId, &min, &max));
    EXPECT_EQ(min, -32768);
    EXPECT_EQ(max, 32767);
    ASSERT_EQ(in::acquire(d), in::Result::Ok);

    // SDL axis 1 is left alone on purpose, so that Y can be checked to stay at 0 beside its moved
    // neighbours.
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 2, 1000);
    SDL_JoystickSetVirtualButton(j, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    pump();
    in::ControllerState s{};
    ASSERT_EQ(in::readController(d, &s), in::Result::Ok);
    // The joystick's axes 0, 1 and 2 land in slots 0, 4 and 8 of the state, not side by side.
    EXPECT_EQ(s.axes[0], -32768);  // X
    EXPECT_EQ(s.axes[4], 0);       // Y
    EXPECT_EQ(s.axes[8], 1000);    // Z
    EXPECT_EQ(s.buttons[3], 0x80);
    EXPECT_EQ(s.buttons[0], 0);
    // The hat is an angle in hundredths of a degree, clockwise from up: up and right together are
    // 45 degrees, so 4500.
    EXPECT_EQ(s.hat, 4500);

    detach(j);
    EXPECT_EQ(pump(), 1);
    // The device handle outlives the hardware: reads report the absence, and the handle still has
    // to be released.
    EXPECT_EQ(in::readController(d, &s), in::Result::NotAttached);
    in::releaseDevice(d);
}

TEST_F(SdlPads, AFifthPadIsAGenericController) {
    std::vector<SDL_Joystick*> pads;
    for (int i = 0; i < 5; ++i) {
        pads.push_back(
            attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0));
        ASSERT_NE(pads.back(), nullptr);
    }
    EXPECT_EQ(pump(), 5);
    in::XInputState s{};
    for (std::uint32_t i = 0; i < in::kXInputUserCount; ++i)
        EXPECT_EQ(in::xinputGetState(i, &s), in::Result::Ok) << i;
    int ig = 0;
    // The comparison adds 1 for an id with the mark and 0 otherwise.
    for (const std::string& id : deviceIds()) ig += id.find("IG_") != std::string::npos;
    EXPECT_EQ(ig, 4);
    // The fifth pad is still listed, only without the mark, so it can be reached as a generic
    // controller.
    EXPECT_EQ(deviceIds().size(), 5u);

    // The second pad goes: its user index is free, the others keep theirs.
    detach(pads[1]);
    EXPECT_EQ(pump(), 1);
    // Index 1 stays empty: neither the later pads nor the generic fifth one moves up into it.
    EXPECT_EQ(in::xinputGetState(1, &s), in::Result::NotAttached);
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(in::xinputGetState(2, &s), in::Result::Ok);
}

TEST_F(SdlPads, EventsAfterTheControllersCloseAreIgnored) {
    SDL_Joystick* j =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(pump(), 1);
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    // For an added event this field is a device index, and 0 is the pad plugged above.
    added.cdevice.which = 0;
    EXPECT_FALSE(in::sdl::feedEvent(&added));  // already plugged
    // The joystick is closed by hand on the next line, so its handle leaves the list first;
    // otherwise TearDown would close it a second time.
    handles_.clear();
    SDL_JoystickClose(j);
    // TearDown calls this again, so closing twice has to be harmless.
    in::sdl::closeControllers();
    in::XInputState s{};
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::NotAttached);  // closing unplugged it
    // The pad is no longer plugged, so this refusal is not the duplicate case from above but comes
    // from the controllers being closed.
    EXPECT_FALSE(in::sdl::feedEvent(&added));
    EXPECT_EQ(rig::openDeviceCount(), 0u);
}

}  // namespace
