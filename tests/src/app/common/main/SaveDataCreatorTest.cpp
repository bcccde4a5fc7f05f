/*
 * Drives the save and load machines of the main, quick and automatic creators against real slot
 * files in a temporary folder. The fixture registers the same three sections with each creator,
 * builds the digest that the cipher key comes from, and installs a fake screen that stands for the
 * player. A test then steps a machine until it gives a result, and compares the files, the bytes
 * handed back to the sections, the screen's record and the current slot. Digest, key, host, screen
 * and current slot are program-wide, so what a test changes has to be put back.
 */
#include <app/common/main/SaveDataCreators.h>

#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/SaveScreenControl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "SaveTestFiles.h"

namespace {

using namespace vireo::main;
namespace fst = plat::fs::testing;

// A section whose bytes are a vector; what a load hands it lands in `loaded`.
class Section : public Gf::SaveDataSerializer {
public:
    // The size and fill fix the section's saved bytes, so a test can tell from a single value
    // which section, and which save of it, a byte came from.
    Section(const char* name, std::int32_t size, std::uint8_t fill, bool world = false)
        : name_(name), value(std::size_t(size), fill), world_(world) {}
    std::int32_t isWorldState() override { return world_ ? 1 : 0; }
    void serialize() override { write(value.data(), std::int32_t(value.size())); }
    // The length read comes from the live value and not from the image, so a test must keep the
    // size unchanged between save and load. As a call always fills loaded to that size, an empty
    // loaded proves that no load reached this section.
    void deserialize() override {
        loaded.assign(value.size(), 0);
        read(loaded.data(), std::int32_t(loaded.size()));
    }
    std::uint32_t getVersion() override { return version; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return std::int32_t(value.size()); }
    void getName(FixedName* out) override { *out = FixedName::fromText(name_.c_str()); }

    std::string name_;
    std::vector<std::uint8_t> value;
    std::vector<std::uint8_t> loaded;
    bool world_;
    // Counts in the digest: after a change and a new buildDigest, files written under the old
    // version no longer load.
    std::uint32_t version = 3;
};

bool sameKey(const Gf::SaveCipherKey& a, const Gf::SaveCipherKey& b) {
    return a.words[0] == b.words[0] && a.words[1] == b.words[1];
}

// Calls one step of a machine until it returns something other than 0, which means still busy.
// Here 1 is success and -1 failure. A machine that never finishes gives 0 after 10000 turns, which
// fails the caller's expectation instead of hanging the run. A step that blocks inside itself is
// not bounded by this.
template <typename Creator>
std::int32_t run(Creator& c, std::int32_t (Gf::SaveDataCreator::*step)()) {
    for (int i = 0; i < 10000; ++i) {
        std::int32_t r = (c.*step)();
        if (r != 0) return r;
    }
    return 0;
}

// The player at the save screen: records how it was opened and makes one choice.
class FakeScreen : public vireo::main::SaveScreenControl {
public:
    SaveDataCreator* creator = nullptr;
    std::function<void()> choose;  // called once the screen is open; none: cancel
    int opens = 0;
    bool saveMode = false, flag = false;
    // The start values lie outside what an opened screen receives: -1 is a real automaticPosition,
    // meaning that the list has no automatic slot, so "not opened yet" has to be -2.
    std::int32_t count = -1, automaticPosition = -2;
    int reports = 0;
    bool reported = false;
    std::vector<std::string> messages;
    int idleTurns = 0;

    // The choice is made inside this call, so the request is already pending when the machine gets
    // control back. The open state and the idle count are set first, because the choice may itself
    // ask about the screen.
    bool openSaveScreen(bool save, std::int32_t n, bool f, std::int32_t automatic) override {
        ++opens;
        saveMode = save;
        count = n;
        flag = f;
        automaticPosition = automatic;
        open_ = true;
        idleTurns = 0;
        if (choose) choose();
        return true;
    }
    // Each query counts as a frame. After an opening the first three answer true and the fourth
    // closes the screen, which is how a test without a request ends as a cancel.
    bool isSaveScreenOpen() override {
        // A player who asks for nothing leaves after a few frames.
        if (++idleTurns > 3) open_ = false;
        return open_;
    }
    // The count is kept beside the value because false is also the start value of reported: only
    // reports tells a reported failure from no report at all.
    void reportSaveResult(bool success) override {
        ++reports;
        reported = success;
        if (onReport) onReport();
    }
    std::function<void()> onReport;  // while the list is still open
    // Done at once, so the machine has no result display to wait for.
    bool isSaveResultDone() override { return true; }
    void closeSaveScreen() override { open_ = false; }
    void openSystemMessage(const char*, const char* text) override { messages.push_back(text); }
    // "id|first|second" of each notice; put away at once.
    std::vector<std::string> notices;
    // A null text becomes an empty field, so a notice always has two bars: id "a" with first "1"
    // and no second gives "a|1|".
    bool openSystemNotice(const char*, const char* id, const char* first, const char* second) override {
        notices.push_back(std::string(id) + "|" + (first ? first : "") + "|" + (second ? second : ""));
        return true;
    }

private:
    bool open_ = false;
};

class SaveDataCreatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The slot list's time texts need the language, which the game sets at start-up.
        setLanguage(0);
        markRegionSettingsReady();
        vireo::db::setCurrentSaveSlot(-1);
        vireo::db::setLastSaveSlot(-1);
        // The history name lives in the party manager.
        vireo::db::DatabasePartyManager::createInstance();
        // The instance must exist before the name is set, as it holds the name. This name is not
        // the default history, for which a quick load drops the held image.
        vireo::db::setPartyRecordName(FixedName::fromText("h_xx_NA0001_a"));
        QuickSaveDataCreator::setKeepWorldState(false);
        folder_ = std::string(temp_.Path()) + "/Brisklane/Hollinfall";
        // All three creators get the same sections in the same order. That gives them images of
        // the same layout, so a slot written by one can be read by another.
        for (Section* s : {&progress_, &world_, &tail_}) {
            main_.registerSerializer(s);
            quick_.registerSerializer(s);
            auto_.registerSerializer(s);
        }
        main_.setAutoCreator(&auto_);
        // The digest covers the registered sections, so it can only be built once they are all in.
        // The same holds for the total size on the next line.
        main_.buildDigest(0);
        setSaveImageSize(auto_.getTotalSize());
        screen_.creator = &main_;
        vireo::main::setSaveScreenControl(&screen_);
    }
    // Runs before the fixture's members are destroyed, so the program-wide screen pointer is
    // cleared while screen_ still exists.
    void TearDown() override {
        vireo::main::setSaveScreenControl(nullptr);
        vireo::main::testing::resetRegionSettings();
        vireo::db::DatabasePartyManager::destroyInstance();
    }

    // Two digits with a leading zero, so slot 7 is qorvex-07.dat and the automatic slot 50 is
    // qorvex-50.dat.
    std::string slotPath(int slot) const {
        char name[32];
        std::snprintf(name, sizeof name, "/qorvex-%02d.dat", slot);
        return folder_ + name;
    }

    // Declared before user_, which takes its path: members are built in this order and destroyed
    // in reverse, so the folder outlives the override that points to it.
    fst::TempFolder temp_;
    fst::UserFolderOverride user_{nullptr, temp_.Path()};
    // Time as plat::os reports it moves by the test's hand. Tests that need a bound in real time
    // use std::chrono::steady_clock instead.
    plat::os::testing::ManualClock clock_;
    std::string folder_;
    // The world-state section sits between two others, so its area is not at the image's end.
    Section progress_{"progress", 12, 0x10};
    Section world_{"world", 21, 0x20, true};
    Section tail_{"tail", 7, 0x30};
    SaveDataCreator main_;
    DebugSaveDataCreator quick_;
    AutoSaveDataCreator auto_;
    FakeScreen screen_;
};

