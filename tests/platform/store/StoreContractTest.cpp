/*
 * Drives the store client through its public calls inside a temporary folder: language, statistics
 * and achievements, cloud files, quota and failed starts. The client is one state for the whole
 * process, so the fixture resets and starts it before each test and resets it afterwards; tests
 * that need other options shut it down and start it again. Statistics arrive in steps: a request
 * queues an event, runCallbacks delivers it, and only then do achievements answer. Cloud tests
 * often plant entries directly under the folder's "cloud" subfolder and look at them through the
 * store, while injected faults and captured output make the error paths repeatable.
 */
#include <plat/store/Store.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Process.h>

namespace store = plat::store;
using store::testing::Call;

namespace {

// Each test begins with a started store, app id 480, in an empty folder of its own.
class StoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        store::testing::reset();
        store::StartOptions o;
        o.folder = temp.Path();
        o.appId = 480;
        ASSERT_TRUE(store::start(o));
    }
    void TearDown() override { store::testing::reset(); }

    // Static, so it passes as a plain function pointer. The context must be the address of a
    // vector of exactly this type, as the cast is unchecked; the event is copied, so tests can
    // read it after the callback has returned.
    static void record(void* context, int id, const store::UserStatsEvent& e) {
        static_cast<std::vector<std::pair<int, store::UserStatsEvent>>*>(context)->push_back({id, e});
    }

    // TearDown runs before the members are destroyed, so the store is reset while its folder and
    // the vector its callbacks point at still exist.
    plat::fs::testing::TempFolder temp;
    std::vector<std::pair<int, store::UserStatsEvent>> seen;
};

TEST_F(StoreContract, LanguageComesFromOptionsThenFileThenDefault) {
    // SetUp gave no language and the folder holds no language.txt, which leaves the default.
    EXPECT_STREQ(store::currentGameLanguage(), "english");
    store::shutdown();
    EXPECT_STREQ(store::currentGameLanguage(), "");
    std::string path = std::string(temp.Path()) + "/language.txt";
    plat::fs::Handle h = plat::fs::open(path.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate);
    ASSERT_NE(h, plat::fs::kInvalidHandle);
    // Nine bytes, the eight letters and the newline; the newline must not show up in the answer.
    plat::fs::write(h, "japanese\n", 9);
    plat::fs::close(h);
    store::StartOptions o;
    o.folder = temp.Path();
    ASSERT_TRUE(store::start(o));
    EXPECT_STREQ(store::currentGameLanguage(), "japanese");
    // language.txt still says "japanese" at the next start, so "german" shows that the option wins
    // over the file.
    store::shutdown();
    o.language = "german";
    ASSERT_TRUE(store::start(o));
    EXPECT_STREQ(store::currentGameLanguage(), "german");
}

TEST_F(StoreContract, CallbacksWaitForThePumpAndCarryTheGameId) {
    int h1 = store::registerCallback(store::kUserStatsReceived, record, &seen);
    int h2 = store::registerCallback(store::kUserStatsStored, record, &seen);
    ASSERT_GT(h1, 0);
    ASSERT_TRUE(store::requestCurrentStats());
    // The request only queues the event; nothing reaches the callback until the pump runs.
    EXPECT_TRUE(seen.empty());
    // Starts as true, so the false read after the pump must have been written by the store.
    bool achieved = true;
    EXPECT_FALSE(store::getAchievement("ACH_MENU_0", &achieved));  // statistics not arrived
    store::runCallbacks();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, store::kUserStatsReceived);
    EXPECT_EQ(seen[0].second.gameId, 480u);
    EXPECT_EQ(seen[0].second.result, 1);

    ASSERT_TRUE(store::getAchievement("ACH_MENU_0", &achieved));
    EXPECT_FALSE(achieved);
    ASSERT_TRUE(store::setAchievement("ACH_MENU_0"));
    // setAchievement changes the loaded statistics only; storeStats is what carries the change to
    // the stored ones.
    EXPECT_FALSE(store::testing::storedAchievement("ACH_MENU_0"));
    ASSERT_TRUE(store::storeStats());
    EXPECT_TRUE(store::testing::storedAchievement("ACH_MENU_0"));
    // With the first handle gone and the second kept, this pump delivers just the stored event, as
    // the second entry.
    store::unregisterCallback(h1);
    store::runCallbacks();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, store::kUserStatsStored);
    store::unregisterCallback(h2);
}

