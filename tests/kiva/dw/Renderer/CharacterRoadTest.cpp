// A character model from resource trees to the device: the arena size estimate, creation
// inside an arena of that size, the joint lights and light groups, sub-stream overrides, and
// one frame's colour, shadow and pre-pass draws read back from the stand-in's journal.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/DynamicGeometryManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/ElementIdWriter.h>
#include <writers/LitModelWriter.h>
#include <writers/MaterialWriter.h>
#include <writers/ModelWriter.h>
#include <writers/SkeletonWriter.h>
#include <writers/StreamWriter.h>
#include <writers/TextureDataWriter.h>
#include "ResourcePackageWriter.h"

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Engine = ::Varn::Kiva::Engine;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;
using fixtures::Stream;
using litmodel::Light;
using litmodel::LightSet;
using litmodel::MeshSpec;
using litmodel::Mins;
using litmodel::MinsChunk;
using litmodel::ModelBytes;
using litmodel::Part;
using litmodel::Positions;

// Holds the engine's messages for the test that is running. It sits at namespace scope because the
// engine's log callback is a plain function with no context argument. The fixture empties it in
// SetUp, and a test that builds several drawables empties it per case.
std::vector<std::string> gLog;
// The text is copied into a std::string, so the pointer the engine passes need not outlive the
// call.
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}
// Counts messages that contain the text, not occurrences of it: a message with the text twice
// still counts once. Zero therefore means the engine never reported it since the log was last
// cleared.
int Logged(const char* part) {
    return int(std::count_if(gLog.begin(), gLog.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
}

Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// The offset ends up in row 3, which is why the tests read positions as world[3] and m[3].
Math::Matrix44 Translation(float x, float y, float z) {
    Math::Matrix44 m;
    Math::Matrix44::makeTranslation(m, Math::Vector(x, y, z, 1));
    return m;
}

// "trans", "sk", "muki", "sh_ref_point", then two light joints naming light 0 and one
// naming light 3 (past a model with fewer lights).
skltest::Skeleton Bones(int extra = 0) {
    // Chain makes 7 + extra joints, and just the first seven are renamed here. Tests use these
    // positions as joint indices: "sk" is 1, "sh_ref_point" is 3 and "lamp_a" is 4, so the names
    // must keep this order.
    skltest::Skeleton s = skltest::Chain(7 + extra);
    const char* names[] = {"trans", "sk", "muki", "sh_ref_point", "lamp_a", "lamp_b", "lamp_far"};
    for (int i = 0; i < 7; ++i) s.nodes[std::size_t(i)].name = names[i];
    for (int i = 4; i < 7; ++i) s.nodes[std::size_t(i)].type = "LightNode";
    // With the character's single light, number 3 is out of range and gives no light. The test
    // with four model lights is where this joint's number becomes usable.
    s.nodes[6].value = 3;
    return s;
}

// Register values as they stood at each indexed draw.
using Registers = std::map<std::uint32_t, std::array<float, 4>>;
// Replays the journal from its start and keeps the constants as running state, so a draw that sets
// nothing new still shows what earlier draws left. Registers written before the journal was last
// cleared are missing from the maps altogether, not zero.
std::vector<Registers> RegistersAtDraws() {
    std::vector<Registers> out;
    Registers now;
    for (const probe::Entry& e : probe::journal()) {
        // One journal entry can cover a run of registers: an entry with index 21 and 36 floats
        // fills registers 21 to 29, four floats to a register.
        if (e.op == probe::Op::SetVertexShaderConstant)
            for (std::size_t r = 0; r * 4 < e.floats.size(); ++r)
                now[e.index + std::uint32_t(r)] = {e.floats[4 * r], e.floats[4 * r + 1], e.floats[4 * r + 2], e.floats[4 * r + 3]};
        // The whole map is copied, so constants set for a later draw cannot change an earlier
        // snapshot. The size of the result is also the number of indexed draws, and several tests
        // use it just for that.
        if (e.op == probe::Op::DrawIndexed) out.push_back(now);
    }
    return out;
}

// The asserts here return from this helper alone and the calling test carries on, so the trace
// with the register number is what tells one failed row from another.
void ExpectRow(const Registers& regs, std::uint32_t reg, const Math::Vector& v) {
    SCOPED_TRACE("register " + std::to_string(reg));
    const auto it = regs.find(reg);
    // A lookup with find makes a register that was never written fail as absent, where a default
    // entry would pass for a row of zeros.
    ASSERT_NE(regs.end(), it);
    EXPECT_NEAR(v.x, it->second[0], 1e-5f);
    EXPECT_NEAR(v.y, it->second[1], 1e-5f);
    EXPECT_NEAR(v.z, it->second[2], 1e-5f);
    EXPECT_NEAR(v.w, it->second[3], 1e-5f);
}

// Owns everything a drawable leans on: resource bytes, the handles over them, the nodes over the
// handles, the tree root and the arena block. Tests fill the tree with the Add functions, call one
// of the Create functions, then Frame before reading joints or drawing. TearDown lets go in the
// opposite direction, drawable first.
class Road : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The previous callback is saved before it is replaced, and TearDown puts it back so that
        // later tests in the same process do not log into this one's list.
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        // The fixed memory context has to exist before a test opens an arena. It is made ahead of
        // the draw manager and destroyed after it.
        R::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        // The draw manager brings the shader factory, the transform shader, the depth
        // families, the draw context and the tag queue.
        manager_ = new (Engine::Memory::MakeTag("Test")) R::DrawManager();
        context_ = &manager_->Context();
        context_->passMask = 0x3;
        context_->passValue = 0x1;
        Math::Matrix44 wide;
        wide.setIdentity();
        // Shrinking the three axes makes the view volume very wide: a point 5 units to the side
        // comes out at 0.005, and it takes 1000 units to reach 1. The small offsets used by the
        // tests therefore stay well inside.
        for (int r = 0; r < 3; ++r) wide[r][r] = 0.001f;
        context_->SetFrustum(wide);
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Engine::Memory::MakeTag("Test")) Res::ResourceNode());
        // The scene stays open for the whole test, so tests can draw without opening their own;
        // TearDown ends it before anything is released.
        RI::BeginScene();
    }
    void TearDown() override {
        RI::EndScene();
        // Tests that open the arena close it themselves, so for them this is a second call, and
        // for the others it is a call with no arena opened. It also covers a test that stops
        // between the two.
        R::CloseFixedMemory();
        // The drawable goes before the arena, because its objects may lie in that block, and
        // before the trees it was made from. The pointer is null here when a test has already
        // destroyed the drawable or handed it to a reference.
        R::DestroyModelInstance(drawable_);
        drawable_ = nullptr;
        arena_.reset();
        // From here the order follows who points at whom: nodes were created on handles, and
        // handles point into the byte stores. Freeing a store first would leave live nodes over
        // freed memory.
        root_ = {};
        nodes_.clear();
        handles_.clear();
        stores_.clear();
        // Deleted after the drawable and the nodes, which were made while the manager and the
        // shared objects it brings existed.
        delete manager_;
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        probe::reset();
    }
    // Copies the bytes to a 16-byte boundary and returns that address. Rounding up skips at most
    // 15 bytes, so the 16 spare ones cover it: a block ending in 0x8 is used from the next address
    // ending in 0x0. The vector owns separate arrays, so the returned address stays valid as the
    // vector grows.
    std::uint8_t* Keep(const Bytes& bytes) {
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + 16]());
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        return aligned;
    }
    // A node gets two owners, the tree and nodes_. Tests reach the newest node through
    // nodes_.back(), and a test that wants the tree gone has to drop both root_ and nodes_. A null
    // node fails the test but returns from this function alone.
    void Add(SG::DagNode* node) {
        ASSERT_NE(nullptr, node);
        nodes_.emplace_back(node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    void AddModel(const Bytes& bytes, const char* name) {
        // The node is created on the handle rather than on a copy, so the handle and the bytes
        // under it must outlive the node. The handle lives in its own allocation, and its address
        // does not move when handles_ grows.
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(Keep(bytes), std::uint32_t(bytes.size())));
        // A local variable is needed because the factory takes the type code by address.
        const std::uint32_t type = R::kTypeModel;
        Add(R::ModelResourceNode::CreateOnHandle(&type, name, handles_.back().get(), nullptr));
    }
    void AddSkeleton(const skltest::Skeleton& s, const char* name) {
        const std::vector<unsigned char> bin = skltest::Write(s);
        // The written bytes are a local vector that is gone on return, hence the copying factory
        // here instead of one that works on a handle.
        Add(Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), name));
    }
    // Makes a material with one sampler, "skin.diffuse". Since the sampler carries no id, it is
    // matched to the texture by the base name "skin", and the texture in AddCharacter is named
    // "SKIN.txb", so the match must also ignore case.
    void AddMaterial(const char* name, std::uint16_t flags) {
        fixtures::MaterialData data;
        data.programs = {{"a.vpo", 1}, {"a.fpo", 1}};
        data.flags = flags;
        fixtures::Parameter skin;
        skin.kind = 2;
        skin.name = "skin.diffuse";
        skin.reference = true;  // an all-zero id: bound by base name
        data.samplers = {skin};
        const Bytes bytes = fixtures::WriteMaterialData(data);
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(Keep(bytes), std::uint32_t(bytes.size())));
        const std::uint32_t type = R::kTypeMaterial;
        Add(R::MaterialResourceNode::CreateOnHandle(&type, name, handles_.back().get()));
    }
    void AddTexture(const char* name) {
        // The node starts empty, so a 4 x 4 texture made on the device is put into its holder by
        // hand; no image bytes are needed.
        R::TextureResourceNode* texture = R::CreateEmptyTextureNode();
        texture->SetName(name);
        texture->GetHolder()->Set(RI::CreateTexture2D(4, 4, 1, 0, 4), true);
        Add(texture);
    }
    // Elements are named by position, so {"sk", "muki"} gives "e0" on "sk" and "e1" on "muki".
    // Looking up "e1" must then give index 1.
    void AddElementIds(const std::vector<std::string>& joints) {
        elbtest::ElementIds ids;
        ids.elements.resize(joints.size());
        for (std::size_t i = 0; i < joints.size(); ++i) {
            ids.elements[i].name = "e" + std::to_string(i);
            ids.elements[i].joint = joints[i];
        }
        const auto bin = elbtest::Write(ids);
        Add(Res::ElementIdResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "hero.elb"));
    }
    // The road's trees: two parts, three meshes, two materials, a texture, one light, a
    // light set, the skeleton and an element-id resource.
    void AddCharacter() {
        // The body's first mesh lists three joints and is drawn skinned. The second lists none and
        // has 16-bit positions. Between them they cover both ways the vertex constants are filled,
        // which the one-frame test checks draw by draw.
        const Chunk body = Part("body", {{"hero_mat", {"trans", "sk", "muki"}}, {"hero_mat", {}, 4}});
        const Chunk cape = Part("cape", {{"cape_mat"}});
        Mins b;
        b.name = "body";
        b.lightSets = {0};
        Mins c;
        // Joint 1 is "sk", so the cape rides on that joint, and part 1 is the second entry of the
        // parts list below. Its mesh group differs from the body's.
        c.joint = 1;
        c.part = 1;
        c.group = 1;
        c.name = "cape";
        // The model has one light and one light set that lists light 0. The body names that set
        // through its lightSets, and the cape names none, so one instance ends up with a light
        // group and the other without.
        AddModel(ModelBytes({body, cape}, {b, c}, 1, {{0}}), "hero.wrb");
        AddSkeleton(Bones(), "hero.skl");
        AddMaterial("hero_mat", 0);
        AddMaterial("cape_mat", 0x2001 | 0x40);  // translucent, wind, second depth-only draw
        AddTexture("SKIN.txb");
        AddElementIds({"sk", "muki"});
    }
    // The estimate, then creation inside an arena of that size.
    R::DrawableObject* CreateInArena() {
        Res::ResourceNode* trees[] = {root_.Get()};
        // The estimate and the creation read the same tree array, and nothing may be added to the
        // trees between the two calls, or the arena would be sized for a different character.
        estimate_ = R::EstimateModelInstanceArenaSize(trees, 1, nullptr);
        arena_.reset(new std::uint8_t[estimate_ + 16]());
        // The block is rounded up to 16 bytes as in Keep, and the 16 extra bytes allocated above
        // make room for that without cutting into the estimated size.
        auto* block = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(arena_.get()) + 15) & ~std::uintptr_t(15));
        used_ = 0;
        // The arena keeps its running total through this pointer, which is why used_ is a member
        // and is zeroed first. After creation it holds the number of bytes taken.
        EXPECT_TRUE(R::OpenFixedMemory(block, &used_, estimate_));
        drawable_ = R::CreateModelInstance(trees, 1, "hero01", nullptr);
        // Closed straight after creation, so used_ covers the making of the drawable and nothing
        // that the test does later.
        R::CloseFixedMemory();
        return drawable_;
    }
    // Creates the same drawable with no arena open. Tests that look at behaviour rather than at
    // memory use this one.
    R::DrawableObject* Create() {
        Res::ResourceNode* trees[] = {root_.Get()};
        drawable_ = R::CreateModelInstance(trees, 1, "hero01", nullptr);
        return drawable_;
    }
    // Brings a drawable up to date for a new position without drawing it. The matrix has to go in
    // first, since the joint matrices and light positions that tests read afterwards carry it.
    // drawable_ must not be null.
    void Frame(const Math::Matrix44& world) {
        drawable_->SetMatrix(world);
        drawable_->RunOperators();
        drawable_->UpdateSkeleton();
        drawable_->UpdateWorldBounds();
    }

    Engine::EngineLogFunction savedLog_ = nullptr;
    // Being a member, the heap exists before SetUp hands it to the engine and lasts until after
    // TearDown has taken it back with a null.
    memtest::SeparateHeap heap_{512 * 1024, 0, 64, 64};
    R::DrawManager* manager_ = nullptr;
    R::DrawContext* context_ = nullptr;
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;
    // References in the order of adding.
    std::vector<SG::ReferencePtr<SG::DagNode>> nodes_;
    SG::ReferencePtr<Res::ResourceNode> root_;
    std::unique_ptr<std::uint8_t[]> arena_;
    std::uint32_t estimate_ = 0, used_ = 0;
    R::DrawableObject* drawable_ = nullptr;
};