TEST_F(SaveDataCreatorTest, TheDigestFollowsTheSectionList) {
    const Gf::SaveCipherKey base = buildSaveKey();
    main_.buildDigest(0);
    EXPECT_TRUE(sameKey(base, buildSaveKey())) << "the same sections give the same key";
    // Without a file controller the resident file is missing: the section list alone counts.
    main_.buildDigest(0x4000F00002ull);
    EXPECT_TRUE(sameKey(base, buildSaveKey()));

    Section extra{"extra", 4, 0};
    // Each row changes one property and puts it back. The renamed section keeps its four letters,
    // "tail" to "tai1", so that the name alone differs and not a length.
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"one more section", [&] { main_.registerSerializer(&extra); }, [&] { main_.unregisterSerializer(&extra); }},
        {"another version", [&] { world_.version = 4; }, [&] { world_.version = 3; }},
        {"another size", [&] { tail_.value.push_back(0); }, [&] { tail_.value.pop_back(); }},
        {"another name", [&] { tail_.name_ = "tai1"; }, [&] { tail_.name_ = "tail"; }},
    };
    for (const Case& c : cases) {
        c.change();
        // The key follows the last digest built, not the live sections, so every change needs this
        // call before buildSaveKey shows it. The undo below is picked up by the next turn's build,
        // or by the one after the loop.
        main_.buildDigest(0);
        EXPECT_FALSE(sameKey(base, buildSaveKey())) << c.what;
        c.undo();
    }
    main_.buildDigest(0);
    EXPECT_TRUE(sameKey(base, buildSaveKey()));
}

TEST_F(SaveDataCreatorTest, AnAutomaticSaveLoadsOnlyUnderItsOwnDigest) {
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
    // The automatic save needs neither a screen nor a request: stepping the machine writes the
    // slot file.
    const std::vector<std::uint8_t> file = readAll(slotPath(kAutoSaveSlot));
    ASSERT_EQ(file.size(), std::size_t(kSaveHeaderSize + auto_.getTotalSize()));
    // The image is enciphered: the first section's name is not readable in the file.
    EXPECT_NE(std::memcmp(file.data() + kSaveHeaderSize, "progress", 8), 0);

    // The live bytes change after the save, so the 0x20 found after the load can only have come
    // from the file.
    world_.value.assign(world_.value.size(), 0x77);
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateLoad), 1);
    EXPECT_EQ(world_.loaded, std::vector<std::uint8_t>(21, 0x20));
    EXPECT_EQ(progress_.loaded, std::vector<std::uint8_t>(12, 0x10));

    // A new version gives another digest and so another key, and the untouched file is refused.
    // Putting version 3 back makes the same file load again, which also shows that the refusal did
    // not alter it.
    world_.version = 9;
    main_.buildDigest(0);
    EXPECT_EQ(run(auto_, &Gf::SaveDataCreator::updateLoad), -1);
    world_.version = 3;
    main_.buildDigest(0);
    EXPECT_EQ(run(auto_, &Gf::SaveDataCreator::updateLoad), 1);

    // The check finds the automatic slot through the current slot.
    ASSERT_EQ(auto_.request(), 1);
    EXPECT_EQ(run(auto_, &Gf::SaveDataCreator::updateRequest), 1);
    // The check gives 1 for a slot that is there.
    EXPECT_EQ(auto_.getCheckResult(), 1);
}

