// Runs the layout record fuzz entry over fixed inputs in every build: records of each kind
// from the game record writer, every prefix of them and single-byte corruptions.
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/GameLayoutRecordWriter.h>

#include "GenpEncoder.h"

#include <vector>

// Feeds hand-built layout records to the fuzz entry and expects 0 back from each call. A helper
// builds the inputs, each one a selector byte followed by record bytes. The test passes every
// prefix of an input, then copies with one byte overwritten, and at the end checks that no record
// is still marked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
    const std::uint32_t closing[4] = {1, 2, 3, 4};
    GenpEncoder block;
    block.header().text("route").i32(3).text("x").integer(1).text("n").f32(1.5f).integer(0).text("a").end();
    laytest::LinkFolderFields fixed;
    fixed.name = "link";
    fixed.level = 3;
    // An NPC entry whose GENP block at 16 holds names, flags and values.
    GenpEncoder npc;
    npc.header().text("a").text("b").text("c").integer(0).u32(3).u32(4).integer(0).text("g").integer(0).text("e")
        .text("n0").text("n1").text("n2").integer(0).integer(0).integer(0).i32(1).i32(2).i32(3).integer(0)
        .integer(0).text("CODE").end();
    std::vector<std::uint8_t> taggedNpc(192, 0);
    // The second bound cuts the block off at the record's end, so at most 176 of its bytes are
    // copied.
    for (std::size_t i = 0; i < npc.bytes.size() && 16 + i < taggedNpc.size(); ++i) taggedNpc[16 + i] = npc.bytes[i];
    auto with = [](std::uint8_t selector, const std::vector<std::uint8_t>& record) {
        std::vector<std::uint8_t> out{selector};
        out.insert(out.end(), record.begin(), record.end());
        return out;
    };
    return {
        with(0, laytest::PointFolderInfo("pts", {{1, 2, 3, 4}, {5, 6, 7, 8}}, closing).bytes),
        with(0, laytest::TaggedLinkFolderInfo("tag", block.bytes).bytes),
        with(1, laytest::LinkFolderInfo(fixed).bytes),
        with(0, laytest::FolderInfo("one", 4, 1, 72).bytes),
        with(2, laytest::ParamRecord(1, {{20, 7}, {124, 9}}, 128).bytes),
        with(3, laytest::ParamRecord(10, {{84, 7}}, 88).bytes),
        with(4, laytest::ParamRecord(0, {}, 8).bytes),
        with(6, laytest::InstanceInfo("inst", "fold", 2, {{36, 5}}, 40).bytes),
        with(5, laytest::InstanceInfo("npc", "", 1, {{68, 3}, {176, 7}}, 192).bytes),
        with(5, taggedNpc),
    };
}

TEST(LayoutRecordFuzzSmoke, SeedsPrefixesAndCorruptionsRunClean) {
    std::size_t runs = 0;
    for (const std::vector<std::uint8_t>& seed : seeds()) {
        // Runs from the empty input up to and including the whole seed.
        for (std::size_t n = 0; n <= seed.size(); ++n, ++runs) EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), n), 0);
        // Starts at 1 so that the selector survives and the damaged record still goes in under its
        // own kind.
        for (std::size_t i = 1; i < seed.size(); ++i)
            for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x85)}) {
                std::vector<std::uint8_t> bad = seed;
                bad[i] = v;
                EXPECT_EQ(LLVMFuzzerTestOneInput(bad.data(), bad.size()), 0);
                ++runs;
            }
    }
    // Guards against seeds that shrink to nothing: the 193-byte tagged NPC input alone gives 194
    // prefixes and 3 * 192 corruptions, 770 runs.
    EXPECT_GT(runs, 1000u);
    EXPECT_EQ(vireo::scene::Layout::markedRecordCount(), 0u);
    vireo::testing::clearScreenMessages();
}

}  // namespace
