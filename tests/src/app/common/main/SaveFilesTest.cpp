/*
 * Exercises slot files on a real folder: their names and times, the list built from them, the
 * layout of a save, writes that fail at chosen points, and the automatic slot. The usual path is
 * to build a SaveSlotList, write through one of its entries, then compare the bytes on disk and
 * the slot numbers with what was expected. The image size and the current and last slots are set
 * through free functions and outlive a test, so the fixture sets them again before each one.
 * Failures come from injection objects that act for the scope they stand in, so a write after that
 * scope shows the normal result.
 */
#include <app/common/main/SaveFiles.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/main/SaveDataCreators.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Clock.h>

#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "SaveTestFiles.h"

namespace {

using namespace vireo::main;
namespace fst = plat::fs::testing;

// A save folder of its own under a temporary user folder, a manual clock for the worker's
// waits, and no current slot.
class SaveFilesTest : public ::testing::Test {
protected:
    // Saves made by an earlier test leave their slot as the current one, so both slot numbers go
    // back to -1 here. The folder must be the one the save code works out from the overridden user
    // folder; SaveFolderIsUnderTheUserFolder compares the two.
    void SetUp() override {
        setSaveImageSize(kImageSize);
        vireo::db::setCurrentSaveSlot(-1);
        vireo::db::setLastSaveSlot(-1);
        folder_ = std::string(temp_.Path()) + "/Brisklane/Hollinfall";
        ASSERT_TRUE(plat::fs::createFolders(folder_.c_str()));
    }

    // Spells the name out instead of calling makeSlotFileName, so the files on disk are checked
    // against an independent form: slot 7 gives "qorvex-07.dat".
    std::string slotPath(int slot) const {
        char name[32];
        std::snprintf(name, sizeof name, "qorvex-%02d.dat", slot);
        return folder_ + "/" + name;
    }
    // Takes a name relative to the save folder. The bytes are no real save, which is enough for
    // tests that only list, count or delete files.
    void touch(const std::string& name) { writeAll(folder_ + "/" + name, std::vector<std::uint8_t>(kSaveHeaderSize + 8, 1)); }
    static std::vector<std::uint8_t> image(std::uint8_t fill) { return std::vector<std::uint8_t>(kImageSize, fill); }

