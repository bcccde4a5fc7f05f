/*
 * Implements the name storage of nodes, the numbering of node classes and the kind tests built on
 * it. Names up to 19 characters live inside a record and longer ones in the global space, with the
 * record's first word telling the two apart. Static initialisers number the class records and link
 * them to their parents, and the kind tests later walk those links.
 */
#include <Kiva/Engine/Dw/SceneGraph/Node.h>

#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

// Both are constant-initialised, so a static initialiser in another source file can register a
// class before this one's dynamic initialisation runs.
std::atomic<std::uint32_t> gRegistryLock{0};
std::uint32_t gTypeCount = 0;

constexpr std::size_t kPointerOffset = 4;

// The address sits at offset 4 of a byte array, where a pointer may be misaligned, so it is copied
// out instead of being read through a cast.
char* LongCopy(const NodeName& name) {
    char* copy = nullptr;
    std::memcpy(&copy, name.bytes + kPointerOffset, sizeof copy);
    return copy;
}

}  // namespace

// --- NodeName ---

void NodeName::Clear() { std::memset(bytes, 0, sizeof bytes); }

bool NodeName::IsLong() const {
    std::uint32_t first;
    std::memcpy(&first, bytes, sizeof first);
    return first == 0;
}

void NodeName::FreeCopy() {
    if (IsLong()) Mem::FreeBlock(LongCopy(*this));
    Clear();
}

bool NodeName::Set(const char* text) {
    FreeCopy();
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    if (length <= kMaxInline) {
        // No terminator is copied: FreeCopy has just zeroed all 20 bytes, and at most 19 are
        // overwritten.
        std::memcpy(bytes, text, length);
        return true;
    }
    auto* copy = static_cast<char*>(Mem::GetGlobalSpace()->Allocate(length + 1, "Kiva.Dw.SceneGraph.NodeName2"));
    if (!copy) return false;
    std::memcpy(copy, text, length + 1);
    std::memcpy(bytes + kPointerOffset, &copy, sizeof copy);
    return true;
}

const char* NodeName::Get() const {
    if (!IsLong()) return reinterpret_cast<const char*>(bytes);
    const char* copy = LongCopy(*this);
    return copy ? copy : "";
}

// --- Type registry ---

NodeTypeInfo* NodeTypeInfo::Register(NodeTypeInfo* record, const NodeTypeInfo* parent) {
    record->typeNumber = 0;
    record->parent = nullptr;
    while (gRegistryLock.exchange(1, std::memory_order_acquire) != 0) {
    }
    record->typeNumber = ++gTypeCount;
    record->parent = parent;
    gRegistryLock.store(0, std::memory_order_release);
    return record;
}

bool IsKindOf(const Node* node, const NodeTypeInfo& record) {
    if (!node) return false;
    for (const NodeTypeInfo* r = node->GetTypeInfo(); r; r = r->parent)
        if (r->typeNumber == record.typeNumber) return true;
    return false;
}

bool IsExactly(const Node* node, const NodeTypeInfo& record) {
    const NodeTypeInfo* own = node ? node->GetTypeInfo() : nullptr;
    return own && own->typeNumber == record.typeNumber;
}

// --- Node ---

Node::~Node() {
    if (nameWord_ != 0) {
        NodeName* record = NameRecord();
        record->FreeCopy();
        Mem::FreeBlock(record);
        nameWord_ = 0;
    }
}

const char* Node::GetName() const { return nameWord_ != 0 ? NameRecord()->Get() : ""; }

void Node::SetName(const char* text) {
    if (!HasNameRecord()) {
        auto* record = static_cast<NodeName*>(Mem::GetGlobalSpace()->Allocate(sizeof(NodeName), "Kiva.Dw.SceneGraph.NodeName"));
        if (!record) return;
        // Set first frees a long copy, so uninitialised bytes here could be taken for the address
        // of one.
        record->Clear();
        nameWord_ = reinterpret_cast<std::uintptr_t>(record);
    }
    NameRecord()->Set(text);
}

std::uint32_t HashName(const char* text) {
    std::uint32_t hash = 0x811C9DC5u;
    // Multiplies before the exclusive or; "a" gives 0x050C5D7E.
    if (text)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) hash = (hash * 16777619u) ^ *p;
    return hash;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
