// The shop picture set over the real load manager and a writer-made "shopmenu" package: one
// request however often asked, the build once the load is reported (not before), the parts
// found and copied, the set given back after the backdrop's closing, and the request dropped
// when the package is missing or the load is given up.
#include <app/common/gui/component/GuiMainShopBg.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>

#include <memory>

#include "../ShopPictureSets.h"

namespace vireo::gui::test {
namespace shopbginfo_test {

using HeldLoader = HeldShopLoader;

// Board 280 and part 283 are roots (parent -1), while 281 hangs under 280 at (10, 20). A lookup
// has to reach a nested part as well as both roots, and 283 can be copied without touching the
// board.
std::vector<std::uint8_t> pictureSet() {
    grw::Resource r;
    grw::Component board = guiNode(1, 280, -1);
    // The board needs an entrance and an exit: the tests expect action 1 to play on it while the
    // backdrop opens, and start action 3 on the backdrop to close it.
    board.actions = {grw::straightAction("in", 12, 0, 1, 6), grw::straightAction("out", 12, 1, 0, 6)};
    r.components.push_back(board);
    r.components.push_back(guiNode(1, 281, 280, 10, 20));
    r.components.push_back(guiNode(1, 283, -1));
    return grw::writeResource(r).bytes;
}

class ShopBgInfoTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        packages()["shopmenu"] = package({{"gr_shop", pictureSet()}});
        loads_ = GuiLoadManager::createInstance(&loader_);
    }
    void TearDown() override {
        // The load manager goes first, so it is gone before the package source and the package
        // bytes its loads read are cleared.
        GuiLoadManager::destroyInstance();
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        GuiScreenTest::TearDown();
    }
    // The load manager's frame, then the info's.
    void frame(ShopBgInfo& info, float ms = 16.0f) {
        // The manager must run before the info: a load that ends in this frame is then seen by the
        // info in the same frame. The first test relies on it, giving one frame between the loader
        // stopping and the info being ready.
        loads_->update();
        info.update(ms);
    }
    std::int32_t shopRequests() const { return loads_->listCount(kListA); }

    // While its `running` is true a load stays unfinished, which lets a test hold the request open
    // for as long as it needs. It also records how many loads were started and with which value.
    HeldLoader loader_;
    GuiLoadManager* loads_ = nullptr;
};

TEST_F(ShopBgInfoTest, OneRequestBuildsOnlyOnceTheLoadIsReported) {
    ShopBgInfo info;
    EXPECT_TRUE(info.isReady()) << "nothing asked";
    ASSERT_NE(info.getBackdrop(), nullptr);
    EXPECT_EQ(info.getFirstChild(), info.getBackdrop());
    info.requestBackground(21);
    GuiLoadRequest* request = info.getRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->type, kLoadShop);
    EXPECT_EQ(request->argument, 21);
    info.requestBackground(22);
    EXPECT_EQ(info.getRequest(), request) << "a second request asks nothing";
    EXPECT_EQ(shopRequests(), 1);
    // Five frames with the loader held show that waiting does not start the load again, and that
    // the value passed is the first one, 21, not the refused 22.
    for (int i = 0; i < 5; ++i) frame(info);
    EXPECT_EQ(loader_.loads, 1);
    EXPECT_EQ(loader_.lastValue, 21);
    EXPECT_FALSE(info.isReady()) << "still loading";
    EXPECT_EQ(info.getResource(), nullptr);
    EXPECT_EQ(info.findPart(280), nullptr);

    loader_.running = false;
    frame(info);
    ASSERT_TRUE(info.isReady());
    ASSERT_NE(info.getResource(), nullptr);
    GuiActionObject* board = info.findPart(280);
    ASSERT_NE(board, nullptr);
    EXPECT_NE(info.findPart(281), nullptr);
    EXPECT_NE(info.findPart(283), nullptr);
    EXPECT_EQ(info.findPart(999), nullptr);
    EXPECT_EQ(info.getBackdrop()->state, GuiMainShopBg::kOpening);
    EXPECT_TRUE(board->isActionPlaying(1)) << "the entrance plays";
    // The caller owns the copy, hence the unique_ptr; the original stays in the info's set.
    std::unique_ptr<GuiActionObject> copy(info.copyPart(283));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->partsId, 283);
    EXPECT_EQ(copy->getParent(), nullptr) << "a copy of its own";
    EXPECT_EQ(info.copyPart(999), nullptr);
}

