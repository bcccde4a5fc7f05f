// The contract of the graphics device: any backend of plat::gpu must pass these. The file is
// built twice: as the stand-in's suite and, with GPU_CONTRACT_VULKAN, as the Vulkan backend's
// (where a missing Vulkan device fails every case).
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>
#include <plat/os/Clock.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;
using gpu::Format;
using gpu::Result;

namespace {

#ifdef GPU_CONTRACT_VULKAN
// The suite is bound to one backend when it is built, and SetUp checks that the device made really
// has it, so a fallback to the other backend cannot pass unnoticed.
constexpr gpu::Backend kBackend = gpu::Backend::Vulkan;
#else
constexpr gpu::Backend kBackend = gpu::Backend::StandIn;
#endif

// Gives each case a fresh 64 x 32 device on the chosen backend. Only one device may exist at a
// time, so each case must give its device up before the next one starts.
class GpuContract : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe's settings (injected failures, latencies, padding) belong to the process, not
        // to the device. They are cleared before the device is made so that nothing left from
        // another case affects its creation.
        probe::reset();
        // The backend is chosen before createDevice, which makes the device for it.
        gpu::setBackend(kBackend);
        gpu::PresentParameters p;
        p.backBufferWidth = 64;
        p.backBufferHeight = 32;
        ASSERT_EQ(gpu::createDevice(ex(), p, &device), Result::Ok);
        ASSERT_EQ(gpu::deviceBackend(), kBackend);
        ASSERT_EQ(device->GetBackBuffer(&backBuffer), Result::Ok);
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT in SetUp failed, so the device may still be
        // null.
        if (device) device->Release();
        probe::reset();
    }
    // Lets a derived fixture choose the kind of device. It is called from SetUp and not from a
    // constructor, where the override would not yet be in effect.
    virtual bool ex() const { return false; }

    // The caller owns the returned surface and must release it. A failure is recorded but does not
    // end the test, and the result is then null.
    gpu::Surface* renderTarget(std::uint32_t w, std::uint32_t h, Format f = Format::A8R8G8B8) {
        gpu::Surface* s = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(w, h, f, 0, &s), Result::Ok);
        return s;
    }

    gpu::Device* device = nullptr;
    gpu::Surface* backBuffer = nullptr;
};

// The same setup with the extended device, for behaviour the plain one refuses, such as waiting
// for a blank or a reset while default-pool resources live.
class GpuContractEx : public GpuContract {
    bool ex() const override { return true; }
};

// The default tolerance is one step of an 8-bit channel. The comparison includes equality, so a
// tolerance of 0 asks for exact values.
bool near(const gpu::Color& c, float r, float g, float b, float a, float eps = 1.0f / 255) {
    return std::fabs(c.r - r) <= eps && std::fabs(c.g - g) <= eps && std::fabs(c.b - b) <= eps &&
           std::fabs(c.a - a) <= eps;
}

TEST_F(GpuContract, DeviceHasBackBufferOfRequestedSizeBoundAsTargetZero) {
    EXPECT_EQ(backBuffer->GetDesc().width, 64u);
    EXPECT_EQ(backBuffer->GetDesc().height, 32u);
    // The device binds its back buffer by itself: drawing works without a SetRenderTarget call.
    EXPECT_EQ(device->GetRenderTarget(0), backBuffer);
    const gpu::Viewport v = device->GetViewport();
    EXPECT_EQ(v.width, 64u);
    EXPECT_EQ(v.height, 32u);
    gpu::Device* second = nullptr;
    // The fixture's device is alive, so a second one is refused and the output pointer stays null.
    EXPECT_EQ(gpu::createDevice(false, {}, &second), Result::InvalidCall);
    EXPECT_EQ(second, nullptr);
}

TEST_F(GpuContract, ClearFillsBoundTargetInsideViewportAndScissor) {
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, {1, 0, 0, 1}, 1.0f, 0), Result::Ok);
    EXPECT_TRUE(near(backBuffer->ReadPixel(63, 31), 1, 0, 0, 1));
    // x 8, y 4, width 8, height 4: the clear reaches columns 8 to 15 and rows 4 to 7. Pixel (15,
    // 7) is the last one inside and (16, 7) the first one outside.
    ASSERT_EQ(device->SetViewport({8, 4, 8, 4, 0, 1}), Result::Ok);
    device->Clear(0, nullptr, gpu::kClearTarget, {0, 1, 0, 1}, 1.0f, 0);
    EXPECT_TRUE(near(backBuffer->ReadPixel(8, 4), 0, 1, 0, 1));
    EXPECT_TRUE(near(backBuffer->ReadPixel(15, 7), 0, 1, 0, 1));
    EXPECT_TRUE(near(backBuffer->ReadPixel(16, 7), 1, 0, 0, 1));
    device->SetRenderState(gpu::kRenderStateScissorTestEnable, 1);
    // Scissor rectangles hold edges, not sizes, with right and bottom excluded: only columns 10
    // and 11 of row 5. Pixel (9, 5) therefore keeps the green of the clear before.
    device->SetScissorRect({10, 5, 12, 6});
    device->Clear(0, nullptr, gpu::kClearTarget, {0, 0, 1, 1}, 1.0f, 0);
    EXPECT_TRUE(near(backBuffer->ReadPixel(10, 5), 0, 0, 1, 1));
    EXPECT_TRUE(near(backBuffer->ReadPixel(9, 5), 0, 1, 0, 1));
    // Depth and stencil need a depth target, stencil a format with stencil bits.
    EXPECT_EQ(device->Clear(0, nullptr, gpu::kClearDepth, {}, 1.0f, 0), Result::InvalidCall);
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 32, Format::D24X8, 0, &depth), Result::Ok);
    device->SetDepthStencilSurface(depth);
    // D24X8 has depth bits but no stencil bits, so with this target bound the depth clear works
    // and the stencil clear is still refused.
    EXPECT_EQ(device->Clear(0, nullptr, gpu::kClearStencil, {}, 1.0f, 3), Result::InvalidCall);
    EXPECT_EQ(device->Clear(0, nullptr, gpu::kClearDepth, {}, 0.25f, 0), Result::Ok);
    // Depth clears obey the viewport and scissor as well. ReadPixel hands the depth value back in
    // the red channel.
    EXPECT_FLOAT_EQ(depth->ReadPixel(10, 5).r, 0.25f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(0, 0).r, 1.0f);  // outside the scissor
    // Unbound before the release, because a binding holds its own reference.
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

