// The render interface's device and frame on the stand-in device and window: creation and
// its failures, loss and reset, the window modes, the idle cursor, clears and copies, and
// the fences, kicks and GPU timers.
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Clock.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <cstring>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;
namespace pw = plat::window;
namespace rig = plat::window::testing;

namespace {

// Every message goes on to the default procedure, so what the tests see of the window comes from
// the window library and the render interface, with no handling added here.
std::int64_t Proc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return pw::defWindowProc(w, m, wp, lp);
}

// SetUp makes a window and a menu but no device. Each test calls Start itself, so it can first set
// up what creation will meet, such as a composition answer, a desktop limit or a timestamp
// frequency.
class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        rig::reset();
        ASSERT_TRUE(pw::registerClass("RenderInterface.Test", &Proc));
        window = pw::createWindow("RenderInterface.Test", "test", 0, 0, 0, 100, 100, 0);
        menu = pw::createMenu();
        ASSERT_NE(window, 0);
    }
    void TearDown() override {
        RI::Finalize();
        rig::reset();
        probe::reset();
    }
    // Whether an Ex device is available must be settled before Initialize and CreateDevice, which
    // take it from there. With withMenu false the interface gets 0 in place of a menu.
    void Start(bool ex, bool withMenu = true) {
        probe::setExDeviceAvailable(ex);
        RI::Initialize();
        RI::CreateDevice(window, withMenu ? menu : 0);
    }
    // Picks one kind of operation out of the journal in the order recorded. The entries are
    // copied, so the result outlives a later clearJournal, but the object pointers in them are
    // plain addresses and keep nothing alive.
    static std::vector<probe::Entry> Entries(probe::Op op) {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op) out.push_back(e);
        return out;
    }
    static pw::Rect WindowRect(pw::Window w) {
        pw::Rect r{};
        pw::getWindowRect(w, &r);
        return r;
    }
    pw::Window window = 0;
    pw::Menu menu = 0;
};

// The parameter is the value handed to Start: true runs the test on the Ex device, false on the
// plain one. Expectations that differ between the two read it again through GetParam.
class BothDevices : public DeviceFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(BothDevices, CreationMakesTheBuiltInsAndFinalizeLeavesNothing) {
    Start(GetParam());
    gpu::Device* d = RI::GetDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->IsEx(), GetParam());
    EXPECT_EQ(d->GetBehaviourFlags(), 0x54u);
    EXPECT_EQ(probe::profilingOptions(), 1u);
    EXPECT_EQ(probe::frameLatency(), GetParam() ? 1u : 0u);
    // The window was made 100 by 100, yet the back buffer is one pixel wide here: no size has been
    // wished for and no Present has applied a window mode.
    EXPECT_EQ(RI::GetBackBufferSurface()->surface->GetDesc().width, 1u);
    EXPECT_EQ(RI::GetDisplayValue(), 1.0f);
    // Default, unit and null textures, the zero and index buffers, the empty declaration,
    // 3 + 32 queries, the five prepared declarations, the four built-in shader pairs.
    EXPECT_EQ(probe::liveResources(), 3u + 2u + 1u + 35u + 5u + 8u);

    // The journal is emptied so that the entries read below come from ResetDeviceState alone.
    // Without this, the declaration count of exactly 1 would also take in whatever creation had
    // set.
    probe::clearJournal();
    RI::ResetDeviceState();
    // GetSurfaceLevel hands out a reference that has to be given back. A missing Release here
    // would show up as a live resource after Finalize below.
    gpu::Surface* level = d->GetTexture(0)->GetSurfaceLevel(0);
    EXPECT_EQ(std::memcmp(level->Row(0), "\xFF\xFF\xFF\xFF", 4), 0);
    level->Release();
    level = d->GetTexture(gpu::kVertexSamplerBase)->GetSurfaceLevel(0);
    EXPECT_EQ(level->ReadPixel(0, 0).r, 1.0f);
    level->Release();
    const gpu::Buffer* zero = nullptr;
    // Stream 15 may be set more than once, also to null. The loop keeps the last buffer that was
    // really bound there, which must be the four zero bytes checked below.
    for (const probe::Entry& e : Entries(probe::Op::SetStreamSource))
        if (e.index == 15 && e.object) zero = static_cast<const gpu::Buffer*>(e.object);
    ASSERT_NE(zero, nullptr);
    const auto declarations = Entries(probe::Op::SetVertexDeclaration);
    ASSERT_EQ(declarations.size(), 1u);
    ASSERT_NE(declarations[0].object, nullptr);
    EXPECT_EQ(static_cast<const gpu::VertexDeclaration*>(declarations[0].object)->GetElementCount(), 0u);
    EXPECT_EQ(zero->GetSize(), 4u);
    EXPECT_EQ(std::memcmp(zero->Data(), "\0\0\0\0", 4), 0);

    RI::Finalize();
    EXPECT_EQ(probe::liveResources(), 0u);
    EXPECT_EQ(probe::currentDevice(), nullptr);
    EXPECT_FALSE(RI::IsCreated());
}

