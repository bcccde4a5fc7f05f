// The debug UI toolkit's scroll bar and scroll box, driven through the input rig.
#include "ChervilFixture.h"

#include <kiva/util/chervil/ScrollBar.h>
#include <kiva/util/chervil/Window.h>

#include <functional>

namespace chervil_test {
namespace {

// A filled box drawn with this rectangle (the first and last vertex of its strip).
bool DrewBox(const std::vector<std::vector<ShapeVertex>>& shapes, std::int32_t x, std::int32_t y, std::int32_t w,
             std::int32_t h) {
    // Vertex 3 is the corner opposite vertex 0, at x + w and y + h. Strips of another length are
    // passed over before that index is used.
    for (const auto& s : shapes)
        if (s.size() == 4 && s[0].x == x && s[0].y == y && s[3].x == x + w && s[3].y == y + h) return true;
    return false;
}

class ChervilScrollTest : public ChervilTest {
protected:
    // A press and release of the left button at a screen point, one update each.
    static void Click(std::int32_t x, std::int32_t y) {
        PointAt(x, y);
        Step();
        rig::setMouseButton(0, true);
        Step();
        rig::setMouseButton(0, false);
        Step();
    }
};

// A total is the child's size plus 2, and a page is 100, or 88 when the other direction's bar
// takes 12. For 95 x 200, 202 > 100 brings the vertical bar; 97 then has to fit in 88, which
// brings the horizontal one. For 95 x 90 both totals fit in 100, so the smaller page is not used.
TEST_F(ChervilScrollTest, TheBoxShowsTheBarsItsContentNeeds) {
    struct Case {
        const char* name;
        std::int32_t childW, childH;
        bool hBar, vBar;
        std::int32_t hTotal, hPage, vTotal, vPage;
    } cases[] = {
        {"200 x 50: only the horizontal bar", 200, 50, true, false, 202, 100, 52, 88},
        {"95 x 95 fits", 95, 95, false, false, 97, 100, 97, 100},
        {"95 x 200: the vertical bar, then 97 > 88 brings the horizontal one", 95, 200, true, true, 97, 88, 202, 88},
        {"95 x 90: the vertical bar is not needed without the horizontal one", 95, 90, false, false, 97, 100, 92, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::ScrollBox box;
        Probe child;
        child.SetSize(c.childW, c.childH);
        box.content.Add(&child);
        box.Update();
        EXPECT_EQ(c.hBar, box.hBar.visible);
        EXPECT_EQ(c.vBar, box.vBar.visible);
        EXPECT_EQ(c.hTotal, box.hBar.total);
        EXPECT_EQ(c.hPage, box.hBar.page);
        EXPECT_EQ(c.vTotal, box.vBar.total);
        EXPECT_EQ(c.vPage, box.vBar.page);
        EXPECT_EQ(32, box.hBar.lineStep);
        EXPECT_EQ(32, box.vBar.lineStep);
        // The vertical bar takes its 12 from the width, the horizontal one from the height. The
        // viewport is 2 smaller than the frame, 1 for the border on each side.
        const std::int32_t vT = c.vBar ? 12 : 0, hT = c.hBar ? 12 : 0;
        EXPECT_EQ(100 - vT, box.frame.width);
        EXPECT_EQ(100 - hT, box.frame.height);
        EXPECT_EQ(98 - vT, box.viewport.width);
        EXPECT_EQ(98 - hT, box.viewport.height);
        EXPECT_EQ(100 - hT, box.hBar.y);
        EXPECT_EQ(100 - vT, box.vBar.x);
        // The child is declared after the box and so destroyed first; it leaves the content while
        // both still exist.
        box.content.Remove(&child);
    }
}

TEST_F(ChervilScrollTest, TheBoxsChildrenAndItsScrolledContent) {
    ch::ScrollBox box;
    ASSERT_EQ(4, box.GetChildCount());
    EXPECT_EQ(&box.frame, box.GetChild(0));
    EXPECT_EQ(&box.viewport, box.GetChild(1));
    EXPECT_EQ(&box.hBar, box.GetChild(2));
    EXPECT_EQ(&box.vBar, box.GetChild(3));
    EXPECT_EQ(&box.viewport, box.content.parent);
    EXPECT_EQ(32767, box.content.width);
    EXPECT_EQ(1, box.viewport.x);
    EXPECT_EQ(1, box.frame.style);
    Probe child;
    child.SetSize(300, 300);
    box.content.Add(&child);
    // The total is 300 + 2 = 302 and the page 88, as both bars show, so the update brings 500 back
    // to 214. The content then sits at the negated positions.
    box.hBar.position = 500;  // past the end: kept at total - page
    box.vBar.position = 40;
    box.Update();
    EXPECT_EQ(302 - 88, box.hBar.position);
    EXPECT_EQ(-214, box.content.x);
    EXPECT_EQ(-40, box.content.y);
    // Drawn: the content clipped to the viewport, the bars in their place.
    box.x = box.y = 100;
    ch::desktop->Add(&box);
    ch::SetDrawMode(ch::kDrawNone);
    // The journal starts empty here, so the scissor and the shapes read below come from this one
    // draw.
    probe::clearJournal();
    ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
    ch::SetDrawMode(ch::kDrawNone);
    EXPECT_EQ(1, child.draws);
    bool clipped = false;
    // 101 is the box's 100 plus the border, and 86 is 100 less 12 for a bar and 2 for the borders.
    // One matching scissor among those set is enough.
    for (const probe::Entry& e : Entries(probe::Op::SetScissorRect))
        clipped = clipped || e.rect == plat::gpu::Rect{101, 101, 101 + 86, 101 + 86};
    EXPECT_TRUE(clipped);
    // The vertical thumb: 40 of 302 over a track of 88 - 24 = 64 starts at 8 and is 18 long.
    EXPECT_TRUE(DrewBox(Shapes(), 188, 100 + 12 + 8, 12, 18));
    ch::desktop->Remove(&box);
    box.content.Remove(&child);
}

// The thumb is 50 * 88 / 200 = 22 long and the track begins after a 12-pixel arrow. At position 0
// it covers 12 to 34 along the bar, so a press at 20 grabs it and one at 80 moves a page. At
// position 120 it begins at 12 + 52 = 64; the press at 99 would page to 170 but stops at 200 - 50
// = 150.
TEST_F(ChervilScrollTest, PressesStepByLineOrPageAndStopAtTheEnds) {
    // A horizontal bar 112 x 12: the track is 88 wide; 200 units, 50 visible.
    struct Case {
        const char* name;
        std::int32_t position;
        std::int32_t along;  // press point along the bar
        // An arrow moves a bar standing alone by 1; the step of 32 is found on the bars of a
        // scroll box.
        std::int32_t after;
        bool first, second, dragging;
    } cases[] = {
        {"left arrow", 60, 3, 59, true, false, false},
        {"left arrow at 0 stays", 0, 3, 0, true, false, false},
        {"right arrow", 60, 105, 61, false, true, false},
        {"right arrow at the end stays at total - page", 150, 105, 150, false, true, false},
        {"track after the thumb moves one page", 0, 80, 50, false, false, false},
        {"track after the thumb near the end stops at total - page", 120, 99, 150, false, false, false},
        {"track before the thumb moves one page back", 150, 20, 100, false, false, false},
        {"on the thumb starts a drag", 0, 20, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::ScrollBar bar;
        bar.SetSize(112, 12);
        bar.total = 200;
        bar.page = 50;
        bar.position = c.position;
        EXPECT_FALSE(bar.OnLeftButtonDown(c.along, 5));  // not consumed, but captured
        EXPECT_EQ(&bar, ch::capture);
        EXPECT_EQ(c.after, bar.position);
        EXPECT_EQ(c.first, bar.firstArrowPressed);
        EXPECT_EQ(c.second, bar.secondArrowPressed);
        EXPECT_EQ(c.dragging, bar.draggingThumb);
        EXPECT_TRUE(bar.OnLeftButtonUp(c.along, 5));
        EXPECT_FALSE(bar.firstArrowPressed || bar.secondArrowPressed || bar.draggingThumb);
        EXPECT_EQ(nullptr, ch::capture);
        // With nothing pressed and the capture given back, a further release is not consumed.
        EXPECT_FALSE(bar.OnLeftButtonUp(c.along, 5));
    }
    // Outside the bar nothing happens.
    ch::ScrollBar bar(true);
    bar.SetSize(12, 100);
    EXPECT_FALSE(bar.OnLeftButtonDown(20, 50));
    EXPECT_EQ(nullptr, ch::capture);
}

TEST_F(ChervilScrollTest, DraggingTheThumbPastEitherEndStopsAtTheEnd) {
    ch::ScrollBar bar;
    bar.x = 100;
    bar.y = 200;
    bar.SetSize(112, 12);
    bar.total = 200;
    bar.page = 50;
    ch::desktop->Add(&bar);
    PointAt(100 + 12 + 10, 205);  // on the thumb (0..22 of the track)
    Step();
    rig::setMouseButton(0, true);
    Step();
    ASSERT_TRUE(bar.draggingThumb);
    EXPECT_EQ(10, bar.grabOffset);
    // The thumb keeps its distance of 10 to the pointer, so its start moves from 0 to 32 - 10 = 22
    // and the position to 22 * 200 / 88 = 50. The point is below the bar, but the bar holds the
    // capture and still follows it.
    PointAt(100 + 12 + 10 + 22, 260);  // a quarter of the track further: 50 units
    Step();
    EXPECT_EQ(50, bar.position);
    PointAt(900, 205);
    Step();
    EXPECT_EQ(150, bar.position);
    PointAt(5, 205);
    Step();
    EXPECT_EQ(0, bar.position);
    rig::setMouseButton(0, false);
    Step();
    EXPECT_EQ(nullptr, ch::capture);
    EXPECT_FALSE(bar.draggingThumb);
    PointAt(900, 205);  // no longer dragging
    Step();
    EXPECT_EQ(0, bar.position);
    ch::desktop->Remove(&bar);
}

// Two captures nest: the window takes it for the title bar drag, and the bar remembers the window
// on its press, restores it on the release and then forgets it. Resetting the capture to null
// instead would cut the window's drag short.
TEST_F(ChervilScrollTest, ABarGivesTheCaptureBackToTheWindowItTookItFrom) {
    ch::Window* window = new ch::Window();
    window->x = window->y = 100;
    window->SetSize(200, 150);
    ch::desktop->AddOwned(window);
    ch::ScrollBar bar;
    bar.y = 40;
    bar.SetSize(112, 12);
    window->client.Add(&bar);
    ASSERT_TRUE(window->OnLeftButtonDown(50, 8));  // the title bar: a drag
    ASSERT_EQ(window, ch::capture);
    EXPECT_FALSE(bar.OnLeftButtonDown(3, 5));
    EXPECT_EQ(&bar, ch::capture);
    EXPECT_EQ(window, bar.savedCapture);
    EXPECT_TRUE(bar.OnLeftButtonUp(3, 5));
    EXPECT_EQ(window, ch::capture);
    EXPECT_EQ(nullptr, bar.savedCapture);
    window->client.Remove(&bar);
    ch::capture = nullptr;
}

// A wheel step moves the bar by 32 against its sign, kept between 0 and total - page. With a child
// 500 high the total is 502 and the page 100, as no horizontal bar shows, so -100 steps would ask
// for 3300 and stop at 402.
TEST_F(ChervilScrollTest, TheWheelScrollsOnlyInsideAndOnlyWithTheVerticalBar) {
    struct Case {
        const char* name;
        std::int32_t childH;
        std::int32_t px, py;  // pointer, screen
        std::int32_t steps;   // wheel steps
        std::int32_t before, after;
        bool consumed;
    } cases[] = {
        {"+1 over a box with a vertical bar scrolls 32 up", 500, 150, 150, 1, 100, 68, true},
        {"-2 scrolls 64 down", 500, 150, 150, -2, 100, 164, true},
        {"+10 stops at 0", 500, 150, 150, 10, 100, 0, true},
        {"-100 stops at total - page", 500, 150, 150, -100, 100, 502 - 100, true},
        {"without bars the wheel is consumed and nothing moves", 50, 150, 150, 1, 0, 0, true},
        {"outside the box nothing moves", 500, 300, 300, 1, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::ScrollBox box;
        box.x = box.y = 100;
        Probe child;
        child.SetSize(50, c.childH);
        box.content.Add(&child);
        ch::desktop->Add(&box);
        box.vBar.position = c.before;
        PointAt(c.px, c.py);
        // This update gives the bar its total and page before the wheel turns. The position set by
        // hand survives it, since 100 is below 402.
        Step();
        rig::turnWheel(120 * c.steps);
        mouse::updateMouse();
        // Called directly, not through Step, because the result, whether the input was consumed,
        // is checked too.
        EXPECT_EQ(c.consumed, ch::Update(1));
        EXPECT_EQ(c.after, box.vBar.position);
        // One more update places the content from the bar's new position; a child that fits stays
        // at 0.
        Step();
        EXPECT_EQ(c.childH > 98 ? -c.after : 0, box.content.y);
        ch::desktop->Remove(&box);
        box.content.Remove(&child);
    }
}

// A total set below 1 by hand is drawn and pressed as 1 (no division by zero).
TEST_F(ChervilScrollTest, AHandSetTotalOfZeroDrawsAndPresses) {
    // Either total counts as 1, so total - page is 0 and the position cannot move. The thumb
    // starts at 50 + 12 = 62 and is 76 long, so the press at 50 along the bar lands on it, and
    // dragging on to 90 changes nothing.
    for (std::int32_t total : {0, -5}) {
        SCOPED_TRACE(total);
        ch::ScrollBar bar(true);
        bar.x = bar.y = 50;
        bar.SetSize(12, 100);
        bar.total = total;
        bar.page = 1;
        ch::desktop->Add(&bar);
        ch::SetDrawMode(ch::kDrawNone);
        probe::clearJournal();
        ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
        ch::SetDrawMode(ch::kDrawNone);
        // The thumb: one unit of one over the 76-pixel track fills it.
        EXPECT_TRUE(DrewBox(Shapes(), 50, 62, 12, 76));
        EXPECT_FALSE(bar.OnLeftButtonDown(5, 50));
        EXPECT_EQ(0, bar.position);
        EXPECT_TRUE(bar.OnMouseMove(5, 90));
        EXPECT_EQ(0, bar.position);
        EXPECT_TRUE(bar.OnLeftButtonUp(5, 90));
        ch::desktop->Remove(&bar);
    }
}

}  // namespace
}  // namespace chervil_test
