// Runs the IK fuzz entry over the seed images and seeded mutations of them in every build:
// flipped bytes reach the image check's IK walk, and what it lets through is built and stepped.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>

#include "IKSeeds.h"
#include "PhyTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(IKFuzzSmoke, MutatedIKImagesCheckBuildAndStepWithoutFault) {
    phytest::CountingAllocator allocator;
    phytest::RecordingHandler handler;
    Varn::Kiva::Engine::Kinet::SetMemoryAllocator(&allocator);
    Varn::Kiva::Engine::Kinet::SetMessageHandler(&handler);
    std::mt19937 random(53);
    for (bool big : {false, true}) {
        const std::vector<unsigned char> seed = phbtest::WriteIKLegs(big);
        std::vector<unsigned char> checked = seed;
        ASSERT_NE(nullptr, Varn::Kiva::Engine::Kinet::Controller::CheckPhbHeader(checked.data(), checked.size()));
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        for (int round = 0; round < 600; ++round) {
            std::vector<unsigned char> input = seed;
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f) input[68 + random() % (input.size() - 68)] = std::uint8_t(random());
            if (round % 7 == 0) input.resize(68 + random() % (input.size() - 68));
            LLVMFuzzerTestOneInput(input.data(), input.size());
            EXPECT_EQ(allocator.live.load(), 0) << round;
        }
    }
    Varn::Kiva::Engine::Kinet::SetMessageHandler(nullptr);
    Varn::Kiva::Engine::Kinet::SetMemoryAllocator(nullptr);
}
