// The Game natives of cinemas, battles, timers and field requests and the BattleTestMap
// natives of zones, called as the machine calls them: arguments pushed in declared order on
// a pooled context's operand stack, the answer read from its top; and a script that calls
// them through the classes the game ships.
#include <app/common/cinema/CinemaContextAutomatic.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/natives/NativeSupport.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/natives/JavaNativeInterfaceBattleTestMap.h>
#include <app/common/natives/JavaNativeInterfaceVireo.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/main/TimerEventGenerator.h>
#include <app/common/main/TimerScriptEvent.h>
#include <app/common/zone/ZoneInterface.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "../lang/java/JavaTestSupport.h"
#include "KvqWriter.h"
#include "../db/DbSheetFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vireo::lang::java::natives {
namespace {

std::vector<NativeRow> gameRows() {
    std::vector<NativeRow> rows(gameRequestRows(), gameRequestRows() + gameRequestRowCount());
    rows.insert(rows.end(), battleTestMapRows(), battleTestMapRows() + battleTestMapRowCount());
    return rows;
}

NativeFunction rowOf(const char* className, const char* method) {
    for (const NativeRow& row : gameRows())
        if (std::strcmp(row.className, className) == 0 && std::strcmp(row.methodName, method) == 0) return row.function;
    return nullptr;
}

using test::ListedNative;
using test::listedNatives;

// The listed natives of these tables: Game's list also holds the script and state rows,
// which their own test covers.
std::vector<ListedNative> allListed() {
    std::vector<ListedNative> out;
    for (const ListedNative& n : listedNatives(VIREO_GAME_NATIVES))
        if (rowOf(n.className.c_str(), n.method.c_str())) out.push_back(n);
    const std::vector<ListedNative> testMap = listedNatives(VIREO_BATTLE_TEST_MAP_NATIVES);
    out.insert(out.end(), testMap.begin(), testMap.end());
    return out;
}

FixedName N(const char* text) { return FixedName::fromText(text); }

class GameRequestNativesTest : public test::MachineTest {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        table_ = gameRows();
        table_.push_back(NativeRow{nullptr, nullptr, nullptr});
        setNativeTable(table_.data());
        context_ = JavaVm::acquireContext(kPoolNorm);
        base_ = context_->stackTop;
        testing::resetAbsentNotices();
        reports();
    }
    void TearDown() override {
        setZoneNativeSources(ZoneNativeSources{});
        setRememberedBattleMapBlock(0);
        for (void* block : blocks_) vmFree(block);
        JavaVm::releaseContext(context_);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        MachineTest::TearDown();
    }
    std::string reports() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    void pushText(const char* text) {
        if (!text) {
            pushSlot(context_, VmSlot{kSlotCharArray, 0, 0});
            return;
        }
        const std::size_t length = std::strlen(text);
        auto* block = static_cast<char*>(vmAllocate(length + 1));
        std::memcpy(block, text, length + 1);
        blocks_.push_back(block);
        pushSlot(context_, VmSlot{kSlotCharArray, std::uint16_t(length), vmOffset(block)});
    }
    // A script vector (three float fields), or null.
    void pushVector(const float* xyz) {
        if (!xyz) {
            pushSlot(context_, VmSlot{kSlotObject, 0, 0});
            return;
        }
        auto* fields = static_cast<VmSlot*>(vmAllocate(4 * sizeof(VmSlot)));
        blocks_.push_back(fields);
        for (int i = 0; i < 3; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &xyz[i], 4);
            fields[i] = VmSlot{kSlotPrimitive, 0, bits};
        }
        pushSlot(context_, VmSlot{kSlotObject, 24, vmOffset(fields)});
    }
    void pushFloat(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, bits});
    }
    void call(const char* className, const char* method) {
        NativeFunction f = rowOf(className, method);
        ASSERT_NE(f, nullptr) << method;
        f(context_);
    }
    std::int32_t depth() const { return std::int32_t(base_ - context_->stackTop); }
    std::int32_t popResult() { return std::int32_t(popSlot(context_).value); }

    std::vector<NativeRow> table_;
    VmContext* context_ = nullptr;
    VmSlot* base_ = nullptr;
    std::vector<void*> blocks_;
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(GameRequestNativesTest, EveryListedNativeBindsToItsRowAndEveryRowIsListed) {
    test::loadFixture("game", "Game");
    test::loadFixture("game", "BattleTestMap");
    const std::vector<ListedNative> natives = allListed();
    ASSERT_EQ(natives.size(), gameRows().size());
    for (const ListedNative& n : natives) {
        SCOPED_TRACE(n.className + "." + n.method + n.descriptor);
        const ClassRecord* c = findClass(n.className.c_str());
        ASSERT_NE(c, nullptr);
        const MethodRecord* method = findMethod(c, n.method.c_str(), n.descriptor.c_str());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(nativeFunctionOf(method), rowOf(n.className.c_str(), n.method.c_str()));
    }
    const std::vector<NativeRow> rows = gameRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            if (std::strcmp(rows[i].className, rows[j].className) == 0) {
                EXPECT_STRNE(rows[i].methodName, rows[j].methodName);
            }
        }
}

// Every row pops what its declaration takes and pushes one slot when it declares a result,
// with none of the services it calls there: the absent answers, and one line each.
TEST_F(GameRequestNativesTest, WithoutTheirServicesRowsKeepTheStackAndSayWhatIsAbsentOnce) {
    ASSERT_EQ(cinema::getCinemaController(), nullptr);
    for (int round = 0; round < 2; ++round) {
        for (const ListedNative& n : allListed()) {
            SCOPED_TRACE(n.method);
            for (int i = 0; i < n.arguments(); ++i) pushText(nullptr);
            call(n.className.c_str(), n.method.c_str());
            ASSERT_EQ(depth(), n.pushes() ? 1 : 0);
            if (n.pushes()) popSlot(context_);
        }
        // A started field battle always says so (startBattle and startBattleChecked), absent
        // services or not: those lines aside, the second round is silent.
        std::string log;
        std::int32_t started = 0;
        std::istringstream lines(reports());
        for (std::string line; std::getline(lines, line);) {
            if (line.size() >= 23 && line.compare(line.size() - 23, 23, "[Encount] startBattle_l") == 0)
                ++started;
            else
                log += line + "\n";
        }
        EXPECT_EQ(started, 2);
        if (round == 0) {
            EXPECT_NE(log.find("[Game] playCinema: the cinema controller is absent\n"), std::string::npos);
            EXPECT_NE(log.find("[BattleTestMap] createZoneStep: the zone interface is absent\n"), std::string::npos);
            EXPECT_NE(log.find("[Game] setGamePause: the zone's game pause is absent\n"), std::string::npos);
        } else {
            EXPECT_EQ(log, "");  // a polling script is not told again every frame
        }
    }
}

