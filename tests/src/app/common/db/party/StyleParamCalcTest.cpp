// Style parameters over equipment, auto, passive and special ability sheets written with
// vireo-pack's sheet writer: limits by configuration, floors, the ability list's bound,
// special abilities picked by genre counters, the boosted second pass, copy flags and sheet
// numbers outside the vectors.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Status kinds serve both as indexes into base_ and as the argument of getValue. The passive row
// pv_atk names kind 5 as text in its sheet, so kAttack and that row have to stay in step.
constexpr std::int32_t kHp = 1, kAttack = 5, kMagic = 6;

// Builds one row for the r_btautoablty sheet, with the numbers as text because the columns are
// written from strings. What the two arguments mean depends on the kind: 271 takes a genre and an
// amount to count, while 0 hands its value to the passive named in the last parameter.
std::map<std::string, std::string> autoAbility(const char* kind, const char* arg0 = "0", const char* arg1 = "0",
                                               const char* passive = "") {
    return {{"u9AutoAblKind", kind}, {"i16AutoAblArgInt0", arg0}, {"i16AutoAblArgInt1", arg1},
            {"sAutoAblArgStr0", passive}, {"sStringResId", "$txt"}};
}

class StyleParamCalcTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        std::vector<Row> items, pieces, autos;
        // Eight accessories with three plain abilities each.
        for (int p = 1; p <= 8; ++p) {
            // Each piece has a row under the same name in r_item and r_itemwp, so a new piece must
            // be added to both lists.
            const std::string piece = "acc_" + std::to_string(p);
            items.push_back({piece, {{"u8ItemCategory", "2"}}});
            std::map<std::string, std::string> values;
            const char* fields[] = {"sAbility", "sAbility2", "sAbility3"};
            for (int a = 0; a < 3; ++a) {
                // The names tell where an ability came from: piece 1 carries aa10, aa11 and aa12,
                // piece 8 carries aa80 to aa82. The order tests read slot and column back from
                // them.
                const std::string ability = "aa" + std::to_string(p * 10 + a);
                values[fields[a]] = ability;
                autos.push_back({ability, autoAbility("1", "7")});
            }
            pieces.push_back({piece, values});
        }
        const struct {
            const char* piece;
            std::map<std::string, std::string> ability;
        } specials[] = {
            {"acc_cnt3", autoAbility("271", "5", "3")},      // genre 5 counts 3
            {"acc_cnt1", autoAbility("271", "6", "1")},      // genre 6 counts 1
            {"acc_cnt45", autoAbility("271", "45", "2")},    // genre 45 counts 2
            {"acc_boost", autoAbility("207", "150")},
            {"acc_copy", autoAbility("202")},
            {"acc_bad_counter", autoAbility("271", "70", "3")},
            {"acc_bad_kind", autoAbility("0", "10", "0", "pv_far")},
            {"acc_atk", autoAbility("0", "10", "0", "pv_atk")},
            {"acc_neg", autoAbility("291", "-20", "4")},
        };
        for (const auto& s : specials) {
            items.push_back({s.piece, {{"u8ItemCategory", "2"}}});
            // Skips the four characters of "acc_" so that piece acc_cnt3 carries ability ab_cnt3.
            // Every name in the table above must therefore start with that prefix.
            const std::string ability = std::string("ab_") + (s.piece + 4);
            pieces.push_back({s.piece, {{"sAbility", ability}}});
            autos.push_back({ability, s.ability});
        }
        // No piece carries these. They reach a calculation only through the sAbility column of
        // r_spablty, when a genre counter picks them.
        for (const char* sp : {"sp_two", "sp_three", "sp_four"}) autos.push_back({sp, autoAbility("1")});
        // Has the same passive and the same value 10 as ab_atk, so any difference between the two
        // results comes from the genre and not from the ability.
        autos.push_back({"sp_atk", autoAbility("0", "10", "0", "pv_atk")});
        // Belongs to no piece either; the text test looks it up by name through makeEffect.
        autos.push_back({"ab_pct", autoAbility("287", "250", "3")});
        addSheet("r_item", items);
        addSheet("r_itemwp", pieces);
        addSheet("r_btautoablty", autos);
        addSheet("r_pasv_ablty", {{"pv_atk", {{"u8StatusModKind0", "5"}, {"sStringResId", "$pv_atk"}}},
                                  {"pv_far", {{"u8StatusModKind0", "80"}, {"u8StatusModKind1", "6"}}}});
        // Genre 5 has three steps, at counts 2, 3 and 4, so that a counter of 3 has one row below
        // it, one that fits exactly and one out of reach. The rank differs in each of its rows and
        // shows which one was taken.
        addSheet("r_spablty", {{"g5_two", {{"sAbility", "sp_two"}, {"i8Count", "2"}, {"u6Genre", "5"}, {"u4Rank", "1"}}},
                               {"g5_three", {{"sAbility", "sp_three"}, {"i8Count", "3"}, {"u6Genre", "5"}, {"u4Rank", "2"}}},
                               {"g5_four", {{"sAbility", "sp_four"}, {"i8Count", "4"}, {"u6Genre", "5"}, {"u4Rank", "3"}}},
                               {"g6_one", {{"sAbility", "sp_two"}, {"i8Count", "1"}, {"u6Genre", "6"}, {"u4Rank", "1"}}},
                               {"g45", {{"sAbility", "sp_atk"}, {"i8Count", "2"}, {"u6Genre", "45"}, {"u4Rank", "4"}}}});
        DatabaseConfig::createInstance();
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        // Filled anew before each test, since several tests overwrite single kinds. The size must
        // be kStatusKindCount because the calculation gets only a bare pointer.
        base_.assign(kStatusKindCount, 0);
        base_[kHp] = 1000;
        base_[kAttack] = 50;
        base_[kMagic] = 60;
    }
    void TearDown() override {
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DatabaseConfig::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Registers the item with the equipment manager and returns the id that setSlot and
    // setEquipment take. The check is an EXPECT because a gtest ASSERT returns without a value and
    // cannot stand in a function that returns one.
    std::int32_t piece(const std::string& item) {
        const std::int32_t id = DatabaseEquipmentManager::instance()->addPiece(name(item.c_str()));
        EXPECT_GE(id, 0) << item;
        return id;
    }
    // Lists the applied abilities in the order of the calculation. Only the first n entries of the
    // buffer are read, n being the count that copyAbilityNames returns.
    std::vector<std::string> names(const StyleParamCalc& calc) {
        FixedName out[kCalcAbilityMax];
        const std::int32_t n = calc.copyAbilityNames(out);
        std::vector<std::string> v;
        for (std::int32_t i = 0; i < n; ++i) v.push_back(out[i].c_str());
        return v;
    }
    // The limits test changes these values after building its calculation and expects the next
    // recalculate to see them. The vector must therefore not be resized or destroyed while a
    // calculation still uses its data.
    std::vector<std::int32_t> base_;
};

