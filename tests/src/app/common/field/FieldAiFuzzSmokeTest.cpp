// Runs the field AI fuzz entry over fixed inputs in every build: a schedule-shaped sheet and a
// one-word sheet (rows far shorter than what the readers ask for), their prefixes and
// single-byte corruptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvqWriter.h"

// Packs two sheets from text and hands each to the fuzz entry three ways: whole, cut to every
// fifth length, and with every third byte changed in turn. input() turns the text into packed
// bytes, and the single test cuts and corrupts copies of them. The test passes only if the entry
// returns 0 on each call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> input(const std::string& text) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> package;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &package, &error)) << error;
    return package;
}

TEST(FieldAiFuzzSmoke, ValidPrefixedAndCorruptedInputsRunClean) {
    std::string schedule = "sheet t_fieldai\nversion 1\n";
    for (int k = 0; k < 12; ++k) schedule += "field sName" + std::to_string(k) + "\n";
    for (int k = 0; k < 6; ++k) schedule += "field uBits" + std::to_string(k) + "\n";
    schedule += "row self";
    for (int k = 0; k < 12; ++k) schedule += " \"self\"";
    for (int k = 0; k < 6; ++k) schedule += " 4294967295";
    schedule += "\nrow other";
    for (int k = 0; k < 12; ++k) schedule += " \"n" + std::to_string(k) + "\"";
    for (int k = 0; k < 6; ++k) schedule += " " + std::to_string(0x5a5a5a5a + k);
    schedule += "\n";
    const std::string tiny = "sheet t_fieldai\nversion 1\nfield s12Name\nrow a \"x\"\nrow b \"y\"\n";
    for (const std::string& text : {schedule, tiny}) {
        const std::vector<std::uint8_t> valid = input(text);
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(valid.data(), valid.size()));
        // Starts at length 0, so an empty input is covered, and stops short of the full size,
        // which the call above has already run.
        for (std::size_t n = 0; n < valid.size(); n += 5) EXPECT_EQ(0, LLVMFuzzerTestOneInput(valid.data(), n));
        for (std::size_t i = 0; i < valid.size(); i += 3) {
            std::vector<std::uint8_t> bad = valid;
            // XOR with a non-zero constant changes the byte whatever it holds, and bad is a fresh
            // copy on each pass, so exactly one byte differs from the valid input.
            bad[i] ^= 0xA5;
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(bad.data(), bad.size()));
        }
    }
}

}  // namespace
