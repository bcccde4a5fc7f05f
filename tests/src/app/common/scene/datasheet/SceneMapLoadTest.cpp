// The staged map load of the scene data sheet over the demo sheets: its steps in order, the
// map without layout or without map set, the classification of placed objects, the base
// screen environment, the hour layers and boxes with their limits, the main-queue steps, and
// the demo zone's block layout written by vireo-pack.
#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/effect/EffectObjectPool.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/datasheet/WindCoordinator.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DelegateQueue.h>
#include <writers/PathDataWriter.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <memory>
#include <thread>

#include "../DemoSheets.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {
using Layout::VireoLayoutInstanceObject;
using Math44 = ::Varn::Kiva::Engine::Math::Matrix44;
using Vec = ::Varn::Kiva::Engine::Math::Vector;

// Builds a box matrix, the inverse of a placement: it takes world points into box space. For
// boxAt(10, 4) the scale is 0.25 and the offset -2.5, so x = 10 maps to 0 and x = 12 to 0.5. The y
// and z axes use the same scale and stay centred on 0.
Math44 boxAt(float cx, float sx) {
    Math44 m;
    m.setIdentity();
    m.row[0].x = m.row[1].y = m.row[2].z = 1.0f / sx;
    m.row[3] = Vec(-cx / sx, 0, 0, 1.0f);
    return m;
}

// Answers true to isWall, which is what gets an object into the sheet's wall list; a plain object
// of the same type stays out of it.
class Wall : public VireoLayoutInstanceObject {
public:
    using VireoLayoutInstanceObject::VireoLayoutInstanceObject;
    bool isWall() const override { return true; }
};
// Answers true to isRouteMarker, so classification also collects it in routeMarkers.
class RouteMarker : public VireoLayoutInstanceObject {
public:
    using VireoLayoutInstanceObject::VireoLayoutInstanceObject;
    bool isRouteMarker() const override { return true; }
};

// Inputs of the load hooks, which capture nothing and so read globals. They outlive a test, so
// SetUp puts them back to these values.
bool gHasMapSet = true;
std::uint32_t gAppFlags = 0;
std::int32_t gLayers = 0;
// Atomic because one test runs the load, and with it this hook, on a second thread.
std::atomic<bool> gReady{false};

// Describes a small world to the load: map 7, an optional map set, and hour layers whose ids are
// 100 plus their number. Tests that need one more hook start from this set and add to it.
MapLoadHooks testHooks() {
    MapLoadHooks h;
    h.currentMapNumber = [] { return 7; };
    // Writes the name only when there is a map set; the return value tells the load which of its
    // two ways to take.
    h.currentMapSet = [](FixedName* name) {
        if (gHasMapSet) *name = FixedName::fromText("mapset_wg");
        return gHasMapSet;
    };
    h.applicationFlags = [] { return gAppFlags; };
    h.setResourcesReady = [](bool on) { gReady = on; };
    h.layerCount = [] { return gLayers; };
    // Takes the number from a name such as "3_ocl" and answers id 103. Number 5 is refused, so
    // that tests can see how the load treats a missing layer.
    h.findLayer = [](const char* name, std::int32_t* id) {
        int p = -1;
        if (std::sscanf(name, "%d_ocl", &p) != 1 || p == 5) return false;  // layer 5 is missing
        *id = 100 + p;
        return true;
    };
    return h;
}

class SceneMapLoadTest : public SceneTest {
protected:
    // The demo tables need the sheet manager, and the sheet is made only after tables and hooks
    // are in place. The closing printed() throws away what setup logged, so a test counts only its
    // own reports.
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        addDemoTables();
        gHasMapSet = true;
        gAppFlags = 0;
        gLayers = 0;
        gReady = false;
        setMapLoadHooks(testHooks());
        sheet_ = std::make_unique<SceneDataSheet>();
        printed();
    }
    // The sheet goes first, while the hooks and the sheet manager it was built on still exist.
    void TearDown() override {
        sheet_.reset();
        setMapLoadHooks({});
        setMainQueueSource(nullptr);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // The sheet owns the object, and the returned pointer stays valid while the list grows,
    // because the list holds pointers. The object is not in a cell until classifyAll or a map load
    // sorts it.
    template <class T = VireoLayoutInstanceObject>
    T* add(const char* name, std::int32_t type, std::int32_t kind = 0) {
        auto owned = std::make_unique<T>(name, type, kind);
        T* raw = owned.get();
        sheet_->layoutInstances.push_back(std::move(owned));
        return raw;
    }
    // Drives the classification alone, without the rest of the load. Progress word 5 is its end,
    // and the bound of 10 calls keeps a stuck step from looping for ever. A failed assertion here
    // leaves this helper, not the calling test.
    void classifyAll() {
        MapLoadProgress record;
        for (int i = 0; i < 10 && record.word != 5; ++i) sheet_->classifyStep(&record);
        ASSERT_EQ(5, record.word);
    }
    std::unique_ptr<SceneDataSheet> sheet_;
};

// Calls the load with -1, which makes it take the map number from the hook, hence the 7 below. A
// stage is noted only when it changes, so the list holds the order of stages however many calls
// each one takes.
TEST_F(SceneMapLoadTest, AMapSetWithoutLayoutRunsEveryStepInOrderAndCompletes) {
    std::vector<std::int32_t> stages;
    std::int32_t result = 0;
    for (int calls = 0; calls < 100 && result == 0; ++calls) {
        result = sheet_->stepMapLoad(-1);
        if (stages.empty() || stages.back() != sheet_->loadStage) stages.push_back(sheet_->loadStage);
    }
    ASSERT_EQ(1, result);
    // Stage 7 is absent because it belongs to the load without a map set. The closing 0 is the
    // stage going back to rest in the call that returns 1.
    const std::vector<std::int32_t> expected = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0};
    EXPECT_EQ(expected, stages);
    EXPECT_TRUE(sheet_->isMapLoaded());
    EXPECT_EQ(7, sheet_->getMapId());
    EXPECT_STREQ("mapset_wg", sheet_->mapLayoutName.c_str());
    EXPECT_EQ(nullptr, sheet_->layoutManager);
    EXPECT_FLOAT_EQ(2.0f, sheet_->loadTimeScale);
    EXPECT_FLOAT_EQ(5.1f, getMinimumTriggerHeight());
    EXPECT_TRUE(gReady.load());
    // A stage past the last answers 0 and changes nothing.
    sheet_->loadStage = 20;
    EXPECT_EQ(0, sheet_->stepMapLoad(7));
    EXPECT_EQ(20, sheet_->loadStage);
}

// The map's first step makes the three path searches afresh: a graph of the previous map and
// its waiting requests are gone, and the new searches take the next mesh-to-node file.
TEST_F(SceneMapLoadTest, TheFirstStepMakesThePathSearchesAfresh) {
    fixtures::PathGraphDesc graph;
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText("block 0 first\nnode 0 0 0\nnode 2 0 0\nedge 0 1\n", &graph, &error)) << error;
    fixtures::Bytes file = fixtures::writeMeshNodeFile(graph);
    // Loading converts the file's words in place, so the second load below needs bytes that no
    // load has touched.
    const fixtures::Bytes pristine = file;
    ASSERT_TRUE(sheet_->loadPathData(file.data(), std::uint32_t(file.size())));
    // A waiting request, put in so that the empty queue after the first step proves something.
    ASSERT_TRUE(sheet_->getPathRequests()->addBetween(0, 1, 0, FixedName::fromText("walker"), 0, 0, 0));
    ASSERT_EQ(0, sheet_->stepMapLoad(-1));
    // All three searches must exist and be unloaded: state 0, against 2 after a successful load.
    for (std::int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(nullptr, sheet_->getPathSearch(i)) << i;
        EXPECT_EQ(0, sheet_->getPathSearch(i)->loadState()) << i;
    }
    ASSERT_NE(nullptr, sheet_->getPathRequests());
    EXPECT_EQ(0, sheet_->getPathRequests()->count());
    fixtures::Bytes again = pristine;
    EXPECT_TRUE(sheet_->loadPathData(again.data(), std::uint32_t(again.size())));
    EXPECT_EQ(1, sheet_->getPathSearch(0)->blockCount());
    // Drops the path data while the local buffers it was loaded from still exist.
    sheet_->unloadPathData();
}

