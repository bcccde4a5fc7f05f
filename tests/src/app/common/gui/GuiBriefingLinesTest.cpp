// The briefing window's rows: the one-line scroll steps in scroll mode, the rows of the shown
// lines and the lines' own texts on the GUI heap.
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/product/GuiBriefingWindow.h>

#include <cstring>
#include <memory>
#include <vector>

#include "GuiFixture.h"

namespace vireo::gui::test {
namespace briefing_lines_test {

class GuiBriefingLinesTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        window_ = new GuiBriefingWindow(400, 112);
        window_->visibleLineCount = 4;
    }
    void TearDown() override {
        delete window_;
        GuiHeapTest::TearDown();
    }
    // above lines above the view and view lines in it, in scroll mode.
    void fill(std::int32_t above, std::int32_t view) {
        static const char kText[] = "line";
        for (std::int32_t i = 0; i < above; ++i)
            window_->aboveLines.pushBack(new GuiBriefingWindow::Line(kText, kText + 4, 0));
        for (std::int32_t i = 0; i < view; ++i)
            window_->viewLines.pushBack(new GuiBriefingWindow::Line(kText, kText + 4, i));
        window_->firstVisibleLine = above;
        window_->scrollMode = true;
    }
    GuiBriefingWindow* window_ = nullptr;
};

TEST_F(GuiBriefingLinesTest, StepsStopAtBothEndsAndOutsideScrollMode) {
    struct Case {
        std::int32_t above, view;
        bool mode;
        bool down;  // else up
        std::int32_t after;
    } cases[] = {
        {0, 6, true, false, 0},   // at the first line: up changes nothing
        {2, 4, true, true, 2},    // at the last start (6 lines, 4 shown): down changes nothing
        {0, 3, true, true, 0},    // no more lines than the window shows: no scrolling at all
        {0, 6, true, true, 1},
        {2, 4, true, false, 1},
        {1, 6, false, true, 1},   // outside scroll mode nothing moves, either way
        {1, 6, false, false, 1},
    };
    for (const Case& c : cases) {
        delete window_;
        window_ = new GuiBriefingWindow(400, 112);
        window_->visibleLineCount = 4;
        fill(c.above, c.view);
        window_->scrollMode = c.mode;
        window_->scrollCurrentOffset = 7.0f;
        if (c.down)
            EXPECT_EQ(window_->scrollDown(), c.after) << c.above << "/" << c.view;
        else
            window_->scrollUp();
        EXPECT_EQ(window_->firstVisibleLine, c.after) << c.above << "/" << c.view << " " << c.down;
        const bool moved = c.after != c.above;
        EXPECT_EQ(window_->scrollStepTimeMs, moved ? 0.0f : GuiBriefingWindow::kScrollStepMs);
        if (moved) {
            EXPECT_EQ(window_->scrollStartOffset, 7.0f) << "the glide starts where the view is";
            EXPECT_FLOAT_EQ(window_->scrollTargetOffset, GuiBriefingWindow::kLineHeight * float(c.after));
        }
    }
}

TEST_F(GuiBriefingLinesTest, AStepStartsAtMostEveryQuarterSecond) {
    fill(0, 10);
    EXPECT_EQ(window_->scrollDown(), 1);
    window_->advanceScrollStep(100.0f);
    EXPECT_EQ(window_->scrollDown(), 1) << "100 ms after the last step";
    window_->advanceScrollStep(150.0f);
    EXPECT_EQ(window_->scrollDown(), 2) << "250 ms after it";
    window_->advanceScrollStep(1000.0f);
    EXPECT_EQ(window_->scrollStepTimeMs, GuiBriefingWindow::kScrollStepMs) << "the glide's time stops at its end";
    window_->scrollUp();
    EXPECT_EQ(window_->firstVisibleLine, 1);
}

TEST_F(GuiBriefingLinesTest, ShownLinesMoveUpARowAndTheTimerReloads) {
    window_->lineIntervalMs = 80.0f;
    window_->lineTimerMs = -3.0f;
    window_->advanceLineRows();  // an empty view: only the timer
    EXPECT_EQ(window_->lineTimerMs, 80.0f);
    fill(0, 3);
    auto* first = static_cast<GuiBriefingWindow::Line*>(window_->viewLines.head);
    auto* second = static_cast<GuiBriefingWindow::Line*>(first->next);
    auto* third = static_cast<GuiBriefingWindow::Line*>(second->next);
    GuiPrimitiveText shownA, shownC;
    first->textPrimitive = &shownA;
    third->textPrimitive = &shownC;  // after a line not shown yet: the walk has stopped
    window_->lineTimerMs = 0.0f;
    window_->advanceLineRows();
    EXPECT_EQ(first->row, -1);
    EXPECT_EQ(second->row, 1);
    EXPECT_EQ(third->row, 2);
    EXPECT_EQ(window_->lineTimerMs, 80.0f);
    first->textPrimitive = third->textPrimitive = nullptr;
}

TEST_F(GuiBriefingLinesTest, ALineCopiesItsRangeIntoAGuiHeapBlock) {
    const char text[] = "first line|second";
    const std::int32_t before = GuiMemoryAllocator::bytesInUse();
    {
        GuiBriefingWindow::Line line(text, text + 10, 4);
        EXPECT_STREQ(line.text, "first line");
        EXPECT_EQ(line.row, 4);
        EXPECT_EQ(line.textPrimitive, nullptr);
        EXPECT_EQ(line.next, nullptr);
        EXPECT_EQ(line.prev, nullptr);
        EXPECT_GT(GuiMemoryAllocator::bytesInUse(), before);
    }
    EXPECT_EQ(GuiMemoryAllocator::bytesInUse(), before) << "the block goes with the line";
    // An empty range (the window's padding lines) still takes a one-byte block of its own; an
    // end before the start is empty too.
    for (const char* end : {text, text - 1}) {
        GuiBriefingWindow::Line empty(text, end, 0);
        ASSERT_NE(empty.text, nullptr);
        EXPECT_EQ(empty.text[0], '\0');
        EXPECT_NE(empty.text, GuiString::emptyText());
        EXPECT_GT(GuiMemoryAllocator::bytesInUse(), before);
    }
}

}  // namespace briefing_lines_test
}  // namespace vireo::gui::test
