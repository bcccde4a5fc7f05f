/*
 * Keeps joint limits in a movable heap block as a tree of groups, sets, items and limits, and
 * hands them out by reference or applies one group to a set of joints. Groups, sets and items vary
 * in size, so reaching one means measuring those before it. References are payload offsets, so
 * they outlast the lock and a move of the block. Creation does not test the table: the walks do
 * their own bounds checks, and a damaged group met by groupAt is reported once per node.
 */
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/scene/action/IKTargetLimitResourceNode.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using ::Varn::Kiva::Engine::Math::Vector;

VIREO_REGISTER_NODE_TYPE(IKTargetLimitResourceNode, &R::ResourceNode::typeInfo);

namespace {
constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.SceneGraph");
constexpr std::uint32_t kRoleBattleProgrammer = 14;
constexpr std::uint32_t kGroupsAt = 8;
constexpr std::uint32_t kItemHeader = 12;
constexpr std::uint32_t kLimitSize = 48;
// The order matters: fittedSize measures children as kind + 1, and child measures the parent as
// kind - 1.
constexpr std::int32_t kGroup = 0, kSet = 1, kItem = 2, kLimit = 3;

std::int32_t s8(const std::uint8_t* p) {
    return static_cast<std::int8_t>(*p);
}
std::int16_t s16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(std::uint16_t(p[0] | (p[1] << 8)));
}
// Counts are signed bytes, so one structure has at most 127 children; 0x80 to 0xFF are negative
// and count as none.
std::int32_t countOf(const std::uint8_t* p) {
    return s8(p) > 0 ? s8(p) : 0;
}

// One read under the block's pin: the address is the block's current one.
using Reading = Alt::HandleLock;
}  // namespace

IKTargetLimitResourceNode* IKTargetLimitResourceNode::createByCopying(const char* name, const void* data,
                                                                      std::uint32_t size) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) IKTargetLimitResourceNode();
    if (!node) return nullptr;
    node->SetName(name);
    node->SetResourceType(kTypeCode);
    if (!data || size == 0) return node;
    IHandle* handle = Alt::CopyIntoResourceHeap(data, size, kPayloadLabel);
    if (!handle) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattleProgrammer,
                         "[iklb] <%s>: no block of %u bytes; the node has no groups", name ? name : "", size);
        return node;
    }
    Reading pinned(handle);
    node->attach(handle);
    return node;
}

