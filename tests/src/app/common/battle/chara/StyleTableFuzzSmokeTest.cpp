// Runs the style-table fuzz entry over fixed inputs in every build: rows of every kind the
// 9-bit column can hold, lists that fill up, and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(StyleTableFuzzSmoke, EveryKindFullListsAndCorruptions) {
    std::vector<std::uint8_t> input{7};
    for (std::uint32_t kind = 0; kind < 512; ++kind) {
        const std::uint8_t row[8] = {std::uint8_t(kind), std::uint8_t(kind >> 8), 0xff, 0x7f, 0x01, 0x80,
                                     std::uint8_t(kind), std::uint8_t(kind * 7)};
        input.insert(input.end(), row, row + 8);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    for (std::size_t n = 0; n < input.size(); n += 333) LLVMFuzzerTestOneInput(input.data(), n);
    for (std::size_t at = 0; at < input.size(); at += 61) {
        std::vector<std::uint8_t> damaged = input;
        damaged[at] ^= 0x5a;
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    SUCCEED();
}
