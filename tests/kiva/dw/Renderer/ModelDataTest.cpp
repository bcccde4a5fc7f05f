// Model data readers over trees written by the fixture writer: the header check, the
// meshes' dependency list and the cell grid's payloads.
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <writers/ChunkWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// An id fills a field of 16 bytes, the same size as the all-zero id that Mesh writes directly.
Bytes Id(const std::string& text) {
    Bytes b;
    fixtures::PutText(b, text, 16);
    return b;
}
Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// A MESH with the given material chunks (empty text or 0: chunk left out).
Chunk Mesh(const std::string& rsid, std::uint32_t rstp, const std::string& prid, std::uint32_t prtp) {
    // HEAD stays all zeros, so what the dependency test expects comes from the material chunks
    // alone.
    Chunk mesh = MakeChunk("MESH", {}, {MakeChunk("HEAD", Bytes(32, 0))});
    if (!rsid.empty()) mesh.children.push_back(MakeChunk("RSID", Id(rsid)));
    if (rstp) mesh.children.push_back(MakeChunk("RSTP", Word(rstp)));
    // The word "zero" is a marker, not a name: it writes a PRID that is present but holds sixteen
    // zero bytes, while empty text leaves the chunk out. No parent material can therefore be
    // called "zero" here.
    if (!prid.empty()) mesh.children.push_back(MakeChunk("PRID", prid == "zero" ? Bytes(16, 0) : Id(prid)));
    if (prtp) mesh.children.push_back(MakeChunk("PRTP", Word(prtp)));
    return mesh;
}

TEST(ModelData, HeaderCheck) {
    const Chunk root = MakeChunk("ROOT");
    // 34 is the lowest version that passes here, and the kind must match as a whole, so "wrbx"
    // fails even at 40. 0x22000000 is 34 with its bytes reversed; it must pass as the large number
    // it is and be reported unchanged.
    const struct {
        const char* kind;
        std::uint32_t version;
        bool bigEndian;
        bool passes;
    } cases[] = {{"wrb", 34, true, true},  {"wrb", 34, false, true}, {"wrb", 33, true, false},
                 {"wrb", 0x22000000, false, true}, {"wrc", 40, true, false}, {"wrbx", 40, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.version));
        const Bytes data = fixtures::WriteChunkData(c.kind, c.version, c.bigEndian, root);
        // No case uses version 1, so a check that left the output unwritten would show up. Version
        // 33 is reported too, although the check refuses it.
        std::uint32_t version = 1;
        EXPECT_EQ(R::CheckModelHeader(data.data(), std::uint32_t(data.size()), &version), c.passes);
        EXPECT_EQ(version, c.version);
    }
    Bytes bad = fixtures::WriteChunkData("wrb", 40, true, root);
    // Version 40 would pass, so the spoilt first byte alone makes this check fail. The version
    // output may be null.
    bad[0] = 'X';
    EXPECT_FALSE(R::CheckModelHeader(bad.data(), std::uint32_t(bad.size()), nullptr));
    std::uint32_t version = 1;
    // With only 12 bytes given, the output is set to 0 and does not keep the 1 it held.
    EXPECT_FALSE(R::CheckModelHeader(bad.data(), 12, &version));
    EXPECT_EQ(version, 0u);
}