// Fills a small target of each format and reads a pixel back. Channels that a format lacks must
// read as 1: R5G6B5 returns alpha 1 for the 0.3 written, and R32F returns 1 for green, blue and
// alpha.
TEST_F(GpuContract, PixelFormatsKeepColoursThroughFillAndRead) {
    struct Case {
        Format format;
        gpu::Color in, out;
        float eps;
    };
    // Each tolerance follows the coarsest channel: 1/31 for five bits, 1/15 for four. Half floats
    // between 512 and 1024 are 0.5 apart, hence the 0.5 used with the value 1000. Single floats
    // must come back exactly.
    const Case cases[] = {
        {Format::A8R8G8B8, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}, 1.0f / 255},
        {Format::X8R8G8B8, {0.2f, 0.4f, 0.6f, 0.0f}, {0.2f, 0.4f, 0.6f, 1.0f}, 1.0f / 255},
        {Format::A8B8G8R8, {1.0f, 0.0f, 0.5f, 0.25f}, {1.0f, 0.0f, 0.5f, 0.25f}, 1.0f / 255},
        {Format::R5G6B5, {1.0f, 0.5f, 0.0f, 0.3f}, {1.0f, 0.5f, 0.0f, 1.0f}, 1.0f / 31},
        {Format::A1R5G5B5, {0.0f, 1.0f, 0.0f, 0.7f}, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f / 31},
        {Format::A4R4G4B4, {0.0f, 1.0f, 0.0f, 0.2f}, {0.0f, 1.0f, 0.0f, 0.2f}, 1.0f / 15},
        {Format::A2R10G10B10, {0.5f, 0.25f, 1.0f, 1.0f}, {0.5f, 0.25f, 1.0f, 1.0f}, 1.0f / 1023},
        {Format::R32F, {3.5f, 0, 0, 0}, {3.5f, 1, 1, 1}, 0},
        {Format::G16R16F, {-2.0f, 0.333f, 0, 0}, {-2.0f, 0.333f, 1, 1}, 1e-3f},
        {Format::A16B16G16R16F, {0.5f, 1.5f, 1000.0f, 0.0f}, {0.5f, 1.5f, 1000.0f, 0.0f}, 0.5f},
        {Format::A32B32G32R32F, {-1.0f, 2.0f, 3.0f, 4.0f}, {-1.0f, 2.0f, 3.0f, 4.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(gpu::formatInfo(c.format).name);
        gpu::Surface* s = renderTarget(4, 4, c.format);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(device->ColorFill(s, nullptr, c.in), Result::Ok);
        // The last pixel of the 4 x 4 surface is read, so a fill that stops early is noticed.
        EXPECT_TRUE(near(s->ReadPixel(3, 3), c.out.r, c.out.g, c.out.b, c.out.a, c.eps));
        s->Release();
    }
    // Bytes are in the format's own layout: A8R8G8B8 is B, G, R, A in memory.
    gpu::Surface* s = renderTarget(1, 1);
    device->ColorFill(s, nullptr, {1, 0, 0, 1});
    // Opaque red is the word 0xFFFF0000, stored low byte first as 00 00 FF FF.
    EXPECT_EQ(s->Row(0)[2], 0xFF);
    EXPECT_EQ(s->Row(0)[0], 0x00);
    EXPECT_EQ(s->Row(0)[3], 0xFF);
    s->Release();
}

TEST_F(GpuContract, StretchRectPointAndLinear) {
    gpu::Surface* src = renderTarget(2, 1);
    // The source becomes two pixels, black on the left and white on the right, filled through
    // rectangles with right and bottom excluded.
    gpu::Rect left{0, 0, 1, 1};
    device->ColorFill(src, &left, {0, 0, 0, 1});
    gpu::Rect right{1, 0, 2, 1};
    device->ColorFill(src, &right, {1, 1, 1, 1});
    gpu::Surface* dst = renderTarget(4, 1);
    ASSERT_EQ(device->StretchRect(src, nullptr, dst, nullptr, gpu::TextureFilter::Point), Result::Ok);
    // Destination centres fall at source positions 0.25, 0.75, 1.25 and 1.75. Rounding down picks
    // source pixels 0, 0, 1 and 1.
    const float point[] = {0, 0, 1, 1};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(dst->ReadPixel(x, 0).r, point[x], 1e-6f) << x;
    ASSERT_EQ(device->StretchRect(src, nullptr, dst, nullptr, gpu::TextureFilter::Linear), Result::Ok);
    // Centres at source x = -0.25, 0.25, 0.75, 1.25: clamped at the edges.
    const float linear[] = {0, 0.25f, 0.75f, 1};
    // At source x = 0.25, measured from the centre of the black pixel, a quarter of the white one
    // is mixed in, which gives 0.25. One 8-bit step is allowed for rounding.
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(dst->ReadPixel(x, 0).r, linear[x], 1.0f / 255) << x;
    // Bad rectangles and overlap on one surface are refused.
    gpu::Rect outside{3, 0, 5, 1};
    // The right edge 5 lies beyond the width 4: a rectangle is refused, not clipped.
    EXPECT_EQ(device->StretchRect(src, nullptr, dst, &outside, gpu::TextureFilter::Point), Result::InvalidCall);
    // The first covers columns 0 and 1, the second columns 1 and 2; the shared column 1 is what
    // makes the copy invalid.
    gpu::Rect a{0, 0, 2, 1}, b{1, 0, 3, 1};
    EXPECT_EQ(device->StretchRect(dst, &a, dst, &b, gpu::TextureFilter::Point), Result::InvalidCall);
    EXPECT_EQ(device->StretchRect(nullptr, nullptr, dst, nullptr, gpu::TextureFilter::Point), Result::InvalidCall);
    src->Release();
    dst->Release();
}

// Every copy the device refuses, on whichever backend: the call says InvalidCall, nothing is
// journalled or recorded on the device, and the destination keeps its pixels.
TEST_F(GpuContract, StretchRectAndColorFillRefuseWhatTheyCannotDo) {
    gpu::Surface* colour = renderTarget(8, 8);
    gpu::Surface* other = renderTarget(8, 8);
    // Two different colours, blue and red, so that a copy between these surfaces that went through
    // by mistake would change what is read at the end.
    device->ColorFill(colour, nullptr, {0, 0, 1, 1});
    device->ColorFill(other, nullptr, {1, 0, 0, 1});
    gpu::Surface *system = nullptr, *depth = nullptr, *depthX = nullptr, *depthSmall = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, Format::A8R8G8B8, gpu::Pool::SystemMem, &system), Result::Ok);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, Format::D24S8, 0, &depth), Result::Ok);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, Format::D24X8, 0, &depthX), Result::Ok);
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, Format::D24S8, 0, &depthSmall), Result::Ok);
    gpu::Texture *blocks = nullptr, *plain = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::DXT1, gpu::Pool::Default, &blocks), Result::Ok);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, gpu::Pool::Default, &plain), Result::Ok);
    gpu::Surface* blockLevel = blocks->GetSurfaceLevel(0);
    gpu::Surface* plainLevel = plain->GetSurfaceLevel(0);
    // Each rectangle has one purpose: one edge past the 8 x 8 surface (9), one before it (-1), an
    // empty one (left equals right), and a and b overlapping in the pixels from 2 to 3. c does not
    // touch depthPart, so the copy between these two can only be refused for being partial.
    const gpu::Rect outside{4, 4, 9, 8}, negative{-1, 0, 4, 4}, empty{2, 2, 2, 4}, a{0, 0, 4, 4}, b{2, 2, 6, 6},
        c{4, 4, 8, 8}, depthPart{0, 0, 4, 4};
    struct Copy {
        const char* what;
        gpu::Surface *source, *destination;
        const gpu::Rect *sourceRect, *destinationRect;
    };
    // Each row is meant to break one rule with the rest of its arguments in order, and the name is
    // what a failure prints. A new rule for copies belongs here as a new row.
    const Copy copies[] = {
        {"no source", nullptr, colour, nullptr, nullptr},
        {"no destination", colour, nullptr, nullptr, nullptr},
        {"a system-memory source", system, colour, nullptr, nullptr},
        {"a system-memory destination", colour, system, nullptr, nullptr},
        {"a compressed source", blockLevel, colour, &a, &a},
        {"a compressed destination", colour, blockLevel, nullptr, nullptr},
        {"a plain texture level as destination", colour, plainLevel, nullptr, nullptr},
        {"a source rectangle past the edge", colour, other, &outside, nullptr},
        {"a destination rectangle past the edge", colour, other, nullptr, &outside},
        {"a rectangle from before the edge", colour, other, &negative, nullptr},
        {"an empty rectangle", colour, other, nullptr, &empty},
        {"overlapping rectangles in one surface", colour, colour, &a, &b},
        {"a depth copy of a part", depth, depth, &depthPart, &c},
        {"depth copies whole only", depth, depthSmall, nullptr, &depthPart},
        {"depth formats that differ", depth, depthX, nullptr, nullptr},
        {"depth sizes that differ", depth, depthSmall, nullptr, nullptr},
        {"depth into colour", depth, colour, nullptr, nullptr},
        {"colour into depth", colour, depth, nullptr, nullptr},
    };
    // Remembered now and compared after the table and the copy inside a scene, so one that was
    // refused but still recorded on the device would show.
    const std::uint32_t copiesBefore = gpu::vulkan::deviceCopies();
    for (const Copy& x : copies) {
        SCOPED_TRACE(x.what);
        // Emptied before each row, so an entry found afterwards belongs to this copy alone.
        probe::clearJournal();
        EXPECT_EQ(device->StretchRect(x.source, x.sourceRect, x.destination, x.destinationRect,
                                      gpu::TextureFilter::Linear),
                  Result::InvalidCall);
        EXPECT_TRUE(probe::journal().empty());
    }
    // A whole depth copy is refused inside a scene and made outside it.
    gpu::Surface* depthCopy = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, Format::D24S8, 0, &depthCopy), Result::Ok);
    // The arguments of this copy are valid, as the same call after EndScene shows. Only the open
    // scene makes it fail here.
    device->BeginScene();
    EXPECT_EQ(device->StretchRect(depth, nullptr, depthCopy, nullptr, gpu::TextureFilter::Point), Result::InvalidCall);
    device->EndScene();
    EXPECT_EQ(gpu::vulkan::deviceCopies(), copiesBefore);
    // The counter has been checked just before, because from here on a real copy is made.
    EXPECT_EQ(device->StretchRect(depth, nullptr, depthCopy, nullptr, gpu::TextureFilter::Point), Result::Ok);
    EXPECT_FLOAT_EQ(depthCopy->ReadPixel(3, 3).r, 1.0f);
    depthCopy->Release();
    EXPECT_TRUE(near(colour->ReadPixel(5, 5), 0, 0, 1, 1));
    EXPECT_TRUE(near(other->ReadPixel(7, 7), 1, 0, 0, 1));
    struct Fill {
        const char* what;
        gpu::Surface* surface;
        const gpu::Rect* rect;
    };
    // The same approach for fills. The fill colour is green, which none of the surfaces had, so a
    // fill that got through to the colour target would be seen in the pixel checked afterwards.
    const Fill fills[] = {{"no surface", nullptr, nullptr},
                          {"system memory", system, nullptr},
                          {"depth", depth, nullptr},
                          {"a compressed level", blockLevel, nullptr},
                          {"a rectangle past the edge", colour, &outside},
                          {"an empty rectangle", colour, &empty}};
    const std::uint32_t fillsBefore = gpu::vulkan::deviceFills();
    for (const Fill& x : fills) {
        SCOPED_TRACE(x.what);
        EXPECT_EQ(device->ColorFill(x.surface, x.rect, {0, 1, 0, 1}), Result::InvalidCall);
    }
    EXPECT_EQ(gpu::vulkan::deviceFills(), fillsBefore);
    EXPECT_TRUE(near(colour->ReadPixel(5, 5), 0, 0, 1, 1));
    // Surfaces taken with GetSurfaceLevel carry a reference on their texture, so they have to be
    // released as well as the textures.
    blockLevel->Release();
    plainLevel->Release();
    for (gpu::Surface* s : {colour, other, system, depth, depthX, depthSmall}) s->Release();
    blocks->Release();
    plain->Release();
}

