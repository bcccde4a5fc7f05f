// The effect loader as the resident start-up installs it: its world step runs the bridge's
// passes over the current world's leaf-instance nodes and ends only once every one of them has
// built; the effect system takes its mode from the loader's start, makes its effects from the
// nodes of the loaded packs and loses them before their pack goes.
#include <app/common/GameMain/startup/ResidentEffects.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectInterface.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/object/EffectObject.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/Object.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <writers/VeffWriter.h>
#include <writers/VtexWriter.h>

#include "../../effect/EffectDoubles.h"
#include "KvqWriter.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Sg = ::Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The game's effect loader wiring with no application: effect parts build at once, with
// effects on.
void installWithEffectsOn(vireo::loader::EffectLoader* loader) {
    // Installed first, then the services are read back and only two of them replaced, so the rest
    // stay as they were in place after the install. Installing after the change could put other
    // services over these two.
    vireo::installEffectLoader(loader);
    vireo::loader::PackBuildServices build = vireo::loader::getPackBuildServices();
    build.effectsEnabled = [] { return true; };
    build.residentReady = nullptr;
    vireo::loader::setPackBuildServices(build);
}

// A node of the leaf-instance type over an effect resource: what the passes look for.
class InstanceNode final : public Sg::EffectResourceSgnode {
protected:
    // Matches the kind that InstanceGraph::GetResources answers to, so the node's own type and the
    // list it is handed out from agree.
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVins; }
};

// Lists its instance nodes, as the application's graph does.
class InstanceGraph final : public SO::ResourceSceneGraph {
public:
    // Plain pointers that own nothing: whoever fills the list keeps the nodes alive and empties it
    // before letting them go.
    std::vector<R::ResourceNode*> instances;
    // Pages through the list: start is an index into it, max the room in out, and the result the
    // count written. With 3 nodes and max 2, start 0 gives 2, start 2 gives 1 and start 3 gives 0,
    // which tells a caller it has reached the end. A negative start turns into a huge unsigned
    // index and also gives 0.
    std::int32_t GetResources(R::ResourceNode** out, std::int32_t max, std::uint32_t kind,
                              std::int32_t start) override {
        if (kind != IV::kResourceTypeVins) return 0;
        std::int32_t n = 0;
        for (std::size_t i = std::size_t(start); i < instances.size() && n < max; ++i) out[n++] = instances[i];
        return n;
    }
};

// The current world while it lives; its graph is its own.
class GraphWorld final : public SO::BaseWorld {
public:
    // Sets the base world's graph pointer, so code that starts from the current world reaches the
    // test's list of nodes.
    explicit GraphWorld(InstanceGraph* graph) { resourceSceneGraph = graph; }
};

