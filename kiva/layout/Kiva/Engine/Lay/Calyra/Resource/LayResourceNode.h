// The layout resource node: a scene-graph resource node holding private copies of up to
// eight layout binaries, each with its header in the machine's order and checked. Images
// whose header fails are refused with a report (the node then holds no block for them).
// The node and its copies live in the layout memory; the resource system creates and
// destroys it on the loading thread. The node answers the base's slots: built at once,
// never failed, memory size 0.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Resource {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

constexpr int kLayResourceMaxBlocks = 8;

// Told each block's extent [begin, end) just before a node frees it, so that notes kept by
// address inside layout data (the game's converted-record marks) die with the bytes instead of
// being read by the next block placed at the same address. Any thread a node is freed on; the
// hook must be safe there. Null (the default) tells nobody.
using LayoutDataReleaseHook = void (*)(const void* begin, const void* end);
void SetLayoutDataReleaseHook(LayoutDataReleaseHook hook);
LayoutDataReleaseHook GetLayoutDataReleaseHook();

// "lyb" as a type code, most significant byte first.
constexpr std::uint32_t GetLayoutResourceTypeCode() { return SG::Resource::MakeTypeCode("lyb"); }

class LayResourceNode : public SG::NodeTrait<LayResourceNode, SG::Resource::ResourceNode> {
public:
    static SG::NodeTypeInfo typeInfo;

    // name: the resource name; data (size bytes) stays the caller's and is copied.
    LayResourceNode(const char* name, std::uint32_t typeCode, const void* data, std::uint32_t size);
    ~LayResourceNode() override;  // frees every copy, telling the release hook first

    // Appends a copy: nothing for size 0 (reported), when the copy cannot be allocated, or
    // when the header is short, not "lyb" or not version 7 (reported). A ninth block stops
    // the program: only our own code adds blocks.
    void AddData(const void* data, std::uint32_t size);
    // The block at index (index < GetDataCount()), its size.
    std::uint8_t* GetData(int index) const { return blocks_[index]; }
    std::uint32_t GetDataSize(int index) const { return sizes_[index]; }
    int GetDataCount() const { return count_; }

    // From the layout memory, under "Kiva.Lay.Resrc.ResNode"; null when it is exhausted.
    static void* operator new(std::size_t size, const Memory::AllocTag& tag) noexcept;
    static void operator delete(void* address) noexcept;
    static void operator delete(void* address, const Memory::AllocTag& tag) noexcept;

private:
    std::uint8_t* blocks_[kLayResourceMaxBlocks] = {};
    std::uint32_t sizes_[kLayResourceMaxBlocks] = {};
    int count_ = 0;
};

// Makes LayResourceNodes from memory. Register it for GetLayoutResourceTypeCode().
class LayoutResourceNodeFactory final : public SG::Resource::IResourceNodeFactory {
public:
    // out receives the new node, or stays empty when the node cannot be allocated (layout
    // memory unbound or full; one report line names the resource and which).
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return false; }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Resource
