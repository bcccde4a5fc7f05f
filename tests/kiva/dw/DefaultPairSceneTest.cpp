// The render interface's default shader pair on the Vulkan device: a coloured quad under a
// world, a view and a projection that are not the identity lands on the pixels the three
// transforms put it, in its vertex colour.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <cmath>
#include <cstdint>

namespace default_pair_test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace gpu = plat::gpu;

constexpr std::uint32_t W = 16, H = 8;

struct Vertex {
    float x, y, z;
    std::uint8_t rgba[4];  // red first
};

Math::Matrix44 Rows(const float (&m)[16]) {
    Math::Matrix44 out;
    for (int r = 0; r < 4; ++r) out.row[r] = Math::Vector(m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]);
    return out;
}

class DefaultPairScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
        gpu::testing::reset();
        gpu::setBackend(gpu::Backend::Vulkan);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        ASSERT_EQ(gpu::deviceBackend(), gpu::Backend::Vulkan);
        device_ = RI::GetDevice();
        ASSERT_EQ(device_->CreateRenderTarget(W, H, gpu::Format::A8R8G8B8, 0, &target_), gpu::Result::Ok);
    }
    void TearDown() override {
        if (target_) target_->Release();
        RI::Finalize();
        gpu::setBackend(gpu::Backend::Automatic);
        gpu::testing::reset();
    }
    gpu::Device* device_ = nullptr;
    gpu::Surface* target_ = nullptr;
};

// A screen-space camera as the effects' 2-D camera makes one: the view moves the origin to the
// window's top-left corner, the projection maps pixels onto clip space with y down.
TEST_F(DefaultPairScene, AQuadLandsWhereWorldViewAndProjectionPutIt) {
    RI::BeginScene();
    ASSERT_EQ(device_->SetRenderTarget(0, target_), gpu::Result::Ok);
    ASSERT_EQ(device_->SetViewport({0, 0, W, H, 0, 1}), gpu::Result::Ok);
    device_->SetRenderState(7, 0);   // no depth test
    device_->SetRenderState(22, 1);  // no culling
    ASSERT_EQ(device_->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 1}, 1.0f, 0), gpu::Result::Ok);
    RI::renderSetVertexShader(nullptr);
    RI::renderSetPixelShader(nullptr);
    // The unit square moved by the world to pixels (9.5, 2.5) .. (13.5, 5.5).
    const float world[16] = {4, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 1.5f, 0.5f, 0, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 8, 2, 0, 1};
    const float projection[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1, 1, 0.5f, 1};
    RI::renderSetTransform(0, Rows(world));
    RI::renderSetTransform(1, Rows(view));
    RI::renderSetTransform(2, Rows(projection));
    const Vertex v[6] = {{0, 0, 0, {255, 64, 0, 255}}, {1, 0, 0, {255, 64, 0, 255}}, {0, 1, 0, {255, 64, 0, 255}},
                         {0, 1, 0, {255, 64, 0, 255}}, {1, 0, 0, {255, 64, 0, 255}}, {1, 1, 0, {255, 64, 0, 255}}};
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, 6, RI::kVertexPosition | RI::kVertexColor, sizeof(Vertex), v);
    RI::EndScene();
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool inside = x >= 10 && x <= 13 && y >= 3 && y <= 5;
            const gpu::Color got = target_->ReadPixel(x, y);
            EXPECT_NEAR(got.r, inside ? 1.0f : 0.0f, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(got.g, inside ? 64 / 255.0f : 0.0f, 1.0f / 255) << x << "," << y;
            EXPECT_NEAR(got.b, 0.0f, 1.0f / 255) << x << "," << y;
        }
}

}  // namespace
}  // namespace default_pair_test
