// The scene data sheet over the demo sheets (written with vireo-pack's sheet writer and
// loaded with the registry's schemas), its instance table and its command ring.
#include <Kiva/Engine/Fw/FrameworkLogHook.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldSuspendSave.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "KvqWriter.h"
#include "../SceneFixture.h"
#include <writers/PathDataWriter.h>

namespace vireo::scene::test {
namespace {
using Layout::VireoLayoutInstanceObject;

// Each test builds a datasheet manager from the demo text sheets, constructs the scene data sheet
// or just its command ring or error ring, and checks what it answers, logs and hands to its hooks.
// The fixture creates the manager before a test and, afterwards, destroys it and clears the
// suspend-size source and command target. Tests that set another global, such as the loader
// source, main queue, map service hooks or current data sheet, put it back themselves.
// loadDemoTables has to come before a SceneDataSheet is constructed, because construction stops on
// an absent table. A bare printed() call sets aside earlier log text, so that the next call
// returns just the output of the step under test.
std::string readDemoSheet(const std::string& name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    // A file that cannot be opened adds nothing to the stream, so the result is an empty string
    // and no error is raised here.
    text << in.rdbuf();
    return text.str();
}

// Writes text with the sheet writer and adds it under name with the registry's schema.
void addSheetText(const std::string& name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    // A failed ASSERT returns from this helper only. The calling test carries on without the
    // sheet, which is why each message carries the sheet's name.
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    // The bytes are copied to a heap array because the local vector ends with this call while the
    // sheet stays in use. The pointer goes to the manager and is not kept here.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheetName = FixedName::fromText(name.c_str());
    // A name already present is replaced, not added twice. Tests rely on this to load the demo
    // tables first and then put an edited text over one of them.
    if (manager->find(sheetName) != nullptr)
        ASSERT_EQ(0, manager->replaceSheet(sheetName, package, std::uint32_t(bytes.size()), schema->schema(), false));
    else
        ASSERT_EQ(0, manager->addSheet(sheetName, FixedName{}, package, std::uint32_t(bytes.size()), schema->schema(),
                                       false));
}

// The 63 tables and the constants sheet from the demo data, but skip.
void loadDemoTables(const char* skip = nullptr) {
    // The constants sheet is loaded outside the loop, so skip cannot leave it out.
    addSheetText("r_vireo", readDemoSheet("r_vireo"));
    for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i) {
        const std::string name = SceneDataSheet::tableName(i);
        // Leaving out one table by name is how the death tests get a manager that lacks exactly
        // that sheet.
        if (skip == nullptr || name != skip) addSheetText(name, readDemoSheet(name));
    }
}

// Keeps the process-wide state of these tests in step: the manager exists before the test body
// runs, and the hooks a body set are cleared after it. A SceneDataSheet made as a local of the
// body is therefore destroyed while the manager still exists.
class SceneDataSheetTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override {
        // The source and the target are globals that can point at things belonging to the finished
        // test; a RecordingTarget, for one, is a local of the test body. Clearing them here keeps
        // the next test from calling into a dead object.
        setSuspendSizeSource(nullptr);
        setSheetCommandTarget(nullptr);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // Instances live for the test; the table only borrows them.
    VireoLayoutInstanceObject* make(const char* name, std::int32_t kind = 0) {
        // Each instance has its own heap allocation, so the returned pointer stays valid when the
        // vector grows and moves its elements.
        instances_.push_back(std::make_unique<VireoLayoutInstanceObject>(name, 0, kind));
        return instances_.back().get();
    }
    // Destroyed with the fixture, after the test body has ended, so a sheet local to the body
    // never outlasts the instances its table points to.
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> instances_;
};

// At namespace level because the log handler is a lambda without captures and can reach no local
// variable.
std::vector<std::pair<std::string, std::int32_t>> gFrameworkLog;

TEST_F(SceneDataSheetTest, ConstructionResolvesTheTablesInOrderAndReadsTheConstants) {
    loadDemoTables();
    printed();
    gFrameworkLog.clear();
    // The handler is in place only around the constructor, so the single entry expected below
    // belongs to construction and not to the loading before it or the destruction after it.
    Varn::Kiva::Engine::Fw::setFrameworkLogHandler(
        [](const char* text, std::int32_t level) { gFrameworkLog.emplace_back(text, level); });
    SceneDataSheet sheet;
    Varn::Kiva::Engine::Fw::setFrameworkLogHandler(nullptr);
    const std::string log = printed();
    ASSERT_EQ(1u, gFrameworkLog.size());
    // A find result of 0 means the line starts with this text. The digits after it are an address
    // that differs from run to run, so they are not compared.
    EXPECT_EQ(0u, gFrameworkLog[0].first.find("SceneDataSheet Addr[0x"));
    EXPECT_EQ('\n', gFrameworkLog[0].first.back());
    EXPECT_EQ(2, gFrameworkLog[0].second);
    EXPECT_NE(log.find("ef <"), std::string::npos);
    EXPECT_STREQ("r_script", SceneDataSheet::tableName(0));
    EXPECT_STREQ("r_attreff", SceneDataSheet::tableName(3));
    EXPECT_STREQ("r_decoration", SceneDataSheet::tableName(54));
    EXPECT_STREQ("r_bl_link_att", SceneDataSheet::tableName(62));
    // The names run from index 0 to 62, so 63 is the first index past the end and gives null, not
    // a stray read.
    EXPECT_EQ(nullptr, SceneDataSheet::tableName(63));
    for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i) {
        ASSERT_NE(nullptr, sheet.getTable(i)) << i;
        // The table at index i must carry the name listed at i. A sheet resolved into the wrong
        // slot would pass the null check above but fail here.
        EXPECT_STREQ(SceneDataSheet::tableName(i), sheet.getTable(i)->getName().c_str());
    }
    EXPECT_EQ(nullptr, sheet.getTable(-1));
    // Asked of the class, not of the object: the constants are static and are filled in when a
    // sheet is constructed.
    EXPECT_FLOAT_EQ(3.0f, SceneDataSheet::routeMarkerConstant(0));
    EXPECT_FLOAT_EQ(5.0f, SceneDataSheet::routeMarkerConstant(5));
    EXPECT_STREQ("dr_default", sheet.getDesDropRandom());
    EXPECT_EQ(SceneDataSheet::kWorkBufferSize, sheet.workBuffer.size());
    EXPECT_FLOAT_EQ(2.0f, sheet.loadTimeScale);
    EXPECT_FLOAT_EQ(1.0f, sheet.boxBlendDuration);
    EXPECT_EQ(-1, sheet.inCharaFieldId);
    EXPECT_NE(nullptr, sheet.getSceneMemory());
    for (std::int32_t i = 0; i < SceneDataSheet::kPathSearchCount; ++i) EXPECT_NE(nullptr, sheet.getPathSearch(i)) << i;
    EXPECT_NE(nullptr, sheet.getPathRequests());
    // An ASSERT, because the next line reads through this pointer.
    ASSERT_NE(nullptr, sheet.sharedState);
    EXPECT_NE(nullptr, sheet.sharedState->lock.handle);
    EXPECT_EQ(nullptr, sheet.getLayoutManager());
    EXPECT_EQ(0, sheet.cubeMapEnv.boxIndex);
    EXPECT_EQ(0, sheet.cubeMapChr.prevBoxIndex);
}