TEST_F(GpuContract, ReadBackThroughSystemMemorySurface) {
    gpu::Surface* rt = renderTarget(3, 2);
    device->ColorFill(rt, nullptr, {0, 0, 1, 1});
    gpu::Surface* sys = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(3, 2, Format::A8R8G8B8, gpu::Pool::SystemMem, &sys), Result::Ok);
    // Copies the video-memory target into a surface of the same size and format in system memory,
    // the way to get at the pixels of a target that cannot be locked.
    ASSERT_EQ(device->GetRenderTargetData(rt, sys), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(sys->LockRect(&locked, nullptr, 0), Result::Ok);
    std::uint32_t texel;
    // One pitch down and eight bytes in is row 1, pixel 2, the last pixel of the 3 x 2 image. The
    // step uses the pitch because rows may be wider than their pixels.
    std::memcpy(&texel, static_cast<std::uint8_t*>(locked.bits) + locked.pitch + 8, 4);
    // Alpha FF, red 00, green 00, blue FF: the opaque blue of the fill.
    EXPECT_EQ(texel, 0xFF0000FFu);
    EXPECT_EQ(sys->LockRect(&locked, nullptr, 0), Result::InvalidCall);  // already locked
    EXPECT_EQ(sys->UnlockRect(), Result::Ok);
    // Render targets cannot be locked; sizes must agree.
    EXPECT_EQ(rt->LockRect(&locked, nullptr, 0), Result::InvalidCall);
    gpu::Surface* small = nullptr;
    // Two pixels wide against three: the read-back does not scale or crop.
    device->CreateOffscreenPlainSurface(2, 2, Format::A8R8G8B8, gpu::Pool::SystemMem, &small);
    EXPECT_EQ(device->GetRenderTargetData(rt, small), Result::InvalidCall);
    small->Release();
    sys->Release();
    rt->Release();
}

TEST_F(GpuContract, UpdateTextureMovesSystemMemoryLevelsIntoVideoMemory) {
    // The caller owns the texture. The usage is 0, and only the size, level count, format and pool
    // vary, the properties that UpdateTexture compares.
    auto make = [&](std::uint32_t w, std::uint32_t h, std::uint32_t levels, Format f, gpu::Pool pool) {
        gpu::Texture* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, levels, 0, f, pool, &t), Result::Ok);
        return t;
    };
    // An odd size on purpose: level 1 of 5 x 3 is 2 x 1, each side halved and rounded down.
    gpu::Texture* source = make(5, 3, 2, Format::L8, gpu::Pool::SystemMem);
    gpu::Texture* target = make(5, 3, 2, Format::L8, gpu::Pool::Default);
    gpu::LockedRect locked{};
    // Data cannot be written straight into a plain default-pool texture; that is why the
    // system-memory twin exists.
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), Result::InvalidCall);  // video memory
    // Each texel gets a value that names its place, level * 100 + y * 10 + x, so a mix-up of rows,
    // columns or levels shows. The rows are addressed through the pitch of the lock.
    for (std::uint32_t level = 0; level < 2; ++level) {
        ASSERT_EQ(source->LockRect(level, &locked, nullptr, 0), Result::Ok);
        const gpu::SurfaceDesc& d = source->GetLevelDesc(level);
        for (std::uint32_t y = 0; y < d.height; ++y)
            for (std::uint32_t x = 0; x < d.width; ++x)
                static_cast<std::uint8_t*>(locked.bits)[y * locked.pitch + x] = std::uint8_t(level * 100 + y * 10 + x);
        source->UnlockRect(level);
    }
    // One call moves all levels; the source has to be unlocked by then.
    ASSERT_EQ(device->UpdateTexture(source, target), Result::Ok);
    gpu::Surface* top = target->GetSurfaceLevel(0);
    gpu::Surface* second = target->GetSurfaceLevel(1);
    // Level 0, row 2, column 4 gives 0 + 20 + 4 = 24, and level 1, row 0, column 1 gives 100 + 0 +
    // 1 = 101. Both are the last texel of their level.
    EXPECT_EQ(top->Row(2)[4], 24);
    EXPECT_EQ(second->Row(0)[1], 101);
    top->Release();
    second->Release();

    // Refused: the wrong pools, sizes, formats or level counts.
    gpu::Texture* managed = make(5, 3, 2, Format::L8, gpu::Pool::Managed);
    gpu::Texture* wide = make(6, 3, 2, Format::L8, gpu::Pool::Default);
    gpu::Texture* colour = make(5, 3, 2, Format::A8R8G8B8, gpu::Pool::Default);
    gpu::Texture* single = make(5, 3, 1, Format::L8, gpu::Pool::Default);
    // Each pair departs from the valid pair in one respect: a source that is not in system memory,
    // a destination outside the default pool, or a different width, format or level count, and
    // then the null arguments.
    struct Case {
        gpu::Texture *from, *to;
    } refused[] = {{managed, target}, {source, managed}, {source, wide}, {source, colour},
                   {source, single}, {nullptr, target}, {source, nullptr}, {target, target}};
    for (const Case& c : refused) EXPECT_EQ(device->UpdateTexture(c.from, c.to), Result::InvalidCall);
    probe::loseDevice();
    // The same pair worked above, so the different answer comes from the loss alone.
    EXPECT_EQ(device->UpdateTexture(source, target), Result::DeviceLost);
    for (gpu::Texture* t : {source, target, managed, wide, colour, single}) t->Release();
}

// A PNG made by ImageMagick (arguments end with the output format prefix); a failure of the
// tool is a failure of the test, and the result is then empty.
std::vector<std::uint8_t> magickPng(const std::string& arguments) {
    // mkdtemp writes the final name into this array, so it must be a writable copy and not a
    // pointer to a literal.
    char folder[] = "/tmp/vireo_png_XXXXXX";
    if (!mkdtemp(folder)) {
        ADD_FAILURE() << "no scratch folder";
        return {};
    }
    const std::string path = std::string(folder) + "/out.png";
    std::vector<std::uint8_t> bytes;
    // There is no space between the arguments and the path: they end with a prefix such as
    // "PNG32:", which ImageMagick reads as part of the output name.
    const int status = std::system(("convert " + arguments + path).c_str());
    if (status == 0) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The file goes first, since removing a folder that still has an entry fails.
    std::remove(path.c_str());
    std::remove(folder);
    // A tool that reports success without leaving any bytes is told apart from one that failed.
    if (status != 0) ADD_FAILURE() << "ImageMagick's convert failed (status " << status << ")";
    else if (bytes.empty()) ADD_FAILURE() << "ImageMagick's convert wrote nothing";
    return bytes;
}

