// The battle data loader over an archive of the battle package, the script bundle and
// static packs made by vireo-pack's writers, with a script machine double.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_gf/FileIdProbe.h>

#include "../io/IoFixture.h"
#include "KvqWriter.h"

using namespace vireo::loader;
using vireo::ds::Datasheet;
using vireo::ds::DatasheetManager;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// Builds the bytes of a sheet with five fields, uA to uE, so each row line needs a name and five
// values. A writer error fails the test with its message, and the bytes returned may then be
// unusable.
std::vector<std::uint8_t> kvq(const std::string& name, const std::string& title, const std::string& rows) {
    vireo::pack::KvqSheet s;
    std::string error;
    const std::string text = "sheet " + name + "\nversion 0xddc6b1c1\ntitle " + title +
                             "\nfield uA\nfield uB\nfield uC\nfield uD\nfield uE\n" + rows;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &s, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(s, false, &out, &error)) << error;
    return out;
}

std::vector<std::uint8_t> package(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// Has to give the same id the loader works out from a pack's name; otherwise the archive entry
// would not be found and the pack would load without data.
std::uint64_t staticId(const char* name) { return FileIdProbe::makeFileId(10, N(name), 0, "kvq"); }

// Gives 0xFFFFFFFF when the sheet or the row is missing, a value that no row in these tests holds
// in its first field.
std::uint32_t firstWord(const char* sheet, const char* row) {
    Datasheet* s = DatasheetManager::instance()->find(N(sheet));
    if (!s) return 0xFFFFFFFF;
    const std::uint8_t* record = s->findRecord(N(row));
    return record ? vireo::ds::readRecordWord(record, 0) : 0xFFFFFFFF;
}

// Filled by the script hooks. In the command test they run on a loader thread, and the log is read
// after that loader has gone idle.
std::vector<std::string> gScriptLog;

// Sets up the archive, script hooks, sheet manager and loader for each test. The record pool is
// reached through a global function and outlives the loader, so the fixture compares its use
// before and after.
class BattleLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        DatasheetManager::createInstance();
        gScriptLog.clear();
        BattleScriptServices scripts;
        scripts.loadBundle = [](std::uint8_t* data, std::uint32_t size, ScriptClassHandle* handles,
                                std::int32_t count) {
            // The bundle's bytes are logged as text together with the handle count, which gives
            // "load bundle 256" for the entry added below.
            gScriptLog.push_back("load " + std::string(reinterpret_cast<const char*>(data), size) + " " +
                                 std::to_string(count));
            // Marks the first and the last handle, so a test can tell that the loader passed its
            // whole array.
            handles[0] = 7;
            handles[count - 1] = 9;
            return true;
        };
        scripts.releaseHandles = [](ScriptClassHandle* handles, std::int32_t count) {
            // Logs the first handle as well, which shows that the handles are still filled in when
            // they are released.
            gScriptLog.push_back("release " + std::to_string(count) + " " + std::to_string(handles[0]));
        };
        BattleDataLoader::setScriptServices(scripts);
        std::vector<vireo::pack::PackEntry> files;
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> data) {
            // The running number gives each entry its own path.
            files.push_back(vireo::io::test::entry(id, std::move(data), false, "bt/" + std::to_string(files.size())));
        };
        // The titles matter: the sheets in the static packs reuse BtChara and BtConst, and the
        // tests expect to find each one under the base sheet with the same title.
        add(kBattleDataFileId,
            package({{"btl_chara", "", kvq("btl_chara", "BtChara", "row r_base 1 2 3 4 5\n"), ""},
                     {"btl_const", "", kvq("btl_const", "BtConst", "row k 10 0 0 0 0\n"), ""}}));
        add(kBattleScriptBundleFileId, {'b', 'u', 'n', 'd', 'l', 'e'});
        add(staticId("c001"), package({{"c001_bt", "", kvq("c001_bt", "BtChara", "row c001 11 0 0 0 0\n"), ""},
                                       {"c001_k", "", kvq("c001_k", "BtConst", "row c001k 12 0 0 0 0\n"), ""}}));
        add(staticId("c002"), package({{"c002_bt", "", kvq("c002_bt", "BtChara", "row c002 21 0 0 0 0\n"), ""}}));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 0, "sys/bt.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new BattleDataLoader;
        loader_->onInitialize();
        // Read after the loader has been set up, so later differences come from static packs
        // alone.
        poolStart_ = staticPackPool().inUse();
    }
    void TearDown() override {
        // Every load, reload and unload gives its records back to the pool.
        EXPECT_EQ(poolStart_ + std::uint32_t(loader_->packLoader().recordCount()), staticPackPool().inUse());
        // The loader goes first because its destructor has to return the remaining records and
        // remove its sheets; the two checks that follow depend on it, and the sheet manager must
        // still exist then.
        delete loader_;
        EXPECT_EQ(poolStart_, staticPackPool().inUse());
        EXPECT_EQ(0, DatasheetManager::instance()->count());
        DatasheetManager::destroyInstance();
        // The hooks are set on the class, not on one loader, so they would otherwise stay for the
        // next test.
        BattleDataLoader::setScriptServices(BattleScriptServices{});
        ControllerFixture::TearDown();
    }
    BattleDataLoader* loader_ = nullptr;
    std::uint32_t poolStart_ = 0;
};

