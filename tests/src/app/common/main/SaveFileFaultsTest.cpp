// Slot files that cannot be saves, and slot writes that fail, in the save folder and in the
// store's cloud files (where the game keeps them): an unusable file is listed as damaged and
// named once, never read whole and never waited on; a failed write names its slot and why,
// keeps the cause for the player's notice and leaves the old slot whole. Writes that meet a
// read-only folder or a file-size limit run in a child process (as a user for whom file
// permissions hold: nobody when the tests run as root).
#include <app/common/main/SaveFiles.h>

#include <app/common/db/menu/DatabaseSave.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Solution/StoreClient.h>
#include <gtest/gtest.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Process.h>
#include <plat/store/Store.h>

#include "SaveTestFiles.h"

namespace {

using namespace vireo::main;
namespace fst = plat::fs::testing;
namespace Sol = Varn::Kiva::Engine::Solution;

constexpr std::int32_t kImageSize = 96;
constexpr uid_t kNobody = 65534;

// The slot files of one place: the user folder's save folder, or the store's cloud files.
class SaveFileFaultsTest : public ::testing::TestWithParam<bool> {
public:
    void SetUp() override {
        setSaveImageSize(kImageSize);
        vireo::db::setCurrentSaveSlot(-1);
        vireo::db::setLastSaveSlot(-1);
        plat::store::testing::reset();
        if (cloud()) {
            const std::string store = std::string(temp_.Path()) + "/store";
            ASSERT_TRUE(holder_.getClient()->start(1049, store.c_str()));
            folder_ = store + "/cloud";
        } else {
            folder_ = std::string(temp_.Path()) + "/Brisklane/Hollinfall";
        }
        ASSERT_TRUE(plat::fs::createFolders(folder_.c_str()));
        ASSERT_EQ(isCloudSaveActive(), cloud());
    }
    void TearDown() override {
        chmod(folder_.c_str(), 0755);
        holder_.getClient()->shutdown();
        plat::store::testing::reset();
    }
    bool cloud() const { return GetParam(); }
    std::string slotPath(int slot) const {
        char name[32];
        std::snprintf(name, sizeof name, "/qorvex-%02d.dat", slot);
        return folder_ + name;
    }
    // A whole slot of this build's length (its contents are no save: only the length counts).
    static std::vector<std::uint8_t> wholeSlot() { return std::vector<std::uint8_t>(kSaveHeaderSize + kImageSize, 7); }

    fst::TempFolder temp_;
    fst::UserFolderOverride user_{nullptr, temp_.Path()};
    Sol::SolutionHolder holder_;
    std::string folder_;
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every kind of file that cannot be a save: shown damaged from the listing on, named once
// however often the screen loads and lets go of its header, refused by a load. The FIFO is
// never opened (a read would wait for a writer for ever) and the 3 GB file never read.
TEST_P(SaveFileFaultsTest, UnusableSlotFilesAreListedDamagedAndNamedOnce) {
    struct Case {
        int slot;
        const char* what;
        std::function<void(const std::string&)> make;
        const char* named;
    } cases[] = {
        {0, "0 bytes", [](const std::string& p) { writeAll(p, {}); }, "cut short"},
        {1, "1 byte", [](const std::string& p) { writeAll(p, {13}); }, "cut short"},
        {2, "527 bytes", [](const std::string& p) { writeAll(p, std::vector<std::uint8_t>(527, 13)); }, "cut short"},
        {3, "a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a file"},
        {4, "a sparse 3 GB file",
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
             ::close(fd);
         },
         "larger than any save"},
        {5, "a whole save with 30 MB after it",
         [](const std::string& p) {
             std::vector<std::uint8_t> bytes = wholeSlot();
             bytes.resize(bytes.size() + (30u << 20), 0);
             writeAll(p, bytes);
         },
         "larger than any save"},
    };
    for (const Case& c : cases) c.make(slotPath(c.slot));

