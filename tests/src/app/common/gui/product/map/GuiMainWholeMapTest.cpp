// The world map: its view rules (viewport, zoom, bounds, clamp), the opening-hours text, the
// legend and unlock tables, the screen over a rented navigation map and a layer table written
// by vireo-pack's sheet writer, and the menu's rows, tabs and windows.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>
#include <app/common/gui/product/map/GuiMainWholeMapMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiWorldMapParts.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "WorldMapRows.h"

namespace vireo::gui::test {
namespace {

namespace wm = wholemap;
using db::test::Row;

// ---- rules ----

TEST(WholeMapRules, ViewportMinimumZoomAndClamp) {
    const wm::Viewport v = wm::viewportFor(1280, 720);
    EXPECT_EQ(v.left, 96);
    EXPECT_EQ(v.top, 90);
    EXPECT_EQ(v.right, 1184);
    EXPECT_EQ(v.bottom, 630);
    // A small screen keeps the top margin of 90.
    EXPECT_EQ(wm::viewportFor(640, 480).top, 90);

    const wm::Bounds b{-256.0f, -256.0f, 256.0f, 256.0f};
    EXPECT_FLOAT_EQ(wm::minimumZoom(v, b), 0.263671875f);
    float x = 900.0f, y = 0.0f;
    wm::clampCentre(&x, &y, b);
    EXPECT_FLOAT_EQ(x, 768.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    x = -5000.0f, y = 5000.0f;
    wm::clampCentre(&x, &y, b);
    EXPECT_FLOAT_EQ(x, -768.0f);
    EXPECT_FLOAT_EQ(y, 768.0f);
    // Tiny bounds cap the minimum at 1; no width or height gives 1.
    EXPECT_FLOAT_EQ(wm::minimumZoom(v, wm::Bounds{-1.0f, -1.0f, 1.0f, 1.0f}), 1.0f);
    EXPECT_FLOAT_EQ(wm::minimumZoom(v, wm::Bounds{0.0f, -50.0f, 0.0f, 50.0f}), 1.0f);
}

TEST(WholeMapRules, BoundsWithoutPicturesSettleOnTheOrigin) {
    const wm::Bounds raw = wm::emptyBounds();
    EXPECT_GT(raw.minX, raw.maxX);
    const wm::Bounds b = wm::settledBounds(raw);
    EXPECT_EQ(b.minX, 0.0f);
    EXPECT_EQ(b.maxY, 0.0f);
    EXPECT_FLOAT_EQ(wm::minimumZoom(wm::viewportFor(1280, 720), b), 1.0f);
    float x = 12.0f, y = -7.0f;
    wm::clampCentre(&x, &y, b);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(WholeMapRules, RowsAndTabsWrapAndSingleEntriesStay) {
    struct Case {
        std::int32_t index, count, next, previous;
    };
    const Case cases[] = {{0, 3, 1, 2}, {2, 3, 0, 1}, {0, 1, 0, 0}, {-1, 0, -1, -1}, {0, 0, 0, 0}, {4, 5, 0, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(wm::nextIndex(c.index, c.count), c.next) << c.index << "/" << c.count;
        EXPECT_EQ(wm::previousIndex(c.index, c.count), c.previous) << c.index << "/" << c.count;
    }
}

TEST(WholeMapRules, LegendTableAndTwoColumnLayout) {
    ASSERT_NE(wm::findLegendRow(23), nullptr);
    EXPECT_EQ(wm::findLegendRow(23)->order, 0);
    EXPECT_EQ(wm::findLegendRow(19)->order, 1);
    EXPECT_EQ(wm::findLegendRow(1)->order, 16);
    EXPECT_STREQ(wm::findLegendRow(18)->text, "$m_res_fl_wmi04");
    for (std::int32_t never : {0, 2, 3, 9, 17, 24, 27, 40}) EXPECT_EQ(wm::findLegendRow(never), nullptr) << never;
    struct Case {
        std::int32_t n;
        float x, y;
    };
    const Case cases[] = {{0, 0, 340}, {1, 0, 369}, {5, 0, 485}, {6, 194, 340}, {11, 194, 485}, {12, 194, 340}};
    for (const Case& c : cases) {
        float x = -1, y = -1;
        wm::legendPosition(c.n, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.n;
        EXPECT_FLOAT_EQ(y, c.y) << c.n;
    }
}

bool reachedUpTo20(std::int32_t flag) { return flag <= 20; }

TEST(WholeMapRules, UnlockByRegionStyleAndChoiceAndRegionTables) {
    EXPECT_TRUE(wm::isLayerUnlocked(2, false, reachedUpTo20));
    EXPECT_FALSE(wm::isLayerUnlocked(3, false, reachedUpTo20));
    EXPECT_FALSE(wm::isLayerUnlocked(1, false, nullptr));
    EXPECT_TRUE(wm::isLayerUnlocked(7, false, nullptr));
    EXPECT_TRUE(wm::isLayerUnlocked(0, false, nullptr));
    EXPECT_TRUE(wm::isLayerUnlocked(4, true, nullptr));
    EXPECT_EQ(wm::iconChoice(0).type, 30);
    EXPECT_EQ(wm::iconChoice(3).type, 29);
    EXPECT_EQ(wm::iconChoice(99).type, 24);
    EXPECT_EQ(wm::iconChoiceOfType(27), 2);
    EXPECT_EQ(wm::iconChoiceOfType(1), -1);
    ASSERT_NE(wm::findRegionPlacement(3), nullptr);
    EXPECT_FLOAT_EQ(wm::findRegionPlacement(3)->x, 600.0f);
    EXPECT_EQ(wm::findRegionPlacement(4)->child, 3141);
    EXPECT_EQ(wm::findRegionPlacement(5), nullptr);
}

// ---- opening hours ----

std::string hours(const std::vector<wm::OpeningSlot>& slots, std::int32_t minute, std::int32_t language,
                  std::size_t size = 128) {
    std::vector<char> buffer(size, 'x');
    wm::formatOpeningHours(buffer.data(), size, slots.data(), std::int32_t(slots.size()), minute, language,
                           "$m_res_fl_wms00");
    return std::string(buffer.data());
}

TEST(WholeMapOpeningHours, CurrentSlotAcrossMidnight) {
    const std::vector<wm::OpeningSlot> night = {{22, 0, 2, 0, 0}};
    EXPECT_EQ(wm::currentOpeningSlot(night.data(), 1, 23 * 60 + 30), 0);
    EXPECT_EQ(wm::currentOpeningSlot(night.data(), 1, 1 * 60 + 30), 0);
    EXPECT_EQ(wm::currentOpeningSlot(night.data(), 1, 12 * 60), -1);
    EXPECT_EQ(wm::currentOpeningSlot(night.data(), 0, 23 * 60), -1);
}

TEST(WholeMapOpeningHours, PrefixSuffixAndLinesByLanguage) {
    const std::vector<wm::OpeningSlot> night = {{22, 0, 2, 0, 0}};
    struct Case {
        std::int32_t minute, language;
        const char* text;
    };
    const Case cases[] = {
        {23 * 60 + 30, 1, "\xf9\x45" "22:00-02:00" "\xf9\x40"},
        {1 * 60 + 30, 1, "\xf9\x45" "22:00-02:00" "\xf9\x40"},
        {12 * 60, 1, "\xf9\x43" "22:00-02:00" "\xf9\x40"},
        {23 * 60, 8, "\xac\xa6" "22:00-02:00" "\xac\xa1"},
        {12 * 60, 8, "\xac\xa4" "22:00-02:00" "\xac\xa1"},
        {23 * 60, 9, "\xae\xa6" "22:00-02:00" "\xae\xa1"},
        {23 * 60, 10, "\xfe\x45" "22:00-02:00" "\xfe\x40"},
    };
    for (const Case& c : cases) EXPECT_EQ(hours(night, c.minute, c.language), c.text) << c.minute << " " << c.language;
    // Only the first line is coloured; every later slot is led by "@r".
    EXPECT_EQ(hours({{9, 0, 12, 0, 0}, {13, 30, 18, 0, 0}}, 10 * 60, 1),
              "\xf9\x45" "09:00-12:00" "\xf9\x40" "@r13:30-18:00");
    // An all-zero slot of kind 1 is the all-day text (a slot of no length runs the whole day,
    // so it is current); of another kind no line, but its "@r".
    EXPECT_EQ(hours({{0, 0, 0, 0, 1}}, 0, 1), "\xf9\x45" "$m_res_fl_wms00" "\xf9\x40");
    EXPECT_EQ(hours({{0, 0, 0, 0, 0}, {8, 0, 9, 0, 0}}, 12 * 60, 1), "@r\xf9\x45" "08:00-09:00" "\xf9\x40");
}

TEST(WholeMapOpeningHours, TwentyFourSlotsStopAtAWholeLineInsideTheBuffer) {
    std::vector<wm::OpeningSlot> slots;
    for (std::int32_t i = 0; i < 24; ++i) slots.push_back({i, 0, i, 30, 0});
    const std::string text = hours(slots, 0, 1);
    ASSERT_LT(text.size(), 128u);
    // First line 15 bytes, each later one 13: nine lines fit in 127.
    EXPECT_EQ(text.size(), 15u + 8u * 13u);
    EXPECT_EQ(text.substr(text.size() - 13), "@r08:00-08:30");
    // A buffer too small for the first line stays empty and terminated.
    EXPECT_EQ(hours(slots, 0, 1, 10), "");
    char one[1] = {'x'};
    EXPECT_FALSE(wm::formatOpeningHours(one, 1, slots.data(), 24, 0, 1, ""));
    EXPECT_EQ(one[0], '\0');
}

// ---- the screen ----

class SoundRecorder final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> names;
};

class WholeMapTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabasePartyManager::createInstance();
        db::setCurrentZoneId(100);
        db::test::addSheet("r_map_layer",
                           {layerRow("ml_top", "", 0), layerRow("ml_west", "ml_top", 1, {{"fCenterScale", "1.2"}}),
                            layerRow("ml_east", "ml_top", 2, {{"u8SortId", "1"}, {"fCenterScale", "1"}, {"fX", "10"}, {"fY", "20"}}),
                            layerRow("ml_cellar", "ml_west", 3, {{"u8AreaAttr", "2"}}),
                            layerRow("ml_attic", "ml_west", 4, {{"u8SortId", "1"}}),
                            layerRow("ml_north", "ml_top", 5, {{"u8SortId", "2"}, {"u8AreaAttr", "2"}})});
        db::buildMapLayerTable();
        setGuiSoundPort(&sounds);
    }
    void TearDown() override {
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::buildMapLayerTable();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    // A navigation map of size units a side with the player in its middle.
    GuiNaviMap* naviMap(float size) {
        manager->createNaviMap();
        GuiNaviMap* map = manager->getNaviMap();
        map->size = size;
        map->placeIcon(map->createIcon(0, 0, 0, "player"), GuiProduct::Vector(size / 2, size / 2, 0.0f, 1.0f));
        return map;
    }
    GuiMainWholeMap* worldMap() {
        auto* map = new GuiMainWholeMap(nullptr);
        map->attachNaviMap();
        return map;
    }
    bool played(const char* name) const {
        for (const std::string& n : sounds.names)
            if (n == name) return true;
        return false;
    }
    SoundRecorder sounds;
};

TEST_F(WholeMapTest, ZoomAndScrollSteps) {
    naviMap(128.0f);
    GuiMainWholeMap* map = worldMap();
    EXPECT_TRUE(map->isRented());
    struct Case {
        float zoom, minZoom;
        int op;  // 0 in, 1 out
        float expected;
    };
    const Case cases[] = {{1.39f, 0.3f, 0, 1.4f}, {1.4f, 0.3f, 0, 1.4f}, {0.31f, 0.3f, 1, 0.3f}, {1.0f, 0.3f, 1, 0.975f}};
    for (const Case& c : cases) {
        map->setViewForTest(0.0f, 0.0f, c.zoom);
        map->setMinZoomForTest(c.minZoom);
        c.op == 0 ? map->zoomIn() : map->zoomOut();
        EXPECT_FLOAT_EQ(map->zoom(), c.expected) << c.zoom << " " << c.op;
    }
    struct Stick {
        float x, y, change;
    };
    const Stick sticks[] = {{0.1f, 0.5f, 0.025f}, {0.5f, 0.4f, 0.0f}, {0.0f, -0.3f, -0.025f}, {0.0f, 0.15f, 0.0f}};
    for (const Stick& s : sticks) {
        map->setViewForTest(0.0f, 0.0f, 1.0f);
        map->zoomByStick(s.x, s.y);
        EXPECT_NEAR(map->zoom(), 1.0f + s.change, 1e-6) << s.x << "," << s.y;
    }
    // Off the overview scrolling moves by 15 / zoom (once the opening transition is over).
    map->update(500.0f);
    map->setPlayerLayerForTest(1);
    map->setViewForTest(0.0f, 0.0f, 1.5f);
    map->scrollView(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(map->centreX(), -10.0f);
    map->scrollView(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(map->centreY(), 10.0f);
    EXPECT_NEAR(map->iconAnchorScale(), 0.375f / 1.5f, 1e-6);
    delete map;
}

TEST_F(WholeMapTest, BoundsFromTheRentedPictureAndNoneWithoutAMap) {
    naviMap(128.0f);  // 512 pixels a side in the world map's space, the player in the middle
    GuiMainWholeMap* map = worldMap();
    EXPECT_FLOAT_EQ(map->bounds().minX, -256.0f);
    EXPECT_FLOAT_EQ(map->bounds().maxY, 256.0f);
    EXPECT_FLOAT_EQ(map->minZoom(), 0.263671875f);
    delete map;
    manager->destroyNaviMap();
    frame();

    // No navigation map: one report, the origin as bounds, every step finite.
    GuiMainWholeMap* bare = worldMap();
    EXPECT_FALSE(bare->isRented());
    EXPECT_FLOAT_EQ(bare->minZoom(), 1.0f);
    bare->setPlayerLayerForTest(1);
    bare->setViewForTest(0.0f, 0.0f, 1.0f);
    bare->zoomOut();
    bare->scrollView(3.0f, -2.0f);
    EXPECT_EQ(bare->centreX(), 0.0f);
    EXPECT_EQ(bare->centreY(), 0.0f);
    EXPECT_TRUE(std::isfinite(bare->zoom()));
    EXPECT_FLOAT_EQ(bare->zoom(), 1.0f);
    delete bare;
}

TEST_F(WholeMapTest, OverviewHidesArrowsAndLinksItsRegions) {
    GuiNaviMap* navi = naviMap(128.0f);
    GuiMainWholeMap* map = worldMap();  // no field: the player's layer is 0
    ASSERT_EQ(map->shownLayer(), 0);
    // The backdrop is drawn first, under the map (the main menu never shows through).
    ASSERT_NE(map->background(), nullptr);
    EXPECT_EQ(map->getRoot()->getFirstChild(), map->background());
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(map->arrow(i)->flags & kObjectHidden) << i;
    map->setViewForTest(5.0f, 5.0f, 1.0f);
    map->scrollView(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(map->centreX(), 5.0f);
    // Three children of the overview: link icons of kind 1 at their link positions, their rows
    // after the player's, in order.
    ASSERT_GE(map->linkIcon(1), 0);
    EXPECT_EQ(map->linkLayer(0), 1);
    EXPECT_EQ(map->linkLayer(1), 2);
    ASSERT_NE(navi->icon(map->linkIcon(1)), nullptr);
    EXPECT_EQ(navi->icon(map->linkIcon(1))->type, 1);
    EXPECT_FLOAT_EQ(navi->icon(map->linkIcon(1))->position.x, 10.0f);
    ASSERT_EQ(map->rowCount(), 4);
    EXPECT_STREQ(map->row(2).text, "$ml_east");
    EXPECT_EQ(map->legendCount(), 0);  // no legend on the overview
    // The north region has style 2: greyed and refused without a sound until flag 20.
    EXPECT_TRUE(map->row(2).enabled);
    EXPECT_FALSE(map->row(3).enabled);
    sounds.names.clear();
    EXPECT_FALSE(map->enterRowLayer(3));
    EXPECT_EQ(map->shownLayer(), 0);
    EXPECT_TRUE(sounds.names.empty());
    db::DatabasePartyManager::instance()->setProgressValue(20);
    map->rebuildList(false);
    EXPECT_TRUE(map->row(3).enabled);
    db::DatabasePartyManager::instance()->setProgressValue(0);
    // Entering the east region destroys the links and shows the legend of the icons present.
    const std::int32_t link = map->linkIcon(0);
    navi->createIcon(23, 0, 0, nullptr);
    navi->createIcon(19, 0, 0, nullptr);
    navi->createIcon(9, 0, 0, nullptr);
    EXPECT_TRUE(map->enterRowLayer(2));
    EXPECT_EQ(map->shownLayer(), 2);
    EXPECT_EQ(navi->icon(link), nullptr);
    EXPECT_EQ(map->linkIcon(0), -1);
    EXPECT_TRUE(played("menu_menuopen"));
    ASSERT_EQ(map->legendCount(), 2);
    EXPECT_EQ(map->legendOrder(0), 0);
    EXPECT_EQ(map->legendOrder(1), 1);
    // The layer already shown is not entered again.
    EXPECT_FALSE(map->enterRowLayer(0));
    delete map;
}

// With the GUI manager's row animation on, the selected row starts at 4/3 and each frame grows
// the selected row and shrinks the others by t / 500 x 4/3, leaving a row at its target alone;
// without it every row stays at 1.
TEST_F(WholeMapTest, TheSelectedRowGrowsOnlyWithTheRowAnimation) {
    naviMap(128.0f);
    GuiMainWholeMap* still = worldMap();
    ASSERT_GE(still->rowCount(), 2);
    still->selectRow(1);
    still->update(250.0f);
    for (std::int32_t i = 0; i < still->rowCount(); ++i) EXPECT_FLOAT_EQ(still->row(i).scale, 1.0f) << i;
    delete still;

    manager->setRowAnimation(true);
    GuiMainWholeMap* map = worldMap();
    ASSERT_GE(map->rowCount(), 3);
    EXPECT_FLOAT_EQ(map->row(0).scale, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(map->row(1).scale, 1.0f);
    ASSERT_NE(map->row(0).icon, nullptr);
    EXPECT_FLOAT_EQ(map->row(0).icon->scaleX, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(map->row(0).label->scaleY, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(map->row(0).label->scalePivotY, 14.0f);
    map->selectRow(1);
    EXPECT_FLOAT_EQ(map->row(1).scale, 1.0f) << "selecting starts the growth, it does not jump";
    map->update(100.0f);
    const float step = 100.0f / 500.0f * (4.0f / 3.0f);
    EXPECT_FLOAT_EQ(map->row(1).scale, 1.0f + step);
    EXPECT_FLOAT_EQ(map->row(0).scale, 4.0f / 3.0f - step);
    EXPECT_FLOAT_EQ(map->row(1).icon->scaleY, 1.0f + step);
    EXPECT_FLOAT_EQ(map->row(2).scale, 1.0f);
    map->update(400.0f);
    EXPECT_FLOAT_EQ(map->row(1).scale, 4.0f / 3.0f) << "never past the target";
    EXPECT_FLOAT_EQ(map->row(0).scale, 1.0f);
    map->placeRowMarker();  // the highlight off: the selected row shrinks too
    map->update(500.0f);
    EXPECT_FLOAT_EQ(map->row(1).scale, 1.0f);
    map->removeRowMarker();
    manager->setRowAnimation(false);
    delete map;
}

TEST_F(WholeMapTest, LeavingAndReturningToThePlayersLayerEasesAndRestoresTheView) {
    naviMap(128.0f);
    GuiMainWholeMap* map = worldMap();
    map->setPlayerLayerForTest(1);
    map->setViewForTest(12.0f, -8.0f, 0.9f);
    map->setGlobalMapLayerIndex(2);  // entry zoom 1, saves (12, -8) x 0.9
    ASSERT_TRUE(map->isTransitionRunning());
    for (int i = 0; i < 2; ++i) map->update(100.0f);
    map->update(50.0f);
    const float u = std::sin(3.14159265f / 4.0f);
    EXPECT_NEAR(map->zoom(), 0.9f + (1.0f - 0.9f) * u, 1e-5);
    for (int i = 0; i < 3; ++i) map->update(100.0f);
    EXPECT_FALSE(map->isTransitionRunning());
    EXPECT_FLOAT_EQ(map->zoom(), 1.0f);
    sounds.names.clear();
    map->returnToPlayerLayer();
    for (int i = 0; i < 6; ++i) map->update(100.0f);
    EXPECT_EQ(map->shownLayer(), 1);
    EXPECT_FLOAT_EQ(map->centreX(), 12.0f);
    EXPECT_FLOAT_EQ(map->centreY(), -8.0f);
    EXPECT_FLOAT_EQ(map->zoom(), 0.9f);
    EXPECT_TRUE(played("menu_kettei2"));
    delete map;
}

TEST_F(WholeMapTest, IconFilterAndGiveBack) {
    GuiNaviMap* navi = naviMap(128.0f);
    const std::int32_t shop = navi->createIcon(13, 0, 0, nullptr);
    const std::int32_t point = navi->createIcon(5, 0, 0, nullptr);
    GuiMainWholeMap* map = worldMap();
    EXPECT_EQ(navi->iconLayer()->getParent(), map->iconPanel());
    // No filter without a parent layer (the overview).
    EXPECT_EQ(map->toggleIconFilter(), 0);
    map->setPlayerLayerForTest(1);
    EXPECT_EQ(map->toggleIconFilter(), 1);
    EXPECT_TRUE(navi->icon(shop)->hideMask & wm::kHideIconFilter);
    EXPECT_FALSE(navi->icon(point)->hideMask & wm::kHideIconFilter);
    EXPECT_FALSE(navi->icon(navi->playerIcon())->hideMask & wm::kHideIconFilter);
    delete map;
    // Given back: rent over, the icon layer home again, no filter bits left.
    EXPECT_FALSE(navi->isRented());
    EXPECT_NE(navi->iconLayer()->getParent(), nullptr);
    EXPECT_NE(navi->iconLayer()->getParent(), nullptr);
    EXPECT_EQ(navi->icon(shop)->hideMask & (wm::kHideIconFilter | wm::kHideLayerFilter), 0);
}

TEST_F(WholeMapTest, LayerIconsShowThePlayerOnItsLayerAndMissionsOffTheOverview) {
    GuiNaviMap* navi = naviMap(128.0f);
    GuiManager::FieldMission mission{1, "mission_a", 1, {12.0f, 0.0f, 30.0f, 1.0f}};
    const std::int32_t registered = manager->createFieldMissionIcon(mission);  // type 3 on layer 1
    ASSERT_GE(registered, 0);
    GuiManager::FieldMission elsewhere{1, "mission_b", 2, {12.0f, 0.0f, 30.0f, 1.0f}};
    const std::int32_t east = manager->createFieldMissionIcon(elsewhere);
    ASSERT_GE(east, 0);
    const std::int32_t loose = navi->createIcon(3, 0, 0, nullptr);
    const std::int32_t other = navi->createIcon(11, 0, 0, nullptr);
    navi->icon(other)->hideMask = 0x14;  // hidden by bits the layer pass clears
    GuiMainWholeMap* map = worldMap();  // the player's layer is 0 without a field
    const std::int32_t player = navi->playerIcon();
    EXPECT_EQ(navi->icon(player)->hideMask & wm::kHideLayerFilter, 0);
    EXPECT_NE(navi->icon(registered)->hideMask & wm::kHideLayerFilter, 0) << "no mission on the overview";
    EXPECT_EQ(navi->icon(loose)->hideMask & wm::kHideLayerFilter, 0) << "an unregistered one is left alone";
    EXPECT_EQ(navi->icon(other)->hideMask, 0) << "the field's layer answer is the layer shown";
    EXPECT_TRUE(map->enterRowLayer(1));
    EXPECT_NE(navi->icon(player)->hideMask & wm::kHideLayerFilter, 0) << "the player only on its layer";
    EXPECT_EQ(navi->icon(registered)->hideMask & wm::kHideLayerFilter, 0);
    EXPECT_NE(navi->icon(east)->hideMask & wm::kHideLayerFilter, 0) << "a mission of another layer";
    delete map;
    EXPECT_EQ(navi->icon(player)->hideMask & wm::kHideLayerFilter, 0) << "given back without the filter bit";
}

// The look of a quest row, one case per rule in order: a mission icon by its ordinary form, a
// destination off the shown layer left out for a sub-destination or a shared place, the
// other form, on the layer by the on-layer flag, and off it by the explored test of zone 100.
TEST(WholeMapQuestRows, EachRuleGivesItsPartsAndUse) {
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    std::uint8_t bits[128] = {};
    bits[0] = 1;
    party->setNaviMapPending(party->getOrAddNaviMapEntry(100, 4), bits);
    constexpr std::uint8_t on = GuiNaviMap::kDisplayOnLayer, sub = GuiNaviMap::kDisplaySubDestination;
    struct Case {
        std::int32_t kind, style;
        std::uint8_t flags;
        std::int32_t entry, shown;
        bool shares, listed;
        std::int32_t parts;
        bool usable;
    } cases[] = {
        {16, -1, 0, 1, 1, false, true, 113, true},   {16, -1, 0, 2, 1, false, true, 113, false},
        {16, -1, 0, 0, 0, false, true, 113, false},  {16, 0, 0, 1, 1, false, true, 173, false},
        {3, -1, sub, 2, 1, false, false, -1, false}, {3, -1, 0, 2, 1, true, false, -1, false},
        {3, -1, sub, 1, 1, true, true, 173, false},  {3, 0, 0, 1, 1, false, true, 169, false},
        {3, -1, on, 1, 1, false, true, 73, true},    {3, -1, 0, 1, 1, false, true, 173, false},
        {3, -1, 0, 4, 1, false, true, 73, false},    {3, -1, 0, 5, 1, false, true, 173, false},
    };
    for (const Case& c : cases) {
        std::int32_t parts = -1;
        bool usable = !c.usable;
        EXPECT_EQ(GuiMainWholeMap::questRowLook(c.kind, c.style, c.flags, c.entry, c.shown, c.shares, &parts, &usable),
                  c.listed)
            << c.kind << " " << c.style << " " << int(c.flags) << " " << c.entry;
        if (!c.listed) continue;
        EXPECT_EQ(parts, c.parts) << c.kind << " " << c.style << " " << c.entry;
        EXPECT_EQ(usable, c.usable) << c.kind << " " << c.style << " " << c.entry;
    }
    db::DatabasePartyManager::destroyInstance();
}

// The quest rows follow the layer family: a quest of the shown layer (the attic), of a sibling
// and of the parent are listed, one of a layer of another branch is not; the overview lists
// none.
TEST_F(WholeMapTest, QuestRowsListTheQuestsOfTheShownLayersFamily) {
    GuiNaviMap* navi = naviMap(128.0f);
    EXPECT_TRUE(GuiMainWholeMap::isLayerFamily(100, 1, 1));
    EXPECT_TRUE(GuiMainWholeMap::isLayerFamily(100, 3, 4)) << "siblings under ml_west";
    EXPECT_TRUE(GuiMainWholeMap::isLayerFamily(100, 3, 1)) << "the parent";
    EXPECT_TRUE(GuiMainWholeMap::isLayerFamily(100, 1, 3)) << "a child";
    EXPECT_FALSE(GuiMainWholeMap::isLayerFamily(100, 3, 2));
    EXPECT_FALSE(GuiMainWholeMap::isLayerFamily(100, 0, 0)) << "never on the overview";
    const GuiManager::FieldMission quests[] = {{1, "$q_cellar", 3, {1.0f, 0.0f, 1.0f, 1.0f}},
                                               {1, "$q_attic", 4, {2.0f, 0.0f, 2.0f, 1.0f}},
                                               {1, "$q_west", 1, {3.0f, 0.0f, 3.0f, 1.0f}},
                                               {1, "$q_east", 2, {4.0f, 0.0f, 4.0f, 1.0f}}};
    for (const GuiManager::FieldMission& q : quests) ASSERT_GE(manager->createFieldMissionIcon(q), 0);
    navi->refreshPlaceNameIcons(4);
    GuiMainWholeMap* map = worldMap();
    std::vector<std::string> texts;
    for (std::int32_t r = 0; r < map->rowCount(); ++r)
        if (map->row(r).text && map->row(r).text[0] == '$' && map->row(r).text[1] == 'q') texts.push_back(map->row(r).text);
    EXPECT_TRUE(texts.empty()) << "the overview lists no quests";
    map->setGlobalMapLayerIndex(4);
    map->rebuildList(false);
    ASSERT_EQ(map->shownLayer(), 4);
    texts.clear();
    std::int32_t atticParts = -1;
    bool atticUsable = false;
    for (std::int32_t r = 0; r < map->rowCount(); ++r) {
        const char* t = map->row(r).text;
        if (!t || std::string(t).rfind("$q_", 0) != 0) continue;
        texts.push_back(t);
        if (std::string(t) == "$q_attic") {
            atticParts = map->row(r).parts;
            atticUsable = map->row(r).usable;
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"$q_cellar", "$q_attic", "$q_west"}));
    EXPECT_EQ(atticParts, 73) << "on the shown layer with the on-layer flag";
    EXPECT_TRUE(atticUsable);
    delete map;
}

// ---- the menu ----

class WholeMapMenuTest : public WholeMapTest {
protected:
    GuiMainWholeMapMenu* menu() {
        naviMap(128.0f);
        auto* m = new GuiMainWholeMapMenu(nullptr);
        m->createMapForTest();
        frame();
        return m;
    }
};

// Opened on the overview there is no layer to go back to: cancel closes the map, and after
// the overview is shown from a layer it goes back to that layer instead.
TEST_F(WholeMapMenuTest, CancelOnTheOverviewItOpenedOnClosesTheMap) {
    GuiMainWholeMapMenu* m = menu();
    ASSERT_NE(m->map(), nullptr);
    ASSERT_EQ(m->map()->shownLayer(), 0);
    m->onCancel(true);
    EXPECT_TRUE(m->stateByte() == GuiProduct::kClosing || m->stateByte() == GuiProduct::kClosed)
        << int(m->stateByte());
}

TEST_F(WholeMapMenuTest, RowsWrapAndTheOverviewHasNoTabsToStep) {
    GuiMainWholeMapMenu* m = menu();
    ASSERT_NE(m->map(), nullptr);
    ASSERT_EQ(m->map()->shownLayer(), 0);
    ASSERT_EQ(m->map()->rowCount(), 4);
    EXPECT_EQ(m->cursorRow(), 0);
    m->onPreviousRow();
    EXPECT_EQ(m->cursorRow(), 3);
    m->onNextRow();
    EXPECT_EQ(m->cursorRow(), 0);
    // On the overview the tab list is empty: both shoulders do nothing.
    EXPECT_EQ(m->tabCount(), 0);
    m->onNextTab();
    m->onPreviousTab();
    EXPECT_EQ(m->currentTab(), -1);
    EXPECT_EQ(m->map()->shownLayer(), 0);
    // Confirm on the west region enters it; its tabs are its two floors, which open only with
    // an explored block (none here) or the full-open switch, and wrap.
    m->onNextRow();
    m->onConfirm();
    EXPECT_EQ(m->map()->shownLayer(), 1);
    EXPECT_EQ(m->tabCount(), 0);
    manager->setMenuFullOpenForTest(true);
    m->buildTabList(1);
    ASSERT_EQ(m->tabCount(), 2);
    EXPECT_EQ(m->currentTab(), -1);  // the region itself is no tab
    m->onNextTab();
    EXPECT_EQ(m->map()->shownLayer(), 3);
    EXPECT_EQ(m->currentTab(), 0);
    m->onNextTab();
    EXPECT_EQ(m->map()->shownLayer(), 4);
    m->onNextTab();
    EXPECT_EQ(m->map()->shownLayer(), 3);
    m->onPreviousTab();
    EXPECT_EQ(m->map()->shownLayer(), 4);
    // The overview remembers the layer and cancel goes back to it with the cancel sound.
    m->onShowOverview();
    EXPECT_EQ(m->map()->shownLayer(), 0);
    EXPECT_EQ(m->returnLayer(), 4);
    EXPECT_EQ(m->tabCount(), 0);
    m->onNextTab();  // the right shoulder on the overview
    EXPECT_EQ(m->map()->shownLayer(), 0);
    sounds.names.clear();
    m->onCancel(true);
    EXPECT_EQ(m->map()->shownLayer(), 4);
    EXPECT_EQ(m->returnLayer(), -1);
    EXPECT_TRUE(played("menu_cancel2"));
    manager->setMenuFullOpenForTest(false);
    delete m;
}

// A floor of a region is a tab once the party's map record of zone 100 holds one explored
// block of it; a block of the other floor opens only that one.
TEST_F(WholeMapMenuTest, ARegionsFloorBecomesATabOnceOneOfItsBlocksIsExplored) {
    GuiMainWholeMapMenu* m = menu();
    ASSERT_NE(m->map(), nullptr);
    m->onNextRow();
    m->onConfirm();
    ASSERT_EQ(m->map()->shownLayer(), 1);
    EXPECT_EQ(m->tabCount(), 0);
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    std::uint8_t bits[128] = {};
    bits[3] = 0x10;  // box 28
    ASSERT_TRUE(party->setNaviMapPending(party->getOrAddNaviMapEntry(100, 4), bits));
    // Another zone's record of the same layer opens nothing here.
    ASSERT_TRUE(party->setNaviMapPending(party->getOrAddNaviMapEntry(101, 3), bits));
    m->buildTabList(1);
    ASSERT_EQ(m->tabCount(), 1);
    EXPECT_EQ(m->tabLayer(0), 4);
    ASSERT_TRUE(party->setNaviMapPending(party->getOrAddNaviMapEntry(100, 3), bits));
    m->buildTabList(1);
    ASSERT_EQ(m->tabCount(), 2);
    EXPECT_EQ(m->tabLayer(0), 3);
    EXPECT_EQ(m->tabLayer(1), 4);
    delete m;
}

TEST_F(WholeMapMenuTest, KeyGuideOnARegionAndHelpOnTheOverview) {
    GuiMainWholeMapMenu* m = menu();
    m->onConfirm();  // row 0 on the overview: back to the player's layer (0 here)
    EXPECT_STREQ(m->helpText(), "$m_res_fl_wmh00");
    m->onNextRow();
    m->onConfirm();
    ASSERT_EQ(m->map()->shownLayer(), 1);
    m->update(0.0f);
    EXPECT_NE(std::string(m->keyGuide()).find("$m_res_fl_wmb03"), std::string::npos);
    EXPECT_NE(std::string(m->keyGuide()).find("$m_res_fl_wmb13"), std::string::npos);
    EXPECT_STREQ(m->helpText(), "$m_res_fl_wmwh");
    delete m;
}

TEST_F(WholeMapMenuTest, AChoiceWindowDestroyedFromOutsideCountsAsClosed) {
    GuiMainWholeMapMenu* m = menu();
    const std::int32_t id =
        manager->createNamedSystemMessage("#wmchoice", 0, 0, 0, 0, "Pick|One|Two", false, 0.0f, 0, 1, 0, 0, false, 0);
    ASSERT_GE(id, 0);
    m->setChoiceWindow(id);
    frame();
    EXPECT_FALSE(m->isIdle());
    manager->destroyProduct(id, true);
    frame();
    m->update(0.0f);
    EXPECT_EQ(m->choiceWindow(), -1);
    EXPECT_TRUE(m->isIdle());
    // A placing screen gone from outside is taken as cancelled.
    TestScreen* placing = make("#DestPtMove");
    frame();
    placing->open(true, false);
    m->setPlacingScreen(placing->getId());
    frame();
    EXPECT_EQ(m->placingScreen(), placing->getId());
    manager->destroyProduct(placing->getId(), true);
    frame();
    m->update(0.0f);
    EXPECT_EQ(m->placingScreen(), -1);
    EXPECT_EQ(m->lastPlacingResult(), 0);
    delete m;
}

TEST_F(WholeMapMenuTest, AMapDestroyedFromOutsideIsNeverTouchedAgain) {
    GuiMainWholeMapMenu* m = menu();
    ASSERT_NE(m->map(), nullptr);
    const std::int32_t id = m->map()->getId();
    manager->destroyProduct(id, true);
    frame();
    EXPECT_EQ(m->map(), nullptr);
    m->update(0.0f);
    m->onNextRow();
    m->onConfirm();
    EXPECT_STREQ(m->helpText(), "$m_res_fl_wmwh");
    delete m;
}

TEST_F(WholeMapMenuTest, ChoiceInputSoundsAndResults) {
    const std::int32_t id =
        manager->createNamedSystemMessage("#wmchoice", 0, 0, 0, 0, "Pick|One|Two|Three", false, 0.0f, 0, 1, 0, 0, false, 0);
    ASSERT_GE(id, 0);
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
    ASSERT_NE(window, nullptr);
    // Busy (not yet active): nothing.
    EXPECT_EQ(GuiMainWholeMapMenu::handleChoiceInput(window, io::confirmButtonMask, 0), -1);
    window->open(true, true);
    for (int i = 0; i < 5 && !window->isActive(); ++i) frame();
    ASSERT_TRUE(window->isActive());
    sounds.names.clear();
    EXPECT_EQ(GuiMainWholeMapMenu::handleChoiceInput(window, 0, io::pad::kLeftButtonDown), -1);
    EXPECT_TRUE(played("system_me_casor"));
    const std::int32_t at = window->cursorIndex();
    window->setChoiceDisabled(at, true);
    sounds.names.clear();
    EXPECT_EQ(GuiMainWholeMapMenu::handleChoiceInput(window, io::confirmButtonMask, 0), -1);
    EXPECT_TRUE(played("system_me_beep"));
    window->setChoiceDisabled(at, false);
    sounds.names.clear();
    EXPECT_EQ(GuiMainWholeMapMenu::handleChoiceInput(window, io::confirmButtonMask, 0), at);
    EXPECT_TRUE(played("menu_kettei2"));
    EXPECT_EQ(GuiMainWholeMapMenu::handleChoiceInput(nullptr, io::cancelButtonMask, 0), -1);
}

TEST_F(WholeMapMenuTest, CancelPlaysItsSoundAndReturnsMinusTwo) {
    const std::int32_t id =
        manager->createNamedSystemMessage("#wmchoice", 0, 0, 0, 0, "Pick|One|Two", false, 0.0f, 0, 1, 0, 0, false, 0);
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
    ASSERT_NE(window, nullptr);
    window->open(true, true);
    for (int i = 0; i < 5 && !window->isActive(); ++i) frame();
    sounds.names.clear();
    EXPECT_EQ(GuiMainWholeMapMenu::handleChoiceInput(window, io::cancelButtonMask, 0), -2);
    EXPECT_TRUE(played("system_me_cance"));
}

// ---- user destination points ----

class WholeMapUserPointTest : public WholeMapMenuTest {
protected:
    // The menu on the west region in user point mode.
    GuiMainWholeMapMenu* onRegion() {
        GuiMainWholeMapMenu* m = menu();
        m->onNextRow();
        m->onConfirm();
        EXPECT_EQ(m->map()->shownLayer(), 1);
        m->map()->update(500.0f);
        m->onToggleUserList();
        EXPECT_EQ(m->map()->listMode(), 1);
        return m;
    }
    static GuiDestPoint* point(std::int32_t layer, std::int32_t slot) {
        return GuiDestPointManager::instance()->userPoint(layer, slot);
    }
    GuiMainDestPointMove* placing(GuiMainWholeMapMenu* m) {
        return dynamic_cast<GuiMainDestPointMove*>(manager->findProduct(m->placingScreen(), false));
    }
    GuiMessageWindow* window(GuiMainWholeMapMenu* m) { return findMessageWindow(m->choiceWindow()); }
    void settle(GuiMainWholeMapMenu* m, int frames = 6) {
        for (int i = 0; i < frames; ++i) {
            frame(0.1f);
            m->update(0.0f);
        }
    }
};

TEST_F(WholeMapUserPointTest, TenUsedPointsFillTheTitleAndANewOneOnlyAlerts) {
    for (std::int32_t slot = 0; slot < 10; ++slot) point(1, slot)->kind = 5;
    GuiMainWholeMapMenu* m = onRegion();
    EXPECT_EQ(m->map()->rowCount(), 11);
    EXPECT_NE(std::string(m->map()->userListTitle()).find("(10/10)"), std::string::npos);
    EXPECT_EQ(m->map()->findFreeUserSlot(), -1);
    m->onConfirm();  // row 0: a new point
    frame();
    GuiProduct* alert = manager->findProductByName("alertWin", false);
    ASSERT_NE(alert, nullptr);
    const std::int32_t alertId = alert->getId();
    m->onConfirm();  // a second alert only reports
    frame();
    std::int32_t alerts = 0;
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer()) alerts += std::strcmp(p->getName().c_str(), "alertWin") == 0;
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(manager->findProductByName("alertWin", false)->getId(), alertId);
    EXPECT_EQ(m->placingScreen(), -1);
    for (std::int32_t slot = 0; slot < 10; ++slot) GuiDestPointManager::instance()->resetUserPoint(1, slot);
    delete m;
}

// The user points show in the popup list's cells (name and the icon of the type) with the
// scroll bar beside them: its count is never below 7, and it follows the list as the cursor
// walks past the seventh row.
TEST_F(WholeMapUserPointTest, ThePopupListShowsThePointsAndTheScrollBarFollowsIt) {
    for (std::int32_t slot = 0; slot < 3; ++slot) point(1, slot)->kind = slot == 1 ? 27 : 5;
    GuiMainWholeMapMenu* m = onRegion();
    GuiMainWholeMap* map = m->map();
    GuiMainWholeMap::UserPointList* list = map->userPointList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(map->userPointScrollBar(), nullptr);
    EXPECT_EQ(list->count(), 3u);
    EXPECT_EQ(map->userPointScrollBar()->total, 7) << "at least seven rows for three points";
    auto* first = dynamic_cast<GuiMainUserDestPointListCell*>(list->cellAt(0));
    auto* second = dynamic_cast<GuiMainUserDestPointListCell*>(list->cellAt(1));
    auto* past = dynamic_cast<GuiMainUserDestPointListCell*>(list->cellAt(3));
    ASSERT_TRUE(first && second && past);
    EXPECT_STREQ(first->label()->value().text(), map->userList().name(0));
    EXPECT_EQ(first->iconType(), 5);
    EXPECT_NE(first->icon(), nullptr);
    EXPECT_EQ(second->iconType(), 27);
    EXPECT_EQ(past->icon(), nullptr) << "a cell past the points is empty";
    EXPECT_STREQ(past->label()->value().text(), "");
    // The row table keeps a row per point without components of its own.
    ASSERT_EQ(map->rowCount(), 4);
    EXPECT_EQ(map->row(2).icon, nullptr);
    float x = 0.0f, y = 0.0f, y0 = 0.0f;
    m->onNextRow();
    ASSERT_TRUE(map->rowPosition(1, &x, &y0));
    m->onNextRow();
    ASSERT_TRUE(map->rowPosition(2, &x, &y));
    EXPECT_FLOAT_EQ(y - y0, 28.0f) << "the finger steps a cell";
    EXPECT_EQ(list->cursor, 1u);
    EXPECT_TRUE(list->highlight);
    delete m;

    for (std::int32_t slot = 3; slot < 10; ++slot) point(1, slot)->kind = 2;
    m = onRegion();
    map = m->map();
    list = map->userPointList();
    EXPECT_EQ(map->userPointScrollBar()->total, 10);
    for (int i = 0; i < 8; ++i) m->onNextRow();
    EXPECT_EQ(list->cursor, 7u);
    for (int i = 0; i < 20; ++i) map->update(50.0f);
    EXPECT_EQ(list->top, 1u) << "the eighth point scrolled the list by a row";
    EXPECT_EQ(map->userPointScrollBar()->itemPosition, 1);
    for (int i = 0; i < 8; ++i) m->onPreviousRow();  // row 0: the list back at the top
    for (int i = 0; i < 20; ++i) map->update(50.0f);
    EXPECT_EQ(map->selectedRow(), 0);
    EXPECT_EQ(list->cursor, 0u);
    EXPECT_EQ(list->top, 0u);
    EXPECT_EQ(map->userPointScrollBar()->itemPosition, 0);
    EXPECT_FALSE(list->highlight);
    delete m;
    for (std::int32_t slot = 0; slot < 10; ++slot) GuiDestPointManager::instance()->resetUserPoint(1, slot);
}

TEST_F(WholeMapUserPointTest, ANewPointIsPlacedTypedAndShownOnTheFieldMap) {
    GuiMainWholeMapMenu* m = onRegion();
    ASSERT_EQ(m->map()->findFreeUserSlot(), 0);
    const GuiProduct::Vector centre = m->map()->getCentreWorldPosition();
    m->onConfirm();
    GuiDestPoint* p = point(1, 0);
    EXPECT_EQ(p->kind, 30);
    EXPECT_FLOAT_EQ(p->position.x, centre.x);
    EXPECT_FLOAT_EQ(p->position.z, centre.z);
    ASSERT_NE(placing(m), nullptr);
    EXPECT_EQ(placing(m)->mode(), 0);
    EXPECT_TRUE(played("menu_kettei2"));
    settle(m);
    // Confirm the place: the icon window opens; its cursor on choice 3 types the point 29.
    placing(m)->onConfirm();
    settle(m);
    ASSERT_EQ(m->windowKind(), 2);
    m->onChoiceMoved(3);
    EXPECT_EQ(p->kind, 29);
    ASSERT_GE(p->icon, 0);
    EXPECT_EQ(manager->getNaviMap()->icon(p->icon)->type, 29);
    // Cancel the icon window: back to placing the same point.
    m->onChoiceCancelled();
    ASSERT_NE(placing(m), nullptr);
    EXPECT_EQ(placing(m)->point(), 10);
    settle(m);
    placing(m)->onConfirm();
    settle(m);
    m->onChoiceDecided(1);
    EXPECT_EQ(p->kind, 5);
    settle(m);
    EXPECT_EQ(m->map()->rowCount(), 2);
    EXPECT_EQ(m->map()->rowSlot(1), 0);
    // The world map closed: the field's map keeps the point of the player's layer only.
    delete m;
    frame();
    EXPECT_EQ(p->icon, -1);  // the player's layer is 0 here
    GuiDestPointManager::instance()->resetUserPoint(1, 0);
}

TEST_F(WholeMapUserPointTest, CancellingAMoveRestoresTheStartExactly) {
    GuiDestPoint* p = point(1, 2);
    p->kind = 27;
    p->position.x = 3.25f;
    p->position.y = 0.0f;
    p->position.z = -7.5f;
    GuiMainWholeMapMenu* m = onRegion();
    m->onNextRow();  // the point's row
    ASSERT_EQ(m->map()->rowSlot(1), 2);
    m->onConfirm();
    EXPECT_EQ(m->windowKind(), 1);
    EXPECT_EQ(m->chosenSlot(), 2);
    m->onChoiceDecided(1);  // move
    ASSERT_NE(placing(m), nullptr);
    settle(m, 8);  // past the delay: the point follows the centre
    m->map()->scrollView(1.0f, 1.0f);
    placing(m)->placeNow();
    EXPECT_NE(p->position.x, 3.25f);
    placing(m)->onCancel();
    settle(m);
    EXPECT_EQ(m->placingScreen(), -1);
    EXPECT_EQ(p->position.x, 3.25f);
    EXPECT_EQ(p->position.z, -7.5f);
    EXPECT_EQ(m->windowKind(), 1);  // the command window again
    // Delete from the command window.
    m->onChoiceDecided(2);
    EXPECT_FALSE(p->isUsed());
    EXPECT_EQ(m->chosenSlot(), -1);
    delete m;
}

TEST_F(WholeMapUserPointTest, AnIconOfAnEarlierFieldMapIsNeverTouched) {
    naviMap(128.0f);
    GuiDestPointManager* points = GuiDestPointManager::instance();
    GuiDestPoint* p = point(4, 1);
    p->kind = 24;
    points->showUserPoint(4, 1);
    ASSERT_GE(p->icon, 0);
    // The field's map is made anew: a different icon may stand in the old id.
    manager->destroyNaviMap();
    frame();
    GuiNaviMap* fresh = naviMap(64.0f);
    const std::int32_t stranger = fresh->createIcon(24, 0, 0, "stranger");
    points->hideUserPoint(4, 1);
    EXPECT_NE(fresh->icon(stranger), nullptr);
    EXPECT_EQ(fresh->icon(stranger)->type, 24);
    points->showUserPoint(4, 1);
    EXPECT_NE(p->icon, stranger);
    EXPECT_NE(fresh->icon(stranger), nullptr);
    points->resetUserPoint(4, 1);
    EXPECT_NE(fresh->icon(stranger), nullptr);
}

TEST(WholeMapUserPointNames, DefaultNameAndFullList) {
    char out[64];
    GuiMainUserDestPointListImpl::displayName("", 5, "Mark", 0, out);
    EXPECT_STREQ(out, "Mark  1");
    GuiMainUserDestPointListImpl::displayName("Camp", 5, "Mark", 9, out);
    EXPECT_STREQ(out, "Camp");
    GuiMainUserDestPointListImpl::displayName("Camp", -1, "Mark", 9, out);
    EXPECT_STREQ(out, "Mark 10");
    GuiMainUserDestPointListImpl list;
    for (int i = 0; i < 12; ++i) list.append("x", i, i);
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(list.slot(9), 9);
    EXPECT_EQ(list.slot(10), -1);
}

}  // namespace
}  // namespace vireo::gui::test