TEST_F(StyleParamCalcTest, LimitsByConfigurationAndFloors) {
    base_[kHp] = 50000;
    base_[kAttack] = 3000;
    StyleParamCalc calc(base_.data());
    calc.recalculate();
    EXPECT_EQ(calc.getValue(kHp), 15000);
    EXPECT_EQ(calc.getValue(kAttack), 1500);
    // Flag 22 lifts the limits, but only the next recalculate applies it: 50000 was cut to 15000
    // before and now passes under 99999, and 3000 is no longer cut to 1500.
    DatabaseConfig::instance()->setFlag(22, true);
    calc.recalculate();
    EXPECT_EQ(calc.getLimit(0), 99999);
    EXPECT_EQ(calc.getValue(kHp), 50000);
    EXPECT_EQ(calc.getValue(kAttack), 3000);
    // The flag goes back off so that the values below are worked out under the ordinary limits
    // again.
    DatabaseConfig::instance()->setFlag(22, false);

    // Values below their floor are raised to it: 10 becomes 100 for kind 1 and -40 becomes 5 for
    // kind 5, while -3 for kind 16 becomes 0. Kind 7 goes the other way and is cut from 500 to
    // 100.
    base_[kHp] = 10;
    base_[kAttack] = -40;
    base_[7] = 500;
    base_[16] = -3;
    calc.recalculate();
    EXPECT_EQ(calc.getValue(kHp), 100);
    EXPECT_EQ(calc.getValue(kAttack), 5);
    EXPECT_EQ(calc.getValue(7), 100);
    EXPECT_EQ(calc.getValue(16), 0);
    std::int32_t words[kCalcExtraWords];
    calc.copyExtraWords(words);
    EXPECT_EQ(std::vector<std::int32_t>(words, words + 6), (std::vector<std::int32_t>{1, 6, 11, 16, 21, 26}));
}