IKTargetLimitResourceNode* IKTargetLimitResourceNode::createByAdopting(const char* name, IHandle* handle) {
    auto* node = new (Mem::GetGlobalSpace(), kNodeTag) IKTargetLimitResourceNode();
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

// Both creators call this with the block locked, so the address taken is current; from then on the
// listener keeps it up to date when the block moves.
void IKTargetLimitResourceNode::attach(IHandle* handle) {
    handle_ = handle;
    payload_ = static_cast<const std::uint8_t*>(handle->GetAddress());
    size_ = handle->GetSize();
    listener_ = handle->AddListener(this, 0);
}

IKTargetLimitResourceNode::~IKTargetLimitResourceNode() {
    if (handle_) {
        // The listener has to go for an adopted block too, or the block would go on pointing to a
        // destroyed node.
        if (listener_) handle_->RemoveListener(listener_);
        if (!adopted_ && handle_->GetSpace()) handle_->GetSpace()->FreeHandle(handle_);
    }
    handle_ = nullptr;
    listener_ = nullptr;
    payload_ = nullptr;
}

void IKTargetLimitResourceNode::OnHandleMoved(IHandle* handle, std::uint32_t, std::int32_t) {
    if (handle && handle == handle_) payload_ = static_cast<const std::uint8_t*>(handle->GetAddress());
}

void IKTargetLimitResourceNode::OnHandleReleased(IHandle* handle, std::uint32_t) {
    if (!handle || handle != handle_) return;
    handle_ = nullptr;
    listener_ = nullptr;
    payload_ = nullptr;
    size_ = 0;
}

void IKTargetLimitResourceNode::sayDamaged(std::uint32_t offset) const {
    // The exchange lets one caller through even when several threads meet the damage together, so
    // a broken payload does not log on each lookup.
    if (reported_.exchange(true)) return;
    reportDebugError(
        nullptr, __FILE__, __LINE__, kRoleBattleProgrammer,
        "[iklb] <%s> (%u bytes): the record at %u runs past the payload; it and what follows are absent",
        GetName(), size_, offset);
}

namespace {
// The size of the structure at offset (kGroup, kSet or kItem) in a payload of total bytes, or
// 0 when it does not fit.
std::uint32_t fittedSize(const std::uint8_t* bytes, std::uint32_t total, std::uint32_t offset,
                         std::int32_t kind) {
    // Worked in 64 bits so that an offset near the top of the range cannot wrap and seem to fit.
    // The smallest structure is 4 bytes, which leaves 0 free to mean failure.
    const std::uint64_t at = offset;
    if (kind == kItem) {
        if (at + kItemHeader > total) return 0;
        const std::uint64_t size = kItemHeader + std::uint64_t(kLimitSize) * countOf(bytes + at + 8);
        return at + size <= total ? std::uint32_t(size) : 0;
    }
    if (at + 4 > total) return 0;
    // The child count is byte 1 of a group, after its id, but byte 0 of a set. A group of one set
    // with one item of one limit measures 4 + 4 + 12 + 48 = 68.
    const std::int32_t children = countOf(bytes + at + (kind == kGroup ? 1 : 0));
    std::uint64_t size = 4;
    for (std::int32_t i = 0; i < children; ++i) {
        const std::uint32_t part = fittedSize(bytes, total, std::uint32_t(at + size), kind + 1);
        if (part == 0) return 0;
        size += part;
    }
    return std::uint32_t(size);
}
}  // namespace

std::uint32_t IKTargetLimitResourceNode::sizeAt(const std::uint8_t* bytes, std::uint32_t offset,
                                                std::int32_t kind) const {
    return fittedSize(bytes, size_, offset, kind);
}

const char* IKTargetLimitResourceNode::checkPayload(const std::uint8_t* bytes, std::uint32_t size) {
    if (!bytes || size < 8) return "shorter than its header";
    std::uint32_t at = kGroupsAt;
    for (std::int32_t i = 0, groups = countOf(bytes + 4); i < groups; ++i) {
        const std::uint32_t part = fittedSize(bytes, size, at, kGroup);
        if (part == 0) return "a group runs past the payload";
        at += part;
    }
    return nullptr;
}

IkLimitRef IKTargetLimitResourceNode::groupAt(const std::uint8_t* bytes, std::int32_t,
                                              std::int32_t id) const {
    if (!bytes || size_ < 5 || id < 0) return {};
    const std::int32_t groups = countOf(bytes + 4);
    std::uint32_t at = kGroupsAt;
    for (std::int32_t i = 0; i < groups; ++i) {
        // Measured before the id is compared, so a match is returned only if the group lies whole
        // inside the payload. Groups before a damaged one can still be found, those after it
        // cannot. With equal ids the first wins.
        const std::uint32_t size = sizeAt(bytes, at, kGroup);
        if (size == 0) {
            sayDamaged(at);
            return {};
        }
        if (s8(bytes + at) == id) return IkLimitRef{at};
        at += size;
    }
    return {};
}

// The parent (of kind - 1) is checked again: a reference names a place, not a promise.
IkLimitRef IKTargetLimitResourceNode::child(const std::uint8_t* bytes, IkLimitRef parent, std::int32_t kind,
                                            std::int32_t n) const {
    if (!bytes || !parent || n < 0 || sizeAt(bytes, parent.offset, kind - 1) == 0) return {};
    const std::uint8_t* p = bytes + parent.offset;
    if (kind == kLimit) {
        if (n >= countOf(p + 8)) return {};
        // Limits have a fixed size, so no walk is needed: limit 1 of an item at 100 is at 100 + 12
        // + 48 = 160.
        return IkLimitRef{parent.offset + kItemHeader + kLimitSize * std::uint32_t(n)};
    }
    if (n >= countOf(p + (kind == kSet ? 1 : 0))) return {};
    std::uint32_t at = parent.offset + 4;
    // Measuring the parent has already measured these siblings, so no step is 0 here.
    for (std::int32_t i = 0; i < n; ++i) at += sizeAt(bytes, at, kind);
    return IkLimitRef{at};
}

std::int32_t IKTargetLimitResourceNode::groupCount() const {
    Reading r(handle_);
    return r.bytes() && size_ >= 5 ? countOf(r.bytes() + 4) : 0;
}

IkLimitRef IKTargetLimitResourceNode::findGroup(std::int32_t id) const {
    Reading r(handle_);
    return groupAt(r.bytes(), 0, id);
}

IkLimitRef IKTargetLimitResourceNode::getSet(IkLimitRef group, std::int32_t n) const {
    Reading r(handle_);
    return child(r.bytes(), group, kSet, n);
}

IkLimitRef IKTargetLimitResourceNode::getItem(IkLimitRef set, std::int32_t n) const {
    Reading r(handle_);
    return child(r.bytes(), set, kItem, n);
}

IkLimitRef IKTargetLimitResourceNode::getLimit(IkLimitRef item, std::int32_t n) const {
    Reading r(handle_);
    return child(r.bytes(), item, kLimit, n);
}

// Measures the whole item, so the header is refused when the item's limits run past the payload,
// even if its own 12 bytes fit. The four values are signed 16-bit numbers, passed on unscaled.
bool IKTargetLimitResourceNode::readHeaderAt(const std::uint8_t* bytes, IkLimitRef item, float out[4]) const {
    if (!bytes || !item || sizeAt(bytes, item.offset, kItem) == 0) return false;
    for (int k = 0; k < 4; ++k) out[k] = float(s16(bytes + item.offset + 2 * k));
    return true;
}

bool IKTargetLimitResourceNode::readLimitAt(const std::uint8_t* bytes, IkLimitRef limit,
                                            Vector out[8]) const {
    // Checks only that 48 bytes fit; the reference must come from a limit lookup for those bytes
    // to be a limit.
    if (!bytes || !limit || std::uint64_t(limit.offset) + kLimitSize > size_) return false;
    // Index of the first of three 16-bit values for each output vector; every triple is used once.
    // out[0] takes values 12 to 14, at bytes 24 to 29, and out[6] takes values 0 to 2.
    static const int kOrder[8] = {12, 6, 15, 18, 9, 21, 0, 3};
    const std::uint8_t* p = bytes + limit.offset;
    for (int v = 0; v < 8; ++v) {
        const int first = kOrder[v];
        out[v] = Vector(float(s16(p + 2 * first)), float(s16(p + 2 * (first + 1))),
                        float(s16(p + 2 * (first + 2))), 1.0f);
    }
    return true;
}

bool IKTargetLimitResourceNode::readHeader(IkLimitRef item, float out[4]) const {
    Reading r(handle_);
    return readHeaderAt(r.bytes(), item, out);
}

bool IKTargetLimitResourceNode::readLimit(IkLimitRef limit, Vector out[8]) const {
    Reading r(handle_);
    return readLimitAt(r.bytes(), limit, out);
}

bool IKTargetLimitResourceNode::applyGroup(IIkLimitJoints& joints, std::int32_t id) const {
    // One lock spans the whole run, as bytes is used to the end; hence the helpers that take an
    // address instead of the public readers. The joints' methods are called with the block locked.
    Reading r(handle_);
    const std::uint8_t* bytes = r.bytes();
    const IkLimitRef group = groupAt(bytes, 0, id);
    if (!group) return false;
    // s is the set and i the item for the next joint of kind 2: the first such joint reads set 0
    // item 0, the second set 1 item 1, the third set 1 item 2.
    std::int32_t s = 0, i = 0;
    bool applied = false;
    const std::int32_t count = joints.jointCount();
    for (std::int32_t j = 0; j < count; ++j) {
        if (joints.jointKind(j) != 2) continue;
        // An absent set gives an empty reference, which passes through child and makes
        // readHeaderAt answer false, so that joint is left alone.
        const IkLimitRef set = child(bytes, group, kSet, s);
        const IkLimitRef item = child(bytes, set, kItem, i);
        float header[4];
        if (readHeaderAt(bytes, item, header)) {
            joints.setJointHeader(j, header);
            const std::int32_t limits = countOf(bytes + item.offset + 8);
            for (std::int32_t k = 0; k < limits; ++k) {
                Vector v[8];
                if (readLimitAt(bytes, child(bytes, item, kLimit, k), v)) joints.setJointLimit(j, k, v, 0.0f);
            }
            applied = true;
        }
        // The layout is per limited joint: the first reads set 0 item 0, later ones set 1.
        if (i == 0) ++s;
        // Advances for a joint without an item too, so a gap does not shift the data of later
        // joints.
        ++i;
    }
    // False also when the group exists but no joint took an item from it.
    return applied;
}

void IKTargetLimitResourceNodeFactory::CreateNodeFromMemory(SG::ReferencePtr<R::ResourceNode>& out,
                                                            const std::uint32_t*, const char* name,
                                                            const void* data, std::uint32_t size,
                                                            std::int32_t) {
    out = IKTargetLimitResourceNode::createByCopying(name, data, size);
}

R::ResourceNode* IKTargetLimitResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name,
                                                              IHandle* handle, std::int32_t) {
    return IKTargetLimitResourceNode::createByAdopting(name, handle);
}

}  // namespace vireo::scene
