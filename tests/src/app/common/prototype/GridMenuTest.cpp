// The grid builder: its geometry in list and grid form, rows and their closing, clearing,
// what a decided button sends, and a grid whose window has gone.
#include "KitFixture.h"

#include <app/common/io/Hid.h>
#include <app/common/prototype/GridMenu.h>
#include <app/common/prototype/Items.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

using GridMenuTest = KitTest;

// Both values are narrowed to 32 bits on recording, so one call becomes a list of three plain
// integers that a test can compare whole, for instance {7, 4, 7}.
struct Recorder : CallBack {
    std::int32_t onKey(std::int32_t key, std::intptr_t v1, std::intptr_t v2) override {
        keys.push_back({key, std::int32_t(v1), std::int32_t(v2)});
        return 0;
    }
    std::vector<std::vector<std::int32_t>> keys;
};

struct Box {
    float x, y, w, h;
};

// Gives position and size as stored in the item, relative to its parent, so a button inside the
// group has y 0 while the group itself stands at 25. A missing window or item gives -1 in all four
// fields, which fails the comparison instead of crashing.
Box boxOf(const char* window, const char* item) {
    Window* w = findWindow(window, true);
    Item* i = w != nullptr ? w->findItem(item) : nullptr;
    if (i == nullptr) return {-1, -1, -1, -1};
    return {i->position.x, i->position.y, i->size.x, i->size.y};
}

// The window must exist, since its pointer is used unchecked; a missing item comes back as null,
// which the clearing test relies on.
Item* itemOf(const char* window, const char* item) { return findWindow(window, true)->findItem(item); }

