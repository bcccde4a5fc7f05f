// The navigation map over writer-made "gr_navimap" and "gr_naviicon": the icon parts by type,
// the tree in the top right corner, icons placed around the view centre and turned with the
// camera heading, the compass turning with it, the player arrow following the transform the
// game hands in, the place icons of writer-made "r_place_name" rows, the layer banner, the
// trail of footprints and the targets' arrows at the rim.
#include "../../GuiWindowResources.h"
#include "../../../db/DbSheetFixture.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiPlaceLabel.h>
#include <app/common/gui/product/map/GuiShutterLabel.h>

#include <writers/GuiResourceWriter.h>

#include <cmath>
#include <vector>

namespace vireo::gui::test::gui_navi_map_test {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

constexpr float kPi = 3.14159265f;

void addPiece(grw::Resource& r, std::int32_t id, std::int32_t partId) {
    r.components.push_back(guiNode(1, id, -1));
    r.components.push_back(guiPrimitive(100000 + id, id, partId));
    r.parts.push_back(guiImagePart(partId, 8, 8));
}

std::vector<std::uint8_t> mainBytes() {
    grw::Resource r;
    for (std::int32_t id : {0, 1, 22, 24, 46, 138, 267, 270}) addPiece(r, id, 50000 + id);
    return grw::writeResource(r).bytes;
}

std::vector<std::uint8_t> iconBytes() {
    grw::Resource r;
    for (std::int32_t id : {1, 9, 64, 73, 92, 101, 113, 143, 169, 173}) addPiece(r, id, 60000 + id);
    return grw::writeResource(r).bytes;
}

class GuiNaviMapTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package(
            {{"gr103", systemWindowBytes()}, {"gr_navimap", mainBytes()}, {"gr_naviicon", iconBytes()}});
        GuiSystemWindowTest::SetUp();
    }
    void TearDown() override {
        GuiNaviMap::setPlayerMatrixSource(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    GuiNaviMap* makeMap() {
        api::createNaviMap();
        return manager->getNaviMap();
    }
    static bool hidden(const GuiActionObject* o) { return o == nullptr || (o->flags & kObjectHidden) != 0; }
    static Matrix44 at(float x, float z) {
        Matrix44 m;
        m.setIdentity();
        m[3] = Vector(x, 0.0f, z, 1.0f);
        return m;
    }
};

TEST(GuiNaviMapIconParts, EachTypeBuildsItsPartsAndSomeStartHidden) {
    struct Case {
        std::int32_t type, style, parts;
        bool hidden;
    } cases[] = {{0, 0, 1, false},   {3, 0, 169, true},   {3, -1, 73, false},  {16, 2, 173, true},
                 {16, -1, 113, false}, {2, 0, 64, false},  {9, 0, 64, false},   {27, 0, 43, false},
                 {30, 0, 113, false}, {31, 3, -1, false},  {35, 0, -1, false},  {-1, 0, -1, false}};
    for (const Case& c : cases) {
        bool hidden = !c.hidden;
        EXPECT_EQ(GuiNaviMap::iconParts(c.type, c.style, &hidden), c.parts) << c.type << " " << c.style;
        EXPECT_EQ(hidden, c.hidden) << c.type << " " << c.style;
    }
}

// 160 icons at most: the next is refused with the count as it stands, which no refusal raises;
// a freed id is the next one taken, and freeing an id past the pool or an empty slot changes
// nothing.
TEST_F(GuiNaviMapTest, TheIconPoolHolds160AndGivesAFreedIdAgain) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    for (std::int32_t i = 0; i < GuiNaviMap::kIconCount; ++i) ASSERT_EQ(map->createIcon(9, 0, -1, nullptr), i);
    EXPECT_EQ(map->iconCount(), 160);
    reports();
    EXPECT_EQ(map->createIcon(9, 0, -1, nullptr), -1);
    EXPECT_EQ(map->createIcon(1, 0, -1, nullptr), -1);
    EXPECT_EQ(map->iconCount(), 160) << "a refused icon takes no place";
    EXPECT_NE(reports().find("type 1 (current 160 / max 160)"), std::string::npos);
    map->destroyIcon(37);
    EXPECT_EQ(map->iconCount(), 159);
    map->destroyIcon(37);
    map->destroyIcon(GuiNaviMap::kIconCount);
    map->destroyIcon(-1);
    EXPECT_EQ(map->iconCount(), 159);
    EXPECT_EQ(map->createIcon(9, 0, -1, nullptr), 37);
    EXPECT_EQ(map->iconCount(), 160);
    api::destroyNaviMap();
}

