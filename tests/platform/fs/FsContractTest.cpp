// Contract of the fs module: every backend of plat::fs must pass these.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Path.h>
#include <plat/fs/Testing.h>

using namespace plat::fs;
namespace fs = plat::fs;
using plat::fs::testing::FailureInjection;
using plat::fs::testing::Operation;
using plat::fs::testing::ScopedDriveMap;
using plat::fs::testing::TempFolder;
using plat::fs::testing::UserFolderOverride;

namespace {

// gtest builds a new fixture object for each test, so temp_ is made before a test body runs and
// destroyed after it. Tests can therefore reuse short names such as "a" or "file" without meeting
// each other's leftovers.
class FsTest : public ::testing::Test {
protected:
    std::string At(const std::string& name) const { return std::string(temp_.Path()) + "/" + name; }

    // Goes through the standard library rather than plat::fs, so the input of a test does not
    // depend on the code being tested. The stream is a temporary: it is flushed and closed at the
    // end of the statement, before the caller opens the file.
    void WriteText(const std::string& name, const std::string& text) {
        std::ofstream(At(name), std::ios::binary) << text;
    }

    // Takes the length from fs::size and expects one read to deliver all of it. The checks are
    // EXPECT and not ASSERT because a gtest ASSERT can only be used in a function that returns
    // void.
    std::string ReadAll(const std::string& path) {
        Handle h = fs::open(path.c_str(), kOpenRead);
        EXPECT_NE(kInvalidHandle, h);
        std::string text(std::size_t(fs::size(h)), '\0');
        EXPECT_EQ(std::int64_t(text.size()), fs::read(h, text.data(), std::int64_t(text.size())));
        fs::close(h);
        return text;
    }

    TempFolder temp_;
};

}  // namespace

TEST_F(FsTest, OffsetsBeyondFourGigabytesRoundTrip) {
    const std::string path = At("big.bin");
    Handle h = fs::open(path.c_str(), kOpenRead | kOpenWrite | kOpenCreate);
    ASSERT_NE(kInvalidHandle, h);
    // 5 * 2^30 + 123 is 5368709243. Cut to 32 bits it would become 1073741947, so a backend that
    // narrows offsets anywhere gives a wrong position or size in the checks below.
    const std::int64_t far = (std::int64_t(5) << 30) + 123;  // sparse: no disk is used
    ASSERT_EQ(far, fs::seek(h, far, Whence::Begin));
    ASSERT_EQ(4, fs::write(h, "tail", 4));
    EXPECT_EQ(far + 4, fs::size(h));
    EXPECT_EQ(far + 4, fileSize(path.c_str()));
    // The size is far + 4, so four bytes back from the end is the start of "tail".
    EXPECT_EQ(far, fs::seek(h, -4, Whence::End));
    char buffer[8] = {};
    // Eight bytes are asked for and four remain: a short read is a success that returns the count.
    // The zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(4, fs::read(h, buffer, sizeof buffer));
    EXPECT_STREQ("tail", buffer);
    // At the end of the file a read returns 0, which keeps it apart from the -1 of a failure.
    EXPECT_EQ(0, fs::read(h, buffer, sizeof buffer));
    // The reads left the position at far + 4, so five back is far - 1, the last byte of the
    // unwritten gap. It must read as zero, and since buffer[0] still held 't', the zero can only
    // come from the read.
    EXPECT_EQ(far - 1, fs::seek(h, -5, Whence::Current));
    EXPECT_EQ(1, fs::read(h, buffer, 1));
    EXPECT_EQ(0, buffer[0]);
    EXPECT_TRUE(fs::close(h));
}

