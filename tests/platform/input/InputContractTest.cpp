// The contract of the input devices: any backend of plat::input must pass these.
#include <gtest/gtest.h>
#include <plat/input/Input.h>
#include <plat/input/Testing.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace in = plat::input;
namespace rig = plat::input::testing;

namespace {

// Drives plat::input through its public calls while the rig plays the hardware: it presses keys,
// plugs controllers and arms failures, and the tests check what the calls then report. A device
// goes from creation through a format and a cooperative level to an acquire before it delivers
// data, and the two open helpers run that chain for tests whose subject is what comes after it.
// The rig's state is shared by all devices, and tests end with handles open and failures armed, so
// the fixture resets it on both sides of each test.
class InputContract : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }
    void TearDown() override { rig::reset(); }

    // The helper returns a handle, so it has to use EXPECT: gtest's ASSERT macros return without a
    // value and compile only in void functions. A failed step is therefore recorded and the
    // remaining steps still run.
    static in::Device openKeyboard() {
        in::Device k = in::createSystemKeyboard();
        EXPECT_NE(k, 0);
        // The format has to be set before the acquire; an acquire without one returns Failed, as
        // ReleasedHandlesAndUnformattedDevicesFail checks.
        EXPECT_TRUE(in::setKeyboardFormat(k));
        EXPECT_TRUE(in::setCooperativeLevel(k, 7, in::kNonExclusive | in::kForeground));
        EXPECT_EQ(in::acquire(k), in::Result::Ok);
        return k;
    }
    // Takes the rig's id of a controller that is already plugged in. Devices are opened by
    // instance GUID, so the id is first translated through the rig.
    static in::Device openController(int id) {
        in::Guid g{};
        EXPECT_TRUE(rig::instanceGuid(id, &g));
        in::Device d = in::openController(g);
        EXPECT_NE(d, 0);
        EXPECT_TRUE(in::setCooperativeLevel(d, 7, in::kExclusive | in::kBackground));
        EXPECT_TRUE(in::setControllerFormat(d));
        EXPECT_EQ(in::acquire(d), in::Result::Ok);
        return d;
    }
};

TEST_F(InputContract, KeyboardReadsTheKeysThatAreDown) {
    in::Device k = openKeyboard();
    rig::setKey(0x1E, true);
    rig::setKey(0xC8, true);
    std::uint8_t state[256];
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    // All 256 entries are compared, so a key reported at a wrong index fails as well. The index is
    // the scan code; a held key reads exactly 0x80 and any other 0.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(state[i], (i == 0x1E || i == 0xC8) ? 0x80 : 0) << i;
    rig::setKey(0x1E, false);
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0x1E], 0);
}

TEST_F(InputContract, KeyboardThatLostAcquisitionReadsNothingUntilAcquiredAgain) {
    in::Device k = openKeyboard();
    rig::setKey(0x10, true);
    rig::loseKeyboardAcquisition();
    std::uint8_t state[256];
    // 0x55 is neither of the two values a key can read as, so a failed read that wrote to the
    // buffer would show.
    std::memset(state, 0x55, sizeof state);
    // The loss is reported once as InputLost; after that the device counts as not acquired until
    // an acquire succeeds.
    EXPECT_EQ(in::readKeyboard(k, state), in::Result::InputLost);
    EXPECT_EQ(in::readKeyboard(k, state), in::Result::NotAcquired);
    EXPECT_EQ(state[0], 0x55);  // untouched on failure
    rig::failAcquires(2);
    EXPECT_EQ(in::acquire(k), in::Result::Failed);
    EXPECT_EQ(in::acquire(k), in::Result::Failed);
    EXPECT_EQ(in::acquire(k), in::Result::Ok);
    // The key went down before the loss and was never released, so it must read as held again
    // without a new press.
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0x10], 0x80);
}

