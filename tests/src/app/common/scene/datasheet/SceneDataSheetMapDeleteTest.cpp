// The map deletion's four steps over the demo sheets, with doubles of the layout system's
// deletion, the layout memory and the services around the scene.
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/core/SceneSingletons.h>

#include <cstdint>

#include "SceneMapBlockFixture.h"

namespace vireo::scene::test {
namespace {

// Drives the data sheet's map deletion one step at a time and checks what each step leaves behind.
// The fixture installs hooks that log their names into this record in call order. The same record
// steers the outcome: the refusal count and the idle flag decide how the layout deletion and the
// memory wait answer. Tests then compare the log, the sheet's fields and the scene commands that
// were run. Many tests start from a chosen step number instead of running the whole sequence.
struct DeleteDoubles {
    std::vector<std::string> calls;
    std::int32_t refusals = 0;  // deletions refused before one is accepted
    bool idle = true;
    void* heap = nullptr;
    std::size_t heapSize = 0;
};
// The hook lambdas capture nothing, so they reach the current test's record through this pointer.
// It must be set whenever a hook can run.
DeleteDoubles* gDelete = nullptr;

MapDeleteHooks deleteHooks() {
    MapDeleteHooks h;
    h.resetMapInfoTables = [] { gDelete->calls.push_back("mapInfo"); };
    h.clearScreenEnvEffectObject = [] { gDelete->calls.push_back("envObject"); };
    h.runEffectMapResets = [] { gDelete->calls.push_back("effectResets"); };
    h.resetFieldEffectSchedule = [] { gDelete->calls.push_back("schedule"); };
    h.dropResourceErrorEvents = [] { gDelete->calls.push_back("events"); };
    h.clearWorldObjectLayoutWords = [] { gDelete->calls.push_back("worldWords"); };
    h.setLayoutTemporaryHeap = [](void* heap, std::size_t size) {
        gDelete->heap = heap;
        gDelete->heapSize = size;
        // Setting and withdrawing the heap go through the same hook; a null pointer is logged as
        // "noHeap", so the log shows both ends of the heap's use.
        gDelete->calls.push_back(heap != nullptr ? "heap" : "noHeap");
    };
    h.isLayoutMemoryIdle = [] { return gDelete->idle; };
    h.deleteLayoutManager = [](SceneDataSheet::LayoutManager*) {
        // Logged before the answer is chosen, so refused attempts count too: with refusals at 3,
        // three calls return false, the fourth returns true and the log holds four entries.
        gDelete->calls.push_back("deleteLayout");
        if (gDelete->refusals == 0) return true;
        --gDelete->refusals;
        return false;
    };
    return h;
}

class MapDeleteTest : public MapBlockTest {
protected:
    void SetUp() override {
        MapBlockTest::SetUp();
        PathSearchStorageManager::ensureInstance();
        gDelete = &doubles_;
        setMapDeleteHooks(deleteHooks());
        // None of these values is -1, so the -1 checked after a deletion can't be left over from
        // the setup.
        sheet_->setMapLoaded(5, 6);
        sheet_->sceneNo = 7;
        sheet_->mapBlockCode = 8;
        takePosted();
    }
    void TearDown() override {
        // The pointer may still hold the address of doubles_, which is no layout manager, so it is
        // cleared before the base teardown runs.
        sheet_->layoutManager = nullptr;
        // The hooks go before gDelete is nulled, because they dereference it without a check.
        setMapDeleteHooks({});
        gDelete = nullptr;
        MapBlockTest::TearDown();
    }
    void addAutoActivations(int n) {
        for (int i = 0; i < n; ++i) {
            auto* r = new AutoActivateInfo;
            r->folderName = FixedName::fromText(("auto" + std::to_string(i)).c_str());
            // The old tail is stored as prev before autoLast moves on; on an empty list the new
            // node becomes autoFirst as well.
            r->prev = sheet_->autoLast;
            (sheet_->autoLast != nullptr ? sheet_->autoLast->next : sheet_->autoFirst) = r;
            sheet_->autoLast = r;
            ++sheet_->autoCount;
        }
    }
    // Scene commands run so far from lists 4 and 0 (those the deletion posts to).
    std::int32_t posted(std::int32_t number) {
        // Static so that the captureless observer can name it; each call points it at its own
        // local vector.
        static std::vector<std::int32_t>* seen = nullptr;
        std::vector<std::int32_t> ids;
        seen = &ids;
        testing::setCommandObserver([](Scene&, SceneCommand& record) { seen->push_back(record.id); });
        scene_->runCommandList(4);
        scene_->runCommandList(0);
        // The observer must be removed before ids goes out of scope, or seen would dangle.
        testing::setCommandObserver(nullptr);
        // Running the lists uses up their commands, so the ids are kept across calls: posted(231)
        // after posted(236) still finds what the first call ran.
        run_.insert(run_.end(), ids.begin(), ids.end());
        return std::int32_t(std::count(run_.begin(), run_.end(), number));
    }
    // A layout manager is there: its deletion goes to the double, never dereferenced.
    void withLayoutManager() {
        sheet_->layoutManager = reinterpret_cast<SceneDataSheet::LayoutManager*>(&doubles_);
    }
    DeleteDoubles doubles_;
    std::vector<std::int32_t> run_;
};

TEST_F(MapDeleteTest, AFreshDataSheetIsDeletedInFourSteps) {
    std::int32_t step = 0;
    std::vector<std::int32_t> steps;
    while (step < SceneDataSheet::kDeleteDone) {
        EXPECT_EQ(1, sheet_->deleteMapStep(false, &step));
        steps.push_back(step);
        // Stops the loop if the step number ever ceases to advance.
        ASSERT_LT(steps.size(), 10u);
    }
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4}), steps);
    EXPECT_EQ(-1, sheet_->mapId);
    EXPECT_EQ(-1, sheet_->mapSubId);
    EXPECT_EQ(-1, sheet_->sceneNo);
    EXPECT_EQ(-1, sheet_->mapBlockCode);
    EXPECT_FALSE(sheet_->isMapLoaded());
    EXPECT_EQ(1, posted(236));
    EXPECT_EQ(1, posted(231));
    EXPECT_EQ(1, posted(190));
    // Without a layout manager there is no "deleteLayout" entry, yet the heap is still set and
    // withdrawn.
    EXPECT_EQ((std::vector<std::string>{"mapInfo", "envObject", "effectResets", "schedule", "events",
                                        "worldWords", "heap", "noHeap"}),
              doubles_.calls);
    // A further call once the deletion is done returns 1 and leaves the step number alone.
    EXPECT_EQ(1, sheet_->deleteMapStep(false, &step));
    EXPECT_EQ(SceneDataSheet::kDeleteDone, step);
}

