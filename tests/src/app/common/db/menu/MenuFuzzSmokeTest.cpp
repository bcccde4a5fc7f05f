// Runs the "Menu" section fuzz entry over fixed inputs in every build: sections of every
// revision with texts and names filled to their last byte, their prefixes and corruptions.
#include <gtest/gtest.h>

#include <vector>

#include "MenuSectionWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(MenuFuzzSmoke, SectionsOfEveryRevisionPrefixesAndCorruptions) {
    vireo::db::test::MenuSectionImage image;
    image.nickname = std::string(32, 'n');
    image.nicknameSlot0 = std::string(32, 'm');
    image.oldText = std::string(61, 'o');
    image.longText = std::string(151, 'l');
    image.shortText = std::string(31, 's');
    image.markedName = "marked";
    for (std::uint8_t selector = 0; selector < 16; ++selector) {
        std::vector<std::uint8_t> input{selector};
        const std::vector<std::uint8_t> section = image.write(11, selector);
        input.insert(input.end(), section.begin(), section.end());
        for (std::size_t n = 0; n <= input.size(); n += 4099) LLVMFuzzerTestOneInput(input.data(), n);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        // Names of 16 characters (every bit set in the saved form).
        for (std::size_t at = input.size() - 48 - 70; at < input.size() - 48; ++at) input[at] = 0xFF;
        LLVMFuzzerTestOneInput(input.data(), input.size());
        input[0] |= 0x80;  // the same bytes as an older version
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    SUCCEED();
}
