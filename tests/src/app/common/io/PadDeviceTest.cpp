/*
 * Checks how raw pad input becomes the game's pad slots, first through the conversion functions
 * alone and then through the running device thread. The conversion tests fill an XInput or
 * DirectInput state, convert it and compare button bits and stick values. The ini tests load
 * bindings into a shared mapping table that later loads replace. The thread tests plug simulated
 * pads into the rig, attach two PadStates to start the manager's thread, then move a manual clock
 * and wait for a tick before they read a slot. That order matters, as a slot shows nothing new
 * until the thread has run.
 */
#include <app/common/io/Hid.h>
#include <app/common/io/PadDevice.h>
#include <plat/input/SdlKeys.h>
#include <plat/input/SdlPads.h>
#include <plat/input/Testing.h>
#include <plat/os/Clock.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace vireo::io;
namespace rig = plat::input::testing;
using plat::input::AxisAspect;
using plat::input::AxisType;

namespace {

constexpr float kTolerance = 1e-4f;

// Fields without a parameter stay zero, so the buttons in the result come from the triggers alone.
PadDeviceSlot fromXInput(std::uint8_t lt, std::uint8_t rt, std::int16_t lx = 0, std::int16_t ly = 0) {
    plat::input::XInputState state{};
    state.leftTrigger = lt;
    state.rightTrigger = rt;
    state.thumbLX = lx;
    state.thumbLY = ly;
    PadDeviceSlot slot;
    convertXInputState(state, &slot);
    return slot;
}

TEST(PadConversionTest, XInputTriggersCrossTheirThresholds) {
    // A trigger sets its first bits at 33 and one more at 223. For the right one that is 0x41000,
    // then 0x41000 | 0x80000 = 0xC1000. Both sides of each step are tried on the left trigger.
    struct Case {
        std::uint8_t left, right;
        std::uint32_t buttons;
    } cases[] = {{32, 0, 0}, {33, 0, 0x10200}, {222, 0, 0x10200}, {223, 0, 0x30200}, {255, 0, 0x30200},
                 {0, 33, 0x41000}, {0, 223, 0xC1000}};
    for (const Case& c : cases) EXPECT_EQ(c.buttons, fromXInput(c.left, c.right).buttons) << int(c.left) << " " << int(c.right);
}

TEST(PadConversionTest, XInputSticksAreShapedWithTheDeadZone) {
    // 7000 lies within the dead zone and gives 0. A full diagonal comes out as 0.7071 on both
    // axes, so the stick vector has length 1 there just as it has on a straight push.
    struct Case {
        std::int16_t x, y;
        float outX, outY;
    } cases[] = {{7000, 0, 0, 0}, {32767, 0, 1, 0}, {-32768, -32768, -0.7071f, -0.7071f}, {0, -32768, 0, -1}};
    for (const Case& c : cases) {
        PadDeviceSlot slot = fromXInput(0, 0, c.x, c.y);
        EXPECT_NEAR(c.outX, slot.left.x, kTolerance) << c.x << "," << c.y;
        EXPECT_NEAR(c.outY, slot.left.y, kTolerance) << c.x << "," << c.y;
        EXPECT_EQ(0.0f, slot.left.z);
    }
}

TEST(PadConversionTest, XInputButtonsTakeTheHubBits) {
    struct Case {
        std::uint16_t from;
        std::uint32_t to;
    } cases[] = {{plat::input::kXInputA, pad::kRightButtonDown},  {plat::input::kXInputB, pad::kRightButtonRight},
                 {plat::input::kXInputX, pad::kRightButtonLeft},  {plat::input::kXInputY, pad::kRightButtonUp},
                 {plat::input::kXInputStart, pad::kCenterButtonRight}, {plat::input::kXInputBack, pad::kCenterButtonLeft},
                 {plat::input::kXInputLeftThumb, pad::kLeftButton3}, {plat::input::kXInputRightShoulder, pad::kRightButton1},
                 {plat::input::kXInputDpadDown, pad::kLeftButtonDown}};
    for (const Case& c : cases) {
        plat::input::XInputState state{};
        state.buttons = c.from;
        PadDeviceSlot slot;
        convertXInputState(state, &slot);
        // Compares the whole mask, so a stray extra bit fails as well as a wrong one.
        EXPECT_EQ(c.to, slot.buttons) << c.from;
    }
}

plat::input::ControllerState neutralState() {
    plat::input::ControllerState state{};
    // 32767 is the middle of the 0 to 65535 range used below, which centres a stick but reads as a
    // partly pressed trigger in the default binding. Tests that want no trigger bits have to set
    // axes 12 and 16 to 0. A hat of -1 is centred.
    for (int i = 0; i < 28; ++i) state.axes[i] = 32767;
    state.hat = -1;
    return state;
}

// Axes come in groups of four, one group per axis type, and the position is the first of its
// group: 0, 4, 8, 12, 16 and 20. Those six get a range here; the other entries keep their default.
AxisRange fullRanges[kAxisCount];
// Its constructor runs as a static initializer, so the table is filled before a test starts.
struct RangesInit {
    RangesInit() {
        for (int type = 0; type < 6; ++type) fullRanges[type * 4] = AxisRange{0, 65535};
    }
} rangesInit;

TEST(PadConversionTest, HatSectorsSetTheDirectionPad) {
    // The angle is in hundredths of a degree, clockwise from up. A diagonal sets two bits: 4500
    // gives 0x1 | 0x8 = 0x9. 35999 must wrap round to up and not fall off the end of the sectors.
    struct Case {
        std::int32_t hat;
        std::uint32_t bits;
    } cases[] = {{-1, 0}, {0, 0x1}, {2249, 0x1}, {4500, 0x9}, {9000, 0x8}, {18000, 0x2}, {31500, 0x5}, {35999, 0x1}};
    plat::input::ControllerState state = neutralState();
    state.axes[12] = state.axes[16] = 0;  // triggers released
    for (const Case& c : cases) {
        state.hat = c.hat;
        PadDeviceSlot slot;
        convertControllerState(state, defaultDirectInputMapping(), fullRanges, &slot);
        EXPECT_EQ(c.bits, slot.buttons) << c.hat;
    }
}

TEST(PadConversionTest, DefaultMappingReadsRxRyAsTriggersAndInvertsVerticalAxes) {
    plat::input::ControllerState state = neutralState();
    state.axes[12] = 65535;  // Rx: left trigger full
    // 9000 / 65,535 is about 0.137, just above the first threshold of about 0.125, so the right
    // trigger gives 0x41000 without the 0x80000 of a full pull.
    state.axes[16] = 9000;   // Ry: past 8,191 / 65,535 only
    state.axes[0] = 65535;   // X right
    state.axes[4] = 0;       // Y at its minimum reads as up
    state.axes[8] = 32767;
    state.axes[20] = 65535;  // Rz at its maximum reads as down
    state.buttons[0] = 0x80;  // button 0: RightButtonUp
    state.buttons[9] = 0x80;  // button 9: RightButton1
    PadDeviceSlot slot;
    convertControllerState(state, defaultDirectInputMapping(), fullRanges, &slot);
    EXPECT_EQ(0x30200u | 0x41000u | pad::kRightButtonUp | pad::kRightButton1, slot.buttons);
    // X and Y are both at full deflection, so each is scaled to 0.7071, as for an XInput diagonal.
    EXPECT_NEAR(0.7071f, slot.left.x, kTolerance);
    EXPECT_NEAR(0.7071f, slot.left.y, kTolerance);
    EXPECT_NEAR(0.0f, slot.right.x, kTolerance);
    EXPECT_NEAR(-1.0f, slot.right.y, kTolerance);
}

TEST(PadConversionTest, AxesTheDeviceLacksReadAsUnbound) {
    // Zeroed entries mark axes that the device doesn't have. The state still holds 32767 for them,
    // which would press both triggers if the missing ranges were ignored.
    AxisRange ranges[kAxisCount] = {};
    ranges[0] = ranges[4] = AxisRange{0, 65535};  // X and Y only
    // Scaling by a range of width 0 would divide by zero, so such an axis has to count as missing.
    ranges[8] = AxisRange{100, 100};              // an empty range
    plat::input::ControllerState state = neutralState();
    // Both values are at the end of their travel, so the right stick would move visibly if either
    // were used.
    state.axes[8] = 0;
    state.axes[20] = 0;
    PadDeviceSlot slot;
    convertControllerState(state, defaultDirectInputMapping(), ranges, &slot);
    EXPECT_EQ(0u, slot.buttons);  // no trigger bit from Rx or Ry
    EXPECT_EQ(0.0f, slot.right.x);
    EXPECT_EQ(0.0f, slot.right.y);
    EXPECT_TRUE(std::isfinite(slot.left.x));
}

std::string guidSection(const char* prefix, const char* guid) { return std::string("[") + prefix + guid + "]\n"; }

TEST(DirectInputIniTest, SectionsNameTheModelAndKeysBindControls) {
    // Of the six sections two are kept. The prefix matches in small letters too, and the Z in the
    // second id is accepted. The next two have groups of the wrong length, 5 and 3 digits or 14 at
    // the end in place of 16, and the last has another name.
    std::string text = guidSection("directinput_", "6D04C216-0000-0000-0000504944564944") +
                       "RightButtonDown = 2\nLeftTrigger = 8\nLeftStickHorizontal = 0\nLeftStickVertical = 4\n"
                       "LeftStickHorizontalDirection = 5\nLeftStickVerticalDirection = -3\n" +
                       guidSection("DirectInput_", "0000000Z-0000-0000-00000000000000FF") + "RightButtonUp = 1\n" +
                       guidSection("DirectInput_", "00000000-00000-000-0000000000000000") + "RightButtonUp = 1\n" +
                       guidSection("DirectInput_", "00000000-0000-0000-00000000000000") + "RightButtonUp = 1\n" +
                       "[Other]\nRightButtonUp = 1\n";
    loadDirectInputMappings(text.c_str());
    ASSERT_EQ(2u, directInputMappingCount());
    const DirectInputPadMapping* first = directInputMapping(0);
    EXPECT_EQ(0x6D04C216u, first->productGuid.data1);
    EXPECT_EQ(0x50u, first->productGuid.data4[2]);
    // The index is the control's place in the binding table, here that of RightButtonDown. A
    // control without a key keeps -1, as index 4 shows.
    EXPECT_EQ(2, first->buttonNumbers[6]);
    EXPECT_EQ(-1, first->buttonNumbers[4]);
    EXPECT_EQ(8, first->leftTriggerAxis);
    EXPECT_EQ(-1, first->rightTriggerAxis);
    // A direction keeps just its sign: 5 becomes 1 and -3 becomes -1, while an absent key gives 0.
    EXPECT_EQ(1, first->leftStickHorizontalDirection);
    EXPECT_EQ(-1, first->leftStickVerticalDirection);
    EXPECT_EQ(0, first->rightStickHorizontalDirection);
    // A character that is no digit counts as 0.
    EXPECT_EQ(0u, directInputMapping(1)->productGuid.data1);
    EXPECT_EQ(0xFFu, directInputMapping(1)->productGuid.data4[7]);
    EXPECT_EQ(nullptr, directInputMapping(2));
    // Compares addresses: the lookup returns the table's own entry, and for an unknown product the
    // default mapping itself.
    EXPECT_EQ(first, &findDirectInputMapping(first->productGuid));
    plat::input::Guid other{1, 2, 3, {}};
    EXPECT_EQ(&defaultDirectInputMapping(), &findDirectInputMapping(other));
    loadDirectInputMappings("");
    EXPECT_EQ(0u, directInputMappingCount());
}

TEST(DirectInputIniTest, ButtonsWithoutDirectionKeysGiveZeroSticksAndAtMost32Sections) {
    std::string text;
    // Two sections more than the table takes. Ids start at 1, so no two sections share a name.
    for (int i = 0; i < 34; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "%08X-0000-0000-0000000000000000", i + 1);
        text += guidSection("DirectInput_", guid) + "RightButtonDown = 0\nLeftStickHorizontal = 0\nLeftStickVertical = 4\n";
    }
    loadDirectInputMappings(text.c_str());
    ASSERT_EQ(32u, directInputMappingCount());
    plat::input::ControllerState state = neutralState();
    state.axes[0] = 65535;
    state.buttons[0] = 0x80;
    PadDeviceSlot slot;
    convertControllerState(state, *directInputMapping(0), fullRanges, &slot);
    EXPECT_EQ(pad::kRightButtonDown, slot.buttons);
    // X is at its maximum, but the section has no direction key, so the direction is 0 and the
    // stick stays at 0. The centred trigger axes add no bits either, as this mapping doesn't bind
    // them.
    EXPECT_EQ(0.0f, slot.left.x);
    loadDirectInputMappings("");
}

