// Runs the model builder fuzz entry in every build over buildable writer-built models with
// random bytes changed, cut short or grown: it must answer without a fault.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstdint>
#include <random>
#include <vector>

#include "LogCapture.h"
#include "VfxBuildableModels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ModelBuilderFuzzSmoke, DamagedModelsAreHandled) {
    vfxtest::LogCapture quiet;  // every refusal logs a line
    std::mt19937 random(4242);
    for (const std::vector<std::uint8_t>& seed : vfxtest::BuilderSeeds()) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> input = seed;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) input[random() % input.size()] = std::uint8_t(random());
            if (round % 7 == 0) input.resize(16 + random() % (input.size() - 16));
            if (round % 11 == 0) input.resize(input.size() + random() % 64, 0xFF);
            EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        }
    }
    // The entry leaves its device running for the next input; this test ends it.
    Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
    Varn::Kiva::Engine::Dw::RenderInterface::Finalize();
    plat::gpu::testing::reset();
}

}  // namespace
