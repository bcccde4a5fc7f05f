// What a mesh draw tag sets on the device, read back from the stand-in's journal: the common
// state once per run of one state group, the transform registers with and without a link,
// position decoding, the skinning palette of the mesh's matrix collector (at most 48 matrices)
// and the direction-joint constants.
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/ShadowDepthShaders.h>
#include <Kiva/Engine/Dw/Renderer/TransformShader.h>
#include <Kiva/Engine/Dw/Renderer/WindParameter.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/MaterialWriter.h>
#include <writers/SkeletonWriter.h>
#include <writers/StreamWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Engine = ::Varn::Kiva::Engine;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;
using fixtures::Bytes;
using fixtures::Stream;

// Log text from building and drawing, received through Capture while a fixture is set up. Some
// tests count reports here, so SetUp empties it for each test.
std::vector<std::string> gLog;
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}

// Three positions of the given element class (1: floats; 0 and 4: compressed forms).
Stream Positions(std::uint32_t typeClass) {
    Stream s;
    // The data is the same for every class, three floats and so 12 bytes a vertex; just the
    // declared class changes. That is enough here, because the tests look at the constants a draw
    // sets and not at decoded vertices.
    s.elements = {{0, typeClass, 3, 0, 0}};
    s.count = 3;
    s.stride = 12;
    for (int v = 0; v < 3; ++v)
        for (float f : {float(v), 1.0f, -2.0f}) fixtures::PutF32(s.data, f);
    return s;
}

// Each joint name becomes one envelope over all three vertices, in the order given, and that order
// is the order of the skinning palette. No joints make a rigid mesh. A name may repeat, which the
// palette limit test uses to get 60 envelopes.
fixtures::MeshDescription MeshOf(const std::string& name, std::vector<std::string> joints = {}, std::uint32_t typeClass = 1) {
    fixtures::MeshDescription m;
    m.name = name;
    m.vertexCount = 3;
    m.streams = {fixtures::IndexStream({0, 1, 2}), Positions(typeClass)};
    for (const std::string& j : joints) m.envelopes.push_back(fixtures::WriteEnvelope({j, {0, 1, 2}, 0}));
    return m;
}

// The translation ends up in row 3, which is why the tests look for an origin in the last register
// of a matrix.
Math::Matrix44 Translation(float x, float y, float z) {
    Math::Matrix44 m;
    Math::Matrix44::makeTranslation(m, Math::Vector(x, y, z, 1));
    return m;
}

// The last value written to each vertex register.
std::map<std::uint32_t, std::vector<float>> Registers() {
    std::map<std::uint32_t, std::vector<float>> out;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::SetVertexShaderConstant) continue;
        // One journal entry can cover several registers: 12 floats at index 4 fill registers 4, 5
        // and 6. Entries are walked in order, so a later write replaces an earlier one.
        for (std::size_t r = 0; r * 4 < e.floats.size(); ++r)
            out[e.index + std::uint32_t(r)] = std::vector<float>(e.floats.begin() + 4 * r, e.floats.begin() + 4 * r + 4);
    }
    return out;
}

// Counts the writes that cover the register, not just those that start at it. A write of 12 floats
// at 21 counts for 21, 22 and 23 but not for 24.
int Writes(std::uint32_t reg) {
    int n = 0;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetVertexShaderConstant && reg >= e.index && reg < e.index + e.floats.size() / 4) ++n;
    return n;
}

// The last value of boolean register 0; -1 when never written.
float SkinSwitch() {
    // The start value differs from both 0 and 1, so a draw that leaves the switch alone fails
    // either expectation.
    float v = -1.0f;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetVertexShaderConstantBool && e.index == 0) v = e.floats.at(0);
    return v;
}

// Counts the binds whatever texture they carry; the tests use it as a sign that the common state
// was sent.
int Stage15Binds() {
    int n = 0;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetTexture && e.index == 15) ++n;
    return n;
}

void ExpectRow(const std::map<std::uint32_t, std::vector<float>>& regs, std::uint32_t reg, const Math::Vector& v) {
    SCOPED_TRACE("register " + std::to_string(reg));
    const auto it = regs.find(reg);
    // A fatal check leaves this helper and not the calling test. It is needed because the iterator
    // is read right after it, and a register that was not written has no entry.
    ASSERT_NE(regs.end(), it);
    EXPECT_FLOAT_EQ(v.x, it->second[0]);
    EXPECT_FLOAT_EQ(v.y, it->second[1]);
    EXPECT_FLOAT_EQ(v.z, it->second[2]);
    EXPECT_FLOAT_EQ(v.w, it->second[3]);
}

// Joints "trans", "sk", "muki" in a chain one unit apart on x.
skltest::Skeleton Bones() {
    // The positions in this chain are the record numbers the tests use: 0 is the root "trans", 1
    // is "sk" and 2 is "muki", two units from the root.
    skltest::Skeleton s = skltest::Chain(3);
    s.nodes[0].name = "trans";
    s.nodes[1].name = "sk";
    s.nodes[2].name = "muki";
    return s;
}

