// Runs the damage-source fuzz entry over fixed inputs in every build: every form, origin and
// multi-hit type, upgrade chains and follow-ups that name each other, programs named and not,
// few obstacles, and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(DamageSourceFuzzSmoke, FormsOriginsChainsAndCorruptions) {
    for (std::uint8_t mode : {0, 1, 0x42, 0xc3, 0x11}) {
        std::vector<std::uint8_t> input{mode};
        for (std::uint32_t r = 0; r < 24; ++r) {
            const std::uint8_t row[8] = {std::uint8_t(r * 17 + mode), std::uint8_t(r * 37 + 1), std::uint8_t(r * 0x59),
                                         std::uint8_t(r * 29 + 3),    std::uint8_t(r * 11 + 20), std::uint8_t(r * 0x6b),
                                         std::uint8_t(r * 13),        std::uint8_t(r * 0x35 + mode)};
            input.insert(input.end(), row, row + 8);
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        for (std::size_t at = 1; at < input.size(); at += 19) {
            std::vector<std::uint8_t> damaged = input;
            damaged[at] ^= 0xa5;
            EXPECT_EQ(LLVMFuzzerTestOneInput(damaged.data(), damaged.size()), 0);
        }
    }
}
