// The contract of message boxes and thread messages: any backend must pass these.
#include <gtest/gtest.h>
#include <plat/window/MessageBox.h>
#include <plat/window/MessageBoxTesting.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <atomic>
#include <thread>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;

// Passed as the last argument of the waits for a box to open or close, in milliseconds.
constexpr std::uint32_t kWaitMs = 5000;

// The owner's procedure counts on the box's thread while the test thread polls, hence atomic. It
// outlives a test, so SetUp sets it back to 0.
std::atomic<int> gUserMessages{0};

std::int64_t BoxOwnerProc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    if (m == pw::msg::kUser) {
        ++gUserMessages;
        // A sender that gets 42 back knows that this procedure answered.
        return 42;
    }
    return pw::defWindowProc(w, m, wp, lp);
}

// A thread that opens a window and shows one box owned by it; afterwards it waits for its
// own WM_QUIT for a short while so a test can see what the box left in the queue.
class BoxThread {
public:
    // The lambda copies the two pointers, not the characters, so text and caption must outlive the
    // thread; the tests pass literals. The thread starts in the constructor's body, when the
    // atomics below are already initialised.
    BoxThread(const char* text, const char* caption, std::uint32_t style) {
        worker_ = std::thread([=, this] {
            // Created on this thread, so the messages for the owner are handled here, inside the
            // box's own loop while it is open.
            owner = pw::createWindow("Test.BoxOwner", "", 0, 0, 0, 0, 0, 0);
            threadId = plat::os::currentThreadId();
            result = pw::messageBox(owner, text, caption, style);
            pw::Message m;
            // Up to 20 rounds with 5 ms of sleep for each empty one: about 100 ms on a quiet
            // queue. A round that takes a message does not sleep.
            for (int i = 0; i < 20 && !quitSeen; ++i) {
                if (pw::peekMessage(&m, true))
                    quitSeen = m.message == pw::msg::kQuit;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Set last: once a test sees it true, result and quitSeen are final.
            finished = true;
        });
    }
    // Joins, so a test must have ended the box by some road before this object leaves its scope;
    // otherwise the join waits on.
    ~BoxThread() { worker_.join(); }

    std::atomic<pw::Window> owner{0};
    std::atomic<plat::os::ThreadId> threadId{0};
    // Stays -1 until messageBox returns. 0 could not mark that, being the result when the owner
    // closes or a quit arrives.
    std::atomic<int> result{-1};
    std::atomic<bool> quitSeen{false};
    std::atomic<bool> finished{false};

private:
    std::thread worker_;
};

class MessageBoxContract : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests count boxes from 1 and answer box 1 by its number, so records of an earlier
        // test must be gone.
        rig::reset();
        gUserMessages = 0;
        ASSERT_TRUE(pw::registerClass("Test.BoxOwner", &BoxOwnerProc));
    }
    void TearDown() override { rig::reset(); }
};

TEST_F(MessageBoxContract, ButtonsEndTheBoxWithTheirIds) {
    struct Case {
        std::uint32_t style;
        bool dismiss;
        int button;
        int expected;
    };
    // Dismissing gives the Cancel id where there is such a button, and the OK id where OK stands
    // alone.
    const Case cases[] = {
        {pw::mb::kOk | pw::mb::kIconError, true, 0, pw::id::kOk},
        {pw::mb::kOkCancel, true, 0, pw::id::kCancel},
        {pw::mb::kYesNo, false, pw::id::kNo, pw::id::kNo},
        {pw::mb::kOk, false, pw::id::kOk, pw::id::kOk},
    };
    // Records pile up over the cases. The waits take the total shown and the number open: the
    // third case waits for 3 and 1, then for 3 and 0.
    std::uint32_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        {
            BoxThread box("the text", "the caption", c.style);
            ASSERT_TRUE(rig::waitForMessageBoxes(shown + 1, 1, kWaitMs));
            // A copy taken while the box is open; result and closing time need the fresh copy
            // fetched after the block.
            const rig::MessageBoxRecord r = rig::messageBoxes().back();
            EXPECT_EQ(r.caption, "the caption");
            EXPECT_EQ(r.text, "the text");
            EXPECT_EQ(r.style, c.style);
            EXPECT_EQ(r.owner, box.owner.load());
            EXPECT_EQ(r.thread, box.threadId.load());
            EXPECT_TRUE(c.dismiss ? rig::dismissMessageBox(r.id) : rig::answerMessageBox(r.id, c.button));
            // Asked before the wait for the close, so a second answer must be refused as soon as
            // the first was accepted.
            EXPECT_FALSE(rig::answerMessageBox(r.id, pw::id::kOk));  // no longer open
            ASSERT_TRUE(rig::waitForMessageBoxes(shown + 1, 0, kWaitMs));
        }
        // The block's end joined the thread, so messageBox has returned by now.
        ++shown;
        const rig::MessageBoxRecord r = rig::messageBoxes().back();
        EXPECT_FALSE(r.open);
        EXPECT_EQ(r.result, c.expected);
        EXPECT_GT(r.closedAt, r.shownAt);
    }
}

