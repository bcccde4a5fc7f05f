// Runs the parameter-block fuzz entry in every build: each control it picks, with its block
// at the declared size, at other sizes and with raw size words (past the image, negative),
// over random bytes; it must answer without a fault.
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ParameterBlockFuzzSmoke, EveryControlTakesDamagedBlocks) {
    std::mt19937 random(145);
    vfxtest::LogCapture log;
    for (std::uint8_t control = 0; control < 21; ++control) {
        for (std::uint8_t mode = 0; mode < 3; ++mode) {
            for (int round = 0; round < 6; ++round) {
                std::vector<std::uint8_t> input{control, mode};
                if (mode == 2) {
                    const std::uint32_t sizes[3] = {0xFFFFFFFFu, 1u << 28, std::uint32_t(random() % 300)};
                    const std::uint32_t word = sizes[round % 3];
                    for (int b = 0; b < 4; ++b) input.push_back(std::uint8_t(word >> (8 * b)));
                } else if (mode == 1) {
                    input.push_back(std::uint8_t(random()));
                }
                const std::size_t rest = random() % 400;
                for (std::size_t k = 0; k < rest; ++k) input.push_back(std::uint8_t(random()));
                EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
            }
        }
    }
    // The inputs reach every path: blocks of another size refused, blocks past the image
    // refused, and controls constructed and stepped on the rest.
    EXPECT_TRUE(log.Contains("[compliance] control version error"));
    EXPECT_TRUE(log.Contains("parameter block past the block"));
    EXPECT_TRUE(log.Contains("control construct error"));
    std::size_t made = 0;
    for (const vfxtest::LoggedLine& line : vfxtest::LogCapture::Lines())
        made += line.text.find("Build ... succeed") != std::string::npos;
    EXPECT_GT(made, 24u);
    const std::uint8_t tooShort[1] = {0};
    EXPECT_EQ(LLVMFuzzerTestOneInput(tooShort, 1), 0);
}

}  // namespace
