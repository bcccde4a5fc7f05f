// The graphics manager and its sub-objects on the stand-in device: pacing, target groups,
// fades, the draw manager's passes and the back-buffer copy (read back from the device).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Clock.h>

#include "FrameworkTestApp.h"

namespace fwtest {
namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

// The product is formed in 64 bits before the division, so the rate stays 60000/1001 and just the
// last fraction is cut: 10010000000 / 60000 = 166833 units, about 16.683 ms. There are 10 units in
// a microsecond, which is why the tests divide by 10 before they advance the clock.
constexpr std::uint64_t kPeriod = 10000000ull * 1001 / 60000;  // counter units of one refresh

// Start is separate from SetUp so that a test can look at the state before the application exists,
// or build an application with its own probes.
struct AppFixture : ::testing::Test {
    void SetUp() override { probe::reset(); }
    // The probe nodes are members of TestApp and are destroyed before its Framework base, so they
    // are unlinked from the task table first. The application goes before the render interface it
    // draws through. A test that has already reset app skips the block, but the render interface
    // is still finalized.
    void TearDown() override {
        if (app) {
            app->UnregisterTasks();
            app.reset();
        }
        RI::Finalize();
        probe::reset();
    }
    void Start() {
        app = NewTestApp({});
        app->Initialize();
    }
    G::GraphicsManager& Gm() { return *app->GetGraphicsManager(); }
    void RunFrame() {
        // Fixes the frame at 10010 ticks, two refresh periods of 5005, so results do not depend on
        // how fast the test machine runs. It is set again before every frame run through here.
        Gm().GetFramePacer().SetMeasuredFrameTime(10010);
        app->Frame();
    }
    // The first frame after start-up skips its drawing rows.
    void StartDrawing() {
        Start();
        RunFrame();
    }
    std::unique_ptr<TestApp> app;
};

// The refresh rate of 59.94 divided by the target rate is rounded to the nearest whole number.
// 59.94 / 40 = 1.4985 gives 1, which rules out rounding up, and 59.94 / 20 = 2.997 gives 3, which
// rules out cutting the fraction.
TEST(FramePacerRates, IntervalIsRefreshPeriodsPerFrame) {
    const struct {
        float rate;
        int interval;
    } cases[] = {{29.97003f, 2}, {60000.0f / 1001.0f, 1}, {40.0f, 1}, {20.0f, 3}};
    G::FramePacer pacer;
    for (const auto& c : cases) {
        pacer.SetTargetRate(c.rate);
        EXPECT_EQ(pacer.GetInterval(), c.interval) << c.rate;
    }
}

struct PacerFixture : ::testing::Test {
    void SetUp() override { probe::reset(); }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
};

TEST_F(PacerFixture, WithCompositionALateFrameTakesWholePeriodsAndDoesNotCatchUp) {
    probe::setComposition(true);
    plat::os::testing::ManualClock clock(1000000);
    RI::Initialize();
    RI::CreateDevice(0, 0);
    // Drops what device creation logged, so that the count at the end covers just the three Sync
    // calls below.
    probe::clearJournal();
    G::FramePacer pacer;
    pacer.SetTargetRate(29.97003f);
    // The first Sync and Measure set the baseline. Without them the first measured frame would
    // include the time since the pacer was made.
    pacer.Sync();
    pacer.Measure();
    const std::uint64_t start = pacer.GetLastBoundary();
    // 2.5 * 166833 / 10 is 41708 microseconds of work. The frame's two periods have passed by
    // then, so it ends on the next whole period, the third.
    clock.AdvanceMicroseconds(std::uint64_t(2.5 * double(kPeriod) / 10.0));  // 2.5 periods of work
    pacer.Sync();
    EXPECT_EQ(pacer.GetLastBoundary() - start, 3 * kPeriod);
    // Measure answers in ticks of 1/300000 second: one period is 300000 * 1001 / 60000 = 5005, so
    // three are 15015.
    EXPECT_EQ(pacer.Measure(), 3 * 5005);
    // The late frame moved the boundary itself, so this one is timed from there and takes its full
    // two periods instead of being shortened to make up for the lost one.
    pacer.Sync();  // an on-time frame: two periods
    EXPECT_EQ(pacer.Measure(), 2 * 5005);
    // Each frame is presented once, however late.
    int presents = 0;
    for (const probe::Entry& e : probe::journal()) presents += e.op == probe::Op::Present;
    EXPECT_EQ(presents, 3);
}

TEST_F(PacerFixture, WithoutCompositionFramesEndOnVerticalBlanksOfBothDevices) {
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "Ex device" : "plain device");
        // The kind of device has to be chosen before the render interface creates it, so each pass
        // of the loop sets this first and builds everything anew.
        probe::setExDeviceAvailable(ex);
        plat::os::testing::ManualClock clock(1234567);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        G::FramePacer pacer;
        pacer.SetTargetRate(29.97003f);
        pacer.Sync();
        pacer.Measure();
        for (int i = 0; i < 4; ++i) {
            // 5000 microseconds is well inside one period of 16683, so the pacer has to wait out
            // the rest of the two-period interval.
            clock.AdvanceMicroseconds(5000);  // the frame's own work
            pacer.Sync();
            const std::int32_t ticks = pacer.Measure();
            // Checked apart from the exact value so that a failure tells a frame that ended
            // between blanks from one that ended on the wrong blank.
            EXPECT_EQ(ticks % 5005, 0);
            EXPECT_EQ(ticks, 10010);
        }
        // A new rate applies from the very next Sync: the first frame after the change already
        // measures one period, with no frame of the old interval in between.
        pacer.SetTargetRate(60000.0f / 1001.0f);
        for (int i = 0; i < 3; ++i) {
            pacer.Sync();
            EXPECT_EQ(pacer.Measure(), 5005);
        }
        // Ends this pass's device so that the next pass can create the other kind. TearDown
        // finalizes once more after the last pass, so a repeated Finalize must be harmless.
        RI::Finalize();
    }
}