    static constexpr std::int32_t kImageSize = 96;
    fst::TempFolder temp_;
    // Built from temp_.Path(), so temp_ must stay declared above it; members are destroyed in
    // reverse order, which also ends the override before the folder object.
    fst::UserFolderOverride user_{nullptr, temp_.Path()};
    plat::os::testing::ManualClock clock_;
    std::string folder_;
};

// The number ends after two digits and what follows is not checked: "qorvex-123.dat" gives 12 and
// "qorvex-00" without an extension gives 0. The prefix is case-sensitive, and the limit turns
// numbers above 50 into -1.
TEST_F(SaveFilesTest, SlotFileNamesParseFromAtMostTwoDigits) {
    struct Case {
        const char* name;
        bool limit;
        std::int32_t slot;
    } cases[] = {
        {"qorvex-07.dat", true, 7},  {"qorvex-7.dat", true, 7},    {"qorvex-123.dat", true, 12},
        {"qorvex-50.dat", true, 50}, {"qorvex-51.dat", true, -1},  {"qorvex-51.dat", false, 51},
        {"qorvex-x1.dat", true, -1}, {"notes.dat", true, -1},      {"Qorvex-01.dat", true, -1},
        {"qorvex-", true, -1},       {"qorvex-00", true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSlotFileName(c.name, c.limit), c.slot) << c.name;
    char name[32];
    ASSERT_TRUE(makeSlotFileName(3, sizeof name, name));
    EXPECT_STREQ(name, "qorvex-03.dat");
    // The name needs 14 bytes with its terminator, so a buffer of 8 is refused.
    EXPECT_FALSE(makeSlotFileName(3, 8, name));
}

// Languages 0 and 1 put the year first, 2 and 7 the day. The hour is not padded but minutes and
// seconds are, hence "9:07:02".
TEST_F(SaveFilesTest, SaveTimeFollowsTheLanguage) {
    const plat::os::LocalTime t{2013, 3, 5, 9, 7, 2, 0, 2};
    struct Case {
        std::int32_t language;
        const char* text;
    } cases[] = {{0, "2013/03/05 9:07:02"}, {1, "2013/03/05 9:07:02"}, {2, "05/03/2013 9:07:02"}, {7, "05/03/2013 9:07:02"}};
    for (const Case& c : cases) {
        char text[24];
        formatSaveTime(t, c.language, sizeof text, text);
        EXPECT_STREQ(text, c.text) << c.language;
    }
    // File times count units of 100 ns from 1601, so the Unix epoch is 11644473600 seconds times
    // 10000000.
    EXPECT_EQ(fileTimeFromUnix(0), 116444736000000000ull);
}

TEST_F(SaveFilesTest, SaveFolderIsUnderTheUserFolder) {
    char folder[256];
    ASSERT_TRUE(makeSaveFolder(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), folder_);
    // A buffer too short for the path makes the call fail.
    EXPECT_FALSE(makeSaveFolder(folder, 8));
}

TEST_F(SaveFilesTest, OnlySlotFilesBecomeEntriesAndTheNewEntryTakesTheSmallestFreeNumber) {
    touch("qorvex-07.dat");
    touch("qorvex-51.dat");
    touch("notes.dat");
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    ASSERT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getEntry(0)->slot, 7);
    EXPECT_EQ(std::string(list.getEntry(0)->path), slotPath(7));
    // A position past the end gives null, so callers may probe without checking the count first.
    EXPECT_EQ(list.getEntry(1), nullptr);
    ASSERT_NE(list.getNewEntry(), nullptr);
    EXPECT_EQ(list.getNewEntry()->slot, 0);
    EXPECT_EQ(list.findPosition(7), 0);
    // The answer for an absent slot is kNoSlot, which must be told apart from a position before it
    // is used as one.
    EXPECT_EQ(list.findPosition(8), kNoSlot);

    // Load mode prepares no new entry; the check counts every "qorvex-NN" name.
    ASSERT_TRUE(list.build(false, 0));
    EXPECT_EQ(list.getNewEntry(), nullptr);
    touch("qorvex-123.dat");
    // The names with 07, 51 and 123 make 3. The slot limit that keeps 51 out of the list does not
    // apply to this count.
    EXPECT_EQ(countSlotFiles(), 3);
}

TEST_F(SaveFilesTest, WithEverySlotPresentThereIsNoNewEntry) {
    // touch wants a bare name, so the folder and the slash after it (size + 1) are cut off the
    // path.
    for (int slot = 0; slot < kSaveSlotCount; ++slot) touch(slotPath(slot).substr(folder_.size() + 1));
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    EXPECT_EQ(list.getCount(), kSaveSlotCount);
    EXPECT_EQ(list.getNewEntry(), nullptr);

    // Deleting one brings a new entry back with the freed number.
    const std::int32_t position = list.findPosition(20);
    // deleteSlot takes a position in the list, not a slot number, so the number must go through
    // findPosition first.
    ASSERT_TRUE(list.deleteSlot(position));
    ASSERT_NE(list.getNewEntry(), nullptr);
    EXPECT_EQ(list.getNewEntry()->slot, 20);
}

TEST_F(SaveFilesTest, DeletingASlotFreesItsNumberForTheNewEntry) {
    for (int slot : {0, 1, 2, 3, 4}) touch(slotPath(slot).substr(folder_.size() + 1));
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    ASSERT_EQ(list.getNewEntry()->slot, 5);
    ASSERT_TRUE(list.deleteSlot(list.findPosition(3)));
    EXPECT_FALSE(plat::fs::isFile(slotPath(3).c_str()));
    // The new entry is worked out again on deletion: with 0 to 4 taken it was 5, and once 3 is
    // free the smallest free number is 3.
    EXPECT_EQ(list.getNewEntry()->slot, 3);
    EXPECT_TRUE(list.isFree(3));
    // Four entries are left, so position 99 is out of range and nothing is deleted.
    EXPECT_FALSE(list.deleteSlot(99));
}

// The header's icon is the save kind (shifted by 7 for automatic saves) and its text the
// play time, both read from the party manager.
TEST_F(SaveFilesTest, TheHeaderCarriesThePartyManagersSaveKindAndPlayTime) {
    // The header takes its kind and play time from this instance, so it must exist before they are
    // set and before buildSaveHeader runs.
    vireo::db::DatabasePartyManager::createInstance();
    vireo::db::setDefaultSaveKind(3);
    struct Case {
        std::int32_t seconds;
        bool automatic;
        std::uint64_t icon;
        // 3723 seconds are 1 h, 2 min and 3 s; 3599999 is the longest time that three digits of
        // hours can show. Kind 3 becomes 3 + 7 = 10 for an automatic save.
        const char* text;
    } cases[] = {{3723, false, 3, "001:02:03"}, {3723, true, 10, "001:02:03"}, {3599999, false, 3, "999:59:59"}};
    for (const Case& c : cases) {
        vireo::db::setPlayTimeSeconds(c.seconds);
        std::uint8_t header[kSaveHeaderSize];
        buildSaveHeader(header, c.automatic);
        // Icon ids lie 16 apart, so icon 10 is the base plus 160.
        EXPECT_EQ(getSaveHeaderIconId(header), kSaveIconIdBase + 16 * c.icon) << c.seconds << c.automatic;
        EXPECT_STREQ(reinterpret_cast<const char*>(header + 16), c.text);
    }
    // The instance would outlive the test. ASaveIsTheHeaderThenTheImage creates none and expects
    // icon 0 and "000:00:00". Only EXPECT checks stand above, so a mismatch still reaches this
    // line.
    vireo::db::DatabasePartyManager::destroyInstance();
}

// The icon picture's file: as stored for the first edition and for area 2 read in language 0;
// every other area and language has its own pictures 4096 ids on.
TEST_F(SaveFilesTest, TheIconPictureFileFollowsTheAreaAndTheLanguage) {
    const std::uint64_t stored = kSaveIconIdBase + 16 * 3;
    struct Case {
        std::int32_t area, language;
        std::uint64_t file;
    } cases[] = {
        {0, 0, stored},        {0, 1, stored},        {0, 6, stored},        {2, 0, stored},
        {2, 1, stored + 4096}, {1, 0, stored + 4096}, {1, 1, stored + 4096}, {3, 0, stored + 4096},
        {6, 4, stored + 4096},
    };
    for (const Case& c : cases) EXPECT_EQ(saveIconFileId(stored, c.area, c.language), c.file) << c.area << " " << c.language;
}

TEST_F(SaveFilesTest, ASaveIsTheHeaderThenTheImage) {
    vireo::db::setCurrentSaveSlot(-1);
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    const std::vector<std::uint8_t> data = image(0x5A);
    // The folder is empty, so the new entry is slot 0 and that is the file written.
    ASSERT_TRUE(list.saveNew(data.data(), kImageSize));
    const std::vector<std::uint8_t> file = readAll(slotPath(0));
    ASSERT_EQ(file.size(), std::size_t(kSaveHeaderSize + kImageSize));
    // The format number fills the first 8 bytes, low byte first; the icon id follows at 8 and the
    // play time text at 16.
    EXPECT_EQ(file[0], 13);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(file[i], 0) << i;
    // The icon id, little-endian: 0x4008002320 for icon index 0.
    const std::uint8_t icon[8] = {0x20, 0x23, 0x00, 0x08, 0x40, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data() + 8, icon, 8), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 16), "000:00:00");
    for (int i = 272; i < kSaveHeaderSize; ++i) ASSERT_EQ(file[i], 0) << i;
    EXPECT_EQ(std::memcmp(file.data() + kSaveHeaderSize, data.data(), kImageSize), 0);
    EXPECT_FALSE(plat::fs::isFile((slotPath(0) + ".tmp").c_str()));

    // A successful save makes its slot both current and last used, turns the new entry into a
    // listed one and prepares the next free number, here 1.
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), 0);
    EXPECT_EQ(vireo::db::getLastSaveSlot(), 0);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.getNewEntry()->slot, 1);

    std::vector<std::uint8_t> back(kImageSize * 2);
    // The result is the length of the image without its header, so 96 comes back although the
    // buffer holds 192.
    EXPECT_EQ(readSlotImage(0, back.data(), std::int32_t(back.size())), kImageSize);
    EXPECT_EQ(std::memcmp(back.data(), data.data(), kImageSize), 0);
    EXPECT_EQ(readSlotImage(0, back.data(), kImageSize - 1), -1);  // does not fit
    EXPECT_EQ(readSlotImage(9, back.data(), std::int32_t(back.size())), -1);

    std::int32_t offset = -1, size = -1;
    // The image is found as one named entry that starts right after the header. The whole name
    // must match, so "APP" finds nothing.
    ASSERT_TRUE(findSavePackEntry("APP.DAT", &offset, &size));
    EXPECT_EQ(offset, kSaveHeaderSize);
    EXPECT_EQ(size, kImageSize);
    EXPECT_FALSE(findSavePackEntry("APP", &offset, &size));
    EXPECT_EQ(getSlotFileSize(), kSaveHeaderSize + kImageSize);
}