TEST_F(Road, CreationFitsAnArenaOfTheEstimatedSize) {
    AddCharacter();
    R::DrawableObject* d = CreateInArena();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, Logged("Error Fixed Memory"));
    EXPECT_TRUE(d->placedInArena);
    EXPECT_LE(used_ + R::kArenaMargin, estimate_) << "the budgets alone cover it, the margin is spare";
    // The budgets follow the objects made: little beyond the margin is left over.
    EXPECT_GE(used_ + R::kArenaMargin + 1024, estimate_) << "used " << used_ << " of " << estimate_;
    ASSERT_EQ(2, d->GetInstanceCount());
    EXPECT_EQ(2u, d->GetInstance(0)->GetDrawTagCount());
    EXPECT_EQ(1u, d->GetInstance(1)->GetDrawTagCount());
    // Three meshes but two material instances: both body meshes name "hero_mat" and share one.
    ASSERT_EQ(2, d->GetMaterialInstanceCount());
    ASSERT_NE(nullptr, d->GetSkeleton());
    EXPECT_EQ(1, d->shJoint);
    EXPECT_EQ(1, d->GetSkeleton()->FindElement("e1")) << "the element ids reach the skeleton";
    for (std::int32_t i = 0; i < 2; ++i)
        for (std::uint32_t t = 0; t < d->GetInstance(i)->GetDrawTagCount(); ++t)
            EXPECT_NE(nullptr, d->GetInstance(i)->GetDrawTag(t)->material) << i << " " << t;
}

