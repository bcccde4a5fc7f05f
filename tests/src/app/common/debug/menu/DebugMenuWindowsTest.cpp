// The kit windows a developer's run gives the field and layout pages, driven by the keys a
// developer presses on them: built from the pages' tables with rows named by the items' keys,
// reached (and built, the first time) from the prototype grid's buttons, left and right stepping an item through its
// page (the switch it sets, the label its refresh writes), the field window's buttons to its
// status pages and their return item, the layout window's labels and its block-map list.
#include "../LoadViewer/ViewerFixture.h"

#include <app/common/debug/menu/DebugMenuWindows.h>
#include <app/common/debug/menu/FieldDebugPages.h>
#include <app/common/debug/menu/LayoutDebugPages.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/MenuValue.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/PrototypeMenuTour.h>
#include <app/common/prototype/Window.h>
#include <app/common/scene/datasheet/ScenePathDebugView.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <iconv.h>

#include <string>

namespace vireo::DebugMenu {
namespace debug_menu_windows_test {

namespace Kit = PrototypeMenu;
using field::ai::FieldAiDebugSwitches;

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new viewer_test::ProgramSpaces);

// Turns UTF-8 text into the CP932 bytes the kit's labels hold, so a label with Japanese text can
// be compared byte for byte. A failed open or conversion is reported as a test failure, but the
// function still runs on.
std::string sjis(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size(), room = out.size();
    EXPECT_NE(iconv(cd, &src, &left, &dst, &room), std::size_t(-1));
    iconv_close(cd);
    // iconv counts room down as it writes, so size minus what is left is the number of bytes
    // produced; without this trim the zero padding would make every comparison fail.
    out.resize(out.size() - room);
    return out;
}

// Each test gets a fresh kit manager with the tour running and the debug links added. The pages,
// switches and layout state live outside the fixture, so TearDown has to put back what the tests
// change.
class DebugMenuWindows : public ::testing::Test {
protected:
    // The manager has to exist before the tour starts on it, and the links are added last, once
    // there is a running tour to carry them. An ASSERT failing here leaves the remaining steps
    // undone.
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        manager_ = Kit::createPrototypeMenuManager(sounds_);
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(Kit::startPrototypeMenuTour());
        addDebugMenuLinks();
    }
    // Takes things down in reverse: the tour first, then the debug windows while their manager is
    // still alive, then the manager. Destroying the windows also lets the next test build them
    // again, since a second build in the same run returns false.
    void TearDown() override {
        Kit::stopPrototypeMenuTour();
        destroyDebugMenuWindows();
        Kit::destroyPrototypeMenuManager();
        // These values outlive the manager. Left set, they would change the start values the next
        // test's labels are checked against, such as DrawRange 5 or Category off.
        FieldAiDebugSwitches::npcAiStopped().store(0);
        scene::setPathDebugDrawMode(0);
        layMainPage().state = LayMainState{};
        markerEditor().reset();
    }
    // A key pressed on the window's item (null: the focused one), as the input pass gives it;
    // then the callbacks run.
    void key(const char* window, const char* item, std::int32_t k) {
        // The key is handled under the menu lock, and the lock is given back before the queued
        // callbacks are dispatched, so the pages' callbacks run without this function holding it.
        Kit::takeLock(&manager_->menuLock, "menuLock");
        // A window that isn't found is passed over without a failure; a misspelt window name shows
        // only in the checks that follow the key.
        if (Kit::Window* w = Kit::findWindow(window, false)) {
            Kit::Item* target = item != nullptr ? w->findItem(item) : w->focusedItem;
            EXPECT_NE(target, nullptr) << item;
            w->handleKey(k, target);
        }
        Kit::giveLock(&manager_->menuLock, "menuLock");
        Kit::dispatchCallBackEvents();
    }
    static std::string label(const char* window, const char* item) {
        const char* text = Kit::getItemText(window, item);
        return text != nullptr ? text : "<none>";
    }
    static bool visible(const char* window) { return Kit::isWindowVisible(window, nullptr) == 1; }
    // The window that currently holds pad 0, or null when none does. The tests compare it with a
    // window to see where the key input went.
    Kit::Window* pad0() const { return manager_->activeWindows[0]; }
    // The grid opens once a window has held pad 0 and let go of it, as the demo's dialog does.
    void openGrid() {
        // Two tour steps are needed: the first sees the dialog holding the pad, the second sees
        // that it has gone, and only then does the grid window exist.
        ASSERT_EQ(Kit::buildMessageDialog("dlg", "M", 0, 0), 0);
        Kit::stepPrototypeMenuTour();
        Kit::destroyWindowByName("dlg");
        Kit::stepPrototypeMenuTour();
        ASSERT_NE(Kit::findWindow(Kit::kTourWindow, true), nullptr);
    }
    // The grid's button of that label.
    static std::string gridButton(const char* text) {
        for (int i = 0; i < 10; ++i) {
            const std::string name = "#cmi." + std::to_string(i);
            if (label(Kit::kTourWindow, name.c_str()) == text) return name;
        }
        return "";
    }

