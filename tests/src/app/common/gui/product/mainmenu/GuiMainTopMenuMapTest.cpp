// The main menu over a started GUI with a field double. The top page's world-map entry is grey while the
// player stands on the layer the world map has no map of, read from the party counter the
// field's navigation record names, the same reading the world map opens on; the field hears
// of every close.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/scene/api/SceneApi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../GuiPackageFixture.h"

namespace vireo::gui::test {
namespace gui_main_top_menu_map_test {

class Field : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return true; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    std::int32_t worldMapPlayerLayerCounter() override { return counter; }
    bool notifyMenuClosed() override {
        ++closed;
        return true;
    }
    std::int32_t playerHandle() override { return player; }
    bool applyFieldEquipment() override {
        ++equipped;
        return true;
    }
    std::int32_t counter = -1;
    std::int32_t closed = 0;
    std::int32_t player = -1;
    std::int32_t equipped = 0;
};

void noEnvSuspend(std::int32_t, std::int32_t, std::uint32_t) {}

class TopMenuMapTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        db::DatabaseMenu::createInstance();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::instance()->reset();
        interface = new GuiInterface();
        interface->onInitialize();
        interface->fieldInterfaceB = &field;
        manager = interface->getManager();
        switches = GuiMainMenu::defaultSwitches();
        switches.setScreenEnvSuspend = noEnvSuspend;
        GuiMainMenu::setSwitches(&switches);
        manager->setMenuFullOpenForTest(true);
        manager->createNaviMap();
        db::setCurrentZoneId(100);
    }
    void TearDown() override {
        GuiMainMenu::setSwitches(nullptr);
        manager->destroyNaviMap();
        interface->onTerminate();
        delete interface;
        // A later test making its own would get this test's party and menu bits.
        db::DatabasePartyManager::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        GuiPackageTest::TearDown();
    }
    void frame() { manager->update(0.016f); }
    // Whether the top page's world-map entry is usable, on a fresh menu.
    bool mapEntryEnabled() {
        GuiMainMenu* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(0, false, "", 0, 0));
        EXPECT_NE(menu, nullptr);
        if (!menu) return false;
        menu->open(true, true);
        for (int i = 0; i < 120 && !dynamic_cast<GuiMainTopMenu*>(menu->subScreen()); ++i) frame();
        auto* top = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
        EXPECT_NE(top, nullptr);
        const std::int32_t row = top ? top->rowOf(7) : -1;
        EXPECT_GE(row, 0);
        const bool enabled = row >= 0 && top->entry(row).enabled;
        manager->destroyProduct(menu->getId(), true);
        frame();
        return enabled;
    }

    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    GuiMainMenu::Switches switches;
    Field field;
};

TEST_F(TopMenuMapTest, TheMapEntryIsGreyOnTheLayerWithoutAMap) {
    ASSERT_NE(manager->getNaviMap(), nullptr);
    struct Case {
        std::int32_t counter;  // the party counter the navigation record names, -1 none
        std::int32_t layer;    // its value
        std::int32_t mapLayer; // the layer the field's navigation map shows
        std::int32_t player;   // the player's layer read
        bool enabled;
    } cases[] = {
        {-1, 27, -1, -1, true},  // nothing says where she stands: the map is open
        {-1, 26, 27, 27, false}, // no counter named: the navigation map's layer is hers
        {-1, 27, 1, 1, true},
        {1, 26, 27, 26, true},   // a named counter wins over the navigation map
        {1, 27, 1, 27, false},
        {0, 27, 1, 0, true},     // another counter holds 27, not the player's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "counter " << c.counter << " layer " << c.layer << " map " << c.mapLayer);
        db::setPartyCounter(1, c.layer);
        db::setPartyCounter(0, 0);
        field.counter = c.counter;
        manager->getNaviMap()->changeLayer(c.mapLayer);
        EXPECT_EQ(playerMapLayer(), c.player);
        EXPECT_EQ(mapEntryEnabled(), c.enabled);
    }
}

TEST_F(TopMenuMapTest, TheFieldHearsOfTheMenuLeavingOnceAClose) {
    GuiMainMenu* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(0, true, "", 0, 0));
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    for (int i = 0; i < 120 && !(menu->menuFlags() & GuiMainMenu::kEnvironmentEntered); ++i) frame();
    ASSERT_TRUE(menu->menuFlags() & GuiMainMenu::kEnvironmentEntered);
    EXPECT_EQ(field.closed, 0);
    menu->close(false);
    for (int i = 0; i < 120 && manager->getMainMenu(); ++i) frame();
    EXPECT_EQ(manager->getMainMenu(), nullptr);
    EXPECT_EQ(field.closed, 1);
}

// A menu going away dresses the field's player in the current style's garb (a scene command
// for its model name), and applies the field equipment again only after the menus changed it.
TEST_F(TopMenuMapTest, TheMenuGoingAwayDressesThePlayerAndReappliesChangedEquipment) {
    db::DatabaseEquipmentManager::createInstance();
    const std::int32_t garb = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText("cos_test"));
    ASSERT_GE(garb, 0);
    db::setStyleEquipment(db::getCurrentStyleIndex(), 0, garb);
    struct Case {
        std::int32_t player;
        bool changed;
        std::size_t dressed;
        std::int32_t equipped;
    };
    for (const Case& c : {Case{-1, false, 0, 0}, Case{9, false, 1, 0}, Case{9, true, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << "player " << c.player << " changed " << c.changed);
        field.player = c.player;
        field.equipped = 0;
        scene::testing::takeCommands();
        GuiMainMenu* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(2, false, "", 0, 0));
        ASSERT_NE(menu, nullptr);
        menu->setMenuFlags(GuiMainMenu::kEquipmentChanged, c.changed);
        manager->destroyProduct(menu->getId(), true);
        frame();
        std::vector<std::string> models;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == 124 && call.object == c.player) models.push_back(call.name.c_str());
        EXPECT_EQ(models.size(), c.dressed);
        if (!models.empty()) {
            EXPECT_EQ(models[0], "cos_test");
        }
        EXPECT_EQ(field.equipped, c.equipped);
    }
    db::DatabaseEquipmentManager::destroyInstance();
}

}  // namespace gui_main_top_menu_map_test
}  // namespace vireo::gui::test
