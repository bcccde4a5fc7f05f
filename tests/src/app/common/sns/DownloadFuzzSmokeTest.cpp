// Runs the download-loop fuzz entry in every build over random replies and composed ones:
// claims past the buffer, negative and zero counts, early ends, errors and missing buffers.
// The entry aborts on any broken rule, so answering is passing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(DownloadFuzzSmoke, RandomReplies) {
    std::mt19937 random(117);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::uint8_t> input(random() % 200);
        for (std::uint8_t& b : input) b = std::uint8_t(random());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

TEST(DownloadFuzzSmoke, ComposedReplies) {
    // buffer byte, reply mode, then the mode's count bytes.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},                                             // whole chunks to the end
        {0, 1, 0x40, 0x0D, 0x03, 0x00},                 // 200,000 claimed
        {0, 1, 0xFF, 0xFF, 0xFF, 0xFF},                 // -1 claimed
        {0, 3},                                         // nothing, not finished
        {0, 2 | 4, 100},                                // 100 bytes, finished
        {0x0F},                                         // no buffer
        {0, 0x18, 9},                                   // an error
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F},
    };
    for (const auto& input : inputs) EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
}

}  // namespace
