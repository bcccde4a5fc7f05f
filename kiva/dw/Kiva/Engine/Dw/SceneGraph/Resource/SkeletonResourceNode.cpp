/*
 * Turns a skeleton binary into a node holding a ready-built prototype skeleton. Both creation
 * paths, one copying the data and one working on a given handle, end in SetUp, which loads the
 * hierarchy container, sizes and opens an arena, builds the prototype in it and finally listens to
 * the block. Because the block can move, the container and prototype are repointed in
 * OnHandleMoved. A failure at any step is logged and yields no node.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>

#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace RL = ::Varn::Kiva::Engine::Dw::ResourceLoader;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

VIREO_REGISTER_NODE_TYPE(SkeletonResourceNode, &ResourceNode::typeInfo);

namespace {

constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Dw.SceneGraph");

void Refuse(const char* name, const char* why) {
    Log(2, "[SkeletonResourceNode] skeleton \"%s\" refused: %s; no node", name ? name : "", why);
}

}  // namespace

SkeletonResourceNode::SkeletonResourceNode(Alt::IHandle* block, bool owns) : ownsBlock_(owns), block_(block) {}

SkeletonResourceNode* SkeletonResourceNode::CreateCopy(const void* data, std::uint32_t size, const char* name) {
    Alt::ISpace* heap = Alt::GetResourceSeparateHeap();
    if (!heap || !data || size == 0) {
        Refuse(name, "no data or no resource heap");
        return nullptr;
    }
    Alt::IHandle* block = heap->AllocateHandle(size, 16, "Kiva.Dw.SceneGraph");
    if (!block) {
        Refuse(name, "no room for its copy");
        return nullptr;
    }
    std::memcpy(block->GetAddress(), data, size);
    // Until the node exists this function must free the block itself. Afterwards the node owns it,
    // and deleting the node frees it.
    auto* node = new (kTag) SkeletonResourceNode(block, true);
    if (!node) {
        heap->FreeHandle(block);
        Refuse(name, "no memory for the node");
        return nullptr;
    }
    if (const char* why = node->SetUp(name)) {
        Refuse(name, why);
        delete node;
        return nullptr;
    }
    return node;
}

SkeletonResourceNode* SkeletonResourceNode::CreateOnBlock(Alt::IHandle* block, const char* name) {
    if (!block) {
        Refuse(name, "no block");
        return nullptr;
    }
    // The node does not own this block, so when creation fails the handle is still the caller's to
    // deal with.
    auto* node = new (kTag) SkeletonResourceNode(block, false);
    if (!node) {
        Refuse(name, "no memory for the node");
        return nullptr;
    }
    if (const char* why = node->SetUp(name)) {
        Refuse(name, why);
        delete node;
        return nullptr;
    }
    return node;
}

// Returns null on success, otherwise the reason for the log. A failed node may be half set up; the
// callers delete it, and the destructor copes with whichever members are still null.
const char* SkeletonResourceNode::SetUp(const char* name) {
    SetName(name);
    SetResourceType(kTypeSkeleton);
    container_ = new (kTag) RL::HierarchyDataContainer();
    if (!container_) return "no memory for its hierarchy container";
    const char* why = nullptr;
    if (!RL::LoadSkeletonBinary(block_->GetAddress(), block_->GetSize(), container_, &why)) return why;
    const RL::SkeletonLayout& layout = container_->GetLayout();
    const std::size_t capacity = Skeleton::PrototypeArenaBytes(layout.nodeCount, container_->GetNameBytes(),
                                                               layout.inputCount, layout.operatorCount);
    // The limit lies below the 32-bit maximum, so the narrowing cast that follows cannot lose
    // bits.
    if (capacity > 0xFFFFFFF0u) return "a prototype too large for an arena";
    capacity_ = static_cast<std::uint32_t>(capacity);
    arena_ = static_cast<unsigned char*>(
        Mem::GetGlobalSpace()->Allocate(capacity_, Mem::MakeTag("Kiva.Dw.SceneGraph.Fixed.Ske")));
    if (!arena_) return "no memory for its arena";
    used_ = 0;
    if (!Renderer::OpenFixedMemory(arena_, &used_, capacity_)) return "no fixed-memory arena record";
    bool built = false;
    // Taken while the arena is open, so the Skeleton object itself lives in the arena and must
    // never be passed to delete.
    if (void* raw = AllocateFixed(sizeof(Skeleton))) {
        prototype_ = ::new (raw) Skeleton();
        RL::IHierarchyData* containers[1] = {container_};
        built = prototype_->BuildFromHierarchy(1, containers);
    }
    // Closed whether or not the build worked, before the result is tested, so that a refusal does
    // not leave the arena open.
    Renderer::CloseFixedMemory();
    if (!built) return "its prototype does not fit its arena";
    // Comes last, so move callbacks reach only a fully built node, and a failed set-up has no
    // registration to remove.
    registration_ = block_->AddListener(this, 0);
    return nullptr;
}

// The prototype goes before the container it was built from and the arena it lives in. The
// listener is removed before an owned block is freed.
SkeletonResourceNode::~SkeletonResourceNode() {
    if (prototype_) prototype_->~Skeleton();  // its memory is the arena's
    prototype_ = nullptr;
    delete container_;
    container_ = nullptr;
    if (block_) {
        if (registration_) block_->RemoveListener(registration_);
        if (ownsBlock_)
            if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap()) heap->FreeHandle(block_);
    }
    block_ = nullptr;
    Mem::FreeBlock(arena_);
    arena_ = nullptr;
}

// Counts the node object and its arena at full capacity, not the part used. The resource block and
// the container are not included.
std::int32_t SkeletonResourceNode::GetMemorySize() const {
    return static_cast<std::int32_t>(sizeof(*this) + capacity_);
}

// The content is the same at a new address, so the container is loaded again with its existing
// layout instead of being parsed. The prototype's operator tables are shifted by delta.
void SkeletonResourceNode::OnHandleMoved(Alt::IHandle* handle, std::uint32_t, std::int32_t delta) {
    if (!handle || !container_) return;
    container_->Load(static_cast<const unsigned char*>(handle->GetAddress()), container_->GetLayout(), nullptr);
    if (prototype_) prototype_->RelocateOperatorTables(delta);
}

// The block is gone after this call. Clearing both members stops the destructor from removing the
// listener or freeing the block a second time.
void SkeletonResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    Log(3, "OnRelease SkeletonResourceNode");
    block_ = nullptr;
    registration_ = nullptr;
}

void SkeletonResourceNodeFactory::CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t*,
                                                       const char* name, const void* data, std::uint32_t size,
                                                       std::int32_t) {
    // A refused skeleton gives null here, which leaves out empty.
    out = SkeletonResourceNode::CreateCopy(data, size, name);
}

ResourceNode* SkeletonResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name, Alt::IHandle* handle,
                                                      std::int32_t) {
    return SkeletonResourceNode::CreateOnBlock(handle, name);
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
