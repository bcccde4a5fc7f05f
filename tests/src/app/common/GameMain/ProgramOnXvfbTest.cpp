// The real program on a real window system (an Xvfb server of the test's own): its window
// shows where the window system can see it and Alt+Enter takes it to full screen and back; a
// close request from the window system, as a
// window manager sends it, ends the program in order with exit code 0, quietly; and so does
// the window system going away, with one line saying so. Holding W in the field walks the
// heroine up to the wall ahead of her, where she stays; a minute of the default demo's field
// opens no window of the tour, whose question (with its switch) shows on its dark blue body.
// Escape in the field saves into a new slot from the pause, and the next start's Continue loads
// it: she stands where she was saved, a chest she opened stands open, and saving over that
// slot asks first; a slot the pack tool
// made loads with its placement, money, clocks and items (the slots are read back with the game's
// own save key). At the title, the downloaded-content list opens on the demo's packages and
// cancel goes on to the menu; the install page copies the data sets into the user's folder and
// its last message leads back to the title; the received post
// shows in the post window, decide turns to the profile and cancel goes on to the menu. In a
// developer's run with the prototype menus the demo dialog's OK hands the pad to the kit's
// grid, whose selection list answers in a pop-up. The main menu and its styles page show the
// heroine's model in the middle. In a development run the debug menu's keys open a viewer and
// the shell, typed into, opens another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>

#include "../../../../platform/window/Fixtures/Xvfb.h"
#include "SlotReader.h"

extern char** environ;

namespace {

// The waits' bounds are hang guards. A full test run starts every program side by side, so
// a program may run several times slower than alone: each bound is twice what a quiet machine
// needs; under the thread sanitizer three times that again, as the entries' own limits are.
#if defined(VIREO_SANITIZE_THREAD)
constexpr int kSlowdown = 6;
#else
constexpr int kSlowdown = 2;
#endif

// A written picture's pixels, looked at in the coordinates of the 1,280 x 720 screen.
struct Picture {
    std::size_t width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // False when the file cannot be read as a PNG picture.
    bool read(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return png_image_free(&image), false;
        width = image.width;
        height = image.height;
        return width > 0 && height > 0;
    }
    // The pixel at (x, y) of the screen.
    std::array<int, 3> at(int x, int y) const {
        const std::size_t px = std::min(width - 1, width * std::size_t(x) / 1280);
        const std::size_t py = std::min(height - 1, height * std::size_t(y) / 720);
        const unsigned char* p = &rgb[3 * (py * width + px)];
        return {p[0], p[1], p[2]};
    }
    // Pixels of the box [x0, x1) x [y0, y1) of the screen for which is(r, g, b) holds.
    template <typename Is>
    int count(int x0, int y0, int x1, int y1, Is is) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::array<int, 3> c = at(x, y);
                if (is(c[0], c[1], c[2])) ++n;
            }
        return n;
    }
};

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
        prepareFolder();
        start();
    }
    // Called once the scratch folder (also the user data folder) exists, before the start.
    virtual void prepareFolder() {}
    // What the program is started with besides its path, and besides its scratch environment.
    virtual std::vector<std::string> arguments() const { return {}; }
    virtual std::vector<std::string> environment() const { return {}; }
    // False: started without XDG_RUNTIME_DIR, its fallback runtime folder in TMPDIR (the
    // scratch folder, so still its own).
    virtual bool runtimeFolderGiven() const { return true; }
    // The program started: the build's, or one in another folder tree, which then finds that
    // tree's data folder.
    virtual const char* program() const { return HOLLINFALL_PATH; }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        // The program is killed, never ends on its own: a sanitizer report it wrote (the thread
        // sanitizer goes on after one) would set no exit status anybody reads. Its output says.
        if (!folder.empty()) {
            const std::string text = output();
            for (const char* mark : {"WARNING: ThreadSanitizer:", "ERROR: AddressSanitizer:", "runtime error: "}) {
                const std::size_t at = text.find(mark);
                if (at != std::string::npos)
                    ADD_FAILURE() << "the program reported under its sanitizer:\n"
                                  << text.substr(at >= 200 ? at - 200 : 0, 8000);
            }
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
        std::vector<std::string> env = {runtimeFolderGiven() ? "XDG_RUNTIME_DIR=" + folder : "TMPDIR=" + folder,
                                        "XDG_DATA_HOME=" + folder, "DISPLAY=" + server.display()};
        for (const std::string& e : environment()) env.push_back(e);
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const char* name : {"XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=",
                                     "SDL_VIDEODRIVER=", "TMPDIR="})
                replaced = replaced || entry.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = arguments();
        std::vector<char*> argv = {const_cast<char*>(program())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        exitCode = -1;
        const int spawned = posix_spawn(&pid, program(), &actions, nullptr, argv.data(), envp.data());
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
        unsigned long shown = xvfb::findWindow(server.display(), "Hollinfall", 60000 * kSlowdown);
        if (!shown) return 0;
        Geometry last;
        bool haveLast = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * kSlowdown);
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const unsigned long again = xvfb::findWindow(server.display(), "Hollinfall", 5000 * kSlowdown);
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

    // Whether the program has ended (its exit code kept for waitForExit). The waits below stop
    // on it: a program that died (a crash, or killed for memory) fails its test at once, with
    // its output, where every wait would have run out its bound past the entry's own limit.
    bool ended() const {
        if (pid <= 0) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        pid = -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    // The exit code, or -1 when it did not end by itself within a bound only a hang reaches
    // (it is killed then).
    int waitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * kSlowdown);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ended()) return exitCode;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    xvfb::Server server;
    std::string folder;
    mutable pid_t pid = -1;
    mutable int exitCode = -1;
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

// Started without XDG_RUNTIME_DIR: the libraries it starts are given its fallback runtime
// folder, so none of them complains of a missing one, and nothing is printed.
class ProgramWithoutRuntimeFolderOnXvfb : public ProgramOnXvfb {
protected:
    bool runtimeFolderGiven() const override { return false; }
};

TEST_F(ProgramWithoutRuntimeFolderOnXvfb, TheLibrariesGetItsOwnRuntimeFolderAndNothingIsPrinted) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/plat-" + std::to_string(geteuid())));
    EXPECT_TRUE(xvfb::requestClose(server.display(), window));
    EXPECT_EQ(waitForExit(), 0) << output();
    EXPECT_EQ(output(), "") << "the program printed";
}

// The program started with its presented frames written as pictures, every fifth one, and
// its debug print on standard error.
class ProgramWalkingOnXvfb : public ProgramOnXvfb {
protected:
    std::vector<std::string> arguments() const override {
        return {"--gpu", "vulkan", "--frames", folder + "/frames", "--every", "5"};
    }
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1"}; }

    // Whether the output holds text (after from) within a bound only a hang reaches.
    bool waitForOutput(const std::string& text, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90 * kSlowdown);
        while (std::chrono::steady_clock::now() < deadline) {
            if (output().find(text, from) != std::string::npos) return true;
            if (ended()) return output().find(text, from) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Holds key for the time given, in one xdotool run. The game keeps every key edge, so a short
    // press is never lost and counts once at any frame rate; a release a second run starts late
    // could make it a hold past the repeat delay.
    void hold(unsigned long window, const char* key, int milliseconds) {
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.3f", milliseconds / 1000.0);
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window), "keydown", key,
                                     "sleep", seconds, "keyup", key});
    }
    // A short press, as a player taps a key.
    void press(unsigned long window, const char* key) { hold(window, key, 30); }
    // Holds key until the output holds text after from (within a bound only a hang reaches).
    bool holdUntil(unsigned long window, const char* key, const std::string& text, std::size_t from) {
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window), "keydown", key});
        const bool came = waitForOutput(text, from);
        xvfb::run(server.display(), {"xdotool", "keyup", key});
        return came;
    }
    // Presses key until the output holds text after from, at most six times, each given 15 s
    // (longer under the thread sanitizer): a press that comes while the screen taking it still
    // opens waits for it a second at most, and a slow machine may take longer. False when the
    // text never came.
    bool pressUntil(unsigned long window, const char* key, const std::string& text, std::size_t from,
                    int seconds = 15, int presses = 6) {
        for (int tries = 0; tries < presses; ++tries) {
            press(window, key);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * kSlowdown);
            while (std::chrono::steady_clock::now() < deadline) {
                if (output().find(text, from) != std::string::npos) return true;
                if (ended()) return output().find(text, from) != std::string::npos;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return false;
    }
    // pressUntil on a screen or question that has just opened: it takes the pad once its
    // opening ends, and a press at once would be lost and cost a whole bound.
    bool pressOnceOpen(unsigned long window, const char* key, const std::string& text, std::size_t from) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return pressUntil(window, key, text, from);
    }
    // A new game from the title, as a player starts one: Return on New game once the menu takes
    // the pad, Return on the difficulty page's first choice (Normal), and Yes in the question,
    // whose cursor starts on No: Up, then Return. Each step is pressed again after 3 s (times
    // the slowdown), as a menu left alone for 8 s closes and opens again (the next round starts
    // there); an answer of No (the Up came while the question still opened) leaves the
    // difficulty page, where it is asked again. From: where the title's part of the output
    // begins (a title entered again). False when the title never went on to the zone.
    bool startNewGame(unsigned long window, std::size_t from = 0) {
        const std::string ready = "[GUI] title menu: takes input\n", asks = "[GUI] title menu: asks ",
                          answered = "[GUI] title menu: answered ";
        for (int round = 0; round < 4; ++round) {
            if (!waitForOutput(ready, from)) return false;
            std::size_t at = output().find(ready, from);
            from = at + ready.size();
            if (!pressUntil(window, "Return", "[GUI] title menu: page 2\n", at, 3, 2)) continue;
            for (int tries = 0; tries < 3; ++tries) {
                if (!pressUntil(window, "Return", asks, at, 3, 2)) break;
                const std::size_t asked = output().find(asks, at);
                // The question opens before it takes the pad.
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                press(window, "Up");
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!pressUntil(window, "Return", answered, asked, 3, 3)) break;
                at = output().find(answered, asked);
                if (output().compare(at, answered.size() + 2, answered + "0\n") == 0)
                    return waitForOutput("main state change [STATE_TITLE] -> [STATE_ZONE]\n", at);
                at += answered.size();
            }
        }
        return false;
    }

    // What a frame shows, as shares of its pixels: the sky (bluish), the ground (green), what
    // stands on it (the grey and brown of the wall, the crates and the heroine) and black (no
    // world drawn yet).
    struct Look {
        long number = -1;
        std::string path;
        std::filesystem::file_time_type written;
        double sky = 0, ground = 0, standing = 0, black = 0;
        // The mean colour of a small box right of the first choice of a question centred on
        // the screen (inside its body, clear of its texts and of the heroine).
        double box[3] = {0, 0, 0};
        // The mean colour of a box in the middle of such a question, between its title and its
        // first choice (x 632 to 648, y 340 to 346): where the destination's beacon stands behind
        // it at the start.
        double middle[3] = {0, 0, 0};
        // The share of a band across the left edge of such a question, at its choices' height,
        // in the cream of the demo window's border.
        double rim = 0;
        // The mean colour of a strip of the battle command panel's background, left of its
        // slots (the demo draws it in the current style's colour).
        double panel[3] = {0, 0, 0};
        // The share of white pixels where the battle's chain info writes its target's name
        // (the top right, left of the navigation map).
        double chain = 0;
        // The share of a box inside the field clock's dial (left of the navigation map, clear
        // of its ticks and of the hands in a short run) in the dial's face colour, and whether
        // the dial holds the hour hand's orange. The demo draws the dial in colours none of the
        // shares above counts, so the clock changes none of them.
        double dial = 0;
        bool hourHand = false;
        // Pixels of the navigation map (centred at 1058, 184, its reach 116 pixels round) in
        // the light cyan of the demo's square icon, and pixels just outside its plate (132 to
        // 142 pixels out) in the red of a target's marker.
        int placeIcon = 0;
        int rimMarker = 0;
        // The rows of the battle pause menu's item list counted from its top: each a band in the
        // demo cells' dark blue, looked at right of the row's number, icon and name and left of
        // what the demo's own screen draws over the list. The list stands a row higher while the abilities tab
        // is locked, as in the demo's new game.
        int itemRows = 0;
        // The same rows a row lower, where they stand under the open abilities tab's strip.
        int itemRowsUnderTabs = 0;
        // Pixels in the magenta of the mission destination's beacon, an effect the field draws
        // in the world (nothing else of the demo has that colour).
        int beacon = 0;
        // Bright pixels over the right end of the field's HP window (x 455 to 524, y 575 to 650),
        // which holds only its dark panel: the encounter dial's rim and lines where they reach it.
        int overHpWindow = 0;
        // Pixels in the orange of the title logo's outline, in the box the logo stands in at the
        // title (x 350 to 930, y 140 to 240 of the 1,280 x 720 screen).
        int titleLogo = 0;
        // Pixels of a figure standing in the beacon: on each row, the dark grey pixels (the
        // demo body's shade) between the row's first and last pixel in the beacon's magenta.
        int inBeacon = 0;
        bool world() const { return black < 0.01 && sky > 0.2 && ground > 0.2; }
        std::string said() const {
            char line[160];
            std::snprintf(line, sizeof line,
                          "frame %ld: sky %.3f ground %.3f standing %.3f black %.3f rim %.4f beacon %d logo %d\n", number,
                          sky, ground, standing, black, rim, beacon, titleLogo);
            return line;
        }
    };

    // False when the picture cannot be read as a PNG file.
    static bool lookAt(const std::string& path, Look* look) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
        const std::size_t count = std::size_t(image.width) * image.height;
        if (count == 0) return false;
        std::size_t sky = 0, ground = 0, standing = 0, black = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int r = pixels[3 * i], g = pixels[3 * i + 1], b = pixels[3 * i + 2];
            const int low = std::min({r, g, b}), high = std::max({r, g, b});
            if (r + g + b < 30)
                ++black;
            else if (b - r >= 12 && b >= g)
                ++sky;
            else if (g - r >= 12 && g - b >= 12)
                ++ground;
            else if (high - low <= 24 && r > 60 && r < 200)
                ++standing;
            if (r >= 150 && b >= 150 && g <= 100 && std::abs(r - b) <= 80) ++look->beacon;
        }
        const std::size_t x0 = std::size_t(image.width) * 680 / 1280, y0 = std::size_t(image.height) * 340 / 720;
        const std::size_t bw = std::max<std::size_t>(1, image.width * 30 / 1280),
                          bh = std::max<std::size_t>(1, image.height * 10 / 720);
        for (std::size_t y = y0; y < y0 + bh && y < image.height; ++y)
            for (std::size_t x = x0; x < x0 + bw && x < image.width; ++x)
                for (int c = 0; c < 3; ++c) look->box[c] += pixels[3 * (y * image.width + x) + c] / double(bw * bh);
        {
            const std::size_t mx0 = std::size_t(image.width) * 632 / 1280, mx1 = std::size_t(image.width) * 648 / 1280;
            const std::size_t my0 = std::size_t(image.height) * 340 / 720, my1 = std::size_t(image.height) * 346 / 720;
            const double n = double(std::max<std::size_t>(1, (mx1 - mx0) * (my1 - my0)));
            for (std::size_t y = my0; y < my1 && y < image.height; ++y)
                for (std::size_t x = mx0; x < mx1 && x < image.width; ++x)
                    for (int c = 0; c < 3; ++c) look->middle[c] += pixels[3 * (y * image.width + x) + c] / n;
        }
        const std::size_t rx0 = std::size_t(image.width) * 500 / 1280, rx1 = std::size_t(image.width) * 640 / 1280;
        const std::size_t ry0 = std::size_t(image.height) * 350 / 720, ry1 = std::size_t(image.height) * 370 / 720;
        std::size_t rim = 0;
        for (std::size_t y = ry0; y < ry1 && y < image.height; ++y)
            for (std::size_t x = rx0; x < rx1 && x < image.width; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (p[0] >= 215 && p[1] >= 195 && p[2] >= 140 && p[2] <= 215 && p[0] >= p[2] + 30) ++rim;
            }
        look->rim = double(rim) / double(std::max<std::size_t>(1, (rx1 - rx0) * (ry1 - ry0)));
        const std::size_t px = std::size_t(image.width) * 932 / 1280, py = std::size_t(image.height) * 620 / 720;
        const std::size_t pw = std::max<std::size_t>(1, image.width * 10 / 1280),
                          ph = std::max<std::size_t>(1, image.height * 40 / 720);
        for (std::size_t y = py; y < py + ph && y < image.height; ++y)
            for (std::size_t x = px; x < px + pw && x < image.width; ++x)
                for (int c = 0; c < 3; ++c) look->panel[c] += pixels[3 * (y * image.width + x) + c] / double(pw * ph);
        const std::size_t cx0 = std::size_t(image.width) * 876 / 1280, cx1 = std::size_t(image.width) * 924 / 1280;
        const std::size_t cy0 = std::size_t(image.height) * 78 / 720, cy1 = std::size_t(image.height) * 100 / 720;
        std::size_t white = 0;
        for (std::size_t y = cy0; y < cy1 && y < image.height; ++y)
            for (std::size_t x = cx0; x < cx1 && x < image.width; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (p[0] >= 200 && p[1] >= 200 && p[2] >= 200) ++white;
            }
        look->chain = double(white) / double(std::max<std::size_t>(1, (cx1 - cx0) * (cy1 - cy0)));
        const std::size_t dx0 = std::size_t(image.width) * 852 / 1280, dx1 = std::size_t(image.width) * 874 / 1280;
        const std::size_t dy0 = std::size_t(image.height) * 176 / 720, dy1 = std::size_t(image.height) * 198 / 720;
        std::size_t face = 0;
        for (std::size_t y = dy0; y < dy1 && y < image.height; ++y)
            for (std::size_t x = dx0; x < dx1 && x < image.width; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (std::abs(p[0] - 110) <= 8 && std::abs(p[1] - 70) <= 8 && std::abs(p[2] - 120) <= 8) ++face;
            }
        look->dial = double(face) / double(std::max<std::size_t>(1, (dx1 - dx0) * (dy1 - dy0)));
        for (std::size_t y = image.height * 168 / 720; y < image.height * 240 / 720 && !look->hourHand; ++y)
            for (std::size_t x = image.width * 846 / 1280; x < image.width * 918 / 1280; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (p[0] >= 220 && p[1] >= 150 && p[1] <= 200 && p[2] <= 100) {
                    look->hourHand = true;
                    break;
                }
            }
        {
            const double sx = image.width / 1280.0, sy = image.height / 720.0;
            for (int y = 184 - 143; y <= 184 + 143; ++y)
                for (int x = 1058 - 143; x <= 1058 + 143; ++x) {
                    const double d = std::hypot(double(x - 1058), double(y - 184));
                    const std::size_t px = std::size_t(x * sx), py = std::size_t(y * sy);
                    if (d > 142.0 || px >= image.width || py >= image.height) continue;
                    const unsigned char* p = &pixels[3 * (py * image.width + px)];
                    if (d <= 116.0 && std::abs(p[0] - 191) <= 14 && p[1] >= 235 && p[2] >= 235) ++look->placeIcon;
                    if (d >= 132.0 && p[0] >= 235 && std::abs(p[1] - 128) <= 16 && std::abs(p[2] - 128) <= 16)
                        ++look->rimMarker;
                }
        }
        auto countRows = [&](int top) {
            int rows = 0;
            for (int row = 0; row < 13; ++row) {
                const std::size_t y = image.height * std::size_t(top + 28 * row + 13) / 720;
                std::size_t band = 0, seen = 0;
                // Right of a row's number, icon and name (a filled row's icon and name would
                // break the band), left of where the battle's background shows through.
                for (std::size_t x = image.width * 400 / 1280; x < image.width * 560 / 1280 && y < image.height;
                     x += 2) {
                    const unsigned char* p = &pixels[3 * (y * image.width + x)];
                    ++seen;
                    // Bluer than the battle's grey sky behind it.
                    if (std::abs(p[1] - 65) <= 12 && p[2] >= 78 && p[2] <= 104 && p[2] - p[0] >= 35) ++band;
                }
                if (seen == 0 || band * 10 < seen * 8) break;
                rows = row + 1;
            }
            return rows;
        };
        for (std::size_t y = image.height * 575 / 720; y < image.height * 650 / 720; ++y)
            for (std::size_t x = image.width * 455 / 1280; x < image.width * 524 / 1280; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (std::max({p[0], p[1], p[2]}) > 170) ++look->overHpWindow;
            }
        for (std::size_t y = image.height * 140 / 720; y < image.height * 240 / 720; ++y)
            for (std::size_t x = image.width * 350 / 1280; x < image.width * 930 / 1280; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (std::abs(p[0] - 191) <= 12 && std::abs(p[1] - 96) <= 12 && std::abs(p[2] - 32) <= 12) ++look->titleLogo;
            }
        look->itemRows = countRows(172);
        look->itemRowsUnderTabs = countRows(200);
        look->sky = double(sky) / double(count);
        look->ground = double(ground) / double(count);
        look->standing = double(standing) / double(count);
        look->black = double(black) / double(count);
        for (std::size_t y = 0; y < image.height; ++y) {
            const unsigned char* row = &pixels[3 * y * image.width];
            const auto magenta = [&](std::size_t x) {
                const unsigned char* p = row + 3 * x;
                return p[0] >= 150 && p[2] >= 150 && p[1] <= 100 && std::abs(p[0] - p[2]) <= 80;
            };
            std::size_t first = image.width, last = 0;
            for (std::size_t x = 0; x < image.width; ++x)
                if (magenta(x)) first = std::min(first, x), last = x;
            for (std::size_t x = first + 1; x < last; ++x) {
                const unsigned char* p = row + 3 * x;
                const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
                if (high < 140 && high - low <= 40) ++look->inBeacon;
            }
        }
        return true;
    }

    // Reads the pictures written since the last call, in order, into looks; the newest is left
    // for later, as it may still be being written.
    void readNewFrames() {
        std::vector<std::filesystem::path> pictures;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/frames", error))
            if (entry.path().extension() == ".png") pictures.push_back(entry.path());
        std::sort(pictures.begin(), pictures.end());
        if (!pictures.empty()) pictures.pop_back();
        for (const std::filesystem::path& picture : pictures) {
            Look look;
            if (std::sscanf(picture.filename().c_str(), "frame-%ld.png", &look.number) != 1) continue;
            if (!looks.empty() && look.number <= looks.back().number) continue;
            look.path = picture.string();
            look.written = std::filesystem::last_write_time(picture, error);
            if (error || !lookAt(picture.string(), &look)) continue;
            looks.push_back(look);
            seen += look.said();
        }
    }

    // Polls the frames until done() holds (true) or the bound passes (false).
    template <typename Done>
    bool pollFrames(std::chrono::seconds bound, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + bound * kSlowdown;
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            readNewFrames();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        readNewFrames();
        return done();
    }

    // Whether the pictures read end in a still stretch after picture number after: three of the
    // world at least, over at least span of writing, alike in what stands on the ground.
    bool endsStill(long after, std::chrono::milliseconds span) const {
        if (looks.empty() || looks.back().number <= after || !looks.back().world()) return false;
        const Look& last = looks.back();
        std::size_t first = looks.size() - 1;
        while (first > 0 && looks[first - 1].number > after && looks[first - 1].world() &&
               std::abs(looks[first - 1].standing - last.standing) <= 0.003)
            --first;
        return looks.size() - first >= 3 && last.written - looks[first].written >= span;
    }

    // W held until she stands still past where she started, at the gate's wall: still since
    // the key for two seconds at least (a walker covers metres in that time), showing clearly
    // more of the wall standing than in before; within a minute. By frames, not by a held
    // time: on a slow machine a second of the key moves her a fraction of the way. before is
    // a copy: looks grows while the frames are polled.
    void walkToTheWall(unsigned long window, const Look before) {
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window)});
        const xvfb::RunResult down = xvfb::run(server.display(), {"xdotool", "keydown", "w"});
        ASSERT_EQ(down.exitCode, 0) << down.output;
        auto stopped = [&] {
            return looks.back().standing >= before.standing + 0.1 && endsStill(before.number, std::chrono::seconds(2));
        };
        const bool atTheWall = pollFrames(std::chrono::seconds(60), stopped);
        xvfb::run(server.display(), {"xdotool", "keyup", "w"});
        ASSERT_TRUE(atTheWall) << "she did not walk up to the wall and stay there (before: " << before.said()
                               << "):\n"
                               << seen << output();
    }

    // The field comes to rest in the pictures, with no enemy standing in it yet: the demo's
    // enemies come from its territories.
    ::testing::AssertionResult fieldRestsWithTheDemoEnemy() {
        if (!pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
            return ::testing::AssertionFailure() << "the field did not come to rest:\n" << seen << output();
        if (output().find("[Encount] the enemy <") != std::string::npos)
            return ::testing::AssertionFailure() << "an enemy popped before she entered a territory: " << output();
        return ::testing::AssertionSuccess();
    }
    // The zone reaches the field's idle state, and then the field rests as above.
    ::testing::AssertionResult theFieldStandsAndRests() {
        if (!waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
            return ::testing::AssertionFailure() << "the field never stood idle: " << output();
        return fieldRestsWithTheDemoEnemy();
    }
    // A held (the east territory lies on her start's row, from eight metres along +x, which the
    // camera behind her shows on the picture's left) until she enters it; there she stands,
    // its wisp pops, comes to her over the path search and touches her, and the encounter
    // starts.
    ::testing::AssertionResult walkIntoTheEncounter(unsigned long window) {
        const std::size_t from = output().size();
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window)});
        const xvfb::RunResult down = xvfb::run(server.display(), {"xdotool", "keydown", "a"});
        if (down.exitCode != 0) return ::testing::AssertionFailure() << down.output;
        const bool entered = waitForOutput(kEnterEast, from);
        xvfb::run(server.display(), {"xdotool", "keyup", "a"});
        if (!entered) return ::testing::AssertionFailure() << "she entered no territory: " << output().substr(from);
        if (!waitForOutput("[Encount] the enemy <auto_00001_00> pops at (", from))
            return ::testing::AssertionFailure() << "no enemy popped: " << output().substr(from);
        if (!waitForOutput("[Field] the symbol auto_00001_00 notices her\n", from))
            return ::testing::AssertionFailure() << "the enemy did not notice her: " << output().substr(from);
        if (!waitForOutput("[ZoneState] zone state change [STATE_FIELD_IDLE] -> [STATE_ENCOUNT]\n", from))
            return ::testing::AssertionFailure() << "no encounter: " << output().substr(from);
        return ::testing::AssertionSuccess();
    }
    // The east territory's key: its monster-pop row's schedule row 4 and battle area 2, shifted
    // by 8 (0x200400).
    static constexpr const char* kEnterEast = "[FieldPlayerController] player enter territoryId <2098176>\n";

    // A new game from the title (Return) into the field; then whether a picture after the field
    // stood shows what shown looks for, within 90 s (and the window, 0 if it never showed).
    template <typename Shown>
    bool newGameFieldShows(Shown shown, unsigned long* window) {
        Geometry geometry;
        *window = settledWindow(&geometry);
        if (*window == 0 || !startNewGame(*window)) return false;
        if (!waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n")) return false;
        readNewFrames();
        const long fieldFrom = looks.empty() ? -1 : looks.back().number;
        return pollFrames(std::chrono::seconds(90), [&] {
            return std::any_of(looks.begin(), looks.end(),
                               [&](const Look& look) { return look.number > fieldFrom && shown(look); });
        });
    }

    std::vector<Look> looks;
    std::string seen;  // every look, for the failure messages
};

