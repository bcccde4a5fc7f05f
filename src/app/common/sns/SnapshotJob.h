// The snapshot job a photo post carries out on the snapshot task's thread: run makes the
// post's picture and answers it; cancel asks a running job to end; cleanUp runs once the
// task is torn down. The photo screens that render and pack the real picture are not built:
// this job answers no picture (said once); tests ask for a blank one of kBlankSize pixels a
// side to follow a picture's way. An untaken picture goes back through
// SnapshotPictureManager::release.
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

    explicit SnapshotJob(const SnapshotJobLink& link) : link_(link) {}
    SnapshotJob(const SnapshotJob&) = delete;
    SnapshotJob& operator=(const SnapshotJob&) = delete;

    // The task's thread. Null when no picture could be made.
    SnapshotPicture* run();
    // Any thread: a running job ends as soon as it can.
    void cancel();
    // After the task's thread has ended.
    void cleanUp();

private:
    SnapshotJobLink link_;
    bool cancelled_ = false;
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
