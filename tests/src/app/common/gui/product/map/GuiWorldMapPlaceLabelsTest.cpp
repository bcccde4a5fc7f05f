// The place labels the world map writes on the rented navigation map, from "r_place_name"
// rows and "r_mpinf_grp" groups written by vireo-pack's sheet writer: which rows become
// labels (categories, reveal conditions along group chains, unlock flags, opening hours), where
// they stand and how big, the shutter label's frames, and the labels gone when the map is
// given back. The field's answers come from a double.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/map/GuiMainWholeMap.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiPlaceLabel.h>
#include <app/common/gui/product/map/GuiShutterLabel.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "WorldMapRows.h"

namespace vireo::gui::test {
namespace {

using db::test::Row;
using Vector = GuiActionObject::Vector;

class FieldDouble final : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    bool isMapBlockExplored(const char* block16, std::int32_t map, std::int32_t layer) override {
        asked.push_back(block16);
        return explored.count(std::to_string(map) + ":" + std::to_string(layer) + ":" + block16) != 0;
    }
    bool shutterSchedule(const char* name16, std::int32_t* slots5, std::int32_t max, std::int32_t* count) override {
        auto it = schedules.find(name16);
        if (it == schedules.end()) return false;
        const std::int32_t n = std::min<std::int32_t>(std::int32_t(it->second.size()), max);
        for (std::int32_t i = 0; i < n; ++i) std::memcpy(slots5 + 5 * i, &it->second[i], sizeof(wholemap::OpeningSlot));
        *count = n;
        return true;
    }
    std::int32_t worldClockMinuteOfDay() override { return minute; }
    std::set<std::string> explored;  // "map:layer:block"
    std::vector<std::string> asked;
    std::map<std::string, std::vector<wholemap::OpeningSlot>> schedules;
    std::int32_t minute = 0;
};

Row place(const char* name, int category, const char* condition = "", int layer = 1, float x = 0.0f, float z = 0.0f) {
    return {name,
            {{"fX", std::to_string(x)},
             {"fY", std::to_string(z)},
             {"sTextId", std::string("$") + name},
             {"sCondition", condition},
             {"u16MapNo", "100"},
             {"u8Layer", std::to_string(layer)},
             {"u8Category", std::to_string(category)}}};
}

Row group(const char* name, std::vector<const char*> blocks, const char* next = "") {
    Row row{name, {}};
    for (std::size_t i = 0; i < blocks.size(); ++i) row.values["s8Block" + std::to_string(i)] = blocks[i];
    if (next[0]) row.values["s8NextGroup"] = next;
    return row;
}

class WorldMapPlaceLabelsTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["system"] = package({{"gr103", systemWindowBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        db::setCurrentZoneId(100);
        db::test::addSheet("r_map_layer", {layerRow("ml_top", "", 0), layerRow("ml_town", "ml_top", 1)});
        db::buildMapLayerTable();
        db::test::addSheet("r_mpinf_grp", {group("grp_a", {"mb_1", "mb_2"}, "grp_b"), group("grp_b", {"mb_3"}),
                                           group("grp_dark", {"mb_9"})});
        interface = new GuiInterface();
        interface->onInitialize();
        interface->fieldInterfaceB = &field;
        manager = interface->getManager();
    }
    void TearDown() override {
        interface->onTerminate();
        delete interface;
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        db::buildMapLayerTable();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    // The field's map on layer 1 with the player in the middle, and the world map over it.
    GuiNaviMap* naviMap() {
        manager->createNaviMap();
        GuiNaviMap* map = manager->getNaviMap();
        map->size = 128.0f;
        map->placeIcon(map->createIcon(0, 0, 0, "player"), Vector(64.0f, 64.0f, 0.0f, 1.0f));
        map->changeLayer(1);
        return map;
    }
    std::vector<std::string> labelTexts(GuiNaviMap* map) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < GuiNaviMap::kPlaceLabelCount; ++i) {
            GuiPlaceLabel* label = map->placeLabel(i);
            if (label && (label->flags & kObjectHidden) == 0) out.push_back(label->text());
        }
        return out;
    }
    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    FieldDouble field;
};

// Names (category 0) and the categories 9-12 are written; a condition is revealed once a
// block of its group chain is explored on the zone's layer; locked places wait for their flag;
// a schedule place shows its hours, one that gives none uses no label.
TEST_F(WorldMapPlaceLabelsTest, TheLayersPlacesBecomeLabelsByTheirRules) {
    std::vector<Row> rows = {place("pl_name", 0, "", 1, 10.0f, -20.0f),
                             place("pl_shop", 7),
                             place("pl_closed", 9),
                             place("pl_inn", 9),
                             place("pl_revealed", 0, "grp_a"),
                             place("pl_dark", 0, "grp_dark"),
                             place("pl_block", 10, "mb_single"),
                             place("pl_upstairs", 0, "", 2),
                             place("pl_locked", 11),
                             place("pl_thirteen", 13)};
    rows[2].values["sSchedule"] = "sch_off";
    rows[3].values["sSchedule"] = "sch_inn";
    rows[8].values["u6UnlockFlag"] = "5";
    db::test::addSheet("r_place_name", rows);
    field.explored = {"100:1:mb_3", "100:1:mb_single", "100:2:mb_9"};
    field.schedules["sch_inn"] = {wholemap::OpeningSlot{22, 0, 2, 0, 0}};
    field.minute = 23 * 60 + 30;
    GuiNaviMap* navi = naviMap();
    auto* world = new GuiMainWholeMap(nullptr);
    world->attachNaviMap();
    ASSERT_EQ(world->shownLayer(), 1);
    const std::string hours = "\xf9\x45" "22:00-02:00" "\xf9\x40";
    // The sheet's rows in its order (by name).
    EXPECT_EQ(labelTexts(navi), (std::vector<std::string>{"$pl_block", hours, "$pl_name", "$pl_revealed"}));
    EXPECT_EQ(world->openingHoursLabels(), 0x2u) << "label 1 holds the hours";
    // Each label stands on its place in the world map's local space, at its screen size.
    const Vector at = navi->mapToLocal(navi->toMapPosition(Vector(10.0f, 0.0f, -20.0f, 1.0f)));
    world->update(0.0f);
    EXPECT_FLOAT_EQ(navi->placeLabel(2)->position.x, at.x);
    EXPECT_FLOAT_EQ(navi->placeLabel(2)->position.y, at.y);
    EXPECT_FLOAT_EQ(navi->placeLabel(2)->scaleX, 1.0f / world->zoom());
    // The shutter label stays hidden on the world map.
    EXPECT_NE(navi->shutterLabel()->flags & kObjectHidden, 0u);
    // Given back, the field's map shows none of them.
    delete world;
    EXPECT_TRUE(labelTexts(navi).empty());
}

// "menu_full_open" reveals every condition and passes every flag.
TEST_F(WorldMapPlaceLabelsTest, TheFullOpenSwitchRevealsAndUnlocksEveryPlace) {
    std::vector<Row> rows = {place("pl_dark", 0, "grp_dark"), place("pl_locked", 12)};
    rows[1].values["u6UnlockFlag"] = "7";
    db::test::addSheet("r_place_name", rows);
    manager->setMenuFullOpenForTest(true);
    GuiNaviMap* navi = naviMap();
    auto* world = new GuiMainWholeMap(nullptr);
    world->attachNaviMap();
    EXPECT_EQ(labelTexts(navi), (std::vector<std::string>{"$pl_dark", "$pl_locked"}));
    EXPECT_TRUE(field.asked.empty()) << "nothing to ask the field";
    delete world;
}

// At most 32 labels; the rows after the 32nd are not written.
TEST_F(WorldMapPlaceLabelsTest, ThirtyTwoLabelsAtMost) {
    std::vector<Row> rows;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("pl_" + std::to_string(i));
    for (const std::string& n : names) rows.push_back(place(n.c_str(), 0));
    db::test::addSheet("r_place_name", rows);
    GuiNaviMap* navi = naviMap();
    auto* world = new GuiMainWholeMap(nullptr);
    world->attachNaviMap();
    const std::vector<std::string> texts = labelTexts(navi);
    ASSERT_EQ(texts.size(), std::size_t(GuiNaviMap::kPlaceLabelCount));
    std::sort(names.begin(), names.end());  // the sheet's order
    EXPECT_EQ(texts.back(), "$" + names[31]);
    delete world;
}

// The field's map takes the same reveal rule for its place icons: a place whose group chain
// holds an explored block has its icon.
TEST_F(WorldMapPlaceLabelsTest, TheFieldMapsPlaceIconsFollowTheSameRevealRule) {
    db::test::addSheet("r_place_name", {place("pl_seen", 7, "grp_a"), place("pl_unseen", 7, "grp_dark")});
    field.explored = {"100:1:mb_2"};
    GuiNaviMap* navi = naviMap();
    EXPECT_GE(navi->findPlaceIconByName("pl_seen"), 0);
    EXPECT_EQ(navi->findPlaceIconByName("pl_unseen"), -1);
    EXPECT_EQ(field.asked, (std::vector<std::string>{"mb_1", "mb_2", "mb_9"}));
}

// A block explored while the map is up reaches it through the map-screen refresh: the next
// update makes the layer's place icons again, once.
TEST_F(WorldMapPlaceLabelsTest, AMapScreenRefreshMakesTheFieldMapsPlacesAgain) {
    db::test::addSheet("r_place_name", {place("pl_seen", 7, "mb_1")});
    GuiNaviMap* navi = naviMap();
    navi->update(0.0f);
    EXPECT_EQ(navi->findPlaceIconByName("pl_seen"), -1);
    field.explored = {"100:1:mb_1"};
    navi->update(0.0f);
    EXPECT_EQ(navi->findPlaceIconByName("pl_seen"), -1) << "nothing told the map";
    manager->refreshMapScreen();
    field.asked.clear();
    navi->update(0.0f);
    EXPECT_GE(navi->findPlaceIconByName("pl_seen"), 0);
    EXPECT_EQ(field.asked, (std::vector<std::string>{"mb_1"}));
    navi->update(0.0f);
    EXPECT_EQ(field.asked.size(), 1u) << "made once";
}

std::vector<std::uint8_t> shutterFrameBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, GuiShutterLabel::kInnerFrameParts, -1));
    r.components.push_back(guiPrimitive(12779, GuiShutterLabel::kInnerFrameParts, 91277));
    r.parts.push_back(guiNineGridPart(91277, 100, 40));
    r.components.push_back(guiNode(1, GuiShutterLabel::kOuterFrameParts, -1));
    r.components.push_back(guiNode(1, 12941, GuiShutterLabel::kOuterFrameParts, 5, 5));
    r.components.push_back(guiPrimitive(12949, 12941, 91294));  // one level down
    r.parts.push_back(guiNineGridPart(91294, 120, 50));
    return grw::writeResource(r).bytes;
}