TEST_F(GameRequestNativesTest, AbsentServicesAnswerTheirNeutralValues) {
    struct Case {
        const char* className;
        const char* method;
        std::int32_t answer;
    };
    // No battle: a finish request is refused, the battle is idle and ending; no save sequence:
    // the save loop ends at once; no zone: no jump, state -1, no slot.
    for (const Case& c : {Case{"Game", "requestFinishBattle", 0}, Case{"Game", "isBattleIdle", 1},
                          Case{"Game", "isBattleEnding", 1}, Case{"Game", "getBattleResultRate", 0},
                          Case{"Game", "requestLoaderCommand45", 0}, Case{"BattleTestMap", "getZoneState", -1},
                          Case{"BattleTestMap", "destroyZoneStep2", 0}, Case{"BattleTestMap", "isEventOnFieldIdle", 0},
                          Case{"BattleTestMap", "isWeatherChanging", 0}}) {
        SCOPED_TRACE(c.method);
        call(c.className, c.method);
        ASSERT_EQ(depth(), 1);
        EXPECT_EQ(popResult(), c.answer);
    }
    for (const char* method : {"stepAutoSave", "stepMainSave"}) {
        pushText("status");
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
        pushText("entry");
        call("Game", method);
        EXPECT_EQ(popResult(), 1) << method;
    }
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 5});
    call("BattleTestMap", "jumpToZone");
    EXPECT_EQ(popResult(), 0);
    call("BattleTestMap", "listZoneSlotNames");
    const VmSlot names = popSlot(context_);
    EXPECT_EQ(names.type, kSlotRefArray);
    EXPECT_EQ(names.value, 0u);
    EXPECT_EQ(names.aux, 0);  // a null array of no element, never one element over null
}

// Succession rows by name; everything else as without a game.
struct CinemaRows : cinema::CinemaServices {
    bool findSuccession(const FixedName& name, cinema::SuccessionRow* row) override {
        if (name != N("suc_default") && name != N("suc_event")) return false;
        *row = cinema::SuccessionRow{{0x1FFu << 9 | 0x1FFu << 18, 0x1FFu | 0x1FFu << 9, 0}};
        return true;
    }
};

class GameCinemaNativesTest : public GameRequestNativesTest {
protected:
    void SetUp() override {
        GameRequestNativesTest::SetUp();
        main::initScriptTaskIds(1);
        controller = std::make_unique<cinema::CinemaController>(&rows);
        controller->setZoneSync(true);
        cinema::setCinemaController(controller.get());
    }
    void TearDown() override {
        cinema::setCinemaController(nullptr);
        controller.reset();
        main::testing::resetScriptTaskIds();
        GameRequestNativesTest::TearDown();
    }
    std::int32_t play(std::int32_t kind, const char* name, const char* succession, const float* position,
                      const float* direction, const char* name7 = nullptr, const char* name8 = nullptr) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(kind)});
        pushText(name);
        pushText(succession);
        pushText("onExit");
        pushVector(position);
        pushVector(direction);
        pushText(name7);
        pushText(name8);
        call("Game", "playCinema");
        EXPECT_EQ(depth(), 1);
        return popResult();
    }
    bool ask(const char* method, const char* name) {
        pushText(name);
        call("Game", method);
        EXPECT_EQ(depth(), 1);
        return popResult() != 0;
    }
    CinemaRows rows;
    std::unique_ptr<cinema::CinemaController> controller;
};

