// Full-map layers of the data sheet: cell queries, unmasking of the map-info boxes the player
// walks into and the masks' saved records, over a small full-map fixture and doubles of the
// map-info boxes, the party's records and the map-screen refresh.
#include "SceneMapBlockFixture.h"

namespace vireo::scene::test {
namespace {

using Info = SceneDataSheet::FullMapLayerInfo;
using CellList = SceneDataSheet::MapCellList;

// Layer 3: three rows of columns 0..2 (cell size 2, exponent 2: pitch 2, sub-pitch 2),
// linked to layer 4 (one row of two cells). Layer 5 has cell size 1 and exponent 0: pitch 0.
struct FullMapFixture {
    std::int32_t columns[3] = {0, 1, 2};
    FullMapLayerData::Row rows3[3];
    FullMapLayerData::Row rows4[1];
    FullMapLayerData::Row rows5[1];
    FullMapLayerData layers[3];
    FullMapFixture() {
        for (int r = 0; r < 3; ++r) rows3[r] = {r * 3, 3, columns};
        rows4[0] = {0, 2, columns};
        rows5[0] = {0, 3, columns};
        layers[0] = {3, 3, rows3, 2, 2, 0.0f, 0.0f, 1, 4};
        layers[1] = {4, 1, rows4, 2, 2, 0.0f, 0.0f, 1, -1};
        layers[2] = {5, 1, rows5, 1, 0, 0.0f, 0.0f, 1, -1};
    }
};

class FullMapTest : public MapBlockTest {
protected:
    void SetUp() override {
        MapBlockTest::SetUp();
        blocks_.fullMap = {3, fixture_.layers};
    }
    std::vector<std::int32_t> query(std::int32_t layer, float x, float z, float w, float h, std::int32_t max,
                                    bool all = false) {
        list_.count = -1;
        sheet_->queryMapCells(layer, x, z, w, h, &list_, max, all);
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < list_.count; ++i) {
            EXPECT_EQ(std::uint32_t(list_.entries[i].index), list_.entries[i].cell->index);
            out.push_back(list_.entries[i].index);
        }
        return out;
    }
    static bool bit(const Info* info, int n) { return (info->visited[n / 8] >> (n % 8) & 1) != 0; }
    std::vector<std::uint8_t> savedMask(std::int32_t map, std::int32_t layer) {
        auto it = blocks_.recordIndex.find({map, layer});
        return it != blocks_.recordIndex.end() ? blocks_.masks[it->second] : std::vector<std::uint8_t>{};
    }
    FullMapFixture fixture_;
    CellList list_;
    const float here_[4] = {1, 0, 1, 1};
};

TEST_F(FullMapTest, LayerInfosAreMadeOnceWithTheirCellsAndLinks) {
    Info* info = sheet_->getLayerInfo(3, true);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(9, info->cellCount);
    ASSERT_EQ(9u, info->cells.size());
    EXPECT_EQ(8u, info->cells[8].index);
    ASSERT_NE(nullptr, info->linked);
    EXPECT_EQ(4, info->linked->layerId);
    EXPECT_EQ(2, info->linked->cellCount);
    EXPECT_EQ(info, info->linked->linked);
    EXPECT_EQ(info, sheet_->getLayerInfo(3, false));
    EXPECT_EQ(2u, sheet_->layerInfos.size());
    EXPECT_EQ(nullptr, sheet_->getLayerInfo(9, true));
    sheet_->clearLayerInfos();
    EXPECT_TRUE(sheet_->layerInfos.empty());
}

TEST_F(FullMapTest, TheWholeLayerIsListedNearestFirstUpToTheMaximum) {
    sheet_->getLayerInfo(3, true);
    // Centres at 1, 3, 5 on both axes; (3, 3) is cell 4's. Ties keep the earlier cell.
    EXPECT_EQ((std::vector<std::int32_t>{4, 1, 3, 5, 7, 0, 2, 6, 8}), query(3, 3, 3, 0, 0, 100));
    EXPECT_EQ(2, list_.pitch);
    EXPECT_EQ(3, list_.rows);
    // The walk stops at the maximum before ordering.
    EXPECT_EQ((std::vector<std::int32_t>{4, 1, 3, 5, 0, 2}), query(3, 3, 3, 0, 0, 6));
    // "all" lists the whole layer whatever the rectangle: the first four, ordered from (0, 0).
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 3, 2}), query(3, 0, 0, 50, 50, 4, true));
    EXPECT_EQ(0.0f, list_.entries[1].z);  // cell 1 is at (2, 0)
    EXPECT_EQ(2.0f, list_.entries[1].x);
}

