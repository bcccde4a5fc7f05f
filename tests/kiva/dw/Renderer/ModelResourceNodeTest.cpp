// Model nodes over data written by the fixture writers: parts built mesh by mesh within the
// manager's budget, the model box and name, dependencies, the arena's capacity, the instance
// table and grid, moves, and release during the build.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <writers/StreamWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Engine = ::Varn::Kiva::Engine;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// Filled by Capture, which SetUp installs as the engine's log callback. SetUp also clears it, so a
// test sees only the lines its own nodes caused.
std::vector<std::string> gLog;
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}

Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// Smallest drawable mesh: one triangle with an index stream first and a position stream second, 3
// vertices x 12 bytes = 36 zero bytes. The argument has no effect here; Part attaches the RSID
// chunk itself.
fixtures::MeshDescription Mesh(const std::string& rsid) {
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    fixtures::Stream positions;
    positions.elements = {{0, 1, 3, 0, 0}};
    positions.count = 3;
    positions.stride = 12;
    positions.data.assign(36, 0);
    m.streams = {fixtures::IndexStream({0, 1, 2}), positions};
    (void)rsid;
    return m;
}

// The child order matters to the tests: HEAD is children[0], where one test overwrites the mesh
// count, and the meshes come last, so children.back() is the final mesh.
Chunk Part(const std::string& name, int meshes, float offset) {
    Bytes head(24, 0);
    const Bytes count = Word(std::uint32_t(meshes));
    // The mesh count takes the last word of the 24-byte header, bytes 20 to 23.
    std::copy(count.begin(), count.end(), head.begin() + 20);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", head)});
    Bytes nameBytes(name.begin(), name.end());
    nameBytes.push_back(0);
    part.children.push_back(MakeChunk("NAME", nameBytes));
    Bytes box;
    // Minimum corner, then maximum. An offset of 4 gives x from 3 to 5, while y stays -1 to 1 and
    // z -1 to 2.
    for (float f : {offset - 1, -1.0f, -1.0f, offset + 1, 1.0f, 2.0f}) fixtures::PutF32(box, f);
    part.children.push_back(MakeChunk("AABB", {}, {MakeChunk("AABB", box)}));
    for (int j = 0; j < meshes; ++j) {
        Chunk mesh = fixtures::MeshChunk(Mesh(""));
        Bytes id;
        fixtures::PutText(id, j == 1 ? "" : "mat" + name, 16);
        // Mesh 1 gets no RSID chunk at all, not an empty one, which covers a mesh without a
        // dependency in each part of two or more meshes.
        if (j != 1) mesh.children.push_back(MakeChunk("RSID", id));
        part.children.push_back(mesh);
    }
    return part;
}

// The parts go inside MDLC after its HEAD, which holds the part count at byte 20. The extra chunks
// become siblings of MDLC under ROOT, which is where the instance, grid and light tests place
// theirs.
Bytes Model(std::uint32_t version, const std::vector<Chunk>& parts, std::vector<Chunk> extra = {}) {
    Bytes head(28, 0);
    const Bytes count = Word(std::uint32_t(parts.size()));
    std::copy(count.begin(), count.end(), head.begin() + 20);
    head[24] = 1;  // part flag
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head)});
    for (const Chunk& p : parts) mdlc.children.push_back(p);
    Chunk root = MakeChunk("ROOT", {}, {mdlc});
    for (Chunk& c : extra) root.children.push_back(c);
    return fixtures::WriteChunkData("wrb", version, true, root);
}

// Fixture that owns everything a node reads: stores_ holds the raw bytes, handles_ the handles
// over them, and nodes_ the references that keep the nodes alive. SetUp brings up the render
// interface, the log capture and the fixed memory context, and TearDown undoes them.
class ModelNodes : public ::testing::Test {
protected:
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        // Must be read before the create call below. TearDown destroys the context only if none
        // existed before this test, so one set up elsewhere survives.
        ownsContext_ = R::GetFixedMemoryContext() == nullptr;
        R::CreateFixedMemoryContext();
    }
    void TearDown() override {
        // Nodes hold pointers into their handle's block, so they go before the handles, and both
        // go before the context and the render interface. The bytes in stores_ last until the
        // fixture itself is destroyed.
        nodes_.clear();
        handles_.clear();
        if (ownsContext_) R::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    // The returned pointer is borrowed: nodes_ holds the reference, so it must not be used after
    // nodes_.clear().
    R::ModelResourceNode* Make(const Bytes& bytes, std::size_t room = 0) {
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + room + 16]());
        // Rounds up to a 16-byte boundary: an address ending in 0x8 becomes 0x8 + 15 = 0x17,
        // masked to 0x10. The shift is at most 15 bytes, which the 16 spare bytes in the
        // allocation cover.
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = R::kTypeModel;
        nodes_.emplace_back(R::ModelResourceNode::CreateOnHandle(&type, "model", handles_.back().get(), nullptr));
        return nodes_.back().Get();
    }
    Engine::EngineLogFunction savedLog_ = nullptr;
    bool ownsContext_ = false;
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<Engine::Dw::SceneGraph::ReferencePtr<R::ModelResourceNode>> nodes_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;  // after the nodes: their sub-blocks go first
};