TEST_F(GameCinemaNativesTest, PlayCinemaNamesItsSuccessionAndFacesAlongTheDirection) {
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const float direction[3] = {0.0f, 0.0f, 5.0f};
    const std::int32_t id = play(0, "ev_a", nullptr, position, direction);
    ASSERT_NE(id, 0);
    const cinema::CinemaContext* a = controller->findContext(N("ev_a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->taskId, std::uint32_t(id));
    EXPECT_EQ(a->succession, N("suc_default"));  // a null success script
    EXPECT_EQ(a->exitMethod, N("onExit"));
    // Forward (row 2) is +z from the position (row 3).
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a->origin[i], expected[i], 1e-6f) << i;

    // Only one of the two vectors: the identity.
    ASSERT_NE(play(0, "ev_b", "suc_event", position, nullptr), 0);
    const cinema::CinemaContext* b = controller->findContext(N("ev_b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->succession, N("suc_event"));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b->origin[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    // An unknown kind and a name already playing create nothing.
    EXPECT_EQ(play(4, "ev_c", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(controller->findContext(N("ev_c")), nullptr);
    EXPECT_EQ(play(0, "ev_a", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(controller->contextCount(), 2);
}

TEST_F(GameCinemaNativesTest, CinemaQueriesAndRequestsByName) {
    ASSERT_NE(play(0, "ev_a", nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(ask("isCinemaPlaying", "ev_a"));
    EXPECT_TRUE(ask("isCinemaScriptActive", "ev_a"));
    EXPECT_TRUE(ask("isCinemaStopped", "ev_a"));  // created, not yet started
    EXPECT_FALSE(ask("isCinemaPlaying", "ev_none"));
    EXPECT_FALSE(ask("isCinemaStopped", "ev_none"));
    EXPECT_FALSE(ask("isCinemaScriptActive", "ev_none"));

    pushText("ev_a");
    call("Game", "skipCinema");
    EXPECT_TRUE(controller->findContext(N("ev_a"))->isSkipRequested());
    for (const char* method : {"skipCinema", "endCinema"}) {
        pushText("ev_none");  // an unknown name does nothing
        call("Game", method);
        EXPECT_EQ(depth(), 0);
    }
}

TEST_F(GameCinemaNativesTest, AFastForwardingScriptSkipsTheCinemaItStarts) {
    context_->flags |= kFlagCutscene;
    ASSERT_NE(play(0, "ev_cut", nullptr, nullptr, nullptr), 0);
    const cinema::CinemaContext* c = controller->findContext(N("ev_cut"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isSkipRequested());
    context_->flags &= ~std::uint32_t(kFlagCutscene);
}

// An automatic cinema gets one talk entry: its own name with names 7 and 8 for the speakers.
// A cinema started by the script a script cinema runs names that cinema as its owner (its
// control class); from any other script, or under another kind of cinema, it has none.
TEST_F(GameCinemaNativesTest, AnAutomaticCinemaTakesItsTalkEntryAndAScriptCinemaOwnsWhatItsScriptStarts) {
    ASSERT_NE(play(3, "ev_live", nullptr, nullptr, nullptr, "spk_a", "spk_b"), 0);
    const cinema::CinemaContext* live = controller->findContext(N("ev_live"));
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(live->getKind(), 3);
    const cinema::LiveEventDescription& d = static_cast<const cinema::CinemaContextAutomatic*>(live)->description;
    EXPECT_EQ(d.stepCount, 1);
    EXPECT_EQ(d.stepTypes[0], 0);
    EXPECT_EQ(d.stepTypes[1], -1);
    EXPECT_EQ(d.steps[0].slot(0), N("ev_live"));
    EXPECT_EQ(d.steps[0].slot(1), N("spk_a"));
    EXPECT_EQ(d.steps[0].slot(2), N("spk_b"));
    EXPECT_EQ(d.steps[0].slot(3), FixedName{});

    // Names 7 and 8 belong to the automatic cinema only.
    ASSERT_NE(play(0, "ev_a", nullptr, nullptr, nullptr, "spk_a", "spk_b"), 0);
    const cinema::CinemaContext* a = controller->findContext(N("ev_a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->controlClass, N("cinema_ctrl"));
    struct Case {
        const cinema::CinemaContext* owner;
        const char* name;
        const char* controlClass;
    };
    for (const Case& k : {Case{a, "ev_child", "ev_a"}, Case{live, "ev_other", "cinema_ctrl"},
                          Case{nullptr, "ev_free", "cinema_ctrl"}}) {
        SCOPED_TRACE(k.name);
        context_->cinemaOwner = k.owner;
        ASSERT_NE(play(0, k.name, nullptr, nullptr, nullptr), 0);
        const cinema::CinemaContext* child = controller->findContext(N(k.name));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->controlClass, N(k.controlClass));
    }
    context_->cinemaOwner = nullptr;
}

TEST_F(GameCinemaNativesTest, AScriptStartsAnAutomaticCinemaWithItsSpeakers) {
    test::loadFixture("game", "Game");
    test::loadFixture("game", "GameRequestDemo");
    int code = -1;
    const std::int32_t id = test::callInt(context_, "GameRequestDemo", "automaticCinema", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(id, 0);
    const cinema::CinemaContext* c = controller->findContext(N("ev_talk"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getKind(), 3);
    EXPECT_EQ(c->taskId, std::uint32_t(id));
    const cinema::LiveEventDescription& d = static_cast<const cinema::CinemaContextAutomatic*>(c)->description;
    EXPECT_EQ(d.steps[0].slot(1), N("spk_a"));
    EXPECT_EQ(d.steps[0].slot(2), N("spk_b"));
}

std::int32_t gMainState = 0;
std::int32_t mainStateNow() { return gMainState; }

// Scene task ids counted up; none is ever waited for here.
struct SceneIds : scene::SceneTaskIdServer {
    std::uint32_t issueId() override { return ++next; }
    void releaseId(std::uint32_t) override {}
    bool isKnownId(std::uint32_t id) const override { return id != 0 && id <= next; }
    std::uint32_t next = 0;
};

// In main state 13 every active actor's action state is cleared before the cinema is made;
// in any other state the actors are left alone.
TEST_F(GameCinemaNativesTest, MainState13ClearsTheActionStatesFirst) {
    GameApplication app{};
    app.mainState = &mainStateNow;
    setGameApplication(&app);
    scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new SceneIds; });
    auto* sceneRoot = new scene::Scene;
    scene::SceneActor* actor = sceneRoot->findActor(sceneRoot->createObject(scene::kSceneObjectActor));
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->actionController, nullptr);
    actor->setFlagBits(scene::SceneObject::kFlagActive, true);
    actor->actionController->actionCode = 9;
    gMainState = 12;
    ASSERT_NE(play(0, "ev_a", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(actor->actionController->actionCode, 9);
    gMainState = 13;
    ASSERT_NE(play(0, "ev_b", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(actor->actionController->actionCode, 0);
    delete sceneRoot;
    scene::setSceneTaskIdServerFactory(nullptr);
    setGameApplication(nullptr);
}

TEST_F(GameCinemaNativesTest, NoBattleStartsWhileTheCinemasSkip) {
    controller->setCinemaDebugMode(true);  // bit 1 of the controller's word: skipping
    ASSERT_TRUE(cinema::CinemaController::isSkipping());
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 9900});
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 1});
    pushText(nullptr);
    pushText("btsc_001");
    call("Game", "startBattleChecked");
    EXPECT_EQ(popResult(), 0);
    EXPECT_EQ(reports().find("field battle request"), std::string::npos);  // refused before it
    controller->setCinemaDebugMode(false);
}

TEST_F(GameRequestNativesTest, TimerEventsGetATaskIdAndWaitInTheGenerator) {
    main::initScriptTaskIds(1);
    time::initTimerScriptEventPool();
    plat::os::testing::ManualClock clock(1000000);
    {
        time::TimerEventGenerator timers;
        pushText("sc_timer");
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 500});
        call("Game", "addTimerEvent");
        const std::int32_t id = popResult();
        EXPECT_NE(id, 0);
        EXPECT_EQ(timers.getPendingCount(), 1u);
        EXPECT_EQ(time::TimerScriptEvent::getPoolCount(), 1u);
        // Once the pool is taken a request schedules nothing and the script gets no task id.
        while (time::TimerScriptEvent::getPoolCount() < time::kTimerScriptEventPoolSize) {
            pushText("sc_timer");
            pushSlot(context_, VmSlot{kSlotPrimitive, 0, 500});
            call("Game", "addTimerEvent");
            ASSERT_NE(popResult(), 0);
        }
        reports();
        pushText("sc_more");
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 500});
        call("Game", "addTimerEvent");
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popResult(), 0);
        EXPECT_EQ(timers.getPendingCount(), time::kTimerScriptEventPoolSize);
        EXPECT_NE(reports().find("[Game] addTimerEvent <sc_more>: no free timer event\n"), std::string::npos);
        // Once due they fire (the script id names no script here) and give the pool back.
        clock.AdvanceMilliseconds(500);
        timers.update();
        EXPECT_EQ(timers.getPendingCount(), 0u);
        EXPECT_EQ(time::TimerScriptEvent::getPoolCount(), 0u);
    }
    main::testing::resetScriptTaskIds();
}

TEST_F(GameRequestNativesTest, ModeWordsAndBattleQueriesThroughAScript) {
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    ASSERT_NE(party, nullptr);
    test::loadFixture("game", "Game");
    test::loadFixture("game", "BattleTestMap");
    test::loadFixture("game", "GameRequestDemo");
    int code = -1;
    EXPECT_EQ(test::callInt(context_, "GameRequestDemo", "modeWordsAndBattle", &code), 11);
    EXPECT_EQ(code, 0);
    // The seven words are the party's words 0 to 6.
    for (int word = 0; word < 7; ++word) {
        SCOPED_TRACE(word);
        const std::string n = std::to_string(word);
        call("BattleTestMap", ("setScriptModeWord" + n).c_str());
        EXPECT_EQ(party->getScriptModeWord(word), 1);
        call("BattleTestMap", ("getScriptModeWord" + n).c_str());
        EXPECT_EQ(popResult(), 1);
        call("BattleTestMap", ("clearScriptModeWord" + n).c_str());
        EXPECT_EQ(party->getScriptModeWord(word), 0);
        EXPECT_EQ(depth(), 0);
    }
    db::DatabasePartyManager::destroyInstance();
}

// A zone interface without sheets: no zone is described, jumps and releases still run.
class ZoneNativesTest : public GameRequestNativesTest {
protected:
    void SetUp() override {
        GameRequestNativesTest::SetUp();
        zones = std::make_unique<zone::ZoneInterface>(nullptr);
        gZones = zones.get();
        ZoneNativeSources sources;
        sources.zone = [] { return gZones; };
        setZoneNativeSources(sources);
    }
    void TearDown() override {
        gZones = nullptr;
        zones.reset();
        GameRequestNativesTest::TearDown();
    }
    std::int32_t jump(const char* method, std::int32_t zone, std::vector<const char*> names) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(zone)});
        for (const char* n : names) pushText(n);
        call("BattleTestMap", method);
        EXPECT_EQ(depth(), 1);
        return popResult();
    }
    static zone::ZoneInterface* gZones;
    std::unique_ptr<zone::ZoneInterface> zones;
};
zone::ZoneInterface* ZoneNativesTest::gZones = nullptr;

// The field object manager's queues: a ring of 8 cinema scripts (the ninth is reported and
// dropped), a list of 3 field-idle waits; a queued script holds the player's input back.
TEST_F(GameRequestNativesTest, CinemaScriptsAndFieldIdleWaitsQueueWithTheFieldObjectManager) {
    field::FieldObjectManager* m = field::FieldObjectManager::create();
    m->clearScriptQueues();
    field::PlayerFieldServices player;
    EXPECT_FALSE(player.hasSafeActionCinemaScripts());
    reports();
    pushText("sd_made");
    pushText("b");
    pushText("c");
    call("Game", "queueSafeActionCinemaScript");
    EXPECT_NE(reports().find("自動生成scriptは使っちゃダメよ"), std::string::npos);
    EXPECT_EQ(m->getSafeActionCinemaScriptCount(), 1) << "reported and still queued";
    EXPECT_TRUE(player.hasSafeActionCinemaScripts());
    for (int i = 1; i < 9; ++i) {
        pushText(("cin_" + std::to_string(i)).c_str());
        pushText("b");
        pushText("c");
        call("Game", "queueSafeActionCinemaScript");
    }
    const std::string full = reports();
    EXPECT_EQ(full.find("同時にSafeActionCinemaScriptを登録し過ぎです<sd_made><cin_1>"), full.rfind("同時にSafeActionCinemaScriptを登録し過ぎです"))
        << full;
    EXPECT_NE(full.find("<cin_7> <cin_8>"), std::string::npos) << full;
    EXPECT_EQ(m->getSafeActionCinemaScriptCount(), 8);
    pushText("cin_3");
    call("Game", "isCinemaScriptActive");
    EXPECT_EQ(popResult(), 1);
    pushText("cin_8");
    call("Game", "isCinemaScriptActive");
    EXPECT_EQ(popResult(), 0) << "the dropped request is not queued";
    FixedName taken[3];
    ASSERT_TRUE(m->popSafeActionCinemaScript(taken));
    EXPECT_STREQ(taken[0].c_str(), "sd_made");
    EXPECT_STREQ(taken[2].c_str(), "c");
    for (int i = 0; i < 4; ++i) {
        pushText(("idle_" + std::to_string(i)).c_str());
        pushText("second");
        call("Game", "queueScriptWaitFieldIdle");
    }
    EXPECT_NE(reports().find("同時にScriptWaitFieldIdleを登録し過ぎです<idle_0><idle_1><idle_2>"), std::string::npos);
    EXPECT_EQ(m->getScriptWaitFieldIdleCount(), 3);
    EXPECT_EQ(depth(), 0);
    m->clearScriptQueues();
    EXPECT_FALSE(player.hasSafeActionCinemaScripts());
    field::FieldObjectManager::destroy();
}

// Rows 170 and 171 set the kind of their index in the field's kind mask; 171 also hands the
// waiting kinds to the ordered messages. An index outside 0 to 5 changes nothing.
TEST_F(GameRequestNativesTest, FieldMessageKindsBySixIndexesAndNoOther) {
    std::vector<NativeRow> rows(gameStateRows(), gameStateRows() + gameStateRowCount());
    const auto row = [&](const char* method) {
        for (const NativeRow& r : rows)
            if (std::strcmp(r.methodName, method) == 0) return r.function;
        return NativeFunction(nullptr);
    };
    field::FieldInterface::create();
    field::FieldMessageKinds& kinds = field::FieldInterface::getInstance()->messageManager().kinds();
    struct Case {
        std::int32_t index, bit;
    };
    for (const Case& k : {Case{0, 7}, Case{1, 8}, Case{2, 12}, Case{3, 13}, Case{4, 14}, Case{5, 15}}) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(k.index)});
        row("setFieldMessageKindByIndex")(context_);
        EXPECT_TRUE(kinds.isBitSet(k.bit)) << k.index;
    }
    EXPECT_EQ(kinds.word(0), 0xF180u);
    EXPECT_EQ(kinds.activeMask(), 0u) << "setting a kind does not hand it over";
    for (std::int32_t index : {6, -1, 100}) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(index)});
        row("setFieldMessageKindByIndex")(context_);
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(index)});
        row("requestFieldMessageKindByIndex")(context_);
    }
    EXPECT_EQ(kinds.word(0), 0xF180u);
    EXPECT_EQ(kinds.word(1), 0u);
    EXPECT_EQ(kinds.activeMask(), 0u);
    kinds.data()[3] = 9;
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
    row("requestFieldMessageKindByIndex")(context_);
    EXPECT_EQ(kinds.activeMask(), 0xF180u);
    EXPECT_EQ(kinds.activeData()[3], 9);
    EXPECT_EQ(depth(), 0);
    field::FieldInterface::destroy();
}

