// The social feed's wait notice through the game's GUI services over a real GUI manager: the
// first reset finds no "#dbsns" to destroy, the notice opens once at its delay as a system
// message found by its name, and closing it destroys the screen.
#include "../../gui/GuiWindowResources.h"

#include <app/common/GameMain/gui/GameSnsGuiServices.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/io/Hid.h>
#include <plat/os/Clock.h>

#include <gtest/gtest.h>

namespace vireo {
namespace {

class GameSnsGuiServicesTest : public gui::test::GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        clock_.SetSleepAdvances(false);
        db::testing::resetSnsState();
        installSnsGuiServices();
        hub_.pads[0] = &pad_;
        io::setHid(&hub_);
        savedCancel_ = io::cancelButtonMask;
        io::cancelButtonMask = 0x80;
    }
    void TearDown() override {
        io::cancelButtonMask = savedCancel_;
        io::setHid(nullptr);
        hub_.pads[0] = nullptr;
        db::testing::resetSnsState();
        clearSnsGuiServices();
        GuiSystemWindowTest::TearDown();
    }
    // One frame with the buttons pressed on pad 0.
    void press(std::uint32_t buttons) {
        pad_.pressed = pad_.repeated = buttons;
        manager->handleInput();
        pad_.pressed = pad_.repeated = 0;
        frame();
    }
    // Live screens named "#dbsns".
    std::size_t notices() const {
        std::size_t count = 0;
        for (gui::GuiProduct* p : live()) count += p->getName() == db::snsNoticeScreenName;
        return count;
    }
    plat::os::testing::ManualClock clock_;
    io::PadState pad_;
    io::Hid hub_;
    std::uint32_t savedCancel_ = 0;
};

TEST_F(GameSnsGuiServicesTest, TheNoticeOpensOnceAtItsDelayAndClosingItDestroysTheScreen) {
    db::SnsWaitNotice& notice = db::snsWaitNotice();
    notice.update();
    frame();
    EXPECT_EQ(gui::api::getProductIdByName(db::snsNoticeScreenName), -1) << "nothing opens before the first reset";

    notice.reset(500);  // finds no "#dbsns": id -1, nothing destroyed
    frame();
    EXPECT_EQ(notices(), 0u);
    notice.update();
    std::int32_t openedAt = -1;
    for (std::int32_t ms = 100; ms <= 800; ms += 100) {
        clock_.AdvanceMilliseconds(100);
        notice.update();
        frame();
        if (openedAt < 0 && gui::api::getProductIdByName(db::snsNoticeScreenName) >= 0) openedAt = ms;
    }
    EXPECT_EQ(openedAt, 500);
    const std::int32_t id = gui::api::getProductIdByName(db::snsNoticeScreenName);
    ASSERT_GE(id, 0);
    EXPECT_EQ(notices(), 1u) << "opened once";
    auto* window = static_cast<gui::GuiMessageWindow*>(gui::api::findProduct(id)->getAccessor(gui::kAccessMessageWindow));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(gui::api::isProductClosed(id));
    notice.update();
    EXPECT_FALSE(notice.cancelled());

    notice.close();
    frame();
    EXPECT_EQ(gui::api::getProductIdByName(db::snsNoticeScreenName), -1);
    EXPECT_EQ(notices(), 0u);
}

// The player's cancel closes the notice's window: the next update marks the wait cancelled.
TEST_F(GameSnsGuiServicesTest, CancellingTheNoticeMarksTheWaitCancelled) {
    db::SnsWaitNotice& notice = db::snsWaitNotice();
    notice.reset(0);
    notice.update();
    for (int i = 0; i < 30; ++i) frame();
    const std::int32_t id = gui::api::getProductIdByName(db::snsNoticeScreenName);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(gui::api::isProductOpen(id));
    press(0x80);
    for (int i = 0; i < 30 && !gui::api::isProductClosed(id); ++i) frame();
    EXPECT_TRUE(gui::api::isProductClosed(id));
    notice.update();
    EXPECT_TRUE(notice.cancelled());
    notice.close();
    frame();
    EXPECT_EQ(notices(), 0u);
}

}  // namespace
}  // namespace vireo