// Stretches the estimate along the things that vary in number: no skeleton, 7 + 193 = 200 joints,
// and 12 materials. Each case must fit without help from the margin.
TEST_F(Road, EstimatesForOtherShapesNeverRunOut) {
    const struct {
        const char* what;
        int extraJoints;
        int materials;
        bool skeleton;
    } cases[] = {
        {"no skeleton", 0, 1, false},
        {"200 joints", 193, 1, true},
        {"12 materials", 0, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The drawable of the case before must go first, because CreateInArena replaces the block
        // it lives in. On the first round the pointer is still null.
        R::DestroyModelInstance(drawable_);
        drawable_ = nullptr;
        // A new root and an empty node list drop the previous case's resources from the tree.
        // Their bytes and handles stay in the fixture until TearDown.
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Engine::Memory::MakeTag("Test")) Res::ResourceNode());
        nodes_.clear();
        gLog.clear();
        std::vector<MeshSpec> meshes;
        for (int m = 0; m < c.materials; ++m) meshes.push_back({"mat" + std::to_string(m), {"sk", "muki"}});
        Mins one;
        // The one part is placed twice, so 12 materials give 12 meshes in each of two instances.
        // The material count checked below stays 12, since it does not grow with the instances.
        AddModel(ModelBytes({Part("body", meshes)}, {one, one}, 1, {{0}}), "big.wrb");
        if (c.skeleton) AddSkeleton(Bones(c.extraJoints), "big.skl");
        for (int m = 0; m < c.materials; ++m) AddMaterial(("mat" + std::to_string(m)).c_str(), 0);
        R::DrawableObject* d = CreateInArena();
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(0, Logged("Error Fixed Memory"));
        EXPECT_LE(used_ + R::kArenaMargin, estimate_) << "the budgets alone cover it, the margin is spare";
        // Without a skeleton the drawable is still made, with its materials, but it holds no mesh
        // instances.
        EXPECT_EQ(c.skeleton ? 2 : 0, d->GetInstanceCount());
        EXPECT_EQ(c.materials, d->GetMaterialInstanceCount());
        if (c.skeleton) {
            EXPECT_EQ(7 + c.extraJoints, d->GetSkeleton()->GetSkeleton()->GetJointCount());
        }
    }
}

TEST_F(Road, AnArenaTooSmallIsReportedAndNothingIsWrittenThroughNull) {
    AddCharacter();
    Res::ResourceNode* trees[] = {root_.Get()};
    const std::uint32_t estimate = R::EstimateModelInstanceArenaSize(trees, 1, nullptr);
    // Too small for everything after the drawable and its material slots.
    const std::uint32_t small = estimate / 3;
    arena_.reset(new std::uint8_t[small + 16]());
    auto* block = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(arena_.get()) + 15) & ~std::uintptr_t(15));
    used_ = 0;
    ASSERT_TRUE(R::OpenFixedMemory(block, &used_, small));
    drawable_ = R::CreateModelInstance(trees, 1, "hero01", nullptr);
    R::CloseFixedMemory();
    // A request that does not fit must not be added to the total, so used_ stays within the
    // capacity even after failures.
    EXPECT_LE(used_, small);
    EXPECT_GE(Logged("Error Fixed Memory"), 1);
    // Both results are accepted here, no drawable at all or a partly built one. In the second
    // case, a full update and draw shows that the parts which could not be made are left out.
    if (drawable_) {
        // Whatever was made draws; nothing else is touched.
        Frame(Translation(0, 0, 0));
        drawable_->Draw();
    }
}

TEST_F(Road, JointLightsAreMadeOnceAndFollowTheirJoint) {
    AddCharacter();
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    // Three joints name a light, but the list is as long as the model's own light count: "lamp_a"
    // and "lamp_b" share light 0, and "lamp_far" names number 3, which the model lacks.
    ASSERT_EQ(1, d->GetLightCount()) << "the model's light count";
    R::LightNode* lamp = d->GetLight(0);
    ASSERT_NE(nullptr, lamp);
    EXPECT_STREQ("lamp0", lamp->GetName());
    EXPECT_EQ(R::LightNode::kPoint, lamp->kind);
    EXPECT_FLOAT_EQ(2.0f, lamp->intensity);
    EXPECT_FLOAT_EQ(30.0f, lamp->range);
    EXPECT_EQ(9u, lamp->tag);
    ASSERT_NE(nullptr, lamp->attached);
    EXPECT_STREQ("lamp_a", lamp->GetDisplayName()) << "the first joint naming it";
    Frame(Translation(5, 0, 0));
    // Joint 4 is "lamp_a", the first of the two joints that name this light.
    const Math::Matrix44 joint = d->GetSkeleton()->GetSkeleton()->GetJointWorldMatrix(4);
    EXPECT_FLOAT_EQ(joint[3].x, lamp->GetPosition().x);
    EXPECT_FLOAT_EQ(joint[3].y, lamp->GetPosition().y);
    // The light set lists light 0; the body instance takes that group.
    ASSERT_EQ(1, d->GetLightGroupCount());
    ASSERT_EQ(1u, d->GetLightGroup(0)->size());
    EXPECT_EQ(lamp, d->GetLightGroup(0)->at(0));
    EXPECT_EQ(1, d->GetInstance(0)->GetLightGroupCount());
    EXPECT_EQ(0, d->GetInstance(1)->GetLightGroupCount());
    // Motions reach joints, material animations, the light and the instances, in that order.
    const auto targets = d->GetAttributeTargets();
    const std::size_t joints = std::size_t(d->GetSkeleton()->GetSkeleton()->GetJointCount());
    // For this character the sum is 7 joints + 2 material animations + 1 light + 2 instances = 12.
    // The joints take 0 to 6, the animations 7 and 8, the light 9 and the instances 10 and 11, so
    // the order matters as much as the count.
    ASSERT_EQ(joints + 2 + 1 + 2, targets.size());
    // The list holds pointers to the accessor base, whose address can differ from that of the full
    // object. The cast makes both sides the same kind of pointer before they are compared.
    EXPECT_EQ(static_cast<SG::IAttributeAccessor*>(d->GetMaterialInstance(0)->GetAnimation()), targets[joints]);
    EXPECT_EQ(static_cast<SG::IAttributeAccessor*>(lamp), targets[joints + 2]);
    EXPECT_EQ(static_cast<SG::IAttributeAccessor*>(d->GetInstance(1)), targets.back());
}

