/*
 * Checks how the rows of the sheet "r_bt_const" become typed battle constants. The helper loaded()
 * writes the sheet, runs BattleConstants::initialize(), which fills the cache shared through
 * battleConstantsCache(), and returns the object for its getters. Tests then compare the cache,
 * the getters or the captured reports. Because the cache outlives a single test, the fixture saves
 * it before each one and puts it back afterwards.
 */
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
// Numbers go through the one column "ffVal" whatever the constant's name suggests, so a conversion
// to int, byte or radians happens on the reading side.
Row constant(const char* name, const std::string& value) {
    return {name, {{"ffVal", value}}};
}
Row text(const char* name, const char* value) {
    return {name, {{"ssVal", value}}};
}

class BattleConstantsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The cache is global state. Without this copy, the values one test loads would still be
        // there for the next.
        saved_ = battleConstantsCache();
    }
    void TearDown() override {
        battleConstantsCache() = saved_;
        DbSheetTest::TearDown();
    }
    // Loads r_bt_const with rows (plus the text rows every sheet carries) and initializes.
    BattleConstants loaded(std::vector<Row> rows, bool texts = true) {
        // With texts set, the six text constants exist and cause no missing-row reports, so a test
        // can count just the reports it is about. The five ability names are present but empty.
        if (texts) {
            rows.push_back(text("sGroundDamDef", "ground_damage_default"));
            for (int i = 0; i < 5; ++i)
                rows.push_back(text(("sEsGpAbiName" + std::to_string(i)).c_str(), ""));
        }
        addSheet("r_bt_const", rows);
        BattleConstants constants;
        // initialize() answers 1 when the sheet was found and 0 when it was not. EXPECT is used
        // because ASSERT cannot return from a function that has a result.
        EXPECT_EQ(1, constants.initialize());
        return constants;
    }
    BattleConstantsCache saved_{};
};
}  // namespace

TEST_F(BattleConstantsTest, AnEmptySheetYieldsTheDefaults) {
    captureReports();
    loaded({}, false);
    const std::string out = reports();
    const BattleConstantsCache& c = battleConstantsCache();
    EXPECT_EQ(60.0f, c.camRtrnAng);
    EXPECT_EQ(99999, c.hpMaxEx);
    EXPECT_EQ(8, c.enchantSlotNum);
    // Half of pi: the cache holds this angle in radians, so the default stands for 90 degrees.
    EXPECT_EQ(1.5707964f, c.angRotMax);
    EXPECT_EQ(0.0f, c.hpGreen);
    EXPECT_EQ(50000, c.hpMax);
    EXPECT_EQ(15000, c.hpMaxParam);
    EXPECT_EQ(10000, c.drskTime);
    EXPECT_EQ(2000, c.gpUnit);
    EXPECT_EQ(4, c.drpItmUnlc1);
    EXPECT_EQ(12, c.drpItmLvAdj);
    EXPECT_EQ(1.0f, c.breakStageMaxRates[0]);
    EXPECT_EQ(4.0f, c.breakStageMaxRates[1]);
    EXPECT_EQ(300, c.breakStageHitSlowTimes[2]);
    EXPECT_EQ(75.0f, c.breakPanelFlash[2]);
    EXPECT_EQ(40, c.baseBreakBorders[3]);
    EXPECT_EQ(140, c.abiPtMin[0]);
    EXPECT_EQ(500, c.abiRareChain[1]);
    EXPECT_EQ(30, c.abilityLotPowerCoefs[1]);
    EXPECT_EQ(999999, c.snsPriceMax);
    // The six missing text constants read as empty names, one report each.
    EXPECT_TRUE(c.groundDamDef.isEmpty());
    EXPECT_TRUE(c.easyGpAbilityNames[4].isEmpty());
    // One for the ground damage name and five for the ability names. The numeric constants that
    // fall back to defaults add no report of this kind.
    EXPECT_EQ(6u, count(out, "がみつかりません"));
}

