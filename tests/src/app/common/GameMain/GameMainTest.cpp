// The real program, as built: it finds the demo data from its folder, runs frames until
// SIGTERM or SIGINT and then exits with code 0, quietly. Its guards, windows and user files go
// to a scratch folder, never the real user's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PackWriter.h"

#include <app/common/io/DebugOptionFile.h>
#include <writers/DebugOptionFileWriter.h>

extern char** environ;

namespace {

// Bounds a wait for the program that only a hang reaches: a loaded machine (a parallel test
// run, a build) may take many seconds over its start-up or its stop, and a wait that ends
// early would fail a program that is only slow.
constexpr std::chrono::seconds kHangBound{90};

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

// Headless (asked for, so that a test opens no window on a desktop) and on a display (SDL's
// offscreen driver, where the Vulkan device, having no surface to present to, says once that
// the window gets copies): either way a signal ends the program in order.
struct RunMode {
    bool headless;
    const char* expectedOutput;
};
const RunMode kRunModes[] = {
    {true, "[window] headless windows: asked for with --headless\n"},
    {false, "[Gpu] the window is shown through a copy of each frame: the display (SDL's offscreen) makes no Vulkan "
            "surfaces\n"}};

TEST(GameMain, ExitsWithZeroOnTerminationSignals) {
    for (const RunMode& mode : kRunModes)
    // A hang-up (a closed terminal, a lost session) ends it in order too.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        SCOPED_TRACE(mode.headless ? "headless" : "offscreen display");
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
        if (!mode.headless) {
            std::erase_if(env, [](const std::string& e) {
                return e.rfind("DISPLAY=", 0) == 0 || e.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                       e.rfind("SDL_VIDEODRIVER=", 0) == 0;
            });
            env.push_back("DISPLAY=:offscreen");
            env.push_back("SDL_VIDEODRIVER=offscreen");
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(HOLLINFALL_PATH), mode.headless ? const_cast<char*>("--headless") : nullptr,
                        nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, HOLLINFALL_PATH, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(errFd);
        ASSERT_EQ(spawned, 0);

        // The termination handler's helper thread exists once the handler is installed.
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (ThreadCount(pid) < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool started = ThreadCount(pid) >= 2;
        // Let it run some frames, and on a loaded machine long enough (bounded) to have said what
        // the window shows, so the signal never lands before the device is made.
        if (started) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        while (started && ReadFile(errPath.c_str()).size() < std::strlen(mode.expectedOutput) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));

        int status = 0;
        const bool signalled = started && kill(pid, sig) == 0;
        const bool ended = WaitBounded(pid, &status, kHangBound);
        const std::string output = ReadFile(errPath.c_str());
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(started) << "the program did not start: " << output;
        ASSERT_TRUE(signalled);
        ASSERT_TRUE(ended) << "no exit after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(output, mode.expectedOutput) << "the program printed";
    }
}

}  // namespace

