// The main menu host and its top menu over a started GUI whose "gr_mainmenu" holds writer-made
// bar decorations, with recorders in place of the game's switches and the menu sounds logged:
// the mode table, the open rise and the closing hand-over on the manual clock, the order of
// the environment switches, reuse of a kept menu, destruction, and the top menu's entries.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/manager/GuiHidInterface.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/mainmenu/GuiMainItemMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/CustomShopMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/gui/product/tarka/field/TelepoMenu.h>
#include <app/common/gui/component/GuiPrimitive3D.h>
#include <app/common/gui/product/tarka/common/SnsNpcMenu.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/mainmenu/GuiMainScoreResultMenu.h>
#include <app/common/gui/product/shop/GuiMainShopMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/map/GuiMainWholeMapMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTutorialFrame.h>
#include <app/common/gui/product/message/GuiWaitButton.h>
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>
#include <app/common/gui/product/mainmenu/ShopBgProduct.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <writers/GuiResourceWriter.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "../../GuiPackageFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"
#include "KvqWriter.h"

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

// Lookups in the tests go by id and read the colour, so parentless nodes of type 1 that carry
// nothing but an id are enough. Leaving out either bar id would stop the mode table test at its
// findById assertions.
std::vector<std::uint8_t> menuBars() {
    gr::Resource r;
    // 1559: the field item menu's window.
    for (const std::int32_t id : {GuiMainMenu::kTopBarDecoration, GuiMainMenu::kBottomBarDecoration, 1559}) {
        gr::Component c;
        c.type = 1;
        c.id = id;
        c.parentId = -1;
        r.components.push_back(c);
    }
    return gr::writeResource(r).bytes;
}

// "gr_tutorial": a frame holding a corner piece 10 (its first child a nine-grid, 9020) and a
// last piece, a plain rectangle (9030); both are stretched to the framed rectangle.
std::vector<std::uint8_t> tutorialFrame() {
    // The nodes hang as 1 over 10 and 11, with primitive 20 under 10 and primitive 30 under 11.
    // The tutorial frame test looks up 20 and 30 by id, so renumbering them here breaks its casts.
    gr::Resource r;
    r.components.push_back(guiNode(1, 1, -1));
    r.components.push_back(guiNode(1, 10, 1));
    r.components.push_back(guiPrimitive(20, 10, 9020));
    r.components.push_back(guiNode(1, 11, 1));
    r.components.push_back(guiPrimitive(30, 11, 9030));
    // The parts are 32 by 32 and 16 by 16 so that neither matches the 300 by 80 the frame test
    // asks for. A piece that was left unstretched would therefore be seen.
    r.parts.push_back(guiNineGridPart(9020, 32, 32));
    r.parts.push_back(guiImagePart(9030, 16, 16));
    return gr::writeResource(r).bytes;
}

// "gr_btlparts01": the top page's information part 3144 with its label 3151.
std::vector<std::uint8_t> infoParts() {
    gr::Resource r;
    r.components.push_back(guiNode(1, GuiMainMenu::kInfoPart, -1));
    // Type 5 makes the child a text node. The information label test finds it by this id and casts
    // it to GuiLabel, and the box size travels in the component's tail as an encoded style.
    gr::Component text = guiNode(5, GuiMainMenu::kInfoTextPart, GuiMainMenu::kInfoPart);
    gr::TextStyle style;
    style.boxWidth = 224;
    style.boxHeight = 24;
    text.tail = gr::textStyle(style);
    r.components.push_back(text);
    return gr::writeResource(r).bytes;
}

// The recorders are lambdas without captures, so they reach the test through these file-level
// variables. SetUp empties the log and resets the switches' answers; gTask keeps its last id,
// which reads as invalid until gTaskValid is raised again.
std::vector<std::string> gCalls;
bool gBattleRequested = false;
std::uint32_t gTask = 0;
bool gTaskValid = false;
bool gBusy = false;
std::int32_t gZone = 10;
std::int32_t gMembers = 1;

void record(const std::string& call) { gCalls.push_back(call); }

// Switches that act write a line to gCalls, while those that only answer a question (member count,
// battle requested, task valid, zone state, input busy) write nothing. A test can therefore
// compare the whole log with a list of actions, however often the menu polls.
GuiMainMenu::Switches recorders() {
    GuiMainMenu::Switches s;
    s.effectMask = [](bool on) { record(on ? "mask" : "unmask"); };
    s.effectManagerSuspend = [](std::int32_t v) { record("suspend " + std::to_string(v)); };
    s.effectManagerResume = [](std::int32_t v) { record("resume " + std::to_string(v)); };
    s.setEffectGroupState = [](std::int32_t v) { record("groups " + std::to_string(v)); };
    s.pauseEffectObjects = [](std::uint32_t m, std::int32_t v) {
        record("pause " + std::to_string(m) + " " + std::to_string(v));
    };
    s.setFieldItemMenuVisible = [](bool on) { record(std::string("item menu ") + (on ? "1" : "0")); };
    s.setLayoutObjectsActive = [](bool on) { record(std::string("layout ") + (on ? "1" : "0")); };
    s.refreshPartyCharacters = [](std::int32_t v) { record("party " + std::to_string(v)); };
    s.clearHeldInput = [] { record("clear input"); };
    s.setScreenEnvSuspend = [](std::int32_t c, std::int32_t b, std::uint32_t m) {
        record("env " + std::to_string(c) + " " + std::to_string(b) + " " + std::to_string(m));
    };
    s.setMenuOpen = [](bool on) { record(std::string("menu open ") + (on ? "1" : "0")); };
    s.pushScreenEnvMode = [](std::int32_t v) { record("push env " + std::to_string(v)); };
    s.popScreenEnvMode = [] { record("pop env"); };
    s.notifyMenuClosed = [] { record("field closed"); };
    s.partyMemberCount = [] { return gMembers; };
    s.requestFieldBattle = [](std::int32_t v) {
        // The request stays raised until a test lowers gBattleRequested, which lets the hand-over
        // test hold the menu at the step that waits for the battle.
        record("battle " + std::to_string(v));
        gBattleRequested = true;
    };
    s.isFieldBattleRequested = [] { return gBattleRequested; };
    s.pushBattleCommand = [] {
        record("command 8");
        // The id is stored and returned in one expression, so isTaskValid answers true for this
        // very id until the test clears gTaskValid. Any other id reads as invalid.
        gTaskValid = true;
        return gTask = 77u;
    };
    s.isTaskValid = [](std::uint32_t id) { return id == gTask && gTaskValid; };
    s.zoneState = [] { return gZone; };
    s.isInputBusy = [] { return gBusy; };
    return s;
}

// Keeps the names in the order they were played and drops play's first argument. Stops are
// ignored, so a test sees what was started and not how long it sounded.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

class GuiMainMenuTest : public GuiPackageTest {
protected:
    // The packages and product ids are in place before the manager is built and initialised. The
    // text table, databases and recorders follow, and one update of zero time settles the start
    // before a test begins.
    void SetUp() override {
        GuiPackageTest::SetUp();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        packages()["system"] =
            package({{"gr_mainmenu", menuBars()},
                     {"gr103", systemWindowBytes()},
                     {"gr_tutorial", tutorialFrame()},
                     {"gr_btlparts01", infoParts()}});
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        // The loader gets a bare pointer and a length. Holding the bytes in a member keeps them in
        // place until after TearDown has reset the text table.
        texts_ = plainTable({{"$f_mtxt_05", "D"}, {"$f_mtxt_00", "Menu"}, {"$f_menu_65", "Items"},
                             {"$m_sty_wbt00_10", "Styles?|Show me|Equip for me"},
                             {"$f_menu_74", "Day \xF7\x40"},
                             {"$f_menu_68", "Time"},
                             {"$f_mtxt_10", "d"},
                             {"$f_mtxt_11", "h"},
                             {"$f_mtxt_12", "m"},
                             {"$f_mtxt_13", "s"},
                             {"$m_res_fl_wmw33", "Point"},
                             {"$f_opt_mes_00", "Options saved"},
                             {"$f_opt_tut_10", "Options tour"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        db::DatabaseMenu::createInstance();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::instance()->reset();
        gCalls.clear();
        gBattleRequested = gTaskValid = gBusy = false;
        gZone = 10;
        gMembers = 1;
        switches_ = recorders();
        // The menu is handed pointers to fixture members here and for the sounds, so TearDown has
        // to withdraw both before the fixture is destroyed.
        GuiMainMenu::setSwitches(&switches_);
        setGuiSoundPort(&sounds);
        frame(0.0f);
        // Drops what was logged while the GUI started, so the counts a test takes later cover its
        // own steps.
        capture_.Clear();
    }
    // The recorders and the sound port are withdrawn first, so whatever the manager does while it
    // terminates no longer reaches them. The global manager pointer is cleared after the delete,
    // which leaves it set while the destructor runs.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        GuiMainMenu::setSwitches(nullptr);
        manager->terminate();
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        // Gone with the screens that used them: a later test making its own would get these
        // with this test's party, menu bits and loads instead.
        GuiLoadManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        GuiPackageTest::TearDown();
    }
    // One GUI frame of ms milliseconds.
    void frame(float ms = 16.0f) { manager->update(ms / 1000.0f); }
    // A kept menu is handed back instead of a new one, so two calls may give the same pointer; the
    // reuse tests rely on this. A product of another type, or none, comes back as null.
    GuiMainMenu* make(std::int32_t mode, bool autoDestroy = true) {
        return dynamic_cast<GuiMainMenu*>(manager->createMainMenu(mode, autoDestroy, "shop", 0, 0));
    }
    // Frames until the menu is active (at most two seconds).
    void untilActive(GuiMainMenu* menu) {
        // 125 frames of 16 ms make the two seconds. The assertion after the loop ends this helper
        // alone: the calling test goes on, with the failure recorded.
        for (int i = 0; i < 125 && menu->stateByte() != GuiProduct::kActive; ++i) frame();
        ASSERT_EQ(menu->stateByte(), GuiProduct::kActive);
    }

    GuiManager* manager = nullptr;
    GuiMainMenu::Switches switches_;
    SoundLog sounds;
    std::vector<std::uint8_t> texts_;
};

TEST_F(GuiMainMenuTest, EachModeMakesItsLabelsSubScreenAndOpenSound) {
    struct Row {
        // The four flags say which labels the mode must build, and sound is the first sound its
        // open must play. The header label is expected in every row and the clock label in none,
        // so they are checked outside the table.
        std::int32_t mode;
        bool money, gp, items, hidden;
        const char* sound;
        bool topMenu;
        const char* absent;  // the screen class the log names, or null
        bool shopMenu = false;
    } rows[] = {
        {0, true, false, false, true, "menu_menuopen", true, nullptr},
        {1, false, false, false, false, "menu_menuopen", false, nullptr},
        {2, true, false, false, true, "menu_menuopen", false, nullptr},
        {3, true, true, true, false, "menu_shop_open", false, nullptr, true},
        {4, true, false, false, true, "menu_menuopen", false, nullptr},
        {9, true, false, true, false, "menu_menuopen", false, nullptr},
        {12, true, false, false, true, "menu_menuopen", false, nullptr},
        {14, true, true, true, false, "menu_shop_open", false, nullptr},
        {16, false, false, false, false, "menu_menuopen", false, nullptr},
        {21, true, false, false, true, "menu_menuopen", false, nullptr},
        {30, false, false, false, false, "menu_menuopen", false, nullptr},
    };
    forgetAbsentMenuScreenReports();
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode);
        sounds.played.clear();
        GuiMainMenu* menu = make(r.mode);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->stateByte(), GuiProduct::kClosed) << "built closed";
        EXPECT_EQ(menu->label(GuiMainMenu::kMoneyLabel) != nullptr, r.money);
        EXPECT_EQ(menu->label(GuiMainMenu::kGpLabel) != nullptr, r.gp);
        EXPECT_EQ(menu->label(GuiMainMenu::kItemCountLabel) != nullptr, r.items);
        EXPECT_EQ(menu->label(GuiMainMenu::kHiddenLabel) != nullptr, r.hidden);
        EXPECT_NE(menu->label(GuiMainMenu::kHeaderLabel), nullptr);
        EXPECT_EQ(menu->label(GuiMainMenu::kClockLabel), nullptr);
        ASSERT_NE(menu->topBar(), nullptr);
        ASSERT_NE(GuiActionObject::findById(menu->topBar(), GuiMainMenu::kTopBarDecoration), nullptr);
        ASSERT_NE(GuiActionObject::findById(menu->bottomBar(), GuiMainMenu::kBottomBarDecoration), nullptr);
        // No frame runs between the open and the checks below: the sound and the sub-screen must
        // both be there when open returns. The first sound is the one compared, as the sub-screen
        // may add sounds of its own.
        menu->open(false, true);
        ASSERT_FALSE(sounds.played.empty());
        EXPECT_EQ(sounds.played.front(), r.sound);
        EXPECT_EQ(dynamic_cast<GuiMainTopMenu*>(menu->subScreen()) != nullptr, r.topMenu);
        EXPECT_EQ(dynamic_cast<GuiMainShopMenu*>(menu->subScreen()) != nullptr, r.shopMenu);
        if (r.mode == 21) {
            EXPECT_NE(dynamic_cast<GuiMainItemMenu*>(menu->subScreen()), nullptr) << "the item menu organises";
        } else if (r.mode == 2) {
            EXPECT_NE(dynamic_cast<GuiMainConfigMenu*>(menu->subScreen()), nullptr);
        } else if (r.mode == 16) {
            auto* scores = dynamic_cast<GuiMainScoreResultMenu*>(menu->subScreen());
            ASSERT_NE(scores, nullptr) << "the score page";
            // The score page has to start in mode 1, and opening it must leave the manager's exit
            // code at -1.
            EXPECT_EQ(scores->mode(), 1);
            EXPECT_EQ(manager->getMainMenuExitCode(), -1);
        } else if (r.mode == 1) {
            EXPECT_NE(dynamic_cast<GuiMainWholeMapMenu*>(menu->subScreen()), nullptr) << "the world map page";
        } else if (r.mode == 14) {
            EXPECT_NE(dynamic_cast<tarka::field::CustomShopMenu*>(menu->subScreen()), nullptr) << "the workshop";
        } else if (r.mode == 9) {
            EXPECT_NE(dynamic_cast<tarka::common::SnsNpcMenu*>(menu->subScreen()), nullptr) << "a character's post";
        } else if (!r.topMenu && !r.shopMenu) {
            // Modes 4, 12 and 30 come here. They have no sub-screen in this table, yet the host
            // with its bars and labels must still have been built.
            EXPECT_EQ(menu->subScreen(), nullptr) << "absent screens leave the frame only";
        }
        const std::string log = reports();
        if (r.absent) {
            EXPECT_EQ(count(log, std::string(r.absent) + ": absent"), 1) << log;
        }
        // The top bars are opaque on the top page only.
        if (GuiActionObject* bar = GuiActionObject::findById(menu->topBar(), GuiMainMenu::kTopBarDecoration)) {
            EXPECT_EQ(bar->baseColor[3], r.mode == 0 ? 255 : 0);
        }
        // Each row must begin with a new menu. The check one frame later proves that the destroyed
        // one is gone and cannot be handed back, re-targeted, to the next row.
        manager->destroyProduct(menu->getId(), true);
        frame();
        EXPECT_EQ(manager->getMainMenu(), nullptr);
        // Said once: a second menu of the mode is silent.
        if (r.absent) {
            make(r.mode)->open(true, true);
            EXPECT_EQ(count(reports(), "absent"), 0);
            manager->destroyProduct(manager->getMainMenu()->getId(), true);
            frame();
        }
    }
    // After eleven modes built and destroyed, the class's own count must be back at zero, which
    // shows that no host outlived its row.
    EXPECT_EQ(GuiMainMenu::liveCount(), 0);
}