TEST_F(BattleLoading, BattleDataLoadsOnceAndUnloadsWithItsScripts) {
    loader_->loadBattleData();
    ASSERT_TRUE(loader_->isLoaded());
    EXPECT_EQ(1u, firstWord("btl_chara", "r_base"));
    EXPECT_EQ(10u, firstWord("btl_const", "k"));
    EXPECT_EQ(7u, loader_->scriptHandles()[0]);
    EXPECT_EQ(9u, loader_->scriptHandles()[kBattleScriptHandles - 1]);
    loader_->loadBattleData();  // loaded: nothing is read again
    EXPECT_EQ((std::vector<std::string>{"load bundle 256"}), gScriptLog);
    // The two base sheets. A second read would have shown up here or as another line in the script
    // log.
    EXPECT_EQ(2, DatasheetManager::instance()->count());

    loader_->unloadBattleData();
    EXPECT_FALSE(loader_->isLoaded());
    EXPECT_EQ(0, DatasheetManager::instance()->count());
    // The 7 shows that release comes before the handles are cleared; the next check shows the
    // clearing.
    EXPECT_EQ("release 256 7", gScriptLog.back());
    EXPECT_EQ(0u, loader_->scriptHandles()[0]);

    // Nothing in this test fills the extra handles, so one is set by hand to see it released and
    // zeroed. They form a separate array of 64.
    loader_->extraScriptHandles()[0] = 5;
    loader_->releaseExtraScripts();
    EXPECT_EQ("release 64 5", gScriptLog.back());
    EXPECT_EQ(0u, loader_->extraScriptHandles()[0]);
}

TEST_F(BattleLoading, AStaticPackAttachesToItsParentsAndGoesWithTheLastRelease) {
    loader_->loadBattleData();
    BattlePackLoader& packs = loader_->packLoader();
    packs.loadStaticPack(N("c001"), "chr", false);
    // The second load of the same name adds a reference, not a record, so two unloads are needed
    // to remove the pack.
    packs.loadStaticPack(N("c001"), "chr", false);
    EXPECT_EQ(1, packs.recordCount());
    Datasheet* parent = DatasheetManager::instance()->find(N("btl_chara"));
    ASSERT_NE(nullptr, parent);
    EXPECT_EQ(DatasheetManager::instance()->find(N("c001_bt")), parent->subSheet(0));
    // The row lives in the attached sheet; passing true makes the search go on into sub-sheets.
    EXPECT_NE(nullptr, parent->findRecord(N("c001"), true));
    EXPECT_NE(nullptr, DatasheetManager::instance()->find(N("btl_const"))->findRecord(N("c001k"), true));

    // One of two references goes, so the sheet stays until the next unload.
    packs.unloadStaticPack(N("c001"), "chr", false);
    EXPECT_NE(nullptr, DatasheetManager::instance()->find(N("c001_bt")));
    packs.unloadStaticPack(N("c001"), "chr", false);
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("c001_bt")));
    // The parent must not keep a link to the removed sheet.
    EXPECT_EQ(nullptr, parent->findRecord(N("c001"), true));
    EXPECT_EQ(0, packs.recordCount());
    loader_->unloadBattleData();
}

