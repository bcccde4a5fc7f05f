// The debug UI toolkit's tree view and its nodes, driven through the input rig.
#include "ChervilFixture.h"

#include <kiva/util/chervil/TreeView.h>

#include <string>

namespace chervil_test {
namespace {

// Counts its hooks and its instances.
class Node : public ch::TreeNode {
public:
    // The count covers nodes on the heap and on the stack alike, so a test can see whether the
    // view deleted what it owned.
    explicit Node(const char* label) : ch::TreeNode(label) { ++alive; }
    ~Node() override { --alive; }
    void OnActivate() override { ++activations; }
    void OnExpand() override { ++expansions; }
    inline static int alive = 0;
    int activations = 0, expansions = 0;
};

struct Point {
    std::int32_t x, y;
    // The comparison lets EXPECT_EQ check both coordinates at once, and the stream operator below
    // makes a failure print them as numbers.
    bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << '(' << p.x << ", " << p.y << ')'; }

// Looks for a shape of four vertices whose first is the top left corner and whose last is the
// bottom right. The colour may shade between them: for 0x20, which is 32, the first needs at least
// 32 * 9 / 10 = 28 and the last at most 32.
bool DrewBox(const std::vector<std::vector<ShapeVertex>>& shapes, std::int32_t x, std::int32_t y, std::int32_t w,
             std::int32_t h, std::uint8_t blue) {
    for (const auto& s : shapes)
        if (s.size() == 4 && s[0].x == x && s[0].y == y && s[3].x == x + w && s[3].y == y + h &&
            s[3].colour[2] <= blue && s[0].colour[2] >= blue * 9 / 10)
            return true;
    return false;
}

// Gives each test a view of 200 by 200 at (100, 100) with three roots, the middle one open with
// two children, so five lines are laid out.
class ChervilTreeViewTest : public ChervilTest {
protected:
    void SetUp() override {
        ChervilTest::SetUp();
        view = new ch::TreeView();
        view->x = view->y = 100;
        view->SetSize(200, 200);
        ch::desktop->AddOwned(view);
        a = new Node("alpha");
        b = new Node("beta");
        c = new Node("gamma");
        b1 = new Node("b-one");
        b2 = new Node("b-two");
        // The children join their parent before it joins the view, so the view has to be handed
        // down to them when the root is appended.
        ASSERT_TRUE(b->children.Append(b1));
        ASSERT_TRUE(b->children.Append(b2));
        ASSERT_TRUE(view->roots.Append(a));
        ASSERT_TRUE(view->roots.Append(b));
        ASSERT_TRUE(view->roots.Append(c));
        // The bit is set directly, which opens the node without a call to OnExpand. The step after
        // it does the layout that the tests read.
        b->flags |= ch::kNodeExpanded;
        Step();
    }
    void TearDown() override {
        // The base goes first because it takes down the desktop, and with it the view and its
        // nodes; only then can the count be zero. The count is shared by all tests, so it is reset
        // lest one leak fail the following ones.
        ChervilTest::TearDown();
        EXPECT_EQ(0, Node::alive);
        Node::alive = 0;
    }
    static void Press(bool down) {
        rig::setMouseButton(0, down);
        Step();
    }
    // The screen point on a node's text.
    Point OnText(const ch::TreeNode* n) const { return {view->x + n->x + 3, view->y + n->y + 4}; }