// The first step hands the zone's path block to the new searches: slot 0 converts it once and
// every slot is loaded; a damaged block leaves them unloaded with the reader's report, and a
// zone without one loads nothing.
fixtures::Bytes gZoneBlock;
// Global for the same reason as the other hook inputs: the hook below cannot capture. False makes
// it answer null, the zone without a path block.
bool gHasZoneBlock = false;
TEST_F(SceneMapLoadTest, TheFirstStepLoadsTheZonesPathBlockIntoTheSearches) {
    fixtures::PathGraphDesc graph;
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText("block 0 first\nnode 0 0 0\nnode 2 0 0\nedge 0 1\n", &graph, &error)) << error;
    const fixtures::Bytes file = fixtures::writeMeshNodeFile(graph);
    MapLoadHooks hooks = testHooks();
    hooks.zonePathBlock = [](std::uint32_t* size) -> std::uint8_t* {
        *size = std::uint32_t(gZoneBlock.size());
        return gHasZoneBlock ? gZoneBlock.data() : nullptr;
    };
    setMapLoadHooks(hooks);
    struct Case {
        bool present;
        bool damaged;
        std::int32_t state;
        std::int32_t blocks;
    };
    // In order: a good block, which loads one path block into every slot; a damaged one; and none
    // at all. Both failures end in state 0 with no blocks, and only the reports tell them apart.
    for (const Case c : {Case{true, false, 2, 1}, Case{true, true, 0, 0}, Case{false, false, 0, 0}}) {
        // Taken afresh each round, because the load rewrites the block in place and the damaged
        // round changes it too.
        gZoneBlock = file;
        // The file is big-endian, with the header size in bytes 12 to 15, so byte 15 is its lowest
        // byte: 16 becomes 15 and the reader refuses the block.
        if (c.damaged) gZoneBlock[15] = 15;  // header size 15
        gHasZoneBlock = c.present;
        // Back to the first stage, so the next call runs the first step again on the same sheet.
        sheet_->loadStage = 0;
        printed();
        ASSERT_EQ(0, sheet_->stepMapLoad(-1));
        for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(c.state, sheet_->getPathSearch(i)->loadState()) << i;
        EXPECT_EQ(c.blocks, sheet_->getPathSearch(0)->blockCount());
        // Three reports, one from each of the three searches that tried the damaged block.
        EXPECT_EQ(c.damaged ? 3u : 0u, countOf(printed(), "変換バイナリの読み込みに失敗")) << c.damaged;
        // Only slot 0 rewrote the words: the header size now reads little-endian.
        if (c.state == 2) {
            // The 16 has moved from byte 15 to byte 12.
            EXPECT_EQ(16, gZoneBlock[12]);
        }
    }
    sheet_->unloadPathData();
}

// Without a map set the first call goes straight to stage 7 and the second one finishes: it
// returns 1 and puts the stage back to 0, but the map does not count as loaded. A caller therefore
// cannot take the return value alone as proof of a loaded map.
TEST_F(SceneMapLoadTest, WithoutAMapSetTheLoadFinishesAndReportsUnlessTheApplicationExpectsIt) {
    struct Case {
        std::uint32_t flags;
        std::size_t reports;
    };
    // Either of the application flag bits 2 and 21 is enough to silence the report; with neither
    // set it comes once.
    for (const Case c : {Case{0, 1}, Case{1u << 2, 0}, Case{1u << 21, 0}}) {
        gHasMapSet = false;
        gAppFlags = c.flags;
        sheet_->clearMapLoaded();
        EXPECT_EQ(0, sheet_->stepMapLoad(3));
        EXPECT_EQ(7, sheet_->loadStage);
        EXPECT_EQ(1, sheet_->stepMapLoad(3));
        EXPECT_EQ(0, sheet_->loadStage);
        EXPECT_FALSE(sheet_->isMapLoaded());
        EXPECT_EQ(c.reports, countOf(printed(), "has no map set")) << c.flags;
    }
}

// The load's end, with or without a map set, and only its end, hands the resource manager's
// notices to the sheet's error ring.
TEST_F(SceneMapLoadTest, OnlyTheEndOfTheLoadRegistersTheResourceErrorEvents) {
    // Static so that the hook, which captures nothing, can count in it; a static keeps its value,
    // hence the reset that follows.
    static std::int32_t registrations = 0;
    registrations = 0;
    MapLoadHooks hooks = testHooks();
    hooks.registerResourceErrorEvents = [] { ++registrations; };
    setMapLoadHooks(hooks);
    // The same sheet loads twice, first with a map set and then without, so both endings are
    // covered.
    for (const bool mapSet : {true, false}) {
        gHasMapSet = mapSet;
        gAppFlags = 1u << 2;
        registrations = 0;
        // Holds the count after the last call that returned 0. The finishing call ends the loop
        // before the assignment, so a registration made there is not in it: before must be 0 and
        // the total 1.
        std::int32_t before = 0;
        while (sheet_->stepMapLoad(7) == 0) before = registrations;
        EXPECT_EQ(0, before) << mapSet;
        EXPECT_EQ(1, registrations) << mapSet;
    }
}

TEST_F(SceneMapLoadTest, StepThirteenResetsTheFieldEffectScheduleOnlyForAMapSet) {
    static std::int32_t resets = 0;
    resets = 0;
    MapDeleteHooks hooks;
    hooks.resetFieldEffectSchedule = [] { ++resets; };
    setMapDeleteHooks(hooks);
    // Remembers the stage seen right after the reset. The loop body runs once the step has
    // returned, so the stage has already moved on by one.
    std::int32_t atStep = -1;
    while (sheet_->stepMapLoad(7) == 0)
        if (resets == 1 && atStep < 0) atStep = sheet_->loadStage;
    EXPECT_EQ(1, resets);
    EXPECT_EQ(14, atStep);  // reset by step 13, which hands on to 14
    gHasMapSet = false;
    gAppFlags = 1u << 2;
    // The second load takes the way without a map set, and the count must stay at 1.
    sheet_->runMapLoad(7);
    EXPECT_EQ(1, resets);
    // The fixture's TearDown does not give these hooks back, so the test does.
    setMapDeleteHooks({});
}

TEST_F(SceneMapLoadTest, WindVolumesAreTheVireoWindObjectsWithTheirPlacement) {
    // A volume 4 x 2 x 6 at (10, 1, -3), turned a quarter about y.
    Math44 place;
    // Each row is an axis of the box with its full length: the x axis is 4 long and points to -z,
    // the y axis is 2 long, and the z axis is 6 long and points to +x. The last row is the centre.
    place.setIdentity();
    place.row[0] = Vec(0, 0, -4, 0);
    place.row[1] = Vec(0, 2, 0, 0);
    place.row[2] = Vec(6, 0, 0, 0);
    place.row[3] = Vec(10, 1, -3, 1);
    Math44 box;
    // Instances carry the inverse of their placement, so the collection has to invert it again to
    // get centre, axes and sizes back.
    ASSERT_TRUE(place.inverseGeneral(box));
    VireoLayoutInstanceObject* volume = add("wind_a", 16);
    volume->setBoxMatrix(box);
    volume->paramTypeName = "VireoWind";
    volume->wind.direction[0] = 0.5f;
    volume->wind.direction[2] = -1.0f;
    volume->wind.strength = 2.5f;
    volume->wind.bytes[0] = 3;
    volume->wind.bytes[1] = 1;
    // A disabled volume must still be collected, with its state carried along.
    volume->setEnabled(false);
    // Type and parameter name must both match: this object has the right type with another
    // parameter, the next one the right parameter with another type. Neither may be collected.
    add("wind_other", 16)->paramTypeName = "VireoSound";  // another parameter of the same base
    add("wind_wrong_base", 15)->paramTypeName = "VireoWind";
    WindCoordinator wind;
    // Already in the list before the collection. The count of 1 afterwards shows that collecting
    // replaces the list and does not add to it.
    WindObjData stale;
    wind.addObject(stale);
    sheet_->collectWindVolumes(&wind);
    ASSERT_EQ(1, wind.objectCount());
    WindObjData got;
    ASSERT_TRUE(wind.getObject(0, &got));
    EXPECT_STREQ("wind_a", got.name);
    const float direction[4] = {0.5f, 0, -1.0f, 1.0f};
    // The half extents are half the axis lengths: 4, 2 and 6 give 2, 1 and 3.
    const float centre[3] = {10, 1, -3}, half[3] = {2, 1, 3};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(direction[i], got.direction[i]) << i;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(centre[i], got.centre[i], 1e-5f) << i;
        EXPECT_NEAR(half[i], got.halfExtents[i], 1e-5f) << i;
    }
    // The rows come back with length 1, their size having gone into the half extents: the first
    // axis (0, 0, -4) becomes (0, 0, -1).
    EXPECT_NEAR(-1.0f, got.rows[0].z, 1e-5f);
    EXPECT_NEAR(1.0f, got.rows[1].y, 1e-5f);
    EXPECT_NEAR(1.0f, got.rows[2].x, 1e-5f);
    EXPECT_FLOAT_EQ(2.5f, got.strength);
    EXPECT_EQ(3, got.bytes[0]);
    EXPECT_EQ(1, got.bytes[1]);
    EXPECT_FALSE(got.enabled);
    EXPECT_EQ(1, got.shape);
}