namespace {

struct RunResult {
    bool ended = false;
    int status = 0;
    std::string output;
};

// Runs program with the debug print on in the scratch folder; when until is not empty, the
// program is sent SIGTERM linger after its output holds until (or after the bound).
// Starts program with a pipe on its standard input and both of its outputs in outPath; the
// pipe's write end comes back in *input. -1 when it did not start.
pid_t SpawnWithInput(const char* program, char* const argv[], std::vector<std::string> env,
                     const std::string& outPath, int* input) {
    *input = -1;
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0) return -1;
    int ends[2];
    if (pipe(ends) != 0) {
        close(outFd);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    close(outFd);
    if (spawned != 0) {
        close(ends[1]);
        return -1;
    }
    *input = ends[1];
    return pid;
}

RunResult RunLogged(const std::string& program, const std::string& folder, const std::string& until,
                    std::chrono::milliseconds linger = std::chrono::milliseconds(0), bool debugLog = true,
                    std::vector<std::string> arguments = {}, const std::function<bool()>& done = {},
                    const std::vector<std::string>& extraEnvironment = {}) {
    RunResult result;
    const std::string errPath = folder + "/output.txt";
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd < 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_adddup2(&actions, errFd, 1);
    std::vector<std::string> env = ScratchEnvironment(folder);
    if (debugLog) env.push_back("VIREO_DEBUG_LOG=1");
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    std::vector<char*> argv = {path.data()};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(errFd);
    if (spawned != 0) return result;
    if (!until.empty()) {
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (ReadFile(errPath.c_str()).find(until) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline && waitpid(pid, &result.status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Then, when asked, until the run has made what the caller waits for.
        const auto doneBy = std::chrono::steady_clock::now() + kHangBound;
        while (done && !done() && std::chrono::steady_clock::now() < doneBy && waitpid(pid, &result.status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(linger);
        kill(pid, SIGTERM);
    }
    result.ended = WaitBounded(pid, &result.status, kHangBound);
    result.output = ReadFile(errPath.c_str());
    return result;
}

std::string ScratchFolder() {
    char pattern[] = "/tmp/hollinfall-resident-XXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

TEST(GameMain, ResidentStartUpLogsItsCheckpointsInOrderAndReachesTheHub) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string hub = "main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n";
    // Some frames at the hub run the resident script entry.
    const RunResult run = RunLogged(HOLLINFALL_PATH, folder, hub, std::chrono::milliseconds(300));
    // The log as a terminal or a log file gets it is UTF-8 throughout.
    const int utf8 = std::system(("iconv -f UTF-8 -t UTF-8 " + folder + "/output.txt > /dev/null 2>&1").c_str());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(utf8, 0) << run.output;
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);

    static const int kNumbers[] = {2055, 2161, 2531, 2553, 2576, 2603, 2695, 2699, 2704, 2711, 2719, 2738, 2784, 2799,
                                   2883, 2930, 2981, 2986, 2995, 3019, 3025, 3028, 3031, 3274, 3285, 3313, 3330};
    std::size_t at = 0;
    int lastTime = 0;
    for (int number : kNumbers) {
        const std::string tag = "<" + std::to_string(number) + ">\n";
        const std::size_t found = run.output.find(tag, at);
        ASSERT_NE(found, std::string::npos) << "checkpoint " << number << " missing or out of order:\n" << run.output;
        const std::size_t line = run.output.rfind("initialize time ", found);
        ASSERT_NE(line, std::string::npos);
        const int time = std::atoi(run.output.c_str() + line + 16);
        EXPECT_GE(time, lastTime) << number;
        lastTime = time;
        EXPECT_EQ(run.output.find(tag, found + 1), std::string::npos) << "checkpoint " << number << " twice";
        at = found;
    }
    // The zone interface describes the demo's zones 100 and 110 from their attribute sheets,
    // read from the archives, after opening their resident packages.
    EXPECT_NE(run.output.find("vireo_z0100_img.win32.bin]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("vireo_z0110_img.win32.bin]"), std::string::npos) << run.output;
    const std::size_t icon0 = run.output.find("BGICONUNMASKINFO[0] 0:1 1:1 (longName 0)\n");
    const std::size_t icon1 = run.output.find("BGICONUNMASKINFO[1] 0:2 1:2 (longName 1)\n");
    ASSERT_NE(icon0, std::string::npos) << run.output;
    ASSERT_NE(icon1, std::string::npos) << run.output;
    EXPECT_LT(icon0, icon1);
    EXPECT_LT(icon1, run.output.find("<2981>\n"));
    // The first trigger comes after the ready word and reaches the hub once.
    const std::size_t hubAt = run.output.find(hub);
    ASSERT_NE(hubAt, std::string::npos) << run.output;
    EXPECT_GT(hubAt, at);
    EXPECT_EQ(run.output.find(hub, hubAt + 1), std::string::npos);
    // The field data loader's two resident quest-pack requests come before the first trigger.
    const std::size_t areaTalk = run.output.find("field data resident request <9999>\n");
    const std::size_t firstFile = run.output.find("field data resident request <3000>\n");
    ASSERT_NE(areaTalk, std::string::npos) << run.output;
    ASSERT_NE(firstFile, std::string::npos) << run.output;
    EXPECT_LT(areaTalk, firstFile);
    EXPECT_LT(firstFile, hubAt);
    // The scene data sheet is made at the interfaces' step over the resident sheets (its table
    // resolution prints the demo's "attreff_light" record); its frame steps the formation AI's
    // alert state, which it no longer reports missing.
    const std::size_t sheetAt = run.output.find("> ef <");
    ASSERT_NE(sheetAt, std::string::npos) << run.output;
    EXPECT_GT(sheetAt, run.output.find("<2930>\n"));
    EXPECT_LT(sheetAt, run.output.find("<2981>\n"));
    EXPECT_EQ(run.output.find("ef <00000000>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[SceneDataSheet] no formation AI"), std::string::npos) << run.output;
    // The demo's resident script class is loaded with the class groups. The script then asks
    // for zone 100, whose road the start-up does not answer for: the hub's part of the log ends
    // where the zone's creation begins.
    const std::string start = run.output.substr(0, run.output.find("[ZoneInterface::createZone_l]"));
    EXPECT_EQ(start.find("can't find class"), std::string::npos) << run.output;
    // The demo package holds every resident sheet and the rows start-up reads: no sheet is
    // recovered from its own file and nothing is reported.
    EXPECT_EQ(start.find("kvq<"), std::string::npos) << run.output;
    EXPECT_EQ(start.find("> <["), std::string::npos) << run.output;
    // The scene's resident set-up runs over the loaded sheets and makes its player-size probe
    // from the demo's "dummy_spec"; the database's content check answers from the content scan.
    EXPECT_EQ(start.find("no player-size probe"), std::string::npos) << run.output;
    EXPECT_EQ(start.find("[DB] no content check"), std::string::npos) << run.output;
    // The shipped form: no viewer manager and the do-nothing terminal.
    EXPECT_NE(start.find("[appGame] debug tools off: no viewer manager, the null terminal\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("the viewer manager and the debug terminal are made"), std::string::npos);
}

// Left alone at the title, the demo's resident script reaches the title menu through the
// logo state; the menu times out, closes and opens again under the same logo, and no game is
// started: only the player starts one.
TEST(GameMain, TheTitleMenuLeftAloneTimesOutAndOpensAgainWithoutStartingAGame) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string log = folder + "/output.txt";
    const std::string ready = "[GUI] title menu: takes input\n";
    const RunResult run = RunLogged(HOLLINFALL_PATH, folder, "[java window] hideProduct() productId: ",
                                    std::chrono::milliseconds(0), true, {}, [&] {
                                        const std::string said = ReadFile(log.c_str());
                                        const std::size_t first = said.find(ready);
                                        return first != std::string::npos && said.find(ready, first + 1) != std::string::npos;
                                    });
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    std::size_t at = 0;
    for (const char* line : {"main state change [STATE_DEBUG_MENU] -> [STATE_SHOW_LOGO]\n",
                             "main state change [STATE_SHOW_LOGO] -> [STATE_TITLE]\n", ready.c_str(),
                             "[java window] hideProduct() productId: ", ready.c_str()}) {
        const std::size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order:\n" << run.output;
        at = found + 1;
    }
    EXPECT_EQ(run.output.find("[java window] destroyProduct()"), std::string::npos) << "the logo stays:\n" << run.output;
    EXPECT_EQ(run.output.find("[STATE_TITLE] -> [STATE_ZONE]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[STATE_TITLE] -> [STATE_LOAD]"), std::string::npos) << run.output;
}

// With VIREO_HUB=zone the hub's debug jump goes into zone 100 at once. The zone's creation
// loads the zone, starts its state machine and checks for quick-save data, runs the zone's
// main script (the demo has none) and waits for the field to start; entering its field the
// zone asks the background loader for its map set, whose blocks load and build, and the
// creation ends; the program still ends with 0 on SIGTERM.
TEST(GameMain, TheDemoWalksTheRoadFromTheHubIntoZone100AndStillStopsCleanly) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    // The population places the demo NPC in the first field frames after creation, once the
    // player's downward cast meets the ground's area face of the built layout (in whichever
    // slot the settlement's people leave it).
    const std::string npcPlaced = " - en_npc_1008\n";
    const std::string log = folder + "/output.txt";
    const RunResult run = RunLogged(
        HOLLINFALL_PATH, folder, "[ZoneInterface::createZone_l]total ", std::chrono::milliseconds(500),
        true, {}, [&] { return ReadFile(log.c_str()).find(npcPlaced) != std::string::npos; },
        {"VIREO_HUB=zone"});
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    std::size_t at = run.output.find("main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n");
    ASSERT_NE(at, std::string::npos) << "the hub missing:\n" << run.output;
    // The effect log mask is on from start-up ("effect_log_mask" defaults to on): the block
    // effects' traces stay out of the log.
    EXPECT_EQ(run.output.find("[VIREO EFFECT] onCreateBgBlock"), std::string::npos) << run.output;
    // The debug jump never enters the logo.
    EXPECT_EQ(run.output.find("[STATE_SHOW_LOGO]"), std::string::npos) << run.output;
    // The demo zone's main script starts the field (its menu and its navigation map are made)
    // and reports it done; the creation then asks for the zone's map set (its
    // description's second resource-set name) and waits at the zone component's ready test
    // until the background loader has loaded block 0 and the sky block 460 and built them;
    // then the map's layout is made over the built blocks, which make their models from it;
    // then the party leader (the demo's new game makes the heroine, spec "c001", the leader) is created
    // at the field's start with her scene object, and creation ends.
    for (const char* line :
         {"************** ZONE CREATE z100 **************\n", "[ZoneManager::_create]total ",
          "[ZoneState] zone state change [STATE_INIT_START] -> [STATE_INIT]\n",
          "[createZone] STEP_CHECK_QUICKSAVE_DATA (New Game)\n", "[ZoneInterface::createZone_l]step=7 ",
          "[ZoneState] send state trigger <TRG_FIELD_INIT_REQ> at state <STATE_INIT>\n",
          "[ZoneState] zone state change [STATE_INIT] -> [STATE_FIELD_INIT]\n",
          "[ZoneState] trigger <TRG_FIELD_INIT_REQ> success\n",
          "[ZoneState] send state trigger <TRG_FIELD_INIT_DONE> at state <STATE_FIELD_INIT>\n",
          "[ZoneState] zone state change [STATE_FIELD_INIT] -> [STATE_FIELD_IDLE]\n",
          "[ZoneState] trigger <TRG_FIELD_INIT_DONE> success\n", "BgLoader::load block000\n",
          "BgLoader::load block460\n", "[MAPSET LOG<0> id=<mapset_wg> time =<",
          "[AsyncLoadCommand::exec] command=5 / ",
          "[Field] the map's layout is made over the built blocks\n",
          // Block 0's records are rebuilt over the layout: its scenery model
          // is made and its drawable carries the renderer's; the sky has none.
          "[Bg] loc001 map000: 1 scene instances made, 1 drawn\n",
          "[Bg] loc001 map460: 0 scene instances made, 0 drawn\n",
          // The heroine is made from the spec of the garment her worn style puts in her place
          // (the settlement's chests, set up with the field's population, have objects before her).
          "[Field] the player <cos_travel> created at (0.00, 0.00, 6.00): object ",
          "[ZoneInterface::createZone_l]step=29 ", "[ZoneInterface::createZone_l]total ",
          npcPlaced.c_str()}) {
        const std::size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order:\n" << run.output;
        at = found;
    }
    // The loader thread loads the blocks while the creation says it asked for them and goes on
    // to its next step: those lines come in either order; on the creation's thread the request
    // follows the field's start, the next step the request, and the wait's end comes last.
    const std::size_t started = run.output.find("[ZoneState] trigger <TRG_FIELD_INIT_DONE> success\n");
    const std::size_t request =
        run.output.find("[Field] the zone's map set <mapset_wg> requested (task ", started);
    ASSERT_NE(request, std::string::npos) << run.output;
    const std::size_t step11 = run.output.find("[ZoneInterface::createZone_l]step=11 ", request);
    EXPECT_NE(step11, std::string::npos) << run.output;
    EXPECT_LT(step11, run.output.find("[ZoneInterface::createZone_l]step=29 ")) << run.output;
    EXPECT_EQ(run.output.find("fatal"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("can't find class"), std::string::npos) << run.output;
    // Zone 100's set-up and the field start's callback are rows of the demo's script id sheet.
    EXPECT_EQ(run.output.find("スクリプトID<"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no script id sheet is installed"), std::string::npos) << run.output;
    // Battle area 2 of the demo's ground has its encounter row; the GUI's vertex buffer starts
    // again each frame.
    EXPECT_EQ(run.output.find("バトルエリアの設定がない <2>"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("GUI 頂点バッファが溢れました"), std::string::npos) << run.output;
    // The player's character set is asked of the second loader (its thread prints the line).
    EXPECT_NE(run.output.find("[Loader] load request chrset <chset_only_pc>\n"), std::string::npos)
        << run.output;
    // The map set is asked for once, the map-set location is the zone's, and the creation ends once.
    const std::string requested = "[Field] the zone's map set <mapset_wg> requested";
    EXPECT_EQ(run.output.find(requested, run.output.find(requested) + 1), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("現在のロケ番号とマップセットが一致していません。"), std::string::npos)
        << run.output;
    const std::string total = "[ZoneInterface::createZone_l]total ";
    EXPECT_EQ(run.output.find(total, run.output.find(total) + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("the zone component's ready state"), std::string::npos) << run.output;
    // One player, made from the demo's character set and spec (model, state machine scripts).
    const std::string player = "[Field] the player <";
    EXPECT_EQ(run.output.find(player, run.output.find(player) + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("scene object -1\n"), std::string::npos) << run.output;
    // The model is hers; the spec is her worn garment's.
    // (Her actor's number follows the chests' made before her.)
    const std::size_t made = run.output.find(".c001  (cos_travel)\n");
    ASSERT_NE(made, std::string::npos) << run.output;
    const std::size_t line = run.output.rfind('\n', made) + 1;
    EXPECT_NE(run.output.substr(line, made - line).find("> [CreateActor] act"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("のリそースがないのにアクター"), std::string::npos) << run.output;
}

// The program and a copy of the demo data under folder/game: bin/hollinfall finds
// tarka_data beside its folder. The copied program's path.
std::filesystem::path CopyDemoGame(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path demo = fs::path(HOLLINFALL_PATH).parent_path().parent_path() / "tarka_data";
    fs::create_directories(fs::path(folder) / "game" / "bin");
    fs::copy(demo, fs::path(folder) / "game" / "tarka_data", fs::copy_options::recursive);
    const fs::path program = fs::path(folder) / "game" / "bin" / "hollinfall";
    fs::copy_file(HOLLINFALL_PATH, program);
    return program;
}

// The program and a copy of the demo data without one file (or without the whole folder):
// start-up stops with its one reason on standard error and a non-zero exit.
TEST(GameMain, ResidentStartUpStopsWithoutARequiredFileList) {
    namespace fs = std::filesystem;
    struct Case {
        const char* removed;  // "" for the data folder itself
        const char* reason;
    };
    const Case cases[] = {
        {"", "hollinfall: no \"tarka_data\" folder in "},
        {"sys/filelist.win32.bin",
         "no area file list in the data folder: the main file list sys/filelist.win32.bin is missing"},
        {"sys/filelist2.win32.bin", "the second file list sys/filelist2.win32.bin is missing"},
        {"sys/filelist_scr.win32.bin", "the script file list sys/filelist_scr.win32.bin is missing"},
        {"sys/vireo_img.win32.bin", "the main image sys/vireo_img.win32.bin is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        const fs::path program = CopyDemoGame(folder);
        const fs::path data = fs::path(folder) / "game" / "tarka_data";
        fs::remove_all(c.removed[0] ? data / c.removed : data);
        const RunResult run = RunLogged(program.string(), folder, "");
        fs::remove_all(folder);
        ASSERT_TRUE(run.ended) << "start-up did not stop";
        // Missing data is no fault of the program: status 1, no abort.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("<3330>"), std::string::npos) << run.output;
        // No second, generic line after the reason.
        EXPECT_EQ(run.output.find("cannot create the application object"), std::string::npos) << run.output;
    }
}

// The entries of the demo's main archive, read by the pack writer from the demo manifest.
void ReadDemoManifest(std::vector<vireo::pack::PackEntry>* entries) {
    namespace fs = std::filesystem;
    const fs::path manifest = fs::path(HOLLINFALL_PATH).parent_path().parent_path() / "tools" / "vireo-pack" / "demo" /
                              "manifest.txt";
    std::string error;
    ASSERT_TRUE(vireo::pack::readManifest(manifest.string(), entries, &error)) << error;
}

// The demo's main archive rebuilt by the pack writer, with one entry's bytes changed first.
void RebuildMainArchive(const std::filesystem::path& data, std::uint64_t id,
                        void (*change)(std::vector<std::uint8_t>&)) {
    std::vector<vireo::pack::PackEntry> entries;
    vireo::pack::PackImage pack;
    std::string error;
    ASSERT_NO_FATAL_FAILURE(ReadDemoManifest(&entries));
    bool found = false;
    for (vireo::pack::PackEntry& e : entries) {
        if (e.id != id) continue;
        change(e.data);
        found = true;
    }
    ASSERT_TRUE(found) << std::hex << id;
    ASSERT_TRUE(vireo::pack::buildPack(entries, &pack, &error)) << error;
    ASSERT_TRUE(vireo::pack::writePack(data.string(), "", "win32", pack, &error)) << error;
}

// Flips count bytes in the middle of the entry's zlib stream inside the main archive.
void DamageCompressedEntry(const std::filesystem::path& data, std::uint64_t id, std::size_t count = 8) {
    namespace fs = std::filesystem;
    std::vector<vireo::pack::PackEntry> entries;
    ASSERT_NO_FATAL_FAILURE(ReadDemoManifest(&entries));
    std::vector<std::uint8_t> stream;
    for (const vireo::pack::PackEntry& e : entries)
        if (e.id == id) stream = vireo::pack::compressEntry(e.data.data(), e.data.size());
    ASSERT_GT(stream.size(), 16u) << std::hex << id;
    const fs::path imagePath = data / "sys" / "vireo_img.win32.bin";
    std::string image = ReadFile(imagePath.c_str());
    const std::size_t at = image.find(std::string(stream.begin(), stream.end()));
    ASSERT_NE(at, std::string::npos) << "the entry's stream is not in the archive";
    for (std::size_t i = stream.size() / 2; i < stream.size() / 2 + count; ++i) image[at + i] = char(~image[at + i]);
    FILE* f = std::fopen(imagePath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
}

void Truncate(const std::filesystem::path& file, std::uintmax_t size) { std::filesystem::resize_file(file, size); }

// Damaged data in a copy of the demo folder: start-up stops, with the debug log off, naming
// the damaged file on standard error, and exits with status 1.
TEST(GameMain, ResidentStartUpStopsOnDamagedData) {
    namespace fs = std::filesystem;
    constexpr std::uint64_t kResident = 0x4000F00002ull;
    struct Case {
        const char* what;
        void (*damage)(const fs::path& data);
        std::vector<const char*> messages;
    };
    const Case cases[] = {
        {"resident package, bytes 4-15 flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, kResident, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 4; i < 16; ++i) b[i] ^= 0xFF;
             });
         },
         {"the resident data-sheet package sys/resident.xkq is damaged"}},
        {"resident package, zeroed header",
         [](const fs::path& data) {
             RebuildMainArchive(data, kResident, [](std::vector<std::uint8_t>& b) { std::fill(b.begin(), b.begin() + 16, 0); });
         },
         {"the resident data-sheet package sys/resident.xkq is damaged"}},
        {"resident package, first entry's size past the end",
         [](const fs::path& data) {
             RebuildMainArchive(data, kResident, [](std::vector<std::uint8_t>& b) { b[16 + 20] = 0x7F; });
         },
         {"the resident data-sheet package sys/resident.xkq is damaged"}},
        {"resident package, damaged compressed stream",
         [](const fs::path& data) { DamageCompressedEntry(data, kResident); },
         {"archive entry", "sys/resident.xkq (file 0x4000f00002)", "vireo_img.win32.bin is damaged",
          "the resident data-sheet package sys/resident.xkq in"}},
        {"resident text pack, damaged compressed stream",
         [](const fs::path& data) { DamageCompressedEntry(data, 0xE001000000ull); },
         {"archive entry", "text/system.txb (file 0xe001000000)", "is damaged",
          "the resident text pack system did not load"}},
        {"main file list cut in half",
         [](const fs::path& data) {
             const fs::path list = data / "sys" / "filelist.win32.bin";
             Truncate(list, fs::file_size(list) / 2);
         },
         {"the main file list sys/filelist.win32.bin is damaged"}},
        {"main image cut short",
         [](const fs::path& data) { Truncate(data / "sys" / "vireo_img.win32.bin", 4096); },
         {"the voice name list sys/voice.lst lies past the end of", "vireo_img.win32.bin, which is short"}},
        // The start-up scripts, the GUI's system and font packages: the game has nothing to run
        // or show without them.
        {"start-up script class pack, header flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x4001000001ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 4; i < 16; ++i) b[i] ^= 0xFF;
             });
         },
         {"the start-up script class pack script/ScriptGroup00.pack in", "vireo_img.win32.bin is damaged"}},
        {"the GUI's system package, magic flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x8000000200ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 0; i < 4; ++i) b[i] ^= 0xFF;
             });
         },
         {"the GUI's system package gui/system.dat is damaged (not a readable XKQ package)"}},
        {"the GUI's font package, magic flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x8000000208ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 0; i < 4; ++i) b[i] ^= 0xFF;
             });
         },
         {"the GUI's font package gui/font.dat is damaged (not a readable XKQ package)"}},
        {"main file list of 0 bytes", [](const fs::path& data) { Truncate(data / "sys" / "filelist.win32.bin", 0); },
         {"the main file list sys/filelist.win32.bin is empty"}},
        {"second file list of 0 bytes", [](const fs::path& data) { Truncate(data / "sys" / "filelist2.win32.bin", 0); },
         {"the second file list sys/filelist2.win32.bin is empty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        const fs::path program = CopyDemoGame(folder);
        c.damage(fs::path(folder) / "game" / "tarka_data");
        const RunResult run = RunLogged(program.string(), folder, "", std::chrono::milliseconds(0), false);
        fs::remove_all(folder);
        ASSERT_TRUE(run.ended) << "start-up did not stop";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
        for (const char* message : c.messages) EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        // One stop, one reason.
        const std::size_t stop = run.output.find("error: ");
        EXPECT_NE(stop, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("error: ", stop + 1), std::string::npos) << run.output;
    }
}

// Damaged data of one part of the game in a copy of the demo folder: with the debug log off,
// one line on standard error names the file and what the player will miss, and the game goes
// on (it ends with 0 at SIGTERM, as an undamaged run does).
TEST(GameMain, DamagedDataOfOnePartIsNamedInOneLineAndTheGameGoesOn) {
    namespace fs = std::filesystem;
    const fs::path font = fs::path("sys") / "debug" / "DebugFontTextureDDS.bin";
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> damage;
        const char* line;
    };
    const Case cases[] = {
        {"resident sound package, header flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0xA008000011ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 0; i < 16; ++i) b[i] ^= 0xFF;
             });
         },
         "[Sound] the sound file sound/system_.qzb is damaged, the sound driver refuses it: the sounds of \"system_\" are "
         "not played\n"},
        {"zone list, header flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x5000006400ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 0; i < 16; ++i) b[i] ^= 0xFF;
             });
         },
         "[Zone] the file list zone/z0100.lst of zone 100 is damaged: the zone's own files in "
         "zone/vireo_z0100_img.win32.bin are not read\n"},
        {"zone archive removed", [](const fs::path& data) { fs::remove(data / "zone" / "vireo_z0100_img.win32.bin"); },
         "[Zone] the archive zone/vireo_z0100_img.win32.bin of zone 100 is missing: the zone's own files are not read\n"},
        {"debug font of 0 bytes", [&](const fs::path& data) { Truncate(data / font, 0); },
         "[DebugText] the debug font sys/debug/DebugFontTextureDDS.bin is empty: the debug text is drawn without "
         "letters\n"},
        {"debug font of 1000 bytes", [&](const fs::path& data) { Truncate(data / font, 1000); },
         "[DebugText] the debug font sys/debug/DebugFontTextureDDS.bin is damaged (1000 bytes, not a 1024 x 1024 "
         "bitmap of 131072): the debug text is drawn without letters\n"},
        {"debug font removed", [&](const fs::path& data) { fs::remove(data / font); },
         "[DebugText] the debug font sys/debug/DebugFontTextureDDS.bin is missing: the debug text is drawn without "
         "letters\n"},
        // The user's files (the scratch folder is the data home, two folders above the data).
        {"a FIFO as the controllers' file",
         [](const fs::path& data) {
             ASSERT_EQ(0, mkfifo((data.parent_path() / "bin" / "DirectInput.ini").c_str(), 0600));
         },
         "DirectInput.ini is not a file the game can read: controllers use the default binding\n"},
        {"an options file of 2 KB",
         [](const fs::path& data) {
             const fs::path user = data.parent_path().parent_path() / "Brisklane" / "Hollinfall";
             fs::create_directories(user);
             FILE* f = std::fopen((user / "Configuration.ini").c_str(), "wb");
             ASSERT_NE(f, nullptr);
             std::fputs(("[Configuration]\r\n" + std::string(2048 - 17, ';')).c_str(), f);
             std::fclose(f);
         },
         "Configuration.ini is 2048 bytes, more than the 2047 it may hold: the options stay the defaults\n"},
        {"achievements of 300,000 lines",
         [](const fs::path& data) {
             const fs::path store = data.parent_path().parent_path() / "VireoStore" / "1049";
             fs::create_directories(store);
             FILE* f = std::fopen((store / "achievements.txt").c_str(), "wb");
             ASSERT_NE(f, nullptr);
             for (int i = 0; i < 300000; ++i) std::fprintf(f, "ACH_%06d=1\n", i);
             std::fclose(f);
         },
         "achievements.txt is refused: 3900000 bytes, more than the 262144 the store reads; the achievements start "
         "empty and are not saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        const fs::path program = CopyDemoGame(folder);
        c.damage(fs::path(folder) / "game" / "tarka_data");
        // Some frames after the line, then the signal.
        const RunResult run = RunLogged(program.string(), folder, c.line, std::chrono::milliseconds(500), false);
        fs::remove_all(folder);
        ASSERT_TRUE(run.ended);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        const std::size_t at = run.output.find(c.line);
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(c.line, at + 1), std::string::npos) << "said twice:\n" << run.output;
        EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
    }
}

