/*
 * Drives battle chara spec records and their row view over small sheets written by the test
 * itself. The fixture adds one sheet of specs and one of properties; a record built from a label
 * finds its row and carries five property sub-records chosen by numbers in that row. Tests then
 * replace a sheet with addSheet and run callReloadCallbacks, after which existing records are
 * linked to the new rows. Registration counts are shared by every record of a type, so they are
 * compared with a value taken at the start of the check.
 */
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
class CharaSpecTest : public DbSheetTest {
protected:
    // The base set-up runs first, then both sheets are added, so a test body can build records
    // straight away.
    void SetUp() override {
        DbSheetTest::SetUp();
        // Row labels are "ft_df" and the number in three digits. Numbers 0, 7 and 123 have rows;
        // hero also names 55, which has none, to reach the unbound case.
        addSheet("r_bt_chprp", {{"ft_df000", {{"sInfoStrId", "property_zero"}}},
                                {"ft_df007", {{"sInfoStrId", "property_seven"}}},
                                {"ft_df123", {{"sInfoStrId", "property_big"}}}});
        // Many values sit at the limit of the width in their column name: u24 holds 16777215, i10
        // holds -512, u14 holds 16383, u3 holds 7. A getter that reads too few bits or loses the
        // sign gives another number.
        addSheet("r_bt_chspec", {{"hero",
                                  {{"sCharaSpec", "hero_spec"},
                                   {"fAtkLen", "2.5"},
                                   {"u10BrkChrProp2", "7"},
                                   {"u10BrkChrProp4", "123"},
                                   {"u10BrkChrProp1", "55"},
                                   {"u8StatusDef15", "33"},
                                   {"u8StatusDef20", "105"},
                                   {"u8StatusDef0", "21"},
                                   {"u24MaxHp", "16777215"},
                                   {"i10ElemDefExVal6", "-512"},
                                   {"i10ElemDefExVal1", "150"},
                                   {"sAbility7", "ability_seven"},
                                   {"s8Ability20", "ability_twenty"},
                                   {"s8Ability21", "ability_twenty_one"},
                                   {"s12Ability15", "ability_fifteen"},
                                   {"s16PartCharSpec1", "part_one"},
                                   {"s8PartCharSpec7", "part_seven"},
                                   {"i8AiParam1", "-100"},
                                   {"sBrkState4", "broken_four"},
                                   {"i16BrkAddVal3", "-32768"},
                                   {"u3BrkTxtIdx0", "7"},
                                   {"u3BrkTexIdx4", "5"},
                                   {"s10DropItem1", "drop_one"},
                                   {"u7NumMaxDrop1", "127"},
                                   {"u12DropProbEndTime1", "4095"},
                                   {"sDropCndItem2", "cond_item_two"},
                                   {"u14DropProb4", "16383"},
                                   {"u6DropConditionB", "63"},
                                   {"u8DropCndArg0B", "255"},
                                   {"u14DropCndAddProbB", "9999"},
                                   {"sEffId1", "effect_one"},
                                   {"u14EffPos1", "321"},
                                   {"iEffArg1", "-9"},
                                   {"sSndId1", "sound_one"}}},
                                 {"zero", {{"fAtkLen", "0"}, {"sBaseBtSpec", "base_spec"}}},
                                 {"minus", {{"fAtkLen", "-1"}}}});
    }
};
}  // namespace

TEST_F(CharaSpecTest, SubInfosFollowTheBreakStates) {
    BattleCharaSpecInfo hero(name("hero"));
    ASSERT_TRUE(hero.isBound());
    // Slot 1 asks for 55 and falls back to 0 because its row is missing. Slots 0 and 3 have no
    // column value, so they are 0 too, but they are bound to the existing row "ft_df000".
    const std::int32_t numbers[5] = {0, 0, 7, 0, 123};
    for (std::int32_t i = 0; i < 5; ++i) {
        const BattleCharaPropertyInfo& p = hero.getPropertyInfo(i);
        EXPECT_EQ(numbers[i], p.getNumber()) << i;
        EXPECT_EQ(i != 1, p.isBound()) << i;  // "ft_df055" does not exist
    }
    // The raw column is still 55, although the sub-record for the same slot reports 0.
    EXPECT_EQ(55, hero.getPropertyNumber(1));
    EXPECT_EQ(name("ft_df007"), hero.getPropertyInfo(2).getStoredName());
    FixedName text = name("untouched");
    // An unbound sub-record leaves the output name as it was, so callers must give it a starting
    // value.
    hero.getPropertyInfoName(1, &text);
    EXPECT_EQ(name("untouched"), text);
    hero.getPropertyInfoName(2, &text);
    EXPECT_EQ(name("property_seven"), text);

    captureReports();
    BattleCharaSpecInfo missing(name("ghost"));
    EXPECT_EQ(1u, count(reports(), "バトルキャラスペック<ghost>がみつかりません"));
    // A spec without a row still has five usable sub-records, each on number 0, so reading them
    // needs no check of the parent.
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(name("ft_df000"), missing.getPropertyInfo(i).getStoredName());
        EXPECT_EQ(0, missing.getPropertyInfo(i).getNumber());
    }
    // A copy carries its own registered sub-infos; the relink keeps their numbers.
    BattleCharaSpecInfo copy(hero);
    addSheet("r_bt_chprp", {{"ft_df007", {}}, {"ft_df123", {}}});
    // The new property sheet has rows 7 and 123 but no row 0. After the callbacks slot 2 is bound
    // again, while slot 0 of the copy has lost its row.
    callReloadCallbacks();
    EXPECT_TRUE(copy.getPropertyInfo(2).isBound());
    EXPECT_EQ(7, copy.getPropertyInfo(2).getNumber());
    EXPECT_FALSE(copy.getPropertyInfo(0).isBound());
    EXPECT_EQ(123, hero.getPropertyInfo(4).getNumber());
    // Slots run from 0 to 4; index 5 ends the process with a message that names the method.
    EXPECT_DEATH(hero.getPropertyInfo(5), "getPropertyInfo");
}

