// The navigation map's territory warning (its tint steps, effect and sound), its own tilted
// projection, the icons drawn under the overlay tiles, the background icons' unmask test, and
// the GUI manager's mission icons standing on their own layer, over writer-made "gr_navimap"
// and "gr_naviicon".
#include "../../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <writers/GuiResourceWriter.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo::gui::test::gui_navi_map_warning_test {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

void addWarningPiece(grw::Resource& r, std::int32_t id, std::int32_t partId) {
    r.components.push_back(guiNode(1, id, -1));
    r.components.push_back(guiPrimitive(100000 + id, id, partId));
    r.parts.push_back(guiImagePart(partId, 8, 8));
}

std::vector<std::uint8_t> warningMainBytes() {
    grw::Resource r;
    for (std::int32_t id : {0, 1, 22, 24, 46, 138, 267}) addWarningPiece(r, id, 50000 + id);
    return grw::writeResource(r).bytes;
}

std::vector<std::uint8_t> warningIconBytes() {
    grw::Resource r;
    for (std::int32_t id : {1, 9, 64, 73, 92, 101, 113, 169, 173}) addWarningPiece(r, id, 60000 + id);
    return grw::writeResource(r).bytes;
}

// The field's answers of the unmask test.
class WarningField : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return true; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    bool isWholeMapRevealed() override { return revealed; }
    std::int32_t entityMapBox(std::int32_t entity) override { return entity == 42 ? 5 : -1; }
    std::int32_t mapLayerCount() override { return 2; }
    bool revealed = false;
};

class GuiNaviMapWarningTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_navimap", warningMainBytes()},
                                        {"gr_naviicon", warningIconBytes()}});
        GuiSystemWindowTest::SetUp();
        frame_ = new GuiInterface();
        frame_->fieldInterfaceB = &field_;
        setGuiManager(manager);
        db::DatabasePartyManager::createInstance();
        db::setCurrentZoneId(100);
        effect::testing::takePlayedEffects();
        effect::testing::setStandInHandles(true);
        api::createNaviMap();
        map_ = manager->getNaviMap();
        ASSERT_NE(map_, nullptr);
    }
    void TearDown() override {
        api::destroyNaviMap();
        effect::testing::setStandInHandles(false);
        effect::testing::takePlayedEffects();
        db::DatabasePartyManager::destroyInstance();
        frame_->fieldInterfaceB = nullptr;
        setGuiManager(frame_->getManager());
        delete frame_;
        frame_ = nullptr;
        setGuiManager(manager);
        GuiSystemWindowTest::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static bool hidden(const GuiActionObject* o) { return o == nullptr || (o->flags & kObjectHidden) != 0; }
    static Matrix44 at(float x, float z) {
        Matrix44 m;
        m.setIdentity();
        m[3] = Vector(x, 0.0f, z, 1.0f);
        return m;
    }
    static std::int32_t warningEffects(const std::vector<effect::EffectCreateInfo>& played) {
        std::int32_t n = 0;
        for (const effect::EffectCreateInfo& e : played)
            n += e.resourceName == FixedName::fromText("m_renawabari_01") && e.category == 7;
        return n;
    }
    WarningField field_;
    GuiInterface* frame_ = nullptr;
    GuiNaviMap* map_ = nullptr;
};

// The map's plate is dim until the field asks for the warning: then red (and back), each step
// once the tint has played; a closed map turns red without the effect.
TEST_F(GuiNaviMapWarningTest, TheWarningTintsThePlateRedAndBackStepByStep) {
    GuiActionObject* plate = map_->tilePanel();
    ASSERT_NE(plate, nullptr);
    map_->close(true);
    frames(2);
    ASSERT_FALSE(map_->isActive());
    EXPECT_TRUE(plate->isActionPlaying(GuiNaviMap::kActionDim) || plate->computedColor[0] < 160);
    EXPECT_EQ(map_->territoryStep(), 0);
    api::setNaviMapTerritoryWarning(1);
    EXPECT_EQ(api::getNaviMapTerritoryWarning(), 1);
    frame();
    EXPECT_EQ(map_->territoryStep(), 1);
    frame();
    EXPECT_EQ(map_->territoryStep(), 2);
    EXPECT_EQ(warningEffects(effect::testing::takePlayedEffects()), 0) << "closed: no effect";
    EXPECT_EQ(map_->territoryEffect(), -1);
    frames(4);
    EXPECT_EQ(map_->territoryStep(), 3);
    EXPECT_EQ(map_->territoryShown(), 1);
    // Red: the red track above the others.
    EXPECT_GT(plate->computedColor[0], plate->computedColor[1] + 60);
    api::setNaviMapTerritoryWarning(0);
    frames(6);
    EXPECT_EQ(map_->territoryStep(), 0);
    EXPECT_EQ(map_->territoryShown(), 0);
    EXPECT_TRUE(hidden(map_->iconRing()));
    EXPECT_EQ(plate->computedColor[0], plate->computedColor[1]) << "the dim grey again";
}

