/*
 * Writes small ability, auto-ability, item and r_btchbns sheets, binds info objects to their rows
 * by name or number, and checks what the accessors make of the raw columns: clamping, fallbacks,
 * unit conversion and category tables. The composite entry is tried over two sheets, and the row
 * views are checked against the same rules as the infos. Costs also depend on two pieces of global
 * state, the battle constants cache and the configuration singleton, so the fixture sets the first
 * before each test and puts both back afterwards.
 */
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <gtest/gtest.h>

#include <string>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
// Gives every test a GP unit of 2000 and a two-entry easy-mode table, in which "cheap" is reduced
// by 2 units.
class AbilityTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The cache is one shared object that the tests write to, so the whole of it is copied
        // here and restored in TearDown.
        saved_ = battleConstantsCache();
        BattleConstantsCache& c = battleConstantsCache();
        c.gpUnit = 2000;
        // An empty name ends the table, so clearing all the names first makes sure nothing follows
        // the two entries set below.
        for (FixedName& n : c.easyGpAbilityNames) n = FixedName{};
        c.easyGpAbilityNames[0] = name("other");
        c.easyGpAbilityCosts[0] = 9;
        c.easyGpAbilityNames[1] = name("cheap");
        c.easyGpAbilityCosts[1] = 2;
    }
    void TearDown() override {
        battleConstantsCache() = saved_;
        // Needed for a test that stops early with a configuration still in place. After a normal
        // run there is none left, so the call must also work without an instance.
        DatabaseConfig::destroyInstance();
        DbSheetTest::TearDown();
    }
    BattleConstantsCache saved_{};
};

Row ability(const char* name, std::map<std::string, std::string> values) {
    return {name, std::move(values)};
}
}  // namespace

// A negative i17QvtCount means the cost is not in the sheet and the caller's value is used
// instead: "fixed" holds -1, so 42 comes back as 42, while "cheap" returns its own 5000.
TEST_F(AbilityTest, QvtCountCostAndKindRules) {
    addSheet("r_bt_ability",
             {ability("fixed", {{"i17QvtCount", "-1"}, {"u8AbilityKind", "3"}}),
              ability("cheap", {{"i17QvtCount", "5000"}, {"u8AbilityKind", "8"}}),
              ability("tiny", {{"i17QvtCount", "1000"}}), ability("kind21", {{"u8AbilityKind", "21"}}),
              ability("kind22", {{"u8AbilityKind", "22"}}),
              ability("menu2", {{"u8AbilityKind", "30"}, {"u4MenuCategory", "2"}}),
              ability("stay", {{"i12QvtStayCount", "-5"}, {"u4AblType", "3"}, {"u14ArtsNameFrame", "60"}})});
    BattleAbilityInfo fixed(name("fixed")), cheap(name("cheap"), 77), tiny(name("tiny")), k21(name("kind21")),
        k22(name("kind22")), menu2(name("menu2")), stay(name("stay"));
    EXPECT_EQ(42, fixed.getQvtCount(42));
    EXPECT_TRUE(fixed.isFixedCostAttack());
    // The -1 column hands back the first argument, 11; the second has no effect on this result.
    EXPECT_EQ(11, fixed.getAttackQvtCount(11, 3));
    EXPECT_EQ(0, cheap.getAttackQvtCount(11, 3));  // kind 8 is no attack
    EXPECT_FALSE(cheap.isFixedCostAttack());
    EXPECT_EQ(5000, cheap.getQvtCount(42));
    EXPECT_EQ(77, cheap.getUserValue());

    // The easy-mode reduction applies at difficulty 0 only, and never below 0.
    EXPECT_EQ(5000, cheap.getCost());
    // Whole units only: 5000 / 2000 gives 2 and the remainder is dropped.
    EXPECT_EQ(2, cheap.getCostInGpUnits());
    DatabaseConfig::createInstance();
    DatabaseConfig::instance()->setValue(kConfigDifficultyKey, 0);
    // The table's 2 units are worth 2 * 2000 = 4000, and 5000 - 4000 leaves 1000.
    EXPECT_EQ(1000, cheap.getCost());
    // "fixed" is not in the table; its raw -1 is raised to 0.
    EXPECT_EQ(0, fixed.getCost());
    battleConstantsCache().easyGpAbilityNames[0] = FixedName{};  // an empty name ends the table
    EXPECT_EQ(5000, cheap.getCost());
    DatabaseConfig::destroyInstance();  // without a configuration the difficulty reads 1
    EXPECT_EQ(5000, cheap.getCost());
    battleConstantsCache().gpUnit = 0;
    // A unit of 0 gives 0 instead of dividing by it.
    EXPECT_EQ(0, cheap.getCostInGpUnits());

    // The Qvt cost against a limit: the whole limit for a negative column, else the column plus
    // the adjustment, never below 0; any kind (a GP ability's column counts too).
    EXPECT_EQ(100, fixed.getQvtCost(100, 5));
    // 5000 + 3 = 5003 goes past the limit of 100, so the limit does not cap a column that is not
    // negative. Below, 1000 - 2000 stops at 0.
    EXPECT_EQ(5003, cheap.getQvtCost(100, 3));
    EXPECT_EQ(0, tiny.getQvtCost(100, -2000));
    EXPECT_TRUE(fixed.isQvtAbility());
    EXPECT_FALSE(cheap.isQvtAbility());  // kind 8
    EXPECT_FALSE(k21.isQvtAbility());

    // Kinds 21 and 22 sit on either side of a boundary, the last of 15 to 21 and the first of 22
    // to 27, so an off-by-one in either range shows here. For "menu2" the class 3 comes with menu
    // category 2, and a row with neither column set gets 1.
    EXPECT_EQ(7, k21.getUseClass());
    EXPECT_EQ(1, k22.getUseClass());
    EXPECT_TRUE(k21.isKind15To21());
    EXPECT_TRUE(k22.isKind22To27());
    EXPECT_EQ(3, menu2.getUseClass());
    EXPECT_EQ(1, tiny.getUseClass());
    // A stay count of -5 reads as 0 and counts as no stay.
    EXPECT_EQ(0, stay.getQvtStayCount());
    EXPECT_FALSE(stay.hasQvtStay());
    EXPECT_TRUE(stay.isAblType3());
    // Frames are converted at 60 per second, so 60 frames make 1000 ms.
    EXPECT_EQ(1000, stay.getArtsNameTimeMs());
}