TEST_F(GuiMainMenuTest, PageTwoOpensTheConfigurationMenuAndItsCancelClosesBoth) {
    // The fixture does not make the configuration database, so each test that opens mode 2 and
    // works its page makes one. It is destroyed at the end, after the menu that reads it has gone.
    db::DatabaseConfig::createInstance();
    GuiMainMenu* menu = make(2);
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    untilActive(menu);
    auto* config = dynamic_cast<GuiMainConfigMenu*>(menu->subScreen());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->parentMenu(), menu);
    // The configuration page has an opening of its own and may still be rising when the host is
    // active. The notification is sent once both are up; 60 frames give the page nearly a second.
    for (int i = 0; i < 60 && config->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(config->stateByte(), GuiProduct::kActive);
    // A kind-2 notification closes the whole main menu through the configuration menu.
    config->onManagerNotify(2, 0, 0);
    for (int i = 0; i < 125 && manager->getMainMenu() != nullptr; ++i) frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr);
    db::DatabaseConfig::destroyInstance();
}

// File-level, because the leave hook below is a lambda without captures. The test sets it to zero
// before installing the hook.
std::int32_t gLeaveAsks = 0;

// In the zone's main-menu state the cancel leaves the closing to the zone: the menu drops its
// listener and asks the zone to leave instead of closing the main menu itself.
TEST_F(GuiMainMenuTest, InTheZonesMainMenuStateTheConfigurationCancelAsksTheZoneToLeave) {
    db::DatabaseConfig::createInstance();
    GuiMainMenu* menu = make(2);
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    untilActive(menu);
    auto* config = dynamic_cast<GuiMainConfigMenu*>(menu->subScreen());
    ASSERT_NE(config, nullptr);
    for (int i = 0; i < 60 && config->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(config->stateByte(), GuiProduct::kActive);
    // Proves that the page has a listener before the cancel. Without it the null check further
    // down would pass for a page that never had one.
    ASSERT_NE(config->getListener(), nullptr);
    gLeaveAsks = 0;
    GuiManager::setZoneStateSource([] { return std::int32_t(GuiProduct::kZoneMainMenuIdle); });
    // The expression counts the call and, the count then being at least 1, answers true: the zone
    // accepts the leave. Had it refused, the menu would have to close by itself, as the top menu's
    // cancel test shows.
    GuiManager::setMainMenuLeave([] { return ++gLeaveAsks > 0; });
    config->onManagerNotify(2, 0, 0);
    frame();
    EXPECT_EQ(gLeaveAsks, 1);
    EXPECT_EQ(config->getListener(), nullptr) << "no more input meanwhile";
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "the zone closes it";
    // Both hooks are static to the manager and would reach into later tests. With them gone the
    // same notification takes the ordinary way and closes the main menu.
    GuiManager::setZoneStateSource(nullptr);
    GuiManager::setMainMenuLeave(nullptr);
    config->onManagerNotify(2, 0, 0);
    for (int i = 0; i < 125 && manager->getMainMenu() != nullptr; ++i) frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr);
    db::DatabaseConfig::destroyInstance();
}

TEST_F(GuiMainMenuTest, AMenuAskedToCloseAndGoAtEveryFrameGoes) {
    // The tour asks once a frame until the menu is gone: each ask must not start the close over.
    db::DatabaseConfig::createInstance();
    GuiMainMenu* menu = make(2);
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    untilActive(menu);
    auto* config = dynamic_cast<GuiMainConfigMenu*>(menu->subScreen());
    ASSERT_NE(config, nullptr);
    for (int i = 0; i < 60 && config->stateByte() != GuiProduct::kActive; ++i) frame();
    // The id is kept because the menu is freed inside the loop. Asking by id stays valid
    // afterwards, where the pointer would not.
    const std::int32_t id = menu->getId();
    // 200 frames of 16 ms are 3.2 seconds, far longer than one close needs. If each ask restarted
    // the closing, the menu would still be found when the loop runs out.
    for (int i = 0; i < 200 && manager->findProduct(id, false) != nullptr; ++i) {
        api::closeAndDestroyProduct(id, false);
        frame();
    }
    EXPECT_EQ(manager->findProduct(id, false), nullptr);
    db::DatabaseConfig::destroyInstance();
}

TEST_F(GuiMainMenuTest, TheShopBackgroundFollowsTheShopType) {
    // Indexed by shop type: type 0 gives 23, types 1 and 2 share 26, type 3 gives 29 and type 4
    // gives 27. Types 5 and 6 give 0, which means no picture set.
    const std::int32_t wanted[] = {23, 26, 26, 29, 27, 0, 0};
    for (std::int32_t type = 0; type < 7; ++type) EXPECT_EQ(GuiMainMenu::shopBackgroundType(type), wanted[type]) << type;
}

// The teleport list's ring animation drives the background's two rings: "m_rest_ring01" takes
// scale A and "m_rest_ring02" scale B, and the list going puts both back to 1.
TEST_F(GuiMainMenuTest, TheTeleportListScalesTheBackgroundsRingsAndPutsThemBack) {
    // The background needs the load manager, which the fixture does not create. TearDown destroys
    // it, so nothing is done about it at the end of this test.
    GuiLoadManager::createInstance();
    forgetAbsentMenuScreenReports();
    GuiMainMenu* menu = make(0);
    ASSERT_NE(menu, nullptr);
    menu->open(true, true);
    // The background appears within the first frames rather than during open, so the loop allows
    // three and stops as soon as it is there.
    for (int i = 0; i < 3 && !menu->getShopBackground(); ++i) frame();
    ShopBgProduct* background = menu->getShopBackground();
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->getRing(ShopBgProduct::kRingOuter), nullptr);
    auto* telepo = static_cast<tarka::field::TelepoMenu*>(tarka::field::createTelepoMenu(nullptr));
    ASSERT_NE(telepo, nullptr);
    // The list is updated directly, with milliseconds, so the manager's frames play no part. The
    // background's rings must change during this call, without the background being updated.
    telepo->update(125.0f);
    GuiPrimitive3D* outer = background->getRing(ShopBgProduct::kRingOuter);
    GuiPrimitive3D* inner = background->getRing(ShopBgProduct::kRingInner);
    EXPECT_STREQ(outer->effectName.c_str(), "m_rest_ring01");
    EXPECT_NEAR(outer->scaleX, 1.43f, 1e-4f);
    EXPECT_NEAR(outer->scaleY, 1.43f, 1e-4f);
    EXPECT_NEAR(inner->scaleX, 0.83f, 1e-4f);
    telepo->update(500.0f);
    // Both rings start from 1. At 125 ms the outer has grown by 0.43 and the inner has shrunk by
    // 0.17; at 625 ms the changes are twice that, 0.86 and 0.34, which gives 1.86 and 0.66.
    EXPECT_NEAR(outer->scaleX, 1.86f, 1e-4f);
    EXPECT_NEAR(inner->scaleX, 0.66f, 1e-4f);
    // Deleted directly and checked with no frame in between, so it is the list's destructor that
    // has to put the rings back. Left to a later update, the background would keep the last
    // scales.
    delete telepo;
    EXPECT_FLOAT_EQ(outer->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(inner->scaleX, 1.0f);
    manager->destroyProduct(menu->getId(), true);
    frame();
    // The background is a product of its own and may outlive the menu by some frames. It is looked
    // up by name and destroyed, so the manager is not left with it.
    if (GuiProduct* left = manager->findProductByName("#ShopBgProduct", true)) manager->destroyProduct(left->getId(), true);
    for (int i = 0; i < 5; ++i) frame();
}

// The background each mode decorates with: the picture set it asks for (0 none) and its rings.
TEST_F(GuiMainMenuTest, EachModesShopBackgroundAsksForItsPictureSetAndRings) {
    // shopKind matters in mode 3, where 0 and 4 must give the sets 23 and 27 of the shop type
    // table and 9, beyond the types listed there, gives none. The other modes run with 10 and
    // differ by mode alone.
    struct Row {
        std::int32_t mode;
        std::int32_t shopKind;
        std::int32_t pictureSet;
        bool rings;
    } rows[] = {{0, 10, 0, true},  {2, 10, 0, false},  {3, 0, 23, false}, {3, 4, 27, false}, {3, 9, 0, false},
                {13, 10, 25, false}, {14, 10, 24, false}, {16, 10, 0, true}, {21, 10, 0, true}};
    GuiLoadManager* loads = GuiLoadManager::createInstance();
    forgetAbsentMenuScreenReports();
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode << " shop " << r.shopKind);
        // Set before the menu is made, because the picture set is chosen from it on the way up.
        // The value 10 is put back after the loop.
        manager->setShopKind(r.shopKind);
        GuiMainMenu* menu = make(r.mode);
        ASSERT_NE(menu, nullptr);
        menu->open(true, true);
        for (int i = 0; i < 3 && !menu->getShopBackground(); ++i) frame();
        ShopBgProduct* background = menu->getShopBackground();
        ASSERT_NE(background, nullptr);
        GuiLoadRequest* request = background->getBackgroundInfo()->getRequest();
        // Without a picture set there must be no request at all, not one with argument 0. The
        // other branch asserts the request first because it reads through it.
        if (r.pictureSet == 0) {
            EXPECT_EQ(request, nullptr);
        } else {
            ASSERT_NE(request, nullptr);
            EXPECT_EQ(request->argument, r.pictureSet);
        }
        EXPECT_EQ(background->getRing(0) != nullptr, r.rings);
        manager->destroyProduct(menu->getId(), true);
        frame();
        ASSERT_EQ(manager->getMainMenu(), nullptr);
        if (GuiProduct* left = manager->findProductByName("#ShopBgProduct", true))
            manager->destroyProduct(left->getId(), true);
        for (int i = 0; i < 5; ++i) frame();
        // The request made for this row must have left the list by now. One that stayed would show
        // a background that goes away without returning its picture set, and it would pile up row
        // by row.
        EXPECT_EQ(loads->listCount(kListA), 0) << "the picture set was given back";
    }
    manager->setShopKind(10);
    GuiLoadManager::destroyInstance();
}

