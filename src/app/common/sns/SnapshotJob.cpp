/*
 * Runs a snapshot job, either through the work function it was given or through a built-in path
 * that can wait at a gate and make a blank white picture. Cancelling reaches both: it calls the
 * registered cancel function and opens the gate for this job. The job lock guards cancelled_ and
 * the cancel function, while gGate guards the gate switches, heldCancelled_ and the counts.
 */
#include <app/common/sns/SnapshotJob.h>

#include <Kiva/Engine/Common/LockWrappers.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

namespace vireo::sns {
namespace {
std::mutex gGate;
std::condition_variable gGateChanged;
bool gHeld = false;
bool gBlank = false;
testing::SnapshotJobCounts gCounts;
Varn::Kiva::Engine::SaidOnce gBlankSaid;
}  // namespace

// Frees the pixels and then the picture, so both must come from new. Null is ignored and not
// counted.
void SnapshotPictureManager::release(SnapshotPicture* picture) {
    if (picture == nullptr) return;
    delete[] picture->pixels;
    delete picture;
    std::lock_guard<std::mutex> hold(gGate);
    ++gCounts.released;
}

SnapshotPicture* SnapshotJob::run() {
    if (work_ != nullptr) {
        {
            std::lock_guard<std::mutex> hold(gGate);
            ++gCounts.runs;
        }
        // Called with gGate free, so a long piece of work doesn't block cancel or the counts.
        return work_(*this);
    }
    {
        std::unique_lock<std::mutex> hold(gGate);
        ++gCounts.runs;
        const plat::os::ThreadId self = plat::os::currentThreadId();
        if (!plat::os::threadName(self, gCounts.threadName, sizeof gCounts.threadName)) gCounts.threadName[0] = 0;
        gCounts.threadPriority = plat::os::threadPriority(self);
        // The wait frees gGate, which lets holdSnapshotJobs or cancel get in and change what is
        // tested. A cancelled job leaves the wait but still goes on to the blank test below.
        gGateChanged.wait(hold, [this] { return !gHeld || heldCancelled_; });
    }
    bool blank = false;
    {
        std::lock_guard<std::mutex> hold(gGate);
        blank = gBlank;
    }
    if (!blank) {
        if (gBlankSaid.First()) debugPrintf("[SNS] a snapshot job without work makes no picture\n");
        return nullptr;
    }
    auto* picture = new (std::nothrow) SnapshotPicture();
    if (picture == nullptr) return nullptr;
    picture->width = picture->height = kBlankSize;
    picture->pixels = new (std::nothrow) std::uint8_t[kBlankSize * kBlankSize * 4];
    if (picture->pixels == nullptr) {
        delete picture;
        return nullptr;
    }
    std::memset(picture->pixels, 0xFF, kBlankSize * kBlankSize * 4);
    std::lock_guard<std::mutex> hold(gGate);
    ++gCounts.pictures;
    return picture;
}

namespace {
// The job lock, when the task handed one.
struct JobLock {
    // A null lock is allowed and means no locking at all.
    explicit JobLock(Varn::Kiva::Engine::Common::CriticalSection* lock) : lock_(lock) {
        if (lock_) lock_->enter();
    }
    ~JobLock() {
        if (lock_) lock_->leave();
    }
    Varn::Kiva::Engine::Common::CriticalSection* lock_;
};
}  // namespace

// The job lock is released before gGate is taken, so the two are not held together here.
void SnapshotJob::cancel() {
    {
        JobLock hold(link_.jobLock);
        cancelled_ = true;
        if (cancelCall_) cancelCall_(cancelContext_);
    }
    std::lock_guard<std::mutex> hold(gGate);
    heldCancelled_ = true;
    ++gCounts.cancels;
    gGateChanged.notify_all();
}

bool SnapshotJob::isCancelled() {
    JobLock hold(link_.jobLock);
    return cancelled_;
}

void SnapshotJob::setCancel(void (*cancel)(void*), void* context) {
    JobLock hold(link_.jobLock);
    cancelCall_ = cancel;
    cancelContext_ = context;
    // A cancel that came before the function was set is delivered now. As both sides use the job
    // lock, it can't be missed in between.
    if (cancelled_ && cancelCall_) cancelCall_(cancelContext_);
}

// Only counts the call; pictures are freed by SnapshotPictureManager::release.
void SnapshotJob::cleanUp() {
    std::lock_guard<std::mutex> hold(gGate);
    ++gCounts.cleanUps;
}

namespace testing {
void holdSnapshotJobs(bool held) {
    std::lock_guard<std::mutex> hold(gGate);
    gHeld = held;
    // Waiting jobs test the gate again, so a notify with held true lets none through.
    gGateChanged.notify_all();
}

void makeBlankSnapshots(bool on) {
    std::lock_guard<std::mutex> hold(gGate);
    gBlank = on;
}

SnapshotJobCounts snapshotJobCounts() {
    std::lock_guard<std::mutex> hold(gGate);
    return gCounts;
}

void resetSnapshotJobCounts() {
    std::lock_guard<std::mutex> hold(gGate);
    // Clears the counts only; the hold and blank switches keep their settings.
    gCounts = SnapshotJobCounts{};
}
}  // namespace testing

}  // namespace vireo::sns
