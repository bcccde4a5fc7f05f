// Runs the "scene" section fuzz entry over fixed inputs in every build: empty, short, whole
// and oversized areas of zeros, of 0xff and of seeded noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
TEST(SceneSectionFuzz, FixedInputsLoadWithoutFault) {
    std::mt19937 random(20261219u);
    for (std::size_t size : {std::size_t(0), std::size_t(3), std::size_t(15), std::size_t(16), std::size_t(17),
                             std::size_t(255), std::size_t(256), std::size_t(257), std::size_t(600)}) {
        for (int fill = 0; fill < 3; ++fill) {
            std::vector<std::uint8_t> bytes(size, fill == 1 ? 0xFF : 0x00);
            if (fill == 2)
                for (auto& b : bytes) b = std::uint8_t(random());
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size())) << size << " " << fill;
        }
    }
}
}  // namespace
