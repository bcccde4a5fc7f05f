// Downloadable packages mounted over a live file controller and packs from vireo-pack's writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <app/common/GameMain/startup/DlcPackages.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/osdep/win/config/PcConfig.h>

#include "../../io/IoFixture.h"

namespace {

using vireo::DlcMount;

// The package number stays in the file name while the folder can be a shared one. In these cases
// 30, 35 and 39 go to folder 20, and 40 and 45 go to folder 19, while 29 and 7 keep folders of
// their own. The numbers 29, 30, 39 and 40 sit on both sides of the borders.
TEST(DlcNames, VoicePacksLiveInTheirSharedFolders) {
    struct Case {
        std::int32_t number;
        bool script;
        const char* letter;
        const char* list;
        const char* image;
    };
    const Case cases[] = {
        {35, false, "u", "dlc/0000020/filelist_p0000035img_u.win32.bin", "dlc/0000020/vireo_p0000035img_u.win32.bin"},
        {45, true, "j", "dlc/0000019/filelist_p0000045scr_j.win32.bin", "dlc/0000019/vireo_p0000045scr_j.win32.bin"},
        {30, false, "e", "dlc/0000020/filelist_p0000030img_e.win32.bin", "dlc/0000020/vireo_p0000030img_e.win32.bin"},
        {39, false, "e", "dlc/0000020/filelist_p0000039img_e.win32.bin", "dlc/0000020/vireo_p0000039img_e.win32.bin"},
        {40, false, "a", "dlc/0000019/filelist_p0000040img_a.win32.bin", "dlc/0000019/vireo_p0000040img_a.win32.bin"},
        {29, false, "a", "dlc/0000029/filelist_p0000029img_a.win32.bin", "dlc/0000029/vireo_p0000029img_a.win32.bin"},
        {7, false, "c", "dlc/0000007/filelist_p0000007img_c.win32.bin", "dlc/0000007/vireo_p0000007img_c.win32.bin"},
    };
    for (const Case& c : cases) {
        char name[64];
        // The return value is the length without the terminator, as with snprintf.
        EXPECT_EQ(int(std::strlen(c.list)), vireo::formatDlcFileListName(name, sizeof name, c.number, c.script, c.letter));
        EXPECT_STREQ(c.list, name);
        EXPECT_EQ(int(std::strlen(c.image)), vireo::formatDlcImageName(name, sizeof name, c.number, c.script, c.letter));
        EXPECT_STREQ(c.image, name);
    }
    char small[8];
    // A name that does not fit gives -1, not the length it would have needed.
    EXPECT_EQ(-1, vireo::formatDlcFileListName(small, sizeof small, 35, false, "u"));
}

// Gives each test a live file controller that reads from archives by default, with downloadable
// content switched on. Tests write packages into the data folder and then mount them.
class DlcMountTest : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        environment_.downloadContentActive = true;
    }
    void TearDown() override {
        // The packages are released while the controller they are mounted over still exists. The
        // count check then catches a mount that the release left behind.
        vireo::releaseDlcPackages();
        EXPECT_EQ(0, vireo::mountedDlcCount());
        ControllerFixture::TearDown();
    }

    // Writes package `number`'s list and (when withImage) its archive, one entry of text.
    void writePackage(std::int32_t number, bool script, std::uint64_t id, const std::string& text, bool withImage = true) {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        const vireo::pack::PackImage image = vireo::io::test::buildOrFail(
            {vireo::io::test::entry(id, bytes, false, "dlc/entry" + std::to_string(number) + ".txt")});
        char name[64];
        vireo::formatDlcFileListName(name, sizeof name, number, script, "u");
        // The folder is everything before the last slash of the list's path. It has to exist
        // before the list and the archive are written into it.
        const std::string folder = dataPath(name).substr(0, dataPath(name).rfind('/'));
        ASSERT_TRUE(plat::fs::createFolders(folder.c_str()));
        // The list is written in either case, so withImage = false produces a package that passes
        // the list step and fails for want of its archive.
        writeData(name, image.list);
        if (withImage) {
            vireo::formatDlcImageName(name, sizeof name, number, script, "u");
            writeData(name, image.image);
        }
    }

    std::string load(std::uint64_t id) {
        std::int32_t size = 0;
        void* data = vireo::io::FileController::loadById(id, &size, nullptr, 0, -1);
        if (!data) return "<none>";
        std::string text(static_cast<char*>(data), std::size_t(size));
        vireo::io::FileMemoryAllocatorDefault::instance()->release(data);
        return text;
    }

    vireo::EnvironmentConfig environment_;
};

TEST_F(DlcMountTest, AMountedPackageServesItsEntriesAndTakesTheHighestFreeSlot) {
    writePackage(5, false, 0x4000000105, "costume five");
    writePackage(19, false, 0x4000000119, "voice nineteen");
    // Files on disk alone serve nothing; the entry can be loaded only once its package is mounted.
    EXPECT_EQ("<none>", load(0x4000000105));

    EXPECT_EQ(DlcMount::Mounted, vireo::mountDlcPackageForArea(5, false, "u"));
    EXPECT_EQ("costume five", load(0x4000000105));
    EXPECT_EQ(-1, vireo::getVoiceDlcSlot());

    // The voice package comes second, so it takes the slot below the first one's.
    EXPECT_EQ(DlcMount::Mounted, vireo::mountDlcPackageForArea(19, false, "u"));
    // With 96 slots counted from 0, package 5 took slot 95 and package 19 gets slot 94. Package 5
    // left the voice slot at -1 because it is not a voice package.
    EXPECT_EQ(vireo::kDlcSlotCount - 2, vireo::getVoiceDlcSlot());
    EXPECT_EQ(2, vireo::mountedDlcCount());

    vireo::releaseDlcPackages();
    EXPECT_EQ("<none>", load(0x4000000105));
    EXPECT_EQ(-1, vireo::getVoiceDlcSlot());
}

