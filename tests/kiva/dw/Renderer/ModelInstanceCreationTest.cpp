// Model instance creation over resource trees of fixture data: a model node with an instance
// table, skeletons chosen by name, element-id resources joined by the compositor, instance
// records applied to model instances, and damaged or surplus records.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdCompositor.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/ElementIdWriter.h>
#include <writers/MaterialWriter.h>
#include <writers/SkeletonWriter.h>
#include <writers/StreamWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace EI = ::Varn::Kiva::Engine::Dw::SceneGraph::ElementId;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Engine = ::Varn::Kiva::Engine;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

// Capture gets no context argument, so messages collect in this shared list. SetUp empties it, so
// a test sees only its own messages.
std::vector<std::string> gLog;
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}
bool Logged(const char* part) {
    return std::any_of(gLog.begin(), gLog.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

// The mesh count sits big-endian at byte 20 of HEAD and has to agree with the number of MESH
// chunks appended below.
Chunk Part(const std::string& name, int meshes) {
    Bytes head(24, 0);
    const Bytes count = Word(std::uint32_t(meshes));
    std::copy(count.begin(), count.end(), head.begin() + 20);
    Bytes nameBytes(name.begin(), name.end());
    nameBytes.push_back(0);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", nameBytes)});
    for (int j = 0; j < meshes; ++j) {
        fixtures::MeshDescription m;
        m.vertexCount = 3;
        fixtures::Stream positions;
        positions.elements = {{0, 1, 3, 0, 0}};
        // Three vertices of 12 bytes each make the 36 bytes of data, and the indices 0, 1, 2 name
        // each vertex once. Change count, stride and data together.
        positions.count = 3;
        positions.stride = 12;
        positions.data.assign(36, 0);
        m.streams = {fixtures::IndexStream({0, 1, 2}), positions};
        part.children.push_back(fixtures::MeshChunk(m));
    }
    return part;
}

// An instance record: HEAD (big-endian joint and part, the bytes, native float and words), NAME.
struct Mins {
    // Joints count from zero, so the default -1 links the instance to none.
    std::int32_t joint = -1;
    std::uint32_t part = 0;
    std::uint8_t valueB = 1, group = 0, lightSets = 0;
    std::uint32_t passMask = 0;
    std::int32_t second = -1;
    std::string name = "inst";
    // 36 is the full record. A smaller value cuts fields off the end, which is how a test makes a
    // damaged record.
    std::size_t headBytes = 36;
};

Chunk MinsChunk(const Mins& m) {
    Bytes head = Word(std::uint32_t(m.joint));
    const Bytes part = Word(m.part);
    head.insert(head.end(), part.begin(), part.end());
    // These are bytes 8 to 15. The 7 comes back as the instance's recordValue, and the last four
    // bytes are the light group numbers, of which lightSets gives the count.
    head.insert(head.end(), {7, m.valueB, m.group, m.lightSets, 0, 1, 2, 3});
    const float offset = 0.5f;
    // The head has only 16 bytes at this point, so it must grow to 36 before the copies write at
    // offsets 16, 28 and 32. They keep the machine's own byte order, unlike joint and part.
    head.resize(36, 0);
    std::memcpy(&head[16], &offset, 4);
    std::memcpy(&head[28], &m.passMask, 4);
    std::memcpy(&head[32], &m.second, 4);
    // The cut comes after all fields are written, so the copies above stay in bounds. At 20 bytes
    // the float at 16 survives, while the words at 28 and 32 are lost.
    head.resize(m.headBytes);
    Bytes name(m.name.begin(), m.name.end());
    name.push_back(0);
    return MakeChunk("MINS", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", name)});
}

// The instance count is written apart from the records, so a test can state fewer instances than
// it supplies. The part count does follow the parts given, big-endian at byte 20 of HEAD.
Bytes Model(const std::vector<Chunk>& parts, std::uint32_t instances, const std::vector<Mins>& records) {
    Bytes head(28, 0);
    const Bytes count = Word(std::uint32_t(parts.size()));
    std::copy(count.begin(), count.end(), head.begin() + 20);
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head)});
    for (const Chunk& p : parts) mdlc.children.push_back(p);
    Chunk mict = MakeChunk("MICT", Word(instances));
    for (const Mins& m : records) mict.children.push_back(MinsChunk(m));
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

// Joints "trans", "sk", "muki" in a chain.
skltest::Skeleton Bones() {
    // The tests rely on these indices: "trans" is 0, "sk" is 1 and "muki" is 2.
    skltest::Skeleton s = skltest::Chain(3);
    s.nodes[0].name = "trans";
    s.nodes[1].name = "sk";
    s.nodes[2].name = "muki";
    return s;
}

// Each test fills root_ through AddModel and AddSkeleton, then calls Create, which builds the
// drawable from that one tree. The fixture owns everything the nodes may refer to, and TearDown
// releases it in dependency order.
class Creation : public ::testing::Test {
protected:
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The log callback is global to the engine, so the previous one is kept here and put back
        // in TearDown.
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        R::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        root_ = SG::ReferencePtr<Res::ResourceNode>(new (Engine::Memory::MakeTag("Test")) Res::ResourceNode());
    }
    void TearDown() override {
        // The drawable goes first, while the resources it was built from still exist. Null is
        // passed when a test made no drawable or has already destroyed it.
        R::DestroyModelInstance(drawable_);
        root_ = {};
        // The model nodes were created on the handles, so their last references have to go before
        // the handles do. The bytes in stores_ live longer still, until the fixture itself is
        // destroyed.
        models_.clear();
        handles_.clear();
        // The heap is unregistered here because heap_ is a member and is destroyed only after
        // TearDown.
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    void AddModel(const Bytes& bytes, const char* name) {
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + 16]());
        // Rounds the address up to a multiple of 16: 0x1008 plus 15 is 0x1017, and clearing the
        // low four bits gives 0x1010. The shift is at most 15 bytes, so the 16 spare bytes always
        // leave room for the data.
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = R::kTypeModel;
        R::ModelResourceNode* node = R::ModelResourceNode::CreateOnHandle(&type, name, handles_.back().get(), nullptr);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on
        // without the model.
        ASSERT_NE(nullptr, node);
        // This second reference keeps the node alive when a test replaces root_, so it is released
        // in TearDown, ahead of its handle.
        models_.emplace_back(node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    void AddSkeleton(const skltest::Skeleton& s, const char* name) {
        const std::vector<unsigned char> bin = skltest::Write(s);
        // The written bytes are local to this function, so the node needs its own copy of them.
        Res::SkeletonResourceNode* node = Res::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), name);
        ASSERT_NE(nullptr, node);
        root_->AddChild(SG::ReferencePtr<SG::DagNode>(node));
    }
    R::DrawableObject* Create() {
        Res::ResourceNode* trees[] = {root_.Get()};
        // The result is stored for TearDown to destroy. A test that calls Create again must
        // destroy the first drawable itself, or its pointer is overwritten.
        drawable_ = R::CreateModelInstance(trees, 1, "hero01", nullptr);
        return drawable_;
    }

    Engine::EngineLogFunction savedLog_ = nullptr;
    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;
    std::vector<SG::ReferencePtr<R::ModelResourceNode>> models_;
    SG::ReferencePtr<Res::ResourceNode> root_;
    R::DrawableObject* drawable_ = nullptr;
};

