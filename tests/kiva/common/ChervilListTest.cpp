// The debug UI toolkit's text list, scroll list and combo box, driven through the input rig.
#include "ChervilFixture.h"

#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

#include <functional>
#include <string>

namespace chervil_test {
namespace {

// Serves as both kinds of listener: action reports fill sources and values in step, so index i of
// each describes the same report, while the clicks a combo box sends on opening are counted in
// opens.
struct Told : ch::ActionEvent, ch::ClickEvent {
    void OnAction(ch::Component* source, std::int32_t value) override {
        sources.push_back(source);
        values.push_back(value);
    }
    void OnClick(ch::Component*) override { ++opens; }
    std::vector<ch::Component*> sources;
    std::vector<int> values;
    int opens = 0;
};

class ChervilListTest : public ChervilTest {
protected:
    // The pointer moves in an update of its own, then press and release get one update each, so
    // the toolkit meets three separate states.
    static void Click(std::int32_t x, std::int32_t y, int button = 0) {
        PointAt(x, y);
        Step();
        rig::setMouseButton(button, true);
        Step();
        rig::setMouseButton(button, false);
        Step();
    }
    // The release is stepped too, so that a second Pad with the same bit is a new press and not a
    // held button.
    static void Pad(std::int32_t bit) {
        PadButton(bit, true);
        Step();
        PadButton(bit, false);
        Step();
    }
};

// Texts are 12 high with 2 above, between and below, so entry i sits at 2 + 14 * i. The width is 6
// per character plus 2 on each side: 6 * 6 + 4 = 40. The height ends 2 below the last text: 30 +
// 12 + 2 = 44.
TEST_F(ChervilListTest, EntriesStackTwoApartAndTheListFitsTheLongest) {
    ch::TextList list;
    EXPECT_TRUE(list.focusable);
    ch::Text* a = list.AddItem("abcdef", 1);
    ch::Text* b = list.AddItem("a", 2);
    ch::Text* c = list.AddItem("abc", 3);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(2, a->y);
    EXPECT_EQ(16, b->y);
    EXPECT_EQ(30, c->y);
    EXPECT_EQ(2, c->x);
    EXPECT_EQ(40, list.width);
    EXPECT_EQ(44, list.height);
    ASSERT_EQ(3, list.highlights.Count());
    for (std::int32_t i = 0; i < 3; ++i) {
        const auto* bar = static_cast<const ch::Frame*>(list.highlights.At(i));
        EXPECT_FALSE(bar->visible);
        EXPECT_EQ(36, bar->width);
        EXPECT_EQ(12, bar->height);
        EXPECT_EQ(2, bar->style);
        EXPECT_EQ((ch::Colour{0x00, 0x00, 0xC0, 0xA0}), bar->colour);
    }
    // The first entry's bar precedes its text among the children, so drawing them in order puts
    // the bar behind the text.
    EXPECT_EQ(static_cast<ch::Component*>(list.highlights.At(0)), list.GetChild(0));
    EXPECT_EQ(a, list.GetChild(1));
    // The bars follow a wider list.
    list.SetSize(80, 44);
    list.Update();
    EXPECT_EQ(76, static_cast<const ch::Frame*>(list.highlights.At(2))->width);
    list.Clear();
    EXPECT_EQ(0, list.GetChildCount());
    EXPECT_EQ(1, list.width);
    EXPECT_EQ(1, list.height);
    EXPECT_EQ(-1, list.GetSelectedIndex());
}

// The rows start at 2, 16 and 30 and are 14 high, gap included. So 5 and 15 hit the first entry,
// 19 the second and 33 the third, while 50 lies past the last row, which ends at 44.
TEST_F(ChervilListTest, ClicksSelectReselectAndToggle) {
    struct Case {
        const char* name;
        // With reselectOnly the clicks 5, 19, 19 tell just id 2, at the third click, since the
        // first two change the selection. With single off, 5, 19, 5 tells 1, 2, 1: switching an
        // entry off is reported as well, and does not count as a reselection.
        bool single, reselectOnly;
        std::vector<std::int32_t> clicksAtY;  // list-relative
        std::vector<int> told;
        std::vector<bool> selected;
        bool reselected;
    } cases[] = {
        {"one click selects and tells", true, false, {5}, {1}, {true, false, false}, false},
        {"the row reaches two below the text", true, false, {15}, {1}, {true, false, false}, false},
        {"another entry replaces the selection", true, false, {5, 33}, {1, 3}, {false, false, true}, false},
        {"the selected entry again stays and tells again", true, false, {5, 5}, {1, 1}, {true, false, false}, true},
        {"only reselections told", true, true, {5, 19, 19}, {2}, {false, true, false}, true},
        {"without single selection a click toggles one entry", false, false, {5, 19, 5}, {1, 2, 1},
         {false, true, false}, false},
        {"below the entries nothing", true, false, {50}, {}, {false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::TextList list;
        Told told;
        list.AddActionListener(&told);
        list.singleSelection = c.single;
        list.notifyOnReselectOnly = c.reselectOnly;
        list.AddItem("one", 1);
        list.AddItem("two", 2);
        list.AddItem("three", 3);
        list.x = 200;
        list.y = 100;
        // Taller than the 44 the entries need, so that the click at 50 still lands inside the
        // list.
        list.SetSize(60, 60);
        ch::desktop->Add(&list);
        for (std::int32_t y : c.clicksAtY) Click(210, 100 + y);
        EXPECT_EQ(c.told, told.values);
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(c.selected[i], static_cast<const ch::Frame*>(list.highlights.At(i))->visible) << i;
        EXPECT_EQ(c.reselected, list.reselected);
        ch::desktop->Remove(&list);
    }
}

// Selecting an entry saves its colour and paints it opaque white. Losing the selection, to another
// entry or through ClearSelection, writes the saved colour back, alpha included.
TEST_F(ChervilListTest, TheSelectedEntryIsWhiteAndGetsItsColourBack) {
    ch::TextList list;
    ch::Text* a = list.AddItem("one", 1);
    ch::Text* b = list.AddItem("two", 2);
    a->colour = {0xFF, 0x00, 0x00, 0xFF};
    b->colour = {0x00, 0xFF, 0x00, 0x80};
    list.SelectById(1);
    EXPECT_EQ((ch::Colour{0xFF, 0xFF, 0xFF, 0xFF}), a->colour);
    EXPECT_EQ(0xFF, list.savedColour[0]);
    // A green part of 0 shows that the colour was saved before the white was written; saving it
    // afterwards would give 0xFF.
    EXPECT_EQ(0x00, list.savedColour[1]);
    list.SelectById(2);
    EXPECT_EQ((ch::Colour{0xFF, 0x00, 0x00, 0xFF}), a->colour);
    EXPECT_EQ((ch::Colour{0xFF, 0xFF, 0xFF, 0xFF}), b->colour);
    list.ClearSelection();
    EXPECT_EQ((ch::Colour{0x00, 0xFF, 0x00, 0x80}), b->colour);
    EXPECT_EQ(-1, list.GetSelectedIndex());
    list.SelectByText("two");
    EXPECT_EQ(1, list.GetSelectedIndex());
    // A text without an entry and a null pointer both leave the current selection alone instead of
    // clearing it.
    list.SelectByText("none");
    list.SelectByText(nullptr);
    EXPECT_EQ(1, list.GetSelectedIndex());
}

TEST_F(ChervilListTest, ThePadMovesTheSelectionAndLeavesAtTheEnds) {
    ch::Container panel;
    ch::Button above("up");
    ch::TextList list;
    ch::Button below("down");
    list.y = 30;
    below.y = 100;
    panel.Add(&above);
    panel.Add(&list);
    panel.Add(&below);
    panel.SetSize(200, 200);
    panel.x = panel.y = 100;
    ch::desktop->Add(&panel);
    Told told;
    list.AddActionListener(&told);
    list.AddItem("zero", 0);
    list.AddItem("five", 5);
    list.AddItem("six", 6);
    list.SelectById(5);
    list.RequestFocus();
    // SelectById tells the listeners as well, so its report is dropped before the pad is tried.
    told.values.clear();
    Pad(14);  // down
    EXPECT_EQ(2, list.GetSelectedIndex());
    Pad(14);  // down at the last: cleared, the focus goes below
    EXPECT_EQ(-1, list.GetSelectedIndex());
    EXPECT_EQ(&below, ch::focus);
    list.RequestFocus();
    // No update runs between taking the focus and selecting: a focused list without a selection
    // would pick an entry by the pointer's height.
    list.SelectById(0);
    told.values.clear();
    Pad(5);  // decide on id 0 confirms nothing
    EXPECT_EQ(std::vector<int>{}, told.values);
    Pad(12);  // up at the first: cleared, the focus goes above
    EXPECT_EQ(-1, list.GetSelectedIndex());
    EXPECT_EQ(&above, ch::focus);
    list.RequestFocus();
    // Three reports follow: 6 from SelectById, 5 from the move up and 5 again from decide.
    list.SelectById(6);
    Pad(12);  // up selects the one above
    Pad(5);   // decide confirms it
    EXPECT_EQ(std::vector<int>({6, 5, 5}), told.values);
    ch::desktop->Remove(&panel);
}

// The pick falls on the first or the last entry, split 3 pixels below the top of the middle one.
// With four entries the middle is index 2 at 30, so on the screen 133 still gives index 0 and 134
// gives index 3.
TEST_F(ChervilListTest, AFocusedListWithoutSelectionPicksTheEntryByThePointersHeight) {
    struct Case {
        std::int32_t pointerY;
        std::int32_t index;
    } cases[] = {{100, 0}, {100 + 30 + 3, 0}, {100 + 30 + 4, 3}, {400, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointerY);
        ch::TextList list;
        for (int i = 0; i < 4; ++i) list.AddItem("entry", 10 + i);
        list.x = list.y = 100;
        ch::desktop->Add(&list);
        ch::pointerY = c.pointerY;
        list.Update();
        EXPECT_EQ(-1, list.GetSelectedIndex());  // not the focus
        ch::focus = &list;
        list.Update();
        EXPECT_EQ(c.index, list.GetSelectedIndex());  // the middle entry (index 2) is at 100 + 30
        ch::desktop->Remove(&list);
        // The next round's first check needs a list without the focus, and the pointer must not
        // outlive this round's list.
        ch::focus = nullptr;
    }
}

TEST_F(ChervilListTest, TheScrollListTellsItsOwnListenersAndScrolls) {
    ch::ScrollTextListBox box;
    Told told;
    box.AddActionListener(&told);
    for (int i = 0; i < 10; ++i) box.AddItem("entry", i);
    box.x = box.y = 100;
    ch::desktop->Add(&box);
    Step();
    EXPECT_TRUE(box.vBar.visible);  // 10 entries are 142 high
    // Ten entries need 2 + 10 * 14 = 142, and the scroll box adds 2 to the size of its content.
    EXPECT_EQ(144, box.vBar.total);
    // The box's top, 1 for the border, 16 for the second entry and 3 into its text: id 1. The
    // report names the box as its source, not the list inside it.
    Click(110, 100 + 1 + 16 + 3);
    EXPECT_EQ(std::vector<ch::Component*>{&box}, told.sources);
    EXPECT_EQ(std::vector<int>{1}, told.values);
    PointAt(130, 150);
    Step();
    rig::turnWheel(-120);
    Step();
    EXPECT_EQ(32, box.vBar.position);
    // The sum is checked, so it does not matter whether the list or the content around it carries
    // the offset.
    EXPECT_EQ(-32, box.list.y + box.content.y);
    ch::desktop->Remove(&box);
}

// A combo box in a window at (wx, wy): the box sits at (10, 10) of the client, 12 x 18 with
// its blank label; the pop-up is 100 x 100 and its first entry 5 pixels inside.
class ChervilComboTest : public ChervilListTest {
protected:
    // The desktop owns the window, while the combo box is a member of the fixture and is merely
    // added to the client. The client starts 18 below the window's top, so a window at (100, 100)
    // puts the combo box at (110, 128) on the screen.
    void Build(std::int32_t wx, std::int32_t wy) {
        window = new ch::Window();
        window->x = wx;
        window->y = wy;
        window->SetSize(40, 40);
        ch::desktop->AddOwned(window);
        combo.x = combo.y = 10;
        window->client.Add(&combo);
    }
    void SetUp() override {
        ChervilListTest::SetUp();
        combo.list.AddItem("one", 1);
        combo.list.AddItem("two", 2);
        combo.list.AddItem("three", 3);
        combo.AddSelectionListener(&told);
        combo.AddOpenListener(&told);
    }
    void TearDown() override {
        // The combo box belongs to the fixture, so it leaves the client before the window goes. A
        // null window means that the test has already removed it.
        if (window) window->client.Remove(&combo);
        ChervilListTest::TearDown();
    }
    void Open() { Click(combo.GetAbsoluteX() + 3, combo.GetAbsoluteY() + 3); }
    // The pop-up must be open. Entries follow 14 apart, so index 2 is clicked 5 + 28 + 2 = 35
    // below the pop-up's top.
    void ClickEntry(std::int32_t index, int button = 0) {
        Click(combo.popup.x + 10, combo.popup.y + 5 + 14 * index + 2, button);
    }
    bool OnDesktop() const { return combo.popup.parent == ch::desktop; }

    ch::Window* window = nullptr;
    ch::ComboBox combo;
    Told told;
};

// The screen is 1024 x 768. From a combo box at x 990 the pop-up would reach 1090, so it ends at
// the box's left edge instead: 990 - 100 = 890. From one at y 728, ending at 746, it would reach
// 846, so its bottom goes to 746 and its top to 646.
TEST_F(ChervilComboTest, ThePopUpOpensBelowOrLeftAndBottomAlignedAtTheEdges) {
    struct Case {
        const char* name;
        std::int32_t wx, wy;
        std::int32_t px, py;
    } cases[] = {
        {"below the combo box", 100, 100, 110, 100 + 18 + 10 + 18},
        {"near the right edge to its left", 980, 100, 990 - 100, 146},
        {"near the bottom its bottom lines up", 100, 700, 110, 728 + 18 - 100},
        {"in the corner both", 980, 700, 890, 646},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.wx, c.wy);
        Open();
        EXPECT_TRUE(combo.IsOpen());
        EXPECT_TRUE(OnDesktop());
        // The pop-up is a member of the combo box, so the desktop must not own and delete it.
        EXPECT_FALSE(combo.popup.owned);
        EXPECT_EQ(&combo.popup, ch::capture);
        EXPECT_EQ(c.px, combo.popup.x);
        EXPECT_EQ(c.py, combo.popup.y);
        EXPECT_EQ(1, told.opens);
        ClickEntry(0, 1);  // right: dismissed
        EXPECT_FALSE(combo.IsOpen());
        window->client.Remove(&combo);
        ch::desktop->Remove(window);
        // Cleared so that TearDown does not reach for the removed window.
        window = nullptr;
        told.opens = 0;
    }
}

TEST_F(ChervilComboTest, AChoiceRelabelsAndIsToldOnceAndOpeningShowsTheLabelsEntryQuietly) {
    Build(100, 100);
    combo.SetSelectedId(2);
    EXPECT_STREQ("two", combo.label.GetText());
    EXPECT_EQ(std::vector<int>{}, told.values);  // closed: the list's report is ignored
    // With the list's own selection gone, index 1 after opening has to come from matching the
    // label "two".
    combo.list.ClearSelection();
    Open();
    EXPECT_EQ(1, combo.list.GetSelectedIndex());
    EXPECT_EQ(std::vector<int>{}, told.values);
    ClickEntry(2);
    EXPECT_STREQ("three", combo.label.GetText());
    EXPECT_EQ(std::vector<ch::Component*>{&combo}, told.sources);
    EXPECT_EQ(std::vector<int>{3}, told.values);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_FALSE(OnDesktop());
    EXPECT_EQ(nullptr, ch::capture);
    // The combo box grew with its label; reopening shows "three".
    EXPECT_EQ(36, combo.width);
    Open();
    EXPECT_EQ(2, combo.list.GetSelectedIndex());
    EXPECT_EQ(std::vector<int>{3}, told.values);
}

TEST_F(ChervilComboTest, ARightClickInThePopUpClosesItAndTellsNothing) {
    Build(100, 100);
    combo.SetSelectedId(1);
    Open();
    ClickEntry(2, 1);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_FALSE(OnDesktop());
    EXPECT_EQ(nullptr, ch::capture);
    EXPECT_STREQ("one", combo.label.GetText());
    EXPECT_EQ(std::vector<int>{}, told.values);
    Open();
    EXPECT_TRUE(combo.IsOpen());
}

// A pad cancel in the open pop-up closes the pop-up window: the combo box takes that as a
// dismissal, and the pop-up opens again.
TEST_F(ChervilComboTest, APadCancelInThePopUpDismissesItAndItOpensAgain) {
    Build(100, 100);
    combo.SetSelectedId(2);
    Open();
    ASSERT_TRUE(combo.IsOpen());
    // The list inside the pop-up takes the focus first, so that the cancel is pressed on it and
    // not on the combo box.
    combo.list.RequestFocus();
    Pad(6);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_FALSE(OnDesktop());
    EXPECT_EQ(nullptr, ch::capture);
    EXPECT_EQ(&combo, ch::focus);  // not left on a list off the screen
    EXPECT_STREQ("two", combo.label.GetText());
    EXPECT_EQ(std::vector<int>{}, told.values);
    Open();
    EXPECT_TRUE(combo.IsOpen());
    EXPECT_TRUE(OnDesktop());
    EXPECT_FALSE(combo.popup.closed);
    EXPECT_EQ(&combo.popup, ch::capture);
    ClickEntry(0);
    EXPECT_EQ(std::vector<int>{1}, told.values);
    EXPECT_STREQ("one", combo.label.GetText());
}

TEST_F(ChervilComboTest, ACaptureHeldWhenOpeningIsGivenBackOnTheChoice) {
    Build(100, 100);
    ch::Component holder;
    ch::capture = &holder;
    combo.OnAction(&combo, 0);  // as the button's report
    EXPECT_EQ(&combo.popup, ch::capture);
    EXPECT_EQ(&holder, combo.savedCapture);
    // The same list report that is ignored while the pop-up is closed counts as a choice here: it
    // is told once and hands the capture back to the holder.
    combo.list.SelectById(3);
    EXPECT_EQ(&holder, ch::capture);
    EXPECT_EQ(nullptr, combo.savedCapture);
    EXPECT_EQ(std::vector<int>{3}, told.values);
    // The holder ends with this test, so the capture must not go on pointing at it.
    ch::capture = nullptr;
}

}  // namespace
}  // namespace chervil_test