// The road: the debug hub starts it, the logo state leads to the title, and confirm (Return)
// on the title menu's first item (Alt+Enter there only changes the window's mode), its
// difficulty and Yes start a new game: the zone state, zone 100's field. With the world drawn
// and the camera come to rest behind the heroine at her start, the wall lies 18 m ahead, small
// under the horizon. Holding W walks her to it, the camera following: what stands on the ground
// grows to cover much of the picture, and it stays the same over the last seconds of the hold,
// as she stands at the wall instead of walking through it. At her start the encounter dial stands clear of the HP window.
TEST_F(ProgramWalkingOnXvfb, ConfirmAtTheTitleStartsANewGameWhereHoldingWWalksTheHeroineUpToTheWall) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]\n")) << output();
    const std::string beforeKey = output();
    const std::size_t hub = beforeKey.find("main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n");
    ASSERT_NE(hub, std::string::npos) << beforeKey;
    EXPECT_NE(beforeKey.find("main state change [STATE_DEBUG_MENU] -> [STATE_SHOW_LOGO]\n", hub), std::string::npos)
        << beforeKey;
    EXPECT_EQ(beforeKey.find("[STATE_TITLE] -> [STATE_ZONE]"), std::string::npos) << beforeKey;
    // Alt+Enter on the title menu goes to full screen and back, and chooses nothing.
    ASSERT_TRUE(waitForOutput("[GUI] title menu: takes input\n")) << output();
    const std::size_t menu = output().find("[GUI] title menu: takes input\n");
    unsigned long now = window;
    for (int toggle = 0; toggle < 2; ++toggle) {
        Geometry before = shown;
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(now)});
        xvfb::run(server.display(), {"xdotool", "key", "alt+Return"});
        now = settledWindow(&shown, &before);
        ASSERT_NE(now, 0u) << "no change of mode: " << output();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(output().find("[GUI] title menu: page 2\n", menu), std::string::npos) << output();
    ASSERT_TRUE(startNewGame(now)) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();

    // At rest once the camera has come behind her: still for a second.
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n"
        << seen << output();
    const Look before = looks.back();
    EXPECT_LT(before.standing, 0.12) << seen;
    // The wisp stands within six metres: the encounter dial is up at the bottom, and its near
    // rim stays clear of the HP window at the lower left.
    EXPECT_EQ(before.overHpWindow, 0) << "the encounter dial over the HP window: " << before.path;
    ASSERT_NO_FATAL_FAILURE(walkToTheWall(now, before));
    const Look& last = looks.back();
    EXPECT_GT(last.standing, 0.22) << seen;
    EXPECT_GT(last.standing, 3 * before.standing) << seen;
}

// The field start makes the well the mission's destination, and the destination's marker, the
// demo effect "m_ref_mission01", stands in the world as a magenta beacon: it shows in the
// pictures while she stands at her start, and it stays where it stands when she walks off, so
// once she is at the wall, the camera behind her facing it, no picture shows it any more.
TEST_F(ProgramWalkingOnXvfb, TheDestinationsBeaconEffectStandsInTheFieldAndStaysBehindWhenSheWalksToTheWall) {
    unsigned long window = 0;
    ASSERT_TRUE(newGameFieldShows([](const Look& look) { return look.world() && look.beacon > 0; }, &window))
        << "no beacon in the field:\n"
        << seen << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n"
        << seen << output();
    const Look before = looks.back();
    // A column 6 m tall and 0.6 m across, some 10 to 20 m from the camera.
    EXPECT_GE(before.beacon, 300) << seen;
    ASSERT_NO_FATAL_FAILURE(walkToTheWall(window, before));
    EXPECT_EQ(looks.back().beacon, 0) << seen;
}

// The gate's trigger box stands across her way to the wall: walking there, she enters it once
// (its enter line names her object and the box), and walking back with S she leaves it.
TEST_F(ProgramWalkingOnXvfb, WalkingToTheWallSheEntersTheGatesTriggerBoxAndWalkingBackSheLeavesIt) {
    unsigned long window = 0;
    ASSERT_TRUE(newGameFieldShows([](const Look& look) { return look.world(); }, &window))
        << "no field:\n"
        << seen << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n"
        << seen << output();
    EXPECT_EQ(output().find("/ gate_trigger>"), std::string::npos) << "a contact before she walked: " << output();
    ASSERT_NO_FATAL_FAILURE(walkToTheWall(window, looks.back()));
    ASSERT_TRUE(waitForOutput(" / gate_trigger>\n")) << output();
    const std::string walked = output();
    auto lines = [](const std::string& text, const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    const std::size_t enter = walked.find("[OVERLAP_ENTER] <");
    ASSERT_NE(enter, std::string::npos) << walked;
    const std::string who = walked.substr(enter + 17, walked.find(" / ", enter) - enter - 17);
    EXPECT_FALSE(who.empty()) << walked;
    EXPECT_EQ(lines(walked, "[OVERLAP_ENTER] <" + who + " / gate_trigger>\n"), 1u) << walked;
    xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window)});
    ASSERT_EQ(xvfb::run(server.display(), {"xdotool", "keydown", "s"}).exitCode, 0);
    const bool left = waitForOutput("[OVERLAP_LEAVE] <" + who + " / gate_trigger>\n");
    xvfb::run(server.display(), {"xdotool", "keyup", "s"});
    ASSERT_TRUE(left) << output();
    const std::string back = output();
    EXPECT_EQ(lines(back, "[OVERLAP_ENTER] <" + who + " / gate_trigger>\n"), 1u) << back;
    EXPECT_EQ(lines(back, "[OVERLAP_LEAVE] <" + who + " / gate_trigger>\n"), 1u) << back;
}

// With no switch the demo is the game: a new game's first minute in the field, spent as a new
// player spends it (a walk, the main menu opened and closed), opens no window of the demo's tour
// (which, with VIREO_TOUR=1, asks its question a second into the field), and its log says what
// happened without the machine's folders, the scripts' call stacks or objects' addresses.
TEST_F(ProgramWalkingOnXvfb, AMinuteOfTheDefaultDemosFieldOpensNoWindowOfTheTour) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    const auto fieldStood = std::chrono::steady_clock::now();
    const std::size_t field = output().size();
    hold(window, "w", 2000);
    ASSERT_TRUE(pressUntil(window, "period", "-> [STATE_MAIN_MENU_IDLE]\n", field)) << output().substr(field);
    const std::size_t open = output().size();
    ASSERT_TRUE(pressOnceOpen(window, "BackSpace", "[STATE_MAIN_MENU_UNINIT] -> [STATE_FIELD_IDLE]\n", open))
        << output().substr(open);
    hold(window, "a", 1000);
    while (std::chrono::steady_clock::now() < fieldStood + std::chrono::seconds(60) && !ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(ended()) << "the program ended: " << output().substr(field);
    const std::string text = output();
    for (const char* tour : {"#choice", "#ChoiceMenu", "#tourlist"})
        EXPECT_EQ(text.find(std::string("addProduct: ") + tour + " "), std::string::npos) << tour << "\n"
                                                                                          << text;
    // The screens the player opened did show, named as the tour's would be.
    EXPECT_NE(text.find("addProduct: #MainMenu ", field), std::string::npos) << text.substr(field);
    EXPECT_EQ(text.find("fatal", field), std::string::npos) << text.substr(field);
    // The plain log (VIREO_DEBUG_LOG=1) names files by their place in the data folder, never by a
    // folder of the machine, and holds no script call stack, no role of a developer report, no
    // line of a lone ">", and no address in the screens' lines.
    const std::string build =
        std::filesystem::path(HOLLINFALL_PATH).parent_path().parent_path().string() + "/";
    EXPECT_EQ(text.find(build), std::string::npos) << build << "\n" << text;
    EXPECT_EQ(text.find(folder + "/"), std::string::npos) << text;
    EXPECT_NE(text.find("> opened [sys/filelist.win32.bin]\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("callstack"), std::string::npos) << text;
    EXPECT_EQ(text.find("> <("), std::string::npos) << text;
    EXPECT_EQ(text.find("\n>\n"), std::string::npos) << text;
    for (std::size_t at = 0; (at = text.find("Product", at)) != std::string::npos; ++at) {
        const std::string line =
            text.substr(text.rfind('\n', at) + 1, text.find('\n', at) - text.rfind('\n', at) - 1);
        std::size_t run = 0, longest = 0;
        for (const char c : line)
            longest = std::max(longest, run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0);
        EXPECT_LT(longest, 8u) << line;
    }
}

// The settlement west of the start, played as a new player plays it: holding D walks her to
// the first chest, whose sign offers to open it; Return opens it, the item-get notice shows,
// the three potions are hers and the chest stands open (its opened model). Holding W then
// brings her to Tarrow at his stall, whose talk starts on Return with his name over his line;
// the choice's first answer opens his wares, the Westgate shop, where she buys a book, and
// leaving it ends the talk with his goodbye, the field hers again.
class ProgramSettlementOnXvfb : public ProgramWalkingOnXvfb {
protected:
    // A new game started in the program's window and on until its field is idle: the window,
    // and where the field's idle line stands in the output.
    void enterNewGame(unsigned long* window, std::size_t* field) {
        Geometry shown;
        *window = settledWindow(&shown);
        ASSERT_NE(*window, 0u) << "the program's window did not show: " << output();
        ASSERT_TRUE(startNewGame(*window)) << output();
        ASSERT_TRUE(waitForOutput(kFieldIdle)) << output();
        *field = output().find(kFieldIdle);
    }
    static constexpr const char* kFieldIdle = "[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n";
};

TEST_F(ProgramSettlementOnXvfb, SheOpensTheChestOnHerWayAndBuysAtTheStallKeepersShopHisTalkOpens) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(enterNewGame(&window, &field));
    // The first chest's body is made once its models have loaded (later than the field's rest
    // on a loaded machine).
    ASSERT_TRUE(waitForOutput(" pm_chest_01 f066\n")) << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    // Both chests stand in the field, closed.
    // A new game's world clock stands at midnight: Wend sleeps by his hut, not in the garden.
    EXPECT_TRUE(waitForOutput("[Population] en_npc_1006 stands at (-16.00, 0.00, 12.00)\n", field))
        << output().substr(field);
    for (const char* chest : {"pm_chest_01", "pm_chest_02"})
        EXPECT_NE(output().find(std::string("name <") + chest + "> spec <f066> "), std::string::npos) << chest;

    const std::size_t walked = output().size();
    ASSERT_TRUE(holdUntil(window, "d", ": $fld_act_open\n", walked)) << output().substr(walked);
    const std::size_t opening = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "[Treasure] she opens pm_chest_01 (tb_set_001): it_potion x3\n", opening))
        << output().substr(opening);
    EXPECT_TRUE(waitForOutput("addProduct: #NoticeG ", opening)) << output().substr(opening);
    // Opened, the chest is shown again under its opened model and is no target to open.
    EXPECT_TRUE(waitForOutput(" pm_chest_01 f06601\n", opening)) << output().substr(opening);
    EXPECT_EQ(output().find(": $fld_act_open\n", output().find("[Treasure] she opens", opening)), std::string::npos);

    // Tarrow's stall lies ahead of her; his talk and the choice of his wares.
    const std::size_t onward = output().size();
    ASSERT_TRUE(holdUntil(window, "w", ": $fld_act_talk\n", onward)) << output().substr(onward);
    const std::size_t asking = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "[Talk] she talks to en_npc_1002: $tk_tarrow_1\n", asking))
        << output().substr(asking);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "addProduct: #ChoiceMenu ", asking)) << output().substr(asking);
    const std::size_t chose = output().find("addProduct: #ChoiceMenu ", asking);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "addProduct: #MainShopMenu ", chose)) << output().substr(chose);
    const std::size_t shop = output().find("addProduct: #MainShopMenu ", chose);
    // Buy: his wares; the fifth row, the herbal primer, costs nothing (a new game has no money
    // yet); its question's cursor starts on Yes. It is hers, the money as it was.
    ASSERT_TRUE(pressOnceOpen(window, "Return", "addProduct: #ShopBuyList ", shop)) << output().substr(shop);
    const std::size_t wares = output().find("addProduct: #ShopBuyList ", shop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int row = 0; row < 4; ++row) {
        press(window, "Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    ASSERT_TRUE(pressUntil(window, "Return", "addProduct: #sysmsg ", wares)) << output().substr(wares);
    const std::size_t question = output().find("addProduct: #sysmsg ", wares);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "[GUI] shop: bought bk_two x1 for 0: 1 held, money 0\n", question))
        << output().substr(question);
    const std::size_t bought = output().find("[GUI] shop: bought ", question);
    ASSERT_TRUE(pressOnceOpen(window, "BackSpace", "destroyProduct: #MainShopMenu ", bought)) << output().substr(bought);
    const std::size_t left = output().find("destroyProduct: #MainShopMenu ", bought);
    // His goodbye, then the talk is over and she may walk again.
    ASSERT_TRUE(waitForOutput("addProduct: #TalkLine ", left)) << output().substr(left);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "destroyProduct: #TalkLine ", output().find("addProduct: #TalkLine ", left)))
        << output().substr(left);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The settlement's townsfolk: a new game's field shows the four passers-by of the mob area's
// list, each at an AI point of its own in their corner south-west of the crates (a new game's
// clock stands at midnight, when they are out).
TEST_F(ProgramSettlementOnXvfb, FourTownsfolkStandTogetherAtTheSettlementsMobPoints) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(enterNewGame(&window, &field));
    const char* const points[] = {"stands at (-11.00, -6.00)\n", "stands at (-13.00, -6.00)\n",
                                  "stands at (-12.00, -7.50)\n", "stands at (-12.00, -4.50)\n"};
    // A mission NPC's line gives three coordinates: a line ending so is a mob's.
    for (const char* point : points)
        EXPECT_TRUE(waitForOutput(std::string(") ") + point, field)) << point << output().substr(field);
    // Every passer-by is one of the list's townsfolk.
    for (std::size_t at = output().find("[Population] mob mb_npc_"); at != std::string::npos;
         at = output().find("[Population] mob mb_npc_", at + 1)) {
        const std::string spec = output().substr(output().find('(', at) + 1, 4);
        EXPECT_TRUE(spec == "c021" || spec == "c022" || spec == "c023" || spec == "c024") << spec;
    }
    EXPECT_EQ(output().find("Specがないです"), std::string::npos);
    EXPECT_EQ(output().find("DatasheetElementNpcMobListがないです"), std::string::npos);
}

// The townsfolk talk among themselves: one who came leads a talk with those near it, and one
// it talks to walks up to it, ending somewhere else than the point it came to.
TEST_F(ProgramSettlementOnXvfb, ATownsfolkWalksUpToTheOneWhoLeadsTheirTalk) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(enterNewGame(&window, &field));
    ASSERT_TRUE(waitForOutput("[Townsfolk] ", field)) << output().substr(field);
    const std::size_t talk = output().find("[Townsfolk] ", field);
    EXPECT_NE(output().find(" leads a talk of ", talk), std::string::npos) << output().substr(talk);
    ASSERT_TRUE(waitForOutput(" walks up to its talk at (", talk)) << output().substr(talk);
    const std::size_t walked = output().find(" walks up to its talk at (", talk);
    const std::size_t line = output().rfind("[Townsfolk] ", walked);
    const std::string mob = output().substr(line + 12, walked - line - 12);
    const std::string end = output().substr(walked + 26, output().find(')', walked) - walked - 26);
    // Where it came: its own last line of the population before it walked.
    const std::size_t came = output().rfind("[Population] mob " + mob + " (", walked);
    ASSERT_TRUE(came != std::string::npos && came > field) << mob << output().substr(field);
    const std::size_t from = output().find("stands at (", came) + 11;
    const std::string start = output().substr(from, output().find(')', from) - from);
    float sx = 0, sz = 0, ex = 0, ez = 0;
    ASSERT_EQ(2, std::sscanf(start.c_str(), "%f, %f", &sx, &sz)) << start;
    ASSERT_EQ(2, std::sscanf(end.c_str(), "%f, %f", &ex, &ez)) << end;
    EXPECT_GT(std::hypot(ex - sx, ez - sz), 0.5f) << mob << " from " << start << " to " << end;
    EXPECT_EQ(output().find("finds no way to its talk"), std::string::npos) << output().substr(field);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// Sable stands on the road behind the start: holding S walks the heroine back to her, whose
// talk starts on Return with her greeting; it opens the reward shop, cancel leaves it, and her
// goodbye ends the talk. Her name plate was made with her body.
TEST_F(ProgramSettlementOnXvfb, SableOnTheRoadBehindTheStartOpensTheRewardShop) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(enterNewGame(&window, &field));
    ASSERT_TRUE(waitForOutput(" en_npc_1007 c008\n")) << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    const std::size_t walked = output().size();
    ASSERT_TRUE(holdUntil(window, "s", ": $fld_act_talk\n", walked)) << output().substr(walked);
    const std::size_t asking = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "[Talk] she talks to en_npc_1007: $tk_sable_1\n", asking))
        << output().substr(asking);
    ASSERT_TRUE(waitForOutput("addProduct: #TalkLine ", asking)) << output().substr(asking);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "addProduct: #RewardShopMenu ", asking)) << output().substr(asking);
    const std::size_t shop = output().find("addProduct: #RewardShopMenu ", asking);
    ASSERT_TRUE(pressOnceOpen(window, "BackSpace", "destroyProduct: #RewardShopMenu ", shop)) << output().substr(shop);
    const std::size_t left = output().find("destroyProduct: #RewardShopMenu ", shop);
    ASSERT_TRUE(waitForOutput("addProduct: #TalkLine ", left)) << output().substr(left);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "destroyProduct: #TalkLine ", output().find("addProduct: #TalkLine ", left)))
        << output().substr(left);
    EXPECT_NE(output().find("addProduct: #NamePlate ", field), std::string::npos);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The settlement's two walkers go their rounds by the path search: Corvin from one side of
// the crate west of the square to the other and back, Idris from before the gate's wall to
// behind it and back. Each arrives at one end and then at the other, and no leg of the ways
// the path search gave them (each from where the last ended) passes through a crate or the
// wall, with a walker's half-width to spare.
class ProgramRoutesOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }
};

TEST_F(ProgramRoutesOnXvfb, TheWalkersGoTheirRoundsRoundTheCrateAndTheWallNeverThroughThem) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    struct Walker {
        const char* name;
        float start[2], other[2];
    };
    const Walker walkers[] = {{"en_npc_1009", {-2.5f, -2.0f}, {-9.5f, -2.0f}},
                              {"en_npc_1010", {-5.0f, -9.5f}, {-5.0f, -14.5f}}};
    auto at = [](const float p[2]) {
        char text[64];
        std::snprintf(text, sizeof text, "(%.2f, %.2f)", double(p[0]), double(p[1]));
        return std::string(text);
    };
    for (const Walker& w : walkers) {
        const std::string arrives = std::string("[Route] ") + w.name + " arrives at ";
        ASSERT_TRUE(waitForOutput(arrives + at(w.other) + "\n")) << output();
        const std::size_t there = output().find(arrives + at(w.other) + "\n");
        ASSERT_TRUE(waitForOutput(arrives + at(w.start) + "\n", there)) << output().substr(there);
    }
    // The boxes of the block's map collision, x and z centre and half-sizes, grown by a
    // walker's half-width.
    struct Box {
        float x, z, halfX, halfZ;
    };
    constexpr float kHalfWidth = 0.375f;
    const Box boxes[] = {{3.0f, 4.0f, 0.5f, 0.5f}, {4.2f, 4.0f, 0.5f, 0.5f}, {3.6f, 4.0f, 0.5f, 0.5f},
                         {-6.0f, -2.0f, 0.75f, 0.75f}, {0.0f, -12.0f, 8.0f, 0.5f}};
    const std::string text = output();
    for (const Walker& w : walkers) {
        std::vector<std::array<float, 2>> way{{w.start[0], w.start[1]}};
        std::size_t legs = 0;
        const std::string walks = std::string("[Route] ") + w.name + " walks";
        for (std::size_t line = text.find(walks); line != std::string::npos; line = text.find(walks, line + 1)) {
            const std::string points = text.substr(line + walks.size(), text.find('\n', line) - line - walks.size());
            std::vector<std::array<float, 2>> leg{way.back()};
            float x = 0.0f, z = 0.0f;
            int used = 0;
            for (const char* p = points.c_str(); std::sscanf(p, " (%f, %f)%n", &x, &z, &used) == 2; p += used)
                leg.push_back({x, z});
            ASSERT_GE(leg.size(), 2u) << points;
            for (std::size_t i = 1; i < leg.size(); ++i) {
                const auto& a = leg[i - 1];
                const auto& b = leg[i];
                for (int step = 0; step <= 200; ++step) {
                    const float t = float(step) / 200.0f;
                    const float px = a[0] + (b[0] - a[0]) * t, pz = a[1] + (b[1] - a[1]) * t;
                    for (const Box& box : boxes)
                        EXPECT_FALSE(std::abs(px - box.x) < box.halfX + kHalfWidth &&
                                     std::abs(pz - box.z) < box.halfZ + kHalfWidth)
                            << w.name << " walks through the box at (" << box.x << ", " << box.z << ") on "
                            << points;
                }
            }
            way.push_back(leg.back());
            ++legs;
        }
        // Both ways of the round were walked.
        EXPECT_GE(legs, 2u) << w.name;
    }
    EXPECT_EQ(text.find("finds no path"), std::string::npos) << text;
    EXPECT_EQ(text.find("fatal"), std::string::npos) << text;
}

// The window made another shape by the window system (xdotool windowsize, as a player drags
// its edge) shows the field's picture with its own aspect, 16:9, as large as the window lets
// it and centred: in a tall window black bars above and below, in a wide one left and right.
class ProgramResizingOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }
};

TEST_F(ProgramResizingOnXvfb, AResizedWindowKeepsThePicturesAspectBetweenBlackBars) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n"
        << seen << output();
    // The box of what is not black in the window (the field has no black of its own at its edges).
    struct Box {
        int left = -1, top = -1, right = -1, bottom = -1, width = 0, height = 0;
    };
    auto picture = [&] {
        Box box;
        std::vector<unsigned> pixels;
        if (!xvfb::grabWindow(server.display(), window, &pixels, &box.width, &box.height)) return box;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const unsigned p = pixels[std::size_t(y) * std::size_t(box.width) + std::size_t(x)];
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 30) continue;
                if (box.left < 0 || x < box.left) box.left = x;
                if (x > box.right) box.right = x;
                if (box.top < 0) box.top = y;
                box.bottom = y;
            }
        return box;
    };
    struct Case {
        int width, height;             // the window's
        int left, top, right, bottom;  // where the picture stands in it
    };
    // Sizes that leave the window on the screen (the server gives only what it shows).
    const Case cases[] = {{800, 800, 0, 175, 799, 624}, {1200, 400, 244, 0, 954, 399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        xvfb::run(server.display(), {"xdotool", "windowsize", std::to_string(window), std::to_string(c.width),
                                     std::to_string(c.height)});
        // The swap chain follows the new size within a few frames.
        Box box;
        auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30 * kSlowdown);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            box = picture();
        } while (!(box.width == c.width && near(box.left, c.left) && near(box.top, c.top) &&
                   near(box.right, c.right) && near(box.bottom, c.bottom)) &&
                 std::chrono::steady_clock::now() < deadline && !ended());
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
        EXPECT_TRUE(near(box.left, c.left) && near(box.top, c.top) && near(box.right, c.right) &&
                    near(box.bottom, c.bottom))
            << "the picture stands at " << box.left << ", " << box.top << " to " << box.right << ", "
            << box.bottom;
        const double aspect = double(box.right - box.left + 1) / double(box.bottom - box.top + 1);
        EXPECT_NEAR(aspect, 16.0 / 9.0, 0.02);
    }
    EXPECT_FALSE(ended()) << output();
}

// The frames of a sound file the game writes (--sound) so far: a 44-byte header, then two
// floats a frame.
std::uint64_t soundFramesWritten(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error || size < 44 ? 0 : (size - 44) / 8;
}
// The amplitude of a tone of that frequency in the left channel over frames [from, to) of the
// file (Goertzel); -1 when the file holds fewer frames.
double soundToneAmplitude(const std::string& path, double hertz, std::uint64_t from, std::uint64_t to) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> frames(std::size_t(to - from) * 2);
    in.seekg(std::streamoff(44 + from * 8));
    if (!in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * sizeof(float))))
        return -1.0;
    const double w = 2.0 * M_PI * hertz / 48000.0, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < frames.size(); i += 2) {
        const double s0 = frames[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2);
    return 2.0 * std::sqrt(power) / double(frames.size() / 2);
}
// The loudest tenth of a second of the tones over frames [from, to) of the file.
double soundLoudest(const std::string& path, std::initializer_list<double> tones, std::uint64_t from,
                    std::uint64_t to) {
    double level = 0.0;
    for (std::uint64_t at = from; at + 4800 <= to; at += 2400)
        for (double hertz : tones) level = std::max(level, soundToneAmplitude(path, hertz, at, at + 4800));
    return level;
}

// The same road straight from the hub into the field, with what it plays written to a WAV file.
class ProgramHearingOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> arguments() const override {
        std::vector<std::string> a = ProgramWalkingOnXvfb::arguments();
        a.push_back("--sound");
        a.push_back(folder + "/sound.wav");
        return a;
    }
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }

    std::uint64_t framesWritten() const { return soundFramesWritten(folder + "/sound.wav"); }
    double toneAmplitude(double hertz, std::uint64_t from, std::uint64_t to) const {
        return soundToneAmplitude(folder + "/sound.wav", hertz, from, to);
    }
    // The window (in *window) once the field has come to rest and the zone's buses are up.
    void fieldAtRest(unsigned long* window) {
        Geometry shown;
        *window = settledWindow(&shown);
        ASSERT_NE(*window, 0u) << "the program's window did not show: " << output();
        ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
            << output();
        ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
            << "the field did not come to rest:\n"
            << seen << output();
        // The zone's buses come up over 1.25 s once the field has started.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    double loudest(std::initializer_list<double> tones, std::uint64_t from, std::uint64_t to) const {
        return soundLoudest(folder + "/sound.wav", tones, from, to);
    }
};

// The crates' hum (a 110 Hz and 165 Hz chord placed by the crates beside her start, at full
// volume up to 4 m from them and silent from 12 m on) is heard while she stands at her start,
// the camera some 7 m from the crates, and fades to a trace once she stands at the gate's wall,
// 18 m on, with the camera near the far end of its range (a sixth of the near level or less
// once the camera has come to rest; the test asks for a third).
TEST_F(ProgramHearingOnXvfb, TheCratesHumIsHeardNearThemAndNotFromTheWall) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(fieldAtRest(&window));
    const std::uint64_t nearFrom = framesWritten();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::uint64_t nearTo = framesWritten();
    ASSERT_NO_FATAL_FAILURE(walkToTheWall(window, looks.back()));
    ASSERT_GT(nearTo, nearFrom + 24000) << "the sound file did not grow";
    // The chord's level is its louder tone: the loop starts the hum again while the last one
    // still sounds, and the two copies' phases may cancel one tone over a window.
    const auto chordLevel = [&](std::uint64_t from, std::uint64_t to) {
        return std::max(toneAmplitude(110.0, from, to), toneAmplitude(165.0, from, to));
    };
    const double nearHum = chordLevel(nearFrom, nearTo);
    EXPECT_GT(nearHum, 0.005);
    // The camera trails her to the far end of its range; on a loaded machine that takes many
    // seconds, so the last two seconds are heard again each second until the hum has faded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    double farHum = -1.0;
    bool faded = false;
    while (!faded && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::uint64_t farTo = framesWritten();
        if (farTo < 96000) continue;
        farHum = chordLevel(farTo - 96000, farTo);
        faded = farHum >= 0.0 && farHum < nearHum / 3.0;
    }
    EXPECT_TRUE(faded) << "at the wall the hum is still " << farHum << " (near " << nearHum << ")";
}

// Her steps on the soil play the demo bank's step tones (440 Hz for a walking step, 660 Hz
// for a running one) at her feet: over the walk from her start to the gate's wall some tenth
// of a second rings with one of them, while standing at her start before it and at the wall
// after it no tenth of a second does. She walks forwards, so the backward step's tone
// (550 Hz) never rings.
TEST_F(ProgramHearingOnXvfb, HerStepsAreHeardWhileSheWalksAndNoneWhileSheStands) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(fieldAtRest(&window));
    const auto stepLevel = [&](std::uint64_t from, std::uint64_t to) { return loudest({440.0, 660.0}, from, to); };
    const std::uint64_t standFrom = framesWritten();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::uint64_t standTo = framesWritten();
    const std::uint64_t walkFrom = framesWritten();
    ASSERT_NO_FATAL_FAILURE(walkToTheWall(window, looks.back()));
    const std::uint64_t walkTo = framesWritten();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::uint64_t wallFrom = framesWritten();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::uint64_t wallTo = framesWritten();
    ASSERT_GT(standTo, standFrom + 24000) << "the sound file did not grow";
    ASSERT_GT(wallTo, wallFrom + 24000) << "the sound file did not grow";

    const double standing = stepLevel(standFrom, standTo), walking = stepLevel(walkFrom, walkTo),
                 atWall = stepLevel(wallFrom, wallTo);
    EXPECT_GT(walking, 0.02) << "no step was heard while she walked";
    EXPECT_LT(standing, walking / 5.0) << "a step tone sounded while she stood at her start";
    EXPECT_LT(atWall, walking / 5.0) << "a step tone sounded while she stood at the wall";
    EXPECT_LT(loudest({550.0}, walkFrom, walkTo), walking / 5.0)
        << "a backward step sounded while she walked forwards";
}

