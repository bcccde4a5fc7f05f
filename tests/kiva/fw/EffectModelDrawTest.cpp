// An effect made from a leaf-instance node of a packed container draws the model its effect
// data names: texture, model, effect, leaf and leaf-instance entries in one block of a movable
// heap build their nodes through the framework's factory table, the effect plays, and the
// renderer's pass reaches its drawing control, which finds the model node's own model (not the
// cube); after the framework's compaction manager moves the block down by more than 4 KiB the
// next frame draws the same vertices.
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Fw/Memory/CompactionManager.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaEffect.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>

#include <writers/LeafBinaryWriter.h>
#include <writers/VeffWriter.h>
#include <writers/VmdlWriter.h>
#include <writers/VtexWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "../vfx/VfxBuildableModels.h"
#include "../vfx/VfxModelFixture.h"
#include "ResourcePackageWriter.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Sg = ::Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace KK = ::Varn::Kiva::Engine::KivaVfx::Kax;
namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace Kax = ::Varn::Kiva::Engine::Vfx::Kax;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
namespace pack = ::vireo::pack;
namespace probe = ::plat::gpu::testing;
using R::ResourceNode;

// These tables must agree with the control rows of ModelEffect. Ids -3, -1 and -2 stand beside
// name indices 0, 1 and 2 here, and the effect pairs the same ids with modules 0, 1 and 2.
fixtures::LeafTables BuiltInLeafTables() {
    fixtures::LeafTables t;
    for (const char* name : Kax::Context::kRootControlNames) t.controlNames.push_back(name);
    t.controls = {{-3, 0, {}}, {-1, 1, {}}, {-2, 2, {}}};
    // Index 0 points into the actor names of the binary, where Leaves puts "hero".
    t.actorIndices = {0};
    return t;
}

constexpr const char* kDrawModule = "test/ModelDraw";
// Ids are 16 bytes padded with zeros: seven letters and nine zero bytes here. The text must stay
// the same as the name in ModelEffect's model list and the id of the packed model entry, or the
// control's lookup fails.
constexpr std::uint8_t kModelId[16] = {'m', 'd', '_', 'r', 'o', 'c', 'k'};

// What a drawing control does: each draw, the model of the name its effect data binds.
struct ModelDraws {
    // Held as an IResource pointer because the draw handler compares it with a pointer of that
    // same type. It is null until the test sets it, so a draw before then is counted in others.
    const IV::IResource* expected = nullptr;  // the model resource the name must find
    int draws = 0, others = 0;
};
// The handlers are captureless lambdas, so what they count has to live at namespace scope. The
// test resets it at its start because the value outlasts a run.
ModelDraws gModelDraws;

Kax::Control::ControlModule ModelDrawModule() {
    Kax::Control::ControlModule m;
    m.name = kDrawModule;
    // The work block has to hold the engine's header as well as the control's own 16 bytes.
    m.workSize = Kax::Data::kWorkHeaderSize + 16;
    m.handlers.draw = [](void* work, void*) {
        auto* found = static_cast<IV::IResource*>(Kax::ControlService::GetModel_Static(work, kModelId));
        // A missing model and a wrong one are both counted in others and draw nothing, so a
        // fallback to the dummy cube shows up as a failed count and not as a plausible draw.
        if (!found || found != gModelDraws.expected) {
            ++gModelDraws.others;
            return;
        }
        ++gModelDraws.draws;
        // The downcast holds because found equals expected at this point, and expected was set
        // from an ExModelResource.
        static_cast<X::ExModelResource*>(found)->GetModel()->Draw();
    };
    // A small box in front of the view, so the renderer keeps the unit.
    m.handlers.bounds = [](void*, void* out) {
        auto* report = static_cast<Kax::Unit::BoundsReport*>(out);
        report->matrix.setIdentity();
        // The test uses identity for both the view-projection and the frustum, so this box is
        // already in clip space: x and y run from -0.25 to 0.25 and z from 0.25 to 0.75, well
        // inside the view.
        report->matrix[3] = ::Varn::Kiva::Engine::Math::Vector(0, 0, 0.5f, 1);
        report->box.set(::Varn::Kiva::Engine::Math::Vector(-0.25f, -0.25f, -0.25f, 1),
                        ::Varn::Kiva::Engine::Math::Vector(0.25f, 0.25f, 0.25f, 1));
        return true;
    };
    return m;
}