// Buffered data keeps every edge of an acquired keyboard in order, up to its size; a full
// buffer drops the newest and says so once; nothing is kept before the acquire, after the
// unacquire or for a keyboard without a buffer.
TEST_F(InputContract, KeyboardBufferKeepsItsEdgesInOrderUpToItsSize) {
    // Two keyboards are open at once and see the same key events; this one has no buffer and is
    // acquired throughout, to show that edges are not kept by default.
    in::Device plain = openKeyboard();
    in::Device k = in::createSystemKeyboard();
    ASSERT_TRUE(in::setKeyboardFormat(k));
    ASSERT_TRUE(in::setCooperativeLevel(k, 7, in::kNonExclusive | in::kForeground));
    ASSERT_TRUE(in::setBufferSize(k, 4));
    rig::setKey(0x10, true);  // not acquired yet: not kept
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    rig::setKey(0x10, true);  // held already: no edge
    const struct {
        std::uint8_t code;
        bool down;
    } taps[] = {{0x1C, true}, {0x1C, false}, {0x1C, true}, {0x10, false}, {0xC8, true}, {0xC8, false}};
    // Six edges meet a buffer of four: both 0x1C presses, the release between them and the 0x10
    // release fit, and the two 0xC8 edges are dropped.
    for (const auto& t : taps) rig::setKey(t.code, t.down);
    in::KeyEdge edges[8];
    // The count goes in as the room in the array and comes back as the number of edges written.
    // Asking for 3 of the 4 kept edges leaves one behind for the next read.
    std::uint32_t count = 3;
    bool overflowed = false;
    ASSERT_EQ(in::readKeyboardBuffer(k, edges, &count, &overflowed), in::Result::Ok);
    ASSERT_EQ(count, 3u);
    EXPECT_TRUE(overflowed);
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(edges[i].scanCode, taps[i].code) << i;
        EXPECT_EQ(edges[i].down, taps[i].down) << i;
    }
    // The previous read overwrote the count with 3, so it is set afresh before each call.
    count = 8;
    ASSERT_EQ(in::readKeyboardBuffer(k, edges, &count, &overflowed), in::Result::Ok);
    ASSERT_EQ(count, 1u);
    // The first read reported the overflow and thereby cleared it, although one edge from before
    // the overflow was still waiting.
    EXPECT_FALSE(overflowed);
    EXPECT_EQ(edges[0].scanCode, 0x10);
    EXPECT_FALSE(edges[0].down);
    // The state is whole whatever the buffer dropped.
    std::uint8_t state[256];
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0xC8], 0);
    EXPECT_EQ(state[0x1C], 0x80);
    count = 8;
    ASSERT_EQ(in::readKeyboardBuffer(plain, edges, &count, nullptr), in::Result::Ok);
    EXPECT_EQ(count, 0u);
    in::unacquire(k);
    // The key is released between unacquire and acquire. The new acquire must neither deliver that
    // edge late nor make one up from the changed state.
    rig::setKey(0x1C, false);
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    count = 8;
    ASSERT_EQ(in::readKeyboardBuffer(k, edges, &count, nullptr), in::Result::Ok);
    EXPECT_EQ(count, 0u);
    // Bad handles and devices that are no keyboard.
    in::Device m = in::createSystemMouse();
    EXPECT_FALSE(in::setBufferSize(m, 4));
    EXPECT_FALSE(in::setBufferSize(0, 4));
    count = 8;
    EXPECT_EQ(in::readKeyboardBuffer(m, edges, &count, nullptr), in::Result::Failed);
    EXPECT_EQ(in::readKeyboardBuffer(k, edges, nullptr, nullptr), in::Result::Failed);
    rig::loseKeyboardAcquisition();
    count = 8;
    // Losing the acquisition shows in buffered reads as it does in state reads: InputLost once,
    // then NotAcquired.
    EXPECT_EQ(in::readKeyboardBuffer(k, edges, &count, nullptr), in::Result::InputLost);
    EXPECT_EQ(in::readKeyboardBuffer(k, edges, &count, nullptr), in::Result::NotAcquired);
}

