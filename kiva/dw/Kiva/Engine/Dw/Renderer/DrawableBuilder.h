// The drawable builder a model object uses: how much fixed memory (and work memory) building a
// drawable from a resource tree takes, and the build itself into the open fixed-memory arena.
// The fixed size is measured by a trial build into a scratch arena of the renderer space, so it
// is an exact bound of what the real build takes from the same trees. Loading thread, one
// build at a time (the arena context is one global record).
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
    // Trial arenas grow from the first size by four up to the last; a tree needing more is
    // refused (size 0).
    static constexpr std::uint32_t kFirstTrialBytes = 256u * 1024u;
    static constexpr std::uint32_t kLastTrialBytes = 64u * 1024u * 1024u;

    // Bytes of the fixed block the drawable of root needs (16-byte steps). 0 when root holds
    // no model, there is no arena context, an arena is already open, or no trial arena was big
    // enough or could be had (each but the first reported).
    static std::uint32_t GetFixedMemorySize(SceneGraph::Resource::ResourceNode* root, std::int32_t treeCount,
                                            IResourceLookup* adapter);
    // Work memory for the time of a build: the scratch arena the measure of root took (the
    // last GetFixedMemorySize of root answers without a second trial); 0 when it failed.
    static std::uint32_t GetWorkMemorySize(SceneGraph::Resource::ResourceNode* root, std::int32_t treeCount,
                                           IResourceLookup* adapter);
    // The drawable of the first model under root named name, in the open arena when there is
    // one (end it with DestroyModelInstance); null when root holds no model or memory fails.
    static DrawableObject* CreateDrawable(SceneGraph::Resource::ResourceNode* root, std::int32_t treeCount,
                                          const char* name, IResourceLookup* adapter);
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
