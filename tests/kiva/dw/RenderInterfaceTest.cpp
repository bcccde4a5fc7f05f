#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Clock.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

namespace {

class RenderInterface : public ::testing::Test {
protected:
    void SetUp() override { probe::reset(); }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
};

TEST_F(RenderInterface, WindowWishesApplyAtPresent) {
    ASSERT_TRUE(RI::CreateDevice(0, true));
    EXPECT_FALSE(RI::CreateDevice(0, true));
    std::uint32_t w = 0, h = 0;
    RI::GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 1u);
    RI::SetScreenSize(320, 180);
    RI::GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 1u);  // only at the next Present
    ASSERT_TRUE(RI::Present());
    RI::GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 180u);
    EXPECT_EQ(RI::GetWindowState().modeChanges, 1u);
    RI::SetScreenSize(320, 180);  // unchanged: nothing pending
    EXPECT_FALSE(RI::GetWindowState().pending);
    probe::setDisplayMode(640, 400);
    RI::SetFullScreen(true);
    RI::Present();
    RI::GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 400u);
    RI::RequestMenuBarRedraw();
    RI::RequestMenuBarRedraw();
    const std::uint32_t redraws = RI::GetWindowState().menuRedraws;
    RI::Present();
    EXPECT_EQ(RI::GetWindowState().menuRedraws, redraws + 1);
}

TEST_F(RenderInterface, PlainDeviceLossRemakesTargets) {
    probe::setExDeviceAvailable(false);
    ASSERT_TRUE(RI::CreateDevice(0, false));
    RI::Texture* target = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::Texture* depth = RI::CreateTexture2D(8, 8, 1, RI::kUsageDepthStencil, RI::kFormatD24S8);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(depth, nullptr);
    probe::loseDevice();
    EXPECT_FALSE(RI::Present());
    EXPECT_TRUE(RI::IsDeviceLost());
    EXPECT_FALSE(RI::Present());  // not yet resettable
    probe::allowReset();
    EXPECT_TRUE(RI::Present());
    EXPECT_FALSE(RI::IsDeviceLost());
    ASSERT_NE(target->surface, nullptr);
    EXPECT_EQ(target->surface->GetDesc().width, 8u);
    EXPECT_NE(depth->surface, nullptr);
    RI::DestroyTexture(target);
    RI::DestroyTexture(depth);
    EXPECT_EQ(probe::defaultPoolResourceCount(), 1u);  // the null target
}

