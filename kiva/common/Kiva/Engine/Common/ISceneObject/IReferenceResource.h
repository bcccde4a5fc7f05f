// A list of referenced resource nodes through which an owner resolves its resources by type
// and name. The layout engine owns one per layout as its binder and deletes it through this
// interface; the framework's scene-object reference resource implements it.
#pragma once
#include <cstdint>

struct FixedName;
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IReferenceResource {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~IReferenceResource() = default;
    virtual ResourceNode* GetNode(std::int32_t index) = 0;  // null past the end
    // The resource of that type code and name; null when absent.
    virtual ResourceNode* FindResource(std::uint32_t typeCode, const ::FixedName& name) = 0;
    // Inserts at position (0 = front) and takes a reference.
    virtual void InsertNode(ResourceNode* node, std::int32_t position) = 0;
    virtual void RemoveNode(ResourceNode* node) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
