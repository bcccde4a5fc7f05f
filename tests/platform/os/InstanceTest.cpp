// Per-user single-instance guards and restarting the program's own executable.
#include <gtest/gtest.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using plat::os::NamedGuard;
using Result = plat::os::NamedGuard::Result;

std::string gSelf;  // this test program, for the restart tests

class Instance : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/guardtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        plat::os::testing::setRuntimeFolder(folder);
    }
    void TearDown() override {
        plat::os::testing::setRuntimeFolder("");
        std::system(("rm -rf " + folder).c_str());
    }
    std::string folder;
};

TEST_F(Instance, AGuardExistsWhileHeldAndIsFreeAgainAfterClose) {
    NamedGuard first, second;
    EXPECT_EQ(first.Create("product:Entrance"), Result::Created);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.Create("product:Entrance"), Result::AlreadyExisted);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(second.Create("product:Reboot"), Result::Created);  // names are independent
    first.Close();
    NamedGuard third;
    EXPECT_EQ(third.Create("product:Entrance"), Result::Created);
}

TEST_F(Instance, BadNamesFail) {
    NamedGuard g;
    EXPECT_EQ(g.Create(""), Result::Failed);
    EXPECT_EQ(g.Create(nullptr), Result::Failed);
    EXPECT_EQ(g.Create("../escape"), Result::Failed);
}

TEST_F(Instance, TheKernelReleasesTheGuardOfAProcessThatDies) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedGuard g;
        const char c = g.Create("product:Entrance") == Result::Created ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
        pause();  // killed below, without any clean-up
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    NamedGuard g;
    EXPECT_EQ(g.Create("product:Entrance"), Result::AlreadyExisted);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(g.Create("product:Entrance"), Result::Created);
    close(ready[0]);
    close(ready[1]);
}

TEST(InstanceFolder, AFolderThatOthersMayEnterIsNotUsed) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    char pattern[] = "/tmp/guardopenXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    chmod(pattern, 0755);
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    EXPECT_NE(plat::os::userRuntimeFolder(), pattern);
    chmod(pattern, 0700);
    EXPECT_EQ(plat::os::userRuntimeFolder(), pattern);
    rmdir(pattern);
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Sets and restores one environment variable around a test.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        if (v) value_ = v;
    }
    ~SavedVariable() {
        if (had_) setenv(name_, value_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string value_;
};

TEST(InstanceFolder, TheLibrariesAreGivenThePrivateFolderAndNoneIsSaidOnce) {
    SavedVariable xdg("XDG_RUNTIME_DIR"), tmp("TMPDIR");
    char pattern[] = "/tmp/sharefolderXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    const std::string fallback = base + "/plat-" + std::to_string(geteuid());
    const std::string open = base + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    chmod(open.c_str(), 0755);
    setenv("TMPDIR", base.c_str(), 1);
    const struct {
        const char* what;
        const char* xdg;  // null: unset
        std::string expected;
    } cases[] = {
        {"unset", nullptr, fallback},
        {"empty", "", fallback},
        {"relative", "run", fallback},
        {"open to others", open.c_str(), fallback},
        {"private", pattern, base},
    };
    for (const auto& c : cases) {
        if (c.xdg) setenv("XDG_RUNTIME_DIR", c.xdg, 1);
        else unsetenv("XDG_RUNTIME_DIR");
        EXPECT_TRUE(plat::os::shareRuntimeFolder()) << c.what;
        const char* now = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(now, nullptr) << c.what;
        EXPECT_EQ(std::string(now), c.expected) << c.what;
        EXPECT_EQ(plat::os::userRuntimeFolder(), c.expected) << c.what;
    }
    // No private folder anywhere: the fallback exists but others may enter it. One line, the
    // first time.
    unsetenv("XDG_RUNTIME_DIR");
    chmod(fallback.c_str(), 0755);
    plat::os::testing::setRuntimeFolder("");  // forgets that it was said
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(plat::os::shareRuntimeFolder());
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_EQ(plat::os::userRuntimeFolder(), "");
    NamedGuard guard;
    EXPECT_EQ(guard.Create("product:Entrance"), Result::Failed);
    EXPECT_EQ(capture.Text(), "[os] no private runtime folder: XDG_RUNTIME_DIR is not set, and the runtime folder " +
                                  fallback + " is not a private folder of this user\n");
    std::system(("rm -rf " + base).c_str());
}

// A file where the fallback's folder should go (TMPDIR naming a file): the line names that
// file, not only the folder it keeps out.
TEST(InstanceFolder, AFileInTheFallbacksWayIsNamed) {
    SavedVariable xdg("XDG_RUNTIME_DIR"), tmp("TMPDIR");
    char pattern[] = "/tmp/sharefolderXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/tmp-file";
    std::ofstream(file) << "x";
    setenv("TMPDIR", file.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    plat::os::testing::setRuntimeFolder("");  // forgets that it was said
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(plat::os::shareRuntimeFolder());
    EXPECT_EQ(capture.Text(), "[os] no private runtime folder: XDG_RUNTIME_DIR is not set, and the runtime folder " +
                                  file + "/plat-" + std::to_string(geteuid()) + " cannot be made: " +
                                  std::strerror(ENOTDIR) + " (" + file + " is a file, not a folder)\n");
    std::system(("rm -rf " + std::string(pattern)).c_str());
}

// Helper run by the restart tests in a new process of this program: writes its arguments to
// the file named in GUARD_TEST_MARKER, then tries the guard named in GUARD_TEST_GUARD.
TEST(InstanceRestartHelper, WritesMarker) {
    const char* marker = std::getenv("GUARD_TEST_MARKER");
    if (!marker) GTEST_SKIP() << "only run by the restart tests";
    plat::os::testing::setRuntimeFolder(std::getenv("GUARD_TEST_FOLDER"));
    NamedGuard g;
    const Result r = g.Create(std::getenv("GUARD_TEST_GUARD"));
    std::ofstream(marker) << (r == Result::Created          ? "created"
                              : r == Result::AlreadyExisted ? "existed"
                                                            : "failed");
    // Stay alive a while, so the starter can check that nothing of its guards lives on here.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    plat::os::testing::setRuntimeFolder("");
}

std::string WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        std::string text;
        if (in && std::getline(in, text) && !text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(timed out)";
}

TEST_F(Instance, TheOwnExecutableStartsAgainWithoutInheritingGuards) {
    NamedGuard held;
    ASSERT_EQ(held.Create("product:Reboot"), Result::Created);
    const std::string marker = folder + "/marker";
    setenv("GUARD_TEST_MARKER", marker.c_str(), 1);
    setenv("GUARD_TEST_FOLDER", folder.c_str(), 1);
    setenv("GUARD_TEST_GUARD", "product:Reboot", 1);
    std::string filter = "--gtest_filter=InstanceRestartHelper.WritesMarker";
    char* args[] = {gSelf.data(), filter.data(), nullptr};
    const int pid = plat::os::startOwnExecutable(args);
    // Only the started program is the helper: later cases of this one run as usual.
    for (const char* name : {"GUARD_TEST_MARKER", "GUARD_TEST_FOLDER", "GUARD_TEST_GUARD"}) unsetenv(name);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForFile(marker), "existed");  // it ran, and the guard was ours, not its
    // An inherited descriptor would keep the lock held by the child after our Close.
    held.Close();
    ASSERT_EQ(kill(pid, 0), 0) << "the started program ended too early for the check";
    NamedGuard again;
    EXPECT_EQ(again.Create("product:Reboot"), Result::Created);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