TEST_F(RenderInterface, ScaledCopyFitsKeepingAspectWithBlackBars) {
    ASSERT_TRUE(RI::CreateDevice(0, false));
    RI::SetScreenSize(16, 10);
    RI::Present();
    RI::Texture* picture = RI::CreateTexture2D(16, 9, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    ASSERT_NE(picture, nullptr);
    RI::GetDevice()->ColorFill(picture->surface, nullptr, {1, 1, 1, 1});
    RI::Surface* back = RI::GetBackBufferSurface();
    RI::GetDevice()->ColorFill(back, nullptr, {1, 0, 0, 1});
    RI::SetBackBufferAsTarget();
    RI::BeginScene();
    const float black[4] = {0, 0, 0, 0};
    RI::Clear(7, black, 1.0f, 0);  // no depth target: only the colour
    RI::EndScene();
    RI::ScaledCopy(1, picture, back, 9.0f / 16.0f, 10.0f / 16.0f, 1);
    // 9 rows of picture in 10: the top margin (10 - 9) / 2 rounds down to 0, so the picture
    // takes rows 0 to 8 and the one black row is the last.
    EXPECT_EQ(back->ReadPixel(0, 9).r, 0.0f);
    EXPECT_EQ(back->ReadPixel(15, 9).g, 0.0f);
    EXPECT_EQ(back->ReadPixel(0, 0).r, 1.0f);
    EXPECT_EQ(back->ReadPixel(15, 8).g, 1.0f);
    // One to one: the 4 x 2 blue picture centred without scaling, at columns 6 to 9 and rows
    // 4 and 5, with the white picture around it.
    RI::Texture* small = RI::CreateTexture2D(4, 2, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::GetDevice()->ColorFill(small->surface, nullptr, {0, 0, 1, 1});
    RI::ScaledCopy(3, small, back, 0, 0, 1);
    for (const auto& [x, y] : {std::pair{6u, 4u}, std::pair{9u, 5u}}) {
        EXPECT_EQ(back->ReadPixel(x, y).r, 0.0f) << x << "," << y;
        EXPECT_EQ(back->ReadPixel(x, y).b, 1.0f) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{5u, 4u}, std::pair{10u, 5u}, std::pair{6u, 3u}, std::pair{9u, 6u}}) {
        EXPECT_EQ(back->ReadPixel(x, y).r, 1.0f) << x << "," << y;
        EXPECT_EQ(back->ReadPixel(x, y).g, 1.0f) << x << "," << y;
    }
    RI::DestroyTexture(small);
    RI::DestroyTexture(picture);
}

TEST_F(RenderInterface, BeginSceneWithoutTargetsUsesTheNullTarget) {
    ASSERT_TRUE(RI::CreateDevice(0, false));
    RI::SetColorTarget(0, nullptr);
    ASSERT_TRUE(RI::BeginScene());
    EXPECT_EQ(RI::GetDevice()->GetRenderTarget(0)->GetDesc().width, 1u);
    EXPECT_EQ(RI::CurrentViewport().width, 1u);
    RI::EndScene();
}

TEST_F(RenderInterface, VerticalBlankWaitsOnTheManualClockForBothDevices) {
    for (bool ex : {false, true}) {
        probe::setExDeviceAvailable(ex);
        ASSERT_TRUE(RI::CreateDevice(0, false));
        plat::os::testing::ManualClock clock(20000);  // inside the second refresh
        RI::WaitForVerticalBlank();
        plat::gpu::RasterStatus status{};
        RI::GetDevice()->GetRasterStatus(&status);
        EXPECT_TRUE(status.inVBlank) << ex;
        RI::Finalize();
    }
}

TEST_F(RenderInterface, GpuIdleWaitPollsUntilTheQueryCompletes) {
    ASSERT_TRUE(RI::CreateDevice(0, false));
    probe::setQueryLatency(3);
    RI::WaitForGpuIdle();  // returns: the poll ends once complete
    probe::setComposition(true);
    EXPECT_TRUE(RI::IsDesktopCompositionEnabled());
    probe::setComposition(false);
    EXPECT_TRUE(RI::IsDesktopCompositionEnabled());  // asked once
    EXPECT_EQ(probe::compositionQueries(), 1u);
}

TEST_F(RenderInterface, DdsOfKindTwoNeedsItsWholeHeaderAndPixels) {
    ASSERT_TRUE(RI::CreateDevice(0, false));
    std::vector<std::uint8_t> file(128 + 2 * 1 * 4, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = std::uint8_t(v >> (8 * i));
    };
    put(0, 0x20534444);
    put(4, 124);
    put(12, 1);  // height
    put(16, 2);  // width
    put(88, 32);
    put(92, 0xFF0000);
    put(96, 0xFF00);
    put(100, 0xFF);
    put(128, 0xFFFF0000);  // red
    RI::Texture* t = RI::CreateTextureOfKind(2, file.data(), std::uint32_t(file.size()));
    ASSERT_NE(t, nullptr);
    plat::gpu::Surface* level = t->texture->GetSurfaceLevel(0);
    EXPECT_EQ(level->ReadPixel(0, 0).r, 1.0f);
    level->Release();
    RI::DestroyTexture(t);
    EXPECT_EQ(RI::CreateTextureOfKind(2, file.data(), std::uint32_t(file.size() - 1)), nullptr);
    EXPECT_EQ(RI::CreateTextureOfKind(2, file.data(), 100), nullptr);
    put(4, 123);
    EXPECT_EQ(RI::CreateTextureOfKind(2, file.data(), std::uint32_t(file.size())), nullptr);
}

TEST_F(RenderInterface, PlanesReachOneChannelTexturesInEveryPool) {
    struct Case {
        bool ex;
        std::uint32_t pool;
        plat::gpu::Pool expected;
    } cases[] = {{false, RI::kPoolDefault, plat::gpu::Pool::Managed},
                 {true, RI::kPoolDefault, plat::gpu::Pool::Default},
                 {true, RI::kPoolSystem, plat::gpu::Pool::SystemMem}};
    // A plane taller and narrower than the texture: rows 0-3 and columns 0-2 arrive.
    std::vector<std::uint8_t> pixels(5 * 6);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i);
    RI::Plane plane;
    plane.data = pixels.data();
    plane.width = 3;
    plane.height = 6;
    plane.pitch = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ex ? "Ex device" : "plain device");
        probe::setExDeviceAvailable(c.ex);
        ASSERT_TRUE(RI::CreateDevice(0, false));
        RI::Texture* t = RI::CreateTexture(4, 4, 1, 0, 5, c.pool);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->texture->GetLevelDesc(0).pool, c.expected);
        EXPECT_EQ(t->texture->GetLevelDesc(0).format, plat::gpu::Format::L8);
        ASSERT_TRUE(RI::UploadTexturePlane(t, plane));
        plat::gpu::Surface* level = t->texture->GetSurfaceLevel(0);
        EXPECT_EQ(level->Row(0)[0], 0);
        EXPECT_EQ(level->Row(3)[2], 17);  // row 3 of the plane, column 2
        EXPECT_EQ(level->Row(3)[3], 0);   // beyond the plane's width: untouched
        level->Release();
        RI::Texture* colour = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, c.pool);
        EXPECT_FALSE(RI::UploadTexturePlane(colour, plane));  // not a one-channel texture
        EXPECT_FALSE(RI::UploadTexturePlane(nullptr, plane));
        EXPECT_FALSE(RI::UploadTexturePlane(t, RI::Plane{}));
        RI::DestroyTexture(colour);
        RI::DestroyTexture(t);
        RI::Finalize();
    }
    EXPECT_EQ(RI::CreateTexture(4, 4, 1, 0, 5, RI::kPoolDefault), nullptr);  // no device
}

