// Runs the talk-record fuzz entry over fixed inputs in every build: chains through full
// records, indices past every table, records cut short or empty, and single-byte corruptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(TalkLineFuzzSmoke, ChainsShortRecordsAndCorruptions) {
    for (std::uint8_t choice : {0, 1, 2, 3}) {
        std::vector<std::uint8_t> input{choice, 14};
        for (int s = 0; s < 14; ++s) input.push_back(std::uint8_t(s * 4 + (s % 3 == 1 ? 2 : 0) + (s % 5 ? 0 : 0x80)));
        for (int c = 0; c < 10; ++c) input.push_back(std::uint8_t(c * 3 + choice));
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t length = std::uint8_t(r == 3 ? 0 : (r == 5 ? 13 : 60));
            input.push_back(length);
            for (int i = 0; i < length; ++i) input.push_back(std::uint8_t(0x5A ^ (i * 37 + r * 11)));
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        for (std::size_t at = 1; at < input.size(); at += 7) {
            std::vector<std::uint8_t> damaged = input;
            damaged[at] ^= 0xFF;
            EXPECT_EQ(LLVMFuzzerTestOneInput(damaged.data(), damaged.size()), 0);
        }
        for (std::size_t cut = 0; cut < input.size(); cut += 29) {
            EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), cut), 0);
        }
    }
}