TEST(ModelData, DependencyListTakesEachMaterialOnce) {
    // Five meshes give three entries, in order of first appearance: stone, wood, moss. The mesh
    // without RSID adds nothing, although it has a type of 5.
    Chunk mdl1 = MakeChunk("MDL", {}, {MakeChunk("HEAD", Bytes(32, 0)), Mesh("stone", 0x736472, "", 0),
                                       Mesh("", 5, "", 0), Mesh("wood", 7, "zero", 99)});
    Chunk mdl2 = MakeChunk("MDL", {}, {MakeChunk("HEAD", Bytes(32, 0)), Mesh("stone", 1, "other", 2),
                                       Mesh("moss", 0, "pack", 0x6D706D)});
    // The empty MESH directly under MDLC, between the two models, must neither add an entry nor
    // stop the walk before mdl2.
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", Bytes(32, 0)), mdl1, MakeChunk("MESH"), mdl2});
    const Bytes data = fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc}));
    R::ChunkTree tree(data.data(), std::uint32_t(data.size()));
    const auto list = R::ReadModelDependencies(tree.root.FindChild("MDLC"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].id.chars, "stone");
    // The first "stone" wins: the later one, with type 1 and parent "other" of type 2, changes
    // nothing in this entry.
    EXPECT_EQ(list[0].type, 0x736472u);
    EXPECT_EQ(list[0].parentType, 0u);
    EXPECT_STREQ(list[1].id.chars, "wood");
    EXPECT_EQ(list[1].type, 7u);
    EXPECT_EQ(list[1].parentType, 0u);  // zero parent id: type 0 whatever PRTP says
    EXPECT_STREQ(list[2].id.chars, "moss");
    EXPECT_STREQ(list[2].parentId.chars, "pack");
    EXPECT_EQ(list[2].parentType, 0x6D706Du);
    EXPECT_FALSE(tree.damaged);

    // A RSID chunk too short for an id counts as absent.
    Chunk shortId = MakeChunk("MESH", {}, {MakeChunk("RSID", Bytes{'a', 'b'})});
    const Bytes cut = fixtures::WriteChunkData(
        "wrb", 34, true, MakeChunk("ROOT", {}, {MakeChunk("MDLC", {}, {MakeChunk("MDL", {}, {shortId})})}));
    R::ChunkTree cutTree(cut.data(), std::uint32_t(cut.size()));
    EXPECT_TRUE(R::ReadModelDependencies(cutTree.root.FindChild("MDLC")).empty());
}

TEST(ModelData, GridIsValidOnlyWhole) {
    Bytes header;
    fixtures::PutU32(header, 5);
    // The box starts at byte 24: three floats for the minimum, then three for the maximum, 48
    // bytes in all.
    header.resize(24, 0);
    for (float f : {-1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f}) fixtures::PutF32(header, f);
    // The first word is stored high byte first, so byte 3 is its low byte and this turns 5 into 4.
    Bytes format4 = header;
    format4[3] = 4;
    // The two payloads hold different bytes, so reading 1 from cells[0] below proves that they
    // came from WICG and not from WICE.
    const Chunk wicg = MakeChunk("WICG", Bytes(8, 1)), wice = MakeChunk("WICE", Bytes(8, 2));
    // A grid that is not valid still keeps the payloads it found. The header cut to 40 bytes loses
    // the last two floats of the box, yet its pointer still counts, which gives 3.
    const struct {
        const char* what;
        std::vector<Chunk> children;
        bool valid;
        int present;  // payloads kept
    } cases[] = {
        {"whole", {MakeChunk("WICH", header), wicg, wice}, true, 3},
        {"no elements", {MakeChunk("WICH", header), wicg}, false, 2},
        {"format 4", {MakeChunk("WICH", format4), wicg, wice}, false, 3},
        {"header without its box", {MakeChunk("WICH", Bytes(header.begin(), header.begin() + 40)), wicg, wice}, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data = fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {MakeChunk("WICR", {}, c.children)}));
        R::ChunkTree tree(data.data(), std::uint32_t(data.size()));
        const R::ModelGrid grid = R::ReadModelGrid(tree.root);
        EXPECT_EQ(grid.valid, c.valid);
        EXPECT_EQ((grid.header != nullptr) + (grid.cells != nullptr) + (grid.elements != nullptr), c.present);
        ASSERT_NE(grid.cells, nullptr);
        EXPECT_EQ(grid.cells[0], 1);
        if (c.valid) {
            EXPECT_EQ(grid.boxMin[2], -3.0f);
            EXPECT_EQ(grid.boxMax[0], 4.0f);
        }
    }
    // Without a WICR chunk the reader returns an empty grid instead of failing.
    const Bytes none = fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT"));
    R::ChunkTree tree(none.data(), std::uint32_t(none.size()));
    const R::ModelGrid grid = R::ReadModelGrid(tree.root);
    EXPECT_FALSE(grid.valid);
    EXPECT_EQ(grid.header, nullptr);
}

}  // namespace