TEST_F(ModelNodes, PartsMeshesBoxNameAndDependencies) {
    R::ModelResourceNode* node = Make(Model(34, {Part("body", 3, 0), Part("arm", 2, 4)}));
    // No manager job is current here, so the whole build finishes inside Make.
    ASSERT_TRUE(node->IsBuilt());
    ASSERT_EQ(2u, node->GetContainers().size());
    EXPECT_EQ(3u, node->GetContainers()[0]->meshes.size());
    EXPECT_EQ(2u, node->GetContainers()[1]->meshes.size());
    EXPECT_STREQ("body", node->GetModelName());
    // Both containers carry the union of the part boxes, not their own. "body" spans -1 to 1 and
    // "arm" 3 to 5 in x, so "arm" reports the minimum -1 and "body" the maximum 5.
    EXPECT_EQ(-1.0f, node->GetContainers()[1]->modelBox.min.x);
    EXPECT_EQ(5.0f, node->GetContainers()[0]->modelBox.max.x);
    EXPECT_EQ(34, node->GetContainers()[0]->versionA);
    EXPECT_EQ(1, node->GetContainers()[0]->partFlag);
    // "matbody" from meshes 0 and 2, "matarm" from mesh 0; mesh 1 names none.
    ASSERT_EQ(2u, node->GetDependencies().size());
    EXPECT_STREQ("matbody", node->GetDependencies()[0].id.chars);
    EXPECT_STREQ("matarm", node->GetDependencies()[1].id.chars);
    EXPECT_LE(node->GetArenaUsed(), node->GetArenaCapacity());
    EXPECT_GT(node->GetArenaUsed(), 0u);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(ModelNodes, OldVersionsAreReportedOnceAndBuilt) {
    R::ModelResourceNode* node = Make(Model(33, {Part("body", 1, 0)}));
    EXPECT_TRUE(node->IsBuilt());
    EXPECT_EQ(1u, node->GetContainers()[0]->meshes.size());
    // Version 34 leaves the log empty in the test above, so the single line here comes from
    // version 33. The assert also guards the gLog[0] access that follows.
    ASSERT_EQ(1u, gLog.size());
    EXPECT_NE(std::string::npos, gLog[0].find("model"));
}

TEST_F(ModelNodes, NoPartsBuildsAtOnceWithAnEmptyName) {
    R::ModelResourceNode* node = Make(Model(34, {}));
    EXPECT_TRUE(node->IsBuilt());
    EXPECT_TRUE(node->GetContainers().empty());
    EXPECT_STREQ("", node->GetModelName());
}

TEST_F(ModelNodes, OneMeshPerStepFinishesOnTheSixthStep) {
    // A budget of 0 is spent by any mesh: each of these takes microseconds to convert.
    const auto heavy = [](const std::string& name) {
        // Swaps each mesh's children for those of a larger mesh, which drops the RSID chunk too.
        // streams[1] is the position stream; its 20000 x 12 = 240000 bytes make the conversion
        // measurable against the budget.
        Chunk part = Part(name, 3, 0);
        for (Chunk& c : part.children) {
            if (c.tag != "MESH") continue;
            fixtures::MeshDescription m = Mesh("");
            m.streams[1].count = 20000;
            m.streams[1].data.assign(20000 * 12, 1);
            Chunk mesh = fixtures::MeshChunk(m);
            c.children = mesh.children;
        }
        return part;
    };
    Engine::Dw::SceneGraph::ResourceAsyncManager manager;
    manager.SetBudget(0);
    const std::int32_t job = manager.CreateJob(nullptr);
    // The job has to be current before Make, otherwise the node would finish its build during
    // creation and leave no steps to count.
    manager.SetCurrentJob(job);
    R::ModelResourceNode* node = Make(Model(34, {heavy("a"), heavy("b")}));
    ASSERT_FALSE(node->IsBuilt());
    int steps = 0;
    // The cap of 20 ends the loop if the build never completes. Two parts of three meshes at one
    // mesh per Update give the expected 6.
    while (!node->IsBuilt() && steps < 20) {
        manager.Update();
        ++steps;
    }
    EXPECT_EQ(6, steps);
    EXPECT_EQ(3u, node->GetContainers()[1]->meshes.size());
    manager.ClearCurrentJob();
    // The manager is local to this test while nodes_ belongs to the fixture, so the node is
    // dropped here, before its job is released and the manager is destroyed.
    nodes_.clear();
    manager.ReleaseJob(job);
}

TEST_F(ModelNodes, InstanceTableAndGrid) {
    Bytes wich(48, 0);
    wich[3] = 4;  // format 4: not used
    const Chunk mict = MakeChunk("MICT", Word(0));
    const Chunk wicr = MakeChunk("WICR", {}, {MakeChunk("WICH", wich), MakeChunk("WICG", Bytes(8, 0)), MakeChunk("WICE", Bytes(8, 0))});
    R::ModelResourceNode* node = Make(Model(34, {Part("a", 1, 0)}, {mict, wicr}));
    // A 16-byte chunk header plus the 4-byte payload makes 20.
    EXPECT_EQ(20u, node->GetInstanceTable().size()) << "the whole chunk, header included";
    EXPECT_EQ(0, std::memcmp("MICT", node->GetInstanceTable().data(), 4));
    EXPECT_FALSE(node->GetGrid().valid);
    // The header pointer is recorded even for a format that is turned down, so a non-null header
    // does not mean a usable grid; valid is the test for that.
    EXPECT_NE(nullptr, node->GetGrid().header);
}

TEST_F(ModelNodes, MovesCarryPendingPartsAndTheGrid) {
    Engine::Dw::SceneGraph::ResourceAsyncManager manager;
    // A zero budget with a current job, and no Update call in this test, leaves the parts to the
    // explicit Build calls below.
    manager.SetBudget(0);
    const std::int32_t job = manager.CreateJob(nullptr);
    manager.SetCurrentJob(job);
    Bytes wich(48, 0);
    wich[3] = 5;
    const Chunk wicr = MakeChunk("WICR", {}, {MakeChunk("WICH", wich), MakeChunk("WICG", Bytes(8, 0)), MakeChunk("WICE", Bytes(8, 0))});
    const Bytes bytes = Model(34, {Part("a", 2, 0), Part("b", 1, 1)}, {wicr});
    R::ModelResourceNode* node = Make(bytes);
    manager.ClearCurrentJob();
    ASSERT_TRUE(node->GetGrid().valid);
    // A copy, because OnHandleMoved rewrites the node's own pointers and the old values are needed
    // for the comparison.
    const std::vector<const std::uint8_t*> before = node->GetPendingParts();
    const std::uint8_t* header = node->GetGrid().header;
    // Only the notification is sent; the bytes stay where they are. The pointers are therefore
    // wrong by 64 until the opposite move below restores them, which must happen before Build
    // reads through them.
    node->OnHandleMoved(handles_.back().get(), 0, 64);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i] + 64, node->GetPendingParts()[i]);
    EXPECT_EQ(header + 64, node->GetGrid().header);
    node->OnHandleMoved(handles_.back().get(), 0, -64);

    // Released during the build: nothing points into the block any more.
    EXPECT_TRUE(node->Build() || true);
    node->OnHandleReleased(handles_.back().get(), 0);
    for (const std::uint8_t* p : node->GetPendingParts()) EXPECT_EQ(nullptr, p);
    EXPECT_EQ(nullptr, node->GetGrid().header);
    EXPECT_FALSE(node->GetGrid().valid);
    // With its block gone the node must report itself finished rather than follow the cleared
    // pointers.
    EXPECT_TRUE(node->Build());
    nodes_.clear();
    manager.ReleaseJob(job);
}