TEST_F(PacerFixture, WithoutCompositionALateFrameEndsOnTheBlankThatShowsItOnBothDevices) {
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex ? "Ex device" : "plain device");
        probe::setExDeviceAvailable(ex);
        plat::os::testing::ManualClock clock(1234567);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        G::FramePacer pacer;  // 59.94 frames a second
        pacer.Sync();
        pacer.Measure();
        for (int i = 0; i < 3; ++i) {
            // 1.5 * 166833 / 10 is 25024 microseconds, past the first blank and before the second,
            // so the frame counts as two periods, 10010 ticks. Three such frames in a row give the
            // same figure, which shows that lateness does not add up from frame to frame.
            clock.AdvanceMicroseconds(std::uint64_t(1.5 * double(kPeriod) / 10.0));  // work past one period
            pacer.Sync();
            EXPECT_EQ(pacer.Measure(), 2 * 5005);
        }
        clock.AdvanceMicroseconds(5000);  // on time again
        pacer.Sync();
        EXPECT_EQ(pacer.Measure(), 5005);
        RI::Finalize();
    }
}

TEST(TargetSizes, ChainSizesAreRoundedUpToEvenNumbers) {
    const struct {
        std::uint32_t size, k, expected;
    } cases[] = {{1280, 1, 1280}, {720, 2, 360}, {1280, 16, 80}, {720, 16, 46}, {720, 32, 24},
                 {720, 64, 12},   {1280, 64, 20}, {1281, 1, 1282}, {1281, 2, 642}};
    // The quotient is rounded up first and then made even, so a fraction is never lost: 720 / 32 =
    // 22.5 becomes 23 and then 24, and 1281 / 2 = 640.5 becomes 641 and then 642. Cutting the
    // fraction would give 22 and 640.
    for (const auto& c : cases) EXPECT_EQ(G::TargetSize(c.size, c.k), c.expected) << c.size << "/" << c.k;
}

TEST_F(AppFixture, TargetGroupsFollowTheOptions) {
    Start();
    // The set itself outlives a settings change, but its textures do not. The checks after
    // RunFrame therefore read them through the set again instead of keeping texture pointers.
    G::RenderTaskSet* set = G::GetRenderTaskSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->chain[24], nullptr);
    EXPECT_EQ(set->chain[0]->width, 1280u);
    EXPECT_EQ(set->chain[19]->width, 80u);
    // The chain's sizes follow the TargetSize rule: 720 / 16 = 45 is made 46 here, and the entries
    // below use divisors 32 and 64.
    EXPECT_EQ(set->chain[19]->height, 46u);
    EXPECT_EQ(set->chain[21]->height, 24u);
    EXPECT_EQ(set->chain[24]->width, 20u);
    EXPECT_EQ(set->chain[24]->height, 12u);
    EXPECT_EQ(set->sceneDepth->format, 15u);
    EXPECT_EQ(set->shadow[0]->height, 2048u);
    // Shadowing "Advanced": released by the settings step, re-created in the same frame.
    Gm().shadowMapSize = 2048;
    Gm().renderWidth = 1281;
    RunFrame();
    ASSERT_NE(set->shadow[0], nullptr);
    EXPECT_EQ(set->shadow[0]->width, 2048u);
    // The shadow target is twice as high as the map size: 2048 gives 2048 x 4096.
    EXPECT_EQ(set->shadow[0]->height, 4096u);
    EXPECT_EQ(set->shadow[4]->width, 2048u);
    EXPECT_EQ(set->sceneColor->width, 1282u);
}

