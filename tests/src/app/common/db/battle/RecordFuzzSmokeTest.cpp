// Runs the info-record fuzz entry over fixed inputs in every build: a valid sheet of each
// served table, its prefixes and single-byte corruptions of it.
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"

// Feeds the linked fuzz entry a fixed set of inputs, so its readers run without a fuzzer. The
// first byte of an input is a target number and a sheet built from text follows it. The tests pass
// growing prefixes of that input, then copies with one byte replaced. What the entry returns is
// not looked at, so damaged input shows a failure only by stopping the program. Building the
// undamaged sheets is checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace vireo::db::test;

namespace {
// Goes from text to a parsed sheet to bytes. The checks are EXPECT and not ASSERT because ASSERT
// cannot be used in a function that returns a value; after a failed step the call still runs on
// and returns what it has.
std::vector<std::uint8_t> build(const std::string& text) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    return bytes;
}
}  // namespace

TEST(RecordFuzzSmoke, EveryKindOverPrefixesAndCorruptionsOfValidSheets) {
    vireo::initDebugLog();
    // The position in this list is the target byte, so moving a name pairs its sheet with another
    // target.
    const char* const sheets[] = {"r_damagesrc",     "r_bt_ability",    "r_btautoablty", "r_bt_chspec",
                                  "r_item",          "r_btcamartsct",   "r_btcamartssq", "r_bt_chprp",
                                  "r_bt_aggressive", "r_btdailyadjust", "r_bt_state",    "r_status_eff",
                                  "r_bt_scene",      "r_reward",        "r_loc_name",    "r_def_styles"};
    // Positions of r_bt_scene and r_def_styles in the list above; they must move with those names.
    constexpr std::uint8_t kSceneTarget = 12;
    constexpr std::uint8_t kStyleTarget = 15;
    for (std::uint8_t target = 0; target < 16; ++target) {
        const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema(sheets[target]);
        // Ends the test on an unknown name, because the schema is dereferenced below.
        ASSERT_NE(nullptr, schema);
        // Two rows: one of zeros and empty texts, one with every field set.
        Row empty{target == kSceneTarget ? "btsc00001" : target == kStyleTarget ? "sty0_cos" : "hp_adj", {}};
        Row full{target == kSceneTarget ? "btsc00002" : target == kStyleTarget ? "sty0_name" : "ft_df001", {}};
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            // The first letter of a descriptor decides its value: at index 3 one starting with 's'
            // gets "text_3", any other gets "1".
            const std::string d = schema->descriptors[i];
            full.values[d] = d[0] == 's' ? "text_" + std::to_string(i) : "1";
        }
        empty.values["sEntryBtChSpec1"] = "s1";
        // Drops the text set just above for all targets but the scene one, so their first row
        // names no values.
        if (target != kSceneTarget) empty.values.clear();
        std::vector<std::uint8_t> input{target};
        const std::vector<std::uint8_t> bytes = build(sheetText(sheets[target], {empty, full}));
        if (target == kSceneTarget) {
            // Two sheets follow each other for this target, so the length of the first goes ahead
            // of it, lowest byte first: 0x0234 becomes 34 02 00 00.
            const std::uint32_t length = std::uint32_t(bytes.size());
            for (int b = 0; b < 4; ++b) input.push_back(std::uint8_t(length >> (8 * b)));
        }
        input.insert(input.end(), bytes.begin(), bytes.end());
        if (target == kSceneTarget) {
            // The second sheet is named after the key of the first scene row, btsc00001.
            std::string text = "sheet btsc00001\nversion " + std::to_string(vireo::db::kBattlePlacementVersion) + "\n";
            for (const char* f : vireo::ds::schema::kBtPlacementFields) text += std::string("field ") + f + "\n";
            text += "row a 0 1 2 3 4 5 6 7 8\nrow b 1 1 2 3 4 5 6 7 8\nrow c 0xF01 1 2 3 4 5 6 7 8\n";
            const std::vector<std::uint8_t> placements = build(text);
            input.insert(input.end(), placements.begin(), placements.end());
        }
        // Bounds the number of runs: 1000 bytes give a step of 11 and 91 prefixes. The added 1
        // keeps the step above zero for inputs under 97 bytes, where the loops would otherwise not
        // advance.
        const std::size_t step = input.size() / 97 + 1;
        for (std::size_t n = 0; n <= input.size(); n += step) LLVMFuzzerTestOneInput(input.data(), n);
        // The stride can miss the full length (with 1000 bytes it ends at 990), so the whole input
        // gets its own run.
        LLVMFuzzerTestOneInput(input.data(), input.size());
        // Starts at 1 to leave the target byte alone.
        for (std::size_t at = 1; at < input.size(); at += step) {
            for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
                std::vector<std::uint8_t> damaged = input;
                damaged[at] = value;
                LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
            }
        }
    }
    SUCCEED();
}

// The treasure chests and notice points, laid out as the game reads them (texts by word),
// including rows too short for their words and chests whose links go round.
TEST(RecordFuzzSmoke, TreasureChestsAndNoticePointsOverPrefixesAndCorruptions) {
    vireo::initDebugLog();
    struct Sheet {
        std::uint8_t target;
        const char* text;
    } sheets[] = {
        {16, "sheet r_treasurebox\nversion %v\nfield sItemId\nfield sNextId\nfield iCount\n"
             "row t_a \"e_sword\" \"t_b\" 2\nrow t_b \"a_herb\" \"t_a\" 1\nrow t_c \"\" \"t_none\" 5\n"},
        {16, "sheet r_treasurebox\nversion %v\nfield sItemId\nrow t_a \"e_sword\"\nrow t_b \"t_a\"\n"},
        {17, "sheet r_noticept\nversion %v\nfield sAnnalisId\nfield iWord1\nfield iWord2\nfield iWord3\n"
             "row n_a \"h000\" 1 2 3\nrow n_b \"\" 0 0 0\n"},
        {17, "sheet r_noticept\nversion %v\nfield u8Byte\nrow n_a 7\n"},
    };
    for (const Sheet& sheet : sheets) {
        const char* name = sheet.target == 16 ? "r_treasurebox" : "r_noticept";
        std::string text = sheet.text;
        // Fills in the version the schema holds, so the sheets follow a version change. Each text
        // must contain %v, since replace throws when find gives no position.
        text.replace(text.find("%v"), 2, std::to_string(vireo::ds::findResidentSchema(name)->version));
        std::vector<std::uint8_t> input{sheet.target};
        const std::vector<std::uint8_t> bytes = build(text);
        input.insert(input.end(), bytes.begin(), bytes.end());
        const std::size_t step = input.size() / 97 + 1;
        // For an input under 97 bytes the step is 1, so this covers each prefix and the whole
        // input.
        for (std::size_t n = 0; n <= input.size(); n += step) LLVMFuzzerTestOneInput(input.data(), n);
        for (std::size_t at = 1; at < input.size(); at += step) {
            for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
                std::vector<std::uint8_t> damaged = input;
                damaged[at] = value;
                LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
            }
        }
    }
    SUCCEED();
}