    FixedName sounds_[4] = {};
    Kit::PrototypeMenuManager* manager_ = nullptr;
};

TEST_F(DebugMenuWindows, EachPageHasItsWindowWithARowPerItemNamedByItsKey) {
    ASSERT_TRUE(buildDebugMenuWindows());
    EXPECT_FALSE(buildDebugMenuWindows()) << "once";
    // The four field pages share a table layout, so one loop can check them: the table gives the
    // window's name, and each key must find an item with a text, even before the window has been
    // shown.
    for (DebugMenuPageFieldAiBase* page : std::initializer_list<DebugMenuPageFieldAiBase*>{
             &fieldAiPage(), &fieldAiStatusPage(), &fieldAiDisplayPage(), &fieldAiTestPage()}) {
        const FieldDebugPageTable& t = *page->table();
        ASSERT_NE(Kit::findWindow(t.window, true), nullptr) << t.window;
        EXPECT_FALSE(visible(t.window)) << "built hidden";
        for (std::int32_t i = 0; i < t.count; ++i)
            EXPECT_NE(Kit::getItemText(t.window, t.keys[i]), nullptr) << t.window << " " << t.keys[i];
    }
    EXPECT_EQ(label("debug_Menu_field_ai_debugStatus", "dflag.f.FieldAiDebugStatus.Return"), sjis("戻る"))
        << "an action's row shows its label from the start";
    // The layout page has no such table; its rows are named through itemKey, with one further item
    // for the name and a separate window for the block-map list.
    for (std::int32_t i = 0; i < DebugMenuPageLayMain::kItemCount; ++i)
        EXPECT_NE(Kit::getItemText(DebugMenuPageLayMain::kWindow, DebugMenuPageLayMain::itemKey(i)), nullptr) << i;
    EXPECT_NE(Kit::getItemText(DebugMenuPageLayMain::kWindow, DebugMenuPageLayMain::kNameItem), nullptr);
    EXPECT_NE(Kit::findWindow(DebugMenuPageLayMainSelectDrawEnv::kWindow, true), nullptr);
}

