// The render pages: the draw-layer table over counts of the test's, the holder table over a
// holder set of the test's, and the resolve marks over requests of the test's and over the
// engine as it stands (no renderer, effects engine or post-effect depth request).
#include "ViewerFixture.h"

#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug/LoadViewer/RenderViewers.h>
#include <app/common/effect/ScreenEnvHolderSet.h>

#include <cstdio>
#include <string>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
constexpr const char* kBlank = "\x81\x40";

class RenderViewerTest : public ViewerManagerTest {
protected:
    void TearDown() override {
        lv::testing::setLayerCountsReader(nullptr);
        lv::testing::setResolveReader(nullptr);
        ::vireo::effect::setScreenEnvHolderSet(nullptr);
        ViewerManagerTest::TearDown();
    }
    std::vector<Line> Show(ViewerKind kind) {
        manager_->setViewerEnabled(kind, true);
        probe::clearJournal();
        manager_->update();
        manager_->draw();
        return Lines();
    }
};

TEST_F(RenderViewerTest, TheLayerTableShowsEachLayersCountsInItsColumns) {
    lv::testing::setLayerCountsReader([](std::int32_t layer) {
        return lv::DrawLayerCounts{std::uint32_t(10 + layer), std::uint32_t(20 + layer), std::uint32_t(30 + layer),
                                   std::uint32_t(1000 + layer), std::uint32_t(layer)};
    });
    const std::vector<Line> lines = Show(ViewerKind::DrawLayerList);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "  Layer                   VisibleObject  DrawShadowTag DrawDepthTag DrawTag Occlusion");
    for (int i = 0; i < 4; ++i) {
        char text[256];
        std::snprintf(text, sizeof text, "  %-32s %4d           %4d         %4d    %4d      %4d",
                      lv::DrawLayerList::layerName(i), 1000 + i, 30 + i, 20 + i, 10 + i, i);
        EXPECT_EQ(lines[i + 1].text, Canon(text)) << i;
        EXPECT_EQ(lines[i + 1].y, 16 + 14 + 12 * i);
    }
    // The post-effect layer's name is 24 bytes of Shift_JIS: whole under the cut.
    EXPECT_EQ(std::strlen(lv::DrawLayerList::layerName(2)), 24u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::DrawLayerList)->getWidth(), 532u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::DrawLayerList)->getHeight(), 64u);
}

TEST_F(RenderViewerTest, WithoutTheFrameworkTheLayerCountsAreZero) {
    const std::vector<Line> lines = Show(ViewerKind::DrawLayerList);
    ASSERT_EQ(lines.size(), 5u);
    char text[256];
    std::snprintf(text, sizeof text, "  %-32s %4d           %4d         %4d    %4d      %4d", lv::DrawLayerList::layerName(0),
                  0, 0, 0, 0, 0);
    EXPECT_EQ(lines[1].text, Canon(text));
}

TEST_F(RenderViewerTest, HoldersShowOnOffOrNoSayPerEffect) {
    using Set = ::vireo::effect::ScreenEnvHolderSet;
    Set set;
    const std::uint8_t on = 1, off = 0;
    for (std::int32_t e = 0; e < Set::kEffectCount; ++e) {
        set.holders[Set::kDebug].effects[e] = &on;
        set.holders[Set::kLayout].effects[e] = &off;
    }
    set.holders[Set::kGui].effects[Set::kShadow] = &off;
    set.holders[Set::kEffects].effects[Set::kGlare] = &on;
    set.holders[Set::kDebug].effects[Set::kGlare] = nullptr;  // no say over glare
    set.holders[0].effects[Set::kShadow] = &on;                // not a shown holder
    ::vireo::effect::setScreenEnvHolderSet(&set);
    const std::vector<Line> lines = Show(ViewerKind::ScreenEnvHolderList);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0].text, "                           DBG GUI VFX CUT APL LAY");
    auto row = [](const char* label, const char* m0, const char* m1, const char* m2, const char* m3, const char* m4,
                  const char* m5) {
        char text[96];
        std::snprintf(text, sizeof text, "%-27s %s  %s  %s  %s  %s  %s", label, m0, m1, m2, m3, m4, m5);
        return Canon(text);
    };
    EXPECT_EQ(lines[1].text, row("Shadow", lv::kMarkYes, lv::kMarkNo, kBlank, kBlank, kBlank, lv::kMarkNo));
    EXPECT_EQ(lines[10].text, row("Glare", kBlank, kBlank, lv::kMarkYes, kBlank, kBlank, lv::kMarkNo));
    EXPECT_EQ(lines[13].text, row("ColorCorrectionLookUpTable", lv::kMarkYes, kBlank, kBlank, kBlank, kBlank, lv::kMarkNo));
    for (int k = 0; k < 14; ++k) EXPECT_EQ(lines[k].y, 16 + 2 + 12 * k);
    EXPECT_EQ(manager_->getViewer(ViewerKind::ScreenEnvHolderList)->getWidth(), 304u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::ScreenEnvHolderList)->getHeight(), 172u);
    // Without a set no holder has a say.
    ::vireo::effect::setScreenEnvHolderSet(nullptr);
    manager_->update();
    EXPECT_STREQ(static_cast<lv::ScreenEnvHolderList*>(manager_->getViewer(ViewerKind::ScreenEnvHolderList))->line(10),
                 row("Glare", kBlank, kBlank, kBlank, kBlank, kBlank, kBlank).c_str());
}

TEST_F(RenderViewerTest, ResolveMarksFollowTheRequests) {
    const std::string blanks[] = {"           Color Depth", Canon(std::string("Renderer    ") + kBlank + "    " + kBlank + "  "),
                                  Canon(std::string("Effect      ") + kBlank + "    " + kBlank + "  "),
                                  Canon(std::string("PostEffect  ") + kBlank + "    " + kBlank + "  ")};
    // The engine as it stands: nothing asks for a copy.
    std::vector<Line> lines = Show(ViewerKind::IntermediateResolveList);
    ASSERT_EQ(lines.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[k].text, blanks[k]) << k;
    EXPECT_EQ(manager_->getViewer(ViewerKind::IntermediateResolveList)->getWidth(), 142u);
    EXPECT_EQ(manager_->getViewer(ViewerKind::IntermediateResolveList)->getHeight(), 52u);
    lv::testing::setResolveReader([] { return lv::ResolveRequests{2, 0, 0, 1, true}; });
    manager_->update();
    probe::clearJournal();
    manager_->draw();
    lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, Canon(std::string("Renderer    ") + lv::kMarkYes + "    " + kBlank + "  "));
    EXPECT_EQ(lines[2].text, Canon(std::string("Effect      ") + kBlank + "    " + lv::kMarkYes + "  "));
    EXPECT_EQ(lines[3].text, Canon(std::string("PostEffect  ") + kBlank + "    " + lv::kMarkYes + "  "));
}

}  // namespace
}  // namespace viewer_test
