// Runs the convex-query fuzz entry over fixed inputs in every build: seeded random bytes,
// half of them with small finite numbers so that shapes meet, the rest raw (NaN, infinities,
// huge values). Each query has to return.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(GjkFuzzSmoke, RandomShapePairsReturn) {
    std::mt19937 random(56);
    std::uniform_real_distribution<float> small(-3.0f, 3.0f);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> input(random() % 400);
        const bool raw = round % 2 == 1;
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (raw || i % 5 == 0 || i + 4 > input.size()) {
                input[i] = std::uint8_t(random());
            } else {
                const float v = small(random);
                std::memcpy(&input[i], &v, 4);
                i += 3;
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    SUCCEED();
}
