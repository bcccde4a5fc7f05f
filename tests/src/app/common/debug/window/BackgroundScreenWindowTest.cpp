// The background screen and its context menu through the input rig.
#include "DebugWindowFixture.h"

#include <app/common/debug/window/BackgroundScreenWindow.h>
#include <app/common/debug/window/CheatPadWindow.h>
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug/window/SnsCameraWindow.h>

#include <functional>

namespace debug_window_test {
namespace {

using vireo::debug::BackgroundScreenWindow;

class BackgroundTest : public DebugWindowTest {
protected:
    void SetUp() override {
        DebugWindowTest::SetUp();
        background_ = new BackgroundScreenWindow();
        ASSERT_TRUE(ch::desktop->AddOwned(background_));
        ASSERT_NE(nullptr, background_->menu);
        Step();
    }
    static void Press(int button, bool down) {
        rig::setMouseButton(button, down);
        Step();
    }
    static void ClickAt(std::int32_t x, std::int32_t y, int button) {
        PointAt(x, y);
        Step();
        Press(button, true);
        Press(button, false);
    }
    BackgroundScreenWindow* background_ = nullptr;
};

TEST_F(BackgroundTest, TheBackgroundCoversTheDesktop) {
    EXPECT_EQ(1024, background_->width);
    EXPECT_EQ(768, background_->height);
}

TEST_F(BackgroundTest, ARightReleaseShowsTheMenuAtTheCursorAndAnyPressHidesIt) {
    auto* menu = background_->menu;
    EXPECT_FALSE(OnDesktop(menu));
    ASSERT_EQ(3, menu->GetItemCount());
    EXPECT_STREQ("アウトライナー", menu->GetItem(0)->label.GetText());
    EXPECT_STREQ("デバッグパッド", menu->GetItem(1)->label.GetText());
    EXPECT_STREQ("SNSカメラ設定", menu->GetItem(2)->label.GetText());
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        ClickAt(300, 200, 1);
        ASSERT_TRUE(OnDesktop(menu));
        EXPECT_EQ(300, menu->x);
        EXPECT_EQ(200, menu->y);
        EXPECT_EQ(menu, ch::desktop->GetChild(ch::desktop->GetChildCount() - 1));  // in front
        PointAt(700, 500);
        Step();
        Press(button, true);
        EXPECT_FALSE(OnDesktop(menu));
        Press(button, false);
        if (button == 1) {
            EXPECT_TRUE(OnDesktop(menu));  // the release shows it again, at the new place
            EXPECT_EQ(700, menu->x);
            Press(0, true);
            Press(0, false);
        }
        EXPECT_FALSE(OnDesktop(menu));
    }
}

TEST_F(BackgroundTest, EachEntryOpensItsWindowAtTheMenusPlace) {
    struct Case {
        int item;
        std::function<bool(ch::Component*)> is;
    } cases[] = {
        {0, [](ch::Component* c) { return dynamic_cast<vireo::debug::OutlinerWindow*>(c) != nullptr; }},
        {1, [](ch::Component* c) { return dynamic_cast<vireo::debug::CheatPadWindow*>(c) != nullptr; }},
        {2, [](ch::Component* c) { return dynamic_cast<vireo::debug::SnsCameraWindow*>(c) != nullptr; }},
    };
    std::int32_t at = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::int32_t before = ch::desktop->GetChildCount();
        ClickAt(at, at, 1);
        ASSERT_TRUE(OnDesktop(background_->menu));
        const ch::Button& entry = *background_->menu->GetItem(c.item);
        ClickAt(entry.GetAbsoluteX() + 2, entry.GetAbsoluteY() + 2, 0);
        EXPECT_FALSE(OnDesktop(background_->menu));
        ASSERT_EQ(before + 1, ch::desktop->GetChildCount());
        ch::Component* opened = ch::desktop->GetChild(before);
        EXPECT_TRUE(c.is(opened));
        EXPECT_EQ(at, opened->x);
        EXPECT_EQ(at, opened->y);
        static_cast<ch::Window*>(opened)->Close();
        Step();
        at += 150;
    }
}

TEST_F(BackgroundTest, ALeftPressOnThePictureHoldsTheCaptureUntilTheReleaseAnywhere) {
    auto* window = Open(new vireo::debug::CheatPadWindow());
    PointAt(900, 700);
    Step();
    Press(0, true);
    EXPECT_EQ(background_, ch::capture);
    // Released over the window: the background still takes it.
    PointAt(window->GetAbsoluteX() + window->width / 2, window->GetAbsoluteY() + 40);
    Step();
    EXPECT_EQ(background_, ch::capture);
    Press(0, false);
    EXPECT_EQ(nullptr, ch::capture);
    // A release while something else holds the capture is not the background's.
    EXPECT_FALSE(background_->OnLeftButtonUp(1, 1));
}

}  // namespace
}  // namespace debug_window_test
