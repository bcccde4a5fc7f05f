/*
 * Builds resource nodes that either own a copied block or follow a block held by a handle, and
 * keeps data_ and size_ in step with whichever it is. The factory chooses the form by its entry
 * point: raw memory is copied, a handle is followed. ownsCopy_ then decides whether the destructor
 * frees the block or only removes the listener.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>

#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(IKResourceNode, &R::ResourceNode::typeInfo);

namespace {
constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Fw.SceneObject");
}

IKResourceNode* IKResourceNode::CreateCopy(const char* name, std::uint32_t resourceType, const void* bytes,
                                           std::uint32_t size) {
    auto* node = new (MemorySpace(nullptr), kTag) IKResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(resourceType);
    node->ownsCopy_ = true;
    if (bytes && size > 0) {
        node->data_ = MemorySpace(nullptr)->Allocate(size, kTag);
        if (node->data_) {
            std::memcpy(node->data_, bytes, size);
            // Set only after the copy succeeds, so a node without data keeps size 0. Null bytes or
            // a zero size still yield a node, just an empty one.
            node->size_ = size;
        }
    }
    return node;
}

IKResourceNode* IKResourceNode::CreateOverHandle(const char* name, std::uint32_t resourceType, Alt::IHandle* handle) {
    auto* node = new (MemorySpace(nullptr), kTag) IKResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(resourceType);
    node->handle_ = handle;
    if (handle) {
        node->data_ = handle->GetAddress();
        node->size_ = handle->GetSize();
        // The registration is kept because the destructor needs it to stop the handle from calling
        // a node that no longer exists.
        node->registration_ = handle->AddListener(node, 0);
    }
    return node;
}

IKResourceNode::~IKResourceNode() {
    if (ownsCopy_) {
        Mem::FreeBlock(data_);
    } else if (handle_ && registration_) {
        handle_->RemoveListener(registration_);
    }
    data_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    registration_ = nullptr;
}

void IKResourceNode::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t) {
    // The address is read again from the handle, so the delta is not needed; the size stays as it
    // was.
    if (handle && handle == handle_) data_ = handle->GetAddress();
}

void IKResourceNode::OnHandleReleased(Alt::IHandle* handle, std::uint32_t) {
    if (handle != handle_) return;
    data_ = nullptr;
    size_ = 0;
    // Forgetting the handle and the registration keeps the destructor from calling RemoveListener
    // on a handle that has been released.
    handle_ = nullptr;
    registration_ = nullptr;
}

void IKResourceNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out, const std::uint32_t* type,
                                                 const char* name, const void* data, std::uint32_t size,
                                                 std::int32_t) {
    // A null type pointer gives resource type 0, here and in CreateNode.
    out = IKResourceNode::CreateCopy(name, type ? *type : 0, data, size);
}

R::ResourceNode* IKResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name, Alt::IHandle* handle,
                                                   std::int32_t) {
    return IKResourceNode::CreateOverHandle(name, type ? *type : 0, handle);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
