/*
 * Holds an element-id binary in a block and keeps a parser pointed at it. Both creation paths end
 * in Initialise, which builds the parser and then registers the node as the block's listener. From
 * then on a move rebinds the parser, and a release makes the node forget the block. The factory
 * offers both paths to the package builder, copying plain memory or adopting a handle.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>

#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

VIREO_REGISTER_NODE_TYPE(ElementIdResourceNode, &ResourceNode::typeInfo);

ElementIdResourceNode::ElementIdResourceNode(Alt::IHandle* block, bool owns) : ownsBlock_(owns), block_(block) {}

ElementIdResourceNode* ElementIdResourceNode::CreateCopy(const void* data, std::uint32_t size, const char* name) {
    Alt::ISpace* heap = Alt::GetResourceSeparateHeap();
    if (!heap || !data || size == 0) return nullptr;
    Alt::IHandle* block = heap->AllocateHandle(size, 16, "Kiva.Dw.SceneGraph.Resource");
    if (!block) return nullptr;
    std::memcpy(block->GetAddress(), data, size);
    auto* node = new (Mem::MakeTag("Kiva.Dw.SceneGraph.Resource")) ElementIdResourceNode(block, true);
    if (!node) {
        heap->FreeHandle(block);
        return nullptr;
    }
    if (!node->Initialise(name)) {
        // The destructor frees the block here, since the node already owns it; freeing it
        // separately as well would release it twice.
        delete node;
        return nullptr;
    }
    return node;
}

ElementIdResourceNode* ElementIdResourceNode::CreateOnBlock(Alt::IHandle* block, const char* name) {
    if (!block) return nullptr;
    auto* node = new (Mem::MakeTag("Kiva.Dw.SceneGraph.Resource")) ElementIdResourceNode(block, false);
    if (node && !node->Initialise(name)) {
        // The node does not own this block, so the caller still has it after a failure.
        delete node;
        return nullptr;
    }
    return node;
}

bool ElementIdResourceNode::Initialise(const char* name) {
    // The name must be set first, because the parser below is given GetName().
    SetName(name);
    SetResourceType(kTypeElementId);
    delete parser_;
    parser_ = new (Mem::MakeTag("Kiva.Dw.SceneGraph.Resource"))
        ElementId::ElementIdBinaryParser(block_->GetAddress(), block_->GetSize(), GetName());
    if (!parser_) return false;
    // Registering comes last, so a failed parser allocation leaves no listener behind.
    registration_ = block_->AddListener(this, 0);
    return true;
}

ElementIdResourceNode::~ElementIdResourceNode() {
    if (block_) {
        // Stop listening before the block is freed, so that freeing it cannot call back into a
        // node being destroyed.
        if (registration_) block_->RemoveListener(registration_);
        if (ownsBlock_)
            if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap()) heap->FreeHandle(block_);
    }
    block_ = nullptr;
    delete parser_;
    parser_ = nullptr;
}

void ElementIdResourceNode::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t) {
    if (parser_ && handle) parser_->Rebind(handle->GetAddress());
}

void ElementIdResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    Log(3, "OnRelease ElementIdResourceNode");
    // With block_ null the destructor neither removes the listener nor frees the block, both of
    // which are gone by then.
    block_ = nullptr;
    registration_ = nullptr;
}

void ElementIdResourceNodeFactory::CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t*,
                                                        const char* name, const void* data, std::uint32_t size,
                                                        std::int32_t) {
    ElementIdResourceNode* node = ElementIdResourceNode::CreateCopy(data, size, name);
    if (!node) Log(3, "[ElementIdResourceNode] no memory for \"%s\" (%u bytes); nothing attached", name ? name : "", size);
    // Assigning the raw pointer takes the node's first reference; a null node empties out.
    out = node;
}

ResourceNode* ElementIdResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name, Alt::IHandle* handle,
                                                       std::int32_t) {
    return ElementIdResourceNode::CreateOnBlock(handle, name);
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
