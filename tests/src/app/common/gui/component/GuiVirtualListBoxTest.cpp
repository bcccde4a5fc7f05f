// The scroll bar's thumb over a writer-made common resource, and the virtual list box with a
// test policy (14 rows of 28 pixels, counting its refreshes) on a manual clock: cursor moves,
// wraps and pages, the eased scroll, the clip, slides and the popup rows' growth.
#include "../GuiWindowResources.h"

#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiVirtualListBox.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <util/lib_gf/Ease.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vireo::gui::test {
namespace {

// "gr_mainmenu" with the scroll bar's three nine-grids.
std::vector<std::uint8_t> scrollBarResource() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 1, -1));
    for (std::int32_t id : {GuiMainScrollBar::kTrackPart, GuiMainScrollBar::kGroovePart, GuiMainScrollBar::kThumbPart})
        r.parts.push_back(guiNineGridPart(id, 12, 64));
    return grw::writeResource(r).bytes;
}

class ListCell : public GuiComponent {
public:
    // The list's clip holds just while it draws and is put back afterwards, so it has to be copied
    // here, during the draw, for the test to compare later.
    void drawBeforeChildren(int) override {
        GuiRenderContext& context = getGuiManager()->getRenderContext();
        const std::int32_t* s = context.getScissor();
        seenScissor = {s[0], s[1], s[2], s[3]};
        seenTest = context.getScissorTest();
    }
    std::uint32_t shown = 0xFFFFFFFFu;
    std::int32_t refreshes = 0;
    float scale = 1.0f;
    // The list sends -1, 0 or 1 in these tests, so finding 99 later means that setScaleOrigin was
    // not called.
    std::int32_t origin = 99;
    std::vector<std::int32_t> seenScissor;
    bool seenTest = false;
};

struct TestImpl {
    // The list makes one cell more than this, 15 in all; the spare one fills the gap when a scroll
    // shows parts of two rows. 14 rows of 28 pixels give the 392 used for the bar and the clip.
    static constexpr std::uint32_t kVisibleRows = 14;
    static constexpr std::int32_t kRowHeight = 28;
    static constexpr float kListWidth = 1280.0f;

    explicit TestImpl(std::uint32_t n = 0) : items(n) {}
    GuiComponent* createCell(std::uint32_t) { return new ListCell(); }
    std::uint32_t getCount() { return items; }
    // The index may lie past getCount(): an empty list still refreshes all its cells, so a policy
    // must not use it on its data unchecked. The cast is valid because createCell makes no other
    // type.
    void refreshCell(GuiComponent* cell, std::uint32_t index) {
        auto* c = static_cast<ListCell*>(cell);
        c->shown = index;
        ++c->refreshes;
        ++refreshCalls;
    }
    // The y of 14 is half a row, and cursorRow() subtracts the same number. Changing one needs the
    // other changed too.
    GuiActionObject::Vector getCursorOffset(std::uint32_t) { return {94.0f, 14.0f, 0.0f, 0.0f}; }
    static void setRowScale(GuiComponent* cell, float s) { static_cast<ListCell*>(cell)->scale = s; }
    static void setScaleOrigin(GuiComponent* cell, std::int32_t kind) { static_cast<ListCell*>(cell)->origin = kind; }

    std::uint32_t items;
    std::int32_t refreshCalls = 0;
};

using List = GuiVirtualListBox<TestImpl>;
using PopupList = GuiVirtualPopupListBox<TestImpl>;
constexpr float H = 28.0f;

class GuiVirtualListBoxTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", scrollBarResource()}});
        GuiSystemWindowTest::SetUp();
    }
    template <class L>
    static void run(L& list, float ms, float step = 10.0f) {
        // Steps are cut to what is left: 125 ms at step 10 gives twelve steps of 10 and one of 5.
        // The 1e-4 margin keeps rounding in done from causing one more tiny update, and a time of
        // 0 makes no update.
        for (float done = 0.0f; done < ms - 1e-4f;) {
            const float s = std::min(step, ms - done);
            list.update(s);
            done += s;
        }
    }
    static ListCell* cell(List& list, std::uint32_t slot) { return static_cast<ListCell*>(list.cellAt(slot)); }
    // Turns the cursor's y back into a visible row: y = 378 gives (378 - 14) / 28 = 13. It counts
    // from the top of the list, not from item 0.
    static float cursorRow(List& list) {
        GuiActionObject::Vector p;
        list.getCursorPosition(p);
        return (p.y - 14.0f) / H;
    }
};

