// Runs the chain fuzz entry over fixed inputs in every build: seeded random bytes of many
// lengths, which reach the builder's index checks, refused attachments and odd parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <Kiva/Engine/Kinet/Context.h>

#include "PhyTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ChainFuzzSmoke, RandomBuildsStepWithoutFault) {
    phytest::CountingAllocator allocator;
    Varn::Kiva::Engine::Kinet::SetMemoryAllocator(&allocator);
    std::mt19937 random(52);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> input(random() % 600);
        for (auto& b : input) b = std::uint8_t(random());
        if (!input.empty()) input[0] = std::uint8_t(1 + round % 9);  // mostly non-empty chains
        LLVMFuzzerTestOneInput(input.data(), input.size());
        EXPECT_EQ(allocator.live.load(), 0) << round;
    }
    Varn::Kiva::Engine::Kinet::SetMemoryAllocator(nullptr);
}