    ch::TreeView* view = nullptr;
    Node *a = nullptr, *b = nullptr, *c = nullptr, *b1 = nullptr, *b2 = nullptr;
};

TEST_F(ChervilTreeViewTest, NodesLayOutTwelveApartAndIndentedTwelveALevel) {
    EXPECT_EQ((Point{12, 0}), (Point{a->x, a->y}));
    EXPECT_EQ((Point{12, 12}), (Point{b->x, b->y}));
    EXPECT_EQ((Point{24, 24}), (Point{b1->x, b1->y}));
    EXPECT_EQ((Point{24, 36}), (Point{b2->x, b2->y}));
    EXPECT_EQ((Point{12, 48}), (Point{c->x, c->y}));
    EXPECT_EQ(60, view->contentHeight);
    // The widest line is a child: an indent of 24 and five characters of 6 pixels. A root of the
    // same length reaches only 12 + 30 = 42.
    EXPECT_EQ(24 + 30, view->contentWidth);
    EXPECT_FALSE(view->vBar.visible);
    EXPECT_FALSE(view->hBar.visible);
    // Collapsed, the children take no room.
    b->flags = 0;
    Step();
    EXPECT_EQ(36, view->contentHeight);
    EXPECT_EQ((Point{12, 24}), (Point{c->x, c->y}));
}

TEST_F(ChervilTreeViewTest, TheBarsShowWhenTheTreeDoesNotFit) {
    struct Case {
        const char* name;
        std::int32_t w, h;
        const char* longLabel;  // b2's text
        bool vBar, hBar;
        // What is left for the content after a visible bar has taken its 12 pixels. One bar can
        // bring on the other: 102 in a width of 90 needs the horizontal one, which cuts 70 to 58,
        // and the 60 of content then need the vertical one, which cuts 90 to 78.
        std::int32_t vPage, hPage;
    } cases[] = {
        {"60 high in 50: the vertical bar", 100, 50, "b-two", true, false, 50, 88},
        {"and a line to 102 passes 88: the horizontal one too", 100, 50, "b-two-longer!", true, true, 38, 88},
        {"a line to 84 stays inside 88", 100, 50, "b-two-long", true, false, 50, 88},
        {"wide only: the horizontal bar, and 60 passes 70 - 12", 90, 70, "b-two-longer!", true, true, 58, 78},
        {"wide only in 80 high: no vertical bar", 90, 80, "b-two-longer!", false, true, 68, 90},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        b2->SetText(cs.longLabel);
        view->SetSize(cs.w, cs.h);
        Step();
        EXPECT_EQ(cs.vBar, view->vBar.visible);
        EXPECT_EQ(cs.hBar, view->hBar.visible);
        EXPECT_EQ(cs.vPage, view->vBar.page);
        // The totals and pages are kept up even for a bar that is hidden.
        EXPECT_EQ(60, view->vBar.total);
        EXPECT_EQ(cs.hPage, view->hBar.page);
        EXPECT_EQ(view->contentWidth, view->hBar.total);
        EXPECT_EQ(cs.vPage, view->vBar.height);
        EXPECT_EQ(12, view->vBar.width);
        // A hidden vertical bar is parked at the view's right edge, just outside it.
        EXPECT_EQ(cs.w - (cs.vBar ? 12 : 0), view->vBar.x);
        EXPECT_EQ(cs.w, view->frame.width);
    }
    // A scrolled position past the end comes back when the tree shrinks.
    view->SetSize(100, 50);
    // The last case left the long label in place, so the horizontal bar shows and the page is 50 -
    // 12 = 38. Positions up to 60 - 38 = 22 are valid, and 10 stays.
    view->vBar.position = 10;
    Step();
    EXPECT_EQ(10, view->vBar.position);
    b->flags = 0;
    view->SetSize(100, 30);
    Step();
    // Three lines make 36 and the short labels need no horizontal bar, so the furthest position is
    // 36 - 30 = 6.
    EXPECT_EQ(6, view->vBar.position);
}

TEST_F(ChervilTreeViewTest, ADrawnTreeShowsBoxesSignsTheSelectionAndTheTexts) {
    view->Select(b1);
    ch::SetDrawMode(ch::kDrawNone);
    probe::clearJournal();
    ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
    ch::SetDrawMode(ch::kDrawNone);
    const auto shapes = Shapes();
    // Only beta has children: its box at (x - 11, y + 1), 10 x 10.
    EXPECT_TRUE(DrewBox(shapes, 100 + 12 - 11, 100 + 12 + 1, 10, 10, 0x20));
    EXPECT_FALSE(DrewBox(shapes, 100 + 12 - 11, 100 + 0 + 1, 10, 10, 0x20));
    EXPECT_TRUE(DrewBox(shapes, 100 + 24, 100 + 24, 30, 12, 0xC0));  // the selection bar
    // The sign and the five texts: "-" centred in the 12 x 12 cell at (100, 112).
    std::vector<std::int16_t> xs;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::DrawUser || e.stride != 12) continue;
        // A vertex has 12 bytes and a character six vertices, so each round reads the x of one
        // character's first vertex. It is copied out because the bytes need not be aligned for a
        // 16-bit read.
        for (std::size_t at = 0; at + 12 <= e.vertices.size(); at += 12 * 6) {
            std::int16_t x;
            std::memcpy(&x, e.vertices.data() + at, 2);
            xs.push_back(x);
        }
    }
    EXPECT_NE(xs.end(), std::find(xs.begin(), xs.end(), 100 + 3));
    // One character for the sign, then the lengths of the five labels, 25 in all. A sign drawn for
    // a leaf would raise the count.
    EXPECT_EQ(1u + 5 + 4 + 5 + 5 + 5, xs.size());
}