// Each round starts its own device and takes one of the two ways to a reset, then both meet in the
// same checks: the back buffer has the client size, the texture is usable and queries answer.
TEST_P(BothDevices, LossAndWindowChangesResetTheDevice) {
    for (bool loss : {true, false}) {
        SCOPED_TRACE(loss ? "device loss" : "window size change");
        Start(GetParam());
        RI::SetWindowSize(64, 32);
        RI::Present();
        RI::Texture* target = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        ASSERT_NE(target, nullptr);
        // The red fill is a marker: reading red back after the reset tells whether the contents
        // were kept or the texture was made anew.
        RI::GetDevice()->ColorFill(target->level0, nullptr, {1, 0, 0, 1});
        if (loss) {
            probe::loseDevice();
            RI::Present();
            EXPECT_TRUE(RI::IsDeviceLost());
            probe::clearJournal();
            RI::Present();  // while lost: only test and try to reset
            EXPECT_TRUE(Entries(probe::Op::Present).empty());
            EXPECT_TRUE(RI::IsDeviceLost());
            probe::allowReset();
            // Resets are allowed again but the next one is made to fail, which separates a device
            // that may not be reset yet from one whose reset was tried and refused.
            probe::failResets(1);
            RI::Present();
            EXPECT_TRUE(RI::IsDeviceLost());  // a failing reset keeps it lost
            probe::allowReset();
            RI::Present();
        } else {
            probe::clearJournal();
            RI::SetWindowSize(128, 64);
            RI::Present();
            // A Reset entry carries the new width in index and the height in value. Exactly one is
            // expected: the new size is applied in a single reset.
            const auto resets = Entries(probe::Op::Reset);
            ASSERT_EQ(resets.size(), 1u);
            EXPECT_EQ(resets[0].index, 128u);
            EXPECT_EQ(resets[0].value, 64u);
        }
        EXPECT_FALSE(RI::IsDeviceLost());
        std::int32_t w = 0, h = 0;
        // The expected size is read from the window, as it differs by round: the loss round keeps
        // 64 by 32 while the other has moved to 128 by 64.
        RI::GetClientSize(&w, &h);
        EXPECT_EQ(RI::GetBackBufferSurface()->surface->GetDesc().width, std::uint32_t(w));
        EXPECT_EQ(RI::GetBackBufferSurface()->surface->GetDesc().height, std::uint32_t(h));
        // The plain device remade the target empty; the Ex device kept it.
        ASSERT_NE(target->levelSurface, nullptr);
        EXPECT_EQ(target->level0->ReadPixel(0, 0).r, GetParam() ? 1.0f : 0.0f);
        // Queries work again.
        probe::setQueryLatency(2);
        RI::IssueFence();
        RI::WaitFence();
        RI::FlushGpu();
        // Forty kicks are more than the 35 queries counted at creation, so they cannot each have a
        // query of their own and must get by with used ones, also after a reset.
        for (int i = 0; i < 40; ++i) RI::KickCommandBuffer();
        probe::setQueryLatency(0);
        RI::DestroyTexture(target);
        RI::Finalize();
        EXPECT_EQ(probe::liveResources(), 0u);
        probe::reset();
    }
}

// These surfaces belong to the test through OwnedPtr, yet the interface has to let go of their
// device surfaces for a reset and fill them in again afterwards. The wrapper objects stay the same
// throughout; only the surface inside them may change.
TEST_P(BothDevices, TheDeviceRecoversWhileRenderTargetAndDepthSurfacesLive) {
    for (bool loss : {true, false}) {
        SCOPED_TRACE(loss ? "device loss" : "window size change");
        Start(GetParam());
        RI::SetWindowSize(32, 32);
        RI::Present();
        RI::OwnedPtr<RI::Surface> colour, depth;
        ASSERT_NE(RI::CreateRenderTargetSurface(colour, 8, 8, RI::kFormatA8R8G8B8, 1), nullptr);
        ASSERT_NE(RI::CreateDepthStencilSurface(depth, 8, 8, RI::kFormatD24S8, 0), nullptr);
        EXPECT_TRUE(colour->owned);
        EXPECT_EQ(colour->desc.usage, 17u);
        EXPECT_EQ(depth->desc.usage, 26u);
        // The sample setting is checked here and again after the reset, because a remade surface
        // must be created with the values the first one had.
        EXPECT_EQ(colour->surface->GetDesc().multisample, 1u);
        RI::GetDevice()->ColorFill(colour->surface, nullptr, {0, 1, 0, 1});
        if (loss) {
            probe::loseDevice();
            RI::Present();
            probe::allowReset();
        } else {
            // Only the wish is recorded here; the Present below, shared by both branches, carries
            // out the reset. In the loss branch one Present has already gone to noticing the loss.
            RI::SetWindowSize(64, 48);
        }
        RI::Present();
        EXPECT_FALSE(RI::IsDeviceLost());
        EXPECT_EQ(RI::GetBackBufferSurface()->surface->GetDesc().width, loss ? 32u : 64u);
        ASSERT_NE(colour->surface, nullptr);
        ASSERT_NE(depth->surface, nullptr);
        // The plain device remade them empty; the Ex device kept them.
        EXPECT_EQ(colour->surface->ReadPixel(0, 0).g, GetParam() ? 1.0f : 0.0f);
        EXPECT_EQ(colour->surface->GetDesc().multisample, 1u);
        // The owners are emptied before Finalize, so the surfaces go while their device still
        // exists and the count below can reach zero.
        colour.reset();
        depth.reset();
        RI::Finalize();
        EXPECT_EQ(probe::liveResources(), 0u);
        probe::reset();
    }
    // In this style the child process runs the test again from its start up to the death
    // statement, so both rounds above are repeated there before the refusal is reached.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Start(GetParam());
    RI::OwnedPtr<RI::Surface> refused;
    // A usage that is neither kind of target ends the program, unlike a creation the device
    // refuses, which gives null.
    EXPECT_DEATH(RI::CreateSurface(refused, 4, 4, 0x100, RI::kFormatA8R8G8B8, 0, 0), "render-target or depth-stencil");
}

