// The content list over an "r_dlc" sheet written with vireo-pack's sheet writer: the
// unavailable items and their print, the queries by package, fallback model names, the
// save-busy counter and the base-content mark.
#include <app/common/db/online/DatabaseDlc.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Gives each test a freshly reset content list and a three-row sheet: packages 5 and 6, and a
// bundle with index 7 that names pack5 as its child. The teardown resets the list before the base
// fixture goes, in the reverse of the set-up's order.
class DlcListTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        testing::resetDlcList();
        // cos_d5 is named by both pack5 and pack6, so it tests the merging of duplicates and that
        // one available package is enough to free an item.
        addSheet("r_dlc", {{"pack5",
                            {{"u24PackageIndex", "5"},
                             {"s8TargetItemId0", "wea_d5"},
                             {"s8TargetItemId1", "e607"},
                             {"s8TargetItemId2", "cos_d5"},
                             {"s8NameStrResId", "$dlc_05"},
                             {"s8HelpStrResId", "$dlc_05h"}}},
                           {"pack6", {{"u24PackageIndex", "6"}, {"s8TargetItemId0", "shi_d6"}, {"s8TargetItemId1", "cos_d5"}}},
                           {"bundle", {{"u3Type", "6"}, {"u24PackageIndex", "7"}, {"s8ChildPackage0", "pack5"},
                                       {"s8TargetItemId0", "wea_bundle"}}}});
    }
    void TearDown() override {
        testing::resetDlcList();
        DbSheetTest::TearDown();
    }
};

TEST_F(DlcListTest, UnavailableItemsFollowTheAvailablePackages) {
    captureReports();
    rebuildUnavailableItems();
    const std::string text = reports();
    EXPECT_EQ(count(text, "[DLC]----begin unavailable DLC----"), 1u);
    EXPECT_EQ(count(text, "[DLC]cos_d5"), 1u);  // listed once although two packages name it
    EXPECT_LT(text.find("[DLC]cos_d5"), text.find("[DLC]shi_d6"));
    EXPECT_EQ(count(text, "[DLC]e607"), 0u);
    EXPECT_TRUE(isDlcItemUnavailable(name("wea_d5")));
    EXPECT_TRUE(isDlcItemUnavailable(name("shi_d6")));
    EXPECT_FALSE(isDlcItemUnavailable(name("e607")));  // excluded: never unavailable
    EXPECT_FALSE(isDlcItemUnavailable(name("wea_bundle")));  // bundles carry no items
    EXPECT_FALSE(isDlcItemUnavailable(FixedName{}));

    // Folder numbers and package ids are two separate lists: 18005 stands only in the folder list
    // and 5 only in the id list, so asking for folder 5 answers false although package 5 is
    // available.
    const std::int32_t ids[] = {5};
    const std::int32_t folders[] = {18005, 3};
    testing::setDlcScanResults(ids, 1, folders, 2);
    EXPECT_TRUE(isDlcAvailable(5));
    EXPECT_FALSE(isDlcAvailable(6));
    EXPECT_TRUE(isDlcFolderInstalled(18005));
    EXPECT_FALSE(isDlcFolderInstalled(5));
    EXPECT_FALSE(isDlcItemUnavailable(name("wea_d5")));
    EXPECT_FALSE(isDlcItemUnavailable(name("cos_d5")));  // a present package frees it
    EXPECT_TRUE(isDlcItemUnavailable(name("shi_d6")));
    std::int32_t out[4] = {};
    EXPECT_EQ(copyAvailableDlcIds(out, 4), 1);
    EXPECT_EQ(out[0], 5);
    // A capacity of zero copies nothing and returns 0, so the result is the number of ids written
    // and not the number available.
    EXPECT_EQ(copyAvailableDlcIds(out, 0), 0);
}