// Ten thousand sections of other names before the bindings (a file the parse once took
// seconds over): every binding is still read, in order, up to the 32nd, and a repeated name
// reads the keys of its first section, as a lookup by name does.
TEST(DirectInputIniTest, BindingsAfterThousandsOfOtherSectionsAreRead) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "[Other" + std::to_string(i) + "]\nRightButtonUp = 9\n";
    text += guidSection("DirectInput_", "00000001-0000-0000-0000000000000000") + "RightButtonDown = 3\n";
    text += guidSection("DirectInput_", "00000001-0000-0000-0000000000000000") + "RightButtonDown = 7\n";
    // The repeated id 1 fills entries 0 and 1, so from here on the entry index equals the id. The
    // table is full at id 31; ids 32 to 40 are left out.
    for (int i = 2; i <= 40; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "%08X-0000-0000-0000000000000000", i);
        text += guidSection("DirectInput_", guid) + "RightButtonDown = " + std::to_string(i % 10) + "\n";
    }
    loadDirectInputMappings(text.c_str());
    ASSERT_EQ(32u, directInputMappingCount());
    // Finds the control's place by name, so the test doesn't depend on the table's order. -2 means
    // that no control has the name, distinct from the -1 of an unbound one.
    auto downButton = [](std::uint32_t index) {
        const DirectInputPadMapping* m = directInputMapping(index);
        for (int k = 0; k < 16; ++k)
            if (std::string(padControlTable()[k].name) == "RightButtonDown") return m->buttonNumbers[k];
        return -2;
    };
    EXPECT_EQ(1u, directInputMapping(0)->productGuid.data1);
    EXPECT_EQ(3, downButton(0));
    EXPECT_EQ(1u, directInputMapping(1)->productGuid.data1);
    EXPECT_EQ(3, downButton(1)) << "the first section of the name";
    for (std::uint32_t i = 2; i < 32; ++i) {
        EXPECT_EQ(i, directInputMapping(i)->productGuid.data1);
        EXPECT_EQ(std::int32_t(i % 10), downButton(i));
    }
    loadDirectInputMappings("");
}

