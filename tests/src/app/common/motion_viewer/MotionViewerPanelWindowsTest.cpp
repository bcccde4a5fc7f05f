// The panel's fifteen windows on the prototype menu kit: built hidden with their titles and
// rows, a row's choice and a window's cancel reaching the panel's callback from pad 0's
// window only, the refills of the action list (its place kept, its rows bounded), and no
// windows without a menu manager.
#include <app/common/motion_viewer/MotionViewerChara.h>
#include <app/common/motion_viewer/MotionViewerControlPanel.h>

#include "../scene/SceneFixture.h"
#include "PanelDriver.h"

#include <string>
#include <vector>

namespace vireo::motionviewer {
namespace panel_windows_test {

namespace Kit = panel_driver;
using Panel = MotionViewerControlPanel;

// Drives the panel's windows through a test kit that finds them by name, and checks what the
// panel's callback hears. A test builds a Panel on a recorder, opens or refills a window, then
// chooses a row or cancels as pad 0 would; the panel's report arrives as one triple of key,
// command and argument. The recorder keeps the triples in order, so a test can also show that a
// refused input sent nothing. The last fixture has no menu manager and covers a panel without
// windows.
struct Heard {
    std::int32_t key;
    std::intptr_t command, argument;
    bool operator==(const Heard&) const = default;
};

struct Recorder : PrototypeMenu::CallBack {
    std::int32_t onKey(std::int32_t key, std::intptr_t command, std::intptr_t argument) override {
        heard.push_back({key, command, argument});
        return 0;
    }
    std::vector<Heard> heard;
};

class MotionViewerPanelWindowsTest : public scene::test::SceneTest {
protected:
    const char* name(std::int32_t window) { return Panel::windowName(window); }

