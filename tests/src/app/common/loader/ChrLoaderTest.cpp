// The character loader over "r_charaspec" and "r_charaexinfo" sheets written by vireo-pack's
// sheet writer, without loader threads: spec and model counting, requester kinds, dependents,
// the actor checks before a spec leaves, the model parts given back, and the name tables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/loader/ChrListedBanks.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include "FakeMovableSpace.h"
#include "KvqWriter.h"

using namespace vireo;
using namespace vireo::loader;

namespace {

// Wraps a literal as the fixed-size name type that sheets and loaders take as key, so names can be
// compared by value in the tests.
FixedName N(const char* text) { return FixedName::fromText(text); }

using Fields = std::map<std::string, std::string>;

// Writes a sheet in the text form pack::parseKvqText reads: name, version, descriptors, then one
// cell per descriptor in schema order. A row names just the fields it cares about, and the rest
// become an empty string or 0 depending on whether the descriptor starts with 's'. schemaName must
// belong to a resident schema, because the lookup result is dereferenced at once.
std::string sheetText(const char* schemaName, const std::vector<std::pair<std::string, Fields>>& rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema(schemaName);
    std::string text = std::string("sheet ") + schemaName + "\nversion " + std::to_string(schema->version) + "\n";
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) text += std::string("field ") + schema->descriptors[i] + "\n";
    for (const auto& row : rows) {
        text += "row " + row.first;
        // A working copy from which matched fields are erased, so what remains after the
        // descriptor loop is exactly the fields the schema does not have.
        Fields left = row.second;
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            const std::string d = schema->descriptors[i];
            auto it = left.find(d);
            if (it != left.end()) {
                text += " " + it->second;
                left.erase(it);
            } else {
                text += d[0] == 's' ? " \"\"" : " 0";
            }
        }
        // A misspelt field name would otherwise vanish and leave its cell at the default, and the
        // test would then check the wrong data.
        for (const auto& unknown : left) ADD_FAILURE() << "no field " << unknown.first;
        text += "\n";
    }
    return text;
}

// Takes the rows through the real writer and registers the bytes, so the tests read the binary
// layout and not a hand-made copy of it. An ASSERT here leaves just this helper: the test records
// the failure but goes on without the sheet.
void addSheet(const char* schemaName, const std::vector<std::pair<std::string, Fields>>& rows) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(sheetText(schemaName, rows), &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    // The built bytes live in a local vector, so the manager is handed a heap copy that is still
    // there after this function returns.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(N(schemaName), FixedName{}, package,
                                                            std::uint32_t(bytes.size()),
                                                            ds::findResidentSchema(schemaName)->schema(), false));
}

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// What the hooks saw and answer.
struct Doubles {
    test::FakeMovableSpace* space = nullptr;
    // Model name to number of reads. Looking up a missing name with [] inserts a zero, so a check
    // with empty() has to come before any such lookup.
    std::map<std::string, int> reads;
    std::map<std::string, int> liveActors;  // spec -> actors in the scene
    int waits = 0;
    int walks = 0;
};
// The hooks are free functions with no context argument, so they reach the running test's doubles
// through this pointer. SetUp sets it and TearDown clears it; a hook must not run outside that
// span.
Doubles* gDoubles = nullptr;

// Stands in for a model read that got as far as its texture stream and no further. The handle
// comes from the test's own space, so space_.liveCount() tells whether an unload gave it back.
void readModel(const ChrModelRead& read) {
    ++gDoubles->reads[read.model.chars];
    // A read without a node that still holds a texture stream.
    read.entry->parts[kVideoPart] = gDoubles->space->AllocateHandle(64, 16, "stream");
    // Matches the 64 bytes allocated above, so the entry's recorded part size agrees with the
    // handle it holds.
    read.entry->partSizes[kVideoPart] = 64;
}
bool sceneHas(const FixedName& spec) { return gDoubles->liveActors[spec.chars] > 0; }
// Empties the scene of the spec's actors and returns how many there were. Zeroing the count makes
// sceneHas answer false from then on, as it would once the actors are really gone.
std::int32_t removeActors(const FixedName& spec, bool* attached) {
    ++gDoubles->walks;
    *attached = false;
    const int n = gDoubles->liveActors[spec.chars];
    gDoubles->liveActors[spec.chars] = 0;
    return n;
}
// Counts the interval instead of sleeping, so a test can check that a wait happened without taking
// any time.
void waitInterval() { ++gDoubles->waits; }
std::int32_t zone() { return 110; }

