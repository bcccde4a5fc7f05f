// The window menu over a real (headless) menu bar: the tree, its identifiers and captions,
// the check marks of the options and the command batches of the frame.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/ApplicationConfiguration.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace pw = plat::window;

// Every row of the tree with its identifier, in building order.
const char* const kRowNames[] = {
    "File", "File_Reboot", "File_Quit", "Graphics", "Graphics_Presentation", "Graphics_Presentation_FullScreen",
    "Graphics_Presentation_Windowed", "Graphics_Resolution", "Graphics_Resolution_3840x2160",
    "Graphics_Resolution_3200x1800", "Graphics_Resolution_2880x1620", "Graphics_Resolution_2560x1440",
    "Graphics_Resolution_2400x1350", "Graphics_Resolution_2160x1215", "Graphics_Resolution_1920x1080",
    "Graphics_Resolution_1600x900", "Graphics_Resolution_1440x810", "Graphics_Resolution_1366x768",
    "Graphics_Resolution_1280x720", "Graphics_Scaling", "Graphics_Scaling_Advanced", "Graphics_Scaling_Standard",
    "Graphics_Scaling_None", "Graphics_ColorCorrection", "Graphics_ColorCorrection_Advanced",
    "Graphics_ColorCorrection_Standard", "Graphics_Glare", "Graphics_Glare_Advanced", "Graphics_Glare_Standard",
    "Graphics_DepthOfField", "Graphics_DepthOfField_Advanced", "Graphics_DepthOfField_Standard",
    "Graphics_Shadowing", "Graphics_Shadowing_Advanced", "Graphics_Shadowing_Standard", "Graphics_Lighting",
    "Graphics_Lighting_Advanced", "Graphics_Lighting_Standard", "Graphics_TextureFiltering",
    "Graphics_TextureFiltering_Advanced", "Graphics_TextureFiltering_Standard", "Graphics_FrameRate",
    "Graphics_FrameRate_Variable", "Graphics_FrameRate_Stability", "Control", "Control_ConfirmButtonLayout",
    "Control_ConfirmButtonLayout_Opposite", "Control_ConfirmButtonLayout_Normal", "Debug", "Debug_About",
};
// A row's index in kRowNames doubles as its menu identifier, so a row added or moved shifts the
// numbers used in the tests below.
static_assert(sizeof kRowNames / sizeof kRowNames[0] == 50);
// Popups use up a number although they are not commands: Graphics is 3 and Graphics_Presentation
// 4, so the first item below them, full screen, is 5.
const std::set<std::uint32_t> kPopupRows = {0, 3, 4, 7, 19, 23, 26, 29, 32, 35, 38, 41, 44, 45, 48};

int gChanges = 0;

class MenuManagerTest : public ::testing::Test {
protected:
    // The bar has to exist and stand in the initial configuration before the application
    // initializes. The configuration is passed by address, so the fixture keeps it as a member.
    // The callback is set after Initialize, so the first build is not counted in gChanges.
    void SetUp() override {
        pw::testing::reset();
        bar = pw::createMenu();
        startup.menuBar = reinterpret_cast<void*>(static_cast<std::intptr_t>(bar));
        Fw::SetInitialConfiguration(&startup);
        app = NewTestApp();
        app->Initialize();
        gChanges = 0;
        Menu().SetChangeCallback([](Fw::Menu::MenuManager*) { ++gChanges; });
    }
    // The application goes first, while its configuration and the bar still exist; only then is
    // the configuration pointer cleared and the bar destroyed.
    void TearDown() override {
        app->UnregisterTasks();
        app.reset();
        Fw::SetInitialConfiguration(nullptr);
        pw::destroyMenu(bar);
        pw::testing::reset();
    }
    Fw::Menu::MenuManager& Menu() { return *app->GetMenuManager(); }
    Fw::Graphics::GraphicsManager& Graphics() { return *app->GetGraphicsManager(); }
    // The frame time is set by hand before each frame, so the result does not hang on how fast the
    // test runs.
    void RunFrame() {
        Graphics().GetFramePacer().SetMeasuredFrameTime(10010);
        app->Frame();
    }
    // Looks up by identifier (the false argument), at any depth. A missing item fails the test but
    // still returns a default info, so the caller's own check runs as well.
    pw::MenuItemInfo Item(std::uint32_t id) {
        pw::MenuItemInfo info;
        EXPECT_TRUE(pw::getMenuItemInfo(bar, id, false, &info)) << id;
        return info;
    }
    std::set<std::uint32_t> CheckedItems() {
        std::set<std::uint32_t> checked;
        for (std::uint32_t id = 0; id < 50; ++id) {
            pw::MenuItemInfo info;
            // Identifiers that are not in the bar, such as 49 without the Debug menu, are passed
            // over silently here, unlike in Item.
            if (!kPopupRows.count(id) && pw::getMenuItemInfo(bar, id, false, &info) && info.checked) checked.insert(id);
        }
        return checked;
    }
    // Walks the tree in building order: (caption, id or -1 for popups) per row.
    void Walk(pw::Menu menu, std::vector<std::pair<std::u16string, std::int64_t>>* out) {
        // A popup is recorded before its children, so the output has the order of kRowNames and an
        // index in it can be compared with an identifier.
        for (std::int32_t i = 0; i < pw::getMenuItemCount(menu); ++i) {
            pw::MenuItemInfo info;
            ASSERT_TRUE(pw::getMenuItemInfo(menu, std::uint32_t(i), true, &info));
            out->push_back({info.text, info.submenu ? -1 : std::int64_t(info.id)});
            if (info.submenu) Walk(info.submenu, out);
        }
    }

