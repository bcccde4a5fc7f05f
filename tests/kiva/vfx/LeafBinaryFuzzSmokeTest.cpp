// Runs the leaf-binary fuzz entry in every build over written leaf and leaf-instance
// binaries that make objects, their truncations, byte flips and random blocks.
#include "LogCapture.h"

#include <writers/LeafBinaryWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// Feeds whole binaries to the fuzz entry as bytes and a size, and expects 0 back every time. The
// writer first makes one leaf and one instance binary, which run unchanged while the log is read
// for proof that objects are really made. Then come truncations and byte changes of those same
// binaries, so the damage starts from data that gets deep into the reader. Blocks of pure random
// bytes come last.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

fixtures::LeafTables BuiltIns() {
    fixtures::LeafTables t;
    t.controlNames = {"Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife",
                      "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLeaf",
                      "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBALeaf"};
    t.controls = {{-3, 0, {}}, {-1, 1, {}}, {-2, 2, {}}};
    t.actorIndices = {0};
    return t;
}

std::vector<std::uint8_t> Written(bool instance) {
    fixtures::LeafBinaryDescription d;
    d.instance = instance;
    d.version = instance ? 8 : 7;
    d.names = BuiltIns();
    d.names.actorNames = {"hero"};
    for (std::uint32_t i = 1; i <= 3; ++i) {
        fixtures::LeafBinaryDescription::Item item;
        item.binaryId = instance ? 0x40000 + i : i;
        item.reference = instance ? "lf" : "fx";
        item.leafItem = i;
        item.data = BuiltIns();
        d.items.push_back(item);
    }
    // The items above got ids 0x40001 to 0x40003, so the first group finds all its members, while
    // the second names 0x40009, which no item has.
    if (instance) d.groups = {{0x60001, "all", {0x40001, 0x40002, 0x40003}}, {0x60002, "none", {0x40009}}};
    return fixtures::LeafBinaryWriter(d).Build();
}

TEST(LeafBinaryFuzzSmoke, WrittenDamagedAndRandomBlocksAreHandled) {
    {
        vfxtest::LogCapture log;
        const std::vector<std::uint8_t> leaves = Written(false), instances = Written(true);
        EXPECT_EQ(LLVMFuzzerTestOneInput(leaves.data(), leaves.size()), 0);
        // The written blocks make their objects: the road the mutations start from.
        EXPECT_TRUE(log.Contains("[ExLeafResource::CreateDataLeaf_] binaryid(x00000001), memo(item)    ... succeed."));
        EXPECT_EQ(LLVMFuzzerTestOneInput(instances.data(), instances.size()), 0);
        EXPECT_TRUE(log.Contains("[ExLeafinsResource::CreateDataLeafinsGroup_], binaryid(x00060001), memo(all)    ... succeed."));
    }
    vfxtest::LogCapture quiet;
    // A fixed seed repeats the same damage on each run, so a cut or round printed by a failure can
    // be reached again.
    std::mt19937 random(117);
    for (bool instance : {false, true}) {
        const std::vector<std::uint8_t> good = Written(instance);
        for (std::size_t cut = 0; cut < good.size(); cut += 16)
            EXPECT_EQ(LLVMFuzzerTestOneInput(good.data(), cut), 0) << cut;
        for (int round = 0; round < 150; ++round) {
            std::vector<std::uint8_t> bad = good;
            // One to four bytes are overwritten. A place can be drawn twice and a new value can
            // equal the old one, so a round may change less than it draws.
            for (int flips = 1 + int(random() % 4); flips > 0; --flips) bad[random() % bad.size()] = std::uint8_t(random());
            EXPECT_EQ(LLVMFuzzerTestOneInput(bad.data(), bad.size()), 0) << round;
        }
    }
    for (int round = 0; round < 100; ++round) {
        // Lengths run from 0 to 399, so an empty input can occur too.
        std::vector<std::uint8_t> input(random() % 400);
        for (std::uint8_t& b : input) b = std::uint8_t(random());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

}  // namespace