TEST_F(Creation, NoModelGivesNoDrawable) {
    // A skeleton alone is not enough: without a model node the result is null.
    AddSkeleton(Bones(), "hero.skl");
    EXPECT_EQ(nullptr, Create());
}

TEST_F(Creation, OneSkeletonServesAnyModelAndRecordsBecomeInstances) {
    Mins linked;
    linked.joint = 2;
    linked.group = 3;
    linked.name = "coat";
    linked.second = 1;
    // The model declares one instance, so this second record is one too many. It must be dropped
    // with a message and not become an instance.
    Mins surplus;
    AddModel(Model({Part("body", 2)}, 1, {linked, surplus}), "hero.wrb");
    // The stem "other" does not match "hero", but a lone skeleton is taken whatever its name.
    AddSkeleton(Bones(), "other.skl");
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("hero01", d->GetName());
    EXPECT_EQ(0, std::strncmp("hero", d->GetCode(), 4));
    ASSERT_NE(nullptr, d->GetSkeleton());
    // 1 is the index of "sk" in Bones; a drawable without a skeleton has -1 here.
    EXPECT_EQ(1, d->shJoint);
    EXPECT_EQ(0x400u, d->flags & 0x400u);
    ASSERT_EQ(1, d->GetInstanceCount()) << "one instance for N = 1";
    EXPECT_TRUE(Logged("past its 1 instances"));
    R::ModelInstanceNode* instance = d->GetInstance(0);
    EXPECT_STREQ("coat", instance->GetName());
    EXPECT_STREQ("body", instance->GetModelName());
    // One tag for each of the two meshes of "body".
    EXPECT_EQ(2u, instance->GetDrawTagCount());
    EXPECT_EQ(3, instance->instanceGroup);
    EXPECT_EQ(1u, instance->passMask) << "byte 9 when the word at 28 is zero";
    EXPECT_EQ(0.5f, instance->shadowDepthOffset);
    EXPECT_EQ(7u, instance->recordValue);
    const SG::Skeleton* skeleton = d->GetSkeleton()->GetSkeleton();
    const Engine::Math::Matrix44 link = instance->GetLinkMatrix();
    // The record names joint 2, so the link matrix must carry the translation of that joint, which
    // is held in row 3.
    EXPECT_EQ(skeleton->GetMatrixRecord(2)->model[3].x, link[3].x);
    // Every tag is unbound (the trees hold no material): nothing is drawn, each reported.
    EXPECT_EQ(nullptr, instance->GetDrawTag(0)->material);
}