// A battle gets a record only when it has none at the game's difficulty; the rate is the
// table's own completion, read under its lock.
TEST_F(GameRequestNativesTest, BattleResultsAreEnsuredOnceAndTheRateIsTheTablesOwn) {
    db::DatabaseBattleResultManager::createInstance();
    db::DatabaseBattleResultManager* results = db::DatabaseBattleResultManager::instance();
    ASSERT_NE(results, nullptr);
    const std::int32_t difficulty = db::getDifficulty();
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 41});
    call("Game", "ensureBattleResult");
    const db::BattleScore* added = results->findScore(41, difficulty);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->value, 0);
    EXPECT_EQ(added->value2, 2147483647);
    EXPECT_EQ(added->mark, 0);
    results->setScore(42, 7, 9, 1, difficulty);
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 42});
    call("Game", "ensureBattleResult");
    const db::BattleScore* kept = results->findScore(42, difficulty);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value, 7) << "an existing entry is left as it is";
    EXPECT_EQ(kept->value2, 9);
    call("Game", "getBattleResultRate");
    EXPECT_EQ(popResult(), results->getScoreCompletion());
    EXPECT_EQ(depth(), 0);
    db::testing::destroyBattleResultManager();
}

// With neither quick-save bit of the application's flags, the zone's sequence completes at
// once and saves nothing; a negative second argument leaves the save-step flag alone.
TEST_F(ZoneNativesTest, SaveStepsRunTheZonesSequenceAndSetTheFlagForAnArgumentOfZeroOrMore) {
    db::DatabasePartyManager::createInstance();
    for (const char* method : {"stepAutoSave", "stepMainSave"}) {
        SCOPED_TRACE(method);
        db::setPartySaveStepFlag(0);
        pushText("slot");
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(-1)});
        pushText("entry");
        call("Game", method);
        EXPECT_EQ(popResult(), 1);
        EXPECT_EQ(db::getPartySaveStepFlag(), 0u);
        pushText("slot");
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
        pushText("entry");
        call("Game", method);
        EXPECT_EQ(popResult(), 1);
        EXPECT_EQ(db::getPartySaveStepFlag(), 1u);
        EXPECT_EQ(zones->stateMachine().saveStep(), 0) << "nothing was saved";
        EXPECT_EQ(depth(), 0);
    }
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(ZoneNativesTest, AJumpIsAcceptedOnceAndASecondWaitsForIt) {
    EXPECT_EQ(jump("jumpToZoneAt2", 5, {"a", "b"}), 1);
    EXPECT_TRUE(zones->zoneChangePending());
    for (const char* method : {"jumpToZone", "jumpToZoneAt", "jumpToZoneAt3"}) {
        std::vector<const char*> names;
        if (std::strcmp(method, "jumpToZoneAt") == 0) names = {"x"};
        if (std::strcmp(method, "jumpToZoneAt3") == 0) names = {"x", "y", "z"};
        EXPECT_EQ(jump(method, 6, names), 0) << method;
    }
}

