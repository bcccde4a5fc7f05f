// The navigation map's tiles over the scene's "navimap" data from the navimap writer: which
// tiles a picture brings, the names and layers it refuses, the 1024-tile bound, the fade-in of
// revealed tiles with the completion record, the explored share, and the two-pass drawing of
// tiles, icons and footprints that leaves every hidden state and alpha as it found them.
#include "../../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/map/GuiNaviMapPanels.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/scene/datasheet/SceneNavimap.h>

#include <writers/GuiResourceWriter.h>
#include <writers/NavimapWriter.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vireo::gui::test::gui_navi_map_tiles_test {

void addPiece(grw::Resource& r, std::int32_t id, std::int32_t partId) {
    r.components.push_back(guiNode(1, id, -1));
    r.components.push_back(guiPrimitive(100000 + id, id, partId));
    r.parts.push_back(guiImagePart(partId, 8, 8));
}

std::vector<std::uint8_t> tilesMainBytes() {
    grw::Resource r;
    for (std::int32_t id : {0, 1, 22, 24, 46, 138}) addPiece(r, id, 50000 + id);
    return grw::writeResource(r).bytes;
}

std::vector<std::uint8_t> tilesIconBytes() {
    grw::Resource r;
    for (std::int32_t id : {1, 9, 64, 92, 101}) addPiece(r, id, 60000 + id);
    return grw::writeResource(r).bytes;
}

// The field's answers: explored blocks by name, the zone's box and layer counts.
class TilesField : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return true; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    bool isMapBlockExplored(const char* block16, std::int32_t, std::int32_t) override {
        return explored.count(std::string(block16, strnlen(block16, 16))) != 0;
    }
    std::int32_t mapInfoBoxCount() override { return boxes; }
    std::int32_t mapLayerCount() override { return layers; }
    std::set<std::string> explored;
    std::int32_t boxes = 0, layers = 0;
};

writers::NavimapTile tileAt(std::int32_t group, float x, float z, const char* box = "", std::int32_t value = 0) {
    writers::NavimapTile t;
    t.group = group, t.layer = group, t.x = x, t.z = z, t.w = 2.0f, t.d = 2.0f, t.value = value, t.box = box;
    return t;
}

class GuiNaviMapTilesTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package(
            {{"gr103", systemWindowBytes()}, {"gr_navimap", tilesMainBytes()}, {"gr_naviicon", tilesIconBytes()}});
        GuiSystemWindowTest::SetUp();
        // The GUI's frame object carries the field's answers; the manager it makes stands aside
        // for the fixture's until the end.
        frame_ = new GuiInterface();
        frame_->fieldInterfaceB = &field_;
        setGuiManager(manager);
        db::DatabasePartyManager::createInstance();
        db::setCurrentZoneId(100);
        db::clearMapCompletion();
        api::createNaviMap();
        map_ = manager->getNaviMap();
        ASSERT_NE(map_, nullptr);
    }
    void TearDown() override {
        api::destroyNaviMap();
        scene::currentNavimap().clear();
        db::clearMapCompletion();
        db::DatabasePartyManager::destroyInstance();
        frame_->fieldInterfaceB = nullptr;
        setGuiManager(frame_->getManager());
        delete frame_;
        frame_ = nullptr;
        setGuiManager(manager);
        GuiSystemWindowTest::TearDown();
    }
    // The scene's data: pictures (group, layer = group) with their tiles.
    void useTiles(const std::vector<std::uint32_t>& groups, const std::vector<writers::NavimapTile>& tiles) {
        writers::NavimapDocument doc;
        doc.map = 100, doc.blockSize = 40, doc.textureSize = 512;
        for (std::uint32_t g : groups) doc.pictures.push_back({g << 16 | g, -20.0f, -20.0f});
        doc.tiles = tiles;
        const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(doc);
        ASSERT_TRUE(scene::currentNavimap().read(bytes.data(), std::uint32_t(bytes.size())));
    }
    static bool hidden(const GuiActionObject* o) { return o == nullptr || (o->flags & kObjectHidden) != 0; }
    TilesField field_;
    GuiInterface* frame_ = nullptr;
    GuiNaviMap* map_ = nullptr;
};