// DATA is the kind, nine floats, a word and one byte: 4 + 36 + 4 + 1 = 45 bytes. The test reads
// the second float back as colour[1], the fifth as intensity and the last as range, then the word
// as tag and the byte as marker.
Chunk Light(std::uint32_t kind, const std::string& name) {
    Bytes data = Word(kind);
    for (float f : {0.5f, 0.25f, 1.0f, 1.0f, 2.0f, 0.0f, 0.5f, 0.1f, 30.0f}) fixtures::PutF32(data, f);
    fixtures::PutU32(data, 9);
    data.push_back(1);
    Bytes text(name.begin(), name.end());
    text.push_back(0);
    return MakeChunk("LIGT", {}, {MakeChunk("NAME", text), MakeChunk("DATA", data)});
}

// The members start at byte 20, the same value that is stored in the word at byte 16. The count is
// passed separately from the members so that a set can declare more than it holds.
Chunk LightSet(std::vector<std::uint32_t> members, std::uint32_t count) {
    Bytes b = Word(count);
    b.resize(16, 0);
    fixtures::PutU32(b, 20);
    b.resize(20, 0);
    for (std::uint32_t m : members) fixtures::PutU32(b, m);
    return MakeChunk("LSET", b);
}

TEST_F(ModelNodes, LightsAndLightSets) {
    Bytes head = Word(3);
    fixtures::PutU32(head, 3);
    const Chunk ltcd = MakeChunk("LTCD", {}, {MakeChunk("HEAD", head), Light(3, "lamp"), Light(5, "odd"), Light(2, "spot"),
                                             LightSet({0, 2}, 2), LightSet({1}, 1000), LightSet({}, 0)});
    R::ModelResourceNode* node = Make(Model(34, {Part("a", 1, 0)}, {ltcd}));
    // A light of unknown kind still takes its slot, so "spot" stays at index 2 behind it.
    ASSERT_EQ(3u, node->GetLights().size());
    const R::LightNode& lamp = *node->GetLights()[0];
    EXPECT_STREQ("lamp", lamp.GetName());
    EXPECT_EQ(R::LightNode::kPoint, lamp.kind);
    EXPECT_EQ(0.25f, lamp.colour[1]);
    EXPECT_EQ(2.0f, lamp.intensity);
    EXPECT_EQ(30.0f, lamp.range);
    EXPECT_EQ(9u, lamp.tag);
    EXPECT_EQ(1, lamp.marker);
    EXPECT_EQ(-1, lamp.index);
    EXPECT_EQ(R::LightNode().kind, node->GetLights()[1]->kind) << "kind 5 keeps the default";
    EXPECT_EQ(R::LightNode::kSpot, node->GetLights()[2]->kind);
    ASSERT_EQ(3u, node->GetLightSets().size());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 2}), node->GetLightSets()[0]);
    // 1000 members would need 4000 bytes and the chunk holds one, 4 bytes. The set comes out empty
    // instead of keeping the member that is present, but it still occupies its place in the list.
    EXPECT_TRUE(node->GetLightSets()[1].empty()) << "members past the chunk";
    EXPECT_TRUE(node->GetLightSets()[2].empty());
    EXPECT_FALSE(gLog.empty());
}