TEST_F(GpuContract, PngFilesInMemoryBecomeColourTextures) {
    // The first and the last texel are enough for these one-row images, and the expected format
    // tells whether the reader saw any transparency: a palette image with a transparent entry
    // becomes A8R8G8B8, one without it X8R8G8B8.
    struct Case {
        const char* arguments;
        std::uint32_t width;
        std::uint32_t firstTexel, lastTexel;  // A8R8G8B8 or X8R8G8B8 with alpha 255
        Format format;                        // with alpha, or opaque colour
    } cases[] = {
        {"-size 1x1 xc:'rgba(255,0,0,0.4)' xc:blue +append PNG32:", 2, 0x66FF0000u, 0xFF0000FFu, Format::A8R8G8B8},
        {"-size 3x1 xc:'gray(128)' -colorspace Gray -depth 8 PNG:", 3, 0xFF808080u, 0xFF808080u, Format::X8R8G8B8},
        {"-size 1x1 xc:lime xc:red +append PNG8:", 2, 0xFF00FF00u, 0xFFFF0000u, Format::X8R8G8B8},
        {"-size 1x1 xc:lime xc:none +append PNG8:", 2, 0xFF00FF00u, 0x00000000u, Format::A8R8G8B8},
        // 16 bits a channel without gamma chunks (ImageMagick's gradients, the demo's textures):
        // the same colours as at 8 bits, not brightened as if linear light.
        {"-size 1x1 xc:'#4a7a30' xc:'#2f5a20' +append -depth 16 -strip PNG48:", 2, 0xFF4A7A30u, 0xFF2F5A20u,
         Format::X8R8G8B8},
        {"-size 1x1 xc:'rgba(74,122,48,0.4)' xc:'#2f5a20' +append -depth 16 -strip PNG64:", 2, 0x664A7A30u,
         0xFF2F5A20u, Format::A8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::vector<std::uint8_t> png = magickPng(c.arguments);
        // continue and not return, so that one failed conversion does not hide the results of the
        // rows after it.
        if (png.empty()) continue;  // already a failure; the other cases still run
        gpu::Texture* t = nullptr;
        ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), std::uint32_t(png.size()), gpu::Pool::Default, &t),
                  Result::Ok);
        EXPECT_EQ(t->GetLevelDesc(0).format, c.format);
        EXPECT_EQ(t->GetLevelDesc(0).width, c.width);
        EXPECT_EQ(t->GetLevelDesc(0).pool, gpu::Pool::Default);
        gpu::Surface* level = t->GetSurfaceLevel(0);
        std::uint32_t first, last;
        std::memcpy(&first, level->Row(0), 4);
        // The row holds four bytes a texel, so the last one starts at (width - 1) * 4.
        std::memcpy(&last, level->Row(0) + (c.width - 1) * 4, 4);
        EXPECT_EQ(first, c.firstTexel);
        EXPECT_EQ(last, c.lastTexel);
        level->Release();
        t->Release();

        // Cut inside its pixel data, or not a PNG at all: refused.
        EXPECT_EQ(device->CreateTextureFromFileInMemory(png.data(), 40, gpu::Pool::Managed, &t),
                  Result::InvalidCall);
        // t still held the address of the texture released above, so a null here shows that a
        // refusal clears the output pointer.
        EXPECT_EQ(t, nullptr);
        // Byte 1 is the 'P' of the PNG signature. The rest of the file is intact, so the signature
        // alone decides.
        png[1] = 'Q';
        EXPECT_EQ(device->CreateTextureFromFileInMemory(png.data(), std::uint32_t(png.size()), gpu::Pool::Managed, &t),
                  Result::InvalidCall);
    }
    // A small file whose header names an 8192 x 8192 RGBA image could never hold it: refused
    // before a texture of that size is made.
    std::vector<std::uint8_t> small = magickPng("-size 2x2 xc:'rgba(10,20,30,0.5)' PNG32:");
    // The eight-byte signature and the header chunk of 25 bytes (length 4, type 4, data 13,
    // checksum 4) make 33, which covers every byte patched below.
    ASSERT_GE(small.size(), 33u);
    // Width is at byte 16 and height at byte 20. The bytes 00 00 20 00 are 0x2000, which is 8192.
    for (int at : {16, 20}) {  // width and height, big-endian
        small[at] = 0;
        small[at + 1] = 0;
        small[at + 2] = 0x20;
        small[at + 3] = 0;
    }
    // The header chunk's CRC over its type and data (bytes 12-28), so the reader takes it.
    std::uint32_t crc = 0xFFFFFFFFu;
    // Bytes 12 to 15 are the chunk's type and 16 to 28 its 13 data bytes; the length field before
    // them is not part of the checksum.
    for (int i = 12; i < 29; ++i) {
        crc ^= small[std::size_t(i)];
        // One bit of the reflected CRC-32 at a time: 0 - (crc & 1) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // Stored high byte first at 29 to 32. With a stale checksum the file would be refused for
    // that, and the rule about its size would not be reached.
    for (int i = 0; i < 4; ++i) small[std::size_t(29 + i)] = std::uint8_t(crc >> (24 - 8 * i));
    gpu::Texture* big = nullptr;
    EXPECT_EQ(device->CreateTextureFromFileInMemory(small.data(), std::uint32_t(small.size()), gpu::Pool::Managed, &big),
              Result::InvalidCall);
    EXPECT_EQ(big, nullptr);

    // A chunk after the header that claims 1.3 GB (more than the file holds) is refused before
    // the reader allocates its length; the same file whole is taken.
    std::vector<std::uint8_t> whole = magickPng("-size 2x2 xc:'rgba(10,20,30,0.5)' PNG32:");
    // 33 bytes up to the end of the header chunk and 12 more, the size of a chunk without data, so
    // the length field at 33 is surely there.
    ASSERT_GE(whole.size(), 45u);
    gpu::Texture* taken = nullptr;
    // Loading the unchanged file first proves that the refusal below comes from the four changed
    // bytes.
    ASSERT_EQ(device->CreateTextureFromFileInMemory(whole.data(), std::uint32_t(whole.size()), gpu::Pool::Managed, &taken),
              Result::Ok);
    taken->Release();
    // 0x51000000 is 1358954496. It stays under the PNG limit of 2^31 - 1, so the length is well
    // formed in itself and can only be refused by comparing it with the file.
    const std::uint8_t claim[4] = {0x51, 0x00, 0x00, 0x00};
    std::memcpy(whole.data() + 33, claim, 4);  // the length of the chunk after IHDR
    gpu::Texture* refused = nullptr;
    EXPECT_EQ(device->CreateTextureFromFileInMemory(whole.data(), std::uint32_t(whole.size()), gpu::Pool::Managed, &refused),
              Result::InvalidCall);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(GpuContract, TexturesHaveLevelChainsAndBlockSizes) {
    gpu::Texture* t = nullptr;
    // A level count of 0 asks for the full chain: 8 x 2, 4 x 1, 2 x 1 and 1 x 1. A side that has
    // reached 1 stays there while the other goes on halving.
    ASSERT_EQ(device->CreateTexture(8, 2, 0, 0, Format::A8R8G8B8, gpu::Pool::Managed, &t), Result::Ok);
    EXPECT_EQ(t->GetLevelCount(), 4u);
    EXPECT_EQ(t->GetLevelDesc(3).width, 1u);
    EXPECT_EQ(t->GetLevelDesc(3).height, 1u);
    gpu::Surface* level = t->GetSurfaceLevel(1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetDesc().width, 4u);
    // Levels are numbered from 0, so 4 is one past the end and gives null, not a failure of the
    // process.
    EXPECT_EQ(t->GetSurfaceLevel(4), nullptr);
    // A level counts on its texture: the texture lives while the level is held.
    EXPECT_EQ(t->Release(), 1u);
    EXPECT_EQ(level->GetDesc().height, 1u);
    // The level held the last reference. Its release ends the texture too, so t must not be used
    // again before it is reassigned.
    EXPECT_EQ(level->Release(), 0u);
    // Block formats are stored in 4 x 4 blocks, so a 1 x 1 request reports a width of 4.
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Format::DXT1, gpu::Pool::Managed, &t), Result::Ok);
    EXPECT_EQ(t->GetLevelDesc(0).width, 4u);
    // DXT1 takes 8 bytes a block and DXT5 takes 16: a width of 4 is one block, 8 bytes, and a
    // width of 8 is two blocks, 32 bytes.
    EXPECT_EQ(gpu::rowPitch(Format::DXT1, 4), 8u);
    EXPECT_EQ(gpu::rowPitch(Format::DXT5, 8), 32u);
    t->Release();
    // Render targets live in the default pool only.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, gpu::kUsageRenderTarget, Format::A8R8G8B8, gpu::Pool::Managed, &t),
              Result::InvalidCall);
    // The injected failure is used up by the next creation, which must answer OutOfMemory and
    // leave null behind.
    probe::failCreates(1);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &t), Result::OutOfMemory);
    EXPECT_EQ(t, nullptr);
}

// Walks the states in their order: working, lost, ready for reset, working again. Each step checks
// both the call that moves on and the state that TestCooperativeLevel reports.
TEST_F(GpuContract, LossAndResetOfThePlainDevice) {
    gpu::Texture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, gpu::kUsageRenderTarget, Format::A8R8G8B8, gpu::Pool::Default, &target),
              Result::Ok);
    // Only the texture made here counts; the device's own back buffer is not among these
    // resources.
    EXPECT_EQ(probe::defaultPoolResourceCount(), 1u);
    probe::loseDevice();
    EXPECT_EQ(device->Present(), Result::DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceLost);
    gpu::PresentParameters p;
    p.backBufferWidth = 128;
    p.backBufferHeight = 72;
    // While the device is lost even a valid Reset cannot succeed. The probe has to allow it first,
    // as a driver would once the display is back.
    EXPECT_EQ(device->Reset(p), Result::DeviceLost);
    probe::allowReset();
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    // The plain device refuses while a default-pool resource lives.
    EXPECT_EQ(device->Reset(p), Result::InvalidCall);
    // This was the last default-pool resource, so what stops the next Reset is the injected
    // failure alone.
    target->Release();
    probe::failResets(1);
    EXPECT_EQ(device->Reset(p), Result::InvalidCall);
    // A failed Reset leaves the device waiting for another try, with the same state as before.
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    ASSERT_EQ(device->Reset(p), Result::Ok);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::Ok);
    EXPECT_EQ(device->Present(), Result::Ok);
    gpu::Surface* bb = nullptr;
    // Asked for again, because the reset replaced the 64 x 32 back buffer by one of the new size.
    device->GetBackBuffer(&bb);
    EXPECT_EQ(bb->GetDesc().width, 128u);
    // The reset also sets the viewport to the whole new target.
    EXPECT_EQ(device->GetViewport().height, 72u);
}

TEST_F(GpuContractEx, ExDeviceResetsWithDefaultPoolResourcesAlive) {
    gpu::Surface* rt = renderTarget(4, 4);
    EXPECT_EQ(device->SetMaximumFrameLatency(1), Result::Ok);
    // The target is still held here. The plain device answers InvalidCall in this situation.
    EXPECT_EQ(device->Reset({}), Result::Ok);
    rt->Release();
}