TEST_F(ChervilTreeViewTest, AClickLeftOfATextTogglesItsNodeEvenAsALeaf) {
    // Six pixels left of the text is the middle of the 12 pixel cell that holds the box when there
    // is one.
    const Point leaf{view->x + a->x - 6, view->y + a->y + 6};
    PointAt(leaf.x, leaf.y);
    Step();
    Press(true);
    Press(false);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(1, a->expansions);
    EXPECT_EQ(nullptr, ch::capture);
    // The pointer does not move, so the wait has to outlast the double click time of 20 frames.
    for (int i = 0; i < 25; ++i) Step();
    Press(true);
    Press(false);
    EXPECT_FALSE(a->IsExpanded());
    // Closing a node does not call OnExpand, so the count stays at 1.
    EXPECT_EQ(1, a->expansions);
    // Beta's box collapses it: its children leave the layout.
    PointAt(view->x + b->x - 6, view->y + b->y + 6);
    Step();
    Press(true);
    Press(false);
    EXPECT_FALSE(b->IsExpanded());
    EXPECT_EQ(36, view->contentHeight);
}

TEST_F(ChervilTreeViewTest, PressAndReleaseSelectAndADoubleClickWithoutMotionActivates) {
    struct Case {
        const char* name;
        bool moveBetween;
        int activations;
    } cases[] = {{"without motion", false, 1}, {"with motion between the clicks", true, 0}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // The wait keeps the first press of a case from pairing with the last press of the case
        // before.
        for (int i = 0; i < 25; ++i) Step();
        c->activations = 0;
        const Point p = OnText(c);
        PointAt(p.x, p.y);
        Step();
        Press(true);
        // The press only remembers the node and takes the capture; the selection changes on the
        // release, if that comes over the same node.
        EXPECT_EQ(c, view->pressedNode);
        EXPECT_EQ(view, ch::capture);
        Press(false);
        EXPECT_EQ(c, view->selectedNode);
        EXPECT_TRUE(c->IsSelected());
        EXPECT_EQ(nullptr, ch::capture);
        if (cs.moveBetween) {
            PointAt(p.x + 1, p.y);
            Step();
        }
        Press(true);
        // The activation comes with the second press and does not wait for its release.
        EXPECT_EQ(cs.activations, c->activations);
        Press(false);
    }
    // Another node's selection clears the first's bit.
    const Point p = OnText(a);
    PointAt(p.x, p.y);
    Step();
    Press(true);
    Press(false);
    EXPECT_EQ(a, view->selectedNode);
    EXPECT_FALSE(c->IsSelected());
    // Pressed on one text and released on another: no selection.
    for (int i = 0; i < 25; ++i) Step();
    PointAt(p.x + 1, p.y);  // the motion forgets the last pressed node
    Step();
    const Point q = OnText(b1);
    Press(true);
    ASSERT_EQ(a, view->pressedNode);
    // The release goes straight to the view, in the view's own coordinates, so the rig still holds
    // its button down until the last line of the test.
    view->OnLeftButtonUp(q.x - view->x, q.y - view->y);
    EXPECT_EQ(nullptr, view->pressedNode);
    EXPECT_EQ(a, view->selectedNode);
    // Outside the frame the press is not consumed.
    EXPECT_FALSE(view->OnLeftButtonDown(201, 50));
    Press(false);
}

