// What only the Vulkan backend does: the backend is chosen at creation, clears happen on the
// device, and host and device copies of a surface never lose each other's changes.
#include <gtest/gtest.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;
using gpu::Format;
using gpu::Result;

namespace {

bool near(const gpu::Color& c, float r, float g, float b, float a) {
    // One step of an 8-bit channel, so a colour rounded to the neighbouring byte value still
    // matches.
    const float e = 1.0f / 255;
    return std::fabs(c.r - r) <= e && std::fabs(c.g - g) <= e && std::fabs(c.b - b) <= e && std::fabs(c.a - a) <= e;
}

TEST(VulkanDevice, TheBackendIsChosenAtCreation) {
    // Two of the three cases below expect Vulkan, so without a ready context the test stops here
    // and prints the context's own error text.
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
        // deviceBackend follows the live device and not the setting: in the Vulkan case the
        // setting is still Vulkan here, yet the answer is StandIn once the device is released.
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
        // Starts each round as Automatic, the value the rejected names expect, so a failed parse
        // must not leave another backend behind. Names have to match exactly: a capital letter and
        // a trailing space are enough to be refused.
        gpu::Backend b = gpu::Backend::Automatic;
        EXPECT_EQ(gpu::parseBackend(n.text, &b), n.ok) << n.text;
        EXPECT_EQ(b, n.backend) << n.text;
    }
    EXPECT_FALSE(gpu::parseBackend(nullptr, nullptr));
}

class VulkanSurfaces : public ::testing::Test {
protected:
    // The size bounds every coordinate used with the back buffer: x runs 0 to 7 and y 0 to 3. The
    // format is left at its default, and the interleaving test relies on that default having an X
    // byte. A failed assertion here skips the test body.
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
        // GoogleTest runs TearDown even after a fatal failure in SetUp, when device may still be
        // null.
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
    // Right and bottom are exclusive, so this covers pixels 3 and 4 of row 0. It straddles the
    // edge of the green fill at x = 4, which puts the blue clear over both the host's green and
    // the device's red.
    const gpu::Rect corner{3, 0, 5, 1};
    ASSERT_EQ(device->Clear(1, &corner, gpu::kClearTarget, {0, 0, 1, 1}, 1.0f, 0), Result::Ok);
    struct Expect {
        std::uint32_t x, y;
        gpu::Color colour;
    };
    // The points sit on both sides of each edge. In row 0, pixel 2 is green, 3 and 4 are blue and
    // 5 is red again; (3, 1), just below the blue, is still green. A lost green fill would show
    // red at (2, 0), a lost first clear would show at (5, 0).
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
    // ReadPixel returns depth in r and stencil in g for this format, which is how the checks below
    // tell the two apart.
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearDepth | gpu::kClearStencil, {}, 0.25f, 7), Result::Ok);
    device->SetRenderState(gpu::kRenderStateScissorTestEnable, 1);
    device->SetScissorRect({2, 1, 4, 2});
    // No rectangle is passed, yet the scissor limits this clear to pixels 2 and 3 of row 1. Only
    // stencil is named, so the depth argument 0.0 must be ignored and (2, 1) keeps 0.25. The value
    // 0x1FF becomes 0xFF, or 255, while (4, 1), the first pixel past the right edge, keeps 7.
    ASSERT_EQ(device->Clear(0, nullptr, gpu::kClearStencil, {}, 0.0f, 0x1FF), Result::Ok);
    EXPECT_FLOAT_EQ(depth->ReadPixel(0, 0).r, 0.25f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(0, 0).g, 7.0f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(2, 1).r, 0.25f);
    EXPECT_FLOAT_EQ(depth->ReadPixel(3, 1).g, 255.0f);  // stencil keeps its low eight bits
    EXPECT_FLOAT_EQ(depth->ReadPixel(4, 1).g, 7.0f);
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