// The joints stand where the drawable's whole world matrix puts them: turned, scaled and
// moved with it, each a joint's offset (1, 0, 0) on from its parent in the model's own axes.
TEST_F(Road, TheSkeletonTurnsAndScalesWithTheWorldMatrix) {
    AddCharacter();
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    const SG::Skeleton& s = *d->GetSkeleton()->GetSkeleton();
    struct Case {
        const char* name;
        float yaw, scale;
    };
    for (const Case& c :
         {Case{"unturned", 0.0f, 1.0f}, Case{"turned half round", 3.1415927f, 1.0f},
          Case{"turned a quarter", 1.5707964f, 1.0f}, Case{"turned and doubled", 1.5707964f, 2.0f}}) {
        SCOPED_TRACE(c.name);
        Math::Matrix44 world;
        world.makeRotationY(c.yaw);
        // Scaling the three axis rows, and not row 3, makes the drawable larger without moving its
        // origin. Row 3 is filled in afterwards with the position.
        for (int r = 0; r < 3; ++r)
            world.row[r] =
                Math::Vector(world[r].x * c.scale, world[r].y * c.scale, world[r].z * c.scale, 0.0f);
        world.row[3] = Math::Vector(5.0f, 1.0f, 2.0f, 1.0f);
        Frame(world);
        for (int joint = 0; joint < 3; ++joint) {
            SCOPED_TRACE("joint " + std::to_string(joint));
            const Math::Matrix44 m = s.GetJointWorldMatrix(joint);
            // The distance from the root along the model's x axis, in world units. Joint 2 at
            // scale 2 is 4 units out. Dividing world[0] by the scale below leaves a unit
            // direction, so the scale is not counted twice. Turned half round at scale 1, joint 2
            // lands at x = 5 - 2 = 3.
            const float along = float(joint) * c.scale;
            EXPECT_NEAR(5.0f + world[0].x / c.scale * along, m[3].x, 1e-4f);
            // The turn is about the y axis and the joints lie along x, so the height stays that of
            // the root in all four cases.
            EXPECT_NEAR(1.0f, m[3].y, 1e-4f);
            EXPECT_NEAR(2.0f + world[0].z / c.scale * along, m[3].z, 1e-4f);
            // The joint's axes must equal the world's rows with the scale still in them. Checking
            // the positions alone would miss a skeleton that is moved correctly but not turned or
            // enlarged at each joint.
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR(world[r].x, m[r].x, 1e-4f) << "row " << r;
                EXPECT_NEAR(world[r].y, m[r].y, 1e-4f) << "row " << r;
                EXPECT_NEAR(world[r].z, m[r].z, 1e-4f) << "row " << r;
            }
        }
    }
}

TEST_F(Road, ALightNumberBelowTheModelsLightsIsMadeOnceWhateverJointsNameIt) {
    // Joints name light 0 twice and light 3 once; with four model lights those two are made.
    skltest::Skeleton bones = Bones();
    bones.nodes[5].value = 3;  // lamp_b now names light 3 too
    // Four lights and one set {3, 0, 9}: two numbers that joints name and one past the end. No
    // material "m" is added, as this test does not draw.
    AddModel(ModelBytes({Part("body", {{"m"}})}, {Mins{}}, 4, {{3, 0, 9}}), "hero.wrb");
    AddSkeleton(bones, "hero.skl");
    R::DrawableObject* d = CreateInArena();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, Logged("Error Fixed Memory"));
    ASSERT_EQ(4, d->GetLightCount());
    EXPECT_NE(nullptr, d->GetLight(0));
    // Slots are indexed by the model's light number and are not packed, so lights that no joint
    // names leave null entries. Code that walks the lights has to check for them.
    EXPECT_EQ(nullptr, d->GetLight(1));
    EXPECT_EQ(nullptr, d->GetLight(2));
    ASSERT_NE(nullptr, d->GetLight(3));
    EXPECT_STREQ("lamp3", d->GetLight(3)->GetName());
    EXPECT_STREQ("lamp_b", d->GetLight(3)->GetDisplayName()) << "its first joint";
    // The set's member 9 names no light and is skipped.
    ASSERT_EQ(1, d->GetLightGroupCount());
    // The group keeps the order of the set, 3 before 0, and a skipped member leaves no gap.
    EXPECT_EQ((std::vector<R::LightNode*>{d->GetLight(3), d->GetLight(0)}), *d->GetLightGroup(0));
}

TEST_F(Road, TheReferencePointPrefersShRefPointThenTheShJoint) {
    for (bool withRefPoint : {true, false}) {
        SCOPED_TRACE(withRefPoint);
        R::DestroyModelInstance(drawable_);
        drawable_ = nullptr;
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Engine::Memory::MakeTag("Test")) Res::ResourceNode());
        nodes_.clear();
        skltest::Skeleton bones = Bones();
        // Renaming joint 3 takes the preferred name away but leaves the number of joints and their
        // places unchanged, so just the choice of reference joint can differ between the two
        // rounds.
        if (!withRefPoint) bones.nodes[3].name = "elbow";
        AddModel(ModelBytes({Part("body", {{"m"}})}, {Mins{}}, 0, {}), "hero.wrb");
        AddSkeleton(bones, "hero.skl");
        R::DrawableObject* d = Create();
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(1, d->shJoint) << "sk";
        Frame(Translation(0, 0, 7));
        // The joints are spaced along x, so it is the x check that tells joint 3 from joint 1. The
        // z of 7 comes from the frame's matrix and is the same for both.
        const Math::Vector want = d->GetSkeleton()->GetSkeleton()->GetJointWorldMatrix(withRefPoint ? 3 : 1)[3];
        const Math::Vector got = d->GetReferencePoint();
        EXPECT_FLOAT_EQ(want.x, got.x);
        EXPECT_FLOAT_EQ(7.0f, got.z);
        EXPECT_EQ(1.0f, got.w);
    }
}

TEST_F(Road, ALightHeldPastItsDrawableNoLongerFollowsIt) {
    AddCharacter();
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    // This second reference keeps the light alive when the drawable lets go of its own. It ends
    // with the test body, before TearDown runs.
    SG::ReferencePtr<R::LightNode> kept(d->GetLight(0));
    ASSERT_NE(nullptr, kept->attached);
    R::DestroyModelInstance(drawable_);
    drawable_ = nullptr;
    EXPECT_EQ(nullptr, kept->attached) << "its attachment record went with the drawable";
    // A count of one means the drawable gave its reference back and the one held here is the last.
    EXPECT_EQ(1u, kept->GetRefCount());
}

