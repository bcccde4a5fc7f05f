// The snapshot task over the snapshot job: its thread, its result handed over once, its
// teardown while the job runs, and the handles that could not be made.
#include <app/common/gui/product/sns/SnapshotTask.h>
#include <app/common/sns/SnapshotJob.h>
#include <gtest/gtest.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "../../GuiFixture.h"

namespace vireo::gui {
namespace {

using sns::testing::snapshotJobCounts;

// Tests drive a SnapshotTaskHandle from the test thread and watch the job through switches and
// counters in sns::testing. That state outlives a single test, so SetUp zeroes the counters and
// sets both switches, which lets the tests compare against absolute counts such as cleanUps == 1.
class SnapshotTaskTest : public test::GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        sns::testing::resetSnapshotJobCounts();
        sns::testing::holdSnapshotJobs(false);
        sns::testing::makeBlankSnapshots(true);
    }
    void TearDown() override {
        // An ASSERT that fails returns from the test at once and can leave the hold on, so it is
        // cleared here before the base fixture goes.
        sns::testing::holdSnapshotJobs(false);
        sns::testing::makeBlankSnapshots(false);
        GuiHeapTest::TearDown();
    }
    // Polls until done holds, for at most thirty seconds.
    template <class F>
    static bool within(F done) {
        // The steady clock does not jump when the system time is set, so the deadline holds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the deadline, so one that already holds returns without
        // sleeping, and the thirty seconds are spent only on a failure.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(SnapshotTaskTest, ATaskNeverStartedIsFinishedWithoutAResult) {
    SnapshotTaskHandle task;
    task.create();
    ASSERT_FALSE(task.isNull());
    // Finished means that no job is pending, so a task that was never started counts too. A caller
    // tells the cases apart by the null result.
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(task.takeResult(), nullptr);
    task.destroy();
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(snapshotJobCounts().cancels, 0) << "a finished task is not cancelled";
    // The clean-up belongs to the job's existence, not to its run: it is counted once although
    // start was never called.
    EXPECT_EQ(snapshotJobCounts().cleanUps, 1);
}

TEST_F(SnapshotTaskTest, AStartedTaskFinishesOnItsOwnThreadAndHandsItsPictureOverOnce) {
    const plat::os::ThreadId self = plat::os::currentThreadId();
    const int before = plat::os::threadPriority(self);
    // The caller's priority is raised before start, so that the check of the job's recorded
    // priority tests an inherited value.
    plat::os::setThreadPriority(self, plat::os::kPriorityAboveNormal);
    // The hold must be on before start. Otherwise the job could end before the test sees it
    // unfinished.
    sns::testing::holdSnapshotJobs(true);
    SnapshotTaskHandle task;
    task.create();
    task.start();
    // The run is counted when the job begins, not when it ends, so this wait ends while the job is
    // still held.
    ASSERT_TRUE(within([] { return snapshotJobCounts().runs == 1; }));
    EXPECT_FALSE(task.isFinished()) << "the job still waits";
    sns::testing::holdSnapshotJobs(false);
    ASSERT_TRUE(within([&] { return task.isFinished(); }));
    sns::SnapshotPicture* picture = task.takeResult();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, sns::SnapshotJob::kBlankSize);
    EXPECT_EQ(task.takeResult(), nullptr) << "taken once";
    const sns::testing::SnapshotJobCounts counts = snapshotJobCounts();
    EXPECT_STREQ(counts.threadName, "KivaThread");
    EXPECT_EQ(counts.threadPriority, plat::os::kPriorityAboveNormal) << "the caller's priority";
    task.destroy();
    // takeResult moved the ownership out of the task, so destroying the task must not release the
    // picture. The count is read before the test's own release below.
    EXPECT_EQ(snapshotJobCounts().released, 0) << "the taken picture is the caller's";
    sns::SnapshotPictureManager::release(picture);
    // Later tests may run on this same thread, so its priority is put back.
    plat::os::setThreadPriority(self, before);
}

TEST_F(SnapshotTaskTest, DestroyedWhileTheJobRunsTheJobIsCancelledJoinedAndItsPictureReleased) {
    // The hold stays on for the whole test, so only the cancel made by destroy can end the waiting
    // job.
    sns::testing::holdSnapshotJobs(true);
    SnapshotTaskHandle task;
    task.create();
    task.start();
    ASSERT_TRUE(within([] { return snapshotJobCounts().runs == 1; }));
    task.destroy();  // returns only after the thread has ended
    // The counts are read without polling. That works only because destroy joins the thread first.
    const sns::testing::SnapshotJobCounts counts = snapshotJobCounts();
    EXPECT_EQ(counts.cancels, 1);
    // The cancelled job still made its picture. Nobody took it, so the task has to release it: one
    // made, one released.
    EXPECT_EQ(counts.pictures, 1);
    EXPECT_EQ(counts.released, 1) << "the untaken picture";
    EXPECT_EQ(counts.cleanUps, 1);
}