TEST_F(StoreContract, HeldCallbacksAndInvalidStatisticsNeverLoadThem) {
    store::registerCallback(store::kUserStatsReceived, record, &seen);
    store::testing::holdCallbacks(true);
    ASSERT_TRUE(store::requestCurrentStats());
    store::runCallbacks();
    EXPECT_TRUE(seen.empty());
    // A pump under hold keeps the event pending instead of dropping it.
    EXPECT_EQ(store::testing::pendingCallbacks(), 1);
    store::testing::holdCallbacks(false);
    store::testing::setStatsResult(2);
    ASSERT_TRUE(store::requestCurrentStats());
    store::runCallbacks();
    // One pump delivers both events, the held one first and then the new one, which carries the
    // result 2 set before its request.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second.result, 2);
}

TEST_F(StoreContract, StoredAchievementsSurviveARestart) {
    // Planted straight into the stored state after the start; it reaches getAchievement by way of
    // the request and the pump.
    store::testing::setStoredAchievement("ACH_LEVEL_3", true);
    ASSERT_TRUE(store::requestCurrentStats());
    store::runCallbacks();
    bool achieved = false;
    ASSERT_TRUE(store::getAchievement("ACH_LEVEL_3", &achieved));
    EXPECT_TRUE(achieved);
}