TEST_F(GuiVirtualListBoxTest, ScrollBarThumbFollowsCountAndPosition) {
    GuiMainScrollBar bar(392, 14);
    ASSERT_NE(bar.thumb, nullptr);
    ASSERT_NE(bar.groove, nullptr);
    EXPECT_EQ(bar.getWidth(), 12);
    // 2 pixels stay free at each end: 392 - 4 = 388, which is also why the thumb starts at y = 2.
    EXPECT_EQ(bar.groove->height, 388);
    EXPECT_TRUE(bar.thumb->flags & kObjectHidden);

    // The thumb's length is 388 * 14 / total and its offset 388 * position / total. With 28 items
    // it is 194 long, and index 7 puts it at 2 + 97 = 99. With fewer items than rows it is hidden;
    // with exactly 14 it fills the groove.
    struct Case {
        std::int32_t total, position;
        bool hidden;
        std::int32_t length;
        float y;
    } cases[] = {
        {10, 0, true, 0, 0.0f},
        {14, 0, false, 388, 2.0f},
        {28, 0, false, 194, 2.0f},
        {28, 7, false, 194, 99.0f},
        {28, -1, false, 194, 2.0f + 388.0f * 15.0f / 28.0f},  // a negative index clamps to d = 15
    };
    for (const Case& c : cases) {
        // Each case gets a new bar, since setPosition() skips an index equal to the last one and a
        // value left over could hide a missing move.
        GuiMainScrollBar b(392, 14);
        b.setItemCount(c.total);
        b.setPosition(c.position == 0 ? 1 : c.position);  // a change, so that it moves
        if (c.position == 0) b.setPosition(0);
        SCOPED_TRACE(c.total * 100 + c.position);
        EXPECT_EQ(bool(b.thumb->flags & kObjectHidden), c.hidden);
        if (c.hidden) continue;
        EXPECT_EQ(b.thumb->height, c.length);
        EXPECT_NEAR(b.thumb->position.y, c.y, 1e-3f);
    }

    // The same index twice does nothing the second time; the fractional form always moves.
    bar.setItemCount(28);
    bar.setPosition(7);
    // No index gives this y, so if it survives the next call, setPosition() did not touch the
    // thumb.
    bar.thumb->position.y = -5.0f;
    bar.setPosition(7);
    EXPECT_EQ(bar.thumb->position.y, -5.0f);
    bar.setPositionFloat(7.0f);
    EXPECT_NEAR(bar.thumb->position.y, 99.0f, 1e-3f);
    bar.setPositionFloat(3.5f);
    EXPECT_NEAR(bar.thumb->position.y, 2.0f + 388.0f * 3.5f / 28.0f, 1e-3f);
    EXPECT_EQ(bar.itemPosition, 3);
}

// Only "gr103": no common resource.
using GuiScrollBarWithoutResourceTest = GuiSystemWindowTest;

TEST_F(GuiScrollBarWithoutResourceTest, KeepsItsValuesAndMakesNoParts) {
    GuiMainScrollBar bar(392, 14);
    EXPECT_EQ(bar.getFirstChild(), nullptr);
    bar.setItemCount(28);
    bar.setPosition(7);
    bar.setPositionFloat(2.5f);
    EXPECT_EQ(bar.total, 28);
    EXPECT_EQ(bar.itemPosition, 2);
    // A visible count of 0 with no items must not divide by zero.
    GuiMainScrollBar empty(392, 0);
    empty.setItemCount(0);
    EXPECT_EQ(empty.visible, 1);
}

TEST_F(GuiVirtualListBoxTest, ConstructionPlacesAndFillsEveryCellOnce) {
    List list(30u);
    ASSERT_EQ(list.container, list.getFirstChild());
    for (std::uint32_t i = 0; i < List::C; ++i) {
        EXPECT_EQ(cell(list, i)->position.y, float(i) * H);
        EXPECT_EQ(cell(list, i)->refreshes, 1);
        EXPECT_EQ(cell(list, i)->shown, i);
    }
    EXPECT_EQ(list.impl.refreshCalls, 15);
    EXPECT_EQ(list.getListWidth(), 1280.0f);
}

