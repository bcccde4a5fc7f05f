// The demo data folder as the game reads it: the base archive registered with a live file
// controller, then the demo character read through the character loader's model read into the
// world's resource graph, made a drawable, and its idle motion played on its skeleton; and a
// sound of the demo bank played into the audio rig's capture.
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/MeshStream.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>
#include <gtest/gtest.h>
#include <bit>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>
#include <Kiva/Engine/Dw/Renderer/ModelResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Listeners/ListenerInstances.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/ActorControlClips.h>
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Plugins/SoundClips.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/animation/LipSyncStream.h>
#include <app/common/sound/cut/CutSoundPlan.h>
#include <app/common/GameMain/field/GameFieldStreamServices.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/Xkq.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/field/FieldStreamManager.h>
#include <app/common/io/DecompressionStream.h>
#include <app/common/io/FileController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/Controller/ChainInstance.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <util/lib_gf/FileIdProbe.h>
#include <writers/PathDataWriter.h>
#include <app/common/loader/BgSkyTables.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <Kiva/Engine/Sd/Driver/SoundContainer.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>
#include <Kiva/Engine/Sd/Driver/IStreamReaderEx.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/audio/Audio.h>
#include <plat/audio/AudioTesting.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include "../../kiva/memory/LogCapture.h"
#include "../../kiva/memory/MovableTestSupport.h"
#include "PackWriter.h"

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Fw = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace Engine = ::Varn::Kiva::Engine;
namespace Sd = ::Varn::Kiva::Engine::Sd;
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace Cut {
namespace Player = ::Varn::Kiva::Engine::Cut::CutScenePlayer;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
namespace Listeners = ::Varn::Kiva::Engine::Cut::Listeners;
namespace Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler;
}  // namespace Cut
namespace rig = plat::audio::testing;
using vireo::loader::ChrLoader;
using vireo::loader::LoaderEntry;

constexpr const char* kDataFolder = VIREO_DEMO_DATA;
constexpr std::uint32_t kStreamRegion = 3 * 1024 * 1024;
constexpr std::int32_t kBaseGroup = 8;
constexpr std::uint64_t kMapSet001Id = 0x40000c0001;
constexpr std::uint64_t kCutsceneId = 0x0300000050;  // "cut/c001_intro.scb"  // "MapSet001", the map sets of location 1

FixedName N(const char* text) { return FixedName::fromText(text); }

// Engine log lines at report level 2 and above, but for the traces that start as one of
// the given texts.
std::vector<std::string> Reports(const memtest::LogCapture& log, const std::vector<std::string>& traces = {}) {
    std::vector<std::string> out;
    for (const auto& [level, text] : log.Lines()) {
        bool trace = false;
        for (const std::string& t : traces) trace = trace || text.rfind(t, 0) == 0;
        if (level >= 2 && !trace) out.push_back(text);
    }
    return out;
}

// The demo data's base archive registered with a live file controller while it lives.
class DemoArchive {
public:
    bool Open() {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        vireo::io::initDecompressionHeap();
        stream_.resize(kStreamRegion);
        const std::uint32_t third = kStreamRegion / 3;
        controller_ = new vireo::io::FileController(stream_.data(), third, stream_.data() + third, 2 * third);
        controller_->setDataFolders(kDataFolder, 0);
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        if (!vireo::pack::readFileBytes(std::string(kDataFolder) + "/" + vireo::pack::listFileName("", "win32"), &list_)) {
            ADD_FAILURE() << "no demo data in " << kDataFolder;
            return false;
        }
        return vireo::io::kAddListOk == controller_->addFileList(kBaseGroup, list_.data(), std::uint32_t(list_.size()),
                                                                 vireo::pack::imageFileName("", "win32").c_str(), 0, 0, 0);
    }
    ~DemoArchive() {
        if (!controller_) return;
        controller_->removeFileList(list_.data());
        delete controller_;
    }
    // A copy of the entry of that id; empty when it cannot be read.
    std::vector<std::uint8_t> Read(std::uint64_t id) {
        std::int32_t size = 0;
        void* data = vireo::io::FileController::loadById(id, &size, nullptr, 0, -1);
        if (!data) return {};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> copy(bytes, bytes + size);
        vireo::io::FileMemoryAllocatorDefault::instance()->release(data);
        return copy;
    }

private:
    std::vector<std::uint8_t> stream_;
    std::vector<std::uint8_t> list_;
    vireo::io::FileController* controller_ = nullptr;
};

// The demo archive, and the world's resource graph with the drawing engine's node factories,
// as start-up installs them.
class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(archive_.Open());
        vireo::loader::createLoaderRecordPools();

        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        R::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
        Res::DestroyResourceFactorySet();
        Res::RegisterResourceTypes();
        R::RegisterRendererFactories();
        A::AnimationModuleStartup();
        ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(
            Engine::Memory::CreateSpace(Engine::Memory::kSystemHeap, 0, nullptr, "DemoLayout"), true));
        manager_ = new (Engine::Memory::MakeTag("Test")) R::DrawManager();
        graph_ = new (Engine::Memory::MakeTag("Test")) Fw::ResourceSceneGraph();
        build_ = new vireo::loader::SceneGraphBuild(graph_);
        vireo::loader::setResourceGraphBuild(build_);
        RI::BeginScene();
    }
    void TearDown() override {
        RI::EndScene();
        R::DestroyModelInstance(drawable_);
        delete loader_;
        vireo::loader::setResourceGraphBuild(nullptr);
        delete build_;
        delete graph_;
        delete manager_;
        A::AnimationModuleShutdown();
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        Res::DestroyResourceFactorySet();
        Alt::SetResourceSeparateHeap(nullptr);
        R::DestroyFixedMemoryContext();
        RI::Finalize();
        plat::gpu::testing::reset();
    }

    // The character's model read as the game installs it; its loader entry.
    LoaderEntry* LoadCharacter(const char* model) {
        loader_ = new ChrLoader(nullptr);
        vireo::loader::ChrLoaderHooks hooks;
        hooks.readModel = &vireo::loader::readChrModel;
        loader_->setHooks(hooks);
        loader_->loadModel(N(model), 0, nullptr, vireo::loader::kChrCategoryPop);
        vireo::ThreadUtil::MutexExLock hold(loader_->lock());
        return loader_->findEntry(N(model), 0);
    }
    // A drawable of the tree, inside an arena of the estimated size.
    R::DrawableObject* MakeDrawable(Res::ResourceNode* tree, const char* name) {
        Res::ResourceNode* trees[] = {tree};
        const std::uint32_t estimate = R::EstimateModelInstanceArenaSize(trees, 1, nullptr);
        arena_.assign(estimate + 16, 0);
        auto* block = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(arena_.data()) + 15) & ~std::uintptr_t(15));
        std::uint32_t used = 0;
        if (!R::OpenFixedMemory(block, &used, estimate)) return nullptr;
        drawable_ = R::CreateModelInstance(trees, 1, name, nullptr);
        R::CloseFixedMemory();
        return drawable_;
    }

    DemoArchive archive_;
    memtest::SeparateHeap heap_{2 * 1024 * 1024, 0, 256, 256};
    R::DrawManager* manager_ = nullptr;
    Fw::ResourceSceneGraph* graph_ = nullptr;
    vireo::loader::SceneGraphBuild* build_ = nullptr;
    ChrLoader* loader_ = nullptr;
    std::vector<std::uint8_t> arena_;
    R::DrawableObject* drawable_ = nullptr;
};