// Built on one thread (the resident initialiser's), then used and destroyed on another; the
// locked position read runs from a third while the owner holds the instance lock.
TEST_F(SceneDataSheetTest, BuiltOnOneThreadUsedOnAnotherWithThePositionReadLocked) {
    loadDemoTables();
    std::unique_ptr<SceneDataSheet> sheet;
    std::thread resident([&] { sheet = std::make_unique<SceneDataSheet>(); });
    // Joining before the pointer is read makes the other thread's assignment visible here; without
    // it the two accesses would race.
    resident.join();
    ASSERT_NE(nullptr, sheet);
    VireoLayoutInstanceObject* marker = make("pm_gate", 1);
    // Row 3 of the world matrix is the translation, and it is what the position read returns: x is
    // 7 in seen[0] and z is 9 in seen[2].
    marker->worldMatrix.row[3] = Varn::Kiva::Engine::Math::Vector(7, 8, 9, 1);
    ASSERT_TRUE(sheet->addMapInstance(3, 1, marker));
    sheet->setMapLoaded(2, 0);
    sheet->onFrameUpdate(1);

    ThreadUtil::MutexEx::lock(sheet->getInstanceLock());
    std::atomic<bool> done{false};
    float seen[4] = {};
    std::thread reader([&] {
        // This call blocks on the instance lock the main thread holds. done is set after it
        // returns, so it can only turn true once the lock has been given up.
        sheet->getInstancePositionLocked(3, "pm_gate", seen);
        done = true;
    });
    // The reader waits while the lock is held (bounded: it must not finish in this window).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A reader thread that starts late also leaves done false, so a slow machine cannot make this
    // check fail; only a read that ignores the lock can.
    EXPECT_FALSE(done.load());
    ThreadUtil::MutexEx::unlock(sheet->getInstanceLock());
    // seen is a plain array written by the reader. It may be read from here on because the join
    // orders the write before the checks.
    reader.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(7.0f, seen[0]);
    EXPECT_EQ(9.0f, seen[2]);
    sheet->clearMapInstances();
    // Destroyed on this thread although another one built it, and only after the lock was
    // released, since destruction with a held lock stops the program.
    sheet.reset();
}

TEST_F(SceneDataSheetTest, TheLoaderIsTheZonesWhileOneIsSetElseTheDefault) {
    loadDemoTables();
    SceneDataSheet sheet;
    EXPECT_EQ(nullptr, sheet.getLoader());  // neither
    // Static, so the lambda can name it without a capture. Only the addresses are compared;
    // nothing reads through these pointers as loaders.
    static int defaultLoader = 0, zoneLoader = 0;
    setDefaultLoaderSource([]() { return reinterpret_cast<loader::AsyncLoader*>(&defaultLoader); });
    EXPECT_EQ(reinterpret_cast<loader::AsyncLoader*>(&defaultLoader), sheet.getLoader());
    // The default source is still set at this point, so the result shows that the sheet's own
    // loader takes precedence and not merely that it fills a gap.
    sheet.asyncLoader = reinterpret_cast<loader::AsyncLoader*>(&zoneLoader);
    EXPECT_EQ(reinterpret_cast<loader::AsyncLoader*>(&zoneLoader), sheet.getLoader());
    // With its own loader cleared the sheet falls back to the source, and once that is cleared too
    // there is nothing left to return.
    sheet.asyncLoader = nullptr;
    setDefaultLoaderSource(nullptr);
    EXPECT_EQ(nullptr, sheet.getLoader());
}

// The constants outlive the sheet that read them. A first sheet loads the normal values and is
// destroyed, then a second is built over an edited sheet in which one row is gone and another is
// changed.
TEST_F(SceneDataSheetTest, AMissingConstantRowKeepsTheValueItHad) {
    loadDemoTables();
    { SceneDataSheet first; }
    EXPECT_FLOAT_EQ(3.0f, SceneDataSheet::routeMarkerConstant(0));
    std::string text = readDemoSheet("r_vireo");
    // Replaces the four characters "row " with "row x", so the row is now called xfld_rt_mrk_max
    // and a lookup by the real name misses it.
    text.replace(text.find("row fld_rt_mrk_max"), 4, "row x");
    // The searched text is 22 characters long, value included, so exactly that stretch is swapped.
    // If the demo sheet no longer held this text, find would return npos and replace would throw.
    text.replace(text.find("row fld_rt_mrk_min 1.0"), 22, "row fld_rt_mrk_min 7.5");
    addSheetText("r_vireo", text);
    SceneDataSheet second;
    // Constant 0 lost its row and keeps 3.0 from the first sheet. Constant 1 reads 7.5, which
    // proves that the second construction did read the sheet again.
    EXPECT_FLOAT_EQ(3.0f, SceneDataSheet::routeMarkerConstant(0));
    EXPECT_FLOAT_EQ(7.5f, SceneDataSheet::routeMarkerConstant(1));
}

using SceneDataSheetDeathTest = SceneDataSheetTest;

// Suites whose names end in DeathTest are run by GoogleTest ahead of the others, which is the use
// of the alias. The names tried include the first table, the one at index 54 and the last.
TEST_F(SceneDataSheetDeathTest, AMissingTableStopsNamingTheSheet) {
    for (const char* missing : {"r_script", "r_decoration", "r_bl_link_att", "r_charaspec", "r_charafamily"}) {
        // A fresh manager for each name: in the old one the sheet to be missed would still be
        // loaded from the previous round.
        ds::DatasheetManager::destroyInstance();
        ds::DatasheetManager::createInstance();
        loadDemoTables(missing);
        // The statement runs in a child process, so the stop does not end this loop or disturb the
        // parent's manager. The pattern includes the name, so stopping over some other sheet does
        // not count.
        EXPECT_DEATH({ SceneDataSheet sheet; }, std::string("data sheet ") + missing + " is not loaded");
    }
}

// Destroying the sheet checks three separate locks, and each case holds one of them to get that
// lock's own message. The sheets are made with new so that the delete under test is an explicit
// statement.
TEST_F(SceneDataSheetDeathTest, DestructionWithAHeldLockStops) {
    loadDemoTables();
    EXPECT_DEATH(
        {
            auto* sheet = new SceneDataSheet;
            ThreadUtil::MutexEx::lock(sheet->getInstanceLock());
            delete sheet;
        },
        "instance lock is still held");
    EXPECT_DEATH(
        {
            auto* sheet = new SceneDataSheet;
            ThreadUtil::MutexEx::lock(&sheet->lockA);
            delete sheet;
        },
        "lockA is still held");
    EXPECT_DEATH(
        {
            auto* sheet = new SceneDataSheet;
            ThreadUtil::MutexEx::lock(&sheet->sharedState->lock);
            delete sheet;
        },
        "shared state's lock is still held");
}

#ifndef NDEBUG
// The unchecked forms trust their callers' loop bounds; debug builds hold them to it.
TEST_F(SceneDataSheetDeathTest, UncheckedIndexesPastTheirCountStopInDebugBuilds) {
    loadDemoTables();
    SceneDataSheet sheet;
    // With one instance in cell (0, 2) the only valid index is 0. Index 1 equals the count and is
    // already outside, and in the empty cell (0, 3) even index 0 is.
    ASSERT_TRUE(sheet.addMapInstance(0, 2, make("only")));
    EXPECT_EQ("only", std::string(sheet.getInstanceAt(0, 2, 0)->getInstanceName()));
    EXPECT_DEATH(sheet.getInstanceAt(0, 2, 1), "index outside the cell");
    EXPECT_DEATH(sheet.getInstanceAt(0, 3, 0), "index outside the cell");
}
#endif

// The error ring counts what is still undrained when it is destroyed and stops if that is not
// zero. Code that owns one has to drain it first, whatever the stored names are.
TEST_F(SceneDataSheetDeathTest, ResourceErrorsStillPendingAtDestructionStop) {
    EXPECT_DEATH(
        {
            SceneDataSheet::ResourceErrorEvent events;
            events.onResourceEvent(1, "txb", "Bmodel", "file");
        },
        "1 resource errors are still pending");
}