// A background object's icon carries its entity number in the last four characters of its
// name, read within the name's 16 bytes; a short name or other than digits there leaves the
// number as it was.
TEST(GuiNaviMapEntityNames, TheLastFourDigitsOfANameAreItsEntityNumber) {
    struct Case {
        const char* name;
        bool ok;
        std::int16_t number;
    } cases[] = {{"door_0042", true, 42},        {"rotblock9999", true, 9999}, {"0123", false, -7},
                 {"gate", false, -7},             {"door_00x2", false, -7},     {"", false, -7},
                 // A longer text is its first 16 bytes.
                 {"abcdefghijkl0815xyz", true, 815}, {"abcdefghijk0815xyz", false, -7},
                 {"abcdefghijkl1234", true, 1234}};
    for (const Case& c : cases) {
        std::int16_t number = -7;
        EXPECT_EQ(GuiNaviMap::parseEntityNumber(c.name, &number), c.ok) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
    std::int16_t number = -7;
    EXPECT_FALSE(GuiNaviMap::parseEntityNumber(nullptr, &number));
}

TEST_F(GuiNaviMapTest, TheMapSitsTopRightAndItsIconsHangInTheTurningLayer) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getRoot(), nullptr);
    EXPECT_FLOAT_EQ(map->getRoot()->position.x, 1058.0f);
    EXPECT_FLOAT_EQ(map->getRoot()->position.y, 184.0f);
    ASSERT_NE(map->compass(), nullptr);
    EXPECT_NE(map->compass()->getFirstChild(), nullptr) << "the compass ring 24";
    const std::int32_t player = api::createNaviMapIcon(0, nullptr);
    const std::int32_t target = api::createNaviMapIcon(3, nullptr);  // style -1: the shown form
    ASSERT_GE(player, 0);
    ASSERT_GE(target, 0);
    ASSERT_NE(map->iconComponent(player), nullptr);
    EXPECT_EQ(map->iconComponent(player)->getParent(), map->iconLayer());
    EXPECT_EQ(map->iconComponent(target)->partsId, 73);
    EXPECT_FALSE(hidden(map->iconComponent(target)));
    // The creator's value and the name's entity number stay with the icon; a numbered icon of
    // style 0 builds nothing.
    const std::int32_t door = map->createIcon(35, 7, -1, "door_0042");
    ASSERT_NE(map->icon(door), nullptr);
    EXPECT_EQ(map->icon(door)->value, 7);
    EXPECT_EQ(map->icon(door)->entityNumber, 42);
    map->destroyIcon(door);
    const std::int32_t numbered = map->createIcon(GuiNaviMap::kNumberedType, 0, 0, nullptr);
    EXPECT_EQ(map->icon(numbered)->entityNumber, -1);
    EXPECT_EQ(map->iconComponent(numbered), nullptr);
    map->destroyIcon(numbered);
    const std::int32_t mission = map->createIcon(16, 0, 0, nullptr);  // style 0: built hidden
    ASSERT_NE(map->iconComponent(mission), nullptr);
    EXPECT_EQ(map->iconComponent(mission)->partsId, 173);
    EXPECT_TRUE(hidden(map->iconComponent(mission)));
    map->destroyIcon(mission);
    // A type without parts in the icon resource keeps its slot and draws nothing.
    const std::int32_t place = api::createNaviMapIcon(23, nullptr);
    ASSERT_GE(place, 0);
    EXPECT_EQ(map->iconComponent(place), nullptr);
    api::destroyNaviMapIcon(target);
    EXPECT_EQ(map->iconComponent(target), nullptr);
    std::int32_t children = 0, footprints = 0;
    for (GuiActionObject* c = map->iconLayer()->getFirstChild(); c; c = c->getNextSibling()) {
        bool mark = false;
        for (std::int32_t k = 0; k < GuiNaviMap::kTrailCount; ++k) mark |= c == map->trailMark(k);
        footprints += mark ? 1 : 0;
        if (!mark && !dynamic_cast<GuiPlaceLabel*>(c) && !dynamic_cast<GuiShutterLabel*>(c)) ++children;
    }
    EXPECT_EQ(children, 1) << "only the player's arrow is left in the layer beside the labels and footprints";
    EXPECT_EQ(footprints, GuiNaviMap::kTrailCount) << "the footprints ride on the icon layer, under the icons";
    // The 32 place labels and the shutter label ride on the layer, hidden on the field's map.
    for (std::int32_t i = 0; i < GuiNaviMap::kPlaceLabelCount; ++i) {
        ASSERT_NE(map->placeLabel(i), nullptr);
        EXPECT_EQ(map->placeLabel(i)->getParent(), map->iconLayer());
        EXPECT_TRUE(hidden(map->placeLabel(i)));
    }
    ASSERT_NE(map->shutterLabel(), nullptr);
    EXPECT_TRUE(hidden(map->shutterLabel()));
    map->setPlaceLabel(0, "$pl_any", 3, Vector(1.0f, 2.0f, 0.0f, 1.0f));
    EXPECT_TRUE(hidden(map->placeLabel(0))) << "written outside the world map: not shown";
    api::destroyNaviMap();
    EXPECT_EQ(manager->getNaviMap(), nullptr);
}

