// Returns from main with a file controller running and a game thread that keeps looking
// itself up in the thread list, so static destructors run while both threads still work.
// Exit status 0 when nothing they use is torn down under them.
#include <app/common/io/FileController.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdint>

using namespace vireo;

namespace {

std::atomic<int> gLookups{0};

void lookUpUntilExit(std::uint32_t, std::uint32_t) {
    for (;;) {
        if (AppThread::current()) gLookups.fetch_add(1);
    }
}

unsigned char gStreamMemory[3 * 1024 * 1024];

// This file's statics are made before the libraries' (it links first), so this destructor
// runs after theirs: it lets the lookups go on a while against whatever they left behind.
struct LateExit {
    ~LateExit() {
        const int start = gLookups.load();
        for (int ms = 0; ms < 2000 && gLookups.load() < start + 1000; ++ms) plat::os::sleepMilliseconds(1);
    }
} gLateExit;

}  // namespace

int main() {
    ThreadUtil::initialize();
    initDebugLog();
    constexpr std::uint32_t kPool0 = sizeof gStreamMemory / 3;
    // Never deleted: the program ends with it alive.
    new io::FileController(gStreamMemory, kPool0, gStreamMemory + kPool0, sizeof gStreamMemory - kPool0);
    (new AppThread)->start(lookUpUntilExit, 0, 0, nullptr, "Lookup", false, plat::os::kPriorityNormal);
    while (gLookups.load() < 100) plat::os::sleepMilliseconds(1);
    return 0;
}
