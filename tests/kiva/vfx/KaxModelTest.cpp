// Model objects of "vmdl" resources built from embedded effect model files on the stand-in
// device: the model of its own with its textures bound through the resource, the parameter
// snapshot restored before each draw, and the cube for records whose file cannot be made
// (past the binary, of version 0, cut short, a reload of a model kind above 1); model and
// texture nodes in a movable heap that draw the same after a compaction.
#include "LogCapture.h"
#include "VfxBuildableModels.h"
#include "VfxModelFixture.h"

#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>

#include <writers/VmdlWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace R = Varn::Kiva::Engine::Vfx::Kax::Resource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using fixtures::VmdlDescription;
using fixtures::WriteVmdl;
using vfxtest::LogCapture;
namespace VRM = vfxtest::VRM;
namespace Mat = vfxtest::Mat;

// The same category goes to the handle, to the resource built over it in Make and to the texture
// object made in the mesh texture test.
constexpr std::uint8_t kCategory = 14;

// Finds nothing: the texture list falls back to the dummy texture.
struct NoTextures : IV::IResourceReference {
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override {}
    IV::IResource* FindResource(std::uint32_t, const void*) override { return nullptr; }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// Each call gives a fresh description, so a test can spoil one field before the binary is written.
// The order of the texture names is the order of the model's texture table: tx_a is entry 0 and
// tx_b entry 1.
VmdlDescription WithModel(std::uint32_t version = 4, std::uint32_t revision = 0) {
    VmdlDescription d;
    d.id = "md_mesh";
    d.textures = {"tx_a", "tx_b"};
    d.modelFile = fixtures::WriteVfxModel(vfxtest::MeshModel(), version, revision, false);
    return d;
}

// The members depend on each other from the bottom up: a resource points to its handle, and the
// handle to the bytes of its binary. Members are destroyed in reverse order of declaration, so
// keep the binaries declared before the handles and the handles before the resources.
class KaxModelTest : public vfxtest::VfxModelDevice {
protected:
    void SetUp() override {
        VfxModelDevice::SetUp();
        // The manager becomes the default before the two dummies are made, and TearDown undoes the
        // three steps in the opposite order.
        X::ExResourceManager::SetDefault(&manager);
        X::ExModelResource::CreateDummyExModelResource_Static();
        X::ExTextureResource::CreateDummyExTextureResource_Static();
    }
    void TearDown() override {
        // The resources go first because their models may be the shared cube and their texture
        // tables may hold the shared dummy texture, both of which the next two calls delete.
        resources.clear();
        X::ExTextureResource::DeleteDummyExTextureResource();
        X::ExModelResource::DeleteDummyExModelResource();
        X::ExResourceManager::SetDefault(nullptr);
        VfxModelDevice::TearDown();
    }
    X::ExModelResource* Make(const VmdlDescription& d) {
        // Growing the outer vector moves the inner ones, and a moved vector keeps its buffer. The
        // data addresses held by earlier handles therefore stay valid when another binary is
        // added, as long as no stored binary is itself resized.
        binaries.push_back(WriteVmdl(d));
        handles.push_back(std::make_unique<M::Handle>(kCategory, binaries.back().data(), 0));
        resources.push_back(std::make_unique<X::ExModelResource>(
            kCategory, handles.back().get(), std::uint32_t(binaries.back().size()), nullptr, &finder));
        // The constructor does not stand in for this call: the tests look at the model only after
        // Build. The pointer returned below is borrowed, as the fixture keeps ownership until
        // TearDown.
        resources.back()->Build();
        return resources.back().get();
    }
    // There is one cube, owned by the dummy resource, so comparing a resource's model with this
    // pointer tells a fallback from a model of its own.
    static R::BaseModel* Cube() { return X::ExModelResource::GetDummy()->GetModel(); }
    static VRM::VfxTexture* DummyTexture() { return X::ExTextureResource::GetDummy()->GetTexture()->GetEffectTexture(); }