TEST_F(GuiNaviMapTest, IconsStandAroundThePlayerAsTheCameraLooksAndTheCompassTurnsWithIt) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    const std::int32_t player = api::createNaviMapIcon(0, nullptr);
    const std::int32_t near = api::createNaviMapIcon(9, nullptr);
    const std::int32_t far = api::createNaviMapIcon(1, nullptr);
    map->placeIconByMatrix(player, at(5.0f, 5.0f), 0);
    map->placeIconByMatrix(near, at(5.0f, 15.0f), 0);  // 10 units along world +z
    map->placeIconByMatrix(far, at(5.0f, 5.0f + 2.0f * map->visibleRadius()), 0);
    const float pixels = GuiNaviMap::kRimPixels / map->visibleRadius();
    struct Case {
        float heading, x, y;  // where the icon 10 units along +z stands on screen
    } cases[] = {{0.0f, 0.0f, -10.0f}, {kPi / 2.0f, -10.0f, 0.0f}, {kPi, 0.0f, 10.0f}, {-kPi / 2.0f, 10.0f, 0.0f}};
    for (const Case& c : cases) {
        map->setCameraHeading(c.heading);
        frame();
        const GuiActionObject* icon = map->iconComponent(near);
        EXPECT_NEAR(icon->position.x, c.x * pixels, 1e-3f) << c.heading;
        EXPECT_NEAR(icon->position.y, c.y * pixels, 1e-3f) << c.heading;
        EXPECT_FALSE(hidden(icon));
        EXPECT_TRUE(hidden(map->iconComponent(far))) << "beyond the visible radius";
        EXPECT_FLOAT_EQ(map->compass()->rotation.z, -c.heading);
        // The player faces world +z: on screen the arrow turns against the camera.
        EXPECT_FLOAT_EQ(map->iconComponent(player)->rotation.z, -c.heading);
        EXPECT_NEAR(map->iconComponent(player)->position.x, 0.0f, 1e-4f);
        EXPECT_NEAR(map->iconComponent(player)->position.y, 0.0f, 1e-4f);
    }
    // A hidden icon stays hidden wherever it stands.
    api::hideNaviMapIcon(near);
    frame();
    EXPECT_TRUE(hidden(map->iconComponent(near)));
}