TEST_F(DemoWorld, TheCharacterLoadsThroughTheCharacterLoaderAndPlaysItsIdleMotion) {
    memtest::LogCapture engineLog;
    plat::os::testing::DebugOutputCapture debugOutput;
    LoaderEntry* entry = LoadCharacter("c001");
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->node) << debugOutput.Text();
    Res::ResourceNode* tree = entry->node;
    EXPECT_EQ(tree, loader_->findModel(N("c001")));

    // The tree holds the model, its material and texture, the skeleton, both motions and the IK.
    const std::uint32_t model = R::kTypeModel, skeleton = Res::kTypeSkeleton, motion = A::kTypeMotion;
    ASSERT_EQ(1u, tree->FindAllNodes(&model, true).size());
    ASSERT_EQ(1u, tree->FindAllNodes(&skeleton, true).size());
    const std::vector<Res::ResourceNode*> motions = tree->FindAllNodes(&motion, true);
    ASSERT_EQ(2u, motions.size());
    A::AnimationResourceNode* idle = nullptr;
    for (Res::ResourceNode* m : motions)
        if (std::string(m->GetName()).find("idle") != std::string::npos) idle = SG::DownCast<A::AnimationResourceNode>(m);
    ASSERT_NE(nullptr, idle);

    // The leg IK reads as the IK controller would read it: one layer, a solver per leg.
    const std::uint32_t ik = Res::MakeTypeCode("fbib");
    const std::vector<Res::ResourceNode*> iks = tree->FindAllNodes(&ik, true);
    ASSERT_EQ(1u, iks.size());
    auto* legs = SG::DownCast<Fw::Controllers::IKResourceNode>(iks[0]);
    ASSERT_NE(nullptr, legs);
    ASSERT_NE(nullptr, legs->GetData());
    ::Varn::Kiva::Engine::Fw::SceneObject::IK::IKData legData;
    ASSERT_EQ(nullptr, ::Varn::Kiva::Engine::Fw::SceneObject::IK::ReadIKData(legs->GetData(), legs->GetDataSize(), legData));
    ASSERT_EQ(1u, legData.layers.size());
    EXPECT_EQ(2u, legData.layers[0].solvers.size());

    R::DrawableObject* character = MakeDrawable(tree, "c001");
    ASSERT_NE(nullptr, character);
    // Her parts: the body, and the garment's coat, belt and legs in the instance groups of its
    // colour nodes 6, 7 and 8, which the garb colours recolour; one mesh each, as every box
    // shares the material.
    ASSERT_EQ(4, character->GetInstanceCount());
    const std::uint8_t kGroups[4] = {0, 6, 7, 8};
    for (std::int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kGroups[i], character->GetInstance(i)->instanceGroup);
        ASSERT_EQ(1u, character->GetInstance(i)->GetDrawTagCount());
        ASSERT_NE(nullptr, character->GetInstance(i)->GetDrawTag(0)->material);
        ASSERT_NE(nullptr, character->GetInstance(0)->GetDrawTag(0)->material);
        EXPECT_EQ(character->GetInstance(0)->GetDrawTag(0)->material->GetResource(),
                  character->GetInstance(i)->GetDrawTag(0)->material->GetResource());
    }
    const R::MaterialInstanceNode* material = character->GetInstance(0)->GetDrawTag(0)->material;
    ASSERT_NE(nullptr, material) << "the mesh binds to c001_body";
    ASSERT_NE(nullptr, material->GetTextures());
    EXPECT_NE(nullptr, material->GetTextures()->GetTexture(0)) << "the sampler binds to c001_skin.txb";
    // The texture reaches a sampler of the material's pixel program (found by the parameter's name).
    const R::MaterialInstanceNode::SamplerIndexContext* samplers = material->GetSamplerContext(0);
    ASSERT_NE(nullptr, samplers);
    ASSERT_EQ(1, samplers->count);
    EXPECT_NE(R::MaterialInstanceNode::kNoSampler, samplers->entries[0]) << "no sampler of the program is named so";
    // Its tint is a constant of the pixel program: the pixel stage's context binds it (a
    // vertex record would leave the program's register at zero and the body black).
    const R::MaterialInstanceNode::ConstantParameterContext* constants = material->GetPixelContext(0);
    ASSERT_NE(nullptr, constants);
    ASSERT_EQ(1, constants->count);
    EXPECT_NE(0u, constants->entries[0]) << "c001_tint reaches no constant of the pixel program";
    EXPECT_NE(0u, character->flags & R::SHManager::kShLitFlag) << "the body is lit by the probes";
    // Each program has an id of its own (programs of equal ids are one program to the renderer).
    const R::MaterialInstanceNode::ConstantParameterContext* vertexConstants = material->GetVertexContext(0);
    ASSERT_NE(nullptr, vertexConstants);
    const auto* vertexProgram = static_cast<const R::VertexShader*>(vertexConstants->program);
    const auto* pixelProgram = static_cast<const R::PixelShader*>(constants->program);
    ASSERT_TRUE(vertexProgram && pixelProgram);
    const R::ShaderIdentity none{};
    EXPECT_NE(none, vertexProgram->identity);
    EXPECT_NE(none, pixelProgram->identity);
    EXPECT_NE(0, std::memcmp(vertexProgram->identity.id, pixelProgram->identity.id, sizeof vertexProgram->identity.id));
    ASSERT_NE(nullptr, character->GetSkeleton());
    SG::Skeleton* bones = character->GetSkeleton()->GetSkeleton();
    ASSERT_NE(nullptr, bones);
    const int hips = bones->FindJointIndex("hips");
    const int chest = bones->FindJointIndex("chest");
    ASSERT_GE(hips, 0);
    ASSERT_GE(chest, 0);

    // 60 frames of the idle motion: the hips sink to 0.94 at frame 30 and rise back.
    A::AnimationController controller(bones->GetJoints(), 7);
    A::MotionControlLayer* layer = controller.AddLayer();
    ASSERT_NE(nullptr, layer);
    controller.BindMotion(layer, idle);
    A::MotionLayerStack stack;
    stack.AddLayer(layer, 0, 1);
    std::vector<float> heights;
    float lowest = 1.0f;
    for (int frame = 0; frame < 60; ++frame) {
        stack.UpdateFades();
        stack.Resolve();
        controller.Evaluate(stack);
        controller.ApplyCapturedRemainder(stack);
        controller.FinalizeIfPending();
        character->UpdateSkeleton();
        heights.push_back(bones->GetPose(hips)->translation.y);
        lowest = std::fmin(lowest, heights.back());
        layer->Advance({0, 1});
    }
    EXPECT_NEAR(0.95f, heights[0], 1e-4f);
    EXPECT_NEAR(0.94f, heights[30], 1e-4f);
    EXPECT_NEAR(0.94f, lowest, 1e-4f);
    EXPECT_NEAR(0.95f - 0.01f * 15 / 30, heights[15], 1e-4f) << "keys are joined by straight pieces";
    EXPECT_GT(std::fabs(bones->GetPose(chest)->rotation.x), 0.0f) << "the chest breathes";

    // The skin follows the pose: each vertex names the palette slot of its box's joint (the
    // joints and weights beside its position, where skinned programs read them), and the
    // slot's skinning matrix of the posed skeleton brings the hands down from the bound pose,
    // arms straight out, to her sides.
    const R::MeshDrawTag* tag = character->GetInstance(0)->GetDrawTag(0);
    ASSERT_NE(nullptr, tag->mesh);
    std::vector<std::uint32_t> semantics;
    for (const auto& entry : tag->mesh->streams.entries)
        for (const R::StreamElementRecord& r : entry.list->elements) semantics.push_back(r.semantic);
    EXPECT_NE(semantics.end(), std::find(semantics.begin(), semantics.end(), 14u)) << "no joints (TEXCOORD6)";
    EXPECT_NE(semantics.end(), std::find(semantics.begin(), semantics.end(), 15u)) << "no weights (TEXCOORD7)";
    const R::MatrixCollector* palette = character->GetInstance(0)->GetSkinMatrices(0);
    ASSERT_NE(nullptr, palette);
    ASSERT_EQ(std::int32_t(tag->mesh->envelopes.size()), palette->GetCount());
    for (const char* joint : {"l_hand", "r_hand"}) {
        SCOPED_TRACE(joint);
        std::int32_t slot = -1;
        for (std::size_t e = 0; e < tag->mesh->envelopes.size(); ++e)
            if (std::string(tag->mesh->envelopes[e].jointName ? tag->mesh->envelopes[e].jointName : "") == joint)
                slot = std::int32_t(e);
        ASSERT_GE(slot, 0);
        ASSERT_NE(nullptr, palette->GetMatrices()[slot]);
        const Engine::Math::Matrix44& skin = palette->GetMatrices()[slot]->skinning;
        // The hand box's centre in the bound pose (c001.model.txt), skinned by rows 0-2.
        const float x = joint[0] == 'l' ? 0.76f : -0.76f, y = 1.45f, z = 0.0f;
        const float skinnedY = skin[1][0] * x + skin[1][1] * y + skin[1][2] * z + skin[1][3];
        const float skinnedX = skin[0][0] * x + skin[0][1] * y + skin[0][2] * z + skin[0][3];
        EXPECT_LT(skinnedY, 1.0f) << "the hand stays up at shoulder height";
        EXPECT_LT(std::fabs(skinnedX), 0.4f) << "the hand stays out to the side";
    }
    EXPECT_TRUE(Reports(engineLog).empty()) << engineLog.Text();
    EXPECT_EQ(std::string::npos, debugOutput.Text().find("ChrLoader:")) << debugOutput.Text();
    controller.RemoveLayer(layer);
}

namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;

// The engine's world over the fixture's resource graph (borrowed), with an actor container,
// the physics host given (borrowed; none by default) and, when asked, a camera container.
class SceneWorld final : public Fw::BaseWorld {
public:
    explicit SceneWorld(Fw::ResourceSceneGraph* graph, KC::PhysicsHost* host = nullptr, bool cameras = false)
        : host_(host) {
        resourceSceneGraph = graph;
        actorContainer = new Fw::ActorContainer(this);
        if (cameras) cameraContainer = new Fw::CameraContainer();
    }
    ~SceneWorld() override { resourceSceneGraph = nullptr; }
    Fw::ActorContainer& Actors() { return *static_cast<Fw::ActorContainer*>(actorContainer); }
    KC::PhysicsHost* GetPhysicsHost() override { return host_; }

private:
    KC::PhysicsHost* host_;
};