TEST_F(SaveDataCreatorTest, ADamagedSlotFileFailsTheLoad) {
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
    const std::vector<std::uint8_t> good = readAll(slotPath(kAutoSaveSlot));
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    } cases[] = {
        {"a flipped byte in the first block", [](auto& f) { f[kSaveHeaderSize + 3] ^= 0x01; }},
        {"a flipped byte in the trailer", [](auto& f) { f[f.size() - 2] ^= 0x80; }},
        {"a length that is no multiple of 8", [](auto& f) { f.pop_back(); }},
        {"a cut file", [](auto& f) { f.resize(f.size() - 8); }},
        {"no image at all", [](auto& f) { f.resize(kSaveHeaderSize); }},
    };
    for (const Case& c : cases) {
        // Every case damages a fresh copy of the good file, so the damages do not add up.
        std::vector<std::uint8_t> file = good;
        c.damage(file);
        writeAll(slotPath(kAutoSaveSlot), file);
        EXPECT_EQ(run(auto_, &Gf::SaveDataCreator::updateLoad), -1) << c.what;
        // No load succeeds in this test, so loaded stays empty unless a refused image gets as far
        // as the sections.
        EXPECT_TRUE(world_.loaded.empty()) << c.what;
    }
}

// What the title's Continue meets: a damaged slot chosen at the load screen is refused with
// one line naming the slot and why; nothing is read into the sections, the file keeps every
// byte, and the screen hears of the failure for a refusal before the read.
TEST_F(SaveDataCreatorTest, AChosenSlotThatIsCutShortDamagedOrNewerIsRefusedByNameAndLeftAlone) {
    // The first save makes the automatic slot and then slot 0, whose good bytes each case below
    // starts from.
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);
    const std::vector<std::uint8_t> good = readAll(slotPath(0));
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* line;
    } cases[] = {
        {"cut short", [](auto& f) { f.resize(kSaveHeaderSize + 16); }, "is refused: it is cut short"},
        {"a flipped byte", [](auto& f) { f[kSaveHeaderSize + 20] ^= 0x40; }, "is refused: its contents fail their check"},
        {"a newer format", [](auto& f) { f[0] = kSaveHeaderFormat + 1; }, "is refused: it was written by a newer version"},
    };
    vireo::initDebugLog();
    // The log switch is program-wide. Its state is remembered here and put back after the loop, as
    // the refusal lines are only looked for with logging on.
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        c.damage(file);
        writeAll(slotPath(0), file);
        // Cleared for each case, so that bytes read by mistake in one case do not also fail the
        // next.
        world_.loaded.clear();
        // A request names a position in the screen's list, not a slot number. The position is
        // looked up inside the choice because the list exists only while the screen runs.
        screen_.choose = [this] { EXPECT_TRUE(main_.requestLoad(std::uint8_t(main_.findSlotPosition(0)))); };
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(run(main_, &Gf::SaveDataCreator::updateLoad), -1) << c.what;
        const std::string said = capture.Text();
        const std::string line = std::string("[SaveData] slot 0 (qorvex-00.dat) ") + c.line;
        EXPECT_NE(said.find(line), std::string::npos) << c.what << ":\n" << said;
        // First and last occurrence are the same, so the phrase appears once. Both searches would
        // also agree if it were absent, which the expectation above rules out.
        EXPECT_EQ(said.find("is refused"), said.rfind("is refused")) << c.what << ": one line\n" << said;
        EXPECT_TRUE(world_.loaded.empty()) << c.what;
        EXPECT_EQ(readAll(slotPath(0)), file) << c.what;
    }
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
}

TEST_F(SaveDataCreatorTest, TheFirstSlotSaveCreatesTheAutomaticSlotThenSavesIntoTheNewEntry) {
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    // One run does two writes: with no automatic slot present, the machine makes it first, then
    // opens the screen and serves the request for a new entry.
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);
    const std::int32_t size = main_.getTotalSize();
    const std::vector<std::uint8_t> automatic = readAll(slotPath(kAutoSaveSlot));
    const std::vector<std::uint8_t> saved = readAll(slotPath(0));
    ASSERT_EQ(automatic.size(), std::size_t(kSaveHeaderSize + size));
    ASSERT_EQ(saved.size(), std::size_t(kSaveHeaderSize + size));
    // The first byte of a file is the header's format. It is compared with a literal, so a change
    // of the number that goes to disk is noticed here.
    EXPECT_EQ(saved[0], 13);
    // Only the images are compared. The same sections under the same key give the same bytes,
    // whichever creator wrote the file.
    EXPECT_EQ(std::memcmp(automatic.data() + kSaveHeaderSize, saved.data() + kSaveHeaderSize, std::size_t(size)), 0);
    ASSERT_EQ(screen_.opens, 1);
    EXPECT_TRUE(screen_.saveMode);
    EXPECT_TRUE(screen_.flag);
    // The automatic slot is the only entry when the screen opens: one entry, at position 0. The
    // new slot is written after that.
    EXPECT_EQ(screen_.count, 1);
    EXPECT_EQ(screen_.automaticPosition, 0);
    EXPECT_EQ(screen_.reports, 1);
    EXPECT_TRUE(screen_.reported);
    EXPECT_TRUE(main_.isMachineDone());
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), 0);
    EXPECT_EQ(vireo::db::getLastSaveSlot(), 0);
    // Stops the test before messages[1] is read from a list that is too short.
    ASSERT_GE(screen_.messages.size(), 2u);
    EXPECT_EQ(screen_.messages[1], "$xautosave_04");

    // The slot loads back through the load screen.
    world_.value.assign(21, 0x99);
    screen_.choose = [this] { EXPECT_TRUE(main_.requestLoad(std::uint8_t(main_.findSlotPosition(0)))); };
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateLoad), 1);
    EXPECT_EQ(world_.loaded, std::vector<std::uint8_t>(21, 0x20));
    EXPECT_FALSE(screen_.saveMode);
    // Two entries now, the automatic slot and slot 0, since the load opens the screen on the files
    // that the save left.
    EXPECT_EQ(screen_.count, 2);
}