// The demo's main archive rebuilt by the pack writer with the records of two entries swapped:
// each id lists the other's bytes and path, as a misfiled list would.
void SwapMainArchiveRecords(const std::filesystem::path& data, std::uint64_t a, std::uint64_t b) {
    std::vector<vireo::pack::PackEntry> entries;
    vireo::pack::PackImage pack;
    std::string error;
    ASSERT_NO_FATAL_FAILURE(ReadDemoManifest(&entries));
    vireo::pack::PackEntry* first = nullptr;
    vireo::pack::PackEntry* second = nullptr;
    for (vireo::pack::PackEntry& e : entries) {
        if (e.id == a) first = &e;
        if (e.id == b) second = &e;
    }
    ASSERT_TRUE(first && second);
    std::swap(first->id, second->id);
    ASSERT_TRUE(vireo::pack::buildPack(entries, &pack, &error)) << error;
    ASSERT_TRUE(vireo::pack::writePack(data.string(), "", "win32", pack, &error)) << error;
}

// The lines of text that hold what.
int CountLines(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Damaged or misfiled data that a load of the start needs ends it with status 1 and one stop
// line naming the entry and its archive, never an abort: the zone's attribute sheet damaged
// inside its compressed stream (found when the zone interface describes the zones), the
// resident sheets' package and the battle sheets' package swapped in the main list (the
// resident id reads a package without the sheets the scene needs), a field size sheet whose
// header is damaged. The reader's own line about a damaged stream comes once at most.
TEST(GameMain, DamagedOrMisfiledDataAStartNeedsEndsItWithOneLineNamingEntryAndArchive) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> damage;
        std::vector<const char*> stop;  // in the "error: " line
    };
    const Case cases[] = {
        {"32 bytes flipped in the zone's attribute sheet",
         [](const fs::path& data) { DamageCompressedEntry(data, 0x4000020064ull, 32); },
         {"error: zone interface: the attribute sheet z0100 of zone 100 did not load (-3): db/zone/z0100.kvq in ",
          "/sys/vireo_img.win32.bin is damaged"}},
        {"the resident and the battle packages' records swapped",
         [](const fs::path& data) { SwapMainArchiveRecords(data, 0x4000F00002ull, 0x4000080000ull); },
         {"error: resident initialiser: the resident data-sheet package db/battle/battle.xkq (file 0x4000f00002) in ",
          "/sys/vireo_img.win32.bin lacks the data sheet r_script, and no file of its own holds it"}},
        {"the field's size sheet with its header flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x4800000002ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 0; i < 16; ++i) b[i] ^= 0xFF;
             });
         },
         {"error: field data loader: the size sheet charasize db/field/charasize.kvq in ",
          "/sys/vireo_img.win32.bin is damaged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        const fs::path program = CopyDemoGame(folder);
        c.damage(fs::path(folder) / "game" / "tarka_data");
        const RunResult run = RunLogged(program.string(), folder, "", std::chrono::milliseconds(0), false);
        fs::remove_all(folder);
        ASSERT_TRUE(run.ended) << "start-up did not stop";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
        EXPECT_EQ(run.output.find("fatal"), std::string::npos) << run.output;
        EXPECT_EQ(CountLines(run.output, "error: "), 1) << run.output;
        const std::size_t stop = run.output.find("error: ");
        const std::string line = run.output.substr(stop, run.output.find('\n', stop) - stop);
        for (const char* words : c.stop) EXPECT_NE(line.find(words), std::string::npos) << line;
        EXPECT_LE(CountLines(run.output, "archive entry "), 1) << run.output;
    }
}

