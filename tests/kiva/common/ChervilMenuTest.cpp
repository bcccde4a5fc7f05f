// The debug UI toolkit's menus and sub-menus, driven through the input rig.
#include "ChervilFixture.h"

#include <kiva/util/chervil/Menu.h>

#include <functional>
#include <string>

namespace chervil_test {
namespace {

struct Heard : ch::ActionEvent, ch::SubMenuListener {
    void OnAction(ch::Component* source, std::int32_t value) override {
        sources.push_back(source);
        values.push_back(value);
    }
    void OnBeforeOpen(ch::SubMenu* sub, std::int32_t id) override {
        before.push_back(id);
        if (tickOnOpen >= 0 && id == tickOnOpen) sub->SetTicked(sub->GetEntryCount() - 1, true);
    }
    void OnAfterOpen(ch::SubMenu* sub, std::int32_t id) override {
        after.push_back(id);
        openWhenAfter = sub->IsOpen();
    }
    std::vector<ch::Component*> sources;
    std::vector<int> values, before, after;
    int tickOnOpen = -1;
    bool openWhenAfter = false;
};

struct Place {
    std::int32_t x, y, w, h;
    bool operator==(const Place&) const = default;
};
Place Of(const ch::Component& c) { return {c.x, c.y, c.width, c.height}; }
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << '(' << p.x << ", " << p.y << ") " << p.w << " x " << p.h;
}

int SubMenusOnDesktop() {
    int n = 0;
    for (std::int32_t i = 0; i < ch::desktop->GetChildCount(); ++i)
        if (dynamic_cast<ch::SubMenu*>(ch::desktop->GetChild(i))) ++n;
    return n;
}

class ChervilMenuTest : public ChervilTest {
protected:
    static void Press(int button, bool down) {
        rig::setMouseButton(button, down);
        Step();
    }
    static void Click(std::int32_t x, std::int32_t y, int button = 0) {
        PointAt(x, y);
        Step();
        Press(button, true);
        Press(button, false);
    }
    static void MoveTo(std::int32_t x, std::int32_t y) {
        PointAt(x, y);
        Step();
    }

    // A row menu at (100, 100): "File" (1) and "Edit" (2) with sub-menus, "Help" (3) and
    // "Off" (-1) without. File's sub-menu: "New" (10), "Recent" (-1, a child with "a.txt" 20),
    // a separator, "Quit" (11, ticked mark).
    void BuildRow() {
        menu = new ch::Menu();
        menu->x = menu->y = 100;
        ch::desktop->AddOwned(menu);
        file = menu->AddItem("File", 1, true);
        edit = menu->AddItem("Edit", 2, true);
        EXPECT_EQ(nullptr, menu->AddItem("Help", 3, false));
        menu->AddItem("Off", -1, false);
        ASSERT_TRUE(file && edit);
        EXPECT_EQ(nullptr, file->AddEntry("New", 10, false, false));
        recent = file->AddEntry("Recent", -1, false, true);
        ASSERT_NE(nullptr, recent);
        file->AddEntry(nullptr, -2, false, false);
        file->AddEntry("Quit", 11, true, false);
        recent->AddEntry("a.txt", 20, false, false);
        edit->AddEntry("Undo", 30, false, false);
        menu->AddItemListener(&heard);
        menu->AddOpenListener(&heard);
    }
    // Screen point inside the menu's entry i, and inside sub-menu entry i.
    std::int32_t EntryX(std::int32_t i) const { return menu->GetAbsoluteX() + menu->GetItem(i)->x + 5; }
    std::int32_t EntryY(std::int32_t i) const { return menu->GetAbsoluteY() + menu->GetItem(i)->y + 5; }
    static std::int32_t SubX(const ch::SubMenu* s) { return s->x + 15; }
    static std::int32_t SubY(const ch::SubMenu* s, std::int32_t i) { return s->y + s->GetEntry(i)->y + 4; }