TEST_F(Road, OneFrameOnTheDevice) {
    AddCharacter();
    R::DrawableObject* d = CreateInArena();
    ASSERT_NE(nullptr, d);
    const Math::Matrix44 world = Translation(3, 0, 0);
    Frame(world);
    const SG::Skeleton* skeleton = d->GetSkeleton()->GetSkeleton();

    // Colour pass in an opaque pass: one indexed draw per tag, each with its own constants.
    R::DrawTagQueue* queue = R::GetDrawTagQueue();
    ASSERT_NE(nullptr, queue);
    queue->passWord = 0x800;
    // Whatever creation and Frame sent to the device is dropped, so a register checked below must
    // have been written by this Draw. The draw count is zeroed for the same reason.
    probe::clearJournal();
    context_->drawCount = 0;
    d->Draw();
    const std::vector<Registers> draws = RegistersAtDraws();
    ASSERT_EQ(3u, draws.size());
    EXPECT_EQ(3, context_->drawCount);
    // Tag 0: skinned over trans, sk, muki: palette rows from register 21 are the first three
    // rows of each joint's skinning matrix.
    for (std::uint32_t j = 0; j < 3; ++j) {
        const std::int16_t k = skeleton->FindJointIndex(j == 0 ? "trans" : j == 1 ? "sk" : "muki");
        const Math::Matrix44& skin = skeleton->GetMatrixRecord(k)->skinning;
        // Three registers per joint starting at 21: joint j = 2, row r = 2 is register 21 + 6 + 2
        // = 29, so the palette takes 21 to 29.
        for (std::uint32_t r = 0; r < 3; ++r) ExpectRow(draws[0], 21 + 3 * j + r, skin[r]);
    }
    // The palette already holds the world (the skeleton's root carries it), so the skinned
    // draw's world is the identity: its vertices are moved once, not twice.
    const Math::Matrix44& rootSkin = skeleton->GetMatrixRecord(skeleton->FindJointIndex("trans"))->skinning;
    // The skinning rows are laid out the other way round from the world matrix: the x offset is in
    // the w of row 0, while the world keeps it in the x of row 3. That is how three rows are
    // enough for a joint.
    EXPECT_NEAR(world[3].x, rootSkin[0].w, 1e-4f);
    ExpectRow(draws[0], 3, Math::Vector(0, 0, 0, 1));
    ExpectRow(draws[0], 0, Math::Vector(1, 0, 0, 0));
    // Registers 169 and 170 scale and offset the stored positions. This mesh needs no unpacking,
    // so they are one and zero; the next draw has a real scale in 169.
    ExpectRow(draws[0], 169, Math::Vector(1, 1, 1, 1));
    ExpectRow(draws[0], 170, Math::Vector(0, 0, 0, 0));
    // Tag 1: 16-bit positions over -1..1.
    const float step = 2.0f / 65534.0f;
    ExpectRow(draws[1], 169, Math::Vector(step, step, step, 1));
    // This mesh has no palette, so its world matrix must carry the offset that the skinned draw
    // left out.
    ExpectRow(draws[1], 3, world[3]);
    // Tag 2: the cape on joint "sk": its world matrix places it at the joint.
    const Math::Matrix44 capeWorld = d->GetInstance(1)->GetDrawTag(0)->GetWorldMatrix();
    ExpectRow(draws[2], 3, capeWorld[3]);
    // The record's model matrix places the joint within the character, and the frame's matrix adds
    // 3. With "sk" one unit from the root, the cape stands at x = 1 + 3 = 4.
    EXPECT_NEAR(skeleton->GetMatrixRecord(1)->model[3].x + world[3].x, capeWorld[3].x, 1e-4f);
    // With the wind flag and no wind, the wind registers are zero.
    for (std::uint32_t r = 176; r < 180; ++r) ExpectRow(draws[2], r, Math::Vector(0, 0, 0, 0));

    // Enqueued, the translucent tag goes to the depth-sorted grid, the others to the key
    // buckets; rendered, the grid's pass draws the cape a second time, depth-only.
    R::MeshDrawTag* cape = d->GetInstance(1)->GetDrawTag(0);
    EXPECT_EQ(1, cape->kind & 1) << "translucent";
    queue->Clear();
    // AddBucketSet returns an index into the queue's sets. Enqueue files tags into whichever set
    // is current, so one has to be chosen before the call.
    queue->currentSet = queue->sets.at(std::size_t(queue->AddBucketSet(4, 4, 2)));
    d->Enqueue(queue);
    const auto& grid = queue->currentSet->grid;
    EXPECT_NE(grid.end(), std::find(grid.begin(), grid.end(), cape));
    const auto& buckets = queue->currentSet->buckets;
    EXPECT_EQ(buckets.end(), std::find(buckets.begin(), buckets.end(), cape));
    probe::clearJournal();
    queue->Render();
    // Three tags and the cape's second, depth-only draw make four.
    EXPECT_EQ(4u, RegistersAtDraws().size());
    queue->Clear();
    queue->passWord = 0x800;

    // The shadow pass draws every tag once; the pre-pass only meshes whose material asks for
    // it (flag 0x10), and neither material here does.
    probe::clearJournal();
    d->DrawShadow();
    // Three, not four: the extra depth-only draw of the cape belongs to the grid's pass and is not
    // repeated here.
    EXPECT_EQ(3u, RegistersAtDraws().size());
    probe::clearJournal();
    d->DrawPrepass();
    EXPECT_TRUE(RegistersAtDraws().empty());

    // Hiding every group draws nothing.
    d->SetMeshGroupVisibility(0);
    probe::clearJournal();
    d->Draw();
    EXPECT_TRUE(RegistersAtDraws().empty());
    queue->passWord = 0xFFF;
}

TEST_F(Road, SubStreamsReplaceTheStreamsOfTheirTag) {
    // The two meshes differ just in their last number, 7 against 0. The sub-stream below is
    // written with 7, so it applies to the first mesh and leaves the second alone.
    const Chunk body = Part("body", {{"hero_mat", {}, 1, 7}, {"hero_mat", {}, 1, 0}});
    AddModel(ModelBytes({body}, {Mins{}}, 0, {}), "hero.wrb");
    AddSkeleton(Bones(), "hero.skl");
    AddMaterial("hero_mat", 0);
    fixtures::SubStreamData sub;
    Stream replacement = Positions(1, 7);
    sub.streams = {replacement};
    const Bytes bytes = fixtures::WriteSubStreamData(sub);
    handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(Keep(bytes), std::uint32_t(bytes.size())));
    const std::uint32_t msst = R::kTypeMeshSubStream;
    R::MeshSubStreamNode* node = R::MeshSubStreamNode::Create(&msst, "streams", handles_.back().get(), nullptr);
    Add(node);
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1, node->GetStreamCount());
    R::MeshDrawTag* tagged = d->GetInstance(0)->GetDrawTag(0);
    R::MeshDrawTag* plain = d->GetInstance(0)->GetDrawTag(1);
    EXPECT_EQ(node->GetBuffer(0), tagged->GetStreamHandle(0));
    // Null means that no replacement is set and the mesh's own vertex buffer is used, as the last
    // check of this test shows on the device.
    EXPECT_EQ(nullptr, plain->GetStreamHandle(0));
    Frame(Translation(0, 0, 0));
    probe::clearJournal();
    d->Draw();
    // Collects what was bound to stream 0, in draw order. Other streams are left out, so two tags
    // give two entries.
    std::vector<const void*> sources;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetStreamSource && e.index == 0) sources.push_back(e.object);
    ASSERT_EQ(2u, sources.size());
    EXPECT_EQ(node->GetBuffer(0)->Current(), sources[0]);
    EXPECT_EQ(plain->mesh->vertexBuffers[0]->Current(), sources[1]);
}