TEST_F(Creation, SkeletonsAreChosenByStemOrNotAtAll) {
    // With two skeletons the name decides: "hero.skl" has the stem of "hero.wrb" and is chosen,
    // although "villain.skl" was added first.
    AddModel(Model({Part("body", 1)}, 1, {Mins{}}), "hero.wrb");
    AddSkeleton(Bones(), "villain.skl");
    AddSkeleton(Bones(), "hero.skl");
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    EXPECT_NE(nullptr, d->GetSkeleton());
    EXPECT_EQ(1, d->GetInstanceCount());
    R::DestroyModelInstance(drawable_);
    // Clearing the pointer keeps TearDown from destroying the same drawable twice if the next
    // Create is not reached.
    drawable_ = nullptr;

    // A fresh root drops the skeletons added above; otherwise "hero.skl" would still be found.
    root_ = SG::ReferencePtr<Res::ResourceNode>(new (Engine::Memory::MakeTag("Test")) Res::ResourceNode());
    AddModel(Model({Part("body", 1)}, 1, {Mins{}}), "hero.wrb");
    AddSkeleton(Bones(), "villain.skl");
    // "heroine" begins with "hero" but is a different stem, so neither skeleton matches. The
    // drawable is still made, with no skeleton and no instances, even though the model has a
    // record.
    AddSkeleton(Bones(), "heroine.skl");
    d = Create();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(nullptr, d->GetSkeleton());
    EXPECT_EQ(0, d->GetInstanceCount());
    EXPECT_EQ(-1, d->shJoint);
}

TEST_F(Creation, RecordsPastThePartsTheJointsOrTheirHeadsAreContained) {
    Mins noPart;
    // The model has one part, so index 5 names none. The instance keeps its name but gets no model
    // name and no draw tags.
    noPart.part = 5;
    noPart.name = "ghost";
    Mins farJoint;
    // Bones has three joints, so 40 lies outside and the link matrix must stay the identity, with
    // 1 on the diagonal and no translation.
    farJoint.joint = 40;
    farJoint.second = 99;
    farJoint.lightSets = 200;  // no light groups exist; at most four numbers are read
    Mins cut;
    // 20 bytes end before the words at 28 and 32, so the record is reported as too short and its
    // instance gets no tags.
    cut.headBytes = 20;
    AddModel(Model({Part("body", 1)}, 3, {noPart, farJoint, cut}), "hero.wrb");
    AddSkeleton(Bones(), "hero.skl");
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    // Damaged records still take their place, so instance k belongs to record k in the checks
    // below.
    ASSERT_EQ(3, d->GetInstanceCount());
    EXPECT_STREQ("ghost", d->GetInstance(0)->GetName());
    EXPECT_EQ(nullptr, d->GetInstance(0)->GetModelName());
    EXPECT_EQ(0u, d->GetInstance(0)->GetDrawTagCount());
    const Engine::Math::Matrix44 link = d->GetInstance(1)->GetLinkMatrix();
    EXPECT_EQ(1.0f, link[0].x);
    EXPECT_EQ(0.0f, link[3].x) << "a joint past the skeleton is none";
    EXPECT_EQ(0, d->GetInstance(1)->GetLightGroupCount());
    EXPECT_EQ(0u, d->GetInstance(2)->GetDrawTagCount());
    EXPECT_TRUE(Logged("record 2 is too short"));
}