// Command 190 reaches the volumes through the current data sheet, so the sheet has to be made
// current first. Argument 1 fills the list from it and argument 0 empties the list.
TEST_F(SceneMapLoadTest, TheWindRebuildCommandTakesTheCurrentSheetsVolumes) {
    add("wind_a", 16)->paramTypeName = "VireoWind";
    add("wind_b", 16)->paramTypeName = "VireoWind";
    WindCoordinator* wind = WindCoordinator::ensureInstance();
    // The coordinator is a shared instance that can hold volumes of an earlier test, so it is
    // emptied before anything is counted.
    wind->clearObjects();
    setCurrentDataSheet(sheet_.get());
    scene_->post(0, false, 190, SceneValue16::ofInt(1));
    scene_->runCommandList(0);
    EXPECT_EQ(2, wind->objectCount());
    scene_->post(0, false, 190, SceneValue16::ofInt(0));
    scene_->runCommandList(0);
    EXPECT_EQ(0, wind->objectCount());
    // The fixture destroys the sheet next, so it must not stay the current one.
    setCurrentDataSheet(nullptr);
}

TEST_F(SceneMapLoadTest, TheLastStepPostsTheMapNumberAndTheWindRebuild) {
    static std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    seen.clear();
    // Notes the id and first argument of the commands as they run. The list it writes to is static
    // because the observer captures nothing.
    testing::setCommandObserver([](Scene&, SceneCommand& record) { seen.emplace_back(record.id, record.arg(0)); });
    sheet_->runMapLoad(12);
    // List 4 runs before list 0, and the expected order below follows from that.
    scene_->runCommandList(4);
    scene_->runCommandList(0);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{235, 12}, {190, 1}};
    EXPECT_EQ(expected, seen);
}

// Runs a table of objects through one classification, then checks the cell or the report for each.
// The objects are added together, so a case also has to hold with the others around it.
TEST_F(SceneMapLoadTest, ClassificationSortsObjectsByTypeAndKindAndReportsTheOthers) {
    struct Case {
        const char* name;
        std::int32_t type, kind;
        std::int32_t category, subtype;  // -1: not stored
        const char* report;              // null: silent
    };
    // The subtype limits are inclusive. Kind 15 of type 5 is stored while 16 is reported, and kind
    // 3 of type 9 is stored while 4 is reported. A reported object is not stored, and types 12 and
    // 13 are left out of the cells without a report.
    const Case cases[] = {
        {"trg_a", 8, 4, 0, 4, nullptr},
        {"trg_far", 8, 29, -1, 0, "トリガーボックス[trg_far]のサブタイプがタイプの最大数[28]を超えています。[29]"},
        {"pm_15", 5, 15, 3, 15, nullptr},
        {"pm_16", 5, 16, -1, 0, "ポジションマーカー[pm_16]のサブタイプがタイプの最大数[15]を超えています。[16]"},
        {"col_3", 9, 3, 4, 3, nullptr},
        {"col_4", 9, 4, -1, 0, "コリジョンボックス[col_4]のサブタイプがタイプの最大数[3]を超えています。[4]"},
        {"light", 4, 0, 6, 0, nullptr},
        {"se", 6, 0, 7, 0, nullptr},
        {"attr", 11, 0, 2, 0, nullptr},
        {"vfx", 15, 0, 1, 0, nullptr},
        {"chip", 1, 0, -1, 0, "chipのBG_CHIPベースオブジェクトにVireoユーザーデータがありませんでした。"},
        {"parts", 2, 0, -1, 0, "partsのBG_PARTSベースオブジェクトにVireoユーザーデータがありませんでした。"},
        {"type12", 12, 0, -1, 0, nullptr},
        {"env", 13, 0, -1, 0, nullptr},
        {"type14", 14, 0, -1, 0, "認識できない新しく作られたタイプのオブジェクトが追加されました。[type14]"},
        {"type0", 0, 0, -1, 0, "認識できない新しく作られたタイプのオブジェクトが追加されました。[type0]"},
        {"type21", 21, 0, -1, 0, "認識できない新しく作られたタイプのオブジェクトが追加されました。[type21]"},
    };
    for (const Case& c : cases) add(c.name, c.type, c.kind);
    // The counterpart of the "chip" case: with user data the same type is stored, in category 5,
    // instead of being reported.
    add("chip_data", 1)->setUserData(true);
    classifyAll();
    const std::string log = printed();
    std::int32_t stored = 0;
    for (const Case& c : cases) {
        if (c.report) {
            EXPECT_EQ(1u, countOf(log, c.report)) << c.name;
        }
        if (c.category < 0) continue;
        ++stored;
        EXPECT_NE(nullptr, sheet_->findInstanceInCell(c.category, c.subtype, c.name)) << c.name;
    }
    // Searches the whole category, so a rejected marker cannot have landed under another subtype
    // either.
    EXPECT_EQ(nullptr, sheet_->findInstance(3, "pm_16"));
    EXPECT_EQ(nullptr, sheet_->findInstance(0, "trg_far"));
    EXPECT_NE(nullptr, sheet_->findInstanceInCell(5, 0, "chip_data"));
    // Adds up every cell, which catches an object stored twice or in a place no case names. Seven
    // cases are stored, and chip_data makes eight.
    std::int32_t total = 0;
    for (std::int32_t c = 0; c < SceneDataSheet::kCategoryCount; ++c)
        for (std::int32_t s = 0; s < SceneDataSheet::kSubtypeCount; ++s) total += sheet_->getInstanceCount(c, s);
    EXPECT_EQ(stored + 1, total);
}

TEST_F(SceneMapLoadTest, CellsAreSortedByNameAndRouteMarkersAreCollected) {
    // Added out of order on purpose: c, a, b must come back as a, b, c. The route marker stays in
    // its cell as well as going into routeMarkers.
    add("pm_c", 5, 1);
    add<RouteMarker>("pm_a", 5, 1);
    add("pm_b", 5, 1);
    classifyAll();
    ASSERT_EQ(3, sheet_->getInstanceCount(3, 1));
    EXPECT_STREQ("pm_a", sheet_->getInstanceAt(3, 1, 0)->getInstanceName());
    EXPECT_STREQ("pm_c", sheet_->getInstanceAt(3, 1, 2)->getInstanceName());
    ASSERT_EQ(1u, sheet_->routeMarkers.size());
    EXPECT_STREQ("pm_a", sheet_->routeMarkers[0]->getInstanceName());
}

// Both messages are expected once each, so the log is read only after classification and
// checkEnemyPath have both run. The second base replaces the first, which makes the order of the
// objects decide which one is kept.
TEST_F(SceneMapLoadTest, TwoEnemyPathBasesAreReportedTwiceAndTheLaterIsKept) {
    add("path_a", 3);
    VireoLayoutInstanceObject* later = add("path_b", 3);
    classifyAll();
    sheet_->checkEnemyPath();
    const std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "複数のエネミーパスベースオブジェクトが見つかりました。"));
    EXPECT_EQ(1u, countOf(log, "エネミーパスベースオブジェクトが複数見つかりました。"));
    EXPECT_EQ(later, sheet_->enemyPathBase);
}

TEST_F(SceneMapLoadTest, AJumpBoxOfAnotherParameterKindIsReportedAndNotNumbered) {
    add("jump_a", 8, 9);
    add("jump_b", 8, 9);
    MapLoadProgress record;
    // Stops after the step that fills the cells, because the odd box must be put into one before
    // the jump boxes are numbered.
    sheet_->classifyStep(&record);  // the cells, filled
    ASSERT_EQ(1, record.word);
    // Kind 3 would normally be sorted into subtype 3, so the box is placed in the jump box cell by
    // hand. The test owns it, and the sheet only gets a raw pointer.
    auto odd = std::make_unique<VireoLayoutInstanceObject>("jump_odd", 8, 3);
    sheet_->addToCell(0, 9, odd.get());
    printed();
    for (int i = 0; i < 10 && record.word != 5; ++i) sheet_->classifyStep(&record);
    ASSERT_EQ(5, record.word);
    const std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "jump box jump_odd has parameter kind 3, not 9: not numbered"));
    // The two proper boxes are counted and the odd one is passed over with a report.
    EXPECT_EQ(2, sheet_->jumpBoxCount);
    EXPECT_EQ(1u, countOf(log, "initVireoLayoutObject count=0/2"));
    // The cell still points at the odd box, so the sheet lets go of its instances before the test
    // destroys it.
    sheet_->clearMapInstances();
}

