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

    struct Geometry {
        int x = -1, y = -1, width = 0, height = 0;
        bool operator==(const Geometry&) const = default;
    };

    // The program's window once it stays: the same window with the same geometry on two looks
    // in a row (the window system's window may be made anew when drawing starts, and a change
    // of mode takes a while on a loaded machine) and, when unlike is given, a geometry other
    // than that one. 0 when it did not show or did not settle within a bound only a hang
    // reaches.
    unsigned long settledWindow(Geometry* out, const Geometry* unlike = nullptr) {
        unsigned long shown = xvfb::findWindow(server.display(), "Hollinfall", 60000);
        if (!shown) return 0;
        Geometry last;
        bool haveLast = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const unsigned long again = xvfb::findWindow(server.display(), "Hollinfall", 5000);
            const xvfb::RunResult geometry = xvfb::run(
                server.display(), {"xdotool", "getwindowgeometry", "--shell", std::to_string(again)});
            Geometry now;
            const bool read = again && geometry.exitCode == 0 &&
                              std::sscanf(geometry.output.c_str(), "WINDOW=%*u X=%d Y=%d WIDTH=%d HEIGHT=%d", &now.x,
                                          &now.y, &now.width, &now.height) == 4;
            const bool stable = read && haveLast && again == shown && now == last && !(unlike && now == *unlike);
            shown = again;
            last = now;
            haveLast = read;
            if (stable) {
                *out = now;
                return shown;
            }
        }
        return 0;
    }

    // The exit code, or -1 when it did not end by itself within a bound only a hang reaches
    // (it is killed then).
    int waitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
    Geometry first;
    const unsigned long window = settledWindow(&first);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    // Inside the 1280 x 1024 screen, with a client area of its own.
    EXPECT_GT(first.width, 1);
    EXPECT_GT(first.height, 1);
    EXPECT_GE(first.x, 0);
    EXPECT_GE(first.y, 0);
    EXPECT_LE(first.x + first.width, 1280);
    EXPECT_LE(first.y + first.height, 1024);

    // Alt+Enter: full screen on the monitor (the engine keeps its menu bar's strip at the
    // top), and back to the same window. Each toggle is looked at once the window has left
    // the geometry it had before the key and settled.
    auto toggle = [&](unsigned long on, const Geometry& before, Geometry* after) {
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(on)});
        xvfb::run(server.display(), {"xdotool", "key", "alt+Return"});
        return settledWindow(after, &before);
    };
    Geometry full;
    const unsigned long fullWindow = toggle(window, first, &full);
    ASSERT_NE(fullWindow, 0u) << "no change of mode: " << output();
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.y + full.height, 1024);
    EXPECT_LE(full.y, 20);
    Geometry back;
    const unsigned long backWindow = toggle(fullWindow, full, &back);
    ASSERT_NE(backWindow, 0u) << "no change of mode: " << output();
    EXPECT_EQ((std::vector<int>{back.x, back.y, back.width, back.height}),
              (std::vector<int>{first.x, first.y, first.width, first.height}));

    EXPECT_TRUE(xvfb::requestClose(server.display(), backWindow));
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_EQ(output(), "") << "the program printed";
}

TEST_F(ProgramOnXvfb, TheWindowSystemGoingAwayEndsItInOrder) {
    Geometry shown;
    ASSERT_NE(settledWindow(&shown), 0u)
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
