// The field's received notices over GUI doubles: the order of the pending bits, the items
// without a record or shown just before, the display time, the screen's removal and the gap,
// the pairs cleared together, and the hold while the GUI's notices are switched off; an item
// the party gains reaches the GUI through the field root's frame.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/MessageManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace {

struct NoticeGui {
    bool shown = true;
    std::vector<std::string> calls;
    std::int32_t removals = 0;
};
NoticeGui* gGui = nullptr;

api::FieldHostHooks noticeHooks(api::FieldHostHooks hooks) {
    hooks.receivedNoticesShown = [] { return gGui->shown; };
    // "it_none" has no record; "it_key" is of type 3.
    hooks.itemNoticeType = [](const FixedName& item) -> std::int32_t {
        if (item == FixedName::fromText("it_none")) return -1;
        return item == FixedName::fromText("it_key") ? 3 : 0;
    };
    hooks.showItemReceiveMessage = [](std::int32_t type, const FixedName& item, std::int32_t ms) {
        gGui->calls.push_back("item " + std::to_string(type) + " " + item.c_str() + " " + std::to_string(ms));
    };
    hooks.showReceiveMessage = [](std::int32_t kind, std::int32_t ms) {
        gGui->calls.push_back("kind " + std::to_string(kind) + " " + std::to_string(ms));
    };
    hooks.destroyReceiveMessage = [] { ++gGui->removals; };
    hooks.noticeTime = [](const char* key, std::int32_t fallback) {
        return std::string(key) == "fld_mmsg_dispt2" ? 2000 : fallback;
    };
    return hooks;
}

class FieldReceivedNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gGui = &gui_;
        saved_ = api::fieldHostHooks();
        api::setFieldHostHooks(noticeHooks(api::FieldHostHooks{}));
    }
    void TearDown() override {
        api::setFieldHostHooks(saved_);
        gGui = nullptr;
    }
    // Runs the notices on to time ms in steps of 100 ms.
    void runTo(std::int64_t ms) {
        for (; now_ <= ms; now_ += 100) notices_.update(now_);
    }
    NoticeGui gui_;
    api::FieldHostHooks saved_;
    ReceivedNotices notices_;
    std::int64_t now_ = 0;
};

TEST_F(FieldReceivedNoticesTest, PendingBitsShowOneAtATimeInTheirOrder) {
    for (std::int32_t bit : {0, 1, 6, 7, 9, 12}) notices_.setPending(bit);
    ASSERT_TRUE(notices_.addItem(FixedName::fromText("it_potion")));  // bit 2
    // 2, then 1 (kind 0), 0 (kind 1), 6, 12 (kind 13), 7, 9: 8 and 13 go with 7 and 12.
    runTo(60000);
    const std::vector<std::string> expected = {"item 0 it_potion 2000", "kind 0 3000", "kind 1 3000", "kind 7 3000",
                                               "kind 13 3000", "kind 8 3000", "kind 10 3000"};
    EXPECT_EQ(gui_.calls, expected);
    EXPECT_EQ(gui_.removals, 7);
    EXPECT_EQ(notices_.pending(), 0u);
    EXPECT_EQ(notices_.lastItem(), FixedName{}) << "nothing left: the last item is forgotten";
}

TEST_F(FieldReceivedNoticesTest, ANoticeRunsItsTimeThenTheGapBeforeTheNext) {
    notices_.setPending(6);
    notices_.setPending(9);
    notices_.update(0);
    ASSERT_EQ(gui_.calls.size(), 1u);
    notices_.update(2999);
    EXPECT_EQ(gui_.removals, 0);
    notices_.update(3000);
    EXPECT_EQ(gui_.removals, 1) << "the screen goes once its time has passed";
    notices_.update(3799);
    EXPECT_EQ(notices_.current(), 6) << "the gap still runs";
    notices_.update(3800);
    EXPECT_EQ(notices_.current(), 9) << "the next is taken when the gap ends";
    EXPECT_EQ(gui_.calls.back(), "kind 10 3000");
    // A bit becoming pending during a notice waits for its gap.
    notices_.setPending(0);
    notices_.update(3900);
    EXPECT_EQ(gui_.calls.size(), 2u);
}

TEST_F(FieldReceivedNoticesTest, ItemsWithoutARecordOrShownJustBeforeAreClearedSilently) {
    struct Case {
        std::vector<const char*> items;
        std::vector<std::string> shown;
    } cases[] = {
        {{"it_none"}, {}},
        {{"it_potion", "it_potion"}, {"item 0 it_potion 2000"}},
        {{"it_potion", "it_none", "it_key"}, {"item 0 it_potion 2000", "item 3 it_key 3000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.size());
        gui_.calls.clear();
        ReceivedNotices fresh;
        notices_ = fresh;
        now_ = 0;
        for (const char* item : c.items) ASSERT_TRUE(notices_.addItem(FixedName::fromText(item)));
        runTo(30000);
        EXPECT_EQ(gui_.calls, c.shown);
        EXPECT_EQ(notices_.pending(), 0u);
    }
    // Four items at most wait at once.
    ReceivedNotices full;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(full.addItem(FixedName::fromText("it_potion")));
    EXPECT_FALSE(full.addItem(FixedName::fromText("it_key")));
}

TEST_F(FieldReceivedNoticesTest, NoticesWaitWhileTheGuiHasThemSwitchedOff) {
    gui_.shown = false;
    notices_.setPending(6);
    runTo(5000);
    EXPECT_TRUE(gui_.calls.empty());
    EXPECT_EQ(notices_.pending(), 1u << 6);
    gui_.shown = true;
    runTo(5100);
    EXPECT_EQ(gui_.calls.size(), 1u);
}

class FieldReceivedItemTest : public FieldApiTest {};

// The zone's item gain waits in the root's notices and shows on its frame.
TEST_F(FieldReceivedItemTest, AnItemGainedShowsItsNoticeOnTheFieldsFrame) {
    NoticeGui gui;
    gGui = &gui;
    api::setFieldHostHooks(noticeHooks(doubleHostHooks()));
    api::AddReceivedItemNotice(FixedName::fromText("it_potion"));
    EXPECT_EQ(root_->messageManager().receivedNotices().pending(), 1u << 2);
    root_->updateFrame(300 * 16);
    ASSERT_EQ(gui.calls.size(), 1u);
    EXPECT_EQ(gui.calls[0], "item 0 it_potion 2000");
    gGui = nullptr;
}

}  // namespace
}  // namespace vireo::field::test
