/*
 * Checks that the storage manager sends a file name either to the local disk or to the store's
 * cloud folder, and that both answer alike. Commands are carried out by a thread that start()
 * begins and stop() ends; the blocking calls wait for it, and the asynchronous ones report through
 * a StorageRequest. Results are read back straight from disk where the test must not depend on the
 * manager's own reading. The local tests need no store client, while the cloud tests start one
 * first.
 */
#include <Kiva/Engine/Fw/Storage/StorageManager.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Solution/StoreClient.h>
#include <gtest/gtest.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/store/Store.h>
#include <sys/stat.h>
#include <unistd.h>

namespace St = Varn::Kiva::Engine::Fw::Framework::Storage;
namespace Sol = Varn::Kiva::Engine::Solution;

namespace {

// Reads through the file layer and not the manager, so a fault in the manager's reading cannot
// hide one in its writing. A negative size gives "<missing>", which keeps an absent file distinct
// from an empty one.
std::string readAll(const std::string& path) {
    std::int64_t size = plat::fs::fileSize(path.c_str());
    if (size < 0) return "<missing>";
    std::string s(std::size_t(size), '\0');
    plat::fs::Handle h = plat::fs::open(path.c_str(), plat::fs::kOpenRead);
    plat::fs::read(h, s.data(), size);
    plat::fs::close(h);
    return s;
}

class StorageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::store::testing::reset();
        ASSERT_TRUE(manager.start());
        base = temp.Path();
    }
    // The manager stops first because stopping carries out pending commands, and a cloud command
    // among them would still need the client.
    void TearDown() override {
        manager.stop();
        holder.getClient()->shutdown();
        plat::store::testing::reset();
    }
    plat::fs::testing::TempFolder temp;
    plat::fs::testing::TempFolder storeFolder;
    Sol::SolutionHolder holder;
    // Declared after the holder and the folders, so it is destroyed before them.
    St::StorageManager manager;
    std::string base;
};

TEST_F(StorageManagerTest, NamesSelectTheirBackEnd) {
    struct Case {
        const char* name;
        // One letter before a colon, or a leading slash, makes a name local. A digit before the
        // colon, or nothing before it, does not.
        bool local;
    } cases[] = {
        {"C:\\game\\DirectInput.ini", true}, {"d:x.ini", true},      {"/home/u/x.ini", true},
        {"1:x.ini", false},                  {"Brisklane/Hollinfall/Environment.ini", false},
        {"x.ini", false},                    {":x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(St::IsLocalPath(c.name), c.local) << c.name;
        // "C:x" is known to be local, so comparing the selected back ends shows whether
        // selectStorage agrees with IsLocalPath.
        EXPECT_EQ(manager.selectStorage(c.name) == manager.selectStorage("C:x"), c.local) << c.name;
    }
}

TEST_F(StorageManagerTest, LocalFilesRoundTripAndCreateMissingFolders) {
    // Neither "one" nor "two" exists yet, so the write has to create both folders before the file.
    std::string path = base + "/one/two/DirectInput.ini";
    EXPECT_EQ(manager.getSize(path.c_str()), -1);
    char buffer[16];
    EXPECT_FALSE(manager.read(path.c_str(), buffer, 4));
    ASSERT_TRUE(manager.write(path.c_str(), "abcdef", 6));
    EXPECT_EQ(manager.getSize(path.c_str()), 6);
    ASSERT_TRUE(manager.read(path.c_str(), buffer, 6));
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_FALSE(manager.read(path.c_str(), buffer, 7));  // only exact lengths
    // A finished write leaves no temporary file beside the real one.
    EXPECT_FALSE(plat::fs::isFile((path + ".tmp").c_str()));
}

TEST_F(StorageManagerTest, AsynchronousWritesOfOneNameCompleteInOrder) {
    std::string path = base + "/order.bin";
    St::StorageRequest first, second, size;
    // The asynchronous forms answer false or -1 at once, even for a command that later succeeds.
    // The real outcome is in the request, which must stay alive until its event is set.
    EXPECT_FALSE(manager.write(&first, path.c_str(), "first", 5));
    EXPECT_FALSE(manager.write(&second, path.c_str(), "second!", 7));
    EXPECT_EQ(manager.getSize(&size, path.c_str()), -1);
    // Waiting for the last request is enough, because the two writes queued before it are carried
    // out first. The size of 7 is the length of "second!", so the query saw the second write and
    // not the first.
    ASSERT_TRUE(manager.waitRequest(&size));
    EXPECT_TRUE(first.event.IsSet());
    EXPECT_TRUE(second.event.IsSet());
    // Only the low byte of a write's result is compared, so the rest of the value is left open.
    EXPECT_EQ(first.result & 0xFF, 1);
    EXPECT_EQ(second.result & 0xFF, 1);
    EXPECT_EQ(size.result, 7);
    EXPECT_EQ(readAll(path), "second!");
}

TEST_F(StorageManagerTest, StopCarriesOutPendingCommandsFirst) {
    std::vector<std::string> names = {base + "/a", base + "/b", base + "/c"};
    St::StorageRequest requests[3];
    for (int i = 0; i < 3; ++i) manager.write(&requests[i], names[std::size_t(i)].c_str(), "x", 1);
    // Nothing waits on the requests before this, so the events can be checked directly once stop()
    // has returned.
    manager.stop();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(requests[i].event.IsSet()) << i;
        EXPECT_EQ(readAll(names[std::size_t(i)]), "x");
    }
}