// A battle from the field fills the field battle API's record from the request, says so, and
// asks the zone's encounter; request bit 0 starts nothing through the field.
TEST_F(ZoneNativesTest, AFieldBattleFillsTheRecordByItsRequestBits) {
    db::FieldBattleApi::createInstance();
    db::FieldBattleApi* api = db::FieldBattleApi::instance();
    struct Case {
        std::int32_t id, bits;
        const char* extra;
        std::uint32_t flags;  // besides bits 0, 4 and the API's valid mark
        const char* mapSet;
        const char* environment;
    };
    for (const Case& k : {Case{9900, 32, "x", 1u << 9, "mset_ptaa_pt005", "bte_pt_last"},
                          Case{9901, 32, nullptr, 1u << 9, "mset_ptaa_pt005", "bte_pt_last"},
                          Case{42, 32, nullptr, 1u << 9, "mset_ptaa_pt001", "bte_pt_comm01"},
                          Case{7, 4 | 8 | 16, nullptr, (1u << 2) | (1u << 5) | (1u << 6), "", ""},
                          Case{8, 0, "extra", 0, "", ""}}) {
        SCOPED_TRACE(k.id);
        reports();
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(k.id)});
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(k.bits)});
        pushText(k.extra);
        pushText("btsc_demo");
        call("Game", "startBattle");
        EXPECT_EQ(depth(), 0);
        EXPECT_NE(reports().find("[Encount] startBattle_l\n"), std::string::npos);
        const db::FieldEncounterInfo& r = api->getEncounter();
        EXPECT_EQ(r.flags, (1u << 0) | (1u << 4) | db::FieldEncounterInfo::kValid | k.flags);
        EXPECT_EQ(r.sceneId, k.id);
        EXPECT_STREQ(r.objectName.c_str(), "btsc_demo");
        EXPECT_STREQ(r.overrideName.c_str(), k.extra ? k.extra : "");
        EXPECT_STREQ(r.backgroundName.c_str(), k.mapSet);
        EXPECT_STREQ(r.linkedName.c_str(), k.environment);
    }
    // Bit 0: nothing at all.
    db::FieldEncounterInfo before = api->getEncounter();
    reports();
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 5});
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 1 | 32});
    pushText(nullptr);
    pushText("other");
    call("Game", "startBattle");
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(api->getEncounter().sceneId, before.sceneId);
    db::FieldBattleApi::destroyInstance();
}

// Request bit 0 starts the battle straight through the battle facade (-1 without a battle
// main object, no field record), then a pending battle-start fade of the zone comes back.
struct ScreenFades : zone::ZoneServices {
    void endScreenFades(float value) override { ends.push_back(value); }
    std::vector<float> ends;
};

TEST_F(GameRequestNativesTest, ADirectBattleStartGoesToTheBattleAndBringsTheScreenBack) {
    ScreenFades fades;
    static zone::ZoneInterface* gZone = nullptr;
    zone::ZoneInterface z(nullptr, nullptr, &fades);
    gZone = &z;
    ZoneNativeSources sources;
    sources.zone = [] { return gZone; };
    setZoneNativeSources(sources);
    db::FieldBattleApi::createInstance();
    const std::int32_t sceneBefore = db::FieldBattleApi::instance()->getEncounter().sceneId;
    auto start = [&] {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 9900});
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 1 | 32});
        pushText(nullptr);
        pushText("btsc_001");
        call("Game", "startBattleChecked");
        EXPECT_EQ(depth(), 1);
        return popResult();
    };
    reports();
    EXPECT_EQ(start(), -1);
    EXPECT_TRUE(fades.ends.empty()) << "no fade was pending";
    z.setSoundRestore(0.25f);
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(fades.ends, std::vector<float>{0.25f});
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(fades.ends.size(), 1u) << "the pending mark was cleared";
    const std::string log = reports();
    EXPECT_EQ(log.find("[Encount]"), std::string::npos);
    EXPECT_EQ(log.find("absent"), std::string::npos);
    EXPECT_EQ(db::FieldBattleApi::instance()->getEncounter().sceneId, sceneBefore);
    db::FieldBattleApi::destroyInstance();
    gZone = nullptr;
}

// What the field's commands, its location change and the mode refresh ask of the program
// above the field, in order.
std::vector<std::string> gFieldHost;
void hostPause(bool on, std::uint32_t flags) { gFieldHost.push_back((on ? "pause " : "resume ") + std::to_string(flags)); }
void hostFade(bool fadeIn, float seconds) {
    gFieldHost.push_back((fadeIn ? "fade in " : "fade out ") + std::to_string(int(seconds * 1000)));
}
void hostRefresh() { gFieldHost.push_back("refresh"); }
void hostLoadArgument(std::int32_t value) { gFieldHost.push_back("argument " + std::to_string(value)); }
void hostDeny() { gFieldHost.push_back("deny+"); }
bool hostMainThread() { return true; }

class FieldRequestNativesTest : public GameRequestNativesTest {
protected:
    void SetUp() override {
        GameRequestNativesTest::SetUp();
        gFieldHost.clear();
        field::api::FieldHostHooks hooks;
        hooks.setPause = &hostPause;
        hooks.screenFade = &hostFade;
        hooks.refreshAppMode = &hostRefresh;
        hooks.setLoadArgument = &hostLoadArgument;
        hooks.raiseDenyCounter = &hostDeny;
        hooks.isMainThread = &hostMainThread;
        field::api::setFieldHostHooks(hooks);
        field::api::testing::forgetOnceNotes();
        root = field::FieldInterface::create();
    }
    void TearDown() override {
        field::FieldInterface::destroy();
        field::api::setFieldHostHooks(field::api::FieldHostHooks{});
        GameRequestNativesTest::TearDown();
    }
    field::FieldInterface* root = nullptr;
};