TEST_F(GuiMainMenuTest, AnAnimatedOpenRisesOverAQuarterSecondThenEntersTheMenuInOrder) {
    GuiMainMenu* menu = make(2);
    menu->open(false, true);
    // These words are fixed at open, before a frame has run. Word 1 is the one that moves during
    // the rise and is followed in the loop below.
    EXPECT_FLOAT_EQ(menu->filterWord(3), 3.0f);
    EXPECT_FLOAT_EQ(menu->filterWord(4), 1.0f);
    EXPECT_FLOAT_EQ(menu->filterWord(5), 0.0f);
    EXPECT_FLOAT_EQ(menu->filterWord(6), 0.75f) << "not the heroine's record";
    for (const std::int32_t w : {2, 7, 8}) EXPECT_FLOAT_EQ(menu->filterWord(w), 1.0f);
    EXPECT_TRUE(menu->menuFlags() & GuiMainMenu::kCaptureRequested);
    EXPECT_EQ(menu->captureReady(), 0);
    EXPECT_FLOAT_EQ(menu->fadeTime(), 0.0f);
    // Starting below zero lets a first reading of 0 pass the strict comparison; from then on every
    // frame has to raise the word.
    float last = -1.0f;
    for (int i = 0; i < 5; ++i) {
        frame(50.0f);
        if (menu->stateByte() != GuiProduct::kOpening) break;
        EXPECT_GT(menu->filterWord(1), last);
        // Word 1 is the elapsed fade time as a share of 250 ms, so 50 ms gives 0.2 and 100 ms
        // gives 0.4. Reading the time from the menu keeps the check right even if the first frames
        // add nothing.
        EXPECT_NEAR(menu->filterWord(1), menu->fadeTime() / 250.0f, 1e-6);
        last = menu->filterWord(1);
    }
    untilActive(menu);
    // The 50 ms and 16 ms frames together run past the quarter second, so exactly 250 here shows
    // that the time is held at its end value.
    EXPECT_FLOAT_EQ(menu->fadeTime(), 250.0f);
    const std::vector<std::string> entered = {"mask",         "suspend 1",  "groups 0",       "pause 3839 0",
                                              "item menu 0",  "layout 0",   "party 0",        "clear input",
                                              "env 0 3 193",  "menu open 1", "push env 0"};
    // The whole log is compared, so a missing call, an extra one or two in the wrong order all
    // fail. It also shows that nothing was switched during the rise, as the log has not been
    // cleared since SetUp.
    EXPECT_EQ(gCalls, entered);
    EXPECT_TRUE(menu->menuFlags() & GuiMainMenu::kEnvironmentEntered);
    // The log is emptied so that the second comparison holds the closing calls alone. They undo
    // the entering ones, with the pushed environment mode popped last of all.
    gCalls.clear();
    menu->close(false);
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr) << "auto-destroyed once closed";
    // The field item menu comes back after the field is told (shown only while the field has it
    // shown).
    const std::vector<std::string> left = {"menu open 0", "env 1 3 193", "layout 1",    "pause 3839 1",
                                           "resume 1",    "groups 1",    "unmask",      "field closed",
                                           "item menu 1", "battle 0",    "pop env"};
    EXPECT_EQ(gCalls, left);
}

// The field's navigation map would draw over the menu's pages: it hides while the menu is open
// and comes back when the menu leaves, by a close or by its destruction.
TEST_F(GuiMainMenuTest, TheNavigationMapHidesWhileTheMenuIsOpen) {
    manager->createNaviMap();
    frame();
    GuiNaviMap* map = manager->getNaviMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getRoot(), nullptr);
    // The two ways out share no path in this test: a close runs over several frames, a destroy
    // takes the menu at once. The map has to come back from both, and the second round also shows
    // that it can be hidden again.
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "closed" : "destroyed");
        GuiMainMenu* menu = make(2);
        menu->open(true, true);
        // Even an immediate open leaves the map alone until an update has made the menu active.
        // Hiding it during open would leave a gap before the menu is drawn.
        EXPECT_FALSE(map->getRoot()->flags & kObjectHidden) << "not before the menu is active";
        untilActive(menu);
        EXPECT_TRUE(map->getRoot()->flags & kObjectHidden);
        // Hidden and paused are separate flags on the map's root. Both must be raised with the
        // menu and both lowered after it, or the map would come back visible but standing still.
        EXPECT_TRUE(map->getRoot()->flags & kObjectPaused);
        if (byClose) {
            menu->close(false);
            for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
        } else {
            manager->destroyProduct(menu->getId(), true);
            frame();
        }
        EXPECT_EQ(manager->getMainMenu(), nullptr);
        EXPECT_FALSE(map->getRoot()->flags & kObjectHidden);
        EXPECT_FALSE(map->getRoot()->flags & kObjectPaused);
    }
}

// Under the game's own switches the open menu stops the effects' time: the effect manager's
// simple effects move by nothing and the engine effects of the menu's kinds are held on a
// pause-hold word of the menu's own; leaving, however the menu goes, lets them run again and
// keeps the application's pause word as it was.
TEST_F(GuiMainMenuTest, TheOpenMenuStopsTheEffectsTimeAndLeavingGivesItBack) {
    // Null puts the game's own switches back in place of the recorders, so the calls reach the
    // real effect code and the checks read its state instead of the log.
    GuiMainMenu::setSwitches(nullptr);
    // The constructor registers the object as the instance, which the next line asserts. Being a
    // local, it ends with the test, so the menus that hold effects have to be gone by then.
    effect::EffectManager effects;
    ASSERT_EQ(effect::EffectManager::getInstance(), &effects);
    // Word 0 is the application's and word 1 the menu's. The bit 0x20 also lies in the menu's mask
    // 3839 (0xEFF), so with a single shared word the menu's leaving would clear the application's
    // bit too.
    effects.setPauseHold(0, 0x20);
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "closed" : "destroyed");
        GuiMainMenu* menu = make(2);
        menu->open(true, true);
        untilActive(menu);
        EXPECT_TRUE(effect::isEffectManagerPaused());
        EXPECT_EQ(effects.getPauseHold(1), 3839u);
        if (byClose) {
            menu->close(false);
            for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
        } else {
            manager->destroyProduct(menu->getId(), true);
            frame();
        }
        EXPECT_EQ(manager->getMainMenu(), nullptr);
        EXPECT_FALSE(effect::isEffectManagerPaused());
        EXPECT_EQ(effects.getPauseHold(1), 0u);
        EXPECT_EQ(effects.getPauseHold(0), 0x20u);
    }
    // The default switches must have done their work without a report naming either of them.
    EXPECT_EQ(count(reports(), "effectManagerSuspend"), 0);
    EXPECT_EQ(count(reports(), "pauseEffectObjects"), 0);
}

// The menu's hold and the application's pause are two flags: the menu closing while the
// application is paused leaves the effects paused, and the application's resume while the
// menu is open leaves them held.
TEST_F(GuiMainMenuTest, ClosingTheMenuUnderTheApplicationsPauseKeepsTheEffectsPaused) {
    GuiMainMenu::setSwitches(nullptr);
    effect::EffectManager effects;
    GuiMainMenu* menu = make(2);
    menu->open(true, true);
    untilActive(menu);
    effects.setPaused(true);  // what the application's pause hook does
    menu->close(false);
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
    ASSERT_EQ(manager->getMainMenu(), nullptr);
    EXPECT_TRUE(effect::isEffectManagerPaused());
    // Lowering the application's pause must be enough to let the effects run. If the closed menu
    // had left its own hold behind, they would still count as paused.
    effects.setPaused(false);
    EXPECT_FALSE(effect::isEffectManagerPaused());

    // The second half turns the order round: the application pauses and resumes while the menu
    // stays open, and the effects may run again only after the menu has gone.
    menu = make(2);
    menu->open(true, true);
    untilActive(menu);
    effects.setPaused(true);
    effects.setPaused(false);
    EXPECT_TRUE(effect::isEffectManagerPaused()) << "the menu still holds them";
    manager->destroyProduct(menu->getId(), true);
    frame();
    EXPECT_FALSE(effect::isEffectManagerPaused());
}

// The menu's own clock: only once the clock is unlocked, in the menus' place and layer 5,
// keeping the place it came from; closing the menu takes it along.
TEST_F(GuiMainMenuTest, TheMenuShowsAClockOfItsOwnOnceTheClockIsUnlocked) {
    // SetUp has reset the menu database, so the clock bit is down for this first menu. It is
    // destroyed before the bit is raised, and the second menu is then built with the clock
    // unlocked.
    GuiMainMenu* locked = make(0);
    locked->open(true, true);
    untilActive(locked);
    EXPECT_EQ(locked->getClockMenu(), nullptr);
    manager->destroyProduct(locked->getId(), true);
    frame();

    db::setUnlockBitA(tarka::field::FieldMenu::kClockUnlockBit, true);
    GuiMainMenu* menu = make(0);
    menu->open(true, true);
    untilActive(menu);
    tarka::field::ClockMenu* clock = menu->getClockMenu();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->positionMode(), 2u);
    EXPECT_NE(clock->clockFlags() & tarka::field::ClockMenu::kRestoreOnClose, 0u);
    EXPECT_EQ(clock->getDrawLayer(), 5u);
    // The clock rises on its own time, so being on the way up counts as much as being active. A
    // closed clock would mean that it was made but not opened.
    EXPECT_TRUE(clock->stateByte() == GuiProduct::kOpening || clock->stateByte() == GuiProduct::kActive);
    // Taken while the clock is alive. After the close the pointer may no longer be used, and the
    // id still lets the manager be asked.
    const std::int32_t clockId = clock->getId();
    menu->close(false);
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
    // The clock may need some frames of its own to go after the host has left, so ten more are run
    // before it is looked for.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(manager->findProduct(clockId, true), nullptr);
}

TEST_F(GuiMainMenuTest, OpeningAtOnceSkipsTheRiseAndTheSocialModeKeepsTheMenuFlag) {
    GuiMainMenu* menu = make(5);
    menu->open(true, true);
    // An immediate open puts the fade time at its end value of 250 at once, with no frame needed.
    // The animated open starts from 0.
    EXPECT_FLOAT_EQ(menu->fadeTime(), 250.0f);
    untilActive(menu);
    // Mode 5 must enter without touching the menu-open switch, which other modes raise on
    // entering. Searching for the start of the entry catches both the raising and the lowering
    // form.
    for (const std::string& c : gCalls) EXPECT_EQ(c.find("menu open"), std::string::npos) << c;
    manager->destroyProduct(menu->getId(), true);
    frame();
}

TEST_F(GuiMainMenuTest, TheMoneyLabelIsRewrittenOnlyWhenTheMoneyChangesAndLabelsPackFrom108) {
    // The amount is set before the menu is built, so the first text already shows it, with the
    // thousands separated.
    db::setDovin(1234);
    GuiMainMenu* menu = make(3);
    // The menu has written the label while being built, so the count taken here is a baseline and
    // not zero. The checks below compare with it.
    const std::int32_t writes = menu->moneyLabelWrites();
    EXPECT_NE(std::string(menu->labelText(GuiMainMenu::kMoneyLabel)).find("1,234"), std::string::npos)
        << menu->labelText(GuiMainMenu::kMoneyLabel);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(menu->moneyLabelWrites(), writes);
    db::setDovin(99);
    ASSERT_EQ(db::getDovin(), 99);
    // The menu is never opened in this test: its update rewrites the label while it is still
    // closed. One changed amount must cost exactly one write.
    frame();
    EXPECT_EQ(menu->moneyLabelWrites(), writes + 1);
    GuiTextLabel* money = menu->label(GuiMainMenu::kMoneyLabel);
    GuiTextLabel* gp = menu->label(GuiMainMenu::kGpLabel);
    GuiTextLabel* items = menu->label(GuiMainMenu::kItemCountLabel);
    EXPECT_FLOAT_EQ(money->position.x, 108.0f);
    // The labels stand in a row from 108, each starting more than 18 to the right of the one
    // before. The exact distance depends on the width of the text, so only the lower bound is
    // checked.
    EXPECT_GT(gp->position.x, money->position.x + 18.0f);
    EXPECT_GT(items->position.x, gp->position.x + 18.0f);
    const float itemsX = items->position.x;
    // With the middle label hidden the next update packs the row again and the item count moves
    // left. A label that kept its room would leave a hole in the bar.
    menu->setGpLabelVisible(false);
    frame();
    EXPECT_LT(items->position.x, itemsX) << "a hidden label takes no room";
    manager->destroyProduct(menu->getId(), true);
    frame();
}