TEST_F(BattleConstantsTest, RowsAreConvertedAsTheTableStoresThem) {
    captureReports();
    BattleConstants k =
        loaded({constant("iHpYellow", "50"), constant("iDrpItmUnlc1", "300"), constant("fAngRotAcc", "180"),
                constant("iScBase", "2.5"), constant("iScRankBd15", "77"), constant("iAbiPtFixHq", "61"),
                constant("fBrkStg2MaxRate", "6"), constant("iAbiSellPrice10", "900"),
                constant("iEsGpAbiCost2", "3")});
    // Most numeric rows are absent here too, yet nothing is reported, because the text rows are
    // present.
    EXPECT_EQ(0u, count(reports(), "がみつかりません"));
    const BattleConstantsCache& c = battleConstantsCache();
    // The row holds a percentage and the cache a fraction: 50 / 100 = 0.5.
    EXPECT_EQ(0.5f, c.hpYellow);
    // 300 - 256 = 44.
    EXPECT_EQ(44, c.drpItmUnlc1);  // 300 kept as one byte
    EXPECT_EQ(3.1415927f, c.angRotAcc);
    EXPECT_EQ(2.5f, c.scoreTable[0]);  // read as a float although its name says int
    // The names count from 1 and the array from 0, so row 15 lands at index 14.
    EXPECT_EQ(77, c.scoreRankBorders[14]);
    // No row was given for this one, so it keeps its default of 60 beside the loaded 61.
    EXPECT_EQ(60, c.abiPtFix[0]);
    EXPECT_EQ(61, c.abiPtFix[1]);
    EXPECT_EQ(6.0f, c.breakStageMaxRates[1]);
    // These prices are numbered from 2, so the row ending in 10 is stored at index 10 - 2 = 8.
    EXPECT_EQ(900, c.abilitySellPrices[8]);
    EXPECT_EQ(3, c.easyGpAbilityCosts[2]);
    // The cached name keeps the first 15 characters of the text, while the getter on the next line
    // still answers the whole string.
    EXPECT_EQ(FixedName::fromText("ground_damage_d"), c.groundDamDef);
    EXPECT_STREQ("ground_damage_default", k.getGroundDamDef());
}

TEST_F(BattleConstantsTest, EnchantSlotCountIsClampedWithAReport) {
    struct Case {
        const char* value;
        std::int32_t want;
        const char* message;
    } cases[] = {{"12", 8, "エンチャントスロット効果枠は8を超えられない"},
                 {"-3", 1, "エンチャントスロット効果枠は1以上が必要"},
                 {"0", 1, "エンチャントスロット効果枠は1以上が必要"},
                 {"5", 5, nullptr}};
    // Each case replaces the datasheet manager, so the sheet written for the case before cannot
    // answer for this one.
    for (const Case& c : cases) {
        ds::DatasheetManager::destroyInstance();
        ds::DatasheetManager::createInstance();
        captureReports();
        loaded({constant("iEnchantSlotNum", c.value)});
        const std::string out = reports();
        EXPECT_EQ(c.want, battleConstantsCache().enchantSlotNum) << c.value;
        // Counting the part common to both messages shows that a value out of range gives one
        // report in total, and that 5, which is in range, gives none.
        EXPECT_EQ(c.message ? 1u : 0u, count(out, "エンチャントスロット効果枠")) << c.value;
        if (c.message) {
            EXPECT_EQ(1u, count(out, c.message)) << c.value;
            EXPECT_NE(std::string::npos, out.find("DatabaseBattleConstants")) << out;
        }
    }
}

// The last case, 2147483520, is 2^31 - 128, the largest float below 2^31. It must come through
// exact, while 3e10 has to be clamped before the cast, since converting a float that does not fit
// an int is undefined.
TEST_F(BattleConstantsTest, GetIntTruncatesAndClampsToTheIntRange) {
    struct Case {
        const char* value;
        std::int32_t want;
    } cases[] = {{"2.9", 2},
                 {"-2.9", -2},
                 {"3e10", std::numeric_limits<std::int32_t>::max()},
                 {"-3e10", std::numeric_limits<std::int32_t>::min()},
                 {"2147483520", 2147483520}};
    std::vector<Row> rows;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        rows.push_back(constant(("iCase" + std::to_string(i)).c_str(), cases[i].value));
    BattleConstants k = loaded(rows);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].want, k.getInt(name(("iCase" + std::to_string(i)).c_str()), 7)) << cases[i].value;
    // The second argument is the answer for a missing row. Rows that exist do not use it.
    EXPECT_EQ(7, k.getInt(name("iNoSuchRow"), 7));
    EXPECT_EQ(-1.5f, k.getFloat(name("fNoSuchRow"), -1.5f));
}

