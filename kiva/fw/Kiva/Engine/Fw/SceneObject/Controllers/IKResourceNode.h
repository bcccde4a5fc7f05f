// The "fbib" resource: a model's IK data block, either as the node's own copy in the
// scene-object memory or in place in a movable block, which the node follows when the
// compaction moves it. The IK controller reads the block once while it builds itself.
// Loading thread; compaction calls OnHandleMoved with the space's lock held.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

class IKResourceNode : public SG::NodeTrait<IKResourceNode, SG::Resource::ResourceNode>,
                       public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static SG::NodeTypeInfo typeInfo;
    static constexpr const char* kListenerLabel = "IKResourceNode";

    // A copy of size bytes in the scene-object memory; null only when the node itself cannot
    // be allocated. When the copy cannot be, the node holds no data (GetData() null).
    static IKResourceNode* CreateCopy(const char* name, std::uint32_t resourceType, const void* bytes,
                                      std::uint32_t size);
    // Over handle, which stays the caller's; null when the node cannot be allocated.
    static IKResourceNode* CreateOverHandle(const char* name, std::uint32_t resourceType,
                                            ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle);
    // Frees a copy, or stops listening to the handle.
    ~IKResourceNode() override;

    // The block's present address, null when there is none.
    const void* GetData() const { return data_; }
    // The block's size in bytes: the copy's length or the handle's size; 0 without data.
    std::uint32_t GetDataSize() const { return data_ ? size_ : 0; }
    bool OwnsCopy() const { return ownsCopy_; }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetHandle() const { return handle_; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    // The block is gone: the node keeps no data.
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue) override;

private:
    IKResourceNode() = default;

    void* data_ = nullptr;
    std::uint32_t size_ = 0;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    bool ownsCopy_ = false;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle_ = nullptr;
};

class IKResourceNodeFactory final : public SG::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                           ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                           std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