TEST(XInputProbeTest, DeviceIdsWithIgTellXInputPadsApart) {
    rig::reset();
    int xinput = rig::plugXInputPad(0x045E, 0x028E);
    int generic = rig::plugController({});
    plat::input::Guid guid{};
    ASSERT_TRUE(rig::productGuid(xinput, &guid));
    EXPECT_TRUE(isXInputDevice(&guid));
    ASSERT_TRUE(rig::productGuid(generic, &guid));
    EXPECT_FALSE(isXInputDevice(&guid));
    // When the device id can't be queried, the pad counts as not being XInput, although the same
    // pad was recognised above.
    rig::failDeviceIdQuery(true);
    ASSERT_TRUE(rig::productGuid(xinput, &guid));
    EXPECT_FALSE(isXInputDevice(&guid));
    rig::reset();
}

// ---- The device thread ----

class PadDeviceThreadTest : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }
    // A pad with slot -1 is already released and mustn't be released twice. The manager has to be
    // gone before the rig is reset, because its thread reads from the rig.
    void TearDown() override {
        for (PadState& pad : pads_)
            if (pad.slot != -1) pad.releaseDevice();
        EXPECT_EQ(nullptr, getPadDeviceManager());
        rig::reset();
    }
    // Attaching creates the manager, and its first tick scans for controllers. Pads plugged in
    // before this call are therefore in their slots when it returns.
    void start() {
        pads_[0].attachDevice(0);
        pads_[1].attachDevice(1);
        ASSERT_NE(nullptr, getPadDeviceManager());
        waitTicks(1);
    }
    // Bounded wait for the device thread to have run count ticks in all.
    void waitTicks(std::uint32_t count) {
        // Measured with the real clock, since the manual one stands still unless a test moves it
        // and would never reach a deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (getPadDeviceManager()->tickCount() < count) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "device thread stalled";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Advances the manual clock and waits for the tick that follows.
    void advance(std::uint32_t ms) {
        // The count must be read before the clock moves. Read afterwards, it could already include
        // the tick in question, and the wait would be for a further one.
        std::uint32_t ticks = getPadDeviceManager()->tickCount();
        clock_.AdvanceMilliseconds(ms);
        waitTicks(ticks + 1);
    }
    // A call counts as a read of the slot: when presses are queued it takes the next one, so two
    // calls in a row may differ.
    PadDeviceSlot slot(std::uint32_t index) {
        PadDeviceSlot out;
        getPadDeviceManager()->getSlot(index, &out);
        return out;
    }
    plat::os::testing::ManualClock clock_;
    PadState pads_[2];
};

