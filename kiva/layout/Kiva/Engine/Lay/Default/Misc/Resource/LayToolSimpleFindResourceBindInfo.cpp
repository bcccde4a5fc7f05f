/*
 * Turns resource requests, given by name and type, into a list of nodes in request order.
 * FindResource looks up the layout by LayoutId, so that must be set first, then asks the layout's
 * binder or the scene and appends the answer through AddResource.
 */
#include <Kiva/Engine/Lay/Default/Misc/Resource/LayToolSimpleFindResourceBindInfo.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>

namespace Varn::Kiva::Engine::Lay::Default::Misc::Resource {

using ResourceNode = Calyra::Layout::ILayoutResourceBindInfo::ResourceNode;

ResourceNode* FindSceneResource(const char* id, std::uint32_t type, std::uintptr_t owner) {
    auto* system = Calyra::GetLayoutSystem();
    auto* scene = system ? system->GetScene() : nullptr;
    auto* finder = scene ? scene->GetResourceFinder() : nullptr;
    // A missing scene or finder finds nothing rather than stopping the program: the caller
    // keeps the request's index with a null node.
    if (!finder) return nullptr;
    const ::FixedName name = Calyra::Layout::ReduceResourceName(id);
    return finder->FindResourceNode(name, &type, owner);
}

std::int32_t LayToolSimpleFindResourceBindInfo::AddResource(ResourceNode* node) {
    // When the array cannot grow, no index is taken and the caller gets -1.
    if (!Resources.PushBack(node)) return -1;
    return std::int32_t(Resources.GetCount()) - 1;
}

std::int32_t LayToolSimpleFindResourceBindInfo::FindResource(const char* id, std::uint32_t type, std::uintptr_t owner) {
    if (!id) return -1;
    auto* system = Calyra::GetLayoutSystem();
    auto* world = system ? system->GetLayoutWorld() : nullptr;
    Calyra::Layout::ILayoutManager* layout = world ? world->FindLayoutById(LayoutId) : nullptr;
    // Unlike a resource that is not found, this failure appends nothing, so later indices do not
    // move.
    if (!layout) return -1;
    ResourceNode* node = nullptr;
    // The binder's answer is final: a miss there is not tried again in the scene. The owner
    // matters only on the scene path.
    if (Calyra::Layout::LayoutBinder* binder = layout->GetBinder())
        node = binder->FindResource(type, Calyra::Layout::ReduceResourceName(id));
    else
        node = FindSceneResource(id, type, owner);
    return AddResource(node);
}

ResourceNode* LayToolSimpleFindResourceBindInfo::GetBoundNode(std::uint32_t index) {
    // Null means either an index past the end or a resource not found; GetBoundNodeCount tells
    // them apart.
    return index < Resources.GetCount() ? Resources[index] : nullptr;
}

}  // namespace Varn::Kiva::Engine::Lay::Default::Misc::Resource