float Distance(const Engine::Math::Vector& a, const Engine::Math::Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The demo characters' action pack "act_pc" brings its lip-sync pack by the id the lip-sync
// loader asks for; each voice line's stream reads to its last record.
TEST_F(DemoWorld, TheActionPacksLipSyncPackServesItsVoiceLines) {
    vireo::loader::LipSyncResourceLoader lip;
    lip.load(N("act_pc"), false, -1, 0);
    ASSERT_EQ(lip.entryCount(), 1u);
    struct Line {
        const char* name;
        std::size_t records;
        std::uint8_t mouthFlag, firstEvent;
    };
    for (const Line& line : {Line{"vc001_0001", 5, 1, 0x8c}, Line{"vc001_0002", 3, 0, 0x0b}}) {
        vireo::loader::LipSyncResourceManipulator read(&lip, N("act_pc"), N(line.name));
        ASSERT_NE(read.data(), nullptr) << line.name;
        vireo::animation::LipSyncStream stream;
        stream.start(read.data(), read.size(), 0);
        vireo::animation::LipSyncRecord record;
        std::size_t n = 0;
        std::uint8_t first = 0;
        while (stream.nextDue(1 << 30, record)) {
            if (n++ == 0 && record.count) first = record.events[0];
        }
        EXPECT_FALSE(stream.damaged()) << line.name;
        EXPECT_EQ(n, line.records) << line.name;
        EXPECT_EQ(stream.mouthFlag(), line.mouthFlag) << line.name;
        EXPECT_EQ(first, line.firstEvent) << line.name;
    }
    {
        vireo::loader::LipSyncResourceManipulator read(&lip, N("act_pc"), N("vc001_0003"));
        EXPECT_EQ(read.data(), nullptr);
    }
    lip.release(N("act_pc"));
    EXPECT_EQ(lip.entryCount(), 0u);
}

// The tail sticks out straight behind the hips at rest; two seconds of the chain's steps let
// it hang under gravity, its links kept within the chain's stretch limit.
TEST_F(DemoWorld, TheCharactersClothChainStepsAndItsTailHangs) {
    memtest::LogCapture engineLog;
    LoaderEntry* entry = LoadCharacter("c001");
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->node);
    KC::PhysicsHost host;
    ASSERT_TRUE(host.Initialize());
    {
        SceneWorld world(graph_, &host);
        auto* actor = static_cast<Fw::Actor*>(world.Actors().CreateActor("c001", 1));
        ASSERT_NE(nullptr, actor);
        actor->SetUpParts();
        ASSERT_TRUE(actor->CreateModel(entry->node, true, false));
        Fw::ModelObject* model = actor->GetModelObject();
        ASSERT_NE(nullptr, model);
        Fw::Controllers::PhysicsController* physics = model->GetPhysicsController();
        ASSERT_NE(nullptr, physics) << "the tree's phb node gives the model its physics";
        KC::PhysicsInstance* instance = physics->GetPhysicsInstance();
        const std::int32_t index = physics->FindObject("c001_tail");
        ASSERT_GE(index, 0);
        ASSERT_EQ(4, instance->GetObjectKind(index));
        auto* chain = static_cast<KC::ChainInstance*>(instance->GetObjectInstance(index));
        ASSERT_NE(nullptr, chain);
        ASSERT_EQ(1u, chain->GetChainObjects().Size());
        EXPECT_TRUE(chain->IsEnabled()) << "the chain is written enabled";

        KC::IJointObjectProxy* joints = physics->GetJointProxy();
        ASSERT_NE(nullptr, joints);
        const std::int32_t pin = joints->FindJoint("tail_0"), tip = joints->FindJoint("tail_2");
        ASSERT_GE(pin, 0);
        ASSERT_GE(tip, 0);
        Engine::Math::Vector pinAt, tipAt;
        joints->GetJointWorldPosition(&pinAt, pin);
        joints->GetJointWorldPosition(&tipAt, tip);
        EXPECT_NEAR(pinAt.y, tipAt.y, 1e-4f) << "straight out at rest";
        const float length = Distance(pinAt, tipAt);
        EXPECT_NEAR(0.3f, length, 1e-4f);

        for (int frame = 0; frame < 120; ++frame) instance->UpdateAllObjects(1.0f / 60);
        Engine::Math::Vector pinAfter, tipAfter;
        joints->GetJointWorldPosition(&pinAfter, pin);
        joints->GetJointWorldPosition(&tipAfter, tip);
        EXPECT_NEAR(pinAt.y, pinAfter.y, 1e-4f) << "the first particle stays pinned to its joint";
        EXPECT_LT(tipAfter.y, pinAfter.y - 0.15f) << "the tail hangs";
        EXPECT_LE(Distance(pinAfter, tipAfter), 1.2f * length + 1e-3f) << "links within the stretch limit";
        EXPECT_GT(Distance(pinAfter, tipAfter), 0.5f * length);
        EXPECT_TRUE(Reports(engineLog, {"create model"}).empty()) << engineLog.Text();
    }
    host.Finalize();
}


// Her leg IK over flat ground while she idles, stepped at two frame lengths: her feet stay side
// by side at one height, where her idle puts them, and her thighs stay on her hips (what the
// IK writes into a joint no motion sets is kept for the next frame, so a slide would grow).
TEST_F(DemoWorld, HerLegIKStandsBothFeetAlikeOnFlatGroundAtAnyFrameLength) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    memtest::LogCapture engineLog;
    LoaderEntry* entry = LoadCharacter("c001");
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->node);
    A::AnimationResourceNode* idle = nullptr;
    const std::uint32_t motion = A::kTypeMotion;
    for (Res::ResourceNode* m : entry->node->FindAllNodes(&motion, true))
        if (std::string(m->GetName()).find("idle") != std::string::npos) idle = SG::DownCast<A::AnimationResourceNode>(m);
    ASSERT_NE(nullptr, idle);
    KC::PhysicsHost host;
    ASSERT_TRUE(host.Initialize());
    for (const int framesPerStep : {1, 3}) {
        SCOPED_TRACE(framesPerStep);
        SceneWorld world(graph_, &host);
        auto* actor = static_cast<Fw::Actor*>(world.Actors().CreateActor("c001", 1));
        ASSERT_NE(nullptr, actor);
        actor->SetUpParts();
        ASSERT_TRUE(actor->CreateModel(entry->node, false, true));
        Fw::ModelObject* model = actor->GetModelObject();
        ASSERT_NE(nullptr, model);
        Fw::Controllers::IKController* ik = model->GetIKController();
        ASSERT_NE(nullptr, ik) << "the tree's fbib node gives the model its IK";
        ASSERT_EQ(1, ik->GetLayerCount());
        auto* legs = ik->GetIKLayer(0);
        RD::World ground;
        ASSERT_TRUE(ground.Initialize());
        RD::RigidBody* floor = ground.CreateRigidBody();
        floor->AddBoxShape(Engine::Math::Vector(2, 0.5f, 2, 0))->SetCollisionGroup(1);
        floor->SetPosition(Engine::Math::Vector(0, -0.5f, 0, 1));
        ground.Simulate(1.0f / 60);
        legs->SetRaycast(new Fw::IK::IKRaycast(legs->GetRaycastCount(), &ground));

        SG::Skeleton* bones = model->GetSkeleton();
        ASSERT_NE(nullptr, bones);
        const int left = bones->FindJointIndex("L_foot"), right = bones->FindJointIndex("R_foot");
        const int leftThigh = bones->FindJointIndex("L_femur"), rightThigh = bones->FindJointIndex("R_femur");
        ASSERT_TRUE(left >= 0 && right >= 0 && leftThigh >= 0 && rightThigh >= 0);
        const Engine::Math::Vector thighAt = bones->GetPose(leftThigh)->translation;
        A::AnimationController controller(bones->GetJoints(), 7);
        A::MotionControlLayer* layer = controller.AddLayer();
        ASSERT_NE(nullptr, layer);
        controller.BindMotion(layer, idle);
        A::MotionLayerStack stack;
        stack.AddLayer(layer, 0, 1);
        const std::int32_t ticks = 10000 * framesPerStep;
        float lowest = 1.0f, highest = 0.0f;
        // Four idle loops.
        for (int frame = 0; frame < 240; frame += framesPerStep) {
            stack.UpdateFades();
            stack.Resolve();
            controller.Evaluate(stack);
            controller.ApplyCapturedRemainder(stack);
            controller.FinalizeIfPending();
            bones->UpdateAllMatrices();
            ik->Update(&ticks);
            bones->UpdateAllMatrices();
            const float l = bones->GetJointWorldMatrix(left)[3].y, r = bones->GetJointWorldMatrix(right)[3].y;
            ASSERT_NEAR(l, r, 1e-4f) << "frame " << frame;
            lowest = std::fmin(lowest, l), highest = std::fmax(highest, l);
            layer->Advance({0, float(framesPerStep)});
        }
        // Her idle's hips sink by 0.01 and rise again; her straight legs carry her ankles with them.
        EXPECT_NEAR(0.05f, lowest, 2e-3f);
        EXPECT_NEAR(0.06f, highest, 2e-3f);
        for (const int thigh : {leftThigh, rightThigh}) {
            const Engine::Math::Vector& t = bones->GetPose(thigh)->translation;
            EXPECT_NEAR(std::fabs(thighAt.x), std::fabs(t.x), 1e-4f);
            EXPECT_NEAR(thighAt.y, t.y, 1e-4f) << "a thigh slid on her hips";
            EXPECT_NEAR(thighAt.z, t.z, 1e-4f);
        }
    }
    EXPECT_TRUE(Reports(engineLog, {"create model"}).empty()) << engineLog.Text();
    host.Finalize();
}

// Her foot-sound entries name joints of her skeleton, and each entry's side gives the tibia
// and femur the foot sounds take for the limb, all present: her two-legged family's kind
// (racial type 2) refuses none of them. Her root is "trans", where her ground is probed from.
TEST_F(DemoWorld, TheCharactersFootSoundEntriesNameHerFeetAndLegs) {
    memtest::LogCapture engineLog;
    // The game's own node for the type, as the loader's start-up registers it.
    namespace Mem = ::Varn::Kiva::Engine::Memory;
    Res::GetResourceFactorySet()->RegisterFactory(
        vireo::scene::FootSeResourceNode::kTypeCode,
        new (Mem::GetGlobalSpace(), Mem::MakeTag("Vireo.Loader")) vireo::scene::FootSeResourceNodeFactory());
    LoaderEntry* entry = LoadCharacter("c001");
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->node);
    const std::uint32_t fsb = Res::MakeTypeCode("fsb");
    const std::vector<Res::ResourceNode*> found = entry->node->FindAllNodes(&fsb, true);
    ASSERT_EQ(1u, found.size());
    auto* feet = dynamic_cast<vireo::scene::FootSeResourceNode*>(found[0]);
    ASSERT_NE(nullptr, feet) << "the fsb resource is read as a foot-sound node";
    ASSERT_EQ(2u, feet->getEntryCount());

    SceneWorld world(graph_, nullptr, true);
    auto* actor = static_cast<Fw::Actor*>(world.Actors().CreateActor("c001", 1));
    ASSERT_NE(nullptr, actor);
    actor->SetUpParts();
    ASSERT_TRUE(actor->CreateModel(entry->node, false, false));
    SG::Skeleton* bones = actor->GetModelObject()->GetMotionController()->GetSkeleton();
    ASSERT_NE(nullptr, bones);
    // The root the game measures her ground and her feet's heights from.
    EXPECT_EQ(0, bones->FindJointIndex("trans"));
    const struct {
        const char* foot;
        const char* tibia;
        const char* femur;
    } kLegs[] = {{"L_foot", "L_tibia", "L_femur"}, {"R_foot", "R_tibia", "R_femur"}};
    for (std::uint32_t n = 0; n < 2; ++n) {
        char name[64];
        ASSERT_TRUE(feet->getEntryName(std::int32_t(n), name, sizeof name));
        EXPECT_STREQ(kLegs[n].foot, name);
        EXPECT_GE(bones->FindJointIndex(name), 0) << name;
        vireo::scene::FootLimbJointNames joints;
        ASSERT_TRUE(vireo::scene::footLimbJointNames(2, n, name, &joints)) << name;
        EXPECT_STREQ(kLegs[n].tibia, joints.lower);
        EXPECT_STREQ(kLegs[n].femur, joints.upper);
        EXPECT_GE(bones->FindJointIndex(joints.lower), 0) << joints.lower;
        EXPECT_GE(bones->FindJointIndex(joints.upper), 0) << joints.upper;
    }
}