// (destination, entry, b, a, event, fade switch): the field loads the destination at the
// entry with marker index a and keep flag b, the switch as the load's argument, after the
// pause for a field change (256).
TEST_F(FieldRequestNativesTest, ALocationChangeIsTheFieldsLoadRequest) {
    pushText("suc_town");
    pushText("pm_gate");
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 1});
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 4});
    pushText("ev_in");
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 1});
    call("Game", "changeFieldLocation");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(gFieldHost, (std::vector<std::string>{"deny+", "pause 256", "argument 1"}));
    EXPECT_TRUE(root->getFlag(field::FieldInterface::kFlagLoadPending));
    const field::FieldInterface::LoadRequest r = root->loadRequest();
    EXPECT_STREQ(r.destination.c_str(), "suc_town");
    EXPECT_STREQ(r.marker.c_str(), "pm_gate");
    EXPECT_STREQ(r.event.c_str(), "ev_in");
    EXPECT_TRUE(r.keep);
    EXPECT_EQ(root->partyHolder().markerIndex(), 4);
}

// Each command to its owner: the disable counter, the flag word, the pause (no flags) and the
// half-second screen fade; values outside 0-17 do nothing.
TEST_F(FieldRequestNativesTest, FieldCommandsReachTheirOwners) {
    struct Case {
        std::int32_t command;
        std::int32_t disable;  // the disable counter afterwards, from 1
        std::vector<std::int32_t> set, cleared;  // flag bits, all set (or all clear) before
        std::vector<std::string> host;
    };
    const Case cases[] = {
        {0, 2, {}, {}, {}},
        {1, 0, {}, {}, {}},
        {2, 2, {}, {}, {}},
        {3, 0, {}, {7}, {}},
        {4, 1, {}, {}, {"pause 0"}},
        {5, 1, {}, {}, {"resume 0"}},
        {6, 1, {}, {}, {}},
        {7, 1, {}, {9}, {}},
        {8, 1, {1, 2, 3}, {}, {}},
        {9, 1, {}, {1, 2, 3}, {}},
        {10, 1, {}, {}, {"fade out 500", "pause 0"}},
        {11, 1, {}, {}, {"fade in 500", "resume 0"}},
        {12, 1, {}, {}, {}},
        {14, 1, {}, {}, {}},
        {16, 1, {}, {}, {}},
        {17, 1, {}, {12}, {}},
        {18, 1, {}, {}, {}},
        {-1, 1, {}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        root->addDisableCounter(1 - root->getDisableCounter());
        for (std::int32_t bit = 0; bit < 16; ++bit) root->setFlag(bit, !k.set.empty() ? false : true);
        gFieldHost.clear();
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(k.command)});
        call("Game", "fieldCommand");
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(root->getDisableCounter(), k.disable);
        EXPECT_EQ(gFieldHost, k.host);
        for (std::int32_t bit = 0; bit < 16; ++bit) {
            const bool named = std::find(k.set.begin(), k.set.end(), bit) != k.set.end() ||
                               std::find(k.cleared.begin(), k.cleared.end(), bit) != k.cleared.end();
            const bool before = k.set.empty();
            EXPECT_EQ(root->getFlag(bit), named ? !before : before) << bit;
        }
    }
    // The commands whose owners this build lacks say so once each.
    const std::string log = reports();
    for (const char* what : {"field action 39", "field action 44", "the field mode of commands 0 and 1",
                             "the save creator's mode of commands 12 and 13"})
        EXPECT_NE(log.find(what), std::string::npos) << what;
}

TEST_F(FieldRequestNativesTest, AScriptChangesTheLocationCommandsTheFieldAndRefreshesTheMode) {
    test::loadFixture("game", "Game");
    test::loadFixture("game", "GameRequestDemo");
    int code = -1;
    EXPECT_EQ(test::callInt(context_, "GameRequestDemo", "fieldRequests", &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(gFieldHost, (std::vector<std::string>{"deny+", "pause 256", "argument 0", "refresh", "refresh"}));
    EXPECT_STREQ(root->loadRequest().destination.c_str(), "suc_cave");
    EXPECT_STREQ(root->loadRequest().marker.c_str(), "pm_in");
    EXPECT_FALSE(root->loadRequest().keep);
    EXPECT_EQ(root->partyHolder().markerIndex(), 2);
    EXPECT_EQ(root->getDisableCounter(), 1);
    for (std::int32_t bit = 1; bit <= 3; ++bit) EXPECT_TRUE(root->getFlag(bit)) << bit;
    EXPECT_EQ(test::callInt(context_, "GameRequestDemo", "directBattle", &code), -1);  // no battle
    EXPECT_EQ(code, 0);
}

TEST_F(FieldRequestNativesTest, BothModeRefreshesReapplyTheApplicationsMode) {
    pushText(nullptr);
    call("Game", "refreshAppMode1");
    pushText(nullptr);
    pushText(nullptr);
    call("Game", "refreshAppMode2");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(gFieldHost, (std::vector<std::string>{"refresh", "refresh"}));
}

// The third jump name goes to the zone with the first two; the test map's two zone words are
// the zone's own.
TEST_F(ZoneNativesTest, TheThirdJumpNameAndTheZoneWordsAreTheZones) {
    EXPECT_EQ(jump("jumpToZoneAt3", 5, {"a", "b", "c"}), 1);
    EXPECT_STREQ(zones->zoneChangeThirdName().c_str(), "c");
    call("BattleTestMap", "getZoneQuickSaveFlag");
    EXPECT_EQ(popResult(), 0);
    zones->setQuickSaveCreationFlag(1);
    call("BattleTestMap", "getZoneQuickSaveFlag");
    EXPECT_EQ(popResult(), 1);
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 3});
    call("BattleTestMap", "setZoneFakeIconSkip");
    EXPECT_EQ(zones->fakeIconSkip(), 3);
    EXPECT_EQ(depth(), 0);
}

// The test map's background set is asked for only on the call that completes the zone's
// creation: while the file controller is busy the creation waits and no loader is looked for
// (none is there here, which the row says once it looks).
struct BusyFiles : zone::ZoneServices {
    bool fileControllerBusy() override { return busy; }
    bool busy = true;
};

TEST_F(GameRequestNativesTest, ATestMapAsksForItsBackgroundOnlyOnTheCallThatCompletesItsZone) {
    BusyFiles files;
    static zone::ZoneInterface* gZone = nullptr;
    zone::ZoneInterface z(nullptr, nullptr, &files);
    gZone = &z;
    ZoneNativeSources sources;
    sources.zone = [] { return gZone; };
    setZoneNativeSources(sources);
    auto prepare = [&](std::int32_t zone) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(zone)});
        call("BattleTestMap", "prepareBattleTestMap");
        EXPECT_EQ(depth(), 1);
        return popResult();
    };
    reports();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(prepare(911), 0);
    EXPECT_EQ(reports().find("background loader"), std::string::npos);
    files.busy = false;
    EXPECT_EQ(prepare(-1), 1);  // a zone of none is made at once
    EXPECT_NE(reports().find("[BattleTestMap] prepareBattleTestMap: the test map's background loader is absent"),
              std::string::npos);
    gZone = nullptr;
}

