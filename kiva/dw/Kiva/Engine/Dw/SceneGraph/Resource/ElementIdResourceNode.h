// An "elb" resource: an element-id binary in a movable block of the resource separate heap,
// read in place by an ElementIdBinaryParser that follows the block when it moves.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId {
class ElementIdBinaryParser;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

class ElementIdResourceNode : public NodeTrait<ElementIdResourceNode, ResourceNode>,
                              public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static NodeTypeInfo typeInfo;

    // Copies size bytes into a block of the resource separate heap that the node owns; null
    // (nothing kept) when that heap is missing or full, or the node cannot be allocated.
    static ElementIdResourceNode* CreateCopy(const void* data, std::uint32_t size, const char* name);
    // On a block the node does not own; null when the node cannot be allocated.
    static ElementIdResourceNode* CreateOnBlock(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block,
                                                const char* name);
    // Stops listening, frees an owned block, destroys the parser.
    ~ElementIdResourceNode() override;

    // Null only when the parser could not be allocated (an unreadable binary gives an empty parser).
    ElementId::ElementIdBinaryParser* GetParser() const { return parser_; }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetBlock() const { return block_; }
    std::int32_t GetMemorySize() const override { return 112; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    // Reports "OnRelease ElementIdResourceNode" at level 3 and forgets the block.
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue) override;

private:
    ElementIdResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, bool owns);
    bool Initialise(const char* name);

    bool ownsBlock_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    ElementId::ElementIdBinaryParser* parser_ = nullptr;
};

class ElementIdResourceNodeFactory final : public IResourceNodeFactory {
public:
    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                             ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