TEST_F(ChervilTreeViewTest, InsertLinksBothNeighboursAndRemoveRelinksThem) {
    Node* mid = new Node("mid");
    ASSERT_TRUE(view->roots.Insert(1, mid));
    EXPECT_EQ(a, mid->previous);
    EXPECT_EQ(b, mid->next);
    EXPECT_EQ(mid, a->next);
    EXPECT_EQ(mid, b->previous);
    EXPECT_EQ(view, mid->view);
    // A root has the view but no parent, which is how it differs from a child node.
    EXPECT_EQ(nullptr, mid->parent);
    EXPECT_EQ(mid, view->roots.At(1));
    view->roots.Remove(mid);
    EXPECT_EQ(b, a->next);
    EXPECT_EQ(a, b->previous);
    EXPECT_EQ(3, view->roots.Count());
    // Remove deletes the node as well: six were alive with it, and the five from the set-up
    // remain.
    EXPECT_EQ(5, Node::alive);
    // Not in the list: nothing.
    Node stranger("x");
    // The stranger lives on the stack, so a Remove that deleted without finding it in the list
    // would free memory that was never allocated.
    view->roots.Remove(&stranger);
    EXPECT_EQ(3, view->roots.Count());
    // Ends and a clamped index.
    Node* first = new Node("first");
    Node* last = new Node("last");
    // An index below zero counts as the front and one past the end as the back.
    ASSERT_TRUE(view->roots.Insert(-3, first));
    ASSERT_TRUE(view->roots.Insert(99, last));
    EXPECT_EQ(nullptr, first->previous);
    EXPECT_EQ(a, first->next);
    EXPECT_EQ(c, last->previous);
    EXPECT_EQ(nullptr, last->next);
    EXPECT_EQ(b, b1->parent);
    EXPECT_EQ(view, b1->view);
}

TEST_F(ChervilTreeViewTest, ANodeWithChildrenInsertedIntoAViewGivesItToEveryDescendant) {
    Node* top = new Node("top");
    Node* child = new Node("child");
    Node* grandchild = new Node("grandchild");
    // The branch is built from the bottom up outside any view, so the parents are set while the
    // view pointers are still null.
    ASSERT_TRUE(child->children.Append(grandchild));
    ASSERT_TRUE(top->children.Append(child));
    EXPECT_EQ(nullptr, grandchild->view);
    EXPECT_EQ(child, grandchild->parent);
    // One append to a node already in the view has to reach all three levels of the branch.
    ASSERT_TRUE(b1->children.Append(top));
    EXPECT_EQ(view, top->view);
    EXPECT_EQ(view, child->view);
    EXPECT_EQ(view, grandchild->view);
    EXPECT_EQ(b1, top->parent);
}

// Deleting nodes that the view points at as selected or pressed leaves it pointing at
// nothing (run under the address sanitizer, a freed node written to is reported).
TEST_F(ChervilTreeViewTest, RemovedNodesLeaveNoSelectionOrPressedNodeBehind) {
    view->Select(b1);
    // The removed node is not the selected one but its parent, so the view must also forget
    // pointers to nodes deeper in the branch.
    view->roots.Remove(b);  // b1 goes with its parent
    EXPECT_EQ(nullptr, view->selectedNode);
    view->Select(c);
    EXPECT_TRUE(c->IsSelected());
    // A pressed node removed before the release: the capture is given back too.
    Step();
    const Point p = OnText(a);
    PointAt(p.x, p.y);
    Step();
    Press(true);
    ASSERT_EQ(a, view->pressedNode);
    ASSERT_EQ(view, ch::capture);
    // The button is still down here, so the view loses its pressed node between a press and its
    // release, and no release over that node can follow to give the capture back.
    view->roots.RemoveAll();
    EXPECT_EQ(nullptr, view->pressedNode);
    EXPECT_EQ(nullptr, view->selectedNode);
    EXPECT_EQ(nullptr, ch::capture);
    // The release now reaches an empty tree, and clearing the selection after it must work with
    // nothing selected.
    Press(false);
    view->Select(nullptr);
    EXPECT_EQ(0, Node::alive);
}

}  // namespace
}  // namespace chervil_test