TEST_F(GuiMainMenuTest, ClosingAShopHandsOverToThePendingFieldBattleStepByStep) {
    GuiMainMenu* menu = make(3);
    menu->open(true, true);
    untilActive(menu);
    gCalls.clear();
    // Step 0 waits for the input to be free. The flag is raised before the close so that the first
    // frame already meets the wait, and the empty log shows that nothing is started meanwhile.
    gBusy = true;
    menu->close(false);
    frame();
    EXPECT_EQ(menu->handOverStep(), 0) << "waits while input is busy";
    EXPECT_TRUE(gCalls.empty());
    gBusy = false;
    frame();
    // With the input free one frame asks for the battle and moves to step 1. The recorder keeps
    // the request raised, so the menu stays there until the test lowers it.
    EXPECT_EQ(gCalls, std::vector<std::string>{"battle 0"});
    EXPECT_EQ(menu->handOverStep(), 1);
    frame();
    EXPECT_EQ(menu->handOverStep(), 1) << "waits while the battle is requested";
    gBattleRequested = false;
    frame();
    // The battle request being gone, the menu pushes the command and keeps the task id it gets
    // back, 77. Step 2 lasts as long as that id is valid.
    EXPECT_EQ(menu->handOverStep(), 2);
    EXPECT_EQ(gCalls.back(), "command 8");
    frame();
    EXPECT_EQ(menu->handOverStep(), 2) << "waits while the task id is valid";
    // The environment is still the menu's during the whole hand-over. It is given back only after
    // the task has ended, so the field does not run again before the battle has been passed on.
    EXPECT_TRUE(menu->menuFlags() & GuiMainMenu::kEnvironmentEntered);
    gTaskValid = false;
    // Two frames are allowed between the task id going invalid and the environment being left.
    frame();
    frame();
    EXPECT_FALSE(menu->menuFlags() & GuiMainMenu::kEnvironmentEntered) << "left the menu";
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr);

    // In zone state 62 the hand-over is skipped.
    gZone = 62;
    menu = make(3);
    menu->open(true, true);
    untilActive(menu);
    gCalls.clear();
    menu->close(false);
    // With the hand-over skipped a single frame is enough to leave the environment, where the
    // first close needed one for each step.
    frame();
    EXPECT_FALSE(menu->menuFlags() & GuiMainMenu::kEnvironmentEntered);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "command 8"), 0);
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
}

TEST_F(GuiMainMenuTest, AShopClosedBeforeItIsUpClosesWithoutAHandOver) {
    GuiMainMenu* menu = make(3);
    menu->open(false, true);
    frame();
    // One frame of 16 ms is well short of the 250 ms rise, so the close comes while the menu is
    // still opening and its environment has not been entered.
    ASSERT_EQ(menu->stateByte(), GuiProduct::kOpening);
    menu->close(false);
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr) << "the close does not wait for an environment never entered";
    // As nothing was entered, nothing may be undone either: a leaving call here would switch
    // things back that the menu never switched off.
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(GuiMainMenuTest, TheLoadingIndicatorComesAfterASecondOfClosing) {
    GuiMainMenu* menu = make(3);
    menu->open(true, true);
    untilActive(menu);
    // Busy input keeps the closing menu waiting, so the indicator has time to come up. Otherwise
    // the close would be over within a second.
    gBusy = true;
    menu->close(false);
    // Nine frames of 100 ms make 900 ms, still at step 1. Two more make 1100 ms, past the second,
    // and the step must then be 2.
    for (int i = 0; i < 9; ++i) frame(100.0f);
    EXPECT_EQ(menu->loadingStep(), 1);
    frame(100.0f);
    frame(100.0f);
    EXPECT_EQ(menu->loadingStep(), 2);
    gBusy = false;
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
}

TEST_F(GuiMainMenuTest, AClosedAutoDestroyMenuAskedAgainIsRetargetedNotFreed) {
    GuiMainMenu* menu = make(2);
    menu->open(true, true);
    untilActive(menu);
    menu->close(true);
    for (int i = 0; i < 60 && manager->getMainMenu(); ++i) frame();
    // Destroyed by the update once closed: a new request builds a new one.
    ASSERT_EQ(manager->getMainMenu(), nullptr);

    menu = make(2);
    menu->open(true, true);
    untilActive(menu);
    menu->close(true);
    // Closed, its destroy request queued: asked again before the update runs.
    for (int i = 0; i < 40 && menu->stateByte() != GuiProduct::kClosed; ++i) menu->update(16.0f);
    ASSERT_EQ(menu->stateByte(), GuiProduct::kClosed);
    // The same object comes back with the new mode noted as requested. The mode in force is
    // checked later, after the open and some frames.
    GuiMainMenu* again = make(3);
    ASSERT_EQ(again, menu) << "the kept menu is re-targeted";
    EXPECT_EQ(again->requestedMode(), 3);
    again->open(false, true);
    // These updates would free the menu if its old destroy request were still in the queue.
    // Finding the same object afterwards shows that the request was withdrawn.
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(manager->getMainMenu(), again) << "its destroy request was withdrawn";
    EXPECT_EQ(again->mode(), 3);
    manager->destroyProduct(again->getId(), true);
    frame();
}

TEST_F(GuiMainMenuTest, AModeAskedWhileClosingSwitchesAfterTheCloseWithoutTheOldPage) {
    // Without auto-destroy the host stays after its close, so there is something left to switch to
    // the new mode.
    GuiMainMenu* menu = make(0, false);
    menu->open(true, true);
    untilActive(menu);
    ASSERT_NE(dynamic_cast<GuiMainTopMenu*>(menu->subScreen()), nullptr);
    menu->close(false);
    // Asking while it closes gives the same menu back. The following open is only noted as a
    // pending switch, and the old mode 0 stays in force until the close has ended.
    ASSERT_EQ(make(3, false), menu);
    menu->open(false, true);
    EXPECT_TRUE(menu->menuFlags() & GuiMainMenu::kSwitchPending);
    EXPECT_EQ(menu->mode(), 0);
    for (int i = 0; i < 60 && menu->mode() != 3; ++i) {
        frame();
        // While the old mode is still in force its page may close or be gone, but it must not
        // start to open again. The null test is needed because the page can leave before the mode
        // changes.
        if (menu->mode() == 0 && menu->subScreen()) {
            EXPECT_NE(menu->subScreen()->stateByte(), GuiProduct::kOpening);
        }
    }
    EXPECT_EQ(menu->mode(), 3);
    EXPECT_EQ(dynamic_cast<GuiMainTopMenu*>(menu->subScreen()), nullptr) << "the top menu is gone";
    EXPECT_NE(dynamic_cast<GuiMainShopMenu*>(menu->subScreen()), nullptr) << "the shop took its place";
    manager->destroyProduct(menu->getId(), true);
    frame();
}

TEST_F(GuiMainMenuTest, DestroyingTheTopPageSetsTheMenuBitsOtherPagesLeaveThem) {
    for (const std::int32_t mode : {2, 0}) {
        SCOPED_TRACE(mode);
        db::DatabaseMenu::instance()->reset();
        GuiMainMenu* menu = make(mode);
        manager->destroyProduct(menu->getId(), true);
        frame();
        // Bits 31 and 59 lie just outside the range 32 to 58 and must stay down in both modes, so
        // a range that is one too wide at either end fails. Mode 2 must leave every one of them
        // down.
        for (std::int32_t bit = 31; bit <= 59; ++bit)
            EXPECT_EQ(db::isMenuUnlocked(bit), mode == 0 && bit >= 32 && bit <= 58) << bit;
    }
}

// The field HUD's HP window takes the menu's layout under the top page, and the menu's close
// puts it away; once the menu is gone the window, open before the menu came, is back in
// layout 3 and open.
TEST_F(GuiMainMenuTest, AnHpWindowOpenBeforeTheMenuIsBackInItsFieldLayoutOnceTheMenuGoes) {
    // Making the field menu also brings up the HP window, which is why the window can be asked for
    // one frame later.
    manager->createFieldMenu();
    frame();
    GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow();
    ASSERT_NE(hp, nullptr);
    hp->open(false, false);
    for (int i = 0; i < 60 && hp->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(hp->stateByte(), GuiProduct::kActive);
    // Layout 3 is the field's. It is set by hand so that the test knows what the window must
    // return to, and the menu is expected to change it to 4.
    hp->setLayout(3);
    GuiMainMenu* menu = make(0);
    menu->open(true, true);
    untilActive(menu);
    EXPECT_EQ(hp->getLayout(), 4) << "the menu's layout";
    menu->close(false);
    frame();
    // One frame after the close the window may still be on its way out, so closing and closed are
    // both accepted. The host is still there at this point.
    EXPECT_TRUE(hp->stateByte() == GuiProduct::kClosing || hp->stateByte() == GuiProduct::kClosed)
        << "put away with the menu";
    for (int i = 0; i < 120 && manager->getMainMenu(); ++i) frame();
    ASSERT_EQ(manager->getMainMenu(), nullptr);
    EXPECT_EQ(hp->getLayout(), 3);
    EXPECT_TRUE(hp->stateByte() == GuiProduct::kOpening || hp->stateByte() == GuiProduct::kActive)
        << int(hp->stateByte());
}

// Over the top page the field's own clock is not drawn: the page's background with its model
// holds the draw-layer limit at 6, under the field clock's layer 10. What the page shows of the
// field's HUD are the menu's own clock and the HP window in the menu's layout, both under the
// limit; once the menu is gone the limit draws all again.
TEST_F(GuiMainMenuTest, TheTopPageDrawsItsOwnClockAndTheHpWindowAndNotTheFieldsClock) {
    // The bit is raised before the field menu is made, so the field has its clock from the start
    // and there are two clocks to tell apart.
    db::setUnlockBitA(tarka::field::FieldMenu::kClockUnlockBit, true);
    manager->createFieldMenu();
    frame();
    auto* field = dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu());
    ASSERT_NE(field, nullptr);
    field->open(false, true);
    frame();
    tarka::field::ClockMenu* fieldClock = field->getClockMenu();
    ASSERT_NE(fieldClock, nullptr);
    GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow();
    ASSERT_NE(hp, nullptr);
    // A product is drawn when its layer is not above the manager's limit. With the limit at 6, the
    // field clock on layer 10 is left out and the menu's clock on layer 5 is drawn.
    const auto drawn = [&](GuiProduct* p) { return std::int32_t(p->getDrawLayer()) <= manager->getDrawLayerLimit(); };
    // Checked before the menu comes: it shows that the field's clock was drawn until then, so the
    // later change is the menu's doing.
    EXPECT_TRUE(drawn(fieldClock));

    GuiMainMenu* menu = make(0);
    menu->open(true, true);
    untilActive(menu);
    EXPECT_EQ(manager->getDrawLayerLimit(), 6);
    EXPECT_FALSE(drawn(fieldClock));
    tarka::field::ClockMenu* own = menu->getClockMenu();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, fieldClock);
    EXPECT_TRUE(drawn(own));
    EXPECT_EQ(hp->getLayout(), 4);
    EXPECT_TRUE(drawn(hp));

    menu->close(false);
    for (int i = 0; i < 120 && manager->getMainMenu(); ++i) frame();
    ASSERT_EQ(manager->getMainMenu(), nullptr);
    EXPECT_TRUE(drawn(fieldClock));
}