    plat::os::testing::DebugOutputCapture capture;
    SaveSlotList list;
    ASSERT_TRUE(list.build(false, 0));
    ASSERT_EQ(list.getCount(), 6);
    std::vector<std::uint8_t> image(kImageSize * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSlotEntry* e = list.getEntry(list.findPosition(c.slot));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->damaged) << "listed as damaged";
        // The screen keeps headers near its cursor and lets go of the others, again and again.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(list.loadHeader(e));
            list.releaseHeader(e);
        }
        EXPECT_EQ(list.readSlot(e, image.data(), std::int32_t(image.size())), -1);
        char line[96];
        std::snprintf(line, sizeof line, "[SaveFile] slot %d (qorvex-%02d.dat) is damaged: ", c.slot, c.slot);
        EXPECT_EQ(count(capture.Text(), line), 1u) << capture.Text();
        const std::size_t at = capture.Text().find(line);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(capture.Text().find(c.named, at), std::string::npos) << capture.Text();
    }
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), -1) << "no refused slot becomes current";
}

// A write cut off by a kill leaves the slot's temporary file ("<slot>.tmp" in the save folder,
// "<slot>.tmp~" in the store's): listing the slots removes it, and the slot it stood beside
// stays as it was.
TEST_P(SaveFileFaultsTest, TheListingRemovesTheTemporaryFileAKillLeft) {
    writeAll(slotPath(0), wholeSlot());
    const std::string stale = slotPath(0) + (cloud() ? ".tmp~" : ".tmp");
    writeAll(stale, std::vector<std::uint8_t>(200, 0xEE));
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_FALSE(plat::fs::isFile(stale.c_str()));
    EXPECT_EQ(readAll(slotPath(0)), wholeSlot());
}

struct ChildWrite {
    bool ran = false;
    bool saved = false;
    SaveWriteFailure failure;
    std::string said;
};

