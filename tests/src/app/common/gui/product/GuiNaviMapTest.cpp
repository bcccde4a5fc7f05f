// The navigation map over writer-made "gr_navimap" and "gr_naviicon": the icon parts by type,
// the tree in the top right corner, icons placed around the view centre and turned with the
// camera heading, the compass turning with it, and the player arrow following the transform
// the game hands in.
#include "../GuiWindowResources.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/product/GuiNaviMap.h>

#include <writers/GuiResourceWriter.h>

#include <cmath>
#include <vector>

namespace vireo::gui::test {
namespace {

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
    for (std::int32_t id : {1, 9, 64, 73, 92, 101, 113, 169, 173}) addPiece(r, id, 60000 + id);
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
    std::int32_t children = 0;
    for (GuiActionObject* c = map->iconLayer()->getFirstChild(); c; c = c->getNextSibling()) ++children;
    EXPECT_EQ(children, 1) << "only the player's arrow is left in the layer";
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

}  // namespace
}  // namespace vireo::gui::test
