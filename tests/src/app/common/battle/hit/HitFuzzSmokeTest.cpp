// Runs the hit fuzz entry over fixed inputs in every build: every damage and power type,
// powers up to the column's limits, guards, windows, the dead and the invincible, the
// no-damage mode, and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(HitFuzzSmoke, TypesPowersGuardsWindowsAndCorruptions) {
    for (std::uint8_t mode : {0, 0x1f, 0x42, 0xc3, 0x7e, 0xff}) {
        std::vector<std::uint8_t> input{mode};
        for (std::uint32_t r = 0; r < 24; ++r) {
            const std::uint8_t row[6] = {std::uint8_t(r * 17 + mode), std::uint8_t(r * 37 + 1), std::uint8_t(r * 0x59),
                                         std::uint8_t(r * 29 + 3),    std::uint8_t(r * 11 + mode), std::uint8_t(r * 0x6b)};
            input.insert(input.end(), row, row + 6);
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        for (std::size_t at = 1; at < input.size(); at += 13) {
            std::vector<std::uint8_t> damaged = input;
            damaged[at] ^= 0xa5;
            EXPECT_EQ(LLVMFuzzerTestOneInput(damaged.data(), damaged.size()), 0);
        }
    }
}
