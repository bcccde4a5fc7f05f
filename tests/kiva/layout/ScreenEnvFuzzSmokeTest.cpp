// Runs the screen-environment fuzz entry in every build over writer-built records with random
// bytes changed: every accessor, the set-up and the parameter reader must answer without a
// fault (the sanitizer builds check the reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ScreenEnvSamples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ScreenEnvFuzzSmoke, MutatedRecordsAnswerWithoutFaults) {
    std::mt19937 random(51);
    for (std::uint8_t version : {12, 14, 18}) {
        const std::vector<std::uint8_t> seed = laytest::BuildScreenEnvSample(version);
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        for (int round = 0; round < 700; ++round) {
            std::vector<std::uint8_t> b = seed;
            const int changes = 1 + int(random() % 8);
            for (int c = 0; c < changes; ++c) b[4 + random() % (b.size() - 4)] = std::uint8_t(random());
            if (round % 7 == 0) b.resize(4 + random() % (b.size() - 4));
            EXPECT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
        }
    }
}

}  // namespace