// The limit of 64 applies to the wall list alone. The cell keeps all 66 objects, the 65 walls and
// the plain one, and the report comes once.
TEST_F(SceneMapLoadTest, SixtyFiveWallsKeepSixtyFourWithOneReport) {
    char name[32];
    for (int i = 0; i < 65; ++i) {
        std::snprintf(name, sizeof name, "wall_%02d", i);
        add<Wall>(name, 11);
    }
    add("not_a_wall", 11);
    classifyAll();
    EXPECT_EQ(64u, sheet_->walls.size());
    EXPECT_EQ(66, sheet_->getInstanceCount(2, 0));
    EXPECT_EQ(1u, countOf(printed(), "[64]個以上のWallを検出できずジャンプボックスのとび先計算に失敗"));
}

TEST_F(SceneMapLoadTest, SubtypeFourTriggerBoxesKeepTheirBoundsByTheLargestHalfExtent) {
    VireoLayoutInstanceObject* box = add("trg_four", 8, 4);
    Math44 place;
    place.setIdentity();
    // The axes are 2, 6 and 4 long, so the largest half extent is 3.
    place.row[0].x = 2.0f;
    place.row[1].y = 6.0f;
    place.row[2].z = 4.0f;
    place.row[3] = Vec(10, 0, -5, 1);
    Math44 inverse;
    ASSERT_TRUE(place.inverseGeneral(inverse));
    box->setBoxMatrix(inverse);
    classifyAll();
    ASSERT_EQ(1u, sheet_->subtype4TriggerBoxes.size());
    // Minimum corner first, then maximum. The largest half extent is used on every axis, so the
    // centre (10, 0, -5) gives 7 to 13, -3 to 3 and -8 to -2. The bounds are therefore a cube that
    // can be larger than the box itself.
    const std::vector<float> expected = {7, -3, -8, 13, 3, -2};
    ASSERT_EQ(6u, sheet_->subtype4TriggerBounds.size());
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(expected[i], sheet_->subtype4TriggerBounds[i], 1e-5f) << i;
}

// In the first load no environment has bit 0x10, so the first one added is taken. The second load
// reuses the same instances, and with the bit set the named one wins although it comes later.
TEST_F(SceneMapLoadTest, TheBaseEnvironmentNeedsItsFlagOrTheFirstEnvironmentStandsIn) {
    VireoLayoutInstanceObject* first = add("scr_env_0001", 13);
    VireoLayoutInstanceObject* named = add("bscr_env_0000", 13);
    sheet_->runMapLoad(7);
    EXPECT_EQ(first, sheet_->baseScreenEnv);
    named->envSettings = 0x10;
    sheet_->runMapLoad(7);
    EXPECT_EQ(named, sheet_->baseScreenEnv);
}

ScreenEnvObject* gEvaluated[4] = {};
// Goes on counting past the four sources that gEvaluated can hold, so too many evaluations would
// show up as a wrong count and not as a write past the array.
std::int32_t gEvaluatedCount = 0;

TEST_F(SceneMapLoadTest, TheBaseEnvironmentAloneIsHandedToTheEffectPoolAsAllFourInputs) {
    // Only the addresses of these two matter: the evaluator below compares and stores them and
    // never reads through them.
    static int base = 0, other = 0;
    VireoLayoutInstanceObject* first = add("scr_env_0001", 13);
    first->envObject = reinterpret_cast<VireoLayoutInstanceObject::EnvObject*>(&other);
    VireoLayoutInstanceObject* named = add("bscr_env_0000", 13);
    named->envObject = reinterpret_cast<VireoLayoutInstanceObject::EnvObject*>(&base);
    named->envSettings = 0x10;
    gEvaluatedCount = 0;
    // Layer -1 is expected here, as the base environment is evaluated without an hour layer.
    setScreenEnvEvaluator([](ScreenEnvParameters*, ScreenEnvObject* source, std::int32_t layer) {
        EXPECT_EQ(-1, layer);
        if (gEvaluatedCount < 4) gEvaluated[gEvaluatedCount] = source;
        ++gEvaluatedCount;
    });
    effect::EffectObjectPool* pool = effect::getEffectObjectPool();
    pool->resetScreenEnvBlend();
    // The pool is shared between tests, so the hand-over is checked as a difference and not as an
    // absolute count.
    const std::uint32_t before = pool->screenEnvBlend().handed;
    sheet_->runMapLoad(7);
    setScreenEnvEvaluator(nullptr);
    EXPECT_EQ(before + 1, pool->screenEnvBlend().handed);
    const auto& blend = pool->screenEnvBlend();
    EXPECT_NE(nullptr, blend.blocks[0]);
    for (const void* block : blend.blocks) EXPECT_EQ(blend.blocks[0], block);  // one block, four times
    EXPECT_EQ(1.0f, blend.weights[0]);
    EXPECT_EQ(1.0f, blend.weights[1]);
    EXPECT_EQ(1.0f, blend.ratio);
    // One evaluation is enough, since the same block serves as all four inputs.
    ASSERT_EQ(1, gEvaluatedCount);
    EXPECT_EQ(reinterpret_cast<ScreenEnvObject*>(&base), gEvaluated[0]);
    // Leaves the shared pool without the blocks of this load.
    pool->resetScreenEnvBlend();
}

TEST_F(SceneMapLoadTest, FormsForLayersThreeAndSevenFillOnlyTheirHours) {
    gLayers = 24;
    VireoLayoutInstanceObject* box = add("scr_envA", 13);
    // A form belongs to the hour whose layer id it carries: 103 is the id of layer 3 and 107 that
    // of layer 7. No layer has the id 199, so that form is reported and dropped.
    box->envForms = {{103, nullptr, "dawn"}, {107, nullptr, "noon"}, {199, nullptr, "stray"}};
    box->envTransitionMs = 2500;
    box->setBoxMatrix(boxAt(0, 10));
    sheet_->runMapLoad(7);
    // Layer 5 is missing: reported once; the stray form's layer matches no hour.
    const std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "no layer 5_ocl"));
    EXPECT_EQ(1u, countOf(log, "ScreenEnvのスケジュールがおかしいです。"));
    EXPECT_EQ(103, sheet_->oclLayers[3]);
    EXPECT_EQ(-1, sheet_->oclLayers[5]);
    // Boxes are numbered from 1, because findBox uses 0 as its answer for a point outside every
    // box.
    ScreenEnvSchedule* schedule = sheet_->screenEnvController->getSchedule(1);
    ASSERT_NE(nullptr, schedule);
    // The instance gives milliseconds and the schedule keeps seconds: 2500 becomes 2.5.
    EXPECT_FLOAT_EQ(2.5f, schedule->duration);
    EXPECT_STREQ("scr_envA", schedule->ownerName);
    for (std::int32_t h = 0; h < 24; ++h) {
        // Hours without a form of their own fall back to the name of the box.
        const char* expected = h == 3 ? "dawn" : h == 7 ? "noon" : "scr_envA";
        EXPECT_STREQ(expected, schedule->hourEnvName[h]) << h;
    }
    EXPECT_EQ(box, sheet_->screenEnvController->envInfo(1)->envInstance);
    // The box is 10 wide around 0, so x = 1 lies well inside it.
    EXPECT_EQ(1, sheet_->screenEnvController->findBox(0, Vec(1, 0, 0, 1)));
}

TEST_F(SceneMapLoadTest, LayersPastTheHoursAreReportedOnceAndNeverWritten) {
    gLayers = 31;  // "24_ocl" .. "30_ocl" lie past the day
    sheet_->runMapLoad(7);
    // Seven layers lie past the table, yet there is one report for the whole load.
    EXPECT_EQ(1u, countOf(printed(), "the hour layers past 23_ocl are skipped"));
    // The 24 valid hours are still filled, with -1 for the missing layer 5.
    for (std::int32_t p = 0; p < 24; ++p) EXPECT_EQ(p == 5 ? -1 : 100 + p, sheet_->oclLayers[p]) << p;
    EXPECT_EQ(nullptr, sheet_->baseScreenEnv);  // the member after the hour table
}