TEST_F(RenderInterface, ImagesInMemoryAreChosenByTheirFirstBytes) {
    ASSERT_TRUE(RI::CreateDevice(0, false));
    // A 2 x 1 PNG written here with zlib's stored blocks would be long to build by hand;
    // ImageMagick makes the real thing.
    char folder[] = "/tmp/vireo_ri_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/two.png";
    const int status = std::system(("convert -size 1x1 xc:red xc:blue +append PNG32:" + path).c_str());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::remove(folder);
    ASSERT_EQ(status, 0) << "ImageMagick's convert failed";
    ASSERT_FALSE(png.empty()) << "ImageMagick's convert wrote nothing";

    RI::Texture* t = RI::CreateTextureFromMemory(png.data(), std::uint32_t(png.size()), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2u);
    EXPECT_EQ(t->format, RI::kFormatA8R8G8B8);
    plat::gpu::Surface* level = t->texture->GetSurfaceLevel(0);
    EXPECT_EQ(level->ReadPixel(1, 0).b, 1.0f);
    level->Release();

    // Drawn over a 1920 x 1080 screen laid out for 720 lines: 1.5 times its size, centred.
    RI::SetScreenSize(1920, 1080);
    ASSERT_TRUE(RI::Present());
    probe::clearJournal();
    RI::Utility::DrawFullScreen(t, 720.0f);
    int draws = 0;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::DrawUser) continue;
        ++draws;
        float first[2], last[2];
        std::memcpy(first, e.vertices.data(), 8);
        std::memcpy(last, e.vertices.data() + 3 * e.stride, 8);
        EXPECT_EQ(first[0], 958.0f);  // (1920 - 3) / 2 - 0.5
        EXPECT_EQ(first[1], 538.75f);
        EXPECT_EQ(last[0], 961.0f);
        EXPECT_EQ(last[1], 540.25f);
    }
    EXPECT_EQ(draws, 1);
    RI::DestroyTexture(t);

    const char gtex[8] = {'G', 'T', 'E', 'X', 0, 0, 0, 0};
    EXPECT_EQ(RI::CreateTextureFromMemory(gtex, sizeof gtex, 0), nullptr);  // not read in this build
    png[2] = 'X';
    EXPECT_EQ(RI::CreateTextureFromMemory(png.data(), std::uint32_t(png.size()), 0), nullptr);
    EXPECT_EQ(RI::CreateTextureFromMemory(png.data(), 3, 0), nullptr);
}

}  // namespace
