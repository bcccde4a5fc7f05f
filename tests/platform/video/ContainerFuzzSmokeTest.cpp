// Runs the container's libFuzzer entry over movies the writer makes and a fixed set of
// mutations of them, so every build exercises it; the real fuzzer explores further.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "MovieFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(VideoContainerFuzzSmoke, SeedsAndTheirMutationsEndCleanly) {
    std::mt19937 random(20261217);
    std::vector<std::vector<std::uint8_t>> seeds = {plat::video::test::makeMovie(12, 10, 4, 30, 1, 2, true),
                                                    plat::video::test::makeMovie(7, 5, 3, 25, 1, 4, false)};
    for (const std::vector<std::uint8_t>& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        for (int round = 0; round < 600; ++round) {
            std::vector<std::uint8_t> input = seed;
            switch (round % 3) {
                case 0:
                    for (int k = 0; k < 1 + round % 5; ++k) input[random() % input.size()] ^= std::uint8_t(1 + random() % 255);
                    break;
                case 1:
                    input.resize(random() % input.size());
                    break;
                default:  // damage a header or index word
                    input[random() % std::min<std::size_t>(input.size(), 100)] = std::uint8_t(random());
                    break;
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
    SUCCEED();
}