TEST_F(GpuContract, QueriesCompleteAfterTheirLatency) {
    // A latency of 2 means that two polls after an issue answer Pending and the third one has the
    // result.
    probe::setQueryLatency(2);
    gpu::Query* q = nullptr;
    ASSERT_EQ(device->CreateQuery(gpu::QueryType::Event, &q), Result::Ok);
    std::uint32_t done = 0;
    EXPECT_EQ(q->GetData(&done, 4, true), Result::InvalidCall);  // never issued
    q->Issue();
    EXPECT_EQ(q->GetData(&done, 4, true), Result::Pending);
    EXPECT_EQ(q->GetData(&done, 4, true), Result::Pending);
    EXPECT_EQ(q->GetData(&done, 4, true), Result::Ok);
    EXPECT_EQ(done, 1u);
    // Issued again with the latency still in force, so the query would be Pending; the loss must
    // take precedence, or a caller polling for completion would wait without end.
    q->Issue();
    probe::loseDevice();
    // No buffer and size 0 ask for the state only.
    EXPECT_EQ(q->GetData(nullptr, 0, true), Result::DeviceLost);
    q->Release();

    // Clears the latency and the loss while the same device lives on, so the timestamp part starts
    // from a working device.
    probe::reset();
    // Time now moves only when the clock is told to, so the counter can be compared exactly below
    // although it is read after the query.
    plat::os::testing::ManualClock clock(5000000);
    gpu::Query* frequency = nullptr;
    gpu::Query* stamp = nullptr;
    device->CreateQuery(gpu::QueryType::TimestampFrequency, &frequency);
    device->CreateQuery(gpu::QueryType::Timestamp, &stamp);
    std::uint64_t hz = 0, ticks = 0;
    frequency->Issue();
    ASSERT_EQ(frequency->GetData(&hz, 8, true), Result::Ok);
    // Timestamps use the unit of the operating system's counter, so the two can be subtracted
    // without conversion.
    EXPECT_EQ(hz, plat::os::performanceFrequency());
    stamp->Issue();
    ASSERT_EQ(stamp->GetData(&ticks, 8, true), Result::Ok);
    EXPECT_EQ(ticks, plat::os::performanceCounter());
    frequency->Release();
    stamp->Release();
}

TEST_F(GpuContract, RasterStatusFollowsTheManualClock) {
    // Time 0 is the start of a refresh, and a refresh begins with its blank.
    plat::os::testing::ManualClock clock(0);
    gpu::RasterStatus status{};
    ASSERT_EQ(device->GetRasterStatus(&status), Result::Ok);
    EXPECT_TRUE(status.inVBlank);
    // A refresh lasts 1001/60000 s, about 16.7 ms, so 8 ms is well past the blank and inside the
    // picture.
    clock.AdvanceMicroseconds(8000);  // about half a refresh
    device->GetRasterStatus(&status);
    EXPECT_FALSE(status.inVBlank);
    EXPECT_GT(status.scanLine, 400u);
    const std::uint32_t line = status.scanLine;
    clock.AdvanceMicroseconds(1000);
    device->GetRasterStatus(&status);
    // The line must move on with time, not just be somewhere in the picture.
    EXPECT_GT(status.scanLine, line);
    EXPECT_EQ(device->WaitForVBlank(), Result::InvalidCall);  // plain device
}

TEST_F(GpuContractEx, WaitForVBlankEndsAtTheNextBlank) {
    plat::os::testing::ManualClock clock(1000);
    // Counter ticks in one refresh at 60000/1001 Hz, about 59.94. Multiplying before dividing
    // keeps the integer division from losing the fraction.
    const std::uint64_t period = plat::os::performanceFrequency() * 1001 / 60000;
    ASSERT_EQ(device->WaitForVBlank(), Result::Ok);
    const std::uint64_t now = plat::os::performanceCounter();
    // Blanks begin at whole multiples of the period. The clock starts within the first period, so
    // the next blank is at one period: not earlier, and at most a tenth of a millisecond later.
    EXPECT_GE(now, period);
    EXPECT_LT(now, period + plat::os::performanceFrequency() / 10000);  // within 0.1 ms
    gpu::RasterStatus status{};
    device->GetRasterStatus(&status);
    EXPECT_TRUE(status.inVBlank);
}

