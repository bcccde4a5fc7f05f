// Runs the sheet fuzz entry over fixed inputs in every build: a valid sheet under both
// schema modes, each of its prefixes, and single-byte corruptions of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvqWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(SheetFuzzSmoke, PrefixesAndCorruptionsOfAValidSheetStayInBounds) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText("sheet fuzz\nversion 3\ntitle T\nfield iA\nfield u4B\nfield f12C\nfield sD\n"
                                          "field s3E\nfield fF\nfield u8G\nrow r1 1 2 1.5 text one 2.5 9\n"
                                          "row r2 -1 3 -2 more two 0 1\n",
                                          &sheet, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error));
    for (std::uint8_t mode : {0, 1}) {
        std::vector<std::uint8_t> input{mode};
        input.insert(input.end(), bytes.begin(), bytes.end());
        for (std::size_t n = 0; n <= input.size(); ++n) LLVMFuzzerTestOneInput(input.data(), n);
        for (std::size_t at = 1; at < input.size(); ++at) {
            for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
                std::vector<std::uint8_t> damaged = input;
                damaged[at] = value;
                LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
            }
        }
    }
    SUCCEED();
}