// The snapshot texture comes and goes with the render-size set, follows its size, and a capture
// point copies the composited scene into it pixel for pixel.
TEST_F(AppFixture, TheSnapshotTextureLivesWithTheRenderSetAndReceivesTheScene) {
    StartDrawing();
    G::RenderTaskSet* set = G::GetRenderTaskSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->snapshot, nullptr);
    EXPECT_EQ(RI::GetSpecialTexture(1), set->snapshot);
    EXPECT_EQ(set->snapshot->width, set->sceneColor->width);
    EXPECT_EQ(set->snapshot->height, set->sceneColor->height);
    EXPECT_EQ(set->snapshot->format, set->sceneColor->format);
    ASSERT_NE(set->snapshot->levelSurface, nullptr);

    // Fill the scene colour, then let the early capture point copy it.
    RI::SetColorTarget(0, set->sceneColor->levelSurface);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    RI::Clear(1, green, 1.0f, 0);
    RI::EndScene();
    // Takes the scene colour off the target slot before the capture uses it as the source of its
    // copy.
    RI::SetBackBufferAsTarget();
    Gm().drawEnabled = Gm().compositeEnabled = true;
    G::FadeSnapshot* capture = G::GetFadeSnapshot();
    ASSERT_NE(capture, nullptr);
    // The test filled the scene colour itself rather than through a drawn frame, so it also has to
    // say that the scene is composited before it calls the capture point.
    capture->MarkSceneComposited();
    capture->SetSnap1Target(set->snapshot->levelSurface);
    capture->Snap1();
    // A capture uses up its target, so every further capture needs a new SetSnap1Target.
    EXPECT_EQ(capture->snap1Target, nullptr);
    const std::uint32_t w = set->snapshot->width, h = set->snapshot->height;
    // ReadPixels fills a whole surface of 32-bit pixels, so both buffers must hold w * h of them.
    // The shot starts as zeros, and the non-zero check below keeps two empty images from passing
    // as equal.
    std::vector<std::uint32_t> scene(std::size_t(w) * h), shot(std::size_t(w) * h, 0u);
    set->sceneColor->levelSurface->ReadPixels(scene.data());
    set->snapshot->levelSurface->ReadPixels(shot.data());
    EXPECT_EQ(shot, scene);
    EXPECT_NE(shot[0], 0u);

    // A new render size remakes it; the old one is never lent out again, and a capture point
    // still holding its surface lets go of it.
    capture->SetSnap1Target(set->snapshot->levelSurface);
    capture->SetSnap2Target(set->snapshot->levelSurface);
    // Both capture points were given the surface just above, so this shows that releasing the set
    // clears the two of them and leaves no pointer to a destroyed surface.
    set->ReleaseRenderSet();
    EXPECT_EQ(capture->snap1Target, nullptr);
    EXPECT_EQ(capture->snap2Target, nullptr);
    EXPECT_EQ(RI::GetSpecialTexture(1), nullptr);
    Gm().renderWidth = 1281;
    RunFrame();
    ASSERT_NE(set->snapshot, nullptr);
    EXPECT_EQ(set->snapshot->width, 1282u);
    EXPECT_EQ(RI::GetSpecialTexture(1), set->snapshot);
    // Destroyed here rather than in TearDown so that the state afterwards can be checked. TearDown
    // then finds app null and leaves it alone.
    app->UnregisterTasks();
    app.reset();
    EXPECT_EQ(RI::GetSpecialTexture(1), nullptr);
}

