// The real program on a real window system (an Xvfb server of the test's own): its window
// shows where the window system can see it, and a close request from the window system, as
// a window manager sends it, ends the program in order with exit code 0, quietly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../../../platform/window/Fixtures/Xvfb.h"

extern char** environ;

namespace {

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

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

TEST(ProgramOnXvfb, ItsWindowShowsAndCloseFromTheWindowSystemEndsItWithZero) {
    xvfb::Server server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    const xvfb::RunResult tool = xvfb::run(server.display(), {"xdotool", "version"});
    ASSERT_TRUE(tool.ran && tool.exitCode == 0) << "xdotool: " << tool.output;

    char folderPattern[] = "/tmp/hollinfall-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(folderPattern), nullptr);
    const std::string folder = folderPattern;
    const std::string outPath = folder + "/output.txt";
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(outFd, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    // Its guards and user files go to the scratch folder; the display is the test's server.
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + folder, "XDG_DATA_HOME=" + folder,
                                    "DISPLAY=" + server.display()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool replaced = entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                              entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
                              entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                              entry.rfind("SDL_VIDEODRIVER=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(HOLLINFALL_PATH), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, HOLLINFALL_PATH, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    ASSERT_EQ(spawned, 0);

    const unsigned long window = xvfb::findWindow(server.display(), "Hollinfall", 30000);
    int status = 0;
    if (!window) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        const std::string output = ReadFile(outPath);
        std::filesystem::remove_all(folder);
        FAIL() << "the program's window did not show: " << output;
    }
    // The window system's window may be made anew when drawing starts: the one that stays.
    unsigned long shown = window;
    int x = -1, y = -1, width = 0, height = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const unsigned long again = xvfb::findWindow(server.display(), "Hollinfall", 5000);
        const xvfb::RunResult geometry =
            xvfb::run(server.display(), {"xdotool", "getwindowgeometry", "--shell", std::to_string(again)});
        const bool stable = again == shown && geometry.exitCode == 0;
        shown = again;
        if (stable) {
            std::sscanf(geometry.output.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width,
                        &height);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    // Inside the 1280 x 1024 screen, with a client area of its own.
    EXPECT_GT(width, 1);
    EXPECT_GT(height, 1);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + width, 1280);
    EXPECT_LE(y + height, 1024);
    EXPECT_NE(shown, 0u);
    EXPECT_TRUE(xvfb::requestClose(server.display(), shown));
    const bool ended = WaitBounded(pid, &status, std::chrono::seconds(20));
    const std::string output = ReadFile(outPath);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(ended) << "no exit after the close request: " << output;
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "") << "the program printed";
}

}  // namespace