// Both controllers hold 256 boxes. The 257th of each kind is reported once and left out, and the
// load still returns 1 with the map counted as loaded.
TEST_F(SceneMapLoadTest, The257thScreenEnvironmentBoxIsReportedAndTheLoadFinishes) {
    char name[32];
    for (int i = 0; i < 257; ++i) {
        std::snprintf(name, sizeof name, "scr_env_%03d", i);
        add(name, 13)->setBoxMatrix(boxAt(float(i) * 4, 1));
    }
    for (int i = 0; i < 257; ++i) {
        std::snprintf(name, sizeof name, "cube_%03d", i);
        add(name, 17);
    }
    EXPECT_EQ(1, sheet_->runMapLoad(7));
    const std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "ScreenEnvBoxの最大数に達しました。"));
    EXPECT_EQ(1u, countOf(log, "CubeMapBoxの最大数に達しました。"));
    EXPECT_EQ(256, sheet_->screenEnvController->usedCount());
    EXPECT_EQ(256, sheet_->cubeMapController->usedCount());
    EXPECT_TRUE(sheet_->isMapLoaded());
}

TEST_F(SceneMapLoadTest, TheScheduleOfBG04OneIsPartneredWithBG04Eleven) {
    // Added before 0001 although its name sorts after it. The numbers follow the order in which
    // the objects were added, so this one is box 1 and the other box 2.
    add("scr_envBG04_0011", 13)->setBoxMatrix(boxAt(0, 1));
    add("scr_envBG04_0001", 13)->setBoxMatrix(boxAt(5, 1));
    sheet_->runMapLoad(7);
    ScreenEnvSchedule* eleven = sheet_->screenEnvController->getSchedule(1);
    ScreenEnvSchedule* one = sheet_->screenEnvController->getSchedule(2);
    ASSERT_NE(nullptr, one);
    // The link goes one way: 0001 points to 0011, and 0011 has no partner.
    EXPECT_EQ(eleven, one->partner);
    EXPECT_EQ(nullptr, eleven->partner);
}

TEST_F(SceneMapLoadTest, CubeMapBoxesAreTwiceTheInstancePlacement) {
    VireoLayoutInstanceObject* cube = add("cube", 17);
    cube->setBoxMatrix(boxAt(0, 1));  // placed with scale 1: the box spans -1..1
    sheet_->runMapLoad(7);
    // Without the doubling the box would end at 0.5 and x = 0.9 would be outside; with it the edge
    // is at 1, so 1.1 is outside.
    EXPECT_EQ(1, sheet_->cubeMapController->findBox(0, Vec(0.9f, 0, 0, 1)));
    EXPECT_EQ(0, sheet_->cubeMapController->findBox(0, Vec(1.1f, 0, 0, 1)));
    EXPECT_EQ(cube, sheet_->cubeMapController->cubeInfo(1)->instance);
}

// The load driven from a game-update thread while the test thread runs the main queue.
DelegateQueue* gQueue = nullptr;
// Written by the layout hook and read by the test; atomic because the two could be on different
// threads if the load ran the hook in the wrong place.
std::atomic<bool> gLayoutOnMain{false};

// The load runs on a second thread and waits whenever a step needs the main thread. The test
// thread is that main thread, so it has to keep running the queue; joining the loader straight
// away would leave both threads waiting for each other.
TEST_F(SceneMapLoadTest, LayoutStepsRunOnTheMainQueueWhileTheLoadWaits) {
    ASSERT_TRUE(ThreadUtil::isMainThread());
    DelegateQueue queue(nullptr, 4096);
    gQueue = &queue;
    setMainQueueSource([] { return gQueue; });
    MapLoadHooks hooks = testHooks();
    hooks.layoutData = []() -> ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* {
        gLayoutOnMain = ThreadUtil::isMainThread();
        return nullptr;
    };
    setMapLoadHooks(hooks);
    std::atomic<bool> finished{false}, stop{false};
    std::thread loader([&] {
        while (!stop && sheet_->stepMapLoad(7) == 0) {
        }
        // Stays false when the loop ended because of stop, so an aborted load does not pass for a
        // finished one.
        finished = !stop;
    });
    // Gives a stuck load 20 seconds, so that it fails the test instead of hanging the whole run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        queue.run();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read once, before stop is set, so that the cleanup cannot change the verdict.
    const bool done = finished.load();
    if (!done) {
        stop = true;
        // The loader may be blocked inside a queue call and would not see stop there. Marking the
        // queue as dead lets that call return, and the join below can then succeed.
        queue.setAlive(false);  // a waiting call returns
    }
    // Must come before the source is cleared and the queue goes out of scope, because the loader
    // uses both.
    loader.join();
    setMainQueueSource(nullptr);
    gQueue = nullptr;
    // Asserted only after the join: a failed assertion returns from the test, and destroying a
    // std::thread that is still joinable ends the program.
    ASSERT_TRUE(done);
    EXPECT_TRUE(gLayoutOnMain.load());
    EXPECT_TRUE(sheet_->isMapLoaded());
}

TEST_F(SceneMapLoadTest, TaskIdsGuardingTheLoadAreReleasedWhenItFinishes) {
    const std::uint32_t first = scene_->nextTaskId();
    const std::uint32_t second = scene_->nextTaskId();
    // One id is guarded before the load starts and another after its first step. Both have to stay
    // known while it runs, and the same finish releases them and empties the list.
    sheet_->guardMapLoad(first);
    sheet_->guardMapLoad(0);
    EXPECT_EQ(0, sheet_->stepMapLoad(7));
    sheet_->guardMapLoad(second);
    EXPECT_TRUE(scene_->isKnownTaskId(first));
    sheet_->runMapLoad(7);
    EXPECT_FALSE(scene_->isKnownTaskId(first));
    EXPECT_FALSE(scene_->isKnownTaskId(second));
    EXPECT_TRUE(sheet_->loadTaskIds.empty());
}

// ---- Frame selection ----

std::uint64_t gWorldTime = 0;
// Length of one game hour in the units of the worldTime hook; a day is 24 of them.
constexpr std::uint64_t kHour = 45000000;

// Only the position row matters to these tests, so the camera keeps the identity orientation.
Math44 cameraAt(float x) {
    Math44 m;
    m.setIdentity();
    m.row[3] = Vec(x, 0, 0, 1);
    return m;
}

// Adds a settable clock and a full set of 24 hour layers to the load fixture, together with
// helpers that place boxes, advance time and read the blend weight.
class ScreenEnvSelectionTest : public SceneMapLoadTest {
protected:
    void SetUp() override {
        // Comes first, because it installs the plain hooks and zeroes gLayers; the values below
        // replace both.
        SceneMapLoadTest::SetUp();
        gWorldTime = 0;
        gLayers = 24;
        MapLoadHooks hooks = testHooks();
        hooks.worldTime = [] { return gWorldTime; };
        // Unlike the plain hook this one also knows layer 5, so all 24 hours have a layer and no
        // key hour is lost.
        hooks.findLayer = [](const char* name, std::int32_t* id) {
            int p = -1;
            if (std::sscanf(name, "%d_ocl", &p) != 1) return false;
            *id = 100 + p;
            return true;
        };
        setMapLoadHooks(hooks);
    }
    // Box i at x = 10 i, 4 wide, with the blend time ms; keys: the hours with their own form
    // (every other hour "null"), or every hour when keys is empty.
    VireoLayoutInstanceObject* box(std::int32_t i, std::int32_t ms, std::vector<std::int32_t> keys = {}) {
        char name[32];
        std::snprintf(name, sizeof name, "scr_env_%02d", i);
        VireoLayoutInstanceObject* b = add(name, 13);
        // Box 1 covers x from 8 to 12 and box 2 from 18 to 22, so boxes never overlap and a camera
        // at 10 i is in box i alone.
        b->setBoxMatrix(boxAt(10.0f * float(i), 4));
        b->envTransitionMs = ms;
        if (!keys.empty())
            for (std::int32_t h = 0; h < 24; ++h) {
                // The form name "null" marks an hour without settings of its own; the selection
                // passes over such hours when it looks for the key before and after the current
                // time.
                const bool key = std::find(keys.begin(), keys.end(), h) != keys.end();
                b->envForms.push_back({100 + h, nullptr, key ? "key" : "null"});
            }
        return b;
    }
    // Advances the sheet's clock by a time in seconds; onFrameUpdate takes ticks, 300000 to the
    // second, so half a second is 150000.
    void frame(float seconds) { sheet_->onFrameUpdate(std::int32_t(seconds * 300000.0f)); }
    float w() const { return sheet_->lastScreenEnvBlend.boxWeight; }
};

