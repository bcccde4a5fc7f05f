// The termination handler in a process of its own: the signal may land on any thread,
// the handler's listening thread included, and every signal must still reach the hook.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <plat/os/Process.h>

namespace {

std::atomic<int> gHookRuns{0};
void CountingHook() { gHookRuns.fetch_add(1); }

std::vector<pid_t> ThreadsOfThisProcess() {
    std::vector<pid_t> tids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') tids.push_back(pid_t(std::atoi(e->d_name)));
        closedir(d);
    }
    return tids;
}

bool WaitForRuns(int atLeast) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gHookRuns.load() < atLeast && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return gHookRuns.load() >= atLeast;
}

TEST(TerminationHandler, EverySignalReachesTheHookWhicheverThreadItLandsOn) {
    plat::os::installTerminationHandler(&CountingHook);
    // Let the listening thread reach its read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const int before = gHookRuns.load();
        // One signal to each thread in turn, so one of them lands on the listener itself.
        for (pid_t tid : ThreadsOfThisProcess()) {
            const int expected = gHookRuns.load() + 1;
            ASSERT_EQ(0, syscall(SYS_tgkill, getpid(), tid, SIGTERM));
            ASSERT_TRUE(WaitForRuns(expected)) << "a signal to thread " << tid << " never reached the hook";
        }
        EXPECT_GT(gHookRuns.load(), before);
    }
    EXPECT_TRUE(plat::os::terminationRequested());
}

}  // namespace
