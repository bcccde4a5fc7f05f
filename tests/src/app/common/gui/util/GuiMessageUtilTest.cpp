// Polling a system window by its id over a real manager, answered through pad 0.
#include "../GuiWindowResources.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/io/Hid.h>

#include <gtest/gtest.h>

namespace vireo::gui::test {
namespace {

// Opens a real system window, answers it with button presses on a fake pad and polls the result by
// window id. The fixture installs the pad hub and a fixed confirm mask once the base fixture is
// up, and takes them out again before the base is torn down.
class GuiMessageUtilTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        io::confirmButtonMask = 0x20;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        GuiSystemWindowTest::TearDown();
    }
    void press(std::uint32_t buttons) {
        // The buttons are held for one handleInput and released before the frame, so each call is
        // a single key press.
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0;
};

TEST_F(GuiMessageUtilTest, TheChoiceIsTakenOnceAndTheWindowGoes) {
    std::int32_t id = api::openSystemWindow(FixedName::fromText("#ask"), 0, 0, 20, 3, "Which?|Left|Right", false, 0,
                                            0.0f, 4, 0, 0);
    ASSERT_GE(id, 0);
    const std::int32_t opened = id;
    frame();
    frame();
    // Waiting: -1 and the id kept.
    EXPECT_EQ(util::takeMessageChoice(id), -1);
    EXPECT_EQ(id, opened);
    EXPECT_FALSE(util::isMessageGone(id));
    EXPECT_EQ(id, opened);
    press(io::pad::kLeftButtonDown);
    press(0x20);
    EXPECT_EQ(util::takeMessageChoice(id), 1);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(util::takeMessageChoice(id), -1);  // once
    // The window closes and destroys itself; its old id is gone.
    std::int32_t old = opened;
    // Closing needs the saved id, because taking the choice has already reset id to -1.
    api::closeProduct(opened, false);
    // The limit of 30 frames makes a window that stays open fail the next check instead of looping
    // forever.
    for (int i = 0; i < 30 && !util::isMessageGone(old); ++i) frame(0.1f);
    EXPECT_EQ(old, -1);
    std::int32_t none = 12345;
    EXPECT_TRUE(util::isMessageGone(none));
    EXPECT_EQ(none, -1);
}

}  // namespace
}  // namespace vireo::gui::test