// Saving from the pause menu: the application is paused before the save starts and the
// creator pauses it again, so no unpaused time passes while the automatic slot is made. The
// save still goes on to its screen and leaves the pause to its owner; a host that says
// "quitting" after a bound ends a hang.
TEST_F(SaveDataCreatorTest, TheFirstSlotSaveFromAPausedGameMakesTheAutomaticSlotAndGoesOn) {
    struct PausedHost : ISaveDataHost {
        // Real time, as the fixture's manual clock stands still unless it is advanced and would
        // never reach a deadline.
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::int32_t pauses = 1;  // the pause menu's
        std::int32_t resumes = 0;
        // The work runs on the calling thread and is finished on return, so the only wait that
        // could hang in this test is one for the pause to end.
        bool postSaveWork(void (*work)(void*), void* argument) override {
            work(argument);
            return true;
        }
        // Pauses nest: the menu's one plus the save's makes 2. A release is counted on its own,
        // because after it the count could still be above zero and isPaused would not show it.
        void setPause(bool paused) override {
            pauses += paused ? 1 : -1;
            resumes += paused ? 0 : 1;
        }
        bool isPaused() override { return pauses > 0; }
        void waitFrame() override { std::this_thread::yield(); }
        bool isQuitting() override { return std::chrono::steady_clock::now() > deadline; }
    } host;
    setSaveDataHost(&host);
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    const std::int32_t result = run(main_, &Gf::SaveDataCreator::updateSave);
    // Asked straight after the run, because the answer depends on the time of asking. A true here
    // means that the host, not the save, ended the wait.
    const bool quit = host.isQuitting();
    // The host is a local of this test, so the program-wide pointer must be cleared before it goes
    // out of scope.
    setSaveDataHost(nullptr);
    EXPECT_FALSE(quit) << "the save waited for unpaused time that never came";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(plat::fs::isFile(slotPath(kAutoSaveSlot).c_str()));
    EXPECT_EQ(readAll(slotPath(0)).size(), std::size_t(kSaveHeaderSize + main_.getTotalSize()));
    EXPECT_EQ(screen_.opens, 1);
    EXPECT_EQ(host.resumes, 0) << "the pause menu's pause is not the save's to end";
}

// The first save's wait after it made the automatic slot is a second of the clock: on a loaded
// machine each sleep takes longer than asked, and counting the sleeps made the wait longer.
TEST_F(SaveDataCreatorTest, TheWaitAfterTheAutomaticSlotIsASecondOfTheClockHoweverLongTheSleepsTake) {
    struct SlowSleepHost : ISaveDataHost {
        plat::os::testing::ManualClock* clock = nullptr;
        bool postSaveWork(void (*work)(void*), void* argument) override {
            work(argument);
            return true;
        }
        void setPause(bool) override {}
        bool isPaused() override { return true; }
        void waitFrame() override {}
        // Asked once a turn of every wait: each turn loses 5 ms more than its sleep.
        bool isQuitting() override {
            clock->AdvanceMilliseconds(5);
            return false;
        }
    } host;
    host.clock = &clock_;
    setSaveDataHost(&host);
    const std::uint32_t start = plat::os::milliseconds();
    std::uint32_t openedAfter = 0;
    screen_.choose = [&] {
        // Taken inside the choice, which runs as the screen opens, so it covers everything before
        // that: the automatic slot's writes and the wait after them. The clock read is the one
        // that the host moves.
        openedAfter = plat::os::milliseconds() - start;
        EXPECT_TRUE(main_.requestSaveNew());
    };
    const std::int32_t result = run(main_, &Gf::SaveDataCreator::updateSave);
    setSaveDataHost(nullptr);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(screen_.opens, 1);
    // The lower bound is the full second. A wait that counted its turns would gain 5 ms on each of
    // them, so the 100 ms of slack holds for a wait that reads the clock, with its last turn and
    // the turns of other waits.
    EXPECT_GE(openedAfter, 1000u);
    EXPECT_LT(openedAfter, 1100u);
}

TEST_F(SaveDataCreatorTest, LoadingWithoutAnAutomaticSlotOpensTheScreenWithoutWriting) {
    // Only slot 7 exists; a load must neither write slot 50 nor give up.
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);
    // Moves slot 0's file to slot 7. With the automatic slot removed as well, slot 7 is the only
    // entry.
    ASSERT_TRUE(plat::fs::replaceFile(slotPath(0).c_str(), slotPath(7).c_str()));
    ASSERT_TRUE(plat::fs::remove(slotPath(kAutoSaveSlot).c_str()));

    // Position 0 is the first entry of the list, here slot 7. The current slot checked below is
    // therefore 7 and not 0.
    screen_.choose = [this] { EXPECT_TRUE(main_.requestLoad(0)); };
    // The save above made the automatic slot and left its message here. Without the clear, the
    // last check would find that old $xautosave_04.
    screen_.messages.clear();
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateLoad), 1);
    EXPECT_FALSE(plat::fs::isFile(slotPath(kAutoSaveSlot).c_str()));
    EXPECT_EQ(screen_.count, 1);
    EXPECT_EQ(screen_.automaticPosition, -1);
    EXPECT_FALSE(screen_.flag);
    EXPECT_EQ(world_.loaded, std::vector<std::uint8_t>(21, 0x20));
    EXPECT_EQ(vireo::db::getCurrentSaveSlot(), 7);
    for (const std::string& m : screen_.messages) EXPECT_NE(m, "$xautosave_04");
}

