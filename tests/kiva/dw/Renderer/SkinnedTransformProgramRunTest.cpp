// A skinned mesh through the renderer's own skinning program (the depth pass's transform
// program with the skinning modifier) on the Vulkan device: every vertex blends two joint
// matrices by its weights, and each pixel's depth and view depth are worked out by hand.
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer::TransformCode {
::Varn::Kiva::Engine::Memory::Alternative::IHandle& TS_SR_();
}

namespace {

namespace Code = ::Varn::Kiva::Engine::Dw::Renderer::TransformCode;
using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunProgram;

std::vector<std::uint8_t> Blob(::Varn::Kiva::Engine::Memory::Alternative::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

// The full-screen triangle of a 4 x 4 target at bind depth 0.5, two joints (2 and 5, so the
// three rows of each are found by index) weighted 1 : 0 at the left corners and 0 : 1 at the
// right one. Joint 2 is the identity and joint 5 moves z by +0.4 (their rows as the
// draw code uploads them: three float4 rows of a 3 x 4 matrix).
ProgramRun SkinnedRun(bool skinning) {
    ProgramRun run;
    run.vertexBlob = Blob(Code::TS_SR_());
    run.target = kiva_test::RunnerFormat::kRGBA32F;
    const Float4 corners[3] = {{-1, -1, 0.5f, 1}, {-1, 3, 0.5f, 1}, {3, -1, 0.5f, 1}};
    const float weight[3] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        run.attributes["i.position"].push_back(corners[i]);
        run.attributes["i.joints"].push_back({2, 5, 0, 0});
        run.attributes["i.weights"].push_back({weight[i], 1 - weight[i], 0, 0});
    }
    std::vector<float> joints(144 * 4, 0.0f);
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float lifted[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.4f};
    std::copy(identity, identity + 12, joints.begin() + 3 * 2 * 4);
    std::copy(lifted, lifted + 12, joints.begin() + 3 * 5 * 4);
    run.uniforms["jointMatrices"] = joints;
    // Projection and view the identity: clip = (p, 1) and the view depth is p.z.
    run.uniforms["localProjectionMatrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    run.uniforms["localViewMatrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    run.uniforms["ModelBBoxScale"] = {1, 1, 1, 0};
    run.uniforms["ModelBBoxOffSet"] = {0, 0, 0, 0};
    run.uniforms["isSkining"] = {skinning ? 1.0f : 0.0f};
    return run;
}

TEST(SkinnedTransformProgram, EachPixelBlendsItsJointsByTheInterpolatedWeights) {
    const auto r = RunProgram(SkinnedRun(true));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.covered, 16u);
    // The weight of joint 2 falls linearly from 1 at clip x = -1 to 0 at x = 3; pixel x's
    // centre is at clip x / 2 - 1, so z = 0.5 + 0.4 (x / 2) / 4 = 0.5 + 0.05 x.
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const float z = 0.5f + 0.05f * float(x);
            EXPECT_NEAR(r.Depth(x, y), z, 1e-5f) << x << "," << y;
            const Float4 c = r.Colour(x, y);  // TEXCOORD0: no texture set, then minus the view depth
            EXPECT_NEAR(c[0], 0.0f, 1e-6f);
            EXPECT_NEAR(c[1], 0.0f, 1e-6f);
            EXPECT_NEAR(c[3], -z, 1e-5f) << x << "," << y;
        }
}

TEST(SkinnedTransformProgram, WithSkinningOffTheBindPoseStays) {
    const auto r = RunProgram(SkinnedRun(false));
    ASSERT_TRUE(r.ok) << r.error;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            EXPECT_NEAR(r.Depth(x, y), 0.5f, 1e-6f) << x << "," << y;
            EXPECT_NEAR(r.Colour(x, y)[3], -0.5f, 1e-6f) << x << "," << y;
        }
}

}  // namespace
