// An "skl" resource: a skeleton binary in a movable block, read through a hierarchy
// container, and the prototype skeleton built from it into one arena sized in advance. The
// binary is checked in full before anything is converted or built; a refused binary makes no
// node (the factory reports the resource and the check at level 2).
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {
class HierarchyDataContainer;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

class SkeletonResourceNode : public NodeTrait<SkeletonResourceNode, ResourceNode>,
                             public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static NodeTypeInfo typeInfo;

    // Copies size bytes into a block of the resource separate heap (alignment 16) that the
    // node owns, then sets up. Null, nothing kept and a level-2 report naming the resource
    // and the reason when the copy, the check, the arena or the build fails.
    static SkeletonResourceNode* CreateCopy(const void* data, std::uint32_t size, const char* name);
    // On a caller's block, which the node does not own; otherwise as CreateCopy.
    static SkeletonResourceNode* CreateOnBlock(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block,
                                               const char* name);
    ~SkeletonResourceNode() override;

    ::Varn::Kiva::Engine::Dw::ResourceLoader::HierarchyDataContainer* GetHierarchyData() const { return container_; }
    const Skeleton* GetPrototype() const { return prototype_; }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetBlock() const { return block_; }
    std::uint32_t GetArenaCapacity() const { return capacity_; }
    std::uint32_t GetArenaUsed() const { return used_; }
    std::int32_t GetMemorySize() const override;

    // The container follows the data and the prototype's operator tables shift by delta.
    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    // Reports "OnRelease SkeletonResourceNode" at level 3 and forgets the block.
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue) override;

private:
    SkeletonResourceNode(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block, bool owns);
    // Null when set-up worked; otherwise the reason.
    const char* SetUp(const char* name);

    bool ownsBlock_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    ::Varn::Kiva::Engine::Dw::ResourceLoader::HierarchyDataContainer* container_ = nullptr;
    Skeleton* prototype_ = nullptr;
    unsigned char* arena_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t used_ = 0;
};

class SkeletonResourceNodeFactory final : public IResourceNodeFactory {
public:
    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                             ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