TEST_F(Creation, TheCompositorNumbersContainersInTurn) {
    elbtest::ElementIds first, second;
    first.elements.resize(2);
    first.elements[0].name = "head";
    first.elements[0].joint = "sk";
    first.elements[1].name = "hand";
    first.elements[1].joint = "muki";
    second.elements.resize(1);
    second.elements[0].name = "tail";
    second.elements[0].joint = "trans";
    second.elements[0].position[1] = 4.0f;
    const auto a = elbtest::Write(first), b = elbtest::Write(second);
    EI::ElementIdBinaryParser pa(a.data(), a.size()), pb(b.data(), b.size());
    EI::ElementIdCompositor c;
    // A refused null takes no slot: the container count below is 2 after the two real parsers.
    EXPECT_FALSE(c.Add(nullptr));
    ASSERT_TRUE(c.Add(&pa));
    ASSERT_TRUE(c.Add(&pb));
    EXPECT_EQ(2, c.GetContainerCount());
    EXPECT_EQ(3, c.GetElementCount());
    // Numbers run on from one container to the next. The first holds "head" 0 and "hand" 1, so
    // "tail", element 0 of the second, becomes 0 + 2 = 2.
    EXPECT_EQ(1, c.FindElement("hand"));
    EXPECT_EQ(2, c.FindElement("tail"));
    EXPECT_EQ(-1, c.FindElement("wing"));
    EXPECT_STREQ("trans", c.GetJointName(2));
    EXPECT_EQ(4.0f, c.GetPosition(2).y);
    EXPECT_EQ(1.0f, c.GetPosition(2).w);
    // With three elements, -1 and 3 are the nearest indices outside the range. They give null
    // names and data, the origin with w of 1, no influences and a neutral factor of 1.
    for (std::int32_t outside : {-1, 3, 1000}) {
        EXPECT_EQ(nullptr, c.GetJointName(outside));
        EXPECT_EQ(nullptr, c.GetPositionData(outside));
        const Engine::Math::Vector p = c.GetPosition(outside);
        EXPECT_EQ(0.0f, p.x);
        EXPECT_EQ(1.0f, p.w);
        EXPECT_FALSE(c.HasInfluences(outside));
        EXPECT_EQ(1.0f, c.GetInfluenceFactor(outside));
    }
    // Two slots are already taken, so the loop starts at 2 and fills the rest. The same parser may
    // be added repeatedly.
    for (int k = 2; k < EI::ElementIdCompositor::kSlots; ++k) EXPECT_TRUE(c.Add(&pa));
    EXPECT_FALSE(c.Add(&pa)) << "sixteen slots";
}

}  // namespace