// A field of grass: one part whose mesh has an 8-byte first stream and a 36-byte second
// stream, and a 2 x 1 cell grid whose cells each place that part once.
Bytes GrassModel() {
    fixtures::MeshDescription m;
    m.name = "grass";
    m.vertexCount = 3;
    Stream first;
    first.count = 3;
    first.stride = 8;
    first.elements = {{0, 4, 4, 0, 0}};
    // Twelve 16-bit values are 24 bytes, which is 3 vertices of 8 bytes. The count in this loop
    // has to follow the stride and the vertex count.
    for (std::uint16_t v = 0; v < 12; ++v) fixtures::PutU16(first.data, v);
    Stream second;
    second.count = 3;
    second.stride = 36;
    second.elements = {{0, 1, 4, 8, 0}};
    // Likewise 27 words are 108 bytes, or 3 vertices of 36 bytes.
    for (std::uint32_t b = 0; b < 27; ++b) fixtures::PutU32(second.data, b);
    m.streams = {fixtures::IndexStream({0, 1, 2}), first, second};
    Bytes head(24, 0);
    const Bytes one = Word(1);
    std::copy(one.begin(), one.end(), head.begin() + 20);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", Bytes{'g', 'r', 'a', 's', 's', 0}),
                                       fixtures::MeshChunk(m)});
    Bytes mdlcHead(28, 0);
    std::copy(one.begin(), one.end(), mdlcHead.begin() + 20);
    mdlcHead[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", mdlcHead), part});
    // The header comes to 48 bytes: a word, two floats, two 16-bit values for the 2 x 1 cells, a
    // float, a word and six floats. The fields have no names in the data, so their order and
    // widths must stay exactly like this.
    Bytes wich;
    fixtures::PutU32(wich, 5);
    fixtures::PutF32(wich, 0.5f);
    fixtures::PutF32(wich, 0.5f);
    fixtures::PutU16(wich, 2);
    fixtures::PutU16(wich, 1);
    fixtures::PutF32(wich, 1.0f);
    fixtures::PutU32(wich, 0);
    for (float f : {0.0f, -1.0f, 0.0f, 2.0f, 1.0f, 1.0f}) fixtures::PutF32(wich, f);
    Bytes wicg, wice;
    // Each cell gets 8 bytes in the cell table and one 24-byte record in the placement table: 12
    // bytes of words, 8 single bytes and two 16-bit values. With one record per cell, the cell's
    // number c is also the index of its record.
    for (std::uint32_t c = 0; c < 2; ++c) {
        fixtures::PutU16(wicg, 1);
        fixtures::PutU16(wicg, 0);
        fixtures::PutU32(wicg, c);
        for (std::uint32_t v : {0x3F800000u, 0u, 0u}) fixtures::PutU32(wice, v);
        wice.insert(wice.end(), {0, 0, 0, 0, 1, 2, 3, 4});
        fixtures::PutU16(wice, 0x1111);
        fixtures::PutU16(wice, 0x2222);
    }
    Chunk wicr = MakeChunk("WICR", {}, {MakeChunk("WICH", wich), MakeChunk("WICG", wicg), MakeChunk("WICE", wice)});
    Chunk mict = MakeChunk("MICT", Word(1), {MinsChunk(Mins{})});
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, wicr, mict}));
}

TEST_F(Road, SchedulingCollectsTheCellGridsOfTheGatheredDrawables) {
    // The model's bytes live in a movable block so the grid can read its meshes' vertices.
    const Bytes bytes = GrassModel();
    Alt::IHandle* data = heap_->AllocateHandle(std::uint32_t(bytes.size()), 16, "wrb");
    ASSERT_NE(nullptr, data);
    std::memcpy(data->GetAddress(), bytes.data(), bytes.size());
    const std::uint32_t type = R::kTypeModel;
    // This handle comes from the heap and is not in handles_, so TearDown will not free it. The
    // test does that itself at the end.
    Add(R::ModelResourceNode::CreateOnHandle(&type, "field.wrb", data, nullptr));
    AddSkeleton(Bones(), "field.skl");
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    // The layer holds references: the drawable goes with the last of them.
    SG::ReferencePtr<R::DrawableObject> hold(d);
    drawable_ = nullptr;
    ASSERT_EQ(1, d->GetInstanceCount());
    const R::MeshDrawTag* tag = d->GetInstance(0)->GetDrawTag(0);
    ASSERT_NE(nullptr, tag->batch);
    ASSERT_TRUE(tag->batch->IsValid());

    manager_->AddBucketSet(2, 2, 2);
    manager_->AddDrawLayer("field", 0);
    manager_->AddCullingObject(SG::ReferencePtr<R::CullingObject>(d));
    manager_->UpdateClip();
    // With culling off, the view cannot decide whether the field is gathered, so the counts below
    // depend on the grid alone.
    context_->cullingEnabled = 0;
    context_->view.setIdentity();

    // Without a dynamic geometry manager scheduling collects nothing.
    manager_->Schedule();
    // The drawable is gathered even so; it is the grid's indices that are missing without
    // somewhere to put them.
    ASSERT_EQ(1u, manager_->queue.drawables.size());
    EXPECT_EQ(0u, tag->batch->indexCount);

    // Constructing the manager is enough for the next Schedule to find it; it is not passed to
    // anything.
    std::unique_ptr<R::DynamicGeometryManager> geometry(new (Engine::Memory::MakeTag("Test")) R::DynamicGeometryManager());
    const std::int32_t before = geometry->GetCurrentSet();
    manager_->Schedule();
    EXPECT_NE(before, geometry->GetCurrentSet()) << "a new frame's buffers";
    // Two cells, each placing one triangle, give 2 x 3 = 6 indices. At 2 bytes each they take 12
    // bytes of the index buffer checked below.
    EXPECT_EQ(6u, tag->batch->indexCount) << "both cells";
    EXPECT_EQ(6u * 2, geometry->GetUsed(0));
    // The next frame starts over rather than adding to this one.
    manager_->Schedule();
    EXPECT_EQ(6u * 2, geometry->GetUsed(0));
    // Two frames lead back to the first set, so the buffers alternate between two sets and a frame
    // does not write over the one just before it.
    EXPECT_EQ(before, geometry->GetCurrentSet());
    // A hidden instance collects nothing.
    d->SetMeshGroupVisibility(0);
    manager_->Schedule();
    EXPECT_EQ(0u, geometry->GetUsed(0));

    manager_->RemoveCullingObject(d);
    // The layer has already let go, so this drops the drawable. The trees follow, and the block is
    // freed last because the model node was created on it and the grid reads vertices from it.
    hold = {};
    geometry.reset();
    root_ = {};
    nodes_.clear();
    heap_->FreeHandle(data);
}

// Answers from a table by id and type, and remembers every question.
class TableLookup final : public R::IResourceLookup {
public:
    // The names are stored by value, so a question can still be checked after the finder's own
    // arguments are gone.
    struct Ask {
        FixedName id, parentId;
        std::uint32_t type, parentType;
    };
    Res::ResourceNode* Lookup(const FixedName& id, std::uint32_t type, const FixedName& parentId,
                              std::uint32_t parentType) override {
        // The question is noted before the table is searched, so a miss counts as well. The test
        // relies on this to tell requests that reached the outer lookup from those answered
        // earlier.
        asked.push_back({id, parentId, type, parentType});
        // The first entry with the same id and type wins. The parent is recorded but plays no part
        // in the match.
        for (const auto& [key, node] : answers)
            if (key.first == id && key.second == type) return node;
        return nullptr;
    }
    // These are bare pointers; the references held by the test keep the nodes alive while the
    // table is in use.
    std::vector<std::pair<std::pair<FixedName, std::uint32_t>, Res::ResourceNode*>> answers;
    std::vector<Ask> asked;
};

