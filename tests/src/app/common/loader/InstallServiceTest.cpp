// The install service over real folders: measuring the two data sets, copying them whole
// (the status moving as it copies), a copy cut off by a failing write never counted, the
// removal of the copies, the free space from the file layer, and names that may not steer a
// path.
#include <app/common/loader/InstallService.h>

#include <plat/fs/Testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vireo::loader {
namespace {

namespace fsys = std::filesystem;

// Runs the install service against a fresh temporary folder that holds a small data tree, and
// judges it by its status and by the files left on disk. The number given to run selects the work:
// 0 measures, 1 copies the first set, 2 copies both and 3 removes the copies. The "sys" files make
// up the first set and the "zone" file the second. Each test gets its own tree and service, and
// the folders must be set before run can do anything.
class InstallServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vireo-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        data_ = root_ + "/tarka_data";
        // Only the path is formed; the folder is not created, so the tests can check that
        // measuring leaves it absent.
        install_ = root_ + "/user/Install";
        write("sys/filelist.win32.bin", 100);
        // Large enough to need more than one write, which the cut-off copy test relies on, and not
        // a round size, so the last piece is a short one.
        write("sys/vireo_img.win32.bin", 3 * 1024 * 1024 + 5);
        write("sys/debug/font.bin", 7);
        write("zone/vireo_z0100_img.win32.bin", 2000);
        // The install folder is given with a trailing slash and the data folder without one; the
        // tests expect both forms to work.
        service_.setFolders(data_.c_str(), (install_ + "/").c_str());
    }
    void TearDown() override { fsys::remove_all(root_); }
    void write(const std::string& relative, std::size_t bytes) {
        const fsys::path p = fsys::path(data_) / relative;
        fsys::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        // The bytes follow a pattern that repeats every 256, so a comparison of contents notices a
        // shifted or zeroed piece.
        for (std::size_t i = 0; i < bytes; ++i) out.put(char(i * 31));
    }
    static std::string contents(const fsys::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root_, data_, install_;
    InstallService service_;
    // Must match the three "sys" files written in SetUp: 100 + 3145733 + 7 = 3145840 bytes.
    static constexpr std::int64_t kFirst = 100 + 3 * 1024 * 1024 + 5 + 7;
    static constexpr std::int64_t kSecond = 2000;
};

