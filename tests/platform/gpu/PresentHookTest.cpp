// Presented frames handed to a hook (how a desktop window shows them), on the stand-in and,
// built with GPU_CONTRACT_VULKAN, on the Vulkan backend.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/PresentHook.h>
#include <plat/gpu/Testing.h>

#include <vector>

namespace gpu = plat::gpu;
using gpu::Format;
using gpu::Result;

namespace {

#ifdef GPU_CONTRACT_VULKAN
// Draws a frame on the backend this build selects and checks what the present hook receives. The
// test installs keep() with a local Shown as its user pointer; Present() then calls it, and the
// copy it makes is compared pixel by pixel. The fixture holds the device and resets the shared
// test state before and after each format's run.
constexpr gpu::Backend kBackend = gpu::Backend::Vulkan;
#else
constexpr gpu::Backend kBackend = gpu::Backend::StandIn;
#endif

struct Shown {
    std::int64_t window = 0;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    int frames = 0;
};

void keep(std::int64_t window, const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
          void* user) {
    auto* s = static_cast<Shown*>(user);
    s->window = window;
    s->width = width;
    s->height = height;
    // The pixels are read row after row with no padding between rows; the width is widened first
    // so the product is worked out in std::size_t.
    s->pixels.assign(pixels, pixels + std::size_t(width) * height);
    ++s->frames;
}

class PresentHook : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        gpu::testing::reset();
        gpu::setBackend(kBackend);
    }
    void TearDown() override {
        // The hook goes first: its user pointer is a local of the test body and is already gone by
        // now.
        gpu::setPresentHook(nullptr, nullptr);
        if (device) device->Release();
        gpu::testing::reset();
    }
    gpu::Device* device = nullptr;
};

TEST_P(PresentHook, TheHookGetsEachPresentedFrameAsWords) {
    gpu::PresentParameters p;
    p.backBufferWidth = 8;
    p.backBufferHeight = 4;
    p.backBufferFormat = GetParam();
    p.window = 0x10042;
    p.presentationInterval = 0;
    ASSERT_EQ(gpu::createDevice(false, p, &device), Result::Ok);
    ASSERT_EQ(gpu::deviceBackend(), kBackend);
    Shown shown;
    gpu::setPresentHook(&keep, &shown);

    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {1, 0, 0, 1}, 1.0f, 0), Result::Ok);
    const gpu::Rect right{4, 0, 8, 4};
    ASSERT_EQ(device->Clear(1, &right, gpu::kClearTarget, {0, 0, 1, 1}, 1.0f, 0), Result::Ok);
    ASSERT_EQ(device->Present(), Result::Ok);
    ASSERT_EQ(shown.frames, 1);
    EXPECT_EQ(shown.window, 0x10042);
    ASSERT_EQ(shown.width, 8u);
    ASSERT_EQ(shown.height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Words are 0xAARRGGBB, and alpha reads FF even for the formats that store none. The
            // right rectangle ends before x = 8, so columns 4 to 7 are blue.
            EXPECT_EQ(shown.pixels[y * 8 + x], x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
        }
    }

    // A lost device presents nothing; without a hook nothing is handed over.
    gpu::testing::loseDevice();
    EXPECT_EQ(device->Present(), Result::DeviceLost);
    EXPECT_EQ(shown.frames, 1);
}

INSTANTIATE_TEST_SUITE_P(BackBufferFormats, PresentHook,
                         ::testing::Values(Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5));

}  // namespace