TEST_F(SceneDataSheetTest, ResourceErrorsKeepSevenAndTheDebugDrawReportsTheBNames) {
    loadDemoTables();
    SceneDataSheet sheet;
    SceneDataSheet::ResourceErrorEvent& events = sheet.resourceErrors;
    // Seven entries fit, so the eighth name is the one refused. The others mix B names with one
    // that starts otherwise, a bare B, one longer than the name field and a null.
    const char* names[8] = {"Bfirst", "xother", "Bthird", "B", "Bfifth_is_a_long_name_cut", nullptr, "Bseventh",
                            "Beighth"};
    // The push answers true for i from 0 to 6 and false for i = 7: a full ring refuses the new
    // entry and keeps the old ones.
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(i < 7, events.onResourceEvent(0x10 + std::uint32_t(i), "texture!", names[i], "f.bin")) << i;
    EXPECT_EQ(7, events.pendingCount());
    printed();
    // The debug draw both reports and empties the ring, so the pending count falls from 7 to 0
    // although not every entry produces a line.
    sheet.onDebugDraw();
    EXPECT_EQ(0, events.pendingCount());
    const std::string log = printed();
    // The kind text keeps 7 characters, the name 15; an unknown label reads "unknown".
    EXPECT_NE(log.find("リそースがないざます <種別 texture>[unknown]"), std::string::npos);
    std::size_t reports = 0;
    // Restarting one place after each hit counts every report. Seven were kept, one does not start
    // with B and one is null, which leaves 5.
    for (std::size_t at = log.find("リそースがないざます"); at != std::string::npos; at = log.find("リそースがないざます", at + 1))
        ++reports;
    EXPECT_EQ(5u, reports);  // the B names of the seven kept; "xother" and the null name are only taken out
    EXPECT_EQ(std::string::npos, log.find("Beighth"));
    // Drained, the ring takes seven again.
    for (std::int32_t i = 0; i < 7; ++i) EXPECT_TRUE(events.onResourceEvent(1, "k", "x", "f")) << i;
    EXPECT_FALSE(events.onResourceEvent(1, "k", "x", "f"));
    // The ring is full again at this point and has to be emptied before the sheet goes out of
    // scope, since destruction with pending errors stops the program.
    sheet.drainResourceErrors();
    EXPECT_EQ(0, events.pendingCount());
}