// A slot written by a newer version of the game is refused with one line naming it and its
// format; the file is left as it was and no slot becomes current.
TEST_F(SaveFilesTest, ASlotOfANewerFormatIsRefusedAndLeftAlone) {
    {
        SaveSlotList list;
        ASSERT_TRUE(list.build(true, 0));
        const std::vector<std::uint8_t> data = image(0x5A);
        ASSERT_TRUE(list.saveNew(data.data(), kImageSize));
    }
    std::vector<std::uint8_t> file = readAll(slotPath(0));
    // Only the format byte changes, from 13 to 14; the rest stays a valid save, so the refusal can
    // come from nothing else.
    file[0] = kSaveHeaderFormat + 1;
    writeAll(slotPath(0), file);
    // saveNew above made slot 0 current. Without this reset the last check could not tell whether
    // the refused read did so.
    vireo::db::setCurrentSaveSlot(-1);
    vireo::initDebugLog();
    plat::os::testing::DebugOutputCapture capture;
    // The switch is shared by the whole process, so its state is kept here and put back right
    // after the read.
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    SaveSlotList list;
    ASSERT_TRUE(list.build(false, 0));
    std::vector<std::uint8_t> back(kImageSize * 2);
    EXPECT_EQ(list.readSlot(list.getEntry(0), back.data(), std::int32_t(back.size())), -1);
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
    EXPECT_NE(capture.Text().find("[SaveData] slot 0 (qorvex-00.dat) is refused: it was written by a newer version of "
                                  "the game (save format 14; this one reads 13)\n"),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(readAll(slotPath(0)), file);
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), -1);
}