TEST_F(ScreenEnvSelectionTest, ABoxWithoutBlendTimeShowsFullyOneFrameLater) {
    box(1, 0);
    sheet_->runMapLoad(7);
    sheet_->updateScreenEnvironment(cameraAt(10));
    EXPECT_EQ(1, sheet_->currentBox);
    // A blend time of 0 is raised to 0.001 seconds, so the weight can be had by a division.
    EXPECT_FLOAT_EQ(0.001f, sheet_->boxBlendDuration);
    // Nothing has elapsed in the frame that enters the box. One frame of 1/30 second is far longer
    // than the duration, and the weight then stops at 1.
    EXPECT_FLOAT_EQ(0.0f, w());
    frame(1.0f / 30.0f);
    sheet_->updateScreenEnvironment(cameraAt(10));
    EXPECT_FLOAT_EQ(1.0f, w());
    EXPECT_STREQ("scr_env_01", sheet_->screenEnvName.c_str());
}

std::int32_t gEvaluations = 0;

TEST_F(ScreenEnvSelectionTest, TheFramesBlendGoesToTheEffectPoolAndATimeJumpResetsIt) {
    box(1, 2000);
    sheet_->runMapLoad(7);
    // An owner the evaluator stands in for: the cache's blocks are handed on.
    static int owner = 0;
    // Schedule 0 belongs to box 1.
    sheet_->screenEnvSchedules[0].owner = reinterpret_cast<ScreenEnvSchedule::EnvObject*>(&owner);
    setScreenEnvEvaluator([](ScreenEnvParameters*, ScreenEnvObject*, std::int32_t) { ++gEvaluations; });
    effect::EffectObjectPool* pool = effect::getEffectObjectPool();
    const std::uint32_t before = pool->screenEnvBlend().handed;
    // The first update starts the blend and the second sees 0.5 of its 2 seconds, a ratio of 0.25.
    // Both hand a blend to the pool, hence the difference of 2.
    sheet_->updateScreenEnvironment(cameraAt(10));
    frame(0.5f);
    sheet_->updateScreenEnvironment(cameraAt(10));
    setScreenEnvEvaluator(nullptr);
    EXPECT_EQ(before + 2, pool->screenEnvBlend().handed);
    for (const void* block : pool->screenEnvBlend().blocks) EXPECT_NE(nullptr, block);
    EXPECT_FLOAT_EQ(w(), pool->screenEnvBlend().ratio);
    EXPECT_FLOAT_EQ(0.25f, pool->screenEnvBlend().ratio);
    EXPECT_EQ(0, pool->screenEnvBlend().flag);
    // The jump takes the blocks out of the pool and puts the weights back to 1. The flag changes
    // from 0 to 1, which tells this state from an ordinary hand-over.
    sheet_->timeJumpListener.onTimeJump();
    for (const void* block : pool->screenEnvBlend().blocks) EXPECT_EQ(nullptr, block);
    EXPECT_EQ(1.0f, pool->screenEnvBlend().weights[0]);
    EXPECT_EQ(1.0f, pool->screenEnvBlend().weights[1]);
    EXPECT_EQ(1, pool->screenEnvBlend().flag);
    // The owner points at a plain int, so it is taken out again before the sheet is torn down.
    sheet_->screenEnvSchedules[0].owner = nullptr;
}

ScreenEnvObject* gFormSources[8] = {};
std::int32_t gFormLayers[8] = {};
std::int32_t gFormFills = 0;

TEST_F(ScreenEnvSelectionTest, EachKeyHourIsFilledFromItsOwnForm) {
    box(1, 0, {3, 7});
    gWorldTime = 5 * kHour;  // between the key hours 3 and 7
    sheet_->runMapLoad(7);
    static int owner = 0;
    static int forms[24] = {};
    ScreenEnvSchedule& schedule = sheet_->screenEnvSchedules[0];
    schedule.owner = reinterpret_cast<ScreenEnvSchedule::EnvObject*>(&owner);
    // Each hour gets an address of its own, so the source passed to the evaluator shows which
    // hour's form was used.
    for (std::int32_t h = 0; h < 24; ++h) schedule.hourEnv[h] = reinterpret_cast<ScreenEnvSchedule::EnvObject*>(&forms[h]);
    gFormFills = 0;
    setScreenEnvEvaluator([](ScreenEnvParameters*, ScreenEnvObject* source, std::int32_t layer) {
        // Stores at most eight calls but counts them all, so that surplus fills fail the count
        // below.
        if (gFormFills < 8) {
            gFormSources[gFormFills] = source;
            gFormLayers[gFormFills] = layer;
        }
        ++gFormFills;
    });
    sheet_->updateScreenEnvironment(cameraAt(10));
    setScreenEnvEvaluator(nullptr);
    schedule.owner = nullptr;
    // The forms are plain ints too, so no schedule may keep their addresses.
    for (ScreenEnvObject*& form : schedule.hourEnv) form = nullptr;
    // The same box before and now: its two key hours, each pair filled once per request.
    ASSERT_EQ(4, gFormFills);
    // The calls come as hour 3, 7, 3, 7, and the layer less 100 is the hour. The source must be
    // the form of that same hour, not the owner's address.
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t hour = gFormLayers[i] - 100;
        EXPECT_EQ(i % 2 == 0 ? 3 : 7, hour) << i;
        if (hour >= 0 && hour < 24) {
            EXPECT_EQ(reinterpret_cast<ScreenEnvObject*>(&forms[hour]), gFormSources[i]) << i;
        }
    }
    sheet_->screenEnvCache.clear();
}

TEST_F(ScreenEnvSelectionTest, GoingBackHalfwayRestartsWithTheOldBoxDurationAtHalf) {
    box(5, 4000);
    box(6, 2000);
    sheet_->runMapLoad(7);
    sheet_->updateScreenEnvironment(cameraAt(50));
    // Ten seconds let the first box finish its blend of 4 seconds, so the next change starts from
    // a settled state.
    frame(10.0f);
    sheet_->updateScreenEnvironment(cameraAt(60));
    EXPECT_FLOAT_EQ(2.0f, sheet_->boxBlendDuration);
    frame(1.0f);
    // Turns back after 1 of the 2 seconds, with box 2 half shown. Box 1 now blends in over its own
    // 4 seconds, and the elapsed time starts at 2 so that the weight begins at 0.5 and the picture
    // does not jump.
    sheet_->updateScreenEnvironment(cameraAt(50));
    EXPECT_EQ(1, sheet_->currentBox);
    EXPECT_EQ(2, sheet_->previousBox);
    EXPECT_FLOAT_EQ(4.0f, sheet_->boxBlendDuration);
    EXPECT_FLOAT_EQ(2.0f, sheet_->boxBlendElapsed);
    EXPECT_FLOAT_EQ(0.5f, w());
}

TEST_F(ScreenEnvSelectionTest, LeavingEveryBoxKeepsTheLastAndReenteringDoesNotRestart) {
    box(1, 2000);
    sheet_->runMapLoad(7);
    sheet_->updateScreenEnvironment(cameraAt(10));
    frame(0.5f);
    // Position 500 lies outside every box. The current box stays, only the hint goes to 0, and the
    // blend clock keeps running.
    sheet_->updateScreenEnvironment(cameraAt(500));
    EXPECT_EQ(1, sheet_->currentBox);
    EXPECT_EQ(0, sheet_->lastBoxHint);
    frame(0.5f);
    sheet_->updateScreenEnvironment(cameraAt(10));
    // Both half seconds count, so 1 of 2 seconds has passed and the weight is 0.5. A restart on
    // re-entry would have left it at 0.
    EXPECT_FLOAT_EQ(1.0f, sheet_->boxBlendElapsed);
    EXPECT_FLOAT_EQ(0.5f, w());
}

TEST_F(ScreenEnvSelectionTest, TheShowAtOnceFlagSkipsTheBlend) {
    box(1, 2000);
    box(2, 2000);
    sheet_->runMapLoad(7);
    sheet_->updateScreenEnvironment(cameraAt(10));
    sheet_->sheetFlags |= SceneDataSheet::kFlagShowBoxAtOnce;
    // No frame has passed since box 2 was entered, so only the flag can bring the weight to 1. The
    // update also clears the flag, so it works for one change.
    sheet_->updateScreenEnvironment(cameraAt(20));
    EXPECT_FLOAT_EQ(1.0f, w());
    EXPECT_EQ(0u, sheet_->sheetFlags & SceneDataSheet::kFlagShowBoxAtOnce);
}