    // Set up before the test body builds its Panel and destroyed after it, so the menu manager is
    // there for the windows' whole life.
    Kit::ManagerScope menus_;
    Kit::PadScope pad_;
    Recorder recorder_;
};

// Nothing has been filled in yet, so a window that waits for data holds a single placeholder row,
// which is then both its first and its last: kMapPos expects "<no_item>" twice with a count of 1.
TEST_F(MotionViewerPanelWindowsTest, EveryWindowIsBuiltHiddenWithItsTitleAndRows) {
    Panel panel(&recorder_);
    const struct {
        std::int32_t window;
        const char* title;
        std::size_t rows;
        const char* first;
        const char* last;
    } cases[] = {
        {Panel::kMain, "MotionViewer", 13, "Load Chara", "Close"},
        {Panel::kMainControl, "MotionViewer Control", 13, "Play", "Menu"},
        {Panel::kSelectAction, "Action(+R2:B-Off, R1:loop)", 1, "<no_action>", "<no_action>"},
        {Panel::kCharaSpecKind, "CharaSpecKind", 11, "pc@_(cXXX)", "etc@_(_XXX)"},
        {Panel::kCharaSpecList, "Select CharaSpec", 1, "<no data>", "<no data>"},
        {Panel::kMapSetKind, "MapSetKind", 17, "Hollinfall", "Other"},
        {Panel::kMapSetList, "Select MapSet", 1, "<no_item>", "<no_item>"},
        {Panel::kSelectTrigger, "SelectTrigger", 17, MotionViewerChara::trigger(0).label,
         MotionViewerChara::trigger(16).label},
        {Panel::kMapPos, "Jump Position", 1, "<no_item>", "<no_item>"},
        {Panel::kWeaponSlot, "WeaponSlot", 4, "Slot0", "Slot3"},
        {Panel::kWeaponModel, "Select Weapon", 1, "<no data>", "<no data>"},
        {Panel::kMark, "刻印＆コート選択", 24, "番号０", "番号２３"},
        {Panel::kSelectTurn, "Turn(+R1:Run, R2:Walk)", 38, "Turn -180度", "終了"},
        {Panel::kExteSlot, "ExteSlot", 10, "head", "tail"},
        {Panel::kExteModel, "Select Exte", 1, "<no data>", "<no data>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(name(c.window));
        EXPECT_FALSE(Kit::isOpen(name(c.window)));
        EXPECT_EQ(Kit::title(name(c.window)), c.title);
        const std::vector<std::string> rows = Kit::rows(name(c.window));
        // Stops here on a wrong count, because front() and back() on an empty vector are
        // undefined.
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
    }
}

TEST_F(MotionViewerPanelWindowsTest, ARowsChoiceAndAWindowsCancelReachTheCallbackWithTheirCommands) {
    Panel panel(&recorder_);
    // Key 7 is a chosen row and key 6 a cancel, whose argument is -1. In the list windows the
    // argument is the row's index: row 2 of kWeaponSlot gives {7, 27, 2}. The main menu gives a
    // row its own command instead, so its row 12 gives {7, 11, 0}. A placeholder row also sends
    // -1, so for kCharaSpecList only the key tells it from a cancel.
    const struct {
        std::int32_t window;
        std::int32_t row;  // -1: the cancel button
        Heard heard;
    } cases[] = {
        {Panel::kMain, 12, {7, 11, 0}},
        {Panel::kMain, -1, {6, 10, -1}},
        {Panel::kMainControl, 8, {7, 13, 1}},
        {Panel::kCharaSpecKind, 9, {7, 22, 9}},
        {Panel::kCharaSpecList, 0, {7, 23, -1}},  // "<no data>"
        {Panel::kCharaSpecList, -1, {6, 23, -1}},
        {Panel::kMapSetKind, 16, {7, 24, 16}},
        {Panel::kSelectTrigger, 3, {7, 19, 3}},
        {Panel::kSelectTrigger, -1, {6, 9, -1}},
        {Panel::kWeaponSlot, 2, {7, 27, 2}},
        {Panel::kSelectTurn, 37, {7, 33, 37}},  // past the visible rows, in the scrolled group
        {Panel::kSelectTurn, 0, {7, 33, 0}},
        {Panel::kExteModel, -1, {6, 30, -1}},
        {Panel::kMark, 23, {7, 31, 23}},
    };
    // Each case opens its window first, since a closed one refuses the pad, and closes it at the
    // end so that the next case's window is the one pad 0 drives.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.window)) + " row " + std::to_string(c.row));
        panel.open(c.window);
        ASSERT_TRUE(c.row < 0 ? Kit::cancel(name(c.window)) : Kit::choose(name(c.window), c.row));
        ASSERT_EQ(recorder_.heard.size(), 1u);
        EXPECT_EQ(recorder_.heard[0], c.heard);
        recorder_.heard.clear();
        panel.close(c.window);
        EXPECT_FALSE(Kit::isOpen(name(c.window)));
    }
}

TEST_F(MotionViewerPanelWindowsTest, OnlyTheOpenWindowOfPadZeroTakesThePad) {
    Panel panel(&recorder_);
    EXPECT_FALSE(Kit::choose(name(Panel::kMain), 0)) << "closed";
    panel.open(Panel::kMainControl);
    panel.open(Panel::kSelectAction);  // over the main control, which stays open
    EXPECT_TRUE(Kit::isOpen(name(Panel::kMainControl)));
    EXPECT_FALSE(Kit::choose(name(Panel::kMainControl), 0)) << "not pad 0's window";
    EXPECT_FALSE(Kit::choose(name(Panel::kSelectAction), 5)) << "no such row";
    // The three refusals above must have left the callback uncalled, not merely returned false.
    EXPECT_TRUE(recorder_.heard.empty());
    ASSERT_TRUE(Kit::choose(name(Panel::kSelectAction), 0));
    EXPECT_EQ(recorder_.heard, (std::vector<Heard>{{7, 18, -1}}));
}

TEST_F(MotionViewerPanelWindowsTest, TheActionListKeepsItsPlaceOnlyForTheSameCharacterAndItsFirstRows) {
    Panel panel(&recorder_);
    MotionViewerChara a(FixedName::fromText("c001"), 0, false);
    const FixedName three[] = {FixedName::fromText("idle"), FixedName::fromText("run"), FixedName::fromText("walk")};
    a.setMotions(three, 3, nullptr, 0);
    panel.fillActions(&a, false);
    const char* actions = name(Panel::kSelectAction);
    EXPECT_EQ(Kit::rows(actions), (std::vector<std::string>{"idle", "run", "walk"}));
    EXPECT_EQ(panel.actionCount(), 3);
    // Moves the cursor off row 0, so that keeping the place (2) and resetting it (0) give
    // different results below.
    ASSERT_EQ(PrototypeMenu::focusItem(actions, "2"), 1);
    panel.fillActions(&a, true);
    EXPECT_EQ(Kit::cursor(actions), 2) << "the same character keeps its place";
    panel.fillActions(&a, false);
    EXPECT_EQ(Kit::cursor(actions), 0);

    // Item ids are shared by every menu: a long list keeps its first 128 rows, and says so.
    MotionViewerChara b(FixedName::fromText("c002"), 1, false);
    std::vector<FixedName> many;
    char motion[16];
    for (int i = 0; i < 300; ++i) {
        // Zero padding makes text order and number order agree, so the 128th name is m127
        // whichever of the two the list follows.
        std::snprintf(motion, sizeof motion, "m%03d", i);
        many.push_back(FixedName::fromText(motion));
    }
    b.setMotions(many.data(), many.size(), nullptr, 0);
    // Drops what was printed so far, so the search below sees only this refill's message.
    printed();
    panel.fillActions(&b, true);
    const std::vector<std::string> rows = Kit::rows(actions);
    ASSERT_EQ(rows.size(), 128u);
    EXPECT_EQ(rows.back(), "m127");
    EXPECT_NE(printed().find("keeps its first 128 of 300 rows"), std::string::npos);
    EXPECT_EQ(Kit::cursor(actions), 0) << "another character starts at the top";
    panel.open(Panel::kSelectAction);
    ASSERT_TRUE(Kit::choose(actions, 127));
    EXPECT_EQ(recorder_.heard, (std::vector<Heard>{{7, 18, 127}}));

    panel.clearActions();
    EXPECT_EQ(Kit::rows(actions), (std::vector<std::string>{"<no_action>"}));
    // The placeholder is a row of the window but not an action, so one row goes with a count of 0.
    EXPECT_EQ(panel.actionCount(), 0);
}

// The inner block ends the panel's life before the second loop looks the windows up again. Their
// names come from a static function, so they can still be asked for then.
TEST_F(MotionViewerPanelWindowsTest, TheWindowsGoWithThePanel) {
    {
        Panel panel(&recorder_);
        for (std::int32_t w = 0; w < Panel::kWindowCount; ++w) EXPECT_TRUE(Kit::exists(name(w))) << name(w);
    }
    for (std::int32_t w = 0; w < Panel::kWindowCount; ++w) EXPECT_FALSE(Kit::exists(name(w))) << name(w);
}

// Has no ManagerScope, so the manager pointer is null, which the test asserts before relying on
// it.
class MotionViewerPanelWithoutMenusTest : public scene::test::SceneTest {};

TEST_F(MotionViewerPanelWithoutMenusTest, WithoutAMenuManagerThePanelHasNoWindowsAndSaysSo) {
    ASSERT_EQ(PrototypeMenu::getPrototypeMenuManager(), nullptr);
    Recorder recorder;
    printed();
    Panel panel(&recorder);
    const std::string said = printed();
    EXPECT_NE(said.find("no prototype menu manager: the panel has no windows"), std::string::npos) << said;
    // The search restarts at the word "windows", which stands after the phrase in the first
    // message, so a hit there would mean the message was printed twice.
    EXPECT_EQ(said.find("no prototype menu manager", said.find("windows")), std::string::npos) << "one line";
    // With no windows to act on, these four calls must simply return, and the spec list's kind
    // must stay at -1.
    panel.open(Panel::kMain);
    panel.fillSpecList(Panel::kKindPc);
    panel.clearActions();
    panel.close(Panel::kMain);
    EXPECT_EQ(panel.specKind, -1) << "nothing was filled";
}

}  // namespace panel_windows_test
}  // namespace vireo::motionviewer
