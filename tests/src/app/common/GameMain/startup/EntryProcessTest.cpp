// The program entry as real processes (the probe program): quitting through the menu command,
// a second instance, a restart and SIGTERM, and which of its ends tear the static objects down. Each test has its own runtime folder, so its
// guards and windows are its own. Every wait is bounded.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <plat/os/Instance.h>

#include "app/common/GameMain/startup/WinMain.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
// A child runs the game from the hub: seconds alone, many times that on a busy or small machine.
constexpr auto kBound = 120s;

class EntryProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/entry-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        report = folder + "/report.txt";
    }
    void TearDown() override {
        for (pid_t pid : started) {
            if (kill(pid, 0) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        std::filesystem::remove_all(folder);
    }

    // errorFile: where the probe's standard error goes ("" keeps ours).
    pid_t Start(const std::vector<std::string>& settings, const std::string& errorFile = "",
                std::string program = ENTRY_PROBE) {
        return StartWith(Environment(settings), errorFile, program);
    }
    pid_t StartWith(std::vector<std::string> env, const std::string& errorFile = "",
                    std::string program = ENTRY_PROBE) {
        std::vector<char*> envp = Pointers(env);
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        started.push_back(pid);
        return pid;
    }
    // The null-terminated pointer list that exec takes; env must outlive it.
    static std::vector<char*> Pointers(std::vector<std::string>& env) {
        std::vector<char*> envp;
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        return envp;
    }
    // The user setting files go to the scratch folder, never the real user's; settings
    // ("NAME=value") come last and win.
    std::vector<std::string> Environment(const std::vector<std::string>& settings) const {
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + folder, "PROBE_REPORT=" + report};
        bool dataHomeSet = false;
        for (const std::string& s : settings) dataHomeSet = dataHomeSet || s.rfind("XDG_DATA_HOME=", 0) == 0 || s.rfind("HOME=", 0) == 0;
        if (!dataHomeSet) env.push_back("XDG_DATA_HOME=" + folder);
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = name == "XDG_RUNTIME_DIR=" || name == "XDG_DATA_HOME=" || entry.rfind("PROBE_", 0) == 0;
            for (const std::string& s : settings) replaced = replaced || s.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), settings.begin(), settings.end());
        return env;
    }
    // As Start with the standard error captured, but as a user for whom file permissions hold:
    // the user "nobody" when the tests run as root (root writes into read-only folders).
    pid_t StartWithoutRights(const std::vector<std::string>& settings, const std::string& errorFile) {
        std::vector<std::string> env = Environment(settings);
        std::vector<char*> envp = Pointers(env);
        std::string program = ENTRY_PROBE;
        char* argv[] = {program.data(), nullptr};
        const bool root = geteuid() == 0;
        if (root && chown(folder.c_str(), kNobody, kNobody) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            // Only system calls from here to exec.
            const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err < 0 || dup2(err, 2) < 0) _exit(127);
            if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        if (pid > 0) started.push_back(pid);
        return pid;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static constexpr uid_t kNobody = 65534;
    // The exit code, or -1 when the process did not end in time or ended by a signal.
    int WaitExit(pid_t pid) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
    std::vector<std::string> Lines() {
        std::ifstream in(report);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool WaitForLine(const std::string& wanted) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& line : Lines())
                if (line == wanted) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // True once the entrance guard is free again, that is the last instance has gone.
    bool WaitUntilNoInstance() {
        plat::os::testing::setRuntimeFolder(folder);
        const std::string name = std::string(vireo::kProductGuid) + ":Entrance";
        const auto end = std::chrono::steady_clock::now() + kBound;
        bool free = false;
        while (!free && std::chrono::steady_clock::now() < end) {
            plat::os::NamedGuard guard;
            free = guard.Create(name.c_str()) == plat::os::NamedGuard::Result::Created;
            if (!free) std::this_thread::sleep_for(5ms);
        }
        plat::os::testing::setRuntimeFolder("");
        return free;
    }
    std::vector<std::string> LinesStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    std::string folder;
    std::string report;
    std::vector<pid_t> started;
};

TEST_F(EntryProcessTest, FileQuitAfterSixtyFramesExitsZeroWithTheDefaultCheckMarks) {
    const pid_t pid = Start({"PROBE_QUIT_AFTER=60"});
    EXPECT_EQ(WaitExit(pid), 0);
    const std::vector<std::string> checked = LinesStartingWith("checked");
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0], "checked 6 18 21 25 28 31 34 37 40 43 46");
    EXPECT_EQ(LinesStartingWith("exit").size(), 1u);
}