TEST_F(MapDeleteTest, EveryAutomaticActivationAndPlacedCharacterGoes) {
    addAutoActivations(3);
    sheet_->placedCharacters = {FixedName::fromText("npc_a"), FixedName::fromText("npc_b")};
    std::int32_t columns[1] = {0};
    FullMapLayerData::Row row{0, 1, columns};
    FullMapLayerData layer{3, 1, &row, 4, 2, 0.0f, 0.0f, 1, -1};
    blocks_.fullMap = {1, &layer};
    sheet_->getLayerInfo(3, true);
    // Makes sure there is a layer info to remove, so the emptiness check below means something.
    ASSERT_FALSE(sheet_->layerInfos.empty());
    const std::int32_t before = sheet_->commands().pendingCount();
    std::int32_t step = 0;
    sheet_->deleteMapStep(false, &step);
    EXPECT_EQ(1, step);
    EXPECT_EQ(nullptr, sheet_->autoFirst);
    EXPECT_EQ(nullptr, sheet_->autoLast);
    EXPECT_EQ(0, sheet_->autoCount);
    EXPECT_TRUE(sheet_->placedCharacters.empty());
    // The step adds two commands in all, matching the two placed characters and not the three
    // activations.
    EXPECT_EQ(before + 2, sheet_->commands().pendingCount());
    EXPECT_TRUE(sheet_->layerInfos.empty());
}