// The same program started by the hub straight into the field (VIREO_HUB=zone).
class ProgramPosesOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }

    // How unlike her two legs are in a picture: in the middle tenth of the picture's width,
    // between two fifths and two thirds of its height (below the HUD's texts, above its plate
    // at her feet), her reddish-brown pixels (with the camera behind her) in the rows of her
    // lowest ankle-high band (a 32nd of the picture's height above her lowest pixel); the share
    // of them left of the picture's middle, where the camera holds her, minus the share right
    // of it. Standing, her legs mirror each other (0); in a stride one is bent. The band and
    // the middle are not taken from all her colour: the lit wall behind her has it too. NaN
    // when the picture cannot be read or shows nothing of her.
    static double legAsymmetry(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nan("");
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return std::nan("");
        }
        const unsigned w = image.width, h = image.height;
        std::vector<std::pair<unsigned, unsigned>> hers;
        for (unsigned y = h * 2 / 5; y < h * 2 / 3; ++y)
            for (unsigned x = w * 9 / 20; x < w * 11 / 20; ++x) {
                const int r = pixels[3 * (y * w + x)], g = pixels[3 * (y * w + x) + 1], b = pixels[3 * (y * w + x) + 2];
                if (r - g >= 6 && r >= b && r + g + b >= 150 && r + g + b <= 330) hers.emplace_back(x, y);
            }
        if (hers.empty()) return std::nan("");
        unsigned bottom = 0;
        for (const auto& [x, y] : hers) bottom = std::max(bottom, y);
        const double low = bottom - h / 32.0, middle = w / 2.0;
        double left = 0, right = 0;
        for (const auto& [x, y] : hers)
            if (y >= low) (x < middle ? left : right) += 1;
        return left + right > 0 ? (left - right) / (left + right) : std::nan("");
    }
    // The asymmetry of each look from index from on, read once (NaN for those without her).
    double asymmetryOf(std::size_t index) {
        while (asymmetries.size() < looks.size()) asymmetries.push_back(legAsymmetry(looks[asymmetries.size()].path));
        return asymmetries[index];
    }
    // Whether her legs mirror each other in the last three looks, which are still.
    bool standsMirrored(long after) {
        if (!endsStill(after, std::chrono::seconds(1)) || looks.size() < 3) return false;
        for (std::size_t i = looks.size() - 3; i < looks.size(); ++i) {
            const double a = asymmetryOf(i);
            if (std::isnan(a) || std::fabs(a) > 0.01) return false;
        }
        return true;
    }
    // Whether the looks from index from on, while she is still in the open (little stands
    // on the ground), show a stride: one clearly bent leg, and legs unlike between looks.
    bool strides(std::size_t from) {
        double high = -1, low = 1;
        for (std::size_t i = from; i < looks.size() && looks[i].standing < 0.15; ++i) {
            const double a = asymmetryOf(i);
            if (std::isnan(a)) continue;
            high = std::max(high, a), low = std::min(low, a);
        }
        stride = {low, high};
        return std::max(std::fabs(high), std::fabs(low)) >= 0.03 && high - low >= 0.02;
    }
    std::string said() {
        std::string text = seen;
        for (std::size_t i = 0; i < looks.size(); ++i) text += std::to_string(looks[i].number) + ": " +
                                                            std::to_string(asymmetryOf(i)) + "\n";
        return text + "stride " + std::to_string(stride.first) + ".." + std::to_string(stride.second) + "\n";
    }
    std::vector<double> asymmetries;
    std::pair<double, double> stride{0, 0};
};

// Standing at her start she idles, her legs side by side. Holding W she walks in the open
// towards the wall: from look to look one leg, then the other, swings and bends, so her legs
// stop mirroring each other and differ between looks. W stays held until the destination's
// beacon on her way is behind the camera too (stopped in it, she is hidden by its magenta).
// Let go, she stands in her idle again.
// Each step waits for what the pictures show, within a bound only a hang reaches, so a slow
// machine (fewer looks a second, a late first stride) passes as a fast one does.
TEST_F(ProgramPosesOnXvfb, HerWalksPosesChangeWhileWIsHeldAndHerIdleReturnsWhenItIsLetGo) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return standsMirrored(-1); }))
        << "she did not come to rest in her idle:\n"
        << said() << output();

    xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window)});
    const xvfb::RunResult down = xvfb::run(server.display(), {"xdotool", "keydown", "w"});
    ASSERT_EQ(down.exitCode, 0) << down.output;
    const std::size_t walkFrom = looks.size();
    const bool walked = pollFrames(std::chrono::seconds(90), [&] { return strides(walkFrom); });
    const bool passed = walked && pollFrames(std::chrono::seconds(90), [&] { return looks.back().beacon == 0; });
    xvfb::run(server.display(), {"xdotool", "keyup", "w"});
    ASSERT_TRUE(walked) << "no stride while W was held:\n" << said() << output();
    ASSERT_TRUE(passed) << "she did not walk past the beacon:\n" << said() << output();

    const long released = looks.back().number;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(90), [&] { return standsMirrored(released); }))
        << "her idle did not come back once W was let go:\n"
        << said() << output();
}

// A saved game among the user's slot files: the demo's slot, as the pack tool writes it, changed
// by a case's damage. At the title the menu's cursor rests on Continue (the slot check found
// the file); confirm opens the load screen, confirm takes the slot and confirm again answers
// its question.
class ProgramLoadingOnXvfb : public ProgramWalkingOnXvfb {
protected:
    // 0 as written; otherwise the damage done to the file before the start.
    enum Damage { kWhole, kCutShort, kFlippedByte, kNewerFormat, kOneByte, kIconWithoutPicture };
    virtual Damage damage() const { return kWhole; }

    // The store runs with its cloud files on, so the slots are its files (the store's folder
    // under the user data folder, for the game's application id).
    std::string slotFolder() const { return folder + "/VireoStore/1049/cloud"; }
    std::string slotPath() const { return slotFolder() + "/qorvex-00.dat"; }
    void prepareFolder() override {
        std::ifstream in(DEMO_SAVE_SLOT, std::ios::binary);
        ASSERT_TRUE(in) << DEMO_SAVE_SLOT;
        slot.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(slot.size(), 4096u);
        switch (damage()) {
            case kWhole: break;
            case kCutShort: slot.resize(slot.size() / 2); break;
            case kFlippedByte: slot[528 + 3000] = char(slot[528 + 3000] ^ 0x10); break;
            case kNewerFormat: slot[0] = char(14); break;
            case kOneByte: slot.resize(1); break;
            // The header's icon id 0x4008002320 becomes 0x4008007320, which no picture has.
            case kIconWithoutPicture: slot[9] = char(0x73); break;
        }
        std::filesystem::create_directories(slotFolder());
        std::ofstream out(slotPath(), std::ios::binary);
        out.write(slot.data(), std::streamsize(slot.size()));
        ASSERT_TRUE(out.good());
    }
    std::string slotNow() const {
        std::ifstream in(slotPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Confirm on the title's Continue, pressed again until the title takes it: its menu opens
    // once the slot check is over, which on a busy machine takes seconds, and a press before
    // it is lost. False when the title went elsewhere or never took it.
    bool confirmContinue(unsigned long window) {
        if (!waitForOutput("main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]\n")) return false;
        if (!waitForOutput("[SaveData] slot check:")) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90 * kSlowdown);
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            press(window, "Return");
            const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < next) {
                const std::string said = output();
                if (said.find("main state change [STATE_TITLE] -> [STATE_LOAD]\n") != std::string::npos) return true;
                if (said.find("main state change [STATE_TITLE] -> [STATE_ZONE]\n") != std::string::npos) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return false;
    }

    // From the title into the load: Continue, then the slot and the answer to its question,
    // pressed until the load has an outcome (a refusal, or the loaded game's state).
    unsigned long continueFromTheTitle() {
        Geometry shown;
        const unsigned long window = settledWindow(&shown);
        EXPECT_NE(window, 0u) << "the program's window did not show: " << output();
        if (!window) return 0;
        EXPECT_TRUE(confirmContinue(window)) << output();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * kSlowdown);
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            const std::string said = output();
            if (said.find("is refused") != std::string::npos ||
                said.find("[STATE_LOAD] -> [STATE_LOAD_EMPTY]") != std::string::npos ||
                said.find("[STATE_LOAD] -> [STATE_TITLE]") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            press(window, "Return");
        }
        return window;
    }

    std::string slot;
};

// The whole slot: the load runs through the load screen, and the zone the slot names is
// entered and played: its field comes to rest in the frames.
TEST_F(ProgramLoadingOnXvfb, ContinueAtTheTitleLoadsTheSlotAndEntersItsZone) {
    ASSERT_NE(continueFromTheTitle(), 0u);
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD] -> [STATE_LOAD_EMPTY]\n")) << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD_EMPTY] -> [STATE_ZONE]\n")) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    EXPECT_EQ(output().find("is refused"), std::string::npos) << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n"
        << seen << output();
    EXPECT_EQ(slotNow(), slot);
}

// The newest whole picture of a frames folder: the one before the last, which may be half
// written; empty while fewer than two exist.
std::string newestWholeFrame(const std::string& frames) {
    std::vector<std::filesystem::path> pictures;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(frames, error))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    return pictures.size() < 2 ? std::string() : pictures[pictures.size() - 2].string();
}

// The mean colour (R, G, B) of a box of a frame in layout pixels (1280 x 720); false when
// the picture cannot be read.
bool meanOfBox(const std::string& path, int x0, int y0, int w, int h, double out[3]) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
    const std::size_t bx = std::size_t(x0) * image.width / 1280, by = std::size_t(y0) * image.height / 720;
    const std::size_t bw = std::max<std::size_t>(1, std::size_t(w) * image.width / 1280),
                      bh = std::max<std::size_t>(1, std::size_t(h) * image.height / 720);
    out[0] = out[1] = out[2] = 0;
    for (std::size_t y = by; y < by + bh && y < image.height; ++y)
        for (std::size_t x = bx; x < bx + bw && x < image.width; ++x)
            for (int c = 0; c < 3; ++c) out[c] += pixels[3 * (y * image.width + x) + c] / double(bw * bh);
    return true;
}

// The load screen lists the slot: its tile, focused, stands at (488, 230), 248 x 132, a blue
// body over the dark screen, while the question about it waits.
TEST_F(ProgramLoadingOnXvfb, TheLoadScreenShowsTheSlotAsABlueTileAtItsPlace) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(confirmContinue(window)) << output();
    std::string said;
    auto tileShows = [&] {
        const std::string newest = newestWholeFrame(folder + "/frames");
        if (newest.empty()) return false;
        double tile[3], beside[3];
        if (!meanOfBox(newest, 500, 300, 220, 50, tile) || !meanOfBox(newest, 100, 240, 200, 100, beside)) return false;
        char line[160];
        std::snprintf(line, sizeof line, "%s: tile %.0f %.0f %.0f beside %.0f %.0f %.0f\n", newest.c_str(), tile[0],
                      tile[1], tile[2], beside[0], beside[1], beside[2]);
        said += line;
        return tile[2] > 120 && tile[2] > tile[0] + 60 && beside[0] + beside[1] + beside[2] < 60;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        seen = tileShows();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(seen) << said << output();
    EXPECT_EQ(output().find("[STATE_LOAD] -> [STATE_LOAD_EMPTY]"), std::string::npos) << output();
}

// The load's question stands under the screen's lines: the focused slot's detail line and the
// help line show on the screen's dark body, not under the question's blue one, which shows
// below them.
TEST_F(ProgramLoadingOnXvfb, TheLoadQuestionLeavesTheSlotsDetailAndTheHelpLineInSight) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(confirmContinue(window)) << output();
    const std::size_t load = output().find("[STATE_TITLE] -> [STATE_LOAD]");
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(60 * kSlowdown);
    while (std::chrono::steady_clock::now() < asked && output().find("addProduct: #SaveLoadMsg id", load) == std::string::npos) {
        press(window, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    ASSERT_NE(output().find("addProduct: #SaveLoadMsg id", load), std::string::npos) << output();
    std::string said;
    // Blue well above red: the message window's body.
    auto windowBody = [](const double c[3]) { return c[2] > c[0] + 40; };
    auto questionLook = [&](bool* clear) {
        const std::string newest = newestWholeFrame(folder + "/frames");
        if (newest.empty()) return false;
        double detail[3], help[3], question[3];
        if (!meanOfBox(newest, 540, 406, 200, 28, detail) || !meanOfBox(newest, 540, 460, 200, 28, help) ||
            !meanOfBox(newest, 530, 520, 220, 60, question))
            return false;
        char line[200];
        std::snprintf(line, sizeof line, "%s: detail %.0f %.0f %.0f help %.0f %.0f %.0f question %.0f %.0f %.0f\n",
                      newest.c_str(), detail[0], detail[1], detail[2], help[0], help[1], help[2], question[0],
                      question[1], question[2]);
        said += line;
        if (!windowBody(question)) return false;  // not shown yet
        *clear = !windowBody(detail) && !windowBody(help);
        return true;
    };
    bool clear = false, seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30 * kSlowdown);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        seen = questionLook(&clear);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(seen) << "the question did not show under the lines:\n" << said << output();
    EXPECT_TRUE(clear) << said;
}

// The mean colours of the save tile's sun (the demo's save icons draw a yellow sun low on
// their right, over a blue sky) and of the dark screen beside the tile, in the newest whole frame;
// false while fewer than two frames exist. A line for each look goes into said.
bool saveTileLook(const std::string& frames, double sun[3], double beside[3], std::string* said) {
    const std::string newest = newestWholeFrame(frames);
    if (newest.empty()) return false;
    // The picture frames the tile at (484, 226); its sun's middle stands 214 right and 92 down.
    if (!meanOfBox(newest, 684, 308, 28, 20, sun) || !meanOfBox(newest, 100, 240, 200, 100, beside)) return false;
    char line[200];
    std::snprintf(line, sizeof line, "%s: sun %.0f %.0f %.0f beside %.0f %.0f %.0f\n", newest.c_str(), sun[0], sun[1],
                  sun[2], beside[0], beside[1], beside[2]);
    *said += line;
    return true;
}

bool showsTheSun(const double sun[3], const double beside[3]) {
    return sun[0] > 170 && sun[1] > 140 && sun[2] < 120 && beside[0] + beside[1] + beside[2] < 60;
}

// Once the focus has rested on the slot, its tile shows the slot's save icon: the loader
// reads the picture the header names and the tile's picture region shows it (its yellow sun
// where the plain tile is blue).
TEST_F(ProgramLoadingOnXvfb, TheLoadScreensTileShowsTheSlotsSaveIcon) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(confirmContinue(window)) << output();
    ASSERT_TRUE(waitForOutput("[Loader] load SaveIcon imgbfileid = 08002320 dataIndex = 00 \n")) << output();
    std::string said;
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * kSlowdown);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        double sun[3], beside[3];
        seen = saveTileLook(folder + "/frames", sun, beside, &said) && showsTheSun(sun, beside);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(seen) << said << output();
    EXPECT_EQ(output().find("the slot shows no picture"), std::string::npos) << output();
    EXPECT_EQ(output().find("[STATE_LOAD] -> [STATE_LOAD_EMPTY]"), std::string::npos) << output();
}

// A slot whose header names an icon no picture stands for: one line names the picture that
// did not load, and the tile stays the plain blue tile.
class ProgramLoadingWithoutIconOnXvfb : public ProgramLoadingOnXvfb {
protected:
    Damage damage() const override { return kIconWithoutPicture; }
};

TEST_F(ProgramLoadingWithoutIconOnXvfb, TheTileShowsNoPictureAndOneLineNamesIt) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(confirmContinue(window)) << output();
    const std::string missing =
        "[GUI] save icon <00004d2_0000000> of entry 0: its picture (file 0x4008007320) did not load: the slot shows "
        "no picture\n";
    ASSERT_TRUE(waitForOutput(missing)) << output();
    // Past the focus's delay the tile is still the plain one: blue where the sun would be.
    std::this_thread::sleep_for(std::chrono::seconds(3 * kSlowdown));
    std::string said;
    double sun[3] = {0, 0, 0}, beside[3] = {0, 0, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool looked = false;
    while (!looked && std::chrono::steady_clock::now() < deadline) {
        looked = saveTileLook(folder + "/frames", sun, beside, &said);
        if (!looked) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(looked) << output();
    EXPECT_FALSE(showsTheSun(sun, beside)) << said;
    EXPECT_GT(sun[2], sun[0] + 60) << said;
    const std::string out = output();
    EXPECT_EQ(out.find(missing), out.rfind(missing)) << "named more than once:\n" << out;
    EXPECT_EQ(slotNow(), slot);
}

// Cancel (Backspace) at the load screen closes it: the load ends without a slot and the title
// comes back, its menu open again, the file untouched.
TEST_F(ProgramLoadingOnXvfb, CancelAtTheLoadScreenGoesBackToTheTitle) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(confirmContinue(window)) << output();
    const std::size_t load = output().find("[STATE_TITLE] -> [STATE_LOAD]");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           output().find("[STATE_LOAD] -> [STATE_TITLE]", load) == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        press(window, "BackSpace");
    }
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD] -> [STATE_TITLE]\n", load)) << output();
    // The title checks the slots again and opens its menu once more.
    const std::size_t back = output().find("[STATE_LOAD] -> [STATE_TITLE]", load);
    EXPECT_TRUE(waitForOutput("[SaveData] slot check: 1 slot files", back)) << output();
    const std::string said = output();
    EXPECT_EQ(said.find("is refused"), std::string::npos) << said;
    EXPECT_EQ(said.find("[STATE_LOAD_EMPTY]"), std::string::npos) << said;
    EXPECT_EQ(slotNow(), slot);
}

// A damaged slot is refused with one line naming it and why, the player is told so in a
// notice, the game goes back to the title, and the file is as it was.
struct Refusal {
    const char* name;
    int damage;
    const char* why;
};
// Test lists show the case's name, not its bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }
class ProgramRefusingOnXvfb : public ProgramLoadingOnXvfb, public ::testing::WithParamInterface<Refusal> {
protected:
    Damage damage() const override { return Damage(GetParam().damage); }
};

TEST_P(ProgramRefusingOnXvfb, TheSlotIsRefusedWithItsReasonAndTheTitleComesBackWithTheFileUnchanged) {
    ASSERT_NE(continueFromTheTitle(), 0u);
    const std::string line = std::string("[SaveData] slot 0 (qorvex-00.dat) is refused: ") + GetParam().why;
    ASSERT_TRUE(waitForOutput(line)) << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD] -> [STATE_TITLE]\n")) << output();
    const std::string said = output();
    EXPECT_EQ(said.find("is refused"), said.rfind("is refused")) << "one refusal line:\n" << said;
    EXPECT_EQ(said.find("[STATE_LOAD_EMPTY]"), std::string::npos) << said;
    // The notice comes between the refusal and the title, not a silent way back.
    const std::size_t refused = said.find(line), notice = said.find("addProduct: savenotice ", refused);
    EXPECT_LT(notice, said.find("[STATE_LOAD] -> [STATE_TITLE]", refused)) << "no notice:\n" << said;
    const std::string damaged = "[SaveFile] slot 0 (qorvex-00.dat) is damaged: ";
    EXPECT_NE(said.find(damaged), std::string::npos) << said;
    EXPECT_EQ(said.find(damaged), said.rfind(damaged)) << "named more than once:\n" << said;
    EXPECT_EQ(slotNow(), slot);
}

INSTANTIATE_TEST_SUITE_P(DamagedSlots, ProgramRefusingOnXvfb,
                         ::testing::Values(Refusal{"CutShort", 1, "it is cut short"},
                                           Refusal{"FlippedByte", 2, "its contents fail their check"},
                                           Refusal{"NewerFormat", 3, "it was written by a newer version"},
                                           Refusal{"OneByte", 4, "it is cut short"}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });


// The tour's score page (VIREO_FIELD=scores) over the demo's slot: its script opens the main
// menu on page 16, which holds the score results in their re-fight form with "book" loaded.
// The boss list shows the slot's results at the slot's difficulty: the harbour drake first
// (sort id 1, a yellow medal), the gate golem grey without a medal (beaten at another
// difficulty), the old wyrm third (a red medal). Cancel closes the main menu
// and gives "book" back.
class ProgramScoreResultsOnXvfb : public ProgramLoadingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_FIELD=scores"}; }
    // The medal of a row (0-based) in the newest picture: 'y' yellow, 'r' red, '-' neither.
    char medalOf(int row) {
        if (looks.empty()) return '-';
        double c[3];
        if (!meanOfBox(looks.back().path, 384, 209 + 28 * row, 10, 8, c)) return '-';
        char line[128];
        std::snprintf(line, sizeof line, "  row %d medal: %.0f %.0f %.0f\n", row, c[0], c[1], c[2]);
        seen += line;
        if (c[0] > 170 && c[1] > 160 && c[2] < 150) return 'y';
        if (c[0] > 170 && c[0] - c[1] > 40 && c[0] - c[2] > 40) return 'r';
        return '-';
    }
};

TEST_F(ProgramScoreResultsOnXvfb, TheToursPageSixteenShowsTheBossListOfTheSlotsResults) {
    const unsigned long window = continueFromTheTitle();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD_EMPTY] -> [STATE_ZONE]\n")) << output();
    ASSERT_TRUE(waitForOutput("[GUI]loaded(TYPE_TXTRES,book,,0)")) << output();
    const std::size_t loaded = output().find("[GUI]loaded(TYPE_TXTRES,book,,0)");
    const bool shown = pollFrames(std::chrono::seconds(120), [&] {
        return medalOf(0) == 'y' && medalOf(1) == '-' && medalOf(2) == 'r';
    });
    EXPECT_TRUE(shown) << "no boss list with its medals:\n" << seen << output().substr(loaded);
    ASSERT_TRUE(pressUntil(window, "BackSpace", "[GUI]unloaded(TYPE_TXTRES,book,,0)", loaded))
        << output().substr(loaded);
    // The score results go with the main menu they stood in.
    EXPECT_TRUE(waitForOutput("destroyProduct: #MainScoreResul", loaded)) << output().substr(loaded);
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// Records > Enemy report > Beasts on the tool-made slot, whose met wolf and boar are one type:
// the Kinds list shows that one row, the type's name standing on its bar, and no empty bar
// under it.
class ProgramEnemyReportOnXvfb : public ProgramLoadingOnXvfb {};