// Follows the step's state through one rebuild: 2 after the first step, still 2 while the builds
// wait, and 0 on the first step after the resource queue has been drained.
TEST(ResidentEffectLoader, TheWorldStepEndsOnceEveryInstanceNodeOfTheCurrentWorldHasBuilt) {
    vireo::ThreadUtil::initialize();
    X::ExResourceManager resources(nullptr, 1000000);
    // The default is a global pointer to a local object, so it is set back to null before the test
    // returns.
    X::ExResourceManager::SetDefault(&resources);
    ::Varn::Kiva::Engine::Vfx::Kax::Manager effects(nullptr);
    effects.CreateDefaultContext();
    effects.SetMovableData(1);
    // The nodes copy their data into the resource heap.
    Alt::SystemHeapSpace* heap = Alt::createSystemHeapSpace("TestResidentEffectHeap");
    Alt::SetResourceSeparateHeap(heap);
    {
        // The inner block makes the world, the reference, the loader and the node references end
        // before the factories and the heap below are torn down.
        auto* graph = new InstanceGraph();
        GraphWorld world(graph);
        // The passes work on the current world, so the test first makes sure that constructing
        // this one made it current.
        ASSERT_EQ(SO::GetCurrentWorld(), &world);
        ::Varn::Kiva::Engine::KivaVfx::Kax::Resource::KivaResourceReference reference(true);
        reference.SetResourceSceneGraph(graph);
        // Another global that points at a local; it is cleared at the end of this block, while the
        // reference still exists.
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
        fixtures::VeffDescription d;
        d.rid = "fx_vins";
        const std::vector<std::uint8_t> bytes = fixtures::VeffWriter(d).Build();
        std::vector<SG::ReferencePtr<R::ResourceNode>> held;
        // Several nodes rather than one, so that the step has to wait for a whole set. All three
        // are initialised from the same bytes.
        for (int i = 0; i < 3; ++i) {
            auto* node = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Resident")) InstanceNode();
            node->InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
            ASSERT_EQ(node->GetErrorCode(), 0u);
            // This reference keeps the node alive; the graph's list below does not.
            held.emplace_back(node);
            graph->instances.push_back(node);
        }

        vireo::loader::EffectLoader loader;
        // From here the installed loader is a local object, so it has to be uninstalled before the
        // block ends.
        vireo::installEffectLoader(&loader);
        vireo::loader::EffectNodeBuildQueue& queue = loader.nodeBuildQueue();
        queue.requestWorldRebuild();
        queue.worldStep();  // the passes begin: every instance node is queued for its build
        EXPECT_EQ(queue.worldStepState(), 2u);
        // No resource update has run since the nodes were queued, so this step can't find any of
        // them built and has to stay in state 2.
        queue.worldStep();
        EXPECT_EQ(queue.worldStepState(), 2u) << "no node has built yet";
        // Drains the build queue by hand. The limit of 1000 rounds turns a queue that never
        // empties into a failed check below instead of an endless loop.
        for (int round = 0; round < 1000 && !resources.IsQueueEmpty(); ++round) resources.ManualUpdate();
        // Draining the queue builds the nodes, but the state is read after one more step, which is
        // where the queue sees their answers.
        queue.worldStep();
        EXPECT_EQ(queue.worldStepState(), 0u) << "every instance node answered";
        // Checks the nodes themselves, so that a state of 0 reached without building would still
        // fail.
        for (R::ResourceNode* n : graph->instances)
            EXPECT_TRUE(SG::DownCast<Sg::BaseResourceSgnode>(n)->IsResourceActive());
        vireo::installEffectLoader(nullptr);
        // The list is emptied before the references go, so the graph never holds pointers to
        // released nodes.
        graph->instances.clear();
        held.clear();
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    }
    // The order matters: the factories go once no node is left, then the heap is unset before it
    // is destroyed, so nothing can allocate from a heap that is gone.
    R::DestroyResourceFactorySet();
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
    X::ExResourceManager::SetDefault(nullptr);
}

// Makes recording engine effects and keeps the nodes it was given.
class RecordingFactory final : public vireo::effect::IEngineEffectFactory {
public:
    // Records the node before making the effect, so nodes[i] is what made[i] was created from. The
    // second argument is ignored.
    IEffect* createFromResource(void* node, std::uint32_t) override {
        nodes.push_back(node);
        return &made.emplace_back();
    }
    // Makes nothing and records nothing: out is nulled and 8 returned, so the counts in nodes come
    // from createFromResource alone.
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = nullptr;
        return 8;
    }
    std::vector<void*> nodes;
    // A deque, because adding at its end leaves earlier elements where they are; the pointers
    // already handed out would dangle if a vector grew.
    std::deque<effect_test::RecordingEffect> made;
};