TEST_F(FsTest, OpenFlagsDecideCreationAndTruncation) {
    const std::string path = At("f.txt");
    // Without the create flag a missing file is an error, and the open does not make it.
    EXPECT_EQ(kInvalidHandle, fs::open(path.c_str(), kOpenRead));
    EXPECT_EQ(Error::NotFound, lastError());

    Handle h = fs::open(path.c_str(), kOpenWrite | kOpenCreate);
    ASSERT_NE(kInvalidHandle, h);
    EXPECT_EQ(6, fs::write(h, "abcdef", 6));
    fs::close(h);

    h = fs::open(path.c_str(), kOpenWrite | kOpenCreate);  // kept: no truncation asked
    EXPECT_EQ(2, fs::write(h, "XY", 2));
    fs::close(h);
    // The second open started at position 0 and kept the contents, so "XY" replaced only "ab" of
    // "abcdef".
    EXPECT_EQ("XYcdef", ReadAll(path));

    h = fs::open(path.c_str(), kOpenWrite | kOpenCreate | kOpenTruncate);
    EXPECT_EQ(0, fs::size(h));
    fs::close(h);

    h = fs::open(path.c_str(), kOpenRead);
    // The access asked for at open binds the handle: a write through a read-only one returns -1,
    // not 0.
    EXPECT_EQ(-1, fs::write(h, "x", 1));
    fs::close(h);
}

// POSIX lets a plain read-only open succeed on a directory, so a backend has to check what it
// opened. The size query must fail too, instead of giving the directory's own size.
TEST_F(FsTest, FolderNeverOpensAsFile) {
    EXPECT_EQ(kInvalidHandle, fs::open(temp_.Path(), kOpenRead));
    EXPECT_EQ(Error::Denied, lastError());
    EXPECT_FALSE(isFile(temp_.Path()));
    EXPECT_TRUE(isFolder(temp_.Path()));
    EXPECT_EQ(-1, fileSize(temp_.Path()));
}