TEST_F(MapDeleteTest, WithoutALayoutTheManagerDeletionIsSkipped) {
    sheet_->deleteMap();
    EXPECT_EQ(0, std::count(doubles_.calls.begin(), doubles_.calls.end(), "deleteLayout"));
    EXPECT_EQ(-1, sheet_->mapId);
    EXPECT_EQ(-1, sheet_->mapSubId);
}

TEST_F(MapDeleteTest, TheWaitHoldsTheLayDeleteHeapUntilTheLayoutMemoryIsIdle) {
    withLayoutManager();
    // Starts at the layout deletion, skipping the step that clears the lists.
    std::int32_t step = 1;
    sheet_->deleteMapStep(false, &step);
    EXPECT_EQ(2, step);
    EXPECT_EQ(nullptr, sheet_->layoutManager);
    ASSERT_NE(nullptr, doubles_.heap);
    EXPECT_EQ(doubles_.heap, sheet_->layDeleteHeap);
    EXPECT_EQ(100000u, doubles_.heapSize);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(doubles_.heap) % 128);
    doubles_.idle = false;
    for (int i = 0; i < 3; ++i) {
        // A return of 0 means the step is still waiting: the number stays at 2 and the heap stays
        // allocated, however often it is called.
        EXPECT_EQ(0, sheet_->deleteMapStep(false, &step));
        EXPECT_EQ(2, step);
        EXPECT_NE(nullptr, sheet_->layDeleteHeap);
    }
    doubles_.idle = true;
    EXPECT_EQ(1, sheet_->deleteMapStep(false, &step));
    EXPECT_EQ(3, step);
    EXPECT_EQ(nullptr, sheet_->layDeleteHeap);
    EXPECT_EQ(nullptr, doubles_.heap);
}

TEST_F(MapDeleteTest, ARefusedLayoutDeletionIsReportedOnceAndAskedAgain) {
    withLayoutManager();
    doubles_.refusals = 3;
    std::int32_t step = 1;
    for (int i = 0; i < 3; ++i) {
        sheet_->deleteMapStep(false, &step);
        EXPECT_EQ(1, step);
        EXPECT_NE(nullptr, sheet_->layoutManager);
    }
    sheet_->deleteMapStep(false, &step);
    EXPECT_EQ(2, step);
    EXPECT_EQ(nullptr, sheet_->layoutManager);
    EXPECT_EQ(4, std::count(doubles_.calls.begin(), doubles_.calls.end(), "deleteLayout"));
    // Four attempts but one heap: the refused tries must not set it.
    EXPECT_EQ(1, std::count(doubles_.calls.begin(), doubles_.calls.end(), "heap"));
    EXPECT_EQ(1u, count(screenText(), "refused to delete the map's layout"));
}

TEST_F(MapDeleteTest, TheKeepFlagStartsNoWeatherExit) {
    for (bool keep : {true, false}) {
        sheet_->requestedWeather = FixedName::fromText("rain");
        // Reset on each pass so that a weather exit seen with keep false was started by that pass.
        sheet_->weatherExitStep = 0;
        std::int32_t step = 0;
        while (step < SceneDataSheet::kDeleteDone) sheet_->deleteMapStep(keep, &step);
        EXPECT_EQ(!keep, sheet_->isWeatherExitRunning()) << keep;
    }
}

TEST_F(MapDeleteTest, ThePathSearchStorageIsClearedAndReset) {
    PathSearchStorageManager* storage = PathSearchStorageManager::getInstance();
    ASSERT_NE(nullptr, storage);
    const std::int32_t resets = storage->resetCount();
    storage->state()[19] = 9;
    std::int32_t step = 0;
    sheet_->deleteMapStep(false, &step);
    EXPECT_EQ(0, storage->state()[19]);
    // The first step clears the state words only; the storage's reset is counted in a later step,
    // exactly once.
    EXPECT_EQ(resets, storage->resetCount());
    while (step < SceneDataSheet::kDeleteDone) sheet_->deleteMapStep(false, &step);
    EXPECT_EQ(resets + 1, storage->resetCount());
}

}  // namespace
}  // namespace vireo::scene::test