TEST_F(AppFixture, TheDebugDrawingManagersLiveWithTheGraphicsManager) {
    namespace Util = Varn::Kiva::Engine::Dw::RenderInterface::Util;
    EXPECT_EQ(Util::Utility::Get(), nullptr);
    Start();
    ASSERT_NE(Util::Utility::Get(), nullptr);
    ASSERT_NE(Util::DebugText::DebugTextManager::Get(), nullptr);
    EXPECT_EQ(Util::DebugText::DebugTextManager::Get()->Capacity(), 2048u * 6);
    EXPECT_EQ(Util::DebugText::DebugTextManager::Get()->FontTexture(), nullptr);
    // The renderer's own resources, with "txb" package entries becoming its texture nodes.
    namespace R = Varn::Kiva::Engine::Dw::Renderer;
    ASSERT_NE(R::GetRendererResources(), nullptr);
    EXPECT_NE(R::GetRendererResources()->GetBlackTexture(), nullptr);
    // GetFactory takes the type by address, so the constant needs a variable to point at.
    const std::uint32_t txb = R::kTypeTxb;
    EXPECT_NE(Varn::Kiva::Engine::Dw::SceneGraph::Resource::GetResourceFactorySet()->GetFactory(&txb), nullptr);
    app->UnregisterTasks();
    app.reset();
    EXPECT_EQ(Util::Utility::Get(), nullptr);
    EXPECT_EQ(Util::DebugText::DebugTextManager::Get(), nullptr);
    EXPECT_EQ(R::GetRendererResources(), nullptr);
}

// The draw manager lends four screen-size colour targets (and a full-size frame copy) of the
// render-task set's chain: real device render targets, odd sides made even, none of them a
// work target of the screen filters, gone with the set and back when it is remade.
TEST_F(AppFixture, TheDrawManagerLendsFourScreenTargetsAndTheBackBufferSize) {
    namespace Draw = Fw::Draw;
    Start();
    Draw::FrameworkDrawManager* draw = Draw::GetFrameworkDrawManager();
    ASSERT_NE(draw, nullptr);
    G::RenderTaskSet* set = G::GetRenderTaskSet();
    ASSERT_NE(set, nullptr);
    // Valid kinds run from 1 to 4. The values on both sides of that range, and a negative one,
    // give null instead of reading outside the chain.
    for (std::int32_t kind : {-1, 0, 5}) EXPECT_EQ(draw->GetRenderTarget(kind), nullptr) << kind;

    Gm().screenWidth = 1281;
    Gm().screenHeight = 721;
    RunFrame();
    const struct {
        std::int32_t kind;
        // With a 1281 x 721 screen, kind 2 halves the sides: 640.5 and 360.5 round up to 641 and
        // 361, then to 642 and 362. Kinds 3 and 4 quarter them: 320.25 and 180.25 become 322 and
        // 182. They share a size but must still be two textures.
        std::uint32_t width, height;
    } cases[] = {{1, 1282, 722}, {2, 642, 362}, {3, 322, 182}, {4, 322, 182}};
    std::vector<RI::Texture*> lent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        RI::Texture* t = draw->GetRenderTarget(c.kind);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(t->format, 4u);
        EXPECT_NE(t->usage & RI::kUsageRenderTarget, 0u);
        ASSERT_NE(t->levelSurface, nullptr);
        EXPECT_NE(t->levelSurface->surface, nullptr);
        lent.push_back(t);
    }
    RI::Texture* copy = draw->GetSceneCopyTarget();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 1282u);
    EXPECT_EQ(copy->height, 722u);
    EXPECT_NE(copy, set->sceneCopy);
    lent.push_back(copy);
    std::vector<RI::Texture*> unique = lent;
    // Sorting puts equal pointers side by side, which std::unique needs in order to find a target
    // that was lent twice.
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "every target is its own";
    // The screen filters' work and glare targets are never lent out.
    for (std::uint32_t i = 0; i < G::RenderTaskSet::kChainCount; ++i)
        if (i < 6 || i > 10) {
            EXPECT_EQ(std::count(lent.begin(), lent.end(), set->chain[i]), 0) << i;
        }

    std::uint32_t bw = 0, bh = 0;
    ASSERT_TRUE(draw->GetBackBufferSize(&bw, &bh));
    EXPECT_EQ(bw, RI::GetBackBufferSurface()->desc.width);
    EXPECT_EQ(bh, RI::GetBackBufferSurface()->desc.height);
    EXPECT_GT(bw, 0u);

    // Released with the set, and lent again once the frame start remakes it.
    const std::uint32_t live = probe::liveResources();
    set->ReleaseChain();
    // The device count falls by exactly one resource for each chain entry, so nothing else still
    // holds one of them. Pointers lent earlier are stale from here on and have to be asked for
    // again.
    EXPECT_EQ(probe::liveResources(), live - G::RenderTaskSet::kChainCount);
    for (std::int32_t kind = 1; kind <= 4; ++kind) EXPECT_EQ(draw->GetRenderTarget(kind), nullptr);
    EXPECT_EQ(draw->GetSceneCopyTarget(), nullptr);
    RunFrame();
    ASSERT_NE(draw->GetRenderTarget(4), nullptr);
    EXPECT_EQ(draw->GetRenderTarget(4)->width, 322u);

    app->UnregisterTasks();
    app.reset();
    EXPECT_EQ(Draw::GetFrameworkDrawManager(), nullptr);
    EXPECT_EQ(G::GetRenderTaskSet(), nullptr);
    // Counted before TearDown finalizes the render interface, so destroying the application must
    // by itself have released every device resource.
    EXPECT_EQ(probe::liveResources(), 0u);
}

