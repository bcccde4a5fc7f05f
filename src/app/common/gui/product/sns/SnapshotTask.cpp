/*
 * Runs one snapshot job on a worker thread while the owner's thread polls for its end. A task is
 * created in GUI memory and started; the worker then stores its picture and sets done, both under
 * the task's own lock, which the finished check takes too. A picture belongs to the task until
 * takeResult hands it over, and one left behind is released by the next start or by destroy.
 */
#include <app/common/gui/product/sns/SnapshotTask.h>

#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/sns/SnapshotJob.h>
#include <Kiva/Engine/Common/LockWrappers.h>
#include <Kiva/Engine/Common/Thread.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <new>

namespace vireo::gui {
namespace {
namespace Common = Varn::Kiva::Engine::Common;

std::atomic<bool> gFailAllocation{false};
std::atomic<bool> gRefuseThread{false};
}  // namespace

// Field order as the job expects its link: the lock, the job lock and the job event sit in
// one record that is torn down together.
struct SnapshotTask {
    Common::EventTwoLocks locks;  // a: lock (done, result); b: the job's lock; event: the job's
    sns::SnapshotJob job;
    std::int32_t done = 0;
    sns::SnapshotPicture* result = nullptr;
    Common::Thread* thread = nullptr;

    explicit SnapshotTask(sns::SnapshotJob::Work work) : job(linkFor(this), work) {
        // The job already has the addresses of these locks from linkFor, but they are created only
        // here, after its constructor has run.
        locks.a.create();
        locks.b.create();
        locks.event.create(false);
    }
    static sns::SnapshotJobLink linkFor(SnapshotTask* task) {
        sns::SnapshotJobLink link;
        link.jobLock = &task->locks.b;
        link.task = task;
        link.jobEvent = &task->locks.event;
        return link;
    }
    static void entry(void* argument) {
        auto* task = static_cast<SnapshotTask*>(argument);
        sns::SnapshotPicture* picture = task->job.run();
        // The job runs before the lock is taken, so finished can poll without waiting for it.
        // Result and done then change together.
        Common::CriticalSectionLock hold(task->locks.a);
        task->result = picture;
        task->done = 1;
    }
    bool finished() {
        Common::CriticalSectionLock hold(locks.a);
        // A null thread counts as finished, so a task not yet started, or one whose thread object
        // could not be allocated, never keeps a poller waiting.
        return thread == nullptr || done != 0;
    }
};

void SnapshotTaskHandle::create(sns::SnapshotJob::Work work) {
    task_ = nullptr;
    // The exchange clears the flag as it reads it, so one call fails and the next goes through.
    if (gFailAllocation.exchange(false)) return;
    void* block = GuiMemoryAllocator::allocate(sizeof(SnapshotTask));
    if (block == nullptr) return;
    task_ = new (block) SnapshotTask(work);
}

namespace {
void freeThread(SnapshotTask* task) {
    if (task->thread == nullptr) return;
    // The join must come first: until entry returns, the worker still uses the task.
    Common::joinThread(*task->thread);
    task->thread->~Thread();
    GuiMemoryAllocator::free(task->thread);
    task->thread = nullptr;
}
}  // namespace

void SnapshotTaskHandle::start() {
    if (task_ == nullptr) return;
    // A task started again lets its earlier thread go first (it has ended or ends now), and
    // an earlier picture nobody took.
    freeThread(task_);
    sns::SnapshotPictureManager::release(task_->result);
    task_->result = nullptr;
    {
        Common::CriticalSectionLock hold(task_->locks.a);
        task_->done = 0;
    }
    void* block = GuiMemoryAllocator::allocate(sizeof(Common::Thread));
    if (block == nullptr) return;
    auto* thread = new (block) Common::Thread();
    thread->SetArgumentEntry(&SnapshotTask::entry, task_);
    Common::ThreadParameters parameters;
    parameters.name = "KivaThread";
    parameters.stackSize = 65536;
    parameters.priority = Common::GetThreadPriorityById(plat::os::currentThreadId());
    parameters.idealProcessor = -1;
    {
        Common::CriticalSectionLock hold(task_->locks.a);
        // Stored before Start, so that even a worker that ends at once is found and joined by
        // freeThread.
        task_->thread = thread;
    }
    if (gRefuseThread.exchange(false) || !thread->Start(parameters)) {
        // No thread will ever set done: the task counts as finished without a result.
        Common::CriticalSectionLock hold(task_->locks.a);
        // Unlinked before it is destroyed, so freeThread will not later join a thread that never
        // ran.
        task_->thread = nullptr;
        task_->done = 1;
        hold.unlock();
        thread->~Thread();
        GuiMemoryAllocator::free(thread);
    }
}

bool SnapshotTaskHandle::isFinished() const {
    return task_ == nullptr || task_->finished();
}

sns::SnapshotPicture* SnapshotTaskHandle::takeResult() {
    if (task_ == nullptr) return nullptr;
    sns::SnapshotPicture* picture = task_->result;
    task_->result = nullptr;
    return picture;
}

void SnapshotTaskHandle::destroy() {
    if (task_ == nullptr) return;
    SnapshotTask* task = task_;
    task_ = nullptr;
    if (!task->finished()) task->job.cancel();
    freeThread(task);
    // The join above has ended the worker, so result can be read without the lock.
    if (task->result != nullptr) {
        sns::SnapshotPictureManager::release(task->result);
        task->result = nullptr;
    }
    // The job holds pointers to its lock and event, so it cleans up before they are destroyed.
    task->job.cleanUp();
    Common::destroyEventTwoLocks(task->locks);
    task->~SnapshotTask();
    GuiMemoryAllocator::free(task);
}

namespace testing {
void failNextSnapshotTaskAllocation() {
    gFailAllocation = true;
}
void refuseNextSnapshotThread() {
    gRefuseThread = true;
}
}  // namespace testing

}  // namespace vireo::gui