// Brings up the device, a draw context and one drawable built from written data. The context comes
// either from a draw manager or from the fixture itself with a separate shader factory, and
// context_ points at whichever is in use. A test makes containers, passes them to Make and then
// reads the journal after drawing tags.
class Tags : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal and device state are reset before the device is created, so that nothing
        // from an earlier test is counted.
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        // This context is set up before the manager or factory and taken down after both are
        // deleted.
        R::CreateFixedMemoryContext();
        if (withManager_) {
            // The draw manager brings the transform shader and the shadow-map and depth families.
            manager_ = new (Engine::Memory::MakeTag("Test")) R::DrawManager();
            context_ = &manager_->Context();
        } else {
            factory_ = new (Engine::Memory::MakeTag("Test")) R::ShaderFactory();
            ownContext_ = std::make_unique<R::DrawContext>();
            context_ = ownContext_.get();
        }
        Alt::SetResourceSeparateHeap(heap_.Get());
        context_->passMask = 0x3;
        context_->passValue = 0x1;
        Math::Matrix44 wide;
        wide.setIdentity();
        // Scales x, y and z by 0.001 and leaves w at 1, so a point up to 1000 units from the
        // origin still lands within -1..1 and the small test meshes stay in view.
        for (int r = 0; r < 3; ++r) wide[r][r] = 0.001f;
        context_->SetFrustum(wide);
    }
    void TearDown() override {
        // Users go before what they use: the drawable before its containers, the containers before
        // the chunk trees, the materials before their handles, and the handles before the memory
        // they point to.
        drawable_.reset();
        containers_.clear();
        trees_.clear();
        materials_.clear();
        handles_.clear();
        stores_.clear();
        skeletons_.clear();
        // SetUp creates either the factory or the manager, and deleting the other, null pointer
        // does nothing.
        delete factory_;
        delete manager_;
        ownContext_.reset();
        context_ = nullptr;
        // The heap is a member that ends with the fixture, so the engine's pointer to it is
        // cleared here.
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        probe::reset();
    }
    // One part named name; comp gives the decode box (min x, y, z, max x, y, z).
    R::MeshContainer* Container(const char* name, const std::vector<fixtures::MeshDescription>& meshes,
                                const std::vector<float>& comp = {}) {
        // The terminating zero is part of the chunk's data.
        Bytes nameBytes(name, name + std::strlen(name) + 1);
        fixtures::Chunk part = fixtures::MakeChunk("MDL", {}, {fixtures::MakeChunk("NAME", nameBytes)});
        if (!comp.empty()) {
            Bytes box, decode;
            // The plain bounding box is all zeros; the values of comp go into the COMP chunk
            // beside it. With an empty comp the part gets no box chunk at all.
            for (int i = 0; i < 6; ++i) fixtures::PutF32(box, 0.0f);
            for (float f : comp) fixtures::PutF32(decode, f);
            part.children.push_back(fixtures::MakeChunk("AABB", {}, {fixtures::MakeChunk("AABB", box), fixtures::MakeChunk("COMP", decode)}));
        }
        for (const auto& m : meshes) part.children.push_back(fixtures::MeshChunk(m));
        // The chunk tree gets a pointer into these bytes, so they are kept for the whole test. The
        // tree is kept as well, since the view used below comes from it.
        bytes_.push_back(std::make_unique<Bytes>(fixtures::WriteChunkData("wrb", 34, true, fixtures::MakeChunk("ROOT", {}, {part}))));
        trees_.push_back(std::make_unique<R::ChunkTree>(bytes_.back()->data(), std::uint32_t(bytes_.back()->size())));
        const R::ChunkView view = trees_.back()->root.FindChild("MDL");
        containers_.emplace_back(new (Engine::Memory::MakeTag("Test")) R::MeshContainer(view, std::int32_t(meshes.size())));
        // A mesh that fails to build is reported here and the loop goes on, so a test may continue
        // with a container that is only partly filled.
        for (std::uint32_t j = 0; j < meshes.size(); ++j) EXPECT_TRUE(R::BuildMesh(*containers_.back(), view, j, nullptr, nullptr));
        return containers_.back().get();
    }
    R::MaterialResourceNode* Material(const char* name) {
        fixtures::MaterialData d;
        d.programs = {{"a.vpo", 1}, {"a.fpo", 1}};
        // Read at the moment the material is made, so a test has to fill samplers_ before it calls
        // Make.
        d.samplers = samplers_;
        const Bytes bytes = fixtures::WriteMaterialData(d);
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + 16]);
        // Rounds the start up to a multiple of 16 within the 16 spare bytes, as the parameter
        // block's alignment depends on where the data starts.
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = R::kTypeMaterial;
        materials_.emplace_back(R::MaterialResourceNode::CreateOnHandle(&type, name, handles_.back().get()));
        return materials_.back().Get();
    }
    // A drawable with one instance per container, every mesh bound to one material; the
    // skeleton "trans", "sk", "muki" when asked.
    R::DrawableObject* Make(const std::vector<R::MeshContainer*>& parts, bool withSkeleton,
                            const Math::Matrix44* link = nullptr) {
        // A second call destroys the drawable of the first, and with it the instances and tags a
        // test may still hold pointers to. Containers, materials and skeletons from earlier calls
        // stay until TearDown.
        drawable_ = std::unique_ptr<R::DrawableObject>(new (Engine::Memory::MakeTag("Test")) R::DrawableObject());
        if (withSkeleton) {
            const std::vector<unsigned char> bin = skltest::Write(Bones());
            skeletons_.emplace_back(Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "hero.skl"));
            EXPECT_NE(nullptr, skeletons_.back().Get());
            // The skeleton has to be in place before the instances are built, because the matrix
            // collectors look up the envelope joints in the drawable's skeleton.
            drawable_->SetSkeleton(SG::CharacterSkeletonNode::Create(skeletons_.back().Get(), nullptr, false));
            EXPECT_NE(nullptr, drawable_->GetSkeleton());
        }
        R::MaterialResourceNode* material = Material("any");
        EXPECT_TRUE(drawable_->CreateMaterialInstances(1, &material));
        EXPECT_TRUE(drawable_->CreateInstances(std::int32_t(parts.size())));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            R::ModelInstanceNode* instance = drawable_->GetInstance(std::int32_t(i));
            instance->passMask = 1;
            // The link is given before Build. Without one the instance follows the drawable's
            // matrix alone.
            if (link) instance->SetLink(link);
            instance->Build(parts[i], drawable_.get());
            for (std::uint32_t t = 0; t < instance->GetDrawTagCount(); ++t) {
                instance->GetDrawTag(t)->SetMaterial(drawable_->GetMaterialInstance(0));
                // The shader choice depends on the material's flag word and marked sampler, so it
                // comes after SetMaterial. Tests that change those bytes later call SelectShaders
                // again.
                instance->GetDrawTag(t)->SelectShaders();
            }
        }
        return drawable_.get();
    }
    R::MeshDrawTag* Tag(std::int32_t instance, std::uint32_t i) { return drawable_->GetInstance(instance)->GetDrawTag(i); }

    Engine::EngineLogFunction savedLog_ = nullptr;
    // Read in SetUp, so a derived fixture has to set it in its constructor.
    bool withManager_ = false;
    std::vector<fixtures::Parameter> samplers_;  // of the materials made next
    R::DrawManager* manager_ = nullptr;
    std::unique_ptr<R::DrawContext> ownContext_;
    R::DrawContext* context_ = nullptr;
    std::vector<std::unique_ptr<Bytes>> bytes_;
    std::vector<std::unique_ptr<R::ChunkTree>> trees_;
    std::vector<std::unique_ptr<R::MeshContainer>> containers_;
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;
    std::vector<SG::ReferencePtr<R::MaterialResourceNode>> materials_;
    std::vector<SG::ReferencePtr<Res::SkeletonResourceNode>> skeletons_;
    std::unique_ptr<R::DrawableObject> drawable_;
    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    R::ShaderFactory* factory_ = nullptr;
};