TEST_F(ProgramEnemyReportOnXvfb, TheKindsListShowsTheOneMetTypeOnItsBarAndNoEmptyBars) {
    const unsigned long window = continueFromTheTitle();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    const std::size_t field = output().size();
    ASSERT_TRUE(pressUntil(window, "period", "addProduct: #MainTopMenu", field)) << output().substr(field);
    // The slot's top page: Quests, Items, World map, Records, Settings; then the archive's
    // Tutorials, Enemy report, Score results; the groups list Beasts first.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int i = 0; i < 3; ++i) {
        press(window, "Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    ASSERT_TRUE(pressUntil(window, "Return", "addProduct: #AutoClipMenu", field)) << output().substr(field);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    press(window, "Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(pressUntil(window, "Return", "addProduct: #MonTypeList", field)) << output().substr(field);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(pressUntil(window, "Return", "addProduct: #MonSubtypeList", field)) << output().substr(field);
    // The bar's blue is see-through: over the menu's background, the field's picture blurred,
    // it takes some of the field's light, and stays far bluer than anything of the field.
    const auto bar = [](int r, int g, int b) { return b >= 100 && b - r >= 55 && b - g >= 35; };
    const auto letter = [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; };
    int underName = 0, letters = 0, emptyBars = -1;
    const bool shown = pollFrames(std::chrono::seconds(30), [&] {
        Picture list;
        if (looks.empty() || !list.read(looks.back().path)) return false;
        // The row's bar left of the name and under its first letters, the name's letters, and
        // the rows below it (y 308-640) in the bar's colour.
        underName = list.count(92, 282, 116, 302, bar);
        letters = list.count(116, 280, 260, 300, letter);
        emptyBars = list.count(100, 308, 420, 640, bar);
        return underName >= 24 * 20 * 9 / 10 && letters > 40 && emptyBars == 0;
    });
    EXPECT_TRUE(shown) << "bar left of the name " << underName << " of 480, the name's letters " << letters
                       << ", bar pixels under the row " << emptyBars << "\n" << seen << output().substr(field);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The road's battle: straight into the demo field from the hub, the heroine holds D from her
// start toward the demo's enemy symbol, two and a half metres beside her, off her way to
// the wall. Touching it, the zone enters the encounter, then the battle's set-up, and the battle
// becomes idle under the battle's own camera: a picture of the world again, another view
// than the field's. Confirm then hands the heroine's first command ability to her.
class ProgramBattleOnXvfb : public ProgramWalkingOnXvfb {
protected:
    // The battle's pause opens the main menu on its pause page, which asks for a capture.
    static constexpr const char* kPauseSnap = "[guifilter]RequestSnap : SortId=12 lock=0 loop=0 wait=0\n";
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }
};

TEST_F(ProgramBattleOnXvfb, WalkingIntoTheDemoEnemyStartsTheBattleAndConfirmUsesHerAbility) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(theFieldStandsAndRests());
    const Look field = looks.back();

    ASSERT_TRUE(walkIntoTheEncounter(window));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n"))
        << output();
    const std::string text = output();
    const std::size_t entered = text.find("[STATE_FIELD_IDLE] -> [STATE_ENCOUNT]");
    const std::size_t init = text.find("[ZoneState] zone state change [STATE_ENCOUNT] -> [STATE_BATTLE_INIT]\n");
    const std::size_t idle = text.find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]");
    EXPECT_LT(entered, init) << text;
    EXPECT_LT(init, idle) << text;
    // Refused battles name themselves; this one has all its data.
    EXPECT_EQ(text.find("[Encount] the encounter with"), std::string::npos) << text;
    EXPECT_NE(text.find("バトル側でシーンオブジェクトを生成しました。<enemy0><bte001>"), std::string::npos) << text;
    // The new game made the heroine the party's leader and its one battle member: the field's
    // player is her character, and the battle takes her as member 0 (the scene's places for
    // members 1 and 2 stay empty, each said once).
    EXPECT_EQ(text.find("パーティリーダーが設定されていません。"), std::string::npos) << text;
    EXPECT_NE(text.find("バトル側でシーンオブジェクトを生成しました。<pc_lena><btc001>"), std::string::npos) << text;
    EXPECT_EQ(text.find("バトルシーンのエントリーメンバーNo(0)は"), std::string::npos) << text;
    EXPECT_EQ(text.find("メンバー０（バトルリーダー）がエントリーされていません。"), std::string::npos) << text;
    const char* const kEmptyPlace = "は、パーティのバトルメンバーにキャラ登録されていないため無視します";
    EXPECT_NE(text.find(std::string("バトルシーンのエントリーメンバーNo(1)") + kEmptyPlace), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("バトルシーンのエントリーメンバーNo(2)") + kEmptyPlace), std::string::npos) << text;
    // The battle made her battle object and the wisp's: they take their places on the battle's
    // stage (three metres behind its centre for her), not the scene's origin all together.
    EXPECT_NE(text.find(")]_init, 0.000 0.000 -3.000\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("<bte001>(oh:8)]_init, 0.000 0.000 0.000\n"), std::string::npos) << text;

    // The battle's camera at rest: the world drawn, another view than the field's (the battle
    // looks along the stage from behind the party's side, over more sky).
    const long last = looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(60), [&] { return endsStill(last, std::chrono::seconds(1)); }))
        << "the battle did not come to rest:\n"
        << seen << output();
    const Look rested = looks.back();
    EXPECT_TRUE(rested.world()) << seen;
    EXPECT_GT(std::abs(rested.sky - field.sky), 0.05) << field.said() << rested.said();
    // The destination's beacon belongs to the field's HUD: none stands in the battle's view.
    EXPECT_EQ(rested.beacon, 0) << seen;
    // The command menu came up with the battle, its panel in the first style's orange where
    // the field showed the ground. On a busy machine the camera may rest before the battle's
    // HUD has shown and slid in: wait for it a while.
    auto orange = [](const Look& look) {
        return look.panel[0] > look.panel[1] + 20 && look.panel[1] > look.panel[2] + 20 && look.panel[0] > 100;
    };
    pollFrames(std::chrono::seconds(30), [&] { return orange(looks.back()); });
    const Look battle = looks.back();
    char panels[160];
    std::snprintf(panels, sizeof panels, "field panel %.0f %.0f %.0f, battle panel %.0f %.0f %.0f\n", field.panel[0],
                  field.panel[1], field.panel[2], battle.panel[0], battle.panel[1], battle.panel[2]);
    EXPECT_FALSE(orange(field)) << panels;
    EXPECT_TRUE(orange(battle)) << panels;
    // The field's own HUD is not on the battle's stage: its clock stays away until she is back.
    auto clockShown = [](const Look& look) { return look.dial >= 0.9 && look.hourHand; };
    EXPECT_TRUE(clockShown(field)) << field.said();
    EXPECT_FALSE(clockShown(battle)) << battle.said();
    // The chain info names the wisp, her target, at the top right once the HUD is up.
    pollFrames(std::chrono::seconds(30), [&] { return looks.back().chain > 0.04; });
    const Look named = looks.back();
    EXPECT_LT(field.chain, 0.01) << "field chain " << field.chain;
    EXPECT_GT(named.chain, 0.04) << "battle chain " << named.chain << "\n" << named.said();
    // The target information window stands under her target, the wisp off the camera's line at
    // her left, and not over her: its gauge's green shows left of her, none of it on her.
    {
        const auto gauge = [](int r, int g, int b) {
            return std::abs(r - 129) <= 12 && g >= 240 && std::abs(b - 160) <= 12;
        };
        Picture target;
        const bool underTheWisp = pollFrames(std::chrono::seconds(30), [&] {
            return target.read(looks.back().path) && target.count(250, 518, 560, 530, gauge) >= 100;
        });
        EXPECT_TRUE(underTheWisp) << "no target window under the wisp: " << looks.back().path;
        if (underTheWisp) {
            EXPECT_EQ(target.count(600, 500, 680, 530, gauge), 0) << "the target window stands on her";
        }
    }

    const std::size_t battleIdle = output().find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]");
    // Escape pauses the battle: the pause menu's items tab lists the battle bag's six slots,
    // each a numbered row of the item list, and nothing past them. Its items tutorial puts the
    // potion into the empty bag of the demo's new game and leads to it: confirm reads the
    // tutorial's message, confirm on the potion asks, and confirm (yes) uses it, which ends
    // the pause. Her potion heals her: its number pops over her and goes again, before any
    // strike of hers.
    // Escape again once the pause stands would end it: Escape only until the pause's main
    // menu asks for its capture, then the rows are waited for.
    ASSERT_TRUE(pressUntil(window, "Escape", kPauseSnap, battleIdle)) << output().substr(battleIdle);
    const bool listed = pollFrames(std::chrono::seconds(60), [&] { return looks.back().itemRows >= 6; });
    ASSERT_TRUE(listed) << "item rows " << looks.back().itemRows << "\n" << seen << output();
    EXPECT_EQ(looks.back().itemRows, 6) << seen;
    // The pause is the main menu's pause page: the menu asks for a capture of the battle and,
    // once it has it, shows it blurred under the page (the world itself is not drawn under the
    // menu: without the capture the picture would stand black).
    EXPECT_TRUE(waitForOutput("[DEBUG]snaped\n", output().find(kPauseSnap, battleIdle))) << output();
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30),
                           [&] { return looks.back().itemRows == 6 && looks.back().black < 0.05; }))
        << looks.back().said() << seen;
    const std::size_t paused = output().size();
    bool resumed = false;
    for (int tries = 0; tries < 12 && !resumed; ++tries) {
        press(window, "Return");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kSlowdown);
        while (!resumed && std::chrono::steady_clock::now() < until) {
            resumed = output().find("destroyProduct: #BtlPauseMenu", paused) != std::string::npos;
            if (!resumed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(resumed) << output().substr(paused);
    // The main menu went with its page, and the battle's own picture came back.
    EXPECT_TRUE(waitForOutput("destroyProduct: #MainMenu ", paused)) << output().substr(paused);
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return looks.back().itemRows == 0; })) << seen;
    EXPECT_TRUE(waitForOutput("destroyProduct: #DamagePop", paused)) << output().substr(paused);

    // Confirm is the command menu's slot 0: its ability of her style goes to her queue, runs
    // and her actor plays its action. An ability's name window comes and goes (hers, or the
    // wisp's bite's: the strikes below are hers).
    const char* const kActionAsked = "destroyProduct: #BtlArtsName";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output().find(kActionAsked, paused) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        press(window, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    const std::string fought = output();
    EXPECT_NE(fought.find(kActionAsked, paused), std::string::npos) << fought;
    EXPECT_EQ(fought.find("アビリティ種別が不正です"), std::string::npos) << fought;
    EXPECT_EQ(fought.find("アクション遷移中にターゲットが無効になった"), std::string::npos) << fought;

    // Confirm again until the battle is decided: her strikes take the wisp's HP to 0 and the
    // battle ends, through the encounter's way back, in the field.
    const std::size_t fightStart = fought.find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]");
    auto backInField = [&] {
        const std::string now = output();
        const std::size_t end = now.find("[STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]", fightStart);
        return end != std::string::npos && now.find("-> [STATE_FIELD_IDLE]", end) != std::string::npos;
    };
    const auto decided = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!backInField() && std::chrono::steady_clock::now() < decided) {
        press(window, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    ASSERT_TRUE(backInField()) << output();
    EXPECT_EQ(output().find("btl/sys/ApiExpression is not loaded"), std::string::npos) << output();
    // Each strike showed its ability's name over her (the battle's arts name window) and its
    // damage number over the wisp, and both went again before the battle ended.
    {
        const std::string fight = output();
        const std::size_t ended = fight.find("[STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]", fightStart);
        const std::size_t name = fight.find("destroyProduct: #BtlArtsName", fightStart);
        const std::size_t number = fight.find("destroyProduct: #DamagePop", fightStart);
        EXPECT_LT(name, ended) << fight.substr(fightStart);
        EXPECT_LT(number, ended) << fight.substr(fightStart);
        // Her strike's death countdown stood over the wisp until it fell; the chain info, which
        // named the wisp at the top right from the HUD's start, went with the HUD.
        const std::size_t countdown = fight.find("destroyProduct: #BtlCharaInfo", fightStart);
        const std::size_t chain = fight.find("destroyProduct: #BtlChain", fightStart);
        EXPECT_LT(countdown, ended) << fight.substr(fightStart);
        // Its digits came from the resident number sheet.
        EXPECT_EQ(fight.find("its glyph sheet (slot 7) is not loaded", fightStart), std::string::npos)
            << fight.substr(fightStart);
        EXPECT_LT(chain, fight.find("-> [STATE_FIELD_IDLE]", ended)) << fight.substr(fightStart);
    }

    // The way back placed her where the encounter's record in the database says the touched
    // wisp stood, and the field's camera came back behind her: once at rest, the frame shows
    // the field as the one before the battle did, in the same shares of sky, ground and what
    // stands on it (the wisp is gone and she stands a little further on: small differences;
    // before it the encounter dial, shown within six metres of the wisp, covered some ground).
    const std::string back = output();
    EXPECT_NE(back.find("[Zone] the party is placed at the enemy's place <auto_00001_00> (", fightStart),
              std::string::npos)
        << back;
    const long returned = looks.empty() ? -1 : looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(60), [&] { return endsStill(returned, std::chrono::seconds(1)); }))
        << "the field did not come to rest after the battle:\n"
        << seen << output();
    const Look after = looks.back();
    EXPECT_TRUE(after.world()) << after.said();
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return clockShown(looks.back()); }))
        << "the clock did not come back after the battle: " << looks.back().said();
    EXPECT_NEAR(after.sky, field.sky, 0.05) << field.said() << after.said();
    EXPECT_NEAR(after.ground, field.ground, 0.08) << field.said() << after.said();
    EXPECT_NEAR(after.standing, field.standing, 0.04) << field.said() << after.said();
    // Not the battle's view, whose sky differs from the field's.
    EXPECT_GT(std::abs(after.sky - rested.sky), 0.05) << rested.said() << after.said();

    // The wisp dropped its ember for the field: it lies where the wisp fell, shown as a small
    // chest of the slot's own object; walking over it puts it in the bag with its notice.
    float dropX = 0.0f, dropY = 0.0f, dropZ = 0.0f;
    {
        const std::string said = output();
        const std::size_t line = said.find("[battle] <mat_wisp> dropped at (", fightStart);
        ASSERT_NE(line, std::string::npos) << said.substr(fightStart);
        ASSERT_EQ(std::sscanf(said.c_str() + line, "[battle] <mat_wisp> dropped at (%f, %f, %f)", &dropX, &dropY, &dropZ),
                  3)
            << said.substr(line, 80);
        EXPECT_EQ(said.find("no field item drops"), std::string::npos) << said;
    }
    ASSERT_TRUE(waitForOutput("A-ObjectNpc      :  - pm_faoF99_1000\n", fightStart)) << output().substr(fightStart);
    ASSERT_TRUE(waitForOutput(" pm_faoF99_1000 f066\n", fightStart)) << output().substr(fightStart);
    // The party stays where the battle left her, at the wisp's place the way back put her:
    // no warp moved her from there (the battle's status is no warp request), and standing
    // there takes nothing.
    float herX = 0.0f, herY = 0.0f, herZ = 0.0f;
    {
        const std::string said = output();
        const char* placed = "[Zone] the party is placed at the enemy's place <auto_00001_00> (";
        const std::size_t line = said.find(placed, fightStart);
        ASSERT_NE(line, std::string::npos) << said.substr(fightStart);
        ASSERT_EQ(std::sscanf(said.c_str() + line + std::strlen(placed), "%f, %f, %f)", &herX, &herY, &herZ), 3)
            << said.substr(line, 120);
        EXPECT_EQ(said.find("[Player] warp to (", fightStart), std::string::npos) << said.substr(fightStart);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(output().find("[Treasure] she picks up", fightStart), std::string::npos) << output().substr(fightStart);
    // The ember lies off her along one axis mostly: the key of that axis walks her over it. The
    // camera behind her looks along -z, which puts +x on the picture's left: A walks her along
    // +x, D along -x, W along -z, S along +z.
    const float dx = dropX - herX, dz = dropZ - herZ;
    const char* key = std::abs(dx) >= std::abs(dz) ? (dx < 0.0f ? "d" : "a") : (dz < 0.0f ? "w" : "s");
    const std::size_t walking = output().size();
    xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window), "keydown", key});
    const bool picked = waitForOutput("[Treasure] she picks up mat_wisp from the ground at (", walking);
    xvfb::run(server.display(), {"xdotool", "keyup", key});
    ASSERT_TRUE(picked) << "key " << key << " toward (" << dropX << ", " << dropY << ", " << dropZ << "):\n"
                        << output().substr(fightStart);
    const std::size_t taken = output().find("[Treasure] she picks up mat_wisp", walking);
    // In the bag now: the new game's heroine held none.
    {
        const std::string said = output();
        const std::size_t lineEnd = said.find('\n', taken);
        EXPECT_NE(said.substr(taken, lineEnd - taken).find("): 1 held"), std::string::npos)
            << said.substr(taken, lineEnd - taken);
    }
    EXPECT_TRUE(waitForOutput("addProduct: #NoticeG ", walking)) << output().substr(walking);
    // Taken once: the ember's object goes and no second one is picked up.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(output().find("[Treasure] she picks up", taken + 1), std::string::npos) << output().substr(taken);
    EXPECT_EQ(output().find("fatal", fightStart), std::string::npos) << output().substr(fightStart);
}

// In the same battle the enemy-information button (X) opens the enemy information on the wisp
// over the held battle, and cancel (Backspace) closes it again; it opens a second time.
TEST_F(ProgramBattleOnXvfb, XInTheBattleOpensTheWispsEnemyInformationAndBackspaceClosesIt) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(theFieldStandsAndRests());
    ASSERT_TRUE(walkIntoTheEncounter(window));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n"))
        << output();
    const std::size_t fight = output().find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]");
    // The battle takes the button once its fight runs; the screen names the wisp's spec.
    const std::string opened = "[GUI] the enemy information opens on <bte001>\n";
    ASSERT_TRUE(pressUntil(window, "x", opened, fight)) << output().substr(fight);
    const std::size_t first = output().find(opened, fight);
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #Augur", first)) << output().substr(first);
    const std::size_t closed = output().find("destroyProduct: #Augur", first);
    ASSERT_TRUE(pressUntil(window, "x", opened, closed)) << output().substr(closed);
    const std::size_t second = output().find(opened, closed);
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #Augur", second)) << output().substr(second);
    const std::string text = output().substr(fight);
    EXPECT_EQ(text.find("オーガーポーズ(1)を無視しました。"), std::string::npos) << text;
    // Still the battle: the encounter's way back has not begun.
    EXPECT_EQ(text.find("[STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]"), std::string::npos) << text;
}

// With every menu listed the battle pause menu has its abilities tab. The items tutorial holds
// the first pause until its potion is used; Escape then opens the pause again on the items tab,
// U turns to the abilities tab, where her slow time stands under the greyed warp: Down, confirm
// asks, and confirm (yes) has the battle start its slow time, which ends the pause.
class ProgramBattleAbilityOnXvfb : public ProgramBattleOnXvfb {
protected:
    std::vector<std::string> arguments() const override {
        std::vector<std::string> args = ProgramBattleOnXvfb::arguments();
        args.push_back("--setting");
        args.push_back("menu_full_open=yes");
        return args;
    }
    // Escape until the pause's main menu asks for its capture (Escape again once the pause
    // stands would end it), then the pause menu's item rows under the tab strip.
    bool pauseUntilListed(unsigned long window) {
        // The pictures lag the game on a loaded machine: the last pause's rows first go from them.
        if (!pollFrames(std::chrono::seconds(60), [&] { return looks.empty() || looks.back().itemRowsUnderTabs == 0; }))
            return false;
        const std::size_t from = output().size();
        if (!pressUntil(window, "Escape", kPauseSnap, from)) return false;
        // The pause menu draws its rows while the capture is made, but takes keys only once the
        // main menu stands over it (its menu mode pushed after the capture): a key before is lost.
        if (!waitForOutput("[GUI] pushScreenEnvMode(MODE_MENU)\n", output().find(kPauseSnap, from))) return false;
        return pollFrames(std::chrono::seconds(60), [&] { return looks.back().itemRowsUnderTabs >= 6; });
    }
    // Presses key until the pause menu has gone after from.
    bool pressUntilResumed(unsigned long window, const char* key, std::size_t from) {
        for (int tries = 0; tries < 12; ++tries) {
            press(window, key);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kSlowdown);
            while (std::chrono::steady_clock::now() < until) {
                if (output().find("destroyProduct: #BtlPauseMenu", from) != std::string::npos) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return false;
    }
};

TEST_F(ProgramBattleAbilityOnXvfb, TheAbilitiesTabUsesHerSlowTimeAndEndsThePause) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(theFieldStandsAndRests());
    ASSERT_TRUE(walkIntoTheEncounter(window));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n"))
        << output();

    // The items tutorial's potion first: its message, the potion, yes.
    ASSERT_TRUE(pauseUntilListed(window)) << "item rows " << looks.back().itemRowsUnderTabs << "\n" << seen << output();
    const std::size_t first = output().size();
    ASSERT_TRUE(pressUntilResumed(window, "Return", first)) << output().substr(first);
    const std::size_t resumed = output().find("destroyProduct: #BtlPauseMenu", first);

    ASSERT_TRUE(pauseUntilListed(window)) << "item rows " << looks.back().itemRowsUnderTabs << "\n" << seen << output();
    const std::size_t second = output().size();
    // The abilities tab shows only its own list: the item rows go.
    bool turned = false;
    for (int tries = 0; tries < 6 && !turned; ++tries) {
        press(window, "u");
        turned = pollFrames(std::chrono::seconds(10), [&] { return looks.back().itemRowsUnderTabs == 0; });
    }
    ASSERT_TRUE(turned) << seen;
    press(window, "Down");
    std::this_thread::sleep_for(std::chrono::seconds(kSlowdown));
    const char* const kUsed = "アビリティを使いました: ti900_00";
    ASSERT_TRUE(pressUntil(window, "Return", kUsed, second)) << output().substr(second);
    const std::size_t used = output().find(kUsed, second);
    EXPECT_TRUE(waitForOutput("destroyProduct: #BtlPauseMenu", used)) << output().substr(used);
    const std::string text = output().substr(resumed);
    // The battle took it as its slow time (said once: the effects cannot slow down yet), and
    // the warp, which has no battle use, was never used.
    EXPECT_NE(text.find("[battle] the effects, sound driver and field objects cannot take slow time yet"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("アビリティを使いました: ti810_00"), std::string::npos) << text;
    // Still the battle: the encounter's way back has not begun.
    EXPECT_EQ(text.find("[STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]"), std::string::npos) << text;
}

// The battle pause's select (F1) asks "Quit to the title?"; Yes leaves the battle as an escape:
// the zone brings the field back under the restart's now-loading plate and queues the escape's
// script, which the demo has take the plate down and end the game. The game is disposed of, the
// hub goes on through the logo to the title, whose menu takes input again, and a new game from
// it reaches the field once more. A game from the title (the hub's jump has no title to return to).
class ProgramQuittingOnXvfb : public ProgramBattleAbilityOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1"}; }
};

TEST_F(ProgramQuittingOnXvfb, QuitToTheTitleFromTheBattlePauseReachesTheTitleAndANewGameStartsAgain) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    ASSERT_TRUE(theFieldStandsAndRests());
    ASSERT_TRUE(walkIntoTheEncounter(window));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n"))
        << output();
    // The first pause holds the items tutorial, which takes no select: its potion first.
    ASSERT_TRUE(pauseUntilListed(window)) << seen << output();
    ASSERT_TRUE(pressUntilResumed(window, "Return", output().size())) << output();
    ASSERT_TRUE(pauseUntilListed(window)) << seen << output();
    const std::size_t paused = output().size();
    ASSERT_TRUE(pressUntil(window, "F1", "addProduct: #BackToTitleMsg", paused)) << output().substr(paused);
    const std::size_t asked = output().find("addProduct: #BackToTitleMsg", paused);
    // Its cursor starts on No.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500 * kSlowdown));
    press(window, "Up");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pressUntil(window, "Return", "[ZoneState] zone state change [STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]\n",
                           asked, 5, 3))
        << output().substr(asked);
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_ENCOUNT_BACK] -> [STATE_FIELD_IDLE]\n", asked))
        << output().substr(asked);
    ASSERT_TRUE(waitForOutput("[cinema] createCinema <_sys_esc_call>", asked)) << output().substr(asked);
    // The game ends and is disposed of (a burst of the loader's lines may crowd some of these
    // out of the log: the road is read from the hub on).
    const std::size_t escaped = output().find("[cinema] createCinema <_sys_esc_call>", asked);
    ASSERT_TRUE(waitForOutput("main state change [STATE_DEBUG_MENU] -> [STATE_SHOW_LOGO]\n", escaped))
        << output().substr(escaped);
    const std::size_t ended = output().find("main state change [STATE_DEBUG_MENU] -> [STATE_SHOW_LOGO]", escaped);
    ASSERT_TRUE(waitForOutput("main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]\n", ended)) << output().substr(ended);
    const std::size_t titled = output().find("main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]", ended);
    ASSERT_TRUE(waitForOutput("[GUI] title menu: takes input\n", titled)) << output().substr(titled);
    EXPECT_EQ(output().find("[Zone] the escape's script", asked), std::string::npos) << output().substr(asked);
    // The title's logo shows, and no field is left under it.
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] {
        const Look& look = looks.back();
        return look.titleLogo > 1000 && look.sky < 0.01 && look.ground < 0.01;
    })) << seen;
    ASSERT_TRUE(startNewGame(window, titled)) << output().substr(titled);
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n", titled))
        << output().substr(titled);
    const long again = looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(again, std::chrono::seconds(1)); }))
        << "the field did not come to rest again:\n"
        << seen << output();
    EXPECT_TRUE(looks.back().world()) << seen;
}

// The demo as it stands can be lost: in the road's battle the heroine does nothing, the wisp
// comes up to her and bites her again and again (its damage numbers pop over her), her HP runs
// out, the demo's battle scene gives the loss, and the way back takes the defeat's road into
// the game-over title, whose notice takes decide.
TEST_F(ProgramBattleOnXvfb, LeftAloneSheFallsToTheWispsBitesAndTheGameOverShows) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(theFieldStandsAndRests());
    ASSERT_TRUE(walkIntoTheEncounter(window));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n"))
        << output();
    const std::size_t fight = output().find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]");
    const char* const kLost = "[ZoneState] zone state change [STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180 * kSlowdown);
    while (output().find(kLost, fight) == std::string::npos && !ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string text = output();
    const std::size_t lost = text.find(kLost, fight);
    ASSERT_NE(lost, std::string::npos) << text.substr(fight);
    // Many bites, each with its number: her 120 HP go 8 at a time.
    std::size_t pops = 0;
    for (std::size_t at = text.find("destroyProduct: #DamagePop", fight); at < lost;
         at = text.find("destroyProduct: #DamagePop", at + 1))
        ++pops;
    EXPECT_GE(pops, 10u) << text.substr(fight, lost - fight);
    EXPECT_EQ(text.find("is held", fight), std::string::npos) << text.substr(fight);
    // Lost, not won: the defeat's road, its title and its notice.
    EXPECT_TRUE(waitForOutput("[Zone] the party holder keeps no restart placement yet", lost)) << output();
    bool answered = false;
    for (int tries = 0; tries < 20 && !answered; ++tries) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        press(window, "Return");
        for (int i = 0; i < 40 && !answered; ++i) {
            answered = output().find("destroyProduct: #GAMEOVER_SEL", lost) != std::string::npos;
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(answered) << output().substr(lost);
    EXPECT_TRUE(waitForOutput("destroyProduct: #GameOver", lost)) << output().substr(lost);
}

// The losing setting (a data folder of its own): her battle with the wisp is the demo's, but
// the scene's script takes her down to one hit point and has the wisp bite her a second and a
// half into the fight. The bite
// plays through (the wisp's strike waits for its action), she falls, the battle is lost, and
// the way back from it runs into the game-over title and its notice, and the game starts over
// from the title into the field.
class ProgramLosingOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_TOUR=1"}; }
    const char* program() const override { return DEFEAT_HOLLINFALL_PATH; }
};

TEST_F(ProgramLosingOnXvfb, TheWispsBiteLosesTheBattleAndTheGameOverTitlesNoticeTakesDecide) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    // The road of a new game: the title's new game, into the field.
    ASSERT_TRUE(startNewGame(window)) << output();
    ASSERT_TRUE(theFieldStandsAndRests());
    // The tour's first question is answered in the field, so that no script of the tour is
    // waiting on it while the battle runs.
    auto asked = [](const Look& look) {
        return look.box[2] >= look.box[0] + 30 && look.box[2] >= look.box[1] + 15 && look.box[1] < 150;
    };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(60), [&] { return asked(looks.back()); })) << seen << output();
    // The question is drawn before it takes confirm: confirm is pressed until it goes.
    ASSERT_TRUE(pressUntil(window, "Return", "destroyProduct: #choice", output().size())) << output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(walkIntoTheEncounter(window));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n"))
        << output();
    const std::size_t fight = output().find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]");
    // The script bites once the battle's clock has run 1.5 s. The tour's question may have opened
    // just as the battle began and hold the battle's menu: one confirm answers it (when none
    // is open the confirm is one strike of hers, which the wisp outlives). The bite lands: its
    // damage number shows over her and goes.
    const char* const kBite = "destroyProduct: #DamagePop";
    const auto biteDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output().find(kBite, fight) == std::string::npos && std::chrono::steady_clock::now() < biteDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (output().find(kBite, fight) == std::string::npos) press(window, "Return");
    ASSERT_TRUE(waitForOutput(kBite, fight)) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]\n", fight))
        << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_BATTLE_UNINIT] -> [STATE_ENCOUNT_BACK]\n", fight))
        << output();
    const std::string text = output();
    // At one hit point her HP window showed the low-HP danger screen, which went with the
    // battle's HUD, before the way back.
    const std::size_t danger = text.find("destroyProduct: #BattleHpDanger", fight);
    EXPECT_LT(danger, text.find("[STATE_BATTLE_UNINIT] -> [STATE_ENCOUNT_BACK]", fight)) << text.substr(fight);
    EXPECT_EQ(text.find("スクリプト(ForceAblity) 対象キャラハンドル破棄済み"), std::string::npos) << text;
    // The forced bite played: no reset stopped it after a few frames.
    EXPECT_EQ(text.find("強制アクションが数フレでキャンセルされました", fight), std::string::npos) << text.substr(fight);
    EXPECT_EQ(text.find("characters are still held"), std::string::npos) << text;
    // Lost, not won: the way back takes the defeat's road (asking for the restart placement)
    // into the game-over title.
    EXPECT_TRUE(waitForOutput("[Zone] the party holder keeps no restart placement yet", fight)) << output();
    // The game-over title stands on the result background: the battle's last frame, still,
    // blurred, greyed and scan-lined (its sky and grass lose their colours), not the live
    // battle and not black.
    auto title = [](const Look& look) {
        return look.black < 0.05 && look.sky < 0.1 && look.ground < 0.05 && look.standing > 0.1;
    };
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return title(looks.back()); })) << seen << output();
    // Once the title has opened, the restart notice opens over it and takes decide: the notice
    // and the title go, and the zone ends the game over by handing the main state machine its
    // end (the party is not moved: there is no restart point to move it to).
    const std::size_t over = output().find("[STATE_BATTLE_UNINIT] -> [STATE_ENCOUNT_BACK]", fight);
    // A notice still opening takes no decide; on a slow machine that lasts past a second, so
    // decide is pressed again until the notice goes.
    bool answered = false;
    for (int tries = 0; tries < 6 && !answered; ++tries) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        press(window, "Return");
        for (int i = 0; i < 40 && !answered; ++i) {
            answered = output().find("destroyProduct: #GAMEOVER_SEL", over) != std::string::npos;
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(answered) << output();
    // The answered notice fades the screen to black before the game over ends.
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return looks.back().black > 0.95; })) << seen << output();
    EXPECT_TRUE(waitForOutput("destroyProduct: #GameOver", over)) << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_ZONE] -> [STATE_SYSTEM_END]\n", over)) << output();
    // The game over marked the main state machine: the game is disposed of and the hub starts
    // the road again, through the logo to the title, where a new game is started again and the
    // field is drawn again.
    const std::size_t ended = output().find("main state change [STATE_ZONE] -> [STATE_SYSTEM_END]", over);
    ASSERT_TRUE(waitForOutput("main state change [STATE_SYSTEM_END] -> [STATE_DISPOSE_RESOURCE]\n", ended))
        << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_DISPOSE_RESOURCE] -> [STATE_DEBUG_MENU]\n", ended))
        << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_DEBUG_MENU] -> [STATE_SHOW_LOGO]\n", ended)) << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]\n", ended)) << output();
    EXPECT_EQ(output().find("[Zone] no main state machine to mark the game over on"), std::string::npos);
    const std::size_t titled = output().find("main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]", ended);
    ASSERT_TRUE(startNewGame(window, titled)) << output().substr(titled);
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n", titled))
        << output();
    const long again = looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(again, std::chrono::seconds(1)); }))
        << "the field did not come to rest again:\n"
        << seen << output();
    EXPECT_TRUE(looks.back().world()) << seen;
}

// A second into the field the demo's tour (VIREO_TOUR=1) asks "Which way?" in a system window
// centred on the screen. Its body is an opaque dark blue panel over the field: bluish and dim
// where it lies over the green ground, never the bright green that mixed-up colour channels make
// of it, and nothing behind it shows through; the border stretched round it draws its cream edge.
class ProgramTouringOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_TOUR=1"}; }
};

TEST_F(ProgramTouringOnXvfb, TheToursQuestionStandsOnADarkBlueBodyOverTheField) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    auto body = [](const Look& look) {
        const double r = look.box[0], g = look.box[1], b = look.box[2];
        return b >= r + 30 && b >= g + 15 && g < 150;
    };
    auto green = [](const Look& look) { return look.box[1] >= 200 && look.box[0] < 100; };
    std::string boxes;
    const bool asked = pollFrames(std::chrono::seconds(90), [&] {
        return std::any_of(looks.begin(), looks.end(), body) || std::any_of(looks.begin(), looks.end(), green);
    });
    for (const Look& look : looks) {
        char line[96];
        std::snprintf(line, sizeof line, "frame %ld: box %.0f %.0f %.0f rim %.4f\n", look.number, look.box[0],
                      look.box[1], look.box[2], look.rim);
        boxes += line;
    }
    EXPECT_TRUE(asked) << "no question in the field:\n" << boxes << output();
    EXPECT_TRUE(std::none_of(looks.begin(), looks.end(), green)) << boxes;
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), body)) << boxes;
    // The border's nine-grid frames the body: a cream edge a few pixels wide down its left
    // side (some 24 of the band's 2,800 pixels). A loaded machine writes a picture in seconds.
    const bool framed = pollFrames(std::chrono::seconds(30), [&] {
        return std::any_of(looks.begin(), looks.end(), [&](const Look& look) { return body(look) && look.rim >= 0.004; });
    });
    EXPECT_TRUE(framed) << seen;
    // The body is opaque: once it has faded in it is one colour in its middle, in front of the
    // beacon, and at its side, in front of the ground.
    const auto opened = std::find_if(looks.rbegin(), looks.rend(), body);
    ASSERT_NE(opened, looks.rend()) << boxes;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(opened->middle[c], opened->box[c], 8.0) << "the body lets through what lies behind it, channel " << c
                                                            << ":\n" << opened->said();
}