// Damage found only once the game runs is named in one line on standard error (the file, its
// archive, what is wrong and what goes missing) and the game goes on, ending with 0 at SIGTERM:
// the title's package with its magic flipped (at the title), a texture of the GUI's system
// package whose picture is damaged (when the package comes in), the navigation map picture of
// random bytes and block 0's record pointed at the sky block's body (both in the field).
TEST(GameMain, DamageFoundOnceTheGameRunsIsNamedOnceAndTheGameGoesOn) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> damage;
        std::vector<std::string> environment;
        std::vector<const char*> line;  // the words of the one line, in order
    };
    const Case cases[] = {
        {"the title package's magic flipped",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x8000000100ull, [](std::vector<std::uint8_t>& b) {
                 for (std::size_t i = 0; i < 4; ++i) b[i] ^= 0xFF;
             });
         },
         {},
         {"[GUI] the GUI package gui/title.dat (file 0x8000000100) in ", "/sys/vireo_img.win32.bin is damaged (not a readable XKQ package): the screens of \"title0\" have no parts\n"}},
        {"a picture of the GUI's system package damaged",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x8000000200ull, [](std::vector<std::uint8_t>& b) {
                 const std::string dds = "DDS ";
                 const auto at = std::search(b.begin(), b.end(), dds.begin(), dds.end());
                 ASSERT_NE(at, b.end());
                 for (int i = 0; i < 4; ++i) at[i] ^= 0xFF;
             });
         },
         {},
         {"[GUI] the texture <", "> of gui/system.dat (file 0x8000000200) in ", "/sys/vireo_img.win32.bin is damaged: it is not drawn\n"}},
        {"the navigation map picture of random bytes",
         [](const fs::path& data) {
             RebuildMainArchive(data, 0x9000408064ull, [](std::vector<std::uint8_t>& b) {
                 std::uint32_t seed = 297;
                 for (std::uint8_t& x : b) x = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
             });
         },
         {"VIREO_HUB=zone"},
         {"[GUI] the map picture map/loc001/navimap_0100_01.png (file 0x9000408064) in ", "/sys/vireo_img.win32.bin is damaged: the navigation map shows no picture\n"}},
        {"block 0's record pointed at the sky block's body",
         [](const fs::path& data) {
             std::vector<vireo::pack::PackEntry> entries;
             vireo::pack::PackImage pack;
             std::string error;
             ASSERT_NO_FATAL_FAILURE(ReadDemoManifest(&entries));
             const vireo::pack::PackEntry* sky = nullptr;
             for (const vireo::pack::PackEntry& e : entries)
                 if (e.id == 0x300011cc01ull) sky = &e;
             ASSERT_NE(sky, nullptr);
             const vireo::pack::PackEntry skyCopy = *sky;
             for (vireo::pack::PackEntry& e : entries)
                 if (e.id == 0x3000100001ull) {
                     e.data = skyCopy.data;
                     e.storage = skyCopy.storage;
                     e.path = skyCopy.path;
                 }
             ASSERT_TRUE(vireo::pack::buildPack(entries, &pack, &error)) << error;
             ASSERT_TRUE(vireo::pack::writePack(data.string(), "", "win32", pack, &error)) << error;
         },
         {"VIREO_HUB=zone"},
         {"[Field] the map set <mapset_wg> of zone 100 makes no layout: the body of its base block, "
          "map/loc001/b460.trb (file 0x3000100001) in ",
          "/sys/vireo_img.win32.bin, holds none: the map has no ground, markers or boxes\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        const fs::path program = CopyDemoGame(folder);
        c.damage(fs::path(folder) / "game" / "tarka_data");
        const RunResult run = RunLogged(program.string(), folder, c.line.back(), std::chrono::milliseconds(500), false,
                                        {}, {}, c.environment);
        fs::remove_all(folder);
        ASSERT_TRUE(run.ended);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        const std::size_t start = run.output.find(c.line.front());
        ASSERT_NE(start, std::string::npos) << run.output;
        const std::string line = run.output.substr(start, run.output.find('\n', start) + 1 - start);
        std::size_t at = 0;
        for (const char* words : c.line) {
            at = line.find(words, at);
            EXPECT_NE(at, std::string::npos) << words << " not in " << line;
        }
        EXPECT_EQ(CountLines(run.output, c.line.front()), 1) << "said twice:\n" << run.output;
        EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("fatal"), std::string::npos) << run.output;
    }
}