TEST_P(BothDevices, ARefusedSurfaceGivesNullAndLeavesNothingBehind) {
    Start(GetParam());
    // Taken after Start, so the built-in resources are part of the baseline and only what the
    // refused creations leave behind could change it.
    const std::uint32_t live = probe::liveResources();
    RI::OwnedPtr<RI::Surface> colour, depth;
    probe::failCreates(1);
    EXPECT_EQ(RI::CreateRenderTargetSurface(colour, 8, 8, RI::kFormatA8R8G8B8, 0), nullptr);
    // The failure is set again because a count of 1 is used up by the one creation before it.
    probe::failCreates(1);
    EXPECT_EQ(RI::CreateDepthStencilSurface(depth, 8, 8, RI::kFormatD24S8, 0), nullptr);
    EXPECT_FALSE(colour);
    EXPECT_FALSE(depth);
    EXPECT_EQ(probe::liveResources(), live);
    // Nothing half-built stays registered: a reset after the failures still recovers.
    RI::SetWindowSize(16, 16);
    RI::Present();
    EXPECT_FALSE(RI::IsDeviceLost());
    ASSERT_NE(RI::CreateSurface(colour, 8, 8, RI::kUsageRenderTarget | RI::kUsageDepthStencil, RI::kFormatA8R8G8B8,
                                RI::kPoolDefault, 0),
              nullptr);
    // Both bits: a render target, as the device's creation order has it.
    EXPECT_EQ(colour->surface->GetDesc().usage & gpu::kUsageRenderTarget, gpu::kUsageRenderTarget);
    colour.reset();
    EXPECT_EQ(probe::liveResources(), live);
}

// A wrapper made with Wrap, and those for the back buffer and texture levels, only borrow their
// surface (owned is false). Deleting one must leave the surface and its reference count as they
// were, whereas an owning Surface releases its own.
TEST_P(BothDevices, WrappersOfTheBackBufferOrATextureLevelNeverReleaseTheirSurface) {
    Start(GetParam());
    RI::SetWindowSize(4, 4);
    RI::Present();
    RI::Surface* back = RI::GetBackBufferSurface();
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->owned);
    EXPECT_EQ(back->desc.width, 4u);
    RI::Texture* target = RI::CreateTexture2D(4, 4, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::Texture* depth = RI::CreateTexture(4, 4, 1, RI::kUsageDepthStencil, RI::kFormatD24S8, RI::kPoolDefault);
    RI::Texture* mipped = RI::CreateTexture2D(4, 4, 2, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    RI::Texture* plain = RI::CreateTexture2D(4, 4, 1, 0, RI::kFormatA8R8G8B8);
    ASSERT_TRUE(target && depth && mipped && plain);
    ASSERT_NE(target->levelSurface, nullptr);
    ASSERT_NE(depth->levelSurface, nullptr);
    EXPECT_FALSE(target->levelSurface->owned);
    EXPECT_EQ(target->levelSurface->surface, target->level0);
    EXPECT_EQ(target->levelSurface->desc.usage, RI::kUsageRenderTarget);
    EXPECT_EQ(target->levelSurface->desc.format, RI::kFormatA8R8G8B8);
    EXPECT_EQ(depth->levelSurface->desc.usage, RI::kUsageDepthStencil);
    EXPECT_EQ(mipped->levelSurface, nullptr);  // only one-level targets get one
    EXPECT_EQ(plain->levelSurface, nullptr);

    const std::uint32_t live = probe::liveResources();
    for (RI::Surface* wrapped : {back, target->levelSurface, depth->levelSurface}) {
        // Each wrapper is bound as colour target 0 and deleted while still bound. The live count
        // after the loop shows that no surface went with it, and GetColorTarget shows that the
        // binding was cleared.
        RI::Surface* wrapper = RI::Surface::Wrap(wrapped->surface, wrapped->desc);
        ASSERT_NE(wrapper, nullptr);
        RI::SetColorTarget(0, wrapper);
        delete wrapper;
        EXPECT_EQ(RI::GetColorTarget(0), nullptr);  // no cached pointer to the gone wrapper
    }
    EXPECT_EQ(probe::liveResources(), live);
    // The wrapped surfaces still work.
    RI::GetDevice()->ColorFill(target->level0, nullptr, {0.2f, 0.4f, 0.6f, 1.0f});
    std::uint8_t pixels[4 * 4 * 4];
    target->levelSurface->ReadPixels(pixels);
    // Offset 60 is the last pixel of the 4 by 4 picture, (3 * 4 + 3) * 4. Bytes run blue, green,
    // red, alpha: 0.6 * 255 = 153 = 0x99, 0.4 gives 0x66, 0.2 gives 0x33, and alpha 1 gives 0xFF.
    EXPECT_EQ(std::memcmp(pixels + 60, "\x99\x66\x33\xFF", 4), 0);
    RI::GetDevice()->ColorFill(back->surface, nullptr, {0, 0, 1, 1});
    RI::ReadBackBuffer(pixels);
    EXPECT_EQ(std::memcmp(pixels, "\xFF\x00\x00\xFF", 4), 0);
    RI::Present();
    EXPECT_FALSE(RI::IsDeviceLost());
    for (RI::Texture* t : {target, depth, mipped, plain}) RI::DestroyTexture(t);
    RI::Finalize();
    EXPECT_EQ(probe::liveResources(), 0u);
}

TEST_P(BothDevices, ATexturesLevelSurfaceIsRemadeAcrossLossAndReset) {
    Start(GetParam());
    RI::SetWindowSize(8, 8);
    RI::Present();
    RI::Texture* target = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->levelSurface, nullptr);
    RI::SetColorTarget(0, target->levelSurface);
    // A back buffer wrapper in slot 1 next to a texture's in slot 0 lets the test see that both
    // sorts leave the cache when the plain device is reset.
    RI::SetColorTarget(1, RI::GetBackBufferSurface());
    RI::GetDevice()->ColorFill(target->level0, nullptr, {0, 1, 0, 1});
    probe::loseDevice();
    RI::Present();
    probe::allowReset();
    RI::Present();
    ASSERT_FALSE(RI::IsDeviceLost());
    ASSERT_NE(target->levelSurface, nullptr);
    EXPECT_FALSE(target->levelSurface->owned);
    EXPECT_EQ(target->levelSurface->surface, target->level0);
    EXPECT_EQ(target->levelSurface->desc.width, 8u);
    ASSERT_NE(RI::GetBackBufferSurface(), nullptr);
    if (!GetParam()) {
        // The plain device dropped the old wrappers from the cache; the new level is empty.
        EXPECT_EQ(RI::GetColorTarget(0), nullptr);
        EXPECT_EQ(RI::GetColorTarget(1), nullptr);
        EXPECT_EQ(target->level0->ReadPixel(0, 0).g, 0.0f);
    } else {
        EXPECT_EQ(RI::GetColorTarget(0), target->levelSurface);
        EXPECT_EQ(target->level0->ReadPixel(0, 0).g, 1.0f);
    }
    // Bound again because the plain device's slot is now empty. BeginScene then hands the cached
    // target to the device, which proves that the remade wrapper points at the new level.
    RI::SetColorTarget(0, target->levelSurface);
    RI::SetDepthTarget(nullptr);
    EXPECT_TRUE(RI::BeginScene());
    EXPECT_EQ(RI::GetDevice()->GetRenderTarget(0), target->level0);
    RI::EndScene();
    RI::DestroyTexture(target);
    // Destroying the texture also takes its level wrapper out of the target cache, so slot 0 holds
    // no pointer to a deleted object.
    EXPECT_EQ(RI::GetColorTarget(0), nullptr);
}

