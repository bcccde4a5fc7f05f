// Runs the effect resource node fuzz entry in every build over writer-built "veff", "vtex",
// "vmdl" (with and without an embedded model file), "leaf" and "vins" binaries with random
// bytes changed, cut short or grown: it must answer without a fault.
#include "LogCapture.h"
#include "VfxBuildableModels.h"

#include <writers/LeafBinaryWriter.h>
#include <writers/VeffWriter.h>
#include <writers/VmdlWriter.h>
#include <writers/VtexWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Builds six well-formed files in memory and hands them to the fuzz entry unchanged, then hands it
// 1800 damaged copies. The generator starts from a fixed seed, so with one build the round number
// printed on failure leads back to the same bytes. An answer of 0 is the sole thing checked; what
// the entry logs goes unread.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(SgnodeFuzzSmoke, DamagedResourceDataIsHandled) {
    fixtures::VeffDescription d;
    d.rid = "spark";
    d.textures = {"tex"};
    d.names = {{"spark", 1}};
    vfxtest::LogCapture log;
    std::mt19937 random(122);
    fixtures::VmdlDescription model;
    model.textures = {"tex", "other"};
    fixtures::VmdlDescription withFile = model;
    withFile.modelFile = fixtures::WriteVfxModel(vfxtest::MeshModel(), 4, 0, false);
    fixtures::LeafBinaryDescription leaves;
    leaves.items = {{1, "leaf", "spark", 0, {}}};
    fixtures::LeafBinaryDescription instances;
    instances.instance = true;
    instances.version = 8;
    instances.items = {{0x40001, "instance", "leaves", 1, {}}};
    instances.groups = {{0x60001, "group", {0x40001}}};
    const std::vector<std::uint8_t> seeds[] = {fixtures::VeffWriter(d).Build(),
                                               fixtures::WriteVtex(fixtures::VtexDescription{}),
                                               fixtures::WriteVmdl(model),
                                               fixtures::WriteVmdl(withFile),
                                               fixtures::LeafBinaryWriter(leaves).Build(),
                                               fixtures::LeafBinaryWriter(instances).Build()};
    constexpr int kSeeds = sizeof seeds / sizeof seeds[0];
    EXPECT_EQ(LLVMFuzzerTestOneInput(seeds[0].data(), 0), 0);  // zero bytes: error 3, no stop
    for (const std::vector<std::uint8_t>& seed : seeds) EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
    // Round / 3 picks the seed and round % 3 the damage, so each seed meets each kind 100 times.
    // Round 19 takes seed 6 % 6 = 0 and kind 1, cut short.
    for (int round = 0; round < 300 * kSeeds; ++round) {
        std::vector<std::uint8_t> bytes = seeds[(round / 3) % kSeeds];
        const int changes = 1 + int(random() % 8);
        // Positions may repeat and a new value may equal the old one, so fewer bytes than changes
        // can differ.
        for (int c = 0; c < changes; ++c) bytes[random() % bytes.size()] = std::uint8_t(random());
        // The new length runs from 0 to size - 1: at least one byte goes, and an empty input is
        // possible.
        if (round % 3 == 1) bytes.resize(random() % bytes.size());
        if (round % 3 == 2) bytes.resize(bytes.size() + random() % 64, std::uint8_t(random()));
        ASSERT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << round;
    }
}

}  // namespace