// Kept north up (configuration switch 13), the map and its compass stand still whatever way
// the camera looks: north, world +z until the field names another, is up the plate; cleared,
// the map turns with the camera again.
TEST_F(GuiNaviMapTest, KeptNorthUpTheMapIgnoresTheCameraHeading) {
    const bool madeConfig = db::DatabaseConfig::instance() == nullptr;
    if (madeConfig) db::DatabaseConfig::createInstance();
    db::setConfigFlag(GuiNaviMap::kNorthUpFlag, 1);
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    map->open(true, false);
    const std::int32_t player = api::createNaviMapIcon(0, nullptr);
    const std::int32_t north = api::createNaviMapIcon(9, nullptr);
    const std::int32_t target = api::createNaviMapIcon(3, nullptr);
    map->placeIconByMatrix(player, at(0.0f, 0.0f), 0);
    map->placeIconByMatrix(north, at(0.0f, 10.0f), 0);
    map->placeIconByMatrix(target, at(2.0f * map->visibleRadius(), 0.0f), 0);  // due east, off the plate
    const float pixels = GuiNaviMap::kRimPixels / map->visibleRadius();
    for (const float heading : {0.0f, kPi / 2.0f, kPi, -kPi / 3.0f}) {
        map->setCameraHeading(heading);
        frame();
        EXPECT_FLOAT_EQ(map->mapRotation(), 0.0f) << heading;
        EXPECT_NEAR(map->iconComponent(north)->position.x, 0.0f, 1e-3f) << heading;
        EXPECT_NEAR(map->iconComponent(north)->position.y, -10.0f * pixels, 1e-3f) << heading;
        EXPECT_FLOAT_EQ(map->compass()->rotation.z, 0.0f) << heading;
        // The east target's rim marker points right, a quarter turn from up.
        ASSERT_NE(map->targetMarker(target), nullptr);
        EXPECT_NEAR(map->targetMarker(target)->rotation.z, kPi / 2.0f, 1e-5f) << heading;
    }
    db::setConfigFlag(GuiNaviMap::kNorthUpFlag, 0);
    map->setCameraHeading(kPi / 2.0f);
    frame();
    EXPECT_FLOAT_EQ(map->mapRotation(), kPi / 2.0f);
    EXPECT_FLOAT_EQ(map->compass()->rotation.z, -kPi / 2.0f);
    EXPECT_NEAR(map->iconComponent(north)->position.x, -10.0f * pixels, 1e-3f) << "north now stands to the left";
    if (madeConfig) db::DatabaseConfig::destroyInstance();
}

bool playerAtTenTen(Matrix44* out) {
    out->setIdentity();
    (*out)[2] = Vector(1.0f, 0.0f, 0.0f, 0.0f);  // facing world +x
    (*out)[3] = Vector(10.0f, 0.0f, 10.0f, 1.0f);
    return true;
}

TEST_F(GuiNaviMapTest, ThePlayersArrowFollowsTheTransformTheGameHandsIn) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    const std::int32_t player = api::createNaviMapIcon(0, nullptr);
    const std::int32_t other = api::createNaviMapIcon(9, nullptr);
    map->placeIconByMatrix(other, at(10.0f, 12.0f), 0);
    frame();
    EXPECT_FLOAT_EQ(map->icon(player)->position.x, 0.0f) << "no source: the arrow stays put";
    GuiNaviMap::setPlayerMatrixSource(&playerAtTenTen);
    map->setCameraHeading(0.0f);
    frame();
    EXPECT_FLOAT_EQ(map->icon(player)->position.x, map->toMapPosition(Vector(10.0f, 0.0f, 10.0f, 1.0f)).x);
    EXPECT_FLOAT_EQ(map->icon(player)->position.y, map->toMapPosition(Vector(10.0f, 0.0f, 10.0f, 1.0f)).y);
    // The view centres on the arrow: the other icon, 2 units ahead, stands straight up.
    const float pixels = GuiNaviMap::kRimPixels / map->visibleRadius();
    EXPECT_NEAR(map->iconComponent(other)->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(map->iconComponent(other)->position.y, -2.0f * pixels, 1e-3f);
    // The centre a script sets is its own: the view leaves it alone.
    api::setNaviMapCenter(Vector(3.0f, 0.0f, 4.0f, 1.0f), 0);
    const Vector scripted = map->centre;
    frame();
    EXPECT_FLOAT_EQ(map->centre.x, scripted.x);
    EXPECT_FLOAT_EQ(map->centre.y, scripted.y);
    EXPECT_FLOAT_EQ(map->iconComponent(player)->rotation.z, kPi / 2.0f) << "facing +x, a quarter turn right";
}

// The main menu's hide and the photo camera's are kept apart: either keeps the map hidden and
// paused; the camera's also stops the map following the player.
TEST_F(GuiNaviMapTest, TheMenusHideAndThePhotoCamerasHideKeepEachOther) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    GuiActionObject* root = map->getRoot();
    ASSERT_NE(root, nullptr);
    struct Step {
        const char* what;
        int menu;    // -1 unchanged, else setVisible's argument
        int camera;  // -1 unchanged, else setCameraModeHidden's argument
        bool hidden;
    } steps[] = {{"menu hides", 0, -1, true},         {"camera hides too", -1, 1, true},
                 {"menu shows again", 1, -1, true},   {"camera shows again", -1, 0, false},
                 {"camera alone hides", -1, 1, true}, {"menu shows meanwhile", 1, -1, true},
                 {"camera shows", -1, 0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.menu >= 0) map->setVisible(s.menu != 0);
        if (s.camera >= 0) map->setCameraModeHidden(s.camera != 0);
        EXPECT_EQ(hidden(root), s.hidden);
        EXPECT_EQ((root->flags & kObjectPaused) != 0, s.hidden);
    }
    const std::int32_t player = api::createNaviMapIcon(0, nullptr);
    GuiNaviMap::setPlayerMatrixSource(&playerAtTenTen);
    map->setCameraModeHidden(true);
    frame();
    EXPECT_FLOAT_EQ(map->icon(player)->position.x, 0.0f) << "paused under the photo camera";
    map->setCameraModeHidden(false);
    frame();
    EXPECT_FLOAT_EQ(map->icon(player)->position.x, map->toMapPosition(Vector(10.0f, 0.0f, 10.0f, 1.0f)).x);
}

