// Runs the attribute-sheet fuzz entry over fixed inputs in every build: a sheet with every key
// the zone reads, each of its prefixes, and single-byte corruptions of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvqWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ZoneAttributeFuzzSmoke, PrefixesAndCorruptionsOfAnAttributeSheet) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText(
        "sheet z0100\nversion 0xC5127E56\nfield iBaseNum\nfield sName0\nfield sName1\n"
        "row zonename 0 wdtown \"\"\nrow resourceset_id 0 chset_wd mapset_wd\nrow loc_num 2049 \"\" \"\"\n"
        "row bg_icon_link_0 7 icon_0012 \"\"\nrow bg_icon_link_19 9 long_icon_name_0345 \"\"\n"
        "row navi_north 0 north_tex \"\"\nrow bgm_name 0 bgm_day bgm_night\nrow gloon_0000 0 gloon_a "
        "gloon_b\n"
        "row repm_0000 0 \"\" repm_one\nrow slowmap_0000 0 \"\" map_slow\nrow layer_fnum_0062 90 \"\" \"\"\n",
        &sheet, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    for (std::size_t n = 0; n <= bytes.size(); ++n) LLVMFuzzerTestOneInput(bytes.data(), n);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
            std::vector<std::uint8_t> damaged = bytes;
            damaged[at] = value;
            LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
        }
    }
    SUCCEED();
}