    X::ExResourceManager manager{nullptr, 16000};
    NoTextures finder;
    std::vector<std::vector<std::uint8_t>> binaries;
    std::vector<std::unique_ptr<M::Handle>> handles;
    std::vector<std::unique_ptr<X::ExModelResource>> resources;
};

TEST_F(KaxModelTest, AKindOneRecordBuildsItsOwnModelFromEitherFileForm) {
    // The two file forms are version 4 with revision 0 and version 2 with revision 1. All checks
    // below hold for both, apart from the version read back.
    for (auto [version, revision] : {std::pair{4u, 0u}, std::pair{2u, 1u}}) {
        SCOPED_TRACE(version);
        X::ExModelResource* r = Make(WithModel(version, revision));
        auto* model = dynamic_cast<R::KaxModel*>(r->GetModel());
        ASSERT_NE(model, nullptr);
        EXPECT_NE(r->GetModel(), Cube());
        EXPECT_EQ(model->GetFileVersion(), version);
        EXPECT_EQ(model->GetModelKind(), 0u);
        EXPECT_EQ(model->GetMeshCount(), 2u);
        // Eight bytes are the seven letters and the terminator, so a longer id that starts with
        // the same letters would not match.
        EXPECT_EQ(std::memcmp(model->GetId(), "md_mesh", 8), 0);
        // The size has to exceed the two objects together, so it must count further memory that
        // the model holds.
        EXPECT_GT(r->GetMemorySize(), std::uint32_t(sizeof(X::ExModelResource) + sizeof(R::KaxModel)));
        // Both list entries are missing here: each binds the dummy texture.
        VRM::VfxModelResource* resource = model->GetModelResource();
        ASSERT_EQ(resource->GetTextureCount(), 2u);
        EXPECT_EQ(resource->GetTextureTable()[0], DummyTexture());
        EXPECT_EQ(resource->GetTextureTable()[1], DummyTexture());
        model->Draw();  // the nodes draw on the stand-in device
    }
}

TEST_F(KaxModelTest, TheRecordsAnimationAndInstanceFilesBecomeTheModelsResources) {
    VmdlDescription d = WithModel();
    // Version 4 is accepted here, while the same writer's version 2 is one of the fallback cases
    // further down.
    d.animationFile = fixtures::WriteVfxAnimation(fixtures::VfxAnimationDescription{}, 4, false);
    d.instanceFile = fixtures::WriteVfxInstance(fixtures::VfxInstanceDescription{}, 2, false);
    X::ExModelResource* r = Make(d);
    auto* model = dynamic_cast<R::KaxModel*>(r->GetModel());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetAnimationResource(), nullptr);
    // The effect resource and the model object must share one animation resource, hence the
    // comparison of pointers and not of contents.
    EXPECT_EQ(model->GetModelResource()->GetAnimationResource(), model->GetAnimationResource());
    EXPECT_NE(model->GetInstanceResource(), nullptr);
}