// The pack holds one effect part and one texture part. Two effects are requested by name, but only
// one name is in the pack, which shows both the making and the giving up in a single update.
TEST(ResidentEffectLoader, EffectsAreMadeFromTheLoadedPacksNodesAndGoBeforeTheirPack) {
    vireo::ThreadUtil::initialize();
    X::ExResourceManager resources(nullptr, 1000000);
    X::ExResourceManager::SetDefault(&resources);
    ::Varn::Kiva::Engine::Vfx::Kax::Manager engine(nullptr);
    engine.CreateDefaultContext();
    Alt::SystemHeapSpace* heap = Alt::createSystemHeapSpace("TestResidentEffectPackHeap");
    Alt::SetResourceSeparateHeap(heap);
    // The enable state is global and outlives the test, so it is set to 0 here and again at the
    // end.
    vireo::effect::setEffectEnableState(0);
    {
        // The world's graph puts the effects bridge's node factories in the global set.
        auto* graph = new InstanceGraph();
        GraphWorld world(graph);
        ::Varn::Kiva::Engine::KivaVfx::Kax::Resource::KivaResourceReference reference(true);
        reference.SetResourceSceneGraph(graph);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
        fixtures::VeffDescription d;
        d.rid = "m_rep_load";
        fixtures::VtexDescription t;
        t.id = "tx_rep";
        std::vector<std::uint8_t> package;
        std::string error;
        ASSERT_TRUE(vireo::pack::buildTypedXkq({{"m_rep_load", "veff", fixtures::VeffWriter(d).Build(), ""},
                                                {"tx_rep", "vtex", fixtures::WriteVtex(t), ""}},
                                               &package, &error))
            << error;

        // The resource manager whose effect graph the built parts enter.
        vireo::main::initScriptTaskIds(0);
        // Created after the script task ids are set up and deleted before they are reset; the
        // teardown below keeps that order.
        auto* resourceManager = new vireo::loader::ResourceManager(nullptr);
        vireo::effect::EffectManager manager;
        vireo::effect::createEffectObjectRegistry();
        RecordingFactory made;
        manager.setEngineEffectFactory(&made);
        // A fixed answer of 64 << 20, or 67,108,864 bytes, so the result doesn't depend on how
        // much memory is really free.
        manager.setFreeBytesQuery([]() -> std::uint32_t { return 64u << 20; });
        vireo::loader::EffectLoader loader;
        installWithEffectsOn(&loader);

        // Without the application flag the loader's start puts effects in mode 2.
        loader.initEffects();
        EXPECT_EQ(vireo::effect::api::getEffectMode(), 2);

        const FixedName pack = FixedName::fromText("cmn_resident");
        ASSERT_TRUE(loader.buildPack(pack, package.data(), std::uint32_t(package.size()), nullptr, nullptr, 0, 1, 0, -1));
        // Looked up straight after buildPack, with no loader update between, which relies on parts
        // building at once.
        R::ResourceNode* effectNode = loader.findEffectNodeLocked(FixedName::fromText("m_rep_load"));
        ASSERT_NE(effectNode, nullptr);
        EXPECT_EQ(effectNode->GetResourceType(), R::MakeTypeCode("veff"));
        EXPECT_EQ(vireo::effect::findEffectResourceNode(FixedName::fromText("tx_rep"), 6, 3),
                  loader.findNodeLocked(6, FixedName::fromText("tx_rep")))
            << "a part of another kind is found by its kind";
        // The comparison above would also hold if both lookups gave null; this rules that out.
        EXPECT_NE(vireo::effect::findEffectResourceNode(FixedName::fromText("tx_rep"), 6, 3), nullptr);
        EXPECT_EQ(vireo::effect::findEffectResourceNode(FixedName::fromText("tx_rep"), 9, 3), nullptr);
        // Kept in a variable because FindResource on the graph takes the type code by pointer.
        const std::uint32_t vtex = R::MakeTypeCode("vtex");
        R::ResourceNode* graphRoot = resourceManager->effectRoot(0);
        ASSERT_NE(graphRoot, nullptr);
        EXPECT_EQ(graphRoot->FindResource(&vtex, FixedName::fromText("tx_rep"), true),
                  loader.findNodeLocked(6, FixedName::fromText("tx_rep")))
            << "the built parts are in the effect graph";

        const FixedName name = FixedName::fromText("m_rep_load");
        const std::int32_t kept = manager.addSimpleEffect(name, 1, 6, nullptr, 0);
        const std::int32_t other = manager.addSimpleEffect(FixedName::fromText("m_other"), 1, 6, nullptr, 0);
        ASSERT_GE(kept, 0);
        // The results are checked only after this update: one effect has got its engine effect,
        // the other has been dropped.
        manager.update();
        ASSERT_EQ(made.nodes.size(), 1u) << "only the effect whose node a pack holds is made";
        EXPECT_EQ(made.nodes[0], effectNode);
        EXPECT_TRUE(manager.hasEngineEffect(kept));
        EXPECT_EQ(manager.findEffect(other), nullptr) << "an effect no pack holds is given up";

        // The pack's effects go before its nodes, at once.
        loader.unloadPack(pack, true, -1);
        // No manager update runs between the unload and these checks, so the unload itself has to
        // remove the effects.
        EXPECT_EQ(manager.findEffect(kept), nullptr);
        EXPECT_EQ(manager.countSimpleEffects(), 0);
        EXPECT_EQ(vireo::effect::findEffectResourceNode(name, 5, -1), nullptr);
        EXPECT_EQ(graphRoot->FindResource(&vtex, FixedName::fromText("tx_rep"), true), nullptr)
            << "the unloaded parts left the effect graph";

        vireo::installEffectLoader(nullptr);
        // With no loader installed the lookup still has to answer, and answers null.
        EXPECT_EQ(vireo::effect::findEffectResourceNode(name, 5, -1), nullptr);
        // The factory was declared after the manager and so is destroyed before it; unsetting it
        // here keeps the manager from holding a dead pointer.
        manager.setEngineEffectFactory(nullptr);
        manager.terminate();
        delete resourceManager;
        vireo::main::testing::resetScriptTaskIds();
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    }
    vireo::effect::setEffectEnableState(0);
    R::DestroyResourceFactorySet();
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
    X::ExResourceManager::SetDefault(nullptr);
}