TEST_P(BothDevices, CompositionIsAskedOncePresentsThroughTheSwapChainAndParityFlips) {
    // Set before Start, since the first answer is the one kept: the change to false below alters
    // neither IsCompositionEnabled nor the count of one query.
    probe::setComposition(true);
    Start(GetParam());
    EXPECT_TRUE(RI::IsCompositionEnabled());
    probe::setComposition(false);
    EXPECT_TRUE(RI::IsCompositionEnabled());
    EXPECT_EQ(probe::compositionQueries(), 1u);
    const std::uint32_t parity = RI::GetFrameParity();
    probe::clearJournal();
    RI::Present();
    const auto presents = Entries(probe::Op::Present);
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_EQ(presents[0].value, 2u);  // swap chain, do not wait
    // The parity is a single bit that each Present turns over, so two Presents bring it back to
    // where it began.
    EXPECT_EQ(RI::GetFrameParity(), parity ^ 1u);
    RI::Present();
    EXPECT_EQ(RI::GetFrameParity(), parity);
}

TEST_P(BothDevices, TextureUsageBitsReachTheDevice) {
    Start(GetParam());
    const bool ex = GetParam();
    // Each row gives the usage and pool asked for, then the usage the device must report on the
    // plain and on the Ex device. The first and last rows together show that the Ex device's added
    // dynamic bit belongs to the default pool: the system pool row expects 0 on both.
    struct Case {
        std::uint32_t usage, pool;
        std::uint32_t plainUsage, exUsage;
    } cases[] = {
        {0, RI::kPoolDefault, 0, gpu::kUsageDynamic},  // the Ex device locks video memory through dynamic textures
        {RI::kUsageAutoGenMipmap, RI::kPoolDefault, gpu::kUsageAutoGenMipmap, gpu::kUsageAutoGenMipmap},
        {RI::kUsageDynamic | RI::kUsageWriteOnly, RI::kPoolDefault, gpu::kUsageDynamic | gpu::kUsageWriteOnly,
         gpu::kUsageDynamic | gpu::kUsageWriteOnly},
        {RI::kUsageRenderTarget | RI::kUsageWriteOnly, RI::kPoolDefault, gpu::kUsageRenderTarget | gpu::kUsageWriteOnly,
         gpu::kUsageRenderTarget | gpu::kUsageWriteOnly},
        {0x40000 | 0x4, RI::kPoolSystem, 0, 0},  // other bits are ignored
    };
    for (const Case& c : cases) {
        RI::Texture* t = RI::CreateTexture(16, 16, 1, c.usage, RI::kFormatA8R8G8B8, c.pool);
        ASSERT_NE(t, nullptr) << c.usage;
        gpu::Surface* level = t->texture->GetSurfaceLevel(0);
        EXPECT_EQ(level->GetDesc().usage, ex ? c.exUsage : c.plainUsage) << std::hex << c.usage;
        level->Release();
        RI::DestroyTexture(t);
    }
    RI::Texture* cube = RI::CreateCubeTexture(8, 8, 1, RI::kUsageWriteOnly, RI::kFormatA8R8G8B8, 0);
    ASSERT_NE(cube, nullptr);
    RI::DestroyTexture(cube);
}