// The same copies and fills through the host (the stand-in) and through the device (the Vulkan
// backend, where both surfaces are render targets and so live on the device): every byte the
// host writes, the device writes too.
struct PixelCase {
    const char* what;
    Format from, to;
    std::uint32_t sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    gpu::Rect sourceRect, destinationRect;  // right 0: the whole surface
    gpu::TextureFilter filter;
    bool fill;  // a colour fill of destinationRect instead of a copy
    // Read only when fill is set. A fill case still creates a source surface from the source
    // fields, but takes nothing from it.
    gpu::Color colour;
};

// Surface bytes, row after row, of whatever the case did on the backend; empty when the
// backend could not run it. onDevice gets how many the device recorded itself.
std::vector<std::uint8_t> runPixelCase(gpu::Backend backend, const PixelCase& c, std::uint32_t* onDevice) {
    probe::reset();
    gpu::setBackend(backend);
    gpu::Device* device = nullptr;
    std::vector<std::uint8_t> bytes;
    // From here on, an early failure leaves *onDevice unwritten, so the caller has to initialise
    // it.
    if (gpu::createDevice(false, {}, &device) != Result::Ok) return bytes;
    gpu::Surface *source = nullptr, *destination = nullptr;
    // A source width of 0 copies within the destination.
    const bool within = c.sourceWidth == 0;
    // A copy within one surface still gets a 1 x 1 source, which keeps the creation and the null
    // check below the same for every case; the copy itself then reads from the destination.
    const std::uint32_t sw = within ? 1 : c.sourceWidth, sh = within ? 1 : c.sourceHeight;
    device->CreateRenderTarget(sw, sh, c.from, 0, &source);
    device->CreateRenderTarget(c.destinationWidth, c.destinationHeight, c.to, 0, &destination);
    if (source && destination) {
        // Colours from a fixed sequence, some outside 0..1 (float formats keep them).
        auto pattern = [](std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
            std::vector<float> p(std::size_t(w) * h * 4);
            std::uint32_t x = seed;
            for (float& v : p) {
                // Unsigned arithmetic wraps at 32 bits, so a given seed yields the same values on
                // both backends and on every run. Seed 7 first becomes 1025555898; its upper 24
                // bits are 4006077, which the next line turns into about 0.108.
                x = x * 1664525u + 1013904223u;
                // The 24 bits that remain fit a float exactly. Dividing gives 0 up to but not
                // including 1, and the scaling stretches that to -0.25 up to 1.25.
                v = float(x >> 8) / float(1u << 24) * 1.5f - 0.25f;
            }
            return p;
        };
        // Different seeds give the two surfaces different contents, so destination pixels outside
        // the copied rectangle can be told from copied ones.
        const std::vector<float> a = pattern(sw, sh, 7);
        const std::vector<float> b = pattern(c.destinationWidth, c.destinationHeight, 11);
        gpu::loadSurfaceFromMemory(source, a.data(), Format::A32B32G32R32F, sw * 16, sw, sh);
        gpu::loadSurfaceFromMemory(destination, b.data(), Format::A32B32G32R32F, c.destinationWidth * 16,
                                   c.destinationWidth, c.destinationHeight);
        // A draw-side clear first, so the device holds both surfaces before the copy.
        device->SetRenderTarget(0, destination);
        const gpu::Rect corner{0, 0, 1, 1};
        device->Clear(1, &corner, gpu::kClearTarget, {0.5f, 0.25f, 1.0f, 0.0f}, 1.0f, 0);
        // Taken after the uploads and the clear, so the difference below counts only the one
        // operation under test.
        const std::uint32_t before = gpu::vulkan::deviceCopies() + gpu::vulkan::deviceFills();
        const gpu::Rect* sr = c.sourceRect.right ? &c.sourceRect : nullptr;
        const gpu::Rect* dr = c.destinationRect.right ? &c.destinationRect : nullptr;
        const Result r = c.fill ? device->ColorFill(destination, dr, c.colour)
                                : device->StretchRect(within ? destination : source, sr,
                                                      destination, dr, c.filter);
        *onDevice = gpu::vulkan::deviceCopies() + gpu::vulkan::deviceFills() - before;
        if (r == Result::Ok) {
            const std::uint32_t row = gpu::rowPitch(c.to, c.destinationWidth);
            // Rows go in from top to bottom with equal length, so in a mismatch report the byte
            // index divided by row gives the line.
            for (std::uint32_t y = 0; y < c.destinationHeight; ++y)
                bytes.insert(bytes.end(), destination->Row(y), destination->Row(y) + row);
        }
        device->SetRenderTarget(0, nullptr);
    }
    // Slot 0 holds the back buffer again before the surfaces are released. This part also runs
    // when a surface could not be created, hence the null checks.
    gpu::Surface* back = nullptr;
    device->GetBackBuffer(&back);
    device->SetRenderTarget(0, back);
    if (source) source->Release();
    if (destination) destination->Release();
    device->Release();
    return bytes;
}