// A picture brings its group's tiles within its square (from the corner, side 40, widened by
// half a tile), each once; another group's tiles stay away; the texture's removal takes them.
TEST_F(GuiNaviMapTilesTest, APictureBringsItsGroupsTilesWithinItsSquareOnce) {
    useTiles({1, 2}, {tileAt(1, 0, 0), tileAt(1, 19, -19), tileAt(1, 21.5f, 0), tileAt(1, 0, 25), tileAt(2, 0, 0)});
    // (21.5, 0) lies half a tile and more past the square's east edge, (0, 25) past its north.
    EXPECT_EQ(map_->addMapPrims("0000001_0000001", -20.0f, -20.0f, 40.0f, 512, 1), 2);
    EXPECT_EQ(map_->addMapPrims("0000001_0000001", -20.0f, -20.0f, 40.0f, 512, 1), 0) << "each tile once";
    EXPECT_EQ(map_->mapPrimCount(), 2);
    std::int32_t underPanel = 0;
    for (std::int32_t s = 0; s < GuiNaviMap::kMaxMapPrims; ++s)
        if (GuiNaviMapTile* tile = map_->mapPrim(s)) {
            EXPECT_EQ(tile->getParent(), map_->tilePanel());
            EXPECT_EQ(tile->picture, FixedName::fromText("0000001_0000001"));
            ++underPanel;
        }
    EXPECT_EQ(underPanel, 2);
    // Through the GUI manager, as the loader's notice hands a picture on.
    manager->createGuiMapTextures("0000002_0000002", -20.0f, -20.0f, 40, 512, 2);
    EXPECT_EQ(map_->mapPrimCount(), 3);
    api::destroyGuiTextures("0000001_0000001");
    EXPECT_EQ(map_->mapPrimCount(), 1);
}

// The scene loads before the field's map is made: a picture already among the textures brings
// its tiles when the map comes; one not loaded brings none.
TEST_F(GuiNaviMapTilesTest, PicturesLoadedBeforeTheMapBringTheirTilesWithIt) {
    useTiles({1, 2}, {tileAt(1, 0, 0), tileAt(1, 5, 5), tileAt(2, 0, 0)});
    api::destroyNaviMap();
    GuiTextureManager* textures = GuiTextureManager::createInstance();
    ASSERT_NE(textures, nullptr);
    const int source = 0;
    textures->createMapTexture("0000001_0000001", &source, 0);
    api::createNaviMap();
    map_ = manager->getNaviMap();
    ASSERT_NE(map_, nullptr);
    EXPECT_EQ(map_->mapPrimCount(), 2);
    api::destroyNaviMap();
    GuiTextureManager::destroyInstance();
}

TEST_F(GuiNaviMapTilesTest, ANameOfAnotherFormIsReportedAndAddsNothing) {
    useTiles({1}, {tileAt(1, 0, 0)});
    for (const char* name : {"bad_name", "", "000001_0000001", "0000001-0000001", "000000g_0000001", "0000001_00000001"}) {
        reports();
        EXPECT_EQ(map_->addMapPrims(name, -20.0f, -20.0f, 40.0f, 512, 1), 0) << name;
        EXPECT_NE(reports().find("is not a %07x_%07x name"), std::string::npos) << name;
    }
    EXPECT_EQ(map_->addMapPrims(nullptr, 0, 0, 40, 512, 1), 0);
    EXPECT_EQ(map_->mapPrimCount(), 0);
}

using GuiNaviMapTilesDeathTest = GuiNaviMapTilesTest;
TEST_F(GuiNaviMapTilesDeathTest, ALayerInTheNameOtherThanTheCallsStopsTheProgram) {
    useTiles({1}, {tileAt(1, 0, 0)});
    EXPECT_DEATH(map_->addMapPrims("0000001_0000002", -20.0f, -20.0f, 40.0f, 512, 1), "names layer 2");
}

