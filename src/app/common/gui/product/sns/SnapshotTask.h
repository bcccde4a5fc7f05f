// The snapshot task: runs one snapshot job of the photo post on a thread of its own, so that
// the screen keeps running while the job works. The screen creates the task, starts it, asks
// each frame whether it has finished, takes the result and destroys the task. The screen's
// thread makes every call; the task's thread only runs the job and stores its result.
#pragma once
#include <app/common/sns/SnapshotJob.h>

#include <cstdint>

namespace vireo::gui {

struct SnapshotTask;

class SnapshotTaskHandle {
public:
    // The task from the GUI heap, its job doing work (null: the stand-in job); the handle stays
    // null when it cannot be had.
    void create(sns::SnapshotJob::Work work = nullptr);
    // The thread "KivaThread" (65,536 bytes, the caller's priority) runs the job. A thread the
    // system refuses leaves the task finished without a result.
    void start();
    // Finished when no thread runs the job or the job has ended; a null handle is finished.
    bool isFinished() const;
    // The job's picture once, then null. Ask isFinished first.
    sns::SnapshotPicture* takeResult();
    // Cancels a running job, waits for the thread and releases an untaken picture.
    void destroy();
    bool isNull() const { return task_ == nullptr; }

private:
    SnapshotTask* task_ = nullptr;
};

namespace testing {
// The next task allocation or thread start fails (each once).
void failNextSnapshotTaskAllocation();
void refuseNextSnapshotThread();
}  // namespace testing

}  // namespace vireo::gui