// The user's settings files that cannot be read are named once on standard error, the game
// keeps its defaults and reaches the title, and ends with 0 at SIGTERM: Keyboard.ini or
// Environment.ini (cloud files of the store) as a folder, a FIFO (never waited on), a link loop,
// a file of 3 GB (never read whole), with NUL bytes or bytes that are not UTF-8; a DirectInput.ini
// of 200 MB beside the program; a settings folder where the marker's write at the orderly exit
// fails (a folder stands where its temporary file goes). Three runs, a few damaged files each.
TEST(GameMain, SettingsFilesTheGameCannotReadAreNamedOnceAndTheTitleIsReached) {
    namespace fs = std::filesystem;
    struct File {
        const char* what;
        const char* file;  // under the scratch folder (the data home, and the game's folder "game/")
        std::function<void(const fs::path& file)> make;
        const char* line;  // after "[Settings] <name> "
    };
    auto write = [](const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    };
    const char* keyboard = "VireoStore/1049/cloud/Brisklane/Hollinfall/Keyboard.ini";
    const char* environment = "VireoStore/1049/cloud/Brisklane/Hollinfall/Environment.ini";
    const char* keys = "the keys stay the built-in layout\n";
    const std::vector<std::vector<File>> runs = {
        {
            {"Keyboard.ini as a folder", keyboard, [](const fs::path& f) { fs::create_directories(f); },
             "is not a file the game can read: "},
            {"Environment.ini as a FIFO", environment,
             [](const fs::path& f) { ASSERT_EQ(0, mkfifo(f.c_str(), 0600)); },
             "is not a file the game can read: the voice language and downloadable content stay the defaults\n"},
            {"DirectInput.ini of 200 MB", "game/bin/DirectInput.ini",
             [&](const fs::path& f) {
                 write(f, "[DirectInput_0000_0000]\r\n");
                 fs::resize_file(f, 200ull << 20);  // sparse
             },
             "is 209715200 bytes, more than the 262144 it may hold: controllers use the default binding\n"},
            {"a settings folder that refuses the marker", "Brisklane/Hollinfall/Validation.ini",
             [](const fs::path& f) { fs::create_directories(f.string() + ".tmp"); },
             "could not be written: the settings stay as they were on disk\n"},
        },
        {
            {"Keyboard.ini as a link loop", keyboard, [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
             "is not a file the game can read: "},
            {"Environment.ini of 3 GB", environment,
             [&](const fs::path& f) {
                 write(f, "[Environment]\r\n");
                 fs::resize_file(f, 3ull << 30);  // sparse
             },
             "is 2 GB or more, more than the 2047 bytes it may hold: the voice language and downloadable content "
             "stay the defaults\n"},
        },
        {
            {"Keyboard.ini with NULs", keyboard,
             [&](const fs::path& f) { write(f, std::string("[Keyboard]\r\nLeftStickUp = DIK_Q\0\0\r\n", 35)); },
             "holds a NUL byte at offset 31: "},
            {"Environment.ini not UTF-8", environment,
             [&](const fs::path& f) { write(f, "[Environment]\r\nVoiceLanguage = \xFF\xFE" "English\r\n"); },
             "is not UTF-8 text (byte 0xff at offset 31): the voice language and downloadable content stay the "
             "defaults\n"},
        },
    };
    for (const std::vector<File>& files : runs) {
        SCOPED_TRACE(files.front().what);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        const fs::path program = CopyDemoGame(folder);
        for (const File& f : files) {
            const fs::path file = fs::path(folder) / f.file;
            fs::create_directories(file.parent_path());
            f.make(file);
        }
        const RunResult run = RunLogged(program.string(), folder, "[GUI] title menu: takes input\n",
                                        std::chrono::milliseconds(200));
        fs::remove_all(folder);
        ASSERT_TRUE(run.ended);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_NE(run.output.find("[GUI] title menu: takes input\n"), std::string::npos) << run.output;
        for (const File& f : files) {
            SCOPED_TRACE(f.what);
            // Cloud files are named as the store knows them; the others by their path.
            const std::string name = std::string(f.file).rfind("VireoStore/", 0) == 0
                                         ? std::string(f.file).substr(std::strlen("VireoStore/1049/cloud/"))
                                         : (fs::path(folder) / f.file).string();
            std::string line = "[Settings] " + name + " " + f.line;
            if (line.back() == ' ') line += keys;
            EXPECT_EQ(CountLines(run.output, line), 1) << run.output;
        }
        EXPECT_EQ(CountLines(run.output, "[Settings] "), int(files.size())) << run.output;
    }
}

// What an ImageMagick command prints; empty when it fails.
std::string ImageMagickSays(const std::string& command) {
    std::string said;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
        if (pclose(pipe) != 0) said.clear();
    }
    return said;
}

// "width height colours" of a picture as ImageMagick's identify reads it; empty when it cannot.
std::string IdentifyPicture(const std::string& path) {
    return ImageMagickSays("identify -format '%w %h %k' '" + path + "'");
}

// Runs the program on the Vulkan device until the hub is reached and look says done, writing
// every fifth frame into frames; looks once more at the end and removes the folder. The hub's
// debug choice keeps the game at the hub, with its demo screen, while it jumps into zone 100.
RunResult RunHubFrames(const std::string& program, const std::string& folder, const std::string& frames,
                       const std::function<bool()>& look, const std::vector<std::string>& more = {}) {
    const std::string hub = "main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n";
    std::vector<std::string> environment = {"VIREO_HUB=zone"};
    environment.insert(environment.end(), more.begin(), more.end());
    const RunResult run = RunLogged(program, folder, hub, std::chrono::milliseconds(0), true,
                                    {"--headless", "--gpu", "vulkan", "--frames", frames, "--every", "5"}, look,
                                    environment);
    look();
    std::filesystem::remove_all(folder);
    return run;
}

// The run ended by itself, with status 0.
void ExpectCleanEnd(const RunResult& run) {
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
}