// A FIFO where a file is wanted is refused at once, for reading and for writing, with no
// writer or reader on its other end (a blocking open would wait for one for ever).
TEST_F(FsTest, AFifoNeverOpensAsFileAndNeverBlocks) {
    const std::string fifo = At("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The casts give the list a single element type, which the deduction of the loop's initializer
    // list needs.
    for (std::uint32_t flags : {std::uint32_t(kOpenRead), std::uint32_t(kOpenWrite), std::uint32_t(kOpenRead | kOpenWrite)}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(kInvalidHandle, fs::open(fifo.c_str(), flags));
        // Read-only opens it and finds no file; a writer finds no reader (ENXIO) first.
        if (flags == kOpenRead) {
            EXPECT_EQ(Error::Denied, lastError());
        }
    }
    // isFile means a regular file, not merely something that exists and is no folder.
    EXPECT_FALSE(isFile(fifo.c_str()));
}

// Failure is -1 from the calls that return counts or positions, and false from close.
TEST_F(FsTest, BadHandlesAndArgumentsFail) {
    char buffer[4];
    EXPECT_EQ(-1, fs::read(kInvalidHandle, buffer, 4));
    EXPECT_EQ(Error::BadHandle, lastError());
    EXPECT_EQ(-1, fs::write(kInvalidHandle, buffer, 4));
    EXPECT_EQ(-1, fs::seek(kInvalidHandle, 0, Whence::Begin));
    EXPECT_EQ(-1, fs::size(kInvalidHandle));
    EXPECT_FALSE(fs::close(kInvalidHandle));
    WriteText("a", "abc");
    Handle h = fs::open(At("a").c_str(), kOpenRead);
    EXPECT_EQ(-1, fs::seek(h, -1, Whence::Begin));
    EXPECT_EQ(0, fs::seek(h, 0, Whence::Current));  // a refused seek leaves the position
    // A negative count is refused as an argument. It must not reach the system call, where it
    // would turn into a huge unsigned size.
    EXPECT_EQ(-1, fs::read(h, buffer, -1));
    fs::close(h);
}

TEST_F(FsTest, RemoveDeletesFilesOnly) {
    WriteText("gone", "x");
    EXPECT_TRUE(fs::remove(At("gone").c_str()));
    EXPECT_FALSE(isFile(At("gone").c_str()));
    EXPECT_FALSE(fs::remove(At("gone").c_str()));
    EXPECT_EQ(Error::NotFound, lastError());
    ASSERT_EQ(CreateResult::Created, createFolder(At("dir").c_str()));
    // The folder is empty, so the C library's remove would delete it. This one must leave folders
    // alone whatever they contain.
    EXPECT_FALSE(fs::remove(At("dir").c_str()));
    EXPECT_TRUE(isFolder(At("dir").c_str()));
}

TEST_F(FsTest, FlushFolderSyncsFoldersOnly) {
    WriteText("file", "x");
    EXPECT_TRUE(flushFolder(temp_.Path()));
    EXPECT_FALSE(flushFolder(At("missing").c_str()));
    EXPECT_EQ(Error::NotFound, lastError());
    // A file in the folder's place gives NotFound here, whereas createFolder answers NotAFolder
    // for the same situation.
    EXPECT_FALSE(flushFolder(At("file").c_str()));
    EXPECT_EQ(Error::NotFound, lastError());  // a file is no folder
}

TEST_F(FsTest, ListFolderVisitsSortedEntriesWithSizes) {
    WriteText("b.bin", "12345");
    WriteText("a.txt", "");
    ASSERT_EQ(CreateResult::Created, createFolder(At("c").c_str()));
    // Collects what the visitor is shown. The default stopAfter of 100 is far above the three
    // entries made here, so the visitor runs to the end unless a test lowers it.
    struct Seen {
        std::vector<std::string> names;
        std::vector<bool> folders;
        std::vector<std::uint64_t> sizes;
        std::size_t stopAfter = 100;
    };
    // The lambda captures nothing, so it can be passed as a plain function pointer; its state
    // travels through the void pointer.
    auto visit = [](const FolderEntry& e, void* c) {
        auto* seen = static_cast<Seen*>(c);
        seen->names.push_back(e.name);
        seen->folders.push_back(e.isFolder);
        seen->sizes.push_back(e.size);
        EXPECT_GT(e.lastWriteTime, 0);
        // Returning false ends the listing. With stopAfter at 1 the first entry makes the size 1,
        // and 1 < 1 is false, so the listing stops there.
        return seen->names.size() < seen->stopAfter;
    };
    Seen all;
    EXPECT_EQ(3, listFolder(temp_.Path(), visit, &all));
    // b.bin was written before a.txt, so this order has to come from sorting and not from
    // creation.
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.bin", "c"}), all.names);
    EXPECT_EQ((std::vector<bool>{false, false, true}), all.folders);
    // A folder reports size 0, not the size of its directory record.
    EXPECT_EQ((std::vector<std::uint64_t>{0, 5, 0}), all.sizes);

    Seen first;
    first.stopAfter = 1;
    // The entry on which the visitor stopped still counts.
    EXPECT_EQ(1, listFolder(temp_.Path(), visit, &first));
    EXPECT_EQ(-1, listFolder(At("missing").c_str(), visit, &first));
    EXPECT_EQ(Error::NotFound, lastError());
    // An empty folder gives 0, distinct from the -1 of a missing one. With no entry to show, a
    // null visitor is accepted.
    EXPECT_EQ(0, listFolder(At("c").c_str(), nullptr, nullptr));
}

TEST_F(FsTest, CreateFolderReportsWhatHappened) {
    EXPECT_EQ(CreateResult::Created, createFolder(At("x").c_str()));
    EXPECT_EQ(CreateResult::AlreadyExisted, createFolder(At("x").c_str()));
    // createFolder makes one level only; a missing parent is an error. createFolders below makes
    // the whole chain.
    EXPECT_EQ(CreateResult::Failed, createFolder(At("no/parent").c_str()));
    EXPECT_EQ(Error::NotFound, lastError());
    WriteText("file", "x");
    // A file in the way is named as such, not as a folder that already exists.
    EXPECT_EQ(CreateResult::Failed, createFolder(At("file").c_str()));
    EXPECT_EQ(Error::NotAFolder, lastError());
    EXPECT_STREQ("not a folder", errorName(lastError()));

    // The trailing slash must not count as another, empty level.
    EXPECT_TRUE(createFolders(At("p/q/r/").c_str()));
    EXPECT_TRUE(isFolder(At("p/q/r").c_str()));
    // Folders that already exist are a success here, unlike the separate AlreadyExisted answer of
    // createFolder.
    EXPECT_TRUE(createFolders(At("p/q").c_str()));
    EXPECT_FALSE(createFolders(At("file/sub").c_str()));
    EXPECT_EQ(Error::NotAFolder, lastError());
}

TEST_F(FsTest, LastWriteTimeAndFreeSpaceComeFromTheVolume) {
    WriteText("t", "x");
    // utimensat takes the access time first and the modification time second. The two differ so
    // that returning the wrong one is noticed.
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, At("t").c_str(), times, 0));
    EXPECT_EQ(1234567890, lastWriteTime(At("t").c_str()));
    EXPECT_EQ(-1, lastWriteTime(At("none").c_str()));
    EXPECT_GT(freeSpace(temp_.Path()), 0);
    EXPECT_EQ(-1, freeSpace(At("none").c_str()));
}

