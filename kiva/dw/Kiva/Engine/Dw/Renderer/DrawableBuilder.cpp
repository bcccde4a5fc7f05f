#include <Kiva/Engine/Dw/Renderer/DrawableBuilder.h>

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceCreation.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

std::uint32_t DrawableBuilder::GetFixedMemorySize(Res::ResourceNode* root, std::int32_t, IResourceLookup* adapter) {
    if (!root) return 0;
    Res::ResourceNode* trees[] = {root};
    return EstimateModelInstanceArenaSize(trees, 1, adapter);
}

std::uint32_t DrawableBuilder::GetWorkMemorySize(Res::ResourceNode* root, std::int32_t treeCount,
                                                 IResourceLookup* adapter) {
    // The build's transient lists (the finder's and the creation's) hold at most one entry per
    // object it places, so the fixed size bounds them too.
    return GetFixedMemorySize(root, treeCount, adapter);
}

DrawableObject* DrawableBuilder::CreateDrawable(Res::ResourceNode* root, std::int32_t, const char* name,
                                                IResourceLookup* adapter) {
    if (!root) return nullptr;
    Res::ResourceNode* trees[] = {root};
    return CreateModelInstance(trees, 1, name ? name : "", adapter);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
