/*
 * Keeps a dependency list in a block and reads it in place, without unpacking it. GetValidList is
 * the gate: it checks the magic and that the counted entries and remaps fit the block, and
 * RequestReferences goes through it before walking the entries. Remap does no such check, so its
 * caller has to bring a list that passed. The node frees its block on destruction only when it was
 * made by CreateCopy.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>

#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

VIREO_REGISTER_NODE_TYPE(DependentResourceNode, &ResourceNode::typeInfo);

namespace {

constexpr char kMagic[8] = {'V', 'R', 'K', 'T', 'd', 'e', 'p', 'b'};

// The list mixes byte orders: its counts are little-endian, so bytes 02 00 mean 2, while its type
// codes are big-endian.
std::uint32_t ReadLe16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t ReadBe32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
FixedName ReadId(const unsigned char* p) {
    FixedName id;
    std::memcpy(id.chars, p, FixedName::kSize);
    return id;
}

}  // namespace

DependentResourceNode::DependentResourceNode(Alt::IHandle* block) : DependentResourceNode(block, false) {}

DependentResourceNode::DependentResourceNode(Alt::IHandle* block, bool owns) : block_(block), ownsBlock_(owns) {
    SetResourceType(kTypeDependency);
}

DependentResourceNode* DependentResourceNode::CreateCopy(const void* data, std::uint32_t size) {
    Alt::ISpace* heap = Alt::GetResourceSeparateHeap();
    if (!heap || !data || size == 0) return nullptr;
    Alt::IHandle* block = heap->AllocateHandle(size, 16, "Kiva.Dw.SceneGraph");
    if (!block) return nullptr;
    std::memcpy(block->GetAddress(), data, size);
    auto* node = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.SceneGraph")) DependentResourceNode(block, true);
    // Without a node nobody owns the block, so it goes back to the heap here.
    if (!node) heap->FreeHandle(block);
    return node;
}

DependentResourceNode::~DependentResourceNode() {
    if (ownsBlock_ && block_)
        if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap()) heap->FreeHandle(block_);
    block_ = nullptr;
}

// The address is fetched from the handle on each call because the block can move; a returned
// pointer must not be kept across a move.
const unsigned char* DependentResourceNode::GetValidList(std::uint32_t* size) const {
    if (!block_) return nullptr;
    const auto* list = static_cast<const unsigned char*>(block_->GetAddress());
    const std::uint32_t bytes = block_->GetSize();
    // A missing magic is passed over silently; the size failures below are logged.
    if (!list || bytes < sizeof kMagic || std::memcmp(list, kMagic, sizeof kMagic) != 0) return nullptr;
    if (bytes < kHeaderSize) {
        Log(2, "[DependentResourceNode] dependency list \"%s\" of %u bytes has no room for its header; passed over",
            GetName(), bytes);
        return nullptr;
    }
    const std::uint64_t entries = ReadLe16(list + 48), remaps = ReadLe16(list + 50);
    // With 2 entries and 1 remap the list needs 56 + 2 * 40 + 1 * 32 = 168 bytes. A larger block
    // is accepted.
    const std::uint64_t needed = kHeaderSize + entries * kEntrySize + remaps * kRemapSize;
    if (needed > bytes) {
        Log(2, "[DependentResourceNode] dependency list \"%s\" counts %llu entries and %llu remaps, %llu bytes, "
               "in a block of %u; passed over",
            GetName(), static_cast<unsigned long long>(entries), static_cast<unsigned long long>(remaps),
            static_cast<unsigned long long>(needed), bytes);
        return nullptr;
    }
    if (size) *size = bytes;
    return list;
}

// The remap table starts right after the last entry, and each remap holds the source id followed
// by its replacement. The search ends at the first match, so a replacement that is itself a source
// further down is not mapped again.
bool DependentResourceNode::Remap(const unsigned char* list, FixedName* id) {
    if (!list || !id) return false;
    const std::uint32_t entries = ReadLe16(list + 48), remaps = ReadLe16(list + 50);
    const unsigned char* remap = list + kHeaderSize + entries * kEntrySize;
    for (std::uint32_t i = 0; i < remaps; ++i, remap += kRemapSize) {
        if (std::memcmp(remap, id->chars, FixedName::kSize) == 0) {
            std::memcpy(id->chars, remap + FixedName::kSize, FixedName::kSize);
            return true;
        }
    }
    return false;
}

void DependentResourceNode::RequestReferences(IReferenceRequestListener* listener) {
    std::uint32_t size = 0;
    const unsigned char* list = GetValidList(&size);
    if (!list || !listener) return;
    const std::uint32_t entries = ReadLe16(list + 48);
    const unsigned char* entry = list + kHeaderSize;
    for (std::uint32_t i = 0; i < entries; ++i, entry += kEntrySize) {
        // An entry holds an id at 0, its type at 16, the parent's id at 20 and the parent's type
        // at 36. The listener gets pointers to locals, valid only during the call.
        const FixedName id = ReadId(entry);
        const std::uint32_t type = ReadBe32(entry + 16);
        const FixedName parentId = ReadId(entry + 20);
        const std::uint32_t parentType = ReadBe32(entry + 36);
        listener->OnReferenceRequest(&id, &type, &parentId, &parentType);
    }
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
