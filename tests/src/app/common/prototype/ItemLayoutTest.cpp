// Placement, fitting, scrolling, the focus pulse and the label's brightness, with the figures
// a window of the demo menus has.
#include "KitFixture.h"

#include <app/common/prototype/Items.h>

#include <plat/os/Clock.h>

namespace vireo::PrototypeMenu::test {
namespace {

using LayoutTest = KitTest;

// The returned point has anchor, parent, content offset and position already worked in, unlike the
// raw position field.
Vector at(const Item* item) {
    Vector p;
    item->getAbsoluteRect(p);
    return p;
}

TEST_F(LayoutTest, Placement) {
    Window* w = createWindow("w", true);
    w->size = Vector(200.0f, 100.0f, 0.0f, 1.0f);
    // Anchor 4 centres the window. The figures fit a screen of 1280 by 720: (1280 - 200) / 2 = 540
    // and (720 - 100) / 2 = 310.
    w->anchor = 4;
    EXPECT_EQ(at(w).x, 540.0f);
    EXPECT_EQ(at(w).y, 310.0f);
    w->position = Vector(5.0f, -10.0f, 0.0f, 1.0f);
    EXPECT_EQ(at(w).x, 545.0f) << "plus its position";
    EXPECT_EQ(at(w).y, 300.0f);

    // A parent at (100, 50) with content offset (0, 7).
    Item* parent = make(kKindGroup, nullptr, 100, 50, 200, 80);
    parent->contentOffset = Vector(0.0f, 7.0f, 0.0f, 1.0f);
    // Anchors count row by row through a three by three grid, and -1 acts as 0. The near place is
    // (100, 50 + 7) = (100, 57). The far place is (200 - 30, 80 - 10) = (170, 70), with the
    // parent's own position left out. Anchor 4 is the midpoint of the two, (135, 63.5).
    struct Case {
        const char* what;
        std::int32_t anchor, mode;
        float x, y;
    } cases[] = {
        {"anchor 0", 0, 0, 100, 57},
        {"anchor -1", -1, 0, 100, 57},
        {"anchor 2: the far edge is the parent's width itself", 2, 0, 200 - 30, 57},
        {"anchor 8", 8, 0, 170, 80 - 10},
        {"anchor 4", 4, 0, (100 + 200 - 30) / 2.0f, (57 + 80 - 10) / 2.0f},
    };
    for (const Case& c : cases) {
        Item* child = make(kKindButton, parent, 0, 0, 30, 10);
        child->anchor = std::int8_t(c.anchor);
        child->relativeMode = std::int8_t(c.mode);
        EXPECT_EQ(at(child).x, c.x) << c.what;
        EXPECT_EQ(at(child).y, c.y) << c.what;
        // The item's own position is added after the anchor has been resolved, so each expected x
        // moves by exactly 3.
        child->position = Vector(3.0f, 4.0f, 0.0f, 1.0f);
        EXPECT_EQ(at(child).x, c.x + 3.0f) << c.what;
        // Taking the child out ends it, so no delete follows and the next case begins with an
        // empty parent.
        parent->removeChild(child);
    }

    // Beside another item: mode 2 puts the item outside in x.
    Item* ref = make(kKindButton, nullptr, 300, 200, 50, 20);
    Item* beside = make(kKindButton, nullptr, 0, 0, 30, 10);
    // The reference is kept as an id and looked up when the place is computed, so deleting the
    // other item leaves no dangling pointer behind.
    beside->relativeTo = ref->id;
    beside->relativeMode = 2;
    // The reference spans x 300 to 350. Anchor 2 starts at 350; anchor 0 ends at 300, so it starts
    // at 300 - 30 = 270. In this mode y still lines up with the reference's top.
    beside->anchor = 2;
    EXPECT_EQ(at(beside).x, 350.0f) << "left edge on the reference's right edge";
    beside->anchor = 0;
    EXPECT_EQ(at(beside).x, 270.0f) << "right edge on the reference's left edge";
    EXPECT_EQ(at(beside).y, 200.0f);
    delete ref;
    EXPECT_EQ(at(beside).x, 0.0f) << "a dead reference falls back to the screen";
    delete beside;
    delete parent;
}

TEST_F(LayoutTest, FittingToContent) {
    Window* w = createWindow("fit", true);
    w->size = Vector(120.0f, 50.0f, 0.0f, 1.0f);
    make(kKindButton, w, 100, 70, 50, 20);  // reaches (150, 90)
    Item* stretch = make(kKindButton, w, 0, 0, 100, 16);
    stretch->flags |= ItemFlags::StretchWidth;
    // Far larger than the rest, so counting this hidden child would show at once in the fitted
    // size.
    Item* hidden = make(kKindButton, w, 0, 0, 400, 400);
    hidden->hide();
    w->fitToContent();
    // The visible content reaches (150, 90) and fitting adds 2 on each axis. The stretching button
    // then takes the new width less 20, 152 - 20 = 132, and keeps its height.
    EXPECT_EQ(w->size.x, 152.0f);
    EXPECT_EQ(w->size.y, 92.0f);
    EXPECT_EQ(stretch->size.x, 132.0f);
    EXPECT_EQ(stretch->size.y, 16.0f);

    // A hidden grandchild inside a visible child counts.
    Window* v = createWindow("grand", true);
    Item* child = make(kKindItem, v, 0, 0, 10, 10);
    Item* grand = make(kKindButton, child, 0, 0, 300, 40);
    // Hiding is tested for direct children but not below them, so the grandchild's right edge at
    // 300 gives a width of 300 + 2.
    grand->hide();
    v->fitToContent();
    EXPECT_EQ(v->size.x, 302.0f);

    Window* empty = createWindow("empty", true);
    empty->fitToContent();
    EXPECT_EQ(empty->size.x, 124.0f) << "no visible child: the size stays";
}

TEST_F(LayoutTest, ScrollRange) {
    Item* group = make(kKindGroupWithScrollBar, nullptr, 0, 0, 124, 100);
    make(kKindButton, group, 0, 4, 100, 16);
    make(kKindButton, group, 0, 110, 100, 20);  // spans y 4..130
    // The content height is measured from the topmost child to the lowest, 130 - 4 = 126, which
    // exceeds the group's 100. Across, the children reach 100 of 124, so no horizontal scrolling
    // is needed.
    group->updateScrollRange();
    EXPECT_TRUE(group->hasFlag(ItemFlags::NeedsVerticalScroll));
    EXPECT_FALSE(group->hasFlag(ItemFlags::NeedsHorizontalScroll));
    EXPECT_EQ(group->contentExtent.y, 126.0f);
    EXPECT_EQ(group->contentOffset.y, 7.0f);
    const Vector before = group->contentOffset;
    // Starting from offset 0, the first child at 4 to 20 lies within the view of 100, so showing
    // it must not move anything.
    group->contentOffset.y = 0.0f;
    group->scrollToShow(group->getFirstChild(), -1);
    EXPECT_EQ(group->contentOffset.y, 0.0f) << "already visible: unchanged";
    // A negative offset moves the content up. The last child ends at 130 and gets a margin of 2,
    // so the offset becomes 100 - 132 = -32.
    group->scrollToShow(group->getLastChild(), -1);
    EXPECT_EQ(group->contentOffset.y, 100.0f - (110.0f + 20.0f + 2.0f)) << "scrolled up to show its bottom";
    (void)before;
    delete group;
}

TEST_F(LayoutTest, PulseAndLabelBrightness) {
    // The clock has to be in place before the focus is set, because the pulse is measured from the
    // moment of focus.
    plat::os::testing::ManualClock clock;
    Item* button = make(kKindButton, nullptr, 10, 10, 60, 16);
    button->setFocused();
    float c[4];
    button->getHighlightColour(c);
    float base[4];
    unpackColour(button->colour, base);
    // Lightening goes a quarter of the way to white, and the pulse then adds more white on top. A
    // base of 0.5 would become 0.625, and 0.8125 at the moment of focus.
    const float lightened = 0.25f + 0.75f * base[0];
    EXPECT_NEAR(c[0], (lightened + 1.0f) / 2.0f, 1e-5f) << "halfway to white at focus";
    // By this time the white share of the pulse has dropped to nothing, and alpha matches the base
    // colour.
    clock.AdvanceMilliseconds(1067);
    button->getHighlightColour(c);
    EXPECT_NEAR(c[0], lightened, 1e-5f) << "the lightened colour alone";
    EXPECT_NEAR(c[3], base[3], 1e-5f);

    // Only the combination of selectable and disabled dims the label to half. Plain text is
    // neither selectable nor enabled and must stay at full brightness.
    struct Case {
        const char* what;
        std::int32_t kind;
        bool selectable, enabled;
        float red;
    } cases[] = {
        {"selectable, disabled button", kKindButton, true, false, 0.5f},
        {"enabled button", kKindButton, true, true, 1.0f},
        {"unselectable, disabled text", kKindText, false, false, 1.0f},
    };
    for (const Case& k : cases) {
        Item* item = make(k.kind, nullptr, 0, 0, 60, 16);
        item->setText("label", false);
        // New buttons come with both flags set, so they are cleared first and then set as the case
        // asks.
        item->flags &= ~(ItemFlags::Selectable | ItemFlags::Enabled);
        if (k.selectable) item->flags |= ItemFlags::Selectable;
        if (k.enabled) item->flags |= ItemFlags::Enabled;
        // Taking the boxes also empties the record, so what is counted below comes from this one
        // label.
        debug::testing::takeDrawnTextBoxes();
        item->drawLabel(Vector(0, 0, 0, 1), Vector(60, 16, 0, 1));
        const auto texts = debug::testing::takeDrawnTextBoxes();
        ASSERT_EQ(texts.size(), 1u) << k.what;
        EXPECT_EQ(texts[0].colour[0], k.red) << k.what;
        EXPECT_EQ(texts[0].colour[3], 1.0f) << k.what;
        delete item;
    }
    button->setName("named");
    // The mark is drawn as a second text box after the label, which is why two boxes are expected
    // here.
    button->setMarked();
    debug::testing::takeDrawnTextBoxes();
    button->drawLabel(Vector(0, 0, 0, 1), Vector(60, 16, 0, 1));
    const auto marked = debug::testing::takeDrawnTextBoxes();
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].text, "named") << "the name when there is no text";
    EXPECT_EQ(marked[1].text, "|@_|");
    delete button;
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
