// The battle score and its rank over score constants written into "r_bt_const" by vireo-pack's
// sheet writer and loaded through the battle constants.
#include <app/common/battle/result/BattleExpression.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>

#include <string>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::Row;

// Runs the score and rank calculations over a constants sheet written by the fixture, so that
// every expected number can be worked out by hand. load() reads the sheet into the shared
// constants cache; calcBattleScore and calcScoreRank take no constants as arguments, so they work
// with whatever the last load() left there.
class BattleScoreTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The cache outlives a single test, so its contents are copied before load() overwrites
        // them and put back in TearDown.
        saved_ = db::battleConstantsCache();
    }
    void TearDown() override {
        // The debug switch and its rank are global state as well. A test that stopped early with
        // the switch on would otherwise leave the rank fixed for the tests after it.
        setDebugOptionBits(kDebugFixedScoreRankWord, kDebugFixedScoreRankSwitch, false);
        setDebugScoreRankValue(0);
        db::battleConstantsCache() = saved_;
        DbSheetTest::TearDown();
    }
    // Base 1000, 100 a rank, 50 resource points a rank, GP weight 0.25, item weight 0.125, mode
    // coefficients 0.5 / 1.25 / 1.5, bands 3 and 6 with 2, 4 and 8 points a second, rank
    // boundaries 100, 200 .. 1500; the GP unit as given.
    void load(const char* gpUnit = "2000") {
        std::vector<Row> rows = {
            {"iScBase", {{"ffVal", "1000"}}},      {"iScRankRate", {{"ffVal", "100"}}},
            {"iScResRate", {{"ffVal", "50"}}},     {"fScGPCoef", {{"ffVal", "0.25"}}},
            {"fScItemCoef", {{"ffVal", "0.125"}}}, {"iScModeCoefE", {{"ffVal", "0.5"}}},
            {"iScModeCoefN", {{"ffVal", "1.25"}}}, {"iScModeCoefH", {{"ffVal", "1.5"}}},
            {"iScDiffBd1", {{"ffVal", "3"}}},      {"iScDiffBd2", {{"ffVal", "6"}}},
            {"iScDiffVal0", {{"ffVal", "2"}}},     {"iScDiffVal1", {{"ffVal", "4"}}},
            {"iScDiffVal2", {{"ffVal", "8"}}},     {"iGpUnit", {{"ffVal", gpUnit}}},
        };
        // The fifteen boundaries are evenly spaced, iScRankBd1 = 100 up to iScRankBd15 = 1500, so
        // a rank can be read off the points divided by 100 before the mode coefficient is applied.
        for (int i = 1; i <= 15; ++i)
            rows.push_back({"iScRankBd" + std::to_string(i), {{"ffVal", std::to_string(i * 100)}}});
        addSheet("r_bt_const", rows);
        db::BattleConstants constants;
        // A failed ASSERT only leaves load(), not the test that called it. The loader object ends
        // here too, and the tests then read its values from the cache.
        ASSERT_EQ(1, constants.initialize());
    }
    db::BattleConstantsCache saved_{};
};

// Points are the base plus rank x (rank rate + resource rate x resource coefficient), less the
// seconds times the rate of the rank's band. The sum gets 0.5 added, is truncated, and never falls
// below 1.
TEST_F(BattleScoreTest, PointsFollowTheFormulaOverTheConstants) {
    struct Case {
        const char* what;
        const char* gpUnit;
        std::int32_t hp, gp, items, rank, difficulty, seconds, points;
    };
    // The resource coefficient sums the HP share, 1 - 0.25 x GP units and 1 - 0.125 x items: 1 +
    // 0.5 + 0.75 = 2.25. GP units are whole, so 1999 GP counts as 0 units and the coefficient
    // becomes 2.75: 1000 + 237.5 x 3 - 120 = 1592.5, giving 1593. The mode coefficient applies to
    // the resources and again to the total: on easy, (1000 + (100 + 56.25) x 3) x 0.5 - 60 =
    // 674.375, giving 674.
    const Case cases[] = {
        // (1000 + (100 + 50 * 2.25) * 3) - 60 * 2 + 0.5
        {"difficulty 3 uses the coefficient 1.0", "2000", 100, 4000, 2, 3, 3, 60, 1518},
        {"GP below one unit counts nothing", "2000", 100, 1999, 2, 3, 3, 60, 1593},
        {"GP unit 0 ignores GP", "0", 100, 4000, 2, 3, 3, 60, 1593},
        {"half HP", "2000", 50, 4000, 2, 3, 3, 60, 1443},
        {"rank exactly the first band pays the first rate", "2000", 100, 4000, 2, 3, 3, 60, 1518},
        {"rank above the first band pays the second rate", "2000", 100, 4000, 2, 4, 3, 60, 1610},
        {"rank exactly the second band pays the second rate", "2000", 100, 4000, 2, 6, 3, 60, 2035},
        {"rank above the second band pays the third rate", "2000", 100, 4000, 2, 7, 3, 60, 2008},
        {"easy scales resources, base and penalty by 0.5", "2000", 100, 4000, 2, 3, 0, 60, 674},
        {"normal by 1.25", "2000", 100, 4000, 2, 3, 1, 60, 2002},
        {"hard by 1.5", "2000", 100, 4000, 2, 3, 2, 60, 2529},
        {"a negative difficulty uses 1.0", "2000", 100, 4000, 2, 3, -1, 60, 1518},
        {"a long battle still scores 1", "2000", 100, 4000, 2, 3, 3, 100000, 1},
        {"rank 0 with nothing spent scores the base", "2000", 0, 0, 0, 0, 3, 0, 1000},
    };
    for (const Case& c : cases) {
        // The GP unit differs between cases, so the sheet is written and loaded again for each
        // one; otherwise the case with unit 0 would carry over into those after it.
        load(c.gpUnit);
        EXPECT_EQ(c.points, calcBattleScore(c.hp, c.gp, c.items, c.rank, c.difficulty, c.seconds)) << c.what;
    }
}