    Fw::InitialConfiguration startup{0, nullptr};
    pw::Menu bar = 0;
    std::unique_ptr<TestApp> app;
};

TEST_F(MenuManagerTest, TheTreeHasTheFixedRowsAndIdentifiers) {
    Menu().SetLanguage("English");
    EXPECT_EQ(pw::getMenuItemCount(bar), 3);  // no Debug menu in this build
    std::vector<std::pair<std::u16string, std::int64_t>> rows;
    Walk(bar, &rows);
    // 48 is the 50 rows less Debug and Debug_About, which come last and so leave the other numbers
    // unchanged.
    ASSERT_EQ(rows.size(), 48u);
    for (std::uint32_t row = 0; row < 48; ++row) {
        if (kPopupRows.count(row)) {
            EXPECT_EQ(rows[row].second, -1) << kRowNames[row];
        } else {
            EXPECT_EQ(rows[row].second, std::int64_t(row)) << kRowNames[row];
        }
    }
    EXPECT_EQ(rows[0].first, u"File");
    EXPECT_EQ(rows[15].first, u"1600 x  900");
    EXPECT_EQ(rows[44].first, u"Control Options");
    EXPECT_EQ(Item(18).text, u"1280 x  720");
    EXPECT_EQ(Item(47).text, u"Type 2");
    // Graphics and Control end with a nested popup: both close back to the bar.
    EXPECT_EQ(pw::getMenuItemCount(pw::getSubMenu(bar, 1)), 10);
    EXPECT_EQ(pw::getMenuItemCount(pw::getSubMenu(bar, 2)), 1);
}

TEST_F(MenuManagerTest, DebugMenuOnlyWithDebugFacilities) {
    Fw::testing::SetDebugFacilitiesEnabled(true);
    Menu().SetLanguage("Japanese");
    // The switch is read while the tree is built, so turning it off here leaves the Debug menu in
    // place until the Rebuild below. It is turned off before the first ASSERT, so that a failure
    // cannot leave it on for other tests.
    Fw::testing::SetDebugFacilitiesEnabled(false);
    ASSERT_EQ(pw::getMenuItemCount(bar), 4);
    EXPECT_EQ(Item(49).text, u"バージョン情報");
    Menu().Rebuild();
    EXPECT_EQ(pw::getMenuItemCount(bar), 3);
}

TEST_F(MenuManagerTest, CaptionsAreStarsUntilALanguageIsSet) {
    EXPECT_EQ(Menu().GetLanguage(), 0u);
    EXPECT_EQ(Item(2).text, u"*");
    Menu().SetLanguage("German");
    EXPECT_EQ(Item(1).text, u"Neustart");
    Menu().SetLanguage("Klingon");  // unknown: every caption "*" again
    EXPECT_EQ(Item(1).text, u"*");
}