TEST_F(BattleConstantsTest, NaNReadsAsZero) {
    // vireo-pack refuses texts that are no number, so the NaN goes into the mapped row.
    BattleConstants k = loaded({constant("iNan", "1")});
    ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleConstants);
    auto* row = const_cast<std::uint8_t*>(sheet->findRecord(name("iNan")));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The value is the first field of the row, so four bytes at its start replace it. They go in
    // after initialize(), and getInt still sees them because it reads the row itself and not a
    // cached copy.
    std::memcpy(row, &nan, 4);
    // The row exists, so the fallback 7 does not apply; NaN has its own answer, 0.
    EXPECT_EQ(0, k.getInt(name("iNan"), 7));
}

TEST_F(BattleConstantsTest, BoundedGettersAnswerOutsideTheirRangeWithoutTheSheet) {
    BattleConstants k;  // not initialized: any sheet read would give the defaults
    // Past the end a border answers 65535, and below the start it answers 0.
    EXPECT_EQ(65535, k.getBaseBreakBorder(4));
    EXPECT_EQ(0, k.getBaseBreakBorder(-1));
    EXPECT_EQ(65535, k.getBreakPresBorder(9));
    EXPECT_EQ(1.0f, k.getBreakStageMaxRate(3));
    EXPECT_EQ(200, k.getBreakStageHitSlowTime(0));
    EXPECT_EQ(0.1f, k.getBreakStageHitSlowRate(4));
    EXPECT_EQ(100.0f, k.getBreakPanelFlash(3));
    // Open points count from 1, so 0 is already outside and 6 is the last one shown to be valid
    // below.
    EXPECT_EQ(0, k.getAugurOpenPoint(0));
    EXPECT_EQ(0, k.getAugurOpenPoint(7));
    addSheet("r_bt_const", {constant("iBaseBreakBd4", "99"), constant("iAugurOpenPt6", "12")});
    ASSERT_EQ(1, k.initialize());
    EXPECT_EQ(99, k.getBaseBreakBorder(3));
    // Index 4 still gives the fixed answer once a sheet is there; the row named Bd4 belongs to
    // index 3.
    EXPECT_EQ(65535, k.getBaseBreakBorder(4));
    EXPECT_EQ(12, k.getAugurOpenPoint(6));
}

TEST_F(BattleConstantsTest, WithoutTheSheetInitializeKeepsTheCache) {
    loaded({constant("iGpUnit", "123")});
    ds::DatasheetManager::destroyInstance();
    ds::DatasheetManager::createInstance();
    // The resident sheets must be looked up again in the new, empty manager, or the lookup would
    // still refer to the one just destroyed.
    lookUpResidentDatasheets();
    BattleConstants k;
    EXPECT_EQ(0, k.initialize());
    // A failed initialize() leaves the earlier values in place and does not fall back to the
    // defaults.
    EXPECT_EQ(123, battleConstantsCache().gpUnit);
}

TEST_F(BattleConstantsTest, ResistanceTiersFollowTheCachedBorders) {
    loaded({});
    // The pairs stand on both sides of each border: below 0 is tier 5, exactly 0 is 4, 1 to 9 is
    // 3, 10 to 99 is 2, exactly 100 is 0, and above 100 is 1. The tier numbers therefore do not
    // rise with the value.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 4},  {-5, 5}, {101, 1}, {1, 3},  {9, 3},
                                                           {10, 2}, {99, 2}, {100, 0}, {500, 1}};
    for (const auto& [value, tier] : cases) EXPECT_EQ(tier, getResistanceTier(value)) << value;
}

// Unlike the bounded getters, these have no answer for a bad index and end the program.
// EXPECT_DEATH runs the call in a child process and looks for the text in its error output.
TEST_F(BattleConstantsTest, IndexedGetterOutsideItsRangeStops) {
    BattleConstants k;
    EXPECT_DEATH(k.getScoreTable(13), "score table");
    // Index 1 is refused because the sell prices start at 2.
    EXPECT_DEATH(k.getAbilitySellPrice(1), "sell price");
}
