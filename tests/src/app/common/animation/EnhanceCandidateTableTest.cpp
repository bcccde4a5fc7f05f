// The enhancement motion table and an actor's candidate lists built from its fixture action
// pack and records: resolution by name, availability and exclusion bits, weights, walking
// fallbacks, gates, gesture pairs and the lip-sync gesture table.
#include <app/common/animation/EnhanceCandidateTable.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "TestEnhanceActor.h"

namespace vireo::animation::test {
namespace {

using Table = EnhanceMotionTable;

// Searches only the first count entries, since the rest of the array is not part of the list. The
// row is narrowed to eight bits like the stored ones, so a number above 255 would match its low
// byte.
template <std::int32_t K>
bool contains(const EnhanceList<K>& l, std::int32_t row) {
    return std::find(l.rows, l.rows + l.count, std::uint8_t(row)) != l.rows + l.count;
}

// The lists are worked out from the actor as it stands at this call. A test that then changes
// flags, records or weights has to build again before it checks the result.
std::unique_ptr<EnhanceCandidateTable> build(const TestEnhanceActor& a) {
    auto t = std::make_unique<EnhanceCandidateTable>();
    t->build(a);
    return t;
}

// Both ends are included. Rows without a name are skipped, because there is no motion name to put
// in the pack for them.
void addRows(TestEnhanceActor& a, std::int32_t from, std::int32_t to) {
    for (std::int32_t i = from; i <= to; ++i)
        if (!Table::row(i).name.isEmpty()) a.addMotion(Table::row(i).name.c_str());
}

TEST(EnhanceMotionTableTest, Rows) {
    // An availability of -1 means the row has no bit in the availability record. Row 155 carries
    // bit 1, the same as row 1, so bits are not unique to a row.
    struct Case {
        std::int32_t row;
        const char* name;
        std::int16_t availability;
    } cases[] = {{0, "w_glad1", 0},           {12, "w_kaiwa1_d", 12},     {13, "w_kaiwa3_a", 13},
                 {33, "w_kaiwa8_a", -1},      {46, "w_kaiwa11_b", -1},    {49, "w_ame1", 33},
                 {74, "w_wk_glad1", 58},      {98, "w_akubi1", 82},       {115, "w_wk_akubi1", 99},
                 {131, "w_wk_watasu1", 115},  {155, "w_tn_warau1", 1},    {159, "w_st_inoru1_2", 143},
                 {160, "w_kireru1", 262},     {196, "w_wk_look0", 298},   {197, "", -1}};
    for (const Case& c : cases) {
        EXPECT_STREQ(Table::row(c.row).name.c_str(), c.name) << c.row;
        EXPECT_EQ(Table::row(c.row).availabilityBit, c.availability) << c.row;
    }
    // Out-of-range indices on both sides read as the empty row, so callers may look up a row
    // without a bounds check of their own.
    EXPECT_TRUE(Table::row(300).name.isEmpty());
    EXPECT_TRUE(Table::row(-1).name.isEmpty());
    // "w_natu1": hours 9-17, environment 4 only; "w_akubi1": hours 5-8, every environment.
    const std::uint32_t natu = Table::row(53).hourMask, akubi = Table::row(98).hourMask;
    // Bits 0-23 of the mask are the hours and bits 24-28 the five environments. Hours 9-17 give
    // 0x03FE00 and hours 5-8 give 0x1E0.
    for (std::int32_t h = 0; h < 24; ++h) {
        EXPECT_EQ((natu >> h) & 1u, h >= 9 && h <= 17 ? 1u : 0u) << h;
        EXPECT_EQ((akubi >> h) & 1u, h >= 5 && h <= 8 ? 1u : 0u) << h;
    }
    // Environment 4 alone is bit 28, which is 0x10 after the shift; 0x1F is all five.
    EXPECT_EQ(natu >> 24, 0x10u);
    EXPECT_EQ(akubi >> 24, 0x1Fu);
    EXPECT_EQ(Table::row(0).hourMask, 0x1FFFFFFFu);
    // 0x18FC001F splits into 0x1F for hours 0-4, 0xFC0000 for hours 18-23 and 0x18 for
    // environments 3 and 4.
    EXPECT_EQ(Table::row(57).hourMask, 0x18FC001Fu);
    // Walking versions carry the bit of their standing row.
    struct Bit {
        std::int32_t row;
        std::int8_t word, bit;
    } bits[] = {{0, 32, 26}, {74, 32, 26}, {81, 36, 0}, {63, 24, 29}, {135, 24, 29}, {196, 28, 29},
                {114, 36, 18}, {131, 36, 18}, {59, 32, 20}, {9, -1, 0}, {170, -1, 0}};
    // The word counts bytes and the bit may exceed 7: word 32 with bit 26 is flat bit 32 * 8 + 26
    // = 282. A word of -1 means no exclusion test, and the bit is then not compared.
    for (const Bit& b : bits) {
        EXPECT_EQ(Table::row(b.row).exclusionWord, b.word) << b.row;
        if (b.word >= 0) {
            EXPECT_EQ(Table::row(b.row).exclusionBit, b.bit) << b.row;
        }
    }
}

// The table against its listing: hour and area masks, the enable bit of every row and the
// disable bits (record byte * 8 + bit), with the chooser's test of a row at an hour and area.
bool candidate(std::int32_t row, std::int32_t hour, std::int32_t area) {
    // Hour and area must both be allowed. The area is range-checked before the shift, but the hour
    // is not: it has to be 0-23, as 24 would read the bit of area 0.
    const std::uint32_t mask = Table::row(row).hourMask;
    return area >= 0 && area < 5 && ((mask >> hour) & 1u) != 0 && ((mask >> (24 + area)) & 1u) != 0;
}

TEST(EnhanceMotionTableTest, MasksAndFlagBitsAsListed) {
    // Hour 3 in area 3 tests bits 3 and 27, both set for row 51. Row 53 has neither, and at hour
    // 12 in area 4 the two rows swap.
    EXPECT_TRUE(candidate(51, 3, 3));
    EXPECT_FALSE(candidate(53, 3, 3));
    EXPECT_FALSE(candidate(51, 12, 4));
    EXPECT_TRUE(candidate(53, 12, 4));
    for (const std::int32_t row : {69, 70})
        for (std::int32_t h = 0; h < 24; ++h)
            for (std::int32_t a = 0; a < 5; ++a)
                EXPECT_EQ(candidate(row, h, a), h >= 5 && h <= 8 && a == 4) << row << " " << h << " " << a;
    EXPECT_FALSE(candidate(98, 12, 0));
    EXPECT_TRUE(candidate(115, 12, 0)) << "the walking form is not limited";
    // Nothing may be set above bit 28. Area 5 is turned down by the helper's own range check,
    // whatever the mask holds.
    for (std::int32_t row = 0; row < Table::kRows; ++row) {
        EXPECT_EQ(Table::row(row).hourMask >> 29, 0u) << row;
        for (std::int32_t h = 0; h < 24; ++h) EXPECT_FALSE(candidate(row, h, 5)) << row;
    }

    struct Mask {
        std::initializer_list<std::int32_t> rows;
        std::uint32_t mask;
    };
    // Only rows with a limit are listed; the loop below expects 0x1FFFFFFF, every hour and area,
    // for the others. A new limited row therefore needs an entry here as well as in the table.
    const Mask masks[] = {{{51, 52, 57, 58}, 0x18FC001Fu},
                          {{53, 54, 59, 60}, 0x1003FE00u},
                          {{69, 70}, 0x100001E0u},
                          {{98, 104, 105}, 0x1F0001E0u},
                          {{100}, 0x1F03FE00u}};
    for (std::int32_t row = 0; row < Table::kRows; ++row) {
        std::uint32_t want = 0x1FFFFFFFu;
        for (const Mask& m : masks)
            for (const std::int32_t r : m.rows)
                if (r == row) want = m.mask;
        EXPECT_EQ(Table::row(row).hourMask, want) << row;
    }

    // Bits run in three blocks: rows 0-32 use their own number, rows 49-159 the number less 16 (49
    // gives 33), and rows 160-196 the number plus 102 (160 gives 262). Rows 33-48 have none, and
    // row 155 breaks the pattern by sharing bit 1.
    for (std::int32_t row = 0; row < Table::kRows; ++row) {
        std::int32_t want = -1;
        if (row <= 32) want = row;
        else if (row >= 49 && row <= 159) want = row == 155 ? 1 : row - 16;
        else if (row >= 160 && row <= 196) want = row + 102;
        EXPECT_EQ(Table::row(row).availabilityBit, want) << row;
    }
    EXPECT_EQ(Table::row(155).availabilityBit, Table::row(1).availabilityBit);

    // Expected disable bits as flat numbers, -1 for rows without one. Starting from -1 makes the
    // final loop also catch a row that has gained an exclusion bit without being listed.
    std::int32_t disable[Table::kRows];
    std::fill(disable, disable + Table::kRows, -1);
    const std::int32_t first[] = {282, 289, 286, 283, 284, 285, 287, 288, 281};
    // A standing row and its walking version get the same number, so one record bit turns off
    // both: 282 covers rows 0 and 74.
    for (std::int32_t i = 0; i < 9; ++i) disable[i] = disable[74 + i] = first[i];
    const std::int32_t weather[] = {254, 255, 274, 275, 276, 277};
    for (std::int32_t i = 0; i < 6; ++i) disable[49 + i] = disable[55 + i] = weather[i];
    const std::int32_t arms[] = {221, 222, 221, 222};
    // The four rows alternate between two bits: 61 and 63 share 221, 62 and 64 share 222. Row 135
    // is given 221 as well further down.
    for (std::int32_t i = 0; i < 4; ++i) disable[61 + i] = arms[i];
    const std::int32_t looks[] = {223, 251, 252, 253};
    for (std::int32_t i = 0; i < 4; ++i) disable[65 + i] = disable[193 + i] = looks[i];
    disable[69] = disable[70] = 280;
    disable[71] = disable[72] = 279;
    disable[73] = 278;
    // The two runs are 17 rows apart and their offsets differ by 17, so rows 98 and 115 both give
    // 290, and rows 114 and 131 both give 306.
    for (std::int32_t row = 98; row <= 114; ++row) disable[row] = row + 192;
    for (std::int32_t row = 115; row <= 131; ++row) disable[row] = row + 175;
    disable[135] = 221;
    for (std::int32_t row = 0; row < Table::kRows; ++row) {
        const EnhanceMotion& m = Table::row(row);
        EXPECT_EQ(m.exclusionWord >= 0 ? m.exclusionWord * 8 + m.exclusionBit : -1, disable[row]) << row;
    }
    // With neither bit, these rows depend on the motion's name being in the pack; no record can
    // grant or exclude them.
    for (std::int32_t row = 33; row <= 48; ++row) {
        EXPECT_EQ(Table::row(row).availabilityBit, -1) << row;
        EXPECT_EQ(Table::row(row).exclusionWord, -1) << row;
    }
    // The empty row: no name, every hour and area, no tests; rows past it read as it.
    for (const std::int32_t row : {197, 198, 255, 1000}) {
        EXPECT_TRUE(Table::row(row).name.isEmpty()) << row;
        EXPECT_EQ(Table::row(row).hourMask, 0x1FFFFFFFu) << row;
        EXPECT_EQ(Table::row(row).availabilityBit, -1) << row;
        EXPECT_EQ(Table::row(row).exclusionWord, -1) << row;
    }
}

TEST(EnhanceCandidateTableTest, NoEnhancementFlagGivesEmptyLists) {
    TestEnhanceActor a;
    addRows(a, 0, 196);
    // Every named motion is in the pack, so the empty lists below come from this flag alone.
    a.motionFlags = 0x80000000u;
    auto t = build(a);
    EXPECT_EQ(std::count(t->has, t->has + Table::kRows, true), 0);
    EXPECT_EQ(t->habit.standing.count + t->joy.standing.count + t->contact.count + t->groups[0].count, 0);
    EXPECT_EQ(t->pairs[1][0], Table::kNone);
    a.motionFlags = 0;
    t = build(a);
    // The 197 are rows 0 to 196; the empty row 197 is not counted as available.
    EXPECT_EQ(std::count(t->has, t->has + Table::kRows, true), 197);
    EXPECT_EQ(t->habit.standing.count, 27);
    EXPECT_EQ(t->habit.walking.count, 25);  // the kaiwa-b and 132/133 habits are standing only
    EXPECT_EQ(t->talk.standing.count, 14);
    // One bit for each of rows 0 to 8, all present here.
    EXPECT_EQ(t->fixedMask[0], 0x1FF);
}

TEST(EnhanceCandidateTableTest, WalkingListsFallBackToStandingRows) {
    TestEnhanceActor a;
    a.addMotion("w_glad1");
    a.addMotion("w_warau1");
    a.addMotion("w_wk_warau1");
    a.addMotion("w_kaku1");  // its walking version is missing: the walking talk list skips it
    a.addMotion("w_wk_kaku2");
    auto t = build(a);
    ASSERT_EQ(t->joy.walking.count, 2);
    EXPECT_EQ(t->joy.walking.rows[0], 0);
    EXPECT_EQ(t->joy.walking.rows[1], 75);
    EXPECT_EQ(t->talk.walking.count, 1);
    EXPECT_EQ(t->talk.walking.rows[0], 170);
    EXPECT_EQ(t->talk.standing.count, 1);
    EXPECT_EQ(t->talk.standing.rows[0], 61);
    // The masks do not fall back either. Only bit 1 is set for walking, though the walking joy
    // list holds two rows; the standing mask has bits 0 and 1.
    EXPECT_EQ(t->fixedMask[1], 1u << 1);
    EXPECT_EQ(t->fixedMask[0], 3u);
}

TEST(EnhanceCandidateTableTest, ExclusionAndAvailability) {
    TestEnhanceActor a;
    addRows(a, 0, 48);
    a.setBit(a.spec, 32, 26);        // "w_glad1" excluded
    a.setBit(a.availability, 0, 0);  // ... though granted
    a.setBit(a.availability, 0, 2);  // "w_okoru1" granted without the motion
    // 40 bytes make 320 bits, enough for the highest availability bit in the table, 298. The bytes
    // added are zero, so the rows they cover are not granted.
    a.availability.resize(40, 0);
    auto t = build(a);
    EXPECT_FALSE(t->has[0]);
    // Once the actor has an availability record, its bit decides over the pack for rows that have
    // one.
    EXPECT_FALSE(t->has[1]);  // in the pack, but its availability bit is clear
    EXPECT_TRUE(t->has[2]);
    EXPECT_TRUE(t->has[33]);  // no availability bit: by name
    EXPECT_FALSE(t->has[197]);
    EXPECT_FALSE(contains(t->expression.standing, 0));
    EXPECT_TRUE(contains(t->expression.standing, 2));
    EXPECT_TRUE(contains(t->groups[6], 33));
}

TEST(EnhanceCandidateTableTest, Weights) {
    TestEnhanceActor a;
    a.addMotion("w_contact1");
    a.addMotion("w_contact2");
    a.addMotion("w_look1");
    auto t = build(a);
    ASSERT_EQ(t->contact.count, 2);
    // Without a weight record each entry gets 100.
    EXPECT_EQ(t->contact.weights[0], 100);
    EXPECT_EQ(t->look.weights[0], 100);
    // Entries 43 and 44 belong to the two contact motions. Weight 0 takes the first out of the
    // list altogether, so the second moves up to index 0; 200 shows that the default of 100 is no
    // upper limit.
    a.weights.assign(76, 7);
    a.weights[43] = 0;
    a.weights[44] = 200;
    t = build(a);
    ASSERT_EQ(t->contact.count, 1);
    EXPECT_EQ(t->contact.rows[0], 148);
    EXPECT_EQ(t->contact.weights[0], 200);
    EXPECT_EQ(t->look.weights[0], 7);
    // A scratching habit pair of weight 0 goes from both habit lists.
    a.addMotion("w_kaku1");
    a.addMotion("w_wk_kaku1");
    // One weight entry serves both the standing row 61 and its walking version 63, so both leave
    // or return together.
    a.weights[4] = 0;
    t = build(a);
    EXPECT_FALSE(contains(t->habit.standing, 61));
    EXPECT_FALSE(contains(t->habit.walking, 63));
    a.weights[4] = 1;
    t = build(a);
    EXPECT_TRUE(contains(t->habit.standing, 61));
    EXPECT_TRUE(contains(t->habit.walking, 63));
}

TEST(EnhanceCandidateTableTest, WalkingTalkListKeepsThirteen) {
    TestEnhanceActor a;
    // Fourteen motions are made available for a list that holds thirteen.
    for (std::int32_t row : {63, 170, 171, 173, 175, 177, 179, 181, 183, 64, 81, 80, 125, 126})
        a.addMotion(Table::row(row).name.c_str());
    auto t = build(a);
    ASSERT_EQ(t->talk.walking.count, 13);
    EXPECT_EQ(t->talk.walking.rows[12], 125);
    EXPECT_EQ(t->talk.walking.weights[12], 100);
    // A push onto a full list reports false and leaves the list as it was, rather than writing
    // past the arrays.
    EXPECT_FALSE(t->talk.walking.push(126));
    EXPECT_EQ(t->talk.walking.count, 13);
}

TEST(EnhanceCandidateTableTest, GatesPairsAndGestures) {
    TestEnhanceActor a;
    addRows(a, 0, 196);
    // Byte 32, bit 23 is flat bit 279, the disable bit of rows 71 and 72. It empties pairs 0 and
    // 7, while pair 1 keeps its standing row 107 and walking row 124.
    a.setBit(a.spec, 32, 23);  // no hello nor bow
    // Flat bit 287 is also the disable bit of row 6, so it clears bit 6 of the standing mask along
    // with the thinking list.
    a.setBit(a.spec, 32, 31);  // no thinking list
    a.setBit(a.spec, 32, 18);  // no "w_ame1"
    a.player = true;
    auto t = build(a);
    EXPECT_EQ(t->pairs[0][0], Table::kNone);
    EXPECT_EQ(t->pairs[7][1], Table::kNone);
    EXPECT_EQ(t->pairs[1][0], 107);
    EXPECT_EQ(t->pairs[1][1], 124);
    EXPECT_TRUE(t->thinking.empty());
    EXPECT_FALSE(t->fixedMask[0] & (1u << 6));
    EXPECT_FALSE(contains(t->rain.standing, 49));
    EXPECT_TRUE(contains(t->rain.standing, 50));
    EXPECT_FALSE(contains(t->habit.standing, 49));
    EXPECT_TRUE(t->chatter.standing.empty());
    EXPECT_EQ(t->act, 168);
    // Gestures are indexed by code, then parameter. The mask travels with the row, and the
    // controller compares it with its suppression bits before playing.
    EXPECT_EQ(t->gestures[11][3].row, 12);
    EXPECT_EQ(t->gestures[11][3].mask, 0x30);
    EXPECT_EQ(t->gestures[0][1].row, 7);
    // Every named motion was added, so an entry of kNone here is a code and parameter pair without
    // a motion, not a missing one.
    EXPECT_EQ(t->gestures[1][1].row, Table::kNone);
    EXPECT_EQ(t->groups[9].count, 4);

    // Fallback pairs take the standing row; the others stay without a walking row.
    TestEnhanceActor b;
    b.addMotion("w_sayonara1");
    b.addMotion("w_hello1");
    b.addMotion("w_kaiwa1_c");
    t = build(b);
    // Pair 1 reuses its standing row for walking, while pair 0 leaves the walking side at kNone
    // even though its standing row is there.
    EXPECT_EQ(t->pairs[1][1], 107);
    EXPECT_EQ(t->pairs[0][0], 71);
    EXPECT_EQ(t->pairs[0][1], Table::kNone);
    // Codes 2 and 7 with parameter 1 both lead to row 11. Parameters 2 and 3 of code 2 stay empty:
    // the one conversation motion in the pack is not used in place of theirs.
    EXPECT_EQ(t->gestures[2][1].row, 11);
    EXPECT_EQ(t->gestures[2][2].row, Table::kNone);
    EXPECT_EQ(t->gestures[2][3].row, Table::kNone);
    EXPECT_EQ(t->gestures[7][1].row, 11);
    EXPECT_TRUE(t->seatedEating.empty());
    EXPECT_EQ(t->runInRain.count, 0);
}

}  // namespace
}  // namespace vireo::animation::test
