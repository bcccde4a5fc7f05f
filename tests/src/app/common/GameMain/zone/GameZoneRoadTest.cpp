// A zone made from the demo world's sheets walks its creation road through the game's answers
// for the scene data sheet, the field and the zone script, as far as the field's zone
// component, whose ready rule nobody gives: there it waits; and its teardown through the
// map's deletion. The zone's other neighbours are a double that answers as idle, ready
// neighbours do.
#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneServices.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <memory>
#include <string>
#include <vector>

#include "DemoSheets.h"
#include "JavaTestSupport.h"

namespace vireo {
namespace {

using ds::DatasheetManager;
namespace java = lang::java;

// A demo sheet under the schema its reader gives (the zone attribute sheets have no
// resident schema of their own); false when the demo world has no such sheet.
bool addDemoSheetAs(const FixedName& name, const ds::DatasheetSchema& schema) {
    const std::string text = scene::test::readDemoSheetText(name.c_str());
    if (text.empty()) return false;
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (!pack::buildKvqFromText(text, false, &bytes, &error)) return false;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    return DatasheetManager::instance()->addSheet(name, FixedName{}, package, std::uint32_t(bytes.size()), schema,
                                                  false) == 0;
}

// The zone list's attribute sheets for the descriptions.
class DemoZoneSheets : public zone::ZoneSheetLoader {
public:
    std::int32_t load(const FixedName& name, const ds::DatasheetSchema& schema) override {
        return addDemoSheetAs(name, schema) ? 0 : -1;
    }
    void unload(const FixedName& name) override { DatasheetManager::instance()->removeSheet(name); }
};

// The game's answers where this road needs them; the rest answers as idle neighbours.
class DemoRoad : public zone::ZoneServices {
public:
    GameZoneServices game{nullptr};
    std::int32_t current = 100;
    bool started = false;
    std::int32_t setUpCalls = 0;
    std::int32_t sceneDataSheet = -2;

    std::int32_t currentZone() override { return current; }
    void setCurrentZone(std::int32_t zone) override { current = zone; }
    bool gameStarted() override { return started; }
    void setGameStarted(bool on) override { started = on; }
    void requestDatasheetLoad(const FixedName& name, const FixedName&) override {
        if (name.chars[0] == 'z') addDemoSheetAs(name, zone::zoneAttributeSchema());
    }
    void requestDatasheetUnload(const FixedName& name) override { DatasheetManager::instance()->removeSheet(name); }
    void requestJob(loader::AsyncLoadJob* job) override { job->run(); }
    void requestSceneDataLoad(std::int32_t sheet) override { sceneDataSheet = sheet; }

    bool sceneSheetExists() override { return game.sceneSheetExists(); }
    void sceneSheetAttachLoader(bool on) override { game.sceneSheetAttachLoader(on); }
    bool sceneSheetTookNumber(std::int32_t sheet) override { return game.sceneSheetTookNumber(sheet); }
    void sceneSheetClearPending() override { game.sceneSheetClearPending(); }
    bool sceneSheetSetUpDone() override {
        ++setUpCalls;
        return game.sceneSheetSetUpDone();
    }
    void sceneSheetUpdateZone() override { game.sceneSheetUpdateZone(); }
    bool sceneSheetReleaseZoneData() override { return game.sceneSheetReleaseZoneData(); }
    void fieldBeginZone(std::int32_t zone, bool retry) override { game.fieldBeginZone(zone, retry); }
    void fieldSetKeyItemName(const char* name) override { game.fieldSetKeyItemName(name); }
    void fieldSetNaviNorth(const char* name) override { game.fieldSetNaviNorth(name); }
    bool fieldZoneSetUpDone() override { return game.fieldZoneSetUpDone(); }
    void fieldStartZoneComponent() override { game.fieldStartZoneComponent(); }
    bool fieldZoneReady() override { return game.fieldZoneReady(); }
    bool fieldHasField() override { return game.fieldHasField(); }
    bool acquireZoneScriptContext() override { return game.acquireZoneScriptContext(); }
    void markZoneScriptContext() override { game.markZoneScriptContext(); }
    bool runZoneScriptMain(std::int32_t argument) override { return game.runZoneScriptMain(argument); }
    void releaseZoneScriptContext() override { game.releaseZoneScriptContext(); }
    void callScriptDefault(const char* method) override { game.callScriptDefault(method); }
    void* acquireScriptContext(std::int32_t pool, std::uint32_t flags) override {
        return game.acquireScriptContext(pool, flags);
    }
    void callScriptMethod(void* context, const char* className, const char* method) override {
        game.callScriptMethod(context, className, method);
    }
    bool scriptContextFinished(void* context) override { return game.scriptContextFinished(context); }
    void releaseScriptContext(void* context) override { game.releaseScriptContext(context); }