TEST_F(BattleLoading, ResidentPacksSurviveSweepsAndReloadsUnlessForced) {
    loader_->loadBattleData();
    BattlePackLoader& packs = loader_->packLoader();
    packs.loadStaticPack(N("c001"), "chr", true);
    packs.loadStaticPack(N("c002"), "chr", false);
    // An unforced sweep takes c002 and passes over c001, which was loaded as resident.
    packs.unloadStaticPacks("chr", false);
    EXPECT_EQ(1, packs.recordCount());
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("c002_bt")));

    // Without force the resident pack is not reloaded: the sheets keep the data they use.
    const std::uint8_t* before = packs.packData(N("c001"), "chr");
    packs.reloadStaticPack(N("c001"), "chr", false);
    EXPECT_EQ(before, packs.packData(N("c001"), "chr"));
    EXPECT_EQ(11u, firstWord("c001_bt", "c001"));
    packs.reloadStaticPack(N("c001"), "chr", true);
    // A forced reload puts the data at a new address, so pointers taken from packData() before it
    // must not be kept.
    EXPECT_NE(before, packs.packData(N("c001"), "chr"));
    EXPECT_EQ(11u, firstWord("c001_bt", "c001"));
    // After the reload the new sheet has to be attached to its parent again, or this search would
    // miss the row.
    EXPECT_NE(nullptr, DatasheetManager::instance()->find(N("btl_chara"))->findRecord(N("c001"), true));

    packs.unloadStaticPacks("chr", true);
    EXPECT_EQ(0, packs.recordCount());
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("c001_bt")));
    // A forced sweep drops the reference along with the record.
    EXPECT_FALSE(packs.references().hasReference(N("c001"), "chr"));
    loader_->unloadBattleData();
}

TEST_F(BattleLoading, AMissingPackLeavesARecordWithoutDataThatUnloadRemoves) {
    BattlePackLoader& packs = loader_->packLoader();
    // The archive has no entry for c099. The record is kept all the same, so the matching unload
    // has something to remove.
    packs.loadStaticPack(N("c099"), "chr", false);
    EXPECT_EQ(1, packs.recordCount());
    EXPECT_EQ(nullptr, packs.packData(N("c099"), "chr"));
    packs.reloadStaticPack(N("c099"), "chr", false);  // still no file: nothing changes
    packs.unloadStaticPack(N("c099"), "chr", false);
    EXPECT_EQ(0, packs.recordCount());
}

// Gives names such as "x005" for 5. The tests stay at three digits, which fit the buffer with room
// to spare.
std::string packName(int i) {
    char text[8];
    std::snprintf(text, sizeof text, "x%03d", i);
    return text;
}

TEST_F(BattleLoading, StaticPackRecordsComeFromAPoolOfOneHundredAndTwentyEight) {
    // The counts below are absolute, so the pool has to start empty.
    ASSERT_EQ(0u, poolStart_);
    ASSERT_EQ(kStaticPackPoolSize, staticPackPool().capacity());
    vireo::initDebugLog();
    const bool logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    loader_->loadBattleData();
    BattlePackLoader& packs = loader_->packLoader();
    // Pack "c001" has a file; the others are records without data.
    packs.loadStaticPack(N("c001"), "chr", false);
    // Together with c001 this makes 1 + 127 = 128 records, the whole pool.
    for (int i = 1; i < 128; ++i) packs.loadStaticPack(N(packName(i).c_str()), "chr", false);
    EXPECT_EQ(128, packs.recordCount());
    EXPECT_EQ(128u, staticPackPool().inUse());

    struct Case {
        const char* what;
        const char* load;       // a pack loaded at this point (null: none)
        const char* unload;     // a pack unloaded first (null: none)
        std::int32_t records;   // the loader's records afterwards
        bool loaded;            // the loaded pack holds a reference afterwards
        bool reported;          // the pool's refusal was reported
    };
    // The cases build on each other: x128 is refused, unloading x005 frees the place that x129
    // takes, and x130 then finds the pool full again.
    const Case cases[] = {
        {"the 129th record is refused", "x128", nullptr, 128, false, true},
        {"a freed record is taken again", "x129", "x005", 128, true, false},
        {"full again", "x130", nullptr, 128, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Done before the capture starts, so the captured text belongs to the load alone.
        if (c.unload) packs.unloadStaticPack(N(c.unload), "chr", false);
        plat::os::testing::DebugOutputCapture capture;
        packs.loadStaticPack(N(c.load), "chr", false);
        EXPECT_EQ(c.records, packs.recordCount());
        EXPECT_EQ(128u, staticPackPool().inUse());
        // A refused load must not leave a reference behind, or references and records would no
        // longer match.
        EXPECT_EQ(c.loaded, packs.references().hasReference(N(c.load), "chr"));
        EXPECT_EQ(c.reported, capture.Text().find("no free static-pack record") != std::string::npos)
            << capture.Text();
    }
    // A full pool leaves reloads alone: the sheets keep the data they have.
    const std::uint8_t* before = packs.packData(N("c001"), "chr");
    // c001 is not resident here, so the unchanged pointer comes from the full pool and not from
    // the rule for resident packs.
    packs.reloadStaticPack(N("c001"), "chr", false);
    EXPECT_EQ(before, packs.packData(N("c001"), "chr"));
    EXPECT_EQ(11u, firstWord("c001_bt", "c001"));

    // A pointer from outside the pool, or one freed twice, changes nothing.
    StaticPackRecord outside{};
    staticPackPool().free(&outside);
    // One byte into a record: inside the pool's memory, but not the start of a record, so it is
    // ignored like the outside pointer.
    staticPackPool().free(reinterpret_cast<unsigned char*>(staticPackPool().recordAt(3)) + 1);
    EXPECT_EQ(128u, staticPackPool().inUse());
    packs.unloadStaticPack(N("x007"), "chr", false);
    EXPECT_EQ(127u, staticPackPool().inUse());
    void* again = staticPackPool().allocate();  // the lowest clear bit: the one just freed
    ASSERT_NE(nullptr, again);
    staticPackPool().free(again);
    // The second free of the same pointer finds the record already clear and leaves the count at
    // 127.
    staticPackPool().free(again);
    EXPECT_EQ(127u, staticPackPool().inUse());
    EXPECT_EQ(127, packs.recordCount());

    // One sweep takes every record of the kind.
    packs.unloadStaticPacks("chr", false);
    EXPECT_EQ(0, packs.recordCount());
    EXPECT_EQ(0u, staticPackPool().inUse());
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("c001_bt")));
    loader_->unloadBattleData();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
}

