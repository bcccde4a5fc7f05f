// The world's tree of loaded resources: turns blocks of resource data into nodes through the
// registered node factories, hangs them below a parent and finds them by name and kind. The
// framework's ResourceSceneGraph implements it; the application's resource manager derives
// from that and answers the lookups the base leaves empty (0 or null). Node creation runs on
// the loading thread, one call at a time per asynchronous manager.
#pragma once
#include <cstdint>

struct FixedName;
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IResourceSceneGraph {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;

    // Answers of CreateNodeAsync.
    enum AsyncResult : std::int32_t { kCreated = 0, kFailed = 1, kStillLoading = 2 };

    virtual ~IResourceSceneGraph() = default;
    // CreateNode with request as the asynchronous manager's current request (0: none).
    virtual std::int32_t CreateNodeAsync(ResourceNode** out, std::int32_t request, const FixedName& name16,
                                         const char* name, IHandle* data, ResourceNode* parent,
                                         std::int32_t spare) = 0;
    // The node made from data below parent (the root when null); null data makes an empty
    // root. Null when nothing could be made.
    virtual ResourceNode* CreateNode(const FixedName& name16, const char* name, IHandle* data, ResourceNode* parent,
                                     std::int32_t spare) = 0;
    virtual std::int32_t CreateNodeAsyncFromBytes(ResourceNode** out, std::int32_t spare, const FixedName& name16,
                                                  const char* name, const void* bytes, std::uint32_t length,
                                                  ResourceNode* parent) = 0;
    // Copies the bytes into a block of their own first.
    virtual ResourceNode* CreateNodeFromBytes(const FixedName& name16, const char* name, const void* bytes,
                                              std::uint32_t length, ResourceNode* parent) = 0;
    // CreateNodeFromBytes with the last 15 characters of name as the 16-byte name.
    virtual ResourceNode* AddNode(const char* name, const void* bytes, std::uint32_t length, ResourceNode* parent) = 0;
    // A request of the asynchronous manager from a 16-byte description; 0 without a manager.
    virtual std::int32_t RegisterRequest(const void* description) = 0;
    virtual void ReleaseRequest(std::int32_t index) = 0;
    virtual void RemoveNode(ResourceNode* node) = 0;
    // Below node (the root when null), node itself left out; kind 0 matches every kind.
    virtual ResourceNode* FindNodeBelow(const FixedName& name, std::uint32_t kind, ResourceNode* node) = 0;
    virtual ResourceNode* FindNode(const FixedName& name, std::uint32_t kind) = 0;
    // The first direct child of node (the root when null) with exactly that name.
    virtual ResourceNode* FindChild(const char* name, ResourceNode* node) = 0;
    virtual std::int32_t CountNodesBelow(std::uint32_t kind, ResourceNode* node) = 0;
    virtual std::int32_t GetResourceCount(std::uint32_t kind) = 0;
    // Copy up to max nodes of a kind after skipping start; the number copied, or -1.
    virtual std::int32_t GetNodesBelow(ResourceNode** out, std::int32_t max, std::uint32_t kind, ResourceNode* node,
                                       std::int32_t start) = 0;
    virtual std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind,
                                      std::int32_t start) = 0;
    virtual ResourceNode* GetRoot() = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