// The pictures written into a frames folder so far, oldest first, without the newest, which
// may still be being written.
std::vector<std::string> CompletePictures(const std::string& frames) {
    std::vector<std::string> pictures;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(frames, error))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path().string());
    std::sort(pictures.begin(), pictures.end());
    if (!pictures.empty()) pictures.pop_back();
    return pictures;
}

// Frames as pictures on the Vulkan device: the back buffer takes the game's window size
// (1280 x 720 from the default start configuration) and, at the debug hub, the hub's name is
// drawn in the debug font, so a picture holds more than one colour.
TEST(GameMain, FramesOfTheHubArePicturesOfTheBackBufferWithItsText) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string frames = folder + "/frames";
    const std::string hub = "main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n";
    std::size_t full = 0, withText = 0;
    std::string seen;
    // Looks at the pictures written so far; true once one of the hub has its text.
    auto look = [&] {
        const std::vector<std::string> pictures = CompletePictures(frames);
        full = withText = 0;
        seen.clear();
        for (const std::string& picture : pictures) {
            const std::string said = IdentifyPicture(picture);
            seen += picture.substr(picture.rfind('/') + 1) + ": " + said + "\n";
            int width = 0, height = 0, colours = 0;
            if (std::sscanf(said.c_str(), "%d %d %d", &width, &height, &colours) != 3) continue;
            if (width != 1280 || height != 720) continue;
            ++full;
            if (colours > 1) ++withText;
        }
        return withText > 0;
    };
    const RunResult run = RunHubFrames(HOLLINFALL_PATH, folder, frames, look);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run));
    ASSERT_NE(run.output.find(hub), std::string::npos) << run.output;
    EXPECT_GT(full, 0u) << seen;
    EXPECT_GT(withText, 0u) << seen;
}

// One pixel of a picture as ImageMagick reads it, "srgb(r,g,b)" or the like; empty when it cannot.
std::string PixelOf(const std::string& path, int x, int y) {
    return ImageMagickSays("convert '" + path + "' -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
                           "}]' info:");
}

// 0-255 red, green and blue of a pixel as PixelOf says it; empty when it cannot be read.
std::vector<int> RgbOf(const std::string& pixel) {
    if (pixel == "black") return {0, 0, 0};
    if (pixel == "white") return {255, 255, 255};
    const std::size_t open = pixel.find('(');
    if (pixel.rfind("srgb", 0) != 0 || open == std::string::npos) return {};
    std::vector<int> values;
    std::istringstream in(pixel.substr(open + 1));
    for (int k = 0; k < 3; ++k) {
        int v = -1;
        char comma = 0;
        if (!(in >> v) || v < 0 || v > 255) return {};
        if (k < 2 && !(in >> comma)) return {};
        values.push_back(v);
    }
    return values;
}

// The demo's resident script opens the demo screen at the hub; once its opening slide has run,
// the screen's framed image (128 x 64 at (336, 244) of the 1280 x 720 GUI screen) is drawn by
// the menu pass on the Vulkan device, exactly there: the pixels just inside its corners are lit,
// those just outside its edges and the screen's top right corner show the world behind (sky,
// ground or wall), none of them the image's colours, and the screen stays open, so the last
// picture shows it too.
TEST(GameMain, TheDemoScreenIsDrawnOnTheFramesOfTheHub) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string frames = folder + "/frames";
    struct Point {
        int x, y;
    };
    const Point inside[] = {{337, 245}, {462, 306}, {400, 276}};
    const Point outside[] = {{333, 276}, {467, 276}, {400, 241}, {400, 311}, {1200, 70}};
    auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[std::size_t(k)] - b[std::size_t(k)]));
        return d <= 24;
    };
    std::size_t drawn = 0;
    bool lastDrawn = false;
    std::string seen;
    // Each complete picture is read once: its verdict and what was seen of it.
    std::map<std::string, std::pair<bool, std::string>> read;
    auto look = [&] {
        const std::vector<std::string> pictures = CompletePictures(frames);
        drawn = 0;
        lastDrawn = false;
        seen.clear();
        for (const std::string& picture : pictures) {
            auto known = read.find(picture);
            if (known == read.end()) {
                bool shows = true;
                std::string said = picture.substr(picture.rfind('/') + 1) + ":";
                std::vector<std::vector<int>> image;
                for (const Point& p : inside) {
                    const std::string pixel = PixelOf(picture, p.x, p.y);
                    said += " " + pixel;
                    const std::vector<int> c = RgbOf(pixel);
                    shows = shows && !c.empty() && !near(c, {0, 0, 0});
                    if (!c.empty()) image.push_back(c);
                }
                said += " /";
                for (const Point& p : outside) {
                    const std::string pixel = PixelOf(picture, p.x, p.y);
                    said += " " + pixel;
                    const std::vector<int> c = RgbOf(pixel);
                    shows = shows && !c.empty();
                    for (const std::vector<int>& lit : image) shows = shows && !c.empty() && !near(c, lit);
                }
                known = read.emplace(picture, std::make_pair(shows, said + "\n")).first;
            }
            seen += known->second.second;
            if (known->second.first) ++drawn;
            lastDrawn = known->second.first;
        }
        return drawn >= 3;
    };
    const RunResult run = RunHubFrames(HOLLINFALL_PATH, folder, frames, look);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run));
    EXPECT_GE(drawn, 3u) << seen;
    EXPECT_TRUE(lastDrawn) << seen;
}

// Nothing of the GUI stands over the hub's debug line at the top left: once the world is drawn
// (the sky behind the line), the pixels left of, above and below its first letter show the
// sky of their row as it is right of the line, in every picture to the last.
TEST(GameMain, NothingOfTheGuiCoversTheHubsDebugLine) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string frames = folder + "/frames";
    struct Point {
        int x, y;
    };
    const Point corner[] = {{4, 16}, {20, 8}, {10, 26}};
    constexpr int kSkyX = 130;  // right of the line, on the same rows
    std::size_t world = 0, covered = 0;
    std::string seen;
    std::map<std::string, int> read;  // -1 no world yet, 0 clear, 1 covered
    auto look = [&] {
        const std::vector<std::string> pictures = CompletePictures(frames);
        for (const std::string& picture : pictures) {
            if (read.count(picture)) continue;
            int verdict = -1;
            std::string said = picture.substr(picture.rfind('/') + 1) + ":";
            for (const Point& p : corner) {
                const std::string at = PixelOf(picture, p.x, p.y), sky = PixelOf(picture, kSkyX, p.y);
                said += " " + at + "/" + sky;
                const std::vector<int> a = RgbOf(at), b = RgbOf(sky);
                if (a.empty() || b.empty() || (b[0] + b[1] + b[2]) == 0) continue;  // no world drawn
                int d = 0;
                for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[std::size_t(k)] - b[std::size_t(k)]));
                verdict = std::max(verdict, d <= 24 ? 0 : 1);
            }
            read[picture] = verdict;
            seen += said + "\n";
            if (verdict >= 0) ++world;
            if (verdict == 1) ++covered;
        }
        return world >= 6;
    };
    const RunResult run = RunHubFrames(HOLLINFALL_PATH, folder, frames, look);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run));
    EXPECT_GE(world, 6u) << seen;
    EXPECT_EQ(covered, 0u) << seen;
}

// The brightest channel value (0-1) of a region of a picture as ImageMagick reads it; -1 when
// it cannot.
double BrightestIn(const std::string& path, int x, int y, int w, int h) {
    const std::string said = ImageMagickSays("convert '" + path + "' -crop " + std::to_string(w) + "x" +
                                             std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                             " +repage -format '%[fx:maxima]' info:");
    return said.empty() ? -1.0 : std::atof(said.c_str());
}

// A developer's run with the prototype menus (VIREO_MENUS=prototype): the demo's resident
// script shows the kit's pop-up at (40, 40), 340 x 44, at the hub's debug jump and keeps it
// while its message dialog waits. The pop-up's body is drawn over the world (its pixel just
// inside the bottom left corner unlike the sky of its row right of it), and the hub's debug
// heading is still drawn at the top left in the same pictures: the menus close the debug batch
// they open.
TEST(GameMain, ADevelopersRunDrawsThePrototypeMenusAndKeepsTheHubsDebugLine) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string frames = folder + "/frames";
    std::size_t both = 0;
    std::string seen;
    std::map<std::string, bool> read;
    auto look = [&] {
        for (const std::string& picture : CompletePictures(frames)) {
            if (read.count(picture)) continue;
            const std::string body = PixelOf(picture, 44, 80), sky = PixelOf(picture, 600, 80);
            const double line = BrightestIn(picture, 16, 2, 128, 12);  // the heading at (32, 4)
            const std::vector<int> a = RgbOf(body), b = RgbOf(sky);
            int d = 0;
            for (int k = 0; k < 3 && !a.empty() && !b.empty(); ++k)
                d = std::max(d, std::abs(a[std::size_t(k)] - b[std::size_t(k)]));
            const bool shown = !a.empty() && !b.empty() && (b[0] + b[1] + b[2]) > 0 && d > 6 && line > 0.6;
            read[picture] = shown;
            seen += picture.substr(picture.rfind('/') + 1) + ": " + body + " / " + sky + " line " +
                    std::to_string(line) + "\n";
            if (shown) ++both;
        }
        return both >= 3;
    };
    const RunResult run = RunHubFrames(HOLLINFALL_PATH, folder, frames, look, {"VIREO_MENUS=prototype"});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run));
    EXPECT_NE(run.output.find("prototype menus on"), std::string::npos) << run.output;
    EXPECT_GE(both, 3u) << seen;
}