TEST_F(StorageManagerTest, AFailedWriteOrRenameLeavesTheOldFile) {
    std::string path = base + "/Keep.ini";
    ASSERT_TRUE(manager.write(path.c_str(), "good old settings", 17));
    {
        plat::fs::testing::FailureInjection fail;
        // Only 5 of the 28 bytes may be written. The old text survives because new data goes to a
        // temporary file that replaces the real one only when complete.
        fail.LimitWrite(5);  // the device stops part way, as on a full disk
        EXPECT_FALSE(manager.write(path.c_str(), "new settings that never land", 28));
    }
    EXPECT_EQ(readAll(path), "good old settings");
    {
        plat::fs::testing::FailureInjection fail;
        fail.Fail(plat::fs::testing::Operation::Rename);  // a crash before the rename
        EXPECT_FALSE(manager.write(path.c_str(), "replacement", 11));
    }
    EXPECT_EQ(readAll(path), "good old settings");
    // Both failures clean up after themselves; a leftover temporary file would show here.
    EXPECT_FALSE(plat::fs::isFile((path + ".tmp").c_str()));
    ASSERT_TRUE(manager.write(path.c_str(), "replacement", 11));
    EXPECT_EQ(readAll(path), "replacement");
}

TEST_F(StorageManagerTest, RelativeNamesGoToTheStoresCloudFolder) {
    const char* name = "Brisklane/Hollinfall/Environment.ini";
    char buffer[8];
    // No store client: cloud storage is unavailable.
    EXPECT_EQ(manager.getSize(name), -1);
    EXPECT_FALSE(manager.write(name, "abc", 3));
    EXPECT_FALSE(manager.read(name, buffer, 3));

    ASSERT_TRUE(holder.getClient()->start(480, storeFolder.Path()));
    ASSERT_TRUE(manager.write(name, "abc", 3));
    EXPECT_EQ(manager.getSize(name), 3);
    ASSERT_TRUE(manager.read(name, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // The relative name is kept whole below the store's "cloud" folder, subfolders included.
    EXPECT_EQ(readAll(std::string(storeFolder.Path()) + "/cloud/" + name), "abc");
    EXPECT_FALSE(plat::fs::isFile((base + "/" + name).c_str()));
}

// Local and cloud names alike: a folder or a FIFO in a file's place is no file (never a missing
// one), a file of 2 GiB or more is too large, so that the settings readers can name both.
TEST_F(StorageManagerTest, SizesTellNoFileAndTooLargeFromMissing) {
    ASSERT_TRUE(holder.getClient()->start(480, storeFolder.Path()));
    const std::string cloud = std::string(storeFolder.Path()) + "/cloud/Brisklane/Hollinfall";
    ASSERT_TRUE(plat::fs::createFolders(cloud.c_str()));
    for (const std::string& folder : {base, cloud}) {
        ASSERT_EQ(mkdir((folder + "/Folder.ini").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo((folder + "/Fifo.ini").c_str(), 0600), 0);
        FILE* big = std::fopen((folder + "/Big.ini").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        std::fclose(big);
        // 3ll << 30 is 3221225472 bytes, above the 2 GiB limit of 2147483648. Extending an empty
        // file this way takes almost no disk space.
        ASSERT_EQ(truncate((folder + "/Big.ini").c_str(), 3ll << 30), 0);  // sparse
    }
    for (const std::string& prefix : {base + "/", std::string("Brisklane/Hollinfall/")}) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(manager.getSize((prefix + "Folder.ini").c_str()), St::IStorage::kNotAFile);
        EXPECT_EQ(manager.getSize((prefix + "Fifo.ini").c_str()), St::IStorage::kNotAFile);
        EXPECT_EQ(manager.getSize((prefix + "Big.ini").c_str()), St::IStorage::kTooLarge);
        EXPECT_EQ(manager.getSize((prefix + "Missing.ini").c_str()), -1);
    }
}

TEST_F(StorageManagerTest, WaitsAreBoundedWhenTheThreadIsGone) {
    manager.stop();
    // The limit is static and so shared by all managers. It is shortened to keep the test quick
    // and put back below, before the restarted thread needs time to work.
    St::StorageManager::setTimeLimit(20);
    char buffer[4];
    EXPECT_EQ(manager.getSize((base + "/x").c_str()), -1);
    EXPECT_FALSE(manager.read((base + "/x").c_str(), buffer, 4));
    St::StorageRequest r;
    manager.write(&r, (base + "/x").c_str(), "1", 1);
    // The wait gives up but does not withdraw the command: r stays queued and is filled in after
    // the restart, so it must outlive the failed wait.
    EXPECT_FALSE(manager.waitRequest(&r));
    St::StorageManager::setTimeLimit(30000);
    // A restarted thread still carries out what waited, into blocks it owns.
    ASSERT_TRUE(manager.start());
    EXPECT_TRUE(manager.waitRequest(&r));
    EXPECT_EQ(readAll(base + "/x"), "1");
}

}  // namespace