// The player's pack questions: every pack is there (the demo cutscene asks for none).
struct PacksPresent : ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource {
    bool RequestPack(const char*) override { return true; }
    void ReleasePack(const char*) override {}
    bool IsPackLoaded(const char*) override { return true; }
};

// The cutscene run to its end with the character as its actor, on the engine's default
// listeners: its camera dollies from (-2, 1.4, 4) to (2, 1.4, 4) looking at the chest, the
// character's walk schedule plays the walk motion on its skeleton, a tone of the bank se_demo
// reaches the capture, and a move of the character between frames 10 and 50 is undone at 50.
TEST_F(DemoWorld, TheCutsceneRunsToItsEndWithTheCharacterAsItsActor) {
    constexpr std::uint64_t kBankId = 0xA008000018;  // "sound/se_demo.qzb"
    rig::reset();
    plat::audio::setOutput(plat::audio::Output::Null);
    rig::setGate(true);
    Sd::SoundSystem::Initialize(0, "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nBUS A 2 2D\nBUS B 2 2D\nEND\n");
    ASSERT_FALSE(Sd::SoundSystem::IsSilentMode());
    memtest::LogCapture engineLog;  // the sound system's start-up lines are its own
    const std::vector<std::uint8_t> bankImage = archive_.Read(kBankId);
    ASSERT_FALSE(bankImage.empty());
    {
        LoaderEntry* entry = LoadCharacter("c001");
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, entry->node);
        SceneWorld world(graph_, nullptr, true);
        auto* actor = static_cast<Fw::Actor*>(world.Actors().CreateActor("c001", 1));
        ASSERT_NE(nullptr, actor);
        actor->SetUpParts();
        ASSERT_TRUE(actor->CreateModel(entry->node, false, false));
        Fw::MotionController* motions = actor->GetModelObject()->GetMotionController();
        ASSERT_NE(nullptr, motions);
        SG::Skeleton* bones = motions->GetSkeleton();
        ASSERT_NE(nullptr, bones);
        const int thigh = bones->FindJointIndex("L_femur");
        ASSERT_GE(thigh, 0);

        // The bank as a cut's sounds are held: a sound node of the cut sound type (its clip
        // asks for that type), which the cutscene's resources reach.
        Sd::Driver::SoundResourceNodeFactory banks;
        SG::ReferencePtr<Res::ResourceNode> bank;
        banks.CreateNodeFromMemory(bank, &vireo::sound::cut::kCutSoundType, "se_demo", bankImage.data(),
                                   std::uint32_t(bankImage.size()), 0);
        ASSERT_TRUE(bank);
        ASSERT_NE(0u, Sd::Driver::BankOf(bank.Get()));
        auto* resources = new Fw::ReferenceResource(graph_);
        resources->AddReference(bank.Get(), 0);

        Cut::Player::CutScenePlayer::DestroyInstance();
        Cut::Player::CutScenePlayer* player = Cut::Player::CutScenePlayer::GetInstance();
        ASSERT_NE(nullptr, player);
        PacksPresent packs;
        ASSERT_TRUE(player->Initialize(&world, &packs));
        Cut::Plugins::RegistActorControlClips(player->GetClipFactory());
        Cut::Plugins::RegistActorClips(player->GetClipFactory());
        Cut::Plugins::RegistCameraClips(player->GetClipFactory());
        Cut::Plugins::RegistMotionClips(player->GetClipFactory());
        Cut::Plugins::RegistSoundClips(player->GetClipFactory());
        Cut::Listeners::ListenerInstances listeners;
        listeners.CreateDefaultListeners();
        Cut::Listeners::ClipListenerHolder holder(&listeners);
        player->SetClipListenerHolders(new Cut::Scheduler::ClipListenerHolderContainer(&holder));

        const std::vector<std::uint8_t> image = archive_.Read(kCutsceneId);
        ASSERT_FALSE(image.empty());
        Cut::Scheduler::CutSceneResourceNodeFactory nodes;
        const std::uint32_t type = Res::MakeTypeCode("scb");
        SG::ReferencePtr<Res::ResourceNode> node;
        nodes.CreateNodeFromMemory(node, &type, "c001_intro", image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(node);
        Cut::Player::CutSceneObject* cut =
            player->CreateObject(static_cast<Cut::Scheduler::CutSceneResourceNode*>(node.Get()), 1, -1, resources);
        ASSERT_NE(nullptr, cut);
        cut->BindActor(actor, "ProxyActor");
        cut->Play();
        Cut::Scheduler::Scheduler* scheduler = cut->GetScheduler();
        ASSERT_NE(nullptr, scheduler);

        Sd::Driver::SoundDriver* driver = Sd::SoundSystem::GetSoundDriver();
        Sd::Driver::SoundContainer* sounds = driver->GetSoundContainer();
        rig::clearCapture();
        const Engine::Math::Vector start(1.0f, 0.0f, 2.0f, 1.0f), moved(5.0f, 0.0f, -3.0f, 1.0f);
        actor->SetPosition(start);
        Engine::Math::Vector during{}, after{};
        std::int32_t delta = Cut::Scheduler::GetTicksPerFrame();
        std::uint32_t step = std::uint32_t(delta);
        std::vector<Engine::Math::Vector> eyes;
        std::vector<float> thighTurns;
        float peak = 0.0f;
        double mixed = 0.0, now = 0.0;
        int frame = 0;
        for (; frame < 200 && scheduler->GetStatus() != Cut::Scheduler::kEnded; ++frame) {
            player->Update(&step);
            if (frame == 30) {
                actor->SetPosition(moved);
                actor->GetPosition(during);
            }
            motions->GetTaskNode().Invoke(&delta);  // the controller's frame task, as the scene runs it
            if (Engine::Common::ISceneObject::ICamera* camera = world.GetCameraContainer()->GetActiveCamera(0)) {
                Engine::Math::Matrix44 place;
                camera->GetViewMatrix().inverseRigid(place);
                eyes.push_back(place.row[3]);
            }
            thighTurns.push_back(bones->GetPose(thigh)->rotation.x);
            // A frame of the sound driver, and the rig's mix kept up with it.
            for (int ms = 0; ms < 33; ++ms) {
                sounds->UpdateMsec(1);
                driver->UpdateVSYNC(1);
            }
            for (now += 33.0; mixed <= now;) {
                ASSERT_TRUE(rig::runQuantum());
                for (const rig::Quantum& q : rig::capturedQuanta()) {
                    for (float v : q.samples) peak = std::fmax(peak, std::fabs(v));
                    mixed += double(q.samples.size() / q.channels) / 48.0;
                }
                rig::clearCapture();
            }
        }
        EXPECT_EQ(Cut::Scheduler::kEnded, scheduler->GetStatus()) << "the two-second block ends";
        EXPECT_GE(frame, 59);
        EXPECT_LT(frame, 200);

        // Frames 10 to 50 keep the character's place.
        actor->GetPosition(after);
        EXPECT_FLOAT_EQ(moved.x, during.x);
        EXPECT_FLOAT_EQ(start.x, after.x) << "the kept place is back";
        EXPECT_FLOAT_EQ(start.z, after.z);
        EXPECT_TRUE(actor->IsVisible());

        // The camera was made, placed every frame on its line and dropped at the clip's end.
        ASSERT_GE(eyes.size(), 55u) << engineLog.Text();
        EXPECT_NEAR(-2.0f, eyes.front().x, 0.1f);
        EXPECT_NEAR(2.0f, eyes.back().x, 0.1f);
        for (const Engine::Math::Vector& eye : eyes) {
            EXPECT_NEAR(1.4f, eye.y, 1e-3f);
            EXPECT_NEAR(4.0f, eye.z, 1e-3f);
        }
        for (std::size_t i = 1; i < eyes.size(); ++i) EXPECT_GT(eyes[i].x, eyes[i - 1].x) << i;
        EXPECT_EQ(nullptr, world.GetCameraContainer()->GetActiveCamera(0)) << "the clip's camera is gone";

        // The walk swings the left thigh 25 degrees each way (its curve holds degrees) while the
        // motion clip runs.
        const float quarter = std::sin(12.5f * 3.14159265f / 180.0f);  // a quaternion's x for 25 degrees
        const auto [least, most] = std::minmax_element(thighTurns.begin(), thighTurns.begin() + 45);
        EXPECT_NEAR(-quarter, *least, 0.01f);
        EXPECT_NEAR(quarter, *most, 0.01f);

        EXPECT_GT(peak, 0.05f) << "the tone is heard";
        // The tone has ended by now; the bank goes when its node does.
        for (int ms = 0; ms < 3000 && sounds->GetSoundCount() > 0; ++ms) {
            sounds->UpdateMsec(1);
            driver->UpdateVSYNC(1);
        }
        EXPECT_EQ(0, sounds->GetSoundCount());
        // Camera switches, the scheduler's status changes and the model build's timings are
        // traces, not reports; the engine's listener says once that the IK target has no
        // physics to reach for.
        EXPECT_EQ(std::vector<std::string>{},
                  Reports(engineLog, {"create model", "[Scheduler] SetStatus ", "[CAMERA",
                                      "[Cut] CutCharacterListener: engine actors offer no physics"}));
        player->ReleaseObject(cut);
        player->Finalize();
        Cut::Player::CutScenePlayer::DestroyInstance();
    }
    rig::setGate(false);
    Sd::SoundSystem::Shutdown(false);
    Sd::SoundSystem::testing::Reset();
    rig::reset();
}