// The demo screen's title label shows the "system" text pack's "$demo_title" drawn with the
// demo font at (336, 196): "Hollinfall" in language 0 (the demo data as built, whose file
// lists carry no area letter), "Bienvenue a Hollinfall" in French, which the game takes from
// the store's language once the data's file lists are those of an area other than Japan
// (here "v", international with Japanese voices). Each run's title row has ink where its
// text lies; only the French one reaches past the end of "Hollinfall".
TEST(GameMain, TheDemoTitleIsDrawnFromTheTextPackOfTheGamesLanguage) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool french;
    };
    for (const Case& c : {Case{"language 0", false}, Case{"French", true}}) {
        SCOPED_TRACE(c.what);
        const std::string folder = ScratchFolder();
        ASSERT_FALSE(folder.empty());
        std::string program = HOLLINFALL_PATH;
        if (c.french) {
            program = CopyDemoGame(folder).string();
            const fs::path sys = fs::path(folder) / "game" / "tarka_data" / "sys";
            for (const char* name : {"filelist", "filelist2", "filelist_scr", "vireo_img", "vireo_img2", "vireo_scr"})
                fs::rename(sys / (std::string(name) + ".win32.bin"), sys / (std::string(name) + "v.win32.bin"));
            const fs::path store = fs::path(folder) / "VireoStore" / "1049";
            fs::create_directories(store);
            FILE* f = std::fopen((store / "language.txt").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("french\n", f);
            std::fclose(f);
        }
        const std::string frames = folder + "/frames";
        double head = 0, tail = 0;
        std::string seen;
        std::map<std::string, std::pair<double, double>> read;
        auto look = [&] {
            const std::vector<std::string> pictures = CompletePictures(frames);
            for (const std::string& picture : pictures) {
                if (read.count(picture)) continue;
                // The boot logo's pictures come first, on black: the hub's pictures show the sky.
                const std::vector<int> sky = RgbOf(PixelOf(picture, 1200, 70));
                if (sky.empty() || sky[0] + sky[1] + sky[2] == 0) continue;
                const double h = BrightestIn(picture, 336, 188, 60, 28), t = BrightestIn(picture, 425, 188, 80, 28);
                read[picture] = {h, t};
                seen += picture.substr(picture.rfind('/') + 1) + ": " + std::to_string(h) + " " + std::to_string(t) + "\n";
            }
            // The newest read picture's verdict: the screen has slid in and stays open.
            if (read.empty()) return false;
            head = read.rbegin()->second.first;
            tail = read.rbegin()->second.second;
            return read.size() >= 6 && head > 0.5;
        };
        const RunResult run = RunHubFrames(program, folder, frames, look);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(run));
        EXPECT_NE(run.output.find(c.french ? "<0xe001500000>" : "<0xe001000000>"), std::string::npos) << run.output;
        EXPECT_GT(head, 0.5) << seen;
        // The title's plate behind the row reads about 0.71; the white text is ink above it.
        if (c.french)
            EXPECT_GT(tail, 0.85) << seen;
        else
            EXPECT_LT(tail, 0.85) << seen;  // no ink: what lies behind the row is darker than the text
    }
}

// A TCP socket bound to a port of 127.0.0.1 the system chooses; 0 when it cannot be had.
std::uint16_t BoundLoopbackPort(int s) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    socklen_t size = sizeof address;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

// A development run in the hub's field connects its camera export to the tool's port given
// by the setting: the listener reads camera commands, one a line, each answered.
TEST(GameMain, ADevelopmentRunsCameraExportSendsTheCameraToTheToolsPort) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const std::uint16_t port = BoundLoopbackPort(listener);
    ASSERT_NE(port, 0);
    ASSERT_EQ(listen(listener, 1), 0);
    std::string received;
    std::atomic<int> commands{0};
    std::thread tool([&] {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, int(std::chrono::milliseconds(kHangBound).count())) != 1) return;
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        char buffer[2048];
        while (commands < 3 && std::chrono::steady_clock::now() < deadline) {
            pollfd c{connection, POLLIN, 0};
            if (poll(&c, 1, 1000) != 1) continue;
            const ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, std::size_t(n));
            for (std::size_t at = 0; (at = received.find(" persp;\n", at)) != std::string::npos; at += 8) ++commands;
            // One reply a command, as the tool gives it.
            if (write(connection, "ok\n", 3) != 3) break;
        }
        close(connection);
    });
    const RunResult run =
        RunLogged(HOLLINFALL_PATH, folder, "[STATE_FIELD_IDLE]", std::chrono::milliseconds(0), true,
                  {"--headless", "--development", "--setting", "camera_export_port=" + std::to_string(port)},
                  [&] { return commands >= 3; }, {"VIREO_HUB=zone"});
    tool.join();
    close(listener);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.ended);
    EXPECT_NE(run.output.find("[CameraExportLink] connected to 127.0.0.1:" + std::to_string(port) + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_GE(commands.load(), 3) << received << run.output;
    EXPECT_EQ(received.rfind("camera -e -position ", 0), 0u) << received;
    EXPECT_NE(received.find(" -horizontalFilmAperture 1.280 -verticalFilmAperture 0.72 persp;\n"), std::string::npos)
        << received;
}

// A headless development run: it reads the user's debug option file (its bad line named once),
// and its debug shell takes the lines of the standard input once the game is up and answers on
// standard output: "viewer" lists the viewers, opens the section
// cost viewer, which then is on; an unknown command, an unknown viewer and a bad argument each
// get one line and change nothing. The input ending leaves the game running; a signal ends it
// with 0 as ever.
TEST(GameMain, ADevelopmentRunsShellReadsStandardInputAndAnswersOnStandardOutput) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string outPath = folder + "/output.txt";
    std::vector<std::string> env = ScratchEnvironment(folder);
    env.push_back("VIREO_DEBUG_LOG=1");
    // A port taken and not listened on: the camera export says so once and stays off.
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    const std::uint16_t closedPort = BoundLoopbackPort(taken);
    ASSERT_NE(closedPort, 0);
    // The port comes from the user's debug option file, whose line without '=' is named.
    std::string error;
    const std::string options =
        fixtures::WriteDebugOptionFile({{"camera_export_port", std::to_string(closedPort)}}, &error) + "nonsense\n";
    std::filesystem::create_directories(folder + "/Brisklane/Hollinfall");
    {
        std::FILE* file = std::fopen((folder + "/" + vireo::io::kDebugOptionFileName).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(options.data(), 1, options.size(), file);
        std::fclose(file);
    }
    char* argv[] = {const_cast<char*>(HOLLINFALL_PATH), const_cast<char*>("--headless"),
                    const_cast<char*>("--development"), nullptr};
    int input = -1;
    const pid_t pid = SpawnWithInput(HOLLINFALL_PATH, argv, env, outPath, &input);
    ASSERT_GT(pid, 0);
    auto waitFor = [&](const std::string& text, std::size_t from) {
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (ReadFile(outPath.c_str()).find(text, from) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadFile(outPath.c_str()).find(text, from) != std::string::npos;
    };
    const bool up = waitFor("the viewer manager and the debug terminal are made\n", 0);
    const std::string script =
        "viewer list\nviewer SectionList on\nviewer list\nnosuch thing\nviewer Nothing on\n"
        "viewer SectionList sideways\necho done\n";
    const bool written = write(input, script.data(), script.size()) == ssize_t(script.size());
    close(input);
    const bool answered = up && waitFor("\ndone \n", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the input's end changes nothing
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = WaitBounded(pid, &status, kHangBound);
    const std::string output = ReadFile(outPath.c_str());
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(up) << output;
    ASSERT_TRUE(written);
    ASSERT_TRUE(answered) << output;
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // The shell's lines, in order, without the debug print's ("%X:%X> ").
    std::string shell;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':'), mark = line.find("> ");
        const bool print = colon != std::string::npos && colon > 0 && mark != std::string::npos && mark > colon &&
                           line.find_first_not_of("0123456789ABCDEF:") == mark;
        if (!print) shell += line + "\n";
    }
    const std::size_t listAt = shell.find("> viewer list\n  off CostBar\n  off SectionList\n");
    ASSERT_NE(listAt, std::string::npos) << shell;
    const std::size_t onAt =
        shell.find("> viewer SectionList on\n> viewer list\n  off CostBar\n  on  SectionList\n", listAt);
    EXPECT_NE(onAt, std::string::npos) << shell;
    EXPECT_NE(shell.find("> nosuch thing\nshell: nosuch: command not found\n> viewer Nothing on\n"
                         "viewer: no viewer named Nothing\n> viewer SectionList sideways\nusage: viewer ",
                         onAt),
              std::string::npos)
        << shell;
    close(taken);
    EXPECT_NE(output.find("[DebugOptions] Brisklane/Hollinfall/DebugOptions.ini, line 3: no '=': it is skipped\n"),
              std::string::npos)
        << output;
    const std::string off = "[CameraExportLink] nothing listens on 127.0.0.1:" + std::to_string(closedPort) +
                            ": the camera export stays off\n";
    const std::size_t offAt = output.find(off);
    EXPECT_NE(offAt, std::string::npos) << output;
    EXPECT_EQ(output.find(off, offAt + 1), std::string::npos) << output;
    // Every kind on a line of its own, the memory dumper last.
    EXPECT_NE(shell.find("  off MemoryDumper\n> viewer SectionList on\n", listAt), std::string::npos) << shell;
}

// The line number (from 1) of the first line of the file holding text; 0 when none does.
int LineHolding(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find(text) != std::string::npos) return number;
    }
    return 0;
}