TEST_F(ScreenEnvSelectionTest, HourTwentyThreeReadsTheNextKeyOfHourZero) {
    box(1, 1000, {6, 18});
    sheet_->runMapLoad(7);
    gWorldTime = 3 * 24 * kHour + 23 * kHour + kHour / 2;  // day 3, 23:30
    sheet_->updateScreenEnvironment(cameraAt(10));
    const SceneDataSheet::ScreenEnvBlend& b = sheet_->lastScreenEnvBlend;
    EXPECT_EQ(118, b.layers[2]);  // cur I: hour 18's layer
    EXPECT_EQ(106, b.layers[3]);  // cur J: hour 6's layer
    // The span from 18 to 6 runs over midnight and is 12 hours long; 23:30 is 5.5 hours into it.
    EXPECT_NEAR(5.5f / 12.0f, b.curWeight, 1e-5f);
    // 05:00 of the same day: the key before lies on the evening before.
    gWorldTime = 3 * 24 * kHour + 5 * kHour;
    sheet_->updateScreenEnvironment(cameraAt(10));
    // Counted from 18:00 of the evening before, 05:00 is 11 hours into the same 12-hour span.
    // Plain subtraction of 18 from 5 would give a negative weight.
    EXPECT_NEAR(11.0f / 12.0f, sheet_->lastScreenEnvBlend.curWeight, 1e-5f);
}

TEST_F(ScreenEnvSelectionTest, ASpanOfNoHoursDoesNotDivideByZeroAndNoKeyReadsNoLayer) {
    // With a single key the key before and the key after are the same hour, so the span between
    // them has no length to divide by.
    box(1, 1000, {6});
    box(2, 1000, std::vector<std::int32_t>{});
    VireoLayoutInstanceObject* none = box(3, 1000);
    // Filled in by hand, because box() reads an empty key list as every hour being a key. Here no
    // hour is one, which must give layer -1 and weight 0.
    for (std::int32_t h = 0; h < 24; ++h) none->envForms.push_back({100 + h, nullptr, "null"});
    sheet_->runMapLoad(7);
    gWorldTime = 10 * kHour;
    sheet_->updateScreenEnvironment(cameraAt(10));
    EXPECT_TRUE(std::isfinite(sheet_->lastScreenEnvBlend.curWeight));
    EXPECT_EQ(106, sheet_->lastScreenEnvBlend.layers[2]);
    sheet_->updateScreenEnvironment(cameraAt(30));
    EXPECT_EQ(-1, sheet_->lastScreenEnvBlend.layers[2]);
    EXPECT_FLOAT_EQ(0.0f, sheet_->lastScreenEnvBlend.curWeight);
}

// ---- Light transitions ----

using LightNode = ::Varn::Kiva::Engine::Dw::Renderer::LightNode;

// A transition over 4 frames takes 5 steps, at 0/4, 1/4, 2/4, 3/4 and 4/4 of the way. The first
// step writes the starting colour and the last one the exact target.
TEST_F(SceneMapLoadTest, ALightTransitionWritesFramesPlusOneTimesEndingOnTheTarget) {
    LightNode lamp;
    lamp.colour[0] = lamp.colour[1] = lamp.colour[2] = 0.0f;
    lamp.intensity = 1.0f;
    const float target[3] = {1.0f, 0.5f, 0.25f};
    sheet_->startLightSwitch(&lamp, "lamp", target, 3.0f, 4);
    const float expectedRed[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int frame = 0; frame < 5; ++frame) {
        sheet_->stepLightSwitches();
        EXPECT_FLOAT_EQ(expectedRed[frame], lamp.colour[0]) << frame;
        EXPECT_FLOAT_EQ(1.0f, lamp.colour[3]);
    }
    EXPECT_FLOAT_EQ(0.5f, lamp.colour[1]);
    EXPECT_FLOAT_EQ(3.0f, lamp.intensity);
    EXPECT_EQ(nullptr, sheet_->lightSwitches[0].light);  // the slot is free again
    lamp.colour[0] = 0.3f;
    // With the slot free, a further step must leave a colour set by hand alone.
    sheet_->stepLightSwitches();
    EXPECT_FLOAT_EQ(0.3f, lamp.colour[0]);
}

// There are four slots. Starting light 0 again cancels its first transition instead of taking a
// second slot, so lights 1, 2 and 3 still fit and light 4 finds no room.
TEST_F(SceneMapLoadTest, RestartingALightCancelsItAndAFifthTransitionIsDropped) {
    LightNode lights[5];
    const float target[3] = {1, 1, 1};
    sheet_->startLightSwitch(&lights[0], "l0", target, 1.0f, 10);
    sheet_->startLightSwitch(&lights[1], "l1", target, 1.0f, 10);
    sheet_->startLightSwitch(&lights[0], "l0", target, 2.0f, 10);
    std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "ライト切り替えが途中でキャンセルされました<l0>"));
    sheet_->startLightSwitch(&lights[2], "l2", target, 1.0f, 10);
    sheet_->startLightSwitch(&lights[3], "l3", target, 1.0f, 10);
    sheet_->startLightSwitch(&lights[4], "l4", target, 1.0f, 10);
    log = printed();
    EXPECT_EQ(1u, countOf(log, "ライト切り替え呼びすぎです"));
    for (const LightSwitchSlot& slot : sheet_->lightSwitches) EXPECT_NE(&lights[4], slot.light);
    // Exactly one slot may hold light 0, and it must be the one with the new target intensity of
    // 2.
    std::int32_t restarted = 0;
    for (const LightSwitchSlot& slot : sheet_->lightSwitches)
        restarted += slot.light == &lights[0] && slot.targetIntensity == 2.0f ? 1 : 0;
    EXPECT_EQ(1, restarted);
}

// With no frames to spread over, the target is written directly in the start call, so no step is
// needed and no slot is taken.
TEST_F(SceneMapLoadTest, ZeroFramesSetTheTargetAtOnceWithoutASlot) {
    LightNode lamp;
    const float target[3] = {0.2f, 0.4f, 0.6f};
    sheet_->startLightSwitch(&lamp, "lamp", target, 5.0f, 0);
    EXPECT_FLOAT_EQ(0.4f, lamp.colour[1]);
    EXPECT_FLOAT_EQ(5.0f, lamp.intensity);
    for (const LightSwitchSlot& slot : sheet_->lightSwitches) EXPECT_EQ(nullptr, slot.light);
}

// ---- Placed characters ----

TEST_F(SceneMapLoadTest, SeventyFiveMarkersOfSubtypeThreeTakeThreeCallsBeforeSubtypeOne) {
    char name[32];
    // More markers than one call handles: a call places at most 30, so the 75 need three calls,
    // with totals of 30, 60 and 75.
    for (int i = 0; i < 75; ++i) {
        std::snprintf(name, sizeof name, "pm3_%02d", i);
        VireoLayoutInstanceObject* m = add(name, 5, 3);
        m->charaSpec = FixedName::fromText("cs_villager");
        m->paramName = FixedName::fromText("p");
    }
    VireoLayoutInstanceObject* one = add("pm1_a", 5, 1);
    one->charaSpec = FixedName::fromText("cs_guard");
    one->paramName = FixedName::fromText("p");
    // Has no character spec: it is reported and skipped, so it does not add to the totals.
    add("pm1_nospec", 5, 1);
    classifyAll();
    // Drops the reports of the classification, so that only those of the placement are counted.
    printed();
    EXPECT_EQ(0, sheet_->stepPlacement());  // step 0
    std::vector<std::int32_t> totals;
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(0, sheet_->stepPlacement());
        totals.push_back(sheet_->placedTotal);
    }
    EXPECT_EQ((std::vector<std::int32_t>{30, 60, 75}), totals);
    // The step moves on only when the markers of subtype 3 are used up, so they come before those
    // of subtype 1.
    EXPECT_EQ(2, sheet_->placementStep);  // subtype 1 next
    std::int32_t calls = 0;
    // Limits the calls so that a placement that never finishes fails the checks below instead of
    // looping.
    while (sheet_->stepPlacement() == 0 && ++calls < 10) {
    }
    // The 75 markers of subtype 3 and pm1_a. Each placed character also leaves one pending
    // command.
    EXPECT_EQ(76, sheet_->placedTotal);
    EXPECT_EQ(76u, sheet_->placedCharacters.size());
    EXPECT_EQ(76, sheet_->commands().pendingCount());
    EXPECT_EQ(1u, countOf(printed(), "インスタンスオブジェクトpm1_nospecからキャラスペックが見つかりませんでした。"));
}

// Number of registered NPCs by folder kind. The hook reports it back to the sheet, which compares
// it with the limit of that kind.
std::int32_t gNpcCounts[3];
std::vector<std::string> gRegistered;

