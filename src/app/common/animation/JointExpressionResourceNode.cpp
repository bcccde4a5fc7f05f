/*
 * Creates scene-graph nodes that hold a resource's bytes and the tables parsed from them. Both
 * creation functions set name and type, obtain the bytes by copying or by locking a movable block,
 * and then call read once. The node is handed back even when its tables are refused; null means
 * that an allocation failed. handle_ and adopted_ together tell the destructor whether to unlock a
 * block, free a copy or do neither.
 */
#include <app/common/animation/JointExpressionResourceNode.h>

#include <Kiva/Engine/Memory/Space.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(JointExpressionResourceNode, &R::ResourceNode::typeInfo);

namespace {
constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.SceneGraph");
constexpr const char* kPayloadLabel = "Vireo.JointExpression";
constexpr std::uint32_t kRoleCharacterDesigner = 32;
}  // namespace

void JointExpressionResourceNode::read() {
    failure_ = readJointExpression(bytes_, size_, data_);
    valid_ = failure_ == nullptr;
    if (!valid_) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleCharacterDesigner,
                         "[JointExpression] <%s> refused: %s", GetName(), failure_);
        // A refused parse may already have filled some tables; they are dropped so that no partial
        // data stays with the node.
        data_ = JointExpressionData{};
    }
}

JointExpressionResourceNode* JointExpressionResourceNode::createByCopying(const char* name, const void* data,
                                                                          std::uint32_t size) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) JointExpressionResourceNode();
    if (!node) return nullptr;
    // The name has to be set before read, whose report prints it.
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    // Null or empty input leaves bytes_ null, and read then refuses it with the short-header text.
    if (data && size) {
        auto* copy = static_cast<std::uint8_t*>(Mem::GetGlobalSpace()->Allocate(size, kPayloadLabel));
        if (!copy) {
            delete node;
            return nullptr;
        }
        std::memcpy(copy, data, size);
        node->bytes_ = copy;
        node->size_ = size;
    }
    node->read();
    return node;
}

JointExpressionResourceNode* JointExpressionResourceNode::createByAdopting(const char* name, IHandle* handle) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) JointExpressionResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    node->adopted_ = true;
    if (handle) {
        node->bytes_ = static_cast<const std::uint8_t*>(handle->Lock());
        node->size_ = handle->GetSize();
        node->handle_ = handle;
        node->listener_ = handle->AddListener(node, 0);
    }
    node->read();
    return node;
}

JointExpressionResourceNode::~JointExpressionResourceNode() {
    // After OnHandleReleased handle_ is null, so the block is not unlocked here; adopted_, still
    // true, keeps the other branch from freeing memory the node did not allocate.
    if (handle_) {
        if (listener_) handle_->RemoveListener(listener_);
        handle_->Unlock();
    } else if (!adopted_ && bytes_) {
        Mem::GetGlobalSpace()->Free(const_cast<std::uint8_t*>(bytes_));
    }
    bytes_ = nullptr;
    handle_ = nullptr;
    listener_ = nullptr;
}

void JointExpressionResourceNode::OnHandleMoved(IHandle* handle, std::uint32_t, std::int32_t) {
    // The parsed tables own their contents, so a move needs only the new address and no second
    // read.
    if (handle && handle == handle_) bytes_ = static_cast<const std::uint8_t*>(handle->GetAddress());
}

void JointExpressionResourceNode::OnHandleReleased(IHandle* handle, std::uint32_t) {
    // The tables were read at creation and stay; only the bytes go.
    if (!handle || handle != handle_) return;
    bytes_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    listener_ = nullptr;
}

// The type and the last argument are ignored; out receives null when the node or its copy cannot
// be allocated.
void JointExpressionResourceNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out,
                                                              const std::uint32_t*, const char* name,
                                                              const void* data, std::uint32_t size, std::int32_t) {
    out = JointExpressionResourceNode::createByCopying(name, data, size);
}

R::ResourceNode* JointExpressionResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name,
                                                                IHandle* handle, std::int32_t) {
    return JointExpressionResourceNode::createByAdopting(name, handle);
}

}  // namespace vireo::animation
