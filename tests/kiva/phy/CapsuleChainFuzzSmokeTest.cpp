// Runs the capsule chain fuzz entry in every build: over its seeds, over seeds with single
// bytes changed (counts, indices and floats from data) and over random bytes of many lengths,
// which reach the builder's index checks, refused attachments and odd parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <Kiva/Engine/Kinet/Context.h>

#include "PhyTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

class CapsuleChainFuzzSmoke : public ::testing::Test {
protected:
    void SetUp() override { Varn::Kiva::Engine::Kinet::SetMemoryAllocator(&allocator); }
    void TearDown() override { Varn::Kiva::Engine::Kinet::SetMemoryAllocator(nullptr); }
    void Run(const std::vector<std::uint8_t>& input, int round) {
        LLVMFuzzerTestOneInput(input.data(), input.size());
        EXPECT_EQ(allocator.live.load(), 0) << round;
    }
    phytest::CountingAllocator allocator;
};

TEST_F(CapsuleChainFuzzSmoke, SeedsAndTheirVariantsStepWithoutFault) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(CAPSULE_CHAIN_SEEDS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(seeds.size(), 3u);
    std::mt19937 random(540);
    int round = 0;
    for (const auto& seed : seeds) {
        Run(seed, round++);
        for (int k = 0; k < 300; ++k) {
            std::vector<std::uint8_t> input = seed;
            for (int flips = 1 + int(random() % 3); flips > 0; --flips) input[random() % input.size()] = std::uint8_t(random());
            Run(input, round++);
        }
    }
}

TEST_F(CapsuleChainFuzzSmoke, RandomBuildsStepWithoutFault) {
    std::mt19937 random(54);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> input(random() % 600);
        for (auto& b : input) b = std::uint8_t(random());
        if (!input.empty()) input[0] = std::uint8_t(1 + round % 11);  // mostly non-empty chains
        Run(input, round);
    }
}

}  // namespace