TEST_F(FullMapTest, ARectangleListsItsCellsWithTheLeftBoundExclusive) {
    sheet_->getLayerInfo(3, true);
    // 3 x 3 around (3, 3): rows 0..2, columns 0 < c <= 2.
    EXPECT_EQ((std::vector<std::int32_t>{4, 1, 5, 7, 2, 8}), query(3, 3, 3, 3, 3, 100));
    // 1 x 1 around (5, 1): row 0, columns 2 < c <= 2: none.
    EXPECT_TRUE(query(3, 5, 1, 1, 1, 100).empty());
    // 3 x 1 around (1.5, 5.2): row 2, columns 0 < c <= 1.
    EXPECT_EQ((std::vector<std::int32_t>{7}), query(3, 1.5f, 5.2f, 3, 1, 100));
    // Points far off the map list nothing (the bounds clamp rather than overflow).
    EXPECT_TRUE(query(3, 1e30f, 3, 3, 3, 100).empty());
    EXPECT_TRUE(query(3, 3, -1e30f, 3, 3, 100).empty());
}

TEST_F(FullMapTest, AZeroPitchLayerAnswersEmptyWithOneReport) {
    sheet_->getLayerInfo(5, false);
    EXPECT_TRUE(query(5, 0, 0, 4, 4, 10).empty());
    EXPECT_TRUE(query(5, 0, 0, 0, 0, 10).empty());
    EXPECT_EQ(1u, count(screenText(), "full-map layer 5: pitch 0"));
    // A divisor larger than the pitch truncates the sub-pitch to 0.
    fixture_.layers[0].cellDivisor = 3;
    sheet_->getLayerInfo(3, false);
    EXPECT_TRUE(query(3, 3, 3, 3, 3, 10).empty());
    EXPECT_EQ(1u, count(screenText(), "full-map layer 3: pitch 2, sub-pitch 0"));
}

TEST_F(FullMapTest, UnknownLayersAndAMapWithoutFullMapDataAnswerEmpty) {
    EXPECT_TRUE(query(9, 3, 3, 0, 0, 10).empty());
    EXPECT_TRUE(query(3, 3, 3, 0, 0, 10).empty());  // a known layer without its info
    blocks_.boxes = {box(1, "box001")};
    EXPECT_EQ(0, sheet_->unmaskAt(9, here_));
    EXPECT_EQ(9, sheet_->currentLayerId);
    sheet_->getLayerInfo(3, true);
    blocks_.hasFullMap = false;
    EXPECT_TRUE(query(3, 3, 3, 0, 0, 10).empty());
    EXPECT_EQ(0, sheet_->unmaskAt(3, here_));
    EXPECT_FALSE(bit(sheet_->layerInfos[0].get(), 1));
    EXPECT_EQ(0, blocks_.refreshes);
    EXPECT_EQ(nullptr, sheet_->getLayerInfo(3, false));
}

TEST_F(FullMapTest, WalkingIntoABoxUnmasksItOnceWithItsLinkedBox) {
    Info* info = sheet_->getLayerInfo(3, true);
    sheet_->mapSubId = 12;
    blocks_.boxes = {box(7, "box007"), box(9, "box009", false)};
    blocks_.links[7] = {box(12, "box012"), box(-1, "plain")};
    printed();
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(0, sheet_->unmaskAt(3, here_));
    const std::string log = printed();
    EXPECT_EQ(1u, count(log, "map unmask! mapInfoBoxIndex:7 (box007)\n"));
    EXPECT_EQ(1u, count(log, "map unmask! linked mapInfoBoxIndex:12 (box012)\n"));
    EXPECT_EQ(0u, count(log, "box009"));
    EXPECT_EQ(1, blocks_.refreshes);
    EXPECT_TRUE(bit(info, 7));
    EXPECT_TRUE(bit(info, 12));
    EXPECT_FALSE(bit(info, 9));
    const std::vector<std::uint8_t> saved = savedMask(12, 3);
    ASSERT_EQ(128u, saved.size());
    EXPECT_EQ(std::vector<std::uint8_t>(info->visited, info->visited + 128), saved);
    EXPECT_EQ(3, blocks_.maskWrites);
    // A linked box already unmasked is not logged again when its own box is entered.
    blocks_.boxes = {box(12, "box012")};
    sheet_->unmaskAt(3, here_);
    EXPECT_EQ(0u, count(printed(), "map unmask!"));
}