TEST_F(GridMenuTest, Geometry) {
    struct Expect {
        const char* item;
        Box box;
    };
    struct Case {
        const char* what;
        std::int32_t columns, width;
        bool group;
        std::int32_t buttons;
        std::vector<Expect> boxes;
    };
    // Width is per column. With one column of 350 the title is 350 - 6 = 344 wide, the group 348
    // and a button 336. Three columns of 100 give a title of 300 - 6 = 294 and buttons of 94 set
    // 98 apart: 5, 103, 201. The fourth button wraps to x 5, one row pitch of 18 lower: 25 + 18 =
    // 43.
    const std::vector<Case> cases = {
        {"one column of 350 in a group", 1, 350, true, 3,
         {{"#win_name", {0, 0, 344, 18}},
          {"#group", {1, 25, 348, 182}},
          {"#cmi.0", {5, 0, 336, 16}},
          {"#cmi.1", {5, 18, 336, 16}},
          {"#cmi.2", {5, 36, 336, 16}}}},
        {"three columns of 100 without a group", 3, 100, false, 4,
         {{"#win_name", {0, 0, 294, 18}},
          {"#cmi.0", {5, 25, 94, 16}},
          {"#cmi.1", {103, 25, 94, 16}},
          {"#cmi.2", {201, 25, 94, 16}},
          {"#cmi.3", {5, 43, 94, 16}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case can reuse the window name because the grid's destructor, at the end of the
        // loop body, destroys the window.
        GridMenu grid("grid", c.columns, c.group, c.width, 300);
        // The result counts from 1, while the names #cmi.0, #cmi.1 and so on count from 0.
        for (std::int32_t i = 0; i < c.buttons; ++i) EXPECT_EQ(grid.addButton("entry", i, 0), i + 1);
        for (const Expect& e : c.boxes) {
            SCOPED_TRACE(e.item);
            const Box b = boxOf("grid", e.item);
            EXPECT_FLOAT_EQ(b.x, e.box.x);
            EXPECT_FLOAT_EQ(b.y, e.box.y);
            EXPECT_FLOAT_EQ(b.w, e.box.w);
            EXPECT_FLOAT_EQ(b.h, e.box.h);
        }
        EXPECT_STREQ(itemOf("grid", "#win_name")->getText(), "grid");
        Window* w = findWindow("grid", true);
        // The separator is reached as the title's next sibling, so this also fixes the order of
        // the two in the window.
        Item* separator = itemOf("grid", "#win_name")->getNextSibling();
        ASSERT_NE(separator, nullptr);
        EXPECT_EQ(separator->kind, kKindSeparator);
        EXPECT_FLOAT_EQ(separator->position.x, 5.0f);
        EXPECT_FLOAT_EQ(separator->position.y, 18.0f);
        EXPECT_FLOAT_EQ(separator->size.x, float(c.columns * c.width - 6));
        EXPECT_FLOAT_EQ(separator->size.y, 5.0f);
        // A single column links its last button to its first and back. With several columns, keys
        // at the outer edge are given to the parent instead, so focus can leave the grid.
        if (c.columns == 1) {
            EXPECT_EQ(itemOf("grid", "#cmi.2")->getLink(kKeyDown), itemOf("grid", "#cmi.0")) << "a ring";
            EXPECT_EQ(itemOf("grid", "#cmi.0")->getLink(kKeyUp), itemOf("grid", "#cmi.2"));
        } else {
            EXPECT_EQ(itemOf("grid", "#cmi.0")->findKeyFunc(kKeyUp)->action(), kActionPassToParent) << "first row";
            EXPECT_EQ(itemOf("grid", "#cmi.0")->findKeyFunc(kKeyLeft)->action(), kActionPassToParent) << "column 0";
            Item* second = itemOf("grid", "#cmi.1");
            Item* third = itemOf("grid", "#cmi.2");
            // The window is driven directly here, so the test holds the menu lock itself. Between
            // taking and giving it stands an EXPECT, not an ASSERT, because an ASSERT that fails
            // returns at once and would leave the lock held.
            takeLock(&manager_->menuLock, "menuLock");
            w->setFocus(second);
            w->handleKey(kKeyRight, second);
            EXPECT_EQ(w->focusedItem, third);
            giveLock(&manager_->menuLock, "menuLock");
        }
    }
}

TEST_F(GridMenuTest, RowsAndClearing) {
    GridMenu grid("rows", 3, false, 100, 300);
    // Five buttons in three columns make one full row and a second row of two, so closing has
    // exactly one cell to fill.
    for (std::int32_t i = 0; i < 5; ++i) grid.addButton("b", i, 0);
    grid.closeLastRow();
    EXPECT_EQ(grid.itemCount, 6) << "a blank fills the row";
    EXPECT_EQ(grid.rowCount, 2);
    // The blank takes the next name, #cmi.5, and passes the down key to the parent just as the two
    // real buttons of the last row do.
    for (const char* n : {"#cmi.3", "#cmi.4", "#cmi.5"})
        EXPECT_EQ(itemOf("rows", n)->findKeyFunc(kKeyDown)->action(), kActionPassToParent) << n;
    // The second closing adds no cell yet still moves the cursor down by one row pitch, so calling
    // it twice is not the same as calling it once.
    const std::int32_t y = grid.cursorY;
    grid.closeLastRow();
    EXPECT_EQ(grid.itemCount, 6) << "a full row gets no blanks";
    EXPECT_EQ(grid.cursorY, y + 18);

    EXPECT_EQ(grid.clear(), 0);
    EXPECT_EQ(itemOf("rows", "#cmi.0"), nullptr);
    EXPECT_EQ(itemOf("rows", "#cmi.5"), nullptr);
    EXPECT_EQ(itemOf("rows", "#win_name")->getNextSibling()->kind, kKindSeparator) << "the separator stays";
    EXPECT_EQ(grid.column, 0);
    EXPECT_EQ(grid.rowCount, 0);
    // After clearing, the first row starts at y 18, whereas a new grid of the same shape starts it
    // at 25; x is 5 in both.
    grid.addButton("again", 0, 0);
    EXPECT_FLOAT_EQ(boxOf("rows", "#cmi.0").y, 18.0f);
    EXPECT_FLOAT_EQ(boxOf("rows", "#cmi.0").x, 5.0f);
    // With one item the count is 1, which is one past the last index, so focusing there is refused
    // with 0. Index 0 is accepted and gives 1.
    EXPECT_EQ(grid.focusItemAt(grid.itemCount), 0);
    EXPECT_EQ(grid.setItemMarkedAt(5, true), 0);
    EXPECT_EQ(grid.focusItemAt(0), 1);

    GridMenu list("list", 1, true, 200, 300);
    list.addButton("x", 0, 0);
    // Buttons of a grouped list are placed relative to the group, so the cursor goes back to 0
    // here and not to 18.
    list.clear();
    list.addButton("y", 0, 0);
    EXPECT_FLOAT_EQ(boxOf("list", "#cmi.0").y, 0.0f) << "the top of the group";
    // Four rows of 18 and 2 more make a group height of 74; the default of 182 in the geometry
    // table matches ten rows by the same sum.
    list.setVisibleRows(4);
    EXPECT_FLOAT_EQ(boxOf("list", "#group").h, 18.0f * 4 + 2);
}

TEST_F(GridMenuTest, ADecidedButtonSendsItsValues) {
    io::Hid hid;
    io::PadState pad;
    hid.pads[0] = &pad;
    io::setHid(&hid);
    // Declared outside the inner block so that it outlives the grid, which holds a pointer to it.
    Recorder recorder;
    {
        GridMenu grid("send", 1, false, 200, 300);
        grid.setCallBack(&recorder, false);
        grid.addButton("first", 1, 2);
        grid.addButton("second", 4, 7);
        grid.setOpen(true);
        grid.setActive(true);
        // The first button is marked beforehand so that deciding the second can show the mark
        // moving from one to the other.
        grid.setItemMarkedAt(0, true);
        ASSERT_EQ(grid.focusItemAt(1), 1);
        pad.pressed = io::confirmButtonMask;
        runInputPass();
        // The first 7 is the key number given to the callback; 4 and the last 7 are the values the
        // second button was added with. A single entry also shows that one press sends one call.
        EXPECT_EQ(recorder.keys, (std::vector<std::vector<std::int32_t>>{{7, 4, 7}}));
        EXPECT_TRUE(itemOf("send", "#cmi.1")->hasFlag(ItemFlags::Marked));
        EXPECT_FALSE(itemOf("send", "#cmi.0")->hasFlag(ItemFlags::Marked)) << "the other marks cleared";
        EXPECT_EQ(static_cast<Button*>(itemOf("send", "#cmi.1"))->pressed, 1) << "the hook flashes it";
        // Assigning replaces the whole mask, so the confirm button no longer counts as pressed in
        // the second pass.
        pad.pressed = io::cancelButtonMask;
        runInputPass();
        EXPECT_EQ(pollWindowResult("send"), -2) << "cancel passes up to the window";
        char focused[16] = {};
        EXPECT_EQ(grid.getFocusedItemName(focused, sizeof focused), 0);
        EXPECT_STREQ(focused, "#cmi.1");
    }
    EXPECT_EQ(findWindow("send", true), nullptr) << "the grid destroys its window";
    // The hub and its pad live on the stack, so the global pointer is cleared before they go out
    // of scope.
    io::setHid(nullptr);
    hid.pads[0] = nullptr;  // not the hub's to free
}

TEST_F(GridMenuTest, AGridWithoutItsWindowDoesNothing) {
    GridMenu grid("gone", 2, true, 100, 200);
    grid.addButton("a", 0, 0);
    destroyWindowByName("gone");
    EXPECT_EQ(grid.addButton("b", 0, 0), -1);
    EXPECT_EQ(grid.addSeparator(4), -1);
    EXPECT_EQ(grid.focusItemAt(0), 0);
    // These three calls return nothing to check; the test is that they come back without touching
    // the destroyed window.
    grid.closeLastRow();
    grid.setOpen(true);
    grid.setVisibleRows(3);
    EXPECT_EQ(grid.clear(), 0);
    // None of the calls above may have created the window anew.
    EXPECT_EQ(findWindow("gone", true), nullptr);

    destroyPrototypeMenuManager();
    {
        // The inner block makes the orphan's constructor and destructor both run while there is no
        // manager at all.
        GridMenu orphan("orphan", 1, false, 100, 100);
        EXPECT_EQ(orphan.addButton("a", 0, 0), -1);
    }
    // The fixture's member must point at a live manager again before later code uses it, and the
    // same sounds are handed over.
    manager_ = createPrototypeMenuManager(sounds_);
    ASSERT_NE(manager_, nullptr);
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