TEST_F(SaveDataCreatorTest, AFlippedByteInASlotFailsTheLoadAndIsKeptAsTheLoadStatus) {
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);
    std::vector<std::uint8_t> file = readAll(slotPath(0));
    file[kSaveHeaderSize + 40] ^= 0x04;
    writeAll(slotPath(0), file);
    screen_.choose = [this] { EXPECT_TRUE(main_.requestLoad(std::uint8_t(main_.findSlotPosition(0)))); };
    bool shownDamaged = false, automaticWhole = false;
    // The records can only be read while the list is open, so they are taken from inside the
    // report. The automatic slot is read too, to show that the damage mark falls on the refused
    // entry alone.
    screen_.onReport = [&] {
        SaveSlotRecord record;
        ASSERT_TRUE(main_.slotRecord(main_.findSlotPosition(0), &record));
        shownDamaged = record.damaged;
        ASSERT_TRUE(main_.slotRecord(main_.findSlotPosition(kAutoSaveSlot), &record));
        automaticWhole = !record.damaged;
    };
    EXPECT_EQ(run(main_, &Gf::SaveDataCreator::updateLoad), -1);
    EXPECT_EQ(main_.getLoadStatus(), -1);
    EXPECT_TRUE(world_.loaded.empty());
    EXPECT_TRUE(shownDamaged) << "the screen shows the slot as damaged";
    EXPECT_TRUE(automaticWhole);
    EXPECT_EQ(readAll(slotPath(0)), file) << "a refused slot is left as it is";
    // The callback holds references to locals of this test, while the screen lives on into
    // TearDown.
    screen_.onReport = nullptr;
}

TEST_F(SaveDataCreatorTest, RequestsAreRefusedWhilePendingOrLocked) {
    EXPECT_TRUE(main_.isRequestIdle());
    // Accepted although no entry 4 exists: a request only records the wish, and the position is
    // looked up when the machine serves it. Until then a further request is refused.
    EXPECT_TRUE(main_.requestSaveOver(4));
    EXPECT_FALSE(main_.isRequestIdle());
    EXPECT_FALSE(main_.requestLoad(2)) << "a request is pending";
    // The screen opening clears the pending word and the lock.
    screen_.choose = [this] {
        EXPECT_TRUE(main_.requestSaveNew());
        EXPECT_FALSE(main_.requestSaveNew()) << "pending";
    };
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);
    EXPECT_TRUE(main_.isRequestIdle());
    // Pending and lock are two states. Serving the request ends the first, so the creator is idle,
    // but the lock stays and still turns requests away.
    EXPECT_TRUE(main_.isRequestLocked());
    EXPECT_FALSE(main_.requestSaveNew()) << "served but still locked until the screen opens again";
    main_.unlockRequests();
    EXPECT_TRUE(main_.requestSaveNew());
}

TEST_F(SaveDataCreatorTest, AFailedSaveIntoAnUnknownEntryIsReportedAsFailure) {
    // The request itself succeeds. The failure comes when the machine finds no entry at position
    // 9, after the screen has opened, and so it is reported there.
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveOver(9)); };
    EXPECT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), -1);
    EXPECT_EQ(screen_.reports, 1);
    EXPECT_FALSE(screen_.reported);
    // A cancelled screen ends the save with -1 as well.
    screen_.choose = nullptr;
    EXPECT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), -1);
}

// Every save or load that fails is told before the game goes on: a notice names the slot as
// the screen does ("Save Data N") and the cause of its write, or says the automatic slot could
// not be made and why, or that the chosen slot is damaged. The machine fails with it.
TEST_F(SaveDataCreatorTest, EachFailedSaveOrLoadIsToldInANoticeNamingItsSlotAndWhy) {
    // The notice column is the whole "id|first|second" text. The screen's number is the slot
    // number plus one: a failed write of new slot 0 names "1", and the damaged slot 3 names "4".
    struct Case {
        const char* what;
        // Runs before the fault is armed, so a case can make the automatic slot first and let the
        // fault strike the chosen slot's write instead.
        std::function<void()> before;  // slot files and faults
        std::function<void(fst::FailureInjection&)> fault;
        bool save;
        std::function<void()> choose;
        const char* notice;
    } cases[] = {
        {"no room for the first save's automatic slot", nullptr, [](auto& f) { f.SetFreeSpace(100); }, true, nullptr,
         "$wautosave_01|$save_why_space|"},
        {"the automatic slot cannot be written", nullptr, [](auto& f) { f.Fail(fst::Operation::Rename, -1); }, true,
         nullptr, "$wautosave_01|$save_why_device|"},
        {"a new slot cannot be written", [this] { ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1); },
         [](auto& f) { f.Fail(fst::Operation::Rename, -1); }, true, [this] { EXPECT_TRUE(main_.requestSaveNew()); },
         "$save_fail_00|1|$save_why_device"},
        {"a save over an entry that is not there", [this] { ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1); },
         nullptr, true, [this] { EXPECT_TRUE(main_.requestSaveOver(9)); }, "$save_fail_01||"},
        {"a load of a damaged slot",
         [this] {
             ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
             // A header's length of bytes with no image behind it. The value 13 keeps the format
             // byte equal to that of a real save, so the slot counts as damaged and not as newer.
             writeAll(slotPath(3), std::vector<std::uint8_t>(kSaveHeaderSize, 13));
         },
         nullptr, false, [this] { EXPECT_TRUE(main_.requestLoad(std::uint8_t(main_.findSlotPosition(3)))); },
         "$load_fail_00|4|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases leave files behind. An automatic slot left from one would let the next skip the
        // step that it is meant to fail in.
        for (int slot : {0, 1, 3, kAutoSaveSlot}) plat::fs::remove(slotPath(slot).c_str());
        vireo::db::setCurrentSaveSlot(-1);
        if (c.before) c.before();
        screen_.notices.clear();
        screen_.opens = 0;
        screen_.choose = c.choose;
        main_.unlockRequests();
        std::int32_t result;
        {
            // The faults last only for this block, so they are gone before the next turn's
            // preparations write their files.
            fst::FailureInjection inject;
            if (c.fault) c.fault(inject);
            result = run(main_, c.save ? &Gf::SaveDataCreator::updateSave : &Gf::SaveDataCreator::updateLoad);
        }
        EXPECT_EQ(result, -1);
        // The whole list is compared, so a second notice for the same failure would fail the test
        // as well.
        EXPECT_EQ(screen_.notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(screen_.opens, c.choose ? 1 : 0) << "no screen opens without an automatic slot";
    }
    screen_.choose = nullptr;
    // The automatic save without the screen (the zone's save before a jump) is told alike.
    screen_.notices.clear();
    {
        fst::FailureInjection inject;
        inject.Fail(fst::Operation::Rename, -1);
        EXPECT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), -1);
    }
    EXPECT_EQ(screen_.notices, std::vector<std::string>{"$wautosave_01|$save_why_device|"});
}

