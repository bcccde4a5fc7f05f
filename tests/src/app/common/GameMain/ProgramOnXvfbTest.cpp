// The real program on a real window system (an Xvfb server of the test's own): its window
// shows where the window system can see it and Alt+Enter takes it to full screen and back; a
// close request from the window system, as a
// window manager sends it, ends the program in order with exit code 0, quietly; and so does
// the window system going away, with one line saying so.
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

class ProgramOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.start(&error)) << error;
        const xvfb::RunResult tool = xvfb::run(server.display(), {"xdotool", "version"});
        ASSERT_TRUE(tool.ran && tool.exitCode == 0) << "xdotool: " << tool.output;
        char folderPattern[] = "/tmp/hollinfall-xvfb-XXXXXX";
        ASSERT_NE(mkdtemp(folderPattern), nullptr);
        folder = folderPattern;
        start();
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    void start() {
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
            bool replaced = false;
            for (const char* name :
                 {"XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="})
                replaced = replaced || entry.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(HOLLINFALL_PATH), nullptr};
        const int spawned = posix_spawn(&pid, HOLLINFALL_PATH, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(outFd);
        ASSERT_EQ(spawned, 0);
    }

    std::string output() const {
        std::string text;
        if (FILE* f = std::fopen((folder + "/output.txt").c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    // The program's window once it stays: the window system's window may be made anew when
    // drawing starts. 0 when it did not show.
    unsigned long settledWindow(int* x, int* y, int* width, int* height) {
        unsigned long shown = xvfb::findWindow(server.display(), "Hollinfall", 30000);
        if (!shown) return 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const unsigned long again = xvfb::findWindow(server.display(), "Hollinfall", 5000);
            const xvfb::RunResult geometry = xvfb::run(
                server.display(), {"xdotool", "getwindowgeometry", "--shell", std::to_string(again)});
            const bool stable = again && again == shown && geometry.exitCode == 0;
            shown = again;
            if (stable) {
                std::sscanf(geometry.output.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", x, y, width,
                            height);
                return shown;
            }
        }
        return 0;
    }

    // The exit code, or -1 when it did not end by itself in 20 s (it is killed then).
    int waitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    xvfb::Server server;
    std::string folder;
    pid_t pid = -1;
};

TEST_F(ProgramOnXvfb, ItsWindowShowsGoesFullScreenAndCloseFromTheWindowSystemEndsItWithZero) {
    int x = -1, y = -1, width = 0, height = 0;
    const unsigned long window = settledWindow(&x, &y, &width, &height);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    // Inside the 1280 x 1024 screen, with a client area of its own.
    EXPECT_GT(width, 1);
    EXPECT_GT(height, 1);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + width, 1280);
    EXPECT_LE(y + height, 1024);

    // Alt+Enter: full screen on the monitor (the engine keeps its menu bar's strip at the
    // top), and back to the same window.
    auto toggle = [&](unsigned long on, int* gx, int* gy, int* gw, int* gh) {
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(on)});
        xvfb::run(server.display(), {"xdotool", "key", "alt+Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return settledWindow(gx, gy, gw, gh);
    };
    int fx = -1, fy = -1, fw = 0, fh = 0;
    const unsigned long full = toggle(window, &fx, &fy, &fw, &fh);
    ASSERT_NE(full, 0u) << output();
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fw, 1280);
    EXPECT_EQ(fy + fh, 1024);
    EXPECT_LE(fy, 20);
    int bx = -1, by = -1, bw = 0, bh = 0;
    const unsigned long back = toggle(full, &bx, &by, &bw, &bh);
    ASSERT_NE(back, 0u) << output();
    EXPECT_EQ((std::vector<int>{bx, by, bw, bh}), (std::vector<int>{x, y, width, height}));

    EXPECT_TRUE(xvfb::requestClose(server.display(), back));
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_EQ(output(), "") << "the program printed";
}

TEST_F(ProgramOnXvfb, TheWindowSystemGoingAwayEndsItInOrder) {
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_NE(settledWindow(&x, &y, &width, &height), 0u)
        << "the program's window did not show: " << output();
    server.stop();
    EXPECT_EQ(waitForExit(), 0) << output();
    // A frame presented while the server goes may find the surface gone first and fall back
    // to the copy; nothing else is printed.
    std::string text = output();
    const std::string fallback = "[Gpu] the window is shown through a copy of each frame: the window's surface has gone\n";
    if (text.rfind(fallback, 0) == 0) text.erase(0, fallback.size());
    EXPECT_EQ(text, "[window] the display went away: its windows close\n") << output();
}

}  // namespace
