// Runs the encounter-table fuzz entry over fixed inputs in every build: a valid schedule sheet
// of full and short records, its prefixes and single-byte corruptions of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvqWriter.h"

// Calls the fuzz entry as an ordinary function with inputs that start from a well-formed package.
// input() writes sheet text, parses it, builds the binary package and puts four id bytes in front;
// the test then passes it whole, shortened and damaged, expecting 0 back each time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> input(std::uint32_t words) {
    std::string text = "sheet r_bt_sct_sch\nversion 1\n";
    for (std::uint32_t k = 0; k < words; ++k)
        text += std::string("field ") + (k >= 3 && k <= 21 && k % 2 == 1 ? "sW" : "uW") + std::to_string(k) + "\n";
    for (int r = 0; r < 2; ++r) {
        text += "row r" + std::to_string(r);
        // Row 0 has all its number bits set because k is multiplied by 0; row 1 counts down, so
        // word 4 holds 0xFFFFFFFB.
        for (std::uint32_t k = 0; k < words; ++k)
            text += k >= 3 && k <= 21 && k % 2 == 1 ? " name" + std::to_string(k) : " " + std::to_string(0xFFFFFFFFu - k * r);
        text += "\n";
    }
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes = {0x95, 0x00, 0x69, 0x00};  // ids 149 and 105
    std::vector<std::uint8_t> package;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &package, &error)) << error;
    bytes.insert(bytes.end(), package.begin(), package.end());
    return bytes;
}

TEST(EncountTablesFuzzSmoke, ValidPrefixedAndCorruptedInputsRunClean) {
    for (std::uint32_t words : {29u, 24u, 1u}) {
        const std::vector<std::uint8_t> valid = input(words);
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(valid.data(), valid.size()));
        for (std::size_t n = 0; n < valid.size(); n += 7) EXPECT_EQ(0, LLVMFuzzerTestOneInput(valid.data(), n));
        // Starting at 4 leaves the ids intact, so the damage falls in the package. The fresh copy
        // keeps it to one byte per input.
        for (std::size_t i = 4; i < valid.size(); i += 3) {
            std::vector<std::uint8_t> bad = valid;
            bad[i] ^= 0xA5;
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(bad.data(), bad.size()));
        }
    }
}

}  // namespace