// From the debug hub of the demo data on, down the road to the title, the resident start has
// made the effect interface, and the frame's effect task runs the effect manager's update in
// every frame: each frame takes the pause change marked at the end of the one before. Nothing
// is reported meanwhile.
TEST_F(EntryProcessTest, FromTheHubOnEveryFrameRunsTheEffectUpdateWithNoReport) {
    const std::string errors = folder + "/errors.txt";
    const pid_t pid = Start({"PROBE_EFFECT_FRAMES=30"}, errors);
    EXPECT_EQ(WaitExit(pid), 0);
    const std::string log = ReadFile(errors);
    EXPECT_EQ(LinesStartingWith("effect frames"), std::vector<std::string>{"effect frames 30/30"}) << log;
    // The resident start gives node builds their frame share: the loaders' delegates and the
    // engine's per-frame build alike, so a character is built in a few frames, not a hundred.
    EXPECT_EQ(LinesStartingWith("node build slice"), std::vector<std::string>{"node build slice 20000 20000"});
    EXPECT_NE(log.find("main state change [STATE_INIT] -> [STATE_DEBUG_MENU]"), std::string::npos) << log;
    // Reports reach the log as "<[file/line]...>", the hub's and those of the zone the
    // demo leaves for on its first frame. The reports left come from what the demo data lacks:
    // it installs no script id sheet, so the zone's start-up script and the field start's
    // callback are not found, and its map gives the player's ground no battle area; its new
    // game forms no party, so the field creates the stand-in leader, whose model's materials
    // have no material pack in the demo. Zone 100 loads its trains, whose three sounds the demo
    // has, so no sound report is allowed. The map's layout is made once the map set is built;
    // its party start marker carries its player-entry record. The population then places the
    // demo NPC with its loading placeholder effect, and the effects keep no resource nodes yet,
    // so the placeholder's effect is not found. The heroine's idle motion comes from her action
    // pack without a report. The field start lets the main-area AI data (3001-3004) go, which
    // the demo never loads, and the loader says so.
    const std::string allowed[] = {"Quest-Data 存在しない<en_npc_250", "指定したスクリプトID<scm_init_para>",
                                   "指定したスクリプトID<_sys_cb_fld_st>",
                                   "バトルエリアの設定がない <0>", "パーティリーダーが設定されていません。",
                                   "リそースが見つかりません <種別 mpm>[mat_pack_mgr]",
                                   "ADD_SIMPLE_EFFECT失敗、Resource Nodeが破棄されてるっぽいんですけど。 resName=<m_rep_load>"};
    for (std::size_t at = log.find("> <["); at != std::string::npos; at = log.find("> <[", at + 2)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        bool known = false;
        for (const std::string& report : allowed) known |= line.find(report) != std::string::npos;
        EXPECT_TRUE(known) << line;
    }
    EXPECT_EQ(log.find("create effect error!"), std::string::npos) << log;
}

// Away from the build folder no data folder lies above the program, and it ends early; still
// in order (the window layer once freed a list from the game's heap after the heap had gone).
TEST_F(EntryProcessTest, AProgramWithNoDataFolderAboveItStillExitsZero) {
    const std::string copy = folder + "/probe";
    std::filesystem::copy_file(ENTRY_PROBE, copy);
    const pid_t pid = Start({"PROBE_QUIT_AFTER=5"}, folder + "/errors.txt", copy);
    EXPECT_EQ(WaitExit(pid), 0) << ReadFile(folder + "/errors.txt");
}

TEST_F(EntryProcessTest, ASecondInstanceEndsWithZeroAndBringsTheFirstToTheFront) {
    const pid_t first = Start({"PROBE_QUIT_ON_FOREGROUND=1"});
    ASSERT_TRUE(WaitForLine("ready"));
    const pid_t second = Start({});
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(WaitExit(first), 0);
    EXPECT_EQ(LinesStartingWith("start").size(), 1u);  // the second never made an application
    EXPECT_EQ(LinesStartingWith("foreground").size(), 1u);
}

// The second instance ends with 0 as designed, and says so in one line.
TEST_F(EntryProcessTest, ASecondInstanceSaysInOneLineThatItEnds) {
    const pid_t first = Start({"PROBE_QUIT_ON_FOREGROUND=1"});
    ASSERT_TRUE(WaitForLine("ready"));
    const std::string errors = folder + "/second.err";
    const pid_t second = Start({}, errors);
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(WaitExit(first), 0);
    const std::string text = ReadFile(errors);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("another instance is running"), std::string::npos) << text;
}

