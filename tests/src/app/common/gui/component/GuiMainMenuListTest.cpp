// The sliding menu lists on a manual clock: the starts of each slide kind with their delays,
// the eased positions along a slide, the collapsed cursor moves, the reported rectangles, the
// capacity of both lists, and the big-font growth and text squeeze.
#include "../GuiWindowResources.h"

#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiListUtil.h>

#include <gtest/gtest.h>

#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Shorthand for one slide's duration in milliseconds. The tests write their waits as multiples of
// it, so they follow the list's constant if it changes.
constexpr float D = GuiMainMenuList::kSlideMs;

// Fixture for the list tests: it sets up region settings and fonts around the base window fixture
// and supplies helpers to build a list, step its clock by hand and read where a row's frame
// stands.
class GuiMainMenuListTest : public GuiSystemWindowTest {
protected:
    // The region settings and the font package are in place before the base SetUp runs. TearDown
    // mirrors this: the base is torn down first and the region settings are reset last.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // The 18- and 28-pixel fonts measure the row texts (cell 18, advance 10).
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        GuiSystemWindowTest::SetUp();
    }
    void TearDown() override {
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Row i is labelled "row" plus i and carries the value i * 10, so values and indexes can't be
    // confused in the asserts: row 2 has value 20. The cursor is set once the rows exist, and the
    // caller deletes the list.
    static GuiMainMenuList* listWith(std::int32_t rows, std::int32_t mode, std::int32_t cursor) {
        auto* list = new GuiMainMenuList(mode);
        for (std::int32_t i = 0; i < rows; ++i) list->addItem(("row" + std::to_string(i)).c_str(), i * 10);
        list->setCursor(cursor);
        return list;
    }
    // Updates summing to ms, in steps of at most step.
    static void run(GuiComponent* list, float ms, float step = 1.0f) {
        // The last step is cut to the remainder, so the list receives ms in total without
        // overshooting: 2.5 ms at step 1 becomes updates of 1, 1 and 0.5. A length of 0 sends no
        // update at all.
        for (float done = 0.0f; done < ms;) {
            const float s = std::min(step, ms - done);
            list->update(s);
            done += s;
        }
    }
    static float x(GuiMainMenuList* list, std::int32_t row) { return list->itemFrame(row)->position.x; }
    static float y(GuiMainMenuList* list, std::int32_t row) { return list->itemFrame(row)->position.y; }
};

