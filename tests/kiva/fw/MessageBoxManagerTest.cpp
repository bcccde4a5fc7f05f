// The message-box manager over the window stand-in: boxes show on the manager's own thread,
// a newer request closes the open box first, and nothing is shown after Stop.
#include <gtest/gtest.h>
#include <Kiva/Engine/Fw/Menu/MessageBoxManager.h>
#include <plat/window/MessageBox.h>
#include <plat/window/MessageBoxTesting.h>
#include <plat/window/Testing.h>

#include <algorithm>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;
using Varn::Kiva::Engine::Fw::Framework::Menu::GetMessageBoxManager;
using Varn::Kiva::Engine::Fw::Framework::Menu::MessageBoxManager;

constexpr std::uint32_t kWaitMs = 5000;

class MessageBoxManagerTest : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }
    void TearDown() override { rig::reset(); }
};

TEST_F(MessageBoxManagerTest, TwoShowsCloseTheFirstBoxBeforeTheSecondOpens) {
    MessageBoxManager boxes;
    EXPECT_EQ(GetMessageBoxManager(), &boxes);
    boxes.Start();

    boxes.Show("First caption", "first text");
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    const rig::MessageBoxRecord first = rig::messageBoxes()[0];
    EXPECT_EQ(first.caption, "First caption");
    EXPECT_EQ(first.text, "first text");
    EXPECT_EQ(first.style, pw::mb::kOk);
    EXPECT_NE(first.thread, plat::os::currentThreadId());
    EXPECT_EQ(first.thread, boxes.GetThreadId());
    char name[64] = {};
    ASSERT_TRUE(plat::os::threadName(first.thread, name, sizeof name));
    EXPECT_STREQ(name, "MessageBoxManager");
    // The owner is an invisible window of the manager's class, in front.
    ASSERT_TRUE(pw::isWindow(first.owner));
    EXPECT_EQ(pw::findWindow(MessageBoxManager::kWindowClass), first.owner);
    EXPECT_EQ(pw::getForegroundWindow(), first.owner);

    boxes.Show("Second caption", "second text");
    ASSERT_TRUE(rig::waitForMessageBoxes(2, 1, kWaitMs));
    const auto shown = rig::messageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].open);
    EXPECT_EQ(shown[0].result, 0);  // ended by its owner's close, not by a button
    EXPECT_LT(shown[0].closedAt, shown[1].shownAt);
    EXPECT_FALSE(pw::isWindow(shown[0].owner));
    EXPECT_TRUE(shown[1].open);
    EXPECT_EQ(shown[1].caption, "Second caption");
    EXPECT_NE(shown[1].owner, shown[0].owner);

    // The user presses OK: the owner goes and the thread waits for the next request.
    ASSERT_TRUE(rig::answerMessageBox(shown[1].id, pw::id::kOk));
    ASSERT_TRUE(rig::waitForMessageBoxes(2, 0, kWaitMs));
    boxes.Stop();
    EXPECT_EQ(boxes.GetThreadId(), 0u);
    EXPECT_FALSE(pw::isWindow(shown[1].owner));
}

TEST_F(MessageBoxManagerTest, StopClosesTheOpenBoxAndLaterShowsDoNothing) {
    MessageBoxManager boxes;
    boxes.Start();
    boxes.Show("c", "t");
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    boxes.Stop();  // joins: the thread is gone when this returns
    auto shown = rig::messageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].open);
    EXPECT_EQ(boxes.GetThreadId(), 0u);

    boxes.Show("late", "late");  // posted to thread 0, which refuses it
    EXPECT_EQ(rig::messageBoxes().size(), 1u);
}

TEST_F(MessageBoxManagerTest, NullTextsDoNothingEvenBeforeStart) {
    MessageBoxManager boxes;  // not started: a real request would wait for the thread
    boxes.Show(nullptr, "t");
    boxes.Show("c", nullptr);
    EXPECT_TRUE(rig::messageBoxes().empty());
}

TEST_F(MessageBoxManagerTest, RequestsPostedBeforeTheThreadTakesThemShowTheNewestOnce) {
    MessageBoxManager boxes;
    boxes.Start();
    // Keep the thread busy with a box so that the next two requests queue up behind it.
    boxes.Show("busy", "busy");
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    boxes.Show("older", "older");  // closes "busy"
    boxes.Show("newer", "newer");  // closes whatever "older" became
    ASSERT_TRUE(rig::waitForMessageBoxes(2, 1, kWaitMs));
    // Whether "older" got its moment depends on the thread; "newer" ends up open, once.
    auto shown = rig::messageBoxes();
    for (int i = 0; i < 200 && !(shown.back().open && shown.back().text == "newer"); ++i) {
        rig::waitForMessageBoxes(std::uint32_t(shown.size() + 1), 1, 10);
        shown = rig::messageBoxes();
    }
    ASSERT_EQ(shown.back().text, "newer");
    EXPECT_TRUE(shown.back().open);
    rig::answerMessageBox(shown.back().id, pw::id::kOk);
    boxes.Stop();
    shown = rig::messageBoxes();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const rig::MessageBoxRecord& r) { return r.text == "newer"; }),
              1);
}

}  // namespace