TEST_F(GuiNaviMapTilesTest, TheTilePastTheLastSlotIsReportedAndSkipped) {
    std::vector<writers::NavimapTile> tiles;
    for (int i = 0; i < 1000; ++i) tiles.push_back(tileAt(1, float(i % 40) - 20.0f, float(i / 40) * 0.5f - 20.0f));
    for (int i = 0; i < 24; ++i) tiles.push_back(tileAt(2, float(i) - 12.0f, 0.25f));
    useTiles({1, 2}, tiles);
    EXPECT_EQ(map_->addMapPrims("0000001_0000001", -20.0f, -20.0f, 40.0f, 512, 1), 1000);
    reports();
    EXPECT_EQ(map_->addMapPrims("0000002_0000002", -20.0f, -20.0f, 40.0f, 512, 2), 24);
    EXPECT_EQ(reports().find("over MAX_MAP_PRIMS"), std::string::npos);
    // A third picture finds every slot taken.
    std::vector<writers::NavimapTile> more = {tileAt(3, 0, 0), tileAt(3, 1, 1)};
    useTiles({3}, more);
    EXPECT_EQ(map_->addMapPrims("0000003_0000003", -20.0f, -20.0f, 40.0f, 512, 3), 0);
    EXPECT_NE(reports().find("over MAX_MAP_PRIMS "), std::string::npos);
    EXPECT_EQ(map_->mapPrimCount(), 1024);
}

// A tile whose block is not explored waits at alpha 0; once explored it fades in by 16 a frame
// to 255, then it is the last under its panel and the zone's share is recorded.
TEST_F(GuiNaviMapTilesTest, ARevealedTileFadesInBySixteenAndRecordsTheShare) {
    useTiles({1}, {tileAt(1, 0, 0, "mb_square"), tileAt(1, 5, 5)});
    map_->addMapPrims("0000001_0000001", -20.0f, -20.0f, 40.0f, 512, 1);
    GuiNaviMapTile* waiting = nullptr;
    GuiNaviMapTile* open = nullptr;
    for (std::int32_t s = 0; s < GuiNaviMap::kMaxMapPrims; ++s)
        if (GuiNaviMapTile* t = map_->mapPrim(s)) (t->box.isEmpty() ? open : waiting) = t;
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->fade, 255) << "a tile without a block shows at once";
    map_->updateMapPrims();
    EXPECT_EQ(waiting->fade, 0);
    EXPECT_EQ(waiting->baseColor[3], 0);
    field_.explored.insert("mb_square");
    field_.boxes = 4;
    std::vector<std::int32_t> seen;
    for (int frame = 0; frame < 20; ++frame) {
        map_->updateMapPrims();
        seen.push_back(waiting->fade);
        if (waiting->fade < 255) {
            EXPECT_EQ(db::getMapCompletion(100), -1) << frame;
        }
    }
    std::vector<std::int32_t> expected;
    for (int a = 16; a < 255; a += 16) expected.push_back(a);
    while (expected.size() < seen.size()) expected.push_back(255);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(waiting->baseColor[3], 255);
    EXPECT_EQ(map_->tilePanel()->getLastChild(), waiting) << "the revealed tile lies over the others";
    EXPECT_EQ(db::getMapCompletion(100), 0) << "no explored box yet in the party's records";
}

// The leading run of explored boxes of each layer against the zone's box count, within 100.
TEST_F(GuiNaviMapTilesTest, TheExploredShareCountsLeadingBoxesWithinTheBoxCount) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    ASSERT_NE(party, nullptr);
    auto explore = [&](std::int32_t layer, std::int32_t count) {
        std::uint8_t bits[128] = {};
        for (std::int32_t k = 0; k < count; ++k) bits[k / 8] |= std::uint8_t(1u << (k % 8));
        party->setNaviMapPending(party->getOrAddNaviMapEntry(100, layer), bits);
    };
    struct Case {
        std::int32_t boxes, layers, layer1, layer2, percent;
    } cases[] = {{0, 1, 5, 0, 0},      {40, 0, 20, 0, 0},    {40, 1, 10, 0, 25},  {40, 2, 10, 30, 75},
                 {40, 2, 1024, 0, 100}, {40, 1, 40, 0, 100}, {3, 1, 1, 0, 33}};
    for (const Case& c : cases) {
        explore(1, c.layer1);
        explore(2, c.layer2);
        field_.boxes = c.boxes;
        field_.layers = c.layers;
        EXPECT_EQ(map_->getUnmaskedPercent(), c.percent) << c.boxes << " " << c.layers << " " << c.layer1;
    }
}