// Present waits for a blank itself. If a wait right after it went on to the following blank, a
// loop that calls both would run at half the refresh rate.
TEST_F(GpuContractEx, AWaitJustAfterAPresentEndsAtTheBlankThePresentWaitedFor) {
    plat::os::testing::ManualClock clock(1000);
    const std::uint64_t period = plat::os::performanceFrequency() * 1001 / 60000;
    ASSERT_EQ(device->Present(), Result::Ok);
    // Dividing the counter by the period gives the number of the latest blank, which is how the
    // steps below are counted.
    EXPECT_EQ(plat::os::performanceCounter() / period, 1u);
    const std::uint64_t shown = plat::os::performanceCounter();
    // The frame is shown at that blank: the wait for it is over.
    ASSERT_EQ(device->WaitForVBlank(), Result::Ok);
    // The manual clock has not moved at all: the wait returned without sleeping.
    EXPECT_EQ(plat::os::performanceCounter(), shown);
    // Once only: the next wait ends at the next blank.
    ASSERT_EQ(device->WaitForVBlank(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter() / period, 2u);
    // A wait begun after the blank is over waits for the next one.
    ASSERT_EQ(device->Present(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter() / period, 3u);
    // 4 ms after blank 3 the blank is over, so the wait must go on to blank 4 even though no other
    // wait came since the present.
    clock.AdvanceMicroseconds(4000);
    ASSERT_EQ(device->WaitForVBlank(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter() / period, 4u);
}

// The present's sleep woke past its blank (here: its observer took 2 ms, more than the blank
// lasts): a wait begun as it returns is still the wait for that blank.
TEST_F(GpuContractEx, AWaitJustAfterAPresentThatReturnedLateEndsAtOnce) {
    plat::os::testing::ManualClock clock(1000);
    const std::uint64_t period = plat::os::performanceFrequency() * 1001 / 60000;
    // The observer is a lambda without captures, so it reaches the local clock through this static
    // pointer.
    static plat::os::testing::ManualClock* lateClock = nullptr;
    lateClock = &clock;
    // The observer moves the clock by 2 ms during Present, which makes the call return after its
    // blank has ended.
    probe::setPresentObserver([](void*) { lateClock->AdvanceMicroseconds(2000); }, nullptr);
    ASSERT_EQ(device->Present(), Result::Ok);
    // Taken out before the later presents, which should return on time, and before the clock it
    // points to goes out of scope.
    probe::setPresentObserver(nullptr, nullptr);
    const std::uint64_t returned = plat::os::performanceCounter();
    // 2 ms is far less than a refresh, so blank 1 is still the latest one.
    EXPECT_EQ(returned / period, 1u);
    gpu::RasterStatus status{};
    device->GetRasterStatus(&status);
    // Guards the setup: if the blank were longer than the delay, the check after it would pass
    // without testing a late return.
    ASSERT_FALSE(status.inVBlank) << "the present returned inside its blank: the case is not made";
    ASSERT_EQ(device->WaitForVBlank(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter(), returned);
    // Begun a millisecond after the present returned, a wait is for the next blank.
    ASSERT_EQ(device->Present(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter() / period, 2u);
    // The exception covers a wait that begins as Present returns. One millisecond later it no
    // longer holds, and the wait ends at blank 3.
    clock.AdvanceMicroseconds(1000);
    ASSERT_EQ(device->WaitForVBlank(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter() / period, 3u);
}

TEST_F(GpuContract, CompositionAnswersAsTheProbeSays) {
    // Starts as true, so the expected false must have been written by the call.
    bool on = true;
    EXPECT_EQ(gpu::queryComposition(&on), Result::Ok);
    EXPECT_FALSE(on);
    probe::setComposition(true);
    EXPECT_EQ(gpu::queryComposition(&on), Result::Ok);
    EXPECT_TRUE(on);
    // The second argument makes the query itself fail, which is a different answer from
    // composition being off.
    probe::setComposition(false, false);
    EXPECT_EQ(gpu::queryComposition(&on), Result::NotAvailable);
    // Three calls since the reset in SetUp; the failed one is counted too.
    EXPECT_EQ(probe::compositionQueries(), 3u);
}

TEST_F(GpuContract, JournalRecordsStatesAndDraws) {
    probe::clearJournal();
    device->SetRenderState(27, 1);
    device->SetSamplerState(2, 5, 2);
    EXPECT_EQ(device->GetSamplerState(2, 5), 2u);
    // Sampler numbers have an upper bound, and 20 is beyond it.
    EXPECT_EQ(device->SetSamplerState(20, 5, 2), Result::InvalidCall);
    const float vertices[6] = {1, 2, 3, 4, 5, 6};
    // Drawing is only valid between BeginScene and EndScene; the identical call inside the scene
    // succeeds.
    EXPECT_EQ(device->DrawPrimitiveUP(gpu::PrimitiveType::LineList, 1, vertices, 12), Result::InvalidCall);
    device->BeginScene();
    // Scenes do not nest. The refused call leaves the first scene open, as the draw after it
    // shows.
    EXPECT_EQ(device->BeginScene(), Result::InvalidCall);
    ASSERT_EQ(device->DrawPrimitiveUP(gpu::PrimitiveType::LineList, 1, vertices, 12), Result::Ok);
    device->EndScene();
    const auto j = probe::journal();
    // The five calls that must be there are the two states, the scene's begin, the draw and the
    // scene's end.
    ASSERT_GE(j.size(), 5u);
    EXPECT_EQ(j[0].op, probe::Op::SetRenderState);
    EXPECT_EQ(j[0].index, 27u);
    EXPECT_EQ(j[1].op, probe::Op::SetSamplerState);
    EXPECT_EQ(j[1].type, 5u);
    // The draw is the last entry but one, since EndScene comes after it.
    const probe::Entry& draw = j[j.size() - 2];
    EXPECT_EQ(draw.op, probe::Op::DrawUser);
    // One line has two vertices of 12 bytes, 24 in all.
    EXPECT_EQ(draw.vertices.size(), 24u);
    float copy[6];
    // The journal keeps the vertex bytes themselves, so they can be compared after the draw. The
    // last float shows that they were taken to the end.
    std::memcpy(copy, draw.vertices.data(), 24);
    EXPECT_EQ(copy[5], 6.0f);
    EXPECT_EQ(j.back().op, probe::Op::EndScene);
}

TEST_F(GpuContract, BindingsHoldTheirResources) {
    gpu::Texture* t = nullptr;
    device->CreateTexture(2, 2, 1, 0, Format::A8R8G8B8, gpu::Pool::Managed, &t);
    device->SetTexture(0, t);
    // The creator's reference goes and one remains, so the texture can still be fetched from its
    // slot.
    EXPECT_EQ(t->Release(), 1u);  // the binding keeps it
    EXPECT_EQ(device->GetTexture(0), t);
    // Drops the last reference: t must not be used after this line.
    device->SetTexture(0, nullptr);
    // Slot 0 must have a target at all times, in contrast to a texture slot, which may be emptied.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), Result::InvalidCall);
    gpu::Surface* rt = renderTarget(8, 8);
    device->SetRenderTarget(0, rt);
    // Binding a target at slot 0 sets the viewport to its full size, so a viewport of one's own
    // has to be set after the target.
    EXPECT_EQ(device->GetViewport().width, 8u);
    // The back buffer is bound again so that no binding keeps the surface alive past its release.
    device->SetRenderTarget(0, backBuffer);
    rt->Release();
}

}  // namespace

namespace {

TEST_F(GpuContract, PresentWaitsForTheNextBlankUnlessImmediate) {
    // Starts a little after time 0, so the blank to wait for is the one at one full period.
    plat::os::testing::ManualClock clock(3000);
    const std::uint64_t period = plat::os::performanceFrequency() * 1001 / 60000;
    ASSERT_EQ(device->Present(), Result::Ok);
    EXPECT_EQ(plat::os::performanceCounter() / period, 1u);
    // The present must return right at the blank, within a hundredth of the period after it.
    EXPECT_LT(plat::os::performanceCounter() % period, period / 100);
    gpu::PresentParameters p;
    // Interval 0 asks for presents that do not wait; it takes effect through the Reset.
    p.presentationInterval = 0;
    ASSERT_EQ(device->Reset(p), Result::Ok);
    const std::uint64_t before = plat::os::performanceCounter();
    device->Present();
    // The manual clock would show even a short sleep.
    EXPECT_EQ(plat::os::performanceCounter(), before);
    // One present before the reset and one after it: the count runs on through a reset.
    EXPECT_EQ(device->GetPresentCount(), 2u);
}

}  // namespace

namespace {

TEST_F(GpuContract, QueriesAnswerWhatTheProbeInjects) {
    gpu::Query* q = nullptr;
    ASSERT_EQ(device->CreateQuery(gpu::QueryType::Event, &q), Result::Ok);
    q->Issue();
    for (Result answer : {Result::DeviceLost, Result::InvalidCall}) {
        // The injected answer replaces the query's own, although it has been issued and no latency
        // is set.
        probe::setQueryAnswer(answer);
        EXPECT_EQ(q->GetData(nullptr, 0, true), answer);
    }
    // Setting Ok ends the injection, and the same issued query can complete.
    probe::setQueryAnswer(Result::Ok);
    EXPECT_EQ(q->GetData(nullptr, 0, true), Result::Ok);
    q->Release();

    probe::setTimestampFrequency(1000000);
    // Queued values are handed out in order, one for each issue and read, in place of the clock.
    // This lets a test fix the exact time a frame seems to take.
    probe::queueTimestamps({7500, 9000});
    gpu::Query* frequency = nullptr;
    gpu::Query* stamp = nullptr;
    ASSERT_EQ(device->CreateQuery(gpu::QueryType::TimestampFrequency, &frequency), Result::Ok);
    ASSERT_EQ(device->CreateQuery(gpu::QueryType::Timestamp, &stamp), Result::Ok);
    std::uint64_t value = 0;
    frequency->Issue();
    ASSERT_EQ(frequency->GetData(&value, 8, true), Result::Ok);
    // 1000000 ticks a second make the queued 7500 and 9000 stand 1.5 ms apart.
    EXPECT_EQ(value, 1000000u);
    for (std::uint64_t expected : {7500u, 9000u}) {
        stamp->Issue();
        ASSERT_EQ(stamp->GetData(&value, 8, true), Result::Ok);
        EXPECT_EQ(value, expected);
    }
    frequency->Release();
    stamp->Release();
    // A frequency of 0 stands for a device without timestamps. The refusal already comes at
    // creation, so callers must be ready for a null query.
    probe::setTimestampFrequency(0);
    gpu::Query* none = nullptr;
    EXPECT_EQ(device->CreateQuery(gpu::QueryType::TimestampFrequency, &none), Result::NotAvailable);
    EXPECT_EQ(none, nullptr);
}

TEST_F(GpuContract, AdapterQueriesFailWhenInjected) {
    gpu::DisplayMode mode{};
    gpu::Caps caps{};
    ASSERT_EQ(gpu::getAdapterDisplayMode(&mode), Result::Ok);
    EXPECT_EQ(mode.format, Format::X8R8G8B8);
    ASSERT_EQ(gpu::getDeviceCaps(&caps), Result::Ok);
    EXPECT_EQ(caps.numSimultaneousRenderTargets, 4u);
    EXPECT_EQ(caps.maxStreams, 16u);
    EXPECT_EQ(caps.shaderModel, 3u);
    // The first flag fails the display mode query and the second the caps query. Each call sets
    // both, so the two failures can be tested apart.
    probe::failAdapterQueries(true, false);
    EXPECT_EQ(gpu::getAdapterDisplayMode(&mode), Result::InvalidCall);
    EXPECT_EQ(gpu::getDeviceCaps(&caps), Result::Ok);
    probe::failAdapterQueries(false, true);
    EXPECT_EQ(gpu::getDeviceCaps(&caps), Result::InvalidCall);
}

TEST_F(GpuContract, LiveResourcesCountCreationsAndReleases) {
    // Counted relative to this value, because the device may have resources of its own.
    const std::uint32_t before = probe::liveResources();
    gpu::Surface* target = renderTarget(4, 4);
    gpu::Buffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, 0, gpu::Pool::Managed, &buffer), Result::Ok);
    // Surfaces and buffers are counted alike, one for each creation, and the count falls again
    // when the last reference goes.
    EXPECT_EQ(probe::liveResources(), before + 2);
    target->Release();
    buffer->Release();
    EXPECT_EQ(probe::liveResources(), before);
}

TEST_F(GpuContractEx, PresentsAreJournalledWithRectanglesAndPath) {
    probe::clearJournal();
    // Takes the rows 20 to 31 of the source to the rows 0 to 11 of the destination: equal heights,
    // so a shift without scaling.
    const gpu::Rect source{0, 20, 64, 32}, destination{0, 0, 64, 12};
    ASSERT_EQ(device->Present(&source, &destination, true, true), Result::Ok);
    ASSERT_EQ(device->Present(nullptr, nullptr), Result::Ok);
    std::vector<probe::Entry> presents;
    // Other operations may be journalled in between, so the presents are picked out before they
    // are counted.
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::Present) presents.push_back(e);
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_TRUE(presents[0].hasRects);
    EXPECT_EQ(presents[0].sourceRect.top, 20);
    // The entry keeps the destination in rect and the source in sourceRect.
    EXPECT_EQ(presents[0].rect.bottom, 12);
    // Both flags of the first present were set and give 2; the second one left them at their
    // defaults and gives 0.
    EXPECT_EQ(presents[0].value, 2u);
    EXPECT_FALSE(presents[1].hasRects);
    EXPECT_EQ(presents[1].value, 0u);
    EXPECT_EQ(device->SetMaximumFrameLatency(1), Result::Ok);
    EXPECT_EQ(probe::frameLatency(), 1u);
    gpu::setProfilingOptions(1);
    EXPECT_EQ(probe::profilingOptions(), 1u);
}

}  // namespace

namespace {

TEST_F(GpuContract, DeclarationsKeepTheirElementsAndBuffersRecordLocks) {
    // The array ends with a marker element. The device finds the length by looking for it, and the
    // marker is not counted among the elements.
    const gpu::VertexElement elements[] = {{0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
                                           {1, 12, gpu::decl::kUByte4N, 0, gpu::decl::kColorUsage, 1},
                                           {gpu::decl::kEndStream, 0, gpu::decl::kUnused, 0, 0, 0}};
    gpu::VertexDeclaration* d = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &d), Result::Ok);
    ASSERT_EQ(d->GetElementCount(), 2u);
    EXPECT_EQ(d->GetElements()[1].offset, 12u);
    EXPECT_EQ(d->GetElements()[1].usageIndex, 1u);
    gpu::VertexDeclaration* empty = nullptr;
    // Starts at the marker itself: a declaration without elements is valid.
    ASSERT_EQ(device->CreateVertexDeclaration(elements + 2, &empty), Result::Ok);
    EXPECT_EQ(empty->GetElementCount(), 0u);
    // One element over the limit, closed by a proper marker, so the number of elements is the only
    // thing wrong.
    std::vector<gpu::VertexElement> tooMany(gpu::decl::kMaxElements + 1, elements[0]);
    tooMany.push_back(elements[2]);
    gpu::VertexDeclaration* none = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(tooMany.data(), &none), Result::InvalidCall);
    EXPECT_EQ(none, nullptr);
    probe::clearJournal();
    device->SetVertexDeclaration(d);
    ASSERT_EQ(probe::journal().size(), 1u);
    // The journal identifies the declaration by its pointer, not by a copy of its elements.
    EXPECT_EQ(probe::journal()[0].object, d);
    d->Release();
    empty->Release();

    gpu::Buffer* b = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, gpu::kUsageWriteOnly, gpu::Pool::Managed, &b), Result::Ok);
    void* bytes = nullptr;
    // Offset 4 and size 8 open bytes 4 to 11 of the 16.
    ASSERT_EQ(b->Lock(4, 8, &bytes, gpu::kLockNoOverwrite), Result::Ok);
    std::memset(bytes, 0xAB, 8);
    b->Unlock();
    EXPECT_EQ(b->GetLastLockFlags(), gpu::kLockNoOverwrite);
    EXPECT_EQ(b->GetLockCount(), 1u);
    // Byte 3 lies just before the locked range and is still zero, so a new buffer starts cleared
    // and the lock's pointer begins exactly at the offset.
    EXPECT_EQ(b->Data()[3], 0);
    EXPECT_EQ(b->Data()[4], 0xAB);
    EXPECT_EQ(b->Data()[11], 0xAB);
    // 12 + 8 = 20 is more than the 16 bytes there are; the range is refused, not shortened.
    EXPECT_EQ(b->Lock(12, 8, &bytes, 0), Result::InvalidCall);
    b->Release();
}