// State changes and presents do not count as drawing. Clears, fills and stretched copies do, since
// they change pixels without a draw call.
bool Draws(const std::vector<probe::Entry>& journal) {
    return std::any_of(journal.begin(), journal.end(), [](const probe::Entry& e) {
        return e.op == probe::Op::Clear || e.op == probe::Op::ColorFill || e.op == probe::Op::StretchRect ||
               e.op == probe::Op::DrawUser || e.op == probe::Op::Draw;
    });
}

TEST_F(AppFixture, WithDrawingDisabledNothingIsDrawn) {
    StartDrawing();
    Gm().sceneEnabled = Gm().compositeEnabled = true;
    Gm().grid.ResetFlags();
    // A frame with everything on runs first, so that work done once after the flags change does
    // not end up in the journal being checked.
    RunFrame();
    probe::clearJournal();
    Gm().drawEnabled = false;
    RunFrame();
    EXPECT_FALSE(Draws(probe::journal()));
    Gm().drawEnabled = true;
    // The same set-up draws again once the flag is back, which proves that the empty frame came
    // from drawEnabled and not from a scene with nothing in it.
    RunFrame();
    EXPECT_TRUE(Draws(probe::journal()));
}

// A lost device suspends the drawing rows; the update rows go on. (The measured pacer does not
// present, so the test presents as the pacer would.)
TEST_F(AppFixture, DrawingRowsWaitWhileTheDeviceIsLost) {
    app = NewTestApp({{Fw::DRAW_BEGIN + 1, 0}, {Fw::UPDATE_BEGIN + 1, 0}});
    app->Initialize();
    // Counts the probe runs of one frame in one band. The draw band lies below the update band, so
    // comparing the row with DRAW_END tells the two probes apart. The frame number is whatever
    // app->frame held when the probe ran, so it must be set before RunFrame.
    auto frameRuns = [&](std::int32_t frame, bool drawRow) {
        const std::vector<ProbeRun> runs = app->Runs();
        return std::count_if(runs.begin(), runs.end(), [&](const ProbeRun& r) {
            return r.frame == frame && (r.row <= Fw::DRAW_END) == drawRow;
        });
    };
    app->frame = 0;
    RunFrame();  // the first frame never draws
    app->frame = 1;
    RunFrame();
    EXPECT_EQ(frameRuns(1, true), 1);
    probe::loseDevice();
    // The loss is noticed at a present, not at the moment the device goes. Recovery below works
    // the same way: allowing the reset changes nothing until the next Present.
    RI::Present();
    EXPECT_TRUE(RI::IsDeviceLost());
    for (std::int32_t f = 2; f < 4; ++f) {
        app->frame = f;
        RunFrame();
        EXPECT_TRUE(RI::IsDeviceLost());
        EXPECT_EQ(frameRuns(f, true), 0) << "frame " << f;
        EXPECT_EQ(frameRuns(f, false), 1) << "frame " << f;
    }
    probe::allowReset();
    RI::Present();
    EXPECT_FALSE(RI::IsDeviceLost());
    app->frame = 4;
    RunFrame();
    EXPECT_FALSE(RI::IsDeviceLost());
    EXPECT_EQ(frameRuns(4, true), 1);
}