TEST_F(FsTest, UserFoldersFollowXdgAndTheOverride) {
    char out[kMaxPath];
    setenv("HOME", temp_.Path(), 1);
    // These are cleared so that the environment the tests were started from cannot decide the
    // answers.
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", At("cfg").c_str(), 1);
    // The configuration folder does not exist yet, so the answer falls back to Documents under
    // HOME.
    ASSERT_TRUE(userFolder(UserFolder::Documents, out, sizeof out));
    EXPECT_EQ(At("Documents"), out);
    ASSERT_TRUE(userFolder(UserFolder::ApplicationData, out, sizeof out));
    EXPECT_EQ(At(".local/share"), out);

    ASSERT_TRUE(createFolders(At("cfg").c_str()));
    // The parser has to pass over the comment and the other key, strip the quotes and expand
    // $HOME.
    WriteText("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    ASSERT_TRUE(userFolder(UserFolder::Documents, out, sizeof out));
    EXPECT_EQ(At("Papers"), out);

    // The environment variable wins over the file, and its trailing slash is dropped from the
    // answer.
    setenv("XDG_DOCUMENTS_DIR", "/srv/docs/", 1);
    // A relative value is ignored, as the XDG rules ask, so the default under HOME is used again.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ASSERT_TRUE(userFolder(UserFolder::Documents, out, sizeof out));
    EXPECT_STREQ("/srv/docs", out);
    ASSERT_TRUE(userFolder(UserFolder::ApplicationData, out, sizeof out));
    EXPECT_EQ(At(".local/share"), out);

    {
        UserFolderOverride override(At("D").c_str(), nullptr);
        ASSERT_TRUE(userFolder(UserFolder::Documents, out, sizeof out));
        EXPECT_EQ(At("D"), out);
        // Four bytes cannot hold the path: the call fails instead of returning a shortened one.
        EXPECT_FALSE(userFolder(UserFolder::Documents, out, 4));
    }
    // The override ends with its scope, and the environment decides again.
    ASSERT_TRUE(userFolder(UserFolder::Documents, out, sizeof out));
    EXPECT_STREQ("/srv/docs", out);
}

TEST(FsPath, DataNamesCannotLeaveTheirRoot) {
    struct Case {
        const char* name;
        const char* joined;  // null: refused
    } cases[] = {
        {"sys/filelist.win32.bin", "/data/sys/filelist.win32.bin"},
        {"sys\\vireo_img.win32.bin", "/data/sys/vireo_img.win32.bin"},
        {"a/..b/c..", "/data/a/..b/c.."},
        {"./x", "/data/./x"},
        {"", nullptr},
        {"..", nullptr},
        {"../etc/passwd", nullptr},
        {"sys/../../x", nullptr},
        {"sys\\..\\..\\x", nullptr},
        {"sys/..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"\\\\server\\share", nullptr},
        {"C:\\Windows", nullptr},
        {"c:relative", nullptr},
    };
    // Joining and the name check must agree on every row. Only a whole component ".." is refused,
    // so "a/..b/c.." passes, while "sys/.." is refused even though it would stay inside the root.
    for (const Case& c : cases) {
        // The filler shows that a refusal writes an empty string, so a caller that misses the
        // result does not use old contents.
        char out[64] = "junk";
        bool ok = joinDataPath(out, sizeof out, "/data/", c.name);
        EXPECT_EQ(c.joined != nullptr, ok) << c.name;
        EXPECT_EQ(c.joined != nullptr, isSafeDataName(c.name)) << c.name;
        EXPECT_STREQ(c.joined ? c.joined : "", out) << c.name;
    }
    char small[8];
    // "/data/longname" needs 15 bytes with its terminator and only 8 are there.
    EXPECT_FALSE(joinDataPath(small, sizeof small, "/data", "longname"));
    EXPECT_FALSE(isSafeDataName(nullptr));
    char out[32];
    // An empty root would make the result start at the host's root, so it is refused.
    EXPECT_FALSE(joinDataPath(out, sizeof out, "", "x"));
}

TEST(FsPath, DrivePathsGoThroughTheDriveMap) {
    TempFolder temp;
    ScopedDriveMap scoped;
    char out[kMaxPath];
    // Inside the scoped map C has no target until this test maps it, unlike the default map.
    EXPECT_FALSE(resolvePath("C:\\x", out, sizeof out));
    // Mapped in lower case and used in both cases below: drive letters do not depend on case.
    ASSERT_TRUE(mapDrive('d', temp.Path()));
    EXPECT_FALSE(mapDrive('1', temp.Path()));

    struct Case {
        const char* path;
        std::string host;
    } cases[] = {
        {"D:\\save\\slot.dat", std::string(temp.Path()) + "/save/slot.dat"},
        {"d:/a/./b//c", std::string(temp.Path()) + "/a/b/c"},
        {"D:\\..\\..\\etc", std::string(temp.Path()) + "/etc"},
        {"D:a\\..\\b", std::string(temp.Path()) + "/b"},
        {"D:", temp.Path()},
        {"rel\\name", "rel/name"},
        {"/abs/x", "/abs/x"},
    };
    // A ".." at the top of a drive is dropped, so "D:\\..\\..\\etc" ends at etc inside the mapped
    // folder. "D:a" counts from the drive's root as well, while paths without a drive only have
    // their backslashes turned.
    for (const Case& c : cases) {
        ASSERT_TRUE(resolvePath(c.path, out, sizeof out)) << c.path;
        EXPECT_EQ(c.host, out) << c.path;
    }

    Handle h = fs::open("D:\\file.txt", kOpenWrite | kOpenCreate);
    ASSERT_NE(kInvalidHandle, h);
    fs::close(h);
    EXPECT_TRUE(isFile((std::string(temp.Path()) + "/file.txt").c_str()));
    EXPECT_EQ(kInvalidHandle, fs::open("Q:\\file.txt", kOpenRead));
    EXPECT_EQ(Error::InvalidPath, lastError());

    // Now both drives cover the temporary folder. The longer target must win, giving D:/save/x and
    // not a C: path.
    ASSERT_TRUE(mapDrive('C', "/"));
    ASSERT_TRUE(toDrivePath((std::string(temp.Path()) + "/save/x").c_str(), out, sizeof out));
    EXPECT_STREQ("D:/save/x", out);
    ASSERT_TRUE(toDrivePath("/usr/share", out, sizeof out));
    EXPECT_STREQ("C:/usr/share", out);
    EXPECT_TRUE(hasDriveLetter("C:/x"));
    EXPECT_FALSE(hasDriveLetter("/C:"));
    // A null target removes the mapping, so host paths outside D have no drive form any more.
    mapDrive('C', nullptr);
    EXPECT_FALSE(toDrivePath("/usr/share", out, sizeof out));
}

TEST(FsPath, DriveCIsTheHostRootByDefault) {
    char out[kMaxPath];
    ASSERT_TRUE(resolvePath("C:\\tmp", out, sizeof out));
    EXPECT_STREQ("/tmp", out);
    ASSERT_TRUE(toDrivePath("/tmp/x", out, sizeof out));
    EXPECT_STREQ("C:/tmp/x", out);
}

TEST_F(FsTest, InjectedFailuresHitTheChosenCalls) {
    WriteText("archive.bin", std::string(100, 'a'));
    WriteText("other.bin", "b");
    FailureInjection rig;
    // Skip one matching open, fail the next one, then let opens through again. Only paths
    // containing "archive" match.
    rig.Fail(Operation::Open, 1, 1, "archive");
    EXPECT_NE(kInvalidHandle, fs::open(At("other.bin").c_str(), kOpenRead));
    Handle first = fs::open(At("archive.bin").c_str(), kOpenRead);  // skipped
    EXPECT_NE(kInvalidHandle, first);
    EXPECT_EQ(kInvalidHandle, fs::open(At("archive.bin").c_str(), kOpenRead));
    EXPECT_EQ(Error::Other, lastError());
    Handle again = fs::open(At("archive.bin").c_str(), kOpenRead);
    EXPECT_NE(kInvalidHandle, again);
    // The count takes in every open since the rig was made: one of other.bin and three of
    // archive.bin, failed or not.
    EXPECT_EQ(4, rig.Calls(Operation::Open));

    char buffer[100];
    rig.LimitRead(30);
    EXPECT_EQ(30, fs::read(first, buffer, 100));
    // A count of -1 keeps failing until it is replaced, and a count of 0 below ends it.
    rig.Fail(Operation::Read, -1);
    EXPECT_EQ(-1, fs::read(first, buffer, 100));
    EXPECT_EQ(-1, fs::read(first, buffer, 100));
    rig.Fail(Operation::Read, 0);
    rig.LimitRead(0);
    // The limit of 0 means no limit. 100 bytes less the 30 already read leave 70, which also shows
    // that the two failed reads did not move the position.
    EXPECT_EQ(70, fs::read(first, buffer, 100));
    fs::close(first);
    fs::close(again);

    Handle w = fs::open(At("w.bin").c_str(), kOpenWrite | kOpenCreate);
    rig.LimitWrite(3);
    // A full disk is imitated: three of six bytes are taken, the short count is returned and the
    // error is already set.
    EXPECT_EQ(3, fs::write(w, "abcdef", 6));
    EXPECT_EQ(Error::NoSpace, lastError());
    // Without a count the failure hits one call, so the next write continues after "abc".
    rig.Fail(Operation::Write);
    EXPECT_EQ(-1, fs::write(w, "abcdef", 6));
    EXPECT_EQ(3, fs::write(w, "def", 3));
    fs::close(w);
    EXPECT_EQ("abcdef", ReadAll(At("w.bin")));

    rig.SetFreeSpace(12345);
    EXPECT_EQ(12345, freeSpace(temp_.Path()));
    rig.Fail(Operation::ListFolder);
    EXPECT_EQ(-1, listFolder(temp_.Path(), nullptr, nullptr));
    rig.Fail(Operation::CreateFolder);
    EXPECT_EQ(CreateResult::Failed, createFolder(At("d").c_str()));
    rig.Fail(Operation::Remove);
    EXPECT_FALSE(fs::remove(At("w.bin").c_str()));
    // The injected failure left the file in place, so the second attempt still finds it.
    EXPECT_TRUE(fs::remove(At("w.bin").c_str()));
}

// The folder is filled with nested folders and a file first, because removing a folder that is not
// empty needs a walk through its contents.
TEST(FsRig, TempFolderIsRemovedWithItsContents) {
    std::string path;
    {
        TempFolder temp;
        path = temp.Path();
        ASSERT_TRUE(createFolders((path + "/a/b").c_str()));
        std::ofstream(path + "/a/b/f") << "x";
    }
    EXPECT_FALSE(isFolder(path.c_str()));
}