TEST_F(Road, TheFinderAnswersFromItsTreesThenTheOuterLookupThenTheRemapTable) {
    using Res::NameKey;
    root_->SetResourceId(NameKey("tree"));
    root_->SetResourceType(Res::kTypeTrb);
    AddMaterial("hero_mat", 0);
    // The id has to be set before the finder is built, because the constructor already asks the
    // outer lookup for this material's pack.
    static_cast<Res::ResourceNode*>(nodes_.back().Get())->SetResourceId(NameKey("mat1"));
    AddTexture("skin.txb");
    auto* texture = static_cast<Res::ResourceNode*>(nodes_.back().Get());
    texture->SetResourceId(NameKey("tex1"));
    texture->SetResourceType(R::kTypeTxb);
    const std::vector<std::uint8_t> list = vireo::pack::buildDependencyList(
        {}, {{vireo::pack::makeResourceIdFromName("old"), vireo::pack::makeResourceIdFromName("new")}});
    Add(Res::DependentResourceNode::CreateCopy(list.data(), std::uint32_t(list.size())));

    SG::ReferencePtr<R::MaterialPackNode> pack(new (Engine::Memory::MakeTag("Test")) R::MaterialPackNode());
    SG::ReferencePtr<R::TextureResourceNode> renamed(R::CreateEmptyTextureNode());
    const std::vector<unsigned char> bin = skltest::Write(Bones());
    SG::ReferencePtr<Res::SkeletonResourceNode> skeleton(
        Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "far.skl"));
    FixedName packName{};
    // The name is exactly 12 characters and is copied as raw bytes without a terminator. The
    // braces above have zeroed the rest, so comparing whole names works.
    std::memcpy(&packName, "mat_pack_mgr", 12);
    TableLookup outer;
    outer.answers = {{{packName, Res::MakeTypeCode("mpm")}, pack.Get()},
                     {{NameKey("new"), R::kTypeTxb}, renamed.Get()},
                     {{NameKey("skel"), Res::kTypeSkeleton}, skeleton.Get()}};

    Res::ResourceNode* trees[] = {root_.Get()};
    // Construction does the walking: it sorts the nodes of the tree into lists by kind, notes each
    // record's parent, picks up the remap table and requests the material pack.
    R::ResourceFinder finder(trees, 1, &outer);
    ASSERT_EQ(1u, finder.GetMaterials().size());
    ASSERT_EQ(1u, finder.GetTextures().size());
    EXPECT_EQ(NameKey("tree"), finder.GetTextures()[0].parentId) << "the walked tree is the parent";
    EXPECT_EQ(std::int32_t(Res::kTypeTrb), finder.GetTextures()[0].parentType);
    EXPECT_NE(nullptr, finder.GetRemapTable());
    // The material's id asked for its material pack, with the tree's type as parent type.
    ASSERT_EQ(1u, outer.asked.size());
    EXPECT_EQ(packName, outer.asked[0].id);
    EXPECT_EQ(NameKey("mat1"), outer.asked[0].parentId);
    EXPECT_EQ(Res::kTypeTrb, outer.asked[0].parentType);
    ASSERT_EQ(1u, finder.GetMaterialPacks().size());
    EXPECT_EQ(pack.Get(), finder.GetMaterialPacks()[0]);
    EXPECT_TRUE(finder.GetModels().empty());

    // A null text stands for an all-zero name, which the checks below use both as a missing id and
    // as a parent that matches anything.
    auto ask = [&](const char* id, std::uint32_t type, const char* parent, std::uint32_t parentType) {
        const FixedName i = id ? NameKey(id) : FixedName{}, p = parent ? NameKey(parent) : FixedName{};
        return finder.OnReferenceRequest(&i, &type, &p, &parentType);
    };
    outer.asked.clear();
    EXPECT_FALSE(ask(nullptr, R::kTypeTxb, nullptr, 0)) << "an all-zero id";
    EXPECT_TRUE(ask("tex1", R::kTypeTxb, nullptr, 0)) << "a zero parent takes any record";
    EXPECT_TRUE(ask("tex1", R::kTypeTxb, "tree", Res::kTypeTrb));
    EXPECT_TRUE(ask("mat1", R::kTypeMaterial, "x", 0));
    EXPECT_TRUE(outer.asked.empty()) << "answered from the trees";
    EXPECT_FALSE(ask("tex1", R::kTypeTxb, "other", Res::kTypeTrb)) << "another parent";
    EXPECT_FALSE(ask("tex1", R::kTypeDds, nullptr, 0)) << "another type";
    // Both misses went on to the outer lookup, which has no entry for them. The all-zero id
    // earlier was refused without a question being asked.
    EXPECT_EQ(2u, outer.asked.size());
    // Remapped: "old" becomes "new", which the lookup knows; the node is recorded under it.
    outer.asked.clear();
    EXPECT_TRUE(ask("old", R::kTypeTxb, nullptr, 0));
    // Two questions for one request: the name as given comes first, and the remapped one follows
    // after that fails.
    ASSERT_EQ(2u, outer.asked.size());
    EXPECT_EQ(NameKey("new"), outer.asked[1].id);
    ASSERT_EQ(2u, finder.GetTextures().size());
    EXPECT_EQ(NameKey("new"), finder.GetTextures()[1].id);
    // Found under its new name in the finder's own list, where the request before put it.
    EXPECT_TRUE(ask("new", R::kTypeTxb, nullptr, 0));
    // Any kind the finder sorts joins its list.
    EXPECT_TRUE(ask("skel", Res::kTypeSkeleton, nullptr, 0));
    ASSERT_EQ(1u, finder.GetSkeletons().size());
    EXPECT_EQ(skeleton.Get(), finder.GetSkeletons()[0]);
}

// Writes the same material as AddMaterial, but returns the bytes so they can go into a package
// instead of onto a handle.
Bytes MaterialBytes(std::uint16_t flags) {
    fixtures::MaterialData data;
    data.programs = {{"a.vpo", 1}, {"a.fpo", 1}};
    data.flags = flags;
    fixtures::Parameter skin;
    skin.kind = 2;
    skin.name = "skin.diffuse";
    skin.reference = true;
    data.samplers = {skin};
    return fixtures::WriteMaterialData(data);
}

// The same character, packed by the package writer and loaded through the node factories.
// A model as the model writer makes it (the demo's models) queues its meshes in the main
// passes and the shadow pass, and in no pass that leaves it out.
TEST_F(Road, AWrittenModelQueuesItsMeshesInTheMainAndShadowPasses) {
    fixtures::Model model;
    fixtures::ModelPart body{"body", {}};
    for (int k = 0; k < 2; ++k) {
        fixtures::ModelMesh mesh;
        mesh.material = "hero_mat";
        // Two unit boxes with centres at x = 0 and x = 1, given by half sizes of 0.5. The second
        // must span 0.5 to 1.5, which shows that the meshes do not share one box.
        fixtures::AddBox(mesh, {float(k), 0, 0}, {0.5f, 0.5f, 0.5f});
        body.meshes.push_back(mesh);
    }
    model.parts.push_back(body);
    model.instances.push_back({"body", 0, -1, 0});
    AddModel(fixtures::WriteModel(model), "hero.wrb");
    AddSkeleton(Bones(), "hero.skl");
    AddMaterial("hero_mat", 0);
    AddTexture("SKIN.txb");
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1, d->GetInstanceCount());
    ASSERT_EQ(2u, d->GetInstance(0)->GetDrawTagCount());
    EXPECT_EQ(0, Logged("matched no material"));
    // Each mesh's box is its own box's corners: a rigid mesh's world box is placed from it.
    for (std::uint32_t k = 0; k < 2; ++k) {
        const R::Mesh* mesh = d->GetInstance(0)->GetDrawTag(k)->mesh;
        ASSERT_NE(nullptr, mesh);
        EXPECT_FLOAT_EQ(float(k) - 0.5f, mesh->box.min.x) << k;
        EXPECT_FLOAT_EQ(float(k) + 0.5f, mesh->box.max.x) << k;
        EXPECT_FLOAT_EQ(-0.5f, mesh->box.min.y) << k;
        EXPECT_FLOAT_EQ(0.5f, mesh->box.max.y) << k;
        EXPECT_FLOAT_EQ(-0.5f, mesh->box.min.z) << k;
        EXPECT_FLOAT_EQ(0.5f, mesh->box.max.z) << k;
    }
    Frame(Translation(0, 0, 2));
    R::DrawTagQueue* queue = R::GetDrawTagQueue();
    ASSERT_NE(nullptr, queue);

    struct Case {
        const char* pass;
        std::uint32_t mask, value;
        std::size_t queued;
    };
    // The main row's mask covers bit 0x10 but its value leaves it clear, while the last row asks
    // for that same bit. The same tags must be queued in one case and left out in the other.
    const Case cases[] = {
        {"main", 0x90, 0x80, 2},
        {"shadow", 1, 1, 2},
        {"a pass the instance leaves out", 0x10, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        context_->passMask = c.mask;
        context_->passValue = c.value;
        queue->Clear();
        // Each pass gets a bucket set of its own, so tags filed for the pass before cannot be
        // counted again.
        queue->currentSet = queue->sets.at(std::size_t(queue->AddBucketSet(4, 4, 2)));
        d->Enqueue(queue);
        std::vector<const R::DrawTag*> queued;
        // A bucket holds the head of a chain of tags that share it, so the links have to be
        // followed to count them all.
        for (const R::DrawTag* head : queue->currentSet->buckets)
            for (const R::DrawTag* t = head; t; t = t->next) queued.push_back(t);
        ASSERT_EQ(c.queued, queued.size());
        // The size check above makes i run over the instance's tag numbers: both tags for two
        // queued, none for zero. Their order in the buckets does not matter.
        for (std::size_t i = 0; i < queued.size(); ++i)
            EXPECT_NE(queued.end(), std::find(queued.begin(), queued.end(), d->GetInstance(0)->GetDrawTag(std::uint32_t(i))));
    }
    queue->Clear();
}