TEST(VulkanDevice, CopiesAndFillsOnTheDeviceGiveTheHostsPixels) {
    ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
    using F = Format;
    using T = gpu::TextureFilter;
    // An empty rectangle has right 0 and so means the whole surface. The part-into-part case asks
    // for linear filtering although both rectangles are 8 x 6, so nothing may be blended. The copy
    // within one surface goes from x 0..6 to x 8..14, which do not overlap. Several fills use
    // values outside 0..1, such as 1.2 and -0.3, where both backends must agree on clamping, or on
    // keeping them in half floats.
    const PixelCase cases[] = {
        {"whole, same format", F::A8R8G8B8, F::A8R8G8B8, 16, 8, 16, 8, {}, {}, T::Point, false, {}},
        {"part into part, same size", F::A8R8G8B8, F::A8R8G8B8, 16, 8, 12, 10, {3, 1, 11, 7}, {2, 4, 10, 10},
         T::Linear, false, {}},
        {"alpha into an opaque format", F::A8R8G8B8, F::X8R8G8B8, 13, 7, 13, 7, {}, {}, T::Point, false, {}},
        {"halved, point", F::A8R8G8B8, F::A8R8G8B8, 32, 16, 16, 8, {}, {}, T::Point, false, {}},
        {"halved, linear", F::A8R8G8B8, F::A8R8G8B8, 32, 16, 16, 8, {}, {}, T::Linear, false, {}},
        {"seven to five, linear", F::A8R8G8B8, F::A8R8G8B8, 7, 7, 5, 5, {}, {}, T::Linear, false, {}},
        {"five to thirteen, linear", F::A8R8G8B8, F::A8R8G8B8, 5, 3, 13, 11, {}, {}, T::Linear, false, {}},
        {"three to eight, point", F::A8R8G8B8, F::A8R8G8B8, 3, 3, 8, 8, {}, {}, T::Point, false, {}},
        {"rows only, point", F::A8R8G8B8, F::A8R8G8B8, 9, 4, 9, 11, {}, {}, T::Point, false, {}},
        {"anisotropic reads as linear", F::A8B8G8R8, F::A8B8G8R8, 10, 6, 4, 9, {}, {}, T::Anisotropic, false, {}},
        {"part scaled into part", F::A8R8G8B8, F::X8R8G8B8, 20, 20, 16, 16, {2, 3, 17, 9}, {1, 1, 15, 14},
         T::Linear, false, {}},
        {"into 5-6-5, linear", F::A8R8G8B8, F::R5G6B5, 12, 12, 7, 9, {}, {}, T::Linear, false, {}},
        {"from 5-6-5", F::R5G6B5, F::A8R8G8B8, 9, 5, 9, 5, {}, {}, T::Point, false, {}},
        {"into 1-5-5-5", F::A8R8G8B8, F::A1R5G5B5, 8, 8, 8, 8, {}, {}, T::Point, false, {}},
        {"10-bit colour, linear", F::A2R10G10B10, F::A2R10G10B10, 6, 6, 11, 4, {}, {}, T::Linear, false, {}},
        {"half floats into bytes", F::A16B16G16R16F, F::A8R8G8B8, 8, 8, 8, 8, {}, {}, T::Point, false, {}},
        {"bytes into half floats, linear", F::A8R8G8B8, F::A16B16G16R16F, 9, 9, 4, 4, {}, {}, T::Linear, false, {}},
        {"half floats scaled", F::A16B16G16R16F, F::A16B16G16R16F, 6, 6, 10, 3, {}, {}, T::Linear, false, {}},
        {"floats into half floats", F::A32B32G32R32F, F::A16B16G16R16F, 5, 5, 5, 5, {}, {}, T::Point, false, {}},
        {"one float channel", F::R32F, F::A32B32G32R32F, 4, 4, 6, 6, {}, {}, T::Linear, false, {}},
        {"two 16-bit channels", F::G16R16, F::A16B16G16R16, 7, 3, 7, 5, {}, {}, T::Linear, false, {}},
        {"within one surface", F::A8R8G8B8, F::A8R8G8B8, 0, 0, 16, 8, {0, 0, 6, 4}, {8, 3, 14, 7}, T::Point,
         false, {}},
        {"fill of a part", F::A8R8G8B8, F::A8R8G8B8, 4, 4, 9, 7, {}, {2, 1, 7, 6}, T::Point, true,
         {0.2f, 0.7f, 0.5f, 0.33f}},
        {"fill of an opaque format", F::A8R8G8B8, F::X8R8G8B8, 4, 4, 9, 7, {}, {}, T::Point, true,
         {1.2f, -0.3f, 0.5f, 0.1f}},
        {"fill of 5-6-5", F::A8R8G8B8, F::R5G6B5, 4, 4, 5, 5, {}, {1, 1, 4, 4}, T::Point, true,
         {0.51f, 0.5f, 0.49f, 1.0f}},
        {"fill of half floats", F::A8R8G8B8, F::A16B16G16R16F, 4, 4, 3, 3, {}, {}, T::Point, true,
         {2.5f, -1.0f, 0.1f, 0.3333f}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t ignored = 0, onDevice = 0;
        const std::vector<std::uint8_t> host = runPixelCase(gpu::Backend::StandIn, c, &ignored);
        // Read between the two runs, so only errors raised by the Vulkan run can change the count.
        const std::uint32_t errors = gpu::vulkan::validationErrors();
        const std::vector<std::uint8_t> device = runPixelCase(gpu::Backend::Vulkan, c, &onDevice);
        EXPECT_EQ(gpu::vulkan::validationErrors(), errors);
        // Two empty results would compare equal, so an operation that failed on the host has to
        // stop the test here. The size check after it keeps the byte loop within both vectors.
        ASSERT_FALSE(host.empty());
        ASSERT_EQ(device.size(), host.size());
        // Matching bytes alone would not show who produced them; a count of exactly one shows that
        // the device recorded the copy or fill itself.
        EXPECT_EQ(onDevice, 1u) << "the device did not record it";
        // host.size() stands for no difference found yet. The message below indexes with first,
        // but GoogleTest evaluates it only when the check fails, and by then the loop has set
        // first to a real byte.
        std::size_t differ = 0, first = host.size();
        for (std::size_t i = 0; i < host.size(); ++i)
            if (host[i] != device[i]) {
                ++differ;
                if (first == host.size()) first = i;
            }
        EXPECT_EQ(differ, 0u) << "first at byte " << first << ": host " << int(host[first]) << ", device "
                              << int(device[first]);
    }
    gpu::setBackend(gpu::Backend::Automatic);
}

TEST_F(VulkanSurfaces, ReadBackThroughSystemMemoryAfterADeviceClear) {
    gpu::Surface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, Format::A16B16G16R16F, 0, &target), Result::Ok);
    ASSERT_EQ(device->SetRenderTarget(0, target), Result::Ok);
    // All four values are exact in half floats, so the checks can ask for equality up to float
    // rounding. The 2 and -1 also show that neither the clear nor the copy to system memory clamps
    // to 0..1.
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
    // The back buffer replaces the target in slot 0 before the target is released.
    device->SetRenderTarget(0, backBuffer);
    copy->Release();
    target->Release();
}

}  // namespace
