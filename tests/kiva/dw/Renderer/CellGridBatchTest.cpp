// Cell grid batches over model data from the fixture writers ("WICR" with "WICH", "WICG",
// "WICE", big-endian; element meshes with their streams in the data handle): the quadtree walk,
// near-to-far collection into the dynamic geometry with its limits, the instance records, one
// draw, and damaged grids refused whole.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DynamicGeometryManager.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/ChunkWriter.h>
#include <writers/StreamWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Engine = ::Varn::Kiva::Engine;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// A global, since the log callback is a plain function pointer that carries no state; SetUp
// empties it for each test.
std::vector<std::string> gLog;
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}

// One 24-byte element record: three big-endian words, the part byte with three of padding, four
// raw bytes and two half words. All but the part reappear in the instance record of each vertex
// copied for the element.
struct Element {
    std::uint32_t values[3] = {0x01020304, 0x05060708, 0x090A0B0C};
    std::uint8_t part = 0;
    std::uint32_t raw = 0xAABBCCDD;  // written as these bytes in memory order
    std::uint16_t low = 0x1111, high = 0x2222;
};

// The defaults make a grid that loads once cells holds nx * nz lists; it starts empty. Each damage
// case alters one field from there.
struct GridSpec {
    std::uint32_t format = 5;
    float x0 = 0.5f, z0 = 0.5f, cell = 1.0f;
    std::uint16_t nx = 2, nz = 2;
    std::vector<std::vector<Element>> cells;  // per cell, iz * nx + ix
    std::uint32_t cellTableCells = 0xFFFFFFFF;  // cells written to WICG (default all)
    std::int32_t firstElementBias = 0;          // added to every cell's first element
    std::uint16_t secondStride = 36, firstStride = 8;
    bool badIndex = false;
};

// A part "grass" whose one mesh has 3 vertices in an 8-byte first stream and a second stream
// of secondStride bytes, then the grid.
Bytes Model(const GridSpec& g) {
    fixtures::MeshDescription m;
    m.name = "grass";
    m.vertexCount = 3;
    fixtures::Stream first;
    first.count = 3;
    first.stride = g.firstStride;
    first.elements = {{0, 4, 4, 0, 0}};
    for (std::uint16_t v = 0; v < 3 * g.firstStride / 2; ++v) fixtures::PutU16(first.data, v);
    fixtures::Stream second;
    second.count = 3;
    second.stride = g.secondStride;
    second.elements = {{0, 1, 4, 8, 0}};
    // Consecutive numbers make each word of the stream distinct, so a record taken from the wrong
    // vertex or offset does not match by chance.
    for (std::uint32_t b = 0; b < 3u * g.secondStride / 4; ++b) fixtures::PutU32(second.data, 0x100 + b);
    m.streams = {fixtures::IndexStream({0, 1, std::uint16_t(g.badIndex ? 3 : 2)}), first, second};
    Bytes nameBytes = {'g', 'r', 'a', 's', 's', 0};
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("NAME", nameBytes), fixtures::MeshChunk(m)});

    Bytes wich;
    fixtures::PutU32(wich, g.format);
    fixtures::PutF32(wich, g.x0);
    fixtures::PutF32(wich, g.z0);
    fixtures::PutU16(wich, g.nx);
    fixtures::PutU16(wich, g.nz);
    fixtures::PutF32(wich, g.cell);
    fixtures::PutU32(wich, 0);
    for (float f : {0.0f, -1.0f, 0.0f, float(g.nx), 1.0f, float(g.nz)}) fixtures::PutF32(wich, f);
    Bytes wicg, wice;
    std::uint32_t next = 0;
    // The limit cuts the elements along with the cells: at 3 of 4 the table is one cell short,
    // while WICH still states 2 x 2.
    for (std::size_t c = 0; c < g.cells.size() && c < g.cellTableCells; ++c) {
        fixtures::PutU16(wicg, std::uint16_t(g.cells[c].size()));
        fixtures::PutU16(wicg, 0);
        // next counts the elements so far, so the cells' ranges follow one another without gaps.
        // With four cells of one element, a bias of 1 makes the last range start at element 4,
        // past the end.
        fixtures::PutU32(wicg, std::uint32_t(std::int32_t(next) + g.firstElementBias));
        for (const Element& e : g.cells[c]) {
            for (std::uint32_t v : e.values) fixtures::PutU32(wice, v);
            wice.push_back(e.part);
            wice.insert(wice.end(), {0, 0, 0});
            // Copied in memory order and not through PutU32, so a reader that swaps this word like
            // the others would change it.
            const auto* raw = reinterpret_cast<const std::uint8_t*>(&e.raw);
            wice.insert(wice.end(), raw, raw + 4);
            fixtures::PutU16(wice, e.low);
            fixtures::PutU16(wice, e.high);
        }
        next += std::uint32_t(g.cells[c].size());
    }
    Chunk wicr = MakeChunk("WICR", {}, {MakeChunk("WICH", wich), MakeChunk("WICG", wicg), MakeChunk("WICE", wice)});
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {part, wicr}));
}

