// Runs the leaf-controls fuzz entry in every build over chosen and random leaf parameters:
// every life mode and type, matrix and bind modes beyond the defined ones, odd floats.
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ControlsFuzzSmoke, ChosenAndRandomLeafParametersAreHandled) {
    {
        // All-zero parameters make an effect that is created and runs: the road the
        // mutations start from.
        vfxtest::LogCapture log;
        EXPECT_EQ(LLVMFuzzerTestOneInput(nullptr, 0), 0);
        EXPECT_TRUE(log.Contains("construct start"));
        EXPECT_FALSE(log.Contains("construct error"));
        EXPECT_FALSE(log.Contains("not create"));
    }
    vfxtest::LogCapture quiet;
    // Every life type (byte 8) and a spread of bind modes.
    for (int type = 0; type < 256; ++type) {
        std::vector<std::uint8_t> input(160, 0);
        const std::int32_t start = 0, fade = 150000;
        std::memcpy(&input[0], &start, 4);
        std::memcpy(&input[4], &fade, 4);
        input[8] = std::uint8_t(type);
        // The bind record starts at 76: actor, element name, translation and rotation modes,
        // flags at 44-48 of it.
        for (std::size_t i = 76 + 44; i <= 76 + 48; ++i) input[i] = std::uint8_t(type * 7 + i);
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0) << type;
    }
    const float odd[] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f,
                         -1e30f, 0.0f, -0.0f};
    for (float f : odd) {
        std::vector<std::uint8_t> input(140);
        for (std::size_t i = 0; i + 4 <= input.size(); i += 4) std::memcpy(&input[i], &f, 4);
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
    std::mt19937 random(133);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> input(random() % 160);
        for (std::uint8_t& b : input) b = std::uint8_t(random());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

}  // namespace