// The field clock: the demo's new game unlocks it and the field start shows the field menu, so
// once the field stands the clock's dial stands left of the navigation map with its hour hand,
// and no picture before the field has it.
TEST_F(ProgramWalkingOnXvfb, TheFieldShowsItsClockBesideTheMap) {
    auto clockShown = [](const Look& look) { return look.dial >= 0.9 && look.hourHand; };
    unsigned long window = 0;
    const bool seen = newGameFieldShows(clockShown, &window);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    std::string dials;
    for (const Look& look : looks) {
        char line[96];
        std::snprintf(line, sizeof line, "frame %ld: dial %.3f hand %d\n", look.number, look.dial, int(look.hourHand));
        dials += line;
    }
    EXPECT_TRUE(seen) << "no clock in the field:\n" << dials << output();
    ASSERT_FALSE(looks.empty());
    EXPECT_FALSE(clockShown(looks.front())) << "the clock before the field:\n" << dials;
}

// The navigation map's places and targets: the field start puts the village layer on the map,
// whose square (a place row of the demo) stands near the start in its light cyan, and the well
// mission's road beyond the gate, out of the map's reach, points from the rim in the targets'
// red. Neither shows before the field.
TEST_F(ProgramWalkingOnXvfb, TheMapShowsThePlacesIconAndATargetsMarkerAtItsRim) {
    auto mapShown = [](const Look& look) { return look.placeIcon >= 20 && look.rimMarker >= 10; };
    unsigned long window = 0;
    const bool seen = newGameFieldShows(mapShown, &window);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    std::string counts;
    for (const Look& look : looks) {
        char line[96];
        std::snprintf(line, sizeof line, "frame %ld: place %d rim %d\n", look.number, look.placeIcon, look.rimMarker);
        counts += line;
    }
    EXPECT_TRUE(seen) << "no place icon or rim marker on the map:\n" << counts << output();
    EXPECT_NE(output().find("GuiNaviMap::refreshPlaceNameIcons() End"), std::string::npos);
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.front().placeIcon, 0) << counts;
    EXPECT_EQ(looks.front().rimMarker, 0) << counts;
}

// Saving from the pause: Escape pauses the field and the pause choice (save, quit to title,
// back to the game) shows with the finger cursor on its last line; the save opens the save
// screen, whose new entry asks its question, and yes writes the slot. The cursor is found in
// the frames: the finger cursor's yellow square beside the line it points at. Started again,
// the title's Continue opens the load screen on the saved slots, and the load enters the field.
class ProgramSavingOnXvfb : public ProgramLoadingOnXvfb {
protected:
    // After a save the pause's choice comes back and back to the game ends the pause; she
    // quits, the game starts again and Continue loads from the title (its window in *again).
    // A new game's field with the first chest placed, come to rest in the pictures.
    void enterTheFieldByTheChest(unsigned long* window) {
        ASSERT_NO_FATAL_FAILURE(enterTheFieldFromTheTitle(window));
        ASSERT_TRUE(waitForOutput(" pm_chest_01 f066\n")) << output();
        ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
            << "the field did not come to rest:\n" << seen << output();
    }
    void backToTheGameQuitAndContinue(unsigned long window, unsigned long* again) {
        const std::size_t savedAt = output().size();
        ASSERT_TRUE(moveCursorSettled(window, 2))
            << "the pause choice did not come back:\n" << output().substr(savedAt);
        press(window, "Return");
        ASSERT_TRUE(waitForOutput("-> [STATE_FIELD_IDLE]\n", savedAt)) << output().substr(savedAt);
        EXPECT_TRUE(xvfb::requestClose(server.display(), window));
        ASSERT_EQ(waitForExit(), 0) << output().substr(savedAt);
        start();
        *again = continueFromTheTitle();
        ASSERT_NE(*again, 0u);
    }
    void prepareFolder() override {}  // no slot files: the game makes its own
    // Confirm at the title, and a few seconds of the new game's field.
    void enterTheFieldFromTheTitle(unsigned long* window) {
        Geometry shown;
        *window = settledWindow(&shown);
        ASSERT_NE(*window, 0u) << "the program's window did not show: " << output();
        ASSERT_TRUE(startNewGame(*window)) << output();
        ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
            << output();
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    static std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A slot file's sections, read with this run's save digest (from its log).
    std::map<std::string, std::vector<std::uint8_t>> sectionsOf(const std::string& bytes) const {
        std::map<std::string, std::vector<std::uint8_t>> out;
        std::string why;
        EXPECT_TRUE(slotreader::readSlot(bytes, slotreader::digestSections(output()), fileBytes(DEMO_RESIDENT_FILE),
                                         &out, &why))
            << why;
        return out;
    }
    // Where the field's player was made, from the output after from; false when not yet.
    bool madeAt(std::size_t from, float at[3]) const {
        const std::string said = output();
        const std::size_t made = said.find("[Field] the player <", from);
        if (made == std::string::npos) return false;
        const std::size_t place = said.find("created at (", made);
        return place != std::string::npos &&
               std::sscanf(said.c_str() + place, "created at (%f, %f, %f)", &at[0], &at[1], &at[2]) == 3;
    }
    std::string slotFile(int number) const {
        char name[32];
        std::snprintf(name, sizeof name, "/qorvex-%02d.dat", number);
        return folder + "/VireoStore/1049/cloud" + name;
    }
    // The mean height of the finger cursor's yellow in the band of the pause's and the save
    // screen's windows (y 400-620 of 720) in the newest whole picture written after since; -1
    // when none shows.
    double cursorHeight(std::filesystem::file_time_type since) const {
        std::vector<std::filesystem::path> pictures;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/frames", error))
            if (entry.path().extension() == ".png") pictures.push_back(entry.path());
        std::sort(pictures.begin(), pictures.end());
        if (pictures.size() < 2) return -2;
        const std::filesystem::path& picture = pictures[pictures.size() - 2];  // the newest may be half written
        if (std::filesystem::last_write_time(picture, error) < since || error) return -2;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, picture.c_str())) return -2;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), -2;
        double sum = 0;
        long count = 0;
        const std::size_t y0 = image.height * 400 / 720, y1 = image.height * 620 / 720;
        for (std::size_t y = y0; y < y1; ++y)
            for (std::size_t x = image.width / 4; x < image.width * 3 / 4; ++x) {
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                if (p[0] > 200 && p[1] > 200 && p[2] < 120) sum += double(y) * 720.0 / image.height, ++count;
            }
        return count >= 20 ? sum / double(count) : -1;
    }
    // The line (0 first) the cursor points at, from a picture written after since; -1 when no
    // cursor shows within the bound.
    int cursorLine(std::filesystem::file_time_type since, std::chrono::seconds bound) const {
        const auto deadline = std::chrono::steady_clock::now() + bound * kSlowdown;
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            const double y = cursorHeight(since);
            // The cursor's mark is centred on the point of its line, inside the window's body:
            // line 0's at y 433 in the pause's choice, at 533 in the save screen's question,
            // which stands under the screen's lines.
            const double first = y >= 520.0 ? 533.0 : 433.0;
            if (y >= 0) return std::clamp(int(std::lround((y - first) / 26.0)), 0, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return -1;
    }
    // A short press moves the cursor one line (a press held 0.2 s repeats).
    void tap(unsigned long window, const char* key) { hold(window, key, 30); }
    static std::filesystem::file_time_type now() { return std::filesystem::file_time_type::clock::now(); }
    // Moves the cursor of the window in the band to line, looking at the frames after each
    // press; false when no cursor shows or it does not get there.
    // The cursor's line once two frames a second apart agree (a window still opening or a frame
    // written late shows it elsewhere); -1 when none shows or it never settles.
    int settledCursorLine() {
        for (int tries = 0; tries < 12; ++tries) {
            const int at = cursorLine(now(), std::chrono::seconds(30));
            if (at < 0) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (cursorLine(now(), std::chrono::seconds(30)) == at) return at;
        }
        return -1;
    }
    bool moveCursorSettled(unsigned long window, int line) {
        for (int tries = 0; tries < 12; ++tries) {
            const int at = settledCursorLine();
            if (at < 0) continue;
            if (at == line) return true;
            tap(window, at > line ? "Up" : "Down");
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        }
        return false;
    }
    // Saves from the pause into a new slot (the number-th save of the run): Save on the pause's
    // choice, then on the screen the new entry (Left from a saved slot's tile, whose question
    // stands on no), and yes.
    void saveIntoANewSlot(unsigned long window, int number) {
        const std::size_t from = output().size();
        ASSERT_TRUE(moveCursorSettled(window, 0)) << "the pause choice's cursor did not reach save (save " << number
                                                  << "):\n" << output().substr(from);
        press(window, "Return");
        ASSERT_TRUE(waitForOutput("destroyProduct: enumeration", from)) << output().substr(from);
        if (number == 1) {
            // No automatic slot yet: it is made first and the slots are listed again.
            const std::size_t first = output().find("destroyProduct: enumeration", from);
            ASSERT_TRUE(waitForOutput("destroyProduct: enumeration", first + 1)) << output().substr(from);
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        int asked = -1;
        for (int rounds = 0; rounds < 4 && asked != 1; ++rounds) {
            if (asked == 2) {
                // Over a saved slot: no, and one entry on to the new one.
                press(window, "Return");
                std::this_thread::sleep_for(std::chrono::seconds(2));
                press(window, "Left");
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            asked = -1;
            for (int tries = 0; tries < 5 && asked < 0; ++tries) {
                press(window, "Return");
                asked = cursorLine(now(), std::chrono::seconds(6));
            }
            if (asked >= 0) asked = settledCursorLine();
        }
        ASSERT_EQ(asked, 1) << "the new entry's question (on yes) did not come (save " << number << "):\n"
                            << output().substr(from);
        const std::size_t answered = output().size();
        press(window, "Return");
        ASSERT_TRUE(waitForOutput("[GUI] m_AutoSaveIconId=", answered)) << output().substr(from);
        EXPECT_EQ(output().find("creator failed", from), std::string::npos) << output().substr(from);
    }
};

TEST_F(ProgramSavingOnXvfb, EscapeInTheFieldSavesIntoANewSlotFromThePauseAndContinueLoadsItAgain) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    // At the wall a few metres from where a new game puts her, so that the load has a place of
    // its own to put her back at.
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    ASSERT_NO_FATAL_FAILURE(walkToTheWall(window, looks.back()));
    // The field may not take the pause yet (the tour's question opening over it): Escape is
    // pressed until it pauses.
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    const std::size_t paused = output().size();
    // The choice opens on its last line, back to the game.
    EXPECT_EQ(settledCursorLine(), 2) << output().substr(paused);
    ASSERT_TRUE(moveCursorSettled(window, 0)) << "the pause choice's cursor did not reach save";
    press(window, "Return");
    // No automatic slot yet: the save makes it first, then the screen lists it and the new entry.
    ASSERT_TRUE(waitForOutput("AutoSaveData Not Exist!\n", paused)) << output().substr(paused);
    const std::size_t noAutomatic = output().find("AutoSaveData Not Exist!\n", paused);
    for (std::size_t at = noAutomatic, seen = 0; seen < 2; ++seen) {
        ASSERT_TRUE(waitForOutput("destroyProduct: enumeration", at + 1)) << output().substr(paused);
        at = output().find("destroyProduct: enumeration", at + 1);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(slotFile(50))) << "no automatic slot";
    // The screen's first entry, the new save, takes confirm; its question's yes is line 1.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int asked = -1;
    for (int tries = 0; tries < 5 && asked < 0; ++tries) {
        press(window, "Return");
        asked = cursorLine(now(), std::chrono::seconds(6));
    }
    ASSERT_GE(asked, 1) << "the new entry asked nothing:\n" << output().substr(paused);
    // No first: the question goes and the screen takes confirm again, which asks again.
    ASSERT_TRUE(moveCursorSettled(window, 2)) << "the question's cursor did not reach no";
    const std::size_t answeredNo = output().size();
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("destroyProduct: #SaveLoadMsg id", answeredNo)) << output().substr(answeredNo);
    asked = -1;
    for (int tries = 0; tries < 5 && asked < 0; ++tries) {
        press(window, "Return");
        asked = cursorLine(now(), std::chrono::seconds(6));
    }
    ASSERT_GE(asked, 1) << "after a no the new entry asked nothing:\n" << output().substr(answeredNo);
    EXPECT_EQ(output().find("SaveDataCreator: <", answeredNo), std::string::npos) << "a no saved";
    ASSERT_TRUE(moveCursorSettled(window, 1)) << "the question's cursor did not reach yes";
    const std::size_t answeredYes = output().size();
    press(window, "Return");
    // The save's notice shows, then goes by itself, and the pause choice comes back.
    ASSERT_TRUE(waitForOutput("[SaveLoad] saved: the notice shows\n", answeredYes)) << output().substr(answeredYes);
    const std::size_t noticed = output().find("[SaveLoad] saved: the notice shows\n", answeredYes);
    ASSERT_TRUE(waitForOutput("destroyProduct: #SaveLoadMsg3", noticed)) << output().substr(noticed);
    ASSERT_TRUE(waitForOutput("[GUI] m_AutoSaveIconId=", noticed)) << output().substr(paused);
    // Where she stood went with the save.
    float saved[3] = {0, 0, 0};
    {
        const std::string said = output();
        const std::size_t at = said.find("[ZoneSave] the heroine's placement (", paused);
        ASSERT_NE(at, std::string::npos) << said.substr(paused);
        ASSERT_EQ(std::sscanf(said.c_str() + at, "[ZoneSave] the heroine's placement (%f, %f, %f)", &saved[0],
                              &saved[1], &saved[2]),
                  3);
        const std::size_t made = said.find("[Field] the player <");
        float start[3] = {0, 0, 0};
        ASSERT_NE(made, std::string::npos);
        ASSERT_EQ(std::sscanf(said.c_str() + said.find("created at (", made), "created at (%f, %f, %f)", &start[0],
                              &start[1], &start[2]),
                  3);
        EXPECT_GT(std::hypot(saved[0] - start[0], saved[2] - start[2]), 1.0f) << "she did not walk";
    }

    // The slot is whole: as long as the automatic slot written from the same sections, in the
    // format of the demo's slot, and not that slot's copy.
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string demoBytes = bytesOf(DEMO_SAVE_SLOT), savedBytes = bytesOf(slotFile(0));
    ASSERT_GT(demoBytes.size(), 4096u) << DEMO_SAVE_SLOT;
    ASSERT_GT(savedBytes.size(), 4096u) << "no slot 0 was written";
    EXPECT_EQ(savedBytes.size(), bytesOf(slotFile(50)).size());
    EXPECT_EQ(savedBytes[0], demoBytes[0]) << "its format";
    EXPECT_NE(savedBytes, demoBytes);

    // The choice comes back on save; back to the game ends the pause. Quit and start again:
    // the slot check finds both slots and Continue loads one of them.
    unsigned long continued = 0;
    ASSERT_NO_FATAL_FAILURE(backToTheGameQuitAndContinue(window, &continued));
    EXPECT_NE(output().find("[SaveData] slot check: 2 slot files"), std::string::npos) << output();
    // The load screen's tiles show the icons the saves' headers name: each is in the data.
    EXPECT_NE(output().find("[Loader] load SaveIcon imgbfileid = "), std::string::npos) << output();
    EXPECT_EQ(output().find("the slot shows no picture"), std::string::npos) << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD] -> [STATE_LOAD_EMPTY]\n")) << output();
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD_EMPTY] -> [STATE_ZONE]\n")) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    // She stands where she was saved, not on the new game's start marker (she is made after
    // the field's idle state is entered, when the zone's map set has come).
    ASSERT_TRUE(waitForOutput("[Field] the player <")) << output();
    const std::string loaded = output();
    const std::size_t made = loaded.find("[Field] the player <");
    ASSERT_NE(made, std::string::npos) << loaded;
    float at[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(loaded.c_str() + loaded.find("created at (", made), "created at (%f, %f, %f)", &at[0], &at[1],
                          &at[2]),
              3);
    EXPECT_LT(std::hypot(at[0] - saved[0], at[2] - saved[2]), 0.05f)
        << "at (" << at[0] << ", " << at[2] << "), saved at (" << saved[0] << ", " << saved[2] << ")";
    EXPECT_LT(std::fabs(at[1] - saved[1]), 0.05f);

}

// A save whose write fails says so: a folder stands where the automatic slot's file goes, so
// the first save, which makes that slot first, cannot be written. One line on standard error
// names the slot and why, the system message window tells the player, confirm puts it away,
// and the pause comes back with nothing saved.
class ProgramSaveFailingOnXvfb : public ProgramSavingOnXvfb {
protected:
    void prepareFolder() override { std::filesystem::create_directories(slotFile(50)); }
};

TEST_F(ProgramSaveFailingOnXvfb, AFolderInTheAutomaticSlotsPlaceIsToldOnScreenAndThePauseComesBack) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldFromTheTitle(&window));
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    const std::size_t paused = output().size();
    ASSERT_TRUE(moveCursorSettled(window, 0)) << "the pause choice's cursor did not reach save";
    press(window, "Return");
    const std::string line =
        "[SaveFile] cannot save slot 50 (qorvex-50.dat in the store's cloud files): a folder stands where ";
    ASSERT_TRUE(waitForOutput(line, paused)) << output().substr(paused);
    // The notice stands until confirm (or a while) puts it away; then the pause comes back.
    ASSERT_TRUE(pressOnceOpen(window, "Return", "destroyProduct: savenotice", paused)) << output().substr(paused);
    ASSERT_TRUE(waitForOutput("[GUI] m_AutoSaveIconId=", paused)) << output().substr(paused);
    const std::string said = output().substr(paused);
    EXPECT_EQ(said.find(line), said.rfind(line)) << "one line:\n" << said;
    EXPECT_NE(said.find("creator failed"), std::string::npos) << "the sequence reports the failure:\n" << said;
    EXPECT_EQ(said.find("#SaveLoadWin32"), std::string::npos) << "a save screen opened:\n" << said;
    EXPECT_EQ(settledCursorLine(), 0) << "the pause choice did not come back";
    EXPECT_TRUE(std::filesystem::is_directory(slotFile(50))) << "the folder is left as it is";
    EXPECT_FALSE(std::filesystem::exists(slotFile(0)));
    EXPECT_FALSE(ended()) << said;
}

// The hub's debug jump into the field (VIREO_HUB=zone) passes no title, so the game holds no
// save data: Save on the pause saves nothing and says so in the system message window, and the
// pause comes back once the notice has gone.
class ProgramSavingAfterTheHubsJumpOnXvfb : public ProgramSavingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }
};

TEST_F(ProgramSavingAfterTheHubsJumpOnXvfb, SaveOnThePauseIsRefusedWithANoticeAndWritesNothing) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n")) << output();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    const std::size_t paused = output().size();
    ASSERT_TRUE(moveCursorSettled(window, 0)) << "the pause choice's cursor did not reach save";
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("[ZoneState] the save is refused: no game's save data is held", paused))
        << output().substr(paused);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "destroyProduct: savenotice", paused)) << output().substr(paused);
    ASSERT_TRUE(waitForOutput("[GUI] m_AutoSaveIconId=", paused)) << output().substr(paused);
    EXPECT_EQ(settledCursorLine(), 0) << "the pause choice did not come back";
    const std::string said = output().substr(paused);
    EXPECT_EQ(said.find("SaveDataCreator: <"), std::string::npos) << "a save image was made:\n" << said;
    EXPECT_FALSE(std::filesystem::exists(slotFile(50)));
    EXPECT_FALSE(std::filesystem::exists(slotFile(0)));
    EXPECT_FALSE(ended()) << said;
}

// Two saves in one run, each into a new slot: the first makes the automatic slot and slot 0,
// the second, from the pause that comes back on Save, opens the screen again (the first one's
// screen is gone by then) and writes slot 1. All three slots are whole on disk.
TEST_F(ProgramSavingOnXvfb, ASecondSaveInTheSameRunOpensTheScreenAgainAndWritesItsOwnSlot) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldFromTheTitle(&window));
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    ASSERT_NO_FATAL_FAILURE(saveIntoANewSlot(window, 1));
    ASSERT_TRUE(std::filesystem::is_regular_file(slotFile(0))) << "the first save wrote no slot 0";
    ASSERT_NO_FATAL_FAILURE(saveIntoANewSlot(window, 2));
    const std::string automatic = fileBytes(slotFile(50)), first = fileBytes(slotFile(0)),
                      second = fileBytes(slotFile(1));
    ASSERT_GT(automatic.size(), 4096u);
    EXPECT_EQ(first.size(), automatic.size());
    EXPECT_EQ(second.size(), automatic.size()) << "the second save wrote no slot 1";
    EXPECT_FALSE(sectionsOf(second).empty()) << "slot 1 does not read back";
    EXPECT_FALSE(ended()) << output();
}

// A chest opened stays open through a save: she opens the settlement's first chest, saves into
// a new slot from the pause and quits; the slot holds the chest's opened look in its scene
// section and the chest's three potions once in her bag. Continue on the next start shows the
// chest under its opened model, never closed, and offers her nothing to open where she stands
// by it: Return there opens nothing.
TEST_F(ProgramSavingOnXvfb, AChestSheOpenedIsStillOpenAfterSaveQuitAndContinue) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldByTheChest(&window));
    const std::size_t walked = output().size();
    ASSERT_TRUE(holdUntil(window, "d", ": $fld_act_open\n", walked)) << output().substr(walked);
    const std::size_t opening = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "[Treasure] she opens pm_chest_01 (tb_set_001): it_potion x3\n", opening))
        << output().substr(opening);
    ASSERT_TRUE(waitForOutput(" pm_chest_01 f06601\n", opening)) << output().substr(opening);
    // The item-get notice goes by itself before the pause is asked for.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    ASSERT_NO_FATAL_FAILURE(saveIntoANewSlot(window, 1));

    // The slot: the object table's entry of pm_chest_01 (row 4 of the map's field objects) holds
    // its opened look, and her bags hold the potions once.
    const auto sections = sectionsOf(fileBytes(slotFile(0)));
    ASSERT_EQ(sections.count("scenedatasheet"), 1u) << "slot 0 has no scene section";
    const std::vector<std::uint8_t>& scene = sections.at("scenedatasheet");
    constexpr std::size_t kObjects = 3500, kObjectBytes = 26, kChestRow = 4;
    ASSERT_GE(scene.size(), kObjects + (kChestRow + 1) * kObjectBytes);
    const std::uint32_t chestWord = slotreader::be32(scene.data() + kObjects + kChestRow * kObjectBytes + 14);
    EXPECT_EQ((chestWord >> 1) & 0x1Fu, 1u) << "the chest's look in the save";
    std::uint32_t potions = 0;
    for (const auto& [name, bytes] : sections) {
        if (name.rfind("ItemBag", 0) != 0 || bytes.size() < 4) continue;
        constexpr std::size_t kEntryBytes = FixedName::kSaveSize + 4;
        for (std::size_t at = 4; at + kEntryBytes <= bytes.size(); at += kEntryBytes)
            if (FixedName::decodeForSave(bytes.data() + at) == FixedName::fromText("it_potion"))
                potions += slotreader::be32(bytes.data() + at + FixedName::kSaveSize);
    }
    EXPECT_EQ(potions, 3u) << "the chest's potions in the saved bags";

    unsigned long again = 0;
    ASSERT_NO_FATAL_FAILURE(backToTheGameQuitAndContinue(window, &again));
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD_EMPTY] -> [STATE_ZONE]\n")) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    const std::size_t field = output().find("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n");
    ASSERT_TRUE(waitForOutput(" pm_chest_01 f06601\n")) << output();
    EXPECT_EQ(output().find(" pm_chest_01 f066\n"), std::string::npos) << "the chest stood closed after the load";
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(output().find(": $fld_act_open\n", field), std::string::npos) << output().substr(field);
    const std::size_t asked = output().size();
    press(window, "Return");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(output().find("[Treasure]", asked), std::string::npos) << output().substr(asked);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// A new game's road with what it plays written to a WAV file.
class ProgramWelcomingOnXvfb : public ProgramSavingOnXvfb {
protected:
    std::vector<std::string> arguments() const override {
        std::vector<std::string> a = ProgramSavingOnXvfb::arguments();
        a.push_back("--sound");
        a.push_back(folder + "/sound.wav");
        return a;
    }
    std::uint64_t framesWritten() const { return soundFramesWritten(folder + "/sound.wav"); }
    double loudest(std::initializer_list<double> tones, std::uint64_t from, std::uint64_t to) const {
        return soundLoudest(folder + "/sound.wav", tones, from, to);
    }
};

