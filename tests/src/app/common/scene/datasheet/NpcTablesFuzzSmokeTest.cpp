// Runs the definition-loader fuzz entry over fixed inputs in every build: a valid sheet for
// each slot, its prefixes and single-byte corruptions of it.
#include <app/common/ds/DatasheetRegistry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvqWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
std::vector<std::uint8_t> build(const std::string& text) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    return bytes;
}

// A sheet of name with words whole-word fields (word 0 and 5 texts), two rows of values
// meant to hit indexes near every limit.
std::string sheetText(const char* name, std::uint32_t words) {
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema(name);
    std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(schema ? schema->version : 1) + "\n";
    const bool listed = schema != nullptr && schema->descriptorCount > 0;
    if (listed) {
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i)
            text += std::string("field ") + schema->descriptors[i] + "\n";
        words = schema->descriptorCount;
    } else {
        for (std::uint32_t k = 0; k < words; ++k) text += (k == 0 || k == 5 ? "field sW" : "field uW") + std::to_string(k) + "\n";
    }
    for (const char* key : {"rare", "guard"}) {
        text += std::string("row ") + key;
        for (std::uint32_t k = 0; k < words; ++k) {
            const bool isText = listed ? schema->descriptors[k][0] == 's' : (k == 0 || k == 5);
            // Sized fields of a listed schema take small values; whole words aim at the limits.
            const std::string value = listed ? "1" : std::to_string(k == 1 ? 449 : k == 9 ? 0xFFFFF7FFu : 1935);
            text += " " + (isText ? std::string(key) : value);
        }
        text += "\n";
    }
    return text;
}
}  // namespace

TEST(NpcTablesFuzzSmoke, EverySlotOverPrefixesAndCorruptionsOfValidSheets) {
    const struct {
        const char* name;
        std::uint32_t words;
    } slots[] = {{"r_mob_def", 2},     {"r_mob_sch", 15},    {"r_fao_def", 7},  {"r_fao_sch", 15},
                 {"r_bt_sct_atr", 2},  {"r_bt_sct_sch", 29}, {"r_bt_enc_atr", 4}, {"r_npc_def", 13},
                 {"r_npcinte_def", 2}, {"r_npcinte_sch", 7}, {"npcsch001", 2},  {"npcai001", 2}};
    for (std::uint8_t slot = 0; slot < 12; ++slot) {
        std::vector<std::uint8_t> input = {slot};
        const std::vector<std::uint8_t> sheet = build(sheetText(slots[slot].name, slots[slot].words));
        input.insert(input.end(), sheet.begin(), sheet.end());
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(input.data(), input.size()));
        for (std::size_t cut = 1; cut < input.size(); cut += 7) LLVMFuzzerTestOneInput(input.data(), cut);
        for (std::size_t at = 1; at < input.size(); at += 3) {
            std::vector<std::uint8_t> bad = input;
            bad[at] ^= 0xA5;
            LLVMFuzzerTestOneInput(bad.data(), bad.size());
        }
    }
    EXPECT_EQ(0, LLVMFuzzerTestOneInput(nullptr, 0));
}