// The map-set sheet of location 1 as the background loader's hooks read it.
vireo::ds::DatasheetBody* gMapSets = nullptr;
std::vector<std::int32_t> gLoadedBlocks;

TEST_F(DemoWorld, ZoneZ0100sMapSetLoadsItsBlockThroughTheBackgroundLoader) {
    memtest::LogCapture engineLog;
    plat::os::testing::DebugOutputCapture debugOutput;
    std::vector<std::uint8_t> sheet = archive_.Read(kMapSet001Id);
    ASSERT_FALSE(sheet.empty());
    vireo::ds::DatasheetBody mapSets;
    ASSERT_GE(mapSets.map("MapSet001", sheet.data(), std::uint32_t(sheet.size()), true,
                          vireo::ds::DatasheetSchema{0, 0, nullptr, nullptr, 0}),
              0);
    gMapSets = &mapSets;
    gLoadedBlocks.clear();
    vireo::loader::BgLoaderHooks hooks;
    hooks.findMapSetRow = [](const FixedName& name) { return gMapSets->findRow(name); };
    hooks.mapSetSheetsLoaded = [] { return true; };
    hooks.locationOfMapSet = [](const FixedName& name) { return gMapSets->findRow(name) ? 1 : -1; };
    hooks.mapSetLoaded = [](std::int32_t, const std::int32_t* blocks, std::int32_t count) {
        gLoadedBlocks.assign(blocks, blocks + count);
    };
    vireo::loader::BgLoader loader;
    loader.setHooks(hooks);
    // Zone z0100's map set (its "resourceset_id" row names it): location 1's block 0 and its
    // sky block 460, whose tables reach the renderer's draw context.
    R::DrawContext* context = R::GetDrawContext();
    ASSERT_NE(nullptr, context);
    ASSERT_EQ(0, loader.requestMapSet(N("mapset_wg")));
    EXPECT_EQ(1, loader.getCurrentLocation());
    EXPECT_EQ((std::vector<std::int32_t>{0, vireo::loader::kBgSkyBlock}), gLoadedBlocks);
    ASSERT_TRUE(loader.isBlockLoaded(0));
    ASSERT_TRUE(loader.isBlockLoaded(vireo::loader::kBgSkyBlock));
    EXPECT_NE(nullptr, context->skyChromaTexture) << "cm_sky_color1";
    EXPECT_NE(nullptr, context->skyPolarisationTexture) << "polari_sam1";
    EXPECT_NE(nullptr, context->skySolarTexture) << "solar_sam1";
    Res::ResourceNode* block = loader.findBlockNode(1, 0, false);
    ASSERT_NE(nullptr, block) << debugOutput.Text();

    // The scenery's model package, found by its name as the layout's background model binds
    // it: the model with its materials bound; then the collision and the layout.
    const std::uint32_t model = R::kTypeModel, physics = Res::MakeTypeCode("phb"),
                        layout = Lay::Resource::GetLayoutResourceTypeCode(), brt = Res::MakeTypeCode("brt");
    Res::ResourceNode* package = nullptr;
    {
        Fw::ReferenceResource blockBinder(nullptr);  // holds the block while it lives
        blockBinder.AddReference(block, 0);
        package = blockBinder.FindResource(brt, N("b000_scene"));
    }
    ASSERT_NE(nullptr, package);
    EXPECT_TRUE(SG::IsKindOf(package, Res::ResourceRoot::typeInfo)) << "an actor's model is made from a root";
    ASSERT_EQ(1u, package->FindAllNodes(&model, true).size());
    ASSERT_EQ(1u, block->FindAllNodes(&model, true).size()) << "the block holds the model once, in its package";
    R::DrawableObject* scenery = MakeDrawable(package, "b000");
    ASSERT_NE(nullptr, scenery);
    ASSERT_EQ(4, scenery->GetInstanceCount()) << "ground, crates, wall and the sky dome";
    std::map<std::string, const void*> pixelSets;  // by material: the shader set its pixel program draws with
    for (std::int32_t i = 0; i < scenery->GetInstanceCount(); ++i) {
        ASSERT_EQ(1u, scenery->GetInstance(i)->GetDrawTagCount());
        const R::MaterialInstanceNode* material = scenery->GetInstance(i)->GetDrawTag(0)->material;
        ASSERT_NE(nullptr, material) << i;
        if (std::string(material->GetName()) == "b000_sky") {
            // The dome names no texture: its programs read the sky tables, which the sky
            // driver binds beside the pixel-light driver.
            const R::MaterialShaderList* list = material->GetMaterial() ? material->GetMaterial()->GetShaderList() : nullptr;
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(1u, list->pixelPairs.size());
            ASSERT_NE(nullptr, list->pixelPairs[0].shader);
            EXPECT_EQ(2u, list->pixelPairs[0].shader->driverCount);
            pixelSets[material->GetName()] = list->pixelPairs[0].set;
            EXPECT_FALSE(scenery->GetInstance(i)->GetDrawTag(0)->TakesPrepass()) << "the sky has no depth";
            continue;
        }
        // The depth pass draws it, so the fog finds its distance.
        EXPECT_TRUE(scenery->GetInstance(i)->GetDrawTag(0)->TakesPrepass()) << material->GetName();
        ASSERT_NE(nullptr, material->GetTextures()) << i;
        EXPECT_NE(nullptr, material->GetTextures()->GetTexture(0)) << i;
        // The programs tile the texture once a unit: its sampler wraps (address 0 on U, V and
        // W), which takes the sampler's own states; without them it would be clamped.
        const R::TextureInstanceContainer::Instance* sampler = material->GetTextures()->GetEntry(0);
        ASSERT_NE(nullptr, sampler) << i;
        EXPECT_NE(nullptr, sampler->block) << i;
        EXPECT_EQ(0, sampler->packed[1] >> 4) << i;
        EXPECT_EQ(0, sampler->packed[2]) << i;
        const R::MaterialShaderList* list = material->GetMaterial() ? material->GetMaterial()->GetShaderList() : nullptr;
        ASSERT_NE(nullptr, list) << i;
        ASSERT_EQ(1u, list->pixelPairs.size()) << i;
        pixelSets[material->GetName()] = list->pixelPairs[0].set;
        // Its pixel program reads the light registers: the pixel-light driver serves it.
        ASSERT_NE(nullptr, list->pixelPairs[0].shader) << i;
        EXPECT_GE(list->pixelPairs[0].shader->driverCount, 1u) << material->GetName();
    }
    // The materials ask for the probes' light: the drawable is lit by them.
    EXPECT_NE(0u, scenery->flags & R::SHManager::kShLitFlag);
    // The ground, the crates (the wall shares the crates' material) and the sky have pixel
    // programs of their own: each draws with its own, not with whichever program the renderer
    // met first.
    ASSERT_EQ(3u, pixelSets.size());
    std::set<const void*> distinct;
    for (const auto& [name, set] : pixelSets) distinct.insert(set);
    EXPECT_EQ(3u, distinct.size());

    const std::vector<Res::ResourceNode*> collisions = block->FindAllNodes(&physics, true);
    ASSERT_EQ(1u, collisions.size());
    auto* collision = SG::DownCast<Fw::Controllers::PhysicsResourceNode>(collisions[0]);
    ASSERT_NE(nullptr, collision);
    ASSERT_NE(nullptr, collision->GetData());
    std::vector<std::uint8_t> image(static_cast<const std::uint8_t*>(collision->GetData()),
                                    static_cast<const std::uint8_t*>(collision->GetData()) + collision->GetDataSize());
    EXPECT_NE(nullptr, ::Varn::Kiva::Engine::Kinet::Controller::CheckPhbHeader(image.data(), image.size()));
    {
        // The ground's body comes first: its shape is the triangle mesh, read in place by the
        // physics library's mesh reader (so the image lies 16-aligned).
        namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
        namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
        std::vector<Engine::Math::Vector> aligned(image.size() / sizeof(Engine::Math::Vector) + 1);
        std::memcpy(aligned.data(), image.data(), image.size());
        RD::World world;
        ASSERT_TRUE(world.Initialize());
        RD::Shape* ground = KC::CreateShapeFromPhb(world.CreateRigidBody(), aligned.data(), image.size(), nullptr, nullptr);
        ASSERT_NE(nullptr, ground);
        EXPECT_EQ(RD::kTriangleMesh, ground->GetType());
    }

    {
        // The collision models the layout's faces bind (the area face's and the path face's
        // walking ground): physics image nodes of their own kind, found by name through a
        // binder over the block.
        const std::uint32_t bhp = Res::MakeTypeCode("bhp");
        const std::vector<Res::ResourceNode*> models = block->FindAllNodes(&bhp, true);
        ASSERT_EQ(2u, models.size());
        Fw::ReferenceResource binder(nullptr);
        binder.AddReference(block, 0);
        Res::ResourceNode* areaNode = binder.FindResource(bhp, N("b000_area"));
        Res::ResourceNode* walkNode = binder.FindResource(bhp, N("b000_walk"));
        ASSERT_NE(nullptr, areaNode);
        ASSERT_NE(nullptr, walkNode);
        EXPECT_NE(areaNode, walkNode);
        for (Res::ResourceNode* model : models) EXPECT_TRUE(model == areaNode || model == walkNode) << model->GetName();
        auto* area = dynamic_cast<::Varn::Kiva::Engine::Kinet::Controller::IPhysicsResourceImage*>(areaNode);
        ASSERT_NE(nullptr, area);
        ASSERT_NE(nullptr, area->GetPhysicsImage());
        std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(area->GetPhysicsImage()),
                                       static_cast<const std::uint8_t*>(area->GetPhysicsImage()) +
                                           area->GetPhysicsImageSize());
        EXPECT_NE(nullptr, ::Varn::Kiva::Engine::Kinet::Controller::CheckPhbHeader(copy.data(), copy.size()));
    }

    const std::vector<Res::ResourceNode*> layouts = block->FindAllNodes(&layout, true);
    ASSERT_EQ(1u, layouts.size());
    auto* placed = SG::DownCast<Lay::Resource::LayResourceNode>(layouts[0]);
    ASSERT_NE(nullptr, placed);
    ASSERT_EQ(1, placed->GetDataCount());
    const Lay::Layout::ChunkView chunk =
        Lay::Layout::OpenLayoutChunk(placed->GetData(0), placed->GetDataSize(0), "b000.lyb");
    ASSERT_FALSE(chunk.IsEmpty());
    Lay::Layout::LayoutHeaderObject header;
    ASSERT_TRUE(Lay::Layout::ReadHeaderObject(chunk, &header));
    std::map<std::string, std::string> instances;  // id -> class of the placed base object
    for (std::uint32_t i = 0; i < header.recordCount; ++i) {
        const std::uint32_t record = Lay::Layout::GetRecord(chunk, header, i);
        Lay::Layout::LayoutInstanceRecord instance;
        if (!Lay::Layout::RecordIsOfClass(chunk, record, Lay::Layout::kClassInstance)) continue;
        ASSERT_TRUE(Lay::Layout::ReadInstanceRecord(chunk, record, &instance));
        Lay::Layout::LayoutClassNode node;
        ASSERT_TRUE(Lay::Layout::ReadClassNode(chunk, Lay::Layout::GetRecordClassNode(chunk, instance.baseObject), &node));
        instances[Lay::Layout::GetRecordName(chunk, record)] = node.path;
    }
    const std::map<std::string, std::string> expected = {
        {"gate_trigger", "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
        {"ev_settle", "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
        {"area_village", "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
        {"mb_square", "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
        {"mb_well", "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
        {"path_ground", "BaseObjects/Attribute/AttributeBaseObject"},
        {"mb_gate", "BaseObjects/TriggerBox/TriggerBoxBaseObject"},
        {"crates_hum", "BaseObjects/SE/SEBaseObject"},
        {"gate_lamp", "BaseObjects/Light/LightBaseObject"},
        {"start_point", "BaseObjects/PositionMarker/PositionMarkerBaseObject"},
        {"well_villager", "BaseObjects/PositionMarker/PositionMarkerBaseObject"},
        {"npc_slot_0", "BaseObjects/PositionMarker/PositionMarkerBaseObject"},
        {"npc_slot_1", "BaseObjects/PositionMarker/PositionMarkerBaseObject"},
        {"bscr_env_0000", "BaseObjects/ScreenEnv/ScreenEnvBaseObject"},
        {"scr_env_gate", "BaseObjects/ScreenEnv/ScreenEnvBaseObject"},
        {"area_ground", "BaseObjects/Attribute/AttributeBaseObject"},
        {"scenery", "BaseObjects/BG/BGChipBaseObject"},
        {"ground", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"wall", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"crate_0", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"crate_1", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"crate_2", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"crate_3", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"cam_wall", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"cam_crate_0", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"cam_crate_1", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"cam_crate_2", "BaseObjects/CollisionBox/CollisionBoxBaseObject"},
        {"cam_crate_3", "BaseObjects/CollisionBox/CollisionBoxBaseObject"}};
    EXPECT_EQ(expected, instances);
    EXPECT_TRUE(Reports(engineLog).empty()) << engineLog.Text();
    R::DestroyModelInstance(drawable_);
    drawable_ = nullptr;
    loader.unloadAll();
    EXPECT_EQ(nullptr, context->skyChromaTexture) << "the tables go with their block";
    gMapSets = nullptr;
}

// Block 0's file of the demo with its header flipped, as the background loader reads it: one
// line names the file and what the player misses, block 0 has no node, and the sky block
// of the same map set still loads and builds.
TEST_F(DemoWorld, ADamagedMapBlockIsNamedInOneLineAndTheMapSetsOtherBlockStillLoads) {
    plat::os::testing::DebugOutputCapture debugOutput;
    std::vector<std::uint8_t> sheet = archive_.Read(kMapSet001Id);
    ASSERT_FALSE(sheet.empty());
    vireo::ds::DatasheetBody mapSets;
    ASSERT_GE(mapSets.map("MapSet001", sheet.data(), std::uint32_t(sheet.size()), true,
                          vireo::ds::DatasheetSchema{0, 0, nullptr, nullptr, 0}),
              0);
    gMapSets = &mapSets;
    gLoadedBlocks.clear();
    vireo::loader::BgLoaderHooks hooks;
    hooks.findMapSetRow = [](const FixedName& name) { return gMapSets->findRow(name); };
    hooks.mapSetSheetsLoaded = [] { return true; };
    hooks.locationOfMapSet = [](const FixedName& name) { return gMapSets->findRow(name) ? 1 : -1; };
    hooks.mapSetLoaded = [](std::int32_t, const std::int32_t* blocks, std::int32_t count) {
        gLoadedBlocks.assign(blocks, blocks + count);
    };
    // The archive's bytes, block 0's body ("map/loc001/b000.trb") with bytes 0-15 inverted.
    hooks.readFile = [](std::uint64_t id, std::int32_t* size) -> void* {
        void* data = vireo::io::FileController::loadById(id, size, nullptr, 0, -1);
        if (!data) return nullptr;
        auto* copy = static_cast<std::uint8_t*>(::operator new(std::size_t(*size)));
        std::memcpy(copy, data, std::size_t(*size));
        vireo::io::FileMemoryAllocatorDefault::instance()->release(data);
        if (id == 0x3000100001ull)
            for (std::int32_t i = 0; i < 16 && i < *size; ++i) copy[i] = std::uint8_t(~copy[i]);
        return copy;
    };
    vireo::loader::BgLoader loader;
    loader.setHooks(hooks);
    ASSERT_EQ(0, loader.requestMapSet(N("mapset_wg")));
    EXPECT_EQ((std::vector<std::int32_t>{0, vireo::loader::kBgSkyBlock}), gLoadedBlocks);
    EXPECT_EQ(nullptr, loader.findBlockNode(1, 0, false));
    EXPECT_NE(nullptr, loader.findBlockNode(1, vireo::loader::kBgSkyBlock, false)) << debugOutput.Text();
    const std::string line =
        "[Bg] the map block map/loc001/b000.trb is damaged: block 0 of loc001 is not drawn and cannot be walked on\n";
    const std::string said = debugOutput.Text();
    const std::size_t at = said.find(line);
    ASSERT_NE(std::string::npos, at) << said;
    EXPECT_EQ(std::string::npos, said.find(line, at + 1)) << said;
    EXPECT_EQ(std::string::npos, said.find("[Bg] the map block map/loc001/b460")) << said;
    loader.unloadAll();
    gMapSets = nullptr;
}

// Zone z0100's path graph reaches the path search as the game reads it: the zone's path block
// is the scene's "path" file (scene 1000), and block 0's scene pack in that scene carries the
// path resource, whose entry the background loader's pack build offers to the search when the
// map set loads. A search then walks the graph; the block goes with its pack.
vireo::scene::SceneIndexPathSearch* gDemoPathSearch = nullptr;
TEST_F(DemoWorld, TheZonesPathGraphReachesThePathSearchWithBlockZerosScenePack) {
    namespace S = vireo::scene;
    std::vector<std::uint8_t> meshNode =
        archive_.Read(FileIdProbe::makeFileId(6, vireo::loader::makeSceneName(1000), 1000, "path"));
    ASSERT_FALSE(meshNode.empty());
    S::SceneIndexPathSearch slot0(0);
    gDemoPathSearch = &slot0;
    ASSERT_TRUE(slot0.loadMeshNodeBinary(meshNode.data(), std::uint32_t(meshNode.size()), true));
    ASSERT_EQ(1, slot0.blockCount());
    EXPECT_EQ(nullptr, slot0.block(0)) << "no block before its pack";

    std::vector<std::uint8_t> sheet = archive_.Read(kMapSet001Id);
    ASSERT_FALSE(sheet.empty());
    vireo::ds::DatasheetBody mapSets;
    ASSERT_GE(mapSets.map("MapSet001", sheet.data(), std::uint32_t(sheet.size()), true,
                          vireo::ds::DatasheetSchema{0, 0, nullptr, nullptr, 0}),
              0);
    gMapSets = &mapSets;
    vireo::loader::BgLoaderHooks hooks;
    hooks.findMapSetRow = [](const FixedName& name) { return gMapSets->findRow(name); };
    hooks.mapSetSheetsLoaded = [] { return true; };
    hooks.locationOfMapSet = [](const FixedName& name) { return gMapSets->findRow(name) ? 1 : -1; };
    hooks.sceneNumber = []() -> std::int32_t { return 1000; };
    vireo::loader::SceneDataLoader scenes(nullptr, nullptr);
    vireo::loader::setBlockPackSceneLoader(&scenes);
    vireo::loader::setBgPackCalls(vireo::loader::blockPackCalls());
    vireo::loader::setBlockScenePathSearch([]() -> vireo::loader::IScenePathSearch* { return gDemoPathSearch; });
    {
        vireo::loader::BgLoader loader;
        loader.setHooks(hooks);
        ASSERT_EQ(0, loader.requestMapSet(N("mapset_wg")));
        ASSERT_TRUE(loader.isBlockLoaded(0));
        ASSERT_NE(nullptr, slot0.block(0)) << "block 0's path entry was not registered";
        EXPECT_EQ(1, slot0.count);
        // The pack's floor carries the mesh-to-node file's collision version: no safe mode.
        EXPECT_EQ(1u, slot0.block(0)->version);
        EXPECT_EQ(slot0.collisionVersion(0), slot0.block(0)->version);
        // From the crate's east node round to the wall's far side, and back.
        for (const auto& [from, goal] : {std::pair{1u, 3u}, std::pair{3u, 1u}}) {
            slot0.startBetween(fixtures::pathId(0, from), fixtures::pathId(0, goal), 0, 0, 0, 1);
            std::int32_t code = 3;
            for (int i = 0; i < 100 && code == 3; ++i) code = slot0.step(100);
            EXPECT_EQ(4, code) << from << " to " << goal;
        }
        loader.unloadAll();
        EXPECT_EQ(nullptr, slot0.block(0)) << "the block goes with its pack";
    }
    vireo::loader::setBlockScenePathSearch(nullptr);
    vireo::loader::setBgPackCalls({});
    vireo::loader::setBlockPackSceneLoader(nullptr);
    slot0.unloadPathData();
    gDemoPathSearch = nullptr;
    gMapSets = nullptr;
}

// The resident package's sheet of that name, as the data-sheet manager holds it.
void addResidentSheet(const std::vector<std::uint8_t>& package, const char* name) {
    std::vector<std::uint8_t> copy = package;
    ASSERT_TRUE(vireo::ds::XkqPackage::relocate(copy.data(), std::uint32_t(copy.size())));
    const std::uint32_t count = vireo::ds::XkqPackage::entryCount(copy.data(), std::uint32_t(copy.size()));
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName entry;
        std::uint32_t offset = 0, length = 0;
        ASSERT_TRUE(vireo::ds::XkqPackage::entryAt(copy.data(), std::uint32_t(copy.size()), i, &entry, &offset, &length));
        if (entry != N(name)) continue;
        auto* bytes = new std::uint8_t[length];
        std::memcpy(bytes, copy.data() + offset, length);
        const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema(name);
        ASSERT_NE(nullptr, schema);
        ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(N(name), FixedName{}, bytes, length,
                                                                       schema->schema(), false));
        return;
    }
    FAIL() << "no sheet " << name << " in the resident package";
}
vireo::field::StreamBlockList gDemoStreamBlocks{};

// Zone z0100's map set with the game's light streams: the streams choose the sky block's sets
// of 6 and 18 h from the demo's default schedule, the loader reads them as the block's
// extension layouts, and once the set has loaded both reach the renderer's light-probe store.
TEST_F(DemoWorld, TheSkyBlocksLightSetsStreamByTheDefaultSchedule) {
    std::ifstream in(VIREO_DEMO_RESIDENT, std::ios::binary);
    const std::vector<std::uint8_t> resident((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(resident.empty());
    std::vector<std::uint8_t> sheet = archive_.Read(kMapSet001Id);
    ASSERT_FALSE(sheet.empty());
    vireo::ds::DatasheetManager::createInstance();
    addResidentSheet(resident, "r_stream");
    addResidentSheet(resident, "r_streamsch");
    auto* mapSetBytes = new std::uint8_t[sheet.size()];
    std::memcpy(mapSetBytes, sheet.data(), sheet.size());
    ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(N("MapSet001"), FixedName{}, mapSetBytes,
                                                                   std::uint32_t(sheet.size()),
                                                                   vireo::ds::findResidentSchema("r_mapset")->schema(),
                                                                   false));
    vireo::ds::DatasheetBody mapSets;
    ASSERT_GE(mapSets.map("MapSet001", sheet.data(), std::uint32_t(sheet.size()), true,
                          vireo::ds::DatasheetSchema{0, 0, nullptr, nullptr, 0}),
              0);
    gMapSets = &mapSets;
    vireo::field::FieldWorldTimerManager::instance().reset();
    vireo::field::FieldWorldTimerManager::instance().setTime(vireo::field::WorldTime::fromDayHourMinuteSecond(1, 12, 0, 0));
    vireo::FieldStreamSources sources = vireo::gameFieldStreamSources();
    using Sheet = const vireo::ds::Datasheet*;
    sources.mapSetSheet = []() -> Sheet { return vireo::ds::DatasheetManager::instance()->find(N("MapSet001")); };
    sources.blockTable = []() -> Sheet { return vireo::ds::DatasheetManager::instance()->find(N("r_stream")); };
    sources.scheduleTable = []() -> Sheet { return vireo::ds::DatasheetManager::instance()->find(N("r_streamsch")); };
    vireo::loader::SceneDataLoader scenes(nullptr, nullptr);
    vireo::loader::setBlockPackSceneLoader(&scenes);
    vireo::loader::setBgPackCalls(vireo::loader::blockPackCalls());
    {
        vireo::GameFieldStreamServices services(sources);
        vireo::field::FieldStreamManager streams(&services);
        vireo::loader::BgLoader loader;
        vireo::loader::BgLoaderHooks hooks;
        hooks.findMapSetRow = [](const FixedName& name) { return gMapSets->findRow(name); };
        hooks.mapSetSheetsLoaded = [] { return true; };
        hooks.locationOfMapSet = [](const FixedName& name) { return gMapSets->findRow(name) ? 1 : -1; };
        hooks.sceneNumber = []() -> std::int32_t { return 1000; };
        hooks.blockExtLayouts = [](std::int32_t location, std::int32_t block, std::int32_t* ext0, std::int32_t* ext1) {
            const std::int32_t at = vireo::field::FieldStreamManager::findBlockInList(&gDemoStreamBlocks, location, block);
            if (at < 0) return false;
            *ext0 = std::int8_t(gDemoStreamBlocks.entries[at].currentLightSet);
            *ext1 = std::int8_t(gDemoStreamBlocks.entries[at].nextLightSet);
            return true;
        };
        loader.setHooks(hooks);
        // As the loader's preparation does on the main thread: the set's streams and their list.
        streams.updateMapSet(&gDemoStreamBlocks, 1, N("mapset_wg"), false);
        ASSERT_EQ(1, gDemoStreamBlocks.count);
        EXPECT_EQ(460, gDemoStreamBlocks.entries[0].block);
        EXPECT_EQ(6, gDemoStreamBlocks.entries[0].currentLightSet);
        EXPECT_EQ(18, gDemoStreamBlocks.entries[0].nextLightSet);
        ASSERT_EQ(0, loader.requestMapSet(N("mapset_wg")));
        std::int32_t ext0 = 0, ext1 = 0;
        loader.getExtLayouts(460, &ext0, &ext1);
        EXPECT_EQ(6, ext0);
        EXPECT_EQ(18, ext1);
        vireo::field::MapBlockStream* sky = streams.findStream(1, 460);
        ASSERT_NE(nullptr, sky);
        EXPECT_STREQ("sch_default", sky->schedule.c_str());
        streams.activateAll();
        EXPECT_NE(nullptr, sky->sets[0].node());
        EXPECT_NE(nullptr, sky->sets[1].node());
        R::SHManager::Block* probes = manager_->shManager.FindBlock(460);
        ASSERT_NE(nullptr, probes) << "the sky block's light sets did not reach the probe store";
        EXPECT_TRUE(probes->positions.IsValid());
        streams.update(1);
        EXPECT_FALSE(streams.isStreaming());
        // Over the map the probes' light is the morning's: a sky of 0.55 red and a sun from
        // above ahead and to the left (its linear terms), in half precision. The crate on the
        // left lies in the probes' cells as well as the heroine's place.
        R::SHCoefficients light;
        EXPECT_GE(manager_->shManager.Lookup(&light, Engine::Math::Vector(-6, 0.75f, -2, 1), -1), 0);
        EXPECT_GE(manager_->shManager.Lookup(&light, Engine::Math::Vector(0, 0.9f, 0, 1), -1), 0);
        EXPECT_NEAR(0.55f, light.v[0].w, 1e-3f);
        EXPECT_NEAR(0.398f, light.v[0].y, 1e-3f);
        EXPECT_LT(light.v[0].x, 0.0f);
        EXPECT_LT(light.v[0].z, 0.0f);
        EXPECT_NEAR(0.62f, light.v[2].w, 1e-3f);
        for (int g = 3; g < 7; ++g) EXPECT_EQ(0.0f, light.v[g].x) << g;
        streams.releaseAll();
        EXPECT_EQ(nullptr, manager_->shManager.FindBlock(460));
        loader.unloadAll();
    }
    vireo::loader::setBgPackCalls({});
    vireo::loader::setBlockPackSceneLoader(nullptr);
    vireo::field::FieldWorldTimerManager::instance().reset();
    gDemoStreamBlocks = vireo::field::StreamBlockList{};
    gMapSets = nullptr;
    vireo::ds::DatasheetManager::destroyInstance();
}

// The motion viewer's jump positions as its position thread maps them (its own schema, over the
// data folder's "r_debug"): numbered from 0 without a gap, each on block 0 with its label and
// place.
TEST_F(DemoWorld, TheMotionViewersJumpPositionsMapUnderItsSchema) {
    std::vector<std::uint8_t> bytes = archive_.Read(::FileIdProbe::makeFileId(3, N("r_debug"), 0, nullptr));
    ASSERT_FALSE(bytes.empty()) << "no r_debug in the demo data";
    vireo::ds::DatasheetBody sheet;
    ASSERT_GE(sheet.map("r_debug", bytes.data(), std::uint32_t(bytes.size()), true,
                        vireo::motionviewer::MotionViewer::kDebugSheetSchema),
              0);
    struct Expected {
        const char* row;
        const char* label;
        float x, z;
    };
    const Expected kRows[] = {{"dbg_pc_pos_0000", "start", 0.0f, 0.0f}, {"dbg_pc_pos_0001", "wisp", 2.5f, 4.5f}};
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row);
        const std::uint8_t* row = sheet.findRow(N(e.row));
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(0u, vireo::ds::readRecordWord(row, 1));
        const char* label = sheet.text(vireo::ds::readRecordWord(row, 3));
        ASSERT_NE(nullptr, label);
        EXPECT_STREQ(e.label, label);
        EXPECT_FLOAT_EQ(e.x, std::bit_cast<float>(vireo::ds::readRecordWord(row, 4)));
        EXPECT_FLOAT_EQ(0.0f, std::bit_cast<float>(vireo::ds::readRecordWord(row, 5)));
        EXPECT_FLOAT_EQ(e.z, std::bit_cast<float>(vireo::ds::readRecordWord(row, 6)));
    }
    EXPECT_EQ(nullptr, sheet.findRow(N("dbg_pc_pos_0002")));
}

// The demo bank "se_demo" (bank 100) on the sound system over the rig's null output.
class DemoSound : public ::testing::Test {
protected:
    static constexpr std::uint64_t kBankId = 0xA008000018;
    void SetUp() override {
        ASSERT_TRUE(archive_.Open());
        bank_ = archive_.Read(kBankId);
        ASSERT_FALSE(bank_.empty());
        rig::reset();
        plat::audio::setOutput(plat::audio::Output::Null);
        rig::setGate(true);
        Sd::SoundSystem::Initialize(0, "MAX_SOUND 4\nOUTPUT_CHANNELS 2\nBUS A 2 2D\nBUS B 2 2D\nEND\n");
        ASSERT_FALSE(Sd::SoundSystem::IsSilentMode());
    }
    void TearDown() override {
        Sd::SoundSystem::Shutdown(false);
        Sd::SoundSystem::testing::Reset();
        rig::reset();
    }
    DemoArchive archive_;
    std::vector<std::uint8_t> bank_;
};

TEST_F(DemoSound, ASoundOfTheDemoBankReachesTheOutput) {
    memtest::LogCapture engineLog;
    const std::uint32_t bank = Sd::SoundSystem::AddBank(bank_.data(), false);
    ASSERT_NE(0u, bank);
    const std::int32_t id = Sd::SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr);
    ASSERT_GT(id, 0);
    Sd::Driver::SoundDriver* driver = Sd::SoundSystem::GetSoundDriver();
    Sd::Driver::SoundContainer* sounds = driver->GetSoundContainer();
    float peak = 0.0f;
    double mixed = 0.0;
    int now = 0;
    rig::clearCapture();
    // The sound keys off after 300 ms and ends with its tone's fade.
    for (; now < 3000 && sounds->GetSoundCount() > 0; ++now) {
        sounds->UpdateMsec(1);
        driver->UpdateVSYNC(1);
        while (mixed <= now) {
            ASSERT_TRUE(rig::runQuantum());
            for (const rig::Quantum& q : rig::capturedQuanta()) {
                for (float v : q.samples) peak = std::fmax(peak, std::fabs(v));
                mixed += double(q.samples.size() / q.channels) / 48.0;
            }
            rig::clearCapture();
        }
    }
    EXPECT_GT(peak, 0.05f) << "the tone is heard";
    EXPECT_LT(now, 3000) << "the sound ends";
    EXPECT_TRUE(Reports(engineLog).empty()) << engineLog.Text();
    rig::setGate(false);
    EXPECT_TRUE(Sd::SoundSystem::RemoveBank(bank, false));
}