namespace {

TEST_F(Creation, MaterialsOfTheTreesGetTheirTexturesAndInstances) {
    AddModel(Model({Part("body", 1)}, 1, {Mins{}}), "hero.wrb");
    // Materials load their programs through the shader factory.
    std::unique_ptr<R::ShaderFactory, void (*)(R::ShaderFactory*)> factory(
        new (Engine::Memory::MakeTag("Test")) R::ShaderFactory(), [](R::ShaderFactory* f) { delete f; });
    fixtures::MaterialData data;
    data.programs = {{"a.vpo", 1}, {"a.fpo", 1}};
    fixtures::Parameter skin;
    skin.kind = 2;
    skin.name = "skin.diffuse";
    skin.reference = true;  // an all-zero id: bound by base name
    data.samplers = {skin};
    const Bytes bytes = fixtures::WriteMaterialData(data);
    const std::uint32_t type = R::kTypeMaterial;
    SG::ReferencePtr<R::MaterialResourceNode> material(
        R::MaterialResourceNode::CreateFromMemory(&type, "hero_mat", bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_NE(nullptr, material->GetMaterial());
    root_->AddChild(SG::ReferencePtr<SG::DagNode>(material.Get()));
    SG::ReferencePtr<R::TextureResourceNode> texture(R::CreateEmptyTextureNode());
    // The name differs from "skin.diffuse" in case and in what follows the dot, so the match rests
    // on the base name alone, without regard to case.
    texture->SetName("SKIN.txb");
    texture->GetHolder()->Set(RI::CreateTexture2D(4, 4, 1, 0, 4), true);
    root_->AddChild(SG::ReferencePtr<SG::DagNode>(texture.Get()));

    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1, d->GetMaterialInstanceCount());
    R::MaterialInstanceNode* mi = d->GetMaterialInstance(0);
    ASSERT_NE(nullptr, mi);
    // The material shares the texture node's own holder, and the instance's texture set shows the
    // same texture in slot 0.
    EXPECT_EQ(texture->GetHolder(), material->GetMaterial()->GetTextureHolder(0));
    ASSERT_NE(nullptr, mi->GetTextures());
    EXPECT_EQ(texture->GetTexture(), mi->GetTextures()->GetTexture(0));
    EXPECT_NE(nullptr, mi->GetAnimation());
    EXPECT_EQ(1, mi->GetPixelProgramCount());
    // The drawable goes first, then the tree, then the test's own reference, which would otherwise
    // keep the material alive after root_ is cleared.
    R::DestroyModelInstance(drawable_);
    drawable_ = nullptr;
    root_ = {};
    material = {};
}

}  // namespace

namespace {

TEST_F(Creation, AModelWithACellGridMakesBatchInstances) {
    // The chunks are put together by hand because Model has no place for the WICR chunk. HEAD has
    // the same layout as there, with a part count of 1.
    Bytes head(28, 0);
    const Bytes count = Word(1);
    std::copy(count.begin(), count.end(), head.begin() + 20);
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head), Part("grass", 2)});
    Chunk mict = MakeChunk("MICT", Word(1));
    mict.children.push_back(MinsChunk(Mins{}));
    Bytes wich;
    // Six words make 24 bytes, and the six floats of the box follow at byte 24, for a 48-byte
    // header.
    for (std::uint32_t w : {5u, 0u, 0u, 0x00010001u, 0x3F800000u, 0u}) {
        const Bytes b = Word(w);
        wich.insert(wich.end(), b.begin(), b.end());
    }
    for (float f : {-1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f}) fixtures::PutF32(wich, f);
    const Bytes cell(8, 0);  // one cell without elements
    // WICE has to be present even with nothing in it, because a grid without that chunk is not
    // valid.
    Chunk wicr = MakeChunk("WICR", {}, {MakeChunk("WICH", wich), MakeChunk("WICG", cell), MakeChunk("WICE", {})});
    AddModel(fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, wicr, mict})), "field.wrb");
    AddSkeleton(Bones(), "field.skl");
    R::DrawableObject* d = Create();
    ASSERT_NE(nullptr, d);
    ASSERT_EQ(1, d->GetInstanceCount());
    R::ModelInstanceNode* instance = d->GetInstance(0);
    EXPECT_TRUE(instance->IsBatchInstance());
    ASSERT_EQ(1u, instance->GetDrawTagCount()) << "one tag whatever the part's meshes";
    const R::MeshDrawTag* tag = instance->GetDrawTag(0);
    ASSERT_NE(nullptr, tag->batch);
    EXPECT_TRUE(tag->batch->IsValid());
    EXPECT_EQ(0, tag->rigid);
    // The record links to no joint, so the world box equals the box in the grid header: -1 is its
    // first float and 6 its last.
    EXPECT_EQ(-1.0f, tag->worldBox.min.x);
    EXPECT_EQ(6.0f, tag->worldBox.max.z);
    EXPECT_EQ(4.0f, instance->GetBounds().max.x);
    instance->PrepareBatches();  // no dynamic geometry: nothing collected
    EXPECT_EQ(0u, tag->batch->indexCount);
}

}  // namespace