// Starts from a zeroed record, so fields not set here have known values. The name is cut to its
// array if it is too long and is terminated in either case.
gpu::ShaderConstant Constant(const char* name, std::uint32_t set, std::uint32_t index, std::uint32_t count,
                             std::uint32_t elements) {
    gpu::ShaderConstant c{};
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.registerSet = set;
    c.registerIndex = index;
    c.registerCount = count;
    c.elements = elements;
    return c;
}

TEST(ShaderBlob, WrittenBlobsReadBackAndDamagedOnesAreRefused) {
    const std::vector<gpu::ShaderConstant> constants = {Constant("$s_color", 2, 10, 3, 3),
                                                        Constant("s_tex", 3, 0, 1, 1)};
    const std::vector<std::uint8_t> blob = gpu::writeShaderBlob(true, constants, {0x02000001, 0x80000000});
    EXPECT_TRUE(gpu::isPixelShaderBlob(blob.data(), std::uint32_t(blob.size())));
    gpu::ShaderConstant read[4];
    // The result is the number of constants in the table, and -1 is kept for blobs that cannot be
    // read.
    ASSERT_EQ(gpu::readShaderConstants(blob.data(), std::uint32_t(blob.size()), read, 4), 2);
    EXPECT_STREQ(read[0].name, "s_color");  // the leading '$' goes
    EXPECT_EQ(read[0].registerIndex, 10u);
    EXPECT_EQ(read[0].elements, 3u);
    EXPECT_STREQ(read[1].name, "s_tex");
    EXPECT_EQ(read[1].registerSet, 3u);
    // The count is reported even past the capacity.
    EXPECT_EQ(gpu::readShaderConstants(blob.data(), std::uint32_t(blob.size()), read, 1), 2);
    const std::vector<std::uint8_t> vertex = gpu::writeShaderBlob(false, {}, {});
    EXPECT_FALSE(gpu::isPixelShaderBlob(vertex.data(), std::uint32_t(vertex.size())));
    // A blob without constants is valid and gives 0, not -1.
    EXPECT_EQ(gpu::readShaderConstants(vertex.data(), std::uint32_t(vertex.size()), read, 4), 0);

    // Each row changes one byte of a good blob or cuts it short, so the reader must check each
    // length and offset before it follows it.
    struct Damage {
        const char* what;
        std::size_t at;  // byte to change, or the size to cut to
        std::uint8_t value;
        bool cut;
    } damages[] = {{"not whole words", blob.size() - 1, 0, true},
                   {"no end word", blob.size() - 4, 0, true},
                   {"wrong version", 2, 0x12, false},
                   {"comment past the end", 6, 0x7F, false},
                   {"records past the body", 12, 0xFF, false},
                   {"name offset past the body", 16, 0xF0, false},
                   {"not a table", 8, 'X', false}};
    for (const Damage& d : damages) {
        // A fresh copy for each row, so that the damages do not add up.
        std::vector<std::uint8_t> bad = blob;
        if (d.cut) bad.resize(d.at);
        else bad[d.at] = d.value;
        EXPECT_EQ(gpu::readShaderConstants(bad.data(), std::uint32_t(bad.size()), read, 4), -1) << d.what;
    }
    // A name without its zero inside the body.
    std::vector<std::uint8_t> unterminated = gpu::writeShaderBlob(false, {Constant("abc", 2, 0, 1, 1)}, {});
    // Overwrites everything from byte 28 up to the last word, which is left as it was. The name's
    // terminator is gone, and a reader that looked for one without a limit would run past the
    // body.
    for (std::size_t i = 8 + 20; i < unterminated.size() - 4; ++i) unterminated[i] = 'z';
    EXPECT_EQ(gpu::readShaderConstants(unterminated.data(), std::uint32_t(unterminated.size()), read, 4), -1);
    // No data at all counts as unreadable.
    EXPECT_EQ(gpu::readShaderConstants(nullptr, 0, read, 4), -1);
}

}  // namespace

namespace {

// Loads hand-made blocks whose texels can be worked out on paper, so the decoder is checked
// against the format and not against an encoder.
TEST_F(GpuContract, LoadingFromMemoryConvertsFormatsAndDecodesBlocks) {
    gpu::Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, gpu::Pool::Default, &t), Result::Ok);
    gpu::Surface* level = t->GetSurfaceLevel(0);
    // DXT1 in four-colour mode: red and blue end points; texel 1 blue, texel 2 two thirds red.
    const std::uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x24, 0x00, 0x00, 0x00};
    // The end points are 0xF800 (red) and 0x001F (blue), low byte first. The index byte 0x24 is
    // read two bits at a time from the low end: 0, 1, 2, 0 for the four texels of the first row.
    ASSERT_EQ(gpu::loadSurfaceFromMemory(level, dxt1, Format::DXT1, 8, 4, 4), Result::Ok);
    EXPECT_TRUE(near(level->ReadPixel(0, 0), 1, 0, 0, 1));
    EXPECT_TRUE(near(level->ReadPixel(1, 0), 0, 0, 1, 1));
    // Index 2 mixes two thirds of the first end point with one third of the second. Decoders round
    // this differently, hence two steps of tolerance.
    EXPECT_TRUE(near(level->ReadPixel(2, 0), 2.0f / 3, 0, 1.0f / 3, 1, 2.0f / 255));
    // Three-colour mode (c0 <= c1): index 3 is transparent black.
    const std::uint8_t dxt1Alpha[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    // The end points are swapped, 0x001F before 0xF800. Their order alone selects the three-colour
    // mode, and all index bits are set.
    ASSERT_EQ(gpu::loadSurfaceFromMemory(level, dxt1Alpha, Format::DXT1, 8, 4, 4), Result::Ok);
    EXPECT_TRUE(near(level->ReadPixel(3, 3), 0, 0, 0, 0));
    // DXT5: alpha end points 255 and 0, texel 0 index 1 (alpha 0); the colour block all red.
    const std::uint8_t dxt5[16] = {255, 0, 0x01, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // The alpha index byte 0x01 is read three bits at a time: texel 0 has index 1, alpha 0, and
    // texel 1 has index 0, alpha 255. The colour indexes are all 0, which is red.
    ASSERT_EQ(gpu::loadSurfaceFromMemory(level, dxt5, Format::DXT5, 16, 4, 4), Result::Ok);
    EXPECT_TRUE(near(level->ReadPixel(0, 0), 1, 0, 0, 0));
    EXPECT_TRUE(near(level->ReadPixel(1, 0), 1, 0, 0, 1));
    // Uncompressed conversion: L8 rows with a wider pitch.
    const std::uint8_t grey[2 * 8] = {0, 255, 9, 9, 9, 9, 9, 9, 128, 64};
    // Two pixels a row with a pitch of 8, so the second row starts at byte 8 with 128. The bytes
    // of value 9 are padding and must not show up as pixels.
    ASSERT_EQ(gpu::loadSurfaceFromMemory(level, grey, Format::L8, 8, 2, 2), Result::Ok);
    EXPECT_TRUE(near(level->ReadPixel(1, 0), 1, 1, 1, 1));
    EXPECT_TRUE(near(level->ReadPixel(0, 1), 128.0f / 255, 128.0f / 255, 128.0f / 255, 1));
    // A pitch of 1 cannot hold two one-byte pixels.
    EXPECT_EQ(gpu::loadSurfaceFromMemory(level, grey, Format::L8, 1, 2, 2), Result::InvalidCall);  // short pitch
    // Five columns do not fit into the four of the level, while the 2 x 2 load above was fine: a
    // source may be smaller than the level but not larger.
    EXPECT_EQ(gpu::loadSurfaceFromMemory(level, grey, Format::L8, 8, 5, 2), Result::InvalidCall);  // too wide
    level->Release();
    t->Release();

    gpu::Texture* blocks = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Format::DXT1, gpu::Pool::Managed, &blocks), Result::Ok);
    gpu::Surface* top = blocks->GetSurfaceLevel(0);
    EXPECT_EQ(gpu::loadSurfaceFromMemory(top, dxt1, Format::DXT1, 8, 4, 4), Result::Ok);
    // With equal formats the block is copied as it is, not decoded and encoded again.
    EXPECT_EQ(std::memcmp(top->Row(0), dxt1, 8), 0);
    // Blocks can be decoded on loading but not made from plain pixels.
    EXPECT_EQ(gpu::loadSurfaceFromMemory(top, grey, Format::L8, 8, 2, 2), Result::InvalidCall);
    top->Release();
    blocks->Release();
}