TEST_F(SnapshotTaskTest, AHandleThatCouldNotBeMadeOrAThreadRefusedIsHarmless) {
    // This makes one allocation fail. The handle stays null, and the calls below must accept that
    // without a task behind them.
    testing::failNextSnapshotTaskAllocation();
    SnapshotTaskHandle none;
    none.create();
    ASSERT_TRUE(none.isNull());
    EXPECT_TRUE(none.isFinished());
    EXPECT_EQ(none.takeResult(), nullptr);
    none.start();
    none.destroy();
    EXPECT_EQ(snapshotJobCounts().runs, 0);
    EXPECT_EQ(snapshotJobCounts().cleanUps, 0);

    // Here the task exists but its thread does not. Compared with the null handle above, there is
    // a job to clean up, so cleanUps becomes 1 while runs and cancels stay 0.
    testing::refuseNextSnapshotThread();
    SnapshotTaskHandle refused;
    refused.create();
    refused.start();
    EXPECT_TRUE(refused.isFinished()) << "no thread will end the job";
    EXPECT_EQ(refused.takeResult(), nullptr);
    refused.destroy();
    EXPECT_EQ(snapshotJobCounts().runs, 0);
    EXPECT_EQ(snapshotJobCounts().cancels, 0);
    EXPECT_EQ(snapshotJobCounts().cleanUps, 1);
}

TEST_F(SnapshotTaskTest, ATaskStartedAgainAfterItsResultRunsTheJobAgain) {
    SnapshotTaskHandle task;
    task.create();
    // The same handle is started twice without a new create. Each round takes and releases its own
    // picture before the next start.
    for (int round = 1; round <= 2; ++round) {
        task.start();
        ASSERT_TRUE(within([&] { return task.isFinished(); }));
        sns::SnapshotPicture* picture = task.takeResult();
        ASSERT_NE(picture, nullptr) << round;
        sns::SnapshotPictureManager::release(picture);
    }
    task.destroy();
    EXPECT_EQ(snapshotJobCounts().runs, 2);
}

// The stand-in job without a blank picture makes none: the task ends without a result.
TEST_F(SnapshotTaskTest, AJobWithoutAPictureEndsTheTaskWithoutAResult) {
    // Overrides the fixture's switch, which SetUp turned on.
    sns::testing::makeBlankSnapshots(false);
    SnapshotTaskHandle task;
    task.create();
    task.start();
    ASSERT_TRUE(within([&] { return task.isFinished(); }));
    EXPECT_EQ(task.takeResult(), nullptr);
    EXPECT_EQ(snapshotJobCounts().pictures, 0);
    task.destroy();
}

// A job with work: the work runs on the task's thread and its picture is the result; a task
// destroyed while the work waits cancels it through the call the work handed over (also when
// the cancel came first), and joins before it goes.
std::atomic<int> gWorkRuns{0};
// The work is a plain function that gets only the job, so it reports through globals. They are
// atomic because the task's thread writes them while the test thread reads.
std::atomic<int> gCancelCalls{0};
std::atomic<bool> gWorkSawCancel{false};
std::atomic<bool> gWorkWaits{false};

sns::SnapshotPicture* pictureWork(sns::SnapshotJob&) {
    ++gWorkRuns;
    auto* picture = new sns::SnapshotPicture();
    picture->width = picture->height = 2;
    // Four bytes for each of the 2 x 2 pixels, 16 in all, zeroed by the trailing parentheses. The
    // picture and its pixels go to whoever takes the result, here the test, which releases them
    // through the manager.
    picture->pixels = new std::uint8_t[2 * 2 * 4]();
    return picture;
}

// The flag is the second argument given to setCancel, so it must stay alive for as long as that
// call is registered.
void countCancel(void* flag) {
    ++gCancelCalls;
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

sns::SnapshotPicture* waitingWork(sns::SnapshotJob& job) {
    ++gWorkRuns;
    std::atomic<bool> woken{false};
    // woken lives on this stack frame, so the registration has to be withdrawn before the function
    // returns.
    job.setCancel(&countCancel, &woken);
    // Raised only after the cancel call is registered, so the test destroys the task when there is
    // a call to wake this loop.
    gWorkWaits = true;
    // The deadline keeps a lost cancel from blocking the join in destroy for good. The job would
    // then not be cancelled and the test fails instead of hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!woken && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.setCancel(nullptr, nullptr);
    gWorkSawCancel = job.isCancelled();
    // Already cancelled: a call handed over now runs at once.
    std::atomic<bool> late{false};
    job.setCancel(&countCancel, &late);
    job.setCancel(nullptr, nullptr);
    // Both ways must work: a late call that did not run overturns the earlier isCancelled answer.
    if (!late) gWorkSawCancel = false;
    return nullptr;
}

TEST_F(SnapshotTaskTest, AJobsWorkGivesTheResultAndIsCancelledThroughTheCallItHandedOver) {
    gWorkRuns = 0;
    SnapshotTaskHandle task;
    task.create(&pictureWork);
    task.start();
    ASSERT_TRUE(within([&] { return task.isFinished(); }));
    sns::SnapshotPicture* picture = task.takeResult();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 2);
    sns::SnapshotPictureManager::release(picture);
    task.destroy();
    EXPECT_EQ(gWorkRuns, 1);

    // The second half counts from zero again, as the first work also raised gWorkRuns.
    gWorkRuns = 0;
    gCancelCalls = 0;
    gWorkSawCancel = false;
    gWorkWaits = false;
    SnapshotTaskHandle waiting;
    waiting.create(&waitingWork);
    waiting.start();
    ASSERT_TRUE(within([] { return gWorkWaits.load(); }));
    EXPECT_FALSE(waiting.isFinished());
    waiting.destroy();  // returns only after the work has ended
    EXPECT_EQ(gWorkRuns, 1);
    EXPECT_EQ(gCancelCalls, 2) << "the waiting call, then the late one at once";
    EXPECT_TRUE(gWorkSawCancel);
}

}  // namespace
}  // namespace vireo::gui
