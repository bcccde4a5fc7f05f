// Runs the replacement-row fuzz entry over fixed inputs in every build: full and partial
// tables of rows whose priorities repeat, all-ones words and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(AbilityReplaceFuzzSmoke, RepeatedPrioritiesFullTablesAndCorruptions) {
    std::vector<std::uint8_t> input;
    for (std::uint32_t i = 0; i < 130; ++i) {
        const std::uint32_t w0 = (i % 7) << 16 | (i % 3) << 6 | (i % 11);
        const std::uint8_t row[16] = {std::uint8_t(w0), std::uint8_t(w0 >> 8), std::uint8_t(w0 >> 16),
                                      std::uint8_t(w0 >> 24), std::uint8_t(i), 0xff, 0xff, 0xff,
                                      0, 0, 0, 0, std::uint8_t(i * 13), std::uint8_t(i), 0x3f, 0};
        input.insert(input.end(), row, row + 16);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    for (std::size_t n = 0; n < input.size(); n += 37) LLVMFuzzerTestOneInput(input.data(), n);
    std::vector<std::uint8_t> ones(16 * 20, 0xff);
    LLVMFuzzerTestOneInput(ones.data(), ones.size());
    for (std::size_t at = 0; at < input.size(); at += 53) {
        std::vector<std::uint8_t> damaged = input;
        damaged[at] ^= 0xa5;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    SUCCEED();
}