TEST_F(BattleLoading, RequestStaticPackTakesOnlyCharacterPacks) {
    loader_->loadBattleData();
    // The first flag chooses between loading and unloading. The second has to be true for both;
    // with false the call stops the program.
    loader_->requestStaticPack(N("c002"), true, true, 0, false);
    EXPECT_NE(nullptr, DatasheetManager::instance()->find(N("c002_bt")));
    loader_->requestStaticPack(N("c002"), false, true, 0, false);
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("c002_bt")));
    EXPECT_DEATH(loader_->requestStaticPack(N("c002"), true, false, 0, false), "without the chr kind");
    loader_->unloadBattleData();
}

TEST_F(BattleLoading, CommandFiftyEightHasFourForms) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.battleLoader = loader_;
    manager->setServices(services);
    AsyncLoader* zero = manager->loader(0);
    // Sends command 58 with the words at offsets 20 and 24 and waits for it. The work happens on
    // the loader's thread, so the state may be checked only after this returns. A timeout is not
    // reported here but shows in the checks that follow.
    auto run = [&](std::uint32_t w20, std::uint32_t w24) {
        AsyncLoadCommand c;
        c.setNumber(58);
        c.setWord(20, w20);
        c.setWord(24, w24);
        zero->push(c, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(zero->isIdle(0) && !zero->isExecuting(0)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    run(1, 1);  // both set: nothing
    EXPECT_FALSE(loader_->isLoaded());
    // Offset 20 alone loads the battle data.
    run(1, 0);
    EXPECT_TRUE(loader_->isLoaded());
    loader_->extraScriptHandles()[0] = 3;
    // Offset 24 alone releases the extra scripts and leaves the battle data loaded.
    run(0, 1);
    EXPECT_TRUE(loader_->isLoaded());
    EXPECT_EQ("release 64 3", gScriptLog.back());
    // Neither word set unloads the battle data together with its 256 handles.
    run(0, 0);
    EXPECT_FALSE(loader_->isLoaded());
    EXPECT_EQ("release 256 7", gScriptLog.back());
    // The zone's request form: its zone and load flag load the battle data, its -1 and 0 unload it.
    auto request = [&](std::uint32_t zone, std::uint32_t load) {
        zero->requestBattleDataReset(zone, load);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(zero->isIdle(0) && !zero->isExecuting(0)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    request(100, 1);
    EXPECT_TRUE(loader_->isLoaded());
    request(std::uint32_t(-1), 0);
    EXPECT_FALSE(loader_->isLoaded());
    // The manager's threads use loader_, so they have to end before TearDown deletes it, and
    // before the task ids are reset.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
}

}  // namespace