    ch::Menu* menu = nullptr;
    ch::SubMenu *file = nullptr, *edit = nullptr, *recent = nullptr;
    Heard heard;
};

TEST_F(ChervilMenuTest, RowsAndColumnsPlaceTheirEntries) {
    struct Case {
        const char* name;
        std::int32_t vertical;
        Place first, second, menu;
    } cases[] = {
        {"a column", 1, {4, 5, 68, 18}, {4, 25, 68, 18}, {0, 0, 76, 50}},
        {"a row", 0, {1, 1, 36, 18}, {39, 1, 66, 18}, {0, 0, 106, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::Menu m;
        EXPECT_EQ((Place{0, 0, 1, 1}), Of(m));
        m.SetVertical(c.vertical);
        m.AddItem("abcde", 0, false);       // label 30 wide
        m.AddItem("abcdefghij", 1, false);  // label 60 wide
        EXPECT_EQ(c.first, Of(*m.GetItem(0)));
        EXPECT_EQ(c.second, Of(*m.GetItem(1)));
        EXPECT_EQ(c.menu, Of(m));
        // Turning it round lays it out again.
        m.SetVertical(!c.vertical);
        EXPECT_NE(c.menu, Of(m));
        m.SetVertical(c.vertical);
        EXPECT_EQ(c.menu, Of(m));
        m.RemoveAllItems();
        EXPECT_EQ((Place{0, 0, 1, 1}), Of(m));
        EXPECT_EQ(1, m.GetChildCount());  // the highlight only
    }
}

TEST_F(ChervilMenuTest, AChoosableEntryReportsItsIdOnceAndMinusOneNothing) {
    BuildRow();
    Click(EntryX(3), EntryY(3));
    EXPECT_EQ(std::vector<int>{}, heard.values);
    Click(EntryX(2), EntryY(2));
    EXPECT_EQ(std::vector<int>{3}, heard.values);
    EXPECT_EQ(std::vector<ch::Component*>{menu}, heard.sources);
    EXPECT_EQ(nullptr, ch::capture);  // no sub-menu: no tracking
}

TEST_F(ChervilMenuTest, TrackingOpensTheSubMenuUnderThePointerAndClosesTheOther) {
    BuildRow();
    EXPECT_EQ(3, SubMenusOnDesktop());
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ((Place{0, 0, 52, 46}), (Place{0, 0, file->width, file->height}));
    Click(EntryX(0), EntryY(0));
    EXPECT_EQ(std::vector<int>{1}, heard.values);
    EXPECT_EQ(menu, ch::capture);
    EXPECT_TRUE(file->IsOpen());
    EXPECT_FALSE(edit->IsOpen());
    // A row in the upper half opens below the menu, at the entry.
    EXPECT_EQ(101, file->x);
    EXPECT_EQ(120, file->y);
    EXPECT_TRUE(menu->highlight.visible);
    EXPECT_EQ((Place{3, 3, 26, 14}), Of(menu->highlight));
    EXPECT_EQ(menu->GetItem(0), ch::focus);
    MoveTo(EntryX(1), EntryY(1));
    EXPECT_FALSE(file->IsOpen());
    EXPECT_TRUE(edit->IsOpen());
    EXPECT_EQ(menu->GetAbsoluteX() + menu->GetItem(1)->x, edit->x);
    EXPECT_EQ(menu->GetItem(1), ch::focus);
    // The open sub-menu stays above the menu while the pointer moves along its entry.
    MoveTo(EntryX(1) + 2, EntryY(1));
    EXPECT_EQ(edit, ch::desktop->GetChild(ch::desktop->GetChildCount() - 1));
    // Choosing in the sub-menu: the release on its entry.
    MoveTo(SubX(edit), SubY(edit, 0));
    Press(0, true);
    Press(0, false);
    EXPECT_EQ(std::vector<int>({1, 30}), heard.values);
    EXPECT_EQ(edit, heard.sources.back());
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_EQ(nullptr, ch::capture);
    Step();
    EXPECT_FALSE(menu->highlight.visible);
}

TEST_F(ChervilMenuTest, ARightPressWhileTrackingDismissesEverySubMenu) {
    BuildRow();
    Click(EntryX(0), EntryY(0));
    ASSERT_TRUE(file->IsOpen());
    MoveTo(SubX(file), SubY(file, 1));  // hover "Recent": its child opens beside
    ASSERT_TRUE(recent->IsOpen());
    EXPECT_EQ(file->x + file->width, recent->x);
    EXPECT_EQ(file->y + file->GetEntry(1)->y, recent->y);
    EXPECT_TRUE(file->highlight.visible);
    EXPECT_EQ((Place{0, 14, 52, 12}), Of(file->highlight));
    heard.values.clear();
    heard.sources.clear();
    Press(1, true);
    EXPECT_EQ(nullptr, ch::capture);
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(recent->IsOpen());
    EXPECT_EQ(std::vector<int>{-1}, heard.values);
    EXPECT_EQ(std::vector<ch::Component*>{file}, heard.sources);
    Press(1, false);
    // A sub-menu open by itself and pressed with the right button tells -1 too.
    edit->SetOpen(true);
    edit->x = edit->y = 400;
    heard.values.clear();
    Click(SubX(edit), SubY(edit, 0), 1);
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_EQ(std::vector<int>{-1}, heard.values);
}

TEST_F(ChervilMenuTest, APadCancelOnTheTrackedEntryDismisses) {
    BuildRow();
    Click(EntryX(0), EntryY(0));
    ASSERT_TRUE(file->IsOpen());
    heard.values.clear();
    PadButton(6, true);
    Step();
    PadButton(6, false);
    Step();
    EXPECT_EQ(nullptr, ch::capture);
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(std::vector<int>{-1}, heard.values);
}

TEST_F(ChervilMenuTest, AReleaseChoosesEntriesFlipsTicksAndSkipsTheRest) {
    BuildRow();
    struct Case {
        const char* name;
        std::int32_t entry;  // -1: outside the sub-menu
        std::vector<int> told;
        bool ticked;
    } cases[] = {
        {"a plain entry", 0, {10}, false},
        {"an entry with a tick mark ticks it", 3, {11}, true},
        {"the separator chooses nothing and dismisses", 2, {-1}, false},
        {"an entry with id -1 chooses nothing and dismisses", 1, {-1}, false},
        {"outside every sub-menu the menu dismisses", -1, {-1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file->SetTicked(3, false);
        Click(EntryX(0), EntryY(0));
        ASSERT_TRUE(file->IsOpen());
        heard.values.clear();
        if (c.entry >= 0)
            MoveTo(SubX(file), SubY(file, c.entry));
        else
            MoveTo(600, 600);
        Press(0, true);
        Press(0, false);
        EXPECT_EQ(c.told, heard.values);
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(nullptr, ch::capture);
        EXPECT_EQ(c.ticked, file->IsTicked(3));
        EXPECT_STREQ(c.ticked ? "X" : " ", file->GetTickMark(3)->GetText());
    }
    // The separator is never highlighted.
    Click(EntryX(0), EntryY(0));
    MoveTo(SubX(file), SubY(file, 2));
    EXPECT_FALSE(file->highlight.visible);
    MoveTo(SubX(file), SubY(file, 1));
    EXPECT_TRUE(file->highlight.visible);
}

TEST_F(ChervilMenuTest, AChildChoiceClosesTheWholeChain) {
    BuildRow();
    Click(EntryX(0), EntryY(0));
    MoveTo(SubX(file), SubY(file, 1));
    ASSERT_TRUE(recent->IsOpen());
    EXPECT_EQ(file, recent->parentMenu);
    heard.values.clear();
    heard.sources.clear();
    MoveTo(SubX(recent), SubY(recent, 0));
    EXPECT_TRUE(recent->highlight.visible);
    Press(0, true);
    Press(0, false);
    EXPECT_EQ(std::vector<int>{20}, heard.values);
    EXPECT_EQ(std::vector<ch::Component*>{recent}, heard.sources);
    EXPECT_FALSE(recent->IsOpen());
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(ChervilMenuTest, OpeningCallsTheListenerPerChoosableEntryBeforeAndAfter) {
    BuildRow();
    heard.tickOnOpen = 11;
    Click(EntryX(0), EntryY(0));
    EXPECT_EQ(std::vector<int>({10, 11}), heard.before);
    EXPECT_EQ(std::vector<int>({10, 11}), heard.after);
    EXPECT_TRUE(heard.openWhenAfter);
    EXPECT_TRUE(file->IsTicked(3));
    MoveTo(SubX(file), SubY(file, 1));  // the child got the listeners too
    EXPECT_EQ(std::vector<int>({10, 11, 20}), heard.before);
}

TEST_F(ChervilMenuTest, SubMenusOpenAwayFromTheScreensMiddleAndStayOnIt) {
    struct Case {
        const char* name;
        std::int32_t vertical, mx, my;
        std::int32_t sx, sy;  // expected sub-menu place, from the menu's
    } cases[] = {
        {"a column on the left opens to the right", 1, 100, 100, 100 + 64, 100 + 5},
        {"a column in the right half opens to the left", 1, 700, 100, 700 - 58, 100 + 5},
        {"a row in the lower half opens above", 0, 100, 600, 101, 600 - 16},
        {"near the right edge it is pushed back onto the screen", 0, 1000, 100, 1024 - 58, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ch::Menu* m = new ch::Menu();
        m->SetVertical(c.vertical);
        m->x = c.mx;
        m->y = c.my;
        ch::desktop->AddOwned(m);
        ch::SubMenu* sub = m->AddItem("abcdefgh", 0, true);  // a column 64 wide
        ASSERT_NE(nullptr, sub);
        sub->AddEntry("abcdefg", 1, false, false);  // 12 + 42 + 4 = 58 wide, 16 high
        EXPECT_EQ(58, sub->width);
        EXPECT_EQ(16, sub->height);
        m->OnClick(m->GetItem(0));
        ASSERT_EQ(m, ch::capture);
        ch::focus = m->GetItem(0);
        m->Update();
        EXPECT_TRUE(sub->IsOpen());
        EXPECT_EQ(c.sx, sub->x);
        EXPECT_EQ(c.sy, sub->y);
        ch::capture = nullptr;
        ch::desktop->Remove(m);
        EXPECT_EQ(0, SubMenusOnDesktop());  // a deleted menu takes its sub-menus away
    }
}

TEST_F(ChervilMenuTest, RemovingAllItemsLeavesNoSubMenuBehind) {
    BuildRow();
    ASSERT_EQ(3, SubMenusOnDesktop());
    // Open ones too: the children come off the desktop before their parents.
    Click(EntryX(0), EntryY(0));
    MoveTo(SubX(file), SubY(file, 1));
    ASSERT_TRUE(recent->IsOpen());
    menu->RemoveAllItems();
    EXPECT_EQ(0, SubMenusOnDesktop());
    EXPECT_EQ(nullptr, ch::capture);
    EXPECT_EQ(1, ch::desktop->GetChildCount());
    for (int i = 0; i < 3; ++i) Step();
    // A sub-menu's own RemoveAllItems takes its children off too.
    ch::SubMenu* again = menu->AddItem("File", 1, true);
    ASSERT_NE(nullptr, again);
    ch::SubMenu* child = again->AddEntry("Recent", -1, false, true);
    ASSERT_NE(nullptr, child);
    ASSERT_NE(nullptr, child->AddEntry("deeper", -1, false, true));
    EXPECT_EQ(3, SubMenusOnDesktop());
    again->RemoveAllItems();
    EXPECT_EQ(1, SubMenusOnDesktop());
    EXPECT_EQ(0, again->GetEntryCount());
    EXPECT_TRUE(again->autoSize);
    EXPECT_EQ(1, again->width);
    // The desktop deleting a sub-menu first leaves the menu no pointer to it.
    ch::desktop->Remove(again);
    EXPECT_EQ(nullptr, menu->GetSubMenu(0));
    menu->RemoveAllItems();
}

TEST_F(ChervilMenuTest, AnItemListenerAddedLaterReachesEverySubMenu) {
    BuildRow();
    Heard late;
    menu->AddItemListener(&late);
    recent->Select(20);
    EXPECT_EQ(std::vector<int>{20}, late.values);
    EXPECT_EQ(std::vector<int>{20}, heard.values);
    // Ids without an entry are told as they are; Select closes the chain.
    file->SetOpen(true);
    recent->SetOpen(true);
    file->SetOpen(false);
    EXPECT_FALSE(recent->IsOpen());
}

// With the pad: decide on a focused entry chooses it (flipping its tick), cancel dismisses.
TEST_F(ChervilMenuTest, ThePadChoosesAndDismissesInASubMenu) {
    BuildRow();
    EXPECT_TRUE(file->GetEntry(3)->focusable);
    EXPECT_FALSE(file->GetEntry(1)->focusable);  // id -1 cannot be chosen
    struct Case {
        const char* name;
        std::int32_t bit;  // 5 decide, 6 cancel
        std::vector<int> told;
        bool ticked;
    } cases[] = {{"decide chooses Quit and ticks it", 5, {11}, true}, {"cancel dismisses", 6, {-1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file->SetTicked(3, false);
        file->SetOpen(true);
        file->GetEntry(3)->RequestFocus();
        heard.values.clear();
        PadButton(c.bit, true);
        Step();
        PadButton(c.bit, false);
        Step();
        EXPECT_EQ(c.told, heard.values);
        EXPECT_FALSE(file->IsOpen());
        EXPECT_FALSE(file->closed);  // still the menu's, on the desktop
        EXPECT_EQ(ch::desktop, file->parent);
        EXPECT_EQ(c.ticked, file->IsTicked(3));
        EXPECT_EQ(menu->GetItem(0), ch::focus);  // back on the entry that opened it
    }
    // From a child: the parent's entry, then the parent's opener as the chain closes.
    file->SetOpen(true);
    recent->SetOpen(true);
    recent->GetEntry(0)->RequestFocus();
    recent->SetOpen(false);
    EXPECT_EQ(file->GetEntry(1), ch::focus);
    recent->SetOpen(true);
    recent->GetEntry(0)->RequestFocus();
    recent->Select(20);
    EXPECT_EQ(menu->GetItem(0), ch::focus);
}

// The tracking menu brings its sub-menu to the front of the desktop inside the desktop's
// update: every other desktop child still gets its one update in that frame.
TEST_F(ChervilMenuTest, ASubMenuRaisedDuringTheDesktopsUpdateCostsNoSiblingItsUpdate) {
    struct Counting : ch::Component {
        void Update() override { ++updates; }
        int updates = 0;
    };
    ch::Menu* m = new ch::Menu();
    ch::desktop->AddOwned(m);
    ch::SubMenu* sub = m->AddItem("File", 1, true);
    ASSERT_NE(nullptr, sub);
    m->OnClick(m->GetItem(0));  // the menu comes to the front: sub-menu, menu
    ch::focus = m->GetItem(0);
    Counting* after = new Counting();
    ch::desktop->AddOwned(after);
    Step();
    ASSERT_TRUE(sub->IsOpen());
    EXPECT_EQ(sub, ch::desktop->GetChild(2));
    EXPECT_EQ(1, after->updates);
    ch::capture = nullptr;
}

}  // namespace
}  // namespace chervil_test