// Without XDG_RUNTIME_DIR the program's own fallback (in TMPDIR, the test's here) is made and
// handed on; where that is not private either, it stops with one line naming both.
TEST_F(EntryProcessTest, WithoutXdgRuntimeDirTheFallbackFolderServesOrOneLineSaysWhyNot) {
    const std::string tmp = folder + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    const std::string fallback = tmp + "/plat-" + std::to_string(geteuid());
    std::vector<std::string> env = Environment({"PROBE_QUIT_AFTER=5", "TMPDIR=" + tmp});
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("XDG_RUNTIME_DIR=", 0) == 0; }),
              env.end());
    const std::string errors = folder + "/run.err";
    EXPECT_EQ(WaitExit(StartWith(env, errors)), 0) << ReadFile(errors);
    struct stat st {};
    ASSERT_EQ(stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(fallback + "/" + vireo::kProductGuid + ":Entrance.lock"));
    EXPECT_EQ(ReadFile(errors).find("error:"), std::string::npos) << ReadFile(errors);

    ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
    EXPECT_EQ(WaitExit(StartWith(env, errors)), 1);
    const std::string text = ReadFile(errors);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text, "[os] no private runtime folder: XDG_RUNTIME_DIR is not set, and the runtime folder " + fallback +
                        " is not a private folder of this user\n");
    EXPECT_EQ(LinesStartingWith("start").size(), 1u);  // the second made no application
}

// A home folder the program cannot write: the store client cannot make its folder, and the
// message names that folder and the system's reason.
TEST_F(EntryProcessTest, AReadOnlyHomeIsNamedWithTheReason) {
    const std::string home = folder + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0555), 0);
    const std::string errors = folder + "/start.err";
    const pid_t pid = StartWithoutRights({"HOME=" + home, "XDG_DATA_HOME="}, errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 1);
    const std::string text = ReadFile(errors);
    EXPECT_NE(text.find("cannot start the store client"), std::string::npos) << text;
    EXPECT_NE(text.find(home + "/.local/share/VireoStore"), std::string::npos) << text;
    EXPECT_NE(text.find("access denied"), std::string::npos) << text;
}

TEST_F(EntryProcessTest, RebootStartsANewInstanceThatWaitsForTheOldOne) {
    const pid_t first = Start({"PROBE_REBOOTS=1"});
    EXPECT_EQ(WaitExit(first), 0);
    ASSERT_TRUE(WaitForLine("exit 1"));
    ASSERT_TRUE(WaitUntilNoInstance());
    std::vector<std::string> events;
    for (const std::string& line : Lines())
        if (line.rfind("start", 0) == 0 || line.rfind("exit", 0) == 0) events.push_back(line.substr(0, 7));
    const std::vector<std::string> expected = {"start 0", "exit 0", "start 1", "exit 1"};
    EXPECT_EQ(events, expected);
}

TEST_F(EntryProcessTest, SigtermClosesTheProgramWithExitCodeZero) {
    const pid_t pid = Start({});
    ASSERT_TRUE(WaitForLine("ready"));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid), 0);
    EXPECT_EQ(LinesStartingWith("exit").size(), 1u);
}