// The settlement's welcome: walking west into the settlement the heroine enters the event box
// at its entrance, which runs the welcome's script as a script cinema once the field is idle;
// the script sets its flag and plays the welcome cutscene, whose data is loaded for it and let
// go after it; its camera shows the settlement while it plays, the field camera after it. Its
// character, a traveller the cinema makes for it, stands in the beacon while it plays and
// leaves the scene with the cutscene's end. After it the field is hers again: she walks on to the first chest. Out and in again runs
// nothing; saved with the flag, quit and continued, walking out and in runs nothing either.
TEST_F(ProgramWelcomingOnXvfb, TheSettlementsWelcomeRunsTheFirstTimeSheWalksInAndNeverAgainNorAfterContinue) {
    constexpr const char* kWelcome = "[cinema] createCinema <ev_settle_in> ";
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldByTheChest(&window));
    // The field at rest by the chest: a second of what it plays before the welcome.
    const std::uint64_t restFrom = framesWritten();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::uint64_t restTo = framesWritten();
    const std::size_t walked = output().size();
    EXPECT_EQ(output().find(kWelcome), std::string::npos) << "the welcome ran before she walked in";
    ASSERT_TRUE(holdUntil(window, "d", "[OVERLAP_ENTER] <", walked)) << output().substr(walked);
    const std::size_t entered = output().find("[OVERLAP_ENTER] <", walked);
    EXPECT_NE(output().find(" / ev_settle>\n", entered), std::string::npos) << output().substr(entered);
    ASSERT_TRUE(waitForOutput(kWelcome, walked)) << output().substr(walked);
    const std::size_t welcome = output().find(kWelcome, walked);
    ASSERT_TRUE(waitForOutput("cinema context name <ev_settle_in> [script]\n", welcome)) << output().substr(welcome);
    // The welcome cutscene's schedule package loads by its name, the cutscene plays, and its
    // data goes once it has ended.
    ASSERT_TRUE(waitForOutput("load event data success ev_wgat_000\n", welcome)) << output().substr(welcome);
    ASSERT_TRUE(waitForOutput("[cinema] createCinema <ev_wgat_000> ", welcome)) << output().substr(welcome);
    const std::size_t played = output().find("[cinema] createCinema <ev_wgat_000> ", welcome);
    // Its camera shows the settlement from beside the beacon while it plays: the pictures from
    // its start to its end differ from the field camera's before it at the same place, and once
    // it has ended the field camera shows her there again.
    ASSERT_TRUE(waitForOutput("Normal PLAY cut scene scheduler\n", played)) << output().substr(played);
    const std::uint64_t cutFrom = framesWritten();
    readNewFrames();
    ASSERT_FALSE(looks.empty());
    const Look fieldView = looks.back();
    // The cutscene's character is made for it, from its spec, and stands in the scene.
    ASSERT_TRUE(waitForOutput("new cinema actor request <wgat_traveller> spec <c001>\n", played))
        << output().substr(played);
    ASSERT_TRUE(waitForOutput("createModel took ", played)) << output().substr(played);
    EXPECT_NE(output().find(" wgat_traveller c001\n", output().find("createModel took ", played)), std::string::npos)
        << output().substr(played);
    ASSERT_TRUE(waitForOutput("END cut scene scheduler\n", played)) << output().substr(played);
    const std::uint64_t cutTo = framesWritten();
    readNewFrames();
    const long cutEnded = looks.back().number;
    // It went with the cutscene's unbind, before the end: its record and its scene actor.
    const std::size_t ended = output().find("END cut scene scheduler\n", played);
    const std::size_t gone = output().find("[cinema] actor released <name = wgat_traveller>\n", played);
    EXPECT_LT(gone, ended) << output().substr(played);
    EXPECT_NE(output().find("name <wgat_traveller> spec <c001> cnt <0>", gone), std::string::npos)
        << output().substr(played);
    EXPECT_NE(output().find(" - wgat_traveller>\n", gone), std::string::npos) << output().substr(played);
    EXPECT_EQ(output().find("UnBindClipし忘れている", played), std::string::npos) << output().substr(played);
    EXPECT_EQ(output().find("[ProxyActor]", played), output().find("[ProxyActor] the scene's hand-back", played))
        << output().substr(played);
    // The traveller stands in the beacon, where the cutscene's camera looks.
    int figure = 0;
    for (const Look& look : looks)
        if (look.number > fieldView.number && look.number <= cutEnded) figure = std::max(figure, look.inBeacon);
    EXPECT_GT(figure, 2000) << "no figure in the beacon while the cutscene played:\n" << seen;
    const auto cinemaView = [&](const Look& look) {
        return look.world() &&
               (std::abs(look.standing - fieldView.standing) > 0.1 || look.beacon > 4 * fieldView.beacon + 2000);
    };
    EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [&](const Look& look) {
        return look.number > fieldView.number && look.number <= cutEnded && cinemaView(look);
    })) << "no picture of the cutscene's camera (the field's: " << fieldView.said() << "):\n" << seen;
    // The hand-back blends and waits for the zone's exit state: on a loaded machine the frames
    // can stand still for a second on the cinema's view before it.
    EXPECT_TRUE(pollFrames(std::chrono::seconds(60),
                           [&] { return endsStill(cutEnded, std::chrono::seconds(1)) && !cinemaView(looks.back()); }))
        << "the field camera's view did not come back (before: " << fieldView.said() << "):\n" << seen;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(60), [&] { return endsStill(cutEnded, std::chrono::seconds(1)); }))
        << "the field did not come to rest after the cutscene:\n" << seen;
    EXPECT_LE(std::abs(looks.back().standing - fieldView.standing), 0.03) << fieldView.said() << looks.back().said();
    // The field's view has nobody in the beacon.
    EXPECT_LT(looks.back().inBeacon, figure / 10) << looks.back().said();
    ASSERT_TRUE(waitForOutput("delegateFuncCutUnLoad took ", played)) << output().substr(played);
    // The release waited for the cutscene's end: its scheduler played and stopped first.
    const std::size_t released = output().find("delegateFuncCutUnLoad took ", played);
    const std::size_t ran = output().find("PLAY cut scene scheduler\n", played);
    EXPECT_LT(ran, ended) << output().substr(played);
    EXPECT_LT(ended, released) << output().substr(played);
    // The welcome lets the data go right after it asked for the play: the loader holds the
    // release until the end and says so once, not in each frame it waits.
    {
        const std::string after = output().substr(welcome);
        const std::string held = "がまだ動いているのにスケジュールデータをアンロードしようとしました";
        std::size_t said = 0;
        for (std::size_t at = after.find(held); at != std::string::npos; at = after.find(held, at + 1)) ++said;
        EXPECT_EQ(said, 1u) << after;
    }
    EXPECT_EQ(output().find("no schedule data of the cutscene", welcome), std::string::npos) << output().substr(welcome);
    // The cutscene's sound bank loaded with it: its sound clip found it.
    EXPECT_EQ(output().find("<種別 hxqf>", welcome), std::string::npos) << output().substr(welcome);
    // And it is heard: the traveller's tone (550 Hz) rings while the cutscene plays, well above
    // what the field at rest plays at that pitch.
    ASSERT_GT(restTo, restFrom + 24000) << "the sound file did not grow";
    const double atRest = loudest({550.0}, restFrom, restTo), cutTone = loudest({550.0}, cutFrom, cutTo);
    EXPECT_GT(cutTone, 0.01) << "the cutscene's tone was not heard (at rest " << atRest << ")";
    EXPECT_GT(cutTone, 5.0 * atRest) << "the cutscene's tone stood no higher than the field at rest";
    // The field is hers again: she walks on to the first chest, whose sign shows.
    const std::size_t after = output().size();
    ASSERT_TRUE(holdUntil(window, "d", ": $fld_act_open\n", after)) << output().substr(after);
    // She left the box on her way; back into it (the wisp stands further east): her contact is
    // felt, the welcome does not run again.
    EXPECT_NE(output().find("[OVERLAP_LEAVE] <", entered), std::string::npos) << output().substr(entered);
    const std::size_t again = output().size();
    ASSERT_TRUE(holdUntil(window, "a", "[OVERLAP_ENTER] <", again)) << output().substr(again);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(output().find(kWelcome, welcome + 1), std::string::npos) << output().substr(again);

    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    ASSERT_NO_FATAL_FAILURE(saveIntoANewSlot(window, 1));
    unsigned long loaded = 0;
    ASSERT_NO_FATAL_FAILURE(backToTheGameQuitAndContinue(window, &loaded));
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n")) << output();
    const std::size_t field = output().find("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n");
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    // She stands in the entrance's box where she saved: west out of it and back in.
    const std::size_t out = output().size();
    ASSERT_TRUE(holdUntil(loaded, "d", "[OVERLAP_LEAVE] <", out)) << output().substr(out);
    const std::size_t in = output().size();
    ASSERT_TRUE(holdUntil(loaded, "a", "[OVERLAP_ENTER] <", in)) << output().substr(in);
    EXPECT_NE(output().find(" / ev_settle>\n", in), std::string::npos) << output().substr(in);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(output().find(kWelcome, field), std::string::npos) << output().substr(field);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The field's pause forbids leaving: its quit line is disabled while the zone is in the field
// pause, so confirm on it asks nothing and the pause stays; back to the game still ends it.
TEST_F(ProgramSavingOnXvfb, TheFieldPauseKeepsItsQuitLineDisabledAndBackToTheGameStillEndsIt) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldFromTheTitle(&window));
    // The field may not take the pause yet (the tour's question opening over it): Escape is
    // pressed until it pauses.
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    const std::size_t paused = output().size();
    ASSERT_TRUE(moveCursorSettled(window, 1)) << "the pause choice's cursor did not reach quit";
    press(window, "Return");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const std::string asked = output().substr(paused);
    EXPECT_EQ(asked.find("[STATE_FIELD_PAUSE_TO_RESET]"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("trigger <TRG_FIELD_ABORT_REQ>"), std::string::npos) << asked;
    EXPECT_EQ(settledCursorLine(), 1) << "the pause choice went away";

    // Back to the game, one line down: a move is taken only once two frames a second apart
    // agree on the cursor, so a frame written late cannot send a second press.
    const std::size_t back = output().size();
    ASSERT_TRUE(moveCursorSettled(window, 2)) << "the pause choice's cursor did not reach back to the game";
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("-> [STATE_FIELD_IDLE]\n", back)) << output().substr(back);
    EXPECT_EQ(output().find("SaveDataCreator:", back), std::string::npos) << "back to the game saved";
    EXPECT_EQ(output().find("fatal", paused), std::string::npos) << output().substr(paused);
}

// The main menu over the field: "." opens it and cancel closes it; the characters the field
// holds stay through the reload that follows the close, and the field comes back. On its top
// page the clock's time and the day stand clear of the top rule, which runs whole under the
// clock, and the bottom band leaves the HP window's corner open: no rule crosses the window.
TEST_F(ProgramSavingOnXvfb, TheMainMenuOpensOverTheFieldAndClosingItGivesTheFieldBack) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldFromTheTitle(&window));
    const std::size_t field = output().size();
    ASSERT_TRUE(pressUntil(window, "period", "-> [STATE_MAIN_MENU_IDLE]\n", field)) << output().substr(field);
    {
        readNewFrames();
        const long atMenu = looks.empty() ? -1 : looks.back().number;
        ASSERT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return !looks.empty() && looks.back().number > atMenu + 60; }))
            << seen;
        Picture menu;
        ASSERT_TRUE(menu.read(looks.back().path)) << looks.back().path;
        const auto rule = [](int r, int g, int b) {
            return std::abs(r - 191) <= 10 && std::abs(g - 223) <= 10 && std::abs(b - 255) <= 10;
        };
        EXPECT_GE(menu.count(830, 104, 1200, 106, rule), 2 * 370 * 95 / 100) << "the top rule is cut under the clock";
        EXPECT_EQ(menu.count(188, 575, 524, 650, rule), 0) << "a rule crosses the HP window";
        // Behind the page and the heroine's model stands the field's picture, blurred (the
        // menu's background under a 3-D model): its grey-green ground below her, not a bare
        // dark plate.
        const auto ground = [](int r, int g, int b) { return g >= 60 && r >= 50 && b >= 50; };
        EXPECT_GE(menu.count(700, 560, 1000, 660, ground), 300 * 100 / 2) << "no field behind the menu";
    }
    const std::size_t open = output().size();
    ASSERT_TRUE(pressOnceOpen(window, "BackSpace", "[STATE_MAIN_MENU_UNINIT] -> [STATE_FIELD_IDLE]\n", open))
        << output().substr(open);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
    EXPECT_EQ(output().find("unload model <c001>", open), std::string::npos) << "the heroine's model went";
    EXPECT_FALSE(ended()) << "the program ended: " << output().substr(open);
}

// The tour's question and its list answered in the field, the list's notice still up when she
// walks into the wisp: the battle's confirms put the notice away, and the tour's next screen (a
// battle result of no stored battle) waits for the field, so the result on the way back is the
// battle just fought, not the placeholder that the battle's own result would find open.
class ProgramSavingTouringOnXvfb : public ProgramSavingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_TOUR=1"}; }
};

TEST_F(ProgramSavingTouringOnXvfb, TheResultAfterABattleFoughtDuringTheTourIsTheBattlesOwn) {
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(enterTheFieldFromTheTitle(&window));
    const std::size_t field = output().size();
    // Each press is given time to take a screen away before the next: a press that came after
    // the list's answer while the game was slow would put away the notice the list leaves up.
    const auto answering = std::chrono::steady_clock::now() + std::chrono::seconds(90 * kSlowdown);
    while (output().find("destroyProduct: #tourlist", field) == std::string::npos &&
           std::chrono::steady_clock::now() < answering) {
        const std::size_t before = output().size();
        press(window, "Return");
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kSlowdown);
        while (output().find("destroyProduct:", before) == std::string::npos &&
               std::chrono::steady_clock::now() < settle)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_NE(output().find("destroyProduct: #tourlist", field), std::string::npos) << output().substr(field);
    ASSERT_EQ(output().find("destroyProduct: j_notice", output().find("destroyProduct: #tourlist", field)),
              std::string::npos)
        << "the list's notice was put away before the walk: " << output().substr(field);
    ASSERT_TRUE(walkIntoTheEncounter(window)) << output().substr(field);
    ASSERT_TRUE(waitForOutput("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]\n", field)) << output().substr(field);
    const std::size_t fight = output().find("[STATE_BATTLE_INIT] -> [STATE_BATTLE_IDLE]", field);
    auto backInField = [&] {
        const std::string now = output();
        const std::size_t end = now.find("[STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]", fight);
        return end != std::string::npos && now.find("-> [STATE_FIELD_IDLE]", end) != std::string::npos;
    };
    const auto deciding = std::chrono::steady_clock::now() + std::chrono::seconds(90 * kSlowdown);
    while (!backInField() && std::chrono::steady_clock::now() < deciding) {
        press(window, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    ASSERT_TRUE(backInField()) << output().substr(fight);
    const std::string fought = output().substr(fight);
    EXPECT_NE(fought.find("destroyProduct: j_notice"), std::string::npos)
        << "the notice was not put away in the battle: " << output().substr(field);
    // One result screen, the battle's own, made on the way back after the battle's end.
    const std::size_t ended = fought.find("[STATE_BATTLE_IDLE] -> [STATE_BATTLE_UNINIT]");
    const std::size_t result = fought.find("destroyProduct: #BattleResult");
    EXPECT_NE(result, std::string::npos) << "no result screen on the way back";
    EXPECT_GT(result, ended) << "a result screen was made during the battle:\n" << fought;
    EXPECT_EQ(fought.find("destroyProduct: #BattleResult", result + 1), std::string::npos) << fought;
    EXPECT_EQ(fought.find("GuiBattleResult : invalidBattleResult"), std::string::npos) << fought;
}

// The demo's slot, made by the pack tool, in the user folder: Continue loads it and the heroine
// stands where its party section says. The first save after the load (Save on the pause) makes
// the automatic slot from the game as it stands, so that slot shows what the load restored:
// the slot's money, zone and placement, its play time and world clock no earlier than saved,
// its item bags as they were. (A new game's money, clock and bags are zeros, and the play clock
// does not run, so only a slot of its own values shows them restored.) Saving over the loaded
// slot then asks first and writes the same.
class ProgramResumingOnXvfb : public ProgramSavingOnXvfb {
protected:
    void prepareFolder() override { ProgramLoadingOnXvfb::prepareFolder(); }
};

TEST_F(ProgramResumingOnXvfb, ContinueOnTheToolMadeSlotPutsHerWhereItSaysWithItsMoneyClockAndItemsAndSavingOverItAsksFirst) {
    const auto started = std::chrono::steady_clock::now();
    const unsigned long window = continueFromTheTitle();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitForOutput("main state change [STATE_LOAD_EMPTY] -> [STATE_ZONE]\n")) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    ASSERT_TRUE(waitForOutput("[Field] the player <")) << output();
    ASSERT_TRUE(waitForOutput("created at (", output().find("[Field] the player <"))) << output();
    const auto demo = sectionsOf(slot);
    slotreader::Party expected;
    ASSERT_TRUE(slotreader::partyOf(demo, &expected)) << "the demo slot has no party section";
    // The slot's own: away from the start marker, with money and play time of its own.
    ASSERT_GT(std::hypot(expected.position[0], expected.position[2]), 1.0f);
    ASSERT_GT(expected.money, 0u);
    ASSERT_GT(expected.playTicks, 0u);
    float at[3] = {0, 0, 0};
    ASSERT_TRUE(madeAt(0, at)) << output();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], expected.position[i], 0.05f) << "axis " << i;
    // The slot's world clock says 6:30: Wend tends the garden (at midnight he sleeps by his hut).
    EXPECT_TRUE(waitForOutput("[Population] en_npc_1006 stands at (-15.00, 0.00, 0.00)\n")) << output();

    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n" << seen << output();
    ASSERT_TRUE(pressUntil(window, "Escape", "zone state change [STATE_FIELD_PAUSE_WAIT] -> [STATE_FIELD_PAUSE]\n",
                           output().size()))
        << output();
    const std::size_t paused = output().size();
    ASSERT_TRUE(moveCursorSettled(window, 0)) << "the pause choice's cursor did not reach save";
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("AutoSaveData Not Exist!\n", paused)) << output().substr(paused);
    // Written once the slot list is made again after it.
    const std::size_t noAutomatic = output().find("AutoSaveData Not Exist!\n", paused);
    for (std::size_t from = noAutomatic, lists = 0; lists < 2; ++lists) {
        ASSERT_TRUE(waitForOutput("destroyProduct: enumeration", from + 1)) << output().substr(paused);
        from = output().find("destroyProduct: enumeration", from + 1);
    }
    const double playedAtMost = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto resumed = sectionsOf(fileBytes(slotFile(50)));
    slotreader::Party party;
    ASSERT_TRUE(slotreader::partyOf(resumed, &party)) << "the automatic slot has no party section";
    EXPECT_EQ(party.money, expected.money);
    EXPECT_EQ(party.zone, expected.zone);
    EXPECT_GE(party.playTicks, expected.playTicks) << "the play time went back";
    EXPECT_LE(party.playTicks, expected.playTicks + std::uint64_t((playedAtMost + 1) * 300000))
        << "more play time than the run lasted: the clock did not come from the slot";
    EXPECT_GE(party.worldTime, expected.worldTime) << "the world clock went back";
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(party.position[i], expected.position[i], 0.05f) << "axis " << i;
    int bags = 0;
    for (const auto& [name, bytes] : demo)
        if (name.rfind("ItemBag", 0) == 0) {
            ++bags;
            EXPECT_EQ(resumed.at(name), bytes) << name;
        }
    EXPECT_EQ(bags, 10);
    EXPECT_EQ(fileBytes(slotPath()), slot) << "the loaded slot is untouched until a save over it";

    // The screen's focus is on the slot just loaded ("Save Data 1"): saving over it asks
    // first, the answer standing on no; yes writes it over with the game as loaded.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::size_t listed = output().size();
    int asked = -1;
    for (int tries = 0; tries < 5 && asked < 0; ++tries) {
        press(window, "Return");
        asked = cursorLine(now(), std::chrono::seconds(6));
    }
    ASSERT_GE(asked, 1) << "saving over the slot asked nothing:\n" << output().substr(listed);
    EXPECT_EQ(settledCursorLine(), 2) << "the question over a slot does not stand on no";
    EXPECT_EQ(fileBytes(slotPath()), slot) << "written before the answer";
    ASSERT_TRUE(moveCursorSettled(window, 1)) << "the question's cursor did not reach yes";
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("[GUI] m_AutoSaveIconId=", listed)) << output().substr(listed);
    EXPECT_FALSE(std::filesystem::exists(slotFile(1))) << "a new slot was written instead";
    const std::string overBytes = fileBytes(slotPath());
    ASSERT_NE(overBytes, slot) << "the slot was not written over";
    const auto over = sectionsOf(overBytes);
    slotreader::Party again;
    ASSERT_TRUE(slotreader::partyOf(over, &again));
    EXPECT_EQ(again.money, expected.money);
    EXPECT_EQ(again.zone, expected.zone);
    EXPECT_GE(again.playTicks, expected.playTicks);
    EXPECT_GE(again.worldTime, expected.worldTime);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(again.position[i], expected.position[i], 0.05f) << "axis " << i;
    for (const auto& [name, bytes] : demo) {
        if (name.rfind("ItemBag", 0) == 0) {
            EXPECT_EQ(over.at(name), bytes) << name;
        }
    }
}

// The title's extras of the demo (VIREO_TITLE): the downloaded-content list with downloadable
// content on in the user's settings (the title logo put away while it shows), the main menu's
// install page (its choices in their bars, its panels whole bands) and the received post.
class ProgramTitleExtrasOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::string settingsFolder() const { return folder + "/VireoStore/1049/cloud/Brisklane/Hollinfall"; }
    std::string installFolder() const { return folder + "/Brisklane/Hollinfall/Install"; }
    static std::filesystem::path dataFolder() {
        return std::filesystem::path(HOLLINFALL_PATH).parent_path().parent_path() / "tarka_data";
    }
};

class ProgramContentListOnXvfb : public ProgramTitleExtrasOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_TITLE=dlc"}; }
    void prepareFolder() override {
        std::filesystem::create_directories(settingsFolder());
        std::ofstream out(settingsFolder() + "/Environment.ini", std::ios::binary);
        out << "[Environment]\r\nDownloadContent      = Enabled\r\n";
        ASSERT_TRUE(out.good());
    }
};

TEST_F(ProgramContentListOnXvfb, TheListOpensAtTheTitleOnTheDemosPackagesAndCancelGoesOnToTheMenu) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("> GuiDownloadContentList()\n")) << output();
    const std::size_t made = output().find("> GuiDownloadContentList()\n");
    // The opening scan finds the three packages, each named by its row.
    ASSERT_TRUE(waitForOutput("[GUI] downloaded-content list: 3 rows", made)) << output();
    // The list stands alone: the title logo is put away while it shows (looked at in pictures
    // from half a second after the line on, as a picture is written a few frames late).
    readNewFrames();
    const long listed = looks.empty() ? -1 : looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return !looks.empty() && looks.back().number > listed + 40; }))
        << seen << output();
    for (const Look& look : looks) {
        if (look.number <= listed + 20) continue;
        EXPECT_EQ(look.titleLogo, 0) << "the title logo under the list: " << look.said();
    }
    EXPECT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #DownContList", made)) << output();
    EXPECT_TRUE(waitForOutput("[SaveData] slot check", made)) << "the title goes on to its menu: " << output();
    // And the logo is back over the title's menu.
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return !looks.empty() && looks.back().titleLogo > 1000; }))
        << seen;
    const std::string said = output();
    EXPECT_EQ(said.find("[dlc]"), std::string::npos) << said;
    EXPECT_EQ(said.find("fatal"), std::string::npos) << said;
}

class ProgramSnsPostOnXvfb : public ProgramTitleExtrasOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_TITLE=snspost"}; }
};

TEST_F(ProgramSnsPostOnXvfb, TheReceivedPostShowsAtTheTitleTurnsToTheProfileAndCancelGoesOnToTheMenu) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[GUI]post preview of post list row 0")) << output();
    const std::size_t made = output().find("[GUI]post preview of post list row 0");
    ASSERT_TRUE(pressUntil(window, "Return", "[GUI]post preview: the profile page", made)) << output();
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #SnsPostPreview", made)) << output();
    const std::size_t gone = output().find("destroyProduct: #SnsPostPreview", made);
    // Its windows go with it (their lines may follow its own by a frame).
    for (const char* screen : {"#SnsPostWindow", "#SnsProfWindow", "#SnsNpcBg"})
        EXPECT_TRUE(waitForOutput(std::string("destroyProduct: ") + screen, made)) << screen << output();
    EXPECT_TRUE(waitForOutput("[SaveData] slot check", gone)) << "the title goes on to its menu: " << output();
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

class ProgramInstallingOnXvfb : public ProgramTitleExtrasOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_TITLE=install"}; }
};

TEST_F(ProgramInstallingOnXvfb, TheInstallPageCopiesBothDataSetsAndItsLastMessageLeadsBackToTheTitle) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("> InstallMenu()\n")) << output();
    const std::size_t made = output().find("> InstallMenu()\n");
    // Its choices stand in their bars (nothing of their white text left of the bars, which
    // start at x 90), and its two panels are bands across the whole screen, whose left ends
    // show the same colour as their middles.
    readNewFrames();
    const long opened = looks.empty() ? -1 : looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return !looks.empty() && looks.back().number > opened + 90; }))
        << seen << output();
    Picture page;
    ASSERT_TRUE(page.read(looks.back().path)) << looks.back().path;
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    for (const int row : {0, 1, 2})
        EXPECT_EQ(page.count(0, 132 + 29 * row, 84, 152 + 29 * row, white), 0) << "row " << row << " outside its bar";
    for (const int y : {440, 550}) {
        const std::array<int, 3> left = page.at(100, y), middle = page.at(900, y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(left[c], middle[c], 6) << "the panel at y " << y;
    }
    // The free space it counted before the copy, in light grey at the page's foot.
    const auto light = [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; };
    EXPECT_GT(page.count(100, 588, 500, 612, light), 20) << "the free space shows while she chooses";
    // Everything (the first row): decide asks, yes installs.
    ASSERT_TRUE(pressOnceOpen(window, "Return", "[GUI] install page: asking about choice 0", made)) << output();
    const std::size_t asked = output().find("[GUI] install page: asking about choice 0", made);
    ASSERT_TRUE(pressOnceOpen(window, "Return", "[GUI] install page: sub-code 2 asked", asked)) << output();
    ASSERT_TRUE(waitForOutput("[GUI] install page: finish message 0", made)) << output();
    for (const char* file : {"sys/vireo_img.win32.bin", "sys/filelist.win32.bin", "zone/vireo_z0100_img.win32.bin"}) {
        const std::filesystem::path copy = std::filesystem::path(installFolder()) / file;
        ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
        EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size(dataFolder() / file)) << file;
    }
    const std::size_t finished = output().find("[GUI] install page: finish message 0");
    // The copy's page has played the choosing page's parts out: the free space counted before
    // the copy no longer stands under the finished copy.
    readNewFrames();
    const long done = looks.empty() ? -1 : looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return !looks.empty() && looks.back().number > done + 30; }))
        << seen << output();
    Picture after;
    ASSERT_TRUE(after.read(looks.back().path)) << looks.back().path;
    EXPECT_EQ(after.count(100, 588, 500, 612, light), 0) << "the old free space after the copy";
    ASSERT_TRUE(pressOnceOpen(window, "Return", "~InstallMenu()", finished)) << output();
    ASSERT_TRUE(waitForOutput("[SaveData] slot check", finished)) << "the title goes on to its menu: " << output();
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// The photo camera of the demo's field (VIREO_FIELD=photo, no GUI tour) as a player takes it:
// the main menu opens over the field by itself, as the menu button opens it; its Network entry
// opens the social-network menu (the run's nickname makes it ready), the menu's camera row the
// photo camera over the world with its key guide (one backing, the keys' caps), Return the
// photograph, after which the menu stands again over
// its own page, its post window showing the photograph; Backspace leaves it for the top page.
class ProgramPhotoCameraOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> arguments() const override {
        std::vector<std::string> args = ProgramWalkingOnXvfb::arguments();
        for (const char* setting : {"menu_full_open=yes", "sns_nickname=Wren", "sns_enable=yes"}) {
            args.push_back("--setting");
            args.push_back(setting);
        }
        return args;
    }
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_FIELD=photo"}; }
    // A short press moves a cursor one line. The press is held 30 ms (in one xdotool run): the
    // game latches it, and a press two slow frames of a loaded machine both see counts its held
    // time as a repeat and moves the cursor twice (which can keep it off a line for ever).
    void tap(unsigned long window, const char* key) {
        hold(window, key, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    // Whether the newest picture read shows the finger cursor's yellow in the 12 x 12 box at
    // (x, y) of the 1,280 x 720 screen.
    bool cursorAt(int x, int y) {
        if (looks.empty()) return false;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, looks.back().path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
        double c[3] = {0, 0, 0};
        int n = 0;
        for (std::size_t yy = image.height * std::size_t(y) / 720; yy < image.height * std::size_t(y + 12) / 720; ++yy)
            for (std::size_t xx = image.width * std::size_t(x) / 1280; xx < image.width * std::size_t(x + 12) / 1280;
                 ++xx, ++n)
                for (int k = 0; k < 3; ++k) c[k] += pixels[3 * (yy * image.width + xx) + k];
        if (n == 0) return false;
        return c[0] / n > 200 && c[1] / n > 200 && c[2] / n < 120;
    }
    // The mean colours of an 8 x 6 grid of cells over the post window's picture (472 x 261 at
    // (117, 318) of the 1,280 x 720 screen in the demo's layout, a few pixels kept clear of its
    // frame), rows from the top; empty when the picture cannot be read.
    static std::vector<std::array<double, 3>> pictureCells(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return {};
        }
        constexpr int kX = 123, kY = 324, kW = 460, kH = 249, kColumns = 8, kRows = 6;
        std::vector<std::array<double, 3>> cells;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const std::size_t x0 = image.width * std::size_t(kX + column * kW / kColumns) / 1280,
                                  x1 = image.width * std::size_t(kX + (column + 1) * kW / kColumns) / 1280,
                                  y0 = image.height * std::size_t(kY + row * kH / kRows) / 720,
                                  y1 = image.height * std::size_t(kY + (row + 1) * kH / kRows) / 720;
                std::array<double, 3> c{0, 0, 0};
                for (std::size_t y = y0; y < y1; ++y)
                    for (std::size_t x = x0; x < x1; ++x)
                        for (int k = 0; k < 3; ++k) c[k] += pixels[3 * (y * image.width + x) + k];
                const double n = double((x1 - x0) * (y1 - y0));
                for (double& v : c) v /= n > 0 ? n : 1;
                cells.push_back(c);
            }
        return cells;
    }
    // The largest change of one cell's mean colour (any channel) between two pictures.
    static double largestChange(const std::vector<std::array<double, 3>>& a,
                                const std::vector<std::array<double, 3>>& b) {
        double most = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int k = 0; k < 3; ++k) most = std::max(most, std::fabs(a[i][k] - b[i][k]));
        return most;
    }
    // How many cells of a row show the demo field's green ground.
    static int greenCells(const std::vector<std::array<double, 3>>& cells, int row) {
        int green = 0;
        for (int column = 0; column < 8 && std::size_t(8 * row + column) < cells.size(); ++column) {
            const std::array<double, 3>& c = cells[8 * row + column];
            green += c[1] > c[0] + 15 && c[1] > c[2] + 15;
        }
        return green;
    }
    // Whether the cells show the demo field: most of the bottom row its green ground (the
    // destination's beacon and her ring may stand on a few cells), the top row a sky that is
    // not green.
    static bool showsTheField(const std::vector<std::array<double, 3>>& cells) {
        if (cells.size() != 48 || greenCells(cells, 5) < 5) return false;
        for (int column = 0; column < 8; ++column) {
            const std::array<double, 3>& sky = cells[column];
            if (sky[1] > sky[2] + 5) return false;
        }
        return true;
    }
    static std::string saidCells(const std::vector<std::array<double, 3>>& cells) {
        std::string text;
        char cell[48];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::snprintf(cell, sizeof cell, "(%.0f %.0f %.0f)%s", cells[i][0], cells[i][1], cells[i][2],
                          i % 8 == 7 ? "\n" : " ");
            text += cell;
        }
        return text;
    }
    // The cursor in a picture written after the pictures read so far.
    bool cursorNowAt(int x, int y) {
        readNewFrames();
        const long before = looks.empty() ? -1 : looks.back().number;
        pollFrames(std::chrono::seconds(5), [&] { return !looks.empty() && looks.back().number > before + 1; });
        return cursorAt(x, y);
    }
    // The tops of the yellow boxes on the column x + 6 of the newest picture read (on the
    // 1,280 x 720 screen), from the top. A list's marker frame is a box like the finger's, so
    // the cursor is not always the first.
    std::vector<int> cursorTops(int x) {
        std::vector<int> tops;
        if (looks.empty()) return tops;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, looks.back().path.c_str())) return tops;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return tops;
        }
        const std::size_t column = image.width * std::size_t(x + 6) / 1280;
        bool inBox = false;
        for (std::size_t row = 0; row < image.height; ++row) {
            const unsigned char* p = &pixels[3 * (row * image.width + column)];
            const bool yellow = p[0] > 200 && p[1] > 200 && p[2] < 120;
            if (yellow && !inBox) tops.push_back(int(row * 720 / image.height));
            inBox = yellow;
        }
        return tops;
    }
    // Short presses of Up or Down, towards (x, y), until the cursor stands there in two pictures
    // a second apart; false after forty. A loaded machine shows a press late: after each press
    // the walk waits until the pictures show the boxes moved, so it never presses again on a
    // stale picture and carries the cursor past its line. The lowest box leads: a mark above
    // the cursor stays where it is.
    bool moveUpTo(unsigned long window, int x, int y) {
        for (int tries = 0; tries < 40 && !ended(); ++tries) {
            if (cursorNowAt(x, y)) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                if (cursorNowAt(x, y)) return true;
                continue;
            }
            const std::vector<int> tops = cursorTops(x);
            const long before = looks.empty() ? -1 : looks.back().number;
            tap(window, !tops.empty() && tops.back() < y - 12 ? "Down" : "Up");
            if (!tops.empty())
                pollFrames(std::chrono::seconds(10), [&] {
                    return !looks.empty() && looks.back().number > before + 1 && cursorTops(x) != tops;
                });
        }
        return false;
    }
};