// The generator names the runs Plain and Ex, in the order of the values false and true, instead of
// numbering them.
INSTANTIATE_TEST_SUITE_P(RenderInterface, BothDevices, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ex" : "Plain"; });

using RenderInterfaceDeathTest = DeviceFixture;

// Each death statement runs in a child process, so the failures it sets there do not carry over to
// the next statement or to TearDown in the parent. The two flags of failAdapterQueries pick the
// failing query: the first the display mode, the second the capabilities.
TEST_F(RenderInterfaceDeathTest, NoAdapterOrDeviceEndsTheProgramWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            probe::failAdapterQueries(true, false);
            RI::Initialize();
        },
        "display mode.*graphics are not available");
    EXPECT_DEATH(
        {
            probe::failAdapterQueries(false, true);
            RI::Initialize();
        },
        "capabilities.*graphics are not available");
    for (bool ex : {false, true}) {
        EXPECT_DEATH(
            {
                probe::failCreates(1);
                Start(ex);
            },
            "device cannot be created") << ex;
    }
}

// ---- Window modes ----

class WindowModes : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        rig::setMonitor({0, 0, 1920, 1080});
    }
};

TEST_F(WindowModes, WindowedFullScreenMenuAndBack) {
    Start(false);
    RI::SetWindowSize(640, 480);
    RI::Present();
    // Outer size: a border of 3 each side, caption and menu bar of 20 each.
    const pw::Rect windowed{637, 277, 637 + 646, 277 + 526};
    // The outer size is 640 + 2 * 3 = 646 by 480 + 2 * 3 + 20 + 20 = 526. Centred on the monitor,
    // that puts the corner at (1920 - 646) / 2 = 637 and (1080 - 526) / 2 = 277.
    EXPECT_EQ(WindowRect(window), windowed);
    std::int32_t w = 0, h = 0;
    RI::GetClientSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(pw::getMenu(window), menu);
    EXPECT_FALSE(pw::windowExStyle(window) & pw::exstyle::kTopmost);

    // The user moves the window; full screen and back returns it there.
    pw::setWindowPos(window, pw::ZOrder::Keep, 100, 50, 0, 0, pw::swp::kNoSize);
    RI::SetFullScreen(true);
    RI::Present();
    EXPECT_EQ(WindowRect(window), (pw::Rect{0, 0, 1920, 1080}));
    EXPECT_TRUE(pw::windowStyle(window) & pw::style::kPopup);
    EXPECT_TRUE(pw::windowExStyle(window) & pw::exstyle::kTopmost);
    EXPECT_EQ(pw::getMenu(window), 0);
    RI::GetClientSize(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(RI::GetBackBufferSurface()->surface->GetDesc().height, 1080u);

    RI::SetMenuInFullScreen(true);
    RI::Present();
    // The window grows downwards by the menu bar's height, so the client area under the menu keeps
    // its full 1080 rows and the back buffer needs no other size. The lowest rows hang below the
    // screen.
    EXPECT_EQ(WindowRect(window), (pw::Rect{0, 0, 1920, 1080 + pw::kMenuBarHeight}));
    EXPECT_EQ(pw::getMenu(window), menu);
    // Cleared after the Present that changed the mode, so the single entry read below is that of
    // an ordinary frame with the menu showing.
    probe::clearJournal();
    RI::Present();
    auto presents = Entries(probe::Op::Present);
    ASSERT_EQ(presents.size(), 1u);
    EXPECT_TRUE(presents[0].hasRects);
    // With a bar of 20, client row 0 lies on screen row 20. Showing back buffer rows 20 to 1079
    // from the client's top keeps the picture where it was without a menu, and the menu covers its
    // first 20 rows.
    EXPECT_EQ(presents[0].sourceRect, (gpu::Rect{0, pw::kMenuBarHeight, 1920, 1080}));
    EXPECT_EQ(presents[0].rect, (gpu::Rect{0, 0, 1920, 1080 - pw::kMenuBarHeight}));

    RI::SetMenuInFullScreen(false);
    RI::Present();
    EXPECT_EQ(WindowRect(window), (pw::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(pw::getMenu(window), 0);

    RI::SetFullScreen(false);
    RI::Present();
    // The window returns to the corner it was moved to, 100 and 50, not to the centred place of
    // its first showing, and has its frame and menu back, hence 646 by 526 again.
    EXPECT_EQ(WindowRect(window), (pw::Rect{100, 50, 100 + 646, 50 + 526}));
    EXPECT_FALSE(pw::windowExStyle(window) & pw::exstyle::kTopmost);
}

TEST_F(WindowModes, TheDesktopLimitFitsTheClientSizeKeepingTheAspectRatio) {
    rig::setDesktopLimit(1000, 700);
    Start(false);
    RI::SetWindowSize(1600, 1200);
    RI::Present();
    // Available client area 994 x 654; 4:3 fits as 872 x 654, centred.
    std::int32_t w = 0, h = 0;
    RI::GetClientSize(&w, &h);
    // The frame takes 6 from the width and 46 from the height, leaving 994 by 654. Filling the
    // width would need 994 * 3 / 4, about 745 rows, so the height decides: 654 * 4 / 3 = 872.
    EXPECT_EQ(w, 872);
    EXPECT_EQ(h, 654);
    EXPECT_EQ(WindowRect(window), (pw::Rect{(1920 - 878) / 2, (1080 - 700) / 2, (1920 - 878) / 2 + 878,
                                            (1080 - 700) / 2 + 700}));
    // The back buffer follows the client size the window really got, not the 1600 asked for.
    EXPECT_EQ(RI::GetBackBufferSurface()->surface->GetDesc().width, 872u);

    // A desktop too small for any frame: the placement gives up after its bound.
    rig::setDesktopLimit(2, 2);
    RI::SetWindowSize(640, 480);
    RI::Present();
    RI::GetClientSize(&w, &h);
    // The limit is smaller than the borders alone, so no exact size is expected, only one that is
    // not zero or negative.
    EXPECT_GE(w, 1);
    EXPECT_GE(h, 1);
}

TEST_F(WindowModes, MenuWishWithoutAMenuAndFailingMonitorQueries) {
    Start(false, false);
    RI::SetFullScreen(true);
    RI::Present();
    RI::SetMenuInFullScreen(true);
    probe::clearJournal();
    RI::Present();
    // The menu wish changes nothing without a menu: the window is not made taller, and Present
    // gets no rectangles, so no rows are cut off at the top.
    EXPECT_EQ(WindowRect(window), (pw::Rect{0, 0, 1920, 1080}));
    ASSERT_EQ(Entries(probe::Op::Present).size(), 1u);
    EXPECT_FALSE(Entries(probe::Op::Present)[0].hasRects);

    rig::failMonitorQueries(true);
    RI::SetWindowSize(800, 600);  // the size wish makes the mode apply again
    RI::Present();
    // When the monitor cannot be asked, the full-screen window falls back to 1280 by 720 at the
    // origin. The 800 by 600 wish is not used while in full screen.
    EXPECT_EQ(WindowRect(window), (pw::Rect{0, 0, 1280, 720}));
}

TEST_F(WindowModes, TheIdleCursorHidesOnlyInFrontInFullScreen) {
    // Time moves only when the test advances this clock, so the idle period is exact and the test
    // takes no real seconds.
    plat::os::testing::ManualClock clock(1000000);
    probe::setComposition(true);  // presents do not wait for the blank
    Start(false);
    pw::setForegroundWindow(window);
    pw::setCursorPosition(500, 500);
    RI::SetFullScreen(true);
    RI::Present();
    RI::Present();
    clock.AdvanceMilliseconds(4900);
    RI::Present();
    EXPECT_EQ(rig::cursorDisplayCount(), 0);
    clock.AdvanceMilliseconds(200);
    RI::Present();
    // After 4900 ms the cursor still shows and after 5100 ms it is hidden, so the limit lies
    // between the two. The display count works as a counter: 0 shows the cursor and -1 hides it,
    // so a second hide would give -2 and one later show would not bring it back.
    EXPECT_EQ(rig::cursorDisplayCount(), -1);
    RI::Present();
    EXPECT_EQ(rig::cursorDisplayCount(), -1);  // balanced: hidden once
    // A move by a single pixel is enough to end the idle state, and the next Present shows the
    // cursor again.
    pw::setCursorPosition(501, 500);
    RI::Present();
    EXPECT_EQ(rig::cursorDisplayCount(), 0);

    RI::SetFullScreen(false);
    RI::Present();
    // Each step is longer than the idle limit, yet the count stays at 0 because the window is no
    // longer full screen.
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMilliseconds(6000);
        RI::Present();
        EXPECT_EQ(rig::cursorDisplayCount(), 0);
    }
}

// ---- Clears and copies ----

class Frame : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        Start(false);
    }
    // Makes a one-level texture and notes it for TearDown, so tests must not destroy it
    // themselves. The check is EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    RI::Texture* Target(std::uint32_t w, std::uint32_t h, std::uint32_t usage = RI::kUsageRenderTarget,
                        std::uint32_t format = RI::kFormatA8R8G8B8) {
        RI::Texture* t = RI::CreateTexture2D(w, h, 1, usage, format);
        EXPECT_NE(t, nullptr);
        owned.push_back(t);
        return t;
    }
    // The textures go before the base TearDown, which finalizes the device they were made on.
    void TearDown() override {
        for (RI::Texture* t : owned) RI::DestroyTexture(t);
        DeviceFixture::TearDown();
    }
    std::vector<RI::Texture*> owned;
};