TEST_F(DlcMountTest, PackagesThatCannotBeMountedKeepNothing) {
    writePackage(0, false, 0x4000000100, "empty marker");
    writePackage(6, false, 0x4000000106, "no archive", false);
    // The same nine bytes serve as list and archive, so both files exist and the refusal comes
    // from their content.
    const std::vector<std::uint8_t> damaged = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(plat::fs::createFolders(dataPath("dlc/0000008").c_str()));
    writeData("dlc/0000008/filelist_p0000008img_u.win32.bin", damaged);
    writeData("dlc/0000008/vireo_p0000008img_u.win32.bin", damaged);

    struct Case {
        std::int32_t number;
        DlcMount expected;
    };
    // Each case ends at a different point: 0 has both files but is never mounted, 6 has a list
    // without an archive, 7 has no files, 8 has damaged ones, and -3 is not a valid number.
    const Case cases[] = {
        {0, DlcMount::EmptyPackage}, {6, DlcMount::NoImage}, {7, DlcMount::NoList},
        {8, DlcMount::Refused},      {-3, DlcMount::Refused},
    };
    // The content list is shared by the whole process, so it is cleared here for the base content
    // check below and again after it.
    vireo::db::testing::resetDlcList();
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, vireo::mountDlcPackageForArea(c.number, false, "u")) << c.number;
        EXPECT_EQ(0, vireo::mountedDlcCount()) << c.number;
    }
    EXPECT_EQ("<none>", load(0x4000000100));
    // Package 0 carries nothing to mount but counts as the base content.
    EXPECT_TRUE(vireo::db::isBaseContentMounted());
    vireo::db::testing::resetDlcList();

    // Switched off: not even an existing package is looked at.
    writePackage(9, false, 0x4000000109, "nine");
    environment_.downloadContentActive = false;
    EXPECT_EQ(DlcMount::Disabled, vireo::mountDlcPackageForArea(9, false, "u"));
    EXPECT_EQ(0, vireo::mountedDlcCount());
}

// The loop makes 192 failed mounts. If each kept its slot, all 96 would be gone halfway through
// and the next attempt would stop the program.
TEST_F(DlcMountTest, SlotsAreReusedAfterAFailedMount) {
    writePackage(4, true, 0x4000000204, "script four");
    // Failures must not leak slots: many of them, then a mount still gets the top slot.
    for (int i = 0; i < 2 * vireo::kDlcSlotCount; ++i)
        ASSERT_EQ(DlcMount::NoList, vireo::mountDlcPackageForArea(11, false, "u"));
    EXPECT_EQ(DlcMount::Mounted, vireo::mountDlcPackageForArea(4, true, "u"));
    EXPECT_EQ("script four", load(0x4000000204));
}

// The database's content check (the play records' content times ask it) answers what the
// scan of the content folder found once the game's scan services are in; before, nothing is
// present.
TEST(DlcContentCheck, TheDatabaseContentCheckAnswersFromTheFolderScan) {
    // The content list and the query outlast a test, so both are cleared at the start and at the
    // end.
    vireo::db::testing::resetDlcList();
    vireo::db::setContentQuery(nullptr);
    const std::int32_t found[] = {2, 19};
    vireo::db::testing::setDlcScanResults(found, 2, found, 2);
    // The scan results are already in place here, yet the answer is no until a query is installed.
    EXPECT_FALSE(vireo::db::isDownloadedContentPresent(2));
    vireo::installDlcScanServices();
    for (std::int32_t content : {2, 19}) EXPECT_TRUE(vireo::db::isDownloadedContentPresent(content)) << content;
    for (std::int32_t content : {0, 3, 63}) EXPECT_FALSE(vireo::db::isDownloadedContentPresent(content)) << content;
    // A later scan that finds less takes the content away again.
    vireo::db::testing::setDlcScanResults(found + 1, 1, found + 1, 1);
    // Starting at found + 1 with a count of 1 leaves only 19. The installed query sees this
    // without being installed again, so it reads the current scan results at each call.
    EXPECT_FALSE(vireo::db::isDownloadedContentPresent(2));
    EXPECT_TRUE(vireo::db::isDownloadedContentPresent(19));
    vireo::db::setContentQuery(nullptr);
    vireo::db::testing::resetDlcList();
}

using DlcMountDeathTest = DlcMountTest;

TEST_F(DlcMountDeathTest, NoFreeSlotStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writePackage(3, false, 0x4000000303, "three");
    // Mounting the same package again takes another slot each time. The loop runs 97 times: 96
    // mounts fill the slots and the last one finds none. This happens in the child process, so the
    // parent has nothing mounted when its tear-down checks the count.
    EXPECT_DEATH(
        {
            for (int i = 0; i <= vireo::kDlcSlotCount; ++i) vireo::mountDlcPackageForArea(3, false, "u");
        },
        "all 96 package slots are taken");
}

}  // namespace
