// The four data kinds that reach scene objects as nodes of their own: physics ("phb"), path
// search ("pab"), light probes ("bsb") and attributes ("fab"). Each node keeps its block as
// loaded, either a copy of its own through the physics allocator or a movable block it
// follows through compaction, and gives the physics library a NodeMemoryPointer that turns
// offsets stored in the data into addresses at every call. Addresses taken before a move are
// stale: keep offsets. Loading thread; compaction calls OnHandleMoved with the space's lock.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsResourceImage.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

// The layout the four node classes share. Not a registered node kind itself.
class SceneObjectDataNode : public SG::Resource::ResourceNode,
                            public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    using ListenerId = ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement*;

    // Offsets into the node's block, resolved against its present address at every call.
    class DataPointer : public ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer {
    public:
        explicit DataPointer(const SceneObjectDataNode* node) : node_(node) {}
        // data + offset; null while the node has no data.
        const void* ToPointer(Handle offset) const override;
        // address - data, computed in 64 bits; an address before the block or 4 GiB or more
        // past it has no 32-bit offset: kNoOffset, with one report.
        Handle ToOffset(const void* address) const override;
        static constexpr Handle kNoOffset = 0xffffffffu;

    private:
        const SceneObjectDataNode* node_;
    };

    // Frees a copy through the physics allocator, or stops listening to the handle.
    ~SceneObjectDataNode() override;

    // The block's present address; null before set-up, after release and after the handle went.
    const void* GetData() const { return data_; }
    std::uint32_t GetDataSize() const { return data_ ? size_ : 0; }
    bool OwnsData() const { return ownsData_ != 0; }
    IHandle* GetHandle() const { return handle_; }
    ListenerId GetListenerId() const { return listenerId_; }
    virtual ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer* GetMemoryPointer() = 0;

    void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) override;
    // The block is gone: the node keeps neither its address nor the handle, so that its
    // destruction never reaches the released handle.
    void OnHandleReleased(IHandle* handle, std::uint32_t userValue) override;

protected:
    SceneObjectDataNode() = default;
    // Names and types the node, takes the handle's address and registers as its listener.
    void BindHandle(const char* name, std::uint32_t kind, IHandle* handle);
    // Names and types the node and copies length bytes, 64-byte aligned, from the physics
    // allocator's second space when secondary is set (its first when the second gives none),
    // else from its first. False when the copy cannot be had.
    bool CopyBytes(const char* name, std::uint32_t kind, const void* bytes, std::uint32_t length, bool secondary);
    // The new node bound to the handle; null stays null.
    template <class Node>
    static Node* BoundToHandle(Node* node, std::uint32_t kind, const char* name, IHandle* handle) {
        if (node) node->BindHandle(name, kind, handle);
        return node;
    }
    // The new node with its copy of the bytes; null (the node deleted) when the copy cannot be had.
    template <class Node>
    static Node* CopiedBytes(Node* node, std::uint32_t kind, const char* name, const void* bytes,
                             std::uint32_t length, bool secondary) {
        if (!node) return nullptr;
        if (!node->CopyBytes(name, kind, bytes, length, secondary)) {
            delete node;
            return nullptr;
        }
        return node;
    }

    void* data_ = nullptr;
    std::uint8_t ownsData_ = 0;
    IHandle* handle_ = nullptr;
    ListenerId listenerId_ = nullptr;
    std::uint32_t size_ = 0;
};

// Also a collision model ("bhp"): bodies are built from its image through its own resolver.
class PhysicsResourceNode final : public SG::NodeTrait<PhysicsResourceNode, SceneObjectDataNode>,
                                  public ::Varn::Kiva::Engine::Kinet::Controller::IPhysicsResourceImage {
public:
    static SG::NodeTypeInfo typeInfo;
    static constexpr const char* kListenerLabel = "PhysicsResourceNode";
    class PhysicsResourceNodePointer final : public DataPointer {
    public:
        using DataPointer::DataPointer;
    };

    // Null when the node cannot be allocated.
    static PhysicsResourceNode* CreateFromHandle(std::uint32_t kind, const char* name, IHandle* handle);
    // A copy from the physics allocator: its second space when the name begins with "b_lo".
    // Null when the node or the copy cannot be had.
    static PhysicsResourceNode* CreateFromBytes(std::uint32_t kind, const char* name, const void* bytes,
                                                std::uint32_t length);
    ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer* GetMemoryPointer() override { return &pointer_; }
    void* GetPhysicsImage() override { return data_; }
    std::size_t GetPhysicsImageSize() override { return GetDataSize(); }
    ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer* GetPhysicsImagePointer() override {
        return &pointer_;
    }

private:
    PhysicsResourceNode() = default;
    PhysicsResourceNodePointer pointer_{this};
};

