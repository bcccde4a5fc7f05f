// The snapshot task over the snapshot job: its thread, its result handed over once, its
// teardown while the job runs, and the handles that could not be made.
#include <app/common/gui/product/SnapshotTask.h>
#include <app/common/sns/SnapshotJob.h>
#include <gtest/gtest.h>
#include <plat/os/Thread.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "../GuiFixture.h"

namespace vireo::gui {
namespace {

using sns::testing::snapshotJobCounts;

// The tests run a task through create, start, isFinished, takeResult and destroy, with its job on
// a real thread. Switches in sns::testing hold the job or let it make a blank picture, and
// counters, set to zero before each test, tell what the job did. A picture belongs to the task
// until it is taken; from then on the test releases it. As the threads run freely, a test waits on
// a condition before it checks what the job has done.
class SnapshotTaskTest : public test::GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        sns::testing::resetSnapshotJobCounts();
        sns::testing::holdSnapshotJobs(false);
        sns::testing::makeBlankSnapshots(true);
    }
    // The hold is lifted first, so no job is left waiting on it when the heap fixture is torn
    // down.
    void TearDown() override {
        sns::testing::holdSnapshotJobs(false);
        sns::testing::makeBlankSnapshots(false);
        GuiHeapTest::TearDown();
    }
    // Polls until done holds, for at most five seconds.
    template <class F>
    static bool within(F done) {
        // The steady clock is not moved by changes to the system time. The condition is tested
        // before the deadline, so one that already holds returns at once, and a stuck job gives
        // false instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Finished here means that no job is under way, not that one has run. Destroying the task still
// cleans up its job once.
TEST_F(SnapshotTaskTest, ATaskNeverStartedIsFinishedWithoutAResult) {
    SnapshotTaskHandle task;
    task.create();
    ASSERT_FALSE(task.isNull());
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(task.takeResult(), nullptr);
    task.destroy();
    EXPECT_TRUE(task.isNull());
    EXPECT_EQ(snapshotJobCounts().cancels, 0) << "a finished task is not cancelled";
    EXPECT_EQ(snapshotJobCounts().cleanUps, 1);
}

TEST_F(SnapshotTaskTest, AStartedTaskFinishesOnItsOwnThreadAndHandsItsPictureOverOnce) {
    const plat::os::ThreadId self = plat::os::currentThreadId();
    const int before = plat::os::threadPriority(self);
    // The caller's priority is raised so that the job thread's value can be seen to come from it
    // and not from a default.
    plat::os::setThreadPriority(self, plat::os::kPriorityAboveNormal);
    // Held before the start; otherwise the job could end before the check that it is still
    // unfinished.
    sns::testing::holdSnapshotJobs(true);
    SnapshotTaskHandle task;
    task.create();
    task.start();
    ASSERT_TRUE(within([] { return snapshotJobCounts().runs == 1; }));
    EXPECT_FALSE(task.isFinished()) << "the job still waits";
    sns::testing::holdSnapshotJobs(false);
    ASSERT_TRUE(within([&] { return task.isFinished(); }));
    sns::SnapshotPicture* picture = task.takeResult();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, sns::SnapshotJob::kBlankSize);
    EXPECT_EQ(task.takeResult(), nullptr) << "taken once";
    // A copy of the counters, so the checks on name and priority read one fixed state.
    const sns::testing::SnapshotJobCounts counts = snapshotJobCounts();
    EXPECT_STREQ(counts.threadName, "KivaThread");
    EXPECT_EQ(counts.threadPriority, plat::os::kPriorityAboveNormal) << "the caller's priority";
    task.destroy();
    EXPECT_EQ(snapshotJobCounts().released, 0) << "the taken picture is the caller's";
    sns::SnapshotPictureManager::release(picture);
    plat::os::setThreadPriority(self, before);
}

// The hold is still on when destroy is called, so destroy itself has to bring the job to its end.
// The cancelled job has made its picture all the same, and with nobody to take it the task
// releases it.
TEST_F(SnapshotTaskTest, DestroyedWhileTheJobRunsTheJobIsCancelledJoinedAndItsPictureReleased) {
    sns::testing::holdSnapshotJobs(true);
    SnapshotTaskHandle task;
    task.create();
    task.start();
    ASSERT_TRUE(within([] { return snapshotJobCounts().runs == 1; }));
    task.destroy();  // returns only after the thread has ended
    const sns::testing::SnapshotJobCounts counts = snapshotJobCounts();
    EXPECT_EQ(counts.cancels, 1);
    EXPECT_EQ(counts.pictures, 1);
    EXPECT_EQ(counts.released, 1) << "the untaken picture";
    EXPECT_EQ(counts.cleanUps, 1);
}

// Two failures with different remains: without a task there is no job to clean up, so cleanUps
// stays 0; with a refused thread the job exists but never ran, so it is cleaned up once and not
// cancelled.
TEST_F(SnapshotTaskTest, AHandleThatCouldNotBeMadeOrAThreadRefusedIsHarmless) {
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

    // Set before start, the call that needs the thread; create still succeeds.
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
    // The same handle is started twice with no destroy between. Each round takes and releases its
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

// Without the photo screens the job makes no picture: the task ends without a result.
TEST_F(SnapshotTaskTest, WithoutThePhotoScreensTheTaskEndsWithoutAPicture) {
    sns::testing::makeBlankSnapshots(false);
    SnapshotTaskHandle task;
    task.create();
    task.start();
    ASSERT_TRUE(within([&] { return task.isFinished(); }));
    // A finished task can have no result, so callers have to check for null even after isFinished.
    EXPECT_EQ(task.takeResult(), nullptr);
    EXPECT_EQ(snapshotJobCounts().pictures, 0);
    task.destroy();
}

}  // namespace
}  // namespace vireo::gui
