// The screen snapshots over a snapshot texture without a device: when each capture point is
// handed the texture's surface, when a capture becomes ready, locked and unavailable textures,
// and which snapshots the filters follow.
#include <app/common/gui/filter/GuiSnapManager.h>

#include <app/common/gui/render/GuiTextureManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <plat/gpu/Testing.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace FwG = ::Varn::Kiva::Engine::Fw::Framework::Graphics;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using filter::GuiFilterSnapshot;
using filter::GuiSnapManager;

class GuiSnapManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        texture = new (Mem::MakeTag("Test.Snap.Texture")) RI::Texture();
        surface = new (Mem::MakeTag("Test.Snap.Surface")) RI::Surface();
        texture->levelSurface = surface;
        RI::SetSpecialTexture(1, texture);
        fade = new (Mem::MakeTag("Test.Snap.Fade")) FwG::FadeSnapshot();
        GuiFilterSnapshot::install(nullptr);
    }
    void TearDown() override {
        GuiFilterSnapshot::install(nullptr);
        delete fade;
        RI::SetSpecialTexture(1, nullptr);
        texture->levelSurface = nullptr;
        delete surface;
        delete texture;
    }

    RI::Texture* texture = nullptr;
    RI::Surface* surface = nullptr;
    FwG::FadeSnapshot* fade = nullptr;
    GuiSnapManager snaps;
};

TEST_F(GuiSnapManagerTest, EachCapturePointIsHandedTheSurfaceAndReadyOnTime) {
    struct Case {
        std::int32_t sortId, wait;
        bool late;
        std::int32_t updatesBeforeRegistered, updatesBeforeReady;
    };
    // Early points register in the first update and are ready in the second; late points
    // register at once and are ready after the first; an explicit wait counts updates.
    const Case cases[] = {
        {7, -1, false, 1, 2}, {3, -1, false, 1, 2}, {9, -1, false, 1, 2}, {12, -1, true, 0, 1},
        {10, -1, true, 0, 1}, {11, -1, true, 0, 1}, {8, 0, false, 0, 1},  {7, 2, false, 2, 3},
        {12, 1, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sort id " << c.sortId << " wait " << c.wait);
        fade->SetSnap1Target(nullptr);
        fade->SetSnap2Target(nullptr);
        snaps.requestSnap(c.sortId, 0, 0, c.wait);
        EXPECT_TRUE(snaps.isRequested());
        EXPECT_EQ(c.late, snaps.isLateCapture());
        RI::Surface* const* point = c.late ? &fade->snap2Target : &fade->snap1Target;
        RI::Surface* const* other = c.late ? &fade->snap1Target : &fade->snap2Target;
        for (std::int32_t update = 0; update <= c.updatesBeforeReady; ++update) {
            EXPECT_EQ(update >= c.updatesBeforeRegistered ? surface : nullptr, *point) << "update " << update;
            EXPECT_EQ(nullptr, *other);
            const bool ready = update >= c.updatesBeforeReady;
            EXPECT_EQ(ready, snaps.isReadyIdle()) << "update " << update;
            EXPECT_EQ(ready ? texture : nullptr, snaps.getSnapTexture());
            snaps.update();
        }
    }
}

TEST_F(GuiSnapManagerTest, LockedRequestBlocksLaterOnesAndReadyStaysUntilTheNext) {
    snaps.requestSnap(12, 0, 0, -1);
    snaps.update();
    ASSERT_TRUE(snaps.isReadyIdle());
    for (int i = 0; i < 3; ++i) snaps.update();
    EXPECT_TRUE(snaps.isReadyIdle());  // nothing new asked: the capture stays
    snaps.requestSnap(7, 1, 0, -1);
    EXPECT_FALSE(snaps.hasCapture());
    snaps.requestSnap(12, 0, 0, -1);  // ignored under the lock
    EXPECT_EQ(7, snaps.getSortId());
    EXPECT_FALSE(snaps.isLateCapture());
    snaps.update();
    snaps.update();
    EXPECT_TRUE(snaps.isReadyIdle());
    snaps.requestSnap(12, 0, 0, -1);
    EXPECT_EQ(7, snaps.getSortId());
}

TEST_F(GuiSnapManagerTest, WithoutATextureRequestsNeverBecomeReady) {
    RI::SetSpecialTexture(1, nullptr);
    snaps.requestSnap(7, 0, 0, -1);
    snaps.requestSnap(12, 0, 0, -1);
    EXPECT_EQ(nullptr, fade->snap2Target);
    for (int i = 0; i < 5; ++i) snaps.update();
    EXPECT_TRUE(snaps.isRequested());
    EXPECT_FALSE(snaps.isReadyIdle());
    EXPECT_EQ(nullptr, snaps.getSnapTexture());
    // The filters keep to their own time rather than wait for it.
    EXPECT_EQ(nullptr, GuiFilterSnapshot::installed());
}

TEST_F(GuiSnapManagerTest, LoopKeepsTheCaptureReadyUntilEnded) {
    snaps.requestSnap(12, 0, 1, -1);
    snaps.update();
    ASSERT_TRUE(snaps.isReadyIdle());
    {
        // The debug print reaches its sinks only while the log switch is set.
        vireo::initDebugLog();
        const bool logging = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        plat::os::testing::DebugOutputCapture capture;
        snaps.requestEndSnapLoop();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logging);
        EXPECT_NE(capture.Text().find("[guifilter]RequestEndSnapLoop\n"), std::string::npos) << capture.Text();
    }
    snaps.update();
    EXPECT_TRUE(snaps.isReadyIdle());
    snaps.shutdown();
    snaps.update();
    EXPECT_FALSE(snaps.isEnabled());
    EXPECT_EQ(nullptr, snaps.getSnapTexture());  // given back: not lent out any more
}