TEST_F(MessageBoxContract, TheModalLoopKeepsHandlingTheThreadsMessages) {
    BoxThread box("t", "c", pw::mb::kOk);
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    // Both a send and a post reach the owner while its thread sits in the box.
    EXPECT_EQ(pw::sendMessage(box.owner, pw::msg::kUser, 0, 0), 42);
    EXPECT_TRUE(pw::postMessage(box.owner, pw::msg::kUser, 0, 0));
    // The send has already counted one; the post returns without waiting, so the second is polled
    // for, up to 1000 times 5 ms.
    for (int i = 0; i < 1000 && gUserMessages < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(gUserMessages.load(), 2);
    EXPECT_TRUE(rig::messageBoxes().back().open);
    // Without an answer the join in box's destructor would never return.
    rig::answerMessageBox(1, pw::id::kOk);
}

TEST_F(MessageBoxContract, ClosingTheOwnerEndsTheBoxWithZero) {
    BoxThread box("t", "c", pw::mb::kOk);
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    pw::sendMessage(box.owner, pw::msg::kClose, 0, 0);  // the default handling destroys it
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 0, kWaitMs));
    EXPECT_FALSE(pw::isWindow(box.owner));
    // No open box does not yet mean a finished thread: it still looks through its queue, and
    // quitSeen is final only after that.
    for (int i = 0; i < 1000 && !box.finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(box.result.load(), 0);
    EXPECT_FALSE(box.quitSeen.load());
}

TEST_F(MessageBoxContract, QuitEndsTheBoxAndIsPostedAgain) {
    BoxThread box("t", "c", pw::mb::kOk);
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    ASSERT_TRUE(pw::postThreadMessage(box.threadId, pw::msg::kQuit, 3, 0));
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 0, kWaitMs));
    for (int i = 0; i < 1000 && !box.finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The same 0 as for a closed owner; the quit left in the queue is what lets the caller's outer
    // loop end too.
    EXPECT_EQ(box.result.load(), 0);
    EXPECT_TRUE(box.quitSeen.load());
}

TEST_F(MessageBoxContract, AQuitBehindAnAnswerIsNotSwallowed) {
    BoxThread box("t", "c", pw::mb::kOk);
    ASSERT_TRUE(rig::waitForMessageBoxes(1, 1, kWaitMs));
    ASSERT_TRUE(rig::answerMessageBox(1, pw::id::kOk));
    // Posted without waiting for the box to close, so it may arrive before or after the box's loop
    // has ended. Either way the result is the button and the quit remains to be read.
    ASSERT_TRUE(pw::postThreadMessage(box.threadId, pw::msg::kQuit, 0, 0));
    for (int i = 0; i < 1000 && !box.finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(box.result.load(), pw::id::kOk);
    EXPECT_TRUE(box.quitSeen.load());
}

TEST_F(MessageBoxContract, ThreadMessagesNeedALiveQueue) {
    EXPECT_FALSE(pw::postThreadMessage(0, pw::msg::kCommand, 0, 0));
    std::atomic<plat::os::ThreadId> noQueue{0};
    // This thread touches no message function and has ended by the time its id is used.
    std::thread([&] { noQueue = plat::os::currentThreadId(); }).join();
    EXPECT_FALSE(pw::postThreadMessage(noQueue, pw::msg::kCommand, 0, 0));

    pw::Message m;
    pw::peekMessage(&m, false);  // gives this thread its queue
    ASSERT_TRUE(pw::postThreadMessage(plat::os::currentThreadId(), pw::msg::kCommand, 5, 6));
    ASSERT_TRUE(pw::peekMessage(&m, true));
    // Posted to a thread rather than a window, so the message names none.
    EXPECT_EQ(m.window, 0);
    EXPECT_EQ(m.message, pw::msg::kCommand);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.lParam, 6);
}

TEST_F(MessageBoxContract, AnOwnerThatIsNotAWindowShowsNothing) {
    // Runs on the test's own thread: a box shown here would have nobody to answer it.
    EXPECT_EQ(pw::messageBox(0x7777, "t", "c", pw::mb::kOk), 0);
    EXPECT_TRUE(rig::messageBoxes().empty());
}

}  // namespace