// The demo data's resident pack "cmn_resident" as the game builds it: its effect is found by
// the effects and what it draws with is found by the effects bridge through the world's graph,
// the game's resource manager, without one missing resource.
TEST(ResidentEffectLoader, TheDemoResidentPackBuildsItsEffectOverItsOwnTextureAndModel) {
    std::vector<std::uint8_t> package;
    {
        // Read in binary mode so that no byte of the pack is changed by newline translation. This
        // happens before any global is set, so a missing file ends the test with nothing to undo.
        std::ifstream in(DEMO_EFFECT_PACK, std::ios::binary);
        ASSERT_TRUE(in) << "no demo pack " << DEMO_EFFECT_PACK;
        package.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    X::ExResourceManager resources(nullptr, 1000000);
    X::ExResourceManager::SetDefault(&resources);
    ::Varn::Kiva::Engine::Vfx::Kax::Manager engine(nullptr);
    engine.CreateDefaultContext();
    Alt::SystemHeapSpace* heap = Alt::createSystemHeapSpace("TestResidentDemoPackHeap");
    Alt::SetResourceSeparateHeap(heap);
    {
        // The world's graph: it registers the bridge's node factories and keeps the effect graph.
        auto* graph = new vireo::loader::ResourceManager(nullptr);
        ::Varn::Kiva::Engine::KivaVfx::Kax::Resource::KivaResourceReference reference(true);
        // The same object is the effect graph the loader builds into and the graph the reference
        // searches, which is why built parts can be found through the reference.
        reference.SetResourceSceneGraph(graph);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
        vireo::loader::EffectLoader loader;
        installWithEffectsOn(&loader);

        const FixedName pack = FixedName::fromText("cmn_resident");
        {
            // The capture spans only the build, so output from the set-up or the teardown can't
            // affect the check.
            plat::os::testing::DebugOutputCapture capture;
            ASSERT_TRUE(
                loader.buildPack(pack, package.data(), std::uint32_t(package.size()), nullptr, nullptr, 0, 1, 0, -1));
            EXPECT_EQ(capture.Text().find("リそースが見つかりません"), std::string::npos) << capture.Text();
        }
        auto* effect = static_cast<R::ResourceNode*>(
            vireo::effect::findEffectResourceNode(FixedName::fromText("m_rep_load"), 5, -1));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetResourceType(), R::MakeTypeCode("veff"));
        EXPECT_EQ(SG::DownCast<Sg::BaseResourceSgnode>(effect)->GetErrorCode(), 0u);
        R::ResourceNode* texture = reference.FindResource(R::MakeTypeCode("vtex"), FixedName::fromText("ea_rep_tex"));
        R::ResourceNode* model = reference.FindResource(R::MakeTypeCode("vmdl"), FixedName::fromText("eb_rep_mdl"));
        EXPECT_NE(texture, nullptr);
        EXPECT_NE(model, nullptr);
        // The bridge's route through the graph and the loader's own lookup must lead to the same
        // node, not to two copies.
        EXPECT_EQ(texture, loader.findNodeLocked(6, FixedName::fromText("ea_rep_tex")));

        loader.unloadPack(pack, true, -1);
        EXPECT_EQ(reference.FindResource(R::MakeTypeCode("vtex"), FixedName::fromText("ea_rep_tex")), nullptr);
        vireo::installEffectLoader(nullptr);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
        // The reference lives until the end of the block, longer than the graph deleted next, so
        // it has to let go of the graph first.
        reference.SetResourceSceneGraph(nullptr);
        delete graph;
    }
    R::DestroyResourceFactorySet();
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
    X::ExResourceManager::SetDefault(nullptr);
    vireo::main::testing::resetScriptTaskIds();
}

}  // namespace