TEST_F(Tags, CommonStateIsSetOncePerRunOfOneStateGroup) {
    Make({Container("body", {MeshOf("a"), MeshOf("b")})}, false);
    // Zero differs from the 1 that a mesh tag leaves behind, so the first draw has to send the
    // common state.
    context_->lastStateGroup = 0;
    probe::clearJournal();
    RI::BeginScene();
    Tag(0, 0)->Draw();
    Tag(0, 1)->Draw();
    // Register 16 belongs to the common state and is written once for the two draws. Register 0
    // belongs to the transform and is written for each.
    EXPECT_EQ(1, Writes(16));
    EXPECT_EQ(2, Writes(0));
    EXPECT_EQ(1, Stage15Binds());
    EXPECT_EQ(1, context_->lastStateGroup);
    EXPECT_EQ(2, context_->drawCount);
    EXPECT_EQ(Tag(0, 1), context_->currentTag);

    // A tag of another state group drawn in between: the next mesh tag sets it again.
    context_->lastStateGroup = 0;
    // The journal is not cleared before this third draw, so the counts below are totals: two sends
    // of the common state and three indexed draws.
    Tag(0, 0)->Draw();
    RI::EndScene();
    EXPECT_EQ(2, Writes(16));
    EXPECT_EQ(2, Stage15Binds());
    const auto journal = probe::journal();
    EXPECT_EQ(3, std::count_if(journal.begin(), journal.end(),
                               [](const probe::Entry& e) { return e.op == probe::Op::DrawIndexed; }));
}

TEST_F(Tags, TransformRegistersFollowTheDrawableAndTheLink) {
    // View and view-projection are given different, simple effects, -5 on z and a factor of 2, so
    // that the register groups can be told apart. The identity pixel offset keeps the third factor
    // out of the result.
    context_->SetView(Translation(0, 0, -5));
    Math::Matrix44 scale;
    scale.makeScaling(Math::Vector(2, 2, 2, 1));
    context_->SetViewProjection(scale);
    context_->pixelOffset.setIdentity();
    const struct {
        const char* name;
        bool linked;
        bool skinned;
        Math::Vector origin;  // row 3 of the world matrix
    } cases[] = {
        {"plain", false, false, Math::Vector(1, 2, 3, 1)},
        {"linked", true, false, Math::Vector(11, 2, 3, 1)},
        // The palette holds the drawable's world (the skeleton's root carries it): the skinned
        // draw's world is the identity, and the link is ignored.
        {"skinned ignores the link and the drawable's matrix", true, true, Math::Vector(0, 0, 0, 1)},
    };
    const Math::Matrix44 link = Translation(10, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        R::MeshContainer* part = Container("body", {c.skinned ? MeshOf("s", {"sk"}) : MeshOf("r")});
        R::DrawableObject* d = Make({part}, true, c.linked ? &link : nullptr);
        d->SetMatrix(Translation(1, 2, 3));
        // Comes after SetMatrix, since the skeleton's root takes the drawable's world matrix and
        // the palette is made from it.
        d->UpdateSkeleton();
        probe::clearJournal();
        Tag(0, 0)->Draw();
        const auto regs = Registers();
        ExpectRow(regs, 0, Math::Vector(1, 0, 0, 0));
        // Registers 0 to 3 hold the world matrix. In the linked case the link's 10 on x is added
        // to the drawable's (1, 2, 3), which gives (11, 2, 3).
        ExpectRow(regs, 3, c.origin);
        // Transpose of the inverse of a translation: the negated translation in column 3.
        ExpectRow(regs, 4, Math::Vector(1, 0, 0, -c.origin.x));
        ExpectRow(regs, 6, Math::Vector(0, 0, 1, -c.origin.z));
        ExpectRow(regs, 8, Math::Vector(2, 0, 0, 0));
        // Registers 8 to 11 hold world times view-projection. For the linked case the last row is
        // (22, 4, 6, 1).
        ExpectRow(regs, 11, Math::Vector(2 * c.origin.x, 2 * c.origin.y, 2 * c.origin.z, 1));
        // The last row of world times view: the linked case gives (11, 2, 3 - 5), so (11, 2, -2,
        // 1).
        ExpectRow(regs, 15, Math::Vector(c.origin.x, c.origin.y, c.origin.z - 5, 1));
        // A skinned mesh uploads its palette from register 21 and turns the switch on. A rigid one
        // does neither, although the drawable has a skeleton in all three cases.
        EXPECT_EQ(c.skinned ? 1 : 0, Writes(21));
        EXPECT_EQ(c.skinned ? 1.0f : 0.0f, SkinSwitch());
        // The flag is also set for a linked instance when the mesh is skinned, because the link is
        // then left out.
        EXPECT_EQ(!c.linked || c.skinned, context_->linkIsIdentity != 0);
    }
}