// The script's game pause goes to the zone's: raising the deny counter before the pause
// with flags 2, and ending the pause of flags 2 before giving the count back, on the main
// thread as off it.
class GamePauseNativeTest : public GameRequestNativesTest, public zone::ZoneStateServices {
protected:
    void SetUp() override {
        GameRequestNativesTest::SetUp();
        zones = std::make_unique<zone::ZoneInterface>(nullptr, this);
        gZones = zones.get();
        ZoneNativeSources sources;
        sources.zone = [] { return gZones; };
        setZoneNativeSources(sources);
    }
    void TearDown() override {
        gZones = nullptr;
        zones.reset();
        GameRequestNativesTest::TearDown();
    }
    void deny(bool release) override { steps.push_back(release ? "allow" : "deny"); }
    bool isMainThread() override { return mainThread; }
    void pauseApplication(bool on, std::uint32_t flags) override {
        steps.push_back((on ? "pause " : "resume ") + std::to_string(flags));
    }
    void setGamePause(bool on) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, on ? 1u : 0u});
        call("Game", "setGamePause");
        EXPECT_EQ(depth(), 0);
    }
    bool mainThread = true;
    std::vector<std::string> steps;
    static zone::ZoneInterface* gZones;
    std::unique_ptr<zone::ZoneInterface> zones;
};
zone::ZoneInterface* GamePauseNativeTest::gZones = nullptr;

TEST_F(GamePauseNativeTest, PausingDeniesFirstAndReleasingGivesTheDenyBackLast) {
    for (bool main : {true, false}) {
        mainThread = main;
        steps.clear();
        setGamePause(true);
        setGamePause(false);
        EXPECT_EQ(steps, (std::vector<std::string>{"deny", "pause 2", "resume 2", "allow"})) << main;
    }
    EXPECT_EQ(reports().find("setGamePause"), std::string::npos);
}

TEST_F(ZoneNativesTest, ReleasesCreationsAndQueriesOfAnEmptyZone) {
    call("BattleTestMap", "destroyZoneStep2");
    EXPECT_EQ(popResult(), 1);  // no zone object: released at once
    call("BattleTestMap", "destroyZoneStep");
    EXPECT_EQ(depth(), 0);
    // A negative zone is created at once.
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(-1)});
    call("BattleTestMap", "createZoneStep2");
    EXPECT_EQ(popResult(), 1);
    call("BattleTestMap", "getZoneState");
    EXPECT_EQ(popResult(), zones->getZoneState());

    // No slot carries "defg" (of "abcdefgh"), and a map without a block starts nothing.
    pushText("abcdefgh");
    call("BattleTestMap", "findZoneSlotByNamePart");
    EXPECT_EQ(popResult(), -1);
    call("BattleTestMap", "listZoneSlotNames");
    const VmSlot names = popSlot(context_);
    EXPECT_EQ(names.type, kSlotRefArray);
    EXPECT_EQ(names.value, 0u);
    EXPECT_EQ(names.aux, 0);
    setRememberedBattleMapBlock(7);
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 6500});
    call("BattleTestMap", "createBattleSceneZone");
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 3});
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
    call("BattleTestMap", "createTestMapZone");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(rememberedBattleMapBlock(), 7);
    EXPECT_EQ(zones->createStep(), 0);
}

}  // namespace
}  // namespace vireo::lang::java::natives

namespace vireo::lang::java::natives {
namespace {

std::vector<std::uint8_t> kvq(const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(pack::buildKvq(sheet, false, &out, &error)) << error;
    return out;
}

// One "r_zonelist" row of a zone of its own.
std::string zonelistRow(const std::string& name, int zone) {
    std::string row = "row " + name + " " + name + " westgate 0 1048576 \"\" 0 " + std::to_string(zone) + " 0 0 0";
    for (int i = 0; i < 19; ++i) row += " 0";
    return row + " 0 0 0 0\n";
}

// Sheets written by the sheet writer, handed to the data-sheet manager as the game's loader
// would: r_zonelist, each zone's attribute sheet, r_bttestmap.
class DescribedZonesTest : public GameRequestNativesTest, public zone::ZoneSheetLoader {
protected:
    struct Zone {
        int zone;
        const char* displayName;
        const char* mapSet;
        int location;
    };
    void SetUp() override {
        GameRequestNativesTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        const ds::ResidentSchema* zonelist = ds::findResidentSchema("r_zonelist");
        std::string list = "sheet r_zonelist\n";
        for (std::uint32_t i = 0; i < zonelist->descriptorCount; ++i)
            list += std::string("field ") + zonelist->descriptors[i] + "\n";
        for (const Zone& z : kZones) {
            char name[8];
            std::snprintf(name, sizeof name, "z%04d", z.zone);
            list += zonelistRow(name, z.zone);
            attributes_[name] = std::string("sheet ") + name +
                                "\nversion 0xC5127E56\nfield iBaseNum\nfield sName0\nfield sName1\n"
                                "row zonename 0 " + z.displayName + " \"\"\nrow resourceset_id 0 chset " + z.mapSet +
                                "\nrow loc_num " + std::to_string(z.location) + " \"\" \"\"\n";
        }
        add("r_zonelist", kvq(list), zonelist->schema());
        const ds::ResidentSchema* testMaps = ds::findResidentSchema("r_bttestmap");
        char version[16];
        std::snprintf(version, sizeof version, "0x%08X", testMaps->version);
        add("r_bttestmap",
            kvq(std::string("sheet r_bttestmap\nversion ") + version +
                "\nfield sMapName\nfield iWord1\nrow tm_a mset_c 0\nrow tm_none \"\" 0\nrow tm_nomap mset_none 0\n"),
            testMaps->schema());
        zones = std::make_unique<zone::ZoneInterface>(this, nullptr, &busy_);
        zones->buildZoneDescriptions();
        gZones = zones.get();
        ZoneNativeSources sources;
        sources.zone = [] { return gZones; };
        sources.secondFlags = [] { return gSecondFlags; };
        setZoneNativeSources(sources);
    }
    void TearDown() override {
        gZones = nullptr;
        gSecondFlags = 0;
        zones.reset();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GameRequestNativesTest::TearDown();
    }
    void add(const char* name, std::vector<std::uint8_t> bytes, const ds::DatasheetSchema& schema) {
        packages_.push_back(std::move(bytes));
        std::vector<std::uint8_t>& p = packages_.back();
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name), FixedName{}, p.data(),
                                                                std::uint32_t(p.size()), schema, true));
    }
    std::int32_t load(const FixedName& name, const ds::DatasheetSchema& schema) override {
        auto it = attributes_.find(name.c_str());
        if (it == attributes_.end()) return -1;
        add(name.c_str(), kvq(it->second), schema);
        return 0;
    }
    void unload(const FixedName& name) override { ds::DatasheetManager::instance()->removeSheet(name); }

    // The file controller stays busy: creations are asked for and wait, so the block a
    // native asked for stays remembered without a zone being built.
    struct Busy : zone::ZoneServices {
        bool fileControllerBusy() override { return true; }
    } busy_;
    static constexpr Zone kZones[] = {
        {100, "ccc", "mset_a", 3},
        {110, "aaa", "mset_b", 4},
        {71, "defg", "mset_c", 5},
        {120, "de", "mset_d", 0},
    };
    std::map<std::string, std::string> attributes_;
    std::list<std::vector<std::uint8_t>> packages_;
    static zone::ZoneInterface* gZones;
    static std::uint32_t gSecondFlags;
    std::unique_ptr<zone::ZoneInterface> zones;
};
zone::ZoneInterface* DescribedZonesTest::gZones = nullptr;
std::uint32_t DescribedZonesTest::gSecondFlags = 0;

