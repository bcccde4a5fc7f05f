/*
 * Checks how an AugurInfo turns one row of a character sheet into answers about numbered items.
 * getParameter tells whether an item has something behind it, and isRevealed reads the item's bit
 * in a 64-bit mask. SetUp writes one row with plain values and one with break limits and part
 * names; load() picks a row by name and sets the mask from it. The mask can also be changed
 * through the IAugurInfo view with no row loaded.
 */
#include <app/common/db/battle/AugurInfo.h>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

class AugurInfoTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_bt_chprp", {{"ft_df000", {}}});
        // Cells left out of a row read as zero or empty, and the tests depend on that: "plain" has
        // no break limits or part names, and "parts" has just two of each.
        addSheet("r_bt_chspec", {{"plain",
                                  {{"sNameStrResID", "$plain_name"},
                                   {"u24MaxHp", "1234"},
                                   {"u8Rank", "3"},
                                   {"i10ElemDefExVal0", "-20"},
                                   {"i10ElemDefExVal1", "130"},
                                   {"i10ElemDefExVal2", "40"}}},
                                 {"parts",
                                  {{"u16BrkLimitVal1", "70"},
                                   {"u16BrkLimitVal4", "9"},
                                   {"s16PartCharSpec0", "arm"},
                                   {"s8PartCharSpec3", "tail"}}}});
    }
};

TEST_F(AugurInfoTest, LoadRevealsAbsentItemsButLeavesBreaksHidden) {
    AugurInfo info;
    ASSERT_TRUE(info.load(name("plain")));
    // Break values all zero: items 51..55 do not exist and stay hidden.
    for (int item = 51; item <= 55; ++item) {
        EXPECT_FALSE(info.getParameter(item)) << item;
        EXPECT_FALSE(info.isRevealed(item)) << item;
    }
    // Items with nothing to show start out revealed, so getParameter and isRevealed are opposites
    // here and in the next loop. Items 51 to 55 above are the exception, with both false.
    for (int item : {0, 8, 9, 26, 29, 30, 36, 37, 38, 40, 45, 50, 56, 60, 61, 63}) {
        EXPECT_FALSE(info.getParameter(item)) << item;
        EXPECT_TRUE(info.isRevealed(item)) << item;
    }
    for (int item : {1, 7, 10, 25, 27, 31, 35, 39}) {
        EXPECT_TRUE(info.getParameter(item)) << item;
        EXPECT_FALSE(info.isRevealed(item)) << item;
    }
    EXPECT_STREQ("$plain_name", info.getNameText().c_str());
    EXPECT_EQ(1234u, info.getMaxHp());
    EXPECT_EQ(3u, info.getLevelClass());
    // A missing spec clears the mask and answers nothing.
    EXPECT_FALSE(info.load(name("nobody")));
    EXPECT_EQ(0u, info.getMask());
    EXPECT_EQ(0u, info.getMaxHp());
    EXPECT_FALSE(info.getParameter(51));
}

TEST_F(AugurInfoTest, BreakValuesAndPartsDecideTheirItems) {
    AugurInfo info;
    ASSERT_TRUE(info.load(name("parts")));
    // Column number i belongs to item 51 + i for breaks and 56 + i for parts. The limits in
    // columns 1 and 4 therefore switch on items 52 and 55, and the names in columns 0 and 3 switch
    // on items 56 and 59.
    const bool breaks[5] = {false, true, false, false, true};
    const bool parts[5] = {true, false, false, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(breaks[i], info.getParameter(51 + i)) << i;
        EXPECT_EQ(parts[i], info.getParameter(56 + i)) << i;
        EXPECT_EQ(!parts[i], info.isRevealed(56 + i)) << i;
    }
    EXPECT_EQ(70u, info.getBreakValue(1));
    EXPECT_STREQ("tail", info.getPartName(3).c_str());
}

TEST_F(AugurInfoTest, ResistancesShowAsClampedRemainders) {
    AugurInfo info;
    ASSERT_TRUE(info.load(name("plain")));
    // The answer is 100 minus the stored value, held within 0 to 100: -20 would give 120 and
    // becomes 100, 130 would give -30 and becomes 0, and 40 gives 60. Index 8 answers 0.
    EXPECT_EQ(100, info.getResistance(0));
    EXPECT_EQ(0, info.getResistance(1));
    EXPECT_EQ(60, info.getResistance(2));
    EXPECT_EQ(0, info.getResistance(8));
}

TEST_F(AugurInfoTest, MaskOperationsTouchOneBit) {
    AugurInfo info;
    IAugurInfo& view = info;
    view.reveal(63);
    view.toggle(2);
    view.setRevealed(5, true);
    view.hide(5);
    // Items 64 and -1 have no bit in the mask. Both calls must leave it unchanged, since a shift
    // by such an amount is undefined in C++.
    view.reveal(64);
    view.toggle(-1);
    EXPECT_EQ((1ull << 63) | (1ull << 2), info.getMask());
    EXPECT_FALSE(view.isRevealed(64));
    info.setWord(1, 77);
    EXPECT_EQ(77u, info.getWord(1));
    EXPECT_EQ(0u, info.getWord(2));
    EXPECT_EQ(-1, view.getSlot8());
}

TEST(AugurMaps, StatusCodesAndItemKindsMap) {
    struct Case {
        int code;
        int mapped;
    };
    // The cases sit on the edges of the mapped ranges: 21 and 35 lose 2, 101, 103 and 105 lose 66,
    // and 49 goes to 34. The codes just outside, and 102 in the middle, give 0.
    for (const Case c :
         {Case{20, 0}, Case{21, 19}, Case{35, 33}, Case{36, 0}, Case{49, 34}, Case{100, 0}, Case{101, 35},
          Case{102, 0}, Case{103, 37}, Case{105, 39}, Case{106, 0}, Case{-1, 0}})
        EXPECT_EQ(c.mapped, augurStatusCode(c.code)) << c.code;
    EXPECT_EQ(13, augurItemKind(3));
}

}  // namespace
}  // namespace vireo::db::test