// Writes slot 0 in a child process with the rights of nobody (when root) and, when given, a
// file-size limit with SIGXFSZ ignored, so that the write sees what a user's would. Its
// output and outcome come back through a pipe; the wait is bounded.
ChildWrite writeInChild(bool dropRights, rlim_t sizeLimit) {
    ChildWrite result;
    int out[2];
    if (pipe(out) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (dropRights && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        if (sizeLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{sizeLimit, sizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        std::string text;
        bool saved;
        {
            plat::os::testing::DebugOutputCapture capture;
            const std::vector<std::uint8_t> image(kImageSize, 0x5A);
            std::uint8_t header[kSaveHeaderSize] = {13};
            saved = writeSlotFile(0, header, image.data(), kImageSize, nullptr);
            text = capture.Text();
        }
        const SaveWriteFailure f = lastSaveWriteFailure();
        char head[64];
        std::snprintf(head, sizeof head, "%d %d %d\n", saved ? 1 : 0, int(f.slot), int(f.cause));
        text = head + text;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(out[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(124);
            done += std::size_t(n);
        }
        _exit(0);
    }
    close(out[1]);
    if (pid < 0) return close(out[0]), result;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) break;
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    close(out[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    int saved = 0, slot = -1, cause = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%d %d %d", &saved, &slot, &cause) != 3)
        return result;
    result.ran = true;
    result.saved = saved != 0;
    result.failure = SaveWriteFailure{slot, SaveWriteCause(cause)};
    result.said = text.substr(text.find('\n') + 1);
    return result;
}

// Each failed write names slot 0, its file and why in one line, keeps the cause the player is
// told of, and leaves the old slot whole with no temporary file beside it.
TEST_P(SaveFileFaultsTest, AFailedWriteNamesTheSlotAndWhyAndTheOldSlotStaysWhole) {
    struct Case {
        const char* what;
        std::function<void(SaveFileFaultsTest&)> before;
        bool dropRights;
        rlim_t sizeLimit;
        SaveWriteCause cause;
        const char* said;
        bool storeOnly;
    } cases[] = {
        {"a read-only folder",
         [](SaveFileFaultsTest& t) {
             // The old slot belongs to the user the child writes as, in a folder it may enter.
             for (std::string at = t.folder_; at.size() > std::strlen(t.temp_.Path()); at = at.substr(0, at.rfind('/')))
                 ASSERT_EQ(chmod(at.c_str(), 0755), 0) << at;
             ASSERT_EQ(chmod(t.temp_.Path(), 0755), 0);
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(t.slotPath(0).c_str(), kNobody, kNobody), 0);
             }
             ASSERT_EQ(chmod(t.folder_.c_str(), 0555), 0);
         },
         true, 0, SaveWriteCause::kDenied, "cannot be written", false},
        {"a full disk (the file-size limit)", nullptr, false, 300, SaveWriteCause::kNoSpace, "no space", false},
        {"the store's quota",
         [](SaveFileFaultsTest&) { plat::store::testing::setQuota(kSaveHeaderSize + kImageSize - 1); }, false, 0,
         SaveWriteCause::kNoSpace, "the quota leaves", true},
    };
    for (const Case& c : cases) {
        if (c.storeOnly && !cloud()) continue;
        SCOPED_TRACE(c.what);
        writeAll(slotPath(0), wholeSlot());
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(c.before(*this));
        }
        const ChildWrite w = writeInChild(c.dropRights, c.sizeLimit);
        chmod(folder_.c_str(), 0755);
        plat::store::testing::setQuota(100u << 20);
        ASSERT_TRUE(w.ran) << "the child did not report";
        EXPECT_FALSE(w.saved);
        EXPECT_EQ(w.failure.slot, 0);
        EXPECT_EQ(int(w.failure.cause), int(c.cause));
        EXPECT_EQ(count(w.said, "[SaveFile] cannot save slot 0 ("), 1u) << w.said;
        EXPECT_NE(w.said.find("qorvex-00.dat"), std::string::npos) << w.said;
        EXPECT_NE(w.said.find(c.said), std::string::npos) << w.said;
        EXPECT_NE(w.said.find("the slot keeps its previous save"), std::string::npos) << w.said;
        EXPECT_EQ(readAll(slotPath(0)), wholeSlot()) << "the old slot is whole";
        EXPECT_FALSE(plat::fs::isFile((slotPath(0) + ".tmp").c_str()));
        EXPECT_FALSE(plat::fs::isFile((slotPath(0) + ".tmp~").c_str()));
    }
}

// A folder where the slot's file goes: nothing is written beside it, and it is left as it is.
TEST_P(SaveFileFaultsTest, AFolderInTheSlotsPlaceIsNamedAndLeftAlone) {
    ASSERT_TRUE(plat::fs::createFolders(slotPath(0).c_str()));
    plat::os::testing::DebugOutputCapture capture;
    const std::vector<std::uint8_t> image(kImageSize, 0x5A);
    std::uint8_t header[kSaveHeaderSize] = {13};
    EXPECT_FALSE(writeSlotFile(0, header, image.data(), kImageSize, nullptr));
    EXPECT_EQ(lastSaveWriteFailure().slot, 0);
    EXPECT_EQ(int(lastSaveWriteFailure().cause), int(SaveWriteCause::kFolderInPlace));
    EXPECT_NE(capture.Text().find("[SaveFile] cannot save slot 0 ("), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("a folder stands where"), std::string::npos) << capture.Text();
    EXPECT_TRUE(plat::fs::isFolder(slotPath(0).c_str()));
    EXPECT_FALSE(plat::fs::isFile((slotPath(0) + ".tmp").c_str()));
    EXPECT_FALSE(plat::fs::isFile((slotPath(0) + ".tmp~").c_str()));
    // A write that then succeeds clears the failure.
    ASSERT_TRUE(writeSlotFile(1, header, image.data(), kImageSize, nullptr));
    EXPECT_EQ(lastSaveWriteFailure().slot, -1);
}

INSTANTIATE_TEST_SUITE_P(Places, SaveFileFaultsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StoreCloudFiles" : "SaveFolder");
                         });

}  // namespace
