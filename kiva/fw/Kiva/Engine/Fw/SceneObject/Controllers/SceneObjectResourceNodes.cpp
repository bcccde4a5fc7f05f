/*
 * Implements resource nodes whose data either sits in a movable memory block or is a private copy
 * of given bytes. A node bound to a block listens to its handle, and the callbacks keep the node's
 * address current or empty it when the block goes; a copying node owns its bytes and frees them.
 * The create functions allocate a node under its class's memory tag and then take one of these two
 * ways. The factories at the end pass their requests to the create functions or refuse raw bytes.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Kinet = ::Varn::Kiva::Engine::Kinet;

VIREO_REGISTER_NODE_TYPE(PhysicsResourceNode, &R::ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(PathResourceNode, &R::ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(LightProbResourceNode, &R::ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(AttributeResourceNode, &R::ResourceNode::typeInfo);

namespace {

constexpr Mem::AllocTag kPhysicsTag = Mem::MakeTag("Kiva.Phy.ResourceNode");
constexpr Mem::AllocTag kPathTag = Mem::MakeTag("Kiva.Phy.PathNode");
constexpr Mem::AllocTag kLightProbTag = Mem::MakeTag("Kiva.Dw.LightProb");
constexpr Mem::AllocTag kAttributeTag = Mem::MakeTag("Kiva.Dw.Attribute");
constexpr std::size_t kCopyAlignment = 64;

void Report(const char* text, int level) { ::Varn::Kiva::Engine::EngineLog(text, level); }

}  // namespace

// --- pointer ---

const void* SceneObjectDataNode::DataPointer::ToPointer(Handle offset) const {
    // The base is read from the node on each call, so an offset kept across a move of the block
    // still leads to the right byte, where a kept raw pointer would not.
    const void* data = node_->GetData();
    if (!data) return nullptr;
    return static_cast<const unsigned char*>(data) + offset;
}

SceneObjectDataNode::DataPointer::Handle SceneObjectDataNode::DataPointer::ToOffset(const void* address) const {
    // Signed 64-bit arithmetic makes an address below the base negative instead of a huge offset.
    // With data at 0x1000, address 0x1040 gives 64, while 0x0FF0 gives -16 and is answered with
    // kNoOffset.
    const std::int64_t difference = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(address)) -
                                    static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(node_->GetData()));
    // The upper bound leaves out kNoOffset itself, so a valid offset cannot be confused with the
    // failure value. Null data needs its own test, since the difference is then just the address.
    if (!node_->GetData() || difference < 0 || difference >= static_cast<std::int64_t>(kNoOffset)) {
        char text[160];
        std::snprintf(text, sizeof text, "[%s] address %p has no 32-bit offset in the node's data\n",
                      node_->GetName(), address);
        Report(text, 2);
        return kNoOffset;
    }
    return static_cast<Handle>(difference);
}

// --- shared node ---

SceneObjectDataNode::~SceneObjectDataNode() {
    if (data_) {
        // A copy goes back through Kinet, whose allocator supplied it. A bound block belongs to
        // its handle, so only the listener is withdrawn, or the handle would later call into a
        // destroyed node.
        if (ownsData_) {
            Kinet::Free(data_);
        } else if (handle_ && listenerId_) {
            handle_->RemoveListener(listenerId_);
            handle_ = nullptr;
        }
        data_ = nullptr;
    }
    listenerId_ = nullptr;
    size_ = 0;
}

// Only the address changes; the size stays, and so do offsets made by ToOffset, which count from
// the start of the data.
void SceneObjectDataNode::OnHandleMoved(IHandle* handle, std::uint32_t, std::int32_t) {
    if (handle && handle == handle_) data_ = handle->GetAddress();
}

// Forgetting the handle and the listener id matters as much as dropping the data: the destructor
// then makes no call on a handle that has been released.
void SceneObjectDataNode::OnHandleReleased(IHandle* handle, std::uint32_t) {
    if (!handle || handle != handle_) return;
    data_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    listenerId_ = nullptr;
}

// A null handle still leaves a node with name and type, only without data. ownsData_ is not set
// here, which is how the destructor knows not to free the block.
void SceneObjectDataNode::BindHandle(const char* name, std::uint32_t kind, IHandle* handle) {
    SetName(name);
    SetResourceType(kind);
    handle_ = handle;
    if (!handle) return;
    data_ = handle->GetAddress();
    size_ = handle->GetSize();
    listenerId_ = handle->AddListener(this, 0);
}

// On failure the name and type are already set but the data fields are untouched, so a false
// result leaves the node without a new copy.
bool SceneObjectDataNode::CopyBytes(const char* name, std::uint32_t kind, const void* bytes, std::uint32_t length,
                                    bool secondary) {
    SetName(name);
    SetResourceType(kind);
    Kinet::Base::Memory::IMemoryAllocator* allocator = Kinet::GetMemoryAllocator();
    void* copy = secondary ? allocator->AllocateAlignedSecondary(kCopyAlignment, length) : nullptr;
    // The game runs with no second space outside one mode: a block's floor or attribute data
    // would never build. Such a copy then comes from the first.
    if (!copy) copy = allocator->AllocateAligned(kCopyAlignment, length);
    if (!copy) return false;
    // memcpy must not be given a null pointer even for zero bytes, hence both tests.
    if (bytes && length) std::memcpy(copy, bytes, length);
    data_ = copy;
    size_ = length;
    // Marks the copy for the destructor to free; without it the block would leak.
    ownsData_ = 1;
    return true;
}

// --- the four classes ---

PhysicsResourceNode* PhysicsResourceNode::CreateFromHandle(std::uint32_t kind, const char* name, IHandle* handle) {
    return BoundToHandle(new (Mem::GetGlobalSpace(), kPhysicsTag) PhysicsResourceNode(), kind, name, handle);
}

PhysicsResourceNode* PhysicsResourceNode::CreateFromBytes(std::uint32_t kind, const char* name, const void* bytes,
                                                          std::uint32_t length) {
    // The name's first four characters choose the memory space, case included: "b_lobby" asks for
    // the second space, "b_hi" and a null name for the first.
    const bool secondary = name && std::strncmp(name, "b_lo", 4) == 0;
    return CopiedBytes(new (Mem::GetGlobalSpace(), kPhysicsTag) PhysicsResourceNode(), kind, name, bytes, length,
                       secondary);
}

PathResourceNode* PathResourceNode::CreateFromHandle(std::uint32_t kind, const char* name, IHandle* handle) {
    return BoundToHandle(new (Mem::GetGlobalSpace(), kPathTag) PathResourceNode(), kind, name, handle);
}

LightProbResourceNode* LightProbResourceNode::CreateFromHandle(std::uint32_t kind, const char* name,
                                                               IHandle* handle) {
    return BoundToHandle(new (Mem::GetGlobalSpace(), kLightProbTag) LightProbResourceNode(), kind, name, handle);
}

// Lets another object follow the same block as this node. A null id means there was no handle or
// no listener. The node keeps no record of the id, so the caller must hold it and give it back to
// RemoveHandleListener.
LightProbResourceNode::ListenerId LightProbResourceNode::AddHandleListener(Alt::IHandleListener* listener) {
    if (!handle_ || !listener) return nullptr;
    return handle_->AddListener(listener, 0);
}

void LightProbResourceNode::RemoveHandleListener(ListenerId id) {
    // Once the block is released handle_ is null, so a late removal does nothing and does not
    // touch the old handle.
    if (handle_ && id) handle_->RemoveListener(id);
}

AttributeResourceNode* AttributeResourceNode::CreateFromHandle(std::uint32_t kind, const char* name,
                                                               IHandle* handle) {
    return BoundToHandle(new (Mem::GetGlobalSpace(), kAttributeTag) AttributeResourceNode(), kind, name, handle);
}

AttributeResourceNode* AttributeResourceNode::CreateFromBytes(std::uint32_t kind, const char* name,
                                                              const void* bytes, std::uint32_t length) {
    // Attribute copies ask for the second space whatever their name, and CopyBytes falls back to
    // the first if that fails.
    return CopiedBytes(new (Mem::GetGlobalSpace(), kAttributeTag) AttributeResourceNode(), kind, name, bytes, length,
                       true);
}

// --- factories ---

namespace {
// A missing type code becomes kind 0 and does not stop the node from being made.
std::uint32_t KindOf(const std::uint32_t* type) { return type ? *type : 0; }

void RefuseBytes(const char* factory, const char* name) {
    char text[192];
    // A null name is printed as an empty string, because %s needs a valid pointer; a long name is
    // cut to fit the buffer.
    std::snprintf(text, sizeof text, "[%s] \"%s\": this kind is made only from movable blocks, not from bytes\n",
                  factory, name ? name : "");
    Report(text, 2);
}
}  // namespace

void HandleOnlyNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out, const std::uint32_t*,
                                                 const char* name, const void*, std::uint32_t, std::int32_t) {
    RefuseBytes(label_, name);
    // Clears whatever the caller's pointer held, so the refusal shows as null and not as an
    // earlier node.
    out.Reset();
}

// The type code is handed on as the node's kind unchecked, so the choice of factory alone decides
// the class. The light probe factory below works the same way.
R::ResourceNode* PathResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                     Alt::IHandle* handle, std::int32_t) {
    return PathResourceNode::CreateFromHandle(KindOf(type), name, handle);
}

R::ResourceNode* LightProbResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                          Alt::IHandle* handle, std::int32_t) {
    return LightProbResourceNode::CreateFromHandle(KindOf(type), name, handle);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