TEST_F(GuiMainMenuListTest, SlidesStartAndEndWhereTheirKindSays) {
    // One slide started on a fresh list: its setup, the kind and delay passed to animate, and the
    // expected mode and row positions. A resting row i stands at y = 3 + 29 * i, hence 3, 32, 61;
    // x is 0 on screen and -512 when parked.
    struct Case {
        const char* what;
        std::int32_t rows, mode, cursor, kind;
        float delay;
        std::int32_t modeAfter;
        // Where each of three rows is after the delay plus one slide, and after a second one.
        std::vector<float> xAfterOne, yAfterOne, xAfterTwo, yAfterTwo;
    };
    const Case cases[] = {
        {"slide in from parked rows", 3, 0, 0, 1, 50.0f, 1, {0, 0, 0}, {3, 32, 61}, {0, 0, 0}, {3, 32, 61}},
        {"slide out keeps the mode", 3, 1, 0, 0, 0.0f, 1, {-512, -512, -512}, {3, 32, 61}, {-512, -512, -512},
         {3, 32, 61}},
        {"collapse on row 0 leaves row 0", 3, 1, 0, 2, 20.0f, 2, {0, -512, -512}, {3, 32, 61}, {0, -512, -512},
         {3, 32, 61}},
        {"collapse on row 2 brings it up after the others", 3, 1, 2, 2, 0.0f, 2, {-512, -512, 0}, {3, 32, 61},
         {-512, -512, 0}, {3, 32, 3}},
        {"collapse without cursor sends every row away", 3, 1, -1, 2, 0.0f, 2, {-512, -512, -512}, {3, 32, 61},
         {-512, -512, -512}, {3, 32, 61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiMainMenuList* list = listWith(c.rows, c.mode, c.cursor);
        list->animate(c.kind, c.delay);
        // Checked before any update: the mode changes as soon as animate is called, even when the
        // slide itself still has a delay to wait out.
        EXPECT_EQ(list->mode(), c.modeAfter);
        // Just past the first slide: rows that wait a further D have barely moved.
        run(list, c.delay + D + 0.01f);
        // The tolerance absorbs the 0.01 ms of extra time. A cursor row collapsing from y 61 to 3
        // has by then started its own slide, yet moved less than a hundredth of a pixel, so it
        // still counts as 61.
        for (std::int32_t i = 0; i < c.rows; ++i) {
            EXPECT_NEAR(x(list, i), c.xAfterOne[i], 0.1f) << "row " << i;
            EXPECT_NEAR(y(list, i), c.yAfterOne[i], 0.1f) << "row " << i;
        }
        run(list, D + 1.0f);
        // By now delay + 2 * D has passed with about 1 ms to spare, so both stages are over. The
        // comparison is strict because a finished slide must rest on its end position, not near
        // it.
        for (std::int32_t i = 0; i < c.rows; ++i) {
            EXPECT_FLOAT_EQ(x(list, i), c.xAfterTwo[i]) << "row " << i;
            EXPECT_FLOAT_EQ(y(list, i), c.yAfterTwo[i]) << "row " << i;
        }
        EXPECT_FALSE(list->isAnimating());
        delete list;
    }
}

TEST_F(GuiMainMenuListTest, WithoutRowsOnlySlideInChangesTheMode) {
    // Kind 7 stands for a value that is none of the slides used elsewhere here; on an empty list
    // it must change as little as 0 and 2 do.
    for (const std::int32_t kind : {0, 2, 7}) {
        GuiMainMenuList list(0);
        list.animate(kind, 0.0f);
        EXPECT_EQ(list.mode(), 0) << "kind " << kind;
        EXPECT_FALSE(list.isAnimating());
    }
    // Slide in is the exception: it opens the list even with nothing to move, in the text list and
    // in the frame list alike.
    GuiMainMenuList list(0);
    list.animate(1, 0.0f);
    EXPECT_EQ(list.mode(), 1);
    GuiMainMenuFrameList frames(0);
    frames.animate(1, 0.0f);
    EXPECT_EQ(frames.mode(), 1);
}

TEST_F(GuiMainMenuListTest, ExpandBringsTheCursorRowHomeFirst) {
    GuiMainMenuList* list = listWith(3, 1, 2);
    list->animate(2, 0.0f);
    run(list, 2 * D + 2.0f);
    // Precondition for the rest: the collapse has finished and row 2 stands in the top place,
    // otherwise the way back to 61 would prove nothing.
    ASSERT_FLOAT_EQ(y(list, 2), 3.0f);
    list->animate(1, 10.0f);
    EXPECT_EQ(list->mode(), 1);
    EXPECT_EQ(list->cursorFrame(), nullptr) << "expand hides the cursor frame";
    run(list, 10.0f + D + 0.01f);
    EXPECT_FLOAT_EQ(y(list, 2), 61.0f) << "the cursor row is home after d";
    EXPECT_NEAR(x(list, 0), -512.0f, 0.1f) << "the others wait d + D";
    // The other rows started at 10 + D, so this second D completes them. Expand thus mirrors
    // collapse: there the cursor row moves last, here it moves first.
    run(list, D);
    EXPECT_FLOAT_EQ(x(list, 0), 0.0f);
    EXPECT_FLOAT_EQ(x(list, 1), 0.0f);
    delete list;
}

// The list state: the decided look collapses onto the cursor row and marks it, the active look
// brings every row home; asking for the look already shown, or for another state, starts nothing.
TEST_F(GuiMainMenuListTest, TheListStateSwitchesBetweenTheActiveAndTheDecidedLook) {
    GuiMainMenuList* list = listWith(3, 1, 1);
    EXPECT_EQ(list->activeStyle(), 1);
    list->setActiveStyle(1);
    EXPECT_FALSE(list->isAnimating()) << "already active";
    list->setActiveStyle(2);
    EXPECT_EQ(list->activeStyle(), 2);
    ASSERT_NE(list->cursorFrame(), nullptr) << "the decided row is marked";
    // Kept so that the repeated requests below can be shown to leave the very same marker in place
    // instead of building a new one.
    GuiComponent* marker = list->cursorFrame();
    run(list, 2 * D + 2.0f);
    EXPECT_FLOAT_EQ(x(list, 0), -512.0f);
    EXPECT_FLOAT_EQ(x(list, 2), -512.0f);
    EXPECT_FLOAT_EQ(x(list, 1), 0.0f);
    EXPECT_FLOAT_EQ(y(list, 1), 3.0f) << "the cursor row stands at the top";
    // Style 2 is already shown, while 0 and 3 are neither of the two looks the state handles. The
    // finished collapse must stay at rest through all three calls.
    list->setActiveStyle(2);
    list->setActiveStyle(0);
    list->setActiveStyle(3);
    EXPECT_FALSE(list->isAnimating()) << "nothing restarts";
    EXPECT_EQ(list->cursorFrame(), marker);
    list->setActiveStyle(1);
    EXPECT_EQ(list->activeStyle(), 1);
    EXPECT_EQ(list->cursorFrame(), nullptr) << "the active look drops the marker";
    run(list, 2 * D + 2.0f);
    for (std::int32_t row = 0; row < 3; ++row) {
        EXPECT_FLOAT_EQ(x(list, row), 0.0f) << row;
        EXPECT_FLOAT_EQ(y(list, row), 3.0f + 29.0f * float(row)) << row;
    }
    delete list;
}

TEST_F(GuiMainMenuListTest, ASlideFollowsTheSineEase) {
    GuiMainMenuList* list = listWith(1, 0, 0);
    list->animate(1, 0.0f);
    struct Point {
        float ms, x;
    };
    // From -512 to 0 over D: x = -512 + 512 sin(t / D x pi / 2).
    const Point points[] = {{0.0f, -512.0f}, {83.33f, -512.0f + 512.0f * std::sin(0.5f * 1.5707964f)}, {100.0f, 0.0f}};
    // A zero-length update places the row at the slide's start without advancing time.
    list->update(points[0].ms);
    EXPECT_FLOAT_EQ(x(list, 0), points[0].x);
    // 83.33 ms is half of D, so the sine is taken at a quarter of pi: -512 + 512 * 0.7071 is about
    // -150. A linear slide would be at -256, which is how this point tells the ease apart.
    list->update(points[1].ms);
    EXPECT_NEAR(x(list, 0), points[1].x, 0.01f);
    // The elapsed time is now 183.33 ms, past the end of the slide. The position must be clamped,
    // since a sine carried on beyond its peak would pull the row back to the left.
    list->update(points[2].ms);
    EXPECT_FLOAT_EQ(x(list, 0), points[2].x) << "the end of the slide is its end position";
    delete list;
}

TEST_F(GuiMainMenuListTest, CollapsedCursorMoves) {
    GuiMainMenuList* list = listWith(3, 1, 1);
    list->animate(2, 0.0f);
    run(list, 2 * D + 2.0f);
    list->setCursor(-1);
    EXPECT_EQ(list->cursor(), 1) << "-1 is ignored by the text list";
    // Changing rows while collapsed takes two slides in sequence: the old cursor row goes out,
    // then the new one comes in. Half a slide in, only the first may have moved.
    list->setCursor(2);
    run(list, D / 2);
    EXPECT_LT(x(list, 1), 0.0f) << "the old row leaves along the top row";
    EXPECT_FLOAT_EQ(x(list, 2), -512.0f) << "the new one waits for it";
    run(list, 2 * D);
    EXPECT_FLOAT_EQ(x(list, 2), 0.0f);
    EXPECT_FLOAT_EQ(y(list, 2), 3.0f);
    EXPECT_FLOAT_EQ(x(list, 1), -512.0f);
    EXPECT_FLOAT_EQ(y(list, 1), 32.0f) << "the old row ends parked at its own row";
    delete list;

    // The frame list differs in two ways: it accepts -1 while collapsed, which sends the cursor
    // row away with no successor, so a single D is enough; and its row 1 rests at y 28, not 32.
    auto* frames = new GuiMainMenuFrameList(1);
    for (int i = 0; i < 3; ++i) frames->addItem("row", i);
    frames->setCursor(1);
    frames->animate(2, 0.0f);
    run(frames, 2 * D + 2.0f);
    frames->setCursor(-1);
    EXPECT_EQ(frames->cursor(), -1) << "the frame list lets the row go";
    run(frames, D + 1.0f);
    EXPECT_FLOAT_EQ(frames->itemFrame(1)->position.x, -512.0f);
    EXPECT_FLOAT_EQ(frames->itemFrame(1)->position.y, 28.0f);
    delete frames;
}

TEST_F(GuiMainMenuListTest, RectanglesAndCursorPositions) {
    // Row 10 is far enough down for the two spacings to drift apart: 29 * 10 against 28 * 10 is
    // already 10 pixels.
    GuiMainMenuList* list = listWith(12, 1, 10);
    list->position = GuiMainMenuList::Vector{-24.0f, 116.0f, 0.0f, 1.0f};
    const auto rect = list->getItemRect(10);
    // The rectangle is offset by the list's position: 116 + 28 * 10 + 8 = 404.
    EXPECT_FLOAT_EQ(rect.y, 116.0f + 288.0f);
    EXPECT_FLOAT_EQ(list->itemFrame(10)->position.y, 293.0f) << "rows are 29 apart, rectangles 28";
    EXPECT_FLOAT_EQ(rect.x, -24.0f + 124.0f);
    // The w member grows with the rows covered, 28 each plus 8: one row gives 36, and index -1,
    // which asks for the whole list, gives 28 * 12 + 8 = 344.
    EXPECT_FLOAT_EQ(rect.w, 36.0f);
    EXPECT_FLOAT_EQ(list->getItemRect(-1).w, 28.0f * 12 + 8.0f);
    // 18 + 29 * 10 = 308. This follows the 29-pixel row spacing and, unlike the rectangle, leaves
    // out the list's own 116.
    EXPECT_FLOAT_EQ(list->getCursorPosition().y, 18.0f + 290.0f);
    EXPECT_EQ(list->findIndexByValue(30), 3);
    EXPECT_EQ(list->findIndexByValue(31), -1);
    // With no cursor row, a w of 0 is what tells the caller there is nothing to point at.
    list->setCursor(-1);
    EXPECT_FLOAT_EQ(list->getCursorPosition().w, 0.0f);
    delete list;
}

TEST_F(GuiMainMenuListTest, WrappingCursorMovesAndTheCursorRowsValue) {
    struct Case {
        std::int32_t rows, cursor;
        bool down;
        std::int32_t after, id;
    };
    // Besides the wraps at both ends, these cover moving down from no cursor, which lands on row
    // 0, a single row wrapping onto itself, and an empty list, which stays at -1. The id is 0 both
    // for row 0 and for no row, so it can't tell the two apart.
    const Case cases[] = {
        {3, 0, false, 2, 20}, {3, 2, true, 0, 0}, {3, 1, true, 2, 20},
        {3, -1, true, 0, 0},  {1, 0, true, 0, 0}, {0, -1, true, -1, 0},
    };
    for (const Case& c : cases) {
        GuiMainMenuList* list = listWith(c.rows, 0, c.cursor);
        if (c.down)
            list->cursorDownWrap();
        else
            list->cursorUpWrap();
        EXPECT_EQ(list->cursor(), c.after) << c.rows << " rows from " << c.cursor;
        EXPECT_EQ(list->getCursorId(), c.id) << c.rows << " rows from " << c.cursor;
        delete list;
    }
}

TEST_F(GuiMainMenuListTest, ASeventeenthRowIsRefused) {
    GuiMainMenuList* list = listWith(16, 1, 0);
    EXPECT_EQ(list->count(), 16);
    // The text list refuses a row beyond 16 by returning -1 and stays usable; the value lookup
    // below confirms that nothing of the refused row was stored. The frame list ends the process
    // instead.
    EXPECT_EQ(list->addItem("one too many", 99), -1);
    EXPECT_EQ(list->count(), 16);
    EXPECT_EQ(list->findIndexByValue(99), -1);
    delete list;
}

// A tutorial points at one row: the others grey, -1 whites them all again.
TEST_F(GuiMainMenuListTest, HighlightingATextGreysTheOthers) {
    GuiMainMenuList* list = listWith(3, 1, 0);
    const std::uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF}, grey[4] = {0x80, 0x80, 0x80, 0xFF};
    struct Case {
        std::int32_t index;
        bool lit[3];
    };
    // The cases share one list, so each call must also undo the colours of the one before. Index 5
    // is beyond the rows and matches none, which greys all three; only -1 means no highlight.
    const Case cases[] = {{1, {false, true, false}}, {-1, {true, true, true}}, {2, {false, false, true}},
                          {5, {false, false, false}}, {0, {true, false, false}}};
    for (const Case& c : cases) {
        util::highlightListText(list, c.index);
        for (std::int32_t row = 0; row < 3; ++row) {
            const std::uint8_t* want = c.lit[row] ? white : grey;
            for (std::int32_t k = 0; k < 2; ++k)
                EXPECT_EQ(std::memcmp(list->itemText(row)->colors[k], want, 4), 0) << c.index << " " << row;
        }
    }
    // A null list is accepted and ignored; reaching the end of the test is the check.
    util::highlightListText(nullptr, 0);
    delete list;
}

// A shop row's text: grey when disabled whatever the selection, the selection's cyan pair,
// else white; the colours are ARGB, stored as R, G, B, A.
TEST(GuiItemTextColorsTest, DisabledSelectedAndPlainRows) {
    struct Case {
        bool selected, enabled;
        std::uint8_t first[4], second[4];
    };
    const Case cases[] = {
        {true, true, {0xDC, 0xFF, 0xFF, 0xFF}, {0x60, 0xDC, 0xDC, 0xFF}},
        {false, true, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {true, false, {0x40, 0x40, 0x40, 0xFF}, {0x40, 0x40, 0x40, 0xFF}},
        {false, false, {0x40, 0x40, 0x40, 0xFF}, {0x40, 0x40, 0x40, 0xFF}},
    };
    for (const Case& c : cases) {
        GuiTextLabel label;
        // The dirty flag is cleared first so that finding it set afterwards can only come from the
        // colour call, even for a plain label.
        label.flags &= ~kObjectDirty;
        util::setItemTextColors(&label, c.selected, c.enabled);
        EXPECT_EQ(std::memcmp(label.colors[0], c.first, 4), 0) << c.selected << c.enabled;
        EXPECT_EQ(std::memcmp(label.colors[1], c.second, 4), 0) << c.selected << c.enabled;
        EXPECT_TRUE(label.flags & kObjectDirty);
    }
    util::setItemTextColors(nullptr, true, true);
}

TEST_F(GuiMainMenuListTest, TheTwelfthFrameRowStops) {
    // The threadsafe style runs the test again in a child process for the death statement. The
    // child is the one that dies, so the parent's list still holds its 11 rows and is deleted as
    // usual.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* frames = new GuiMainMenuFrameList(1);
    for (int i = 0; i < 11; ++i) frames->addItem("row", i);
    EXPECT_EQ(frames->count(), 11);
    EXPECT_DEATH(frames->addItem("row", 11), "more than 11 rows");
    delete frames;
}

TEST_F(GuiMainMenuListTest, BigFontGrowsTheCursorRowAndSqueezesWideText) {
    const GuiFont& font = manager->getFont(3);
    const std::int32_t unit = GuiFont::textWidth(font, 0, "W", false, 0);
    ASSERT_GT(unit, 0);
    // Enough letters to pass 500 units whatever the advance: at 10 per letter, 500 / 10 + 1 = 51
    // letters measure 510.
    const std::string wide(std::size_t(500 / unit + 1), 'W');

    manager->setLargeFont(false);
    {
        GuiMainMenuList* list = listWith(2, 1, 0);
        // 300 ms is far longer than the full growth takes with the big font, so a scale still at 1
        // means no growth and not a slow one.
        run(list, 300.0f);
        EXPECT_FLOAT_EQ(list->itemScale(0), 1.0f) << "no growth without the big font";
        EXPECT_FLOAT_EQ(list->itemFrame(0)->scaleX, 1.0f);
        delete list;
    }
    manager->setLargeFont(true);
    GuiMainMenuList* list = new GuiMainMenuList(1);
    list->maxTextWidth = 318.0f;
    list->addItem(wide.c_str(), 0);
    list->addItem("short", 1);
    list->setCursor(0);
    // Growth is linear at 4/3 per 500 ms: 62.5 ms adds 0.1667, giving 1.1667. The added third is
    // complete after 125 ms, so the further 100 ms below runs into the cap.
    run(list, 62.5f, 0.5f);
    EXPECT_NEAR(list->itemScale(0), 1.0f + 62.5f / 500.0f * 1.3333334f, 1e-4f);
    run(list, 100.0f, 0.5f);
    EXPECT_FLOAT_EQ(list->itemScale(0), kMenuRowGrowth) << "4/3 is the end";
    EXPECT_FLOAT_EQ(list->itemScale(1), 1.0f);
    // The visible width multiplies the measured text by the row's growth and by the text's own
    // scale, so the squeeze has to allow for the growth: 510 * 4/3 = 680 needs a text scale of 318
    // / 680, about 0.468.
    const float onScreen = float(list->textWidth(0)) * list->itemScale(0) * list->itemText(0)->scaleX;
    // Guards the test itself: at the plain big-font scale the text would be wider than 318 even
    // before growing, so a squeeze is really needed.
    EXPECT_GT(float(list->textWidth(0)) * 0.64285713f, 318.0f);
    EXPECT_NEAR(onScreen, 318.0f, 0.01f) << "the text is squeezed to maxTextWidth";
    EXPECT_FLOAT_EQ(list->itemText(1)->scaleX, GuiMainMenuList::kBigFontScale);

    // A shown cursor frame stops the growth: the row shrinks and the frame keeps its size.
    list->animate(2, 0.0f);
    ASSERT_NE(list->cursorFrame(), nullptr);
    list->update(10.0f);
    const float s = list->itemScale(0);
    EXPECT_LT(s, kMenuRowGrowth);
    // The marker's scale is the reciprocal of the row's, which cancels the row's growth: a row at
    // 1.25 gives a marker at 0.8.
    EXPECT_NEAR(list->cursorFrame()->scaleX * s, 1.0f, 1e-5f);
    delete list;
    manager->setLargeFont(false);
}

TEST_F(GuiMainMenuListTest, TheFrameListGrowsTallOnlyWhenOpen) {
    manager->setLargeFont(true);
    auto* frames = new GuiMainMenuFrameList(1);
    for (int i = 0; i < 3; ++i) frames->addItem("row", i);
    frames->setCursor(1);
    // Longer than the 125 ms full growth takes, so the scale has settled at its end before it is
    // compared; the later waits of 200 ms rely on the same margin.
    run(frames, 200.0f);
    EXPECT_FLOAT_EQ(frames->itemScale(1), kMenuRowGrowth);
    EXPECT_FLOAT_EQ(frames->itemFrame(1)->scaleX, 1.0f) << "it grows in height only";
    EXPECT_FLOAT_EQ(frames->itemFrame(1)->scaleY, kMenuRowGrowth);
    EXPECT_EQ(frames->getLastChild(), frames->itemFrame(1)) << "the growing row draws over the others";
    // Collapsed with its cursor frame the row shrinks back; bit 31 keeps a row growing under a
    // cursor frame only while the list is open.
    frames->countWord |= GuiMainMenuFrameList::kGrowWithCursorFrame;
    frames->animate(2, 0.0f);
    run(frames, 200.0f);
    EXPECT_FLOAT_EQ(frames->itemScale(1), 1.0f);
    EXPECT_EQ(frames->count(), 3) << "bit 31 is not counted";
    frames->animate(1, 0.0f);
    // Shown by hand after the expand, so that the open list has a cursor frame and bit 31 decides
    // whether the row may grow under it.
    frames->showCursorFrame();
    run(frames, 200.0f);
    EXPECT_FLOAT_EQ(frames->itemScale(1), kMenuRowGrowth);
    // The mode is read without an update, so it changes at the call. The text list's slide out
    // keeps its mode at 1 instead.
    frames->animate(0, 0.0f);
    EXPECT_EQ(frames->mode(), 0) << "the frame list's slide out parks it";
    delete frames;
    manager->setLargeFont(false);
}

}  // namespace
}  // namespace vireo::gui::test