// A live menu is counted by its manager, which raises the present flag at its next update and
// lowers it once the last menu is gone; while it lives the prototype menus keep off the pad.
TEST_F(GuiMainMenuTest, TheManagerCountsLiveMenusAndThePrototypeMenusKeepOffThePadMeanwhile) {
    // Static, so that a lambda without captures can use it. A static lasts beyond one run of the
    // test, which is why it is cleared first.
    static std::vector<bool> blocks;
    blocks.clear();
    GuiManager::setPrototypeMenuBlock([](bool on) { blocks.push_back(on); });
    EXPECT_EQ(manager->liveMainMenuCount(), 0);
    GuiMainMenu* menu = make(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(manager->liveMainMenuCount(), 1);
    // The block is raised while the menu is being built, before any update. The present flag, by
    // contrast, waits for the manager's next update.
    EXPECT_EQ(blocks, std::vector<bool>{true});
    EXPECT_FALSE(manager->isMainMenuPresent()) << "not before the update";
    frame();
    EXPECT_TRUE(manager->isMainMenuPresent());
    manager->destroyProduct(menu->getId(), true);
    frame();
    EXPECT_EQ(manager->liveMainMenuCount(), 0);
    // One raise and one lower, and no repeats: the block changes when the count leaves or returns
    // to zero, not on every frame.
    EXPECT_EQ(blocks, (std::vector<bool>{true, false}));
    // The present flag follows one update later here as well, so it is read after another frame.
    frame();
    EXPECT_FALSE(manager->isMainMenuPresent());
    GuiManager::setPrototypeMenuBlock(nullptr);
}

// However the menu goes (closed, or destroyed while open), the HP window is back in layout 3:
// open when it was open before the menu, else put away.
TEST_F(GuiMainMenuTest, TheHpWindowLeavesTheMenusLayoutHoweverTheMenuGoes) {
    manager->createFieldMenu();
    frame();
    GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow();
    ASSERT_NE(hp, nullptr);
    // Four rounds: the window open or closed before, the menu closed or destroyed. The rounds
    // share one window, so its state and layout are set again at the start of each.
    for (const bool openBefore : {true, false}) {
        for (const bool closeFirst : {true, false}) {
            SCOPED_TRACE(std::string(openBefore ? "open before" : "closed before") +
                         (closeFirst ? ", closed" : ", destroyed while open"));
            if (openBefore) {
                hp->open(false, false);
                for (int i = 0; i < 60 && hp->stateByte() != GuiProduct::kActive; ++i) frame();
                ASSERT_EQ(hp->stateByte(), GuiProduct::kActive);
            } else {
                hp->close(true);
                frame();
            }
            hp->setLayout(3);
            GuiMainMenu* menu = make(0);
            menu->open(true, true);
            untilActive(menu);
            ASSERT_EQ(hp->getLayout(), 4);
            if (closeFirst) {
                menu->close(false);
                for (int i = 0; i < 120 && manager->getMainMenu(); ++i) frame();
                ASSERT_EQ(manager->getMainMenu(), nullptr);
            } else {
                manager->destroyProduct(menu->getId(), true);
                frame();
            }
            // The window may go on opening or closing after the menu has left. Thirty frames,
            // nearly half a second, let it settle before its layout and state are read.
            for (int i = 0; i < 30; ++i) frame();
            EXPECT_EQ(hp->getLayout(), 3);
            const std::uint8_t state = hp->stateByte();
            if (openBefore)
                EXPECT_TRUE(state == GuiProduct::kOpening || state == GuiProduct::kActive) << int(state);
            else
                EXPECT_FALSE(state == GuiProduct::kOpening || state == GuiProduct::kActive) << int(state);
        }
    }
}

// ---- the top menu ----

class GuiMainTopMenuTest : public GuiMainMenuTest {
protected:
    // The host is made without auto-destroy, so a test can still read its state after a close. As
    // the function returns a value, it can only expect and not assert: callers have to check the
    // result for null before using it.
    GuiMainTopMenu* openTop() {
        menu = make(0, false);
        menu->open(true, true);
        untilActive(menu);
        auto* top = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
        EXPECT_NE(top, nullptr);
        for (int i = 0; i < 60 && top && !top->isActive(); ++i) frame();
        return top;
    }
    // Asks the manager for the menu instead of using the member, so it also works when the menu
    // has already gone and the member points to nothing usable.
    void closeAll() {
        if (manager->getMainMenu()) manager->destroyProduct(manager->getMainMenu()->getId(), true);
        frame();
    }
    // Gives the entry ids in row order, so comparing with a list checks the order as well as the
    // contents.
    std::vector<std::int32_t> ids(GuiMainTopMenu* top) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < top->entryCount(); ++i) out.push_back(top->entry(i).id);
        return out;
    }
    // The host of the last page opened. The tests read its state, flags and sub-screen beside the
    // page that openTop returns.
    GuiMainMenu* menu = nullptr;
};

TEST_F(GuiMainTopMenuTest, EntriesFollowUnlockBitsAndTheFullOpenSetting) {
    struct Case {
        bool fullOpen;
        std::vector<std::int32_t> unlocked;
        std::vector<std::int32_t> listed;
    } cases[] = {
        {false, {}, {}},
        {false, {9, 6, 19, 21}, {21, 6, 9}},  // 19 needs the setting
        {true, {}, {20, 17, 16, 21, 6, 7, 8, 19, 15, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullOpen);
        // Unlock bits from the case before would add entries, so every case starts with them down.
        // The listed order is the menu's own: 9, 6 and 21 are unlocked in that order and come out
        // as 21, 6, 9.
        db::DatabaseMenu::instance()->reset();
        for (const std::int32_t id : c.unlocked) db::setUnlockBitA(id, true);
        manager->setMenuFullOpenForTest(c.fullOpen);
        GuiMainTopMenu* top = openTop();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(ids(top), c.listed);
        closeAll();
    }
}

TEST_F(GuiMainTopMenuTest, GreyEntriesRefuseWithAMessageAndTheMapNeedsTheField) {
    manager->setMenuFullOpenForTest(true);
    // The map entry is listed but grey outside zone 100. The settings entry, 9, stays enabled,
    // which shows that the zone does not grey the whole list.
    db::setCurrentZoneId(5);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    const std::int32_t map = top->rowOf(7);
    // The row is checked before it is used as an index, since an entry that is not listed has no
    // row to give.
    ASSERT_GE(map, 0);
    EXPECT_FALSE(top->entry(map).enabled) << "outside zone 100";
    EXPECT_TRUE(top->entry(top->rowOf(9)).enabled);
    top->setListCursor(map);
    sounds.played.clear();
    top->decide();
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back(), "menu_keikoku");
    // A first decide clears the new mark for good.
    const std::int32_t quests = top->rowOf(21);
    EXPECT_TRUE(top->entry(quests).marked);
    top->setListCursor(quests);
    top->decide();
    EXPECT_FALSE(top->entry(quests).marked);
    // The cleared mark is stored as a bit in the database and not on the page. The page opened
    // further down is a new one and must read it back as unmarked.
    EXPECT_TRUE(db::isUnlockBitB(21));
    closeAll();
    GuiMainTopMenu* again = openTop();
    EXPECT_FALSE(again->entry(again->rowOf(21)).marked);
    closeAll();
}

TEST_F(GuiMainTopMenuTest, TheCursorWrapsBothWaysAndIsRememberedAcrossPages) {
    manager->setMenuFullOpenForTest(true);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    const std::int32_t n = top->entryCount();
    top->setListCursor(0);
    // From row 0 a step up lands on the last row, and the step down after it wraps to row 0 again.
    top->moveCursor(false);
    EXPECT_EQ(top->cursorRow(), n - 1);
    top->moveCursor(true);
    EXPECT_EQ(top->cursorRow(), 0);
    // With the whole list open, row 4 holds entry 6. The id is what is remembered, not the row, so
    // the cursor finds the entry again even if the list has changed length.
    top->setListCursor(4);
    const std::int32_t id = top->getCursorId();
    // The page is closed and not the host, which stays active and builds the next top page by
    // itself. The loop below only compares the pointer, so it does not matter that the page is
    // freed meanwhile.
    top->close(false);
    for (int i = 0; i < 60 && menu->subScreen() == top; ++i) frame();
    EXPECT_EQ(menu->rememberedTopCursor(), id);
    // The next top page comes back on the remembered entry.
    for (int i = 0; i < 5 && !menu->subScreen(); ++i) frame();
    auto* next = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getCursorId(), id);
    closeAll();
}

// Abilities (17) and battle items (20) open over the top page, which stays under them with
// their header; it takes the menu's header back once it is active again. Other entries put
// the top page away.
TEST_F(GuiMainTopMenuTest, TheAbilityAndBattleItemPagesKeepTheTopPageUnderTheirHeader) {
    manager->setMenuFullOpenForTest(true);
    struct Case {
        std::int32_t id;
        const char* header;
    };
    for (const Case& c : {Case{17, "$f_menu_61"}, Case{20, "$f_menu_64"}}) {
        SCOPED_TRACE(c.id);
        GuiMainTopMenu* top = openTop();
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(top->headerId(), "$f_mtxt_00");
        top->setListCursor(top->rowOf(c.id));
        // Noted before the decide so that the change of focus can be proved. If no page came up,
        // the focus would still be here and the test would close the wrong product.
        GuiProduct* before = manager->getFocusProduct();
        top->decide();
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(menu->subScreen(), top) << "the top page stays";
        EXPECT_NE(top->stateByte(), GuiProduct::kClosing);
        EXPECT_TRUE(top->decidedLook());
        EXPECT_STREQ(top->headerId(), c.header);
        GuiProduct* page = manager->getFocusProduct();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page, before) << "the page took the focus";
        // The page is destroyed once it has closed, so the loop looks for its id instead of
        // touching the pointer.
        const std::int32_t pageId = page->getId();
        page->close(false);
        for (int i = 0; i < 120 && manager->findProduct(pageId, false); ++i) frame();
        ASSERT_EQ(manager->findProduct(pageId, false), nullptr) << "the page went";
        // The top page needs some frames after the other has gone to become active again, take the
        // focus and put its own header back.
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(manager->getFocusProduct(), top);
        EXPECT_FALSE(top->decidedLook());
        EXPECT_STREQ(top->headerId(), "$f_mtxt_00");
        closeAll();
    }
}

// In a tutorial a grey entry only beeps: no refusal message opens.
TEST_F(GuiMainTopMenuTest, AGreyEntryInATutorialOnlyBeeps) {
    manager->setMenuFullOpenForTest(true);
    db::setMenuFlag(7, true);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    // Menu flag 7 puts the page into tutorial mode 3. It has to be raised before the page opens,
    // and here it is what greys the first entry.
    ASSERT_EQ(top->tutorialMode(), 3);
    ASSERT_FALSE(top->entry(0).enabled);
    top->setListCursor(0);
    sounds.played.clear();
    top->decide();
    frame();
    // The whole list is compared, so a second sound, such as that of a message opening, would
    // fail. The id -1 below means that no message is being kept.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_beep"});
    EXPECT_EQ(top->keptMessageId(), -1);
    db::setMenuFlag(7, false);
    closeAll();
}

TEST_F(GuiMainTopMenuTest, TheOptionTutorialEndsWhenItsMessageIsPutAwayAndModeThreeCancels) {
    manager->setMenuFullOpenForTest(true);
    db::setMenuFlag(6, true);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    // Flag 6 stands for the option tutorial, mode 2. Here every entry is grey and a cancel only
    // beeps, so putting the message away is what ends it.
    EXPECT_EQ(top->tutorialMode(), 2);
    for (std::int32_t i = 0; i < top->entryCount(); ++i) EXPECT_FALSE(top->entry(i).enabled);
    sounds.played.clear();
    top->cancel();
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_beep"});
    GuiProduct* message = manager->findProduct(top->keptMessageId(), true);
    ASSERT_NE(message, nullptr) << "the tutorial's text is a kept message";
    frame();
    EXPECT_EQ(manager->getFocusProduct(), message) << "it takes the pad while it is up";
    message->close(true);
    // Nobody asks the host to close here: the message going away has to do it. The state can still
    // be read because openTop made the host without auto-destroy.
    for (int i = 0; i < 60 && menu->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_FALSE(db::isMenuFlagSet(6));
    EXPECT_EQ(menu->stateByte(), GuiProduct::kClosed) << "the tutorial closed the menu";
    closeAll();

    db::setMenuFlag(7, true);
    top = openTop();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->tutorialMode(), 3);
    // In mode 3 the same cancel closes the host at once, where in mode 2 it was refused.
    top->cancel();
    EXPECT_EQ(menu->stateByte(), GuiProduct::kClosing) << "mode 3 is left by cancel";
    db::setMenuFlag(7, false);
    closeAll();
}

TEST_F(GuiMainMenuTest, TheClockTextGivesDaysHoursMinutesAndSecondsWithTheirUnits) {
    char glyph[4] = {};
    // Built in the test with the same function the menu's code uses elsewhere for icons, so the
    // comparison does not spell the glyph's bytes out. The word and the unit letters come from the
    // fixture's text table.
    util::makeIconGlyph(glyph, 23);
    char text[64];
    EXPECT_EQ(std::string(GuiMainMenu::formatClockText(text, sizeof text, 3, 4, 5, 6)),
              std::string(glyph) + " Time 03d04h05m06s");
    EXPECT_EQ(std::string(GuiMainMenu::formatClockText(text, sizeof text, 12, 23, 59, 0)),
              std::string(glyph) + " Time 12d23h59m00s");
    char small[8];
    GuiMainMenu::formatClockText(small, sizeof small, 3, 4, 5, 6);
    // The full text is far longer than eight bytes. A length below eight shows that it was cut and
    // still ends with a zero inside the buffer.
    EXPECT_LT(std::strlen(small), sizeof small) << "cut to its buffer";
}

// ---- the information label ----

