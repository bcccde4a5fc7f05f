// The screen snapshots over a snapshot texture without a device: when each capture point is
// handed the texture's surface, when a capture becomes ready, locked and unavailable textures,
// and which snapshots the filters follow.
#include <app/common/gui/filter/GuiSnapManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <gtest/gtest.h>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace FwG = ::Varn::Kiva::Engine::Fw::Framework::Graphics;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using filter::GuiFilterSnapshot;
using filter::GuiSnapManager;

// Lends a bare texture and surface out as special texture 1, and keeps a FadeSnapshot whose two
// targets show when the manager hands the surface over. gtest builds a new fixture for each test,
// so no request carries over in snaps.
class GuiSnapManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        texture = new (Mem::MakeTag("Test.Snap.Texture")) RI::Texture();
        surface = new (Mem::MakeTag("Test.Snap.Surface")) RI::Surface();
        texture->levelSurface = surface;
        RI::SetSpecialTexture(1, texture);
        fade = new (Mem::MakeTag("Test.Snap.Fade")) FwG::FadeSnapshot();
        // The installed service is global, and a manager leaves another one in place, so a
        // leftover from an earlier test would keep snaps from installing itself.
        GuiFilterSnapshot::install(nullptr);
    }
    void TearDown() override {
        // An update with a texture present installs snaps, which dies with the fixture, so the
        // global pointer is dropped here.
        GuiFilterSnapshot::install(nullptr);
        delete fade;
        RI::SetSpecialTexture(1, nullptr);
        // Unlinked before the deletes, so the texture never points at a deleted surface.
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
    // Both counts are completed updates. In each row the capture is ready exactly one update after
    // its surface is registered.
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
        SCOPED_TRACE(testing::Message() << "sort id " << c.sortId << " wait " << c.wait);
        // The cases share one fade object, so a surface left by the previous row would pass for an
        // early registration.
        fade->SetSnap1Target(nullptr);
        fade->SetSnap2Target(nullptr);
        // A wait of -1 leaves the timing to the capture point, while 0 or more replaces it: 8 is
        // an early point, yet with wait 0 it registers inside this call.
        snaps.requestSnap(c.sortId, 0, 0, c.wait);
        EXPECT_TRUE(snaps.isRequested());
        EXPECT_EQ(c.late, snaps.isLateCapture());
        RI::Surface* const* point = c.late ? &fade->snap2Target : &fade->snap1Target;
        RI::Surface* const* other = c.late ? &fade->snap1Target : &fade->snap2Target;
        // The checks run before update(), so the index equals the updates already done. For {7,
        // 2}: null at 0 and 1, the surface at 2, ready at 3.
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

// The second argument of requestSnap is the lock. A locked request replaces an unlocked capture
// that is ready, but an unlocked request cannot replace it.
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
    // Becoming ready does not release the lock, so this request is ignored as well and the sort id
    // stays 7.
    snaps.requestSnap(12, 0, 0, -1);
    EXPECT_EQ(7, snaps.getSortId());
}

TEST_F(GuiSnapManagerTest, WithoutATextureRequestsNeverBecomeReady) {
    RI::SetSpecialTexture(1, nullptr);
    snaps.requestSnap(7, 0, 0, -1);
    // A late point would register within this call if there were a surface to hand over, so the
    // target must still be null right after it.
    snaps.requestSnap(12, 0, 0, -1);
    EXPECT_EQ(nullptr, fade->snap2Target);
    for (int i = 0; i < 5; ++i) snaps.update();
    EXPECT_TRUE(snaps.isRequested());
    EXPECT_FALSE(snaps.isReadyIdle());
    EXPECT_EQ(nullptr, snaps.getSnapTexture());
    // The filters keep to their own time rather than wait for it.
    EXPECT_EQ(nullptr, GuiFilterSnapshot::installed());
}

// The third argument of requestSnap asks for a loop. Ending the loop does not discard the capture,
// which is still ready after the next update; shutdown() is what withdraws the texture.
TEST_F(GuiSnapManagerTest, LoopKeepsTheCaptureReadyUntilEnded) {
    snaps.requestSnap(12, 0, 1, -1);
    snaps.update();
    ASSERT_TRUE(snaps.isReadyIdle());
    snaps.requestEndSnapLoop();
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
    // Seen through the filters' interface, the request follows the same timing: 12 is a late
    // point, so one update makes it ready.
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
    // With other installed by hand, snaps must neither replace it when a texture appears nor clear
    // it when the texture goes.
    GuiFilterSnapshot::install(&other);
    RI::SetSpecialTexture(1, texture);
    snaps.update();
    EXPECT_EQ(&other, GuiFilterSnapshot::installed());
    RI::SetSpecialTexture(1, nullptr);
    snaps.update();
    EXPECT_EQ(&other, GuiFilterSnapshot::installed());
}

// Kinds outside 1 to 4 are dropped on setting and read back as null. One texture fills all four
// slots, so its deletion has to clear each of them, not just the first match.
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