TEST_F(Tags, PositionDecodingConstants) {
    // 65534 is 2 * 32767, the span of a signed 16-bit value that runs from -32767 to 32767. A box
    // of size 2 spread over that span gives this step.
    const float step = 2.0f / 65534.0f;
    const struct {
        const char* name;
        std::uint32_t typeClass;
        std::vector<float> comp;
        bool modelBox;
        Math::Vector scale, offset;
    } cases[] = {
        {"floats", 1, {-1, -1, -1, 1, 1, 1}, false, Math::Vector(1, 1, 1, 1), Math::Vector(0, 0, 0, 0)},
        {"16-bit over -1..1", 4, {-1, -1, -1, 1, 1, 1}, false, Math::Vector(step, step, step, 1), Math::Vector(0, 0, 0, 0)},
        {"other compressed", 0, {-1, 0, 2, 3, 4, 6}, false, Math::Vector(2, 2, 2, 0), Math::Vector(1, 2, 4, 0)},
        {"zero box takes the model box", 4, {0, 0, 0, 0, 0, 0}, true, Math::Vector(2 * step, 2 * step, 2 * step, 1),
         Math::Vector(2, 2, 2, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        R::MeshContainer* part = Container("body", {MeshOf("m", {}, c.typeClass)}, c.comp);
        if (c.modelBox) {
            // Set before Make, because the tag works out its scale while the instance is built;
            // the check on positionScale below runs before any draw.
            part->modelBox.min = Math::Vector(0, 0, 0, 0);
            part->modelBox.max = Math::Vector(4, 4, 4, 0);
        }
        Make({part}, false);
        R::MeshDrawTag* t = Tag(0, 0);
        // The step is about 3.05e-5, so the tolerance has to be far smaller than that to tell the
        // cases apart.
        EXPECT_NEAR(c.scale.x, t->positionScale[0], 1e-9f);
        EXPECT_EQ(c.scale.w, t->positionScale[3]);
        probe::clearJournal();
        t->Draw();
        const auto regs = Registers();
        ExpectRow(regs, 169, c.scale);
        ExpectRow(regs, 170, c.offset);
    }
}

TEST_F(Tags, CollectorFindsEnvelopeJointsAndReportsAbsentOnes) {
    // The unknown "elbow" sits between two joints that exist, which shows that a missing joint
    // keeps its slot and does not shift the ones behind it.
    R::MeshContainer* part = Container("body", {MeshOf("s", {"sk", "elbow", "muki"}), MeshOf("r")});
    R::DrawableObject* d = Make({part}, true);
    d->SetMatrix(Translation(1, 2, 3));
    d->UpdateSkeleton();
    R::ModelInstanceNode* instance = d->GetInstance(0);
    EXPECT_EQ(2u, instance->GetMeshInfoCount());
    // A rigid mesh has no collector, and an index past the last mesh gives null as well.
    EXPECT_EQ(nullptr, instance->GetSkinMatrices(1));  // rigid
    EXPECT_EQ(nullptr, instance->GetSkinMatrices(2));
    const R::MatrixCollector* c = instance->GetSkinMatrices(0);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(3, c->GetCount());
    const SG::Skeleton* s = d->GetSkeleton()->GetSkeleton();
    // The slots follow the envelopes and not the skeleton: slot 2 holds record 2 because "muki" is
    // the third envelope. The missing joint leaves a null matrix and the index -1.
    EXPECT_EQ(s->GetMatrixRecord(1), c->GetMatrices()[0]);
    EXPECT_EQ(nullptr, c->GetMatrices()[1]);
    EXPECT_EQ(s->GetMatrixRecord(2), c->GetMatrices()[2]);
    EXPECT_EQ(1, c->GetJointIndices()[0]);
    EXPECT_EQ(-1, c->GetJointIndices()[1]);
    EXPECT_EQ(2, c->GetJointIndices()[2]);
    EXPECT_EQ(s->GetMatrixRecord(0), c->GetFirstJoint());
    const auto reports = std::count_if(gLog.begin(), gLog.end(), [](const std::string& t) {
        return t.find("スキニング用のマトリクスが見つかりません[elbow]") != std::string::npos;
    });
    // One missing joint makes one report, even though the skeleton is updated after the instance
    // has been built.
    EXPECT_EQ(1, reports);
    // The whole line is compared, with path, line number and function name, so a change to any
    // part of that text breaks this test.
    EXPECT_NE(gLog.end(), std::find(gLog.begin(), gLog.end(),
                                    "dw/Kiva/Engine/Dw/Renderer/MatrixCollector(118): "
                                    "[Varn::Kiva::Engine::Dw::Renderer::MatrixCollector::Initialize]"
                                    "スキニング用のマトリクスが見つかりません[elbow]\n"));

    // Entries 0 and 2 go to 21-23 and 27-29 as rows 0-2 of the skinning matrix; 24-26 stay.
    probe::clearJournal();
    Tag(0, 0)->Draw();
    const auto regs = Registers();
    for (int r = 0; r < 3; ++r) {
        // Entry i starts at register 21 + 3 * i, so entry 2 starts at 27. The empty entry 1 is
        // skipped and its registers 24 to 26 keep what they had.
        ExpectRow(regs, 21 + r, s->GetMatrixRecord(1)->skinning[r]);
        ExpectRow(regs, 27 + r, s->GetMatrixRecord(2)->skinning[r]);
        EXPECT_EQ(0, Writes(24 + r));
    }
    EXPECT_EQ(c, context_->skinCollector);
}

TEST_F(Tags, AMeshWithoutEnvelopesOrSkeletonLeavesTheCollectorEmpty) {
    R::MatrixCollector empty;
    fixtures::MeshDescription none = MeshOf("r");
    R::MeshContainer* part = Container("body", {none, MeshOf("s", {"sk"})});
    R::DrawableObject* d = Make({part}, false);
    // Initialized by hand with the rigid mesh: no envelopes means no arrays at all, and the root
    // matrix still has 1 as the w of its last row.
    empty.Initialize(part->meshes[0], d);
    EXPECT_EQ(0, empty.GetCount());
    EXPECT_EQ(nullptr, empty.GetMatrices());
    EXPECT_EQ(nullptr, empty.GetJointIndices());
    Math::Vector row = empty.GetRootMatrix()[3];
    EXPECT_EQ(1.0f, row.w);

    // No skeleton: entries exist, all empty, nothing reported, nothing uploaded.
    const R::MatrixCollector* c = d->GetInstance(0)->GetSkinMatrices(1);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1, c->GetCount());
    EXPECT_EQ(nullptr, c->GetMatrices()[0]);
    EXPECT_EQ(nullptr, c->GetSkeleton());
    EXPECT_TRUE(std::none_of(gLog.begin(), gLog.end(), [](const std::string& t) { return t.find("[sk]") != std::string::npos; }));
    probe::clearJournal();
    Tag(0, 1)->Draw();
    // With no matrix to send, the first palette register is not written.
    EXPECT_EQ(0, Writes(21));
}

TEST_F(Tags, APaletteStopsAt48MatricesWithAReport) {
    // Repeating one existing joint gives 60 envelopes with valid matrices, so it is the limit and
    // not a missing joint that shortens the upload.
    std::vector<std::string> joints(60, "sk");
    R::DrawableObject* d = Make({Container("body", {MeshOf("big", joints)})}, true);
    d->UpdateSkeleton();
    EXPECT_EQ(1, std::count_if(gLog.begin(), gLog.end(), [](const std::string& t) {
                  return t.find("'big'") != std::string::npos && t.find("60") != std::string::npos;
              }));
    // The collector keeps all 60 entries; the limit applies to what is uploaded, not to what is
    // collected.
    ASSERT_EQ(60, d->GetInstance(0)->GetSkinMatrices(0)->GetCount());
    probe::clearJournal();
    Tag(0, 0)->Draw();
    // 48 matrices of three registers take 144 registers, 21 to 164. Matrix 47 starts at 21 + 141 =
    // 162.
    EXPECT_EQ(1, Writes(164));  // the last row of matrix 47
    // The registers behind the palette belong to other constants, such as the direction values
    // from 166 on, and a longer palette would overwrite them. 169 and 170 are left out because the
    // draw itself sets the position decoding there.
    for (std::uint32_t r = 165; r < 256; ++r)
        if (r != 169 && r != 170) {
            EXPECT_EQ(0, Writes(r)) << r;
        }
}

TEST_F(Tags, DirectionConstants) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, true);
    d->SetMatrix(Translation(5, 6, 7));
    d->UpdateSkeleton();
    // A NaN in the w of the origin selects the position of the "trans" joint in place of the
    // origin given.
    const float nan = std::nanf("");
    const float pi = 3.14159265358979f;
    const struct {
        const char* name;
        float phase;
        R::Float4 origin;
        Math::Vector expected;
    } cases[] = {
        {"phase 0", 0.0f, {{1, 2, 3, 0}}, Math::Vector(1, 2, 3, 2 * pi)},
        {"phase 0.5", 0.5f, {{1, 2, 3, 0}}, Math::Vector(1, 2, 3, pi)},
        {"sixtieths", 0.99f, {{1, 2, 3, 0}}, Math::Vector(1, 2, 3, 0)},
        {"NaN origin takes trans", 0.5f, {{0, 0, 0, nan}}, Math::Vector(5, 6, 7, pi)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context_->timePhase = c.phase;
        context_->directionOrigin = c.origin;
        context_->directionVector = R::Float4{{0.5f, 1.5f, 2.5f, 3.5f}};
        probe::clearJournal();
        // Called directly because the material of this test lacks the direction flag, and a normal
        // draw would skip these constants.
        Tag(0, 0)->ApplyDirectionConstants();
        const auto regs = Registers();
        ExpectRow(regs, 167, c.expected);
        ExpectRow(regs, 166, Math::Vector(0.5f, 1.5f, 2.5f, 3.5f));
        // Registers 172 to 175 hold the matrix of "muki". The drawable stands at (5, 6, 7) and the
        // joint is two units along x, which gives x = 7 in the last row.
        ExpectRow(regs, 175, Math::Vector(7, 6, 7, 1));  // "muki", two units along x
        ExpectRow(regs, 172, Math::Vector(1, 0, 0, 0));
    }
    // Without the direction flag a draw leaves them alone.
    probe::clearJournal();
    Tag(0, 0)->Draw();
    EXPECT_EQ(0, Writes(167));
}

