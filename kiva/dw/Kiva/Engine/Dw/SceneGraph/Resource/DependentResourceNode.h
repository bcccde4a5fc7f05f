// A "depb" dependency list: the resources a tree needs from elsewhere and a table that
// remaps ids. The list is read in place from a movable block (see DependencyList.txt);
// lists whose counts do not fit their block are refused with a level-2 report.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

class DependentResourceNode : public NodeTrait<DependentResourceNode, ResourceNode> {
public:
    static NodeTypeInfo typeInfo;
    static constexpr std::uint32_t kHeaderSize = 56;
    static constexpr std::uint32_t kEntrySize = 40;
    static constexpr std::uint32_t kRemapSize = 32;

    // On a block the node does not own (it must outlive the node).
    explicit DependentResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block);
    // Copies size bytes into a block of the resource separate heap that the node owns; null
    // (and nothing allocated) when that heap is missing or full.
    static DependentResourceNode* CreateCopy(const void* data, std::uint32_t size);
    ~DependentResourceNode() override;

    // Every dependency entry in order, both types converted from big-endian; answers unused.
    // A list without the magic or with counts that do not fit reports nothing.
    void RequestReferences(IReferenceRequestListener* listener) override;

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetBlock() const { return block_; }
    bool OwnsBlock() const { return ownsBlock_; }

    // The list's bytes and size when it has the magic and its counts fit; null otherwise
    // (a list that does not fit is reported at level 2).
    const unsigned char* GetValidList(std::uint32_t* size) const;
    // Replaces id by the first remap entry whose source equals it; false when none does.
    static bool Remap(const unsigned char* list, FixedName* id);

private:
    DependentResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, bool owns);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
    bool ownsBlock_;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