TEST_F(InstallServiceTest, MeasuresBothSetsAndTheFreeSpaceBeforeAnythingIsThere) {
    plat::fs::testing::FailureInjection rig;
    // More than 4294967295, so a size cut to 32 bits anywhere on the way would show.
    rig.SetFreeSpace(5'000'000'000LL);
    service_.run(0);
    const InstallStatus s = service_.status();
    EXPECT_EQ(s.statusCode, 1);
    EXPECT_EQ(s.firstSize, kFirst);
    EXPECT_EQ(s.secondSize, kSecond);
    EXPECT_EQ(s.firstDone, 0);
    EXPECT_EQ(s.secondDone, 0);
    EXPECT_EQ(s.firstInstalled, 0u);
    EXPECT_EQ(s.secondInstalled, 0u);
    EXPECT_EQ(s.freeBytes, 5'000'000'000LL) << "sizes are 64-bit throughout";
    EXPECT_FALSE(fsys::exists(install_)) << "measuring creates nothing";
}

TEST_F(InstallServiceTest, CopiesTheFirstSetWholeThenBothAndRemovesThem) {
    service_.run(1);
    InstallStatus s = service_.status();
    EXPECT_EQ(s.firstDone, kFirst);
    EXPECT_EQ(s.firstInstalled, 1u);
    EXPECT_EQ(s.secondInstalled, 0u);
    EXPECT_EQ(contents(fsys::path(install_) / "sys/vireo_img.win32.bin"),
              contents(fsys::path(data_) / "sys/vireo_img.win32.bin"));
    EXPECT_TRUE(fsys::exists(fsys::path(install_) / "sys/debug/font.bin"));
    EXPECT_FALSE(fsys::exists(fsys::path(install_) / "zone"));
    // Temporary copies are recognised by a leading dot, so no name in the finished tree may start
    // with one.
    for (const auto& e : fsys::recursive_directory_iterator(install_))
        EXPECT_NE(e.path().filename().string()[0], '.') << "no temporary copy is left: " << e.path();

    // The first set is already there; asking for both adds the second and keeps the first counted.
    service_.run(2);
    s = service_.status();
    EXPECT_EQ(s.secondDone, kSecond);
    EXPECT_EQ(s.firstInstalled, 1u);
    EXPECT_EQ(s.secondInstalled, 1u);

    service_.run(3);
    s = service_.status();
    EXPECT_EQ(s.firstDone, 0);
    EXPECT_EQ(s.secondDone, 0);
    EXPECT_EQ(s.firstInstalled + s.secondInstalled, 0u);
    EXPECT_TRUE(fsys::exists(fsys::path(data_) / "sys/vireo_img.win32.bin")) << "the data folder is never touched";
}

TEST_F(InstallServiceTest, ACopyCutOffByTheDeviceIsNeverCountedAsInstalled) {
    {
        // The injected failure lasts as long as this object, so the inner block ends before the
        // second run, whose writes must succeed.
        plat::fs::testing::FailureInjection rig;
        // The second write of the big file: the first file takes one write.
        rig.Fail(plat::fs::testing::Operation::Write, 1, 2);
        service_.run(1);
    }
    const InstallStatus s = service_.status();
    EXPECT_EQ(s.firstInstalled, 0u);
    // Leaves 100 + 7 = 107 bytes: both small files are counted even though the big one between
    // them failed.
    EXPECT_EQ(s.firstDone, kFirst - (3 * 1024 * 1024 + 5)) << "only the whole files count";
    EXPECT_FALSE(fsys::exists(fsys::path(install_) / "sys/vireo_img.win32.bin"));
    // Run again, only the missing file is copied.
    service_.run(1);
    EXPECT_EQ(service_.status().firstInstalled, 1u);
}

TEST_F(InstallServiceTest, WithoutADataFolderOrAnInstallFolderInstallingIsNotPossible) {
    InstallService none;
    none.run(0);
    EXPECT_EQ(none.status().statusCode, 0);
    none.run(1);
    EXPECT_FALSE(fsys::exists(install_));
    InstallService empty;
    // The folder is named but does not exist, which must give the same status 0 as no folder at
    // all.
    empty.setFolders((root_ + "/missing").c_str(), install_.c_str());
    empty.run(2);
    EXPECT_EQ(empty.status().statusCode, 0);
    EXPECT_FALSE(fsys::exists(install_));
    service_.run(7);  // an unknown sub-code does nothing
    // The size is still 0 although the data exists, so the unknown code did not even measure.
    EXPECT_EQ(service_.status().firstSize, 0);
}

TEST(InstallServiceNames, OnlyPlainNamesOfAListingAreCopied) {
    struct Case {
        const char* name;
        bool plain;
    };
    // Refused are a leading dot, either slash, a colon, the empty name, null, and a byte outside
    // ASCII (0x81; the 0x63 after it is a plain "c"). A space inside a name is allowed.
    const Case cases[] = {{"vireo_img.win32.bin", true}, {"a b", true}, {"..", false}, {".", false},
                          {".hidden.part", false},       {"a/b", false}, {"a\\b", false}, {"c:x", false},
                          {"", false},                   {"\x81\x63", false}, {nullptr, false}};
    // The message swaps null for a word, since a null text must not be streamed.
    for (const Case& c : cases) EXPECT_EQ(InstallService::isPlainName(c.name), c.plain) << (c.name ? c.name : "null");
}

}  // namespace
}  // namespace vireo::loader