TEST_F(AppFixture, RenderIsScaledToFitTheOutputBehindBlackBars) {
    StartDrawing();
    G::GraphicsManager& g = Gm();
    // Without a window, full screen covers the 1280 x 720 that a failed monitor query gives.
    g.renderWidth = 1280;
    g.renderHeight = 640;
    g.fullScreen = true;
    g.compositeEnabled = true;
    // With the scene off, the white clear colour is the whole picture, so in the read-back white
    // means picture and black means bar.
    g.sceneEnabled = false;
    for (float& c : g.clearColor) c = 1.0f;  // the 2-D background: white
    g.ApplySettings();
    RI::Present();  // the new back-buffer size applies at a present
    RunFrame();
    EXPECT_EQ(g.outputWidth, 1280u);
    EXPECT_EQ(g.outputHeight, 720u);
    plat::gpu::Surface* back = RI::GetBackBufferSurface()->surface;
    plat::gpu::Surface* copy = nullptr;
    // The back buffer is read through a system-memory surface, and GetRenderTargetData needs that
    // surface to match it in size and format.
    ASSERT_EQ(RI::GetDevice()->CreateOffscreenPlainSurface(1280, 720, back->GetDesc().format, plat::gpu::Pool::SystemMem,
                                                           &copy),
              plat::gpu::Result::Ok);
    ASSERT_EQ(RI::GetDevice()->GetRenderTargetData(back, copy), plat::gpu::Result::Ok);
    // 640 rows of picture centred in 720: bars of 40 rows.
    for (std::uint32_t y : {0u, 39u, 680u, 719u}) EXPECT_EQ(copy->ReadPixel(640, y).r, 0.0f) << y;
    for (std::uint32_t y : {40u, 360u, 679u}) EXPECT_EQ(copy->ReadPixel(640, y).r, 1.0f) << y;
    copy->Release();
}

TEST(CrossFadeTiming, OneSecondAtTwoPeriodStepsEndsAfterThirtyUpdates) {
    G::CrossFade fade;
    fade.Start(300000);
    EXPECT_EQ(fade.alpha, 1.0f);
    std::int32_t step = 10010;
    // Fifteen steps are 150150 of 300000 ticks, which leaves an alpha of about 0.4995.
    for (int i = 0; i < 15; ++i) fade.UpdateCrossFade(&step);
    EXPECT_NEAR(fade.alpha, 0.5f, 0.002f);
    std::int32_t paused = 0;
    const float held = fade.alpha;
    // A step of zero, as in a paused game, must leave the alpha exactly as it was.
    fade.UpdateCrossFade(&paused);
    EXPECT_EQ(fade.alpha, held);
    // After 29 steps 290290 ticks have passed and about 0.03 is left. The 30th reaches 300300,
    // past the end, and the alpha stops at 0 instead of going negative.
    for (int i = 0; i < 14; ++i) fade.UpdateCrossFade(&step);
    EXPECT_GT(fade.alpha, 0.0f);
    fade.UpdateCrossFade(&step);
    EXPECT_EQ(fade.alpha, 0.0f);
    EXPECT_EQ(fade.finishing, 1);
    // A length of zero ends at once with alpha 0 rather than dividing by it, and still asks for
    // the capture.
    fade.Start(0);
    EXPECT_EQ(fade.alpha, 0.0f);
    EXPECT_EQ(fade.captureRequested, 1);
}

TEST(PlaneFadeTiming, ColourMovesToTheTargetAndStops) {
    G::PlaneFade fade;
    const float red[4] = {1, 0, 0, 1};
    fade.Start(red, 300000);
    EXPECT_EQ(fade.currentColor[3], 0.0f);  // from nothing only the alpha moves
    EXPECT_EQ(fade.currentColor[0], 1.0f);
    std::int32_t step = 150000;
    fade.UpdatePlaneFade(&step);
    EXPECT_FLOAT_EQ(fade.currentColor[3], 0.5f);
    // Two halves of 150000 ticks fill the 300000 exactly. The fade then sets finished and clears
    // active.
    fade.UpdatePlaneFade(&step);
    EXPECT_EQ(fade.currentColor[3], 1.0f);
    EXPECT_EQ(fade.finished, 1);
    EXPECT_EQ(fade.active, 0);
}