// The root unit of the built-in root controls and the drawing control, drawn in layer 1.
std::vector<std::uint8_t> ModelEffect() {
    fixtures::VeffDescription d;
    d.rid = "fx_rock";
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    // The drawing control's name follows the three root control names and so gets index 3, which
    // the fourth module row refers to. Adding a name before it would shift that index.
    d.moduleNames.push_back(kDrawModule);
    d.modules = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    // The second value of a row is its module index and the third its control id. The root
    // controls keep their negative ids and the drawing control takes 0.
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}, {{}, 3, 0}};
    d.units[0].controls = {0, 1, 2, 3};
    d.units[0].flags |= 2;
    const std::uint8_t settings[7] = {0, 1, 0, 0, 1, 0, 0};
    std::memcpy(d.instances[0].drawSettings, settings, 7);
    // The control looks this entry up by kModelId, and the name in turn leads through the graph to
    // the packed model node.
    d.models = {"md_rock"};
    d.textures = {"tx_rock"};
    return fixtures::VeffWriter(d).Build();
}

// Builds both halves of the chain that CreateEffect follows: instance 0x40001 refers to item 0x1
// of lf_rock, and that leaf item refers to fx_rock. The two kinds also differ in format version, 8
// for instances and 7 for leaves.
std::vector<std::uint8_t> Leaves(bool instance) {
    fixtures::LeafBinaryDescription d;
    d.instance = instance;
    d.version = instance ? 8 : 7;
    d.rid = instance ? "in_rock" : "lf_rock";
    d.names = BuiltInLeafTables();
    d.names.actorNames = {"hero"};
    fixtures::LeafBinaryDescription::Item item;
    item.binaryId = instance ? 0x40001 : 0x1;
    item.reference = instance ? "lf_rock" : "fx_rock";
    item.leafItem = instance ? 0x1 : 0;
    item.data = BuiltInLeafTables();
    d.items = {item};
    return fixtures::LeafBinaryWriter(d).Build();
}

pack::ResourceEntry Raw(const char* name, const char* type, std::vector<std::uint8_t> bytes) {
    return {name, pack::makeTypeCode(type), 0, 0, std::move(bytes)};
}

// Streams, draws (with their buffers) and textures of the journal, in order.
std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t, const void*>> DrawCalls() {
    // The fields are copied into tuples so that two frames can be compared with a plain ==. The
    // object pointer is among them, so equal lists mean the same buffers and textures were used,
    // not just the same number of calls.
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t, const void*>> out;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetTexture || e.op == probe::Op::SetStreamSource || e.op == probe::Op::Draw ||
            e.op == probe::Op::DrawIndexed || e.op == probe::Op::DrawUser || e.op == probe::Op::DrawIndexedUser)
            out.emplace_back(int(e.op), e.index, e.type, e.value, e.object);
    return out;
}

using EffectModelDraw = vfxtest::VfxModelDevice;

