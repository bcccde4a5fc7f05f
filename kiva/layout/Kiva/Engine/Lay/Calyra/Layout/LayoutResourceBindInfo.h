// ILayoutResourceBindInfo: turns the (id, type) pairs a base object needs into resource
// nodes and keeps the nodes found, in order, until the base object has taken them.
// Operations in slot order; the tool implementations live in the bridges library.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutResourceBindInfo {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~ILayoutResourceBindInfo() = default;
    virtual std::int32_t AddResource(ResourceNode* node) = 0;  // its index; null nodes too
    // The index of the node found (null when not found); negative on failure.
    virtual std::int32_t FindResource(const char* id, std::uint32_t type, std::uintptr_t owner) = 0;
    virtual void SetUserData(std::uintptr_t) {}
    virtual std::uintptr_t GetUserData() { return 0; }
    virtual std::uint32_t GetBoundNodeCount() = 0;
    virtual ResourceNode* GetBoundNode(std::uint32_t index) = 0;
    virtual ResourceNode* GetBoundNodeAt(std::uint32_t index) = 0;  // the same answer
    virtual void ClearResources() = 0;
    virtual bool IsUsable() = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