TEST_F(Tags, MaterialBindingTakesKindLayerGroupAndSortKey) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, false);
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    ASSERT_NE(nullptr, mi->GetMaterial());
    // The test writes into the material's own parameter block: bytes 0 and 1 are the flag word,
    // byte 2 the layer and byte 3 the colour group.
    std::uint8_t* block = mi->GetMaterial()->GetParameters();
    ASSERT_GE(mi->GetMaterial()->GetParameterSize(), 4u);
    const struct {
        std::uint16_t flags;
        std::uint8_t layer, group;
        std::int32_t kind, expectedLayer;
    } cases[] = {
        {0x0000, 255, 255, R::DrawTag::kOpaque, -1},
        {0x0401, 3, 2, R::DrawTag::kTranslucent, 3},
        {0x0C00, 0, 7, R::DrawTag::kList2, 0},
        {0x0400, 255, 0, R::DrawTag::kList1, -1},
    };
    for (const auto& c : cases) {
        std::memcpy(block, &c.flags, 2);
        block[2] = c.layer;
        block[3] = c.group;
        R::MeshDrawTag* t = Tag(0, 0);
        // Binding the same instance again is enough for the tag to read the changed bytes.
        t->SetMaterial(mi);
        EXPECT_EQ(c.kind, t->kind) << c.flags;
        EXPECT_EQ(c.expectedLayer, t->layer) << c.flags;
        EXPECT_EQ(c.group, t->colourGroup) << c.flags;
        // For a part flag of 0, bit 8 is combined with the serial number in the key.
        EXPECT_EQ(std::int32_t(mi->GetMaterial()->GetSerialNumber() | 256u), t->sortKey);  // part flag 0
    }
}

// The material flag word decides the pre-pass (0x10 set, 0x400 clear) and, through the
// material instance the binding search stopped at, the drawable's culling flag 0x80000 (0x4000).
TEST_F(Tags, MaterialFlagsChooseThePrepassAndTheCullingFlag) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("any"), MeshOf("other")})}, false);
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    ASSERT_NE(nullptr, mi->GetMaterial());
    std::uint8_t* block = mi->GetMaterial()->GetParameters();
    // The cases with both 0x10 and 0x400, 0x0410 and 0xFFFF, get no pre-pass. The culling flag
    // follows 0x4000 alone: 0xFFFF sets it even though the pre-pass is off.
    const struct {
        std::uint16_t flags;
        bool prepass;
        bool cullingFlag;
    } cases[] = {
        {0x0000, false, false}, {0x0010, true, false}, {0x0410, false, false}, {0x0400, false, false},
        {0x4000, false, true},  {0x4010, true, true},  {0x0011, true, false},  {0xFFFF, false, true},
    };
    R::ModelInstanceNode* instance = d->GetInstance(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::memcpy(block, &c.flags, 2);
        // The drawable is shared by all cases, so the flag is cleared here; if it is set
        // afterwards, this case has set it.
        d->flags &= ~0x80000u;
        // Emptied first, so that a null material after the binding shows that the name search
        // found nothing for this tag.
        Tag(0, 1)->SetMaterial(nullptr);
        // "any" binds by name; "other" matches nothing, and the list's last instance decides.
        instance->BindMaterials(d);
        EXPECT_EQ(mi, Tag(0, 0)->material);
        EXPECT_EQ(nullptr, Tag(0, 1)->material);
        EXPECT_EQ(c.cullingFlag, (d->flags & 0x80000u) != 0);
        Tag(0, 1)->SetMaterial(mi);  // both tags bound: each draws in the pre-pass or neither
        probe::clearJournal();
        RI::BeginScene();
        d->DrawPrepass();
        RI::EndScene();
        const auto journal = probe::journal();
        // Both tags use the same material, so the pre-pass draws both meshes or none.
        EXPECT_EQ(c.prepass ? 2 : 0, std::count_if(journal.begin(), journal.end(), [](const probe::Entry& e) {
                      return e.op == probe::Op::DrawIndexed;
                  }));
    }
}

// A constant strength per channel.
class FlatCurve final : public ::Varn::Kiva::Engine::Dw::Animation::ICurve {
public:
    explicit FlatCurve(float value) : ICurve("flat"), value_(value) {}
    const char* GetName() const override { return name_; }
    int GetKind() const override { return 0; }
    // The time is ignored, so the strengths expected in the wind test do not depend on the time
    // passed to Update.
    float Evaluate(float) const override { return value_; }
    void Rebind(const char*, const unsigned char*&, const unsigned char*) override {}

private:
    float value_;
};

