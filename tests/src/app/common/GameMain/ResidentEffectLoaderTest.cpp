// The effect loader as the resident start-up installs it: its world step runs the bridge's
// passes over the current world's leaf-instance nodes and ends only once every one of them has
// built.
#include <app/common/GameMain/ResidentEffects.h>
#include <app/common/loader/EffectLoader.h>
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

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Sg = ::Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// A node of the leaf-instance type over an effect resource: what the passes look for.
class InstanceNode final : public Sg::EffectResourceSgnode {
protected:
    // Answers the same code that InstanceGraph::GetResources accepts as its kind, so the node's
    // own type agrees with the list it is found in.
    std::uint32_t TypeCode_() const override { return IV::kResourceTypeVins; }
};

// Lists its instance nodes, as the application's graph does.
class InstanceGraph final : public SO::ResourceSceneGraph {
public:
    // Raw pointers that hold no reference: the test keeps the nodes alive elsewhere and must empty
    // this list before it lets them go.
    std::vector<R::ResourceNode*> instances;
    // Fills out from index start and returns how many it wrote, so a caller can page through the
    // list. With three instances and max 2, start 0 gives 2, start 2 gives 1 and start 3 gives 0.
    std::int32_t GetResources(R::ResourceNode** out, std::int32_t max, std::uint32_t kind,
                              std::int32_t start) override {
        // A request for another kind sees an empty graph.
        if (kind != IV::kResourceTypeVins) return 0;
        std::int32_t n = 0;
        for (std::size_t i = std::size_t(start); i < instances.size() && n < max; ++i) out[n++] = instances[i];
        return n;
    }
};

// The current world while it lives; its graph is its own.
class GraphWorld final : public SO::BaseWorld {
public:
    explicit GraphWorld(InstanceGraph* graph) { resourceSceneGraph = graph; }
};

TEST(ResidentEffectLoader, TheWorldStepEndsOnceEveryInstanceNodeOfTheCurrentWorldHasBuilt) {
    vireo::ThreadUtil::initialize();
    X::ExResourceManager resources(nullptr, 1000000);
    // The default is a plain pointer to a local, so it is set before any node is made and taken
    // back at the end of the test.
    X::ExResourceManager::SetDefault(&resources);
    ::Varn::Kiva::Engine::Vfx::Kax::Manager effects(nullptr);
    effects.CreateDefaultContext();
    effects.SetMovableData(1);
    // The nodes copy their data into the resource heap.
    Alt::SystemHeapSpace* heap = Alt::createSystemHeapSpace("TestResidentEffectHeap");
    // Must be in place before InitializeFromData runs on the nodes below, and is uninstalled
    // before the heap is destroyed.
    Alt::SetResourceSeparateHeap(heap);
    {
        // The inner scope makes the world, the reference and the loader go before the factory set
        // and the heap are torn down.
        auto* graph = new InstanceGraph();
        GraphWorld world(graph);
        // Constructing the world is enough to make it current. The loader is not handed a world,
        // so the steps below depend on this.
        ASSERT_EQ(SO::GetCurrentWorld(), &world);
        ::Varn::Kiva::Engine::KivaVfx::Kax::Resource::KivaResourceReference reference(true);
        reference.SetResourceSceneGraph(graph);
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
        fixtures::VeffDescription d;
        d.rid = "fx_vins";
        const std::vector<std::uint8_t> bytes = fixtures::VeffWriter(d).Build();
        // Keeps the nodes referenced while the graph lists them by raw pointer.
        std::vector<SG::ReferencePtr<R::ResourceNode>> held;
        for (int i = 0; i < 3; ++i) {
            auto* node = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Resident")) InstanceNode();
            node->InitializeFromData(bytes.data(), std::uint32_t(bytes.size()), nullptr);
            ASSERT_EQ(node->GetErrorCode(), 0u);
            held.emplace_back(node);
            graph->instances.push_back(node);
        }

        vireo::loader::EffectLoader loader;
        vireo::installEffectLoader(&loader);
        vireo::loader::EffectNodeBuildQueue& queue = loader.nodeBuildQueue();
        queue.requestWorldRebuild();
        queue.worldStep();  // the passes begin: every instance node is queued for its build
        EXPECT_EQ(queue.worldStepState(), 2u);
        // Nothing has pumped the resource manager since the last step, so stepping again must
        // leave the state at 2 instead of finishing early.
        queue.worldStep();
        EXPECT_EQ(queue.worldStepState(), 2u) << "no node has built yet";
        // The builds advance on this thread through ManualUpdate. The bound of 1000 rounds turns a
        // queue that does not drain into a failed expectation below, not a hang.
        for (int round = 0; round < 1000 && !resources.IsQueueEmpty(); ++round) resources.ManualUpdate();
        // Draining the manager does not change the state by itself: it takes one more world step
        // to see that the nodes are built and go from 2 to 0.
        queue.worldStep();
        EXPECT_EQ(queue.worldStepState(), 0u) << "every instance node answered";
        for (R::ResourceNode* n : graph->instances)
            EXPECT_TRUE(SG::DownCast<Sg::BaseResourceSgnode>(n)->IsResourceActive());
        // Uninstalled while the loader still lives. The graph's list is then emptied before the
        // references are dropped, so it does not list released nodes.
        vireo::installEffectLoader(nullptr);
        graph->instances.clear();
        held.clear();
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    }
    // Runs after the nodes are released and while the heap is still installed, so the heap is
    // destroyed last.
    R::DestroyResourceFactorySet();
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
    X::ExResourceManager::SetDefault(nullptr);
}

}  // namespace
