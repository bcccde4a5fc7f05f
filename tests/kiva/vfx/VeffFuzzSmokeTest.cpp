// Runs the veff fuzz entry in every build over writer-built veff binaries with random bytes
// changed, cut short or grown: it must answer without a fault.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "LogCapture.h"

#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(VeffFuzzSmoke, DamagedVeffBinariesAreHandled) {
    fixtures::VeffDescription d;
    d.moduleNames = {"LeafLife"};
    d.modules = {{0, {0, 0xFFFF}}};
    d.controls = {{{0x10000000u, 3}, 0}};
    d.units = {{{0}, {{0, 0}}, {{0, 1}}, 0}};
    d.graphSets = {{0x01, {{{0, 5000}, {1, 3}}}}};
    d.hasLeaf = true;
    d.leaf.controlNames = {"LeafLife"};
    d.leaf.controls = {{-3, 0, {}}, {2, 0, {}}};
    d.leaf.actorNames = {"Hero"};
    d.leaf.actorIndices = {0};
    d.textures = {"tex"};
    d.names = {{"spark", 1}};
    d.shaderParameters = {"Color"};
    std::mt19937 random(110);
    for (std::uint8_t form = 0; form < 3; ++form) {
        const std::vector<std::uint8_t> seed = fixtures::VeffWriter(d).Build(form);
        {
            // The seed itself builds its units: mutations start from the whole road.
            vfxtest::LogCapture log;
            EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
            EXPECT_FALSE(log.Contains("veff binary error")) << int(form);
            EXPECT_FALSE(log.Contains("construct error")) << int(form);
        }
        for (int round = 0; round < 1500; ++round) {
            std::vector<std::uint8_t> input = seed;
            const int changes = 1 + int(random() % 4);
            for (int c = 0; c < changes; ++c) input[random() % input.size()] = std::uint8_t(random());
            if (round % 7 == 0) input.resize(random() % input.size());
            if (round % 11 == 0) input.resize(input.size() + random() % 64, 0xFF);
            EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
        }
    }
}

}  // namespace