TEST_F(Tags, WindConstantsInModelSpace) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, false);
    Math::Matrix44 scale;
    scale.makeScaling(Math::Vector(2, 2, 2, 1));
    d->SetMatrix(scale);
    // The wind step is called on its own below and not as part of Draw, so the tag's link and
    // matrix have to be applied here first.
    Tag(0, 0)->ApplySkinSourceAndLink();

    // No wind, then a wind without a power set: all four registers zero.
    R::WindParameter wind;
    // The list holds a null pointer and a wind, and the cast gives both elements one type so that
    // the loop can deduce it.
    for (R::WindParameter* w : {static_cast<R::WindParameter*>(nullptr), &wind}) {
        context_->currentWind = w;
        probe::clearJournal();
        Tag(0, 0)->ApplyWind();
        const auto regs = Registers();
        for (std::uint32_t r = 176; r < 180; ++r) ExpectRow(regs, r, Math::Vector(0, 0, 0, 0));
    }

    FlatCurve c0(0.25f), c1(0.5f), c2(0.75f);
    auto* set = new (Engine::Memory::MakeTag("Test")) R::MultiCurvePowerSet(0, 1000.0f);
    set->SetCurve(0, &c0);
    set->SetCurve(1, &c1);
    set->SetCurve(2, &c2);
    // Each channel gets its own axis and its own strength, so swapped channels would show in the
    // registers.
    set->SetDirection(0, Math::Vector(0, 0, 1, 0));
    set->SetDirection(1, Math::Vector(1, 0, 0, 0));
    set->SetDirection(2, Math::Vector(0, 1, 0, 0));
    wind.AddPowerSet(set);
    wind.SetDirection(Math::Vector(0, 0, 1, 0));
    wind.Update(1.0f);
    context_->currentWind = &wind;
    probe::clearJournal();
    Tag(0, 0)->ApplyWind();
    const auto regs = Registers();
    // The world scale of 2 is taken out of the rows.
    ExpectRow(regs, 176, Math::Vector(0, 0, 0.5f, 0));
    ExpectRow(regs, 177, Math::Vector(0.5f, 0, 0, 0));
    ExpectRow(regs, 178, Math::Vector(0, 0.5f, 0, 0));
    ExpectRow(regs, 179, Math::Vector(0.25f, 0.5f, 0.75f, 0));

    // Without the wind flag a draw leaves them alone.
    probe::clearJournal();
    Tag(0, 0)->Draw();
    EXPECT_EQ(0, Writes(176));
    EXPECT_EQ(0, Writes(179));
    // The wind is a local of this test, so the context must not keep a pointer to it.
    context_->currentWind = nullptr;
}

}  // namespace

namespace {

// Sets the material's flag word and, when it has a marked sampler, that record's baked-map
// index and mode bytes.
void SetMaterialBytes(R::MaterialInstanceNode* mi, std::uint16_t flags, std::int8_t bakedIndex = -1,
                      std::int8_t bakedMode = 0) {
    R::Material* m = mi->GetMaterial();
    // Without a material the helper stops here, before the block is touched. The calling test goes
    // on, since a fatal check only leaves the function it is in.
    ASSERT_NE(nullptr, m);
    std::memcpy(m->GetParameters(), &flags, 2);
    // The finder returns a pointer to const, but the record lies in the material's own block, so
    // writing through it changes what the next SelectShaders reads. An index of -1 is stored as
    // 0xFF and stands for no baked map in the cases below.
    if (const std::uint8_t* record = m->GetParameterBlock().FindMarkedSampler()) {
        const_cast<std::uint8_t*>(record)[14] = std::uint8_t(bakedIndex);
        const_cast<std::uint8_t*>(record)[15] = std::uint8_t(bakedMode);
    }
}

// The device shaders bound at each indexed draw, in order.
struct DrawShaders {
    const void* vertex;
    const void* pixel;
};
// The journal is cleared with the device shaders of the moment remembered, since a draw
// sets a shader only when it changes.
DrawShaders gAtClear{};
void ClearJournal() {
    // Either shader can be unset, and then null is remembered for it.
    const RI::VertexShader* v = RI::GetCurrentVertexShader();
    const RI::PixelShader* p = RI::GetCurrentPixelShader();
    gAtClear = {v ? v->shader : nullptr, p ? p->shader : nullptr};
    probe::clearJournal();
}
std::vector<DrawShaders> ShadersAtDraws() {
    std::vector<DrawShaders> out;
    // Starts from the shaders that were bound when the journal was cleared. A draw that finds its
    // shaders already set leaves no entry for them, and without this start value it would seem to
    // have none.
    const void* vertex = gAtClear.vertex;
    const void* pixel = gAtClear.pixel;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::SetVertexShader) vertex = e.object;
        if (e.op == probe::Op::SetPixelShader) pixel = e.object;
        if (e.op == probe::Op::DrawIndexed) out.push_back({vertex, pixel});
    }
    return out;
}

// Goes from the renderer's shader to the device object, with null if a step is missing. Two
// missing shaders would compare equal, so a test has to check that the one it expects exists.
const void* DeviceShader(const R::VertexShader* s) { return s && s->shader ? s->shader->shader : nullptr; }
const void* DeviceShader(const R::PixelShader* s) { return s && s->shader ? s->shader->shader : nullptr; }

}  // namespace

TEST(TagPermutations, IdsByPassAndMeshKindStayInsideTheTables) {
    // The ids of pass 1 are those of pass 0 plus 19. Rigid meshes start at 0, wind at 5 and
    // skinned ones at 10, and a baked map adds 1 + mode: wind with mode 3 is 5 + 4 = 9, skinned
    // with mode 2 in pass 1 is 19 + 10 + 3 = 32. The batched ids are 15 and 16, the direction ids
    // 17 and 18.
    const struct {
        std::int32_t pass;
        bool skinned, wind, direction, batched, baked;
        std::int32_t mode, id;
    } cases[] = {
        {0, false, false, false, false, false, 0, 0},
        {0, false, true, false, false, false, 0, 5},
        {0, true, false, false, false, false, 0, 10},
        {0, false, false, false, false, true, 0, 1},
        {0, false, true, false, false, true, 3, 9},
        {1, true, false, false, false, true, 2, 32},
        {1, false, false, false, false, false, 0, 19},
        // Skinned with wind: the skinned entries.
        {0, true, true, false, false, false, 0, 10},
        {1, true, true, false, false, true, 1, 31},
        // A mode byte past 3, or negative, stays in its block of five as "no map".
        {0, false, false, false, false, true, 4, 0},
        {0, true, false, false, false, true, -1, 10},
        {0, false, false, false, true, false, 0, 15},
        {0, false, true, false, true, false, 0, 16},
        {1, false, true, false, true, false, 0, 35},
        {0, false, false, true, false, false, 0, 17},
        {0, true, true, true, false, false, 0, 18},
        {1, true, false, true, false, false, 0, 37},
        {1, false, false, true, true, false, 0, 34},  // batched wins over direction
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, R::MeshDrawTag::PermutationId(c.pass, c.skinned, c.wind, c.direction, c.batched, c.baked, c.mode))
            << c.pass << c.skinned << c.wind << c.direction << c.batched << c.baked << " mode " << c.mode;
    // Runs all 64 combinations of the pass and the five flags with the modes -2 to 6. The largest
    // allowed id is 37, which is 18 + 19, so an odd mode byte must not lead outside the tables.
    for (int bits = 0; bits < 64; ++bits)
        for (std::int32_t mode = -2; mode < 7; ++mode) {
            const std::int32_t id = R::MeshDrawTag::PermutationId(bits & 1, bits & 2, bits & 4, bits & 8, bits & 16, bits & 32, mode);
            EXPECT_TRUE(id >= 0 && id <= 37) << bits << " " << mode;
        }
}