// A probe tile records how it is drawn instead of drawing.
class ProbeTile : public GuiNaviMapTile {
public:
    ProbeTile(std::int32_t kind, std::vector<std::pair<const ProbeTile*, int>>* log)
        : GuiNaviMapTile(FixedName::fromText("0000001_0000001"), kind, 0, 0, 1, 1, 0, 0, 0, 0, 0, 64), log_(log) {}
    void drawBeforeChildren(int) override { log_->push_back({this, computedColor[3]}); }

private:
    std::vector<std::pair<const ProbeTile*, int>>* log_;
};

// Over 300 tiles: the own pass draws them all; the proxy pass only the shown overlays, at 171
// unless their alpha is 0; afterwards every tile has the hidden state and alpha it had.
TEST_F(GuiNaviMapTilesTest, TheTilePassesDrawOverlaysAgainAndRestoreEveryTile) {
    std::vector<std::pair<const ProbeTile*, int>> log;
    GuiRenderProxyPanel<GuiNaviMapRootPanel> panel;
    GuiNaviMapTile* table[GuiNaviMapRootPanel::kMaxTiles] = {};
    std::vector<ProbeTile*> tiles;
    for (int i = 0; i < 300; ++i) {
        auto* t = new ProbeTile(i % 3 == 0 ? GuiNaviMapTile::kOverlay : GuiNaviMapTile::kGround, &log);
        t->computedColor[3] = std::uint8_t(i % 30 == 0 ? 0 : 200);
        if (i % 7 == 0) t->setHidden(true);
        table[i] = t;
        tiles.push_back(t);
        panel.appendChild(t);
    }
    panel.setTiles(table, GuiNaviMapRootPanel::kMaxTiles);
    std::vector<std::uint32_t> flagsBefore;
    std::vector<int> alphaBefore;
    for (ProbeTile* t : tiles) {
        flagsBefore.push_back(t->flags & kObjectHidden);
        alphaBefore.push_back(t->computedColor[3]);
    }
    panel.draw(0);
    std::size_t ownDrawn = log.size();
    std::size_t expectedOwn = 0;
    for (int i = 0; i < 300; ++i) expectedOwn += (i % 7 != 0 && i % 30 != 0) ? 1 : 0;
    EXPECT_EQ(ownDrawn, expectedOwn);
    log.clear();
    panel.proxy()->draw(0);
    for (const auto& [tile, alpha] : log) {
        EXPECT_EQ(tile->kind, GuiNaviMapTile::kOverlay);
        EXPECT_EQ(alpha, 171);
    }
    std::size_t expectedProxy = 0;
    for (int i = 0; i < 300; ++i) expectedProxy += (i % 3 == 0 && i % 7 != 0 && i % 30 != 0) ? 1 : 0;
    EXPECT_EQ(log.size(), expectedProxy);
    EXPECT_EQ(panel.markedCount(), 0);
    EXPECT_EQ(panel.savedCount(), 0);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->flags & kObjectHidden, flagsBefore[i]) << i;
        EXPECT_EQ(tiles[i]->computedColor[3], alphaBefore[i]) << i;
    }
    // With debug bit 0 the proxy pass draws every shown tile as it is.
    setNaviMapDebugSwitches(1);
    log.clear();
    panel.proxy()->draw(0);
    EXPECT_EQ(log.size(), expectedOwn);
    setNaviMapDebugSwitches(0);
}