// More than 128 item names: the first 128 met are kept, each at its sorted place, and nothing
// is written past the index; the later names are never reported unavailable.
TEST_F(DlcListTest, MoreThanOneHundredTwentyEightNamesKeepTheFirstInSortedOrder) {
    std::vector<Row> rows;
    std::vector<std::string> names;
    // 17 rows of 8 items give 136 names, itm_200 down to itm_065. Rows 0 to 15 supply the first
    // 128, ending at 200 - 127 = 073; row 16 brings the eight that find no place. The descending
    // order makes each new name sort before those already kept.
    for (std::int32_t r = 0; r < 17; ++r) {
        // The padding gives two-digit row names, p00 to p16, so their text order agrees with their
        // number order.
        Row row{(r < 10 ? "p0" : "p") + std::to_string(r), {{"u24PackageIndex", std::to_string(40 + r)}}};
        for (std::int32_t k = 0; k < 8; ++k) {
            char text[16];
            std::snprintf(text, sizeof text, "itm_%03d", 200 - (r * 8 + k));  // descending
            names.push_back(text);
            row.values["s8TargetItemId" + std::to_string(k)] = text;
        }
        rows.push_back(row);
    }
    // Uses the set-up's sheet name again. The 128 places expected below leave no room for the
    // set-up's own items.
    addSheet("r_dlc", rows);
    captureReports();
    rebuildUnavailableItems();
    const std::string text = reports();
    EXPECT_EQ(count(text, "[DLC]itm_"), 128u);
    // names is in the order of creation, so index i tells whether a name came among the first 128.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(isDlcItemUnavailable(name(names[i].c_str())), i < 128) << names[i];
    // Printed in sorted order: the 128 kept run from itm_073 up to itm_200.
    EXPECT_LT(text.find("[DLC]itm_073"), text.find("[DLC]itm_074"));
    EXPECT_LT(text.find("[DLC]itm_199"), text.find("[DLC]itm_200"));
    EXPECT_EQ(count(text, "[DLC]itm_072"), 0u);
    EXPECT_FALSE(isDlcItemUnavailable(FixedName{})) << "an empty id is never unavailable";
}

TEST_F(DlcListTest, PackageTextsItemsAndFallbackModels) {
    EXPECT_EQ(getDlcText(5, 0), name("$dlc_05"));
    EXPECT_EQ(getDlcText(5, 1), name("$dlc_05h"));
    // Only text numbers 0 and 1 exist; packages 19 and 4 have no row. Both cases answer an empty
    // name.
    EXPECT_EQ(getDlcText(5, 2), FixedName{});
    EXPECT_EQ(getDlcText(19, 0), FixedName{});
    EXPECT_EQ(getDlcText(4, 0), FixedName{});
    EXPECT_EQ(getDlcItemName(5, 0), name("wea_d5"));
    EXPECT_EQ(getDlcItemName(5, 1), FixedName{});  // excluded
    // Items are numbered 0 to 7, so 8 lies just past the last one.
    EXPECT_EQ(getDlcItemName(5, 8), FixedName{});

    EXPECT_EQ(getFallbackModelNameFor(name("cos_d5")), name("p_hy_ba00"));
    EXPECT_EQ(getFallbackModelNameFor(name("wea_d5")), name("w_hyw_ea08"));
    EXPECT_EQ(getFallbackModelNameFor(name("shi_d6")), name("w_hys_ea00"));
    EXPECT_EQ(getFallbackModelNameFor(FixedName{}), FixedName{});
    EXPECT_EQ(getFallbackModelName(2), FixedName{});
}

TEST_F(DlcListTest, SaveBusyCounterRequestAndBaseContent) {
    // Saves are counted and not flagged: two begins need two ends before the count is back at
    // zero.
    beginSave();
    beginSave();
    EXPECT_EQ(getSaveBusyCount(), 2);
    endSave();
    endSave();
    EXPECT_EQ(getSaveBusyCount(), 0);
    EXPECT_FALSE(isDlcScanRequested());
    // No frame update runs in this test, so the request stays raised after it is made.
    requestDlcScan();
    EXPECT_TRUE(isDlcScanRequested());
    EXPECT_FALSE(isBaseContentMounted());
    markBaseContentMounted();
    EXPECT_TRUE(isBaseContentMounted());
}

}  // namespace
}  // namespace vireo::db::test