// On an open map the warning starts its effect once and its handle goes when the effect ends.
TEST_F(GuiNaviMapWarningTest, AnOpenMapPlaysTheWarningEffectOnce) {
    map_->open(true, false);
    frames(3);
    ASSERT_TRUE(map_->isActive());
    map_->setTerritoryRequest(1);
    frames(8);
    EXPECT_EQ(warningEffects(effect::testing::takePlayedEffects()), 1);
    const std::int32_t handle = map_->territoryEffect();
    EXPECT_GE(handle, 0);
    map_->setTerritoryRequest(0);
    frames(8);
    map_->setTerritoryRequest(1);
    frames(8);
    EXPECT_EQ(warningEffects(effect::testing::takePlayedEffects()), 0) << "the running effect is kept";
    map_->onEffectEnded(nullptr, handle);
    EXPECT_EQ(map_->territoryEffect(), -1);
}

// Untilted, the map's projection puts every point of the screen plane where the GUI's does;
// tilted, the map's middle stays where the GUI puts the shortened map's middle.
TEST(GuiNaviMapTilt, TheUntiltedProjectionAgreesWithTheGuisOnTheScreenPlane) {
    Matrix44 gui, tilted;
    util::makeGuiViewProjection(&gui);
    GuiNaviMap::tiltedViewProjection(0.0f, &tilted);
    for (const Vector& p : {Vector(1058.0f, 184.0f, 0.0f, 1.0f), Vector(930.0f, 56.0f, 0.0f, 1.0f),
                            Vector(0.0f, 0.0f, 0.0f, 1.0f), Vector(1280.0f, 720.0f, 0.0f, 1.0f)}) {
        Vector a, b;
        gui.transformVector(a, p);
        tilted.transformVector(b, p);
        EXPECT_NEAR(a.x / a.w, b.x / b.w, 1e-4f) << p.x << " " << p.y;
        EXPECT_NEAR(a.y / a.w, b.y / b.w, 1e-4f) << p.x << " " << p.y;
    }
    GuiNaviMap::tiltedViewProjection(60.0f, &tilted);
    const Vector middle(1058.0f, 184.0f - 0.5f * 0.5f * 304.0f, 0.0f, 1.0f);
    Vector a, b;
    gui.transformVector(a, middle);
    tilted.transformVector(b, middle);
    EXPECT_NEAR(a.x / a.w, b.x / b.w, 1e-4f);
    EXPECT_NEAR(a.y / a.w, b.y / b.w, 1e-4f);
}

TEST_F(GuiNaviMapWarningTest, TheTiltTurnsTheMapAboutTheScreensXAxis) {
    map_->tilt = 30.0f;
    frame();
    EXPECT_NEAR(map_->getRoot()->rotation.x, 30.0f * 3.14159265f / 180.0f, 1e-5f);
}

// The facade's option bit is the icon's place under the overlay tiles; the player's arrow keeps
// above them, and dropping the parts takes the icon out from under them.
TEST_F(GuiNaviMapWarningTest, TheOptionBitPutsAnIconUnderTheOverlayUntilItsPartsGo) {
    const std::int32_t player = map_->createIcon(0, 0, -1, nullptr);
    const std::int32_t place = map_->createIcon(9, 0, -1, nullptr);
    api::setNaviMapIconOptionBit(player, true);
    api::setNaviMapIconOptionBit(place, true);
    EXPECT_EQ(map_->icon(player)->option & GuiNaviMap::kOptionBit, 0);
    EXPECT_NE(map_->icon(place)->option & GuiNaviMap::kOptionBit, 0);
    map_->dropIconParts(place);
    EXPECT_EQ(map_->icon(place)->option & GuiNaviMap::kOptionBit, 0);
    EXPECT_FALSE(map_->hasIconParts(place));
    map_->buildIconParts(place);
    EXPECT_TRUE(map_->hasIconParts(place));
}

