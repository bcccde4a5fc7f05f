/*
 * Wraps a camera binary in a resource node that follows its memory block. A binary arrives either
 * as plain memory, which is copied to a block the node owns, or as an existing block, which is
 * used in place and stays its owner's. Both routes check the binary's offsets first and then call
 * Initialise, which caches the address and registers for moves. The listener callbacks keep that
 * address current, or clear it when the block is released.
 */
#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

VIREO_REGISTER_NODE_TYPE(CameraResourceNode, &SGR::ResourceNode::typeInfo);

namespace {

constexpr const char* kLabel = "Kiva.Cut.Plugins";

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// begin + count bytes within size, in 64-bit so no sum wraps.
bool Inside(std::uint64_t begin, std::uint64_t count, std::uint64_t size) { return begin <= size && count <= size - begin; }

void ReportDamaged(const char* name) {
    char text[1024];
    // A null name is replaced because passing null to %s is undefined.
    std::snprintf(text, sizeof text - 1, "[ERROR] Camera:カメラバイナリが壊れています。name=%s", name ? name : "NULL");
    std::strcat(text, "\n");
    ::Varn::Kiva::Engine::EngineLog(text, 3);
}

}  // namespace

// Checks the offsets and counts that CameraObject follows without bounds checks of its own. Track
// numbers are not looked at here; CameraObject::Sample treats one beyond the curve data as
// missing.
bool CheckCameraBinary(const void* image, std::uint32_t size) {
    const auto* data = static_cast<const std::uint8_t*>(image);
    // The chunk offset occupies bytes 14 and 15, so 16 bytes are the least that can be read.
    if (!data || size < 16) return false;
    const std::uint64_t chunk = U16(data + 14);
    // 96 bytes reach to the end of the curve block's 16-byte header, which starts at chunk + 80. A
    // chunk at 32 thus needs a size of at least 128.
    if (!Inside(chunk, 96, size)) return false;
    const std::uint8_t* curves = data + chunk + 80;
    const std::uint64_t curveSize = U32(curves + 8);
    if (!Inside(chunk + 96, curveSize, size)) return false;
    // Summed in 64 bits, so a huge offset fails the range check instead of wrapping. Chunk 32 with
    // offset 400 puts the table at 512.
    const std::uint64_t table = chunk + 80 + U32(curves + 12);
    if (!Inside(table, 16, size)) return false;
    const auto count = static_cast<std::int8_t>(data[table + 6]);
    // The count is a signed byte: 0 to 127 pass, and a binary without cameras is accepted.
    if (count < 0) return false;
    if (!Inside(table + 16, std::uint64_t(count) * kCameraRecordSize, size)) return false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* record = data + table + 16 + std::uint64_t(i) * kCameraRecordSize;
        for (int list = 0; list < 3; ++list) {
            const auto nodes = static_cast<std::int8_t>(record[48 + list]);
            if (nodes < 0) return false;
            // The offset of an empty list is not checked, as nothing is read through it. Each
            // entry takes two bytes.
            if (nodes && !Inside(table + U32(record + 52 + 4 * list), std::uint64_t(nodes) * 2, size)) return false;
        }
    }
    return true;
}

CameraResourceNode::CameraResourceNode(Alt::IHandle* block, std::uint32_t length, bool owns)
    : block_(block), length_(length), ownsBlock_(owns) {}

CameraResourceNode* CameraResourceNode::CreateCopy(std::uint32_t typeCode, const char* name, const void* data,
                                                   std::uint32_t length) {
    // Checked before anything is allocated, so a damaged binary costs only the log line.
    if (!CheckCameraBinary(data, length)) {
        ReportDamaged(name);
        return nullptr;
    }
    Alt::ISpace* heap = Alt::GetResourceSeparateHeap();
    if (!heap) return nullptr;
    Alt::IHandle* block = heap->AllocateHandle(length, 16, kLabel);
    if (!block) return nullptr;
    std::memcpy(block->GetAddress(), data, length);
    auto* node = new (Mem::MakeTag(kLabel)) CameraResourceNode(block, length, true);
    if (!node) {
        // No node took ownership, so the block has to be freed here.
        heap->FreeHandle(block);
        return nullptr;
    }
    node->Initialise(typeCode, name);
    return node;
}

// The block stays the caller's, even on failure. A null block returns null without a log line,
// unlike a damaged one.
CameraResourceNode* CameraResourceNode::CreateOnBlock(std::uint32_t typeCode, const char* name, Alt::IHandle* block) {
    if (!block) return nullptr;
    if (!CheckCameraBinary(block->GetAddress(), block->GetSize())) {
        ReportDamaged(name);
        return nullptr;
    }
    auto* node = new (Mem::MakeTag(kLabel)) CameraResourceNode(block, block->GetSize(), false);
    if (node) node->Initialise(typeCode, name);
    return node;
}

// Needs a non-null block_, which both creators ensure. Until it has run, the node has no data
// address and hears of no moves.
void CameraResourceNode::Initialise(std::uint32_t typeCode, const char* name) {
    SetName(name);
    SetResourceType(typeCode);
    data_ = static_cast<const std::uint8_t*>(block_->GetAddress());
    registration_ = block_->AddListener(this, 0);
}

CameraResourceNode::~CameraResourceNode() {
    if (block_) {
        // The listener comes off while the handle still exists. A borrowed block loses only this
        // registration; an owned one is then freed.
        if (registration_) block_->RemoveListener(registration_);
        if (ownsBlock_)
            if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap()) heap->FreeHandle(block_);
    }
    block_ = nullptr;
    data_ = nullptr;
}

void CameraResourceNode::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t) {
    if (handle) data_ = static_cast<const std::uint8_t*>(handle->GetAddress());
}

void CameraResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    // Clearing block_ also keeps the destructor from freeing a block that is already gone.
    block_ = nullptr;
    registration_ = nullptr;
    data_ = nullptr;
}

// The data is copied, so the caller's buffer is not needed afterwards. out ends up null when the
// check or an allocation fails.
void CameraResourceNodeFactory::CreateNodeFromMemory(
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type,
    const char* name, const void* data, std::uint32_t size, std::int32_t) {
    out = CameraResourceNode::CreateCopy(type ? *type : SGR::kTypeNull, name, data, size);
}

// Wraps the handle in place, so its block must keep a valid camera binary while the node is in
// use.
SGR::ResourceNode* CameraResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                         Alt::IHandle* handle, std::int32_t) {
    return CameraResourceNode::CreateOnBlock(type ? *type : SGR::kTypeNull, name, handle);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