TEST_F(KaxModelTest, AMeshTextureIsSetAndRestoredAndAnIndexBeyondTheCountChangesNothing) {
    X::ExModelResource* r = Make(WithModel());
    auto* model = dynamic_cast<R::KaxModel*>(r->GetModel());
    ASSERT_NE(model, nullptr);
    VRM::VfxMaterialResource* mesh = model->GetModelResource()->GetMaterial(0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_GE(mesh->textureCount, 1u);
    const R::KaxTexture* dummy = X::ExTextureResource::GetDummy()->GetTexture();
    VRM::VfxTexture* const before = mesh->currentTextures[0];
    // Valid texture indices run from 0 to textureCount - 1, so the count itself is the first one
    // out of range. The next call is out of range in the other argument: the model has two meshes,
    // and 7 is past both.
    model->SetMeshTexture(0, mesh->textureCount, dummy);  // past the mesh's textures
    model->SetMeshTexture(7, 0, dummy);                   // no such mesh
    EXPECT_EQ(mesh->currentTextures[0], before);
    R::KaxDummyTexture wrapped(kCategory);  // a texture object of its own
    ASSERT_NE(wrapped.GetEffectTexture(), nullptr);
    model->SetMeshTexture(0, 0, &wrapped);
    EXPECT_EQ(mesh->currentTextures[0], wrapped.GetEffectTexture());
    EXPECT_EQ(mesh->baseTextures[0], before);  // the defaults stay
    // A null texture is not bound as null: it puts the default from baseTextures back in this one
    // slot.
    model->SetMeshTexture(0, 0, nullptr);
    EXPECT_EQ(mesh->currentTextures[0], before);
    model->SetMeshTexture(0, 0, &wrapped);
    // The reset also matters for lifetime: wrapped is a local that dies at the end of the test,
    // while the model lives until TearDown. After this call the slot no longer refers to it.
    model->ResetMeshTextures();
    EXPECT_EQ(mesh->currentTextures[0], before);
}

TEST_F(KaxModelTest, TheParameterSnapshotRestoresTheSavedValuesBeforeEachDraw) {
    X::ExModelResource* r = Make(WithModel());
    auto* model = dynamic_cast<R::KaxModel*>(r->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_GE(model->GetSavedParameterCount(), 2u);  // the vector parameters of both meshes
    const std::uint8_t slot = Mat::FindParameterIndex("tintColor");
    // An index of 255 means that the name has no slot, so it must be ruled out before it is used
    // to read the table.
    ASSERT_NE(slot, 255);
    // This points into the shared parameter table and is no copy. Writing through it changes what
    // a draw would use without the model knowing, which is the situation the snapshot has to
    // repair.
    float* value = Mat::GetMaterialParameterTable()->GetValue(slot);
    float saved[4];
    std::memcpy(saved, value, sizeof saved);
    const float other[4] = {7, 7, 7, 7};
    std::memcpy(value, other, sizeof other);
    // The restoring step is called by itself, so the table can be read straight after it without a
    // draw in between.
    model->PrepareParameters();
    EXPECT_EQ(std::memcmp(value, saved, sizeof saved), 0);
}

TEST_F(KaxModelTest, UpToFourLightsAreWrittenWithTheirKindsAndRangeTerms) {
    namespace Dr = ::Varn::Kiva::Engine::Dw::Renderer;
    // Six nodes against a table of four: the first three cover the light kinds, the fourth is
    // switched off, and the last two must be dropped.
    std::vector<Dr::LightNode> nodes(6);
    nodes[0].kind = Dr::LightNode::kDirectional;
    nodes[0].range = 0;  // the largest range term
    nodes[0].colour[0] = 0.5f;
    nodes[0].intensity = 2;
    nodes[1].kind = Dr::LightNode::kSpot;
    nodes[1].coneAngle = 1.0f;
    nodes[1].penumbraAngle = 0.25f;
    nodes[1].range = 4;
    nodes[2].kind = Dr::LightNode::kPoint;
    nodes[3].enabled = 0;
    std::vector<Dr::LightNode*> lights;
    for (Dr::LightNode& n : nodes) lights.push_back(&n);
    Dr::LightSet set("test");
    // The set only points to the vector, so the vector has to outlive the call to WriteLights.
    set.lights = &lights;
    R::KaxModel::WriteLights(&set);
    const VRM::EffectLightEnvironment& table = VRM::GetEffectLightEnvironment();
    EXPECT_EQ(table.lightCount, 4u);  // six in the set
    EXPECT_EQ(table.lights[0].kind, 1u);
    // The range term is the reciprocal of the range. A range of 0 has none, so the largest finite
    // float stands in for it, while the spot light's range of 4 gives 1 / 4 = 0.25.
    EXPECT_EQ(table.lights[0].parameters[3], 3.4028235e38f);
    // The colour is stored already multiplied by the intensity: 0.5 * 2 = 1.
    EXPECT_EQ(table.lights[0].colour[0], 1.0f);
    EXPECT_EQ(table.lights[0].position[2], 1.0f);
    EXPECT_EQ(table.lights[1].kind, 2u);
    // Cosines are stored in place of angles, so the wider angle gives the smaller number:
    // cos(0.75) is about 0.732 and cos(0.5) about 0.878. Both angles come from the cone of 1.0 and
    // the penumbra of 0.25.
    EXPECT_FLOAT_EQ(table.lights[1].parameters[0], std::cos(0.75f));
    EXPECT_FLOAT_EQ(table.lights[1].parameters[1], std::cos(0.5f));
    EXPECT_FLOAT_EQ(table.lights[1].parameters[3], 0.25f);
    EXPECT_EQ(table.lights[2].kind, 3u);
    EXPECT_EQ(table.lights[2].parameters[3], 0.0f);
    // A disabled light still takes its place in the table, with kind 0, and counts towards the
    // four. The fifth node does not move up to replace it.
    EXPECT_EQ(table.lights[3].kind, 0u);
    EXPECT_EQ(table.lights[3].parameters[1], 1.0f);
    Dr::LightSet empty("none");
    // This set has no list of lights at all. The count must drop from the 4 left by the call
    // before, or later draws would still see the old lights.
    R::KaxModel::WriteLights(&empty);
    EXPECT_EQ(table.lightCount, 0u);
    R::KaxModel::WriteLights(nullptr);
    EXPECT_EQ(table.lightCount, 0u);
}

TEST_F(KaxModelTest, FogAndDistortionWriteTheirParameters) {
    const Mat::CachedParameterSlots& slots = Mat::GetCachedParameterSlots();
    Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    // The four floats are copied out, so a result does not change when a later call writes the
    // same slot.
    auto value = [table](std::uint8_t slot) {
        const float* v = table->GetValue(slot);
        return std::vector<float>(v, v + 4);
    };
    ASSERT_NE(slots.fogParam, 255);
    const float fog[4] = {0.5f, 2, 3, 4};
    R::KaxModel::SetFogParam(fog);
    EXPECT_EQ(value(slots.fogParam), (std::vector<float>{0.5f, 2, 3, 4}));
    // Null does not keep the values written before: it sets all four to one.
    R::KaxModel::SetFogParam(nullptr);
    EXPECT_EQ(value(slots.fogParam), (std::vector<float>{1, 1, 1, 1}));
    R::KaxModel::ResetFog();
    EXPECT_EQ(value(slots.fogColor), (std::vector<float>{0, 0, 0, 0}));

    R::KaxModel::DistortionRecord r{};
    for (int i = 0; i < 4; ++i) r.centre[i] = float(10 + i);
    // The array starts at word 4 of the record, so word n sits at w[n - 4]. Filling each word with
    // its own number lets the expected vectors below show which word went where: 12, 4, 5, 9 means
    // w[8], w[0], w[1], w[5].
    for (int n = 4; n <= 14; ++n) r.w[n - 4] = float(n);
    // Word 8 is the angle in radians, so it loses its number and takes a value with a simple
    // matrix.
    r.w[8 - 4] = 3.14159265f / 2;  // a quarter turn
    R::KaxModel::SetDistortionParameters(nullptr, r);
    EXPECT_EQ(value(slots.distortionParam), (std::vector<float>{12, 4, 5, 9}));
    EXPECT_EQ(value(slots.distortionPivot), (std::vector<float>{6, 7, 0, 1}));
    EXPECT_EQ(value(slots.distortionNormalPower), (std::vector<float>{13, 14, 0, 1}));
    EXPECT_EQ(value(slots.distortionScreenTexSize), (std::vector<float>{10, 11, 0, 1}));
    EXPECT_EQ(value(slots.distortionModelCenter), (std::vector<float>{10, 11, 12, 13}));
    // The x axis turns onto y: row 0 of the matrix is (0, 1, 0, 0).
    const float* turn = table->GetValue(slots.distortionRotMatrix);
    // The tolerance is needed because the float nearest to half of pi has a cosine that is tiny
    // but not zero. Index 4 is the start of the second row, where the sine appears negated.
    EXPECT_NEAR(turn[0], 0.0f, 1e-6f);
    EXPECT_NEAR(turn[1], 1.0f, 1e-6f);
    EXPECT_NEAR(turn[4], -1.0f, 1e-6f);
    EXPECT_NEAR(turn[15], 1.0f, 1e-6f);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters and
// digits. The edit changes a description that would otherwise build.
struct Unbuildable {
    const char* name;
    std::function<void(VmdlDescription&)> edit;
};

class KaxModelFallback : public KaxModelTest, public ::testing::WithParamInterface<Unbuildable> {};

TEST_P(KaxModelFallback, BuildsTheCubeWithoutAStop) {
    VmdlDescription d = WithModel();
    GetParam().edit(d);
    // The capture has to exist before Make, because the message is logged during the build.
    LogCapture log;
    X::ExModelResource* r = Make(d);
    EXPECT_EQ(r->GetModel(), Cube());
    EXPECT_TRUE(log.Contains("use dummy model"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, KaxModelFallback,
    ::testing::Values(Unbuildable{"NoModelFile", [](VmdlDescription& d) { d.modelFile.clear(); }},
                      Unbuildable{"FilePastTheBinary", [](VmdlDescription& d) { d.modelFileSize = 1u << 20; }},
                      Unbuildable{"VersionZero", [](VmdlDescription& d) { d.modelFile[8] = 0; }},
                      Unbuildable{"FileCutShort", [](VmdlDescription& d) { d.modelFile.resize(24); }},
                      Unbuildable{"HeaderOnly", [](VmdlDescription& d) { d.modelFile.resize(16); }},
                      Unbuildable{"OldAnimationFile",
                                  [](VmdlDescription& d) {
                                      // The model file stays valid here. An animation file that
                                      // cannot be used is enough to turn the whole record into the
                                      // cube, so the model is not kept without its animation.
                                      d.animationFile =
                                          fixtures::WriteVfxAnimation(fixtures::VfxAnimationDescription{}, 2, false);
                                  }},
                      Unbuildable{"AnimationFileCutShort",
                                  [](VmdlDescription& d) {
                                      d.animationFile =
                                          fixtures::WriteVfxAnimation(fixtures::VfxAnimationDescription{}, 4, false);
                                      d.animationFile.resize(12);
                                  }}),
    [](const ::testing::TestParamInfo<Unbuildable>& info) { return std::string(info.param.name); });

TEST_F(KaxModelTest, AReloadRebuildsTheModelAndAModelKindAboveOneGivesTheCube) {
    X::ExModelResource* r = Make(WithModel());
    ASSERT_NE(dynamic_cast<R::KaxModel*>(r->GetModel()), nullptr);
    // Replacements arrive as new blocks, as compaction-free reloads hand them over.
    auto replace = [this, r](const VmdlDescription& d) {
        // The new block is added beside the old one and not written over it, so the old bytes and
        // the old handle are still alive while the resource changes over.
        binaries.push_back(WriteVmdl(d));
        handles.push_back(std::make_unique<M::Handle>(kCategory, binaries.back().data(), 0));
        r->ReplaceHandle(handles.back().get());
    };
    replace(WithModel(2, 1));
    // The model is fetched again because the reload built a new one, so a pointer taken before it
    // must not be used. No Build call is needed, as ReplaceHandle rebuilds by itself.
    auto* model = dynamic_cast<R::KaxModel*>(r->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetFileVersion(), 2u);
    VmdlDescription odd = WithModel();
    // Only the kind changes. The embedded file is still good, so the cube can come from nothing
    // but the kind.
    odd.modelKind = 2;
    LogCapture log;
    replace(odd);
    EXPECT_EQ(r->GetModel(), Cube());
    EXPECT_TRUE(log.Contains("use dummy model"));
}

}  // namespace

#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <writers/VtexWriter.h>

#include <cstdlib>
#include <map>
#include <tuple>

namespace {

namespace Sg = Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;
using Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
using Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
using Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
namespace probe = ::plat::gpu::testing;

// Finds the nodes it was given by name.
class NamedNodes : public IReferenceResource {
public:
    // The pointers are borrowed: the test holds the references, and it must not look a name up
    // after releasing its node.
    std::map<std::string, ResourceNode*> byName;
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName& name) override {
        // The name is read for at most 16 characters, so one that fills the whole field without a
        // terminator is not read past its end. The type argument is ignored, and an unknown name
        // gives null.
        auto it = byName.find(std::string(name.chars, strnlen(name.chars, 16)));
        return it == byName.end() ? nullptr : it->second;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(IReferenceResourceListener*) override { return true; }
    bool RemoveListener(IReferenceResourceListener*) override { return true; }
};

// What a draw of the model puts on the device: streams and draws (with their vertex and index
// buffers), textures, in order.
std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t, const void*>> DrawCalls() {
    // Each tuple is operation, index, type, value and object. The object is compared by address,
    // so two lists are equal only if the draws use the very same buffers and textures.
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t, const void*>> out;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetTexture || e.op == probe::Op::SetStreamSource || e.op == probe::Op::Draw ||
            e.op == probe::Op::DrawIndexed || e.op == probe::Op::DrawUser || e.op == probe::Op::DrawIndexedUser)
            out.emplace_back(int(e.op), e.index, e.type, e.value, e.object);
    return out;
}

// Texture and model nodes over copies in a movable heap whose first 8 KiB are a hole: the
// model binds the texture node's texture, and after the compaction closes the hole every
// address follows and the model draws as before.
TEST_F(KaxModelTest, ModelAndTextureNodesInAMovableHeapDrawTheSameAfterCompaction) {
    Varn::Kiva::Engine::Vfx::Kax::Manager effects(nullptr);
    effects.SetMovableData(1);
    mem::Space* parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "ModelNodesParent");
    {
        // The two pools supply the heap's block and listener records, 64 of each. They must
        // outlive the heap and be gone before the parent, and the enclosing braces give exactly
        // that order.
        alt::FixedAllocatorCompound blocks(parent, mem::kBlockRecordSize, 64 * mem::kBlockRecordSize);
        alt::FixedAllocatorCompound listeners(parent, mem::kListenerRecordSize, 64 * mem::kListenerRecordSize);
        constexpr std::size_t kHeapSize = 1 << 18;
        // aligned_alloc wants a size that is a multiple of the alignment: 262144 is 2048 * 128.
        // The heap works inside this memory, so it is freed only after the heap is destroyed.
        void* memory = std::aligned_alloc(128, kHeapSize);
        alt::SeparateHeapSpace* heap =
            alt::createSeparateHeapSpace(kHeapSize, memory, parent, &blocks, &listeners, "ModelNodesHeap");
        // The hole is allocated first so that it lies at the bottom, with both nodes' copies above
        // it. Freeing it later gives them 8192 bytes to slide down into.
        alt::IHandle* hole = heap->AllocateHandle(8192, 128, "hole");
        // The copy space is static and shared by all nodes. It is set before the nodes copy their
        // data and cleared before the heap is destroyed, or it would be left pointing to a dead
        // heap.
        Sg::BaseResourceSgnode::SetCopySpace(heap);
        NamedNodes nodes;
        {
            fixtures::VtexDescription t;
            t.id = "tx_a";
            const std::vector<std::uint8_t> vtex = fixtures::WriteVtex(t);
            SG::ReferencePtr<ResourceNode> textureHeld(new (mem::MakeTag("test")) Sg::TextureResourceSgnode());
            auto* texture = SG::DownCast<Sg::TextureResourceSgnode>(textureHeld.Get());
            texture->InitializeFromData(vtex.data(), std::uint32_t(vtex.size()), &nodes);
            // The texture must be listed before the model looks it up by name. Only tx_a is
            // listed, so tx_b stays missing and entry 1 falls back to the dummy.
            nodes.byName["tx_a"] = texture;
            const std::vector<std::uint8_t> vmdl = WriteVmdl(WithModel());
            SG::ReferencePtr<ResourceNode> modelHeld(new (mem::MakeTag("test")) Sg::ModelResourceSgnode());
            auto* model = SG::DownCast<Sg::ModelResourceSgnode>(modelHeld.Get());
            model->InitializeFromData(vmdl.data(), std::uint32_t(vmdl.size()), &nodes,
                                      Sg::BaseResourceSgnode::kModelCopyAlignment);
            ASSERT_EQ(texture->GetErrorCode(), 0u);
            ASSERT_EQ(model->GetErrorCode(), 0u);
            model->Build();
            ASSERT_TRUE(model->IsBuilt());
            auto* resource = static_cast<X::ExModelResource*>(model->GetRuntimeResource());
            auto* kax = dynamic_cast<R::KaxModel*>(resource->GetModel());
            ASSERT_NE(kax, nullptr) << "a model of its own, not the cube";
            VRM::VfxTexture* bound =
                static_cast<X::ExTextureResource*>(texture->GetRuntimeResource())->GetTexture()->GetEffectTexture();
            // This comes first because a texture node that had itself fallen back to the dummy
            // would make the next check pass for the wrong reason.
            ASSERT_NE(bound, DummyTexture());
            EXPECT_EQ(kax->GetModelResource()->GetTextureTable()[0], bound);
            EXPECT_EQ(kax->GetModelResource()->GetTextureTable()[1], DummyTexture());

            Core()->BeginScene();
            // Each frame's unit draw starts with a state cache that forgets the device.
            VRM::RenderStateCache::GetInstance().Invalidate(false);
            probe::clearJournal();
            kax->Draw();
            const auto first = DrawCalls();
            ASSERT_FALSE(first.empty());
            std::size_t draws = 0;
            for (const auto& call : first) draws += std::get<0>(call) == int(probe::Op::DrawIndexed);
            EXPECT_EQ(draws, 2u) << "one draw per mesh node";

            Varn::Kiva::Engine::Math::Vector centre;
            kax->GetModelResource()->ComputeCentroid(centre);
            // The addresses are kept as plain numbers to measure the distance moved. They must not
            // be read through once the heap has been compacted.
            auto* modelData = static_cast<std::uint8_t*>(model->GetDataAddress());
            auto* textureData = static_cast<std::uint8_t*>(texture->GetDataAddress());
            heap->FreeHandle(hole);
            heap->CompactLow();
            const std::ptrdiff_t modelMoved = static_cast<std::uint8_t*>(model->GetDataAddress()) - modelData;
            const std::ptrdiff_t textureMoved = static_cast<std::uint8_t*>(texture->GetDataAddress()) - textureData;
            // Moving down makes the difference negative. The hole allows up to 8192 bytes, and
            // half of that is asked for, which leaves room for alignment.
            EXPECT_LE(modelMoved, -4096);
            EXPECT_LE(textureMoved, -4096);
            EXPECT_EQ(model->GetDataAddress(), model->GetDataBlock()->GetAddress());
            EXPECT_EQ(model->GetEffectsHandle()->GetAddress(), model->GetDataAddress());
            EXPECT_EQ(texture->GetEffectsHandle()->GetAddress(), texture->GetDataAddress());
            // The image is a pointer into the binary, so it has to be worked out again from the
            // new address and the unchanged offset. Left alone, it would point to the old place.
            EXPECT_EQ(resource->GetBinary().image.Base(),
                      static_cast<std::uint8_t*>(model->GetDataAddress()) + resource->GetBinary().imageOffset);
            EXPECT_TRUE(resource->GetFlags() & X::ExBaseResource::kFlagMoved);
            // The move must repair the existing model and not rebuild it: the same object and the
            // same bound texture are expected.
            EXPECT_EQ(resource->GetModel(), kax);
            EXPECT_EQ(kax->GetModelResource()->GetTextureTable()[0], bound);
            // The vertices the model reads are where they were.
            Varn::Kiva::Engine::Math::Vector after;
            kax->GetModelResource()->ComputeCentroid(after);
            // A bitwise comparison is fair, since the same vertices through the same arithmetic
            // give the same bits.
            EXPECT_EQ(std::memcmp(&after, &centre, sizeof centre), 0);

            // The second draw needs the same forgotten state as the first. Otherwise the cache
            // could skip calls that set what is already set, and the two lists would differ
            // without any fault in the move.
            VRM::RenderStateCache::GetInstance().Invalidate(false);
            probe::clearJournal();
            kax->Draw();
            EXPECT_EQ(DrawCalls(), first) << "the next frame draws the same";
            Core()->EndScene();
            // The model goes before the texture that its table points to, and both go while the
            // heap holding their copies still exists.
            modelHeld = nullptr;
            textureHeld = nullptr;
        }
        Sg::BaseResourceSgnode::SetCopySpace(nullptr);
        // The heap is destroyed while its memory, its record pools and its parent are all still
        // there, since it was built on each of them.
        alt::destroyAlternativeSpace(heap);
        std::free(memory);
    }
    mem::DestroySpace(parent);
}

}  // namespace