TEST_F(PadDeviceThreadTest, XInputPadsTakeTheFirstSlotsWhateverTheOrder) {
    int generic = rig::plugController({});
    int xinput = rig::plugXInputPad();
    plat::input::XInputState x{};
    x.buttons = plat::input::kXInputA;
    rig::setXInputState(xinput, x);
    plat::input::ControllerState c{};
    ASSERT_TRUE(rig::controllerState(generic, &c));
    // Both triggers are set to released; left in the middle they would add bits to the exact mask
    // compared below.
    c.axes[12] = c.axes[16] = 0;
    c.buttons[1] = 0x80;  // RightButtonRight in the default binding
    rig::setControllerState(generic, c);
    start();
    EXPECT_EQ(2u, getPadDeviceManager()->recordCount());
    EXPECT_EQ(0, getPadDeviceManager()->rescanRequests());
    // The plain controller was plugged in first, yet the XInput pad gets slot 0. Index 8 lies past
    // the eight controllers listed and must read as invalid.
    PadDeviceSlot s0 = slot(0), s1 = slot(1);
    EXPECT_EQ(1, s0.valid);
    EXPECT_EQ(pad::kRightButtonDown, s0.buttons);
    EXPECT_EQ(1, s1.valid);
    EXPECT_EQ(pad::kRightButtonRight, s1.buttons);
    EXPECT_EQ(0, slot(2).valid);
    EXPECT_EQ(0, slot(8).valid);

    std::uint32_t buttons = 0;
    StickVector left, right;
    EXPECT_TRUE(pads_[0].readDevice(&buttons, &left, &right));
    // slot(0) has already been read once, and the button is still down: with nothing newer queued,
    // a read repeats the latest state.
    EXPECT_EQ(pad::kRightButtonDown, buttons);
}