TEST_F(SaveDataCreatorTest, TheScreenReadsAndDeletesEntriesWhileItIsOpen) {
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);  // slots 50 and 0
    screen_.choose = [this] { EXPECT_TRUE(main_.requestSaveNew()); };
    main_.unlockRequests();
    ASSERT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), 1);  // slot 1

    // Adds the refresh call to the fake screen, so the test can see which position the creator
    // asks to redraw after a deletion.
    struct Refresh : FakeScreen {
        std::vector<std::int32_t> refreshed;
        void refreshSaveScreen(std::int32_t position) override { refreshed.push_back(position); }
    } screen;
    screen.creator = &main_;
    vireo::main::setSaveScreenControl(&screen);
    screen.choose = [this, &screen] {
        SaveSlotRecord record{};
        // The automatic slot and slots 0 and 1.
        ASSERT_EQ(main_.slotCount(), 3);
        const std::int32_t one = main_.findSlotPosition(1);
        ASSERT_NE(one, kNoSlot);
        ASSERT_TRUE(main_.slotRecord(one, &record));
        EXPECT_EQ(record.number, 1);
        EXPECT_FALSE(record.damaged);
        // The hour has no leading zero, so the text is 18 characters for "2:45:23" and 19 for an
        // hour of two digits.
        const std::size_t length = std::strlen(record.timeText);  // "2026/12/17 2:45:23"
        EXPECT_TRUE(length == 18 || length == 19) << record.timeText;
        EXPECT_EQ(record.timeText[4], '/') << record.timeText;
        ASSERT_TRUE(main_.newSlotRecord(&record));
        // The new entry takes the lowest free number: 2 while 0 and 1 are taken, and 1 again once
        // that slot is deleted below.
        EXPECT_EQ(record.number, 2);
        EXPECT_FALSE(main_.slotRecord(7, &record));
        // The two answers differ in kind: the current slot is given as a slot number, the last
        // used one as a position in the list.
        EXPECT_EQ(main_.currentGameSlot(), 1);
        EXPECT_EQ(main_.lastUsedSlot(1), one);

        EXPECT_TRUE(main_.deleteSlot(std::int32_t(one), false));
        EXPECT_EQ(screen.refreshed, std::vector<std::int32_t>{one});
        // A deleted entry keeps its place in the list and reads as damaged, so the other positions
        // stay valid while the screen is open.
        ASSERT_TRUE(main_.slotRecord(one, &record));
        EXPECT_TRUE(record.damaged);
        ASSERT_TRUE(main_.newSlotRecord(&record));
        EXPECT_EQ(record.number, 1) << "the freed number is the new entry's";
        EXPECT_FALSE(main_.deleteSlot(std::int32_t(one), false)) << "already gone";
    };
    main_.unlockRequests();
    // The choice makes no request, so the screen goes idle, closes and ends the save with -1. The
    // deletion made meanwhile stands.
    EXPECT_EQ(run(main_, &Gf::SaveDataCreator::updateSave), -1);  // the player then leaves
    EXPECT_FALSE(plat::fs::isFile(slotPath(1).c_str()));
    EXPECT_TRUE(plat::fs::isFile(slotPath(0).c_str()));
    // Outside a run of the screen there is no list to read.
    SaveSlotRecord record{};
    EXPECT_FALSE(main_.slotRecord(0, &record));
    EXPECT_EQ(main_.slotCount(), 0);
    // The local screen is about to go out of scope, so the fixture's own takes its place again.
    vireo::main::setSaveScreenControl(&screen_);
}