TEST(GuiNaviMapPlaceTypes, KindsAndTimetablesGiveTheirIconTypes) {
    const std::int32_t types[] = {-1, 23, 19, 21, 20, 22, 25, 26, 13, 7, 1, 8, 9, -1};
    for (std::int32_t kind = 0; kind < 14; ++kind) EXPECT_EQ(GuiNaviMap::placeKindType(kind), types[kind]) << kind;
    EXPECT_EQ(GuiNaviMap::placeKindType(-1), -1);
    // Open from 6:00 to 18:00 (ticks from midnight), closed before and after.
    const std::int64_t hour = 1080000000 / 24;
    const std::int64_t times[] = {6 * hour, 18 * hour};
    const std::int32_t values[] = {1, 0};
    struct Case {
        std::int64_t t;
        std::int32_t type;
    } cases[] = {{0, 28}, {6 * hour - 1, 28}, {6 * hour, 6}, {12 * hour, 6}, {18 * hour, 28}, {23 * hour, 28}};
    for (const Case& c : cases) EXPECT_EQ(GuiNaviMap::timetablePlaceType(times, values, 2, c.t), c.type) << c.t;
    EXPECT_EQ(GuiNaviMap::timetablePlaceType(times, values, 0, 0), 7) << "no timetable: the kind's own type";
}

// The place rows of the current zone's layer as the map makes their icons.
class GuiNaviMapPlacesTest : public GuiNaviMapTest {
protected:
    void SetUp() override {
        GuiNaviMapTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabasePartyManager::createInstance();
        db::setCurrentZoneId(100);
    }
    void TearDown() override {
        GuiNaviMapTest::TearDown();
        db::DatabasePartyManager::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
    }
    static db::test::Row place(const char* name, const char* kind, const char* map = "100", const char* layer = "1",
                               const char* x = "0", const char* z = "0") {
        return {name, {{"fX", x}, {"fY", z}, {"u16MapNo", map}, {"u8Layer", layer}, {"u8Category", kind}}};
    }
    std::int32_t typeOf(GuiNaviMap* map, const char* name) {
        GuiNaviMap::Icon* icon = map->icon(map->findPlaceIconByName(name));
        return icon ? icon->type : -1;
    }
};

