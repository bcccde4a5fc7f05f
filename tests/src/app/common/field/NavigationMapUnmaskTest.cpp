// The field's navigation record explores the map blocks the player walks into: on the layer
// the navigation map shows, through the data sheet's unmasking, into the party's map record
// of the loaded map, over doubles of the full-map layers, the map-info boxes and the records.
#include "FieldApiFixture.h"

#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>

#include <map>
#include <utility>
#include <vector>

namespace vireo::field::test {
namespace navi_unmask_test {

struct Doubles {
    scene::FullMapLayerData layers[1];
    scene::FullMapData fullMap{1, layers};
    std::vector<scene::MapInfoBoxHit> boxes;  // under every position
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint8_t>> records;
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    float lastPosition[3] = {};
    std::int32_t refreshes = 0;
};
Doubles* gDoubles = nullptr;

scene::MapServiceHooks hooks() {
    scene::MapServiceHooks h;
    h.fullMapData = []() -> const scene::FullMapData* { return &gDoubles->fullMap; };
    h.collectMapInfoBoxes = [](const float* position, scene::MapInfoBoxHit* out, std::int32_t max) {
        for (int k = 0; k < 3; ++k) gDoubles->lastPosition[k] = position[k];
        std::int32_t n = 0;
        for (const scene::MapInfoBoxHit& b : gDoubles->boxes)
            if (n < max) out[n++] = b;
        return n;
    };
    h.findOrCreateMapRecord = [](std::int32_t map, std::int32_t layer) {
        auto& keys = gDoubles->keys;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == std::make_pair(map, layer)) return std::int32_t(i);
        keys.push_back({map, layer});
        return std::int32_t(keys.size() - 1);
    };
    h.writeMapMask = [](std::int32_t record, const std::uint8_t mask[128]) {
        gDoubles->records[gDoubles->keys[std::size_t(record)]].assign(mask, mask + 128);
    };
    h.refreshMapScreen = [] { ++gDoubles->refreshes; };
    return h;
}

scene::MapInfoBoxHit hit(std::int32_t index, const char* name, bool inside) {
    scene::MapInfoBoxHit b;
    b.index = index;
    b.instanceName = FixedName::fromText(name);
    b.inside = inside;
    return b;
}

class NavigationMapUnmaskTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        saved_ = scene::mapServiceHooks();
        gDoubles = &doubles_;
        doubles_.layers[0].layerId = 1;
        scene::setMapServiceHooks(hooks());
        sheet_->sheetFlags |= scene::SceneDataSheet::kFlagMapLoaded;
        sheet_->mapSubId = 100;
    }
    void TearDown() override {
        scene::setMapServiceHooks(saved_);
        gDoubles = nullptr;
        FieldApiTest::TearDown();
    }
    bool bit(std::int32_t layer, std::int32_t box) {
        auto it = doubles_.records.find({100, layer});
        return it != doubles_.records.end() && (it->second[std::size_t(box / 8)] >> (box % 8) & 1) != 0;
    }
    NavigationMapManager& record() { return root_->navigationMap(); }
    Doubles doubles_;
    scene::MapServiceHooks saved_;
    const float at_[4] = {4, 0, 9, 1};
};

TEST_F(NavigationMapUnmaskTest, TheBoxSheStandsInIsExploredOnTheShownLayerOfTheLoadedMap) {
    doubles_.boxes = {hit(0, "mb_square", true), hit(2, "mb_well", true), hit(5, "mb_gate", false)};
    // Before the map shows a layer, nothing is explored.
    EXPECT_EQ(-1, record().playerLayer());
    EXPECT_FALSE(record().unmaskPlayerBlock(at_));
    EXPECT_TRUE(doubles_.records.empty());
    record().setPlayerLayer(1);
    EXPECT_TRUE(record().unmaskPlayerBlock(at_));
    EXPECT_TRUE(bit(1, 0));
    EXPECT_TRUE(bit(1, 2));
    EXPECT_FALSE(bit(1, 5));  // its bounds hold her, its shape does not
    EXPECT_EQ(4.0f, doubles_.lastPosition[0]);
    EXPECT_EQ(9.0f, doubles_.lastPosition[2]);
    EXPECT_EQ(2, doubles_.refreshes);
    // The same boxes again tell the map nothing new.
    EXPECT_TRUE(record().unmaskPlayerBlock(at_));
    EXPECT_EQ(2, doubles_.refreshes);
}

TEST_F(NavigationMapUnmaskTest, AnUnknownLayerOrNoLoadedMapExploresNothing) {
    doubles_.boxes = {hit(0, "mb_square", true)};
    record().setPlayerLayer(3);  // no layer of the full map
    EXPECT_FALSE(record().unmaskPlayerBlock(at_));
    record().setPlayerLayer(1);
    sheet_->sheetFlags &= ~scene::SceneDataSheet::kFlagMapLoaded;
    EXPECT_FALSE(record().unmaskPlayerBlock(at_));
    EXPECT_TRUE(doubles_.records.empty());
    EXPECT_EQ(0, doubles_.refreshes);
    scene::setCurrentDataSheet(nullptr);
    EXPECT_FALSE(record().unmaskPlayerBlock(at_));
}

}  // namespace navi_unmask_test
}  // namespace vireo::field::test