TEST_F(InputContract, DeviceSetupFailuresAreReportedStepByStep) {
    struct Case {
        rig::SetupStep step;
        bool mouse;
    } cases[] = {{rig::SetupStep::Create, false},           {rig::SetupStep::Format, false},
                 {rig::SetupStep::CooperativeLevel, false}, {rig::SetupStep::Create, true},
                 {rig::SetupStep::Format, true},            {rig::SetupStep::CooperativeLevel, true}};
    for (const Case& c : cases) {
        // The fixture's reset runs once per test, not per case, so without this one the failure
        // armed for the previous case would still be in force.
        rig::reset();
        if (c.mouse) {
            rig::failMouseSetup(c.step);
        } else {
            rig::failKeyboardSetup(c.step);
        }
        in::Device d = c.mouse ? in::createSystemMouse() : in::createSystemKeyboard();
        bool created = d != 0;
        // Each step runs only if the one before it succeeded, so a failed step makes the later
        // flags false too. With Format armed, created is true while format and level are false,
        // which is what the three expectations work out.
        bool format = created && (c.mouse ? in::setMouseFormat(d) : in::setKeyboardFormat(d));
        bool level = format && in::setCooperativeLevel(d, 1, in::kNonExclusive | in::kForeground);
        EXPECT_EQ(created, c.step != rig::SetupStep::Create);
        EXPECT_EQ(format, created && c.step != rig::SetupStep::Format);
        EXPECT_EQ(level, format && c.step != rig::SetupStep::CooperativeLevel);
    }
}

// The pairs are exclusive or non-exclusive, and foreground or background. The first call names
// both of one pair, the second names none of the other. No format is set here, so the level must
// not depend on one.
TEST_F(InputContract, CooperativeLevelNeedsOneOfEachPair) {
    in::Device k = in::createSystemKeyboard();
    EXPECT_FALSE(in::setCooperativeLevel(k, 1, in::kExclusive | in::kNonExclusive | in::kForeground));
    EXPECT_FALSE(in::setCooperativeLevel(k, 1, in::kNonExclusive));
    EXPECT_TRUE(in::setCooperativeLevel(k, 1, in::kNonExclusive | in::kBackground));
}

TEST_F(InputContract, ReleasedHandlesAndUnformattedDevicesFail) {
    in::Device k = in::createSystemKeyboard();
    EXPECT_EQ(in::acquire(k), in::Result::Failed);  // no format yet
    std::uint8_t state[256];
    EXPECT_EQ(in::readKeyboard(k, state), in::Result::Failed);
    in::releaseDevice(k);
    // Counts every open device, so zero proves the release because this test opened just the one
    // after the reset.
    EXPECT_EQ(rig::openDeviceCount(), 0u);
    EXPECT_FALSE(in::setKeyboardFormat(k));
    EXPECT_EQ(in::readKeyboard(0, state), in::Result::Failed);
}

TEST_F(InputContract, LeftControlAsyncStateFollowsItsKey) {
    EXPECT_EQ(in::asyncKeyState(in::kVirtualKeyLeftControl), 0);
    rig::setKey(0x1D, true);
    // No device is open here: the async state is asked by virtual key, while the rig sets the key
    // by scan code. The result must not be sign-extended; a signed 16-bit return would compare as
    // -32768 and fail.
    EXPECT_EQ(in::asyncKeyState(in::kVirtualKeyLeftControl), 0x8000);
    EXPECT_EQ(in::asyncKeyState(0x41), 0);
}

TEST_F(InputContract, KeyboardLayoutName) {
    // Room for eight characters and the terminating zero.
    char name[9];
    ASSERT_TRUE(in::keyboardLayoutName(name));
    EXPECT_STREQ(name, "00000409");
    rig::setKeyboardLayoutName("00000411");
    ASSERT_TRUE(in::keyboardLayoutName(name));
    EXPECT_STREQ(name, "00000411");
    rig::setKeyboardLayoutName(nullptr);
    EXPECT_FALSE(in::keyboardLayoutName(name));
}