    // The map sets asked for, each under a task id of ids kept live while holdMapSet is set.
    main::ScriptTaskIdServer* ids = nullptr;
    bool holdMapSet = true;
    std::vector<std::string> mapSets;
    std::uint32_t mapSetTask = 0;
    std::uint32_t requestBgSet(const FixedName& name, loader::AsyncLoadListener*) override {
        mapSets.push_back(name.c_str());
        mapSetTask = ids ? ids->issueId() : 0;
        if (!holdMapSet) main::ScriptTaskIdServer::releaseId(mapSetTask);
        return mapSetTask;
    }
};

class RoadTaskIds : public main::ScriptTaskIdServer {
public:
    std::uint32_t getKind() const override { return 9; }
};

// The zone state machine's neighbours: the current zone has its record.
class DemoZoneState : public zone::ZoneStateServices {
public:
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = 0;
        return true;
    }
};

class GameZoneRoad : public java::test::MachineTest {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        DatasheetManager::createInstance();
        scene::test::addDemoTables();
        scene::test::addDemoSheet("r_zonelist");
        scene::test::addDemoSheet("r_charaset");
        sheet_ = std::make_unique<scene::SceneDataSheet>();
        scene::setCurrentDataSheet(sheet_.get());
    }
    void TearDown() override {
        scene::setCurrentDataSheet(nullptr);
        sheet_.reset();
        DatasheetManager::destroyInstance();
        MachineTest::TearDown();
    }
    std::unique_ptr<scene::SceneDataSheet> sheet_;
    DemoZoneSheets zoneSheets_;
    DemoZoneState state_;
};

// The script's one-frame wait: it pauses the script on its first call (which only a context
// marked as one that may pause allows) and lets it go on at the next.
std::int32_t gFramesWaited = 0;
void waitFrame(java::VmContext* c) {
    if (c->suspendCode == 0) {
        ++gFramesWaited;
        java::setSuspend(c, 1);
        return;
    }
    java::setSuspend(c, 0);
}
const java::NativeRow kScriptNatives[] = {
    {"scr255", "waitFrame", waitFrame}, {"system", "waitFrame", waitFrame}, {"", "", nullptr}};

void loadZoneScript() {
    gFramesWaited = 0;
    java::setNativeTable(kScriptNatives);
    java::test::loadFixture("zoneroad", "scr255");
}

std::int32_t callScriptInt(const char* method) {
    java::VmContext* context = java::JavaVm::acquireContext(java::kPoolNorm);
    const std::int32_t value = java::test::callInt(context, "scr255", method);
    java::JavaVm::releaseContext(context);
    return value;
}