TEST_F(BattleScoreTest, TheFormulaIsPrintedWithItsValues) {
    load();
    captureReports();
    EXPECT_EQ(1518, calcBattleScore(100, 4000, 2, 3, 3, 60));
    const std::string out = reports();
    const char* const lines[] = {
        "----- calc battle score point -----\n",
        "resource coef = 2.250\n",
        "\t1.000 + ( 1 - 0.250 * 2.000 ) + ( 1 -  2 * 0.125 )\n",
        "score point = 1518\n",
        "\t( 1000 + ( ( 100 + ( 50 * 2.250 * 1.000 ) ) * 3 ) ) * 1.000\n",
        "\t - ( 2 * 60 * 1.000 )\n",
    };
    // Each search starts behind the previous match, so the lines must appear in this order, though
    // other output may stand between them.
    std::size_t at = 0;
    for (const char* line : lines) {
        const std::size_t found = out.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "in\n" << out;
        at = found + std::char_traits<char>::length(line);
    }
}

TEST_F(BattleScoreTest, RankIsTheHighestBoundaryReached) {
    load();
    struct Case {
        std::int32_t points, difficulty, rank;
    };
    // Boundaries are scaled by the mode coefficient and are inclusive. On normal the first one is
    // 100 x 1.25 = 125, so 125 points reach rank 1 and 124 do not; on easy it is 50, on hard 150.
    // Points past the last boundary stay at rank 15.
    const Case cases[] = {
        {200, 3, 2}, {199, 3, 1},   {99, 3, 0},    {0, 3, 0},  {1500, 3, 15}, {99999, 3, 15}, {125, 1, 1},
        {124, 1, 0}, {1875, 1, 15}, {1874, 1, 14}, {50, 0, 1}, {49, 0, 0},    {150, 2, 1},    {149, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rank, calcScoreRank(c.points, c.difficulty))
            << c.points << " at difficulty " << c.difficulty;
}

TEST_F(BattleScoreTest, TheFixedRankSwitchGivesTheDebugRank) {
    load();
    setDebugScoreRankValue(7);
    setDebugOptionBits(kDebugFixedScoreRankWord, kDebugFixedScoreRankSwitch, true);
    // 0 points would rank 0 and 99999 would rank 15, so an answer of 7 for both shows that the
    // points are ignored while the switch is on.
    EXPECT_EQ(7, calcScoreRank(0, 1));
    EXPECT_EQ(7, calcScoreRank(99999, 1));
    setDebugOptionBits(kDebugFixedScoreRankWord, kDebugFixedScoreRankSwitch, false);
    EXPECT_EQ(15, calcScoreRank(99999, 1));
}

TEST_F(BattleScoreTest, WithoutConstantsEveryBattleScoresOneAndRanksFifteen) {
    addSheet("r_bt_const", {});
    db::BattleConstants constants;
    ASSERT_EQ(1, constants.initialize());
    // With an empty sheet the base, the rates and the normal coefficient give nothing, and the
    // lower limit raises the result to 1.
    EXPECT_EQ(1, calcBattleScore(100, 4000, 2, 3, 1, 60));
    // Every boundary reads 0, which any points reach.
    EXPECT_EQ(15, calcScoreRank(1, 1));
}

TEST(EffectKindTest, KindsFourToNineMapToTwoToSeven) {
    // Inside 4..9 the answer is the kind less 2; both neighbours, 3 and 10, as well as zero and
    // negative kinds give -1.
    const std::int32_t cases[][2] = {{3, -1}, {4, 2}, {7, 5}, {9, 7}, {10, -1}, {-1, -1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(c[1], mapEffectKind(c[0])) << c[0];
}

// The additional chain-bonus sheet: a kind in its first six bits, rows sorted by kind.
class ChainBonusIndexTest : public db::test::DbSheetTest {
protected:
    void TearDown() override {
        // The built index is global. One left over from an earlier test could be mistaken for a
        // result by the tests that expect none.
        freeChainBonusIndex();
        DbSheetTest::TearDown();
    }
    void load(const std::string& rows) {
        // The version in the schema is the same 0x1234 that the sheet text declares, so both have
        // to be changed together.
        const ds::DatasheetSchema schema{0x1234, 8, nullptr, nullptr, 0};
        db::test::addSheetText("sheet r_btchbns\nversion 0x1234\nfield u6Kind\nfield u26Rest\n" + rows, "r_btchbns",
                               schema);
    }
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // Resuming one character after each match counts overlapping matches too.
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(ChainBonusIndexTest, ASortedSheetGivesFirstRowsAndCountsPerKind) {
    load("row a 0 0\nrow b 0 0\nrow c 3 0\nrow d 10 0\nrow e 10 0\nrow f 10 0\n");
    captureReports();
    buildChainBonusIndex();
    const ChainBonusIndex* index = chainBonusIndex();
    ASSERT_NE(index, nullptr);
    // A kind without rows has first -1 and count 0. Kind 3 starts at row 2 behind the two rows of
    // kind 0, and kind 10 holds rows 3 to 5.
    const std::int32_t first[kChainBonusKinds] = {0, -1, -1, 2, -1, -1, -1, -1, -1, -1, 3};
    const std::int32_t counts[kChainBonusKinds] = {2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3};
    for (int k = 0; k < kChainBonusKinds; ++k) {
        EXPECT_EQ(first[k], index->first[k]) << k;
        EXPECT_EQ(counts[k], index->count[k]) << k;
    }
    EXPECT_EQ(0u, count(reports(), "正常にそート"));
}

TEST_F(ChainBonusIndexTest, AnUnsortedRowIsReportedOnceAndCounted) {
    // Only row b breaks the order, as its kind 1 follows kind 2; row c rises again and adds no
    // second report. Kind 2 still counts both its rows, 0 and 2, although they are not adjacent:
    // first and count describe an unbroken run of rows only when the sheet is sorted.
    load("row a 2 0\nrow b 1 0\nrow c 2 0\n");
    captureReports();
    buildChainBonusIndex();
    ASSERT_NE(chainBonusIndex(), nullptr);
    EXPECT_EQ(1u, count(reports(), "追加チェーンボーナスデータが正常にそートされていません。"));
    EXPECT_EQ(1, chainBonusIndex()->first[1]);
    EXPECT_EQ(1, chainBonusIndex()->count[1]);
    EXPECT_EQ(0, chainBonusIndex()->first[2]);
    EXPECT_EQ(2, chainBonusIndex()->count[2]);
}

// A kind past the eleven tables is reported and skipped, not written past them.
TEST_F(ChainBonusIndexTest, AKindOutsideTheTablesIsReportedAndSkipped) {
    // 63 is the largest value that six bits hold, while the tables end at kind 10. Only row a is
    // left to be counted, hence the total of 1.
    load("row a 1 0\nrow b 12 0\nrow c 63 0\n");
    captureReports();
    buildChainBonusIndex();
    ASSERT_NE(chainBonusIndex(), nullptr);
    const std::string printed = reports();
    EXPECT_EQ(1u, count(printed, "kind 12 is not 0..10"));
    EXPECT_EQ(1u, count(printed, "kind 63 is not 0..10"));
    std::int32_t total = 0;
    for (int k = 0; k < kChainBonusKinds; ++k) total += chainBonusIndex()->count[k];
    EXPECT_EQ(1, total);
}

TEST_F(ChainBonusIndexTest, WithoutTheSheetNothingIsBuilt) {
    buildChainBonusIndex();
    EXPECT_EQ(nullptr, chainBonusIndex());
}

// The index reads the database's resident sheet 23, "r_btchbns"; the treasure rows that the
// loader's own table numbers 23 are never taken for it.
TEST_F(ChainBonusIndexTest, TheTreasureSheetIsNotTheChainBonusSheet) {
    EXPECT_STREQ(db::residentDatasheetName(db::kSheetBtChbns), "r_btchbns");
    const ds::DatasheetSchema schema{0x1234, 8, nullptr, nullptr, 0};
    db::test::addSheetText("sheet r_treasurebox\nversion 0x1234\nfield u6Kind\nfield u26Rest\nrow a 1 0\n",
                           "r_treasurebox", schema);
    // A build that finds no chain-bonus sheet leaves no index, and it does not stop a later build
    // from succeeding once the sheet has been added.
    buildChainBonusIndex();
    EXPECT_EQ(nullptr, chainBonusIndex());
    load("row a 1 0\n");
    buildChainBonusIndex();
    ASSERT_NE(nullptr, chainBonusIndex());
    EXPECT_EQ(1, chainBonusIndex()->count[1]);
}

}  // namespace
}  // namespace vireo::battle::test