// The batch is built over layers that must outlive it: the data handle's bytes, the chunk tree
// over them, then the container with its meshes. Make builds them in that order and TearDown
// releases them in reverse, before the manager, the heap setting and the device go. The scene
// stays open for the whole test.
class CellGrid : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        R::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        manager_ = new (Engine::Memory::MakeTag("Test")) R::DynamicGeometryManager();
        context_ = std::make_unique<R::DrawContext>();
        context_->view.setIdentity();
        Visible(true);
        RI::BeginScene();
    }
    void TearDown() override {
        RI::EndScene();
        batch_.reset();
        container_.reset();
        tree_.reset();
        if (data_) heap_->FreeHandle(data_);
        delete manager_;
        context_.reset();
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        probe::reset();
    }
    // Everything near the origin in view, or nothing.
    void Visible(bool on) {
        Math::Matrix44 m;
        m.setIdentity();
        // The scale brings these small grids close to the centre of the clip volume: x = 5 lands
        // at 0.005. The translation of 100 puts each box far past the limit of 1.
        for (int r = 0; r < 3; ++r) m[r][r] = 0.001f;
        if (!on) m[3][0] = 100.0f;
        context_->SetFrustum(m);
    }
    // The returned pointer belongs to batch_ and is good until that is reset. A second call
    // overwrites data_, so the caller has to release the former set first, the batch before the
    // data.
    R::CellGridBatch* Make(const GridSpec& spec) {
        const Bytes bytes = Model(spec);
        data_ = heap_->AllocateHandle(std::uint32_t(bytes.size()), 16, "wrb");
        std::memcpy(data_->GetAddress(), bytes.data(), bytes.size());
        auto* base = static_cast<std::uint8_t*>(data_->GetAddress());
        tree_ = std::make_unique<R::ChunkTree>(base, std::uint32_t(bytes.size()));
        const R::ChunkView part = tree_->root.FindChild("MDL");
        container_.reset(new (Engine::Memory::MakeTag("Test")) R::MeshContainer(part, 1));
        // The mesh has to build even for a damaged grid, so that the refusal under test is the
        // batch's own.
        EXPECT_TRUE(R::BuildMesh(*container_, part, 0, data_, nullptr));
        const R::Mesh* first = container_->meshes.empty() ? nullptr : container_->meshes[0];
        const R::ModelGrid grid = R::ReadModelGrid(tree_->root);
        // The list of meshes is a local of this function, so the constructor has to take what it
        // needs from it before Make returns.
        batch_.reset(new (Engine::Memory::MakeTag("Test")) R::CellGridBatch(grid, &first, 1));
        return batch_.get();
    }
    const R::Mesh* Mesh() const { return container_->meshes[0]; }
    // The instance record of vertex v, as written.
    std::vector<std::uint32_t> Record(std::uint32_t v) const {
        // instances_ must hold the write position from before Collect, which moves it on. Records
        // lie 40 bytes, or ten words, apart.
        const std::uint8_t* at = instances_ + std::size_t(v) * 40;
        std::vector<std::uint32_t> words(10);
        std::memcpy(words.data(), at, 40);
        return words;
    }

    Engine::EngineLogFunction savedLog_ = nullptr;
    memtest::SeparateHeap heap_{1 << 20, 0, 64, 64};
    Alt::IHandle* data_ = nullptr;
    std::unique_ptr<R::ChunkTree> tree_;
    std::unique_ptr<R::MeshContainer> container_;
    std::unique_ptr<R::CellGridBatch> batch_;
    R::DynamicGeometryManager* manager_ = nullptr;
    std::unique_ptr<R::DrawContext> context_;
    const std::uint8_t* instances_ = nullptr;
};