TEST_F(Road, TheRoadFromAPackage) {
    namespace pack = vireo::pack;
    const Chunk body = Part("body", {{"hero_mat", {"trans", "sk", "muki"}}, {"hero_mat", {}, 4}});
    const Chunk cape = Part("cape", {{"cape_mat"}});
    Mins b;
    b.name = "body";
    b.lightSets = {0};
    Mins c;
    c.joint = 1;
    c.part = 1;
    c.name = "cape";
    const Bytes model = ModelBytes({body, cape}, {b, c}, 1, {{0}});
    // The skeleton and element writers return other vector types than the package entries take, so
    // those two are copied by range further down.
    const std::vector<unsigned char> bones = skltest::Write(Bones());
    elbtest::ElementIds ids;
    ids.elements.resize(1);
    ids.elements[0].name = "head";
    ids.elements[0].joint = "sk";
    const auto elements = elbtest::Write(ids);
    fixtures::TextureData texture;
    texture.payload = fixtures::WriteDdsImage(4, 4, 0xFF808080u);
    const Bytes txb = fixtures::WriteTextureData(texture);
    const Bytes heroMat = MaterialBytes(0), capeMat = MaterialBytes(0x2001 | 0x40);
    std::vector<std::uint8_t> image = pack::buildResourcePackage({
        {"hero/hero.wrb", pack::makeTypeCode("wrb"), 0, 1, model},
        {"hero/hero_mat", pack::makeTypeCode("sdrb"), 0, 2, heroMat},
        {"hero/cape_mat", pack::makeTypeCode("sdrb"), 0, 3, capeMat},
        {"hero/SKIN.txb", pack::makeTypeCode("txb"), 0, 4, txb},
        {"hero/hero.skl", pack::makeTypeCode("skl"), 0, 5, {bones.begin(), bones.end()}},
        {"hero/hero.elb", pack::makeTypeCode("elb"), 0, 6, {elements.begin(), elements.end()}},
    }, {.rootType = pack::makeTypeCode("trb")});
    ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(image.data(), std::uint32_t(image.size()));
    // Clears any factories already registered, so that the tree is built from the two
    // registrations that follow. The set is destroyed again at the end and does not reach other
    // tests.
    Res::DestroyResourceFactorySet();
    Res::RegisterResourceTypes();
    R::RegisterRendererFactories();
    {
        // The tree, the finder and the drawable live in this inner block, so they are gone before
        // the factories are destroyed and while the package bytes still exist.
        SG::ReferencePtr<SG::DagNode> holder(new (Engine::Memory::MakeTag("Test")) Res::ResourceRoot(Res::NameKey("holder")));
        Res::ResourceNode* tree = Res::BuildResourceTree(holder.Get(), Res::NameKey("hero"), &package);
        ASSERT_NE(nullptr, tree);
        Res::ResourceNode* trees[] = {tree};
        // Counts what the factories made before any drawable exists, so that an entry that failed
        // to load shows up here and not as a puzzling result later.
        R::ResourceFinder finder(trees, 1, nullptr);
        EXPECT_EQ(1u, finder.GetModels().size());
        EXPECT_EQ(2u, finder.GetMaterials().size());
        EXPECT_EQ(1u, finder.GetTextures().size());
        EXPECT_EQ(1u, finder.GetSkeletons().size());
        EXPECT_EQ(1u, finder.GetElementIds().size());

        estimate_ = R::EstimateModelInstanceArenaSize(trees, 1, nullptr);
        arena_.reset(new std::uint8_t[estimate_ + 16]());
        auto* block = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(arena_.get()) + 15) & ~std::uintptr_t(15));
        // used_ still has its starting value of 0 here, since this test opens the arena just once.
        ASSERT_TRUE(R::OpenFixedMemory(block, &used_, estimate_));
        drawable_ = R::CreateModelInstance(trees, 1, "hero01", nullptr);
        R::CloseFixedMemory();
        ASSERT_NE(nullptr, drawable_);
        EXPECT_EQ(0, Logged("Error Fixed Memory"));
        EXPECT_LE(used_ + R::kArenaMargin, estimate_);
        ASSERT_EQ(2, drawable_->GetInstanceCount());
        ASSERT_EQ(1, drawable_->GetLightCount());
        EXPECT_NE(nullptr, drawable_->GetLight(0));
        EXPECT_EQ(0, drawable_->GetSkeleton()->FindElement("head"));
        const R::MaterialInstanceNode* hero = drawable_->GetInstance(0)->GetDrawTag(0)->material;
        ASSERT_NE(nullptr, hero);
        ASSERT_NE(nullptr, hero->GetTextures());
        auto* packed = SG::DownCast<R::TextureResourceNode>(finder.GetTextures()[0].node);
        ASSERT_NE(nullptr, packed);
        ASSERT_NE(nullptr, packed->GetTexture()) << "the txb entry's image";
        // Compares the texture itself, so the sampler must be bound to the image from the package
        // and not merely to some texture.
        EXPECT_EQ(packed->GetTexture(), hero->GetTextures()->GetTexture(0)) << "bound by base name";

        const Math::Matrix44 world = Translation(0, 0, 2);
        Frame(world);
        R::DrawTagQueue* queue = R::GetDrawTagQueue();
        queue->passWord = 0x800;
        probe::clearJournal();
        drawable_->Draw();
        // The same three draws as for the character put together by hand.
        EXPECT_EQ(3u, RegistersAtDraws().size());
        queue->passWord = 0xFFF;
        // The drawable was made from the tree in this block, so it is destroyed here and not left
        // to TearDown, which runs after the tree has gone.
        R::DestroyModelInstance(drawable_);
        drawable_ = nullptr;
    }
    Res::DestroyResourceFactorySet();
}

}  // namespace