// Icons under an overlay draw in the own pass, the others and the footprints in the proxy
// pass; each pass gives back what it hid.
TEST_F(GuiNaviMapTilesTest, TheIconPassesSplitIconsByTheUnderOverlayFlag) {
    const std::int32_t under = map_->createIcon(9, 0, -1, nullptr);
    const std::int32_t over = map_->createIcon(1, 0, -1, nullptr);
    ASSERT_NE(map_->iconComponent(under), nullptr);
    ASSERT_NE(map_->iconComponent(over), nullptr);
    map_->setIconUnderOverlay(under, true);
    GuiActionObject* mark = map_->trailMark(0);
    ASSERT_NE(mark, nullptr);
    mark->setHidden(false);
    GuiRenderProxyPanel<GuiIconLayerFrame>* layer = map_->iconLayerPanel();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(mark->getParent(), layer);
    layer->ownPass();
    EXPECT_FALSE(hidden(map_->iconComponent(under)));
    EXPECT_TRUE(hidden(map_->iconComponent(over)));
    EXPECT_TRUE(hidden(mark));
    layer->restore();
    EXPECT_FALSE(hidden(map_->iconComponent(over)));
    EXPECT_FALSE(hidden(mark));
    layer->proxyPass();
    EXPECT_TRUE(hidden(map_->iconComponent(under)));
    EXPECT_FALSE(hidden(map_->iconComponent(over)));
    EXPECT_FALSE(hidden(mark));
    layer->restore();
    EXPECT_FALSE(hidden(map_->iconComponent(under)));
    EXPECT_EQ(layer->markedCount(), 0);
    // A destroyed icon forgets the flag: its id comes back plain.
    map_->destroyIcon(under);
    EXPECT_EQ(map_->createIcon(9, 0, -1, nullptr), under);
    layer->ownPass();
    EXPECT_TRUE(hidden(map_->iconComponent(under)));
    layer->restore();
}

// The world map borrows the tiles: they move under its map panel and come back under the mask.
TEST_F(GuiNaviMapTilesTest, RentingMovesTheTilesAndReturningBringsThemBack) {
    useTiles({1}, {tileAt(1, 0, 0)});
    map_->addMapPrims("0000001_0000001", -20.0f, -20.0f, 40.0f, 512, 1);
    GuiActionObject* home = map_->tilePanel()->getParent();
    ASSERT_NE(home, nullptr);
    GuiPanel mapPanel, iconPanel;
    map_->rentToWholeMap(7, &iconPanel, &mapPanel);
    EXPECT_EQ(map_->tilePanel()->getParent(), &mapPanel);
    EXPECT_EQ(map_->tilePanel()->proxy()->getParent(), &iconPanel);
    EXPECT_EQ(map_->iconLayerPanel()->proxy()->getParent(), &iconPanel);
    GuiProduct::Vector corners[4];
    ASSERT_TRUE(map_->mapPictureCorners(corners));
    EXPECT_FLOAT_EQ(corners[0].x, -2.0f * GuiNaviMap::kRentedScale);
    EXPECT_FLOAT_EQ(corners[3].x, 2.0f * GuiNaviMap::kRentedScale);
    // The world map's layer decides: the tile of layer 1 hides on the overview.
    GuiNaviMapTile* tile = nullptr;
    for (std::int32_t s = 0; s < GuiNaviMap::kMaxMapPrims && !tile; ++s) tile = map_->mapPrim(s);
    ASSERT_NE(tile, nullptr);
    map_->setRentedLayer(0);
    map_->updateMapPrims();
    EXPECT_TRUE(hidden(tile));
    map_->setRentedLayer(1);
    map_->updateMapPrims();
    EXPECT_FALSE(hidden(tile));
    map_->setRentedLayer(0);
    map_->returnFromWholeMap();
    map_->updateMapPrims();
    EXPECT_FALSE(hidden(tile)) << "back on the field the map's own layer decides";
    EXPECT_EQ(map_->tilePanel()->getParent(), home);
    EXPECT_EQ(map_->tilePanel()->proxy()->getParent(), map_->getRoot());
}

TEST(GuiNaviMapTilePanelDeathTest, MoreTilesThanSlotsStopTheProgram) {
    GuiNaviMapRootPanel panel;
    GuiNaviMapTile* table[1] = {};
    EXPECT_DEATH(panel.setTiles(table, GuiNaviMapRootPanel::kMaxTiles + 1), "tiles under the root panel");
}

}  // namespace vireo::gui::test::gui_navi_map_tiles_test
