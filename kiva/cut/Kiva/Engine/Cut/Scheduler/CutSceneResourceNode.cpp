/*
 * Turns a schedule image into a resource node and keeps the node's view of it valid while the heap
 * moves the memory. The type code picks the node class, then Initialise opens the binary, builds
 * the tables of a full schedule and registers for the block's notices. A move rebases the binary;
 * a release makes the node forget the block. The factory offers two routes: a copy that the node
 * owns, or a caller's block that it only reads.
 */
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

VIREO_REGISTER_NODE_TYPE(CutSceneResourceNode, &SGR::ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(MccResourceNode, &CutSceneResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(AccResourceNode, &CutSceneResourceNode::typeInfo);

namespace {
constexpr const char* kLabel = "Kiva.Cut.Scheduler";
}

ScheduleKind ScheduleKindOf(std::uint32_t typeCode) {
    if (typeCode == SGR::MakeTypeCode("mcb")) return ScheduleKind::Motion;
    if (typeCode == SGR::MakeTypeCode("acb")) return ScheduleKind::Action;
    // Any other code, an unknown one included, is read as a full schedule.
    return ScheduleKind::Full;
}

CutSceneResourceNode::CutSceneResourceNode(ScheduleKind kind, Alt::IHandle* block, bool owns)
    : kind_(kind), ownsBlock_(owns), block_(block) {}

CutSceneResourceNode* CutSceneResourceNode::CreateCopy(std::uint32_t typeCode, const void* data, std::uint32_t size,
                                                       const char* name) {
    Alt::ISpace* heap = Alt::GetResourceSeparateHeap();
    if (!heap || !data || size == 0) return nullptr;
    Alt::IHandle* block = heap->AllocateHandle(size, 16, kLabel);
    if (!block) return nullptr;
    std::memcpy(block->GetAddress(), data, size);
    CutSceneResourceNode* node = Make(ScheduleKindOf(typeCode), block, true);
    if (!node) {
        // No node has taken over the copy yet, so it is freed here; once Make succeeds, the
        // destructor does that.
        heap->FreeHandle(block);
        return nullptr;
    }
    node->Initialise(typeCode, name);
    return node;
}

CutSceneResourceNode* CutSceneResourceNode::CreateOnBlock(std::uint32_t typeCode, Alt::IHandle* block,
                                                          const char* name) {
    if (!block) return nullptr;
    // With owns false the destructor removes its listener but doesn't free the block, and a failed
    // Make leaves the block to the caller as well.
    CutSceneResourceNode* node = Make(ScheduleKindOf(typeCode), block, false);
    if (node) node->Initialise(typeCode, name);
    return node;
}

CutSceneResourceNode* CutSceneResourceNode::Make(ScheduleKind kind, Alt::IHandle* block, bool owns) {
    switch (kind) {
    case ScheduleKind::Motion: return new (Mem::MakeTag(kLabel)) MccResourceNode(block, owns);
    case ScheduleKind::Action: return new (Mem::MakeTag(kLabel)) AccResourceNode(block, owns);
    default: return new (Mem::MakeTag(kLabel)) CutSceneResourceNode(kind, block, owns);
    }
}

// Runs once, straight after Make. An image that can't be opened doesn't fail the creation: the
// node is still returned, with a closed binary, and still listens to its block.
void CutSceneResourceNode::Initialise(std::uint32_t typeCode, const char* name) {
    SetName(name);
    SetResourceType(typeCode);
    // The block's own length bounds every read of the image.
    binary_.Open(static_cast<const std::uint8_t*>(block_->GetAddress()), block_->GetSize(), kind_);
    if (binary_.IsOpen() && kind_ == ScheduleKind::Full) {
        // Create returns null for a binary that isn't open, so opening comes first. If the tables
        // can't be built, the binary is closed again, so an open full schedule has its index
        // attached.
        data_ = CutSceneResourceData::Create(binary_);
        if (data_)
            binary_.AttachIndex(&data_->Index());
        else
            binary_.Close();
    }
    registration_ = block_->AddListener(this, 0);
}

CutSceneResourceNode::~CutSceneResourceNode() {
    if (block_) {
        // The listener is removed before the block is freed, so that freeing can't call back into
        // a node that is being destroyed.
        if (registration_) block_->RemoveListener(registration_);
        if (ownsBlock_)
            if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap()) heap->FreeHandle(block_);
    }
    block_ = nullptr;
    // The binary was given the address of the index inside data_, so it is closed before that
    // memory goes.
    binary_.Close();
    CutSceneResourceData::Destroy(data_);
    data_ = nullptr;
}

void CutSceneResourceNode::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t) {
    if (!handle) return;
    // The revision lies in bytes 8 to 11 of the image and is read only when the block is at least
    // as long as the file header.
    const auto* data = static_cast<const std::uint8_t*>(handle->GetAddress());
    // An image refused for its revision says so again at each move, in its kind's words.
    if (!binary_.IsOpen() && data && handle->GetSize() >= kFileHeaderSize && ReadU32(data + 8) < kMinimumRevision) {
        const char* kindName = kind_ == ScheduleKind::Motion ? "MCB" : kind_ == ScheduleKind::Action ? "ACB" : "SCB";
        char line[96];
        std::snprintf(line, sizeof line, "[ERROR]%sバイナリのリビジョンが違います。bin:%d != rev:%d\n", kindName,
                      static_cast<int>(ReadU32(data + 8)), static_cast<int>(kMinimumRevision));
        ::Varn::Kiva::Engine::EngineLog(line, 3);
        return;
    }
    binary_.Rebase(data);
}

void CutSceneResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    // With both pointers cleared, the destructor skips RemoveListener and FreeHandle for a block
    // that is already gone; data_ stays until then.
    block_ = nullptr;
    registration_ = nullptr;
    binary_.Close();
}

void CutSceneResourceNodeFactory::CreateNodeFromMemory(
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type,
    const char* name, const void* data, std::uint32_t size, std::int32_t) {
    // A failed copy assigns null, so out doesn't keep the node it held before.
    out = CutSceneResourceNode::CreateCopy(type ? *type : SGR::kTypeNull, data, size, name);
}

SGR::ResourceNode* CutSceneResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                           Alt::IHandle* handle, std::int32_t) {
    return CutSceneResourceNode::CreateOnBlock(type ? *type : SGR::kTypeNull, handle, name);
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