TEST_F(DescribedZonesTest, SlotNamesComeSortedAndAPartOfANameFindsItsBlock) {
    ASSERT_EQ(zones->descriptionCount(), 4);
    call("BattleTestMap", "listZoneSlotNames");
    const VmSlot list = popSlot(context_);
    ASSERT_EQ(list.type, kSlotRefArray);
    ASSERT_EQ(list.aux, 16);
    const auto* elements = reinterpret_cast<const VmAddr*>(vmText(list.value));
    const char* expected[] = {"aaa", "ccc", "de", "defg"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(vmText(elements[i]), expected[i]) << i;

    struct Case {
        const char* name;
        std::int32_t block;
    };
    // Characters 3 to 6; fewer when the name ends earlier, none for three or fewer.
    for (const Case& c : {Case{"abcdefgh", 71}, Case{"xyzdefg", 71}, Case{"xyzde", 120}, Case{"xyzccc", 100},
                          Case{"abcdefg_long", 71}, Case{"abc", -1}, Case{"xyzdefh", -1}}) {
        SCOPED_TRACE(c.name);
        pushText(c.name);
        call("BattleTestMap", "findZoneSlotByNamePart");
        EXPECT_EQ(popResult(), c.block);
    }
}

std::string readDemoSheet(const std::string& name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo world's zone list, attribute sheets and test maps, written by the sheet writer:
// the first test map names its map by text, and that map is Westgate's, so the row starts
// zone 100's block.
TEST_F(DescribedZonesTest, TheDemoWorldsFirstTestMapStartsWestgatesBlock) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    for (const char* name : {"r_zonelist", "r_bttestmap"}) {
        const std::string text = readDemoSheet(name);
        ASSERT_FALSE(text.empty()) << name;
        sheets->removeSheet(FixedName::fromText(name));
        add(name, kvq(text), ds::findResidentSchema(name)->schema());
    }
    attributes_.clear();
    for (const char* name : {"z0100", "z0110"}) attributes_[name] = readDemoSheet(name);
    zones = std::make_unique<zone::ZoneInterface>(this, nullptr, &busy_);
    zones->buildZoneDescriptions();
    gZones = zones.get();
    ASSERT_NE(zones->findSlotById(100), nullptr);
    setRememberedBattleMapBlock(3);
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
    call("BattleTestMap", "createTestMapZone");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(rememberedBattleMapBlock(), 100);
}

TEST_F(DescribedZonesTest, ATestMapRowStartsTheBlockOfItsMapAndRemembersIt) {
    auto testMap = [&](std::int32_t row) {
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(row)});
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, 99});
        call("BattleTestMap", "createTestMapZone");
        EXPECT_EQ(depth(), 0);
    };
    testMap(0);  // "mset_c": location 5, the block of zone 71
    EXPECT_EQ(rememberedBattleMapBlock(), 71);
    // No map, a map no zone has and a row the sheet lacks change nothing.
    for (std::int32_t row : {1, 2, 40, -1}) {
        setRememberedBattleMapBlock(3);
        testMap(row);
        EXPECT_EQ(rememberedBattleMapBlock(), 3) << row;
    }
    // The remembered block is created again (the creation waits for the file controller).
    setRememberedBattleMapBlock(71);
    pushSlot(context_, VmSlot{kSlotPrimitive, 0, 0});
    call("BattleTestMap", "createRememberedZone");
    EXPECT_EQ(popResult(), 0);
}

}  // namespace
}  // namespace vireo::lang::java::natives

namespace vireo::lang::java::natives {
namespace {

// Battle scene 6500 is on "mset_b" (zone 110); with the debug switch (bit 20 of the second
// flags word) the debug scenes 6000 to 6999 use block 71 and 16000 to 16999 block 161.
TEST_F(DescribedZonesTest, ABattleSceneStartsTheBlockOfItsMapOrTheDebugBlock) {
    db::test::addSheet("r_bt_scene", {db::test::Row{"btsc06500", {{"sMapSetId0", "mset_b"}}},
                                      db::test::Row{"btsc16001", {{"sMapSetId0", "mset_b"}}},
                                      db::test::Row{"btsc00010", {{"sMapSetId0", "mset_a"}}},
                                      db::test::Row{"btsc00011", {{"sMapSetId1", "mset_a"}}}});
    struct Case {
        std::int32_t scene;
        bool debugSwitch;
        std::int32_t block;
    };
    for (const Case& c : {Case{6500, false, 110}, Case{6500, true, 71}, Case{16001, true, 161},
                          Case{10, true, 100}, Case{11, false, -5}, Case{12, false, -5}}) {
        SCOPED_TRACE(std::to_string(c.scene) + (c.debugSwitch ? " debug" : ""));
        gSecondFlags = c.debugSwitch ? 1u << 20 : 0;
        setRememberedBattleMapBlock(-5);
        pushSlot(context_, VmSlot{kSlotPrimitive, 0, std::uint32_t(c.scene)});
        call("BattleTestMap", "createBattleSceneZone");
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(rememberedBattleMapBlock(), c.block);  // -5: no map (11) or no row (12), nothing started
    }
}

// The settlement's welcome of the demo data over the demo's event flags.
class SettlementWelcomeTest : public GameRequestNativesTest {
protected:
    void SetUp() override {
        GameRequestNativesTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        const std::string text = readDemoSheet("r_eventflag");
        ASSERT_FALSE(text.empty());
        flags_ = kvq(text);
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText("r_eventflag"), FixedName{},
                                                                flags_.data(), std::uint32_t(flags_.size()),
                                                                ds::findResidentSchema("r_eventflag")->schema(), true));
        db::DatabasePartyManager::createInstance();
        db::DatabasePartyManager::instance()->reset();
        test::loadFixture("game", "Game");
        test::loadFixture("game", "SettlementIntro");
    }
    void TearDown() override {
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GameRequestNativesTest::TearDown();
    }
    std::vector<std::uint8_t> flags_;
};

// Without a cutscene loader the welcome's cutscene cannot load: the welcome leaves its flag
// clear, so it runs again the next time she walks in, and does once the flag is set.
TEST_F(SettlementWelcomeTest, AWelcomeWhoseCutsceneCannotLoadLeavesItsFlagClearForTheNextVisit) {
    const FixedName flag = N("flg_ev_settle");
    const VmHostArg caller{kHostString, 0, "cinema_ctrl"};
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        VmSlot result{};
        EXPECT_EQ(callByName(context_, "SettlementIntro", "play", &caller, 1, &result, kHostInt), kCallDone);
        EXPECT_FALSE(db::getEventFlag(&flag));
    }
    EXPECT_NE(reports().find("the cutscene loader"), std::string::npos);
    // The flag itself reads back as set (so its staying clear above says something).
    db::setEventFlag(&flag, 1);
    EXPECT_TRUE(db::getEventFlag(&flag));
}

}  // namespace
}  // namespace vireo::lang::java::natives
