// Runs the draw-environment fuzz entry in every build over a record with groups, a light list
// and a pair table, with random bytes changed: every accessor and set-up must answer without
// a fault (the sanitizer builds check the reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The record at 32 as scripts/fuzz-corpus writes its "env" seed.
std::vector<std::uint8_t> EnvInput() {
    const std::uint32_t words[] = {
        32, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 96, 0, 100, 1, 0, 0, 0, 104, 140, 1, 0, 0x40200000u, 7,
        0x00766E65u,                  // 96: "env"
        172,                          // 100: group pointers
        0, 0, 0, 0, 0, 208, 2, 0, 5,  // 104: light list node
        0, 0, 0, 0, 0, 0, 0, 236,     // 140: pair table
        0, 0, 0, 0, 0, 244, 1, 0, 0,  // 172: group node
        216, 5000,                    // 208: member pointers
        1, 2, 3, 4, 1,                // 216: item
        3, 4,                         // 236: pair
        248,                          // 244: sub-group pointers
        0, 0, 0, 0, 0, 284, 1, 0, 9,  // 248: sub-group node
        216,                          // 284: item pointers
    };
    std::vector<std::uint8_t> b;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(w >> (8 * i)));
    return b;
}

TEST(DrawEnvFuzzSmoke, MutatedRecordsAnswerWithoutFaults) {
    const std::vector<std::uint8_t> seed = EnvInput();
    ASSERT_EQ(seed.size(), 288u);
    EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
    std::mt19937 random(45);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> b = seed;
        const int changes = 1 + int(random() % 6);
        for (int c = 0; c < changes; ++c) b[random() % b.size()] = std::uint8_t(random());
        if (round % 7 == 0) b.resize(4 + random() % (b.size() - 4));
        EXPECT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
    }
}

}  // namespace