class GuiMainMenuInfoTest : public GuiMainTopMenuTest {};

TEST_F(GuiMainMenuInfoTest, TheTopPageShowsTheDayWhenMenuEighteenIsOpenAndHidesItUnderAPage) {
    struct Case {
        std::int32_t mode;
        bool unlocked;
        bool built;
    } cases[] = {{0, false, false}, {0, true, true}, {3, true, false}, {7, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " unlocked " << c.unlocked);
        db::DatabaseMenu::instance()->reset();
        if (c.unlocked) db::setUnlockBitA(18, true);
        // The menu is not opened here, so the label with its place and text has to exist as soon
        // as the host is built.
        GuiMainMenu* m = make(c.mode, false);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->infoLabel() != nullptr, c.built);
        if (GuiActionObject* info = m->infoLabel()) {
            EXPECT_EQ(info->position.x, 960.0f);
            EXPECT_EQ(info->position.y, 102.0f);
            // No field tells the world clock's day here: day 0.
            EXPECT_STREQ(m->infoText(), "Day 0");
            auto* label = dynamic_cast<GuiLabel*>(GuiActionObject::findById(info, GuiMainMenu::kInfoTextPart));
            ASSERT_NE(label, nullptr);
            // The day is written into the text part of the resource as well, not only kept by the
            // menu, or the screen would show something other than infoText.
            EXPECT_STREQ(label->textId, "Day 0");
        }
        closeAll();
    }
    // A page opened from the top page covers the label; the top page shows it again.
    db::DatabaseMenu::instance()->reset();
    db::setUnlockBitA(18, true);
    db::setUnlockBitA(9, true);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(menu->infoLabel(), nullptr);
    EXPECT_FALSE(menu->infoLabel()->flags & kObjectHidden);
    top->setListCursor(top->rowOf(9));
    top->decide();
    // The label must be hidden when decide returns, before the new page has had a frame. Applying
    // the host's decorations again is enough to show it.
    EXPECT_TRUE(menu->infoLabel()->flags & kObjectHidden);
    menu->applyModeDecorations();
    EXPECT_FALSE(menu->infoLabel()->flags & kObjectHidden);
    closeAll();
}

// A page decided on the top page takes the middle of the screen: the heroine's model leaves
// the viewer with the decide and comes back with the top page.
TEST_F(GuiMainTopMenuTest, SettingsFromTheTopPageTakesTheHeroineAwayAndTheTopPageBringsHerBack) {
    // The viewer shows the party's leader, so she is added, joined to the party and made leader
    // before the page opens. Without these steps its model key would have nothing to name.
    const std::int32_t hero = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
    db::joinParty(hero, -1, -1);
    ASSERT_TRUE(db::setPartyLeader(hero));
    db::setUnlockBitA(9, true);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    GuiModelViewer* viewer = menu->getModelViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_STREQ(viewer->modelKey().c_str(), "p_hy") << "the top page shows her";
    top->setListCursor(top->rowOf(9));
    top->decide();
    // Checked straight after the decide, with no frame run: the model has to go with the decision
    // and not when the settings have opened.
    EXPECT_TRUE(viewer->modelKey().isEmpty()) << "she stays over the settings' values";
    EXPECT_EQ(viewer->getCameraControl()->mode, GuiModelCameraControl::kNoInput);
    // The top page closes during these frames. Its going must not put the model back while the
    // settings are up, which the second check of the key watches.
    for (int i = 0; i < 5; ++i) frame();
    GuiProduct* settings = manager->findProductByName("#MainConfigMenu", false);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(viewer->modelKey().isEmpty()) << "she came back under the settings";
    settings->close(false);
    // Fetches the sub-screen anew on every call, because the top page that comes back need not be
    // the object the test opened. The null check covers the frames in which another page, or none,
    // stands there.
    const auto topPageUp = [&] {
        auto* page = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
        return page && page->isActive();
    };
    for (int i = 0; i < 240 && !topPageUp(); ++i) frame();
    ASSERT_TRUE(topPageUp()) << "the top page is not back";
    EXPECT_STREQ(viewer->modelKey().c_str(), "p_hy") << "the top page is back without her";
    closeAll();
}

// ---- the style tutorial ----

// Over the top menu: the "r_vireo" row of the tutorial picture, pieces in the garb, weapon and
// shield bags, and the question answered on its window as the player would.
class GuiStyleTutorialTest : public GuiMainTopMenuTest {
protected:
    // Adds to the base what the style tutorial reads: a one-row sheet for its picture, empty
    // equipment bags, and menu flag 8, which makes the next top page start the tutorial.
    void SetUp() override {
        GuiMainTopMenuTest::SetUp();
        ds::DatasheetManager::createInstance();
        // Six fields and one row with a value for each. The row's resource name is "Styles", and
        // its numbers are all zero. The text is parsed and packed into the binary form that the
        // datasheet manager takes.
        std::string text = "sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\n"
                           "field fPosZ\nrow tut_msg_017 0 0 \"Styles\" 0 0 0\n";
        pack::KvqSheet sheet;
        std::string error;
        ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        // The vector ends with SetUp while the sheet is needed for the whole test, so the bytes
        // get an array of their own.
        auto* sheetPackage = new std::uint8_t[bytes.size()];
        std::memcpy(sheetPackage, bytes.data(), bytes.size());
        const ds::ResidentSchema* resident = ds::findResidentSchema("r_vireo");
        ASSERT_NE(nullptr, resident);
        // The version is copied from the resident schema of the same name, so the sheet and the
        // code that reads it agree without the number being repeated here.
        const ds::DatasheetSchema schema{resident->version, 24, nullptr, nullptr, 0};
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_vireo"), FixedName{},
                                                                sheetPackage, std::uint32_t(bytes.size()), schema, false));
        // Comes after addSheet, since the lookup can only find a sheet that has been registered.
        db::lookUpResidentDatasheets();
        if (!db::DatabaseEquipmentManager::instance()) db::DatabaseEquipmentManager::createInstance();
        db::DatabaseEquipmentManager::instance()->resetForNewGame();
        ASSERT_NE(db::DatabasePartyManager::instance()->currentParty(), nullptr);
        db::resetAllStyles();
        // Kind 1 is the weapon bag, 8 the garb and 9 the shields. They belong to the party manager
        // and are emptied so that a test sees only the pieces it puts in.
        for (const std::int32_t kind : {1, 8, 9}) db::DatabasePartyManager::instance()->itemBags().bag(kind)->reset();
        manager->setMenuFullOpenForTest(true);
        db::setMenuFlag(8, true);
    }
    // The styles and bags are cleared while the party manager still exists, as the base TearDown
    // destroys it. The looked-up sheets are forgotten before their manager goes, and the equipment
    // manager goes last, after the screens that use it.
    void TearDown() override {
        db::setMenuFlag(8, false);
        db::resetAllStyles();
        for (const std::int32_t kind : {1, 8, 9}) db::DatabasePartyManager::instance()->itemBags().bag(kind)->reset();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::destroyInstance();
        GuiMainTopMenuTest::TearDown();
        db::DatabaseEquipmentManager::destroyInstance();
    }
    // A piece put into the kind's bag at the index: its equipment id.
    static std::int32_t piece(std::int32_t kind, std::int32_t index, const char* name) {
        const std::int32_t id = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText(name));
        EXPECT_GE(id, 0) << name;
        // The bag holds a piece by name, so the new id is turned back into its name and one piece
        // is entered. The index is the caller's choice and may leave gaps.
        db::DatabasePartyManager::instance()->itemBags().bag(kind)->setEntry(index, db::EquipmentId::getName(id), 1);
        return id;
    }
    // Frames until the tutorial reaches the step (at most four seconds).
    void untilStep(GuiMainTopMenu* top, std::int32_t step) {
        for (int i = 0; i < 250 && top->tutorialStep() != step; ++i) frame();
        ASSERT_EQ(top->tutorialStep(), step);
    }
    GuiMessageWindow* question(GuiMainTopMenu* top) {
        // The tutorial keeps the id of the message it waits for, so the same helper gives the
        // question at step 4 and the guide at step 6. It is null when that message is gone or is
        // not a message window.
        return dynamic_cast<GuiMessageWindow*>(manager->findProduct(top->tutorialWaitId(), true));
    }
};

TEST_F(GuiStyleTutorialTest, FreeEquipmentSkipsWornAndStyledPiecesAndEmptyBags) {
    EXPECT_FALSE(api::hasFreeEquipment(8));
    const std::int32_t worn = piece(8, 0, "cos_worn");
    db::DatabaseEquipmentManager::instance()->getEntry(worn)->flags |= db::EquipmentEntry::kWorn;
    const std::int32_t styled = piece(8, 1, "cos_styled");
    db::DatabaseEquipmentManager::instance()->getEntry(styled)->flags |= db::EquipmentEntry::kInStyle;
    EXPECT_FALSE(api::hasFreeEquipment(8)) << "a worn piece and a styled one are in use";
    // Index 3 leaves index 2 empty, so the search has to pass two pieces in use and a gap before
    // it reaches this one.
    const std::int32_t free = piece(8, 3, "cos_free");
    FixedName found{};
    ASSERT_TRUE(api::findFreeEquipment(8, &found));
    EXPECT_EQ(db::EquipmentId::fromName(found), free);
    EXPECT_FALSE(api::findFreeEquipment(10, &found)) << "no such bag";
    // With a kind that has no bag the answer is false, even when there is nowhere to put a name.
    EXPECT_FALSE(api::findFreeEquipment(-1, nullptr));
}

TEST_F(GuiStyleTutorialTest, TheSecondAnswerEquipsEmptySlotsAndACancelledOrVanishedQuestionCountsAsIt) {
    // How the question ends: 1 decided on the second choice, 2 closed and 3 destroyed from
    // outside, undecided.
    for (const int ending : {1, 2, 3}) {
        SCOPED_TRACE(ending);
        // The tutorial lowers flag 8 and raises tutorial flag 4 when it ends, so each round has to
        // put both back or the next page would open without it.
        db::setMenuFlag(8, true);
        db::setMenuTutorialFlag(4, false);
        db::resetAllStyles();
        for (const std::int32_t kind : {1, 8, 9}) db::DatabasePartyManager::instance()->itemBags().bag(kind)->reset();
        db::DatabaseEquipmentManager::instance()->resetForNewGame();
        const std::int32_t worn = piece(8, 0, "cos_worn");
        db::DatabaseEquipmentManager::instance()->getEntry(worn)->flags |= db::EquipmentEntry::kWorn;
        const std::int32_t garb = piece(8, 1, "cos_free");
        const std::int32_t shield = piece(9, 0, "shi_free");
        const std::int32_t held = piece(9, 1, "shi_held");
        // The shield slot of style 2 is filled beforehand while another shield lies free in the
        // bag. That lets the test tell a slot that was left alone from one that was filled again.
        db::setStyleEquipment(2, 2, held);
        // No weapon at all: slot 1 is reported and stays empty.

        GuiMainTopMenu* top = openTop();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->tutorialMode(), 4);
        for (std::int32_t i = 0; i < top->entryCount(); ++i)
            EXPECT_EQ(top->entry(i).enabled, top->entry(i).id == 16) << top->entry(i).id;
        EXPECT_NE(top->tutorialStep(), 0);
        EXPECT_TRUE(manager->isTitleDisplayShown()) << "the picture comes first";
        // The picture goes through its steps first and the question stands at step 4. By then the
        // picture must have been taken down, so the two never share the screen.
        untilStep(top, 4);
        EXPECT_FALSE(manager->isTitleDisplayShown());
        GuiMessageWindow* window = question(top);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->mode(), GuiMessageWindow::kModeDecideOrCancel);
        EXPECT_EQ(window->choiceCount(), 2);
        // Input to the top menu is ignored while the tutorial runs.
        const std::int32_t row = top->cursorRow();
        top->moveCursor(true);
        EXPECT_EQ(top->cursorRow(), row);
        // The window has to finish opening before it is answered, as a decide during its rise is
        // not what a player could do.
        for (int i = 0; i < 60 && !window->isActive(); ++i) frame();
        if (ending == 1) {
            window->setCursorIndex(1);
            window->decide();
        } else if (ending == 2) {
            window->close(false);
        } else {
            manager->destroyProduct(window->getId(), true);
        }
        const std::int32_t questionId = window->getId();
        untilStep(top, 0);
        for (int i = 0; i < 60 && manager->findProduct(questionId, true); ++i) frame();
        EXPECT_EQ(manager->findProduct(questionId, true), nullptr) << "the answered question goes";
        EXPECT_EQ(top->tutorialMode(), 0);
        EXPECT_TRUE(db::isMenuTutorialFlagSet(4));
        EXPECT_FALSE(db::isMenuFlagSet(8));
        // The garb bag holds the worn piece at index 0 and the free one at index 1, so a search
        // that took the first entry without looking at its flags would give the wrong id.
        EXPECT_EQ(db::getStyleEquipmentId(2, 0), garb) << "the first free garb, not the worn one";
        EXPECT_EQ(db::getStyleEquipmentId(2, 1), -1) << "no weapon to take";
        EXPECT_EQ(db::getStyleEquipmentId(2, 2), held) << "a filled slot is left alone";
        EXPECT_NE(db::getStyleEquipmentId(2, 2), shield);
        for (std::int32_t i = 0; i < top->entryCount(); ++i)
            EXPECT_EQ(top->entry(i).enabled, top->entry(i).id != 7) << top->entry(i).id << " (the map needs the field)";
        closeAll();
    }
}

