// A list of referenced resource nodes through which an owner resolves its resources by kind
// and name. The layout engine owns one per layout as its binder and deletes it through this
// interface; the framework's scene-object reference resource implements it, and actors
// forward to theirs.
#pragma once
#include <cstdint>

struct FixedName;
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IReferenceResource;

class IReferenceResourceListener {
public:
    virtual void OnReferenceResourceReleased(IReferenceResource* resource) = 0;
    virtual ~IReferenceResourceListener() = default;
};

class IReferenceResource {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual ~IReferenceResource() = default;
    // Nodes of a kind known to the scene graph (0 when it answers nothing).
    virtual std::int32_t GetResourceCount(std::uint32_t kind) = 0;
    virtual std::int32_t GetReferenceCount() = 0;
    virtual ResourceNode* GetReference(std::int32_t index) = 0;  // null outside 0..count-1
    // The resource of that kind (0: any) and name: the scene graph first, then each reference
    // in order; null when absent.
    virtual ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) = 0;
    // Copies up to max nodes of a kind after skipping start of them; the number copied.
    virtual std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind,
                                      std::int32_t start) = 0;
    // Inserts at position (0 = front, count = back) and takes a reference.
    virtual void AddReference(ResourceNode* node, std::int32_t position) = 0;
    virtual void RemoveReference(ResourceNode* node) = 0;  // every occurrence
    virtual void ClearReferences() = 0;
    virtual bool AddListener(IReferenceResourceListener* listener) = 0;
    virtual bool RemoveListener(IReferenceResourceListener* listener) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
