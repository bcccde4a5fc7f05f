// The real program, as built: it finds the demo data from its folder, runs frames until
// SIGTERM or SIGINT and then exits with code 0, quietly. Its guards, windows and user files go
// to a scratch folder, never the real user's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The environment with the scratch folder in place of the user's runtime and data folders.
std::vector<std::string> ScratchEnvironment(const std::string& folder) {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + folder, "XDG_DATA_HOME=" + folder};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(entry);
    }
    return env;
}

TEST(GameMain, ExitsWithZeroOnTerminationSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        char folderPattern[] = "/tmp/hollinfall-run-XXXXXX";
        ASSERT_NE(mkdtemp(folderPattern), nullptr);
        const std::string folder = folderPattern;
        const std::string errPath = folder + "/output.txt";
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(errFd, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        posix_spawn_file_actions_adddup2(&actions, errFd, 1);
        std::vector<std::string> env = ScratchEnvironment(folder);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(HOLLINFALL_PATH), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, HOLLINFALL_PATH, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(errFd);
        ASSERT_EQ(spawned, 0);

        // The termination handler's helper thread exists once the handler is installed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ThreadCount(pid) < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool started = ThreadCount(pid) >= 2;
        if (started) std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it run some frames

        int status = 0;
        const bool signalled = started && kill(pid, sig) == 0;
        const bool ended = WaitBounded(pid, &status, std::chrono::seconds(10));
        const std::string output = ReadFile(errPath.c_str());
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(started) << "the program did not start: " << output;
        ASSERT_TRUE(signalled);
        ASSERT_TRUE(ended) << "no exit after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(output, "") << "the program printed";
    }
}

}  // namespace