// Gives each test a fresh sheet manager, a loader with hooks into the doubles, and a capture of
// the debug output. The loader is created and deleted by hand so that it goes before the sheets,
// the doubles and the space it draws on.
class ChrLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        createLoaderRecordPools();
        // Remembered so that TearDown can put the process-wide switch back as this test found it.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        initDebugLog();
        // Many expectations count log lines, which needs the log switched on before the loader
        // does anything.
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        gDoubles = &doubles_;
        doubles_.space = &space_;
        // The rows are chosen by how they overlap. "hero", "twin_a" and "twin_b" each depend on
        // "w_sword", through three different fields. The twins share the model "ch_twin".
        // "w_shield" lacks the weapon flag, while "w_sword" has it. "full" fills nearly all its
        // fields with differing values, so a cell read from the wrong place shows up.
        addSheet("r_charaspec",
                 {{"hero", {{"s12ModelResourceName", "ch_hero"}, {"s10WeaponSpec0", "w_sword"}, {"s8AttachAcceSpec1", "w_shield"}}},
                  {"w_sword", {{"u1IsWeapon_Ex", "1"}, {"s12ModelResourceName", "wp_sword"}}},
                  {"w_shield", {{"s12ModelResourceName", "wp_shield"}}},
                  {"twin_a", {{"s12ModelResourceName", "ch_twin"}, {"s10WeaponSpec1", "w_sword"}}},
                  {"twin_b", {{"s12ModelResourceName", "ch_twin"}, {"s10AttachSpec0", "w_sword"}}},
                  {"bird_ata", {{"s12ModelResourceName", "ch_bird"}}},
                  {"plain", {{"s12ModelResourceName", "ch_plain"}, {"s10sActionPack", "ap"}, {"u8ActionPack0", "1"}}},
                  {"full",
                   {{"u1IsWeapon_Ex", "1"}, {"s12ModelResourceName", "ch_full"}, {"u3EffPack0", "7"}, {"u3EffPack1", "1"},
                    {"u3EffPack2", "2"}, {"u3EffPack3", "5"}, {"u7QuestPack", "99"}, {"s10WeaponSpec0", "d0"},
                    {"s10WeaponSpec1", "d1"}, {"s10WeaponSpec2", "d2"}, {"s10WeaponSpec3", "d3"}, {"s6sDepend4", "d4"},
                    {"s10AttachSpec0", "d5"}, {"s8AttachAcceSpec0", "d6"}, {"s8AttachAcceSpec1", "d7"}, {"s10sActionPack", "ap"},
                    {"u8ActionPack0", "200"}, {"u8ActionPack1", "1"}, {"u8ActionPack4", "255"},
                    {"s10sSound0", "snd0"}, {"s10sSound1", "snd1"}, {"s10sSound2", "snd2"}, {"s10sSound3", "snd3"},
                    {"s6sActionPack2nd", "ap2"}, {"u8ActionPack2nd0", "17"}, {"u8ActionPack2nd1", "254"},
                    {"s10sFootAttr", "dry_soil"}}}});
        // Keyed by model name, not spec name: loading "ch_hero" brings in two further models.
        addSheet("r_charaexinfo", {{"ch_hero", {{"s12sModel2", "ch_hair"}, {"s12sModel3", "ch_cape"}}}});
        loader_ = new ChrLoader(nullptr);
        ChrLoaderHooks hooks;
        hooks.readModel = &readModel;
        hooks.sceneHasActorOfSpec = &sceneHas;
        hooks.removeActorsOfSpec = &removeActors;
        hooks.waitFrameInterval = &waitInterval;
        hooks.currentZoneId = &zone;
        loader_->setHooks(hooks);
    }
    // The loader is deleted first, while the sheets and the doubles behind its hooks still exist;
    // then the global pointer, the sheets and the log switch are undone.
    void TearDown() override {
        delete loader_;
        gDoubles = nullptr;
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Reads the spec's reference count under the table's own lock, so the number is consistent
    // even in tests where other threads load.
    std::int32_t specCount(const char* spec) {
        loader_->specTable().lock();
        const std::int32_t n = loader_->specTable().getReferenceCount(N(spec), nullptr);
        loader_->specTable().unlock();
        return n;
    }
    // The counterpart for models. Spec and model counts are separate tables and can differ: two
    // specs with one reference each give their shared model a count of 2.
    std::int32_t modelCount(const char* model) {
        loader_->modelRefs().lock();
        const std::int32_t n = loader_->modelRefs().getReferenceCount(N(model), nullptr);
        loader_->modelRefs().unlock();
        return n;
    }
    // Returns what was logged since the last call and forgets it. Calling it with the result
    // ignored sets a new starting point, so a later count covers just the step under test.
    std::string output() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }

    test::FakeMovableSpace space_{1 << 20};
    Doubles doubles_;
    ChrLoader* loader_ = nullptr;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// Reads the row "full" back cell by cell, then checks that a missing row makes both readers return