// The same fixture with a draw manager, so that real transform, shadow and depth shaders exist.
// Every material made here has one marked sampler whose baked-map bytes a test can change, and
// each test runs inside an open scene.
class TagShaders : public Tags {
protected:
    TagShaders() { withManager_ = true; }
    void SetUp() override {
        fixtures::Parameter light;
        light.kind = 2;
        light.flags = 0x40;  // the baked-light map
        light.name = "bakedLightMap";
        samplers_ = {light};
        Tags::SetUp();
        // The context belongs to the manager that the base setup has just created, so the callback
        // can be read only after it.
        savedCallback_ = context_->secondPassCallback;
        gCalls.clear();
        RI::BeginScene();
    }
    void TearDown() override {
        RI::EndScene();
        // Done before the base TearDown, which deletes the manager and sets context_ to null.
        context_->secondPassCallback = savedCallback_;
        Tags::TearDown();
    }
    // The callback is a plain function pointer, so this function and the list it fills are static.
    // The list is emptied in SetUp and again before each case that counts calls.
    static void Callback(bool after) { gCalls.push_back(after); }
    static std::vector<bool> gCalls;
    void (*savedCallback_)(bool) = nullptr;
};
std::vector<bool> TagShaders::gCalls;

TEST_F(TagShaders, TransformShadersFollowTheMeshAndMaterial) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("skin", {"sk"}), MeshOf("rigid")})}, true);
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    R::TransformShader* ts = R::GetTransformShader();
    ASSERT_NE(nullptr, ts);
    const struct {
        std::uint16_t flags;
        std::int8_t index, mode;
        // Each pair is the colour pass and then the shadow pass, 19 higher. In the second case the
        // rigid mesh gets 5 + 1 + 1 = 7 for wind with map mode 1, and the skinned one 10 + 1 + 1 =
        // 12. With the direction flag the baked index of 0 changes nothing.
        std::int32_t skinned[2], rigid[2];
    } cases[] = {
        {0x0000, -1, 0, {10, 29}, {0, 19}},
        {0x0040, 2, 1, {12, 31}, {7, 26}},  // wind, map mode 1; skinned meshes drop the wind
        {0x8000, 0, 0, {18, 37}, {17, 36}},
    };
    for (const auto& c : cases) {
        SetMaterialBytes(mi, c.flags, c.index, c.mode);
        for (std::uint32_t t = 0; t < 2; ++t) {
            R::MeshDrawTag* tag = Tag(0, t);
            // The permutation is stored in the tag, so it has to be chosen again after the
            // material's bytes have changed.
            tag->SelectShaders();
            const std::int32_t* want = t == 0 ? c.skinned : c.rigid;
            EXPECT_EQ(want[0], tag->permutation[0]) << c.flags << " tag " << t;
            EXPECT_EQ(want[1], tag->permutation[1]) << c.flags << " tag " << t;
            EXPECT_EQ(ts->GetShader(want[0]), tag->colourPassShader);
            EXPECT_EQ(ts->GetShader(want[1]), tag->shadowPassShader);
            EXPECT_NE(nullptr, tag->colourPassShader);
        }
    }
}

TEST_F(TagShaders, TheColourPassDrawsWithTheMaterialsShaders) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, false);
    const R::MaterialShaderList* list = d->GetMaterialInstance(0)->GetMaterial()->GetShaderList();
    ASSERT_NE(nullptr, list);
    // The expected shaders are the first of each set in the material's list. The check that they
    // are not null keeps the comparison of device shaders from passing on two nulls.
    const R::VertexShader* vertex = list->vertexPairs.empty() ? nullptr : static_cast<const R::VertexShader*>(list->vertexPairs[0].set->Front());
    const R::PixelShader* pixel = list->pixelPairs.empty() ? nullptr : static_cast<const R::PixelShader*>(list->pixelPairs[0].set->Front());
    ASSERT_NE(nullptr, vertex);
    ASSERT_NE(nullptr, pixel);
    ClearJournal();
    Tag(0, 0)->Draw();
    const std::vector<DrawShaders> draws = ShadersAtDraws();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(DeviceShader(vertex), draws[0].vertex);
    EXPECT_EQ(DeviceShader(pixel), draws[0].pixel);
    EXPECT_EQ(vertex, context_->tagState.vertexShader);
    EXPECT_EQ(pixel, context_->tagState.pixelShader);

    // Drawn again with the same shaders: nothing is set on the device twice and the
    // material's cull state is not sent again; other shaders (an override wins over the
    // material) make the material's states go again.
    const auto cullSets = [] {
        // Counts the writes of render state 22, the cull state, as a sign that the material's
        // states were sent.
        int n = 0;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetRenderState && e.index == 22) ++n;
        return n;
    };
    ClearJournal();
    Tag(0, 0)->Draw();
    for (const probe::Entry& e : probe::journal())
        EXPECT_TRUE(e.op != probe::Op::SetVertexShader && e.op != probe::Op::SetPixelShader);
    EXPECT_EQ(0, cullSets());
    // Any pixel shader that differs from the material's would do; a member of the depth family is
    // at hand because the manager has created it.
    R::PixelShader* other = R::GetDepthShader()->shaders[3];
    context_->overridePixelShader = other;
    ClearJournal();
    Tag(0, 0)->Draw();
    EXPECT_EQ(1, cullSets());
    EXPECT_EQ(DeviceShader(other), ShadersAtDraws().back().pixel);
    // The override lives in the context and would otherwise apply to later draws as well.
    context_->overridePixelShader = nullptr;
}

