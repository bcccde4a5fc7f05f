// The world-state section "loader": its 28-byte payload through the save machines, the
// database's overrides on deserialize, and the restore steps over real loader threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/LoaderResourceNameListSaveManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>
#include "HeldLoadJob.h"

using namespace vireo::loader;

namespace {

// Upper limit for polling the restore, so loaders that never become free fail the test instead of
// hanging it.
constexpr auto kBound = std::chrono::seconds(10);

FixedName N(const char* text) { return FixedName::fromText(text); }

// Keeps its image in memory, unenciphered.
class MemoryCreator : public Gf::SaveDataCreator {
public:
    // The whole saved image. The tests copy it from one creator to another, which stands for
    // writing a file and reading it back later.
    std::vector<std::uint8_t> disk;

protected:
    // Takes the image in one go and reports 1, finished, on the first call, so a save never has to
    // wait for the medium.
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override {
        disk.assign(buffer, buffer + size);
        return 1;
    }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        // An image larger than the caller's buffer is refused with -2 before the copy, which would
        // otherwise run past the buffer. On success the result is the number of bytes read.
        if (std::int32_t(disk.size()) > size) return -2;
        std::memcpy(buffer, disk.data(), disk.size());
        return std::int32_t(disk.size());
    }
};

// Drives a save or load machine by calling its step until it answers something other than 0, at
// most 1000 times. A result of 0 therefore means it never finished, and the callers' check for 1
// fails on a stall as well as on an error code.
std::int32_t run(std::int32_t (Gf::SaveDataCreator::*step)(), Gf::SaveDataCreator& creator) {
    for (int i = 0; i < 1000; ++i)
        if (std::int32_t r = (creator.*step)(); r != 0) return r;
    return 0;
}

// Records the read position the deserialize left, so the payload size shows.
class ProbedNames : public LoaderResourceNameListSaveManager {
public:
    using LoaderResourceNameListSaveManager::LoaderResourceNameListSaveManager;
    // The position is taken after the base class has written, so it covers the complete payload of
    // this section.
    void serialize() override {
        LoaderResourceNameListSaveManager::serialize();
        written = getWritePos();
    }
    // Version and revision are copied here too, straight after the base has read its data, so the
    // test can look at them once the machine is done.
    void deserialize() override {
        LoaderResourceNameListSaveManager::deserialize();
        readBytes = getReadPos();
        version = getLoadedVersion();
        revision = getLoadedRevision();
    }
    // The -1 tells a serialize or deserialize that never ran apart from one that moved zero bytes.
    std::int32_t written = -1, readBytes = -1;
    std::uint32_t version = 0, revision = 0;
};

// The save hooks are lambdas without captures, so the names they answer with live in globals. They
// outlast a single test, which is why SetUp empties them.
FixedName gCharaSet{};
FixedName gBgOverride{}, gCharaOverride{};
// Hands a pending name out once: the name is copied to out and then emptied, so a second call
// answers false. An empty name means there is no override, and out stays untouched.
bool takeInto(FixedName& pending, FixedName* out) {
    if (pending.isEmpty()) return false;
    *out = pending;
    pending = FixedName{};
    return true;
}

LoaderSaveHooks hooks() {
    LoaderSaveHooks h;
    h.currentCharaSetName = [] { return gCharaSet; };
    h.takeBgSetOverride = [](FixedName* out) { return takeInto(gBgOverride, out); };
    h.takeCharaSetOverride = [](FixedName* out) { return takeInto(gCharaOverride, out); };
    return h;
}

// The background loader keeps a requested set only for a location the zone knows.
BgLoaderHooks knownLocations() {
    // Whatever the set is called, it gets location 3, so the names these tests request count as
    // known and are kept.
    BgLoaderHooks h;
    h.locationOfMapSet = [](const FixedName&) { return 3; };
    return h;
}

class LoaderSaveSection : public ::testing::Test {
protected:
    void SetUp() override {
        gCharaSet = gBgOverride = gCharaOverride = FixedName{};
        bgLoader_.setHooks(knownLocations());
    }
    // The first two tests pass no loaders to the section, yet the set requested on this object is
    // the background name they expect to find in the image.
    BgLoader bgLoader_;
};

}  // namespace

// Saves with one manager and loads with another, for ordinary names, for no names and for names of
// 15 and 14 characters. The payload has to stay at 28 bytes in each case, so its size does not
// depend on the length of the names.
TEST_F(LoaderSaveSection, ThePayloadIs28BytesAndRoundTripsThroughTheMachines) {
    const struct {
        const char* charaSet;
        const char* bgSet;
    } cases[] = {{"chset_wg", "mapset_wg"}, {"", ""}, {"chset_fifteen_c", "mapset_fifteen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.charaSet) + "/" + c.bgSet);
        gCharaSet = N(c.charaSet);
        bgLoader_.setRequestedMapSet(N(c.bgSet));
        // The reader is a separate object that has never seen the names, so what it holds after
        // the load must have come out of the image.
        ProbedNames writer(nullptr), reader(nullptr);
        writer.setHooks(hooks());
        reader.setHooks(hooks());
        FixedName name{};
        writer.getName(&name);
        EXPECT_STREQ("loader", name.c_str());
        EXPECT_EQ(1, writer.isWorldState());
        EXPECT_EQ(256, writer.getSizeEstimate());

        MemoryCreator save;
        save.registerSerializer(&writer);
        ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateSave, save));
        EXPECT_EQ(28, writer.written);
        MemoryCreator load;
        load.disk = save.disk;
        load.registerSerializer(&reader);
        ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateLoad, load));
        EXPECT_EQ(28, reader.readBytes);
        EXPECT_EQ(1824u, reader.version);
        EXPECT_EQ(1u, reader.revision);
        EXPECT_STREQ(c.charaSet, reader.savedCharaset().c_str());
        EXPECT_STREQ(c.bgSet, reader.savedBgSet().c_str());
    }
}