// A background object's icon stays masked until its box is explored on a layer of the zone or
// the whole map is revealed; a test of another box leaves it; type 24 is never masked.
TEST_F(GuiNaviMapWarningTest, BackgroundIconsStayMaskedUntilTheirBoxIsExplored) {
    const std::int32_t door = map_->createIcon(35, 0, -1, "bg_door_0042");
    const std::int32_t other = map_->createIcon(35, 0, -1, "bg_door_0007");
    const std::int32_t open = map_->createIcon(24, 0, -1, nullptr);
    map_->icon(open)->hideMask |= GuiNaviMap::kHideMasked;
    for (std::int32_t id : {door, other, open}) map_->placeIconByMatrix(id, at(1.0f, 1.0f), 0);
    EXPECT_NE(map_->icon(door)->hideMask & GuiNaviMap::kHideMasked, 0);
    EXPECT_NE(map_->icon(other)->hideMask & GuiNaviMap::kHideMasked, 0);
    EXPECT_EQ(map_->icon(open)->hideMask & GuiNaviMap::kHideMasked, 0);
    // Box 5 explored on layer 2.
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    std::uint8_t bits[128] = {};
    bits[0] = 1u << 5;
    party->setNaviMapPending(party->getOrAddNaviMapEntry(100, 2), bits);
    EXPECT_FALSE(map_->unmaskBackgroundIcon(door, 3)) << "another box's test";
    EXPECT_NE(map_->icon(door)->hideMask & GuiNaviMap::kHideMasked, 0);
    EXPECT_TRUE(map_->unmaskBackgroundIcon(door, 5));
    EXPECT_EQ(map_->icon(door)->hideMask & GuiNaviMap::kHideMasked, 0);
    EXPECT_FALSE(map_->unmaskBackgroundIcon(other));
    field_.revealed = true;
    EXPECT_TRUE(map_->unmaskBackgroundIcon(other));
    EXPECT_FALSE(map_->unmaskBackgroundIcon(open)) << "not a background icon";
}

// The manager's mission icons stand on the layer their entry names: on it they have their
// parts and the on-layer flag, elsewhere neither.
TEST_F(GuiNaviMapWarningTest, MissionIconsStandOnTheirEntrysLayer) {
    GuiManager::FieldMission near{1, "$m_quest_a", 1, {2.0f, 0.0f, 2.0f, 1.0f}};
    GuiManager::FieldMission far{1, "$m_quest_b", 2, {4.0f, 0.0f, 4.0f, 1.0f}};
    const std::int32_t a = api::createFieldMissionIcon(near);
    const std::int32_t b = api::createFieldMissionIcon(far);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(manager->getMissionIconLayer(0), 1);
    EXPECT_STREQ(manager->getMissionIconText(1), "$m_quest_b");
    map_->refreshPlaceNameIcons(1);
    EXPECT_NE(map_->icon(a)->displayFlags & GuiNaviMap::kDisplayOnLayer, 0);
    EXPECT_TRUE(map_->hasIconParts(a));
    EXPECT_EQ(map_->icon(b)->displayFlags & GuiNaviMap::kDisplayOnLayer, 0);
    EXPECT_FALSE(map_->hasIconParts(b));
    map_->refreshPlaceNameIcons(2);
    EXPECT_FALSE(map_->hasIconParts(a));
    EXPECT_TRUE(map_->hasIconParts(b));
    EXPECT_EQ(map_->icon(a)->style, -1) << "kind 1 keeps the ordinary form";
    api::destroyFieldMissionIcon(a);
    EXPECT_EQ(manager->getMissionIconLayer(0), -1);
}

}  // namespace vireo::gui::test::gui_navi_map_warning_test