TEST_F(CharaSpecTest, EveryRecordIsAListMemberOfItsOwn) {
    const std::uint32_t specs = BattleCharaSpecInfo::registeredCount();
    const std::uint32_t properties = BattleCharaPropertyInfo::registeredCount();
    auto source = std::make_unique<BattleCharaSpecInfo>(name("hero"));
    BattleCharaSpecInfo copy(*source);
    EXPECT_EQ(specs + 2, BattleCharaSpecInfo::registeredCount());
    // Two specs with five sub-records each add 10 registrations.
    EXPECT_EQ(properties + 10, BattleCharaPropertyInfo::registeredCount());
    // The source goes with its five sub-infos; the copy stays bound and follows reloads.
    const std::uint8_t* before = source->record();
    // Destroying the source must take just its own entries off the lists: one spec and five
    // properties, half of what was added.
    source.reset();
    EXPECT_EQ(specs + 1, BattleCharaSpecInfo::registeredCount());
    EXPECT_EQ(properties + 5, BattleCharaPropertyInfo::registeredCount());
    // The copy points at the same sheet row as the source did, not at bytes owned by the source.
    EXPECT_EQ(before, copy.record());
    addSheet("r_bt_chspec", {{"filler", {}}, {"hero", {{"fAtkLen", "4"}}}});
    // Hero moves from row 0 to row 1 behind "filler", so the copy can stay right only if the
    // relink goes by label and not by the old position.
    callReloadCallbacks();
    ASSERT_TRUE(copy.isBound());
    EXPECT_EQ(4.0f, copy.getAtkLen());
    // The new hero row has no u10BrkChrProp2, yet the number stays 7: a relink does not derive the
    // sub-record numbers again.
    EXPECT_EQ(7, copy.getPropertyInfo(2).getNumber());

    // An absent item name: no record, a zero name, still listed until destroyed.
    addSheet("r_item", {{"potion", {}}});
    const std::uint32_t items = ItemInfo::registeredCount();
    {
        ItemInfo item(name("potion"));
        ASSERT_TRUE(item.isBound());
        // A failed assign also drops the earlier row and name; it does not keep "potion".
        EXPECT_FALSE(item.assign(name("ghost")));
        EXPECT_EQ(nullptr, item.record());
        EXPECT_TRUE(item.getStoredName().isEmpty());
        EXPECT_EQ(items + 1, ItemInfo::registeredCount());
        // The same object can be bound again after a failed assign.
        EXPECT_TRUE(item.assign(name("potion")));
    }
    EXPECT_EQ(items, ItemInfo::registeredCount());
}

