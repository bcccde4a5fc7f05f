// Runs the effect resource image fuzz entry in every build over writer-built files with random
// bytes changed, cut short or grown: it must answer without a fault.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "VfxResourceSamples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(VfxResourceImageFuzzSmoke, DamagedFilesAreHandled) {
    std::mt19937 random(8163);
    testing::internal::CaptureStdout();  // chunks without a list are reported there
    for (const std::vector<std::uint8_t>& seed : vfxtest::ImageSeeds()) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        for (int round = 0; round < 600; ++round) {
            std::vector<std::uint8_t> input = seed;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) input[random() % input.size()] = std::uint8_t(random());
            if (round % 7 == 0) input.resize(random() % input.size());
            if (round % 11 == 0) input.resize(input.size() + random() % 64, 0xFF);
            EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        }
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