// The alpha-blend state (27) in force at the fade's full-screen triangle, or -1 without one.
int BlendAtFadeDraw(const std::vector<probe::Entry>& journal) {
    int blend = -1, atDraw = -1;
    for (const probe::Entry& e : journal) {
        if (e.op == probe::Op::SetRenderState && e.index == 27) blend = int(e.value);
        if (e.op == probe::Op::DrawUser && e.stride == 20 && e.vertices.size() == 60) atDraw = blend;
    }
    return atDraw;
}

TEST_F(AppFixture, PlaneFadeBlendsOnlyWhileTranslucent) {
    StartDrawing();
    Gm().compositeEnabled = true;
    G::PlaneFade* fade = G::GetPlaneFade();
    ASSERT_NE(fade, nullptr);
    probe::clearJournal();
    RunFrame();
    EXPECT_EQ(BlendAtFadeDraw(probe::journal()), -1);  // no colour: nothing drawn
    const float half[4] = {0, 0, 0, 0.5f};
    fade->SetColor(half);
    probe::clearJournal();
    RunFrame();
    EXPECT_EQ(BlendAtFadeDraw(probe::journal()), 1);
    // At alpha 1 the plane hides everything behind it, so the same triangle is drawn with blending
    // off.
    const float full[4] = {0, 0, 0, 1};
    fade->SetColor(full);
    probe::clearJournal();
    RunFrame();
    EXPECT_EQ(BlendAtFadeDraw(probe::journal()), 0);
}

TEST(CameraParameterProjection, OrthographicAndPerspective) {
    G::CameraParameter camera;
    camera.Initialize();
    EXPECT_EQ(camera.projection[0], 1.0f);
    camera.aspect = 16.0f / 9.0f;
    camera.orthographicWidth = 32.0f;
    camera.nearClip = 1.0f;
    camera.farClip = 101.0f;
    camera.UpdateProjection(1);
    // The scale is 2 / width = 2 / 32. The height is 32 / (16 / 9) = 18, which gives 2 / 18 for
    // the other axis.
    EXPECT_FLOAT_EQ(camera.projection[0], 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(camera.projection[5], 1.0f / 9.0f);  // half height 9
    // Depth: near maps to 0, far to 1 (row 2 stored in column 2 of the transposed record).
    auto depth = [&](float z) { return camera.projection[10] * z + camera.projection[14]; };
    EXPECT_NEAR(depth(-1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(depth(-101.0f), 1.0f, 1e-6f);
    // The angle is the vertical one: 90 degrees gives 1 / tan(45) = 1 whatever the aspect, and the
    // horizontal scale is that divided by the aspect of 2.
    camera.fieldOfView = 3.14159265f / 2;
    camera.aspect = 2.0f;
    camera.UpdateProjection(0);
    EXPECT_NEAR(camera.projection[5], 1.0f, 1e-6f);
    EXPECT_NEAR(camera.projection[0], 0.5f, 1e-6f);
}

TEST_F(PacerFixture, GridDrawsItsLinesArrowsAndCheckerCells) {
    RI::Initialize();
    RI::CreateDevice(0, 0);
    G::MayaGrid grid;
    // Called outside BeginScene on purpose: with no flag set the grid returns without touching the
    // device.
    grid.Draw();  // flags all clear after construction: nothing
    RI::BeginScene();
    probe::clearJournal();
    grid.Draw();
    EXPECT_TRUE(probe::journal().empty());
    grid.ResetFlags();
    grid.Draw();
    std::vector<probe::Entry> draws;
    for (const auto& e : probe::journal())
        if (e.op == probe::Op::DrawUser) draws.push_back(e);
    ASSERT_EQ(draws.size(), 2u);
    // 24 cells a side need 25 lines in each direction, 50 together, and two of those are the
    // centre lines.
    EXPECT_EQ(draws[0].value, 50u);  // 48 grey lines and the two black centre lines
    EXPECT_EQ(draws[0].stride, 36u);
    EXPECT_EQ(draws[1].value, 15u);  // three arrows of five lines
    grid.checker = 1;
    probe::clearJournal();
    grid.Draw();
    std::size_t cells = 0;
    // A cell is one draw of two primitives, which tells it from the line draws in the same
    // journal. 24 by 24 cells make 576 such draws.
    for (const auto& e : probe::journal())
        if (e.op == probe::Op::DrawUser && e.type == 4 && e.value == 2) ++cells;
    EXPECT_EQ(cells, 24u * 24u);
    RI::EndScene();
}

}  // namespace
}  // namespace fwtest
