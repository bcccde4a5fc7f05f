// Runs the info-record fuzz entry over fixed inputs in every build: a valid sheet of each
// served table, its prefixes and single-byte corruptions of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbSheetFixture.h"

// Hands byte strings to the fuzz entry as an ordinary function call, so that a plain test run
// covers it. Each input is a target number followed by a built sheet, and the entry's return value
// is ignored: a case fails by stopping the process, not by a wrong answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace vireo::db::test;

TEST(RecordFuzzSmoke, EveryKindOverPrefixesAndCorruptionsOfValidSheets) {
    vireo::initDebugLog();
    const char* const sheets[] = {"r_damagesrc",     "r_bt_ability",   "r_btautoablty", "r_bt_chspec",
                                  "r_item",          "r_btcamartsct",  "r_btcamartssq", "r_bt_chprp",
                                  "r_bt_aggressive", "r_btdailyadjust"};
    for (std::uint8_t target = 0; target < 10; ++target) {
        const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema(sheets[target]);
        ASSERT_NE(nullptr, schema);
        // Two rows: one of zeros and empty texts, one with every field set.
        Row full{"ft_df001", {}};
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            const std::string d = schema->descriptors[i];
            full.values[d] = d[0] == 's' ? "text_" + std::to_string(i) : "1";
        }
        vireo::pack::KvqSheet sheet;
        std::string error;
        ASSERT_TRUE(
            vireo::pack::parseKvqText(sheetText(sheets[target], {{"hp_adj", {}}, full}), &sheet, &error))
            << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
        std::vector<std::uint8_t> input{target};
        input.insert(input.end(), bytes.begin(), bytes.end());
        // The added 1 keeps the step above zero. An input of 970 bytes gives a step of 11, so the
        // prefixes end at 968; that is why the whole input gets a call of its own below.
        const std::size_t step = input.size() / 97 + 1;
        for (std::size_t n = 0; n <= input.size(); n += step) LLVMFuzzerTestOneInput(input.data(), n);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        // Starting at 1 leaves the target byte whole, so the damage stays within the sheet's
        // bytes.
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
