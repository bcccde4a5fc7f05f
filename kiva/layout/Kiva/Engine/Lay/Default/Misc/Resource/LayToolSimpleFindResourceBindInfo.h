// A bind info built on its user's stack: finds each resource through the layout's binder,
// or, for a layout without one, through the scene's resource finder. A resource not found
// occupies its index as a null node, so node i always answers request i.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Default::Misc::Resource {

class LayToolSimpleFindResourceBindInfo : public Calyra::LayoutMemoryObject,
                                          public Calyra::Layout::ILayoutResourceBindInfo {
public:
    std::int32_t AddResource(ResourceNode* node) override;
    // -1 for a null id or a layout id the world does not hold; otherwise the index of the
    // node appended (null when not found). Ids longer than 15 characters keep their last 15.
    std::int32_t FindResource(const char* id, std::uint32_t type, std::uintptr_t owner) override;
    void SetUserData(std::uintptr_t word) override { UserData = word; }
    std::uintptr_t GetUserData() override { return UserData; }
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(Resources.GetCount()); }
    ResourceNode* GetBoundNode(std::uint32_t index) override;
    ResourceNode* GetBoundNodeAt(std::uint32_t index) override { return GetBoundNode(index); }
    void ClearResources() override { Resources.Resize(0); }  // keeps the storage
    bool IsUsable() override { return true; }

    std::uintptr_t UserData = 0;  // pointer-sized: users store an instance object here
    Calyra::Common::TDynamicPointerArray<ResourceNode> Resources;
    std::uint32_t LayoutId = 0;
};

// The scene's resource finder asked for a 16-byte name and type on behalf of owner; null
// without a layout system, scene or finder.
Calyra::Layout::ILayoutResourceBindInfo::ResourceNode* FindSceneResource(const char* id, std::uint32_t type,
                                                                          std::uintptr_t owner);

}  // namespace Varn::Kiva::Engine::Lay::Default::Misc::Resource
