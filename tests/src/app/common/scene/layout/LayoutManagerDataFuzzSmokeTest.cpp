// Runs the layout manager data fuzz entry over fixed inputs in every build: unit headers with
// an attribute table and a game data block with groups, written with LybWriter, every prefix
// of them and single-byte corruptions.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <gtest/gtest.h>
#include <writers/LybWriter.h>

#include <cstring>
#include <vector>

// The entry point that libFuzzer calls, linked in here as an ordinary function. C linkage has to
// match its definition.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Lays out one fuzz input: three chunk offsets of four bytes each in host order, then the built
// chunk. Offsets 0 and 1 name the unit headers and offset 2 names the game data block.
std::vector<std::uint8_t> seed(std::uint32_t version) {
    laytest::LybWriter w;
    const std::uint32_t first = w.Alloc(72), second = w.Alloc(72), block = w.Alloc(72);
    w.U32(first + 12, version);
    w.U32(second + 12, version);
    w.U32(second + 64, 0x640);
    const std::uint32_t table = w.Alloc(64);
    for (std::uint32_t i = 0; i < 2; ++i) {
        w.Pointer(table, 64, 32 * i, w.Text(i == 0 ? "1_ocl" : "2_ocl"));
        w.U8(table + 32 * i + 4, std::uint8_t(3 + i));
        w.U8(table + 32 * i + 5, std::uint8_t(i));
        w.U32(table + 32 * i + 8, 0x4);
        w.U16(table + 32 * i + 12, 7);
    }
    w.Pointer(second, 72, 40, table);
    // The count has to agree with the table built above: two rows of 32 bytes. Byte 52 of the game
    // block does the same for its two rows of 16.
    w.U8(second + 44, 2);
    const std::uint32_t records = w.Alloc(32);
    for (std::uint32_t i = 0; i < 2; ++i) {
        w.Pointer(records, 32, 16 * i, w.Text(i == 0 ? "gate_group" : "locked"));
        // Group ids are 7 and 8, so the id 8 expected from group 1 also shows that the second row
        // was read.
        w.U8(records + 16 * i + 4, std::uint8_t(7 + i));
        w.U8(records + 16 * i + 5, std::uint8_t(1 - i));
    }
    w.Pointer(block, 72, 48, records);
    w.U8(block + 52, 2);
    w.U32(block + 12, 0x10B);
    laytest::LybWriter::Built built = w.Build(0);
    std::vector<std::uint8_t> out(12);
    const std::uint32_t offsets[3] = {first, second, block};
    std::memcpy(out.data(), offsets, sizeof offsets);
    out.insert(out.end(), built.Chunk(), built.Chunk() + built.ChunkLength());
    return out;
}

TEST(LayoutManagerDataFuzzSmoke, SeedsPrefixesAndCorruptionsRunClean) {
    {
        // The seeds carry what the readers take: two attributes and two groups.
        std::vector<std::uint8_t> s = seed(11);
        std::uint32_t offsets[3];
        std::memcpy(offsets, s.data(), sizeof offsets);
        const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView chunk(s.data() + 12, std::uint32_t(s.size() - 12));
        vireo::scene::Layout::VireoLayoutManager manager;
        // Unpacks the input as seed packed it. This guards the runs below, since a seed that the
        // readers turned away at once would exercise very little.
        manager.onUnitHeader(chunk, offsets[0], offsets[1]);
        manager.bindGameData(chunk, offsets[2]);
        EXPECT_EQ(2, manager.getAttributeCount());
        EXPECT_EQ(1, manager.findAttribute("2_ocl"));
        EXPECT_EQ(2, manager.operationGroupCount());
        EXPECT_EQ(8, manager.getOperationGroup(1).id);
    }
    std::size_t runs = 0;
    for (const std::vector<std::uint8_t>& s : {seed(9), seed(11), seed(8)}) {
        // Lengths run from empty to complete. Those under 12 do not even hold the three offsets.
        for (std::size_t n = 0; n <= s.size(); ++n, ++runs) EXPECT_EQ(LLVMFuzzerTestOneInput(s.data(), n), 0);
        for (std::size_t i = 0; i < s.size(); ++i)
            for (std::uint8_t v : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x85)}) {
                // A fresh copy for each run keeps the damage to a single byte.
                std::vector<std::uint8_t> bad = s;
                bad[i] = v;
                EXPECT_EQ(LLVMFuzzerTestOneInput(bad.data(), bad.size()), 0);
                ++runs;
            }
    }
    // A seed of n bytes gives n + 1 prefixes and 3n corruptions, so the total drops below this
    // bound if the seeds shrink to almost nothing.
    EXPECT_GT(runs, 1000u);
}

}  // namespace