TEST_F(DebugMenuWindows, TheGridsButtonsBuildAndOpenTheFieldAndLayoutWindowsWithTheirLabelsWritten) {
    openGrid();
    EXPECT_EQ(Kit::findWindow("debug_menu_field", true), nullptr) << "built only once asked for";
    const std::string field = gridButton("Field debug"), layout = gridButton("Layout browser");
    ASSERT_FALSE(field.empty());
    ASSERT_FALSE(layout.empty());
    // The sum gives "#cmi.4", so the added links must go in before Close and not after it.
    EXPECT_EQ(gridButton("Close"), "#cmi." + std::to_string(2 + 2)) << "Close stays last";

    // Decide on the grid's button builds the windows and opens this one in the same press; nothing
    // in this test calls the build itself.
    key(Kit::kTourWindow, field.c_str(), Kit::kKeyDecide);
    ASSERT_TRUE(visible("debug_menu_field"));
    EXPECT_EQ(pad0(), Kit::findWindow("debug_menu_field", true)) << "the window takes the pad";
    EXPECT_EQ(label("debug_menu_field", "dflag.f.PlayerNearPathSartchDraw.debugDraw"), "PcNearPathSartchDraw@_false@s5")
        << "shown writes every label";
    EXPECT_EQ(label("debug_menu_field", "dflag.f.pathSartchDraw.Flag"), "pathSartchDraw@_Off@s5");
    // Cancel closes it: the pad goes back to the grid.
    key("debug_menu_field", nullptr, Kit::kKeyCancel);
    EXPECT_FALSE(visible("debug_menu_field"));
    EXPECT_EQ(pad0(), Kit::findWindow(Kit::kTourWindow, true));

    // The grid took the pad back when the field window closed, so its second button can be pressed
    // without opening the grid again.
    key(Kit::kTourWindow, layout.c_str(), Kit::kKeyDecide);
    ASSERT_TRUE(visible(DebugMenuPageLayMain::kWindow));
    EXPECT_EQ(label(DebugMenuPageLayMain::kWindow, "dflag.lay.Category"), "Category@_off@s5");
    EXPECT_EQ(label(DebugMenuPageLayMain::kWindow, "dflag.lay.DrawRange"), "DrawRange@_5@s5");
}

TEST_F(DebugMenuWindows, LeftAndRightStepAFieldItemThroughItsPage) {
    ASSERT_TRUE(buildDebugMenuWindows());
    // Opening only queues the page's open callback. The dispatch that follows runs it, so the
    // labels are written before the first key.
    Kit::openWindow("debug_menu_field", 0);
    Kit::dispatchCallBackEvents();
    const char* npc = "dflag.f.Field.Ai.Disable.Npc";
    key("debug_menu_field", npc, Kit::kKeyRight);
    EXPECT_EQ(FieldAiDebugSwitches::npcAiStopped().load(), 1);
    EXPECT_EQ(label("debug_menu_field", npc), sjis("ＮＰＣＡＩ停止") + "@_true@s5") << "refresh wrote the changed label";
    key("debug_menu_field", npc, Kit::kKeyDecide);
    EXPECT_EQ(FieldAiDebugSwitches::npcAiStopped().load(), 1) << "decide changes nothing";
    key("debug_menu_field", npc, Kit::kKeyRight);
    EXPECT_EQ(FieldAiDebugSwitches::npcAiStopped().load(), 0) << "past its maximum it wraps";

    const char* path = "dflag.f.pathSartchDraw.Flag";
    // The mode starts at 0, and left wraps it to its last value, 5. Three steps right then go 5,
    // 0, 1, 2, so the switch, the item's value and the label must all agree on 2.
    key("debug_menu_field", path, Kit::kKeyLeft);
    EXPECT_EQ(scene::getPathDebugDrawMode(), 5);
    key("debug_menu_field", path, Kit::kKeyRight);
    key("debug_menu_field", path, Kit::kKeyRight);
    key("debug_menu_field", path, Kit::kKeyRight);
    EXPECT_EQ(scene::getPathDebugDrawMode(), 2);
    EXPECT_EQ(Kit::getItemValue("debug_menu_field", path), 2);
    EXPECT_EQ(label("debug_menu_field", path), "pathSartchDraw@_FloorConnect@s5");
    // The idle-action choice holds the whole range of its 125 names.
    key("debug_menu_field", "dflag.f.Field.Ai.Disable.Party", Kit::kKeyLeft);
    // One step left from 0 lands on the last of the 125 names, index 124.
    EXPECT_EQ(FieldAiDebugSwitches::forcedIdleAction.load(), 124);
    // Reset here because this fixture's TearDown does not touch the idle action.
    FieldAiDebugSwitches::forcedIdleAction.store(0);
}

