// The joint expression resource of a character model ("jeb", 0x006A6562) as a scene-graph
// resource node. The node keeps the bytes (a copy of its own, or the movable block it was
// made on, pinned for its life) and reads them once, when it is made: an invalid resource
// is refused then (one report naming the resource and the check), and the node answers no
// data, so that no controller is made on it. Loading thread creates and destroys; readers
// any thread.
#pragma once
#include <app/common/animation/JointExpressionResource.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace vireo::animation {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

class JointExpressionResourceNode final
    : public SG::NodeTrait<JointExpressionResourceNode, SG::Resource::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    static SG::NodeTypeInfo typeInfo;
    static constexpr std::uint32_t kTypeCode = kJointExpressionType;
    static constexpr const char* kListenerLabel = "JointExpressionResourceNode";

    // A node with a copy of size bytes; null when the node or the copy cannot be had.
    static JointExpressionResourceNode* createByCopying(const char* name, const void* data, std::uint32_t size);
    // A node over the movable block, pinned until the node goes; null when it cannot be had.
    static JointExpressionResourceNode* createByAdopting(const char* name, IHandle* handle);
    ~JointExpressionResourceNode() override;

    // The tables read from the resource, or null when it was refused (or empty).
    const JointExpressionData* getData() const { return valid_ ? &data_ : nullptr; }
    // The check that refused the resource; null when it was accepted.
    const char* getFailure() const { return failure_; }
    const std::uint8_t* getBytes() const { return bytes_; }
    std::uint32_t getSize() const { return size_; }
    bool adopted() const { return adopted_; }

    void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) override;
    void OnHandleReleased(IHandle* handle, std::uint32_t userValue) override;

private:
    JointExpressionResourceNode() = default;
    void read();

    const std::uint8_t* bytes_ = nullptr;
    std::uint32_t size_ = 0;
    IHandle* handle_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* listener_ = nullptr;
    bool adopted_ = false;
    bool valid_ = false;
    const char* failure_ = nullptr;
    JointExpressionData data_;
};

// Slot 1 copies, slot 2 answers true, slot 3 adopts a movable block; null on failure.
class JointExpressionResourceNodeFactory final : public SG::Resource::IResourceNodeFactory {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name, IHandle* handle,
                                           std::int32_t extra) override;
};

}  // namespace vireo::animation