// The ends of the entry and the static objects' teardown: the quit ends the process at once,
// every early return runs the destructors (last made first) over spaces that still exist.
class EntryTeardownTest : public EntryProcessTest {
protected:
    void SetUp() override {
        EntryProcessTest::SetUp();
        marker = folder + "/teardown.txt";
        errors = folder + "/errors.txt";
    }
    // The probe's settings with its own home and the teardown marker.
    std::vector<std::string> With(std::vector<std::string> settings) const {
        settings.push_back("HOME=" + folder);
        settings.push_back("PROBE_TEARDOWN_MARKER=" + marker);
        return settings;
    }
    // Started with at most addressSpace bytes of address space: too little for the regions.
    pid_t StartLimited(const std::vector<std::string>& settings, rlim_t addressSpace, std::string program = ENTRY_PROBE) {
        std::vector<std::string> env = Environment(settings);
        std::vector<char*> envp = Pointers(env);
        char* argv[] = {program.data(), nullptr};
        const std::string errorFile = errors;
        const pid_t pid = fork();
        if (pid == 0) {
            // Only system calls from here to exec.
            const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(err, 2) < 0) _exit(127);
            const rlimit limit{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        if (pid > 0) started.push_back(pid);
        return pid;
    }
    // The wait status, or -1 when the process did not end in time.
    int WaitStatus(pid_t pid) {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return status;
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
    // "exit N" or "signal N" (139 would be the shell's name for a crash: signal 11).
    static std::string Ending(int status) {
        if (status == -1) return "still running";
        return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "signal " + std::to_string(WTERMSIG(status));
    }
    bool TornDown() const { return ReadFile(marker) == "destroyed\n"; }

    std::string marker, errors;
    static constexpr rlim_t kTooLittleForTheRegions = rlim_t(350) << 20;  // the regions take 587 MiB
};

TEST_F(EntryTeardownTest, AQuitThroughTheMenuRunsNoStaticDestructor) {
    const pid_t pid = Start(With({"PROBE_QUIT_AFTER=5"}), errors);
    EXPECT_EQ("exit 0", Ending(WaitStatus(pid))) << ReadFile(errors);
    EXPECT_EQ(LinesStartingWith("exit").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "no destructor after the main loop";
}

TEST_F(EntryTeardownTest, ASecondInstanceEndsWithZeroAfterItsTeardown) {
    const pid_t first = Start({"HOME=" + folder, "PROBE_QUIT_ON_FOREGROUND=1"});
    ASSERT_TRUE(WaitForLine("ready"));
    const pid_t second = Start(With({}), errors);
    EXPECT_EQ("exit 0", Ending(WaitStatus(second))) << ReadFile(errors);
    EXPECT_TRUE(TornDown()) << "the second instance returned from its entry";
    EXPECT_EQ(WaitExit(first), 0);
}

TEST_F(EntryTeardownTest, EveryEarlyReturnEndsWithOneAfterTheTeardown) {
    const struct {
        const char* what;
        std::vector<std::string> settings;
        const char* line;
    } cases[] = {
        {"option error", {"VIREO_GPU=nonsense"}, "VIREO_GPU names no graphics backend"},
        // The spaces exist by then; the teardown frees into them.
        {"no application object", {"PROBE_NO_APPLICATION=1"}, "the probe makes no application"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(marker);
        const pid_t pid = Start(With(c.settings), errors);
        EXPECT_EQ("exit 1", Ending(WaitStatus(pid))) << c.what << ": " << ReadFile(errors);
        EXPECT_NE(ReadFile(errors).find(c.line), std::string::npos) << c.what << ": " << ReadFile(errors);
        EXPECT_TRUE(TornDown()) << c.what;
    }
}

TEST_F(EntryTeardownTest, AFailedReservationEndsWithOneAfterTheTeardown) {
#if defined(VIREO_SANITIZE_ADDRESS) || defined(VIREO_SANITIZE_THREAD)
    GTEST_SKIP() << "the sanitizer's shadow memory alone needs more address space than the cap";
#endif
    const pid_t pid = StartLimited(With({}), kTooLittleForTheRegions);
    EXPECT_EQ("exit 1", Ending(WaitStatus(pid))) << ReadFile(errors);
    EXPECT_NE(ReadFile(errors).find("cannot reserve the memory regions"), std::string::npos) << ReadFile(errors);
    EXPECT_TRUE(TornDown());
}

TEST_F(EntryTeardownTest, AStaticLockStillHeldAtTheTeardownStopsTheProgram) {
    const pid_t pid = Start(With({"PROBE_HOLD_STATIC_LOCK=1", "VIREO_GPU=nonsense"}), errors);
    EXPECT_EQ("signal " + std::to_string(SIGABRT), Ending(WaitStatus(pid))) << ReadFile(errors);
    EXPECT_NE(ReadFile(errors).find("MutexEx destroy: lock still held"), std::string::npos) << ReadFile(errors);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "stopped at the lock, made after the marker";
}

// The game itself, whose main returns what its entry returns.
TEST_F(EntryTeardownTest, TheGameAsASecondInstanceEndsWithZeroAndNoCrash) {
    const pid_t first = Start({"HOME=" + folder, "PROBE_QUIT_ON_FOREGROUND=1"});
    ASSERT_TRUE(WaitForLine("ready"));
    const pid_t game = Start({"HOME=" + folder}, errors, HOLLINFALL_PATH);
    EXPECT_EQ("exit 0", Ending(WaitStatus(game))) << ReadFile(errors);
    EXPECT_NE(ReadFile(errors).find("another instance is running"), std::string::npos) << ReadFile(errors);
    EXPECT_EQ(WaitExit(first), 0);
}

TEST_F(EntryTeardownTest, TheGameWithoutRoomForItsRegionsEndsWithOneAndNoCrash) {
#if defined(VIREO_SANITIZE_ADDRESS) || defined(VIREO_SANITIZE_THREAD)
    GTEST_SKIP() << "the sanitizer's shadow memory alone needs more address space than the cap";
#endif
    const pid_t game = StartLimited({"HOME=" + folder}, kTooLittleForTheRegions, HOLLINFALL_PATH);
    EXPECT_EQ("exit 1", Ending(WaitStatus(game))) << ReadFile(errors);
    EXPECT_NE(ReadFile(errors).find("cannot reserve the memory regions"), std::string::npos) << ReadFile(errors);
}

}  // namespace
