// Runs the class pack reader's fuzz entry over the pack that vireo-pack wrote and damaged
// copies of it, so every build exercises the entry the libFuzzer target drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ClassPackFuzzSmoke, ToolPackAndDamagedCopiesRunThroughTheEntry) {
    std::ifstream in(std::string(VIREO_JAVA_CLASSES) + "/pack.xkq", std::ios::binary);
    const std::vector<std::uint8_t> pack{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(pack.size(), 16u);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LLVMFuzzerTestOneInput(pack.data(), pack.size()), 0);
    std::mt19937 random(7);
    for (int round = 0; round < 600; ++round) {
        std::vector<std::uint8_t> damaged(pack.begin(),
                                          pack.begin() + static_cast<std::ptrdiff_t>(random() % (pack.size() + 1)));
        // Damage the header and table more often than the class bytes.
        const std::size_t span = round % 2 ? damaged.size() : std::min<std::size_t>(damaged.size(), 16 + 4 * 32);
        for (int i = 0; i < 3 && span; ++i) damaged[random() % span] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
    }
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