TEST_F(StyleParamCalcTest, TheTwentiethAbilityIsIgnored) {
    StyleParamCalc calc(base_.data());
    // Eight pieces bring 24 abilities. Slots 0 to 5 fill the first 18 places and aa70 takes the
    // nineteenth, so aa71, aa72 and all three of slot 7 are left out.
    for (int p = 1; p <= 8; ++p) calc.setSlot(p - 1, piece("acc_" + std::to_string(p)));
    calc.recalculate();
    EXPECT_EQ(calc.getEffectCount(), 19);
    const std::vector<std::string> applied = names(calc);
    ASSERT_EQ(applied.size(), 19u);
    EXPECT_EQ(applied.front(), "aa10");
    EXPECT_EQ(applied.back(), "aa70");  // slot 6's first; the 20th on is dropped
    char text[32];
    // Index 19 is one past the last effect, 18. The call must still terminate the buffer, because
    // text starts uninitialised.
    calc.getEffectText(text, sizeof text, 19);
    EXPECT_STREQ(text, "");
}

TEST_F(StyleParamCalcTest, EffectTextsCarryTheirValues) {
    StyleParamCalc calc(base_.data());
    // The three abilities of acc_1 become effects 0 to 2, which puts ab_neg at index 3.
    calc.setSlot(0, piece("acc_1"));
    calc.setSlot(1, piece("acc_neg"));
    calc.recalculate();
    ASSERT_EQ(calc.getEffectCount(), 4);
    EXPECT_TRUE(calc.getEffect(3)->negative0);
    EXPECT_FALSE(calc.getEffect(3)->negative1);
    // The signed form writes the magnitude only, 20 for -20, and leaves the sign to negative0. The
    // size includes the terminator, so 7 bytes hold the six characters of "$txt 2" and 5 bytes
    // hold just "$txt". Indexes 4 and -1 lie outside the list and give an empty text.
    const struct {
        std::int32_t effect;
        bool signedForm;
        std::int32_t size;
        const char* want;
    } cases[] = {{0, false, 32, "$txt 7 0"},   {0, true, 32, "$txt 7 0"},  {3, false, 32, "$txt -20 4"},
                 {3, true, 32, "$txt 20 4"},   {3, true, 7, "$txt 2"},     {3, true, 5, "$txt"},
                 {4, false, 32, ""},           {-1, true, 32, ""}};
    for (const auto& c : cases) {
        char text[32];
        // Filling the buffer first keeps an untouched one from passing as an empty text.
        std::memset(text, 'x', sizeof text);
        const std::int32_t n = c.signedForm ? calc.getEffectTextSigned(text, c.size, c.effect)
                                            : calc.getEffectText(text, c.size, c.effect);
        EXPECT_STREQ(text, c.want) << c.effect << " " << c.signedForm << " " << c.size;
        // The return value is the length actually written, not the length needed: the nine
        // characters of "$txt 20 4" cut to 7 bytes return 6.
        EXPECT_EQ(n, std::int32_t(std::strlen(c.want))) << c.effect;
    }

    // The status screens' entries follow the same rules as applied ones.
    StyleEffect e;
    // makeEffect works from the ability's name alone, so ab_neg need not come from a slot, and
    // ab_pct and ab_none are in none.
    ASSERT_TRUE(calc.makeEffect(&e, name("ab_neg")));
    EXPECT_EQ(e.value0, -20);
    EXPECT_TRUE(e.negative0);
    ASSERT_TRUE(calc.makeEffect(&e, name("ab_pct")));
    // For kind 287 the first argument is scaled down, 250 to 2, while the second stays 3. Kind 291
    // above keeps its -20 unscaled.
    EXPECT_EQ(e.value0, 2);
    EXPECT_EQ(e.value1, 3);
    ASSERT_TRUE(calc.makeEffect(&e, name("ab_atk")));  // passive: its row's texts
    EXPECT_EQ(e.text, name("$pv_atk"));
    EXPECT_EQ(e.value0, 10);
    EXPECT_FALSE(calc.makeEffect(&e, name("ab_none")));
}

