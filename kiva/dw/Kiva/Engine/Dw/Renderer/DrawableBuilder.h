// The drawable builder a model object uses: how much fixed memory (and work memory) building a
// drawable from a resource tree takes, and the build itself into the open fixed-memory arena.
// The sizes are the renderer's arena estimate for the same tree.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableObject;
class IResourceLookup;

class DrawableBuilder {
public:
    // Bytes of the fixed block the drawable of root needs; 0 without a root.
    static std::uint32_t GetFixedMemorySize(SceneGraph::Resource::ResourceNode* root, std::int32_t treeCount,
                                            IResourceLookup* adapter);
    // Work memory for the time of a build; 0 without a root.
    static std::uint32_t GetWorkMemorySize(SceneGraph::Resource::ResourceNode* root, std::int32_t treeCount,
                                           IResourceLookup* adapter);
    // The drawable of the first model under root named name, in the open arena when there is
    // one (end it with DestroyModelInstance); null when root holds no model or memory fails.
    static DrawableObject* CreateDrawable(SceneGraph::Resource::ResourceNode* root, std::int32_t treeCount,
                                          const char* name, IResourceLookup* adapter);
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