TEST_F(GpuContract, PitchPaddingWidensRowsOfNewSurfaces) {
    // Some drivers return rows wider than their pixels need. The padding imitates this, so code
    // that steps by width times four instead of by the pitch is found out.
    probe::setPitchPadding(12);
    gpu::Surface* s = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(3, 2, Format::A8R8G8B8, gpu::Pool::SystemMem, &s), Result::Ok);
    gpu::LockedRect locked{};
    ASSERT_EQ(s->LockRect(&locked, nullptr, 0), Result::Ok);
    // Three pixels of 4 bytes and 12 of padding give 24.
    EXPECT_EQ(locked.pitch, 3 * 4 + 12);
    s->UnlockRect();
    s->Release();
    probe::setPitchPadding(0);
}

}  // namespace

namespace {

TEST_F(GpuContract, SurfacesWriteAsPngFilesThatImageMagickReads) {
    gpu::Surface* s = renderTarget(3, 2);
    device->ColorFill(s, nullptr, {0, 0, 1, 1});
    // One red pixel in the top left corner of a blue image makes a picture written upside down,
    // mirrored or with red and blue exchanged differ from the expected answer.
    const gpu::Rect corner{0, 0, 1, 1};
    device->ColorFill(s, &corner, {1, 0, 0, 1});
    char folder[] = "/tmp/vireo_png_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/frame.png";
    ASSERT_TRUE(probe::writeSurfacePng(s, path.c_str()));
    // The error stream is joined to the output, so the tool's own message appears in the failure
    // text. The two pixels asked for are opposite corners.
    const std::string command = "identify -format '%w %h %[pixel:p{0,0}] %[pixel:p{2,1}]' " + path + " 2>&1";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        // pclose gives the tool's exit status, which catches a reader that complains about the
        // file but still prints something.
        EXPECT_EQ(pclose(pipe), 0) << answer;
    }
    std::remove(path.c_str());
    std::remove(folder);
    EXPECT_EQ(answer, "3 2 srgba(255,0,0,1) srgba(0,0,255,1)");
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, Format::D24S8, 0, &depth), Result::Ok);
    // Depth has no colours to write, so the call refuses the surface and not the path.
    EXPECT_FALSE(probe::writeSurfacePng(depth, "/tmp/never.png"));
    // A path that cannot be created is reported through the result.
    EXPECT_FALSE(probe::writeSurfacePng(s, "/nonexistent-folder/frame.png"));
    depth->Release();
    s->Release();
}

}  // namespace

namespace {

TEST_F(GpuContract, CubeAndVolumeTexturesHoldEveryFaceSliceAndLevel) {
    gpu::CubeTexture* cube = nullptr;
    // Level count 0 again asks for the full chain: 8, 4, 2, 1.
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, Format::A8R8G8B8, gpu::Pool::Managed, &cube), Result::Ok);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    gpu::LockedRect r{};
    // The last face at level 1, so a wrong order of faces and levels in storage would give another
    // surface than the one fetched below.
    ASSERT_EQ(cube->LockRect(5, 1, &r, nullptr, 0), Result::Ok);
    std::memset(r.bits, 0x7F, 4);
    cube->UnlockRect(5, 1);
    gpu::Surface* face = cube->GetCubeMapSurface(5, 1);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetDesc().width, 4u);
    EXPECT_EQ(face->Row(0)[0], 0x7F);
    face->Release();
    // A cube has the faces 0 to 5; 6 is one past the end.
    EXPECT_EQ(cube->GetCubeMapSurface(6, 0), nullptr);
    cube->Release();

    const std::uint32_t before = probe::liveResources();
    gpu::VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 2, 8, 0, 0, Format::A8R8G8B8, gpu::Pool::Managed, &volume), Result::Ok);
    // The chain follows the largest side, here the depth of 8: 4 x 2 x 8, 2 x 1 x 4, 1 x 1 x 2 and
    // 1 x 1 x 1.
    ASSERT_EQ(volume->GetLevelCount(), 4u);
    EXPECT_EQ(volume->GetLevelDepth(1), 4u);
    EXPECT_EQ(volume->GetLevelDesc(3).width, 1u);
    EXPECT_EQ(volume->GetLevelDepth(3), 1u);
    gpu::LockedBox box{};
    ASSERT_EQ(volume->LockBox(0, &box, 0), Result::Ok);
    EXPECT_EQ(box.rowPitch, 16);
    // Two rows of 16 bytes. Stepping to another slice uses this pitch, stepping to another row the
    // row pitch.
    EXPECT_EQ(box.slicePitch, 32);
    volume->UnlockBox(0);
    // Each of the 8 slices converted from one L8 row pair.
    std::vector<std::uint8_t> grey(4 * 2 * 8);
    // A slice is 4 x 2 = 8 bytes, so i / 8 is the slice number and each slice has one grey value:
    // 0, 30, and so on up to 210.
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = std::uint8_t(i / 8 * 30);
    // The source pitches are 4 bytes a row and 8 a slice, followed by the size 4 x 2 x 8.
    ASSERT_EQ(gpu::loadVolumeFromMemory(volume, 0, grey.data(), Format::L8, 4, 8, 4, 2, 8), Result::Ok);
    ASSERT_EQ(volume->LockBox(0, &box, 0), Result::Ok);
    const auto* bytes = static_cast<const std::uint8_t*>(box.bits);
    // 7 * 32 + 16 + 4 = 244 is the blue byte of that pixel; 7 * 30 = 210 is its grey.
    EXPECT_EQ(bytes[std::size_t(7) * box.slicePitch + box.rowPitch + 4], 210);  // slice 7, row 1, pixel 1: blue
    volume->UnlockBox(0);
    // Nine slices are one more than the level has.
    EXPECT_EQ(gpu::loadVolumeFromMemory(volume, 0, grey.data(), Format::L8, 4, 8, 4, 2, 9), Result::InvalidCall);
    volume->Release();
    // The release must give back everything the volume made, levels and slices included.
    EXPECT_EQ(probe::liveResources(), before);
    gpu::VolumeTexture* none = nullptr;
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, gpu::kUsageRenderTarget, Format::A8R8G8B8, gpu::Pool::Default,
                                          &none),
              Result::InvalidCall);
}

}  // namespace

namespace {

// Runs ImageMagick's identify and returns what it printed, errors included. The format is put
// between single quotes for the shell, so it must not contain one itself.
std::string identify(const std::string& path, const char* format) {
    const std::string command = std::string("identify -format '") + format + "' " + path + " 2>&1";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        EXPECT_EQ(pclose(pipe), 0) << answer;
    }
    return answer;
}

TEST_F(GpuContract, PresentsWriteFramePicturesWhenAsked) {
    char folder[] = "/tmp/vireo_frames_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // An interval of 2 writes every second present, beginning with the first: 1 and 3 of the three
    // made here.
    gpu::setFrameCapture(folder, 2);
    const gpu::Color colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // A different colour for each frame, so a picture written from the wrong present is
    // recognised.
    for (const gpu::Color& c : colours) {
        ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearTarget, c, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->Present(nullptr, nullptr, false, true), Result::Ok);
    }
    // Switched off before the checks, since the capture is set on the module and not on this
    // device; later cases would otherwise write into a folder that is gone.
    gpu::setFrameCapture(nullptr);
    const std::string first = std::string(folder) + "/frame-000001.png";
    const std::string second = std::string(folder) + "/frame-000002.png";
    const std::string third = std::string(folder) + "/frame-000003.png";
    // The picture has the size of the fixture's back buffer, and its number counts presents, not
    // files.
    EXPECT_EQ(identify(first, "%w %h %[pixel:p{63,31}]"), "64 32 srgba(255,0,0,1)");
    EXPECT_EQ(identify(third, "%w %h %[pixel:p{0,0}]"), "64 32 srgba(0,0,255,1)");
    // The file must be missing altogether. If it was written after all, it is closed here and
    // removed below, so that the folder can still be deleted.
    FILE* skipped = std::fopen(second.c_str(), "rb");
    EXPECT_EQ(skipped, nullptr);
    if (skipped) std::fclose(skipped);
    std::remove(first.c_str());
    std::remove(second.c_str());
    std::remove(third.c_str());
    std::remove(folder);
}

}  // namespace
