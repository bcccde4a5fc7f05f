// Runs the layout build fuzz entry in every build over sample layouts with random bytes
// changed: each must be refused or built, its blocks rebuilt, released and finalised
// without a fault (the sanitizer builds check the reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "LybSamples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(LayoutManagerFuzzSmoke, DamagedLayoutsAreBuiltOrRefusedWithoutFault) {
    std::mt19937 random(44);
    for (int variant = 0; variant < 4; ++variant) {
        const std::vector<std::uint8_t> good = laytest::BuildSampleLayout(variant);
        LLVMFuzzerTestOneInput(good.data(), good.size());
        for (int round = 0; round < 400; ++round) {
            std::vector<std::uint8_t> input = good;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) {
                const std::size_t at = 48 + random() % (input.size() - 48);
                input[at] = random() % 3 == 0 ? 0xFF : std::uint8_t(random());
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
}

}  // namespace
