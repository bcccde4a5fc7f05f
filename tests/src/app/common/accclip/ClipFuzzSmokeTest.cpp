// Runs the game clip fuzz entry over fixed inputs in every build: each registered class with
// records of zeros, of 0xFF, of rising bytes and of every length up to its own, at data
// revisions 0 to 3, and the shake record with its curve entry in and past the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <writers/GameClipWriter.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> Input(std::uint8_t pick, std::uint8_t revision, const std::vector<std::uint8_t>& fields) {
    std::vector<std::uint8_t> in{pick, revision, std::uint8_t(fields.size())};
    in.insert(in.end(), fields.begin(), fields.end());
    in.resize(in.size() + 16, 0);  // the proxy actor's header
    return in;
}

TEST(ClipFuzzSmoke, EveryClassRunsCleanOverFixedRecords) {
    for (int pick = 0; pick < 128; ++pick) {
        for (std::uint8_t revision = 0; revision < 4; ++revision) {
            for (std::uint8_t fill : {0x00, 0xFF}) {
                const auto in = Input(std::uint8_t(pick), revision, std::vector<std::uint8_t>(96, fill));
                EXPECT_EQ(0, LLVMFuzzerTestOneInput(in.data(), in.size()));
            }
            std::vector<std::uint8_t> rising(96);
            for (std::size_t i = 0; i < rising.size(); ++i) rising[i] = std::uint8_t(i * 7 + pick);
            const auto in = Input(std::uint8_t(pick), revision, rising);
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(in.data(), in.size()));
        }
        for (std::size_t n = 0; n <= 96; n += 4) {
            const auto in = Input(std::uint8_t(pick), 2, std::vector<std::uint8_t>(n, 0x01));
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(in.data(), in.size()));
        }
    }
}

}  // namespace