class PathResourceNode final : public SG::NodeTrait<PathResourceNode, SceneObjectDataNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    static constexpr const char* kListenerLabel = "PathResourceNode";
    class PathResourceNodePointer final : public DataPointer {
    public:
        using DataPointer::DataPointer;
    };

    static PathResourceNode* CreateFromHandle(std::uint32_t kind, const char* name, IHandle* handle);
    ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer* GetMemoryPointer() override { return &pointer_; }

private:
    PathResourceNode() = default;
    PathResourceNodePointer pointer_{this};
};

class LightProbResourceNode final : public SG::NodeTrait<LightProbResourceNode, SceneObjectDataNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    static constexpr const char* kListenerLabel = "LightProbResourceNode";
    class LightProbResourceNodePointer final : public DataPointer {
    public:
        using DataPointer::DataPointer;
    };

    static LightProbResourceNode* CreateFromHandle(std::uint32_t kind, const char* name, IHandle* handle);
    ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer* GetMemoryPointer() override { return &pointer_; }

    // A further listener on the node's block; null without a handle.
    ListenerId AddHandleListener(::Varn::Kiva::Engine::Memory::Alternative::IHandleListener* listener);
    // Nothing for null or without a handle.
    void RemoveHandleListener(ListenerId id);

private:
    LightProbResourceNode() = default;
    LightProbResourceNodePointer pointer_{this};
};

class AttributeResourceNode final : public SG::NodeTrait<AttributeResourceNode, SceneObjectDataNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    static constexpr const char* kListenerLabel = "AttributeResourceNode";
    class AttributeResourceNodePointer final : public DataPointer {
    public:
        using DataPointer::DataPointer;
    };

    static AttributeResourceNode* CreateFromHandle(std::uint32_t kind, const char* name, IHandle* handle);
    // Always a copy from the physics allocator's second space.
    static AttributeResourceNode* CreateFromBytes(std::uint32_t kind, const char* name, const void* bytes,
                                                  std::uint32_t length);
    ::Varn::Kiva::Engine::Kinet::Controller::NodeMemoryPointer* GetMemoryPointer() override { return &pointer_; }

private:
    AttributeResourceNode() = default;
    AttributeResourceNodePointer pointer_{this};
};

// A factory for a kind made only from movable blocks: asked for a node from bytes it makes
// none (level-2 report naming the factory).
class HandleOnlyNodeFactory : public SG::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }

protected:
    explicit HandleOnlyNodeFactory(const char* label) : label_(label) {}

private:
    const char* label_;
};

// A factory for a kind made over a handle or as a copy of bytes.
template <class Node>
class CopyingNodeFactory : public SG::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size, std::int32_t) override {
        out = Node::CreateFromBytes(type ? *type : 0, name, data, size);
    }
    bool TakesHandle() const override { return true; }
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                           ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                           std::int32_t) override {
        return Node::CreateFromHandle(type ? *type : 0, name, handle);
    }
};

// The node factories the resource scene graph registers for the four kinds. Nodes come from
// the global space, 16-byte aligned, under "Kiva.Phy.ResourceNode", "Kiva.Phy.PathNode",
// "Kiva.Dw.LightProb" and "Kiva.Dw.Attribute".
class PhysicsResourceNodeFactory final : public CopyingNodeFactory<PhysicsResourceNode> {};

// Path and light-probe nodes come only from movable blocks.
class PathResourceNodeFactory final : public HandleOnlyNodeFactory {
public:
    PathResourceNodeFactory() : HandleOnlyNodeFactory("PathResourceNodeFactory") {}
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                           ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                           std::int32_t extra) override;
};

class LightProbResourceNodeFactory final : public HandleOnlyNodeFactory {
public:
    LightProbResourceNodeFactory() : HandleOnlyNodeFactory("LightProbResourceNodeFactory") {}
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                           ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                           std::int32_t extra) override;
};

// Its copies of bytes are in the second space.
class AttributeResourceNodeFactory final : public CopyingNodeFactory<AttributeResourceNode> {};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
