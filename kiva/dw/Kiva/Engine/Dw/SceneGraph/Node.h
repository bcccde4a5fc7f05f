// Named scene-graph nodes and the node type registry. Each registered node class has one
// static NodeTypeInfo, numbered at start-up by static initialisation; IsKindOf walks a node's
// record chain comparing numbers, which gives safe down-casts without the compiler's type
// information. A node's name is kept in a 20-byte NodeName record owned by the node.
// Names and links have no lock: one thread at a time changes a given tree.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

// A name below 20 characters is stored inline; a longer one in a heap copy, the record's
// first 32-bit word then 0 and the copy's address in the bytes after it. In memory only.
struct NodeName {
    static constexpr std::size_t kSize = 20;
    static constexpr std::size_t kMaxInline = kSize - 1;

    unsigned char bytes[kSize];

    void Clear();  // all zero; the long copy (if any) must already be freed
    // Stores the text (null reads as ""); false when the long copy cannot be allocated (the
    // record is then empty).
    bool Set(const char* text);
    void FreeCopy();  // frees the long copy, if any, and zeroes the record
    const char* Get() const;
    bool IsLong() const;
};
static_assert(sizeof(NodeName) == NodeName::kSize);

// One static record per registered node class.
struct NodeTypeInfo {
    std::uint32_t typeNumber;    // from 1 in registration order; 0 while unregistered
    const NodeTypeInfo* parent;  // record of the base class, null for a root class

    // Numbers the record under the registry's spin lock and links it to its parent. Run once
    // per class from a static initialiser. Returns the record.
    static NodeTypeInfo* Register(NodeTypeInfo* record, const NodeTypeInfo* parent);
};

// Registers C::typeInfo under Base::typeInfo (or as a root with NullType) at start-up. Put it
// in the .cpp that defines C's member functions, so the registration links wherever C does.
#define VIREO_REGISTER_NODE_TYPE(C, ParentRecord)                                   \
    ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo C::typeInfo{};              \
    [[maybe_unused]] static const ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo* \
        const gRegistered_##C = ::Varn::Kiva::Engine::Dw::SceneGraph::NodeTypeInfo::Register(&C::typeInfo, ParentRecord)

class Node : public ReferenceObject {
public:
    Node() = default;
    // Frees the name record and its long copy.
    ~Node() override;

    // The record of the most derived registered class; null for Node itself.
    virtual const NodeTypeInfo* GetTypeInfo() const { return nullptr; }
    // "" when the node has no name.
    virtual const char* GetName() const;
    // Null reads as "". A failed record allocation leaves the node nameless.
    virtual void SetName(const char* text);
    virtual bool IsTransformNode() const { return false; }
    virtual bool HasNameRecord() const { return nameWord_ != 0; }

protected:
    NodeName* NameRecord() const { return reinterpret_cast<NodeName*>(nameWord_); }
    // Resource nodes give the small values 1-3 of this word meanings of their own; every
    // other non-zero value points to the node's NodeName.
    std::uintptr_t nameWord_ = 0;
};

// The down-cast test: true when a record of the node's chain has the wanted type number.
bool IsKindOf(const Node* node, const NodeTypeInfo& record);
// True when the node's own class (the first record of its chain) has the wanted number.
bool IsExactly(const Node* node, const NodeTypeInfo& record);

// Null unless the node is of kind T.
template <class T>
T* DownCast(Node* node) {
    return IsKindOf(node, T::typeInfo) ? static_cast<T*>(node) : nullptr;
}
template <class T>
const T* DownCast(const Node* node) {
    return IsKindOf(node, T::typeInfo) ? static_cast<const T*>(node) : nullptr;
}

// Declares class C derived from B as a registered node kind: GetTypeInfo answers C's record.
// Write `class C : public NodeTrait<C, B>` and define C::typeInfo with VIREO_REGISTER_NODE_TYPE.
template <class C, class B>
class NodeTrait : public B {
public:
    using B::B;
    const NodeTypeInfo* GetTypeInfo() const override { return &C::typeInfo; }
};

// FNV-1 over the bytes of text (offset basis 0x811C9DC5, prime 16777619); null hashes as "".
std::uint32_t HashName(const char* text);

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