// Row "a" holds values beyond the allowed maximums and "b" values within them, so both the clamped
// and the unchanged result are seen.
TEST_F(AbilityTest, BoundedAccessorsAndMaximums) {
    addSheet("r_bt_ability", {ability("a", {{"i16AblArgInt1", "-300"},
                                            {"sReplaceFinish", "finisher"},
                                            {"sRedirectTo3", "target"},
                                            {"u1SeqTermination", "1"},
                                            {"u1RsvFlag3", "1"},
                                            {"u8AblSndKind", "200"},
                                            {"u4YRgCheckType", "9"},
                                            {"u8CamArtsSelType", "8"},
                                            {"sScriptId", "script"},
                                            {"i16ScriptArg1", "-2"},
                                            {"u10ReplaceCtg3", "1023"}}),
                              ability("b", {{"u8AblSndKind", "22"}, {"u4YRgCheckType", "2"}})});
    BattleAbilityInfo a(name("a")), b(name("b"));
    captureReports();
    EXPECT_EQ(-300, a.getArgInt(1));
    EXPECT_EQ(name("finisher"), a.getReplaceAbility(2));
    EXPECT_TRUE(a.hasReplaceAbility(2));
    EXPECT_FALSE(a.hasReplaceAbility(0));
    EXPECT_EQ(name("target"), a.readRedirectTo(3));
    // The row sets just two flag columns, u1SeqTermination and u1RsvFlag3, and they are read
    // through one shared numbering as flags 2 and 7.
    EXPECT_TRUE(a.getFlag(2));
    EXPECT_TRUE(a.getFlag(7));
    EXPECT_FALSE(a.getFlag(0));
    // Valid indexes report nothing, even where the value is unset, as with replacement 0 and flag
    // 0.
    EXPECT_EQ(0u, count(reports(), "アビリティ<"));
    // Each of these four indexes is out of range. The result is 0, empty or false, and the four
    // calls together leave four reports naming the ability.
    EXPECT_EQ(0, a.getArgInt(2));
    EXPECT_TRUE(a.getReplaceAbility(4).isEmpty());
    EXPECT_FALSE(a.getFlag(-1));
    EXPECT_EQ(0, a.getAutoStatusEffectTimeMs(1));
    EXPECT_EQ(4u, count(reports(), "アビリティ<a>"));
    // 200, 9 and 8 are cut to the maximums 22, 3 and 7; they do not wrap or fall back to 0.
    EXPECT_EQ(22u, a.getSoundKind());
    EXPECT_EQ(3u, a.getYRangeCheckType());
    EXPECT_EQ(7u, a.getCamArtsSelType());
    EXPECT_EQ(22u, b.getSoundKind());
    EXPECT_EQ(2u, b.getYRangeCheckType());
    BattleAbilityScript script{};
    EXPECT_TRUE(a.getScript(&script));
    EXPECT_EQ(name("script"), script.scriptId);
    EXPECT_EQ(-2, script.argument1);
    // Without a script id there is no script, and the return value is the only sign of it checked
    // here.
    EXPECT_FALSE(b.getScript(&script));
    std::uint32_t categories[3];
    a.getReplaceCategories(categories);
    // The columns count from 1 and the array from 0, so u10ReplaceCtg3 lands in slot 2. 1023 is
    // the largest value ten bits hold.
    EXPECT_EQ(1023u, categories[2]);
}

