/*
 * Checks how fields of resident datasheet rows are decoded, how info records bind to rows by name,
 * and how sheets are found by number. Tests that need data write small sheets through addSheet,
 * addSheetText or addWordSheet, then read them back through records, sheet numbers or quest
 * lookups. A sheet has to be loaded before a record is constructed on one of its rows, because the
 * record looks for its row at that moment. After a sheet is loaded again, callReloadCallbacks
 * moves the existing records to the new rows. Records of one kind share a registration count and
 * one callback slot, so the count is compared with a value taken beforehand.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/resident/DatabaseResident.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <util/lib_gf/TextUtil.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
// An info kind over "r_bt_aggressive", whose first field is a text.
using AggressiveRecord =
    DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAggressive, kSheetAggressive>;

// The three rows cover a text that fits a name, a text of 19 characters that has to be cut, and a
// row that sets no text. Tests also pick rows by index to build a reloaded sheet, so the order
// matters.
const std::vector<Row> kRows = {
    {"a", {{"sPCAbilityID", "ability_a"}}},
    {"b", {{"sPCAbilityID", "a_text_of_twenty_ch"}}},
    {"c", {}},
};

class DatasheetInfoTest : public DbSheetTest {};
}  // namespace

// Signed and fixed-point fields are sign-extended from their own width, and a "/128" suffix
// divides the result. For "f20/128A", 0xFFFFF is -1 in 20 bits and gives -1/128 = -0.0078125;
// 0x80000 is -524288 and gives -4096. In "i12G", 0x7FF has its top bit clear and stays 2047.
TEST(FieldEncoding, PrefixesDecodeAsTheirKinds) {
    struct Case {
        const char* descriptor;
        // The whole 32-bit row, not just the field's bits. "u24H" is given 0xFFFFFFFF and must
        // return 16777215, which shows that the upper eight bits are masked off.
        std::uint32_t word;
        double want;
    };
    // One field after a 16-bit filler puts the 16-bit fixed-point case at bit 16.
    const Case cases[] = {
        {"f20/128A", 0xFFFFF, -0.0078125},
        {"f16/128B", 0x8000u << 16, -256.0},
        {"f18/128C", 0x3FFFF, -0.0078125},
        {"f20/128D", 0x80000, -4096.0},
        {"f16/128E", 0x80u << 16, 1.0},
        {"i12F", 0xFFF, -1},
        {"i12G", 0x7FF, 2047},
        {"u24H", 0xFFFFFFFF, 16777215},
        {"iI", 0xFFFFFFFE, -2},
        {"uJ", 0xFFFFFFFE, 4294967294.0},
    };
    for (const Case& c : cases) {
        // The 16-bit fixed-point words in the table are shifted left by 16, so these cases need
        // the filler to occupy the low half. Other cases start at bit 0.
        const bool atSixteen = std::strncmp(c.descriptor, "f16", 3) == 0;
        const char* const d[] = {"u16Filler", c.descriptor};
        ds::FieldLayout f[2];
        // Without the filler, d + 1 skips it and the field under test lands in f[0]; with it, both
        // descriptors are parsed and the field is f[1].
        ASSERT_GT(ds::parseFieldLayouts(atSixteen ? d : d + 1, atSixteen ? 2 : 1, f), 0);
        const ds::FieldLayout& layout = f[atSixteen ? 1 : 0];
        std::uint8_t row[4];
        std::memcpy(row, &c.word, 4);  // mapped records are little-endian words
        // A double holds each 32-bit integer and each 1/128 step used here exactly, so one
        // variable serves the three readers and can be compared with plain equality. A float could
        // not hold 4294967294.
        double got = 0;
        if (c.descriptor[0] == 'f')
            got = field::readFloat(row, layout);
        else if (c.descriptor[0] == 'i')
            got = field::readSigned(row, layout);
        else
            got = field::readUnsigned(row, layout);
        EXPECT_EQ(c.want, got) << c.descriptor;
    }
    // A whole-word float is read as stored.
    const char* const d[] = {"fWhole"};
    ds::FieldLayout f;
    ASSERT_EQ(1, ds::parseFieldLayouts(d, 1, &f));
    // The bits are copied into the row rather than converted, and 2.75 has an exact binary form,
    // so the comparison needs no tolerance.
    const float value = 2.75f;
    std::uint8_t row[4];
    std::memcpy(row, &value, 4);
    EXPECT_EQ(2.75f, field::readFloat(row, f));
}

// Two names are in play: getStoredName returns the key the record was bound with, getName the text
// found in the row. For row "a" they are "a" and "ability_a".
TEST_F(DatasheetInfoTest, BindsByNameAndCopiesFifteenCharacters) {
    addSheet("r_bt_aggressive", kRows);
    AggressiveRecord a(name("a"));
    AggressiveRecord b(name("b"));
    AggressiveRecord c(name("c"));
    AggressiveRecord missing(name("zz"));
    ASSERT_TRUE(a.isBound());
    EXPECT_EQ(name("ability_a"), a.getName());
    EXPECT_EQ(name("a"), a.getStoredName());
    const FixedName long15 = b.getName();
    // The 19-character text keeps its first 15 characters, and byte 15 must be the closing zero.
    // The bytes are compared directly so that both the cut and the terminator are checked.
    EXPECT_EQ(0, std::memcmp(long15.chars, "a_text_of_twent", 15));
    EXPECT_EQ(0, long15.chars[15]);
    // Being bound depends on the row being found, not on its text, so a row with an empty text
    // still binds.
    EXPECT_TRUE(c.isBound());
    EXPECT_TRUE(c.getName().isEmpty());  // an empty text gives a zero name
    EXPECT_FALSE(missing.isBound());
    EXPECT_TRUE(missing.getStoredName().isEmpty());
    EXPECT_TRUE(missing.getName().isEmpty());

    // Copies keep the binding; assign rebinds or unbinds.
    AggressiveRecord copy(a);
    // Equal addresses show that the copy points at the same row of the sheet as its source.
    EXPECT_EQ(a.record(), copy.record());
    EXPECT_TRUE(copy.assign(name("b")));
    EXPECT_EQ(b.record(), copy.record());
    // A failed assign does not fall back to the earlier row "b": the record pointer and the stored
    // name are both cleared.
    EXPECT_FALSE(copy.assign(name("nothing")));
    EXPECT_EQ(nullptr, copy.record());
    EXPECT_TRUE(copy.getStoredName().isEmpty());
    EXPECT_FALSE(copy.assign(FixedName{}));
}

TEST_F(DatasheetInfoTest, WithoutTheSheetEverythingStaysUnbound) {
    AggressiveRecord a(name("a"));
    EXPECT_FALSE(a.isBound());
    // A valid number whose sheet is not loaded gives null, the same answer as the two numbers just
    // outside the range, -1 and the count itself. Callers cannot tell these cases apart from the
    // result.
    EXPECT_EQ(nullptr, getResidentDatasheet(kSheetAggressive));
    EXPECT_EQ(nullptr, getResidentDatasheet(-1));
    EXPECT_EQ(nullptr, getResidentDatasheet(kResidentDatasheetCount));
}

TEST_F(DatasheetInfoTest, ResidentTableNumbersTheFixedNames) {
    EXPECT_STREQ("r_damagesrc", residentDatasheetName(0));
    EXPECT_STREQ("r_bt_aggressive", residentDatasheetName(85));
    EXPECT_STREQ("r_btdailyadjust", residentDatasheetName(100));
    EXPECT_STREQ("r_map_layer", residentDatasheetName(122));
    EXPECT_EQ(nullptr, residentDatasheetName(123));
    // With a single sheet loaded, the loop checks both directions: its own number finds it and the
    // other numbers still give null.
    addSheet("r_bt_aggressive", kRows);
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n)
        EXPECT_EQ(n == kSheetAggressive, getResidentDatasheet(n) != nullptr) << n;
}

// The resident load maps only the tables the registry names: a table of the database that the
// registry lacks never reaches the manager in the running game, and its readers (the chain
// bonus index among them) find nothing.
TEST(ResidentTables, EveryTableOfTheDatabaseIsOneTheResidentLoadMaps) {
    // Names and schemas are available without any loaded sheet, so this test needs no fixture.
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n)
        EXPECT_NE(nullptr, ds::findResidentSchema(residentDatasheetName(n))) << residentDatasheetName(n);
}

TEST_F(DatasheetInfoTest, RegistrationFillsTheSlotOnceAndDestructionLeaves) {
    // The slot has to be empty here, or the check after the first record would not prove that
    // constructing it filled the slot.
    EXPECT_EQ(nullptr, getReloadCallback(kSheetAggressive));
    const std::uint32_t before = AggressiveRecord::registeredCount();
    {
        // The inner block ends the lives of the three records before the count is read again.
        AggressiveRecord first;
        const ReloadCallback slot = getReloadCallback(kSheetAggressive);
        ASSERT_NE(nullptr, slot);
        AggressiveRecord second;
        // A copied record registers in its own right, which is why the count rises by three and
        // not two, while the callback in the slot stays the same.
        AggressiveRecord third(second);
        EXPECT_EQ(slot, getReloadCallback(kSheetAggressive));
        EXPECT_EQ(before + 3, AggressiveRecord::registeredCount());
    }
    EXPECT_EQ(before, AggressiveRecord::registeredCount());
    // An installed slot is never overwritten.
    installReloadCallback(kSheetAggressive, nullptr);
    // The callback also outlasts the records that caused it to be installed, since all three are
    // gone by now.
    EXPECT_NE(nullptr, getReloadCallback(kSheetAggressive));
}

TEST_F(DatasheetInfoTest, ReloadUnbindsLostRowsAndRebindsTheOthers) {
    addSheet("r_bt_aggressive", kRows);
    // Two records share row "a", so the reload has to reach each registered record and not just
    // the first one for a row.
    AggressiveRecord a1(name("a")), a2(name("a")), b(name("b")), c(name("c"));
    // Row "c" moves from index 2 to index 0 while "b" stays at index 1. Finding "c" again
    // therefore depends on its name, not on its old position.
    addSheet("r_bt_aggressive", {kRows[2], kRows[1]});  // reload without "a"
    callReloadCallbacks();
    for (AggressiveRecord* r : {&a1, &a2}) {
        EXPECT_FALSE(r->isBound());
        EXPECT_TRUE(r->getStoredName().isEmpty());
    }
    ASSERT_TRUE(b.isBound());
    // The expected address is looked up afresh in the manager's current sheet, so a pointer left
    // over from the earlier load would not pass for a rebind.
    EXPECT_EQ(ds::DatasheetManager::instance()->find(name("r_bt_aggressive"))->findRecord(name("b")),
              b.record());
    EXPECT_EQ(name("a_text_of_twent"), b.getName());
    EXPECT_TRUE(c.isBound());
}

TEST_F(DatasheetInfoTest, RowsShorterThanTheRegisteredRecordStayUnbound) {
    // At the game's version the sheet is mapped with the record its own fields make: here
    // one word, where the accessors read five.
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_bt_aggressive");
    addSheetText("sheet r_bt_aggressive\nversion " + std::to_string(schema->version) +
                     "\nfield sPCAbilityID\nrow short ability\n",
                 "r_bt_aggressive", "r_bt_aggressive");
    // The row must be present in the sheet; otherwise the record would be unbound merely because
    // its name was not found, and the length check would go untested.
    ASSERT_NE(nullptr, getResidentDatasheet(kSheetAggressive)->findRecord(name("short")));
    AggressiveRecord r(name("short"));
    EXPECT_FALSE(r.isBound());
    EXPECT_TRUE(r.getStoredName().isEmpty());
}

namespace {
// A sheet text of whole-word unsigned fields sized to schemaName's registered record, one
// row per word list (missing words 0).
std::string wordSheet(const char* schemaName, const char* sheetName,
                      const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema(schemaName);
    // A fatal ASSERT can be used only in functions returning void, so a missing schema is reported
    // here and the next line returns before it is dereferenced.
    EXPECT_NE(schema, nullptr) << schemaName;
    if (schema == nullptr) return {};
    // The record size is in bytes and each field takes four. A 20-byte record, for example, gives
    // the fields uWord0 to uWord4.
    const std::uint32_t words = schema->recordSize / 4;
    std::string text = std::string("sheet ") + sheetName + "\nversion " + std::to_string(schema->version) + "\n";
    for (std::uint32_t w = 0; w < words; ++w) text += "field uWord" + std::to_string(w) + "\n";
    for (const auto& row : rows) {
        text += "row " + row.first;
        // Short lists are padded with zeros, and words beyond the record size are dropped without
        // a message. With three fields, {1} is written as "1 0 0".
        for (std::uint32_t w = 0; w < words; ++w)
            text += " " + std::to_string(w < row.second.size() ? row.second[w] : 0u);
        text += "\n";
    }
    return text;
}

void addWordSheet(const char* schemaName,
                  const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& rows,
                  const char* sheetName = nullptr, const char* parent = "") {
    // The schema name chooses the layout and the sheet name is what the sheet is loaded as. They
    // differ for sub-sheets: "r_quest_a" uses the layout of "r_quest" and also names it as parent.
    const char* name = sheetName != nullptr ? sheetName : schemaName;
    addSheetText(wordSheet(schemaName, name, rows), name, schemaName, parent);
}

// The little-endian words of a name of at most 15 characters.
std::vector<std::uint32_t> nameWords(const char* text) {
    const FixedName n = FixedName::fromText(text);
    std::vector<std::uint32_t> words(4);
    // A name takes 16 bytes, hence four words, with its first character in the lowest byte. On a
    // little-endian machine "first" starts with the word 0x73726966.
    std::memcpy(words.data(), &n, 16);
    return words;
}

// A quest row: id, value, first name at word 2, second name at word 10.
std::vector<std::uint32_t> questRow(std::uint32_t id, std::uint32_t value, const char* first, const char* second) {
    // Each name fills four words, at 2 to 5 and 10 to 13; the words between and after them stay
    // zero.
    std::vector<std::uint32_t> row(18, 0);
    row[0] = id;
    row[1] = value;
    const auto a = nameWords(first), b = nameWords(second);
    for (int i = 0; i < 4; ++i) row[2 + i] = a[i], row[10 + i] = b[i];
    return row;
}
}  // namespace

TEST_F(DatasheetInfoTest, LoadedResidentSheetsAreFoundByNumberAndMissingOnesStayNull) {
    for (const char* sheet : {"r_bt_scene", "r_sns_npc_spec"}) {
        const ds::ResidentSchema* schema = ds::findResidentSchema(sheet);
        ASSERT_NE(nullptr, schema) << sheet;
        // Schemas that carry field descriptors can be filled by field name through addSheet. Those
        // without any are written as plain words instead. The row contents do not matter here,
        // only that the sheet loads.
        if (schema->descriptorCount > 0)
            addSheet(sheet, {{"row0", {}}});
        else
            addWordSheet(sheet, {{"row0", {1}}});
    }
    ASSERT_NE(nullptr, getResidentDatasheet(9));
    EXPECT_STREQ("r_bt_scene", getResidentDatasheet(9)->getName().c_str());
    ASSERT_NE(nullptr, getResidentDatasheet(75));
    EXPECT_STREQ("r_sns_npc_spec", getResidentDatasheet(75)->getName().c_str());
    EXPECT_EQ(nullptr, getResidentDatasheet(6));  // "r_item" is not loaded
    EXPECT_STREQ("r_bt_scene", residentDatasheetName(9));
    EXPECT_STREQ("r_sns_npc_spec", residentDatasheetName(75));
}

// The resident table numbers are compiled into callers all over the game: every number names
// its fixed sheet, and a sheet loaded under a name is found by that number only.
TEST_F(DatasheetInfoTest, EveryResidentNumberNamesItsSheetAsListed) {
    // The position in this list is the sheet number, with five names on each line:
    // "r_bt_aggressive" opens the eighteenth line, so its number is 17 * 5 = 85. Inserting or
    // reordering a name shifts the numbers after it.
    static const char* const kListed[] = {
        "r_damagesrc", "r_bt_const", "r_bt_ability", "r_btautoablty", "r_bt_chspec",
        "r_post_list", "r_item", "r_status_eff", "r_bt_wander", "r_bt_scene",
        "r_btcamartsct", "r_btcamartssq", "r_bt_chprp", "r_treasurebox", "r_mission",
        "r_ptrank", "r_vireo", "r_script", "r_charaspec", "r_savepoint",
        "r_charafamily", "r_mapset", "r_succession", "r_btchbns", "r_zonelist",
        "r_party", "r_characrest", "r_btstab", "r_gatetab", "r_annalis",
        "r_searchitem", "r_weather", "r_sceneattri", "r_sdmasts", "r_spotlight",
        "r_ch_cinema", "r_noticept", "r_select", "r_puzzle", "r_wind",
        "r_windset", "r_aispec", "r_state_snd", "r_enhance", "r_enscale",
        "r_lightanim", "r_btvoice", "r_dlc", "r_npc_def", "r_mob_list",
        "r_mob_sch", "r_mob_def", "r_environ", "r_fao_list", "r_fao_sch",
        "r_fao_def", "r_fao_style", "r_plan_map", "r_bt_sct_sch", "r_bt_sct_atr",
        "r_bt_enc_atr", "r_shutter", "r_charavari", "r_bgm_schedule", "r_deathzone",
        "r_shuttersch", "r_deathzonesch", "r_bgm_area", "r_clock", "r_npcinte_list",
        "r_npcinte_sch", "r_npcinte_def", "r_bindint_sty", "r_effect_sch", "r_field_global",
        "r_sns_npc_spec", "r_effect_type", "r_bl_link_att", "r_charaexinfo", "r_mapblock",
        "r_train", "r_trainsch", "r_bt_state", "r_field_script", "r_eventlist",
        "r_bt_aggressive", "r_area_info", "r_stream", "r_streamsch", "r_relativetimer",
        "r_station", "r_bt_st_force", "r_fldtyp_book", "r_quest_ctrl", "r_destpoint",
        "r_item_drop", "r_colorcorrect", "r_posmarker", "r_colorcustom", "r_bttestmap",
        "r_btdailyadjust", "r_telepopoint", "r_storymonster", "r_decoration", "r_tsycolosseum",
        "r_deathzonepop", "r_deathzonelev", "r_deathzoneatr", "r_chractexist", "r_enhance_act",
        "r_decocamera", "r_bt_ab_rep", "r_mpinf_grp", "r_itemwp", "r_item_abi",
        "r_item_mat", "r_bt_upgrade", "r_bt_abi_grow", "r_pasv_ablty", "r_spablty",
        "r_loc_name", "r_atclip", "r_map_layer"
    };
    // Catches a dropped entry or comma at compile time; without a comma, two neighbouring literals
    // would silently join into one name.
    static_assert(sizeof(kListed) / sizeof(kListed[0]) == 123);
    // Stops the test before the loop could index past the end of kListed if the program's count
    // grew.
    ASSERT_EQ(kResidentDatasheetCount, 123);
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n) {
        ASSERT_NE(nullptr, residentDatasheetName(n)) << n;
        EXPECT_STREQ(kListed[n], residentDatasheetName(n)) << n;
        // A fixed name has 16 bytes including the closing zero, so 15 characters is the longest
        // name that can match without being cut.
        EXPECT_LE(std::strlen(residentDatasheetName(n)), 15u) << n;
        EXPECT_EQ(nullptr, getResidentDatasheet(n)) << "nothing before the first resolution: " << n;
    }
    for (const std::int32_t n : {85, 89, 100}) EXPECT_EQ(std::strlen(residentDatasheetName(n)), 15u) << n;
    EXPECT_EQ(nullptr, residentDatasheetName(-1));
    EXPECT_EQ(nullptr, residentDatasheetName(123));

    // The three 15-character names compare equal to sheets loaded under exactly those names;
    // 1, 16 and 108 resolve to theirs.
    struct Case {
        std::int32_t number;
        const char* sheet;
    };
    const Case cases[] = {{1, "r_bt_const"},       {16, "r_vireo"},          {108, "r_chractexist"},
                          {85, "r_bt_aggressive"}, {89, "r_relativetimer"}, {100, "r_btdailyadjust"},
                          {122, "r_map_layer"}};
    for (const Case& c : cases) {
        const ds::ResidentSchema* schema = ds::findResidentSchema(c.sheet);
        ASSERT_NE(nullptr, schema) << c.sheet;
        if (schema->descriptorCount > 0)
            addSheet(c.sheet, {{"row0", {}}});
        else
            addWordSheet(c.sheet, {{"row0", {1}}});
    }
    for (const Case& c : cases) {
        const ds::Datasheet* sheet = getResidentDatasheet(c.number);
        ASSERT_NE(nullptr, sheet) << c.number;
        EXPECT_EQ(FixedName::fromText(c.sheet), sheet->getName()) << c.number;
    }
    // Looks at every number after the loads, so a sheet that also turned up under a number outside
    // the cases would be noticed.
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n) {
        bool listed = false;
        for (const Case& c : cases) listed = listed || c.number == n;
        EXPECT_EQ(listed, getResidentDatasheet(n) != nullptr) << n;
    }
    EXPECT_EQ(nullptr, getResidentDatasheet(-1));
    EXPECT_EQ(nullptr, getResidentDatasheet(123));
}

TEST_F(DatasheetInfoTest, QuestLookupReadsSubSheetOneAndTakesTheFirstMatch) {
    EXPECT_EQ(nullptr, findQuestSheet());
    EXPECT_EQ(nullptr, findQuestRow(7));
    // The parent and the first sub-sheet also contain id 7, as decoys. A lookup that read
    // sub-sheet 0 would return value 1 and the name "wrong".
    addWordSheet("r_quest", {{"head", {7}}});
    addWordSheet("r_quest", {{"x0", questRow(7, 1, "wrong", "wrong")}}, "r_quest_a", "r_quest");
    // Added second, this is sub-sheet 1. The search has to pass id 3 and stop at "q1"; "q2"
    // repeats id 7 with value 71, so a search that took the last match would be seen.
    addWordSheet("r_quest", {{"q0", questRow(3, 30, "third", "other")},
                             {"q1", questRow(7, 70, "first", "second")},
                             {"q2", questRow(7, 71, "later", "later")}},
                 "r_quest_b", "r_quest");
    ASSERT_NE(nullptr, findQuestSheet());
    const QuestRef quest(7);
    ASSERT_NE(nullptr, quest.row());
    EXPECT_EQ(70, quest.getValue());
    FixedName out = FixedName::fromText("junk");
    // Index 1 selects the name at word 2 and index 0 the one at word 10, the reverse of their
    // order in the row.
    quest.getName(&out, 1);
    EXPECT_STREQ("first", out.c_str());
    quest.getName(&out, 0);
    EXPECT_STREQ("second", out.c_str());

    const QuestRef missing(99);
    EXPECT_EQ(nullptr, missing.row());
    EXPECT_EQ(0, missing.getValue());
    // The output still holds "second" from the call above, so an empty result proves that a
    // missing quest clears it rather than leaving it alone.
    missing.getName(&out, 1);
    EXPECT_TRUE(out.isEmpty());
}

// Four digits is a minimum width, not a limit: 12 is padded to "z0012", while 123456 keeps its six
// digits.
TEST(ZoneName, FormatsFourDigitsNegativeAsZeroAndKeepsFifteenCharacters) {
    const struct {
        std::int32_t zone;
        const char* expected;
    } cases[] = {{-3, "z0000"}, {12, "z0012"}, {123456, "z123456"}, {0, "z0000"},
                 {2147483647, "z2147483647"}};
    for (const auto& c : cases) {
        // The old text is longer than any expected result, so bytes that formatting failed to
        // clear would show up after the new text.
        FixedName out = FixedName::fromText("previous_text");
        formatZoneName(c.zone, &out);
        EXPECT_STREQ(c.expected, out.c_str()) << c.zone;
        const std::size_t len = std::strlen(c.expected);
        // Checks the unused tail through byte 15, not just the first zero. For "z0012" these are
        // bytes 5 to 15.
        for (std::size_t i = len; i < 16; ++i) EXPECT_EQ(0, out.chars[i]) << c.zone;
        // Room for five characters and the closing zero: "z0012" fits exactly, and "z123456" is
        // cut to "z1234".
        char small[6];
        formatZoneText(c.zone, small, sizeof small);
        EXPECT_EQ(std::string(c.expected).substr(0, 5), small);
    }
}
