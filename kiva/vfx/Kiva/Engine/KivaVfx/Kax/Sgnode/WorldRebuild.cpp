/*
 * Walks a world's leaf-instance nodes batch by batch, either to start a build on each or to ask
 * each whether its build is done. Both public functions share one walk and differ in the visitor
 * they hand it: the starting pass answers true throughout, so it reaches every node, while the
 * polling pass hands back the node's own answer and so ends at the first unfinished one.
 */
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/WorldRebuild.h>

#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>

namespace Varn::Kiva::Engine::KivaVfx {

namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;
using Kax::Sgnode::BaseResourceSgnode;
using Kax::Sgnode::ResourceNode;

namespace {

// Calls visit on every "vins" node until it answers false; false when it did.
template <class Visit>
bool ForEachInstanceNode(CS::IWorld* world, Visit visit) {
    CS::IResourceSceneGraph* graph = world ? world->GetResourceSceneGraph() : nullptr;
    if (!graph) return true;
    ResourceNode* batch[kWorldRebuildBatch];
    // With 600 nodes the calls start at 0, 256 and 512; the first two answer -1 and the third
    // answers 88, which ends the walk.
    for (std::int32_t start = 0;; start += kWorldRebuildBatch) {
        // -1: the batch is full and more remain.
        const std::int32_t answer = graph->GetResources(batch, kWorldRebuildBatch, Kax::Sgnode::IV::kResourceTypeVins, start);
        const std::int32_t count = answer < 0 ? kWorldRebuildBatch : answer;
        for (std::int32_t i = 0; i < count && i < kWorldRebuildBatch; ++i)
            if (auto* node = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<BaseResourceSgnode>(batch[i]))
                if (!visit(node)) return false;
        if (answer >= 0) return true;
    }
}

}  // namespace

void beginWorldRebuild(CS::IWorld* world, bool synchronous) {
    ForEachInstanceNode(world, [synchronous](BaseResourceSgnode* node) {
        if (synchronous)
            node->BuildResource();
        else
            node->AsynchronousBuildResource();
        return true;
    });
}

bool isWorldRebuilt(CS::IWorld* world) {
    return ForEachInstanceNode(world, [](BaseResourceSgnode* node) { return node->IsAsynchronousBuildFinished(); });
}

}  // namespace Varn::Kiva::Engine::KivaVfx
