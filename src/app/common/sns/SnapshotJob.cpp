#include <app/common/sns/SnapshotJob.h>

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

void SnapshotPictureManager::release(SnapshotPicture* picture) {
    if (picture == nullptr) return;
    delete[] picture->pixels;
    delete picture;
    std::lock_guard<std::mutex> hold(gGate);
    ++gCounts.released;
}

SnapshotPicture* SnapshotJob::run() {
    {
        std::unique_lock<std::mutex> hold(gGate);
        ++gCounts.runs;
        const plat::os::ThreadId self = plat::os::currentThreadId();
        if (!plat::os::threadName(self, gCounts.threadName, sizeof gCounts.threadName)) gCounts.threadName[0] = 0;
        gCounts.threadPriority = plat::os::threadPriority(self);
        gGateChanged.wait(hold, [this] { return !gHeld || cancelled_; });
    }
    bool blank = false;
    {
        std::lock_guard<std::mutex> hold(gGate);
        blank = gBlank;
    }
    if (!blank) {
        if (gBlankSaid.First()) debugPrintf("[SNS] the photo screens are not built: a snapshot has no picture: absent\n");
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

void SnapshotJob::cancel() {
    std::lock_guard<std::mutex> hold(gGate);
    cancelled_ = true;
    ++gCounts.cancels;
    gGateChanged.notify_all();
}

void SnapshotJob::cleanUp() {
    std::lock_guard<std::mutex> hold(gGate);
    ++gCounts.cleanUps;
}

namespace testing {
void holdSnapshotJobs(bool held) {
    std::lock_guard<std::mutex> hold(gGate);
    gHeld = held;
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
    gCounts = SnapshotJobCounts{};
}
}  // namespace testing

}  // namespace vireo::sns