TEST_F(PadDeviceThreadTest, OnlyTheFirstEightControllersAreListed) {
    for (int i = 0; i < 9; ++i) rig::plugController({});
    start();
    EXPECT_EQ(8u, getPadDeviceManager()->recordCount());
    // The ninth controller isn't just left off the list, it isn't opened either.
    EXPECT_EQ(8u, rig::openDeviceCount());
}

TEST_F(PadDeviceThreadTest, UnpluggingPadZeroInvalidatesEverySlotUntilTheNextRescan) {
    int first = rig::plugController({});
    int second = rig::plugController({});
    plat::input::ControllerState c{};
    ASSERT_TRUE(rig::controllerState(second, &c));
    c.buttons[0] = 0x80;
    rig::setControllerState(second, c);
    start();  // rescans at once: the last rescan is at 1,000 ms
    ASSERT_EQ(1, slot(1).valid);
    rig::unplug(first);
    // The tick that finds pad 0 gone asks for three rescans and marks both slots invalid, although
    // the second pad is still plugged in.
    advance(10);
    EXPECT_EQ(3, getPadDeviceManager()->rescanRequests());
    EXPECT_EQ(0, slot(0).valid);
    EXPECT_EQ(0, slot(1).valid);
    // Rescans are at least 1,000 ms apart, counted from the one at 1,000 ms: 1,000 + 10 + 980 =
    // 1,990 is still too early.
    advance(980);  // 1,990 ms: too early for a rescan
    EXPECT_EQ(0, slot(0).valid);
    EXPECT_EQ(0, slot(1).valid);
    advance(10);  // 2,000 ms
    EXPECT_EQ(0, getPadDeviceManager()->rescanRequests());
    // The rescan numbers the pads afresh, so the pad from slot 1 now answers in slot 0, recognised
    // by its button.
    PadDeviceSlot now = slot(0);
    EXPECT_EQ(1, now.valid);
    EXPECT_TRUE(now.buttons & pad::kRightButtonUp);
    EXPECT_EQ(0, slot(1).valid);
}

