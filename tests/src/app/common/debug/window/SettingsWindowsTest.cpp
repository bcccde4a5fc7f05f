// The photo camera's settings window and the debug pad window, driven through the input rig.
#include "DebugWindowFixture.h"

#include <app/common/debug/window/CheatPadWindow.h>
#include <app/common/debug/window/SnsCameraWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>
#include <app/common/gui/product/tarka/common/SnsCameraSettings.h>

#include <string>

namespace debug_window_test {
namespace {

using vireo::debug::CheatPadWindow;
using vireo::debug::SnsCameraWindow;

// The settings are globals that outlive windows and tests, so they are put to their start values
// on both sides of each test. In TearDown the base goes first, and whatever its shutdown may write
// to them is then overwritten.
class SettingsWindowTest : public DebugWindowTest {
protected:
    void SetUp() override {
        DebugWindowTest::SetUp();
        vireo::gui::snsCameraTargetSetting = 1;  // the program's start values
        vireo::gui::snsCameraDebugDraw = 0;
    }
    void TearDown() override {
        DebugWindowTest::TearDown();
        vireo::gui::snsCameraTargetSetting = 1;
        vireo::gui::snsCameraDebugDraw = 0;
    }
};

TEST_F(SettingsWindowTest, TheSettingsWindowOpensOnTheStartValues) {
    auto* window = Open(new SnsCameraWindow());
    EXPECT_STREQ(vireo::debug::shiftJis("SNSカメラ設定"), window->title.GetText());
    EXPECT_EQ(200, window->width);
    EXPECT_EQ(150, window->height);
    EXPECT_STREQ(vireo::debug::shiftJis("デバッグ描画"), window->debugDraw.caption.GetText());
    EXPECT_FALSE(window->debugDraw.IsTicked());
    EXPECT_STREQ(vireo::debug::shiftJis("プレイヤーのhip骨"), window->target.label.GetText());
    ASSERT_EQ(2, window->target.list.GetItemCount());
    EXPECT_STREQ(vireo::debug::shiftJis("フィールドのまま"), window->target.list.GetItem(0)->GetText());
    // The entry ids are the values of the setting itself. The start value 1 therefore selects the
    // entry with id 1, whose text the combo shows in its label.
    EXPECT_EQ(0, window->target.list.GetItem(0)->id);
    EXPECT_EQ(1, window->target.list.GetItem(1)->id);
    // The row below the box: the label, then the combo.
    const ch::Container* row = window->target.parent;
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ(vireo::debug::shiftJis("初期注視点"), static_cast<const ch::Text*>(row->GetChild(0))->GetText());
    // The box and the row are compared by absolute position, since a plain y counts from the
    // parent and the two need not share one.
    EXPECT_GT(row->GetAbsoluteY(), window->debugDraw.GetAbsoluteY());
}

TEST_F(SettingsWindowTest, ChoosingAndTickingWriteTheSettings) {
    auto* window = Open(new SnsCameraWindow());
    // The first click opens the list, and the entry can be clicked only while it is open, hence
    // the ASSERT. The second click writes the entry's id to the setting, closes the list and
    // changes the label.
    Click(window->target);
    ASSERT_TRUE(window->target.IsOpen());
    Click(*window->target.list.GetItem(0));
    EXPECT_FALSE(window->target.IsOpen());
    EXPECT_EQ(0, vireo::gui::snsCameraTargetSetting);
    EXPECT_STREQ(vireo::debug::shiftJis("フィールドのまま"), window->target.label.GetText());
    // The click goes to the mark, not to the caption. Two clicks take the setting from 0 to 1 and
    // back to 0, so the box writes both states.
    Click(window->debugDraw.mark);
    EXPECT_EQ(1, vireo::gui::snsCameraDebugDraw);
    Click(window->debugDraw.mark);
    EXPECT_EQ(0, vireo::gui::snsCameraDebugDraw);
    // The settings outlive the window; a new one shows them.
    window->Close();
    Step();
    EXPECT_FALSE(OnDesktop(window));
    EXPECT_EQ(0, vireo::gui::snsCameraTargetSetting);
    // Written straight to the global while no settings window is open. The next window has to read
    // target 0 and drawing 1, both the opposite of the start values, so defaults built into the
    // window would show up here.
    vireo::gui::snsCameraDebugDraw = 1;
    auto* again = Open(new SnsCameraWindow());
    EXPECT_STREQ(vireo::debug::shiftJis("フィールドのまま"), again->target.label.GetText());
    EXPECT_TRUE(again->debugDraw.IsTicked());
}

TEST_F(SettingsWindowTest, ASettingWithoutItsEntryOpensWithNothingSelected) {
    // -1 and 2 lie just outside the entry ids 0 and 1.
    for (int setting : {-1, 2}) {
        SCOPED_TRACE(setting);
        vireo::gui::snsCameraTargetSetting = setting;
        auto* window = Open(new SnsCameraWindow());
        EXPECT_EQ(-1, window->target.list.GetSelectedIndex());
        // Opening must not write a substitute back: with 2 the combo has no selection, yet the
        // setting is still 2.
        EXPECT_EQ(setting, vireo::gui::snsCameraTargetSetting);
        window->Close();
        Step();
    }
}

TEST_F(SettingsWindowTest, TheDebugPadPlacesSixteenBoxesInFiveColumns) {
    auto* window = Open(new CheatPadWindow());
    EXPECT_STREQ(vireo::debug::shiftJis("デバッグパッド"), window->title.GetText());
    EXPECT_EQ(200, window->width);
    EXPECT_EQ(150, window->height);
    EXPECT_STREQ("Pad1", window->pad.label.GetText());
    ASSERT_EQ(2, window->pad.list.GetItemCount());
    EXPECT_STREQ("Pad2", window->pad.list.GetItem(1)->GetText());
    EXPECT_EQ(1, window->pad.list.GetItem(1)->id);
    // Each pair is the first button index and the one past the last. The column sizes are 4, 4, 3,
    // 3 and 2, which makes sixteen.
    const int columns[][2] = {{0, 4}, {4, 8}, {8, 11}, {11, 14}, {14, 16}};
    // Two levels up: from the button to its column, then to the container of the columns. The
    // first parent is tested for null before the second is read.
    const ch::Container* outer = window->buttons[0].parent ? window->buttons[0].parent->parent : nullptr;
    ASSERT_NE(nullptr, outer);
    ASSERT_EQ(5, outer->GetChildCount());
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        const ch::Container* column = static_cast<const ch::Container*>(outer->GetChild(c));
        ASSERT_EQ(columns[c][1] - columns[c][0], column->GetChildCount());
        for (int i = columns[c][0]; i < columns[c][1]; ++i) {
            // The child index counts from the column's first button: button 9 in the column {8,
            // 11} is child 1.
            EXPECT_EQ(&window->buttons[i], column->GetChild(i - columns[c][0]));
            EXPECT_FALSE(window->buttons[i].IsTicked());
        }
        if (c > 0) {
            EXPECT_GT(column->x, outer->GetChild(c - 1)->x);
        }
    }
    EXPECT_STREQ("LeftUp", window->buttons[0].caption.GetText());
    EXPECT_STREQ("Start", window->buttons[15].caption.GetText());
    // The window has twenty button objects but places sixteen. The last four have captions and no
    // parent, so they are not part of the layout.
    for (int i = 16; i < 20; ++i) {
        EXPECT_EQ(nullptr, window->buttons[i].parent);
        EXPECT_STREQ(CheatPadWindow::kButtonNames[i], window->buttons[i].caption.GetText());
    }
    EXPECT_STREQ("RightTriggerDeep", window->buttons[19].caption.GetText());
    // A box ticks and acts on nothing else.
    Click(window->buttons[5].mark);
    EXPECT_TRUE(window->buttons[5].IsTicked());
    EXPECT_TRUE(OnDesktop(window));
}

}  // namespace
}  // namespace debug_window_test