TEST_F(SaveFilesTest, AFailedWriteLeavesTheOldSlotAndTheCurrentSlot) {
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    const std::vector<std::uint8_t> before = image(0x11), after = image(0x22);
    ASSERT_TRUE(list.saveNew(before.data(), kImageSize));
    const std::vector<std::uint8_t> old = readAll(slotPath(0));
    // Slot 0 is current after saveNew. Setting 9, a slot with no file, makes a failed write that
    // still changed the current slot visible.
    vireo::db::setCurrentSaveSlot(9);

    struct Case {
        const char* what;
        fst::Operation op;
        // The number of calls let through before the failure. The header is written first and the
        // image second, so 1 hits the image and 0 the header.
        int skip;
        std::int64_t limitWrite;
        std::int64_t freeSpace;
    } cases[] = {
        {"the image write fails", fst::Operation::Write, 1, 0, -1},
        {"the header write fails", fst::Operation::Write, 0, 0, -1},
        {"a short write", fst::Operation::Write, 0, 100, -1},
        {"the rename fails", fst::Operation::Rename, 0, 0, -1},
        {"the temporary file cannot be opened", fst::Operation::Open, 0, 0, -1},
        {"the disk is full", fst::Operation::kCount, 0, 0, 100},
    };
    for (const Case& c : cases) {
        fst::FailureInjection inject;
        // A case uses one kind of failure: a cap on written bytes, a failing operation, or, with
        // kCount, neither of them and only the free space set below. 100 bytes are too few for a
        // header and a 96-byte image.
        if (c.limitWrite > 0)
            inject.LimitWrite(c.limitWrite);
        else if (c.op != fst::Operation::kCount)
            inject.Fail(c.op, -1, c.skip);
        if (c.freeSpace >= 0) inject.SetFreeSpace(c.freeSpace);
        EXPECT_FALSE(list.writeSlot(list.getEntry(0), after.data(), kImageSize, false)) << c.what;
        EXPECT_EQ(readAll(slotPath(0)), old) << c.what;
        EXPECT_FALSE(plat::fs::isFile((slotPath(0) + ".tmp").c_str())) << c.what;
        EXPECT_EQ(vireo::db::getCurrentSaveSlot(), 9) << c.what;
    }
    // The same call with no injection succeeds, which shows that the failures above came from the
    // injected faults; only now does the current slot move from 9 to 0.
    ASSERT_TRUE(list.writeSlot(list.getEntry(0), after.data(), kImageSize, false));
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), 0);
    EXPECT_EQ(readAll(slotPath(0))[kSaveHeaderSize], 0x22);
}

