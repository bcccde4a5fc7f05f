/*
 * Reads a table of named 88-byte entries in place, behind an 8-byte header whose bytes 4 to 7 hold
 * the entry count. The factory builds a node either from plain memory, which is copied, or over a
 * movable block, which is locked and listened to. Both ways end in the same payload pointer and
 * size, so the readers need not know which was used; only the destructor tells them apart. Lookups
 * by index or name go through getEntryCount(), which checks the stored count against the size
 * before an entry address is formed.
 */
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>

#include <Kiva/Engine/Memory/Space.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(AdditionalCollisionDataResourceNode, &R::ResourceNode::typeInfo);

namespace {
constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Vireo.AdditionalCollisionData");
constexpr std::uint32_t kRoleBattlePlanner = 19;
constexpr std::uint32_t kEntriesAt = 8;

// Built byte by byte, so the value depends neither on the address's alignment nor on the host's
// byte order.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// A text may fill all 16 bytes with no terminator; the 17th character of the output is there for
// the zero.
void text16(const std::uint8_t* p, char out[17]) {
    std::size_t n = 0;
    while (n < 16 && p[n]) ++n;
    std::memcpy(out, p, n);
    out[n] = 0;
}
}  // namespace

// This and the other field readers dereference bytes unchecked, so test the view with its bool
// operator first: getEntry() can return an empty one.
void AdditionalCollisionEntry::name(char out[17]) const { text16(bytes, out); }
void AdditionalCollisionEntry::partnerName(char out[17]) const { text16(bytes + 16, out); }
float AdditionalCollisionEntry::baseSize() const {
    const std::uint32_t bits = le32(bytes + 36);
    float f;
    // Copying the bits turns the word into a float without reading an integer through a float
    // pointer.
    std::memcpy(&f, &bits, 4);
    return f;
}
std::uint32_t AdditionalCollisionEntry::flags() const { return le32(bytes + 84); }

// Null data or size 0 still yields a node, one without a payload that counts 0 entries. The
// content is not checked here; a bad count shows when it is read.
AdditionalCollisionDataResourceNode* AdditionalCollisionDataResourceNode::createByCopying(const char* name,
                                                                                          const void* data,
                                                                                          std::uint32_t size) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) AdditionalCollisionDataResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    if (data && size) {
        auto* copy = static_cast<std::uint8_t*>(Mem::GetGlobalSpace()->Allocate(size, kPayloadLabel));
        if (!copy) {
            // The payload pointer is still null at this point, so the destructor has nothing to
            // free.
            delete node;
            return nullptr;
        }
        std::memcpy(copy, data, size);
        node->payload_ = copy;
        node->size_ = size;
    }
    return node;
}

AdditionalCollisionDataResourceNode* AdditionalCollisionDataResourceNode::createByAdopting(const char* name,
                                                                                           IHandle* handle) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) AdditionalCollisionDataResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    // Set even for a null handle. It tells the destructor that a payload here is not the node's
    // own allocation and must not go to Free().
    node->adopted_ = true;
    if (handle) {
        // Pinned for the node's life: entry addresses handed out stay where they are.
        node->payload_ = static_cast<const std::uint8_t*>(handle->Lock());
        node->size_ = handle->GetSize();
        node->handle_ = handle;
        node->listener_ = handle->AddListener(node, 0);
    }
    return node;
}

AdditionalCollisionDataResourceNode::~AdditionalCollisionDataResourceNode() {
    if (handle_) {
        // The listener goes before the lock does, so no move of the unlocked block is reported to
        // a node that is being destroyed.
        if (listener_) handle_->RemoveListener(listener_);
        handle_->Unlock();
    } else if (!adopted_ && payload_) {
        Mem::GetGlobalSpace()->Free(const_cast<std::uint8_t*>(payload_));
    }
    payload_ = nullptr;
    handle_ = nullptr;
    listener_ = nullptr;
}

void AdditionalCollisionDataResourceNode::OnHandleMoved(IHandle* handle, std::uint32_t, std::int32_t) {
    if (handle && handle == handle_) payload_ = static_cast<const std::uint8_t*>(handle->GetAddress());
}

// Once the block is gone the node stays usable but empty: size 0 makes the count 0, and the null
// handle makes the destructor skip both RemoveListener() and Unlock().
void AdditionalCollisionDataResourceNode::OnHandleReleased(IHandle* handle, std::uint32_t) {
    if (!handle || handle != handle_) return;
    payload_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    listener_ = nullptr;
}

const char* AdditionalCollisionDataResourceNode::checkPayload(const void* data, std::uint32_t size) {
    if (!data || size < kEntriesAt) return "shorter than its 8-byte header";
    const std::uint32_t count = le32(static_cast<const std::uint8_t*>(data) + 4);
    // Summed in 64 bits because the product can pass 32. Two entries need 8 + 2 x 88 = 184 bytes.
    // A count of 48,806,447 would wrap to 40 in 32 bits and seem to fit a 48-byte payload.
    if (std::uint64_t(kEntriesAt) + std::uint64_t(count) * kEntrySize > size) return "its entry count runs past it";
    return nullptr;
}

std::uint32_t AdditionalCollisionDataResourceNode::getEntryCount() const {
    if (!payload_ || size_ < kEntriesAt) return 0;
    const std::uint32_t count = le32(payload_ + 4);
    if (std::uint64_t(kEntriesAt) + std::uint64_t(count) * kEntrySize > size_) {
        // One flag serves all nodes of this type, so after the first report other nodes with a bad
        // count read as 0 silently.
        static bool said = false;
        if (!said) {
            said = true;
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                             "[acdb] <%s> names %u entries in %u bytes", GetName(), count, size_);
        }
        return 0;
    }
    return count;
}

// The view points into the payload and holds no reference to the node, so the node must outlive
// it. Entry 2 starts at byte 8 + 2 x 88 = 184.
AdditionalCollisionEntry AdditionalCollisionDataResourceNode::getEntry(std::int32_t n) const {
    const std::uint32_t count = getEntryCount();
    const std::uint32_t i = n <= 0 ? 0 : std::uint32_t(n);
    if (i >= count) return AdditionalCollisionEntry{};
    return AdditionalCollisionEntry{payload_ + kEntriesAt + kEntrySize * i};
}

std::int32_t AdditionalCollisionDataResourceNode::findEntry(const char* name) const {
    if (!name) return -1;
    const std::uint32_t count = getEntryCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        char text[17];
        getEntry(std::int32_t(i)).name(text);
        // Compares at most 16 characters, so a longer name matches on its first 16. The first
        // match wins when names repeat.
        if (std::strncmp(text, name, 16) == 0) return std::int32_t(i);
    }
    return -1;
}

void AdditionalCollisionDataResourceNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out,
                                                                      const std::uint32_t*, const char* name,
                                                                      const void* data, std::uint32_t size,
                                                                      std::int32_t) {
    // A failed creation leaves out holding null, so callers must test it.
    out = AdditionalCollisionDataResourceNode::createByCopying(name, data, size);
}

R::ResourceNode* AdditionalCollisionDataResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name,
                                                                        IHandle* handle, std::int32_t) {
    return AdditionalCollisionDataResourceNode::createByAdopting(name, handle);
}

}  // namespace vireo::scene