TEST_F(LoaderSaveSection, OverridesReplaceTheSavedNamesOnceAndAreCleared) {
    gCharaSet = N("chset_saved");
    bgLoader_.setRequestedMapSet(N("mapset_saved"));
    ProbedNames names(nullptr);
    names.setHooks(hooks());
    MemoryCreator save;
    save.registerSerializer(&names);
    ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateSave, save));

    // Set after the save, so the image still holds the saved names and the overrides can take
    // effect only while loading.
    gBgOverride = N("mapset_override");
    gCharaOverride = N("chset_override");
    MemoryCreator load;
    load.disk = save.disk;
    load.registerSerializer(&names);
    ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateLoad, load));
    EXPECT_STREQ("chset_override", names.savedCharaset().c_str());
    EXPECT_STREQ("mapset_override", names.savedBgSet().c_str());
    EXPECT_TRUE(gBgOverride.isEmpty());
    EXPECT_TRUE(gCharaOverride.isEmpty());

    // Without overrides the next load keeps what it read.
    load.disk = save.disk;
    // Both globals were emptied by the load before, so takeInto answers false and the names from
    // the image stand. The same creator can be driven again after it has reported 1.
    ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateLoad, load));
    EXPECT_STREQ("chset_saved", names.savedCharaset().c_str());
    EXPECT_STREQ("mapset_saved", names.savedBgSet().c_str());
}

namespace {

using GateJob = vireo::loader::test::HeldLoadJob;

// Counts occurrences by searching on from one character after each hit, so overlapping ones count
// too: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// Loads the saved names, blocks loader 0 with a held job and shows that the restore stays at step
// 1 without printing anything. Once the gate opens, the restore is polled to its end, and the
// saved background set must have been requested again.
TEST_F(LoaderSaveSection, TheRestoreWaitsForBusyLoadersAndAsksForTheSavedSetOnLoaderFour) {
    // The switch is remembered because the checks below read the debug output, and the last line
    // of the test puts it back.
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    vireo::initDebugLog();
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    {
        // The inner block destroys the loaders before the script task ids and the log switch are
        // reset below it.
        AsyncLoaderManager loaders;
        AsyncLoadServices services = loaders.services();
        // The current services are fetched, changed in one field and set again, so the others keep
        // their values.
        services.bgLoader = &bgLoader_;
        loaders.setServices(services);

        // The saved names come in through a deserialize.
        gCharaSet = N("chset_wg");
        bgLoader_.setRequestedMapSet(N("mapset_wg"));
        ProbedNames names(&loaders);
        names.setHooks(hooks());
        MemoryCreator save;
        save.registerSerializer(&names);
        ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateSave, save));
        // Replaces the current request after the save. The final check for "mapset_wg" can then
        // pass only if the restore asked for the saved set.
        bgLoader_.setRequestedMapSet(N("mapset_other"));
        MemoryCreator load;
        load.disk = save.disk;
        load.registerSerializer(&names);
        ASSERT_EQ(1, run(&Gf::SaveDataCreator::updateLoad, load));

        plat::os::testing::DebugOutputCapture capture;
        GateJob gate;
        loaders.loader(0)->requestJob(&gate);
        // Waits until the job is really running. Without this, load() could be called while loader
        // 0 is still idle and would not have to wait.
        ASSERT_TRUE(gate.waitStarted());
        EXPECT_FALSE(names.load());  // step 0 runs, step 1 waits
        EXPECT_EQ(1, names.step());
        EXPECT_EQ(1u, count(capture.Text(), "[LoaderResourceNameListSaveManager] chset_wg\n"));
        EXPECT_EQ(1u, count(capture.Text(), "[LoaderResourceNameListSaveManager::load]step=0 / "));
        const std::string before = capture.Text();
        EXPECT_FALSE(names.load());  // no progress: nothing printed
        EXPECT_EQ(1, names.step());
        EXPECT_EQ(before, capture.Text());

        gate.open();
        bool done = false;
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (!done && std::chrono::steady_clock::now() < end) {
            done = names.load();
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done);
        // A finished restore is back at step 0, the same step from which it started.
        EXPECT_EQ(0, names.step());
        const std::string text = capture.Text();
        EXPECT_EQ(1u, count(text, "[LoaderResourceNameListSaveManager] mapset_wg\n"));
        EXPECT_EQ(1u, count(text, "[LoaderResourceNameListSaveManager::load]total "));
        // The request reached the background loader through loader 4.
        EXPECT_STREQ("mapset_wg", bgLoader_.getRequestedMapSet().c_str());
    }
    vireo::main::testing::resetScriptTaskIds();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
}

TEST_F(LoaderSaveSection, TheInstanceIsMadeOnce) {
    ASSERT_EQ(nullptr, LoaderResourceNameListSaveManager::instance());
    LoaderResourceNameListSaveManager* first = LoaderResourceNameListSaveManager::createInstance(nullptr);
    // A second call hands back the existing object instead of making another one.
    EXPECT_EQ(first, LoaderResourceNameListSaveManager::createInstance(nullptr));
    EXPECT_EQ(first, LoaderResourceNameListSaveManager::instance());
    // Without loaders the restore runs through at once.
    EXPECT_TRUE(first->load());
    // The test deletes the object itself, and the destructor must clear the stored pointer, or
    // instance() would go on returning a dead object.
    delete first;
    EXPECT_EQ(nullptr, LoaderResourceNameListSaveManager::instance());
}