TEST_F(SceneMapLoadTest, AnNpcFolderOverItsLimitReportsItsSizeAndLeavesTheRest) {
    FieldNpcHooks hooks;
    hooks.npcCount = [](std::int32_t kind) { return gNpcCounts[kind]; };
    hooks.addNpc = [](std::int32_t kind, VireoLayoutInstanceObject* instance, std::int32_t number) {
        // The number handed over is the count before the registration, so numbers run from 0
        // without gaps.
        EXPECT_EQ(gNpcCounts[kind], number);
        ++gNpcCounts[kind];
        gRegistered.push_back(instance->getInstanceName());
    };
    setFieldNpcHooks(hooks);
    for (std::int32_t& c : gNpcCounts) c = 0;
    gRegistered.clear();
    // Keeps the instances alive, as the folder holds raw pointers only.
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> owned;
    SceneDataSheet::InstanceList folder;
    for (int i = 0; i < 101; ++i) {
        owned.push_back(std::make_unique<VireoLayoutInstanceObject>(("npc_" + std::to_string(i)).c_str(), 5, 0));
        folder.push_back(owned.back().get());
    }
    folder.insert(folder.begin() + 3, nullptr);  // a null instance is skipped
    sheet_->registerNpcFolder(0, folder);
    // The limit of kind 0 is 100. The null entry takes up no number, so npc_0 to npc_99 are
    // registered and npc_100 is left out. The report gives the size of the folder, 101 instances
    // plus the null entry, and not the number registered.
    EXPECT_EQ(100, gNpcCounts[0]);
    EXPECT_EQ("npc_99", gRegistered.back());
    EXPECT_EQ(1u, countOf(printed(), "ミッションNPCの数が100を超えています。<102>"));
    // One place below the limit of 128 for kind 2: the first of the two instances fits and the
    // second does not. The 2 in the report is again the folder's size, not the total.
    gNpcCounts[2] = 127;
    sheet_->registerNpcFolder(2, {owned[0].get(), owned[1].get()});
    EXPECT_EQ(128, gNpcCounts[2]);
    EXPECT_EQ(1u, countOf(printed(), "ObjectNPCの数が128を超えています。<2>"));
    setFieldNpcHooks({});
}

TEST_F(SceneMapLoadTest, OnlyTheFieldSceneRegistersNpcsButCharactersAreQueuedAnyway) {
    static std::int32_t prepared = -1;
    FieldNpcHooks hooks;
    hooks.prepareMap = [](std::int32_t map) { prepared = map; };
    setFieldNpcHooks(hooks);
    VireoLayoutInstanceObject* m = add("pm_0", 5, 0);
    m->charaSpec = FixedName::fromText("cs_a");
    m->paramName = FixedName::fromText("p");
    sheet_->runMapLoad(7);  // no zone slot: sceneNo is the map number, no field scene
    // The map is prepared with its number and the marker's character is queued, although this
    // scene is not the field scene.
    EXPECT_EQ(7, prepared);
    EXPECT_EQ(1u, sheet_->placedCharacters.size());
    setFieldNpcHooks({});
}

// ---- Route markers ----

class Route : public VireoLayoutInstanceObject {
public:
    // The base object is a position marker, type 5 and kind 0; the route's own kind is separate
    // and picks the distance band.
    Route(const char* name, std::int32_t kind, float x, float y, float z, bool display)
        : VireoLayoutInstanceObject(name, 5, 0), kind_(kind), display_(display) {
        at_[0] = x;
        at_[1] = y;
        at_[2] = z;
    }
    bool isRouteMarker() const override { return true; }
    void getPosition(float out[3]) const override {
        for (int i = 0; i < 3; ++i) out[i] = at_[i];
    }
    std::int32_t routeKind() const override { return kind_; }
    bool displayFlag() const override { return display_; }
    // A negative id means that no effect is showing. showEffect and hideEffect only change this
    // number, so a test can read visibility from it or set it beforehand.
    std::int32_t effectId() const override { return effect_; }
    void showEffect() override { effect_ = 1; }
    void hideEffect() override { effect_ = -1; }
    std::int32_t kind_;
    bool display_;
    std::int32_t effect_ = -1;
    float at_[3];
};

class RouteMarkerTest : public SceneMapLoadTest {
protected:
    // Does the work of add for a Route, whose constructor takes more than a name, type and kind.
    // The sheet owns the marker here as well.
    Route* route(const char* name, std::int32_t kind, float x, float y, float z, bool display) {
        auto owned = std::make_unique<Route>(name, kind, x, y, z, display);
        Route* raw = owned.get();
        sheet_->layoutInstances.push_back(std::move(owned));
        return raw;
    }
};

TEST_F(RouteMarkerTest, RouteMarkersShowInsideTheirKindsBandAndHideOutsideIt) {
    // Kind 0: min 1, max 3; kind 2: min 5, max 40 (the demo constants).
    auto* atMin = route("rm_min", 0, 1.0f, 0, 0, true);
    // Just past the maximum of 3 for kind 0. The marker before it sits exactly on the minimum of 1
    // and is shown, so that bound is inclusive.
    auto* beyond = route("rm_far", 0, 3.01f, 0, 0, true);
    // Height counts towards the distance: along the ground it is 10 away, inside the band of 5 to
    // 40, but at height 41 it is about 42 away.
    auto* high = route("rm_high", 2, 10.0f, 41.0f, 0, true);
    auto* stale = route("rm_stale", 2, 10.0f, 0, 0, false);
    // Already showing an effect while its display flag is off: the update has to hide it, although
    // its distance of 10 is inside the band.
    stale->effect_ = 7;
    sheet_->runMapLoad(7);
    ASSERT_EQ(4u, sheet_->routeMarkers.size());
    sheet_->updateRouteMarkers();
    EXPECT_EQ(1, atMin->effect_);
    EXPECT_EQ(-1, beyond->effect_);
    EXPECT_EQ(-1, high->effect_);
    EXPECT_EQ(-1, stale->effect_);
    EXPECT_EQ(2, sheet_->shownRouteMarkerCount);
    // The player walks off: the shown marker leaves the band and is hidden.
    sheet_->playerPosition[0] = 20.0f;
    sheet_->updateRouteMarkers();
    EXPECT_EQ(-1, atMin->effect_);
}

TEST_F(RouteMarkerTest, TooManyRouteMarkersAreReportedAndTheExtraIgnored) {
    char name[32];
    std::vector<Route*> routes;
    for (int i = 0; i < 66; ++i) {
        std::snprintf(name, sizeof name, "rm_%02d", i);
        // The distances run from 6.00 to 6.65, all within the band of kind 2, so the number of
        // markers is what limits the result and not their position.
        routes.push_back(route(name, 2, 6.0f + float(i) * 0.01f, 0, 0, true));
    }
    sheet_->runMapLoad(7);
    // Clears the log of the load, so the two reports below come from the update alone.
    printed();
    sheet_->updateRouteMarkers();
    const std::string log = printed();
    EXPECT_EQ(1u, countOf(log, "フィールドルートマーカーが多すぎです(66/64)！！！！"));
    EXPECT_EQ(1u, countOf(log, "フィールドルートマーカーおおすぎ"));
    std::int32_t shown = 0;
    for (Route* r : routes) shown += r->effect_ >= 0 ? 1 : 0;
    EXPECT_EQ(12, shown);
    EXPECT_EQ(8, sheet_->shownRouteMarkerCount);
}

// ---- Global effect names ----

TEST_F(SceneMapLoadTest, GlobalEffectNamesAreFoundByKeyAndById) {
    pack::KvqSheet globals;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText("sheet r_globalse\nfield sEffect\nfield iWord1\n"
                                   "row gse_eff_0007 \"eff_lantern_glow_long\" 0\n",
                                   &globals, &error))
        << error;
    // Packs the parsed text into the binary form the sheet manager takes, so the test needs no
    // file.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(globals, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const FixedName sheetName = FixedName::fromText("r_globalse");
    ASSERT_EQ(0, ds::DatasheetManager::instance()->replaceSheet(sheetName, package, std::uint32_t(bytes.size()),
                                                                ds::findResidentSchema("r_globalse")->schema(), false));
    // The sheet was made in SetUp, before the table was replaced, so it has to look its tables up
    // again.
    sheet_->resolveTables();
    FixedName found;
    // The id 7 leads to the row key gse_eff_0007, with the number written in four digits.
    EXPECT_TRUE(sheet_->findGlobalEffectNameById(&found, 7));
    EXPECT_STREQ("eff_lantern_glo", found.c_str());  // 15 characters at most
    EXPECT_FALSE(sheet_->findGlobalEffectNameById(&found, 8));
    // A failed search empties the output, which still held the name found just before.
    EXPECT_TRUE(found.isEmpty());
    EXPECT_TRUE(sheet_->findGlobalEffectName(&found, FixedName::fromText("gse_eff_0007")));
}

}  // namespace
}  // namespace vireo::scene::test
