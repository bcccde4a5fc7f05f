// The simple bind info: binder first, the scene's finder otherwise, null nodes keeping
// their index.
#include <Kiva/Engine/Lay/Default/Misc/Resource/LayToolSimpleFindResourceBindInfo.h>
#include <gtest/gtest.h>

#include "LayToolDoubles.h"

namespace {

using namespace tooltest;
using Varn::Kiva::Engine::Lay::Default::Misc::Resource::LayToolSimpleFindResourceBindInfo;

class SimpleBindInfoTest : public ToolFixture {
protected:
    void TearDown() override {
        // The member info is destroyed only after TearDown has returned, so its list must give up
        // its storage here, ahead of the base class's own teardown.
        info.Resources.Reset();
        ToolFixture::TearDown();
    }
    LayToolSimpleFindResourceBindInfo info;
};

TEST_F(SimpleBindInfoTest, ANullIdOrAMissingLayoutFailsAndLeavesTheList) {
    ToolLayout* layout = NewLayout();
    info.LayoutId = layout->GetLayoutId();
    EXPECT_EQ(info.FindResource(nullptr, 1, 0), -1);
    EXPECT_EQ(info.GetBoundNodeCount(), 0u);
    // No layout carries this id, so a good name fails as well. The empty lookup list below shows
    // that both refusals come before the finder is asked.
    info.LayoutId = 99;
    EXPECT_EQ(info.FindResource("found", 1, 0), -1);
    EXPECT_EQ(info.GetBoundNodeCount(), 0u);
    EXPECT_TRUE(scene.lookups.empty());
}

TEST_F(SimpleBindInfoTest, ANodeNotFoundKeepsItsIndexAsNull) {
    ToolLayout* layout = NewLayout();
    info.LayoutId = layout->GetLayoutId();
    EXPECT_EQ(info.FindResource("found", 0x11, 5), 0);
    // A node that is not found still takes the next index, here 1, so the one after it gets 2 and
    // callers can use the returned number as a fixed position.
    EXPECT_EQ(info.FindResource("missing", 0x22, 5), 1);
    EXPECT_EQ(info.FindResource("found2", 0x33, 5), 2);
    ASSERT_EQ(info.GetBoundNodeCount(), 3u);
    EXPECT_NE(info.GetBoundNode(0), nullptr);
    EXPECT_EQ(info.GetBoundNode(1), nullptr);
    EXPECT_NE(info.GetBoundNodeAt(2), nullptr);
    EXPECT_EQ(info.GetBoundNode(2), info.GetBoundNodeAt(2));
    EXPECT_EQ(info.GetBoundNode(3), nullptr) << "past the end";
    EXPECT_EQ(scene.lookups, (std::vector<Lookup>{{"found", 0x11, 5}, {"missing", 0x22, 5}, {"found2", 0x33, 5}}))
        << "no binder: the scene's finder, with the owner";
    // A null added directly counts as an entry too: three are present, so it gets index 3.
    EXPECT_EQ(info.AddResource(nullptr), 3);
    EXPECT_TRUE(info.IsUsable());
}

TEST_F(SimpleBindInfoTest, ALongIdIsLookedUpByItsLast15Characters) {
    info.LayoutId = NewLayout()->GetLayoutId();
    // 20 characters, so the first five, "abcde", are dropped and the lookup starts at "found".
    EXPECT_EQ(info.FindResource("abcdefoundKLMNOPQRST", 1, 0), 0);
    ASSERT_EQ(scene.lookups.size(), 1u);
    EXPECT_EQ(scene.lookups[0].name, "foundKLMNOPQRST");
    EXPECT_NE(info.GetBoundNode(0), nullptr);
}

TEST_F(SimpleBindInfoTest, ClearingKeepsTheStorageAndRestartsAtIndexZero) {
    info.LayoutId = NewLayout()->GetLayoutId();
    // Five entries make the list allocate; the capacity is read before clearing to show that
    // clearing drops the entries but not the memory.
    for (int i = 0; i < 5; ++i) info.FindResource("found", 1, 0);
    const std::size_t capacity = info.Resources.GetCapacity();
    info.ClearResources();
    EXPECT_EQ(info.GetBoundNodeCount(), 0u);
    EXPECT_EQ(info.Resources.GetCapacity(), capacity);
    EXPECT_EQ(info.FindResource("found", 1, 0), 0);
}

TEST_F(SimpleBindInfoTest, ALayoutWithABinderNeverAsksTheScene) {
    RecordingBinder binder;
    ToolLayout* layout = NewLayout();
    layout->toolBinder = &binder;
    info.LayoutId = layout->GetLayoutId();
    EXPECT_EQ(info.FindResource("found", 0x44, 3), 0);
    EXPECT_EQ(info.FindResource("none", 0x45, 3), 1);
    // The third value is 0 although 3 was passed: the binder's lookups do not carry the owner,
    // while those of the scene's finder do.
    EXPECT_EQ(binder.lookups, (std::vector<Lookup>{{"found", 0x44, 0}, {"none", 0x45, 0}}));
    EXPECT_TRUE(scene.lookups.empty());
    EXPECT_EQ(info.GetBoundNode(0), FakeNode(1));
    EXPECT_EQ(info.GetBoundNode(1), nullptr);
}

TEST_F(SimpleBindInfoTest, ASceneWithoutFinderFindsNothingButKeepsTheIndex) {
    scene.withFinder = false;
    info.LayoutId = NewLayout()->GetLayoutId();
    // Index 0 means that an entry was made, not that a node was found. The return value -1 is kept
    // for requests refused outright, so callers must look at the node.
    EXPECT_EQ(info.FindResource("found", 1, 0), 0);
    EXPECT_EQ(info.GetBoundNode(0), nullptr);
}

TEST_F(SimpleBindInfoTest, TheUserWordHoldsAPointer) {
    int instance = 0;
    const auto word = reinterpret_cast<std::uintptr_t>(&instance);
    info.SetUserData(word);
    EXPECT_EQ(info.GetUserData(), word);
    // A narrower field would cut the address on a 64-bit platform.
    static_assert(sizeof(info.UserData) == sizeof(void*));
}

}  // namespace