TEST_F(GuiNaviMapPlacesTest, TheRowsOfTheZonesLayerBecomeIconsAndALayerChangeShowsTheBanner) {
    std::vector<db::test::Row> rows = {place("pl_square", "7", "100", "1", "6", "2"),
                                       place("pl_zero", "0"),
                                       place("pl_thirteen", "13"),
                                       place("pl_elsewhere", "1", "101"),
                                       place("pl_upstairs", "1", "100", "2"),
                                       place("pl_hidden", "1"),
                                       place("pl_locked", "1"),
                                       place("pl_unlocked", "10"),
                                       place("pl_timetable", "9")};
    rows[5].values["sCondition"] = "box_a";  // no map box is unmasked here
    rows[6].values["u6UnlockFlag"] = "5";
    rows[7].values["u6UnlockFlag"] = "6";
    rows[8].values["sSchedule"] = "tt_shop";  // no timetable object is active here
    db::test::addSheet("r_place_name", rows);
    db::setMenuUnlockBit(6, true);
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->layerBanner(), nullptr);
    EXPECT_TRUE(hidden(map->layerBanner()));
    EXPECT_TRUE(map->changeLayer(1));
    EXPECT_EQ(map->iconCount(), 2);
    EXPECT_EQ(typeOf(map, "pl_square"), 26);
    EXPECT_EQ(typeOf(map, "pl_unlocked"), 1);
    for (const char* none : {"pl_zero", "pl_thirteen", "pl_elsewhere", "pl_upstairs", "pl_hidden", "pl_locked",
                             "pl_timetable"})
        EXPECT_EQ(map->findPlaceIconByName(none), -1) << none;
    const GuiNaviMap::Icon* square = map->icon(map->findPlaceIconByName("pl_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_FLOAT_EQ(square->position.x, map->toMapPosition(Vector(6.0f, 0.0f, 2.0f, 1.0f)).x);
    EXPECT_FLOAT_EQ(square->position.y, map->toMapPosition(Vector(6.0f, 0.0f, 2.0f, 1.0f)).y);
    EXPECT_EQ(square->hideMask, 0) << "placed";
    ASSERT_NE(map->iconComponent(map->findPlaceIconByName("pl_square")), nullptr);
    EXPECT_EQ(map->iconComponent(map->findPlaceIconByName("pl_square"))->partsId, 143);
    // The banner stands for a second, then goes.
    EXPECT_FALSE(hidden(map->layerBanner()));
    EXPECT_EQ(map->bannerStep(), 1);
    frame(0.6f);
    EXPECT_FALSE(hidden(map->layerBanner()));
    frame(0.6f);
    EXPECT_TRUE(hidden(map->layerBanner()));
    EXPECT_EQ(map->bannerStep(), 0);
    // The same layer again changes nothing; another makes that layer's icons instead.
    const std::int32_t squareId = map->findPlaceIconByName("pl_square");
    EXPECT_FALSE(map->changeLayer(1));
    EXPECT_EQ(map->findPlaceIconByName("pl_square"), squareId);
    EXPECT_TRUE(hidden(map->layerBanner()));
    EXPECT_TRUE(map->changeLayer(2));
    EXPECT_EQ(map->iconCount(), 1);
    EXPECT_EQ(map->findPlaceIconByName("pl_square"), -1);
    EXPECT_EQ(typeOf(map, "pl_upstairs"), 23);
    EXPECT_FALSE(hidden(map->layerBanner()));
    // Mission icons changing make the places again on the next update, once.
    const std::int32_t other = map->createIcon(9, 0, -1, nullptr);
    map->refreshIcons();
    EXPECT_TRUE(map->placeIconsStale());
    frame();
    EXPECT_FALSE(map->placeIconsStale());
    EXPECT_EQ(map->iconCount(), 2);
    EXPECT_EQ(typeOf(map, "pl_upstairs"), 23);
    EXPECT_NE(map->icon(other), nullptr) << "other icons stay";
    api::destroyNaviMap();
}

// A layer brings the zone's navigation-map zoom for it; a layer without one (0, negative or
// no row) has the start zoom, and with it the reach of 29 map units.
TEST_F(GuiNaviMapPlacesTest, ALayerBringsItsZoomAndWithItTheMapsReach) {
    auto layer = [](const char* key, const char* zoom, int number) {
        return db::test::Row{key, {{"sNameId", std::string("$") + key}, {"u16Scene", "100"},
                                   {"u8Layer", std::to_string(number)}, {"fNavimapScale", zoom}}};
    };
    db::test::addSheet("r_map_layer", {layer("ml_a", "6", 1), layer("ml_b", "0", 2), layer("ml_c", "-2", 3)});
    db::buildMapLayerTable();
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    struct Case {
        std::int32_t layer;
        float zoom, reach;
    } cases[] = {{1, 6.0f, 14.5f}, {2, 3.0f, 29.0f}, {3, 3.0f, 29.0f}, {4, 3.0f, 29.0f}, {1, 6.0f, 14.5f}};
    for (const Case& c : cases) {
        EXPECT_TRUE(map->changeLayer(c.layer));
        EXPECT_FLOAT_EQ(map->zoom, c.zoom) << c.layer;
        EXPECT_FLOAT_EQ(map->visibleRadius(), c.reach) << c.layer;
    }
    db::testing::resetResidentDatasheets();
    db::buildMapLayerTable();
}

// A place a mission point names among its sub-destinations is covered by the sub-destination's
// icon standing on it: the place keeps its icon slot but draws nothing while the point lives,
// and shows again once the point is gone.
TEST_F(GuiNaviMapPlacesTest, AMissionsSubDestinationCoversThePlaceItStandsOn) {
    db::test::addSheet("r_place_name", {place("pl_gate", "7", "100", "1", "0", "-10"),
                                        place("pl_road", "10", "100", "1", "0", "-40"),
                                        place("pl_square", "7", "100", "1", "6", "2")});
    db::test::addSheet("r_destpoint", {{"dp_well",
                                        {{"sTextId", "$m_well"},
                                         {"sSubDestpoint1", "pl_gate"},
                                         {"sSubDestpoint2", "pl_road"},
                                         {"u8Priority", "1"}}}});
    GuiManager::setZoneStateSource([] { return 3; });
    GuiDestPointManager::setMarkerDisplaySource([] { return true; });
    effect::testing::setStandInHandles(true);
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->changeLayer(1));
    auto drawn = [&](const char* name) {
        const std::int32_t id = map->findPlaceIconByName(name);
        return id >= 0 && map->iconComponent(id) != nullptr;
    };
    for (const char* name : {"pl_gate", "pl_road", "pl_square"}) EXPECT_TRUE(drawn(name)) << name;
    GuiDestPointManager* points = GuiDestPointManager::instance();
    ASSERT_NE(points, nullptr);
    const std::int32_t n = points->allocate();
    points->getPoint(n)->setId(FixedName::fromText("dp_well"));
    points->getPoint(n)->show();
    points->update();
    ASSERT_GE(points->getPoint(n)->subIcons[1], 0);
    frame();  // the mission icons made the places stale
    EXPECT_FALSE(drawn("pl_gate"));
    EXPECT_FALSE(drawn("pl_road"));
    EXPECT_TRUE(drawn("pl_square"));
    EXPECT_GE(map->findPlaceIconByName("pl_gate"), 0) << "the place keeps its icon";
    points->remove(n);
    frame();
    for (const char* name : {"pl_gate", "pl_road", "pl_square"}) EXPECT_TRUE(drawn(name)) << name;
    effect::testing::setStandInHandles(false);
    GuiDestPointManager::setMarkerDisplaySource(nullptr);
    GuiManager::setZoneStateSource(nullptr);
}