// A development run serves the script debugger on its port: the JDK's jdb attaches, lists the
// script contexts, stops at a line of the resident script's entry (it runs every frame; set
// at once, or when the class loads if jdb came first), steps
// to the next line, clears the breakpoint, goes on and leaves; the game goes on without it.
// A second run finds the port taken: it says so once and serves nothing.
TEST(GameMain, ADevelopmentRunsScriptDebuggerServesJdb) {
    const std::string source = DEMO_SCRIPTS "/VireoResident.java";
    const int stopLine = LineHolding(source, "int state = Game.getMainState();");
    const int nextLine = LineHolding(source, "if (state == STATE_ZONE) {");
    ASSERT_GT(stopLine, 0);
    ASSERT_GT(nextLine, stopLine);
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    const std::uint16_t port = BoundLoopbackPort(probe);
    close(probe);
    ASSERT_NE(port, 0);
    const std::string where = "127.0.0.1:" + std::to_string(port);

    // jdb's conversation, each answer awaited before the next command.
    const std::string jdbOut = folder + "/jdb.txt";
    std::atomic<bool> finished{false};
    std::string failure;
    int jdbStatus = -1;
    std::thread debugger;
    auto converse = [&] {
        std::string attach = where;
        char* argv[] = {const_cast<char*>(JDB_PATH), const_cast<char*>("-attach"), attach.data(), nullptr};
        int input = -1;
        const pid_t pid = SpawnWithInput(JDB_PATH, argv, ScratchEnvironment(folder), jdbOut, &input);
        if (pid <= 0) {
            failure = "jdb did not start";
            return;
        }
        std::size_t from = 0;
        auto await = [&](const std::string& text) {
            const auto deadline = std::chrono::steady_clock::now() + kHangBound;
            std::size_t at;
            while ((at = ReadFile(jdbOut.c_str()).find(text, from)) == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (at == std::string::npos) {
                if (failure.empty()) failure = "jdb never printed \"" + text + "\"";
                return false;
            }
            from = at + text.size();
            return true;
        };
        auto say = [&](const std::string& line) {
            return write(input, (line + "\n").data(), line.size() + 1) == ssize_t(line.size() + 1);
        };
        const std::string breakpoint = "VireoResident:" + std::to_string(stopLine);
        (void)(await("Initializing jdb") && say("threads") && await("Group script contexts:") && await(" norm 0") &&
               say("stop at " + breakpoint) && await(" breakpoint " + breakpoint) &&
               await("Breakpoint hit: ") && await("VireoResident.VireoMain(), line=" + std::to_string(stopLine)) &&
               say("step") && await("Step completed: ") &&
               await("VireoResident.VireoMain(), line=" + std::to_string(nextLine)) && say("where") &&
               await("[1] VireoResident.VireoMain (VireoResident.java:" + std::to_string(nextLine) + ")") &&
               say("clear " + breakpoint) && await("Removed: breakpoint " + breakpoint) && say("cont") &&
               say("exit"));
        close(input);
        if (!WaitBounded(pid, &jdbStatus, kHangBound)) {
            kill(pid, SIGKILL);
            WaitBounded(pid, &jdbStatus, kHangBound);
        }
        finished = true;
    };
    const RunResult run = RunLogged(
        HOLLINFALL_PATH, folder, "[JDWP] the script debugger listens on " + where + "\n", std::chrono::milliseconds(0),
        true, {"--headless", "--development", "--setting", "script_debugger_port=" + std::to_string(port)}, [&] {
            if (!debugger.joinable()) debugger = std::thread(converse);
            // Once jdb is gone, the game goes on: its scripts run again.
            return finished && ReadFile((folder + "/output.txt").c_str()).find("[JDWP] the debugger detached") !=
                                   std::string::npos;
        });
    if (debugger.joinable()) debugger.join();
    const std::string conversation = ReadFile(jdbOut.c_str());

    // The port is held by another: the second run names it once and the game goes on.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    const std::uint16_t held = BoundLoopbackPort(holder);
    ASSERT_NE(held, 0);
    ASSERT_EQ(listen(holder, 1), 0);
    const RunResult busy =
        RunLogged(HOLLINFALL_PATH, folder, "main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n",
                  std::chrono::milliseconds(300), true,
                  {"--headless", "--development", "--setting", "script_debugger_port=" + std::to_string(held)});
    close(holder);
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(failure.empty()) << failure << "\n" << conversation << run.output;
    EXPECT_TRUE(WIFEXITED(jdbStatus)) << conversation;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("[JDWP] a debugger attached\n"), std::string::npos) << run.output;

    ASSERT_TRUE(busy.ended);
    ASSERT_TRUE(WIFEXITED(busy.status)) << busy.output;
    EXPECT_EQ(WEXITSTATUS(busy.status), 0) << busy.output;
    const std::string taken =
        "[JDWP] 127.0.0.1:" + std::to_string(held) + " is taken or refused: the script debugger stays off\n";
    const std::size_t takenAt = busy.output.find(taken);
    EXPECT_NE(takenAt, std::string::npos) << busy.output;
    EXPECT_EQ(busy.output.find(taken, takenAt + 1), std::string::npos) << busy.output;
}

// Arguments the program does not read: one line names them (its own options, values included,
// are not named), and the program ends with 2 before anything starts.
TEST(GameMain, UnknownArgumentsAreNamedOnceAndEndTheProgramWithTwo) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const std::string line = "hollinfall: unknown command-line arguments: \"--windowed\" \"-x=1\" (hollinfall --help "
                             "lists the options)\n";
    const RunResult run = RunLogged(HOLLINFALL_PATH, folder, "", std::chrono::milliseconds(0), false,
                                    {"--gpu", "stand-in", "--windowed", "--headless", "-x=1", "--setting", "a=b"});
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 2) << run.output;
    EXPECT_EQ(run.output, line);
}

// --help lists every option of the command line and every switch of the environment, each on
// a line of its own, and ends with 0 without starting the game.
TEST(GameMain, HelpListsEveryOptionAndSwitchOnALineOfItsOwn) {
    const std::string folder = ScratchFolder();
    ASSERT_FALSE(folder.empty());
    const RunResult run = RunLogged(HOLLINFALL_PATH, folder, "", std::chrono::milliseconds(0), true, {"--help"});
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_EQ(run.output.rfind("usage: hollinfall", 0), 0u) << run.output;
    const char* const forms[] = {"--help", "--headless", "--development", "--gpu stand-in|vulkan|automatic", "--frames DIR",
                                 "--every N", "--sound FILE", "--setting NAME=VALUE", "VIREO_DEBUG_LOG=1",
                                 "VIREO_DEBUG_LOG=2", "VIREO_TOUR=1", "VIREO_HUB=zone", "VIREO_TITLE=viewer",
                                 "VIREO_TITLE=credits", "VIREO_TITLE=dlc", "VIREO_TITLE=install",
                                 "VIREO_TITLE=snspost", "VIREO_FIELD=photo", "VIREO_FIELD=board",
                                 "VIREO_FIELD=party", "VIREO_FIELD=story", "VIREO_FIELD=scores",
                                 "VIREO_MENUS=prototype", "VIREO_MENUS=windows",
                                 "VIREO_GPU=stand-in|vulkan|automatic"};
    for (const char* form : forms) {
        const std::string start = std::string("\n  ") + form + " ";
        const std::size_t at = run.output.find(start);
        EXPECT_NE(at, std::string::npos) << form << "\n" << run.output;
        EXPECT_EQ(run.output.find(start, at + 1), std::string::npos) << form << " twice";
    }
    // Nothing of the game ran: not even its debug print, which the environment asked for.
    EXPECT_EQ(run.output.find("> "), std::string::npos) << run.output;
}

}  // namespace
