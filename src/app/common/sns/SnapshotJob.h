// The snapshot job a photo post carries out on the snapshot task's thread: run does the job's
// work and answers its picture; cancel asks a running job to end; cleanUp runs once the task
// is torn down. The work is the screen's (the social-network menu's model snap makes the
// "#backup" photograph with it); a job made without work is the stand-in the tests drive: it
// answers no picture, or a blank one of kBlankSize pixels a side to follow a picture's way. An
// untaken picture goes back through SnapshotPictureManager::release.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common {
class CriticalSection;
class EventHandle;
}  // namespace Varn::Kiva::Engine::Common

namespace vireo::sns {

struct SnapshotPicture {
    std::int32_t width = 0, height = 0;
    std::uint8_t* pixels = nullptr;  // width x height x 4 bytes, RGBA
};

class SnapshotPictureManager {
public:
    // Frees the picture; null is ignored.
    static void release(SnapshotPicture* picture);
};

// What the task hands the job: its job lock, itself, three words and its job event (manual
// reset, created not signalled).
struct SnapshotJobLink {
    Varn::Kiva::Engine::Common::CriticalSection* jobLock = nullptr;
    void* task = nullptr;
    std::int32_t words[3] = {0, 0, 0};
    Varn::Kiva::Engine::Common::EventHandle* jobEvent = nullptr;
};

class SnapshotJob {
public:
    static constexpr std::int32_t kBlankSize = 4;

    // The work on the task's thread: the picture, or null for none. It asks isCancelled, and
    // hands setCancel what ends a wait of its own when the job is cancelled.
    using Work = SnapshotPicture* (*)(SnapshotJob& job);

    explicit SnapshotJob(const SnapshotJobLink& link, Work work = nullptr) : link_(link), work_(work) {}
    SnapshotJob(const SnapshotJob&) = delete;
    SnapshotJob& operator=(const SnapshotJob&) = delete;

    // The task's thread. Null when no picture could be made.
    SnapshotPicture* run();
    // Any thread: a running job ends as soon as it can.
    void cancel();
    // After the task's thread has ended.
    void cleanUp();
    // The work's side, under the job lock. setCancel's call (null: none) runs under the lock
    // when the job is cancelled, and at once when it already is.
    bool isCancelled();
    void setCancel(void (*cancel)(void* context), void* context);

private:
    SnapshotJobLink link_;
    Work work_ = nullptr;
    bool cancelled_ = false;
    bool heldCancelled_ = false;  // the stand-in's copy, under its gate
    void (*cancelCall_)(void*) = nullptr;
    void* cancelContext_ = nullptr;
};

namespace testing {
// While held, a job's run waits until released or cancelled.
void holdSnapshotJobs(bool held);
// While on, a job answers a blank picture instead of none.
void makeBlankSnapshots(bool on);
struct SnapshotJobCounts {
    std::int32_t runs = 0, pictures = 0, released = 0, cancels = 0, cleanUps = 0;
    // The thread the last run ran on: its name and recorded priority.
    char threadName[32] = {};
    int threadPriority = 0;
};
SnapshotJobCounts snapshotJobCounts();
void resetSnapshotJobCounts();
}  // namespace testing

}  // namespace vireo::sns