TEST_F(InputContract, MouseMovementIsUsedUpByARead) {
    in::Device m = in::createSystemMouse();
    ASSERT_TRUE(in::setMouseFormat(m));
    ASSERT_TRUE(in::setCooperativeLevel(m, 1, in::kNonExclusive | in::kForeground));
    ASSERT_EQ(in::acquire(m), in::Result::Ok);
    rig::moveMouse(3, -4);
    rig::moveMouse(1, 1);
    rig::turnWheel(240);
    rig::setMouseButton(2, true);
    in::MouseState s{};
    ASSERT_EQ(in::readMouse(m, &s), in::Result::Ok);
    // Movements between two reads add up: 3 + 1 = 4 across and -4 + 1 = -3 down.
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.y, -3);
    EXPECT_EQ(s.z, 240);
    EXPECT_EQ(s.buttons[2], 0x80);
    ASSERT_EQ(in::readMouse(m, &s), in::Result::Ok);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.z, 0);
    EXPECT_EQ(s.buttons[2], 0x80);  // buttons are held state, not movement
    rig::setMouseReadFails(true);
    // Which error comes back is left open to the backend; it just must not be Ok.
    EXPECT_NE(in::readMouse(m, &s), in::Result::Ok);
}

TEST_F(InputContract, ControllersAreListedInPlugOrderWhileAttached) {
    int a = rig::plugController({});
    int b = rig::plugXInputPad();
    int c = rig::plugController({});
    ASSERT_TRUE(rig::unplug(a));
    EXPECT_FALSE(rig::unplug(a));
    std::vector<in::Guid> seen;
    // The callback is a plain function pointer, so its lambda cannot capture and the vector
    // travels through the user pointer. Returning true asks for the next controller.
    ASSERT_TRUE(in::enumerateControllers(
        [](const in::ControllerInstance& i, void* user) {
            static_cast<std::vector<in::Guid>*>(user)->push_back(i.instanceGuid);
            return true;
        },
        &seen));
    in::Guid gb{}, gc{};
    rig::instanceGuid(b, &gb);
    rig::instanceGuid(c, &gc);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], gb);
    EXPECT_EQ(seen[1], gc);
    // The callback can stop the listing.
    int calls = 0;
    in::enumerateControllers(
        [](const in::ControllerInstance&, void* user) {
            ++*static_cast<int*>(user);
            return false;
        },
        &calls);
    EXPECT_EQ(calls, 1);
    rig::failEnumeration(true);
    EXPECT_FALSE(in::enumerateControllers([](const in::ControllerInstance&, void*) { return true; }, nullptr));
    // Counts calls, not successes: the full listing, the one stopped by its callback and the one
    // that failed.
    EXPECT_EQ(rig::enumerationCount(), 3u);
}

TEST_F(InputContract, ProductGuidCarriesVendorAndProductIds) {
    rig::ControllerDesc desc;
    desc.vendorId = 0x054C;
    desc.productId = 0x05C4;
    int id = rig::plugController(desc);
    in::Guid g{};
    ASSERT_TRUE(rig::productGuid(id, &g));
    // The product id fills the high 16 bits and the vendor id the low 16: 0x05C4 and 0x054C give
    // 0x05C4054C.
    EXPECT_EQ(g.data1, 0x05C4054Cu);
}