TEST_F(MenuManagerTest, SetLanguageRebuildsOnlyOnAChange) {
    const std::uint32_t before = Menu().GetRebuildCount();
    Menu().SetLanguage("French");
    Menu().SetLanguage("French");
    EXPECT_EQ(Menu().GetRebuildCount(), before + 1);
    Menu().SetLanguage("Spanish");
    EXPECT_EQ(Menu().GetRebuildCount(), before + 2);
}

TEST_F(MenuManagerTest, DefaultOptionsCarryTheCheckMarks) {
    // One mark for each of the eleven option groups: windowed, 1280x720, the standard level of the
    // seven quality groups, the steady frame rate and the opposite button layout.
    const std::set<std::uint32_t> expected = {6, 18, 21, 25, 28, 31, 34, 37, 40, 43, 46};
    EXPECT_EQ(CheckedItems(), expected);
}

TEST_F(MenuManagerTest, ChoosingAResolutionAppliesItAtTheNextFrame) {
    Graphics().menuChanged = false;
    // PushCommand only queues: its true result says the command was taken, not that it has been
    // carried out.
    ASSERT_TRUE(Menu().PushCommand(14));  // Graphics_Resolution_1920x1080
    EXPECT_EQ(Graphics().renderWidth, 1280u);  // not before the frame
    RunFrame();
    EXPECT_EQ(Graphics().renderWidth, 1920u);
    EXPECT_EQ(Graphics().renderHeight, 1080u);
    EXPECT_EQ(gChanges, 1);
    // The rebuild marked the menu changed and the frame's settings step handed that on to
    // the render interface as a menu-bar redraw.
    EXPECT_FALSE(Graphics().menuChanged);
    EXPECT_TRUE(Item(14).checked);
    EXPECT_FALSE(Item(18).checked);
}

TEST_F(MenuManagerTest, ABurstOfCommandsGivesOneRebuildAndOneCallback) {
    // A frame before the count is read settles anything left from the start, so the difference
    // below belongs to the burst alone.
    RunFrame();
    const std::uint32_t before = Menu().GetRebuildCount();
    Menu().PushCommand(5);    // full screen
    Menu().PushCommand(33);   // shadows advanced
    Menu().PushCommand(47);   // confirm button normal
    Menu().PushCommand(44);   // a popup: no item with a handler, skipped
    Menu().PushCommand(999);  // no such item
    RunFrame();
    EXPECT_EQ(Menu().GetRebuildCount(), before + 1);
    EXPECT_EQ(gChanges, 1);
    EXPECT_TRUE(Graphics().fullScreen);
    EXPECT_FALSE(Graphics().menuBarVisible);
    EXPECT_EQ(Graphics().shadowMapSize, 2048u);
    EXPECT_FALSE(app->GetConfiguration()->IsConfirmLayoutOpposite());
    // Against the defaults, 6 has become 5, 34 has become 33 and 46 has become 47: choosing an
    // option moves the mark within its group and leaves the other groups alone.
    const std::set<std::uint32_t> expected = {5, 18, 21, 25, 28, 31, 33, 37, 40, 43, 47};
    EXPECT_EQ(CheckedItems(), expected);

    RunFrame();  // idle
    EXPECT_EQ(Menu().GetRebuildCount(), before + 1);
    EXPECT_EQ(gChanges, 1);
}

TEST_F(MenuManagerTest, CommandsArePushedFromAnyThread) {
    std::thread other([this] {
        for (std::uint32_t id : {36u, 39u}) Menu().PushCommand(id);
    });
    // The join makes sure that both commands are queued before the frame takes them; without it
    // the frame could run first and the checks would depend on timing.
    other.join();
    RunFrame();
    EXPECT_TRUE(Graphics().lightingAdvanced);
    EXPECT_EQ(Graphics().anisotropy, 8u);
    EXPECT_EQ(gChanges, 1);
}

TEST_F(MenuManagerTest, FinalizeEmptiesTheBar) {
    // Finalize removes the rows and forgets the bar but does not destroy it: the fixture made the
    // bar, still counts its items here and destroys it in TearDown.
    Menu().Finalize();
    EXPECT_EQ(pw::getMenuItemCount(bar), 0);
    EXPECT_EQ(Menu().GetMenuBar(), nullptr);
    Menu().Rebuild();  // without a bar: nothing to build
    EXPECT_EQ(pw::getMenuItemCount(bar), 0);
}

}  // namespace
}  // namespace fwtest