TEST_F(PadDeviceThreadTest, TheRemainingXInputPadIsReadAfterPadZeroLeaves) {
    int first = rig::plugXInputPad();
    int second = rig::plugXInputPad();
    plat::input::XInputState x{};
    x.buttons = plat::input::kXInputB;
    rig::setXInputState(second, x);
    start();
    // The point of the test: this pad keeps user index 1 but moves to slot 0 after the rescan, so
    // the slot number can't serve as the user index.
    ASSERT_EQ(1, rig::xinputUserIndex(second));
    rig::unplug(first);
    advance(10);
    EXPECT_EQ(0, slot(0).valid);
    // With the 10 ms above this makes the 1,000 ms after which a rescan may run.
    advance(990);
    PadDeviceSlot now = slot(0);
    EXPECT_EQ(1, now.valid);
    EXPECT_EQ(pad::kRightButtonRight, now.buttons);
    EXPECT_EQ(0, getPadDeviceManager()->rescanRequests());
}

// Presses the device thread saw between two reads of the slot come one a read, in order: a
// tap shorter than a frame is still a press, and a second tap is a second press.
TEST_F(PadDeviceThreadTest, TapsBetweenTwoReadsOfASlotComeOneARead) {
    const int id = rig::plugXInputPad();
    start();
    ASSERT_EQ(1, slot(0).valid);
    plat::input::XInputState x{};
    for (std::uint16_t buttons : {plat::input::kXInputA, std::uint16_t(0), plat::input::kXInputA, std::uint16_t(0),
                                  plat::input::kXInputB}) {
        x.buttons = buttons;
        // The packet number goes up with each state, as it does on a real pad when its input
        // changes.
        ++x.packetNumber;
        rig::setXInputState(id, x);
        // One tick per state, so the thread sees all five. Without it a later state would
        // overwrite an earlier one unseen.
        advance(10);
    }
    const std::uint32_t a = pad::kRightButtonDown, b = pad::kRightButtonRight;
    // The second release and the press of B come in one read: only presses wait for a read
    // of their own.
    const std::uint32_t reads[] = {a, 0, a, b, b, b};
    for (std::uint32_t expected : reads) EXPECT_EQ(expected, slot(0).buttons);
}

TEST_F(PadDeviceThreadTest, AxisRangesOfAnEarlierControllerDoNotSurviveARescan) {
    int full = rig::plugController({});
    start();
    rig::unplug(full);
    // The new controller has just X and Y. Had the ranges of the first one been kept, the missing
    // trigger and right stick axes would still be converted and could set buttons or move the
    // stick.
    rig::AxisDesc twoAxes[] = {{AxisType::X, AxisAspect::Position, 0, 65535}, {AxisType::Y, AxisAspect::Position, 0, 65535}};
    rig::ControllerDesc desc;
    desc.axes = twoAxes;
    desc.axisCount = 2;
    rig::plugController(desc);
    // Asks for the rescan directly; the clock must then move 1,000 ms before it is carried out.
    getPadDeviceManager()->addRescanRequests(1);
    advance(1000);
    PadDeviceSlot now = slot(0);
    ASSERT_EQ(1, now.valid);
    EXPECT_EQ(0u, now.buttons);
    EXPECT_EQ(0.0f, now.right.x);
    EXPECT_EQ(0.0f, now.right.y);
}