TEST_F(InputContract, ControllerAxesRangesAndState) {
    const rig::AxisDesc axes[] = {{in::AxisType::X, in::AxisAspect::Position, -100, 100},
                                  {in::AxisType::Slider, in::AxisAspect::Velocity, 0, 255},
                                  {in::AxisType::Rz, in::AxisAspect::Position, 0, 1023}};
    rig::ControllerDesc desc;
    desc.axes = axes;
    desc.axisCount = 3;
    desc.capsFlags = in::kCapsPolledDevice;
    int id = rig::plugController(desc);
    // Just the range query of this one axis fails: opening still works and the axis is still
    // listed, so a caller has to handle each axis's range separately.
    rig::failAxisRange(id, in::AxisType::Rz, in::AxisAspect::Position);
    in::Device d = openController(id);
    std::vector<in::AxisObject> objects;
    ASSERT_TRUE(in::enumerateAxes(
        d,
        [](const in::AxisObject& o, void* user) {
            static_cast<std::vector<in::AxisObject>*>(user)->push_back(o);
            return true;
        },
        &objects));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1].type, in::AxisType::Slider);
    EXPECT_EQ(objects[1].aspect, in::AxisAspect::Velocity);
    std::int32_t lo = 0, hi = 0;
    ASSERT_TRUE(in::axisRange(d, objects[0].objectId, &lo, &hi));
    EXPECT_EQ(lo, -100);
    EXPECT_EQ(hi, 100);
    EXPECT_FALSE(in::axisRange(d, objects[2].objectId, &lo, &hi));
    std::uint32_t caps = 0;
    ASSERT_TRUE(in::capabilities(d, &caps));
    EXPECT_EQ(caps, in::kCapsPolledDevice);

    in::ControllerState s{};
    ASSERT_EQ(in::poll(d), in::Result::Ok);
    ASSERT_EQ(in::readController(d, &s), in::Result::Ok);
    EXPECT_EQ(s.axes[0], 0);       // the middle of its range
    // A fresh axis rests in the middle of its range, rounded down: 1023 / 2 = 511 for Rz. The
    // slider's middle would be 127, so this slot belongs to Rz even though its range query fails.
    EXPECT_EQ(s.axes[20], 511);
    EXPECT_EQ(s.hat, -1);
    s.buttons[3] = 0x80;
    s.hat = 9000;
    rig::setControllerState(id, s);
    in::ControllerState t{};
    // There is no poll between the rig's change and this read, so the new state must arrive
    // without one.
    ASSERT_EQ(in::readController(d, &t), in::Result::Ok);
    EXPECT_EQ(t.buttons[3], 0x80);
    EXPECT_EQ(t.hat, 9000);

    rig::unplug(id);
    // The handle stays open after the unplugging; reading, polling and acquiring all report
    // NotAttached, not Failed.
    EXPECT_EQ(in::readController(d, &t), in::Result::NotAttached);
    EXPECT_EQ(in::poll(d), in::Result::NotAttached);
    EXPECT_EQ(in::acquire(d), in::Result::NotAttached);
}

TEST_F(InputContract, ControllerOpenStepsCanFail) {
    for (rig::ControllerStep step : {rig::ControllerStep::Open, rig::ControllerStep::CooperativeLevel,
                                     rig::ControllerStep::Format, rig::ControllerStep::EnumerateAxes}) {
        rig::reset();
        int id = rig::plugController({});
        rig::failControllerStep(id, step);
        in::Guid g{};
        rig::instanceGuid(id, &g);
        in::Device d = in::openController(g);
        bool opened = d != 0;
        // Controllers take their level before their format here, and the expectations below follow
        // that order. The axes are listed without an acquire.
        bool level = opened && in::setCooperativeLevel(d, 1, in::kExclusive | in::kBackground);
        bool format = level && in::setControllerFormat(d);
        bool axes = format && in::enumerateAxes(d, [](const in::AxisObject&, void*) { return true; }, nullptr);
        EXPECT_EQ(opened, step != rig::ControllerStep::Open);
        EXPECT_EQ(level, opened && step != rig::ControllerStep::CooperativeLevel);
        EXPECT_EQ(format, level && step != rig::ControllerStep::Format);
        EXPECT_EQ(axes, format && step != rig::ControllerStep::EnumerateAxes);
    }
}