TEST_F(GuiVirtualListBoxTest, AnEmptyListRefusesMovesAndShowsEmptyRows) {
    List list(0u);
    list.attachScrollBar();
    EXPECT_FALSE(list.moveCursorUp(false));
    EXPECT_FALSE(list.moveCursorDown(false));
    EXPECT_FALSE(list.pageDown());
    EXPECT_FALSE(list.pageUp());
    for (std::uint32_t i = 0; i < List::C; ++i) EXPECT_EQ(cell(list, i)->shown, i);  // all past the count
    list.refreshCells();
    EXPECT_TRUE(list.scrollBar->flags & kObjectHidden);
    // A count of 0 reaches the bar as 1. That is below the 14 visible rows, and here the whole bar
    // is hidden, not just its thumb.
    EXPECT_EQ(list.scrollBar->total, 1);
    EXPECT_FALSE(list.scrolling);
}

TEST_F(GuiVirtualListBoxTest, ExactlyOneScreenNeverScrollsAndPageDownReachesTheLast) {
    List list(14u);
    EXPECT_TRUE(list.pageDown());
    EXPECT_EQ(list.cursor, 13u);
    run(list, 300.0f);
    EXPECT_EQ(list.top, 0u);
    EXPECT_EQ(list.scrollPos, 0.0f);
    for (int i = 0; i < 20; ++i) {
        // At the last item a held press is refused, so the result is not checked; what counts is
        // that the window stays at 0.
        list.moveCursorDown(true);
        run(list, 300.0f);
        EXPECT_EQ(list.top, 0u);
    }
}

TEST_F(GuiVirtualListBoxTest, AFreshPressWrapsAndBlocksMovesUntilTheScrollEnds) {
    List list(40u);
    list.setCursor(39, 0);
    // A scroll lasts 250 ms, so runs of 300 let it finish. The last possible window start is 40 -
    // 14 = 26.
    run(list, 300.0f);
    ASSERT_EQ(list.top, 26u);
    EXPECT_FALSE(list.moveCursorDown(true));  // held: stops at the end
    EXPECT_TRUE(list.moveCursorDown(false));  // a new press wraps
    EXPECT_EQ(list.cursor, 0u);
    EXPECT_TRUE(list.scrolling);
    EXPECT_TRUE(list.wrapJump);
    EXPECT_FALSE(list.moveCursorDown(false));
    EXPECT_FALSE(list.moveCursorUp(false));
    // At 240 of the 250 ms the wrap still blocks moves; the 10 ms after the next check end it.
    run(list, 240.0f);
    EXPECT_FALSE(list.moveCursorDown(false));
    run(list, 10.0f);
    EXPECT_EQ(list.top, 0u);
    EXPECT_EQ(list.scrollPos, 0.0f);
    EXPECT_TRUE(list.moveCursorDown(false));
    EXPECT_EQ(list.cursor, 1u);
    // Up from the first wraps to the last the same way.
    list.setCursor(0, 0);
    EXPECT_FALSE(list.moveCursorUp(true));
    EXPECT_TRUE(list.moveCursorUp(false));
    EXPECT_EQ(list.cursor, 39u);
    EXPECT_EQ(list.targetTop, 26u);
}

TEST_F(GuiVirtualListBoxTest, MovingPastTheLastRowScrollsOneRowEased) {
    List list(40u);
    // Rows 0 to 13 are in view, so 13 moves take the cursor to the bottom row without a scroll.
    // The next one has to move the window.
    for (int i = 0; i < 13; ++i) ASSERT_TRUE(list.moveCursorDown(true));
    EXPECT_FALSE(list.scrolling);
    EXPECT_FLOAT_EQ(cursorRow(list), 13.0f);
    ASSERT_TRUE(list.moveCursorDown(true));
    EXPECT_TRUE(list.scrolling);
    EXPECT_EQ(list.targetTop, 1u);
    const struct {
        float at;
    } times[] = {{0.0f}, {125.0f}, {250.0f}};
    float done = 0.0f;
    for (const auto& t : times) {
        run(list, t.at - done);
        done = t.at;
        const float expected = H * Gf::easeSineIn(t.at / 250.0f);
        EXPECT_NEAR(list.scrollPos, t.at == 0.0f ? 0.0f : expected, 1e-3f) << t.at;
        // The cursor is already on item 14 but stays drawn on row 13, while the rows move up
        // beneath it.
        EXPECT_FLOAT_EQ(cursorRow(list), 13.0f) << t.at;
        // Cell i shows item top + i; the container lies in (-H, 0].
        EXPECT_GT(list.container->position.y, -H);
        EXPECT_LE(list.container->position.y, 0.0f);
    }
    EXPECT_FALSE(list.scrolling);
    EXPECT_EQ(list.top, 1u);
    // When the scroll ends, the container is back at 0 and the cells have taken the next items, so
    // 15 cells are enough for 40 items.
    EXPECT_EQ(cell(list, 0)->shown, 1u);
    EXPECT_EQ(list.container->position.y, 0.0f);
}