// false.
TEST_F(ChrLoaderTest, ReadsEveryFieldOfASpecRowWhereTheSheetWriterPutsIt) {
    CharaSpecRow row;
    ASSERT_TRUE(readCharaSpecRow(N("full"), &row));
    EXPECT_TRUE(row.weaponEx);
    EXPECT_EQ(N("ch_full"), row.model);
    EXPECT_EQ(7, row.effectPacks[0]);
    EXPECT_EQ(1, row.effectPacks[1]);
    EXPECT_EQ(2, row.effectPacks[2]);
    EXPECT_EQ(5, row.effectPacks[3]);
    EXPECT_EQ(99, row.questPack);
    // The eight dependent slots come from fields of different names. "s10WeaponSpec0" to "3" fill
    // slots 0 to 3, "s6sDepend4" slot 4, "s10AttachSpec0" slot 5, and "s8AttachAcceSpec0" and "1"
    // slots 6 and 7. The values d0 to d7 carry the expected slot number.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(N(("d" + std::to_string(i)).c_str()), row.dependents[i]) << i;
    EXPECT_EQ(N("ap"), row.actionPack);
    // Numbers 2 and 3 are not given in the row, so they hold the 0 that sheetText fills in. 200
    // and 255 would come out negative if the byte were read as signed.
    const std::int32_t packs[5] = {200, 1, 0, 0, 255};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(packs[i], row.actionPackNumbers[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(N(("snd" + std::to_string(i)).c_str()), row.sounds[i]) << i;
    EXPECT_EQ(N("ap2"), row.secondActionPack);
    EXPECT_EQ(17, row.secondActionNumbers[0]);
    EXPECT_EQ(254, row.secondActionNumbers[1]);
    EXPECT_EQ(N("dry_soil"), row.footstepAttr);

    FixedName second, third;
    ASSERT_TRUE(readCharaExInfo(N("ch_hero"), &second, &third));
    EXPECT_EQ(N("ch_hair"), second);
    EXPECT_EQ(N("ch_cape"), third);
    EXPECT_FALSE(readCharaExInfo(N("ch_none"), &second, &third));
    EXPECT_FALSE(readCharaSpecRow(N("nobody"), &row));
}

// "wait" is a reserved name in a spec list: the request runs the frame interval hook once and
// leaves neither a spec nor a loader entry behind.
TEST_F(ChrLoaderTest, WaitLoadsNothingAndWaitsOneInterval) {
    loader_->requestSpec(N("wait"), 1);
    EXPECT_EQ(1, doubles_.waits);
    EXPECT_FALSE(loader_->hasResource(N("wait")));
    EXPECT_EQ(0u, loader_->inUseCount());
}

// The requester kind is a bit. Requests from kinds 1 and 2 leave the reference count at 1 and
// collect both bits, and the spec and its model go when the last bit is dropped.
TEST_F(ChrLoaderTest, ASpecHeldByTwoKindsStaysUntilBothLetGo) {
    loader_->requestSpec(N("w_shield"), 1);
    loader_->requestSpec(N("w_shield"), 2);
    EXPECT_EQ(1, specCount("w_shield"));
    output();
    loader_->releaseSpec(N("w_shield"), false, 1);
    // With bits 1 and 2 held, releasing kind 1 leaves 2, which the report prints as 00002.
    EXPECT_EQ(1u, count(output(), "Use Other Type = 00002"));
    EXPECT_TRUE(loader_->hasResource(N("w_shield")));
    EXPECT_NE(nullptr, loader_->findEntry(N("wp_shield"), 0));
    loader_->releaseSpec(N("w_shield"), false, 2);
    EXPECT_FALSE(loader_->hasResource(N("w_shield")));
    EXPECT_EQ(nullptr, loader_->findEntry(N("wp_shield"), 0));
    EXPECT_EQ(0u, space_.liveCount());
}

// Follows the counts of shared dependents and shared models up through three requests and back
// down to an empty loader.
TEST_F(ChrLoaderTest, DependentsAreCountedPerUserAndReportedWithoutTheWeaponFlag) {
    output();
    loader_->requestSpec(N("hero"), 1);
    loader_->requestSpec(N("twin_a"), 1);
    loader_->requestSpec(N("twin_b"), 1);
    const std::string log = output();
    // The message says that the spec lacks its weapon/EX flag. It is expected for "w_shield",
    // pulled in as a dependent of "hero". The next check wants a single such line in all, so
    // "hero" and the twins, asked for directly and also without the flag, must not be reported.
    EXPECT_EQ(1u, count(log, "キャラスペックに武器フラグ _ EXフラグ が抜けています。<w_shield>"));
    EXPECT_EQ(1u, count(log, "が抜けています"));
    // One reference each from "hero", "twin_a" and "twin_b", although the sword's model is read
    // just once.
    EXPECT_EQ(3, specCount("w_sword"));
    EXPECT_EQ(1, doubles_.reads["wp_sword"]);
    // One model shared by two specs is read once and stays until the second release.
    EXPECT_EQ(1, doubles_.reads["ch_twin"]);
    EXPECT_EQ(2, modelCount("ch_twin"));
    // The extra-information models come with the hero's.
    EXPECT_EQ(1, doubles_.reads["ch_hair"]);
    EXPECT_EQ(1, doubles_.reads["ch_cape"]);

    loader_->releaseSpec(N("twin_a"), false, 1);
    EXPECT_NE(nullptr, loader_->findEntry(N("ch_twin"), 0));
    // Releasing "twin_a" also releases its dependent, taking the sword from 3 to 2, while "twin_b"
    // keeps the shared model loaded.
    EXPECT_EQ(2, specCount("w_sword"));
    loader_->releaseSpec(N("twin_b"), false, 1);
    EXPECT_EQ(nullptr, loader_->findEntry(N("ch_twin"), 0));
    loader_->releaseSpec(N("hero"), false, 1);
    // "hero" held the last sword reference. Its release must also take the shield and the two
    // extra models, or the entry and handle counts below would not reach 0.
    EXPECT_FALSE(loader_->hasResource(N("w_sword")));
    EXPECT_EQ(0u, loader_->inUseCount());
    EXPECT_EQ(0u, space_.liveCount());
}

// The read hook leaves a stream but no node. The entry is then no usable model, so findModel
// returns null, yet its stream still has to be given back when the spec is released.
TEST_F(ChrLoaderTest, AFailedModelReadGivesItsStreamBackAtUnload) {
    loader_->requestSpec(N("bird_ata"), 1);
    EXPECT_EQ(1u, space_.liveCount());
    EXPECT_EQ(nullptr, loader_->findModel(N("ch_bird")));
    loader_->releaseSpec(N("bird_ata"), false, 1);
    EXPECT_EQ(0u, space_.liveCount());
    EXPECT_EQ(0u, loader_->inUseCount());
}

// A model can be counted without having an entry. Unloading it must lower the count and leave the
// entries of other models alone.
TEST_F(ChrLoaderTest, AModelCountedWhileTheTableWasFullTouchesNoEntryAtUnload) {
    std::vector<LoaderEntry*> taken;
    ThreadUtil::MutexEx::lock(loader_->lock());
    // Takes entries until the table has none left, which acquireEntry signals with null. The
    // loader's lock is held across the loop, as it is for the matching releaseEntry calls at the
    // end.
    while (LoaderEntry* e = loader_->acquireEntry()) {
        e->name = N(("other" + std::to_string(taken.size())).c_str());
        taken.push_back(e);
    }
    ThreadUtil::MutexEx::unlock(loader_->lock());
    loader_->loadModel(N("late"), 0, nullptr, kChrCategoryPop);
    // The reference is counted although no entry was free, and the read hook was not called
    // because there was nothing to read into.
    EXPECT_EQ(1, modelCount("late"));
    EXPECT_EQ(0, doubles_.reads["late"]);
    loader_->unloadModel(N("late"), 0, nullptr, kChrCategoryPop);
    EXPECT_EQ(0, modelCount("late"));
    // If the unload had freed some entry by mistake, the number in use would now be below the
    // number taken here.
    EXPECT_EQ(taken.size(), loader_->inUseCount());
    ThreadUtil::MutexEx::lock(loader_->lock());
    for (LoaderEntry* e : taken) loader_->releaseEntry(e);
    ThreadUtil::MutexEx::unlock(loader_->lock());
}

// Both specs are released with two actors still in the scene. For both, the loader has to log the
// late unload, remove the actors and let the spec go. The additional line about an existing actor
// is expected once for "w_shield" and not at all for "bird_ata".
TEST_F(ChrLoaderTest, LiveActorsAreRemovedBeforeASpecLeaves) {
    const struct {
        const char* spec;
        std::size_t reports;
    } cases[] = {{"w_shield", 1}, {"bird_ata", 0}};
    for (const auto& c : cases) {
        loader_->requestSpec(N(c.spec), 1);
        doubles_.liveActors[c.spec] = 2;
        output();
        // Off the main thread the loader walks the actors itself.
        std::thread([&] {
            const std::uint64_t id = ThreadUtil::getCurrentThreadId();
            // The worker is registered with ThreadUtil for as long as it calls into the loader,
            // and unregistered before it ends.
            ThreadUtil::registerThread(id);
            loader_->releaseSpec(N(c.spec), false, 1);
            ThreadUtil::unregisterThread(id);
        }).join();
        // Read after the join, so the log is complete and the doubles are no longer touched by the
        // worker.
        const std::string log = output();
        EXPECT_EQ(c.reports, count(log, "IsExistActorByCharaSpecしちゃいました。")) << c.spec;
        EXPECT_EQ(1u, count(log, "がまだ存在しているのにアンロードしようとしました。")) << c.spec;
        EXPECT_EQ(0, doubles_.liveActors[c.spec]) << c.spec;
        EXPECT_FALSE(loader_->hasResource(N(c.spec))) << c.spec;
    }
}

// Fills in records for the held specs up to the given capacity and returns how many were written,
// so capacities 0, 1 and 8 give 0, 1 and 3 here.
TEST_F(ChrLoaderTest, LoadReportListsSpecsSortedByName) {
    loader_->requestSpec(N("w_shield"), 2);
    loader_->requestSpec(N("hero"), 1);
    ChrLoadReportRecord records[8];
    EXPECT_EQ(0, loader_->getLoadReport(records, 0));
    ASSERT_EQ(3, loader_->getLoadReport(records, 8));
    // The order is by name and not by request: "w_shield" was asked for first, and "w_sword" came
    // in as a dependent.
    EXPECT_EQ(N("hero"), records[0].spec);
    EXPECT_EQ(N("w_shield"), records[1].spec);
    EXPECT_EQ(N("w_sword"), records[2].spec);
    EXPECT_EQ(N("ch_hair"), records[0].extraModel1);
    EXPECT_EQ(N("ch_cape"), records[0].extraModel2);
    // A model without a row of extra information is reported with the name "none", not with an
    // empty one.
    EXPECT_EQ(N("none"), records[1].extraModel1);
    EXPECT_EQ(1, records[0].otherTypeMask);
    // Kind 2 asked for the shield directly and kind 1 through "hero", so the mask is 1 | 2 = 3,
    // while "hero" itself has just 1.
    EXPECT_EQ(3, records[1].otherTypeMask);
    EXPECT_EQ(1, records[0].modelCounts[0]);
    EXPECT_EQ(1, records[0].modelCounts[1]);
    EXPECT_EQ(2, records[2].referenceCount + 1);
    EXPECT_EQ(1, loader_->getLoadReport(records, 1));
    // A spec another kind still holds survives unloading everything.
    loader_->unloadAllSpecs();
    // Unloading everything drops what kind 1 held, so "hero" and the sword go. The shield keeps
    // kind 2's bit and stays until that kind releases it.
    ASSERT_EQ(1, loader_->getLoadReport(records, 8));
    EXPECT_EQ(N("w_shield"), records[0].spec);
    EXPECT_EQ(1u, loader_->inUseCount());
    loader_->releaseSpec(N("w_shield"), false, 2);
    EXPECT_EQ(0, loader_->getLoadReport(records, 8));
    EXPECT_EQ(0u, loader_->inUseCount());
    EXPECT_EQ(0u, space_.liveCount());
}

// Runs part 6 of a spec, its lip-sync part, by itself. The sheet maps the action pack "ap" to the
// resource "a2", and that decides whether the pack gets or loses a user.
TEST_F(ChrLoaderTest, LipSyncFollowsTheActionPackTypeNamedInTheResourceSheet) {
    addSheet("r_vireo", {{"ap", {{"sResourceName", "a2"}}}});
    LipSyncResourceLoader lip(&space_);
    loader_->setLipSyncLoader(&lip);
    // The pack is there already; the chara spec's type "a2" (number 1) adds a user and takes it away.
    const std::vector<std::uint8_t> bytes = pack::buildXkq({{"talk", {1, 2, 3, 4}}});
    LipBlock* block = space_.AllocateHandle(bytes.size(), 128, "Vireo.Lip");
    std::memcpy(block->Lock(), bytes.data(), bytes.size());
    ASSERT_TRUE(lip.addPack(N("ap"), block, std::uint32_t(bytes.size()), -1, 6));
    // The pack's count starts at 0 for the user that came with addPack. The load makes it 1, and
    // the first unload brings it back to 0 with the entry still there. The second unload, made at
    // 0, removes the entry.
    loader_->runSpecPart(N("full"), 6, true);
    loader_->runSpecPart(N("full"), 6, false);
    EXPECT_EQ(1u, lip.entryCount());
    loader_->runSpecPart(N("full"), 6, false);
    EXPECT_EQ(0u, lip.entryCount());
    // No row of the pack name in the resource sheet: nothing is asked.
    EXPECT_EQ(nullptr, vireoResourceName(N("other")));
    EXPECT_STREQ("a2", vireoResourceName(N("ap")));
    // The lip-sync loader is a local that ends before TearDown deletes the character loader, so
    // the pointer to it is taken back first.
    loader_->setLipSyncLoader(nullptr);
}

// A sound rebuild has two halves: reloadSounds(false) lets the lip-sync users go, and
// reloadSounds(true) asks for them again. They are run separately here, with the pack put back in
// between.
TEST_F(ChrLoaderTest, ASoundRebuildDropsLipSyncAndAsksAgainOnlyForSpecsWithoutTheWeaponFlag) {
    addSheet("r_vireo", {{"ap", {{"sResourceName", "a2"}}}});
    LipSyncResourceLoader lip(&space_);
    loader_->setLipSyncLoader(&lip);
    const std::vector<std::uint8_t> bytes = pack::buildXkq({{"talk", {1, 2, 3, 4}}});
    auto addPack = [&] {
        LipBlock* block = space_.AllocateHandle(bytes.size(), 128, "Vireo.Lip");
        std::memcpy(block->Lock(), bytes.data(), bytes.size());
        ASSERT_TRUE(lip.addPack(N("ap"), block, std::uint32_t(bytes.size()), -1, 6));
    };
    addPack();
    loader_->specTable().lock();
    // Enters the spec in the table directly, without loading its model or dependents, so that the
    // rebuild finds it when it walks the table.
    loader_->specTable().addReference(N("full"), nullptr, 64);
    loader_->specTable().unlock();
    loader_->reloadSounds(false);
    EXPECT_EQ(0u, lip.entryCount());  // the one user let go
    addPack();
    loader_->reloadSounds(true);  // "full" carries the weapon/EX flag: not asked again
    vireo::ThreadUtil::MutexEx::lock(lip.lock());
    // A count of 0 with the entry present means just the user that came with addPack. Had "full"
    // been asked for again, it would be 1.
    EXPECT_EQ(0, lip.findNoLock(N("ap"))->count);
    vireo::ThreadUtil::MutexEx::unlock(lip.lock());
    lip.release(N("ap"));
    loader_->specTable().lock();
    // The reference was added by hand with nothing loaded behind it, so it is cleared by hand too
    // and no spec release runs.
    loader_->specTable().setAllCounts(0);
    loader_->specTable().unlock();
    loader_->setLipSyncLoader(nullptr);
}

// The same two halves as the sound loader's rebuild runs them through its host: every
// character record's lip-sync user goes, and only the one without the weapon/EX flag comes back.
TEST_F(ChrLoaderTest, TheSoundRebuildRunsTheCharacterHalvesThroughItsHost) {
    addSheet("r_vireo", {{"ap", {{"sResourceName", "a2"}}}});
    LipSyncResourceLoader lip(&space_);
    loader_->setLipSyncLoader(&lip);
    const std::vector<std::uint8_t> bytes = pack::buildXkq({{"talk", {1, 2, 3, 4}}});
    LipBlock* block = space_.AllocateHandle(bytes.size(), 128, "Vireo.Lip");
    std::memcpy(block->Lock(), bytes.data(), bytes.size());
    ASSERT_TRUE(lip.addPack(N("ap"), block, std::uint32_t(bytes.size()), -1, 6));
    loader_->specTable().lock();
    loader_->specTable().addReference(N("full"), nullptr, 64);
    loader_->specTable().addReference(N("plain"), nullptr, 1);
    loader_->specTable().unlock();
    loader_->runSpecPart(N("full"), 6, true);
    loader_->runSpecPart(N("plain"), 6, true);
    // Returns the pack's count, or -1 when the pack has no entry, which keeps a removed pack apart
    // from one whose count is 0.
    auto users = [&] {
        vireo::ThreadUtil::MutexEx::lock(lip.lock());
        auto* entry = lip.findNoLock(N("ap"));
        const std::int32_t n = entry ? entry->count : -1;
        vireo::ThreadUtil::MutexEx::unlock(lip.lock());
        return n;
    };
    // The count begins at 0 with addPack, and "full" and "plain" add one each.
    ASSERT_EQ(2, users());

    ChrSoundRebuildHost host(loader_);
    SoundLoader sound;
    sound.setRebuildHost(&host);
    plat::os::testing::DebugOutputCapture capture;
    sound.rebuildSoundMemory();
    // The first half takes both users away, 2 to 0, which is still short of removing the entry.
    // The second half gives back the one for "plain", making it 1.
    EXPECT_EQ(1, users());
    // 33554432 is 32 MiB. The reservation does not succeed in this setup and is logged, and the
    // character halves run all the same.
    EXPECT_NE(std::string::npos, capture.Text().find("33554432 bytes not reserved"));
    // From 1, the first release leaves 0 and the second removes the entry.
    lip.release(N("ap"));
    lip.release(N("ap"));
    EXPECT_EQ(0u, lip.entryCount());
    loader_->specTable().lock();
    loader_->specTable().setAllCounts(0);
    loader_->specTable().unlock();
    loader_->setLipSyncLoader(nullptr);
}

// Set rows: the names of "sCharaSpecIdN" in order.
void addSets(const std::vector<std::pair<std::string, std::vector<std::string>>>& sets) {
    std::vector<std::pair<std::string, Fields>> rows;
    for (const auto& set : sets) {
        Fields fields;
        // An empty name is written as a quoted empty string. Written as nothing, the cell would
        // disappear from the row text and the names after it would move up by one.
        for (std::size_t i = 0; i < set.second.size(); ++i)
            fields["sCharaSpecId" + std::to_string(i)] = set.second[i].empty() ? "\"\"" : set.second[i];
        rows.push_back({set.first, fields});
    }
    addSheet("r_charaset", rows);
}

std::uint32_t occurrences(const FixedName* names, std::uint32_t count, const char* name) {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) n += names[i] == N(name) ? 1 : 0;
    return n;
}

// The gap after "twin_a" ends the list, so "bird_ata" behind it is not loaded. The second set gets
// "m891" added once although its row does not name it. That spec is held even though the test
// sheet has no row for it.
TEST_F(ChrLoaderTest, ASetRowStopsAtItsFirstEmptyNameAndOneSetAlwaysHoldsItsExtraSpec) {
    addSets({{"set_a", {"twin_a", "", "bird_ata"}}, {"chset_edaa_040", {"bird_ata"}}});
    ASSERT_EQ(0, loader_->requestCharaSet(N("set_a"), true, 0));
    EXPECT_EQ(2u, loader_->setSpecs().count);  // twin_a and its sword
    EXPECT_FALSE(loader_->hasResource(N("bird_ata")));
    ASSERT_EQ(0, loader_->requestCharaSet(N("chset_edaa_040"), true, 0));
    const auto& requests = loader_->setRequests();
    EXPECT_EQ(1u, occurrences(requests.names, requests.count, "m891"));
    EXPECT_TRUE(loader_->hasResource(N("m891")));
    // "twin_a" belonged to the previous set and is not in the new one, so the change of set let it
    // go.
    EXPECT_FALSE(loader_->hasResource(N("twin_a")));
}

// Moves from a set of three specs to one that shares "twin_a". What both need stays loaded, and
// the counts are built anew from the second set's requests.
TEST_F(ChrLoaderTest, ASetKeepsWhatStaysAndCountsEveryRequest) {
    addSets({{"set_w", {"hero", "twin_a", "twin_b"}}, {"set_w2", {"twin_a"}}});
    ASSERT_EQ(0, loader_->requestCharaSet(N("set_w"), true, 0));
    EXPECT_EQ(3, specCount("w_sword"));
    EXPECT_EQ(1, doubles_.reads["ch_twin"]);
    // Nothing was loaded before the first set, so there was nothing to keep.
    EXPECT_EQ(0u, loader_->keptSpecs().count);
    ASSERT_EQ(0, loader_->requestCharaSet(N("set_w2"), true, 0));
    const auto& kept = loader_->keptSpecs();
    EXPECT_EQ(1u, occurrences(kept.names, kept.count, "twin_a"));
    EXPECT_EQ(1, doubles_.reads["ch_twin"]);  // not read again
    EXPECT_FALSE(loader_->hasResource(N("hero")));
    EXPECT_FALSE(loader_->hasResource(N("w_shield")));
    EXPECT_EQ(nullptr, loader_->findEntry(N("ch_hero"), 0));
    // Of the three sword users just "twin_a" is left. A count still at 3 would mean that the old
    // set's references had been carried over.
    EXPECT_EQ(1, specCount("w_sword"));
}

// A set replaces what kind 1 holds. "bird_ata", asked for by that kind, goes, while "w_shield"
// stays for kind 2 and is reported as still in use.
TEST_F(ChrLoaderTest, SpecsOtherKindsHoldSurviveASet) {
    addSets({{"set_a", {"twin_a"}}});
    loader_->requestSpec(N("w_shield"), 2);
    loader_->requestSpec(N("bird_ata"), 1);
    output();
    ASSERT_EQ(0, loader_->requestCharaSet(N("set_a"), true, 0));
    EXPECT_EQ(1u, count(output(), "Use Other Type = 0x0002 <w_shield>"));
    EXPECT_EQ(1, specCount("w_shield"));
    loader_->specTable().lock();
    // Removing no bits returns the current mask, so this reads the kinds without changing them:
    // bit 2 alone remains.
    EXPECT_EQ(2u, loader_->specTable().removeUserBits(N("w_shield"), nullptr, 0));
    loader_->specTable().unlock();
    EXPECT_FALSE(loader_->hasResource(N("bird_ata")));
    EXPECT_EQ(nullptr, loader_->findEntry(N("ch_bird"), 0));
}

namespace {
// Shared between the test's thread and the one running the set, hence atomic. gSetHeld keeps the
// set waiting, and gSetEntered tells the test that the set has reached that wait.
std::atomic<bool> gSetHeld{false}, gSetEntered{false};
bool setHeldBusy() {
    gSetEntered = true;
    return gSetHeld.load();
}
}  // namespace

// A spec asked for on another loader's thread while a set loads (which rebuilds the table from
// its own requests when it ends) is still counted after the set: the request waits for it.
TEST_F(ChrLoaderTest, ASpecAskedForWhileASetLoadsStaysCountedAfterTheSet) {
    addSets({{"set_a", {"twin_a"}}});
    ChrLoaderHooks hooks = loader_->hooks();
    hooks.fieldObjectsBusy = &setHeldBusy;
    // Sleeps for real instead of using waitInterval, which would increment a plain int from a
    // worker thread.
    hooks.waitFrameInterval = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    loader_->setHooks(hooks);
    // Both flags are set before the thread starts. Otherwise the set could run through before it
    // is held, or an old "entered" could be taken for this one.
    gSetHeld = true;
    gSetEntered = false;
    auto set = std::async(std::launch::async, [&] { return loader_->requestCharaSet(N("set_a"), true, 0); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The spec may be asked for only once the set is known to be under way; asked earlier, it
    // would test the plain order of the two. The deadline turns a set that does not arrive into a
    // failed check.
    while (!gSetEntered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gSetEntered.load());
    auto spec = std::async(std::launch::async, [&] { loader_->requestSpec(N("bird_ata"), 1); });
    // Time for the request to run into the set (or, unguarded, to count its reference).
    spec.wait_for(std::chrono::milliseconds(100));
    // Lets the set finish, after which the waiting request can go through and count its reference
    // in the rebuilt table.
    gSetHeld = false;
    ASSERT_EQ(std::future_status::ready, set.wait_for(std::chrono::seconds(10)));
    ASSERT_EQ(std::future_status::ready, spec.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(0, set.get());
    EXPECT_TRUE(loader_->hasResource(N("bird_ata")));
    EXPECT_EQ(1, specCount("bird_ata"));
    EXPECT_TRUE(loader_->hasResource(N("twin_a")));
    // Given back, it goes.
    loader_->releaseSpec(N("bird_ata"), false, 1);
    EXPECT_FALSE(loader_->hasResource(N("bird_ata")));
    loader_->unloadAllSpecs();
}

// "bird_ata", held by kind 1, is the witness: a set that really loaded would drop it. It has to
// survive a missing sheet, the unload form and a loader that is shutting down, all of which return
// -1.
TEST_F(ChrLoaderTest, SetRequestsThatChangeNothing) {
    loader_->requestSpec(N("bird_ata"), 1);
    // No "r_charaset" sheet: reported, nothing changes.
    output();
    EXPECT_EQ(-1, loader_->requestCharaSet(N("set_a"), true, 0));
    EXPECT_EQ(1u, count(output(), "<set_a> 指定したキャラセット名が存在しません。"));
    EXPECT_TRUE(loader_->hasResource(N("bird_ata")));
    addSets({{"set_a", {"twin_a"}}});
    // The unload form only clears the set lists.
    EXPECT_EQ(-1, loader_->requestCharaSet(N("set_a"), false, 0));
    EXPECT_TRUE(loader_->hasResource(N("bird_ata")));
    EXPECT_EQ(0u, loader_->setSpecs().count);
    loader_->setShuttingDown();
    EXPECT_EQ(-1, loader_->requestCharaSet(N("set_a"), true, 0));
    EXPECT_TRUE(loader_->hasResource(N("bird_ata")));
    EXPECT_FALSE(loader_->hasResource(N("twin_a")));
}

namespace {
// Order matters as much as presence here, so the hooks append to one common list.
std::vector<std::string> gSetEvents;
}  // namespace

// Every set request, whatever its end, is bracketed by the sound layout's loading flag, and a
// zone's own set by the field population's counter.
TEST_F(ChrLoaderTest, SetRequestsRaiseAndLowerTheLoadingMarks) {
    gSetEvents.clear();
    setSoundLayoutLoadFlag([](bool loading) { gSetEvents.push_back(loading ? "sound+" : "sound-"); });
    ChrLoaderHooks hooks = loader_->hooks();
    hooks.isZoneCharaSet = [](const FixedName& set) { return std::strncmp(set.chars, "zone_", 5) == 0; };
    hooks.changeSetLoadingCounter = [](std::int32_t delta) { gSetEvents.push_back(delta > 0 ? "pop+" : "pop-"); };
    loader_->setHooks(hooks);
    using Events = std::vector<std::string>;
    // The expected events nest: the sound mark is raised first and lowered last, with the
    // population counter inside it for zone sets alone. The failing cases expect the same pairs,
    // since a mark left up would outlast the request.
    const struct {
        const char* set;
        bool sheet;
        bool load;
        std::int32_t result;
        Events events;
    } cases[] = {
        {"zone_a", true, true, 0, {"sound+", "pop+", "pop-", "sound-"}},
        {"set_a", true, true, 0, {"sound+", "sound-"}},
        {"zone_a", true, false, -1, {"sound+", "pop+", "pop-", "sound-"}},  // command 53
        {"zone_a", false, true, -1, {"sound+", "pop+", "pop-", "sound-"}},  // no "r_charaset"
    };
    for (const auto& c : cases) {
        // Starts each case without the sheet, so that a case with sheet = false really has none
        // and the others add it afresh.
        ds::DatasheetManager::instance()->removeSheet(N("r_charaset"));
        if (c.sheet) addSets({{"zone_a", {"bird_ata"}}, {"set_a", {"bird_ata"}}});
        gSetEvents.clear();
        EXPECT_EQ(c.result, loader_->requestCharaSet(N(c.set), c.load, 0)) << c.set;
        EXPECT_EQ(c.events, gSetEvents) << c.set << " " << c.sheet << c.load;
    }
    // The flag function is not tied to this loader, so it would go on receiving calls after the
    // test unless it is cleared.
    setSoundLayoutLoadFlag(nullptr);
    loader_->unloadAllSpecs();
}

// The set report: the current set, the last request's milliseconds and the field's queued
// cinema scripts; nothing without the switch or a current set.
TEST_F(ChrLoaderTest, TheSetReportNamesTheCurrentSet) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // Saves the whole word and restores it in the destructor, so the setting also comes back
        // when the test ends early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    // Static, so that a lambda without captures can return it, and therefore reset below in case
    // the test runs more than once in a process.
    static FixedName current;
    current = FixedName{};
    ChrLoaderHooks hooks = loader_->hooks();
    hooks.currentCharaSetName = [] { return current; };
    hooks.safeActionCinemaScriptCount = [] { return 3; };
    loader_->setHooks(hooks);
    // Empties the list of anything drawn before, so the checks see the text of this loader alone.
    debug::testing::takeDrawnTexts();
    setDebugOptionBits(0, kChrSetReportFlag, true);
    loader_->onDebugDraw();
    // The switch is on but the set name is still empty, and that alone suppresses the report.
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    current = N("set_r");
    loader_->onDebugDraw();
    const std::vector<std::string> lines = debug::testing::takeDrawnTexts();
    char expected[64];
    // The time is taken from the loader and not fixed, and the 3 comes from the script count hook
    // above.
    std::snprintf(expected, sizeof expected, "CHRSET <set_r>[%u msec] (3)", unsigned(loader_->lastSetTime()));
    EXPECT_EQ(std::vector<std::string>{expected}, lines);
    setDebugOptionBits(0, kChrSetReportFlag, false);
    loader_->onDebugDraw();
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
}

// The "m001" rows change one input at a time: zone 12 with kind 2 gives 11, and changing either
// the zone to 110 or the kind to 1 gives 6.
TEST(ChrLoaderNames, ModelCategories) {
    const struct {
        const char* spec;
        std::int32_t zone;
        std::uint32_t userType;
        std::int32_t category;
    } cases[] = {{"p_hy_a", 110, 1, 11}, {"w_hy_b", 110, 1, 11}, {"m001", 12, 2, 11},
                 {"m001", 110, 2, 6},    {"m001", 12, 1, 6},     {"p_hz", 12, 4, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(c.category, chrModelCategory(N(c.spec), c.zone, c.userType)) << c.spec << " " << c.zone;
}

// The function returns how many names it wrote, at most two in these cases. "m082_bar" is mapped
// to another number while "m082_xyz" keeps its own. "s201" yields a second name, 50 higher, and
// "s202_a" yields the same name twice. "x123" and "m12a", which lacks a third digit, yield none.
TEST(ChrLoaderNames, BattleDataNames) {
    const struct {
        const char* spec;
        std::vector<const char*> names;
    } cases[] = {{"m082_bar", {"m163"}}, {"m082_xyz", {"m082"}}, {"s201", {"s201", "s251"}},
                 {"s202_a", {"s202", "s202"}}, {"k123_a", {"k123"}}, {"x123", {}}, {"m12a", {}}};
    for (const auto& c : cases) {
        FixedName out[2];
        ASSERT_EQ(std::int32_t(c.names.size()), chrBattleDataNames(N(c.spec), out)) << c.spec;
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(N(c.names[i]), out[i]) << c.spec;
    }
}

// The footstep bank is the attribute's resource name cut just after its second underscore:
// "fs_dry_soil" becomes "fs_dry_". With fewer than two underscores, as in "fs_dry", the result is
// empty.
TEST(ChrLoaderNames, FootstepBanksAndListedBanks) {
    // These tests run without the fixture, so the log is set up here.
    initDebugLog();
    EXPECT_EQ(N("fs_dry_"), chrFootstepBank("fs_dry_soil"));
    EXPECT_EQ(N("a_b_"), chrFootstepBank("a_b_"));
    EXPECT_TRUE(chrFootstepBank("fs_dry").isEmpty());
    EXPECT_TRUE(chrFootstepBank("").isEmpty());
    EXPECT_TRUE(isListedChrBank(N(kListedChrBanks[0])));
    EXPECT_TRUE(isListedChrBank(N(kListedChrBanks[78])));
    EXPECT_FALSE(isListedChrBank(N("snd0")));
    EXPECT_FALSE(isListedChrBank(FixedName{}));
}

// The field's "attrEffect" answer for a character's footstep attribute: no sheet, no row, an empty
// cell, a name without two '_' and a good name. Each request logs its own line.
TEST_F(ChrLoaderTest, FootstepBankFollowsTheAttrEffectAnswer) {
    struct Case {
        // A null function stands for a missing sheet, while a function returning null stands for a
        // sheet without the row. The loader has to tell the two apart.
        const char* (*lookup)(const char*);
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "no attrEffect sheet: no footstep bank for <dry_soil>"},
        {[](const char*) -> const char* { return nullptr; }, "[dry_soil]の項目が無い"},
        {[](const char*) -> const char* { return ""; }, "空欄にしないでください"},
        {[](const char*) -> const char* { return "fsdry"; }, "リそース[fsdry]の命名規則が違う"},
    };
    for (const Case& c : cases) {
        ChrLoaderHooks hooks = loader_->hooks();
        hooks.footstepResourceOf = c.lookup;
        loader_->setHooks(hooks);
        output();
        loader_->runSpecPart(N("full"), 2, true);
        loader_->runSpecPart(N("full"), 2, true);
        // Two identical requests must log two lines: the report is not held back after the first
        // time.
        EXPECT_EQ(2u, count(output(), c.expected)) << c.expected;
    }
    // A good name and a character without a footstep attribute report nothing.
    ChrLoaderHooks hooks = loader_->hooks();
    hooks.footstepResourceOf = [](const char* attr) -> const char* {
        return std::strcmp(attr, "dry_soil") == 0 ? "fs_dry_soil" : nullptr;
    };
    loader_->setHooks(hooks);
    output();
    loader_->runSpecPart(N("full"), 2, true);
    loader_->runSpecPart(N("plain"), 2, true);
    EXPECT_EQ(std::string::npos, output().find("attrEffect"));
}

// A set asked for through the loader becomes the current set; the reload that follows (as
// after the main menu) reloads that set and lets none of its specs go.
TEST_F(ChrLoaderTest, ASetRequestedThroughTheLoaderIsTheOneItsReloadKeeps) {
    vireo::main::initScriptTaskIds(0);
    addSets({{"set_w", {"hero", "twin_a"}}});
    static FixedName current;
    current = FixedName{};
    ChrLoaderHooks hooks = loader_->hooks();
    hooks.currentCharaSetName = [] { return current; };
    hooks.setCurrentCharaSetName = [](const FixedName& name) { current = name; };
    loader_->setHooks(hooks);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.chrLoader = loader_;
    manager->setServices(services);
    AsyncLoader* loader = manager->loader(0);
    // Waits until the queue is idle and no command is executing, since a command already taken off
    // the queue may still be running. After that the test thread can look at the doubles that the
    // loader's thread has written.
    auto drain = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(loader->isIdle(0) && !loader->isExecuting(0)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    loader->requestCharasetLoad(N("set_w"), nullptr);
    EXPECT_EQ(N("set_w"), current);  // recorded before the load runs
    drain();
    ASSERT_TRUE(loader_->hasResource(N("hero")));
    ASSERT_TRUE(loader_->hasResource(N("twin_a")));
    loader->requestCharasetReload(nullptr);
    drain();
    EXPECT_TRUE(loader_->hasResource(N("hero")));
    EXPECT_TRUE(loader_->hasResource(N("twin_a")));
    EXPECT_EQ(1, doubles_.reads["ch_hero"]);  // kept, not read again
    // The manager was given a pointer to the character loader, so it goes before TearDown deletes
    // that loader.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
}

// Command 23 runs the load of part i for name i of its two arrays; the record holds the
// pointers at their own width.
TEST_F(ChrLoaderTest, CommandTwentyThreeLoadsEachListedPart) {
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.chrLoader = loader_;
    manager->setServices(services);
    AsyncLoader* loader = manager->loader(0);
    // Returns once the command has run or the deadline has passed. The wait is needed because the
    // command carries pointers to the caller's arrays, not copies of them.
    auto run = [&](const FixedName* names, const std::int32_t* types, std::int32_t count) {
        AsyncLoadCommand c;
        c.setNumber(23);
        c.setPointer(kCommandOffsetCharaPartNames, names);
        c.setPointer(kCommandOffsetCharaPartTypes, types);
        c.setWord(kCommandOffsetCharaPartCount, std::uint32_t(count));
        loader->push(c, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(loader->isIdle(0) && !loader->isExecuting(0)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const FixedName names[3] = {N("hero"), N("plain"), N("twin_a")};
    const std::int32_t types[3] = {0, 3, 0};
    // A count of 0, missing names and missing types must each end the command with nothing loaded.
    run(names, types, 0);
    run(nullptr, types, 3);
    run(names, nullptr, 3);
    // Works because nothing has looked a name up in the map yet; the lookups below would add zero
    // entries.
    EXPECT_TRUE(doubles_.reads.empty());
    run(names, types, 2);
    EXPECT_EQ(1, doubles_.reads["ch_hero"]);
    EXPECT_EQ(0, doubles_.reads["ch_plain"]);  // part 3 does nothing
    EXPECT_EQ(0, doubles_.reads["ch_twin"]);   // past the count
    run(names, types, 3);
    EXPECT_EQ(1, doubles_.reads["ch_twin"]);
    // The command ran twice with "hero" listed, so the model has two references, although it was
    // read once.
    EXPECT_EQ(2, modelCount("ch_hero"));
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
}

}  // namespace