// The demo field music "music_plain" (an eight-second chord) plays on past its end, again and
// again, until it is stopped.
TEST_F(DemoSound, TheDemoFieldMusicLoopsUntilItIsStopped) {
    constexpr std::uint64_t kMusicId = 0xA008000016;  // "sound/music_plain.qzb"
    memtest::LogCapture engineLog;
    std::vector<std::uint8_t> music = archive_.Read(kMusicId);
    ASSERT_FALSE(music.empty());
    const std::uint32_t bank = Sd::SoundSystem::AddBank(music.data(), false);
    ASSERT_NE(0u, bank);
    const std::int32_t id = Sd::SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr);
    ASSERT_GT(id, 0);
    Sd::Driver::SoundDriver* driver = Sd::SoundSystem::GetSoundDriver();
    Sd::Driver::SoundContainer* sounds = driver->GetSoundContainer();
    rig::clearCapture();
    // Peaks of the first run and of the second, past the first's eight seconds (the fade
    // between the two is not measured).
    float first = 0.0f, second = 0.0f, between = 0.0f;
    std::size_t frames = 0;
    // The null output mixes in real time: nine and a half seconds.
    while (frames < 48000u * 19 / 2) {
        ASSERT_TRUE(rig::runQuantum());
        for (const rig::Quantum& q : rig::capturedQuanta()) {
            for (std::size_t i = 0; i < q.samples.size(); ++i) {
                const std::size_t frame = frames + i / q.channels;
                float& peak = frame < 48000u * 6 ? first : frame > 48000u * 87 / 10 ? second : between;
                peak = std::fmax(peak, std::fabs(q.samples[i]));
            }
            frames += q.samples.size() / q.channels;
        }
        rig::clearCapture();
        sounds->UpdateMsec(10);
        driver->UpdateVSYNC(10);
    }
    EXPECT_GT(first, 0.05f) << "the chord is heard";
    EXPECT_GT(second, 0.05f) << "and heard again after its end";
    EXPECT_NE(nullptr, sounds->FindSound(id)) << "the music plays on";
    Sd::SoundSystem::StopAllSoundsMs(0);
    for (int step = 0; step < 300 && sounds->FindSound(id) != nullptr; ++step) {
        rig::runQuantum();
        sounds->UpdateMsec(10);
        driver->UpdateVSYNC(10);
    }
    EXPECT_EQ(nullptr, sounds->FindSound(id)) << "stopped, it ends";
    EXPECT_TRUE(Reports(engineLog).empty()) << engineLog.Text();
    rig::setGate(false);
    EXPECT_TRUE(Sd::SoundSystem::RemoveBank(bank, false));
}