// The question mark is dropped and the rest is appended. In the last case 14 characters plus "xyz"
// would make 17, and the result is cut to 15, keeping only the x. Null and empty text leave the
// name as it was.
TEST(AbilitySuffix, OnlyAQuestionMarkWithMoreCharactersAppends) {
    struct Case {
        const char* name;
        const char* text;
        const char* want;
    } cases[] = {{"abil", "?ab", "abilab"}, {"abil", "?", "abil"},
                 {"abil", "xab", "abil"},   {"abil", "", "abil"},
                 {"abil", nullptr, "abil"}, {"fourteen_chars", "?xyz", "fourteen_charsx"}};
    for (const Case& c : cases) {
        FixedName out{};
        BattleAbilityInfo::appendSuffix(&out, FixedName::fromText(c.name), c.text);
        EXPECT_EQ(FixedName::fromText(c.want), out) << c.name << " " << (c.text ? c.text : "null");
    }
}

// One entry can stand for a row of either sheet. The category does not follow from the kind alone:
// s301_at700 and s301_at701 are both kind 2 but give 3 and 2. The auto-ability row sets no kind,
// yet reads as kind 7 in category 1.
TEST_F(AbilityTest, CompositeEntryPrefersTheAbility) {
    addSheet("r_bt_ability", {ability("s301_at700", {{"u8AbilityKind", "2"}, {"sStringResId", "arts_name"}}),
                              ability("s301_at701", {{"u8AbilityKind", "2"}}),
                              ability("xs301_at700", {{"u8AbilityKind", "5"}}),
                              ability("gauge", {{"u8AbilityKind", "17"}, {"i17QvtCount", "5000"}}),
                              ability("plain", {{"u8AbilityKind", "9"}, {"i17QvtCount", "-1"}})});
    addSheet("r_btautoablty", {{"auto",
                                {{"sStringResId", "auto_name"},
                                 {"sInfoStResId", "auto_info"},
                                 {"i16MenuSortNo", "-4"},
                                 {"i16AutoAblArgInt1", "12"},
                                 {"u1RsvFlag3", "1"}}}});
    struct Case {
        const char* name;
        std::int32_t kind, category;
    } cases[] = {{"s301_at700", 2, 3}, {"s301_at701", 2, 2}, {"xs301_at700", 5, 2},
                 {"gauge", 17, 17},    {"plain", 9, 4},      {"auto", 7, 1}};
    for (const Case& c : cases) {
        AbilityOrAutoAbilityInfo entry;
        ASSERT_TRUE(entry.assign(name(c.name))) << c.name;
        EXPECT_EQ(c.kind, entry.getKind()) << c.name;
        EXPECT_EQ(c.category, entry.getMenuCategory()) << c.name;
        EXPECT_EQ(name(c.name), entry.getLabel());
    }
    // The same entry is bound again and again from here on, so each assign must replace all of the
    // previous binding. hasAutoAbility turning false after "auto" checks this.
    AbilityOrAutoAbilityInfo entry;
    ASSERT_TRUE(entry.assign(name("gauge")));
    EXPECT_EQ(2, entry.getCost(0));  // 5000 / "iGpUnit" 2000
    ASSERT_TRUE(entry.assign(name("plain")));
    // The -1 column passes the caller's 33 through, whereas an auto-ability costs 0 whatever is
    // passed.
    EXPECT_EQ(33, entry.getCost(33));
    ASSERT_TRUE(entry.assign(name("auto")));
    EXPECT_TRUE(entry.hasAutoAbility());
    EXPECT_EQ(0, entry.getCost(33));
    EXPECT_EQ(name("auto_name"), entry.getName());
    EXPECT_EQ(name("auto_info"), entry.getInfoName());
    EXPECT_EQ(-4, entry.getSortNumber());
    EXPECT_EQ(12, entry.autoAbility().getArgInt(1));
    EXPECT_TRUE(entry.autoAbility().getReserveFlag(3));
    ASSERT_TRUE(entry.assign(name("s301_at700")));
    EXPECT_FALSE(entry.hasAutoAbility());
    EXPECT_EQ(name("arts_name"), entry.getName());
    // A failed assign also drops the old binding: the entry held s301_at700 just before, and now
    // its label, kind, category and name are all empty or 0.
    EXPECT_FALSE(entry.assign(name("none")));
    EXPECT_TRUE(entry.getLabel().isEmpty());
    EXPECT_EQ(0, entry.getKind());
    EXPECT_EQ(0, entry.getMenuCategory());
    EXPECT_TRUE(entry.getName().isEmpty());
}

