// Runs the total battle score fuzz entry over fixed inputs in every build: written sections,
// their prefixes and counts that lie (negative, past twenty, past the bytes).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(TotalScoreFuzzSmoke, SectionsPrefixesAndLyingCounts) {
    std::vector<std::uint8_t> section(8 + 8 * 25, 0x11);
    for (std::uint32_t count : {0u, 3u, 20u, 25u, 1000u, 0xFFFFFFFDu, 0x80000000u}) {
        section[4] = std::uint8_t(count >> 24);
        section[5] = std::uint8_t(count >> 16);
        section[6] = std::uint8_t(count >> 8);
        section[7] = std::uint8_t(count);
        for (std::size_t n = 0; n <= section.size(); n += 7) EXPECT_EQ(LLVMFuzzerTestOneInput(section.data(), n), 0);
    }
}