TEST_F(StyleParamCalcTest, GenreCountersPickSpecialAbilities) {
    StyleParamCalc calc(base_.data());
    calc.setSlot(0, piece("acc_cnt3"));
    calc.setSlot(1, piece("acc_cnt1"));
    calc.recalculate();
    EXPECT_EQ(calc.getCounter(5), 3);
    EXPECT_EQ(calc.getCounter(6), 1);
    // Abilities from the slots come first in slot order, and the picked special follows them.
    // Counter 5 stands at 3, so sp_three is applied alone, without sp_two although its count is
    // met as well.
    EXPECT_EQ(names(calc), (std::vector<std::string>{"ab_cnt3", "ab_cnt1", "sp_three"}));
    EXPECT_EQ(calc.getSpecialRank(5), 2);
    EXPECT_EQ(calc.getSpecialRank(6), 0);  // a counter of 1 gives none
    EXPECT_EQ(calc.getFirstSpecialEffect(), 2);
    // A special ability comes from a counter and not from a slot, which source -1 marks; genre
    // tells which counter picked it.
    EXPECT_EQ(calc.getEffect(2)->source, -1);
    EXPECT_EQ(calc.getEffect(2)->genre, 5);
}

TEST_F(StyleParamCalcTest, BoostedSecondPassScalesGenre45) {
    for (bool boostSwitch : {false, true}) {
        StyleParamCalc calc(base_.data());
        calc.setSlot(0, piece("acc_cnt45"));
        calc.setSlot(1, piece("acc_boost"));
        calc.setBoostSwitch(boostSwitch);
        calc.recalculate();
        // The counter of 2 picks sp_atk, which adds 10 to the base of 50. With the switch on,
        // ab_boost's 150 percent turns that 10 into 15, so the result is 65 instead of 60; the
        // base itself is not scaled.
        EXPECT_EQ(calc.getValue(kAttack), boostSwitch ? 65 : 60) << boostSwitch;
        EXPECT_EQ(calc.getSpecialRank(45), 4);
    }
    StyleParamCalc plain(base_.data());
    plain.setSlot(0, piece("acc_atk"));  // the same passive, genre 0: never scaled
    plain.setBoostSwitch(true);
    plain.setSlot(1, piece("acc_boost"));
    plain.recalculate();
    EXPECT_EQ(plain.getValue(kAttack), 60);
}

TEST_F(StyleParamCalcTest, CopyFlagAfterLimits) {
    base_[kMagic] = 4000;
    StyleParamCalc calc(base_.data());
    // With automatic recalculation on, setSlot alone brings the results up to date, so no
    // recalculate call follows.
    calc.setAutoRecalc(true);
    calc.setSlot(3, piece("acc_copy"));
    EXPECT_EQ(calc.getCopyFlags(), 1u);
    EXPECT_EQ(calc.getValue(kMagic), 1500);
    // Attack starts at 50 and takes over magic's limited value: 4000 is cut to 1500, and 1500 is
    // what both kinds show.
    EXPECT_EQ(calc.getValue(kAttack), 1500);
}