// The natives' creation (flags 9) skips the zone script; a creation with flag 8 alone runs it
// in the zone's own context with the argument 4 (continued after its pause), and one without
// flags then waits until the
// zone state is idle on the field. All take the scene data sheet through its staged map load
// (the demo world's zone has no map set: two steps, over two calls), the field through its
// zone set-up, and stop at the zone component's wait of 15.0.
TEST_F(GameZoneRoad, TheDemoZoneWalksToTheZoneComponentsWait) {
    loadZoneScript();
    main::initScriptTaskIds(0);
    auto ids = std::make_unique<RoadTaskIds>();
    struct Case {
        std::uint32_t flags;
        std::int32_t scriptRuns;
        std::int32_t calls;
        bool fieldIdleWait;  // waits for the field's start, which scripts ask for and report
    };
    std::int32_t runsBefore = 0;
    for (const Case& c : {Case{9, 0, 2, false}, Case{8, 1, 4, false}, Case{0, 1, 6, true}}) {
        DemoRoad road;
        road.ids = ids.get();
        zone::ZoneInterface zones(&zoneSheets_, &state_, &road);
        zones.buildZoneDescriptions();
        const zone::ZoneDescription* westgate = zones.findSlotById(100);
        ASSERT_NE(nullptr, westgate);
        startGameField(&zones);
        field::FieldInterface* root = field::FieldInterface::getInstance();
        ASSERT_NE(nullptr, root);
        sheet_->sheetFlags |= scene::SceneDataSheet::kFlagFirstZone;

        std::int32_t calls = 0;
        std::int32_t idleWaits = 0;
        for (; calls < 10 && zones.createStep() != 29; ++calls) {
            EXPECT_EQ(0, zones.createZone(100, 0, c.flags));
            if (zones.createStep() == 14 && ++idleWaits == 2) {
                EXPECT_EQ(zone::STATE_INIT, zones.getZoneState());
                EXPECT_TRUE(zones.requestFieldInit());
                EXPECT_TRUE(zones.notifyFieldInitDone());
            }
        }
        ASSERT_EQ(29, zones.createStep()) << c.flags;
        // Step 7 waits one call for the second step of the map load; the script, when run,
        // takes two calls more (its first call only prepares the argument, and the script
        // waits one frame); the field's start is waited for until the zone state is idle on
        // the field.
        EXPECT_EQ(c.calls, calls) << c.flags;
        EXPECT_EQ(c.fieldIdleWait ? 2 : 0, idleWaits) << c.flags;
        EXPECT_EQ(c.fieldIdleWait ? zone::STATE_FIELD_IDLE : zone::STATE_INIT, zones.getZoneState()) << c.flags;
        EXPECT_EQ(2, road.setUpCalls);
        EXPECT_EQ(0, sheet_->loadStage);
        EXPECT_EQ(std::int32_t(westgate->initialScene), road.sceneDataSheet);
        EXPECT_EQ(std::int32_t(westgate->initialScene), road.game.sceneSheetNumber());
        EXPECT_EQ(std::int32_t(westgate->initialScene), sheet_->mapId);
        EXPECT_EQ(0u, sheet_->sheetFlags & scene::SceneDataSheet::kFlagFirstZone);
        EXPECT_EQ(FixedName::fromText("key_westgate"), root->keyItemName());
        EXPECT_EQ(100, root->zoneComponentZone());
        EXPECT_EQ(15.0f, root->zoneComponentWait());
        // Entering its field the zone asked for its map set, whose load is still under way.
        EXPECT_EQ(std::vector<std::string>{"mapset_wg"}, road.mapSets) << c.flags;
        EXPECT_NE(0u, road.mapSetTask);
        EXPECT_EQ(road.mapSetTask, root->zoneComponentMapSetTask());
        EXPECT_FALSE(root->zoneComponentReady());
        EXPECT_TRUE(road.game.holdsZoneScriptContext());
        EXPECT_EQ(runsBefore + c.scriptRuns, gFramesWaited) << c.flags;
        EXPECT_EQ(runsBefore + c.scriptRuns, callScriptInt("runCount")) << c.flags;
        if (c.scriptRuns) {
            EXPECT_EQ(4, callScriptInt("lastArgument"));
        }
        runsBefore += c.scriptRuns;
        // The map set still loads: the road stays at its step and asks nothing more.
        EXPECT_EQ(0, zones.createZone(100, 0, c.flags));
        EXPECT_EQ(29, zones.createStep());
        EXPECT_EQ(1u, road.mapSets.size());
        main::ScriptTaskIdServer::releaseId(road.mapSetTask);

        // The teardown deletes the map in steps and gives the script's context back. A
        // weather asked for on the map has to leave first: the teardown waits for its exit,
        // which only the zone's per-frame update runs.
        const bool weather = c.scriptRuns != 0;
        if (weather) sheet_->requestedWeather = FixedName::fromText("wt_rain");
        std::int32_t steps = 0;
        while (!zones.destroyZone(false) && ++steps < 40) {
        }
        if (weather) {
            EXPECT_EQ(40, steps);
            ASSERT_NE(nullptr, zone::ZoneManager::instance());
            EXPECT_EQ(11, zone::ZoneManager::instance()->teardownStep());
            EXPECT_TRUE(sheet_->isWeatherExitRunning());
            for (steps = 0; steps < 40 && !zones.destroyZone(false); ++steps) road.sceneSheetUpdateZone();
            EXPECT_FALSE(sheet_->isWeatherExitRunning());
        }
        EXPECT_LT(steps, 40);
        EXPECT_EQ(-1, sheet_->mapId);
        EXPECT_FALSE(road.game.holdsZoneScriptContext());
        EXPECT_EQ(nullptr, zone::ZoneManager::instance());
        stopGameField(&zones);
    }
    ids.reset();
    main::testing::resetScriptTaskIds();
}

// Once the zone's map set has loaded the zone component is ready: past it the GUI (no load
// under way) and the field's start-up answer through the game, the creation ends, and the
// zone's next interval step runs the first field frame.
TEST_F(GameZoneRoad, PastTheZoneComponentTheRoadEndsInAFieldFrame) {
    loadZoneScript();
    main::initScriptTaskIds(0);
    auto ids = std::make_unique<RoadTaskIds>();
    class ReadyRoad : public DemoRoad {
    public:
        bool guiReady() override { return game.guiReady(); }
        bool fieldInitDone() override { return game.fieldInitDone(); }
    } road;
    road.ids = ids.get();
    road.holdMapSet = false;
    zone::ZoneInterface zones(&zoneSheets_, &state_, &road);
    zones.buildZoneDescriptions();
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    ASSERT_NE(nullptr, root);
    std::int32_t result = 0;
    std::int32_t calls = 0;
    for (; calls < 10 && result == 0; ++calls) result = zones.createZone(100, 0, 9);
    EXPECT_EQ(1, result);
    EXPECT_EQ(2, calls);
    EXPECT_EQ(std::vector<std::string>{"mapset_wg"}, road.mapSets);
    EXPECT_TRUE(root->zoneComponentReady());
    EXPECT_EQ(0, zones.createStep());
    EXPECT_EQ(-1, zones.zoneTickCounter());
    EXPECT_EQ(0u, root->frameSerial());
    std::int32_t ticks = 3000;
    zones.onInterval(&ticks);
    EXPECT_EQ(1u, root->frameSerial());
    std::int32_t steps = 0;
    while (!zones.destroyZone(false) && ++steps < 40) {
    }
    EXPECT_LT(steps, 40);
    stopGameField(&zones);
    ids.reset();
    main::testing::resetScriptTaskIds();
}

