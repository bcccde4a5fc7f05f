// A program that returns from main with a file controller still running ends with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace {

// The exit status, or -1 when it ended by a signal or did not end within 20 s.
int runProbe() {
    std::string program = CONTROLLER_EXIT_PROBE;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

}  // namespace

TEST(ControllerExit, ReturningFromMainWithAControllerRunningExitsZero) {
    // Exit races the running threads: a few runs give a lost race a chance to show.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(0, runProbe()) << "run " << run;
}