// The frames copy the nine-grids of parts 1277 and 1294 and are drawn around the text in the
// label's colour: the inner one at (14, -17) of the label with its alpha raised by 1.375 (full
// at most), the outer one at (12, -20); hidden, the label draws neither.
TEST_F(WorldMapPlaceLabelsTest, TheShutterLabelDrawsItsTwoFramesAroundItsText) {
    std::vector<std::uint8_t> bytes = shutterFrameBytes();
    auto provider = std::make_unique<GuiResourceProvider>(bytes.data(), bytes.size(), 0, "shutter");
    GuiShutterLabel label;
    ASSERT_TRUE(label.takeFrames(provider.get()));
    EXPECT_EQ(label.innerFrame().width, 100);
    EXPECT_EQ(label.outerFrame().height, 50);
    // The frames keep their own copies: the parts' block may go.
    provider.reset();
    std::fill(bytes.begin(), bytes.end(), std::uint8_t(0xEE));
    std::vector<std::uint8_t>().swap(bytes);
    label.setText("Closed today");
    label.layout();
    // Laid out from the text, no longer the parts' size.
    EXPECT_EQ(label.outerFrame().width, label.innerFrame().width + 4);
    EXPECT_EQ(label.outerFrame().height, label.innerFrame().height + 6);
    label.worldMatrix.setIdentity();
    label.worldMatrix[3] = Vector(200.0f, 100.0f, 0.0f, 1.0f);
    const std::uint8_t colour[4] = {200, 150, 100, 160};
    std::memcpy(label.computedColor, colour, 4);
    label.draw(label.drawLayer);
    const GuiShutterNineGrid& inner = label.innerFrame();
    const GuiShutterNineGrid& outer = label.outerFrame();
    EXPECT_FLOAT_EQ(inner.worldMatrix[3].x, 214.0f);
    EXPECT_FLOAT_EQ(inner.worldMatrix[3].y, 83.0f);
    EXPECT_FLOAT_EQ(outer.worldMatrix[3].x, 212.0f);
    EXPECT_FLOAT_EQ(outer.worldMatrix[3].y, 80.0f);
    EXPECT_EQ(inner.computedColor[3], 220);
    EXPECT_EQ(outer.computedColor[3], 160);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(inner.computedColor[k], colour[k]);
        EXPECT_EQ(outer.computedColor[k], colour[k]);
    }
    // Scaled and at full alpha: the offsets scale with the label, the alpha stays full.
    label.worldMatrix[0].x = 2.0f;
    label.worldMatrix[1].y = 2.0f;
    label.computedColor[3] = 255;
    label.draw(label.drawLayer);
    EXPECT_FLOAT_EQ(inner.worldMatrix[3].x, 228.0f);
    EXPECT_FLOAT_EQ(inner.worldMatrix[3].y, 66.0f);
    EXPECT_FLOAT_EQ(inner.worldMatrix[0].x, 2.0f);
    EXPECT_EQ(inner.computedColor[3], 255);
    label.setHidden(true);
    label.worldMatrix[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    label.draw(label.drawLayer);
    EXPECT_FLOAT_EQ(inner.worldMatrix[3].x, 228.0f) << "hidden: not drawn";
    // Without the parts there is no frame to draw.
    GuiShutterLabel bare;
    EXPECT_FALSE(bare.takeFrames(nullptr));
    bare.worldMatrix[3] = Vector(50.0f, 50.0f, 0.0f, 1.0f);
    bare.draw(bare.drawLayer);
    EXPECT_FLOAT_EQ(bare.innerFrame().worldMatrix[3].x, 0.0f);
}

TEST(GuiShutterLabel, FramesFollowTheTextsWidthAndLines) {
    struct Case {
        std::int32_t width, lines, height;
        GuiShutterLabel::FrameSizes want;
    } cases[] = {
        {100, 2, 28, {116, 98, 120, 104}},
        {100, 2, 20, {116, 70, 120, 76}},
        {50, 0, 20, {66, 42, 70, 48}},  // no lines count as one
    };
    for (const Case& c : cases) {
        const GuiShutterLabel::FrameSizes s = GuiShutterLabel::frameSizes(c.width, c.lines, c.height);
        EXPECT_EQ(s.innerWidth, c.want.innerWidth) << c.height;
        EXPECT_EQ(s.innerHeight, c.want.innerHeight) << c.height;
        EXPECT_EQ(s.outerWidth, c.want.outerWidth) << c.height;
        EXPECT_EQ(s.outerHeight, c.want.outerHeight) << c.height;
    }
}

}  // namespace
}  // namespace vireo::gui::test