// Three threads offer 2000 entries each to a ring of seven while a fourth drains it. How many are
// refused depends on timing, so the test compares the number accepted with the number taken and
// fixes neither.
TEST_F(SceneDataSheetTest, ResourceErrorsFromLoaderThreadsAreTakenOrDroppedNeverLost) {
    SceneDataSheet::ResourceErrorEvent events;
    std::atomic<std::int32_t> stored{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> loaders;
    for (std::int32_t t = 0; t < 3; ++t)
        loaders.emplace_back([&] {
            // Only accepted pushes are counted; a refused one is reported to its caller by the
            // return value and must not appear in a drain.
            for (std::int32_t i = 0; i < 2000; ++i)
                if (events.onResourceEvent(std::uint32_t(i), "k", "Bres", "f")) ++stored;
        });
    // Not atomic: the drainer alone changes it until it is joined, and the main thread after that.
    std::int32_t taken = 0;
    std::thread drainer([&] {
        // A limit of ten seconds, so that the drainer ends even if done is never seen.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load() && std::chrono::steady_clock::now() < until)
            events.drain([&](const SceneDataSheet::ResourceErrorEvent::Entry& entry) {
                EXPECT_STREQ("Bres", entry.resourceName);
                ++taken;
            });
    });
    // The order matters: once the loaders are joined nothing more is pushed, then the drainer is
    // told to stop, and the last drain below collects what arrived after its final pass.
    for (std::thread& loader : loaders) loader.join();
    done = true;
    drainer.join();
    events.drain([&](const SceneDataSheet::ResourceErrorEvent::Entry&) { ++taken; });
    EXPECT_EQ(stored.load(), taken);
    EXPECT_EQ(0, events.pendingCount());
}

// The demo's definition sheets are those its saved section speaks of.
TEST_F(SceneDataSheetTest, TheDemoDefinitionsLandAtTheIndexesTheirRowsCarry) {
    auto N = [](const char* text) { return FixedName::fromText(text); };
    loadDemoTables();
    SceneDataSheet sheet;
    sheet.loadNpcTables();
    // Held by reference, so the rare encounters registered further down are visible through t
    // without fetching the tables again.
    const SceneNpcTables& t = sheet.npcs();
    EXPECT_EQ(N("mob_demo"), t.mobs[0].name);
    EXPECT_NE(nullptr, t.mobs[0].scheduleRow);
    EXPECT_EQ(N("chest_demo"), t.faObjs[3].name);
    EXPECT_NE(nullptr, t.faObjs[3].scheduleRow);
    EXPECT_EQ(N("bt_demo"), t.btScenes[0].name);
    ASSERT_NE(nullptr, t.btScenes[0].scheduleRow);
    // Row 0 is a real row here, so an id of 0 does not mean that there is none; the row pointer
    // checked above is what tells.
    EXPECT_EQ(0, t.btScenes[0].scheduleId);  // the first row of the schedule sheet itself
    EXPECT_EQ(N("area_demo"), t.areas[2].name);
    EXPECT_NE(nullptr, t.areas[2].row);
    const DatasheetElementNpcDef& npc = t.npcs[7];
    EXPECT_EQ(N("npc_demo"), npc.name);
    // The low 12 bits of the field hold the NPC's own index, here 7, the same as its slot. The
    // mask drops whatever the upper bits carry.
    EXPECT_EQ(7u, npc.index & 0xFFFu);
    EXPECT_EQ(3u, npc.state >> 24);  // the row's band mask
    // Its own schedule sheets (npcsch008, npcai008) are not among the demo's sheets.
    EXPECT_EQ(nullptr, npc.scheduleSheet);
    EXPECT_EQ(nullptr, npc.aiSheet);
    // The settlement's people are listed with it, each at its own index.
    const char* people[] = {"tarrow", "brannock", "ondine", "quill", "wend", "sable"};
    for (std::uint32_t i = 1; i <= 6; ++i) {
        // The names count from 0 and the NPC indexes from 1, so tarrow is at index 1 and sable at
        // 6.
        EXPECT_EQ(N(people[i - 1]), t.npcs[i].name) << i;
        EXPECT_EQ(i, t.npcs[i].index & 0xFFFu);
    }
    // The two walkers after the demo NPC's index.
    EXPECT_EQ(N("corvin"), t.npcs[8].name);
    EXPECT_EQ(8u, t.npcs[8].index & 0xFFFu);
    EXPECT_EQ(N("idris"), t.npcs[9].name);
    EXPECT_EQ(9u, t.npcs[9].index & 0xFFFu);
    // The demo NPC, the six people of the settlement and the two walkers make nine.
    EXPECT_EQ(9, t.npcLists[0].count);
    std::int32_t listed = 0;
    bool demoListed = false;
    // The walk stops after ten steps. A list that loops back on itself or is too long then shows
    // up as a count of 10 and not as an endless test.
    for (const DatasheetElementNpcDef* e = t.npcLists[0].first; e != nullptr && listed < 10; e = e->next, ++listed)
        demoListed = demoListed || e == &npc;
    EXPECT_EQ(9, listed);
    EXPECT_TRUE(demoListed);
    // The settlement's chests by the indexes of their rows.
    EXPECT_EQ(N("pm_chest_01"), t.faObjs[4].name);
    EXPECT_EQ(N("pm_chest_02"), t.faObjs[5].name);
    EXPECT_EQ(N("look_demo"), t.interests[63].name);
    EXPECT_NE(nullptr, t.interests[63].scheduleRow);
    for (const char* rare : {"rare_a", "rare_b", "rare_c"}) EXPECT_TRUE(sheet.registerRareEncounter(2, N(rare)));
    // All three names went to group 2 and were linked in order, so last is rare_c, whose schedule
    // id is 3.
    EXPECT_EQ(3, t.rare[2].count);
    EXPECT_NE(nullptr, t.rare[2].last->scheduleRow);
    EXPECT_EQ(3, t.rare[2].last->scheduleId);
    sheet.clearNpcTables();
}

// After construction both map ids are -1, and the queries must answer null or zero instead of
// reading a table that is not filled.
TEST_F(SceneDataSheetTest, BeforeAMapLoadEveryQueryIsEmpty) {
    loadDemoTables();
    SceneDataSheet sheet;
    EXPECT_EQ(-1, sheet.getMapId());
    EXPECT_EQ(-1, sheet.getMapSubId());
    // Runs from -1 up to and including the category count, so it tries one category below the
    // valid range and one above it as well as all those inside.
    for (std::int32_t c = -1; c <= SceneDataSheet::kCategoryCount; ++c) {
        EXPECT_EQ(nullptr, sheet.getCategoryFirstList(c));
        EXPECT_EQ(0, sheet.getCategoryFirstCount(c));
        EXPECT_EQ(nullptr, sheet.findInstance(c, "a"));
        EXPECT_EQ(nullptr, sheet.findInstanceAt(c, 0, 0));
    }
    EXPECT_EQ(nullptr, sheet.findPositionMarker("a"));
    // Starting from 9 shows that a miss writes both outputs to 0; had they been left alone, a
    // caller would go on with old values.
    std::int32_t first = 9, last = 9;
    EXPECT_EQ(0, sheet.findTypedRange(1, &first, &last));
    EXPECT_EQ(0, first);
    EXPECT_EQ(0, last);
    sheet.setMapLoaded(12, 3);
    EXPECT_EQ(12, sheet.getMapId());
    EXPECT_EQ(3, sheet.getMapSubId());
}

TEST_F(SceneDataSheetTest, InstanceLookupsSearchTheSortedCellsInTheirOrder) {
    loadDemoTables();
    SceneDataSheet sheet;
    // Two instances share a name in different cells. in5 is added first, so finding in2 below
    // shows that the subtype decides, not the order of adding.
    auto* in5 = make("same");
    auto* in2 = make("same");
    ASSERT_TRUE(sheet.addMapInstance(0, 5, in5));
    // Added out of order on purpose. With "same" the cell holds five names, which must come back
    // as a, c, m, same, x.
    for (const char* name : {"m", "c", "x", "a"}) sheet.addMapInstance(0, 2, make(name));
    ASSERT_TRUE(sheet.addMapInstance(0, 2, in2));
    EXPECT_EQ(in2, sheet.findInstance(0, "same"));
    EXPECT_EQ(in5, sheet.findInstanceInCell(0, 5, "same"));
    // The caller's order wins over the numeric one: subtype 5 is looked at before 2, so this
    // search gives in5 where the plain search gave in2.
    const std::int32_t order[] = {5, 2};
    EXPECT_EQ(in5, sheet.findInstanceInSubtypes(0, order, 2, "same"));
    EXPECT_EQ(5, sheet.getInstanceCount(0, 2));
    const char* sorted[] = {"a", "c", "m", "same", "x"};
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(sorted[i], sheet.getInstanceAt(0, 2, i)->getInstanceName()) << i;
    // Each name is looked up in turn, so a search that misses the first or last place of the
    // sorted cell fails here.
    for (const char* name : sorted) EXPECT_NE(nullptr, sheet.findInstanceInCell(0, 2, name)) << name;
    // The name b would lie between a and c, so it is a miss inside the range and not past an end.
    EXPECT_EQ(nullptr, sheet.findInstanceInCell(0, 2, "b"));
    // Five entries have the indexes 0 to 4. The count itself and -1 both give null in this checked
    // form, where getInstanceAt would stop a debug build.
    EXPECT_EQ(nullptr, sheet.findInstanceAt(0, 2, 5));
    EXPECT_EQ(nullptr, sheet.findInstanceAt(0, 2, -1));
    EXPECT_EQ(nullptr, sheet.findInstanceAt(0, 32, 0));
    EXPECT_FALSE(sheet.addMapInstance(8, 0, make("out")));

    // Position markers: subtypes 1, 3, 2 in this order.
    auto* marker3 = make("p");
    // The marker in subtype 2 goes in first, yet the one in subtype 3 is found. Adding one to
    // subtype 1 then hides both.
    sheet.addMapInstance(3, 2, make("p"));
    sheet.addMapInstance(3, 3, marker3);
    EXPECT_EQ(marker3, sheet.findPositionMarker("p"));
    auto* marker1 = make("p");
    sheet.addMapInstance(3, 1, marker1);
    EXPECT_EQ(marker1, sheet.findPositionMarker("p"));
    sheet.clearMapInstances();
    EXPECT_EQ(nullptr, sheet.findPositionMarker("p"));
}

TEST_F(SceneDataSheetTest, TypedRangeWidensToEveryInstanceOfTheKind) {
    loadDemoTables();
    SceneDataSheet sheet;
    std::int32_t first = -1, last = -1;
    // Seven equal instances fill the cell, so wherever the search first hits the kind, it has to
    // widen down to 0 and up to 6.
    for (std::int32_t i = 0; i < 7; ++i) sheet.addMapInstance(5, 0, make("k", 4));
    EXPECT_EQ(1, sheet.findTypedRange(4, &first, &last));
    EXPECT_EQ(0, first);
    EXPECT_EQ(6, last);

    sheet.clearMapInstances();
    // The cell ends up ordered by kind as 1 1 2 4 4 4 7 9. Kind 4 thus occupies places 3 to 5,
    // both ends included, and kind 9 only place 7.
    const std::int32_t kinds[] = {9, 1, 4, 4, 1, 7, 4, 2};
    for (std::int32_t kind : kinds) sheet.addMapInstance(5, 0, make("k", kind));
    // Kind 3 falls in a gap and 10 lies past the largest. Both answer 0 with a range of 0 to 0, so
    // a caller must look at the result before using the range, as place 0 is a real entry.
    const struct {
        std::int32_t kind, result, first, last;
    } cases[] = {{1, 1, 0, 1}, {2, 1, 2, 2}, {4, 1, 3, 5}, {7, 1, 6, 6}, {9, 1, 7, 7}, {3, 0, 0, 0}, {10, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, sheet.findTypedRange(c.kind, &first, &last)) << c.kind;
        EXPECT_EQ(c.first, first) << c.kind;
        EXPECT_EQ(c.last, last) << c.kind;
    }
}

// A save listener that only reports a chosen size. The other overrides are empty because the size
// estimate is all the test asks for.
class CountingListener : public field::ISuspendSaveListener {
public:
    explicit CountingListener(std::int32_t size) : size_(size) {}
    std::int32_t getSuspendDataSize() override { return size_; }
    void readSuspendData(Gf::SaveDataSerializer&) override {}
    void writeSuspendData(Gf::SaveDataSerializer&) override {}
    void onNewGame() override {}
    void onNewCycle() override {}

private:
    std::int32_t size_;
};

TEST_F(SceneDataSheetTest, SaveNameAndSizeEstimate) {
    loadDemoTables();
    SceneDataSheet sheet;
    FixedName name;
    // Filled with a non-zero byte first, so any byte getName leaves unwritten differs from the
    // expected text.
    std::memset(&name, 0x7f, sizeof name);
    sheet.getName(&name);
    // The name has 14 characters and the array 16, so the initialiser sets the last two to zero.
    // The comparison covers them, which means getName has to clear the tail too.
    const char expected[16] = "scenedatasheet";
    EXPECT_EQ(0, std::memcmp(expected, name.chars, 16));
    EXPECT_EQ(1, sheet.isWorldState());
    EXPECT_EQ(1u, sheet.getVersion());
    EXPECT_EQ(1u, sheet.getRevision());
    EXPECT_EQ(204908, sheet.getSizeEstimate());

    // The game's wiring: the field's container adds its listeners' sizes.
    setSuspendSizeSource(&field::FieldSuspendSaveContainer::getSizeEstimate);
    CountingListener a(100), b(28), negative(-5);
    ASSERT_TRUE(field::FieldSuspendSaveContainer::registerListener(&a));
    ASSERT_TRUE(field::FieldSuspendSaveContainer::registerListener(&b));
    ASSERT_TRUE(field::FieldSuspendSaveContainer::registerListener(&negative));
    // The sizes 100 and 28 add 128 to the sheet's own 204908. The listener reporting -5 adds
    // nothing and does not reduce the total.
    EXPECT_EQ(204908 + 128, sheet.getSaveSizeEstimate());
    // The container was given the addresses of locals, so they are taken out before the test ends.
    // The total falling back to the base shows that they are gone.
    for (auto* l : {&a, &b, &negative}) field::FieldSuspendSaveContainer::unregisterListener(l);
    EXPECT_EQ(204908, sheet.getSaveSizeEstimate());
}

// Records every command the ring carries out, and may push more from inside one.
class RecordingTarget : public ISheetCommandTarget {
public:
    void createFromSpec(const FixedName& id, const FixedName& spec) override {
        log.push_back(std::string("create ") + id.c_str() + " " + spec.c_str());
        // Called after the log entry is made, while the ring is still running its commands, which
        // gives a test the moment to push from inside a drain.
        if (onCreate) onCreate();
    }
    void remove(const FixedName& name) override { log.push_back(std::string("remove ") + name.c_str()); }
    void activateChara(const FixedName& name, const std::uint8_t* spawn, const FixedName& instance,
                       std::int32_t flags, std::int32_t requestId) override {
        // Logs the bytes at 0 and 63 of the spawn record side by side, so a record that arrives
        // cut short or shifted shows in the text: 5 and 6 read as 56.
        log.push_back(std::string("activate ") + name.c_str() + " " + instance.c_str() + " " + std::to_string(flags) +
                      " " + std::to_string(spawn[0]) + std::to_string(spawn[63]));
        lastRequestId = requestId;
    }
    void deactivateChara(const FixedName& name, bool effect, std::int32_t requestId) override {
        log.push_back(std::string("deactivate ") + name.c_str() + (effect ? " effect" : ""));
        lastRequestId = requestId;
    }
    void activateAlpha(const FixedName& name, std::int32_t value) override {
        log.push_back(std::string("alpha ") + name.c_str() + " " + std::to_string(value));
    }
    void refreshMessages(std::int32_t value) override { log.push_back("refresh " + std::to_string(value)); }
    // A test turns this off to see that a refresh is not even queued.
    bool canRefreshMessages() override { return refreshReady; }
    std::int32_t clearMessageFlag() override { return 41; }
    // The three counts differ, 3, 2 and 0, so a selector checked against the wrong group gets a
    // wrong answer in the selector test.
    std::int32_t missionNpcCount() override { return 3; }
    std::int32_t mobNpcCount() override { return 2; }
    std::int32_t objectNpcCount() override { return 0; }
    bool getNpcSpawnRecord(std::uint32_t selector, std::uint8_t* out) override {
        // The first byte repeats the low four bits of the selector and byte 63 is a fixed 9, so
        // the log shows which selector a record was fetched for.
        out[0] = std::uint8_t(selector & 0xF);
        out[63] = 9;
        return true;
    }
    std::vector<std::string> log;
    std::int32_t lastRequestId = 0;
    bool refreshReady = true;
    std::function<void()> onCreate;
};

FixedName n(const char* text) {
    return FixedName::fromText(text);
}

TEST_F(SceneDataSheetTest, TheRingHoldsSixHundredThirtyNineAndRefusesTheNext) {
    SceneDataSheetCommandRing ring;
    for (std::int32_t i = 0; i < 639; ++i) ASSERT_TRUE(ring.pushRemove(n("obj"))) << i;
    EXPECT_EQ(639, ring.pendingCount());
    printed();
    EXPECT_FALSE(ring.pushRemove(n("the_640th")));
    EXPECT_NE(printed().find("[SceneDataSheet] pushSceneDataSheetCommand can't push command <the_640th>"),
              std::string::npos);
    // The id pushers answer 0 (refused) and give their id back.
    EXPECT_EQ(0, ring.pushDeactivateChara(n("d"), 0));
    // The spawn record and the owner may both be null, as in this call.
    EXPECT_EQ(0, ring.pushActivateChara(n("a"), nullptr, FixedName{}, nullptr, 0));
    // A refused creation is not counted by its owner, which would wait for it.
    SheetCommandCounterOwner owner;
    EXPECT_EQ(0, ring.pushActivateChara(n("a"), nullptr, FixedName{}, &owner, 0));
    // The counter goes up only when the command is really queued; counting a refused one would
    // leave the owner waiting for something that never runs.
    EXPECT_EQ(0, owner.groupValue);
    EXPECT_EQ(639, ring.pendingCount());

    RecordingTarget target;
    setSheetCommandTarget(&target);
    ring.runCommands();
    EXPECT_EQ(639u, target.log.size());
    EXPECT_EQ(0, ring.pendingCount());
    // Running the commands frees their places, so a push that was refused before is accepted now.
    EXPECT_TRUE(ring.pushRemove(n("again")));
}

TEST_F(SceneDataSheetTest, CommandsRunInOrderWithTheirPayloadsAndPushesDuringTheDrainRunInIt) {
    RecordingTarget target;
    setSheetCommandTarget(&target);
    SceneDataSheetCommandRing ring;
    // Runs inside the first command, when the others are already queued. Its command therefore
    // goes to the end and comes out last, but still in the same runCommands call.
    target.onCreate = [&] {
        target.onCreate = nullptr;
        ring.pushRemove(n("pushed_inside"));
    };
    std::uint8_t spawn[kSpawnRecordSize] = {};
    spawn[0] = 5;
    spawn[63] = 6;
    SheetCommandCounterOwner owner;
    ASSERT_TRUE(ring.pushCreateFromSpec(n("inst01"), n("spec01")));
    const std::int32_t activateId = ring.pushActivateChara(n("npc"), spawn, n("inst02"), &owner, 7);
    const std::int32_t first = ring.pushDeactivateChara(n("npc"), 1);
    const std::int32_t second = ring.pushDeactivateChara(n("npc2"), 0);
    // Of the pushes so far, the activation is the one given this owner, so the count is 1.
    EXPECT_EQ(1, owner.groupValue);
    EXPECT_NE(0, activateId);
    EXPECT_NE(0, first);
    EXPECT_NE(0, second);
    EXPECT_NE(first, second);
    // Here 0 does not mean refused: the command is queued all the same and appears below as "alpha
    // ghost 1".
    EXPECT_EQ(0, ring.pushActivateAlpha(n("ghost"), 1));
    ring.pushMessageRefresh();
    target.refreshReady = false;
    ring.pushMessageRefresh();  // blocked: nothing queued

    ring.runCommands();
    // In "activate npc inst02 7 56" the 7 is the flags argument and 56 the two marked spawn bytes.
    // "refresh 41" carries the value of clearMessageFlag and appears once, as the second refresh
    // was blocked.
    const std::vector<std::string> expected = {
        "create inst01 spec01", "activate npc inst02 7 56", "deactivate npc effect", "deactivate npc2",
        "alpha ghost 1",        "refresh 41",               "remove pushed_inside",
    };
    EXPECT_EQ(expected, target.log);
    // The deactivation of npc2 is the last command that carries a request id, so its id is the one
    // left in the target.
    EXPECT_EQ(second, target.lastRequestId);
    EXPECT_EQ(0, ring.pendingCount());
}

TEST_F(SceneDataSheetTest, NpcSelectorsAreCheckedAgainstTheFieldAi) {
    RecordingTarget target;
    setSheetCommandTarget(&target);
    SceneDataSheetCommandRing ring;
    // The upper 16 bits pick the group and the lower 16 the place in it. With 3 mission NPCs, 0
    // and 2 pass and 3 does not; with 2 mobs, 0x10001 passes and 0x10002 does not; with no
    // objects, even 0x20000 is refused.
    const struct {
        std::uint32_t selector;
        bool accepted;
    } cases[] = {{0, true},         {2, true},      {3, false},        {0x10001, true}, {0x10002, false},
                 {0x20000, false}, {0x7FFF, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        printed();
        const std::int32_t id = ring.requestNpcActivate(c.selector, n("npc"), 0);
        // The answer doubles as the request id: non-zero when queued, 0 when refused, and a
        // refusal also logs a line.
        EXPECT_EQ(c.accepted, id != 0) << std::hex << c.selector;
        if (!c.accepted) {
            EXPECT_NE(printed().find("requestNpcActivate: no NPC"), std::string::npos) << c.selector;
        }
    }
    EXPECT_NE(0, ring.requestNpcDeactivate(n("npc")));
    // Three selectors were accepted and one deactivation was added; the refused ones left nothing
    // in the ring.
    EXPECT_EQ(4, ring.pendingCount());
    ring.runCommands();
    ASSERT_EQ(4u, target.log.size());
    // The second command is the one for selector 2. The two spaces enclose the empty instance
    // name, 0 is the flags, and 29 is the byte 2 taken from the selector followed by the fixed 9.
    EXPECT_EQ("activate npc  0 29", target.log[1]);
    EXPECT_EQ("deactivate npc", target.log[3]);
}

TEST_F(SceneDataSheetTest, WithoutATargetCommandsAreDroppedWithOneLine) {
    SceneDataSheetCommandRing ring;
    ring.pushRemove(n("a"));
    ring.pushRemove(n("b"));
    printed();
    ring.runCommands();
    const std::string log = printed();
    // Two commands were dropped but the message must appear once, so the line is given per run and
    // not per command.
    EXPECT_EQ(1u, [&] {
        std::size_t count = 0;
        for (std::size_t at = log.find("field object manager"); at != std::string::npos;
             at = log.find("field object manager", at + 1))
            ++count;
        return count;
    }());
    // Selector 0 is accepted when a target is set; without one there are no counts to check
    // against, so it is refused.
    EXPECT_EQ(0, ring.requestNpcActivate(0, n("npc"), 0));
}

TEST_F(SceneDataSheetTest, TheFrameUpdateDrainsOnlyOnceAMapIsLoaded) {
    loadDemoTables();
    RecordingTarget target;
    setSheetCommandTarget(&target);
    SceneDataSheet sheet;
    sheet.commands().pushRemove(n("early"));
    // 150000 time units move the blend timer by 0.5, so 1.0 corresponds to 300000. The timer runs
    // without a map, but the queued command stays in the ring.
    sheet.onFrameUpdate(150000);
    EXPECT_TRUE(target.log.empty());
    EXPECT_FLOAT_EQ(0.5f, sheet.boxBlendElapsed);
    sheet.setMapLoaded(1, 0);
    sheet.onFrameUpdate(150000);
    // The command pushed before the load was kept, not thrown away, and runs in the first update
    // after the map is set.
    EXPECT_EQ(std::vector<std::string>{"remove early"}, target.log);
    EXPECT_FLOAT_EQ(1.0f, sheet.boxBlendElapsed);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {
TEST_F(SceneDataSheetTest, BlendProgressIsExactlyOneWithoutADuration) {
    loadDemoTables();
    SceneDataSheet sheet;
    // A duration of zero or less counts as finished and gives exactly 1, so nothing is divided by
    // zero. Otherwise the progress is elapsed over duration, as in 1 / 4 = 0.25.
    const struct {
        float elapsed, duration, progress;
    } cases[] = {{0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, {1.0f, -2.0f, 1.0f}, {1.0f, 4.0f, 0.25f}, {0.0f, 3.0f, 0.0f}};
    for (const auto& c : cases) {
        sheet.attributeBlendElapsed = c.elapsed;
        sheet.attributeBlendDuration = c.duration;
        EXPECT_EQ(c.progress, sheet.getBlendProgress()) << c.elapsed << " / " << c.duration;
    }
    EXPECT_EQ(nullptr, sheet.screenEnvCache.entries[0].source);
}
}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {
std::vector<DelegateQueue::Word> gMainWork;
// Read by the queue source, a lambda without captures, so the pointer has to live at namespace
// level and be set before the source is installed.
DelegateQueue* gTestMainQueue = nullptr;

DelegateQueue::Word recordMainWork(DelegateQueue::Word a1, DelegateQueue::Word a2, DelegateQueue::Word) {
    // Storing the sum shows that both arguments arrived: 3 and 4 give the 7 expected below.
    gMainWork.push_back(a1 + a2);
    return 0;
}

TEST_F(SceneDataSheetTest, LayoutWorkGoesToTheMainQueueOrIsRefusedWithoutOne) {
    gMainWork.clear();
    setMainQueueSource(nullptr);
    printed();
    // Without a queue the work is refused and the function is not called; the caller learns of it
    // from the false result and the log line.
    EXPECT_FALSE(SceneDataSheet::postMainWork(&recordMainWork, 1, 2));
    EXPECT_NE(printed().find("no main queue"), std::string::npos);

    DelegateQueue queue(nullptr, 4096);
    gTestMainQueue = &queue;
    setMainQueueSource([]() { return gTestMainQueue; });
    // On the main thread the queue runs the work at once; other threads' posts wait for its run.
    EXPECT_TRUE(SceneDataSheet::postMainWork(&recordMainWork, 3, 4));
    EXPECT_EQ((std::vector<DelegateQueue::Word>{7}), gMainWork);
    EXPECT_EQ(0, queue.getPendingCount());
    // The source is taken away while the queue still exists, as the queue is a local and ends with
    // this test.
    setMainQueueSource(nullptr);
    gTestMainQueue = nullptr;
}

// An area whose vector k is (k, 10k, 100k, 1) and whose shape is (2, 4, 6, 8).
class AreaSource : public ISceneEncountAreaSource {
public:
    FixedName name() override { return FixedName::fromText("area"); }
    void vector(std::int32_t which, float out[4]) override {
        const float k = float(which);
        out[0] = k, out[1] = 10 * k, out[2] = 100 * k, out[3] = 1;
    }
    float multiplier() override { return 1.0f; }
    std::int32_t integer() override { return 0; }
    std::int32_t areaId() override { return 0; }
    void shape(float out[4]) override { out[0] = 2, out[1] = 4, out[2] = 6, out[3] = 8; }
};

TEST_F(SceneDataSheetTest, TheNormalActivationTakesItsNameShapeAndAreaVectorsAAndC) {
    loadDemoTables();
    SceneDataSheet sheet;
    SceneDataSheet::NormalActivateInfo& record = sheet.normalActivation;
    EXPECT_EQ(-1, record.counter);
    EXPECT_EQ(-1, record.second);
    EXPECT_TRUE(record.names[0].isEmpty());
    sheet.startNormalActivation(FixedName::fromText("act_a"));  // no shape source: shape kept
    EXPECT_TRUE(record.started);
    // Starting moves the counter from -1 to 0xfffffff, even though there is no shape source yet.
    EXPECT_EQ(0xfffffff, record.counter);
    EXPECT_STREQ("act_a", record.names[0].c_str());
    EXPECT_EQ(0.0f, record.dummyFolder.shape[0]);
    AreaSource source;
    record.shapeSource = &source;
    sheet.startNormalActivation(FixedName::fromText("act_b"));
    // Now that a source is set, its fourth shape value, 8, is copied into the record; the first
    // start left the shape at zero.
    EXPECT_EQ(8.0f, record.dummyFolder.shape[3]);
    // A null area is accepted and leaves the stored vectors as they were.
    sheet.captureNormalArea(nullptr);
    EXPECT_EQ(0.0f, record.area[1][0]);
    sheet.captureNormalArea(&source);
    // Vector 0 is (0, 0, 0, 1), so its first element looks the same as untouched memory. The 1 in
    // the last element is what proves the copy.
    EXPECT_EQ(0.0f, record.area[0][0]);    // A
    EXPECT_EQ(1.0f, record.area[0][3]);
    // The second slot holds vector 2, which is (2, 20, 200, 1); vector 1 would have given 1 here.
    EXPECT_EQ(2.0f, record.area[1][0]);    // C, not B
    EXPECT_EQ(200.0f, record.area[1][2]);
    // source is declared after the sheet and so is destroyed before it. Clearing the pointer keeps
    // the sheet from holding a dead one.
    record.shapeSource = nullptr;
}

std::vector<std::vector<float>> gProbe;

TEST_F(SceneDataSheetTest, ProbeVectorsReachTheLayoutOnlyWithALoadedMap) {
    loadDemoTables();
    SceneDataSheet sheet;
    gProbe.clear();
    MapServiceHooks hooks;
    hooks.setLayoutProbeVectors = [](const float v0[4], const float v1[4]) {
        gProbe.push_back({v0[0], v0[1], v0[2], v0[3], v1[0], v1[1], v1[2], v1[3]});
    };
    setMapServiceHooks(hooks);
    const float stored[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    // Only stored for now. It reaches the layout as the first vector of a later applyProbeVectors
    // call.
    sheet.setProbeVector(stored);
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.row[3] = Varn::Kiva::Engine::Math::Vector(4, 5, 6, 1);
    // The address check shows that the matrix passed in is handed back by reference and not
    // copied, whether or not the layout is told.
    EXPECT_EQ(&m, &sheet.applyProbeVectors(m));
    EXPECT_TRUE(gProbe.empty());  // no map
    sheet.setMapLoaded(1, 0);
    EXPECT_EQ(&m, &sheet.applyProbeVectors(m));
    ASSERT_EQ(1u, gProbe.size());
    // The first four numbers are the stored vector and the last four are row 3 of the matrix.
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f, 4, 5, 6, 1}), gProbe[0]);
    setMapServiceHooks(MapServiceHooks{});
    EXPECT_EQ(&m, &sheet.applyProbeVectors(m));  // no probe: said once, nothing set
    EXPECT_EQ(1u, gProbe.size());
    // Without a sound layout controller the scene's sounds are not applied; without VFX
    // actors nothing is attached.
    EXPECT_FALSE(SceneDataSheet::setSoundLayoutScene(12));
    EXPECT_EQ(nullptr, SceneDataSheet::createVfxActor(FixedName::fromText("vfx_a")));
    // The definitions point the mission NPCs at the one hook.
    EXPECT_EQ(nullptr, sheet.missionNpcHook);
    // The hook is null after construction and is set by loading the NPC tables, so code that needs
    // it must come after this call.
    sheet.loadNpcTables();
    EXPECT_EQ(&DespairNpcHook::instance(), sheet.missionNpcHook);
}

std::vector<FixedName> gLoads;
std::vector<bool> gLayoutFlags;

TEST_F(SceneDataSheetTest, EmptyLoadAndLayoutFlagGoThroughTheLoaderAndTheMainQueue) {
    gLoads.clear();
    gLayoutFlags.clear();
    printed();
    EXPECT_FALSE(SceneDataSheet::requestEmptyLoad());  // no loader
    MapServiceHooks hooks;
    // Stands in for the loader: it records the name it gets and returns a non-zero value, with
    // which the request reports success.
    hooks.loaderCommand41 = [](const FixedName& name) -> std::uint32_t {
        gLoads.push_back(name);
        return 5;
    };
    hooks.setLayoutSystemFlag = [](bool on) { gLayoutFlags.push_back(on); };
    setMapServiceHooks(hooks);
    FixedName marked = FixedName::fromText("x");
    // A non-empty name placed first, so the request's entry is at index 1 and is compared on its
    // own.
    gLoads.push_back(marked);
    EXPECT_TRUE(SceneDataSheet::requestEmptyLoad());
    ASSERT_EQ(2u, gLoads.size());
    EXPECT_EQ(FixedName{}, gLoads[1]);
    DelegateQueue queue(nullptr, 4096);
    gTestMainQueue = &queue;
    setMainQueueSource([]() { return gTestMainQueue; });
    // Any non-zero value is passed on as true, so 7 arrives the same as 1 would.
    EXPECT_TRUE(SceneDataSheet::postLayoutSystemFlag(7));
    EXPECT_TRUE(SceneDataSheet::postLayoutSystemFlag(0));
    EXPECT_EQ((std::vector<bool>{true, false}), gLayoutFlags);
    setMainQueueSource(nullptr);
    gTestMainQueue = nullptr;
    setMapServiceHooks(MapServiceHooks{});
}
}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// Character rows naming models, weapons and families, two families and two decorations,
// written over the demo tables' fields.
void loadCharacterSheets() {
    // The rows are added to the end of the demo text, so the demo's own rows, such as c001, stay
    // available to the checks.
    std::string spec = readDemoSheet("r_charaspec");
    spec += "keyed hero s12ModelResourceName=ch_hero s10WeaponSpec0=w_sword s10WeaponSpec3=w_bow "
            "s12FamilyResName=fam_human\n"
            "keyed beast s12ModelResourceName=mo_beast s12FamilyResName=fam_beast u9Scale=120 u9ScaleRnd=7\n"
            "keyed stray s12FamilyResName=fam_none\n";
    addSheetText("r_charaspec", spec);
    std::string family = readDemoSheet("r_charafamily");
    // The kind sits in the top byte of the word: 0x01000000 gives 1, and 0x7F000000 keeps five
    // bits of 0x7F, which is 31.
    family += "keyed fam_human iWord8=0x01000000\nkeyed fam_beast iWord8=0x7F000000\n";
    addSheetText("r_charafamily", family);
    std::string decoration = readDemoSheet("r_decoration");
    // Type 9 fills the low four bits and the fixed face adds 0x20, which gives the 0x29 expected
    // later.
    decoration += "keyed dc_hold u4Type=9 u1FixedFace=1\n";
    addSheetText("r_decoration", decoration);
}

TEST_F(SceneDataSheetTest, CharacterLookupsAnswerFromTheSheetsWithOrWithoutTheDataSheet) {
    loadDemoTables();
    loadCharacterSheets();
    const auto N = [](const char* text) { return FixedName::fromText(text); };
    // One set of checks run twice, first with only the sheets loaded and then with a current data
    // sheet, because the static lookups must answer alike both ways.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // Starts with a name in it, so a lookup that finds nothing has to clear the output and not
        // merely leave it alone.
        FixedName model = N("junk");
        SceneDataSheet::getModelResourceId(&model, N("hero"));
        EXPECT_STREQ("ch_hero", model.c_str());
        SceneDataSheet::getModelResourceId(&model, N("stray"));
        EXPECT_TRUE(model.isEmpty());
        SceneDataSheet::getModelResourceId(&model, N("nobody"));
        EXPECT_TRUE(model.isEmpty());
        const struct {
            // The hero row fills weapon slots 0 and 3 only. Slot 1 exists but is blank, 4 and -1
            // lie outside the slots, and all of them answer with an empty name.
            const char* spec;
            std::int32_t kind;
            const char* weapon;
        } weapons[] = {{"hero", 0, "w_sword"}, {"hero", 1, ""},  {"hero", 3, "w_bow"},
                       {"hero", 4, ""},        {"hero", -1, ""}, {"nobody", 0, ""}};
        for (const auto& c : weapons)
            EXPECT_STREQ(c.weapon, SceneDataSheet::getWeaponSpec(N(c.spec), c.kind).c_str()) << c.spec << c.kind;
        // The family kind is five bits: the byte 0x7f gives 31.
        const struct {
            // The lookup takes two steps, from the character to its family and then to the kind.
            // stray has a row but its family has none, so it answers -1 just as an unknown
            // character does, while 0 is a real kind.
            const char* spec;
            std::int32_t kind;
        } kinds[] = {{"hero", 1}, {"beast", 31}, {"stray", -1}, {"c001", 0}, {"nobody", -1}};
        for (const auto& c : kinds) EXPECT_EQ(c.kind, SceneDataSheet::getCharaModelKind(N(c.spec))) << c.spec;
        // The model scale columns: a row without them reads 0, a missing row answers false.
        const struct {
            const char* spec;
            bool found;
            std::uint32_t scale, range;
        } scales[] = {{"beast", true, 120, 7}, {"hero", true, 0, 0}, {"nobody", false, 0, 0}};
        for (const auto& c : scales) {
            // Preset to 99 so that the zeros after a miss are known to have been written.
            std::uint32_t scale = 99, range = 99;
            EXPECT_EQ(c.found, SceneDataSheet::getModelScale(N(c.spec), &scale, &range)) << c.spec;
            EXPECT_EQ(c.scale, scale) << c.spec;
            EXPECT_EQ(c.range, range) << c.spec;
        }
        std::uint32_t flags = 77;
        EXPECT_TRUE(SceneDataSheet::findDecorationFlags(N("dc_ribbon"), &flags));
        EXPECT_EQ(0x13u, flags);
        EXPECT_TRUE(SceneDataSheet::findDecorationFlags(N("dc_hold"), &flags));
        EXPECT_EQ(0x29u, flags);
        EXPECT_FALSE(SceneDataSheet::findDecorationFlags(N("dc_none"), &flags));
        EXPECT_EQ(0u, flags);
    };
    check("before the data sheet exists");
    SceneDataSheet sheet;
    // Constructing the sheet does not make it the current one; this call does, and it is undone
    // below while the sheet still exists.
    setCurrentDataSheet(&sheet);
    check("through the data sheet's tables");
    setCurrentDataSheet(nullptr);
}

// The fixture's manager exists but holds no sheets. These lookups then answer empty, -1 or false,
// where constructing a SceneDataSheet would stop the program.
TEST_F(SceneDataSheetTest, CharacterLookupsAnswerNoneWithoutSheets) {
    FixedName model = FixedName::fromText("junk");
    SceneDataSheet::getModelResourceId(&model, FixedName::fromText("hero"));
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(SceneDataSheet::getWeaponSpec(FixedName::fromText("hero"), 0).isEmpty());
    EXPECT_EQ(-1, SceneDataSheet::getCharaModelKind(FixedName::fromText("hero")));
    std::uint32_t flags = 5;
    EXPECT_FALSE(SceneDataSheet::findDecorationFlags(FixedName::fromText("dc_ribbon"), &flags));
    EXPECT_EQ(0u, flags);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// 208 opens (non-zero) or closes an edge of the first path search's graph, for every slot.
TEST_F(SceneDataSheetTest, PathEdgeCommandClosesAndOpensAnEdge) {
    // Posts the command and runs the main lists at once, so the effect is in place when the lambda
    // returns.
    auto post208 = [&](std::int32_t id, std::int32_t flag) {
        scene_->post(0, false, 208, SceneValue16::ofInt(id), SceneValue16::ofInt(flag));
        scene_->runMainCommandLists();
    };
    post208(0, 0);  // no data sheet: nothing to change
    loadDemoTables();
    SceneDataSheet sheet;
    setCurrentDataSheet(&sheet);
    // The searches exist by now but have no edges, and the command must pass without effect.
    post208(0, 0);  // the searches hold no graph yet
    ASSERT_NE(nullptr, sheet.getPathSearch(0));  // made by the construction
    sheet.createPathSearches();                  // and made again
    ASSERT_NE(nullptr, sheet.getPathSearch(2));
    EXPECT_EQ(nullptr, sheet.getPathSearch(3));
    ASSERT_NE(nullptr, sheet.getPathRequests());
    fixtures::PathGraphDesc graph;
    std::string error;
    // Two nodes joined by one edge: with that edge closed there is no other way from 0 to 1, so
    // the search result shows its state directly.
    ASSERT_TRUE(fixtures::parsePathText("block 0 edge208\nnode 0 0 0\nnode 2 0 0\nedge 0 1\n", &graph, &error)) << error;
    fixtures::Bytes file = fixtures::writeMeshNodeFile(graph);
    fixtures::Bytes resource = fixtures::writePathResource(graph.blocks);
    ASSERT_TRUE(sheet.loadPathData(file.data(), std::uint32_t(file.size())));
    // Seven 32-bit words are put together from bytes 20 to 47 of the resource, lowest byte first.
    // For w = 1 the bytes are 24 to 27.
    std::uint32_t words[7];
    for (int w = 0; w < 7; ++w)
        words[w] = std::uint32_t(resource[20 + 4 * w]) | std::uint32_t(resource[21 + 4 * w]) << 8 |
                   std::uint32_t(resource[22 + 4 * w]) << 16 | std::uint32_t(resource[23 + 4 * w]) << 24;
    auto* block = new AttributeInfoToNodeId(resource.data(), words, 1, 0);
    block->pathSize = std::uint32_t(resource.size());
    // The block is given to the first search only, yet the checks below expect all three slots to
    // follow the edge's state.
    ASSERT_TRUE(sheet.getPathSearch(0)->checkBlockVersion(0, block));
    auto found = [&](std::int32_t slot) {
        // Starts a new search from node 0 to node 1 on every call, so an earlier result cannot be
        // mistaken for the present one. A step result of 4 is taken as a path found.
        SceneIndexPathSearch* search = sheet.getPathSearch(slot);
        search->startBetween(0, 1, 0, 0, 0, 1);
        return search->step(100) == 4;
    };
    post208(0, 0);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_FALSE(found(i)) << i;
    // Ids past the tables, past a table's entries, and negative ids change nothing.
    for (std::int32_t id : {2 << 20 | 0, 1, 0xffff, -1}) post208(id, 1);
    EXPECT_FALSE(found(1));
    post208(0, 1);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_TRUE(found(i)) << i;
    // The path data is unloaded before the block is deleted and before the file bytes go out of
    // scope, so the searches have let go of both by then.
    sheet.unloadPathData();
    EXPECT_EQ(0, sheet.getPathSearch(0)->loadState());
    delete block;
    setCurrentDataSheet(nullptr);
}

}  // namespace
}  // namespace vireo::scene::test
