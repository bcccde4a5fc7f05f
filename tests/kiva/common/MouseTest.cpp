/*
 * Drives the mouse module through a simulated input device and a simulated window system, so
 * cursor, buttons, wheel, focus and capture are set by the test. The fixture builds two windows
 * and binds the mouse to the first. A test then changes the simulated state, calls updateMouse to
 * take a new reading, and checks what the getters and the window capture report. The simulated
 * state is shared by the whole process, which is why the fixture resets it on both sides of a
 * test.
 */
#include <kiva/util/inputdevice/Mouse.h>
#include <plat/input/Testing.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <gtest/gtest.h>

namespace mouse = Varn::Kiva::Util::InputDevice::Mouse;
namespace rig = plat::input::testing;

namespace {

std::int64_t windowProc(plat::window::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return plat::window::defWindowProc(w, m, wp, lp);
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        plat::window::testing::reset();
        mouse::testing::reset();
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(plat::window::registerClass("MouseTestWindow", &windowProc));
        window_ = plat::window::createWindow("MouseTestWindow", "game", 0, 100, 50, 640, 480, 0);
        other_ = plat::window::createWindow("MouseTestWindow", "other", 0, 800, 600, 100, 100, 0);
        // Buttons and wheel count just while the bound window has the focus, so without this line
        // the press and wheel tests would read nothing.
        plat::window::setForegroundWindow(window_);
        ASSERT_TRUE(mouse::Initialize(window_));
    }
    void TearDown() override {
        mouse::testing::reset();
        plat::window::testing::reset();
        rig::reset();
    }
    plat::window::Window window_ = 0, other_ = 0;
};

// Division by 120 drops the fraction: -179 gives -1, where rounding down would give -2. No
// remainder is carried over: the 60 left from the third case would turn -179 into -119 and give 0.
TEST_F(MouseTest, WheelCountsWholeNotchesTowardZero) {
    struct Case {
        std::int32_t delta, wheel;
    } cases[] = {{240, 2}, {-120, -1}, {60, 0}, {-179, -1}, {0, 0}};
    plat::window::setCursorPosition(200, 100);
    for (const Case& c : cases) {
        rig::turnWheel(c.delta);
        mouse::updateMouse();
        std::int32_t dx, dy, wheel;
        mouse::getMouseMovement(&dx, &dy, &wheel);
        EXPECT_EQ(c.wheel, wheel) << c.delta;
    }
    rig::moveMouse(5, -3);
    mouse::updateMouse();
    std::int32_t dx, dy, wheel;
    mouse::getMouseMovement(&dx, &dy, &wheel);
    EXPECT_EQ(5, dx);
    EXPECT_EQ(-3, dy);
    std::int32_t x, y;
    // The position comes from the cursor, not from the movement: screen (200, 100) less the window
    // origin (100, 50) is (100, 50), untouched by the (5, -3) just read.
    mouse::getMousePosition(&x, &y);
    EXPECT_EQ(100, x);
    EXPECT_EQ(50, y);
}

TEST_F(MouseTest, APressInsideCapturesUntilAllButtonsAreUpAndDragsKeepIt) {
    plat::window::setCursorPosition(300, 300);
    rig::setMouseButton(0, true);
    mouse::updateMouse();
    EXPECT_TRUE(mouse::isMouseButtonDown(0));
    EXPECT_EQ(window_, plat::window::getCapture());
    plat::window::setCursorPosition(2000, 2000);  // dragged outside
    rig::setMouseButton(2, true);
    mouse::updateMouse();
    EXPECT_TRUE(mouse::isMouseButtonDown(0));
    EXPECT_TRUE(mouse::isMouseButtonDown(2));
    EXPECT_EQ(window_, plat::window::getCapture());
    rig::setMouseButton(0, false);
    mouse::updateMouse();
    // Button 2 is still down, so releasing the button that began the capture must not end it.
    EXPECT_EQ(window_, plat::window::getCapture());
    rig::setMouseButton(2, false);
    mouse::updateMouse();
    EXPECT_EQ(0, plat::window::getCapture());
    // Pressed outside without capture: not the window's.
    rig::setMouseButton(1, true);
    mouse::updateMouse();
    EXPECT_FALSE(mouse::isMouseButtonDown(1));
    EXPECT_EQ(0, plat::window::getCapture());
}

TEST_F(MouseTest, AnotherFocusedWindowTakesButtonsAndWheel) {
    plat::window::setForegroundWindow(other_);
    plat::window::setCursorPosition(300, 300);
    rig::setMouseButton(0, true);
    rig::turnWheel(240);
    mouse::updateMouse();
    // Losing the focus is not a failed read: the state stays valid and just reads as idle.
    EXPECT_TRUE(mouse::isMouseValid());
    EXPECT_FALSE(mouse::isMouseButtonDown(0));
    std::int32_t dx, dy, wheel;
    mouse::getMouseMovement(&dx, &dy, &wheel);
    EXPECT_EQ(0, wheel);
    EXPECT_EQ(0, plat::window::getCapture());
}

TEST_F(MouseTest, AFailedReadIsNoErrorAndReadsZero) {
    plat::window::setCursorPosition(300, 300);
    rig::setMouseButton(0, true);
    mouse::updateMouse();
    ASSERT_EQ(window_, plat::window::getCapture());
    rig::setMouseReadFails(true);
    rig::moveMouse(4, 4);
    mouse::updateMouse();
    EXPECT_FALSE(mouse::isMouseValid());
    EXPECT_FALSE(mouse::isMouseButtonDown(0));
    // A failed read also gives up the capture, although the simulated button is still held.
    EXPECT_EQ(0, plat::window::getCapture());
    rig::setMouseReadFails(false);
    mouse::updateMouse();
    EXPECT_TRUE(mouse::isMouseValid());
}

TEST_F(MouseTest, ASecondInitializeChangesNothingAndUseBeforeItStops) {
    EXPECT_FALSE(mouse::Initialize(other_));
    std::int32_t x, y;
    plat::window::setCursorPosition(110, 60);
    mouse::updateMouse();
    mouse::getMousePosition(&x, &y);
    // 110 - 100 = 10 shows that the first window is still the bound one; measured from the second
    // it would be 110 - 800 = -690.
    EXPECT_EQ(10, x);
    mouse::testing::reset();
    // EXPECT_DEATH runs its statement in a child process, so the test goes on after each expected
    // stop.
    EXPECT_DEATH(mouse::updateMouse(), "before Initialize");
    EXPECT_DEATH(mouse::isMouseButtonDown(0), "before Initialize");
    rig::failMouseSetup(rig::SetupStep::Format);
    EXPECT_DEATH(mouse::Initialize(window_), "Mouse::Initialize");
}

}  // namespace