// A kill during a write leaves "<slot file>.tmp" of a whole slot's size. Reading the slot list
// removes every slot's; a slot's next write removes its own, even when the write then fails.
// Files that are not slot temporaries stay.
TEST_F(SaveFilesTest, StaleTemporaryFilesAreRemovedByTheListAndByTheNextWrite) {
    const std::vector<std::uint8_t> stale(4096, 0xEE);
    // The single digit in "qorvex-7" still counts as a slot name, and the automatic slot 50 is
    // covered too.
    for (const char* name : {"qorvex-03.dat.tmp", "qorvex-7.dat.tmp", "qorvex-50.dat.tmp"})
        writeAll(folder_ + "/" + name, stale);
    // These stay: one is no slot name, one lacks ".dat" before ".tmp", and one ends in ".tmp~",
    // which is not the save folder's form.
    for (const char* name : {"notes.dat.tmp", "qorvex-03.tmp", "qorvex-03.dat.tmp~"}) writeAll(folder_ + "/" + name, stale);
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    EXPECT_EQ(list.getCount(), 0);
    for (const char* name : {"qorvex-03.dat.tmp", "qorvex-7.dat.tmp", "qorvex-50.dat.tmp"})
        EXPECT_FALSE(plat::fs::isFile((folder_ + "/" + name).c_str())) << name;
    for (const char* name : {"notes.dat.tmp", "qorvex-03.tmp", "qorvex-03.dat.tmp~"})
        EXPECT_TRUE(plat::fs::isFile((folder_ + "/" + name).c_str())) << name;

    const std::vector<std::uint8_t> data = image(0x44);
    const std::string temp = slotPath(0) + ".tmp";
    writeAll(temp, stale);
    {
        fst::FailureInjection inject;
        inject.SetFreeSpace(100);  // too little for the save: the write stops before its own file
        const std::uint8_t header[kSaveHeaderSize] = {};
        EXPECT_FALSE(writeSlotFile(0, header, data.data(), kImageSize, nullptr));
    }
    EXPECT_FALSE(plat::fs::isFile(temp.c_str()));
    writeAll(temp, stale);
    ASSERT_TRUE(list.saveNew(data.data(), kImageSize));
    EXPECT_FALSE(plat::fs::isFile(temp.c_str()));
    EXPECT_EQ(readAll(slotPath(0)).size(), std::size_t(kSaveHeaderSize + kImageSize));
}