TEST_F(GuiNaviMapPlacesTest, ALayerMakesAtMost32PlaceIcons) {
    std::vector<db::test::Row> rows;
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i) names.push_back("pl_" + std::to_string(i));
    for (int i = 0; i < 33; ++i) rows.push_back(place(names[i].c_str(), "1"));
    db::test::addSheet("r_place_name", rows);
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    map->changeLayer(1);
    EXPECT_EQ(map->iconCount(), GuiNaviMap::kPlaceCount);
    int found = 0;
    for (const std::string& name : names) found += map->findPlaceIconByName(name.c_str()) >= 0 ? 1 : 0;
    EXPECT_EQ(found, GuiNaviMap::kPlaceCount) << "the sheet's 33rd row makes none";
    api::destroyNaviMap();
}

Vector gWalker{0.0f, 0.0f, 0.0f, 1.0f};
bool walkerAt(Matrix44* out) {
    out->setIdentity();
    (*out)[3] = gWalker;
    return true;
}

// A footprint every time the player has gone more than 3 units from the last; 16 kept, the
// 17th over the oldest; the newest strongest, the next to be overwritten faintest.
TEST_F(GuiNaviMapTest, FootprintsFollowThePlayerAndTheOldestIsOverwritten) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    for (std::int32_t k = 0; k < GuiNaviMap::kTrailCount; ++k) {
        ASSERT_NE(map->trailMark(k), nullptr);
        EXPECT_TRUE(hidden(map->trailMark(k)));
    }
    api::createNaviMapIcon(0, nullptr);
    gWalker = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    GuiNaviMap::setPlayerMatrixSource(&walkerAt);
    frame();
    EXPECT_FALSE(map->isTrailMarkPlaced(0)) << "standing leaves nothing";
    // Steps of one unit: a mark at 4, 8, ... units.
    for (int step = 1; step <= 4 * 16; ++step) {
        gWalker.z = float(step);
        frame();
    }
    for (std::int32_t k = 0; k < GuiNaviMap::kTrailCount; ++k) EXPECT_TRUE(map->isTrailMarkPlaced(k)) << k;
    EXPECT_EQ(map->nextTrailMark(), 0);
    EXPECT_FLOAT_EQ(map->trailAge(15), 1.0f) << "the newest";
    EXPECT_FLOAT_EQ(map->trailAge(0), 0.0f) << "the next to be overwritten";
    EXPECT_EQ(map->trailMark(15)->baseColor[3], 255);
    EXPECT_EQ(map->trailMark(0)->baseColor[3], 0);
    // The marks far behind lie beyond the map's reach and are not drawn; the near ones are.
    EXPECT_TRUE(hidden(map->trailMark(0)));
    EXPECT_FALSE(hidden(map->trailMark(15)));
    for (int step = 65; step <= 68; ++step) {
        gWalker.z = float(step);
        frame();
    }
    EXPECT_EQ(map->nextTrailMark(), 1) << "the 17th took the oldest's place";
    EXPECT_FLOAT_EQ(map->trailAge(0), 1.0f);
    EXPECT_FLOAT_EQ(map->trailAge(1), 0.0f);
    EXPECT_FLOAT_EQ(map->trailAge(15), 14.0f / 15.0f);
    // The mark just left stands one step behind the player, straight down the screen.
    const float pixels = GuiNaviMap::kRimPixels / map->visibleRadius();
    map->setCameraHeading(0.0f);
    frame();
    EXPECT_NEAR(map->trailMark(0)->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(map->trailMark(0)->position.y, 0.0f, 1e-3f);
    EXPECT_NEAR(map->trailMark(15)->position.y, 4.0f * pixels, 1e-3f);
    api::destroyNaviMap();
}

