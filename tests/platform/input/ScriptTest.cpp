/*
 * Runs short timed scripts of input lines and reads the outcome back through the input calls the
 * engine uses. A script is first parsed as a whole, then advanced by runUntil, which carries out
 * the events due up to the given time and returns how many it ran. The events change device state
 * held by the input module, not by the script, so the fixture resets that state around each test.
 * Keyboard and mouse devices need a format and an acquire before they are read, while pads are
 * polled directly by user index.
 */
#include <gtest/gtest.h>
#include <plat/input/Input.h>
#include <plat/input/Script.h>
#include <plat/input/Testing.h>

#include <string>

namespace in = plat::input;
namespace rig = plat::input::testing;

namespace {

class InputScript : public ::testing::Test {
protected:
    // Reset on both sides: leftovers from an earlier test cannot leak in, and a failed test leaves
    // nothing plugged for the next.
    void SetUp() override { rig::reset(); }
    void TearDown() override { rig::reset(); }
};

TEST_F(InputScript, PadEventsRunAtTheirTimes) {
    rig::Script script;
    std::string error;
    ASSERT_TRUE(script.parse("# a pad\n"
                             "t=0ms pad0 plug\n"
                             "t=120ms pad0 A down   # press\n"
                             "t=120ms pad0 LX -32768\n"
                             "t=130ms pad0 LT 200\n"
                             "\n"
                             "t=200ms pad0 A up\n",
                             &error))
        << error;
    // Seven lines give five events, as the comment line and the blank line count for nothing.
    EXPECT_EQ(script.eventCount(), 5u);
    EXPECT_EQ(script.runUntil(0), 1u);
    in::XInputState s{};
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(script.runUntil(119), 0u);
    // The bound covers both events at 120 but not the trigger at 130. The result counts this
    // call's events, not the running total.
    EXPECT_EQ(script.runUntil(125), 2u);
    in::xinputGetState(0, &s);
    EXPECT_EQ(s.buttons, in::kXInputA);
    EXPECT_EQ(s.thumbLX, -32768);
    EXPECT_EQ(script.runUntil(1000), 2u);
    in::xinputGetState(0, &s);
    EXPECT_EQ(s.buttons, 0);
    // No later event touches the trigger, so it holds its value past the release of A.
    EXPECT_EQ(s.leftTrigger, 200);
    EXPECT_TRUE(script.finished());
    script.rewind();
    // Rewinding also takes the plugged pad away, so a replay starts from the same bare state as
    // the first run.
    EXPECT_EQ(in::xinputGetState(0, &s), in::Result::NotAttached);
    EXPECT_FALSE(script.finished());
}

TEST_F(InputScript, LinesRunInTimeOrder) {
    rig::Script script;
    // Key codes may be hex or decimal: 0x1E and 30 are the same key. Run in text order, the up
    // would come first and leave the key held.
    ASSERT_TRUE(script.parse("t=50ms key 0x1E up\nt=10ms key 30 down\n", nullptr));
    script.runUntil(10);
    std::uint8_t keys[256];
    in::Device k = in::createSystemKeyboard();
    in::setKeyboardFormat(k);
    in::acquire(k);
    in::readKeyboard(k, keys);
    EXPECT_EQ(keys[0x1E], 0x80);
    script.runUntil(50);
    in::readKeyboard(k, keys);
    EXPECT_EQ(keys[0x1E], 0);
}

TEST_F(InputScript, ControllerKeyboardAndMouseEvents) {
    rig::Script script;
    std::string error;
    ASSERT_TRUE(script.parse("t=0ms ctl0 plug\n"
                             "t=0ms ctl0 button 3 down\n"
                             "t=0ms ctl0 axis 8 1000\n"
                             "t=0ms ctl0 hat 4500\n"
                             "t=0ms mouse move 5 -2\n"
                             "t=0ms mouse wheel -120\n"
                             "t=0ms mouse button 1 down\n"
                             "t=5ms key lost\n",
                             &error))
        << error;
    // The keyboard is acquired before the script runs, because the lost event at 5 ms has to hit a
    // live acquisition. The mouse below is opened only afterwards and still sees its input.
    in::Device k = in::createSystemKeyboard();
    in::setKeyboardFormat(k);
    in::acquire(k);
    script.runUntil(5);
    in::ControllerState s{};
    ASSERT_TRUE(rig::controllerState(1, &s));
    EXPECT_EQ(s.buttons[3], 0x80);
    EXPECT_EQ(s.axes[8], 1000);
    EXPECT_EQ(s.hat, 4500);
    in::Device m = in::createSystemMouse();
    in::setMouseFormat(m);
    in::acquire(m);
    in::MouseState ms{};
    ASSERT_EQ(in::readMouse(m, &ms), in::Result::Ok);
    EXPECT_EQ(ms.x, 5);
    EXPECT_EQ(ms.z, -120);
    EXPECT_EQ(ms.buttons[1], 0x80);
    std::uint8_t keys[256];
    EXPECT_EQ(in::readKeyboard(k, keys), in::Result::InputLost);
}

TEST_F(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"t=0ms pad0 Q down", "line 1: unknown pad control 'Q'"},
        {"\nt=10 pad0 A down", "line 2: expected a time 't=<ms>ms'"},
        {"t=-5ms pad0 A down", "line 1: expected a time 't=<ms>ms'"},
        {"t=0ms pad0 A pressed", "line 1: expected down or up"},
        {"t=0ms pad0 LT 256", "line 1: trigger value out of 0..255"},
        {"t=0ms pad0 LX 40000", "line 1: stick value out of -32768..32767"},
        {"t=0ms pad16 plug", "line 1: unknown device 'pad16'"},
        {"t=0ms ctl0 button 32 down", "line 1: button number out of 0..31"},
        {"t=0ms ctl0 axis 28 0", "line 1: axis index out of 0..27"},
        {"t=0ms key 0 down", "line 1: key code out of 1..255"},
        {"t=0ms joystick plug", "line 1: unknown device 'joystick'"},
        {"t=0ms pad0", "line 1: expected a device and an event"},
        {"t=0ms mouse fly", "line 1: unknown mouse event"},
    };
    for (const Case& c : cases) {
        rig::Script script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(script.eventCount(), 0u);
    }
}

TEST_F(InputScript, EventsOfAnUnpluggedPadAreDropped) {
    rig::Script script;
    ASSERT_TRUE(script.parse("t=0ms pad1 A down\nt=1ms pad1 plug\n", nullptr));
    script.runUntil(1);
    in::XInputState s{};
    // The script's pad1 answers at user index 0: the index follows plugging, not the number in the
    // name. The press came before the plug and is not replayed.
    ASSERT_EQ(in::xinputGetState(0, &s), in::Result::Ok);
    EXPECT_EQ(s.buttons, 0);
}

}  // namespace