TEST_F(InputContract, XInputPadsTakeTheLowestFreeUserIndex) {
    int a = rig::plugXInputPad();
    int b = rig::plugXInputPad();
    EXPECT_EQ(rig::xinputUserIndex(a), 0);
    EXPECT_EQ(rig::xinputUserIndex(b), 1);
    rig::unplug(a);
    in::XInputState s{};
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::NotAttached);
    int c = rig::plugXInputPad();
    // Index 0 was freed by the unplugging, so the new pad takes it and not 2. The next two pads
    // get 2 and 3, which leaves none for the fifth.
    EXPECT_EQ(rig::xinputUserIndex(c), 0);
    rig::plugXInputPad();
    rig::plugXInputPad();
    int fifth = rig::plugXInputPad();
    EXPECT_EQ(rig::xinputUserIndex(fifth), -1);
    // Index 4 is outside the four user indexes and fails outright, whereas an empty index within
    // them gives NotAttached.
    EXPECT_EQ(in::xinputGetState(4, &s), in::Result::Failed);
}

TEST_F(InputContract, XInputStateAndEnable) {
    int a = rig::plugXInputPad();
    in::XInputState set{};
    set.packetNumber = 7;
    set.buttons = in::kXInputA | in::kXInputDpadUp;
    set.leftTrigger = 200;
    set.thumbLX = -32768;
    rig::setXInputState(a, set);
    in::XInputState s{};
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, set.buttons);
    EXPECT_EQ(s.leftTrigger, 200);
    EXPECT_EQ(s.thumbLX, -32768);
    in::xinputEnable(false);
    EXPECT_FALSE(rig::xinputEnabled());
    // While disabled, a pad still reads Ok but looks untouched, so callers cannot tell this from a
    // pad at rest by the result. Vibration is refused meanwhile.
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(s.thumbLX, 0);
    EXPECT_FALSE(in::setPadVibration(0, 1.0f, 1.0f));
}

TEST_F(InputContract, DeviceIdsTellXInputPadsApart) {
    rig::plugController({});
    rig::plugXInputPad(0x045E, 0x028E);
    rig::addDeviceId("ACPI\\PNP0303\\4&1");
    std::vector<std::string> ids;
    ASSERT_TRUE(in::enumerateDeviceIds(
        [](const char* id, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back(id);
            return true;
        },
        &ids));
    ASSERT_EQ(ids.size(), 3u);
    int withIg = 0;
    for (const std::string& id : ids) {
        // The IG_ part marks an XInput pad; the plain controller and the added non-controller id
        // must lack it. The vendor and product ids appear as four upper-case hex digits each.
        if (id.find("IG_") != std::string::npos) {
            ++withIg;
            EXPECT_NE(id.find("VID_045E&PID_028E"), std::string::npos);
        }
    }
    EXPECT_EQ(withIg, 1);
    rig::failDeviceIdQuery(true);
    EXPECT_FALSE(in::enumerateDeviceIds([](const char*, void*) { return true; }, nullptr));
}

TEST_F(InputContract, ReadingWhileTheRigWritesIsSafe) {
    int pad = rig::plugXInputPad();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        in::XInputState s{};
        while (!stop.load()) {
            // The reader may get here before the first write, so a freshly plugged pad must also
            // show the two fields equal.
            if (in::xinputGetState(0, &s) == in::Result::Ok) {
                // The writer keeps both fields equal; a torn read would show them apart.
                EXPECT_EQ(std::uint16_t(s.thumbLX), s.buttons);
                ++reads;
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        in::XInputState s{};
        s.buttons = std::uint16_t(i);
        s.thumbLX = std::int16_t(i);
        rig::setXInputState(pad, s);
    }
    while (reads.load() == 0) std::this_thread::yield();
    // The wait above guarantees at least one checked read, since all 2000 writes may finish before
    // the reader gets going. The thread uses this function's locals by reference and must be
    // joined before they go away.
    stop = true;
    reader.join();
}

}  // namespace
