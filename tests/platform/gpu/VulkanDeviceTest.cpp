// What only the Vulkan backend does: the backend is chosen at creation, clears happen on the
// device, and host and device copies of a surface never lose each other's changes.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <cmath>

namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;
using gpu::Format;
using gpu::Result;

namespace {

bool near(const gpu::Color& c, float r, float g, float b, float a) {
    const float e = 1.0f / 255;
    return std::fabs(c.r - r) <= e && std::fabs(c.g - g) <= e && std::fabs(c.b - b) <= e && std::fabs(c.a - a) <= e;
}

TEST(VulkanDevice, TheBackendIsChosenAtCreation) {
    ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
    struct Case {
        gpu::Backend setting;
        gpu::Backend expected;
    };
    const Case cases[] = {{gpu::Backend::Automatic, gpu::Backend::Vulkan},
                          {gpu::Backend::StandIn, gpu::Backend::StandIn},
                          {gpu::Backend::Vulkan, gpu::Backend::Vulkan}};
    for (const Case& c : cases) {
        probe::reset();
        gpu::setBackend(c.setting);
        gpu::Device* device = nullptr;
        ASSERT_EQ(gpu::createDevice(false, {}, &device), Result::Ok);
        EXPECT_EQ(gpu::deviceBackend(), c.expected);
        device->Release();
        EXPECT_EQ(gpu::deviceBackend(), gpu::Backend::StandIn);  // no device
    }
    gpu::setBackend(gpu::Backend::Automatic);
    const struct {
        const char* text;
        bool ok;
        gpu::Backend backend;
    } names[] = {{"stand-in", true, gpu::Backend::StandIn},
                 {"vulkan", true, gpu::Backend::Vulkan},
                 {"automatic", true, gpu::Backend::Automatic},
                 {"Vulkan ", false, gpu::Backend::Automatic},
                 {"", false, gpu::Backend::Automatic}};
    for (const auto& n : names) {
        gpu::Backend b = gpu::Backend::Automatic;
        EXPECT_EQ(gpu::parseBackend(n.text, &b), n.ok) << n.text;
        EXPECT_EQ(b, n.backend) << n.text;
    }
    EXPECT_FALSE(gpu::parseBackend(nullptr, nullptr));
}

class VulkanSurfaces : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        gpu::setBackend(gpu::Backend::Vulkan);
        gpu::PresentParameters p;
        p.backBufferWidth = 8;
        p.backBufferHeight = 4;
        ASSERT_EQ(gpu::createDevice(false, p, &device), Result::Ok);
        ASSERT_EQ(device->GetBackBuffer(&backBuffer), Result::Ok);
    }
    void TearDown() override {
        if (device) device->Release();
        gpu::setBackend(gpu::Backend::Automatic);
    }
    gpu::Device* device = nullptr;
    gpu::Surface* backBuffer = nullptr;
};

// Device clears, host fills and device clears again, each over part of the last: a copy that
// went stale would lose one of them.
TEST_F(VulkanSurfaces, HostAndDeviceChangesInterleaveWithoutLoss) {
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {1, 0, 0, 1}, 1.0f, 0), Result::Ok);
    const gpu::Rect left{0, 0, 4, 4};
    ASSERT_EQ(device->ColorFill(backBuffer, &left, {0, 1, 0, 1}), Result::Ok);
    const gpu::Rect corner{3, 0, 5, 1};
    ASSERT_EQ(device->Clear(1, &corner, gpu::kClearTarget, {0, 0, 1, 1}, 1.0f, 0), Result::Ok);
    struct Expect {
        std::uint32_t x, y;
        gpu::Color colour;
    };
    const Expect expected[] = {{0, 3, {0, 1, 0, 1}}, {2, 0, {0, 1, 0, 1}}, {3, 0, {0, 0, 1, 1}},
                               {4, 0, {0, 0, 1, 1}}, {5, 0, {1, 0, 0, 1}}, {7, 3, {1, 0, 0, 1}},
                               {3, 1, {0, 1, 0, 1}}};
    for (const Expect& e : expected) {
        const gpu::Color c = backBuffer->ReadPixel(e.x, e.y);
        EXPECT_TRUE(near(c, e.colour.r, e.colour.g, e.colour.b, e.colour.a))
            << e.x << "," << e.y << ": " << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
    // The X byte of the back buffer's format reads as the host writes it, whatever alpha cleared.
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 0, 0}, 1.0f, 0), Result::Ok);
    EXPECT_EQ(backBuffer->Row(0)[3], 0xFF);
}

TEST_F(VulkanSurfaces, DepthAndStencilClearOnTheDeviceAndReadBack) {
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 4, Format::D24S8, 0, &depth), Result::Ok);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), Result::Ok);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearDepth | gpu::kClearStencil, {}, 0.25f, 7), Result::Ok);
    device->SetRenderState(gpu::kRenderStateScissorTestEnable, 1);
    device->SetScissorRect({2, 1, 4, 2});
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearStencil, {}, 0.0f, 0x1FF), Result::Ok);
    EXPECT_FLOAT_EQ(depth->ReadPixel(0, 0).r, 0.25f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(0, 0).g, 7.0f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(2, 1).r, 0.25f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(3, 1).g, 255.0f);  // stencil keeps its low eight bits
    EXPECT_FLOAT_EQ(depth->ReadPixel(4, 1).g, 7.0f);
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

TEST_F(VulkanSurfaces, ReadBackThroughSystemMemoryAfterADeviceClear) {
    gpu::Surface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, Format::A16B16G16R16F, 0, &target), Result::Ok);
    ASSERT_EQ(device->SetRenderTarget(0, target), Result::Ok);
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {0.5f, 2.0f, -1.0f, 0.25f}, 1.0f, 0), Result::Ok);
    gpu::Surface* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, Format::A16B16G16R16F, gpu::Pool::SystemMem, &copy),
              Result::Ok);
    ASSERT_EQ(device->GetRenderTargetData(target, copy), Result::Ok);
    const gpu::Color c = copy->ReadPixel(3, 3);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 2.0f);
    EXPECT_FLOAT_EQ(c.b, -1.0f);
    EXPECT_FLOAT_EQ(c.a, 0.25f);
    device->SetRenderTarget(0, backBuffer);
    copy->Release();
    target->Release();
}

}  // namespace