TEST_F(DebugMenuWindows, TheFieldWindowOpensItsStatusPagesWhoseReturnBringsItBack) {
    ASSERT_TRUE(buildDebugMenuWindows());
    Kit::openWindow("debug_menu_field", 0);
    Kit::dispatchCallBackEvents();
    // The "#open." row is a button and not a stepped value, so it answers to decide.
    key("debug_menu_field", "#open.debugStatusTest", Kit::kKeyDecide);
    const char* test = "debug_Menu_field_ai_debugStatusTest";
    ASSERT_TRUE(visible(test));
    EXPECT_EQ(pad0(), Kit::findWindow(test, true));
    EXPECT_EQ(label(test, "dflag.f.FieldAiDebugStatusTest.posX"), "posX@_0@s5");
    // From 0, left goes to -1 and does not wrap, because this item's minimum lies far below zero.
    key(test, "dflag.f.FieldAiDebugStatusTest.posX", Kit::kKeyLeft);
    EXPECT_EQ(Kit::getItemValue(test, "dflag.f.FieldAiDebugStatusTest.posX"), -1) << "its range reaches below 0";
    EXPECT_EQ(label(test, "dflag.f.FieldAiDebugStatusTest.posX"), "posX@_-1@s5");

    // Return both hides the status page and opens the parent, which must get the pad and the fixed
    // position (-30, 30).
    key(test, "dflag.f.FieldAiDebugStatusTest.Return", Kit::kKeyDecide);
    EXPECT_FALSE(visible(test));
    ASSERT_TRUE(visible("debug_menu_field"));
    Kit::Window* field = Kit::findWindow("debug_menu_field", true);
    EXPECT_EQ(pad0(), field);
    EXPECT_FLOAT_EQ(field->position.x, -30.0f);
    EXPECT_FLOAT_EQ(field->position.y, 30.0f);
}

TEST_F(DebugMenuWindows, TheLayoutWindowsItemsSetTheBrowserAndItsListTheBlockMap) {
    ASSERT_TRUE(buildDebugMenuWindows());
    Kit::openWindow(DebugMenuPageLayMain::kWindow, 0);
    Kit::dispatchCallBackEvents();
    const char* window = DebugMenuPageLayMain::kWindow;
    key(window, "dflag.lay.Category", Kit::kKeyRight);
    EXPECT_EQ(layMainPage().state.category, 1);
    EXPECT_EQ(label(window, "dflag.lay.Category"), "Category@_PositionMarker@s5");
    // From 1 the first left gives 0 (off), and the second wraps to the last row, whose label is
    // Null.
    key(window, "dflag.lay.Category", Kit::kKeyLeft);
    key(window, "dflag.lay.Category", Kit::kKeyLeft);
    EXPECT_EQ(label(window, "dflag.lay.Category"), "Category@_Null@s5") << "below off it wraps to the last row";
    key(window, "dflag.lay.DrawRange", Kit::kKeyRight);
    EXPECT_EQ(label(window, "dflag.lay.DrawRange"), "DrawRange@_6@s5");
    // Decide switches this layout item, unlike the field items, where decide leaves the value
    // alone.
    key(window, "dflag.lay.Details", Kit::kKeyDecide);
    EXPECT_EQ(label(window, "dflag.lay.Details"), "Details@_On@s5");

    key(window, "dflag.lay.DrawEnv", Kit::kKeyDecide);
    const char* list = DebugMenuPageLayMainSelectDrawEnv::kWindow;
    ASSERT_TRUE(visible(list));
    // While the list is open, the global target points at the field its choice is written to.
    // Choosing row "1" stores 1 there, hides the list and clears the target, so no pointer into
    // the page's state stays behind.
    EXPECT_EQ(gLayDrawEnvTarget, &layMainPage().state.blockMap);
    key(list, "1", Kit::kKeyDecide);
    EXPECT_FALSE(visible(list));
    EXPECT_EQ(layMainPage().state.blockMap, 1);
    EXPECT_EQ(gLayDrawEnvTarget, nullptr);
    EXPECT_EQ(pad0(), Kit::findWindow(window, true)) << "the pad is back on the browser";
    EXPECT_EQ(label(window, "dflag.lay.DrawEnv"), "BlockMap@_On@s5");
}

}  // namespace debug_menu_windows_test
}  // namespace vireo::DebugMenu