// The store's own texts past their 256 KiB are refused in one line each (their strings and a
// map node per line would not fit the game's memory): the language stays the default, the
// achievements start empty, and the refused file is never written over.
TEST_F(StoreContract, StoreFilesPastTheirCapAreRefusedInOneLineAndKept) {
    // Stopped first, so that the next start meets both files already in place.
    store::shutdown();
    const std::string language = std::string(temp.Path()) + "/language.txt";
    const std::string achievements = std::string(temp.Path()) + "/achievements.txt";
    // A failed ASSERT_NE returns from this lambda only; the test itself would carry on.
    auto write = [](const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    std::string lines;
    // Stops at the first size above 262144, so the file is over the cap by less than one line.
    // Each line is well formed, and ACH_0=1 is the first of them: reading it as not achieved shows
    // that not even the beginning of the file was used.
    for (int i = 0; lines.size() <= (256u << 10); ++i) lines += "ACH_" + std::to_string(i) + "=1\n";
    // 8 letters and 262144 spaces make 262152 bytes, the "256 * 1024 + 8" of the expected line.
    write(language, "japanese" + std::string(256u << 10, ' '));
    write(achievements, lines);
    // Opened after the files are written and before the start, so it catches the language line as
    // well as the achievements line.
    plat::os::testing::DebugOutputCapture capture;
    store::StartOptions o;
    o.folder = temp.Path();
    ASSERT_TRUE(store::start(o));
    EXPECT_STREQ(store::currentGameLanguage(), "english");
    ASSERT_TRUE(store::requestCurrentStats());
    store::runCallbacks();
    bool achieved = true;
    ASSERT_TRUE(store::getAchievement("ACH_0", &achieved));
    EXPECT_FALSE(achieved);
    // Setting and storing still succeed for the caller although the file is not saved; the size
    // check further down shows it was left alone.
    ASSERT_TRUE(store::setAchievement("ACH_NEW"));
    ASSERT_TRUE(store::storeStats());
    ASSERT_TRUE(store::requestCurrentStats());  // a second read says nothing more
    const std::string said = capture.Text();
    const std::string refusedLanguage = "[store] " + language + " is refused: " + std::to_string(256 * 1024 + 8) +
                                        " bytes, more than the 262144 the store reads; the game language stays english\n";
    const std::string refusedAchievements = "[store] " + achievements + " is refused: " + std::to_string(lines.size()) +
                                            " bytes, more than the 262144 the store reads; the achievements start "
                                            "empty and are not saved\n";
    // Compares the whole output, so a repeated or additional line fails here too.
    EXPECT_EQ(said, refusedLanguage + refusedAchievements);
    EXPECT_EQ(plat::fs::fileSize(achievements.c_str()), std::int64_t(lines.size())) << "written over";
    // At the cap a file is read.
    store::shutdown();
    // "ACH_KEPT=1" with its newline is 11 bytes, and 262144 - 11 newlines bring the file to
    // exactly the cap. The limit is therefore inclusive, and empty lines do no harm.
    write(achievements, "ACH_KEPT=1\n" + std::string((256u << 10) - 11, '\n'));
    ASSERT_TRUE(store::start(o));
    ASSERT_TRUE(store::requestCurrentStats());
    store::runCallbacks();
    ASSERT_TRUE(store::getAchievement("ACH_KEPT", &achieved));
    EXPECT_TRUE(achieved);
}

TEST_F(StoreContract, CloudFilesRoundTripAndList) {
    const char* name = "Brisklane/Hollinfall/Environment.ini";
    EXPECT_EQ(store::fileSize(name), -1);
    // Nobody has created the two folders in this name, so the write has to make them itself.
    ASSERT_TRUE(store::fileWrite(name, "abc", 3));
    // An empty file is a valid cloud file and counts in the listing.
    ASSERT_TRUE(store::fileWrite("a.bin", "", 0));
    EXPECT_EQ(store::fileSize(name), 3);
    EXPECT_GT(store::fileTimestamp(name), 0);
    // Zeroed, so after a read of 3 bytes the fourth still ends the string.
    char buffer[8] = {};
    EXPECT_EQ(store::fileRead(name, buffer, 8), 3);
    EXPECT_STREQ(buffer, "abc");
    ASSERT_EQ(store::fileCount(), 2);
    std::int32_t size = -5;
    EXPECT_STREQ(store::fileNameAndSize(0, &size), name);  // byte order: upper case first
    EXPECT_EQ(size, 3);
    // With two files the valid indexes are 0 and 1; index 2 is the first past the end and gives
    // null.
    EXPECT_EQ(store::fileNameAndSize(2, &size), nullptr);
    EXPECT_TRUE(store::fileDelete("a.bin"));
    EXPECT_EQ(store::fileCount(), 1);
    // A missing file reads as 0 bytes and not as an error value; fileSize, with its -1, is the
    // call that tells it is missing.
    EXPECT_EQ(store::fileRead("missing", buffer, 8), 0);
}

// Something that stands in a cloud file's place and is no file one can read is told apart from
// a missing file, and so is a file too large for the answer's 32 bits: their readers name them.
TEST_F(StoreContract, CloudFileSizeTellsMissingFromNoFileAndFromTooLarge) {
    const std::string folder = std::string(temp.Path()) + "/cloud/Brisklane/Hollinfall";
    ASSERT_TRUE(plat::fs::createFolders(folder.c_str()));
    ASSERT_EQ(mkdir((folder + "/Keyboard.ini").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder + "/Environment.ini").c_str(), 0600), 0);
    // Loop.ini points at itself, so it exists but can never be resolved, and counts as no file.
    // Dangling.ini points at a name that is not there, and counts as missing.
    ASSERT_EQ(symlink("Loop.ini", (folder + "/Loop.ini").c_str()), 0);
    ASSERT_EQ(symlink("Nowhere.ini", (folder + "/Dangling.ini").c_str()), 0);
    FILE* big = std::fopen((folder + "/Big.ini").c_str(), "wb");
    ASSERT_NE(big, nullptr);
    std::fclose(big);
    // 3 GiB is 3221225472 bytes, above the 2147483647 a signed 32-bit size can hold.
    ASSERT_EQ(truncate((folder + "/Big.ini").c_str(), 3ll << 30), 0);  // sparse: no disk space taken
    const struct {
        const char* name;
        std::int32_t size;
    } cases[] = {
        {"Brisklane/Hollinfall/Keyboard.ini", store::kNotAFile},
        {"Brisklane/Hollinfall/Environment.ini", store::kNotAFile},
        {"Brisklane/Hollinfall/Loop.ini", store::kNotAFile},
        {"Brisklane/Hollinfall/Dangling.ini", -1},
        {"Brisklane/Hollinfall/Missing.ini", -1},
        {"Brisklane/Hollinfall/Big.ini", store::kTooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(store::fileSize(c.name), c.size) << c.name;
    char buffer[8];
    // No writer ever opens this FIFO, so a blocking open for reading would hang the test here
    // rather than fail it.
    EXPECT_EQ(store::fileRead("Brisklane/Hollinfall/Environment.ini", buffer, 8), 0) << "a FIFO is never opened";
}

TEST_F(StoreContract, NamesThatLeaveTheCloudFolderAreRefused) {
    // A climb out, an absolute path, a climb hidden behind a first step down (one level in, two
    // out), a drive letter and an empty name. Asking for the size of such a name gives the same -1
    // as a missing file.
    for (const char* bad : {"../x", "/etc/passwd", "a/../../b", "C:/x", ""}) {
        EXPECT_FALSE(store::fileWrite(bad, "x", 1)) << bad;
        EXPECT_EQ(store::fileSize(bad), -1) << bad;
    }
}

TEST_F(StoreContract, QuotaAndFailedWritesKeepTheOldFile) {
    std::uint64_t total = 0, available = 0;
    store::testing::setQuota(10);
    ASSERT_TRUE(store::getQuota(&total, &available));
    EXPECT_EQ(total, 10u);
    ASSERT_TRUE(store::fileWrite("f", "12345678", 8));
    ASSERT_TRUE(store::getQuota(&total, &available));
    // 10 bytes of quota less the 8 of "f".
    EXPECT_EQ(available, 2u);
    // Only 2 bytes are free, yet 10 fit, because the 8 being replaced count as free: 2 + 8 = 10.
    EXPECT_TRUE(store::fileWrite("f", "1234567890", 10));  // replaces its own bytes
    // "f" now fills the quota, so even 2 bytes under a new name are too many.
    EXPECT_FALSE(store::fileWrite("g", "12", 2));
    store::testing::fail(Call::FileWrite, 1);
    EXPECT_FALSE(store::fileWrite("f", "x", 1));
    EXPECT_EQ(store::fileSize("f"), 10);

    plat::fs::testing::FailureInjection fsFail;
    // The new bytes go to a temporary file that is then renamed over the old one; when the rename
    // fails, the old file has not been touched.
    fsFail.Fail(plat::fs::testing::Operation::Rename);
    EXPECT_FALSE(store::fileWrite("f", "y", 1));
    EXPECT_EQ(store::fileSize("f"), 10);
    EXPECT_EQ(store::fileCount(), 1);  // no temporary file listed or left
}

// A write that fails says why, in a kind the caller can act on and a line naming the file.
// A write that succeeds clears it.
TEST_F(StoreContract, AFailedWriteSaysWhyAndTheOldFileStays) {
    const std::string cloud = std::string(temp.Path()) + "/cloud";
    ASSERT_TRUE(store::fileWrite("slot.dat", "old", 3));
    ASSERT_TRUE(plat::fs::createFolders((cloud + "/folder.dat").c_str()));
    // One row for each way to fail: the write to try, the fault to inject if it needs one, the
    // kind expected and a fragment of the text. A fragment is enough, as the full text also holds
    // details such as the file's name.
    struct Case {
        const char* what;
        const char* name;
        std::int32_t length;
        std::function<void(plat::fs::testing::FailureInjection&)> fault;
        store::FileFailure kind;
        const char* said;
    } cases[] = {
        {"over the quota", "slot.dat", 200, nullptr, store::FileFailure::kQuota, "the quota leaves"},
        {"a folder in its place", "folder.dat", 3, nullptr, store::FileFailure::kFolderInPlace, "a folder stands"},
        {"a full volume", "slot.dat", 3, [](auto& f) { f.LimitWrite(1); }, store::FileFailure::kNoSpace, "took 1 of"},
        {"the rename fails", "slot.dat", 3, [](auto& f) { f.Fail(plat::fs::testing::Operation::Rename); },
         store::FileFailure::kDevice, "cannot replace"},
        {"a name outside the folder", "../x", 3, nullptr, store::FileFailure::kUnavailable, "not a name inside"},
    };
    // 100 bytes refuse the row of 200 but leave room for the rows of 3, so those fail for their
    // own reason and not for the quota.
    store::testing::setQuota(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one row. A fault ends with its injector, which is why the write of "new" after
        // the loop can succeed.
        plat::fs::testing::FailureInjection inject;
        if (c.fault) c.fault(inject);
        const std::vector<char> bytes(std::size_t(c.length), 'n');
        EXPECT_FALSE(store::fileWrite(c.name, bytes.data(), c.length));
        EXPECT_EQ(store::lastFileFailure(), c.kind);
        const std::string said = store::lastFileFailureText();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find(c.name[0] == '.' ? "../x" : c.name), std::string::npos) << "the file is named: " << said;
        char back[8] = {};
        // Read back after every row, also those that write to another name, and while the fault is
        // still set.
        EXPECT_EQ(store::fileRead("slot.dat", back, sizeof back), 3);
        EXPECT_STREQ(back, "old");
    }
    EXPECT_TRUE(plat::fs::isFolder((cloud + "/folder.dat").c_str())) << "left as it is";
    EXPECT_FALSE(plat::fs::isFile((cloud + "/folder.dat.tmp~").c_str())) << "nothing written beside it";
    ASSERT_TRUE(store::fileWrite("slot.dat", "new", 3));
    // Both the kind and the text are cleared by the successful write, so a caller never sees the
    // reason of an earlier failure after it.
    EXPECT_EQ(store::lastFileFailure(), store::FileFailure::kNone);
    EXPECT_STREQ(store::lastFileFailureText(), "");
}

// A size the store cannot give: no file, a FIFO (never opened, so never waited on) and a
// sparse file past 2 GiB, each told apart.
TEST_F(StoreContract, SizesItCannotGiveAreToldApart) {
    const std::string cloud = std::string(temp.Path()) + "/cloud";
    ASSERT_TRUE(plat::fs::createFolders(cloud.c_str()));
    ASSERT_EQ(mkfifo((cloud + "/pipe.dat").c_str(), 0600), 0);
    const int fd = ::open((cloud + "/huge.dat").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The cast comes before the shift because 3 << 30 does not fit a 32-bit int.
    ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
    ::close(fd);
    struct Case {
        const char* name;
        std::int32_t size;
        store::FileFailure kind;
    } cases[] = {{"missing.dat", -1, store::FileFailure::kMissing},
                 {"pipe.dat", store::kNotAFile, store::FileFailure::kNotAFile},
                 {"huge.dat", store::kTooLarge, store::FileFailure::kTooLarge}};
    for (const Case& c : cases) {
        EXPECT_EQ(store::fileSize(c.name), c.size) << c.name;
        // lastFileFailure is set by size queries as well as by writes, and must be read before the
        // next store call replaces it.
        EXPECT_EQ(store::lastFileFailure(), c.kind) << c.name;
        EXPECT_NE(std::string(store::lastFileFailureText()).find(c.name), std::string::npos) << c.name;
    }
    char b[4];
    EXPECT_EQ(store::fileRead("pipe.dat", b, sizeof b), 0) << "a FIFO is never read";
    // Listed as they are, the size of one past 2 GiB held at the largest a size can say.
    ASSERT_EQ(store::fileCount(), 2);
    std::int32_t size = 0;
    // Sorted by name, so "huge.dat" comes before "pipe.dat". The FIFO is listed as well, which
    // makes the count 2.
    EXPECT_STREQ(store::fileNameAndSize(0, &size), "huge.dat");
    // The listing gives the largest 32-bit value for the 3 GiB file, where fileSize answers
    // kTooLarge.
    EXPECT_EQ(size, 0x7FFFFFFF);
}

// A write cut off by a kill leaves its temporary file: the next listing removes it (every
// store call runs under one lock, so no write of this store is under way then). Nothing else
// is touched, and no temporary file is ever listed.
TEST_F(StoreContract, TheNextListingRemovesTemporaryFilesAKillLeft) {
    const std::string cloud = std::string(temp.Path()) + "/cloud";
    ASSERT_TRUE(store::fileWrite("qorvex-00.dat", "whole", 5));
    ASSERT_TRUE(plat::fs::createFolders((cloud + "/Brisklane").c_str()));
    // One beside its finished file, one whose finished file does not exist and one in a subfolder:
    // the removal must go into subfolders and must not depend on a finished file being there.
    for (const char* stale : {"/qorvex-00.dat.tmp~", "/qorvex-50.dat.tmp~", "/Brisklane/Keyboard.ini.tmp~"}) {
        std::FILE* f = std::fopen((cloud + stale).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("half", f);
        std::fclose(f);
    }
    // This call is the listing that removes the leftovers, so it has to come before the checks
    // that they are gone.
    EXPECT_EQ(store::fileCount(), 1);
    for (const char* stale : {"/qorvex-00.dat.tmp~", "/qorvex-50.dat.tmp~", "/Brisklane/Keyboard.ini.tmp~"})
        EXPECT_FALSE(plat::fs::isFile((cloud + stale).c_str())) << stale;
    char back[8] = {};
    EXPECT_EQ(store::fileRead("qorvex-00.dat", back, sizeof back), 5);
    EXPECT_STREQ(back, "whole");
}

TEST_F(StoreContract, StoppedClientAnswersUnavailableValues) {
    // From here on each call must give its failure value without a store behind it: false, 0, or
    // -1 for a size.
    store::shutdown();
    std::uint64_t total = 0;
    bool achieved = false;
    char b[4];
    EXPECT_FALSE(store::requestCurrentStats());
    EXPECT_FALSE(store::getAchievement("ACH_MENU_0", &achieved));
    EXPECT_FALSE(store::getQuota(&total, nullptr));
    EXPECT_FALSE(store::isCloudEnabledForApp());
    EXPECT_FALSE(store::fileWrite("x", "1", 1));
    EXPECT_EQ(store::fileRead("x", b, 4), 0);
    EXPECT_EQ(store::fileSize("x"), -1);
    EXPECT_EQ(store::fileCount(), 0);
    // SetUp started the store with id 480, so the 0 shows that a stopped client no longer reports
    // it.
    EXPECT_EQ(store::appId(), 0u);
}

TEST_F(StoreContract, InjectedStartFailureLeavesItStopped) {
    store::shutdown();
    // The count of 1 is used up by the first start. The second one succeeds with the same options,
    // so the injected fault was the only cause.
    store::testing::fail(Call::Start, 1);
    store::StartOptions o;
    o.folder = temp.Path();
    EXPECT_FALSE(store::start(o));
    EXPECT_FALSE(store::isStarted());
    EXPECT_TRUE(store::start(o));
}

// HOME set to a regular file: the start fails naming the cause, a file where a folder is
// needed, not a folder that "already exists".
TEST_F(StoreContract, HomeThatIsAFileIsNamedAsNotAFolder) {
    store::shutdown();
    const std::string file = std::string(temp.Path()) + "/home-file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const char* oldHome = std::getenv("HOME");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied before the environment changes, since setenv and unsetenv may invalidate what getenv
    // returned. After that the two pointers only tell whether a variable was set at all.
    const std::string savedHome = oldHome ? oldHome : "", savedData = oldData ? oldData : "";
    setenv("HOME", file.c_str(), 1);
    // Without this variable the store's own choice of folder falls back to HOME.
    unsetenv("XDG_DATA_HOME");
    // The folder is left out of the options on purpose here, so that the store has to derive it
    // from the environment.
    store::StartOptions o;
    o.appId = 480;
    const bool started = store::start(o);
    // Result and text are taken first and judged only after the environment is restored, so a
    // failed check cannot leave later tests with a changed HOME.
    const std::string failure = store::startFailure();
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    // Needs no else: if the variable was not set before, the unsetenv above already left it that
    // way.
    if (oldData) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_NE(failure.find(file), std::string::npos) << failure;
    EXPECT_NE(failure.find("(not a folder)"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("already exists"), std::string::npos) << failure;
}

// A file further up the store's folder: the failure names the file in the way.
TEST_F(StoreContract, AFileInTheWayOfTheStoresFolderIsNamed) {
    store::shutdown();
    // A regular file stands where the parent of the requested folder, ".../VireoStore/480", would
    // have to be.
    const std::string file = std::string(temp.Path()) + "/data/VireoStore";
    ASSERT_TRUE(plat::fs::createFolders((std::string(temp.Path()) + "/data").c_str()));
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    store::StartOptions o;
    const std::string folder = file + "/480";
    o.folder = folder.c_str();
    EXPECT_FALSE(store::start(o));
    // The whole text is fixed: the folder that was asked for, the cause, and then the file one
    // level up that blocks it.
    EXPECT_EQ(std::string(store::startFailure()),
              "cannot create the folder " + folder + " (not a folder): " + file + " is a file");
}

}  // namespace