struct Tested {
    std::vector<std::array<std::uint32_t, 3>> blocks;  // ix, iz, size
};
// Takes the place of the frustum test: accepting each box lets Walk descend to the single cells.
// Adding 0.5 rounds to the nearest whole number, and a box 9 wide is recorded as size 8.
bool RecordAll(void* user, const Math::Aabb& box) {
    auto* t = static_cast<Tested*>(user);
    // Grid of 1-unit cells centred at (0.5 + ix, 0.5 + iz): the box starts at ix and is size + 1 wide.
    const auto ix = std::uint32_t(box.min.x + 0.5f), iz = std::uint32_t(box.min.z + 0.5f);
    t->blocks.push_back({ix, iz, std::uint32_t(box.max.x - box.min.x + 0.5f) - 1});
    return true;
}

TEST_F(CellGrid, TheWalkStartsWithOneBlockAndStaysInsideTheGrid) {
    GridSpec spec;
    spec.nx = 3;
    spec.nz = 5;
    spec.cells.assign(15, {Element{}});
    R::CellGridBatch* b = Make(spec);
    ASSERT_TRUE(b->IsValid());
    Tested t;
    std::vector<R::DynamicGeometryManager::VisibleCell> cells;
    Math::Matrix44 view;
    view.setIdentity();
    b->Walk(&RecordAll, &t, view, cells);
    ASSERT_FALSE(t.blocks.empty());
    // 8 is the smallest power of two that covers the longer side of 5. Its quarters at column 4
    // lie outside the 3 columns and must be dropped before the callback sees them.
    EXPECT_EQ((std::array<std::uint32_t, 3>{0, 0, 8}), t.blocks[0]);
    for (const auto& block : t.blocks) EXPECT_TRUE(block[0] < 3 && block[1] < 5) << block[0] << "," << block[1];
    ASSERT_EQ(15u, cells.size());
    // Counting per cell catches one visited twice alongside one missed, which the total of 15
    // would hide.
    std::vector<int> seen(15, 0);
    for (const auto& c : cells) ++seen.at(c.cell);
    EXPECT_EQ(std::vector<int>(15, 1), seen);
}

TEST_F(CellGrid, NearCellsAreCopiedFirstWithTheirInstanceRecords) {
    GridSpec spec;
    Element nearOne, farOne;
    nearOne.values[0] = 0xA;
    farOne.values[0] = 0xB;
    spec.cells = {{}, {}, {farOne}, {nearOne}};  // cells (0,1) and (1,1)
    spec.x0 = 0.5f;
    R::CellGridBatch* b = Make(spec);
    ASSERT_TRUE(b->IsValid());
    // View z = -z - x / 2: row 1 lies nearer than row 0, and within it cell 3 (larger x) is
    // nearer than cell 2.
    context_->view[2][2] = -1.0f;
    // With row vectors, view z is x * view[0][2] + z * view[2][2]. The centre of cell 3, (1.5,
    // 1.5), gives -2.25 and that of cell 2, (0.5, 1.5), gives -1.75; the smaller comes first.
    // Table order would put cell 2 first, so this checks the sort.
    context_->view[0][2] = -0.5f;
    instances_ = manager_->GetWritePositions().instances;
    const std::uint8_t* indices = manager_->GetWritePositions().indices;
    b->Collect();
    EXPECT_EQ(6u, b->indexCount);
    EXPECT_EQ(0u, b->firstVertex);
    EXPECT_EQ(6u, b->vertexEnd);
    std::uint16_t written[6];
    std::memcpy(written, indices, sizeof written);
    // The mesh's own indices are 0, 1, 2 for both elements; the second copy is raised by the 3
    // vertices before it.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}), std::vector<std::uint16_t>(written, written + 6));
    EXPECT_EQ(0xAu, Record(0)[0]) << "the nearer cell first";
    EXPECT_EQ(0xBu, Record(3)[0]);
    // Vertex 1 of the nearer element. Words 0 to 4 are the same for each of the element's
    // vertices, words 5 to 8 come from the second stream, and word 9 holds low in its lower half
    // and high in its upper.
    const std::vector<std::uint32_t> r = Record(1);
    EXPECT_EQ(0x05060708u, r[1]);
    EXPECT_EQ(0x090A0B0Cu, r[2]);
    EXPECT_EQ(0u, r[3]);
    EXPECT_EQ(0xAABBCCDDu, r[4]);
    const auto* second = static_cast<const std::uint8_t*>(Mesh()->vertexBuffers[1]->source->GetData());
    std::uint32_t expected[4];
    // 36 skips vertex 0 and 20 the start of vertex 1, which leaves the last 16 of its 36 bytes.
    std::memcpy(expected, second + 36 + 20, 16);
    EXPECT_EQ(std::vector<std::uint32_t>(expected, expected + 4), std::vector<std::uint32_t>(r.begin() + 5, r.begin() + 9));
    EXPECT_EQ(0x22221111u, r[9]);
    EXPECT_EQ(6u * 40u, manager_->GetUsed(2)) << "40 bytes a vertex, not the 36-byte stride";

    probe::clearJournal();
    b->Draw();
    int draws = 0;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::DrawIndexed) {
            ++draws;
            EXPECT_EQ(2u, e.value);
        }
    EXPECT_EQ(1, draws);
}