TEST_F(AbilityTest, ItemCategoriesMapThroughTheTable) {
    std::vector<Row> rows;
    for (int c = 0; c <= 12; ++c)
        rows.push_back({"item" + std::to_string(c),
                        {{"u8ItemCategory", std::to_string(c)}, {"u16SortCategoryByCategory", "65535"}}});
    addSheet("r_item", rows);
    // Indexed by u8ItemCategory: 3 becomes 7, 4 and 5 become the negative values -1 and -2, and 10
    // to 12 become 0.
    const std::int32_t want[13] = {0, 2, 3, 7, -1, -2, 6, 1, 4, 5, 0, 0, 0};
    for (int c = 0; c <= 12; ++c) {
        ItemInfo item(name(("item" + std::to_string(c)).c_str()));
        ASSERT_TRUE(item.isBound());
        EXPECT_EQ(want[c], item.getCategory()) << c;
        // The 16-bit column is read as unsigned, so its largest value stays 65535 and does not
        // turn into -1.
        EXPECT_EQ(65535, item.getSortCategory());
    }
}

// 63 and 67108863 are the largest values 6 and 26 bits hold. Beta pairs a full second field with
// kind 5, so bits leaking from one field into the other would change the 5.
TEST_F(AbilityTest, ChbnsRowsBindByNameOrNumber) {
    const ds::DatasheetSchema schema{0x1234, 8, nullptr, nullptr, 0};
    addSheetText(
        "sheet r_btchbns\nversion 0x1234\nfield u6Kind\nfield u26Rest\n"
        "row alpha 63 1\nrow beta 5 67108863\nrow gamma 0 0\n",
        "r_btchbns", schema);
    // A number is a row index counted from 0, so 1 is beta and 7 lies past the three rows. A
    // failed lookup of either sort leaves the row id at -1.
    BtChbnsInfo byNumber(1), byName(name("gamma")), missing(name("delta")), none(7);
    EXPECT_EQ(name("beta"), byNumber.getStoredName());
    EXPECT_EQ(1, byNumber.getRowId());
    EXPECT_EQ(5u, byNumber.getKind());
    EXPECT_EQ(2, byName.getRowId());
    EXPECT_EQ(-1, missing.getRowId());
    EXPECT_FALSE(none.isBound());
    EXPECT_EQ(-1, none.getRowId());
    // Assigning by name moves an object first bound by number, and both its row id and its kind
    // follow.
    EXPECT_TRUE(byNumber.assign(name("alpha")));
    EXPECT_EQ(0, byNumber.getRowId());
    EXPECT_EQ(63u, byNumber.getKind());
}

// A view is made from a bound info's record and applies the same rules: sound kind 99 is cut to
// 22, 120 frames become 2000 ms and item category 3 maps to 7.
TEST_F(AbilityTest, RowViewsReadAsTheirInfos) {
    addSheet(
        "r_bt_ability",
        {ability("viewed", {{"u8AblSndKind", "99"}, {"i16AblArgInt0", "-5"}, {"u14ArtsNameFrame", "120"}})});
    addSheet("r_item", {{"potion", {{"u8ItemCategory", "3"}}}});
    addSheet("r_btautoablty", {{"auto", {{"u9AutoAblKind", "511"}}}});
    BattleAbilityInfo info(name("viewed"));
    const BattleAbilityRow row(info.record());
    EXPECT_EQ(22u, row.getSoundKind());
    EXPECT_EQ(-5, row.getArgInt(0));
    EXPECT_EQ(2000, row.getArtsNameTimeMs());
    captureReports();
    EXPECT_EQ(0, row.getArgInt(2));
    EXPECT_EQ(1u, count(reports(), "アビリティ<viewed>"));  // the view names its row
    EXPECT_EQ(7, ItemRow(ItemInfo(name("potion")).record()).getCategory());
    // 511 fills all nine bits of the column and comes back whole.
    EXPECT_EQ(511u, BattleAutoAbilityRow(BattleAutoAbilityInfo(name("auto")).record()).getKind());
}