// The folder is flushed after the rename, so a power cut cannot bring back the previous save.
// A failed flush fails the save, though the new file is in place.
TEST_F(SaveFilesTest, TheSaveFolderIsFlushedAfterTheRename) {
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    const std::vector<std::uint8_t> first = image(0x11), second = image(0x22);
    {
        // With no failure set, the object only counts calls: one flush for the save and a second
        // for the copy.
        fst::FailureInjection inject;
        ASSERT_TRUE(list.saveNew(first.data(), kImageSize));
        EXPECT_EQ(inject.Calls(fst::Operation::FlushFolder), 1);
        ASSERT_TRUE(copySlotFile(0, 4));
        EXPECT_EQ(inject.Calls(fst::Operation::FlushFolder), 2);
    }
    fst::FailureInjection inject;
    // The failure repeats, as both the write and the copy below must meet it.
    inject.Fail(fst::Operation::FlushFolder, -1, 0, "Brisklane");
    // Here a false result does not mean the old slot survived, unlike a failure before the rename:
    // the new image is already on disk.
    EXPECT_FALSE(list.writeSlot(list.getEntry(0), second.data(), kImageSize, false));
    EXPECT_EQ(readAll(slotPath(0))[kSaveHeaderSize], 0x22);  // renamed before the flush
    EXPECT_FALSE(copySlotFile(0, 5));
}

TEST_F(SaveFilesTest, CopyAndPrepareTheAutomaticEntry) {
    SaveSlotList list;
    ASSERT_TRUE(list.build(true, 0));
    const std::vector<std::uint8_t> data = image(0x33);
    SaveSlotEntry* automatic = list.prepareAutomaticEntry();
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->slot, kAutoSaveSlot);
    // Preparing the automatic entry leaves the list with no entry for a new manual save.
    EXPECT_EQ(list.getNewEntry(), nullptr);
    ASSERT_TRUE(list.writeSlot(automatic, data.data(), kImageSize, true));
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), kAutoSaveSlot);
    EXPECT_EQ(vireo::db::getLastSaveSlot(), -1);  // the automatic slot is never the last one used
    ASSERT_TRUE(copySlotFile(kAutoSaveSlot, 4));
    EXPECT_EQ(readAll(slotPath(4)), readAll(slotPath(kAutoSaveSlot)));
    // Slot 6 has no file, so there is nothing to copy.
    EXPECT_FALSE(copySlotFile(6, 5));
    // The busy count must return to 0 after the failed copy as well as after the good ones.
    EXPECT_EQ(vireo::db::getSaveBusyCount(), 0);
}

TEST_F(SaveFilesTest, TheAutomaticSaveWritesSlot50WithoutTheConfigurationFlag) {
    // Slot 7 is made current to show that the automatic write ignores it and goes to its own slot.
    vireo::db::setCurrentSaveSlot(7);
    const std::vector<std::uint8_t> data = image(0x44);
    // writeAutomatic gets its own copy, so the later comparison is with bytes it never had in
    // hand.
    std::vector<std::uint8_t> copy = data;
    EXPECT_EQ(AutoSaveDataCreator::writeAutomatic(copy.data(), kImageSize), 1);
    EXPECT_FALSE(plat::fs::isFile(slotPath(7).c_str()));
    const std::vector<std::uint8_t> file = readAll(slotPath(kAutoSaveSlot));
    ASSERT_EQ(file.size(), std::size_t(kSaveHeaderSize + kImageSize));
    EXPECT_EQ(file[0], 13);
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), kAutoSaveSlot);
    EXPECT_EQ(AutoSaveDataCreator::checkAutomatic(), 1);
    std::vector<std::uint8_t> back(kImageSize);
    EXPECT_EQ(AutoSaveDataCreator::readAutomatic(back.data(), kImageSize), kImageSize);
    EXPECT_EQ(back, data);

    // A failed automatic write keeps the current slot.
    vireo::db::setCurrentSaveSlot(3);
    {
        fst::FailureInjection inject;
        inject.Fail(fst::Operation::Rename, -1);
        EXPECT_EQ(AutoSaveDataCreator::writeAutomatic(copy.data(), kImageSize), -1);
    }
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), 3);
    // Slot 3 is current again and has no file; the check and the read both give -1, where they
    // gave 1 and 96 while the automatic slot was current.
    EXPECT_EQ(AutoSaveDataCreator::checkAutomatic(), -1);
    EXPECT_EQ(AutoSaveDataCreator::readAutomatic(back.data(), kImageSize), -1);
}

}  // namespace
