// Test helpers for skeletons: a fixture with the renderer's arena record, a movable resource
// heap and both log sinks captured, and skeleton resources made from fixture binaries.
#pragma once
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <cmath>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/SkeletonWriter.h>
#include "SceneGraphTestSupport.h"

namespace skeltest {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

class SkeletonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::CreateFixedMemoryContext();
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    void TearDown() override {
        Alt::SetResourceSeparateHeap(nullptr);
        Renderer::DestroyFixedMemoryContext();
    }
    // A skeleton resource over a copy of the binary; null when refused.
    SG::ReferencePtr<R::SkeletonResourceNode> Make(const skltest::Skeleton& s, const char* name = "bones") {
        const std::vector<unsigned char> bin = skltest::Write(s);
        return SG::ReferencePtr<R::SkeletonResourceNode>(
            R::SkeletonResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), name));
    }
    // The prototype as a writable skeleton (tests pose it directly).
    static SG::Skeleton& Proto(const SG::ReferencePtr<R::SkeletonResourceNode>& node) {
        return const_cast<SG::Skeleton&>(*node->GetPrototype());
    }

    memtest::SeparateHeap heap_{256 * 1024, 0, 64, 64};
    memtest::LogCapture engineLog_;  // "Error Fixed Memory" goes to the engine sink
    sgtest::LogCapture log_;
};

inline void ExpectNear(const Math::Vector& a, const Math::Vector& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}
inline void ExpectNear(const Math::Matrix44& a, const Math::Matrix44& b, float eps = 1e-4f) {
    for (int i = 0; i < 4; ++i) ExpectNear(a[i], b[i], eps);
}
inline void ExpectSameRotation(const Math::Quaternion& a, const Math::Quaternion& b, float eps = 1e-4f) {
    const float s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    ExpectNear(Math::Vector(a.x, a.y, a.z, a.w), Math::Vector(s * b.x, s * b.y, s * b.z, s * b.w), eps);
}
inline Math::Matrix44 Identity() {
    Math::Matrix44 m;
    m.setIdentity();
    return m;
}
inline Math::Quaternion About(float x, float y, float z, float angle) {
    const float s = std::sin(angle / 2);
    return Math::Quaternion(x * s, y * s, z * s, std::cos(angle / 2));
}
inline void SetRotation(SG::Skeleton& s, int joint, const Math::Quaternion& q) {
    s.GetPose(joint)->rotation = Math::Vector(q.x, q.y, q.z, q.w);
}

}  // namespace skeltest