TEST_F(GuiVirtualListBoxTest, PagesMoveByAScreenAndStopAtTheEnds) {
    List list(40u);
    EXPECT_FALSE(list.pageUp());  // top 0, cursor 0
    EXPECT_FALSE(list.scrolling);
    list.setCursor(3, 0);
    EXPECT_TRUE(list.pageDown());
    EXPECT_EQ(list.cursor, 17u);
    EXPECT_EQ(list.targetTop, 14u);
    EXPECT_TRUE(list.pageJump);
    run(list, 100.0f);
    EXPECT_FLOAT_EQ(cursorRow(list), 3.0f);  // the finger stays on its row during a page move
    run(list, 200.0f);
    EXPECT_TRUE(list.pageDown());  // 14 + 28 > 40: to the last screen
    EXPECT_EQ(list.targetTop, 26u);
    // The window moved just 12 rows but the cursor the full 14, from 17 to 31, so its visible row
    // changes from 3 to 5.
    EXPECT_EQ(list.cursor, 31u);
    run(list, 300.0f);
    // With the window already at the end, the page takes the cursor to the last item and starts no
    // page scroll. One more press has nothing left to do and is refused.
    EXPECT_TRUE(list.pageDown());
    EXPECT_EQ(list.cursor, 39u);
    EXPECT_FALSE(list.pageJump);
    run(list, 300.0f);
    EXPECT_FALSE(list.pageDown());
    EXPECT_TRUE(list.pageUp());
    EXPECT_EQ(list.targetTop, 12u);
    EXPECT_EQ(list.cursor, 25u);
}

TEST_F(GuiVirtualListBoxTest, DrawClipsToTheListsRows) {
    List list(40u);
    list.position = {100.0f, 50.0f, 0.0f, 1.0f};
    // After a direct write to position, the dirty flag and an update come before the draw so that
    // the new place is taken up; 0 ms lets no time pass.
    list.flags |= kObjectDirty;
    list.update(0.0f);
    GuiRenderContext& context = manager->getRenderContext();
    ASSERT_FALSE(context.getScissorTest());
    list.draw(0);
    // The clip starts 40 pixels left of the list's x of 100 and is 14 rows high, so the spare row
    // stays cut off.
    const std::vector<std::int32_t> clip = {60, 50, 1280, 50 + 392};  // right clamped to the screen
    EXPECT_EQ(cell(list, 0)->seenScissor, clip);
    EXPECT_TRUE(cell(list, 0)->seenTest);
    EXPECT_FALSE(context.getScissorTest());  // put back after the children

    // Inside an outer clip the list clips to both.
    GuiActionObject::Matrix44 identity;
    identity.setIdentity();
    // The identity matrix puts this rectangle in screen coordinates, y 100 to 200. Cut with the
    // list's 50 to 442 that leaves 100 to 200, and the left edge remains the list's 60.
    context.beginScissor(identity, 0.0f, 100.0f, 1280.0f, 100.0f);
    list.draw(0);
    const std::vector<std::int32_t> inner = {60, 100, 1280, 200};
    EXPECT_EQ(cell(list, 0)->seenScissor, inner);
    context.endScissor();
    EXPECT_FALSE(context.getScissorTest());
}