TEST_F(ShopBgInfoTest, TheSetGoesBackAfterTheBackdropHasClosed) {
    ShopBgInfo info;
    loader_.running = false;
    info.requestBackground(28);
    // The loop stops at the frame that builds the set, so the backdrop is still in its opening
    // when the next loop starts.
    for (int i = 0; i < 3 && !info.getResource(); ++i) frame(info);
    ASSERT_NE(info.getResource(), nullptr);
    for (int i = 0; i < 30 && info.getBackdrop()->state == GuiMainShopBg::kOpening; ++i) frame(info, 1000.0f / 60.0f);
    EXPECT_EQ(info.getBackdrop()->state, GuiMainShopBg::kLooping);
    info.getBackdrop()->playAction(3);
    frame(info);
    EXPECT_NE(info.getRequest(), nullptr) << "held while the closing plays";
    for (int i = 0; i < 30 && info.getRequest(); ++i) frame(info, 1000.0f / 60.0f);
    EXPECT_EQ(info.getRequest(), nullptr);
    EXPECT_EQ(info.getResource(), nullptr);
    EXPECT_EQ(info.getBackdrop()->getFirstChild(), nullptr);
    EXPECT_EQ(info.getBackdrop()->state, GuiMainShopBg::kEmpty);
    EXPECT_TRUE(info.isReady());
    // The info has already let go of the request here, but the manager needs updates of its own to
    // unload it and take it off the list.
    for (int i = 0; i < 3; ++i) loads_->update();
    EXPECT_EQ(shopRequests(), 0) << "unloaded and freed";
}

TEST_F(ShopBgInfoTest, AMissingPackageOrAGivenUpLoadLeavesNoRequest) {
    struct Case {
        const char* name;
        bool package;
        bool givenUp;
    } cases[] = {{"no package", false, false}, {"given up", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.package) packages().erase("shopmenu");
        loader_.running = c.givenUp;
        ShopBgInfo info;
        info.requestBackground(30);
        // The state is set by hand to stand for a load given up. The loader is held in this case,
        // so the request cannot end by completing instead.
        if (c.givenUp) info.getRequest()->state = kLoadHeld;
        for (int i = 0; i < 3; ++i) frame(info);
        EXPECT_EQ(info.getRequest(), nullptr);
        EXPECT_EQ(info.getResource(), nullptr);
        EXPECT_TRUE(info.isReady()) << "nothing to wait for";
        EXPECT_EQ(info.getBackdrop()->getFirstChild(), nullptr);
        // Releasing the loader lets the manager finish with whatever it still holds before the
        // list is counted.
        loader_.running = false;
        for (int i = 0; i < 3; ++i) loads_->update();
        EXPECT_EQ(shopRequests(), 0);
    }
}

TEST_F(ShopBgInfoTest, DestroyingTheInfoGivesTheRequestBack) {
    loader_.running = false;
    {
        ShopBgInfo built;
        built.requestBackground(20);
        for (int i = 0; i < 3; ++i) frame(built);
        ASSERT_NE(built.getResource(), nullptr);
    }
    {
        // This info dies while its load is still running, so its destructor cannot simply unload.
        // The list empties after the loader is released and the manager has been updated.
        ShopBgInfo waiting;
        loader_.running = true;
        waiting.requestBackground(20);
    }
    loader_.running = false;
    for (int i = 0; i < 4; ++i) loads_->update();
    EXPECT_EQ(shopRequests(), 0);
}

}  // namespace shopbginfo_test
}  // namespace vireo::gui::test