TEST_F(GuiStyleTutorialTest, TheFirstAnswerFramesTheStyleEntryAndShowsTheGuide) {
    // A free garb is at hand, so the slot still being empty later is due to the answer and not to
    // a lack of pieces.
    piece(8, 0, "cos_free");
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    untilStep(top, 4);
    GuiMessageWindow* window = question(top);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 60 && !window->isActive(); ++i) frame();
    window->setCursorIndex(0);
    window->decide();
    const std::int32_t questionId = window->getId();
    untilStep(top, 6);
    for (int i = 0; i < 60 && manager->findProduct(questionId, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(questionId, true), nullptr) << "the answered question goes";
    GuiProduct* frameScreen = manager->findProductByName("#BtlTFrame", false);
    ASSERT_NE(frameScreen, nullptr) << "the style entry is framed";
    const std::int32_t row = top->rowOf(16);
    GuiProduct::Vector rect{};
    ASSERT_NE(frameScreen->getRoot(), nullptr);
    rect = frameScreen->getRoot()->position;
    // With the whole list open entry 16 is in row 2, so the row lies at 117 + 88 = 205 and the
    // frame, 20 higher, at 185.
    EXPECT_FLOAT_EQ(rect.y, 117.0f + 44.0f * float(row) - 20.0f) << "the frame stands 20 above the row";
    GuiMessageWindow* guide = question(top);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->getDrawLayer(), 3u);
    EXPECT_EQ(top->tutorialMode(), 4) << "only the style entry stays open";
    // -1 is an empty slot: this answer only explains, and equipping is left to the player.
    EXPECT_EQ(db::getStyleEquipmentId(2, 0), -1) << "nothing is equipped on the first answer";
    guide->close(true);
    untilStep(top, 0);
    for (int i = 0; i < 60 && manager->findProductByName("#BtlTFrame", false); ++i) frame();
    EXPECT_EQ(manager->findProductByName("#BtlTFrame", false), nullptr) << "the frame goes with the guide";
    // Putting the guide away ends the steps but not the tutorial, so the flag stays raised here,
    // unlike after the second answer.
    EXPECT_TRUE(db::isMenuFlagSet(8)) << "the style menu ends the tutorial";
    closeAll();
}

// ---- the background filter and the decide effect ----

std::vector<MainMenuFilterRecord> gPass1, gPass2;
// The records are taken by value, so each entry keeps the filter's words as they were during the
// pass, whatever the menu changes afterwards.
const MainMenuFilterPasses kRecordingPasses{[](MainMenuFilterRecord r) { gPass1.push_back(r); },
                                            [](MainMenuFilterRecord r) { gPass2.push_back(r); }};