TEST_F(GuiVirtualListBoxTest, SlidesMoveTheRowsSidewaysAndKeepTheCursorRow) {
    List list(40u);
    list.setCursor(5, 0);
    // The slide takes 200 ms and is linear: halfway, x is 640 and row 5 has gone half of its way
    // down from the top, 2.5 rows.
    list.setSlideMode(List::kSlideIn, 0.0f);
    list.update(0.0f);
    EXPECT_FLOAT_EQ(cell(list, 3)->position.x, 1280.0f);
    EXPECT_FLOAT_EQ(cell(list, 5)->position.y, 0.0f);  // the kept row starts on the top row
    run(list, 100.0f);
    EXPECT_FLOAT_EQ(cell(list, 3)->position.x, 640.0f);
    EXPECT_FLOAT_EQ(cell(list, 5)->position.y, 2.5f * H);
    run(list, 100.0f);
    EXPECT_FLOAT_EQ(cell(list, 3)->position.x, 0.0f);
    EXPECT_FLOAT_EQ(cell(list, 5)->position.y, 5.0f * H);
    EXPECT_FALSE(list.slideFlags & 1u);
    EXPECT_FLOAT_EQ(cell(list, 14)->position.y, 14.0f * H);  // the spare cell never moves

    list.setSlideMode(List::kSlideIn, 0.0f);  // the same mode again: nothing starts
    EXPECT_FALSE(list.slideFlags & 1u);

    list.setSlideLeftwards(true);
    // Leftwards turns the sign of x. The leaving rows end up hidden, but the kept row 5 moves to
    // the top and stays visible, and the spare cell is left alone.
    list.setSlideMode(List::kSlideOutHide, 0.0f);
    run(list, 200.0f);
    EXPECT_FLOAT_EQ(cell(list, 3)->position.x, -1280.0f);
    EXPECT_TRUE(cell(list, 3)->flags & kObjectHidden);
    EXPECT_FALSE(cell(list, 5)->flags & kObjectHidden);
    EXPECT_FLOAT_EQ(cell(list, 5)->position.y, 0.0f);
    EXPECT_FALSE(cell(list, 14)->flags & kObjectHidden);
}

TEST_F(GuiVirtualListBoxTest, PopupRowsGrowShrinkAndFollowTheirItems) {
    PopupList list(40u);
    list.popupEnabled = true;
    list.highlight = true;
    list.setCursor(2, 0);
    run(list, 125.0f, 12.5f);
    EXPECT_FLOAT_EQ(list.rowScale[2], PopupList::kGrownScale);
    EXPECT_FLOAT_EQ(static_cast<ListCell*>(list.cellAt(2))->scale, PopupList::kGrownScale);
    EXPECT_EQ(static_cast<ListCell*>(list.cellAt(2))->origin, 0);
    EXPECT_EQ(list.container->getLastChild(), list.cellAt(2));
    EXPECT_FLOAT_EQ(list.rowScale[1], 1.0f);

    // Inactive: it shrinks back at the same rate.
    list.highlight = false;
    // Growing took 125 ms, so 62.5 ms of shrinking takes back half of the growth and the second
    // half brings the scale to 1.
    run(list, 62.5f, 12.5f);
    EXPECT_NEAR(list.rowScale[2], 1.0f + (PopupList::kGrownScale - 1.0f) * 0.5f, 1e-4f);
    run(list, 62.5f, 12.5f);
    EXPECT_FLOAT_EQ(list.rowScale[2], 1.0f);

    // After a one-row scroll the grown scale stays with its item; the new row starts at 1.
    list.highlight = true;
    list.setCursor(1, 0);
    run(list, 150.0f);
    ASSERT_FLOAT_EQ(list.rowScale[1], PopupList::kGrownScale);
    list.setCursor(1, 2);  // the window starts below the cursor: scroll up to top 1
    run(list, 260.0f);
    EXPECT_EQ(list.top, 1u);
    // Item 1 went from slot 1 to slot 0, so its scale has to move one place with it. Otherwise
    // item 2, now in slot 1, would appear grown.
    EXPECT_FLOAT_EQ(list.rowScale[0], PopupList::kGrownScale);
    // The origin depends on the slot: -1 for the top row, 1 for the spare slot 14, and 0 for slot
    // 2 in the middle, as seen above.
    EXPECT_EQ(static_cast<ListCell*>(list.cellAt(0))->origin, -1);
    EXPECT_FLOAT_EQ(list.rowScale[1], 1.0f);
    EXPECT_FLOAT_EQ(list.rowScale[14], 1.0f);
    EXPECT_EQ(static_cast<ListCell*>(list.cellAt(14))->origin, 1);
    EXPECT_EQ(list.container->getLastChild(), list.cellAt(0));
}

TEST_F(GuiVirtualListBoxTest, PopupOffChangesNoScale) {
    // popupEnabled keeps its default here, so the highlight that made a row grow in the test above
    // has no effect.
    PopupList list(40u);
    list.highlight = true;
    list.setCursor(2, 0);
    run(list, 200.0f);
    for (float s : list.rowScale) EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(static_cast<ListCell*>(list.cellAt(2))->origin, 99);
}

}  // namespace
}  // namespace vireo::gui::test