TEST_F(GuiSnapManagerTest, FiltersFollowTheManagerOnlyWhileItHoldsATexture) {
    snaps.update();
    EXPECT_EQ(&snaps, GuiFilterSnapshot::installed());
    GuiFilterSnapshot& view = snaps;
    view.request(12, false);
    EXPECT_TRUE(view.isWaiting());
    EXPECT_FALSE(view.isReady());
    snaps.update();
    EXPECT_TRUE(view.isReady());
    view.draw(0.0f);  // nothing at zero intensity
    RI::SetSpecialTexture(1, nullptr);
    snaps.update();
    EXPECT_EQ(nullptr, GuiFilterSnapshot::installed());

    // Another installed snapshot service is left alone.
    GuiSnapManager other;
    GuiFilterSnapshot::install(&other);
    RI::SetSpecialTexture(1, texture);
    snaps.update();
    EXPECT_EQ(&other, GuiFilterSnapshot::installed());
    RI::SetSpecialTexture(1, nullptr);
    snaps.update();
    EXPECT_EQ(&other, GuiFilterSnapshot::installed());
}

TEST(GuiSpecialTextures, KindsOneToFourOnlyAndAGoneTextureIsNeverLent) {
    auto* texture = new (Mem::MakeTag("Test.Snap.Texture")) RI::Texture();
    for (std::uint32_t kind : {0u, 5u, 100u}) {
        RI::SetSpecialTexture(kind, texture);
        EXPECT_EQ(nullptr, RI::GetSpecialTexture(kind)) << kind;
    }
    for (std::uint32_t kind = 1; kind <= 4; ++kind) {
        RI::SetSpecialTexture(kind, texture);
        EXPECT_EQ(texture, RI::GetSpecialTexture(kind));
    }
    delete texture;
    for (std::uint32_t kind = 1; kind <= 4; ++kind) EXPECT_EQ(nullptr, RI::GetSpecialTexture(kind)) << kind;
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

// On the stand-in device: the capture drawn back cross-fades with the target by its intensity,
// and the "#backup" restore copies that texture over the capture once it is asked for.
class GuiSnapDrawTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSize = 8;
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        Res::DestroyResourceFactorySet();
        resources = new (Mem::MakeTag("Test.Snap.Renderer")) R::RendererResources();
        snapshot = RI::CreateTexture2D(kSize, kSize, 1, RI::kUsageRenderTarget, 4);
        target = RI::CreateTexture2D(kSize, kSize, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(snapshot, nullptr);
        ASSERT_NE(target, nullptr);
        RI::SetSpecialTexture(1, snapshot);
        GuiFilterSnapshot::install(nullptr);
    }
    void TearDown() override {
        GuiFilterSnapshot::install(nullptr);
        GuiTextureManager::destroyInstance();
        RI::DestroyTexture(snapshot);
        RI::DestroyTexture(target);
        delete resources;
        Res::DestroyResourceFactorySet();
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    static void fill(RI::Texture* texture, float r, float g, float b) {
        RI::SetColorTarget(0, texture->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        const float color[4] = {r, g, b, 1.0f};
        RI::Clear(1, color, 1.0f, 0);
        RI::EndScene();
    }
    static std::uint32_t centre(RI::Texture* texture) {
        std::vector<std::uint32_t> pixels(kSize * kSize);
        texture->levelSurface->ReadPixels(pixels.data());
        return pixels[kSize * (kSize / 2) + kSize / 2];
    }
    static int channel(std::uint32_t pixel, int shift) { return int(pixel >> shift & 0xFF); }
    void makeReady() {
        snaps.requestSnap(12, 0, 0, -1);
        snaps.update();
        ASSERT_TRUE(snaps.isReadyIdle());
    }
    bool drewSomething() const {
        for (const auto& e : plat::gpu::testing::journal())
            if (e.op == plat::gpu::testing::Op::DrawUser) return true;
        return false;
    }

    R::RendererResources* resources = nullptr;
    RI::Texture* snapshot = nullptr;
    RI::Texture* target = nullptr;
    GuiSnapManager snaps;
};

TEST_F(GuiSnapDrawTest, TheCaptureIsCrossFadedOverTheTargetByItsIntensity) {
    fill(snapshot, 0.0f, 1.0f, 0.0f);
    fill(target, 1.0f, 0.0f, 0.0f);
    plat::gpu::testing::clearJournal();
    snaps.drawSnap(1.0f);  // not ready yet
    EXPECT_FALSE(drewSomething());
    makeReady();
    const struct {
        float intensity;
        bool draws;
        int green;  // of 255, on red
    } cases[] = {{0.0f, false, 0}, {-1.0f, false, 0}, {1.0f, true, 255}, {0.5f, true, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intensity);
        fill(target, 1.0f, 0.0f, 0.0f);
        plat::gpu::testing::clearJournal();
        RI::SetColorTarget(0, target->levelSurface);
        RI::BeginScene();
        snaps.drawSnap(c.intensity);
        RI::EndScene();
        EXPECT_EQ(drewSomething(), c.draws);
        const std::uint32_t pixel = centre(target);
        // Pixels read back as A8R8G8B8.
        EXPECT_NEAR(channel(pixel, 8), c.green, 2);
        EXPECT_NEAR(channel(pixel, 16), 255 - c.green, 2);
    }
    // A texture that left its slot since the last update (the render set remade its targets)
    // is neither handed out nor drawn from.
    RI::SetSpecialTexture(1, nullptr);
    EXPECT_EQ(snaps.getSnapTexture(), nullptr);
    plat::gpu::testing::clearJournal();
    snaps.drawSnap(1.0f);
    EXPECT_FALSE(drewSomething());
    RI::SetSpecialTexture(1, snapshot);
    // Without the renderer's screen programs nothing is drawn (no flat veil over the screen).
    delete resources;
    resources = nullptr;
    fill(target, 1.0f, 0.0f, 0.0f);
    plat::gpu::testing::clearJournal();
    RI::SetColorTarget(0, target->levelSurface);
    RI::BeginScene();
    snaps.drawSnap(1.0f);
    RI::EndScene();
    EXPECT_FALSE(drewSomething());
    EXPECT_EQ(channel(centre(target), 16), 255);
}

TEST_F(GuiSnapDrawTest, TheBackupRestoreCopiesOverTheCaptureOnceWhenAskedAndReady) {
    fill(snapshot, 0.0f, 1.0f, 0.0f);
    GuiTextureManager* textures = GuiTextureManager::createInstance();
    ASSERT_NE(textures, nullptr);
    // Asked with no "#backup" record: nothing is drawn and the request is used up.
    makeReady();
    GuiSnapManager::requestBackupRestore();
    plat::gpu::testing::clearJournal();
    snaps.drawTask();
    EXPECT_FALSE(drewSomething());

    textures->createTextures("face", nullptr, 0, nullptr);
    GuiTextureManager::TextureInfo* info = textures->getTexture("face");
    ASSERT_NE(info, nullptr);
    RI::DestroyTexture(info->textureB);
    info->textureB = RI::CreateTexture2D(kSize, kSize, 1, RI::kUsageRenderTarget, 4);
    ASSERT_NE(info->textureB, nullptr);
    fill(info->textureB, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(textures->renameTexture("face", "face", "#backup"));

    snaps.drawTask();  // not asked
    EXPECT_EQ(channel(centre(snapshot), 8), 255);
    // Asked while a new capture is pending: the request is dropped.
    snaps.requestSnap(7, 0, 0, -1);
    GuiSnapManager::requestBackupRestore();
    snaps.drawTask();
    EXPECT_EQ(channel(centre(snapshot), 8), 255);
    snaps.update();
    snaps.update();
    ASSERT_TRUE(snaps.isReadyIdle());
    GuiSnapManager::requestBackupRestore();
    snaps.drawTask();
    const std::uint32_t pixel = centre(snapshot);
    EXPECT_EQ(channel(pixel, 0), 255);
    EXPECT_EQ(channel(pixel, 8), 0);
    // Used up: a later draw task leaves the capture alone.
    fill(snapshot, 0.0f, 1.0f, 0.0f);
    snaps.drawTask();
    EXPECT_EQ(channel(centre(snapshot), 8), 255);
}

}  // namespace
}  // namespace vireo::gui::test