TEST_F(Frame, ClearTakesTheBoundTargetsIntoAccount) {
    RI::Texture* colour = Target(4, 4);
    RI::SetColorTarget(0, colour->levelSurface);
    RI::BeginScene();
    const float c[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    RI::Clear(1, c, 1.0f, 0);
    // Row 3 is the last row, so the clear is seen to reach the bottom of the target, with the
    // bytes in blue, green, red, alpha order.
    EXPECT_EQ(std::memcmp(colour->level0->Row(3), "\x99\x66\x33\xFF", 4), 0);
    probe::clearJournal();
    RI::Clear(2, c, 1.0f, 0);  // no depth target
    RI::EndScene();
    RI::Texture* depth = Target(4, 4, RI::kUsageDepthStencil, 14);  // D24X8: no stencil
    RI::SetDepthTarget(depth->levelSurface);
    RI::BeginScene();
    RI::Clear(4, c, 1.0f, 0);
    // With no flag set there is nothing to clear. The journal was last emptied before the depth
    // clear of the first scene, so the check below covers all three calls that must not reach the
    // device.
    RI::Clear(0, c, 1.0f, 0);
    RI::EndScene();
    EXPECT_TRUE(Entries(probe::Op::Clear).empty());
}

TEST_F(Frame, BeginSceneWithoutTargetsRendersIntoTheNullTarget) {
    RI::SetColorTarget(0, nullptr);
    RI::SetDepthTarget(nullptr);
    EXPECT_TRUE(RI::BeginScene());
    // With no colour or depth target bound, BeginScene puts a one by one target in place, and the
    // viewport shrinks to match it.
    EXPECT_EQ(RI::GetDevice()->GetRenderTarget(0)->GetDesc().width, 1u);
    EXPECT_EQ(RI::GetDevice()->GetViewport().width, 1u);
    EXPECT_EQ(RI::GetDevice()->GetViewport().height, 1u);
    EXPECT_TRUE(RI::InScene());
    RI::EndScene();
    EXPECT_FALSE(RI::InScene());
}

TEST_F(Frame, StretchRectOfEqualSizesIsAPointCopyAndASelfCopyDoesNothing) {
    RI::Texture* a = Target(256, 256);
    RI::Texture* b = Target(256, 256);
    gpu::Device* d = RI::GetDevice();
    const gpu::Rect quarter{0, 0, 128, 128};
    d->ColorFill(a->level0, nullptr, {0.2f, 0.4f, 0.6f, 1});
    // The yellow quarter makes the rows differ: 127 is the last that crosses it and 128 the first
    // below it, so a copy that is shifted or blended at the edge would fail the comparison.
    d->ColorFill(a->level0, &quarter, {1, 1, 0, 1});
    probe::clearJournal();
    RI::StretchRect(a->levelSurface, nullptr, b->levelSurface, nullptr, 3);
    const auto copies = Entries(probe::Op::StretchRect);
    ASSERT_EQ(copies.size(), 1u);
    // The call asks for filter 3, but source and target are the same size, so the device is given
    // point filtering and the rows can be compared byte for byte.
    EXPECT_EQ(copies[0].value, std::uint32_t(gpu::TextureFilter::Point));
    for (std::uint32_t y : {0u, 127u, 128u, 255u})
        EXPECT_EQ(std::memcmp(a->level0->Row(y), b->level0->Row(y), 256 * 4), 0) << y;
    probe::clearJournal();
    RI::CopySurface(a->levelSurface, a->levelSurface);
    // A null source is dropped just like the copy of a surface onto itself: neither leaves a
    // StretchRect entry.
    RI::StretchRect(nullptr, nullptr, b->levelSurface, nullptr, 1);
    EXPECT_TRUE(Entries(probe::Op::StretchRect).empty());
}

TEST_F(Frame, BlitTextureFitKeepsTheAspectOrCopiesTheCentre) {
    gpu::Device* d = RI::GetDevice();
    RI::Texture* wide = Target(1920, 1080);
    RI::Texture* screen = Target(1920, 1200);
    d->ColorFill(wide->level0, nullptr, {1, 1, 1, 1});
    d->ColorFill(screen->level0, nullptr, {0, 0, 0, 1});
    RI::BlitTextureFit(1, wide, screen->levelSurface, 0.0f, 0.0f, 1);
    // The widths are equal, so the picture keeps its 1080 rows and (1200 - 1080) / 2 = 60 rows
    // stay black above and below. Rows 59 and 60, and 1139 and 1140, lie on either side of the two
    // edges.
    for (std::uint32_t y : {0u, 59u, 1140u, 1199u}) EXPECT_EQ(screen->level0->ReadPixel(960, y).r, 0.0f) << y;
    for (std::uint32_t y : {60u, 600u, 1139u}) EXPECT_EQ(screen->level0->ReadPixel(960, y).r, 1.0f) << y;

    RI::Texture* picture = Target(300, 200);
    RI::Texture* small = Target(100, 100);
    const gpu::Rect centre{100, 50, 200, 150};
    d->ColorFill(picture->level0, nullptr, {1, 0, 0, 1});
    d->ColorFill(picture->level0, &centre, {0, 1, 0, 1});
    // Mode 3 copies without scaling: from 300 by 200 the middle 100 by 100 starts at x = 100 and y
    // = 50, which is just the green square. Any shrinking would bring red into the corners read
    // below.
    RI::BlitTextureFit(3, picture, small->levelSurface, 0.0f, 0.0f, 1);
    for (std::uint32_t at : {0u, 99u}) {
        EXPECT_EQ(small->level0->ReadPixel(at, at).g, 1.0f);
        EXPECT_EQ(small->level0->ReadPixel(at, at).r, 0.0f);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RI::BlitTextureFit(2, picture, small->levelSurface, 0.0f, 0.0f, 1), "fit mode 2");
}

// ---- Fences, kicks and timers ----

TEST_F(Frame, KicksNeverWaitAndFencesWaitForCompletion) {
    // An answer is 1000 polls away, so forty kicks that waited for completion would have to poll
    // far more than once each.
    probe::setQueryLatency(1000);
    for (int i = 0; i < 40; ++i) RI::KickCommandBuffer();  // each polls once at most
    probe::setQueryLatency(3);
    RI::WaitFence();  // nothing issued: returns at once
    RI::IssueFence();
    RI::WaitFence();
    // From here queries answer with a device loss instead of completion. WaitFence and FlushGpu
    // both have to take that as an end, or the test would hang.
    probe::setQueryAnswer(gpu::Result::DeviceLost);
    RI::IssueFence();
    RI::WaitFence();  // a lost device ends the wait
    RI::FlushGpu();
    probe::setQueryAnswer(gpu::Result::Ok);
}

TEST_F(DeviceFixture, GpuTimersResolveAgainstTheFrameBases) {
    plat::os::testing::ManualClock clock(2000000);
    probe::setTimestampFrequency(1000000);
    Start(false);
    // Stamps in the order the device takes them: the first mark, the frame's GPU base, the
    // second mark, the next base.
    probe::queueTimestamps({1000, 5000, 7500, 9000});
    std::uint64_t early = 99, late = 99;
    RI::MarkGpuTime(&early);
    // Marking writes 0 at once, replacing the 99, and remembers the address. The time itself
    // arrives when a later BeginFrame resolves the mark, so the variable must live until then.
    EXPECT_EQ(early, 0u);
    RI::BeginFrame();
    EXPECT_EQ(early, 1000u);  // marked before the first frame: bases of 0
    RI::MarkGpuTime(&late);
    clock.AdvanceMicroseconds(123);
    RI::BeginFrame();
    // At a frequency of 1000000 one tick is a microsecond. The frame began at clock 2000000 with
    // GPU stamp 5000, so stamp 7500 becomes 2000000 + (7500 - 5000) = 2002500. The 123
    // microseconds added since do not count, as the base is that of the frame's start.
    EXPECT_EQ(late, 2002500u);

    // The ring of 128: the 129th and 130th marks resolve the two oldest early.
    std::vector<std::uint64_t> marks(130, 0);
    // The ring stores the address of each element, so the vector must not grow or move before
    // BeginFrame. Of 130 marks, 130 - 128 = 2 do not fit, which is why elements 0 and 1 are filled
    // already and element 2 still reads 0.
    for (std::uint64_t& m : marks) RI::MarkGpuTime(&m);
    EXPECT_NE(marks[0], 0u);
    EXPECT_NE(marks[1], 0u);
    EXPECT_EQ(marks[2], 0u);
    RI::BeginFrame();
    // Every mark of the frame resolves, not only the two past the ring's read position.
    for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_NE(marks[i], 0u) << i;

    // Dropped marks are never written.
    std::uint64_t dropped = 0;
    RI::MarkGpuTime(&dropped);
    // The range is half open: from the first address up to, but not including, the second, so this
    // drops exactly one mark. The 77 written afterwards would be overwritten if the mark were
    // still pending.
    RI::DropGpuTimes(&dropped, &dropped + 1);
    dropped = 77;
    RI::BeginFrame();
    EXPECT_EQ(dropped, 77u);
}

TEST_F(DeviceFixture, WithoutATimestampFrequencyTimersWriteZero) {
    probe::setTimestampFrequency(0);
    Start(false);
    // Starting from 5 shows that 0 is really written: with no frequency a stamp cannot be turned
    // into time, and the variable is not left as it was.
    std::uint64_t t = 5;
    RI::MarkGpuTime(&t);
    RI::BeginFrame();
    EXPECT_EQ(t, 0u);
}

TEST_F(DeviceFixture, VerticalBlankWaitsOnTheManualClockForBothDevices) {
    for (bool ex : {false, true}) {
        Start(ex);
        plat::os::testing::ManualClock clock(20000);  // inside the second refresh
        // The clock is a manual one that the test does not advance, so the wait must move it
        // forward itself to reach the blank; waiting on real time would not end.
        RI::WaitForVBlank();
        gpu::RasterStatus status{};
        RI::GetDevice()->GetRasterStatus(&status);
        EXPECT_TRUE(status.inVBlank) << ex;
        RI::Finalize();
    }
}

TEST_F(DeviceFixture, TurningTheProfilerOffWithGpuTimesPendingWritesIntoNoFreedMemory) {
    namespace Common = Varn::Kiva::Engine::Common;
    probe::setTimestampFrequency(1000000);
    Start(false);
    Common::SetTaskThreadCountForTesting(1);
    Common::TaskProfiler profiler;
    profiler.Initialize(Varn::Kiva::Engine::Memory::GetGlobalSpace(), &RI::MarkGpuTime, 0, 0);
    // The drop function is the counterpart of MarkGpuTime: the profiler needs it to withdraw
    // pending addresses inside its own records before it frees them.
    profiler.SetGpuTimeDrop(&RI::DropGpuTimes);
    Common::SetTaskProfiler(&profiler);
    profiler.SetEnabled(true);
    std::uint64_t kept = 0;
    {
        Common::GpuScope scope;
        ASSERT_NE(scope.marker, nullptr);
    }
    // This mark lies outside the profiler's records and is pending at the same time, so it shows
    // that dropping takes out only the addresses in the given range.
    RI::MarkGpuTime(&kept);
    // The records holding the two pending stamps are freed before the frame resolves them;
    // the address sanitizer sees any write into them.
    profiler.SetEnabled(false);
    RI::BeginFrame();
    EXPECT_NE(kept, 0u);  // marks outside the profiler still resolve
    // The global pointer is cleared before the local profiler goes out of scope, and the thread
    // count is put back so that later tests are not affected.
    Common::SetTaskProfiler(nullptr);
    Common::ResetTaskThreadCountForTesting();
}

}  // namespace