// The grid itself is sound; the frustum alone leaves the collection empty, and an empty one must
// not reach the device as a draw.
TEST_F(CellGrid, NothingVisibleDrawsNothing) {
    GridSpec spec;
    spec.cells.assign(4, {Element{}});
    R::CellGridBatch* b = Make(spec);
    Visible(false);
    b->Collect();
    EXPECT_EQ(0u, b->indexCount);
    probe::clearJournal();
    b->Draw();
    for (const probe::Entry& e : probe::journal()) EXPECT_NE(probe::Op::DrawIndexed, e.op);
}

TEST_F(CellGrid, FullBuffersKeepTheNearestElementsAndStop) {
    GridSpec spec;
    Element a, c;
    a.values[0] = 1;
    c.values[0] = 3;
    spec.cells = {{a}, {}, {c}, {}};
    R::CellGridBatch* b = Make(spec);
    // Room for one element's three vertices only.
    ASSERT_TRUE(manager_->Reserve(0, R::DynamicGeometryManager::kVertexBytes - 8 * 4, 0));
    instances_ = manager_->GetWritePositions().instances;
    // 32 bytes are left, four vertices of 8: the first element takes three and the second no
    // longer fits. The reservation also moves firstVertex off 0, so the end is compared relative
    // to it.
    b->Collect();
    EXPECT_EQ(3u, b->indexCount);
    EXPECT_EQ(b->firstVertex + 3, b->vertexEnd);
    EXPECT_EQ(1u, Record(0)[0]) << "row 0 is nearer under the identity view";

    // The instance stream near its limit: 36-byte vertices never take it past 0x3C000.
    manager_->BeginFrame();
    // BeginFrame has given the earlier reservation back. Now 100 bytes are left in the instance
    // stream and three records of 40 need 120, so not even the first element fits.
    ASSERT_TRUE(manager_->Reserve(0, 0, R::DynamicGeometryManager::kInstanceBytes - 100));
    b->Collect();
    EXPECT_EQ(0u, b->indexCount);
    EXPECT_LE(manager_->GetUsed(2), R::DynamicGeometryManager::kInstanceBytes);
}

// Each case starts from a sound 2 x 2 grid with one element a cell, so the one damaged field is
// the reason for the refusal. Even when the other cells are in order, nothing is collected.
TEST_F(CellGrid, DamagedGridsCollectNothing) {
    const struct {
        const char* what;
        void (*damage)(GridSpec&);
    } cases[] = {
        {"format", [](GridSpec& g) { g.format = 4; }},
        {"cell table short", [](GridSpec& g) { g.cellTableCells = 3; }},
        {"elements past the table", [](GridSpec& g) { g.firstElementBias = 1; }},
        {"part past the parts", [](GridSpec& g) { g.cells[1][0].part = 1; }},
        {"first stream stride", [](GridSpec& g) { g.firstStride = 12; }},
        {"second stream stride", [](GridSpec& g) { g.secondStride = 32; }},
        {"index past the vertices", [](GridSpec& g) { g.badIndex = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridSpec spec;
        spec.cells.assign(4, {Element{}});
        c.damage(spec);
        // Released from the batch down to the data before the next Make, which would otherwise
        // overwrite data_ and lose the handle.
        batch_.reset();
        container_.reset();
        tree_.reset();
        if (data_) heap_->FreeHandle(data_);
        data_ = nullptr;
        gLog.clear();
        R::CellGridBatch* b = Make(spec);
        EXPECT_FALSE(b->IsValid());
        b->Collect();
        EXPECT_EQ(0u, b->indexCount);
        EXPECT_EQ(0u, manager_->GetUsed(0));
        int reports = 0;
        for (const std::string& line : gLog) reports += line.find("cell grid is damaged") != std::string::npos;
        // A format other than 5 is turned down without a message; the other cases report once, and
        // Collect on the refused grid adds no second line.
        EXPECT_EQ(spec.format == 5 ? 1 : 0, reports);
    }
}

}  // namespace