TEST_F(SaveDataCreatorTest, TheHeldImageIsTheLastDecodedOne) {
    // Two automatic saves with different world state; the quick creator reads the slot.
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
    const std::vector<std::uint8_t> first = readAll(slotPath(kAutoSaveSlot));
    world_.value.assign(21, 0x21);
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
    const std::vector<std::uint8_t> second = readAll(slotPath(kAutoSaveSlot));
    // The quick creators decipher with a key set for them all, which has to match the one that the
    // automatic save used. The last line of the test sets the default again for the tests that
    // follow.
    QuickSaveDataCreator::setKey(buildSaveKey());

    // Offset of the world section's first byte: three 32-byte section records come first, then the
    // 12 bytes of progress, so 96 + 12 = 108.
    const std::int32_t worldAt = 3 * 32 + 12;
    writeAll(slotPath(kAutoSaveSlot), first);
    ASSERT_EQ(run(quick_, &Gf::SaveDataCreator::updateLoad), 1);
    ASSERT_NE(quick_.getHeldImage(), nullptr);
    EXPECT_EQ(std::memcmp(quick_.getHeldImage(), "progress", 8), 0) << "held after decoding, not before";
    // The live section holds 0x21 by now, so 0x20 shows that the held copy comes from the file
    // just loaded.
    EXPECT_EQ(quick_.getHeldImage()[worldAt], 0x20);

    // A rejected image leaves the held copy alone.
    std::vector<std::uint8_t> damaged = second;
    damaged[kSaveHeaderSize + 5] ^= 1;
    writeAll(slotPath(kAutoSaveSlot), damaged);
    EXPECT_EQ(run(quick_, &Gf::SaveDataCreator::updateLoad), -1);
    // Both machines, the load and the read-only one, must refuse the file without touching the
    // held copy.
    EXPECT_EQ(run(quick_, &Gf::SaveDataCreator::updateReadOnly), -1);
    EXPECT_EQ(quick_.getHeldImage()[worldAt], 0x20);

    // Every load refreshes it, the read-only machine's included.
    writeAll(slotPath(kAutoSaveSlot), second);
    ASSERT_EQ(run(quick_, &Gf::SaveDataCreator::updateReadOnly), 1);
    EXPECT_EQ(quick_.getHeldImage()[worldAt], 0x21);
    writeAll(slotPath(kAutoSaveSlot), first);
    ASSERT_EQ(run(quick_, &Gf::SaveDataCreator::updateLoad), 1);
    EXPECT_EQ(quick_.getHeldImage()[worldAt], 0x20);

    // The default history drops it.
    vireo::db::setPartyRecordName(FixedName::fromText("h_wd_NA0000_a"));
    ASSERT_EQ(run(quick_, &Gf::SaveDataCreator::updateLoad), 1);
    EXPECT_EQ(quick_.getHeldImage(), nullptr);
    QuickSaveDataCreator::setKey(QuickSaveDataCreator::kDefaultKey);
}

TEST_F(SaveDataCreatorTest, KeptWorldStateIsRestoredSectionBySection) {
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateLoad), 1);  // holds world 0x20
    world_.value.assign(21, 0x55);
    progress_.value.assign(12, 0x66);
    tail_.value.assign(7, 0x77);

    // The order matters. With keep on, the save takes the world bytes from the held image, 0x20,
    // and the load then holds them again. With keep off, the live 0x55 is saved. The other way
    // round, the first load would hold 0x55 and the kept run could no longer be told apart.
    for (bool keep : {true, false}) {
        QuickSaveDataCreator::setKeepWorldState(keep);
        ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
        ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateLoad), 1);
        EXPECT_EQ(world_.loaded, std::vector<std::uint8_t>(21, keep ? 0x20 : 0x55)) << keep;
        EXPECT_EQ(progress_.loaded, std::vector<std::uint8_t>(12, 0x66)) << keep;
        EXPECT_EQ(tail_.loaded, std::vector<std::uint8_t>(7, 0x77)) << "the section after the world state is the new one";
    }
    // The switch is shared by all quick creators and would otherwise outlast this test.
    QuickSaveDataCreator::setKeepWorldState(false);
}

TEST_F(SaveDataCreatorTest, QuickNamesComeFromTheNameDigest) {
    char name[32];
    // md5sum of 16 zero bytes: 4ae71336e44bf9bf79d2752e234818a5.
    QuickSaveDataCreator::makeQuickName('D', name, sizeof name, FixedName{});
    // The hexadecimal part agrees with bytes 1, 3 and 5 of that digest, counted from 0: e7, 36 and
    // 4b in upper case, then the letter passed in. The debug creator gives the same name without
    // being handed the letter.
    EXPECT_STREQ(name, "QE7364BD.DAT");
    quick_.makeFileName(name, sizeof name, FixedName{}, false);
    EXPECT_STREQ(name, "QE7364BD.DAT");
    auto_.makeFileName(name, sizeof name, FixedName{}, false);
    EXPECT_STREQ(name, "APP.DAT");
}

TEST_F(SaveDataCreatorTest, TheSlotCheckCountsSlotFilesOnTheWorker) {
    // A worker thread of its own, as "GameInitializer" would be.
    struct Host : ISaveDataHost {
        // Counts the posts, to show that one check posts its work once however often it is polled.
        std::atomic<int> posts{0};
        std::vector<std::thread> threads;
        bool postSaveWork(void (*work)(void*), void* argument) override {
            ++posts;
            threads.emplace_back(work, argument);
            return true;
        }
        void waitFrame() override { std::this_thread::yield(); }
        // A std::thread that is destroyed while still joinable ends the program, so each is joined
        // here.
        ~Host() override {
            for (std::thread& t : threads) t.join();
        }
    } host;
    setSaveDataHost(&host);
    for (int slot : {2, 9}) {
        ASSERT_TRUE(plat::fs::createFolders(folder_.c_str()));
        // These bytes are no valid save. The check still gives 2, as it counts the files and does
        // not judge their contents.
        std::vector<std::uint8_t> bytes(600, 1);
        writeAll(slotPath(slot), bytes);
    }
    ASSERT_EQ(main_.requestSlotCheck(), 1);
    std::int32_t r = 0;
    // The worker is a real thread: a loaded machine may keep it waiting, so the bound is time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The helper run is not used here: its 10000 turns could pass before the worker thread has
    // even started.
    while (r == 0 && std::chrono::steady_clock::now() < deadline) {
        r = main_.updateRequest();
        if (r == 0) std::this_thread::yield();
    }
    setSaveDataHost(nullptr);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(main_.getCheckResult(), 2);
    EXPECT_EQ(host.posts.load(), 1);
}

}  // namespace