TEST_F(EffectModelDraw, AnInstanceNodesEffectDrawsItsModelTheSameAfterCompaction) {
    X::ExResourceManager resources(nullptr, 1000000);
    // The default is a process-wide pointer to a local object, so the last line of the test has to
    // clear it before that object is destroyed.
    X::ExResourceManager::SetDefault(&resources);
    Kax::Manager effects(nullptr);
    effects.CreateDefaultContext();
    effects.SetMovableData(1);
    Kax::Context* context = effects.GetDefaultContext();
    // The three root controls come from the engine's module table, and the drawing control is
    // registered separately below. The effect names modules from both, so both must be in place
    // before it is created.
    context->SetControlModuleTable(Kax::Control::Controls::GetEngineControlModuleTable());
    context->SetEffectFactory(KK::Factory::EffectFactory::Get());
    Kax::Control::ControlModule drawModule = ModelDrawModule();
    context->SetControlModules_(&drawModule, 1);
    gModelDraws = {};
    // The dummies are what a resource shows when it has no model or texture of its own. With them
    // present, the later checks can prove that the node did not fall back to one.
    X::ExModelResource::CreateDummyExModelResource_Static();
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    std::unique_ptr<SG::ResourceAsyncManager> async(new (Mem::MakeTag("Test.ModelDraw")) SG::ResourceAsyncManager());
    // The record pools of the movable heap are carved from this space, so it is destroyed after
    // the scope that holds them has closed.
    Mem::Space* parent = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "TestModelDrawParent");
    {
        auto graph = std::make_unique<SO::ResourceSceneGraph>();
        KK::Resource::KivaResourceReference reference(true);
        reference.SetResourceSceneGraph(graph.get());
        // Nodes take the default reference when they are created, so it must be set, and bound to
        // the graph, before the container's tree is built.
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
        Alt::FixedAllocatorCompound records(parent, Mem::kBlockRecordSize, 64 * Mem::kBlockRecordSize);
        Alt::FixedAllocatorCompound listeners(parent, Mem::kListenerRecordSize, 256 * Mem::kListenerRecordSize);
        constexpr std::size_t kHeapSize = 1 << 20;
        // The size passed to aligned_alloc should be a multiple of the alignment, and 1 << 20 is
        // 8192 times 128. The heap works inside this memory, so it is freed after the space is
        // destroyed.
        void* memory = std::aligned_alloc(128, kHeapSize);
        Alt::SeparateHeapSpace* space =
            Alt::createSeparateHeapSpace(kHeapSize, memory, parent, &records, &listeners, "TestModelDrawHeap");

        fixtures::VtexDescription texture;
        texture.id = "tx_rock";
        fixtures::VmdlDescription model;
        model.id = "md_rock";
        model.textures = {"tx_rock"};
        model.modelFile = fixtures::WriteVfxModel(vfxtest::MeshModel(), 4, 0, false);
        const std::vector<std::uint8_t> image = pack::buildResourcePackage(
            {Raw("tx_rock", "vtex", fixtures::WriteVtex(texture)), Raw("md_rock", "vmdl", fixtures::WriteVmdl(model)),
             Raw("fx_rock", "veff", ModelEffect()), Raw("lf_rock", "leaf", Leaves(false)),
             Raw("in_rock", "vins", Leaves(true))},
            {.rootType = pack::makeTypeCode("vfxp")});
        // The hole is taken first so that the container lands above it. Freeing it before the
        // container is allocated could let the container settle in its place and leave nothing to
        // compact.
        Alt::IHandle* hole = space->AllocateHandle(8192, 128, "hole");
        Alt::IHandle* block = space->AllocateHandle(std::uint32_t(image.size()), 128, "container");
        std::memcpy(block->GetAddress(), image.data(), image.size());
        space->FreeHandle(hole);
        {
            ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(block, 0);
            // The entries become nodes over parts of the one block, so moving the block moves the
            // data of the five entries together.
            ResourceNode* tree = R::BuildResourceTree(graph->GetRoot(), FixedName::fromText("rock"), &package);
            ASSERT_NE(tree, nullptr);
            auto* modelNode = SG::DownCast<Sg::ModelResourceSgnode>(tree->FindNode(&IV::kResourceTypeVmdl, true));
            auto* effect = SG::DownCast<Sg::EffectResourceSgnode>(tree->FindNode(&IV::kResourceTypeVeff, true));
            auto* leaf = SG::DownCast<Sg::LeafResourceSgnode>(tree->FindNode(&IV::kResourceTypeLeaf, true));
            auto* ins = SG::DownCast<Sg::LeafinsResourceSgnode>(tree->FindNode(&IV::kResourceTypeVins, true));
            ASSERT_NE(modelNode, nullptr);
            ASSERT_NE(effect, nullptr);
            ASSERT_NE(leaf, nullptr);
            ASSERT_NE(ins, nullptr);
            EXPECT_FALSE(modelNode->OwnsData()) << "a sub-handle of the container's block";
            // The builds run from what is referred to towards what refers to it: the model before
            // the effect that names it, then the effect, the leaf and the instance.
            modelNode->Build();
            effect->Build();
            leaf->Build();
            ins->BuildResource();
            ASSERT_TRUE(ins->IsBuilt());
            auto* modelResource = static_cast<X::ExModelResource*>(modelNode->GetRuntimeResource());
            // The cast separates a model made from the packed data from the dummy's model, which
            // would make it null.
            auto* kax = dynamic_cast<Kax::Resource::KaxModel*>(modelResource->GetModel());
            ASSERT_NE(kax, nullptr) << "the node's own model, not the cube";
            auto* textureNode =
                SG::DownCast<Sg::TextureResourceSgnode>(tree->FindNode(&IV::kResourceTypeVtex, true));
            ASSERT_NE(textureNode, nullptr);
            // Compares the texture object in the model's first slot with the one inside the
            // texture node, which shows that the name tx_rock was resolved to the node and not to
            // the dummy texture.
            EXPECT_EQ(kax->GetModelResource()->GetTextureTable()[0],
                      static_cast<X::ExTextureResource*>(textureNode->GetRuntimeResource())
                          ->GetTexture()
                          ->GetEffectTexture())
                << "bound through the graph to the texture node";

            // The renderer's side of a frame: its clip step, its gather over the draw layers,
            // then the queue's render; the context's passes before it.
            ::Varn::Kiva::Engine::Dw::Renderer::DrawManager renderer;
            const std::int32_t set = renderer.AddBucketSet(1, 1, 2);
            // This layer exists to take index 0, so that "effects" becomes layer 1, the one
            // ModelEffect is drawn in.
            renderer.AddDrawLayer("other", set);
            renderer.AddDrawLayer("effects", set);
            ::Varn::Kiva::Engine::Math::Matrix44 identity;
            identity.setIdentity();
            renderer.context.SetViewProjection(identity);
            renderer.context.SetFrustum(identity);
            struct Creator final : KK::EffectCreator {
                std::uint32_t GetKind() const override { return 0; }
            } creator;
            creator.SetLeafinsNode(ins);
            // 0x40001 is the id that Leaves(true) writes. The creator starts at the instance node
            // and reaches the effect through the leaf.
            KK::SceneIEffect* made = creator.CreateEffect(std::uint32_t{0x40001});
            ASSERT_NE(made, nullptr);
            made->Play();
            Kax::BaseUpdatableEffect* played = KK::FromSceneEffect(made);
            ASSERT_NE(played, nullptr);
            ASSERT_NE(played->GetRootUnit(), nullptr);
            // Set before the first frame runs, since the draw handler reads it during the render.
            gModelDraws.expected = static_cast<IV::IResource*>(modelResource);
            // One frame in the order the engine needs it: the context updates its units and
            // settles, then the renderer clips, gathers and renders. The journal is cleared
            // between the two halves, so what is returned comes from the renderer's half.
            auto frame = [&] {
                context->UpdateRoot(5000);
                context->UpdateCalc(5000);
                context->UpdateDrawConstruct();
                context->Settle();
                probe::clearJournal();
                renderer.UpdateClip();
                renderer.Schedule();
                renderer.queue.Render();
                renderer.EndFrame();
                return DrawCalls();
            };
            Core()->BeginScene();
            const auto first = frame();
            ASSERT_EQ(gModelDraws.draws, 1) << "drawn once, with the node's model";
            EXPECT_EQ(gModelDraws.others, 0);
            std::size_t indexed = 0;
            // The comparison adds 0 or 1 per call, so this counts indexed draws and leaves stream
            // and texture calls out.
            for (const auto& call : first) indexed += std::get<0>(call) == int(probe::Op::DrawIndexed);
            EXPECT_EQ(indexed, 2u) << "one draw per mesh node";
            ::Varn::Kiva::Engine::Math::Vector centre;
            // The centroid is computed from the vertex data, so taking it before and after the
            // move tells whether the model still reads the right bytes.
            kax->GetModelResource()->ComputeCentroid(centre);
            auto* before = static_cast<std::uint8_t*>(modelNode->GetDataAddress());
            auto* effectBefore = static_cast<std::uint8_t*>(effect->GetDataAddress());

            ::Varn::Kiva::Engine::Fw::Framework::Memory::CompactionManager compaction;
            compaction.AddHeap(space);
            // Runs the manager's task by hand, so the compaction happens at a known point between
            // two frames.
            compaction.GetTaskNode().Invoke(nullptr);
            const std::ptrdiff_t moved = static_cast<std::uint8_t*>(modelNode->GetDataAddress()) - before;
            // A move towards lower addresses is negative. The freed hole is 8192 bytes, and the
            // check asks for at least half of that, so it does not depend on the exact layout of
            // the heap.
            EXPECT_LE(moved, -4096);
            EXPECT_EQ(modelNode->GetEffectsHandle()->GetAddress(), modelNode->GetDataAddress());
            // Model and effect are in the same block and must shift by the same distance. A
            // difference would mean that one of them kept an address from before the move.
            EXPECT_EQ(static_cast<std::uint8_t*>(effect->GetDataAddress()) - effectBefore, moved);
            EXPECT_EQ(effect->GetEffectsHandle()->GetAddress(), effect->GetDataAddress());
            ::Varn::Kiva::Engine::Math::Vector after;
            kax->GetModelResource()->ComputeCentroid(after);
            EXPECT_EQ(std::memcmp(&after, &centre, sizeof centre), 0) << "the vertices followed the block";
            // The data moved, but the model object was not rebuilt, so pointers to it that were
            // taken earlier remain valid.
            EXPECT_EQ(modelResource->GetModel(), kax);

            // Stream, texture and buffer pointers take part in this comparison, so a buffer
            // recreated at another address would fail it too.
            EXPECT_EQ(frame(), first) << "the next frame draws the same";
            EXPECT_EQ(gModelDraws.draws, 2);
            EXPECT_EQ(gModelDraws.others, 0);
            Core()->EndScene();
            // The effects go before the tree, because they were made from its nodes and draw with
            // its model.
            context->DestroyAllEffects();
            graph->RemoveNode(tree);
        }
        // By now the tree is removed and the package object is out of scope, so nothing in the
        // test refers to the block. It goes back to the heap before the heap itself is destroyed.
        space->FreeHandle(block);
        Alt::destroyAlternativeSpace(space);
        std::free(memory);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
        graph.reset();
    }
    R::DestroyResourceFactorySet();
    // The graph is gone at this point, so the sweep can deal with the nodes it released while the
    // async manager still exists.
    async->Sweep();
    async.reset();
    Mem::DestroySpace(parent);
    // The dummies outlive the graph because its resources may still show them, and they go before
    // the default resource manager is cleared.
    X::ExTextureResource::DeleteDummyExTextureResource();
    X::ExModelResource::DeleteDummyExModelResource();
    X::ExResourceManager::SetDefault(nullptr);
}

}  // namespace
