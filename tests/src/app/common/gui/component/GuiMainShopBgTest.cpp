// The shop backdrop over a writer-made background of two top-level frames with opening,
// looping and closing actions: the build from every root, the sequence of its states and
// the empty backdrop that plays nothing.
#include <app/common/gui/component/GuiMainShopBg.h>
#include <app/common/gui/load/GuiResourceProvider.h>

#include <memory>

#include "../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

grw::Action fade(const char* name, float from, float to, std::int32_t frames, std::uint32_t flags = 0) {
    return grw::straightAction(name, 12, from, to, frames, flags, std::uint32_t(frames));
}

class GuiMainShopBgTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        grw::Resource r;
        for (std::int32_t id : {10, 20}) {
            grw::Component c = guiNode(1, id, -1);
            // Opening 6 frames, a looping action of 12 frames (loop flag 1 when asked), closing 6.
            c.actions = {fade("in", 0, 1, 6), fade("loop", 1, 0.5f, 12, loopFlag_), fade("out", 1, 0, 6)};
            r.components.push_back(c);
            r.components.push_back(guiNode(1, id + 1, id));
        }
        bytes_ = grw::writeResource(r).bytes;
        provider_ = std::make_unique<GuiResourceProvider>(bytes_.data(), bytes_.size(), 0, "shop");
    }
    void TearDown() override {
        provider_.reset();
        GuiHeapTest::TearDown();
    }
    std::uint32_t loopFlag_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<GuiResourceProvider> provider_;
};

std::int32_t childCount(GuiActionObject& o) {
    std::int32_t n = 0;
    for (GuiActionObject* c = o.getFirstChild(); c; c = c->getNextSibling()) ++n;
    return n;
}

TEST_F(GuiMainShopBgTest, AnEmptyBackdropPlaysNothingAndBuildsOnce) {
    GuiMainShopBg bg;
    bg.playAction(1);
    EXPECT_EQ(bg.state, GuiMainShopBg::kEmpty);
    bg.build(provider_.get());
    ASSERT_EQ(childCount(bg), 2);
    EXPECT_EQ(bg.getFirstChild()->partsId, 10);
    EXPECT_EQ(bg.getFirstChild()->getNextSibling()->partsId, 20);
    EXPECT_EQ(bg.state, GuiMainShopBg::kBuilt);
    GuiActionObject* first = bg.getFirstChild();
    bg.playAction(1);
    bg.build(provider_.get());  // children already there: nothing
    EXPECT_EQ(bg.getFirstChild(), first);
    EXPECT_EQ(childCount(bg), 2);
    EXPECT_EQ(bg.state, GuiMainShopBg::kOpening);
    bg.clear();
    EXPECT_EQ(childCount(bg), 0);
    EXPECT_EQ(bg.state, GuiMainShopBg::kEmpty);
    bg.playAction(1);
    EXPECT_FALSE(bg.isAnyActionPlaying(0));
    EXPECT_EQ(bg.state, GuiMainShopBg::kEmpty);
}

TEST_F(GuiMainShopBgTest, OpeningLoopsAndClosingRests) {
    GuiMainShopBg bg;
    // The holder's open sequence.
    bg.build(provider_.get());
    bg.keepLoop = 0;
    bg.playAction(1);
    bg.update(0.0f);
    EXPECT_EQ(bg.state, GuiMainShopBg::kOpening);
    EXPECT_TRUE(bg.getFirstChild()->isActionPlaying(1));
    for (int i = 0; i < 8 && bg.state == GuiMainShopBg::kOpening; ++i) bg.update(1000.0f / 60.0f);
    EXPECT_EQ(bg.state, GuiMainShopBg::kLooping);
    EXPECT_FALSE(bg.getFirstChild()->isActionPlaying(1));
    EXPECT_TRUE(bg.getFirstChild()->isActionPlaying(2));
    bg.update(1000.0f / 60.0f);
    // Closing stops the opening and, with keepLoop 0, the loop; it rests once "out" has ended.
    bg.playAction(3);
    EXPECT_EQ(bg.state, GuiMainShopBg::kClosing);
    EXPECT_FALSE(bg.getFirstChild()->isActionPlaying(2));
    EXPECT_TRUE(bg.getFirstChild()->isActionPlaying(3));
    bg.update(1000.0f / 60.0f);
    EXPECT_EQ(bg.state, GuiMainShopBg::kClosing);
    for (int i = 0; i < 8 && bg.state == GuiMainShopBg::kClosing; ++i) bg.update(1000.0f / 60.0f);
    EXPECT_EQ(bg.state, GuiMainShopBg::kResting);
    bg.playAction(4);
    EXPECT_EQ(bg.state, GuiMainShopBg::kResting);
}

TEST_F(GuiMainShopBgTest, KeepingTheLoopLetsItRunThroughTheClosing) {
    GuiMainShopBg bg;
    bg.build(provider_.get());
    bg.playAction(1);
    for (int i = 0; i < 8 && bg.state == GuiMainShopBg::kOpening; ++i) bg.update(1000.0f / 60.0f);
    ASSERT_EQ(bg.state, GuiMainShopBg::kLooping);
    bg.keepLoop = 1;
    bg.playAction(3);
    EXPECT_TRUE(bg.getFirstChild()->isActionPlaying(2));
    // The unfinished loop keeps the backdrop closing after "out" (6 frames) has ended.
    for (int i = 0; i < 7; ++i) bg.update(1000.0f / 60.0f);
    EXPECT_EQ(bg.state, GuiMainShopBg::kClosing);
    for (int i = 0; i < 12 && bg.state == GuiMainShopBg::kClosing; ++i) bg.update(1000.0f / 60.0f);
    EXPECT_EQ(bg.state, GuiMainShopBg::kResting);
}

}  // namespace
}  // namespace vireo::gui::test
