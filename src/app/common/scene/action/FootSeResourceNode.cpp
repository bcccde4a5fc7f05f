/*
 * Holds a model's foot table in a movable heap block and reads names and heights out of it. Both
 * creators lead through attach, which registers for the block's moves and has check test the whole
 * table once; only a table that passes sets count_. Readers then take the lock, let locate walk to
 * the entry without further bounds checks, and copy out what they need, so no result points into
 * the block.
 */
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(FootSeResourceNode, &R::ResourceNode::typeInfo);

namespace {
constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.SceneGraph");
constexpr std::uint32_t kRoleSoundPlanner = 37;

// Put together byte by byte, since a height that follows a name can lie at any alignment.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
// The entry count is the header's last word: at byte 8 for version 2, at byte 4 for any other.
std::uint32_t headerSize(std::uint32_t version) {
    return version == 2 ? 12u : 8u;
}

// One read under the block's pin: the address is the block's current one.
using Reading = Alt::HandleLock;
}  // namespace

FootSeResourceNode* FootSeResourceNode::createByCopying(const char* name, const void* data,
                                                        std::uint32_t size) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) FootSeResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    if (!data || size == 0) return node;
    IHandle* handle = Alt::CopyIntoResourceHeap(data, size, kPayloadLabel);
    if (!handle) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                         "[fsb] <%s>: no block of %u bytes; the node has no entries", name ? name : "", size);
        return node;
    }
    // Held until return, so the block cannot move while attach takes its address and check walks
    // it.
    Reading pinned(handle);
    node->attach(handle);
    return node;
}

FootSeResourceNode* FootSeResourceNode::createByAdopting(const char* name, IHandle* handle) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) FootSeResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    node->adopted_ = true;
    if (handle) {
        handle->Lock();
        node->attach(handle);
        handle->Unlock();
    }
    return node;
}

// The caller holds the block's lock. Address and size must be stored before check runs, as it
// reads both.
void FootSeResourceNode::attach(IHandle* handle) {
    handle_ = handle;
    payload_ = static_cast<const std::uint8_t*>(handle->GetAddress());
    size_ = handle->GetSize();
    listener_ = handle->AddListener(this, 0);
    check();
}

FootSeResourceNode::~FootSeResourceNode() {
    if (handle_) {
        // Removed before the free, so the block keeps no listener that points to a destroyed node.
        // This matters above all for an adopted block, which lives on.
        if (listener_) handle_->RemoveListener(listener_);
        if (!adopted_ && handle_->GetSpace()) handle_->GetSpace()->FreeHandle(handle_);
    }
    handle_ = nullptr;
    listener_ = nullptr;
    payload_ = nullptr;
}

void FootSeResourceNode::OnHandleMoved(IHandle* handle, std::uint32_t, std::int32_t) {
    if (handle && handle == handle_) payload_ = static_cast<const std::uint8_t*>(handle->GetAddress());
}

void FootSeResourceNode::OnHandleReleased(IHandle* handle, std::uint32_t) {
    if (!handle || handle != handle_) return;
    // With handle_ null the destructor neither removes the listener nor frees a block that is
    // already gone.
    handle_ = nullptr;
    listener_ = nullptr;
    payload_ = nullptr;
    size_ = 0;
    count_ = 0;
}

// Example, version 2 with one name "ab": the name starts at 12, its zero is at 14 and the height
// fills 15 to 18, so 19 bytes pass and 18 are "a height cut short". Bytes after the last entry are
// accepted. On refusal the count stays as read, and check puts it in its message.
const char* FootSeResourceNode::checkPayload(const std::uint8_t* bytes, std::uint32_t size,
                                             std::uint32_t* count) {
    *count = 0;
    if (!bytes || size < 4) return "no version word";
    const std::uint32_t header = headerSize(le32(bytes));
    if (size < header) return "shorter than its header";
    *count = le32(bytes + header - 4);
    std::uint64_t at = header;
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (at >= size) return "fewer entries than its count";
        const void* zero = std::memchr(bytes + at, 0, size - at);
        if (!zero) return "a name without its terminator";
        at = std::uint64_t(static_cast<const std::uint8_t*>(zero) - bytes) + 1 + 4;
        if (at > size) return "a height cut short";
    }
    return nullptr;
}

// Called with the block locked at construction.
void FootSeResourceNode::check() {
    count_ = 0;
    if (!payload_) return;
    std::uint32_t count = 0;
    if (const char* problem = checkPayload(payload_, size_, &count)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                         "[fsb] <%s> (%u bytes, %u entries): %s; the node has no entries", GetName(), size_,
                         count, problem);
        return;
    }
    // Set only now, so a non-zero count_ vouches for the table and locate may step through it
    // unchecked.
    count_ = count;
}

bool FootSeResourceNode::locate(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t* offset,
                                std::uint32_t* length) const {
    if (!bytes || n >= count_) return false;
    std::uint32_t at = headerSize(le32(bytes));
    // The checked table keeps every step inside the payload.
    for (std::uint32_t i = 0;; ++i) {
        const std::uint32_t len = std::uint32_t(std::strlen(reinterpret_cast<const char*>(bytes + at)));
        if (i == n) {
            *offset = at;
            *length = len;
            return true;
        }
        // Skips the name, its zero and the four height bytes: "ab" at 12 puts the next name at 19.
        at += len + 5;
    }
}

std::uint32_t FootSeResourceNode::getVersion() const {
    Reading r(handle_);
    return r.bytes() && size_ >= 4 ? le32(r.bytes()) : 0;
}

std::uint32_t FootSeResourceNode::getEntryCount() const {
    Reading r(handle_);
    return r.bytes() ? count_ : 0;
}

// With out null or capacity 0 it only answers whether entry n exists. The copy is made under the
// lock, as the address from r.bytes() holds no longer than that.
bool FootSeResourceNode::getEntryName(std::int32_t n, char* out, std::size_t capacity) const {
    if (out && capacity) out[0] = 0;
    Reading r(handle_);
    std::uint32_t at = 0, len = 0;
    if (n < 0 || !locate(r.bytes(), std::uint32_t(n), &at, &len)) return false;
    if (out && capacity) {
        const std::size_t copy = len < capacity - 1 ? len : capacity - 1;
        std::memcpy(out, r.bytes() + at, copy);
        out[copy] = 0;
    }
    return true;
}

float FootSeResourceNode::getEntryHeight(std::int32_t n) const {
    Reading r(handle_);
    std::uint32_t at = 0, len = 0;
    if (n < 0 || !locate(r.bytes(), std::uint32_t(n), &at, &len)) return 0.0f;
    // Starts past the name and its zero. The four bytes are then taken as a float's bit pattern,
    // so 0x3F800000 reads as 1.0.
    const std::uint32_t bits = le32(r.bytes() + at + len + 1);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::int32_t FootSeResourceNode::findEntryElement(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor,
                                                  std::int32_t n) const {
    char name[256];
    // The name is a private copy and getEntryName has released its lock, so the actor's search
    // does not hold the block in place.
    if (!getEntryName(n, name, sizeof name)) return -1;
    return actor ? actor->FindJointExact(name) : -1;
}

void FootSeResourceNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out,
                                                     const std::uint32_t*, const char* name, const void* data,
                                                     std::uint32_t size, std::int32_t) {
    out = FootSeResourceNode::createByCopying(name, data, size);
}

R::ResourceNode* FootSeResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name,
                                                       IHandle* handle, std::int32_t) {
    return FootSeResourceNode::createByAdopting(name, handle);
}

}  // namespace vireo::scene
