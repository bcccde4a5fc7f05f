/*
 * Copies layout binaries into layout memory and keeps them in a resource node, after bringing each
 * header into machine order and checking it. The factory makes the node, whose constructor passes
 * the data to AddData; a refused binary leaves a valid node with no block. On destruction every
 * block is announced to the release hook and then freed. The hook is shared by all nodes and
 * atomic, since it is set and read on different threads.
 */
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Resource {

VIREO_REGISTER_NODE_TYPE(LayResourceNode, &SG::Resource::ResourceNode::typeInfo);

namespace {
// Nodes die on the loading thread while the hook is set on the main one.
std::atomic<LayoutDataReleaseHook> gReleaseHook{nullptr};
}  // namespace

void SetLayoutDataReleaseHook(LayoutDataReleaseHook hook) {
    gReleaseHook.store(hook);
}

LayoutDataReleaseHook GetLayoutDataReleaseHook() {
    return gReleaseHook.load();
}

// The name is set first because the reports in AddData print it. A constructor cannot return
// failure, so whether the data was accepted shows only in GetDataCount.
LayResourceNode::LayResourceNode(const char* name, std::uint32_t typeCode, const void* data, std::uint32_t size) {
    SetName(name);
    SetResourceType(typeCode);
    AddData(data, size);
}

LayResourceNode::~LayResourceNode() {
    // Loaded once, so all blocks of this node go to the same hook even if another thread replaces
    // it meanwhile.
    const LayoutDataReleaseHook hook = gReleaseHook.load();
    for (int i = 0; i < count_; ++i) {
        // Called before the free, while the address range still belongs to this block. A block of
        // 0x40 bytes at 0x1000 is reported as 0x1000 to 0x1040, end excluded.
        if (hook) hook(blocks_[i], blocks_[i] + sizes_[i]);
        LayMemorySpace::Free(blocks_[i]);
        blocks_[i] = nullptr;
    }
    count_ = 0;
}

void LayResourceNode::AddData(const void* data, std::uint32_t size) {
    // Tested before the size, so a ninth call stops the program even with size 0. Refused blocks
    // do not use up a place: only stored ones raise count_.
    if (count_ >= kLayResourceMaxBlocks)
        plat::os::fatal("[Lay] LayoutResourceNode: a ninth data block was added (at most %d)", kLayResourceMaxBlocks);
    if (size == 0) {
        EngineLog("[Lay] LayoutResourceNode にサイズ 0 のデータが渡されました\n", 2);
        return;
    }
    auto* copy = static_cast<std::uint8_t*>(LayMemorySpace::Allocate(size, LayTag("Kiva.Lay.Resrc")));
    if (!copy) {
        char line[256];
        std::snprintf(line, sizeof line, "[Lay] LayoutResourceNode: no room for %s's %u bytes in layout memory\n",
                      GetName(), static_cast<unsigned>(size));
        EngineLog(line, 2);
        return;
    }
    std::memcpy(copy, data, size);
    // The swap works on the private copy, so the caller's bytes stay as they were. It has to come
    // before the check, which reads the header fields in machine order.
    Layout::SwapLayoutHeader(copy, size);
    const Layout::LayoutHeaderStatus status = Layout::CheckLayoutHeader(copy, size);
    if (status != Layout::LayoutHeaderStatus::kOk) {
        // Not yet recorded in blocks_, so the copy must be freed here; the destructor would not
        // find it.
        LayMemorySpace::Free(copy);
#ifndef VIREO_FUZZ_BUILD
        char line[1024];
        std::snprintf(line, sizeof line, "[Lay] LayoutResourceNode: %s refused: %s\n", GetName(),
                      Layout::LayoutHeaderStatusText(status));
        EngineLog(line, 2);
#endif
        return;
    }
    // Only checked copies get this far, so blocks 0 to count_ - 1 are non-null and have a valid
    // header.
    blocks_[count_] = copy;
    sizes_[count_] = size;
    ++count_;
}

// Because it is noexcept, a null result makes the whole new expression null without running the
// constructor. CreateNodeFromMemory relies on this to notice exhausted memory.
void* LayResourceNode::operator new(std::size_t size, const Memory::AllocTag& tag) noexcept {
    return LayMemorySpace::Allocate(size, tag);
}

void LayResourceNode::operator delete(void* address) noexcept {
    LayMemorySpace::Free(address);
}

// The counterpart of the tagged operator new; the language calls it if a constructor throws after
// the allocation.
void LayResourceNode::operator delete(void* address, const Memory::AllocTag&) noexcept {
    LayMemorySpace::Free(address);
}

void LayoutResourceNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out,
                                                     const std::uint32_t* type, const char* name, const void* data,
                                                     std::uint32_t size, std::int32_t) {
    // A caller that names no type gets the layout type code.
    const std::uint32_t code = type ? *type : GetLayoutResourceTypeCode();
    out = new (LayTag("Kiva.Lay.Resrc.ResNode")) LayResourceNode(name, code, data, size);
    // A filled out means only that the node was allocated. Its data may still have been refused.
    if (out) return;
    // A layout that silently never appears is hard to trace back to the memory it needed.
    char line[256];
    std::snprintf(line, sizeof line, "[Lay] LayoutResourceNodeFactory: no node for %s: %s\n", name ? name : "(no name)",
                  GetLayoutMemoryBackingSpace() ? "layout memory is full" : "layout memory is not bound");
    EngineLog(line, 2);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Resource
