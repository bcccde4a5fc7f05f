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
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <plat/os/Process.h>

namespace {

std::atomic<int> gHookRuns{0};
void CountingHook() { gHookRuns.fetch_add(1); }

// True when the thread blocks SIGTERM (its "SigBlk" mask in /proc): a signal sent to the
// process never lands there. The thread sanitizer's own background thread is one.
bool BlocksTermination(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// The threads of this process a signal to the process may land on.
std::vector<pid_t> ThreadsOfThisProcess() {
    std::vector<pid_t> tids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && !BlocksTermination(pid_t(std::atoi(e->d_name))))
                tids.push_back(pid_t(std::atoi(e->d_name)));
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
