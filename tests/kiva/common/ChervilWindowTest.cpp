// The debug UI toolkit's layout managers and its window with the title text.
#include "ChervilFixture.h"

#include <kiva/util/chervil/Layout.h>
#include <kiva/util/chervil/Window.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace chervil_test {
namespace {

// A box of a fixed size that may ask to be stretched.
class Box : public ch::Component {
public:
    // Width and height are the size a layout starts from; region matters to the border layout, and
    // fills to a layout that can stretch a child's height.
    Box(std::int32_t w, std::int32_t h, std::int32_t where = ch::kCentre, bool fills = false) : fills(fills) {
        width = w;
        height = h;
        region = where;
    }
    bool FillsHeight() override { return fills; }
    bool fills;
};

// The defaulted comparison and the stream operator below let one EXPECT_EQ check all four numbers
// and print both places when they differ.
struct Place {
    std::int32_t x, y, w, h;
    bool operator==(const Place&) const = default;
};
Place Of(const ch::Component& c) { return {c.x, c.y, c.width, c.height}; }
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << '(' << p.x << ", " << p.y << ") " << p.w << " x " << p.h;
}

// Each case builds its own panel and boxes, sets a layout and runs Update, which does the placing.
// The expected numbers can be worked out by hand from the sizes and the gap.
TEST(ChervilLayout, TheLayoutsPlaceAsTheirFiguresSay) {
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a row with gap 2 of 10 x 5 and 20 x 8",
         [] {
             ch::Panel panel;
             Box a(10, 5), b(20, 8);
             panel.Add(&a);
             panel.Add(&b);
             // The gap also runs round the outside: the width is 2 + 10 + 2 + 20 + 2 = 38, and the
             // height is the tallest child plus two gaps, 8 + 4 = 12.
             panel.SetLayout(ch::BoxLayout(0, 2));
             EXPECT_TRUE(panel.FillsHeight());
             EXPECT_FALSE(panel.FillsWidth());
             panel.Update();
             EXPECT_EQ((Place{2, 2, 10, 5}), Of(a));
             EXPECT_EQ((Place{14, 2, 20, 8}), Of(b));
             EXPECT_EQ(38, panel.width);
             EXPECT_EQ(12, panel.height);
         }},
        {"in a panel 40 high a filling child stretches to 36, and the panel follows it next update",
         [] {
             ch::Panel panel;
             Box a(10, 5, ch::kCentre, true), b(20, 8);
             panel.Add(&a);
             panel.Add(&b);
             // The filling child gets the panel's height less a gap above and below, 40 - 4 = 36.
             panel.SetSize(0, 40);
             panel.SetLayout(ch::BoxLayout(0, 2));
             panel.Update();
             EXPECT_EQ(36, a.height);
             EXPECT_EQ(8, b.height);
             // The panel's new size comes from the heights before the stretch, 8 + 4 = 12. On the
             // next update the first box already measures 36, which gives 36 + 4 = 40.
             EXPECT_EQ((Place{0, 0, 38, 12}), Of(panel));
             panel.Update();
             EXPECT_EQ((Place{0, 0, 38, 40}), Of(panel));
         }},
        {"a column exchanges the axes",
         [] {
             ch::Panel panel;
             Box a(10, 5), b(20, 8);
             panel.Add(&a);
             panel.Add(&b);
             // The second box starts at 2 + 5 + 2 = 9, and the panel ends at 9 + 8 + 2 = 21 high
             // and 20 + 4 = 24 wide.
             panel.SetLayout(ch::BoxLayout(1, 2));
             panel.Update();
             EXPECT_EQ((Place{2, 2, 10, 5}), Of(a));
             EXPECT_EQ((Place{2, 9, 20, 8}), Of(b));
             EXPECT_EQ((Place{0, 0, 24, 21}), Of(panel));
         }},
        {"an axis of 2 places nothing and makes the target 2g x 2g",
         [] {
             ch::Panel panel;
             Box a(10, 5);
             // A start away from the origin shows that the box is left where it was.
             a.x = a.y = 7;
             panel.Add(&a);
             panel.SetLayout(ch::BoxLayout(2, 3));
             panel.Update();
             EXPECT_EQ((Place{7, 7, 10, 5}), Of(a));
             EXPECT_EQ((Place{0, 0, 6, 6}), Of(panel));
         }},
        {"a border with north, west and centre in 100 x 50",
         [] {
             ch::Panel panel;
             // North keeps its height of 10 and takes the full width, west keeps its width of 20
             // in the 40 rows below, and the centre gets the remaining 80 x 40 whatever its own
             // size.
             Box north(5, 10, ch::kNorth), west(20, 5, ch::kWest), centre(1, 1, ch::kCentre);
             panel.Add(&north);
             panel.Add(&west);
             panel.Add(&centre);
             panel.SetSize(100, 50);
             panel.SetLayout(ch::BorderLayout(0));
             panel.Update();
             EXPECT_EQ((Place{0, 0, 100, 10}), Of(north));
             EXPECT_EQ((Place{0, 10, 20, 40}), Of(west));
             EXPECT_EQ((Place{20, 10, 80, 40}), Of(centre));
             EXPECT_EQ((Place{0, 0, 100, 50}), Of(panel));
         }},
        {"two centre children split the middle; an odd height truncates",
         [] {
             ch::Panel panel;
             // The centre boxes are added first, yet the edges still take their space before them.
             // The middle is 31 - 6 = 25 high and 60 - 7 = 53 wide, and 25 / 2 gives 12 each with
             // one row left over.
             Box first(1, 1), second(1, 1), south(5, 6, ch::kSouth), east(7, 5, ch::kEast);
             panel.Add(&first);
             panel.Add(&second);
             panel.Add(&south);
             panel.Add(&east);
             panel.SetSize(60, 31);
             panel.SetLayout(ch::BorderLayout(0));
             panel.Update();
             EXPECT_EQ((Place{0, 0, 53, 12}), Of(first));  // middle 25 high
             EXPECT_EQ((Place{0, 12, 53, 12}), Of(second));
             EXPECT_EQ((Place{0, 25, 60, 6}), Of(south));
             EXPECT_EQ((Place{53, 0, 7, 25}), Of(east));
         }},
        {"a flow with gap 2 in 50 breaks its third child to a new row",
         [] {
             ch::Panel panel;
             Box a(20, 10), b(20, 10), c(20, 10);
             panel.Add(&a);
             panel.Add(&b);
             panel.Add(&c);
             // The third box would start at 46 and end at 66, past the width of 50, so it goes to
             // the next row at 2 + 10 + 2 = 14. The height becomes 14 + 10 + 2 = 26.
             panel.SetSize(50, 0);
             panel.SetLayout(ch::FlowLayout(2));
             panel.Update();
             EXPECT_EQ((Place{2, 2, 20, 10}), Of(a));
             EXPECT_EQ((Place{24, 2, 20, 10}), Of(b));
             EXPECT_EQ((Place{2, 14, 20, 10}), Of(c));
             EXPECT_EQ(26, panel.height);
             EXPECT_EQ(50, panel.width);
             EXPECT_TRUE(panel.FillsWidth());  // wrapped
         }},
        {"a first child wider than the target is not moved to a new row",
         [] {
             ch::Panel panel;
             // At 2 + 80 this box passes the width of 50, but moving it down would only leave an
             // empty row above it. The box after it does break to a new row.
             Box wide(80, 10), next(10, 10);
             panel.Add(&wide);
             panel.Add(&next);
             panel.SetSize(50, 0);
             panel.SetLayout(ch::FlowLayout(2));
             panel.Update();
             EXPECT_EQ((Place{2, 2, 80, 10}), Of(wide));
             EXPECT_EQ((Place{2, 14, 10, 10}), Of(next));
         }},
        {"a panel keeps its own clone of the layout",
         [] {
             ch::Panel panel;
             // The other cases pass temporaries to SetLayout, so the panel cannot keep a pointer
             // to its argument. The clone gets the panel as target, and the original stays without
             // one.
             ch::FlowLayout flow(2);
             panel.SetLayout(flow);
             ASSERT_NE(nullptr, panel.GetLayout());
             EXPECT_NE(&flow, panel.GetLayout());
             EXPECT_EQ(&panel, panel.GetLayout()->target);
             EXPECT_EQ(nullptr, flow.target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// Codes and ids are filled together, so equal indexes belong to the same event. In the tests below
// code 6 accompanies a close.
struct Events : ch::WindowEvent {
    void OnWindowEvent(ch::Window*, std::int32_t code, std::int32_t id) override {
        codes.push_back(code);
        ids.push_back(id);
    }
    std::vector<int> codes, ids;
};

// Gives each test one 200 x 150 window at (100, 100) on the desktop. A point given to the desktop
// is therefore 100 more on both axes than the same point given to the window.
class ChervilWindowTest : public ChervilTest {
protected:
    void SetUp() override {
        // The base set-up runs first, because the desktop is used a few lines below.
        ChervilTest::SetUp();
        window = new ch::Window();
        window->x = window->y = 100;
        window->SetSize(200, 150);
        window->AddWindowListener(&events);
        ch::desktop->AddOwned(window);
    }
    static void Updates(int n) {
        for (int i = 0; i < n; ++i) ch::Update(1);
    }
    // Owned by the desktop, so the pointer is dead once an update has removed a closed window.
    ch::Window* window = nullptr;
    Events events;
};

// The close button is as wide as the bar is high and sits at its right end, 200 - 18 = 182. The
// client and body share the remaining 150 - 18 = 132 rows.
TEST_F(ChervilWindowTest, TheWindowsPartsArePlacedUnderItsTitleBar) {
    EXPECT_EQ(18, window->TitleBarHeight());
    EXPECT_EQ((Place{182, 0, 18, 18}), Of(window->closeButton));
    EXPECT_EQ((Place{0, 0, 200, 18}), Of(window->titleBar));
    EXPECT_EQ((Place{0, 18, 200, 132}), Of(window->client));
    EXPECT_EQ((Place{0, 18, 200, 132}), Of(window->body));
    EXPECT_EQ((Place{5, 3, 0, 0}), Of(window->title));
    EXPECT_FALSE(window->closeButton.focusable);
    EXPECT_STREQ("\x82\x77", window->closeButton.label.GetText());
    EXPECT_EQ(4, window->titleBar.style);
    EXPECT_EQ((ch::Colour{0x00, 0x00, 0x40, 0xB0}), window->titleBar.colour);
    EXPECT_FALSE(window->autoSize);
    // A click on the close button closes; the desktop's next update deletes the window.
    EXPECT_TRUE(ch::desktop->OnLeftButtonDown(100 + 190, 100 + 9));
    EXPECT_FALSE(window->resizing);
    EXPECT_TRUE(ch::desktop->OnLeftButtonUp(100 + 190, 100 + 9));
    EXPECT_TRUE(window->closed);
    // The close is reported after the press, code 0, and before the release, code 3.
    EXPECT_EQ(std::vector<int>({0, 6, 3}), events.codes);
    Updates(1);
    EXPECT_EQ(0, ch::desktop->GetChildCount());
}

TEST_F(ChervilWindowTest, TwoTitleBarPressesTenFramesApartCollapseAndTwoMoreExpand) {
    // A full press and release followed by ten updates, so that consecutive calls are close enough
    // to count as a pair.
    auto press = [this] {
        EXPECT_TRUE(window->OnLeftButtonDown(50, 8));
        EXPECT_TRUE(window->OnLeftButtonUp(50, 8));
        Updates(10);
    };
    press();
    EXPECT_FALSE(window->collapsed);
    EXPECT_FALSE(window->dragging);  // the release ended the drag
    press();
    EXPECT_TRUE(window->collapsed);
    EXPECT_FALSE(window->client.visible);
    EXPECT_FALSE(window->body.visible);
    // Below the collapsed title bar nothing is consumed.
    EXPECT_FALSE(window->OnLeftButtonDown(50, 60));
    // This is the window's point (50, 60) in desktop coordinates, so the desktop has to let it
    // through as well.
    EXPECT_FALSE(ch::desktop->OnLeftButtonDown(150, 160));
    // The third press starts a new pair and is not matched with the second, so the window stays
    // collapsed until the fourth.
    press();
    EXPECT_TRUE(window->collapsed);
    press();
    EXPECT_FALSE(window->collapsed);
    EXPECT_TRUE(window->client.visible);
}

TEST_F(ChervilWindowTest, DraggingTheTitleBarMovesTheWindowByThePointersDelta) {
    EXPECT_TRUE(window->OnLeftButtonDown(50, 8));
    // The window holds the capture from press to release, so the drag belongs to it for that time.
    EXPECT_EQ(window, ch::capture);
    EXPECT_TRUE(window->dragging);
    // The move is taken from these deltas, not from the point passed to OnMouseMove: 100 + 7 = 107
    // and 100 - 3 = 97.
    ch::pointerDeltaX = 7;
    ch::pointerDeltaY = -3;
    EXPECT_TRUE(window->OnMouseMove(57, 5));
    EXPECT_EQ(107, window->x);
    EXPECT_EQ(97, window->y);
    EXPECT_TRUE(window->OnLeftButtonUp(57, 5));
    EXPECT_EQ(nullptr, ch::capture);
}

// A resize moves the pressed edge and keeps the opposite one. A left edge at 50 on a window 100
// wide has its right edge at 150, so a move of +95 would leave 5; the width is held at 8 and x
// becomes 150 - 8 = 142.
TEST_F(ChervilWindowTest, EdgesResizeWithTheirShapesAndAFloorOfEight) {
    struct Case {
        const char* name;
        Place before;
        std::int32_t px, py;      // press, in the window
        // Edges are numbered clockwise from 0 at the top-left corner to 7 at the left side. Shape
        // 1 goes with the top-left and bottom-right corners, 2 with the bottom-left, 3 with top
        // and bottom, and 4 with the sides.
        std::int32_t edge, shape;  // -1: no resize
        std::int32_t dx, dy;
        Place after;
    } cases[] = {
        {"left edge of a 100-wide window at 50 by +95 leaves 8 at 142", {50, 100, 100, 150}, 2, 50, 7, 4, 95, 0, {142, 100, 8, 150}},
        {"top-left corner 2 pixels inside", {100, 100, 200, 150}, 2, 2, 0, 1, -10, -20, {90, 80, 210, 170}},
        {"top edge", {100, 100, 200, 150}, 50, 1, 1, 3, 0, 5, {100, 105, 200, 145}},
        {"right edge", {100, 100, 200, 150}, 198, 50, 3, 4, 10, 0, {100, 100, 210, 150}},
        {"bottom-right corner", {100, 100, 200, 150}, 198, 148, 4, 1, 5, 6, {100, 100, 205, 156}},
        {"bottom edge past the top", {100, 100, 200, 150}, 50, 147, 5, 3, 0, -200, {100, 100, 200, 8}},
        {"bottom-left corner", {100, 100, 200, 150}, 1, 148, 6, 2, 4, 4, {104, 100, 196, 154}},
        {"top edge past the bottom keeps the bottom", {100, 100, 200, 150}, 50, 1, 1, 3, 0, 300, {100, 242, 200, 8}},
        {"the close button never resizes", {100, 100, 200, 150}, 198, 2, -1, 0, 0, 0, {100, 100, 200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all rows, so its place and size are set anew for each.
        window->x = c.before.x;
        window->y = c.before.y;
        window->SetSize(c.before.w, c.before.h);
        // Cleared so that a shape found after the press was set by that press.
        ch::cursorShape = 0;
        // The press is consumed even in the close button row, where no resize begins.
        EXPECT_TRUE(window->OnLeftButtonDown(c.px, c.py));
        EXPECT_EQ(c.edge >= 0, window->resizing);
        if (c.edge >= 0) {
            EXPECT_EQ(c.edge, window->resizeEdge);
            EXPECT_EQ(c.shape, ch::cursorShape);
            ch::pointerDeltaX = c.dx;
            ch::pointerDeltaY = c.dy;
            EXPECT_TRUE(window->OnMouseMove(c.px + c.dx, c.py + c.dy));
        }
        // Also checked where nothing was resized; that row expects the place it started with.
        EXPECT_EQ(c.after, Of(*window));
        // The release ends the resize wherever it happens. The point (0, 0) is itself on a corner,
        // yet the shape still goes back to 0.
        EXPECT_TRUE(window->OnLeftButtonUp(0, 0));
        EXPECT_FALSE(window->resizing);
        EXPECT_EQ(0, ch::cursorShape);
        ch::capture = nullptr;
    }
    // Hovering shows the edge's shape without resizing.
    window->SetSize(200, 150);
    EXPECT_TRUE(window->OnMouseMove(198, 50));
    EXPECT_EQ(4, ch::cursorShape);
    // With the flag off, a press at the left edge that resized in the first row is still consumed
    // but starts nothing.
    window->resizable = false;
    EXPECT_TRUE(window->OnLeftButtonDown(2, 50));
    EXPECT_FALSE(window->resizing);
}

// Cancel, pad button 6, is pressed once with a button focused and once with a text focused, and
// released in between so that the second counts as a new press.
TEST_F(ChervilWindowTest, CancelClosesFromATextButNotFromAButton) {
    window->id = 9;
    ch::Button button("ok");
    ch::Text label("label");
    // The text is made focusable so that it can take the focus from the button.
    label.focusable = true;
    label.y = 30;
    window->client.Add(&button);
    window->client.Add(&label);
    button.RequestFocus();
    PadButton(6, true);
    Step();
    EXPECT_FALSE(window->closed);
    PadButton(6, false);
    Step();
    label.RequestFocus();
    PadButton(6, true);
    Step();  // closed by the pad block, then removed and deleted by the same update
    EXPECT_EQ(std::vector<int>({6}), events.codes);
    // The event carries the window's own id, set at the start of the test.
    EXPECT_EQ(std::vector<int>({9}), events.ids);
    EXPECT_EQ(0, ch::desktop->GetChildCount());
    EXPECT_EQ(nullptr, label.parent);  // the window let its borrowed controls go
    // The label is a local about to be destroyed, so the focus must not stay on it.
    ch::focus = nullptr;
    // The update deleted the window, so the fixture's pointer is cleared too.
    window = nullptr;
}

TEST_F(ChervilWindowTest, AWindowWithALayoutFollowsItsClient) {
    Box a(10, 5), b(20, 8);
    window->client.Add(&a);
    window->client.Add(&b);
    // Setting a layout turns autoSize on. The client becomes 38 x 12, as the same row did in a
    // panel, and the window adds its title bar to the height: 18 + 12 = 30.
    window->SetLayout(ch::BoxLayout(0, 2));
    EXPECT_TRUE(window->autoSize);
    Updates(1);
    EXPECT_EQ((Place{0, 18, 38, 12}), Of(window->client));
    EXPECT_EQ(38, window->width);
    EXPECT_EQ(30, window->height);
    EXPECT_TRUE(window->autoSize);
    // The close button follows the new right end, 38 - 18 = 20.
    EXPECT_EQ((Place{20, 0, 18, 18}), Of(window->closeButton));
    // The boxes are locals while the window lives on after this body, so they are taken out before
    // they are destroyed.
    window->client.Remove(&a);
    window->client.Remove(&b);
}

TEST_F(ChervilWindowTest, WithoutATitleBarAWindowNeverCollapsesOrDrags) {
    window->SetTitleBarVisible(false);
    EXPECT_EQ(0, window->TitleBarHeight());
    EXPECT_EQ((Place{0, 0, 200, 150}), Of(window->client));
    // Two presses five updates apart, closer than the ten that collapse a window with a title bar.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(window->OnLeftButtonDown(50, 8));
        EXPECT_FALSE(window->dragging);
        EXPECT_TRUE(window->OnLeftButtonUp(50, 8));
        Updates(5);
    }
    EXPECT_FALSE(window->collapsed);
    // Hiding the title bar of a collapsed window expands it.
    window->SetTitleBarVisible(true);
    // Two presses with no update between them count as a pair too, and leave the window collapsed
    // for the step that follows.
    window->OnLeftButtonDown(50, 8);
    window->OnLeftButtonUp(50, 8);
    window->OnLeftButtonDown(50, 8);
    ASSERT_TRUE(window->collapsed);
    window->SetTitleBarVisible(false);
    EXPECT_FALSE(window->collapsed);
    EXPECT_TRUE(window->client.visible);
}

TEST_F(ChervilWindowTest, TheTitleWithDecideHeldMovesTheWindowEightPixelsAnUpdate) {
    window->title.RequestFocus();
    ASSERT_EQ(&window->title, ch::focus);
    // Pad button 5 is decide. While it is held, directions move the window and leave the focus
    // alone: three updates to the right give 100 + 3 * 8 = 124.
    PadButton(5, true);
    PadButton(13, true);  // right
    Step();
    Step();
    Step();
    EXPECT_EQ(124, window->x);
    EXPECT_EQ(100, window->y);
    EXPECT_EQ(&window->title, ch::focus);  // no navigation while moving
    PadButton(13, false);
    PadButton(12, true);  // up
    Step();
    EXPECT_EQ(92, window->y);
    // Without decide the direction navigates instead.
    PadButton(5, false);
    Step();
    EXPECT_EQ(92, window->y);
}

TEST_F(ChervilWindowTest, TheFocusedTitleIsUnderlaidAndTheRightClickCanClose) {
    window->SetTitle("tool");
    window->title.RequestFocus();
    ch::SetDrawMode(ch::kDrawNone);
    // Cleared just before drawing, so the shapes searched below come from this one Draw.
    probe::clearJournal();
    ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
    ch::SetDrawMode(ch::kDrawNone);
    // The underlay is recognised by its colour and two opposite corners. It starts at the window's
    // origin plus the title's offset, 100 + 5 and 100 + 3, and is 24 x 12 for the title set above.
    bool underlay = false;
    for (const auto& s : Shapes())
        underlay = underlay || (s.size() == 4 && s[0].colour[2] == 0x40 && s[0].colour[3] == 0x60 &&
                                s[0].x == 105 && s[0].y == 103 && s[3].x == 129 && s[3].y == 115);
    EXPECT_TRUE(underlay);
    window->closeOnRightClick = true;
    EXPECT_TRUE(ch::desktop->OnRightButtonDown(150, 150));
    EXPECT_TRUE(window->closed);
    // The right press is reported first, as code 2, and the close follows it.
    EXPECT_EQ(std::vector<int>({2, 6}), events.codes);
}

}  // namespace
}  // namespace chervil_test

namespace chervil_test {
namespace {

// A window drawn on the stand-in device: its title bar, body and close button land in the
// target's pixels (read back through a PNG, as a developer would look at them).
TEST_F(ChervilWindowTest, AWindowIsDrawnIntoTheTargetsPixels) {
    window->SetTitle("debug");
    ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
    ch::SetDrawMode(ch::kDrawNone);
    // A skipped draw would leave pixels untouched, so the reason for the last one is printed here,
    // ahead of a less telling pixel mismatch.
    EXPECT_EQ(0u, probe::skippedDraws()) << probe::lastSkippedDraw();
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/chervil_png_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/window.png";
    ASSERT_TRUE(probe::writeSurfacePng(target_->levelSurface->surface, path.c_str()));
    // Outside the window, in the title bar and in the body.
    const std::string command = "convert " + path +
                                " -format '%[pixel:p{50,50}] %[pixel:p{150,108}] %[pixel:p{150,200}]' info: 2>&1";
    // Starts empty, so a command that cannot be started fails the final comparison. Error output
    // is merged into the same stream and shows up there too.
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        EXPECT_EQ(0, pclose(pipe)) << answer;
    }
    // Renaming moves the picture out of the folder, after which the remove below finds nothing.
    // The folder must be empty before rmdir can delete it.
    if (const char* keep = std::getenv("CHERVIL_KEEP_PNG")) std::rename(path.c_str(), keep);
    std::remove(path.c_str());
    rmdir(folder);
    // Nothing outside; the title bar's blue shading and the body's grey, both blended at 0xB0.
    EXPECT_EQ("srgba(0,0,0,0) srgba(10,10,54,0.47451) srgba(27,27,27,0.47451)", answer);
}

}  // namespace
}  // namespace chervil_test