TEST_F(TagShaders, ShadowDrawsTakeTheShadowShadersAndDepthValue) {
    R::MeshContainer* part = Container("body", {MeshOf("m")});
    // Set before Make, so the instance is built from a part that already has the flag.
    part->partFlag = 1;
    R::DrawableObject* d = Make({part}, false);
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    R::ModelInstanceNode* instance = d->GetInstance(0);
    context_->shadowDepthSlope = 2.0f;
    context_->shadowDepthBias = R::Float4{{10, 20, 30, 40}};
    context_->shadowDepthRange[0] = 4.0f;
    context_->shadowDepthRange[1] = 8.0f;
    context_->cascadeIndex = 1;
    const struct {
        std::uint16_t flags;
        std::int8_t index;
        float alpha, offset;
        std::int32_t member;
        float depth;
    } cases[] = {
        {0x0000, -1, 1.0f, 3.0f, 1, (2 * 3 + 40) / 8.0f},   // part flag: bias c + 2
        {0x0004, -1, 1.0f, -1.0f, 3, 40 / 8.0f},            // cut-out; no negative offset
        {0x2002, 0, 1.0f, 0.0f, 15, 40 / 8.0f},             // bit 13, alpha test, baked
        {0x0000, -1, 0.5f, 0.0f, 3, 40 / 8.0f},             // a faded instance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        SetMaterialBytes(mi, c.flags, c.index);
        R::MeshDrawTag* tag = Tag(0, 0);
        // Needed after the bytes change, because the baked index and the flags take part in the
        // choice. Alpha and depth offset are set on the instance and are read when it draws.
        tag->SelectShaders();
        instance->alpha = c.alpha;
        instance->shadowDepthOffset = c.offset;
        ClearJournal();
        instance->DrawShadow();
        EXPECT_FLOAT_EQ(c.depth, context_->shadowDepthValue);
        R::PixelShader* want = R::GetShadowMapShader()->shaders[c.member];
        EXPECT_EQ(want, context_->overridePixelShader) << "the overrides stay for the pass";
        EXPECT_EQ(tag->shadowPassShader, context_->overrideVertexShader);
        const std::vector<DrawShaders> draws = ShadersAtDraws();
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(DeviceShader(tag->shadowPassShader), draws[0].vertex);
        EXPECT_EQ(DeviceShader(want), draws[0].pixel);
    }
}

TEST_F(TagShaders, PrepassTakesTheDepthFamily) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, false);
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    const struct {
        std::uint16_t flags;
        std::int8_t index;
        float drawableAlpha;
        std::int32_t member;
    } cases[] = {
        {0x0000, -1, 1.0f, 0}, {0x0004, -1, 1.0f, 1}, {0x0002, 0, 1.0f, 6}, {0x0000, -1, 0.5f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        SetMaterialBytes(mi, c.flags, c.index);
        // The fade comes from the drawable's colour here, while the shadow test uses the alpha of
        // the instance. It is written in every case, so the 0.5 does not carry over.
        d->colour[3] = c.drawableAlpha;
        R::MeshDrawTag* tag = Tag(0, 0);
        tag->SelectShaders();
        ClearJournal();
        tag->DrawPrepass();
        EXPECT_EQ(R::GetDepthShader()->shaders[c.member], context_->overridePixelShader);
        // The pre-pass pairs the depth pixel shader with the vertex shader of the colour pass.
        EXPECT_EQ(tag->colourPassShader, context_->overrideVertexShader);
        ASSERT_EQ(1u, ShadersAtDraws().size());
        EXPECT_EQ(DeviceShader(R::GetDepthShader()->shaders[c.member]), ShadersAtDraws()[0].pixel);
    }
}

TEST_F(TagShaders, TranslucentTagsWithBit13DrawASecondDepthOnlyTime) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, false);
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    R::DrawTagQueue* queue = R::GetDrawTagQueue();
    ASSERT_NE(nullptr, queue);
    context_->secondPassCallback = &TagShaders::Callback;
    const struct {
        std::uint16_t flags;
        std::uint32_t passWord;
        std::int8_t index;
        std::size_t draws;
        std::int32_t member;
    } cases[] = {
        {0x2001, 255, -1, 2, 1},
        {0x2003, 0xFFF, 0, 2, 7},  // before any pass; alpha test and baked
        {0x0001, 255, -1, 1, 0},   // no bit 13
        {0x2001, 0x800, -1, 1, 0},  // an opaque pass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        SetMaterialBytes(mi, c.flags, c.index);
        R::MeshDrawTag* tag = Tag(0, 0);
        tag->SelectShaders();
        queue->passWord = c.passWord;
        gCalls.clear();
        // Blending is turned on before the journal is cleared, so switching it off for the second
        // draw is a real change and leaves an entry.
        RI::SetAlphaBlendEnable(true);
        ClearJournal();
        context_->drawCount = 0;
        tag->Draw();
        const std::vector<DrawShaders> draws = ShadersAtDraws();
        ASSERT_EQ(c.draws, draws.size());
        // The two device draws count as one draw of the tag, and the overrides used for the second
        // are gone afterwards.
        EXPECT_EQ(1, context_->drawCount);
        EXPECT_EQ(nullptr, context_->overrideVertexShader);
        EXPECT_EQ(nullptr, context_->overridePixelShader);
        if (c.draws == 1) {
            EXPECT_TRUE(gCalls.empty());
            continue;
        }
        // The second draw keeps the vertex shader of the tag's colour pass and changes the pixel
        // shader alone.
        EXPECT_EQ(DeviceShader(tag->colourPassShader), draws[1].vertex);
        EXPECT_EQ(DeviceShader(R::GetDepthShader()->shaders[c.member]), draws[1].pixel);
        // The callback runs twice in this order, with false first and then true.
        EXPECT_EQ((std::vector<bool>{false, true}), gCalls);
        // Blending and alpha test go off between the two draws.
        const auto journal = probe::journal();
        auto first = std::find_if(journal.begin(), journal.end(), [](const probe::Entry& e) { return e.op == probe::Op::DrawIndexed; });
        // The search starts at the first indexed draw, so a state set up before it does not count.
        // State 27 written with 0 is blending being turned off.
        bool blendOff = false;
        for (auto it = first; it != journal.end(); ++it)
            if (it->op == probe::Op::SetRenderState && it->index == 27 && it->value == 0) blendOff = true;
        EXPECT_TRUE(blendOff);
    }
    // Back to the value for "before any pass", since the queue is shared and is not made by this
    // test.
    queue->passWord = 0xFFF;
}

TEST_F(Tags, InstanceAttributesMakeOneMaterialAnimationAndAnswerFalse) {
    R::DrawableObject* d = Make({Container("body", {MeshOf("m")})}, false);
    R::ModelInstanceNode* instance = d->GetInstance(0);
    EXPECT_EQ(nullptr, instance->GetMaterialAnimation());
    // The first attribute creates the instance's animation container, which did not exist until
    // now. The call answers false although the value is stored.
    EXPECT_FALSE(instance->SetAttribute("glowR", 1.0f));
    const R::MaterialAnimationContainer* animation = instance->GetMaterialAnimation();
    ASSERT_NE(nullptr, animation);
    EXPECT_FALSE(instance->SetAttribute("glowG", 2.0f));
    // The second attribute goes into the same container and the same entry, and does not start
    // another.
    EXPECT_EQ(animation, instance->GetMaterialAnimation());
    ASSERT_EQ(1u, animation->GetEntries().size());
    // One marker per channel: "glowR" and "glowG" have been set, and the other two have not.
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0}),
              std::vector<int>(animation->GetEntries()[0].set, animation->GetEntries()[0].set + 4));
    // The drawable's material instance came with its own animation and texture instances.
    EXPECT_NE(nullptr, d->GetMaterialInstance(0)->GetAnimation());
    EXPECT_NE(nullptr, d->GetMaterialInstance(0)->GetTextures());
}