TEST_F(ProgramPhotoCameraOnXvfb, TheNetworkMenusCameraRowTakesAPhotographAndTheMenuComesBack) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    ASSERT_TRUE(waitForOutput("[SnsCameraStart] the main menu is open over the field\n")) << output();
    const std::size_t field = output().find("[STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]");
    // The menu is the zone's (the field stands still under it), as the menu button opens it.
    EXPECT_LT(field, output().find("[STATE_MAIN_MENU_INIT] -> [STATE_MAIN_MENU_IDLE]")) << output();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Network is the eighth of the ten entries, its cursor at the left of its line.
    ASSERT_TRUE(moveUpTo(window, 40, 426)) << "the cursor did not reach Network: " << seen;
    const std::size_t top = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "[GUI] #SnsMenu opens\n", top)) << output().substr(top);
    const std::size_t menu = output().find("[GUI] #SnsMenu opens\n", top);
    // The post window's picture before the camera: the last photograph is the screen the menu
    // was opened over. The window fades in, slower than any fixed wait on a loaded machine:
    // the picture counts once two pictures in a row written after the opening show the field
    // in it alike.
    readNewFrames();
    const long atMenu = looks.empty() ? -1 : looks.back().number;
    std::vector<std::array<double, 3>> beforeShot;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] {
        if (looks.size() < 2 || looks[looks.size() - 2].number <= atMenu) return false;
        beforeShot = pictureCells(looks.back().path);
        const std::vector<std::array<double, 3>> previous = pictureCells(looks[looks.size() - 2].path);
        if (beforeShot.size() != 48 || previous.size() != 48) return false;
        return greenCells(beforeShot, 4) >= 5 && largestChange(previous, beforeShot) < 1.0;
    })) << "the post window's picture never stood still: " << saidCells(beforeShot);
    ASSERT_EQ(beforeShot.size(), 48u);
    // The camera is the last of the four rows.
    ASSERT_TRUE(moveUpTo(window, 68, 214)) << "the cursor did not reach the camera row: " << seen;
    ASSERT_TRUE(pressUntil(window, "Return", "[GUI] #SnsMenu: the photo camera opens\n", menu))
        << output().substr(menu);
    const std::size_t opened = output().find("[GUI] #SnsMenu: the photo camera opens\n", menu);
    // The menu's page gives way to the world seen through the free camera.
    readNewFrames();
    const long atOpen = looks.empty() ? -1 : looks.back().number;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] {
        return !looks.empty() && looks.back().number > atOpen && looks.back().world();
    })) << seen;
    // Its key guide stands on one backing across the bottom, both columns on it (no green of
    // the ground shows through at its ends or its middle), and each line leads with its key:
    // the grey cap of Return before the first line.
    {
        readNewFrames();
        const long atGuide = looks.empty() ? -1 : looks.back().number;
        EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return !looks.empty() && looks.back().number > atGuide + 30; }))
            << seen;
        Picture guide;
        ASSERT_TRUE(guide.read(looks.back().path)) << looks.back().path;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{110, 540}, {150, 650}, {600, 540}, {1250, 540}}) {
            const std::array<int, 3> c = guide.at(x, y);
            EXPECT_FALSE(c[1] - c[0] >= 12 && c[1] - c[2] >= 12)
                << "the ground at " << x << ", " << y << ": " << c[0] << " " << c[1] << " " << c[2];
        }
        const int cap = guide.count(896, 534, 914, 552, [](int r, int g, int b) {
            return std::max({r, g, b}) - std::min({r, g, b}) <= 16 && r >= 70 && r <= 170;
        });
        EXPECT_GE(cap, 100) << "no key cap before the first line";
    }
    ASSERT_TRUE(pressUntil(window, "Return", "[GUI] #SnsMenu: photograph taken", opened)) << output().substr(opened);
    const std::size_t taken = output().find("[GUI] #SnsMenu: photograph taken", opened);
    EXPECT_LT(output().find("destroyProduct: #SnsCameraMode", opened), taken) << "told once the mode is gone";
    // The menu's own page stands again, over no world.
    readNewFrames();
    const long atShot = looks.empty() ? -1 : looks.back().number;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] {
        return !looks.empty() && looks.back().number > atShot && !looks.back().world();
    })) << seen;
    EXPECT_EQ(output().find("destroyProduct: #SnsMenu ", menu), std::string::npos) << "the menu stays: " << output();
    // The photograph becomes the picture "#backup" again, and the post window shows it: the
    // world the camera saw, no longer the screen the menu was opened over (the shot has none of
    // the field's HUD: the clock at the upper right and the small encounter dial are gone).
    EXPECT_TRUE(waitForOutput("createTexture [0] #backup type txbh", taken)) << output().substr(taken);
    std::vector<std::array<double, 3>> afterShot;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] {
        if (looks.empty() || looks.back().number <= atShot) return false;
        afterShot = pictureCells(looks.back().path);
        return largestChange(beforeShot, afterShot) > 20 && showsTheField(afterShot);
    })) << "before the shot:\n" << saidCells(beforeShot) << "after it:\n" << saidCells(afterShot);
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #SnsMenu ", taken)) << output().substr(taken);
    EXPECT_EQ(output().find("destroyProduct: #SnsCameraMode", taken), std::string::npos) << "one camera only";
    EXPECT_EQ(output().find("destroyProduct: #MainMenu", menu), std::string::npos) << "the top page is back";
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// The tour's quest board (VIREO_FIELD=board) over the field's quests: decide on the smith's
// quest and M accept it (its stamp comes and goes), the board is left; as the quest's own
// script heard of the accept, the ore is found (a notice) and the board opens a second time,
// where the quest's script says its condition is met. M there asks whether to report it: the
// question takes the pad (the zone's own menu stays shut, as the tour holds the game paused
// under its board), yes shows the completion stamp and the reward window, and once that is put
// away the board lists the watch's and the shepherd's quests; the shepherd's notice shows the
// progress its scripts count. Once the board is left, the field announces the reward's item.
class ProgramQuestBoardOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_FIELD=board"}; }
};

TEST_F(ProgramQuestBoardOnXvfb, AQuestAcceptedAtTheBoardIsHeardByItsScriptAndIsReportedWhenTheBoardOpensAgain) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    const std::string browsing = "[BulletinBoardMenu] browsing 3 quests\n";
    ASSERT_TRUE(waitForOutput(browsing)) << output();
    const std::size_t opened = output().find(browsing);
    // The smith's quest first: not met, not accepted (state 11).
    ASSERT_TRUE(pressUntil(window, "Return", "[BulletinBoardMenu] quest 1001 shown in state 11\n", opened))
        << output();
    ASSERT_TRUE(pressUntil(window, "m", "destroyProduct: #QuestEmblem", opened)) << output();
    const std::size_t stamped = output().find("destroyProduct: #QuestEmblem", opened);
    ASSERT_TRUE(pressUntil(window, "BackSpace", browsing, stamped)) << output();
    const std::size_t back = output().find(browsing, stamped);
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #BulletinMenu", back)) << output();
    const std::size_t left = output().find("destroyProduct: #BulletinMenu", back);
    // The ore's notice, then the board again with the quest met (state 10). The notice is the
    // screen made after the board's went ("> " keeps the destructors' lines out).
    ASSERT_TRUE(waitForOutput("> GuiProduct(): ", left)) << output();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(pressUntil(window, "Return", "destroyProduct: j_notice", left)) << output();
    const std::size_t found = output().find("destroyProduct: j_notice", left);
    ASSERT_TRUE(waitForOutput(browsing, found)) << "the board again: " << output();
    const std::size_t again = output().find(browsing, found);
    const std::string met = "[BulletinBoardMenu] quest 1001 shown in state 10\n";
    ASSERT_TRUE(pressUntil(window, "Return", met, again)) << output();
    const std::size_t ready = output().find(met, again);
    // The report's question takes the pad: Return answers its first choice, yes.
    const std::string asking = "[BulletinBoardMenu] asks to report quest 1001\n";
    ASSERT_TRUE(pressUntil(window, "m", asking, ready)) << output().substr(ready);
    const std::size_t asked = output().find(asking, ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(pressUntil(window, "Return", "[BulletinBoardMenu] report answered 0\n", asked))
        << output().substr(asked);
    const std::size_t answered = output().find("[BulletinBoardMenu] report answered 0\n", asked);
    EXPECT_EQ(output().find("-> [STATE_MAIN_MENU_INIT]", again), std::string::npos)
        << "the zone's own menu took the pad: " << output().substr(again);
    // The completion stamp comes and goes by itself, then the reward window waits for a press.
    ASSERT_TRUE(waitForOutput("destroyProduct: #QuestEmblem", answered)) << output().substr(answered);
    const std::size_t rewarded = output().find("destroyProduct: #QuestEmblem", answered);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    ASSERT_TRUE(pressUntil(window, "Return", "destroyProduct: #QuestRwdInfo", rewarded)) << output().substr(rewarded);
    const std::size_t closed = output().find("destroyProduct: #QuestRwdInfo", rewarded);
    // Reported, the smith's quest is off the board.
    const std::string left2 = "[BulletinBoardMenu] browsing 2 quests\n";
    ASSERT_TRUE(waitForOutput(left2, closed)) << output().substr(closed);
    const std::size_t rest = output().find(left2, closed);
    // The shepherd's quest, second after the watch's: its notice shows the progress its scripts
    // count (no battle won yet). A Down the game missed shows the watch's: back and down again.
    std::size_t from = rest, shepherd = std::string::npos;
    for (int tries = 0; tries < 4 && shepherd == std::string::npos; ++tries) {
        press(window, "Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_TRUE(pressUntil(window, "Return", " shown in state ", from)) << output().substr(from);
        shepherd = output().find("[BulletinBoardMenu] quest 1003 shown in state 11\n", from);
        if (shepherd != std::string::npos) break;
        const std::size_t other = output().find(" shown in state ", from);
        ASSERT_TRUE(pressUntil(window, "BackSpace", left2, other)) << output().substr(other);
        from = output().find(left2, other);
    }
    ASSERT_NE(shepherd, std::string::npos) << output().substr(rest);
    EXPECT_LT(output().find("[BulletinBoardMenu] quest 1003 counted by script: 0 of 3 ($bbd_cmn_003_p)\n", from), shepherd)
        << output().substr(from);
    // The field announces the reward's ether once the board is left (its notice goes by itself).
    ASSERT_TRUE(pressUntil(window, "BackSpace", left2, shepherd)) << output().substr(shepherd);
    const std::size_t listed = output().find(left2, shepherd);
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #BulletinMenu", listed)) << output().substr(listed);
    EXPECT_TRUE(waitForOutput("destroyProduct: #FldRMsg", answered)) << output().substr(answered);
    EXPECT_EQ(output().find("can't find class"), std::string::npos) << output();
    EXPECT_EQ(output().find("スクリプトID<"), std::string::npos) << "a quest script id missing: " << output();
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// The tour's party change (VIREO_FIELD=party): the party is recorded, Oren joins, and the
// notice of the party change comes over the field under its title: his row with his face (the
// demo's second face picture, its skin at the middle of the face box) and name. It stays its
// time, then closes and goes by itself, and the field is seen again where his face was.
class ProgramPartyChangeOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_FIELD=party"}; }
    // Whether the picture shows the face's skin (232, 200, 160, within 24) in the box under
    // his face's middle, on the 1,280 x 720 screen; false when unreadable.
    static bool showsFace(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
        const std::size_t x0 = image.width * 344 / 1280, x1 = image.width * 352 / 1280;
        const std::size_t y0 = image.height * 413 / 720, y1 = image.height * 419 / 720;
        double c[3] = {0, 0, 0};
        std::size_t n = 0;
        for (std::size_t y = y0; y < y1 && y < image.height; ++y)
            for (std::size_t x = x0; x < x1 && x < image.width; ++x, ++n)
                for (int k = 0; k < 3; ++k) c[k] += pixels[3 * (y * image.width + x) + k];
        if (n == 0) return false;
        return std::abs(c[0] / n - 232) <= 24 && std::abs(c[1] / n - 200) <= 24 && std::abs(c[2] / n - 160) <= 24;
    }
};

TEST_F(ProgramPartyChangeOnXvfb, OrenJoiningShowsHisRowWithHisFaceUntilTheNoticeGoes) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(startNewGame(window)) << output();
    const std::string shownLine = "[GUI] party change: 1 joining, 0 leaving\n";
    ASSERT_TRUE(waitForOutput(shownLine)) << output();
    const std::size_t at = output().find(shownLine);
    EXPECT_EQ(output().find("destroyProduct: #FldPChange", 0), output().find("destroyProduct: #FldPChange", at))
        << "no notice before the change";
    const bool face = pollFrames(std::chrono::seconds(60), [&] {
        return std::any_of(looks.begin(), looks.end(), [](const Look& look) { return showsFace(look.path); });
    });
    EXPECT_TRUE(face) << "no face in the party change's row: " << seen << output().substr(at);
    ASSERT_TRUE(waitForOutput("destroyProduct: #FldPChange", at)) << output().substr(at);
    // Gone: a picture written after it no longer has the face (the field, or the next screen).
    const std::size_t seenBefore = looks.size();
    const bool gone = pollFrames(std::chrono::seconds(30), [&] {
        return looks.size() > seenBefore + 2 && !showsFace(looks.back().path);
    });
    EXPECT_TRUE(gone) << seen;
    EXPECT_EQ(output().find("the GUI's party-change window"), std::string::npos) << output();
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// A developer's run with the prototype menus, started by the hub straight into the field.
class ProgramPrototypeMenusOnXvfb : public ProgramWalkingOnXvfb {
protected:
    std::vector<std::string> environment() const override {
        return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone", "VIREO_MENUS=prototype"};
    }
    // The mean colour of a box given on the 1,280 x 720 screen; false when unreadable.
    static bool meanOf(const std::string& path, int x, int y, int w, int h, double out[3]) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
        const std::size_t x0 = std::size_t(image.width) * std::size_t(x) / 1280,
                          y0 = std::size_t(image.height) * std::size_t(y) / 720;
        const std::size_t bw = std::max<std::size_t>(1, image.width * std::size_t(w) / 1280),
                          bh = std::max<std::size_t>(1, image.height * std::size_t(h) / 720);
        out[0] = out[1] = out[2] = 0;
        for (std::size_t yy = y0; yy < y0 + bh && yy < image.height; ++yy)
            for (std::size_t xx = x0; xx < x0 + bw && xx < image.width; ++xx)
                for (int c = 0; c < 3; ++c) out[c] += pixels[3 * (yy * image.width + xx) + c] / double(bw * bh);
        return true;
    }
    // The share of a picture's pixels within 8 of the colour (r, g, b); -1 when unreadable.
    static double shareOf(const std::string& path, int r, int g, int b) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), -1;
        std::size_t n = 0;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
            n += std::abs(pixels[i] - r) <= 8 && std::abs(pixels[i + 1] - g) <= 8 && std::abs(pixels[i + 2] - b) <= 8;
        return double(n) / double(pixels.size() / 3);
    }
    // Whether the newest picture read shows the colour (r, g, b), within 12, in the box.
    bool shows(int x, int y, int w, int h, int r, int g, int b) {
        if (looks.empty()) return false;
        double c[3];
        if (!meanOf(looks.back().path, x, y, w, h, c)) return false;
        char line[160];
        std::snprintf(line, sizeof line, "  (%d, %d): %.0f %.0f %.0f\n", x, y, c[0], c[1], c[2]);
        seen += line;
        return std::abs(c[0] - r) <= 12 && std::abs(c[1] - g) <= 12 && std::abs(c[2] - b) <= 12;
    }
    // The number of the newest picture written, -1 for none.
    long newestPicture() const {
        long newest = -1, number = -1;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/frames", error))
            if (std::sscanf(entry.path().filename().c_str(), "frame-%ld.png", &number) == 1)
                newest = std::max(newest, number);
        return newest;
    }
    // A short press, then two more pictures written: the game latches a press until it reads
    // the pad, so two presses a slow frame both waits out would count as one.
    void tap(unsigned long window, const char* key) {
        const long before = newestPicture();
        hold(window, key, 30);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30 * kSlowdown);
        long after = before;
        for (int written = 0; written < 2 && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const long newest = newestPicture();
            if (newest > after) after = newest, ++written;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

// The demo's dialog answered, the kit's grid "Prototype menus" takes the pad at the top right:
// its body in pad 0's window colour, an unfocused button in its item colour. Down and confirm
// open the selection list in the middle of the screen (its second choice in the item colour);
// confirm takes the first choice: the list goes and a pop-up tells it at (940, 240), in the
// colour of a window without a pad.
TEST_F(ProgramPrototypeMenusOnXvfb, TheDialogsOkHandsThePadToTheGridWhoseListAnswersInAPopup) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("prototype menus on\n")) << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil(window, "Return", "[PrototypeMenu] the tour's grid has pad 0\n", 0)) << output();
    const auto grid = [&] { return shows(1163, 150, 5, 10, 51, 51, 76) && shows(1132, 171, 20, 6, 114, 114, 140); };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), grid)) << seen;

    tap(window, "Down");
    tap(window, "Return");
    const auto list = [&] { return shows(585, 373, 20, 6, 114, 114, 140); };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), list)) << seen;

    tap(window, "Return");
    const auto told = [&] { return shows(1058, 250, 12, 10, 51, 51, 51) && !list(); };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), told)) << seen;
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}


// The grid's Field debug opens the field page's window at the top right (its rows in the item
// colour where the field showed), whose FieldAiInstance row prints the field AI's counts; back
// on the grid, Layout browser opens the browser, which then listens to the layout world. Its
// category three rows back from "off" is "SE"; with Details on, the crates' hum (a point sound
// full up to 4 m and silent from 12 m) shows its two spheres over the field in the row's
// colour, which nothing else on the screen has.
TEST_F(ProgramPrototypeMenusOnXvfb, TheGridOpensTheFieldAndLayoutDebugPages) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil(window, "Return", "[PrototypeMenu] the tour's grid has pad 0\n", 0)) << output();
    const auto grid = [&] { return shows(1163, 150, 5, 10, 51, 51, 76); };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), grid)) << seen;

    tap(window, "Down");
    tap(window, "Down");
    tap(window, "Return");
    // The marker row's right end: no text there.
    const auto fieldWindow = [&] { return shows(1200, 150, 20, 6, 114, 114, 140); };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), fieldWindow)) << seen;
    for (int i = 0; i < 13; ++i) tap(window, "Down");
    const std::size_t before = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "Ai           : ", before)) << output().substr(before);
    EXPECT_NE(output().find("AiGeneragtor : ", before), std::string::npos) << output().substr(before);

    tap(window, "BackSpace");
    tap(window, "Down");
    ASSERT_TRUE(pressUntil(window, "Return", "[DebugMenu] the layout browser listens to the layout world\n", before))
        << output().substr(before);

    constexpr int kSeColour[3] = {202, 30, 131};
    const auto spheres = [&](double least) {
        if (looks.empty()) return false;
        const double share = shareOf(looks.back().path, kSeColour[0], kSeColour[1], kSeColour[2]);
        char line[120];
        std::snprintf(line, sizeof line, "  frame %ld: %.4f in the SE colour\n", looks.back().number, share);
        seen += line;
        return share >= least;
    };
    EXPECT_FALSE(spheres(0.0005)) << seen;
    for (int i = 0; i < 3; ++i) tap(window, "Left");
    for (int i = 0; i < 6; ++i) tap(window, "Down");
    tap(window, "Right");
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return spheres(0.003); })) << seen;
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// A development run in the hub's field: the viewers, the debug menu and the shell.
class ProgramDevelopmentOnXvfb : public ProgramPrototypeMenusOnXvfb {
protected:
    std::vector<std::string> arguments() const override {
        return {"--development", "--gpu", "vulkan", "--frames", folder + "/frames", "--every", "5"};
    }
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }
    // Types text into the focused window, a character at a time.
    void type(unsigned long window, const char* text) {
        xvfb::run(server.display(), {"xdotool", "windowfocus", "--sync", std::to_string(window), "type", "--delay",
                                     "80", text});
    }
};

// F11 opens the debug menu at the top right on its first page, the viewers: its title bar in
// the grid's colour. Down twice and confirm switch the section cost viewer on, whose panel of
// rows stands at the top left over the field. The grave key opens the shell over the game
// (its grey panel where the field was); "viewer MemoryList on" typed and Return open a second
// viewer, "viewer list" says both are on, and the shell's lines come on standard output too.
// Escape closes the shell and gives the keys back to the game.
TEST_F(ProgramDevelopmentOnXvfb, TheDebugMenusKeysOpenAViewerAndTheShellOpensAnother) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[appGame] debug tools on: the viewer manager and the debug terminal are made\n"))
        << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(pressUntil(window, "F11", "[DebugMenu] the debug menu shows \"- Viewers 1/4 -\"\n", 0)) << output();
    // The viewers' dark panel where the first one stands (clear of its text), and the shell's
    // grey over the field's sky.
    const auto viewerPanel = [&] { return shows(500, 62, 40, 6, 36, 39, 43); };
    const auto shellPanel = [&] { return shows(200, 300, 10, 10, 118, 119, 122); };
    const auto menu = [&] { return shows(1040, 46, 10, 4, 51, 51, 76); };
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), menu)) << seen;
    EXPECT_FALSE(viewerPanel()) << seen;

    tap(window, "Down");
    tap(window, "Down");
    const std::size_t before = output().size();
    ASSERT_TRUE(pressUntil(window, "Return", "[DebugMenu] SectionList on\n", before)) << output().substr(before);
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), viewerPanel)) << seen;

    const std::size_t shell = output().size();
    EXPECT_FALSE(shellPanel()) << seen;
    ASSERT_TRUE(pressUntil(window, "grave", "debug terminal open\n", shell)) << output().substr(shell);
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), shellPanel)) << seen;
    type(window, "viewer MemoryList on");
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("\n> viewer MemoryList on\n", shell)) << output().substr(shell);
    type(window, "viewer list");
    press(window, "Return");
    ASSERT_TRUE(waitForOutput("  on  MemoryList\n", shell)) << output().substr(shell);
    const std::string listed = output().substr(shell);
    EXPECT_NE(listed.find("  on  SectionList\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("could not be opened"), std::string::npos) << listed;
    ASSERT_TRUE(pressUntil(window, "Escape", "debug terminal closed\n", shell)) << output().substr(shell);
    // The game has its keys again and the pause the Escape would have opened did not.
    EXPECT_EQ(output().find("-> [STATE_FIELD_PAUSE", shell), std::string::npos) << output().substr(shell);
    EXPECT_EQ(output().find("fatal"), std::string::npos) << output();
}

// The heroine's warp from the main menu in the hub's field: "." opens the menu, Abilities the
// field ability menu, confirm on Warp the teleport list, whose second point (Old well, at
// (7, 0, 8)) is asked for and taken. The menu closes into the field and she stands there once
// she may act again (the controller says where), not back at her start; the picture shows it:
// the crates that stood left of her at the start have gone from there.
class ProgramWarpingOnXvfb : public ProgramWalkingOnXvfb {
protected:
    // Every menu entry listed, as the run script has it (a new game has no Abilities entry yet).
    std::vector<std::string> arguments() const override {
        return {"--gpu", "vulkan", "--frames", folder + "/frames", "--every", "5", "--setting", "menu_full_open=yes"};
    }
    std::vector<std::string> environment() const override { return {"VIREO_DEBUG_LOG=1", "VIREO_HUB=zone"}; }
    void tap(unsigned long window, const char* key) { hold(window, key, 30); }
    // The hub's field come to rest, then "." opens the main menu and the top page stands with
    // its finger beside its first entry; *field is where the output stood at rest.
    void openTopPage(unsigned long* window, std::size_t* field) {
        Geometry shown;
        *window = settledWindow(&shown);
        ASSERT_NE(*window, 0u) << "the program's window did not show: " << output();
        ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
            << output();
        ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
            << "the field did not come to rest:\n"
            << seen << output();
        *field = output().size();
        ASSERT_TRUE(pressUntil(*window, "period", "-> [STATE_MAIN_MENU_IDLE]\n", *field)) << output().substr(*field);
        ASSERT_TRUE(fingerAt(32, 116, std::chrono::seconds(60)))
            << "the top page did not open:\n" << seen << output().substr(*field);
    }
    // The share of a box (1,280 x 720 frame coordinates) in the finger cursor's yellow, or in
    // what stands on the ground (the grey and brown of the crates), in a picture.
    static bool shares(const std::string& path, int x, int y, int w, int h, double* yellow, double* standing) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
        const std::size_t x0 = std::size_t(image.width) * std::size_t(x) / 1280,
                          y0 = std::size_t(image.height) * std::size_t(y) / 720;
        const std::size_t x1 = std::min<std::size_t>(image.width, x0 + image.width * std::size_t(w) / 1280),
                          y1 = std::min<std::size_t>(image.height, y0 + image.height * std::size_t(h) / 720);
        std::size_t n = 0, yellowCount = 0, standingCount = 0;
        for (std::size_t yy = y0; yy < y1; ++yy)
            for (std::size_t xx = x0; xx < x1; ++xx) {
                const unsigned char* p = &pixels[3 * (yy * image.width + xx)];
                const int r = p[0], g = p[1], b = p[2];
                const int low = std::min({r, g, b}), high = std::max({r, g, b});
                ++n;
                if (r > 200 && g > 200 && b < 120) ++yellowCount;
                const bool sky = b - r >= 12 && b >= g, ground = g - r >= 12 && g - b >= 12;
                if (r + g + b >= 30 && !sky && !ground && high - low <= 24 && r > 60 && r < 200) ++standingCount;
            }
        if (n == 0) return false;
        *yellow = double(yellowCount) / double(n);
        *standing = double(standingCount) / double(n);
        return true;
    }
    // Whether a picture written after since shows the finger cursor in the box, within bound.
    bool fingerAt(int x, int y, std::chrono::seconds bound) {
        const auto since = std::filesystem::file_time_type::clock::now();
        return pollFrames(bound, [&] {
            if (looks.empty() || looks.back().written < since) return false;
            double yellow = 0, standing = 0;
            const bool read = shares(looks.back().path, x, y, 30, 26, &yellow, &standing);
            char line[160];
            std::snprintf(line, sizeof line, "  finger box (%d, %d) of frame %ld: yellow %.2f\n", x, y,
                          looks.back().number, yellow);
            seen += line;
            return read && yellow > 0.3;
        });
    }
    // Moves a cursor onto the row whose finger box is given, one tap at a time.
    // A tap a loaded machine holds long may move the cursor twice and carry it past the row:
    // the lists wrap, so the walk may go round them more than once.
    bool moveFinger(unsigned long window, int x, int y, const char* key) {
        for (int tries = 0; tries < 30; ++tries) {
            if (fingerAt(x, y, std::chrono::seconds(3))) return true;
            tap(window, key);
        }
        return fingerAt(x, y, std::chrono::seconds(3));
    }
    // The crates' share of the box left of her (where they stand at her start).
    double cratesLeft(const Look& look) const {
        double yellow = 0, standing = 0;
        return shares(look.path, 330, 330, 200, 180, &yellow, &standing) ? standing : -1;
    }
};

