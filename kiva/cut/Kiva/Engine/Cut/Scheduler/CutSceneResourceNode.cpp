#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

VIREO_REGISTER_NODE_TYPE(CutSceneResourceNode, &SGR::ResourceNode::typeInfo);

namespace {
constexpr const char* kLabel = "Kiva.Cut.Scheduler";
}

ScheduleKind ScheduleKindOf(std::uint32_t typeCode) {
    if (typeCode == SGR::MakeTypeCode("mcb")) return ScheduleKind::Motion;
    if (typeCode == SGR::MakeTypeCode("acb")) return ScheduleKind::Action;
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
    auto* node = new (Mem::MakeTag(kLabel)) CutSceneResourceNode(ScheduleKindOf(typeCode), block, true);
    if (!node) {
        heap->FreeHandle(block);
        return nullptr;
    }
    node->Initialise(typeCode, name);
    return node;
}

CutSceneResourceNode* CutSceneResourceNode::CreateOnBlock(std::uint32_t typeCode, Alt::IHandle* block,
                                                          const char* name) {
    if (!block) return nullptr;
    auto* node = new (Mem::MakeTag(kLabel)) CutSceneResourceNode(ScheduleKindOf(typeCode), block, false);
    if (node) node->Initialise(typeCode, name);
    return node;
}

void CutSceneResourceNode::Initialise(std::uint32_t typeCode, const char* name) {
    SetName(name);
    SetResourceType(typeCode);
    // The block's own length bounds every read of the image.
    binary_.Open(static_cast<const std::uint8_t*>(block_->GetAddress()), block_->GetSize(), kind_);
    registration_ = block_->AddListener(this, 0);
}

CutSceneResourceNode::~CutSceneResourceNode() {
    if (block_) {
        if (registration_) block_->RemoveListener(registration_);
        if (ownsBlock_)
            if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap()) heap->FreeHandle(block_);
    }
    block_ = nullptr;
}

void CutSceneResourceNode::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t) {
    if (handle) binary_.Rebase(static_cast<const std::uint8_t*>(handle->GetAddress()));
}

void CutSceneResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    block_ = nullptr;
    registration_ = nullptr;
    binary_.Close();
}

void CutSceneResourceNodeFactory::CreateNodeFromMemory(
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type,
    const char* name, const void* data, std::uint32_t size, std::int32_t) {
    out = CutSceneResourceNode::CreateCopy(type ? *type : SGR::kTypeNull, data, size, name);
}

SGR::ResourceNode* CutSceneResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                           Alt::IHandle* handle, std::int32_t) {
    return CutSceneResourceNode::CreateOnBlock(type ? *type : SGR::kTypeNull, handle, name);
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