TEST_F(PadDeviceThreadTest, FailedEnumerationLeavesTheListEmptyAndDeviceChangesAskForRescans) {
    rig::plugController({});
    rig::failEnumeration(true);
    start();
    // The failed scan used up its request, so the manager doesn't retry by itself. It takes the
    // device change below to bring the controller in.
    EXPECT_EQ(0u, getPadDeviceManager()->recordCount());
    EXPECT_EQ(0, getPadDeviceManager()->rescanRequests());  // one request, lowered by one
    rig::failEnumeration(false);
    onDevicesChanged();
    EXPECT_EQ(3, getPadDeviceManager()->rescanRequests());
    advance(1000);
    EXPECT_EQ(1u, getPadDeviceManager()->recordCount());
    EXPECT_EQ(1, slot(0).valid);
}

TEST_F(PadDeviceThreadTest, TheLastReleaseStopsTheThreadAndFreesTheManager) {
    start();
    EXPECT_TRUE(rig::xinputEnabled());
    pads_[0].releaseDevice();
    EXPECT_NE(nullptr, getPadDeviceManager());
    EXPECT_EQ(-1, pads_[0].slot);
    pads_[1].releaseDevice();
    EXPECT_EQ(nullptr, getPadDeviceManager());
    std::uint32_t buttons = 1;
    // Filled with values other than zero, so the checks below show that a read without a manager
    // clears its outputs as well as returning false.
    StickVector left(1, 1, 0, 0), right;
    EXPECT_FALSE(pads_[1].readDevice(&buttons, &left, &right));
    EXPECT_EQ(0u, buttons);
    EXPECT_EQ(0.0f, left.x);
}

// A pad of SDL's (a virtual one) plugged in while the device thread runs: what the window
// system's "devices changed" sets off finds it, its buttons reach the slot, and unplugged it
// reads neutral at once.
TEST_F(PadDeviceThreadTest, AnSdlPadPluggedInWhileRunningIsReadAndUnpluggedReadsNeutral) {
    ASSERT_TRUE(plat::input::sdl::openControllers());
    // Feeds SDL's waiting events to the pad layer and counts those it reports as a change of
    // devices.
    auto pump = [] {
        int changes = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) changes += plat::input::sdl::feedEvent(&e) ? 1 : 0;
        return changes;
    };
    // Empties the queue first, so that the count of 1 expected after the attach comes from the
    // virtual pad alone.
    pump();
    rig::reset();
    start();
    EXPECT_EQ(0u, getPadDeviceManager()->recordCount());

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // With this type SDL offers the joystick as a game controller, and its buttons and axes follow
    // the SDL_CONTROLLER_ numbering used below.
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The handle is what the virtual button and axis calls below work on.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    ASSERT_EQ(pump(), 1);
    onDevicesChanged();  // what WM_DEVICECHANGE does
    advance(1000);
    EXPECT_EQ(1u, getPadDeviceManager()->recordCount());
    EXPECT_EQ(1, slot(0).valid);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // SDL applies virtual input at its next joystick update, which polling for events triggers. It
    // has to come before the tick that reads the pad.
    pump();
    advance(10);
    std::uint32_t buttons = 0;
    StickVector left, right;
    EXPECT_TRUE(pads_[0].readDevice(&buttons, &left, &right));
    EXPECT_EQ(pad::kRightButtonDown, buttons);
    EXPECT_NEAR(1.0f, left.x, kTolerance);

    // Read before the handle is closed. Device indices shift as joysticks come and go, so the pad
    // to detach is looked up by this id and not by the index from the attach.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
        }
    }
    EXPECT_EQ(pump(), 1);
    // No rescan is asked for here: an ordinary tick is enough to notice that the pad is gone and
    // mark its slot invalid.
    advance(10);
    EXPECT_EQ(0, slot(0).valid);
    // Set to 1 so that the zero checked below must come from the failed read itself.
    buttons = 1;
    EXPECT_FALSE(pads_[0].readDevice(&buttons, &left, &right));
    EXPECT_EQ(0u, buttons);
    EXPECT_EQ(0.0f, left.x);
    plat::input::XInputState state{};
    EXPECT_EQ(plat::input::Result::NotAttached, plat::input::xinputGetState(0, &state));
    plat::input::sdl::closeControllers();
}

}  // namespace