TEST_F(ProgramWarpingOnXvfb, TheWarpFromTheAbilityMenuPutsHerAtThePointOnceTheMenuCloses) {
    Geometry shown;
    const unsigned long window = settledWindow(&shown);
    ASSERT_NE(window, 0u) << "the program's window did not show: " << output();
    ASSERT_TRUE(waitForOutput("[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n"))
        << output();
    ASSERT_TRUE(pollFrames(std::chrono::seconds(120), [&] { return endsStill(-1, std::chrono::seconds(1)); }))
        << "the field did not come to rest:\n"
        << seen << output();
    const Look before = looks.back();
    ASSERT_GT(cratesLeft(before), 0.25) << before.path;
    const std::size_t field = output().size();
    ASSERT_TRUE(pressUntil(window, "period", "-> [STATE_MAIN_MENU_IDLE]\n", field)) << output().substr(field);

    // Once the top page stands with its finger beside its first entry, down takes it to
    // Abilities, the second, and confirm opens the page.
    ASSERT_TRUE(fingerAt(32, 116, std::chrono::seconds(60))) << "the top page did not open:\n" << seen << output().substr(field);
    ASSERT_TRUE(moveFinger(window, 32, 160, "Down")) << "the top page's cursor did not reach Abilities:\n" << seen;
    tap(window, "Return");
    // Warp is the page's first row (her slow time, greyed, the second): confirm opens the
    // teleport list, whose finger goes to Old well, the second point.
    ASSERT_TRUE(fingerAt(225, 224, std::chrono::seconds(30))) << "no ability list cursor on Warp:\n" << seen;
    // The list opens with its finger on its first point, West gate, a row above Old well.
    const auto listOpened = [&] {
        for (int tries = 0; tries < 6; ++tries) {
            tap(window, "Return");
            if (fingerAt(252, 279, std::chrono::seconds(20))) return true;
        }
        return false;
    };
    ASSERT_TRUE(listOpened()) << "the teleport list did not open:\n" << seen << output().substr(field);
    ASSERT_TRUE(moveFinger(window, 252, 307, "Down")) << "the teleport list's cursor did not reach Old well:\n" << seen;
    const std::size_t list = output().size();
    // Confirm asks, and yes (the first choice) takes the point.
    tap(window, "Return");
    ASSERT_TRUE(pressOnceOpen(window, "Return", "[FieldTelepoManager] teleport to (7.00, 0.00, 8.00)\n", list))
        << output().substr(list);
    ASSERT_TRUE(waitForOutput("[STATE_MAIN_MENU_UNINIT] -> [STATE_FIELD_IDLE]\n", list)) << output().substr(list);
    ASSERT_TRUE(waitForOutput("[Player] after the warp at (", list)) << output().substr(list);
    const std::string said = output();
    float at[3] = {0, 0, 0};
    ASSERT_EQ(std::sscanf(said.c_str() + said.find("[Player] after the warp at (", list),
                          "[Player] after the warp at (%f, %f, %f)", &at[0], &at[1], &at[2]),
              3);
    EXPECT_NEAR(at[0], 7.0f, 0.05f);
    EXPECT_NEAR(at[2], 8.0f, 0.05f);

    // The field drawn again at her new place: the crates no longer stand left of her.
    const long closed = looks.empty() ? -1 : looks.back().number;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(60), [&] { return endsStill(closed, std::chrono::seconds(1)); }))
        << "the field did not come back:\n"
        << seen;
    EXPECT_LT(cratesLeft(looks.back()), 0.1) << looks.back().path << " (before " << cratesLeft(before) << ")";
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The main menu's 3-D background: the heroine's model stands in the middle of the top page and
// of the styles page, in her own brown, which no other part of those pages is drawn in.
class ProgramModelViewerOnXvfb : public ProgramWarpingOnXvfb {
public:
    // The share of a box (1,280 x 720 frame coordinates) whose pixels the test counts.
    template <class Counts>
    static double boxShare(const std::string& path, int x, int y, int w, int h, Counts counts) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), -1;
        const std::size_t x0 = std::size_t(image.width) * std::size_t(x) / 1280,
                          y0 = std::size_t(image.height) * std::size_t(y) / 720;
        const std::size_t x1 = std::min<std::size_t>(image.width, x0 + image.width * std::size_t(w) / 1280),
                          y1 = std::min<std::size_t>(image.height, y0 + image.height * std::size_t(h) / 720);
        std::size_t n = 0, counted = 0;
        for (std::size_t yy = y0; yy < y1; ++yy)
            for (std::size_t xx = x0; xx < x1; ++xx) {
                const unsigned char* p = &pixels[3 * (yy * image.width + xx)];
                ++n;
                if (counts(int(p[0]), int(p[1]), int(p[2]))) ++counted;
            }
        return n ? double(counted) / double(n) : -1;
    }
    static bool isBrown(int r, int g, int b) { return r > 80 && r - g >= 20 && r - b >= 25; }
    // Her model's brown.
    static double brownShare(const std::string& path, int x, int y, int w, int h) {
        return boxShare(path, x, y, w, h, &isBrown);
    }

protected:
    // Whether a picture written after since shows her model in the viewer's box, and nothing of
    // her brown in an empty box right of it, within bound.
    bool modelShown(std::chrono::seconds bound) {
        const auto since = std::filesystem::file_time_type::clock::now();
        return pollFrames(bound, [&] {
            if (looks.empty() || looks.back().written < since) return false;
            const double model = brownShare(looks.back().path, 576, 190, 128, 256);
            const double aside = brownShare(looks.back().path, 800, 300, 440, 300);
            char line[160];
            std::snprintf(line, sizeof line, "  frame %ld: model box %.3f, aside %.3f\n", looks.back().number, model,
                          aside);
            seen += line;
            return model > 0.15 && aside >= 0 && aside < 0.005;
        });
    }
};

TEST_F(ProgramModelViewerOnXvfb, TheMainMenuAndItsStylesPageShowTheHeroinesModelInTheMiddle) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openTopPage(&window, &field));
    ASSERT_TRUE(waitForOutput("createModel took ", field)) << output().substr(field);
    EXPECT_TRUE(modelShown(std::chrono::seconds(60))) << "no model on the top page:\n" << seen;

    // Styles, the third entry: the page shows the current style on her model.
    ASSERT_TRUE(moveFinger(window, 32, 204, "Down")) << "the top page's cursor did not reach Styles:\n" << seen;
    tap(window, "Return");
    ASSERT_TRUE(fingerAt(80, 184, std::chrono::seconds(60))) << "the styles page did not open:\n" << seen;
    EXPECT_TRUE(modelShown(std::chrono::seconds(60))) << "no model on the styles page:\n" << seen;
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}


// The item screens from the main menu: Items, the fifth entry, opens the item menu over the
// field's menu; its accessories list the demo's ring, and the detail button (O) shows the
// notice of the ring's auto ability over the menu, in white letters where only the menu's
// dark ground stood; confirm puts it away.
class ProgramItemScreensOnXvfb : public ProgramModelViewerOnXvfb {
protected:
    // The share of a box (1,280 x 720 frame coordinates) in near-white, the notice's letters.
    static double whiteShare(const std::string& path, int x, int y, int w, int h) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), -1;
        const std::size_t x0 = std::size_t(image.width) * std::size_t(x) / 1280,
                          y0 = std::size_t(image.height) * std::size_t(y) / 720;
        const std::size_t x1 = std::min<std::size_t>(image.width, x0 + image.width * std::size_t(w) / 1280),
                          y1 = std::min<std::size_t>(image.height, y0 + image.height * std::size_t(h) / 720);
        std::size_t n = 0, white = 0;
        for (std::size_t yy = y0; yy < y1; ++yy)
            for (std::size_t xx = x0; xx < x1; ++xx, ++n) {
                const unsigned char* p = &pixels[3 * (yy * image.width + xx)];
                if (p[0] > 190 && p[1] > 190 && p[2] > 190) ++white;
            }
        return n ? double(white) / double(n) : -1;
    }
    // The notice's line: where the detail's letters stand, in the middle of the screen.
    double noticeLetters() const { return looks.empty() ? -1 : whiteShare(looks.back().path, 450, 348, 320, 18); }
};

TEST_F(ProgramItemScreensOnXvfb, TheItemsEntryListsTheRingAndItsDetailNoticeStandsOverTheMenu) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openTopPage(&window, &field));
    ASSERT_TRUE(moveFinger(window, 32, 292, "Down")) << "the top page's cursor did not reach Items:\n" << seen;
    tap(window, "Return");
    // The category list, garments first; accessories are the fourth row.
    ASSERT_TRUE(fingerAt(62, 122, std::chrono::seconds(60))) << "the item menu did not open:\n" << seen;
    ASSERT_TRUE(moveFinger(window, 62, 209, "Down")) << "the category cursor did not reach Accessories:\n" << seen;
    tap(window, "Return");
    ASSERT_TRUE(fingerAt(770, 130, std::chrono::seconds(30))) << "the accessories list did not take the cursor:\n" << seen;
    ASSERT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return noticeLetters() >= 0 && noticeLetters() < 0.01; }))
        << "letters where the notice is to stand before it:\n"
        << seen;
    const std::size_t listed = output().size();
    bool shownNotice = false;
    for (int tries = 0; tries < 5 && !shownNotice; ++tries) {
        tap(window, "o");
        shownNotice = pollFrames(std::chrono::seconds(15), [&] { return noticeLetters() > 0.05; });
    }
    ASSERT_TRUE(shownNotice) << "no detail notice over the menu:\n" << seen << output().substr(listed);
    ASSERT_TRUE(pressUntil(window, "Return", "destroyProduct: #sysmsg", listed)) << output().substr(listed);
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), [&] { return noticeLetters() >= 0 && noticeLetters() < 0.01; }))
        << "the notice stayed:\n"
        << seen;
    EXPECT_EQ(output().find("destroyProduct: #MainMenu", field), std::string::npos) << "the menu stays";
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The reward shop from the top page's Rewards in the hub's field: Gifts lists its categories,
// Weapons (the demo's carried-over-save reward) hands the sword to the buy list beside the
// page, and cancel steps back page by page (each keeping its cursor) to the top page.
class ProgramRewardShopOnXvfb : public ProgramWarpingOnXvfb {};

TEST_F(ProgramRewardShopOnXvfb, RewardsGiftsAndWeaponsShowTheSwordInTheBuyListAndCancelStepsBackToTheTopPage) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openTopPage(&window, &field));
    ASSERT_TRUE(moveFinger(window, 32, 468, "Down")) << "the top page's cursor did not reach Rewards:\n" << seen;
    ASSERT_TRUE(pressUntil(window, "Return", "destroyProduct: #MainTopMenu", field)) << output().substr(field);
    // The commands: Packages, Gifts, Trophy rewards.
    ASSERT_TRUE(fingerAt(62, 122, std::chrono::seconds(60))) << "the reward shop did not open:\n" << seen;
    ASSERT_TRUE(moveFinger(window, 62, 151, "Down")) << "the cursor did not reach Gifts:\n" << seen;
    tap(window, "Return");
    // The categories: Garments, Weapons, Shields.
    ASSERT_TRUE(fingerAt(62, 198, std::chrono::seconds(30))) << "the categories did not open:\n" << seen;
    ASSERT_TRUE(moveFinger(window, 62, 227, "Down")) << "the cursor did not reach Weapons:\n" << seen;
    tap(window, "Return");
    ASSERT_TRUE(fingerAt(612, 115, std::chrono::seconds(30))) << "the buy list did not take the sword:\n" << seen;
    // Back: the categories on Weapons, the commands on Gifts, then the top page on Rewards.
    tap(window, "BackSpace");
    ASSERT_TRUE(fingerAt(62, 227, std::chrono::seconds(30))) << "cancel did not give the categories back:\n" << seen;
    const std::size_t categories = output().size();
    tap(window, "BackSpace");
    ASSERT_TRUE(waitForOutput("destroyProduct: #ShopBuyList", categories)) << output().substr(categories);
    const std::size_t commands = output().size();
    ASSERT_TRUE(pressUntil(window, "BackSpace", "destroyProduct: #RewardShopMenu", commands)) << output().substr(commands);
    EXPECT_TRUE(fingerAt(32, 468, std::chrono::seconds(60))) << "the top page did not come back on Rewards:\n" << seen;
    EXPECT_EQ(output().find("destroyProduct: #MainMenu", field), std::string::npos) << "the menu stays";
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

}  // namespace

// The style menu's ability list in the hub's field: "." opens the main menu, Styles the style
// page, confirm the first style and confirm on its first ability button the list with its
// category tab strip. The strip's captions are drawn in glyphs at half size: the left one,
// "FIELD ABILITIES", reaches well past its first letter (lower-case letters, which the glyphs
// lack, once left only that letter); each of the five tabs shows its caption on its plate.
class ProgramTabCaptionsOnXvfb : public ProgramWarpingOnXvfb {
protected:
    // Per box, the number of pixels whose darkest channel stands at least by above the
    // darkest of the box (the plate or the ground under a caption), and the first and last
    // column holding one. False when the picture cannot be read.
    struct Lit {
        int pixels = 0, first = -1, last = -1;
    };
    static bool lit(const std::string& path, int x, int y, int w, int h, int by, Lit* out) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), false;
        if (image.width != 1280 || image.height != 720) return false;
        const auto darkest = [&](int xx, int yy) {
            const unsigned char* p = &pixels[3 * (std::size_t(yy) * image.width + std::size_t(xx))];
            return std::min({p[0], p[1], p[2]});
        };
        int base = 255;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) base = std::min<int>(base, darkest(xx, yy));
        *out = Lit{};
        for (int xx = x; xx < x + w; ++xx)
            for (int yy = y; yy < y + h; ++yy)
                if (darkest(xx, yy) >= base + by) {
                    ++out->pixels;
                    if (out->first < 0) out->first = xx;
                    out->last = xx;
                }
        return true;
    }
    // Rows pitch apart from the first at y, as the tops the finger is looked for at.
    static std::vector<int> evenRows(int y, int pitch, int rows) {
        std::vector<int> tops;
        for (int row = 0; row < rows; ++row) tops.push_back(y + pitch * row);
        return tops;
    }
    // The style frame's ten rows: headers stand over the garment, weapon, shield, accessory,
    // decoration and ability rows.
    static std::vector<int> styleFrameRows() { return {166, 210, 254, 298, 326, 370, 414, 442, 470, 498}; }
    static constexpr int kStyleFrameFingerX = 56;
    // The row of a column of rows (their tops given) where the newest picture shows the
    // finger cursor; -1 when none does.
    int fingerRow(int x, const std::vector<int>& tops) {
        if (looks.empty()) return -1;
        for (std::size_t row = 0; row < tops.size(); ++row) {
            double yellow = 0, standing = 0;
            if (shares(looks.back().path, x, tops[row], 30, 26, &yellow, &standing) && yellow > 0.3) return int(row);
        }
        return -1;
    }
    int fingerRow(int x, int y, int pitch, int rows) { return fingerRow(x, evenRows(y, pitch, rows)); }
    // Taps up or down until the finger stands on the row: on a loaded machine a tap may be
    // lost or taken twice, so each tap goes by where the pictures show the finger after it.
    bool fingerToRow(unsigned long window, int x, const std::vector<int>& tops, int target) {
        for (int taps = 0; taps < 24; ++taps) {
            int row = -1;
            pollFrames(std::chrono::seconds(10), [&] { return (row = fingerRow(x, tops)) >= 0; });
            seen += "  finger row " + std::to_string(row) + " (of the column at " + std::to_string(x) + ", " +
                    std::to_string(tops.empty() ? -1 : tops[0]) + ")\n";
            // On the row in two looks a second apart: a cursor still moving has not stopped there.
            if (row == target) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                int again = -1;
                const long seenAt = looks.empty() ? -1 : looks.back().number;
                pollFrames(std::chrono::seconds(10), [&] {
                    return !looks.empty() && looks.back().number > seenAt && (again = fingerRow(x, tops)) >= 0;
                });
                if (again == target) return true;
                continue;
            }
            if (row < 0) continue;
            tap(window, row < target ? "Down" : "Up");
            // The next look is one the tap could show.
            const long tapped = looks.empty() ? -1 : looks.back().number;
            pollFrames(std::chrono::seconds(6), [&] {
                return !looks.empty() && looks.back().number > tapped + 5 && fingerRow(x, tops) != row;
            });
        }
        return false;
    }
    bool fingerToRow(unsigned long window, int x, int y, int pitch, int rows, int target) {
        return fingerToRow(window, x, evenRows(y, pitch, rows), target);
    }
};

TEST_F(ProgramTabCaptionsOnXvfb, TheAbilityListsTabStripShowsItsCaptionsWholeAndEveryTabsCaption) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openTopPage(&window, &field));
    // Styles is the top page's third entry.
    ASSERT_TRUE(fingerToRow(window, 32, 116, 44, 10, 2)) << "the top page's cursor did not reach Styles:\n" << seen;
    const auto confirmUntil = [&](int x, int y) {
        for (int tries = 0; tries < 6; ++tries) {
            tap(window, "Return");
            if (fingerAt(x, y, std::chrono::seconds(20))) return true;
        }
        return false;
    };
    ASSERT_TRUE(confirmUntil(82, 184)) << "no cursor on the first style:\n" << seen;
    ASSERT_TRUE(confirmUntil(kStyleFrameFingerX, styleFrameRows()[0])) << "no cursor on the style's garment:\n" << seen;
    // The first ability button is the style's seventh row.
    ASSERT_TRUE(fingerToRow(window, kStyleFrameFingerX, styleFrameRows(), 6))
        << "the style's cursor did not reach its first ability:\n" << seen;
    ASSERT_TRUE(confirmUntil(942, 309)) << "the ability list did not open:\n" << seen;

    // Once the list stands: the caption left above the strip, and the five tabs' plates.
    std::string said;
    const auto whole = [&] {
        if (looks.empty()) return false;
        const std::string& path = looks.back().path;
        Lit caption;
        if (!lit(path, 436, 46, 200, 19, 120, &caption)) return false;
        said = "caption columns " + std::to_string(caption.first) + "-" + std::to_string(caption.last);
        if (caption.first < 0 || caption.last - caption.first < 100) return false;
        for (int tab = 0; tab < 5; ++tab) {
            Lit plate;
            if (!lit(path, 476 + 60 * tab, 95, 52, 18, 40, &plate)) return false;
            said += ", tab " + std::to_string(tab) + " " + std::to_string(plate.pixels);
            if (plate.pixels < 4) return false;
        }
        return true;
    };
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), whole))
        << said << (looks.empty() ? std::string() : " in " + looks.back().path) << "\n" << seen;
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The garment colours of the first style: in its frame M (square) opens the colour sets, down
// and confirm on the player's first set the parts list, whose first row is every part; down
// onto the travel coat's coat turns the model's camera to the camera row of that part, close
// enough that she (her brown) fills much more of the middle of the screen than before.
class ProgramColourCameraOnXvfb : public ProgramTabCaptionsOnXvfb {
protected:
    // Her brown only: behind her stands the field's picture blurred, whose greys her garment's
    // lit grey cannot be told from, while it holds no brown in the middle.
    double middleBrown() const {
        return looks.empty() ? -1 : ProgramModelViewerOnXvfb::brownShare(looks.back().path, 480, 100, 320, 560);
    }
    // Taps the key until the finger stands at (x, y), at most six times.
    bool tapUntilFinger(unsigned long window, const char* key, int x, int y) {
        for (int tries = 0; tries < 6; ++tries) {
            tap(window, key);
            if (fingerAt(x, y, std::chrono::seconds(20))) return true;
        }
        return false;
    }
    // The field at rest, then ".", Styles, the first style and the cursor on its garment;
    // *field is where the output stood when the field had come to rest.
    void openFirstStylesGarment(unsigned long* window, std::size_t* field) {
        ASSERT_NO_FATAL_FAILURE(openTopPage(window, field));
        ASSERT_TRUE(fingerToRow(*window, 32, 116, 44, 10, 2)) << "the top page's cursor did not reach Styles:\n" << seen;
        ASSERT_TRUE(tapUntilFinger(*window, "Return", 82, 184)) << "no cursor on the first style:\n" << seen;
        ASSERT_TRUE(tapUntilFinger(*window, "Return", kStyleFrameFingerX, styleFrameRows()[0]))
            << "no cursor on the style's garment:\n" << seen;
    }
};

TEST_F(ProgramColourCameraOnXvfb, APartOfTheGarmentUnderTheCursorTurnsTheModelsCameraToIt) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openFirstStylesGarment(&window, &field));
    const auto pressUntilFinger = [&](const char* key, int x, int y) { return tapUntilFinger(window, key, x, y); };
    ASSERT_TRUE(pressUntilFinger("m", 82, 214)) << "the colour sets did not open:\n" << seen;
    ASSERT_TRUE(pressUntilFinger("Down", 82, 242)) << "the cursor did not reach the player's first set:\n" << seen;
    ASSERT_TRUE(pressUntilFinger("Return", 482, 148)) << "the parts list did not open on every part:\n" << seen;
    // Every part: the model stands whole, at the menu's own distance. Her share moves with her
    // idle motion: about 0.035 to 0.041 whole and 0.105 to 0.113 close on a plain build, so the
    // bounds sit between the two with room on either side (a slower build catches other frames);
    // the lower bound of the whole figure says she is there at all.
    std::string said;
    const auto brownIs = [&](bool close) {
        return [&, close] {
            const double share = middleBrown();
            said = "middle brown " + std::to_string(share) + (looks.empty() ? std::string() : " in " + looks.back().path);
            return share >= 0 && (close ? share > 0.08 : share > 0.015 && share < 0.06);
        };
    };
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), brownIs(false))) << said << "\n" << seen;
    ASSERT_TRUE(pressUntilFinger("Down", 482, 176)) << "the cursor did not reach the coat:\n" << seen;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), brownIs(true))) << said << "\n" << seen;
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The first style's decoration row lists the demo's hair ribbon (kept by a stock style); the
// list's cursor on it turns the model's camera to the ribbon's camera for the travel coat, the
// camera row that the coat's colour-custom row names for a hair decoration.
TEST_F(ProgramColourCameraOnXvfb, TheDecorationUnderTheListsCursorTurnsTheModelsCameraToIt) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openFirstStylesGarment(&window, &field));
    const auto pressUntilFinger = [&](const char* key, int x, int y) { return tapUntilFinger(window, key, x, y); };
    // The decoration is the frame's sixth row; its list's first row is no decoration.
    ASSERT_TRUE(fingerToRow(window, kStyleFrameFingerX, styleFrameRows(), 5))
        << "the style's cursor did not reach its decoration:\n" << seen;
    ASSERT_TRUE(pressUntilFinger("Return", 56, 292)) << "the decoration list did not open:\n" << seen;
    std::string said;
    const auto brownIs = [&](bool close) {
        return [&, close] {
            const double share = middleBrown();
            said = "middle brown " + std::to_string(share) + (looks.empty() ? std::string() : " in " + looks.back().path);
            return share >= 0 && (close ? share > 0.07 : share > 0.015 && share < 0.06);
        };
    };
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), brownIs(false))) << said << "\n" << seen;
    ASSERT_TRUE(pressUntilFinger("Down", 56, 320)) << "the list's cursor did not reach the hair ribbon:\n" << seen;
    EXPECT_TRUE(pollFrames(std::chrono::seconds(30), brownIs(true))) << said << "\n" << seen;
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}

// The settings from the main menu: "." opens the menu, Up from its first entry reaches
// Settings, confirm opens the settings list (the finger on its first row); confirm on the
// second row (the camera) opens its choice list in the option frame, whose dark blue body
// stretches over the screen's width below the row; Backspace puts it away, and Backspace again
// closes the settings with the whole menu, giving the field back.
class ProgramSettingsOnXvfb : public ProgramTabCaptionsOnXvfb {
protected:
    // The share of a box (frame coordinates) whose blue stands at least 30 above its red.
    static double bluish(const std::string& path, int x, int y, int w, int h) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return png_image_free(&image), -1;
        if (image.width != 1280 || image.height != 720) return -1;
        std::size_t n = 0, blue = 0;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx, ++n) {
                const unsigned char* p = &pixels[3 * (std::size_t(yy) * image.width + std::size_t(xx))];
                if (p[2] >= p[0] + 30) ++blue;
            }
        return n ? double(blue) / double(n) : -1;
    }
    // Whether a picture shows the option frame's body right of the values, within bound.
    bool frameShown(bool shown, std::chrono::seconds bound) {
        return pollFrames(bound, [&] {
            if (looks.empty()) return false;
            const double share = bluish(looks.back().path, 1100, 235, 120, 60);
            char line[120];
            std::snprintf(line, sizeof line, "  option frame box of frame %ld: blue %.2f\n", looks.back().number, share);
            seen += line;
            return share >= 0 && (shown ? share > 0.8 : share < 0.1);
        });
    }
};

TEST_F(ProgramSettingsOnXvfb, UpFromTheMenusFirstEntryOpensTheSettingsWhoseChoiceListStandsInItsFrame) {
    unsigned long window = 0;
    std::size_t field = 0;
    ASSERT_NO_FATAL_FAILURE(openTopPage(&window, &field));
    // Settings is the top page's last entry: up from the first wraps to it (a lost or doubled
    // tap is mended by the walk after it).
    tap(window, "Up");
    ASSERT_TRUE(fingerToRow(window, 32, 116, 44, 10, 9)) << "the top page's cursor did not reach Settings:\n" << seen;
    const auto confirmUntil = [&](int x, int y) {
        for (int tries = 0; tries < 6; ++tries) {
            tap(window, "Return");
            if (fingerAt(x, y, std::chrono::seconds(20))) return true;
        }
        return false;
    };
    ASSERT_TRUE(confirmUntil(88, 141)) << "the settings list did not open:\n" << seen;
    EXPECT_TRUE(frameShown(false, std::chrono::seconds(10))) << "a frame before any row was chosen:\n" << seen;
    ASSERT_TRUE(fingerToRow(window, 88, 141, 28, 15, 1)) << "the settings cursor did not reach the camera:\n" << seen;
    bool opened = false;
    for (int tries = 0; tries < 6 && !opened; ++tries) {
        tap(window, "Return");
        opened = frameShown(true, std::chrono::seconds(20));
    }
    ASSERT_TRUE(opened) << "the camera's choice list did not open in its frame:\n" << seen;
    bool away = false;
    for (int tries = 0; tries < 6 && !away; ++tries) {
        tap(window, "BackSpace");
        away = frameShown(false, std::chrono::seconds(20));
    }
    ASSERT_TRUE(away) << "the choice list stayed:\n" << seen;
    ASSERT_TRUE(fingerAt(88, 169, std::chrono::seconds(30))) << "the finger is not back on the camera row:\n" << seen;
    const std::size_t open = output().size();
    ASSERT_TRUE(pressUntil(window, "BackSpace", "[STATE_MAIN_MENU_UNINIT] -> [STATE_FIELD_IDLE]\n", open))
        << output().substr(open);
    EXPECT_EQ(output().find("fatal", field), std::string::npos) << output().substr(field);
}