namespace {

TEST_F(SaveDataCreatorTest, DamagedSlotFilesAreNamedShownDamagedAndNeverRead) {
    ASSERT_EQ(run(auto_, &Gf::SaveDataCreator::updateSave), 1);
    const std::vector<std::uint8_t> good = readAll(slotPath(kAutoSaveSlot));
    struct Case {
        int slot;
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* named;
    } cases[] = {
        {1, "cut short", [](auto& f) { f.resize(f.size() - 8); }, "cut short"},
        {2, "header only", [](auto& f) { f.resize(kSaveHeaderSize); }, "cut short"},
        {3, "a flipped byte", [](auto& f) { f[kSaveHeaderSize + 17] ^= 0x20; }, "fail their check"},
        {4, "a newer format", [](auto& f) { f[0] = kSaveHeaderFormat + 1; }, "newer version"},
        {5, "bytes past the end", [](auto& f) { f.insert(f.end(), 8, 0); }, "longer than a save"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        c.damage(file);
        writeAll(slotPath(c.slot), file);
    }
    // A folder where a slot file should be, and a number past the slots: neither is an entry.
    ASSERT_TRUE(plat::fs::createFolders((folder_ + "/qorvex-06.dat").c_str()));
    writeAll(folder_ + "/qorvex-77.dat", good);

    SaveSlotList list;
    ASSERT_TRUE(list.build(false, 0));
    // Building the list takes in damaged files as entries too. The damage is found later, when a
    // header is loaded, so the count is 5 + 1 = 6.
    ASSERT_EQ(list.getCount(), 6) << "the five damaged slots and the automatic one";
    // Twice the image size, so the file with 8 extra bytes has room in the buffer and is not
    // refused for lack of it.
    std::vector<std::uint8_t> image(std::size_t(auto_.getTotalSize()) * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSlotEntry* e = list.getEntry(list.findPosition(c.slot));
        ASSERT_NE(e, nullptr);
        // A capture for each slot, so that the line of one slot cannot satisfy the check of
        // another.
        plat::os::testing::DebugOutputCapture capture;
        // True even for a damaged file: the header call succeeds, and the entry's damaged flag
        // carries the finding.
        ASSERT_TRUE(list.loadHeader(e));
        EXPECT_TRUE(e->damaged);
        EXPECT_NE(capture.Text().find(c.named), std::string::npos) << capture.Text();
        char name[32];
        std::snprintf(name, sizeof name, "qorvex-%02d.dat", c.slot);
        EXPECT_NE(capture.Text().find(name), std::string::npos) << "the slot is named";
        vireo::db::setCurrentSaveSlot(-1);
        EXPECT_EQ(list.readSlot(e, image.data(), std::int32_t(image.size())), -1);
        EXPECT_EQ(vireo::db::getCurrentSaveSlot(), -1) << "a refused slot does not become current";
    }
    SaveSlotEntry* automatic = list.getEntry(list.findPosition(kAutoSaveSlot));
    ASSERT_TRUE(list.loadHeader(automatic));
    EXPECT_FALSE(automatic->damaged);
    // On success the read gives the number of image bytes, without the header.
    EXPECT_EQ(list.readSlot(automatic, image.data(), std::int32_t(image.size())), auto_.getTotalSize());
    // 255 is the answer for a slot that has no entry.
    EXPECT_EQ(list.findPosition(6), 255);
    EXPECT_EQ(list.findPosition(77), 255);
    EXPECT_TRUE(plat::fs::isFolder((folder_ + "/qorvex-06.dat").c_str())) << "left as it is";
}

}  // namespace

namespace {

TEST_F(SaveDataCreatorTest, OnlyThePublishedCreatorWithdrawsItselfFromTheScreen) {
    SaveDataCreator other;
    // Publishing stores one program-wide pointer. Withdrawing clears it only if it still points to
    // the caller, so a creator that goes late does not remove its successor.
    setSaveSlotManager(&main_);
    withdrawSaveSlotManager(&other);
    EXPECT_EQ(getSaveSlotManager(), &main_) << "another creator going leaves the published one";
    withdrawSaveSlotManager(&main_);
    EXPECT_EQ(getSaveSlotManager(), nullptr);
}

}  // namespace

namespace {

// The using declaration makes the inherited member public here, so the test can call it directly.
class CapacityProbe : public vireo::main::SaveDataCreator {
public:
    using vireo::main::SaveDataCreator::getLoadCapacity;
};

// The load's buffer and the sections' areas both come from the 1 MiB work memory: a game-sized
// image (about 466 KB of sections) must leave room for both, where twice its size would not.
TEST(SaveDataCreatorLoadRoom, TheLoadBufferAndTheSectionAreasFitTheWorkMemory) {
    CapacityProbe creator;
    struct Case {
        std::int32_t total;
        std::int32_t room;  // expected load capacity
    };
    // 1 MiB is 1048576 bytes. For 1000 the result is 6096. For 466560, doubling would ask for
    // 937216, so the remainder, 1048576 - 466560 - 65536 = 516480, is used. For 600000 that
    // remainder is 383040, less than the image, so the image's own size is the result.
    constexpr std::int32_t kWork = vireo::main::SaveWorkMemory::kSize;
    const Case cases[] = {
        {1000, 2 * 1000 + 4096},                  // small images keep the room for larger old ones
        {466560, kWork - 466560 - 64 * 1024},     // the game's: what is left beside the areas
        {600000, 600000},                         // never less than the image itself
    };
    for (const Case& c : cases) {
        const std::int32_t room = creator.getLoadCapacity(c.total);
        EXPECT_EQ(room, c.room) << c.total;
        EXPECT_GE(room, c.total) << c.total;
        // Buffer and areas can only fit together while the image is below half the work memory,
        // 524288 bytes. At 600000 the two need 1200000, so that case is left out of this check.
        if (c.total < kWork / 2) {
            EXPECT_LE(std::int64_t(room) + c.total, kWork) << c.total;
        }
    }
}

}  // namespace