TEST_F(FullMapTest, WithoutASecondMapNumberNothingIsSaved) {
    sheet_->getLayerInfo(3, true);
    blocks_.boxes = {box(2, "box002")};
    sheet_->unmaskAt(3, here_);
    EXPECT_TRUE(blocks_.recordIndex.empty());
    EXPECT_TRUE(bit(sheet_->getLayerInfo(3, false), 2));
}

TEST_F(FullMapTest, ABoxIndexOutsideTheMaskIsReportedAndSkipped) {
    Info* info = sheet_->getLayerInfo(3, true);
    sheet_->mapSubId = 1;
    blocks_.boxes = {box(2000, "box2000"), box(1024, "box1024")};
    blocks_.links[5] = {box(4000, "far")};
    sheet_->unmaskAt(3, here_);
    blocks_.boxes = {box(5, "box005")};
    sheet_->unmaskAt(3, here_);
    const std::string screen = screenText();
    EXPECT_EQ(1u, count(screen, "map-info box 2000 (box2000) is outside"));
    EXPECT_EQ(1u, count(screen, "map-info box 1024 (box1024) is outside"));
    EXPECT_EQ(1u, count(screen, "map-info box 4000 (far) is outside"));
    std::vector<std::uint8_t> expected(128, 0);
    expected[0] = 1u << 5;
    EXPECT_EQ(expected, std::vector<std::uint8_t>(info->visited, info->visited + 128));
    EXPECT_EQ(1, blocks_.refreshes);
}

TEST_F(FullMapTest, SettingTheCurrentLayersMaskSavesIt) {
    sheet_->mapSubId = 8;
    sheet_->unmaskAt(3, here_);  // layer 3 becomes the current one
    sheet_->setLayerMask(4, true);
    EXPECT_TRUE(savedMask(8, 4).empty());
    sheet_->setLayerMask(3, true);
    EXPECT_EQ(std::vector<std::uint8_t>(128, 0xFF), savedMask(8, 3));
    EXPECT_TRUE(bit(sheet_->getLayerInfo(4, false), 1023));
    sheet_->setLayerMask(3, false);
    EXPECT_EQ(std::vector<std::uint8_t>(128, 0), savedMask(8, 3));
}

// A layer whose info is first made after the load starts from its saved record: walking into
// a new box then keeps the boxes explored before instead of writing them away.
TEST_F(FullMapTest, ALayerFirstSeenAfterTheLoadKeepsItsSavedBoxes) {
    blocks_.recordIndex[{6, 3}] = 0;
    blocks_.masks[0].assign(128, 0);
    blocks_.masks[0][1] = 0x04;  // box 10, explored on an earlier visit
    sheet_->mapSubId = 6;
    Info* info = sheet_->getLayerInfo(3, true);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(bit(info, 10));
    EXPECT_FALSE(bit(sheet_->getLayerInfo(4, false), 10)) << "a layer without a record starts clear";
    blocks_.boxes = {box(2, "box002")};
    sheet_->unmaskAt(3, here_);
    const std::vector<std::uint8_t> saved = savedMask(6, 3);
    ASSERT_EQ(128u, saved.size());
    EXPECT_EQ(0x04, saved[0]);
    EXPECT_EQ(0x04, saved[1]);
}

TEST_F(FullMapTest, RestoringBringsTheSavedMasksOfTheSecondMapNumberBack) {
    blocks_.recordIndex[{6, 3}] = 0;
    blocks_.masks[0].assign(128, 0);
    blocks_.masks[0][1] = 0x04;  // box 10
    blocks_.recordIndex[{7, 4}] = 1;
    blocks_.masks[1].assign(128, 0xFF);
    sheet_->getLayerInfo(5, false);
    sheet_->restoreMapMasks();  // no second map number: nothing changes
    EXPECT_EQ(1u, sheet_->layerInfos.size());
    sheet_->mapSubId = 6;
    sheet_->restoreMapMasks();
    ASSERT_EQ(1u, sheet_->layerInfos.size());
    const Info* info = sheet_->layerInfos[0].get();
    EXPECT_EQ(3, info->layerId);
    EXPECT_TRUE(bit(info, 10));
    EXPECT_FALSE(bit(info, 11));
}

}  // namespace
}  // namespace vireo::scene::test
