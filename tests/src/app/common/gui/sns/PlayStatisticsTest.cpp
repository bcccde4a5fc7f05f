// The play-statistics record over a database fixture: a decoder that reads the list back into
// arrays by the layout of PlayStatisticsFormat.txt (every length and the table order checked),
// and the values that reach it from the party manager, the item sheets and the monster book.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/sns/PlayStatistics.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::sns::test {
namespace {

using db::test::Row;

// Text is kept as raw bytes alone. Int and Int64 are both decimal text and go through the same
// parse. Bits is packed with the first element in the highest bit, and U8, U16 and U32 are
// little-endian elements of 1, 2 and 4 bytes.
enum class Kind { Text, Int, Int64, Bits, U8, U16, U32 };
// count is a number of elements, which for Bits means bits and not bytes. It is 0 for text and
// decimal fields, whose length decode() does not check.
struct Field {
    std::string key;
    Kind kind;
    std::int32_t count;
};

// The order here is part of the check, because decode() walks this list and the record side by
// side. It holds 17 fields, then 4 for each of the three boss letters, then 35, so 64 in all.
std::vector<Field> layout() {
    std::vector<Field> f = {
        {"version", Kind::Text, 0},
        {"cleared_quests", Kind::Bits, 150},
        {"quest_real_times", Kind::U32, 150},
        {"quest_game_times", Kind::U32, 150},
        {"quest_clear_counts", Kind::U8, 150},
        {"total_get_dovin", Kind::Int, 0},
        {"total_use_dovin", Kind::Int, 0},
        {"item_use_counts", Kind::U32, 64},
        {"item_get_counts", Kind::U32, 64},
        {"item_cat_buy", Kind::U32, 10},
        {"item_cat_sel", Kind::U32, 10},
        {"used_gp", Kind::U32, 6},
        {"extinct_flags", Kind::Bits, 128},
        {"extinct_real_times", Kind::U32, 128},
        {"extinct_game_times", Kind::U32, 128},
        {"extinct_counts", Kind::U8, 128},
        {"defeated_counts", Kind::U16, 128},
    };
    for (const char* d : {"e", "n", "h"}) {
        const std::string b = std::string("boss_") + d;
        f.push_back({b + "_try_counts", Kind::U16, 64});
        f.push_back({b + "_defeated_counts", Kind::U16, 64});
        f.push_back({b + "_game_times", Kind::U32, 64});
        f.push_back({b + "_scores", Kind::U32, 64});
    }
    const std::vector<Field> rest = {
        {"start_time", Kind::Int64, 0},
        {"play_time", Kind::Int64, 0},
        {"play_count", Kind::Int, 0},
        {"sns_item_buy_count", Kind::Int, 0},
        {"drop_item_get_count", Kind::Int, 0},
        {"treasure_box_count", Kind::Int, 0},
        {"treasure_box_gp_count", Kind::Int, 0},
        {"trophy_real_times", Kind::U32, 64},
        {"trophy_game_times", Kind::U32, 64},
        {"dlc_real_times", Kind::U32, 64},
        {"dlc_game_times", Kind::U32, 64},
        {"weapon_get_counts", Kind::U8, 128},
        {"weapon_sel_counts", Kind::U8, 128},
        {"weapon_mod_counts", Kind::U16, 128},
        {"weapon_max_ranks", Kind::U8, 128},
        {"shield_get_counts", Kind::U8, 128},
        {"shield_sel_counts", Kind::U8, 128},
        {"shield_mod_counts", Kind::U16, 128},
        {"shield_max_ranks", Kind::U8, 128},
        {"accessory_get_counts", Kind::U8, 256},
        {"costume_get_flags", Kind::Bits, 128},
        {"costume_color_flags", Kind::Bits, 128},
        {"deco_get_flags", Kind::Bits, 384},
        {"ability_get_counts", Kind::U8, 1280},
        {"ability_mod_counts", Kind::U8, 1280},
        {"material_get_counts", Kind::U16, 256},
        {"material_use_counts", Kind::U16, 256},
        {"material_sel_counts", Kind::U16, 256},
        {"max_hp", Kind::Int, 0},
        {"max_qvt", Kind::Int, 0},
        {"qvt_speed", Kind::Int, 0},
        {"atk_phy", Kind::Int, 0},
        {"atk_mag", Kind::Int, 0},
        {"max_gp", Kind::Int, 0},
        {"item_slot", Kind::Int, 0},
    };
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

// The record read back: arrays as 64-bit elements, numbers as their value, raw bytes kept.
struct Decoded {
    // Look entries up by the spelling used in layout(). operator[] on another name would add an
    // empty vector, which has no element to index.
    std::map<std::string, std::vector<std::uint64_t>> arrays;
    std::map<std::string, std::int64_t> numbers;
    std::map<std::string, std::string> bytes;
};

::testing::AssertionResult decode(const SnsParamList& list, Decoded* out) {
    const std::vector<Field> fields = layout();
    // The loop below stops after the last expected field, so a surplus entry at the end would go
    // unnoticed without this count.
    if (list.count() != std::int32_t(fields.size()))
        return ::testing::AssertionFailure() << list.count() << " entries";
    const SnsParam* e = list.first();
    for (const Field& f : fields) {
        if (e == nullptr || std::string(e->name(), e->nameLength()) != f.key)
            return ::testing::AssertionFailure() << "expected " << f.key << " next";
        // The length is passed explicitly because packed values contain zero bytes, and a plain C
        // string would end at the first of them.
        const std::string value(e->value(), e->valueLength());
        out->bytes[f.key] = value;
        const auto* b = reinterpret_cast<const std::uint8_t*>(value.data());
        std::size_t width = 0;
        // width stays 0 for text, decimals and bits, which keeps them out of the element loop
        // after the switch.
        switch (f.kind) {
            case Kind::Text: break;
            case Kind::Int:
            case Kind::Int64:
                // stoll stops quietly at the first character it cannot use, so "12x" would read as
                // 12. Looking at the characters first turns that into a failure that names the
                // field.
                for (char c : value)
                    if (!(c == '-' || (c >= '0' && c <= '9')))
                        return ::testing::AssertionFailure() << f.key << " is not decimal: " << value;
                out->numbers[f.key] = std::stoll(value);
                break;
            case Kind::Bits: {
                // The bit count is rounded up to whole bytes: 150 bits need (150 + 7) / 8 = 19
                // bytes, and 128 bits need 16.
                if (value.size() != std::size_t(f.count + 7) / 8)
                    return ::testing::AssertionFailure() << f.key << " has " << value.size() << " bytes";
                auto& a = out->arrays[f.key];
                // Element 9 is in byte 9 / 8 = 1, shifted down by 7 - 1 = 6, which is mask 0x40.
                // The spare bits of the last byte are not looked at.
                for (std::int32_t i = 0; i < f.count; ++i) a.push_back(b[i / 8] >> (7 - i % 8) & 1u);
                break;
            }
            case Kind::U8: width = 1; break;
            case Kind::U16: width = 2; break;
            case Kind::U32: width = 4; break;
        }
        if (width != 0) {
            // Checked before any element is read, since the loop below indexes the bytes without a
            // bound of its own. For quest_real_times the size must be 4 * 150 = 600.
            if (value.size() != width * std::size_t(f.count))
                return ::testing::AssertionFailure() << f.key << " has " << value.size() << " bytes";
            auto& a = out->arrays[f.key];
            for (std::int32_t i = 0; i < f.count; ++i) {
                std::uint64_t v = 0;
                // The lowest byte comes first, so the bytes 01 02 give 0x0201. Widening before the
                // shift keeps a high byte from reaching the sign bit of an int.
                for (std::size_t k = 0; k < width; ++k) v |= std::uint64_t(b[i * width + k]) << (8 * k);
                a.push_back(v);
            }
        }
        e = e->next();
    }
    return ::testing::AssertionSuccess();
}

class PlayStatisticsTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The sheet writer orders rows by name: row ids (the tables' indexes) follow the names;
        // uItemNum gives the rank's index.
        std::vector<Row> items;
        // Five fillers take rows 0 to 4. That puts b_wea_005 in row 5 and d_shi_007 in row 7,
        // matching the last digits of their uItemNum.
        for (int i = 0; i < 5; ++i) items.push_back({"a" + std::to_string(i), {{"u8ItemCategory", "0"}}});
        items.push_back({"b_wea_005", {{"u8ItemCategory", "1"}, {"uItemNum", "1005"}}});  // row 5
        items.push_back({"c_wea_130", {{"u8ItemCategory", "1"}, {"uItemNum", "1130"}}});  // row 6
        items.push_back({"d_shi_007", {{"u8ItemCategory", "9"}, {"uItemNum", "2007"}}});  // row 7
        items.push_back({"e_wea_nil", {{"u8ItemCategory", "1"}, {"uItemNum", "0"}}});     // row 8
        db::test::addSheet("r_item", items);
        // The expected record values are one above these ranks (2 gives 3, 3 gives 4), which
        // leaves 0 to mean no rank. The two skipped weapons have rank 1, so they would show up as
        // nonzero if they were written.
        db::test::addSheet("r_itemwp", {Row{"b_wea_005", {{"u2Rank", "2"}}}, Row{"c_wea_130", {{"u2Rank", "1"}}},
                                        Row{"d_shi_007", {{"u2Rank", "3"}}}, Row{"e_wea_nil", {{"u2Rank", "1"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
        m_ = db::DatabasePartyManager::instance();
        m_->reset();
    }
    void TearDown() override {
        db::DatabaseEquipmentManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a
    // failed decode the result holds just the fields read up to that point.
    Decoded build() {
        SnsParamList list;
        EXPECT_TRUE(writePlayStatistics(list));
        Decoded d;
        EXPECT_TRUE(decode(list, &d));
        return d;
    }
    // Borrowed from the singleton that SetUp creates. It is not refreshed when a test destroys and
    // recreates the manager.
    db::DatabasePartyManager* m_ = nullptr;
};

TEST_F(PlayStatisticsTest, AFreshGameGivesTheWholeRecordInTableOrder) {
    Decoded d = build();
    EXPECT_EQ(d.bytes["version"], "2013040300");
    EXPECT_EQ(d.bytes["cleared_quests"], std::string(19, '\0'));
    for (const auto& [key, values] : d.arrays)
        for (std::uint64_t v : values) ASSERT_EQ(v, 0u) << key;
    EXPECT_EQ(d.numbers["play_time"], 0);
}

TEST_F(PlayStatisticsTest, QuestsTimesAndCountsReachTheirElements) {
    m_->setKindBit150(15, 0, true);
    m_->setKindBit150(15, 149, true);
    m_->setKindBit150(15, 9, true);
    // This is 3600000 seconds, exactly 1000 hours. The record is expected to stop one second short
    // of it, at 3599999.
    m_->setPlayTimeSeconds(1000 * 3600);
    // The top bit is set on purpose: read as a signed 32-bit number this would be written as
    // -268435456.
    m_->setStartTime(0xF0000000u);
    m_->countTreasureBox();
    m_->countTreasureBox();
    Decoded d = build();
    const std::string quests = d.bytes["cleared_quests"];
    EXPECT_EQ(std::uint8_t(quests[0]), 0x80);
    EXPECT_EQ(std::uint8_t(quests[1]), 0x40) << "quest 9";
    EXPECT_EQ(std::uint8_t(quests[18]), 0x04) << "quest 149";
    // No count was set by the test; setting the quest's bit is enough to make its clear count 1.
    EXPECT_EQ(d.arrays["quest_clear_counts"][0], 1u);
    EXPECT_EQ(d.arrays["quest_clear_counts"][149], 1u);
    EXPECT_EQ(d.bytes["play_time"], "3599999");
    EXPECT_EQ(d.bytes["start_time"], "4026531840") << "an unsigned time is never sign-extended";
    EXPECT_EQ(d.numbers["treasure_box_count"], 2);
}

TEST_F(PlayStatisticsTest, EquipmentRanksComeFromTheWeaponSheetForOwnedNumbersBelow128) {
    for (const char* n : {"b_wea_005", "b_wea_005", "c_wea_130", "d_shi_007", "e_wea_nil"})
        m_->recordObtained(FixedName::fromText(n), 1);
    Decoded d = build();
    EXPECT_EQ(d.arrays["weapon_get_counts"][5], 2u);
    const auto& weapons = d.arrays["weapon_max_ranks"];
    EXPECT_EQ(weapons[5], 3u);
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        if (i == 5) continue;
        EXPECT_EQ(weapons[i], 0u) << "number 1130 and number 0 are skipped; index " << i;
    }
    EXPECT_EQ(d.arrays["shield_max_ranks"][7], 4u);
    EXPECT_EQ(d.arrays["shield_max_ranks"][5], 0u) << "the weapon is no shield";

    // A weapon not obtained has no rank.
    m_->reset();
    // The sheets still hold the rank after the reset, so a 0 here shows that ownership decides and
    // not the sheet row.
    Decoded none = build();
    EXPECT_EQ(none.arrays["weapon_max_ranks"][5], 0u);
}

TEST_F(PlayStatisticsTest, WithoutTheDatabaseEveryArrayIsZero) {
    db::DatabaseEquipmentManager::destroyInstance();
    db::DatabasePartyManager::destroyInstance();
    Decoded d = build();
    for (const auto& [key, values] : d.arrays)
        for (std::uint64_t v : values) ASSERT_EQ(v, 0u) << key;
    EXPECT_EQ(d.bytes["start_time"], "0");
    // Both managers are put back so that TearDown starts from the state SetUp left. m_ still holds
    // the old address and must not be used after this point.
    db::DatabasePartyManager::createInstance();
    db::DatabaseEquipmentManager::createInstance();
}

}  // namespace
}  // namespace vireo::sns::test