// The demo stream "st_demo" (bank 101), read piece by piece from its archive entry by the
// driver's stream read thread, plays its chord into the rig's capture until its data ends.
class BytesReader final : public Sd::Driver::IStreamReaderEx {
public:
    explicit BytesReader(const std::vector<std::uint8_t>& file) : file_(file) {}
    std::int32_t Read(const Sd::Driver::StreamReadRequest& r) override {
        if (r.offset >= file_.size()) return 0;
        const std::uint64_t n = std::min<std::uint64_t>(r.size, file_.size() - r.offset);
        std::memcpy(r.destination, file_.data() + r.offset, n);
        return std::int32_t(n);
    }

private:
    const std::vector<std::uint8_t>& file_;
};

TEST_F(DemoSound, TheDemoStreamPlaysItsChordUntilItsDataEnds) {
    constexpr std::uint64_t kStreamId = 0x0300000041;
    memtest::LogCapture engineLog;
    const std::vector<std::uint8_t> file = archive_.Read(kStreamId);
    ASSERT_FALSE(file.empty());
    BytesReader reader(file);
    std::vector<std::uint8_t> buffer(file.size() + 256 * 1024);
    const std::uint32_t bank = Sd::SoundSystem::AddStreamBank(&reader, buffer.data(), std::uint32_t(buffer.size()));
    ASSERT_NE(0u, bank);
    const std::int32_t id = Sd::SoundSystem::PlaySoundForId(bank, 0, 1.0f, nullptr);
    ASSERT_GT(id, 0);
    Sd::Driver::SoundDriver* driver = Sd::SoundSystem::GetSoundDriver();
    Sd::Driver::SoundContainer* sounds = driver->GetSoundContainer();
    rig::clearCapture();
    // 10 ms steps, bounded in real time; the read thread gets a moment each step. Past the
    // chord's two seconds its data has ended and the output is silent.
    float peak = 0.0f, tail = 0.0f;
    std::size_t frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frames < 48000u * 5 / 2 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(rig::runQuantum());
        for (const rig::Quantum& q : rig::capturedQuanta()) {
            for (std::size_t i = 0; i < q.samples.size(); ++i) {
                const float v = std::fabs(q.samples[i]);
                const std::size_t frame = frames + i / q.channels;
                if (frame < 48000u * 2) peak = std::fmax(peak, v);
                if (frame > 48000u * 23 / 10) tail = std::fmax(tail, v);
            }
            frames += q.samples.size() / q.channels;
        }
        rig::clearCapture();
        sounds->UpdateMsec(10);
        driver->UpdateVSYNC(10);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_GE(frames, 48000u * 5 / 2) << "two and a half seconds were mixed in time";
    EXPECT_GT(peak, 0.05f) << "the chord is heard";
    EXPECT_LT(tail, 0.01f) << "the stream's data has ended";
    // A stream sound holds its track until it is stopped, as music is.
    Sd::SoundSystem::StopAllSoundsMs(0);
    const auto removeBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool removed = false;
    while (!(removed = Sd::SoundSystem::RemoveBank(bank, false)) && std::chrono::steady_clock::now() < removeBy) {
        rig::runQuantum();
        sounds->UpdateMsec(10);
        driver->UpdateVSYNC(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(nullptr, sounds->FindSound(id));
    EXPECT_TRUE(Reports(engineLog).empty()) << engineLog.Text();
    EXPECT_TRUE(removed);
    rig::setGate(false);
}

}  // namespace
