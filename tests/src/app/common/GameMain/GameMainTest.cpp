// The program runs frames until SIGTERM or SIGINT and then exits with code 0, quietly.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char** environ;

namespace {

int ThreadCount(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(path.c_str());
    if (!dir) return 0;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

// Waits for the child for at most timeout; kills it and returns false when it does not end.
bool WaitBounded(pid_t pid, int* status, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

std::string ReadFile(const char* path) {
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

TEST(GameMain, ExitsWithZeroOnTerminationSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        char errPath[] = "/tmp/hollinfall-stderr-XXXXXX";
        const int errFd = mkstemp(errPath);
        ASSERT_GE(errFd, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        posix_spawn_file_actions_adddup2(&actions, errFd, 1);
        char* argv[] = {const_cast<char*>(HOLLINFALL_PATH), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, HOLLINFALL_PATH, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(errFd);

        // The termination handler's helper thread exists once the handler is installed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ThreadCount(pid) < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(ThreadCount(pid), 2) << "the program did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it run some frames

        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_TRUE(WaitBounded(pid, &status, std::chrono::seconds(10))) << "no exit after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFile(errPath), "") << "the program printed";
        unlink(errPath);
    }
}

}  // namespace