// The zone's scene command 17 reaches the scene's first list: 1 before a save's load sets
// the driver camera's debug flag, 0 at the end of the load clears it.
TEST_F(GameZoneRoad, TheZonesSceneCommandsReachTheScene) {
    GameZoneServices game(nullptr);
    game.postSceneCommand(17, 1);  // no scene: nothing
    main::initScriptTaskIds(0);
    {
        auto scene = std::make_unique<scene::Scene>();
        std::uint32_t before = 0;
        for (const std::int32_t value : {1, 0, 1}) {
            game.postSceneCommand(17, value);
            // Posted, not run: the scene's own update runs it.
            EXPECT_EQ(before, scene->flags() & scene::Scene::kFlagDriverCameraDebug) << value;
            scene->runCommandList(0);
            before = value ? scene::Scene::kFlagDriverCameraDebug : 0u;
            EXPECT_EQ(value ? scene::Scene::kFlagDriverCameraDebug : 0u,
                      scene->flags() & scene::Scene::kFlagDriverCameraDebug)
                << value;
        }
    }
    main::testing::resetScriptTaskIds();
}

const java::ScriptRecord kFieldIdleRecord{"system", "sys_fieldidle", 0, {}, 0, {}};
bool gFieldIdleListed = true;
const java::ScriptRecord* fieldIdleLookup(const FixedName& id) {
    return gFieldIdleListed && id == FixedName::fromText("sys_fieldidle") ? &kFieldIdleRecord : nullptr;
}

std::int32_t fieldIdleRuns() {
    java::VmContext* context = java::JavaVm::acquireContext(java::kPoolNorm);
    const std::int32_t value = java::test::callInt(context, "system", "idleCount");
    java::JavaVm::releaseContext(context);
    return value;
}

// The field's start holds a context of its own for the idle script, which may pause: the
// zone's field step runs the script frame after frame until a run ends, then gives the
// context back. Without the script's record in the sheet nothing runs and the context goes.
TEST_F(GameZoneRoad, TheFieldsIdleScriptRunsInItsOwnContextUntilItEnds) {
    loadZoneScript();
    java::test::loadFixture("zoneroad", "system");
    java::setScriptSheetLookup(fieldIdleLookup);
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        gFieldIdleListed = listed;
        const std::int32_t before = fieldIdleRuns();
        DemoRoad road;
        zone::ZoneInterface zones(&zoneSheets_, &state_, &road);
        zones.requestFieldInit();
        ASSERT_TRUE(zones.fieldScriptRunning());
        zones.updateFieldScript();
        EXPECT_EQ(listed, zones.fieldScriptRunning());  // paused in its wait
        EXPECT_EQ(before, fieldIdleRuns());
        zones.updateFieldScript();
        EXPECT_FALSE(zones.fieldScriptRunning());
        EXPECT_EQ(before + (listed ? 1 : 0), fieldIdleRuns());
    }
    java::setScriptSheetLookup(nullptr);
    gFieldIdleListed = true;
}

// Without a data sheet the set-up has nothing to run and stays a wait; without a held
// context the zone script has nothing to wait for.
TEST_F(GameZoneRoad, AbsentNeighboursKeepTheirAnswers) {
    GameZoneServices game(nullptr);
    scene::setCurrentDataSheet(nullptr);
    EXPECT_FALSE(game.sceneSheetExists());
    EXPECT_TRUE(game.sceneSheetTookNumber(7));
    game.sceneSheetClearPending();
    game.sceneSheetAttachLoader(true);
    EXPECT_FALSE(game.sceneSheetSetUpDone());
    EXPECT_TRUE(game.runZoneScriptMain(4));
    game.releaseZoneScriptContext();
    scene::setCurrentDataSheet(sheet_.get());
    EXPECT_TRUE(game.sceneSheetExists());
    // No game: the sheet is pointed at no loader of its own and falls back to the default.
    game.sceneSheetAttachLoader(true);
    EXPECT_EQ(nullptr, sheet_->asyncLoader);
}

}  // namespace
}  // namespace vireo
