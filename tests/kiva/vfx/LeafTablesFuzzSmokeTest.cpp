// Runs the leaf-table fuzz entry in every build over writer-built leaf tables with random
// bytes changed, cut short or grown: it must answer without a fault.
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>

#include <writers/LeafTableWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(LeafTablesFuzzSmoke, DamagedLeafTablesAreHandled) {
    fixtures::LeafTables t;
    t.actorNames = {"Hero", "", "Boss"};
    t.actorIndices = {2, 1, 0, 1};
    t.secondaryNames = {"bone", "tip"};
    t.secondaryIndices = {1, 0};
    t.controlNames = {"Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife", "test/Glow"};
    t.controls = {{-3, 0, std::vector<std::uint8_t>(12, 1)}, {4, 1, {1, 2, 3, 4}}, {5, 1, {}}};
    t.secondControls = {{6, 1, {9, 9, 9, 9}}};
    std::mt19937 random(121);
    for (std::uint8_t form = 0; form < 3; ++form) {
        fixtures::RelocationTableWriter w;
        const auto [tables, data] = fixtures::WriteLeafTables(w, t);
        w.Root(tables);
        w.Root(data);
        w.Finish(form);
        const std::vector<std::uint8_t> seed = w.Image();
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        // The seed's leaves build whole, its child merging: mutations start from there.
        EXPECT_FALSE(Varn::Kiva::Engine::Vfx::Kax::Data::LeafConstructError) << int(form);
        for (int round = 0; round < 2000; ++round) {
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
