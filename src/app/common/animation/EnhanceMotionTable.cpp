/*
 * Builds the shared table of motions once, on first use, and hands out references to its rows.
 * Names come from a literal list, while availability bits, hours and exclusions are worked out
 * from row numbers, so the position of a name is its identity. Walking rows copy their exclusions
 * from standing rows, which makes the order of the steps in build() binding.
 */
#include <app/common/animation/EnhanceMotionTable.h>

#include <array>
#include <initializer_list>

namespace vireo::animation {

namespace {

// Other code addresses these rows by literal number, so inserting or moving a name shifts the
// meaning of all rows after it. The empty name must stay last, at index kNone.
constexpr const char* kNames[EnhanceMotionTable::kRows] = {
    "w_glad1", "w_warau1", "w_okoru1", "w_hitei1", "w_kanasi1", "w_odoroku1", "w_think1", "w_unaduku1",
    "w_akire1", "w_kaiwa1_a", "w_kaiwa1_b", "w_kaiwa1_c", "w_kaiwa1_d", "w_kaiwa3_a", "w_kaiwa3_b",
    "w_kaiwa3_c", "w_kaiwa3_d", "w_kaiwa4_a", "w_kaiwa4_b", "w_kaiwa4_c", "w_kaiwa4_d", "w_kaiwa5_a",
    "w_kaiwa5_b", "w_kaiwa5_c", "w_kaiwa5_d", "w_kaiwa6_a", "w_kaiwa6_b", "w_kaiwa6_c", "w_kaiwa6_d",
    "w_kaiwa7_a", "w_kaiwa7_b", "w_kaiwa7_c", "w_kaiwa7_d", "w_kaiwa8_a", "w_kaiwa8_b", "w_kaiwa8_c",
    "w_kaiwa8_d", "w_kaiwa9_a", "w_kaiwa9_b", "w_kaiwa9_c", "w_kaiwa9_d", "w_kaiwa10_a", "w_kaiwa10_b",
    "w_kaiwa10_c", "w_kaiwa10_d", "w_kaiwa11_a", "w_kaiwa11_b", "w_kaiwa11_c", "w_kaiwa11_d", "w_ame1",
    "w_ame2", "w_fuyu1", "w_fuyu2", "w_natu1", "w_natu2", "w_wk_ame1", "w_wk_ame2", "w_wk_fuyu1",
    "w_wk_fuyu2", "w_wk_natu1", "w_wk_natu2", "w_kaku1", "w_udekumu1", "w_wk_kaku1", "w_wk_udekumu1",
    "w_look1", "w_look2", "w_look3", "w_look0", "w_kazasu1", "w_wk_kazasu1", "w_hello1", "w_wk_hello1",
    "w_contact1", "w_wk_glad1", "w_wk_warau1", "w_wk_okoru1", "w_wk_hitei1", "w_wk_kanasi1", "w_wk_odoroku1",
    "w_wk_think1", "w_wk_unaduku1", "w_wk_akire1", "w_run1", "w_run2", "w_run3", "w_run1f", "w_run2f",
    "w_run3f", "w_i_kubi1_l", "w_i_kubi1_r", "w_i_kubi2_l", "w_i_kubi2_r", "w_i_ude1_l", "w_i_ude1_r",
    "w_i_ude2_l", "w_i_ude2_r", "w_i_ude2_lr", "w_akubi1", "w_hakusyu1", "w_haraheri1", "w_harau1",
    "w_kansei1", "w_kuyasi1", "w_nobi1", "w_nemui1", "w_salv1", "w_sayonara1", "w_shop1", "w_shop2",
    "w_st_eat1", "w_st_eat2", "w_thanks1", "w_uketoru1", "w_watasu1", "w_wk_akubi1", "w_wk_hakusyu1",
    "w_wk_haraheri1", "w_wk_harau1", "w_wk_kansei1", "w_wk_kuyasi1", "w_wk_nobi1", "w_wk_nemui1",
    "w_wk_salv1", "w_wk_sayonara1", "w_wk_shop1", "w_wk_shop2", "w_wk_st_eat1", "w_wk_st_eat2",
    "w_wk_thanks1", "w_wk_uketoru1", "w_wk_watasu1", "w_kaku2", "w_kaku3", "w_think2", "w_st_kaku1",
    "w_st_kaku2", "w_st_kaku3", "w_st_eat1_1", "w_st_eat1_1a", "w_st_eat1_1b", "w_st_book1_1",
    "w_st_book1_1a", "w_st_book1_1b", "w_ojigi1", "w_wk_ojigi1", "w_yobu1", "w_wk_yobu1", "w_contact2",
    "w_tn_drink1", "w_tn_drink2", "w_tn_drink3", "w_tn_drink4", "w_tn_hitei1", "w_tn_kaiwa1", "w_tn_warau1",
    "w_ty_cook1", "w_st_inoru1_0", "w_st_inoru1_1", "w_st_inoru1_2", "w_kireru1", "w_wk_kireru1",
    "w_kanasi2", "w_st_eat1_0", "w_st_eat1_2", "w_st_book1_0", "w_st_book1_2", "w_st_act1", "w_act1",
    "w_ym_act1", "w_wk_kaku2", "w_wk_kaku3", "w_kaku4", "w_wk_kaku4", "w_kaku5", "w_wk_kaku5", "w_kaku6",
    "w_wk_kaku6", "w_kaku7", "w_wk_kaku7", "w_kaku8", "w_wk_kaku8", "w_kaku9", "w_wk_kaku9", "w_hitei2",
    "w_wk_hitei2", "w_roll1", "w_wk_roll1", "w_fanfare1", "w_wk_fanfare1", "w_ss_kaku1", "w_ss_kaku2",
    "w_ss_kaku3", "w_wk_look1", "w_wk_look2", "w_wk_look3", "w_wk_look0", "",
};

// The word is a byte offset into the character-spec record, not a word index.
struct Exclusion {
    std::int16_t row;
    std::int8_t word, bit;
};
// Standing rows; their walking versions take the same bit.
constexpr Exclusion kExclusions[] = {
    {0, 32, 26}, {2, 32, 30}, {3, 32, 27}, {4, 32, 28}, {5, 32, 29}, {6, 32, 31}, {8, 32, 25}, {1, 36, 1},
    {7, 36, 0},  {49, 28, 30}, {50, 28, 31}, {51, 32, 18}, {52, 32, 19}, {53, 32, 20}, {54, 32, 21},
    {61, 24, 29}, {135, 24, 29}, {62, 24, 30}, {65, 24, 31}, {66, 28, 27}, {67, 28, 28}, {68, 28, 29},
    {69, 32, 24}, {71, 32, 23}, {73, 32, 22}};

struct Walking {
    std::int16_t walking, standing;
};
// Only walking rows outside the regular blocks need an entry; rows 74-82 and 115-131 get their
// bits from loops in build().
constexpr Walking kWalkingVersions[] = {{55, 49}, {56, 50}, {57, 51}, {58, 52}, {59, 53},  {60, 54},
                                        {63, 61}, {64, 62}, {70, 69}, {72, 71}, {193, 65}, {194, 66},
                                        {195, 67}, {196, 68}};

std::array<EnhanceMotion, EnhanceMotionTable::kRows> build() {
    std::array<EnhanceMotion, EnhanceMotionTable::kRows> t{};
    for (std::int32_t i = 0; i < EnhanceMotionTable::kRows; ++i) {
        EnhanceMotion& m = t[std::size_t(i)];
        m.name = FixedName::fromText(kNames[i]);
        // Rows 0-32 use their own number, rows 49-159 map to bits 33-143 and rows 160-196 to bits
        // 262-298. Rows 33-48 and the empty row keep -1, so the availability record has no say
        // over them.
        if (i <= 32)
            m.availabilityBit = std::int16_t(i);
        else if (i >= 49 && i <= 159)
            m.availabilityBit = std::int16_t(i - 16);
        else if (i >= 160 && i <= 196)
            m.availabilityBit = std::int16_t(i + 102);
    }
    // "w_tn_warau1" shares its bit with "w_warau1".
    t[155].availabilityBit = 1;
    // Hours 18-23 and 0-4, plus environments 3 and 4.
    for (std::int32_t i : {51, 52, 57, 58}) t[std::size_t(i)].hourMask = 0x18FC001Fu;
    // Hours 9-17, plus environment 4.
    for (std::int32_t i : {53, 54, 59, 60}) t[std::size_t(i)].hourMask = 0x1003FE00u;
    // Hours 5-8, plus environment 4.
    for (std::int32_t i : {69, 70}) t[std::size_t(i)].hourMask = 0x100001E0u;
    // Hours 5-8 with all five environment bits set; row 100 below has the same environments with
    // hours 9-17.
    for (std::int32_t i : {98, 104, 105}) t[std::size_t(i)].hourMask = 0x1F0001E0u;
    t[100].hourMask = 0x1F03FE00u;
    auto exclude = [&](std::int32_t row, std::int8_t word, std::int8_t bit) {
        t[std::size_t(row)].exclusionWord = word;
        t[std::size_t(row)].exclusionBit = bit;
    };
    for (const Exclusion& e : kExclusions) exclude(e.row, e.word, e.bit);
    // Rows 74-82 copy from rows 0-8, so this must follow the loop over kExclusions; before it,
    // they would copy "no exclusion".
    for (std::int32_t k = 0; k <= 8; ++k) exclude(74 + k, t[std::size_t(k)].exclusionWord, t[std::size_t(k)].exclusionBit);
    // A standing row and the walking row 17 further on share one bit: rows 105 and 122 both take
    // bit 9 of word 36.
    for (std::int32_t k = 0; k <= 16; ++k) {
        exclude(98 + k, 36, std::int8_t(2 + k));
        exclude(115 + k, 36, std::int8_t(2 + k));
    }
    // Also a copy of finished standing entries: row 193 takes bit 31 of word 24 from row 65.
    for (const Walking& w : kWalkingVersions)
        exclude(w.walking, t[std::size_t(w.standing)].exclusionWord, t[std::size_t(w.standing)].exclusionBit);
    return t;
}

}  // namespace

// The local static is built on the first call, thread-safely, and lives until the program ends, so
// callers may keep the reference. An index of -1 or 198 gives the empty row.
const EnhanceMotion& EnhanceMotionTable::row(std::int32_t index) {
    static const std::array<EnhanceMotion, kRows> table = build();
    if (index < 0 || index >= kRows) index = kNone;
    return table[std::size_t(index)];
}

}  // namespace vireo::animation
