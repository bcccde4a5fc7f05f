// A resource-bind-info double that hands out the nodes a test puts in it, and an exact
// vector check, shared by the layout placement tests.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace laytest {

// Binds the listed nodes in order; finds and adds nothing.
class NodeListBindInfo : public ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutResourceBindInfo {
public:
    std::int32_t AddResource(ResourceNode*) override { return 0; }
    std::int32_t FindResource(const char*, std::uint32_t, std::uintptr_t) override { return 0; }
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(nodes.size()); }
    ResourceNode* GetBoundNode(std::uint32_t i) override { return nodes[i]; }
    ResourceNode* GetBoundNodeAt(std::uint32_t i) override { return nodes[i]; }
    void ClearResources() override {}
    bool IsUsable() override { return usable; }
    std::vector<ResourceNode*> nodes;
    bool usable = true;
};

inline void ExpectVector(const ::Varn::Kiva::Engine::Math::Vector& v, float x, float y, float z, float w) {
    EXPECT_EQ(x, v.x);
    EXPECT_EQ(y, v.y);
    EXPECT_EQ(z, v.z);
    EXPECT_EQ(w, v.w);
}

}  // namespace laytest