TEST_F(CharaSpecTest, GettersAndTheirRules) {
    BattleCharaSpecInfo hero(name("hero")), zero(name("zero")), minus(name("minus"));
    EXPECT_EQ(2.5f, hero.getAtkLen());
    // An attack length of 0 and one of -1 both read as 3.0, so a caller never sees these stored
    // values.
    EXPECT_EQ(3.0f, zero.getAtkLen());
    EXPECT_EQ(3.0f, minus.getAtkLen());
    EXPECT_EQ(name("hero_spec"), hero.getName());
    // Without sBaseBtSpec the row's own label is returned; sCharaSpec plays no part here.
    EXPECT_EQ(name("hero"), hero.getNameOrLabel());
    EXPECT_EQ(name("base_spec"), zero.getNameOrLabel());
    EXPECT_EQ(16777215u, hero.getMaxHp());
    EXPECT_EQ(-100, hero.getAiParam(1));
    EXPECT_EQ(0, hero.getAiParam(2));

    // The column prefix changes with the index (sAbility7, s12Ability15, s8Ability20), so the
    // getter has to choose the right column name for each range.
    EXPECT_EQ(name("ability_seven"), hero.getAbilityName(7));
    EXPECT_EQ(name("ability_fifteen"), hero.getAbilityName(15));
    EXPECT_EQ(name("ability_twenty"), hero.getAbilityName(20));
    // The sheet holds "ability_twenty_one", 18 characters; the name keeps the first 15.
    EXPECT_EQ(name("ability_twenty_"), hero.getAbilityName(21));
    EXPECT_TRUE(hero.getAbilityName(22).isEmpty());
    EXPECT_EQ(name("part_one"), hero.getPartCharSpecName(1));
    EXPECT_EQ(name("part_seven"), hero.getPartCharSpecName(7));

    EXPECT_STREQ("broken_four", hero.getBrkState(4));
    EXPECT_EQ(-32768, hero.getBrkAddVal(3));
    EXPECT_EQ(7u, hero.getBrkTextIndex(0));
    EXPECT_EQ(5u, hero.getBrkTextIndex(4));
    EXPECT_EQ(123u, hero.getBrkChrProp(4));

    BattleCharaSpecDrop drop{};
    hero.getDrop(1, &drop);
    EXPECT_EQ(name("drop_one"), drop.item);
    EXPECT_EQ(127, drop.maxCount);
    EXPECT_EQ(4095, drop.probabilityEndTime);
    // Drop 4 takes its item from sDropCndItem2 but its probability from u14DropProb4, so the two
    // column numbers differ for one index.
    hero.getDrop(4, &drop);
    EXPECT_EQ(name("cond_item_two"), drop.item);
    EXPECT_EQ(16383, drop.probability);
    BattleCharaSpecDropCondition condition{};
    // Condition 1 reads the columns that end in B.
    hero.getDropCondition(1, &condition);
    EXPECT_EQ(63, condition.kind);
    EXPECT_EQ(255, condition.argument);
    EXPECT_EQ(9999, condition.addedProbability);
    BattleCharaSpecEffect effect{};
    hero.getEffect(1, &effect);
    EXPECT_EQ(name("effect_one"), effect.effect);
    EXPECT_EQ(321u, effect.position);
    EXPECT_EQ(-9, effect.argument);
    EXPECT_EQ(name("sound_one"), effect.sound);

    EXPECT_DEATH(hero.getBrkState(5), "getBrkState");
    // Index 22 is accepted and gives an empty name, while 32 ends the process.
    EXPECT_DEATH(hero.getAbilityName(32), "getAbilityName");
    EXPECT_DEATH(hero.getDrop(5, &drop), "getDrop");
}

TEST_F(CharaSpecTest, ResistanceAndParameterTables) {
    BattleCharaSpecInfo hero(name("hero"));
    EXPECT_EQ(0, hero.getStatusResistance(36));
    // Status ids do not map to columns by one fixed offset: 21 reads u8StatusDef0 and 38 reads
    // u8StatusDef20. Id 105 is a second id for the column of 38.
    EXPECT_EQ(105, hero.getStatusResistance(38));
    EXPECT_EQ(hero.getStatusResistance(105), hero.getStatusResistance(38));
    EXPECT_EQ(21, hero.getStatusResistance(21));
    EXPECT_EQ(0, hero.getStatusResistance(100));
    // Ids without a column, negative ones included, give 0 instead of ending the process.
    EXPECT_EQ(0, hero.getStatusResistance(-1));
    EXPECT_EQ(-512, hero.getElementResistance(6));
    EXPECT_EQ(0, hero.getElementResistance(5));
    EXPECT_EQ(150, hero.getElementResistance(1));

    // Ids 13, 49, 50 and 60 give a constant 100 that no hero column holds. Others pass through to
    // a getter: 17 is element 1 (150), 22 is element 6 (-512), 24 is status 21 and 56 is status
    // 38.
    struct Case {
        std::int32_t id, want;
    } cases[] = {{13, 100},  {49, 100}, {50, 100}, {60, 100}, {1, 16777215}, {24, 21}, {56, 105},
                 {22, -512}, {17, 150}, {2, 0},    {69, 0},   {70, 0},       {75, 0},  {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.want, hero.getParameter(c.id)) << c.id;
}

TEST_F(CharaSpecTest, RowViewReadsAsTheInfo) {
    BattleCharaSpecInfo hero(name("hero"));
    // The view is built from the record pointer alone and must apply the same rules as the full
    // record, such as the shared status ids and the index checks.
    const BattleCharaSpecRow row(hero.record());
    EXPECT_EQ(hero.getAtkLen(), row.getAtkLen());
    EXPECT_EQ(name("ability_twenty"), row.getAbilityName(20));
    EXPECT_EQ(100, row.getParameter(13));
    EXPECT_EQ(0, row.getParameter(75));
    EXPECT_EQ(hero.getStatusResistance(38), row.getStatusResistance(105));
    EXPECT_EQ(7, row.getPropertyNumber(2));
    EXPECT_DEATH(row.getBrkState(5), "getBrkState");
}
