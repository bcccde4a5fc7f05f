// Runs the status-row fuzz entry over fixed inputs in every build: rows of every kind byte,
// self-referring chains, enchants that fill their slots, and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(StatusEffectFuzzSmoke, RowsChainsEnchantsAndCorruptions) {
    for (std::uint8_t mode : {0, 1, 2, 3}) {
        std::vector<std::uint8_t> input{mode};
        for (std::uint32_t r = 0; r < 24; ++r) {
            const std::uint8_t row[12] = {std::uint8_t(r * 11 + mode), std::uint8_t(r * 37),   std::uint8_t(r * 5),
                                          std::uint8_t(r * 29),        std::uint8_t(r * 71),   std::uint8_t(r * 13),
                                          std::uint8_t(r * 0x35),      std::uint8_t(r * 9),    std::uint8_t(r * 97),
                                          std::uint8_t(r * 3 + 60),    std::uint8_t(r * 131),  std::uint8_t(r * 17 + 1)};
            input.insert(input.end(), row, row + 12);
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        for (std::size_t at = 1; at < input.size(); at += 23) {
            std::vector<std::uint8_t> damaged = input;
            damaged[at] ^= 0xa5;
            EXPECT_EQ(LLVMFuzzerTestOneInput(damaged.data(), damaged.size()), 0);
        }
    }
}
