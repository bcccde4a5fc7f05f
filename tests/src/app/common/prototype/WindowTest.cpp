// What the manager needs of a window: hidden at birth, results, the focus placed on
// activation (first selectable item, else the window), the focus kept on screen, lifetimes.
#include "KitFixture.h"

#include <app/common/prototype/Items.h>

namespace vireo::PrototypeMenu::test {
namespace {

using WindowTest = KitTest;

TEST_F(WindowTest, ResultsAndFocus) {
    Window* w = createWindow("results", true);
    auto* button = make<Button>(kKindButton, w, 0, 0, 40, 16);
    EXPECT_FALSE(w->hasFlag(ItemFlags::Visible));
    EXPECT_EQ(w->resultValue, -1);
    // The return value is that of the item's own decision, so a decide without an item returns 0
    // though it still sets a result.
    EXPECT_EQ(w->decide(button, 3), 1);
    EXPECT_EQ(button->pressed, 1) << "the button's own decision runs first";
    EXPECT_EQ(w->resultItem, button);
    EXPECT_EQ(w->resultValue, 3);
    EXPECT_EQ(w->decide(nullptr, 4), 0);
    // Cancelling writes -2, which differs from the -1 of a window that has no result yet, and
    // drops the item of the earlier decision.
    w->cancel();
    EXPECT_EQ(w->resultItem, nullptr);
    EXPECT_EQ(w->resultValue, -2);
    w->resetResult();
    EXPECT_EQ(w->finished, 0);
    EXPECT_EQ(w->resultValue, -1);

    // Activation focuses the first selectable item, depth first.
    Window* menu = createWindow("menu", true);
    make(kKindText, menu, 0, 0, 10, 10);
    // The text is passed over and the group is searched but not chosen itself, so the focus lands
    // on the button inside it.
    Item* group = make(kKindGroup, menu, 0, 0, 10, 10);
    Item* inner = make(kKindButton, group, 0, 0, 10, 10);
    openWindowLocked("menu", 0, true);
    EXPECT_EQ(menu->focusedItem, inner);
    EXPECT_TRUE(inner->hasFlag(ItemFlags::Focused));
    setActiveWindow(nullptr, 0, true);
    EXPECT_FALSE(inner->hasFlag(ItemFlags::Focused)) << "deactivated: the highlight goes";
    setActiveWindow(menu, 0, true);
    EXPECT_TRUE(inner->hasFlag(ItemFlags::Focused)) << "and comes back on the same item";

    Window* plain = createWindow("plain", true);
    make(kKindText, plain, 0, 0, 10, 10);
    make(kKindSeparator, plain, 0, 20, 10, 8);
    // Called directly, without opening the window.
    plain->focusFirst();
    EXPECT_EQ(plain->focusedItem, plain) << "nothing selectable: the window itself";
    EXPECT_FALSE(plain->hasFlag(ItemFlags::Focused));
}

TEST_F(WindowTest, KeepFocusInViewMovesTheWindow) {
    Window* w = createWindow("edge", true);
    w->size = Vector(200.0f, 100.0f, 0.0f, 1.0f);
    w->position = Vector(0.0f, 300.0f, 0.0f, 1.0f);
    w->flags |= ItemFlags::KeepFocusInView;
    Item* item = make(kKindButton, w, 4, 10, 40, 16);
    w->setFocus(item);
    // The item sits at 4 inside the window, so with the window at 0 its left edge is at 4. Moving
    // the window to 6 brings that edge to 10. Vertically 300 + 10 is already well inside the
    // screen, so y stays.
    EXPECT_EQ(w->position.x, 6.0f) << "a 1,280-wide screen keeps 10 pixels free";
    EXPECT_EQ(w->position.y, 300.0f);
    w->setFocus(item);  // the same item: nothing moves
    EXPECT_EQ(w->position.x, 6.0f);
}

// The dots match the time left divided by 200, rounded down: 2,500 - 1,400 = 1,100 gives five, 900
// gives four, and the last 100 gives none. They are written into the button's name.
TEST_F(WindowTest, PopUpDotsCountDown) {
    Window* w = createWindow("#pop1", true);
    Item* button = make(kKindButton, w, 0, 0, 40, 16);
    w->lifetime = 2500;
    w->show();
    struct Step {
        std::int32_t elapsed;
        const char* dots;
    } steps[] = {{1400, "....."}, {200, "...."}, {200, "..."}, {200, ".."}, {200, "."}, {200, ""}};
    for (const Step& s : steps) {
        w->updateTree(s.elapsed);
        ASSERT_NE(button->getName(), nullptr);
        EXPECT_STREQ(button->getName(), s.dots) << s.elapsed;
        EXPECT_EQ(w->expired, 0);
    }
    // Only 100 ms were left, so 101 carries the lifetime past zero. Updating the tree marks the
    // window as expired but does not destroy it, so w can still be read.
    w->updateTree(101);
    EXPECT_EQ(w->expired, 1) << "2,500 ms after opening";
    EXPECT_EQ(w->lifetime, -1);
}

TEST_F(WindowTest, APlainWindowExpiresButStays) {
    Window* w = createWindow("timed", true);
    Item* button = make(kKindButton, w, 0, 0, 40, 16);
    button->setName("keep");
    w->lifetime = 500;
    showWindowLocked("timed", true);
    updateWindows(600);
    EXPECT_EQ(w->expired, 1);
    EXPECT_EQ(findWindow("timed", true), w) << "only \"#pop\" windows are destroyed on expiry";
    // The countdown dots, too, are kept to pop-ups, so the name set above survives the update.
    EXPECT_STREQ(button->getName(), "keep");
}

TEST_F(WindowTest, NoShadowLeavesTheBody) {
    struct Case {
        bool noShadow;
        std::size_t rectangles;
    };
    for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
        Window* w = createWindow("drawn", true);
        w->size = Vector(50.0f, 20.0f, 0.0f, 1.0f);
        if (c.noShadow) w->flags |= ItemFlags::NoShadow;
        // Shapes left from earlier drawing are taken out first, so the count covers this draw
        // alone.
        debug::testing::takeDrawnShapes();
        w->draw(Vector(10.0f, 10.0f, 0.0f, 1.0f));
        const auto shapes = debug::testing::takeDrawnShapes();
        // This stops the test before back() could be called on an empty list. The shadow is drawn
        // first and the body last, so the body is back() in both cases, with its right edge at 10
        // + 50 = 60.
        ASSERT_EQ(shapes.size(), c.rectangles) << c.noShadow;
        const auto& body = shapes.back();
        EXPECT_FLOAT_EQ(body.x0, 10.0f);
        EXPECT_FLOAT_EQ(body.x1, 60.0f);
        if (!c.noShadow) {
            EXPECT_FLOAT_EQ(shapes.front().x0, 11.0f) << "the shadow one pixel down and right";
            EXPECT_FLOAT_EQ(shapes.front().colour[0], 0.0f);
        }
        destroyWindow(w, true);
    }
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