TEST_F(StyleParamCalcTest, SheetNumbersOutsideTheVectorsChangeNothing) {
    StyleParamCalc calc(base_.data());
    calc.setSlot(0, piece("acc_bad_counter"));
    calc.setSlot(1, piece("acc_bad_kind"));
    // Capturing has to start before recalculate, which is where the two bad numbers are reported,
    // once each.
    captureReports();
    calc.recalculate();
    const std::string text = reports();
    EXPECT_EQ(count(text, "genre counter 70 outside 0..63"), 1u);
    EXPECT_EQ(count(text, "status kind 80 outside 0..69"), 1u);
    // A calculation over the same base without any pieces gives the values to compare with.
    StyleParamCalc bare(base_.data());
    bare.recalculate();
    std::int32_t values[kStatusKindCount], bareValues[kStatusKindCount];
    calc.copyValues(values);
    bare.copyValues(bareValues);
    // With its first kind void the passive applies nothing, its valid second kind included.
    EXPECT_EQ(std::vector<std::int32_t>(values, values + kStatusKindCount),
              std::vector<std::int32_t>(bareValues, bareValues + kStatusKindCount));
    // Checks every genre, since a number such as 70 wrapped at 64 would end up in counter 6
    // instead of being dropped.
    for (std::int32_t g = 0; g < kCalcGenreCount; ++g) EXPECT_EQ(calc.getCounter(g), 0) << g;
}

TEST_F(StyleParamCalcTest, StylesLoadThroughTheSlotOrder) {
    // The fixture does not create the party manager, so this test creates it and destroys it at
    // the end.
    DatabasePartyManager::createInstance();
    DatabaseParty* party = DatabasePartyManager::instance()->currentParty();
    ASSERT_NE(party, nullptr);
    std::int32_t ids[kCalcSlotCount];
    for (std::int32_t i = 0; i < kCalcSlotCount; ++i) {
        ids[i] = piece("acc_" + std::to_string(i + 1));
        party->style(0)->setEquipment(i, ids[i]);
    }
    const std::int32_t second = piece("acc_cnt3"), third = piece("acc_copy");
    // Styles 1 and 2 get a piece in slot 4 only, the one slot that loadActiveStyles takes from
    // them.
    party->style(1)->setEquipment(4, second);
    party->style(2)->setEquipment(4, third);

    StyleParamCalc calc(base_.data());
    calc.loadStyle(0);
    // Entry i is the computation slot that receives style slot i: style slot 0 goes to 5 and style
    // slot 4 goes to 2.
    const std::int32_t order[kCalcSlotCount] = {5, 0, 6, 1, 2, 3, 4, 7};
    for (std::int32_t i = 0; i < kCalcSlotCount; ++i) EXPECT_EQ(calc.getSlot(order[i]), ids[i]) << i;
    calc.recalculate();
    EXPECT_EQ(names(calc).front(), "aa20");  // computation slot 0 is style slot 1

    // The active styles' slot-4 pieces fill computation slots 2..4, and their auto abilities
    // stay out of the sums.
    calc.loadActiveStyles(0);
    EXPECT_EQ(calc.getSlot(2), ids[4]);
    // After loadStyle, slots 3 and 4 held the pieces of style slots 5 and 6; loading the active
    // styles replaces them.
    EXPECT_EQ(calc.getSlot(3), second);
    EXPECT_EQ(calc.getSlot(4), third);
    EXPECT_EQ(calc.getSlot(5), ids[0]);
    calc.recalculate();
    const std::vector<std::string> applied = names(calc);
    // Each of the three pieces has a trace to look for: aa50 in the list, ab_cnt3 also as 3 in
    // counter 5, and ab_copy also as a copy flag.
    for (const char* left : {"aa50", "ab_cnt3", "ab_copy"})
        EXPECT_EQ(std::count(applied.begin(), applied.end(), left), 0) << left;
    EXPECT_EQ(calc.getCounter(5), 0);
    EXPECT_EQ(calc.getCopyFlags(), 0u);
    // Kept for every later computation until the owner says otherwise.
    calc.recalculate();
    EXPECT_EQ(calc.getCounter(5), 0);

    FixedName accessories[3];
    // One ability comes back per piece, its first: acc_5 also carries aa51 and aa52, which are not
    // collected. The abilities kept out of the sums can still be read this way.
    ASSERT_EQ(calc.collectAccessoryAutoAbilities(accessories), 3);
    EXPECT_EQ(accessories[0], name("aa50"));
    EXPECT_EQ(accessories[1], name("ab_cnt3"));
    EXPECT_EQ(accessories[2], name("ab_copy"));
    DatabasePartyManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::db::test