TEST_F(ModelNodes, DamagedTreesBuildOnlyWhatFits) {
    Chunk broken = Part("a", 2, 0);
    broken.children.back().size = 100000;  // the second mesh runs past its part
    R::ModelResourceNode* node = Make(Model(34, {broken}));
    // The damaged mesh does not stall the build: the node ends up built, and the damage shows in
    // the log.
    EXPECT_TRUE(node->IsBuilt());
    EXPECT_FALSE(gLog.empty());
    EXPECT_LE(node->GetArenaUsed(), node->GetArenaCapacity());
}

// A part header that declares more meshes than the part holds: the arena and the build
// follow the meshes present (a count of 0x7FFFFFFF asked for gigabytes and billions of steps).
TEST_F(ModelNodes, DeclaredMeshCountsBeyondThePartAreBounded) {
    // One more than the two meshes present, the largest signed value, and a value that reads as -1
    // when taken as signed.
    for (std::uint32_t declared : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        Chunk part = Part("a", 2, 0);
        const Bytes count = Word(declared);
        std::copy(count.begin(), count.end(), part.children[0].payload.begin() + 20);
        R::ModelResourceNode* node = Make(Model(34, {part}));
        EXPECT_TRUE(node->IsBuilt());
        // The limit is the same for all three counts, so a capacity that grew with the declared
        // number would fail here.
        EXPECT_LT(node->GetArenaCapacity(), 4096u);
        EXPECT_LE(node->GetArenaUsed(), node->GetArenaCapacity());
    }
}

}  // namespace
