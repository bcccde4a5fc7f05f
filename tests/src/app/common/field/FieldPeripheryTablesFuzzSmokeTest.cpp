// Runs the field's small-table fuzz entry over fixed inputs in every build: the demo book,
// colosseum, colour, palette, station and route sheets as the sheet writer writes them, each cut
// short at every 97th length and with bytes flipped through the record area.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../scene/DemoSheets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> demoBytes(const std::string& name) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(vireo::scene::test::readDemoSheetText(name), &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    return bytes;
}

TEST(FieldPeripheryTablesFuzzSmoke, DemoSheetsCutAndFlippedRunClean) {
    for (const char* name : {"r_fldtyp_book", "r_tsycolosseum", "r_colorcustom", "r_colorcorrect", "r_station",
                             "r_trainsch"}) {
        const std::vector<std::uint8_t> bytes = demoBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size())) << name;
        for (std::size_t n = 0; n < bytes.size(); n += 97) EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), n));
        for (std::size_t at = bytes.size() / 2; at < bytes.size(); at += 13) {
            std::vector<std::uint8_t> flipped = bytes;
            flipped[at] ^= 0xA5;
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(flipped.data(), flipped.size())) << name << " " << at;
        }
    }
}

}  // namespace