// A target icon beyond the map's reach shows its marker at the rim, turned towards it; inside,
// the marker hides. Sixteen targets at most; a destroyed target takes its marker along.
TEST_F(GuiNaviMapTest, TargetsBeyondTheMapPointFromTheRim) {
    GuiNaviMap* map = makeMap();
    ASSERT_NE(map, nullptr);
    map->open(true, false);
    const std::int32_t player = api::createNaviMapIcon(0, nullptr);
    map->placeIconByMatrix(player, at(0.0f, 0.0f), 0);
    const std::int32_t target = api::createNaviMapIcon(3, nullptr);
    ASSERT_NE(map->targetMarker(target), nullptr);
    EXPECT_EQ(map->targetMarker(target)->partsId, 267);
    const float far = 2.0f * map->visibleRadius();
    struct Case {
        float x, z, heading;
        bool shown;
        float rotation;
    } cases[] = {{0.0f, far, 0.0f, true, 0.0f},           {far, 0.0f, 0.0f, true, kPi / 2.0f},
                 {0.0f, -far, 0.0f, true, kPi},           {0.0f, far, kPi / 2.0f, true, -kPi / 2.0f},
                 {0.0f, 10.0f, 0.0f, false, 0.0f}};
    for (const Case& c : cases) {
        map->placeIconByMatrix(target, at(c.x, c.z), 0);
        map->setCameraHeading(c.heading);
        frame();
        GuiActionObject* marker = map->targetMarker(target);
        EXPECT_EQ(!hidden(marker), c.shown) << c.x << " " << c.z;
        if (c.shown) {
            EXPECT_NEAR(marker->rotation.z, c.rotation, 1e-5f) << c.x << " " << c.z << " " << c.heading;
        }
    }
    // The list is full at 16: a 17th target gets no marker; freeing one makes room.
    std::vector<std::int32_t> more;
    for (int i = 0; i < 15; ++i) more.push_back(map->createIcon(3, 0, -1, nullptr));
    EXPECT_EQ(map->targets().count(), 16);
    const std::int32_t extra = map->createIcon(3, 0, -1, nullptr);
    EXPECT_EQ(map->targetMarker(extra), nullptr);
    EXPECT_FALSE(map->targets().isTarget(extra));
    map->destroyIcon(more[3]);
    EXPECT_EQ(map->targets().count(), 15);
    EXPECT_EQ(map->targetMarker(more[3]), nullptr);
    const std::int32_t again = map->createIcon(3, 0, -1, nullptr);
    EXPECT_NE(map->targetMarker(again), nullptr);
    // A pin the player placed is a user target with its own marker.
    map->destroyIcon(again);
    const std::int32_t pin = map->createIcon(30, 0, -1, nullptr);
    ASSERT_TRUE(map->targets().addUserTarget(pin));
    ASSERT_NE(map->targetMarker(pin), nullptr);
    EXPECT_EQ(map->targetMarker(pin)->partsId, 270);
    EXPECT_EQ(map->targets().targetType(pin), 30);
    api::destroyNaviMap();
}

}  // namespace vireo::gui::test::gui_navi_map_test