TEST_F(GuiMainMenuTest, TheDrawLayerLimitChoosesWhichScreenDrawsTheFilter) {
    setMainMenuFilterPasses(&kRecordingPasses);
    // The social-network page uses the capture it has (no new one to wait for).
    GuiMainMenu* menu = make(5);
    menu->open(false, true);
    frame(100.0f);
    struct Case {
        std::int32_t limit;
        bool enabled;
        std::size_t menuPasses, bg3dPasses;
    } cases[] = {{12, true, 1, 0}, {6, true, 0, 1}, {12, false, 0, 0}, {6, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << " enabled " << c.enabled);
        gPass1.clear();
        gPass2.clear();
        manager->setDrawLayerLimit(c.limit);
        if (c.enabled)
            menu->showBackgroundEffect();
        else
            menu->hideBackgroundEffect();
        // Read before the draw, because the draw itself moves this value into w2 for the next
        // frame.
        const float strength = menu->filterRecord().w1;
        menu->draw(0);
        EXPECT_EQ(gPass1.size(), c.menuPasses);
        EXPECT_EQ(gPass2.size(), c.menuPasses);
        if (c.menuPasses) {
            EXPECT_FLOAT_EQ(gPass1[0].w12, 1.0f);
            EXPECT_EQ(gPass1[0].w13, 1) << "the present flag";
            EXPECT_EQ(gPass1[0].w22[1], 0);
            EXPECT_FLOAT_EQ(menu->filterRecord().w2, strength) << "w2 takes the earlier w1";
        }
        gPass1.clear();
        gPass2.clear();
        menu->background3d()->draw(0);
        // Both companion calls are made in every case, and together they may give one record of
        // each pass and no more.
        menu->drawBackground3d();
        EXPECT_EQ(gPass2.size(), c.bg3dPasses);
        EXPECT_EQ(gPass1.size(), c.bg3dPasses);
        if (c.bg3dPasses) {
            EXPECT_EQ(gPass2[0].w22[1], 1) << "the depth test while the companion draws";
            // The depth test is raised for the companion's pass alone. Left on, it would carry
            // over into the menu's own draw, which has to run without it.
            EXPECT_EQ(menu->filterRecord().w22[1], 0) << "and off again after";
        }
    }
    // The limit and the recording passes would change how other menus draw, so both are put back
    // before this one is destroyed.
    manager->setDrawLayerLimit(12);
    setMainMenuFilterPasses(nullptr);
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// Under a 3-D model the first pass is the GUI manager's: its menu-texture step each frame runs
// it, depth-tested, while the limit lets the companion draw the composite; above that limit the
// menu's own draw runs both passes and the step adds none.
TEST_F(GuiMainMenuTest, TheMenuTextureStepRunsTheFirstPassUnderTheModel) {
    setMainMenuFilterPasses(&kRecordingPasses);
    GuiMainMenu* menu = make(5);
    menu->open(false, true);
    frame(100.0f);
    menu->showBackgroundEffect();
    for (const std::int32_t limit : {6, 12}) {
        SCOPED_TRACE(::testing::Message() << "limit " << limit);
        manager->setDrawLayerLimit(limit);
        gPass1.clear();
        gPass2.clear();
        manager->drawMenuTextures();
        // The step is for the first pass only: the composite must not come from here at either
        // limit.
        EXPECT_TRUE(gPass2.empty());
        if (limit == 6) {
            ASSERT_EQ(gPass1.size(), 1u);
            EXPECT_EQ(gPass1[0].w22[1], 1) << "the depth test under the model";
        } else {
            EXPECT_TRUE(gPass1.empty());
        }
    }
    manager->setDrawLayerLimit(12);
    setMainMenuFilterPasses(nullptr);
    manager->destroyProduct(menu->getId(), true);
    frame();
    gPass1.clear();
    manager->drawMenuTextures();
    // The step runs on every frame, also without a main menu, and must then do nothing.
    EXPECT_TRUE(gPass1.empty()) << "no menu, no pass";
}

TEST_F(GuiMainMenuTest, TheSocialNetworksBackgroundHidesTheMenusOwnWhileItIsActive) {
    setMainMenuFilterPasses(&kRecordingPasses);
    GuiMainMenu* menu = make(5);
    menu->open(false, true);
    frame(100.0f);
    manager->setDrawLayerLimit(6);
    menu->showBackgroundEffect();
    // Made with a plain new and destroyed through the manager by its id further down, so the test
    // never deletes it.
    auto* stand = new tarka::common::SnsBg3d(0);
    stand->open(false, false);
    for (int i = 0; i < 30 && !stand->isActive(); ++i) frame(16.0f);
    ASSERT_TRUE(stand->isActive());
    EXPECT_TRUE(stand->hidesMenuBackground());
    gPass2.clear();
    menu->background3d()->draw(0);
    EXPECT_TRUE(gPass2.empty()) << "hidden while the stand-in is active";
    // The background must be given back as soon as the close is asked for, with no frame in
    // between. Waiting for the close to end would leave the screen without either background.
    stand->close(false);
    EXPECT_FALSE(stand->hidesMenuBackground());
    menu->background3d()->draw(0);
    EXPECT_EQ(gPass2.size(), 1u) << "shown again once it closes";
    // Destroyed while active, it gives the background back as well.
    stand->open(true, false);
    for (int i = 0; i < 30 && !stand->isActive(); ++i) frame(16.0f);
    EXPECT_TRUE(menu->background3d()->hiddenByStandIn());
    manager->destroyProduct(stand->getId(), true);
    EXPECT_FALSE(menu->background3d()->hiddenByStandIn());
    manager->setDrawLayerLimit(12);
    setMainMenuFilterPasses(nullptr);
    manager->destroyProduct(menu->getId(), true);
    frame();
}

std::int32_t gNextHandle = 1;
std::vector<std::int32_t> gEnded;

TEST_F(GuiMainMenuTest, AThirdDecideEffectDropsTheOldestAndEndedOnesGoAtTheNextUpdate) {
    gNextHandle = 1;
    gEnded.clear();
    GuiMainDecideEffect::setEffectPlayer([](GuiPrimitive3D*, const char* name, std::uint32_t option) {
        EXPECT_STREQ(name, "m_remenu_con");
        EXPECT_EQ(option, 8u);
        return gNextHandle++;
    }, [](std::int32_t handle) { return std::find(gEnded.begin(), gEnded.end(), handle) == gEnded.end(); });
    GuiMainMenu* menu = make(0);
    EXPECT_EQ(menu->decideEffect(), nullptr) << "made at the first open";
    menu->open(true, true);
    GuiMainDecideEffect* decide = menu->decideEffect();
    ASSERT_NE(decide, nullptr);
    menu->playDecideEffect(10.0f, 20.0f, 0.0f, 1.0f);
    menu->playDecideEffect(30.0f, 40.0f, 0.0f, 1.0f);
    // The pointer is kept so that the test can tell which effect survived when the third comes: it
    // has to move from place 1 to place 0.
    GuiPrimitive3D* second = decide->effect(1);
    menu->playDecideEffect(50.0f, 60.0f, 0.0f, 1.0f);
    ASSERT_EQ(decide->effectCount(), 2);
    EXPECT_EQ(decide->effect(0), second) << "the oldest went at once";
    EXPECT_FLOAT_EQ(decide->effect(1)->position.x, 50.0f);
    // Handle 2 is the effect now at place 0. After the next update only the third one, at x 50,
    // may be left.
    gEnded.push_back(2);
    frame();
    ASSERT_EQ(decide->effectCount(), 1);
    EXPECT_FLOAT_EQ(decide->effect(0)->position.x, 50.0f);
    GuiMainDecideEffect::setEffectPlayer(nullptr, nullptr);
    frame();
    EXPECT_EQ(decide->effectCount(), 0) << "without a player nothing plays on";
    manager->destroyProduct(menu->getId(), true);
    frame();
}

// ---- the tutorial frame and the wait button ----

TEST_F(GuiMainMenuTest, ATutorialFrameStretchesItsPiecesAndIsActiveAtOnce) {
    const std::int32_t id = api::showTutorialFrame(10, 15, 300, 80, 0, 6);
    auto* made = dynamic_cast<GuiTutorialFrame*>(api::findProduct(id));
    ASSERT_NE(made, nullptr);
    // The frame starts 20 outside the asked rectangle: x 10 - 20 = -10 and y 15 - 20 = -5. Both
    // are negative and are held at 0.
    EXPECT_FLOAT_EQ(made->getRoot()->position.x, 0.0f) << "20 up and left, kept at 0";
    EXPECT_FLOAT_EQ(made->getRoot()->position.y, 0.0f);
    auto* corner = dynamic_cast<GuiPrimitiveNineGrid*>(GuiActionObject::findById(made->getRoot(), 20));
    auto* last = dynamic_cast<GuiPrimitiveRectangle*>(GuiActionObject::findById(made->getRoot(), 30));
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(corner->width, 300);
    EXPECT_EQ(corner->height, 80);
    EXPECT_EQ(last->width, 300);
    EXPECT_EQ(last->height, 80);
    // An update of no time at all must make it active, which proves that it does not wait for an
    // animation.
    made->update(0.0f);
    EXPECT_EQ(made->stateByte(), GuiProduct::kActive) << "no opening to wait for";
    EXPECT_TRUE(made->flags() & GuiProduct::kFlagAutoDestroy);
    api::closeTutorialFrame();
    for (int i = 0; i < 30 && api::findProduct(id); ++i) frame();
    EXPECT_EQ(api::findProduct(id), nullptr) << "destroyed once closed";
}

TEST_F(GuiMainMenuTest, TheWaitButtonsGuideFollowsItsType) {
    const std::int32_t id = api::showWaitButton();
    auto* wait = dynamic_cast<GuiWaitButton*>(api::findProduct(id));
    ASSERT_NE(wait, nullptr);
    struct Step {
        std::int32_t type;
        const char* text;
    } steps[] = {{1, "$talk_guide00"}, {2, "$talk_guide01"}, {3, "$talk_guide01"}, {1, "$talk_guide00"}, {0, ""}};
    // Types 2 and 3 share one text, type 1 comes round twice to show that the guide can change
    // back, and type 0 clears it.
    for (const Step& s : steps) {
        api::setWaitButtonText(s.type);
        EXPECT_EQ(wait->guideType(), s.type);
        EXPECT_STREQ(wait->guideText(), s.text) << s.type;
    }
    api::hideWaitButton();
}

// Shared by the two tests of leaving through the zone. Each sets the count to zero at the start of
// its rounds, and gLeaveTaken is the answer the zone gives.
std::int32_t gLeaves = 0;
bool gLeaveTaken = true;

TEST_F(GuiMainTopMenuTest, CancelInTheZonesMenuStateAsksTheZoneToLeaveIt) {
    manager->setMenuFullOpenForTest(true);
    GuiManager::setMainMenuLeave([] {
        ++gLeaves;
        return gLeaveTaken;
    });
    struct Case {
        std::int32_t zone;
        bool taken;
        std::int32_t leaves;
        // In state 62 the zone is asked once. If it takes the request the menu stays open for the
        // zone to close; if it refuses, the menu closes itself. In state 3 the zone is not asked
        // and the menu closes.
        bool menuCloses;
    } cases[] = {{62, true, 1, false}, {62, false, 1, true}, {3, true, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        gLeaves = 0;
        gLeaveTaken = c.taken;
        gZone = c.zone;
        GuiManager::setZoneStateSource([] { return gZone; });
        GuiMainTopMenu* top = openTop();
        ASSERT_NE(top, nullptr);
        top->cancel();
        EXPECT_EQ(gLeaves, c.leaves);
        EXPECT_EQ(menu->stateByte() == GuiProduct::kClosing, c.menuCloses);
        closeAll();
    }
    GuiManager::setZoneStateSource(nullptr);
    GuiManager::setMainMenuLeave(nullptr);
}

// A page the zone asked for whose screen is not there (a mode without one) leaves through the
// zone at once instead of standing empty; outside the zone's menu state the frame stays.
TEST_F(GuiMainMenuTest, APageWithoutItsScreenLeavesThroughTheZone) {
    GuiManager::setMainMenuLeave([] {
        ++gLeaves;
        return true;
    });
    for (const std::int32_t zone : {62, 10}) {
        SCOPED_TRACE(zone);
        gLeaves = 0;
        gZone = zone;
        GuiManager::setZoneStateSource([] { return gZone; });
        GuiMainMenu* menu = make(30);
        menu->open(true, true);
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_EQ(menu->subScreen(), nullptr);
        // The ten frames matter in state 62: the page finds itself empty on each of them, yet the
        // zone may be asked only once.
        EXPECT_EQ(gLeaves, zone == 62 ? 1 : 0);
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
    GuiManager::setZoneStateSource(nullptr);
    GuiManager::setMainMenuLeave(nullptr);
}

// ---- what the menu holds still and the world map's rules ----

// The field item menu hides under the menu; leaving shows it again only while the field still
// has it shown (its shown word stays through the menu).
TEST_F(GuiMainMenuTest, TheFieldItemMenuHidesUnderTheMenuAndReturnsOnlyWhileTheFieldShowsIt) {
    manager->showFieldItemMenu();
    GuiProduct* item = manager->setFieldItemMenuShown(true);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getRoot(), nullptr);
    // The default switches are called directly and no main menu is opened, so the test sees this
    // one switch at work.
    const GuiMainMenu::Switches& s = GuiMainMenu::defaultSwitches();
    s.setFieldItemMenuVisible(false);
    EXPECT_TRUE(item->getRoot()->flags & kObjectHidden);
    EXPECT_EQ(api::isFieldItemMenuVisible(), 1) << "the field's word is its own";
    s.setFieldItemMenuVisible(true);
    EXPECT_FALSE(item->getRoot()->flags & kObjectHidden);
    // Hidden by the menu first and then put away by the field. The switch asked to show it must
    // look at the field's word and leave it hidden, or the item menu would appear although the
    // field had closed it.
    s.setFieldItemMenuVisible(false);
    manager->setFieldItemMenuShown(false);
    s.setFieldItemMenuVisible(true);
    EXPECT_TRUE(item->getRoot()->flags & kObjectHidden) << "put away by the field meanwhile";
    manager->closeFieldItemMenu();
    frame();
}

// A direction held into the menu repeats afresh; what was pressed this frame and what is held
// stay, so nothing reads as pressed again.
TEST_F(GuiMainMenuTest, EnteringTheMenuClearsTheRepeatsOfHeldButtonsOnly) {
    io::Hid hub;
    io::PadState pad;
    hub.pads[0] = &pad;
    io::setHid(&hub);
    pad.buttons = io::pad::kLeftButtonDown | 0x20;
    pad.pressed = 0x20;
    pad.repeated = pad.frameRepeated = io::pad::kLeftButtonDown | 0x20;
    // Every timer gets a value of its own, none of them zero, so one that was skipped would be
    // seen.
    for (std::uint32_t k = 0; k < io::pad::kButtonCount; ++k) pad.repeatTimers[k] = pad.frameRepeatTimers[k] = 100 + k;
    GuiMainMenu::defaultSwitches().clearHeldInput();
    EXPECT_EQ(pad.buttons, io::pad::kLeftButtonDown | 0x20u);
    EXPECT_EQ(pad.pressed, 0x20u);
    // The left direction is held and not newly pressed, so its repeat is cleared. The bit 0x20 was
    // pressed in this frame and keeps its repeat, or the press would be lost.
    EXPECT_EQ(pad.repeated, 0x20u);
    EXPECT_EQ(pad.frameRepeated, 0x20u);
    for (std::uint32_t k = 0; k < io::pad::kButtonCount; ++k) {
        EXPECT_EQ(pad.repeatTimers[k], 0u);
        EXPECT_EQ(pad.frameRepeatTimers[k], 0u);
    }
    // The hub and the pad are locals, so the global pointer is withdrawn before they end.
    io::setHid(nullptr);
    hub.pads[0] = nullptr;
    GuiMainMenu::defaultSwitches().clearHeldInput();  // no hub: nothing
}

TEST_F(GuiMainMenuTest, MapPointsOpenWithTheStorysProgressAndUnnamedPointsTakeTheDefaultName) {
    struct Case {
        bool fullOpen;
        std::int32_t progress;
        std::int32_t level;
        bool open;
    } cases[] = {
        {true, 0, 3, true},   {false, 0, 1, false},  {false, 10, 1, true}, {false, 29, 3, false},
        {false, 30, 3, true}, {false, 39, 4, false}, {false, 40, 4, true}, {false, 0, 0, true},
        {false, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " progress " << c.progress);
        manager->setMenuFullOpenForTest(c.fullOpen);
        db::DatabasePartyManager::instance()->setProgressValue(c.progress);
        EXPECT_EQ(isMapPointOpen(c.level), c.open);
    }
    db::DatabasePartyManager::instance()->setProgressValue(0);
    manager->setMenuFullOpenForTest(false);

    char out[64];
    // The number is the index plus one, padded to two places: index 0 gives "Point  1" with two
    // blanks and index 9 gives "Point 10".
    getDestPointName(out, sizeof out, 0, nullptr);
    EXPECT_STREQ(out, "Point  1");
    GuiDestPoint named;
    named.setKind(5);
    named.setName("Camp");
    getDestPointName(out, sizeof out, 9, &named);
    EXPECT_STREQ(out, "Camp");
    GuiDestPoint unnamed;
    unnamed.setKind(5);
    getDestPointName(out, sizeof out, 9, &unnamed);
    EXPECT_STREQ(out, "Point 10");
    GuiDestPoint untyped;
    untyped.setName("Camp");
    getDestPointName(out, sizeof out, 1, &untyped);
    EXPECT_STREQ(out, "Point  2") << "a point without a kind is not set";
    // Six bytes hold the five letters and the closing zero, so the number is cut off and the text
    // still ends properly.
    char small[6];
    getDestPointName(small, sizeof small, 0, nullptr);
    EXPECT_STREQ(small, "Point");
}

// The option notice the menu was left to tell shows once the top page is up, before the
// option tutorial's own text, which follows once the notice is put away.
TEST_F(GuiMainTopMenuTest, TheOptionNoticeShowsFirstAndTheTutorialTextFollowsIt) {
    manager->setMenuFullOpenForTest(true);
    db::setMenuFlag(6, true);
    // openTop is not used because the notice has to be pending before the menu opens.
    menu = make(0, false);
    menu->setMenuFlags(GuiMainMenu::kOptionNoticePending, true);
    menu->open(true, true);
    untilActive(menu);
    auto* top = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
    ASSERT_NE(top, nullptr);
    for (int i = 0; i < 60 && !top->isActive(); ++i) frame();
    EXPECT_FALSE(menu->menuFlags() & GuiMainMenu::kOptionNoticePending) << "told once";
    auto* notice = dynamic_cast<GuiMessageWindow*>(manager->findProduct(top->keptMessageId(), true));
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->message(), "Options saved");
    // The notice's id is kept because the next message is recognised by having another one.
    const std::int32_t noticeId = top->keptMessageId();
    notice->close(true);
    // Between the two messages no id may be kept for some frames, which reads as negative. The
    // loop waits past both that and the old id.
    for (int i = 0; i < 60 && (top->keptMessageId() == noticeId || top->keptMessageId() < 0); ++i) frame();
    auto* tour = dynamic_cast<GuiMessageWindow*>(manager->findProduct(top->keptMessageId(), true));
    ASSERT_NE(tour, nullptr) << "the tutorial's text stands again: it is the way out";
    EXPECT_STREQ(tour->message(), "Options tour");
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "putting the notice away does not end the tutorial";
    db::setMenuFlag(6, false);
    closeAll();
}

// A field question standing when the menu opens is hidden under it and never takes the pad
// from the top page (it kept it frame after frame, so the page answered no key).
TEST_F(GuiMainTopMenuTest, AFieldQuestionUnderTheMenuNeverHoldsTheFocus) {
    manager->setMenuFullOpenForTest(true);
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, "Which way?", true, 0.0f, 0, 0, 0, 0, false, 0);
    GuiProduct* question = manager->findProduct(id, false);
    ASSERT_NE(question, nullptr);
    // Without this flag the question is one the menu may hide and stop, which is the case meant
    // here.
    question->setFlags(GuiProduct::kFlagKeepsRunning, false);
    question->open(true, true);
    frame();
    // The question must really hold the focus first, or the frames below would prove nothing.
    ASSERT_EQ(manager->getFocusProduct(), question);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    // The focus is read after every frame, since a question that took it back for single frames
    // would go unnoticed if only the end were checked.
    for (int i = 0; i < 10; ++i) {
        frame();
        EXPECT_NE(manager->getFocusProduct(), question) << "frame " << i;
    }
    EXPECT_EQ(manager->getFocusProduct(), top);
    closeAll();
    manager->destroyProduct(id, true);
    frame();
}

// Every key the top page hears ends with the finger cursor, the help line and the key guide
// refreshed, also a key it has no rule for: a header another screen left is emptied.
TEST_F(GuiMainTopMenuTest, EveryKeyOnTheTopPageEndsWithItsGuidesRefreshed) {
    manager->setMenuFullOpenForTest(true);
    GuiMainTopMenu* top = openTop();
    ASSERT_NE(top, nullptr);
    frame();
    // The key goes to the product in focus, so the page has to have it before the pad is set.
    ASSERT_EQ(manager->getFocusProduct(), top);
    io::Hid hub;
    io::PadState pad;
    hub.pads[0] = &pad;
    io::setHid(&hub);
    menu->setHeaderText("Left over");
    ASSERT_STREQ(menu->headerText(), "Left over");
    pad.pressed = pad.repeated = 0x40;  // no rule of the page
    // The input step is run by itself, without an update, so the header can only have been emptied
    // by the page's answer to the key.
    manager->handleInput();
    pad.pressed = pad.repeated = 0;
    EXPECT_STREQ(menu->headerText(), "");
    io::setHid(nullptr);
    hub.pads[0] = nullptr;
    closeAll();
}

}  // namespace
}  // namespace vireo::gui::test
